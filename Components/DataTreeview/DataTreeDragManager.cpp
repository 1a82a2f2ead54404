/*
 * Serves a tree as both OLE drop target and drop source, and draws the tree's own drag picture
 * when the system helper does not. TDTDragManager keeps its owner and the current source tree only
 * as serials, resolved through dtv::LiveTree at each use, with a null result handled as a gone
 * tree. Each IDropTarget call feeds the system drop-target helper and then forwards to the owner's
 * DragEnter, DragOver, DragLeave or DragDrop. TDTDragImage keeps the picture, a blend buffer and
 * the saved screen background, moving by restoring and resampling only the strips that change.
 * PrepareDrag must precede showing or moving, and EndDrag resets everything.
 */
#include "Components/DataTreeview/DataTreeDragManager.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeClipboard.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeUtils.h"

namespace {

// The platform's drag-and-drop helper object and the two faces of it the tree uses.
constexpr CLSID DragDropHelperClass{0x4657278A, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
constexpr IID DropTargetHelperInterface{0x4657278B, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
constexpr IID DragSourceHelperInterface{0xDE5BF786, 0x477A, 0x11D2, {0x83, 0x9D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};

// This cast is valid because FDropTargetHelper is only ever set from a pointer obtained for
// DropTargetHelperInterface.
IDropTargetHelper* TargetHelper(const TOleRef<IUnknown>& Helper)
{
    return static_cast<IDropTargetHelper*>(Helper.Get());
}

// 32-bit pixels are required, because MakeAlphaChannel writes the fourth byte of each pixel.
TBitmap* NewImage(int Width, int Height)
{
    TBitmap* Image = New<TBitmap>();
    Image->SetPixelFormat(pf32bit);
    Image->SetSize(Width, Height);
    return Image;
}

}

// --- TDTDragManager ---

TDTDragManager::TDTDragManager(TBaseDataTree* AOwner) : FOwnerSerial(AOwner->TreeSerial())
{
    // If the helper cannot be created, FDropTargetHelper stays empty and the trees show their own
    // image.
    void* Helper = nullptr;
    if (SUCCEEDED(CoCreateInstance(DragDropHelperClass, nullptr, CLSCTX_INPROC_SERVER, DropTargetHelperInterface,
                                   &Helper)) &&
        Helper)
        FDropTargetHelper = TOleRef<IUnknown>(static_cast<IDropTargetHelper*>(Helper));
}

TDTDragManager::~TDTDragManager() = default;

TBaseDataTree* TDTDragManager::Owner() const
{
    // Null once the owning tree is gone; every caller checks for that.
    return dtv::LiveTree(FOwnerSerial);
}

HRESULT STDMETHODCALLTYPE TDTDragManager::QueryInterface(const ::IID& Riid, void** Object)
{
    if (!Object)
        return E_POINTER;
    *Object = nullptr;
    // IUnknown is answered through the IDropTarget face, so identity queries always give the same
    // pointer.
    if (IsEqualIID(Riid, IID_IUnknown) || IsEqualIID(Riid, IID_IDropTarget))
        *Object = static_cast<IDropTarget*>(this);
    else if (IsEqualIID(Riid, IID_IDropSource))
        *Object = static_cast<IDropSource*>(this);
    else if (IsEqualIID(Riid, IDTDragManager::IID))
        *Object = static_cast<IDTDragManager*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TDTDragManager::AddRef()
{
    return ++FRefCount;
}

ULONG STDMETHODCALLTYPE TDTDragManager::Release()
{
    // The count is read before Free, so nothing of the freed object is read afterwards.
    const ULONG Count = --FRefCount;
    if (Count == 0)
        Free();
    return Count;
}

HRESULT STDMETHODCALLTYPE TDTDragManager::DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL Pt, DWORD* Effect)
{
    if (!Effect)
        return E_INVALIDARG;
    // The data object is held while the drag is over this tree and released in DragLeave or Drop.
    // Meanwhile QueryDataObject hands it out.
    if (DataObject)
        DataObject->AddRef();
    FDataObject = TOleRef<IDataObject>(DataObject);
    FIsDropTarget = true;
    BOOL Full = FALSE;
    // Without full-window dragging, any window-update lock is lifted before the tree starts
    // painting drag feedback.
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &Full, 0);
    FFullDragging = Full != FALSE;
    if (!FFullDragging)
        LockWindowUpdate(nullptr);
    TBaseDataTree* Tree = Owner();
    if (!Tree) {
        *Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    if (HelperInUse()) {
        POINT P{Pt.x, Pt.y};
        TargetHelper(FDropTargetHelper)->DragEnter(Tree->Handle(), DataObject, &P, *Effect);
    }
    // Only the source tree's serial is kept, so a source freed during the drag reads as no source.
    TBaseDataTree* Source = DataObject ? TBaseDataTree::GetTreeFromDataObject(DataObject) : nullptr;
    FDragSourceSerial = Source ? Source->TreeSerial() : 0;
    // The point is in screen coordinates; the tree converts it.
    return Tree->DragEnter(KeyState, TPoint{Pt.x, Pt.y}, *Effect);
}

HRESULT STDMETHODCALLTYPE TDTDragManager::DragOver(DWORD KeyState, POINTL Pt, DWORD* Effect)
{
    if (!Effect)
        return E_INVALIDARG;
    if (HelperInUse()) {
        POINT P{Pt.x, Pt.y};
        TargetHelper(FDropTargetHelper)->DragOver(&P, *Effect);
    }
    TBaseDataTree* Tree = Owner();
    if (!Tree) {
        *Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    // The source is resolved again from the serial on every move.
    return Tree->DragOver(SourceTree(), KeyState, dsDragMove, TPoint{Pt.x, Pt.y}, *Effect);
}

HRESULT STDMETHODCALLTYPE TDTDragManager::DragLeave()
{
    if (HelperInUse())
        TargetHelper(FDropTargetHelper)->DragLeave();
    HRESULT Result = S_OK;
    try {
        if (TBaseDataTree* Tree = Owner())
            Tree->DragLeave();
    } catch (...) {
        Result = E_UNEXPECTED;
    }
    // The target state is reset even when the tree is gone or threw, so IsDropTargetNow is false
    // afterwards.
    FIsDropTarget = false;
    FDragSourceSerial = 0;
    FDataObject.Reset();
    return Result;
}

HRESULT STDMETHODCALLTYPE TDTDragManager::Drop(IDataObject* DataObject, DWORD KeyState, POINTL Pt, DWORD* Effect)
{
    if (!Effect)
        return E_INVALIDARG;
    if (HelperInUse()) {
        POINT P{Pt.x, Pt.y};
        TargetHelper(FDropTargetHelper)->Drop(DataObject, &P, *Effect);
    }
    HRESULT Result = E_UNEXPECTED;
    if (TBaseDataTree* Tree = Owner())
        Result = Tree->DragDrop(DataObject, KeyState, TPoint{Pt.x, Pt.y}, *Effect);
    else
        *Effect = DROPEFFECT_NONE;  // a moving source must not delete what nobody took
    FIsDropTarget = false;
    FDataObject.Reset();
    return Result;
}

HRESULT STDMETHODCALLTYPE TDTDragManager::QueryContinueDrag(BOOL EscapePressed, DWORD KeyState)
{
    // Escape or both buttons cancel, release of all buttons drops, and anything else continues.
    // For example, releasing the left button alone returns DRAGDROP_S_DROP.
    const bool Left = (KeyState & MK_LBUTTON) != 0;
    const bool Right = (KeyState & MK_RBUTTON) != 0;
    if (EscapePressed || (Left && Right))
        return DRAGDROP_S_CANCEL;
    if (!Left && !Right)
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDTDragManager::GiveFeedback(DWORD)
{
    // The system's cursors show the effect.
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

void STDMETHODCALLTYPE TDTDragManager::ForceHelperLeave()
{
    if (HelperInUse())
        TargetHelper(FDropTargetHelper)->DragLeave();
}

IDataObject* STDMETHODCALLTYPE TDTDragManager::QueryDataObject()
{
    // While data is being dragged over this tree, that incoming object is reused. Otherwise an
    // OnCreateDataObject result is used, else a new TDTDataObject with one reference for the
    // caller.
    if (FDataObject)
        return FDataObject.AddRefed();
    TBaseDataTree* Tree = Owner();
    if (!Tree)
        return nullptr;
    if (IDataObject* Supplied = Tree->DoCreateDataObject())
        return Supplied;
    IDataObject* Own = New<TDTDataObject>(Tree, false);
    Own->AddRef();
    return Own;
}

TBaseDataTree* STDMETHODCALLTYPE TDTDragManager::SourceTree()
{
    return FDragSourceSerial != 0 ? dtv::LiveTree(FDragSourceSerial) : nullptr;
}

bool STDMETHODCALLTYPE TDTDragManager::HasDropTargetHelper()
{
    return static_cast<bool>(FDropTargetHelper);
}

bool STDMETHODCALLTYPE TDTDragManager::IsDropTargetNow()
{
    return FIsDropTarget;
}

// --- TDTDragImage ---

TDTDragImage::TDTDragImage(TBaseDataTree* AOwner) : FOwner(AOwner)
{
}

TDTDragImage::~TDTDragImage()
{
    // Ending the drag restores the screen under a visible image before the bitmaps go.
    EndDrag();
}

bool TDTDragImage::Visible() const
{
    // The image is visible only when dragging and prepared but not hidden. A system-drawn image
    // also carries isSystemImage, so it is never drawn here.
    return FStates == TDragImageStates{isDragging, isPrepared};
}

void TDTDragImage::PrepareDrag(TBitmap* Image, TPoint ImagePosition, TPoint HotSpot, IDataObject* DataObject)
{
    FStates.Exclude(isSystemImage);
    if (DataObject) {
        void* Found = nullptr;
        if (SUCCEEDED(CoCreateInstance(DragDropHelperClass, nullptr, CLSCTX_INPROC_SERVER, DragSourceHelperInterface,
                                       &Found)) &&
            Found) {
            auto* Helper = static_cast<IDragSourceHelper*>(Found);
            FStates.Include(isSystemImage);
            std::unique_ptr<TBitmap, TObjectDeleter> Copy(New<TBitmap>());
            Copy->Assign(Image);
            SHDRAGIMAGE Description{};
            Description.sizeDragImage = SIZE{Image->Width(), Image->Height()};
            // The offset puts the cursor at the image's centre, matching BuildDragImage, which
            // centres the image on the hot spot.
            Description.ptOffset = POINT{Image->Width() / 2, Image->Height() / 2};
            Description.hbmpDragImage = Copy->ReleaseHandle();
            // With clNone no colour becomes transparent.
            Description.crColorKey =
                FColorKey == clNone ? CLR_NONE : static_cast<COLORREF>(ColorToRGB(FColorKey));
            // A helper that takes the bitmap owns it; one that refuses leaves it to us.
            if (FAILED(Helper->InitializeFromBitmap(&Description, DataObject))) {
                DeleteObject(Description.hbmpDragImage);
                FStates.Exclude(isSystemImage);
            }
            Helper->Release();
        }
    }
    // The own image is built only without a system image and with MMX support. Otherwise the
    // states keep it invisible, and showing or moving does nothing.
    if (FStates.Contains(isSystemImage) || !dtv::CpuHasMMX())
        return;

    FLastPosition = HotSpot;
    const int Width = Image->Width();
    const int Height = Image->Height();
    FDragImage.reset(NewImage(Width, Height));
    FAlphaImage.reset(NewImage(Width, Height));
    FBackImage.reset(NewImage(Width, Height));
    // A pre-blend bias is applied through one blend at full alpha; without one the picture is
    // copied unchanged.
    if (FPreBlendBias != 0)
        AlphaBlendRect(Image->Canvas()->Handle(), FDragImage->Canvas()->Handle(), TRect{0, 0, Width, Height},
                       TPoint{}, tbmConstantAlpha, 255, FPreBlendBias);
    else
        BitBlt(FDragImage->Canvas()->Handle(), 0, 0, Width, Height, Image->Canvas()->Handle(), 0, 0, SRCCOPY);
    MakeAlphaChannel();
    FImagePosition = ImagePosition;
    // The image starts hidden; ShowDragImage reveals it once the pointer is over a tree.
    FStates = TDragImageStates{isHidden, isDragging, isPrepared};
}

void TDTDragImage::MakeAlphaChannel()
{
    const int Width = FDragImage->Width();
    const int Height = FDragImage->Height();
    // Key-coloured pixels get alpha 0; others fall off as 255·exp(-8d), where d is the distance
    // from the centre over the longer side. For a 100×100 image, the centre gets 255, an edge
    // middle (d 0.5) gets 5 and a corner gets 1.
    const double Size = std::max(Width, Height);
    const bool Keyed = FColorKey != clNone;
    const uint32_t Key = Keyed ? static_cast<uint32_t>(ColorToRGB(FColorKey)) : 0;
    // Pixels are blue, green, red, alpha; the key is red, green, blue from the low byte.
    const uint8_t KeyRed = Key & 0xFF;
    const uint8_t KeyGreen = (Key >> 8) & 0xFF;
    const uint8_t KeyBlue = (Key >> 16) & 0xFF;
    for (int Y = 0; Y < Height; ++Y) {
        auto* Pixel = static_cast<uint8_t*>(FDragImage->ScanLine(Y));
        for (int X = 0; X < Width; ++X, Pixel += 4) {
            if (Keyed && Pixel[0] == KeyBlue && Pixel[1] == KeyGreen && Pixel[2] == KeyRed) {
                Pixel[3] = 0;
                continue;
            }
            const double DX = (X - Width / 2) / Size;
            const double DY = (Y - Height / 2) / Size;
            Pixel[3] = static_cast<uint8_t>(std::nearbyint(255 * std::exp(-8 * std::sqrt(DX * DX + DY * DY))));
        }
    }
}

void TDTDragImage::InternalShow(HDC ScreenDC)
{
    const int Width = FDragImage->Width();
    const int Height = FDragImage->Height();
    HDC Alpha = FAlphaImage->Canvas()->Handle();
    // The background is copied into the buffer, the picture is blended onto it and the result goes
    // to the screen in one blit, so the screen never shows a half-drawn image. Fading or a colour
    // key selects per-pixel alpha.
    BitBlt(Alpha, 0, 0, Width, Height, FBackImage->Canvas()->Handle(), 0, 0, SRCCOPY);
    const TTreeBlendMode Mode = FFade || FColorKey != clNone ? tbmMasterAlpha : tbmConstantAlpha;
    AlphaBlendRect(FDragImage->Canvas()->Handle(), Alpha, TRect{0, 0, Width, Height}, TPoint{}, Mode, FTransparency,
                   FPostBlendBias);
    BitBlt(ScreenDC, FImagePosition.X, FImagePosition.Y, Width, Height, Alpha, 0, 0, SRCCOPY);
}

void TDTDragImage::CaptureBackground(HDC ScreenDC)
{
    BitBlt(FBackImage->Canvas()->Handle(), 0, 0, FBackImage->Width(), FBackImage->Height(), ScreenDC,
           FImagePosition.X, FImagePosition.Y, SRCCOPY);
}

void TDTDragImage::RestoreBackground(HDC ScreenDC)
{
    BitBlt(ScreenDC, FImagePosition.X, FImagePosition.Y, FBackImage->Width(), FBackImage->Height(),
           FBackImage->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TDTDragImage::ShowDragImage()
{
    if (FStates != TDragImageStates{isHidden, isDragging, isPrepared})
        return;
    FStates.Exclude(isHidden);
    // Pending drawing is flushed so the captured background matches the screen.
    GdiFlush();
    HDC ScreenDC = GetDC(nullptr);
    CaptureBackground(ScreenDC);
    InternalShow(ScreenDC);
    ReleaseDC(nullptr, ScreenDC);
}

void TDTDragImage::HideDragImage()
{
    if (!Visible())
        return;
    FStates.Include(isHidden);
    HDC ScreenDC = GetDC(nullptr);
    RestoreBackground(ScreenDC);
    ReleaseDC(nullptr, ScreenDC);
}

TPoint TDTDragImage::Movement(TPoint P) const
{
    // This is the last position minus the new one, with a restricted axis zeroed. For example,
    // last (100,100) and P (110,95) give (-10,5): the image moves 10 right and 5 up.
    return TPoint{FRestriction == mlVerticalOnly ? 0 : FLastPosition.X - P.X,
                  FRestriction == mlHorizontalOnly ? 0 : FLastPosition.Y - P.Y};
}

bool TDTDragImage::DragTo(TPoint P, bool ForceRepaint)
{
    const TPoint Delta = Movement(P);
    if (Delta == TPoint{} && !ForceRepaint)
        return false;
    if (Visible()) {
        HDC ScreenDC = GetDC(nullptr);
        // A move of a full width or height, or a forced repaint, leaves no overlap, so the whole
        // background is restored and captured afresh.
        const bool Apart =
            std::abs(Delta.X) >= FDragImage->Width() || std::abs(Delta.Y) >= FDragImage->Height() || ForceRepaint;
        if (Apart) {
            RestoreBackground(ScreenDC);
            if (ForceRepaint && FOwner->HandleAllocated())
                UpdateWindow(FOwner->Handle());
            FImagePosition.X -= Delta.X;
            FImagePosition.Y -= Delta.Y;
            CaptureBackground(ScreenDC);
        } else {
            MoveByStrips(ScreenDC, Delta);
        }
        InternalShow(ScreenDC);
        ReleaseDC(nullptr, ScreenDC);
    }
    // The position updates even while hidden, so the next move is measured from the real pointer.
    FLastPosition = P;
    return true;
}

void TDTDragImage::MoveByStrips(HDC ScreenDC, TPoint Delta)
{
    const int Width = FBackImage->Width();
    const int Height = FBackImage->Height();
    const dtv::TDragStrips Strips = dtv::SplitDragRectangles(Width, Height, Delta);
    HDC Back = FBackImage->Canvas()->Handle();
    // The uncovered strips are restored at the old position before FImagePosition changes.
    for (int I = 0; I < Strips.RestoreCount; ++I) {
        const TRect& S = Strips.Restore[I];
        BitBlt(ScreenDC, FImagePosition.X + S.Left, FImagePosition.Y + S.Top, S.Width(), S.Height(), Back, S.Left,
               S.Top, SRCCOPY);
    }
    const RECT Whole{0, 0, Width, Height};
    // Scrolling the saved background keeps the overlap; only the newly covered strips are then
    // sampled from the screen.
    ScrollDC(Back, Delta.X, Delta.Y, &Whole, &Whole, nullptr, nullptr);
    FImagePosition.X -= Delta.X;
    FImagePosition.Y -= Delta.Y;
    for (int I = 0; I < Strips.SampleCount; ++I) {
        const TRect& S = Strips.Sample[I];
        BitBlt(Back, S.Left, S.Top, S.Width(), S.Height(), ScreenDC, FImagePosition.X + S.Left,
               FImagePosition.Y + S.Top, SRCCOPY);
    }
}

void TDTDragImage::EndDrag()
{
    // Hiding comes first because it needs the background bitmap to restore the screen.
    HideDragImage();
    FStates = TDragImageStates{};
    FDragImage.reset();
    FAlphaImage.reset();
    FBackImage.reset();
}

TRect TDTDragImage::GetDragImageRect() const
{
    if (!Visible())
        return TRect{};
    return Bounds(FImagePosition.X, FImagePosition.Y, FDragImage->Width(), FDragImage->Height());
}

bool TDTDragImage::WillMove(TPoint P) const
{
    return Visible() && Movement(P) != TPoint{};
}

void TDTDragImage::RecaptureBackground(TBaseDataTree* Tree, const TRect& R, HRGN VisibleRegion, bool CaptureNCArea,
                                       bool ReshowDragImage)
{
    if (!Visible() || !Tree->HandleAllocated())
        return;
    const TRect OnScreen = Tree->ClientToScreenRect(R);
    TRect Part;
    if (!IntersectRect(Part, OnScreen, GetDragImageRect()))
        return;
    // The visible region is shifted into image coordinates, so only screen parts actually showing
    // the tree are painted into the background.
    HRGN Clip = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(Clip, VisibleRegion, nullptr, RGN_COPY);
    OffsetRgn(Clip, -FImagePosition.X, -FImagePosition.Y);
    TCanvas* Canvas = FBackImage->Canvas();
    HDC Back = Canvas->Handle();
    SelectClipRgn(Back, Clip);
    TRect Window = ScreenToClientRect(Tree, Part);
    OffsetRect(Window, -Tree->OffsetX(), -Tree->OffsetY());
    const TPoint Target{Part.Left - FImagePosition.X, Part.Top - FImagePosition.Y};
    const TDTRowPaintOptions Options{rpBackground, rpColumnColor, rpFocusRect, rpSelection, rpDropMark, rpGridLines};
    // The part goes where the screen shows it, mirrored in a tree laid out right to left.
    Tree->PaintTreeAsShown(Canvas, {Target.X, Target.Y, Target.X + Part.Width(), Target.Y + Part.Height()}, Window,
                           TPoint{0, 0}, Options);
    if (CaptureNCArea) {
        RECT WindowRect{};
        GetWindowRect(Tree->Handle(), &WindowRect);
        POINT OldOrigin{};
        // The viewport is shifted so WM_PRINT's window-relative frame lands at its screen place
        // within the background image.
        SetViewportOrgEx(Back, WindowRect.left - FImagePosition.X, WindowRect.top - FImagePosition.Y, &OldOrigin);
        SendMessageA(Tree->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Back), PRF_NONCLIENT);
        SetViewportOrgEx(Back, OldOrigin.x, OldOrigin.y, nullptr);
    }
    SelectClipRgn(Back, nullptr);
    DeleteObject(Clip);
    if (ReshowDragImage) {
        GdiFlush();
        HDC ScreenDC = GetDC(nullptr);
        InternalShow(ScreenDC);
        ReleaseDC(nullptr, ScreenDC);
    }
}

namespace dtv {

TDragStrips SplitDragRectangles(int Width, int Height, TPoint Delta)
{
    // The image moves by (MoveX, MoveY); the old place is left on the side it moves away
    // from, the new one entered on the side it moves to.
    const int MoveX = -Delta.X;
    const int MoveY = -Delta.Y;
    const int AbsX = std::abs(MoveX);
    const int AbsY = std::abs(MoveY);
    TDragStrips Strips;
    if (AbsX > 0) {
        Strips.Restore[Strips.RestoreCount++] = Bounds(MoveX > 0 ? 0 : Width - AbsX, 0, AbsX, Height);
        Strips.Sample[Strips.SampleCount++] = Bounds(MoveX > 0 ? Width - AbsX : 0, 0, AbsX, Height);
    }
    // When the horizontal move covers the whole width, its strip already spans everything, so no
    // vertical strip is added.
    if (AbsY > 0 && AbsX < Width) {
        Strips.Restore[Strips.RestoreCount++] =
            Bounds(MoveX > 0 ? AbsX : 0, MoveY > 0 ? 0 : Height - AbsY, Width - AbsX, AbsY);
        Strips.Sample[Strips.SampleCount++] =
            Bounds(MoveX > 0 ? 0 : AbsX, MoveY > 0 ? Height - AbsY : 0, Width - AbsX, AbsY);
    }
    return Strips;
}

}
