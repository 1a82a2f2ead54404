// Precompiled header of the test programs: GoogleTest and the standard headers most tests
// use. It names no Windows header, so the window-free tests use it as it is; the window
// tests get it after the Windows header (cmake/Tarn.cmake).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
