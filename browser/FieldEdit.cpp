#include "browser/FieldEdit.h"

#include <algorithm>
#include <climits>

#include "Components/skins/controls/kMaskEdit.h"
#include "platform/Application.h"
#include "platform/core/CounterGuard.h"
#include "platform/stdctrls/Mask.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/SConstants.h"

template <class TEditBase>
void TFieldEdit<TEditBase>::BeforeDestruction()
{
    // A drag under way gives back the capture and the cursor, and still announces its
    // steps, to an object the edit no longer hears.
    TTarnObject* Obj = FBinding.Object();
    FBinding.Release();
    if (FDragging)
        EndDragIncrement(Obj);
    TEditBase::BeforeDestruction();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::SetFieldKind(TSFieldKind Value)
{
    FBinding.SetKind(Value);
    this->SetEditMask("");
}

template <class TEditBase>
void TFieldEdit<TEditBase>::SetMyLabel(TCustomLabel* Value)
{
    this->SetReference(FMyLabel, Value);
}

template <class TEditBase>
void TFieldEdit<TEditBase>::SetZeroAsOne(bool Value)
{
    if (FZeroAsOne == Value)
        return;
    FZeroAsOne = Value;
    if (FBinding.Object())
        ShowValue();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::FindUpDown()
{
    TCustomUpDown* Found = nullptr;
    if (TWinControl* P = this->Parent())
        for (int I = 0; I < P->ControlCount() && !Found; ++I) {
            auto* Candidate = dynamic_cast<TCustomUpDown*>(P->Controls(I));
            if (Candidate && Candidate->Associate() == this)
                Found = Candidate;
        }
    this->SetReference(FUpDown, Found);
    if (FUpDown)
        FUpDown->OnChangingEx = [this](TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
            UpDownChangingEx(NewValue, AllowChange);
        };
}

template <class TEditBase>
bool TFieldEdit<TEditBase>::ShowsInteger() const
{
    const TSFieldKind Kind = FBinding.Kind();
    return Kind == FK_Byte || Kind == FK_Word || Kind == FK_SmallInt || Kind == FK_Integer || Kind == FK_LongWord;
}

template <class TEditBase>
int64_t TFieldEdit<TEditBase>::ShownInteger() const
{
    const int32_t Stored = FBinding.Value();
    const int64_t V = FBinding.Kind() == FK_LongWord ? int64_t(static_cast<uint32_t>(Stored)) : Stored;
    return FZeroAsOne ? V + 1 : V;
}

template <class TEditBase>
void TFieldEdit<TEditBase>::ShowOnUpDown(int64_t Shown)
{
    FUpDown->SetPosition(static_cast<int>(std::clamp<int64_t>(Shown, INT32_MIN, INT32_MAX)));
}

template <class TEditBase>
void TFieldEdit<TEditBase>::TextShown()
{
    FShownText = this->Text();
    if (this->Enabled() && FBinding.Object())
        this->SelectAll();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::Increment(int32_t IncX, int32_t IncY)
{
    TakeStep(IncX, IncY);
    // So that the step shows at once.
    if (Application)
        Application->ProcessMessages();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::TakeStep(int32_t IncX, int32_t IncY)
{
    if (TTarnObject* Obj = FBinding.Object())
        if (StepField(Obj, IncX, IncY))
            FIncremented = true;
}

template <class TEditBase>
void TFieldEdit<TEditBase>::ShowUnlessTyping()
{
    if (this->Text() == FShownText)
        ShowValue();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::ObjectChanged(const TMessage& Message)
{
    if (ReloadCoversHandlers()) {
        const TCounterGuard Reload = FBinding.Showing();
        HandleObjectChanged(Message);
    } else {
        HandleObjectChanged(Message);
    }
}

template <class TEditBase>
void TFieldEdit<TEditBase>::HandleObjectChanged(const TMessage& Message)
{
    const bool Matches = FBinding.Concerns(Message);
    switch (Message.Msg) {
    case OM_DataChanged:
        if (!Matches)
            return;
        ShowUnlessTyping();
        Fire(OnDataChanged, this);
        break;
    case OM_DataInc:
        // The field was stepped (the wheel, a drag): the step shows whatever was typed.
        if (!Matches)
            return;
        ShowValue();
        Fire(OnDataChanged, this);
        break;
    case OM_SObjNameChanged:
        // A rename, like a change notice, leaves a name being typed alone.
        if (Matches && FBinding.Kind() == FK_Text && FBinding.Id() == 0)
            ShowUnlessTyping();
        break;
    // A status delivery may come every tick of a live object: it would leave the user no
    // time to type, so it shows the value only over unedited text, as a change notice does.
    case OM_StatusDirty: ShowUnlessTyping(); break;
    default: break;
    }
}

template <class TEditBase>
void TFieldEdit<TEditBase>::VisibleChanged()
{
    if (FMyLabel)
        FMyLabel->SetVisible(this->Visible());
    if (FUpDown)
        FUpDown->SetVisible(this->Visible());
}

template <class TEditBase>
void TFieldEdit<TEditBase>::Notification(TComponent* AComponent, TOperation Operation)
{
    TEditBase::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FMyLabel)
        FMyLabel = nullptr;
    if (AComponent == FUpDown)
        FUpDown = nullptr;
}

template <class TEditBase>
void TFieldEdit<TEditBase>::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_RETURN) {
        Commit();
        Key = 0;
        return;
    }
    if (Key == VK_ESCAPE)
        ShowValue();
    TEditBase::KeyDown(Key, Shift);
}

template <class TEditBase>
void TFieldEdit<TEditBase>::KeyPress(char& Key)
{
    // Enter was taken at key-down; its character would only beep.
    if (Key == '\r') {
        Key = 0;
        return;
    }
    TEditBase::KeyPress(Key);
}

template <class TEditBase>
void TFieldEdit<TEditBase>::DoEnter()
{
    TEditBase::DoEnter();
    this->SelectAll();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::DoExit()
{
    if (CommitsOnExit())
        Commit();
    TEditBase::DoExit();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TEditBase::MouseDown(Button, Shift, X, Y);
    if (Button != mbRight || !FWheelInc)
        return;
    if (this->CanFocus())
        this->SetFocus();
    this->SelectAll();
    FRightDown = true;
    // Held as a left press is: the release comes back here, also off the edit, and a press
    // whose mouse another window takes hears of it.
    this->SetMouseCapture(true);
}

template <class TEditBase>
void TFieldEdit<TEditBase>::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!FRightDown || !FWheelInc) {
        TEditBase::MouseMove(Shift, X, Y);
        return;
    }
    if (FDragging)
        DragIncrement();
    else
        BeginDragIncrement();
}

template <class TEditBase>
bool TFieldEdit<TEditBase>::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (!FWheelInc)
        return TEditBase::DoMouseWheel(Shift, WheelDelta, MousePos);
    // One step per wheel message, whatever its size.
    const int32_t Sign = (WheelDelta > 0) - (WheelDelta < 0);
    if (WheelStepShowsAtOnce())
        Increment(0, Sign);
    else
        TakeStep(0, Sign);
    return true;
}

template <class TEditBase>
void TFieldEdit<TEditBase>::RightButtonUp(TMessage& Message, bool NonClient)
{
    const bool WasDragging = FDragging;
    // The press lets the mouse go before its menu shows; a left button still held keeps it.
    if (!NonClient && !WasDragging && !(TWMMouse{Message}.Keys() & MK_LBUTTON))
        this->SetMouseCapture(false);
    // A drag does not end in the context menu.
    if (NonClient || !WasDragging)
        TEditBase::Dispatch(Message);
    FRightDown = false;
    if (WasDragging)
        EndDragIncrement(FBinding.Object());
}

template <class TEditBase>
void TFieldEdit<TEditBase>::BeginDragIncrement()
{
    FDragging = true;
    this->SetMouseCapture(true);
    Screen->SetCursor(crNone);
    FDragAnchor = Mouse->CursorPos();
}

template <class TEditBase>
void TFieldEdit<TEditBase>::DragIncrement()
{
    const TPoint P = Mouse->CursorPos();
    const TPoint D{P.X - FDragAnchor.X, P.Y - FDragAnchor.Y};
    if (D.X == 0 && D.Y == 0)
        return;
    // The pointer stays where the drag began, so the drag never runs into a screen edge.
    Mouse->SetCursorPos(FDragAnchor);
    if (D.Y != 0)
        Increment(-D.X, -D.Y);
}

template <class TEditBase>
void TFieldEdit<TEditBase>::EndDragIncrement(TTarnObject* Obj)
{
    // Marked first: letting the mouse go tells the edit it lost it, which ends no drag twice.
    FDragging = false;
    this->SetMouseCapture(false);
    Mouse->SetCursorPos(FDragAnchor);
    Screen->SetCursor(this->Cursor());
    // One notice for all the steps.
    if (FIncremented && Obj)
        AnnounceSteps(Obj);
    FIncremented = false;
}

template <class TEditBase>
void TFieldEdit<TEditBase>::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_SetObject: SetObject(TOMSetObject{Message}.Obj()); break;
    case OM_StoreEdit: Commit(); break;
    case OM_DataChanged:
    case OM_DataInc:
    case OM_SObjNameChanged:
    case OM_StatusDirty: ObjectChanged(Message); break;
    case WM_RBUTTONUP: RightButtonUp(Message, false); break;
    case WM_NCRBUTTONUP: RightButtonUp(Message, true); break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The drag's mouse is taken away: it ends as its release would, the pointer shown again.
        if (this->PressCancelled(Message)) {
            FRightDown = false;
            if (FDragging)
                EndDragIncrement(FBinding.Object());
        }
        TEditBase::Dispatch(Message);
        break;
    case CM_VISIBLECHANGED:
        TEditBase::Dispatch(Message);
        VisibleChanged();
        break;
    default:
        // The hub's other notices are none of the edit's business.
        if (!IsBroadcastObjMessage(Message.Msg))
            TEditBase::Dispatch(Message);
        break;
    }
}

template class TFieldEdit<TMaskEdit>;
template class TFieldEdit<TkMaskEdit>;
