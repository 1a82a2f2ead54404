#include "Components/skins/engine/kKitUtils.h"

#include <shlwapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skSBUtils.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowParts.h"

bool FormAnimationRunning = false;
HDC FormAnimationDC = nullptr;
TOutputWindow* AnimationWindow = nullptr;
std::unique_ptr<TBitmap, TObjectDeleter> AnimationSnapshot;

namespace {
// A handler may show another form or pump messages while the flag stands, so a control on
// any form may drop a paint then; the animation redraws only its own form afterwards.
std::vector<HWND>& HeldBackWindows()
{
    static std::vector<HWND> Windows;
    return Windows;
}
}  // namespace

void NoteHeldBackPaint(HWND Wnd)
{
    std::vector<HWND>& Windows = HeldBackWindows();
    if (Wnd && std::find(Windows.begin(), Windows.end(), Wnd) == Windows.end())
        Windows.push_back(Wnd);
}

void HoldBackWindowPaint(HWND Wnd)
{
    ValidateRect(Wnd, nullptr);
    NoteHeldBackPaint(Wnd);
}

// Taken before any paint: a paint may hold a new one back, or free a window still to come,
// whose handle is then no window (or no longer shown) and is passed over.
void PaintHeldBackWindows()
{
    if (FormAnimationRunning)
        return;
    const std::vector<HWND> Windows = std::exchange(HeldBackWindows(), {});
    for (HWND Wnd : Windows)
        if (IsWindow(Wnd) && IsWindowVisible(Wnd))
            RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

namespace {
// The visual-styles library, looked up by name once and released at the end.
class TThemeLibrary {
public:
    TThemeLibrary() : FModule(LoadLibraryA("UXTHEME"))
    {
        if (!FModule)
            return;
        SetWindowTheme = reinterpret_cast<TSetWindowThemeProc>(
            reinterpret_cast<void*>(GetProcAddress(FModule, "SetWindowTheme")));
        IsAppThemed = reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(FModule, "IsAppThemed")));
    }
    ~TThemeLibrary()
    {
        if (FModule)
            FreeLibrary(FModule);
    }
    TThemeLibrary(const TThemeLibrary&) = delete;
    TThemeLibrary& operator=(const TThemeLibrary&) = delete;

    TSetWindowThemeProc SetWindowTheme = nullptr;
    BOOL(WINAPI* IsAppThemed)() = nullptr;

private:
    HMODULE FModule;
};

TThemeLibrary& ThemeLibrary()
{
    static TThemeLibrary Library;
    return Library;
}
}

intptr_t SendSkinCommandToWnd(HWND Wnd, uint16_t Command, intptr_t LParam, uint16_t Low)
{
    return SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(Command, Low), LParam);
}

intptr_t SendSkinCommand(TControl* Control, uint16_t Command, intptr_t LParam, uint16_t Low)
{
    if (!Control)
        return 0;
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed)
        return Control->Perform(SM_SKINCMD, SkinCommandWParam(Command, Low), LParam);
    if (IsDestroying(Windowed) || !Windowed->HandleAllocated())
        return 0;
    return SendSkinCommandToWnd(Windowed->Handle(), Command, LParam, Low);
}

intptr_t QuerySkinCommand(TControl* Control, uint16_t Command)
{
    return SendSkinCommand(Control, Command, 0);
}

bool WndAnswersSkinCommand(HWND Wnd, uint16_t Command)
{
    return SendSkinCommandToWnd(Wnd, Command) == 1;
}

void BroadcastToChildControls(TWinControl* Container, TMessage& Message)
{
    if (!Container)
        return;
    // A child may add or remove children while it is told: the count is read each step. A
    // child that repaints as it is told runs the caller's paint code, which may free the
    // container (its form, say): the walk ends there.
    const TLifeFlag::TWatch Alive = Container->LifeWatch();
    for (int I = 0; Alive() && I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        if (IsDestroying(Child))
            return;
        TMessage Copy{Message.Msg, Message.WParam, Message.LParam, 0};
        auto* Windowed = dynamic_cast<TWinControl*>(Child);
        if (!Windowed || !Windowed->HandleAllocated())
            Message.Result = Child->Perform(Copy);
        else if (QuerySkinCommand(Windowed, SMC_ISSKINNED) != 0)
            Message.Result = SendMessageA(Windowed->Handle(), Copy.Msg, Copy.WParam, Copy.LParam);
        else
            BroadcastToChildControls(Windowed, Message);
    }
}

void AddToAdapter(TControl* Control)
{
    if (!Control)
        return;
    TComponentState State = Control->ComponentState();
    if (State.Contains(csDesigning) || State.Contains(csLoading))
        return;
    for (TControl* Candidate = Control; Candidate; Candidate = Candidate->Parent()) {
        if (auto* Form = dynamic_cast<TForm*>(Candidate)) {
            TkLentRecord Lent(SMC_ADAPTCONTROL, Control);
            SendSkinCommand(Form, SMC_ADAPTCONTROL, Lent.LParam());
            return;
        }
    }
}

bool ControlIsReady(TControl* Control)
{
    if (!Control || !Control->Parent())
        return false;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control); Windowed && !Windowed->HandleAllocated())
        return false;
    TControlState ControlState = Control->ControlState();
    if (ControlState.Contains(csCreating) || ControlState.Contains(csReadingState))
        return false;
    TComponentState State = Control->ComponentState();
    return !State.Contains(csLoading) && !State.Contains(csDestroying);
}

TColor GetControlColor(TControl* Control)
{
    if (!Control)
        return TransparentColor;
    if (QuerySkinCommand(Control, SMC_ISSKINNED) == 1)
        return ColorToRGB(static_cast<TColor>(SendSkinCommand(Control, SMC_GETBGCOLOR, TransparentColor)));
    return ColorToRGB(Control->Color());
}

TColor GetWndBgColor(HWND Wnd)
{
    if (!Wnd)
        return TransparentColor;
    return ColorToRGB(static_cast<TColor>(SendSkinCommandToWnd(Wnd, SMC_GETBGCOLOR, TransparentColor)));
}

TSetWindowThemeProc SetWindowThemeProc()
{
    return ThemeLibrary().SetWindowTheme;
}

void VisualStyleOff(HWND Wnd)
{
    if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc())
        SetWindowTheme(Wnd, L" ", L" ");
}

void VisualStyleBack(HWND Wnd)
{
    if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc())
        SetWindowTheme(Wnd, nullptr, nullptr);
}

bool ThemesInUse()
{
    auto IsAppThemed = ThemeLibrary().IsAppThemed;
    return IsAppThemed && IsAppThemed();
}

int WindowsMajorVersion()
{
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) ? static_cast<int>(Info.dwMajorVersion) : 0;
}

uint32_t ComCtlPackedVersion()
{
    HMODULE Module = GetModuleHandleA("comctl32.dll");
    auto* Proc =
        Module ? reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(Module, "DllGetVersion")))
               : nullptr;
    DLLVERSIONINFO Info{};
    Info.cbSize = sizeof(Info);
    if (!Proc || FAILED(Proc(&Info)))
        return 4u << 16;
    return (uint32_t(Info.dwMajorVersion) << 16) | (uint32_t(Info.dwMinorVersion) & 0xFFFF);
}

namespace {
bool IsDesigning(const TComponent* Component)
{
    return Component->ComponentState().Contains(csDesigning);
}

struct TChildWndBroadcast {
    HWND Parent;
    TMessage* Message;
};

BOOL CALLBACK SendToDirectChild(HWND Child, LPARAM Param)
{
    auto* Broadcast = reinterpret_cast<TChildWndBroadcast*>(Param);
    if (GetParent(Child) == Broadcast->Parent) {
        TMessage& Message = *Broadcast->Message;
        Message.Result = SendMessageA(Child, Message.Msg, Message.WParam, Message.LParam);
    }
    return TRUE;
}

TRect ScreenRectOf(TControl* Control)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control); Windowed && Windowed->HandleAllocated()) {
        RECT R;
        GetWindowRect(Windowed->Handle(), &R);
        return {R.left, R.top, R.right, R.bottom};
    }
    return Control->Parent() ? Control->Parent()->ClientToScreenRect(Control->BoundsRect()) : Control->BoundsRect();
}

// Tool buttons paint on their tool bar; only separators and dividers are part of the
// container's picture.
bool IsToolBarButton(TControl* Child)
{
    auto* Button = dynamic_cast<TToolButton*>(Child);
    return Button && Button->Style() != tbsSeparator && Button->Style() != tbsDivider;
}

bool TakesPartInPainting(HDC DC, TControl* Child, TPoint Offset)
{
    if (!dynamic_cast<TGraphicControl*>(Child) || IsToolBarButton(Child))
        return false;
    if (!(Child->Visible() || IsDesigning(Child)) || Child->Width() < 1 || Child->Height() < 1)
        return false;
    if (Child->ComponentState().Contains(csDestroying) || Child->ControlStyle().Contains(csNoDesignVisible))
        return false;
    const TRect Place = Bounds(Child->Left() + Offset.X, Child->Top() + Offset.Y, Child->Width(), Child->Height());
    RECT R{Place.Left, Place.Top, Place.Right, Place.Bottom};
    return RectVisible(DC, &R) != FALSE;
}

bool WhollyVisible(HDC DC, const TRect& Place)
{
    RECT Clip;
    if (GetClipBox(DC, &Clip) == ERROR)
        return false;
    return Clip.left <= Place.Left && Clip.top <= Place.Top && Place.Right <= Clip.right && Place.Bottom <= Clip.bottom;
}

// A memory DC with a screen-compatible bitmap selected; both freed with it.
class TOffscreen {
public:
    TOffscreen(int Width, int Height)
    {
        HDC Screen = GetDC(nullptr);
        FDC = CreateCompatibleDC(Screen);
        FBitmap = CreateCompatibleBitmap(Screen, std::max(Width, 1), std::max(Height, 1));
        ReleaseDC(nullptr, Screen);
        FOld = SelectObject(FDC, FBitmap);
    }
    ~TOffscreen()
    {
        SelectObject(FDC, FOld);
        DeleteObject(FBitmap);
        DeleteDC(FDC);
    }
    TOffscreen(const TOffscreen&) = delete;
    TOffscreen& operator=(const TOffscreen&) = delete;

    HDC DC() const { return FDC; }

private:
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
};

void FillChildPlace(HDC DC, TControl* Child, const TskBackgroundInfo& Background)
{
    const TRect Place = Child->BoundsRect();
    if (Child->ControlStyle().Contains(csOpaque))
        FillDC(DC, Place, GetControlColor(Child));
    else if (Background.BgType == bgCachedImage && Background.Bmp)
        BitBlt(DC, Place.Left, Place.Top, Place.Width(), Place.Height(), Background.Bmp->Canvas()->Handle(),
               Place.Left + Background.OffsetX, Place.Top + Background.OffsetY, SRCCOPY);
    else
        FillDC(DC, Place, Background.Color);
}

// False when the child's paint (the caller's OnPaint) freed it.
bool PaintChildInto(HDC DC, TControl* Child, bool PaintCopy)
{
    int Saved = SaveDC(DC);
    SetViewportOrgEx(DC, Child->Left(), Child->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, Child->Width(), Child->Height());
    const TControlState State = Child->ControlState();
    if (PaintCopy)
        Child->SetControlState(State + TControlState{csPaintCopy});
    const TLifeFlag::TWatch Alive = Child->LifeWatch();
    try {
        Child->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    } catch (...) {
        if (Alive())
            Child->SetControlState(State);
        RestoreDC(DC, Saved);
        throw;
    }
    if (Alive())
        Child->SetControlState(State);
    RestoreDC(DC, Saved);
    return Alive();
}

void PrintInto(HDC DC, TControl* Control);

// The client of a control without a skin, at its place in the window's picture in DC.
void PaintClientInto(HDC DC, TWinControl* Windowed)
{
    if (dynamic_cast<TCustomControl*>(Windowed)) {
        // Only its own window (each windowed child is printed once, below), painted by the
        // toolkit into DC itself: during a form animation a control finds the animation's DC
        // and places itself by its origin.
        Windowed->PaintWindowTo(DC, 0, 0);
        return;
    }
    // A system control clips its drawing to its client rectangle taken as device
    // coordinates: its client is painted on a picture of its own, whose origin is the
    // client's corner. The picture stands at the client's place as DC counts places (a window
    // laid out right to left has it counted from its right edge), and the client is painted at
    // the picture's corner whichever way its window is laid out.
    const HWND Wnd = Windowed->Handle();
    const RECT Corner = ClientAreaInWindow(Wnd);
    PaintOnOwnPicture(DC, ClientPlaceInPicture(Wnd, DC), false,
                      [&](HDC Picture) { Windowed->PaintWindowTo(Picture, -Corner.left, -Corner.top); });
}

// Prints Child at its place in Parent's window, Parent's frame included.
void PrintChildAt(HDC DC, TWinControl* Parent, TWinControl* Child)
{
    TPoint Place = Child->BoundsRect().TopLeft();
    if (Parent->HandleAllocated() && Child->HandleAllocated()) {
        RECT Own, Inner;
        GetWindowRect(Parent->Handle(), &Own);
        GetWindowRect(Child->Handle(), &Inner);
        Place = {Inner.left - Own.left, Inner.top - Own.top};
    }
    int ChildSaved = SaveDC(DC);
    // A child whose window stands in a window the system made inside the parent (an MDI child
    // in the form's client) shows inside that window's client area only: a maximised child's
    // frame and a child moved partly out stay off the parent's other parts.
    if (const HWND Holder = Child->HandleAllocated() ? GetParent(Child->Handle()) : nullptr;
        Holder && Parent->HandleAllocated() && Holder != Parent->Handle()) {
        RECT Own, Client;
        GetWindowRect(Parent->Handle(), &Own);
        GetClientRect(Holder, &Client);
        MapWindowPoints(Holder, nullptr, reinterpret_cast<POINT*>(&Client), 2);
        IntersectClipRect(DC, std::min(Client.left, Client.right) - Own.left, Client.top - Own.top,
                          std::max(Client.left, Client.right) - Own.left, Client.bottom - Own.top);
    }
    OffsetViewportOrgEx(DC, Place.X, Place.Y, nullptr);
    PrintInto(DC, Child);
    RestoreDC(DC, ChildSaved);
}

// Limits DC, which holds Wnd's picture, to where the screen shows Wnd's client area (a scroll
// subclass reserves a mirrored window's bars on the screen's right); a mirrored DC counts
// it from the right edge.
void ClipToClientArea(HDC DC, HWND Wnd)
{
    TRect Client = ClientPlaceInWindow(Wnd);
    if (IsMirroredDC(DC)) {
        RECT W{};
        GetWindowRect(Wnd, &W);
        const int Width = W.right - W.left;
        Client = Rect(Width - Client.Right, Client.Top, Width - Client.Left, Client.Bottom);
    }
    IntersectClipRect(DC, Client.Left, Client.Top, Client.Right, Client.Bottom);
}

// True when a window the system made inside Wnd shows (a combo box's edit and list, a tab
// control's arrows, an MDI form's client): such a window is no child of the toolkit's.
bool ShowsWindowsOfItsOwn(HWND Wnd)
{
    for (HWND Child = GetWindow(Wnd, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        if ((GetWindowLongPtrA(Child, GWL_STYLE) & WS_VISIBLE) && !FindControl(Child))
            return true;
    return false;
}

// The toolkit's windowed controls printed over Windowed's picture: its children and an MDI
// form's children, which are windows of its client and so are printed over what the form
// painted there (printed first, they would be painted over), the most recently active last.
std::vector<TWinControl::TWatchedControl> ChildrenPrintedOver(TWinControl* Windowed)
{
    std::vector<TWinControl::TWatchedControl> Children = Windowed->WatchedWinControls();
    if (auto* Form = dynamic_cast<TCustomForm*>(Windowed); Form && Form->FormStyle() == fsMDIForm)
        for (int I = Form->MDIChildCount() - 1; I >= 0; --I)
            Children.emplace_back(Form->MDIChildren(I), Form->MDIChildren(I)->LifeWatch());
    return Children;
}

std::vector<HWND> WindowsOf(const std::vector<TWinControl::TWatchedControl>& Children)
{
    std::vector<HWND> Windows;
    for (const auto& Entry : Children)
        if (Entry.first->HandleAllocated())
            Windows.push_back(Entry.first->Handle());
    return Windows;
}

// The control's own picture, the windows the system made inside it included, into DC at
// the window's corner; false when its paint freed it.
bool PrintOwnPicture(HDC DC, TWinControl* Windowed)
{
    const TLifeFlag::TWatch Alive = Windowed->LifeWatch();
    const bool OwnWindows = Windowed->HandleAllocated() && ShowsWindowsOfItsOwn(Windowed->Handle());
    // The toolkit's children are printed after the control, each by this walk and once: a
    // print of the control's children (the windows the system made in it) leaves them out,
    // and with them an MDI form's children inside its client; so does the platform's print
    // of them, which a control whose skin has no section for it passes the print on to.
    const TChildWindowsPrintedApart Apart(OwnWindows ? WindowsOf(ChildrenPrintedOver(Windowed)) : std::vector<HWND>{});
    if (Windowed->HandleAllocated() && WndAnswersSkinCommand(Windowed->Handle(), SMC_ISSKINNED)) {
        // A print with PRF_NONCLIENT is in window coordinates: a bordered tab sheet puts its
        // client inside its border itself, so nothing is shifted here; the children are
        // placed by their windows, after it. Only the control knows which of the windows the
        // system made in it show (a combo box's edit shows its image unless the user edits in
        // it), so it is asked for its children.
        SendMessageA(Windowed->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(DC),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | (OwnWindows ? PRF_CHILDREN : 0));
        return Alive();
    }
    // The frame the screen shows around the client (a border, an edge, scroll bars),
    // which painting the client alone leaves out; the client is painted over it, and the
    // windows the system made in it over that, as they stand over it on the screen.
    if (Windowed->HandleAllocated())
        PrintWindowWithFrame(Windowed->Handle(), DC, PRF_NONCLIENT);
    PaintClientInto(DC, Windowed);
    if (OwnWindows && Alive())
        PrintChildWindows(Windowed->Handle(), DC, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    return Alive();
}

// Limits DC, whose origin stands at Wnd's corner, to Wnd's window region: the screen shows a
// window inside it only (a skinned MDI child's cut corners show the client behind it). A
// mirrored window counts its region from its right edge; the picture of a tree is laid out
// left to right.
void ClipToRegionAtOrigin(HWND Wnd, HDC DC, int Width)
{
    if (HRGN Region = CopyWindowRegion(Wnd, IsMirroredWindow(Wnd), Width)) {
        // A clip region is given in device units.
        POINT Corner{0, 0};
        LPtoDP(DC, &Corner, 1);
        OffsetRgn(Region, Corner.x, Corner.y);
        ExtSelectClipRgn(DC, Region, RGN_AND);
        DeleteObject(Region);
    }
}

void PrintInto(HDC DC, TControl* Control)
{
    int Saved = SaveDC(DC);
    // Clipped to the window as it stands: a minimised form's is not the form's own size.
    const TPoint Size = ShownSize(Control);
    IntersectClipRect(DC, 0, 0, Size.X, Size.Y);
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed) {
        Control->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(DC), PRF_CLIENT | PRF_ERASEBKGND);
        RestoreDC(DC, Saved);
        return;
    }
    if (Windowed->HandleAllocated())
        ClipToRegionAtOrigin(Windowed->Handle(), DC, Size.X);
    const TLifeFlag::TWatch Alive = Windowed->LifeWatch();
    // A print runs the caller's paint handlers, which may free the control printed, a sibling,
    // the parent or the form: the walk ends with the control.
    std::vector<TWinControl::TWatchedControl> Children;
    if (PrintOwnPicture(DC, Windowed))
        Children = ChildrenPrintedOver(Windowed);
    // The screen shows the children inside the control's client area only: a child scrolled
    // partly out of a scroll box stays off its frame.
    if (Alive() && Windowed->HandleAllocated())
        ClipToClientArea(DC, Windowed->Handle());
    for (const auto& Entry : Children) {
        if (!Alive())
            break;
        if (Entry.second() && Entry.first->Visible())
            PrintChildAt(DC, Windowed, Entry.first);
    }
    RestoreDC(DC, Saved);
}

bool IsLayeredForm(TWinControl* Form)
{
    return dynamic_cast<TCustomForm*>(Form) && Form->HandleAllocated() &&
           (GetWindowLongA(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

void CopyToWindow(HWND Wnd, TBitmap* Image)
{
    HDC DC = GetDC(Wnd);
    BitBlt(DC, 0, 0, Image->Width(), Image->Height(), Image->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(Wnd, DC);
}

// Ends the animation: the output window and the images go, even when a step failed.
class TAnimationEnd {
public:
    ~TAnimationEnd()
    {
        FormAnimationRunning = false;
        FormAnimationDC = nullptr;
        if (AnimationWindow)
            AnimationWindow->Free();
        AnimationSnapshot.reset();
    }
};
}

void BroadcastToChildWnds(HWND Wnd, TMessage& Message)
{
    if (!Wnd)
        return;
    TChildWndBroadcast Broadcast{Wnd, &Message};
    EnumChildWindows(Wnd, SendToDirectChild, reinterpret_cast<LPARAM>(&Broadcast));
}

void RepaintChildrenAfterParent(TWinControl* Container)
{
    if (!Container || FormAnimationRunning)
        return;
    const TLifeFlag::TWatch Alive = Container->LifeWatch();
    for (int I = 0; Alive() && I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        if (dynamic_cast<TGraphicControl*>(Child) || IsDestroying(Child))
            continue;
        if (auto* Windowed = dynamic_cast<TWinControl*>(Child)) {
            if (Windowed->HandleAllocated() && Windowed->Showing())
                SendSkinCommandToWnd(Windowed->Handle(), SMC_PARENTPAINTED);
        } else {
            SendSkinCommand(Child, SMC_PARENTPAINTED);
        }
    }
}

TkSpeedButtonLink SpeedButtonLink;

bool LeaveOtherHotSpeedButtons(TWinControl* Container, const TControl* Entered)
{
    if (!SpeedButtonLink.SkinStateOf)
        return true;
    const TLifeFlag::TWatch Alive = Container->LifeWatch();
    for (int I = 0; Alive() && I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        const TkCommonData* State = SpeedButtonLink.SkinStateOf(Child);
        if (State && Child != Entered && State->MouseAbove)
            Child->Perform(CM_MOUSELEAVE, 0, 0);
    }
    return Alive();
}

void FireOwnMouseCrossing(TObject* Sender, TMessage& Message, const TNotifyEvent& OnEnter, const TNotifyEvent& OnLeave)
{
    if (Message.Msg != CM_MOUSEENTER && Message.Msg != CM_MOUSELEAVE)
        return;
    if (!TCMMouseEnter{Message}.Control())
        Fire(Message.Msg == CM_MOUSEENTER ? OnEnter : OnLeave, Sender);
}

void SendParentPaintedToChildWnds(HWND Wnd)
{
    if (!Wnd)
        return;
    for (HWND Child = GetTopWindow(Wnd); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        if (GetWindowLongA(Child, GWL_STYLE) & WS_CHILD)
            SendSkinCommandToWnd(Child, SMC_PARENTPAINTED);
}

TCustomForm* GetOwnerForm(TComponent* Component)
{
    for (; Component; Component = Component->Owner())
        if (auto* Form = dynamic_cast<TCustomForm*>(Component))
            return Form;
    return nullptr;
}

TCustomFrame* GetOwnerFrame(TComponent* Component)
{
    for (; Component; Component = Component->Owner())
        if (auto* Frame = dynamic_cast<TCustomFrame*>(Component))
            return Frame;
    return nullptr;
}

void NotifyFormProvider(TCustomForm* Form)
{
    if (!Form)
        return;
    for (int I = 0; I < Form->ComponentCount(); ++I)
        if (auto* Provider = dynamic_cast<TkSkinProvider*>(Form->Components(I)); Provider && !IsDestroying(Provider)) {
            Provider->FormChanged();
            return;
        }
}

HWND GetTopParentWnd(HWND Wnd)
{
    for (HWND Parent = Wnd ? GetParent(Wnd) : nullptr; Parent; Parent = GetParent(Parent))
        Wnd = Parent;
    return Wnd;
}

uint32_t DrawTextFlagsFor(TControl* Control, TAlignment Alignment)
{
    uint32_t Flags = DrawTextAlignment(Alignment, Control && Control->UseRightToLeftAlignment());
    if (Control && Control->UseRightToLeftReading())
        Flags |= DT_RTLREADING;
    return Flags | DT_EXPANDTABS | DT_VCENTER;
}

TRect GetClientRectInWindow(HWND Wnd)
{
    RECT Client{}, Window{};
    GetClientRect(Wnd, &Client);
    GetWindowRect(Wnd, &Window);
    MapWindowPoints(nullptr, Wnd, reinterpret_cast<POINT*>(&Window), 2);
    return {Client.left - Window.left, Client.top - Window.top, Client.right - Window.left,
            Client.bottom - Window.top};
}

namespace {

// A system list laid out right to left paints its items a column short of its client's far
// edge and erases its client only when its owner draws the items: the screen shows the list's
// colour there, which its print gives first.
void FillMirroredListClient(HWND List, HDC DC)
{
    char Class[16]{};
    GetClassNameA(List, Class, sizeof(Class));
    if (!IsMirroredWindow(List) || (lstrcmpiA(Class, "ListBox") != 0 && lstrcmpiA(Class, "ComboLBox") != 0))
        return;
    const HBRUSH Brush =
        reinterpret_cast<HBRUSH>(SendMessageA(GetParent(List), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(DC),
                                              reinterpret_cast<LPARAM>(List)));
    const RECT Client = ClientPlaceInPicture(List, DC);
    FillRect(DC, &Client, Brush ? Brush : GetSysColorBrush(COLOR_WINDOW));
}

// A part shows wherever its owner shows: a print of an owner not shown yet (its form hidden)
// still holds the parts that will show with it.
bool ShowsWithOwner(HWND Owner, HWND Part)
{
    for (HWND Wnd = Part; Wnd && Wnd != Owner; Wnd = GetParent(Wnd))
        if (!(GetWindowLongPtrA(Wnd, GWL_STYLE) & WS_VISIBLE))
            return false;
    return IsChild(Owner, Part) || IsWindowVisible(Part);
}
} // namespace

void PrintAtItsPlace(HWND Owner, HWND Part, HDC DC, LPARAM Flags)
{
    if (!ShowsWithOwner(Owner, Part) || TChildWindowsPrintedApart::Contains(Part))
        return;
    RECT Own;
    GetWindowRect(Owner, &Own);
    RECT R;
    GetWindowRect(Part, &R);
    // A mirrored DC counts its places from the owner's right edge, and puts a copied block
    // one pixel left of the pixels its coordinates name.
    const bool Mirrored = IsMirroredDC(DC);
    const int X = Mirrored ? Own.right - R.right - 1 : R.left - Own.left;
    const int Y = R.top - Own.top;
    const int Width = R.right - R.left;
    const int Height = R.bottom - R.top;
    // The part prints into a picture of its own, whose origin is its corner: a system control
    // clips its drawing to its client rectangle taken as device coordinates, so a DC whose
    // origin was moved to the part's place would cut it off. The picture holds the pixels in
    // the screen's order and is laid out as the part's own DC is on the screen; a skinned
    // part lays out its own print.
    const DWORD Copy = SRCCOPY | (Mirrored ? NOMIRRORBITMAP : 0);
    TOffscreen Picture(Width, Height);
    BitBlt(Picture.DC(), 0, 0, Width, Height, DC, X, Y, Copy);
    const auto PrintPart = [&](HDC Target) { PrintWindowWithFrame(Part, Target, Flags & ~PRF_CHECKVISIBLE); };
    // The screen shows the part inside its window region only.
    const TSavedDC SavedPicture(Picture.DC());
    ClipToWindowRegion(Part, Picture.DC(), Width);
    if (WndAnswersSkinCommand(Part, SMC_ISSKINNED)) {
        PrintPart(Picture.DC());
    } else {
        DrawLaidOutAsWindow(Part, Picture.DC(), Width, Height, [&](HDC Laid) {
            FillMirroredListClient(Part, Laid);
            PrintPart(Laid);
        });
        // A system window that is neither skinned nor the toolkit's (a common dialog's shell
        // view holding its skinned list) leaves its children out of its print: they are
        // printed over it here, as the screen shows them.
        if (!FindControl(Part))
            PrintChildWindows(Part, Picture.DC(), Flags & ~PRF_CHECKVISIBLE);
    }
    BitBlt(DC, X, Y, Width, Height, Picture.DC(), 0, 0, Copy);
}

void PrintChildWindows(HWND Wnd, HDC DC, LPARAM Flags, HWND Except)
{
    if (!(Flags & PRF_CHILDREN) || !Wnd)
        return;
    // The screen shows the children inside the window's client area only.
    const TSavedDC Saved(DC);
    ClipToClientArea(DC, Wnd);
    HWND Child = GetWindow(Wnd, GW_CHILD);
    for (Child = Child ? GetWindow(Child, GW_HWNDLAST) : nullptr; Child; Child = GetWindow(Child, GW_HWNDPREV))
        if (Child != Except)
            PrintAtItsPlace(Wnd, Child, DC, Flags);
}

void DrawLaidOutAsWindow(HWND Wnd, HDC DC, int Width, int Height, const std::function<void(HDC)>& Draw)
{
    DrawLaidOutAsWindowWhile(Wnd, DC, Width, Height, [&Draw](HDC Laid) {
        Draw(Laid);
        return true;
    });
}

void DrawLaidOutAsWindowWhile(HWND Wnd, HDC DC, int Width, int Height, const std::function<bool(HDC)>& Draw)
{
    if (!DC || GetLayout(DC) == GDI_ERROR || IsMirroredDC(DC) || !IsMirroredWindow(Wnd) || Width <= 0 || Height <= 0) {
        Draw(DC);
        return;
    }
    TOffscreen Mirror(Width, Height);
    BitBlt(Mirror.DC(), 0, 0, Width, Height, DC, 0, 0, SRCCOPY);
    SetLayout(Mirror.DC(), LAYOUT_RTL);
    const bool DCLives = Draw(Mirror.DC());
    SetLayout(Mirror.DC(), 0);
    if (DCLives)
        BitBlt(DC, 0, 0, Width, Height, Mirror.DC(), 0, 0, SRCCOPY);
}

void PrintLaidOutAsWindow(HWND Wnd, TMessage& Print, int Width, int Height,
                          const std::function<void(TMessage&)>& Handle)
{
    DrawLaidOutAsWindow(Wnd, TWMPrint{Print}.DC(), Width, Height, [&](HDC Laid) {
        TMessage Laidout = Print;
        Laidout.WParam = reinterpret_cast<WPARAM>(Laid);
        Handle(Laidout);
        Print.Result = Laidout.Result;
    });
}

void PrintFrameAndClient(HWND Wnd, TMessage& Message, const std::function<void(HDC)>& PaintFrame,
                         const std::function<void(HDC)>& PaintClient)
{
    const TWMPrint Print{Message};
    HDC DC = Print.DC();
    if (!DC || (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(Wnd)))
        return;
    // The client is printed whatever the flags say: callers ask with PRF_CLIENT, and a
    // print without it has always shown the client.
    if (Message.Msg != WM_PRINT || !Print.Has(PRF_NONCLIENT)) {
        PaintClient(DC);
        return;
    }
    PaintFrame(DC);
    // The client where the DC shows it: one laid out right to left counts its place from the
    // window's right edge, and takes a moved origin only through its viewport (MoveOriginTo).
    const RECT Client = ClientPlaceInPicture(Wnd, DC);
    const TSavedDC Saved(DC);
    MoveOriginTo(DC, Client.left, Client.top);
    IntersectClipRect(DC, 0, 0, Client.right - Client.left, Client.bottom - Client.top);
    PaintClient(DC);
}

int ControlsSizeByAlign(TWinControl* Container, TAlign Align, bool WithGraphic)
{
    if (!Container)
        return 0;
    const bool Vertical = Align == alTop || Align == alBottom;
    if (!Vertical && Align != alLeft && Align != alRight)
        return 0;
    int Size = 0;
    for (int I = 0; I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        if (!Child->Visible() || Child->Align() != Align)
            continue;
        if (!WithGraphic && dynamic_cast<TGraphicControl*>(Child))
            continue;
        Size += Vertical ? Child->Height() : Child->Width();
    }
    return Size;
}

TPoint GetCursorPosition()
{
    POINT P{};
    GetCursorPos(&P);
    return {P.x, P.y};
}

TPoint ShownSize(TControl* Control)
{
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed || !Windowed->HandleAllocated() || !IsIconic(Windowed->Handle()))
        return {Control->Width(), Control->Height()};
    RECT R{};
    GetWindowRect(Windowed->Handle(), &R);
    return {R.right - R.left, R.bottom - R.top};
}

bool PaintGraphicChildren(HDC DC, TWinControl* Container, TPoint Offset)
{
    if (!DC || !Container || !(Container->Visible() || IsDesigning(Container)) || Container->ControlCount() == 0)
        return true;
    RECT Clip;
    const int Region = GetClipBox(DC, &Clip);
    if (Region == NULLREGION || Region == ERROR || IsRectEmpty(&Clip)) {
        SendSkinCommand(Container, SMC_SETPARTLYPAINTED);
        return true;
    }
    // The background's answer may build the container's image, which runs its form's
    // OnPaint; a child's paint runs the caller's OnPaint as well. Either may free the child, a
    // sibling or the container (its form): the children are walked from a copy, each
    // watched, and the walk ends with the container.
    const TLifeFlag::TWatch Alive = Container->LifeWatch();
    TskBackgroundInfo Background;
    Background.R = Container->ClientRect();
    GetBgInfo(Background, Container, false);
    if (!Alive())
        return false;

    auto* Form = dynamic_cast<TCustomForm*>(Container);
    const bool MdiFrame = Form && Form->FormStyle() == fsMDIForm;
    const bool PaintCopy = Container->ControlState().Contains(csPaintCopy);
    std::vector<std::pair<TControl*, TLifeFlag::TWatch>> Children;
    Children.reserve(static_cast<size_t>(Container->ControlCount()));
    for (int I = 0; I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        Children.emplace_back(Child, Child->LifeWatch());
    }
    const auto Takes = [&](size_t I) {
        return Children[I].second() && TakesPartInPainting(DC, Children[I].first, Offset);
    };
    std::vector<size_t> Painted;
    std::unique_ptr<TOffscreen> Image;
    for (size_t I = 0; I < Children.size(); ++I) {
        if (!Takes(I))
            continue;
        TControl* Child = Children[I].first;
        if (MdiFrame && Child->Align() != alNone) {
            SendSkinCommand(Child, SMC_REPAINTNOW);
            if (!Alive())
                return false;
            if (!Children[I].second())
                continue;
        }
        if (!Image) {
            // The children's places are prepared once, all together, before the first paints.
            Image = std::make_unique<TOffscreen>(Container->Width(), Container->Height());
            for (size_t J = I; J < Children.size(); ++J)
                if (Takes(J))
                    FillChildPlace(Image->DC(), Children[J].first, Background);
        }
        const TRect Place = Bounds(Child->Left() + Offset.X, Child->Top() + Offset.Y, Child->Width(), Child->Height());
        if (!WhollyVisible(DC, Place))
            SendSkinCommand(Child, SMC_SETPARTLYPAINTED);
        const bool ChildLives = PaintChildInto(Image->DC(), Child, PaintCopy);
        if (!Alive())
            return false;
        if (ChildLives)
            Painted.push_back(I);
    }
    const TRect Held = Rect(0, 0, Container->Width(), Container->Height());
    for (const size_t I : Painted) {
        // A later sibling's paint may have freed it: its place shows the background.
        if (!Children[I].second())
            continue;
        TControl* Child = Children[I].first;
        // A child that left its place in the key colour stays transparent. Its place in
        // the image is (Left, Top): the offset places it in the target DC only, and read
        // from the image it would test another child's pixel or none.
        if (GetPixel(Image->DC(), Child->Left(), Child->Top()) == static_cast<COLORREF>(TransparentColor))
            continue;
        // Only the part the image holds: under Wine a copy that reaches past its source copies
        // nothing at all into a mirrored DC (a child larger than a mirrored scroll box).
        TRect Part;
        if (IntersectRect(Part, Child->BoundsRect(), Held))
            BitBlt(DC, Part.Left + Offset.X, Part.Top + Offset.Y, Part.Width(), Part.Height(), Image->DC(), Part.Left,
                   Part.Top, SRCCOPY);
    }
    return true;
}

void PrintControlTree(TBitmap* Bitmap, TControl* Control)
{
    if (!Bitmap || !Control || !Control->Visible())
        return;
    PrintInto(Bitmap->Canvas()->Handle(), Control);
}

TOutputWindow::TOutputWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetVisible(false);
    SetCaption("skOutputWindow");
    SetColor(static_cast<TColor>(0x800080));
}

TOutputWindow::~TOutputWindow()
{
    if (AnimationWindow == this)
        AnimationWindow = nullptr;
}

void TOutputWindow::PlaceAfter(TControl* Control)
{
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed || !Parent() || Windowed->Parent() != Parent() || !Windowed->HandleAllocated())
        return;
    // Later children lie above earlier ones: the window goes right above the control's.
    HWND Above = GetWindow(Windowed->Handle(), GW_HWNDPREV);
    SetWindowPos(Handle(), Above ? Above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TOutputWindow::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (Parent() || ParentWindow())
        return;
    Params.Style = WS_POPUP;
    auto* Owned = dynamic_cast<TWinControl*>(Owner());
    if (Owned && Owned->HandleAllocated() && (GetWindowLongA(Owned->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST))
        Params.ExStyle |= WS_EX_TOPMOST;
    Params.WndParent = Application ? Application->Handle() : nullptr;
}

void TOutputWindow::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT: Message.Result = 0; return;
    default: inherited::WndProc(Message);
    }
}

void ShowAnimationWindow(TControl* Control)
{
    if (!Control)
        return;
    const TRect OnScreen = ScreenRectOf(Control);
    if (!AnimationSnapshot) {
        AnimationSnapshot.reset(CreateBmp24(Control->Width(), Control->Height()));
        HDC Screen = GetDC(nullptr);
        BitBlt(AnimationSnapshot->Canvas()->Handle(), 0, 0, Control->Width(), Control->Height(), Screen,
               OnScreen.Left, OnScreen.Top, SRCCOPY);
        ReleaseDC(nullptr, Screen);
    }
    if (!AnimationWindow)
        AnimationWindow = New<TOutputWindow>(Control);
    if (TWinControl* Parent = Control->Parent()) {
        AnimationWindow->SetParent(Parent);
        AnimationWindow->PlaceAfter(Control);
        AnimationWindow->SetBoundsRect(Control->BoundsRect());
        ShowWindow(AnimationWindow->Handle(), SW_SHOWNA);
        return;
    }
    AnimationWindow->SetBoundsRect(OnScreen);
    SetWindowPos(AnimationWindow->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

std::vector<int> FadeLevels(int Time)
{
    std::vector<int> Levels;
    if (Time <= 7)
        return Levels;
    // At most 255 frames: with more, the step of 255 / count would be 0 and a long fade
    // would show the old picture until its last frame (and a huge time would never end).
    const int Count = std::min(Time / 8, 255);
    const int Step = 255 / Count;
    for (int I = 0; I <= Count; ++I)
        Levels.push_back(std::max(255 - I * Step, 0));
    return Levels;
}

namespace {
// The animation has ended however this returns, also early where the print freed the form.
void FadeFormIn(TWinControl* Form, int Time)
{
    TAnimationEnd End;
    FormAnimationRunning = true;
    if (!AnimationWindow)
        ShowAnimationWindow(Form);
    std::unique_ptr<TBitmap, TObjectDeleter> Finished(CreateBmp24(Form->Width(), Form->Height()));
    TCanvas* Canvas = Finished->Canvas();
    Canvas->Lock();
    FormAnimationDC = Canvas->Handle();
    // The print runs the paint handlers of the form's controls, which may free the form, and
    // with it the output window it owns: nothing is shown then.
    const TLifeFlag::TWatch Alive = Form->LifeWatch();
    try {
        PrintControlTree(Finished.get(), Form);
    } catch (...) {
        Canvas->Unlock();
        throw;
    }
    FormAnimationDC = nullptr;
    Canvas->Unlock();
    if (!Alive())
        return;

    std::unique_ptr<TBitmap, TObjectDeleter> Mixed(New<TBitmap>());
    Mixed->SetPixelFormat(pf32bit);
    Mixed->SetSize(Form->Width(), Form->Height());
    const HWND Output = AnimationWindow->Handle();
    // The output window is cut as the skinned form is, so its corners show what lies under it.
    if (auto* Provider = Form->HandleAllocated()
                             ? reinterpret_cast<TkSkinProvider*>(SendSkinCommandToWnd(Form->Handle(), SMC_GETPROVIDER))
                             : nullptr) {
        Provider->UpdateFrameAreas();
        SetWindowRgn(Output, Provider->MakeWindowRegion(0, 0), FALSE);
    }
    const std::vector<int> Levels = FadeLevels(Time);
    for (size_t I = 0; I < Levels.size(); ++I) {
        MixBitmapsTo32(Mixed.get(), AnimationSnapshot.get(), Finished.get(), Levels[I]);
        CopyToWindow(Output, Mixed.get());
        if (I + 1 < Levels.size())
            Sleep(8);
    }
    CopyToWindow(Output, Finished.get());

    FormAnimationRunning = false;
    // The repaint runs them too. A form the print's handlers hid stays hidden.
    if (Form->HandleAllocated()) {
        RedrawAgain(Form->Handle());
        if (WindowsMajorVersion() > 5)
            RedrawWindow(Form->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    if (Alive() && !IsLayeredForm(Form))
        SetWindowPos(Output, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS |
                         SWP_HIDEWINDOW);
}
}  // namespace

void FadeInForm(TWinControl* Form, int Time)
{
    if (!Form)
        return;
    FadeFormIn(Form, Time);
    // A fade ended early by a print that freed its form too: the windows that dropped a
    // paint meanwhile, on any form, are drawn once the flag is down.
    PaintHeldBackWindows();
}
