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
#include "platform/Interfaces.h"
#include "platform/StdCtrls.h"

class TCustomDataStringTree;
class TStringEditLink;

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
    TDTEdit* Edit() const { return FEdit; }
    bool Stopping() const { return FStopping; }

private:
    friend class TDTEdit;

    TDTEdit* FEdit;
    TCustomDataStringTree* FTree = nullptr;
    PDataNode FNode = nullptr;
    TColumnIndex FColumn = NoColumn;
    TAlignment FAlignment = taLeftJustify;
    TRect FTextBounds;  // the cell text's rectangle in the tree, for the edit's font
    bool FStopping = false;
};
