/*
 * Builds the key and mouse messages the system would post for a person's input, posts them to a
 * window and handles them at once through the application's loop, then records what a control's
 * events received. THeldModifiers overwrites this thread's keyboard state for Shift, Ctrl and Alt
 * when it is made and puts the saved state back when it dies, so a handler that asks the keyboard
 * sees the same keys the message carries. TInputEventLog puts a logging handler in front of each
 * of the control's own handlers and restores the originals when it dies. EventsUnderEveryModifier
 * joins the two: for each case it holds the keys, clears the log, runs the step and takes the
 * lines.
 */
#include "tests/support/InputEvents.h"

#include <cstring>

#include "platform/Application.h"
#include "tests/support/EventLines.h"

namespace {

// Posted input is handled in the loop's turn, as the system's own.
void HandlePosted()
{
    // PostMessageA only queues, so without this the caller would return before any handler ran and
    // the log would still be empty.
    Application->ProcessMessages();
}

bool SystemKey(TShiftState Held)
{
    // Alt without Ctrl makes the WM_SYS messages, while Ctrl with Alt (also AltGr) goes as
    // ordinary keys: {Alt} and {Shift, Alt} answer true, {Ctrl, Alt} answers false.
    return Held.Contains(ssAlt) && !Held.Contains(ssCtrl);
}

LPARAM KeyData(WORD Vk, TShiftState Held, bool Up)
{
    // Puts a repeat count of 1 in the low word and the key's scan code in bits 16 to 23, as the
    // system fills a key message's lParam.
    LPARAM Data = 1 | static_cast<LPARAM>(MapVirtualKeyA(Vk, MAPVK_VK_TO_VSC)) << 16;
    // Bit 29 is the context code, set whenever Alt is down, with or without Ctrl.
    if (Held.Contains(ssAlt))
        Data |= LPARAM{1} << 29;
    // A release sets bit 30 (the key was down) and bit 31 (it is going up); a press leaves both
    // clear, so it reads as a first press and not a repeat.
    if (Up)
        Data |= LPARAM{3} << 30;
    return Data;
}

WPARAM MouseKeys(TShiftState Held)
{
    // Alt has no MK_ flag, so it never reaches wParam, and a handler must read it from the
    // keyboard state.
    WPARAM Keys = 0;
    if (Held.Contains(ssShift))
        Keys |= MK_SHIFT;
    if (Held.Contains(ssCtrl))
        Keys |= MK_CONTROL;
    if (Held.Contains(ssLeft))
        Keys |= MK_LBUTTON;
    if (Held.Contains(ssRight))
        Keys |= MK_RBUTTON;
    if (Held.Contains(ssMiddle))
        Keys |= MK_MBUTTON;
    return Keys;
}

struct TButtonMessages {
    UINT Down, Up, Double;
    // The button's own flag as a shift state, added to the held keys for the press and taken out
    // for the release.
    TShiftStateItem Held;
};

TButtonMessages ButtonMessages(TMouseButton Button)
{
    switch (Button) {
    case mbRight: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, ssRight};
    case mbMiddle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, ssMiddle};
    // Any button that is neither right nor middle, mbLeft included, gets the left button's
    // messages.
    default: return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, ssLeft};
    }
}

const char* ButtonText(TMouseButton Button)
{
    switch (Button) {
    case mbRight: return "Right";
    case mbMiddle: return "Middle";
    default: return "Left";
    }
}

std::string PointText(int X, int Y)
{
    return std::to_string(X) + "," + std::to_string(Y);
}

}  // namespace

const std::vector<TModifierCase>& ModifierCases()
{
    // Built once on the first call, so the returned reference stays valid for the rest of the
    // program.
    static const std::vector<TModifierCase> Cases{
        {"none", {}},
        {"Shift", {ssShift}},
        {"Ctrl", {ssCtrl}},
        {"Alt", {ssAlt}},
        {"Shift+Ctrl", {ssShift, ssCtrl}},
        {"Ctrl+Alt", {ssCtrl, ssAlt}},
        {"Shift+Ctrl+Alt", {ssShift, ssCtrl, ssAlt}},
    };
    return Cases;
}

THeldModifiers::THeldModifiers(TShiftState Held)
{
    // The whole 256-byte state is saved so the destructor can put back every key, not only the
    // three this changes.
    GetKeyboardState(FSaved);
    BYTE State[256];
    std::memcpy(State, FSaved, sizeof(State));
    auto Hold = [&](bool Down, BYTE Key, BYTE Left) {
        // The high bit marks a key as down and 0 releases it, so a modifier left out of Held reads
        // as up even if an earlier case or the real keyboard held it.
        const BYTE Value = Down ? 0x80 : 0;
        // Both the generic key and its left-hand key are set, so GetKeyState reads the key as down
        // under either code; the right-hand keys are left as they were.
        State[Key] = Value;
        State[Left] = Value;
    };
    Hold(Held.Contains(ssShift), VK_SHIFT, VK_LSHIFT);
    Hold(Held.Contains(ssCtrl), VK_CONTROL, VK_LCONTROL);
    Hold(Held.Contains(ssAlt), VK_MENU, VK_LMENU);
    SetKeyboardState(State);
}

THeldModifiers::~THeldModifiers()
{
    // Restores every saved byte, which also overwrites any key state changed while this object
    // lived.
    SetKeyboardState(FSaved);
}

void PostKeyStroke(HWND Wnd, WORD Vk, TShiftState Held)
{
    const bool Sys = SystemKey(Held);
    // Both messages are queued before either is handled, so a single pass of the loop takes the
    // press and then the release, in order.
    PostMessageA(Wnd, Sys ? WM_SYSKEYDOWN : WM_KEYDOWN, Vk, KeyData(Vk, Held, false));
    PostMessageA(Wnd, Sys ? WM_SYSKEYUP : WM_KEYUP, Vk, KeyData(Vk, Held, true));
    HandlePosted();
}

void PostChar(HWND Wnd, char Char, TShiftState Held)
{
    // The low byte of VkKeyScanA's answer is the virtual key that types Char; it is used only to
    // put a scan code in lParam.
    const WORD Vk = LOBYTE(VkKeyScanA(Char));
    // The cast stops a character above 127 from widening to a negative value: char -23 becomes
    // 233, not 0xFFFFFFE9.
    PostMessageA(Wnd, SystemKey(Held) ? WM_SYSCHAR : WM_CHAR, static_cast<uint8_t>(Char), KeyData(Vk, Held, false));
    HandlePosted();
}

void PostClick(HWND Wnd, TMouseButton Button, POINT At, TShiftState Held, bool Double)
{
    const TButtonMessages Messages = ButtonMessages(Button);
    const LPARAM Point = MAKELPARAM(At.x, At.y);
    // The system reports the buttons as they stand after each change: for mbLeft with {Shift}, the
    // press carries MK_SHIFT | MK_LBUTTON and the release carries MK_SHIFT alone.
    const WPARAM Pressed = MouseKeys(Held + TShiftState{Messages.Held});
    const WPARAM Released = MouseKeys(Held - TShiftState{Messages.Held});
    PostMessageA(Wnd, Messages.Down, Pressed, Point);
    PostMessageA(Wnd, Messages.Up, Released, Point);
    if (Double) {
        // The double-click message takes the place of a second press, so it carries the pressed
        // flags.
        PostMessageA(Wnd, Messages.Double, Pressed, Point);
        PostMessageA(Wnd, Messages.Up, Released, Point);
    }
    HandlePosted();
}

void PostMove(HWND Wnd, POINT At, TShiftState Held)
{
    PostMessageA(Wnd, WM_MOUSEMOVE, MouseKeys(Held), MAKELPARAM(At.x, At.y));
    HandlePosted();
}

void PostWheel(HWND Wnd, POINT At, int Delta, TShiftState Held)
{
    POINT Screen = At;
    // Unlike the other mouse messages, WM_MOUSEWHEEL carries a screen point; the log's wheel
    // handler converts it back, so its line shows At again.
    ClientToScreen(Wnd, &Screen);
    // The delta goes in the high word as a signed 16-bit value, so -120 is sent as 0xFF88.
    PostMessageA(Wnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(Held), static_cast<int16_t>(Delta)),
                 MAKELPARAM(Screen.x, Screen.y));
    HandlePosted();
}

std::string ShiftText(TShiftState Shift)
{
    // The table fixes the order of the words whatever order the set was built in: {Left, Ctrl,
    // Shift} gives "[Shift Ctrl Left]", and an empty set gives "[]".
    static const std::pair<TShiftStateItem, const char*> Names[] = {
        {ssShift, "Shift"}, {ssCtrl, "Ctrl"},     {ssAlt, "Alt"},       {ssLeft, "Left"},
        {ssRight, "Right"}, {ssMiddle, "Middle"}, {ssDouble, "Double"},
    };
    std::string Text;
    for (const auto& [Item, Name] : Names)
        if (Shift.Contains(Item))
            Text += (Text.empty() ? "" : " ") + std::string(Name);
    return "[" + Text + "]";
}

// The cast yields null for a control without a window; such a control gets no key handlers here or
// in the destructor.
TInputEventLog::TInputEventLog(TControl* Control) : FControl(Control), FWinControl(dynamic_cast<TWinControl*>(Control))
{
    TControl* C = Control;
    FSaved.DblClick = C->OnDblClick;
    FSaved.MouseDown = C->OnMouseDown;
    FSaved.MouseUp = C->OnMouseUp;
    FSaved.MouseMove = C->OnMouseMove;
    FSaved.MouseWheel = C->OnMouseWheel;
    // The lambdas capture this, so they must not run after the log is gone; the destructor puts
    // the saved handlers back before then. Each lambda writes its line first and then calls the
    // handler it replaced.
    C->OnDblClick = [this](TObject* Sender) {
        FLines.push_back("DblClick");
        if (FSaved.DblClick)
            FSaved.DblClick(Sender);
    };
    C->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        FLines.push_back(std::string("MouseDown ") + ButtonText(Button) + " " + ShiftText(Shift) + " " +
                         PointText(X, Y));
        if (FSaved.MouseDown)
            FSaved.MouseDown(Sender, Button, Shift, X, Y);
    };
    C->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        FLines.push_back(std::string("MouseUp ") + ButtonText(Button) + " " + ShiftText(Shift) + " " + PointText(X, Y));
        if (FSaved.MouseUp)
            FSaved.MouseUp(Sender, Button, Shift, X, Y);
    };
    C->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        FLines.push_back("MouseMove " + ShiftText(Shift) + " " + PointText(X, Y));
        if (FSaved.MouseMove)
            FSaved.MouseMove(Sender, Shift, X, Y);
    };
    C->OnMouseWheel = [this](TObject* Sender, TShiftState Shift, int Delta, TPoint At, bool& Handled) {
        // The event gives a screen point; converting it to a client point makes the line
        // comparable with the point given to PostWheel.
        const TPoint Client = FControl->ScreenToClient(At);
        FLines.push_back("MouseWheel " + ShiftText(Shift) + " " + std::to_string(Delta) + " " +
                         PointText(Client.X, Client.Y));
        if (FSaved.MouseWheel)
            FSaved.MouseWheel(Sender, Shift, Delta, At, Handled);
    };
    if (!FWinControl)
        return;
    TWinControl* W = FWinControl;
    FSaved.KeyDown = W->OnKeyDown;
    FSaved.KeyUp = W->OnKeyUp;
    FSaved.KeyPress = W->OnKeyPress;
    // Key arrives by reference, and the line is written before the saved handler can change it.
    W->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        FLines.push_back("KeyDown " + std::to_string(Key) + " " + ShiftText(Shift));
        if (FSaved.KeyDown)
            FSaved.KeyDown(Sender, Key, Shift);
    };
    W->OnKeyUp = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        FLines.push_back("KeyUp " + std::to_string(Key) + " " + ShiftText(Shift));
        if (FSaved.KeyUp)
            FSaved.KeyUp(Sender, Key, Shift);
    };
    W->OnKeyPress = [this](TObject* Sender, char& Key) {
        FLines.push_back("KeyPress " + std::to_string(static_cast<uint8_t>(Key)));
        if (FSaved.KeyPress)
            FSaved.KeyPress(Sender, Key);
    };
}

TInputEventLog::~TInputEventLog()
{
    TControl* C = FControl;
    // Puts back exactly the handlers the constructor saved; the key handlers are restored only
    // when the control has a window.
    C->OnDblClick = FSaved.DblClick;
    C->OnMouseDown = FSaved.MouseDown;
    C->OnMouseUp = FSaved.MouseUp;
    C->OnMouseMove = FSaved.MouseMove;
    C->OnMouseWheel = FSaved.MouseWheel;
    if (!FWinControl)
        return;
    FWinControl->OnKeyDown = FSaved.KeyDown;
    FWinControl->OnKeyUp = FSaved.KeyUp;
    FWinControl->OnKeyPress = FSaved.KeyPress;
}

std::string TInputEventLog::Take()
{
    return TakeEventLines(FLines);
}

std::vector<TModifierCase> CasesWithoutAltAlone()
{
    std::vector<TModifierCase> Cases;
    // Of ModifierCases, only "Alt" holds Alt without Ctrl, so six cases remain.
    for (const TModifierCase& Case : ModifierCases())
        if (!SystemKey(Case.Held))
            Cases.push_back(Case);
    return Cases;
}

std::string EventsUnderEveryModifier(TControl* Control, const std::function<void(TShiftState Held)>& Step,
                                     const std::vector<TModifierCase>& Cases)
{
    // One log serves every case, so its handlers stay in place between cases.
    TInputEventLog Log(Control);
    std::string Text;
    for (const TModifierCase& Case : Cases) {
        // Held lives for one iteration, so the keys stay down through the step and the second Take
        // and are released before the next case.
        const THeldModifiers Held(Case.Held);
        // Drops any lines left from before this case, so each output line holds only the events of
        // its own step.
        Log.Take();
        Step(Case.Held);
        Text += std::string(Case.Name) + ": " + Log.Take() + "\n";
    }
    return Text;
}
