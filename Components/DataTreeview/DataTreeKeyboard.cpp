// The tree from the keyboard: keys that move the focus (and with Shift extend the
// selection), Ctrl with them scrolls instead; Left and Right walk the hierarchy, Tab the
// cells, Space toggles check boxes, Ctrl+A selects all, the context-menu key opens the
// node's popup, F1 the node's help; every other printable key types into an incremental
// search. Also the focus messages and the node popup menus.
#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/core/Clock.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"

namespace {

constexpr uint16_t KeyA = 0x41;

// Returns true for exactly the keys WMKeyDown hands to HandleNavigationKey instead of its own
// switch: Tab, the page keys, Home and End, the four arrows, and Backspace.
bool IsNavigationKey(uint16_t Key)
{
    switch (Key) {
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    // Backspace in place of key code 255, which no keyboard sends: it shortens a search,
    // and the character 255 is searched for like any other.
    case VK_BACK:
        return true;
    default:
        return false;
    }
}

// The code page of the current keyboard layout's language, for typed characters.
UINT KeyboardCodePage()
{
    // The low word of the keyboard layout handle holds the layout's language identifier, which is
    // combined with the default sort order to make a locale identifier.
    const LANGID Language = LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
    char Buffer[8]{};
    // The locale reports its ANSI code page as a decimal string; the buffer starts zeroed, so a
    // short or failed answer still leaves a terminated string.
    if (GetLocaleInfoA(MAKELCID(Language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, Buffer, sizeof(Buffer)) > 0) {
        const UINT CodePage = static_cast<UINT>(std::strtoul(Buffer, nullptr, 10));
        // A string with no digits parses to 0, and then the system ANSI code page is used instead.
        if (CodePage != 0)
            return CodePage;
    }
    return CP_ACP;
}

wchar_t TypedCharacter(uint16_t CharCode)
{
    // Only the low byte of the character code is converted, as a single-byte character in the
    // keyboard's code page.
    const char Byte = static_cast<char>(CharCode & 0xFF);
    wchar_t Wide = 0;
    // The keyboard's code page is tried first, then the system ANSI code page. If neither yields
    // exactly one wide character, the byte value itself becomes the character. Casting through
    // unsigned char keeps bytes above 127 from turning negative.
    if (MultiByteToWideChar(KeyboardCodePage(), 0, &Byte, 1, &Wide, 1) != 1 &&
        MultiByteToWideChar(CP_ACP, 0, &Byte, 1, &Wide, 1) != 1)
        Wide = static_cast<unsigned char>(Byte);
    return Wide;
}

}

// --- key messages ---

void TBaseDataTree::WMKeyDown(TMessage& Message)
{
    // The toolkit's handling first: OnKeyDown may consume the key. It and the key action's
    // handler may free the tree (its form).
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The tree's own handling runs only after the toolkit's, and only if the tree survived it.
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    TWMKey Key{Message};
    uint16_t CharCode = Key.CharCode();
    // A message with no character code has nothing to handle.
    if (CharCode == 0)
        return;
    TShiftState Shift = KeyDataToShiftState(Key.KeyData());
    // A search waits only for the character of the key just pressed: a key that types
    // none (Delete, the F-keys) leaves nothing for the next one.
    DoStateChange({}, {tsIncrementalSearchPending});
    // The handler receives CharCode and Shift by reference and may replace them; everything below
    // works on the replaced values. A false result means the handler took the key.
    if (!DoKeyAction(CharCode, Shift) || !Alive())
        return;

    // Any key other than Space during a Space press abandons the pending check, and the check box
    // returns to its unpressed state.
    if (HasState(tsKeyCheckPending) && CharCode != VK_SPACE)
        CancelKeyCheck();

    // Navigation keys never reach the switch below, so Backspace is handled only there.
    if (IsNavigationKey(CharCode)) {
        HandleNavigationKey(CharCode, Shift);
        return;
    }
    switch (CharCode) {
    // Escape first ends a pending or running rubber-band selection and repaints. Only when there
    // is none does it cancel an edit.
    case VK_ESCAPE:
        if (HasState(tsDrawSelPending) || HasState(tsDrawSelecting)) {
            DoStateChange({}, {tsDrawSelPending, tsDrawSelecting});
            Invalidate();
        } else {
            CancelEditNode();
        }
        break;
    case VK_SPACE:
        // Space checks only with check support on and a focused node that has a check box.
        // Otherwise it is armed for the search like any typed character, so the following
        // character message feeds it.
        if (FOptions->MiscOptions().Contains(toCheckSupport) && FFocusedNode && FFocusedNode->CheckType != ctNone)
            BeginKeyCheck();
        else
            DoStateChange({tsIncrementalSearchPending});
        break;
    case VK_APPS:
        if (FFocusedNode)
            PopupAtFocusedCell();
        break;
    case VK_F1:
        if (OnGetHelpContext)
            ShowHelpOfFocusedNode();
        break;
    default:
        // Ctrl with the letter only: the numeric keypad's 1 shares the letter's lower-case
        // code, and AltGr (Ctrl and Alt, which a key-down message does not carry) types a
        // letter of its own on some layouts.
        if (CharCode == KeyA && Shift.Contains(ssCtrl) && !KeyboardStateToShiftState().Contains(ssAlt))
            SelectAll(true);
        else if (CharCode >= 32 && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt))
            DoStateChange({tsIncrementalSearchPending});
        break;
    }
}

void TBaseDataTree::WMKeyUp(TMessage& Message)
{
    // The key's event, the state change and the check's reports are the caller's code, which
    // may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    // Only the release of Space while a Space check is pending goes on; any other key-up ends
    // after the toolkit's handling.
    if (!Alive() || TWMKey{Message}.CharCode() != VK_SPACE || !HasState(tsKeyCheckPending))
        return;
    DoStateChange({}, {tsKeyCheckPending});
    if (!Alive())
        return;
    PDataNode Node = FCheckNode;
    // The node is taken and cleared before DoCheckClick runs, so code reached from the check's
    // reports finds no check pending.
    FCheckNode = nullptr;
    if (!Node)
        return;
    // A check released on another node than the one pressed checks nothing.
    if (Node == FFocusedNode)
        DoCheckClick(Node, FPendingCheckState);
    else
        Node->CheckState = NormalForm(Node->CheckState);
    if (Alive())
        InvalidateNode(Node);
}

void TBaseDataTree::WMChar(TMessage& Message)
{
    // The search only sees characters whose key-down armed it, and the flag is cleared right
    // after. Each armed key therefore feeds at most one character.
    if (HasState(tsIncrementalSearchPending)) {
        IncrementalSearchStep(TWMKey{Message}.CharCode());
        DoStateChange({}, {tsIncrementalSearchPending});
    }
    // At run time the character is also offered to the parent form as a dialog character, unless
    // the tree is that form itself. A nonzero answer means the form used it, for example as an
    // accelerator, and the tree's default handling is skipped. The search step above has already
    // run by then.
    if (!ComponentState().Contains(csDesigning))
        if (TCustomForm* Form = GetParentForm(this); Form && Form != static_cast<TControl*>(this))
            if (Form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
                return;
    inherited::Dispatch(Message);
}

void TBaseDataTree::WMGetDlgCode(TMessage& Message)
{
    // Arrows and characters are always requested from the dialog manager. Tab is requested only
    // with FWantTabs; otherwise Tab moves between controls and never arrives here as a key.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? DLGC_WANTTAB : 0);
}

bool TBaseDataTree::DoKeyAction(uint16_t& CharCode, TShiftState& Shift)
{
    // DoDefault stays true unless the OnKeyAction handler clears it, so a key nobody handles goes
    // on to the default handling.
    bool DoDefault = true;
    Fire(OnKeyAction, this, CharCode, Shift, DoDefault);
    return DoDefault;
}

// --- navigation ---

void TBaseDataTree::HandleNavigationKey(uint16_t CharCode, TShiftState Shift)
{
    const TDTSelectionOptions Selection = FOptions->SelectionOptions();
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    const bool NoModifier = !Shift.ContainsAny({ssShift, ssCtrl, ssAlt});
    const bool MultiSelect = Selection.Contains(toMultiSelect);
    // Shift extends the selection only in a multi-select tree that is not editing; otherwise
    // Shift+arrow just moves the focus.
    const bool ExtendedSelection = Shift.Contains(ssShift) && MultiSelect && !IsEditing();
    const bool PageKey = CharCode == VK_PRIOR || CharCode == VK_NEXT || CharCode == VK_HOME || CharCode == VK_END;
    // Shift with a page key, Home or End selects the whole range from the old focus to the new
    // one.
    bool RangeMove = PageKey && ExtendedSelection;
    // A range or an existing multiple selection changes many rows, so the whole tree is repainted
    // instead of single nodes.
    const bool FullRepaint = RangeMove || FSelectionCount > 1;
    // The old selection is dropped unless the key extends it. For example, Shift+Down in a
    // multi-select tree without grid extensions gives NoModifier false, no grid rule and
    // MultiSelect true, and the key is neither Tab nor Backspace, so Clear is false and the
    // selection grows.
    const bool Clear = NoModifier || (Misc.Contains(toGridExtensions) && !Shift.Contains(ssShift)) || !MultiSelect ||
                       CharCode == VK_TAB || CharCode == VK_BACK;

    PDataNode LastFocused = FFocusedNode;
    // Without a focused node, a modified key takes the first visible node as its starting point,
    // so a range has a start.
    if (!LastFocused && !NoModifier)
        LastFocused = GetFirstVisible();
    // The anchor defaults to the first selected node, or else the first node, so the selection
    // helpers below always compare against some node.
    if (!FRangeAnchor) {
        FRangeAnchor = GetFirstSelected();
        if (!FRangeAnchor)
            FRangeAnchor = GetFirst();
    }

    // The move (finding, expanding and focusing rows) and the selection's change reports ask
    // the caller's handlers, which may free the tree: the key ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Only KeyLeft can report a range move from here; it is combined with the page-key range found
    // above.
    RangeMove = MoveByNavigationKey(CharCode, Shift, NoModifier, ExtendedSelection) || RangeMove;
    if (!Alive())
        return;

    bool Cleared = false;
    // Clearing is skipped when the focus stayed put and exactly one node is selected, which avoids
    // clearing and reselecting the same node.
    if (Clear && (FFocusedNode != LastFocused || FSelectionCount != 1)) {
        ClearSelection();
        if (!Alive())
            return;
        Cleared = true;
    }
    // A plain key makes the new focus the anchor and records its level, or -1 when nothing is
    // focused.
    if (NoModifier) {
        FRangeAnchor = FFocusedNode;
        FLastSelectionLevel = FFocusedNode ? static_cast<int>(GetNodeLevel(FFocusedNode)) : -1;
    }
    if (RangeMove && LastFocused && FFocusedNode) {
        SelectNodes(LastFocused, FFocusedNode, true);
        if (!Alive())
            return;
    }
    // Cleared also covers the case where the focus did not move but a larger selection was
    // dropped, so the focused node is selected again.
    if (FFocusedNode && (FFocusedNode != LastFocused || Cleared) && !FFocusedNode->States.Contains(nsSelected)) {
        AddToSelection(FFocusedNode);
        if (!Alive())
            return;
    }
    if (FullRepaint)
        Invalidate();
}

bool TBaseDataTree::MoveByNavigationKey(uint16_t CharCode, TShiftState Shift, bool NoModifier, bool ExtendedSelection)
{
    const bool Ctrl = Shift.Contains(ssCtrl);
    switch (CharCode) {
    case VK_PRIOR:
    case VK_NEXT:
        // Ctrl with PageUp adds one client height to the vertical offset and with PageDown
        // subtracts it. The focus does not move.
        if (Ctrl)
            SetOffsetY(FOffsetY + (CharCode == VK_PRIOR ? ClientHeight() : -ClientHeight()));
        else
            PageFocus(CharCode == VK_NEXT);
        break;
    case VK_HOME:
    case VK_END:
        HomeOrEnd(CharCode == VK_END, Shift);
        break;
    case VK_LEFT:
        // Ctrl with Left or Right shifts the horizontal offset by one indent and leaves the focus
        // alone.
        if (Ctrl)
            SetOffsetX(FOffsetX + static_cast<int>(FIndent));
        else
            return KeyLeft(NoModifier, ExtendedSelection);
        break;
    case VK_RIGHT:
        if (Ctrl)
            SetOffsetX(FOffsetX - static_cast<int>(FIndent));
        else
            KeyRight(NoModifier, ExtendedSelection);
        break;
    case VK_UP:
    case VK_DOWN:
        // Ctrl with Up or Down scrolls by the default node height, not by the height of the actual
        // rows.
        if (Ctrl)
            SetOffsetY(FOffsetY + (CharCode == VK_UP ? 1 : -1) * static_cast<int>(FDefaultNodeHeight));
        else
            KeyUpOrDown(CharCode == VK_DOWN, ExtendedSelection);
        break;
    case VK_TAB:
        // Tab moves between cells only with extended focus and visible columns; otherwise it does
        // nothing here.
        if (FOptions->SelectionOptions().Contains(toExtendedFocus) && FHeader->UseColumns())
            TabToCell(!Shift.Contains(ssShift));
        break;
    case VK_BACK:
        // During a search, Backspace arms the search, so its character message shortens the search
        // text. Otherwise it focuses the parent, except for top-level nodes.
        if (HasState(tsIncrementalSearching))
            DoStateChange({tsIncrementalSearchPending});
        else if (FFocusedNode && FFocusedNode->Parent != FRoot)
            SetFocusedNode(FFocusedNode->Parent);
        break;
    default:
        break;
    }
    // Only KeyLeft's result ever reports a range move; every other key returns false.
    return false;
}

void TBaseDataTree::PageFocus(bool Down)
{
    PDataNode Node = FFocusedNode;
    if (!Node) {
        // With no focus, PageDown goes to the last visible node and PageUp to the first.
        Node = Down ? GetLastVisible() : GetFirstVisible();
    } else {
        // Over the visible nodes until their heights fill the client area.
        const int Page = ClientHeight();
        int Sum = 0;
        // The heights counted are those of the nodes stepped onto. With a client height of 100 and
        // rows of 18, five steps reach 90, and the sixth reaches 108 and stops, a move of six
        // rows. The walk also stops at the first or last visible node.
        while (Sum < Page) {
            PDataNode Next = Down ? GetNextVisible(Node) : GetPreviousVisible(Node);
            if (!Next)
                break;
            Node = Next;
            Sum += static_cast<int>(NodeHeight(Node));
        }
    }
    if (Node)
        SetFocusedNode(Node);
}

void TBaseDataTree::HomeOrEnd(bool End, TShiftState Shift)
{
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    const bool Grid = Misc.Contains(toGridExtensions);
    const bool CtrlOnly = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    // Ctrl alone, without grid extensions, only scrolls to the first or last visible node and to
    // the horizontal start or end; focus and selection stay.
    if (CtrlOnly && !Grid) {
        if (PDataNode Node = End ? GetLastVisible() : GetFirstVisible())
            ScrollIntoView(Node, FOptions->SelectionOptions().Contains(toCenterScrollIntoView),
                           !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
        SetOffsetX(End ? -FRangeX : 0);
        return;
    }
    PDataNode Node = End ? GetLastVisible() : GetFirstVisible();
    TDataTreeColumns* Columns = FHeader->Columns();
    TColumnIndex Column = NoColumn;
    if (FHeader->UseColumns())
        Column = End ? Columns->GetLastVisibleColumn() : Columns->GetFirstVisibleColumn();
    // Without grid extensions the node always moves. With them, plain Home and End only change the
    // column within the focused row, and Ctrl also moves the node.
    const bool MoveNode = !Grid || Shift.Contains(ssCtrl);
    PDataNode Target = MoveNode ? Node : FFocusedNode;
    // If the handler refuses the cell, the next column inward is tried: the previous one for End,
    // the next one for Home. The key does nothing once the columns run out, including when Column
    // is not a valid column at all.
    for (;;) {
        if (DoFocusChanging(FFocusedNode, Target, FFocusedColumn, Column))
            break;
        if (!Columns->IsValidColumn(Column))
            return;
        Column = End ? Columns->GetPreviousVisibleColumn(Column) : Columns->GetNextVisibleColumn(Column);
        if (!Columns->IsValidColumn(Column))
            return;
    }
    const PDataNode OldNode = FFocusedNode;
    const TColumnIndex OldColumn = FFocusedColumn;
    // The focused column changes only in grid mode without full-row selection. Both the old and
    // the new column are repainted.
    if (Grid && !FOptions->SelectionOptions().Contains(toFullRowSelect) && Column != FFocusedColumn) {
        InvalidateColumn(FFocusedColumn);
        MoveFocusedColumn(Column);
        InvalidateColumn(Column);
    }
    if (MoveNode && Target)
        DoFocusNode(Target, false);
    // A single focus-change report covers any change of node, column or both.
    if (FFocusedNode != OldNode || FFocusedColumn != OldColumn)
        DoFocusChange(FFocusedNode, FFocusedColumn);
}

bool TBaseDataTree::KeyLeft(bool NoModifier, bool ExtendedSelection)
{
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    // In grid mode with extended focus, Left moves to the previous column and never walks the
    // hierarchy.
    if (FOptions->SelectionOptions().Contains(toExtendedFocus) && Misc.Contains(toGridExtensions)) {
        const TColumnIndex Previous = FHeader->Columns()->GetPreviousVisibleColumn(FFocusedColumn);
        if (FHeader->Columns()->IsValidColumn(Previous))
            SetFocusedColumn(Previous);
        return false;
    }
    if (!FFocusedNode) {
        if (PDataNode First = GetFirstVisible())
            SetFocusedNode(First);
        return false;
    }
    // Plain Left on an expanded node with children collapses it instead of moving.
    if (NoModifier && FFocusedNode->States.Contains(nsExpanded) && HasChildren(FFocusedNode)) {
        ToggleNode(FFocusedNode);
        return false;
    }
    PDataNode Parent = FFocusedNode->Parent;
    if (Parent == FRoot)
        return false;
    bool RangeMove = false;
    // With Shift, a node that is not its parent's first child reports a range move, so the
    // siblings up to the parent are selected. For a first child whose parent lies after the
    // anchor, the step goes back toward the anchor, so the node is deselected.
    if (ExtendedSelection) {
        if (FFocusedNode != GetFirstChild(Parent))
            RangeMove = true;
        else if (FRangeAnchor && CompareNodePositions(Parent, FRangeAnchor) > 0)
            RemoveFromSelection(FFocusedNode);
    }
    SetFocusedNode(Parent);
    return RangeMove;
}

void TBaseDataTree::KeyRight(bool NoModifier, bool ExtendedSelection)
{
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    if (FOptions->SelectionOptions().Contains(toExtendedFocus) && Misc.Contains(toGridExtensions)) {
        const TColumnIndex Next = FHeader->Columns()->GetNextVisibleColumn(FFocusedColumn);
        if (FHeader->Columns()->IsValidColumn(Next))
            SetFocusedColumn(Next);
        return;
    }
    if (!FFocusedNode) {
        if (PDataNode First = GetFirstVisible())
            SetFocusedNode(First);
        return;
    }
    // Plain Right on a collapsed node with children expands it. On an expanded node the focus
    // moves to its first visible child.
    if (NoModifier && !FFocusedNode->States.Contains(nsExpanded) && HasChildren(FFocusedNode)) {
        ToggleNode(FFocusedNode);
        return;
    }
    PDataNode Child = GetFirstVisibleChild(FFocusedNode);
    if (!Child)
        return;
    // With Shift, a child that lies before the anchor means the step goes back toward the anchor,
    // so the focused node is deselected.
    if (ExtendedSelection && FRangeAnchor && CompareNodePositions(Child, FRangeAnchor) < 0)
        RemoveFromSelection(FFocusedNode);
    SetFocusedNode(Child);
}

void TBaseDataTree::KeyUpOrDown(bool Down, bool ExtendedSelection)
{
    // Without a focus, Down starts at the first visible node and Up at the last.
    PDataNode Node = FFocusedNode ? (Down ? GetNextVisible(FFocusedNode) : GetPreviousVisible(FFocusedNode))
                                  : (Down ? GetFirstVisible() : GetLastVisible());
    // At either end there is nowhere to move; the focused row is only repainted.
    if (!Node) {
        InvalidateNode(FFocusedNode);
        return;
    }
    // Any edit is ended before the focus moves.
    EndEditNode();
    // Walking back towards the anchor gives up the node left behind.
    if (ExtendedSelection && FFocusedNode && FRangeAnchor) {
        // A negative Side means the focus lies before the anchor. Moving down from there, or up
        // from after it, goes toward the anchor.
        const int Side = CompareNodePositions(FFocusedNode, FRangeAnchor);
        if ((Down && Side < 0) || (!Down && Side > 0))
            RemoveFromSelection(FFocusedNode);
    }
    // A node focused without a column gets the main column, so the focus always names a cell.
    if (FFocusedColumn == NoColumn)
        MoveFocusedColumn(FHeader->MainColumn());
    SetFocusedNode(Node);
}

void TBaseDataTree::TabToCell(bool Forward)
{
    TDataTreeColumns* Columns = FHeader->Columns();
    PDataNode Node = FFocusedNode;
    if (!Node)
        return;
    TColumnIndex Column = FFocusedColumn;
    // The cells are walked in reading order, wrapping to the first or last visible column of the
    // next or previous visible node. Cells the handler refuses are skipped. The walk ends when the
    // nodes run out or there are no visible columns.
    for (;;) {
        Column = Forward ? Columns->GetNextVisibleColumn(Column) : Columns->GetPreviousVisibleColumn(Column);
        if (!Columns->IsValidColumn(Column)) {
            Node = Forward ? GetNextVisible(Node) : GetPreviousVisible(Node);
            if (!Node)
                return;
            Column = Forward ? Columns->GetFirstVisibleColumn() : Columns->GetLastVisibleColumn();
            if (!Columns->IsValidColumn(Column))
                return;
        }
        if (DoFocusChanging(FFocusedNode, Node, FFocusedColumn, Column)) {
            SetFocusedNodeAndColumn(Node, Column);
            return;
        }
    }
}

// --- check boxes by Space ---

void TBaseDataTree::BeginKeyCheck()
{
    // Only a successful press is repainted; WMKeyUp completes the check, and CancelKeyCheck
    // abandons it.
    if (PressCheck(FFocusedNode, tsKeyCheckPending))
        RepaintNode(FFocusedNode);
}

void TBaseDataTree::CancelKeyCheck()
{
    DoStateChange({}, {tsKeyCheckPending});
    // The pressed node is cleared and its check state restored to the unpressed form, without any
    // check being reported.
    if (PDataNode Node = std::exchange(FCheckNode, nullptr)) {
        Node->CheckState = NormalForm(Node->CheckState);
        RepaintNode(Node);
    }
}

// --- incremental search ---

void TBaseDataTree::IncrementalSearchStep(uint16_t CharCode)
{
    // The timer is stopped first, so the time-out cannot end the search while this step runs;
    // every path that continues restarts it below.
    StopTimer(dtv::SearchTimer);
    // With searching off, nothing happens and no timer is started.
    if (FIncrementalSearch == isNone)
        return;
    if (CharCode != 0) {
        DoStateChange({tsIncrementalSearching});
        const bool Back = CharCode == VK_BACK;
        const wchar_t Typed = Back ? 0 : TypedCharacter(CharCode);
        // Backspace on one character or none leaves an empty search but keeps the searching state.
        if (Back && FSearchBuffer.size() <= 1) {
            // Nothing is left to search for; the search ends with the time-out as usual.
            FSearchBuffer.clear();
            FLastSearchNode = nullptr;
        } else {
            SearchFor(Typed, Back);
        }
    }
    StartSearchTimer();
}

void TBaseDataTree::SearchFor(wchar_t Typed, bool Back)
{
    PDataNode Start = nullptr;
    if (FIncrementalSearchStart == ssLastHit)
        Start = FLastSearchNode;
    else if (FIncrementalSearchStart == ssFocusedNode)
        Start = FFocusedNode;
    // A start node that the search mode would not visit is discarded, and the search begins from
    // the first or last candidate instead.
    if (Start && ((FIncrementalSearch == isInitializedOnly && !Start->States.Contains(nsInitialized)) ||
                  (FIncrementalSearch == isVisibleOnly && !FullyVisible(Start))))
        Start = nullptr;
    // Backspace searches against the configured direction: with sdForward, Back makes Forward
    // false.
    const bool Forward = (FIncrementalSearchDirection == sdForward) != Back;

    const std::wstring Extended = FSearchBuffer + Typed;
    // Typing the same letter again moves on to the next node with it, unless the letter
    // continues a word at the start node (a double letter).
    bool Repeat = !Back && FSearchBuffer.size() == 1 && FSearchBuffer[0] == Typed;
    // A handler result of 0 means a match; if the start node matches the doubled letter, the
    // search continues the word instead of moving on.
    if (Repeat && Start && DoIncrementalSearch(Start, Extended) == 0)
        Repeat = false;

    // Step wraps around: past the end, or from no node, it returns the first or last candidate of
    // the mode. It returns null only when there are no candidates.
    auto Step = [&](PDataNode Node) -> PDataNode {
        PDataNode Next = nullptr;
        switch (FIncrementalSearch) {
        case isInitializedOnly:
            Next = Node ? (Forward ? GetNextNoInit(Node) : GetPreviousNoInit(Node)) : nullptr;
            if (!Next)
                Next = Forward ? GetFirstNoInit() : GetLastNoInit();
            break;
        case isVisibleOnly:
            Next = Node ? (Forward ? GetNextVisible(Node) : GetPreviousVisible(Node)) : nullptr;
            if (!Next)
                Next = Forward ? GetFirstVisible() : GetLastVisible();
            break;
        default:
            Next = Node ? (Forward ? GetNext(Node) : GetPrevious(Node)) : nullptr;
            if (!Next)
                Next = Forward ? GetFirst() : GetLast();
            break;
        }
        return Next;
    };
    // A new search, a repeated letter or Backspace starts one node past the start. A growing word
    // tests the start node itself first, so the current hit can stay.
    if (FSearchBuffer.empty() || !Start || Repeat || Back)
        Start = Step(Start);
    if (!Start) {
        DialogService().Beep(MB_OK);
        return;
    }

    // A repeat keeps the single letter, Backspace drops the last character, and any other key
    // searches the extended text.
    const std::wstring Text = Repeat ? FSearchBuffer : Back ? FSearchBuffer.substr(0, FSearchBuffer.size() - 1) : Extended;
    PDataNode Found = nullptr;
    PDataNode Run = Start;
    // Each candidate is visited at most once, ending when the walk wraps back to Start.
    do {
        if (DoIncrementalSearch(Run, Text) == 0) {
            Found = Run;
            break;
        }
        Run = Step(Run);
    } while (Run && Run != Start);

    // On a miss the buffer is left unchanged, so a character that matches nothing is not added to
    // the search.
    if (!Found) {
        DialogService().Beep(MB_OK);
        return;
    }
    // A hit replaces the whole selection with the found node, which also becomes the focus and the
    // last hit.
    ClearSelection();
    FSearchBuffer = Text;
    FLastSearchNode = Found;
    SetFocusedNode(Found);
    SetSelected(Found, true);
}

int TBaseDataTree::DoIncrementalSearch(PDataNode Node, const std::wstring& Text)
{
    // Result stays 0 unless the handler sets it, and 0 counts as a match.
    int Result = 0;
    Fire(OnIncrementalSearch, this, Node, Text, Result);
    return Result;
}

void TBaseDataTree::StartSearchTimer()
{
    // The start time is recorded even without a window handle; the timer itself only runs once a
    // handle exists.
    FSearchStarted = Clock().MonotonicMs();
    if (HandleAllocated())
        SetTimer(Handle(), dtv::SearchTimer, FIncrementalSearchTimeout, nullptr);
}

void TBaseDataTree::SearchTimerFired()
{
    // An early wake-up re-arms the timer for the remaining time inside TimerDue, and the search
    // goes on.
    if (!TimerDue(dtv::SearchTimer, FSearchStarted, FIncrementalSearchTimeout))
        return;
    StopTimer(dtv::SearchTimer);
    EndIncrementalSearch();
}

void TBaseDataTree::EndIncrementalSearch()
{
    DoStateChange({}, {tsIncrementalSearching});
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
}

bool TBaseDataTree::TimerDue(UINT_PTR ID, uint64_t Started, uint32_t Delay)
{
    // The window timer only wakes the tree; the program's clock says whether the time is up.
    const uint64_t Elapsed = Clock().MonotonicMs() - Started;
    // With a delay of 1000 and 400 ms elapsed, the timer is re-armed for 600 ms and false is
    // returned.
    if (Elapsed >= Delay)
        return true;
    if (HandleAllocated())
        SetTimer(Handle(), ID, static_cast<UINT>(Delay - Elapsed), nullptr);
    return false;
}

// --- focus ---

bool TBaseDataTree::CanFocus()
{
    TCustomForm* Form = GetParentForm(this);
    // A disabled or hidden parent form refuses the focus before the base class is asked.
    if (Form && (!Form->Enabled() || !Form->Visible()))
        return false;
    return inherited::CanFocus();
}

bool TBaseDataTree::Ghosted() const
{
    // The tree counts as ghosted only when nothing is selected and the ghosting paint option is
    // set.
    return FSelectionCount == 0 && FOptions->PaintOptions().Contains(toGhostedIfUnfocused);
}

void TBaseDataTree::WMSetFocus(TMessage& Message)
{
    inherited::Dispatch(Message);
    if (!Ghosted())
        Invalidate();
}

void TBaseDataTree::WMKillFocus(TMessage& Message)
{
    // The focus's and the states' reports and finding the focused row ask the caller's
    // handlers, which may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    // Wheel panning ends before the timers and mouse states are dropped.
    StopWheelPanning();
    if (!Alive())
        return;
    // Each of the tree's timers is stopped, and the search text and the last hit are cleared.
    // Losing the focus therefore ends a search at once.
    for (UINT_PTR Timer : {dtv::ExpandTimer, dtv::EditTimer, dtv::HeaderTimer, dtv::ScrollTimer, dtv::SearchTimer})
        StopTimer(Timer);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    // Pending edits, mouse presses, drags and scrolling are all dropped, so no mouse state carries
    // over into the next focus.
    DoStateChange({}, {tsEditPending, tsIncrementalSearching, tsLeftButtonDown, tsMiddleButtonDown, tsOLEDragPending,
                       tsRightButtonDown, tsScrolling, tsScrollPending, tsKitDragPending});
    if (!Alive())
        return;
    // A ghosted tree repaints only the focused node; otherwise the whole tree is repainted.
    if (Ghosted())
        InvalidateNode(FFocusedNode);
    else
        Invalidate();
    if (!Alive())
        return;
    // A click into an OLE object: its form must not hand the focus back to the tree when
    // it is activated again, and the object keeps the focus it took.
    if (TCustomForm* Form = GetParentForm(this); Form && Form->ActiveControl() == this)
        if (IsOleClientSite(FindKitWindow(LParamToPoint(static_cast<intptr_t>(GetMessagePos())))))
            Form->ForgetActiveControl();
}

// --- popup menus ---

void TBaseDataTree::WMContextMenu(TMessage& Message)
{
    // A context menu ends a pending edit and any pending clear or drag first.
    LeaveEditPending();
    DoStateChange({}, {tsClearPending, tsOLEDragPending, tsKitDragPending});
    // While one of the tree's menus is shown, Result 1 marks the message handled, so no second
    // menu opens.
    if (HasState(tsPopupMenuShown)) {
        Message.Result = 1;
        return;
    }
    inherited::Dispatch(Message);
}

TPopupMenu* TBaseDataTree::DoGetPopupMenu(PDataNode Node, TColumnIndex Column, TPoint P)
{
    TPopupMenu* Menu = nullptr;
    bool AskParent = true;
    // With no node, the handler is asked once, with NoColumn.
    if (!Node) {
        Fire(OnGetPopupMenu, this, nullptr, NoColumn, P, AskParent, Menu);
        return Menu;
    }
    // The node and then its ancestors below the root are asked in turn. The walk stops when a menu
    // is returned or a handler clears AskParent, and a cleared AskParent stays cleared for the
    // rest of the walk.
    for (PDataNode Run = Node; Run && Run != FRoot && AskParent && !Menu; Run = Run->Parent)
        Fire(OnGetPopupMenu, this, Run, Column, P, AskParent, Menu);
    return Menu;
}

bool TBaseDataTree::HasPopupMenu(PDataNode Node, TColumnIndex Column, TPoint P)
{
    // This runs the same handler queries as showing a menu would.
    return DoGetPopupMenu(Node, Column, P) != nullptr;
}

void TBaseDataTree::DoPopupMenu(PDataNode Node, TColumnIndex Column, TPoint P)
{
    TPopupMenu* Menu = DoGetPopupMenu(Node, Column, P);
    if (!Menu)
        return;
    // The shown state makes WMContextMenu refuse further menus, and the edit timer is stopped so
    // no edit starts under the menu.
    DoStateChange({tsPopupMenuShown});
    StopTimer(dtv::EditTimer);
    Menu->SetPopupComponent(this);
    // P is in client coordinates; the menu is placed at the same point on screen.
    const TPoint Screen = ClientToScreen(P);
    Menu->Popup(Screen.X, Screen.Y);
}

int TBaseDataTree::DoGetHelpContext(PDataNode Node, TColumnIndex Column)
{
    // 0 stands for no help context.
    int Context = 0;
    Fire(OnGetHelpContext, this, Node, Column, Context);
    return Context;
}

void TBaseDataTree::ShowHelpOfFocusedNode()
{
    int Context = 0;
    // The focused node and then its ancestors are asked, always with column 0, until one gives a
    // nonzero context. After that the tree and its parent controls offer their own help contexts.
    for (PDataNode Run = FFocusedNode; Run && Run != FRoot && Context == 0; Run = Run->Parent)
        Context = DoGetHelpContext(Run, 0);
    for (TControl* Control = this; Control && Context == 0; Control = Control->Parent())
        Context = Control->HelpContext();
    if (Context != 0 && Application)
        Application->HelpContext(Context);
}

void TBaseDataTree::PopupAtFocusedCell()
{
    // Finding the cell asks the caller's handlers, which may free the tree: no menu then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The rectangle is computed before the menu is looked up, and nothing is shown if the tree is
    // gone afterwards.
    const TRect R = GetDisplayRect(FFocusedNode, FFocusedColumn, true);
    if (!Alive())
        return;
    // The menu opens at the middle of the cell, with the width capped at the column's width or the
    // client width. With R.Left 10, a width of 300 and a column 120 wide, x is 10 + 60 = 70.
    int Width = R.Width();
    if (FHeader->UseColumns() && FHeader->Columns()->IsValidColumn(FFocusedColumn))
        Width = std::min(Width, FHeader->Columns()->Items(FFocusedColumn)->Width());
    else
        Width = std::min(Width, ClientWidth());
    DoPopupMenu(FFocusedNode, FFocusedColumn, TPoint{R.Left + Width / 2, (R.Top + R.Bottom) / 2});
}
