/*
 * The string tree's inline editor: a TDTEdit window, child of the tree, driven through a
 * TStringEditLink that the tree calls as PrepareEdit, BeginEdit, SetBounds, then EndEdit or
 * CancelEdit. The edit holds its link both raw (FLink) and counted (FRefLink), and the link holds
 * the edit; each side clears its pointer to the other when it goes. Return, Escape and loss of
 * focus become the tree's EndEditNode or CancelEditNode, and text changes post a resize message to
 * the edit itself. Several steps watch whether the tree or the edit still lives, because handlers
 * called on the way may free them.
 */
#include "Components/DataTreeview/DataTreeEditLink.h"

#include <algorithm>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/ui/Forms.h"

namespace {

// Posted by the edit to itself after a text change, so that it is resized once the edit
// control has taken the new text.
constexpr uint32_t WM_AUTOADJUST = WM_APP + 33;

// Narrowest editor, so that a narrow cell can still be edited.
constexpr int MinEditWidth = 30;

// Walks up the parent chain, so an edit also counts as closing while its form, or any other
// ancestor, is being destroyed.
bool Closing(TControl* Control)
{
    for (TControl* Run = Control; Run; Run = Run->Parent())
        if (Run->ComponentState().Contains(csDestroying))
            return true;
    return false;
}

}

namespace dtedit {

// Return ends a single-line edit, but a multi-line one only with Ctrl held (a negative GetKeyState
// means down), so a plain Return still breaks the line. In a single-line edit Up becomes Left in
// Key and Pass is answered, so the caller dispatches the rewritten key.
TEditorKey EditorKeyDown(uintptr_t& Key, bool Multiline)
{
    switch (Key) {
    case VK_RETURN:
        if (!Multiline || GetKeyState(VK_CONTROL) < 0)
            return TEditorKey::End;
        break;
    case VK_ESCAPE: return TEditorKey::Cancel;
    case VK_UP:
        if (!Multiline)
            Key = VK_LEFT;
        break;
    case VK_DOWN:
        if (!Multiline)
            Key = VK_RIGHT;
        break;
    default: break;
    }
    return TEditorKey::Pass;
}

// A control on a missing, hidden or disabled form is never focused; a null form answers false.
bool CanTakeFocus(TWinControl* Control)
{
    TCustomForm* Form = GetParentForm(Control);
    return Form && Form->Visible() && Form->Enabled() && Control->CanFocus();
}

void FocusTree(TWinControl* Tree)
{
    if (Tree && CanTakeFocus(Tree))
        Tree->SetFocus();
}

// The tree's bidi mode and alignment apply unless Column is a valid column, whose own settings
// win; any mode other than left-to-right mirrors the result.
void CellAlignment(TBaseDataTree* Tree, TColumnIndex Column, TBiDiMode& BiDi, TAlignment& Alignment)
{
    BiDi = Tree->BiDiMode();
    Alignment = Tree->Alignment();
    TDataTreeColumns* Columns = Tree->Header()->Columns();
    if (Column > NoColumn && Columns->IsValidColumn(Column)) {
        BiDi = Columns->Items(Column)->BiDiMode();
        Alignment = Columns->Items(Column)->Alignment();
    }
    if (BiDi != bdLeftToRight)
        Alignment = MirroredAlignment(Alignment);
}

// Example: R from -5 to 15, left-justified, client width 200: Left becomes 0, width 15 is under
// 30, so Right becomes 30. The clip to ClientWidth comes last, so near the right edge the result
// may be narrower than MinEditWidth.
TRect FitEditorBounds(TRect R, TAlignment Alignment, int ClientWidth)
{
    R.Left = std::max(R.Left, 0);
    if (R.Width() < MinEditWidth) {
        if (Alignment == taRightJustify)
            R.Left = R.Right - MinEditWidth;
        else
            R.Right = R.Left + MinEditWidth;
    }
    R.Right = std::min(R.Right, ClientWidth);
    return R;
}

// Sets the edit's formatting rectangle: the client rectangle inflated by Offset minus the tree's
// TextMargin across and by Offset down. A single-line editor is shifted so its text sits at the
// cell text's top. EM_SETRECTNP only works because CreateParams always adds ES_MULTILINE.
void AlignEditText(TCustomDataStringTree* Tree, TWinControl* Edit, const TRect& TextBounds, bool Multiline)
{
    const int Offset = Tree->HasState(tsUseThemes) ? 3 : 2;
    TRect Format = Edit->ClientRect();
    InflateRect(Format, Offset - Tree->TextMargin(), Offset);
    if (!Multiline)
        OffsetRect(Format, 0, TextBounds.Top - Edit->Top());
    RECT Area{Format.Left, Format.Top, Format.Right, Format.Bottom};
    SendMessageA(Edit->Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Area));
}

// With a window, freeing is deferred through the posted CM_RELEASE that Dispatch handles, so the
// edit is not destroyed inside its own message handling.
void ReleaseEditor(TWinControl* Edit)
{
    if (Edit->HandleAllocated())
        PostMessageA(Edit->Handle(), CM_RELEASE, 0, 0);
    else
        Edit->Free();
}

} // namespace dtedit

using namespace dtedit;

// --- TDTEdit ---

TDTEdit::TDTEdit(TStringEditLink* Link) : TCustomEdit(nullptr), FRefLink(Link), FLink(Link)
{
    // Hidden until BeginEdit shows it. Its own font, not the parent's, so PrepareEdit can give it
    // the cell's font.
    SetShowHint(false);
    SetParentShowHint(false);
    SetParentFont(false);
    SetAutoSize(false);
    SetVisible(false);
}

void TDTEdit::BeforeDestruction()
{
    // An edit that goes while it still runs keeps what was typed, as leaving it would.
    if (FLink && !FLink->FStopping && FLink->FTree && HandleAllocated() && Modified() &&
        FLink->FTree->StringOptions().Contains(toAutoAcceptEditChange))
        FLink->FTree->SetText(FLink->FNode, FLink->FColumn, AnsiToWide(Text()));
    // The link must not release an edit that is gone. DropLink comes last because letting go of
    // FRefLink may free the link whose fields are read above.
    if (FLink)
        FLink->FEdit = nullptr;
    DropLink();
    inherited::BeforeDestruction();
}

void TDTEdit::DropLink()
{
    FLink = nullptr;
    FRefLink.Reset();
}

bool TDTEdit::MultilineNode() const
{
    return FLink && FLink->FNode && FLink->FNode->States.Contains(nsMultiline);
}

void TDTEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Always multi-line, so that the formatting rectangle applies.
    Params.Style |= ES_MULTILINE;
    // FAlignment comes from CellAlignment in PrepareEdit, whose RecreateWnd runs this again.
    switch (FLink ? FLink->FAlignment : taLeftJustify) {
    case taLeftJustify: break;
    case taRightJustify: Params.Style |= ES_RIGHT; break;
    case taCenter: Params.Style |= ES_CENTER; break;
    }
    // Multi-line nodes wrap at the edit's width and scroll vertically, so horizontal scrolling is
    // removed.
    if (MultilineNode()) {
        Params.Style |= ES_AUTOVSCROLL | WS_VSCROLL;
        Params.Style &= ~static_cast<uint32_t>(WS_HSCROLL | ES_AUTOHSCROLL);
    }
    // Themed trees get the client edge instead of a flat border, and the other style is cleared so
    // the two never combine.
    if (FLink && FLink->FTree && FLink->FTree->HasState(tsUseThemes)) {
        Params.ExStyle |= WS_EX_CLIENTEDGE;
        Params.Style &= ~static_cast<uint32_t>(WS_BORDER);
    } else {
        Params.Style |= WS_BORDER;
        Params.ExStyle &= ~static_cast<uint32_t>(WS_EX_CLIENTEDGE);
    }
}

void TDTEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN: WMKeyDown(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_GETDLGCODE: WMGetDlgCode(Message); break;
    case CN_COMMAND: CNCommand(Message); break;
    case WM_AUTOADJUST: AutoAdjustSize(); break;
    case CM_RELEASE: Free(); break;
    default: inherited::Dispatch(Message);
    }
}

void TDTEdit::WMKeyDown(TMessage& Message)
{
    if (!FLink || !FLink->FTree) {
        inherited::Dispatch(Message);
        return;
    }
    // EditorKeyDown may rewrite Message.WParam, so the inherited handler below sees Left or Right
    // instead of Up or Down.
    switch (EditorKeyDown(Message.WParam, MultilineNode())) {
    case TEditorKey::End: {
        // Ending lets go of the link, so the tree is taken first. The report of the end may
        // free the tree, and this editor with it.
        TCustomDataStringTree* Tree = FLink->FTree;
        const TLifeFlag::TWatch TreeAlive = Tree->LifeWatch();
        Tree->InvalidateNode(FLink->FNode);
        Tree->EndEditNode();
        if (TreeAlive())
            FocusTree(Tree);
        return;
    }
    case TEditorKey::Cancel: {
        TCustomDataStringTree* Tree = FLink->FTree;
        const TLifeFlag::TWatch TreeAlive = Tree->LifeWatch();
        Tree->CancelEditNode();
        if (TreeAlive())
            FocusTree(Tree);
        return;
    }
    case TEditorKey::Pass: break;
    }
    inherited::Dispatch(Message);
}

// Tab and Escape characters never reach the edit control; Escape was already handled as
// WM_KEYDOWN.
void TDTEdit::WMChar(TMessage& Message)
{
    if (Message.WParam == VK_TAB || Message.WParam == VK_ESCAPE)
        return;
    inherited::Dispatch(Message);
}

void TDTEdit::WMKillFocus(TMessage& Message)
{
    // The exit handler may free the editor.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    // Windows going away with their form take the focus along; that is no decision of
    // the user's, and the tree cancels the edit itself.
    if (!FLink || FLink->FStopping || !FLink->FTree || Closing(this))
        return;
    TCustomDataStringTree* Tree = FLink->FTree;
    if (Tree->StringOptions().Contains(toAutoAcceptEditChange))
        Tree->EndEditNode();
    else
        Tree->CancelEditNode();
}

// Asking for all keys keeps a dialog from taking Return, Escape and Tab for its own navigation, so
// they reach WMKeyDown.
void TDTEdit::WMGetDlgCode(TMessage& Message)
{
    inherited::Dispatch(Message);
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

// The resize is posted rather than done here because EN_UPDATE arrives before the control has
// taken the new text. Only single-line edits without grid extensions grow with their text.
void TDTEdit::CNCommand(TMessage& Message)
{
    if (HIWORD(Message.WParam) == EN_UPDATE && FLink && FLink->FTree && !MultilineNode() &&
        !FLink->FTree->TreeOptions()->MiscOptions().Contains(toGridExtensions))
        PostMessageA(Handle(), WM_AUTOADJUST, 0, 0);
    inherited::Dispatch(Message);
}

// Width is the text's extent in the edit's font plus a TextMargin on each side, anchored on the
// aligned side. Example: text 80 wide, margin 4, right-justified with Right 300: Left becomes 212.
// Redraw is suspended meanwhile and turned back on even when an exception passes.
void TDTEdit::AutoAdjustSize()
{
    if (!FLink || FLink->FStopping || !FLink->FTree || MultilineNode() || !HandleAllocated())
        return;
    SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
    try {
        const std::string Current = Text();
        HDC DC = GetDC(Handle());
        HGDIOBJ Old = SelectObject(DC, Font()->Handle());
        SIZE Size{};
        GetTextExtentPoint32A(DC, Current.data(), static_cast<int>(Current.size()), &Size);
        SelectObject(DC, Old);
        ReleaseDC(Handle(), DC);
        const int NewWidth = Size.cx + 2 * FLink->FTree->TextMargin();
        // When the editor shrinks, the node is repainted so the part of the cell it leaves shows
        // again.
        if (NewWidth < Width()) {
            // Finding the row asks the caller's handlers, which may free the tree, and this
            // editor, its child, with it: nothing is left to fit then.
            const TLifeFlag::TWatch Alive = LifeWatch();
            FLink->FTree->InvalidateNode(FLink->FNode);
            if (!Alive())
                return;
        }
        TRect R = BoundsRect();
        if (FLink->FAlignment == taRightJustify)
            R.Left = R.Right - NewWidth;
        else
            R.Right = R.Left + NewWidth;
        FLink->SetBounds(R);
    } catch (...) {
        SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
        throw;
    }
    SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// --- TStringEditLink ---

TStringEditLink::TStringEditLink() : FEdit(New<TDTEdit>(this)), FEditAlive(FEdit->LifeWatch())
{
    FEdit->SetBorderStyle(bsSingle);
}

// The edit's back pointer is cleared first, so its BeforeDestruction neither saves text through
// nor touches this link.
TStringEditLink::~TStringEditLink()
{
    TDTEdit* Edit = this->Edit();
    if (!Edit)
        return;
    Edit->FLink = nullptr;
    ReleaseEditor(Edit);
}

// Only string trees can be edited; on failure the edit lets go of the link. The window is
// recreated so CreateParams picks up the cell's alignment and multi-line styles, and a handle must
// exist before the text is set.
bool TStringEditLink::PrepareEdit(TBaseDataTree* Tree, PDataNode Node, TColumnIndex Column)
{
    auto* StringTree = dynamic_cast<TCustomDataStringTree*>(Tree);
    if (!StringTree || !FEdit) {
        // The tree lets go of a link it cannot use; the edit must not keep it alive.
        if (FEdit)
            FEdit->DropLink();
        return false;
    }
    FTree = StringTree;
    FNode = Node;
    FColumn = Column;
    std::wstring Text;
    // The cell's font, text and place are the caller's answers, whose handler may free the
    // tree: the editor is not placed then.
    const TLifeFlag::TWatch TreeAlive = Tree->LifeWatch();
    FTree->GetTextInfo(Node, Column, FEdit->Font(), FTextBounds, Text);
    if (!TreeAlive()) {
        FTree = nullptr;
        FNode = nullptr;
        FEdit->DropLink();
        return false;
    }
    FEdit->Font()->SetColor(clBlack);

    TBiDiMode BiDi = bdLeftToRight;
    CellAlignment(Tree, Column, BiDi, FAlignment);
    FEdit->SetBiDiMode(BiDi);

    FEdit->SetParent(Tree);
    FEdit->RecreateWnd();
    FEdit->HandleNeeded();
    FEdit->SetText(WideToAnsi(Text));
    return true;
}

// Answers false when showing or focusing the edit stopped it already.
bool TStringEditLink::BeginEdit()
{
    if (FStopping || !FEdit)
        return false;
    FEdit->Show();
    FEdit->SelectAll();
    if (CanTakeFocus(FEdit))
        FEdit->SetFocus();
    return !FStopping;
}

// FStopping is set first so the focus loss from Hide does not end the edit again, and
// BeforeDestruction does not save a second time. An exception resets it so the edit can still be
// ended. Text is stored only when modified.
bool TStringEditLink::EndEdit()
{
    if (FStopping || !FEdit)
        return false;
    // Dropping the edit's reference must not free this link while it still works.
    TInterfacePtr<IDTEditLink> Self(this);
    FStopping = true;
    try {
        if (FTree && FEdit->Modified())
            FTree->SetText(FNode, FColumn, AnsiToWide(FEdit->Text()));
        FEdit->Hide();
    } catch (...) {
        FStopping = false;
        throw;
    }
    FEdit->DropLink();
    return true;
}

// With FStopping set, a call back from CancelEditNode answers false. FEdit is tested again because
// the edit may have gone during the cancel.
bool TStringEditLink::CancelEdit()
{
    if (FStopping || !FEdit)
        return false;
    TInterfacePtr<IDTEditLink> Self(this);
    FStopping = true;
    FEdit->Hide();
    if (FTree)
        FTree->CancelEditNode();
    if (FEdit)
        FEdit->DropLink();
    return true;
}

TRect TStringEditLink::GetBounds()
{
    return FEdit ? FEdit->BoundsRect() : TRect{};
}

// Messages the tree passes on go to the edit's window procedure directly.
void TStringEditLink::ProcessMessage(TMessage& Message)
{
    if (FEdit && FEdit->WindowProc)
        FEdit->WindowProc(Message);
}

// Ignored once the edit is stopping; the fitted bounds are set before the formatting rectangle,
// which depends on the client area.
void TStringEditLink::SetBounds(TRect R)
{
    if (FStopping || !FEdit || !FTree)
        return;
    FEdit->SetBoundsRect(FitEditorBounds(R, FAlignment, FTree->ClientWidth()));
    AlignEditText(FTree, FEdit, FTextBounds, FNode && FNode->States.Contains(nsMultiline));
}
