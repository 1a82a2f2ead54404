#include "Components/skins/engine/kSkinProvider.h"

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kCtrlAdapter.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kMDIForm.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenuLine.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProviderShared.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/CounterGuard.h"
#include "platform/stdctrls/Menus.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace {
const char* const ProviderOnFrameWarning =
    "TkSkinProvider component must be used with forms only!\r\nFor frames skinning may be used TkFrameAdapter "
    "component.";
const char* const SecondProviderWarning = "Only one instance of the TkSkinProvider component is allowed!";

TSystemMetricProc ProviderMetricProc = nullptr;

// The composition library, loaded on first need and released at the end of the program.
class TDwmLibrary {
public:
    TDwmLibrary() : FModule(LoadLibraryA("DWMAPI.DLL"))
    {
        Support.MajorVersion = WindowsMajorVersion();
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
    static TDwmLibrary Library;
    return Library.Support;
}

bool DwmSupportInjected = false;

TDwmSupport InjectedDwmSupport;

// A menu bar is being built again; the rebuild may come back through the form's frame.
bool RebuildingMenuBar = false;
}

namespace skprovider {
int ProviderMetric(int Index)
{
    return ProviderMetricProc ? ProviderMetricProc(Index) : GetSystemMetrics(Index);
}

bool HoldsOtherProvider(const TCustomForm* Form, const TkSkinProvider* Provider)
{
    for (int I = 0; I < Form->ComponentCount(); ++I) {
        auto* Other = dynamic_cast<TkSkinProvider*>(Form->Components(I));
        if (Other && Other != Provider)
            return true;
    }
    return false;
}

// The menu-loop cover and the provider whose image it shows.
TkSkinProvider* MenuCoverOwner = nullptr;

bool PressedFlag = false;
}  // namespace skprovider

using namespace skprovider;

TkSkinProvider* MDIFormProvider = nullptr;
TkSkinProvider* MDIChildProvider = nullptr;
bool MDIChildMaxPending = false;
TCustomForm* MenuCoverForm = nullptr;

// ---------------------------------------------------------------------------------------
// Construction

TkSkinProvider::TkSkinProvider(TComponent* AOwner)
    : TComponent(AOwner), FSkinData(New<TkCommonData>(this, false)), FForm(GetOwnerForm(AOwner))
{
    // Put on a component being designed, the provider is designed too.
    if (HasState(AOwner, csDesigning))
        IncludeState(csDesigning);
    const bool Designing = HasState(this, csDesigning);
    if (dynamic_cast<TCustomFrame*>(AOwner))
        ShowWarningBox(ProviderOnFrameWarning);
    FSkinData->SetSkinSection("FORM");
    FSkinData->ControlKind = ckFormProvider;
    if (FForm && !FForm->ControlState().Empty())
        FSkinData->SetUpdating(true);
    // A second provider on the form stays inert; only a designer is told.
    if (FForm && HoldsOtherProvider(FForm, this)) {
        FForm = nullptr;
        if (Designing)
            ShowWarningBox(SecondProviderWarning);
    }
    if (!FForm)
        return;
    // The provider is no control: its state's owner control is the form whose background,
    // parent and commands it speaks for.
    FSkinData->OwnerControl = FForm;
    // A designed form is neither hooked nor given an MDI companion.
    if (Designing) {
        FWantsMDIForm = false;
        return;
    }
    FMenuLine = std::make_unique<TkSkinMenuLine>(this);
    FForm->SetDoubleBuffered(false);
    // Hooked before the form has a window, while it is still being built.
    FSavedWndProc = FForm->WindowProc;
    FForm->WindowProc = [this](TMessage& Message) { FormWindowProc(Message); };
    FSkinData->OnSkinnedChange = [this](TObject*) { SkinnedStateChanged(); };
    RegisterSkinnedForm(FForm);
}

TkSkinProvider::~TkSkinProvider()
{
    CancelOutline();
    HideCoverForm();
    if (MenuCoverOwner == this) {
        FreeAndNil(MenuCoverForm);
        MenuCoverOwner = nullptr;
    }
    if (MDIChildProvider == this)
        MDIChildProvider = nullptr;
    if (!FForm || HasState(this, csDesigning))
        return;
    UnregisterSkinnedForm(FForm);
    // The scroll subclass sits above the provider's hook: it leaves first.
    FreeScrollSubclass();
    // A form that is being destroyed has already lost its WindowProc with its control
    // part (its owned components go last); only a form that lives on gets it back, and,
    // when the provider drew its frame, is drawn by the system again from then on.
    if (!IsDestroying(FForm)) {
        FForm->WindowProc = FSavedWndProc;
        if (FDrewFrameAtEnd && FForm->HandleAllocated())
            GiveSystemFrameBack();
    }
    // The MDI parent's menu line loses the merged menu of a child that goes.
    TkSkinProvider* Parent = MDIFormProvider;
    if (IsMDIChild() && FForm->Menu() && Parent && Parent != this && !IsDestroying(Parent) &&
        !IsDestroying(Parent->FForm) && Parent->FForm->HandleAllocated()) {
        Parent->FSkinData->BGChanged = true;
        Parent->FMenuLineCount = -1;
        SendMessageA(Parent->FForm->Handle(), WM_NCPAINT, 0, 0);
    }
    if (MDIFormProvider == this) {
        FMDIForm.reset();
        MDIFormProvider = nullptr;
    }
}

void TkSkinProvider::BeforeDestruction()
{
    // Asked before the provider counts as going: its skin state is no longer skinned then.
    FDrewFrameAtEnd = FForm && FDrawNonClientArea && SkinShows();
    inherited::BeforeDestruction();
}

void TkSkinProvider::AfterConstruction()
{
    inherited::AfterConstruction();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (Manager && Manager->SkinData()->Active && !HasState(this, csDesigning))
        AttachSkin();
}

void TkSkinProvider::Loaded()
{
    inherited::Loaded();
    FFormBuilt = true;
    if (!FSkinData->GetSkinManager() || HasState(this, csDesigning) || !FSkinData->Skinned(true))
        return;
    // A handler asked during the adapter's first pass may free the form, and this provider.
    if (!FAdapter && !AdaptControls())
        return;
    // The menu's OnChange hears of the menu bar's rebuild, and may free the form.
    const TLifeFlag::TWatch Alive = LifeWatch();
    AttachSkin();
    if (!Alive())
        return;
    if (FSystemMenu)
        FSystemMenu->RefreshItems(false);
    const int TitleButtonImage = GlobalOrOwnImage("TITLEBUTTON");
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        TkTitleButton& Button = *FTitleButtons.Items(I);
        Button.Info.ImageIdx = Button.UseSkinData() ? TitleButtonImage : -1;
    }
    if (FMDIForm)
        FMDIForm->ConnectToClient();
}

void TkSkinProvider::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    auto* Manager = dynamic_cast<TkSkinManager*>(AComponent);
    if (!Manager) {
        // A windowed control that the form comes to own while skinned is taken at once.
        auto* Control = dynamic_cast<TWinControl*>(AComponent);
        if (Operation == opInsert && Control && FAdapter && FAdapter->IsAdaptable(Control))
            FAdapter->AddControl(Control);
        return;
    }
    if (Operation == opInsert && !FSkinData->GetSkinManager())
        FSkinData->SetSkinManager(Manager);
    else if (Operation == opRemove && Manager == FSkinData->GetSkinManager())
        FSkinData->SetSkinManager(nullptr);
}

// ---------------------------------------------------------------------------------------
// Stored values

void TkSkinProvider::SetCaptionAlignment(TAlignment Value)
{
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

void TkSkinProvider::SetGripMode(TkGripMode Value)
{
    if (Value == FGripMode)
        return;
    FGripMode = Value;
    // The corner sizes the form from now on, or no longer: a shown form shows the grip, or
    // its absence, at once. A see-through form holds the grip in its window image too, which
    // the children over the corner show as their background.
    if (!FForm || !FForm->HandleAllocated() || !IsWindowVisible(FForm->Handle()) || !FSkinData->Skinned())
        return;
    FSkinData->BGChanged = true;
    RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TkSkinProvider::SetTitleSkin(const std::string& Value)
{
    if (Value == FTitleSkin)
        return;
    FTitleSkin = Value;
    CaptionLookChanged();
}

void TkSkinProvider::SetMenuLineSkin(const std::string& Value)
{
    if (Value == FMenuLineSkin)
        return;
    FMenuLineSkin = Value;
    if (HasState(this, csDesigning))
        FSkinData->Invalidate();
}

std::string TkSkinProvider::TitleSection() const
{
    return FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin;
}

void TkSkinProvider::SetDrawNonClientArea(bool Value)
{
    if (Value == FDrawNonClientArea)
        return;
    FDrawNonClientArea = Value;
    if (!FForm || HasState(this, csDesigning) || !FForm->HandleAllocated())
        return;
    if (Value)
        DrawSkinnedFrameAgain();
    else
        GiveSystemFrameBack();
}

// A new section or manager of the skin data made the form skinned or plain. Once the skin
// was attached, the form follows as a form first shown that way: a form whose section the
// skin lacks keeps no adapter (its foreign controls look plain) and, when the provider drew
// its frame, is drawn by the system, with its system menu and uncut.
void TkSkinProvider::SkinnedStateChanged()
{
    if (!FSystemMenu || IsDestroying(FForm) || !FForm->HandleAllocated())
        return;
    if (FSkinData->Skinned(true)) {
        if (!AdaptControls())
            return;
        if (FDrawNonClientArea)
            DrawSkinnedFrameAgain();
        return;
    }
    CancelOutline();
    DropControlAdapter();
    // Unlike a frame switched off, a plain form owes the skin nothing: the system menu is
    // its own again, as on a form that was never skinned.
    ApplySysMenuStyle(false);
    if (FDrawNonClientArea)
        GiveSystemFrameBack();
}

// Only a form whose skin shows gives up its system menu: a plain one is drawn by the
// system and keeps its caption buttons.
void TkSkinProvider::DrawSkinnedFrameAgain()
{
    if (!SkinShows())
        return;
    ApplySysMenuStyle(true);
    if (!FForm->Showing())
        return;
    FSkinData->BGChanged = true;
    FTitleCache.reset();
    // The redraw runs the form's OnPaint, which may free the form and this provider with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
    if (Alive())
        SyncScrollSubclass();
}

// The system draws the frame, its theme, its caption buttons and its scroll bars again,
// over the whole window.
void TkSkinProvider::GiveSystemFrameBack()
{
    HWND Wnd = FForm->Handle();
    if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc())
        SetWindowTheme(Wnd, nullptr, nullptr);
    FreeScrollSubclass();
    // The flag stays: the provider still owes the form its system menu when the skin goes.
    if (FHasSysMenu)
        SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | WS_SYSMENU);
    // A hidden form loses the region as well: nothing cuts it again while the system draws
    // the frame, and it would be shown with the skin's corners cut off.
    SetWindowRgn(Wnd, nullptr, FForm->Showing() ? TRUE : FALSE);
    FRegionStale = true;
}

void TkSkinProvider::SetUseGlobalColor(bool Value)
{
    if (Value == FUseGlobalColor)
        return;
    FUseGlobalColor = Value;
    // A form whose skin data keeps its own colour keeps it, as it does when the skin goes.
    if (!FForm || FSkinData->CustomColor())
        return;
    if (Value && FSkinData->Skinned())
        FForm->SetColor(FSkinData->GetSkinManager()->GetGlobalColor());
    else
        FForm->SetColor(clBtnFace);
}

void TkSkinProvider::CaptionLookChanged()
{
    FSkinData->BGChanged = true;
    if (FForm && FForm->Visible() && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Skin and system menu

void TkSkinProvider::AttachSkin()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !FForm || !FForm->HandleAllocated())
        return;
    FSkinData->Loaded();
    // Only a form the skin draws gives up its system menu: one the skin has no section for is
    // drawn by the system and keeps its caption buttons, as when the skin is given again.
    FSkinData->UpdateIndexes();
    ApplySysMenuStyle(Manager->SkinData()->Active && FSkinData->Skinned());
    if (!FSystemMenu) {
        FSystemMenu = New<TkSystemMenu>(this);
        FSystemMenu->SetForm(FForm);
        FSystemMenu->RefreshItems(false);
    }
    if (FWantsMDIForm && Manager->SkinData()->Active) {
        FWantsMDIForm = false;
        if (IsMDIParent() && !HasState(FForm, csDesigning))
            ManageMDIClient(true);
    }
    FSkinData->UpdateIndexes();
    LocateButtonImages();
    FRegionStale = true;
    TkSkinProvider* Parent = MDIFormProvider;
    if (IsMDIChild() && FSkinData->Skinned() && Parent && !IsDestroying(Parent) && Parent->FForm &&
        !IsDestroying(Parent->FForm)) {
        Parent->FSkinData->BGChanged = true;
        Parent->FMenuLineCount = -1;
    }
    if (FormValuesInPlace() && FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(Manager->GetGlobalColor());
    if (!SetupMenus(FSkinData->Skinned()) || !ReadyMenuBar())
        return;
    FSystemMenu->UpdateGlyphsNoOp();
}

// A colour given to a form still being read or built would be overwritten by the form's own.
// Once the provider is loaded the form's values are all in place, although the form counts as
// being created until its build is over: a form whose constructor made its window saw the
// skin attached only before then, and would keep its own colour until the next skin came.
bool TkSkinProvider::FormValuesInPlace() const
{
    if (HasState(this, csLoading))
        return false;
    return FFormBuilt ||
           (!FForm->ControlState().Contains(csCreating) && !FForm->ControlState().Contains(csReadingState));
}

bool TkSkinProvider::SetupMenus(bool Skinned)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!FForm || HasState(this, csDesigning) || !Manager || !Manager->SkinableMenus() || !Manager->IsDefault())
        return true;
    TkSkinableMenus* Menus = Manager->SkinableMenus();
    const bool Popups = Skinned && Manager->SkinnedPopups();
    // The walk over the form's components stops once the form went, or the manager with
    // its menu painter (a menu's OnChange may free either).
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TLifeFlag::TWatch ManagerAlive = Manager->LifeWatch();
    std::function<void(TComponent*)> Visit = [&](TComponent* Owner) {
        for (int I = 0; Alive() && ManagerAlive() && I < Owner->ComponentCount(); ++I) {
            TComponent* C = Owner->Components(I);
            if (auto* Main = dynamic_cast<TMainMenu*>(C)) {
                Menus->InitMainMenu(Main, Skinned && FDrawNonClientArea);
                for (int Top = 0; Alive() && ManagerAlive() && Top < Main->Items()->Count(); ++Top)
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
    Visit(FForm);
    return Alive();
}

bool TkSkinProvider::RefreshMenuBar()
{
    if (RebuildingMenuBar || !FForm || !FForm->Menu() || FForm->Menu()->Items()->Count() == 0)
        return false;
    TFlagGuard Guard(RebuildingMenuBar);
    FForm->Menu()->Items()->Items(0)->MenuChanged();
    return true;
}

// A form freed by its menu's OnChange hears nothing more: the callers stop on false.
bool TkSkinProvider::ReadyMenuBar()
{
    if (FMenusReady)
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    const bool Refreshed = RefreshMenuBar();
    if (!Alive())
        return false;
    FMenusReady = Refreshed;
    return true;
}

void TkSkinProvider::ApplySysMenuStyle(bool Skinned)
{
    if (!FForm || !FForm->HandleAllocated())
        return;
    HWND Wnd = FForm->Handle();
    const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
    if (Skinned && ((Style & WS_SYSMENU) || FHasSysMenu)) {
        SetWindowLongA(Wnd, GWL_STYLE, FDrawNonClientArea ? Style & ~WS_SYSMENU : Style | WS_SYSMENU);
        FHasSysMenu = true;
        return;
    }
    if (!Skinned && FHasSysMenu)
        SetWindowLongA(Wnd, GWL_STYLE, Style | WS_SYSMENU);
    FHasSysMenu = false;
}

void TkSkinProvider::ShowSkinSystemMenu(int X, int Y)
{
    if (!FSystemMenu)
        return;
    // Copied items are built again so that their texts are current, and so are the items
    // when the application has added a command to the window's menu since they were made
    // (the window's menu usually gets its commands once the window exists).
    FSystemMenu->RefreshItems(FSystemMenu->ExtraCount() > 0 || FSystemMenu->MissesForeignItems());
    // The old chooser goes whatever MakeSkinMenu says now: one kept from an earlier showing
    // would outlive the switch being turned off, and still switch skins.
    FSystemMenu->RemoveSkinChooser();
    if (FMakeSkinMenu)
        FSystemMenu->AddSkinChooser();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    // The stand-in, its chooser included, is drawn by the skin's menu painter.
    if (Manager && Manager->SkinableMenus())
        Manager->SkinableMenus()->InitMenu(FSystemMenu, true);
    if (Manager && Manager->SkinnedPopups()) {
        // Prepared once: the platform's popup tracks with a window of its own, so there is no
        // window handle to hand it, and a second preparation would change nothing.
        FSystemMenu->Popup(X, Y);
        return;
    }
    HMENU Menu = PrepareWindowSystemMenu();
    if (!Menu)
        return;
    // The system's menu loop serves the form's messages: the form's handling of one may free
    // it, and this provider with it, and a command chosen after has no form to go to.
    const TLifeFlag::TWatch Alive = LifeWatch();
    HWND Wnd = FForm->Handle();
    const UINT Command =
        static_cast<UINT>(TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, X, Y, 0, Wnd, nullptr));
    if (Command && Alive())
        PostMessageA(Wnd, WM_SYSCOMMAND, Command, 0);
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
    SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | (Style & WS_VISIBLE));
    return Menu;
}

// ---------------------------------------------------------------------------------------
// Caption buttons and icon

TkCaptionBtnInfo* TkSkinProvider::CaptionButton(int HT)
{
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
    const int Index = HT - TitleButtonHitBase;
    if (Index >= 0 && Index < FTitleButtons.Count())
        return &FTitleButtons.Items(Index)->Info;
    return nullptr;
}

bool TkSkinProvider::LargeButtons() const
{
    return FForm && (FForm->BorderStyle() == bsSingle || FForm->BorderStyle() == bsSizeable);
}

int TkSkinProvider::GlobalImage(const std::string& Name) const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return -1;
    return Manager->GetMaskIndex(Manager->CommonIndexes().GlobalInfo, "GLOBALINFO", Name);
}

// The restore look of maximise.
int TkSkinProvider::RestoreImage() const
{
    return GlobalOrOwnImage("BICONNORM");
}

int TkSkinProvider::GlobalOrOwnImage(const std::string& Name) const
{
    const int Index = GlobalImage(Name);
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (Index >= 0 || !Manager)
        return Index;
    return Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), Name);
}

void TkSkinProvider::LocateButtonImages()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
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
        if (FButtons[sbHelp].ImageIdx < 0)
            FButtons[sbHelp].ImageIdx = GlobalImage("BICONHELP");
    }
    const bool MdiParent = FForm && FForm->FormStyle() == fsMDIForm;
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
        if (FButtons[sbMdiMin].ImageIdx < 0) {
            const TSysButton Own[] = {sbMin, sbMax, sbClose};
            const TSysButton Mdi[] = {sbMdiMin, sbMdiRestore, sbMdiClose};
            for (int I = 0; I < 3; ++I) {
                FButtons[Mdi[I]].ImageIdx = FButtons[Own[I]].ImageIdx;
                FButtons[Mdi[I]].BigImage = true;
            }
        }
    }
    FUserButtonImage = GlobalImage("TITLEBUTTON");
}

// One state cell's width; Default without a valid image.
int TkSkinProvider::CellWidth(int ImageIndex, int Default) const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(ImageIndex))
        return Default;
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(ImageIndex)];
    const int Cells = std::max<int>(Image.ImageCount, 1);
    return (Image.Bmp ? Image.Bmp->Width() : Image.R.Width()) / Cells;
}

int TkSkinProvider::CaptionButtonWidth(const TkCaptionBtnInfo& Info) const
{
    return CellWidth(Info.ImageIdx, 21);
}

int TkSkinProvider::CaptionButtonHeight() const
{
    return CellHeight(FButtons[sbClose].ImageIdx, 21);
}

int TkSkinProvider::TitleButtonWidth(const TkTitleButton& Button) const
{
    const int Glyph = Button.Glyph()->Empty() ? 0 : Button.Glyph()->Width() + 2;
    return std::max(CellWidth(FUserButtonImage, 21), Glyph);
}

int TkSkinProvider::ButtonSpacing() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    return Manager && LargeButtons() ? Manager->SkinData()->BISpacing : 0;
}

int TkSkinProvider::ButtonStripWidth() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Spacing = ButtonSpacing();
    int Width = Manager ? Manager->SkinData()->BIRightMargin : 0;
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        Width += CaptionButtonWidth(FButtons[sbClose]) + Spacing;
        if (FSystemMenu->ShowsMaximize())
            Width += CaptionButtonWidth(FButtons[sbMax]) + Spacing;
        if (FSystemMenu->ShowsMinimize())
            Width += CaptionButtonWidth(FButtons[sbMin]) + Spacing;
        if (FForm->BorderIcons().Contains(biHelp))
            Width += CaptionButtonWidth(FButtons[sbHelp]) + Spacing;
    }
    if (FTitleButtons.Count() > 0)
        Width += 8;
    for (int I = 0; I < FTitleButtons.Count(); ++I)
        Width += TitleButtonWidth(*FTitleButtons.Items(I)) + Spacing;
    return Width;
}

int TkSkinProvider::TitleBarImage() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    return Manager ? Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), "TITLEBAR") : -1;
}

int TkSkinProvider::TitleImageWidth() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = TitleBarImage();
    if (!Manager || !Manager->IsValidImgIndex(Index))
        return ButtonStripWidth();
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(Index)];
    const int Third = Image.Bmp ? Image.Bmp->Width() / 9 : Image.R.Width() / (3 * std::max<int>(Image.ImageCount, 1));
    return ButtonStripWidth() + 2 * Third;
}

int TkSkinProvider::VisibleSysButtons() const
{
    if (!FSystemMenu || !FSystemMenu->ShowsClose())
        return 0;
    return 3 + (FForm->BorderIcons().Contains(biHelp) ? 1 : 0) - (FSystemMenu->ShowsMaximize() ? 0 : 1) -
           (FSystemMenu->ShowsMinimize() ? 0 : 1);
}

void TkSkinProvider::PlaceCaptionButtons()
{
    if (!HasFrame())
        return;
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Spacing = ButtonSpacing();
    int X = FormWidth() - FrameThicknessX() - Spacing - (Manager ? Manager->SkinData()->BIRightMargin : 0);
    const auto Place = [&](TkCaptionBtnInfo& Info, int Width) {
        PlaceButton(Info, X, Width);
        X = Info.Bounds.Left - Spacing;
    };
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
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
    X -= 8;
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        TkTitleButton& Button = *FTitleButtons.Items(I);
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
    const int Centred = (TitleBarHeight() - Height + FrameThicknessY()) / 2;
    Info.Bounds.Right = Right;
    Info.Bounds.Left = Right - Width;
    int Top = Info.Bounds.Top;
    if (Info.BigImage) {
        const int VAlign = Manager ? Manager->SkinData()->BIVAlign : 0;
        // Any other alignment leaves the button where it was, yet a cell high as every
        // button: with no height its hot and pressed looks would reach the window as no
        // rows at all.
        if (VAlign == -1 || VAlign == 0)
            Top = Centred + (Height < 16 ? 2 : 0);
        else if (VAlign == 1)
            Top = FForm->WindowState() == wsMaximized ? FrameThicknessY() - 1 : 0;
    } else {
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
    R.Top = (TitleBarHeight() + FrameThicknessY() - CaptionIconHeight()) / 2;
    R.Bottom = R.Top + CaptionIconHeight();
    return R;
}

// ---------------------------------------------------------------------------------------
// Free routines

void SnapEdge(int& Pos, int Edge, int Buffer, int Size)
{
    if (std::abs(Pos + Size - Edge) < Buffer)
        Pos = Edge - Size;
}

void SetSystemMetricProc(TSystemMetricProc Proc)
{
    ProviderMetricProc = Proc;
}

bool DwmCompositionOn()
{
    const TDwmSupport& Support = DwmSupportInjected ? InjectedDwmSupport : SystemDwmSupport();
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

// The frame attributes are given only with the switch on, and nothing turns it on.
void ApplyDwmFramePolicy(HWND, bool) {}

int WindowWidthOf(HWND Window)
{
    RECT R{};
    GetWindowRect(Window, &R);
    return R.right - R.left;
}

int WindowHeightOf(HWND Window)
{
    RECT R{};
    GetWindowRect(Window, &R);
    return R.bottom - R.top;
}

int ClientWidthOf(HWND Window)
{
    RECT R{};
    GetClientRect(Window, &R);
    return R.right;
}

int ClientHeightOf(HWND Window)
{
    RECT R{};
    GetClientRect(Window, &R);
    return R.bottom;
}
