/*
 * Tests the five standard edit actions against the focused control. It checks which actions are
 * enabled for a given text, selection, read-only state and clipboard, and what executing them does
 * to the edit and the clipboard. With no control to take them, they are disabled. A focused
 * control that takes actions is asked to update and execute them. The fixture joins all five
 * actions to one action list, and the helpers write and read the system clipboard as CF_TEXT.
 */
#include "platform/stdctrls/StdActns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/stdctrls/StdCtrls.h"
#include "tests/platform/ControlsFixture.h"

namespace {

// Replaces the clipboard's contents with Text as CF_TEXT. A null Text only empties it, which
// leaves paste nothing to take.
void SetClipboardText(const char* Text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (Text) {
        const size_t Size = std::strlen(Text) + 1;
        HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Size);
        std::memcpy(GlobalLock(Memory), Text, Size);
        GlobalUnlock(Memory);
        // Once SetClipboardData succeeds the system owns the memory, so it is not freed here.
        SetClipboardData(CF_TEXT, Memory);
    }
    CloseClipboard();
}

// Reads the clipboard's CF_TEXT and gives an empty string when the clipboard cannot be opened or
// holds no text.
std::string ClipboardText()
{
    std::string Text;
    if (!OpenClipboard(nullptr))
        return Text;
    if (HANDLE Data = GetClipboardData(CF_TEXT)) {
        Text = static_cast<const char*>(GlobalLock(Data));
        GlobalUnlock(Data);
    }
    CloseClipboard();
    return Text;
}

// A focusable control that takes every action itself and notes it.
class TTakingBox : public TTestBox {
    TARN_CLASS(TTakingBox, TTestBox)
public:
    using TTestBox::TTestBox;
    // Returning true claims the action. The last test expects Copy and Plain to be executed here,
    // while Handled, which has its own OnExecute, is only updated here.
    bool ExecuteAction(TBasicAction* Action) override
    {
        Taken.push_back("execute " + Action->Name());
        return true;
    }
    bool UpdateAction(TBasicAction* Action) override
    {
        Taken.push_back("update " + Action->Name());
        return true;
    }
    std::vector<std::string> Taken;
};

class StdActnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = MakeForm(300, 100);
        Edit = Place<TEdit>(Form, 8, 8, 120, 21);
        Box = Place<TTestBox>(Form, 140, 8, 40, 30);
        Taking = Place<TTakingBox>(Form, 190, 8, 40, 30);
        List = New<TActionList>(Form);
        Cut = Add<TEditCut>("Cut");
        Copy = Add<TEditCopy>("Copy");
        Paste = Add<TEditPaste>("Paste");
        SelectAll = Add<TEditSelectAll>("SelectAll");
        Delete = Add<TEditDelete>("Delete");
        Form->Show();
        Pump();
    }
    void TearDown() override { Form->Free(); }

    template <class A>
    A* Add(const char* Name)
    {
        A* Action = New<A>(Form);
        Action->SetName(Name);
        Action->SetActionList(List);
        return Action;
    }
    // Calls Update on each edit action in the order cut, copy, paste, select all, delete and
    // collects Enabled, the same order each case's Expected uses.
    std::vector<bool> UpdatedStates()
    {
        std::vector<bool> States;
        for (TEditAction* Action : {Cut, Copy, Paste, SelectAll, Delete}) {
            Action->Update();
            States.push_back(Action->Enabled());
        }
        return States;
    }

    TForm* Form = nullptr;
    TEdit* Edit = nullptr;
    TTestBox* Box = nullptr;
    TTakingBox* Taking = nullptr;
    TActionList* List = nullptr;
    TEditAction* Cut = nullptr;
    TEditAction* Copy = nullptr;
    TEditAction* Paste = nullptr;
    TEditAction* SelectAll = nullptr;
    TEditAction* Delete = nullptr;
};

TEST_F(StdActnsTest, TheFocusedEditDecidesWhichEditActionsAreEnabled)
{
    struct TCase {
        const char* Name;
        const char* Text;
        int SelLength;
        bool ReadOnly;
        const char* Clipboard;
        std::vector<bool> Expected;  // cut, copy, paste, select all, delete
    };
    // In the read-only case with "he" selected, only copy and select all stay enabled, since
    // neither changes the text.
    const TCase Cases[] = {
        {"a selection", "hello", 2, false, "x", {true, true, true, true, true}},
        {"no selection", "hello", 0, false, "x", {false, false, true, true, false}},
        {"read-only with a selection", "hello", 2, true, "x", {false, true, false, true, false}},
        {"empty, nothing to paste", "", 0, false, nullptr, {false, false, false, false, false}},
    };
    Edit->SetFocus();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A null Clipboard empties it, so paste is disabled in the last case.
        SetClipboardText(C.Clipboard);
        Edit->SetText(C.Text);
        Edit->SetReadOnly(C.ReadOnly);
        Edit->SetSelStart(0);
        Edit->SetSelLength(C.SelLength);
        EXPECT_EQ(UpdatedStates(), C.Expected);
    }
}

// Made read-only by another program's message, the edit is read-only to the actions too:
// what would change its text is disabled until the same message makes it writable again.
TEST_F(StdActnsTest, AnEditMadeReadOnlyByAMessageDisablesWhatWouldChangeIt)
{
    Edit->SetFocus();
    SetClipboardText("x");
    Edit->SetText("hello");
    Edit->SetSelStart(0);
    Edit->SetSelLength(2);
    SendMessageA(Edit->Handle(), EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(Edit->ReadOnly());
    EXPECT_EQ(UpdatedStates(), (std::vector<bool>{false, true, false, true, false}));
    SendMessageA(Edit->Handle(), EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(Edit->ReadOnly());
    EXPECT_EQ(UpdatedStates(), (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(StdActnsTest, TheEditActionsWorkOnTheFocusedEdit)
{
    Edit->SetFocus();
    Edit->SetText("hello");
    Edit->SetSelStart(0);
    Edit->SetSelLength(2);
    // With "he" selected, copy puts "he" on the clipboard and cut leaves "llo". Pasting "XY" at
    // the caret at 0 gives "XYllo", select all then selects its 5 characters, and delete leaves
    // nothing.
    EXPECT_TRUE(Copy->Execute());
    EXPECT_EQ(ClipboardText(), "he");
    EXPECT_TRUE(Cut->Execute());
    EXPECT_EQ(Edit->Text(), "llo");
    SetClipboardText("XY");
    EXPECT_TRUE(Paste->Execute());
    EXPECT_EQ(Edit->Text(), "XYllo");
    EXPECT_TRUE(SelectAll->Execute());
    EXPECT_EQ(Edit->SelLength(), 5);
    EXPECT_TRUE(Delete->Execute());
    EXPECT_EQ(Edit->Text(), "");
}

TEST_F(StdActnsTest, WithoutAControlToTakeThemTheEditActionsAreDisabled)
{
    Edit->SetText("hello");
    // Box is a TTestBox that takes no actions. With it focused all five actions are disabled, and
    // SelectAll's Execute returns false with the edit untouched.
    Box->SetFocus();
    SetClipboardText("x");
    EXPECT_EQ(UpdatedStates(), std::vector<bool>(5, false));
    EXPECT_FALSE(SelectAll->Execute());
    EXPECT_EQ(Edit->Text(), "hello");
}

TEST_F(StdActnsTest, TheFocusedControlTakesActionsThatHaveNoHandler)
{
    auto* Plain = Add<TAction>("Plain");
    auto* Handled = Add<TAction>("Handled");
    int Runs = 0;
    Handled->OnExecute = [&](TObject*) { ++Runs; };
    Taking->SetFocus();
    EXPECT_TRUE(Copy->Execute());
    EXPECT_TRUE(Plain->Execute());
    EXPECT_TRUE(Handled->Execute());
    EXPECT_EQ(Runs, 1);
    // The focused control is asked to update Handled, but Handled is executed by its own
    // OnExecute, so no "execute Handled" appears and Runs is 1.
    EXPECT_EQ(Taking->Taken, (std::vector<std::string>{"update Copy", "execute Copy", "update Plain", "execute Plain",
                                                       "update Handled"}));
}

}  // namespace
