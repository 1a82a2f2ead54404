// Figures of the raster library, each beside a platform anchor of the same run: Clear and
// FillRect at 1, 4 and 16 Mpx beside GDI PatBlt into the same DIB section; the blend,
// combine and merge spans per Mpx beside AlphaBlend on the same pixels; the frame of 512
// channel cells drawn and copied to a window, in frames per second beside the 10 a second
// the status tick asks for; and 100 SetSize calls of a window being resized beside the
// same sections made and freed with GDI alone.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32Units.h"
#include "Components/raster32/core/Rast32_Blend.h"
#include "GdiTiming.h"
#include "platform/Graphics.h"

namespace {

using namespace bench;
using TRasterPtr = std::unique_ptr<TRaster32, TObjectDeleter>;


void PrintPair(const char* What, double Ms, const char* Anchor, double AnchorMs)
{
    // Prints one figure beside its anchor. The ratio is figure over anchor, so below 1 the raster
    // library is faster.
    std::printf("  %-28s %9.3f ms   %-24s %9.3f ms   ratio %5.2f\n", What, Ms, Anchor, AnchorMs, Ms / AnchorMs);
}

// ---- fills ----

void BenchFills()
{
    std::printf("fills of the whole bitmap (ms per call; ratio below 1: the raster library is faster):\n");
    const HBRUSH Brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    for (int Side : {1024, 2048, 4096}) {
        TRasterPtr B(New<TRaster32>());
        B->SetSize(Side, Side);
        // The brush goes into the raster's own DC so that PatBlt with PATCOPY paints with it; the
        // old object is put back before the raster is freed.
        const HGDIOBJ Old = SelectObject(B->Handle(), Brush);
        const double Clear = MsPerCall([&] { B->Clear(0xFF123456); });
        const double Fill = MsPerCall([&] { B->FillRect(0, 0, Side, Side, 0xFF654321); });
        const double Pat = MsPerCall([&] { PatBlt(B->Handle(), 0, 0, Side, Side, PATCOPY); });
        SelectObject(B->Handle(), Old);
        // Whole megapixels: sides 1024, 2048 and 4096 give 1, 4 and 16.
        const std::string Size = std::to_string(Side * Side / (1024 * 1024)) + " Mpx";
        PrintPair(("Clear, " + Size).c_str(), Clear, "PatBlt", Pat);
        PrintPair(("FillRect, " + Size).c_str(), Fill, "PatBlt", Pat);
    }
    DeleteObject(Brush);
}

// ---- spans ----

// Pixels of every alpha, so no span takes its all-or-nothing shortcut throughout.
void FillMixed(TRaster32* B, uint32_t Seed)
{
    uint32_t X = Seed;
    for (int I = 0; I < B->Width() * B->Height(); ++I) {
        // A linear congruential step, so all 32 bits of each pixel, its alpha byte included, vary
        // from pixel to pixel.
        X = X * 1664525u + 1013904223u;
        B->Bits()[I] = X;
    }
}

void BenchSpans()
{
    constexpr int Side = 1024;
    constexpr int Count = Side * Side;
    std::printf("spans over 1 Mpx (ms per Mpx):\n");
    TRasterPtr Src(New<TRaster32>());
    Src->SetSize(Side, Side);
    FillMixed(Src.get(), 1);
    TRasterPtr Dst(New<TRaster32>());
    Dst->SetSize(Side, Side);
    // A different seed from the source, so the two bitmaps hold different pixels.
    FillMixed(Dst.get(), 2);
    // Source constant alpha 255 with AC_SRC_ALPHA makes AlphaBlend use each pixel's own alpha. The
    // second function uses a constant 128 and no pixel alpha, matching CombineSpan's weight.
    const BLENDFUNCTION PerPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BLENDFUNCTION Constant{AC_SRC_OVER, 0, 128, 0};
    const double AlphaPerPixel =
        MsPerCall([&] { AlphaBlend(Dst->Handle(), 0, 0, Side, Side, Src->Handle(), 0, 0, Side, Side, PerPixel); });
    const double AlphaConstant =
        MsPerCall([&] { AlphaBlend(Dst->Handle(), 0, 0, Side, Side, Src->Handle(), 0, 0, Side, Side, Constant); });
    // Dst is not refilled between runs, so later runs see the pixels earlier runs left.
    const double Blend = MsPerCall([&] { BlendSpan(Src->Bits(), Dst->Bits(), Count); });
    const double Merge = MsPerCall([&] { MergeSpan(Src->Bits(), Dst->Bits(), Count); });
    const double Combine = MsPerCall([&] { CombineSpan(Src->Bits(), Dst->Bits(), Count, 128); });
    EndMMX();
    PrintPair("BlendSpan", Blend, "AlphaBlend, pixel alpha", AlphaPerPixel);
    PrintPair("MergeSpan", Merge, "AlphaBlend, pixel alpha", AlphaPerPixel);
    PrintPair("CombineSpan, weight 128", Combine, "AlphaBlend, constant 128", AlphaConstant);
}

// ---- the channel view's frame ----

constexpr int FrameWidth = 1200;
constexpr int FrameHeight = 800;
constexpr int CellColumns = 32;
constexpr int CellRows = 16;

void DrawChannelFrame(TRaster32* B, int Frame)
{
    // CellWidth is 1200 / 32 = 37 after truncation, and CellHeight is 800 / 16 = 50. The 16 pixels
    // the columns leave over go to the last column, which runs from 1147 to 1200.
    const int CellWidth = FrameWidth / CellColumns;
    const int CellHeight = FrameHeight / CellRows;
    // The clip is widened to the whole bitmap first so Clear reaches every pixel, whatever clip
    // the previous frame left.
    B->SetClipRect(B->BoundsRect());
    B->Clear(ColorToColor32(clBtnFace));
    for (int Channel = 0; Channel < CellColumns * CellRows; ++Channel) {
        const int Column = Channel % CellColumns;
        const int Row = Channel / CellColumns;
        const TRect Cell{Column * CellWidth, Row * CellHeight,
                         Column == CellColumns - 1 ? FrameWidth : (Column + 1) * CellWidth, (Row + 1) * CellHeight};
        B->SetClipRect(Cell);
        // Adding the frame number shifts each cell's level by one per frame, so consecutive frames
        // differ. The green channel, 64 + Level * 3 / 4, stays within 64 to 255.
        const int Level = (Channel + Frame) % 256;
        // The fill is inset by one pixel on each side so it does not cover the frame drawn next.
        B->FillRectClippedRect(TRect{Cell.Left + 1, Cell.Top + 1, Cell.Right - 1, Cell.Bottom - 1},
                               ColorToColor32(static_cast<TColor>(RGB(Level / 4, 64 + Level * 3 / 4, Level / 4))));
        B->FrameRectClippedRect(Cell, ColorToColor32(clGray));
        const std::string Number = std::to_string(Level);
        // Centred horizontally in the cell, two pixels below its top.
        B->TextOut(Cell.Left + (Cell.Width() - B->TextWidth(Number)) / 2, Cell.Top + 2, Number);
    }
    // Reset before the stippled rectangle so it is not cut to the last cell's clip.
    B->SetClipRect(B->BoundsRect());
    // The rectangle slides right by one pixel a frame and jumps back every 37 frames, from 36..260
    // up to 72..296.
    B->FrameRectStippled(36 + Frame % 37, 49, 260 + Frame % 37, 101);
}

LRESULT CALLBACK BenchWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

HWND MakeWindow(int Width, int Height)
{
    WNDCLASSA Class{};
    Class.lpfnWndProc = &BenchWindowProc;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = "RasterBenchWindow";
    RegisterClassA(&Class);
    HWND Window = CreateWindowExA(0, Class.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height, nullptr,
                                  nullptr, Class.hInstance, nullptr);
    UpdateWindow(Window);
    MSG Msg;
    // Dispatches whatever the new window queued, its first paint included, so none of it lands in
    // the timed loops.
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&Msg);
    return Window;
}

void BenchChannelFrame()
{
    constexpr double StatusTicksPerSecond = 10;
    TRasterPtr B(New<TRaster32>());
    B->SetSize(FrameWidth, FrameHeight);
    std::unique_ptr<TFont, TObjectDeleter> Font(New<TFont>());
    Font->SetSize(8);
    B->SetFont(Font.get());
    B->SetStipple({0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000});
    HWND Window = MakeWindow(FrameWidth, FrameHeight);
    HDC DC = GetDC(Window);
    int Frame = 0;
    // Frame is advanced on each call so every draw has new levels.
    const double DrawMs = MsPerCall([&] { DrawChannelFrame(B.get(), ++Frame); });
    const double CopyMs = MsPerCall([&] { BitBlt(DC, 0, 0, FrameWidth, FrameHeight, B->Handle(), 0, 0, SRCCOPY); });
    const double FrameMs = MsPerCall([&] {
        DrawChannelFrame(B.get(), ++Frame);
        BitBlt(DC, 0, 0, FrameWidth, FrameHeight, B->Handle(), 0, 0, SRCCOPY);
    });
    ReleaseDC(Window, DC);
    DestroyWindow(Window);
    // For example, 20 ms per drawn and copied frame gives 50 fps, a ratio of 5 to the status tick.
    const double FramesPerSecond = 1000 / FrameMs;
    std::printf("channel view frame, %d cells, %dx%d: drawn in %.2f ms, copied in %.2f ms\n", CellColumns * CellRows,
                FrameWidth, FrameHeight, DrawMs, CopyMs);
    std::printf("  %-28s %9.1f fps  %-24s %9.1f fps  ratio %5.1f\n", "drawn and copied", FramesPerSecond, "status tick",
                StatusTicksPerSecond, FramesPerSecond / StatusTicksPerSecond);
}

// ---- resizing ----

// The size of step I of 100 while a window is dragged from 600 x 400 to 1200 x 800.
SIZE ResizeStep(int I)
{
    // Step 0 is 600 x 400 and step 99 is 1194 x 796; each step adds 6 by 4 pixels.
    return SIZE{600 + I * 6, 400 + I * 4};
}

void BenchResize()
{
    constexpr int Steps = 100;
    TRasterPtr B(New<TRaster32>());
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Steps; ++I)
        B->SetSize(ResizeStep(I).cx, ResizeStep(I).cy);
    // Only the SetSize calls are timed. The raster's final free, at the end of the function, falls
    // outside the timing, as the last GDI pair does below.
    const double RasterMs = MsSince(Start);

    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    HBITMAP Section = nullptr;
    HDC Memory = nullptr;
    const auto GdiStart = TBenchClock::now();
    for (int I = 0; I < Steps; ++I) {
        // The DC is deleted before the section it holds selected, so the section is no longer in a
        // DC when it is deleted. At most one pair exists at a time.
        if (Memory)
            DeleteDC(Memory);
        if (Section)
            DeleteObject(Section);
        Info.bmiHeader.biWidth = ResizeStep(I).cx;
        // A negative height gives a top-down section.
        Info.bmiHeader.biHeight = -ResizeStep(I).cy;
        void* Pixels = nullptr;
        Section = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Pixels, nullptr, 0);
        Memory = CreateCompatibleDC(nullptr);
        SelectObject(Memory, Section);
    }
    const double GdiMs = MsSince(GdiStart);
    DeleteDC(Memory);
    DeleteObject(Section);
    std::printf("a window resized from 600x400 to 1200x800 in %d steps (ms for all of them):\n", Steps);
    PrintPair("SetSize", RasterMs, "DIB section and DC", GdiMs);
}

}  // namespace

int main()
{
    // The raster units are initialised before any TRaster32 is made and finalised after all of
    // them are freed.
    InitializeRast32Units();
    BenchFills();
    BenchSpans();
    BenchChannelFrame();
    BenchResize();
    FinalizeRast32Units();
    return 0;
}
