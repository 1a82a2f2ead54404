/*
 * Wraps a native common-controls image list behind a component that adds, replaces, removes and
 * draws fixed-size images and notifies registered change links after each mutation. The native
 * handle is created lazily by Handle() from the stored width, height, colour depth, mask flag and
 * growth step, and any setter that changes those parameters discards the handle and with it every
 * image. Masked additions go through a helper that builds an image and mask pair from a key
 * colour. Disabled and blended drawing are done by hand from a coverage estimate taken by drawing
 * each image over white and over black. Drag support keeps one dragging flag and one locked window
 * and expects SetDragImage before BeginDrag.
 */
#include "platform/ImageList.h"

#include <algorithm>
#include <memory>

namespace {

const char* const InvalidIndex = "Invalid ImageList Index";
const char* const InvalidSize = "Invalid image size";

void InitCommonControlsOnce()
{
    // The local static runs its initializer once, on first call, so later calls only read the
    // stored result.
    static const bool Done = [] {
        INITCOMMONCONTROLSEX Init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&Init) != FALSE;
    }();
    (void)Done;
}

// Translates the two special colours into the platform list's sentinel values; any other colour
// goes through ColorToRGB to a plain RGB value.
COLORREF ImageListColor(TColor Color)
{
    if (Color == clNone)
        return CLR_NONE;
    if (Color == clDefault)
        return CLR_DEFAULT;
    return ColorToRGB(Color);
}

using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// The pixel format is set before the size, so the bitmap is allocated in that format.
TBitmapPtr NewBitmap(TPixelFormat Format, int Width, int Height)
{
    TBitmapPtr B(New<TBitmap>());
    B->SetPixelFormat(Format);
    B->SetSize(Width, Height);
    return B;
}

// Reads a scan line as 32-bit pixels; callers use it only on bitmaps they have put in pf32bit.
uint32_t* Row32(TBitmap* B, int Y)
{
    return static_cast<uint32_t*>(B->ScanLine(Y));
}

// The image and mask pair that the platform list keeps for a masked image: the mask
// white where the image has the key colour, the image black there.
struct TMaskPair {
    TBitmapPtr Image;
    TBitmapPtr Mask;
};

TMaskPair MakeMaskPair(TBitmap* Source, TColor MaskColor)
{
    if (!Source || Source->Empty())
        throw EInvalidOperation(InvalidSize);
    if (MaskColor == clDefault)
        MaskColor = Source->TransparentColor();
    const uint32_t C = static_cast<uint32_t>(ColorToRGB(MaskColor));
    // ColorToRGB yields $00BBGGRR, while a 32-bit scan line read as uint32_t holds $00RRGGBB; the
    // red and blue bytes are swapped to match. Example: pure red $000000FF becomes Key $00FF0000.
    const uint32_t Key = ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
    TMaskPair Pair{TBitmapPtr(New<TBitmap>()), TBitmapPtr(New<TBitmap>())};
    // The image copy is forced to 32 bits so the loop below can compare whole pixels against Key.
    Pair.Image->Assign(Source);
    Pair.Image->SetPixelFormat(pf32bit);
    Pair.Mask->Assign(Source);
    Pair.Mask->Mask(MaskColor);
    for (int Y = 0; Y < Pair.Image->Height(); ++Y) {
        uint32_t* Row = Row32(Pair.Image.get(), Y);
        // Only the low 24 bits are compared, so any alpha byte is ignored; matching pixels become
        // 0.
        for (int X = 0; X < Pair.Image->Width(); ++X)
            if ((Row[X] & 0xFFFFFF) == Key)
                Row[X] = 0;
    }
    return Pair;
}

// The platform list takes a mask as a monochrome bitmap; nil for no mask.
TBitmapPtr MonochromeMask(TBitmap* Mask)
{
    if (!Mask || Mask->Empty())
        return nullptr;
    // Returns a separate copy, so the caller's mask bitmap is left as it was.
    TBitmapPtr MonoMask(New<TBitmap>());
    MonoMask->Assign(Mask);
    MonoMask->SetMonochrome(true);
    return MonoMask;
}

}  // namespace

// Unregisters from the list it listens to, so the list never calls back into a destroyed link.
TChangeLink::~TChangeLink()
{
    if (FSender)
        FSender->UnRegisterChanges(this);
}

void TChangeLink::Change()
{
    Fire(OnChange, FSender);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

// Detaching every link first means their destructors do not call UnRegisterChanges on a destroyed
// list. A handle marked as shared is left alive.
TCustomImageList::~TCustomImageList()
{
    for (TChangeLink* Link : FClients)
        Link->SetSender(nullptr);
    if (FHandle && !FShareImages)
        ImageList_Destroy(FHandle);
}

void TCustomImageList::Assign(TPersistent* Source)
{
    // Anything that is not an image list goes to the base class Assign.
    auto* L = dynamic_cast<TCustomImageList*>(Source);
    if (!L) {
        inherited::Assign(Source);
        return;
    }
    if (L == this)
        return;
    FWidth = L->FWidth;
    FHeight = L->FHeight;
    FAllocBy = L->FAllocBy;
    FMasked = L->FMasked;
    FColorDepth = L->FColorDepth;
    FBkColor = L->FBkColor;
    FBlendColor = L->FBlendColor;
    FDrawingStyle = L->FDrawingStyle;
    FImageType = L->FImageType;
    if (FHandle && !FShareImages)
        ImageList_Destroy(FHandle);
    // The other list's handle is duplicated, so each list owns and later destroys its own copy.
    FHandle = L->FHandle ? ImageList_Duplicate(L->FHandle) : nullptr;
    FOverlays = L->FOverlays;
    Change();
}

// Drops the handle, and with it all images and overlay slots. The next Handle() call builds an
// empty list from the current parameters, and Count() returns 0 until then.
void TCustomImageList::Recreate()
{
    if (FHandle && !FShareImages)
        ImageList_Destroy(FHandle);
    FHandle = nullptr;
    FOverlays.fill(-1);
    Change();
}

void TCustomImageList::ReleaseImageHandle()
{
    Recreate();
}

void TCustomImageList::SetSize(int AWidth, int AHeight)
{
    // Any real change of size recreates the list, which loses every image held so far.
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    Recreate();
}

void TCustomImageList::SetMasked(bool Value)
{
    if (Value == FMasked)
        return;
    FMasked = Value;
    Recreate();
}

void TCustomImageList::SetColorDepth(TColorDepth Value)
{
    if (Value == FColorDepth)
        return;
    FColorDepth = Value;
    Recreate();
}

void TCustomImageList::SetBkColor(TColor Value)
{
    if (Value == FBkColor)
        return;
    FBkColor = Value;
    // The background colour can be applied to a live handle, so no recreation is needed here.
    // Blend colour, drawing style and image type below are read only at draw time.
    if (FHandle)
        ImageList_SetBkColor(FHandle, ImageListColor(Value));
    Change();
}

void TCustomImageList::SetBlendColor(TColor Value)
{
    if (Value == FBlendColor)
        return;
    FBlendColor = Value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value)
{
    if (Value == FDrawingStyle)
        return;
    FDrawingStyle = Value;
    Change();
}

void TCustomImageList::SetImageType(TImageType Value)
{
    if (Value == FImageType)
        return;
    FImageType = Value;
    Change();
}

HIMAGELIST TCustomImageList::CreateImageHandle()
{
    // Indexed by FColorDepth, so the order of this table must follow the order of TColorDepth.
    static const UINT Depths[] = {ILC_COLORDDB, ILC_COLOR4, ILC_COLOR8, ILC_COLOR16, ILC_COLOR24, ILC_COLOR32};
    InitCommonControlsOnce();
    // FAllocBy serves as both the initial capacity and the growth step.
    HIMAGELIST List = ImageList_Create(FWidth, FHeight, Depths[FColorDepth] | (FMasked ? ILC_MASK : 0), FAllocBy,
                                       FAllocBy);
    if (!List)
        throw EOutOfResources("Out of system resources");
    ImageList_SetBkColor(List, ImageListColor(FBkColor));
    return List;
}

HIMAGELIST TCustomImageList::Handle()
{
    if (!FHandle)
        FHandle = CreateImageHandle();
    return FHandle;
}

// The new handle is adopted and destroyed later unless FShareImages is set. Width and height
// follow the handle's icon size when that can be read.
void TCustomImageList::SetHandle(HIMAGELIST Value)
{
    if (Value == FHandle)
        return;
    if (FHandle && !FShareImages)
        ImageList_Destroy(FHandle);
    FHandle = Value;
    FOverlays.fill(-1);
    int W = 0;
    int H = 0;
    if (Value && ImageList_GetIconSize(Value, &W, &H)) {
        FWidth = W;
        FHeight = H;
    }
    Change();
}

int TCustomImageList::Count()
{
    return FHandle ? ImageList_GetImageCount(FHandle) : 0;
}

void TCustomImageList::CheckIndex(int Index)
{
    // Count() is 0 without a handle, so every index fails here then, and methods that pass this
    // check can use FHandle directly.
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation(InvalidIndex);
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask)
{
    // A bitmap wider than FWidth is accepted; the platform list cuts it into several images of
    // FWidth and returns the index of the first.
    if (!Image || Image->Empty() || Image->Width() < FWidth)
        throw EInvalidOperation(InvalidSize);
    const TBitmapPtr MonoMask = MonochromeMask(Mask);
    // Handle() creates the list on first use. The monochrome mask is freed when this method
    // returns.
    const int Index = ImageList_Add(Handle(), Image->Handle(), MonoMask ? MonoMask->Handle() : nullptr);
    if (Index < 0)
        throw EInvalidOperation("Unable to add image");
    Change();
    return Index;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor)
{
    if (!Image || Image->Empty() || Image->Width() < FWidth)
        throw EInvalidOperation(InvalidSize);
    TMaskPair Pair = MakeMaskPair(Image, MaskColor);
    return Add(Pair.Image.get(), Pair.Mask.get());
}

int TCustomImageList::AddIcon(TIcon* Image)
{
    if (!Image || Image->Empty())
        throw EInvalidOperation(InvalidSize);
    // Passing -1 as the index appends the icon instead of replacing one.
    const int Index = ImageList_ReplaceIcon(Handle(), -1, Image->Handle());
    if (Index < 0)
        throw EInvalidOperation("Unable to add image");
    Change();
    return Index;
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask)
{
    CheckIndex(Index);
    if (!Image || Image->Empty())
        throw EInvalidOperation(InvalidSize);
    const TBitmapPtr MonoMask = MonochromeMask(Mask);
    if (!ImageList_Replace(FHandle, Index, Image->Handle(), MonoMask ? MonoMask->Handle() : nullptr))
        throw EInvalidOperation("Unable to Replace Image");
    Change();
}

void TCustomImageList::ReplaceMasked(int Index, TBitmap* Image, TColor MaskColor)
{
    CheckIndex(Index);
    // MakeMaskPair throws for a null or empty image before Replace runs.
    TMaskPair Pair = MakeMaskPair(Image, MaskColor);
    Replace(Index, Pair.Image.get(), Pair.Mask.get());
}

void TCustomImageList::ReplaceIcon(int Index, TIcon* Image)
{
    CheckIndex(Index);
    if (!Image || Image->Empty())
        throw EInvalidOperation(InvalidSize);
    if (ImageList_ReplaceIcon(FHandle, Index, Image->Handle()) < 0)
        throw EInvalidOperation("Unable to Replace Image");
    Change();
}

void TCustomImageList::Delete(int Index)
{
    CheckIndex(Index);
    ImageList_Remove(FHandle, Index);
    Change();
}

void TCustomImageList::Clear()
{
    // Index -1 removes every image. Change() fires even when there is no handle.
    if (FHandle)
        ImageList_Remove(FHandle, -1);
    Change();
}

uint32_t TCustomImageList::StyleFlags(TDrawingStyle Style, TImageType Type) const
{
    static const uint32_t Styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    // Indexed by Style, so the table order must match TDrawingStyle; itMask adds ILD_MASK.
    return Styles[Style] | (Type == itMask ? ILD_MASK : 0);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled)
{
    Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle Style, TImageType Type, bool Enabled)
{
    // Out-of-range indices are ignored silently rather than raising.
    if (Index < 0 || Index >= Count())
        return;
    DoDraw(Index, Canvas, X, Y, StyleFlags(Style, Type), Enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay, bool Enabled)
{
    DrawOverlay(Canvas, X, Y, ImageIndex, Overlay, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, TOverlay Overlay,
                                   TDrawingStyle Style, TImageType Type, bool Enabled)
{
    if (ImageIndex < 0 || ImageIndex >= Count() || Overlay > 3)
        return;
    // Overlay slots are 1-based in the platform mask, so overlay 0 is slot 1.
    DoDraw(ImageIndex, Canvas, X, Y, StyleFlags(Style, Type) | INDEXTOOVERLAYMASK(Overlay + 1), Enabled);
}

bool TCustomImageList::Overlay(int ImageIndex, TOverlay Overlay)
{
    if (Overlay > 3 || ImageIndex < 0 || ImageIndex >= Count())
        return false;
    if (!ImageList_SetOverlayImage(FHandle, ImageIndex, Overlay + 1))
        return false;
    // The image index is remembered so disabled drawing can paint the overlay image itself,
    // because DrawDisabled draws plain images without overlays.
    FOverlays[Overlay] = ImageIndex;
    return true;
}

void TCustomImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, uint32_t Style, bool Enabled)
{
    if (!FHandle)
        return;
    if (!Enabled) {
        DrawDisabled(Index, Canvas, X, Y);
        // Recovers the 1-based overlay slot that DrawOverlay packed into bits 8 and up; slot 1
        // reads FOverlays[0].
        const uint32_t Slot = (Style & ILD_OVERLAYMASK) >> 8;
        if (Slot >= 1 && Slot <= 4 && FOverlays[Slot - 1] >= 0)
            DrawDisabled(FOverlays[Slot - 1], Canvas, X, Y);
        return;
    }
    // Blending is done by hand, and only when the mask itself is not being drawn.
    if ((Style & (ILD_BLEND25 | ILD_BLEND50)) && !(Style & ILD_MASK)) {
        DrawBlended(Index, Canvas, X, Y, Style);
        return;
    }
    IMAGELISTDRAWPARAMS P{};
    // The first version of the record: every version of the platform list takes it.
    P.cbSize = IMAGELISTDRAWPARAMS_V3_SIZE;
    P.himl = FHandle;
    P.i = Index;
    P.hdcDst = Canvas->Handle();
    P.x = X;
    P.y = Y;
    P.rgbBk = CLR_DEFAULT;
    // rgbFg carries the blend colour, with clNone and clDefault mapped to the platform sentinels.
    P.rgbFg = ImageListColor(FBlendColor);
    P.fStyle = Style;
    ImageList_DrawIndirect(&P);
}

TCustomImageList::TCoverage TCustomImageList::Coverage(int Index)
{
    // The image over white and over black: where the two agree the image is opaque, and
    // the difference tells how far it covers (its alpha) where they do not.
    TCoverage C{NewBitmap(pf32bit, FWidth, FHeight), NewBitmap(pf32bit, FWidth, FHeight)};
    C.OnWhite->Canvas()->Brush()->SetColor(clWhite);
    C.OnWhite->Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    // Only OnWhite is filled before drawing; OnBlack is drawn on as NewBitmap created it.
    ImageList_Draw(FHandle, Index, C.OnWhite->Canvas()->Handle(), 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(FHandle, Index, C.OnBlack->Canvas()->Handle(), 0, 0, ILD_TRANSPARENT);
    return C;
}

int TCustomImageList::TCoverage::Alpha(int X, int Y)
{
    const uint32_t W = Row32(OnWhite.get(), Y)[X];
    const uint32_t B = Row32(OnBlack.get(), Y)[X];
    // Only the green byte is compared. Example: green 255 over white and 0 over black gives 255 -
    // 255 = 0, fully transparent; equal values give 255, opaque.
    return 255 - std::max(0, int((W >> 8) & 0xFF) - int((B >> 8) & 0xFF));
}

void TCustomImageList::DrawBlended(int Index, TCanvas* Canvas, int X, int Y, uint32_t Style)
{
    // ILD_BLEND50 mixes in 128/256 of the blend colour, otherwise 64/256 for ILD_BLEND25.
    const int A = (Style & ILD_BLEND50) ? 128 : 64;
    const uint32_t Plain = Style & ~static_cast<uint32_t>(ILD_BLEND25 | ILD_BLEND50);
    HDC Dest = Canvas->Handle();
    TBitmapPtr Below = NewBitmap(pf32bit, FWidth, FHeight);
    // The destination area is copied first so the image can be drawn over the real background and
    // later blended with it.
    BitBlt(Below->Canvas()->Handle(), 0, 0, FWidth, FHeight, Dest, X, Y, SRCCOPY);
    TBitmapPtr Work(New<TBitmap>());
    Work->Assign(Below.get());
    ImageList_Draw(FHandle, Index, Work->Canvas()->Handle(), 0, 0, Plain);
    TCoverage Cover = Coverage(Index);
    // clNone blends each pixel with the one below the image, clDefault uses the highlight colour,
    // and any other colour is used as given.
    const bool WithBelow = FBlendColor == clNone;
    const uint32_t Blend =
        static_cast<uint32_t>(ColorToRGB(FBlendColor == clDefault ? clHighlight : WithBelow ? clBlack : FBlendColor));
    for (int Yi = 0; Yi < FHeight; ++Yi) {
        uint32_t* Out = Row32(Work.get(), Yi);
        const uint32_t* Under = Row32(Below.get(), Yi);
        for (int Xi = 0; Xi < FWidth; ++Xi) {
            // Pixels less than half covered keep the background as drawn into Work.
            if (Cover.Alpha(Xi, Yi) < 128)
                continue;
            // The colour as a pixel ($00RRGGBB), or the pixel below the image.
            const uint32_t C = WithBelow ? Under[Xi]
                                         : ((Blend & 0xFF) << 16) | (Blend & 0xFF00) | ((Blend >> 16) & 0xFF);
            uint32_t Mixed = 0;
            for (int Shift : {0, 8, 16}) {
                const uint32_t P = (Out[Xi] >> Shift) & 0xFF;
                const uint32_t Q = (C >> Shift) & 0xFF;
                // Each channel is mixed in steps of 1/256. Example: P = 200, Q = 0, A = 64 gives
                // (0 + 200 * 192) >> 8 = 150.
                Mixed |= ((Q * A + P * (256 - A)) >> 8) << Shift;
            }
            Out[Xi] = Mixed;
        }
    }
    // The whole FWidth by FHeight rectangle is written back, including the unblended pixels copied
    // earlier.
    BitBlt(Dest, X, Y, FWidth, FHeight, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TCustomImageList::DrawDisabled(int Index, TCanvas* Canvas, int X, int Y)
{
    if (Index < 0 || Index >= Count())
        return;
    TCoverage Cover = Coverage(Index);
    // The stencil: black where a covered pixel is dark, white elsewhere.
    TBitmapPtr Stencil = NewBitmap(pf1bit, FWidth, FHeight);
    for (int Yi = 0; Yi < FHeight; ++Yi) {
        const uint32_t* Black = Row32(Cover.OnBlack.get(), Yi);
        auto* Out = static_cast<uint8_t*>(Stencil->ScanLine(Yi));
        // Each row is set to all ones (white) first, and only dark pixels are then cleared;
        // (FWidth + 7) / 8 rounds up to whole bytes.
        std::fill_n(Out, (FWidth + 7) / 8, uint8_t(0xFF));
        for (int Xi = 0; Xi < FWidth; ++Xi) {
            const int Alpha = Cover.Alpha(Xi, Yi);
            const uint32_t B = Black[Xi];
            // The weights add up to 256, so the shift gives 0 to 255; white gives (255 * 256) >> 8
            // = 255.
            const int Luma = (int((B >> 16) & 0xFF) * 77 + int((B >> 8) & 0xFF) * 151 + int(B & 0xFF) * 28) >> 8;
            // Luminance over black is compared with half the alpha. Example: Alpha 255 and Luma
            // 100 give 25500 < 32640, so the bit is cleared.
            if (Alpha >= 128 && Luma * 255 < 128 * Alpha)
                Out[Xi / 8] &= uint8_t(~(0x80 >> (Xi % 8)));
        }
    }
    HDC Dest = Canvas->Handle();
    HDC Source = Stencil->Canvas()->Handle();
    // With black text and white background, stencil bits 0 and 1 map to black and white when the
    // 1-bit source is copied to the colour target; both colours are restored afterwards.
    const COLORREF OldText = ::SetTextColor(Dest, RGB(0, 0, 0));
    const COLORREF OldBack = ::SetBkColor(Dest, RGB(255, 255, 255));
    // Where the stencil is black the brush paints, elsewhere the target stays.
    constexpr DWORD PaintWhereSourceBlack = 0x00B8074A;
    // The highlight pass is drawn one pixel down and right, then the shadow pass on top at the
    // image position, which gives an engraved look.
    for (const auto& [Color, Offset] : {std::pair{clBtnHighlight, 1}, std::pair{clBtnShadow, 0}}) {
        HBRUSH Brush = CreateSolidBrush(ColorToRGB(Color));
        HGDIOBJ Old = SelectObject(Dest, Brush);
        BitBlt(Dest, X + Offset, Y + Offset, FWidth, FHeight, Source, 0, 0, PaintWhereSourceBlack);
        SelectObject(Dest, Old);
        DeleteObject(Brush);
    }
    ::SetTextColor(Dest, OldText);
    ::SetBkColor(Dest, OldBack);
    // The canvas selects its own brush again at its next drawing call.
    Canvas->Refresh();
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image)
{
    if (!Image || Index < 0 || Index >= Count())
        return false;
    // The target bitmap is resized to one image and the image is drawn with ILD_NORMAL at its
    // origin.
    Image->SetSize(FWidth, FHeight);
    ImageList_Draw(FHandle, Index, Image->Canvas()->Handle(), 0, 0, ILD_NORMAL);
    return true;
}

void TCustomImageList::GetIcon(int Index, TIcon* Image)
{
    GetIcon(Index, Image, FDrawingStyle, FImageType);
}

void TCustomImageList::GetIcon(int Index, TIcon* Image, TDrawingStyle Style, TImageType Type)
{
    if (!Image || Index < 0 || Index >= Count())
        return;
    // The icon handle from ImageList_GetIcon is passed to Image; an invalid index leaves Image
    // unchanged.
    Image->SetHandle(ImageList_GetIcon(FHandle, Index, StyleFlags(Style, Type)));
}

void TCustomImageList::Change()
{
    // Iterates over a copy, so a link's handler can register or unregister links without breaking
    // the loop.
    const std::vector<TChangeLink*> Clients = FClients;
    for (TChangeLink* Link : Clients)
        Link->Change();
    Fire(OnChange, this);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value)
{
    if (!Value)
        return;
    // The sender is set again even for a link that is already registered; the search keeps each
    // link listed once.
    Value->SetSender(this);
    if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end())
        FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value)
{
    // Links that are not registered are ignored.
    auto It = std::find(FClients.begin(), FClients.end(), Value);
    if (It == FClients.end())
        return;
    FClients.erase(It);
    Value->SetSender(nullptr);
}

bool TCustomImageList::BeginDrag(HWND Window, int X, int Y)
{
    // Fails while a drag is running and until SetDragImage has chosen a valid image.
    if (FDragging || FDragIndex < 0 || FDragIndex >= Count())
        return false;
    if (!ImageList_BeginDrag(FHandle, FDragIndex, FDragHotspot.X, FDragHotspot.Y))
        return false;
    FDragging = true;
    // The starting window becomes the locked window, so EndDrag releases it.
    DragLock(Window, X, Y);
    return true;
}

bool TCustomImageList::DragEnter(HWND Window, int X, int Y)
{
    // These two pass straight to the platform and leave FLockedWindow alone, unlike DragLock and
    // DragUnlock.
    return ImageList_DragEnter(Window, X, Y) != FALSE;
}

bool TCustomImageList::DragLeave(HWND Window)
{
    return ImageList_DragLeave(Window) != FALSE;
}

bool TCustomImageList::DragLock(HWND Window, int XPos, int YPos)
{
    if (!FDragging)
        return false;
    // Only one window is locked at a time; the previous one gets a drag leave before the new one
    // is entered.
    if (FLockedWindow && FLockedWindow != Window)
        DragUnlock();
    FLockedWindow = Window;
    return ImageList_DragEnter(Window, XPos, YPos) != FALSE;
}

void TCustomImageList::DragUnlock()
{
    if (!FLockedWindow)
        return;
    ImageList_DragLeave(FLockedWindow);
    FLockedWindow = nullptr;
}

bool TCustomImageList::DragMove(int X, int Y)
{
    return FDragging && ImageList_DragMove(X, Y) != FALSE;
}

bool TCustomImageList::EndDrag()
{
    if (!FDragging)
        return false;
    // The locked window is left before the drag ends, and the flag is cleared last.
    DragUnlock();
    ImageList_EndDrag();
    FDragging = false;
    return true;
}

bool TCustomImageList::SetDragImage(int Index, int HotSpotX, int HotSpotY)
{
    if (Index < 0 || Index >= Count())
        return false;
    // Only stores the choice; it takes effect at the next BeginDrag.
    FDragIndex = Index;
    FDragHotspot = {HotSpotX, HotSpotY};
    return true;
}

void TCustomImageList::ShowDragImage()
{
    // Shows or hides the drag image only while a drag is running.
    if (FDragging)
        ImageList_DragShowNolock(TRUE);
}

void TCustomImageList::HideDragImage()
{
    if (FDragging)
        ImageList_DragShowNolock(FALSE);
}
