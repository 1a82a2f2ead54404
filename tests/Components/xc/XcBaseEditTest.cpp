// The own-drawn edit in a window: the standard edit messages answered from its text, its
// rectangles, the paint buffer and the selection across focus changes, AutoSelect, typed
// characters and the built-in context menu.
#include "Components/xc/XcBaseEdit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBevel.h"
#include "XcApplicationFixture.h"
#include "XcTestBytes.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/platform/ControlsFixture.h"

namespace {

// The least an edit must add to be shown: a caret that stays put, ten pixels per
// character for the mouse, and a count of text repaints.
class TPlainEdit : public TXcBaseEdit {
    TARN_CLASS(TPlainEdit, TXcBaseEdit)
public:
    using TXcBaseEdit::TXcBaseEdit;

    int Repaints = 0;
    using TXcBaseEdit::SetScrollOffset;

protected:
    uint16_t LineFromY(int) override { return 0; }
    uint16_t CharFromX(int) override { return 0; }
    void UpdateCaret() override {}
    void AfterGetText() override {}
    int PosFromPoint(TPoint Point) override { return std::min(Point.X / 10 + 1, static_cast<int>(Text().size()) + 1); }
    void TextChanged() override
    {
        SetSelLength(0);
        TextChangedAt(1);
    }
    void RepaintText(int) override { ++Repaints; }
};

class XcBaseEdit : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(300, 100);
        First = Place<TPlainEdit>(Form, 10, 10, 120, 21, "First");
        Second = Place<TPlainEdit>(Form, 10, 40, 120, 21, "Second");
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        SetPopupMenuTracker(nullptr);
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    LRESULT Send(TPlainEdit* Edit, UINT Msg, WPARAM W, LPARAM L) { return SendMessageA(Edit->Handle(), Msg, W, L); }
    void PressKey(uint16_t Key)
    {
        PostMessageA(GetFocus(), WM_KEYDOWN, Key, 1);
        Pump();
    }
    void Click(TPlainEdit* Edit, int X)
    {
        Send(Edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, 5));
        Send(Edit, WM_LBUTTONUP, 0, MAKELPARAM(X, 5));
        Pump();
    }

    TForm* Form = nullptr;
    TPlainEdit* First = nullptr;
    TPlainEdit* Second = nullptr;
};

}  // namespace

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
        const LRESULT Packed = Send(First, EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
        EXPECT_EQ(From, static_cast<DWORD>(C.SelStart - 1));
        EXPECT_EQ(To, static_cast<DWORD>(C.SelStart + C.SelLength - 1));
        EXPECT_EQ(Packed, MAKELONG(From, To));
    }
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
    Send(First, EM_REPLACESEL, 1, 0);
    EXPECT_EQ(First->Text(), "abc");
    EXPECT_EQ(Send(First, EM_CANUNDO, 0, 0), 0);
    Send(First, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("xy"));
    EXPECT_EQ(First->Text(), "axybc");
    EXPECT_EQ(Send(First, EM_CANUNDO, 0, 0), 1);
    Send(First, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("z"));
    EXPECT_EQ(First->Text(), "axyzbc");
    EXPECT_EQ(Send(First, EM_CANUNDO, 0, 0), 0);
    xc::LibraryApplication->SetSharedEditState(esInsert);
}

TEST_F(XcBaseEdit, EmGetLineKeepsWithinItsCapacityWord)
{
    First->SetText("abcdef");
    char Buffer[16];
    std::memset(Buffer, '#', sizeof Buffer);
    const WORD Capacity = 3;
    std::memcpy(Buffer, &Capacity, sizeof Capacity);
    EXPECT_EQ(Send(First, EM_GETLINE, 0, reinterpret_cast<LPARAM>(Buffer)), 3);
    EXPECT_EQ(std::string(Buffer, 4), "abc#");
}

TEST_F(XcBaseEdit, WindowTextMessagesActOnTheEditText)
{
    Send(First, WM_CHAR, 'q', 0);
    ASSERT_TRUE(First->Edit().CanUndo());
    Send(First, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("hello"));
    EXPECT_EQ(First->Text(), "hello");
    EXPECT_FALSE(First->Edit().CanUndo());
    EXPECT_EQ(GetWindowTextLengthA(First->Handle()), 5);
    char Buffer[4];
    EXPECT_EQ(Send(First, WM_GETTEXT, sizeof Buffer, reinterpret_cast<LPARAM>(Buffer)), 3);
    EXPECT_STREQ(Buffer, "hel");
}

TEST_F(XcBaseEdit, EmPosFromCharPacksTheXOfTheIndex)
{
    First->SetText("abcdef");
    First->SetScrollOffset(2);
    const LRESULT Packed = Send(First, EM_POSFROMCHAR, 3, 0);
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
    EXPECT_EQ(Events, (std::vector<std::string>{"modified", "at1", "change"}));
}

TEST_F(XcBaseEdit, WithoutAVerticalMarginTheTextRectSpansTheInnerRect)
{
    for (uint8_t Options : {uint8_t{0}, eoNoVerticalMargin}) {
        SCOPED_TRACE(Options);
        First->SetEditOptions(Options);
        First->SetBounds(10, 10, 121, 21);
        First->SetBounds(10, 10, 120, 21);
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
        Second->SetBounds(10, 40, 120, 21);
        Second->SetBufferedPaint(Case.Buffered);
        (Case.Focused ? Second : First)->SetFocus();
        const TRect Before = Second->TextRect();
        Second->SetBounds(10, 40, 220, 31);
        EXPECT_EQ(Second->TextRect().Right, Before.Right + 100);
        EXPECT_EQ(Second->TextRect().Bottom, Before.Bottom + 10);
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
    PressKey(VK_TAB);
    ASSERT_TRUE(Second->Focused());
    EXPECT_EQ(Second->SelStart(), 1);
    EXPECT_EQ(Second->SelLength(), 6);
    First->SetFocus();
    Click(Second, 25);
    ASSERT_TRUE(Second->Focused());
    EXPECT_EQ(Second->SelLength(), 0);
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
    SetPopupMenuTracker([](TPopupMenu* Menu, TPoint) -> TMenuItem* { return Menu->Items()->Items(7); });
    Send(First, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(First->SelLength(), 7);
}

TEST_F(XcBaseEdit, ADoubleClickSelectsTheWord)
{
    First->SetText("abc def");
    First->SetFocus();
    Click(First, 55);
    Send(First, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(55, 5));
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
    First->AttachedLabel().SetFit(false);
    First->AttachedLabel().SetSpacing(10);
    First->SetBounds(150, 50, 120, 21);
    EXPECT_EQ(BoundsOf(Label), (TRect{280, 50, 330, 71}));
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
    First->SetParent(Panel);
    EXPECT_EQ(Label->Parent(), Panel);
    EXPECT_TRUE(Label->Visible());

    Label->Free();
    EXPECT_EQ(First->AttachedLabel().Label(), nullptr);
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
        First->AttachedLabel().SetReadsLabel(C.Reads);
        First->AttachedLabel().ReadSubLabel(&Stream);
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
    EXPECT_EQ(BoundsOf(Label), (TRect{227, 100, 267, 112}));
}
