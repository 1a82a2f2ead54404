/*
 * Binds an edit, a combo box and a check box to one field of a TTarnObject through each control's
 * FBinding, showing the field's value and writing the user's changes back. Each follows the same
 * path: SetObject binds and refreshes only when Bind returns true, ShowField always refreshes, and
 * a TCounterGuard from FBinding.Showing() marks the control's own display updates, so the handlers
 * that test IsShowing do not write them back. Object notices (OM_DataChanged for the bound field,
 * OM_StatusDirty) refresh the display. BindTrnSkinControl binds whichever of the three it is
 * given, and DrawFieldItem with ContrastFrameColour paints an item with a swatch drawn by the
 * object.
 */
#include "browser/trnSkinEdits.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "browser/DialogHelpers.h"
#include "browser/FieldText.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/DmxText.h"
#include "tarnobject/core/SConstants.h"

namespace {

constexpr int ImageItemHeight = 32;

// The value of an item's object slot.
int32_t SlotValue(TObject* Slot)
{
    // Items keep a field value, not an object, in their object slot; the pointer-sized value is
    // cut to 32 bits here.
    return static_cast<int32_t>(ObjectAsValue(Slot));
}

}

// ---------------------------------------------------------------------------------------
// TkaEdit

void TkaEdit::SetObject(TTarnObject* Obj)
{
    if (FBinding.Bind(Obj))
        FieldBound();
}

void TkaEdit::ShowField(TTarnObject* Obj)
{
    FBinding.Bind(Obj);
    FieldBound();
}

void TkaEdit::FieldBound()
{
    FindUpDown();
    ShowValue();
    Fire(OnDataChanged, this);
}

void TkaEdit::ShowValue()
{
    const TCounterGuard Guard = FBinding.Showing();
    // Integer fields are shown on the up-down, as DMX address text or as a plain integer; every
    // other case shows the binding's text, or nothing while unbound.
    if (FBinding.Object() && ShowsInteger() && (UpDown() || FDmxStyle || ZeroAsOne())) {
        if (UpDown())
            ShowOnUpDown(ShownInteger());
        else if (FDmxStyle)
            SetText(DmxAddressToText(static_cast<uint32_t>(FBinding.Value()), true));
        else
            SetText(IntToStr(ShownInteger()));
    } else {
        SetText(FBinding.Object() ? FBinding.Text() : "");
    }
    TextShown();
}

void TkaEdit::Commit()
{
    // Text equal to what was last shown is not written, so leaving an unedited edit changes
    // nothing.
    if (!FBinding.Object() || Text() == ShownText())
        return;
    const std::string Typed = Text();
    TEditValue Value;
    const TNumberRules Rules{ZeroAsOne(), DivBy10Kind(), ProsKind(), FDmxStyle};
    // Only cvDone goes on to write; the other outcomes leave the typed text in the edit and the
    // object untouched.
    switch (ConvertFieldText(FBinding.Kind(), Rules, Typed, Value)) {
    case cvDone: break;
    case cvStopped: return;
    case cvOutOfRange: ErrorBox("Number is out of range!", "Error", {mbOK}); return;
    case cvNotATime: DialogService().Beep(MB_ICONHAND); return;
    }
    // Set before the write: the object's change notice then finds the text unedited and
    // shows the value as the object keeps it.
    SetShownText(Typed);
    // A refused write puts the object's value back into the edit.
    if (!FBinding.Write(Value.Data, OnSetField))
        ShowValue();
}

bool TkaEdit::StepField(TTarnObject* Obj, int32_t IncX, int32_t IncY)
{
    // FireOrElse decides between the OnIncField handler and the object's own IncFieldChecked for
    // the step.
    return FireOrElse(
        OnIncField, [&] { return Obj->IncFieldChecked(true, FBinding.Kind(), FBinding.Id(), IncX, IncY); }, this, Obj,
        FBinding.Kind(), FBinding.Id(), IncX, IncY);
}

void TkaEdit::AnnounceSteps(TTarnObject* Obj)
{
    Obj->NotifyDataChanged(true, FK_Undefined, 0);
}

void TkaEdit::UpDownChangingEx(int NewValue, bool& AllowChange)
{
    // Values the edit itself puts on the up-down while showing are not committed.
    if (FBinding.IsShowing())
        return;
    SetText(IntToStr(NewValue));
    Commit();
    // The edit and the up-down show the object's value now; the up-down's own step on
    // top of it would show one step more than the object took.
    AllowChange = false;
}

// ---------------------------------------------------------------------------------------
// TkaComboBox

TkaComboBox::TkaComboBox(TComponent* AOwner) : TkComboBox(AOwner), FBinding(this, FK_ByteKind)
{
    // A drop-down list: the box takes no free text, only the listed items.
    SetStyle(csDropDownList);
}

void TkaComboBox::BeforeDestruction()
{
    FBinding.Release();
    inherited::BeforeDestruction();
}

void TkaComboBox::SetFieldKind(TSFieldKind Value)
{
    // Only these five kinds are taken; any other leaves the kind as it was, FK_ByteKind from the
    // constructor unless set before.
    switch (Value) {
    case FK_WordKind:
    case FK_ByteKind:
    case FK_IntegerKind:
    case FK_Graphic:
    case FK_PackedPalettes: FBinding.SetKind(Value); break;
    default: break;
    }
}

void TkaComboBox::SetImageMode(bool On)
{
    FImageMode = On;
    // Image mode draws the items itself at fixed height and shows 8 rows instead of 16, because
    // its items are taller.
    if (On) {
        OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState State) {
            DrawImageItem(Index, Rect, State);
        };
        SetStyle(csOwnerDrawFixed);
        SetDropDownCount(8);
    } else {
        OnDrawItem = nullptr;
        OnMeasureItem = nullptr;
        SetStyle(csDropDownList);
        SetDropDownCount(16);
    }
}

void TkaComboBox::SetObject(TTarnObject* Obj)
{
    if (FBinding.Bind(Obj))
        FieldBound();
}

void TkaComboBox::ShowField(TTarnObject* Obj)
{
    FBinding.Bind(Obj);
    FieldBound();
}

void TkaComboBox::FieldBound()
{
    // An unbound box is emptied; Reload then leaves it empty, because LoadItems does nothing
    // without an object.
    if (!FBinding.Object())
        Items()->Clear();
    Reload();
}

int TkaComboBox::IndexOfValue(int32_t Value)
{
    // The first item whose slot holds Value wins; -1 leaves nothing selected.
    for (int I = 0; I < Items()->Count(); ++I)
        if (SlotValue(Items()->Objects(I)) == Value)
            return I;
    return -1;
}

void TkaComboBox::LoadItems()
{
    if (ComponentState().Contains(csDestroying) || !FBinding.Object())
        return;
    // A list the object cannot give leaves the box as it was.
    try {
        std::unique_ptr<TStringList, TObjectDeleter> Names =
            FBinding.Object()->GetFieldStrings(FBinding.Kind(), FBinding.Id());
        if (Names)
            Items()->Assign(Names.get());
        else
            Items()->Clear();
        // The selection follows the object's value, so a value not in the list selects nothing.
        SetItemIndex(IndexOfValue(FBinding.Value()));
    } catch (...) {
    }
}

void TkaComboBox::Reload()
{
    const TCounterGuard Guard = FBinding.Showing();
    LoadItems();
}

void TkaComboBox::Reselect()
{
    // While the list is open the user is choosing: a status tick would move the choice.
    if (FDropping || !FBinding.Object())
        return;
    const TCounterGuard Guard = FBinding.Showing();
    try {
        SetItemIndex(IndexOfValue(FBinding.Value()));
    } catch (...) {
    }
}

void TkaComboBox::Commit()
{
    if (FBinding.IsShowing() || !FBinding.Object())
        return;
    const int Index = ItemIndex();
    // With nothing chosen nothing is written.
    if (Index < 0 || Index >= Items()->Count())
        return;
    // As wide as the edit's integers (see TEditValue).
    int64_t Value = SlotValue(Items()->Objects(Index));
    // Reloading after the write makes the list and selection show what the object kept, not what
    // was picked.
    FBinding.Write(&Value, OnSetField);
    Reload();
}

int TkaComboBox::ItemHeight()
{
    const int Height = inherited::ItemHeight();
    // The 32-pixel height applies only while the list is open or opening, so the closed box keeps
    // its normal height.
    if (FImageMode && (FDropping || DroppedDown()))
        return std::max(Height, ImageItemHeight);
    return Height;
}

void TkaComboBox::MeasureItem(int Index, int& Height)
{
    inherited::MeasureItem(Index, Height);
    if (FImageMode)
        Height = std::max(Height, ImageItemHeight);
}

void TkaComboBox::DrawImageItem(int Index, TRect Rect, TOwnerDrawState State)
{
    // An index outside the list draws empty text with the value 0.
    const bool Exists = Index >= 0 && Index < Items()->Count();
    const std::string Text = Exists ? Items()->Strings(Index) : std::string();
    const intptr_t Other = Exists ? ObjectAsValue(Items()->Objects(Index)) : 0;
    // The slots hold values, not objects: without a bound object nothing paints a swatch.
    DrawFieldItem(Canvas(), Rect, FBinding.Object(), Other, true, State, Text, Index, FBinding.Id(), FBinding.Kind());
}

void TkaComboBox::DropDown()
{
    FDropping = true;
    FCancelled = false;
    // The list is reloaded each time it opens, so it lists what the object offers at that moment.
    LoadItems();
    inherited::DropDown();
}

void TkaComboBox::CloseUp()
{
    FDropping = false;
    // A cancelled choice reloads the object's value; any other close writes the chosen item.
    if (FCancelled)
        Reload();
    else
        Commit();
    // Until the next DropDown clears it, a further close-up counts as cancelled and only reloads.
    FCancelled = true;
    inherited::CloseUp();
}

void TkaComboBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE)
        FCancelled = true;
    inherited::KeyDown(Key, Shift);
}

void TkaComboBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_SetObject: SetObject(TOMSetObject{Message}.Obj()); break;
    case OM_StoreEdit: Commit(); break;
    case OM_DataChanged:
        // While the list is open the user is choosing: closing it reloads the list anyway.
        if (FBinding.Concerns(Message) && !FDropping)
            Reload();
        break;
    case OM_StatusDirty: Reselect(); break;
    case CN_COMMAND:
        // CBN_SELENDCANCEL marks the choice as cancelled before the usual handling.
        if (TWMCommand{Message}.NotifyCode() == CBN_SELENDCANCEL)
            FCancelled = true;
        inherited::Dispatch(Message);
        break;
    case CB_SHOWDROPDOWN:
        inherited::Dispatch(Message);
        // WParam 0 hides the list; OnNotDropped fires after the inherited handling of that
        // request.
        if (Message.WParam == 0)
            Fire(OnNotDropped, this);
        break;
    case WM_CHAR:
        // Typing does not pick items.
        if (Style() != csDropDownList && Style() != csOwnerDrawFixed)
            inherited::Dispatch(Message);
        break;
    // A context-menu request is left to the usual handling: the system has no field menu
    // to show in its place, so taking the request would only hide the parent's menu.
    default:
        // Broadcast object messages not handled above stop here and are not passed to the
        // inherited handler.
        if (!IsBroadcastObjMessage(Message.Msg))
            inherited::Dispatch(Message);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// TkaCheckBox

TkaCheckBox::TkaCheckBox(TComponent* AOwner) : TkCheckBox(AOwner), FBinding(this, FK_Bool) {}

void TkaCheckBox::BeforeDestruction()
{
    FBinding.Release();
    inherited::BeforeDestruction();
}

void TkaCheckBox::SetObject(TTarnObject* Obj)
{
    if (FBinding.Bind(Obj))
        FieldBound();
}

void TkaCheckBox::ShowField(TTarnObject* Obj)
{
    FBinding.Bind(Obj);
    FieldBound();
}

void TkaCheckBox::FieldBound()
{
    const TCounterGuard Guard = FBinding.Showing();
    ShowValue();
    Fire(OnDataChanged, this);
}

void TkaCheckBox::ShowChecked(bool Value)
{
    // While the box is being built only its state can be set.
    if (ComponentState().Contains(csLoading))
        SetState(Value ? cbChecked : cbUnchecked);
    else
        SetChecked(Value);
}

void TkaCheckBox::ShowValue()
{
    if (!FBinding.Object())
        return;
    const auto V = static_cast<uint32_t>(FBinding.Value());
    const TCounterGuard Guard = FBinding.Showing();
    // Only bit FBitOffset % 32 of the value is shown: an offset of 35 shows bit 3.
    ShowChecked(((V >> (FBitOffset % 32)) & 1) != 0);
}

void TkaCheckBox::WriteState(bool Checked)
{
    // With FBitOffset 3 the mask is 0x8: ticking a word holding 0x5 writes 0xD, unticking 0xD
    // writes 0x5.
    const uint32_t Mask = uint32_t(1) << (FBitOffset % 32);
    switch (FBinding.Kind()) {
    case FK_Bool: {
        int64_t Value = Checked ? 1 : 0;
        FBinding.Write(&Value);
        break;
    }
    case FK_Byte:
    case FK_Word:
    case FK_LongWord: {
        const auto Old = static_cast<uint32_t>(FBinding.Value());
        int64_t Value = Checked ? (Old | Mask) : (Old & ~Mask);
        FBinding.Write(&Value);
        break;
    }
    case Fk_LongBits: {
        // A bit-set field takes the bits to change, not a whole value.
        TBitsChange Change{static_cast<uint8_t>(Checked ? 1 : 0), Mask};
        FBinding.Write(&Change);
        break;
    }
    // Other field kinds write nothing.
    default: break;
    }
}

void TkaCheckBox::Click()
{
    if (FBinding.IsShowing())
        return;
    // The click's new state is read first, then the box is set back under the guard so this reset
    // does not come back into Click as a write.
    const bool NewState = Checked();
    {
        // The box shows the object's value, not the click: the object's notice sets it.
        const TCounterGuard Guard = FBinding.Showing();
        ShowChecked(!NewState);
    }
    // An unbound box keeps its old state, since nothing writes and no notice follows.
    if (FBinding.Object())
        WriteState(NewState);
    inherited::Click();
}

void TkaCheckBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_DataChanged:
        // OM_DataChanged refreshes only for the bound field, while OM_StatusDirty always
        // refreshes.
        if (!FBinding.Concerns(Message))
            break;
        ShowValue();
        Fire(OnDataChanged, this);
        break;
    case OM_StatusDirty:
        ShowValue();
        Fire(OnDataChanged, this);
        break;
    default:
        if (!IsBroadcastObjMessage(Message.Msg))
            inherited::Dispatch(Message);
        break;
    }
}

// ---------------------------------------------------------------------------------------

void BindTrnSkinControl(TControl* Control, TTarnObject* Obj)
{
    // Any other control is returned from untouched, without the enabling step below.
    if (auto* Check = dynamic_cast<TkaCheckBox*>(Control))
        Check->SetObject(Obj);
    else if (auto* Combo = dynamic_cast<TkaComboBox*>(Control))
        Combo->SetObject(Obj);
    else if (auto* Edit = dynamic_cast<TkaEdit*>(Control))
        Edit->SetObject(Obj);
    else
        return;
    // Only enabled controls are touched, so a control already disabled stays disabled whatever
    // IsEditingAllowed says.
    if (!Control->ComponentState().Contains(csDestroying) && Control->Enabled())
        Control->SetEnabled(IsEditingAllowed());
}

bool DrawFieldItem(TCanvas* Canvas, TRect& Rect, TTarnObject* Painter, intptr_t Other, bool Fill,
                   TOwnerDrawState State, const std::string& Text, int Index, uint32_t FieldId, TSFieldKind FieldKind)
{
    if (Fill)
        Canvas->FillRect(Rect);
    // A square of the row's height less two at the left: a 32-pixel row at Left 0, Top 0 gives the
    // swatch 1, 1, 31, 31.
    const TRect Swatch{Rect.Left + 1, Rect.Top + 1, Rect.Left + Rect.Height() - 1, Rect.Bottom - 1};
    const TColor ItemColour = Canvas->Brush()->Color();
    bool Painted = false;
    TTarnObject* Target = Painter ? Painter->NotifyTarget() : nullptr;
    // The painter's notify target draws the swatch; it gets the item index counted from 1 and the
    // slot value cut to 32 bits.
    if (Target && Target->PaintField(Canvas, Swatch, FieldKind, FieldId, Index + 1, static_cast<int32_t>(Other))) {
        // The frame stands out against the colour the painter left in the brush.
        const TColor SwatchBrush = Canvas->Brush()->Color();
        Canvas->Brush()->SetColor(ContrastFrameColour(ColorToRGB(SwatchBrush), State));
        Canvas->FrameRect({Swatch.Left - 1, Swatch.Top - 1, Swatch.Right + 1, Swatch.Bottom + 1});
        // The text goes on the item's own background.
        Canvas->Brush()->SetColor(ItemColour);
        // Text then starts right of the swatch, 5 pixels on when filling and 1 otherwise; with the
        // swatch above it starts at 36.
        Rect.Left = Swatch.Right + (Fill ? 5 : 1);
        Painted = true;
    }
    if (Fill) {
        Canvas->Font()->SetSize(9);
        // The text is centred vertically in what is left of the row, at size 9.
        const int Top = Rect.Top + (Rect.Height() - Canvas->TextHeight(Text)) / 2;
        Canvas->TextRect(Rect, Rect.Left, Top, Text);
    }
    return Painted;
}

TColor ContrastFrameColour(TColor Colour, TOwnerDrawState State)
{
    const auto C = static_cast<uint32_t>(Colour);
    // Any channel above 192 counts as light and gets a black frame; a dark colour gets white when
    // the item is selected and otherwise is returned unchanged.
    if (GetRValue(C) > 192 || GetGValue(C) > 192 || GetBValue(C) > 192)
        return clBlack;
    if (State.Contains(odSelected))
        return clWhite;
    return Colour;
}
