// Key and mouse messages given to a control under each state of the modifier keys, and what
// the control's events got from them. The plain platform controls read a key's shift state
// from the keyboard and its key data, and a mouse message's from the keys in its wParam (Alt
// from the keyboard); a control's test runs the same step on it and on a plain control and
// compares the two records.
//
//   const std::string Skinned = EventsUnderEveryModifier(Box, [&](TShiftState Held) {
//       PostClick(Box->Handle(), mbLeft, {6, 6}, Held);
//   });
//   EXPECT_EQ(Skinned, EventsUnderEveryModifier(Plain, ...));
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

// Shift, Ctrl and Alt held alone and together; Ctrl with Alt is also AltGr.
struct TModifierCase {
    const char* Name;
    TShiftState Held;
};
const std::vector<TModifierCase>& ModifierCases();

// Holds the modifier keys of Held down in this thread's keyboard state (as GetKeyState
// reads it) while it lives.
class THeldModifiers {
public:
    explicit THeldModifiers(TShiftState Held);
    ~THeldModifiers();
    THeldModifiers(const THeldModifiers&) = delete;
    THeldModifiers& operator=(const THeldModifiers&) = delete;

private:
    BYTE FSaved[256]{};
};

// The messages the system posts for a person's input, handled through the application's
// loop before each returns; Held gives the modifier keys (and, for a move, the buttons) that
// the messages carry. The keyboard state itself is left to THeldModifiers.
// A key pressed and released: the system-key pair with the context bit while Alt is held
// without Ctrl.
void PostKeyStroke(HWND Wnd, WORD Vk, TShiftState Held);
// A character typed.
void PostChar(HWND Wnd, char Char, TShiftState Held);
// A button pressed and released at a client point; a double click is press, release,
// double click, release.
void PostClick(HWND Wnd, TMouseButton Button, POINT At, TShiftState Held, bool Double = false);
// The pointer moved to a client point.
void PostMove(HWND Wnd, POINT At, TShiftState Held);
// One notch of the wheel (120 away from the user) over a client point.
void PostWheel(HWND Wnd, POINT At, int Delta, TShiftState Held);

// Records a control's key and mouse events while it lives (OnClick, which carries nothing,
// aside), one line each, e.g. "MouseDown Left [Shift Ctrl Left] 6,6"; handlers already set
// still run.
class TInputEventLog {
public:
    explicit TInputEventLog(TControl* Control);
    ~TInputEventLog();
    TInputEventLog(const TInputEventLog&) = delete;
    TInputEventLog& operator=(const TInputEventLog&) = delete;

    // The lines since the last call, joined by "; ".
    std::string Take();

private:
    struct THandlers {
        TNotifyEvent DblClick;
        TMouseEvent MouseDown, MouseUp;
        TMouseMoveEvent MouseMove;
        TMouseWheelEvent MouseWheel;
        TKeyEvent KeyDown, KeyUp;
        TKeyPressEvent KeyPress;
    };

    TControl* FControl;
    TWinControl* FWinControl;
    THandlers FSaved;
    std::vector<std::string> FLines;
};

// The text of a shift state, e.g. "[Shift Ctrl Left]".
std::string ShiftText(TShiftState Shift);

// Step run under every modifier case (or those given), with the keys held: the events of
// each case on a line of its own, after the case's name.
std::string EventsUnderEveryModifier(TControl* Control, const std::function<void(TShiftState Held)>& Step,
                                     const std::vector<TModifierCase>& Cases = ModifierCases());
// The cases but Alt held alone, which makes a key the window menu's (Alt with Space opens it).
std::vector<TModifierCase> CasesWithoutAltAlone();
