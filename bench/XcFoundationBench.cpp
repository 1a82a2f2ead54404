// Figures of the extended control library's foundation: packing and unpacking of the
// library's packed streams (MB/s and size ratio) beside zlib at level 1 on the same data;
// a gradient of 236 colours over a full-HD bitmap beside the platform's GradientFill;
// and the timer pool's dispatch of one tick to 250 items, and 250 items running on the
// pool for a few seconds beside 250 platform timers at the same interval (firings and
// the main thread's processor time).
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Components/xc/XcDrawing.h"
#include "Components/xc/XcTimerPool.h"
#include "Components/xc/core/XcPack.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"
#include "platform/core/Streams.h"

namespace {

using namespace bench;
using TBytes = std::vector<uint8_t>;

// DataSize is 8 << 20 = 8,388,608 bytes for each of the three data sets. The printouts divide by
// 1e6, so it shows as 8.4 MB.
constexpr size_t DataSize = 8 << 20;
constexpr int TimerCount = 250;
// At 50 ms over 3 s, each timer is due about 60 times, so 250 of them come to about 15,000 firings
// when they keep pace.
constexpr int TimerInterval = 50;
constexpr int RunSeconds = 3;

// ---- Packing ----

TBytes TextData()
{
    static const char* const Words[] = {"device ", "browser ", "universe ", "port ", "kel ", "box ", "\r\n",
                                        "Tarn ",   "level ",   "channel ",  "17 ",   "255 ", "= ",   "[Split]\r\n"};
    // The seed is fixed, so the word sequence and the data built from it are the same on every
    // run.
    std::mt19937 Random(1);
    TBytes Bytes;
    // Whole words are appended until the size reaches DataSize. The resize then cuts the last
    // word, so the result is exactly DataSize bytes.
    while (Bytes.size() < DataSize) {
        const std::string Word = Words[Random() % std::size(Words)];
        Bytes.insert(Bytes.end(), Word.begin(), Word.end());
    }
    Bytes.resize(DataSize);
    return Bytes;
}

// A 24-bit picture: bands of colour with some noise, as screen shots and glyph strips are.
TBytes PictureData()
{
    std::mt19937 Random(2);
    TBytes Bytes(DataSize);
    // I / 3 is the pixel index and / 640 gives its row of 640 pixels. % 8 * 30 sets the band
    // level, from 0 to 210. For example, byte 5760 is pixel 1920, row 3, level 90. About one byte
    // in 16 gets 0 to 3 added as noise.
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>((I / 3 / 640 % 8) * 30 + (Random() % 16 == 0 ? Random() % 4 : 0));
    return Bytes;
}

TBytes RandomData()
{
    // Each byte is the low 8 bits of a 32-bit draw. This gives data that hardly shrinks, showing
    // both packers at their worst ratio.
    std::mt19937 Random(3);
    TBytes Bytes(DataSize);
    for (uint8_t& B : Bytes)
        B = static_cast<uint8_t>(Random());
    return Bytes;
}

// Megabytes here are decimal (1e6 bytes), matching the sizes that are printed.
double MBPerSecond(size_t Bytes, double Seconds)
{
    return Bytes / 1e6 / Seconds;
}

// The library's packer and zlib each time one pack and one unpack of the same bytes. Ratio is
// packed size over input size, so a lower value means smaller output.
void BenchPacking(const char* Kind, const TBytes& Data)
{
    TMemoryStream Source, Packed, Unpacked;
    Source.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    // WriteBuffer leaves the position at the end, so it is rewound for PackStream to read from the
    // start. Packed is rewound the same way before unpacking.
    Source.SetPosition(0);
    auto Start = TBenchClock::now();
    PackStream(&Source, &Packed, Source.Size());
    const double PackSeconds = SecondsSince(Start);
    Packed.SetPosition(0);
    Start = TBenchClock::now();
    UnpackStream(&Packed, &Unpacked);
    const double UnpackSeconds = SecondsSince(Start);
    // The sizes are compared first, so std::equal only walks Unpacked's memory when both lengths
    // agree.
    const bool Same = Unpacked.Size() == Source.Size() && std::equal(Data.begin(), Data.end(), Unpacked.Memory());

    // compressBound gives the largest size compress2 may need. compress2 then replaces ZSize with
    // the real packed size, which feeds uncompress and the ratio.
    uLongf ZSize = compressBound(static_cast<uLong>(Data.size()));
    TBytes Z(ZSize), Back(Data.size());
    Start = TBenchClock::now();
    compress2(Z.data(), &ZSize, Data.data(), static_cast<uLong>(Data.size()), 1);
    const double ZPackSeconds = SecondsSince(Start);
    // BackSize starts at the buffer's capacity, and uncompress overwrites it with the number of
    // bytes it wrote.
    uLongf BackSize = static_cast<uLongf>(Back.size());
    Start = TBenchClock::now();
    uncompress(Back.data(), &BackSize, Z.data(), ZSize);
    const double ZUnpackSeconds = SecondsSince(Start);

    std::printf("%-8s %5.1f MB: packed stream: pack %7.1f MB/s, unpack %7.1f MB/s, ratio %5.3f%s\n", Kind,
                Data.size() / 1e6, MBPerSecond(Data.size(), PackSeconds), MBPerSecond(Data.size(), UnpackSeconds),
                double(Packed.Size()) / Data.size(), Same ? "" : " (ROUND TRIP FAILED)");
    std::printf("%-8s %5.1f MB: zlib level 1:  pack %7.1f MB/s, unpack %7.1f MB/s, ratio %5.3f\n", Kind,
                Data.size() / 1e6, MBPerSecond(Data.size(), ZPackSeconds), MBPerSecond(Data.size(), ZUnpackSeconds),
                double(ZSize) / Data.size());
}

// ---- Gradients ----

constexpr int GradientWidth = 1920;
constexpr int GradientHeight = 1080;
constexpr int GradientColors = 236;
constexpr int GradientRounds = 20;

void PrintGradient(const char* What, double Seconds)
{
    // Seconds covers all 20 rounds. For example, 0.4 s gives 20 ms per fill, and 2,073,600 pixels
    // / 0.02 s is about 103.7 Mpixel/s.
    const double Ms = Seconds * 1000 / GradientRounds;
    std::printf("%-44s %8.2f ms per fill, %7.1f Mpixel/s\n", What, Ms,
                GradientWidth * double(GradientHeight) / 1e6 / (Ms / 1000));
}

void BenchGradients()
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetSize(GradientWidth, GradientHeight);
    const TRect Whole = Rect(0, 0, GradientWidth, GradientHeight);
    TXcColorRamp Ramp;
    BuildColorRamp(clBlue, clYellow, GradientColors, &Ramp, true);
    const struct {
        const char* What;
        TXcGradientStyle Style;
        TXcDrawFlags Flags;
    } Cases[] = {
        {"FillGradient vertical, 236 colours:", gstVertical, 0},
        {"FillGradient vertical, off-screen bitmap:", gstVertical, xdOffscreen},
        {"FillGradient elliptic, 236 colours:", gstElliptic, 0},
    };
    for (const auto& C : Cases) {
        const auto Start = TBenchClock::now();
        for (int I = 0; I < GradientRounds; ++I)
            FillGradient(Bitmap->Canvas(), Whole, C.Style, &Ramp, nullptr, C.Flags, 0);
        // GdiFlush runs before the clock is read, so GDI calls still batched are counted inside
        // the timed span.
        GdiFlush();
        PrintGradient(C.What, SecondsSince(Start));
    }
    // Each TRIVERTEX holds x, y, then 16-bit red, green, blue and alpha. The first corner is blue
    // and the bottom-right one is yellow, matching the ramp above. GRADIENT_RECT {0, 1} joins
    // those two vertices.
    TRIVERTEX Corners[2] = {{0, 0, 0, 0, 0xFF00, 0}, {GradientWidth, GradientHeight, 0xFF00, 0xFF00, 0, 0}};
    GRADIENT_RECT Span = {0, 1};
    const auto Start = TBenchClock::now();
    for (int I = 0; I < GradientRounds; ++I)
        GradientFill(Bitmap->Canvas()->Handle(), Corners, 2, &Span, 1, GRADIENT_FILL_RECT_V);
    GdiFlush();
    PrintGradient("platform GradientFill vertical (anchor):", SecondsSince(Start));
}

// ---- Timers ----

double MainThreadCpuSeconds()
{
    FILETIME Created, Exited, Kernel, User;
    // The times are in 100-ns units, hence the division by 1e7. Only the calling thread, which is
    // main's, is counted.
    GetThreadTimes(GetCurrentThread(), &Created, &Exited, &Kernel, &User);
    auto Seconds = [](const FILETIME& T) { return (uint64_t(T.dwHighDateTime) << 32 | T.dwLowDateTime) / 1e7; };
    return Seconds(Kernel) + Seconds(User);
}

// Serves messages, sleeping between them, for the given time.
void RunLoop(double Seconds)
{
    const auto Start = TBenchClock::now();
    while (SecondsSince(Start) < Seconds) {
        // With no handles, this sleeps up to 10 ms or until input arrives, so the loop does not
        // spin and the processor time is mostly message handling.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Application->ProcessMessages();
    }
}

void BenchPoolTick()
{
    // The 20,000 WM_TIMER messages are sent straight to the pool's window with no waiting, so only
    // the dispatch cost is measured. For example, 5 us per tick is 20 ns per item.
    constexpr int Ticks = 20000;
    TXcTimerPool Pool(nullptr, TimerInterval);
    long Fired = 0;
    for (int I = 0; I < TimerCount; ++I)
        Pool.AddTimer(static_cast<uint16_t>(I + 1), TimerInterval, [&Fired](TObject*) { ++Fired; });
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Ticks; ++I)
        SendMessageA(Pool.Handle(), WM_TIMER, 1, 0);
    const double Us = SecondsSince(Start) * 1e6 / Ticks;
    std::printf("pool tick to %d items: %8.2f us (%6.1f ns per item), %ld firings\n", TimerCount, Us,
                Us * 1000 / TimerCount, Fired);
}

void BenchRunningTimers()
{
    long PoolFired = 0, PlatformFired = 0;
    {
        // The pool is destroyed at the closing brace, before the platform timers are created, so
        // the two runs do not overlap.
        TXcTimerPool Pool(nullptr, TimerInterval);
        for (int I = 0; I < TimerCount; ++I)
            Pool.AddTimer(static_cast<uint16_t>(I + 1), TimerInterval, [&PoolFired](TObject*) { ++PoolFired; });
        const double Cpu = MainThreadCpuSeconds();
        RunLoop(RunSeconds);
        std::printf("%d items on one pool timer of %d ms for %d s: %7ld firings, main thread %6.1f ms of processor "
                    "time\n",
                    TimerCount, TimerInterval, RunSeconds, PoolFired, (MainThreadCpuSeconds() - Cpu) * 1000);
    }
    // TObjectDeleter frees every timer when the vector goes out of scope at the end of the
    // function.
    std::vector<std::unique_ptr<TTimer, TObjectDeleter>> Timers;
    for (int I = 0; I < TimerCount; ++I) {
        Timers.emplace_back(New<TTimer>(nullptr));
        Timers.back()->SetInterval(TimerInterval);
        Timers.back()->OnTimer = [&PlatformFired](TObject*) { ++PlatformFired; };
    }
    // The processor figure spans the whole RunLoop, so it includes every message the loop serves,
    // not only the timer callbacks.
    const double Cpu = MainThreadCpuSeconds();
    RunLoop(RunSeconds);
    std::printf("%d platform timers of %d ms for %d s:       %7ld firings, main thread %6.1f ms of processor "
                "time\n",
                TimerCount, TimerInterval, RunSeconds, PlatformFired, (MainThreadCpuSeconds() - Cpu) * 1000);
}

}  // namespace

int main()
{
    // The application is created first because RunLoop serves its messages through Application.
    CreateApplication();
    BenchPacking("text", TextData());
    BenchPacking("picture", PictureData());
    BenchPacking("random", RandomData());
    BenchGradients();
    BenchPoolTick();
    BenchRunningTimers();
    DestroyApplication();
    return 0;
}
