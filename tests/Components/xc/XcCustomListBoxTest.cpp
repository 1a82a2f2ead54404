/*
 * Exercises TXcCustomListBox through a small test subclass and the XcListFixture. The tests cover
 * its defaults, owner-drawn colours and edges, the in-place item editor driven by keys, sideways
 * scrolling, virtual mode fed by OnData, the attached label, clipped-item hints and its themed or
 * flat border. TTestListBox exposes protected members and counts window creations and per-item
 * selection messages, so a test can check how many windows or messages an action costs. The
 * fixture's Press helper shows the form, focuses the control, posts a key down (with Ctrl
 * optionally held in the thread's keyboard state) and pumps messages until it is handled. Many
 * tests give a caller event a handler that frees the list inside a TFreedMemoryWatch, then expect
 * the pointer to end null: the list must not touch itself once such an event returns.
 */
#include "Components/xc/XcCustomListBox.h"

#include <vssym32.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcCustomControl.h"
#include "platform/Application.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/HintWindow.h"
#include "tests/Components/xc/XcListTestSupport.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/StubThemes.h"
#include "tests/support/WindowRecreation.h"

namespace {

// Test subclass: re-exports protected members for direct calls and counts what reaches the window,
// without changing what the base list does with it.
class TTestListBox : public TXcCustomListBox {
public:
    using TXcCustomListBox::DrawItem;
    using TXcCustomListBox::HideHint;
    using TXcCustomListBox::QueryIndex;
    using TXcCustomListBox::SetVariableHeight;
    using TXcCustomListBox::TXcCustomListBox;
    // Sets csDesigning, so the list takes its designer-only paths, as the moved-in-the-designer
    // test needs.
    void Design() { IncludeState(csDesigning); }
    // Raised on each CreateWnd, re-creations included. Tests zero it just before an action and
    // then check how many windows that action made.
    int Creations = 0;
    // A huge virtual list is expected to use fewer than 10 of these for a whole select-all and
    // clear. Per-item traffic would far exceed that.
    int ItemSelectionMessages = 0;  // LB_GETSEL and LB_SETSEL heard

protected:
    // Counts first and always forwards, so counting never changes how the base list handles a
    // message.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == LB_GETSEL || Message.Msg == LB_SETSEL)
            ++ItemSelectionMessages;
        TXcCustomListBox::Dispatch(Message);
    }
    // Counts before the base makes the window. A style change such as SetFlat or SetVirtualMode
    // that rebuilds the window shows up here.
    void CreateWnd() override
    {
        ++Creations;
        TXcCustomListBox::CreateWnd();
    }
};

// Fixture built on the shared list fixture. It supplies Form, List, AddItems, PaintItem and the
// freeing handlers, and adds key and text helpers.
class XcCustomListBoxTest : public XcListFixture<TTestListBox> {
protected:
    // Posting rather than sending runs the key through the application's message loop, as real
    // typing would. The form must be shown and the control focused for the key to reach its window
    // procedure. An lParam of 1 is a repeat count of one.
    void Press(TWinControl* Control, uint16_t Key, bool Ctrl = false)
    {
        Form->Show();
        Control->SetFocus();
        // Ctrl is held only in the thread's keyboard state, which is what GetKeyState reads. It is
        // released right after the pump so it cannot leak into later keys or tests.
        if (Ctrl)
            SetKeyState(VK_CONTROL, true);
        PostMessageA(Control->Handle(), WM_KEYDOWN, Key, 1);
        Application->ProcessMessages();
        if (Ctrl)
            SetKeyState(VK_CONTROL, false);
    }
    // Replaces one entry of the thread's 256-key state array. A set high bit (0x80) marks the key
    // as down.
    static void SetKeyState(int Key, bool Down)
    {
        BYTE Keys[256];
        GetKeyboardState(Keys);
        Keys[Key] = Down ? 0x80 : 0;
        SetKeyboardState(Keys);
    }
    // Collects every item's text in order, so a whole list can be compared in one expectation.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> Result;
        for (int I = 0; I < List->Count(); ++I)
            Result.push_back(List->Items()->Strings(I));
        return Result;
    }
};

// Checks the defaults a fresh list starts with. It also checks that asking for a measure event
// turns the fixed owner-draw style into the variable one.
TEST_F(XcCustomListBoxTest, ConstructedAsTheLibraryDrawsIt)
{
    EXPECT_EQ(List->Style(), lbOwnerDrawFixed);
    EXPECT_EQ(List->SelectedColor(), clHighlight);
    EXPECT_EQ(List->SelectedFontColor(), clHighlightText);
    EXPECT_EQ(List->DisabledColor(), clWindow);
    EXPECT_EQ(List->HorzGridColor(), static_cast<TColor>(0xC0C0C0));
    EXPECT_EQ(List->BevelFocusShadowColor(), static_cast<TColor>(0x808080));
    EXPECT_EQ(List->BevelFocusLightColor(), clWhite);
    EXPECT_EQ(List->Margin(), 1);
    EXPECT_TRUE(List->VerticalScrollBar());
    EXPECT_TRUE(List->GetCtlXP());
    EXPECT_EQ(List->TextMode(), ltmClip);
    EXPECT_EQ(List->EditOptions(), 0);
    // -1 means no item is being queried.
    EXPECT_EQ(List->QueryIndex(), -1);
    List->SetMeasureItemEvent(true);
    EXPECT_EQ(List->Style(), lbOwnerDrawVariable);
}

// The item background depends on selection, HideSelection and Enabled. The list is never focused
// here, so a hidden selection paints as an unselected item.
TEST_F(XcCustomListBoxTest, ItemColoursFollowSelectionFocusAndEnabled)
{
    AddItems({"one", "two"});
    List->SetSelectedColor(clRed);
    List->SetDisabledColor(clYellow);
    List->SetColor(clWhite);
    struct TCase {
        const char* Name;
        bool Enabled;
        bool HideSelection;
        UINT State;
        TColor Expected;
    };
    // Disabled outranks selected: a selected item of a disabled list takes DisabledColor, not
    // SelectedColor.
    const TCase Cases[] = {
        {"normal", true, false, 0, clWhite},
        {"selected", true, false, ODS_SELECTED, clRed},
        {"selected, hidden without focus", true, true, ODS_SELECTED, clWhite},
        {"disabled and selected", false, false, ODS_SELECTED, clYellow},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        List->SetEnabled(Case.Enabled);
        List->SetHideSelection(Case.HideSelection);
        // The pixel at x 110, y 8 lies inside the 120-wide item, right of its short text, so it
        // shows only the background.
        auto Bitmap = PaintItem(0, Case.State);
        EXPECT_EQ(PixelAt(Bitmap.get(), 110, 8), Case.Expected);
    }
}

// The item is 15 pixels high here (rows 0 to 14), so row 15 is the first row below it.
TEST_F(XcCustomListBoxTest, GridLineAndBeveledFocusAreDrawnAtTheItemEdges)
{
    AddItems({"one"});
    List->SetColor(clWhite);
    List->SetHorzGridLine(true);
    List->SetHorzGridColor(clBlue);
    auto Grid = PaintItem(0, 0);
    // The grid line is drawn on the row just below the item, and the row above it keeps the
    // background.
    EXPECT_EQ(PixelAt(Grid.get(), 60, 15), clBlue);
    EXPECT_EQ(PixelAt(Grid.get(), 60, 14), clWhite);

    List->SetHorzGridLine(false);
    List->SetBeveledFocus(true);
    List->SetBevelFocusShadowColor(clMaroon);
    List->SetBevelFocusLightColor(clGreen);
    auto Focus = PaintItem(0, ODS_FOCUS);
    // The beveled focus puts the shadow colour on the left and top edges and the light colour on
    // the right (x 119) and bottom edges.
    EXPECT_EQ(PixelAt(Focus.get(), 0, 8), clMaroon);
    EXPECT_EQ(PixelAt(Focus.get(), 60, 0), clMaroon);
    EXPECT_EQ(PixelAt(Focus.get(), 119, 8), clGreen);
    EXPECT_EQ(PixelAt(Focus.get(), 60, 15), clGreen);

    // HideFocus suppresses the bevel even when ODS_FOCUS is passed, so the edge keeps the
    // background.
    List->SetHideFocus(true);
    auto Hidden = PaintItem(0, ODS_FOCUS);
    EXPECT_EQ(PixelAt(Hidden.get(), 0, 8), clWhite);
}

// The handler's rectangle is the item's inset on both sides by Margin. With a 120-pixel item and a
// margin of 3, that gives left 3 and right 120 - 3 = 117, with the top and bottom untouched.
TEST_F(XcCustomListBoxTest, OwnerDrawnItemsGetTheRectangleInsetByTheMargin)
{
    AddItems({"one"});
    List->SetMargin(3);
    TRect Seen;
    List->OnDrawItem = [&](TWinControl*, int, TRect Rect, TOwnerDrawState) { Seen = Rect; };
    PaintItem(0, 0);
    EXPECT_EQ(Seen, Rect(3, 0, 117, 15));
}

// Delete with leoDeleteKey removes the current item and selects a neighbour. Deleting the last
// item moves the selection back one, deleting the middle one keeps index 1 (now "c"), and deleting
// the only item leaves -1.
TEST_F(XcCustomListBoxTest, DeleteSelectedKeepsACurrentItemWhileItemsRemain)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> Items;
        int Selected;
        int ExpectedIndex;
        std::vector<std::string> ExpectedItems;
    };
    const TCase Cases[] = {
        {"last of three", {"a", "b", "c"}, 2, 1, {"a", "b"}},
        {"middle of three", {"a", "b", "c"}, 1, 1, {"a", "c"}},
        {"the only one", {"a"}, 0, -1, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Clearing between cases lets each case start from exactly its own items.
        List->Clear();
        for (const char* Text : Case.Items)
            List->Items()->Add(Text);
        List->SetItemIndex(Case.Selected);
        List->SetEditOptions(leoDeleteKey);
        Press(List, VK_DELETE);
        EXPECT_EQ(List->ItemIndex(), Case.ExpectedIndex);
        EXPECT_EQ(Texts(), Case.ExpectedItems);
    }
}

// One full F2 edit, then a Ctrl+Insert edit, checking the item texts, the selection and the order
// of the edit events.
TEST_F(XcCustomListBoxTest, EditingKeysRunTheItemEditor)
{
    AddItems({"apple", "cherry"});
    List->SetEditOptions(leoF2Edits | leoInsertKey);
    std::vector<std::string> Events;
    List->OnBeforeEdit = [&](TObject*, int Index, bool&) { Events.push_back("before " + std::to_string(Index)); };
    List->OnEditAccepted = [&](TObject*, int Index) { Events.push_back("accepted " + std::to_string(Index)); };
    List->OnEditEnded = [&](TObject*) { Events.push_back("ended"); };

    // While the editor is open, the edited row is held in EditedIndex and ItemIndex is cleared to
    // -1. Enter restores it.
    List->SetItemIndex(1);
    Press(List, VK_F2);
    ASSERT_NE(List->Editor(), nullptr);
    EXPECT_EQ(List->Editor()->Text(), "cherry");
    EXPECT_EQ(List->EditedIndex(), 1);
    EXPECT_EQ(List->ItemIndex(), -1);
    List->Editor()->SetText("banana");
    // Enter accepts: the editor is gone and the text replaces item 1. The events run as before,
    // accepted, then ended.
    Press(List->Editor(), VK_RETURN);
    EXPECT_EQ(List->Editor(), nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"apple", "banana"}));
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_EQ(Events, (std::vector<std::string>{"before 1", "accepted 1", "ended"}));

    List->SetItemIndex(0);
    // Ctrl+Insert adds an empty item right after the current one (index 0), so the new row sits at
    // index 1 and the edit targets it.
    Press(List, VK_INSERT, true);
    ASSERT_NE(List->Editor(), nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"apple", "", "banana"}));
    List->Editor()->SetText("avocado");
    Press(List->Editor(), VK_RETURN);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"apple", "avocado", "banana"}));
    EXPECT_EQ(List->ItemIndex(), 1);
}

// The events of an edit that is done are the caller's code: a handler may free the list,
// which is then touched no more.
TEST_F(XcCustomListBoxTest, AListFreedByAnEventOfItsFinishedEditIsNotUsedAfterwards)
{
    // Each round frees the list from a different end-of-edit event: Enter reaches OnEditAccepted,
    // Escape reaches OnEditEnded.
    for (const bool Accepted : {true, false}) {
        SCOPED_TRACE(Accepted ? "accepted" : "ended");
        // A new list each round, because the previous round freed the fixture's list.
        List = New<TTestListBox>(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(140, 10, 120, 100);
        AddItems({"apple", "cherry"});
        List->SetEditOptions(leoF2Edits);
        List->SetItemIndex(1);
        Press(List, VK_F2);
        // The editor is kept in a local because the key goes to it after the handler is set, and
        // it is freed along with the list.
        TWinControl* Editor = List->Editor();
        ASSERT_NE(Editor, nullptr);
        {
            // Freed memory is watched only within this block, which covers the freeing and
            // everything the list does afterwards.
            TFreedMemoryWatch Watch;
            if (Accepted)
                List->OnEditAccepted = FreeingHandler(List);
            else
                List->OnEditEnded = FreeingHandler(List);
            Press(Editor, Accepted ? VK_RETURN : VK_ESCAPE);
        }
        // Null only if the handler really ran and cleared the fixture's pointer as it freed the
        // list.
        EXPECT_EQ(List, nullptr);
    }
}

// A new size runs the caller's OnResize, which may free the list: its edit, repaint and item
// heights are then left alone.
TEST_F(XcCustomListBoxTest, AListFreedByItsOnResizeIsNotUsedAfterwards)
{
    // Kept, a freed list's state leads where the program would go; spoiled, its attached label
    // cannot be reached.
    const std::pair<TXcListTextMode, TFreedMemoryMode> Cases[] = {{ltmHorzScroll, fmKeepContents},
                                                                  {ltmEndEllipsis, fmKeepContents},
                                                                  {ltmHorzScroll, fmPoison}};
    // Sideways scrolling and end ellipsis each do more work after a resize, so both text modes are
    // checked. The poisoned case differs only in how freed memory is left.
    for (const auto& [Mode, Memory] : Cases) {
        SCOPED_TRACE(std::string(Mode == ltmEndEllipsis ? "ellipsis text" : "scrolled text") +
                     (Memory == fmPoison ? ", spoiled" : ", kept"));
        List = New<TTestListBox>(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(140, 10, 120, 100);
        List->SetTextMode(Mode);
        AddItems({"apple", "cherry"});
        // A real window is needed for SetBounds to produce a resize that runs OnResize.
        List->HandleNeeded();
        List->OnResize = FreeingHandler(List);
        {
            TFreedMemoryWatch Watch(Memory);
            // The size changes from 120 by 100 to 150 by 120, so OnResize runs inside the watch.
            List->SetBounds(140, 10, 150, 120);
        }
        EXPECT_EQ(List, nullptr);
    }
}

// Starting an edit, by F2 or Insert, runs the caller's OnBeforeEdit and OnEditHeight: one that
// frees the list, or its form with it, is called once, and the list (and its editor, freed
// with it) is touched no more.
TEST_F(XcCustomListBoxTest, AListFreedAsItsItemEditStartsIsNotUsedAfterwards)
{
    // Which of the two edit-start events the freeing handler is attached to.
    enum TFreeing : uint8_t { ByBeforeEdit, ByEditHeight };
    struct TCase {
        const char* Name;
        TFreeing Freeing;
        WORD Key;
    };
    const TCase Cases[] = {
        {"OnBeforeEdit as F2 starts the edit", ByBeforeEdit, VK_F2},
        {"OnBeforeEdit as Insert starts the edit", ByBeforeEdit, VK_INSERT},
        {"OnEditHeight as F2 starts the edit", ByEditHeight, VK_F2},
        {"OnEditHeight as Insert starts the edit", ByEditHeight, VK_INSERT},
    };
    for (const TCase& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            // The owner form belongs to Application, not the fixture, so a case may free it from
            // the handler without disturbing the fixture's form.
            auto* Owner = New<TForm>(Application);
            Owner->SetBounds(40, 40, 300, 240);
            auto* Doomed = New<TTestListBox>(Owner);
            Doomed->SetParent(Owner);
            Doomed->SetBounds(10, 10, 120, 100);
            Doomed->Items()->Add("apple");
            Doomed->Items()->Add("cherry");
            Doomed->SetEditOptions(leoF2Edits | leoInsertKey);
            Owner->Show();
            // PressKey gives real input to the foreground window, so the owner must be in front
            // and the list focused with a current item.
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Doomed->SetItemIndex(1);
            Application->ProcessMessages();
            int Calls = 0;
            // Counts its calls and frees the list, or its whole form when WithForm is set. Exactly
            // one call shows the list stopped at the first freeing event.
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                switch (C.Freeing) {
                case ByBeforeEdit: Doomed->OnBeforeEdit = Handler; break;
                case ByEditHeight: Doomed->OnEditHeight = Handler; break;
                }
                PressKey(C.Key);
                Application->ProcessMessages();
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

// OnDrawItem is the caller's code: one that frees the list, or its form, while the list
// paints or prints its items is the last the list hears of that paint (no later item is
// handed to a handler), and the list and its canvas are not touched afterwards, in each of
// the list's looks that does more after an item's handler. Freed memory is also kept as it
// was: with poison, the list's path after the handler may end unseen inside the system's
// paint, where with the contents kept it goes on to write into its freed canvas.
TEST_F(XcCustomListBoxTest, AListFreedByItsDrawingHandlerIsNotUsedAfterwards)
{
    // Each look adds drawing after an item's handler: grid lines and focus, transparency with the
    // flat border, or printing. These are the paths that could touch the freed list.
    struct TCase {
        const char* Name;
        bool FreesTheForm;
        bool Print;
        std::function<void(TTestListBox*)> Look;
    };
    const TCase Cases[] = {
        {"plain", false, false, [](TTestListBox*) {}},
        {"plain, the form freed", true, false, [](TTestListBox*) {}},
        {"grid lines and a focus", false, false,
         [](TTestListBox* L) {
             L->SetHorzGridLine(true);
             L->SetItemIndex(0);
             L->SetFocus();
         }},
        {"transparent and flat", false, false,
         [](TTestListBox* L) {
             L->SetTransparent(true);
             L->SetFlat(true);
         }},
        {"printed", false, true, [](TTestListBox* L) { L->SetFlat(true); }},
    };
    // Every look runs under both freed-memory modes, so the kept and the poisoned path after the
    // handler are both covered.
    for (const TFreedMemoryMode Mode : {fmKeepContents, fmPoison})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            SCOPED_TRACE(Mode == fmPoison ? "poisoned" : "kept");
            TForm* Shown = Form.get();
            List = New<TTestListBox>(Shown);
            List->SetParent(Shown);
            List->SetBounds(140, 10, 120, 100);
            AddItems({"apple", "cherry", "plum"});
            Shown->Show();
            C.Look(List);
            // Drains pending paints, so the redraw below is the first that calls the freeing
            // handler.
            PumpWhatWaits();
            int Handled = 0;
            // The handle is read now because the list cannot be asked for it once the handler has
            // freed it.
            const HWND Wnd = List->Handle();
            {
                TFreedMemoryWatch Watch(Mode);
                if (C.FreesTheForm) {
                    // The fixture gives up the form, which the handler frees through Shown.
                    // Without this the fixture would free it again at teardown.
                    Form.release();
                    // Shown is captured by reference so FreeAndNil clears the local that the
                    // expectation below reads.
                    List->OnDrawItem = [&Handled, &Shown](auto&&...) {
                        ++Handled;
                        FreeAndNil(Shown);
                    };
                } else {
                    List->OnDrawItem = [this, &Handled](auto&&...) {
                        ++Handled;
                        FreeAndNil(List);
                    };
                }
                if (C.Print)
                    PrintedPixels(Wnd, TPrintRoute::Print);
                else
                    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
                PumpWhatWaits();
            }
            EXPECT_EQ(Handled, 1);
            if (C.FreesTheForm) {
                EXPECT_EQ(Shown, nullptr);
                // A fresh fixture form for the following cases, since this one was freed by the
                // handler.
                Form.reset(New<TForm>(nullptr));
                Form->SetBounds(0, 0, 300, 300);
                continue;
            }
            EXPECT_EQ(List, nullptr);
        }
}

// A new item chosen by a click or a key runs the caller's OnClick, then the list's OnSelect:
// an OnClick that frees the list (its form's doing, say) leaves it untouched afterwards.
TEST_F(XcCustomListBoxTest, AListFreedByTheClickOfAChoiceIsNotUsedAfterwards)
{
    // Choosing by click or by the Down key should run OnClick and then OnSelect. Here OnClick
    // frees the list, so OnSelect must never run.
    for (const bool ByKey : {false, true}) {
        SCOPED_TRACE(ByKey ? "the Down key" : "a click");
        List = New<TTestListBox>(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(140, 10, 120, 100);
        AddItems({"apple", "cherry", "plum"});
        Form->Show();
        List->SetFocus();
        PumpWhatWaits();
        const HWND Wnd = List->Handle();
        // Read before the handler is set. The click lands 5 pixels right and 3 down inside the
        // second item's rectangle.
        const TRect Second = List->ItemRect(1);
        bool Selected = false;
        List->OnSelect = [&Selected](TObject*) { Selected = true; };
        {
            TFreedMemoryWatch Watch;
            List->OnClick = FreeingHandler(List);
            if (ByKey) {
                // SendMessage runs the window procedure synchronously, so the freeing happens
                // inside the watch.
                SendMessageA(Wnd, WM_KEYDOWN, VK_DOWN, 1);
            } else {
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Second.Left + 5, Second.Top + 3));
                SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(Second.Left + 5, Second.Top + 3));
            }
            PumpWhatWaits();
        }
        EXPECT_EQ(List, nullptr);
        EXPECT_FALSE(Selected) << "a freed list selects nothing";
    }
}

// The pointer's events are the caller's code: an OnMouseEnter or OnMouseLeave that frees the
// list (its form's doing, say) leaves it untouched afterwards.
TEST_F(XcCustomListBoxTest, AListFreedByThePointersEventIsNotUsedAfterwards)
{
    // Covers both pointer events of a flat list, each with a handler that frees it.
    for (const bool Leaving : {false, true}) {
        SCOPED_TRACE(Leaving ? "leaving" : "coming");
        List = New<TTestListBox>(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(140, 10, 120, 100);
        List->SetFlat(true);
        Form->Show();
        PumpWhatWaits();
        {
            TFreedMemoryWatch Watch;
            if (Leaving)
                List->OnMouseLeave = FreeingHandler(List);
            else
                List->OnMouseEnter = FreeingHandler(List);
            // Perform hands the component message straight to the list, with no window message
            // involved.
            List->Perform(Leaving ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, 0);
        }
        EXPECT_EQ(List, nullptr);
    }
}

// Escape on a row just made by Insert removes that row again and leaves no selection, not the row
// Insert was pressed on.
TEST_F(XcCustomListBoxTest, EscOnAnInsertedItemRemovesItAndSelectsNothing)
{
    AddItems({"apple", "cherry"});
    List->SetEditOptions(leoInsertKey);
    List->SetItemIndex(0);
    Press(List, VK_INSERT);
    ASSERT_NE(List->Editor(), nullptr);
    EXPECT_EQ(List->Count(), 3);
    Press(List->Editor(), VK_ESCAPE);
    EXPECT_EQ(List->Editor(), nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"apple", "cherry"}));
    EXPECT_EQ(List->ItemIndex(), -1);
}

// In a sorted list, editing "b" into "e" removes "b" and places "e" between "d" and "f". The
// selection follows it to index 1.
TEST_F(XcCustomListBoxTest, EnterInASortedListPutsTheTextInOrder)
{
    List->SetSorted(true);
    AddItems({"b", "d", "f"});
    List->SetEditOptions(leoF2Edits);
    List->SetItemIndex(0);
    Press(List, VK_F2);
    ASSERT_NE(List->Editor(), nullptr);
    List->Editor()->SetText("e");
    Press(List->Editor(), VK_RETURN);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"d", "e", "f"}));
    EXPECT_EQ(List->ItemIndex(), 1);
}

// OnBeforeEdit setting Cancel stops F2 before any editor is made, and the selection stays
// unchanged.
TEST_F(XcCustomListBoxTest, CancelledEditLeavesTheListAsItWas)
{
    AddItems({"apple"});
    List->SetEditOptions(leoF2Edits);
    List->OnBeforeEdit = [](TObject*, int, bool& Cancel) { Cancel = true; };
    List->SetItemIndex(0);
    Press(List, VK_F2);
    EXPECT_EQ(List->Editor(), nullptr);
    EXPECT_EQ(List->ItemIndex(), 0);
}

// The horizontal extent is kept at the widest item's measured width and sent to the window each
// time items change.
TEST_F(XcCustomListBoxTest, HorizontalScrollingFollowsTheWidestItem)
{
    List->SetTextMode(ltmHorzScroll);
    List->HandleNeeded();
    AddItems({"ab", "abcdefghijklmnopqrstuvwxy", "abc"});
    // 6 pixels a character, 2 of measuring margin, 4 more.
    EXPECT_EQ(List->WidestItem(), 156);
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETHORIZONTALEXTENT, 0, 0), 156);
    List->Items()->Delete(1);
    // With the widest item deleted, "abc" is widest: 3 * 6 + 2 + 4 = 24. Adding "abcdefghij" then
    // gives 10 * 6 + 6 = 66.
    EXPECT_EQ(List->WidestItem(), 24);
    List->Items()->Add("abcdefghij");
    EXPECT_EQ(List->WidestItem(), 66);
    // Clearing empties the list, so the extent falls to 0 both in the list and in its window.
    List->Clear();
    EXPECT_EQ(List->WidestItem(), 0);
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETHORIZONTALEXTENT, 0, 0), 0);
}

// A list scrolled sideways keeps its place through a new window, made with the focus in the
// list or not, or after a time without one: the thumb stands where it stood and the items are
// painted from that place.
TEST_F(XcCustomListBoxTest, ASidewaysPlaceSurvivesANewWindow)
{
    // Three ways to lose the window: re-creation unfocused, re-creation focused, and dropping it
    // then showing the list again.
    struct TCase {
        const char* Name;
        std::function<void(TFocusEventLog&)> Renew;
    };
    const TCase Cases[] = {
        {"made again", [this](TFocusEventLog& Log) { RecreateWindow(List, false, Log); }},
        {"made again while focused", [this](TFocusEventLog& Log) { RecreateWindow(List, true, Log); }},
        {"hidden and shown",
         [this](TFocusEventLog&) {
             DropWindow(List);
             ShowAgain(List);
         }},
    };
    Form->Show();
    List->SetTextMode(ltmHorzScroll);
    // At 6 pixels a character the 36-character row is far wider than the 120-pixel list, so
    // scrolling to 50 is possible.
    AddItems({"ab", "abcdefghijklmnopqrstuvwxyzabcdefghij", "abc"});
    int PaintedLeft = 0;
    // The item's left edge in the client area: the platform may scroll by the origin instead.
    List->OnDrawItem = [&](TWinControl*, int, TRect Rect, TOwnerDrawState) {
        POINT Origin{};
        GetWindowOrgEx(List->Canvas()->Handle(), &Origin);
        PaintedLeft = Rect.Left - Origin.x;
    };
    // Where the items are painted from, once the whole list paints.
    const auto PaintedFrom = [&] {
        // 1000 is far outside any real item edge, so a paint that never reached the handler shows
        // up as a mismatch.
        PaintedLeft = 1000;
        List->Invalidate();
        List->Update();
        return PaintedLeft;
    };
    // Scrolled fully left first, so FromTheStart is the unscrolled left edge of the items.
    SendMessageA(List->Handle(), WM_HSCROLL, SB_LEFT, 0);
    const int FromTheStart = PaintedFrom();
    TFocusEventLog Log(List);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // For SB_THUMBPOSITION the position travels in the high word of wParam.
        SendMessageA(List->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
        C.Renew(Log);
        EXPECT_EQ(GetScrollPos(List->Handle(), SB_HORZ), 50);
        // After renewal the items must paint 50 pixels left of where they painted unscrolled.
        EXPECT_EQ(PaintedFrom(), FromTheStart - 50);
    }
}

// A transparent list repaints itself through its parent. Once messages settle there must be no
// pending update area, meaning no invalidation that keeps coming back.
TEST_F(XcCustomListBoxTest, ATransparentListRepaintsOnceNotOverAndOver)
{
    for (int I = 0; I < 30; ++I)
        List->Items()->Add("item " + std::to_string(I));
    List->SetTransparent(true);
    Form->Show();
    HWND Wnd = List->Handle();
    Application->ProcessMessages();
    EXPECT_FALSE(GetUpdateRect(Wnd, nullptr, FALSE));
    // A pure query must not invalidate the list.
    SendMessageA(Wnd, LB_GETTOPINDEX, 0, 0);
    EXPECT_FALSE(GetUpdateRect(Wnd, nullptr, FALSE));

    // Scrolling to the sixth row repaints once, settles, and leaves TopIndex at 5.
    SendMessageA(Wnd, LB_SETTOPINDEX, 5, 0);
    Application->ProcessMessages();
    EXPECT_FALSE(GetUpdateRect(Wnd, nullptr, FALSE));
    EXPECT_EQ(List->TopIndex(), 5);
}

// Window settings become style bits. Turning on MultiSelect also turns HideSelection back off, as
// the last expectation shows.
TEST_F(XcCustomListBoxTest, WindowSettingsReachTheStyle)
{
    List->SetVerticalScrollBar(false);
    EXPECT_EQ(GetWindowLongA(List->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
    List->SetHideSelection(true);
    List->SetMultiSelect(true);
    List->HandleNeeded();
    EXPECT_FALSE(List->HideSelection());
}

TEST_F(XcCustomListBoxTest, SelectionChangesFireOnSelect)
{
    AddItems({"a", "b"});
    int Selects = 0;
    List->OnSelect = [&](TObject* Sender) {
        EXPECT_EQ(Sender, List);
        ++Selects;
    };
    // The notification code rides in the high word and the list's own handle in lParam, as a
    // parent would pass it on. One selection change gives exactly one OnSelect, with the list as
    // Sender.
    List->Perform(CN_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), reinterpret_cast<intptr_t>(List->Handle()));
    EXPECT_EQ(Selects, 1);
}

TEST_F(XcCustomListBoxTest, MultiLineMeasuresEachItemWithTheVariableHeightFlag)
{
    // Local subclass exposing MeasureItem, so the measure can be called with a chosen starting
    // height.
    class TVariableList : public TXcCustomListBox {
    public:
        using TXcCustomListBox::TXcCustomListBox;
        using TXcCustomListBox::MeasureItem;
        using TXcCustomListBox::SetVariableHeight;
    };
    auto* Variable = New<TVariableList>(Form.get());
    Variable->SetParent(Form.get());
    Variable->Items()->Add("wrapped text");
    Variable->SetVariableHeight(true);
    EXPECT_EQ(Variable->Style(), lbOwnerDrawVariable);
    int Height = 4;
    Variable->MeasureItem(0, Height);
    // 10 measured, 2 of margin, one more.
    EXPECT_EQ(Height, 13);
    // A starting height above the measured 13 is left as it is.
    Height = 20;
    Variable->MeasureItem(0, Height);
    EXPECT_EQ(Height, 20);
}

}

// The attached label is placed beside the list, follows its moves, state and parent, and lets go
// when the label is freed.
TEST_F(XcCustomListBoxTest, TheAttachedLabelStandsBesideTheListAndFollowsIt)
{
    TLabel* Label = New<TLabel>(Form.get());
    Label->SetAutoSize(false);
    Label->SetParent(Form.get());
    Label->SetBounds(0, 0, 50, 13);
    TXcAttachedLabel& Attached = List->AttachedLabel();
    Attached.SetLabel(Label);
    // The default places the label above the list: a 13-high label with 3 pixels of spacing over a
    // list at y 10 has top 10 - 3 - 13 = -6 and bottom 7.
    EXPECT_EQ(Label->BoundsRect(), Rect(10, -6, 60, 7)) << "above at 3 pixels";
    Attached.SetSpacing(5);
    Attached.Place(lpRight);
    // To the right with spacing 5: the list's right edge is 10 + 120 = 130, so the label starts at
    // 135 and is top-aligned at 10.
    EXPECT_EQ(Label->BoundsRect(), Rect(135, 10, 185, 23));
    List->SetBounds(20, 30, 120, 100);
    // Moving the list to 20, 30 moves the label to 140 + 5 = 145, top 30.
    EXPECT_EQ(Label->BoundsRect(), Rect(145, 30, 195, 43)) << "the list moved";
    Label->SetBounds(0, 0, 50, 13);
    // The label was moved by hand. The placement message puts it back beside the list.
    List->Perform(CM_XcPLACELABEL, 0, 0);
    EXPECT_EQ(Label->BoundsRect(), Rect(145, 30, 195, 43));

    List->SetEnabled(false);
    EXPECT_FALSE(Label->Enabled());
    List->SetVisible(false);
    EXPECT_FALSE(Label->Visible());
    List->SetVisible(true);
    List->SetEnabled(true);
    EXPECT_TRUE(Label->Visible());
    EXPECT_TRUE(Label->Enabled());

    TPanel* Panel = New<TPanel>(Form.get());
    Panel->SetParent(Form.get());
    List->SetParent(Panel);
    EXPECT_EQ(Label->Parent(), Panel);

    // A freed label is forgotten by the attachment, so the later SetBounds has no label to move.
    Label->Free();
    EXPECT_EQ(Attached.Label(), nullptr);
    List->SetBounds(10, 10, 120, 100);
}

// In virtual mode the window holds only a count. Texts come from OnData on demand, and edits are
// refused.
TEST_F(XcCustomListBoxTest, AVirtualListHoldsTheCountItIsGivenAndAsksForEachText)
{
    std::vector<int> Asked;
    List->OnData = [&](TWinControl* Control, int Index, std::string& Data) {
        EXPECT_EQ(Control, List);
        Asked.push_back(Index);
        Data = "row " + std::to_string(Index);
    };
    List->SetMeasureItemEvent(true);
    List->SetVirtualMode(true);
    List->SetVirtualCount(1000);
    const LONG Style = GetWindowLongA(List->Handle(), GWL_STYLE);
    // NODATA with fixed owner-draw and no string storage. The variable style asked for by
    // SetMeasureItemEvent is not used while virtual.
    EXPECT_EQ(Style & (LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE),
              LBS_NODATA | LBS_OWNERDRAWFIXED);
    EXPECT_EQ(List->Style(), lbOwnerDrawFixed);
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETCOUNT, 0, 0), 1000);
    EXPECT_EQ(List->ItemText(7), "row 7");
    // An index past the count gives an empty text without asking OnData, so the only call recorded
    // is for 7.
    EXPECT_EQ(List->ItemText(1000), "");
    EXPECT_EQ(Asked, std::vector<int>{7});
    EXPECT_FALSE(List->CanEdit());
    // Each painted item is asked for; the list itself holds none.
    int Drawn = -1;
    List->OnDrawItem = [&](TWinControl*, int Index, TRect, TOwnerDrawState) { Drawn = Index; };
    // With OnDrawItem set, the handler gets the index to paint. Once it is cleared, the list's own
    // painting asks OnData for the text.
    PaintItem(12, 0);
    EXPECT_EQ(Drawn, 12);
    List->OnDrawItem = nullptr;
    Asked.clear();
    PaintItem(13, 0);
    EXPECT_EQ(Asked, std::vector<int>{13});
    // The list's own item store stays empty; the window alone holds the 1000.
    EXPECT_EQ(List->Count(), 0);

    // The count survives a new window; a smaller one is taken at once.
    List->SetFlat(true);
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETCOUNT, 0, 0), 1000);
    List->SetVirtualCount(5);
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETCOUNT, 0, 0), 5);

    // Leaving virtual mode restores string storage and, since a measure event was set, the
    // variable owner-draw style.
    List->SetVirtualMode(false);
    AddItems({"kept"});
    EXPECT_EQ(GetWindowLongA(List->Handle(), GWL_STYLE) & LBS_NODATA, 0);
    EXPECT_EQ(List->Style(), lbOwnerDrawVariable);
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(List->ItemText(0), "kept");
    EXPECT_TRUE(List->CanEdit());
}

// Switching virtual mode in either direction, with fixed or variable height, makes exactly one new
// window, and its NODATA bit matches the mode.
TEST_F(XcCustomListBoxTest, SwitchingVirtualModeMakesTheWindowOnce)
{
    // On a shown form the window is made anew at once. With a variable height the switch changes
    // the owner-draw style as well.
    Form->Show();
    for (const bool VariableHeight : {false, true}) {
        List->SetVariableHeight(VariableHeight);
        for (const bool Virtual : {true, false}) {
            // A window exists before the counter is zeroed, so the count covers only the switch.
            List->HandleNeeded();
            List->Creations = 0;
            List->SetVirtualMode(Virtual);
            EXPECT_EQ(List->Creations, 1) << VariableHeight << Virtual;
            EXPECT_EQ(GetWindowLongA(List->Handle(), GWL_STYLE) & LBS_NODATA, Virtual ? LBS_NODATA : 0);
        }
    }
}

// Moving a transparent list invalidates it only while designing. Either way a point inside the
// client still hit-tests as client.
TEST_F(XcCustomListBoxTest, MovedInTheDesignerATransparentListRepaintsItsBackground)
{
    for (int I = 0; I < 3; ++I)
        List->Items()->Add("item " + std::to_string(I));
    List->SetTransparent(true);
    Form->Show();
    for (bool Designing : {false, true}) {
        SCOPED_TRACE(Designing ? "designing" : "running");
        if (Designing)
            List->Design();
        HWND Wnd = List->Handle();
        Application->ProcessMessages();
        // Clears all pending paint, so any update area seen next comes from the move alone.
        ValidateRect(Wnd, nullptr);
        List->SetBounds(List->Left() + 5, List->Top(), List->Width(), List->Height());
        EXPECT_EQ(GetUpdateRect(Wnd, nullptr, FALSE) != FALSE, Designing);
        // WM_NCHITTEST takes screen coordinates, hence the client origin plus 5.
        const LPARAM Inside = MAKELPARAM(List->ClientOrigin().X + 5, List->ClientOrigin().Y + 5);
        EXPECT_EQ(SendMessageA(Wnd, WM_NCHITTEST, 0, Inside), HTCLIENT);
    }
}

// The same twelve rows, once stored and once virtual, must answer selection, geometry, hints and
// multi-selection alike.
TEST_F(XcCustomListBoxTest, AVirtualListIsUsedAsAListThatKeepsTheSameItems)
{
    // The same texts, once kept by the list and once given by OnData: a caller selects,
    // locates and hints them alike.
    auto TextOf = [](int Index) { return "a long row, too wide for the list " + std::to_string(Index); };
    List->OnData = [&](TWinControl*, int Index, std::string& Data) { Data = TextOf(Index); };
    List->SetTextMode(ltmClipHint);
    Form->Show();
    for (bool Virtual : {false, true}) {
        SCOPED_TRACE(Virtual ? "virtual" : "kept");
        List->Clear();
        List->SetMultiSelect(false);
        List->SetVirtualMode(Virtual);
        // Stored rows get twelve items and a zero virtual count. Virtual rows get no items and a
        // count of 12.
        for (int I = 0; I < (Virtual ? 0 : 12); ++I)
            List->Items()->Add(TextOf(I));
        List->SetVirtualCount(Virtual ? 12 : 0);

        List->SetItemIndex(5);
        EXPECT_EQ(List->ItemIndex(), 5);
        EXPECT_TRUE(List->Selected(5));
        EXPECT_FALSE(List->Selected(3));
        // 12 is one past the last row, so the selection falls to -1.
        List->SetItemIndex(12);
        EXPECT_EQ(List->ItemIndex(), -1);

        const TRect R = List->ItemRect(2);
        // With fixed-height rows and the list at its top, row 2 starts at twice the row height.
        EXPECT_EQ(R.Top, 2 * List->ItemHeight());
        EXPECT_GT(R.Width(), 0);
        EXPECT_EQ(List->ItemAtPos(TPoint{R.Left + 4, R.Top + 4}, true), 2);
        // A row past the end gives an empty rectangle.
        EXPECT_EQ(List->ItemRect(13), TRect{});

        // The pointer over a clipped item shows its whole text.
        SetCursorPos(List->ClientOrigin().X + R.Left + 4, List->ClientOrigin().Y + R.Top + 4);
        List->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(List->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        ASSERT_NE(List->HintWindow(), nullptr);
        EXPECT_TRUE(IsWindowVisible(List->HintWindow()->Handle()));
        EXPECT_EQ(List->HintWindow()->Caption(), TextOf(2));
        List->HideHint();

        List->SetMultiSelect(true);
        List->SetSelected(7, true);
        List->SetSelected(9, true);
        EXPECT_TRUE(List->Selected(7));
        EXPECT_EQ(List->SelCount(), 2);
        // The selection lives on in a new window.
        List->SetFlat(!List->Flat());
        EXPECT_TRUE(List->Selected(9));
        EXPECT_EQ(List->SelCount(), 2);
        List->ClearSelection();
        EXPECT_EQ(List->SelCount(), 0);
    }
}

// Starts with the pointer away, then rests it on the list and away again. Each time the screen
// must match the look the list reports.
TEST_F(XcCustomListBoxTest, ARealPointerShowsTheFlatListsHotBorderOnlyWhileItRestsOnIt)
{
    List->SetFlat(true);
    AddItems({"apple", "cherry"});
    RestAway();
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    RestOn(List, {20, 50});
    EXPECT_TRUE(List->MouseInside());
    EXPECT_TRUE(ShowsItsCurrentLook(List));
    RestAway();
    EXPECT_FALSE(List->MouseInside());
    EXPECT_TRUE(ShowsItsCurrentLook(List));
}

// The hint of a clipped row must vanish however the pointer leaves: off the program entirely or
// onto the form below the list.
TEST_F(XcCustomListBoxTest, ARealPointerShowsAClippedItemsHintOnlyWhileItRestsOnTheItem)
{
    for (int I = 0; I < 4; ++I)
        List->Items()->Add("a long row, too wide for the list " + std::to_string(I));
    List->SetTextMode(ltmClipHint);
    RestAway();
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    auto Showing = [this] {
        return List->HintWindow() && List->HintWindow()->HandleAllocated() &&
               IsWindowVisible(List->HintWindow()->Handle());
    };
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    const TCase Cases[] = {
        {"off the program", [] { RestAway(); }},
        {"onto the form below",
         [this] {
             // 20 pixels below the list's bottom edge, still inside the form.
             RestOn(Form.get(), {20, List->Top() + List->Height() + 20});
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        const TRect R = List->ItemRect(2);
        RestOn(List, {R.Left + 4, R.Top + 4});
        ASSERT_TRUE(Showing());
        C.Leave();
        EXPECT_FALSE(Showing());
    }
}

// On a form laid out right to left an item starts at its right edge: a clipped item's hint
// starts there too, over the item's row.
TEST_F(XcCustomListBoxTest, OnAMirroredFormAClippedItemsHintStartsWhereTheItemStarts)
{
    // The form is laid out before the list's window is made in it.
    List->SetParent(nullptr);
    // The form's window is made and mirrored first, so the list window made in it inherits the
    // right-to-left layout checked below.
    Form->SetBounds(40, 40, 300, 300);
    Form->HandleNeeded();
    LayOutWindowRightToLeft(Form->Handle());
    List->SetParent(Form.get());
    for (int I = 0; I < 4; ++I)
        List->Items()->Add("a long row, too wide for the list " + std::to_string(I));
    List->SetTextMode(ltmClipHint);
    RestAway();
    Form->Show();
    LayOutWindowRightToLeft(Form->Handle());
    ASSERT_NE(GetWindowLongPtrA(List->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TRect R = List->ItemRect(2);
    RestOn(List, {R.Left + 4, R.Top + 4});
    ASSERT_TRUE(List->HintWindow() && IsWindowVisible(List->HintWindow()->Handle()));
    RECT Hint;
    GetWindowRect(List->HintWindow()->Handle(), &Hint);
    const TRect Item = List->ClientToScreenRect(R);
    // In a mirrored list the item's screen right edge is where it starts, so the hint's right edge
    // and top must match it.
    EXPECT_EQ(Hint.right, Item.Right);
    EXPECT_EQ(Hint.top, Item.Top);
    RestAway();
}

// Delete, Insert and F2 do nothing in a virtual list: the count, the selection and the absence of
// an editor all stay as they were.
TEST_F(XcCustomListBoxTest, TheDeleteKeyLeavesAVirtualListAsItIs)
{
    List->OnData = [](TWinControl*, int Index, std::string& Data) { Data = std::to_string(Index); };
    List->SetVirtualMode(true);
    List->SetVirtualCount(10);
    List->SetEditOptions(leoDeleteKey | leoInsertKey | leoF2Edits);
    // Selected as a click selects it.
    SendMessageA(List->Handle(), LB_SETCURSEL, 3, 0);
    for (uint16_t Key : {VK_DELETE, VK_INSERT, VK_F2}) {
        SCOPED_TRACE(Key);
        // Perform calls the handler directly, so any exception thrown by the key would reach
        // EXPECT_NO_THROW.
        EXPECT_NO_THROW(List->Perform(WM_KEYDOWN, Key, 0));
        EXPECT_EQ(SendMessageA(List->Handle(), LB_GETCOUNT, 0, 0), 10);
        EXPECT_EQ(List->ItemIndex(), 3);
        EXPECT_EQ(List->Editor(), nullptr);
    }
    EXPECT_NO_THROW(List->DeleteSelected());
    EXPECT_EQ(SendMessageA(List->Handle(), LB_GETCOUNT, 0, 0), 10);
}

// Focus moved to another control ends the edit without accepting it. OnEditEnded runs once, the
// text and selection return, and the focus is not pulled back.
TEST_F(XcCustomListBoxTest, AnEditLeftForAnotherControlLeavesTheFocusThere)
{
    AddItems({"apple", "cherry"});
    auto* Other = New<TEdit>(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 150, 80, 20);
    int Ended = 0;
    List->OnEditEnded = [&](TObject*) { ++Ended; };
    List->SetEditOptions(leoF2Edits);
    List->SetItemIndex(1);
    Press(List, VK_F2);
    ASSERT_NE(List->Editor(), nullptr);
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(List->Editor(), nullptr);
    EXPECT_EQ(Ended, 1);
    EXPECT_TRUE(Other->Focused());
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"apple", "cherry"}));

    // Ended by its keys, the edit gives the focus back to the list.
    Press(List, VK_F2);
    Press(List->Editor(), VK_ESCAPE);
    EXPECT_TRUE(List->Focused());
}

// Selection on 20,000 virtual rows is read, carried through a new window, selected and cleared
// with only a few per-item selection messages.
TEST_F(XcCustomListBoxTest, AHugeVirtualListHandlesItsSelectionWithoutAskingEachItem)
{
    List->SetVirtualMode(true);
    List->SetMultiSelect(true);
    List->SetVirtualCount(20000);
    List->HandleNeeded();
    List->SetSelected(5, true);
    List->SetSelected(19998, true);
    // Zeroed after the two single selections, so the count covers only the re-creation and the
    // whole-list operations.
    List->ItemSelectionMessages = 0;
    List->SetFlat(true);
    EXPECT_TRUE(List->Selected(19998));
    EXPECT_EQ(List->SelCount(), 2);
    List->SelectAll();
    EXPECT_EQ(List->SelCount(), 20000);
    List->ClearSelection();
    EXPECT_EQ(List->SelCount(), 0);
    EXPECT_LT(List->ItemSelectionMessages, 10);
}

TEST_F(XcCustomListBoxTest, TabInTheItemEditorChangesNothing)
{
    AddItems({"apple", "cherry"});
    auto* Other = New<TEdit>(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 150, 80, 20);
    List->SetEditOptions(leoF2Edits);
    List->SetItemIndex(0);
    Press(List, VK_F2);
    ASSERT_NE(List->Editor(), nullptr);
    // Neither Tab nor Shift+Tab leaves the editor or changes its text.
    for (bool Shift : {false, true}) {
        SCOPED_TRACE(Shift ? "Shift+Tab" : "Tab");
        // Shift is set only in the thread's keyboard state and cleared right after the key is
        // handled.
        SetKeyState(VK_SHIFT, Shift);
        Press(List->Editor(), VK_TAB);
        SetKeyState(VK_SHIFT, false);
        ASSERT_NE(List->Editor(), nullptr);
        EXPECT_TRUE(List->Editor()->Focused());
        EXPECT_EQ(List->Editor()->Text(), "apple");
    }
}

// F2 with no current item, in an empty or an unselected list, opens no editor and leaves the focus
// on the list.
TEST_F(XcCustomListBoxTest, F2WithoutACurrentItemStartsNoEdit)
{
    List->SetEditOptions(leoF2Edits);
    for (bool Empty : {true, false}) {
        SCOPED_TRACE(Empty ? "empty list" : "nothing selected");
        if (!Empty)
            AddItems({"apple"});
        List->SetItemIndex(-1);
        Press(List, VK_F2);
        EXPECT_EQ(List->Editor(), nullptr);
        EXPECT_TRUE(List->Focused());
    }
}

// What is set while the list has no window reaches the window when it is made, as the same
// change made with the window: the virtual count and the chosen row of a virtual list, and
// the scroll width of a list that scrolls sideways.
TEST_F(XcCustomListBoxTest, ChangesMadeWithoutAWindowReachTheNextOne)
{
    struct TCase {
        const char* Name;
        std::function<void(TTestListBox*)> Change;
    };
    // Each change is made once before the list has a window and once after. The state read from
    // the window must be the same both ways.
    const TCase Cases[] = {
        {"virtual count", [](TTestListBox* L) { L->SetVirtualCount(40); }},
        {"virtual row chosen", [](TTestListBox* L) { L->SetItemIndex(30); }},
        {"virtual top row", [](TTestListBox* L) { L->SetTopIndex(25); }},
        {"wide item", [](TTestListBox* L) { L->Items()->Add("abcdefghijklmnopqrstuvwxyzabcdefghij"); }},
        {"sideways off", [](TTestListBox* L) { L->SetTextMode(ltmClip); }},
    };
    Form->Show();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Cases whose names start with "virtual" build a virtual list of 50 rows. The rest build a
        // sideways-scrolling list holding "ab".
        const bool Virtual = std::string(C.Name).starts_with("virtual");
        const auto Make = [&]() -> TWinControl* {
            auto* L = New<TTestListBox>(Form.get());
            L->SetParent(Form.get());
            L->SetBounds(140, 10, 120, 100);
            L->OnData = [](TWinControl*, int Index, std::string& Data) { Data = "row " + std::to_string(Index); };
            if (Virtual) {
                L->SetVirtualMode(true);
                L->SetVirtualCount(50);
            } else {
                L->SetTextMode(ltmHorzScroll);
                L->Items()->Add("ab");
            }
            return L;
        };
        // Reads the row count, chosen row, top row and horizontal extent into one string, so a
        // mismatch shows every value at once.
        const auto Read = [](TWinControl* Control) {
            auto* L = static_cast<TTestListBox*>(Control);
            const HWND Wnd = L->Handle();
            return "count " + std::to_string(SendMessageA(Wnd, LB_GETCOUNT, 0, 0)) + " chosen " +
                   std::to_string(L->ItemIndex()) + " top " + std::to_string(L->TopIndex()) + " extent " +
                   std::to_string(SendMessageA(Wnd, LB_GETHORIZONTALEXTENT, 0, 0));
        };
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            Make, [&](TWinControl* L) { C.Change(static_cast<TTestListBox*>(L)); }, Read);
        // The state after a change made without a window must equal the state after the same
        // change made with one.
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
    }
}

// The border the box paints over the system's frame (the theme's ring, the flat border with the
// classic look or the theme's): the box's print and the system's print of it show it where the
// screen does.
TEST_F(XcCustomListBoxTest, EachPrintShowsTheBorderTheBoxPaintsOverItsFrame)
{
    struct TCase {
        const char* Name;
        bool Themed;
        bool Flat;
    };
    // The three borders the list paints over the system frame: the theme's ring, and the flat
    // border under the classic look and under a theme.
    const TCase Cases[] = {
        {"theme's ring", true, false},
        {"flat, classic", false, true},
        {"flat, themed", true, true},
    };
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* Framed = New<TTestListBox>(Form.get());
        Framed->SetParent(Form.get());
        Framed->SetBounds(140, 10, 120, 100);
        Framed->SetCtlXP(C.Themed);
        Framed->SetFlat(C.Flat);
        Framed->Items()->Add("Port 1");
        Framed->Items()->Add("Port 2");
        // SetCtlXP must decide themed drawing, or the case would test a different border.
        ASSERT_EQ(Framed->IsThemed(), C.Themed);
        BringToFront(Form->Handle());
        SetFocus(Form->Handle());
        // An empty result means both print routes matched the screen.
        EXPECT_EQ(PrintsDifferFromScreen(Framed->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
        Framed->Free();
    }
}

// The theme's ring painted over the frame of a shown box that is then resized, larger or
// smaller: the screen shows it on every side at the new size.
TEST_F(XcCustomListBoxTest, TheThemesRingFollowsTheBoxAsItIsResized)
{
    // A ring drawn at the new size has matching pixels on opposite sides. A stale or partial ring
    // would leave one side different.
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    for (const TRect Bounds : {TRect{140, 10, 260, 110}, TRect{140, 10, 200, 60}}) {
        SCOPED_TRACE(Bounds.Width());
        auto* Framed = New<TTestListBox>(Form.get());
        Framed->SetParent(Form.get());
        Framed->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
        ASSERT_TRUE(Framed->IsThemed());
        BringToFront(Form->Handle());
        SetFocus(Form->Handle());
        const TPixels Shown = ScreenPixels(Framed->Handle(), TPrintArea::Window);
        const int Right = Shown.Width - 1;
        const int Bottom = Shown.Height - 1;
        // The middle of the right edge must match the middle of the left edge, and the middle of
        // the bottom must match the top.
        EXPECT_EQ(Shown.At(Right, Bottom / 2), Shown.At(0, Bottom / 2));
        EXPECT_EQ(Shown.At(Right / 2, Bottom), Shown.At(Right / 2, 0));
        Framed->Free();
    }
}

namespace {
// A theme library that paints nothing and records the state of the last edit-text part it
// is asked for.
class TRingThemes : public TStubThemes {
public:
    // Any non-null handle, so the list behaves as themed while nothing is really drawn.
    HTHEME OpenThemeData(HWND, const std::string&) override { return reinterpret_cast<HTHEME>(intptr_t{1}); }
    // Only the edit-text part is recorded, since that state is what the test checks. Returning
    // true reports the draw as done.
    bool DrawThemeBackground(HTHEME, HDC, int Part, int AState, const TRect&, const TRect*) override
    {
        if (Part == EP_EDITTEXT)
            State = AState;
        return true;
    }
    // Reset to 0 before each redraw, so a value left from an earlier case cannot pass.
    int State = 0;
};
}  // namespace

// The theme's ring is asked for in one state of the box, the pointer on it given for real:
// disabled over everything, then hot, then focused.
TEST_F(XcCustomListBoxTest, TheThemesRingIsDrawnInTheOneStateTheBoxIsIn)
{
    TRingThemes Themes;
    const TThemesInPlace Installed(&Themes);
    // Disabled outranks hot, and hot outranks focused: a focused, hot box still asks for the hot
    // state.
    const struct {
        const char* Name;
        bool Focused;
        bool Hot;
        bool Enabled;
        int State;
    } Cases[] = {
        {"normal", false, false, true, ETS_NORMAL},
        {"focused", true, false, true, ETS_FOCUSED},
        {"hot", false, true, true, ETS_HOT},
        {"focused and hot", true, true, true, ETS_HOT},
        {"disabled", false, false, false, ETS_DISABLED},
        {"disabled, the pointer on it", false, true, false, ETS_DISABLED},
    };
    AddItems({"apple", "cherry"});
    // A second control to take the focus when the list should not have it.
    auto* Other = New<TTestListBox>(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(150, 10, 120, 100);
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    ASSERT_TRUE(List->IsThemed());
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Moves the pointer away first, so a hot state from the previous case cannot carry over.
        RestAway();
        List->SetEnabled(Case.Enabled);
        if (Case.Focused)
            List->SetFocus();
        else
            Other->SetFocus();
        if (Case.Hot)
            RestOn(List, {20, 50});
        Themes.State = 0;
        // The ring belongs to the frame, so the frame is invalidated along with the client and
        // redrawn at once.
        RedrawWindow(List->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(Themes.State, Case.State);
    }
    // Leaves the pointer off the list so later tests do not start with it hot.
    RestAway();
}
