/*
 * Renders each icon into a transparent 16 x 16 pixel array by painting shapes on a small clipping
 * canvas. DrawIcon first checks the index against IconCount and then picks a painter for the list.
 * Object icons look up a recipe that pairs a glyph function with an entry of Hues. State icons
 * that appear in the AreaStates table become adapter arrows, and the others become marks.
 * AreaStateImageIndex reads the same table in the other direction, so both must agree.
 */
#include "tarnobject/core/TarnIcons.h"

#include <cstdlib>

namespace {
constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t Dark = 0xFF303030;
constexpr uint32_t Grey = 0xFF909090;
constexpr uint32_t Light = 0xFFE0E0E0;
constexpr uint32_t White = 0xFFFFFFFF;

// The main colours of the icons; each glyph is drawn in one of them.
constexpr uint32_t Hues[] = {
    0xFF2060D0,   // blue
    0xFF209040,   // green
    0xFFE08010,   // orange
    0xFFC02020,   // red
    0xFF8030B0,   // purple
    0xFFB8B8B8,   // grey: a lamp that is off
    0xFFF8E030,   // yellow: a lamp that is on
};

// The colours of the five adapter-side states: idle, open, active, failed, remote.
constexpr uint32_t StateHues[] = {0xFFA0A0A0, 0xFF20A040, 0xFFF0C000, 0xFFD02020, 0xFF2070E0};

// All shapes write through Dot, so coordinates may run off the icon; pixels outside the 16 x 16
// square are dropped silently.
class TIconCanvas {
public:
    // Value-initialized to all zero, which is fully transparent; whatever no shape touches stays
    // transparent.
    TIconPixels Pixels{};

    void Dot(int X, int Y, uint32_t C)
    {
        if (X >= 0 && X < IconSize && Y >= 0 && Y < IconSize)
            Pixels[static_cast<size_t>(Y * IconSize + X)] = C;
    }
    // Both corners are inclusive, so Fill(2, 6, 3, 9) paints a 2 x 4 block.
    void Fill(int X0, int Y0, int X1, int Y1, uint32_t C)
    {
        for (int Y = Y0; Y <= Y1; ++Y)
            for (int X = X0; X <= X1; ++X)
                Dot(X, Y, C);
    }
    void Frame(int X0, int Y0, int X1, int Y1, uint32_t C)
    {
        Line(X0, Y0, X1, Y0, C);
        Line(X0, Y1, X1, Y1, C);
        Line(X0, Y0, X0, Y1, C);
        Line(X1, Y0, X1, Y1, C);
    }
    // The frame is painted after the fill, so the edge colour overwrites the outermost ring of the
    // face.
    void Box(int X0, int Y0, int X1, int Y1, uint32_t Face, uint32_t Edge)
    {
        Fill(X0, Y0, X1, Y1, Face);
        Frame(X0, Y0, X1, Y1, Edge);
    }
    // Integer Bresenham line that includes both end points; it works in every direction because SX
    // and SY carry the signs.
    void Line(int X0, int Y0, int X1, int Y1, uint32_t C)
    {
        const int DX = std::abs(X1 - X0), DY = -std::abs(Y1 - Y0);
        const int SX = X0 < X1 ? 1 : -1, SY = Y0 < Y1 ? 1 : -1;
        int Err = DX + DY;
        for (;;) {
            Dot(X0, Y0, C);
            if (X0 == X1 && Y0 == Y1)
                return;
            const int E2 = 2 * Err;
            if (E2 >= DY) {
                Err += DY;
                X0 += SX;
            }
            if (E2 <= DX) {
                Err += DX;
                Y0 += SY;
            }
        }
    }
    // A disc around the centre of the pixel square (CX2/2, CY2/2) given in half pixels.
    void Disc(int CX2, int CY2, int R2, uint32_t C)
    {
        for (int Y = 0; Y < IconSize; ++Y)
            for (int X = 0; X < IconSize; ++X) {
                // Pixel (X, Y) has its centre at (2X+1, 2Y+1) in half pixels. With CX2 = CY2 = 16
                // the centre is the corner shared by pixels 7 and 8, and R2 = 15 gives a radius of
                // 7.5 pixels.
                const int DX = 2 * X + 1 - CX2, DY = 2 * Y + 1 - CY2;
                if (DX * DX + DY * DY <= R2 * R2)
                    Dot(X, Y, C);
            }
    }
    // The face disc is 2 half pixels (one pixel) smaller and painted second, which leaves a
    // one-pixel edge.
    void Ring(int CX2, int CY2, int R2, uint32_t Face, uint32_t Edge)
    {
        Disc(CX2, CY2, R2, Edge);
        Disc(CX2, CY2, R2 - 2, Face);
    }
};

// ---- Glyphs of the object icons ----

void DrawDevice(TIconCanvas& C, uint32_t Hue)
{
    C.Box(0, 4, 15, 11, Hue, Black);
    C.Fill(2, 6, 3, 9, Dark);
    C.Fill(5, 6, 6, 9, Dark);
    C.Fill(12, 6, 13, 7, 0xFF40FF40);
    C.Line(1, 5, 14, 5, Light);
}

void DrawPlug(TIconCanvas& C, uint32_t Hue)
{
    C.Box(3, 5, 12, 12, Hue, Black);
    C.Fill(5, 1, 6, 4, Grey);
    C.Fill(9, 1, 10, 4, Grey);
    C.Fill(7, 13, 8, 15, Black);
}

void DrawXlr(TIconCanvas& C, uint32_t Hue)
{
    C.Ring(16, 16, 15, Hue, Black);
    C.Fill(5, 5, 6, 6, White);
    C.Fill(9, 5, 10, 6, White);
    C.Fill(4, 9, 5, 10, White);
    C.Fill(10, 9, 11, 10, White);
    C.Fill(7, 11, 8, 12, White);
}

void DrawNetwork(TIconCanvas& C, uint32_t Hue)
{
    C.Line(7, 3, 2, 12, Black);
    C.Line(8, 3, 13, 12, Black);
    C.Line(3, 12, 12, 12, Black);
    C.Box(5, 0, 10, 5, Hue, Black);
    C.Box(0, 10, 5, 15, Hue, Black);
    C.Box(10, 10, 15, 15, Hue, Black);
}

void DrawConsole(TIconCanvas& C, uint32_t Hue)
{
    C.Box(0, 6, 15, 13, Hue, Black);
    C.Fill(1, 4, 14, 5, Dark);
    // X takes 2, 5, 8 and 11, and X % 4 gives 2, 1, 0 and 3, so the four fader knobs sit at rows
    // 10-11, 9-10, 8-9 and 11-12.
    for (int X = 2; X <= 12; X += 3) {
        C.Line(X, 7, X, 12, Black);
        C.Fill(X - 1, 8 + (X % 4), X + 1, 9 + (X % 4), White);
    }
}

void DrawLamp(TIconCanvas& C, uint32_t Hue)
{
    C.Ring(16, 12, 11, Hue, Black);
    C.Box(5, 11, 10, 15, Grey, Black);
    C.Line(5, 13, 10, 13, Black);
    C.Fill(5, 3, 6, 4, White);
}

void DrawOutput(TIconCanvas& C, uint32_t Hue)
{
    C.Box(0, 2, 7, 13, Hue, Black);
    C.Fill(8, 7, 11, 8, Black);
    C.Line(11, 3, 15, 7, Black);
    C.Line(11, 12, 15, 8, Black);
    C.Line(11, 4, 11, 11, Black);
}

void DrawInput(TIconCanvas& C, uint32_t Hue)
{
    C.Box(8, 2, 15, 13, Hue, Black);
    C.Fill(4, 7, 7, 8, Black);
    C.Line(4, 3, 0, 7, Black);
    C.Line(4, 12, 0, 8, Black);
    C.Line(4, 4, 4, 11, Black);
}

void DrawList(TIconCanvas& C, uint32_t Hue)
{
    C.Box(1, 0, 14, 15, White, Black);
    for (int Y = 3; Y <= 12; Y += 3) {
        C.Fill(3, Y, 4, Y + 1, Hue);
        C.Line(6, Y, 12, Y, Dark);
    }
}

void DrawMidi(TIconCanvas& C, uint32_t Hue)
{
    C.Ring(16, 16, 15, Hue, Black);
    C.Dot(3, 8, White);
    C.Dot(4, 5, White);
    C.Dot(7, 3, White);
    C.Dot(10, 5, White);
    C.Dot(11, 8, White);
    C.Fill(7, 12, 8, 14, Black);
}

void DrawClock(TIconCanvas& C, uint32_t Hue)
{
    C.Ring(16, 16, 15, White, Hue);
    C.Disc(16, 16, 13, White);
    C.Line(7, 3, 7, 8, Black);
    C.Line(8, 8, 11, 11, Black);
    C.Dot(7, 8, Black);
}

void DrawBlock(TIconCanvas& C, uint32_t Hue)
{
    C.Box(0, 0, 7, 7, Hue, Black);
    C.Box(8, 0, 15, 7, White, Black);
    C.Box(0, 8, 7, 15, White, Black);
    C.Box(8, 8, 15, 15, Hue, Black);
}

using TGlyph = void (*)(TIconCanvas&, uint32_t);

// The order of these values must match the order of Glyphs, because a recipe's Glyph is used as an
// index into it.
enum TGlyphKind : uint8_t { gDevice, gPlug, gXlr, gNetwork, gConsole, gLamp, gOutput, gInput, gList, gMidi, gClock, gBlock };

constexpr TGlyph Glyphs[] = {DrawDevice, DrawPlug,   DrawXlr,  DrawNetwork, DrawConsole, DrawLamp,
                             DrawOutput, DrawInput, DrawList, DrawMidi,    DrawClock,   DrawBlock};

struct TRecipe {
    TGlyphKind Glyph;
    uint8_t Hue;
};

// One glyph and colour per object icon; no pair repeats. Boxes and their root (50) are
// devices, the consoles share the desk (14, 15, 28, 29), the MIDI ports the DIN socket
// (18, 31), the switchable lamp is off (48) or on (49).
constexpr TRecipe TarnNetRecipes[54] = {
    {gNetwork, 0}, {gNetwork, 1}, {gNetwork, 2}, {gNetwork, 3}, {gNetwork, 4},   //  0..4
    {gPlug, 0},    {gPlug, 1},    {gPlug, 2},    {gPlug, 3},    {gPlug, 4},      //  5..9
    {gXlr, 0},     {gXlr, 1},     {gXlr, 2},     {gXlr, 3},                      // 10..13
    {gConsole, 3}, {gConsole, 2},                                                // 14..15
    {gXlr, 4},     {gDevice, 1},  {gMidi, 0},    {gBlock, 0},                    // 16..19
    {gOutput, 0},  {gOutput, 1},  {gOutput, 2},  {gOutput, 3},  {gList, 0},      // 20..24
    {gOutput, 4},  {gBlock, 1},   {gBlock, 2},   {gConsole, 0}, {gConsole, 1},   // 25..29
    {gDevice, 2},  {gMidi, 1},    {gInput, 0},   {gBlock, 3},   {gInput, 1},     // 30..34
    {gInput, 2},   {gInput, 3},   {gInput, 4},   {gList, 1},    {gList, 2},      // 35..39
    {gClock, 0},   {gClock, 1},   {gClock, 2},   {gList, 3},    {gList, 4},      // 40..44
    {gBlock, 4},   {gClock, 3},   {gClock, 4},   {gLamp, 4},    {gLamp, 2},      // 45..49
    {gDevice, 0},  {gDevice, 3},  {gDevice, 4},  {gMidi, 2},                     // 50..53
};

// ---- State icons ----

// Rows: input state, columns: output state.
constexpr int AreaStates[5][5] = {
    {24, 45, 48, 46, 47}, {34, 25, 33, 26, 32}, {44, 40, 43, 41, 42}, {31, 27, 30, 28, 29}, {39, 35, 38, 36, 37},
};

// An adapter: the output side as an arrow leaving in the upper half, the input side as an
// arrow arriving in the lower half, each in the colour of its state.
void DrawAreaState(TIconCanvas& C, int OutState, int InState)
{
    // The state values index StateHues directly and must be 0..4; the only caller takes them from
    // AreaStates positions.
    const uint32_t Out = StateHues[OutState], In = StateHues[InState];
    C.Fill(0, 2, 9, 5, Out);
    for (int I = 0; I <= 4; ++I)
        C.Line(10 + I, I, 10 + I, 7 - I, Out);
    C.Frame(0, 2, 9, 5, Black);
    C.Fill(6, 10, 15, 13, In);
    for (int I = 0; I <= 4; ++I)
        C.Line(5 - I, 8 + I, 5 - I, 15 - I, In);
    C.Frame(6, 10, 15, 13, Black);
}

void DrawMark(TIconCanvas& C, int Shape, uint32_t Hue)
{
    switch (Shape) {
    case 0:   // a lit LED
        C.Ring(16, 16, 11, Hue, Black);
        C.Fill(6, 6, 7, 7, White);
        break;
    case 1:   // a tick
        C.Line(2, 8, 6, 12, Hue);
        C.Line(2, 9, 6, 13, Hue);
        C.Line(6, 12, 13, 3, Hue);
        C.Line(6, 13, 13, 4, Hue);
        break;
    case 2:   // a cross
        C.Line(3, 3, 12, 12, Hue);
        C.Line(4, 3, 13, 12, Hue);
        C.Line(12, 3, 3, 12, Hue);
        C.Line(13, 3, 4, 12, Hue);
        break;
    case 3:   // an exclamation mark in a triangle
        // Row Y spans columns 8 - Y/2 to 7 + Y/2, which is 2 pixels at Y = 1 and 14 pixels at Y =
        // 14.
        for (int Y = 1; Y <= 14; ++Y)
            C.Line(8 - Y / 2, Y, 7 + Y / 2, Y, Hue);
        C.Fill(7, 5, 8, 10, Black);
        C.Fill(7, 12, 8, 13, Black);
        break;
    case 4:   // pause bars
        C.Box(3, 2, 6, 13, Hue, Black);
        C.Box(9, 2, 12, 13, Hue, Black);
        break;
    default:   // a square stop
        C.Box(3, 3, 12, 12, Hue, Black);
        break;
    }
}

void DrawStateIcon(TIconCanvas& C, int Index)
{
    // AreaStates holds exactly the indices 24..48, so every state index from 24 upward is drawn as
    // an adapter.
    for (int In = 0; In < 5; ++In)
        for (int Out = 0; Out < 5; ++Out)
            if (AreaStates[In][Out] == Index) {
                // Rows are input and columns output: index 33 sits at row 1, column 2, giving an
                // active (yellow) output and an open (green) input.
                DrawAreaState(C, Out, In);
                return;
            }
    // Only indices 0..23 get here, so Hues[Index / 6] uses the first four hues. For example, index
    // 7 gives shape 1 (a tick) in Hues[1], green.
    DrawMark(C, Index % 6, Hues[Index / 6]);
}

// ---- The small lists ----

void DrawWave(TIconCanvas& C, uint32_t Hue)
{
    C.Box(0, 0, 15, 15, Light, Black);
    // Fourteen heights for X = 1..13, because each segment also reads the next entry, up to
    // Heights[13] at X = 14.
    const int Heights[] = {8, 5, 3, 3, 5, 8, 11, 13, 13, 11, 8, 5, 3, 3};
    for (int X = 1; X <= 13; ++X)
        C.Line(X, Heights[X - 1], X + 1, Heights[X], Hue);
}

void DrawArrowHead(TIconCanvas& C, uint32_t Hue)
{
    // Fills the triangle column by column, from 14 pixels tall at column 4 to a single pixel at
    // column 10, before it is outlined.
    for (int I = 0; I <= 6; ++I)
        C.Line(4 + I, 1 + I, 4 + I, 14 - I, Hue);
    C.Line(4, 1, 10, 7, Black);
    C.Line(4, 14, 10, 8, Black);
    C.Line(4, 1, 4, 14, Black);
}
}

// These counts are the only bounds check for the Hues, TarnNetRecipes and state lookups in
// DrawIcon.
int IconCount(TIconList List)
{
    switch (List) {
    case ilTarnNet:
        return 54;
    case ilPelago:
        return 5;
    case ilState:
        return 49;
    case ilImageList1:
        return 3;
    }
    // An enum value outside the four lists yields 0, so DrawIcon returns a transparent icon for
    // it.
    return 0;
}

TIconPixels DrawIcon(TIconList List, int Index)
{
    TIconCanvas C;
    if (Index < 0 || Index >= IconCount(List))
        return C.Pixels;
    switch (List) {
    case ilTarnNet:
        // The recipe picks both the glyph function and the hue index, so the object icons differ
        // from one another by recipe alone.
        Glyphs[TarnNetRecipes[Index].Glyph](C, Hues[TarnNetRecipes[Index].Hue]);
        break;
    case ilPelago:
        // Index is 0..4 here, so each wave is drawn in one of the five main hues.
        DrawWave(C, Hues[Index]);
        break;
    case ilState:
        DrawStateIcon(C, Index);
        break;
    case ilImageList1:
        DrawArrowHead(C, Hues[Index]);
        break;
    }
    return C.Pixels;
}

// The parameters are unsigned, so only values above 4 need rejecting. For example, output 2 and
// input 1 give AreaStates[1][2] = 33.
int AreaStateImageIndex(uint8_t OutState, uint8_t InState, int Default)
{
    if (OutState > 4 || InState > 4)
        return Default;
    return AreaStates[InState][OutState];
}
