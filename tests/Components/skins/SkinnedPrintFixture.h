// Every way a skinned control is printed, held to what the screen shows: WM_PRINT,
// WM_PRINTCLIENT, the system's PrintWindow and PaintTo. A control without a window of its
// own is printed through a borderless holder of its size that it fills.
#pragma once

#include <string>

#include "platform/ui/Controls.h"
#include "tests/support/PrintedPixels.h"

namespace skinprint {
// Sections for the test skin's scroll bars, which it lacks (a skinned bar without them is
// not drawn at all): arrows, thumbs and tracks each a colour of their own; the skin has the
// lower arrow already.
inline std::string ScrollBarSections()
{
    std::string Text;
    int Colour = 0x203040;
    for (const char* Part : {"SCROLLBTNTOP", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERV", "SCROLLSLIDERH",
                             "SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"}) {
        Text += std::string("[") + Part + "]\nPARENTCLASS=CONTROLLOOK\nCOLOR=" + std::to_string(Colour) +
                "\nHOTCOLOR=" + std::to_string(Colour + 0x101010) + "\n";
        Colour += 0x0A1408;
    }
    return Text;
}

// Empty when every print equals the screen; otherwise one line per print that differs.
// WM_PRINTCLIENT asks for the client area alone, without the child windows over it: it is
// left out for a control that shows some.
inline std::string PrintsDifferFromScreen(TWinControl* Control, bool ShowsChildWindows = false)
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
        if (ShowsChildWindows && R.Route == TPrintRoute::PrintClient)
            continue;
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
