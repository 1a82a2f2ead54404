// Focus, tab order and the keyboard: keys go to the focused control, the form sees them
// first with KeyPreview, and Tab and the arrows move the focus unless the control wants them.
#include <imm.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"

namespace {
// A box that keeps the keys it hears, and wants Tab when asked to.
class TKeyBox : public TTestBox {
    TARN_CLASS(TKeyBox, TTestBox)
public:
    using TTestBox::TTestBox;

    bool WantsTab = false;
    std::vector<std::string> Keys;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == CM_WANTSPECIALKEY && WantsTab && Message.WParam == VK_TAB) {
            Message.Result = 1;
            return;
        }
        inherited::Dispatch(Message);
    }
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        Keys.push_back("down " + std::to_string(Key));
        inherited::KeyDown(Key, Shift);
    }
    void KeyPress(char& Key) override
    {
        Keys.push_back(std::string("press ") + Key);
        inherited::KeyPress(Key);
    }
};

class FocusTest : public testing::Test {
protected:
    void SetUp() override
    {
        TTestBox::SharedLog().clear();
        Form = MakeForm(300, 100);
        A = Place<TKeyBox>(Form, 10, 10, 40, 30, "A");
        B = Place<TKeyBox>(Form, 60, 10, 40, 30, "B");
        Hidden = Place<TKeyBox>(Form, 110, 10, 40, 30, "Hidden");
        Hidden->Hide();
        C = Place<TKeyBox>(Form, 160, 10, 40, 30, "C");
        Form->Show();
        Pump();
        TTestBox::SharedLog().clear();
    }
    void TearDown() override { Form->Free(); }

    // Presses a key as the keyboard does: the key goes down in the focused window and the
    // message loop makes its character.
    void PressKey(uint16_t Key)
    {
        HWND Focus = GetFocus();
        ASSERT_NE(Focus, nullptr);
        PostMessageA(Focus, WM_KEYDOWN, Key, 1);
        Pump();
    }

    TForm* Form = nullptr;
    TKeyBox* A = nullptr;
    TKeyBox* B = nullptr;
    TKeyBox* Hidden = nullptr;
    TKeyBox* C = nullptr;
};
}

TEST_F(FocusTest, TheFirstTabStopHasTheFocusWhenTheFormShows)
{
    EXPECT_TRUE(Form->Active());
    EXPECT_EQ(Form->ActiveControl(), A);
    EXPECT_TRUE(A->Focused());
}

TEST_F(FocusTest, SetFocusMovesTheFocusWithExitAndEnter)
{
    B->SetFocus();
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(Form->ActiveControl(), B);
    EXPECT_EQ(Screen->ActiveControl(), B);
    EXPECT_EQ(TTestBox::SharedLog(), (std::vector<std::string>{"A.Exit", "B.Enter"}));
}

TEST_F(FocusTest, TabFollowsTheTabOrderAndSkipsWhatCannotTakeTheFocus)
{
    B->SetTabOrder(3);   // after C
    std::vector<TWinControl*> Order;
    for (int I = 0; I < 4; ++I) {
        PressKey(VK_TAB);
        Order.push_back(Form->ActiveControl());
    }
    EXPECT_EQ(Order, (std::vector<TWinControl*>{C, B, A, C}));
    EXPECT_EQ(C->TabOrder(), 2);
    EXPECT_TRUE(A->Keys.empty());
}

TEST_F(FocusTest, AControlThatWantsTabGetsItAsAKey)
{
    A->WantsTab = true;
    PressKey(VK_TAB);
    EXPECT_TRUE(A->Focused());
    EXPECT_EQ(A->Keys, (std::vector<std::string>{"down 9", "press \t"}));
}

TEST_F(FocusTest, ArrowsMoveTheFocusAmongTheSiblings)
{
    PressKey(VK_RIGHT);
    EXPECT_EQ(Form->ActiveControl(), B);
    PressKey(VK_LEFT);
    EXPECT_EQ(Form->ActiveControl(), A);
}

TEST_F(FocusTest, KeysReachTheFocusedControlAndTheFormFirstWithKeyPreview)
{
    PressKey('Q');
    EXPECT_EQ(A->Keys, (std::vector<std::string>{"down 81", "press q"}));

    std::vector<std::string> FormKeys;
    Form->SetKeyPreview(true);
    Form->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        FormKeys.push_back("form down " + std::to_string(Key));
        if (Key == 'Z')
            Key = 0;   // the form keeps it
    };
    A->Keys.clear();
    PressKey('Z');
    PressKey('W');
    EXPECT_EQ(FormKeys, (std::vector<std::string>{"form down 90", "form down 87"}));
    // The key the form kept still makes its character, which the control gets.
    EXPECT_EQ(A->Keys, (std::vector<std::string>{"press z", "down 87", "press w"}));
}

TEST_F(FocusTest, HidingOrDisablingTheFocusedControlGivesTheFocusBackToTheForm)
{
    A->SetEnabled(false);
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    EXPECT_FALSE(A->CanFocus());
    EXPECT_THROW(Form->SetActiveControl(A), EInvalidOperation);
    B->SetFocus();
    B->Hide();
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    EXPECT_EQ(GetFocus(), Form->Handle());
}

// Making a window again is no focus change: the focused control, or the one inside the
// control made again, keeps the focus, and nothing tells of an exit or an enter.
TEST_F(FocusTest, MakingAWindowAgainKeepsTheFocusWithoutExitOrEnter)
{
    auto* Panel = Place<TTestBox>(Form, 10, 50, 100, 40, "Panel");
    auto* Inner = Place<TKeyBox>(Panel, 5, 5, 40, 30, "Inner");
    struct TCase {
        const char* Name;
        TWinControl* Focused;
        TWinControl* Recreated;
    };
    const TCase Cases[] = {
        {"the focused control", B, B},
        {"a control around the focused one", Inner, Panel},
        {"another control", B, C},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Case.Focused->SetFocus();
        Pump();
        TTestBox::SharedLog().clear();
        const HWND Before = Case.Recreated->Handle();
        Case.Recreated->RecreateWnd();
        Pump();
        EXPECT_NE(Case.Recreated->Handle(), Before);
        EXPECT_TRUE(Case.Focused->Focused());
        EXPECT_EQ(Form->ActiveControl(), Case.Focused);
        EXPECT_EQ(TTestBox::SharedLog(), std::vector<std::string>{});
    }
}

TEST_F(FocusTest, TheWheelGoesToTheFocusedControlAndOnToItsParents)
{
    std::vector<std::string> Log;
    Form->OnMouseWheel = [&](TObject*, TShiftState, int Delta, TPoint, bool& Handled) {
        Log.push_back("form " + std::to_string(Delta));
        Handled = true;
    };
    auto Turn = [&](int Delta) {
        TPoint At = A->ClientToScreen({5, 5});
        SendMessageA(GetFocus(), WM_MOUSEWHEEL, MouseWheelWParam({}, Delta) & 0xFFFF0000u, PointToLParam(At));
    };
    Turn(-120);
    A->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
        Log.push_back("A down");
        Handled = true;
    };
    // Half steps add up to one.
    Turn(-60);
    Turn(-60);
    EXPECT_EQ(Log, (std::vector<std::string>{"form -120", "form -60", "A down"}));
}

TEST_F(FocusTest, FreeingTheFocusedControlLeavesNoTraceOfIt)
{
    B->SetFocus();
    ASSERT_EQ(Screen->ActiveControl(), B);
    B->Free();
    B = nullptr;
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    // The focus went back to the form itself.
    EXPECT_EQ(Screen->ActiveControl(), Form);
    PressKey(VK_TAB);
    EXPECT_NE(Form->ActiveControl(), nullptr);
}

namespace {
// What the input method of a window is: whether it has one, open, and in which conversion.
struct TImeState {
    bool HasContext = false;
    bool Open = false;
    DWORD Conversion = 0;
    bool operator==(const TImeState&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TImeState& State)
{
    return Out << "{context " << State.HasContext << ", open " << State.Open << ", conversion " << State.Conversion
               << "}";
}

TImeState ImeOf(TWinControl* Control)
{
    TImeState State;
    HIMC Context = ImmGetContext(Control->Handle());
    if (!Context)
        return State;
    State.HasContext = true;
    State.Open = ImmGetOpenStatus(Context);
    DWORD Sentence = 0;
    ImmGetConversionStatus(Context, &State.Conversion, &Sentence);
    ImmReleaseContext(Control->Handle(), Context);
    return State;
}
}

TEST_F(FocusTest, TheImeModeTakesEffectWhenTheControlIsFocused)
{
    struct TCase {
        TImeMode Mode;
        TImeState Expected;
    };
    // imOpen keeps the conversion the window had.
    const DWORD Untouched = ImeOf(B).Conversion;
    const DWORD Katakana = IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE;
    const TCase Cases[] = {
        {imDisable, {false, false, 0}},
        {imOpen, {true, true, Untouched}},
        {imKata, {true, true, Katakana}},
        {imClose, {true, false, Katakana}},
        {imSAlpha, {true, true, IME_CMODE_ALPHANUMERIC}},
        {imDontCare, {true, true, IME_CMODE_ALPHANUMERIC}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Mode));
        B->SetFocus();
        A->SetImeMode(C.Mode);
        EXPECT_EQ(A->ImeMode(), C.Mode);
        A->SetFocus();
        EXPECT_EQ(ImeOf(A), C.Expected);
    }
    // A change while focused takes effect at once.
    A->SetImeMode(imDisable);
    EXPECT_FALSE(ImeOf(A).HasContext);
    EXPECT_TRUE(ImeOf(B).HasContext);
}

TEST_F(FocusTest, AControlThatLeavesTheImeAloneKeepsTheInputContextItsWindowHas)
{
    B->SetFocus();
    ImmAssociateContextEx(A->Handle(), nullptr, 0);
    A->SetFocus();
    EXPECT_FALSE(ImeOf(A).HasContext);
    // A context the control took away itself comes back once it no longer disables the editor.
    A->SetImeMode(imDisable);
    A->SetImeMode(imDontCare);
    B->SetFocus();
    A->SetFocus();
    EXPECT_TRUE(ImeOf(A).HasContext);
}

TEST_F(FocusTest, AnImeNameOfNoInstalledImeKeepsTheKeyboardLayout)
{
    const HKL Layout = GetKeyboardLayout(0);
    A->SetImeName("No Such IME");
    EXPECT_EQ(A->ImeName(), "No Such IME");
    A->SetFocus();
    EXPECT_EQ(GetKeyboardLayout(0), Layout);
    B->SetFocus();
    EXPECT_EQ(GetKeyboardLayout(0), Layout);
}

// The form answers WM_NEXTDLGCTL as a dialog does: the next or the previous tab stop, or
// the control whose window the message names; a control that cannot take the focus does
// not get it.
TEST_F(FocusTest, TheFormMovesTheFocusAsWmNextDlgCtlAsks)
{
    const struct {
        const char* Name;
        WPARAM W;
        LPARAM L;
        TKeyBox* Focused;
    } Cases[] = {
        {"next", 0, 0, B},
        {"previous", 1, 0, C},
        {"the window named", reinterpret_cast<WPARAM>(C->Handle()), 1, C},
        {"a hidden window named", reinterpret_cast<WPARAM>(Hidden->Handle()), 1, A},
        {"no window named", 0, 1, A},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        A->SetFocus();
        SendMessageA(Form->Handle(), WM_NEXTDLGCTL, Case.W, Case.L);
        EXPECT_TRUE(Case.Focused->Focused());
        EXPECT_EQ(Form->ActiveControl(), Case.Focused);
    }
}

// However the focus leaves, a control that takes it back as it loses it keeps it, the form
// still names it, and no control hears that the focus left or came. The system may move the
// focus itself (a click on a system control does): the form then still names the control that
// loses it when that control asks for it back.
TEST_F(FocusTest, AControlThatTakesTheFocusBackAsItLosesItKeepsIt)
{
    auto* Keeper = Place<TKeepingBox>(Form, 210, 10, 40, 30, "Keeper");
    const struct {
        const char* Name;
        std::function<void()> Leave;
    } Ways[] = {
        {"the system moves the focus", [this] { ::SetFocus(B->Handle()); }},
        {"another control takes it in code", [this] { B->SetFocus(); }},
        {"Tab", [this] { PressKey(VK_TAB); }},
    };
    for (const auto& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        Keeper->SetFocus();
        Pump();
        TTestBox::SharedLog().clear();
        Keeper->Keeps = true;
        Way.Leave();
        Pump();
        Keeper->Keeps = false;
        EXPECT_EQ(GetFocus(), Keeper->Handle());
        EXPECT_EQ(Form->ActiveControl(), Keeper);
        EXPECT_EQ(TTestBox::SharedLog(), std::vector<std::string>{});
    }
}

// A window inside a control (a combo box's edit) may hold the keyboard while the form names
// the control: asked for the focus, the control leaves it there.
TEST_F(FocusTest, AControlWhoseInnerWindowHasTheKeyboardLeavesItThereWhenAskedForTheFocus)
{
    HWND Inner = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 30, 20, B->Handle(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    B->SetFocus();
    ::SetFocus(Inner);
    Pump();
    TTestBox::SharedLog().clear();
    B->SetFocus();
    Pump();
    EXPECT_EQ(GetFocus(), Inner);
    EXPECT_EQ(Form->ActiveControl(), B);
    EXPECT_EQ(TTestBox::SharedLog(), std::vector<std::string>{});
    DestroyWindow(Inner);
}

// The exit and enter handlers are the caller's code: one may free the control that loses the
// focus, the one that gains it, or their form. The walk of the focus touches none of them
// once freed, and the focus stays with what is left. The freed form keeps its old state, as
// it does in the program, so that the walk takes the path it would take there.
TEST(Focus, AControlOrFormFreedByAnExitOrEnterHandlerIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { LeftFreesItself, EnteredFreesItself, LeftFreesTheForm, EnteredFreesTheForm };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the control left frees itself", LeftFreesItself},
                                                      {"the control entered frees itself", EnteredFreesItself},
                                                      {"the control left frees the form", LeftFreesTheForm},
                                                      {"the control entered frees the form", EnteredFreesTheForm}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TForm* Form = MakeForm(300, 100);
        TTestBox* Left = Place<TTestBox>(Form, 10, 10, 40, 30, "Left");
        TTestBox* Entered = Place<TTestBox>(Form, 60, 10, 40, 30, "Entered");
        TTestBox* Other = Place<TTestBox>(Form, 110, 10, 40, 30, "Other");
        Form->Show();
        Pump();
        Left->SetFocus();
        ASSERT_TRUE(Left->Focused());
        int FormEntered = 0;
        Form->OnEnter = [&FormEntered](TObject*) { ++FormEntered; };
        {
            TFreedMemoryWatch Watch(fmKeepContents);
            switch (FreedBy) {
            case LeftFreesItself: Left->OnExit = FreeingHandler(Left); break;
            case EnteredFreesItself: Entered->OnEnter = FreeingHandler(Entered); break;
            case LeftFreesTheForm: Left->OnExit = FreeingHandler(Form); break;
            case EnteredFreesTheForm: Entered->OnEnter = FreeingHandler(Form); break;
            }
            Entered->SetFocus();
        }
        switch (FreedBy) {
        case LeftFreesItself:
            EXPECT_EQ(Left, nullptr);
            EXPECT_TRUE(Entered->Focused());
            EXPECT_EQ(FormEntered, 0);
            break;
        case EnteredFreesItself:
            EXPECT_EQ(Entered, nullptr);
            EXPECT_FALSE(Left->Focused());
            EXPECT_FALSE(Other->Focused());
            break;
        default: EXPECT_EQ(Form, nullptr);
        }
        FreeObject(Form);
    }
}
