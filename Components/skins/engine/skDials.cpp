#include "Components/skins/engine/skDials.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skDialogWnd.h"
#include "Components/skins/engine/skEditWnds.h"
#include "Components/skins/engine/skListWnds.h"
#include "Components/skins/engine/skMenuWnds.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "Components/skins/engine/skScrollBars.h"
#include "Components/skins/engine/skTabWnds.h"
#include "platform/UtilWindow.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Forms.h"

TskMenuWindows TskMnuArray;

namespace {
// The size of the one tab control that the skin cannot draw: its whole dialog stays plain.
constexpr int PlainTabWidth = 470;
constexpr int PlainTabHeight = 349;
constexpr intptr_t NoAutoSkinTag = -98;

std::string WndClassName(HWND Wnd)
{
    char Name[128] = {};
    GetClassNameA(Wnd, Name, sizeof Name);
    return Name;
}

std::string LowerClassName(HWND Wnd)
{
    std::string Name = WndClassName(Wnd);
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::tolower(C); });
    return Name;
}

// The default manager while it has an active skin.
TkSkinManager* ActiveDefaultManager()
{
    TkSkinManager* Manager = DefaultSkinManager;
    return Manager && Manager->Active() && Manager->SkinData()->Active ? Manager : nullptr;
}

// The subclass of a child window of a dialog by its lower-case class name and style; nil
// for classes the skin leaves alone. Panel is set for the toolkit panels.
TskMainWnd* MakeChildSubclass(HWND Wnd, const std::string& Class, LONG_PTR Style, TkSkinManager* M, bool& Panel)
{
    Panel = false;
    if (Class == "static") {
        const LONG_PTR Type = Style & SS_TYPEMASK;
        // SS_SIMPLE passes the picture bit test too, but it is a label: the picture painting would hide its text.
        if (Type != SS_SIMPLE && ((Style & 3) == 3 || (Style & 0x0E) == 0x0E))
            return New<TskIconWnd>(Wnd, false, "CHECKBOX", M, nullptr);
        if ((Style & 0x0D) == 0x0D || Type == SS_GRAYRECT || Type == SS_WHITERECT || Type == SS_SIMPLE)
            return nullptr;
        return New<TskStaticWnd>(Wnd, false, "CHECKBOX", M, nullptr);
    }
    if (Class == "#32770" || Class.find("shbrowseforfolder") != std::string::npos)
        return New<TskTransPanelWnd>(Wnd, false, "CHECKBOX", M, nullptr);
    if (Class == "tpanel" || Class == "tsilentpaintpanel") {
        Panel = true;
        return New<TskDlgPanelWnd>(Wnd, false, "PANEL", M, nullptr);
    }
    if (Class == "button") {
        if ((Style & 7) == 7)
            return New<TskGroupBoxWnd>(Wnd, false, "GROUPBOX", M, nullptr);
        // An owner-drawn button shows what its owner draws; the check-box painting would replace it.
        if ((Style & BS_TYPEMASK) == BS_OWNERDRAW)
            return nullptr;
        if ((Style & 2) || (Style & 4) || (Style & 9) == 9)
            return New<TskCheckBoxWnd>(Wnd, false, "CHECKBOX", M, nullptr);
        return New<TskBtnWnd>(Wnd, false, "BUTTON", M, nullptr);
    }
    if (Class == "combobox" || Class == "comboboxex32")
        return New<TskComboBoxWnd>(Wnd, false, "COMBOBOX", M, nullptr);
    if (Class == "combolbox")
        return New<TskEditWnd>(Wnd, false, "COMBOBOX", M, nullptr);
    // The grip is the size box's: a scroll bar control drawn and pressed as a grip would size
    // its dialog where it should scroll. It keeps the system's own bar.
    if (Class == "scrollbar")
        return (Style & (SBS_SIZEBOX | SBS_SIZEGRIP)) ? New<TskSizerWnd>(Wnd, false, "CHECKBOX", M, nullptr) : nullptr;
    if (Class == "systabcontrol32")
        return (Style & TCS_OWNERDRAWFIXED) ? nullptr : New<TskTabControlWnd>(Wnd, false, "PAGECONTROL", M, nullptr);
    if (Class == "syslistview32")
        return New<TskListViewWnd>(Wnd, false, "EDIT", M, nullptr);
    if (Class == "msctls_updown32") {
        auto* Spin = New<TskSpinWnd>(Wnd, false, "SPEEDBUTTON_SMALL", M, nullptr);
        // The up-down of a system dialog is painted two columns short at its left.
        Spin->ArrowOffset = 2;
        return Spin;
    }
    if (Class == "listbox" || Class == "edit")
        return New<TskEditWnd>(Wnd, false, "EDIT", M, nullptr);
    if (Class == "link window" || Class == "syslink")
        return New<TskLinkWnd>(Wnd, false, "CHECKBOX", M, nullptr);
    // A wrapping tool bar is a bar of its own; any other lies on its dialog's ground.
    if (Class == "toolbarwindow32")
        return New<TskToolBarWnd>(Wnd, false, (Style & TBSTYLE_WRAPABLE) ? "BAR" : "CHECKBOX", M, nullptr);
    if (Class == "systreeview32")
        return New<TskTreeViewWnd>(Wnd, false, "EDIT", M, nullptr);
    return nullptr;
}

bool IsPlainTabControl(HWND Wnd, const std::string& Class)
{
    if (Class != "systabcontrol32")
        return false;
    RECT R{};
    GetWindowRect(Wnd, &R);
    return R.right - R.left == PlainTabWidth && R.bottom - R.top == PlainTabHeight;
}

bool AnswersSkinnedNow(HWND Wnd)
{
    return WndAnswersSkinCommand(Wnd, SMC_ISSKINNED);
}

// A provider for the form, kept in the hooked dialogs; false when a handler run as the form
// took the skin freed the form or the manager, and the provider with either.
bool HookForm(TCustomForm* Form, bool MessageForm)
{
    auto* Provider = New<TskProvider>(Form->Handle(), Form);
    HookedDialogs().emplace_back(Provider);
    if (!Provider->PrepareForm(Form))
        return false;
    if (MessageForm)
        Provider->FormProvider->SetMakeSkinMenu(false);
    return true;
}

bool SkinActivatedForm(TCustomForm* Form, const std::string& Class, TkSkinManager* Manager)
{
    const bool MessageForm = Class == "TMessageForm";
    const TskSkinningRules Rules = Manager->SkinningRules();
    const bool Wanted =
        MessageForm ? Rules.Contains(srStdDialogs) : Rules.Contains(srStdForms) && Form->Tag() != NoAutoSkinTag;
    if (!Wanted)
        return false;
    if (!HookForm(Form, MessageForm))
        return false;
    if (Form->FormStyle() != fsMDIForm)
        return true;
    // A child's handler may free the parent, or the manager with every provider made here.
    const TLifeFlag::TWatch FormAlive = Form->LifeWatch();
    const TLifeFlag::TWatch ManagerAlive = Manager->LifeWatch();
    for (int I = 0; FormAlive() && ManagerAlive() && I < Form->MDIChildCount(); ++I) {
        TForm* Child = Form->MDIChildren(I);
        if (Child->HandleAllocated() && !AnswersSkinnedNow(Child->Handle()))
            HookForm(Child, false);
    }
    return FormAlive() && ManagerAlive();
}

// Moves a message box to the place its caller gave. A coordinate of -1 stands for the
// system's place, so the box keeps that one along its axis rather than going to -1. Only the
// position changes; the box is being activated, which brings it forward in any case.
void MoveToGivenPlace(HWND Wnd)
{
    RECT Placed{};
    GetWindowRect(Wnd, &Placed);
    const int X = MessageBoxX != -1 ? MessageBoxX : Placed.left;
    const int Y = MessageBoxY != -1 ? MessageBoxY : Placed.top;
    SetWindowPos(Wnd, nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER);
}

int VisibleHookedDialogCount()
{
    int Count = 0;
    for (TskProvider* Provider : HookedDialogs())
        if (Provider && Provider->DialogWnd && IsWindowVisible(Provider->DialogWnd->WndHandle))
            ++Count;
    return Count;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TskProvider

TskProvider::TskProvider(HWND Dialog, TComponent* AOwner) : TComponent(AOwner), DialogHandle(Dialog) {}

TskProvider::~TskProvider()
{
    HookedDialogs().Forget(this);
    if (FormProvider)
        return;
    for (TskMainWnd*& Subclass : Controls)
        UninstallWndSubclass(Subclass ? Subclass->WndHandle : nullptr, true, false, Subclass);
    Controls.clear();
    TskMainWnd* Dialog = DialogWnd;
    DialogWnd = nullptr;
    UninstallWndSubclass(Dialog ? Dialog->WndHandle : nullptr, true, true, Dialog);
    // A dialog left shown (the skin removed) would keep the skinned client and children on
    // the screen until something repainted them: the system paints all of it now.
    if (DialogHandle && IsWindowVisible(DialogHandle))
        RedrawWindow(DialogHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

bool TskProvider::PrepareForm(TCustomForm* Form)
{
    // The new provider gives the form's menus the skin's drawing at once, which their OnChange
    // hears.
    const TLifeFlag::TWatch Alive = LifeWatch();
    auto* Made = New<TkSkinProvider>(Form);
    if (!Alive())
        return false;
    FormProvider = Made;
    // A form shown before the skin came, activated again under it, was painted plain: all of
    // it is drawn again, or its client stays plain until something else paints it.
    const bool Shown = Form->HandleAllocated() && IsWindowVisible(Form->Handle());
    if ((DwmCompositionOn() || Shown) && Form->HandleAllocated()) {
        HWND Wnd = Form->Handle();
        if (DwmCompositionOn())
            SetWindowLongPtrA(Wnd, GWL_STYLE, GetWindowLongPtrA(Wnd, GWL_STYLE) | WS_VISIBLE);
        // The erase may run the form's OnPaint.
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE);
        if (!Alive())
            return false;
    }
    FormProvider->SetMakeSkinMenu(Form->BorderStyle() == bsSingle || Form->BorderStyle() == bsSizeable);
    return true;
}

bool TskProvider::InitDialog(HWND Wnd)
{
    DialogHandle = Wnd;
    if (DialogWnd)
        return true;
    // Without an active skin there is nothing to draw: the caller frees the provider rather
    // than keep one that does nothing.
    TkSkinManager* Manager = ActiveDefaultManager();
    if (!Manager)
        return false;
    RightToLeftScroll = (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    const std::string Class = WndClassName(Wnd);
    // Other windows are not dialogs this provider can draw: they stay plain.
    if (Class != "#32770" && Class != "TMessageForm")
        return false;
    UpdateDialogWnd(Wnd, DialogWnd);
    DialogWnd->Provider = this;
    if (MessageBoxX != -1 || MessageBoxY != -1)
        MoveToGivenPlace(Wnd);
    if (!AddAllControls(Wnd)) {
        HookedDialogs().Forget(this);
        return false;
    }
    DialogWnd->Start();
    SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), reinterpret_cast<LPARAM>(Manager));
    return true;
}

bool TskProvider::AddAllControls(HWND Wnd)
{
    for (HWND Child = GetTopWindow(Wnd); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
        if (!AddAllControls(Child))
            return false;
        if ((GetWindowLongPtrA(Child, GWL_STYLE) & WS_CHILD) && !AddControl(Child))
            return false;
    }
    return true;
}

bool TskProvider::AddControl(HWND Wnd)
{
    if (!Wnd || AnswersSkinnedNow(Wnd))
        return true;
    const std::string Class = LowerClassName(Wnd);
    if (IsPlainTabControl(Wnd, Class))
        return false;
    TkSkinManager* Manager = DefaultSkinManager;
    const bool WasDialogChild = SubclassingDialogChild;
    SubclassingDialogChild = true;
    bool Panel = false;
    TskMainWnd* Subclass = nullptr;
    try {
        Subclass = MakeChildSubclass(Wnd, Class, GetWindowLongPtrA(Wnd, GWL_STYLE), Manager, Panel);
    } catch (...) {
        SubclassingDialogChild = WasDialogChild;
        throw;
    }
    SubclassingDialogChild = WasDialogChild;
    if (!Subclass)
        return true;
    Controls.push_back(Subclass);
    if (!Panel)
        Subclass->UpdateGeometry();
    // A window that already shows a scroll bar (a file dialog's list of many files) had its
    // frame computed by the system, which keeps drawing its own bar there: the frame is
    // computed anew, so the subclass reserves and paints the bars, on the screen and in print.
    if (dynamic_cast<TskScrollWnd*>(Subclass) && (GetWindowLongPtrA(Wnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)))
        RefreshWndFrame(Wnd, true);
    return true;
}

// ---------------------------------------------------------------------------------------
// The hooked dialogs

void TskHookedDialogs::clear()
{
    // Taken out first: each provider forgets its entry as it goes.
    std::vector<TskProvider*> Items;
    Items.swap(FItems);
    for (TskProvider* Provider : Items)
        if (Provider)
            Provider->Free();
}

void TskHookedDialogs::Forget(const TskProvider* Provider)
{
    std::replace(FItems.begin(), FItems.end(), const_cast<TskProvider*>(Provider), static_cast<TskProvider*>(nullptr));
}

TskHookedDialogs& HookedDialogs()
{
    static TskHookedDialogs Dialogs;
    return Dialogs;
}

std::vector<HWND> VisibleHookedDialogs()
{
    std::vector<HWND> Visible;
    for (TskProvider* Provider : HookedDialogs())
        if (Provider && IsWindow(Provider->Dialog()) && IsWindowVisible(Provider->Dialog()))
            Visible.push_back(Provider->Dialog());
    return Visible;
}

TskProvider* FindHookedProvider(HWND Wnd)
{
    for (TskProvider* Provider : HookedDialogs())
        if (Provider && Provider->DialogHandle == Wnd)
            return Provider;
    return nullptr;
}

void ReleaseClosedDialogs()
{
    // A dialog destroyed while its system menu shows is released at a destroy after the
    // menu closed: the menu's own window closes while the menu code still runs.
    std::vector<TskProvider*> Closed;
    for (TskProvider* Provider : HookedDialogs())
        if (Provider && Provider->DialogWnd && Provider->DialogWnd->Detached && Provider->DialogWnd->Started() &&
            !Provider->DialogWnd->SystemMenuShown)
            Closed.push_back(Provider);
    for (TskProvider* Provider : Closed)
        Provider->Free();
}

TCustomForm* FindFormByHandle(HWND Wnd)
{
    if (!Screen || !Wnd)
        return nullptr;
    for (int I = 0; I < Screen->CustomFormCount(); ++I) {
        TCustomForm* Form = Screen->CustomForms(I);
        if (Form->HandleAllocated() && Form->Handle() == Wnd)
            return Form;
        if (Form->FormStyle() != fsMDIForm)
            continue;
        for (int J = 0; J < Form->MDIChildCount(); ++J)
            if (TForm* Child = Form->MDIChildren(J); Child->HandleAllocated() && Child->Handle() == Wnd)
                return Child;
    }
    return nullptr;
}

bool HasChildOfClass(HWND Wnd, const std::string& ClassName)
{
    for (HWND Child = GetTopWindow(Wnd); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        if (HasChildOfClass(Child, ClassName) || LowerClassName(Child) == ClassName)
            return true;
    return false;
}

void UpdateDialogWnd(HWND Wnd, TskDialogWnd*& Subclass)
{
    TskMainWnd* Main = Subclass;
    if (!ActiveDefaultManager()) {
        // From here the dialog is wholly the system's window, as one shown while no skin is
        // active: its frame is the system's own paint, which no code of the program sees, so
        // a mirrored dialog keeps the system's caption bar a column off (the toolkit's forms
        // mend that in their own window procedure; a subclass kept for it alone would outlive
        // the skin).
        UninstallWndSubclass(Wnd, true, true, Main);
        Subclass = nullptr;
        InitializeFlatSB(Wnd);
        return;
    }
    UninitializeFlatSB(Wnd);
    if (Subclass && Subclass->Detached) {
        UninstallWndSubclass(Wnd, true, false, Main);
        Subclass = nullptr;
    }
    if (!Subclass)
        Subclass = New<TskDialogWnd>(Wnd, false, "DIALOG", DefaultSkinManager, nullptr);
}

bool SkinActivatedWindow(HWND Wnd)
{
    TkSkinManager* Manager = DefaultSkinManager;
    if (!Manager || AnswersSkinnedNow(Wnd) || FindHookedProvider(Wnd))
        return false;
    TCustomForm* Form = FindFormByHandle(Wnd);
    const std::string Class = WndClassName(Wnd);
    if (Class == "TApplication" || Class == "TQRStandardPreview")
        return false;
    if (Form)
        return SkinActivatedForm(Form, Class, Manager);
    if (!Manager->SkinningRules().Contains(srStdDialogs) ||
        (VisibleHookedDialogCount() > 0 && !HasChildOfClass(Wnd, "toolbarwindow32")))
        return false;
    auto* Provider = New<TskProvider>(nullptr);
    HookedDialogs().emplace_back(Provider);
    if (Provider->InitDialog(Wnd))
        return true;
    Provider->Free();
    return false;
}

// ---------------------------------------------------------------------------------------
// Popup menu windows and the hook

void TskMenuWindows::clear()
{
    // Taken out first: a subclass taken off a window never hears its destruction.
    std::vector<TskMnuWnd*> Open;
    Open.swap(FItems);
    for (TskMnuWnd* Subclass : Open) {
        TskMainWnd* Main = Subclass;
        UninstallWndSubclass(Subclass ? Subclass->WndHandle : nullptr, true, false, Main);
    }
}

void TskMenuWindows::Forget(const TskMnuWnd* Subclass)
{
    std::replace(FItems.begin(), FItems.end(), const_cast<TskMnuWnd*>(Subclass), static_cast<TskMnuWnd*>(nullptr));
}

void ClearMenuWindowArray()
{
    TskMnuArray.clear();
}

namespace {
// With desktop composition the system draws the popup menus' frames itself.
void SubclassMenuWindow(HWND Wnd)
{
    if (DwmCompositionOn() || WndClassName(Wnd) != "#32768" || AnswersSkinnedNow(Wnd))
        return;
    TskMnuArray.push_back(New<TskMnuWnd>(Wnd, false, "MAINMENU", DefaultSkinManager, nullptr));
}
}  // namespace

LRESULT CALLBACK CBTHookProc(int Code, WPARAM WParam, LPARAM LParam)
{
    const LRESULT Result = CallNextHookEx(nullptr, Code, WParam, LParam);
    HWND Wnd = reinterpret_cast<HWND>(WParam);
    CallGuarded([&] {
        switch (Code) {
        case HCBT_CREATEWND: SubclassMenuWindow(Wnd); break;
        case HCBT_DESTROYWND: ReleaseClosedDialogs(); break;
        case HCBT_ACTIVATE: SkinActivatedWindow(Wnd); break;
        default: break;
        }
    });
    return Result;
}
