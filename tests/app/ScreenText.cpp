/*
 * Finds text in a window by its pixels. TScreenImage copies a screen rectangle, given in a
 * window's client coordinates, into 0x00RRGGBB pixels. Find renders the wanted text black on white
 * in a memory bitmap, keeps the inked pixels as a template and slides it over every position of
 * the copy. A position matches when each template pixel is inked exactly where the captured pixel
 * differs from the position's top-left pixel by more than a fixed colour distance. The font
 * helpers give LOGFONT heights for point sizes at the screen's current resolution.
 */
#include "tests/app/ScreenText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The pixels of a device context's area, as 0x00RRGGBB.
std::vector<uint32_t> Capture(HDC Source, int X, int Y, int Width, int Height)
{
    std::vector<uint32_t> Pixels(size_t(Width) * size_t(Height));
    // A zero size returns the empty vector before any device context is made.
    if (Width <= 0 || Height <= 0)
        return Pixels;
    HDC Memory = CreateCompatibleDC(Source);
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = Width;
    // A negative height makes the DIB top-down, so pixel (X, Y) is at Y * Width + X; at 32 bits a
    // row needs no padding.
    Info.bmiHeader.biHeight = -Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(Memory, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Memory, Bitmap);
    BitBlt(Memory, 0, 0, Width, Height, Source, X, Y, SRCCOPY);
    // GdiFlush finishes the batched BitBlt before the bits are read.
    GdiFlush();
    const auto* From = static_cast<const uint32_t*>(Bits);
    // The top byte carries no colour; clearing it lets pixels compare as 0x00RRGGBB.
    for (size_t I = 0; I < Pixels.size(); ++I)
        Pixels[I] = From[I] & 0xFFFFFF;
    SelectObject(Memory, Old);
    DeleteObject(Bitmap);
    DeleteDC(Memory);
    return Pixels;
}

HFONT CreateScreenFont(const TScreenFont& Font)
{
    LOGFONTA Lf{};
    Lf.lfHeight = Font.Height;
    Lf.lfWeight = Font.Bold ? FW_BOLD : FW_NORMAL;
    Lf.lfCharSet = DEFAULT_CHARSET;
    Lf.lfQuality = DEFAULT_QUALITY;
    // Lf is zero-filled and at most LF_FACESIZE - 1 characters are copied, so the face name stays
    // terminated.
    Font.Face.copy(Lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&Lf);
}

// A text as the system draws it: ink where the text puts its colour, one blank column on
// either side (so that a text is not found inside a longer one), cut to the rows with ink.
struct TTemplate {
    int Width = 0;
    int Height = 0;
    int InkTop = 0;
    std::vector<bool> Ink;
    bool At(int X, int Y) const { return Ink[size_t(Y) * size_t(Width) + size_t(X)]; }
};

TTemplate RenderText(const std::string& Text, const TScreenFont& Font)
{
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    HFONT Handle = CreateScreenFont(Font);
    HGDIOBJ OldFont = SelectObject(Memory, Handle);
    SIZE Size{};
    GetTextExtentPoint32A(Memory, Text.data(), static_cast<int>(Text.size()), &Size);
    // Two columns wider than the text: TextOutA draws at x 1, which leaves column 0 and the last
    // column blank.
    const int Width = Size.cx + 2;
    const int Height = Size.cy;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = -Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(Memory, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ OldBitmap = SelectObject(Memory, Bitmap);
    RECT All{0, 0, Width, Height};
    FillRect(Memory, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(Memory, TRANSPARENT);
    SetTextColor(Memory, RGB(0, 0, 0));
    TextOutA(Memory, 1, 0, Text.data(), static_cast<int>(Text.size()));
    GdiFlush();

    const auto* Pixels = static_cast<const uint32_t*>(Bits);
    // Any pixel not pure white counts as ink, so smoothed edges belong to the template.
    auto Inked = [&](int X, int Y) { return (Pixels[size_t(Y) * size_t(Width) + size_t(X)] & 0xFFFFFF) != 0xFFFFFF; };
    // With no ink, Bottom stays -1 below Top and the template is left empty, as for a text of
    // spaces.
    int Top = Height, Bottom = -1;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            if (Inked(X, Y)) {
                Top = std::min(Top, Y);
                Bottom = std::max(Bottom, Y);
            }
    TTemplate T;
    if (Bottom >= Top) {
        T.Width = Width;
        T.Height = Bottom - Top + 1;
        // InkTop counts the blank rows cut above the ink; Find subtracts it to report the text's
        // top.
        T.InkTop = Top;
        for (int Y = Top; Y <= Bottom; ++Y)
            for (int X = 0; X < Width; ++X)
                T.Ink.push_back(Inked(X, Y));
    }
    SelectObject(Memory, OldBitmap);
    SelectObject(Memory, OldFont);
    DeleteObject(Bitmap);
    DeleteObject(Handle);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
    return T;
}

// A LOGFONT height for a size in points on this screen.
int PointsToPixels(int Points)
{
    HDC Screen = GetDC(nullptr);
    // At 96 dots per inch, 10 points give MulDiv(10, 96, 72) = 13 and so -13; the minus sign asks
    // for the character height.
    const int Height = -MulDiv(Points, GetDeviceCaps(Screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, Screen);
    return Height;
}

int Distance(uint32_t A, uint32_t B)
{
    // The sum of the absolute differences of the three colour bytes, from 0 to 765; black against
    // white gives 765.
    return std::abs(int(A & 0xFF) - int(B & 0xFF)) + std::abs(int((A >> 8) & 0xFF) - int((B >> 8) & 0xFF)) +
           std::abs(int((A >> 16) & 0xFF) - int((B >> 16) & 0xFF));
}

}  // namespace

TScreenFont RowFont()
{
    return {"Arial", PointsToPixels(10)};
}

TScreenFont HeaderFont()
{
    return FormFont();
}

TScreenFont FormFont()
{
    return {"MS Sans Serif", PointsToPixels(8)};
}

TScreenFont MenuFont()
{
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof Metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0);
    // A menu font of weight FW_BOLD or more counts as bold.
    return {Metrics.lfMenuFont.lfFaceName, static_cast<int>(Metrics.lfMenuFont.lfHeight),
            Metrics.lfMenuFont.lfWeight >= FW_BOLD};
}

TScreenImage TScreenImage::OfClient(HWND Wnd)
{
    RECT Client{};
    GetClientRect(Wnd, &Client);
    return Of(Wnd, Client);
}

TScreenImage TScreenImage::Of(HWND Wnd, const RECT& R)
{
    TScreenImage Image;
    POINT Origin{R.left, R.top};
    // If the point cannot be converted, the image stays 0 x 0 and Find finds nothing.
    if (!ClientToScreen(Wnd, &Origin))
        return Image;
    HDC Screen = GetDC(nullptr);
    Image.FWidth = R.right - R.left;
    Image.FHeight = R.bottom - R.top;
    Image.FPixels = Capture(Screen, Origin.x, Origin.y, Image.FWidth, Image.FHeight);
    ReleaseDC(nullptr, Screen);
    return Image;
}

std::vector<POINT> TScreenImage::Find(const std::string& Text, const TScreenFont& Font) const
{
    std::vector<POINT> Places;
    const TTemplate T = RenderText(Text, Font);
    // An empty template has nothing to match and would otherwise match everywhere.
    if (T.Ink.empty())
        return Places;
    // Text drawn in any colour differs clearly from the background it is drawn on; the
    // blank column before the text gives that background.
    constexpr int InkDistance = 96;
    for (int Y = 0; Y + T.Height <= FHeight; ++Y)
        for (int X = 0; X + T.Width <= FWidth; ++X) {
            // The position's top-left pixel falls in the template's blank first column, so it
            // stands for the background.
            const uint32_t Background = Pixel(X, Y);
            bool Same = true;
            for (int TY = 0; TY < T.Height && Same; ++TY)
                for (int TX = 0; TX < T.Width && Same; ++TX)
                    Same = T.At(TX, TY) == (Distance(Pixel(X + TX, Y + TY), Background) > InkDistance);
            // The first template column is blank and its first row lies InkTop rows below the
            // text's top, so a match at (40, 20) with InkTop 3 reports (41, 17).
            if (Same)
                Places.push_back({X + 1, Y - T.InkTop});
        }
    return Places;
}
