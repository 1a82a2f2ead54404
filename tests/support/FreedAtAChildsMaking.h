// Making a child's window tells its parent (WM_PARENTNOTIFY) from inside the system's call, and
// the parent's handling is the caller's code, which may free what is being made or the form.
//
//   FreeAtTheNextChildsMaking(Handled, Control, Form, FreesTheForm);
//   EXPECT_THROW(Control->HandleNeeded(), EAbort);
//   EXPECT_EQ(Handled, 1);
#pragma once

#include <windows.h>

#include <memory>

#include "platform/ui/Controls.h"
#include "tests/support/FreedMemory.h"

// Hooks the form's answer to the next child window made in it: that answer counts in Calls,
// frees Owner and, WithForm, then Form (CountedFreeingHandler), and goes no further.
template <class TOwner, class TFormT>
void FreeAtTheNextChildsMaking(int& Calls, TOwner*& Owner, TFormT*& Form, bool WithForm)
{
    const auto Handler = CountedFreeingHandler(Calls, Owner, Form, WithForm);
    const auto Armed = std::make_shared<bool>(true);
    const auto Hooked = Form->WindowProc;
    // The hook goes with the form it may free: nothing of it is touched after the handler.
    Form->WindowProc = [Armed, Handler, Hooked](TMessage& Message) {
        if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE && *Armed) {
            *Armed = false;
            const auto Free = Handler;
            Free();
            return;
        }
        Hooked(Message);
    };
}
