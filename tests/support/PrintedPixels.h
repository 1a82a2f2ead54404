// What a window shows on the screen beside what it gives when asked to print itself, so a
// test can hold every state of a control (still, hot, pressed, focused, disabled, fading,
// scrolled, right to left) to one rule: the print equals the screen.
//
//   BringToFront(Box->Handle());
//   EXPECT_EQ(PrintDiffersFromScreen(Box->Handle(), TPrintRoute::Print), "");
//   EXPECT_EQ(DrawingDiffersFromScreen(Box->Handle(), TPrintArea::Window,
//                                      [&](HDC DC) { Box->PaintTo(DC, 0, 0); }), "");
//
// The window must be unobscured on the screen, and hold no caret (a caret is the system's,
// drawn over the screen alone): give the focus elsewhere or hide it. Where a window region
// cuts the window, the screen shows what lies behind it: only the region is compared. On a
// difference, both pictures are written
// as bitmaps to the temporary folder and the answer names them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Pixels as 0x00RRGGBB, row by row from the top.
struct TPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Bits;

    uint32_t At(int X, int Y) const { return Bits[static_cast<size_t>(Y) * Width + X]; }
};

// A colour as the pixels hold it (0x00RRGGBB).
inline uint32_t PixelOf(COLORREF Colour)
{
    return (GetRValue(Colour) << 16) | (GetGValue(Colour) << 8) | GetBValue(Colour);
}

// The part of a window compared: the whole window, frame included, or its client area.
enum class TPrintArea { Window, Client };

// How a window is asked for its picture.
enum class TPrintRoute {
    Print,        // WM_PRINT: frame, client area, background and children
    PrintClient,  // WM_PRINTCLIENT: the client area with its background
    PrintWindow,  // the system's PrintWindow, whole window
};

// The area as the screen shows it, once every paint the window has pending is done.
TPixels ScreenPixels(HWND Wnd, TPrintArea Area);
// The area as the window prints it through Route, on a background of a colour no control
// paints, so a part the print leaves out shows.
TPixels PrintedPixels(HWND Wnd, TPrintRoute Route);
// The area as Draw paints it on a memory device context of the area's size.
TPixels DrawnPixels(HWND Wnd, TPrintArea Area, const std::function<void(HDC)>& Draw);

// The letters of a text in Area (clipped to the picture) written in Colour:
// for each column from the first that holds the colour to the last, how many of its pixels
// hold it; empty when none does. A text written backwards gives the columns reversed.
std::vector<int> LetterColumns(const TPixels& Shown, const RECT& Area, COLORREF Colour);
// The text written in Colour in two pictures of one window: "" when its pixels stand at the
// same places in both, else how many differ and the columns its letters span in each.
std::string LettersMoved(const TPixels& Before, const TPixels& After, COLORREF Colour);
// A text written in Colour in a mirrored window's picture, against the same window's
// left-to-right picture: "" when it reads as it does there (the same letter columns) and
// stands at the mirror place of the left-to-right text (a column either way: the letters'
// side bearings need not be even), else what differs. The areas hold the text in each.
std::string MirroredTextDiffers(const TPixels& LeftToRight, const RECT& LeftToRightArea, const TPixels& Mirrored,
                                const RECT& MirroredArea, COLORREF Colour);
// The same over the whole of both pictures.
std::string MirroredTextDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour);
// The same line by line, for a text of several lines whose lines stand apart as they may:
// "" when each line of the text in the left-to-right picture reads in the same rows of the
// mirrored one as MirroredTextDiffers tells, and the mirrored picture holds the colour in no
// other row; else the line and what differs. A line is a run of rows holding the colour,
// with the runs after it that end within the height of a line in Font of its top (a dot over
// its stem); lines must stand apart by a row without the colour (no letter reaching below
// the line touches the next).
std::string MirroredLinesDiffer(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour, HFONT Font);
// The picture flipped left for right: what a left-to-right window shows, as the same window
// mirrored (laid out right to left) shows it.
TPixels MirrorImage(const TPixels& Shown);
// A mirrored window's picture against the same window's left-to-right one: "" when it is the
// left-to-right picture mirrored but for the text in Colour, which reads there as it does left
// to right, at its mirror place (as MirroredTextDiffers tells); else what differs. The text's
// box, a column wider on each side, is left out of the comparison of the rest.
std::string MirroredLookDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour);
// The same for a text of several lines in Font, compared line by line (as
// MirroredLinesDiffer tells).
std::string MirroredLookDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour, HFONT Font);

// Empty when both have the same size and pixels; otherwise what differs: the sizes, or the
// number of pixels, the first of them with both colours, and the files written.
std::string PixelsDiffer(const TPixels& Screen, const TPixels& Print);
// Whether a see-through child window shows what lies beneath it: With is Parent's window picture
// with Child shown, Beneath the same with Child hidden. "" when every pixel at Child's place is
// alike, or what differs. The place must hold a shade (its top corners differ): on one colour a
// slice taken from elsewhere would pass.
std::string ChildDiffersFromWhatLiesBeneath(HWND Parent, HWND Child, const TPixels& With, const TPixels& Beneath);
std::string PrintDiffersFromScreen(HWND Wnd, TPrintRoute Route);
// Each route in turn: empty when every print equals the screen, else each route that
// differs, named, with what differs.
std::string PrintsDifferFromScreen(HWND Wnd, std::initializer_list<TPrintRoute> Routes = {TPrintRoute::Print,
                                                                                          TPrintRoute::PrintClient,
                                                                                          TPrintRoute::PrintWindow});
// The same for what Draw draws of the window (its PaintTo, say). As for a print, outside the
// window's region the screen shows what lies behind it, which no drawing of the window gives.
std::string DrawingDiffersFromScreen(HWND Wnd, TPrintArea Area, const std::function<void(HDC)>& Draw);
// Lays the top-level window holding Wnd out right to left, as one made so from the start:
// that window and every window in it mirrored (a window made in a mirrored one inherits
// it), each frame computed anew in that layout, then painted again. Each window keeps its
// place on the screen.
void LayOutWindowRightToLeft(HWND Wnd);
// The version-6 common controls, as the program's manifest asks for them, while it lives:
// the system's controls made meanwhile are the themed ones (edit, list box, tab control).
class TVersionSixControls {
public:
    TVersionSixControls();
    ~TVersionSixControls();
    TVersionSixControls(const TVersionSixControls&) = delete;
    TVersionSixControls& operator=(const TVersionSixControls&) = delete;
    bool InUse() const { return FContext != INVALID_HANDLE_VALUE; }

private:
    HANDLE FContext = INVALID_HANDLE_VALUE;
    ULONG_PTR FCookie = 0;
};
