#include "Components/serialport/SerLedGlyphs.h"

#include <cstdint>
#include <vector>

namespace {

// Colours of the standard 16-colour table, so that the 4-bit glyph keeps them exactly.
constexpr TColor LedBlack = 0x000000;
constexpr TColor LedMaroon = 0x000080;
constexpr TColor LedGreen = 0x008000;
constexpr TColor LedOlive = 0x008080;
constexpr TColor LedNavy = 0x800000;
constexpr TColor LedPurple = 0x800080;
constexpr TColor LedTeal = 0x808000;
constexpr TColor LedGrey = 0x808080;
constexpr TColor LedSilver = 0xC0C0C0;
constexpr TColor LedRed = 0x0000FF;
constexpr TColor LedLime = 0x00FF00;
constexpr TColor LedYellow = 0x00FFFF;
constexpr TColor LedBlue = 0xFF0000;
constexpr TColor LedFuchsia = 0xFF00FF;
constexpr TColor LedWhite = 0xFFFFFF;

// No LED uses teal, so it serves as the background.
constexpr TColor LedBackground = LedTeal;

struct TLedLook {
    const char* Name;  // without the "ON" / "OFF" ending
    TColor On;
    TColor Off;
};

constexpr TLedLook LedLooks[] = {
    {"LEDRED", LedRed, LedMaroon},      {"LEDGREEN", LedLime, LedGreen},      {"LEDBLUE", LedBlue, LedNavy},
    {"LEDYELLOW", LedYellow, LedOlive}, {"LEDPURPLE", LedFuchsia, LedPurple}, {"LEDBULB", LedYellow, LedSilver},
};

class TLedCanvas {
public:
    TLedCanvas() : FPixels(LedGlyphSize * LedGlyphSize, LedBackground) {}

    void Pixel(int X, int Y, TColor C) { FPixels[size_t(Y) * LedGlyphSize + X] = C; }
    // Pixels whose centre lies within Radius of (CX, CY).
    void Disc(int CX, int CY, int Radius, TColor C)
    {
        for (int Y = 0; Y < LedGlyphSize; ++Y)
            for (int X = 0; X < LedGlyphSize; ++X)
                if ((X - CX) * (X - CX) + (Y - CY) * (Y - CY) <= Radius * Radius + Radius / 2)
                    Pixel(X, Y, C);
    }
    void Fill(int Left, int Top, int Right, int Bottom, TColor C)
    {
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = Left; X < Right; ++X)
                Pixel(X, Y, C);
    }

    void CopyTo(TBitmap* Bitmap) const
    {
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(LedGlyphSize, LedGlyphSize);
        for (int Y = 0; Y < LedGlyphSize; ++Y) {
            auto* Row = static_cast<uint8_t*>(Bitmap->ScanLine(Y));
            for (int X = 0; X < LedGlyphSize; ++X) {
                const TColor C = FPixels[size_t(Y) * LedGlyphSize + X];
                Row[3 * X] = static_cast<uint8_t>(C >> 16);
                Row[3 * X + 1] = static_cast<uint8_t>(C >> 8);
                Row[3 * X + 2] = static_cast<uint8_t>(C);
            }
        }
        Bitmap->SetPixelFormat(pf4bit);
    }

private:
    std::vector<TColor> FPixels;
};

// A round lamp in a black rim; a lit one has a white gleam, a dark one a grey one.
void DrawLamp(TLedCanvas& C, TColor Body, bool On)
{
    C.Disc(7, 7, 7, LedBlack);
    C.Disc(7, 7, 6, Body);
    C.Fill(4, 4, 6, 6, On ? LedWhite : LedGrey);
}

// A bulb: a round glass over a screw base.
void DrawBulb(TLedCanvas& C, TColor Glass, bool On)
{
    C.Disc(7, 6, 6, LedBlack);
    C.Disc(7, 6, 5, Glass);
    C.Fill(4, 3, 6, 5, On ? LedWhite : LedGrey);
    C.Fill(5, 11, 10, 15, LedGrey);
    C.Fill(5, 12, 10, 13, LedBlack);
    C.Fill(6, 14, 9, 15, LedBlack);
}

}

bool DrawLedGlyph(const std::string& Name, TBitmap* Glyph)
{
    for (const TLedLook& Look : LedLooks) {
        const std::string Base = Look.Name;
        const bool On = Name == Base + "ON";
        if (!On && Name != Base + "OFF")
            continue;
        TLedCanvas C;
        if (Base == "LEDBULB")
            DrawBulb(C, On ? Look.On : Look.Off, On);
        else
            DrawLamp(C, On ? Look.On : Look.Off, On);
        C.CopyTo(Glyph);
        return true;
    }
    return false;
}
