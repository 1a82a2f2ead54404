// The own-drawn edit in a window: the standard edit messages answered from its text, its
// rectangles, the paint buffer and the selection across focus changes, AutoSelect, typed
// characters, the built-in context menu, every path to the clipboard commands, a clipboard
// the edit cannot use, hidden text and a press that ends without its release.
#include "Components/xc/XcBaseEdit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcCustomEdit.h"
#include "Components/xc/XcCustomMaskEdit.h"
#include "XcApplicationFixture.h"
#include "XcTestBytes.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {

// The least an edit must add to be shown: a caret that stays put, ten pixels per
// character for the mouse, and a count of text repaints.
class TPlainEdit : public TXcBaseEdit {
    TARN_CLASS(TPlainEdit, TXcBaseEdit)
public:
    using TXcBaseEdit::TXcBaseEdit;

    // Counts RepaintText calls.
    int Repaints = 0;
    // The clipboard commands that ran, by every path.
    std::vector<std::string> Commands;
    // Stands for an edit whose text may not be copied (a password edit).
    bool Secret = false;
    using TXcBaseEdit::KeyDown;
    using TXcBaseEdit::KeyUp;
    using TXcBaseEdit::SetScrollOffset;

    void CutToClipboard() override
    {
        // Each command records its name before running the base one, so a test sees which command
        // ran, whatever the path.
        Commands.push_back("cut");
        TXcBaseEdit::CutToClipboard();
    }
    void CopyToClipboard() override
    {
        Commands.push_back("copy");
        TXcBaseEdit::CopyToClipboard();
    }
    void PasteFromClipboard() override
    {
        Commands.push_back("paste");
        TXcBaseEdit::PasteFromClipboard();
    }

protected:
    uint16_t LineFromY(int) override { return 0; }
    uint16_t CharFromX(int) override { return 0; }
    void UpdateCaret() override {}
    void AfterGetText() override {}
    // Ten pixels per character, 1-based, clamped to one past the end. For example, X = 25 gives 3,
    // and X = 55 on "abc" gives min(6, 4) = 4.
    int PosFromPoint(TPoint Point) override { return std::min(Point.X / 10 + 1, static_cast<int>(Text().size()) + 1); }
    void TextChanged() override
    {
        // Any change drops the selection and reports position 1, so change events fire from this
        // point.
        SetSelLength(0);
        TextChangedAt(1);
    }
    void RepaintText(int) override { ++Repaints; }
    // False while Secret is set, which disables copying as a password edit does.
    bool CanCopy() override { return !Secret; }
};

// Holds keys down as GetKeyState reports them to this thread, for one scope.
class THeldKeys {
public:
    explicit THeldKeys(std::initializer_list<uint8_t> Keys)
    {
        // Saves the whole state first so the destructor can put it back. The high bit marks each
        // given key as down.
        GetKeyboardState(FSaved);
        BYTE State[256];
        std::memcpy(State, FSaved, sizeof State);
        for (uint8_t Key : Keys)
            State[Key] |= 0x80;
        SetKeyboardState(State);
    }
    ~THeldKeys() { SetKeyboardState(FSaved); }
    // Not copyable, since two copies would each restore the saved state.
    THeldKeys(const THeldKeys&) = delete;
    THeldKeys& operator=(const THeldKeys&) = delete;

private:
    BYTE FSaved[256];
};

// Another program holding the clipboard open: a thread with a window of its own opens it
// and keeps it open until the scope ends.
class TClipboardHolder {
public:
    // Both events are manual-reset. FThread is declared last, so the events and FHolding exist
    // before the thread starts.
    TClipboardHolder()
        : FReady(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          FDone(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          FThread([this] {
              // A message-only window gives the thread an owner to open the clipboard with.
              HWND Window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
              FHolding = OpenClipboard(Window) != FALSE;
              SetEvent(FReady);
              WaitForSingleObject(FDone, INFINITE);
              if (FHolding)
                  CloseClipboard();
              DestroyWindow(Window);
          })
    {
        // Waits until the thread has tried to open the clipboard, so Holding() is settled on
        // return.
        WaitForSingleObject(FReady, INFINITE);
    }
    ~TClipboardHolder()
    {
        // The thread waits on FDone, so it is signalled before the join, and the handles are
        // closed only after the thread has ended.
        SetEvent(FDone);
        FThread.join();
        CloseHandle(FReady);
        CloseHandle(FDone);
    }
    TClipboardHolder(const TClipboardHolder&) = delete;
    TClipboardHolder& operator=(const TClipboardHolder&) = delete;

    bool Holding() const { return FHolding; }

private:
    HANDLE FReady;
    HANDLE FDone;
    bool FHolding = false;
    std::thread FThread;
};

void PutOnClipboard(HWND Owner, const std::string& Text)
{
    ASSERT_TRUE(OpenClipboard(Owner));
    EmptyClipboard();
    // An empty string leaves the clipboard emptied with no text, which the no-text cases use.
    if (!Text.empty()) {
        HGLOBAL Data = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
        std::memcpy(GlobalLock(Data), Text.c_str(), Text.size() + 1);
        GlobalUnlock(Data);
        SetClipboardData(CF_TEXT, Data);
    }
    CloseClipboard();
}

std::string ClipboardTextNow()
{
    std::string Result;
    // Reports "<held>" rather than empty text when another thread keeps the clipboard open.
    if (!OpenClipboard(nullptr))
        return "<held>";
    if (HANDLE Data = GetClipboardData(CF_TEXT)) {
        Result = static_cast<const char*>(GlobalLock(Data));
        GlobalUnlock(Data);
    }
    CloseClipboard();
    return Result;
}

class XcBaseEdit : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(300, 100);
        // Two edits one above the other, shown and pumped before each test.
        First = Place<TPlainEdit>(Form, 10, 10, 120, 21, "First");
        Second = Place<TPlainEdit>(Form, 10, 40, 120, 21, "Second");
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        // Clears any tracker a test left set, since trackers capture the test's locals.
        SetPopupMenuTracker(nullptr);
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    LRESULT Send(TPlainEdit* Edit, UINT Msg, WPARAM W, LPARAM L) { return SendMessageA(Edit->Handle(), Msg, W, L); }
    void PressKey(uint16_t Key)
    {
        // Posted to the focused window and pumped, so the key goes through the message loop where
        // Tab and Enter navigation happen.
        PostMessageA(GetFocus(), WM_KEYDOWN, Key, 1);
        Pump();
    }
    void Click(TPlainEdit* Edit, int X)
    {
        // At y = 5 inside the edit, and x maps to a position through PosFromPoint.
        Send(Edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, 5));
        Send(Edit, WM_LBUTTONUP, 0, MAKELPARAM(X, 5));
        Pump();
    }
    // A key with the given keys held, sent as the key message alone.
    void SendKey(TPlainEdit* Edit, uint16_t Key, std::initializer_list<uint8_t> Held)
    {
        THeldKeys Holding(Held);
        Send(Edit, WM_KEYDOWN, Key, 1);
        // The key-up lParam sets the previous-state and transition bits, as a real release does.
        Send(Edit, WM_KEYUP, Key, 0xC0000001);
    }
    // Right-clicks the edit and chooses the built-in menu's item of that caption.
    void ChooseFromMenu(TPlainEdit* Edit, const std::string& Caption)
    {
        // Picks the item whose caption matches, or none, which dismisses the menu.
        SetPopupMenuTracker([Caption](TPopupMenu* Menu, TPoint) -> TMenuItem* {
            for (int I = 0; I < Menu->Items()->Count(); ++I)
                if (Menu->Items()->Items(I)->Caption() == Caption)
                    return Menu->Items()->Items(I);
            return nullptr;
        });
        // The right-button release opens the edit's built-in menu.
        Send(Edit, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        SetPopupMenuTracker(nullptr);
    }
    // Every path a user or a program has to a clipboard command.
    std::function<void()> PathTo(const std::string& Path)
    {
        // Four paths per command, each aimed at First.
        const std::vector<std::pair<std::string, std::function<void()>>> Paths{
            {"Ctrl+X", [this] { SendKey(First, 'X', {VK_CONTROL}); }},
            {"Shift+Delete", [this] { SendKey(First, VK_DELETE, {VK_SHIFT}); }},
            {"WM_CUT", [this] { Send(First, WM_CUT, 0, 0); }},
            {"menu Cut", [this] { ChooseFromMenu(First, "&Cut"); }},
            {"Ctrl+C", [this] { SendKey(First, 'C', {VK_CONTROL}); }},
            {"Ctrl+Insert", [this] { SendKey(First, VK_INSERT, {VK_CONTROL}); }},
            {"WM_COPY", [this] { Send(First, WM_COPY, 0, 0); }},
            {"menu Copy", [this] { ChooseFromMenu(First, "&Copy"); }},
            {"Ctrl+V", [this] { SendKey(First, 'V', {VK_CONTROL}); }},
            {"Shift+Insert", [this] { SendKey(First, VK_INSERT, {VK_SHIFT}); }},
            {"WM_PASTE", [this] { Send(First, WM_PASTE, 0, 0); }},
            {"menu Paste", [this] { ChooseFromMenu(First, "&Paste"); }},
        };
        for (const auto& [Name, Run] : Paths)
            if (Name == Path)
                return Run;
        // An unknown name fails the test and runs nothing.
        ADD_FAILURE() << "unknown path " << Path;
        return [] {};
    }

    TForm* Form = nullptr;
    TPlainEdit* First = nullptr;
    TPlainEdit* Second = nullptr;
};

}  // namespace

TEST_F(XcBaseEdit, AFlatEditShowsWhatItPaintsWhileARealPointerComesAndGoes)
{
    First->SetFlat(true);
    First->SetText("text");
    RestAway();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    // Focus goes to Second so that First is an unfocused flat edit while the pointer comes and
    // goes.
    Second->SetFocus();
    PumpWhatWaits();
    RestOn(First, {40, 8});
    EXPECT_TRUE(First->MouseInside());
    EXPECT_TRUE(ShowsItsCurrentLook(First));
    RestAway();
    EXPECT_FALSE(First->MouseInside());
    EXPECT_TRUE(ShowsItsCurrentLook(First));
}

TEST_F(XcBaseEdit, EmSetSelTakesTheTextEndSwapsAndClamps)
{
    First->SetText("abcdef");
    const struct {
        int Start;
        int End;
        int SelStart;
        int SelLength;
    } Cases[]{{1, 3, 2, 2}, {3, 1, 2, 2}, {2, -1, 3, 4}, {0, -1, 1, 6}, {10, 20, 7, 0}, {-5, 2, 1, 2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Start) + "," + std::to_string(C.End));
        Send(First, EM_SETSEL, static_cast<WPARAM>(C.Start), C.End);
        EXPECT_EQ(First->SelStart(), C.SelStart);
        EXPECT_EQ(First->SelLength(), C.SelLength);
        DWORD From = 99;
        DWORD To = 99;
        // EM_GETSEL writes the 0-based bounds and also packs both into its result.
        const LRESULT Packed = Send(First, EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
        EXPECT_EQ(From, static_cast<DWORD>(C.SelStart - 1));
        EXPECT_EQ(To, static_cast<DWORD>(C.SelStart + C.SelLength - 1));
        EXPECT_EQ(Packed, MAKELONG(From, To));
    }
    // A start of -1 removes the selection.
    Send(First, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(First->SelLength(), 0);
}

TEST_F(XcBaseEdit, EmGetSelOnAFreshEditAnswersZero)
{
    EXPECT_EQ(Send(Second, EM_GETSEL, 0, 0), 0);
}

TEST_F(XcBaseEdit, EmReplaceSelInsertsAndKeepsOrEmptiesTheUndoHistory)
{
    First->SetText("abc");
    xc::LibraryApplication->SetSharedEditState(0);
    Send(First, EM_SETSEL, 1, 1);
    // A null text inserts nothing and records nothing to undo.
    Send(First, EM_REPLACESEL, 1, 0);
    EXPECT_EQ(First->Text(), "abc");
    EXPECT_EQ(Send(First, EM_CANUNDO, 0, 0), 0);
    // wParam 1 records the insertion for undo, while wParam 0 inserts but leaves nothing to undo.
    Send(First, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("xy"));
    EXPECT_EQ(First->Text(), "axybc");
    EXPECT_EQ(Send(First, EM_CANUNDO, 0, 0), 1);
    Send(First, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("z"));
    EXPECT_EQ(First->Text(), "axyzbc");
    EXPECT_EQ(Send(First, EM_CANUNDO, 0, 0), 0);
    // Puts back the shared state the test changed, since every edit shares it.
    xc::LibraryApplication->SetSharedEditState(esInsert);
}

TEST_F(XcBaseEdit, EmGetLineKeepsWithinItsCapacityWord)
{
    First->SetText("abcdef");
    char Buffer[16];
    std::memset(Buffer, '#', sizeof Buffer);
    const WORD Capacity = 3;
    // EM_GETLINE reads its capacity from the buffer's first word. Three characters are copied
    // without a terminator, so the fourth byte keeps its '#'.
    std::memcpy(Buffer, &Capacity, sizeof Capacity);
    EXPECT_EQ(Send(First, EM_GETLINE, 0, reinterpret_cast<LPARAM>(Buffer)), 3);
    EXPECT_EQ(std::string(Buffer, 4), "abc#");
}

TEST_F(XcBaseEdit, WindowTextMessagesActOnTheEditText)
{
    Send(First, WM_CHAR, 'q', 0);
    // The typed letter leaves something to undo, which WM_SETTEXT must clear.
    ASSERT_TRUE(First->Edit().CanUndo());
    Send(First, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("hello"));
    EXPECT_EQ(First->Text(), "hello");
    EXPECT_FALSE(First->Edit().CanUndo());
    EXPECT_EQ(GetWindowTextLengthA(First->Handle()), 5);
    char Buffer[4];
    // A 4-byte buffer takes three characters and the terminator, and 3 is returned.
    EXPECT_EQ(Send(First, WM_GETTEXT, sizeof Buffer, reinterpret_cast<LPARAM>(Buffer)), 3);
    EXPECT_STREQ(Buffer, "hel");
}

TEST_F(XcBaseEdit, EmPosFromCharPacksTheXOfTheIndex)
{
    First->SetText("abcdef");
    First->SetScrollOffset(2);
    const LRESULT Packed = Send(First, EM_POSFROMCHAR, 3, 0);
    // The x is the width of "abc", plus the text rectangle's left, minus the scroll offset of 2.
    // The y in the high word is 0.
    EXPECT_EQ(LOWORD(Packed), First->GetTextWidth("abc") + First->TextRect().Left - 2);
    EXPECT_EQ(HIWORD(Packed), 0);
}

TEST_F(XcBaseEdit, TypingALetterFiresEachEventOnce)
{
    std::vector<std::string> Events;
    First->OnChange = [&](TObject*) { Events.push_back("change"); };
    First->OnModified = [&](TObject*) { Events.push_back("modified"); };
    First->OnTextChangedAt = [&](TObject*, int At) { Events.push_back("at" + std::to_string(At)); };
    Send(First, WM_CHAR, 'a', 0);
    EXPECT_EQ(First->Text(), "a");
    EXPECT_EQ(First->CursorPos(), 2);
    EXPECT_TRUE(First->Modified());
    EXPECT_EQ(First->Edit().UndoCount(), 1);
    // One letter gives exactly one of each event, in the order modified, position, change. The
    // caret ends at 2 after the letter typed at 1.
    EXPECT_EQ(Events, (std::vector<std::string>{"modified", "at1", "change"}));
}

TEST_F(XcBaseEdit, WithoutAVerticalMarginTheTextRectSpansTheInnerRect)
{
    for (uint8_t Options : {uint8_t{0}, eoNoVerticalMargin}) {
        SCOPED_TRACE(Options);
        First->SetEditOptions(Options);
        // Resizing and then restoring makes the edit recompute its rectangles after the option
        // change.
        First->SetBounds(10, 10, 121, 21);
        First->SetBounds(10, 10, 120, 21);
        // One pixel top and bottom without the option. The left inset of one pixel stays either
        // way.
        const int Margin = Options ? 0 : 1;
        EXPECT_EQ(First->TextRect().Top, First->InnerRect().Top + Margin);
        EXPECT_EQ(First->TextRect().Bottom, First->InnerRect().Bottom - Margin);
        EXPECT_EQ(First->TextRect().Left, First->InnerRect().Left + 1);
    }
}

TEST_F(XcBaseEdit, OnlyAFocusedEditHasAPaintBufferOfItsSize)
{
    Second->SetFocus();
    ASSERT_NE(Second->PaintBuffer(), nullptr);
    EXPECT_EQ(Second->PaintBuffer()->Width(), Second->Width());
    EXPECT_EQ(Second->PaintBuffer()->Height(), Second->Height());
    First->SetFocus();
    // The buffer goes with the focus.
    EXPECT_EQ(Second->PaintBuffer(), nullptr);
}

TEST_F(XcBaseEdit, AHiddenSelectionReturnsWithTheFocus)
{
    Second->SetText("abcdef");
    Second->SetFocus();
    Send(Second, EM_SETSEL, 1, 3);
    EXPECT_FALSE(Second->SelectionHidden());
    First->SetFocus();
    EXPECT_TRUE(Second->SelectionHidden());
    // The selection is only hidden and keeps its length, so it returns with the focus.
    EXPECT_EQ(Second->SelLength(), 2);
    Second->SetFocus();
    EXPECT_FALSE(Second->SelectionHidden());
}

TEST_F(XcBaseEdit, AResizedEditTakesItsNewRectanglesFocusedOrNotWithOrWithoutABuffer)
{
    struct TCase {
        bool Buffered;
        bool Focused;
    };
    const TCase Cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Buffered ? "buffered" : "unbuffered") + (Case.Focused ? ", focused" : ""));
        // Restored at each pass, so the growth is measured from the same size.
        Second->SetBounds(10, 40, 120, 21);
        Second->SetBufferedPaint(Case.Buffered);
        (Case.Focused ? Second : First)->SetFocus();
        const TRect Before = Second->TextRect();
        Second->SetBounds(10, 40, 220, 31);
        // Growing by 100 x 10 moves the text rectangle's right and bottom by the same amounts, in
        // every case.
        EXPECT_EQ(Second->TextRect().Right, Before.Right + 100);
        EXPECT_EQ(Second->TextRect().Bottom, Before.Bottom + 10);
    }
}

// A new size runs the caller's OnResize, which may free the edit: its rectangles and paint
// buffer are then not remade.
TEST_F(XcBaseEdit, AnEditFreedByItsOnResizeIsNotUsedAfterwards)
{
    // Kept, a freed edit's state leads where the program would go; spoiled, its attached label
    // cannot be reached.
    const std::pair<bool, TFreedMemoryMode> Cases[] = {{false, fmKeepContents},
                                                       {true, fmKeepContents},
                                                       {false, fmPoison},
                                                       {true, fmPoison}};
    for (const auto& [Focused, Mode] : Cases) {
        SCOPED_TRACE(std::string(Focused ? "focused" : "not focused") + (Mode == fmPoison ? ", spoiled" : ", kept"));
        TForm* Owner = MakeForm(200, 60);
        auto* Doomed = Place<TPlainEdit>(Owner, 10, 10, 120, 21, "Doomed");
        Owner->Show();
        Pump();
        if (Focused)
            Doomed->SetFocus();
        // The handler frees the edit and nulls Doomed. The watch covers only the SetBounds that
        // runs it.
        Doomed->OnResize = FreeingHandler(Doomed);
        {
            TFreedMemoryWatch Watch(Mode);
            Doomed->SetBounds(10, 10, 150, 25);
        }
        EXPECT_EQ(Doomed, nullptr);
        Owner->Free();
    }
}

TEST_F(XcBaseEdit, WithoutTheFocusASelectionShowsExactlyWhenItIsNotHidden)
{
    struct TCase {
        const char* Name;
        bool HideSelection;
        bool HadTheFocus;  // focused and left while nothing was selected
        bool Hidden;
    };
    const TCase Cases[] = {
        {"hidden, never focused", true, false, true},
        {"hidden, selected in code after the focus left", true, true, true},
        {"shown, never focused", false, false, false},
        {"shown, after the focus left", false, true, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A fresh form each pass, so no focus history carries over between cases.
        Form->Free();
        Form = MakeForm(300, 100);
        First = Place<TPlainEdit>(Form, 10, 10, 120, 21, "First");
        Second = Place<TPlainEdit>(Form, 10, 40, 120, 21, "Second");
        Second->SetText("abcdef");
        Second->SetHideSelection(Case.HideSelection);
        Form->Show();
        First->SetFocus();
        if (Case.HadTheFocus) {
            Second->SetFocus();
            First->SetFocus();
        }
        Send(Second, EM_SETSEL, 1, 3);
        EXPECT_EQ(Second->SelectionHidden(), Case.Hidden);
        // Turning the option over turns the unfocused edit's selection over with it.
        Second->SetHideSelection(!Case.HideSelection);
        EXPECT_EQ(Second->SelectionHidden(), !Case.Hidden);
        Second->SetFocus();
        EXPECT_FALSE(Second->SelectionHidden());
    }
}

TEST_F(XcBaseEdit, AutoSelectSelectsOnTabButNotOnAClick)
{
    Second->SetText("abcdef");
    Second->SetAutoSelect(true);
    First->SetFocus();
    // Reaching the edit by Tab selects all six characters from position 1.
    PressKey(VK_TAB);
    ASSERT_TRUE(Second->Focused());
    EXPECT_EQ(Second->SelStart(), 1);
    EXPECT_EQ(Second->SelLength(), 6);
    First->SetFocus();
    Click(Second, 25);
    ASSERT_TRUE(Second->Focused());
    EXPECT_EQ(Second->SelLength(), 0);
    // A click at x = 25 places the caret at 3 and selects nothing.
    EXPECT_EQ(Second->CursorPos(), 3);
}

TEST_F(XcBaseEdit, SettingTheAlignmentResetsTheScroll)
{
    First->SetScrollOffset(30);
    First->SetAlignment(taCenter);
    EXPECT_EQ(First->ScrollOffset(), 0);
}

TEST_F(XcBaseEdit, TheContextMenuOfAnEmptyEditOffersOnlyWhatItCanDo)
{
    std::vector<std::pair<std::string, bool>> Items;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        for (int I = 0; I < Menu->Items()->Count(); ++I)
            Items.emplace_back(Menu->Items()->Items(I)->Caption(), Menu->Items()->Items(I)->Enabled());
        return nullptr;
    });
    // An empty clipboard and an empty edit leave every command disabled. Only the separators stay
    // enabled.
    ASSERT_TRUE(OpenClipboard(First->Handle()));
    EmptyClipboard();
    CloseClipboard();
    Send(First, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    const std::vector<std::pair<std::string, bool>> Expected{
        {"&Undo", false}, {"-", true},      {"&Cut", false}, {"&Copy", false}, {"&Paste", false},
        {"&Delete", false}, {"-", true}, {"Select all", false}};
    EXPECT_EQ(Items, Expected);
}

TEST_F(XcBaseEdit, TheContextMenuRunsTheChosenCommand)
{
    First->SetText("abc def");
    // Item 7 is "Select all" in the menu order shown above, so all seven characters of "abc def"
    // are selected.
    SetPopupMenuTracker([](TPopupMenu* Menu, TPoint) -> TMenuItem* { return Menu->Items()->Items(7); });
    Send(First, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(First->SelLength(), 7);
}

// The context request's handler, and the messages handled while the edit's own menu shows,
// are the caller's code: either may free the edit with its form, and the menu the edit owns
// with them, which the rest of the click touches no more.
TEST_F(XcBaseEdit, AnEditFreedByItsContextRequestOrWhileItsMenuShowsIsNotUsedAfterwards)
{
    for (const bool WhileMenuShows : {false, true}) {
        SCOPED_TRACE(WhileMenuShows ? "while its menu shows" : "by the context request's handler");
        TForm* Owner = MakeForm(200, 60);
        auto* Doomed = Place<TPlainEdit>(Owner, 10, 10, 120, 21, "Doomed");
        Owner->Show();
        Pump();
        {
            TFreedMemoryWatch Watch;
            if (WhileMenuShows)
                SetPopupMenuTracker([&](TPopupMenu*, TPoint) -> TMenuItem* {
                    FreeAndNil(Doomed);
                    FreeAndNil(Owner);
                    return nullptr;
                });
            else
                Doomed->OnContextPopup = FreeingHandler(Doomed, Owner);
            SendMessageA(Doomed->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        // Cleared here because the tracker captured this loop's locals.
        SetPopupMenuTracker(nullptr);
        EXPECT_EQ(Doomed, nullptr);
        EXPECT_EQ(Owner, nullptr);
    }
}

// The pointer's events are the caller's code: an OnMouseEnter or OnMouseExit that frees a
// flat edit (its form's doing, say) leaves it untouched afterwards.
TEST_F(XcBaseEdit, AnEditFreedByThePointersEventIsNotUsedAfterwards)
{
    for (const bool Leaving : {false, true}) {
        SCOPED_TRACE(Leaving ? "leaving" : "coming");
        // Placed on the fixture's form each pass, since the handler frees it.
        auto* Doomed = Place<TPlainEdit>(Form, 10, 70, 120, 21, "Doomed");
        Doomed->SetFlat(true);
        Pump();
        {
            TFreedMemoryWatch Watch;
            if (Leaving)
                Doomed->OnMouseExit = FreeingHandler(Doomed);
            else
                Doomed->OnMouseEnter = FreeingHandler(Doomed);
            Doomed->Perform(Leaving ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, 0);
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}

// The change events are the caller's code: one that frees the edit (or its form with it) on
// a typed letter, Delete, Backspace or a paste is fired once, and the edit and its text are
// touched no more.
TEST_F(XcBaseEdit, AnEditFreedByItsChangeEventsIsNotUsedAfterwards)
{
    enum TEvent { Modified, ChangedAt, Change };
    const struct {
        const char* Name;
        std::function<void(TPlainEdit*)> Press;
    } Keys[]{
        {"letter", [this](TPlainEdit* E) { Send(E, WM_CHAR, 'x', 0); }},
        {"Delete", [this](TPlainEdit* E) { SendKey(E, VK_DELETE, {}); }},
        {"Backspace", [this](TPlainEdit* E) { SendKey(E, VK_BACK, {}); }},
        {"Ctrl+V", [this](TPlainEdit* E) { SendKey(E, 'V', {VK_CONTROL}); }},
    };
    // Three events times four keys times two owners gives 24 cases, each on a fresh form.
    for (const TEvent Event : {Modified, ChangedAt, Change})
        for (const auto& Key : Keys)
            for (const bool WithForm : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "event " << int(Event) << ", " << Key.Name << (WithForm ? ", with its form" : ""));
                TForm* Owner = MakeForm(200, 60);
                auto* Doomed = Place<TPlainEdit>(Owner, 10, 10, 120, 21, "Doomed");
                Owner->Show();
                Pump();
                Doomed->SetText("abc");
                // The caret at 2 leaves a character on each side for Delete and Backspace, and
                // "zz" on the clipboard gives the paste something to insert.
                Doomed->SetCursorPos(2);
                PutOnClipboard(Owner->Handle(), "zz");
                int Calls = 0;
                const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
                {
                    TFreedMemoryWatch Watch;
                    if (Event == Modified)
                        Doomed->OnModified = Handler;
                    else if (Event == ChangedAt)
                        Doomed->OnTextChangedAt = Handler;
                    else
                        Doomed->OnChange = Handler;
                    Key.Press(Doomed);
                }
                // Freed on its first call, the handler must not be called again by the same key.
                EXPECT_EQ(Calls, 1);
                EXPECT_EQ(Doomed, nullptr);
                FreeAndNil(Owner);
            }
}

TEST_F(XcBaseEdit, ADoubleClickSelectsTheWord)
{
    First->SetText("abc def");
    First->SetFocus();
    // The click at 55 puts the caret at 6, inside "def".
    Click(First, 55);
    Send(First, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(55, 5));
    // The double-click selects "def", which starts at position 5 and is 3 long.
    EXPECT_EQ(First->SelStart(), 5);
    EXPECT_EQ(First->SelLength(), 3);
}

namespace {

TRect BoundsOf(const TControl* C)
{
    return TRect{C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height()};
}

// A label of 50 x 13 pixels beside an edit at (100, 100) of 120 x 21.
class XcEditLabel : public XcBaseEdit {
protected:
    void SetUp() override
    {
        XcBaseEdit::SetUp();
        // The edit sits at (100, 100) with room on every side of it for the label.
        Form->SetClientSize(400, 300);
        First->SetBounds(100, 100, 120, 21);
        Label = New<TLabel>(Form);
        Label->SetAutoSize(false);
        Label->SetParent(Form);
        Label->SetBounds(0, 0, 50, 13);
        First->AttachedLabel().SetLabel(Label);
    }

    TLabel* Label = nullptr;
};

}  // namespace

TEST_F(XcEditLabel, TheLabelStandsBesideTheEditAndFollowsIt)
{
    const struct {
        TXcLabelPosition Position;
        bool Fit;
        TRect Bounds;
    } Cases[]{
        {lpAbove, false, {100, 84, 150, 97}},   {lpAbove, true, {100, 84, 220, 97}},
        {lpBelow, false, {100, 124, 150, 137}}, {lpBelow, true, {100, 124, 220, 137}},
        {lpLeft, false, {47, 100, 97, 113}},    {lpLeft, true, {47, 100, 97, 121}},
        {lpRight, false, {223, 100, 273, 113}}, {lpRight, true, {223, 100, 273, 121}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Position) << (C.Fit ? " fit" : ""));
        Label->SetBounds(0, 0, 50, 13);
        First->AttachedLabel().SetFit(C.Fit);
        First->AttachedLabel().Place(C.Position);
        EXPECT_EQ(BoundsOf(Label), C.Bounds);
    }
    // Turning fit off does not shrink the label: the last case left it 21 high.
    First->AttachedLabel().SetFit(false);
    First->AttachedLabel().SetSpacing(10);
    First->SetBounds(150, 50, 120, 21);
    // Moving the edit re-places the label on the right, 150 + 120 + 10 = 280, keeping that height.
    EXPECT_EQ(BoundsOf(Label), (TRect{280, 50, 330, 71}));
    // Asking again gives the same place.
    First->Perform(CM_XcPLACELABEL, 0, 0);
    EXPECT_EQ(BoundsOf(Label), (TRect{280, 50, 330, 71}));
}

TEST_F(XcEditLabel, TheLabelSharesVisibilityEnablingAndParentAndIsForgottenWhenFreed)
{
    First->SetEnabled(false);
    EXPECT_FALSE(Label->Enabled());
    First->SetVisible(false);
    EXPECT_FALSE(Label->Visible());
    First->SetVisible(true);
    EXPECT_TRUE(Label->Visible());
    First->SetEnabled(true);
    EXPECT_TRUE(Label->Enabled());

    TPanel* Panel = New<TPanel>(Form);
    Panel->SetParent(Form);
    Label->SetVisible(false);
    // Moving the edit reparents the label and shows it, even though it was hidden.
    First->SetParent(Panel);
    EXPECT_EQ(Label->Parent(), Panel);
    EXPECT_TRUE(Label->Visible());

    Label->Free();
    EXPECT_EQ(First->AttachedLabel().Label(), nullptr);
    // After the label was freed the edit forgets it, and moving the edit must not reach it.
    First->SetBounds(10, 10, 120, 21);
}

TEST_F(XcEditLabel, TheSubLabelPropertyGoesBothWays)
{
    Label->SetCaption("Name:");
    First->AttachedLabel().SetSpacing(5);
    First->AttachedLabel().SetFit(true);
    First->AttachedLabel().Place(lpLeft);
    TMemoryStream Stream;
    First->AttachedLabel().WriteSubLabel(&Stream);
    EXPECT_EQ(StreamBytes(Stream), (TBytes{2, 5, 0, 0, 0, 1, 50, 0, 0, 0, 21, 0, 0, 0, 5, 'N', 'a', 'm', 'e', ':'}));

    TLabel* Other = New<TLabel>(Form);
    Other->SetAutoSize(false);
    Other->SetParent(Form);
    Other->SetBounds(0, 0, 30, 10);
    Second->SetBounds(100, 200, 120, 30);
    Second->AttachedLabel().SetLabel(Other);
    Second->AttachedLabel().SetReadsLabel(true);
    Stream.SetPosition(0);
    // Reading takes the caption, the position, the spacing and fit. Other takes the 50-pixel width
    // and, fitted, Second's 30-pixel height, at 100 - 5 - 50 = 45.
    Second->AttachedLabel().ReadSubLabel(&Stream);
    EXPECT_EQ(Other->Caption(), "Name:");
    EXPECT_EQ(Second->AttachedLabel().Position(), lpLeft);
    EXPECT_EQ(Second->AttachedLabel().Spacing(), 5);
    EXPECT_TRUE(Second->AttachedLabel().Fit());
    EXPECT_EQ(BoundsOf(Other), (TRect{45, 200, 95, 230}));
    TMemoryStream Again;
    Second->AttachedLabel().WriteSubLabel(&Again);
    EXPECT_EQ(StreamBytes(Again), (TBytes{2, 5, 0, 0, 0, 1, 50, 0, 0, 0, 30, 0, 0, 0, 5, 'N', 'a', 'm', 'e', ':'}));
}

TEST_F(XcEditLabel, ASubLabelThatIsShortUnknownOrNotAcceptedChangesNothing)
{
    Label->SetCaption("Old");
    const TBytes Good{3, 7, 0, 0, 0, 0, 40, 0, 0, 0, 12, 0, 0, 0, 3, 'N', 'e', 'w'};
    const struct {
        const char* Name;
        TBytes Bytes;
        bool Reads;
    } Cases[]{
        {"not accepted", Good, false},
        {"short", TBytes(Good.begin(), Good.end() - 1), true},
        {"unknown position", {4, 7, 0, 0, 0, 0, 40, 0, 0, 0, 12, 0, 0, 0, 3, 'N', 'e', 'w'}, true},
        {"unknown fit", {3, 7, 0, 0, 0, 2, 40, 0, 0, 0, 12, 0, 0, 0, 3, 'N', 'e', 'w'}, true},
        {"negative width", {3, 7, 0, 0, 0, 0, 40, 0, 0, 0x80, 12, 0, 0, 0, 3, 'N', 'e', 'w'}, true},
    };
    const TRect Before = BoundsOf(Label);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream Stream;
        FillStream(Stream, C.Bytes);
        // With reading off even a good stream is refused.
        First->AttachedLabel().SetReadsLabel(C.Reads);
        First->AttachedLabel().ReadSubLabel(&Stream);
        // The caption, the bounds, the position and the spacing of 3 all stay as they were.
        EXPECT_EQ(Label->Caption(), "Old");
        EXPECT_EQ(BoundsOf(Label), Before);
        EXPECT_EQ(First->AttachedLabel().Position(), lpAbove);
        EXPECT_EQ(First->AttachedLabel().Spacing(), 3);
    }
    TMemoryStream Stream;
    FillStream(Stream, Good);
    First->AttachedLabel().SetReadsLabel(true);
    First->AttachedLabel().ReadSubLabel(&Stream);
    EXPECT_EQ(Label->Caption(), "New");
    // The good stream moves the label 7 past the edit's right edge of 220, at 40 x 12.
    EXPECT_EQ(BoundsOf(Label), (TRect{227, 100, 267, 112}));
}

TEST_F(XcBaseEdit, EveryPathToAClipboardCommandRunsTheEditsOwnOperation)
{
    const struct {
        const char* Path;
        const char* Command;
    } Cases[] = {
        {"Ctrl+X", "cut"},   {"Shift+Delete", "cut"},   {"WM_CUT", "cut"},     {"menu Cut", "cut"},
        {"Ctrl+C", "copy"},  {"Ctrl+Insert", "copy"},   {"WM_COPY", "copy"},   {"menu Copy", "copy"},
        {"Ctrl+V", "paste"}, {"Shift+Insert", "paste"}, {"WM_PASTE", "paste"}, {"menu Paste", "paste"},
    };
    First->SetFocus();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        First->SetText("abcdef");
        // Selects "bcd" for the cut or copy to act on, with "zz" ready for the paste.
        Send(First, EM_SETSEL, 1, 4);
        PutOnClipboard(First->Handle(), "zz");
        First->Commands.clear();
        PathTo(C.Path)();
        // Exactly one command, so no path runs its command twice or runs another.
        EXPECT_EQ(First->Commands, std::vector<std::string>{C.Command});
    }
}

// A clipboard held by another program, or one without text: the command changes no text
// and loses nothing; a clipboard that cannot be opened is reported.
TEST_F(XcBaseEdit, AClipboardTheEditCannotUseChangesNoText)
{
    std::vector<std::string> Reported;
    // Collects the reported exceptions so each case can check what it reported.
    Application->OnException = [&](TObject*, const std::exception& E) { Reported.push_back(E.what()); };
    const struct {
        const char* Path;
        bool Held;  // else the clipboard holds no text
    } Cases[] = {
        {"Ctrl+X", true},  {"Shift+Delete", true},  {"WM_CUT", true},    {"menu Cut", true},
        {"Ctrl+V", true},  {"Shift+Insert", true},  {"WM_PASTE", true},  {"menu Paste", true},
        {"Ctrl+V", false}, {"Shift+Insert", false}, {"WM_PASTE", false},
    };
    First->SetFocus();
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Path) + (C.Held ? ", held elsewhere" : ", no text"));
        First->SetText("abcdef");
        Send(First, EM_SETSEL, 1, 4);
        PutOnClipboard(First->Handle(), C.Held ? "zz" : "");
        Reported.clear();
        {
            // Scoped so the holder lets go before the clipboard is read below.
            std::optional<TClipboardHolder> Holder;
            if (C.Held) {
                ASSERT_TRUE(Holder.emplace().Holding());
            }
            PathTo(C.Path)();
        }
        EXPECT_EQ(First->Text(), "abcdef");
        // EM_SETSEL (1, 4) gave start 2 and length 3, which must survive the failed command.
        EXPECT_EQ(First->SelStart(), 2);
        EXPECT_EQ(First->SelLength(), 3);
        EXPECT_EQ(Reported, C.Held ? std::vector<std::string>{"Cannot open clipboard"} : std::vector<std::string>{});
        // A held clipboard keeps its "zz", and a clipboard without text stays without it.
        EXPECT_EQ(ClipboardTextNow(), C.Held ? "zz" : "");
    }
    Application->OnException = nullptr;
}

// Every message that reads the text answers a password edit's characters as shown; the
// owner reads the text itself.
TEST_F(XcBaseEdit, APasswordEditHandsItsTextToNoMessage)
{
    auto* Custom = Place<TXcCustomEdit>(Form, 10, 70, 120, 21, "Custom");
    Custom->SetPasswordChar('#');
    // First stands in as a password edit through Secret. The custom edit uses a real password
    // character.
    First->Secret = true;
    const struct {
        TXcBaseEdit* Edit;
        std::string Shown;
    } Cases[] = {{First, "******"}, {Custom, "######"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Edit->Name());
        // Narrow letters, so that positions measured on the text itself would show.
        C.Edit->SetText("iiiiii");
        HWND Window = C.Edit->Handle();
        char Buffer[16] = {};
        EXPECT_EQ(GetWindowTextA(Window, Buffer, sizeof Buffer), 6);
        EXPECT_STREQ(Buffer, C.Shown.c_str());
        EXPECT_EQ(GetWindowTextLengthA(Window), 6);
        std::memset(Buffer, 0, sizeof Buffer);
        const WORD Capacity = sizeof Buffer - 1;
        std::memcpy(Buffer, &Capacity, sizeof Capacity);
        EXPECT_EQ(SendMessageA(Window, EM_GETLINE, 0, reinterpret_cast<LPARAM>(Buffer)), 6);
        EXPECT_STREQ(Buffer, C.Shown.c_str());
        // Reading through the TControl base gives the characters shown, while the edit's own Text
        // gives the real ones.
        EXPECT_EQ(static_cast<TControl*>(C.Edit)->Text(), C.Shown);
        EXPECT_EQ(C.Edit->Text(), "iiiiii");
        // Positions are those of the characters shown.
        const LRESULT Packed = SendMessageA(Window, EM_POSFROMCHAR, 3, 0);
        EXPECT_EQ(LOWORD(Packed),
                  C.Edit->GetTextWidth(C.Shown.substr(0, 3)) + C.Edit->TextRect().Left - C.Edit->ScrollOffset());
        // The generic setter still sees a change to take.
        static_cast<TControl*>(C.Edit)->SetText("");
        EXPECT_EQ(C.Edit->Text(), "");
    }
}

// A press inside the selection starts a text drag; when the press ends without its
// release, the drag ends there: the cursor comes back, the selection timer stops, and the
// next click only places the caret.
TEST_F(XcBaseEdit, APressEndedWithoutItsReleaseMovesNoText)
{
    const std::pair<const char*, std::function<void()>> Endings[] = {
        {"the mode is cancelled", [this] { Send(First, WM_CANCELMODE, 0, 0); }},
        {"another window takes the capture", [this] { SetCapture(Second->Handle()); }},
        {"the focus moves", [this] { Second->SetFocus(); }},
        {"the other button is clicked",
         [this] {
             SetPopupMenuTracker([](TPopupMenu*, TPoint) -> TMenuItem* { return nullptr; });
             Send(First, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
             SetPopupMenuTracker(nullptr);
         }},
        {"the edit is disabled",
         [this] {
             First->SetEnabled(false);
             First->SetEnabled(true);
         }},
    };
    // The global timer lets Tick drive the selection timer here.
    First->SetUseGlobalTimer(true);
    for (const auto& [Name, End] : Endings) {
        SCOPED_TRACE(Name);
        First->SetFocus();
        First->SetText("abcdef");
        Send(First, EM_SETSEL, 1, 4);
        const TCursor Before = Screen->Cursor();
        // At x = 25, position 3 lies inside the selection 2 to 4, so the press starts a drag and
        // shows crDrag.
        Send(First, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 5));
        ASSERT_EQ(Screen->Cursor(), crDrag);
        End();
        EXPECT_EQ(Screen->Cursor(), Before);
        // A stopped timer no longer follows the mouse.
        Send(First, WM_MOUSEMOVE, 0, MAKELPARAM(55, 5));
        Tick();
        // The timer has stopped, so the move to 55 does not shift the caret from 3.
        EXPECT_EQ(First->CursorPos(), 3);
        // Clears the capture that one of the endings gave Second, before the next click.
        ReleaseCapture();
        Click(First, 55);
        EXPECT_EQ(First->Text(), "abcdef");
        // The next click only places the caret, at 55 / 10 + 1 = 6.
        EXPECT_EQ(First->CursorPos(), 6);
        EXPECT_EQ(First->SelLength(), 0);
    }
}

// With the real pointer: a press on the selection that another window's capture, a slide
// off the edit or a focus change ended moves no text, and the next click places the caret.
TEST_F(XcBaseEdit, APressEndedWithoutItsReleaseByTheRealPointerMovesNoText)
{
    First->SetUseGlobalTimer(true);
    TSecondWindow Other;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        First->SetFocus();
        First->SetText("abcdef");
        Send(First, EM_SETSEL, 1, 4);
        // The press at (25, 5) is ended the way How says. (25, 60) is a point off the edit, for
        // the slide.
        Other.PressAndEnd(How, First->Handle(), {25, 5}, {25, 60});
        EXPECT_EQ(First->Text(), "abcdef");
        ::ClickAt(First->Handle(), {55, 5});
        EXPECT_EQ(First->Text(), "abcdef");
        EXPECT_EQ(First->CursorPos(), 6);
        EXPECT_EQ(First->SelLength(), 0);
    }
}

// AltGr is Ctrl and Alt together: its letters type their characters and are no Ctrl
// shortcuts; Ctrl alone still is one.
TEST_F(XcBaseEdit, AltGrLettersAreTypedAndCtrlLettersAreShortcuts)
{
    // The left Ctrl and the right Alt are held as AltGr holds them, with the generic keys set too.
    const std::initializer_list<uint8_t> AltGr{VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU};
    const std::initializer_list<uint8_t> Ctrl{VK_CONTROL, VK_LCONTROL};
    const struct {
        const char* Name;
        std::initializer_list<uint8_t> Held;
        uint16_t Key;
        char Typed;
        std::string Text;
        std::string Clipboard;
    } Cases[] = {
        {"AltGr+A", AltGr, 'A', '\271', "a\271c", "zz"}, {"AltGr+C", AltGr, 'C', '\346', "a\346c", "zz"},
        {"AltGr+V", AltGr, 'V', '@', "a@c", "zz"},       {"AltGr+X", AltGr, 'X', '#', "a#c", "zz"},
        {"Ctrl+A", Ctrl, 'A', '\x01', "abc", "zz"},      {"Ctrl+C", Ctrl, 'C', '\x03', "abc", "b"},
        {"Ctrl+V", Ctrl, 'V', '\x16', "azzc", "zz"},     {"Ctrl+X", Ctrl, 'X', '\x18', "ac", "b"},
    };
    First->SetFocus();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        First->SetText("abc");
        // Selects "b", so a typed character replaces it and a shortcut acts on it.
        Send(First, EM_SETSEL, 1, 2);
        PutOnClipboard(First->Handle(), "zz");
        {
            THeldKeys Holding(C.Held);
            Send(First, WM_KEYDOWN, C.Key, 1);
            // The character the key would type follows its key-down, as the system sends it.
            Send(First, WM_CHAR, static_cast<uint8_t>(C.Typed), 1);
        }
        EXPECT_EQ(First->Text(), C.Text);
        // Ctrl+C and Ctrl+X put "b" on the clipboard, Ctrl+V replaces "b" with "zz", and Ctrl+A's
        // character is dropped.
        EXPECT_EQ(ClipboardTextNow(), C.Clipboard);
    }
}

// An item is enabled exactly when its command would act: without input (the check-list
// combo's edit) or read-only nothing edits, and a password edit's text is not copied.
TEST_F(XcBaseEdit, TheContextMenuEnablesOnlyTheCommandsTheEditWouldRun)
{
    std::vector<bool> Enabled;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        for (int I = 0; I < Menu->Items()->Count(); ++I)
            Enabled.push_back(Menu->Items()->Items(I)->Enabled());
        return nullptr;
    });
    const struct {
        const char* Name;
        std::function<void()> Set;
        std::vector<bool> Enabled;  // Undo, -, Cut, Copy, Paste, Delete, -, Select all
    } Cases[] = {
        {"editable", [] {}, {true, true, true, true, true, true, true, true}},
        {"without input",
         [this] { First->Edit().SetAllowInput(false); },
         {false, true, false, true, false, false, true, true}},
        {"read-only", [this] { First->SetReadOnly(true); }, {false, true, false, true, false, false, true, true}},
        {"password", [this] { First->Secret = true; }, {true, true, false, false, false, true, true, true}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case starts editable, with a typed letter to undo, "ab" selected and text on the
        // clipboard.
        First->SetReadOnly(false);
        First->Edit().SetAllowInput(true);
        First->Secret = false;
        First->SetText("abc");
        Send(First, WM_CHAR, 'd', 0);
        Send(First, EM_SETSEL, 0, 2);
        PutOnClipboard(First->Handle(), "zz");
        C.Set();
        Enabled.clear();
        Send(First, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(Enabled, C.Enabled);
    }
}

// EM_LIMITTEXT takes an unsigned count: one past the integer range, like 0, sets no limit
// rather than a negative one that no text fits.
TEST_F(XcBaseEdit, ALimitOfZeroOrPastTheIntegerRangeSetsNoLimit)
{
    First->SetFocus();
    // 0x80000000 is one past the signed range and 0xFFFFFFFF is the largest value. Both, like 0,
    // leave the limit at 0, and a letter is still typed.
    for (const WPARAM Limit : {WPARAM{0}, WPARAM{0xFFFFFFFF}, WPARAM{0x80000000}}) {
        SCOPED_TRACE(Limit);
        First->SetText("");
        Send(First, EM_LIMITTEXT, Limit, 0);
        Send(First, WM_CHAR, 'a', 0);
        EXPECT_EQ(First->Text(), "a");
        EXPECT_EQ(Send(First, EM_GETLIMITTEXT, 0, 0), 0);
    }
}

// A text set anew while selected text is dragged leaves nothing to move: the release
// changes nothing and records nothing, and the cursor comes back.
TEST_F(XcBaseEdit, ATextSetDuringADragLeavesNothingToMove)
{
    First->SetFocus();
    First->SetText("abcdef");
    Send(First, EM_SETSEL, 1, 4);
    const TCursor Before = Screen->Cursor();
    // The press inside the selection starts the drag that the new text then empties.
    Send(First, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 5));
    First->SetText("xyz");
    Send(First, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(35, 5));
    Send(First, WM_LBUTTONUP, 0, MAKELPARAM(35, 5));
    EXPECT_EQ(First->Text(), "xyz");
    EXPECT_FALSE(First->Modified());
    EXPECT_FALSE(First->Edit().CanUndo());
    EXPECT_EQ(Screen->Cursor(), Before);
}

// Enter with TabOnEnter moves the focus to the next control, with Shift held too; Ctrl+Enter
// and an edit without the option keep it.
TEST_F(XcBaseEdit, EnterWithTabOnEnterMovesTheFocusToTheNextControl)
{
    const struct {
        const char* Name;
        bool TabOnEnter;
        std::initializer_list<uint8_t> Held;
        bool Moves;
    } Cases[] = {
        {"Enter", true, {}, true},
        {"Shift+Enter", true, {VK_SHIFT}, true},
        {"Ctrl+Enter", true, {VK_CONTROL}, false},
        {"without the option", false, {}, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        First->Edit().SetTabOnEnter(C.TabOnEnter);
        First->SetFocus();
        {
            THeldKeys Holding(C.Held);
            // Posted through the loop, so the move to Second happens as real navigation.
            PressKey(VK_RETURN);
        }
        EXPECT_EQ(Second->Focused(), C.Moves);
        EXPECT_EQ(First->Focused(), !C.Moves);
    }
}

// A held Insert key repeats its WM_KEYDOWN; the insert mode every edit shares toggles once
// per press.
TEST_F(XcBaseEdit, AHeldInsertKeyTogglesTheInsertModeOnce)
{
    // After SetText the caret is at the start. An "x" gives "xabc" in insert mode and "xbc" in
    // overwrite mode.
    const auto TypeAtStart = [this] {
        First->SetText("abc");
        Send(First, WM_CHAR, 'x', 0);
        return First->Text();
    };
    First->SetFocus();
    ASSERT_EQ(TypeAtStart(), "xabc");
    // The first press, with the repeat bit clear, switches to overwrite.
    Send(First, WM_KEYDOWN, VK_INSERT, 1);
    for (int Repeat = 0; Repeat < 2; ++Repeat) {
        SCOPED_TRACE(Repeat);
        // The repeat bit set marks an auto-repeat, which must not switch back.
        Send(First, WM_KEYDOWN, VK_INSERT, 0x40000001);
        EXPECT_EQ(TypeAtStart(), "xbc");
    }
    Send(First, WM_KEYUP, VK_INSERT, 0xC0000001);
    // A new press after the release switches to insert again.
    Send(First, WM_KEYDOWN, VK_INSERT, 1);
    Send(First, WM_KEYUP, VK_INSERT, 0xC0000001);
    EXPECT_EQ(TypeAtStart(), "xabc");
}

// Control characters are no text: DEL, which Ctrl+Backspace types after its Backspace, is
// dropped like the characters below the space.
TEST_F(XcBaseEdit, ControlCharactersAreNotTyped)
{
    const struct {
        const char* Name;
        std::optional<uint16_t> Key;
        char Typed;
        const char* Text;
    } Cases[] = {
        {"DEL", std::nullopt, '\x7F', "abc"},
        {"Ctrl+Backspace", VK_BACK, '\x7F', "ab"},
        {"Escape", std::nullopt, '\x1B', "abc"},
        {"Ctrl+A", std::nullopt, '\x01', "abc"},
    };
    First->SetFocus();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        First->SetText("abc");
        // The caret at the end gives Backspace a character to remove.
        Send(First, EM_SETSEL, 3, 3);
        {
            std::optional<THeldKeys> Holding;
            if (C.Key) {
                Holding.emplace(std::initializer_list<uint8_t>{VK_CONTROL});
                Send(First, WM_KEYDOWN, *C.Key, 1);
            }
            // Only Ctrl+Backspace changes the text, its Backspace removing "c". The DEL character
            // after it is dropped like the rest.
            Send(First, WM_CHAR, static_cast<uint8_t>(C.Typed), 1);
        }
        EXPECT_EQ(First->Text(), C.Text);
    }
}

// WM_CLEAR removes the selection; with nothing selected it changes nothing: the text is not
// modified, no change is reported and nothing is recorded to undo.
TEST_F(XcBaseEdit, WmClearWithNothingSelectedChangesNothing)
{
    int Changes = 0;
    First->OnChange = [&](TObject*) { ++Changes; };
    const struct {
        int From;
        int To;
        const char* Text;
        bool Changed;
    } Cases[] = {{1, 1, "abc", false}, {3, 3, "abc", false}, {1, 2, "ac", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.From) + "-" + std::to_string(C.To));
        // Emptying first makes the next SetText a real change before Modified and the counter are
        // reset.
        First->SetText("");
        First->SetText("abc");
        First->SetModified(false);
        Changes = 0;
        Send(First, EM_SETSEL, C.From, C.To);
        Send(First, WM_CLEAR, 0, 0);
        EXPECT_EQ(First->Text(), C.Text);
        EXPECT_EQ(First->Modified(), C.Changed);
        EXPECT_EQ(Changes, C.Changed ? 1 : 0);
        EXPECT_EQ(First->Edit().CanUndo(), C.Changed);
    }
}

// A key's Shift, Ctrl and Alt are those its caller passes with it, whatever the keyboard
// holds.
TEST_F(XcBaseEdit, AKeyTakesItsShiftStateFromItsCaller)
{
    const struct {
        const char* Name;
        TShiftState Passed;
        std::initializer_list<uint8_t> Held;
        int SelLength;
    } Cases[] = {
        {"Shift passed", TShiftState{ssShift}, {}, 1},
        {"Shift only held", TShiftState{}, {VK_SHIFT}, 0},
        {"neither", TShiftState{}, {}, 0},
    };
    First->SetFocus();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        First->SetText("abc");
        // The caret at the end is position 4, and Left moves it to 3.
        Send(First, EM_SETSEL, 3, 3);
        uint16_t Key = VK_LEFT;
        {
            THeldKeys Holding(C.Held);
            // Shift counts only when passed in, so a held Shift alone selects nothing.
            First->KeyDown(Key, C.Passed);
        }
        First->KeyUp(Key, TShiftState{});
        EXPECT_EQ(First->CursorPos(), 3);
        EXPECT_EQ(First->SelLength(), C.SelLength);
    }
}

// Every cut path of the mask edit runs its own cut, which takes nothing past the number: a
// selection reaching into the suffix is neither removed nor copied.
TEST_F(XcBaseEdit, EveryCutPathOfTheMaskEditKeepsItsSuffix)
{
    auto* Mask = Place<TXcCustomMaskEdit>(Form, 10, 70, 120, 21, "Mask");
    Mask->SetMaskType(0);
    Mask->SetSuffix(" px");
    // Holds one key only while the key message is handled.
    const auto Key = [Mask](uint16_t Code, uint8_t Held) {
        THeldKeys Holding({Held});
        Mask->Perform(WM_KEYDOWN, Code, 1);
        Mask->Perform(WM_KEYUP, Code, 0xC0000001);
    };
    const std::pair<const char*, std::function<void()>> Paths[] = {
        {"WM_CUT", [Mask] { Mask->Perform(WM_CUT, 0, 0); }},
        {"Ctrl+X", [Key] { Key('X', VK_CONTROL); }},
        {"Shift+Delete", [Key] { Key(VK_DELETE, VK_SHIFT); }},
    };
    Mask->SetFocus();
    for (const auto& [Name, Cut] : Paths) {
        SCOPED_TRACE(Name);
        // Selecting from the start, length 5 takes in the suffix " px", so nothing is cut and the
        // clipboard keeps "zz". Length 2 cuts "12" alone.
        for (const auto& [Length, Text, Clipboard] : {std::tuple{5, "12 px", "zz"}, std::tuple{2, " px", "12"}}) {
            SCOPED_TRACE(Length);
            Mask->SetText("12 px");
            Mask->SetSelStart(1);
            Mask->SetSelLength(Length);
            PutOnClipboard(Mask->Handle(), "zz");
            Cut();
            EXPECT_EQ(Mask->Text(), Text);
            EXPECT_EQ(ClipboardTextNow(), Clipboard);
        }
    }
}

// Selected text dropped after itself moves there; a read-only edit moves nothing, and its
// caret stays at the drop point.
TEST_F(XcBaseEdit, ARefusedTextDropLeavesTheCaretAtTheDropPoint)
{
    const struct {
        const char* Name;
        bool ReadOnly;
        const char* Text;
        int CursorPos;
    } Cases[] = {{"editable", false, "aebcdf", 3}, {"read-only", true, "abcdef", 6}};
    First->SetFocus();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        First->SetReadOnly(C.ReadOnly);
        First->SetText("abcdef");
        Send(First, EM_SETSEL, 1, 4);
        Send(First, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 5));
        Send(First, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(55, 5));
        Send(First, WM_LBUTTONUP, 0, MAKELPARAM(55, 5));
        EXPECT_EQ(First->Text(), C.Text);
        EXPECT_EQ(First->CursorPos(), C.CursorPos);
        EXPECT_EQ(First->SelLength(), 0);
    }
}
