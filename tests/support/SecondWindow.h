// A second window of the test, beside the program's: it takes the mouse capture or the
// focus in the middle of a press, as another program's window or a popup does, with no
// WM_CANCELMODE before it. A press a control began must then end cleanly: no click and no
// command at the release, no pressed or hot look left, nothing left switched off; and the
// next single click acts at once. The same holds for a press slid off the control and let
// go there. Every press is given with the real pointer (RealInput.h), after a click on the
// second window, so that it is never taken for the second half of a double click.
//
//   TSecondWindow Other;
//   for (const TPressEnd How : AllPressEnds) {
//       SCOPED_TRACE(PressEndName(How));
//       Clicks = 0;
//       Other.PressAndEnd(How, Button->Parent()->Handle(), {12, 8}, {120, 8});
//       EXPECT_EQ(Clicks, 0);
//       EXPECT_FALSE(Button->Pressed());
//       ClickAt(Button->Parent()->Handle(), {12, 8});
//       EXPECT_EQ(Clicks, 1);
//   }
//
// A right or middle press (a drag that steps a value, wheel panning) ends the same ways:
//
//   Other.PressAndEnd(How, Edit->Handle(), {20, 10}, {20, 60}, mbRight);
//
// Its steps serve a test that needs one of them alone:
//
//   PressAt(Splitter->Parent()->Handle(), {82, 40});
//   Other.TakeCapture();       // the splitter's window hears WM_CAPTURECHANGED only
//   EXPECT_TRUE(Application->ShowHint());
#pragma once

#include <windows.h>

#include "platform/ui/Controls.h"

// How a press ends without its own release reaching the control as it began.
enum class TPressEnd {
    // The second window takes the capture and holds it while the button is let go; then it
    // lets the capture go. The control hears no release: WM_CAPTURECHANGED alone ends its press.
    CaptureKept,
    // The second window takes the capture and gives it back to the window that held it;
    // then the button is let go where it was pressed, with no press of its own.
    CaptureTakenAndGivenBack,
    // The second window takes the capture and lets it go; the release then reaches the
    // window under the pointer, where the press was.
    CaptureTakenAndLetGo,
    // The pointer moves off the control, to Off, and the button is let go there.
    SlidOff,
    // The second window takes the focus; then the button is let go where it was pressed.
    FocusMoved,
};
inline constexpr TPressEnd AllPressEnds[] = {TPressEnd::CaptureKept, TPressEnd::CaptureTakenAndGivenBack,
                                             TPressEnd::CaptureTakenAndLetGo, TPressEnd::SlidOff,
                                             TPressEnd::FocusMoved};
const char* PressEndName(TPressEnd How);

class TSecondWindow {
public:
    TSecondWindow();
    ~TSecondWindow();
    TSecondWindow(const TSecondWindow&) = delete;
    TSecondWindow& operator=(const TSecondWindow&) = delete;

    HWND Handle() const { return FWnd; }

    // Takes the mouse capture from whichever window holds it.
    void TakeCapture();
    // Gives the capture back to the window it was taken from (lets it go when there was none).
    void GiveCaptureBack();
    // Lets the capture go, to no window.
    void LetCaptureGo();
    // Becomes the active window and takes the keyboard focus.
    void TakeFocus();

    // The button (the left one unless named) pressed at Press, a point of Wnd's client area,
    // the press ended as How says and the button let go (at Off, a point of Wnd's client area
    // off the control, for SlidOff). Leaves the capture with no window, and the focus with the
    // second window after FocusMoved.
    void PressAndEnd(TPressEnd How, HWND Wnd, POINT Press, POINT Off, TMouseButton Button = mbLeft);

private:
    HWND FWnd = nullptr;
    HWND FTakenFrom = nullptr;
};
