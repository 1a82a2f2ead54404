// In-place editing of the browser's cells. The tree asks the frame for an edit link
// (TCustomTarnEditLink) when a cell is edited; the link creates the field-bound editor
// the cell's field kind calls for, places it over the cell, shows, hides and releases it,
// and turns Enter and Escape in the editor into the tree's end or cancel of the edit. The
// editors write the value into the object themselves, through the checked write.
//
// Lifetimes: every editor holds a counted reference to its link, so the link lives as
// long as the editor needs it; the editor drops it once the edit is ended or cancelled,
// and the tree drops its own when it lets go of the link. The last reference frees the
// link, which has its editor free itself through a posted release message, since the
// link may be freed from inside the editor's own key handling.
//
//   Tree->OnCreateEditor = [](TBaseDataTree*, PDataNode, TColumnIndex, TInterfacePtr<IDTEditLink>& Link) {
//       Link = New<TCustomTarnEditLink>(Browser, OnIncField, OnSetField, StartChar, Param);
//   };
#pragma once

#include <cstdint>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "browser/BitSetEditor.h"
#include "browser/DateFieldEditor.h"
#include "browser/trnSkinEdits.h"
#include "platform/ControlMessages.h"
#include "platform/core/Interfaces.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"

class TCustomDataStringTree;
class TCustomTarnEditLink;
class TTarnBrowser;

// The source path and line that the assertion of a field kind without an editor carries.
inline constexpr const char* BInterfacesPath = "browser\\BInterfaces";
constexpr int UnknownEditorAssertLine = 338;

// Options of a parameter that only in-place editing reads.
constexpr int32_t LP_ChanLevelEntry = 0x0080;   // FK_ChanLevel: the level comes from the keypad
constexpr int32_t LP_KeypadEntry = 0x1000;      // the keypad may give the value; a combo writes every selected row
constexpr int32_t LP_DmxAddress = 0x4000;       // shown and typed as universe.channel
constexpr int32_t LP_FieldCommand = 0x8000;     // FK_Special, FK_Status: activating clears the field
constexpr int32_t LP_SortedItems = 0x20000;     // a combo's items in text order

// The side of an in-place editor that its link sees.
class TEditorLinkSide {
public:
    // The link is being freed: the editor no longer reaches it.
    virtual void ForgetLink() = 0;
    // The edit is over: the editor forgets the link and drops its reference, which may
    // be the last one.
    virtual void DropLink() = 0;

protected:
    ~TEditorLinkSide() = default;
};

// What every in-place editor shares: the counted reference to its link, and freeing itself
// when the link's posted release message arrives.
template <class TEditor>
class TLinkedEditor : public TEditor, public TEditorLinkSide {
public:
    explicit TLinkedEditor(TCustomTarnEditLink* Link);

    void BeforeDestruction() override;
    // Nil once the edit is over or the link is gone.
    TCustomTarnEditLink* Link() const { return FLink; }
    void ForgetLink() override { FLink = nullptr; }
    void DropLink() override
    {
        FLink = nullptr;
        FRefLink.Reset();
    }

protected:
    void Dispatch(TMessage& Message) override;
    // Enter ends the edit (on a multi-line row only with Ctrl, when MultilineNeedsCtrl)
    // and Escape cancels it; false for any other message, which the caller handles.
    bool EndOrCancelByKey(const TMessage& Message, bool MultilineNeedsCtrl);

    TInterfacePtr<IDTEditLink> FRefLink;
    TCustomTarnEditLink* FLink;
};

// The in-place editor of text and number fields.
class TBEdit : public TLinkedEditor<TkaEdit> {
    TARN_CLASS(TBEdit, TLinkedEditor<TkaEdit>)
public:
    explicit TBEdit(TCustomTarnEditLink* Link);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;

private:
    void WMKeyDown(TMessage& Message);
};

// The in-place editor of enumerated fields: a drop-down list that opens with the edit and
// closes up by itself. A choice made in the open list (a click on an item, Enter, F4,
// Alt+Up or Alt+Down) closes it, stores the item and ends the edit; the arrow and page
// keys only move the highlight, so that passing over an item never sends it; Escape, or
// a click outside the list, closes it and ends the edit storing nothing.
class TBCombo : public TLinkedEditor<TkaComboBox> {
    TARN_CLASS(TBCombo, TLinkedEditor<TkaComboBox>)
public:
    explicit TBCombo(TCustomTarnEditLink* Link);

    // The height of the cell the box stands on. When the list opens, the closed box is
    // made as high as the cell (or as its text, when that is higher), so that the list
    // opens right under the cell.
    void SetCellHeight(int Value) { FCellHeight = Value; }

protected:
    void DropDown() override;
    void CloseUp() override;
    void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) override;
    // After the key-down event: an Escape it left cancels the edit as the event would.
    // An Enter it left is the open list's: the list takes the highlighted item and
    // closes, and the close ends the edit with the choice stored. F4, Alt+Up and Alt+Down
    // close an open list with its highlighted item stored, as Enter does.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    // Sizes the open list to its items: as wide as the widest one, never narrower than
    // the combo, as many rows as items (at least one) up to the drop-down count.
    void AdjustDropDown();
    int ListRows() const;
    // The platform shortens an open list that has room for more rows than it holds, but
    // not always by its whole frame, and a scroll bar then covers part of every item:
    // the list is given exactly its rows and its frame as it is shown.
    void FitListToRows(WINDOWPOS& Pos);
    // The platform sizes the closed box by its selection field, and sets the field back
    // to its font's height whenever the box is resized: the field is fitted after the
    // list's resize.
    void FitToCell();

    int FCellHeight = 0;
};

// The in-place editor of bit-set fields: a check list that opens with the edit and
// writes every tick at once.
class TBCheckCombo : public TLinkedEditor<TXcTarnCheckListCombo> {
    TARN_CLASS(TBCheckCombo, TLinkedEditor<TXcTarnCheckListCombo>)
public:
    explicit TBCheckCombo(TCustomTarnEditLink* Link);

    // A cancelled edit writes no tick any more, open or closed.
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool Value) { FCancelled = Value; }

protected:
    void Dispatch(TMessage& Message) override;
    void WriteBit() override;

private:
    bool FCancelled = false;
};

// The in-place editor of date fields: a calendar edit that writes every date entered or
// picked at once. Enter ends the edit and Escape cancels it, both giving the tree the
// focus; every other key is the calendar edit's.
class TBCalendarEdit : public TLinkedEditor<TXcTarnCalendarEdit> {
    TARN_CLASS(TBCalendarEdit, TLinkedEditor<TXcTarnCalendarEdit>)
public:
    explicit TBCalendarEdit(TCustomTarnEditLink* Link);

protected:
    void Dispatch(TMessage& Message) override;
};

class TCustomTarnEditLink : public TInterfacedObject, public IDTEditLink {
    TARN_CLASS(TCustomTarnEditLink, TInterfacedObject)
public:
    // The editor of Param's field kind: TBEdit for text, numbers and times, TBCombo for
    // enumerations, TBCheckCombo for bit sets, TBCalendarEdit for dates; any other kind
    // fails the assertion "Unknown Fieldkind for editor in Browser".
    TCustomTarnEditLink(TTarnBrowser* ABrowser, TkaInIncField OnIncField, TkaOnSetField OnSetField, char AStartChar,
                        const TLParam& AParam);
    ~TCustomTarnEditLink() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaces<IDTEditLink>(this, IID, Obj); }

    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    // Only a string tree can be edited with this link.
    bool PrepareEdit(TBaseDataTree* ATree, PDataNode ANode, TColumnIndex AColumn) override;
    TRect GetBounds() override;
    void ProcessMessage(TMessage& Message) override;
    // The focused cell's column in the focused row, at least 30 pixels wide and within
    // the tree's client width.
    void SetBounds(TRect R) override;

    // The key-down event of a TBCombo: Enter stores the choice and ends the edit, Escape
    // cancels it.
    void ComboKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);

    // Nil once the editor was freed.
    TWinControl* Edit() const { return FEdit; }
    TCustomDataStringTree* Tree() const { return FTree; }
    PDataNode Node() const { return FNode; }
    TColumnIndex Column() const { return FColumn; }
    TAlignment Alignment() const { return FAlignment; }
    TRect TextBounds() const { return FTextBounds; }
    bool Stopped() const { return FStopped; }
    const TLParam& Param() const { return FParam; }
    char StartChar() const { return FStartChar; }
    // Kept only for a parameter with LP_KeypadEntry.
    TTarnBrowser* Browser() const { return FBrowser; }

private:
    friend class TBEdit;
    friend class TBCombo;
    template <class>
    friend class TLinkedEditor;

    TWinControl* CreateEditor(const TkaInIncField& OnIncField, const TkaOnSetField& OnSetField);
    bool MultilineNode() const;
    // Enter: the row is repainted, the tree ends the edit and takes the focus.
    void FinishFromEditor();
    // Escape: the tree cancels the edit and takes the focus.
    void CancelFromEditor();
    // A combo's choice is stored, the combo let go of its object, and the edit ended.
    void StoreComboChoice();
    void MarkCancelled();
    void DropEditorLink();

    TWinControl* FEdit = nullptr;
    TCustomDataStringTree* FTree = nullptr;
    PDataNode FNode = nullptr;
    TColumnIndex FColumn = NoColumn;
    TAlignment FAlignment = taLeftJustify;
    TRect FTextBounds;
    bool FStopped = false;
    TLParam FParam;
    char FStartChar = 0;
    TTarnBrowser* FBrowser = nullptr;
};

// Defined here, where the link is a whole type: the counted reference takes it as the
// interface it implements.
template <class TEditor>
TLinkedEditor<TEditor>::TLinkedEditor(TCustomTarnEditLink* Link) : TEditor(nullptr), FRefLink(Link), FLink(Link)
{
}

template <class TEditor>
void TLinkedEditor<TEditor>::BeforeDestruction()
{
    if (FLink)
        FLink->FEdit = nullptr;
    DropLink();
    TEditor::BeforeDestruction();
}

template <class TEditor>
void TLinkedEditor<TEditor>::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_RELEASE) {
        this->Free();
        return;
    }
    TEditor::Dispatch(Message);
}

template <class TEditor>
bool TLinkedEditor<TEditor>::EndOrCancelByKey(const TMessage& Message, bool MultilineNeedsCtrl)
{
    if (Message.Msg != WM_KEYDOWN || !FLink || !FLink->FTree)
        return false;
    if (Message.WParam == VK_RETURN &&
        (!MultilineNeedsCtrl || !FLink->MultilineNode() || GetKeyState(VK_CONTROL) < 0)) {
        FLink->FinishFromEditor();
        return true;
    }
    if (Message.WParam == VK_ESCAPE) {
        FLink->CancelFromEditor();
        return true;
    }
    return false;
}
