// The frame a channel view draws: 512 cells with their levels, frames, numbers, a
// stippled selection and a focus frame, drawn only through the bitmap members the views use, then copied to
// a window with BitBlt as their paint handler does.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32Units.h"
#include "platform/Graphics.h"

namespace {

constexpr int FrameWidth = 1200;
constexpr int FrameHeight = 800;
constexpr int Columns = 32;
constexpr int Rows = 16;
constexpr int CellWidth = FrameWidth / Columns;  // 37, the last column takes the rest
constexpr int CellHeight = FrameHeight / Rows;

constexpr int FocusedChannel = 300;

using TRasterPtr = std::unique_ptr<TRaster32, TObjectDeleter>;

TRect CellRect(int Channel)
{
    const int Column = Channel % Columns;
    const int Row = Channel / Columns;
    return TRect{Column * CellWidth, Row * CellHeight, Column == Columns - 1 ? FrameWidth : (Column + 1) * CellWidth,
                 (Row + 1) * CellHeight};
}

// The level of a channel as a colour between dark and light green.
TColor LevelColor(int Channel)
{
    const int Level = Channel * 255 / 511;
    return static_cast<TColor>(RGB(Level / 4, 64 + Level * 3 / 4, Level / 4));
}

// The area every drawing reached, as the view collects it to repaint.
struct TFrame {
    TRasterPtr Bitmap{New<TRaster32>()};
    TRect Drawn;
};

TFrame DrawFrame()
{
    TFrame F;
    TRaster32* B = F.Bitmap.get();
    B->SetSize(FrameWidth, FrameHeight);
    std::unique_ptr<TFont, TObjectDeleter> Font(New<TFont>());
    Font->SetSize(8);
    Font->SetColor(clWindowText);
    B->SetFont(Font.get());
    B->Clear(ColorToColor32(clBtnFace));
    for (int Channel = 0; Channel < Rows * Columns; ++Channel) {
        const TRect Cell = CellRect(Channel);
        B->SetClipRect(Cell);
        const TRect Inner{Cell.Left + 1, Cell.Top + 1, Cell.Right - 1, Cell.Bottom - 1};
        B->FillRectClippedRect(Inner, ColorToColor32(LevelColor(Channel)));
        B->FrameRectClippedRect(Cell, ColorToColor32(clGray));
        const std::string Number = std::to_string(Channel + 1);
        const TSize Extent = B->TextExtent(Number);
        EXPECT_EQ(Extent.cx, B->TextWidth(Number));
        EXPECT_EQ(Extent.cy, B->TextHeight(Number));
        B->TextOut(Cell.Left + (Cell.Width() - Extent.cx) / 2, Cell.Top + 2, Number);
        TRect Visible;
        if (IntersectRects(Visible, Cell, B->BoundsRect()))
            UnionRects(F.Drawn, F.Drawn, Visible);
    }
    B->SetClipRect(B->BoundsRect());
    B->SetStipple({ColorToColor32(clWhite), ColorToColor32(clWhite), ColorToColor32(clBlack), ColorToColor32(clBlack)});
    const TRect Selection{CellRect(33).Left - 1, CellRect(33).Top - 1, CellRect(38).Right + 1, CellRect(38).Bottom + 1};
    B->FrameRectStippled(Selection.Left, Selection.Top, Selection.Right, Selection.Bottom);
    const TRect Focus = CellRect(FocusedChannel);
    B->FrameRectClipped(Focus.Left + 2, Focus.Top + 2, Focus.Right - 2, Focus.Bottom - 2, ColorToColor32(clBlack));
    return F;
}

LRESULT CALLBACK FrameWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

// A borderless shown window with a client of the frame's size that paints nothing itself.
HWND MakeFrameWindow()
{
    WNDCLASSA Class{};
    Class.lpfnWndProc = &FrameWindowProc;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = "Rast32ChannelFrame";
    RegisterClassA(&Class);
    HWND Window = CreateWindowExA(WS_EX_TOPMOST, Class.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, FrameWidth,
                                  FrameHeight, nullptr, nullptr, Class.hInstance, nullptr);
    UpdateWindow(Window);
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&Msg);
    return Window;
}

// The window's client pixels, top row first, as 32-bit pixels in the bitmap's layout.
std::vector<uint32_t> ReadBack(HWND Window)
{
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = FrameWidth;
    Info.bmiHeader.biHeight = -FrameHeight;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Pixels = nullptr;
    HBITMAP Section = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Pixels, nullptr, 0);
    HDC Memory = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(Memory, Section);
    HDC Screen = GetDC(Window);
    BitBlt(Memory, 0, 0, FrameWidth, FrameHeight, Screen, 0, 0, SRCCOPY);
    ReleaseDC(Window, Screen);
    GdiFlush();
    const auto* First = static_cast<const uint32_t*>(Pixels);
    std::vector<uint32_t> Result(First, First + FrameWidth * FrameHeight);
    SelectObject(Memory, Old);
    DeleteDC(Memory);
    DeleteObject(Section);
    return Result;
}

class ChannelFrame : public testing::Test {
protected:
    static void SetUpTestSuite() { InitializeRast32Units(); }
};

TEST_F(ChannelFrame, CellsLevelsFramesAndTheSelectionLandWhereTheViewDrewThem)
{
    const TFrame F = DrawFrame();
    const TRaster32* B = F.Bitmap.get();
    EXPECT_EQ(F.Drawn, (TRect{0, 0, FrameWidth, FrameHeight}));
    for (int Channel : {0, 100, 255, 300, 510, 511}) {
        SCOPED_TRACE(Channel);
        const TRect Cell = CellRect(Channel);
        // Bottom left of the inner area: below the number, inside the frame.
        EXPECT_EQ(Color32ToColor(B->PixelAt(Cell.Left + 1, Cell.Bottom - 2)), LevelColor(Channel));
        EXPECT_EQ(B->PixelAt(Cell.Right - 1, Cell.Bottom - 3), ColorToColor32(clGray));
        EXPECT_EQ(B->PixelAt(Cell.Left + 3, Cell.Bottom - 1), ColorToColor32(clGray));
    }
    // The selection runs around cells 34 to 39 one pixel outside their frames, clockwise
    // from its top-left corner in the stipple's colours.
    const TRect Cell = CellRect(33);
    EXPECT_EQ(B->PixelAt(Cell.Left - 1, Cell.Top - 1), ColorToColor32(clWhite));
    EXPECT_EQ(B->PixelAt(Cell.Left, Cell.Top - 1), ColorToColor32(clWhite));
    EXPECT_EQ(B->PixelAt(Cell.Left + 1, Cell.Top - 1), ColorToColor32(clBlack));
    EXPECT_EQ(B->PixelAt(Cell.Left + 2, Cell.Top - 1), ColorToColor32(clBlack));
    EXPECT_EQ(B->PixelAt(Cell.Left + 3, Cell.Top - 1), ColorToColor32(clWhite));
    const TRect Focus = CellRect(FocusedChannel);
    EXPECT_EQ(B->PixelAt(Focus.Left + 2, Focus.Bottom - 3), ColorToColor32(clBlack));
    EXPECT_EQ(B->PixelAt(Focus.Right - 3, Focus.Bottom - 4), ColorToColor32(clBlack));
    EXPECT_EQ(B->PixelAt(Focus.Left + 3, Focus.Bottom - 4), ColorToColor32(LevelColor(FocusedChannel)));
}

TEST_F(ChannelFrame, TheWindowShowsTheBitsCopiedByBitBlt)
{
    const TFrame F = DrawFrame();
    HWND Window = MakeFrameWindow();
    HDC DC = GetDC(Window);
    ASSERT_TRUE(BitBlt(DC, 0, 0, FrameWidth, FrameHeight, F.Bitmap->Handle(), 0, 0, SRCCOPY));
    ReleaseDC(Window, DC);
    const std::vector<uint32_t> Shown = ReadBack(Window);
    DestroyWindow(Window);
    // The screen keeps no alpha: the colour bytes are compared.
    int Differences = 0;
    for (int I = 0; I < FrameWidth * FrameHeight; ++I)
        if ((Shown[static_cast<size_t>(I)] & 0x00FFFFFF) != (F.Bitmap->Bits()[I] & 0x00FFFFFF) && Differences++ < 5)
            ADD_FAILURE() << "pixel " << I % FrameWidth << "," << I / FrameWidth << ": " << std::hex
                          << Shown[static_cast<size_t>(I)] << " shown, " << F.Bitmap->Bits()[I] << " drawn";
    EXPECT_EQ(Differences, 0);
}

}  // namespace
