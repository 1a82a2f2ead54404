// Completing what is typed into an edit from a source list: the filled-in tail, the
// suggestion list below the edit, and adding texts to the list.
#include "Components/xc/XcAutoComplete.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcCustomEdit.h"
#include "Components/xc/XcStringList.h"
#include "XcApplicationFixture.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"

namespace {

// The fixture builds a shown form with two edits, a string list and a completion source linked to
// the first edit, which has the focus. The second edit gives the tests somewhere to move the
// focus. Freeing the form in tear-down frees the controls, the list and the source it owns.
class XcAutoComplete : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(300, 100);
        Edit = Place<TXcCustomEdit>(Form, 10, 10, 120, 21, "Edit");
        Other = Place<TXcCustomEdit>(Form, 10, 40, 120, 21, "Other");
        Lists = New<TXcStringList>(Form);
        // The list's one item holds four texts, unsorted and of mixed case, so the tests can tell
        // list order, sorting and case apart.
        auto* Item = static_cast<TXcStringListItem*>(Lists->GetItem(Lists->AddItem(nullptr)));
        for (const char* S : {"Blueberry", "apricot", "Apple", "Banana"})
            Item->Items()->Add(S);
        Source = New<TXcAutoComplete>(Form);
        Source->SetStringList(Lists);
        Edit->SetAutoComplete(Source);
        Form->Show();
        Edit->SetFocus();
        // Pumping lets the show and focus messages arrive before any typing.
        Pump();
    }
    void TearDown() override
    {
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    // Each character goes straight to the edit's handler through Perform as one WM_CHAR, without
    // passing through the queue.
    void Type(const std::string& S)
    {
        for (char C : S)
            Edit->Perform(WM_CHAR, static_cast<uint8_t>(C), 0);
    }
    // Keys are posted and then pumped so they pass through the message queue like real presses.
    // lParam 1 is a repeat count of one.
    void Press(uint16_t Key)
    {
        PostMessageA(Edit->Handle(), WM_KEYDOWN, Key, 1);
        Pump();
    }
    // Returns nothing while no suggestion list exists.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> Items;
        TCustomListBox* List = Source->SuggestionList();
        for (int I = 0; List && I < List->Items()->Count(); ++I)
            Items.push_back(List->Items()->Strings(I));
        return Items;
    }

    TForm* Form = nullptr;
    TXcCustomEdit* Edit = nullptr;
    TXcCustomEdit* Other = nullptr;
    TXcStringList* Lists = nullptr;
    TXcAutoComplete* Source = nullptr;
};

}  // namespace

TEST_F(XcAutoComplete, TypingFillsInTheFirstItemWithTheAddedTailSelected)
{
    // Positions are 1-based. Typing "a" gives "apricot", which comes before "Apple" in list order,
    // with the cursor at 2 and the six-character tail "pricot" selected. No match, as with "c" or
    // case-sensitive "b", leaves the typed text with nothing selected.
    const struct {
        bool CaseSensitive;
        const char* Typed;
        const char* Text;
        int SelStart;
        int SelLength;
    } Cases[]{
        {false, "a", "apricot", 2, 6},   {false, "ap", "apricot", 3, 5}, {false, "APP", "Apple", 4, 2},
        {false, "apple", "Apple", 6, 0}, {false, "c", "c", 2, 0},        {true, "b", "b", 2, 0},
        {true, "Bl", "Blueberry", 3, 7}, {true, "A", "Apple", 2, 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Typed);
        Source->SetCaseSensitive(C.CaseSensitive);
        // Each case starts from an empty text.
        Edit->SetText("");
        Type(C.Typed);
        EXPECT_EQ(Edit->Text(), C.Text);
        EXPECT_EQ(Edit->CursorPos(), C.SelStart);
        EXPECT_EQ(Edit->SelStart(), C.SelStart);
        EXPECT_EQ(Edit->SelLength(), C.SelLength);
    }
}

TEST_F(XcAutoComplete, NothingIsFilledInWhenInactiveWithoutTheOptionOrWithoutAList)
{
    // There are three ways to get no fill-in: an inactive source, options without acFillIn, and a
    // list index with no list behind it, since the string list holds only item 0.
    Source->SetActive(false);
    Type("a");
    EXPECT_EQ(Edit->Text(), "a");
    Source->SetActive(true);
    Source->SetOptions({});
    Type("p");
    EXPECT_EQ(Edit->Text(), "ap");
    Source->SetOptions({acFillIn});
    Source->SetListIndex(1);
    Type("r");
    EXPECT_EQ(Edit->Text(), "apr");
}

TEST_F(XcAutoComplete, BackspaceDeleteAndUndoDoNotComplete)
{
    Type("ap");
    ASSERT_EQ(Edit->Text(), "apricot");
    // Backspace removes the selected tail and the character before it, leaving "a" with no new
    // completion.
    Press(VK_BACK);
    EXPECT_EQ(Edit->Text(), "a");
    EXPECT_EQ(Edit->CursorPos(), 2);
    EXPECT_EQ(Edit->SelLength(), 0);

    Type("pp");
    ASSERT_EQ(Edit->Text(), "Apple");
    // Delete removes only the selected tail "le".
    Press(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "App");
    EXPECT_EQ(Edit->SelLength(), 0);
    // Without a filled-in tail Backspace takes one character.
    Press(VK_BACK);
    EXPECT_EQ(Edit->Text(), "Ap");

    Edit->SetText("ba");
    Edit->SelectAll();
    Press(VK_DELETE);
    ASSERT_EQ(Edit->Text(), "");
    // Undo brings back "ba" without completing it to "Banana".
    Edit->Undo();
    EXPECT_EQ(Edit->Text(), "ba");
}

TEST_F(XcAutoComplete, TheSuggestionListShowsTheMatchesBelowTheEditWhichKeepsTheFocus)
{
    // These options leave out acFillIn, so the typed "b" stays as it is while the list shows the
    // matches.
    Source->SetOptions({acDropDownList, acFilterList});
    Source->SetRows(8);
    Type("b");
    ASSERT_NE(Source->SuggestionList(), nullptr);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Banana", "Blueberry"}));
    HWND List = Source->SuggestionList()->Handle();
    RECT EditBounds, ListBounds;
    GetWindowRect(Edit->Handle(), &EditBounds);
    GetWindowRect(List, &ListBounds);
    EXPECT_EQ(ListBounds.left, EditBounds.left);
    EXPECT_EQ(ListBounds.top, EditBounds.bottom);
    EXPECT_EQ(ListBounds.right - ListBounds.left, EditBounds.right - EditBounds.left);
    // The height is the shown rows times the text height plus 5. Two matches under a limit of 8
    // rows give 2 rows.
    EXPECT_EQ(ListBounds.bottom - ListBounds.top, Edit->GetTextHeight("Qp") * 2 + 5);
    EXPECT_TRUE(IsWindowVisible(List));
    EXPECT_NE(GetWindowLongPtrA(List, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // The list stays on top while the focus remains in the edit.
    EXPECT_EQ(GetFocus(), Edit->Handle());

    // No match keeps the list; a single match equal to the text hides it.
    Type("x");
    // "bx" matches nothing, and the earlier matches stay shown.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Banana", "Blueberry"}));
    Edit->SetText("");
    Type("banana");
    EXPECT_EQ(Source->SuggestionList(), nullptr);

    // Without the filter the whole list shows, sorted; an emptied text hides it.
    Source->SetOptions({acDropDownList});
    Edit->SetText("");
    Type("a");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Apple", "apricot", "Banana", "Blueberry"}));
    Source->SetRows(3);
    Type("p");
    // Four items under a limit of 3 rows give a list three rows tall.
    EXPECT_EQ(GetWindowRect(Source->SuggestionList()->Handle(), &ListBounds) ? ListBounds.bottom - ListBounds.top : 0,
              Edit->GetTextHeight("Qp") * 3 + 5);
    Edit->SelectAll();
    Press(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Source->SuggestionList(), nullptr);
}

TEST_F(XcAutoComplete, LeavingTheEditHidesTheListAndGivesItsWindowProcedureBack)
{
    Source->SetOptions({acDropDownList});
    Type("a");
    ASSERT_NE(Source->SuggestionList(), nullptr);
    // Moving the focus away frees the suggestion list.
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Source->SuggestionList(), nullptr);
    // The edit answers its messages itself again.
    Edit->SetText("abc");
    EXPECT_EQ(SendMessageA(Edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 3);
}

TEST_F(XcAutoComplete, EnterOrLeavingAddsTheTextWhenTheOptionSaysSo)
{
    TStringList* Items = Source->Items();
    Source->SetOptions({acAddOnEnter});
    Edit->SetText("Cherry");
    Press(VK_RETURN);
    // The new text is appended after the four items, at index 4.
    EXPECT_EQ(Items->IndexOf("Cherry"), 4);
    Press(VK_RETURN);
    EXPECT_EQ(Items->Count(), 5);
    Edit->SetText("APPLE");
    Press(VK_RETURN);
    // "APPLE" is kept out because "Apple" is already listed, so the duplicate test ignores case
    // here, as the repeated "Cherry" shows too.
    EXPECT_EQ(Items->Count(), 5);

    Edit->SetText("Damson");
    Other->SetFocus();
    Pump();
    // Under acAddOnEnter alone, leaving the edit adds nothing.
    EXPECT_EQ(Items->IndexOf("Damson"), -1);
    Source->SetOptions({acAddOnExit});
    // Under acAddOnExit the focus must enter and leave again, which then adds "Damson" at index 5.
    Edit->SetFocus();
    Pump();
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Items->IndexOf("Damson"), 5);
}

TEST_F(XcAutoComplete, TheAddEventMayChangeTheTextOrKeepItOut)
{
    TStringList* Items = Source->Items();
    const struct {
        bool Handled;
        bool Add;
        const char* Added;
    } Cases[]{{true, true, nullptr}, {false, false, nullptr}, {false, true, "Fig!"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Added ? C.Added : "kept out");
        Source->OnAddItem = [&](TObject* Sender, TXcCustomEdit* From, bool& Handled, bool& Add, std::string& Text) {
            EXPECT_EQ(Sender, Source);
            EXPECT_EQ(From, Edit);
            EXPECT_EQ(Text, "Fig");
            Handled = C.Handled;
            Add = C.Add;
            Text += "!";
        };
        Source->AddToList(Edit, "Fig");
        EXPECT_EQ(Items->IndexOf("Fig!"), C.Added ? 4 : -1);
    }
}

TEST_F(XcAutoComplete, FreeingTheSourceDetachesItFromTheEdit)
{
    Source->SetOptions({acDropDownList, acFillIn});
    Type("a");
    // Freeing the source clears the edit's link, so later typing is not completed.
    Source->Free();
    EXPECT_EQ(Edit->AutoComplete(), nullptr);
    Edit->SetText("");
    Type("b");
    EXPECT_EQ(Edit->Text(), "b");
}

// OnAddItem is the caller's code: one that frees the edit and then the form with the source
// and its lists, as Enter or the focus leaving adds the text, is called once, and none of them
// is touched afterwards (no text added to a freed list).
TEST_F(XcAutoComplete, AFormFreedByTheAddEventIsNotUsedAfterwards)
{
    const struct {
        const char* Name;
        TXcAutoCompleteOption Option;
    } Cases[]{{"Enter adds the text", acAddOnEnter}, {"leaving adds the text", acAddOnExit}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Owner = MakeForm(300, 100);
        auto* Doomed = Place<TXcCustomEdit>(Owner, 10, 10, 120, 21, "Doomed");
        auto* Next = Place<TXcCustomEdit>(Owner, 10, 40, 120, 21, "Next");
        auto* OwnLists = New<TXcStringList>(Owner);
        static_cast<TXcStringListItem*>(OwnLists->GetItem(OwnLists->AddItem(nullptr)))->Items()->Add("Apple");
        auto* OwnSource = New<TXcAutoComplete>(Owner);
        OwnSource->SetStringList(OwnLists);
        OwnSource->SetOptions({C.Option});
        Doomed->SetAutoComplete(OwnSource);
        Owner->Show();
        Doomed->SetFocus();
        Pump();
        Doomed->SetText("Cherry");
        int Calls = 0;
        {
            // The watch covers the pump in which the handler frees the edit and then the form.
            TFreedMemoryWatch Watch;
            OwnSource->OnAddItem = CountedFreeingHandler(Calls, Doomed, Owner, true);
            if (C.Option == acAddOnEnter)
                PostMessageA(Doomed->Handle(), WM_KEYDOWN, VK_RETURN, 1);
            else
                Next->SetFocus();
            Pump();
        }
        // The handler runs exactly once, and the test expects it to have cleared Owner, showing
        // the form is gone.
        EXPECT_EQ(Calls, 1);
        EXPECT_EQ(Owner, nullptr);
    }
}

// A password is neither completed from the list, nor shown beside the items, nor kept in
// the list, by any of the source's options.
TEST_F(XcAutoComplete, APasswordEditTakesNoPartInCompletion)
{
    TStringList* Items = Source->Items();
    Source->SetOptions({acFillIn, acDropDownList, acAddOnEnter, acAddOnExit});
    // With a password character set, none of the four options applies.
    Edit->SetPasswordChar('*');
    Type("Ap");
    EXPECT_EQ(Edit->Text(), "Ap");
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    Press(VK_RETURN);
    Other->SetFocus();
    Pump();
    // Neither Enter nor leaving added "Ap", and the list still holds its four texts.
    EXPECT_EQ(Items->Count(), 4);
    EXPECT_EQ(Items->IndexOf("Ap"), -1);
}
