// Image lists: a row of equally sized images kept in a platform image list (comctl32),
// drawn plain, blended, as masks, greyed for disabled items, with overlays, and dragged.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TCustomImageList;

enum TDrawingStyle : uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType : uint8_t { itImage, itMask };
enum TColorDepth : uint8_t { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };
// One of the four overlay slots, 0..3.
using TOverlay = uint8_t;

// Tells one client that an image list changed. A link unregisters itself when freed.
class TChangeLink : public TObject {
    TARN_CLASS(TChangeLink, TObject)
public:
    ~TChangeLink() override;

    TCustomImageList* Sender() const { return FSender; }
    void SetSender(TCustomImageList* Value) { FSender = Value; }
    virtual void Change();

    TNotifyEvent OnChange;

private:
    TCustomImageList* FSender = nullptr;
};

// Images are Width x Height pixels. The platform list is made on first use; changing the
// size, the colour depth or masking empties the list. BkColor clNone draws masked images
// transparent. dsFocus and dsSelected mix covered pixels with BlendColor (clNone: with
// what lies below; clDefault: clHighlight).
class TCustomImageList : public TComponent {
    TARN_CLASS(TCustomImageList, TComponent)
public:
    explicit TCustomImageList(TComponent* AOwner);
    ~TCustomImageList() override;

    void Assign(TPersistent* Source) override;

    int Width() const { return FWidth; }
    void SetWidth(int Value) { SetSize(Value, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { SetSize(FWidth, Value); }
    void SetSize(int AWidth, int AHeight);
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int Value) { FAllocBy = Value; }
    bool Masked() const { return FMasked; }
    void SetMasked(bool Value);
    TColorDepth ColorDepth() const { return FColorDepth; }
    void SetColorDepth(TColorDepth Value);
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value);
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value);
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType Value);
    // A list with shared images does not destroy its platform list.
    bool ShareImages() const { return FShareImages; }
    void SetShareImages(bool Value) { FShareImages = Value; }

    HIMAGELIST Handle();
    // Takes Value as the list's images (freed with the list unless ShareImages).
    void SetHandle(HIMAGELIST Value);
    bool HandleAllocated() const { return FHandle != nullptr; }
    int Count();

    // Adds the images of a strip (Image as wide as one or more images) and answers the
    // index of the first. An empty or too narrow image raises EInvalidOperation
    // "Invalid image size". Mask is monochrome: white = transparent.
    int Add(TBitmap* Image, TBitmap* Mask);
    // The mask is made from the pixels of MaskColor (clDefault: the image's transparent
    // colour). Image itself stays as it is.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int AddIcon(TIcon* Image);
    // A bad index raises EInvalidOperation "Invalid ImageList Index".
    void Replace(int Index, TBitmap* Image, TBitmap* Mask);
    void ReplaceMasked(int Index, TBitmap* Image, TColor MaskColor);
    void ReplaceIcon(int Index, TIcon* Image);
    void Delete(int Index);
    void Clear();

    // Draws image Index at (X, Y); nothing for an index outside the list. Disabled
    // images are engraved: their dark pixels in clBtnShadow over a clBtnHighlight copy
    // one pixel right and down.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    void Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle Style, TImageType Type, bool Enabled = true);
    // Draws image Index with the image of an overlay slot on top.
    void DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay, bool Enabled = true);
    void DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay, TDrawingStyle Style,
                     TImageType Type, bool Enabled = true);
    // Makes image ImageIndex the image of overlay slot Overlay.
    bool Overlay(int ImageIndex, TOverlay Overlay);

    // Sizes Image to one image and draws image Index into it; False for a bad index.
    bool GetBitmap(int Index, TBitmap* Image);
    void GetIcon(int Index, TIcon* Image);
    void GetIcon(int Index, TIcon* Image, TDrawingStyle Style, TImageType Type);

    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);

    // The platform's drag image: BeginDrag shows the image chosen by SetDragImage (with
    // its hot spot; it takes effect at the next BeginDrag) over Window at (X, Y) and locks
    // the window's painting; DragLock and DragUnlock move that lock; coordinates are
    // relative to the locked window.
    bool BeginDrag(HWND Window, int X, int Y);
    bool DragEnter(HWND Window, int X, int Y);
    bool DragLeave(HWND Window);
    bool DragLock(HWND Window, int XPos, int YPos);
    void DragUnlock();
    bool DragMove(int X, int Y);
    bool EndDrag();
    bool SetDragImage(int Index, int HotSpotX, int HotSpotY);
    void ShowDragImage();
    void HideDragImage();
    TPoint GetHotSpot() const { return FDragHotspot; }
    bool Dragging() const { return FDragging; }

    TNotifyEvent OnChange;

protected:
    // Style is a set of ILD_ flags with the overlay slot in INDEXTOOVERLAYMASK.
    virtual void DoDraw(int Index, TCanvas* Canvas, int X, int Y, uint32_t Style, bool Enabled);
    virtual void Change();
    virtual HIMAGELIST CreateImageHandle();
    // Destroys the platform list unless the images are shared, and tells the clients.
    void ReleaseImageHandle();

private:
    void CheckIndex(int Index);
    void Recreate();
    uint32_t StyleFlags(TDrawingStyle Style, TImageType Type) const;
    void DrawDisabled(int Index, TCanvas* Canvas, int X, int Y);
    // Blending is done here, the same on every platform version: each channel of a
    // covered pixel becomes (colour x a + image x (256 - a)) / 256, a = 64 (dsFocus) or
    // 128 (dsSelected); clNone blends with what lies below, clDefault is clHighlight.
    void DrawBlended(int Index, TCanvas* Canvas, int X, int Y, uint32_t Style);

    // Image Index drawn over white and over black.
    struct TCoverage {
        std::unique_ptr<TBitmap, TObjectDeleter> OnWhite;
        std::unique_ptr<TBitmap, TObjectDeleter> OnBlack;
        // How far the image covers a pixel, 0..255.
        int Alpha(int X, int Y);
    };
    TCoverage Coverage(int Index);

    HIMAGELIST FHandle = nullptr;
    int FWidth = 16;
    int FHeight = 16;
    int FAllocBy = 4;
    bool FMasked = true;
    bool FShareImages = false;
    TColorDepth FColorDepth = cdDeviceDependent;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    std::vector<TChangeLink*> FClients;
    std::array<int, 4> FOverlays{-1, -1, -1, -1};   // image of each overlay slot
    int FDragIndex = 0;
    TPoint FDragHotspot;
    bool FDragging = false;
    HWND FLockedWindow = nullptr;
};

class TImageList : public TCustomImageList {
    TARN_CLASS(TImageList, TCustomImageList)
public:
    using TCustomImageList::TCustomImageList;
};

// The image list that drag objects carry to show what is dragged.
class TDragImageList : public TCustomImageList {
    TARN_CLASS(TDragImageList, TCustomImageList)
public:
    using TCustomImageList::TCustomImageList;
};
