// Scrolling by the scroll bars, the size and the mouse wheel, scrolling by itself at the
// edges while a band selection, a drag or wheel panning runs, and the panning window.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/core/Clock.h"

namespace {

constexpr char PanningClassName[] = "DTPanningWindow";
constexpr int PanningSize = 32;
constexpr TColor PanningKeyColor = 0xFF00FF;
// The pointer must be this far from the panning anchor before the tree scrolls.
constexpr int PanningDeadZone = 8;

LRESULT CALLBACK PanningWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg != WM_PAINT)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    CallGuarded([Wnd] {
        PAINTSTRUCT PS{};
        HDC DC = BeginPaint(Wnd, &PS);
        if (auto* Image = reinterpret_cast<TBitmap*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA)))
            BitBlt(DC, 0, 0, Image->Width(), Image->Height(), Image->Canvas()->Handle(), 0, 0, SRCCOPY);
        EndPaint(Wnd, &PS);
    });
    return 0;
}

void RegisterPanningClass()
{
    HINSTANCE Instance = GetModuleHandleA(nullptr);
    WNDCLASSA Class{};
    if (GetClassInfoA(Instance, PanningClassName, &Class)) {
        if (Class.lpfnWndProc == &PanningWindowProc)
            return;
        UnregisterClassA(PanningClassName, Instance);
    }
    Class = WNDCLASSA{};
    Class.lpfnWndProc = &PanningWindowProc;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    Class.lpszClassName = PanningClassName;
    RegisterClassA(&Class);
}

// The panning mark: a round plate with arrows in the directions the tree can scroll.
void DrawPanningImage(TBitmap* Image, bool Horizontal, bool Vertical)
{
    Image->SetPixelFormat(pf24bit);
    Image->SetSize(PanningSize, PanningSize);
    TCanvas* C = Image->Canvas();
    C->Brush()->SetColor(PanningKeyColor);
    C->FillRect(TRect{0, 0, PanningSize, PanningSize});
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clWhite);
    C->Ellipse(1, 1, PanningSize - 1, PanningSize - 1);
    C->Brush()->SetColor(clBlack);
    C->Ellipse(14, 14, 18, 18);
    const int Mid = PanningSize / 2;
    if (Vertical) {
        C->Polygon({{Mid, 4}, {Mid - 4, 9}, {Mid + 4, 9}});
        C->Polygon({{Mid, PanningSize - 5}, {Mid - 4, PanningSize - 10}, {Mid + 4, PanningSize - 10}});
    }
    if (Horizontal) {
        C->Polygon({{4, Mid}, {9, Mid - 4}, {9, Mid + 4}});
        C->Polygon({{PanningSize - 5, Mid}, {PanningSize - 10, Mid - 4}, {PanningSize - 10, Mid + 4}});
    }
}

// The window's shape: every pixel of the image but those of the key colour.
HRGN PanningRegion(TBitmap* Image)
{
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    for (int Y = 0; Y < Image->Height(); ++Y) {
        for (int X = 0; X < Image->Width();) {
            while (X < Image->Width() && Image->Canvas()->Pixels(X, Y) == PanningKeyColor)
                ++X;
            const int Start = X;
            while (X < Image->Width() && Image->Canvas()->Pixels(X, Y) != PanningKeyColor)
                ++X;
            if (X > Start) {
                HRGN Run = CreateRectRgn(Start, Y, X, Y + 1);
                CombineRgn(Region, Region, Run, RGN_OR);
                DeleteObject(Run);
            }
        }
    }
    return Region;
}

// One axis of the tree as its scroll bar moves it. Offsets grow as the content moves
// right or down, so a step towards the start adds.
struct TScrollAxis {
    int Offset;
    int Line;   // the scroll bar's arrow step
    int Page;   // the client's extent
    int Extent; // the content's extent: the far end's offset is its negative
    int Bar;    // SB_HORZ or SB_VERT
};

bool IsThumbCode(int Code)
{
    return Code == SB_THUMBPOSITION || Code == SB_THUMBTRACK;
}

// The offset a scroll-bar code moves the axis to; none for the codes that move nothing.
// The codes for left and right are those for up and down.
std::optional<int> ScrolledOffset(HWND Window, int Code, const TScrollAxis& Axis)
{
    switch (Code) {
    case SB_LINEUP: return Axis.Offset + Axis.Line;
    case SB_LINEDOWN: return Axis.Offset - Axis.Line;
    case SB_PAGEUP: return Axis.Offset + Axis.Page;
    case SB_PAGEDOWN: return Axis.Offset - Axis.Page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The 32-bit track position: the message's own is only 16 bits wide.
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        GetScrollInfo(Window, Axis.Bar, &Info);
        return -Info.nTrackPos;
    }
    case SB_TOP: return 0;
    case SB_BOTTOM: return -Axis.Extent;
    default: return std::nullopt;
    }
}

}

// --- scroll bars, size and wheel ---

void TBaseDataTree::WMHScroll(TMessage& Message)
{
    if (Message.LParam) {
        inherited::Dispatch(Message);
        return;
    }
    const int Code = TWMScroll{Message}.ScrollCode();
    Message.Result = 0;
    // The thumb's state reports run the caller's code, which may free the tree: the scroll
    // ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (IsThumbCode(Code)) {
        DoStateChange({tsThumbTracking});
        if (!Alive())
            return;
    }
    const TScrollAxis Axis{FOffsetX, FScrollBarOptions->HorizontalIncrement(), ClientWidth(), FRangeX, SB_HORZ};
    if (const std::optional<int> Offset = ScrolledOffset(Handle(), Code, Axis))
        SetOffsetX(*Offset);
    if (Code == SB_ENDSCROLL) {
        DoStateChange({}, {tsThumbTracking});
        if (Alive())
            UpdateHorizontalScrollBar(false);
    }
}

void TBaseDataTree::WMVScroll(TMessage& Message)
{
    if (Message.LParam) {
        inherited::Dispatch(Message);
        return;
    }
    const int Code = TWMScroll{Message}.ScrollCode();
    Message.Result = 0;
    // The thumb's state reports run the caller's code, which may free the tree: the scroll
    // ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (IsThumbCode(Code)) {
        DoStateChange({tsThumbTracking});
        if (!Alive())
            return;
    }
    const int Height = static_cast<int>(std::min<uint32_t>(FRoot->TotalHeight, INT32_MAX));
    const TScrollAxis Axis{FOffsetY, FScrollBarOptions->VerticalIncrement(), ClientHeight(), Height, SB_VERT};
    if (const std::optional<int> Offset = ScrolledOffset(Handle(), Code, Axis))
        SetOffsetY(*Offset);
    if (Code == SB_ENDSCROLL) {
        DoStateChange({}, {tsThumbTracking});
        if (!Alive())
            return;
        UpdateScrollBars(true);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    }
}

void TBaseDataTree::WMSize(TMessage& Message)
{
    inherited::Dispatch(Message);
    if (!HandleAllocated() || HasState(tsSizing) || HasState(tsWindowCreating) || ClientHeight() <= 0)
        return;
    // The state's report and the scroll bars' update may free the tree (a scroll's report, a
    // row's measure): the size is taken no further then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsSizing});
    if (!Alive())
        return;
    try {
        ComputeHeaderRect();
        FHeader->UpdateSpringColumns();
        if (!Alive())
            return;
        UpdateScrollBars(true);
        if (!Alive())
            return;
        // Without columns the edited cell is as wide as the window.
        if (IsEditing() && !FHeader->UseColumns())
            UpdateEditBounds();
    } catch (...) {
        if (Alive())
            DoStateChange({}, {tsSizing});
        throw;
    }
    DoStateChange({}, {tsSizing});
}

void TBaseDataTree::CMMouseWheel(TMessage& Message)
{
    StopWheelPanning();
    const TCMMouseWheel Wheel{Message};
    Message.Result = DoMouseWheel(Wheel.ShiftState(), Wheel.WheelDelta(), Wheel.Pos()) ? 1 : 0;
    if (Message.Result != 0 || IsEditing())
        return;
    Message.Result = 1;
    const int Delta = Wheel.WheelDelta();
    const bool Ctrl = Wheel.ShiftState().Contains(ssCtrl);
    const int RowHeight = static_cast<int>(std::max<uint32_t>(FDefaultNodeHeight, 1));
    if (RangeY() > ClientHeight()) {
        const int PageLines = ClientHeight() / RowHeight;
        const int ScrollLines = Mouse ? Mouse->WheelScrollLines() : 3;
        // A system set to scroll by pages reports a line count of -1.
        const int Lines = Ctrl || ScrollLines < 0 ? PageLines * (Delta / WHEEL_DELTA) : Delta * ScrollLines / WHEEL_DELTA;
        SetOffsetY(FOffsetY + Lines * RowHeight);
    } else {
        int Step = (Delta / WHEEL_DELTA) * static_cast<int>(FIndent);
        if (Ctrl)
            Step *= ClientWidth();
        SetOffsetX(FOffsetX + Step);
    }
}

// --- auto scroll ---

bool TBaseDataTree::CanAutoScroll()
{
    const bool Panning = HasState(tsWheelPanning) || HasState(tsWheelScrolling);
    if (!FOptions->AutoOptions().Contains(toAutoScroll) && !Panning)
        return false;
    if (!FHeader->States().Empty())
        return false;
    return HasState(tsDrawSelPending) || HasState(tsDrawSelecting) || IsOLEDropTarget() || HasState(tsKitDragging) ||
           Panning;
}

TDTScrollDirections TBaseDataTree::AutoScrollDirections(int X, int Y)
{
    TDTScrollDirections Result;
    if (!CanAutoScroll())
        return Result;
    if (HasState(tsWheelPanning) || HasState(tsWheelScrolling)) {
        if (X < FLastClickPos.X - PanningDeadZone)
            Result.Include(adLeft);
        if (X > FLastClickPos.X + PanningDeadZone)
            Result.Include(adRight);
        if (Y < FLastClickPos.Y - PanningDeadZone)
            Result.Include(adUp);
        if (Y > FLastClickPos.Y + PanningDeadZone)
            Result.Include(adDown);
        return Result;
    }
    const int Zone = static_cast<int>(FDefaultNodeHeight);
    if (X < Zone && FOffsetX != 0)
        Result.Include(adLeft);
    if (ClientWidth() - FOffsetX < FRangeX && X > ClientWidth() - Zone)
        Result.Include(adRight);
    if (Y < Zone && FOffsetY != 0)
        Result.Include(adUp);
    if (ClientHeight() - FOffsetY < RangeY() && Y > ClientHeight() - Zone)
        Result.Include(adDown);
    // Also an OLE drop target under a pointer that rests on a window of its own (an
    // editor) waits before it scrolls.
    if (!Result.Empty() && (IsOLEDropTarget() || (Mouse && FindDragTarget(Mouse->CursorPos(), false) == this))) {
        const uint64_t Now = Clock().MonotonicMs();
        if (!FDragScrollStarted) {
            FDragScrollStarted = true;
            FDragScrollStart = Now;
        }
        if (Now - FDragScrollStart < FAutoScrollDelay)
            Result = TDTScrollDirections{};
    }
    return Result;
}

void TBaseDataTree::DoAutoScroll(int X, int Y)
{
    FScrollDirections = AutoScrollDirections(X, Y);
    if (HasState(tsWheelPanning) || HasState(tsWheelScrolling))
        return;
    const bool Running = HasState(tsScrolling) || HasState(tsScrollPending);
    if (FScrollDirections.Empty()) {
        if (Running) {
            StopTimer(dtv::ScrollTimer);
            DoStateChange({}, {tsScrolling, tsScrollPending});
        }
    } else if (!Running && HandleAllocated()) {
        // The state's report may free the tree: no timer is started for it then (the caller
        // asks its own watch).
        const TLifeFlag::TWatch Alive = LifeWatch();
        DoStateChange({tsScrollPending});
        if (Alive())
            SetTimer(Handle(), dtv::ScrollTimer, FAutoScrollDelay, nullptr);
    }
}

void TBaseDataTree::ScrollTimerFired()
{
    if (HasState(tsScrollPending)) {
        if (Application)
            Application->CancelHint();
        StopTimer(dtv::ScrollTimer);
        SetTimer(Handle(), dtv::ScrollTimer, FAutoScrollInterval, nullptr);
        // The state's report may free the tree: nothing is scrolled then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        DoStateChange({tsScrolling}, {tsScrollPending});
        if (!Alive())
            return;
    }
    TimerScroll();
}

void TBaseDataTree::TimerScroll()
{
    if (!HandleAllocated())
        return;
    const TPoint P = ScreenToClient(Mouse ? Mouse->CursorPos() : TPoint{});
    const TRect Client = ClientRect();
    const bool Inside = P.X >= Client.Left && P.X < Client.Right && P.Y >= Client.Top && P.Y < Client.Bottom;
    const bool Band = HasState(tsDrawSelPending) || HasState(tsDrawSelecting);
    const bool Panning = HasState(tsWheelPanning) || HasState(tsWheelScrolling);
    if (!Inside && !Band && !Panning)
        return;

    int DeltaX = 0;
    int DeltaY = 0;
    if (Panning) {
        if (FScrollDirections.Contains(adUp))
            DeltaY = FLastClickPos.Y - P.Y - PanningDeadZone;
        if (FScrollDirections.Contains(adDown))
            DeltaY = FLastClickPos.Y - P.Y + PanningDeadZone;
        if (FScrollDirections.Contains(adLeft))
            DeltaX = FLastClickPos.X - P.X - PanningDeadZone;
        if (FScrollDirections.Contains(adRight))
            DeltaX = FLastClickPos.X - P.X + PanningDeadZone;
    } else {
        // Outside the client area the speed grows with the pointer's distance from it.
        const int Vertical = std::min(FScrollBarOptions->VerticalIncrement(), ClientHeight());
        const int Horizontal = FScrollBarOptions->HorizontalIncrement();
        if (FScrollDirections.Contains(adUp))
            DeltaY = Vertical * (P.Y < 0 ? -P.Y : 1);
        if (FScrollDirections.Contains(adDown))
            DeltaY = -Vertical * (P.Y > ClientHeight() ? P.Y - ClientHeight() : 1);
        if (FScrollDirections.Contains(adLeft))
            DeltaX = Horizontal * (P.X < 0 ? -P.X : 1);
        if (FScrollDirections.Contains(adRight))
            DeltaX = -Horizontal * (P.X > ClientWidth() ? P.X - ClientWidth() : 1);
    }

    // The scroll's report, the band's selection report and the paint ask the caller's
    // handlers, which may free the tree: the step ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Band) {
        TRect Clip = Client;
        OffsetRect(Clip, DeltaX, DeltaY);
        const TPoint Before{FOffsetX, FOffsetY};
        DoSetOffsetXY(TPoint{FOffsetX + DeltaX, FOffsetY + DeltaY}, DefaultScrollUpdateFlags, &Clip);
        if (!Alive())
            return;
        ExtendScrolledBand(P, TPoint{FOffsetX - Before.X, FOffsetY - Before.Y});
    } else if ((DeltaX != 0 || DeltaY != 0) && !IsOLEDropTarget()) {
        // An OLE drag over the tree scrolls it from its drag-over, not twice.
        DoSetOffsetXY(TPoint{FOffsetX + DeltaX, FOffsetY + DeltaY}, DefaultScrollUpdateFlags);
    }
    if (!Alive())
        return;
    if (FOffsetY == 0)
        FScrollDirections.Exclude(adUp);
    if (FOffsetY <= ClientHeight() - RangeY())
        FScrollDirections.Exclude(adDown);
    if (FOffsetX == 0)
        FScrollDirections.Exclude(adLeft);
    if (FOffsetX <= ClientWidth() - FRangeX)
        FScrollDirections.Exclude(adRight);
    UpdateWindow(Handle());
    if (!Alive())
        return;
    if (FScrollDirections.Empty() && !Panning) {
        StopTimer(dtv::ScrollTimer);
        DoStateChange({}, {tsScrolling, tsScrollPending});
    }
}

void TBaseDataTree::ExtendScrolledBand(TPoint P, TPoint Scrolled)
{
    // The pointer stands still while the content scrolls under it: the band follows it
    // over the rows that came in. The selection's report may free the tree (the caller asks
    // its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (UpdateBandRect(P.X, P.Y) && ApplyBandSelection(P.X, P.Y)) {
        if (Alive())
            Invalidate();
        return;
    }
    if (!Alive())
        return;
    const int Width = ClientWidth();
    const int Height = ClientHeight();
    if (Scrolled.Y != 0) {
        const RECT Strip = Scrolled.Y > 0 ? RECT{0, 0, Width, Scrolled.Y} : RECT{0, Height + Scrolled.Y, Width, Height};
        InvalidateRect(Handle(), &Strip, FALSE);
    }
    if (Scrolled.X != 0) {
        const RECT Strip = Scrolled.X > 0 ? RECT{0, 0, Scrolled.X, Height} : RECT{Width + Scrolled.X, 0, Width, Height};
        InvalidateRect(Handle(), &Strip, FALSE);
    }
    TRect Union;
    UnionRect(Union, NormalizeRect(FLastSelRect), NormalizeRect(FNewSelRect));
    OffsetRect(Union, FOffsetX, FOffsetY);
    const RECT Area{Union.Left, Union.Top, Union.Right + 1, Union.Bottom + 1};
    InvalidateRect(Handle(), &Area, FALSE);
}

// --- wheel panning ---

void TBaseDataTree::BeginWheelPanning(TPoint Position)
{
    StopTimer(dtv::ScrollTimer);
    // The state's report may free the tree: no panning begins then (the caller asks its own
    // watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsWheelPanning, tsWheelScrolling});
    if (!Alive())
        return;
    RegisterPanningClass();
    const bool Horizontal = FRangeX > ClientWidth();
    const bool Vertical = RangeY() > ClientHeight();
    FPanningImage.reset(New<TBitmap>());
    DrawPanningImage(FPanningImage.get(), Horizontal, Vertical || !Horizontal);
    FPanningWindow = CreateWindowExA(WS_EX_TOOLWINDOW, PanningClassName, nullptr, WS_POPUP,
                                     Position.X - PanningSize / 2, Position.Y - PanningSize / 2, PanningSize,
                                     PanningSize, Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (FPanningWindow) {
        SetWindowLongPtrA(FPanningWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(FPanningImage.get()));
        SetWindowRgn(FPanningWindow, PanningRegion(FPanningImage.get()), FALSE);
        ShowWindow(FPanningWindow, SW_SHOWNOACTIVATE);
    }
    SetCapture(Handle());
    SetTimer(Handle(), dtv::ScrollTimer, 20, nullptr);
}

void TBaseDataTree::StopWheelPanning()
{
    if (!HasState(tsWheelPanning) && !HasState(tsWheelScrolling))
        return;
    StopTimer(dtv::ScrollTimer);
    // Left first, and only the tree's own capture let go: letting it go tells the tree it lost
    // the mouse, and another window may hold it now.
    DoStateChange({}, {tsWheelPanning, tsWheelScrolling});
    if (GetCapture() == Handle())
        ReleaseCapture();
    if (FPanningWindow) {
        DestroyWindow(FPanningWindow);
        FPanningWindow = nullptr;
    }
    FPanningImage.reset();
    ::SetCursor(CursorHandle(Cursor()));
}
