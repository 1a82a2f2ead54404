// Field-bound skinned controls: an edit (text and numbers), a combo box (enumerated
// values) and a check box (a Boolean field or one bit of an integer field), each bound to
// one field of one TTarnObject. A bound control keeps no value of its own: it shows the
// field, follows the changes the notification hub and the status list report, and writes
// the user's input back only through the object's checked write. A refused write is
// answered by showing the object's value again.
//
//   auto* Level = New<TkaEdit>(Frame);
//   Level->SetParent(Frame);
//   Level->SetFieldKind(FK_Byte);
//   Level->SetFieldId(KF_Level);
//   Level->SetObject(Box);                       // or BindTrnSkinControl(Level, Box)
//   TheStatusList->Subscribe(Box, Level, 0, 1);  // when the host wants live updates
//
// Control messages: OM_SetObject (LParam = the object, 0 unbinds) and OM_StoreEdit (write
// the edited value now) are answered synchronously, so a host may send both in a row.
//
// The field item painter DrawFieldItem draws an object's swatch for a field beside a text;
// the combo box's image mode and the multi-purpose field controls use it.
#pragma once

#include <cstdint>
#include <string>

#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "browser/FieldBinding.h"
#include "browser/FieldEdit.h"
#include "platform/stdctrls/ComCtrls.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"

class TCustomLabel;

// An edit bound to a text or number field. The user's text is written when Enter is
// pressed, when the edit is left (unless a descendant cancelled the edit) and on
// OM_StoreEdit, and only when it differs from the text last shown. Numbers must fit the
// field after every scaling: anything else shows "Number is out of range!" and keeps the
// typed text, for every kind alike, so that no typed number is dropped unseen or cut to
// another.
class TkaEdit : public TFieldEdit<TkMaskEdit> {
    TARN_CLASS(TkaEdit, TFieldEdit<TkMaskEdit>)
public:
    explicit TkaEdit(TComponent* AOwner) : inherited(AOwner) {}

    // The second extra word of the checked write.
    uint16_t FieldParam2() const { return FBinding.Param2(); }
    void SetFieldParam2(uint16_t Value) { FBinding.SetParam2(Value); }
    // A word field is shown and typed as a DMX address universe.channel.
    bool DmxStyle() const { return FDmxStyle; }
    void SetDmxStyle(bool Value) { FDmxStyle = Value; }
    // Set by a descendant that ends the edit without taking the text (Escape): leaving
    // the edit then writes nothing.
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool Value) { FCancelled = Value; }

    // Binds to Obj (nil unbinds) and shows its value; nothing when Obj is bound already.
    void SetObject(TTarnObject* Obj) override;
    // Binds to Obj when it is not bound yet and shows its field anew either way: a reused
    // editor may keep its object but stand for another of its fields.
    void ShowField(TTarnObject* Obj);
    void ShowValue() override;
    void Commit() override;

    // Replaces the checked write when assigned; Data holds the converted value.
    TkaOnSetField OnSetField;
    // Replaces the checked increment when assigned.
    TkaInIncField OnIncField;

protected:
    bool CommitsOnExit() const override { return !FCancelled; }
    bool WheelStepShowsAtOnce() const override { return true; }
    void UpDownChangingEx(int NewValue, bool& AllowChange) override;
    bool StepField(TTarnObject* Obj, int32_t IncX, int32_t IncY) override;
    void AnnounceSteps(TTarnObject* Obj) override;

private:
    // After binding: the up-down beside the edit, the value, OnDataChanged.
    void FieldBound();

    bool FDmxStyle = false;
    bool FCancelled = false;
};

// A drop-down list bound to an enumerated field: the items are the field's value names,
// each with its value in the item's object slot. A choice is written when the list
// closes (not when it closes by Escape or a click elsewhere), and the list is reloaded
// from the object after every write; while it is open, the object's notices leave it
// alone.
class TkaComboBox : public TkComboBox {
    TARN_CLASS(TkaComboBox, TkComboBox)
public:
    explicit TkaComboBox(TComponent* AOwner);

    void BeforeDestruction() override;

    TSFieldKind FieldKind() const { return FBinding.Kind(); }
    // Takes only FK_WordKind, FK_ByteKind, FK_IntegerKind, FK_Graphic and
    // FK_PackedPalettes; any other kind leaves the property as it was.
    void SetFieldKind(TSFieldKind Value);
    uint32_t FieldId() const { return FBinding.Id(); }
    void SetFieldId(uint32_t Value) { FBinding.SetId(Value); }
    uint16_t FieldParam2() const { return FBinding.Param2(); }
    void SetFieldParam2(uint16_t Value) { FBinding.SetParam2(Value); }
    // Closing the list writes nothing while set; opening it clears it.
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool Value) { FCancelled = Value; }
    // Between opening the list and its closing.
    bool Dropping() const { return FDropping; }
    // Items drawn with the object's swatch of each value (DrawFieldItem), at least 32
    // pixels high.
    bool ImageMode() const { return FImageMode; }
    void SetImageMode(bool On);

    TTarnObject* BoundObject() const { return FBinding.Object(); }
    void SetObject(TTarnObject* Obj);
    // As TkaEdit::ShowField.
    void ShowField(TTarnObject* Obj);
    // Refills the items from the object and selects the field's value.
    void CheckData() { Reload(); }
    void Reload();
    // Writes the selected item's value, then reloads.
    void Commit();
    // At least 32 in image mode while the list is open.
    int ItemHeight() override;

    // After a request to hide the list (CB_SHOWDROPDOWN with 0).
    TNotifyEvent OnNotDropped;
    TkaOnSetField OnSetField;

protected:
    void Dispatch(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void DropDown() override;
    void CloseUp() override;
    void MeasureItem(int Index, int& Height) override;

private:
    void FieldBound();
    void LoadItems();
    void Reselect();
    int IndexOfValue(int32_t Value);
    void DrawImageItem(int Index, TRect Rect, TOwnerDrawState State);

    TFieldBinding FBinding;
    bool FCancelled = false;
    bool FDropping = false;
    bool FImageMode = false;
};

// A check box bound to an FK_Bool field or to one bit of an FK_Byte, FK_Word,
// FK_LongWord or Fk_LongBits field. A click does not change the box by itself: it asks
// the object, and the box shows the new state only when the object's change notice
// comes back.
class TkaCheckBox : public TkCheckBox {
    TARN_CLASS(TkaCheckBox, TkCheckBox)
public:
    explicit TkaCheckBox(TComponent* AOwner);

    void BeforeDestruction() override;

    TSFieldKind FieldKind() const { return FBinding.Kind(); }
    void SetFieldKind(TSFieldKind Value) { FBinding.SetKind(Value); }
    uint32_t FieldId() const { return FBinding.Id(); }
    void SetFieldId(uint32_t Value) { FBinding.SetId(Value); }
    // The bit of the field value the box shows (taken modulo 32).
    uint8_t BitOffset() const { return FBitOffset; }
    void SetBitOffset(uint8_t Value) { FBitOffset = Value; }
    bool MultiLine() const { return WordWrap(); }
    void SetMultiLine(bool Value) { SetWordWrap(Value); }

    TTarnObject* BoundObject() const { return FBinding.Object(); }
    void SetObject(TTarnObject* Obj);
    // As TkaEdit::ShowField.
    void ShowField(TTarnObject* Obj);
    void ShowValue();
    // The user's change: written to the object; the box itself stays as it was.
    void Click() override;

    TNotifyEvent OnDataChanged;

protected:
    void Dispatch(TMessage& Message) override;

private:
    void FieldBound();
    void ShowChecked(bool Value);
    void WriteState(bool Checked);

    TFieldBinding FBinding;
    uint8_t FBitOffset = 0;
};

// Binds a TkaCheckBox, TkaComboBox or TkaEdit (descendants included) to Obj; then, unless
// the control is being destroyed, an enabled control is enabled only while editing is
// allowed. Any other control is left alone.
void BindTrnSkinControl(TControl* Control, TTarnObject* Obj);

// Draws an item of a field list into Rect: with Fill the rectangle is filled with the
// brush and Text drawn after the swatch, 9 points high and vertically centred. The
// swatch is the square at Rect's left, 1 pixel in from every side, which the painter's
// notification target paints for the field (PaintField with Index + 1 and Other); when it
// did, the swatch gets a frame in ContrastFrameColour and Rect's left edge moves past it
// (5 more pixels with Fill, 1 without). Answers whether the swatch was painted.
bool DrawFieldItem(TCanvas* Canvas, TRect& Rect, TTarnObject* Painter, intptr_t Other, bool Fill,
                   TOwnerDrawState State, const std::string& Text, int Index, uint32_t FieldId, TSFieldKind FieldKind);

// The frame colour of a swatch on a background of Colour (RGB): black when any of the
// colour's red, green or blue bytes is above 192, else white for a selected item, else
// the colour itself.
TColor ContrastFrameColour(TColor Colour, TOwnerDrawState State);
