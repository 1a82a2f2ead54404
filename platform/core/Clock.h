// The one clock of the program. Time-outs and ageing read the monotonic milliseconds;
// only dates that are shown read the wall clock. Tests install a TFakeClock, so a
// 10-second time-out takes no real time.
#pragma once

#include <atomic>
#include <cstdint>

using TDateTime = double; // days since 1899-12-30; the fraction is the time of day

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds from an arbitrary start; never goes back.
    virtual uint64_t MonotonicMs() = 0;
    // The local date and time.
    virtual TDateTime WallNow() = 0;
    // The monotonic milliseconds cut to 32 bits: wraps after 49.7 days, as tick counts do.
    uint32_t TickCount() { return static_cast<uint32_t>(MonotonicMs()); }
};

// The clock in use: the system clock unless a test installed another.
TClock& Clock();
// Installs a clock that the caller keeps alive; nullptr restores the system clock.
void SetClock(TClock* Value);

// A clock that moves only when told. Safe to read from other threads.
class TFakeClock : public TClock {
public:
    explicit TFakeClock(uint64_t StartMs = 0, TDateTime Wall = 45658.5); // 2025-01-01 12:00
    uint64_t MonotonicMs() override { return FMs.load(); }
    TDateTime WallNow() override { return FWall.load(); }
    // Moves both clocks on.
    void Advance(uint64_t Ms);
    void SetWall(TDateTime Value) { FWall.store(Value); }

private:
    std::atomic<uint64_t> FMs;
    std::atomic<TDateTime> FWall;
};
