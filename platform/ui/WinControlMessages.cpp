// Windowed controls: painting, the message handlers, keyboard and focus, and the
// property changes that reach the window.
#include "platform/ui/Controls.h"

#include <imm.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/core/CounterGuard.h"
#include "platform/ui/ControlsShared.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowParts.h"

using namespace controls_detail;

namespace {
// Under Wine a form laid out right to left that grows shows a black block of its old client's
// size at its top left, which no paint covers: the system counts the old client's bits as kept
// without copying them (a bare window of the system's own procedure does the same). Every
// window so laid out keeps no bits over a change of size, so its whole client is painted.
void KeepNoBitsOverResize(HWND Wnd, const TMessage& Message)
{
    auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    if (Wnd && Pos && !(Pos->flags & SWP_NOSIZE) && IsMirroredWindow(Wnd))
        Pos->flags |= SWP_NOCOPYBITS;
}

// The raised edge of a window's frame and the rings inside it, out to the client's place: a
// sizing frame, a form's as a child's, minimised too, has as many rings in the border colour
// (the active one's when Active) as the system's border width gives it beyond a fixed frame;
// the rest are the face's. Answers what lies inside the rings.
RECT DrawFrameRings(HWND Wnd, HDC DC, const RECT& Frame, DWORD Style, bool Active)
{
    const int Ring = CaptionFrameWidth(Wnd, DC);
    RECT R = Frame;
    DrawEdge(DC, &R, EDGE_RAISED, BF_RECT | BF_ADJUST);
    const HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
    const HBRUSH Border = GetSysColorBrush(Active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    const int BorderRings =
        (Style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXFIXEDFRAME) : 0;
    for (int Step = 0; Step < Ring - GetSystemMetrics(SM_CXEDGE); ++Step) {
        FrameRect(DC, &R, Step < BorderRings ? Border : Face);
        InflateRect(&R, -1, -1);
    }
    return R;
}

// The frame of a window with a caption, as the system's frame paint draws it on the screen:
// the raised edge and the rings inside it (a sizing frame's first ones in the border colour),
// the caption bar with its icon and title, the line below it, the menu bar, and the caption's
// buttons, active as CaptionDrawnActive tells. A minimised window is its caption bar in its
// frame, with a restore button. Answers false, drawing nothing, for a window without a
// caption, or with a menu bar where the system offers no drawing of it.
bool DrawCaptionFrame(HWND Wnd, HDC DC, const RECT& Frame, DWORD Style, DWORD ExStyle)
{
    // The system's own drawing of a window's menu bar into any context.
    using TDrawMenuBar = DWORD(WINAPI*)(HWND, HDC, RECT*, HMENU, HFONT);
    static const auto DrawMenuBarInto = reinterpret_cast<TDrawMenuBar>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DrawMenuBarTemp")));
    const bool Iconic = IsIconic(Wnd);
    const HMENU Bar = (Style & WS_CHILD) || Iconic ? nullptr : GetMenu(Wnd);
    if ((Style & WS_CAPTION) != WS_CAPTION || (Bar && !DrawMenuBarInto))
        return false;
    const bool Active = CaptionDrawnActive(Wnd);
    const RECT Client = ClientPlaceInPicture(Wnd, DC);
    const int Edge = (ExStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    RECT R = DrawFrameRings(Wnd, DC, Frame, Style, Active);
    const HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
    const bool Small = (ExStyle & WS_EX_TOOLWINDOW) != 0;
    const int Height = GetSystemMetrics(Small ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT Caption{R.left, R.top, R.right, R.top + Height - 1};
    BOOL Gradient = FALSE;
    SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &Gradient, 0);
    UINT Flags = DC_TEXT | (Gradient ? DC_GRADIENT : 0) | (Active ? DC_ACTIVE : 0) | (Small ? DC_SMALLCAP : 0);
    if ((Style & WS_SYSMENU) && !(ExStyle & WS_EX_DLGMODALFRAME) && !Small)
        Flags |= DC_ICON;
    DrawCaption(Wnd, DC, &Caption, Flags);
    // As the form's frame paint mends the screen's.
    MendMirroredCaptionBar(Wnd, DC, Caption, Active);
    const RECT Line{Caption.left, Caption.bottom, Caption.right, Caption.bottom + 1};
    FillRect(DC, &Line, Face);
    if (Bar) {
        RECT Place{Caption.left, Line.bottom, Caption.right, Client.top - Edge};
        DrawMenuBarInto(Wnd, DC, &Place, Bar, nullptr);
    }
    if (!(Style & WS_SYSMENU))
        return true;
    // A small caption's close button is square and stands a pixel further in.
    const int Tall = GetSystemMetrics(Small ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    const int Width = Small ? Tall : GetSystemMetrics(SM_CXSIZE) - 2;
    const int Right = Caption.right - (Small ? 3 : 2);
    RECT Button{Right - Width, Caption.top + 2, Right, Caption.top + 2 + Tall};
    // The screen's buttons have the light line outermost at their top and left, as a raised
    // edge has; the system's drawn caption button has it inside.
    const auto DrawButton = [DC, &Button](UINT State) {
        DrawFrameControl(DC, &Button, DFC_CAPTION, State);
        const RECT& B = Button;
        const HBRUSH Light = GetSysColorBrush(COLOR_3DLIGHT);
        const HBRUSH High = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        const RECT Lines[] = {{B.left, B.top, B.right - 1, B.top + 1},
                              {B.left, B.top, B.left + 1, B.bottom - 1},
                              {B.left + 1, B.top + 1, B.right - 2, B.top + 2},
                              {B.left + 1, B.top + 1, B.left + 2, B.bottom - 2}};
        for (int Line = 0; Line < 4; ++Line)
            FillRect(DC, &Lines[Line], Line < 2 ? Light : High);
    };
    const HMENU System = GetSystemMenu(Wnd, FALSE);
    const bool CloseGrey = System && (GetMenuState(System, SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    DrawButton(DFCS_CAPTIONCLOSE | (CloseGrey ? DFCS_INACTIVE : 0));
    if (!(Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) || Small)
        return true;
    OffsetRect(&Button, -(Width + 2), 0);
    DrawButton((IsZoomed(Wnd) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
               ((Style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
    OffsetRect(&Button, -Width, 0);
    DrawButton((Iconic ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) | ((Style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
    return true;
}

}  // namespace

// The system's print of a frame under Wine leaves a control's line border, its static or
// sunken edge and its scroll bars out, and prints the client at the window's corner. Such a
// frame is drawn here and the client printed at its place. The frame is drawn as the system's
// non-client paint draws it on the screen: outside the client area alone. A window that lays its
// client over part of the frame (a themed box keeps one pixel of its sunken edge for its ring)
// shows its client there, and a window that paints over the frame on the screen paints over this
// print the same way. A system control (SystemControl: the window's default procedure is a
// system class's) that holds a theme draws its client edge with it; a window of the toolkit's
// own class keeps the system's sunken edge on the screen even when a theme was opened for it.
// The scroll bars are drawn by the system's bar control from the window's scroll state. A
// frame with a caption (a form's) is drawn as the screen shows it too (DrawCaptionFrame), and
// so is a sizing frame without one (its rings); other dialog frames are left to the system's
// print. DrawFrameAt draws the frame into DC with the window's corner at Corner; false,
// drawing nothing, for a window without a frame or with one left to the system's print.
bool DrawFrameAt(HWND Wnd, HDC DC, POINT Corner, bool SystemControl)
{
    const auto Style = static_cast<DWORD>(GetWindowLongPtrA(Wnd, GWL_STYLE));
    const auto ExStyle = static_cast<DWORD>(GetWindowLongPtrA(Wnd, GWL_EXSTYLE));
    const bool Plain = !(Style & (WS_DLGFRAME | WS_THICKFRAME)) && !(ExStyle & WS_EX_DLGMODALFRAME);
    const bool Framed = (Style & (WS_BORDER | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL)) ||
                        (ExStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE));
    if (!Framed)
        return false;
    RECT Own;
    GetWindowRect(Wnd, &Own);
    const RECT Frame{0, 0, Own.right - Own.left, Own.bottom - Own.top};
    const RECT Place{Corner.x, Corner.y, Corner.x + Frame.right, Corner.y + Frame.bottom};
    bool Drawn = false;
    PaintOnOwnPicture(DC, Place, (ExStyle & WS_EX_LAYOUTRTL) != 0, [&](HDC Picture) {
        const RECT Inside = ClientPlaceInPicture(Wnd, Picture);
        ExcludeClipRect(Picture, Inside.left, Inside.top, Inside.right, Inside.bottom);
        if (Plain) {
            DrawPlainFrame(Picture, Frame, Style, ExStyle);
            if ((ExStyle & WS_EX_CLIENTEDGE) && SystemControl)
                DrawThemedClientEdge(Wnd, Picture);
            Drawn = true;
        } else if ((Style & WS_CAPTION) != WS_CAPTION && (Style & WS_THICKFRAME)) {
            // A sizing frame without a caption (a frameless form given one) is its rings alone.
            DrawFrameRings(Wnd, Picture, Frame, Style, CaptionDrawnActive(Wnd));
            Drawn = true;
        } else {
            Drawn = DrawCaptionFrame(Wnd, Picture, Frame, Style, ExStyle);
        }
        if (Drawn)
            DrawSystemScrollBars(Wnd, Picture);
    });
    return Drawn;
}

namespace {

void PrintWithFrame(HWND Wnd, bool SystemControl, TMessage& Message, const std::function<void(TMessage&)>& Default)
{
    const TWMPrint Print{Message};
    if (!Wnd || !Print.DC() || !Print.Has(PRF_NONCLIENT) || !DrawFrameAt(Wnd, Print.DC(), {0, 0}, SystemControl)) {
        Default(Message);
        return;
    }
    // A minimised window shows no client.
    if (!IsIconic(Wnd))
        PrintClientAtItsPlace(Wnd, Message, Print.Flags() & ~PRF_NONCLIENT, Default);
}
}  // namespace

void PrintClientAtItsPlace(HWND Wnd, TMessage& Message, LPARAM ClientFlags,
                           const std::function<void(TMessage&)>& Default)
{
    const HDC DC = TWMPrint{Message}.DC();
    PaintOnOwnPicture(DC, ClientPlaceInPicture(Wnd, DC), false, [&](HDC Picture) {
        TMessage ClientPrint{Message.Msg, reinterpret_cast<uintptr_t>(Picture), static_cast<intptr_t>(ClientFlags)};
        Default(ClientPrint);
        Message.Result = ClientPrint.Result;
    });
}

void PrintWindowWithFrame(HWND Wnd, HDC DC, LPARAM Flags)
{
    TMessage Print{WM_PRINT, reinterpret_cast<uintptr_t>(DC), static_cast<intptr_t>(Flags), 0};
    const auto Send = [Wnd](TMessage& Asked) {
        Asked.Result = SendMessageA(Wnd, Asked.Msg, Asked.WParam, Asked.LParam);
    };
    // A window that is no control of the toolkit is the system's (a system control or its
    // part, as a combo box's list): a theme the system gave it draws its edge.
    if (PrintsOwnFrame(Wnd))
        Send(Print);
    else
        PrintWithFrame(Wnd, true, Print, Send);
}

// ---- painting ----

void TWinControl::Invalidate()
{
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

void TWinControl::PaintHandler(TMessage& Message)
{
    const HDC Given = TWMPaint{Message}.DC();
    // The paint runs the caller's handlers (the window's own, its windowless children's),
    // which may free the control: the system's paint is still ended on its window.
    const HWND Wnd = FHandle;
    const TLifeFlag::TWatch Alive = LifeWatch();
    HDC DC = Given;
    PAINTSTRUCT PS{};
    if (!DC) {
        // Beginning the paint draws the frame that is due first (a tree's header, say).
        DC = BeginPaint(Wnd, &PS);
        if (!Alive()) {
            EndPaint(Wnd, &PS);
            return;
        }
    }
    if (FControls.empty()) {
        PaintWindow(DC);
    } else {
        // The window paints around its opaque windowless children, which paint themselves.
        int Saved = SaveDC(DC);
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
    if (Alive())
        PaintControls(DC, nullptr);
    if (!Given)
        EndPaint(Wnd, &PS);
}

void TWinControl::PaintControls(HDC DC, TControl* First)
{
    size_t Start = 0;
    if (First) {
        auto It = std::find(FControls.begin(), FControls.end(), First);
        Start = It == FControls.end() ? 0 : static_cast<size_t>(It - FControls.begin());
    }
    // A child's paint runs the caller's handler, which may free the child or this control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    size_t I = Start;
    while (I < FControls.size()) {
        TControl* Control = FControls[I];
        RECT R{Control->Left(), Control->Top(), Control->Left() + Control->Width(), Control->Top() + Control->Height()};
        if (!Control->Visible() || !RectVisible(DC, &R)) {
            ++I;
            continue;
        }
        if (ControlState().Contains(csPaintCopy))
            Control->IncludeControlState(csPaintCopy);
        const TLifeFlag::TWatch ControlAlive = Control->LifeWatch();
        int Saved = SaveDC(DC);
        MoveOriginTo(DC, Control->Left(), Control->Top());
        IntersectClipRect(DC, 0, 0, Control->Width(), Control->Height());
        Control->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
        RestoreDC(DC, Saved);
        if (!Alive())
            return;
        // A child freed by its handler leaves its place in the list to the next one.
        if (!ControlAlive())
            continue;
        Control->ExcludeControlState(csPaintCopy);
        ++I;
    }
}

void TWinControl::WMPaint(TMessage& Message)
{
    if (!FDoubleBuffered || TWMPaint{Message}.DC()) {
        if (!ControlState().Contains(csCustomPaint) && FControls.empty())
            DefaultHandler(Message);
        else
            PaintHandler(Message);
        return;
    }
    // Painting into a bitmap first keeps the screen from showing the steps. The erase and
    // the paint run the caller's handlers, which may free the control: the system's paint is
    // still ended on its window.
    const HWND Wnd = FHandle;
    const TLifeFlag::TWatch Alive = LifeWatch();
    PAINTSTRUCT PS{};
    HDC DC = BeginPaint(Wnd, &PS);
    // Beginning the paint draws the frame that is due first.
    if (!Alive()) {
        EndPaint(Wnd, &PS);
        return;
    }
    TRect Client = ClientRect();
    HDC MemDC = CreateCompatibleDC(DC);
    HBITMAP Bitmap = CreateCompatibleBitmap(DC, Client.Width(), Client.Height());
    HGDIOBJ Old = SelectObject(MemDC, Bitmap);
    Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(MemDC), reinterpret_cast<intptr_t>(MemDC));
    if (Alive()) {
        TMessage Inner{WM_PAINT, reinterpret_cast<uintptr_t>(MemDC), 0, 0};
        WMPaint(Inner);
    }
    if (Alive())
        BitBlt(DC, 0, 0, Client.Width(), Client.Height(), MemDC, 0, 0, SRCCOPY);
    SelectObject(MemDC, Old);
    DeleteObject(Bitmap);
    DeleteDC(MemDC);
    EndPaint(Wnd, &PS);
}

void TWinControl::WMPrint(TMessage& Message)
{
    // A hidden window asked to print only if shown prints nothing, its children included.
    if (const TWMPrint Asked{Message}; Asked.Has(PRF_CHECKVISIBLE) && FHandle && !IsWindowVisible(FHandle))
        return;
    // The client's print runs the caller's paint handler, which may free the control. The
    // children are printed here, once: the client's print, which the system's print asks with
    // the flags it was given, leaves them out.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const LPARAM Asked = Message.LParam;
    Message.LParam = Asked & ~PRF_CHILDREN;
    // The system's print of a window may leave a clip in the DC: a tab control's keeps its
    // scroll arrows out of its own painting, and so out of their print too.
    const HDC Target = TWMPrint{Message}.DC();
    const int Saved = Target ? SaveDC(Target) : 0;
    PrintWithFrame(FHandle, FDefWndProc != DefWindowProcA, Message, [this](TMessage& Print) { DefaultHandler(Print); });
    if (Saved)
        RestoreDC(Target, Saved);
    Message.LParam = Asked;
    const TWMPrint Print{Message};
    // A minimised window shows none of its children.
    if (!Alive() || !Print.Has(PRF_CHILDREN) || !FHandle || IsIconic(FHandle))
        return;
    const LPARAM Flags = Print.Flags() & ~PRF_CHECKVISIBLE;
    PrintChildWindowsInto(Print.DC(), {0, 0}, Flags, [Flags](TWinControl* Child, HDC Picture) {
        Child->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(Picture), Flags);
    });
}

void TWinControl::WMEraseBkgnd(TMessage& Message)
{
    RECT R;
    ::GetClientRect(FHandle, &R);
    TWMEraseBkgnd Erase{Message};
    FillRect(Erase.DC(), &R, FBrush->Handle());
    Erase.SetResult(1);
}

namespace {
// A subclass in front of the toolkit's procedure (a skin's) draws a frame of its own, which
// the toolkit's drawing of frames cannot give: the window's own print gives that frame and
// the client inside it, as the screen shows them, with the window's corner at (X, Y).
void PrintWindowAt(HWND Wnd, HDC DC, int X, int Y)
{
    RECT Own;
    GetWindowRect(Wnd, &Own);
    const RECT Place{X, Y, X + Own.right - Own.left, Y + Own.bottom - Own.top};
    PaintOnOwnPicture(DC, Place, false, [Wnd](HDC Picture) {
        SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Picture), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    });
}
}  // namespace

void TWinControl::PaintTo(HDC DC, int X, int Y)
{
    if (!FHandle)
        return;
    // The erase and the paint, or the print, run the caller's handlers, which may free this
    // control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (FrameDrawnBySubclass(FHandle)) {
        PrintWindowAt(FHandle, DC, X, Y);
    } else {
        // The frame and the system's scroll bars round the client, as the screen shows them
        // and the window's print draws them.
        DrawFrameAt(FHandle, DC, {X, Y}, FDefWndProc != DefWindowProcA);
        PaintWindowTo(DC, X, Y);
    }
    if (!Alive())
        return;
    PrintChildWindowsInto(DC, {X, Y}, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN,
                          [](TWinControl* Child, HDC Picture) { Child->PaintTo(Picture, 0, 0); });
}

namespace {
// Under Wine the system's print of a window of its own leaves out the windows in it: the MDI
// client prints its background without the MDI children. The toolkit's windows in it are
// printed over that print, as the window holding them would print them (whole, frames
// included, with Flags), the lowest first, inside its client area. Where the system did print
// them (it does elsewhere), they give the same pixels again.
void PrintControlsInForeignWindow(HWND Holder, HDC Picture, LPARAM Flags)
{
    RECT Own;
    GetWindowRect(Holder, &Own);
    const bool RightToLeft = IsMirroredDC(Picture);
    const RECT Client = ClientPlaceInPicture(Holder, Picture);
    const int Saved = SaveDC(Picture);
    IntersectClipRect(Picture, Client.left, Client.top, Client.right, Client.bottom);
    for (HWND Inner = GetWindow(GetWindow(Holder, GW_CHILD), GW_HWNDLAST); Inner;
         Inner = GetWindow(Inner, GW_HWNDPREV)) {
        TWinControl* Control = (GetWindowLongPtrA(Inner, GWL_STYLE) & WS_VISIBLE) ? FindControl(Inner) : nullptr;
        if (!Control)
            continue;
        RECT R;
        GetWindowRect(Inner, &R);
        const int Left = RightToLeft ? Own.right - R.right : R.left - Own.left;
        const int Top = R.top - Own.top;
        // A control's print runs the caller's handlers, which may free the window holding it.
        PaintOnOwnPicture(Picture, {Left, Top, Left + R.right - R.left, Top + R.bottom - R.top}, false, [&](HDC Place) {
            const int Clip = SaveDC(Place);
            ClipToWindowRegion(Inner, Place, R.right - R.left);
            Control->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(Place), Flags);
            RestoreDC(Place, Clip);
        });
        if (!IsWindow(Holder))
            break;
    }
    RestoreDC(Picture, Saved);
}
}  // namespace

void TWinControl::PrintChildWindowsInto(HDC DC, POINT Corner, LPARAM Flags,
                                        const std::function<void(TWinControl*, HDC)>& PrintControl)
{
    // A DC laid out right to left counts its places from this window's right edge.
    RECT Own;
    GetWindowRect(FHandle, &Own);
    const bool RightToLeft = IsMirroredDC(DC);
    // A child window shows inside this window's client area alone, as on the screen: one
    // scrolled partly out of it stays off the frame.
    RECT Client = ClientPlaceInPicture(FHandle, DC);
    OffsetRect(&Client, Corner.x, Corner.y);
    struct TClip {
        HDC DC;
        int Saved;
        ~TClip() { RestoreDC(DC, Saved); }
    } const ClientClip{DC, SaveDC(DC)};
    IntersectClipRect(DC, Client.left, Client.top, Client.right, Client.bottom);
    const auto PlaceOf = [&](HWND Child) {
        RECT R;
        GetWindowRect(Child, &R);
        const int Left = RightToLeft ? Own.right - R.right : R.left - Own.left;
        const int Top = R.top - Own.top;
        return RECT{Corner.x + Left, Corner.y + Top, Corner.x + Left + R.right - R.left,
                    Corner.y + Top + R.bottom - R.top};
    };
    // A child's print or paint runs the caller's handlers: the walk ends with this control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (const auto& [Child, Lives] : WatchedWinControls()) {
        if (!Lives() || !Child->Visible() || !Child->FHandle || TChildWindowsPrintedApart::Contains(Child->FHandle))
            continue;
        const RECT Place = PlaceOf(Child->FHandle);
        PaintOnOwnPicture(DC, Place, false, [&](HDC Picture) {
            const int Clip = SaveDC(Picture);
            ClipToWindowRegion(Child->FHandle, Picture, Place.right - Place.left);
            PrintControl(Child, Picture);
            RestoreDC(Picture, Clip);
        });
        if (!Alive())
            return;
    }
    // The other windows, the lowest first. Such a window prints as its own DC lays it out: a
    // mirrored one on a mirrored picture. Under Wine the system's print leaves its frame's edges
    // out and puts its client at its corner (a simple combo box's list; a plain list box alone
    // does so): its frame is drawn around its client unless it says that it prints its own (a
    // skin's subclass that paints the list's frame), which a frame drawn here would cover.
    // As the toolkit's windows, each is cut to its window region.
    for (HWND Child = GetWindow(GetWindow(FHandle, GW_CHILD), GW_HWNDLAST); Child;
         Child = GetWindow(Child, GW_HWNDPREV)) {
        if (!(GetWindowLongPtrA(Child, GWL_STYLE) & WS_VISIBLE) || GetPropA(Child, ControlPropertyName()))
            continue;
        const RECT Place = PlaceOf(Child);
        PaintOnOwnPicture(DC, Place, PaintsMirroredInto(Child, DC), [&](HDC Picture) {
            const int Clip = SaveDC(Picture);
            ClipToWindowRegion(Child, Picture, Place.right - Place.left);
            PrintWindowWithFrame(Child, Picture, Flags);
            if (Flags & PRF_CHILDREN)
                PrintControlsInForeignWindow(Child, Picture, Flags);
            RestoreDC(Picture, Clip);
        });
        if (!Alive())
            return;
    }
}

TRect TWinControl::PaintWindowTo(HDC DC, int X, int Y)
{
    TRect Frame = NonClientFrame();
    if (!FHandle)
        return Frame;
    const TRect Client = ClientRect();
    const RECT Place = ClientAreaInWindow(FHandle);
    Frame.Left = Place.left;
    Frame.Top = Place.top;
    // The window's procedure as it stands: a subclass put in front of the toolkit's (a skin's)
    // paints its own look into the DC, as it does on the screen. The erase runs the caller's
    // handlers too, which may free the control: then nothing is painted.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const auto Paint = [Wnd = FHandle, &Alive](HDC Target) {
        SendMessageA(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target), reinterpret_cast<LPARAM>(Target));
        if (Alive())
            SendMessageA(Wnd, WM_PAINT, reinterpret_cast<WPARAM>(Target), 0);
    };
    const int Left = X + Frame.Left;
    const int Top = Y + Frame.Top;
    if (PaintsMirroredInto(FHandle, DC)) {
        PaintOnOwnPicture(DC, {Left, Top, Left + Client.Width(), Top + Client.Height()}, true, Paint);
        return Frame;
    }
    // Into the DC itself: a skinned control painting a form's animation knows it by that DC.
    int Saved = SaveDC(DC);
    MoveOriginTo(DC, Left, Top);
    IntersectClipRect(DC, 0, 0, Client.Width(), Client.Height());
    Paint(DC);
    RestoreDC(DC, Saved);
    return Frame;
}

HDC TWinControl::GetDeviceContext(HWND& WindowHandle)
{
    HDC DC = GetDC(Handle());
    WindowHandle = FHandle;
    return DC;
}

// ---- messages ----

bool TWinControl::FocusMessagePasses(const TMessage& Message)
{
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
        if (!FocusMessagePasses(Message))
            return;
        SetIme();
        break;
    case WM_KILLFOCUS:
        if (!FocusMessagePasses(Message))
            return;
        ResetIme();
        break;
    case WM_CANCELMODE:
        if (FHandle && GetCapture() == FHandle && CaptureControl && CaptureControl->Parent() == this)
            CaptureControl->Perform(WM_CANCELMODE, 0, 0);
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse from a windowless control that held it through this
        // window: the control is told, as a window is, and holds it no more.
        if (CaptureControl && CaptureControl->Parent() == this && TWMCaptureChanged{Message}.NewCapture() != FHandle) {
            TControl* Lost = CaptureControl;
            CaptureControl = nullptr;
            Lost->Perform(WM_CAPTURECHANGED, Message.WParam, Message.LParam);
        }
        break;
    default:
        if (IsClientMouseMessage(Message.Msg) && IsControlMouseMsg(Message)) {
            // A windowless child took it; the window still gets the default handling that
            // keeps its state (capture, activation) right.
            if (Message.Result == 0 && FHandle)
                DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        if (InRange(Message.Msg, WM_KEYFIRST, WM_KEYLAST) && DragControl())
            return;
        break;
    }
    inherited::WndProc(Message);
}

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
    // The print of a control draws its frame itself (PrintWithFrame).
    if (Message.Msg == PrintsOwnFrameMessage()) {
        Message.Result = ToolkitDrawsFrame;
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    case WM_PRINTCLIENT: WMPrintClient(Message); break;
    case WM_PRINT: WMPrint(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_WINDOWPOSCHANGING:
        KeepNoBitsOverResize(FHandle, Message);
        inherited::Dispatch(Message);
        break;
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
    case WM_DELETEITEM: WMDeleteItem(Message); break;
    case WM_COMPAREITEM: WMCompareItem(Message); break;
    case WM_HSCROLL:
    case WM_VSCROLL: ToChildControl(TWMScroll{Message}.ScrollBar(), Message); break;
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM: ToChildControl(TWMVKeyToItem{Message}.ListBox(), Message); break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(Message); break;
    case CN_CHAR: CNChar(Message); break;
    case CN_SYSCHAR: CNSysChar(Message); break;
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: CNCtlColor(Message); break;
    case CM_DIALOGKEY:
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
    case CM_INVALIDATE: CMInvalidate(); break;
    case CM_CTL3DCHANGED: RecreateAndNotify(CM_PARENTCTL3DCHANGED); break;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(Message); break;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); break;
    case CM_SYSCOLORCHANGE: NotifyControls(CM_SYSCOLORCHANGE); break;
    case CM_BIDIMODECHANGED: RecreateAndNotify(CM_PARENTBIDIMODECHANGED); break;
    case CM_TEXTCHANGED: break;
    default: inherited::Dispatch(Message);
    }
}

void TWinControl::WMPrintClient(TMessage& Message)
{
    const TWMPrint Print{Message};
    if (Print.Has(PRF_CHECKVISIBLE) && !Visible())
        return;
    // Erased first when asked, as the screen is before its paint: a window whose paint leaves
    // the background to the erase (a list view around its items) prints it too. The child
    // windows, when asked for, over it. The erase may run the caller's paint handler, which
    // may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const auto Paint = [this, &Alive, Erase = Print.Has(PRF_ERASEBKGND)](TMessage& Printed) {
        if (Erase)
            Perform(WM_ERASEBKGND, Printed.WParam, Printed.WParam);
        if (Alive())
            PaintHandler(Printed);
    };
    // A window laid out right to left prints what its screen shows: mirrored. Its client is
    // painted whole. A mirrored system edit (a memo) under Wine leaves stale columns on the
    // screen where it redraws a part of itself (scrolled back across long lines, its selection
    // hidden as the focus leaves), as a plain edit window does without the toolkit: the print
    // shows what the screen shows once it is painted whole.
    if (FHandle && PaintsMirroredInto(FHandle, Print.DC())) {
        const TRect Client = ClientRect();
        PaintOnOwnPicture(Print.DC(), {0, 0, Client.Width(), Client.Height()}, true, [&](HDC Mirror) {
            TMessage Mirrored{Message.Msg, reinterpret_cast<uintptr_t>(Mirror), Message.LParam, 0};
            Paint(Mirrored);
        });
    } else {
        // A clip the window's paint leaves in the DC (as WMPrint says) does not reach its children.
        const int Saved = SaveDC(Print.DC());
        Paint(Message);
        RestoreDC(Print.DC(), Saved);
    }
    if (Alive() && FHandle && Print.Has(PRF_CHILDREN))
        PrintChildWindowsOverClient(Print.DC(), Print.Flags());
}

void TWinControl::PrintChildWindowsOverClient(HDC DC, LPARAM Flags)
{
    // The DC's origin is the client area's corner, as the DC counts places: from the client's
    // right edge in a DC laid out right to left. The children show whole, frames included,
    // and only inside the client area, as on the screen.
    RECT Own;
    GetWindowRect(FHandle, &Own);
    const RECT Client = ClientAreaInWindow(FHandle);
    const POINT Corner{IsMirroredDC(DC) ? Client.right - (Own.right - Own.left) : -Client.left, -Client.top};
    const LPARAM Whole = (Flags & ~PRF_CHECKVISIBLE) | PRF_NONCLIENT | PRF_CLIENT;
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, 0, 0, Client.right - Client.left, Client.bottom - Client.top);
    PrintChildWindowsInto(DC, Corner, Whole, [Whole](TWinControl* Child, HDC Picture) {
        Child->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(Picture), Whole);
    });
    RestoreDC(DC, Saved);
}

void TWinControl::WMDeleteItem(TMessage& Message)
{
    const DELETEITEMSTRUCT* Item = TWMDeleteItem{Message}.DeleteItemStruct();
    WMItemMessage(Message, Item->CtlID, Item->hwndItem);
}

void TWinControl::WMCompareItem(TMessage& Message)
{
    const COMPAREITEMSTRUCT* Item = TWMCompareItem{Message}.CompareItemStruct();
    WMItemMessage(Message, Item->CtlID, Item->hwndItem);
}

void TWinControl::ToChildControl(HWND Child, TMessage& Message)
{
    if (Child)
        DoControlMsg(Child, Message);
    else
        DefaultHandler(Message);
}

void TWinControl::CNSysChar(TMessage& Message)
{
    TWMKey Key{Message};
    if (TCustomForm* Form = GetParentForm(this); Form && Key.CharCode() != VK_SPACE)
        Key.SetResult(Form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam));
}

void TWinControl::CMInvalidate()
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::RecreateAndNotify(uint32_t ChildMessage)
{
    RecreateWnd();
    NotifyControls(ChildMessage);
}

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
        if (TWinControl* Child = FindControl(TWMCtlColor{Message}.ChildWnd())) {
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
            const TFlagGuard Asking(FAskingChildForContext);
            Message.Result = Child->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
            return;
        }
    inherited::Dispatch(Message);
}

void TWinControl::DoControlMsg(HWND ControlHandle, TMessage& Message)
{
    TWinControl* Control = FindControl(ControlHandle);
    if (Control && Control != this)
        Message.Result = Control->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    else
        DefaultHandler(Message);
}

void TWinControl::WMCommand(TMessage& Message)
{
    ToChildControl(TWMCommand{Message}.Ctl(), Message);
}

void TWinControl::WMNotify(TMessage& Message)
{
    NMHDR* Header = TWMNotify{Message}.NMHdr();
    if (Header)
        DoControlMsg(Header->hwndFrom, Message);
    else
        DefaultHandler(Message);
}

void TWinControl::WMItemMessage(TMessage& Message, UINT CtlId, HWND Item)
{
    HWND Target = Item ? Item : (FHandle ? GetDlgItem(FHandle, static_cast<int>(CtlId)) : nullptr);
    if (Target)
        DoControlMsg(Target, Message);
    else
        DefaultHandler(Message);
}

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

void TWinControl::CNCtlColor(TMessage& Message)
{
    TWMCtlColor CtlColor{Message};
    HDC DC = CtlColor.ChildDC();
    SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
    SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(FBrush->Color())));
    CtlColor.SetResult(reinterpret_cast<intptr_t>(FBrush->Handle()));
}

void TWinControl::WMSetCursor(TMessage& Message)
{
    TWMSetCursor SetCursor{Message};
    if (SetCursor.CursorWnd() == FHandle && SetCursor.HitTest() == HTCLIENT) {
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
            SetCursor.SetResult(1);
            return;
        }
    }
    DefaultHandler(Message);
}

// ---- keyboard ----

void TWinControl::CNKeyDown(TMessage& Message)
{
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
        if (Mask != 0 && Perform(CM_WANTSPECIALKEY, Key.CharCode(), 0) == 0 &&
            (Perform(WM_GETDLGCODE, 0, 0) & Mask) == 0) {
            TCustomForm* Form = GetParentForm(this);
            if (Form && Form->Perform(CM_DIALOGKEY, Key.CharCode(), Key.KeyData()) != 0)
                return;
        }
    }
    Message.Result = 0;
}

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

// The conversion mode each IME mode asks for; nothing for those that only open, close or
// leave it.
std::optional<DWORD> ImeConversionMode(TImeMode Mode)
{
    switch (Mode) {
    case imSAlpha: return IME_CMODE_ALPHANUMERIC;
    case imAlpha: return IME_CMODE_ALPHANUMERIC | IME_CMODE_FULLSHAPE;
    case imHira: return IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE;
    case imSKata: return IME_CMODE_NATIVE | IME_CMODE_KATAKANA;
    case imKata: return IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE;
    case imChinese: return IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE;
    case imSHanguel: return IME_CMODE_HANGEUL;
    case imHanguel: return IME_CMODE_HANGEUL | IME_CMODE_FULLSHAPE;
    default: return std::nullopt;
    }
}

// The installed keyboard layout of the IME with this description; nil for none.
HKL InstalledImeLayout(const std::string& Description)
{
    const int Count = GetKeyboardLayoutList(0, nullptr);
    std::vector<HKL> Layouts(static_cast<size_t>(std::max(Count, 0)));
    GetKeyboardLayoutList(Count, Layouts.data());
    for (HKL Layout : Layouts) {
        char Name[256] = {};
        if (ImmIsIME(Layout) && ImmGetDescriptionA(Layout, Name, sizeof(Name) - 1) > 0 && Description == Name)
            return Layout;
    }
    return nullptr;
}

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

// The form's and the control's handlers may free the control: its key then counts as taken.
bool TWinControl::DoKeyDown(TWMKey Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (TCustomForm* Form = KeyPreviewForm(this); Form && Form->DoKeyDown(Message))
        return true;
    return !Alive() || HandleKey(this, Message, &TWinControl::KeyDown) || !Alive();
}

bool TWinControl::DoKeyPress(TWMKey Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (TCustomForm* Form = KeyPreviewForm(this); Form && Form->DoKeyPress(Message))
        return true;
    if (!Alive())
        return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        char Key = static_cast<char>(Message.CharCode());
        KeyPress(Key);
        Message.SetCharCode(static_cast<uint8_t>(Key));
        if (Key == 0 || !Alive())
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TWMKey Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (TCustomForm* Form = KeyPreviewForm(this); Form && Form->DoKeyUp(Message))
        return true;
    return !Alive() || HandleKey(this, Message, &TWinControl::KeyUp) || !Alive();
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
    if (FHandle) {
        LONG Style = GetWindowLongA(FHandle, GWL_STYLE);
        SetWindowLongA(FHandle, GWL_STYLE, Value ? (Style | WS_TABSTOP) : (Style & ~WS_TABSTOP));
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    auto& List = Parent()->FTabList;
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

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

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    for (TWinControl* Control : FTabList) {
        List.push_back(Control);
        Control->GetTabOrderList(List);
    }
}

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
    FBrush->SetColor(Color());
    Invalidate();
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage&)
{
    Invalidate();
    if (FHandle)
        Perform(WM_SETFONT, reinterpret_cast<uintptr_t>(Font()->Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMEnabledChanged(TMessage&)
{
    if (!Enabled() && Parent())
        RemoveFocus(false);
    if (FHandle)
        EnableWindow(FHandle, Enabled());
    Invalidate();
}

void TWinControl::CMVisibleChangedWin(TMessage& Message)
{
    if (!Visible() && Parent())
        RemoveFocus(false);
    inherited::Dispatch(Message);
    UpdateControlState();
}

void TWinControl::SetImeMode(TImeMode Value)
{
    if (FImeMode == Value)
        return;
    FImeMode = Value;
    if (FHandle && Focused())
        SetIme();
}

void TWinControl::SetImeName(const std::string& Value)
{
    if (FImeName == Value)
        return;
    FImeName = Value;
    if (FHandle && Focused()) {
        ResetIme();
        SetIme();
    }
}

void TWinControl::SetIme()
{
    if (!FHandle)
        return;
    if (!FImeName.empty()) {
        HKL Layout = InstalledImeLayout(FImeName);
        if (Layout && Layout != GetKeyboardLayout(0)) {
            if (!FLayoutBeforeIme)
                FLayoutBeforeIme = GetKeyboardLayout(0);
            ActivateKeyboardLayout(Layout, 0);
        }
    }
    if (FImeMode == imDisable) {
        ImmAssociateContextEx(FHandle, nullptr, 0);
        FImeContextRemoved = true;
        return;
    }
    // Only a context this control took away is given back: one the application removed stays removed.
    if (std::exchange(FImeContextRemoved, false))
        ImmAssociateContextEx(FHandle, nullptr, IACE_DEFAULT);
    if (FImeMode == imDontCare)
        return;
    HIMC Context = ImmGetContext(FHandle);
    if (!Context)
        return;
    if (FImeMode == imClose) {
        ImmSetOpenStatus(Context, FALSE);
    } else {
        ImmSetOpenStatus(Context, TRUE);
        DWORD Conversion = 0;
        DWORD Sentence = 0;
        const std::optional<DWORD> Wanted = ImeConversionMode(FImeMode);
        if (Wanted && ImmGetConversionStatus(Context, &Conversion, &Sentence))
            ImmSetConversionStatus(Context, *Wanted, Sentence);
    }
    ImmReleaseContext(FHandle, Context);
}

void TWinControl::ResetIme()
{
    if (HKL Layout = std::exchange(FLayoutBeforeIme, nullptr))
        ActivateKeyboardLayout(Layout, 0);
}

void TWinControl::SetCtl3D(bool Value)
{
    SetOwnValue(this, FCtl3D, FParentCtl3D, Value, CM_CTL3DCHANGED);
}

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

void TWinControl::SetBevelWidth(int Value)
{
    if (FBevelWidth == Value || Value < 1)
        return;
    FBevelWidth = Value;
    RecreateWnd();
}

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
    TRect R = Source->DockRect();
    Control->IncludeControlState(csDocking);
    Control->DoDock(this, R);
    Control->ExcludeControlState(csDocking);
    Fire(OnDockDrop, this, Source, X, Y);
}
