// The tree's part in OLE drag and drop. Every tree has one drag manager: its OLE drop
// target (registered for the tree's window), its drop source while it drags, and the
// library's own interface through which the tree asks about the drag. The manager only
// passes events on; the tree decides the effect and performs the drop. The drag image is
// the translucent picture of the dragged nodes that the library draws on the screen when
// the platform's drag-image helper is not there to do it.
#pragma once

#include <ole2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"

class TBaseDataTree;

// A counted reference to an OLE interface: copies add a reference, the end releases it.
template <class I>
class TOleRef {
public:
    TOleRef() = default;
    // Takes over a reference the caller already counted.
    explicit TOleRef(I* Adopted) : FPtr(Adopted) {}
    TOleRef(const TOleRef& Other) : FPtr(Other.FPtr)
    {
        if (FPtr)
            FPtr->AddRef();
    }
    TOleRef(TOleRef&& Other) noexcept : FPtr(std::exchange(Other.FPtr, nullptr)) {}
    ~TOleRef() { Reset(); }
    TOleRef& operator=(TOleRef Other) noexcept
    {
        std::swap(FPtr, Other.FPtr);
        return *this;
    }

    void Reset()
    {
        if (I* Old = std::exchange(FPtr, nullptr))
            Old->Release();
    }
    I* Get() const { return FPtr; }
    I* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    // A new reference for a caller that keeps it.
    I* AddRefed() const
    {
        if (FPtr)
            FPtr->AddRef();
        return FPtr;
    }

private:
    I* FPtr = nullptr;
};

// What the tree asks its drag manager.
class IDTDragManager : public IUnknown {
public:
    static constexpr GUID IID{0x1F6B8E27, 0x4C3D, 0x4A9E, {0xB5, 0x12, 0x8D, 0x7C, 0x0E, 0x3A, 0x9F, 0x61}};

    // Ends the system helper's image when a drag ends without a drop.
    virtual void STDMETHODCALLTYPE ForceHelperLeave() = 0;
    // The data of the drag: the one over the tree, else a new one of the tree. The caller
    // owns the reference it gets.
    virtual IDataObject* STDMETHODCALLTYPE QueryDataObject() = 0;
    // The tree of this process that started the drag over the tree; nil for any other drag.
    virtual TBaseDataTree* STDMETHODCALLTYPE SourceTree() = 0;
    virtual bool STDMETHODCALLTYPE HasDropTargetHelper() = 0;
    virtual bool STDMETHODCALLTYPE IsDropTargetNow() = 0;

protected:
    ~IDTDragManager() = default;
};

// The library's drag manager. It knows its tree by serial number, so that an OLE caller
// holding it after the tree went never reaches a freed tree.
class TDTDragManager : public TObject, public IDropTarget, public IDropSource, public IDTDragManager {
    TARN_CLASS(TDTDragManager, TObject)
public:
    explicit TDTDragManager(TBaseDataTree* AOwner);
    ~TDTDragManager() override;

    // The tree, while it lives.
    TBaseDataTree* Owner() const;

    HRESULT STDMETHODCALLTYPE QueryInterface(const ::IID& Riid, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL Pt, DWORD* Effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL Pt, DWORD* Effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* DataObject, DWORD KeyState, POINTL Pt, DWORD* Effect) override;

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD Effect) override;

    void STDMETHODCALLTYPE ForceHelperLeave() override;
    IDataObject* STDMETHODCALLTYPE QueryDataObject() override;
    TBaseDataTree* STDMETHODCALLTYPE SourceTree() override;
    bool STDMETHODCALLTYPE HasDropTargetHelper() override;
    bool STDMETHODCALLTYPE IsDropTargetNow() override;

private:
    bool HelperInUse() const { return FDropTargetHelper && FFullDragging; }

    uint64_t FOwnerSerial;
    uint64_t FDragSourceSerial = 0;
    bool FIsDropTarget = false;
    TOleRef<IDataObject> FDataObject;
    TOleRef<IUnknown> FDropTargetHelper;
    bool FFullDragging = false;
    std::atomic<ULONG> FRefCount{0};
};

enum TDragImageMoveLimit : uint8_t { mlNone, mlHorizontalOnly, mlVerticalOnly };
enum TDragImageState : uint8_t { isHidden, isDragging, isPrepared, isSystemImage };
using TDragImageStates = TSet<TDragImageState>;

// The library's own drag image: a picture that fades out towards its edges, blended over
// a copy of the screen beneath it and moved with the pointer. It is visible exactly while
// its states are isDragging and isPrepared (not hidden, not the system's image).
class TDTDragImage : public TObject {
    TARN_CLASS(TDTDragImage, TObject)
public:
    explicit TDTDragImage(TBaseDataTree* AOwner);
    ~TDTDragImage() override;

    uint8_t Transparency() const { return FTransparency; }
    void SetTransparency(uint8_t Value) { FTransparency = Value; }
    int8_t PreBlendBias() const { return FPreBlendBias; }
    void SetPreBlendBias(int8_t Value) { FPreBlendBias = Value; }
    int8_t PostBlendBias() const { return FPostBlendBias; }
    void SetPostBlendBias(int8_t Value) { FPostBlendBias = Value; }
    bool Fade() const { return FFade; }
    void SetFade(bool Value) { FFade = Value; }
    TDragImageMoveLimit Restriction() const { return FRestriction; }
    void SetRestriction(TDragImageMoveLimit Value) { FRestriction = Value; }
    // Pixels of this colour are fully transparent; clNone for none.
    TColor ColorKey() const { return FColorKey; }
    void SetColorKey(TColor Value) { FColorKey = Value; }
    TDragImageStates States() const { return FStates; }
    bool Visible() const;
    TPoint ImagePosition() const { return FImagePosition; }
    TPoint LastPosition() const { return FLastPosition; }
    // The image with its alpha channel; nil unless prepared by the library itself.
    TBitmap* Image() const { return FDragImage.get(); }

    // Hands Image to the system's drag-image helper for DataObject when there is one,
    // else prepares the library's image (hidden) at ImagePosition (screen) with the
    // pointer at HotSpot (screen).
    void PrepareDrag(TBitmap* Image, TPoint ImagePosition, TPoint HotSpot, IDataObject* DataObject);
    void ShowDragImage();
    void HideDragImage();
    // Moves the image with the pointer to P (screen); answers whether it moved or was
    // repainted.
    bool DragTo(TPoint P, bool ForceRepaint);
    void EndDrag();
    // The image's screen rectangle while visible, else empty.
    TRect GetDragImageRect() const;
    // Whether the image is visible and would move for the pointer at P.
    bool WillMove(TPoint P) const;
    // Repaints R (client coordinates of Tree) of the background under the image from the
    // tree itself, within VisibleRegion (screen coordinates).
    void RecaptureBackground(TBaseDataTree* Tree, const TRect& R, HRGN VisibleRegion, bool CaptureNCArea,
                             bool ReshowDragImage);

private:
    TPoint Movement(TPoint P) const;
    void MakeAlphaChannel();
    // The background with the image blended onto it, drawn to the screen.
    void InternalShow(HDC ScreenDC);
    void CaptureBackground(HDC ScreenDC);
    void RestoreBackground(HDC ScreenDC);
    void MoveByStrips(HDC ScreenDC, TPoint Delta);

    TBaseDataTree* FOwner;
    std::unique_ptr<TBitmap, TObjectDeleter> FBackImage;
    std::unique_ptr<TBitmap, TObjectDeleter> FAlphaImage;
    std::unique_ptr<TBitmap, TObjectDeleter> FDragImage;
    TPoint FImagePosition;
    TPoint FLastPosition;
    uint8_t FTransparency = 128;
    int8_t FPreBlendBias = 0;
    int8_t FPostBlendBias = 0;
    bool FFade = false;
    TDragImageMoveLimit FRestriction = mlNone;
    TColor FColorKey = clNone;
    TDragImageStates FStates;
};

namespace dtv {
// The strips that move a W x H drag image by Delta (old position minus new) without
// repainting it whole: the old parts the image leaves, to restore before BackImage is
// scrolled, and the new parts it enters, to sample afterwards; each in image coordinates,
// the vertical strip first. Empty strips are left out.
struct TDragStrips {
    TRect Restore[2];
    TRect Sample[2];
    int RestoreCount = 0;
    int SampleCount = 0;
};
TDragStrips SplitDragRectangles(int Width, int Height, TPoint Delta);
}
