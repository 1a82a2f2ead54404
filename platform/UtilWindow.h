// Hidden utility windows, and the guard that every window procedure entry of the system
// runs its work in.
//
// An exception must never cross a window procedure back into the platform: each entry
// runs its body through CallGuarded, which hands an exception to the application's
// handler (a message box with the message; nothing for EAbort) and lets the program go on.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/core/ObjectModel.h"

// Hands the exception being handled to the application's handler; without an
// application, shows its message in a box captioned "Error". Never throws. Call it only
// inside a catch block.
void HandleGuardedException(TObject* Sender = nullptr) noexcept;

// Runs Body; answers false when it raised, after the exception went to the handler.
template <class Body>
bool CallGuarded(Body&& Run, TObject* Sender = nullptr) noexcept
{
    try {
        Run();
        return true;
    } catch (...) {
        HandleGuardedException(Sender);
        return false;
    }
}

// A hidden window of the calling thread whose window procedure hands every message to
// Method, guarded. Method answers each message itself: what it does not handle it passes
// to DefWindowProcA (DefaultUtilWindowProc does that). Messages of the window's creation
// go to the default procedure. Raises EOSError when the platform refuses the window.
HWND AllocateHWnd(std::function<void(TMessage&)> Method);

// Destroys a window made by AllocateHWnd, on the thread that made it. It may be called
// from inside the window's own Method: the method then finishes, and no later message
// reaches it.
void DeallocateHWnd(HWND Wnd);

// The platform's default handling of a message of Wnd, stored in its result.
void DefaultUtilWindowProc(HWND Wnd, TMessage& Message);
