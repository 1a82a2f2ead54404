// Every way a skinned control is printed, held to what the screen shows: WM_PRINT,
// WM_PRINTCLIENT, the system's PrintWindow and PaintTo. A control without a window of its
// own is printed through a borderless holder of its size that it fills.
#pragma once

#include <string>

#include "platform/ui/Controls.h"
#include "tests/support/PrintedPixels.h"

namespace skinprint {
// Empty when every print equals the screen; otherwise one line per print that differs.
inline std::string PrintsDifferFromScreen(TWinControl* Control)
{
    struct TRoute {
        const char* Name;
        TPrintRoute Route;
    };
    static constexpr TRoute Routes[] = {
        {"WM_PRINT", TPrintRoute::Print},
        {"WM_PRINTCLIENT", TPrintRoute::PrintClient},
        {"PrintWindow", TPrintRoute::PrintWindow},
    };
    std::string Result;
    for (const TRoute& R : Routes) {
        const std::string Differs = PrintDiffersFromScreen(Control->Handle(), R.Route);
        if (!Differs.empty())
            Result += std::string(R.Name) + ": " + Differs + "\n";
    }
    const std::string Painted = DrawingDiffersFromScreen(Control->Handle(), TPrintArea::Window,
                                                         [Control](HDC DC) { Control->PaintTo(DC, 0, 0); });
    if (!Painted.empty())
        Result += "PaintTo: " + Painted + "\n";
    return Result;
}
}  // namespace skinprint
