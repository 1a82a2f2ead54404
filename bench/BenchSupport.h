// Timing helpers of the benchmark programs, so that every program measures the same way.
#pragma once

#include <chrono>

namespace bench {

using TBenchClock = std::chrono::steady_clock;

inline double SecondsSince(TBenchClock::time_point Start)
{
    return std::chrono::duration<double>(TBenchClock::now() - Start).count();
}

inline double MsSince(TBenchClock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(TBenchClock::now() - Start).count();
}

} // namespace bench
