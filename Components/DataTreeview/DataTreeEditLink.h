// The string tree's default in-place editor: TStringEditLink drives a TDTEdit placed
// over the cell.
//
// Lifetimes: the edit holds a counted reference to its link, so the link lives as long as
// the edit needs it; the edit drops that reference once the edit is ended or cancelled,
// and the tree drops its own when it lets go of the link. The last reference frees the
// link, which then has its edit free itself through a posted release message: the link
// may well be freed from inside the edit's own key or focus handling.
#pragma once

#include <cstdint>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/core/Interfaces.h"
#include "platform/stdctrls/StdCtrls.h"

class TCustomDataStringTree;
class TStringEditLink;

// What every in-place editor over a tree's cell does alike, the tree's own and those of
// the trees' users.
namespace dtedit {

enum class TEditorKey { Pass, End, Cancel };

// What an editor's key-down does: Enter ends the edit (in a multi-line node only with
// Ctrl), Escape cancels it; in a single line Up and Down turn into Left and Right, so
// they move the caret rather than leave the editor.
TEditorKey EditorKeyDown(uintptr_t& Key, bool Multiline);

// Focusing throws for a control whose form is hidden; an edit started from code on a
// hidden form runs without the focus instead.
bool CanTakeFocus(TWinControl* Control);
void FocusTree(TWinControl* Tree);

// The reading order and alignment of an editor over Column: the column's, else the
// tree's; right to left mirrors the alignment.
void CellAlignment(TBaseDataTree* Tree, TColumnIndex Column, TBiDiMode& BiDi, TAlignment& Alignment);

// R at least 30 pixels wide, grown away from the aligned side, and within ClientWidth.
TRect FitEditorBounds(TRect R, TAlignment Alignment, int ClientWidth);

// Puts an edit's formatting rectangle where the tree paints the cell's text (TextBounds),
// so that the text does not move when the editor opens.
void AlignEditText(TCustomDataStringTree* Tree, TWinControl* Edit, const TRect& TextBounds, bool Multiline);

// Frees an editor whose link has gone: through a posted release message once it has a
// window, since the link may be freed from inside the editor's own message handling.
void ReleaseEditor(TWinControl* Edit);

} // namespace dtedit

class TDTEdit : public TCustomEdit {
    TARN_CLASS(TDTEdit, TCustomEdit)
public:
    explicit TDTEdit(TStringEditLink* Link);

    void BeforeDestruction() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;

private:
    friend class TStringEditLink;

    // Forgets the link; the last reference to it may go with this.
    void DropLink();
    bool MultilineNode() const;
    void WMKeyDown(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void CNCommand(TMessage& Message);
    // Fits the width to the text typed so far.
    void AutoAdjustSize();

    TInterfacePtr<IDTEditLink> FRefLink;
    TStringEditLink* FLink;
};

class TStringEditLink : public TInterfacedObject, public IDTEditLink {
    TARN_CLASS(TStringEditLink, TInterfacedObject)
public:
    TStringEditLink();
    ~TStringEditLink() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaces<IDTEditLink>(this, IID, Obj); }

    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    // Only a string tree can be edited with this link.
    bool PrepareEdit(TBaseDataTree* Tree, PDataNode Node, TColumnIndex Column) override;
    TRect GetBounds() override;
    void ProcessMessage(TMessage& Message) override;
    // At least 30 pixels wide and within the tree's client width.
    void SetBounds(TRect R) override;

    // Nil once the edit was freed.
    TDTEdit* Edit() const { return FEditAlive() ? FEdit : nullptr; }
    bool Stopping() const { return FStopping; }

private:
    friend class TDTEdit;

    TDTEdit* FEdit;
    // The edit may go with the tree, its parent, once it no longer knows this link: freed
    // by a handler of the end of the edit that frees the tree's form.
    TLifeFlag::TWatch FEditAlive;
    TCustomDataStringTree* FTree = nullptr;
    PDataNode FNode = nullptr;
    TColumnIndex FColumn = NoColumn;
    TAlignment FAlignment = taLeftJustify;
    TRect FTextBounds;  // the cell text's rectangle in the tree, for the edit's font
    bool FStopping = false;
};
