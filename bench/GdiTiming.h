// Timing of window and drawing work for the benchmark programs under Windows: the GDI's
// batch is flushed inside the clock, so the work it queued is counted.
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

}  // namespace bench
