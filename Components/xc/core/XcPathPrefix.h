// Where a file name of the library is taken from: the Windows, system or program
// directory, or the name as it stands (ppFixed). Kept apart from the directory look-ups
// of XcPaths.h, which need the platform, so that window-free units can hold a prefix.
#pragma once

#include <cstdint>

enum TXcPathPrefix : uint8_t { ppWindows, ppSystem, ppProgram, ppFixed };
