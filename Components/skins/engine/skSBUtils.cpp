#include "Components/skins/engine/skSBUtils.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/UtilWindow.h"
#include "platform/core/NamedProperties.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowParts.h"

bool SubclassingDialogChild = false;
bool AdapterTellingRemoval = false;

namespace {
constexpr char SubclassProp[] = "SKSBSC";

// The subclasses of each window in the order they joined it; the property names the last.
std::map<HWND, std::vector<TskMainWnd*>>& SubclassesOfWnd()
{
    static std::map<HWND, std::vector<TskMainWnd*>> Subclasses;
    return Subclasses;
}

void AddSubclassProp(HWND Handle, TskMainWnd* Subclass)
{
    SubclassesOfWnd()[Handle].push_back(Subclass);
    SetPropA(Handle, SubclassProp, Subclass);
}

void DropSubclassProp(HWND Handle, TskMainWnd* Subclass)
{
    auto It = SubclassesOfWnd().find(Handle);
    if (It == SubclassesOfWnd().end())
        return;
    std::erase(It->second, Subclass);
    if (It->second.empty()) {
        SubclassesOfWnd().erase(It);
        RemovePropA(Handle, SubclassProp);
    } else {
        SetPropA(Handle, SubclassProp, It->second.back());
    }
}

TkSkinProvider* ProviderOf(const TkCommonData* Data)
{
    return Data ? dynamic_cast<TkSkinProvider*>(Data->OwnerObject) : nullptr;
}

// The WindowProc the toolkit-side subclass takes over: the provider's form's or the
// owner control's.
std::function<void(TMessage&)>* ControlProcOf(const TkCommonData* Data)
{
    if (TkSkinProvider* Provider = ProviderOf(Data))
        return Provider->Form() ? &Provider->Form()->WindowProc : nullptr;
    return Data && Data->OwnerControl ? &Data->OwnerControl->WindowProc : nullptr;
}
}

LRESULT CALLBACK SkinSubclassEntry(HWND, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR RefData)
{
    auto* Subclass = reinterpret_cast<TskMainWnd*>(RefData);
    TMessage Message{Msg, WParam, LParam, 0};
    CallGuarded([&] { Subclass->Receive(Message); }, Subclass);
    return Message.Result;
}

// ---------------------------------------------------------------------------------------
// TskMainWnd

TskMainWnd::TskMainWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                       TkCommonData* Data)
    : WndHandle(Handle), SkinManager(Manager), FRepaintFrame(RepaintFrame)
{
    if (Section != "DIALOG")
        VisualStyleOff(Handle);
    if (Data) {
        SkinData = Data;
        if (!Manager)
            SkinManager = Data->GetSkinManager();
    } else {
        OwnsSkinData = true;
        SkinData = New<TkCommonData>(nullptr, true);
        SkinData->SetSkinManager(Manager);
    }
    if (SkinData->SkinSection().empty())
        SkinData->SetSkinSection(Section);
    InDialog = SubclassingDialogChild;
}

void TskMainWnd::AfterConstruction()
{
    inherited::AfterConstruction();
    // A subclass made for no window stays as it is made.
    if (!WndHandle)
        return;
    StoreDefaults();
    ParamsApplied = false;
    if (ReadsTextAtStart())
        ReadWndText();
    Install(FRepaintFrame);
    // The mark stays after the skin: for a windowed control it only spares its window an
    // erase before it paints all of it.
    if (TControl* Owner = SkinData->OwnerControl) {
        TControlStyle Style = Owner->ControlStyle();
        Style.Include(csOpaque);
        Owner->SetControlStyle(Style);
    }
}

void TskMainWnd::BeforeDestruction()
{
    // A live window always gets its procedure back, also while the form's adapter clears
    // its items: a freed subclass left in the window's chain would still be called. The
    // descendants' RestoreDefaults must still run, so this happens before destruction.
    if (!Detached && IsWindow(WndHandle)) {
        VisualStyleBack(WndHandle);
        RestoreWindow();
    }
    Detached = true;
    inherited::BeforeDestruction();
}

TskMainWnd::~TskMainWnd()
{
    if (OwnsSkinData)
        FreeObject(SkinData);
    SkinData = nullptr;
    SkinManager = nullptr;
}

bool TskMainWnd::IsToolkitSide() const
{
    return ControlProcOf(SkinData) != nullptr;
}

void TskMainWnd::Install(bool)
{
    InstallWndSubclass(this, WndHandle);
}

void InstallWndSubclass(TskMainWnd* Subclass, HWND Handle)
{
    Subclass->PaintLocked = false;
    Subclass->WndHandle = Handle;
    AddSubclassProp(Handle, Subclass);
    if (std::function<void(TMessage&)>* Proc = ControlProcOf(Subclass->SkinData)) {
        Subclass->PrevControlProc = *Proc;
        *Proc = [Subclass](TMessage& Message) { Subclass->Receive(Message); };
        return;
    }
    Subclass->RawInstalled = SetWindowSubclass(Handle, &SkinSubclassEntry, reinterpret_cast<UINT_PTR>(Subclass),
                                               reinterpret_cast<DWORD_PTR>(Subclass)) != FALSE;
}

void TskMainWnd::RestoreWindow()
{
    if (PrevControlProc) {
        if (std::function<void(TMessage&)>* Proc = ControlProcOf(SkinData))
            *Proc = PrevControlProc;
    } else if (RawInstalled) {
        RemoveWindowSubclass(WndHandle, &SkinSubclassEntry, reinterpret_cast<UINT_PTR>(this));
    }
    RawInstalled = false;
    PrevControlProc = nullptr;
    DropSubclassProp(WndHandle, this);
    RestoreDefaults();
}

void TskMainWnd::TakeOff(bool FrameChanged)
{
    RestoreWindow();
    if (IsWindowVisible(WndHandle))
        RefreshWndFrame(WndHandle, FrameChanged);
    Detached = true;
}

void UninstallWndSubclass(HWND, bool FreeObject, bool FrameChanged, TskMainWnd*& Subclass)
{
    if (!Subclass)
        return;
    if (!Subclass->Detached)
        Subclass->TakeOff(FrameChanged);
    if (FreeObject)
        FreeAndNil(Subclass);
}

void RefreshWndFrame(HWND Handle, bool FrameChanged)
{
    if (FrameChanged)
        SetWindowPos(Handle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        SendMessageA(Handle, WM_NCPAINT, 1, 0);
}

TskMainWnd* GetWndSubclass(HWND Handle)
{
    return Handle ? static_cast<TskMainWnd*>(GetPropA(Handle, SubclassProp)) : nullptr;
}

intptr_t TskMainWnd::CallPrevWndProc(HWND Handle, UINT Msg, WPARAM& WParam, LPARAM& LParam)
{
    if (PrevControlProc) {
        // Copied: the control may put another WindowProc in place during the call.
        std::function<void(TMessage&)> Prev = PrevControlProc;
        TMessage Message{Msg, WParam, LParam, 0};
        Prev(Message);
        WParam = Message.WParam;
        LParam = Message.LParam;
        return Message.Result;
    }
    return RawInstalled ? DefSubclassProc(Handle, Msg, WParam, LParam) : 0;
}

void TskMainWnd::PassOn(TMessage& Message)
{
    Message.Result = CallPrevWndProc(WndHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TskMainWnd::NoteReleaseOwed()
{
    FReleaseOwed = GetKeyState(VK_LBUTTON) < 0;
}

bool TskMainWnd::TakeOwedRelease(bool KeepCapture)
{
    // Any release ends the hold: one that reaches the window without the mouse given back
    // went where the pointer was, and is the window's.
    const bool Owed = FReleaseOwed && GetCapture() == WndHandle;
    FReleaseOwed = false;
    // The window keeps no hold on the mouse once the button is up: every later click would come here.
    if (Owed && !KeepCapture)
        ReleaseCapture();
    return Owed;
}

bool TskMainWnd::SkinIsActive() const
{
    TkSkinManager* Manager = SkinData ? SkinData->GetSkinManager() : nullptr;
    return Manager && Manager->SkinData()->Active;
}

bool TskMainWnd::ManagerActive() const
{
    TkSkinManager* Manager = SkinData ? SkinData->GetSkinManager() : nullptr;
    return Manager && Manager->Active();
}

bool TskMainWnd::DuringSkinRemoval(const TMessage& Message) const
{
    return SkinData && Message.Msg == SM_SKINCMD && SkinRemovalInProgress;
}

bool TskMainWnd::TakesSkinCommand(const TMessage& Message) const
{
    return ManagerActive() || DuringSkinRemoval(Message);
}

bool TskMainWnd::RemovesOwnSkin(const TMessage& Message) const
{
    if (!SkinData || Message.Msg != SM_SKINCMD)
        return false;
    TMessage Copy = Message;
    const TSMSkinCmd Cmd{Copy};
    return Cmd.Command() == SMC_REMOVESKIN && Cmd.Names(SkinData->GetSkinManager());
}

bool TskMainWnd::SkinnedNow() const
{
    return SkinIsActive() && SkinData->Skinned();
}

void TskMainWnd::UpdateGeometry()
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
}

bool TskMainWnd::GetParentCacheInfo(TskCacheInfo& Info)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    return GetParentCacheInfoOfWnd(WndHandle, Info) && Alive();
}

// Every Windows the program runs on is of the NT family, which keeps the text wide: it is
// read as such and turned into the ANSI code page, the string the painters write.
void TskMainWnd::ReadWndText()
{
    const int Length = GetWindowTextLengthW(WndHandle);
    std::wstring Text(static_cast<size_t>(std::max(Length, 0)) + 1, L'\0');
    const int Read = GetWindowTextW(WndHandle, Text.data(), Length + 1);
    Text.resize(static_cast<size_t>(std::max(Read, 0)));
    const int Size = WideCharToMultiByte(CP_ACP, 0, Text.data(), Read, nullptr, 0, nullptr, nullptr);
    WndText.assign(static_cast<size_t>(std::max(Size, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, Text.data(), Read, WndText.data(), Size, nullptr, nullptr);
}

void TskMainWnd::LeaveOnDestroy(TMessage& Message)
{
    if (SkinData && SkinData->GlowIndex >= 0) {
        HideGlow(SkinData->GlowIndex, SkinData->GlowRound);
        SkinData->GlowIndex = -1;
    }
    if (!HasPrevProc())
        return;
    // The procedure to pass on to is taken before the subclass leaves the window.
    const bool Raw = RawInstalled;
    std::function<void(TMessage&)> Prev = PrevControlProc;
    TakeOff(false);
    if (Prev)
        Prev(Message);
    else if (Raw)
        Message.Result = DefSubclassProc(WndHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TskMainWnd::Receive(TMessage& Message)
{
    if (Message.Msg == PrintsOwnFrameMessage() && OwnsFrame()) {
        Message.Result = SubclassDrawsFrame;
        return;
    }
    const TWMPrint Print{Message};
    if (Message.Msg == WM_PRINTCLIENT && FPrinting == 0 && Print.DC() && SkinIsActive()) {
        PrintClientOfWindow(Message);
        return;
    }
    if (Message.Msg != WM_PRINT) {
        WndProc(Message);
        return;
    }
    // A client print that the window asks of itself while it prints (the replaced
    // procedure's picture of what it draws inside the skinned frame) goes on as it is. The
    // print runs the owner's paint handler, which may free the owner and so this subclass.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TRestoreWhileAlive Printing(FPrinting, FPrinting + 1, Alive);
    if (!Print.Has(PRF_CHILDREN)) {
        WndProc(Message);
        return;
    }
    // The subclasses print their own window only, and one that passes the print on must not
    // let the replaced procedure print the children too: they are printed here, once.
    const LPARAM Flags = Print.Flags();
    Message.LParam = Flags & ~PRF_CHILDREN;
    WndProc(Message);
    Message.LParam = Flags;
    if (!Alive())
        return;
    if (Print.DC() && !Detached && !(Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(WndHandle)))
        PrintChildWindows(WndHandle, Print.DC(), Flags);
}

// The replaced procedure knows only its unskinned look: the skinned client is the client
// part of the window's own print, as the screen shows it inside the frame.
void TskMainWnd::PrintClientOfWindow(TMessage& Message)
{
    const TWMPrint Print{Message};
    if (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(WndHandle))
        return;
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const TRect Client = ClientPlaceInWindow(WndHandle);
    if (Client.Width() <= 0 || Client.Height() <= 0)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(W.right - W.left, W.bottom - W.top));
    HDC PictureDC = Picture->Canvas()->Handle();
    TMessage Whole{WM_PRINT, reinterpret_cast<WPARAM>(PictureDC),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | (Print.Flags() & PRF_CHILDREN), 0};
    Receive(Whole);
    BitBlt(Print.DC(), 0, 0, Client.Width(), Client.Height(), PictureDC, Client.Left, Client.Top, SRCCOPY);
}

// Without its skin the window shows the system's look: its frame, then its background as
// the erase of its paint gives it, and what its paint draws over that. A WM_PAINT with a DC
// alone leaves a control's background out (a tab control paints only its tabs there), and
// the system's own print of a window draws nothing of some controls (the up-down arrows of
// a tab control): only the frame is the system's print.
void TskMainWnd::PrintUnskinned(TMessage& Message)
{
    const TWMPrint Print{Message};
    if (!Print.DC() || (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(WndHandle)))
        return;
    if (Print.Has(PRF_NONCLIENT)) {
        TMessage Frame{WM_PRINT, Message.WParam, PRF_NONCLIENT, 0};
        PassOn(Frame);
    }
    RECT Client{};
    GetClientRect(WndHandle, &Client);
    if (Client.right <= 0 || Client.bottom <= 0)
        return;
    const TRect Place =
        Print.Has(PRF_NONCLIENT) ? ClientPlaceInWindow(WndHandle) : Rect(0, 0, Client.right, Client.bottom);
    // The client is drawn into a picture of its own, whose origin is its corner: a system
    // control clips its painting to its client rectangle taken as device coordinates.
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(Client.right, Client.bottom));
    HDC PictureDC = Picture->Canvas()->Handle();
    const TLeftToRightDC Unmirrored(Print.DC());
    BitBlt(PictureDC, 0, 0, Client.right, Client.bottom, Print.DC(), Place.Left, Place.Top, SRCCOPY);
    DrawLaidOutAsWindow(WndHandle, PictureDC, Client.right, Client.bottom, [&](HDC Laid) {
        if (Print.Has(PRF_ERASEBKGND))
            SendMessageA(WndHandle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Laid), 0);
        if (Print.Has(PRF_CLIENT))
            Message.Result = SendMessageA(WndHandle, WM_PAINT, reinterpret_cast<WPARAM>(Laid), Message.LParam);
    });
    BitBlt(Print.DC(), Place.Left, Place.Top, Client.right, Client.bottom, PictureDC, 0, 0, SRCCOPY);
}

void TskMainWnd::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: LeaveOnDestroy(Message); return;
    case WM_UPDATEUISTATE: return;
    case WM_SIZE:
        if (SkinData)
            SkinData->BGChanged = true;
        break;
    case WM_SETTEXT: {
        // The owner hears its new text as the message passes on (an edit's OnChange), and
        // its handler may free it and so this subclass.
        const TLifeFlag::TWatch Alive = LifeWatch();
        PassOn(Message);
        if (Alive())
            ReadWndText();
        return;
    }
    case WM_MOUSEMOVE:
        if (DefaultSkinManager && !HasState(DefaultSkinManager, csDesigning) && IsWindowEnabled(WndHandle)) {
            // The window hears that it is hot and repaints at once: its background may come
            // from its form's image, whose OnPaint may free the form and so this subclass.
            const TLifeFlag::TWatch Alive = LifeWatch();
            DefaultSkinManager->SetActiveControl(WndHandle);
            if (!Alive())
                return;
            // No move comes once the pointer is off the window, unless onto another skinned
            // one: the system tells the window when the pointer went.
            TRACKMOUSEEVENT Leave{sizeof(Leave), TME_LEAVE, WndHandle, 0};
            TrackMouseEvent(&Leave);
        }
        break;
    case WM_MOUSELEAVE:
        // Over a child of its own the window keeps the pointer.
        if (DefaultSkinManager && DefaultSkinManager->ActiveControl() == WndHandle && !CursorInWindow(WndHandle))
            DefaultSkinManager->SetActiveControl(nullptr);
        break;
    case WM_PRINT: {
        if (!SkinnedNow()) {
            PrintUnskinned(Message);
            return;
        }
        // The window paints into the print as into its own DC, laid out alike.
        RECT Client{};
        GetClientRect(WndHandle, &Client);
        DrawLaidOutAsWindow(WndHandle, TWMPrint{Message}.DC(), Client.right, Client.bottom, [&](HDC Laid) {
            Message.Result = SendMessageA(WndHandle, WM_PAINT, reinterpret_cast<WPARAM>(Laid), Message.LParam);
        });
        return;
    }
    default: break;
    }
    if (!TakesSkinCommand(Message)) {
        PassOn(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD)
        HandleSkinCommand(Message);
    else
        PassOn(Message);
}

void TskMainWnd::HandleSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    const bool FromOwnManager = Cmd.Names(SkinData->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (FromOwnManager) {
            SkinData->UpdateIndexes();
            SkinData->BGChanged = true;
            BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
        }
        break;
    case SMC_REMOVESKIN:
        if (FromOwnManager)
            RestoreDefaults();
        // A subclassed container says it is skinned, so the broadcast stops at it: the
        // controls inside, of whichever manager, hear the removal from it.
        BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
        break;
    case SMC_REFRESH:
        if (!FromOwnManager)
            break;
        SkinData->UpdateIndexes();
        SkinData->BGChanged = true;
        SkinData->Updating = false;
        SendMessageA(WndHandle, WM_PAINT, 0, 0);
        return;
    case SMC_PARENTPAINTED:
        if (!SkinData->Updating)
            break;
        SkinData->Updating = false;
        SkinData->Updating = SkinData->IsUpdating();
        if (!SkinData->Updating)
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    case SMC_ISSKINNED: Message.Result = 1; return;
    case SMC_GETUPDATING: Message.Result = SkinData->Updating ? 1 : 0; return;
    case SMC_HASCOMPLEXBG:
        if (!SkinData->OwnerControl)
            break;
        ::HandleSkinCommand(Message, SkinData);
        return;
    case SMC_GETBGCOLOR:
        PassOn(Message);
        if (Message.Result == 0)
            Message.Result = static_cast<intptr_t>(SkinData->GetBgColor(0, WndHandle));
        return;
    case SMC_PREPARECACHE:
        if (!PaintEditCache(SkinData, WndHandle, false))
            return;
        break;
    case SMC_GETBG:
        if (TskBackgroundInfo* Info = Cmd.Lent<TskBackgroundInfo>())
            (void)SkinData->FillBgInfo(*Info, 0, WndHandle);
        return;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return;
    default: break;
    }
    PassOn(Message);
}

// ---------------------------------------------------------------------------------------
// Shared operations

void UpdateWndGeometry(HWND Handle, HWND& ParentHandle, TRect& WindowRect, TPoint& PosInParent, TPoint& WindowSize,
                       TRect& ParentWindowRect)
{
    RECT R{};
    GetWindowRect(Handle, &R);
    WindowRect = Rect(R.left, R.top, R.right, R.bottom);
    ParentHandle = GetParent(Handle);
    RECT P{};
    if (ParentHandle)
        GetWindowRect(ParentHandle, &P);
    ParentWindowRect = Rect(P.left, P.top, P.right, P.bottom);
    WindowSize = Point(WindowRect.Width(), WindowRect.Height());
    PosInParent = Point(WindowRect.Left - ParentWindowRect.Left, WindowRect.Top - ParentWindowRect.Top);
    if (!ParentHandle)
        return;
    // The place in the parent's picture: a mirrored parent lends its picture mirrored (as it
    // shows it; a skinned form or dialog mirrors its left-to-right picture for its children),
    // counted from its right edge, and a mirrored window over it shows its own part mirrored
    // again.
    if (IsMirroredWindow(ParentHandle))
        PosInParent.X = ParentWindowRect.Right - WindowRect.Right;
    const intptr_t Offset = SendSkinCommandToWnd(ParentHandle, SMC_GETCLIENTOFFSET);
    if (Offset != 0) {
        const TPoint ClientOffset = LParamToPoint(Offset);
        PosInParent.X -= ClientOffset.X;
        PosInParent.Y -= ClientOffset.Y;
    }
}

bool PaintEditCache(TkCommonData* Data, HWND Handle, bool BorderOnly, int Height)
{
    if (!Data || !Data->BGChanged || !Handle)
        return true;
    RECT W{};
    GetWindowRect(Handle, &W);
    const TRect R = Rect(0, 0, W.right - W.left, Height > 0 ? Height : W.bottom - W.top);
    // The question may free the form's provider alone: a subclass's state goes with it while
    // the window stays.
    const TLifeFlag::TWatch DataAlive = Data->LifeWatch();
    TskCacheInfo CI;
    if (!GetParentCacheInfoOfWnd(Handle, CI) || !DataAlive())
        return false;
    Data->InitCacheBmp();
    Data->CacheBmp->SetSize(R.Width(), R.Height());
    TkSkinManager* Manager = Data->GetSkinManager();
    const TColor BorderColor = Manager ? Manager->SkinData()->BorderColor : TransparentColor;
    if (BorderOnly && BorderColor != TransparentColor) {
        TCanvas* Canvas = Data->CacheBmp->Canvas();
        FillDC(Canvas->Handle(), R, clWindow);
        Canvas->Brush()->SetColor(BorderColor);
        Canvas->FrameRect(R);
    } else {
        HWND Parent = nullptr;
        TRect Own;
        TRect Outer;
        TPoint Place;
        TPoint Size;
        UpdateWndGeometry(Handle, Parent, Own, Place, Size, Outer);
        if (!Parent)
            return true;
        if (Manager && Manager->IsValidSkinIndex(Data->SkinIndex))
            PaintControlItem(Data, CI, !BorderOnly, Data->MouseAbove || Data->Focused ? 1 : 0, R, Place,
                             Data->CacheBmp.get(), !BorderOnly);
    }
    if (Data->OwnerControl && !Data->OwnerControl->Enabled()) {
        TkDisabledKind Kind;
        TkLentRecord Lent(SMC_GETDISABLEDKIND, &Kind);
        SendSkinCommandToWnd(Handle, SMC_GETDISABLEDKIND, Lent.LParam());
        TWinControl* Parent = Data->OwnerControl->Parent();
        TskCacheInfo ParentCI;
        if (!GetParentCacheInfoOfWnd(Handle, ParentCI) || !DataAlive())
            return false;
        PaintDisabledLook(Data->CacheBmp.get(), Kind, Parent, ParentCI,
                          Point(Data->OwnerControl->Left(), Data->OwnerControl->Top()));
    }
    Data->BGChanged = false;
    return true;
}

bool FillTransparentCorners(TkCommonData* Data, int State, TskMainWnd* Subclass)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    if (!Manager || (Subclass && Subclass->InDialog) || !Manager->IsValidImgIndex(Data->BorderIndex) ||
        !Data->CacheBmp)
        return true;
    TBitmap* Cache = Data->CacheBmp.get();
    if (Cache->Width() < 2 || Cache->Height() < 2)
        return true;
    TskCacheInfo CI;
    if (Subclass && !Subclass->GetParentCacheInfo(CI))
        return false;
    TkMaskData Mask = Manager->Images()[static_cast<size_t>(Data->BorderIndex)];
    if (Mask.Bmp && Mask.ImageCount == 0) {
        Mask.ImageCount = 3;
        Mask.MaskType = 1;
        Mask.R = Rect(0, 0, Mask.Bmp->Width(), Mask.Bmp->Height());
    }
    TBitmap* Source = ImageSource(Mask);
    if (!Source || Mask.ImageCount < 1)
        return true;
    TPoint Offset = Point(CI.X, CI.Y);
    if (CI.Ready && Subclass) {
        Offset.X += Subclass->PosInParent.X;
        Offset.Y += Subclass->PosInParent.Y;
    }
    const TColor Fill = ColorToRGB(CI.FillColor);
    if (!(CI.Ready && CI.Bmp) && Fill == TransparentColor)
        return true;
    State = std::clamp(State, 0, Mask.ImageCount - 1);
    // The cell is found as the border painter finds it, whole cell widths from the left: an
    // image whose width leaves a remainder would otherwise have its corners read a pixel or
    // two beside the cell that was painted.
    const int CellWidth = Mask.R.Width() / Mask.ImageCount;
    const int CellLeft = Mask.R.Left + CellWidth * State;
    const int CellHeight = Mask.R.Height() / (Mask.MaskType + 1);
    const int W = Cache->Width();
    const int H = Cache->Height();
    struct TCorner {
        int SrcX, SrcY, DstX, DstY, Width, Height;
    };
    const TCorner Corners[] = {
        {CellLeft, Mask.R.Top, 0, 0, Mask.WL, Mask.WT},
        {CellLeft, Mask.R.Top + CellHeight - Mask.WB, 0, H - Mask.WB, Mask.WL, Mask.WB},
        {CellLeft + CellWidth - Mask.WR, Mask.R.Top + CellHeight - Mask.WB, W - Mask.WR, H - Mask.WB, Mask.WR, Mask.WB},
        {CellLeft + CellWidth - Mask.WR, Mask.R.Top, W - Mask.WR, 0, Mask.WR, Mask.WT},
    };
    TCanvas* Src = Source->Canvas();
    TCanvas* Dst = Cache->Canvas();
    for (const TCorner& C : Corners)
        for (int Y = 0; Y < C.Height; ++Y)
            for (int X = 0; X < C.Width; ++X) {
                const int DX = C.DstX + X;
                const int DY = C.DstY + Y;
                // Every write stays inside the cache.
                if (DX < 0 || DY < 0 || DX >= W || DY >= H || Src->Pixels(C.SrcX + X, C.SrcY + Y) != TransparentColor)
                    continue;
                if (CI.Ready && CI.Bmp) {
                    const int PX = DX + Offset.X;
                    const int PY = DY + Offset.Y;
                    if (PX >= 0 && PY >= 0 && PX < CI.Bmp->Width() && PY < CI.Bmp->Height())
                        Dst->SetPixels(DX, DY, CI.Bmp->Canvas()->Pixels(PX, PY));
                } else {
                    Dst->SetPixels(DX, DY, Fill);
                }
            }
    return true;
}

void AdaptTopLevelWindow(HWND Handle)
{
    // The chain of parents alone: GetParent answers a pop-up window's owner, so a dialog's or
    // a borderless form's walk would pass the form and ask the application's window.
    HWND Top = Handle ? GetAncestor(Handle, GA_ROOT) : nullptr;
    if (Top)
        SendMessageA(Top, SM_SKINCMD, SkinCommandWParam(SMC_ADAPTCONTROL), 0);
}

void BroadcastToChildren(TControl* OwnerControl, HWND Handle, TMessage& Message)
{
    // The controls inside that are adapted hear the removal from the adapter, the others
    // from the form once the adapter and its subclasses are gone.
    if (AdapterTellingRemoval && IsSkinCommand(Message, SMC_REMOVESKIN))
        return;
    if (auto* Container = dynamic_cast<TWinControl*>(OwnerControl))
        BroadcastToChildControls(Container, Message);
    else
        BroadcastToChildWnds(Handle, Message);
}

TRect ClientPlaceInWindow(HWND Wnd)
{
    const RECT Place = ClientAreaInWindow(Wnd);
    return Rect(Place.left, Place.top, Place.right, Place.bottom);
}

bool CursorInWindow(HWND Wnd)
{
    POINT P{};
    RECT R{};
    GetCursorPos(&P);
    GetWindowRect(Wnd, &R);
    return PtInRect(&R, P) != FALSE;
}

bool BorderHasStates(TkCommonData* Data)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    if (!Manager || Data->SkinIndex < 0 || Data->BorderIndex < 0 || !Manager->IsValidImgIndex(Data->BorderIndex))
        return false;
    return Manager->Images()[static_cast<size_t>(Data->BorderIndex)].ImageCount > 1;
}

void SetColorPropIfPresent(TObject* Instance, const std::string& PropName, TColor Value)
{
    TOrdinalProperties::Set(Instance, PropName, static_cast<int32_t>(Value));
}

TComponent* FindControlByHandle(HWND Handle, TComponent* Root)
{
    if (!Root || !Handle)
        return nullptr;
    for (int I = 0; I < Root->ComponentCount(); ++I) {
        TComponent* Component = Root->Components(I);
        if (auto* Control = dynamic_cast<TWinControl*>(Component);
            Control && Control->HandleAllocated() && Control->Handle() == Handle)
            return Control;
        if (TComponent* Found = FindControlByHandle(Handle, Component))
            return Found;
    }
    return nullptr;
}
