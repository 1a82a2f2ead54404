// The check-list combo box: its text follows the ticks, a cancelled drop-down keeps
// them, the list is sized to its rows, and the ticks answer while the list has no window.
#include "Components/xc/XcCheckListComboBox.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "XcApplicationFixture.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"

namespace {

// Each test gets a shown, focused combo box on a 300 x 100 form; the accept and cancel events are
// written to Log in the order they fire.
class XcCheckListComboBox : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(300, 100);
        Combo = ::Place<TXcCheckListComboBox>(Form, 10, 10, 140, 21, "Combo");
        Combo->OnDropDownAccept = [this](TObject*) { Log.push_back("accept"); };
        Combo->OnDropDownCancel = [this](TObject*) { Log.push_back("cancel"); };
        Form->Show();
        // Pumping lets the form's show messages run before the focus is set, and the focus
        // messages run before the test begins.
        Pump();
        Combo->SetFocus();
        Pump();
    }
    void TearDown() override
    {
        // Freeing the form frees the combo box it owns.
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    void Fill(const std::vector<std::string>& Texts)
    {
        Combo->Items()->Clear();
        for (const std::string& S : Texts)
            Combo->Items()->Add(S);
    }
    void Char(char C)
    {
        // Posts one WM_CHAR with a repeat count of 1 and pumps so the box handles it before the
        // next check.
        PostMessageA(Combo->Handle(), WM_CHAR, static_cast<uint8_t>(C), 1);
        Pump();
    }
    // Sums the heights of the first Rows rows as the list reports them.
    int ItemHeights(int Rows)
    {
        int H = 0;
        for (int I = 0; I < Rows; ++I) {
            const TRect R = Combo->GetListBox()->ItemRect(I);
            H += R.Bottom - R.Top;
        }
        return H;
    }

    TForm* Form = nullptr;
    TXcCheckListComboBox* Combo = nullptr;
    std::vector<std::string> Log;
};

}  // namespace

TEST_F(XcCheckListComboBox, StartsAsAFreeTextThatCannotBeTyped)
{
    // Mask type 9 stays after Loaded, and the edit takes no typing or text dragging.
    EXPECT_EQ(Combo->MaskType(), 9);
    EXPECT_EQ(Combo->DropDownCount(), 8);
    EXPECT_FALSE(Combo->Edit().AllowInput());
    EXPECT_FALSE(Combo->Edit().DragText());
    ASSERT_NE(Combo->GetListBox(), nullptr);
    EXPECT_EQ(Combo->GetDropDownControl(), Combo->GetListBox());
    // Nothing is pending at the start: -1.
    EXPECT_EQ(Combo->GetListBox()->PendingValue(), -1);
    Combo->Loaded();
    EXPECT_EQ(Combo->MaskType(), 9);
}

// A box owned by a component in design state gets a zero-width list; at run time the list has a
// width.
TEST_F(XcCheckListComboBox, InTheDesignerTheHiddenListTakesNoRoom)
{
    class TDesignedOwner : public TComponent {
    public:
        explicit TDesignedOwner(TComponent* AOwner) : TComponent(AOwner) { IncludeState(csDesigning); }
    };
    std::unique_ptr<TDesignedOwner, TObjectDeleter> Owner(New<TDesignedOwner>(nullptr));
    auto* Designed = New<TXcCheckListComboBox>(Owner.get());
    EXPECT_EQ(Designed->GetListBox()->Width(), 0);
    EXPECT_GT(Combo->GetListBox()->Width(), 0);
}

TEST_F(XcCheckListComboBox, TheTextJoinsTheTickedItems)
{
    Fill({"a", "b, x", "c"});
    const struct {
        int Index;
        bool Checked;
        const char* Text;
    } Steps[]{{0, true, "a"}, {2, true, "a, c"}, {0, false, "c"}, {1, true, "b, x, c"}, {1, true, "b, x, c"},
              {1, false, "c"}, {2, false, ""}};
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Text);
        Log.clear();
        Combo->SetChecked(S.Index, S.Checked);
        EXPECT_EQ(Combo->Text(), S.Text);
        EXPECT_EQ(Log, std::vector<std::string>{"accept"});
    }
}

TEST_F(XcCheckListComboBox, ACancelledDropDownKeepsItsTicks)
{
    Fill({"a", "b", "c"});
    Combo->DropDown(nullptr);
    ASSERT_TRUE(Combo->DroppedDown());
    // A tick in the open list rewrites the text at once.
    Combo->GetListBox()->ToggleItem(1);
    EXPECT_EQ(Combo->Text(), "b");
    Log.clear();
    Char(VK_ESCAPE);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_TRUE(Combo->GetChecked(1));
    EXPECT_EQ(Combo->Text(), "b");
    // Escape fires accept for the tick already taken and then cancel, and the tick stays.
    EXPECT_EQ(Log, (std::vector<std::string>{"accept", "cancel"}));
}

TEST_F(XcCheckListComboBox, TheListIsAsHighAsItsRowsAndAsWideAsAsked)
{
    const struct {
        int Items;
        bool CtlXP;
        int DropDownWidth;
        int Rows;
        int Extra;
        int Width;
    } Cases[]{{3, false, 0, 3, 4, 140}, {3, true, 0, 3, 2, 140}, {12, false, 300, 8, 4, 300}, {0, false, 300, 0, 4, 140}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Items);
        std::vector<std::string> Texts;
        for (int I = 0; I < C.Items; ++I)
            Texts.push_back("item " + std::to_string(I));
        Fill(Texts);
        Combo->SetCtlXP(C.CtlXP);
        Combo->SetDropDownWidth(C.DropDownWidth);
        Combo->DropDown(nullptr);
        if (C.Items > 0) {
            // An empty list's height is not checked.
            EXPECT_EQ(Combo->GetListBox()->Height(), ItemHeights(C.Rows) + C.Extra);
        }
        EXPECT_EQ(Combo->GetListBox()->Width(), C.Width);
        // Closed each round so the next DropDown sizes the list afresh.
        Combo->CloseUp(true);
    }
}

TEST_F(XcCheckListComboBox, NearTheScreensBottomTheListGetsShorter)
{
    Fill({"a", "b", "c"});
    // Puts the form 60 pixels above the screen's bottom, where the full list would not fit below
    // the box.
    Form->SetTop(Screen->Height() - 60);
    Pump();
    Combo->DropDown(nullptr);
    // The box's bottom edge in screen coordinates is where the list starts.
    POINT Bottom{0, Combo->Height()};
    ClientToScreen(Combo->Handle(), &Bottom);
    EXPECT_LE(Bottom.y + Combo->GetListBox()->Height(), Screen->Height());
}

// Without a window the ticks are kept as bits of PendingValue, one per item index.
TEST_F(XcCheckListComboBox, WithoutAWindowThePendingBitsAnswer)
{
    std::vector<std::string> Texts;
    for (int I = 0; I < 64; ++I)
        Texts.push_back(std::to_string(I));
    Fill(Texts);
    Combo->SetChecked(2, true);
    Combo->SetChecked(62, true);
    TListBoxHack* List = Combo->GetListBox();
    List->DestroyHandle();
    ASSERT_FALSE(List->HandleAllocated());
    // Items 2 and 62 are bits 2 and 62 of the pending value.
    EXPECT_EQ(List->PendingValue() & 0x4000000000000004, 0x4000000000000004);
    EXPECT_TRUE(Combo->GetChecked(2));
    EXPECT_FALSE(Combo->GetChecked(3));
    EXPECT_TRUE(Combo->GetChecked(62));
    // Reading ticks 2, 3 and 62 is answered from the bits without making a new window.
    EXPECT_FALSE(List->HandleAllocated());
    // Bit 63 would be the pending value's sign: the list itself answers.
    EXPECT_FALSE(Combo->GetChecked(63));
    EXPECT_TRUE(List->HandleAllocated());
    EXPECT_TRUE(Combo->GetChecked(62));
}

TEST_F(XcCheckListComboBox, AListWindowTheSystemDestroysLeavesItsBitsBehind)
{
    Fill({"a", "b", "c"});
    Combo->SetChecked(0, true);
    Combo->SetChecked(2, true);
    TListBoxHack* List = Combo->GetListBox();
    // As when the window goes with its parent's, without the control's own steps.
    DestroyWindow(List->Handle());
    ASSERT_FALSE(List->HandleAllocated());
    // Ticks 0 and 2 are left behind as 1 + 4 = 5.
    EXPECT_EQ(List->PendingValue(), 5);
    EXPECT_TRUE(Combo->GetChecked(0));
    EXPECT_FALSE(Combo->GetChecked(1));
    EXPECT_TRUE(Combo->GetChecked(2));
    EXPECT_FALSE(List->HandleAllocated());
}

// Items inserted or deleted while the list has no window keep their own ticks, however the
// window went: the combo box answers for each item, and so does the list's next window.
TEST_F(XcCheckListComboBox, ItemsChangedWhileTheListHasNoWindowKeepTheirTicks)
{
    struct TCase {
        const char* Name;
        std::function<void(TListBoxHack*)> Drop;
    };
    const TCase Cases[] = {
        {"destroyed by the list", [](TListBoxHack* List) { List->DestroyHandle(); }},
        // As when the window goes with its parent's, without the control's own steps.
        {"destroyed by the system", [](TListBoxHack* List) { DestroyWindow(List->Handle()); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Fill({"a", "b", "c"});
        Combo->SetChecked(1, true);
        TListBoxHack* List = Combo->GetListBox();
        Case.Drop(List);
        ASSERT_FALSE(List->HandleAllocated());
        // Inserting "z" gives z, a, b, c with the tick now on row 2; deleting row 3 removes "c".
        Combo->Items()->Insert(0, "z");
        Combo->Items()->Delete(3);
        const auto Ticks = [&] {
            std::string Text;
            for (int I = 0; I < Combo->Items()->Count(); ++I)
                Text += Combo->Items()->Strings(I) + (Combo->GetChecked(I) ? "v " : " ");
            return Text;
        };
        EXPECT_EQ(Ticks(), "z a bv ");
        EXPECT_FALSE(List->HandleAllocated());
        // The window made next shows the same ticks as the bits did.
        List->HandleNeeded();
        EXPECT_EQ(Ticks(), "z a bv ");
    }
}

TEST_F(XcCheckListComboBox, TheCurrentItemFollowsTheMouseAndARightClickAccepts)
{
    Fill({"a", "b", "c"});
    Combo->DropDown(nullptr);
    ASSERT_TRUE(Combo->DroppedDown());
    TListBoxHack* List = Combo->GetListBox();
    const TRect Second = List->ItemRect(1);
    // A mouse move over the second row makes it the current item.
    SendMessageA(List->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Second.Left + 30, Second.Top + 2));
    EXPECT_EQ(List->ItemIndex(), 1);
    const TRect Last = List->ItemRect(2);
    // Below the last row no item is current.
    SendMessageA(List->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Last.Left + 30, Last.Bottom + 2));
    EXPECT_EQ(List->ItemIndex(), -1) << "below the last item";
    Log.clear();
    // A right click closes the list and fires accept once.
    SendMessageA(List->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(Second.Left + 30, Second.Top + 2));
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Log, std::vector<std::string>{"accept"});
}

// A tick set in code or clicked in the drop-down writes the box's text, and Enter and Escape
// close the drop-down with its events: a handler that frees the box, or its form with it, is
// called once, and the box is touched no more. The pointer and the keys are the real ones.
TEST_F(XcCheckListComboBox, ABoxFreedByItsTextOrItsDropDownsEventsIsNotUsedAfterwards)
{
    enum TWay { TickInCode, TickClicked, Enter, Escape };
    const struct {
        const char* Name;
        TWay Way;
    } Cases[]{
        {"OnChange of a tick set in code", TickInCode},
        {"OnChange of a tick clicked in the drop-down", TickClicked},
        {"OnDropDownAccept as Enter closes the drop-down", Enter},
        {"OnDropDownCancel as Escape closes the drop-down", Escape},
    };
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true}) {
            // Each way is tried freeing only the box and freeing its whole form.
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = ::Place<TXcCheckListComboBox>(Owner, 10, 10, 140, 21, "Doomed");
            for (const char* Item : {"a", "b", "c"})
                Doomed->Items()->Add(Item);
            Owner->Show();
            // Real key presses go to the foreground window, so the form must be brought to the
            // front first.
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Pump();
            if (C.Way != TickInCode) {
                Doomed->DropDown(nullptr);
                Pump();
                ASSERT_TRUE(Doomed->DroppedDown());
            }
            TListBoxHack* List = Doomed->GetListBox();
            const TRect Second = List->ItemRect(1);
            int Calls = 0;
            // After the event the test expects Calls at 1 and Doomed null, both handed to the
            // handler here.
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                switch (C.Way) {
                case TickInCode:
                    Doomed->OnChange = Handler;
                    Doomed->SetChecked(1, true);
                    break;
                case TickClicked:
                    Doomed->OnChange = Handler;
                    // Clicks near the left edge of the second row at its vertical middle.
                    ClickAt(List->Handle(), {Second.Left + 3, (Second.Top + Second.Bottom) / 2});
                    break;
                case Enter:
                    Doomed->OnDropDownAccept = Handler;
                    PressKey(VK_RETURN);
                    break;
                case Escape:
                    Doomed->OnDropDownCancel = Handler;
                    PressKey(VK_ESCAPE);
                    break;
                }
                Pump();
            }
            EXPECT_EQ(Calls, 1);
            // The handler's freeing leaves Doomed null, so no later step of the test reaches the
            // freed box.
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}
