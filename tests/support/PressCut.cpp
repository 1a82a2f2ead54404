/*
 * Helpers for tests in which a control's press handler disables, hides, closes or minimises the
 * control or its form. CutAtPress installs a counting handler that calls CutPress. UndoCut removes
 * that handler and brings the control back. HoldsTheMouse checks whether the control or its parent
 * still holds the mouse capture, and HoldOn drives a held press through DragAt and expects the
 * mouse to be free while the button is held.
 */
#include "tests/support/PressCut.h"

#include <gtest/gtest.h>

#include "platform/ui/Forms.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"

std::span<const TPressCut> PressCutsFor(bool CutsForm)
{
    if (CutsForm)
        return AllFormCuts;
    return AllPressCuts;
}

const char* PressCutName(TPressCut Cut)
{
    switch (Cut) {
    case TPressCut::Disabled: return "disabled";
    case TPressCut::Hidden: return "hidden";
    case TPressCut::Closed: return "closed";
    case TPressCut::Minimised: return "minimised";
    }
    return "";
}

void CutPress(TControl* Control, TPressCut Cut)
{
    switch (Cut) {
    case TPressCut::Disabled: Control->SetEnabled(false); break;
    case TPressCut::Hidden: Control->SetVisible(false); break;
    // Closed and Minimised need a form, because the reference cast throws std::bad_cast for any
    // other control.
    case TPressCut::Closed: dynamic_cast<TCustomForm&>(*Control).Close(); break;
    case TPressCut::Minimised: dynamic_cast<TCustomForm&>(*Control).SetWindowState(wsMinimized); break;
    }
}

void CutAtPress(TControl* Control, TPressCut Cut, TCutBy By, int& Cuts)
{
    // Cuts is captured by reference, so the counter must stay alive as long as the handler is
    // installed, that is, until UndoCut.
    const auto CutIt = [Control, Cut, &Cuts] {
        ++Cuts;
        CutPress(Control, Cut);
    };
    if (By == TCutBy::MouseDown)
        Control->OnMouseDown = [CutIt](TObject*, TMouseButton, TShiftState, int, int) { CutIt(); };
    else if (auto* Windowed = dynamic_cast<TWinControl*>(Control))
        Windowed->OnEnter = [CutIt](TObject*) { CutIt(); };
}

void UndoCut(TControl* Control)
{
    Control->OnMouseDown = nullptr;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control))
        Windowed->OnEnter = nullptr;
    Control->SetEnabled(true);
    Control->SetVisible(true);
    if (auto* Form = dynamic_cast<TCustomForm*>(Control))
        Form->SetWindowState(wsNormal);
    // Lets the messages from showing, enabling and restoring be handled before the test goes on.
    PumpWhatWaits();
}

bool HoldsTheMouse(TControl* Control)
{
    const HWND Capture = GetCapture();
    if (!Capture)
        return false;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control); Windowed && Windowed->HandleAllocated())
        return Capture == Windowed->Handle();
    // A control without a window takes the mouse through its parent's window.
    return Control->Parent() && Control->Parent()->HandleAllocated() && Capture == Control->Parent()->Handle();
}

void HoldPastTheFirstRepeat()
{
    // Nothing is awaited here: what must not happen is given the time it would take.
    const DWORD Start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps meanwhile.
    PumpUntil([Start] { return GetTickCount() - Start >= 800; });
}

void HoldOn(TWinControl* Control, POINT At)
{
    DragAt(Control->Handle(), At, At, [Control] {
        HoldPastTheFirstRepeat();
        EXPECT_FALSE(HoldsTheMouse(Control));
    });
}

void LetGoFromInsideThePress()
{
    INPUT Up{};
    Up.type = INPUT_MOUSE;
    Up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // SendInput puts the release into the system's input stream; nothing is pumped here, so the
    // control's own press loop has to take it.
    SendInput(1, &Up, sizeof(Up));
}
