// Precompiled header of the Windows build. Winsock 2 comes before <windows.h> so that
// the Winsock 1 declarations never enter a translation unit.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
