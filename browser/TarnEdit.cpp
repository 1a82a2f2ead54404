#include "browser/TarnEdit.h"

#include <algorithm>
#include <cstdint>

#include "browser/DialogHelpers.h"
#include "browser/FieldText.h"
#include "platform/Application.h"
#include "platform/CounterGuard.h"
#include "platform/DateTime.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/SConstants.h"

namespace {

constexpr double TenthsPerDay = 864000;

bool IsMaskEditInteger(TSFieldKind Kind)
{
    return Kind == FK_Byte || Kind == FK_Word || Kind == FK_SmallInt || Kind == FK_Integer || Kind == FK_LongWord;
}

// The shared conversion, with the mask edit's own rules for times and tenths of a second
// and without the kinds it has no rule for.
TConversion MaskEditConversion(TSFieldKind Kind, const TNumberRules& Rules, const std::string& Text,
                               TEditValue& Value)
{
    switch (Kind) {
    case FK_CalibrateValue:
    case FK_ProsWord:
    case FK_Guid: return cvStopped;
    case FK_TimeDate:
        // An unreadable time raises the platform's conversion error.
        Value.Real = StrToTime(CompletedTime(Text));
        Value.Data = &Value.Real;
        return cvDone;
    case FK_Pros1000: {
        // Tenths of a second typed as seconds with one decimal, checked like a word of tenths.
        const TConversion R = ConvertFieldText(FK_Word, {Rules.ZeroAsOne, true, false, false}, Text, Value);
        Value.Real = static_cast<double>(Value.Integer) / TenthsPerDay;
        Value.Data = &Value.Real;
        return R;
    }
    default: return ConvertFieldText(Kind, Rules, Text, Value);
    }
}

}

TTarnEdit::TTarnEdit(TComponent* AOwner) : TMaskEdit(AOwner), FBinding(this, FK_Text) {}

void TTarnEdit::BeforeDestruction()
{
    // A drag under way gives back the capture and the cursor, and still announces its steps.
    TTarnObject* Obj = FBinding.Object();
    FBinding.Release();
    if (FDragging)
        EndDragIncrement(Obj);
    inherited::BeforeDestruction();
}

void TTarnEdit::SetFieldKind(TSFieldKind Value)
{
    FBinding.SetKind(Value);
    SetEditMask("");
}

void TTarnEdit::SetMyLabel(TCustomLabel* Value)
{
    SetReference(FMyLabel, Value);
}

void TTarnEdit::SetZeroAsOne(bool Value)
{
    if (FZeroAsOne == Value)
        return;
    FZeroAsOne = Value;
    if (FBinding.Object())
        ShowValue();
}

void TTarnEdit::SetObject(TTarnObject* Obj)
{
    // The same object is registered anew and reloaded: a host binds again to refresh.
    FBinding.Bind(nullptr);
    FBinding.Bind(Obj);
    FindUpDown();
    Show();
    Fire(OnDataChanged, this);
}

void TTarnEdit::FindUpDown()
{
    TCustomUpDown* Found = nullptr;
    if (TWinControl* P = Parent())
        for (int I = 0; I < P->ControlCount() && !Found; ++I) {
            auto* UpDown = dynamic_cast<TCustomUpDown*>(P->Controls(I));
            if (UpDown && UpDown->Associate() == this)
                Found = UpDown;
        }
    SetReference(FUpDown, Found);
    if (FUpDown)
        FUpDown->OnChangingEx = [this](TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
            UpDownChangingEx(NewValue, AllowChange);
        };
}

void TTarnEdit::ShowValue()
{
    const TCounterGuard Guard = FBinding.Showing();
    Show();
}

void TTarnEdit::Show()
{
    if (!FBinding.Object()) {
        SetText("");
    } else if (IsMaskEditInteger(FBinding.Kind())) {
        const int32_t Stored = FBinding.Value();
        const int64_t V = FBinding.Kind() == FK_LongWord ? int64_t(static_cast<uint32_t>(Stored)) : Stored;
        const int64_t Shown = FZeroAsOne ? V + 1 : V;
        if (FUpDown) {
            FUpDown->SetPosition(static_cast<int>(std::clamp<int64_t>(Shown, INT32_MIN, INT32_MAX)));
            SetText(IntToStr(Shown));
        } else if (FZeroAsOne) {
            SetText(IntToStr(Shown));
        } else {
            SetText(FBinding.Text());
        }
    } else {
        SetText(FBinding.Text());
    }
    FShownText = Text();
    if (Enabled() && FBinding.Object())
        SelectAll();
}

void TTarnEdit::Commit()
{
    if (!FBinding.Object() || Text() == FShownText)
        return;
    const std::string Typed = Text();
    TEditValue Value;
    switch (MaskEditConversion(FBinding.Kind(), {FZeroAsOne, FDivBy10Kind, FProsKind, false}, Typed, Value)) {
    case cvDone: break;
    case cvOutOfRange: ErrorBox("Number is out of range!", "Error", {mbOK}); return;
    default: return;
    }
    // Set before the write: the object's change notice then finds the text unedited.
    FShownText = Typed;
    if (!FBinding.Write(Value.Data))
        ShowValue();
}

void TTarnEdit::UpDownChangingEx(int NewValue, bool& AllowChange)
{
    if (FBinding.IsShowing()) {
        AllowChange = false;
        return;
    }
    SetText(IntToStr(NewValue));
    Commit();
    // The edit and the up-down show the object's value now.
    AllowChange = false;
}

void TTarnEdit::ShowUnlessTyping()
{
    if (Text() == FShownText)
        ShowValue();
}

void TTarnEdit::ObjectChanged(const TMessage& Message)
{
    const bool Matches = FBinding.Concerns(Message);
    // OnDataChanged runs inside the reload, so a handler's up-down click is refused.
    const TCounterGuard Guard = FBinding.Showing();
    switch (Message.Msg) {
    case OM_DataChanged:
        if (!Matches)
            return;
        ShowUnlessTyping();
        Fire(OnDataChanged, this);
        break;
    case OM_DataInc:
        if (!Matches)
            return;
        ShowValue();
        Fire(OnDataChanged, this);
        break;
    case OM_SObjNameChanged:
        if (Matches && FBinding.Kind() == FK_Text && FBinding.Id() == 0)
            ShowUnlessTyping();
        break;
    case OM_StatusDirty: ShowUnlessTyping(); break;
    default: break;
    }
}

void TTarnEdit::VisibleChanged()
{
    if (FMyLabel)
        FMyLabel->SetVisible(Visible());
    if (FUpDown)
        FUpDown->SetVisible(Visible());
}

void TTarnEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FMyLabel)
        FMyLabel = nullptr;
    if (AComponent == FUpDown)
        FUpDown = nullptr;
}

void TTarnEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_RETURN) {
        Commit();
        Key = 0;
        return;
    }
    if (Key == VK_ESCAPE)
        ShowValue();
    inherited::KeyDown(Key, Shift);
}

void TTarnEdit::KeyPress(char& Key)
{
    // Enter was taken at key-down; its character would only beep.
    if (Key == '\r') {
        Key = 0;
        return;
    }
    inherited::KeyPress(Key);
}

void TTarnEdit::DoEnter()
{
    inherited::DoEnter();
    SelectAll();
}

void TTarnEdit::DoExit()
{
    Commit();
    inherited::DoExit();
}

void TTarnEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) {
        SelectAll();
        return;
    }
    if (Button != mbRight || !FWheelInc)
        return;
    if (CanFocus())
        SetFocus();
    SelectAll();
    FRightDown = true;
}

void TTarnEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!FRightDown || !FWheelInc) {
        inherited::MouseMove(Shift, X, Y);
        return;
    }
    if (FDragging)
        DragIncrement();
    else
        BeginDragIncrement();
}

bool TTarnEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (!FWheelInc)
        return inherited::DoMouseWheel(Shift, WheelDelta, MousePos);
    if (TTarnObject* Obj = FBinding.Object())
        if (Obj->IncFieldChecked(true, FBinding.Kind(), FBinding.Id(), 0, (WheelDelta > 0) - (WheelDelta < 0)))
            FIncremented = true;
    return true;
}

void TTarnEdit::RightButtonUp(TMessage& Message, bool NonClient)
{
    const bool WasDragging = FDragging;
    // A drag does not end in the context menu.
    if (NonClient || !WasDragging)
        inherited::Dispatch(Message);
    FRightDown = false;
    if (WasDragging)
        EndDragIncrement(FBinding.Object());
}

void TTarnEdit::BeginDragIncrement()
{
    FDragging = true;
    SetMouseCapture(true);
    Screen->SetCursor(crNone);
    FDragAnchor = Mouse->CursorPos();
}

void TTarnEdit::DragIncrement()
{
    const TPoint P = Mouse->CursorPos();
    const TPoint D{P.X - FDragAnchor.X, P.Y - FDragAnchor.Y};
    if (D.X == 0 && D.Y == 0)
        return;
    // The pointer stays where the drag began, so the drag never runs into a screen edge.
    Mouse->SetCursorPos(FDragAnchor);
    if (D.Y == 0)
        return;
    if (TTarnObject* Obj = FBinding.Object())
        if (Obj->IncFieldChecked(true, FBinding.Kind(), FBinding.Id(), -D.X, -D.Y))
            FIncremented = true;
    // So that the step shows at once.
    if (Application)
        Application->ProcessMessages();
}

void TTarnEdit::EndDragIncrement(TTarnObject* Obj)
{
    SetMouseCapture(false);
    Mouse->SetCursorPos(FDragAnchor);
    FDragging = false;
    Screen->SetCursor(Cursor());
    // One notice for all the steps, and the object's change is marked.
    if (FIncremented && Obj)
        Obj->NotifyFieldChanged(FK_Undefined, 0, true);
    FIncremented = false;
}

void TTarnEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_SetObject: SetObject(reinterpret_cast<TTarnObject*>(Message.LParam)); break;
    case OM_StoreEdit: Commit(); break;
    case OM_DataChanged:
    case OM_DataInc:
    case OM_SObjNameChanged:
    case OM_StatusDirty: ObjectChanged(Message); break;
    case WM_RBUTTONUP: RightButtonUp(Message, false); break;
    case WM_NCRBUTTONUP: RightButtonUp(Message, true); break;
    case CM_VISIBLECHANGED:
        inherited::Dispatch(Message);
        VisibleChanged();
        break;
    default:
        // The hub's other notices are none of the edit's business.
        if (!IsBroadcastObjMessage(Message.Msg))
            inherited::Dispatch(Message);
        break;
    }
}

void BindFieldControl(TControl* Control, TTarnObject* Obj)
{
    auto* Edit = dynamic_cast<TTarnEdit*>(Control);
    if (!Edit)
        return;
    Edit->SetObject(Obj);
    if (Edit->Enabled())
        Edit->SetEnabled(IsEditingAllowed());
}
