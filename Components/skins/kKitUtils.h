// How skinned controls, adapters and subclasses talk to their neighbours: sending skin
// commands to controls and windows, passing a message to all children, offering a
// control to its form's adapter, readiness tests and background colours.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Components/skins/kMessages.h"
#include "platform/Colors.h"
#include "platform/Controls.h"

// SendMessage of SM_SKINCMD to a window; its answer.
intptr_t SendSkinCommandToWnd(HWND Wnd, uint16_t Command, intptr_t LParam = 0, uint16_t Low = 0);
// A windowless control hears the command through Perform, a windowed one through its
// window; a windowed control that is being destroyed or has no window yet answers 0
// without being asked, and no window is made for it.
intptr_t SendSkinCommand(TControl* Control, uint16_t Command, intptr_t LParam = 0, uint16_t Low = 0);
intptr_t QuerySkinCommand(TControl* Control, uint16_t Command);
// True when the window answers exactly 1 (used with SMC_ISSKINNED).
bool WndAnswersSkinCommand(HWND Wnd, uint16_t Command);

// Passes a message to every child control, in index order: windowless children and
// windowed ones without a window through Perform, skin-aware windowed children through
// their window (they pass it on themselves); other windowed children are not told, but
// their own children are. A child that is being destroyed ends the broadcast. Message
// keeps its fields; its Result is the last child's answer.
void BroadcastToChildControls(TWinControl* Container, TMessage& Message);

// Asks the nearest form up the parents (the control itself included) to let its skin
// adapter take the control (SMC_ADAPTCONTROL); nothing while the control is designed or
// loading.
void AddToAdapter(TControl* Control);

// The control has its window (when windowed) and a parent, and is neither being created,
// reading its state, loading nor being destroyed.
bool ControlIsReady(TControl* Control);

// The colour a control shows as background, as RGB: a skin-aware control's answer to
// SMC_GETBGCOLOR, else its Color; TransparentColor for nil.
TColor GetControlColor(TControl* Control);
// A window's answer to SMC_GETBGCOLOR as RGB; TransparentColor for no window.
TColor GetWndBgColor(HWND Wnd);

// True while a form animation or a redraw-locked skin change runs.
extern bool FormAnimationRunning;

// The visual-styles entry point SetWindowTheme, nil where the platform lacks it.
using TSetWindowThemeProc = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
TSetWindowThemeProc SetWindowThemeProc();
// The application draws with visual styles.
bool ThemesInUse();
