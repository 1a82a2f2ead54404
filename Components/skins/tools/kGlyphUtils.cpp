/*
 * Builds the combo edits' default glyph list once and hands it out. Each entry of
 * EditGlyphPictures draws its base picture into every cell of a 48 x 16 TGlyphSheet, and its hot
 * extra into the hot and pressed cells. SheetIcon turns the sheet into an icon whose mask marks
 * its pixels of alpha 0, and the icon is added to the shared list. DefaultEditGlyphs stays nil
 * until CreateDefaultEditGlyphs runs; a second create does nothing while the list exists.
 * FreeDefaultEditGlyphs frees the list and resets the pointer, so a later create builds it again.
 */
#include "Components/skins/tools/kGlyphUtils.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Components/skins/engine/kGraphUtils.h"

namespace {
// Owned here and made with no owner, so only FreeDefaultEditGlyphs frees it.
TkAlphaImageList* EditGlyphs = nullptr;

constexpr int CellSize = 16;
constexpr int CellCount = 3;

// Pixels as alpha, red, green, blue from the top byte down.
constexpr uint32_t Ink = 0xFF303030;
constexpr uint32_t Paper = 0xFFFFFFFF;
constexpr uint32_t Shade = 0xFF8C8C8C;
constexpr uint32_t Folder = 0xFFE8B830;
constexpr uint32_t FolderDark = 0xFFA87810;
constexpr uint32_t Arrow = 0xFF20A040;
constexpr uint32_t Lens = 0xFF80C8F0;
constexpr uint32_t Header = 0xFFD03030;
constexpr uint32_t Body = 0xFFB8B8C0;
constexpr uint32_t Display = 0xFF405048;

// One 48 x 16 picture drawn cell by cell; pressed cells sit one pixel lower and right.
class TGlyphSheet {
public:
    // Picks the cell later strokes go to: cell 2 starts at x 32 and is shifted by one pixel, while
    // cells 0 and 1 are unshifted.
    void Cell(int Index)
    {
        FOrigin = Index * CellSize;
        FShift = Index == 2 ? 1 : 0;
    }
    // Half-open: X1 .. X2 - 1 by Y1 .. Y2 - 1, so Fill(1, 4, 15, 12) covers 14 x 8 pixels.
    void Fill(int X1, int Y1, int X2, int Y2, uint32_t Colour)
    {
        for (int Y = Y1; Y < Y2; ++Y)
            for (int X = X1; X < X2; ++X)
                Dot(X, Y, Colour);
    }
    // A one-pixel outline along the inner edges of the same half-open rectangle.
    void Frame(int X1, int Y1, int X2, int Y2, uint32_t Colour)
    {
        Fill(X1, Y1, X2, Y1 + 1, Colour);
        Fill(X1, Y2 - 1, X2, Y2, Colour);
        Fill(X1, Y1, X1 + 1, Y2, Colour);
        Fill(X2 - 1, Y1, X2, Y2, Colour);
    }
    void Dot(int X, int Y, uint32_t Colour)
    {
        const int Cx = X + FShift;
        const int Cy = Y + FShift;
        // Clipping to the cell keeps the shift and any overhang out of the next cell: GreenArrow's
        // row -1 is dropped in cells 0 and 1 but lands on row 0 in cell 2.
        if (Cx < 0 || Cx >= CellSize || Cy < 0 || Cy >= CellSize)
            return;
        // Rows are 48 pixels long: row Cy, column FOrigin + Cx.
        FPixels[size_t(Cy) * CellSize * CellCount + size_t(FOrigin + Cx)] = Colour;
    }
    // A ring of radius R around (X, Y), one pixel wide.
    void Ring(int X, int Y, int R, uint32_t Colour, uint32_t Inside)
    {
        for (int Dy = -R; Dy <= R; ++Dy)
            for (int Dx = -R; Dx <= R; ++Dx) {
                const int D = Dx * Dx + Dy * Dy;
                // With R 4, distances squared of 10 .. 16 form the ring and 0 .. 9 the inside, so
                // (13, 8) is ring and (12, 8) inside.
                if (D <= R * R && D > (R - 1) * (R - 1))
                    Dot(X + Dx, Y + Dy, Colour);
                else if (D <= (R - 1) * (R - 1))
                    Dot(X + Dx, Y + Dy, Inside);
            }
    }
    const std::array<uint32_t, CellSize * CellSize * CellCount>& Pixels() const { return FPixels; }

private:
    // Zeroed, so every pixel no picture draws has alpha 0 and becomes transparent through the
    // mask.
    std::array<uint32_t, CellSize * CellSize * CellCount> FPixels{};
    int FOrigin = 0;
    int FShift = 0;
};

void Document(TGlyphSheet& S)
{
    S.Fill(3, 1, 11, 15, Paper);
    S.Frame(3, 1, 13, 15, Ink);
    // Colour 0 has alpha 0: this clears the folded corner back to transparent.
    S.Fill(11, 1, 13, 4, 0);
    S.Dot(10, 1, Ink);
    S.Fill(10, 2, 11, 4, Ink);
    S.Fill(11, 4, 13, 5, Ink);
    S.Fill(11, 5, 12, 14, Paper);
    for (int Y = 6; Y < 13; Y += 2)
        S.Fill(5, Y, 10, Y + 1, Shade);
}

void Magnifier(TGlyphSheet& S)
{
    S.Ring(9, 8, 4, Ink, Lens);
    for (int I = 0; I < 3; ++I) {
        S.Dot(12 + I, 11 + I, Ink);
        S.Dot(13 + I, 11 + I, Ink);
    }
}

void OpenFolder(TGlyphSheet& S)
{
    S.Fill(1, 3, 6, 5, FolderDark);
    S.Fill(1, 5, 14, 14, FolderDark);
    // The front narrows upward: row 7 spans x 6 .. 11, row 13 spans 3 .. 14.
    for (int Y = 7; Y < 14; ++Y)
        S.Fill(3 + (13 - Y) / 2, Y, 15 - (13 - Y) / 2, Y + 1, Folder);
}

void GreenArrow(TGlyphSheet& S)
{
    // A shaft and a head pointing right, over the folder's top right corner.
    S.Fill(7, 2, 12, 4, Arrow);
    // Columns 12 to 15 span rows -1..6, 0..5, 1..4 and 2..3, tapering to the tip.
    for (int I = 0; I < 4; ++I)
        S.Fill(12 + I, I - 1, 13 + I, 7 - I, Arrow);
}

void CalendarSheet(TGlyphSheet& S)
{
    S.Fill(1, 2, 15, 15, Paper);
    S.Fill(1, 2, 15, 5, Header);
    S.Frame(1, 2, 15, 15, Ink);
    for (int Y = 7; Y < 14; Y += 2)
        for (int X = 3; X < 14; X += 2)
            S.Dot(X, Y, Ink);
    S.Fill(4, 1, 5, 3, Ink);
    S.Fill(11, 1, 12, 3, Ink);
}

void Ellipsis(TGlyphSheet& S)
{
    S.Fill(1, 4, 15, 12, Paper);
    S.Frame(1, 4, 15, 12, Shade);
    for (int X = 3; X < 13; X += 4)
        S.Fill(X, 7, X + 2, 9, Ink);
}

void Calculator(TGlyphSheet& S)
{
    S.Fill(3, 1, 13, 15, Body);
    S.Frame(3, 1, 13, 15, Ink);
    S.Fill(5, 3, 11, 6, Display);
    for (int Y = 8; Y < 14; Y += 2)
        for (int X = 5; X < 11; X += 2)
            S.Dot(X, Y, Ink);
}

using TDraw = void (*)(TGlyphSheet&);
struct TEditGlyphPicture {
    TDraw Base;
    TDraw HotExtra;   // drawn over the hot and pressed cells; nil for none
};
// Order gives the image indexes, matching DefaultEditGlyphNames.
constexpr TEditGlyphPicture EditGlyphPictures[] = {
    {Document, Magnifier}, {OpenFolder, GreenArrow}, {CalendarSheet, nullptr}, {Ellipsis, nullptr},
    {Calculator, nullptr},
};

HICON SheetIcon(const TGlyphSheet& Sheet)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp32(CellSize * CellCount, CellSize));
    for (int Y = 0; Y < CellSize; ++Y)
        for (int X = 0; X < CellSize * CellCount; ++X)
            static_cast<uint32_t*>(Bmp->ScanLine(Y))[X] = Sheet.Pixels()[size_t(Y) * CellSize * CellCount + size_t(X)];
    // Mask rows are padded to whole 16-bit words: (48 + 15) / 16 * 2 is 6 bytes.
    const int Stride = ((CellSize * CellCount + 15) / 16) * 2;
    std::vector<uint8_t> Mask(size_t(Stride) * CellSize, 0);
    for (int Y = 0; Y < CellSize; ++Y)
        for (int X = 0; X < CellSize * CellCount; ++X)
            if ((Sheet.Pixels()[size_t(Y) * CellSize * CellCount + size_t(X)] >> 24) == 0)
                Mask[size_t(Y) * size_t(Stride) + size_t(X / 8)] |= uint8_t(0x80 >> (X % 8));
    HBITMAP MaskBmp = CreateBitmap(CellSize * CellCount, CellSize, 1, 1, Mask.data());
    ICONINFO Info{TRUE, 0, 0, MaskBmp, Bmp->Handle()};
    HICON Icon = CreateIconIndirect(&Info);
    // CreateIconIndirect copies the bitmaps, so the mask can go now and Bmp goes with its holder.
    DeleteObject(MaskBmp);
    return Icon;
}
}

TkAlphaImageList* DefaultEditGlyphs()
{
    return EditGlyphs;
}

void CreateDefaultEditGlyphs()
{
    if (EditGlyphs)
        return;
    EditGlyphs = New<TkAlphaImageList>(nullptr);
    // Each image is the whole three-cell strip, not one cell.
    EditGlyphs->SetSize(CellSize * CellCount, CellSize);
    for (const TEditGlyphPicture& Picture : EditGlyphPictures) {
        TGlyphSheet Sheet;
        // One sheet takes all three cells, so each picture's cells are drawn side by side before
        // the icon is made.
        for (int Cell = 0; Cell < CellCount; ++Cell) {
            Sheet.Cell(Cell);
            Picture.Base(Sheet);
            if (Cell > 0 && Picture.HotExtra)
                Picture.HotExtra(Sheet);
        }
        // An image whose icon cannot be made is left out.
        if (HICON Icon = SheetIcon(Sheet)) {
            ImageList_AddIcon(EditGlyphs->Handle(), Icon);
            DestroyIcon(Icon);
        }
    }
}

void FreeDefaultEditGlyphs()
{
    if (EditGlyphs)
        EditGlyphs->Free();
    EditGlyphs = nullptr;
}
