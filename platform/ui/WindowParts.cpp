#include "platform/ui/WindowParts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <uxtheme.h>

#include "platform/ui/DCLayout.h"

namespace {
// The box where a horizontal and a vertical bar meet, beside the horizontal bar's end on the
// vertical bar's side. With the vertical bar on the left, Wine's frame paint fills the box one
// column into the horizontal bar, which the bar's next paint (any scroll) shows again: the box
// here leaves the bar whole.
RECT MeetingBox(const RECT& Horz, const RECT& Vert)
{
    RECT Box{Vert.left, std::max(Horz.top, Vert.bottom), Vert.right, Horz.bottom};
    if (Vert.left < Horz.left)
        Box.right = std::min(Vert.right, Horz.left);
    else
        Box.left = std::max(Vert.left, Horz.right);
    return Box;
}

// The system scroll bars of a window that show, with their places in the window as the screen
// shows them, and the box where they meet when both show.
struct TShownBars {
    int Count = 0;
    int Kinds[2]{};
    RECT Places[2]{};
    RECT Meeting{};
};

TShownBars ShownSystemBars(HWND Wnd)
{
    TShownBars Shown;
    RECT W{};
    GetWindowRect(Wnd, &W);
    const RECT Client = ClientAreaInWindow(Wnd);
    bool OverClient = false;
    for (LONG Id : {OBJID_HSCROLL, OBJID_VSCROLL}) {
        SCROLLBARINFO Info{};
        Info.cbSize = sizeof(Info);
        if (!GetScrollBarInfo(Wnd, Id, &Info) || (Info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
            continue;
        RECT R = Info.rcScrollBar;
        OffsetRect(&R, -W.left, -W.top);
        RECT Over;
        OverClient = OverClient || IntersectRect(&Over, &R, &Client);
        Shown.Kinds[Shown.Count] = Id == OBJID_HSCROLL ? SB_HORZ : SB_VERT;
        Shown.Places[Shown.Count++] = R;
    }
    if (Shown.Count == 2)
        Shown.Meeting = MeetingBox(Shown.Places[0], Shown.Places[1]);
    // A window laid out right to left may tell its bars' places as if it were laid out left to
    // right, where a bar would cover the client: the screen shows them, and the box, mirrored.
    if (OverClient && IsMirroredWindow(Wnd)) {
        const LONG Width = W.right - W.left;
        for (RECT* R : {&Shown.Places[0], &Shown.Places[1], &Shown.Meeting})
            *R = {Width - R->right, R->top, Width - R->left, R->bottom};
    }
    return Shown;
}

void FillMeeting(const TShownBars& Shown, HDC DC)
{
    if (Shown.Count == 2)
        FillRect(DC, &Shown.Meeting, GetSysColorBrush(COLOR_BTNFACE));
}

// One hidden bar control of each kind for the thread, made when first needed: a frame paint
// makes no window of its own.
class TBarControls {
public:
    TBarControls() = default;
    ~TBarControls()
    {
        for (HWND Bar : FBars)
            if (IsWindow(Bar))
                DestroyWindow(Bar);
    }
    TBarControls(const TBarControls&) = delete;
    TBarControls& operator=(const TBarControls&) = delete;

    HWND Of(int Kind)
    {
        HWND& Bar = FBars[Kind == SB_HORZ ? 0 : 1];
        if (!IsWindow(Bar))
            Bar = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "SCROLLBAR", "",
                                  WS_POPUP | (Kind == SB_HORZ ? SBS_HORZ : SBS_VERT), -32000, -32000, 1, 1, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        return Bar;
    }

private:
    HWND FBars[2]{};
};

// The system's bar control of Kind, fed Wnd's scroll information, painted at Place in DC
// (left to right), its picture Mirrored as a window laid out right to left draws its bars
// through its mirrored DC.
void DrawBar(HWND Wnd, int Kind, const RECT& Place, HDC DC, bool Mirrored)
{
    const int Width = Place.right - Place.left;
    const int Height = Place.bottom - Place.top;
    if (Width <= 0 || Height <= 0)
        return;
    thread_local TBarControls Bars;
    HWND Bar = Bars.Of(Kind);
    if (!Bar)
        return;
    // A scroll-bar control draws only while it shows: it shows off the screen for the paint,
    // at the bar's size, and never takes the activation.
    SetWindowPos(Bar, nullptr, -32000, -32000, Width, Height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
    // The system draws a disabled window's bars disabled. It does so at the window's next frame
    // paint: a window disabled since its last one (a list box, whose disabling repaints only
    // its client, as a plain list box does) still shows them enabled until then.
    EnableWindow(Bar, IsWindowEnabled(Wnd));
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = SIF_ALL;
    GetScrollInfo(Wnd, Kind, &Info);
    Info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    SetScrollInfo(Bar, SB_CTL, &Info, FALSE);
    HDC Picture = CreateCompatibleDC(DC);
    HBITMAP Bitmap = CreateCompatibleBitmap(DC, Width, Height);
    HGDIOBJ Old = SelectObject(Picture, Bitmap);
    // Window calls nested deeper than the system serves are dropped, the paint too: the
    // picture starts as what DC shows there, so an unserved paint leaves it, not black.
    BitBlt(Picture, 0, 0, Width, Height, DC, Place.left, Place.top, SRCCOPY);
    if (Mirrored)
        SetLayout(Picture, LAYOUT_RTL);
    SendMessageA(Bar, WM_PAINT, reinterpret_cast<WPARAM>(Picture), 0);
    SetLayout(Picture, 0);
    BitBlt(DC, Place.left, Place.top, Width, Height, Picture, 0, 0, SRCCOPY);
    SelectObject(Picture, Old);
    DeleteObject(Bitmap);
    DeleteDC(Picture);
    SetWindowPos(Bar, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
}

// The system's gradient caption drawn through a DC laid out right to left lands a column toward
// the DC's left edge (Wine's does; its plain caption does not): asked once, of a small picture.
bool MirroredGradientCaptionLandsOff(HWND Wnd)
{
    static const bool Off = [Wnd] {
        constexpr int Size = 8;
        HDC Screen = GetDC(nullptr);
        HDC Picture = CreateCompatibleDC(Screen);
        HBITMAP Bitmap = CreateCompatibleBitmap(Screen, Size, Size);
        ReleaseDC(nullptr, Screen);
        HGDIOBJ Old = SelectObject(Picture, Bitmap);
        const COLORREF Key = GetSysColor(COLOR_ACTIVECAPTION) ^ 0xFFFFFF;
        const HBRUSH KeyBrush = CreateSolidBrush(Key);
        const RECT All{0, 0, Size, Size};
        FillRect(Picture, &All, KeyBrush);
        DeleteObject(KeyBrush);
        SetLayout(Picture, LAYOUT_RTL);
        // Read left to right, the bar's place is [2, 6) in the picture of 8 columns either way.
        const RECT Bar{2, 0, 6, Size};
        DrawCaption(Wnd, Picture, &Bar, DC_ACTIVE | DC_GRADIENT);
        SetLayout(Picture, 0);
        const bool Answer = GetPixel(Picture, 1, Size / 2) != Key && GetPixel(Picture, 5, Size / 2) == Key;
        SelectObject(Picture, Old);
        DeleteObject(Bitmap);
        DeleteDC(Picture);
        return Answer;
    }();
    return Off;
}
}  // namespace

RECT ClientAreaInWindow(HWND Wnd)
{
    RECT Own{};
    RECT Client{};
    if (!GetWindowRect(Wnd, &Own) || !::GetClientRect(Wnd, &Client))
        return {};
    MapWindowPoints(Wnd, nullptr, reinterpret_cast<POINT*>(&Client), 2);
    if (Client.left > Client.right)
        std::swap(Client.left, Client.right);
    OffsetRect(&Client, -Own.left, -Own.top);
    return Client;
}

RECT ClientPlaceInPicture(HWND Wnd, HDC DC)
{
    const RECT Client = ClientAreaInWindow(Wnd);
    if (!IsMirroredDC(DC))
        return Client;
    RECT Own{};
    GetWindowRect(Wnd, &Own);
    const LONG Width = Own.right - Own.left;
    return {Width - Client.right, Client.top, Width - Client.left, Client.bottom};
}

int CaptionFrameWidth(HWND Wnd, HDC DC)
{
    if (IsIconic(Wnd))
        return GetSystemMetrics((GetWindowLongPtrA(Wnd, GWL_STYLE) & WS_THICKFRAME) ? SM_CXFRAME : SM_CXFIXEDFRAME);
    const int Edge = (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    return static_cast<int>(ClientPlaceInPicture(Wnd, DC).left) - Edge;
}

void DrawSystemScrollBars(HWND Wnd, HDC DC)
{
    const TLeftToRightDC Unmirrored(DC);
    const TShownBars Shown = ShownSystemBars(Wnd);
    for (int I = 0; I < Shown.Count; ++I)
        DrawBar(Wnd, Shown.Kinds[I], Shown.Places[I], DC, IsMirroredWindow(Wnd));
    FillMeeting(Shown, DC);
}

void DrawSystemScrollBar(HWND Wnd, HDC DC, int Kind, const RECT& Place)
{
    const TLeftToRightDC Unmirrored(DC);
    DrawBar(Wnd, Kind, Place, DC, false);
}

void FillBarsMeeting(HDC DC, const RECT& Horz, const RECT& Vert)
{
    const RECT Box = MeetingBox(Horz, Vert);
    FillRect(DC, &Box, GetSysColorBrush(COLOR_BTNFACE));
}

void FillSystemBarsMeeting(HWND Wnd, HDC DC)
{
    const TLeftToRightDC Unmirrored(DC);
    FillMeeting(ShownSystemBars(Wnd), DC);
}

void DrawPlainFrame(HDC DC, RECT Frame, DWORD Style, DWORD ExStyle)
{
    if (ExStyle & WS_EX_STATICEDGE)
        DrawEdge(DC, &Frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (Style & WS_BORDER) {
        const bool AroundEdge = (ExStyle & WS_EX_CLIENTEDGE) != 0;
        FrameRect(DC, &Frame, GetSysColorBrush(AroundEdge ? COLOR_BTNFACE : COLOR_WINDOWFRAME));
        InflateRect(&Frame, -1, -1);
    }
    if (ExStyle & WS_EX_CLIENTEDGE)
        DrawEdge(DC, &Frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
}

void DrawThemedClientEdge(HWND Wnd, HDC DC)
{
    // The theme is the control's own, as the system gave it, whatever theme service the
    // toolkit's controls use; a window holds one only once the theme library is loaded.
    const HMODULE Library = GetModuleHandleA("uxtheme.dll");
    if (!Library)
        return;
    const auto WindowTheme =
        reinterpret_cast<HTHEME(WINAPI*)(HWND)>(reinterpret_cast<void*>(GetProcAddress(Library, "GetWindowTheme")));
    const auto DrawBackground = reinterpret_cast<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(
        reinterpret_cast<void*>(GetProcAddress(Library, "DrawThemeBackground")));
    const HTHEME Theme = WindowTheme && DrawBackground ? WindowTheme(Wnd) : nullptr;
    RECT Own{};
    if (!Theme || !GetWindowRect(Wnd, &Own))
        return;
    const RECT Frame{0, 0, Own.right - Own.left, Own.bottom - Own.top};
    const int EdgeX = GetSystemMetrics(SM_CXEDGE);
    const int EdgeY = GetSystemMetrics(SM_CYEDGE);
    const int Saved = SaveDC(DC);
    ExcludeClipRect(DC, EdgeX, EdgeY, Frame.right - EdgeX, Frame.bottom - EdgeY);
    DrawBackground(Theme, DC, 0, 0, &Frame, nullptr);
    RestoreDC(DC, Saved);
}

bool CaptionDrawnActive(HWND Wnd)
{
    if (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_MDICHILD)
        return reinterpret_cast<HWND>(SendMessageA(GetParent(Wnd), WM_MDIGETACTIVE, 0, 0)) == Wnd &&
               GetActiveWindow() == GetAncestor(Wnd, GA_ROOT);
    WINDOWINFO Info{};
    Info.cbSize = sizeof(Info);
    return GetWindowInfo(Wnd, &Info) && Info.dwWindowStatus == WS_ACTIVECAPTION;
}

void MendMirroredCaptionBar(HWND Wnd, HDC DC, const RECT& Caption, bool Active)
{
    BOOL Gradient = FALSE;
    SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &Gradient, 0);
    RECT Own{};
    if (!Gradient || !IsMirroredDC(DC) || Caption.top < 1 || !GetWindowRect(Wnd, &Own) ||
        !MirroredGradientCaptionLandsOff(Wnd))
        return;
    // Read left to right the bar stands at [Left, Right); the system filled [Left - 1, Right - 1).
    const LONG Width = Own.right - Own.left;
    const LONG Left = Width - Caption.right;
    const LONG Right = Width - Caption.left;
    const TLeftToRightDC Unmirrored(DC);
    // The frame's column beside the bar is of one colour down to it.
    if (const COLORREF Frame = GetPixel(DC, Left - 1, Caption.top - 1); Frame != CLR_INVALID) {
        const HBRUSH Brush = CreateSolidBrush(Frame);
        const RECT Covered{Left - 1, Caption.top, Left, Caption.bottom};
        FillRect(DC, &Covered, Brush);
        DeleteObject(Brush);
    }
    const RECT Bare{Right - 1, Caption.top, Right, Caption.bottom};
    FillRect(DC, &Bare, GetSysColorBrush(Active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
}

void MendMirroredCaptionOnScreen(HWND Wnd, bool Active)
{
    const auto Style = static_cast<DWORD>(GetWindowLongPtrA(Wnd, GWL_STYLE));
    const auto ExStyle = static_cast<DWORD>(GetWindowLongPtrA(Wnd, GWL_EXSTYLE));
    WINDOWINFO Info{};
    Info.cbSize = sizeof(Info);
    if (!IsMirroredWindow(Wnd) || (Style & WS_CAPTION) != WS_CAPTION || !IsWindowVisible(Wnd) ||
        !GetWindowInfo(Wnd, &Info))
        return;
    // The window's DC is laid out as the window: the frame is measured at its right, where no
    // scroll bar stands.
    const LONG Width = Info.rcWindow.right - Info.rcWindow.left;
    HDC DC = GetWindowDC(Wnd);
    const int Ring = CaptionFrameWidth(Wnd, DC);
    const int Height = GetSystemMetrics((ExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    const RECT Caption{Ring, Ring, Width - Ring, Ring + Height - 1};
    MendMirroredCaptionBar(Wnd, DC, Caption, Active);
    ReleaseDC(Wnd, DC);
}

UINT PrintsOwnFrameMessage()
{
    static const UINT Message = RegisterWindowMessageA("TarnPrintsOwnFrame");
    return Message;
}

bool PrintsOwnFrame(HWND Wnd)
{
    return Wnd && PrintsOwnFrameMessage() && SendMessageA(Wnd, PrintsOwnFrameMessage(), 0, 0) != 0;
}

bool FrameDrawnBySubclass(HWND Wnd)
{
    return Wnd && PrintsOwnFrameMessage() && SendMessageA(Wnd, PrintsOwnFrameMessage(), 0, 0) == SubclassDrawsFrame;
}

HRGN CopyWindowRegion(HWND Wnd, bool Flip, int Width)
{
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(Wnd, Region) == ERROR) {
        DeleteObject(Region);
        return nullptr;
    }
    if (Flip) {
        const DWORD Size = GetRegionData(Region, 0, nullptr);
        std::vector<char> Data(Size);
        const XFORM Mirror{-1, 0, 0, 1, static_cast<FLOAT>(Width), 0};
        if (Size && GetRegionData(Region, Size, reinterpret_cast<RGNDATA*>(Data.data())))
            if (HRGN Flipped = ExtCreateRegion(&Mirror, Size, reinterpret_cast<RGNDATA*>(Data.data()))) {
                DeleteObject(Region);
                Region = Flipped;
            }
    }
    return Region;
}

void ClipToWindowRegion(HWND Wnd, HDC Picture, int Width)
{
    if (HRGN Region = CopyWindowRegion(Wnd, IsMirroredWindow(Wnd) != IsMirroredDC(Picture), Width)) {
        ExtSelectClipRgn(Picture, Region, RGN_AND);
        DeleteObject(Region);
    }
}
