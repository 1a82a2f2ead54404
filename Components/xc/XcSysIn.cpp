/*
 * Answers system queries through a replaceable TXcSystemService held in a service slot, so
 * metrics, locale texts, the user name, colour depth, work area, cursor position and focus-frame
 * drawing can all be swapped. Version flags are worked out once by VersionFlagsOf from the
 * platform's version record and then cached. GetCaptionRects gathers a window's styles into a
 * TCaptionLooks, insets the caption bar for the frame, then lets FitTitle trim the title room for
 * the menu, icon and buttons. PlaceWindow and GetPositionBase place dialogs. The explode
 * animations draw XOR focus frames stepped by Along and redraw them to erase.
 */
#include "Components/xc/XcSysIn.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Components/xc/XcClass.h"
#include "platform/Application.h"
#include "platform/ServiceSlot.h"
#include "platform/ui/Forms.h"

namespace {

// Every query below goes through this slot, and SetXcSystemService swaps what it holds.
TServiceSlot<TXcSystemService> SystemServiceSlot;

// The order is part of the interface: GetLocaleText uses Which as an index into these 28 entries,
// 0 to 27.
constexpr LCTYPE LocaleItems[] = {
    LOCALE_ICALENDARTYPE,   LOCALE_ICURRDIGITS,     LOCALE_ICURRENCY,
    LOCALE_IDIGITS,         LOCALE_IFIRSTDAYOFWEEK, LOCALE_IFIRSTWEEKOFYEAR,
    LOCALE_ILZERO,          LOCALE_IMEASURE,        LOCALE_INEGCURR,
    LOCALE_INEGNUMBER,      LOCALE_ITIME,           LOCALE_S1159,
    LOCALE_S2359,           LOCALE_SCURRENCY,       LOCALE_SDATE,
    LOCALE_SDECIMAL,        LOCALE_SGROUPING,       LOCALE_SLIST,
    LOCALE_SLONGDATE,       LOCALE_SMONDECIMALSEP,  LOCALE_SMONGROUPING,
    LOCALE_SMONTHOUSANDSEP, LOCALE_SNEGATIVESIGN,   LOCALE_SPOSITIVESIGN,
    LOCALE_SSHORTDATE,      LOCALE_STHOUSAND,       LOCALE_STIME,
    LOCALE_STIMEFORMAT,
};

// StepsOr40 falls back to this count for 3 steps or fewer, and the ExplodeWindow functions pass it
// directly.
constexpr int DefaultExplodeSteps = 40;
// Fixed size of the small box that travels during the first half of ExplodeRectExt before it
// grows.
constexpr int ExplodeExtWidth = 10;
constexpr int ExplodeExtHeight = 20;

// Zeroes the record and sets its size field, which tells GetVersionExA to fill the extended
// layout; answers false when the call fails.
bool QueryVersion(OSVERSIONINFOEXA& Info)
{
    Info = {};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&Info)) != FALSE;
}

// The answer is whether the call succeeded, not the BOOL it writes into Value.
bool WindowsExtensionAnswer()
{
    BOOL Value = FALSE;
    return SystemParametersInfoA(SPI_GETWINDOWSEXTENSION, 0, &Value, 0) != FALSE;
}

int Metric(int Index)
{
    return XcSystemService().Metric(Index);
}

// I steps of Count along the way from A to B, rounded.
int Along(int A, int B, int I, int Count)
{
    return A + static_cast<int>(std::nearbyint(double(I) * (B - A) / Count));
}

int EffectDelay()
{
    // Without a library application each animation step waits 1 millisecond.
    return xc::LibraryApplication ? xc::LibraryApplication->EffectDelay() : 1;
}

int StepsOr40(int Steps)
{
    // Example: 3 becomes 40 while 4 stays 4; zero and negative counts also become 40.
    return Steps <= 3 ? DefaultExplodeSteps : Steps;
}

TPoint StartOrCursor(TPoint Start)
{
    // Only the sign of X decides, so Point(-1, 0) means start at the mouse cursor.
    return Start.X < 0 ? XcSystemService().CursorPos() : Start;
}

// Each frame is drawn and waited for; the whole run is then drawn again to erase it.
template <class Frame>
void DrawAndErase(int Steps, int Delay, Frame&& FrameAt)
{
    TXcSystemService& System = XcSystemService();
    // The second pass repeats the same frames in the same order and also waits Delay for each, so
    // a run lasts at least 2 * Steps * Delay milliseconds.
    for (int Pass = 0; Pass < 2; ++Pass)
        for (int I = 1; I <= Steps; ++I) {
            System.DrawFocusFrame(FrameAt(I));
            System.Wait(Delay);
        }
}

}  // namespace

int TXcSystemService::Metric(int Index)
{
    return GetSystemMetrics(Index);
}

std::string TXcSystemService::LocaleText(LCTYPE Item)
{
    char Buffer[256] = {};
    // GetLocaleInfoA counts the terminating zero in Length, so Length - 1 characters are kept. A
    // result of 0 (failure) or 1 (empty text) gives an empty string.
    int Length = GetLocaleInfoA(GetThreadLocale(), Item, Buffer, sizeof(Buffer));
    return Length > 1 ? std::string(Buffer, static_cast<size_t>(Length - 1)) : std::string();
}

bool TXcSystemService::LogonUserName(std::string& Name)
{
    // Holds 63 characters plus the terminator; when GetUserNameA fails, false is returned and Name
    // is left as it was.
    char Buffer[64] = {};
    DWORD Size = sizeof(Buffer);
    if (!GetUserNameA(Buffer, &Size))
        return false;
    Name = Buffer;
    return true;
}

int TXcSystemService::ScreenColorDepth()
{
    HDC DC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Example: 1 plane at 32 bits per pixel gives 32.
    int Depth = GetDeviceCaps(DC, PLANES) * GetDeviceCaps(DC, BITSPIXEL);
    DeleteDC(DC);
    return Depth;
}

TRect TXcSystemService::WorkArea()
{
    RECT R{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &R, 0);
    return Rect(R.left, R.top, R.right, R.bottom);
}

TPoint TXcSystemService::CursorPos()
{
    POINT P{};
    GetCursorPos(&P);
    return Point(P.x, P.y);
}

void TXcSystemService::DrawFocusFrame(const TRect& R)
{
    // The screen's DC is used, so the frame is drawn over every window, in screen coordinates.
    HDC DC = GetDC(nullptr);
    RECT Frame{R.Left, R.Top, R.Right, R.Bottom};
    DrawFocusRect(DC, &Frame);
    ReleaseDC(nullptr, DC);
}

void TXcSystemService::Wait(int Milliseconds)
{
    Sleep(static_cast<DWORD>(Milliseconds));
}

TXcSystemService& XcSystemService()
{
    return SystemServiceSlot.Get();
}

void SetXcSystemService(TXcSystemService* Service)
{
    SystemServiceSlot.Set(Service);
}

TXcVersionFlags VersionFlagsOf(const TXcOSVersion& Version, bool (*WindowsExtension)())
{
    TXcVersionFlags Flags;
    Flags.IsWin9x = Version.PlatformId == VER_PLATFORM_WIN32_WINDOWS;
    Flags.IsWinNT = Version.PlatformId == VER_PLATFORM_WIN32_NT;
    // Example: a WINDOWS platform id with Major 4 and Minor 90 sets IsWin9x, IsWin98Up and
    // IsWinME; Minor 10 sets IsWin98Up only.
    if (Flags.IsWin9x) {
        Flags.IsWin98Up = Version.Minor > 9;
        Flags.IsWinME = Version.Major >= 4 && Version.Minor >= 90;
        // The callback runs only on this branch, so on the NT family it is never called.
        Flags.HasWindowsExtension = WindowsExtension();
    }
    if (Flags.IsWinNT) {
        // The NT family is given the extension without a query.
        Flags.HasWindowsExtension = true;
        Flags.IsWin2000 = Version.Major == 5 && Version.Minor == 0;
        // SuiteMask is compared as a whole value, not bit by bit, so any extra suite bit makes
        // these tests false.
        Flags.IsWin2000Suite2 = Flags.IsWin2000 && Version.SuiteMask == 2;
        Flags.IsWinXP = Version.Major == 5 && Version.Minor == 1;
        Flags.IsWinXPSuite3 = Flags.IsWinXP && Version.SuiteMask == 3;
        // On XP exactly one of IsWinXPSuite3 and IsWinXPOtherSuite is set, and IsWinXPSuite2
        // implies IsWinXPOtherSuite.
        Flags.IsWinXPOtherSuite = Flags.IsWinXP && Version.SuiteMask != 3;
        Flags.IsWinXPSuite2 = Flags.IsWinXP && Version.SuiteMask == 2;
    }
    return Flags;
}

const TXcVersionFlags& XcVersionFlags()
{
    // A function-local static: the version is read on the first call only, and each of the four
    // fields makes its own query then.
    static const TXcVersionFlags Flags =
        VersionFlagsOf({GetOSVersionField(0), GetOSVersionField(1), GetOSVersionField(2), GetOSSuiteMask()},
                       WindowsExtensionAnswer);
    return Flags;
}

int GetScreenColorDepth()
{
    return XcSystemService().ScreenColorDepth();
}

uint32_t GetOSVersionField(int Which)
{
    OSVERSIONINFOEXA Info;
    if (!QueryVersion(Info))
        return 0;
    switch (Which) {
    case 0: return Info.dwMajorVersion;
    case 1: return Info.dwMinorVersion;
    case 2: return Info.dwPlatformId;
    case 3: return Info.dwBuildNumber;
    case 4: return Info.wServicePackMajor;
    case 5: return Info.wServicePackMinor;
    case 6: return Info.wSuiteMask;
    case 7: return Info.wProductType;
    default: return 0;
    }
}

uint16_t GetOSMajorVersion()
{
    // Reads the basic record without the extended fields and narrows the result to 16 bits; 0 when
    // the query fails.
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) ? static_cast<uint16_t>(Info.dwMajorVersion) : 0;
}

uint16_t GetOSMinorVersion()
{
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) ? static_cast<uint16_t>(Info.dwMinorVersion) : 0;
}

uint32_t GetOSSuiteMask()
{
    return GetOSVersionField(6);
}

std::string GetLogonUserName()
{
    std::string Name;
    if (!XcSystemService().LogonUserName(Name))
        return "(Unknown)";
    // A replaced service may answer longer names; only their first 63 characters are returned.
    return Name.substr(0, 63);
}

std::string GetLocaleText(int Which)
{
    // The bounds test keeps negative values and values of 28 or more from reading outside
    // LocaleItems.
    bool Known = Which >= 0 && Which < static_cast<int>(std::size(LocaleItems));
    return XcSystemService().LocaleText(Known ? LocaleItems[Which] : 0);
}

int CaptionButtonWidth()
{
    return Metric(SM_CXSIZE);
}
int CaptionHeight()
{
    return Metric(SM_CYCAPTION);
}
int DialogFrameWidth()
{
    return Metric(SM_CXDLGFRAME);
}
int DialogFrameHeight()
{
    return Metric(SM_CYDLGFRAME);
}
int BorderWidth()
{
    return Metric(SM_CXBORDER);
}
int BorderHeight()
{
    return Metric(SM_CYBORDER);
}
int FrameWidth()
{
    return Metric(SM_CXFRAME);
}
int FrameHeight()
{
    return Metric(SM_CYFRAME);
}

int SmallCaptionHeight()
{
    // With old-style controls the small metrics fall back to the full caption metrics.
    return Metric(XcSystemService().NewStyleControls() ? SM_CYSMCAPTION : SM_CYCAPTION);
}

int SmallButtonWidth()
{
    return Metric(XcSystemService().NewStyleControls() ? SM_CXSMSIZE : SM_CXSIZE);
}

int SmallIconWidth()
{
    return Metric(XcSystemService().NewStyleControls() ? SM_CXSMICON : SM_CXSIZE);
}

namespace {

// What of a window's style places its caption and title.
struct TCaptionLooks {
    // Read once from NewStyleControls so every helper works from the same answer.
    bool NewStyle;
    LONG Style;
    LONG ExStyle;
    // WS_EX_TOOLWINDOW is present in ExStyle.
    bool Tool;
    // WS_THICKFRAME is present in Style.
    bool Sizing;
    // SM_CXBORDER and SM_CYBORDER, read once per GetCaptionRects call.
    int XB;
    int YB;
};

// The caption bar C moved inside the window's frame.
TRect InsetForFrame(const TRect& C, const TCaptionLooks& W, uint16_t Flags)
{
    const int XB = W.XB, YB = W.YB;
    const TRect OneBorder = Rect(C.Left + XB, C.Top + YB, C.Right - XB, C.Bottom - XB);
    if (!W.NewStyle && (Flags & cfTreatAsIconArea))
        return OneBorder;
    // With a sizing frame the top moves down by FrameHeight and the bottom by FrameHeight less YB.
    // Example: FrameHeight 4, YB 1 and C from 0 to 18 give 4 to 21.
    if (W.Sizing) {
        TRect Inset =
            Rect(C.Left + FrameWidth(), C.Top + FrameHeight(), C.Right - FrameWidth(), C.Bottom + FrameHeight() - YB);
        if (!W.NewStyle)
            Inset.Bottom -= XB;
        return Inset;
    }
    if (W.ExStyle & WS_EX_DLGMODALFRAME)
        return Rect(C.Left + DialogFrameWidth(), C.Top + DialogFrameHeight(), C.Right - DialogFrameWidth(),
                    C.Bottom + DialogFrameHeight() - YB);
    if (!W.NewStyle && W.Tool)
        return OneBorder;
    // Plain borders: three borders in on each side and the bottom two borders lower. Example:
    // XB=YB=1 on 0,0,200,18 gives 3,3,197,20.
    return Rect(C.Left + 3 * XB, C.Top + 3 * YB, C.Right - 3 * XB, C.Bottom + 2 * YB);
}

struct TCaptionTitle {
    TRect Text;
    uint16_t Flags;
};

// The room the system menu, the icon and the caption buttons leave the title in the
// caption C, starting from the whole bar T (a small caption's title keeps it); marks an
// iconic window and one with an icon area. A hidden window keeps T as it is.
TCaptionTitle FitTitle(HWND Window, const TCaptionLooks& W, const TRect& C, TRect T, uint16_t Flags)
{
    const bool Iconic = IsIconic(Window) != FALSE;
    // A window that is invalid or hidden gets T back unchanged, and Flags gains neither cfIconic
    // nor cfHasIconArea.
    if (!IsWindow(Window) || !IsWindowVisible(Window))
        return {T, Flags};
    const bool NewStyle = W.NewStyle;
    const LONG Style = W.Style;
    const int XB = W.XB;
    const int Button = (Flags & cfToolWindow) ? SmallButtonWidth() : CaptionButtonWidth();
    // Full-size captions take their title room from the inset caption C; a tool-window title
    // starts from the whole small bar.
    if (!(Flags & cfToolWindow))
        T = C;
    if (Iconic)
        Flags |= cfIconic;
    const bool SysMenu = (Style & WS_SYSMENU) != 0;
    if (SysMenu) {
        // Old style takes only 2*XB off the right. New style takes one button plus 3*XB, but
        // nothing when the window is minimised.
        if (!NewStyle)
            T.Right -= 2 * XB;
        else if (!Iconic)
            T.Right -= Button + 3 * XB;
    }
    const bool OldStyleIconArea = !NewStyle && (((Style & WS_POPUP) && (Style & WS_BORDER) && SysMenu) || W.Tool);
    // Example: new style, XB 1, SmallIconWidth 16, FrameWidth 4 and not iconic moves T.Left right
    // by 21.
    if ((W.Sizing && !(Flags & cfToolWindow)) || (Flags & cfTreatAsIconArea) || OldStyleIconArea) {
        Flags |= cfHasIconArea;
        if (NewStyle)
            T.Left += SmallIconWidth() + FrameWidth() + (Iconic ? 0 : XB);
        else
            T.Left += 2 * XB + SmallIconWidth();
    }
    const int Boxes = ((Style & WS_MINIMIZEBOX) ? 1 : 0) + ((Style & WS_MAXIMIZEBOX) ? 1 : 0);
    // New style reserves two buttons if either box is present, while old style reserves one per
    // box. With no boxes, a context-help button is reserved instead.
    if (Boxes > 0)
        T.Right -= NewStyle ? 2 * Button : Boxes * Button;
    else if (W.ExStyle & WS_EX_CONTEXTHELP)
        T.Right -= Button + (NewStyle ? XB : 0);
    if (W.Tool && NewStyle) {
        T.Left += 4 * XB;
        T.Top += 3 * XB;
        T.Right -= 2 * XB;
    }
    // Without a system menu the title starts two borders in. Old style also moves the right edge
    // in by XB + Boxes*Button, e.g. 1 + 2*18 = 37.
    if (!SysMenu) {
        T.Left += 2 * XB;
        if (!NewStyle)
            T.Right -= XB + Boxes * Button;
    }
    // A title still flush with the caption's left edge gets a margin of two borders.
    if (T.Left == C.Left)
        T.Left += 2 * XB;
    return {T, Flags};
}

}  // namespace

// Flags is read for cfRightFromText, cfIconAreaAlways and cfTreatAsIconArea, and comes back with
// cfToolWindow, cfIconic and cfHasIconArea added. Bits already set are never cleared.
void GetCaptionRects(HWND Window, TRect& CaptionRect, TRect& TextRect, uint16_t& Flags)
{
    const bool NewStyle = XcSystemService().NewStyleControls();
    const LONG Style = GetWindowLongA(Window, GWL_STYLE);
    const LONG ExStyle = GetWindowLongA(Window, GWL_EXSTYLE);
    RECT Bounds{};
    GetWindowRect(Window, &Bounds);
    const TCaptionLooks W{
        .NewStyle = NewStyle,
        .Style = Style,
        .ExStyle = ExStyle,
        .Tool = (ExStyle & WS_EX_TOOLWINDOW) != 0,
        .Sizing = (Style & WS_THICKFRAME) != 0,
        .XB = BorderWidth(),
        .YB = BorderHeight(),
    };

    // The bar starts at 0,0 with the window's outer width and the full caption height.
    TRect Bar = Rect(0, 0, Bounds.right - Bounds.left, CaptionHeight());
    if (W.Tool && NewStyle) {
        Bar.Bottom = SmallCaptionHeight();
        Flags |= cfToolWindow;
    }
    TRect& C = CaptionRect;
    C = InsetForFrame(Bar, W, Flags);
    // FitTitle gets the inset caption C and the uninset Bar; only tool windows keep Bar as the
    // start of the title.
    const TCaptionTitle Title = FitTitle(Window, W, C, Bar, Flags);
    TextRect = Title.Text;
    Flags = Title.Flags;

    // An iconic caption loses one border at the bottom, and the text then shares C's bottom edge.
    if (Flags & cfIconic)
        C.Bottom -= W.YB;
    TextRect.Bottom = C.Bottom;
    if (Flags & cfRightFromText)
        C.Right = TextRect.Right;
    // The icon area joins the caption on the left only with cfIconAreaAlways or old-style
    // controls, and the text then keeps two borders clear of the icon.
    if ((Flags & cfHasIconArea) && ((Flags & cfIconAreaAlways) || !NewStyle)) {
        C.Left = TextRect.Left;
        TextRect.Left += 2 * W.XB;
    }
}

void PlaceWindow(HWND Window, const TRect& Area, TXcDlgPosition Position)
{
    RECT Bounds{};
    GetWindowRect(Window, &Bounds);
    const int W = Bounds.right - Bounds.left, H = Bounds.bottom - Bounds.top;
    int X = Area.Left, Y = Area.Top;
    // The horizontal and vertical choices are made separately; bpCustom and the Left and Top
    // positions keep Area's left or top. Example: Area 0,0,800,600 and a 200x100 window at
    // bpCenter give 300,250.
    switch (Position) {
    case bpTopCenter:
    case bpCenter:
    case bpBottomCenter: X = Area.Left + (Area.Width() - W) / 2; break;
    case bpTopRight:
    case bpCenterRight:
    case bpBottomRight: X = Area.Right - W; break;
    default: break;
    }
    switch (Position) {
    case bpCenterLeft:
    case bpCenter:
    case bpCenterRight: Y = Area.Top + (Area.Height() - H) / 2; break;
    case bpBottomLeft:
    case bpBottomCenter:
    case bpBottomRight: Y = Area.Bottom - H; break;
    default: break;
    }
    // The bounds come from the primary screen size, and the lower bound of 0 is applied last, so a
    // window larger than the screen goes to 0.
    Y = std::max(std::min(Y, Metric(SM_CYSCREEN) - H), 0);
    X = std::max(std::min(X, Metric(SM_CXSCREEN) - W), 0);
    SetWindowPos(Window, nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

TRect GetScreenRect()
{
    return Rect(0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN));
}

TRect GetPositionBase(TXcDlgPosRel Relation)
{
    TCustomForm* Form = nullptr;
    switch (Relation) {
    case brScreen: break;
    case brScreenWorkArea: return XcSystemService().WorkArea();
    case brMainForm: Form = Application ? Application->MainForm() : nullptr; break;
    case brActiveWindow: Form = Screen ? Screen->ActiveForm() : nullptr; break;
    }
    // brScreen and a missing application, screen or form all give the full screen; only
    // brScreenWorkArea uses the work area.
    return Form ? Form->BoundsRect() : GetScreenRect();
}

void ExplodeRect(const TRect& Target, TPoint Start, int Steps, int Delay)
{
    Start = StartOrCursor(Start);
    Steps = StepsOr40(Steps);
    // The frames grow from a zero-size rectangle at Start, moving the corner and the size
    // together; the frame at I = Steps equals Target.
    DrawAndErase(Steps, std::max(Delay, 1), [&](int I) {
        return Bounds(Along(Start.X, Target.Left, I, Steps), Along(Start.Y, Target.Top, I, Steps),
                      Along(0, Target.Width(), I, Steps), Along(0, Target.Height(), I, Steps));
    });
}

void ExplodeRectExt(const TRect& Target, TPoint Start, int Steps, int Delay)
{
    Start = StartOrCursor(Start);
    Steps = StepsOr40(Steps);
    // Middle is halfway along X towards Target.Left, at Target.Bottom on Y. Example: Start.X 100
    // and Target.Left 300 give 200; the halving rounds towards zero.
    const TPoint Middle = Point(Start.X + (Target.Left - Start.X) / 2, Target.Bottom);
    DrawAndErase(2 * Steps, std::max(Delay, 1), [&](int I) {
        if (I <= Steps)
            return Bounds(Along(Start.X, Middle.X, I, Steps), Along(Start.Y, Middle.Y, I, Steps), ExplodeExtWidth,
                          ExplodeExtHeight);
        I -= Steps;
        return Bounds(Along(Middle.X, Target.Left, I, Steps), Along(Middle.Y, Target.Top, I, Steps),
                      Along(ExplodeExtWidth, Target.Width(), I, Steps),
                      Along(ExplodeExtHeight, Target.Height(), I, Steps));
    });
}

void ExplodeWindow(TCustomForm* Form)
{
    // Point(-1, 0) makes StartOrCursor use the mouse position.
    ExplodeRect(Form->BoundsRect(), Point(-1, 0), DefaultExplodeSteps, EffectDelay());
}

void ExplodeWindowExt(TCustomForm* Form)
{
    ExplodeRectExt(Form->BoundsRect(), Point(-1, 0), DefaultExplodeSteps, EffectDelay());
}
