/*
 * Runs the process's single in-process drag, whose state lives in one static TDragState: the
 * dragged control, its drag object, a hidden capture window, the start point, the threshold and
 * the image list. Begin gets a drag object from the control's start handler, or makes one, and
 * Init then allocates the capture window, whose messages go to the object's WndProc. WndProc turns
 * pointer moves into To, and button releases, Escape or a lost capture into Done. To and Done send
 * CM_DRAG messages to the target. After each send they check that the same drag still runs,
 * because the handlers are the caller's code. Forget and DragControlDestroyed clear the state when
 * the object or a control goes away.
 */
#include "platform/ui/DragDrop.h"

#include <cstdlib>
#include <optional>

#include "platform/ImageList.h"
#include "platform/UtilWindow.h"
#include "platform/ui/Forms.h"

namespace {
// The one drag of the process.
struct TDragState {
    TControl* Control = nullptr;
    TDragObject* Object = nullptr;
    // The hidden window that holds the mouse capture; it is null outside a drag.
    HWND Capture = nullptr;
    TPoint StartPos;
    // Offset of the pointer from the dragged control's top left (dock drags).
    TPoint Grip;
    // How far, in pixels, the pointer must move from StartPos along one axis before the drag
    // starts.
    int Threshold = 0;
    bool Started = false;
    bool Docking = false;
    HCURSOR SavedCursor = nullptr;
    // Set only when the object's list accepted BeginDrag; Done and Forget end it and clear it.
    TDragImageList* Images = nullptr;
};
TDragState Drag;

bool ImagesUsable(TDragImageList* Images)
{
    return Images && Images->Count() > 0;
}
}

// The steps of a drag that need the protected side of controls and drag objects.
class TDragMachine {
public:
    static void Begin(TControl* Control, bool Immediate, int Threshold);
    static void To(TPoint Pos);
    static void Done(bool Drop);
    static void Forget(TDragObject* Object);
    static void ForgetTarget();

private:
    static void Init(TDragObject* Object, bool Immediate, int Threshold);
    static TControl* FindTarget(TPoint Pos, HWND& Handle);
    static bool SendToTarget(TDragMessage Msg);
    static void ReleaseCaptureWindow();
};

void TDragMachine::Begin(TControl* Control, bool Immediate, int Threshold)
{
    // A form may only be dragged to dock.
    if (dynamic_cast<TCustomForm*>(Control) && Control->DragKind() != dkDock)
        throw EInvalidOperation("Cannot drag a form");
    // A drag started while another runs is ignored.
    if (Drag.Object)
        return;
    // The drag takes the mouse from here on; a pressed control must not stay pressed.
    if (Control->ControlState().Contains(csLButtonDown)) {
        TPoint P = Control->ScreenToClient(Mouse->CursorPos());
        Control->Perform(WM_LBUTTONUP, 0, PointToLParam(P));
    }
    // A negative threshold takes the mouse's default.
    if (Threshold < 0)
        Threshold = Mouse->DragThreshold();
    // Set before the start handler runs: if that handler starts a drag of another control,
    // Drag.Control names that one and this start gives way to it.
    Drag.Control = Control;
    TDragObject* Object = nullptr;
    if (Control->DragKind() == dkDrag) {
        Control->DoStartDrag(Object);
        if (Drag.Control != Control)
            return;
        if (!Object)
            Object = New<TDragControlObjectEx>(Control);
        Drag.Docking = false;
    } else {
        TDragDockObject* Dock = nullptr;
        Control->DoStartDock(Dock);
        if (Drag.Control != Control)
            return;
        if (!Dock)
            Dock = New<TDragDockObjectEx>(Control);
        Object = Dock;
        Drag.Docking = true;
    }
    // The start's handler may have disabled or hidden the control, or a parent: the drag ends
    // before it moves, and the control hears the end as for any drag.
    const bool Off = !Control->ShownAndEnabled();
    // A control switched off is never moved, only ended at once.
    Init(Object, Immediate && !Off, Threshold);
    if (Off)
        Done(false);
}

void TDragMachine::Init(TDragObject* Object, bool Immediate, int Threshold)
{
    Drag.Object = Object;
    // An object handed in by the application may be reused, so its state from an earlier drag is
    // reset.
    Object->FDragTarget = nullptr;
    Object->FDragHandle = nullptr;
    Object->FCancelling = false;
    Object->FDropped = false;
    Drag.StartPos = Mouse->CursorPos();
    Object->FDragPos = Drag.StartPos;
    Drag.Threshold = Threshold;
    Drag.Started = false;
    // Kept so that Done can put the cursor back.
    Drag.SavedCursor = GetCursor();
    Drag.Images = nullptr;
    // For a control with neither a parent nor a window, the grip keeps its earlier value.
    if (Drag.Control->Parent() || dynamic_cast<TWinControl*>(Drag.Control)) {
        TPoint Origin = Drag.Control->ClientToScreen({0, 0});
        Drag.Grip = {Drag.StartPos.X - Origin.X, Drag.StartPos.Y - Origin.Y};
    }
    // Once Drag.Object is cleared, late messages go to the default procedure for as long as
    // Drag.Capture still names the window.
    Drag.Capture = AllocateHWnd([](TMessage& Message) {
        if (Drag.Object)
            Drag.Object->WndProc(Message);
        else if (Drag.Capture)
            DefaultUtilWindowProc(Drag.Capture, Message);
    });
    SetCapture(Drag.Capture);
    if (Immediate)
        To(Drag.StartPos);
}

// A dock drag walks up from the kit window under the point to the first dock site that is neither
// the dragged control nor inside it. Any other drag climbs to the nearest window bound to a
// control and asks it through dmFindTarget.
TControl* TDragMachine::FindTarget(TPoint Pos, HWND& Handle)
{
    Handle = nullptr;
    if (Drag.Docking) {
        for (TWinControl* Site = FindKitWindow(Pos); Site; Site = Site->Parent()) {
            auto* Dragged = dynamic_cast<TWinControl*>(Drag.Control);
            if (Site->DockSite() && Site != Drag.Control && !(Dragged && Dragged->ContainsControl(Site))) {
                Handle = Site->Handle();
                return Site;
            }
        }
        return nullptr;
    }
    HWND Wnd = WindowFromPoint(POINT{Pos.X, Pos.Y});
    while (Wnd && !FindControl(Wnd))
        Wnd = GetParent(Wnd);
    Handle = Wnd;
    return reinterpret_cast<TControl*>(DragMessage(Wnd, dmFindTarget, Drag.Object, nullptr, Pos));
}

bool TDragMachine::SendToTarget(TDragMessage Msg)
{
    TDragObject* Object = Drag.Object;
    // Without a target or a window there is no answer, and this counts as refusal.
    if (!Object || !Object->FDragTarget)
        return false;
    TDragRec Rec;
    Rec.Pos = Object->FDragPos;
    Rec.Source = Object;
    Rec.Target = Object->FDragTarget;
    Rec.Docking = Drag.Docking;
    if (!Object->FDragHandle)
        return false;
    return SendMessageA(Object->FDragHandle, CM_DRAG, Msg, reinterpret_cast<LPARAM>(&Rec)) != 0;
}

void TDragMachine::To(TPoint Pos)
{
    TDragObject* Object = Drag.Object;
    if (!Object || Object->FCancelling)
        return;
    // For example, with Threshold 5 and a start at (100,100), a move to (103,104) is ignored and a
    // move to (105,100) starts the drag. Once the drag has started, every move goes through.
    if (!Drag.Started && std::abs(Drag.StartPos.X - Pos.X) < Drag.Threshold &&
        std::abs(Drag.StartPos.Y - Pos.Y) < Drag.Threshold)
        return;
    HWND TargetHandle = nullptr;
    TControl* Target = FindTarget(Pos, TargetHandle);
    if (!Drag.Started) {
        Drag.Started = true;
        TDragImageList* Images = Object->GetDragImages();
        if (ImagesUsable(Images) && Images->BeginDrag(GetDesktopWindow(), Pos.X, Pos.Y))
            Drag.Images = Images;
    }
    Object->FDragPos = Pos;
    // With Grip (10,5), a pointer at (200,300) and an 80x40 control, the dock rect is 80x40 at
    // (190,295).
    if (auto* Dock = dynamic_cast<TDragDockObject*>(Object))
        Dock->FDockRect = Bounds(Pos.X - Drag.Grip.X, Pos.Y - Drag.Grip.Y, Drag.Control->Width(), Drag.Control->Height());
    // The old target hears the leave through its own handle, before the handle is switched to the
    // new target.
    if (Target != Object->FDragTarget) {
        SendToTarget(dmDragLeave);
        if (Drag.Object != Object)
            return;
        Object->FDragTarget = Target;
        Object->FDragHandle = TargetHandle;
        SendToTarget(dmDragEnter);
        if (Drag.Object != Object)
            return;
        // The target's handlers are the caller's code and may free it: a freed target is
        // forgotten by the drag (DragControlDestroyed), and so here.
        Target = Object->FDragTarget;
    }
    if (Target)
        Object->FDragTargetPos = Target->ScreenToClient(Pos);
    bool Accepted = SendToTarget(dmDragMove);
    if (Drag.Object != Object)
        return;
    Target = Object->FDragTarget;
    if (Drag.Images) {
        // The image shows over empty space, over targets that ask for it, or always when the
        // object says so.
        bool Shown = !Target || Target->ControlStyle().Contains(csDisplayDragImage) || Object->AlwaysShowDragImages();
        if (Shown)
            Drag.Images->ShowDragImage();
        else
            Drag.Images->HideDragImage();
        Drag.Images->DragMove(Pos.X, Pos.Y);
    }
    SetCursor(CursorHandle(Object->GetDragCursor(Accepted, Pos.X, Pos.Y)));
}

void TDragMachine::ReleaseCaptureWindow()
{
    // Cleared before the release, so that messages the window gets while it goes are not forwarded
    // through it.
    HWND Capture = Drag.Capture;
    Drag.Capture = nullptr;
    if (!Capture)
        return;
    // A capture that another window has taken is left alone.
    if (GetCapture() == Capture)
        ReleaseCapture();
    DeallocateHWnd(Capture);
}

void TDragMachine::Done(bool Drop)
{
    TDragObject* Object = Drag.Object;
    if (!Object || Object->FCancelling)
        return;
    // Set first, so that To and a nested Done called from the handlers below return at once.
    Object->FCancelling = true;
    Object->FDropped = Drop;
    ReleaseCaptureWindow();
    if (Drag.Images) {
        Drag.Images->EndDrag();
        Drag.Images = nullptr;
    }
    SetCursor(Drag.SavedCursor);
    TControl* Target = Object->FDragTarget;
    // The position is given in the target's client coordinates, or in screen coordinates when
    // there is no target.
    TPoint TargetPos = Target ? Target->ScreenToClient(Object->FDragPos) : Object->FDragPos;
    // The target's handlers and the end's are the caller's code: one may free the dragged
    // control (the form holding both, say), which then hears of the end no more.
    TControl* Control = Drag.Control;
    std::optional<TLifeFlag::TWatch> ControlWatch;
    if (Control)
        ControlWatch = Control->LifeWatch();
    const auto ControlLives = [&] { return ControlWatch && (*ControlWatch)(); };
    bool Accepted = false;
    // Only a drag that has started has told a target it entered.
    if (Target && Drag.Started) {
        const TLifeFlag::TWatch TargetAlive = Target->LifeWatch();
        // The target hears the drag leave in any case; its answer and Drop decide.
        Accepted = SendToTarget(dmDragLeave) && Drop;
        if (Accepted)
            SendToTarget(dmDragDrop);
        // A target freed by its own handling is named to no one.
        if (!TargetAlive())
            Target = nullptr;
    }
    // A dock drag dropped where no site accepts it floats a docked control at the last dock rect.
    if (Drag.Docking && Drop && Drag.Started && !Accepted && ControlLives() && Control->HostDockSite())
        Control->ManualFloat(static_cast<TDragDockObject*>(Object)->FDockRect);
    // The state is cleared before the end handlers run, so that one of them may start a new drag.
    Drag.Object = nullptr;
    Drag.Control = nullptr;
    Drag.Started = false;
    Drag.Docking = false;
    // Read before Finished, which may free the object.
    bool FreeIt = Object->FreedByDrag();
    // A control's own drag object tells its control through Finished; the control that
    // started a drag with an application's object hears of the end here.
    const bool ControlObject = Is<TBaseDragControlObject>(Object);
    // A control's object reports through its control's DoEndDrag, so it is skipped once the
    // control is freed.
    if (!ControlObject || ControlLives())
        Object->Finished(Accepted ? Target : nullptr, TargetPos.X, TargetPos.Y, Accepted);
    if (!ControlObject && ControlLives())
        Control->DoEndDrag(Accepted ? Target : nullptr, TargetPos.X, TargetPos.Y);
    if (FreeIt)
        Object->Free();
}

void TDragMachine::ForgetTarget()
{
    // Callers must check that a drag runs; Drag.Object is used without a test.
    Drag.Object->FDragTarget = nullptr;
    Drag.Object->FDragHandle = nullptr;
}

void TDragMachine::Forget(TDragObject* Object)
{
    // Only the running drag's object matters. Nothing is sent, and neither Finished nor DoEndDrag
    // runs.
    if (Drag.Object != Object)
        return;
    Drag.Object = nullptr;
    Drag.Control = nullptr;
    Drag.Started = false;
    if (Drag.Images) {
        Drag.Images->EndDrag();
        Drag.Images = nullptr;
    }
    ReleaseCaptureWindow();
}

void BeginControlDrag(TControl* Control, bool Immediate, int Threshold)
{
    TDragMachine::Begin(Control, Immediate, Threshold);
}

void DragControlDestroyed(TControl* Control)
{
    // The dragged control going away cancels the drag; a target going away is only forgotten.
    if (Drag.Control == Control) {
        DragDone(false);
        return;
    }
    if (Drag.Object && Drag.Object->DragTarget() == Control)
        TDragMachine::ForgetTarget();
}

TDragObject* ActiveDragObject()
{
    return Drag.Object;
}

TControl* DragControl()
{
    return Drag.Control;
}

bool DragStarted()
{
    return Drag.Started;
}

void DragTo(TPoint Pos)
{
    TDragMachine::To(Pos);
}

void DragDone(bool Drop)
{
    TDragMachine::Done(Drop);
}

intptr_t DragMessage(HWND Handle, TDragMessage Msg, TDragObject* Source, TControl* Target, TPoint Pos)
{
    // With no window, the answer is 0, which FindTarget reads as no target.
    if (!Handle)
        return 0;
    TDragRec Rec;
    Rec.Pos = Pos;
    Rec.Source = Source;
    Rec.Target = Target;
    Rec.Docking = false;
    return SendMessageA(Handle, CM_DRAG, Msg, reinterpret_cast<LPARAM>(&Rec));
}

// ---------------------------------------------------------------------------------------

TDragObject::~TDragObject()
{
    // An object freed in the middle of a drag ends that drag silently.
    TDragMachine::Forget(this);
}

TCursor TDragObject::GetDragCursor(bool Accepted, int, int)
{
    return Accepted ? crDrag : crNoDrop;
}

void TDragObject::HideDragImage()
{
    if (TDragImageList* Images = GetDragImages())
        Images->HideDragImage();
}

void TDragObject::ShowDragImage()
{
    if (TDragImageList* Images = GetDragImages())
        Images->ShowDragImage();
}

void TDragObject::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOUSEMOVE: {
        // The pointer position comes in the capture window's client coordinates and is turned into
        // screen coordinates.
        const TPoint Client = TWMMouse{Message}.Pos();
        POINT P{Client.X, Client.Y};
        ClientToScreen(Drag.Capture, &P);
        DragTo({P.x, P.y});
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: DragDone(true); break;
    case WM_CAPTURECHANGED:
        // A capture moved to the drag's own window, or lost while the drag is ending, does not
        // cancel it.
        if (!FCancelling && TWMCaptureChanged{Message}.NewCapture() != Drag.Capture)
            DragDone(false);
        break;
    case CN_KEYDOWN:
    case CN_KEYUP:
        // Escape cancels only on key down. Pressing or releasing Ctrl repeats the move at the same
        // place, so that the target and the cursor can answer again.
        if (Message.WParam == VK_ESCAPE && Message.Msg == CN_KEYDOWN) {
            DragDone(false);
            Message.Result = 1;
        } else if (Message.WParam == VK_CONTROL) {
            DragTo(FDragPos);
            Message.Result = 1;
        }
        break;
    default:
        if (Drag.Capture)
            DefaultUtilWindowProc(Drag.Capture, Message);
        break;
    }
}

void TBaseDragControlObject::Finished(TObject* Target, int X, int Y, bool)
{
    // Accepted is not used; the control learns the outcome from Target.
    EndDrag(Target, X, Y);
}

void TBaseDragControlObject::EndDrag(TObject* Target, int X, int Y)
{
    FControl->DoEndDrag(Target, X, Y);
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int)
{
    return Accepted ? Control()->DragCursor() : crNoDrop;
}

TDragImageList* TDragControlObject::GetDragImages()
{
    return Control()->GetDragImages();
}

void TDragDockObject::EndDrag(TObject* Target, int X, int Y)
{
    // A dock object reports to its control through DoEndDock instead of DoEndDrag.
    Control()->DoEndDock(Target, X, Y);
}
