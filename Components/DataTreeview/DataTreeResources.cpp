/*
 * Draws the tree's built-in image strips and its header split cursor entirely in code. A TStrip
 * keeps a row of 16 x 16 images as colour values, and every pixel starts as StripMaskColor. The
 * drawing helpers first pick an image with Select and then paint in that image's own coordinates,
 * clipped to it. DrawTreeImageStrip sizes a strip from its name and has DrawNamed paint either the
 * utility strip or one of the check-look families. Only after that does it copy the pixels into
 * the bitmap. CreateHeaderSplitCursor turns a character picture into the AND and XOR masks of a 32
 * x 32 cursor.
 */
#include "Components/DataTreeview/DataTreeResources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace dtv {
namespace {

// The four greys that colour mapping turns into system colours.
constexpr TColor White = 0xFFFFFF;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor Grey = 0x808080;
constexpr TColor Black = 0x000000;

// Each image is ImageSize pixels wide and high, so a strip of Count images measures Count * 16 by
// 16.
constexpr int ImageSize = 16;
constexpr int CheckImageCount = 25;
constexpr int UtilityImageCount = 9;

// A strip of square images drawn pixel by pixel; coordinates are inside one image.
class TStrip {
public:
    // The pixels are stored row by row across the whole strip, and each starts as the mask colour
    // so that anything left undrawn stays transparent.
    explicit TStrip(int Count) : FCount(Count), FPixels(size_t(Count) * ImageSize * ImageSize, StripMaskColor) {}

    void Select(int Image) { FImage = Image; }
    // A point outside the selected image is dropped, so a shape that overruns never spills into
    // its neighbour. For example, with 25 images, image 2 and point (3, 1) land at index 1 * 400 +
    // 32 + 3 = 435.
    void Pixel(int X, int Y, TColor C)
    {
        if (X >= 0 && X < ImageSize && Y >= 0 && Y < ImageSize)
            FPixels[size_t(Y) * Width() + FImage * ImageSize + X] = C;
    }
    // Right and Bottom are exclusive, and nothing is drawn when Left >= Right or Top >= Bottom.
    void Fill(int Left, int Top, int Right, int Bottom, TColor C)
    {
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = Left; X < Right; ++X)
                Pixel(X, Y, C);
    }
    void HLine(int Left, int Right, int Y, TColor C) { Fill(Left, Y, Right, Y + 1, C); }
    void VLine(int X, int Top, int Bottom, TColor C) { Fill(X, Top, X + 1, Bottom, C); }
    // A straight stroke Thickness pixels tall from (X1, Y1) to (X2, Y2).
    void Stroke(int X1, int Y1, int X2, int Y2, int Thickness, TColor C)
    {
        // The stroke steps along its longer axis and truncates the other. For example, (4,7) to
        // (7,10) gives Steps 3 and the points (4,7), (5,8), (6,9) and (7,10), each filled
        // Thickness pixels downward.
        const int Steps = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
        for (int I = 0; I <= Steps; ++I) {
            // The max with 1 avoids a division by zero when both ends coincide; then a single
            // column is drawn.
            const int X = X1 + (X2 - X1) * I / std::max(Steps, 1);
            const int Y = Y1 + (Y2 - Y1) * I / std::max(Steps, 1);
            VLine(X, Y, Y + Thickness, C);
        }
    }
    // Pixels whose centre lies within Radius (in half pixels) of the image's centre point.
    void Disc(int RadiusHalves, TColor C)
    {
        for (int Y = 0; Y < ImageSize; ++Y)
            for (int X = 0; X < ImageSize; ++X) {
                // DX and DY are twice a pixel centre's distance from the image centre. X = 0 gives
                // -15, and pixel (2,8) gives DX -11, DY 1, so 122 <= 169 puts it inside radius 13.
                const int DX = 2 * X + 1 - ImageSize;
                const int DY = 2 * Y + 1 - ImageSize;
                if (DX * DX + DY * DY <= RadiusHalves * RadiusHalves)
                    Pixel(X, Y, C);
            }
    }

    void CopyTo(TBitmap* Bitmap) const
    {
        // Each pixel takes three bytes in the row ScanLine returns. The bits 16 to 23 of C go
        // first and its low byte goes last.
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(Width(), ImageSize);
        for (int Y = 0; Y < ImageSize; ++Y) {
            auto* Row = static_cast<uint8_t*>(Bitmap->ScanLine(Y));
            for (int X = 0; X < Width(); ++X) {
                const TColor C = FPixels[size_t(Y) * Width() + X];
                Row[3 * X] = static_cast<uint8_t>(C >> 16);
                Row[3 * X + 1] = static_cast<uint8_t>(C >> 8);
                Row[3 * X + 2] = static_cast<uint8_t>(C);
            }
        }
    }

private:
    int Width() const { return FCount * ImageSize; }

    int FCount;
    int FImage = 0;
    std::vector<TColor> FPixels;
};

// The look of one family of check images.
struct TCheckLook {
    TColor Fill;          // inside of an enabled box
    TColor PressedFill;
    TColor Mark;
    TColor Frame;         // outer frame (a sunken pair with Inner when Sunken)
    TColor Inner;
    TColor HotRing;       // ring inside the frame of a hot box
    bool Sunken;
    bool Tick;            // a bold tick that reaches over the box instead of a small check
};

enum TLookState { lsNormal, lsHot, lsPressed, lsDisabled };

// The order of a 25-image check strip: 0 empty; 1-8 radio buttons (unchecked normal,
// hot, pressed, disabled, then checked); 9-20 check boxes (unchecked, checked, mixed);
// 21-24 push buttons.
void DrawBoxFrame(TStrip& S, const TCheckLook& L, TLookState State)
{
    // A disabled box is filled with Silver whatever the look says.
    const TColor Fill = State == lsPressed ? L.PressedFill : State == lsDisabled ? Silver : L.Fill;
    S.Fill(3, 3, 14, 14, Fill);
    // In a sunken frame the top and left edges take Frame and the bottom and right edges take
    // Inner. Because the Inner lines are drawn second, they win the corners (2,14) and (14,2).
    if (L.Sunken && State != lsDisabled) {
        S.HLine(2, 15, 2, L.Frame);
        S.VLine(2, 2, 15, L.Frame);
        S.HLine(2, 15, 14, L.Inner);
        S.VLine(14, 2, 15, L.Inner);
    } else {
        const TColor Frame = State == lsDisabled ? Grey : L.Frame;
        S.HLine(2, 15, 2, Frame);
        S.HLine(2, 15, 14, Frame);
        S.VLine(2, 2, 15, Frame);
        S.VLine(14, 2, 15, Frame);
    }
    // The hot ring lies on the outermost pixels of the 3..13 fill area, just inside the frame.
    if (State == lsHot) {
        S.HLine(3, 14, 3, L.HotRing);
        S.HLine(3, 14, 13, L.HotRing);
        S.VLine(3, 3, 14, L.HotRing);
        S.VLine(13, 3, 14, L.HotRing);
    }
}

void DrawCheckMark(TStrip& S, const TCheckLook& L, TColor C)
{
    if (L.Tick) {
        S.Stroke(4, 7, 7, 10, 3, C);
        S.Stroke(7, 10, 13, 3, 3, C);
    } else {
        S.Stroke(5, 7, 7, 9, 2, C);
        S.Stroke(7, 9, 11, 5, 2, C);
    }
}

void DrawMixedMark(TStrip& S, const TCheckLook& L, TColor C)
{
    if (L.Tick)
        S.Fill(5, 7, 12, 10, C);
    else
        S.Fill(6, 6, 11, 11, C);
}

void DrawRadio(TStrip& S, const TCheckLook& L, TLookState State, bool Checked)
{
    // The radio is drawn as nested discs from largest to smallest, each covering the middle of the
    // one before: 13 half-pixels for the frame, 11 for the ring, 9 for the fill and 4 or 5 for the
    // mark.
    S.Disc(13, State == lsDisabled ? Grey : L.Frame);
    S.Disc(11, State == lsHot ? L.HotRing : State == lsDisabled ? Silver : L.Inner);
    const TColor Fill = State == lsPressed ? L.PressedFill : State == lsDisabled ? Silver : L.Fill;
    S.Disc(9, Fill);
    if (Checked)
        S.Disc(L.Tick ? 5 : 4, State == lsDisabled ? Grey : L.Mark);
}

// The push button ignores the look. Pressing swaps its light and dark outer edges and turns the
// inner shadow Silver.
void DrawPushButton(TStrip& S, TLookState State)
{
    const bool Pressed = State == lsPressed;
    S.Fill(2, 2, 14, 14, Silver);
    S.HLine(1, 15, 1, Pressed ? Black : White);
    S.VLine(1, 1, 15, Pressed ? Black : White);
    S.HLine(1, 15, 14, Pressed ? White : Black);
    S.VLine(14, 1, 15, Pressed ? White : Black);
    S.HLine(2, 14, 13, Pressed ? Silver : Grey);
    S.VLine(13, 2, 14, Pressed ? Silver : Grey);
    if (State == lsHot)
        S.Fill(6, 6, 10, 10, Grey);
    if (State == lsDisabled)
        S.Fill(6, 6, 10, 10, White);
}

void DrawCheckStrip(TStrip& S, const TCheckLook& L)
{
    const TLookState States[4] = {lsNormal, lsHot, lsPressed, lsDisabled};
    for (int I = 0; I < 4; ++I) {
        S.Select(1 + I);
        DrawRadio(S, L, States[I], false);
        S.Select(5 + I);
        DrawRadio(S, L, States[I], true);
        // Disabled check and mixed marks are Grey.
        const TColor Mark = States[I] == lsDisabled ? Grey : L.Mark;
        S.Select(9 + I);
        DrawBoxFrame(S, L, States[I]);
        S.Select(13 + I);
        DrawBoxFrame(S, L, States[I]);
        DrawCheckMark(S, L, Mark);
        S.Select(17 + I);
        DrawBoxFrame(S, L, States[I]);
        DrawMixedMark(S, L, Mark);
        S.Select(21 + I);
        DrawPushButton(S, States[I]);
    }
}

// A triangle pointing Up (or down) with its base Width pixels wide, apex at (CX, Top).
void DrawTriangle(TStrip& S, int CX, int Top, int Rows, bool Up, TColor C)
{
    // With Up the rows widen by one pixel on each side, giving widths 1, 3, 5, 7 and 9 for Rows 5.
    // Without Up, row Top is the widest and the point sits at Top + Rows - 1.
    for (int R = 0; R < Rows; ++R) {
        const int Half = Up ? R : Rows - 1 - R;
        S.HLine(CX - Half, CX + Half + 1, Top + R, C);
    }
}

// 0, 1 drop marks for the left and the right side; 2, 3 sort glyphs descending and
// ascending; 4, 5 the same for themed headers; 6, 7, 8 the left piece, middle tile and
// right piece of the hot bar.
void DrawUtilityStrip(TStrip& S)
{
    S.Select(0);
    // Each pass paints matching rows above and below row 8, and the rows grow one pixel longer
    // towards the middle. Together with the bar on row 8 they form an arrow reaching from row 4 to
    // row 12.
    for (int R = 0; R < 5; ++R)
        S.HLine(2, 3 + R, 4 + R, Black), S.HLine(2, 3 + R, 12 - R, Black);
    S.Fill(2, 8, 8, 9, Black);
    S.Select(1);
    for (int R = 0; R < 5; ++R)
        S.HLine(13 - R, 14, 4 + R, Black), S.HLine(13 - R, 14, 12 - R, Black);
    S.Fill(8, 8, 14, 9, Black);
    S.Select(2);
    DrawTriangle(S, 7, 5, 5, false, Grey);
    S.Select(3);
    DrawTriangle(S, 7, 5, 5, true, Grey);
    S.Select(4);
    DrawTriangle(S, 7, 1, 4, false, Black);
    S.Select(5);
    DrawTriangle(S, 7, 1, 4, true, Black);
    const TColor Bar = 0x3CB4F8;
    const TColor BarEdge = 0x1A8CE6;
    S.Select(6);
    // The bar is three rows tall with an edge on its bottom row. Only the left piece and the right
    // piece have a vertical edge, while the middle tile runs the full width.
    S.Fill(1, 0, 16, 3, Bar);
    S.VLine(0, 1, 3, BarEdge);
    S.HLine(1, 16, 2, BarEdge);
    S.Select(7);
    S.Fill(0, 0, 16, 3, Bar);
    S.HLine(0, 16, 2, BarEdge);
    S.Select(8);
    S.Fill(0, 0, 15, 3, Bar);
    S.VLine(15, 1, 3, BarEdge);
    S.HLine(0, 15, 2, BarEdge);
}

// An unknown name draws nothing and returns false, which leaves S all mask colour.
bool DrawNamed(const std::string& Name, TStrip& S)
{
    if (Name == "DTV_UTILITIES") {
        DrawUtilityStrip(S);
        return true;
    }
    const TColor XPFrame = 0x805C1C;
    const TColor XPMark = 0x21A121;
    const TColor XPHot = 0x2C9BF7;
    // Each look lists, in order: Fill, PressedFill, Mark, Frame, Inner, HotRing, Sunken and Tick.
    const struct {
        const char* Name;
        TCheckLook Look;
    } Looks[] = {
        {"DTV_CHECK_LIGHT", {White, Silver, Black, Grey, White, Silver, true, false}},
        {"DTV_CHECK_DARK", {Silver, Grey, Black, Black, Grey, White, true, false}},
        {"DTV_TICK_LIGHT", {White, Silver, Black, Grey, White, Silver, true, true}},
        {"DTV_TICK_DARK", {Silver, Grey, Black, Black, Grey, White, true, true}},
        {"DTV_FLAT", {White, Silver, Black, Grey, Grey, Black, false, false}},
        {"DTV_XP", {0xF4F4F4, 0xC8D2D6, XPMark, XPFrame, 0xE0E6E8, XPHot, false, true}},
    };
    for (const auto& L : Looks)
        if (Name == L.Name) {
            DrawCheckStrip(S, L.Look);
            return true;
        }
    return false;
}

// Every name except the utility strip gets 25 images, unknown names included, since DrawNamed
// rejects those only afterwards.
int StripCount(const std::string& Name)
{
    return Name == "DTV_UTILITIES" ? UtilityImageCount : CheckImageCount;
}

// The split cursor, 32 x 32: '#' black, '.' white, anything else transparent.
const char* const SplitCursor[] = {
    "                                ",
    "            .#..#.              ",
    "            .#..#.              ",
    "            .#..#.              ",
    "            .#..#.              ",
    "            .#..#.              ",
    "        .   .#..#.   .          ",
    "       .#.  .#..#.  .#.         ",
    "      .##.  .#..#.  .##.        ",
    "     .###....#..#....###.       ",
    "    .####################.      ",
    "     .###....#..#....###.       ",
    "      .##.  .#..#.  .##.        ",
    "       .#.  .#..#.  .#.         ",
    "        .   .#..#.   .          ",
    "            .#..#.              ",
    "            .#..#.              ",
    "            .#..#.              ",
    "            .#..#.              ",
    "                                ",
};

}

bool DrawTreeImageStrip(const std::string& Name, TBitmap* Strip)
{
    TStrip S(StripCount(Name));
    // The bitmap is left untouched when the name is unknown.
    if (!DrawNamed(Name, S))
        return false;
    S.CopyTo(Strip);
    return true;
}

HCURSOR CreateHeaderSplitCursor()
{
    constexpr int Size = 32;
    // Each row holds 32 bits, or 4 bytes, so each mask is 128 bytes. Both arrays start
    // uninitialised and are reset byte by byte below.
    uint8_t AndMask[Size * Size / 8];
    uint8_t XorMask[Size * Size / 8];
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            // Rows past the end of the picture, and columns past the end of a row, read as blank
            // and so stay transparent.
            const char* Row = Y < int(std::size(SplitCursor)) ? SplitCursor[Y] : "";
            const char P = X < int(std::strlen(Row)) ? Row[X] : ' ';
            const int Byte = (Y * Size + X) / 8;
            // The leftmost pixel of each byte is its highest bit; for example, X = 13 gives 0x80
            // >> 5 = 0x04.
            const uint8_t Bit = static_cast<uint8_t>(0x80 >> (X % 8));
            // A byte is reset when its first pixel is reached: AND 1 with XOR 0 leaves the screen
            // unchanged.
            if (X % 8 == 0)
                AndMask[Byte] = 0xFF, XorMask[Byte] = 0;
            // AND 0 with XOR 0 paints black, and AND 0 with XOR 1 paints white.
            if (P == '#' || P == '.')
                AndMask[Byte] &= static_cast<uint8_t>(~Bit);
            if (P == '.')
                XorMask[Byte] |= Bit;
        }
    // The hot spot (14, 10) lies on the row of the arrows' shafts, between the bars in columns 13
    // and 16.
    return CreateCursor(GetModuleHandleA(nullptr), 14, 10, Size, Size, AndMask, XorMask);
}

}
