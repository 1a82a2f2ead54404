// Texts read off the screen as a user reads them. A text is looked for as the pixels the
// system draws for it in a given font, so a test finds a row by its name and sees what a
// cell shows without asking the program anything.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TScreenFont {
    std::string Face;
    int Height;  // as a LOGFONT's: below 0 the character height in pixels
    bool Bold = false;
};

// The font the browser draws its rows in, Arial 10 pt.
TScreenFont RowFont();
// The font of the browser's header, MS Sans Serif 8 pt.
TScreenFont HeaderFont();
// The font forms and their controls draw in unless they name another, MS Sans Serif 8 pt.
TScreenFont FormFont();
// The system's menu font, which the program's owner-drawn menus use.
TScreenFont MenuFont();

// A picture of a window's client area as it is on the screen now.
class TScreenImage {
public:
    static TScreenImage OfClient(HWND Wnd);
    // The screen inside R, given in the window's client coordinates; it may reach beyond
    // the client area into the window's frame.
    static TScreenImage Of(HWND Wnd, const RECT& R);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    uint32_t Pixel(int X, int Y) const { return FPixels[size_t(Y) * size_t(FWidth) + size_t(X)]; }

    // The top-left corners, in client coordinates, of every place that shows Text in Font,
    // in any colour on any plain background, with nothing else drawn right beside it.
    std::vector<POINT> Find(const std::string& Text, const TScreenFont& Font) const;
    bool Shows(const std::string& Text, const TScreenFont& Font) const { return !Find(Text, Font).empty(); }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint32_t> FPixels;
};
