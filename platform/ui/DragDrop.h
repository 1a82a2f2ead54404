// The toolkit's own drag and drop, inside the process: a drag object travels from the
// control that started the drag to the controls under the pointer, which are asked
// through CM_DRAG (dmDragEnter, dmDragMove, dmDragLeave, dmDragDrop, dmFindTarget)
// whether they accept it.
//
// A drag starts with TControl::BeginDrag. The control's OnStartDrag may hand in a drag
// object of its own (a TDragObject the caller made; it usually frees itself in Finished);
// otherwise the control is dragged with a TDragControlObjectEx that the drag frees. While
// the drag runs, a hidden window holds the mouse capture and turns pointer moves into
// DragTo, a button release into DragDone(true), Escape and a lost capture into
// DragDone(false). Tests drive the same two functions.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ControlMessages.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

class TDragImageList;

class TDragObject : public TObject {
    TARN_CLASS(TDragObject, TObject)
public:
    ~TDragObject() override;

    // Where the pointer is (screen), the control it is over (nil for none) and the same
    // point in that control's client coordinates.
    TPoint DragPos() const { return FDragPos; }
    TControl* DragTarget() const { return FDragTarget; }
    TPoint DragTargetPos() const { return FDragTargetPos; }
    HWND DragHandle() const { return FDragHandle; }
    // True once the drag is ending (dropped or cancelled).
    bool Cancelling() const { return FCancelling; }
    bool Dropped() const { return FDropped; }
    // Shows the drag image even over windows that do not display one.
    bool AlwaysShowDragImages() const { return FAlwaysShowDragImages; }
    void SetAlwaysShowDragImages(bool Value) { FAlwaysShowDragImages = Value; }

    // The cursor over a target that accepts (or refuses) the drag.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // The images shown under the pointer; nil shows none.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    virtual std::string GetName() { return ClassName(); }
    virtual void HideDragImage();
    virtual void ShowDragImage();
    // The last call of a drag: Target is the control that took the drop (nil when none
    // did). An object may free itself here; the drag never touches it afterwards.
    virtual void Finished(TObject* /*Target*/, int /*X*/, int /*Y*/, bool /*Accepted*/) {}

    // The capture window's messages.
    virtual void WndProc(TMessage& Message);

protected:
    // The drag frees objects that answer true after Finished.
    virtual bool FreedByDrag() const { return false; }

private:
    friend class TDragMachine;

    TPoint FDragPos;
    TControl* FDragTarget = nullptr;
    TPoint FDragTargetPos;
    HWND FDragHandle = nullptr;
    bool FCancelling = false;
    bool FDropped = false;
    bool FAlwaysShowDragImages = false;
};

// A drag object the drag frees at its end.
class TDragObjectEx : public TDragObject {
    TARN_CLASS(TDragObjectEx, TDragObject)
protected:
    bool FreedByDrag() const override { return true; }
};

// A drag that carries a control; the control hears of the end through DoEndDrag.
class TBaseDragControlObject : public TDragObject {
    TARN_CLASS(TBaseDragControlObject, TDragObject)
public:
    explicit TBaseDragControlObject(TControl* AControl) : FControl(AControl) {}

    TControl* Control() const { return FControl; }
    void Finished(TObject* Target, int X, int Y, bool Accepted) override;

protected:
    virtual void EndDrag(TObject* Target, int X, int Y);

private:
    TControl* FControl;
};

class TDragControlObject : public TBaseDragControlObject {
    TARN_CLASS(TDragControlObject, TBaseDragControlObject)
public:
    using TBaseDragControlObject::TBaseDragControlObject;

    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    TDragImageList* GetDragImages() override;
};

// The drag object of a control dragged without one of its own.
class TDragControlObjectEx : public TDragControlObject {
    TARN_CLASS(TDragControlObjectEx, TDragControlObject)
public:
    using TDragControlObject::TDragControlObject;

protected:
    bool FreedByDrag() const override { return true; }
};

// A control dragged to dock into a dock site (a windowed control with DockSite) or to
// float; the site is the target.
class TDragDockObject : public TBaseDragControlObject {
    TARN_CLASS(TDragDockObject, TBaseDragControlObject)
public:
    using TBaseDragControlObject::TBaseDragControlObject;

    // Where the control would land, in screen coordinates.
    TRect DockRect() const { return FDockRect; }
    void SetDockRect(const TRect& Value) { FDockRect = Value; }
    bool Floating() const { return FFloating; }

protected:
    void EndDrag(TObject* Target, int X, int Y) override;

private:
    friend class TDragMachine;

    TRect FDockRect;
    bool FFloating = true;
};

class TDragDockObjectEx : public TDragDockObject {
    TARN_CLASS(TDragDockObjectEx, TDragDockObject)
public:
    using TDragDockObject::TDragDockObject;

protected:
    bool FreedByDrag() const override { return true; }
};

// Starts a drag of Control; TControl::BeginDrag calls it.
void BeginControlDrag(TControl* Control, bool Immediate, int Threshold);
// A control goes away: a drag it started is cancelled, a drag over it forgets it.
void DragControlDestroyed(TControl* Control);
// The running drag: nil when none runs.
TDragObject* ActiveDragObject();
// The control that started the running drag.
TControl* DragControl();
// True once the pointer passed the threshold (or the drag was immediate).
bool DragStarted();
// Moves the drag to a screen point: finds the target, tells the old and the new one,
// and sets the cursor by the answer.
void DragTo(TPoint Pos);
// Ends the drag: with Drop the target (when it accepts) gets the drop; either way the
// drag object hears Finished and the starting control DoEndDrag.
void DragDone(bool Drop);
// Sends a drag message to the window of a control (0 without a window).
intptr_t DragMessage(HWND Handle, TDragMessage Msg, TDragObject* Source, TControl* Target, TPoint Pos);
