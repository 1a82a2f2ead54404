/*
 * Skins a form by taking over its WindowProc. The provider paints the caption, frame, menu line
 * and caption buttons into a window image (the skin data's CacheBmp) and copies parts of it to the
 * window. It answers the skin commands that controls send to ask for the form's background, and it
 * handles MDI parents and children, whose buttons and caption share the parent's frame.
 * FormWindowProc sends each message in turn to the commands answered in any state, then to the
 * unskinned pass-through, the skinned commands or the skinned handlers. Handlers mark caches stale
 * (BGChanged, FTitleCacheStale, FRegionStale, FMenuLineCount -1), and RenderNonClient and
 * HandleNCPaint rebuild them on the next frame paint.
 */
#include "Components/skins/kSkinProvider.h"

#include "Components/skins/kBlendGraph.h"
#include "Components/skins/kCtrlAdapter.h"
#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMDIForm.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/kSkinMenuLine.h"
#include "Components/skins/kSkinMenus.h"
#include "Components/skins/kSkinSystem.h"
#include "Components/skins/kSpeedButton.h"
#include "Components/skins/kStyleSimply.h"
#include "Components/skins/kSystemMenu.h"
#include "Components/skins/skDials.h"
#include "Components/skins/skScrollBars.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/CounterGuard.h"
#include "platform/Events.h"
#include "platform/Menus.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace {
const char* const ProviderOnFrameWarning =
    "TkSkinProvider component must be used with forms only!\r\nFor frames skinning may be used TkFrameAdapter "
    "component.";

// When set, this replaces GetSystemMetrics for every frame, caption and menu metric read in this
// file; SetSystemMetricProc sets it.
TSystemMetricProc ProviderMetricProc = nullptr;

// A caption button is pressed; its release acts only while this is set.
bool PressedFlag = false;

// The one outline of a move or size with ResizeMode rmBorder, drawn inverted on the
// desktop's window DC.
struct TOutlineDrag {
    // True between BeginOutlineDrag and EndOutlineDrag; only one outline drag exists in the
    // process.
    bool Active = false;
    // A move shifts the whole rectangle; otherwise DragHT picks the edges that follow the mouse.
    bool Moving = false;
    int DragHT = 0;
    // Stays true until the first mouse move; a size drag that ends with it still set is dropped
    // without resizing.
    bool FirstMove = false;
    // The outline in screen coordinates, as last drawn.
    TRect R;
    // The screen point of the press. A move drag advances it at each step; a size drag keeps it.
    TPoint Start;
    // Taken from the form's constraints at the start; sizing never makes the outline smaller than
    // these.
    int MinWidth = 0;
    int MinHeight = 0;
    HWND Desktop = nullptr;
    // The desktop's window DC, set to invert pixels and held for the whole drag.
    HDC DC = nullptr;
    // The SaveDC token, restored before the DC is released.
    int SavedDC = 0;
};
TOutlineDrag Outline;

// The hit-test codes whose drag moves the left edge; SizesTop does the same for the top edge.
bool SizesLeft(int HT)
{
    return HT == HTLEFT || HT == HTTOPLEFT || HT == HTBOTTOMLEFT;
}

bool SizesTop(int HT)
{
    return HT == HTTOP || HT == HTTOPLEFT || HT == HTTOPRIGHT;
}

int ProviderMetric(int Index)
{
    return ProviderMetricProc ? ProviderMetricProc(Index) : GetSystemMetrics(Index);
}

// Scans the form's owned components; the provider itself does not count.
bool HoldsOtherProvider(const TCustomForm* Form, const TkSkinProvider* Provider)
{
    for (int I = 0; I < Form->ComponentCount(); ++I) {
        auto* Other = dynamic_cast<TkSkinProvider*>(Form->Components(I));
        if (Other && Other != Provider)
            return true;
    }
    return false;
}

// The MDI client window of an MDI parent form; nil for any other form.
HWND MdiClientOf(TCustomForm* Form)
{
    return Form->FormStyle() == fsMDIForm ? Form->ClientHandle() : nullptr;
}

// Gives 0 when the version query fails, which DwmCompositionOn treats as no composition.
int SystemMajorVersion()
{
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) ? static_cast<int>(Info.dwMajorVersion) : 0;
}

// The composition library, loaded on first need and released at the end of the program.
class TDwmLibrary {
public:
    // The library and its function are looked up once; a missing DLL or export leaves
    // IsCompositionEnabled null.
    TDwmLibrary() : FModule(LoadLibraryA("DWMAPI.DLL"))
    {
        Support.MajorVersion = SystemMajorVersion();
        if (FModule)
            Support.IsCompositionEnabled = reinterpret_cast<TDwmIsCompositionEnabledProc>(
                reinterpret_cast<void*>(GetProcAddress(FModule, "DwmIsCompositionEnabled")));
    }
    ~TDwmLibrary()
    {
        if (FModule)
            FreeLibrary(FModule);
    }
    TDwmLibrary(const TDwmLibrary&) = delete;
    TDwmLibrary& operator=(const TDwmLibrary&) = delete;

    TDwmSupport Support;

private:
    HMODULE FModule;
};

const TDwmSupport& SystemDwmSupport()
{
    // A function-local static, so the library is loaded at the first call and freed at the end of
    // the program.
    static TDwmLibrary Library;
    return Library.Support;
}

// When set, DwmCompositionOn reads InjectedDwmSupport instead of the system library; SetDwmSupport
// and ResetDwmSupport switch it.
bool DwmSupportInjected = false;
TDwmSupport InjectedDwmSupport;

// Asked by another component of the form that would keep the window region for itself;
// the skinned form answers 0, and so does the engine's message $B04C.
constexpr UINT RegionOwnerQuery = 0xBC4D;
constexpr UINT EngineQueryB04C = 0xB04C;

// A menu bar is being built again; the rebuild may come back through the form's frame.
bool RebuildingMenuBar = false;

// The menu-loop cover and the provider whose image it shows.
TkSkinProvider* MenuCoverOwner = nullptr;

// Cool bars keep redrawing during the show animation; they are known by class name.
bool IsCoolBarClass(const TObject* Object)
{
    // Walks the whole class chain, so any class derived from TCoolBar counts too.
    for (TClass Class = Object->ClassType(); Class; Class = Class->Parent)
        if (std::string(Class->Name) == "TCoolBar")
            return true;
    return false;
}

// An empty clip means nothing of the window needs painting; a failing GetClipBox counts as empty
// as well.
bool ClipIsEmpty(HDC DC)
{
    RECT Clip;
    const int Kind = GetClipBox(DC, &Clip);
    return Kind == NULLREGION || Kind == ERROR || IsRectEmpty(&Clip);
}

// The visible MDI children of an MDI parent.
std::vector<TForm*> VisibleMDIChildren(TCustomForm* Parent)
{
    std::vector<TForm*> Children;
    for (int I = 0; I < Parent->MDIChildCount(); ++I)
        if (TForm* Child = Parent->MDIChildren(I); Child->Visible())
            Children.push_back(Child);
    return Children;
}
}

// The last MDI parent provider to make its MDI client handler, set in ManageMDIClient; children
// reach their parent's frame through it.
TkSkinProvider* MDIFormProvider = nullptr;
// The MDI child provider last activated or maximised; its system menu rules decide which MDI
// buttons on the parent act.
TkSkinProvider* MDIChildProvider = nullptr;
// Set when a child is created while the active child is maximised. The next paint or erase clears
// it, and meanwhile a restore command is dropped.
bool MDIChildMaxPending = false;
// The shared menu-loop cover window; MenuCoverOwner names the provider that made it.
TCustomForm* MenuCoverForm = nullptr;

// ---------------------------------------------------------------------------------------
// Construction

TkSkinProvider::TkSkinProvider(TComponent* AOwner)
    : TComponent(AOwner), FSkinData(New<TkCommonData>(this, false)), FForm(GetOwnerForm(AOwner))
{
    // This only warns: construction goes on, and GetOwnerForm decides which form is skinned.
    if (dynamic_cast<TCustomFrame*>(AOwner))
        ShowWarningBox(ProviderOnFrameWarning);
    FSkinData->SetSkinSection("FORM");
    FSkinData->ControlKind = ckFormProvider;
    // A form whose control state is not empty, for example one still being read, starts with its
    // skin data marked as updating.
    if (FForm && !FForm->ControlState().Empty())
        FSkinData->SetUpdating(true);
    // A second provider on the form stays inert.
    if (FForm && HoldsOtherProvider(FForm, this))
        FForm = nullptr;
    // A null FForm leaves the provider inert, with no hook, no menu line and no registration;
    // every handler below checks for it.
    if (!FForm)
        return;
    FSkinData->OwnerControl = FForm;
    FMenuLine = std::make_unique<TkSkinMenuLine>(this);
    FForm->SetDoubleBuffered(false);
    // Hooked before the form has a window, while it is still being built.
    FSavedWndProc = FForm->WindowProc;
    // The lambda captures this, so FSavedWndProc must be put back before the provider goes; the
    // destructor does that for a form that lives on.
    FForm->WindowProc = [this](TMessage& Message) { FormWindowProc(Message); };
    RegisterSkinnedForm(FForm);
}

TkSkinProvider::~TkSkinProvider()
{
    // Frees this provider's cover form, then the shared menu cover if this provider made it.
    HideCoverForm();
    if (MenuCoverOwner == this) {
        FreeAndNil(MenuCoverForm);
        MenuCoverOwner = nullptr;
    }
    // The shared pointer to this provider is cleared so that no other provider reaches it after it
    // goes.
    if (MDIChildProvider == this)
        MDIChildProvider = nullptr;
    if (!FForm)
        return;
    UnregisterSkinnedForm(FForm);
    // The scroll subclass sits above the provider's hook: it leaves first.
    FreeScrollSubclass();
    // A form that is being destroyed has already lost its WindowProc with its control
    // part (its owned components go last); only a form that lives on gets it back.
    if (!IsDestroying(FForm))
        FForm->WindowProc = FSavedWndProc;
    // The MDI parent's menu line loses the merged menu of a child that goes.
    TkSkinProvider* Parent = MDIFormProvider;
    // Only a parent that is alive and has a window is touched: its menu line is marked for a
    // recount and its frame repainted at once.
    if (IsMDIChild() && FForm->Menu() && Parent && Parent != this && !IsDestroying(Parent) &&
        !IsDestroying(Parent->FForm) && Parent->FForm->HandleAllocated()) {
        Parent->FSkinData->BGChanged = true;
        Parent->FMenuLineCount = -1;
        SendMessageA(Parent->FForm->Handle(), WM_NCPAINT, 0, 0);
    }
    // An MDI parent's provider drops its MDI client handler and the shared pointer to itself.
    if (MDIFormProvider == this) {
        FMDIForm.reset();
        MDIFormProvider = nullptr;
    }
}

void TkSkinProvider::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    auto* Manager = dynamic_cast<TkSkinManager*>(AComponent);
    if (!Manager) {
        // A windowed control that the form comes to own while skinned is taken at once.
        auto* Control = dynamic_cast<TWinControl*>(AComponent);
        // Only inserts are taken. With no adapter yet, because no skin has been applied, nothing
        // happens here.
        if (Operation == opInsert && Control && FAdapter && FAdapter->IsAdaptable(Control))
            FAdapter->AddControl(Control);
        return;
    }
    // The first manager inserted becomes the form's manager; later ones are ignored until that one
    // is removed.
    if (Operation == opInsert && !FSkinData->GetSkinManager())
        FSkinData->SetSkinManager(Manager);
    else if (Operation == opRemove && Manager == FSkinData->GetSkinManager())
        FSkinData->SetSkinManager(nullptr);
}

// ---------------------------------------------------------------------------------------
// Stored values

void TkSkinProvider::SetCaptionAlignment(TAlignment Value)
{
    // Each setter returns early on an equal value, so setting a property to its current value
    // forces no repaint.
    if (Value == FCaptionAlignment)
        return;
    FCaptionAlignment = Value;
    CaptionLookChanged();
}

void TkSkinProvider::SetShowAppIcon(bool Value)
{
    if (Value == FShowAppIcon)
        return;
    FShowAppIcon = Value;
    CaptionLookChanged();
}

void TkSkinProvider::SetTitleSkin(const std::string& Value)
{
    if (Value == FTitleSkin)
        return;
    FTitleSkin = Value;
    CaptionLookChanged();
}

std::string TkSkinProvider::TitleSection() const
{
    // An empty TitleSkin falls back to the shared FORMTITLE section.
    return FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin;
}

void TkSkinProvider::SetUseGlobalColor(bool Value)
{
    if (Value == FUseGlobalColor)
        return;
    FUseGlobalColor = Value;
    if (!FForm)
        return;
    // Turning it on takes the skin's global colour only when the form is skinned and keeps no
    // custom colour; every other case resets the colour to clBtnFace.
    if (Value && FSkinData->Skinned() && !FSkinData->CustomColor())
        FForm->SetColor(FSkinData->GetSkinManager()->GetGlobalColor());
    else
        FForm->SetColor(clBtnFace);
}

void TkSkinProvider::CaptionLookChanged()
{
    FSkinData->BGChanged = true;
    // The background is always marked stale, but only a visible form with a window repaints now; a
    // hidden form picks the change up at its next paint.
    if (FForm && FForm->Visible() && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

// ---------------------------------------------------------------------------------------
// The window procedure

void TkSkinProvider::FormWindowProc(TMessage& Message)
{
    // Commands answered in every state go first. Only those answered there return; SMC_SETNEWSKIN
    // attaches the skin there and then still takes the path below.
    if (Message.Msg == SM_SKINCMD && AnswerInEveryState(Message))
        return;
    // A null or destroying form counts as unskinned, so all of its messages go to PassUnskinned.
    if (!IsSkinnedNow())
        PassUnskinned(Message);
    else if (Message.Msg == SM_SKINCMD)
        AnswerSkinned(Message);
    else
        DispatchSkinned(Message);
}

// A form that is being destroyed gets every message through its own procedure.
bool TkSkinProvider::IsSkinnedNow() const
{
    return FForm && !IsDestroying(FForm) && FSkinData->Skinned(true);
}

// The commands of the skinned state; any other command is swallowed.
void TkSkinProvider::AnswerSkinned(TMessage& Message)
{
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_SETNEWSKIN:
    case SMC_REFRESH:
        // A new skin or refresh from another manager is dropped without effect.
        if (!IsOwnManager(Message.LParam))
            return;
        // Indexes into the new skin are looked up before anything below uses them.
        FSkinData->UpdateIndexes();
        // A new skin only brings the menu painter up to date. A refresh made while the manager is
        // not loading rebuilds the menu bar and hooks the menus again.
        if (SkinCommandOf(Message.WParam) == SMC_SETNEWSKIN) {
            FSkinData->GetSkinManager()->SkinableMenus()->SyncActive();
        } else if (!HasState(FSkinData->GetSkinManager(), csLoading)) {
            RefreshMenuBar();
            SetupMenus(FSkinData->Skinned());
        }
        LocateButtonImages();
        ApplySysMenuStyle(FDrawNonClientArea);
        // Every cache is marked stale (background, title strip, window region and menu line
        // count), so the frame paint sent below rebuilds them all.
        FSkinData->BGChanged = true;
        FTitleCacheStale = true;
        FRegionStale = true;
        FMenuLineCount = -1;
        if (FUseGlobalColor && !FSkinData->CustomColor())
            FForm->SetColor(FSkinData->GetSkinManager()->GetGlobalColor());
        if (FForm->HandleAllocated())
            SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        // An MDI parent gets its MDI client handler the first time; an existing handler connects
        // to the client window again.
        if (IsMDIParent() && !FMDIForm)
            ManageMDIClient(true);
        else if (FMDIForm)
            FMDIForm->ConnectToClient();
        // The skinned scroll bars are used only while the provider draws the frame.
        if (FDrawNonClientArea)
            SyncScrollSubclass();
        // The adapter is made on first need and then adapts every child control, including ones
        // added since the last skin.
        MakeControlAdapter();
        FAdapter->AdaptAll(nullptr);
        return;
    case SMC_ADAPTCONTROL:
        // Another process may send the command with any address.
        if (FAdapter && IsLentRecord(SMC_ADAPTCONTROL, Message.LParam))
            FAdapter->AdaptAll(dynamic_cast<TWinControl*>(reinterpret_cast<TControl*>(Message.LParam)));
        return;
    // Answers with this provider's address, so a caller in this process can reach it directly.
    case SMC_GETPROVIDER: Message.Result = reinterpret_cast<intptr_t>(this); return;
    case SMC_SETUPDATING:
        // SkinCommandLow(WParam) == 1 turns updating on and marks the background stale; any other
        // value turns updating off.
        FSkinData->Updating = SkinCommandLow(Message.WParam) == 1;
        if (FSkinData->Updating)
            FSkinData->BGChanged = true;
        return;
    case SMC_GETBGCOLOR: Message.Result = static_cast<intptr_t>(ClientFillColor()); return;
    // Unknown commands are swallowed and never reach the form's own procedure.
    default: return;
    }
}

void TkSkinProvider::DispatchSkinned(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCPAINT:
        // Without frame drawing, the form paints its own frame.
        if (!FDrawNonClientArea) {
            FSavedWndProc(Message);
            return;
        }
        // An iconic form's image has a different size, so the background is marked stale at each
        // of its frame paints.
        if (FormIsIconic())
            FSkinData->BGChanged = true;
        // Before the skin is attached there is no system menu object, so nothing is painted. The
        // saved procedure is not called either way, so the system draws no frame of its own.
        if (FForm->Showing() && FSystemMenu)
            HandleNCPaint();
        Message.Result = 0;
        return;
    case WM_SIZE:
        // The grip and the corners are invalidated against the old client size before the form
        // resizes, and the caches after it.
        BeforeSize(Message);
        FSavedWndProc(Message);
        AfterSize(Message);
        return;
    case WM_CREATE: Created(Message); return;
    case WM_ACTIVATE: Activated(Message); return;
    case WM_SETTEXT: TextChanging(Message); return;
    case WM_PAINT: PaintMessage(Message); return;
    case WM_ERASEBKGND: EraseBackground(Message); return;
    case WM_PRINT: PrintForm(Message); return;
    case CM_SHOWINGCHANGED: ShowingChanged(Message); return;
    case WM_SHOWWINDOW: ShowWindowMessage(Message); return;
    case WM_MDIACTIVATE:
    case WM_MDIDESTROY: MDIChildChanged(Message); return;
    case WM_CHILDACTIVATE: ChildActivated(Message); return;
    case WM_PARENTNOTIFY: ParentNotified(Message); return;
    case WM_NOTIFY:
        // The form handles the notification first, so a tab control has shown its new page before
        // the adapter looks for new controls.
        FSavedWndProc(Message);
        // A tab control's new page may show controls the adapter has not seen.
        if (FAdapter && Message.LParam && reinterpret_cast<const NMHDR*>(Message.LParam)->code == TCN_SELCHANGE)
            FAdapter->AdaptAll(nullptr);
        return;
    case CM_CONTROLLISTCHANGE: ControlListChanged(Message); return;
    case WM_MEASUREITEM: MeasuringMenuItem(Message); return;
    case WM_INITMENUPOPUP:
        // The popup's window paints from the skin's background as soon as it shows.
        if (Message.LParam != 0)
            PopupMenuOpen = true;
        // PopupMenuOpen is only set in this file, for a non-zero LParam; the form's procedure
        // still sees the message.
        FSavedWndProc(Message);
        return;
    case CM_VISIBLECHANGED: VisibleChanged(Message); return;
    case CM_ENABLEDCHANGED:
        FSavedWndProc(Message);
        // The frame shows the enabled state, so it is rebuilt and repainted after the form handles
        // the change.
        if (FDrawNonClientArea && FForm->HandleAllocated()) {
            FSkinData->BGChanged = true;
            SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        }
        return;
    // Without a custom colour the change is swallowed, so the form never repaints with its own
    // colour.
    case CM_COLORCHANGED:
        // The form's colour is the skin's unless the skin data keeps a colour of its own.
        if (!FSkinData->CustomColor())
            return;
        // While the form is being created, the background is not marked stale.
        if (!FForm->ControlState().Contains(csCreating))
            FSkinData->BGChanged = true;
        FSavedWndProc(Message);
        return;
    case CM_MOUSEENTER: MouseEntered(Message); return;
    case CM_MENUCHANGED:
        // The title cache is marked stale only for a visible form that is past creation.
        if (FForm->Visible() && !FForm->FormState().Contains(fsCreating))
            FTitleCacheStale = true;
        FSavedWndProc(Message);
        return;
    case CM_FLOAT:
        FSavedWndProc(Message);
        // Floating gives the form a new window, so the scroll subclass is freed. A refresh
        // carrying the form's own manager then applies the skin again through AnswerSkinned.
        FreeScrollSubclass();
        if (FForm->HandleAllocated())
            SendSkinCommandToWnd(FForm->Handle(), SMC_REFRESH,
                                 reinterpret_cast<intptr_t>(FSkinData->GetSkinManager()));
        return;
    case CM_INVALIDATE:
    case EngineQueryB04C:
    case RegionOwnerQuery: Message.Result = 0; return;
    case WM_ENTERMENULOOP: EnterMenuLoop(Message); return;
    case WM_EXITMENULOOP:
        // The menu cover lives only while a menu loop runs; only the provider that made it frees
        // it here.
        FInMenuLoop = false;
        if (MenuCoverOwner == this) {
            FreeAndNil(MenuCoverForm);
            MenuCoverOwner = nullptr;
        }
        FSavedWndProc(Message);
        return;
    case WM_WINDOWPOSCHANGING:
        // While UpdateWindowRegion sets the region, the position change that causes is dropped: it
        // is neither snapped nor passed on.
        if (FRegionBusy)
            return;
        // A move may be snapped to the monitor's work area before the form sees it.
        if (Message.LParam)
            SnapToWorkArea(*reinterpret_cast<WINDOWPOS*>(Message.LParam));
        FSavedWndProc(Message);
        return;
    case WM_NCACTIVATE: ActivateFrame(Message); return;
    case WM_NCHITTEST: NcHitTest(Message); return;
    case WM_NCLBUTTONDOWN: NcButtonDown(Message); return;
    case WM_NCLBUTTONDBLCLK: NcDoubleClick(Message); return;
    case WM_SYSCOMMAND: SysCommand(Message); return;
    case WM_NCRBUTTONDOWN:
        // A right press on the caption or the icon is swallowed; the menu opens on the release.
        if (Message.WParam != HTCAPTION && Message.WParam != HTSYSMENU)
            FSavedWndProc(Message);
        return;
    case WM_NCRBUTTONUP:
        // An unframed form has no skinned caption, so its own procedure handles the release.
        if (!HasFrame()) {
            FSavedWndProc(Message);
            return;
        }
        // The hot button is cleared before the skinned system menu opens at the release's screen
        // point.
        if (Message.WParam == HTCAPTION || Message.WParam == HTSYSMENU) {
            SetHotButton(0, true);
            ShowSkinSystemMenu(static_cast<int16_t>(LOWORD(Message.LParam)),
                               static_cast<int16_t>(HIWORD(Message.LParam)));
        }
        return;
    case 0x0313:
        ShowSkinSystemMenu(static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam)));
        return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: NcButtonUp(Message); return;
    case WM_MOUSEMOVE:
        FSavedWndProc(Message);
        // With capture held by an outline drag, moves arrive in client coordinates; they are
        // turned into screen points for the outline.
        if (FResizeMode == rmBorder && Outline.Active) {
            POINT P{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
            ClientToScreen(FForm->Handle(), &P);
            DragOutlineTo(P.x, P.y);
        }
        return;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        // The hot caption button loses its look when the mouse leaves the window.
        SetHotButton(0, true);
        FSavedWndProc(Message);
        return;
    case WM_SYSCOLORCHANGE:
        FSavedWndProc(Message);
        RefreshMenuBar();
        return;
    case WM_SETTINGCHANGE:
        FSkinData->BGChanged = true;
        // The saved title strip is dropped outright rather than marked stale, and the background
        // is marked for a rebuild.
        FTitleCache.reset();
        FSavedWndProc(Message);
        return;
    case CM_RECREATEWND:
        FSavedWndProc(Message);
        // After the form has made its new window, the provider prepares it for the skin
        // (Recreated).
        Recreated();
        return;
    case 0x0093:
    // Both messages are answered 0 and never reach the form.
    case WM_ENTERIDLE: Message.Result = 0; return;
    // Swallowed: WM_PRINT paints the client itself through PrintForm.
    case WM_PRINTCLIENT: return;
    default: FSavedWndProc(Message); return;
    }
}

void TkSkinProvider::AfterSize(const TMessage& Message)
{
    // No cache work while a show animation runs; ShowingChanged rebuilds the region when the
    // animation ends.
    if (FormAnimationRunning)
        return;
    // A hidden form only marks its background stale.
    if (!FForm->Showing()) {
        FSkinData->BGChanged = true;
        return;
    }
    const bool Composition = DwmCompositionOn();
    // The image still fits the new size, or the form is iconic under composition. Then only the
    // MDI cases below need a repaint.
    if (!CacheSizeStale() || (FormIsIconic() && Composition)) {
        TkSkinProvider* Parent = MDIFormProvider;
        if (IsMDIParent() && FSkinData->ParentDependent()) {
            SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        } else if (IsMDIChild() && Message.WParam == SIZE_MAXIMIZED && Parent && Parent != this) {
            // The maximised child's caption and buttons are the MDI parent's to show.
            Parent->FSkinData->BGChanged = true;
            // The parent's title cache is marked stale too, so its caption is built again around
            // the maximised child.
            Parent->FTitleCacheStale = true;
            RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
        }
        return;
    }
    // The size changed, so region, background and menu line count are all rebuilt, and the frame
    // is repainted at once.
    FRegionStale = true;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    if (FDrawNonClientArea)
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
    const TBitmap* Cache = FSkinData->CacheBmp.get();
    // Without composition, the client is invalidated when there is no image yet, or when children
    // take their background from an image now larger than the form.
    if (!Composition && (!Cache || (FSkinData->ParentDependent() &&
                                    (Cache->Width() > FForm->Width() || Cache->Height() > FForm->Height()))))
        InvalidateRect(FForm->Handle(), nullptr, FALSE);
}

// The system would draw its own caption while it changes the active look; with the
// window marked invisible meanwhile it draws nothing, and the skinned frame follows.
void TkSkinProvider::ActivateFrame(TMessage& Message)
{
    // FFormActive picks state 1 (active) or 0 for every caption, button and colour painted
    // afterwards.
    FFormActive = Message.WParam != 0;
    // A form shown maximised is drawn once it has its size.
    if (Message.WParam == 0 && FShowKind == 3) {
        FShowKind = 0;
    } else if (FShowKind == 3) {
        FSkinData->Updating = true;
    } else {
        FSkinData->BGChanged = true;
        FSkinData->Updating = false;
    }
    if (!FForm->Showing()) {
        FSavedWndProc(Message);
        return;
    }
    HWND Wnd = FForm->Handle();
    // The style bits change directly, which causes no repaint. Afterwards only the WS_VISIBLE bit
    // that was set before is put back.
    if (DwmCompositionOn()) {
        const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
        SetWindowLongA(Wnd, GWL_STYLE, Style & ~WS_VISIBLE);
        CallHeldBack(Message);
        SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | (Style & WS_VISIBLE));
    } else if (FShowAnimating) {
        // While the show animation runs, the form's redrawing is held instead of using a cover.
        CallHeldBack(Message);
    } else {
        // The cover shows the skinned caption while the system draws its own below it.
        ShowCoverForm(false);
        FSavedWndProc(Message);
        // The cover is freed again as soon as the system has finished drawing.
        HideCoverForm();
    }
    ActivateNewMDIChild();
    if (GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_LAYERED)
        SendMessageA(Wnd, WM_NCPAINT, 0, 0);
    // The MDI parent keeps its active look while its maximised child is active.
    TForm* Active = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    // When the maximised child's buttons show on this parent's menu line, the parent looks active
    // if it or its active child is active, and the line is recounted.
    if (HasFrame() && MDIButtonsShown() && (Message.WParam != 0 || (Active && Active->Active()))) {
        FFormActive = true;
        FMenuLineCount = -1;
    }
    SendMessageA(Wnd, WM_NCPAINT, 0, 0);
    // While the form is being created, the menus are left alone.
    if (FForm->ControlState().Contains(csCreating))
        return;
    if (!HasState(FSkinData->GetSkinManager(), csDesigning))
        SetupMenus(FSkinData->Skinned());
    // FMenusReady records the first successful menu rebuild, so later activations skip it;
    // MDIChildChanged clears it again.
    if (!FMenusReady && RefreshMenuBar())
        FMenusReady = true;
}

// The saved procedure with the form's redrawing held back while the show animation runs.
void TkSkinProvider::CallHeldBack(TMessage& Message)
{
    HWND Wnd = FForm->Handle();
    // WM_SETREDRAW brackets the call only while animating; otherwise this is a plain call of the
    // saved procedure.
    if (FShowAnimating)
        SendMessageA(Wnd, WM_SETREDRAW, 0, 0);
    FSavedWndProc(Message);
    if (FShowAnimating)
        SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
}

// An MDI child takes the skin when it is first shown in its MDI client; its MDI parent's
// caption and menu line follow it.
void TkSkinProvider::ActivateNewMDIChild()
{
    TkSkinProvider* Parent = MDIFormProvider;
    const TFormState State = FForm->FormState();
    // Acts only on a visible MDI child that the MDI client has created and that is being shown,
    // and only when a different parent provider manages its MDI client.
    if (!IsMDIChild() || !FForm->Visible() || !State.Contains(fsCreatedMDIChild) || !State.Contains(fsShowing) ||
        !Parent || Parent == this || !Parent->FMDIForm)
        return;
    // The skin is attached once: FSystemMenu exists after AttachSkin has run.
    if (!FSystemMenu)
        AttachSkin();
    Parent->FSkinData->BGChanged = true;
    Parent->FMenuLineCount = -1;
    // The parent's frame is repainted now to show the new child.
    Parent->FMDIForm->RepaintFormFrame();
    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
    // The MDI client's frame is repainted too, since the child sits inside it.
    if (HWND Client = Parent->FForm->ClientHandle())
        SendMessageA(Client, WM_NCPAINT, 0, 0);
}

// The form made its window anew: the new window has the system menu style, no region
// and has seen nothing of the skin.
void TkSkinProvider::Recreated()
{
    if (!FForm->HandleAllocated())
        return;
    // FHasSysMenu is cleared first, so ApplySysMenuStyle treats the new window's WS_SYSMENU as the
    // form's own and removes it again.
    FHasSysMenu = false;
    ApplySysMenuStyle(true);
    FRegionStale = true;
    FTitleCacheStale = true;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TkSkinProvider::SnapToWorkArea(WINDOWPOS& Pos) const
{
    // Nothing snaps for a maximised form or for a move to exactly the point (0,0).
    if (!FScreenSnap || FForm->WindowState() == wsMaximized || (Pos.x == 0 && Pos.y == 0) || !FForm->HandleAllocated())
        return;
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof(Monitor);
    if (!GetMonitorInfoA(MonitorFromWindow(FForm->Handle(), MONITOR_DEFAULTTONEAREST), &Monitor))
        return;
    const RECT& Work = Monitor.rcWork;
    // Each edge is tried; the later one wins when two match. Example: buffer 10, work right 1920,
    // form width 400 and x 1515: |1515+400-1920| is 5, below 10, so x becomes 1520.
    SnapEdge(Pos.x, Work.left, FSnapBuffer, 0);
    SnapEdge(Pos.x, Work.right, FSnapBuffer, FForm->Width());
    SnapEdge(Pos.y, Work.top, FSnapBuffer, 0);
    SnapEdge(Pos.y, Work.bottom, FSnapBuffer, FForm->Height());
}

// The commands the provider answers whatever the skin; true when the command is done.
bool TkSkinProvider::AnswerInEveryState(TMessage& Message)
{
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_SETNEWSKIN:
        // Attaches the skin once the form's own manager sends a new skin, but returns false so
        // that the skinned or unskinned path still handles the same command.
        if (!IsDestroying(FForm) && IsOwnManager(Message.LParam) && !FSystemMenu)
            AttachSkin();
        return false;
    case SMC_REMOVESKIN:
        // Another manager's removal is passed on to the children without touching the form.
        if (IsOwnManager(Message.LParam))
            RemoveOwnSkin(Message);
        else
            BroadcastToChildControls(FForm, Message);
        return true;
    // Answers 1 whether or not the form is skinned at the moment.
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETBG: AnswerBackground(Message); return true;
    // The skin data's state flags go back as the result.
    case SMC_FLAGS: Message.Result = FSkinData->SkinStateFlags; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    case SMC_GETCLIENTOFFSET:
        // Packs the client's offset within the window: X in the low word, Y in the high word.
        Message.Result = static_cast<intptr_t>(MAKELONG(ClientOffsetX(), ClientOffsetY()));
        return true;
    default: return false;
    }
}

// Unskinned the form answers with its own colour; no window image is built for it.
void TkSkinProvider::AnswerBackground(TMessage& Message)
{
    // Another process may send the command with any address.
    if (!IsLentRecord(SMC_GETBG, Message.LParam))
        return;
    // The record lives in the asker's memory; every field read or written below is the asker's.
    auto& Info = *reinterpret_cast<TskBackgroundInfo*>(Message.LParam);
    const bool Skinned = IsSkinnedNow();
    // The image is rebuilt first when it is stale, not held by updating, and children draw from
    // it.
    if (Skinned && FSkinData->BGChanged && !FSkinData->Updating && FSkinData->ParentDependent())
        RenderNonClient();
    // A caller that draws itself gets its offset moved by the client's offset within the window.
    if (Info.PleaseDraw) {
        Info.OffsetX += ClientOffsetX();
        Info.OffsetY += ClientOffsetY();
    }
    FSkinData->FillBgInfo(Info, FFormActive ? 1 : 0, nullptr);
    // Unskinned forms, plain backgrounds and callers that draw themselves are done here.
    if (!Skinned || Info.BgType != bgCachedImage || Info.PleaseDraw)
        return;
    // The asker gets the whole window image with the client's origin inside it.
    if (!Info.Bmp) {
        // When FillBgInfo gave no bitmap, the window image is built and handed out; the provider
        // keeps ownership of it.
        RenderNonClient();
        Info.Bmp = FSkinData->CacheBmp.get();
    }
    // For the image path, the offsets are replaced rather than added to.
    Info.OffsetX = ClientOffsetX();
    Info.OffsetY = ClientOffsetY();
}

void TkSkinProvider::RemoveOwnSkin(TMessage& Message)
{
    // The scroll subclass and the adapter go before the common handler runs, so neither acts on a
    // form that is losing its skin.
    FreeScrollSubclass();
    FAdapter.reset();
    HandleSkinCommand(Message, FSkinData.get());
    FMenuLineCount = -1;
    // Children hear the removal even when the form is being destroyed; the rest is skipped for
    // such a form.
    BroadcastToChildControls(FForm, Message);
    if (IsDestroying(FForm))
        return;
    if (FSkinData->GetSkinManager()) {
        SetupMenus(false);
        ApplySysMenuStyle(false);
        if (IsMDIParent() && FMDIForm)
            ManageMDIClient(false);
        // Removing the region gives the window back its full rectangle; this is not done during a
        // menu loop.
        if (HasFrame() && !FInMenuLoop && FForm->HandleAllocated())
            SetWindowRgn(FForm->Handle(), nullptr, TRUE);
        RefreshMenuBar();
        RedrawAfterSkinRemoved();
    }
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(clBtnFace);
    // The window image is freed last; the next skin builds a new one.
    FSkinData->CacheBmp.reset();
}

// The MDI client when the form has one, else the form with its children; never the
// desktop, which a form without MDI client would otherwise name.
void TkSkinProvider::RedrawAfterSkinRemoved()
{
    if (!FForm->HandleAllocated())
        return;
    // Only an MDI parent has a client handle here; other forms redraw their own window.
    HWND MdiClient = MdiClientOf(FForm);
    RedrawWindow(MdiClient ? MdiClient : FForm->Handle(), nullptr, nullptr,
                 RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void TkSkinProvider::PassUnskinned(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        switch (SkinCommandOf(Message.WParam)) {
        // A destroying form passes SMC_SETNEWSKIN on to its own procedure instead of taking the
        // skin.
        case SMC_SETNEWSKIN:
            if (IsDestroying(FForm))
                break;
            // Another manager's skin is none of the form's business.
            if (IsOwnManager(Message.LParam))
                TakeNewSkin();
            // Returns without calling the form's procedure whether or not the manager matched.
            return;
        case SMC_GETPROVIDER: Message.Result = reinterpret_cast<intptr_t>(this); return;
        default: break;
        }
    }
    FSavedWndProc(Message);
    // After the window is destroyed, an MDI child clears what it showed in the parent's frame.
    if (Message.Msg == WM_NCDESTROY && IsMDIChild())
        MDIChildDestroyed();
}

// The MDI parent's menu line and caption lose what the child showed there.
void TkSkinProvider::MDIChildDestroyed()
{
    TkSkinProvider* Parent = MDIFormProvider;
    // Only a live, skinned parent with an MDI client handler is touched.
    if (!Parent || Parent == this || !Parent->FMDIForm || IsDestroying(Parent) || !Parent->FForm ||
        IsDestroying(Parent->FForm) || !Parent->FSkinData->Skinned(true))
        return;
    Parent->InvalidateNonClient();
    // With no active child left, the MDI client is redrawn at once so that nothing the child
    // showed is left behind.
    if (!Parent->FForm->ActiveMDIChild() && Parent->FForm->ClientHandle())
        RedrawWindow(Parent->FForm->ClientHandle(), nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE);
}

void TkSkinProvider::TakeNewSkin()
{
    FSkinData->UpdateIndexes();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return;
    // An MDI parent whose active child is the screen's active form counts as active, so its
    // caption is painted in the active look.
    if (IsMDIParent() && Screen && FForm->ActiveMDIChild() && FForm->ActiveMDIChild() == Screen->ActiveForm())
        FFormActive = true;
    // Menus are not hooked while the manager is still loading.
    if (!HasState(Manager, csLoading))
        SetupMenus(true);
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    if (IsMDIParent() && !FMDIForm)
        ManageMDIClient(true);
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(Manager->GetGlobalColor());
}

void TkSkinProvider::MakeControlAdapter()
{
    if (!FAdapter)
        FAdapter.reset(New<TskCtrlAdapter>(this));
}

bool TkSkinProvider::IsOwnManager(intptr_t LParam) const
{
    // Compared as integers, so a form without a manager matches a zero LParam.
    return LParam == reinterpret_cast<intptr_t>(FSkinData->GetSkinManager());
}

// ---------------------------------------------------------------------------------------
// Skin and system menu

void TkSkinProvider::AttachSkin()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // A window is needed: the style change and the system menu both act on the handle.
    if (!Manager || !FForm || !FForm->HandleAllocated())
        return;
    FSkinData->Loaded();
    ApplySysMenuStyle(Manager->SkinData()->Active);
    // The system menu object is made once; its existence is what AnswerInEveryState and
    // ActivateNewMDIChild check to see whether the skin is attached.
    if (!FSystemMenu) {
        FSystemMenu = New<TkSystemMenu>(this);
        FSystemMenu->SetForm(FForm);
        FSystemMenu->RefreshItems(false);
    }
    // FWantsMDIForm holds off the MDI client handler until the manager's skin is active; it is
    // cleared once the handler is taken.
    if (FWantsMDIForm && Manager->SkinData()->Active) {
        FWantsMDIForm = false;
        if (IsMDIParent() && !HasState(FForm, csDesigning))
            ManageMDIClient(true);
    }
    FSkinData->UpdateIndexes();
    LocateButtonImages();
    // The region is rebuilt at the next frame paint.
    FRegionStale = true;
    TkSkinProvider* Parent = MDIFormProvider;
    // A skinned MDI child marks its parent's image and menu line stale, since its menu joins the
    // parent's line.
    if (IsMDIChild() && FSkinData->Skinned() && Parent && !IsDestroying(Parent) && Parent->FForm &&
        !IsDestroying(Parent->FForm)) {
        Parent->FSkinData->BGChanged = true;
        Parent->FMenuLineCount = -1;
    }
    // The global colour waits until the form is neither being created nor read.
    if (!FForm->ControlState().Contains(csCreating) && !FForm->ControlState().Contains(csReadingState) &&
        FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(Manager->GetGlobalColor());
    SetupMenus(FSkinData->Skinned());
    if (!FMenusReady && RefreshMenuBar())
        FMenusReady = true;
}

void TkSkinProvider::SetupMenus(bool Skinned)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // Only the default manager hooks menus, and never at design time.
    if (!FForm || HasState(this, csDesigning) || !Manager || !Manager->SkinableMenus() || !Manager->IsDefault())
        return;
    TkSkinableMenus* Menus = Manager->SkinableMenus();
    // Popups are skinned only when the form is skinned and the manager skins popups. The main
    // menu's bar follows frame drawing instead.
    const bool Popups = Skinned && Manager->SkinnedPopups();
    // Recursive over owned components, so items owned by main menu items are reached as well.
    std::function<void(TComponent*)> Visit = [&](TComponent* Owner) {
        for (int I = 0; I < Owner->ComponentCount(); ++I) {
            TComponent* C = Owner->Components(I);
            if (auto* Main = dynamic_cast<TMainMenu*>(C)) {
                Menus->InitMainMenu(Main, Skinned && FDrawNonClientArea);
                for (int Top = 0; Top < Main->Items()->Count(); ++Top)
                    Menus->InitItems(Main->Items()->Items(Top), Popups);
            } else if (auto* Popup = dynamic_cast<TPopupMenu*>(C)) {
                Menus->InitMenu(Popup, Popups);
            } else if (auto* Item = dynamic_cast<TMenuItem*>(C)) {
                // The main menu's items are its own business; what they own is visited.
                if (dynamic_cast<TMainMenu*>(Item->GetParentMenu()))
                    Visit(Item);
                else
                    Menus->HookItem(Item, Popups);
            }
        }
    };
    // The walk starts from the components the form owns.
    Visit(FForm);
}

bool TkSkinProvider::RefreshMenuBar()
{
    // Re-entry during the rebuild returns false, as the existing comment on the flag allows.
    if (RebuildingMenuBar || !FForm || !FForm->Menu() || FForm->Menu()->Items()->Count() == 0)
        return false;
    TFlagGuard Guard(RebuildingMenuBar);
    FForm->Menu()->Items()->Items(0)->MenuChanged();
    return true;
}

void TkSkinProvider::ApplySysMenuStyle(bool Skinned)
{
    if (!FForm || !FForm->HandleAllocated())
        return;
    HWND Wnd = FForm->Handle();
    const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
    // When the form is skinned and had WS_SYSMENU, the bit is removed if the provider draws the
    // frame, so the system draws no caption buttons; otherwise it is kept.
    if (Skinned && ((Style & WS_SYSMENU) || FHasSysMenu)) {
        SetWindowLongA(Wnd, GWL_STYLE, FDrawNonClientArea ? Style & ~WS_SYSMENU : Style | WS_SYSMENU);
        FHasSysMenu = true;
        return;
    }
    // Unskinning puts WS_SYSMENU back only when it was taken; FHasSysMenu always ends false on
    // this path.
    if (!Skinned && FHasSysMenu)
        SetWindowLongA(Wnd, GWL_STYLE, Style | WS_SYSMENU);
    FHasSysMenu = false;
}

void TkSkinProvider::ShowSkinSystemMenu(int X, int Y)
{
    if (!FSystemMenu)
        return;
    // Copied items are built again so that their texts are current.
    FSystemMenu->RefreshItems(FSystemMenu->ExtraCount() > 0);
    // The skin chooser is removed before it is added again, so it never appears twice.
    if (FMakeSkinMenu) {
        FSystemMenu->RemoveSkinChooser();
        FSystemMenu->AddSkinChooser();
    }
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // With skinned popups the provider's own system menu shows; otherwise the window's system menu
    // is tracked.
    if (Manager && Manager->SkinnedPopups()) {
        FSystemMenu->Popup(X, Y);
        return;
    }
    HMENU Menu = PrepareWindowSystemMenu();
    if (!Menu)
        return;
    // TPM_RETURNCMD returns the choice instead of sending it; the choice is then posted as
    // WM_SYSCOMMAND, so it is handled after this call returns.
    const UINT Command =
        static_cast<UINT>(TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, X, Y, 0, FForm->Handle(), nullptr));
    if (Command)
        PostMessageA(FForm->Handle(), WM_SYSCOMMAND, Command, 0);
}

HMENU TkSkinProvider::PrepareWindowSystemMenu()
{
    if (!FSystemMenu || !FForm->HandleAllocated())
        return nullptr;
    HWND Wnd = FForm->Handle();
    HMENU Menu = GetSystemMenu(Wnd, FALSE);
    if (!Menu)
        return nullptr;
    // The system would redraw the caption of a visible window while its menu changes.
    const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
    SetWindowLongA(Wnd, GWL_STYLE, Style & ~WS_VISIBLE);
    const TkSystemMenu& Rules = *FSystemMenu;
    // Each standard command is enabled or greyed from the system menu object's rules. Move is
    // greyed for an iconic form, and size unless the window is in normal state.
    const struct {
        UINT Command;
        bool Enabled;
    } Commands[] = {
        {SC_RESTORE, Rules.ShowsRestore() && Rules.CanRestore()},
        {SC_MOVE, Rules.CanMove() && !FormIsIconic()},
        {SC_SIZE, Rules.ShowsSize() && Rules.CanSize() && FForm->WindowState() == wsNormal},
        {SC_MINIMIZE, Rules.ShowsMinimize() && Rules.CanMinimize()},
        {SC_MAXIMIZE, Rules.ShowsMaximize() && Rules.CanMaximize()},
        {SC_CLOSE, Rules.ShowsClose()},
    };
    for (const auto& Entry : Commands)
        EnableMenuItem(Menu, Entry.Command, MF_BYCOMMAND | (Entry.Enabled ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    // Only the WS_VISIBLE bit that was set before is restored.
    SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | (Style & WS_VISIBLE));
    return Menu;
}

// ---------------------------------------------------------------------------------------
// Caption buttons and icon

TkCaptionBtnInfo* TkSkinProvider::CaptionButton(int HT)
{
    // Maps a hit-test code to the button it stands for; codes from TitleButtonHitBase on address
    // the title buttons by offset.
    switch (HT) {
    case HTMINBUTTON: return &FButtons[sbMin];
    case HTMAXBUTTON: return &FButtons[sbMax];
    case HTCLOSE: return &FButtons[sbClose];
    case HTHELP: return &FButtons[sbHelp];
    case HTMDICLOSE: return &FButtons[sbMdiClose];
    case HTMDIRESTORE: return &FButtons[sbMdiRestore];
    case HTMDIMINIMIZE: return &FButtons[sbMdiMin];
    default: break;
    }
    // Example: TitleButtonHitBase+2 gives the third title button, or null when there are only two.
    const int Index = HT - TitleButtonHitBase;
    if (Index >= 0 && Index < FTitleButtons.Count())
        return &FTitleButtons.Items(Index)->Info;
    return nullptr;
}

bool TkSkinProvider::LargeButtons() const
{
    // Single and sizeable borders use the big images and the caption icon; dialog and tool borders
    // use the small images.
    return FForm && (FForm->BorderStyle() == bsSingle || FForm->BorderStyle() == bsSizeable);
}

int TkSkinProvider::GlobalImage(const std::string& Name) const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return -1;
    // Searched in GLOBALINFO and then its parent sections.
    return Manager->GetMaskIndex(Manager->CommonIndexes().GlobalInfo, "GLOBALINFO", Name);
}

// The restore look of maximise: GLOBALINFO's, else the form section's own.
int TkSkinProvider::RestoreImage() const
{
    const int Index = GlobalImage("BICONNORM");
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (Index >= 0 || !Manager)
        return Index;
    return Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), "BICONNORM");
}

void TkSkinProvider::LocateButtonImages()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // Without a GLOBALINFO section the previous indexes stay as they were.
    if (!Manager || !Manager->IsValidSkinIndex(Manager->CommonIndexes().GlobalInfo))
        return;
    const auto Take = [this](TSysButton Button, const char* Name, bool Big) {
        FButtons[Button].ImageIdx = GlobalImage(Name);
        FButtons[Button].BigImage = Big;
    };
    const auto TakeLarge = [&] {
        Take(sbMin, "BICONMIN", true);
        Take(sbMax, "BICONMAX", true);
        Take(sbClose, "BICONCLOSE", true);
        Take(sbHelp, "BICONHELP", true);
    };
    if (LargeButtons()) {
        TakeLarge();
    } else {
        Take(sbMin, "SICONMIN", false);
        Take(sbMax, "SICONMAX", false);
        Take(sbClose, "SICONCLOSE", false);
        Take(sbHelp, "SICONHELP", false);
        // A missing small help image falls back to the big one.
        if (FButtons[sbHelp].ImageIdx < 0)
            FButtons[sbHelp].ImageIdx = GlobalImage("BICONHELP");
    }
    const bool MdiParent = FForm && FForm->FormStyle() == fsMDIForm;
    // Without a close image in the chosen size, all four system buttons take the big images, and
    // so do the MDI buttons of an MDI parent at run time.
    if (!Manager->IsValidImgIndex(FButtons[sbClose].ImageIdx)) {
        TakeLarge();
        if (MdiParent && !HasState(Manager, csDesigning)) {
            Take(sbMdiMin, "BICONMIN", true);
            Take(sbMdiRestore, "BICONMAX", true);
            Take(sbMdiClose, "BICONCLOSE", true);
        }
    } else if (MdiParent) {
        Take(sbMdiMin, "SICONMIN", false);
        Take(sbMdiRestore, "SICONMAX", false);
        Take(sbMdiClose, "SICONCLOSE", false);
        // No small MDI minimise image: the MDI buttons copy the form's own minimise, maximise and
        // close indexes and are marked big.
        if (FButtons[sbMdiMin].ImageIdx < 0) {
            const TSysButton Own[] = {sbMin, sbMax, sbClose};
            const TSysButton Mdi[] = {sbMdiMin, sbMdiRestore, sbMdiClose};
            for (int I = 0; I < 3; ++I) {
                FButtons[Mdi[I]].ImageIdx = FButtons[Own[I]].ImageIdx;
                FButtons[Mdi[I]].BigImage = true;
            }
        }
    }
    // The image for user title buttons; -1 when the skin has none.
    FUserButtonImage = GlobalImage("TITLEBUTTON");
}

// One state cell's width; Default without a valid image.
int TkSkinProvider::CellWidth(int ImageIndex, int Default) const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(ImageIndex))
        return Default;
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(ImageIndex)];
    // An ImageCount below 1 counts as one cell. Example: a 63-pixel bitmap with 3 cells gives 21.
    const int Cells = std::max<int>(Image.ImageCount, 1);
    return (Image.Bmp ? Image.Bmp->Width() : Image.R.Width()) / Cells;
}

int TkSkinProvider::CaptionButtonWidth(const TkCaptionBtnInfo& Info) const
{
    return CellWidth(Info.ImageIdx, 21);
}

int TkSkinProvider::CaptionButtonHeight() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = FButtons[sbClose].ImageIdx;
    if (!Manager || !Manager->IsValidImgIndex(Index))
        return 21;
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(Index)];
    // A bitmap holds two rows; an image cut from the master bitmap has MaskType+1 rows. Example: a
    // rectangle 42 high with MaskType 1 gives 21.
    return Image.Bmp ? Image.Bmp->Height() / 2 : Image.R.Height() / (Image.MaskType + 1);
}

int TkSkinProvider::TitleButtonWidth(const TkTitleButton& Button) const
{
    // A glyph needs its width plus 2; the wider of that and the skin's cell wins.
    const int Glyph = Button.Glyph()->Empty() ? 0 : Button.Glyph()->Width() + 2;
    return std::max(CellWidth(FUserButtonImage, 21), Glyph);
}

int TkSkinProvider::ButtonSpacing() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // Spacing applies only to large buttons.
    return Manager && LargeButtons() ? Manager->SkinData()->BISpacing : 0;
}

int TkSkinProvider::ButtonStripWidth() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Spacing = ButtonSpacing();
    int Width = Manager ? Manager->SkinData()->BIRightMargin : 0;
    // System buttons count only when close shows; without close, maximise, minimise and help are
    // not added either.
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        Width += CaptionButtonWidth(FButtons[sbClose]) + Spacing;
        if (FSystemMenu->ShowsMaximize())
            Width += CaptionButtonWidth(FButtons[sbMax]) + Spacing;
        if (FSystemMenu->ShowsMinimize())
            Width += CaptionButtonWidth(FButtons[sbMin]) + Spacing;
        if (FForm->BorderIcons().Contains(biHelp))
            Width += CaptionButtonWidth(FButtons[sbHelp]) + Spacing;
    }
    // Example: right margin 2, spacing 1, close and maximise 21 wide, no others: 2+22+22 gives 46.
    if (FTitleButtons.Count() > 0)
        Width += 8;
    for (int I = 0; I < FTitleButtons.Count(); ++I)
        Width += TitleButtonWidth(*FTitleButtons.Items(I)) + Spacing;
    return Width;
}

int TkSkinProvider::VisibleSysButtons() const
{
    if (!FSystemMenu || !FSystemMenu->ShowsClose())
        return 0;
    // Starts from close, maximise and minimise. Example: help shown and maximise hidden gives
    // 3+1-1-0, that is 3.
    return 3 + (FForm->BorderIcons().Contains(biHelp) ? 1 : 0) - (FSystemMenu->ShowsMaximize() ? 0 : 1) -
           (FSystemMenu->ShowsMinimize() ? 0 : 1);
}

void TkSkinProvider::PlaceCaptionButtons()
{
    if (!HasFrame())
        return;
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Spacing = ButtonSpacing();
    // Placement runs right to left from the right frame edge, less spacing and margin; each placed
    // button moves X to its left edge less spacing.
    int X = FormWidth() - FrameThicknessX() - Spacing - (Manager ? Manager->SkinData()->BIRightMargin : 0);
    const auto Place = [&](TkCaptionBtnInfo& Info, int Width) {
        PlaceButton(Info, X, Width);
        X = Info.Bounds.Left - Spacing;
    };
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        // Without a valid close image, close keeps its last bounds and the next button is placed
        // at the edge.
        if (Manager && Manager->IsValidImgIndex(FButtons[sbClose].ImageIdx))
            Place(FButtons[sbClose], CaptionButtonWidth(FButtons[sbClose]));
        if (FSystemMenu->ShowsMaximize())
            Place(FButtons[sbMax], CaptionButtonWidth(FButtons[sbMax]));
        if (FSystemMenu->ShowsMinimize())
            Place(FButtons[sbMin], CaptionButtonWidth(FButtons[sbMin]));
        if (FForm->BorderIcons().Contains(biHelp))
            Place(FButtons[sbHelp], CaptionButtonWidth(FButtons[sbHelp]));
    }
    if (FTitleButtons.Count() == 0)
        return;
    // An 8-pixel gap separates the title buttons from the system buttons, as ButtonStripWidth also
    // counts.
    X -= 8;
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        TkTitleButton& Button = *FTitleButtons.Items(I);
        // Title buttons use the skin's TITLEBUTTON image only when they ask for skin data;
        // otherwise they get -1 and paint only their glyph.
        Button.Info.ImageIdx =
            Button.UseSkinData() && Manager && Manager->IsValidImgIndex(FUserButtonImage) ? FUserButtonImage : -1;
        Place(Button.Info, TitleButtonWidth(Button));
    }
}

// The button's rectangle ending at Right; large images follow the skin's BIVALIGN.
void TkSkinProvider::PlaceButton(TkCaptionBtnInfo& Info, int Right, int Width)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Height = CaptionButtonHeight();
    // The vertical centre of the caption band. Example: title 22, frame 4 and height 18 give
    // (22-18+4)/2, that is 4.
    const int Centred = (TitleBarHeight() - Height + FrameThicknessY()) / 2;
    Info.Bounds.Right = Right;
    Info.Bounds.Left = Right - Width;
    int Top = Info.Bounds.Top;
    if (Info.BigImage) {
        const int VAlign = Manager ? Manager->SkinData()->BIVAlign : 0;
        // BIVALIGN -1 or 0 centres and 1 sticks to the top (just inside the frame when maximised).
        // Any other value sets left and right but keeps the old top and bottom.
        if (VAlign == -1 || VAlign == 0)
            Top = Centred + (Height < 16 ? 2 : 0);
        else if (VAlign == 1)
            Top = FForm->WindowState() == wsMaximized ? FrameThicknessY() - 1 : 0;
        else
            return;
    } else {
        // Small images in a large-button frame drop 2 pixels when they are shorter than 16.
        Top = Centred + (LargeButtons() && Height < 16 ? 2 : 0);
    }
    Info.Bounds.Top = Top;
    Info.Bounds.Bottom = Top + Height;
}

bool TkSkinProvider::CaptionIconShown() const
{
    return LargeButtons() && FShowAppIcon;
}

int TkSkinProvider::CaptionIconWidth() const
{
    if (!CaptionIconShown())
        return 0;
    // A zero width in FTitleIcon means a side derived from the caption height.
    return FTitleIcon.Width() ? FTitleIcon.Width() : IconSideFor(TitleBarHeight());
}

int TkSkinProvider::CaptionIconHeight() const
{
    if (!CaptionIconShown())
        return 0;
    return FTitleIcon.Height() ? FTitleIcon.Height() : IconSideFor(TitleBarHeight());
}

TRect TkSkinProvider::CaptionIconRect() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TRect R;
    R.Left = FrameThicknessX() + (Manager ? Manager->SkinData()->BILeftMargin : 0);
    R.Right = R.Left + CaptionIconWidth();
    // Centred in the caption band in the same way as the buttons.
    R.Top = (TitleBarHeight() + FrameThicknessY() - CaptionIconHeight()) / 2;
    R.Bottom = R.Top + CaptionIconHeight();
    return R;
}

// ---------------------------------------------------------------------------------------
// Geometry

bool TkSkinProvider::FormIsIconic() const
{
    return FForm && FForm->HandleAllocated() && IsIconic(FForm->Handle());
}

uint32_t TkSkinProvider::FormStyleBits() const
{
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    return static_cast<uint32_t>(GetWindowLongA(FForm->Handle(), GWL_STYLE));
}

int TkSkinProvider::FormWidth() const
{
    if (!FForm)
        return 0;
    // An iconic form reports its window rectangle rather than the form's stored width.
    if (!FormIsIconic())
        return FForm->Width();
    RECT R{};
    GetWindowRect(FForm->Handle(), &R);
    return R.right - R.left;
}

bool TkSkinProvider::HasFrame() const
{
    // An MDI child always counts as framed, even with bsNone.
    return FForm && (FForm->BorderStyle() != bsNone || FForm->FormStyle() == fsMDIChild);
}

int TkSkinProvider::TitleBarHeight() const
{
    // Both WS_CAPTION bits must be in the live style; an iconic form always has a caption height.
    bool Caption = HasFrame() && (FormStyleBits() & WS_CAPTION) == WS_CAPTION;
    if (!FormIsIconic() && !Caption)
        return 0;
    TFormBorderStyle Border = FForm->BorderStyle();
    // Tool borders use the small caption metric.
    bool Tool = Border == bsToolWindow || Border == bsSizeToolWin;
    return ProviderMetric(Tool ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The fixed (dialog) frame or the sizing frame; an MDI child's dialog border counts as
// sizing.
bool TkSkinProvider::HasDialogFrame() const
{
    TFormBorderStyle Border = FForm->BorderStyle();
    if (Border == bsSingle || Border == bsToolWindow)
        return true;
    return Border == bsDialog && FForm->FormStyle() != fsMDIChild;
}

int TkSkinProvider::FrameThicknessX() const
{
    if (!HasFrame())
        return 0;
    return ProviderMetric(HasDialogFrame() ? SM_CXDLGFRAME : SM_CXFRAME);
}

int TkSkinProvider::FrameThicknessY() const
{
    if (!HasFrame())
        return 0;
    return ProviderMetric(HasDialogFrame() ? SM_CYDLGFRAME : SM_CYFRAME);
}

int TkSkinProvider::FullFrameX() const
{
    return FrameThicknessX() + (FForm ? FForm->BorderWidth() : 0);
}

int TkSkinProvider::FullFrameY() const
{
    return FrameThicknessY() + (FForm ? FForm->BorderWidth() : 0);
}

int TkSkinProvider::ClientOffsetX() const
{
    if (!FForm)
        return 0;
    // The side frames are taken as equal, so this is half of what is left beside a skinned
    // vertical bar. Example: width 400, client 384 and no bar give 8.
    return (FForm->Width() - FForm->ClientWidth() - SkinnedBarSize(SB_VERT)) / 2;
}

int TkSkinProvider::ClientOffsetY() const
{
    if (!FForm)
        return 0;
    // Everything above the client. Example: height 300, client 250, frame 4 and BorderWidth 0 with
    // no bar give 46; without a caption the bottom frame is not subtracted.
    int BottomFrame = TitleBarHeight() > 0 ? FullFrameY() : 0;
    return FForm->Height() - FForm->ClientHeight() - BottomFrame - SkinnedBarSize(SB_HORZ);
}

int TkSkinProvider::SkinnedBarSize(int Kind) const
{
    // A detached scroll subclass counts as no bar.
    const TskScrollBar* Bar = FScrollWnd && !FScrollWnd->Detached ? FScrollWnd->Bar(Kind) : nullptr;
    return Bar && Bar->Visible ? GetScrollBarMetric(Bar, 1, false) : 0;
}

void TkSkinProvider::SyncScrollSubclass()
{
    // Only an auto-scrolling form with a live window gets skinned scroll bars.
    if (!FForm || IsDestroying(FForm) || !FForm->HandleAllocated() || !FForm->AutoScroll())
        return;
    UpdateScrollWnd(FSkinData.get(), FScrollWnd);
}

void TkSkinProvider::FreeScrollSubclass()
{
    if (FScrollWnd)
        FreeAndNil(FScrollWnd);
}

// ---------------------------------------------------------------------------------------
// Window region

void TkSkinProvider::UpdateFrameAreas()
{
    // FFrameAreas lists the rectangles cut out of the window region: the parts AddMaskRegionParts
    // finds in the border image's top and bottom rows and in the title's BORDERSMASK.
    FFrameAreas.clear();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!FForm || !Manager)
        return;
    const int Width = FormWidth();
    if (Manager->IsValidImgIndex(FSkinData->BorderIndex)) {
        const TkMaskData& Border = Manager->Images()[static_cast<size_t>(FSkinData->BorderIndex)];
        AddMaskRegionParts(FFrameAreas, Width, Border, 0, false);
        // The bottom row starts WB pixels above the bottom of the form.
        AddMaskRegionParts(FFrameAreas, Width, Border, FForm->Height() - Border.WB, true);
    }
    const std::string Title = TitleSection();
    const int TitleBorder = Manager->GetMaskIndex(Manager->GetSkinIndex(Title), Title, "BORDERSMASK");
    if (Manager->IsValidImgIndex(TitleBorder))
        AddMaskRegionParts(FFrameAreas, Width, Manager->Images()[static_cast<size_t>(TitleBorder)], 0, false);
}

void TkSkinProvider::UpdateWindowRegion()
{
    // The region is never changed during a menu loop.
    if (!FDrawNonClientArea || !FForm || !FForm->HandleAllocated() || FInMenuLoop)
        return;
    HWND Wnd = FForm->Handle();
    const bool Zoomed = IsZoomed(Wnd) != 0;
    HRGN Region = nullptr;
    const TSizeConstraints* Limits = FForm->Constraints();
    // A maximised top-level form without size limits is clipped to the rectangle inside its frame
    // instead of the skin's shape.
    if (Zoomed && FForm->FormStyle() != fsMDIChild && Limits->MaxWidth() == 0 && Limits->MaxHeight() == 0)
        Region = CreateRectRgn(FrameThicknessX(), FrameThicknessY(), FormWidth() - FrameThicknessX(),
                               FForm->Height() - FrameThicknessY());
    else
        Region = MakeWindowRegion(0, 0);
    // FRegionBusy lets the WM_WINDOWPOSCHANGING that SetWindowRgn causes pass without snapping,
    // and keeps HandleNCPaint from starting another region meanwhile.
    FRegionBusy = true;
    // Once SetWindowRgn succeeds the system owns the region; FALSE skips the immediate redraw.
    SetWindowRgn(Wnd, Region, FALSE);
    FRegionBusy = false;
    FRegionStale = false;
    // The size, zoom and iconic state saved here let RegionStale tell whether the region still
    // fits the window.
    FRegionSize = TPoint{FormWidth(), FForm->Height()};
    FRegionZoomed = Zoomed;
    FRegionIconic = FormIsIconic();
}

bool TkSkinProvider::RegionStale() const
{
    if (FRegionStale || !FForm || !FForm->HandleAllocated())
        return true;
    HWND Wnd = FForm->Handle();
    return FRegionSize != TPoint{FormWidth(), FForm->Height()} || FRegionZoomed != (IsZoomed(Wnd) != 0) ||
           FRegionIconic != FormIsIconic();
}

// ---------------------------------------------------------------------------------------
// Non-client painting

int TkSkinProvider::HeaderHeight() const
{
    if (!FForm)
        return 0;
    // Everything above the client except the bottom frame. Example: height 300, client 250, frame
    // 4, BorderWidth 2 and no bar give 300-250-6, that is 44.
    int Height = FForm->Height() - FForm->ClientHeight();
    if (TitleBarHeight() > 0)
        Height -= FrameThicknessY() + FForm->BorderWidth();
    Height = std::max(Height - SkinnedBarSize(SB_HORZ), 0);
    // An iconic form adds one frame thickness, matching its shorter image.
    return FormIsIconic() ? Height + FrameThicknessY() : Height;
}

int TkSkinProvider::MenuBarHeight() const
{
    return FForm && FForm->Menu() ? ProviderMetric(SM_CYMENU) - 1 : 0;
}

bool TkSkinProvider::HasMenuBar() const
{
    // Dialog borders and MDI children never have a bar of their own.
    if (!FForm || FForm->BorderStyle() == bsDialog || FForm->FormStyle() == fsMDIChild || !FForm->Menu())
        return false;
    const auto AnyVisible = [](TMenuItem* Items) {
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->Visible())
                return true;
        return false;
    };
    if (AnyVisible(FForm->Menu()->Items()))
        return true;
    // The active child's menu joins the MDI parent's line.
    TForm* Child = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    return Child && Child->Menu() && AnyVisible(Child->Menu()->Items());
}

int TkSkinProvider::MenuBarLines() const
{
    // Counted lazily: -1 asks for a recount, which handlers set whenever width, skin or menu
    // changes.
    if (FMenuLineCount < 0)
        FMenuLineCount = FMenuLine ? FMenuLine->CountLines() : 1;
    return FMenuLineCount;
}

void TkSkinProvider::RedrawMenuItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State)
{
    if (FMenuLine)
        FMenuLine->RedrawItem(Item, R, State);
}

TRect TkSkinProvider::MDIAreaRect() const
{
    const int Menu = HasMenuBar() ? MenuBarLines() * MenuBarHeight() : 0;
    const int BW = FForm->BorderWidth();
    // Inside the frame, less the controls aligned left, right and bottom, and below the caption
    // and the menu lines.
    return TRect{ControlsSizeByAlign(FForm, alLeft, false) + FullFrameX(),
                 2 * FrameThicknessY() + TitleBarHeight() + Menu + BW - 2,
                 FForm->Width() - FullFrameX() - ControlsSizeByAlign(FForm, alRight, false),
                 FForm->Height() - FullFrameY() - ControlsSizeByAlign(FForm, alBottom, false)};
}

void TkSkinProvider::PaintMDIArea()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = Manager->GetSkinIndex("MDIAREA");
    // A skin without MDIAREA leaves that area as the image already has it.
    if (!Manager->IsValidSkinIndex(Index))
        return;
    PaintSkinItemToDC(Index, "MDIAREA", EmptyCacheInfo, true, 0, MDIAreaRect(), TPoint{0, 0},
                      FSkinData->CacheBmp->Canvas()->Handle(), Manager);
}

bool TkSkinProvider::CacheSizeStale() const
{
    const TBitmap* Cache = FSkinData->CacheBmp.get();
    return !Cache || Cache->Width() != FormWidth() || Cache->Height() != FForm->Height();
}

TColor TkSkinProvider::ClientFillColor() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // The section's hot colour shows while the form is active and its normal colour otherwise; an
    // unskinned form or a custom colour uses the form's colour.
    if (FSkinData->Skinned() && !FSkinData->CustomColor() && Manager->IsValidSkinIndex(FSkinData->SkinIndex)) {
        const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(FSkinData->SkinIndex)];
        return FFormActive ? Section.HotColor : Section.Color;
    }
    return ColorToRGB(FForm->Color());
}

bool TkSkinProvider::SingleStateBorder() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = FSkinData->BorderIndex;
    // A border with one state looks the same active or inactive, so the saved title strip can be
    // reused; a form with no border counts as single-state.
    return Index < 0 || !Manager->IsValidImgIndex(Index) ||
           Manager->Images()[static_cast<size_t>(Index)].ImageCount == 1;
}

void TkSkinProvider::RenderNonClient()
{
    if (!FForm || !FSkinData->GetSkinManager() || FForm->ControlState().Contains(csCreating))
        return;
    // The image is made on first need.
    if (!FSkinData->CacheBmp) {
        FSkinData->InitCacheBmp();
        FSkinData->UpdateSimpleBgFlag(false);
    }
    // The caption and buttons of a maximised child being shown are not known yet.
    if (FTitleCacheStale && ShowingMaximisedChild())
        return;
    // Only a stale background rebuilds; when only the caption changed and the border has one
    // state, TitleFromCache does the cheaper work.
    if (FSkinData->BGChanged && !TitleFromCache())
        RebuildWindowImage();
    // Both flags are cleared even when nothing was painted, for example without a valid skin
    // section.
    FSkinData->BGChanged = false;
    FSkinData->Updating = false;
}

// Only the caption changed: the saved title area is put back and the title drawn over it.
bool TkSkinProvider::TitleFromCache()
{
    TBitmap* Cache = FSkinData->CacheBmp.get();
    // The strip is reused only if nothing made it stale, the border has one state and the image
    // still has the form's width and height.
    if (FTitleCacheStale || !SingleStateBorder() || !FTitleCache || FTitleCache->Width() != FormWidth() ||
        Cache->Height() != FForm->Height() || TitleBarHeight() == 0)
        return false;
    // Without frame drawing no title is needed, but the method still reports the image as handled.
    if (FDrawNonClientArea) {
        BitBlt(Cache->Canvas()->Handle(), 0, 0, FTitleCache->Width(), FTitleCache->Height(),
               FTitleCache->Canvas()->Handle(), 0, 0, SRCCOPY);
        PaintTitle(TRect{0, 0, FormWidth(), FrameThicknessY() + TitleBarHeight()});
    }
    return true;
}

void TkSkinProvider::RebuildWindowImage()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    const int Width = FormWidth();
    const int TitleBottom = FrameThicknessY() + TitleBarHeight();
    const bool Iconic = FormIsIconic();
    // An iconic form's image holds only the caption strip plus one row.
    Cache->SetSize(Width, Iconic ? TitleBottom + 1 : FForm->Height());
    const TRect Whole{0, 0, Width, Cache->Height()};
    const int State = FFormActive ? 1 : 0;
    TskCacheInfo NoParent = EmptyCacheInfo;
    if (Manager->IsValidSkinIndex(FSkinData->SkinIndex)) {
        // A simple background fills the caption and menu band with the fill colour and paints only
        // the border. A framed form paints the full section, an unframed one just the section's
        // background.
        if (FSkinData->SkinStateFlags & ssSimpleBg) {
            const int MenuLines = HasMenuBar() ? MenuBarLines() * MenuBarHeight() : 0;
            FillDC(Cache->Canvas()->Handle(), TRect{0, 0, Width, TitleBarHeight() + FullFrameX() + MenuLines + 1},
                   ClientFillColor());
            TRect Inner = Whole;
            PaintControlBorder(Cache->Canvas()->Handle(), Whole, FullFrameX(), FSkinData.get(), State, Inner);
            // The border painter sizes the image to the form, which for an iconic form is
            // its restored size; the image is cut back to the caption.
            Cache->SetSize(Whole.Width(), Whole.Height());
        } else if (HasFrame()) {
            PaintControlItem(FSkinData.get(), NoParent, true, State, Whole, TPoint{0, 0}, Cache, false);
        } else {
            PaintSectionBg(FSkinData->SkinIndex, FSkinData->SkinSection(), NoParent, State, Whole, TPoint{0, 0}, Cache,
                           Manager, FSkinData->TextureIndex, FSkinData->HotTextureIndex, TransparentColor);
        }
    }
    // The grip is added to the image only when children take their background from it.
    if (GripShown() && FSkinData->ParentDependent() && !Iconic) {
        FSkinData->BGChanged = false;
        PaintGripImage(Cache->Canvas()->Handle());
    }
    // The strip is saved before the menu line, title and buttons are drawn, so it holds only the
    // bare caption background that TitleFromCache draws over.
    if (SingleStateBorder() && (!FTitleCache || FTitleCache->Width() != Width)) {
        FTitleCache.reset(CreateBmp24(Width, TitleBottom));
        BitBlt(FTitleCache->Canvas()->Handle(), 0, 0, Width, TitleBottom, Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    // The menu line paints itself into the image below the caption, and saves its bare band for
    // the MDI buttons.
    if (!Iconic && FMenuLine && HasMenuBar() && MenuBarHeight() > 0)
        FMenuLine->Paint(Cache);
    if (TitleBarHeight() > 0 && FDrawNonClientArea) {
        PaintTitle(Iconic ? Whole : TRect{0, 0, Width, TitleBottom});
        if (IsMDIParent() && FMDIForm && !Iconic)
            PaintMDIArea();
    }
    FTitleCacheStale = false;
    // The form's own OnPaint drawing is added last, so it lies over the finished frame.
    PaintFormIntoImage(Cache);
}

bool TkSkinProvider::ShowingMaximisedChild() const
{
    TForm* Active = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    return Active && Active->WindowState() == wsMaximized && Active->FormState().Contains(fsShowing);
}

// What the form's OnPaint draws is part of an image that children take their background
// from.
void TkSkinProvider::PaintFormIntoImage(TBitmap* Cache)
{
    // The form's canvas must be a control canvas; it is pointed at the image's DC for the call.
    auto* Canvas = dynamic_cast<TControlCanvas*>(FForm->Canvas());
    if (!FForm->OnPaint || !Canvas || !FSkinData->ParentDependent())
        return;
    HDC DC = Cache->Canvas()->Handle();
    const int Saved = SaveDC(DC);
    // The viewport is shifted by the client offset, so OnPaint's client coordinates land on the
    // client part of the image.
    OffsetViewportOrgEx(DC, ClientOffsetX(), ClientOffsetY(), nullptr);
    try {
        TCanvasOnDC OnDC(Canvas, DC);
        Fire(FForm->OnPaint, FForm);
    } catch (...) {
        RestoreDC(DC, Saved);
        throw;
    }
    RestoreDC(DC, Saved);
}

// The title section, the caption icon, the caption buttons and the caption text.
void TkSkinProvider::PaintTitle(const TRect& TitleRect)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    const std::string Section = TitleSection();
    // Anything the title draws over takes its background from the image at the client's offset.
    const TskCacheInfo Behind = MakeCacheInfo(Cache, ClientOffsetX(), ClientOffsetY());
    PaintSkinItem(Manager->GetSkinIndex(Section), Section, Behind, true, FFormActive ? 1 : 0, TitleRect, TPoint{0, 0},
                  Cache, Manager, -1, -1);
    PaintCaptionIcon(Cache);
    // The strip behind the buttons is saved after the section and icon are drawn and before the
    // buttons, so RedrawCaptionButton can restore it.
    SaveButtonStrip(true);
    PaintCaptionButtons(Cache);
    PaintCaptionText(Cache);
}

void TkSkinProvider::PaintCaptionIcon(TBitmap* Cache)
{
    if (!CaptionIconShown() || CaptionIconWidth() == 0)
        return;
    const TRect R = CaptionIconRect();
    TBitmap* Glyph = FTitleIcon.Glyph();
    // A glyph is stretched to the icon's size; otherwise the form's icon is drawn, else the
    // system's application icon.
    if (!Glyph->Empty()) {
        // The glyph's own icon: key-coloured pixels stay the caption's.
        Glyph->SetTransparent(true);
        Glyph->SetTransparentColor(clFuchsia);
        // A glyph without a set size takes a side derived from the header height less 2.
        const int Side = IconSideFor(HeaderHeight() - 2);
        const int Width = FTitleIcon.Width() ? FTitleIcon.Width() : Side;
        const int Height = FTitleIcon.Height() ? FTitleIcon.Height() : Side;
        Cache->Canvas()->StretchDraw(TRect{R.Left, R.Top, R.Left + Width, R.Top + Height}, Glyph);
        return;
    }
    HICON Icon = FForm->Icon() ? FForm->Icon()->Handle() : nullptr;
    if (!Icon)
        Icon = LoadIconA(nullptr, IDI_APPLICATION);
    DrawIconEx(Cache->Canvas()->Handle(), R.Left, R.Top, Icon, R.Width(), R.Height(), 0, nullptr, DI_NORMAL);
}

// Each placed button in its look; faded while the form is inactive or the button disabled.
void TkSkinProvider::PaintCaptionButtons(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // Placing first keeps the bounds in step with the current width and window state.
    PlaceCaptionButtons();
    const TskCacheInfo Behind = MakeCacheInfo(Cache, 0, 0);
    const auto Paint = [&](const TkCaptionBtnInfo& Info, int Image, bool Enabled) {
        // A negative Look hides the button; an image that is not valid skips it.
        if (Info.Look < 0 || !Manager->IsValidImgIndex(Image))
            return;
        // Mode 1 paints the active look; an inactive form or a disabled button uses 0.
        const int Mode = FFormActive && Enabled ? 1 : 0;
        PaintGlyphMask(Cache, TPoint{Info.Bounds.Left, Info.Bounds.Top}, Info.Look, Mode,
                       Manager->Images()[static_cast<size_t>(Image)], Behind);
    };
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        Paint(FButtons[sbClose], FButtons[sbClose].ImageIdx, true);
        const bool Zoomed = FForm->WindowState() == wsMaximized;
        // A maximised form shows the restore image on the maximise button, enabled by CanRestore.
        if (FSystemMenu->ShowsMaximize())
            Paint(FButtons[sbMax], Zoomed ? RestoreImage() : FButtons[sbMax].ImageIdx,
                  Zoomed ? FSystemMenu->CanRestore() : FSystemMenu->CanMaximize());
        if (FSystemMenu->ShowsMinimize())
            Paint(FButtons[sbMin], FButtons[sbMin].ImageIdx, FSystemMenu->CanMinimize());
        if (FForm->BorderIcons().Contains(biHelp))
            Paint(FButtons[sbHelp], FButtons[sbHelp].ImageIdx, true);
    }
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        TkTitleButton& Button = *FTitleButtons.Items(I);
        Paint(Button.Info, Button.Info.ImageIdx, Button.Enabled());
        TBitmap* Glyph = Button.Glyph();
        if (Glyph->Empty())
            continue;
        const TRect& B = Button.Info.Bounds;
        // The glyph is made 24-bit before the copy; its bottom-left pixel's colour is passed as
        // the colour to leave out.
        Glyph->SetPixelFormat(pf24bit);
        // Centred in the button. Example: a button 21 wide and a glyph 16 wide give left + 2.
        CopyTransBitmap(Cache, Glyph, B.Left + (B.Width() - Glyph->Width()) / 2,
                        B.Top + (B.Height() - Glyph->Height()) / 2, Glyph->Canvas()->Pixels(0, Glyph->Height() - 1));
    }
}

void TkSkinProvider::PaintCaptionText(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TCanvas* Canvas = Cache->Canvas();
    // The form's font in bold, at the height of the system's caption font; 0 when the metrics
    // cannot be read.
    Canvas->Font()->Assign(FForm->Font());
    auto Style = Canvas->Font()->Style();
    Style.Include(fsBold);
    Canvas->Font()->SetStyle(Style);
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    Canvas->Font()->SetHeight(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)
                                  ? Metrics.lfCaptionFont.lfHeight
                                  : 0);
    // The text runs from the icon, frame and left margin plus 4 pixels to 6 pixels before the
    // button strip.
    TRect R{(CaptionIconShown() ? CaptionIconRect().Width() : 0) + FrameThicknessX() +
                Manager->SkinData()->BILeftMargin + 4,
            FrameThicknessY(), FormWidth() - ButtonStripWidth() - 6, TitleBarHeight()};
    const std::string Caption = FForm->Caption();
    // Nothing is drawn when the band has no room or the caption is empty.
    if (R.Width() <= 0 || R.Height() <= 0 || Caption.empty())
        return;
    const int TextHeight = CanvasTextHeight(Canvas, Caption);
    // Centred by hand in the caption band, so the text rectangle is exactly one text line high.
    R.Top += (R.Height() - TextHeight) / 2;
    R.Bottom = R.Top + TextHeight;
    WriteSectionText(Canvas, Caption, FForm->Enabled(), R,
                     DrawTextFlagsFor(FForm, FCaptionAlignment) | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE |
                         DT_VCENTER,
                     Manager->GetSkinIndex(TitleSection()), FFormActive ? 1 : 0, Manager);
}

int TkSkinProvider::StripLeft() const
{
    // The strip ends one pixel before the image's right edge.
    return FormWidth() - FButtonStrip->Width() - 1;
}

void TkSkinProvider::SaveButtonStrip(bool Full)
{
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!FButtonStrip)
        FButtonStrip.reset(CreateBmp24(0, 0));
    // Wide enough for the buttons, the right frame and 10 more pixels; as high as the whole
    // header.
    FButtonStrip->SetSize(ButtonStripWidth() + FrameThicknessX() + 10, HeaderHeight());
    // Full copies the header including the menu lines; otherwise only the caption and the top
    // frame are copied.
    const int Rows = Full ? FButtonStrip->Height() : TitleBarHeight() + FrameThicknessY();
    BitBlt(FButtonStrip->Canvas()->Handle(), 0, 0, FButtonStrip->Width(), Rows, Cache->Canvas()->Handle(), StripLeft(),
           0, SRCCOPY);
}

TPoint TkSkinProvider::ScreenToWindowPoint(TPoint Screen) const
{
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    return TPoint{Screen.X - Window.left, Screen.Y - Window.top};
}

// The 1-based place, counted from the right, of the button under window column X: the
// system buttons, then the title buttons; 0 for none.
int TkSkinProvider::ButtonOrdinalAt(int X)
{
    int Ordinal = 0;
    const auto Spans = [X](const TkCaptionBtnInfo& Info) { return X >= Info.Bounds.Left && X < Info.Bounds.Right; };
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        // Minimise counts as shown for an iconic form, as in HitTestAt.
        const bool Shown[] = {true, FSystemMenu->ShowsMaximize(), FSystemMenu->ShowsMinimize() || FormIsIconic(),
                              FForm->BorderIcons().Contains(biHelp)};
        const TSysButton Order[] = {sbClose, sbMax, sbMin, sbHelp};
        // Hidden system buttons take no ordinal, so with maximise hidden, minimise is 2.
        for (int I = 0; I < 4; ++I) {
            if (!Shown[I])
                continue;
            ++Ordinal;
            if (Spans(FButtons[Order[I]]))
                return Ordinal;
        }
    }
    // Title buttons go on counting after the system buttons. Example: with close, maximise and
    // minimise shown, the first title button is 4.
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        ++Ordinal;
        if (Spans(FTitleButtons.Items(I)->Info))
            return Ordinal;
    }
    return 0;
}

int TkSkinProvider::HitTestAt(TPoint Screen)
{
    // Before the skin is attached there are no buttons to hit, so the answer is 0.
    if (!FSystemMenu)
        return 0;
    const TPoint P = ScreenToWindowPoint(Screen);
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Height = CaptionButtonHeight();
    // BIVALIGN 1 with large buttons puts the band at row 1; otherwise it is centred in the caption
    // like the buttons.
    int BandTop = 1;
    if (!(Manager->SkinData()->BIVAlign == 1 && LargeButtons()))
        BandTop = (TitleBarHeight() + FrameThicknessY() - Height) / 2;
    if (P.Y >= BandTop && P.Y <= BandTop + Height) {
        // The left end of the band, over the icon's width, is the system menu.
        if (P.X >= FrameThicknessX() && P.X <= FrameThicknessX() + CaptionIconRect().Width())
            return HTSYSMENU;
        const TkSystemMenu& Rules = *FSystemMenu;
        const bool MinShown = Rules.ShowsMinimize() || FormIsIconic();
        const bool Help = FForm->BorderIcons().Contains(biHelp);
        // Group is the number of system buttons shown; ordinals above it are title buttons.
        int Group = 0;
        if (Rules.ShowsClose())
            Group = 1 + (Rules.ShowsMaximize() ? 1 : 0) + (MinShown ? 1 : 0) + (Help ? 1 : 0);
        const int N = ButtonOrdinalAt(P.X);
        int Code = HTCAPTION;
        // N-Group-1 is the title button's index. Example: Group 3 and N 5 give title button 1,
        // which answers only if it is enabled.
        if (N == 0 || N > Group) {
            const int Index = N - Group - 1;
            if (N > 0 && Index < FTitleButtons.Count() && FTitleButtons.Items(Index)->Enabled())
                Code = TitleButtonHitBase + Index;
        } else if (N == 1) {
            Code = Rules.ShowsClose() ? HTCLOSE : HTCAPTION;
        } else if (N == 2) {
            if (Rules.ShowsMaximize())
                Code = Rules.CanMaximize() || (Rules.CanRestore() && !FormIsIconic()) ? HTMAXBUTTON : HTCAPTION;
            else if (MinShown)
                Code = Rules.CanMinimize() ? HTMINBUTTON : HTCAPTION;
            else if (Help)
                Code = HTHELP;
        } else if (N == 3) {
            if (MinShown)
                Code = FormIsIconic() || Rules.CanMinimize() ? HTMINBUTTON : HTCAPTION;
            else if (Help)
                Code = HTHELP;
        } else if (N == 4 && Help && Rules.ShowsMaximize()) {
            Code = HTHELP;
        }
        // A hit on a real button also makes it hot.
        if (Code != HTCAPTION) {
            SetHotButton(Code, true);
            return Code;
        }
        return HTCAPTION;
    }
    // The size grip sizes the window from its bottom-right corner.
    TkSkinManager* GripManager = FSkinData->GetSkinManager();
    // The grip reaches from its image position to the window's bottom-right corner.
    if (FGripMode == gmRightBottom && GripManager->IsValidImgIndex(GripImage())) {
        const TPoint Grip = GripImagePos();
        if (P.X >= Grip.X && P.Y >= Grip.Y) {
            SetHotButton(0, true);
            return HTBOTTOMRIGHT;
        }
    }
    // The MDI buttons on the menu line are tested by the bounds they were last painted at.
    if (MDIButtonsShown())
        for (const int Code : {HTMDICLOSE, HTMDIRESTORE, HTMDIMINIMIZE}) {
            const TRect& B = CaptionButton(Code)->Bounds;
            if (P.X >= B.Left && P.X < B.Right && P.Y >= B.Top && P.Y < B.Bottom) {
                SetHotButton(Code, true);
                return Code;
            }
        }
    SetHotButton(0, true);
    // A maximised form answers HTTRANSPARENT near its edges.
    if (FForm->WindowState() == wsMaximized && LeaveIfOutside(Screen))
        return HTTRANSPARENT;
    return 0;
}

bool TkSkinProvider::LeaveIfOutside(TPoint Screen)
{
    const TPoint P = ScreenToWindowPoint(Screen);
    // Inside means at least 2 pixels from the top and left and 4 from the right and bottom; being
    // outside also clears the hot button.
    const TRect Inside{2, 2, FForm->Width() - 4, FForm->Height() - 4};
    if (P.X >= Inside.Left && P.X < Inside.Right && P.Y >= Inside.Top && P.Y < Inside.Bottom)
        return false;
    SetHotButton(0, true);
    return true;
}

void TkSkinProvider::NcHitTest(TMessage& Message)
{
    // Only a frame the provider draws, with a caption, gets its own hit testing.
    if (TitleBarHeight() == 0 || !FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    const TPoint Screen{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
    const int Code = HitTestAt(Screen);
    // Caption and nowhere go to the form's procedure, which then decides between border and
    // client.
    if (Code == HTNOWHERE || Code == HTCAPTION) {
        FSavedWndProc(Message);
        SetHotButton(0, true);
        return;
    }
    // Button codes, the grip corner and HTTRANSPARENT are answered directly.
    Message.Result = Code;
}

void TkSkinProvider::NcButtonDown(TMessage& Message)
{
    const int Code = static_cast<int>(Message.WParam);
    if (!FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    switch (Code) {
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    // A press only marks the button; the action waits for the release in NcButtonUp.
    case HTHELP: SetPressedButton(Code); return;
    case HTMDICLOSE:
    case HTMDIRESTORE:
    case HTMDIMINIMIZE:
        // The maximised child's own rules decide whether its buttons act.
        if (const TkSystemMenu* Child = MDIChildProvider ? MDIChildProvider->FSystemMenu : nullptr) {
            // A minimise or restore that the child does not allow is ignored, with no change of
            // look.
            if ((Code == HTMDIMINIMIZE && !Child->CanMinimize()) || (Code == HTMDIRESTORE && !Child->CanRestore()))
                return;
        }
        SetPressedButton(Code);
        return;
    case HTSYSMENU:
        SetHotButton(0, true);
        // A press on the icon opens the skinned system menu below it at once.
        ShowSkinSystemMenuBelowIcon();
        return;
    default: break;
    }
    const int Index = Code - TitleButtonHitBase;
    if (Index >= 0 && Index < FTitleButtons.Count()) {
        SetPressedButton(Code);
        TkTitleButton* Button = FTitleButtons.Items(Index);
        // The title button's OnMouseDown gets no sender and the screen coordinates from LParam.
        if (Button->OnMouseDown)
            Button->OnMouseDown(nullptr, mbLeft, TShiftState{}, static_cast<int16_t>(LOWORD(Message.LParam)),
                                static_cast<int16_t>(HIWORD(Message.LParam)));
        return;
    }
    SetHotButton(0, true);
    // The outline takes the place of the system's own move and size loop.
    const bool Border = Code >= HTLEFT && Code <= HTBOTTOMRIGHT;
    if (FResizeMode == rmBorder && (Code == HTCAPTION || Border)) {
        // Capture makes the following moves and the release arrive as client messages, which
        // DispatchSkinned sends to the outline.
        SetCapture(FForm->Handle());
        BeginOutlineDrag(static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam)),
                         !Border, Code);
        return;
    }
    FSavedWndProc(Message);
}

// A release acts only on the button whose press is still recorded.
void TkSkinProvider::NcButtonUp(TMessage& Message)
{
    const int Code = static_cast<int>(Message.WParam);
    if (!FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    HWND Wnd = FForm->Handle();
    const TkSystemMenu* Rules = FSystemMenu;
    switch (Code) {
    case HTCLOSE:
        // Close acts only after a press on it.
        if (PressedFlag) {
            FButtons[sbClose].Look = 0;
            SendMessageA(Wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return;
    case HTMINBUTTON:
        SetHotButton(0, true);
        // A release without a press here goes to the form's procedure.
        if (!PressedFlag) {
            FSavedWndProc(Message);
            return;
        }
        // The same button restores an iconic form.
        SendMessageA(Wnd, WM_SYSCOMMAND, FormIsIconic() ? SC_RESTORE : SC_MINIMIZE, 0);
        FSkinData->BGChanged = true;
        return;
    case HTMAXBUTTON: {
        const bool Zoomed = FForm->WindowState() == wsMaximized;
        // When neither maximise nor restore is allowed, the release is ignored entirely.
        if (!Rules || !(Rules->CanMaximize() || (Zoomed && Rules->CanRestore())))
            return;
        // PressedFlag is read before SetHotButton, which clears it.
        const bool Pressed = PressedFlag;
        SetHotButton(0, true);
        if (!Pressed) {
            FSavedWndProc(Message);
            return;
        }
        SendMessageA(Wnd, WM_SYSCOMMAND, Zoomed ? SC_RESTORE : SC_MAXIMIZE, 0);
        // The system menu's items follow the new window state.
        FSystemMenu->RefreshItems(false);
        return;
    }
    case HTHELP:
        if (PressedFlag)
            SendMessageA(Wnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        SetHotButton(0, true);
        return;
    case HTMDICLOSE:
    case HTMDIRESTORE:
    case HTMDIMINIMIZE: {
        TForm* Child = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
        // Without a press or an active child nothing happens; the close button keeps its hot look.
        if (!PressedFlag || !Child) {
            if (Code != HTMDICLOSE)
                SetHotButton(0, true);
            return;
        }
        if (Code == HTMDICLOSE) {
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (Code == HTMDIRESTORE) {
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        } else {
            FSkinData->BeginUpdate();
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        SetHotButton(0, true);
        return;
    }
    default: break;
    }
    const int Index = Code - TitleButtonHitBase;
    if (Index >= 0 && Index < FTitleButtons.Count()) {
        TkTitleButton* Button = FTitleButtons.Items(Index);
        // OnMouseUp fires only when the press was on this button.
        if (PressedFlag && Button->OnMouseUp)
            Button->OnMouseUp(nullptr, mbLeft, TShiftState{}, static_cast<int16_t>(LOWORD(Message.LParam)),
                              static_cast<int16_t>(HIWORD(Message.LParam)));
        SetHotButton(0, true);
        return;
    }
    // Otherwise the release ends an outline drag and moves or sizes the window to it.
    if (FResizeMode == rmBorder && Outline.Active && FForm->WindowState() != wsMaximized) {
        EndOutlineDrag();
        return;
    }
    FSavedWndProc(Message);
}

void TkSkinProvider::ShowSkinSystemMenuBelowIcon()
{
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    // Opens at the icon's bottom-left corner, in screen coordinates.
    ShowSkinSystemMenu(Window.left + FrameThicknessX(), Window.top + FullFrameY() + CaptionIconRect().Height());
}

void TkSkinProvider::SysCommand(TMessage& Message)
{
    // The low four bits of WParam are the system's own and are masked off before comparing.
    const uintptr_t Command = Message.WParam & 0xFFF0;
    if ((Message.WParam & 0xFFFF) == 0xF012)
        FForm->Repaint();
    // MDI children and MDI parents have their own handling and never reach the code below.
    if (IsMDIChild()) {
        MDIChildSysCommand(Message);
        return;
    }
    if (IsMDIParent()) {
        MDIParentSysCommand(Message);
        return;
    }
    // Alt+Space: the system has no menu of its own to open while the provider draws the frame.
    if (Command == SC_KEYMENU && Message.LParam == ' ' && FHasSysMenu && HasFrame()) {
        ShowSkinSystemMenuBelowIcon();
        return;
    }
    // The command runs first; the image adjustments follow.
    FSavedWndProc(Message);
    HWND Wnd = FForm->Handle();
    switch (Command) {
    case SC_MINIMIZE:
        // A minimised form shrinks its image to size 0, so the image is built again at the next
        // paint.
        if (FSkinData->CacheBmp)
            FSkinData->CacheBmp->SetSize(0, 0);
        return;
    case SC_MAXIMIZE:
    case SC_RESTORE:
        // The maximise button's hot look goes with the old state.
        if (FSystemMenu && FSystemMenu->ShowsMaximize())
            FHotButtonHT = HTMAXBUTTON;
        // FHotButtonHT was just set to maximise, so this call clears maximise's hot look and
        // repaints it.
        SetHotButton(0, true);
        if (Command != SC_RESTORE || !FForm->HandleAllocated())
            return;
        FSkinData->BGChanged = true;
        // An unframed form loses its region; a framed one repaints its frame.
        if (!HasFrame())
            SetWindowRgn(Wnd, nullptr, TRUE);
        else
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return;
    default: return;
    }
}

// A double click on the caption maximises or restores, one on the icon closes; the system
// sees neither.
void TkSkinProvider::NcDoubleClick(TMessage& Message)
{
    // A double click ends any outline drag still running.
    if (Outline.Active)
        EndOutlineDrag();
    Message.Result = 0;
    if (Message.WParam == HTSYSMENU) {
        FForm->Close();
        return;
    }
    if (Message.WParam != HTCAPTION || !FSystemMenu)
        return;
    const bool CanSwitch = FSystemMenu->ShowsClose() && (FSystemMenu->CanMaximize() || FSystemMenu->CanRestore());
    // The caption switches state only when close shows and maximise or restore is allowed; an
    // unframed iconic form may always restore.
    if (!CanSwitch && !(!HasFrame() && FormIsIconic()))
        return;
    // A maximised or iconic form restores; any other form maximises.
    const bool Restore = FForm->WindowState() == wsMaximized || FormIsIconic();
    SendMessageA(FForm->Handle(), WM_SYSCOMMAND, Restore ? SC_RESTORE : SC_MAXIMIZE, 0);
    FSystemMenu->RefreshItems(false);
}

void TkSkinProvider::BeginOutlineDrag(int X, int Y, bool Moving, int DragHT)
{
    Outline.Active = true;
    Outline.Moving = Moving;
    Outline.DragHT = DragHT;
    Outline.FirstMove = true;
    Outline.Start = TPoint{X, Y};
    // Drawn on the desktop's window DC, so the outline shows over every window.
    Outline.Desktop = GetDesktopWindow();
    Outline.DC = GetWindowDC(Outline.Desktop);
    Outline.SavedDC = SaveDC(Outline.DC);
    // The first outline is drawn at the window's own rectangle below.
    SetROP2(Outline.DC, R2_NOT);
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    Outline.R = TRect{Window.left, Window.top, Window.right, Window.bottom};
    // Minimum sizes come from the form's constraints.
    Outline.MinWidth = FForm->Constraints()->MinWidth();
    Outline.MinHeight = FForm->Constraints()->MinHeight();
    DrawOutline();
}

// Drawn twice at one place, the inverted outline is gone again.
void TkSkinProvider::DrawOutline() const
{
    const TRect& R = Outline.R;
    // Right and bottom are exclusive, so the last pixel is at R-1; the fifth point closes the
    // rectangle.
    const POINT Corners[] = {
        {R.Left, R.Top}, {R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1}, {R.Left, R.Bottom - 1}, {R.Left, R.Top}};
    Polyline(Outline.DC, Corners, 5);
}

void TkSkinProvider::DragOutlineTo(int X, int Y)
{
    if (!Outline.Active)
        return;
    // The old outline is drawn again to remove it before R changes.
    DrawOutline();
    if (Outline.Moving) {
        // A move shifts the rectangle by the mouse's step since the last move. Example: start
        // (100,50) and now (110,45) move R 10 right and 5 up.
        const int DX = X - Outline.Start.X;
        const int DY = Y - Outline.Start.Y;
        Outline.R = TRect{Outline.R.Left + DX, Outline.R.Top + DY, Outline.R.Right + DX, Outline.R.Bottom + DY};
        Outline.Start = TPoint{X, Y};
        Outline.FirstMove = false;
        DrawOutline();
        return;
    }
    Outline.FirstMove = false;
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    // A size sets the moved edges from the window's real edges plus the whole distance from the
    // press, not a step.
    const int DX = X - Outline.Start.X;
    const int DY = Y - Outline.Start.Y;
    const int HT = Outline.DragHT;
    TRect& R = Outline.R;
    // The left edge stops MinWidth short of the right edge. Example: right 500 and MinWidth 200
    // keep left at 300 or less.
    if (SizesLeft(HT))
        R.Left = std::min<int>(Window.left + DX, R.Right - Outline.MinWidth);
    else if (HT != HTTOP && HT != HTBOTTOM)
        R.Right = std::max<int>(Window.right + DX, R.Left + Outline.MinWidth);
    if (SizesTop(HT))
        R.Top = std::min<int>(Window.top + DY, R.Bottom - Outline.MinHeight);
    else if (HT != HTLEFT && HT != HTRIGHT)
        R.Bottom = std::max<int>(Window.bottom + DY, R.Top + Outline.MinHeight);
    DrawOutline();
}

void TkSkinProvider::EndOutlineDrag()
{
    if (!Outline.Active)
        return;
    // Capture goes first, and Active false keeps later moves from drawing.
    ReleaseCapture();
    Outline.Active = false;
    // The last outline is drawn once more, which removes it.
    DrawOutline();
    RestoreDC(Outline.DC, Outline.SavedDC);
    ReleaseDC(Outline.Desktop, Outline.DC);
    Outline.DC = nullptr;
    // A size that never moved is cancelled.
    if (!Outline.Moving && Outline.FirstMove)
        return;
    const TRect& R = Outline.R;
    // Moves or sizes the window in one step to the final outline.
    MoveWindow(FForm->Handle(), R.Left, R.Top, R.Width(), R.Height(), TRUE);
}

bool TkSkinProvider::OutlineActive() const
{
    return Outline.Active;
}

TRect TkSkinProvider::OutlineRect() const
{
    return Outline.R;
}

void TkSkinProvider::SetHotButton(int HT, bool Repaint)
{
    // Nothing changes when the provider does not draw the frame, or when that button is already
    // hot.
    if (!FDrawNonClientArea || HT == FHotButtonHT)
        return;
    if (TkCaptionBtnInfo* Old = FHotButtonHT ? CaptionButton(FHotButtonHT) : nullptr) {
        Old->Look = 0;
        if (Repaint)
            RedrawCaptionButton(FHotButtonHT);
    }
    FHotButtonHT = HT;
    // Any change of hot button forgets a press, so a release over another button does not act.
    PressedFlag = false;
    if (TkCaptionBtnInfo* New = CaptionButton(HT)) {
        New->Look = 1;
        if (Repaint)
            RedrawCaptionButton(HT);
    }
}

void TkSkinProvider::SetPressedButton(int HT)
{
    // The previous hot button is redrawn plain when another is pressed.
    if (FHotButtonHT != HT) {
        if (TkCaptionBtnInfo* Old = FHotButtonHT ? CaptionButton(FHotButtonHT) : nullptr) {
            Old->Look = 0;
            RedrawCaptionButton(FHotButtonHT);
        }
    }
    const bool Zoomed = FForm->WindowState() == wsMaximized;
    // A maximise button that can neither maximise nor restore is not pressed, and no button stays
    // hot.
    if (HT == HTMAXBUTTON && FSystemMenu && !(FSystemMenu->CanMaximize() || (Zoomed && FSystemMenu->CanRestore()))) {
        FHotButtonHT = 0;
        return;
    }
    FHotButtonHT = HT;
    // The maximised child's restore button looks pressed only when the child may be
    // maximised again.
    const TkSystemMenu* Child = MDIChildProvider ? MDIChildProvider->FSystemMenu : nullptr;
    const bool Shows = HT != HTMDIRESTORE || !Child || Child->CanMaximize();
    if (TkCaptionBtnInfo* New = CaptionButton(HT); New && Shows)
        New->Look = 2;
    // PressedFlag tells NcButtonUp that the release belongs to a press.
    PressedFlag = true;
    RedrawCaptionButton(HT);
}

// Repaints one button in the window image over the saved title, then on the window.
void TkSkinProvider::RedrawCaptionButton(int HT)
{
    TkCaptionBtnInfo* Info = CaptionButton(HT);
    TBitmap* Cache = FSkinData->CacheBmp.get();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const bool MDIButton = HT == HTMDICLOSE || HT == HTMDIRESTORE || HT == HTMDIMINIMIZE;
    // A hidden button (negative Look), a missing image or manager, or a form without a window ends
    // here.
    if (!Info || Info->Look < 0 || !Cache || !Manager || !FForm->HandleAllocated())
        return;
    if (!MDIButton && !FButtonStrip)
        return;
    const TRect B = Info->Bounds;
    // A button that reaches into the icon is not repainted.
    if (CaptionIconRect().Right >= B.Left)
        return;
    if (MDIButton) {
        // The MDI buttons stand on the menu line: its bare band lies behind them.
        if (!FMenuLine || (HT == HTMDIMINIMIZE && !MDIButtonEnabled(HT)))
            return;
        const int BandTop = TitleBarHeight() + FrameThicknessY();
        // Copies the bare menu line from FImage, whose row 0 is the menu band's top.
        BitBlt(Cache->Canvas()->Handle(), B.Left, B.Top, B.Width(), B.Height(), FMenuLine->Image()->Canvas()->Handle(),
               B.Left, B.Top - BandTop, SRCCOPY);
    } else {
        // System and title buttons restore the saved strip, whose column 0 is StripLeft in the
        // image.
        BitBlt(Cache->Canvas()->Handle(), B.Left, B.Top, B.Width(), B.Height(), FButtonStrip->Canvas()->Handle(),
               B.Left - StripLeft(), B.Top, SRCCOPY);
    }
    int Image = MDIButton ? MDIButtonImage(HT) : Info->ImageIdx;
    bool Enabled = MDIButton ? MDIButtonEnabled(HT) : true;
    if (HT == HTMAXBUTTON && FForm->WindowState() == wsMaximized)
        Image = RestoreImage();
    if (HT == HTMAXBUTTON && FSystemMenu)
        Enabled = FForm->WindowState() == wsMaximized ? FSystemMenu->CanRestore() : FSystemMenu->CanMaximize();
    // Title buttons use their own Enabled, indexed from TitleButtonHitBase.
    if (HT >= TitleButtonHitBase)
        Enabled = FTitleButtons.Items(HT - TitleButtonHitBase)->Enabled();
    if (Manager->IsValidImgIndex(Image)) {
        // Faded when disabled, or when plain (Look 0) on an inactive form; hot and pressed looks
        // stay bright.
        const bool Faded = !Enabled || (Info->Look == 0 && !FFormActive);
        PaintGlyphMask(Cache, TPoint{B.Left, B.Top}, Info->Look, Faded ? 0 : 1,
                       Manager->Images()[static_cast<size_t>(Image)], MakeCacheInfo(Cache, 0, 0));
    }
    // Only the button's rectangle is copied to the window.
    HDC DC = GetWindowDC(FForm->Handle());
    const int Saved = SaveDC(DC);
    BitBlt(DC, B.Left, B.Top, B.Width(), B.Height(), Cache->Canvas()->Handle(), B.Left, B.Top, SRCCOPY);
    RestoreDC(DC, Saved);
    ReleaseDC(FForm->Handle(), DC);
}

void TkSkinProvider::HandleNCPaint()
{
    if (!FDrawNonClientArea || !FForm->HandleAllocated())
        return;
    // Once composition is on, outline resizing is switched to standard resizing for good.
    if (FResizeMode == rmBorder && DwmCompositionOn())
        FResizeMode = rmStandard;
    // A child hidden behind a maximised sibling is not painted.
    if (HiddenBehindMaximisedChild())
        return;
    if (!FMenusReady && RefreshMenuBar())
        FMenusReady = true;
    HWND Wnd = FForm->Handle();
    const bool ThickFrame = (FormStyleBits() & WS_THICKFRAME) != 0;
    // The region is rebuilt only when it is stale and not already being set, for framed,
    // thick-framed or iconic forms.
    if (!FRegionBusy && RegionStale() && (HasFrame() || ThickFrame || FormIsIconic())) {
        UpdateFrameAreas();
        UpdateWindowRegion();
    }
    FSkinData->Updating = false;
    HDC DC = GetWindowDC(Wnd);
    const int Saved = SaveDC(DC);
    // Framed, iconic and thin-framed forms copy the frame strips; an unframed thick-frame form
    // copies border strips BorderWidth+3 wide.
    if (HasFrame() || !ThickFrame || FormIsIconic()) {
        CopyFrameToDC(DC);
    } else {
        RenderNonClient();
        TBitmap* Cache = FSkinData->CacheBmp.get();
        BitBltBorderStrips(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0,
                           FForm->BorderWidth() + 3);
    }
    RestoreDC(DC, Saved);
    ReleaseDC(Wnd, DC);
}

// The frame strips around the client area, from the window image.
void TkSkinProvider::CopyFrameToDC(HDC DC)
{
    RenderNonClient();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!Cache)
        return;
    HDC Src = Cache->Canvas()->Handle();
    const int Width = FForm->Width();
    const int Height = FForm->Height();
    const int BW = FForm->BorderWidth();
    // Top is the client's top edge in the image: frame, caption, one row for an iconic form, and
    // the menu lines.
    const int Top = FrameThicknessY() + TitleBarHeight() + (FormIsIconic() ? 1 : 0) +
                    (HasMenuBar() ? MenuBarLines() * MenuBarHeight() : 0);
    // The header comes first, then the left, bottom and right strips; the client part is never
    // copied here.
    BitBlt(DC, 0, 0, Width, HeaderHeight(), Src, 0, 0, SRCCOPY);
    BitBlt(DC, 0, Top + BW, FrameThicknessX() + BW, Cache->Height(), Src, 0, Top + BW, SRCCOPY);
    BitBlt(DC, FullFrameX(), Height - FullFrameY(), Width - FullFrameX(), FullFrameY(), Src, FrameThicknessX() + BW,
           Height - FrameThicknessY() - BW, SRCCOPY);
    BitBlt(DC, Cache->Width() - FrameThicknessX() - BW, Top + BW, FrameThicknessX() + BW, Cache->Height(), Src,
           Cache->Width() - FrameThicknessX() - BW, Top + BW, SRCCOPY);
}

void TkSkinProvider::PaintNonClientNow()
{
    if (FormAnimationRunning || !FForm->HandleAllocated())
        return;
    TkSkinProvider* Target = this;
    // A maximised MDI child's frame is shown by its parent, so the parent's frame is painted
    // instead.
    if (IsMDIChild() && FForm->WindowState() == wsMaximized && MDIFormProvider)
        Target = MDIFormProvider;
    Target->FSkinData->BGChanged = true;
    HWND Wnd = Target->FForm->Handle();
    HDC DC = GetWindowDC(Wnd);
    Target->CopyFrameToDC(DC);
    ReleaseDC(Wnd, DC);
}

HRGN TkSkinProvider::MakeWindowRegion(int X, int Y) const
{
    const int Width = FForm ? FormWidth() : 0;
    const int Height = FForm ? FForm->Height() : 0;
    // Starts from the whole window and removes each frame area; the caller owns the returned
    // region.
    HRGN Region = CreateRectRgn(X, Y, X + Width, Y + Height);
    for (const TRect& Area : FFrameAreas) {
        HRGN Part = CreateRectRgn(X + Area.Left, Y + Area.Top, X + Area.Right, Y + Area.Bottom);
        CombineRgn(Region, Region, Part, RGN_DIFF);
        // Each part is deleted at once; only the combined region stays.
        DeleteObject(Part);
    }
    return Region;
}

// ---------------------------------------------------------------------------------------
// MDI

bool TkSkinProvider::IsMDIChild() const
{
    return FForm && FForm->FormStyle() == fsMDIChild;
}

bool TkSkinProvider::IsMDIParent() const
{
    return FForm && FForm->FormStyle() == fsMDIForm;
}

TCustomForm* TkSkinProvider::MDIParentForm() const
{
    if (!IsMDIChild() || !FForm->HandleAllocated() || !Screen)
        return nullptr;
    // An MDI child's parent window is the MDI client; the form owning that client is looked up
    // among the screen's forms.
    HWND Client = GetParent(FForm->Handle());
    for (int I = 0; Client && I < Screen->CustomFormCount(); ++I) {
        TCustomForm* Form = Screen->CustomForms(I);
        if (Form->FormStyle() == fsMDIForm && Form->ClientHandle() == Client)
            return Form;
    }
    return nullptr;
}

bool TkSkinProvider::HiddenBehindMaximisedChild() const
{
    TCustomForm* Parent = MDIParentForm();
    TForm* Active = Parent ? Parent->ActiveMDIChild() : nullptr;
    return Active && Active != FForm && Active->WindowState() == wsMaximized;
}

void TkSkinProvider::ManageMDIClient(bool Value)
{
    if (!Value) {
        FMDIForm.reset();
        return;
    }
    if (FMDIForm)
        return;
    // The last MDI parent to make its handler becomes MDIFormProvider.
    MDIFormProvider = this;
    FMDIForm.reset(New<TkMDIForm>(this));
    // Connects at once; ParentNotified connects again when the client window is made later.
    FMDIForm->ConnectToClient();
}

bool TkSkinProvider::MDIButtonsShown() const
{
    if (!MDIChildProvider || !IsMDIParent() || !FForm->Menu())
        return false;
    TForm* Active = FForm->ActiveMDIChild();
    // Only a maximised active child with a system menu icon puts its buttons on the parent's menu
    // line, and only once a child provider exists.
    return Active && Active->WindowState() == wsMaximized && Active->BorderIcons().Contains(biSystemMenu);
}

int TkSkinProvider::MDIButtonWidth() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = FButtons[sbMdiClose].ImageIdx;
    if (!Manager || !Manager->IsValidImgIndex(Index))
        return 16;
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(Index)];
    // A bitmap holds three cells across; an image from the master bitmap uses ImageCount, at least
    // 1. Example: a 48-pixel bitmap gives 16.
    return Image.Bmp ? Image.Bmp->Width() / 3 : Image.R.Width() / std::max<int>(Image.ImageCount, 1);
}

int TkSkinProvider::MDIButtonHeight() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = FButtons[sbMdiClose].ImageIdx;
    if (!Manager || !Manager->IsValidImgIndex(Index))
        return 16;
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(Index)];
    return Image.Bmp ? Image.Bmp->Height() / 2 : Image.R.Height() / (Image.MaskType + 1);
}

int TkSkinProvider::MDIButtonImage(int HT) const
{
    const TkCaptionBtnInfo& Info = HT == HTMDICLOSE     ? FButtons[sbMdiClose]
                                   : HT == HTMDIRESTORE ? FButtons[sbMdiRestore]
                                                        : FButtons[sbMdiMin];
    TForm* Child = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    // Only the restore button of a maximised active child changes its image.
    if (HT != HTMDIRESTORE || !Child || Child->WindowState() != wsMaximized)
        return Info.ImageIdx;
    // A maximised child's restore look: GLOBALINFO's small one, else the form section's.
    const int Index = GlobalImage("SICONNORM");
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (Index >= 0 || !Manager)
        return Index;
    return Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), "BICONNORM");
}

bool TkSkinProvider::MDIButtonEnabled(int HT) const
{
    const TkSystemMenu* Child = MDIChildProvider ? MDIChildProvider->FSystemMenu : nullptr;
    // Close always acts, and without a child provider all three buttons act.
    if (!Child || HT == HTMDICLOSE)
        return true;
    return HT == HTMDIRESTORE ? Child->CanRestore() : Child->CanMinimize();
}

void TkSkinProvider::PaintMDIButtons(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Cache || !MDIButtonsShown())
        return;
    const int W = MDIButtonWidth();
    const int H = MDIButtonHeight();
    // Centred in the last menu line. Example: header 60, menu 19 and button 16 give 60-1-16-1,
    // that is 42.
    const int Top = HeaderHeight() - (MenuBarHeight() - H) / 2 - H - 1;
    const int Right = FForm->Width() - FrameThicknessX();
    // Three buttons from right to left, one pixel apart, each W wide.
    const struct {
        int HT;
        int Left;
    } Buttons[] = {{HTMDIMINIMIZE, FormWidth() - FrameThicknessX() - 3 * W - 3},
                   {HTMDIRESTORE, Right - 2 * W - 2},
                   {HTMDICLOSE, Right - W - 1}};
    const TskCacheInfo Behind = MakeCacheInfo(Cache, 0, 0);
    for (const auto& Button : Buttons) {
        TkCaptionBtnInfo* Info = CaptionButton(Button.HT);
        // Bounds are set for every button even when it is not painted, and hit testing reads them.
        Info->Bounds = TRect{Button.Left, Top, Button.Left + W, Top + H};
        const int Image = MDIButtonImage(Button.HT);
        if (Info->Look < 0 || !Manager->IsValidImgIndex(Image))
            continue;
        const int Mode = FFormActive && MDIButtonEnabled(Button.HT) ? 1 : 0;
        PaintGlyphMask(Cache, TPoint{Info->Bounds.Left, Info->Bounds.Top}, Info->Look, Mode,
                       Manager->Images()[static_cast<size_t>(Image)], Behind);
    }
}

void TkSkinProvider::InvalidateNonClient()
{
    FSkinData->BGChanged = true;
    FTitleCacheStale = true;
    FMenuLineCount = -1;
    if (FForm && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void RepaintMDIParent()
{
    TkSkinProvider* Provider = MDIFormProvider;
    if (!Provider || !Provider->FForm || !Provider->FForm->HandleAllocated())
        return;
    TkCommonData* Data = Provider->FSkinData.get();
    // BeginUpdate and EndUpdate bracket only the marking of the caches; the redraws follow after
    // it.
    Data->BeginUpdate();
    if (Provider->FMDIForm)
        Provider->FMDIForm->RepaintFormFrame();
    Data->BGChanged = true;
    Provider->FTitleCacheStale = true;
    Provider->FMenuLineCount = -1;
    Data->EndUpdate();
    // The MDI client is redrawn at once, the frame only invalidated.
    if (HWND Client = Provider->FForm->ClientHandle())
        RedrawWindow(Client, nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE);
    RedrawWindow(Provider->FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TkSkinProvider::LockFormUpdate(bool WithMDI)
{
    // Pairs with UnlockFormUpdate, which undoes the same steps in reverse order.
    FSkinData->BeginUpdate();
    SendMessageA(FForm->Handle(), WM_SETREDRAW, 0, 0);
    TkSkinProvider* Parent = MDIFormProvider;
    // WithMDI also holds the MDI parent, whose frame shows a maximised child.
    if (WithMDI && IsMDIChild() && Parent && Parent != this && Parent->FForm->HandleAllocated()) {
        Parent->FSkinData->BeginUpdate();
        SendMessageA(Parent->FForm->Handle(), WM_SETREDRAW, 0, 0);
    }
}

void TkSkinProvider::UnlockFormUpdate(bool WithMDI)
{
    TkSkinProvider* Parent = MDIFormProvider;
    if (WithMDI && IsMDIChild() && Parent && Parent != this && Parent->FForm->HandleAllocated()) {
        Parent->FSkinData->EndUpdate();
        SendMessageA(Parent->FForm->Handle(), WM_SETREDRAW, 1, 0);
    }
    FSkinData->EndUpdate();
    SendMessageA(FForm->Handle(), WM_SETREDRAW, 1, 0);
}

// WM_MDIACTIVATE and WM_MDIDESTROY: the MDI parent's caption and menu line follow the
// child that is active now.
void TkSkinProvider::MDIChildChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    TkSkinProvider* Parent = MDIFormProvider;
    // Only a child that is not maximised repaints the parent's caption and menu line here.
    if (IsMDIChild() && FForm->WindowState() != wsMaximized && Parent && Parent != this && !IsDestroying(Parent) &&
        Parent->FForm->HandleAllocated()) {
        // The child's menus are rebuilt at its next activation.
        FMenusReady = false;
        Parent->FTitleCacheStale = true;
        Parent->FSkinData->BGChanged = true;
        Parent->FMenuLineCount = -1;
        SendMessageA(Parent->FForm->Handle(), WM_NCPAINT, 0, 0);
    }
    // Any child that gets WM_MDIACTIVATE or WM_MDIDESTROY becomes MDIChildProvider, whatever its
    // state.
    MDIChildProvider = this;
}

// A child window made or destroyed: the adapter takes a new one, every child hears that
// the skin's flags may have changed and the skinned scroll bars read their ranges again.
void TkSkinProvider::ParentNotified(TMessage& Message)
{
    // The low word of WParam is the child event.
    const int Event = LOWORD(Message.WParam);
    FSavedWndProc(Message);
    // The MDI client is made after the form's own window.
    if (Event == WM_CREATE && FMDIForm)
        FMDIForm->ConnectToClient();
    // Nothing more happens while loading, or for events other than create and destroy.
    if ((Event != WM_CREATE && Event != WM_DESTROY) || HasState(this, csLoading) || HasState(FForm, csLoading))
        return;
    if (Event == WM_CREATE && FAdapter)
        FAdapter->AdaptAll(nullptr);
    TMessage Flags{SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1, 0};
    BroadcastToChildControls(FForm, Flags);
    // The skinned scroll bars read their ranges again.
    if (FDrawNonClientArea && FScrollWnd)
        FScrollWnd->UpdateScrollInfo(true);
}

// A windowed control put on the form is taken by the adapter, and it and its children
// read the skin's flags. A control taken off is left alone.
void TkSkinProvider::ControlListChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    auto* Control = reinterpret_cast<TControl*>(Message.WParam);
    // Nothing happens without a control or with a zero LParam.
    if (!Control || Message.LParam == 0)
        return;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        if (FAdapter && FAdapter->IsAdaptable(Windowed))
            FAdapter->AddControl(Windowed);
        TMessage Flags{SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1, 0};
        BroadcastToChildControls(Windowed, Flags);
    }
    // The control itself, windowed or not, is told last.
    Control->Perform(SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1);
}

// A popup item of the main menu that came after the skin is hooked to the skinned painter
// before it is measured, so that it is measured as the skin draws it. The top items are
// the menu line's: it draws them into the window image itself.
void TkSkinProvider::MeasuringMenuItem(TMessage& Message)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const auto* Measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(Message.LParam);
    // Acts only for forms that are not MDI children, with a main menu, skinned popups and an
    // owner-drawn menu item to measure.
    if (!IsMDIChild() && FForm->Menu() && Manager && Manager->SkinableMenus() && Manager->SkinnedPopups() &&
        Measure && Measure->CtlType == ODT_MENU) {
        // The item is found by its command id in the form's main menu.
        TMenuItem* Item = FForm->Menu()->FindItem(Measure->itemID, fkCommand);
        if (Item && !TkSkinableMenus::IsTopLineItem(Item))
            Manager->SkinableMenus()->HookItem(Item, true);
    }
    FSavedWndProc(Message);
}

// A hidden form lets its window image go; it is built anew when the form shows again.
void TkSkinProvider::VisibleChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    // When shown, a form inside a parent gets its children repainted after it.
    if (Message.WParam != 0) {
        if (FForm->Parent())
            RepaintChildrenAfterParent(FForm);
    } else if (!IsDestroying(FForm) && FSkinData->CacheBmp) {
        // Size 0 makes CacheSizeStale true, so the image is rebuilt at the next show.
        FSkinData->CacheBmp->SetSize(0, 0);
    }
}

// The pointer came back to the form: a skinned speed button it entered before still looks
// hot unless it is told that the pointer left.
void TkSkinProvider::MouseEntered(TMessage& Message)
{
    FSavedWndProc(Message);
    for (int I = 0; I < FForm->ControlCount(); ++I) {
        auto* Button = dynamic_cast<TkSpeedButton*>(FForm->Controls(I));
        // The button that is itself the one entered (LParam) is left alone.
        if (Button && reinterpret_cast<intptr_t>(Button) != Message.LParam && Button->SkinData()->MouseAbove)
            Button->Perform(CM_MOUSELEAVE, 0, 0);
    }
}

void TkSkinProvider::ChildActivated(TMessage& Message)
{
    FSavedWndProc(Message);
    RefreshMenuBar();
    TkSkinProvider* Parent = MDIFormProvider;
    if (!Parent || !Parent->FMDIForm)
        return;
    TForm* Active = Parent->FForm->ActiveMDIChild();
    // The parent's frame shows a maximised child's caption, so it is repainted.
    if (Active && Active->WindowState() == wsMaximized)
        Parent->FMDIForm->RepaintFormFrame();
}

// The menu loop of an MDI parent whose active child is maximised: the system draws the
// child's buttons at the right end of the menu line, so a cover shows the image there.
void TkSkinProvider::EnterMenuLoop(TMessage& Message)
{
    TForm* Active = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    // Set once per loop; WM_EXITMENULOOP clears it and frees the cover.
    if (!FInMenuLoop && Active && Active->WindowState() == wsMaximized) {
        FInMenuLoop = true;
        // One cover is shared by all providers; the first to enter such a loop makes and owns it.
        if (!MenuCoverForm) {
            MenuCoverForm = New<TForm>(Application);
            MenuCoverForm->SetVisible(false);
            MenuCoverForm->SetTag(-98);
            MenuCoverForm->SetName("skMDIIcons");
            MenuCoverForm->OnPaint = [this](TObject* Sender) { MenuCoverPaint(Sender); };
            MenuCoverForm->SetBorderStyle(bsNone);
            MenuCoverOwner = this;
        }
        const TRect Bounds = FForm->BoundsRect();
        // A strip 60 pixels wide at the form's right end below the caption, one menu line plus 3
        // high; shown without activating or painting.
        SetWindowPos(MenuCoverForm->Handle(), nullptr, Bounds.Right - 60, FForm->Top() + TitleBarHeight(), 60,
                     ProviderMetric(SM_CYMENU) + 3, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    // The form's procedure runs the menu loop with the cover in place.
    FSavedWndProc(Message);
}

void TkSkinProvider::MenuCoverPaint(TObject* Sender)
{
    auto* Cover = dynamic_cast<TCustomForm*>(Sender);
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!Cover || !Cache)
        return;
    // Copies the same 60-pixel strip from the right end of the window image.
    BitBlt(Cover->Canvas()->Handle(), 0, 0, 60, ProviderMetric(SM_CYMENU) + 3, Cache->Canvas()->Handle(),
           FForm->Width() - 60, TitleBarHeight(), SRCCOPY);
}

void TkSkinProvider::MDIParentSysCommand(TMessage& Message)
{
    FSavedWndProc(Message);
    const uintptr_t Command = Message.WParam & 0xFFF0;
    TkSkinProvider* Parent = MDIFormProvider;
    // The frame of MDIFormProvider, which need not be this form, is rebuilt after minimise,
    // maximise or restore.
    if (Parent && (Command == SC_MINIMIZE || Command == SC_MAXIMIZE || Command == SC_RESTORE))
        Parent->InvalidateNonClient();
}

// An MDI child's maximised buttons and caption live in its MDI parent's frame, which is
// held back while the child changes and repainted once after.
void TkSkinProvider::MDIChildSysCommand(TMessage& Message)
{
    const uintptr_t Command = Message.WParam & 0xFFF0;
    TkSkinProvider* Parent = MDIFormProvider;
    // True when the child is maximised now and this command is not another maximise; only then is
    // the parent's update held.
    const bool Maximised = FForm->WindowState() == wsMaximized && Command != SC_MAXIMIZE;
    if (Maximised && Parent)
        Parent->FSkinData->BeginUpdate();
    HWND Wnd = FForm->Handle();
    const auto RefreshMenu = [this] {
        if (FSystemMenu)
            FSystemMenu->RefreshItems(true);
    };
    switch (Command) {
    case SC_CLOSE: {
        const bool Repaint = Parent && Parent->FMDIForm && Maximised;
        if (Repaint)
            RepaintMDIParent();
        if (Parent) {
            // The parent's FInMenuLoop is set while the child closes, so the parent leaves its
            // region alone meanwhile.
            Parent->FInMenuLoop = true;
            FSavedWndProc(Message);
            // The hot button is cleared without a repaint, since the child is closing.
            SetHotButton(0, false);
            Parent->FInMenuLoop = false;
        } else {
            FSavedWndProc(Message);
        }
        if (Repaint)
            RepaintMDIParent();
        return;
    }
    case SC_MINIMIZE:
        FSavedWndProc(Message);
        // Repaints twice: once for leaving the maximised state, once after the title cache is
        // dropped.
        if (Maximised)
            RepaintMDIParent();
        RefreshMenu();
        FTitleCache.reset();
        FSkinData->BGChanged = true;
        RepaintMDIParent();
        return;
    case SC_MAXIMIZE:
        // The child becomes MDIChildProvider before it maximises, so the parent's MDI buttons
        // follow its rules.
        MDIChildProvider = this;
        LockFormUpdate(true);
        FSavedWndProc(Message);
        UnlockFormUpdate(true);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT);
        if (Parent && Parent->FMDIForm)
            RepaintMDIParent();
        RefreshMenu();
        return;
    case SC_RESTORE: {
        // While a new child is about to be maximised, restore is dropped.
        if (MDIChildMaxPending)
            return;
        LockFormUpdate(true);
        FSavedWndProc(Message);
        FSkinData->BGChanged = true;
        // The restored child loses WS_SYSMENU again, as ApplySysMenuStyle does for a frame the
        // provider draws.
        SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) & ~WS_SYSMENU);
        UnlockFormUpdate(true);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        if (Parent) {
            // Other maximised children are set back to normal, and every sibling is redrawn.
            for (int I = 0; I < Parent->FForm->MDIChildCount(); ++I) {
                TForm* Child = Parent->FForm->MDIChildren(I);
                if (Child == FForm)
                    continue;
                if (Child->WindowState() == wsMaximized)
                    Child->SetWindowState(wsNormal);
                RedrawWindow(Child->Handle(), nullptr, nullptr,
                             RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT);
            }
        }
        if (Maximised || FormIsIconic())
            RepaintMDIParent();
        RefreshMenu();
        return;
    }
    // SC_KEYMENU is swallowed; only the parent's update is ended.
    case SC_KEYMENU:
        if (Parent)
            Parent->FSkinData->EndUpdate();
        return;
    default:
        FSavedWndProc(Message);
        if (Parent)
            Parent->FSkinData->EndUpdate();
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Messages of the skinned form

void TkSkinProvider::Created(TMessage& Message)
{
    FTitleCache.reset();
    TCustomForm* Parent = MDIParentForm();
    // The first skinned MDI child brings the skin to an MDI parent that has no provider:
    // the dialog skinning gives it one as it would to a form it sees activated.
    if (IsMDIChild() && Parent && !HoldsOtherProvider(Parent, this) && Parent->HandleAllocated())
        SkinActivatedWindow(Parent->Handle());
    TForm* Active = Parent ? Parent->ActiveMDIChild() : nullptr;
    // Recorded before the form's own procedure runs, so the following paint or erase knows a
    // maximised sibling was active.
    MDIChildMaxPending = Active && Active->HandleAllocated() && IsZoomed(Active->Handle());
    FSavedWndProc(Message);
    // An MDI child attaches its skin later, when it is first shown (ActivateNewMDIChild).
    if (!IsMDIChild())
        AttachSkin();
}

// The system would draw its own caption while the window's state changes; with
// composition on, the window counts as invisible meanwhile.
void TkSkinProvider::Activated(TMessage& Message)
{
    if (!FForm->Showing()) {
        FSavedWndProc(Message);
        return;
    }
    HWND Wnd = FForm->Handle();
    // Clearing WS_VISIBLE in the style stops the system's caption drawing during activation
    // without hiding the window.
    if (DwmCompositionOn()) {
        const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
        SetWindowLongA(Wnd, GWL_STYLE, Style & ~WS_VISIBLE);
        FSavedWndProc(Message);
        SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | (Style & WS_VISIBLE));
    } else {
        FSavedWndProc(Message);
    }
    // The scroll subclass is made at the first activation if showing did not make it.
    if (!FScrollWnd && FDrawNonClientArea)
        SyncScrollSubclass();
    if (FForm->ControlState().Contains(csCreating))
        return;
    FMenuLineCount = -1;
    TkSkinProvider* Parent = MDIFormProvider;
    // Activating a child repaints the frames of its visible siblings and marks the parent's image
    // stale.
    if (IsMDIChild() && Parent && Parent != this) {
        for (TForm* Child : VisibleMDIChildren(Parent->FForm))
            if (Child != FForm)
                SendMessageA(Child->Handle(), WM_NCPAINT, 0, 0);
        Parent->FSkinData->BGChanged = true;
    }
    if (!HasState(FSkinData->GetSkinManager(), csDesigning))
        SetupMenus(FSkinData->Skinned());
    if (FSystemMenu)
        FSystemMenu->RefreshItems(false);
    // Borderless forms repaint their children after activation.
    if (FForm->BorderStyle() == bsNone)
        RepaintChildrenAfterParent(FForm);
}

// The cover shows the old caption image while the system writes the new text.
void TkSkinProvider::TextChanging(TMessage& Message)
{
    if (!FForm->Showing() || FForm->ControlState().Contains(csCreating) || !FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    TkSkinProvider* Parent = MDIFormProvider;
    // A maximised child's caption shows in the parent's frame, so the parent's cover hides the
    // system writing the new text.
    if (IsMDIChild() && FForm->WindowState() == wsMaximized && Parent && Parent != this) {
        Parent->FSkinData->BGChanged = true;
        Parent->ShowCoverForm(false);
        FSavedWndProc(Message);
        Parent->HideCoverForm();
        return;
    }
    // With composition no cover is used; the frame is painted right after the text changes.
    if (DwmCompositionOn()) {
        FSavedWndProc(Message);
        PaintNonClientNow();
        return;
    }
    FSkinData->BGChanged = true;
    ShowCoverForm(false);
    FSavedWndProc(Message);
    HideCoverForm();
}

void TkSkinProvider::ShowWindowMessage(TMessage& Message)
{
    if (!IsMDIChild()) {
        HWND Wnd = FForm->Handle();
        // When a form without layering is shown under composition, WS_VISIBLE is set in the style
        // first and the whole window invalidated.
        if (Message.WParam == 1 && DwmCompositionOn() && !FormAnimationRunning &&
            !(GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
            SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | WS_VISIBLE);
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
        }
        // FShowKind is 2 for iconic, 3 for zoomed and 1 otherwise; ActivateFrame reads 3.
        if (Message.LParam == 1)
            FShowKind = FormIsIconic() ? 2 : IsZoomed(Wnd) ? 3 : 1;
    }
    FSavedWndProc(Message);
    if (IsMDIChild() && FForm->WindowState() == wsMaximized)
        InvalidateNonClient();
}

// The show animation: the form fades in from its finished image, its children held back
// until it is there.
void TkSkinProvider::ShowingChanged(TMessage& Message)
{
    // The animation path runs only when a form whose image is stale and whose frame the provider
    // draws is being shown.
    if (!(FSkinData->BGChanged && FForm->Showing() && FDrawNonClientArea)) {
        FSavedWndProc(Message);
        return;
    }
    SetupMenus(FSkinData->Skinned());
    if (FAdapter)
        FAdapter->AdaptAll(nullptr);
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // Forms with large buttons use FormShow, others DialogShow.
    const TskFormAnimation& Animation =
        LargeButtons() ? Manager->AnimEffects().FormShow : Manager->AnimEffects().DialogShow;
    // Only a top-level form that is not an MDI child animates, and only when the effect is active.
    FShowAnimating = !IsMDIChild() && !FForm->Parent() && Animation.Active;
    HWND Wnd = FForm->Handle();
    bool Layered = false;
    const auto RedrawChildren = [this](bool On, bool CoolBars) {
        for (int I = 0; I < FForm->ControlCount(); ++I) {
            auto* Child = dynamic_cast<TWinControl*>(FForm->Controls(I));
            if (Child && Child->Visible() && Child->HandleAllocated() && (CoolBars || !IsCoolBarClass(Child)))
                SendMessageA(Child->Handle(), WM_SETREDRAW, On ? 1 : 0, 0);
        }
    };
    if (FShowAnimating) {
        FSkinData->Updating = true;
        FormAnimationRunning = true;
        if (DwmCompositionOn()) {
            // Under composition the window is made layered at zero alpha while the system shows
            // it; Layered records that the style was added here.
            const LONG ExStyle = GetWindowLongA(Wnd, GWL_EXSTYLE);
            Layered = !(ExStyle & WS_EX_LAYERED);
            if (Layered) {
                SetWindowLongA(Wnd, GWL_EXSTYLE, ExStyle | WS_EX_LAYERED);
                SetLayeredWindowAttributes(Wnd, 0, 0, LWA_ALPHA);
            }
            UpdateFrameAreas();
            UpdateWindowRegion();
        }
        // Cool bars are not held back before the show, but they are turned on again afterwards
        // with the rest.
        RedrawChildren(false, false);
    }
    FSavedWndProc(Message);
    SyncScrollSubclass();
    if (FShowAnimating) {
        if (Layered)
            SetWindowLongA(Wnd, GWL_EXSTYLE, GetWindowLongA(Wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        RedrawChildren(true, true);
        FadeInForm(FForm, Animation.Time);
        UpdateFrameAreas();
        UpdateWindowRegion();
        // The flags are cleared only after the fade and the region rebuild, so paints during the
        // fade are held.
        FormAnimationRunning = false;
        FShowAnimating = false;
        // Children erase at once only when they take their background from the image.
        RedrawWindow(Wnd, nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE |
                         (FSkinData->ParentDependent() ? RDW_ERASENOW : RDW_ERASE));
    }
    if (IsMDIChild() && FForm->WindowState() == wsMaximized)
        InvalidateNonClient();
}

// ---------------------------------------------------------------------------------------
// Client painting

bool TkSkinProvider::GripShown() const
{
    return FGripMode == gmRightBottom && FForm && FForm->WindowState() != wsMaximized;
}

int TkSkinProvider::GripImage() const
{
    return GlobalImage("GRIPIMAGE");
}

int TkSkinProvider::CellHeight(int ImageIndex, int Default) const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(ImageIndex))
        return Default;
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(ImageIndex)];
    return Image.Bmp ? Image.Bmp->Height() / 2 : Image.R.Height() / (Image.MaskType + 1);
}

TPoint TkSkinProvider::GripImagePos() const
{
    const TBitmap* Cache = FSkinData->CacheBmp.get();
    // The grip sits at the bottom-right inside the frame. Example: width 400, height 300, frame 4
    // and a 16x16 cell give (380,280).
    const int Width = Cache ? Cache->Width() : FormWidth();
    return TPoint{Width - CellWidth(GripImage(), 0) - FrameThicknessX(),
                  FForm->Height() - CellHeight(GripImage(), 0) - FrameThicknessY()};
}

void TkSkinProvider::PaintGripImage(HDC DC)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    const int Index = GripImage();
    if (!Manager || !Cache || !Manager->IsValidImgIndex(Index))
        return;
    const int Width = CellWidth(Index, 0);
    const int Height = CellHeight(Index, 0);
    const TPoint Pos = GripImagePos();
    // The grip is composed in a one-cell bitmap copied from the image, then copied to DC.
    std::unique_ptr<TBitmap, TObjectDeleter> Cell(CreateBmp24(Width, Height));
    HDC CellDC = Cell->Canvas()->Handle();
    BitBlt(CellDC, 0, 0, Width, Height, Cache->Canvas()->Handle(), Pos.X, Pos.Y, SRCCOPY);
    TskBackgroundInfo Background;
    // The grip's rectangle in client coordinates asks what lies behind it.
    Background.R = TRect{Pos.X - ClientOffsetX(), Pos.Y - ClientOffsetY(), Pos.X - ClientOffsetX() + Width,
                         Pos.Y - ClientOffsetY() + Height};
    GetBgInfo(Background, FForm, false);
    if (Background.BgType == bgColor) {
        // Over a plain colour only the border's parts that reach into the client show.
        FillDC(CellDC, TRect{0, 0, Width, Height}, Background.Color);
        // How far the border's right and bottom margins reach past the frame into the client;
        // those parts are copied back over the fill.
        const int RightIn = Manager->MaskMarginRight(FSkinData->BorderIndex) - FrameThicknessX();
        const int BottomIn = Manager->MaskMarginBottom(FSkinData->BorderIndex) - FrameThicknessY();
        const int RightEdge = Cache->Width() - FrameThicknessX();
        const int BottomEdge = FForm->Height() - FrameThicknessY();
        if (RightIn > 0)
            BitBlt(CellDC, RightEdge - RightIn - Pos.X, 0, RightIn, Height, Cache->Canvas()->Handle(),
                   RightEdge - RightIn, Pos.Y, SRCCOPY);
        if (BottomIn > 0)
            BitBlt(CellDC, 0, BottomEdge - BottomIn - Pos.Y, Width, BottomIn, Cache->Canvas()->Handle(), Pos.X,
                   BottomEdge - BottomIn, SRCCOPY);
    }
    PaintGlyphMask(Cell.get(), TPoint{0, 0}, 0, 1, Manager->Images()[static_cast<size_t>(Index)],
                   MakeCacheInfo(Cell.get(), 0, 0));
    BitBlt(DC, Pos.X, Pos.Y, Width, Height, CellDC, 0, 0, SRCCOPY);
}

// The grip's place is in window coordinates; DC is the client's.
void TkSkinProvider::PaintGripInClient(HDC DC)
{
    if (!GripShown())
        return;
    POINT Origin;
    // The origin shift makes window coordinates land right on the client DC, and it is undone
    // afterwards.
    SetWindowOrgEx(DC, ClientOffsetX(), ClientOffsetY(), &Origin);
    PaintGripImage(DC);
    SetWindowOrgEx(DC, Origin.x, Origin.y, nullptr);
}

// The one graphic child the skin data names, over the window image at its place; a child
// that is not opaque paints over a copy of the image there.
void TkSkinProvider::PaintRepaintedChild(HDC DC, TControl* Child)
{
    bool OfForm = false;
    // Only a direct child of the form is painted.
    for (int I = 0; I < FForm->ControlCount() && !OfForm; ++I)
        OfForm = FForm->Controls(I) == Child;
    if (!OfForm)
        return;
    const TControlState State = Child->ControlState();
    // The child paints as a copy when the form does; its state is restored afterwards.
    if (FForm->ControlState().Contains(csPaintCopy))
        Child->SetControlState(State + TControlState{csPaintCopy});
    const int Saved = SaveDC(DC);
    // Clipped and shifted to the child, so it paints at its own origin.
    IntersectClipRect(DC, Child->Left(), Child->Top(), Child->Left() + Child->Width(), Child->Top() + Child->Height());
    OffsetViewportOrgEx(DC, Child->Left(), Child->Top(), nullptr);
    if (Child->ControlStyle().Contains(csOpaque)) {
        Child->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    } else {
        // A child that is not opaque gets the image behind it first, then the result is copied to
        // DC.
        RenderNonClient();
        std::unique_ptr<TBitmap, TObjectDeleter> Image(CreateBmp24(Child->Width(), Child->Height()));
        HDC ImageDC = Image->Canvas()->Handle();
        if (TBitmap* Cache = FSkinData->CacheBmp.get())
            BitBlt(ImageDC, 0, 0, Child->Width(), Child->Height(), Cache->Canvas()->Handle(),
                   ClientOffsetX() + Child->Left(), ClientOffsetY() + Child->Top(), SRCCOPY);
        Child->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(ImageDC), 0);
        BitBlt(DC, 0, 0, Child->Width(), Child->Height(), ImageDC, 0, 0, SRCCOPY);
    }
    RestoreDC(DC, Saved);
    Child->SetControlState(State);
}

void TkSkinProvider::PaintClientTo(HDC DC, bool Repaint)
{
    const TRect R = FForm->ClientRect();
    // A simple background fills the client with the fill colour.
    if (FSkinData->SkinStateFlags & ssSimpleBg)
        FillDC(DC, R, ClientFillColor());
    // When the skin data names one child to repaint, only that child is painted.
    if (TControl* Child = FSkinData->RepaintedChild) {
        PaintRepaintedChild(DC, Child);
        return;
    }
    if (!(FSkinData->SkinStateFlags & ssSimpleBg)) {
        // KeepCache skips the rebuild and uses the image as it is.
        if (!FSkinData->KeepCache)
            RenderNonClient();
        // Nothing of the image is copied for an MDI parent's client.
        if (!IsMDIParent()) {
            TRect Source = R;
            // The client rectangle is moved into image coordinates.
            OffsetRect(Source, ClientOffsetX(), ClientOffsetY());
            CopyCacheExcludingChildren(FForm, FSkinData.get(), Source, 0, 0, false, DC, R);
        }
    }
    if (!IsMDIParent())
        PaintGraphicChildren(DC, FForm, TPoint{0, 0});
    if (!Repaint)
        return;
    RepaintChildrenAfterParent(FForm);
    TMessage Painted{SM_SKINCMD, SkinCommandWParam(SMC_PARENTPAINTED), 0, 0};
    if (FAdapter) {
        try {
            FAdapter->Broadcast(Painted);
        } catch (...) {
            // A foreign control's failure leaves the form painted.
        }
    }
}

void TkSkinProvider::EraseClient(HDC DC)
{
    FSkinData->Updating = false;
    // Nothing is painted during the show animation, while destroying, or when hidden behind a
    // maximised sibling, unless a child is about to be maximised.
    if (FShowAnimating || IsDestroying(FForm) || (HiddenBehindMaximisedChild() && !MDIChildMaxPending))
        return;
    HWND Wnd = FForm->Handle();
    // A null DC means the form's own DC is taken here and released below.
    const bool OwnDC = DC == nullptr;
    if (OwnDC)
        DC = GetDC(Wnd);
    const int Saved = SaveDC(DC);
    // Graphic children are clipped out while the background is painted, then painted after the DC
    // is restored.
    ExcludeGraphicChildren(DC, FForm, 0, 0);
    PaintClientTo(DC, true);
    PaintGripInClient(DC);
    RestoreDC(DC, Saved);
    PaintGraphicChildren(DC, FForm, TPoint{0, 0});
    if (OwnDC)
        ReleaseDC(Wnd, DC);
}

void TkSkinProvider::PaintClientArea(TMessage& Message)
{
    // While animating, only a paint with a DC in WParam is served, and BeginPaint is not called.
    if (FormAnimationRunning && Message.WParam == 0)
        return;
    HWND Wnd = FForm->Handle();
    PAINTSTRUCT Paint{};
    HDC DC = FormAnimationRunning ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(Wnd, &Paint);
    FSkinData->Updating = false;
    if (!FShowAnimating && !IsDestroying(FForm) && !(HiddenBehindMaximisedChild() && !MDIChildMaxPending)) {
        const int Saved = SaveDC(DC);
        PaintClientTo(DC, true);
        // A plain background was filled over the grip the window image holds.
        PaintGripInClient(DC);
        RestoreDC(DC, Saved);
    }
    if (!FormAnimationRunning)
        EndPaint(Wnd, &Paint);
}

void TkSkinProvider::PaintMessage(TMessage& Message)
{
    // When children do not take their background from the image, the client was painted during
    // erase, and the paint only validates.
    if (!FSkinData->ParentDependent()) {
        if (!FForm->Showing()) {
            FSavedWndProc(Message);
        } else {
            // The client was painted when its background was erased.
            PAINTSTRUCT Paint{};
            BeginPaint(FForm->Handle(), &Paint);
            EndPaint(FForm->Handle(), &Paint);
            Message.Result = 0;
        }
    } else if (!FForm->Showing()) {
        // A hidden form paints through its own procedure only when it uses AlphaBlend; otherwise
        // the message is dropped.
        if (FForm->AlphaBlend())
            FSavedWndProc(Message);
    } else {
        PaintClientArea(Message);
        // After the first paint, a child waiting to be maximised is maximised.
        if (MDIChildMaxPending) {
            MDIChildMaxPending = false;
            if (IsMDIChild())
                SendMessageA(FForm->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
        if (IsMDIParent()) {
            HDC DC = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(FForm->Handle());
            PaintGraphicChildren(DC, FForm, TPoint{0, 0});
            if (!Message.WParam)
                ReleaseDC(FForm->Handle(), DC);
        }
        Message.Result = 0;
    }
    // OnPaint fires on every path except while an animation runs.
    if (!FormAnimationRunning)
        Fire(FForm->OnPaint, FForm);
}

void TkSkinProvider::EraseBackground(TMessage& Message)
{
    if (!FForm->Showing()) {
        FSavedWndProc(Message);
        return;
    }
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    // In a paint copy with LParam equal to the DC and a fresh image, the whole window is filled or
    // copied; any paint copy reports erased.
    if (FForm->ControlState().Contains(csPaintCopy)) {
        if (Message.LParam != 0 && Message.LParam == static_cast<intptr_t>(Message.WParam) && !FSkinData->BGChanged) {
            const TRect Whole{0, 0, FForm->Width(), FForm->Height()};
            if (!FSkinData->ParentDependent())
                FillDC(DC, Whole, static_cast<TColor>(QuerySkinCommand(FForm, SMC_GETBGCOLOR)));
            else
                CopyCacheExcludingChildren(FForm, FSkinData.get(), TRect{ClientOffsetX(), ClientOffsetY(), 0, 0}, 0,
                                           0, false, DC, Whole);
        }
        Message.Result = 1;
        return;
    }
    TCustomForm* Parent = IsMDIParent() ? FForm : nullptr;
    TForm* Active = Parent ? Parent->ActiveMDIChild() : nullptr;
    // Plain-background forms, and MDI parents with a maximised child, erase the client fully here.
    if (!FSkinData->ParentDependent() || (Active && Active->WindowState() == wsMaximized)) {
        // Under composition, an empty clip makes EraseClient take the form's own DC instead.
        if (DwmCompositionOn() && DC && ClipIsEmpty(DC))
            DC = nullptr;
        EraseClient(DC);
        if (MDIChildMaxPending) {
            MDIChildMaxPending = false;
            if (IsMDIChild())
                MDIChildProvider = this;
        }
        Message.Result = 1;
        return;
    }
    // An empty clip outside updating means nothing to erase here: children repaint, and the result
    // is left unchanged.
    if (!FSkinData->Updating && DC && ClipIsEmpty(DC)) {
        RepaintChildrenAfterParent(FForm);
        return;
    }
    // Otherwise erasing is left to the paint and reported as done.
    Message.Result = 1;
}

// The whole skinned window into a DC: the frame from the image, then the client.
void TkSkinProvider::PrintForm(TMessage& Message)
{
    if (!FForm->Visible() || FForm->FormState().Contains(fsCreating) || IsDestroying(FForm) ||
        (MDIFormProvider && HiddenBehindMaximisedChild()))
        return;
    if (!FMenusReady && RefreshMenuBar())
        FMenusReady = true;
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    FSkinData->Updating = false;
    // The frame comes first, from the image as the screen shows it.
    if (FDrawNonClientArea) {
        CopyFrameToDC(DC);
    } else if (!HasFrame() && (FormStyleBits() & WS_THICKFRAME)) {
        RenderNonClient();
        TBitmap* Cache = FSkinData->CacheBmp.get();
        BitBltBorderStrips(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0,
                           FForm->BorderWidth() + 3);
    }
    const int Saved = SaveDC(DC);
    // The client is printed at its offset and clipped to its size.
    OffsetViewportOrgEx(DC, ClientOffsetX(), ClientOffsetY(), nullptr);
    IntersectClipRect(DC, 0, 0, FForm->ClientWidth(), FForm->ClientHeight());
    // With a simple background, graphic children are clipped out and drawn afterwards.
    if (FSkinData->SkinStateFlags & ssSimpleBg) {
        const int Clip = SaveDC(DC);
        ExcludeGraphicChildren(DC, FForm, 0, 0);
        PaintClientTo(DC, false);
        RestoreDC(DC, Clip);
        if (!IsMDIParent())
            PaintGraphicChildren(DC, FForm, TPoint{0, 0});
    } else {
        PaintClientTo(DC, false);
    }
    RestoreDC(DC, Saved);
    // The MDI client prints itself with the same DC and flags.
    if (IsMDIParent() && FForm->ClientHandle())
        SendMessageA(FForm->ClientHandle(), WM_PRINT, Message.WParam, Message.LParam);
}

// The grip and the right corners of the skin's border move with the client's bottom-right
// corner: their old and new places are repainted.
void TkSkinProvider::BeforeSize(TMessage& Message)
{
    HWND Wnd = FForm->Handle();
    const TRect Last = FLastClientRect;
    // WM_SIZE carries the new client size in the words of LParam.
    const int NewWidth = LOWORD(Message.LParam);
    const int NewHeight = HIWORD(Message.LParam);
    const bool Grew = NewWidth > Last.Width() || NewHeight > Last.Height();
    const bool Shrank = NewWidth < Last.Width() || NewHeight < Last.Height();
    const bool Erase = !FSkinData->ParentDependent();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Grip = GripImage();
    if (GripShown() && Manager->IsValidImgIndex(Grip)) {
        const int W = CellWidth(Grip, 0);
        const int H = CellHeight(Grip, 0);
        // On growing, the old grip place is erased, but only when children do not use the image
        // and there was an old size.
        if (Grew && Erase && Last.Width() != 0) {
            RECT Old{Last.Right - W, Last.Bottom - H, Last.Right, Last.Bottom};
            InvalidateRect(Wnd, &Old, TRUE);
        }
        // On shrinking, the grip's new place is invalidated.
        if (Shrank) {
            RECT New{NewWidth - W, NewHeight - H, NewWidth, NewHeight};
            InvalidateRect(Wnd, &New, Erase);
        }
    }
    // After shrinking or at the first size, the old places of the right corners are invalidated,
    // and with a gradient the whole client.
    if (Shrank || Last.Width() == 0) {
        for (const char* Name : {"IMGTOPRIGHT", "IMGBTMRIGHT"}) {
            const int Index = Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), Name);
            if (!Manager->IsValidImgIndex(Index))
                continue;
            RECT Corner{Last.Right - CellWidth(Index, 0), Last.Bottom - CellHeight(Index, 0), Last.Right, Last.Bottom};
            InvalidateRect(Wnd, &Corner, Erase);
        }
        if (Manager->IsValidSkinIndex(FSkinData->SkinIndex) &&
            Manager->Sections()[static_cast<size_t>(FSkinData->SkinIndex)].GradientPercent > 0)
            InvalidateRect(Wnd, nullptr, TRUE);
    }
    FLastClientRect = TRect{0, 0, NewWidth, NewHeight};
}

// ---------------------------------------------------------------------------------------
// Cover forms

void TkSkinProvider::ShowCoverForm(bool Full)
{
    if (!FDrawNonClientArea || !FForm->HandleAllocated())
        return;
    // The cover is made on first use and hooked so it never erases; it paints the window image
    // from the top-left.
    if (!FCoverForm) {
        FCoverForm = New<TForm>(Application);
        FCoverForm->SetTag(-98);
        FCoverForm->OnPaint = [this](TObject*) {
            TBitmap* Cache = FSkinData->CacheBmp.get();
            if (Cache && FCoverForm)
                BitBlt(FCoverForm->Canvas()->Handle(), 0, 0, FCoverForm->Width(), FCoverForm->Height(),
                       Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        };
        FCoverSavedProc = FCoverForm->WindowProc;
        FCoverForm->WindowProc = [this](TMessage& Message) { CoverFormWndProc(Message); };
        FCoverForm->SetBorderStyle(bsNone);
    }
    HWND Cover = FCoverForm->Handle();
    ShowWindow(Cover, SW_HIDE);
    const UINT Flags = SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (IsMDIChild()) {
        TCustomForm* Parent = MDIParentForm();
        // An MDI child's cover goes at its place inside the client, shifted by the parent's left-
        // and top-aligned controls and 2 pixels down, in screen coordinates.
        POINT Origin{FForm->Left(), FForm->Top() + 2};
        if (Parent) {
            Origin.x += ControlsSizeByAlign(Parent, alLeft, false);
            Origin.y += ControlsSizeByAlign(Parent, alTop, false);
            ClientToScreen(Parent->Handle(), &Origin);
        }
        SetWindowPos(Cover, nullptr, Origin.x, Origin.y, FForm->Width(), HeaderHeight(), Flags);
        return;
    }
    // A topmost form's cover is topmost too; otherwise the cover's z-order is left alone.
    const bool Topmost = (GetWindowLongA(FForm->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    // Full covers the whole form; otherwise only the header.
    SetWindowPos(Cover, Topmost ? HWND_TOPMOST : nullptr, FForm->Left(), FForm->Top(), FForm->Width(),
                 Full ? FForm->Height() : HeaderHeight(), Flags | (Topmost ? 0 : SWP_NOZORDER));
}

void TkSkinProvider::HideCoverForm()
{
    if (!FCoverForm)
        return;
    // The hook is removed before the cover is freed.
    FCoverForm->WindowProc = FCoverSavedProc;
    FreeAndNil(FCoverForm);
}

// The cover never erases: what it shows is the window image alone.
void TkSkinProvider::CoverFormWndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND)
        return;
    FCoverSavedProc(Message);
}

// ---------------------------------------------------------------------------------------
// Free routines

void SnapEdge(int& Pos, int Edge, int Buffer, int Size)
{
    // Snaps when the edge is less than Buffer away; exactly Buffer away stays put.
    if (std::abs(Pos + Size - Edge) < Buffer)
        Pos = Edge - Size;
}

void SetSystemMetricProc(TSystemMetricProc Proc)
{
    // A null proc goes back to GetSystemMetrics.
    ProviderMetricProc = Proc;
}

bool DwmCompositionOn()
{
    const TDwmSupport& Support = DwmSupportInjected ? InjectedDwmSupport : SystemDwmSupport();
    // Before major version 6, or without the function, composition counts as off.
    if (Support.MajorVersion < 6 || !Support.IsCompositionEnabled)
        return false;
    BOOL Enabled = FALSE;
    return SUCCEEDED(Support.IsCompositionEnabled(&Enabled)) && Enabled;
}

void SetDwmSupport(const TDwmSupport& Support)
{
    InjectedDwmSupport = Support;
    DwmSupportInjected = true;
}

void ResetDwmSupport()
{
    DwmSupportInjected = false;
}
