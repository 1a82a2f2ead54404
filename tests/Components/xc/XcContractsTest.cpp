// What the program's field editors, property frames, floating browser and box screens
// rely on in the library, each through the members they use: the check-list combo box
// and its list, the drop-down and its keys, the calendar edit, the mask edit's kind, text
// and destruction, the panels, the spin edit's value and bounds, and the check box.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcCalendarEdit.h"
#include "Components/xc/XcCheckBox.h"
#include "Components/xc/XcCheckListComboBox.h"
#include "Components/xc/XcCustomPanel.h"
#include "Components/xc/XcExtSpinEdit.h"
#include "Components/xc/XcSplt.h"
#include "Components/xc/core/XcDateFormat.h"
#include "platform/core/DateTime.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/platform/ControlsFixture.h"

namespace {

// The combo's closing steps, called as the field editor calls them.
class TClosableCombo : public TXcCheckListComboBox {
    // The using-declarations make the protected accept and cancel steps public, so the tests can
    // call them directly.
    TARN_CLASS(TClosableCombo, TXcCheckListComboBox)
public:
    using TXcCheckListComboBox::TXcCheckListComboBox;
    using TXcCheckListComboBox::DropDownAccept;
    using TXcCheckListComboBox::DropDownCancel;
};

class XcContracts : public XcApplicationFixture {
protected:
    // Each test gets a 400 x 300 form that is shown and pumped before any control is placed on it.
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(400, 300);
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        // Freeing the form at teardown also frees the controls the tests placed on it.
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    TClosableCombo* PlaceCombo(const std::vector<std::string>& Texts)
    {
        auto* Combo = ::Place<TClosableCombo>(Form, 10, 10, 140, 21);
        // The item list is a temporary that is freed right after SetItems, so the combo must keep
        // its own copy of the texts.
        TStringList* Items = New<TStringList>();
        for (const std::string& S : Texts)
            Items->Add(S);
        Combo->SetItems(Items);
        Items->Free();
        return Combo;
    }
    TXcExtSpinEdit* PlaceSpinEdit(double Min, double Max)
    {
        auto* Spin = ::Place<TXcExtSpinEdit>(Form, 10, 40, 100, 21);
        // The first argument picks the bound: 1 for the minimum and 2 for the maximum, as MinValue
        // and MaxValue confirm.
        Spin->SetMinMaxValue(1, Min);
        Spin->SetMinMaxValue(2, Max);
        return Spin;
    }

    TForm* Form = nullptr;
};

}  // namespace

TEST_F(XcContracts, TheCheckListComboGivesItsListItemsTicksAndClosingSteps)
{
    // Taken before the combo is placed, so after it is freed the form's component count must be
    // back to this value.
    const int Owned = Form->ComponentCount();
    TClosableCombo* Combo = PlaceCombo({"a", "b", "c"});
    EXPECT_EQ(Combo->MaskType(), 9) << "built in code it is free text";
    std::vector<std::string> Log;
    Combo->OnDropDownAccept = [&](TObject*) { Log.push_back("accept"); };
    Combo->OnDropDownCancel = [&](TObject*) { Log.push_back("cancel"); };
    ASSERT_NE(Combo->GetListBox(), nullptr);
    ASSERT_EQ(Combo->Items()->Count(), 3);
    EXPECT_EQ(Combo->Items()->Strings(2), "c");

    // Ticks set on the combo show up in its list box, one index at a time.
    Combo->SetChecked(2, true);
    EXPECT_TRUE(Combo->GetChecked(2));
    EXPECT_TRUE(Combo->GetListBox()->GetChecked(2));
    EXPECT_FALSE(Combo->GetListBox()->GetChecked(0));
    Combo->SetChecked(0, true);
    EXPECT_TRUE(Combo->GetListBox()->GetChecked(0));

    Log.clear();
    // Accept writes the ticked items into the text in list order, joined by ", ": a and c ticked
    // give "a, c".
    Combo->DropDownAccept();
    EXPECT_EQ(Combo->Text(), "a, c");
    EXPECT_EQ(Log, std::vector<std::string>{"accept"});
    Combo->SetChecked(0, false);
    Log.clear();
    Combo->DropDownCancel();
    // The cancel step raises OnDropDownAccept before OnDropDownCancel.
    EXPECT_EQ(Log, (std::vector<std::string>{"accept", "cancel"}));
    EXPECT_EQ(Combo->Text(), "c") << "a cancel keeps the ticks";
    // The untick made before cancelling is kept, and the text is rebuilt from the remaining tick.
    EXPECT_FALSE(Combo->GetChecked(0));
    EXPECT_TRUE(Combo->GetChecked(2));

    Combo->Free();
    EXPECT_EQ(Form->ComponentCount(), Owned);
}

TEST_F(XcContracts, DropDownOpensTheListAndTheCombosKeysReachIt)
{
    TClosableCombo* Combo = PlaceCombo({"a", "b", "c"});
    // DropDown toggles the list: this first call opens it.
    Combo->DropDown(nullptr);
    ASSERT_TRUE(Combo->DroppedDown());
    EXPECT_TRUE(Combo->GetListBox()->Visible());
    Combo->GetListBox()->SetItemIndex(0);
    // With the list open and item 0 selected, Down moves the selection to 1 and leaves the list
    // open.
    SendMessageA(Combo->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_TRUE(Combo->DroppedDown());
    EXPECT_EQ(Combo->GetListBox()->ItemIndex(), 1) << "keys move in the open list";
    Combo->DropDown(nullptr);
    EXPECT_FALSE(Combo->DroppedDown()) << "a second call closes it";
    EXPECT_FALSE(Combo->GetListBox()->Visible());

    TClosableCombo* Closed = PlaceCombo({"a"});
    // The closed combo is focused before the key is sent.
    Closed->SetFocus();
    SendMessageA(Closed->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_TRUE(Closed->DroppedDown()) << "Down opens a closed list";
}

TEST_F(XcContracts, TheCalendarEditIsADateEditOnceLoaded)
{
    auto* Edit = ::Place<TXcCalendarEdit>(Form, 10, 10, 140, 21);
    // Loaded is called by hand, as form loading would call it, and only after it does the edit
    // report kind 6.
    Edit->Loaded();
    EXPECT_EQ(Edit->MaskType(), 6);
    const TDateTime Day = EncodeDate(2024, 2, 29);
    // A leap day makes a round trip through the text, which is formatted by the edit's own
    // DateSettings.
    Edit->SetDate(Day);
    EXPECT_EQ(Edit->Text(), Edit->DateSettings()->FormatEditDate(Day));
    EXPECT_EQ(Edit->GetDate(), Day);
    EXPECT_EQ(Edit->MaskType(), 6);
}

TEST_F(XcContracts, TheMaskEditTakesItsKindAndTextAndGoesCleanly)
{
    auto* Edit = ::Place<TXcCustomMaskEdit>(Form, 10, 10, 140, 21);
    Edit->SetMaskType(0);
    EXPECT_EQ(Edit->MaskType(), 0);
    // A fresh edit of kind 0 shows "0" before any text is set.
    EXPECT_EQ(Edit->Text(), "0");
    // Naming TXcCustomEdit calls that class's setter directly and skips any override in the mask
    // edit.
    Edit->TXcCustomEdit::SetText("42");
    EXPECT_EQ(Edit->Text(), "42");
    Edit->SetMaskType(9);
    Edit->TXcCustomEdit::SetText("free text");
    EXPECT_EQ(Edit->Text(), "free text");

    const int Children = Form->ControlCount();
    Edit->Free();
    // Destroying the edit must also detach it from its parent, so the form's control count drops
    // by one.
    EXPECT_EQ(Form->ControlCount(), Children - 1);
}

TEST_F(XcContracts, ACustomPanelAndEveryPanelDerivedFromItHoldTheControlsPlacedOnThem)
{
    auto* Plain = ::Place<TXcCustomPanel>(Form, 0, 0, 200, 100);
    auto* Bevelled = ::Place<TXcCustomBevelPanel>(Form, 0, 100, 200, 100);
    // The bevel panel is cast up so that both panels go through the same base-type checks; each
    // gets a fresh check box as its only child.
    for (TXcCustomPanel* Panel : {Plain, static_cast<TXcCustomPanel*>(Bevelled)}) {
        SCOPED_TRACE(Panel->ClassName());
        auto* Box = ::Place<TXcCheckBox>(Panel, 4, 4, 80, 17);
        EXPECT_TRUE(Is<TXcCustomPanel>(Panel));
        ASSERT_EQ(Panel->ControlCount(), 1);
        EXPECT_EQ(Panel->Controls(0), Box);
    }
}

TEST_F(XcContracts, TheSplitterPanelPlacesItsPanesWithinIt)
{
    auto* Panel = ::Place<TXcSplitterPanel>(Form, 0, 0, 400, 300);
    auto* First = New<TXcSplitterPane>(Form);
    // The panes are owned by the form, but joining the splitter panel must make that panel their
    // parent.
    First->SetSplitterPanel(Panel);
    auto* Second = New<TXcSplitterPane>(Form);
    Second->SetSplitterPanel(Panel);
    // Layout runs here and the pump lets it finish before the pane positions are read.
    Panel->UpdateSplitter();
    Pump();
    ASSERT_EQ(Panel->PaneCount(), 2);
    EXPECT_EQ(Panel->Pane(0), First);
    EXPECT_EQ(Panel->Pane(1), Second);
    const TRect Client = Panel->ClientRect();
    for (TXcSplitterPane* Pane : {First, Second}) {
        SCOPED_TRACE(Pane->PaneIndex());
        EXPECT_EQ(Pane->Parent(), Panel);
        EXPECT_GT(Pane->Width(), 0);
        EXPECT_GT(Pane->Height(), 0);
        EXPECT_GE(Pane->Left(), Client.Left);
        EXPECT_GE(Pane->Top(), Client.Top);
        EXPECT_LE(Pane->Left() + Pane->Width(), Client.Right);
        EXPECT_LE(Pane->Top() + Pane->Height(), Client.Bottom);
    }
    const TRect A = First->BoundsRect();
    const TRect B = Second->BoundsRect();
    // Two rectangles do not overlap when one lies wholly above, below, left of or right of the
    // other.
    EXPECT_TRUE(A.Bottom <= B.Top || B.Bottom <= A.Top || A.Right <= B.Left || B.Right <= A.Left) << "no overlap";
}

TEST_F(XcContracts, TheSpinEditsValueAndBoundsAreFractional)
{
    TXcExtSpinEdit* Spin = PlaceSpinEdit(0.5, 10.25);
    Spin->SetValue(2, 3.75);
    // Bounds of 0.5 and 10.25 come back exactly, without rounding to whole numbers.
    EXPECT_EQ(Spin->MinValue(), 0.5);
    EXPECT_EQ(Spin->MaxValue(), 10.25);
    EXPECT_EQ(Spin->Value(), 3.75);
}

TEST_F(XcContracts, ABoundCrossingTheOtherMovesItAndLeavesTheValue)
{
    TXcExtSpinEdit* Spin = PlaceSpinEdit(0, 10);
    Spin->SetValue(2, 5);
    // A minimum of 20, above the maximum of 10, drags the maximum up to 20, and the value 5 stays
    // even though it is now out of range.
    Spin->SetMinMaxValue(1, 20);
    EXPECT_EQ(Spin->MinValue(), 20);
    EXPECT_EQ(Spin->MaxValue(), 20);
    EXPECT_EQ(Spin->Value(), 5);
    // In the same way, a maximum of 1, below the minimum of 20, drags the minimum down to 1.
    Spin->SetMinMaxValue(2, 1);
    EXPECT_EQ(Spin->MinValue(), 1);
    EXPECT_EQ(Spin->MaxValue(), 1);
    EXPECT_EQ(Spin->Value(), 5);
}

TEST_F(XcContracts, ANewValueIsClampedUnlessTheBoundIsInfiniteAndShown)
{
    struct TCase {
        double Value;
        bool InfiniteMin;
        bool InfiniteMax;
        double Stored;
        const char* Shown;
    };
    // Within bounds the value is kept; 50 clamps to 10 and -5 to 0; an infinite maximum keeps 50
    // and an infinite minimum keeps -5, and the text shows what was stored.
    const TCase Cases[] = {
        {7, false, false, 7, "7"},     {50, false, false, 10, "10"}, {-5, false, false, 0, "0"},
        {50, false, true, 50, "50"},   {-5, true, false, -5, "-5"},
    };
    TXcExtSpinEdit* Spin = PlaceSpinEdit(0, 10);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Value);
        Spin->SetInfiniteMin(C.InfiniteMin);
        Spin->SetInfiniteMax(C.InfiniteMax);
        // The value is reset to 3 first so that every case is a real change; setting a value the
        // edit already holds does not rewrite the text.
        Spin->SetValue(2, 3);
        Spin->SetValue(2, C.Value);
        EXPECT_EQ(Spin->Value(), C.Stored);
        EXPECT_EQ(Spin->Text(), C.Shown);
    }
    // The value it holds already is not shown again.
    Spin->TXcCustomEdit::SetText("8");
    Spin->SetValue(2, Spin->Value());
    EXPECT_EQ(Spin->Text(), "8");
}

TEST_F(XcContracts, GetIntegerValueReadsTheNumberInTheText)
{
    struct TCase {
        const char* Text;
        int32_t Value;
        int Errors;
    };
    // An empty text reads as 0 without an error, while "4x" reads as 0 and raises one validation
    // error.
    const TCase Cases[] = {{"42", 42, 0}, {"-7", -7, 0}, {"", 0, 0}, {"4x", 0, 1}};
    TXcExtSpinEdit* Spin = PlaceSpinEdit(-100, 100);
    int Errors = 0;
    Spin->OnValidationError = [&](TObject*) { ++Errors; };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Reset for each case, so a row counts only the errors it raised itself.
        Errors = 0;
        Spin->TXcCustomEdit::SetText(C.Text);
        ASSERT_EQ(Spin->Text(), C.Text);
        EXPECT_EQ(Spin->GetIntegerValue(), C.Value);
        EXPECT_EQ(Errors, C.Errors);
    }
}

TEST_F(XcContracts, AHiddenCheckBoxKeepsItsChecked)
{
    auto* Box = ::Place<TXcCheckBox>(Form, 10, 10, 100, 17);
    // The box is hidden before any change, so the checked state must round-trip without the box
    // being shown.
    Box->SetVisible(false);
    EXPECT_FALSE(Box->Checked());
    Box->SetChecked(true);
    EXPECT_TRUE(Box->Checked());
    Box->SetChecked(false);
    EXPECT_FALSE(Box->Checked());
}
