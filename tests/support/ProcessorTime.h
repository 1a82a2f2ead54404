// The processor time this process has spent, in seconds: a bound on the work of a piece of
// code that the load of other processes does not move. (The C library's clock() counts
// processor time on Linux but the time since start on Windows.)
//
//   const double Start = ProcessorSeconds();
//   ReadTheText();
//   EXPECT_LT(ProcessorSeconds() - Start, 1.0);
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#else
#include <ctime>
#endif

inline double ProcessorSeconds()
{
#ifdef _WIN32
    FILETIME Created, Exited, Kernel, User;
    GetProcessTimes(GetCurrentProcess(), &Created, &Exited, &Kernel, &User);
    const auto Ticks = [](FILETIME T) { return uint64_t(T.dwHighDateTime) << 32 | T.dwLowDateTime; };
    return double(Ticks(Kernel) + Ticks(User)) / 1e7;
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}
