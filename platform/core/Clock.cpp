/*
 * Supplies the clock that Clock() answers. That is the pointer installed by SetClock when it is
 * not null. Otherwise it is a system clock built on first use, which reads steady_clock for
 * monotonic time and local system_clock time for the wall clock.
 */
#include "platform/core/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/core/DateTime.h"

namespace {
class TSystemClock : public TClock {
public:
    uint64_t MonotonicMs() override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    TDateTime WallNow() override
    {
        using namespace std::chrono;
        const auto Now = system_clock::now();
        const std::time_t Seconds = system_clock::to_time_t(Now);
        const auto Ms = duration_cast<milliseconds>(Now.time_since_epoch()).count() % 1000;
        std::tm Local{};
#ifdef _WIN32
        localtime_s(&Local, &Seconds);
#else
        localtime_r(&Seconds, &Local);
#endif
        // tm_sec may be 60 for a leap second, so it is held at 59 to keep the time within the
        // minute.
        return EncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday) +
               EncodeTime(Local.tm_hour, Local.tm_min, std::min(Local.tm_sec, 59), static_cast<int>(Ms));
    }
};

std::atomic<TClock*> Current{nullptr};

TClock& SystemClock()
{
    static TSystemClock Instance;
    return Instance;
}
}

TClock& Clock()
{
    TClock* Installed = Current.load();
    return Installed ? *Installed : SystemClock();
}

void SetClock(TClock* Value)
{
    Current.store(Value);
}

TFakeClock::TFakeClock(uint64_t StartMs, TDateTime Wall) : FMs(StartMs), FWall(Wall) {}

void TFakeClock::Advance(uint64_t Ms)
{
    FMs.fetch_add(Ms);
    double Wall = FWall.load();
    // Ms becomes days: 3600000 ms adds 3600000 / 86400000 = 0.041667. The loop retries when
    // another thread changed the wall value between the load and the exchange.
    while (!FWall.compare_exchange_weak(Wall, Wall + static_cast<double>(Ms) / 86400000.0)) {
    }
}
