// Runs the main thread's message loop in a test until a condition holds.
#pragma once

#include <cstdint>
#include <functional>

// Handles this thread's messages as they arrive (through the application's loop when there
// is one) and looks again at least every 50 ms, for what changes without a message (another
// process's windows, the pointer), until Done answers true; answers Done's last answer.
// LimitMs only bounds a test that would otherwise hang; a passing test never reaches it.
bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs = 15000);
// Handles what waits in this thread's queue now, paints and posted messages included;
// timers keep their own time.
void PumpWhatWaits();
