/*
 * Captures a window's look as 32-bit pixel pictures in three ways: read from the window's own DC
 * as it is shown, printed through WM_PRINT, WM_PRINTCLIENT or PrintWindow, or drawn by a caller
 * into a memory picture of the same size. It then compares them, answering empty text when they
 * match and otherwise a description, with both pictures written to bitmap files. Each print
 * comparison reads the screen first so pending paints finish, and copies the screen into the print
 * outside any window region. A second group checks a right-to-left picture against a left-to-right
 * one: the text in a given colour must keep its column shape and sit at its mirrored place (line
 * by line when a font is given), and everything else must equal the left-to-right picture flipped.
 * LayOutWindowRightToLeft and TVersionSixControls prepare the windows these checks read.
 */
#include "tests/support/PrintedPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// No control paints this colour, so a part of the window a print leaves out shows as it.
constexpr uint32_t Unpainted = 0x00FF00FF;

RECT AreaOnScreen(HWND Wnd, TPrintArea Area)
{
    RECT R{};
    // The window rectangle includes the frame and is already in screen coordinates.
    if (Area == TPrintArea::Window) {
        GetWindowRect(Wnd, &R);
        return R;
    }
    GetClientRect(Wnd, &R);
    // Mapping the two corners as points gives the client rectangle in screen coordinates.
    MapWindowPoints(Wnd, nullptr, reinterpret_cast<POINT*>(&R), 2);
    // A mirrored window maps its client rectangle with left and right exchanged.
    if (R.left > R.right)
        std::swap(R.left, R.right);
    return R;
}

// A memory device context with a top-down 32-bit picture selected into it.
class TMemoryPicture {
public:
    TMemoryPicture(int Width, int Height) : FWidth(Width), FHeight(Height)
    {
        BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
        Info.bmiHeader.biWidth = Width;
        // A negative height makes the bitmap top-down, so row 0 is the top and pixel (X, Y) lies
        // at Y * Width + X.
        Info.bmiHeader.biHeight = -Height;
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 32;
        Info.bmiHeader.biCompression = BI_RGB;
        FDC = CreateCompatibleDC(nullptr);
        FBitmap = CreateDIBSection(FDC, &Info, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
        FOld = SelectObject(FDC, FBitmap);
        // Every pixel starts as Unpainted, so any part a drawing does not touch can be recognised.
        for (size_t I = 0, N = static_cast<size_t>(Width) * Height; I < N; ++I)
            FBits[I] = Unpainted;
    }
    ~TMemoryPicture()
    {
        // The original object is selected back first, because GDI will not delete a bitmap that is
        // still selected into a DC.
        SelectObject(FDC, FOld);
        DeleteObject(FBitmap);
        DeleteDC(FDC);
    }
    TMemoryPicture(const TMemoryPicture&) = delete;
    TMemoryPicture& operator=(const TMemoryPicture&) = delete;

    HDC DC() const { return FDC; }

    TPixels Pixels() const
    {
        // GDI may batch drawing calls; flushing makes sure they have reached FBits before the bits
        // are copied.
        GdiFlush();
        TPixels Result{FWidth, FHeight, {}};
        Result.Bits.assign(FBits, FBits + static_cast<size_t>(FWidth) * FHeight);
        for (uint32_t& Pixel : Result.Bits)
            Pixel &= 0x00FFFFFF;
        return Result;
    }

private:
    int FWidth;
    int FHeight;
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
    uint32_t* FBits = nullptr;
};

TPixels DrawnPixelsOfSize(int Width, int Height, const std::function<void(HDC)>& Draw)
{
    TMemoryPicture Picture(Width, Height);
    Draw(Picture.DC());
    return Picture.Pixels();
}

std::string TestName()
{
    const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
    // current_test_info answers null outside a running test, and then the plain name "picture" is
    // used.
    if (!Info)
        return "picture";
    std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
    // Slashes, backslashes and colons would be read as folders or a drive in the file path; a
    // parameterised test's name contains '/'.
    for (char& C : Name)
        if (C == '/' || C == '\\' || C == ':')
            C = '_';
    return Name;
}

// Writes the picture as a top-down 32-bit bitmap file; answers the file's path, or empty.
std::string WriteBitmapFile(const TPixels& Picture, const std::string& Suffix)
{
    char Folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, Folder);
    static int Written = 0;
    // The counter gives each call's file its own name, even for the same test and suffix; it
    // counts up even when the file cannot be opened.
    const std::string Path = std::string(Folder) + TestName() + "-" + std::to_string(++Written) + "-" + Suffix + ".bmp";
    FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        return {};
    // At 32 bits per pixel every row is a multiple of four bytes long, so the rows need no
    // padding.
    const DWORD DataSize = static_cast<DWORD>(Picture.Bits.size() * sizeof(uint32_t));
    BITMAPFILEHEADER Head{};
    Head.bfType = 0x4D42;
    Head.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    Head.bfSize = Head.bfOffBits + DataSize;
    BITMAPINFOHEADER Info{};
    Info.biSize = sizeof(Info);
    Info.biWidth = Picture.Width;
    // The negative height keeps the rows top-down, in the order Bits holds them.
    Info.biHeight = -Picture.Height;
    Info.biPlanes = 1;
    Info.biBitCount = 32;
    Info.biCompression = BI_RGB;
    std::fwrite(&Head, sizeof(Head), 1, File);
    std::fwrite(&Info, sizeof(Info), 1, File);
    std::fwrite(Picture.Bits.data(), 1, DataSize, File);
    std::fclose(File);
    return Path;
}

std::string Hex(uint32_t Colour)
{
    char Text[16];
    // Prints six hex digits of the colour without its top byte: 0x00123456 prints as "123456".
    std::snprintf(Text, sizeof(Text), "%06X", static_cast<unsigned>(Colour));
    return Text;
}

}  // namespace

TPixels ScreenPixels(HWND Wnd, TPrintArea Area)
{
    // RDW_UPDATENOW paints any pending update of the window and its children before the pixels are
    // read.
    RedrawWindow(Wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    // Under Wine what a window drew reaches the screen once its thread looks at its queue;
    // a look that takes nothing from it leaves every pending message (a fade's tick) as it is.
    MSG Pending;
    PeekMessageA(&Pending, nullptr, 0, 0, PM_NOREMOVE);
    const RECT R = AreaOnScreen(Wnd, Area);
    TMemoryPicture Picture(R.right - R.left, R.bottom - R.top);
    // Read through the window's own DC: the system hands what a window draws outside a paint
    // to the display in its own time, so the desktop may still show the older picture. The
    // DC is read left to right, so a right-to-left window gives its pixels as they stand.
    HDC Own = Area == TPrintArea::Window ? GetWindowDC(Wnd) : GetDC(Wnd);
    SetLayout(Own, 0);
    // Copies from the DC's origin, which is the window's top-left for a window DC and the client's
    // top-left for a client DC.
    BitBlt(Picture.DC(), 0, 0, R.right - R.left, R.bottom - R.top, Own, 0, 0, SRCCOPY);
    ReleaseDC(Wnd, Own);
    return Picture.Pixels();
}

TPixels PrintedPixels(HWND Wnd, TPrintRoute Route)
{
    // WM_PRINTCLIENT draws only the client area; the other two routes draw the whole window, frame
    // included.
    const TPrintArea Area = Route == TPrintRoute::PrintClient ? TPrintArea::Client : TPrintArea::Window;
    const RECT R = AreaOnScreen(Wnd, Area);
    return DrawnPixelsOfSize(R.right - R.left, R.bottom - R.top, [&](HDC DC) {
        switch (Route) {
        case TPrintRoute::Print:
            // The flags ask for the frame, the client area, the background and the child windows,
            // as the screen would show them.
            SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(DC),
                         PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
            break;
        case TPrintRoute::PrintClient:
            SendMessageA(Wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
            break;
        // Flag 0 asks PrintWindow for the whole window, not only its client area.
        case TPrintRoute::PrintWindow: PrintWindow(Wnd, DC, 0); break;
        }
    });
}

TPixels DrawnPixels(HWND Wnd, TPrintArea Area, const std::function<void(HDC)>& Draw)
{
    const RECT R = AreaOnScreen(Wnd, Area);
    // The picture has the area's size and starts as Unpainted; Draw's DC has its origin at the
    // picture's top-left.
    return DrawnPixelsOfSize(R.right - R.left, R.bottom - R.top, Draw);
}

std::vector<int> LetterColumns(const TPixels& Shown, const RECT& Area, COLORREF Colour)
{
    const uint32_t Wanted = PixelOf(Colour);
    std::vector<int> Columns;
    // The area is clipped to the picture, so a rectangle reaching past the picture's edges counts
    // only what lies inside.
    for (int X = std::max<int>(0, Area.left); X < std::min<int>(Shown.Width, Area.right); ++X) {
        int Count = 0;
        for (int Y = std::max<int>(0, Area.top); Y < std::min<int>(Shown.Height, Area.bottom); ++Y)
            Count += Shown.At(X, Y) == Wanted ? 1 : 0;
        Columns.push_back(Count);
    }
    // Empty columns at both ends are trimmed, so text compares by shape and not by place: counts
    // {0, 2, 0, 3, 0} give {2, 0, 3}. A picture without the colour gives an empty vector.
    const auto First = std::find_if(Columns.begin(), Columns.end(), [](int N) { return N > 0; });
    const auto Last = std::find_if(Columns.rbegin(), Columns.rend(), [](int N) { return N > 0; }).base();
    return First < Last ? std::vector<int>(First, Last) : std::vector<int>{};
}

std::string LettersMoved(const TPixels& Before, const TPixels& After, COLORREF Colour)
{
    // The pixel count below indexes both pictures with the same index, so they must have the same
    // size.
    if (Before.Width != After.Width || Before.Height != After.Height)
        return "the pictures differ in size";
    const uint32_t Wanted = PixelOf(Colour);
    const auto Span = [Wanted](const TPixels& Picture) {
        int First = -1;
        int Last = -1;
        for (int X = 0; X < Picture.Width; ++X)
            for (int Y = 0; Y < Picture.Height; ++Y)
                if (Picture.At(X, Y) == Wanted) {
                    // Span answers the first and last columns that hold the colour, or "-1..-1"
                    // when no column does.
                    First = First < 0 ? X : First;
                    Last = X;
                }
        return std::to_string(First) + ".." + std::to_string(Last);
    };
    size_t Count = 0;
    for (size_t I = 0; I < Before.Bits.size(); ++I)
        Count += (Before.Bits[I] == Wanted) != (After.Bits[I] == Wanted) ? 1 : 0;
    if (Count == 0)
        return {};
    return std::to_string(Count) + " letter pixels differ; the letters span columns " + Span(Before) + ", then " +
           Span(After);
}

std::string MirroredTextDiffers(const TPixels& LeftToRight, const RECT& LeftToRightArea, const TPixels& Mirrored,
                                const RECT& MirroredArea, COLORREF Colour)
{
    const std::vector<int> Written = LetterColumns(LeftToRight, LeftToRightArea, Colour);
    if (Written.empty())
        return "no text in the left-to-right picture";
    // The mirrored text must give the same column counts in the same order as the left-to-right
    // text, which means it still reads forwards rather than flipped.
    if (LetterColumns(Mirrored, MirroredArea, Colour) != Written)
        return "the mirrored text does not read as the left-to-right one";
    const auto FirstLetterColumn = [Colour](const TPixels& Picture, const RECT& Area) {
        // Answers the first column of Area that holds the colour, or -1 if none does.
        for (int X = Area.left; X < Area.right; ++X)
            if (!LetterColumns(Picture, RECT{X, Area.top, X + 1, Area.bottom}, Colour).empty())
                return X;
        return -1;
    };
    // This is where the text's first column lands once its block is mirrored: in a 100-wide
    // picture, text at columns 10 to 14 mirrors to 85 to 89, and 99 - 10 - 4 = 85.
    const int MirrorPlace =
        Mirrored.Width - 1 - FirstLetterColumn(LeftToRight, LeftToRightArea) - (static_cast<int>(Written.size()) - 1);
    const int Found = FirstLetterColumn(Mirrored, MirroredArea);
    // The found column may be off by one from the expected one and still pass.
    if (std::abs(Found - MirrorPlace) > 1)
        return "the mirrored text starts at column " + std::to_string(Found) + ", its mirror place is " +
               std::to_string(MirrorPlace);
    return "";
}

std::string MirroredTextDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour)
{
    return MirroredTextDiffers(LeftToRight, RECT{0, 0, LeftToRight.Width, LeftToRight.Height}, Mirrored,
                               RECT{0, 0, Mirrored.Width, Mirrored.Height}, Colour);
}

namespace {
// How far apart DrawText writes the lines of a text in Font.
int LineHeightOf(HFONT Font)
{
    // The screen DC is used only to select the font and read its metrics.
    HDC DC = GetDC(nullptr);
    const HGDIOBJ Old = SelectObject(DC, Font);
    TEXTMETRICA Metrics{};
    GetTextMetricsA(DC, &Metrics);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return static_cast<int>(Metrics.tmHeight);
}

// A text in Colour compared line by line, a line reaching over at most LineHeight rows.
std::string MirroredLinesDifferBy(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour, int LineHeight)
{
    const uint32_t Wanted = PixelOf(Colour);
    const auto Holds = [Wanted](const TPixels& Picture, int Y) {
        for (int X = 0; X < Picture.Width; ++X)
            if (Picture.At(X, Y) == Wanted)
                return true;
        return false;
    };
    // Each line as the rows from its top to past its bottom.
    std::vector<std::pair<int, int>> Lines;
    // Rows are scanned from the top, and each run of consecutive rows that hold the colour forms
    // one stretch.
    for (int Y = 0; Y < LeftToRight.Height;) {
        if (!Holds(LeftToRight, Y)) {
            ++Y;
            continue;
        }
        int End = Y + 1;
        while (End < LeftToRight.Height && Holds(LeftToRight, End))
            ++End;
        // A stretch joins the previous line while that line's top and the stretch's end lie at
        // most LineHeight rows apart: with LineHeight 16, a dot at rows 10 to 12 and a stem at 14
        // to 25 give 26 - 10 = 16 and form one line, rows 10 to 25.
        if (!Lines.empty() && End - Lines.back().first <= LineHeight)
            Lines.back().second = End;
        else
            Lines.emplace_back(Y, End);
        Y = End;
    }
    if (Lines.empty())
        return "no text in the left-to-right picture";
    // A line's ink with its contour copies reaches a row past its height at the top and the bottom.
    for (const auto& [Top, Bottom] : Lines)
        if (Bottom - Top > LineHeight + 2)
            return "rows " + std::to_string(Top) + " to " + std::to_string(Bottom - 1) +
                   " hold the colour with no row between lines: lines touch";
    for (size_t Line = 0; Line < Lines.size(); ++Line) {
        // Each line is compared only inside its own band of rows, which is the same band in both
        // pictures because mirroring leaves rows where they are.
        const RECT Band{0, Lines[Line].first, LeftToRight.Width, Lines[Line].second};
        const std::string Text = MirroredTextDiffers(LeftToRight, Band, Mirrored, Band, Colour);
        if (!Text.empty())
            return Lines.size() == 1 ? Text : "line " + std::to_string(Line + 1) + ": " + Text;
    }
    // Colour in the mirrored picture on a row that no left-to-right line covers means text appears
    // there that the first picture lacks.
    for (int Y = 0; Y < Mirrored.Height; ++Y) {
        const bool InALine = std::any_of(Lines.begin(), Lines.end(), [Y](const std::pair<int, int>& Line) {
            return Y >= Line.first && Y < Line.second;
        });
        if (!InALine && Holds(Mirrored, Y))
            return "the mirrored text holds row " + std::to_string(Y) + ", where the left-to-right one holds none";
    }
    return "";
}

// The rest of a mirrored picture against the left-to-right one mirrored, once the text
// reads alike in both: the text's box, a column wider on each side, is left out.
std::string MirroredRestDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour)
{
    // The whole picture is mirrored, text too; the text has already been checked, so it is blanked
    // out below.
    TPixels Expected = MirrorImage(LeftToRight);
    TPixels Shown = Mirrored;
    if (Expected.Width != Shown.Width || Expected.Height != Shown.Height)
        return PixelsDiffer(Expected, Shown);
    const uint32_t Wanted = PixelOf(Colour);
    // The box starts empty, with left past right; if neither picture holds the colour it stays
    // empty, the blanking loop does nothing, and the pictures are compared whole.
    RECT Box{Shown.Width, Shown.Height, -1, -1};
    for (const TPixels* Picture : {&Expected, &Shown})
        for (int Y = 0; Y < Shown.Height; ++Y)
            for (int X = 0; X < Shown.Width; ++X)
                if (Picture->At(X, Y) == Wanted)
                    Box = RECT{std::min<LONG>(Box.left, X), std::min<LONG>(Box.top, Y), std::max<LONG>(Box.right, X),
                               std::max<LONG>(Box.bottom, Y)};
    for (TPixels* Picture : {&Expected, &Shown})
        for (int Y = Box.top; Y <= Box.bottom; ++Y)
            for (int X = std::max<int>(0, Box.left - 1); X <= std::min<int>(Shown.Width - 1, Box.right + 1); ++X)
                Picture->Bits[static_cast<size_t>(Y) * Shown.Width + X] = 0;
    const std::string Rest = PixelsDiffer(Expected, Shown);
    return Rest.empty() ? "" : "beside the text, the left-to-right picture mirrored against the mirrored one: " + Rest;
}
}

std::string MirroredLinesDiffer(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour, HFONT Font)
{
    return MirroredLinesDifferBy(LeftToRight, Mirrored, Colour, LineHeightOf(Font));
}

TPixels MirrorImage(const TPixels& Shown)
{
    TPixels Mirror = Shown;
    for (int Y = 0; Y < Shown.Height; ++Y)
        for (int X = 0; X < Shown.Width; ++X)
            Mirror.Bits[static_cast<size_t>(Y) * Shown.Width + X] = Shown.At(Shown.Width - 1 - X, Y);
    return Mirror;
}

std::string MirroredLookDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour)
{
    // The text is checked first, and the rest is compared only once the text reads alike, since
    // misplaced text would also make the rest differ.
    if (const std::string Text = MirroredTextDiffers(LeftToRight, Mirrored, Colour); !Text.empty())
        return Text;
    return MirroredRestDiffers(LeftToRight, Mirrored, Colour);
}

std::string MirroredLookDiffers(const TPixels& LeftToRight, const TPixels& Mirrored, COLORREF Colour, HFONT Font)
{
    if (const std::string Text = MirroredLinesDiffer(LeftToRight, Mirrored, Colour, Font); !Text.empty())
        return Text;
    return MirroredRestDiffers(LeftToRight, Mirrored, Colour);
}

std::string PixelsDiffer(const TPixels& Screen, const TPixels& Print)
{
    std::ostringstream Out;
    // A size mismatch is reported before any pixel is compared.
    if (Screen.Width != Print.Width || Screen.Height != Print.Height) {
        Out << "the screen shows " << Screen.Width << "x" << Screen.Height << " pixels, the print " << Print.Width
            << "x" << Print.Height;
        return Out.str();
    }
    size_t Count = 0;
    int FirstX = -1;
    int FirstY = -1;
    for (int Y = 0; Y < Screen.Height; ++Y)
        for (int X = 0; X < Screen.Width; ++X)
            if (Screen.At(X, Y) != Print.At(X, Y)) {
                // Only the place of the first difference is kept, in order of rows from the top
                // and, within a row, from the left.
                if (Count++ == 0) {
                    FirstX = X;
                    FirstY = Y;
                }
            }
    if (Count == 0)
        return {};
    // The picture files are written only when the pictures differ; an empty path appears in the
    // text where a file could not be written.
    Out << Count << " of " << Screen.Bits.size() << " pixels differ; the first at (" << FirstX << ", " << FirstY
        << "): screen " << Hex(Screen.At(FirstX, FirstY)) << ", print " << Hex(Print.At(FirstX, FirstY))
        << "; pictures: " << WriteBitmapFile(Screen, "screen") << ", " << WriteBitmapFile(Print, "print");
    return Out.str();
}

namespace {
// Outside the window's region the screen shows what lies behind the window, which no print
// of the window can know: those pixels are taken from the screen into the print.
void TakeScreenOutsideRegion(HWND Wnd, TPrintArea Area, const TPixels& Screen, TPixels& Print)
{
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    // A window without a region (GetWindowRgn answering ERROR), or pictures of different sizes,
    // are left as they are.
    if (GetWindowRgn(Wnd, Region) != ERROR && Screen.Width == Print.Width && Screen.Height == Print.Height) {
        POINT Offset{0, 0};
        // The region is given relative to the window's top-left, so a client picture's pixels are
        // shifted by the client area's offset within the window.
        if (Area == TPrintArea::Client) {
            RECT Window{};
            GetWindowRect(Wnd, &Window);
            const RECT Client = AreaOnScreen(Wnd, TPrintArea::Client);
            Offset = {Client.left - Window.left, Client.top - Window.top};
        }
        for (int Y = 0; Y < Screen.Height; ++Y)
            for (int X = 0; X < Screen.Width; ++X)
                if (!PtInRegion(Region, X + Offset.x, Y + Offset.y))
                    Print.Bits[static_cast<size_t>(Y) * Print.Width + X] = Screen.At(X, Y);
    }
    // The region handle is freed whether or not it was filled.
    DeleteObject(Region);
}
}  // namespace

std::string ChildDiffersFromWhatLiesBeneath(HWND Parent, HWND Child, const TPixels& With, const TPixels& Beneath)
{
    RECT Outer{};
    RECT Inner{};
    GetWindowRect(Parent, &Outer);
    GetWindowRect(Child, &Inner);
    // Puts the child's rectangle in the parent window's coordinates, which are the coordinates of
    // With and Beneath.
    OffsetRect(&Inner, -Outer.left, -Outer.top);
    // The background must change across the child's width for a wrongly placed slice to show;
    // equal colours at the two top corners mean there is no such shade to compare against.
    if (Beneath.At(Inner.left, Inner.top) == Beneath.At(Inner.right - 1, Inner.top))
        return "no shade beneath the child to tell its slice by";
    int Differ = 0;
    for (int Y = Inner.top; Y < Inner.bottom; ++Y)
        for (int X = Inner.left; X < Inner.right; ++X)
            Differ += With.At(X, Y) != Beneath.At(X, Y);
    if (Differ == 0)
        return {};
    std::ostringstream Out;
    Out << Differ << " of " << (Inner.right - Inner.left) * (Inner.bottom - Inner.top)
        << " pixels differ from the parent's beneath, the first left one " << Hex(With.At(Inner.left, Inner.top + 5))
        << " against " << Hex(Beneath.At(Inner.left, Inner.top + 5));
    return Out.str();
}

std::string PrintDiffersFromScreen(HWND Wnd, TPrintRoute Route)
{
    // The screen first: it finishes every paint pending, which the print must then match.
    const TPrintArea Area = Route == TPrintRoute::PrintClient ? TPrintArea::Client : TPrintArea::Window;
    const TPixels Screen = ScreenPixels(Wnd, Area);
    TPixels Print = PrintedPixels(Wnd, Route);
    TakeScreenOutsideRegion(Wnd, Area, Screen, Print);
    return PixelsDiffer(Screen, Print);
}

std::string PrintsDifferFromScreen(HWND Wnd, std::initializer_list<TPrintRoute> Routes)
{
    // The names are indexed by the route's numeric value.
    static constexpr const char* Names[] = {"WM_PRINT", "WM_PRINTCLIENT", "PrintWindow"};
    std::string Found;
    for (TPrintRoute Route : Routes) {
        const std::string Differs = PrintDiffersFromScreen(Wnd, Route);
        if (!Differs.empty())
            Found += std::string(Found.empty() ? "" : "\n") + Names[static_cast<int>(Route)] + ": " + Differs;
    }
    return Found;
}

std::string DrawingDiffersFromScreen(HWND Wnd, TPrintArea Area, const std::function<void(HDC)>& Draw)
{
    const TPixels Screen = ScreenPixels(Wnd, Area);
    TPixels Drawn = DrawnPixels(Wnd, Area, Draw);
    TakeScreenOutsideRegion(Wnd, Area, Screen, Drawn);
    return PixelsDiffer(Screen, Drawn);
}

void LayOutWindowRightToLeft(HWND Wnd)
{
    // The whole top-level window is mirrored, starting from its root.
    const HWND Top = GetAncestor(Wnd, GA_ROOT);
    // A lambda without captures converts to the plain function pointer that EnumChildWindows
    // takes.
    const WNDENUMPROC Mirror = [](HWND Each, LPARAM) -> BOOL {
        SetWindowLongPtrA(Each, GWL_EXSTYLE, GetWindowLongPtrA(Each, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        return TRUE;
    };
    Mirror(Top, 0);
    // EnumChildWindows visits every descendant of the window, not only its direct children.
    EnumChildWindows(Top, Mirror, 0);
    // The style alone leaves each frame where it was computed left to right: a list's bar
    // would stay past its window's far edge, drawn nowhere, its edge a column off.
    const WNDENUMPROC Reframe = [](HWND Each, LPARAM) -> BOOL {
        // SWP_FRAMECHANGED makes each window recompute its frame under the new style without
        // moving, resizing or reordering it.
        SetWindowPos(Each, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    };
    Reframe(Top, 0);
    EnumChildWindows(Top, Reframe, 0);
    // Invalidates everything, frames included, so every window paints again in the mirrored
    // layout.
    RedrawWindow(Top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Writes a manifest asking for the common controls version 6 assembly to a temporary file, builds
// an activation context from it, and activates that context for this thread while the object
// lives.
TVersionSixControls::TVersionSixControls()
{
    char Folder[MAX_PATH];
    char Path[MAX_PATH];
    GetTempPathA(MAX_PATH, Folder);
    GetTempFileNameA(Folder, "v6", 0, Path);
    if (FILE* File = std::fopen(Path, "w")) {
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                   "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
                   "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
                   "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                   "processorArchitecture=\"amd64\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
                   "</dependentAssembly></dependency></assembly>",
                   File);
        std::fclose(File);
    }
    ACTCTXA Context{};
    Context.cbSize = sizeof(Context);
    Context.lpSource = Path;
    FContext = CreateActCtxA(&Context);
    DeleteFileA(Path);
    // If activation fails, the context is released and FContext is set to INVALID_HANDLE_VALUE,
    // which the destructor takes to mean there is nothing to undo.
    if (FContext != INVALID_HANDLE_VALUE && !ActivateActCtx(FContext, &FCookie)) {
        ReleaseActCtx(FContext);
        FContext = INVALID_HANDLE_VALUE;
    }
}

TVersionSixControls::~TVersionSixControls()
{
    if (FContext == INVALID_HANDLE_VALUE)
        return;
    // Deactivation uses the cookie from ActivateActCtx, and it must run on the thread that
    // activated the context.
    DeactivateActCtx(0, FCookie);
    ReleaseActCtx(FContext);
}
