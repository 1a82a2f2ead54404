// Runs the main thread's message loop in a test until a condition holds.
#pragma once

#include <cstdint>
#include <functional>

// Handles messages as they arrive (sleeping in between, never spinning) until Done
// answers true; answers Done's last answer. LimitMs only bounds a test that would
// otherwise hang; a passing test never reaches it.
bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs = 10000);
