/*
 * Builds a control hierarchy on Win32 windows. TControl is a windowless control that lives and
 * paints inside its parent's window, TWinControl owns a real window bound to it by a per-process
 * window property, and TGraphicControl and TCustomControl add a canvas for painting. Window
 * messages enter through InitWndProc, then StdWndProc, and pass through WindowProc, WndProc,
 * Dispatch and DefaultHandler. Along the way, windowed parents route mouse messages to windowless
 * children and reflect child-window notifications back as CN_ messages. Layout runs through
 * AlignControl, which places aligned children in bands and moves anchored ones by how much the
 * parent has changed. Windows are made lazily by HandleNeeded, parents first, and destroyed
 * children first; the shared state is the control being created, the windowless capture holder and
 * the canvases holding device contexts.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Application.h"
#include "platform/DragDrop.h"
#include "platform/Forms.h"
#include "platform/UtilWindow.h"

// Global mouse object; MouseInit below points it at MouseInstance during static initialisation.
TMouse* Mouse = nullptr;

namespace {
// The single TMouse object that the global pointer refers to.
TMouse MouseInstance;
// Its constructor runs during static initialisation and sets the global Mouse pointer.
struct TMouseInit {
    TMouseInit() { Mouse = &MouseInstance; }
} MouseInit;

// The control whose window is being made: its window procedure binds the window to it
// at the first message.
thread_local TWinControl* CreationControl = nullptr;
// The windowless control that holds the mouse through its parent's window.
TControl* CaptureControl = nullptr;
// Every canvas that currently holds a device context from CreateHandle; FreeHandle takes a canvas
// out, and FreeDeviceContexts empties the list from the back.
std::vector<TControlCanvas*> CanvasesWithContext;
// Source of ids for child windows; each TWinControl takes the next value.
uint16_t LastControlId = 0;

// A window property that only this process sets names the control of each window.
const char* ControlPropertyName()
{
    // Built on the first call. The process id is formatted as eight hex digits after a fixed
    // prefix, so every window of this process carries the same property name.
    static const std::string Name = [] {
        char Buffer[32];
        std::snprintf(Buffer, sizeof(Buffer), "TarnControl%08lX", GetCurrentProcessId());
        return std::string(Buffer);
    }();
    return Name.c_str();
}

// Inclusive at both ends: InRange(5, 5, 9) and InRange(9, 5, 9) are both true.
bool InRange(uint32_t Value, uint32_t First, uint32_t Last)
{
    return Value >= First && Value <= Last;
}

// Mouse messages whose coordinates are in client space. The wheel messages fall inside the range
// but carry screen coordinates, so they are left out and take the wheel path instead.
bool IsClientMouseMessage(uint32_t Msg)
{
    return InRange(Msg, WM_MOUSEFIRST, WM_MOUSELAST) && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL;
}

// The built-in drag cursors are drawn here: an arrow with one page (crDrag) or three
// pages (crMultiDrag) under it.
HCURSOR MakeDragCursor(bool Multiple)
{
    // The cursor is 32 by 32 pixels held in two 1-bit masks of 128 bytes each; a row is 4 bytes,
    // and bits run from the high bit of each byte.
    constexpr int Size = 32;
    // Rows of the arrow, as (first column, last column) pairs of the filled part.
    static const int ArrowRows[][2] = {
        {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 5}, {0, 1}, {0, 0},
    };
    uint8_t AndBits[Size * Size / 8];
    uint8_t XorBits[Size * Size / 8];
    // An all-ones AND mask with an all-zero XOR mask leaves every pixel transparent until Plot
    // marks it.
    std::fill(std::begin(AndBits), std::end(AndBits), 0xFF);
    std::fill(std::begin(XorBits), std::end(XorBits), 0x00);
    // Clearing the AND bit makes the pixel opaque, and the XOR bit then picks white or black. For
    // (3, 1) the bit is 1 * 32 + 3 = 35, which is byte 4 with mask 0x80 >> 3 = 0x10.
    auto Plot = [&](int X, int Y, bool White) {
        int Bit = Y * Size + X;
        AndBits[Bit / 8] &= static_cast<uint8_t>(~(0x80 >> (Bit % 8)));
        if (White)
            XorBits[Bit / 8] |= static_cast<uint8_t>(0x80 >> (Bit % 8));
        else
            XorBits[Bit / 8] &= static_cast<uint8_t>(~(0x80 >> (Bit % 8)));
    };
    int Rows = static_cast<int>(std::size(ArrowRows));
    // The two end pixels of each row, and the whole last row, are black outline; the pixels
    // between them are white fill, so the arrow is white with a black edge.
    for (int Y = 0; Y < Rows; ++Y)
        for (int X = ArrowRows[Y][0]; X <= ArrowRows[Y][1]; ++X) {
            bool Edge = X == ArrowRows[Y][0] || X == ArrowRows[Y][1] || Y == Rows - 1;
            Plot(X, Y, !Edge);
        }
    // Draws an 8 by 10 page with a black border and a white inside, its top-left corner at (Left,
    // Top).
    auto Page = [&](int Left, int Top) {
        for (int Y = Top; Y < Top + 10; ++Y)
            for (int X = Left; X < Left + 8; ++X) {
                bool Edge = X == Left || X == Left + 7 || Y == Top || Y == Top + 9;
                Plot(X, Y, !Edge);
            }
    };
    // The back pages are drawn first, so the page at (6, 20), drawn last in both cases, lies over
    // them.
    if (Multiple) {
        Page(12, 14);
        Page(9, 17);
    }
    Page(6, 20);
    // The hot spot is at (0, 0), the tip of the arrow.
    return CreateCursor(GetModuleHandleA(nullptr), 0, 0, Size, Size, AndBits, XorBits);
}

std::map<TCursor, HCURSOR>& CursorList()
{
    // Filled once, on the first call; SetCursorHandle can replace entries afterwards. crNone maps
    // to a null handle, which hides the cursor when it is set.
    static std::map<TCursor, HCURSOR> List = [] {
        std::map<TCursor, HCURSOR> L;
        auto System = [](LPCSTR Id) { return LoadCursorA(nullptr, Id); };
        L[crDefault] = System(IDC_ARROW);
        L[crNone] = nullptr;
        L[crArrow] = System(IDC_ARROW);
        L[crCross] = System(IDC_CROSS);
        L[crIBeam] = System(IDC_IBEAM);
        L[crSize] = System(IDC_SIZEALL);
        L[crSizeNESW] = System(IDC_SIZENESW);
        L[crSizeNS] = System(IDC_SIZENS);
        L[crSizeNWSE] = System(IDC_SIZENWSE);
        L[crSizeWE] = System(IDC_SIZEWE);
        L[crUpArrow] = System(IDC_UPARROW);
        L[crHourGlass] = System(IDC_WAIT);
        L[crDrag] = MakeDragCursor(false);
        L[crNoDrop] = System(IDC_NO);
        L[crHSplit] = System(IDC_SIZEWE);
        L[crVSplit] = System(IDC_SIZENS);
        L[crMultiDrag] = MakeDragCursor(true);
        L[crSQLWait] = System(IDC_WAIT);
        L[crNo] = System(IDC_NO);
        L[crAppStart] = System(IDC_APPSTARTING);
        L[crHelp] = System(IDC_HELP);
        L[crHandPoint] = System(IDC_HAND);
        L[crSizeAll] = System(IDC_SIZEALL);
        return L;
    }();
    return List;
}

[[noreturn]] void RaiseNoParent(const TControl* Control)
{
    throw EInvalidOperation("Control '" + Control->Name() + "' has no parent window");
}

[[noreturn]] void RaiseLastOSError(const char* What)
{
    // The error code is read at once, before any of the string building below runs.
    DWORD Code = GetLastError();
    throw EOSError(std::string(What) + " failed (error " + std::to_string(Code) + ")", Code);
}
}

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// The first message of a new window binds it to the control that is making it; from then
// on StdWndProc serves it.
LRESULT CALLBACK InitWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // CreationControl is set only around CreateWindowHandle in CreateWnd. A window of a registered
    // class that is made any other way finds null here and gets default handling.
    TWinControl* Control = CreationControl;
    if (!Control)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // Cleared before binding, so a window made while this first message is handled does not take
    // the same control.
    CreationControl = nullptr;
    Control->FHandle = Wnd;
    SetPropA(Wnd, ControlPropertyName(), Control);
    // Later messages skip this procedure and go straight to StdWndProc; this first message is
    // passed on the same way.
    SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
    return StdWndProc(Wnd, Msg, WParam, LParam);
}

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // A window whose property is gone, after WM_NCDESTROY or after the destructor removed it,
    // falls back to default handling.
    auto* Control = static_cast<TWinControl*>(GetPropA(Wnd, ControlPropertyName()));
    if (!Control)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // The result starts at 0, and that is what the platform gets when no handler sets it.
    TMessage Message{Msg, WParam, LParam, 0};
    // A subclass may put the old procedure back while it runs; the running one is a copy.
    CallGuarded([&] {
        auto Proc = Control->WindowProc;
        Proc(Message);
    }, Control);
    // WM_NCDESTROY is the last message a window gets, so the binding is undone here. FHandle is
    // cleared only if it still names this window, so a control already given a new window keeps
    // it.
    if (Msg == WM_NCDESTROY) {
        RemovePropA(Wnd, ControlPropertyName());
        if (Control->FHandle == Wnd)
            Control->FHandle = nullptr;
        Control->FShowing = false;
    }
    return Message.Result;
}

// ---------------------------------------------------------------------------------------
// Shift states, hints, cursors, lookups

TShiftState KeysToShiftState(uintptr_t Keys)
{
    // Keys is the key-state word of a mouse message. It has no Alt flag, so Alt is read from the
    // keyboard state, where a negative value means the key is down.
    TShiftState Result;
    if (Keys & MK_SHIFT)
        Result.Include(ssShift);
    if (Keys & MK_CONTROL)
        Result.Include(ssCtrl);
    if (Keys & MK_LBUTTON)
        Result.Include(ssLeft);
    if (Keys & MK_RBUTTON)
        Result.Include(ssRight);
    if (Keys & MK_MBUTTON)
        Result.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(ssAlt);
    return Result;
}

// KeyData is the lParam of a key message. Bit 29 is the context code, which is set when Alt was
// held; Shift and Ctrl are read from the keyboard state.
TShiftState KeyDataToShiftState(intptr_t KeyData)
{
    TShiftState Result;
    if (GetKeyState(VK_SHIFT) < 0)
        Result.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        Result.Include(ssCtrl);
    if (KeyData & 0x20000000)
        Result.Include(ssAlt);
    return Result;
}

// Reads all three modifiers from the keyboard state at the time of the call, for code that has no
// message at hand.
TShiftState KeyboardStateToShiftState()
{
    TShiftState Result;
    if (GetKeyState(VK_SHIFT) < 0)
        Result.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        Result.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(ssAlt);
    return Result;
}

// Returns the text before the first '|': for "Save|Writes the file" that is "Save". A hint without
// a bar is returned whole.
std::string GetShortHint(const std::string& Hint)
{
    size_t Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(0, Bar);
}

// Returns the text after the first '|', which is "Writes the file" in the same example; again the
// whole hint comes back when there is no bar.
std::string GetLongHint(const std::string& Hint)
{
    size_t Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(Bar + 1);
}

// An unknown cursor value falls back to the crDefault entry rather than to a null handle.
HCURSOR CursorHandle(TCursor Cursor)
{
    auto& List = CursorList();
    auto It = List.find(Cursor);
    return It == List.end() ? List[crDefault] : It->second;
}

void SetCursorHandle(TCursor Cursor, HCURSOR Handle)
{
    // The crDefault entry is what CursorHandle falls back to, so it cannot be replaced.
    if (Cursor == crDefault)
        return;
    CursorList()[Cursor] = Handle;
}

TPopupMenuSupport& PopupMenuSupport()
{
    // One shared instance. Its callbacks can be empty, and every caller in this file checks one
    // before calling it.
    static TPopupMenuSupport Support;
    return Support;
}

TWinControl* FindControl(HWND Handle)
{
    if (!Handle)
        return nullptr;
    // Window handles are system-wide, and a pointer read from another process's window means
    // nothing here, so only windows of this process are looked up.
    DWORD Process = 0;
    GetWindowThreadProcessId(Handle, &Process);
    if (Process != GetCurrentProcessId())
        return nullptr;
    return static_cast<TWinControl*>(GetPropA(Handle, ControlPropertyName()));
}

TWinControl* FindKitWindow(TPoint Pos)
{
    // Starts at the window under the point and climbs its parents, so a foreign child window
    // inside a control still finds that control.
    for (HWND Wnd = WindowFromPoint(POINT{Pos.X, Pos.Y}); Wnd; Wnd = GetParent(Wnd))
        if (TWinControl* Control = FindControl(Wnd))
            return Control;
    return nullptr;
}

// Returns the windowed control under the point, or the child that ControlAtPos finds at that spot
// within it. Disabled children count only when AllowDisabled is true.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled)
{
    TWinControl* Window = FindKitWindow(Pos);
    if (!Window)
        return nullptr;
    if (TControl* Child = Window->ControlAtPos(Window->ScreenToClient(Pos), AllowDisabled))
        return Child;
    return Window;
}

TControl* GetCaptureControl()
{
    HWND Captured = GetCapture();
    if (!Captured)
        return nullptr;
    // The windowless holder counts only while its parent's window still holds the capture.
    // Otherwise the control that owns the capturing window is returned, or null for a foreign
    // window.
    if (CaptureControl && CaptureControl->Parent() && CaptureControl->Parent()->HandleAllocated() &&
        CaptureControl->Parent()->Handle() == Captured)
        return CaptureControl;
    return FindControl(Captured);
}

void SetCaptureControl(TControl* Control)
{
    // Any old capture is dropped first, so passing null simply releases it.
    ReleaseCapture();
    CaptureControl = nullptr;
    if (!Control)
        return;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        SetCapture(Windowed->Handle());
        return;
    }
    // A windowless control captures through its parent's window and is remembered, so the parent
    // routes mouse messages to it (IsControlMouseMsg). A windowless control with no parent gets no
    // capture.
    if (Control->Parent()) {
        CaptureControl = Control;
        SetCapture(Control->Parent()->Handle());
    }
}

TCustomForm* GetParentForm(TControl* Control)
{
    // Climbs to the topmost ancestor. The result is null when that ancestor is not a form, for
    // example a control hosted in a parent window.
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

TCustomForm* ValidParentForm(TControl* Control)
{
    // Works like GetParentForm but throws EInvalidOperation instead of returning null.
    TCustomForm* Form = GetParentForm(Control);
    if (!Form)
        RaiseNoParent(Control);
    return Form;
}

// ---------------------------------------------------------------------------------------
// TSizeConstraints

namespace {
// The bounds of one side of a size; 0 leaves a bound open. A minimum set above the
// maximum carries the maximum along, and a maximum set below the minimum the minimum.
// Both answer whether anything changed.
bool SetMinimum(int& Min, int& Max, int Value)
{
    // Setting the current minimum again changes nothing. A negative value is stored as 0, which
    // leaves the bound open. Example: with Min 0 and Max 100, Value 150 gives Min 150 and Max 150.
    // A maximum of 0 is open and is never pulled along.
    if (Value == Min)
        return false;
    Min = std::max(Value, 0);
    if (Max > 0 && Min > Max)
        Max = Min;
    return true;
}

// Example: with Min 80 and Max 200, Value 50 gives Max 50 and pulls Min down to 50. Value 0 opens
// the maximum and leaves Min at 80.
bool SetMaximum(int& Min, int& Max, int Value)
{
    if (Value == Max)
        return false;
    Max = std::max(Value, 0);
    if (Max > 0 && Min > Max)
        Min = Max;
    return true;
}
}

void TSizeConstraints::Assign(TPersistent* Source)
{
    // Any source that is not a TSizeConstraints goes to the base class. Otherwise the four bounds
    // are copied as they are, without the setters' clamping, and a single Change fires.
    auto* Other = dynamic_cast<TSizeConstraints*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FMinWidth = Other->FMinWidth;
    FMaxWidth = Other->FMaxWidth;
    FMinHeight = Other->FMinHeight;
    FMaxHeight = Other->FMaxHeight;
    Change();
}

void TSizeConstraints::SetMinWidth(int Value)
{
    if (SetMinimum(FMinWidth, FMaxWidth, Value))
        Change();
}

void TSizeConstraints::SetMaxWidth(int Value)
{
    if (SetMaximum(FMinWidth, FMaxWidth, Value))
        Change();
}

void TSizeConstraints::SetMinHeight(int Value)
{
    if (SetMinimum(FMinHeight, FMaxHeight, Value))
        Change();
}

void TSizeConstraints::SetMaxHeight(int Value)
{
    if (SetMaximum(FMinHeight, FMaxHeight, Value))
        Change();
}

// The maximum applies before the minimum, so when a minimum exceeds a maximum the minimum wins.
// Example: Width 500 with MaxWidth 300 becomes 300, and Width 40 with MinWidth 60 becomes 60. A
// bound of 0 is skipped.
void TSizeConstraints::Apply(int& Width, int& Height) const
{
    if (FMaxWidth > 0 && Width > FMaxWidth)
        Width = FMaxWidth;
    if (FMinWidth > 0 && Width < FMinWidth)
        Width = FMinWidth;
    if (FMaxHeight > 0 && Height > FMaxHeight)
        Height = FMaxHeight;
    if (FMinHeight > 0 && Height < FMinHeight)
        Height = FMinHeight;
}

void TSizeConstraints::Change()
{
    Fire(OnChange, this);
}

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FConstraints(New<TSizeConstraints>()), FFont(New<TFont>())
{
    // WindowProc starts out as WndProc. Subclasses may replace it with their own handler, and both
    // Perform and StdWndProc call through it.
    WindowProc = [this](TMessage& Message) { WndProc(Message); };
    // Any change to the font object marks the font as the control's own (FontChange), even when
    // the change was the parent's font being copied in.
    FFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
    // New constraints are enforced by setting the current bounds again: CanResize clamps them, and
    // SetBounds acts only if the result differs from the current bounds.
    FConstraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
    // Controls made while their owner is being built are built with it.
    if (AOwner && AOwner->ComponentState().Contains(csLoading))
        IncludeState(csLoading);
}

// FParent is null once BeforeDestruction has detached the control, so this removal only acts when
// that step did not run.
TControl::~TControl()
{
    if (FParent)
        FParent->RemoveControl(this);
}

// Drops the global references to the control before it goes: the windowless capture, the drag
// state, the application's references, and then its place in the parent.
void TControl::BeforeDestruction()
{
    inherited::BeforeDestruction();
    if (CaptureControl == this)
        SetCaptureControl(nullptr);
    DragControlDestroyed(this);
    if (Application)
        Application->ControlDestroyed(this);
    if (FParent)
        FParent->RemoveControl(this);
}

// Takes a fresh anchor snapshot once all the loaded bounds are in place.
void TControl::Loaded()
{
    inherited::Loaded();
    UpdateAnchorRules();
}

// Builds a message with a zero result and sends it through WindowProc at once; no window is
// needed.
intptr_t TControl::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    TMessage Message{Msg, WParam, LParam, 0};
    return Perform(Message);
}

intptr_t TControl::Perform(TMessage& Message)
{
    // A subclass may put the old procedure back while it runs; the running one is a copy.
    auto Proc = WindowProc;
    Proc(Message);
    // Handlers report back through Message.Result.
    return Message.Result;
}

// The old parent lets go before the new one inserts the control, and the anchor rules are then
// taken against the new parent's client area. A null parent only detaches the control.
void TControl::SetParent(TWinControl* AParent)
{
    if (FParent == AParent)
        return;
    // Only a direct self-parent is caught here; a deeper cycle is caught by InsertControl.
    if (AParent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent) {
        AParent->InsertControl(this);
        UpdateAnchorRules();
    }
}

// Stores the bounds with no clamping, painting or events. It is used where the position is already
// decided, such as window reports and scrolling.
void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

// CanResize may rewrite AWidth and AHeight (no negatives, the constraints, OnCanResize), so the
// no-change test below sees the final size.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!CanResize(AWidth, AHeight))
        return;
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // The old area is invalidated, with a background erase, before the bounds change, and the new
    // area afterwards, so both areas get repainted.
    InvalidateControl(FVisible, false);
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    UpdateAnchorRules();
    Invalidate();
    // Tells the control's own handlers that it moved, because a windowless control gets no such
    // message from the platform.
    Perform(WM_WINDOWPOSCHANGED, 0, 0);
    RequestAlign();
    // OnResize is held back while the component is loading.
    if (!ComponentState().Contains(csLoading))
        Resize();
}

// Negative sizes become 0 before the constraints apply. FireQuery on OnCanResize then decides
// whether the resize goes ahead and may change both values.
bool TControl::CanResize(int& NewWidth, int& NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    FConstraints->Apply(NewWidth, NewHeight);
    return FireQuery(OnCanResize, this, NewWidth, NewHeight);
}

// A base control cannot size itself. A subclass that can returns true with the size it wants.
bool TControl::CanAutoSize(int&, int&)
{
    return false;
}

// Runs only while AutoSize is on and the component is not loading. The size the control asks for
// still goes through SetBounds, and so through the constraints.
void TControl::AdjustSize()
{
    if (!FAutoSize || ComponentState().Contains(csLoading))
        return;
    int W = FWidth;
    int H = FHeight;
    if (CanAutoSize(W, H))
        SetBounds(FLeft, FTop, W, H);
}

void TControl::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustSize();
}

TRect TControl::ClientRect()
{
    return {0, 0, FWidth, FHeight};
}

// Adds the frame (outer size minus client size) to the wanted client size. Example: Width 100 with
// a 90-wide client and AWidth 200 gives a width of 210. For a windowless control the frame is 0.
void TControl::SetClientSize(int AWidth, int AHeight)
{
    TRect Client = ClientRect();
    SetBounds(FLeft, FTop, FWidth - Client.Width() + AWidth, FHeight - Client.Height() + AHeight);
}

// A windowless control has no window, so its origin is its parent's client origin plus its own
// offset. Without a parent this throws.
TPoint TControl::ClientOrigin()
{
    if (!FParent)
        RaiseNoParent(this);
    TPoint Origin = FParent->ClientOrigin();
    return {Origin.X + FLeft, Origin.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P)
{
    TPoint Origin = ClientOrigin();
    return {P.X + Origin.X, P.Y + Origin.Y};
}

TPoint TControl::ScreenToClient(TPoint P)
{
    TPoint Origin = ClientOrigin();
    return {P.X - Origin.X, P.Y - Origin.Y};
}

// Converts through screen coordinates, so AParent may be any ancestor, not just the direct parent.
TPoint TControl::ClientToParent(TPoint P, TWinControl* AParent)
{
    if (!AParent)
        AParent = FParent;
    if (!AParent)
        RaiseNoParent(this);
    TPoint Screen = ClientToScreen(P);
    return AParent->ScreenToClient(Screen);
}

TPoint TControl::ParentToClient(TPoint P, TWinControl* AParent)
{
    if (!AParent)
        AParent = FParent;
    if (!AParent)
        RaiseNoParent(this);
    return ScreenToClient(AParent->ClientToScreen(P));
}

void TControl::SetAlign(TAlign Value)
{
    if (FAlign == Value)
        return;
    TAlign Old = FAlign;
    FAlign = Value;
    // Leaving a full-width or full-height alignment keeps the size the alignment gave.
    if (Old != alNone && Value == alNone)
        UpdateAnchorRules();
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value)
{
    if (FAnchors == Value)
        return;
    FAnchors = Value;
    UpdateAnchorRules();
}

// Records the parent's usable client size and this control's bounds; AlignAnchored later moves the
// control by how far the parent has changed since then. It is skipped while alignment itself moves
// the control, so those moves do not overwrite the snapshot. A parent with no area gives invalid
// rules, which AlignAnchored takes again later.
void TControl::UpdateAnchorRules()
{
    if (FIsAligning || !FParent)
        return;
    TRect Area = FParent->ClientRect();
    FParent->AdjustClientRect(Area);
    FAnchorParentSize = {Area.Width(), Area.Height()};
    FAnchorBounds = BoundsRect();
    FAnchorRulesValid = FAnchorParentSize.cx > 0 || FAnchorParentSize.cy > 0;
}

// The parent lays out again, with this control first among those of its alignment.
void TControl::RequestAlign()
{
    if (FParent)
        FParent->AlignControl(this);
}

void TControl::Resize()
{
    Fire(OnResize, this);
}

// Scales the bounds by M/D with MulDiv rounding: M 120 and D 96 turn Left 10 into 13 (12.5,
// rounded). The font is scaled only when it is the control's own.
void TControl::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
    if (!FParentFont)
        FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

// VisibleChanging runs while the old value is still in place. The message then lets handlers
// repaint, and the parent lays out again with or without the control.
void TControl::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    VisibleChanging();
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    RequestAlign();
}

// Shows every ancestor first, so that the control actually becomes visible.
void TControl::Show()
{
    if (FParent)
        FParent->Show();
    SetVisible(true);
}

void TControl::Hide()
{
    SetVisible(false);
}

void TControl::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

namespace {
// Font, colour, bidi mode, hints and 3D look: properties a control may take from its
// parent. A value of its own stops it taking the parent's, and the control hears Changed.
template <class T>
void SetOwnValue(TControl* Control, T& Field, bool& TakesParents, T Value, uint32_t Changed)
{
    if (Field == Value)
        return;
    Field = Value;
    // The flag is cleared after the assignment but before the message, so handlers already see the
    // value as the control's own.
    TakesParents = false;
    Control->Perform(Changed, 0, 0);
}

// Whether a control takes that property from its parent; inside a parent and outside
// reading it hears ParentChanged, to take the parent's value at once.
void SetTakesParents(TControl* Control, bool& TakesParents, bool Value, uint32_t ParentChanged)
{
    if (TakesParents == Value)
        return;
    TakesParents = Value;
    // While the control is being read, the stored flag stands as it is and nothing is copied from
    // the parent.
    if (Control->Parent() && !Control->ComponentState().Contains(csReading))
        Control->Perform(ParentChanged, 0, 0);
}
}

void TControl::SetParentFont(bool Value)
{
    SetTakesParents(this, FParentFont, Value, CM_PARENTFONTCHANGED);
}

// A change to the font object, wherever it comes from, makes the font the control's own.
// CMParentFontChanged sets the flag back after it copies the parent's font.
void TControl::FontChange(TObject*)
{
    FParentFont = false;
    FontChanged();
}

void TControl::FontChanged()
{
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value)
{
    SetOwnValue(this, FColor, FParentColor, Value, CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value)
{
    SetTakesParents(this, FParentColor, Value, CM_PARENTCOLORCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode Value)
{
    SetOwnValue(this, FBiDiMode, FParentBiDiMode, Value, CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool Value)
{
    SetTakesParents(this, FParentBiDiMode, Value, CM_PARENTBIDIMODECHANGED);
}

std::string TControl::Text()
{
    // Goes through messages, so a windowed control reads its window's text and a windowless one
    // reads FText. Example: a length of 5 gives a 6-byte buffer, the extra byte for the
    // terminator, which is then cut to the copied count and never past 5.
    intptr_t Length = Perform(WM_GETTEXTLENGTH, 0, 0);
    if (Length <= 0)
        return {};
    std::string Buffer(static_cast<size_t>(Length) + 1, '\0');
    intptr_t Copied = Perform(WM_GETTEXT, Buffer.size(), reinterpret_cast<intptr_t>(Buffer.data()));
    Buffer.resize(static_cast<size_t>(std::clamp<intptr_t>(Copied, 0, Length)));
    return Buffer;
}

void TControl::SetText(const std::string& Value)
{
    // Nothing is sent when the text is unchanged, so CM_TEXTCHANGED fires only on a real change.
    if (Text() == Value)
        return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value)
{
    SetOwnValue(this, FShowHint, FParentShowHint, Value, CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value)
{
    SetTakesParents(this, FParentShowHint, Value, CM_PARENTSHOWHINTCHANGED);
}

// The free notification is tied to the menu's component, reached through the PopupMenuSupport
// callback. Without that callback the pointer is stored with no notification.
void TControl::SetPopupMenu(TPopupMenu* Value)
{
    if (FPopupMenu == Value)
        return;
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (FPopupMenu && AsComponent)
        RemoveFreeNotification(AsComponent(FPopupMenu));
    FPopupMenu = Value;
    if (FPopupMenu && AsComponent)
        FreeNotification(AsComponent(FPopupMenu));
}

// Clears the menu pointer when that menu's component is being removed, so the control does not
// keep pointing at it.
void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (Operation == opRemove && FPopupMenu && AsComponent && AsComponent(FPopupMenu) == AComponent)
        FPopupMenu = nullptr;
}

void TControl::SetCursor(TCursor Value)
{
    if (FCursor == Value)
        return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

bool TControl::MouseCapture()
{
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool Value)
{
    if (MouseCapture() != Value)
        SetCaptureControl(Value ? this : nullptr);
}

// R is in the parent's client coordinates. The background is erased unless the control or its
// parent is opaque.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque)
{
    if (!IsVisible || !FParent || !FParent->HandleAllocated())
        return;
    RECT R{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    InvalidateRect(FParent->Handle(), &R, !(IsOpaque || FParent->ControlStyle().Contains(csOpaque)));
}

void TControl::Invalidate()
{
    InvalidateControl(FVisible, FControlStyle.Contains(csOpaque));
}

void TControl::Update()
{
    if (FParent)
        FParent->Update();
}

// A transparent control needs the parent's background behind it redrawn, so it goes through
// invalidation. An opaque control paints at once: clipped to its bounds, the parent repaints the
// windowless controls from this one upward in the list, so controls above it are drawn over it
// again.
void TControl::Repaint()
{
    if (!FVisible || !FParent || !FParent->HandleAllocated())
        return;
    if (!FControlStyle.Contains(csOpaque)) {
        Invalidate();
        Update();
        return;
    }
    HDC DC = GetDC(FParent->Handle());
    IntersectClipRect(DC, FLeft, FTop, FLeft + FWidth, FTop + FHeight);
    FParent->PaintControls(DC, this);
    ReleaseDC(FParent->Handle(), DC);
}

namespace {
// Takes Control out of the list of its parent's controls, to be put back in at the front
// or the back; false when it is not in the list.
bool TakeOutOfOrder(std::vector<TControl*>& Controls, TControl* Control)
{
    auto It = std::find(Controls.begin(), Controls.end(), Control);
    if (It == Controls.end())
        return false;
    Controls.erase(It);
    return true;
}
}

// The end of FControls is the top, because PaintControls draws in list order and ControlAtPos
// searches from the end. Only windowless siblings live in that list, so for any other control
// nothing moves.
void TControl::BringToFront()
{
    if (!FParent || !TakeOutOfOrder(FParent->FControls, this))
        return;
    FParent->FControls.push_back(this);
    Invalidate();
}

void TControl::SendToBack()
{
    if (!FParent || !TakeOutOfOrder(FParent->FControls, this))
        return;
    FParent->FControls.insert(FParent->FControls.begin(), this);
    Invalidate();
}

// Draws the control into DC with its top-left corner at (X, Y): the origin shifts by (X, Y),
// drawing is clipped to the control's size, and the DC state is restored afterwards.
void TControl::PaintTo(HDC DC, int X, int Y)
{
    int Saved = SaveDC(DC);
    OffsetWindowOrgEx(DC, -X, -Y, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    RestoreDC(DC, Saved);
}

// Borrows the parent's device context and moves the viewport so that (0, 0) is this control's
// corner, clipped to its size. WindowHandle receives the window the DC belongs to, which is needed
// to release it.
HDC TControl::GetDeviceContext(HWND& WindowHandle)
{
    if (!FParent)
        RaiseNoParent(this);
    HDC DC = FParent->GetDeviceContext(WindowHandle);
    SetViewportOrgEx(DC, FLeft, FTop, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    return DC;
}

// Each form among the ancestors is told, starting with the nearest.
void TControl::SendCancelMode(TControl* Sender)
{
    for (TControl* Control = this; Control; Control = Control->FParent)
        if (auto* Form = dynamic_cast<TCustomForm*>(Control))
            Form->SendCancelMode(Sender);
}

void TControl::BeginDrag(bool Immediate, int Threshold)
{
    BeginControlDrag(this, Immediate, Threshold);
}

// Ends only a drag that this control is running.
void TControl::EndDrag(bool Drop)
{
    if (Dragging())
        DragDone(Drop);
}

bool TControl::Dragging() const
{
    return DragControl() == this;
}

// Uses the global mouse settings for whether the drag starts at once and how far the mouse must
// move first.
void TControl::BeginAutoDrag()
{
    BeginDrag(Mouse->DragImmediate(), Mouse->DragThreshold());
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    // Only a control with a handler takes drops; the handler starts from yes.
    Accept = static_cast<bool>(OnDragOver);
    Fire(OnDragOver, this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y)
{
    Fire(OnDragDrop, this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject)
{
    Fire(OnStartDrag, this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y)
{
    Fire(OnEndDrag, this, Target, X, Y);
}

void TControl::DoStartDock(TDragDockObject*& DragObject)
{
    Fire(OnStartDock, this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int X, int Y)
{
    Fire(OnEndDock, this, Target, X, Y);
}

// Converts a screen rectangle to the new site's client coordinates and keeps its size. Example:
// ARect (300,200)-(400,260) with a site whose client origin is at screen (250,150) gives
// (50,50)-(150,110). With no site the rectangle stays in screen coordinates.
void TControl::DoDock(TWinControl* NewDockSite, TRect& ARect)
{
    if (NewDockSite) {
        TPoint TopLeft = NewDockSite->ScreenToClient(ARect.TopLeft());
        OffsetRect(ARect, TopLeft.X - ARect.Left, TopLeft.Y - ARect.Top);
    }
    FHostDockSite = NewDockSite;
    SetParent(NewDockSite);
    SetBoundsRect(ARect);
    // A window that floats again is a window of its own, shown by nobody else.
    if (auto* Windowed = dynamic_cast<TWinControl*>(this); Windowed && !NewDockSite)
        Windowed->UpdateControlState();
}

// Nothing happens for a null site or for the site the control is already docked in. The rectangle
// is the control's size placed at the site's client origin in screen terms, so DoDock converts it
// back to (0, 0).
void TControl::ManualDock(TWinControl* NewDockSite)
{
    if (!NewDockSite || NewDockSite == FHostDockSite)
        return;
    TRect R = Bounds(0, 0, FWidth, FHeight);
    TPoint Origin = NewDockSite->ClientToScreen({0, 0});
    OffsetRect(R, Origin.X, Origin.Y);
    // csDocking marks the control while it is moved and reparented.
    IncludeControlState(csDocking);
    DoDock(NewDockSite, R);
    ExcludeControlState(csDocking);
}

// Floats the control at ScreenRect, given in screen coordinates, with no dock site.
void TControl::ManualFloat(const TRect& ScreenRect)
{
    TRect R = ScreenRect;
    IncludeControlState(csDocking);
    DoDock(nullptr, R);
    ExcludeControlState(csDocking);
}

void TControl::Click()
{
    Fire(OnClick, this);
}

void TControl::DblClick()
{
    Fire(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Fire(OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    Fire(OnMouseMove, this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Fire(OnMouseUp, this, Button, Shift, X, Y);
}

// OnMouseWheel gets the first chance. Only when it leaves Handled false do the deltas count toward
// up and down steps.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool Handled = false;
    Fire(OnMouseWheel, this, Shift, WheelDelta, MousePos, Handled);
    if (Handled)
        return true;
    // Wheels with finer steps send small deltas; a step counts once they add up.
    FWheelAccumulator += WheelDelta;
    // Example: three deltas of 40 reach 120 on the third and make one up step, leaving 0; a single
    // -130 makes one down step and leaves -10 for later. The result is that of the last step, or
    // false when no full step was reached.
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        bool Down = FWheelAccumulator < 0;
        FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    Fire(OnMouseWheelDown, this, Shift, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    Fire(OnMouseWheelUp, this, Shift, MousePos, Handled);
    return Handled;
}

// The parent form sees every wheel message first. Only the form itself, or a control with no form,
// turns the message into CM_MOUSEWHEEL.
void TControl::MouseWheelHandler(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != static_cast<TControl*>(this))
        Form->MouseWheelHandler(Message);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled)
{
    Fire(OnContextPopup, this, MousePos, Handled);
}

// Mouse messages are filtered first. Moves feed the application's hint logic, and a left press on
// an automatic-drag control starts a drag and takes the press, so no click or mouse-down events
// follow. csLButtonDown tracks whether the left button went down on this control.
void TControl::WndProc(TMessage& Message)
{
    if (IsClientMouseMessage(Message.Msg)) {
        if (Message.Msg == WM_MOUSEMOVE && Application)
            Application->HintMouseMessage(this, Message);
        if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) {
            if (FDragMode == dmAutomatic && !ComponentState().Contains(csDesigning)) {
                BeginAutoDrag();
                return;
            }
            FControlState.Include(csLButtonDown);
        } else if (Message.Msg == WM_LBUTTONUP) {
            FControlState.Exclude(csLButtonDown);
        }
    }
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(Message, mbLeft, true, false); break;
    case WM_LBUTTONDBLCLK: WMMouseButton(Message, mbLeft, true, true); break;
    case WM_LBUTTONUP: WMMouseButton(Message, mbLeft, false, false); break;
    case WM_RBUTTONDOWN: WMMouseButton(Message, mbRight, true, false); break;
    case WM_RBUTTONDBLCLK: WMMouseButton(Message, mbRight, true, true); break;
    case WM_RBUTTONUP: WMMouseButton(Message, mbRight, false, false); break;
    case WM_MBUTTONDOWN: WMMouseButton(Message, mbMiddle, true, false); break;
    case WM_MBUTTONDBLCLK: WMMouseButton(Message, mbMiddle, true, true); break;
    case WM_MBUTTONUP: WMMouseButton(Message, mbMiddle, false, false); break;
    case WM_MOUSEMOVE: WMMouseMove(TWMMouse{Message}); break;
    case WM_MOUSEWHEEL: WMMouseWheel(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case CM_MOUSEWHEEL: CMMouseWheel(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); break;
    case CM_PARENTBIDIMODECHANGED: CMParentBiDiModeChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    // These three only need a repaint.
    case CM_FONTCHANGED: Invalidate(); break;
    case CM_HITTEST: CMHitTest(Message); break;
    case CM_DRAG: CMDrag(TCMDrag{Message}); break;
    case CM_MOUSEENTER: Fire(OnMouseEnter, this); break;
    case CM_MOUSELEAVE: Fire(OnMouseLeave, this); break;
    default: inherited::Dispatch(Message);
    }
}

// Default handling for windowless controls: the text lives in FText, and a context menu request
// passes to the parent. Other messages are left as they came.
void TControl::DefaultHandler(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETTEXTLENGTH: Message.Result = static_cast<intptr_t>(FText.size()); break;
    case WM_GETTEXT: {
        auto* Buffer = reinterpret_cast<char*>(Message.LParam);
        size_t Room = Message.WParam;
        if (!Buffer || Room == 0) {
            Message.Result = 0;
            break;
        }
        // Room counts the terminator: with FText "Hello" and Room 4, "Hel" is copied, a zero
        // follows it, and the result is 3.
        size_t Count = std::min(FText.size(), Room - 1);
        std::copy_n(FText.data(), Count, Buffer);
        Buffer[Count] = '\0';
        Message.Result = static_cast<intptr_t>(Count);
        break;
    }
    case WM_SETTEXT: {
        auto* Value = reinterpret_cast<const char*>(Message.LParam);
        // A null pointer sets empty text.
        FText = Value ? Value : "";
        Message.Result = 1;
        break;
    }
    case WM_CONTEXTMENU:
        if (FParent)
            Message.Result = FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
        break;
    default: break;
    }
}

// Runs in this order: other controls are told to cancel their modes, default handling runs,
// capture and click state change, and the MouseDown or MouseUp event fires last.
void TControl::WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double)
{
    TWMMouse Mouse{Message};
    if (Down)
        SendCancelMode(this);
    DefaultHandler(Message);
    if (Button == mbLeft) {
        // Controls with csCaptureMouse capture on a left press, so the release reaches them even
        // outside their bounds.
        if (Down && FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        else if (!Down && FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (Down && !Double && FControlStyle.Contains(csClickEvents))
            FControlState.Include(csClicked);
        if (Down && Double && FControlStyle.Contains(csClickEvents))
            DblClick();
        // A click fires only after a single (not double) left press, and only when the release
        // lands inside the client rectangle; releasing outside cancels it.
        if (!Down && FControlState.Contains(csClicked)) {
            FControlState.Exclude(csClicked);
            if (PtInRect(ClientRect(), Mouse.Pos()))
                Click();
        }
    }
    // csNoStdEvents suppresses the public mouse events but not the capture and click handling
    // above.
    if (FControlStyle.Contains(csNoStdEvents))
        return;
    TShiftState Shift = KeysToShiftState(Mouse.Keys());
    if (Double)
        Shift.Include(ssDouble);
    if (Down)
        MouseDown(Button, Shift, Mouse.XPos(), Mouse.YPos());
    else
        MouseUp(Button, Shift, Mouse.XPos(), Mouse.YPos());
}

void TControl::WMMouseMove(TWMMouse Message)
{
    DefaultHandler(Message.Message);
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

// WParam is rebuilt as a packed shift state and delta so CM_MOUSEWHEEL can read it. Default
// handling runs only when nobody handled the wheel (result 0).
void TControl::WMMouseWheel(TMessage& Message)
{
    TWMMouseWheel Wheel{Message};
    Message.WParam = MouseWheelWParam(KeysToShiftState(Wheel.Keys()), Wheel.WheelDelta());
    MouseWheelHandler(Message);
    if (Message.Result == 0)
        DefaultHandler(Message);
}

// An unhandled wheel message bubbles up to the parent, so the nearest control that takes the wheel
// gets it.
void TControl::CMMouseWheel(TMessage& Message)
{
    TCMMouseWheel Wheel{Message};
    Message.Result = 0;
    if (DoMouseWheel(Wheel.ShiftState(), Wheel.WheelDelta(), Wheel.Pos()))
        Message.Result = 1;
    else if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// A nonzero result means something already handled the request. A request from the keyboard has no
// mouse position, so OnContextPopup gets (-1, -1); a mouse request outside the client area gets
// default handling instead.
void TControl::WMContextMenu(TMessage& Message)
{
    TWMContextMenu Menu{Message};
    if (Menu.Result() != 0 || ComponentState().Contains(csDesigning))
        return;
    TPoint Pos = Menu.Pos();
    const bool FromKeyboard = Menu.FromKeyboard();
    TPoint ClientPos{-1, -1};
    if (!FromKeyboard) {
        ClientPos = ScreenToClient(Pos);
        if (!PtInRect(ClientRect(), ClientPos)) {
            DefaultHandler(Message);
            return;
        }
    }
    bool Handled = false;
    DoContextPopup(ClientPos, Handled);
    Menu.SetResult(Handled ? 1 : 0);
    if (Handled)
        return;
    // The menu shows only when the popup callback exists. A keyboard request places it at the
    // control's top-left corner.
    if (FPopupMenu && PopupMenuSupport().Popup) {
        SendCancelMode(nullptr);
        if (FromKeyboard)
            Pos = ClientToScreen({0, 0});
        PopupMenuSupport().Popup(FPopupMenu, this, Pos);
        Menu.SetResult(1);
        return;
    }
    DefaultHandler(Message);
}

// WParam nonzero means LParam carries the font to take; otherwise the parent's font is used.
// Assign fires the font's change handler, which clears FParentFont, so the flag is set back
// afterwards.
void TControl::CMParentFontChanged(TMessage& Message)
{
    if (!FParentFont)
        return;
    TFont* Source = Message.WParam ? reinterpret_cast<TFont*>(Message.LParam) : (FParent ? FParent->Font() : nullptr);
    if (Source)
        FFont->Assign(Source);
    FParentFont = true;
}

// Follows the same pattern: SetColor clears FParentColor as for an own value, so the flag is
// restored afterwards. WParam nonzero means LParam holds the colour.
void TControl::CMParentColorChanged(TMessage& Message)
{
    if (!FParentColor)
        return;
    if (Message.WParam)
        SetColor(static_cast<TColor>(Message.LParam));
    else if (FParent)
        SetColor(FParent->Color());
    FParentColor = true;
}

// SetShowHint clears the flag as for an own value, which is why it is set again below.
void TControl::CMParentShowHintChanged(TMessage&)
{
    if (!FParentShowHint || !FParent)
        return;
    SetShowHint(FParent->ShowHint());
    FParentShowHint = true;
}

void TControl::CMParentBiDiModeChanged(TMessage&)
{
    if (!FParentBiDiMode || !FParent)
        return;
    SetBiDiMode(FParent->BiDiMode());
    FParentBiDiMode = true;
}

// The area is invalidated whether the control is shown or hidden. The background is erased unless
// the control is becoming visible and is opaque.
void TControl::CMVisibleChanged(TMessage&)
{
    InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
}

// Every point in the bounds counts as a hit; a subclass can answer 0 to let points through to what
// lies below.
void TControl::CMHitTest(TMessage& Message)
{
    Message.Result = HTCLIENT;
}

// Enter, move, leave and drop go to the current target. dmFindTarget answers with the child under
// the point, one level down, or with this control.
void TControl::CMDrag(TCMDrag Message)
{
    TDragRec* Rec = Message.DragRec();
    switch (Message.DragMessage()) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove:
    case dmDragDrop:
        if (Rec->Target)
            Rec->Target->DoDragMsg(Message);
        break;
    case dmFindTarget: {
        TControl* Target = this;
        if (auto* Windowed = dynamic_cast<TWinControl*>(this))
            if (TControl* Child = Windowed->ControlAtPos(ScreenToClient(Rec->Pos), false))
                Target = Child;
        Message.SetResult(reinterpret_cast<intptr_t>(Target));
        break;
    }
    case dmDragCancel: break;
    }
}

// Positions arrive in screen coordinates and are converted to this control's client space. Docking
// goes to DockOver and DockDrop, but only when this is a windowed site and the source is a dock
// object; plain drags go to DragOver and DragDrop. A result of 1 means accepted.
void TControl::DoDragMsg(TCMDrag Message)
{
    TDragRec* Rec = Message.DragRec();
    TPoint P = ScreenToClient(Rec->Pos);
    if (Rec->Docking) {
        auto* Site = dynamic_cast<TWinControl*>(this);
        auto* Dock = dynamic_cast<TDragDockObject*>(Rec->Source);
        if (!Site || !Dock)
            return;
        if (Message.DragMessage() == dmDragDrop) {
            Site->DockDrop(Dock, P.X, P.Y);
            return;
        }
        bool Accept = true;
        Site->DockOver(Dock, P.X, P.Y, static_cast<TDragState>(Message.DragMessage()), Accept);
        Message.SetResult(Accept ? 1 : 0);
        return;
    }
    // A control dragged without a drag object of its own reaches the target as itself.
    TObject* Source = Rec->Source;
    if (auto* ControlObject = dynamic_cast<TDragControlObject*>(Rec->Source))
        Source = ControlObject->Control();
    if (Message.DragMessage() == dmDragDrop) {
        DragDrop(Source, P.X, P.Y);
        return;
    }
    bool Accept = false;
    DragOver(Source, P.X, P.Y, static_cast<TDragState>(Message.DragMessage()), Accept);
    Message.SetResult(Accept ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(New<TBrush>())
{
    // The brush starts with the control's colour; CMColorChanged keeps the two in step.
    FBrush->SetColor(Color());
    // Ids come from a 16-bit counter. After 65535 it wraps to 0, which is skipped, so the next id
    // is 1.
    FControlId = ++LastControlId;
    if (FControlId == 0)
        FControlId = ++LastControlId;
}

// The property is removed before DestroyWindow, so StdWndProc no longer reaches this object,
// already part destroyed, during WM_DESTROY and WM_NCDESTROY.
TWinControl::~TWinControl()
{
    if (FHandle) {
        RemovePropA(FHandle, ControlPropertyName());
        DestroyWindow(FHandle);
        FHandle = nullptr;
    }
}

// The window goes before the children: DestroyHandle takes their windows down too. Then each
// child, last first, is detached and freed.
void TWinControl::BeforeDestruction()
{
    Destroying();
    RemoveFocus(true);
    DestroyHandle();
    while (ControlCount() > 0) {
        TControl* Child = Controls(ControlCount() - 1);
        Remove(Child);
        Child->Free();
    }
    inherited::BeforeDestruction();
}

void TWinControl::Loaded()
{
    inherited::Loaded();
    Realign();
}

// Indices cover windowless controls first, then windowed ones. Example: with 2 windowless and 3
// windowed controls, index 3 is the second windowed one. An out-of-range index throws EListError.
TControl* TWinControl::Controls(int Index) const
{
    int Windowless = static_cast<int>(FControls.size());
    if (Index < 0 || Index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (Index < Windowless)
        return FControls[Index];
    return FWinControls[Index - Windowless];
}

// A raw list update that sends no messages. A windowed control goes to the end of both the child
// list and the tab order.
void TWinControl::Insert(TControl* AControl)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(Windowed);
        FTabList.push_back(Windowed);
    } else {
        FControls.push_back(AControl);
    }
    AControl->FParent = this;
}

void TWinControl::Remove(TControl* AControl)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
        std::erase(FTabList, Windowed);
        std::erase(FWinControls, Windowed);
    } else {
        std::erase(FControls, AControl);
    }
    AControl->FParent = nullptr;
}

void TWinControl::SetParent(TWinControl* AParent)
{
    // A top-level window and a child window differ in style: the window is made anew.
    if (FHandle && !Parent() && AParent)
        DestroyHandle();
    inherited::SetParent(AParent);
}

// Refuses a windowed control that holds this one anywhere below it, which would make a cycle.
// CM_CONTROLLISTCHANGE goes out before the insert and CM_CONTROLCHANGE after it.
void TWinControl::InsertControl(TControl* AControl)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl); Windowed && Windowed->ContainsControl(this))
        throw EInvalidOperation("A control cannot have itself as its parent");
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<uintptr_t>(AControl), 1);
    Insert(AControl);
    // Unless the control is being read, it takes the inherited properties it follows, gets its
    // window shown if needed, is painted, and is laid out.
    if (!AControl->ComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
        if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
            AControl->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            Windowed->UpdateControlState();
        } else if (HandleAllocated()) {
            AControl->Invalidate();
        }
        AlignControl(AControl);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<uintptr_t>(AControl), 1);
}

// Mirrors InsertControl: the change message goes first and the list-change message last. A
// windowed child loses focus and its window; a windowless child has its area repainted. No
// relayout happens while this control is being destroyed.
void TWinControl::RemoveControl(TControl* AControl)
{
    if (AControl->FParent != this)
        return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<uintptr_t>(AControl), 0);
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
        Windowed->RemoveFocus(true);
        Windowed->DestroyHandle();
    } else if (HandleAllocated()) {
        AControl->InvalidateControl(AControl->FVisible, false);
    }
    Remove(AControl);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<uintptr_t>(AControl), 0);
    if (!ComponentState().Contains(csDestroying))
        Realign();
}

// True for this control itself and for any control at any depth below it.
bool TWinControl::ContainsControl(TControl* Control)
{
    while (Control && Control != this)
        Control = Control->FParent;
    return Control != nullptr;
}

// Pos is in this control's client coordinates. Windowed children are tried before windowless ones,
// and in each list the last (topmost) first. A hit needs the point inside the bounds, the control
// visible and enabled (or AllowDisabled), and a nonzero CM_HITTEST reply.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls)
{
    auto Hit = [&](TControl* Control) {
        TPoint P{Pos.X - Control->FLeft, Pos.Y - Control->FTop};
        return PtInRect(Rect(0, 0, Control->FWidth, Control->FHeight), P) && Control->FVisible &&
               (Control->FEnabled || AllowDisabled) && Control->Perform(CM_HITTEST, 0, PointToLParam(P)) != 0;
    };
    if (AllowWinControls)
        for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
            if (Hit(*It))
                return *It;
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
        if (Hit(*It))
            return *It;
    return nullptr;
}

// Stops at the first control that sets a nonzero result, so later controls never see the message.
void TWinControl::Broadcast(TMessage& Message)
{
    for (int I = 0; I < ControlCount(); ++I) {
        Controls(I)->Perform(Message);
        if (Message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(uint32_t Msg)
{
    TMessage Message{Msg, 0, 0, 0};
    Broadcast(Message);
}

// ---- window creation ----

void TWinControl::CreateParams(TCreateParams& Params)
{
    // The default style is a child window. Controls that host other controls also clip their
    // children and take part in dialog navigation.
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle().Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled())
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    if (UseRightToLeftReading())
        Params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftScrollBar())
        Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
    if (UseRightToLeftAlignment())
        Params.ExStyle |= WS_EX_RIGHT;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    // CreateWnd made the parent's window first; asking for geometry must not make one.
    Params.WndParent = Parent() ? Parent()->FHandle : FParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // This is the class's default procedure; CreateWnd keeps it as FDefWndProc and registers
    // InitWndProc in its place.
    Params.WindowClass.lpfnWndProc = DefWindowProcA;
    Params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Params.WindowClass.hbrBackground = nullptr;
    Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
    // Each control class gets its own window class, named after the C++ class.
    Params.WinClassName = ClassName();
}

// Bases a control on a system or already registered window class. The class data is copied, but
// the instance stays this module's and styles that share a device context are dropped; the class's
// procedure later becomes the default procedure.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName)
{
    HINSTANCE Instance = Params.WindowClass.hInstance;
    WNDCLASSA Class{};
    if (!GetClassInfoA(Instance, ControlClassName, &Class) && !GetClassInfoA(nullptr, ControlClassName, &Class))
        throw EOSError(std::string("Window class ") + ControlClassName + " is not registered", ERROR_CLASS_DOES_NOT_EXIST);
    Params.WindowClass = Class;
    Params.WindowClass.hInstance = Instance;
    Params.WindowClass.style =
        (Class.style & ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS)) | CS_VREDRAW | CS_HREDRAW;
}

void TWinControl::CreateWnd()
{
    // The parent's window is made first, so that CreateParams can name it.
    if (Parent())
        Parent()->HandleNeeded();
    TCreateParams Params;
    CreateParams(Params);
    // A child window must have a parent window, so this throws rather than let creation fail.
    if (!Params.WndParent && (Params.Style & WS_CHILD))
        RaiseNoParent(this);
    FDefWndProc = Params.WindowClass.lpfnWndProc;
    WNDCLASSA Registered{};
    bool IsRegistered = GetClassInfoA(Params.WindowClass.hInstance, Params.WinClassName.c_str(), &Registered) != 0;
    // The class is registered, or registered again, so that its procedure is InitWndProc; a class
    // of the same name registered with another procedure is replaced first.
    if (!IsRegistered || Registered.lpfnWndProc != &InitWndProc) {
        if (IsRegistered)
            UnregisterClassA(Params.WinClassName.c_str(), Params.WindowClass.hInstance);
        WNDCLASSA Class = Params.WindowClass;
        Class.lpfnWndProc = &InitWndProc;
        Class.lpszClassName = Params.WinClassName.c_str();
        if (!RegisterClassA(&Class))
            RaiseLastOSError("RegisterClass");
    }
    // InitWndProc binds the window to this control at its first message, which arrives inside
    // CreateWindowEx.
    CreationControl = this;
    CreateWindowHandle(Params);
    CreationControl = nullptr;
    if (!FHandle)
        RaiseLastOSError("CreateWindowEx");
    // The window now holds the caption, so the stored copy is dropped; DestroyWnd saves it back.
    FText.clear();
    // The platform may have adjusted the position or size, so the stored bounds take the real
    // ones.
    UpdateBounds();
    Perform(WM_SETFONT, reinterpret_cast<uintptr_t>(Font()->Handle()), 1);
    if (AutoSize())
        AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    // A child window's menu parameter is its id, which WMItemMessage looks up with GetDlgItem.
    auto Id = (Params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<uintptr_t>(FControlId)) : nullptr;
    HWND Created = CreateWindowExA(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style,
                                   Params.X, Params.Y, Params.Width, Params.Height, Params.WndParent, Id,
                                   Params.WindowClass.hInstance, Params.Param);
    if (Created)
        FHandle = Created;
}

// After creation the window is put into the z-order just below the next sibling that has a window.
void TWinControl::CreateHandle()
{
    if (FHandle)
        return;
    CreateWnd();
    if (Parent())
        SetWindowPos(FHandle, Parent()->PrecedingWindow(this), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Parent windows are made first, from the top down.
void TWinControl::HandleNeeded()
{
    if (FHandle)
        return;
    if (Parent())
        Parent()->HandleNeeded();
    CreateHandle();
}

// Makes the window on demand; testing HandleAllocated or FHandle does not.
HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

// Children's windows go first, so no child window outlives its parent's window.
void TWinControl::DestroyHandle()
{
    if (!FHandle)
        return;
    for (TWinControl* Child : FWinControls)
        Child->DestroyHandle();
    DestroyWnd();
}

void TWinControl::DestroyWnd()
{
    // The text lives in the window while there is one; it is kept for the next window.
    FText = Text();
    DestroyWindowHandle();
}

// Device contexts held by canvases are released first, for every unlocked canvas and not just this
// control's. csDestroyingHandle is set while the platform tears the window down.
void TWinControl::DestroyWindowHandle()
{
    FreeDeviceContexts();
    IncludeControlState(csDestroyingHandle);
    HWND Old = FHandle;
    DestroyWindow(Old);
    ExcludeControlState(csDestroyingHandle);
    FHandle = nullptr;
    FShowing = false;
}

// Does nothing when there is no window, since the next HandleNeeded makes one. Goes through a
// message so subclasses can hook it.
void TWinControl::RecreateWnd()
{
    if (FHandle)
        Perform(CM_RECREATEWND, 0, 0);
}

// A showing control gets its window back at once through UpdateControlState, and focus is restored
// if the control had it.
void TWinControl::CMRecreateWnd(TMessage&)
{
    bool WasFocused = Focused();
    DestroyHandle();
    UpdateControlState();
    if (WasFocused && FHandle)
        ::SetFocus(FHandle);
}

// Hosts a control that has no parent inside a foreign window. Switching between two parent windows
// moves the existing window; any other change throws the window away, to be made again with the
// new style.
void TWinControl::SetParentWindow(HWND Value)
{
    if (Parent() || FParentWindow == Value)
        return;
    if (FHandle && FParentWindow && Value) {
        ::SetParent(FHandle, Value);
    } else {
        DestroyHandle();
    }
    FParentWindow = Value;
    UpdateControlState();
}

// SetWindowPos puts a window after (below) the handle it is given. Later siblings in FWinControls
// are above, so this returns the first later one that has a window, or HWND_TOP when there is
// none.
HWND TWinControl::PrecedingWindow(TWinControl* Control)
{
    auto It = std::find(FWinControls.begin(), FWinControls.end(), Control);
    if (It != FWinControls.end())
        for (++It; It != FWinControls.end(); ++It)
            if ((*It)->FHandle)
                return (*It)->FHandle;
    return HWND_TOP;
}

// Acts only when every ancestor is showing and the top one is a form or is hosted in a parent
// window; a control in a tree that is not shown waits until the tree shows.
void TWinControl::UpdateControlState()
{
    TWinControl* Top = this;
    while (Top->Parent()) {
        Top = Top->Parent();
        if (!Top->FShowing)
            return;
    }
    if (dynamic_cast<TCustomForm*>(Top) || Top->FParentWindow)
        UpdateShowing();
}

// A visible control gets its window and updates its windowed children before itself, so it appears
// with them ready. If CM_SHOWINGCHANGED throws, the flag is put back before the exception is
// rethrown.
void TWinControl::UpdateShowing()
{
    bool ShowControl = Visible() && !ControlState().Contains(csReadingState);
    if (ShowControl) {
        if (!FHandle)
            CreateHandle();
        for (size_t I = 0; I < FWinControls.size(); ++I)
            FWinControls[I]->UpdateShowing();
    }
    if (FHandle && FShowing != ShowControl) {
        FShowing = ShowControl;
        try {
            Perform(CM_SHOWINGCHANGED, 0, 0);
        } catch (...) {
            FShowing = !ShowControl;
            throw;
        }
    }
}

void TWinControl::CMShowingChanged(TMessage&)
{
    ShowingChanged();
}

// Shows or hides the window without moving, sizing, reordering or activating it.
void TWinControl::ShowingChanged()
{
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// ---- geometry ----

TRect TWinControl::BevelFrame() const
{
    // The border width on every side, plus one bevel width for each of the inner and outer cuts on
    // each chosen edge. Example: border 2, bevel width 1, both cuts present and beLeft set gives
    // Left 4; edges not chosen stay at 2.
    TRect Frame{FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth};
    if (FBevelKind == bkNone)
        return Frame;
    int Edge = (FBevelInner != bvNone ? FBevelWidth : 0) + (FBevelOuter != bvNone ? FBevelWidth : 0);
    if (FBevelEdges.Contains(beLeft))
        Frame.Left += Edge;
    if (FBevelEdges.Contains(beTop))
        Frame.Top += Edge;
    if (FBevelEdges.Contains(beRight))
        Frame.Right += Edge;
    if (FBevelEdges.Contains(beBottom))
        Frame.Bottom += Edge;
    return Frame;
}

// Frame sizes come from an empty client rectangle, which AdjustWindowRectEx grows by the frame, so
// left and top come out negative. Example: a frame 2 pixels wide gives (-2, -2, 2, 2), read as 2
// on each side; the bevel frame is then added.
TRect TWinControl::NonClientFrame()
{
    TCreateParams Params;
    CreateParams(Params);
    RECT R{0, 0, 0, 0};
    AdjustWindowRectEx(&R, Params.Style, HasMenuBar(), Params.ExStyle);
    TRect Bevel = BevelFrame();
    return {-R.left + Bevel.Left, -R.top + Bevel.Top, R.right + Bevel.Right, R.bottom + Bevel.Bottom};
}

// With a window the platform reports the client area. Without one it is worked out from the size
// minus the frame, never going below 0.
TRect TWinControl::ClientRect()
{
    if (FHandle) {
        RECT R;
        ::GetClientRect(FHandle, &R);
        return {R.left, R.top, R.right, R.bottom};
    }
    TRect Frame = NonClientFrame();
    return {0, 0, std::max(Width() - Frame.Left - Frame.Right, 0), std::max(Height() - Frame.Top - Frame.Bottom, 0)};
}

// Without a window the origin is computed the same way, recursing through the parents.
TPoint TWinControl::ClientOrigin()
{
    if (FHandle) {
        POINT P{0, 0};
        ::ClientToScreen(FHandle, &P);
        return {P.x, P.y};
    }
    TRect Frame = NonClientFrame();
    TPoint Origin{Left() + Frame.Left, Top() + Frame.Top};
    if (Parent()) {
        TPoint ParentOrigin = Parent()->ClientOrigin();
        Origin.X += ParentOrigin.X;
        Origin.Y += ParentOrigin.Y;
    }
    return Origin;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!CanResize(AWidth, AHeight))
        return;
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height())
        return;
    if (FHandle && !IsIconic(FHandle)) {
        // The window reports its new bounds back (UpdateBounds, WM_SIZE) before this returns.
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        // Alignment is asked for whether or not the window actually moved.
        RequestAlign();
        return;
    }
    // Without a window, or while the window is minimised, the bounds are stored here, and children
    // are realigned only when the size changed.
    bool Resized = AWidth != Width() || AHeight != Height();
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    UpdateAnchorRules();
    RequestAlign();
    if (Resized) {
        Realign();
        if (!ComponentState().Contains(csLoading))
            Resize();
    }
}

// Reads the real window rectangle; a child window's screen rectangle is mapped into its parent's
// client coordinates. It is skipped while the window is minimised, so the restored bounds are
// kept.
void TWinControl::UpdateBounds()
{
    if (!FHandle || IsIconic(FHandle))
        return;
    RECT R;
    GetWindowRect(FHandle, &R);
    if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) {
        HWND ParentWnd = GetParent(FHandle);
        if (ParentWnd)
            MapWindowPoints(nullptr, ParentWnd, reinterpret_cast<POINT*>(&R), 2);
    }
    if (R.left != Left() || R.top != Top() || R.right - R.left != Width() || R.bottom - R.top != Height()) {
        StoreBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        UpdateAnchorRules();
    }
}

void TWinControl::WMWindowPosChanged(TMessage& Message)
{
    UpdateBounds();
    DefaultHandler(Message);
}

// Children are laid out in the new client area before OnResize fires.
void TWinControl::WMSize(TMessage& Message)
{
    UpdateBounds();
    DefaultHandler(Message);
    Realign();
    if (!ComponentState().Contains(csLoading))
        Resize();
}

// The default calculation comes first, then the bevel frame is cut from the client rectangle it
// proposed. LParam points to that rectangle, which comes first in either form of the message.
void TWinControl::WMNCCalcSize(TMessage& Message)
{
    DefaultHandler(Message);
    TRect Frame = BevelFrame();
    if (Frame == TRect{})
        return;
    auto* R = reinterpret_cast<RECT*>(Message.LParam);
    R->left += Frame.Left;
    R->top += Frame.Top;
    R->right -= Frame.Right;
    R->bottom -= Frame.Bottom;
}

// Bevels are drawn over the platform's frame, in window coordinates.
void TWinControl::WMNCPaint(TMessage& Message)
{
    DefaultHandler(Message);
    if (FBevelKind == bkNone || FBevelWidth <= 0)
        return;
    HDC DC = GetWindowDC(FHandle);
    PaintBevels(DC);
    ReleaseDC(FHandle, DC);
}

// The tables are indexed by the bevel enums. R starts as the client area in window coordinates,
// widened by the bevel frame less the border, so it covers the bevel band. Each DrawEdge pass with
// BF_ADJUST shrinks R inward, so FBevelWidth passes draw nested edges.
void TWinControl::PaintBevels(HDC DC)
{
    static const UINT InnerStyles[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
    static const UINT OuterStyles[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
    static const UINT EdgeStyles[] = {0, 0, BF_SOFT, BF_FLAT};
    RECT Window;
    GetWindowRect(FHandle, &Window);
    RECT R{0, 0, Window.right - Window.left, Window.bottom - Window.top};
    // The standard frame of the window lies outside the bevel.
    RECT Client;
    ::GetClientRect(FHandle, &Client);
    POINT Origin{0, 0};
    ::ClientToScreen(FHandle, &Origin);
    TRect Bevel = BevelFrame();
    R.left = Origin.x - Window.left - Bevel.Left + FBorderWidth;
    R.top = Origin.y - Window.top - Bevel.Top + FBorderWidth;
    R.right = R.left + Client.right + Bevel.Left + Bevel.Right - 2 * FBorderWidth;
    R.bottom = R.top + Client.bottom + Bevel.Top + Bevel.Bottom - 2 * FBorderWidth;
    UINT Edges = 0;
    if (FBevelEdges.Contains(beLeft))
        Edges |= BF_LEFT;
    if (FBevelEdges.Contains(beTop))
        Edges |= BF_TOP;
    if (FBevelEdges.Contains(beRight))
        Edges |= BF_RIGHT;
    if (FBevelEdges.Contains(beBottom))
        Edges |= BF_BOTTOM;
    for (int Step = 0; Step < FBevelWidth; ++Step)
        DrawEdge(DC, &R, InnerStyles[FBevelInner] | OuterStyles[FBevelOuter],
                 Edges | EdgeStyles[FBevelKind] | (FCtl3D ? 0 : BF_MONO) | BF_ADJUST);
}

// ---- layout ----

void TWinControl::DisableAlign()
{
    // Calls nest: each DisableAlign needs one EnableAlign, and requests made in between only set
    // csAlignmentNeeded.
    ++FAlignLevel;
}

void TWinControl::EnableAlign()
{
    // Extra EnableAlign calls do not push the level below 0. The pending layout runs when the
    // level reaches 0.
    if (FAlignLevel > 0)
        --FAlignLevel;
    if (FAlignLevel == 0 && ControlState().Contains(csAlignmentNeeded))
        Realign();
}

void TWinControl::Realign()
{
    AlignControl(nullptr);
}

// A control being destroyed never lays out, and while alignment is disabled or the control is
// loading the request is only remembered. During the pass the level is raised, so layout requests
// from the children being moved only set the flag, which is cleared when the pass ends.
void TWinControl::AlignControl(TControl* AControl)
{
    TComponentState State = ComponentState();
    if (State.Contains(csDestroying))
        return;
    if (FAlignLevel != 0 || State.Contains(csLoading)) {
        IncludeControlState(csAlignmentNeeded);
        return;
    }
    DisableAlign();
    TRect Rect = ClientRect();
    AlignControls(AControl, Rect);
    ExcludeControlState(csAlignmentNeeded);
    --FAlignLevel;
}

void TWinControl::AdjustClientRect(TRect&) {}

// Top and bottom bands take the full width before left and right share what remains, and alClient
// fills the rest. Anchored controls use the area as it was before any band was taken.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    AdjustClientRect(Rect);
    TRect Area = Rect;
    for (TAlign Which : {alTop, alBottom, alLeft, alRight, alClient})
        DoAlign(Which, AControl, Rect);
    AlignAnchored(Area);
}

void TWinControl::DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect)
{
    // Controls of one alignment line up in the order of their positions; the control
    // being moved goes first among equals.
    auto Before = [AAlign](TControl* A, TControl* B) {
        switch (AAlign) {
        case alTop: return A->Top() < B->Top();
        case alBottom: return A->Top() + A->Height() >= B->Top() + B->Height();
        case alLeft: return A->Left() < B->Left();
        case alRight: return A->Left() + A->Width() >= B->Left() + B->Width();
        default: return false;
        }
    };
    std::vector<TControl*> List;
    if (AControl && AControl->Align() == AAlign && AControl->Visible() && AControl->Parent() == this)
        List.push_back(AControl);
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        if (Control == AControl || Control->Align() != AAlign || !Control->Visible())
            continue;
        // An insertion sort: a control goes before the first entry it sorts ahead of. For alBottom
        // the lowest bottom edge comes first, so it is placed at the very bottom: with bottoms 300
        // and 250, the 300 one is placed first.
        size_t J = 0;
        while (J < List.size() && !Before(Control, List[J]))
            ++J;
        List.insert(List.begin() + static_cast<std::ptrdiff_t>(J), Control);
    }
    // Each control takes its band from Rect, which then shrinks for the next. Example: a 30-high
    // alTop control in Rect (0,0)-(200,100) gets (0, 0, 200, 30) and leaves Rect's top at 30.
    // FIsAligning keeps UpdateAnchorRules from taking these moves as new rules.
    for (TControl* Control : List) {
        Control->FIsAligning = true;
        switch (AAlign) {
        case alTop:
            Control->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Control->Height());
            Rect.Top += Control->Height();
            break;
        case alBottom:
            Control->SetBounds(Rect.Left, Rect.Bottom - Control->Height(), Rect.Width(), Control->Height());
            Rect.Bottom -= Control->Height();
            break;
        case alLeft:
            Control->SetBounds(Rect.Left, Rect.Top, Control->Width(), Rect.Height());
            Rect.Left += Control->Width();
            break;
        case alRight:
            Control->SetBounds(Rect.Right - Control->Width(), Rect.Top, Control->Width(), Rect.Height());
            Rect.Right -= Control->Width();
            break;
        case alClient: Control->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()); break;
        default: break;
        }
        Control->FIsAligning = false;
    }
}

namespace {
// Where a control lies along one axis of its parent: its start and its length.
struct TSpan {
    int Start;
    int Length;
};

// Follows the parent's extent along one axis from Was to Now, by the span Kept when the
// anchor rules were taken: anchored at both edges the control stretches, at the far edge
// only it moves, at neither its centre keeps its proportion; at the near edge it stays.
TSpan FollowAnchors(bool Near, bool Far, TSpan Kept, TSpan Current, int Was, int Now)
{
    // Example with a kept start of 10, a length of 80 and a parent growing from 200 to 300: both
    // edges give (10, 180), the far edge only gives start 110, and neither gives centre MulDiv(50,
    // 300, 200) = 75, so the start is 75 - 40 = 35 for a current length of 80.
    if (Far && Near)
        return {Kept.Start, Kept.Length + Now - Was};
    if (Far)
        return {Kept.Start + Now - Was, Current.Length};
    if (!Near && Was > 0)
        return {MulDiv(Kept.Start + Kept.Length / 2, Now, Was) - Current.Length / 2, Current.Length};
    return Current;
}
}

// Controls that are aligned, or that have the default left and top anchors, are left alone. A
// control without valid rules only takes them now and follows the parent's changes from then on.
// Negative lengths are cut to 0.
void TWinControl::AlignAnchored(const TRect& Area)
{
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        if (Control->Align() != alNone || Control->Anchors() == TAnchors{akLeft, akTop})
            continue;
        if (!Control->FAnchorRulesValid) {
            Control->UpdateAnchorRules();
            continue;
        }
        const TRect& B = Control->FAnchorBounds;
        const TSize& Was = Control->FAnchorParentSize;
        const TAnchors A = Control->Anchors();
        const TSpan X = FollowAnchors(A.Contains(akLeft), A.Contains(akRight), {B.Left, B.Width()},
                                      {Control->Left(), Control->Width()}, Was.cx, Area.Width());
        const TSpan Y = FollowAnchors(A.Contains(akTop), A.Contains(akBottom), {B.Top, B.Height()},
                                      {Control->Top(), Control->Height()}, Was.cy, Area.Height());
        Control->FIsAligning = true;
        Control->SetBounds(X.Start, Y.Start, std::max(X.Length, 0), std::max(Y.Length, 0));
        Control->FIsAligning = false;
    }
}

// Windowed children that have windows move with ScrollWindowEx, and their bounds are read back;
// every other child is shifted by storing new bounds directly. Alignment is held off so none of
// this triggers a relayout, and any layout it asked for is dropped.
void TWinControl::ScrollBy(int DeltaX, int DeltaY)
{
    if (DeltaX == 0 && DeltaY == 0)
        return;
    // Windows move with the platform's scrolling; everything else moves here.
    DisableAlign();
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        auto* Windowed = dynamic_cast<TWinControl*>(Control);
        if (Windowed && Windowed->FHandle && FHandle)
            continue;
        Control->StoreBounds(Control->Left() + DeltaX, Control->Top() + DeltaY, Control->Width(), Control->Height());
    }
    if (FHandle) {
        ScrollWindowEx(FHandle, DeltaX, DeltaY, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        for (TWinControl* Child : FWinControls)
            if (Child->FHandle)
                Child->UpdateBounds();
    }
    ExcludeControlState(csAlignmentNeeded);
    EnableAlign();
}

// ---- painting ----

void TWinControl::Invalidate()
{
    // Goes through CM_INVALIDATE, so it is ignored when there is no window and subclasses can hook
    // the repaint.
    Perform(CM_INVALIDATE, 0, 0);
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

void TWinControl::PaintWindow(HDC DC)
{
    TMessage Message{WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0, 0};
    DefaultHandler(Message);
}

// WParam carries a DC when the caller paints into its own (printing, double buffering, PaintTo);
// otherwise a normal BeginPaint and EndPaint pair is used.
void TWinControl::PaintHandler(TMessage& Message)
{
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT PS{};
    if (!DC)
        DC = BeginPaint(FHandle, &PS);
    if (FControls.empty()) {
        PaintWindow(DC);
    } else {
        // The window paints around its opaque windowless children, which paint themselves.
        int Saved = SaveDC(DC);
        // ExcludeClipRect returns the kind of region that is left; once nothing is left, the
        // window's own painting is skipped.
        int Clip = SIMPLEREGION;
        for (TControl* Control : FControls)
            if (Control->Visible() && Control->ControlStyle().Contains(csOpaque)) {
                Clip = ExcludeClipRect(DC, Control->Left(), Control->Top(), Control->Left() + Control->Width(),
                                       Control->Top() + Control->Height());
                if (Clip == NULLREGION)
                    break;
            }
        if (Clip != NULLREGION)
            PaintWindow(DC);
        RestoreDC(DC, Saved);
    }
    PaintControls(DC, nullptr);
    if (Message.WParam == 0)
        EndPaint(FHandle, &PS);
}

// When First is found, painting starts at that control, so it and everything above it in the list
// are drawn; when First is not found or is null, all are drawn. Each control draws with its own
// origin and clip, and a printing parent (csPaintCopy) passes that state on for the call.
void TWinControl::PaintControls(HDC DC, TControl* First)
{
    size_t Start = 0;
    if (First) {
        auto It = std::find(FControls.begin(), FControls.end(), First);
        Start = It == FControls.end() ? 0 : static_cast<size_t>(It - FControls.begin());
    }
    for (size_t I = Start; I < FControls.size(); ++I) {
        TControl* Control = FControls[I];
        if (!Control->Visible())
            continue;
        RECT R{Control->Left(), Control->Top(), Control->Left() + Control->Width(), Control->Top() + Control->Height()};
        if (!RectVisible(DC, &R))
            continue;
        if (ControlState().Contains(csPaintCopy))
            Control->IncludeControlState(csPaintCopy);
        int Saved = SaveDC(DC);
        OffsetWindowOrgEx(DC, -Control->Left(), -Control->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, Control->Width(), Control->Height());
        Control->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
        RestoreDC(DC, Saved);
        Control->ExcludeControlState(csPaintCopy);
    }
}

// Without double buffering, or when drawing into a supplied DC, a window with no windowless
// children and no custom paint uses its default painting; anything else goes through PaintHandler.
void TWinControl::WMPaint(TMessage& Message)
{
    if (!FDoubleBuffered || Message.WParam != 0) {
        if (!ControlState().Contains(csCustomPaint) && FControls.empty())
            DefaultHandler(Message);
        else
            PaintHandler(Message);
        return;
    }
    // Painting into a bitmap first keeps the screen from showing the steps.
    PAINTSTRUCT PS{};
    HDC DC = BeginPaint(FHandle, &PS);
    TRect Client = ClientRect();
    HDC MemDC = CreateCompatibleDC(DC);
    HBITMAP Bitmap = CreateCompatibleBitmap(DC, Client.Width(), Client.Height());
    HGDIOBJ Old = SelectObject(MemDC, Bitmap);
    // The background and content go into the bitmap. The inner call carries MemDC in WParam, so it
    // takes the direct branch above.
    Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(MemDC), reinterpret_cast<intptr_t>(MemDC));
    TMessage Inner{WM_PAINT, reinterpret_cast<uintptr_t>(MemDC), 0, 0};
    WMPaint(Inner);
    BitBlt(DC, 0, 0, Client.Width(), Client.Height(), MemDC, 0, 0, SRCCOPY);
    SelectObject(MemDC, Old);
    DeleteObject(Bitmap);
    DeleteDC(MemDC);
    EndPaint(FHandle, &PS);
}

// Children are printed only with PRF_CHILDREN and only when this control has a window.
void TWinControl::WMPrint(TMessage& Message)
{
    DefaultHandler(Message);
    if (!(Message.LParam & PRF_CHILDREN) || !FHandle)
        return;
    // The children print themselves over this window's picture, each at its place.
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    RECT Own;
    GetWindowRect(FHandle, &Own);
    for (TWinControl* Child : FWinControls) {
        if (!Child->FHandle || !IsWindowVisible(Child->FHandle))
            continue;
        RECT R;
        GetWindowRect(Child->FHandle, &R);
        int Saved = SaveDC(DC);
        // The origin is moved by the child's offset within this window, both taken in screen
        // terms. PRF_CHECKVISIBLE is removed because visibility was already checked.
        OffsetWindowOrgEx(DC, -(R.left - Own.left), -(R.top - Own.top), nullptr);
        IntersectClipRect(DC, 0, 0, R.right - R.left, R.bottom - R.top);
        Child->Perform(WM_PRINT, Message.WParam, Message.LParam & ~PRF_CHECKVISIBLE);
        RestoreDC(DC, Saved);
    }
}

// Fills the whole client area with the control's brush; a result of 1 tells the platform the
// background is done.
void TWinControl::WMEraseBkgnd(TMessage& Message)
{
    RECT R;
    ::GetClientRect(FHandle, &R);
    FillRect(reinterpret_cast<HDC>(Message.WParam), &R, FBrush->Handle());
    Message.Result = 1;
}

// Only a control with a window paints. The client offset is taken from the real window positions,
// and the background and content are painted into DC shifted by that offset. Then each visible
// windowed child paints itself at its place inside.
void TWinControl::PaintTo(HDC DC, int X, int Y)
{
    if (!FHandle)
        return;
    int Saved = SaveDC(DC);
    TRect Frame = NonClientFrame();
    if (FHandle) {
        RECT W;
        GetWindowRect(FHandle, &W);
        POINT Origin{0, 0};
        ::ClientToScreen(FHandle, &Origin);
        Frame.Left = Origin.x - W.left;
        Frame.Top = Origin.y - W.top;
    }
    OffsetWindowOrgEx(DC, -(X + Frame.Left), -(Y + Frame.Top), nullptr);
    TRect Client = ClientRect();
    IntersectClipRect(DC, 0, 0, Client.Width(), Client.Height());
    Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(DC), reinterpret_cast<intptr_t>(DC));
    Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    RestoreDC(DC, Saved);
    for (TWinControl* Child : FWinControls)
        if (Child->Visible())
            Child->PaintTo(DC, X + Frame.Left + Child->Left(), Y + Frame.Top + Child->Top());
}

// Makes the window if needed; the caller releases the DC against WindowHandle.
HDC TWinControl::GetDeviceContext(HWND& WindowHandle)
{
    HDC DC = GetDC(Handle());
    WindowHandle = FHandle;
    return DC;
}

// ---- messages ----

bool TWinControl::FocusMessagePasses(const TMessage& Message)
{
    // WM_SETFOCUS passes only if the parent form accepts this as its focused control, or if there
    // is no form. WM_KILLFOCUS is dropped while csFocusing is set.
    if (Message.Msg == WM_SETFOCUS) {
        TCustomForm* Form = GetParentForm(this);
        return !Form || Form->SetFocusedControl(this);
    }
    return Message.Msg != WM_KILLFOCUS || !ControlState().Contains(csFocusing);
}

void TWinControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (!FocusMessagePasses(Message))
            return;
        break;
    case WM_CANCELMODE:
        // A cancel request to a window that holds the capture for a windowless child is passed to
        // that child.
        if (FHandle && GetCapture() == FHandle && CaptureControl && CaptureControl->Parent() == this)
            CaptureControl->Perform(WM_CANCELMODE, 0, 0);
        break;
    default:
        if (IsClientMouseMessage(Message.Msg) && IsControlMouseMsg(Message)) {
            // A windowless child took it; the window still gets the default handling that
            // keeps its state (capture, activation) right.
            if (Message.Result == 0 && FHandle)
                DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        // Keyboard messages are swallowed while a drag is running.
        if (InRange(Message.Msg, WM_KEYFIRST, WM_KEYLAST) && DragControl())
            return;
        break;
    }
    inherited::WndProc(Message);
}

// While this window holds the capture, only the windowless capture holder can get mouse messages,
// and with none the message is not taken. Otherwise the child under the point gets the message,
// moved into the child's coordinates. Example: a click at (50, 40) on a child at (30, 10) arrives
// as (20, 30).
bool TWinControl::IsControlMouseMsg(TMessage& Message)
{
    TControl* Control = nullptr;
    TWMMouse Mouse{Message};
    if (FHandle && GetCapture() == FHandle) {
        if (CaptureControl && CaptureControl->Parent() == this)
            Control = CaptureControl;
    } else {
        Control = ControlAtPos(Mouse.Pos(), false);
    }
    if (!Control)
        return false;
    TPoint P{Mouse.XPos() - Control->Left(), Mouse.YPos() - Control->Top()};
    Message.Result = Control->Perform(Message.Msg, Message.WParam, PointToLParam(P));
    return true;
}

void TWinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    // Draws the client area into the supplied DC; with PRF_CHECKVISIBLE a hidden control draws
    // nothing.
    case WM_PRINTCLIENT:
        if (!(Message.LParam & PRF_CHECKVISIBLE) || Visible())
            PaintHandler(Message);
        break;
    case WM_PRINT: WMPrint(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); break;
    case WM_NCPAINT: WMNCPaint(Message); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(Message); break;
    case WM_COMMAND: WMCommand(Message); break;
    case WM_CONTEXTMENU: WMContextMenuWin(Message); break;
    case WM_NOTIFY: WMNotify(Message); break;
    case WM_DRAWITEM: WMDrawItem(Message); break;
    case WM_MEASUREITEM: WMMeasureItem(Message); break;
    // Owner-draw item messages carry the item's window and id in the structure at LParam.
    case WM_DELETEITEM:
        WMItemMessage(Message, reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam)->CtlID,
                      reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam)->hwndItem);
        break;
    case WM_COMPAREITEM:
        WMItemMessage(Message, reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam)->CtlID,
                      reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam)->hwndItem);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
        // Scroll and list-box messages from a child control carry its window in LParam and are
        // reflected to it; for the window's own scroll bars LParam is 0.
        if (Message.LParam)
            DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message);
        else
            DefaultHandler(Message);
        break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(Message); break;
    case CN_CHAR: CNChar(Message); break;
    case CN_SYSCHAR:
        // Alt plus a character goes to the form as a dialog character, except Alt+Space, which
        // opens the system menu.
        if (TCustomForm* Form = GetParentForm(this); Form && Message.WParam != VK_SPACE)
            Message.Result = Form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam);
        break;
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: CNCtlColor(Message); break;
    case CM_DIALOGKEY:
    // Dialog keys and characters go to the children until one claims them.
    case CM_DIALOGCHAR: Broadcast(Message); break;
    case CM_ENTER: DoEnter(); break;
    case CM_EXIT: DoExit(); break;
    case CM_FOCUSCHANGED: Broadcast(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChangedWin(Message); break;
    case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case CM_RECREATEWND: CMRecreateWnd(Message); break;
    case CM_INVALIDATE:
        if (FHandle)
            InvalidateRect(FHandle, nullptr, !ControlStyle().Contains(csOpaque));
        break;
    case CM_CTL3DCHANGED:
        RecreateWnd();
        NotifyControls(CM_PARENTCTL3DCHANGED);
        break;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(Message); break;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); break;
    case CM_BIDIMODECHANGED:
        RecreateWnd();
        NotifyControls(CM_PARENTBIDIMODECHANGED);
        break;
    case CM_TEXTCHANGED: break;
    default: inherited::Dispatch(Message);
    }
}

// Without a window the windowless default applies. Otherwise messages end in the class's default
// procedure, except for the cases below.
void TWinControl::DefaultHandler(TMessage& Message)
{
    if (!FHandle) {
        inherited::DefaultHandler(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_CONTEXTMENU:
        if (Parent()) {
            Message.Result = Parent()->Perform(Message.Msg, Message.WParam, Message.LParam);
            // The platform's default would only pass it to the parent again.
            if (Message.Result != 0 || FDefWndProc == DefWindowProcA)
                return;
        }
        break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Colour requests from child windows that are controls are reflected to them as CN_
        // messages, so each control picks its own colours.
        if (TWinControl* Child = FindControl(reinterpret_cast<HWND>(Message.LParam))) {
            Message.Result = Child->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        break;
    default: break;
    }
    Message.Result = CallWindowProcA(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::WMContextMenuWin(TMessage& Message)
{
    // A windowless child under the pointer has the first say; what it leaves comes back
    // here through its parent, and this control's own handling runs then.
    TWMContextMenu Menu{Message};
    if (!FAskingChildForContext && Menu.Result() == 0 && !Menu.FromKeyboard())
        if (TControl* Child = ControlAtPos(ScreenToClient(Menu.Pos()), false)) {
            // The guard clears the flag on any exit, including an exception, so the next request
            // asks a child again.
            struct TReset {
                bool& Flag;
                ~TReset() { Flag = false; }
            } Reset{FAskingChildForContext};
            FAskingChildForContext = true;
            Message.Result = Child->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
            return;
        }
    inherited::Dispatch(Message);
}

// This is reflection: a message about a child window goes to the control behind it as CN_BASE plus
// the message. A foreign window, or this control itself, gets default handling instead, which
// keeps the control from reflecting to itself.
void TWinControl::DoControlMsg(HWND ControlHandle, TMessage& Message)
{
    TWinControl* Control = FindControl(ControlHandle);
    if (Control && Control != this)
        Message.Result = Control->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    else
        DefaultHandler(Message);
}

// LParam is the sending control's window; it is 0 for menu and accelerator commands.
void TWinControl::WMCommand(TMessage& Message)
{
    if (Message.LParam)
        DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message);
    else
        DefaultHandler(Message);
}

void TWinControl::WMNotify(TMessage& Message)
{
    NMHDR* Header = TWMNotify{Message}.NMHdr();
    if (Header)
        DoControlMsg(Header->hwndFrom, Message);
    else
        DefaultHandler(Message);
}

// Prefers the item's window. Without one, it looks the item up by id among this window's children,
// matching the ids given at creation.
void TWinControl::WMItemMessage(TMessage& Message, UINT CtlId, HWND Item)
{
    HWND Target = Item ? Item : (FHandle ? GetDlgItem(FHandle, static_cast<int>(CtlId)) : nullptr);
    if (Target)
        DoControlMsg(Target, Message);
    else
        DefaultHandler(Message);
}

// Menu items have no control window, so they keep default handling.
void TWinControl::WMDrawItem(TMessage& Message)
{
    DRAWITEMSTRUCT* Item = TWMDrawItem{Message}.DrawItemStruct();
    if (Item->CtlType == ODT_MENU) {
        DefaultHandler(Message);
        return;
    }
    WMItemMessage(Message, Item->CtlID, Item->hwndItem);
}

void TWinControl::WMMeasureItem(TMessage& Message)
{
    MEASUREITEMSTRUCT* Item = TWMMeasureItem{Message}.MeasureItemStruct();
    if (Item->CtlType == ODT_MENU) {
        DefaultHandler(Message);
        return;
    }
    WMItemMessage(Message, Item->CtlID, nullptr);
}

// Answers a reflected colour request: text in the font colour, background in the brush colour, and
// the brush itself as the result.
void TWinControl::CNCtlColor(TMessage& Message)
{
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
    SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(FBrush->Color())));
    Message.Result = reinterpret_cast<intptr_t>(FBrush->Handle());
}

// Applies only to this window's own client area. A screen-wide cursor other than crDefault wins;
// otherwise the windowless child under the pointer decides, then this control. When all of them
// say crDefault, the class cursor applies through default handling.
void TWinControl::WMSetCursor(TMessage& Message)
{
    if (reinterpret_cast<HWND>(Message.WParam) == FHandle && LOWORD(Message.LParam) == HTCLIENT) {
        TCursor Cursor = Screen ? Screen->Cursor() : crDefault;
        if (Cursor == crDefault) {
            POINT P;
            GetCursorPos(&P);
            TControl* Control = ControlAtPos(ScreenToClient({P.x, P.y}), false);
            if (Control && Control->Cursor() != crDefault)
                Cursor = Control->Cursor();
            else
                Cursor = TControl::Cursor();
        }
        if (Cursor != crDefault) {
            ::SetCursor(CursorHandle(Cursor));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

// ---- keyboard ----

void TWinControl::CNKeyDown(TMessage& Message)
{
    // A result of 1 means the key is consumed; 0 lets it go on to the control. Menu shortcuts are
    // checked first.
    TWMKey Key{Message};
    Message.Result = 1;
    if (IsMenuKey(Key))
        return;
    if (!ComponentState().Contains(csDesigning)) {
        uint32_t Mask = 0;
        switch (Key.CharCode()) {
        case VK_TAB: Mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: Mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL: Mask = DLGC_WANTALLKEYS; break;
        default: break;
        }
        // Tab, the arrows and the Enter-like keys go to the form as dialog keys, unless the
        // control asks for them through CM_WANTSPECIALKEY or its dialog code.
        if (Mask != 0 && Perform(CM_WANTSPECIALKEY, Key.CharCode(), 0) == 0 &&
            (Perform(WM_GETDLGCODE, 0, 0) & Mask) == 0) {
            TCustomForm* Form = GetParentForm(this);
            if (Form && Form->Perform(CM_DIALOGKEY, Key.CharCode(), Key.KeyData()) != 0)
                return;
        }
    }
    Message.Result = 0;
}

// Characters the control does not want (no DLGC_WANTCHARS) are offered to the form as dialog
// characters; a claimed one stops here with result 1.
void TWinControl::CNChar(TMessage& Message)
{
    if (ComponentState().Contains(csDesigning))
        return;
    Message.Result = 1;
    if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TCustomForm* Form = GetParentForm(this);
        if (Form && Form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
            return;
    }
    Message.Result = 0;
}

// Popup menus of this control and its ancestors are checked, nearest first, then the form's own
// shortcuts.
bool TWinControl::IsMenuKey(TWMKey Message)
{
    if (ComponentState().Contains(csDesigning))
        return false;
    auto IsShortCut = PopupMenuSupport().IsShortCut;
    for (TControl* Control = this; Control; Control = Control->Parent())
        if (Control->PopupMenu() && IsShortCut && IsShortCut(Control->PopupMenu(), Message))
            return true;
    TCustomForm* Form = GetParentForm(this);
    return Form && Form->IsShortCut(Message);
}

namespace {
// The form that sees the control's keys before the control does (KeyPreview); nil when
// there is none.
TCustomForm* KeyPreviewForm(TWinControl* Control)
{
    TCustomForm* Form = GetParentForm(Control);
    if (Form && Form != static_cast<TControl*>(Control) && Form->KeyPreview())
        return Form;
    return nullptr;
}

// Hands a key down or up to the control's handler (KeyDown or KeyUp) unless the control
// takes no standard events; true when the handler swallowed the key (set it to 0).
bool HandleKey(TWinControl* Control, TWMKey Message, void (TWinControl::*Handler)(uint16_t& Key, TShiftState Shift))
{
    if (Control->ControlStyle().Contains(csNoStdEvents))
        return false;
    uint16_t Key = Message.CharCode();
    (Control->*Handler)(Key, KeyDataToShiftState(Message.KeyData()));
    Message.SetCharCode(Key);
    return Key == 0;
}
}

// A key-preview form sees the key first; if the form consumes it, the control does not get it.
bool TWinControl::DoKeyDown(TWMKey Message)
{
    if (TCustomForm* Form = KeyPreviewForm(this); Form && Form->DoKeyDown(Message))
        return true;
    return HandleKey(this, Message, &TWinControl::KeyDown);
}

bool TWinControl::DoKeyPress(TWMKey Message)
{
    if (TCustomForm* Form = KeyPreviewForm(this); Form && Form->DoKeyPress(Message))
        return true;
    // The handler may replace the character, or set it to 0 to swallow it.
    if (!ControlStyle().Contains(csNoStdEvents)) {
        char Key = static_cast<char>(Message.CharCode());
        KeyPress(Key);
        Message.SetCharCode(static_cast<uint8_t>(Key));
        if (Key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TWMKey Message)
{
    if (TCustomForm* Form = KeyPreviewForm(this); Form && Form->DoKeyUp(Message))
        return true;
    return HandleKey(this, Message, &TWinControl::KeyUp);
}

void TWinControl::WMKeyDown(TMessage& Message)
{
    if (!DoKeyDown(TWMKey{Message}))
        DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message)
{
    if (!DoKeyPress(TWMKey{Message}))
        DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message)
{
    if (!DoKeyUp(TWMKey{Message}))
        DefaultHandler(Message);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    Fire(OnKeyDown, this, Key, Shift);
}

void TWinControl::KeyPress(char& Key)
{
    Fire(OnKeyPress, this, Key);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift)
{
    Fire(OnKeyUp, this, Key, Shift);
}

// ---- focus ----

bool TWinControl::CanFocus()
{
    // False without a form. Otherwise every control from this one up to the form, but not the form
    // itself, must be visible and enabled.
    TCustomForm* Form = GetParentForm(this);
    if (!Form)
        return false;
    for (TControl* Control = this; Control != Form; Control = Control->Parent())
        if (!Control->Visible() || !Control->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused()
{
    return FHandle && GetFocus() == FHandle;
}

// Inside a form, the form moves the focus; a control hosted in a parent window focuses its window
// directly. With neither, ValidParentForm throws.
void TWinControl::SetFocus()
{
    if (TCustomForm* Form = GetParentForm(this)) {
        Form->FocusControl(this);
        return;
    }
    if (FParentWindow) {
        ::SetFocus(Handle());
        return;
    }
    ValidParentForm(this);
}

// Asks the parent form to take focus away from this control, passing Removing on.
void TWinControl::RemoveFocus(bool Removing)
{
    if (TCustomForm* Form = GetParentForm(this))
        Form->DefocusControl(this, Removing);
}

void TWinControl::SetTabStop(bool Value)
{
    if (FTabStop == Value)
        return;
    FTabStop = Value;
    // A live window has its style changed in place, so no new window is needed.
    if (FHandle) {
        LONG Style = GetWindowLongA(FHandle, GWL_STYLE);
        SetWindowLongA(FHandle, GWL_STYLE, Value ? (Style | WS_TABSTOP) : (Style & ~WS_TABSTOP));
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

// The position in the parent's tab list, or -1 when there is no parent.
int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    auto& List = Parent()->FTabList;
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

// Out-of-range values are clamped: with 3 controls, 10 becomes 2 and -1 becomes 0. The control is
// taken out of the list and put back at that index.
void TWinControl::SetTabOrder(int Value)
{
    if (!Parent())
        return;
    auto& List = Parent()->FTabList;
    int Count = static_cast<int>(List.size());
    int Current = TabOrder();
    if (Current < 0 || Count == 0)
        return;
    Value = std::clamp(Value, 0, Count - 1);
    if (Value == Current)
        return;
    List.erase(List.begin() + Current);
    List.insert(List.begin() + Value, this);
}

// Depth first: each control comes right before its own children, at any depth.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    for (TWinControl* Control : FTabList) {
        List.push_back(Control);
        Control->GetTabOrderList(List);
    }
}

// Steps through the flattened tab list and wraps around. When CurControl is not in the list, the
// start is chosen so the first candidate is the first control going forward or the last going
// back. Example: with 4 controls and CurControl at 3 going forward, 0 is tried first. The loop
// stops after one full round.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent)
{
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty())
        return nullptr;
    int Count = static_cast<int>(List.size());
    auto It = std::find(List.begin(), List.end(), CurControl);
    int Start = It != List.end() ? static_cast<int>(It - List.begin()) : (GoForward ? Count - 1 : 0);
    int I = Start;
    do {
        I = GoForward ? (I + 1) % Count : (I + Count - 1) % Count;
        TWinControl* Candidate = List[I];
        if (Candidate->CanFocus() && (!CheckTabStop || Candidate->TabStop()) &&
            (!CheckParent || Candidate->Parent() == this))
            return Candidate;
    } while (I != Start);
    return nullptr;
}

// When tab stops are not checked, only direct children can be chosen.
void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    if (TWinControl* Next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        Next->SetFocus();
}

void TWinControl::DoEnter()
{
    Fire(OnEnter, this);
}

void TWinControl::DoExit()
{
    Fire(OnExit, this);
}

// ---- property changes ----

void TWinControl::CMColorChanged(TMessage&)
{
    // The brush follows the colour, and children that take the parent's colour update.
    FBrush->SetColor(Color());
    Invalidate();
    NotifyControls(CM_PARENTCOLORCHANGED);
}

// A live window gets the new font at once, and children that take the parent's font copy it.
void TWinControl::CMFontChanged(TMessage&)
{
    Invalidate();
    if (FHandle)
        Perform(WM_SETFONT, reinterpret_cast<uintptr_t>(Font()->Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

// A disabled control gives up focus, and the window's enabled state follows the control's.
void TWinControl::CMEnabledChanged(TMessage&)
{
    if (!Enabled() && Parent())
        RemoveFocus(false);
    if (FHandle)
        EnableWindow(FHandle, Enabled());
    Invalidate();
}

// A hidden control gives up focus; then the windowless repaint runs and the window is shown or
// hidden.
void TWinControl::CMVisibleChangedWin(TMessage& Message)
{
    if (!Visible() && Parent())
        RemoveFocus(false);
    inherited::Dispatch(Message);
    UpdateControlState();
}

void TWinControl::SetCtl3D(bool Value)
{
    SetOwnValue(this, FCtl3D, FParentCtl3D, Value, CM_CTL3DCHANGED);
}

// Unlike SetTakesParents, this notifies the control even while it is being read.
void TWinControl::SetParentCtl3D(bool Value)
{
    if (FParentCtl3D == Value)
        return;
    FParentCtl3D = Value;
    if (Parent())
        Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMParentCtl3DChanged(TMessage&)
{
    if (!FParentCtl3D || !Parent())
        return;
    SetCtl3D(Parent()->Ctl3D());
    FParentCtl3D = true;
}

// Negative widths become 0. SWP_FRAMECHANGED makes the platform recompute the non-client area, so
// WMNCCalcSize applies the new frame.
void TWinControl::SetBorderWidth(int Value)
{
    if (FBorderWidth == Value)
        return;
    FBorderWidth = std::max(Value, 0);
    if (FHandle)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Realign();
}

// A bevel change changes the frame, so the window is made anew.
void TWinControl::SetBevelEdges(TBevelEdges Value)
{
    if (FBevelEdges == Value)
        return;
    FBevelEdges = Value;
    RecreateWnd();
}

void TWinControl::SetBevelInner(TBevelCut Value)
{
    if (FBevelInner == Value)
        return;
    FBevelInner = Value;
    RecreateWnd();
}

void TWinControl::SetBevelOuter(TBevelCut Value)
{
    if (FBevelOuter == Value)
        return;
    FBevelOuter = Value;
    RecreateWnd();
}

void TWinControl::SetBevelKind(TBevelKind Value)
{
    if (FBevelKind == Value)
        return;
    FBevelKind = Value;
    RecreateWnd();
}

// Widths below 1 are ignored.
void TWinControl::SetBevelWidth(int Value)
{
    if (FBevelWidth == Value || Value < 1)
        return;
    FBevelWidth = Value;
    RecreateWnd();
}

// Children are scaled first, with layout held until this control's own bounds and font are scaled
// too.
void TWinControl::ChangeScale(int M, int D)
{
    DisableAlign();
    for (int I = 0; I < ControlCount(); ++I)
        Controls(I)->ChangeScale(M, D);
    inherited::ChangeScale(M, D);
    EnableAlign();
}

void TWinControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    Fire(OnDockOver, this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, int X, int Y)
{
    // The control lands where it was dropped.
    TControl* Control = Source->Control();
    // DockRect is passed to DoDock, which converts it from screen coordinates to this site's
    // client area.
    TRect R = Source->DockRect();
    Control->IncludeControlState(csDocking);
    Control->DoDock(this, R);
    Control->ExcludeControlState(csDocking);
    Fire(OnDockDrop, this, Source, X, Y);
}

// ---------------------------------------------------------------------------------------
// Canvases

TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

// Any DC the canvas holds belongs to the old control's window, so it is released before the
// control changes.
void TControlCanvas::SetControl(TControl* Value)
{
    if (FControl == Value)
        return;
    FreeHandle();
    FControl = Value;
}

// Does nothing without a control. The DC is borrowed once and kept, registered in
// CanvasesWithContext until FreeHandle.
void TControlCanvas::CreateHandle()
{
    if (!FControl)
        return;
    if (!FDeviceContext) {
        FDeviceContext = FControl->GetDeviceContext(FWindowHandle);
        CanvasesWithContext.push_back(this);
    }
    SetHandle(FDeviceContext);
}

void TControlCanvas::FreeHandle()
{
    if (!FDeviceContext)
        return;
    SetHandle(nullptr);
    ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
    std::erase(CanvasesWithContext, this);
}

// Releases canvases starting from the most recent and stops at the first locked one, since a
// locked canvas is still drawing.
void FreeDeviceContexts()
{
    while (!CanvasesWithContext.empty()) {
        TControlCanvas* Canvas = CanvasesWithContext.back();
        if (Canvas->LockCount() > 0)
            break;
        Canvas->FreeHandle();
    }
}

// Lends the canvas a DC it does not own for one painting pass: the canvas is locked so
// FreeDeviceContexts leaves it alone, and its own DC is released first. The destructor only
// detaches the DC; releasing it is the lender's job.
TCanvasOnDC::TCanvasOnDC(TControlCanvas* Canvas, HDC DC) : FCanvas(Canvas)
{
    FCanvas->Lock();
    FCanvas->FreeHandle();
    FCanvas->SetHandle(DC);
}

TCanvasOnDC::~TCanvasOnDC()
{
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(New<TControlCanvas>())
{
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

// Painting only happens into a DC that the parent passes in WParam (PaintControls, PaintTo), and
// nothing is drawn while the control is being destroyed.
void TGraphicControl::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_PAINT) {
        inherited::Dispatch(Message);
        return;
    }
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    if (!DC || ComponentState().Contains(csDestroying))
        return;
    TCanvasOnDC OnDC(FCanvas.get(), DC);
    Paint();
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(New<TControlCanvas>())
{
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

// csCustomPaint makes WMPaint use PaintHandler even when there are no windowless children, so
// PaintWindow and Paint run. The flag is cleared on every way out.
void TCustomControl::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_PAINT) {
        inherited::Dispatch(Message);
        return;
    }
    IncludeControlState(csCustomPaint);
    try {
        inherited::Dispatch(Message);
    } catch (...) {
        ExcludeControlState(csCustomPaint);
        throw;
    }
    ExcludeControlState(csCustomPaint);
}

void TCustomControl::PaintWindow(HDC DC)
{
    TCanvasOnDC OnDC(FCanvas.get(), DC);
    Paint();
}

// ---------------------------------------------------------------------------------------
// TMouse

TPoint TMouse::CursorPos() const
{
    POINT P{0, 0};
    GetCursorPos(&P);
    return {P.x, P.y};
}

void TMouse::SetCursorPos(TPoint Value)
{
    ::SetCursorPos(Value.X, Value.Y);
}

HWND TMouse::Capture() const
{
    return GetCapture();
}

// A null handle releases the capture.
void TMouse::SetCapture(HWND Value)
{
    if (Value)
        ::SetCapture(Value);
    else
        ReleaseCapture();
}

bool TMouse::MousePresent() const
{
    return GetSystemMetrics(SM_MOUSEPRESENT) != 0;
}

bool TMouse::WheelPresent() const
{
    return GetSystemMetrics(SM_MOUSEWHEELPRESENT) != 0;
}

int TMouse::WheelScrollLines() const
{
    // 3 is used if the call leaves the value unset.
    UINT Lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
    return static_cast<int>(Lines);
}
