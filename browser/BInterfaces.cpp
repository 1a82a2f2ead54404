/*
 * In-place editors of the browser's data tree and the edit link that drives them. The link's
 * constructor picks a plain edit, combo, check combo or date editor by the parameter's field kind.
 * The tree then calls PrepareEdit, SetBounds and BeginEdit, and ends with EndEdit or CancelEdit.
 * The editors call back into the link on Enter, Escape or a list closing, through
 * FinishFromEditor, CancelFromEditor and StoreComboChoice. FStopped makes a second ending do
 * nothing. A local interface reference keeps the link alive during any call that may release it,
 * and DropEditorLink cuts the editor's hold on the link at the end.
 */
#include "browser/BInterfaces.h"

#include <algorithm>
#include <string>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeEditLink.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "browser/Browser.h"
#include "browser/BrowserColumns.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"

namespace {

// Room in a combo's list for the item's margins, and for the swatch in image mode.
constexpr int ItemTextMargin = 16;
// The image width is added only in image mode, on top of the text margin.
constexpr int ItemImageWidth = 32;
// The item index that CB_GETITEMHEIGHT and CB_SETITEMHEIGHT take for the closed box's field.
constexpr WPARAM SelectionField = static_cast<WPARAM>(-1);

// F4, Alt+Up and Alt+Down close an open list.
bool IsListCloseKey(uint16_t Key, TShiftState Shift)
{
    // F4 closes the list whatever the shift state; the arrow keys need Alt.
    return Key == VK_F4 || (Shift.Contains(ssAlt) && (Key == VK_UP || Key == VK_DOWN));
}

bool IsComboKind(TSFieldKind Kind)
{
    // CreateEditor tests plain and scaled edit kinds before these, so only kinds that pass neither
    // of those get a combo here.
    return Kind == FK_WordKind || Kind == FK_ByteKind || Kind == FK_IntegerKind || Kind == FK_PackedPalettes;
}

}  // namespace

using namespace dtedit;

// ---------------------------------------------------------------------------------------
// TBEdit

TBEdit::TBEdit(TCustomTarnEditLink* Link) : inherited(Link)
{
    // The editor starts hidden; BeginEdit shows it and EndEdit or CancelEdit hides it again.
    SetShowHint(false);
    SetParentShowHint(false);
    SetBorderStyle(bsSingle);
    SetBevelKind(bkFlat);
    SetCtl3D(false);
    SetAutoSize(false);
    SetVisible(false);
}

void TBEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // The alignment comes from the link's FAlignment, which PrepareEdit sets and then applies by
    // recreating the window. Without a link, the text stays left-justified.
    switch (FLink ? FLink->FAlignment : taLeftJustify) {
    case taLeftJustify: break;
    case taRightJustify: Params.Style |= ES_RIGHT; break;
    case taCenter: Params.Style |= ES_CENTER; break;
    }
}

void TBEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN: WMKeyDown(Message); break;
    // Returning without the inherited handler leaves the character out of the text.
    case WM_CHAR:
        // Enter, Escape and Tab were taken at key-down (Ctrl+Enter comes as a line feed).
        if (Message.WParam == VK_TAB || Message.WParam == VK_ESCAPE || Message.WParam == '\n')
            return;
        inherited::Dispatch(Message);
        break;
    case WM_GETDLGCODE:
        inherited::Dispatch(Message);
        // All keys are claimed, so Enter, Escape and Tab reach WMKeyDown instead of moving the
        // focus.
        Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        break;
    // The context menu message is swallowed: the edit shows no menu of its own.
    case WM_CONTEXTMENU: break;
    default: inherited::Dispatch(Message);
    }
}

void TBEdit::WMKeyDown(TMessage& Message)
{
    // Without a link or a tree, the edit behaves as a plain edit control.
    if (!FLink || !FLink->FTree) {
        inherited::Dispatch(Message);
        return;
    }
    // EditorKeyDown decides from the key and whether the node is multiline. End and Cancel return
    // without the inherited handler, so the edit does not act on the key as well.
    switch (EditorKeyDown(Message.WParam, FLink->MultilineNode())) {
    case TEditorKey::End: FLink->FinishFromEditor(); return;
    case TEditorKey::Cancel: FLink->CancelFromEditor(); return;
    case TEditorKey::Pass: break;
    }
    inherited::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// TBCombo

TBCombo::TBCombo(TCustomTarnEditLink* Link) : inherited(Link)
{
    SetShowHint(false);
    SetParentShowHint(false);
    SetBevelKind(bkFlat);
    SetCtl3D(false);
    SetVisible(false);
}

void TBCombo::DropDown()
{
    inherited::DropDown();
    AdjustDropDown();
}

void TBCombo::AdjustDropDown()
{
    if (!HandleAllocated())
        return;
    Canvas()->Font()->Assign(Font());
    int Widest = 0;
    for (int I = 0; I < Items()->Count(); ++I)
        Widest = std::max(Widest, Canvas()->TextWidth(Items()->Strings(I)) + ItemTextMargin);
    if (ImageMode())
        Widest += ItemImageWidth;
    SendMessageA(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(Widest, Width())), 0);
    // The open list is as tall as the drop-down count, so the count becomes the number
    // of rows. An edit's list keeps its length: the lowered count still bounds a later drop.
    SetDropDownCount(ListRows());
    FitToCell();
}

int TBCombo::ListRows() const
{
    // At least one row and at most the drop-down count: 0 items give 1 row, and 30 items with a
    // count of 8 give 8.
    return std::clamp(Items()->Count(), 1, DropDownCount());
}

void TBCombo::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc)
{
    // Only the combo's list window is resized; other windows of the combo pass through unchanged.
    if (Message.Msg == WM_WINDOWPOSCHANGING && ComboWnd == ListHandle())
        FitListToRows(*TWMWindowPosMsg{Message}.WindowPos());
    inherited::ComboWndProc(Message, ComboWnd, ComboProc);
}

void TBCombo::FitListToRows(WINDOWPOS& Pos)
{
    // Only a move that both shows the list and sets its size is changed.
    if (!(Pos.flags & SWP_SHOWWINDOW) || (Pos.flags & SWP_NOSIZE))
        return;
    RECT Frame{};
    AdjustWindowRectEx(&Frame, static_cast<DWORD>(GetWindowLongA(ListHandle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(ListHandle(), GWL_EXSTYLE)));
    // The frame's thickness is added to the rows. With 3 rows of 16 px and a one-pixel border on
    // each side, the list is 50 px tall.
    const int Height = ListRows() * ItemHeight() + (Frame.bottom - Frame.top);
    RECT Box;
    GetWindowRect(Handle(), &Box);
    // A list that opens above the box keeps its bottom edge at the box.
    if (Pos.y + Pos.cy <= Box.top)
        Pos.y += Pos.cy - Height;
    // For a list above the box at y 100 with cy 200 and a new height of 50, y becomes 250, so the
    // bottom stays at 300.
    Pos.cy = Height;
}

void TBCombo::FitToCell()
{
    if (!HandleAllocated() || FCellHeight <= 0)
        return;
    RECT Closed;
    GetWindowRect(Handle(), &Closed);
    const auto Field = static_cast<int>(SendMessageA(Handle(), CB_GETITEMHEIGHT, SelectionField, 0));
    // The closed box is its field plus fixed parts, so the field grows or shrinks by the
    // difference. A 15 px field in a 21 px box fitting an 18 px cell becomes 12 px.
    const int Fitted = Field + FCellHeight - (Closed.bottom - Closed.top);
    if (Fitted > 0 && Fitted != Field)
        SendMessageA(Handle(), CB_SETITEMHEIGHT, SelectionField, Fitted);
}

void TBCombo::KeyDown(uint16_t& Key, TShiftState Shift)
{
    inherited::KeyDown(Key, Shift);
    if (!FLink || !FLink->FTree)
        return;
    if (Key == VK_ESCAPE) {
        // Clearing Key stops the combo from acting on Escape after the edit is cancelled.
        Key = 0;
        FLink->CancelFromEditor();
    } else if (DroppedDown() && IsListCloseKey(Key, Shift)) {
        // The list closes up with the item it shows highlighted as the choice, as it does
        // for a click on an item or Enter (the platform would close it as cancelled).
        Key = 0;
        FLink->StoreComboChoice();
    }
}

void TBCombo::CloseUp()
{
    // While the combo is being destroyed, no finish is sent; a link already stopped ignores the
    // call in FinishFromEditor.
    inherited::CloseUp();
    // However the list closed, the edit is over.
    if (FLink && !ComponentState().Contains(csDestroying))
        FLink->FinishFromEditor();
}

// ---------------------------------------------------------------------------------------
// TBCheckCombo

TBCheckCombo::TBCheckCombo(TCustomTarnEditLink* Link) : inherited(Link)
{
    SetCtl3D(false);
    SetVisible(false);
}

void TBCheckCombo::Dispatch(TMessage& Message)
{
    // A key that ends or cancels the edit is consumed and not passed to the check combo.
    if (!EndOrCancelByKey(Message, true))
        inherited::Dispatch(Message);
}

void TBCheckCombo::WriteBit()
{
    // A cancelled edit writes no bit; the flag is set through MarkCancelled.
    if (!FCancelled)
        inherited::WriteBit();
}

// ---------------------------------------------------------------------------------------
// TBCalendarEdit

TBCalendarEdit::TBCalendarEdit(TCustomTarnEditLink* Link) : inherited(Link)
{
    SetCtl3D(false);
    SetVisible(false);
}

void TBCalendarEdit::Dispatch(TMessage& Message)
{
    if (!EndOrCancelByKey(Message, false))
        inherited::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// TCustomTarnEditLink

TCustomTarnEditLink::TCustomTarnEditLink(TTarnBrowser* ABrowser, TkaInIncField OnIncField, TkaOnSetField OnSetField,
                                         char AStartChar, const TLParam& AParam)
    : FParam(AParam), FStartChar(AStartChar)
{
    // FBrowser stays null unless the parameter allows keypad entry, so the combo's fallback to the
    // browser's selection writer only exists then.
    if (FParam.Options & LP_KeypadEntry)
        FBrowser = ABrowser;
    FEdit = CreateEditor(OnIncField, OnSetField);
}

TWinControl* TCustomTarnEditLink::CreateEditor(const TkaInIncField& OnIncField, const TkaOnSetField& OnSetField)
{
    const TSFieldKind Kind = FParam.FieldKind;
    // Kinds are tried in order: edit kinds, combo kinds, bit sets, then dates. Any other kind
    // raises the assertion at the end.
    if (IsPlainEditKind(Kind) || IsScaledEditKind(Kind)) {
        auto* Edit = New<TBEdit>(this);
        Edit->SetFieldKind(Kind);
        Edit->SetFieldId(FParam.FieldId);
        // The parameter's index is cut to 16 bits for the field's second parameter.
        Edit->SetFieldParam2(static_cast<uint16_t>(FParam.Index));
        Edit->SetProsKind((FParam.Options & LP_Percent) != 0);
        Edit->SetDivBy10Kind((FParam.Options & LP_DivBy10) != 0);
        Edit->SetWheelInc((FParam.Options & LP_WheelInc) != 0);
        Edit->SetZeroAsOne(FParam.ZeroAsOne != 0);
        Edit->SetDmxStyle((FParam.Options & LP_DmxAddress) != 0);
        Edit->OnSetField = OnSetField;
        Edit->OnIncField = OnIncField;
        return Edit;
    }
    if (IsComboKind(Kind)) {
        auto* Combo = New<TBCombo>(this);
        Combo->SetFieldKind(Kind);
        Combo->SetFieldId(FParam.FieldId);
        Combo->SetFieldParam2(static_cast<uint16_t>(FParam.Index));
        // Through the combo's own reference: once the edit is over, a key that still
        // reaches the combo neither stores nor reaches a link that may be gone.
        Combo->OnKeyDown = [Combo](TObject* Sender, uint16_t& Key, TShiftState Shift) {
            // Link() is read on each key rather than captured, so a key arriving after the link is
            // dropped does nothing.
            if (TCustomTarnEditLink* Link = Combo->Link())
                Link->ComboKeyDown(Sender, Key, Shift);
        };
        Combo->SetImageMode((FParam.Options & LP_RefImage) != 0);
        // An explicit OnSetField handler wins. Otherwise the combo writes through the browser,
        // capturing the browser pointer rather than the link; otherwise there is no handler.
        if (OnSetField)
            Combo->OnSetField = OnSetField;
        else if (FBrowser)
            Combo->OnSetField = [Browser = FBrowser](TObject* Sender, TTarnObject* Obj, TSFieldKind Kind, uint32_t Id,
                                                     void* Data) {
                return Browser->SetFieldForSelection(Sender, Obj, Kind, Id, Data);
            };
        Combo->SetSorted((FParam.Options & LP_SortedItems) != 0);
        return Combo;
    }
    if (IsBitSetKind(Kind)) {
        auto* Check = New<TBCheckCombo>(this);
        Check->SetFieldKind(Kind);
        Check->SetFieldId(FParam.FieldId);
        return Check;
    }
    if (Kind == FK_Date) {
        auto* Calendar = New<TBCalendarEdit>(this);
        Calendar->SetFieldKind(Kind);
        Calendar->SetFieldId(FParam.FieldId);
        // Built in code, it is a date edit once loaded.
        Calendar->Loaded();
        return Calendar;
    }
    AssertionFailed("Unknown Fieldkind for editor in Browser", BInterfacesPath, UnknownEditorAssertLine);
}

TCustomTarnEditLink::~TCustomTarnEditLink()
{
    // The editor is told to forget the link before it is released, so it does not call back into a
    // link being destroyed.
    TWinControl* Edit = FEdit;
    if (!Edit)
        return;
    if (auto* Side = dynamic_cast<TEditorLinkSide*>(Edit))
        Side->ForgetLink();
    ReleaseEditor(Edit);
}

bool TCustomTarnEditLink::MultilineNode() const
{
    // A null node counts as not multiline.
    return FNode && FNode->States.Contains(nsMultiline);
}

void TCustomTarnEditLink::DropEditorLink()
{
    // Editors that are not TEditorLinkSide hold no link to drop.
    if (auto* Side = dynamic_cast<TEditorLinkSide*>(FEdit))
        Side->DropLink();
}

void TCustomTarnEditLink::MarkCancelled()
{
    // The first matching type takes the flag; a date editor is not marked.
    if (auto* E = dynamic_cast<TBEdit*>(FEdit))
        E->SetCancelled(true);
    else if (auto* C = dynamic_cast<TBCombo*>(FEdit))
        C->SetCancelled(true);
    else if (auto* K = dynamic_cast<TBCheckCombo*>(FEdit))
        K->SetCancelled(true);
}

void TCustomTarnEditLink::FinishFromEditor()
{
    // FStopped is set by EndEdit and CancelEdit, so a finish after either does nothing.
    if (FStopped || !FTree)
        return;
    // Ending lets go of the link, which may be its last reference.
    TInterfacePtr<IDTEditLink> Self(this);
    TCustomDataStringTree* T = FTree;
    // The node is invalidated before the edit ends, so its cell is repainted with the stored
    // value.
    T->InvalidateNode(FNode);
    T->EndEditNode();
    FocusTree(T);
}

void TCustomTarnEditLink::CancelFromEditor()
{
    TInterfacePtr<IDTEditLink> Self(this);
    // The editor is marked even when there is no tree, so it will not write afterwards.
    MarkCancelled();
    TCustomDataStringTree* T = FTree;
    if (!T)
        return;
    T->CancelEditNode();
    FocusTree(T);
}

void TCustomTarnEditLink::StoreComboChoice()
{
    TInterfacePtr<IDTEditLink> Self(this);
    if (FEdit) {
        // Both messages go to the editor before the edit ends, so the highlighted choice is
        // written while the link still works.
        FEdit->Perform(OM_StoreEdit, 0, 0);
        FEdit->Perform(OM_SetObject, 0, 0);
    }
    FinishFromEditor();
}

void TCustomTarnEditLink::ComboKeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_RETURN) {
        Key = 0;
        // In a multiline node, plain Enter is consumed but the edit goes on; Ctrl+Enter stores the
        // choice.
        if (MultilineNode() && !Shift.Contains(ssCtrl))
            return;
        StoreComboChoice();
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        CancelFromEditor();
    }
}

bool TCustomTarnEditLink::PrepareEdit(TBaseDataTree* ATree, PDataNode ANode, TColumnIndex AColumn)
{
    auto* StringTree = dynamic_cast<TCustomDataStringTree*>(ATree);
    if (!StringTree || !FEdit) {
        // The tree lets go of a link it cannot use; the editor must not keep it alive.
        DropEditorLink();
        // Returning false tells the tree the edit cannot start here.
        return false;
    }
    FTree = StringTree;
    FNode = ANode;
    FColumn = AColumn;
    std::wstring Text;
    // FTextBounds keeps the cell's text rectangle for AlignEditText in SetBounds.
    FTree->GetTextInfo(ANode, AColumn, FEdit->Font(), FTextBounds, Text);

    TBiDiMode BiDi = bdLeftToRight;
    // BiDi starts left-to-right; CellAlignment may change it along with FAlignment for the column.
    CellAlignment(FTree, AColumn, BiDi, FAlignment);
    FEdit->SetBiDiMode(BiDi);
    FEdit->SetParent(FTree);

    if (auto* E = dynamic_cast<TBEdit*>(FEdit)) {
        E->Font()->SetStyle({});
        // The alignment is a style of the edit window.
        E->RecreateWnd();
        E->HandleNeeded();
        E->SetObject(FParam.Obj);
        // A status subscription is made only when the parameter has a mask and a status list
        // exists.
        if ((FParam.StatusMask != 0 || FParam.DataMask != 0) && TheStatusList)
            TheStatusList->Subscribe(FParam.Obj, E, static_cast<uint32_t>(FParam.StatusMask),
                                     static_cast<uint32_t>(FParam.DataMask));
    } else if (auto* C = dynamic_cast<TBCombo*>(FEdit)) {
        C->SetObject(FParam.Obj);
    } else if (auto* K = dynamic_cast<TBCheckCombo*>(FEdit)) {
        // The check combo and the date editor are recreated too, so their windows pick up the new
        // parent and BiDi mode.
        K->RecreateWnd();
        K->HandleNeeded();
        K->SetObject(FParam.Obj);
    } else if (auto* D = dynamic_cast<TBCalendarEdit*>(FEdit)) {
        D->RecreateWnd();
        D->HandleNeeded();
        D->SetObject(FParam.Obj);
    }
    return true;
}

void TCustomTarnEditLink::SetBounds(TRect R)
{
    if (FStopped || !FEdit || !FTree)
        return;
    int Left = R.Left;
    int Right = R.Right;
    // The column's bounds for the focused cell replace R's left and right, passed as in-out
    // integers.
    FTree->Header()->Columns()->GetColumnBounds(FTree->FocusedNode(), FTree->FocusedColumn(), Left, Right);
    R.Left = Left;
    R.Right = Right;
    // In the main column the editor starts past the tree's indent: level 2 with an indent of 18
    // and a margin of 4 moves it 40 px right.
    if (FColumn == FTree->Header()->MainColumn() && FNode)
        R.Left += static_cast<int>(FTree->GetNodeLevel(FNode) * FTree->Indent()) + FTree->Margin();

    R = FitEditorBounds(R, FAlignment, FTree->ClientWidth());
    // A level-bar parameter keeps LevelBarHeight free below the editor.
    if (FParam.Options & LP_LevelBar)
        R.Bottom -= LevelBarHeight;
    FEdit->SetBoundsRect(R);
    // The combo gets the final height so FitToCell can size its closed box to the cell.
    if (auto* C = dynamic_cast<TBCombo*>(FEdit))
        C->SetCellHeight(R.Height());
    // Only the plain edit's text is aligned to the cell's text.
    if (dynamic_cast<TBEdit*>(FEdit))
        AlignEditText(FTree, FEdit, FTextBounds, MultilineNode());
}

TRect TCustomTarnEditLink::GetBounds()
{
    // Without an editor the bounds are an empty rectangle.
    return FEdit ? FEdit->BoundsRect() : TRect{};
}

void TCustomTarnEditLink::ProcessMessage(TMessage& Message)
{
    // Messages go through the editor's WindowProc, so any handler hooked into it sees them.
    if (FEdit && FEdit->WindowProc)
        FEdit->WindowProc(Message);
}

bool TCustomTarnEditLink::BeginEdit()
{
    if (FStopped || !FEdit)
        return false;
    TInterfacePtr<IDTEditLink> Self(this);
    FEdit->Show();
    if (CanTakeFocus(FEdit))
        FEdit->SetFocus();
    if (auto* E = dynamic_cast<TBEdit*>(FEdit)) {
        // The key that started the edit becomes the text, with the caret after it.
        if (FStartChar != 0) {
            E->SetText(std::string(1, FStartChar));
            E->SetSelStart(1);
        }
    } else if (auto* C = dynamic_cast<TBCombo*>(FEdit)) {
        // A combo opens its list at once, as does the check combo below.
        C->SetDroppedDown(true);
    } else if (auto* K = dynamic_cast<TBCheckCombo*>(FEdit)) {
        K->DropDown(K);
    }
    // Showing, focusing or dropping down can end the edit already; the result is then false.
    return !FStopped;
}

bool TCustomTarnEditLink::EndEdit()
{
    if (FStopped || !FEdit)
        return false;
    // Dropping the editor's reference must not free this link while it still works.
    TInterfacePtr<IDTEditLink> Self(this);
    // Set before the lists close: a combo's CloseUp calls FinishFromEditor, which then returns
    // early.
    FStopped = true;
    try {
        if (auto* E = dynamic_cast<TBEdit*>(FEdit)) {
            // The typed value is taken here rather than when the editor loses the focus,
            // which it does not when the tree cannot take the focus; leaving it afterwards
            // must not write (or refuse) the same text once more.
            if (!E->Cancelled())
                E->Commit();
            E->SetCancelled(true);
        } else if (auto* C = dynamic_cast<TBCombo*>(FEdit)) {
            if (C->DroppedDown())
                C->SetDroppedDown(false);
        } else if (auto* K = dynamic_cast<TBCheckCombo*>(FEdit); K && K->DroppedDown()) {
            K->CloseUp(true);
        }
        // FEdit is checked again before it is hidden.
        if (FEdit)
            FEdit->Hide();
    } catch (...) {
        // On an exception the edit counts as running again, so a later EndEdit or CancelEdit can
        // still end it.
        FStopped = false;
        throw;
    }
    // The editor's hold on the link is dropped only after an ending that succeeded.
    DropEditorLink();
    return true;
}

bool TCustomTarnEditLink::CancelEdit()
{
    // The editor is marked before the guard, so even a stopped link leaves its editor marked as
    // cancelled.
    MarkCancelled();
    if (FStopped || !FEdit)
        return false;
    TInterfacePtr<IDTEditLink> Self(this);
    // Set before the lists close, so the combo's CloseUp call into FinishFromEditor returns early.
    FStopped = true;
    if (auto* C = dynamic_cast<TBCombo*>(FEdit); C && C->DroppedDown())
        C->SetDroppedDown(false);
    else if (auto* K = dynamic_cast<TBCheckCombo*>(FEdit); K && K->DroppedDown())
        K->CloseUp(false);
    if (FEdit)
        FEdit->Hide();
    // The tree is told to cancel after the editor is hidden.
    if (FTree)
        FTree->CancelEditNode();
    DropEditorLink();
    return true;
}
