#include "browser/SMultiControl.h"

#include <cstdlib>
#include <optional>

#include "Components/xc/XcDrawing.h"
#include "browser/DialogHelpers.h"
#include "browser/Drag.h"
#include "browser/InputBox.h"
#include "browser/trnSkinEdits.h"
#include "platform/Application.h"
#include "platform/core/Events.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/DmxText.h"
#include "tarnobject/core/SConstants.h"

namespace {

// A left-button move beyond this many pixels drags the field.
constexpr int FieldDragThreshold = 5;
// The actions of which a field takes a drop: fetching a reference, or the bit $80.
constexpr uint16_t FieldDropActions = DA_FetchReference | 0x80;
// The bottom and right edges of the design look's frame.
constexpr TColor DesignFrameShadow = static_cast<TColor>(0x808080);

bool IsRealTimeObject(TTarnObject* Obj)
{
    return dynamic_cast<TRealTime*>(Obj) != nullptr;
}

// At shut-down the status list may be gone, or going, before the controls.
void UnsubscribeQuietly(TObject* Listener)
{
    try {
        if (TheStatusList)
            TheStatusList->Unsubscribe(Listener, false);
    } catch (...) {
    }
}

TObjMessage& AsObjMessage(const TMessage& Message)
{
    return static_cast<TObjMessage&>(const_cast<TMessage&>(Message));
}

// A rounded rectangle over the control, in device units for its canvas's clip. The canvas
// draws in the control's coordinates (moved by the window origin when the parent paints
// it, by the viewport origin otherwise): the corners are mapped through both.
HRGN RoundedControlRegion(HDC DC, int Width, int Height, int Corner)
{
    POINT Corners[2] = {{0, 0}, {Width + 1, Height + 1}};
    LPtoDP(DC, Corners, 2);
    return CreateRoundRectRgn(Corners[0].x, Corners[0].y, Corners[1].x, Corners[1].y, Corner, Corner);
}
}

// ---------------------------------------------------------------------------------------
// TTrnControl

TTrnControl::TTrnControl(TComponent* AOwner) : TGraphicControl(AOwner)
{
    IncludeControlStyle(csOpaque);
    IncludeControlStyle(csDisplayDragImage);
    SetBounds(0, 0, 24, 24);
}

void TTrnControl::BeforeDestruction()
{
    // The parent gets its own procedure back, the mouse and the cursor are given back.
    if (FDragging)
        EndDragIncrement();
    Listen(false);
    UnsubscribeQuietly(this);
    FObj = nullptr;
    inherited::BeforeDestruction();
}

void TTrnControl::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    if (Value)
        ExcludeControlStyle(csOpaque);
    else
        IncludeControlStyle(csOpaque);
    Invalidate();
}

void TTrnControl::Listen(bool On)
{
    if (!FObj || !FListenData)
        return;
    if (On)
        AddFieldListener(FObj, this, FFieldKind, static_cast<int32_t>(FFieldId), false);
    else
        RemoveFieldListener(FObj, this, FFieldKind, static_cast<int32_t>(FFieldId));
}

void TTrnControl::SetListenData(bool Value)
{
    if (FListenData == Value)
        return;
    Listen(false);
    FListenData = Value;
    Listen(true);
}

void TTrnControl::SetPushDown(bool Value)
{
    if (FPushDown == Value)
        return;
    FPushDown = Value;
    Fire(OnPushDown, this);
}

void TTrnControl::SetObject(TTarnObject* Obj)
{
    if (Obj == FObj)
        return;
    Listen(false);
    FObj = Obj;
    Listen(true);
    UpdateFieldText();
}

void TTrnControl::UpdateFieldText()
{
    Fire(OnDataChanged, this);
    if (OnGetFF)
        SetCaption(OnGetFF(this, FFieldKind, static_cast<uint8_t>(FFieldId)));
    else if (FObj)
        SetCaption(FObj->GetFieldText(FFieldKind, FFieldId, 0, 0));
    else
        SetCaption("");
}

void TTrnControl::WriteField(void* Data)
{
    if (!FObj)
        return;
    TTarnObject* Obj = FObj;
    FireOrElse(
        OnSetField, [&] { return Obj->SetFieldChecked(true, FFieldKind, FFieldId, Data, 0, 0); }, this, Obj,
        FFieldKind, FFieldId, Data);
}

void TTrnControl::ObjectChanged(const TMessage& Message)
{
    if (FObj && AsObjMessage(Message).Obj == FObj)
        UpdateFieldText();
}

void TTrnControl::Execute(TMessage& Message)
{
    switch (Message.WParam) {
    case 1: Fire(OnExecute, this, TShiftState{}, 1); break;
    case 2: Fire(OnExecute, this, TShiftState{}, 0); break;
    case 0:
    case 4: break;
    default: return;
    }
    // The command was taken by this control.
    Message.Result = reinterpret_cast<intptr_t>(this);
}

// ---- Painting ----

void TTrnControl::Paint()
{
    // In a designer the control shows its background, a 3D frame and the text: no custom
    // drawing and no icon.
    const bool Designing = HasState(this, csDesigning);
    bool DrawDefault = true;
    if (!Designing)
        Fire(OnCustomDraw, this, DrawDefault);
    if (!DrawDefault)
        return;
    TCanvas* C = Canvas();
    std::optional<TXcClipScope> Clip;
    if (FRounding > 0) {
        HRGN Round = RoundedControlRegion(C->Handle(), Width(), Height(), FRounding);
        Clip.emplace(C->Handle(), Round);
        DeleteObject(Round);
    }
    C->SetFont(Font());
    TRect TextRect = FWordWrap ? TRect{FMarginHorizontal, FMarginVertical, Width() - FMarginHorizontal,
                                       Height() - FMarginVertical}
                               : TRect{FMarginHorizontal, 0, Width() - FMarginHorizontal, Height()};
    if (!FTransparent) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(ClientRect());
    }
    if (Designing) {
        TRect Frame = ClientRect();
        Frame3D(C, Frame, clWhite, DesignFrameShadow, 1);
    } else if (OnPaintIcon) {
        TRect R{1, 1, Height() - 2, Height() - 2};
        if (OnPaintIcon(this, R))
            TextRect.Left = R.Right + 1;
    } else if (FAutoPaintIcon) {
        PaintAutoIcon(TextRect);
    }
    PaintText(TextRect);
}

void TTrnControl::PaintAutoIcon(TRect& TextRect)
{
    TTarnObject* Target = FObj ? FObj->NotifyTarget() : nullptr;
    if (!Target)
        return;
    TRect Square{1, 1, Height() - 1, Height() - 1};
    TCanvas* C = Canvas();
    if (!Target->PaintField(C, Square, FFieldKind, FFieldId, 0, 0))
        return;
    Square = {Square.Left - 1, Square.Top - 1, Square.Right + 1, Square.Bottom + 1};
    const TColor Brush = C->Brush()->Color();
    C->Brush()->SetColor(ContrastFrameColour(ColorToRGB(Brush), {}));
    C->FrameRect(Square);
    C->Brush()->SetColor(Brush);
    TextRect.Left = Square.Right + 1;
}

void TTrnControl::PaintText(TRect R)
{
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsClear);
    uint32_t Flags = DrawTextAlignment(FAlignment, false);
    const std::string Text = Caption();
    if (!FWordWrap) {
        C->DrawText(Text, R, Flags | DT_SINGLELINE | DT_VCENTER);
        return;
    }
    Flags |= DT_WORDBREAK;
    // Centred wrapped text shows an "&" as it is.
    if (FAlignment == taCenter)
        Flags |= DT_NOPREFIX;
    TRect Measured = R;
    C->DrawText(Text, Measured, Flags | DT_CALCRECT);
    const int Top = R.Top + (R.Height() - Measured.Height()) / 2;
    TRect Centred{R.Left, Top, R.Right, Top + Measured.Height()};
    C->DrawText(Text, Centred, Flags);
}

// ---- The mouse ----

void TTrnControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The second press of a double click keeps what the double click set.
    if (!Shift.Contains(ssDouble))
        FDoubleClicked = false;
    if (Button == mbRight && FWheelInc)
        FRightDown = true;
    // The right press holds the mouse as the left one does: its release comes back here, also
    // off the control, and a press whose mouse another window takes hears of it.
    if (Button == mbRight)
        SetMouseCapture(true);
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) {
        FLeftDown = true;
        FDownPoint = {X, Y};
    }
    if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt))
        SetPushDown(true);
}

void TTrnControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FRightDown && FWheelInc) {
        // Once running, the steps come through the parent's procedure.
        if (!FDragging)
            BeginDragIncrement();
        return;
    }
    if (FLeftDown && FObj &&
        (std::abs(X - FDownPoint.X) > FieldDragThreshold || std::abs(Y - FDownPoint.Y) > FieldDragThreshold)) {
        FLeftDown = false;
        // The release ends the drag, not a click.
        ExcludeControlState(csClicked);
        BeginDrag(false, FieldDragThreshold);
        return;
    }
    inherited::MouseMove(Shift, X, Y);
}

void TTrnControl::DblClick()
{
    // The platform's and this control's double click handlers may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::DblClick();
    if (!Alive())
        return;
    if (OnDoubleClick)
        OnDoubleClick(this);
    else
        FDoubleClicked = true;
}

void TTrnControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The double click's release handler and the release's own may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Button == mbLeft && FDoubleClicked) {
        FDoubleClicked = false;
        if (OnDoubleClickUp) {
            OnDoubleClickUp(this);
        } else {
            // An entry beyond any number has been refused with its error box; it stops the
            // taking only, the button-up below still runs.
            try {
                TakeKeypadEntry(Shift);
            } catch (const EAbort&) {
            }
        }
        if (!Alive())
            return;
    }
    inherited::MouseUp(Button, Shift, X, Y);
    if (!Alive())
        return;
    if (Button == mbLeft) {
        FLeftDown = false;
        if (FDragging)
            EndDragIncrement();
    }
    SetPushDown(false);
}

void TTrnControl::TakeKeypadEntry(TShiftState Shift)
{
    if (!FDirectInput || !InputHasText(Shift))
        return;
    switch (FFieldKind) {
    case FK_Word: {
        // An entry the word cannot hold is refused as the edits refuse it, not cut to 16 bits,
        // and stays in the keypad: only a number the field takes is used up.
        int64_t V = InputAsInteger(false);
        if (FInputAsPercent ? (V < 0 || V > 100) : (V < 0 || V > 0xFFFF)) {
            ErrorBox("Number is out of range!", "Error", {mbOK});
            return;
        }
        InputConsume();
        if (FInputAsPercent)
            V = ByteOfPercent[static_cast<size_t>(V)] * 257;
        WriteField(&V);
        break;
    }
    case FK_Integer: {
        int64_t Number = InputAsNumber(true);
        WriteField(&Number);
        break;
    }
    case FK_TimeDate: {
        double Time = InputAsDateTime(true);
        WriteField(&Time);
        break;
    }
    default: break;
    }
}

void TTrnControl::RightButtonUp(TMessage& Message)
{
    FDoubleClicked = false;
    // No object menu exists to show in place of the usual handling.
    if (!FDragging)
        inherited::Dispatch(Message);
    FRightDown = false;
    if (FDragging)
        EndDragIncrement();
    // A left button still held keeps the mouse for its own release.
    if (!(TWMMouse{Message}.Keys() & MK_LBUTTON))
        SetMouseCapture(false);
    SetPushDown(false);
    Message.Result = 1;
}

void TTrnControl::BeginDragIncrement()
{
    TWinControl* P = Parent();
    if (!P)
        return;
    FDragging = true;
    FDragAnchor = ClientToScreen({Width() / 2, Height() / 2});
    Mouse->SetCursorPos(FDragAnchor);
    FParentProc = P->WindowProc;
    P->WindowProc = [this](TMessage& Message) { ParentMouseHook(Message); };
    Mouse->SetCapture(P->Handle());
    Screen->SetCursor(crNone);
}

void TTrnControl::ParentMouseHook(TMessage& Message)
{
    // Taken first: ending the drag gives the parent its own procedure back.
    const auto Proc = FParentProc;
    switch (Message.Msg) {
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Cancel mode or another window taking the parent's mouse ends the drag as its release
        // would (a release of this control's own left button only pauses it); the parent
        // still hears of it.
        if (FDragging && PressCancelled(Message) &&
            (Message.Msg == WM_CANCELMODE || TWMCaptureChanged{Message}.NewCapture() != Parent()->Handle()))
            EndRightDrag();
        Proc(Message);
        return;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: EndRightDrag(); break;
    case WM_MOUSEMOVE: DragIncrement(); break;
    default: break;
    }
    if (FParentProc)
        Proc(Message);
}

void TTrnControl::EndRightDrag()
{
    FRightDown = false;
    // This replaces the parent's procedure, and with it the function running now.
    EndDragIncrement();
    // The release never reaches the control itself, which would let the button up.
    SetPushDown(false);
}

void TTrnControl::DragIncrement()
{
    const TPoint P = Mouse->CursorPos();
    const TPoint D{P.X - FDragAnchor.X, P.Y - FDragAnchor.Y};
    if (D.X == 0 && D.Y == 0)
        return;
    // The pointer stays where the drag began, so the drag never runs into a screen edge.
    Mouse->SetCursorPos(FDragAnchor);
    if (D.Y == 0)
        return;
    int32_t IncX = D.X;
    int32_t IncY = -D.Y;
    bool Changed = OnIncrement && OnIncrement(this, IncX, IncY);
    if (!Changed && FObj)
        Changed = FObj->IncFieldChecked(true, FFieldKind, FFieldId, IncX, IncY);
    if (Changed)
        FIncremented = true;
    // So that the step shows at once.
    if (Application)
        Application->ProcessMessages();
}

void TTrnControl::EndDragIncrement()
{
    // Marked first: letting the mouse go tells the parent it lost it, which ends no drag twice.
    FDragging = false;
    TWinControl* P = Parent();
    if (Mouse->Capture() && P && Mouse->Capture() == P->Handle())
        Mouse->SetCapture(nullptr);
    if (P && FParentProc)
        P->WindowProc = FParentProc;
    FParentProc = nullptr;
    Mouse->SetCursorPos(FDragAnchor);
    Screen->SetCursor(Cursor());
    // One notice for all the steps, and the object's change is marked.
    if (FIncremented && FObj)
        FObj->NotifyFieldChanged(FK_Undefined, 0, true);
    FIncremented = false;
}

// ---- Drag and drop ----

void TTrnControl::DoStartDrag(TDragObject*& DragObject)
{
    inherited::DoStartDrag(DragObject);
    if (OnStartDrag || DragObject || !FObj)
        return;
    if (TTarnObject* Target = FObj->NotifyTarget())
        DragObject = New<TSDrag>(Target, FFieldId, FFieldKind);
}

void TTrnControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    if (OnDragOver) {
        inherited::DragOver(Source, X, Y, State, Accept);
        return;
    }
    Accept = false;
    auto* Drag = dynamic_cast<TSDrag*>(Source);
    if (!FObj || !Drag)
        return;
    TDropInfo Info;
    Drag->GetDragInfo(2, Info);
    uint16_t Actions = FDropMask;
    Accept = FObj->CanDrop(Drag->Payload(), Actions, 0, Info) && (Actions & FieldDropActions) != 0;
}

void TTrnControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_DataChanged:
    case OM_DataInc:
    case OM_SObjNameChanged: ObjectChanged(Message); break;
    case OM_SObjExchanged:
        if (FObj && AsObjMessage(Message).Obj == FObj)
            SetObject(TOMExchanged{Message}.NewObj());
        break;
    case OM_Execute: Execute(Message); break;
    case WM_RBUTTONUP: RightButtonUp(Message); break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // A press whose mouse is taken away ends without its click, its drag or its pushed look.
        inherited::Dispatch(Message);
        if (PressCancelled(Message)) {
            FDoubleClicked = false;
            FLeftDown = false;
            FRightDown = false;
            SetPushDown(false);
        }
        break;
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONUP:
        inherited::Dispatch(Message);
        FDoubleClicked = false;
        FLeftDown = false;
        FRightDown = false;
        if (FDragging)
            EndDragIncrement();
        break;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        inherited::Dispatch(Message);
        Invalidate();
        break;
    default:
        // The hub's other notices are none of the control's business.
        if (!IsBroadcastObjMessage(Message.Msg))
            inherited::Dispatch(Message);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// TSMultiControl

void TSMultiControl::BeforeDestruction()
{
    Fire(OnDestroy, this);
    inherited::BeforeDestruction();
}

void TSMultiControl::Assign(TPersistent* Source)
{
    auto* From = dynamic_cast<TSMultiControl*>(Source);
    if (!From) {
        inherited::Assign(Source);
        return;
    }
    SetWordWrap(From->WordWrap());
    SetStatusBits(From->StatusBits());
    SetStatusDataBits(From->StatusDataBits());
    OnRealTimeChanged = From->OnRealTimeChanged;
    SetPushDown(From->PushDown());
    SetBackColor(From->BackColor());
    OnDoubleClick = From->OnDoubleClick;
    OnDoubleClickUp = From->OnDoubleClickUp;
    OnDblClick = From->OnDblClick;
    SetEditAllowed(From->EditAllowed());
    OnGetFF = From->OnGetFF;
    SetListenData(From->ListenData());
    SetDropMask(From->DropMask());
    SetRounding(From->Rounding());
    OnClick = From->OnClick;
    SetBounds(Left(), Top(), From->Width(), From->Height());
    SetAlignment(From->Alignment());
    OnDestroy = From->OnDestroy;
}

void TSMultiControl::SetObject(TTarnObject* Obj)
{
    TTarnObject* Old = BoundObject();
    if (Obj == Old)
        return;
    TTarnObject* Bound = Obj && Obj->AsRealTime() ? Obj->AsRealTime() : Obj;
    inherited::SetObject(Bound);
    if (!IsRealTimeObject(Bound))
        UnsubscribeQuietly(this);
    else if (TheStatusList && Old)
        TheStatusList->Retarget(this, Old, Bound, FStatusBits, FStatusDataBits);
    else if (TheStatusList)
        TheStatusList->Subscribe(Bound, this, FStatusBits, FStatusDataBits);
    bool DoDefault = true;
    if (Bound && OnRealTimeChanged) {
        DoDefault = false;
        OnRealTimeChanged(this, Bound, FStatusBits, FStatusDataBits, DoDefault);
    }
    if (DoDefault)
        ShowFieldText();
}

void TSMultiControl::UpdateFieldText()
{
    if (OnPaintIcon)
        Invalidate();
}

void TSMultiControl::ShowFieldText()
{
    TTarnObject* Obj = BoundObject();
    if (!Obj)
        return;
    if (OnGetFF)
        SetCaption(OnGetFF(this, FieldKind(), static_cast<uint8_t>(FieldId())));
    else if (FieldKind() != FK_Undefined)
        SetCaption(Obj->GetFieldText(FieldKind(), FieldId(), 0, 0));
    else if (OnPaintIcon)
        Invalidate();
}

void TSMultiControl::SetStatusBits(TStBits Value)
{
    if (FStatusBits == Value)
        return;
    const TStBits Old = FStatusBits;
    FStatusBits = Value;
    MaskChanged(Old, true);
}

void TSMultiControl::SetStatusDataBits(TDtBits Value)
{
    if (FStatusDataBits == Value)
        return;
    const TDtBits Old = FStatusDataBits;
    FStatusDataBits = Value;
    MaskChanged(Old, false);
}

void TSMultiControl::MaskChanged(uint32_t OldMask, bool StatusMask)
{
    TTarnObject* Obj = BoundObject();
    if (!Obj || !TheStatusList)
        return;
    if (OldMask == 0)
        TheStatusList->Subscribe(Obj, this, FStatusBits, FStatusDataBits);
    else if (FStatusBits == 0 && FStatusDataBits == 0)
        UnsubscribeQuietly(this);
    else if (StatusMask)
        TheStatusList->SetStatusInterest(this, Obj, FStatusBits);
    else
        TheStatusList->SetDataInterest(this, Obj, FStatusDataBits);
}

void TSMultiControl::StatusDelivered(TMessage& Message)
{
    const TOMStatusDirty Dirty{Message};
    const TStBits Status = Dirty.StatusBits();
    const TDtBits Data = Dirty.DataBits();
    bool DoDefault = !OnRealTimeChanged;
    Fire(OnRealTimeChanged, this, AsObjMessage(Message).Obj, Status, Data, DoDefault);
    if (BoundObject() && DoDefault)
        ShowFieldText();
}

void TSMultiControl::Dispatch(TMessage& Message)
{
    if (Message.Msg == OM_StatusDirty) {
        StatusDelivered(Message);
        return;
    }
    inherited::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------

void BindTrnControl(TControl* Control, TTarnObject* Obj)
{
    auto* Trn = dynamic_cast<TTrnControl*>(Control);
    if (!Trn)
        return;
    Trn->SetObject(Obj && Obj->AsRealTime() ? Obj->AsRealTime() : Obj);
    if (!Trn->ComponentState().Contains(csDestroying) && Trn->Enabled())
        Trn->SetEnabled(IsEditingAllowed());
}
