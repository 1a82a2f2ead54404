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
#include "platform/Interfaces.h"
#include "tarnobject/FieldKinds.h"
#include "tarnobject/TarnObject.h"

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

// The in-place editor of text and number fields.
class TBEdit : public TkaEdit {
    TARN_CLASS(TBEdit, TkaEdit)
public:
    explicit TBEdit(TCustomTarnEditLink* Link);

    void BeforeDestruction() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;

private:
    friend class TCustomTarnEditLink;

    // Forgets the link; the last reference to it may go with this.
    void DropLink();
    void WMKeyDown(TMessage& Message);

    TInterfacePtr<IDTEditLink> FRefLink;
    TCustomTarnEditLink* FLink;
};

// The in-place editor of enumerated fields: a drop-down list that opens with the edit.
class TBCombo : public TkaComboBox {
    TARN_CLASS(TBCombo, TkaComboBox)
public:
    explicit TBCombo(TCustomTarnEditLink* Link);

    void BeforeDestruction() override;

protected:
    void Dispatch(TMessage& Message) override;
    void DropDown() override;
    void CloseUp() override;

private:
    friend class TCustomTarnEditLink;

    void DropLink();
    // Sizes the open list to its items: as wide as the widest one, never narrower than
    // the combo, as many rows as items (at least one) up to the drop-down count.
    void AdjustDropDown();

    TInterfacePtr<IDTEditLink> FRefLink;
    TCustomTarnEditLink* FLink;
};

// The in-place editor of bit-set fields: a check list that opens with the edit and
// writes every tick at once.
class TBCheckCombo : public TXcTarnCheckListCombo {
    TARN_CLASS(TBCheckCombo, TXcTarnCheckListCombo)
public:
    explicit TBCheckCombo(TCustomTarnEditLink* Link);

    void BeforeDestruction() override;

protected:
    void Dispatch(TMessage& Message) override;

private:
    friend class TCustomTarnEditLink;

    void DropLink();

    TInterfacePtr<IDTEditLink> FRefLink;
    TCustomTarnEditLink* FLink;
};

// The in-place editor of date fields: a calendar edit that writes every date entered or
// picked at once. Enter ends the edit and Escape cancels it, both giving the tree the
// focus; every other key is the calendar edit's.
class TBCalendarEdit : public TXcTarnCalendarEdit {
    TARN_CLASS(TBCalendarEdit, TXcTarnCalendarEdit)
public:
    explicit TBCalendarEdit(TCustomTarnEditLink* Link);

    void BeforeDestruction() override;

protected:
    void Dispatch(TMessage& Message) override;

private:
    friend class TCustomTarnEditLink;

    void DropLink();

    TInterfacePtr<IDTEditLink> FRefLink;
    TCustomTarnEditLink* FLink;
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
    friend class TBCheckCombo;
    friend class TBCalendarEdit;

    TWinControl* CreateEditor(const TkaInIncField& OnIncField, const TkaOnSetField& OnSetField);
    bool MultilineNode() const;
    // Enter: the row is repainted, the tree ends the edit and takes the focus.
    void FinishFromEditor();
    // Escape: the tree cancels the edit and takes the focus.
    void CancelFromEditor();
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
