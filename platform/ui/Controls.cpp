#include "platform/ui/Controls.h"

#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/core/Interfaces.h"
#include "platform/ui/ControlsShared.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"

TMouse* Mouse = nullptr;

namespace {
TMouse MouseInstance;
struct TMouseInit {
    TMouseInit() { Mouse = &MouseInstance; }
} MouseInit;

std::vector<TControlCanvas*> CanvasesWithContext;

// A wheel notch being offered to the controls. The system hands a notch that a window left
// unhandled on to the parent window as a WM_MOUSEWHEEL of its own, but the form has offered
// it to the focused control and each of that control's parents already.
struct TWheelNotch {
    intptr_t Pos;
    int32_t Delta;
    LONG Time;
    bool operator==(const TWheelNotch&) const = default;
};
const TWheelNotch* NotchOffered = nullptr;

class TNotchOffer {
public:
    explicit TNotchOffer(const TWheelNotch& Notch) : FOuter(std::exchange(NotchOffered, &Notch)) {}
    ~TNotchOffer() { NotchOffered = FOuter; }
    TNotchOffer(const TNotchOffer&) = delete;
    TNotchOffer& operator=(const TNotchOffer&) = delete;

private:
    const TWheelNotch* FOuter;
};

// The built-in drag cursors are drawn here: an arrow with one page (crDrag) or three
// pages (crMultiDrag) under it.
HCURSOR MakeDragCursor(bool Multiple)
{
    constexpr int Size = 32;
    // Rows of the arrow, as (first column, last column) pairs of the filled part.
    static const int ArrowRows[][2] = {
        {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 5}, {0, 1}, {0, 0},
    };
    uint8_t AndBits[Size * Size / 8];
    uint8_t XorBits[Size * Size / 8];
    std::fill(std::begin(AndBits), std::end(AndBits), 0xFF);
    std::fill(std::begin(XorBits), std::end(XorBits), 0x00);
    auto Plot = [&](int X, int Y, bool White) {
        int Bit = Y * Size + X;
        AndBits[Bit / 8] &= static_cast<uint8_t>(~(0x80 >> (Bit % 8)));
        if (White)
            XorBits[Bit / 8] |= static_cast<uint8_t>(0x80 >> (Bit % 8));
        else
            XorBits[Bit / 8] &= static_cast<uint8_t>(~(0x80 >> (Bit % 8)));
    };
    int Rows = static_cast<int>(std::size(ArrowRows));
    for (int Y = 0; Y < Rows; ++Y)
        for (int X = ArrowRows[Y][0]; X <= ArrowRows[Y][1]; ++X) {
            bool Edge = X == ArrowRows[Y][0] || X == ArrowRows[Y][1] || Y == Rows - 1;
            Plot(X, Y, !Edge);
        }
    auto Page = [&](int Left, int Top) {
        for (int Y = Top; Y < Top + 10; ++Y)
            for (int X = Left; X < Left + 8; ++X) {
                bool Edge = X == Left || X == Left + 7 || Y == Top || Y == Top + 9;
                Plot(X, Y, !Edge);
            }
    };
    if (Multiple) {
        Page(12, 14);
        Page(9, 17);
    }
    Page(6, 20);
    return CreateCursor(GetModuleHandleA(nullptr), 0, 0, Size, Size, AndBits, XorBits);
}

std::map<TCursor, HCURSOR>& CursorList()
{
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

uint32_t PressOfDoubleClick(uint32_t Msg)
{
    switch (Msg) {
    case WM_LBUTTONDBLCLK: return WM_LBUTTONDOWN;
    case WM_RBUTTONDBLCLK: return WM_RBUTTONDOWN;
    case WM_MBUTTONDBLCLK: return WM_MBUTTONDOWN;
    case WM_XBUTTONDBLCLK: return WM_XBUTTONDOWN;
    default: return Msg;
    }
}

bool IsButtonRelease(uint32_t Msg)
{
    return Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP;
}

// The control whose mouse-button release is being handled.
TControl* ReleasingControl = nullptr;
}  // namespace

namespace controls_detail {
// The windowless control that holds the mouse through its parent's window.
TControl* CaptureControl = nullptr;
HWND PressedWindow = nullptr;

// A window property that only this process sets names the control of each window.
const char* ControlPropertyName()
{
    static const std::string Name = [] {
        char Buffer[32];
        std::snprintf(Buffer, sizeof(Buffer), "TarnControl%08lX", GetCurrentProcessId());
        return std::string(Buffer);
    }();
    return Name.c_str();
}

bool InRange(uint32_t Value, uint32_t First, uint32_t Last)
{
    return Value >= First && Value <= Last;
}

bool IsClientMouseMessage(uint32_t Msg)
{
    return InRange(Msg, WM_MOUSEFIRST, WM_MOUSELAST) && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL;
}

[[noreturn]] void RaiseNoParent(const TControl* Control)
{
    throw EInvalidOperation("Control '" + Control->Name() + "' has no parent window");
}

bool PaintsMirroredInto(HWND Wnd, HDC DC)
{
    return Wnd && IsMirroredWindow(Wnd) && !IsMirroredDC(DC);
}

}  // namespace controls_detail

using namespace controls_detail;

void PaintOnOwnPicture(HDC DC, const RECT& Place, bool Mirrored, const std::function<void(HDC)>& Paint)
{
    const int Width = Place.right - Place.left;
    const int Height = Place.bottom - Place.top;
    if (Width <= 0 || Height <= 0)
        return;
    // A DC laid out right to left copies a block reversed unless told not to, and one pixel
    // left of the pixels its coordinates name: the picture is taken and given back as it
    // stands, from there, and is laid out as that DC.
    const bool RightToLeft = IsMirroredDC(DC);
    const int X = RightToLeft ? Place.left - 1 : Place.left;
    const DWORD Copy = SRCCOPY | (RightToLeft ? NOMIRRORBITMAP : 0);
    HDC Picture = CreateCompatibleDC(DC);
    HBITMAP Bitmap = CreateCompatibleBitmap(DC, Width, Height);
    HGDIOBJ Old = SelectObject(Picture, Bitmap);
    BitBlt(Picture, 0, 0, Width, Height, DC, X, Place.top, Copy);
    if (Mirrored || RightToLeft)
        SetLayout(Picture, LAYOUT_RTL);
    Paint(Picture);
    SetLayout(Picture, 0);
    BitBlt(DC, X, Place.top, Width, Height, Picture, 0, 0, Copy);
    SelectObject(Picture, Old);
    DeleteObject(Bitmap);
    DeleteDC(Picture);
}

// ---------------------------------------------------------------------------------------
// Shift states, hints, cursors, lookups

void TWMGetText::Answer(const std::string& Value)
{
    char* Buffer = Text();
    if (!Buffer || TextMax() == 0) {
        SetResult(0);
        return;
    }
    const size_t Count = std::min(Value.size(), TextMax() - 1);
    std::copy_n(Value.data(), Count, Buffer);
    Buffer[Count] = '\0';
    SetResult(static_cast<intptr_t>(Count));
}

TShiftState KeysToShiftState(uintptr_t Keys)
{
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

std::string GetShortHint(const std::string& Hint)
{
    size_t Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(0, Bar);
}

std::string GetLongHint(const std::string& Hint)
{
    size_t Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(Bar + 1);
}

HCURSOR CursorHandle(TCursor Cursor)
{
    auto& List = CursorList();
    auto It = List.find(Cursor);
    return It == List.end() ? List[crDefault] : It->second;
}

void SetCursorHandle(TCursor Cursor, HCURSOR Handle)
{
    if (Cursor == crDefault)
        return;
    CursorList()[Cursor] = Handle;
}

TPopupMenuSupport& PopupMenuSupport()
{
    static TPopupMenuSupport Support;
    return Support;
}

TWinControl* FindControl(HWND Handle)
{
    if (!Handle)
        return nullptr;
    DWORD Process = 0;
    GetWindowThreadProcessId(Handle, &Process);
    if (Process != GetCurrentProcessId())
        return nullptr;
    return static_cast<TWinControl*>(GetPropA(Handle, ControlPropertyName()));
}

bool InRecreation(TControl* Control)
{
    for (; Control; Control = Control->Parent())
        if (Control->ControlState().Contains(csRecreating))
            return true;
    return false;
}

TWinControl* FindKitWindow(TPoint Pos)
{
    for (HWND Wnd = WindowFromPoint(POINT{Pos.X, Pos.Y}); Wnd; Wnd = GetParent(Wnd))
        if (TWinControl* Control = FindControl(Wnd))
            return Control;
    return nullptr;
}

bool IsOleClientSite(TControl* Control)
{
    auto* Object = dynamic_cast<IInterface*>(Control);
    if (!Object)
        return false;
    TGUID Site;
    std::memcpy(&Site, &IID_IOleClientSite, sizeof(Site));
    void* Answer = nullptr;
    if (Object->QueryInterface(Site, &Answer) != S_Ok || !Answer)
        return false;
    // OLE's interfaces are the platform's own: the reference goes back through IUnknown.
    static_cast<IUnknown*>(Answer)->Release();
    return true;
}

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
    if (CaptureControl && CaptureControl->Parent() && CaptureControl->Parent()->HandleAllocated() &&
        CaptureControl->Parent()->Handle() == Captured)
        return CaptureControl;
    return FindControl(Captured);
}

void SetCaptureControl(TControl* Control)
{
    // Forgotten first: a windowless control that lets the mouse go is not told it lost it.
    CaptureControl = nullptr;
    ReleaseCapture();
    if (!Control)
        return;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        SetCapture(Windowed->Handle());
        return;
    }
    if (Control->Parent()) {
        CaptureControl = Control;
        SetCapture(Control->Parent()->Handle());
    }
}

TCustomForm* GetParentForm(TControl* Control)
{
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

TCustomForm* ValidParentForm(TControl* Control)
{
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
    if (Value == Min)
        return false;
    Min = std::max(Value, 0);
    if (Max > 0 && Min > Max)
        Max = Min;
    return true;
}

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
    WindowProc = [this](TMessage& Message) { WndProc(Message); };
    FFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
    FConstraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
    // Controls made while their owner is being built are built with it.
    if (AOwner && AOwner->ComponentState().Contains(csLoading))
        IncludeState(csLoading);
}

TControl::~TControl()
{
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::BeforeDestruction()
{
    inherited::BeforeDestruction();
    if (CaptureControl == this)
        SetCaptureControl(nullptr);
    DragControlDestroyed(this);
    if (Application)
        Application->ControlDestroyed(this);
    if (!FParent)
        return;
    // Leaving the parent realigns the others, whose OnResize is the caller's.
    LeaveOwner();
    FParent->RemoveControl(this);
}

void TControl::Loaded()
{
    inherited::Loaded();
    UpdateAnchorRules();
}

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
    return Message.Result;
}

void TControl::SetParent(TWinControl* AParent)
{
    if (FParent == AParent)
        return;
    if (AParent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent) {
        AParent->InsertControl(this);
        UpdateAnchorRules();
    }
}

void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!CanResize(AWidth, AHeight))
        return;
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    InvalidateControl(FVisible, false);
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    UpdateAnchorRules();
    Invalidate();
    Perform(WM_WINDOWPOSCHANGED, 0, 0);
    RequestAlign();
    if (!ComponentState().Contains(csLoading))
        Resize();
}

bool TControl::CanResize(int& NewWidth, int& NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    FConstraints->Apply(NewWidth, NewHeight);
    return FireQuery(OnCanResize, this, NewWidth, NewHeight);
}

bool TControl::CanAutoSize(int&, int&)
{
    return false;
}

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

void TControl::SetClientSize(int AWidth, int AHeight)
{
    TRect Client = ClientRect();
    SetBounds(FLeft, FTop, FWidth - Client.Width() + AWidth, FHeight - Client.Height() + AHeight);
}

TPoint TControl::ClientOrigin()
{
    if (!FParent)
        RaiseNoParent(this);
    TPoint Origin = FParent->ClientOrigin();
    return {Origin.X + FLeft, Origin.Y + FTop};
}

// A window with a handle maps as the system does, which mirrors one laid out right to left;
// a control without a window maps through its parent's, so it follows that layout too.
TPoint TControl::ClientToScreen(TPoint P)
{
    auto* Windowed = dynamic_cast<TWinControl*>(this);
    if (Windowed && Windowed->HandleAllocated()) {
        POINT Q{P.X, P.Y};
        MapWindowPoints(Windowed->Handle(), nullptr, &Q, 1);
        return {Q.x, Q.y};
    }
    if (!Windowed && FParent)
        return FParent->ClientToScreen({P.X + FLeft, P.Y + FTop});
    TPoint Origin = ClientOrigin();
    return {P.X + Origin.X, P.Y + Origin.Y};
}

TPoint TControl::ScreenToClient(TPoint P)
{
    auto* Windowed = dynamic_cast<TWinControl*>(this);
    if (Windowed && Windowed->HandleAllocated()) {
        POINT Q{P.X, P.Y};
        MapWindowPoints(nullptr, Windowed->Handle(), &Q, 1);
        return {Q.x, Q.y};
    }
    if (!Windowed && FParent) {
        TPoint InParent = FParent->ScreenToClient(P);
        return {InParent.X - FLeft, InParent.Y - FTop};
    }
    TPoint Origin = ClientOrigin();
    return {P.X - Origin.X, P.Y - Origin.Y};
}

TRect TControl::ClientToScreenRect(const TRect& R)
{
    const TPoint A = ClientToScreen(R.TopLeft());
    const TPoint B = ClientToScreen(R.BottomRight());
    return {std::min(A.X, B.X), A.Y, std::max(A.X, B.X), B.Y};
}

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

void TControl::RequestAlign()
{
    if (FParent)
        FParent->AlignControl(this);
}

void TControl::Resize()
{
    Fire(OnResize, this);
}

void TControl::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
    if (!FParentFont)
        FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

void TControl::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    VisibleChanging();
    FVisible = Value;
    if (!FParent)
        FPutAwayInPress = !Value && PressRunsInside();
    // A form's show or hide runs its handlers, which may free it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    if (!Alive())
        return;
    RequestAlign();
    LetGoOfTheMouseIfOff();
}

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
    LetGoOfTheMouseIfOff();
}

bool TControl::ShownAndEnabled() const
{
    // A form not shown is no parent's doing: a program may send presses to its controls (of a
    // form never shown, say). One put away by a handler of a press in it cuts that press.
    for (const TControl* Control = this; Control; Control = Control->FParent)
        if (!Control->FEnabled || Control->FPutAwayInPress ||
            (!Control->FVisible && (Control == this || Control->FParent)))
            return false;
    return true;
}

// A form hidden or minimised while a press in it runs (by a handler of the press, say) takes
// the press's control out of the user's reach: the press ends there, as for a control hidden
// itself. Back again, or pressed anew, the form's controls take presses as before.
void TControl::PutAway(bool Away)
{
    if (FParent)
        return;
    FPutAwayInPress = Away && PressRunsInside();
    if (FPutAwayInPress)
        LetGoOfTheMouseIfOff();
}

// A press runs in the control's window, or in one inside it, while its button-down is handled
// there (the platform's own loop of a press included), while the mouse is held there, or while
// a control in it is dragged.
bool TControl::PressRunsInside()
{
    if (DragsFromInside())
        return true;
    const auto* Windowed = dynamic_cast<const TWinControl*>(this);
    if (!Windowed || !Windowed->HandleAllocated())
        return false;
    const HWND Wnd = Windowed->FHandle;
    for (const HWND Pressed : {PressedWindow, GetCapture()})
        if (Pressed && (Pressed == Wnd || IsChild(Wnd, Pressed)))
            return true;
    return false;
}

// A drag holds the mouse for its control through a window of its own.
bool TControl::DragsFromInside()
{
    TControl* Dragged = DragControl();
    auto* Windowed = dynamic_cast<TWinControl*>(this);
    return Dragged && ActiveDragObject() && (Dragged == this || (Windowed && Windowed->ContainsControl(Dragged)));
}

// A control hidden or disabled while the mouse is held for it or for a control inside it (by
// a handler of that control's press or drag, say) lets the mouse go. The window holding it, or the
// parent's for a control without one, hears the capture taken away, and the press ends as for
// a capture another window took: nothing goes on while the button is held, and the release
// clicks nothing. The system keeps the capture of a hidden window, and of a window inside a
// hidden or disabled one; Wine keeps that of a disabled one.
void TControl::LetGoOfTheMouseIfOff()
{
    if (ShownAndEnabled())
        return;
    auto* Windowed = dynamic_cast<TWinControl*>(this);
    // A drag ends, dropping nothing.
    if (DragsFromInside())
        DragDone(false);
    const HWND Captured = GetCapture();
    if (!Captured)
        return;
    const bool Holds = Windowed ? Windowed->HandleAllocated() &&
                                      (Windowed->Handle() == Captured || IsChild(Windowed->Handle(), Captured))
                                : CaptureControl == this && GetCaptureControl() == this;
    if (Holds)
        ReleaseCapture();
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
    if (Control->Parent() && !Control->ComponentState().Contains(csReading))
        Control->Perform(ParentChanged, 0, 0);
}
}

void TControl::SetParentFont(bool Value)
{
    SetTakesParents(this, FParentFont, Value, CM_PARENTFONTCHANGED);
}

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
    if (Text() == Value)
        return;
    // The new text's handling runs the caller's code (a paint of the frame, say), which may
    // free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(Value.c_str()));
    if (Alive())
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

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (Operation == opRemove && FPopupMenu && AsComponent && AsComponent(FPopupMenu) == AComponent)
        FPopupMenu = nullptr;
    if (Operation == opRemove && AComponent == FFollower)
        FFollower = nullptr;
}

void TControl::FollowBounds(const TRect&, const TRect&) {}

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

void TControl::PaintTo(HDC DC, int X, int Y)
{
    // In a window laid out right to left the screen shows the control mirrored.
    if (FParent && FParent->HandleAllocated() && PaintsMirroredInto(FParent->Handle(), DC)) {
        PaintOnOwnPicture(DC, {X, Y, X + FWidth, Y + FHeight}, true,
                          [this](HDC Mirror) { Perform(WM_PAINT, reinterpret_cast<uintptr_t>(Mirror), 0); });
        return;
    }
    int Saved = SaveDC(DC);
    MoveOriginTo(DC, X, Y);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    RestoreDC(DC, Saved);
}

HDC TControl::GetDeviceContext(HWND& WindowHandle)
{
    if (!FParent)
        RaiseNoParent(this);
    HDC DC = FParent->GetDeviceContext(WindowHandle);
    SetViewportOrgEx(DC, FLeft, FTop, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    return DC;
}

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

void TControl::EndDrag(bool Drop)
{
    if (Dragging())
        DragDone(Drop);
}

bool TControl::Dragging() const
{
    return DragControl() == this;
}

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

void TControl::ManualDock(TWinControl* NewDockSite)
{
    if (!NewDockSite || NewDockSite == FHostDockSite)
        return;
    TRect R = Bounds(0, 0, FWidth, FHeight);
    TPoint Origin = NewDockSite->ClientToScreen({0, 0});
    OffsetRect(R, Origin.X, Origin.Y);
    IncludeControlState(csDocking);
    DoDock(NewDockSite, R);
    ExcludeControlState(csDocking);
}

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

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool Handled = false;
    // A handler that frees the control has taken the wheel.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnMouseWheel, this, Shift, WheelDelta, MousePos, Handled);
    if (Handled || !Alive())
        return true;
    // Wheels with finer steps send small deltas; a step counts once they add up.
    FWheelAccumulator += WheelDelta;
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        bool Down = FWheelAccumulator < 0;
        FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
        if (!Alive())
            return true;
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

void TControl::WndProc(TMessage& Message)
{
    // Every window class asks the system for double clicks; a control that takes none
    // hears a quick second click as one more press.
    if (!FControlStyle.Contains(csDoubleClicks))
        Message.Msg = PressOfDoubleClick(Message.Msg);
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
    // A press whose mouse was taken away has no release of its own: a later one clicks nothing.
    if (PressCancelled(Message))
        FControlState.Exclude({csClicked, csLButtonDown});
    if (!IsButtonRelease(Message.Msg)) {
        Dispatch(Message);
        return;
    }
    // Only a global is written once the release is handled: a handler may free the control.
    TControl* const Outer = std::exchange(ReleasingControl, this);
    try {
        Dispatch(Message);
    } catch (...) {
        ReleasingControl = Outer;
        throw;
    }
    ReleasingControl = Outer;
}

bool TControl::PressCancelled(TMessage& Message)
{
    if (Message.Msg == WM_CANCELMODE)
        return true;
    // The control letting the mouse go at its own release, or a window taking it back, is
    // no press taken away.
    if (Message.Msg != WM_CAPTURECHANGED || ReleasingControl == this)
        return false;
    auto* Windowed = dynamic_cast<TWinControl*>(this);
    return !Windowed || !Windowed->HandleAllocated() || TWMCaptureChanged{Message}.NewCapture() != Windowed->Handle();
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
    case CM_FONTCHANGED:
    // The text's side and reading order follow a new mode at once, not at the next paint.
    case CM_BIDIMODECHANGED: Invalidate(); break;
    case CM_HITTEST: CMHitTest(Message); break;
    case CM_DRAG: CMDrag(TCMDrag{Message}); break;
    case CM_LETGOOFMOUSE: LetGoOfTheMouseIfOff(); break;
    // The events tell of the control itself, not of a control within it.
    case CM_MOUSEENTER:
        if (!TCMMouseEnter{Message}.Control())
            Fire(OnMouseEnter, this);
        break;
    case CM_MOUSELEAVE:
        if (!TCMMouseLeave{Message}.Control())
            Fire(OnMouseLeave, this);
        break;
    default: inherited::Dispatch(Message);
    }
}

void TControl::DefaultHandler(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETTEXTLENGTH: Message.Result = static_cast<intptr_t>(FText.size()); break;
    case WM_GETTEXT: TWMGetText{Message}.Answer(FText); break;
    case WM_SETTEXT: {
        TWMSetText SetText{Message};
        FText = SetText.Text() ? SetText.Text() : "";
        SetText.SetResult(1);
        break;
    }
    case WM_CONTEXTMENU:
        if (FParent)
            Message.Result = FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
        break;
    default: break;
    }
}

void TControl::WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double)
{
    TWMMouse Mouse{Message};
    if (Down)
        SendCancelMode(this);
    // The default handling (a platform button's click notice), the clicks and the events
    // run the caller's code, which may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DefaultHandler(Message);
    if (!Alive())
        return;
    // A handler run inside the platform's own handling of the press (the first step of an
    // up-down, say) may have disabled or hidden the control, or a parent, before the platform took the
    // mouse: the press ends there, with no events of its own. The mouse is let go once the
    // press's message is handled: a control built on this one still marks the press on its
    // way out, and ends it when the capture goes.
    if (Down && !ShownAndEnabled()) {
        auto* Windowed = dynamic_cast<TWinControl*>(this);
        if (Windowed && Windowed->HandleAllocated() && GetCapture() == Windowed->Handle())
            PostMessageA(Windowed->Handle(), CM_LETGOOFMOUSE, 0, 0);
        return;
    }
    if (Button == mbLeft) {
        if (Down && FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        else if (!Down && FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (Down && !Double && FControlStyle.Contains(csClickEvents))
            FControlState.Include(csClicked);
        if (Down && Double && FControlStyle.Contains(csClickEvents))
            DblClick();
        if (!Down && FControlState.Contains(csClicked)) {
            FControlState.Exclude(csClicked);
            if (PtInRect(ClientRect(), Mouse.Pos()))
                Click();
        }
        if (!Alive())
            return;
    }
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

void TControl::WMMouseWheel(TMessage& Message)
{
    TWMMouseWheel Wheel{Message};
    const TWheelNotch Notch{Message.LParam, Wheel.WheelDelta(), GetMessageTime()};
    if (NotchOffered && *NotchOffered == Notch) {
        DefaultHandler(Message);
        return;
    }
    const TNotchOffer Offering(Notch);
    const uintptr_t Keys = Message.WParam;
    Message.WParam = MouseWheelWParam(KeysToShiftState(Wheel.Keys()), Wheel.WheelDelta());
    MouseWheelHandler(Message);
    // The platform passes an unhandled wheel on to the parent's window, which reads the
    // message's own keys again.
    Message.WParam = Keys;
    if (Message.Result == 0)
        DefaultHandler(Message);
}

void TControl::CMMouseWheel(TMessage& Message)
{
    TCMMouseWheel Wheel{Message};
    Message.Result = 0;
    if (DoMouseWheel(Wheel.ShiftState(), Wheel.WheelDelta(), Wheel.Pos()))
        Message.Result = 1;
    else if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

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
    // A handler that frees the control has taken the message.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoContextPopup(ClientPos, Handled);
    Menu.SetResult(Handled || !Alive() ? 1 : 0);
    if (Handled || !Alive())
        return;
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

void TControl::CMParentFontChanged(TMessage& Message)
{
    if (!FParentFont)
        return;
    const TCMParentFontChanged Changed{Message};
    TFont* Source = Changed.HasFont() ? Changed.Font() : (FParent ? FParent->Font() : nullptr);
    // The new font may make the control fit itself to it, and its OnResize may free it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Source)
        FFont->Assign(Source);
    if (Alive())
        FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& Message)
{
    if (!FParentColor)
        return;
    if (const TCMParentColorChanged Changed{Message}; Changed.HasColor())
        SetColor(Changed.Color());
    else if (FParent)
        SetColor(FParent->Color());
    FParentColor = true;
}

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

void TControl::CMVisibleChanged(TMessage&)
{
    InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
}

void TControl::CMHitTest(TMessage& Message)
{
    Message.Result = HTCLIENT;
}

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
// Canvases

TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* Value)
{
    if (FControl == Value)
        return;
    FreeHandle();
    FControl = Value;
}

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

void FreeDeviceContexts()
{
    while (!CanvasesWithContext.empty()) {
        TControlCanvas* Canvas = CanvasesWithContext.back();
        if (Canvas->LockCount() > 0)
            break;
        Canvas->FreeHandle();
    }
}

TCanvasOnDC::TCanvasOnDC(TControlCanvas* Canvas, HDC DC, const TComponent* Owner) : FCanvas(Canvas)
{
    if (Owner)
        FOwnerAlive = Owner->LifeWatch();
    FCanvas->Lock();
    FCanvas->FreeHandle();
    FCanvas->SetHandle(DC);
}

TCanvasOnDC::~TCanvasOnDC()
{
    if (OwnerGone())
        return;
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(New<TControlCanvas>())
{
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_PAINT) {
        inherited::Dispatch(Message);
        return;
    }
    HDC DC = TWMPaint{Message}.DC();
    if (!DC || ComponentState().Contains(csDestroying))
        return;
    // The caller's paint handler may free the control (its form, say), its canvas with it.
    const TCanvasOnDC OnDC(FCanvas.get(), DC, this);
    Paint();
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(New<TControlCanvas>())
{
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_PAINT) {
        inherited::Dispatch(Message);
        return;
    }
    // The paint runs the caller's handler, which may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    IncludeControlState(csCustomPaint);
    try {
        inherited::Dispatch(Message);
    } catch (...) {
        if (Alive())
            ExcludeControlState(csCustomPaint);
        throw;
    }
    if (Alive())
        ExcludeControlState(csCustomPaint);
}

void TCustomControl::PaintWindow(HDC DC)
{
    // The caller's paint handler may free the control (its form, say), its canvas with it.
    const TCanvasOnDC OnDC(FCanvas.get(), DC, this);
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
    UINT Lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
    return static_cast<int>(Lines);
}
