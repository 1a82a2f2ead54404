// Timing of window and drawing work for the benchmark programs under Windows (the GDI's
// batch is flushed inside the clock, so the work it queued is counted), and counting windows.
#pragma once

#include <windows.h>

#include "BenchSupport.h"

namespace bench {

// Milliseconds per call of Run, after one call to warm up, repeated for at least MinSeconds.
template <class Work>
double MsPerCall(Work&& Run, double MinSeconds = 0.3)
{
    Run();
    GdiFlush();
    int Calls = 0;
    const auto Start = TBenchClock::now();
    do {
        Run();
        GdiFlush();
        ++Calls;
    } while (SecondsSince(Start) < MinSeconds);
    return MsSince(Start) / Calls;
}

// The windows below Window, all levels: Wine answers 0 for every GetGuiResources count,
// so the windows a control holds are counted this way too.
inline DWORD WindowsBelow(HWND Window)
{
    DWORD Count = 0;
    EnumChildWindows(
        Window,
        [](HWND, LPARAM Data) {
            ++*reinterpret_cast<DWORD*>(Data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&Count));
    return Count;
}

}  // namespace bench
