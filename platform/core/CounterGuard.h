// Scope guards over a counter or a flag that the owner reads to know it is inside a step
// (nesting depth, an update count, a busy or reading mark). Raised for one scope and
// released also when the step fails:
//
//   TCounterGuard Guard(FUpdateCount);   // FUpdateCount > 0 until the scope ends
//   TFlagGuard Reading(FReading);        // FReading true until the scope ends
#pragma once

class TCounterGuard {
public:
    explicit TCounterGuard(int& Counter) : FCounter(Counter) { ++FCounter; }
    ~TCounterGuard() { --FCounter; }
    TCounterGuard(const TCounterGuard&) = delete;
    TCounterGuard& operator=(const TCounterGuard&) = delete;

private:
    int& FCounter;
};

// The flag is cleared at the end, not restored: a flag guard does not nest.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};
