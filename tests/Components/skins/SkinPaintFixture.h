// A skin made in code for the painter tests: a manager whose master bitmap holds a
// three-cell nine-part border image with mask rows, the same image without them, a glyph
// strip, a texture and a masked texture, plus a 32-bit alpha image of its own. Every
// region of every cell has its own colour and the outer corner pixels of each cell are
// the key colour, so every painted pixel traces to its source.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kMaskData.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Graphics.h"

namespace skinfixture {
constexpr int Cell = 12;                      // cells of the border images are 12 x 12
constexpr int Margin = 4;                     // WL = WT = WR = WB
constexpr TRect MaskedBorderAt{0, 0, 36, 24};      // 3 cells and their mask rows
constexpr TRect PlainBorderAt{0, 24, 36, 36};
constexpr TRect GlyphAt{40, 0, 64, 8};             // 3 cells of 8 x 8
constexpr TRect TextureAt{40, 10, 45, 14};         // one 5 x 4 cell
constexpr TRect MaskedTextureAt{50, 10, 54, 16};   // one 4 x 3 cell and its mask rows
constexpr uint8_t CentreMask = 128;           // the mask of the masked image's centre

// The region of a cell coordinate: 0 before the margin, 1 between, 2 after it.
inline int Band(int Offset, int Size, int Low, int High)
{
    return Offset < Low ? 0 : Offset < Size - High ? 1 : 2;
}

// Region 0..8 of a nine-part cell, row by row; each cell and region its own colour.
inline TColor RegionColor(int CellIndex, int Region, bool Masked = true)
{
    return RGB(40 + 70 * CellIndex, 5 + 20 * Region, Masked ? 200 - 10 * Region : 100 - 10 * Region);
}

inline TColor BorderPixel(int CellIndex, int X, int Y, bool Masked = true)
{
    const bool Corner = (X == 0 || X == Cell - 1) && (Y == 0 || Y == Cell - 1);
    if (Corner)
        return TransparentColor;
    return RegionColor(CellIndex, 3 * Band(Y, Cell, Margin, Margin) + Band(X, Cell, Margin, Margin), Masked);
}

inline TColor GlyphPixel(int CellIndex, int X, int Y)
{
    if ((X == 0 || X == 7) && (Y == 0 || Y == 7))
        return TransparentColor;
    return RGB(10 + 80 * CellIndex, 8 * X, 8 * Y + 3);
}

inline TColor TexturePixel(int X, int Y)
{
    return RGB(30 + 40 * X, 60 + 50 * Y, 7);
}

inline TColor MaskedTexturePixel(int X, int Y)
{
    return X == 3 && Y == 0 ? TransparentColor : RGB(200, 20 * X, 20 * Y);
}

inline TColor AlphaPixelColor(int X, int Y)
{
    return RGB(60 * X, 60 * Y, 90);
}
inline uint8_t AlphaOf(int X, int Y)
{
    return static_cast<uint8_t>(X == 3 && Y == 3 ? 0 : 64 * X + 16 * Y + 15);
}

inline TColor At(TBitmap* Bmp, int X, int Y)
{
    return Bmp->Canvas()->Pixels(X, Y);
}

inline void FillPixels(TBitmap* Bmp, const TRect& R, TColor Color)
{
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(R);
}

inline TBitmap* FilledBmp(int Width, int Height, TColor Color)
{
    TBitmap* Bmp = CreateBmp24(Width, Height);
    FillPixels(Bmp, Rect(0, 0, Width, Height), Color);
    return Bmp;
}

// The counts a glyph image of its own may name: its cells side by side, and mask rows (1)
// under its picture or none (0), as a PNG carrying its transparency in its alpha has.
struct TOwnImageCounts {
    const char* Name;
    int Cells;
    int MaskType;
};
inline constexpr TOwnImageCounts OwnImageCounts[] = {
    {"three cells over mask rows", 3, 1},
    {"three cells without mask rows", 3, 0},
    {"two cells without mask rows", 2, 0},
};

// A glyph image of its own with those counts: cells of Side x Side in Color, over black
// (opaque) mask rows when it has them. The manager that takes it frees it with its image.
inline TBitmap* OwnImageGlyph(const TOwnImageCounts& Counts, int Side, TColor Color)
{
    TBitmap* Glyph = FilledBmp(Counts.Cells * Side, (Counts.MaskType + 1) * Side, clBlack);
    FillPixels(Glyph, Rect(0, 0, Glyph->Width(), Side), Color);
    return Glyph;
}

inline TBitmap* MakeMaster()
{
    TBitmap* Master = FilledBmp(64, 40, clWhite);
    TCanvas* C = Master->Canvas();
    for (int CellIndex = 0; CellIndex < 3; ++CellIndex)
        for (int Y = 0; Y < Cell; ++Y)
            for (int X = 0; X < Cell; ++X) {
                const int Left = CellIndex * Cell + X;
                C->SetPixels(Left, Y, BorderPixel(CellIndex, X, Y));
                const bool Centre = Band(X, Cell, Margin, Margin) == 1 && Band(Y, Cell, Margin, Margin) == 1;
                const uint8_t M = Centre ? CentreMask : 0;
                C->SetPixels(Left, Cell + Y, RGB(M, M, M));
                C->SetPixels(Left, PlainBorderAt.Top + Y, BorderPixel(CellIndex, X, Y, false));
            }
    for (int CellIndex = 0; CellIndex < 3; ++CellIndex)
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                C->SetPixels(GlyphAt.Left + 8 * CellIndex + X, Y, GlyphPixel(CellIndex, X, Y));
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 5; ++X)
            C->SetPixels(TextureAt.Left + X, TextureAt.Top + Y, TexturePixel(X, Y));
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X) {
            C->SetPixels(MaskedTextureAt.Left + X, MaskedTextureAt.Top + Y, MaskedTexturePixel(X, Y));
            C->SetPixels(MaskedTextureAt.Left + X, MaskedTextureAt.Top + 3 + Y, X == 1 ? RGB(255, 255, 255) : clBlack);
        }
    return Master;
}

inline TBitmap* MakeAlphaImage()
{
    TBitmap* Bmp = CreateBmp32(4, 4);
    for (int Y = 0; Y < 4; ++Y) {
        auto* Row = static_cast<uint8_t*>(Bmp->ScanLine(Y));
        for (int X = 0; X < 4; ++X) {
            const TColor C = AlphaPixelColor(X, Y);
            Row[4 * X] = GetBValue(C);
            Row[4 * X + 1] = GetGValue(C);
            Row[4 * X + 2] = GetRValue(C);
            Row[4 * X + 3] = AlphaOf(X, Y);
        }
    }
    // One key pixel: the key colour with alpha 0.
    auto* Last = static_cast<uint8_t*>(Bmp->ScanLine(3)) + 12;
    Last[0] = 0xFF, Last[1] = 0, Last[2] = 0xFF, Last[3] = 0;
    return Bmp;
}

inline TkMaskData ImageAt(TkSkinManager* Manager, const char* Section, const char* Property, const TRect& R,
                          int Cells, int MaskType, TskImgType Type = itisaBorder)
{
    TkMaskData Image;
    Image.ClassName = Section;
    Image.PropertyName = Property;
    Image.R = R;
    Image.ImageCount = static_cast<int16_t>(Cells);
    Image.MaskType = static_cast<int16_t>(MaskType);
    Image.ImgType = Type;
    Image.Manager = Manager;
    Image.WL = Image.WT = Image.WR = Image.WB = Margin;
    return Image;
}

// Indexes of the fixture's images.
enum TFixtureImage : int { fiMaskedBorder, fiPlainBorder, fiGlyph, fiTexture, fiMaskedTexture, fiCount };

// The manager with its sections PANEL (a plain section) and the fixture's images.
struct TSkinPaintFixture : testing::Test {
    TSkinPaintFixture()
    {
        Manager = New<TkSkinManager>(nullptr);
        Manager->SetMasterBitmap(MakeMaster());
        Manager->Images() = {
            ImageAt(Manager, "PANEL", "BORDERSMASK", MaskedBorderAt, 3, 1),
            ImageAt(Manager, "PLAIN", "BORDERSMASK", PlainBorderAt, 3, 0),
            ImageAt(Manager, "PANEL", "GLYPH", GlyphAt, 3, 0, itisaGlyph),
            ImageAt(Manager, "PANEL", "PATTERN", TextureAt, 1, 0, itisaTexture),
            ImageAt(Manager, "PANEL", "MASKEDPATTERN", MaskedTextureAt, 1, 1, itisaTexture),
        };
        TkGeneralData Panel;
        Panel.ClassName = "PANEL";
        Panel.Color = RGB(10, 20, 30);
        Panel.BorderIndex = fiMaskedBorder;
        TkGeneralData Plain;
        Plain.ClassName = "PLAIN";
        Plain.Color = RGB(90, 80, 70);
        Plain.BorderIndex = fiPlainBorder;
        Manager->Sections() = {Panel, Plain};
    }
    ~TSkinPaintFixture() override { Manager->Free(); }

    const TkMaskData& Image(TFixtureImage Index) const { return Manager->Images()[Index]; }
    TkMaskData& Image(TFixtureImage Index) { return Manager->Images()[Index]; }
    TBitmap* Master() const { return Manager->MasterBitmap(); }

    TkSkinManager* Manager = nullptr;
};

// Frees a bitmap at the end of a test.
using TBmpHolder = std::unique_ptr<TBitmap, TObjectDeleter>;
}
