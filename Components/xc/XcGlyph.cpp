/*
 * Turns a strip bitmap of side-by-side glyph images into per-state images on demand and keeps them
 * in masked glyph lists shared through a process-wide cache, one list per image size. The cache is
 * created by the first TXcGlyph and freed by the last one, and only once it holds no lists. Each
 * glyph records the slot of each built image in FIndexes and gives all slots back through
 * Invalidate whenever the bitmap, glyph count or style changes. A list releases a slot by marking
 * it free and reuses it later, and ReleaseList frees a list once no slot in it is used.
 */
#include "Components/xc/XcGlyph.h"

#include <algorithm>
#include <utility>

#include "Components/xc/XcDrawing.h"
#include "platform/Graphics.h"

TXcGlyphCache* xc::GlyphCache = nullptr;

namespace {

// The glyphs alive: the cache lives from the first to the last, not only while it holds a
// list, so that glyphs drawn one after another do not make and free it each time.
int LiveGlyphs = 0;

TXcGlyphCache& NeededGlyphCache()
{
    if (!xc::GlyphCache)
        xc::GlyphCache = New<TXcGlyphCache>();
    return *xc::GlyphCache;
}

}  // namespace

TXcGlyphList::TXcGlyphList(int AWidth, int AHeight) : TXcImageListItem(nullptr, AWidth, AHeight)
{
    SetMasked(true);
}

int TXcGlyphList::AllocSlot()
{
    // Example: FUsed {true, false, true} gives slot 1; when every slot is used, a new image is
    // appended and FUsed grows to match its index.
    auto Free = std::find(FUsed.begin(), FUsed.end(), false);
    int Slot = static_cast<int>(Free - FUsed.begin());
    if (Free == FUsed.end()) {
        Slot = AddImage(nullptr, nullptr);
        FUsed.resize(static_cast<size_t>(Slot) + 1, false);
    }
    FUsed[static_cast<size_t>(Slot)] = true;
    return Slot;
}

int TXcGlyphList::AddGlyph(TBitmap* Bitmap, TColor TransparentColor)
{
    const int Slot = AllocSlot();
    // Overwrites whatever image a reused slot still held.
    ReplaceMasked(Slot, Bitmap, TransparentColor);
    ++FGlyphCount;
    return Slot;
}

void TXcGlyphList::RemoveGlyph(int Slot)
{
    // Out-of-range or already free slots are ignored, so the count cannot be decremented twice.
    if (Slot < 0 || Slot >= static_cast<int>(FUsed.size()) || !FUsed[static_cast<size_t>(Slot)])
        return;
    FUsed[static_cast<size_t>(Slot)] = false;
    --FGlyphCount;
}

TXcGlyphCache::~TXcGlyphCache()
{
    for (TXcGlyphList* List : FLists)
        FreeObject(List);
}

TXcGlyphList* TXcGlyphCache::GetList(int Width, int Height)
{
    for (TXcGlyphList* List : FLists)
        if (List->Width() == Width && List->Height() == Height)
            return List;
    TXcGlyphList* List = New<TXcGlyphList>(Width, Height);
    FLists.push_back(List);
    return List;
}

void TXcGlyphCache::ReleaseList(TXcGlyphList* List)
{
    // A list still holding glyphs, or one this cache does not hold, is kept.
    if (!List || List->GlyphCount() != 0)
        return;
    auto Found = std::find(FLists.begin(), FLists.end(), List);
    if (Found == FLists.end())
        return;
    FLists.erase(Found);
    FreeObject(List);
}

TXcGlyph::TXcGlyph() : FBitmap(New<TBitmap>())
{
    // -1 marks a state image that has not been built yet.
    std::fill(std::begin(FIndexes), std::end(FIndexes), -1);
    FBitmap->OnChange = [this](TObject*) { BitmapChanged(); };
    NeededGlyphCache();
    ++LiveGlyphs;
}

TXcGlyph::~TXcGlyph()
{
    // Cleared before the bitmap is freed, so freeing it does not call BitmapChanged and fire
    // OnChange from a dying glyph.
    FBitmap->OnChange = nullptr;
    FBitmap.reset();
    Invalidate();
    // A cache that still holds lists survives the last glyph.
    if (--LiveGlyphs == 0 && xc::GlyphCache && xc::GlyphCache->IsEmpty())
        FreeAndNil(xc::GlyphCache);
}

void TXcGlyph::SetGlyph(TBitmap* Bitmap)
{
    Invalidate();
    // The change is announced once the number of glyphs follows the new bitmap: a handler
    // that draws the glyph at once would otherwise build its images at the old count.
    TNotifyEvent Routed = std::exchange(FBitmap->OnChange, nullptr);
    try {
        FBitmap->Assign(Bitmap);
    } catch (...) {
        FBitmap->OnChange = std::move(Routed);
        throw;
    }
    FBitmap->OnChange = std::move(Routed);
    // Example: 64 x 16 gives 4 glyphs and 96 x 16 gives 1 (six is too many); for 40 x 16, or a
    // height of 0, the count stays as it was.
    if (FBitmap->Height() >= 1 && FBitmap->Width() % FBitmap->Height() == 0) {
        const int Count = FBitmap->Width() / FBitmap->Height();
        FNumGlyphs = Count > 0 && Count < 6 ? Count : 1;
    }
    BitmapChanged();
}

void TXcGlyph::SetNumGlyphs(int Value)
{
    if (Value == 0 || Value == FNumGlyphs)
        return;
    // The cell width is the bitmap width divided by the count, so built images no longer fit the
    // new count.
    Invalidate();
    FNumGlyphs = Value;
}

void TXcGlyph::SetStyle(uint8_t Value)
{
    if (Value == FStyle)
        return;
    Invalidate();
    FStyle = Value;
}

void TXcGlyph::Invalidate()
{
    for (int& Index : FIndexes) {
        if (Index >= 0 && FGlyphList)
            FGlyphList->RemoveGlyph(Index);
        Index = -1;
    }
    if (FGlyphList && xc::GlyphCache)
        xc::GlyphCache->ReleaseList(FGlyphList);
    FGlyphList = nullptr;
}

void TXcGlyph::BitmapChanged()
{
    // Taken before OnChange fires, so a handler that draws at once masks with the new colour.
    FTransparentColor = FBitmap->TransparentColor();
    Invalidate();
    Fire(OnChange, this);
}

void TXcGlyph::BuildImage(int Index, int Width, int Height, TBitmap* Image)
{
    Image->SetPixelFormat(pf24bit);
    Image->SetSize(Width, Height);
    const TRect Cell{0, 0, Width, Height};
    // A state with its own cell is copied straight from it, except the normal state of style 1,
    // which is made grey.
    if (Index < FNumGlyphs && !(FStyle == 1 && Index == 0)) {
        Image->Canvas()->CopyRect(Cell, FBitmap->Canvas(), TRect{Index * Width, 0, (Index + 1) * Width, Height});
        return;
    }
    TBitmap First;
    First.SetPixelFormat(pf24bit);
    First.SetSize(Width, Height);
    First.Canvas()->CopyRect(Cell, FBitmap->Canvas(), Cell);
    if (Index == 0 && FStyle == 1) {
        MakeGrayGlyph(Image, &First);
    } else if (Index == 1 || Index == 7) {
        // The disabled image is drawn over the transparent colour, so the mask hides the
        // background around it.
        Image->Canvas()->Brush()->SetColor(FTransparentColor);
        Image->Canvas()->FillRect(Cell);
        DrawDisabledBitmap(Image, &First, 0, 0);
    } else {
        Image->Canvas()->CopyRect(Cell, First.Canvas(), Cell);
    }
}

int TXcGlyph::GlyphIndexForState(int State)
{
    if (State < 0 || State >= StateCount)
        return -1;
    int Index = State;
    // States 1 and 7 share one image. With style 0, any other state without a cell of its own
    // falls back to image 0. With style 1, state 6 falls back to image 4 and the rest to image 2.
    // Example: with two glyphs and style 0, state 3 uses index 0.
    if (State == 1 || State == 7)
        Index = 1;
    else if (State >= FNumGlyphs)
        Index = FStyle == 1 ? (State == 6 ? 4 : 2) : 0;
    if (FIndexes[Index] >= 0)
        return FIndexes[Index];
    if (FBitmap->Width() == 0 || FBitmap->Height() == 0)
        return -1;
    // Example: a 64-pixel bitmap with 4 glyphs gives 16-pixel cells; more glyphs than pixels gives
    // a width of 0 and no image.
    const int Width = FBitmap->Width() / FNumGlyphs;
    const int Height = FBitmap->Height();
    if (Width < 1)
        return -1;
    if (!FGlyphList)
        FGlyphList = NeededGlyphCache().GetList(Width, Height);
    TBitmap Image;
    BuildImage(Index, Width, Height, &Image);
    FIndexes[Index] = FGlyphList->AddGlyph(&Image, FTransparentColor);
    return FIndexes[Index];
}

void TXcGlyph::DrawWithCaption(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, const TRect& Target,
                               int State, TXcGlyphTextLayout* Layout, TXcGlyphTextFlags Flags, bool MultiLine,
                               uint32_t TextFormat)
{
    const int Slot = GlyphIndexForState(State);
    TXcGlyphTextParts Parts;
    // Without an image, only the text is laid out and drawn.
    if (Slot < 0) {
        TRect None{};
        DrawGlyphTextLayout(Canvas, Text, Caption, Target, nullptr, None, nullptr, clNone, Layout, MultiLine, true,
                            true, Flags, TextFormat, Parts);
        return;
    }
    TRect GlyphRect = FGlyphList->ImageRect(Slot);
    DrawGlyphTextLayout(Canvas, Text, Caption, Target, FGlyphList->Strip()->Canvas(), GlyphRect,
                        FGlyphList->MaskStrip(), FGlyphList->TransparentColorOf(Slot), Layout, MultiLine, true, true,
                        Flags, TextFormat, Parts);
}
