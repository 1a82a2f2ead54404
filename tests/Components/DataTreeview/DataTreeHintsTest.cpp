/*
 * Checks how a string data tree answers hint requests, and how TDataTreeHintWindow sizes, places,
 * paints, animates and hides the hints it shows. HintsTest builds two columns 60 and 100 pixels
 * wide over three top-level nodes, gives node 1 a caption too long for the first column and node 2
 * a short one, shows the form, and asks for hints through AskHint, which fills a THintInfo as the
 * application would and sends CM_HINTSHOW. The tests read an answer of 0 as show and 1 as refuse.
 * The checks then cover what the tree writes into THintInfo and its FHintData, what CalcHintRect
 * measures, CM_HINTSHOWPAUSE delays, and runs with the real pointer, clock and desktop.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHintWindow.h"
#include "platform/core/Clock.h"
#include "tests/Components/DataTreeview/StringTreeFixture.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace {

// Longer than column 0's 60 pixels, so the cell showing it is cut off.
const std::wstring LongText = L"A caption far too long for the first column";

// True only while the application's hint window exists, has a window handle and is visible.
bool TooltipShowing()
{
    THintWindow* Hint = Application->HintWindow();
    return Hint && Hint->HandleAllocated() && IsWindowVisible(Hint->Handle());
}

// A tooltip that would go by itself only long after the test's limits, for the test's length.
class TLongHintPause {
public:
    // Saves the application's hide pause and sets 60000 ms; the destructor puts the saved value
    // back.
    TLongHintPause() : FPause(Application->HintHidePause()) { Application->SetHintHidePause(60000); }
    ~TLongHintPause() { Application->SetHintHidePause(FPause); }

private:
    // The hide pause in force before construction, restored on destruction.
    int FPause;
};

class HintsTest : public StringTreeTest {
protected:
    void SetUp() override
    {
        StringTreeTest::SetUp();
        AddColumns({60, 100});
        Nodes = AddChildren(Tree, nullptr, 3, 1);
        // Texts is keyed by node id, counting from 1, and column, so {1, 0} is Nodes[0]'s first
        // cell and {2, 0} is Nodes[1]'s.
        Texts[{1, 0}] = LongText;
        Texts[{2, 0}] = L"Short";
        Tree->SetShowHint(true);
        // The part before the bar is the short hint that AskHint passes as HintStr.
        Tree->SetHint("Tree hint|The long part");
        // Tooltip mode with no animation, so hints appear at once unless a test changes either
        // setting.
        Tree->SetHintMode(hmTooltip);
        Tree->SetHintAnimation(hatNone);
        ShowForm();
        ASSERT_TRUE(Form->Active());
    }
    void TearDown() override
    {
        // Hides any hint left showing and frees the test's own hint window.
        Application->CancelHint();
        Window.reset();
    }

    // Asks the tree as the application does when the pointer rests at P (client).
    intptr_t AskHint(TPoint P, THintInfo& Info)
    {
        // Info is reset first so nothing from an earlier request carries over.
        Info = THintInfo{};
        Info.HintControl = Tree;
        const TPoint Screen = Tree->ClientToScreen(P);
        // HintPos starts 20 pixels below the pointer, on screen; the tree moves it when it shows a
        // hint, as several tests check.
        Info.HintPos = {Screen.X, Screen.Y + 20};
        Info.HintMaxWidth = 400;
        // The cursor rectangle starts as the whole client area; a tree that shows a hint narrows
        // it to the cell or the header part.
        Info.CursorRect = Tree->ClientRect();
        Info.CursorPos = P;
        // GetShortHint keeps the text before the bar, so HintStr is "Tree hint".
        Info.HintStr = GetShortHint(Tree->Hint());
        Info.HintWindowClass = HintWindowClass;
        // Perform returns the tree's answer to CM_HINTSHOW.
        return Tree->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info));
    }

    // Integer midpoint of R on both axes.
    TPoint Inside(const TRect& R) const { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

    // A point in the header strip, in client coordinates.
    TPoint InHeader(TColumnIndex Column)
    {
        // The header lies outside the client area and HeaderRect is measured from the window's
        // top, so its middle is moved up by the client origin's offset within the window, giving a
        // negative client y.
        RECT Window{};
        GetWindowRect(Tree->Handle(), &Window);
        const TPoint Origin = Tree->ClientToScreen({0, 0});
        const TRect Header = Tree->HeaderRect();
        int Left = 0;
        int Right = 0;
        // With no node, the header layout gives the column's x range.
        Tree->GetCellBounds(nullptr, Column, Left, Right);
        return {(Left + Right) / 2, (Header.Top + Header.Bottom) / 2 - (Origin.Y - Window.top)};
    }

    // One tree hint window at a time, as the application keeps it.
    TDataTreeHintWindow* MakeWindow()
    {
        // The old window is freed before the new one is created, so two never coexist through this
        // helper; dtv::HintAnimationStop follows whether a tree hint window exists.
        Window.reset();
        Window.reset(New<TDataTreeHintWindow>(nullptr));
        return Window.get();
    }

    struct TMeasuredHint {
        TDataTreeHintWindow* Window;
        TRect Rect;
    };

    // A fresh hint window and the rectangle it takes at the screen's origin for the hint
    // Info describes, at most 400 pixels wide.
    TMeasuredHint MeasureHint(const THintInfo& Info)
    {
        // The maximum width of 400 matches the HintMaxWidth that AskHint sets.
        TDataTreeHintWindow* Hint = MakeWindow();
        return {Hint, Hint->CalcHintRect(400, Info.HintStr, Info.HintData)};
    }

    // The point near the bottom left of the client area, in the last row's first cell.
    TPoint BottomLeft() const { return {30, Tree->ClientHeight() - 5}; }

    // The hint there, shown with its top left at (100, 100); nil when the tree gives none.
    TDataTreeHintWindow* ShowBottomHint()
    {
        THintInfo Info;
        // A nonzero answer means the tree offers no hint, so there is nothing to show.
        if (AskHint(BottomLeft(), Info) != 0)
            return nullptr;
        auto [Hint, R] = MeasureHint(Info);
        // The measured rectangle starts at the origin, and shifting it by 100, 100 places it on
        // screen before ActivateHint shows it.
        OffsetRect(R, 100, 100);
        Hint->ActivateHint(R, Info.HintStr);
        return Hint;
    }

    std::vector<PDataNode> Nodes;
    std::unique_ptr<TDataTreeHintWindow, TObjectDeleter> Window;
};

TEST_F(HintsTest, ACellCutOffAtItsColumnEdgeGetsATooltipOverItsText)
{
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    // Precondition: the text rectangle reaches past column 0's right edge at 60.
    ASSERT_GT(Text.Right, 60);
    THintInfo Info;
    const TPoint P{Text.Left + 10, (Text.Top + Text.Bottom) / 2};
    ASSERT_EQ(AskHint(P, Info), 0);
    // A cell hint uses the tree's own window class, and HintData points at the tree's FHintData,
    // which names the tree, node and column.
    EXPECT_EQ(Info.HintWindowClass, TDataTreeHintWindow::StaticClass());
    EXPECT_EQ(Info.HintData, &Tree->FHintData);
    EXPECT_EQ(Tree->FHintData.Tree, Tree);
    EXPECT_EQ(Tree->FHintData.Node, Nodes[0]);
    EXPECT_EQ(Tree->FHintData.Column, 0);
    // The cursor rectangle shrinks to the text, and HintPos is the text's top left on screen, so
    // the tooltip lies over the text.
    EXPECT_EQ(Info.CursorRect, Text);
    EXPECT_EQ(Info.HintPos, Tree->ClientToScreen({Text.Left, Text.Top}));
    // The tree remembers the rectangle and enters tsHint.
    EXPECT_EQ(Tree->LastHintRect(), Text);
    EXPECT_TRUE(Tree->HasState(tsHint));

    // The window lies one pixel around the text and shows all of it.
    const auto [Hint, R] = MeasureHint(Info);
    // The window is one pixel bigger than the text on each side: text W wide and H tall gives
    // -1..W+1 by -1..H+1.
    EXPECT_EQ(R, (TRect{-1, -1, Text.Width() + 1, Text.Height() + 1}));
    EXPECT_EQ(Hint->HintData().HintText, LongText);
}

TEST_F(HintsTest, ATooltipTextFromTheApplicationIsShownAndSizedInFull)
{
    const std::wstring Replaced = L"The whole story of this node, longer still than its caption";
    // OnGetToolHint replaces the text the tooltip shows.
    Tree->OnGetToolHint = [&](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring& Text) {
        Text = Replaced;
    };
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    THintInfo Info;
    ASSERT_EQ(AskHint({Text.Left + 10, Text.Top + 2}, Info), 0);
    const auto [Hint, R] = MeasureHint(Info);
    EXPECT_EQ(Hint->HintData().HintText, Replaced);
    // The width follows the replacement, not the cell: its text width plus a margin on each side
    // plus one frame pixel on each side.
    EXPECT_EQ(R.Width(), TextWidthIn(Tree->Font(), Replaced) + 2 * Tree->TextMargin() + 2);
    // The height stays the text's height plus the two frame pixels.
    EXPECT_EQ(R.Height(), Text.Height() + 2);
}

TEST_F(HintsTest, TheHintSizeHandlerAndHorizontalGridLinesShapeATooltip)
{
    struct TCase {
        int Widen;  // what the size handler adds on the right; 0 without a handler
        bool GridLines;
        int ExtraWidth;
        int ExtraHeight;
    };
    // Each row gives what the size handler adds on the right and whether horizontal grid lines are
    // on. The expected size is the plain case plus that widening, and one pixel less tall with
    // grid lines.
    const TCase Cases[] = {{0, false, 0, 0}, {20, false, 20, 0}, {0, true, 0, -1}, {7, true, 7, -1}};
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    const TDTPaintOptions Plain = Options->PaintOptions() - TDTPaintOptions{toShowHorzGridLines};
    for (const TCase& C : Cases) {
        Options->SetPaintOptions(C.GridLines ? Plain + TDTPaintOptions{toShowHorzGridLines} : Plain);
        // The handler is cleared on each pass so one from an earlier row does not carry over.
        Tree->OnGetHintSize = nullptr;
        if (C.Widen)
            Tree->OnGetHintSize = [&](TBaseDataTree*, PDataNode, TColumnIndex, TRect& R) { R.Right += C.Widen; };
        // Forgetting the last rectangle makes the tree answer afresh at the same point; otherwise
        // a request inside it is refused, as MovingInsideTheCurrentHintDoesNotAskAgain shows.
        Tree->ClearLastHintRect();
        const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
        THintInfo Info;
        ASSERT_EQ(AskHint({Text.Left + 10, Text.Top + 2}, Info), 0);
        const auto [Hint, R] = MeasureHint(Info);
        EXPECT_EQ(R, (TRect{-1, -1, Text.Width() + C.ExtraWidth + 1, Text.Height() + C.ExtraHeight + 1}))
            << C.Widen << " " << C.GridLines;
    }
}

TEST_F(HintsTest, AMultilineNodeGetsATooltipOnlyWhenItsWrappedTextIsTallerThanTheRow)
{
    // Node 2 is made multiline, so its first cell, Texts {2, 0}, wraps.
    Nodes[1]->States.Include(nsMultiline);
    struct TCase {
        std::wstring Text;
        bool Shown;
    };
    const TCase Cases[] = {{L"Short", false}, {L"one two three four five six seven eight nine ten", true}};
    for (const TCase& C : Cases) {
        Texts[{2, 0}] = C.Text;
        Tree->ClearLastHintRect();
        const TRect Cell = Tree->GetDisplayRect(Nodes[1], 0, false, true);
        THintInfo Info;
        // The tree answers 0 for both texts, and the hint window's measurement decides whether
        // anything shows.
        ASSERT_EQ(AskHint(Inside(Cell), Info), 0);
        const auto [Hint, R] = MeasureHint(Info);
        if (!C.Shown) {
            // For the short text the window measures an empty rectangle, so nothing is shown.
            EXPECT_EQ(R, TRect{});
            continue;
        }
        // The whole cell, one pixel wider, as tall as the wrapped text, with the frame around.
        EXPECT_EQ(R.Left, -1);
        EXPECT_EQ(R.Top, -1);
        // One pixel wider than the cell, plus the two frame pixels.
        EXPECT_EQ(R.Width(), Cell.Width() + 1 + 2);
        // The wrapped text needs more than one row's height.
        EXPECT_GT(R.Height(), int(Nodes[1]->NodeHeight) + 2);
        EXPECT_EQ(Hint->HintData().HintText, C.Text);
    }
}

TEST_F(HintsTest, AFullyVisibleTextGetsNoTooltipUnlessTheTreeForcesOne)
{
    const TRect Text = Tree->GetDisplayRect(Nodes[1], 0, true, true);
    THintInfo Info;
    // "Short" fits, so the tree refuses, remembers no rectangle and stays out of tsHint.
    EXPECT_EQ(AskHint(Inside(Text), Info), 1);
    EXPECT_EQ(Tree->LastHintRect(), TRect{});
    EXPECT_FALSE(Tree->HasState(tsHint));

    // ForceTooltip set to 1 makes the tree answer 0 even for text that fits, with the cursor
    // rectangle on the text.
    Tree->ForceTooltip = 1;
    EXPECT_EQ(AskHint(Inside(Text), Info), 0);
    EXPECT_EQ(Info.CursorRect, Text);
}

TEST_F(HintsTest, ATextCutOffAtTheWindowEdgeGetsATooltip)
{
    // Widening column 0 to 280 means the column edge is no longer what cuts off the new text.
    Tree->Header()->Columns()->Items(0)->SetWidth(280);
    Texts[{2, 0}] = L"A caption that runs on and on, far past the right edge of the window and beyond";
    Tree->InvalidateNode(Nodes[1]);
    const TRect Text = Tree->GetDisplayRect(Nodes[1], 0, true, true);
    // Precondition: the text goes past the client area's right edge, so only the window cuts it
    // off.
    ASSERT_GT(Text.Right, Tree->ClientWidth());
    THintInfo Info;
    EXPECT_EQ(AskHint({Text.Left + 5, Text.Top + 2}, Info), 0);
    EXPECT_EQ(Info.CursorRect, Text);
}

TEST_F(HintsTest, ATextRunningOnOverEmptyCellsNeedsNoTooltip)
{
    Texts[{1, 0}] = L"Wider than sixty";
    Texts[{1, 1}] = L"";
    Tree->InvalidateNode(Nodes[0]);
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    // The text passes column 0's edge at 60 but ends before column 1's edge at 160, and column 1's
    // cell is empty.
    ASSERT_GT(Text.Right, 60);
    ASSERT_LT(Text.Right, 160);
    const TPoint P{Text.Left + 5, Text.Top + 2};
    THintInfo Info;
    // Without spanning, the text is cut at 60, so a tooltip is offered.
    EXPECT_EQ(AskHint(P, Info), 0);
    Tree->ClearLastHintRect();
    // With toAutoSpanColumns the text runs on into the empty cell and shows whole, so the tree
    // refuses. The rectangle is cleared first so the tree answers again at the same point.
    Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoSpanColumns});
    EXPECT_EQ(AskHint(P, Info), 1);
}

TEST_F(HintsTest, AMultilineNodeOffersItsTooltipWhetherOrNotItsTextFits)
{
    // Node 2's text fits its column; the hint window decides for a multiline node.
    const TRect Cell = Tree->GetDisplayRect(Nodes[1], 0, false);
    // A point 5 pixels inside node 2's first cell, halfway down the row.
    const TPoint P{Cell.Left + 5, (Cell.Top + Cell.Bottom) / 2};
    struct TCase {
        const char* What;
        bool Multiline;
        intptr_t Answer;
    } const Cases[] = {{"multiline", true, 0}, {"single line", false, 1}};
    for (const TCase& Case : Cases) {
        if (Case.Multiline)
            Nodes[1]->States.Include(nsMultiline);
        else
            Nodes[1]->States.Exclude(nsMultiline);
        Tree->ClearLastHintRect();
        THintInfo Info;
        // A multiline node gets 0 even though its text fits, while the same node as a single line
        // gets 1.
        EXPECT_EQ(AskHint(P, Info), Case.Answer) << Case.What;
        if (Case.Answer == 0) {
            // This text rectangle is both the cursor rectangle and, converted to screen, the hint
            // position.
            const TRect Text = Tree->GetDisplayRect(Nodes[1], 0, true, false);
            EXPECT_EQ(Info.CursorRect, Text) << Case.What;
            EXPECT_EQ(Info.HintPos, Tree->ClientToScreen({Text.Left, Text.Top})) << Case.What;
            EXPECT_EQ(Tree->FHintData.Node, Nodes[1]) << Case.What;
        }
    }
    // Node 2 is left single-line for later tests.
    Nodes[1]->States.Exclude(nsMultiline);
}

TEST(DrawTreeHints, ANodeHintShowsOnlyWhenTheApplicationGivesItASize)
{
    TFormPtr Form = MakeHostForm();
    // A draw tree has no text of its own, so its hints depend on what OnGetHintSize returns.
    auto* Tree = New<TDataDrawTree>(Form.get());
    Tree->SetNodeDataSize(sizeof(void*));
    // With no border, client area and bounds coincide at 300 by 200.
    Tree->SetBorderStyle(bsNone);
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetParent(Form.get());
    AddChildren(Tree, nullptr, 2, 1);
    Tree->SetShowHint(true);
    Tree->SetHintMode(hmHint);
    Form->Show();
    // The form is brought to the front and messages are processed so it is active before hints are
    // asked for.
    SetForegroundWindow(Form->Handle());
    Application->ProcessMessages();
    ASSERT_TRUE(Form->Active());

    TRect Size;
    // The handler hands back whatever Size holds, which each case sets below.
    Tree->OnGetHintSize = [&](TBaseDataTree*, PDataNode, TColumnIndex, TRect& R) { R = Size; };
    struct TCase {
        const char* What;
        TRect Size;
        intptr_t Answer;
    } const Cases[] = {
        {"no size", TRect{}, 1},
        {"no height", TRect{0, 0, 80, 0}, 1},
        {"a size", TRect{0, 0, 80, 20}, 0},
    };
    // (20, 5) lies in the first row's first column.
    const TPoint P{20, 5};
    for (const TCase& Case : Cases) {
        Size = Case.Size;
        Tree->ClearLastHintRect();
        THintInfo Info;
        Info.HintControl = Tree;
        Info.CursorPos = P;
        Info.CursorRect = Tree->ClientRect();
        Info.HintPos = Tree->ClientToScreen(P);
        // Only a rectangle with both width and height gets a hint; the empty one and the 80 by 0
        // one are refused.
        EXPECT_EQ(Tree->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info)), Case.Answer) << Case.What;
        EXPECT_EQ(Tree->HasState(tsHint), Case.Answer == 0) << Case.What;
        if (Case.Answer == 0) {
            EXPECT_EQ(Info.HintWindowClass, TDataTreeHintWindow::StaticClass()) << Case.What;
            // The accepted size is stored as the hint rectangle, for the first node.
            EXPECT_EQ(Tree->HintData().HintRect, Case.Size) << Case.What;
            EXPECT_EQ(Tree->HintData().Node, Tree->GetFirst()) << Case.What;
        }
    }
}

TEST_F(HintsTest, MovingInsideTheCurrentHintDoesNotAskAgain)
{
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    THintInfo Info;
    ASSERT_EQ(AskHint({Text.Left + 10, Text.Top + 2}, Info), 0);
    const int Asked = TextsAsked;
    // A second request 10 pixels further along, still inside the remembered text rectangle, is
    // refused without asking for texts again.
    EXPECT_EQ(AskHint({Text.Left + 20, Text.Top + 3}, Info), 1);
    EXPECT_EQ(TextsAsked, Asked);
    // The window class stays as AskHint set it, and the remembered rectangle is kept.
    EXPECT_EQ(Info.HintWindowClass, HintWindowClass);
    EXPECT_EQ(Tree->LastHintRect(), Text);
}

TEST_F(HintsTest, TheHeaderShowsTheHintOfTheColumnUnderThePointer)
{
    // hoShowHint lets columns show their own hints over the header.
    Tree->Header()->SetOptions(Tree->Header()->Options() + TDTHeaderOptions{hoVisible, hoShowHint});
    Tree->Header()->Columns()->Items(1)->SetHint(L"Second column");
    THintInfo Info;
    ASSERT_EQ(AskHint(InHeader(1), Info), 0);
    EXPECT_EQ(Info.HintWindowClass, TDataTreeHintWindow::StaticClass());
    // A header hint names no node, only the column, and carries the column's hint as DefaultHint.
    EXPECT_EQ(Tree->FHintData.Node, nullptr);
    EXPECT_EQ(Tree->FHintData.Column, 1);
    EXPECT_EQ(Tree->FHintData.DefaultHint, L"Second column");
    // The expected cursor rectangle is the header rectangle shifted up by the header height and
    // cut to column 1's 60..160.
    TRect Expected = Tree->HeaderRect();
    OffsetRect(Expected, 0, -Tree->Header()->Height());
    Expected.Left = 60;
    Expected.Right = 160;
    EXPECT_EQ(Info.CursorRect, Expected);

    const auto [Hint, R] = MeasureHint(Info);
    EXPECT_EQ(Hint->HintData().HintText, L"Second column");
    // A header hint starts at 0, 0 with no one-pixel overlap, and is wider than its margins and
    // frame alone.
    EXPECT_EQ(R.Left, 0);
    EXPECT_EQ(R.Top, 0);
    EXPECT_GT(R.Width(), 2 * Tree->TextMargin() + 2);

    Tree->ClearLastHintRect();
    // Column 0 has no hint, so the header gives none.
    EXPECT_EQ(AskHint(InHeader(0), Info), 1) << "a column without a hint";
    // While the left button is held the header gives no hint; the state is cleared again
    // afterwards.
    Tree->DoStateChange({tsLeftButtonDown});
    EXPECT_EQ(AskHint(InHeader(1), Info), 1) << "left button held";
    Tree->DoStateChange({}, {tsLeftButtonDown});
}

TEST_F(HintsTest, EmptySpaceShowsWhatTheHintModeSays)
{
    const TPoint Below{30, Tree->ClientHeight() - 5};
    struct TCase {
        TDTHintMode Mode;
        intptr_t Answer;
        TClass WindowClass;
        const wchar_t* DefaultHint;
        const char* HintStr;
    };
    // At this point hmDefault keeps the application's window and the short hint. hmHintAndDefault
    // uses the tree's window with the tree hint as DefaultHint and a single space as HintStr.
    // hmHint and hmTooltip refuse.
    const TCase Cases[] = {
        {hmDefault, 0, HintWindowClass, L"", "Tree hint"},
        {hmHintAndDefault, 0, TDataTreeHintWindow::StaticClass(), L"Tree hint", " "},
        {hmHint, 1, HintWindowClass, L"", " "},
        {hmTooltip, 1, HintWindowClass, L"", " "},
    };
    for (const TCase& C : Cases) {
        Tree->SetHintMode(C.Mode);
        // FHintData is reset so DefaultHint cannot come from the previous mode.
        Tree->FHintData = TDTHintData{};
        THintInfo Info;
        EXPECT_EQ(AskHint(Below, Info), C.Answer) << int(C.Mode);
        EXPECT_EQ(Info.HintWindowClass, C.WindowClass) << int(C.Mode);
        EXPECT_EQ(Tree->FHintData.DefaultHint, C.DefaultHint) << int(C.Mode);
        if (C.Answer == 0) {
            EXPECT_EQ(Info.HintStr, C.HintStr) << int(C.Mode);
        }
        // Node stays null in every mode, so the point hits no node.
        EXPECT_EQ(Tree->FHintData.Node, nullptr);
    }
}

TEST_F(HintsTest, ANodeHintCoversTheCellBelowWhichItShows)
{
    Tree->SetHintMode(hmHint);
    // The hint text is built from node id and column, giving "Hint of 2/1" for Nodes[1] in column
    // 1.
    Tree->OnGetHint = [&](TBaseDataTree*, PDataNode Node, TColumnIndex Column, TDSTTextType, std::wstring& Text) {
        Text = L"Hint of " + std::to_wstring(IdOf(Tree, Node)) + L"/" + std::to_wstring(Column);
    };
    const TRect Cell = Tree->GetDisplayRect(Nodes[1], 1, false);
    THintInfo Info;
    ASSERT_EQ(AskHint(Inside(Cell), Info), 0);
    EXPECT_EQ(Info.HintWindowClass, TDataTreeHintWindow::StaticClass());
    EXPECT_EQ(Tree->FHintData.Node, Nodes[1]);
    EXPECT_EQ(Tree->FHintData.Column, 1);
    // The cursor rectangle is the cell: column 1's 60..160 across the row's height.
    EXPECT_EQ(Info.CursorRect, (TRect{60, Cell.Top, 160, Cell.Bottom}));
    // Unlike a tooltip, this hint appears at least 2 pixels below the cell, on screen.
    EXPECT_GE(Info.HintPos.Y, Tree->ClientToScreen({0, Cell.Bottom}).Y + 2);

    const auto [Hint, R] = MeasureHint(Info);
    EXPECT_EQ(Hint->HintData().HintText, L"Hint of 2/1");
    // One line of the hint font, with room for the frame.
    HDC DC = CreateCompatibleDC(nullptr);
    // The height of one line in the hint font, read from its text metrics.
    HGDIOBJ Old = SelectObject(DC, Screen->HintFont()->Handle());
    TEXTMETRICW Metrics{};
    GetTextMetricsW(DC, &Metrics);
    SelectObject(DC, Old);
    DeleteDC(DC);
    // Width is the text in the hint font plus margins and frame; height is the line's tmHeight
    // plus 6, placed at the origin.
    EXPECT_EQ(R, (TRect{0, 0, TextWidthIn(Screen->HintFont(), L"Hint of 2/1") + 2 * Tree->TextMargin() + 2,
                        Metrics.tmHeight + 6}));
}

TEST_F(HintsTest, NoHintWhileTheTreeIsBusy)
{
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    const TPoint P{Text.Left + 10, Text.Top + 2};
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        std::function<void()> Restore;
    };
    // Each case sets up one busy state and then undoes it.
    const TCase Cases[] = {
        {"band selection", [&] { Tree->DoStateChange({tsDrawSelecting}); },
         [&] { Tree->DoStateChange({}, {tsDrawSelecting}); }},
        {"drag pending", [&] { Tree->DoStateChange({tsOLEDragPending}); },
         [&] { Tree->DoStateChange({}, {tsOLEDragPending}); }},
        {"scrolling", [&] { Tree->DoStateChange({tsScrolling}); }, [&] { Tree->DoStateChange({}, {tsScrolling}); }},
        {"mouse captured", [&] { SetCapture(Tree->Handle()); }, [] { ReleaseCapture(); }},
        {"no hints", [&] { Tree->SetShowHint(false); }, [&] { Tree->SetShowHint(true); }},
        {"editing this node",
         [&] {
             Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
             Tree->EditNode(Nodes[0], 0);
         },
         [&] { Tree->CancelEditNode(); }},
    };
    for (const TCase& C : Cases) {
        C.Arrange();
        THintInfo Info;
        // While busy, the tree refuses and does not enter tsHint; once the state is undone, the
        // same point gets a hint again.
        EXPECT_EQ(AskHint(P, Info), 1) << C.Name;
        EXPECT_FALSE(Tree->HasState(tsHint)) << C.Name;
        C.Restore();
        EXPECT_EQ(AskHint(P, Info), 0) << C.Name;
        // The rectangle is forgotten so the next case is answered afresh.
        Tree->ClearLastHintRect();
    }
}

TEST_F(HintsTest, WhileEditingOtherNodesStillHaveTheirHints)
{
    // Node 3 gets the long caption too, so its first cell is cut off.
    Texts[{3, 0}] = LongText;
    Tree->InvalidateNode(Nodes[2]);
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
    // Precondition: editing starts on node 1's first cell.
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    const TRect Text = Tree->GetDisplayRect(Nodes[2], 0, true, true);
    THintInfo Info;
    // Editing one node does not block hints for another node.
    EXPECT_EQ(AskHint({Text.Left + 10, Text.Top + 2}, Info), 0);
    EXPECT_EQ(Tree->FHintData.Node, Nodes[2]);
    // Ends the edit so nothing is left open.
    Tree->CancelEditNode();
}

TEST_F(HintsTest, TooltipsComeWithoutDelay)
{
    struct TCase {
        TDTHintMode Mode;
        int32_t Expected;
    };
    // Tooltip mode sets the pause to 0; the other modes leave the 500 passed in.
    const TCase Cases[] = {{hmTooltip, 0}, {hmHint, 500}, {hmDefault, 500}};
    for (const TCase& C : Cases) {
        Tree->SetHintMode(C.Mode);
        int32_t Pause = 500;
        Tree->Perform(CM_HINTSHOWPAUSE, 0, reinterpret_cast<intptr_t>(&Pause));
        EXPECT_EQ(Pause, C.Expected) << int(C.Mode);
    }
}

TEST_F(HintsTest, HeaderHintsComeWithoutDelayUnlessATreeHintIsShowing)
{
    Tree->SetHintMode(hmHint);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TDTHeaderOptions{hoVisible, hoShowHint});
    // Screen points over column 1's header cell and over the rows.
    const TPoint Header = Tree->ClientToScreen(InHeader(1));
    const TPoint Client = Tree->ClientToScreen({30, 30});
    struct TCase {
        const char* What;
        TPoint Cursor;
        bool TreeHintWindow;
        int32_t Expected;
    } const Cases[] = {
        {"over the header", Header, false, 0},
        {"over the header while a tree hint window exists", Header, true, 500},
        {"over the rows", Client, false, 500},
    };
    for (const TCase& C : Cases) {
        // A tree hint window exists only in the second case.
        if (C.TreeHintWindow)
            MakeWindow();
        else
            Window.reset();
        // The real cursor is moved, because in these cases the pause depends only on where the
        // pointer is and whether a tree hint window exists.
        SetCursorPos(C.Cursor.X, C.Cursor.Y);
        int32_t Pause = 500;
        Tree->Perform(CM_HINTSHOWPAUSE, 0, reinterpret_cast<intptr_t>(&Pause));
        // Over the header with no tree hint window the pause is 0; with one, or over the rows, it
        // stays 500.
        EXPECT_EQ(Pause, C.Expected) << C.What;
    }
}

TEST_F(HintsTest, TheApplicationShowsTheTooltipOfAShortenedCellInTheTreesWindow)
{
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    const TPoint Screen = Tree->ClientToScreen({Text.Left + 10, Text.Top + 3});
    // The application asks the tree at this screen point and shows the resulting window.
    Application->ActivateHint(Screen);
    // The application's hint window is of the tree's window class.
    auto* Hint = dynamic_cast<TDataTreeHintWindow*>(Application->HintWindow());
    ASSERT_NE(Hint, nullptr);
    ASSERT_TRUE(IsWindowVisible(Hint->Handle()));
    const TPoint Origin = Tree->ClientToScreen({Text.Left, Text.Top});
    RECT Shown{};
    GetWindowRect(Hint->Handle(), &Shown);
    // The window sits one pixel up and left of the text and is two pixels wider than it.
    EXPECT_EQ(Shown.left, Origin.X - 1);
    EXPECT_EQ(Shown.top, Origin.Y - 1);
    EXPECT_EQ(Shown.right - Shown.left, Text.Width() + 2);
    EXPECT_EQ(Hint->HintData().HintText, LongText);
    // The flag stays clear while a tree hint window exists.
    EXPECT_FALSE(dtv::HintAnimationStop);

    // Hiding it forgets the hint, in the tree too.
    Application->CancelHint();
    // After CancelHint the window is hidden and forgets its tree, and the tree forgets its
    // rectangle.
    EXPECT_FALSE(IsWindowVisible(Hint->Handle()));
    EXPECT_EQ(Hint->HintData().Tree, nullptr);
    EXPECT_EQ(Tree->LastHintRect(), TRect{});
}

TEST_F(HintsTest, ARealPointerRestingOnAShortenedCellShowsItsTooltipUntilItGoes)
{
    // Keeps the tooltip from going away by itself during the waits below.
    const TLongHintPause Pause;
    // The pointer is moved away and the form brought to the front, so the test begins with no
    // hint.
    RestAway();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
    RestOn(Tree, {Text.Left + 10, Text.Top + 3});
    // Waits up to 3000 ms for the tooltip to show.
    ASSERT_TRUE(IdleUntil(TooltipShowing, 3000));
    // The tooltip lies over the pointer; the tree keeps the pointer.
    TakeThePointer();
    // With the tooltip lying over the pointer after TakeThePointer, it stays showing.
    EXPECT_TRUE(TooltipShowing());
    // Resting near the client area's bottom, off the text, hides the tooltip; resting on the text
    // again shows it; moving away hides it.
    RestOn(Tree, {Text.Left + 10, Tree->ClientHeight() - 5});
    EXPECT_TRUE(IdleUntil([] { return !TooltipShowing(); }, 3000));
    RestOn(Tree, {Text.Left + 10, Text.Top + 3});
    ASSERT_TRUE(IdleUntil(TooltipShowing, 3000));
    RestAway();
    EXPECT_TRUE(IdleUntil([] { return !TooltipShowing(); }, 3000));
}

// On a form laid out right to left the cut-off text shows from the cell's right edge on the
// screen; its tooltip still lies one pixel around it, and one with a text the application
// gives, wider or narrower, starts where the text does: at its right edge.
TEST_F(HintsTest, OnAMirroredFormARealPointerRestingOnAShortenedCellShowsItsTooltipOverTheText)
{
    struct TCase {
        const char* Name;
        std::wstring Replaced;  // none: the cell's own text
    };
    // An empty Replaced keeps the cell's own text; the other two rows give a wider and a narrower
    // replacement.
    const TCase Cases[] = {{"the cell's text", L""},
                           {"a wider text of the application's", LongText + L", told whole"},
                           {"a narrower text of the application's", L"A caption"}};
    const TLongHintPause Pause;
    // Lays the form's window out right to left for all cases.
    LayOutWindowRightToLeft(Form->Handle());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Tree->OnGetToolHint = [&C](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring& Text) {
            if (!C.Replaced.empty())
                Text = C.Replaced;
        };
        RestAway();
        // Each case starts with no tooltip showing.
        ASSERT_TRUE(IdleUntil([] { return !TooltipShowing(); }, 3000));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const TRect Text = Tree->GetDisplayRect(Nodes[0], 0, true, true);
        RestOn(Tree, {Text.Left + 10, Text.Top + 3});
        ASSERT_TRUE(IdleUntil(TooltipShowing, 3000));
        RECT Shown{};
        GetWindowRect(Application->HintWindow()->Handle(), &Shown);
        const TRect Place = Tree->ClientToScreenRect(Text);
        // The width is the text rectangle plus 2 for the cell's own text, or the replacement's
        // text width plus margins and frame.
        const int Width =
            C.Replaced.empty() ? Place.Width() + 2 : TextWidthIn(Tree->Font(), C.Replaced) + 2 * Tree->TextMargin() + 2;
        // The right edge sits one pixel past the text's right and the left edge that width before
        // it, with top and bottom one pixel outside. For example, a text rectangle 100 wide ending
        // at 500 gives 399..501.
        EXPECT_EQ((TRect{Shown.left, Shown.top, Shown.right, Shown.bottom}),
                  (TRect{Place.Right + 1 - Width, Place.Top - 1, Place.Right + 1, Place.Bottom + 1}));
    }
    // The pointer is moved away so no tooltip outlives the test.
    RestAway();
}

TEST_F(HintsTest, AHintPartlyBelowTheDesktopMovesUp)
{
    Tree->SetHintMode(hmHintAndDefault);
    THintInfo Info;
    ASSERT_EQ(AskHint(BottomLeft(), Info), 0);
    auto [Hint, R] = MeasureHint(Info);
    // The bottom of the virtual desktop across all monitors.
    const int Bottom = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Puts the hint's top half its height above that bottom, so its lower half falls off the
    // desktop.
    OffsetRect(R, 100, Bottom - R.Height() / 2);
    Hint->ActivateHint(R, Info.HintStr);
    RECT Shown{};
    GetWindowRect(Hint->Handle(), &Shown);
    // The shown window is pulled up so its bottom meets the desktop's bottom, with its left edge
    // and height unchanged.
    EXPECT_EQ(Shown.bottom, Bottom);
    EXPECT_EQ(Shown.left, 100);
    EXPECT_EQ(Shown.bottom - Shown.top, R.Height());
}

TEST_F(HintsTest, KeysAndNonClientMovesLeaveTheHintShowing)
{
    Tree->SetHintMode(hmHintAndDefault);
    // A hint must be showing for the messages to be judged.
    TDataTreeHintWindow* Hint = ShowBottomHint();
    ASSERT_NE(Hint, nullptr);
    struct TCase {
        UINT Message;
        bool Hides;
    };
    const TCase Cases[] = {
        {WM_KEYDOWN, false}, {WM_CHAR, false}, {WM_NCMOUSEMOVE, false}, {WM_LBUTTONDOWN, true}, {WM_RBUTTONDOWN, true},
    };
    for (const TCase& C : Cases) {
        MSG Msg{};
        Msg.hwnd = Tree->Handle();
        Msg.message = C.Message;
        // IsHintMsg tells whether a message hides the hint: key presses, typed characters and
        // non-client moves do not, button presses do.
        EXPECT_EQ(Hint->IsHintMsg(Msg), C.Hides) << C.Message;
    }
    // Once hidden, the window claims no message, not even a click.
    ShowWindow(Hint->Handle(), SW_HIDE);
    MSG Click{};
    Click.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(Hint->IsHintMsg(Click));
}

TEST_F(HintsTest, PrintingAHintDrawsItsFramedTextIntoTheGivenContext)
{
    Tree->SetHintMode(hmHintAndDefault);
    TDataTreeHintWindow* Hint = ShowBottomHint();
    ASSERT_NE(Hint, nullptr);
    RECT Client{};
    GetClientRect(Hint->Handle(), &Client);
    const int W = Client.right;
    const int H = Client.bottom;
    ASSERT_GT(W, 10);

    // A top-down 32-bit picture, first filled with a colour the hint never uses.
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = W;
    // A negative height gives top-down rows, so pixel (X, Y) is at index Y*W+X.
    Info.bmiHeader.biHeight = -H;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HDC DC = CreateCompatibleDC(nullptr);
    HBITMAP Picture = CreateDIBSection(DC, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(DC, Picture);
    const auto Pixels = static_cast<uint32_t*>(Bits);
    std::fill(Pixels, Pixels + W * H, 0x00FF00FFu);
    // WM_PRINTCLIENT asks the window to paint its client area into DC.
    SendMessageA(Hint->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT);
    // GdiFlush makes pending drawing land in the bits before they are read.
    GdiFlush();
    // Masks off the top byte, which these checks do not compare.
    const auto At = [&](int X, int Y) { return Pixels[Y * W + X] & 0x00FFFFFFu; };
    // Converts a colour's RGB value, with red in the low byte, to the DIB pixel layout, with red
    // in bits 16 to 23.
    const auto Rgb = [](TColor Color) {
        const uint32_t C = static_cast<uint32_t>(ColorToRGB(Color));
        return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
    };

    // The corner pixels are black, the frame, and just inside it the background is clInfoBk.
    EXPECT_EQ(At(0, 0), 0u);  // the black frame
    EXPECT_EQ(At(W - 1, H - 1), 0u);
    EXPECT_EQ(At(1, 1), Rgb(clInfoBk));
    // The text is inked inside the frame, from the margin on and from its top.
    int FirstX = W;
    int FirstY = H;
    // Finds the leftmost column and the topmost row, inside the frame, where any pixel differs
    // from the background.
    for (int Y = 1; Y < H - 1; ++Y)
        for (int X = 1; X < W - 1; ++X)
            if (At(X, Y) != Rgb(clInfoBk)) {
                FirstX = std::min(FirstX, X);
                FirstY = std::min(FirstY, Y);
            }
    // The ink starts after the frame and the margin, within the left half, and below the top two
    // rows.
    EXPECT_GE(FirstX, Tree->TextMargin() + 1);
    EXPECT_LT(FirstX, W / 2);
    EXPECT_GE(FirstY, 2);
    EXPECT_LT(FirstY, H - 1);

    // Puts the DC's old bitmap back before freeing the picture and the DC.
    SelectObject(DC, Old);
    DeleteObject(Picture);
    DeleteDC(DC);
}

TEST_F(HintsTest, AnimationsStepWithTheWindowTimerAndTheProgramsClock)
{
    // The fake clock starts at 1000 ms, and SetClock makes the animations read it.
    TFakeClock Fake(1000);
    SetClock(&Fake);
    Tree->SetAnimationDuration(200);
    struct TCase {
        TDTHintAnimationType Animation;
        uint64_t Duration;
    };
    // On this clock, fade completes after 400 ms and slide after 200 ms.
    const TCase Cases[] = {{hatFade, 400}, {hatSlide, 200}};
    for (const TCase& C : Cases) {
        Tree->SetHintAnimation(C.Animation);
        ASSERT_EQ(Tree->DoGetAnimationType(), C.Animation);
        Tree->SetHintMode(hmHintAndDefault);
        Tree->ClearLastHintRect();
        TDataTreeHintWindow* Hint = ShowBottomHint();
        ASSERT_NE(Hint, nullptr);
        EXPECT_TRUE(Hint->Animating()) << int(C.Animation);
        // After half the time, a timer message with dtv::HintAnimationTimer steps the animation,
        // which is still running.
        Fake.Advance(C.Duration / 2);
        SendMessageA(Hint->Handle(), WM_TIMER, dtv::HintAnimationTimer, 0);
        EXPECT_TRUE(Hint->Animating()) << int(C.Animation);
        // After the remaining half, the next step ends the animation.
        Fake.Advance(C.Duration / 2);
        SendMessageA(Hint->Handle(), WM_TIMER, dtv::HintAnimationTimer, 0);
        EXPECT_FALSE(Hint->Animating()) << int(C.Animation);
    }
    // Puts the normal clock back for later tests.
    SetClock(nullptr);
}

TEST_F(HintsTest, HidingTheWindowStopsItsAnimation)
{
    Tree->SetHintAnimation(hatSlide);
    Tree->SetHintMode(hmHintAndDefault);
    TDataTreeHintWindow* Hint = ShowBottomHint();
    ASSERT_NE(Hint, nullptr);
    ASSERT_TRUE(Hint->Animating());
    // Hiding the window stops the animation and makes the window forget its tree.
    ShowWindow(Hint->Handle(), SW_HIDE);
    EXPECT_FALSE(Hint->Animating());
    EXPECT_EQ(Hint->HintData().Tree, nullptr);
}

TEST_F(HintsTest, ATreeThatGoesTakesItsHintWithIt)
{
    Tree->SetHintMode(hmHintAndDefault);
    Tree->SetHintAnimation(hatFade);
    TDataTreeHintWindow* Hint = ShowBottomHint();
    ASSERT_NE(Hint, nullptr);
    ASSERT_TRUE(IsWindowVisible(Hint->Handle()));
    // Freeing the form frees the tree on it, which hides the window, stops its animation and
    // clears its tree.
    Form.reset();
    EXPECT_EQ(Hint->HintData().Tree, nullptr);
    EXPECT_FALSE(Hint->Animating());
    EXPECT_FALSE(IsWindowVisible(Hint->Handle()));
    // Timer and paint messages now reach a window with no tree; the test only requires that they
    // return.
    SendMessageA(Hint->Handle(), WM_TIMER, dtv::HintAnimationTimer, 0);
    SendMessageA(Hint->Handle(), WM_PAINT, 0, 0);
}

TEST_F(HintsTest, TheStopFlagTellsWhetherATreeHintWindowExists)
{
    MakeWindow();
    EXPECT_FALSE(dtv::HintAnimationStop);
    Window.reset();
    // Freeing the only tree hint window sets the flag.
    EXPECT_TRUE(dtv::HintAnimationStop);
}

TEST_F(HintsTest, TheAnimationFollowsTheSettingAndTheSystem)
{
    struct TCase {
        TDTHintAnimationType Setting;
        TDTHintAnimationType Expected;
    };
    BOOL Animation = FALSE;
    BOOL Fade = FALSE;
    // Reads the system's tooltip animation and fade settings.
    SystemParametersInfoA(SPI_GETTOOLTIPANIMATION, 0, &Animation, 0);
    SystemParametersInfoA(SPI_GETTOOLTIPFADE, 0, &Fade, 0);
    // No system animation gives hatNone; otherwise fade if it is set, else slide.
    const TDTHintAnimationType System = !Animation ? hatNone : Fade ? hatFade : hatSlide;
    const TCase Cases[] = {
        {hatNone, hatNone}, {hatFade, hatFade}, {hatSlide, hatSlide}, {hatSystemDefault, System},
    };
    ASSERT_TRUE(dtv::CpuHasMMX());
    for (const TCase& C : Cases) {
        Tree->SetHintAnimation(C.Setting);
        // Explicit settings pass through unchanged, and hatSystemDefault takes the system's
        // choice.
        EXPECT_EQ(Tree->DoGetAnimationType(), C.Expected) << int(C.Setting);
    }
}

}
