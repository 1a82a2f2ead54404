// Figures of the skin painters, each beside the system call that does the same job on the
// same bitmaps: SumBitmaps and BlendAlphaRect beside AlphaBlend, CopyTransRect beside
// TransparentBlt, a vertical PaintGrad beside GradientFill; PaintSkinMask of a masked
// nine-part image at 100 x 25, 600 x 400 and 1920 x 1080; and one fade frame of a 100 x 25
// and a 600 x 400 control against the 10 ms tick of the fade timer.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kGradient.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinEngine.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"

namespace {

using namespace bench;

// Width and Height size every bitmap in BenchBlends, and Rounds is the default count of timed
// calls in MsPer.
constexpr int Width = 600;
constexpr int Height = 400;
constexpr int Rounds = 50;

using TAlphaBlend = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using TTransparentBlt = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
using TGradientFill = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

template <class T>
T Entry(HMODULE Module, const char* Name)
{
    // GetProcAddress returns a FARPROC, and going through void* turns it into the typed function
    // pointer T that the caller asked for.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

// Milliseconds per call of Work.
double MsPer(const std::function<void()>& Work, int Count = Rounds)
{
    // The first call is untimed, so first touches are not counted; only the Count calls are, and
    // their total is divided by Count, so 50 calls taking 25 ms in all give 0.5 ms.
    Work();
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Count; ++I)
        Work();
    return MsSince(Start) / Count;
}

void Row(const char* Name, double Ours, const char* Anchor, double Theirs)
{
    // Each row puts the painter's time on the left and the time of the system call it is measured
    // against on the right.
    std::printf("  %-34s %8.3f ms   %-16s %8.3f ms\n", Name, Ours, Anchor, Theirs);
}

// A pattern that has every byte value and a key-colour pixel every seventh column.
TBitmap* Patterned(int W, int H, bool Keys)
{
    TBitmap* Bmp = CreateBmp24(W, H);
    for (int Y = 0; Y < H; ++Y) {
        auto* P = static_cast<uint8_t*>(Bmp->ScanLine(Y));
        for (int X = 0; X < W; ++X, P += 3) {
            // With Keys, columns 0, 7, 14 and so on get the bytes FF, 00, FF in blue, green, red
            // order, which is RGB(255, 0, 255), the colour TransparentBlt is given below.
            const bool Key = Keys && X % 7 == 0;
            // The casts wrap modulo 256; for example X = 300, Y = 10 gives a blue byte of 310 -
            // 256 = 54.
            P[0] = Key ? 0xFF : static_cast<uint8_t>(X + Y);
            P[1] = Key ? 0 : static_cast<uint8_t>(X * 3);
            P[2] = Key ? 0xFF : static_cast<uint8_t>(Y * 5);
        }
    }
    return Bmp;
}

TBitmap* AlphaImage(int W, int H)
{
    TBitmap* Bmp = CreateBmp32(W, H);
    for (int Y = 0; Y < H; ++Y) {
        auto* P = static_cast<uint8_t*>(Bmp->ScanLine(Y));
        for (int X = 0; X < W; ++X, P += 4) {
            // A is (X + Y) mod 256, so alpha repeats along diagonals; X = 200, Y = 100 gives A =
            // 44 and colour bytes 22, 14 and 11, each no larger than A.
            const auto A = static_cast<uint8_t>(X + Y);
            // Premultiplied, as AlphaBlend wants it; the painter takes the same bytes.
            P[0] = static_cast<uint8_t>(A / 2);
            P[1] = static_cast<uint8_t>(A / 3);
            P[2] = static_cast<uint8_t>(A / 4);
            P[3] = A;
        }
    }
    return Bmp;
}

void BenchBlends(HMODULE Msimg)
{
    auto AlphaBlend = Entry<TAlphaBlend>(Msimg, "AlphaBlend");
    auto TransparentBlt = Entry<TTransparentBlt>(Msimg, "TransparentBlt");
    auto GradientFill = Entry<TGradientFill>(Msimg, "GradientFill");
    TBitmap* Dst = Patterned(Width, Height, false);
    TBitmap* Src = Patterned(Width, Height, true);
    TBitmap* Alpha = AlphaImage(Width, Height);
    std::printf("%d x %d bitmaps:\n", Width, Height);

    // With AlphaFormat 0, AlphaBlend uses only the constant 128, which is the same job as
    // SumBitmaps with 128; Dst keeps each call's result, so later rounds blend over pixels already
    // blended.
    const double Sum = MsPer([&] { SumBitmaps(Dst, Src, 128); });
    const double Constant = MsPer([&] {
        AlphaBlend(Dst->Canvas()->Handle(), 0, 0, Width, Height, Src->Canvas()->Handle(), 0, 0, Width, Height,
                   BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0});
    });
    Row("SumBitmaps (alpha 128)", Sum, "AlphaBlend", Constant);

    const TRect All = Rect(0, 0, Width, Height);
    const double Ours = MsPer([&] { BlendAlphaRect(All, All, Dst, Alpha, EmptyCacheInfo, false, clNone, 0, false); });
    // With SourceConstantAlpha 255 and AC_SRC_ALPHA, AlphaBlend weights each pixel by Alpha's own
    // alpha byte.
    const double PerPixel = MsPer([&] {
        AlphaBlend(Dst->Canvas()->Handle(), 0, 0, Width, Height, Alpha->Canvas()->Handle(), 0, 0, Width, Height,
                   BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    });
    Row("BlendAlphaRect (per-pixel alpha)", Ours, "AlphaBlend", PerPixel);

    const double Copy = MsPer([&] {
        CopyTransRect(Dst, Src, 0, 0, Rect(0, 0, Width - 1, Height - 1), TransparentColor, EmptyCacheInfo);
    });
    const double System = MsPer([&] {
        // RGB(255, 0, 255) is the key colour Patterned wrote into Src, so every seventh column is
        // left out.
        TransparentBlt(Dst->Canvas()->Handle(), 0, 0, Width, Height, Src->Canvas()->Handle(), 0, 0, Width, Height,
                       RGB(255, 0, 255));
    });
    Row("CopyTransRect", Copy, "TransparentBlt", System);

    TkGradArray Grad;
    PrepareGradArray("16777215;8421504;100;0;0", Grad);
    const double Ramp = MsPer([&] { PaintGrad(Dst, All, Grad, 0); });
    const double Fill = MsPer([&] {
        // TRIVERTEX channels are 16-bit, so 0xFF00 and 0x8000 are the levels 255 and 128 shifted
        // up a byte; GRADIENT_FILL_RECT_V shades from the top vertex to the bottom one.
        TRIVERTEX Vertices[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {Width, Height, 0x8000, 0x8000, 0x8000, 0}};
        GRADIENT_RECT Band{0, 1};
        GradientFill(Dst->Canvas()->Handle(), Vertices, 2, &Band, 1, GRADIENT_FILL_RECT_V);
    });
    Row("PaintGrad (vertical)", Ramp, "GradientFill", Fill);
    Dst->Free();
    Src->Free();
    Alpha->Free();
}

// A three-cell nine-part image of 40 x 40 cells with mask rows, margins 12.
TkMaskData MaskedImage(TkSkinManager* Manager)
{
    // The top 40 rows hold the three 40 x 40 cells, and rows 40 to 79 are overwritten below as the
    // mask rows.
    TBitmap* Master = Patterned(120, 80, true);
    for (int Y = 40; Y < 80; ++Y) {
        auto* P = static_cast<uint8_t*>(Master->ScanLine(Y));
        // A 24-bit row of 120 pixels is 360 bytes; every third byte, the blue one of each pixel,
        // becomes 0 and the others 96.
        for (int X = 0; X < 360; ++X)
            P[X] = static_cast<uint8_t>(X % 3 == 0 ? 0 : 96);
    }
    // Image.R addresses this master bitmap through Image.Manager.
    Manager->SetMasterBitmap(Master);
    TkMaskData Image;
    Image.R = Rect(0, 0, 120, 80);
    Image.ImageCount = 3;
    Image.MaskType = 1;
    Image.DrawMode = 4;
    Image.Manager = Manager;
    // Margins of 12 on a 40-pixel cell leave a 16-pixel centre part.
    Image.WL = Image.WT = Image.WR = Image.WB = 12;
    return Image;
}

void BenchMask()
{
    // Image keeps a pointer to Manager, so Manager is freed only after every size has been
    // painted.
    auto* Manager = New<TkSkinManager>(nullptr);
    const TkMaskData Image = MaskedImage(Manager);
    std::printf("PaintSkinMask, masked nine-part image with centre:\n");
    const int Sizes[3][2] = {{100, 25}, {600, 400}, {1920, 1080}};
    for (const auto& Size : Sizes) {
        TBitmap* Target = Patterned(Size[0], Size[1], false);
        TBitmap* Parent = Patterned(Size[0], Size[1], false);
        // Parent has the same size as Target and gives the cache info at offset 0, 0.
        const TskCacheInfo CI = MakeCacheInfo(Parent, 0, 0);
        const double Ms = MsPer([&] {
            PaintSkinMask(Target, Rect(0, 0, Size[0], Size[1]), true, CI, Image, 1, true);
        }, Size[0] > 1000 ? 10 : Rounds);
        std::printf("  %4d x %-4d %10.3f ms\n", Size[0], Size[1], Ms);
        Target->Free();
        Parent->Free();
    }
    Manager->Free();
}

// What one tick of the fade timer does: a 24-bit copy of the old image, the blend with the
// new one and the copy to the control's DC.
void BenchFade()
{
    std::printf("one fade frame against the fade timer's 10 ms tick:\n");
    const int Sizes[2][2] = {{100, 25}, {600, 400}};
    for (const auto& Size : Sizes) {
        TBitmap* From = Patterned(Size[0], Size[1], false);
        TBitmap* To = Patterned(Size[0], Size[1], true);
        TBitmap* Window = CreateBmp24(Size[0], Size[1]);
        const double Ms = MsPer([&] {
            // Frame is created and freed inside the timed work, so each frame's allocation counts
            // as part of the tick.
            TBitmap* Frame = CreateBmp24(Size[0], Size[1]);
            BitBlt(Frame->Canvas()->Handle(), 0, 0, Size[0], Size[1], From->Canvas()->Handle(), 0, 0, SRCCOPY);
            SumBitmaps(Frame, To, 102);
            BitBlt(Window->Canvas()->Handle(), 0, 0, Size[0], Size[1], Frame->Canvas()->Handle(), 0, 0, SRCCOPY);
            Frame->Free();
        });
        // Ms * 10 is the share of a 10 ms tick in percent; 0.35 ms prints as 3.5 %.
        std::printf("  %4d x %-4d %10.3f ms   (%.1f %% of the tick)\n", Size[0], Size[1], Ms, Ms * 10);
        From->Free();
        To->Free();
        Window->Free();
    }
}

}

int main()
{
    // The application and the skin engine are set up before any bench and torn down in reverse
    // order at the end.
    CreateApplication();
    InitializeSkinEngine();
    HMODULE Msimg = LoadLibraryA("msimg32.dll");
    // If msimg32 does not load, only the system-call comparisons are skipped; the mask and fade
    // figures still run.
    if (Msimg)
        BenchBlends(Msimg);
    BenchMask();
    BenchFade();
    if (Msimg)
        FreeLibrary(Msimg);
    FinalizeSkinEngine();
    DestroyApplication();
    return 0;
}
