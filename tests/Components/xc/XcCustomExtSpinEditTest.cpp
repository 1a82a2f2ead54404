// The spin edit: stepping the text by buttons, keys and wheel within the bounds, and
// committing the text to Value when the focus leaves or SetValue is called.
#include "Components/xc/XcCustomExtSpinEdit.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcCurrencySettings.h"
#include "Components/xc/XcExtSpinEdit.h"
#include "Components/xc/XcSpinButton.h"
#include "XcApplicationFixture.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {

class XcCustomExtSpinEdit : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // The float cases below type "1.5" and "10.1", which parse only with this separator.
        FormatSettings().DecimalSeparator = '.';
        Form = MakeForm(300, 100);
        Spin = ::Place<TXcExtSpinEdit>(Form, 10, 10, 120, 21, "Spin");
        Other = ::Place<TXcExtSpinEdit>(Form, 10, 40, 120, 21, "Other");
        // These give the bounds 1 to 512 that the cases below step and clamp against.
        Spin->SetMinMaxValue(1, 1);
        Spin->SetMinMaxValue(2, 512);
        Form->Show();
        // LeaveEdit and the commits need Spin to hold the focus first, and Pump lets the focus
        // messages arrive.
        Spin->SetFocus();
        Pump();
    }
    void TearDown() override
    {
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    // Perform hands the key down straight to the edit's own handler. No WM_CHAR follows it, and
    // the real keyboard state is not touched.
    void Key(uint16_t Code) { Spin->Perform(WM_KEYDOWN, Code, 0); }
    // WM_MOUSEWHEEL carries the delta in the high word of wParam. WHEEL_DELTA is one notch, so
    // Wheel(-WHEEL_DELTA) is one notch down.
    void Wheel(int Delta) { Spin->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, Delta), 0); }
    // Spin takes the focus first so that moving it to Other always makes Spin lose it. That is
    // when the typed text is committed to Value.
    void LeaveEdit()
    {
        Spin->SetFocus();
        Pump();
        Other->SetFocus();
        Pump();
    }

    // The fixed start values, whatever the user's locale; put back after the test.
    TFormatSettingsScope Pinned;
    TForm* Form = nullptr;
    TXcExtSpinEdit* Spin = nullptr;
    TXcExtSpinEdit* Other = nullptr;
};

}  // namespace

TEST_F(XcCustomExtSpinEdit, StartsAsAnIntegerZeroWithAnUpDownButtonAtTheRight)
{
    EXPECT_EQ(Spin->EditType(), ntInteger);
    EXPECT_EQ(Spin->MaskType(), 0);
    EXPECT_EQ(Other->Text(), "0");
    EXPECT_EQ(Other->MinValue(), 0);
    EXPECT_EQ(Other->MaxValue(), 100);
    EXPECT_EQ(Spin->Value(), 0);
    TXcSpinButton* Button = Spin->SpinButton();
    EXPECT_EQ(Button->Parent(), Spin);
    EXPECT_EQ(Button->Owner(), Spin);
    EXPECT_EQ(Button->Buttons(), (TXcSpinButtons{sbUp, sbDown}));
    const TRect& Inner = Spin->InnerRect();
    // The button is square, as wide as the inner rectangle is high, and sits one pixel right of
    // that rectangle.
    EXPECT_EQ(Button->Width(), Inner.Bottom - Inner.Top);
    EXPECT_EQ(Button->Left(), Inner.Right + 1);
    Spin->SetSpinBtnWidth(0, 9);
    EXPECT_EQ(Button->Width(), 9);
    // After its width is set, the button keeps its place beside the inner rectangle.
    EXPECT_EQ(Button->Left(), Spin->InnerRect().Right + 1);
    EXPECT_EQ(Spin->SpinBtnColor(2), clNone);
}

TEST_F(XcCustomExtSpinEdit, SetValueHoldsTheBoundsThatAreOn)
{
    const struct {
        bool InfiniteMax;
        bool InfiniteMin;
        double Given;
        double Value;
        const char* Text;
    } Cases[]{
        {false, false, 600, 512, "512"}, {true, false, 600, 600, "600"},
        {false, false, -5, 1, "1"},      {false, true, -5, -5, "-5"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Setting 7 first gives every case a Value different from Given, because setting the
        // current Value again leaves the text as it is (see the next test).
        Spin->SetValue(2, 7);
        Spin->SetInfiniteMax(C.InfiniteMax);
        Spin->SetInfiniteMin(C.InfiniteMin);
        // With bounds 1 to 512, 600 is held at 512 unless InfiniteMax is on, and -5 is held at 1
        // unless InfiniteMin is on.
        Spin->SetValue(2, C.Given);
        EXPECT_EQ(Spin->Value(), C.Value);
        EXPECT_EQ(Spin->Text(), C.Text);
    }
}

TEST_F(XcCustomExtSpinEdit, SetValueOfTheCurrentValueLeavesTypedText)
{
    Spin->SetValue(2, 12);
    Spin->SetText("34");
    // Value is already 12, so this call leaves the typed "34" in place.
    Spin->SetValue(2, 12);
    EXPECT_EQ(Spin->Text(), "34");
    // Only the call with 2 reaches Value; this one leaves it at 12.
    Spin->SetValue(1, 40);
    EXPECT_EQ(Spin->Value(), 12);
}

TEST_F(XcCustomExtSpinEdit, IntegerStepsStopAtTheBounds)
{
    const struct {
        const char* Start;
        uint16_t Key;
        const char* Text;
    } Cases[]{
        {"511", VK_UP, "512"},  {"512", VK_UP, "512"},    {"2", VK_DOWN, "1"},      {"1", VK_DOWN, "1"},
        {"5", VK_PRIOR, "15"},  {"505", VK_PRIOR, "512"}, {"30", VK_NEXT, "20"},    {"8", VK_NEXT, "1"},
    };
    // The arrows step by 1 and the page keys by 10. "5" with Page Up gives "15". "505" would give
    // 515 and is held at 512, and "8" with Page Down would give -2 and is held at 1.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Start) + " key " + std::to_string(C.Key));
        Spin->SetText(C.Start);
        Key(C.Key);
        EXPECT_EQ(Spin->Text(), C.Text);
    }
    Spin->SetText("40");
    // Each notch steps once, so two notches down from 41 give 39.
    Wheel(WHEEL_DELTA);
    EXPECT_EQ(Spin->Text(), "41");
    Wheel(-WHEEL_DELTA);
    Wheel(-WHEEL_DELTA);
    EXPECT_EQ(Spin->Text(), "39");
}

TEST_F(XcCustomExtSpinEdit, EachRealWheelNotchStepsOnce)
{
    // Real input reaches only the foreground window, so the form is brought to the front first.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Spin->SetFocus();
    Spin->SetText("40");
    WheelAt(Spin->Handle(), {5, 5}, 1);
    EXPECT_EQ(Spin->Text(), "41");
    // A count of -2 is two notches down, taking 41 to 39.
    WheelAt(Spin->Handle(), {5, 5}, -2);
    EXPECT_EQ(Spin->Text(), "39");
}

TEST_F(XcCustomExtSpinEdit, ARealPointerShowsAnArrowHotOnlyWhileItRestsOnIt)
{
    TXcSpinButton* Button = Spin->SpinButton();
    struct TCase {
        const char* Way;
        bool FromTheText;
        std::function<void()> Leave;
    };
    // Each case enters the up arrow from its own place and leaves it by Leave, so the hot state
    // must be dropped whichever way the pointer goes.
    const TCase Cases[] = {
        {"in from outside, off the program", false, [] { RestAway(); }},
        {"in from outside, onto the form", false, [this] { RestBeside(Spin); }},
        {"in from outside, onto the edit's text", false,
         [this] {
             RestOn(Spin, {5, 5});
         }},
        {"in from the edit's text, off the program", true, [] { RestAway(); }},
    };
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        // Every case starts with the pointer off the program, so no hot state carries over from
        // the case before.
        RestAway();
        if (C.FromTheText)
            RestOn(Spin, {5, 5});
        // Half the button's width across and 3 pixels down lies on the up arrow.
        RestOn(Button, {Button->Width() / 2, 3});
        EXPECT_EQ(Button->ButtonState(sbUp), SpinHot);
        // The painted look must match the state, not only the state field.
        EXPECT_TRUE(ShowsItsCurrentLook(Button));
        C.Leave();
        EXPECT_EQ(Button->ButtonState(sbUp), SpinNormal);
        EXPECT_TRUE(ShowsItsCurrentLook(Button));
    }
}

TEST_F(XcCustomExtSpinEdit, AFractionStepsWhenTheCaretStandsAfterTheSeparator)
{
    Spin->SetEditType(ntFloat);
    const struct {
        int Caret;
        uint16_t Key;
        const char* Text;
    } Cases[]{{3, VK_UP, "1.6"}, {2, VK_UP, "2.5"}, {4, VK_DOWN, "1.4"}, {1, VK_DOWN, "1"}};
    // On "1.5", a caret at 3 (after the 5) or past the end at 4 steps the tenths, giving 1.6 and
    // 1.4. At 2, between the separator and the 5, the whole step applies and gives 2.5. At 1, 1.5
    // - 1 = 0.5 is held at the minimum 1.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Spin->SetText("1.5");
        Spin->SetCursorPos(C.Caret);
        Key(C.Key);
        EXPECT_EQ(Spin->Text(), C.Text);
    }
}

TEST_F(XcCustomExtSpinEdit, ReadOnlyStopsSteppingAndADisabledEditorStillSteps)
{
    Spin->SetText("5");
    // Read-only blocks all three ways of stepping: the key, the wheel and a direct click of the up
    // button.
    Spin->SetReadOnly(true);
    Key(VK_UP);
    Wheel(WHEEL_DELTA);
    Spin->SpinBtnUpClick(Spin->SpinButton());
    EXPECT_EQ(Spin->Text(), "5");
    Spin->SetReadOnly(false);
    // A disabled editor refuses typed characters but still steps on keys.
    Spin->SetEditorEnabled(false);
    Spin->SetCursorPos(2);
    Spin->Perform(WM_CHAR, '7', 0);
    EXPECT_EQ(Spin->Text(), "5");
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "6");
}

TEST_F(XcCustomExtSpinEdit, SteppingChangesTheTextAndLeavingCommitsIt)
{
    int Ups = 0;
    // Only the button click raises this handler and the key does not, so the count is 1 after
    // both.
    Spin->OnSpinBtnUpClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Spin);
        ++Ups;
    };
    Spin->SetValue(2, 10);
    Spin->SpinBtnUpClick(Spin->SpinButton());
    Key(VK_UP);
    EXPECT_EQ(Ups, 1);
    EXPECT_EQ(Spin->Text(), "12");
    // Stepping changes only Text; Value keeps 10 until the focus leaves.
    EXPECT_EQ(Spin->Value(), 10);
    LeaveEdit();
    EXPECT_EQ(Spin->Value(), 12);
    // On leaving, 900 is held at the maximum 512, and the text is rewritten to match.
    Spin->SetText("900");
    LeaveEdit();
    EXPECT_EQ(Spin->Value(), 512);
    EXPECT_EQ(Spin->Text(), "512");
}

TEST_F(XcCustomExtSpinEdit, IntegerTextsFromFormatValueAndSteppingAgreeWithin32Bits)
{
    Spin->SetInfiniteMax(true);
    Spin->SetInfiniteMin(true);
    // With both bounds off, the only limit is the 32-bit range, so stepping up from its top leaves
    // the text as it is.
    Spin->SetText("2147483647");
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "2147483647");
    // FormatValue clamps to that range and drops a fraction toward zero, so -7.9 gives -7.
    EXPECT_EQ(Spin->FormatValue(1e10), "2147483647");
    EXPECT_EQ(Spin->FormatValue(-1e10), "-2147483648");
    EXPECT_EQ(Spin->FormatValue(-7.9), "-7");
    // The suffix follows the shown number and is kept through stepping.
    Spin->SetSuffix(" ch");
    Spin->SetValue(2, 42);
    EXPECT_EQ(Spin->Text(), "42 ch");
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "43 ch");
}

TEST_F(XcCustomExtSpinEdit, ACurrencyCommitKeepsTheEditsOwnAmountForm)
{
    Spin->SetEditType(ntCurrency);
    Spin->SetSuffix(" net");
    // FormatAmount is given the amount in ten-thousandths, so 12.5 becomes 125000.
    EXPECT_EQ(Spin->FormatValue(12.5), Spin->CurrencySettings()->FormatAmount(125000));
    Spin->SetFloatValue(12.5);
    const std::string Shown = Spin->Text();
    // Committing reads the amount back and leaves the currency text exactly as it was shown.
    LeaveEdit();
    EXPECT_EQ(Spin->Value(), 12.5);
    EXPECT_EQ(Spin->Text(), Shown);
    // The default step of 1 takes 12.5 to 13.5.
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), Spin->FormatValue(13.5));
}

TEST_F(XcCustomExtSpinEdit, ABoundThatIsOffOrBeyond64BitsLetsEveryStepThrough)
{
    const struct {
        double Max;
        bool InfiniteMax;
        double Min;
        bool InfiniteMin;
        double Step;
        const char* Start;
        uint16_t Key;
        const char* Text;
    } Cases[]{
        {1e300, true, 1, false, 1, "5", VK_UP, "6"},
        {1e300, false, 1, false, 1, "5", VK_UP, "6"},
        {512, false, -1e300, true, 1, "5", VK_DOWN, "4"},
        {512, false, -1e300, false, 1, "5", VK_DOWN, "4"},
        {1e300, false, 1, false, 1, "2147483647", VK_UP, "2147483647"},
        {512, false, 1, false, 1e19, "5", VK_UP, "512"},
        {512, true, 1, false, 1e19, "5", VK_UP, "2147483647"},
        {512, false, 1, false, 1e19, "5", VK_DOWN, "1"},
        {512, false, 1, true, 1e300, "5", VK_DOWN, "-2147483648"},
    };
    // A bound beyond the 64-bit range, on or off, must not stop a step or throw while converting.
    // The text itself stays within 32 bits, so "2147483647" does not step up. A 1e19 step is held
    // at 512 or at 1 when that bound is on, and at the 32-bit limit when it is off.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Start) + " key " + std::to_string(C.Key) + " max " + std::to_string(C.Max));
        // Both bounds, both flags and the step are set in every case, so nothing leaks from the
        // case before.
        Spin->SetMinMaxValue(2, C.Max);
        Spin->SetMinMaxValue(1, C.Min);
        Spin->SetInfiniteMax(C.InfiniteMax);
        Spin->SetInfiniteMin(C.InfiniteMin);
        Spin->SetStep(C.Step);
        Spin->SetText(C.Start);
        EXPECT_NO_THROW(Key(C.Key));
        EXPECT_EQ(Spin->Text(), C.Text);
    }
    // Loading with a minimum of -1e300 must keep that bound rather than throw.
    Spin->SetMinMaxValue(1, -1e300);
    EXPECT_NO_THROW(Spin->Loaded());
    EXPECT_EQ(Spin->MinValue(), -1e300);
}

TEST_F(XcCustomExtSpinEdit, AFloatEditStepsToValuesBeyond64Bits)
{
    Spin->SetEditType(ntFloat);
    Spin->SetInfiniteMax(true);
    Spin->SetInfiniteMin(true);
    // A float edit has no 32-bit limit, so 0 + 1e300 shows as "1E300".
    Spin->SetStep(1e300);
    Spin->SetText("0");
    Key(VK_UP);
    EXPECT_EQ(Spin->Text(), "1E300");
    LeaveEdit();
    EXPECT_EQ(Spin->Value(), 1e300);
    // Two downs go from 1e300 to 0 and then to -1e300.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Spin->Text(), "-1E300");
}

TEST_F(XcCustomExtSpinEdit, ACurrencyValueIsHeldWithinWhatItsTextShows)
{
    Spin->SetEditType(ntCurrency);
    Spin->SetInfiniteMax(true);
    Spin->SetInfiniteMin(true);
    const struct {
        double Given;
        double Value;
    } Cases[]{{1e15, 9.2e14},
              {-1e15, -9.2e14},
              {1e300, 9.2e14},
              {123.25, 123.25},
              {std::numeric_limits<double>::quiet_NaN(), 123.25},
              {std::numeric_limits<double>::infinity(), 123.25}};
    // Amounts are held within ±9.2e14, what the currency text can show. NaN and infinity leave the
    // Value of the case before, so the 123.25 case must come just ahead of them.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Given);
        EXPECT_NO_THROW(Spin->SetValue(2, C.Given));
        EXPECT_EQ(Spin->Value(), C.Value);
        EXPECT_EQ(Spin->GetCurrencyValue(), C.Value);
    }
    // A 1e15 step up from 0 is held at 9.2e14.
    Spin->SetStep(1e15);
    Spin->SetValue(2, 0);
    EXPECT_NO_THROW(Key(VK_UP));
    // GetCurrencyValue already gives the stepped amount, while Value is checked only after the
    // focus leaves.
    EXPECT_EQ(Spin->GetCurrencyValue(), 9.2e14);
    LeaveEdit();
    EXPECT_EQ(Spin->Value(), 9.2e14);
}

TEST_F(XcCustomExtSpinEdit, ShiftWithTheSteppingKeysMovesOnlyTheCaret)
{
    // Shift is down while the step is given, and let go after it.
    auto WithShift = [&](const std::function<void()>& Step) {
        // The keyboard state is set as well as the key message, so a query of Shift's state sees
        // it held down during Step.
        BYTE Keys[256];
        GetKeyboardState(Keys);
        Keys[VK_SHIFT] = 0x80;
        SetKeyboardState(Keys);
        Spin->Perform(WM_KEYDOWN, VK_SHIFT, 0);
        Step();
        Keys[VK_SHIFT] = 0;
        SetKeyboardState(Keys);
        Spin->Perform(WM_KEYUP, VK_SHIFT, 0);
    };
    const struct {
        uint16_t Key;
        const char* Text;
    } Cases[]{{VK_UP, "16"}, {VK_DOWN, "14"}, {VK_PRIOR, "25"}, {VK_NEXT, "5"}, {0, "16"}};
    // With Shift down, each key and the wheel (Key 0) still step 15 as they would without it. The
    // caret stays at 2 and no text is selected.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Spin->SetText("15");
        Spin->SetCursorPos(2);
        WithShift([&] { C.Key ? Key(C.Key) : Wheel(WHEEL_DELTA); });
        EXPECT_EQ(Spin->Text(), C.Text);
        EXPECT_EQ(Spin->CursorPos(), 2);
        EXPECT_EQ(Spin->SelLength(), 0);
    }
}

TEST_F(XcCustomExtSpinEdit, TextsFollowTheEditsBaseAcrossCommits)
{
    const struct {
        TXcNumberType Type;
        int Radix;
        double Value;
        const char* Text;
    } Cases[]{{ntInteger, 16, 26, "1A"}, {ntFloat, 2, 2.5, "10.1"}, {ntInteger, 10, 26, "26"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Type and radix are set before SetValue, so the text comes in the new base: 26 is "1A" in
        // base 16, and 2.5 is "10.1" in base 2.
        Spin->SetEditType(C.Type);
        Spin->SetRadix(C.Radix);
        Spin->SetValue(2, C.Value);
        EXPECT_EQ(Spin->Text(), C.Text);
        // Two commits in a row must read the base's text back to the same value and the same text.
        LeaveEdit();
        LeaveEdit();
        EXPECT_EQ(Spin->Value(), C.Value);
        EXPECT_EQ(Spin->Text(), C.Text);
        // Going back to 0 makes the next case's SetValue differ from the current Value, so the
        // text is rewritten.
        Spin->SetValue(2, 0);
    }
}

// The spin edit goes on after the text's change as an arrow of its button is clicked, a
// stepping key pressed, the wheel turned, and as the focus leaves with a lone minus cleared, a
// value held at a bound or an amount committed; and after taking the focus as an arrow is
// clicked. An OnChange (or OnEnter) that frees the edit, or its form with it, is called once,
// and the edit is touched no more. The keys, the pointer and the wheel are the real ones.
TEST_F(XcCustomExtSpinEdit, AnEditFreedByTheChangeOfItsSteppedOrCommittedNumberIsNotUsedAfterwards)
{
    // Each case holds the edit type and starting text, whether RangeCheck is on, the real input
    // that makes the change, and whether OnEnter rather than OnChange runs the handler.
    struct TCase {
        const char* Name;
        TXcNumberType Type;
        const char* Text;
        bool RangeCheck;
        std::function<void(TXcExtSpinEdit*)> Change;
        bool FreedOnEnter = false;
    };
    // Clicks through the edit's window at the button's middle across, 3 pixels inside its top edge
    // for up or its bottom edge for down.
    const auto ClickArrow = [](TXcExtSpinEdit* E, bool Up) {
        TXcSpinButton* B = E->SpinButton();
        ClickAt(E->Handle(), {B->Left() + B->Width() / 2, Up ? B->Top() + 3 : B->Top() + B->Height() - 3});
    };
    const TCase Cases[] = {
        {"the up arrow clicked", ntInteger, "40", false, [&](TXcExtSpinEdit* E) { ClickArrow(E, true); }},
        {"the down arrow clicked", ntFloat, "40.5", false, [&](TXcExtSpinEdit* E) { ClickArrow(E, false); }},
        {"Up", ntInteger, "40", false, [](TXcExtSpinEdit*) { PressKey(VK_UP); }},
        {"Down at the lower bound of a float", ntFloat, "1.5", false, [](TXcExtSpinEdit*) { PressKey(VK_DOWN); }},
        {"Page Up", ntFloatFixed, "40.00", false, [](TXcExtSpinEdit*) { PressKey(VK_PRIOR); }},
        {"a wheel notch", ntInteger, "40", false,
         [](TXcExtSpinEdit* E) {
             WheelAt(E->Handle(), {5, 5}, 1);
         }},
        {"an amount above the range committed as the focus leaves", ntCurrency, "600", false,
         [](TXcExtSpinEdit*) { PressKey(VK_TAB); }},
        {"a lone minus cleared as the focus leaves", ntInteger, "-", false, [](TXcExtSpinEdit*) { PressKey(VK_TAB); }},
        {"a number held at its bound as the focus leaves", ntFloat, "600", true,
         [](TXcExtSpinEdit*) { PressKey(VK_TAB); }},
        {"OnEnter as the up arrow clicked takes the focus", ntInteger, "40", false,
         [&](TXcExtSpinEdit* E) { ClickArrow(E, true); }, true},
    };
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const TCase& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            // A fresh form is made for each run, since the handler frees the edit or the form.
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = ::Place<TXcExtSpinEdit>(Owner, 10, 10, 120, 21, "Doomed");
            auto* Next = ::Place<TXcExtSpinEdit>(Owner, 10, 40, 120, 21, "Next");
            Doomed->SetEditType(C.Type);
            // Two decimals give the "40.00" of the fixed float case.
            Doomed->SetDecimals(2);
            Doomed->SetMinMaxValue(1, 1);
            Doomed->SetMinMaxValue(2, 512);
            // Only the held-at-bound case turns RangeCheck on, so its 600 is held at 512 as the
            // focus leaves.
            Doomed->SetRangeCheck(C.RangeCheck);
            Owner->Show();
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Pump();
            Doomed->SetText(C.Text);
            // Caret 1 lies in the whole part, so float texts step by the whole step.
            Doomed->SetCursorPos(1);
            // In the OnEnter case the focus moves away first, so clicking the arrow brings it back
            // and raises OnEnter.
            if (C.FreedOnEnter) {
                Next->SetFocus();
                Pump();
            }
            int Calls = 0;
            // Calls counts the handler's runs. After the change the test expects exactly one run
            // and Doomed set to nullptr.
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                if (C.FreedOnEnter)
                    Doomed->OnEnter = Handler;
                else
                    Doomed->OnChange = Handler;
                // Both the change and the pump that delivers its real input run within the watch's
                // scope.
                C.Change(Doomed);
                Pump();
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}
