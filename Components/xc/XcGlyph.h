// Button glyphs: one bitmap of up to five images side by side, turned on demand into
// per-state images (copied, or derived disabled or grey) kept in masked strips that all
// glyphs of one size share through the process's glyph cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcImageList.h"
#include "platform/core/Events.h"

class TXcGlyphTextLayout;

// A masked strip whose slots are reused once freed.
class TXcGlyphList : public TXcImageListItem {
    TARN_CLASS(TXcGlyphList, TXcImageListItem)
public:
    // Sizes below 1 raise "Invalid image size".
    TXcGlyphList(int AWidth, int AHeight);

    // The first free slot, or a new image at the end of the strip.
    int AllocSlot();
    // The bitmap's first image in a new slot, masked by TransparentColor.
    int AddGlyph(TBitmap* Bitmap, TColor TransparentColor);
    // Frees a used slot; its image stays until the slot is reused.
    void RemoveGlyph(int Slot);
    int GlyphCount() const { return FGlyphCount; }

private:
    std::vector<bool> FUsed;
    int FGlyphCount = 0;
};

// At most one glyph list per image size.
class TXcGlyphCache : public TObject {
    TARN_CLASS(TXcGlyphCache, TObject)
public:
    ~TXcGlyphCache() override;

    TXcGlyphList* GetList(int Width, int Height);
    // Frees the list once no glyph uses a slot of it.
    void ReleaseList(TXcGlyphList* List);
    bool IsEmpty() const { return FLists.empty(); }

private:
    std::vector<TXcGlyphList*> FLists;
};

// The process's glyph cache: made with the first glyph, freed with the last once it holds
// no list.
namespace xc {
extern TXcGlyphCache* GlyphCache;
}

class TXcGlyph : public TObject {
    TARN_CLASS(TXcGlyph, TObject)
public:
    static constexpr int StateCount = 9;

    TXcGlyph();
    ~TXcGlyph() override;

    TBitmap* Glyph() const { return FBitmap.get(); }
    // Copies Bitmap; a width that is a multiple of the height (fewer than six times)
    // gives that many glyphs, other multiples one.
    void SetGlyph(TBitmap* Bitmap);
    int NumGlyphs() const { return FNumGlyphs; }
    // 0 and the current value are ignored.
    void SetNumGlyphs(int Value);
    // 0 normal; 1 grey: the normal state shows a grey version of the first image.
    uint8_t Style() const { return FStyle; }
    void SetStyle(uint8_t Value);
    TXcGlyphList* GlyphList() const { return FGlyphList; }

    // Gives the built images back to the shared list.
    void Invalidate();
    // The slot of the state's image in the glyph list, building it when needed; -1 for
    // an empty bitmap.
    int GlyphIndexForState(int State);
    void DrawWithCaption(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, const TRect& Target,
                         int State, TXcGlyphTextLayout* Layout, TXcGlyphTextFlags Flags, bool MultiLine,
                         uint32_t TextFormat);

    // Sender = this glyph; after the bitmap changed.
    TNotifyEvent OnChange;

private:
    void BitmapChanged();
    void BuildImage(int Index, int Width, int Height, TBitmap* Image);

    std::unique_ptr<TBitmap, TObjectDeleter> FBitmap;
    TColor FTransparentColor = clDefault;
    uint8_t FStyle = 0;
    int FNumGlyphs = 1;
    int FIndexes[StateCount];
    TXcGlyphList* FGlyphList = nullptr;
};
