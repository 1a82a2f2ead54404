// The controls of the toolkit layer: TControl (anything with bounds on a parent),
// TWinControl (a control with its own window), TGraphicControl (a windowless control
// its parent paints), TCustomControl (a windowed control that paints on a canvas), and
// the mouse.
//
// Declaring a control: a class with TARN_CLASS at the top of its body and a constructor
// taking the owner; it is made with New<T>(Owner) and placed with SetParent. Its message
// methods are a Dispatch switch that passes what it does not handle on:
//
//   class TMyControl : public TCustomControl {
//       TARN_CLASS(TMyControl, TCustomControl)
//   public:
//       explicit TMyControl(TComponent* AOwner) : TCustomControl(AOwner) {}
//   protected:
//       void Paint() override { ... Canvas() ... }
//       void Dispatch(TMessage& Message) override
//       {
//           switch (Message.Msg) {
//           case WM_LBUTTONDOWN: WMLButtonDown(TWMMouse{Message}); break;
//           default: inherited::Dispatch(Message);
//           }
//       }
//   };
//
// Window messages arrive at WindowProc (a replaceable std::function, WndProc by default),
// which pre-processes them and calls Dispatch; what no class handles reaches
// DefaultHandler, which for a windowed control calls the window's original procedure.
// A control that is a standard window (button, edit ...) names the platform's class in
// CreateParams with CreateSubClass and handles the notifications its parent reflects to
// it as CN_COMMAND, CN_NOTIFY, CN_DRAWITEM ...
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"
#include "platform/ui/UiTypes.h"

class TBasicAction;
class TControl;
class TWinControl;
class TCustomForm;
class TDragObject;
class TDragDockObject;
class TDragImageList;
class TPopupMenu;

// Cursors: the built-in ones are negative, crDefault leaves the choice to the control.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSize = -5;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TDragKind : uint8_t { dkDrag, dkDock };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TImeMode : uint8_t {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel,
};

enum TControlStyleItem : uint8_t {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
    csNeedsBorderPaint,
    csParentBackground,
};
using TControlStyle = TSet<TControlStyleItem>;

enum TControlStateItem : uint8_t {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking,
    csRecreating,
};
using TControlState = TSet<TControlStateItem>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockOverEvent =
    std::function<void(TObject* Sender, TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDockDropEvent = std::function<void(TObject* Sender, TDragDockObject* Source, int X, int Y)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// The menus unit, built on this core, installs these when it starts; until then a
// control keeps its popup menu but shows none.
struct TPopupMenuSupport {
    TComponent* (*AsComponent)(TPopupMenu* Menu) = nullptr;
    void (*Popup)(TPopupMenu* Menu, TControl* PopupComponent, TPoint ScreenPos) = nullptr;
    // True when the key is a shortcut of the menu (whose item then ran).
    bool (*IsShortCut)(TPopupMenu* Menu, TWMKey Message) = nullptr;
};
TPopupMenuSupport& PopupMenuSupport();

// Limits of a control's size; 0 means no limit.
class TSizeConstraints : public TPersistent {
    TARN_CLASS(TSizeConstraints, TPersistent)
public:
    void Assign(TPersistent* Source) override;

    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value);
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value);
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value);

    void Apply(int& Width, int& Height) const;

    TNotifyEvent OnChange;

private:
    void Change();

    int FMinWidth = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMaxHeight = 0;
};

class TControl : public TComponent {
    TARN_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    void BeforeDestruction() override;
    void Loaded() override;

    // The message entry of the control. Every window message and every Perform goes
    // through it; a subclass (a skin, a child that watches its parent) may replace it
    // and call the old one for what it does not handle.
    std::function<void(TMessage&)> WindowProc;
    intptr_t Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam);

    // An action that neither its list nor its own handler took reaches the focused
    // control; a control that runs the action, or says whether it is enabled, answers
    // true. The base takes none.
    virtual bool ExecuteAction(TBasicAction*) { return false; }
    virtual bool UpdateAction(TBasicAction*) { return false; }
    intptr_t Perform(TMessage& Message);

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool HasParent() const { return FParent != nullptr; }

    int Left() const { return FLeft; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    // In the control's own coordinates.
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().Width(); }
    void SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
    int ClientHeight() { return ClientRect().Height(); }
    void SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }
    virtual void SetClientSize(int AWidth, int AHeight);
    // The screen position of the client area's top left.
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(TPoint P);
    TPoint ScreenToClient(TPoint P);
    // A rectangle of the client area on the screen, its left edge before its right in either
    // layout (a window laid out right to left maps its client's left edge to the right).
    TRect ClientToScreenRect(const TRect& R);
    TPoint ClientToParent(TPoint P, TWinControl* AParent = nullptr);
    TPoint ParentToClient(TPoint P, TWinControl* AParent = nullptr);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    // The control that stands beside this one by the platform's placing (an up-down by its
    // associate): told (FollowBounds) when this one's window is given other bounds. One at a
    // time; forgotten when it is freed.
    TControl* Follower() const { return FFollower; }
    void SetFollower(TControl* Value) { FFollower = Value; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show();
    void Hide();
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    // Visible and enabled, itself and every parent (of a form holding it, enabled and not put
    // away by a press, see PutAway): a control inside a hidden or disabled panel, or a disabled
    // form, is as off as one hidden or disabled itself.
    bool ShownAndEnabled() const;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    virtual void SetBiDiMode(TBiDiMode Value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);
    bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
    bool UseRightToLeftScrollBar() const { return FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign; }
    // The alignment the control shows its contents with (mirrored for right-to-left).
    virtual TAlignment GetControlsAlignment() { return taLeftJustify; }

    // Caption and Text are one string: for a windowed control with a window, the window's text.
    std::string Text();
    void SetText(const std::string& Value);
    std::string Caption() { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }

    // "short|long": the part before the bar shows in the hint window.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);

    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    // The topic of the application's help that belongs to the control; 0 for none.
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    TDragMode DragMode() const { return FDragMode; }
    virtual void SetDragMode(TDragMode Value) { FDragMode = Value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }

    // A windowless control captures the mouse through its parent's window.
    bool MouseCapture();
    void SetMouseCapture(bool Value);

    virtual void Invalidate();
    // Paints at once what is invalid.
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();
    // Paints the control into DC with its top left at (X, Y).
    virtual void PaintTo(HDC DC, int X, int Y);

    // The toolkit's drag and drop. Threshold < 0 takes the mouse's drag threshold; an
    // immediate drag starts at once, otherwise once the pointer moved that far.
    void BeginDrag(bool Immediate, int Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    // Docking (only what the system's forms use): the control moves into a dock site or
    // back out to float on its own.
    TWinControl* HostDockSite() const { return FHostDockSite; }
    bool Floating() const { return FHostDockSite == nullptr; }
    virtual void ManualDock(TWinControl* NewDockSite);
    virtual void ManualFloat(const TRect& ScreenRect);
    virtual TDragImageList* GetDragImages() { return nullptr; }
    virtual void DragDrop(TObject* Source, int X, int Y);

    void ScaleBy(int M, int D) { ChangeScale(M, D); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;
    TContextPopupEvent OnContextPopup;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TStartDockEvent OnStartDock;
    TEndDragEvent OnEndDock;

protected:
    virtual void WndProc(TMessage& Message);
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual void Click();
    // The control this one follows (see SetFollower) went from Was to Now.
    virtual void FollowBounds(const TRect& Was, const TRect& Now);
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    // Passes a wheel turn to the control that should take it (a form: its active control).
    virtual void MouseWheelHandler(TMessage& Message);
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);
    virtual void Resize();
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
    void AdjustSize();
    virtual void ChangeScale(int M, int D);

    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void DragCanceled() {}
    virtual void DoStartDock(TDragDockObject*& DragObject);
    virtual void DoEndDock(TObject* Target, int X, int Y);
    virtual void DoDock(TWinControl* NewDockSite, TRect& ARect);

    virtual void FontChanged();
    // For painting by the parent: the device context of the parent's window, its origin
    // moved to this control and clipped to it.
    virtual HDC GetDeviceContext(HWND& WindowHandle);
    // Repaints the part of the parent under this control.
    void InvalidateControl(bool IsVisible, bool IsOpaque);
    // The parent lays its children out again after this one moved.
    void RequestAlign();
    // Remembers where the control stands inside its parent, which its anchors keep.
    void UpdateAnchorRules();
    virtual void VisibleChanging() {}
    void SendCancelMode(TControl* Sender);
    // Whether a message ends a press without its release: WM_CANCELMODE, or WM_CAPTURECHANGED
    // for the mouse taken by another window (not let go by the control's own release).
    bool PressCancelled(TMessage& Message);

    void IncludeControlState(TControlStateItem Item) { FControlState.Include(Item); }
    void ExcludeControlState(TControlStateItem Item) { FControlState.Exclude(Item); }
    void IncludeControlStyle(TControlStyleItem Item) { FControlStyle.Include(Item); }
    void ExcludeControlStyle(TControlStyleItem Item) { FControlStyle.Exclude(Item); }

    // The bounds without alignment, notification or repaint (the parent's layout).
    void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // The control, a form, goes out of the user's reach (hidden, minimised) or comes back.
    void PutAway(bool Away);

    // The text of a windowless control, and of a windowed one while it has no window.
    std::string FText;
    bool FIsAligning = false;

private:
    friend class TWinControl;
    friend class TControlCanvas;
    friend class TDragMachine;
    friend class TBaseDragControlObject;
    friend class TDragDockObject;

    void WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double);
    void WMMouseMove(TWMMouse Message);
    void WMMouseWheel(TMessage& Message);
    void WMContextMenu(TMessage& Message);
    void CMMouseWheel(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMParentShowHintChanged(TMessage& Message);
    void CMParentBiDiModeChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);
    void CMHitTest(TMessage& Message);
    void CMDrag(TCMDrag Message);
    void DoDragMsg(TCMDrag Message);
    void FontChange(TObject* Sender);
    void BeginAutoDrag();
    void LetGoOfTheMouseIfOff();
    bool DragsFromInside();
    bool PressRunsInside();

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    // Distances kept by the anchors: from the parent's left and top edges, from its right
    // and bottom edges, and the centre for an axis with neither edge anchored.
    TRect FAnchorBounds;
    TSize FAnchorParentSize;
    bool FAnchorRulesValid = false;
    std::unique_ptr<TSizeConstraints, TObjectDeleter> FConstraints;
    bool FAutoSize = false;
    TControl* FFollower = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    // A form hidden or minimised while a press in it ran: the press is cut.
    bool FPutAwayInPress = false;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    bool FParentFont = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;
    int FHelpContext = 0;
    TCursor FCursor = crDefault;
    int FWheelAccumulator = 0;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    TCursor FDragCursor = crDrag;
    TWinControl* FHostDockSite = nullptr;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState FControlState;
};

// What a windowed control asks of the platform when it makes its window.
struct TCreateParams {
    std::string Caption;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSA WindowClass{};
    std::string WinClassName;
};

// The windows of the toolkit's controls that a print of a control tree under way prints
// itself, after their parent: while one lives, a print of their parent's children (the
// platform's or a skin's) leaves them out. One made inside another stands until it ends.
class TChildWindowsPrintedApart {
public:
    explicit TChildWindowsPrintedApart(std::vector<HWND> Windows) : FWindows(std::move(Windows)), FOuter(FCurrent)
    {
        FCurrent = this;
    }
    ~TChildWindowsPrintedApart() { FCurrent = FOuter; }
    TChildWindowsPrintedApart(const TChildWindowsPrintedApart&) = delete;
    TChildWindowsPrintedApart& operator=(const TChildWindowsPrintedApart&) = delete;

    static bool Contains(HWND Wnd)
    {
        return FCurrent &&
               std::find(FCurrent->FWindows.begin(), FCurrent->FWindows.end(), Wnd) != FCurrent->FWindows.end();
    }

private:
    const std::vector<HWND> FWindows;
    const TChildWindowsPrintedApart* const FOuter;
    static inline const TChildWindowsPrintedApart* FCurrent = nullptr;
};

class TWinControl : public TControl {
    TARN_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    void BeforeDestruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;

    // The window, made on first use (with the windows of the parents). The parent hears of a
    // child's new window while it is made, and its handling may free the control or its form:
    // the making then ends with EAbort, the silent exception, which leaves every caller on the
    // way (a form's Show too) before it touches the freed control.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // Destroys the window (and the children's windows); it is made again when needed.
    void DestroyHandle();
    // Makes the window anew, keeping the control's state.
    void RecreateWnd();
    // A window of another program or toolkit to sit in, instead of a parent control.
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value);
    // Visible, with a window; a parent's hiding leaves its children's value as it was (their windows hide with it).
    bool Showing() const { return FShowing; }

    TRect ClientRect() override;
    TPoint ClientOrigin() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void PaintTo(HDC DC, int X, int Y) override;
    // Paints only this control's own window, not its windowed children, with its top left
    // at (X, Y); answers its frame, whose Left and Top are where its client starts inside the
    // window. Paints nothing without its window.
    TRect PaintWindowTo(HDC DC, int X, int Y);

    // Children: all of them (windowless first, then windowed, each in insertion order),
    // and the windowed ones apart.
    int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    TControl* Controls(int Index) const;
    const std::vector<TWinControl*>& WinControls() const { return FWinControls; }
    // The child windows of the toolkit, each with a watch on its life: a walk whose steps run
    // the caller's handlers (which may free a child, a sibling or this control) goes over this
    // copy and skips a child once its watch reports it gone.
    using TWatchedControl = std::pair<TWinControl*, TLifeFlag::TWatch>;
    std::vector<TWatchedControl> WatchedWinControls() const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(TControl* Control);
    // The child at a client point: visible, enabled (unless allowed otherwise),
    // windowless only (unless allowed otherwise); the last inserted wins.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
    // Hands Message to every child until one answers non-zero.
    void Broadcast(TMessage& Message);
    void NotifyControls(uint32_t Msg);
    void PaintControls(HDC DC, TControl* First);
    // A mouse message of the window that belongs to a windowless child (the one under
    // the pointer, or the one holding the mouse) goes to it; true when it did.
    bool IsControlMouseMsg(TMessage& Message);

    // Layout: aligned children fill the client area in turn; the anchors keep the
    // others' distances to the parent's edges.
    // Moves the children (and what the window shows) by (DeltaX, DeltaY) pixels.
    void ScrollBy(int DeltaX, int DeltaY);
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    void Realign();

    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    TBrush* Brush() const { return FBrush.get(); }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TBevelEdges BevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(TBevelEdges Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelKind BevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool Value) { FDockSite = Value; }
    // The input method while the window has the focus: imDisable takes it from the window,
    // imClose and imOpen close and open it, the others open it in their conversion mode,
    // imDontCare leaves it alone. ImeName, when set, is the description of the IME to
    // switch to while focused; the keyboard layout before it comes back with the focus
    // leaving.
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value);
    const std::string& ImeName() const { return FImeName; }
    void SetImeName(const std::string& Value);

    // Focus and tab order.
    virtual bool CanFocus();
    // A control made of several windows answers for all of them.
    virtual bool Focused();
    virtual void SetFocus();
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    int TabOrder() const;
    void SetTabOrder(int Value);
    // The windowed children in tab order, each followed by its own (depth first).
    void GetTabOrderList(std::vector<TWinControl*>& List);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TDockOverEvent OnDockOver;
    TDockDropEvent OnDockDrop;

protected:
    // Each child window that shows, printed over this window's picture in DC (this window's
    // corner at Corner) where the screen shows it, each on a picture of its own: a control of
    // the toolkit through PrintControl, any other window (a system control's own part, as a
    // combo box's edit) through PrintWindowWithFrame.
    void PrintChildWindowsInto(HDC DC, POINT Corner, LPARAM Flags,
                               const std::function<void(TWinControl*, HDC)>& PrintControl);
    // Each child window that shows, printed whole over this window's client area in DC (the
    // client's corner at the DC's origin) with the print flags Flags, as WM_PRINTCLIENT asks
    // with PRF_CHILDREN.
    void PrintChildWindowsOverClient(HDC DC, LPARAM Flags);
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    virtual void CreateParams(TCreateParams& Params);
    // Makes the window class a superclass of a platform class ("BUTTON", "EDIT" ...):
    // its procedure handles what the control leaves to DefaultHandler.
    void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // Destroys Wnd, the control's window, as the system expects a window of its kind to go.
    virtual void DestroyOwnWindow(HWND Wnd);
    void CreateHandle();
    // Paints the control itself on DC; TCustomControl paints its canvas here.
    virtual void PaintWindow(HDC DC);
    void PaintHandler(TMessage& Message);
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect);
    void AlignControl(TControl* AControl);
    void UpdateControlState();
    void UpdateShowing();
    // Shows or hides the window as Showing says.
    virtual void ShowingChanged();
    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    bool DoKeyDown(TWMKey Message);
    bool DoKeyPress(TWMKey Message);
    bool DoKeyUp(TWMKey Message);
    virtual void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DockDrop(TDragDockObject* Source, int X, int Y);
    HDC GetDeviceContext(HWND& WindowHandle) override;
    void ChangeScale(int M, int D) override;
    // The window's frame around the client area, as its style makes it (for the
    // geometry of a control whose window does not exist yet).
    virtual TRect NonClientFrame();
    virtual bool HasMenuBar() { return false; }
    // True when the key is a shortcut of a popup menu up the parents or of the form.
    bool IsMenuKey(TWMKey Message);
    // False when a focus message of the window (WM_SETFOCUS, WM_KILLFOCUS) goes no further:
    // the form refused the control the focus, or the control is being focused in code and
    // loses the focus on the way.
    bool FocusMessagePasses(const TMessage& Message);
    // Re-reads the bounds from the window.
    void UpdateBounds();
    // The window that comes before this control's in z-order among its siblings.
    HWND PrecedingWindow(TWinControl* Control);
    void RemoveFocus(bool Removing);
    // The frame the bevels and BorderWidth take from the client area.
    TRect BevelFrame() const;
    // Draws the bevels the settings ask for, from Outer (window coordinates) inward.
    void DrawBevels(HDC DC, RECT Outer);

    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;

private:
    friend class TControl;
    friend class TCustomForm;
    friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK InitWndProc(HWND, UINT, WPARAM, LPARAM);

    // A press begins in the window: its form, put away by an earlier press, takes it.
    void PressBegins();
    void Insert(TControl* AControl);
    void Remove(TControl* AControl);
    // An auto-sized control not being aligned takes the size its content needs (within its
    // constraints, which CanResize applies after).
    void FitToContent(int& AWidth, int& AHeight);
    void DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect);
    void AlignAnchored(const TRect& Rect);
    void DoControlMsg(HWND ControlHandle, TMessage& Message);
    void WMPaint(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMPrint(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void WMNCCalcSize(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMKeyUp(TMessage& Message);
    void WMCommand(TMessage& Message);
    void WMContextMenuWin(TMessage& Message);
    void WMNotify(TMessage& Message);
    void WMDrawItem(TMessage& Message);
    void WMMeasureItem(TMessage& Message);
    void WMItemMessage(TMessage& Message, UINT CtlId, HWND Item);
    void WMPrintClient(TMessage& Message);
    void WMDeleteItem(TMessage& Message);
    void WMCompareItem(TMessage& Message);
    // Hands a notification to the child control whose window sent it; without a child
    // the window's default handling takes it.
    void ToChildControl(HWND Child, TMessage& Message);
    void CNSysChar(TMessage& Message);
    void CMInvalidate();
    void RecreateAndNotify(uint32_t ChildMessage);
    void CNKeyDown(TMessage& Message);
    void CNChar(TMessage& Message);
    void CNCtlColor(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMVisibleChangedWin(TMessage& Message);
    void CMShowingChanged(TMessage& Message);
    void CMRecreateWnd(TMessage& Message);
    void CMParentCtl3DChanged(TMessage& Message);
    void PaintBevels(HDC DC);
    // Applies ImeMode and ImeName to the focused window; ResetIme gives the keyboard
    // layout back when the focus leaves.
    void SetIme();
    void ResetIme();

    HWND FParentWindow = nullptr;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FWinControls;
    std::vector<TWinControl*> FTabList;
    std::unique_ptr<TBrush, TObjectDeleter> FBrush;
    bool FShowing = false;
    bool FTabStop = false;
    bool FDoubleBuffered = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FDockSite = false;
    TImeMode FImeMode = imDontCare;
    std::string FImeName;
    HKL FLayoutBeforeIme = nullptr;
    bool FImeContextRemoved = false;
    bool FAskingChildForContext = false;
    int FAlignLevel = 0;
    int FBorderWidth = 0;
    TBevelEdges FBevelEdges{beLeft, beTop, beRight, beBottom};
    TBevelCut FBevelInner = bvRaised;
    TBevelCut FBevelOuter = bvLowered;
    TBevelKind FBevelKind = bkNone;
    int FBevelWidth = 1;
    uint16_t FControlId = 0;
};

// A canvas on a control: on demand it takes the device context of the control's window
// (for a windowless control, its parent's, moved and clipped to the control). Contexts
// taken that way go back to the platform when the application is idle.
class TControlCanvas : public TCanvas {
    TARN_CLASS(TControlCanvas, TCanvas)
public:
    ~TControlCanvas() override;

    TControl* Control() const { return FControl; }
    void SetControl(TControl* Value);
    // Gives a context taken on demand back to the platform.
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;
    HWND FWindowHandle = nullptr;
};

// Gives every device context that control canvases took on demand back to the platform.
void FreeDeviceContexts();

// Lends a control canvas, locked, the device context that a paint or draw message hands
// over, for as long as it lives; the canvas lets go of it also when painting throws. A
// caller's handler run meanwhile may free the canvas's Owner, the canvas with it: with an
// Owner given, the canvas is let go only while the owner lives.
class TCanvasOnDC {
public:
    TCanvasOnDC(TControlCanvas* Canvas, HDC DC, const TComponent* Owner = nullptr);
    ~TCanvasOnDC();
    TCanvasOnDC(const TCanvasOnDC&) = delete;
    TCanvasOnDC& operator=(const TCanvasOnDC&) = delete;

    // The owner was freed while the canvas was lent.
    bool OwnerGone() const { return FOwnerAlive && !(*FOwnerAlive)(); }

private:
    TControlCanvas* FCanvas;
    std::optional<TLifeFlag::TWatch> FOwnerAlive;
};

// A windowless control: its parent paints it (Paint, on Canvas) and passes it the mouse.
class TGraphicControl : public TControl {
    TARN_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    void Dispatch(TMessage& Message) override;
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
};

// A windowed control that paints itself on Canvas in Paint.
class TCustomControl : public TWinControl {
    TARN_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    void Dispatch(TMessage& Message) override;
    void PaintWindow(HDC DC) override;
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
};

// The mouse: pointer position, capture, wheel and the drag threshold.
class TMouse {
public:
    TPoint CursorPos() const;
    void SetCursorPos(TPoint Value);
    HWND Capture() const;
    void SetCapture(HWND Value);
    // Pixels the pointer moves from the press before a pending drag starts.
    int DragThreshold() const { return FDragThreshold; }
    void SetDragThreshold(int Value) { FDragThreshold = Value; }
    bool DragImmediate() const { return FDragImmediate; }
    void SetDragImmediate(bool Value) { FDragImmediate = Value; }
    bool MousePresent() const;
    bool WheelPresent() const;
    int WheelScrollLines() const;

private:
    int FDragThreshold = 5;
    bool FDragImmediate = true;
};

extern TMouse* Mouse;

// The control that owns a window of this process, nil for any other window.
TWinControl* FindControl(HWND Handle);
// Whether the control's window, or that of a control it sits in, is being made again.
bool InRecreation(TControl* Control);
// The windowed control under a screen point (its window or a parent window of it).
TWinControl* FindKitWindow(TPoint Pos);
// The control under a screen point, windowless children included.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
// Whether a control is an OLE client site (it holds an OLE object): it answers the
// platform's IOleClientSite through QueryInterface. False for nil.
bool IsOleClientSite(TControl* Control);
// The windowless control holding the mouse capture, else the windowed one.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// Paint draws Place of DC on a picture of its own, whose origin is the place's corner and which
// holds what lies there first, for a control that lets it show through; the picture then goes
// back to its place. A system control may clip its drawing to its client rectangle taken as
// device coordinates (Wine's button does), so a DC whose origin was moved to the place would
// cut it off. A Mirrored picture is laid out right to left, as the screen of a window laid out
// so shows it; so is every picture in a DC laid out right to left, whose Place counts from its
// right edge.
void PaintOnOwnPicture(HDC DC, const RECT& Place, bool Mirrored, const std::function<void(HDC)>& Paint);
// Wnd printed into DC, whose origin is the window's corner, with WM_PRINT and Flags, as the
// screen shows it. Under Wine the system's print of a window leaves its frame's edges out and
// puts the client at the window's corner: the frame of such a window is drawn around the
// client's print. A window that prints its own frame (PrintsOwnFrame: a control of the toolkit,
// a skin's subclass that paints a system window's frame) prints whole, since a frame drawn
// around it would stand in for its own. Nothing else tells such a subclass apart: the window's
// class is the system's, and under Wine its procedure, set against its class's, does not show it.
void PrintWindowWithFrame(HWND Wnd, HDC DC, LPARAM Flags);
// The frame and system scroll bars of Wnd, as the screen shows them, into DC with the
// window's corner at Corner (the system's print under Wine draws neither); false, drawing
// nothing, for a window without a frame or with one left to the system's print. SystemControl:
// the window's default procedure is a system class's, whose theme draws its client edge.
bool DrawFrameAt(HWND Wnd, HDC DC, POINT Corner, bool SystemControl);
// The client of Wnd printed by Default at its place in the DC of Message (a print whose origin
// is the window's corner), with Message's kind and ClientFlags; Message takes the print's result.
// The system's print puts the client at the window's corner.
void PrintClientAtItsPlace(HWND Wnd, TMessage& Message, LPARAM ClientFlags,
                           const std::function<void(TMessage&)>& Default);
// The form a control sits on (nil for none).
TCustomForm* GetParentForm(TControl* Control);
// As GetParentForm, raising EInvalidOperation "Control '<name>' has no parent window".
TCustomForm* ValidParentForm(TControl* Control);
// The parts of a hint text: before and after the first "|".
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);
// The platform cursor of a toolkit cursor (crDefault and unknown ones: the arrow), and
// the list of them, which a program may extend with cursors of its own.
HCURSOR CursorHandle(TCursor Cursor);
void SetCursorHandle(TCursor Cursor, HCURSOR Handle);

// A new control of class T owned by Owner, named, placed at Left, Top in Width x Height
// and put on Parent: how forms and frames built in code place their controls.
template <class T>
T* PlaceControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height)
{
    T* Control = New<T>(Owner);
    Control->SetName(Name);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(Parent);
    return Control;
}
