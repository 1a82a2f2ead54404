/*
 * Tests the dialog hook of the skinning engine: which windows it skins when they are activated,
 * which subclass and skin section each child control gets, and how skinned dialogs, forms, message
 * boxes and the system's common dialogs look and answer real input. Most tests build a dialog from
 * an in-memory template or a form, call SkinActivatedWindow, and then inspect the provider that
 * FindHookedProvider returns and the subclasses that GetWndSubclass reports. The modal box tests
 * share the thread timer BoxTimer with dialogtest::LookForTheDialog, which runs the handler in
 * dialogtest::WhileTheDialogWaits while the box waits in its own loop. A handler may set the next
 * handler, so a chain of steps runs on later ticks. Each such test kills the timer and clears the
 * handler before it ends, because the handlers capture locals by reference. Input is sent through
 * SendInput, so these tests need the desktop's real pointer, keyboard and foreground.
 */
#include "Components/skins/engine/skDials.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skDialogWnd.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "platform/CommandLine.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/engine/SkinnedDialogFixture.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"

namespace {
// Window classes of other libraries that the dialog skinning knows by name only.
void RegisterStandIn(const char* Name)
{
    // A class already registered under this name is kept, so repeated calls from several tests or
    // loops do not fail, as RegisterClassA would on a duplicate name.
    WNDCLASSA Class{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), Name, &Class))
        return;
    // DefWindowProcA gives the window no behaviour of its own; only its class name matters to the
    // skinning.
    Class.lpfnWndProc = &DefWindowProcA;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = Name;
    RegisterClassA(&Class);
}

// The child is made after the dialog exists, in pixels of the parent's client area, by default at
// 4,4 and 60 by 40. It is null if the class is not registered, which callers assert on where it
// matters.
HWND AddChild(HWND Dialog, const char* Class, DWORD Style, int X = 4, int Y = 4, int W = 60, int H = 40)
{
    return CreateWindowExA(0, Class, "", WS_CHILD | WS_VISIBLE | Style, X, Y, W, H, Dialog, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// A captioned dialog with a single IDOK push button. The caller owns the handle, and most callers
// hand it to TDialogWindow.
HWND PlainDialog()
{
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Options", 280, 200);
    Template.Add(L"BUTTON", BS_PUSHBUTTON, 10, 170, 50, 14, IDOK);
    return Template.Create();
}

// Recurses through every level of children by GetTopWindow and GW_HWNDNEXT, so a subclass on a
// grandchild, such as a toolbar inside a panel, also makes it false.
bool HasNoSubclassAnywhere(HWND Dialog)
{
    if (GetWndSubclass(Dialog))
        return false;
    for (HWND Child = GetTopWindow(Dialog); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        if (!HasNoSubclassAnywhere(Child))
            return false;
    return true;
}

// Each row sets exactly one of TemplateClass and Class. An empty Subclass comes with an empty
// Section, and both mean the window must stay plain.
struct TClassRow {
    const wchar_t* TemplateClass;  // an item of the template, or
    const char* Class;             // a window made in the dialog
    DWORD Style;
    const char* Subclass;  // empty: no subclass
    const char* Section;
    const char* Inner = nullptr;  // the window checked is the child of this class inside the item
};
}  // namespace

TEST(DialogHook, EachChildOfTheTemplateGetsTheSubclassAndSectionOfItsClassRow)
{
    // Registers the common control classes first, or neither the template nor AddChild could
    // create these rows' windows.
    INITCOMMONCONTROLSEX Init{sizeof Init, ICC_WIN95_CLASSES | ICC_USEREX_CLASSES};
    InitCommonControlsEx(&Init);
    for (const char* Name : {"Link Window", "TPanel", "TSilentPaintPanel", "SHBrowseForFolder ShellNameSpace Control"})
        RegisterStandIn(Name);
    // Each row gives the style the child is made with, the subclass class name expected on it, and
    // the skin section that subclass must draw from.
    const TClassRow Rows[] = {
        {L"STATIC", nullptr, SS_LEFT, "TskStaticWnd", "CHECKBOX"},
        {L"STATIC", nullptr, SS_ICON, "TskIconWnd", "CHECKBOX"},
        {L"STATIC", nullptr, SS_BITMAP, "TskIconWnd", "CHECKBOX"},
        {L"STATIC", nullptr, SS_SIMPLE, "", ""},
        {L"STATIC", nullptr, SS_WHITERECT, "", ""},
        {L"BUTTON", nullptr, BS_GROUPBOX, "TskGroupBoxWnd", "GROUPBOX"},
        // The type 15 shares the group box's low bits.
        {L"BUTTON", nullptr, 15, "TskGroupBoxWnd", "GROUPBOX"},
        {L"BUTTON", nullptr, BS_AUTOCHECKBOX, "TskCheckBoxWnd", "CHECKBOX"},
        {L"BUTTON", nullptr, BS_AUTORADIOBUTTON, "TskCheckBoxWnd", "CHECKBOX"},
        {L"BUTTON", nullptr, BS_PUSHBUTTON, "TskBtnWnd", "BUTTON"},
        {L"BUTTON", nullptr, BS_OWNERDRAW, "", ""},
        {L"EDIT", nullptr, WS_BORDER, "TskEditWnd", "EDIT"},
        {L"LISTBOX", nullptr, WS_BORDER, "TskEditWnd", "EDIT"},
        {L"COMBOBOX", nullptr, CBS_DROPDOWNLIST, "TskComboBoxWnd", "COMBOBOX"},
        // Only a simple combo box keeps its list as a child, where the dialog finds it.
        {L"COMBOBOX", nullptr, CBS_SIMPLE, "TskEditWnd", "COMBOBOX", "ComboLBox"},
        {L"SCROLLBAR", nullptr, SBS_SIZEGRIP, "TskSizerWnd", "CHECKBOX"},
        {nullptr, "SysTabControl32", 0, "TskTabControlWnd", "PAGECONTROL"},
        {nullptr, "SysTabControl32", TCS_OWNERDRAWFIXED, "", ""},
        {nullptr, "SysListView32", LVS_LIST, "TskListViewWnd", "EDIT"},
        {nullptr, "msctls_updown32", 0, "TskSpinWnd", "SPEEDBUTTON_SMALL"},
        {nullptr, "SysTreeView32", 0, "TskTreeViewWnd", "EDIT"},
        {nullptr, "ToolbarWindow32", TBSTYLE_WRAPABLE | CCS_NORESIZE | CCS_NOPARENTALIGN, "TskToolBarWnd", "BAR"},
        {nullptr, "ToolbarWindow32", TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN, "TskToolBarWnd", "CHECKBOX"},
        {nullptr, "ToolbarWindow32", CCS_NORESIZE | CCS_NOPARENTALIGN, "TskToolBarWnd", "CHECKBOX"},
        {nullptr, "ComboBoxEx32", CBS_DROPDOWNLIST, "TskComboBoxWnd", "COMBOBOX"},
        {nullptr, "#32770", 0, "TskTransPanelWnd", "CHECKBOX"},
        {nullptr, "Link Window", 0, "TskLinkWnd", "CHECKBOX"},
        {nullptr, "SHBrowseForFolder ShellNameSpace Control", 0, "TskTransPanelWnd", "CHECKBOX"},
        // The panel subclass picks its own section: a frame for a panel of no toolkit form.
        {nullptr, "TPanel", 0, "TskDlgPanelWnd", "GROUPBOX"},
        {nullptr, "TSilentPaintPanel", 0, "TskDlgPanelWnd", "GROUPBOX"},
        // A class the skin does not know stays plain.
        {nullptr, "msctls_progress32", 0, "", ""},
    };
    // One skin serves every row, while each row makes a fresh dialog, so a subclass from one row
    // cannot be seen by the next.
    dialogtest::TDialogSkin Skin;
    for (const TClassRow& Row : Rows) {
        SCOPED_TRACE(Row.TemplateClass ? "template item" : Row.Class);
        SCOPED_TRACE(Row.Style);
        dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Row", 200, 120);
        // Template items get ID 100 and are found with GetDlgItem. Other classes are added through
        // AddChild after the dialog exists, but still before it is skinned.
        if (Row.TemplateClass)
            Template.Add(Row.TemplateClass, Row.Style, 4, 4, 60, 40, 100);
        dialogtest::TDialogWindow Dialog(Template.Create());
        ASSERT_NE(Dialog.Handle, nullptr);
        HWND Child = Row.TemplateClass ? GetDlgItem(Dialog.Handle, 100) : AddChild(Dialog.Handle, Row.Class, Row.Style);
        // For the simple combo box, the window checked is its ComboLBox child, and its parent for
        // the geometry check below is the combo box, not the dialog.
        if (Row.Inner)
            Child = FindWindowExA(Child, nullptr, Row.Inner, nullptr);
        ASSERT_NE(Child, nullptr);
        // Skinning runs only here, after every child exists, so the walk over the dialog's
        // children finds the row's window.
        ASSERT_TRUE(SkinActivatedWindow(Dialog.Handle));
        TskProvider* Provider = FindHookedProvider(Dialog.Handle);
        ASSERT_TRUE(Provider);
        ASSERT_TRUE(Provider->DialogWnd);
        EXPECT_EQ(Provider->DialogWnd->SkinData->SkinSection(), "DIALOG");
        TskMainWnd* Subclass = GetWndSubclass(Child);
        // A row that must stay plain has nothing further to check, so the loop moves on.
        if (!*Row.Subclass) {
            EXPECT_EQ(Subclass, nullptr);
            continue;
        }
        ASSERT_TRUE(Subclass);
        EXPECT_EQ(Subclass->ClassName(), Row.Subclass);
        EXPECT_EQ(Subclass->SkinData->SkinSection(), Row.Section);
        EXPECT_TRUE(Subclass->InDialog);
        // Besides being installed on the window, the subclass must be listed in the provider's
        // Controls.
        EXPECT_NE(std::find(Provider->Controls.begin(), Provider->Controls.end(), Subclass), Provider->Controls.end());
        // The geometry is recorded where the skin draws the window: its place in the parent's client area.
        if (!dynamic_cast<TskDlgPanelWnd*>(Subclass)) {
            // Worked example: an AddChild row made at 4,4 with size 60 by 40 must report
            // PosInParent (4,4) and WindowSize (60,40).
            RECT W{};
            GetWindowRect(Child, &W);
            POINT At{W.left, W.top};
            ScreenToClient(GetParent(Child), &At);
            EXPECT_EQ(Subclass->PosInParent, Point(At.x, At.y));
            EXPECT_EQ(Subclass->WindowSize, Point(W.right - W.left, W.bottom - W.top));
        }
        if (auto* Spin = dynamic_cast<TskSpinWnd*>(Subclass)) {
            EXPECT_EQ(Spin->ArrowOffset, 2);
        }
    }
    // Once every row has been skinned, the flag SubclassingDialogChild must be false.
    EXPECT_FALSE(SubclassingDialogChild);
}

namespace {
// The scroll requests the dialog of ScrollLoggingProc received, by code.
std::vector<UINT>& ScrollCodes()
{
    // A function-local static, so that the dialog procedure, a callback with no context of its
    // own, can record into it. Each pass clears it before its click.
    static std::vector<UINT> Codes;
    return Codes;
}

// Only the scroll code is recorded; every message still goes on to TemplateDialogProc, so the
// dialog behaves as the template's default.
INT_PTR CALLBACK ScrollLoggingProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_VSCROLL)
        ScrollCodes().push_back(LOWORD(WParam));
    return dialogtest::TemplateDialogProc(Wnd, Msg, WParam, LParam);
}
}  // namespace

// With the real pointer: a click on the arrow of a dialog's scroll bar control steps the bar
// in a skinned dialog as in a plain one; it sizes nothing (only a size box sizes its dialog).
TEST(DialogHook, AClickOnTheArrowOfAScrollBarControlStepsItAsInAPlainDialog)
{
    // The same steps run plain and then skinned, and both passes must log the same codes and keep
    // the dialog's size.
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        // The skin is made only for the skinned pass. Because it is declared before the dialog,
        // the dialog is destroyed first at the end of each pass.
        std::optional<dialogtest::TDialogSkin> Skin;
        if (Skinned)
            Skin.emplace();
        dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Bar", 200, 120);
        Template.Add(L"SCROLLBAR", SBS_VERT, 10, 10, 10, 80, 100);
        dialogtest::TDialogWindow Dialog(Template.Create(&ScrollLoggingProc));
        HWND Bar = GetDlgItem(Dialog.Handle, 100);
        // The fields are cbSize, fMask, nMin, nMax, nPage, nPos and nTrackPos: range 0 to 100 with
        // the thumb at 50. A step down is therefore possible, and the click must yield
        // SB_LINEDOWN.
        SCROLLINFO Info{sizeof(Info), SIF_RANGE | SIF_POS, 0, 100, 0, 50, 0};
        SetScrollInfo(Bar, SB_CTL, &Info, FALSE);
        if (Skinned) {
            ASSERT_TRUE(SkinActivatedWindow(Dialog.Handle));
        }
        ShowWindow(Dialog.Handle, SW_SHOW);
        // Real pointer input reaches whichever window lies under the pointer, so the dialog must
        // be in front before the click.
        ASSERT_TRUE(BringToFront(Dialog.Handle));
        Pump();
        RECT Before{};
        GetWindowRect(Dialog.Handle, &Before);
        RECT Client{};
        GetClientRect(Bar, &Client);
        ScrollCodes().clear();
        dialogtest::SysCommands().clear();
        // Horizontally centred and 3 pixels above the bottom of the bar's client area, the click
        // lands on the down arrow of a vertical bar. Its press and release must give SB_LINEDOWN
        // and then SB_ENDSCROLL.
        ClickAt(Bar, {Client.right / 2, Client.bottom - 3});
        Pump();
        EXPECT_EQ(ScrollCodes(), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
        // No system command recorded by the template's procedure may follow the click; a sizing or
        // moving command would appear here.
        EXPECT_EQ(dialogtest::SysCommands(), std::vector<UINT>{});
        RECT After{};
        GetWindowRect(Dialog.Handle, &After);
        EXPECT_TRUE(EqualRect(&Before, &After)) << "the dialog keeps its size";
    }
}

TEST(DialogHook, ATabControlOf470By349KeepsTheWholeDialogPlainAndLeavesNoProvider)
{
    INITCOMMONCONTROLSEX Init{sizeof Init, ICC_TAB_CLASSES};
    InitCommonControlsEx(&Init);
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Dialog(PlainDialog());
    const LONG_PTR Style = GetWindowLongPtrA(Dialog.Handle, GWL_STYLE);
    AddChild(Dialog.Handle, "BUTTON", BS_AUTOCHECKBOX);
    // A tab control at the origin of exactly 470 by 349 makes the whole dialog refuse the skin,
    // checkbox included.
    AddChild(Dialog.Handle, "SysTabControl32", 0, 0, 0, 470, 349);
    EXPECT_FALSE(SkinActivatedWindow(Dialog.Handle));
    EXPECT_EQ(FindHookedProvider(Dialog.Handle), nullptr);
    // HookedDialogs may hold slots; each one must be null, so no provider is left registered for
    // the refused dialog.
    for (TskProvider* Provider : HookedDialogs())
        EXPECT_EQ(Provider, nullptr);
    EXPECT_TRUE(HasNoSubclassAnywhere(Dialog.Handle));
    EXPECT_EQ(GetWindowLongPtrA(Dialog.Handle, GWL_STYLE), Style);
    // SMC_ISSKINNED answers 0 for a dialog left plain, and the style read before the attempt must
    // be unchanged.
    EXPECT_EQ(SendMessageA(Dialog.Handle, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 0);

    // One pixel off, and it is skinned.
    dialogtest::TDialogWindow Other(PlainDialog());
    // The same tab control at 470 by 348 leaves the dialog skinnable.
    AddChild(Other.Handle, "SysTabControl32", 0, 0, 0, 470, 348);
    EXPECT_TRUE(SkinActivatedWindow(Other.Handle));
}

TEST(DialogHook, WithoutAnActiveManagerNothingIsSkinned)
{
    dialogtest::TDialogWindow Dialog(PlainDialog());
    {
        // Made before any TDialogSkin exists, the provider refuses InitDialog and creates no
        // DialogWnd. It is freed through TObjectDeleter at the end of the block.
        std::unique_ptr<TskProvider, TObjectDeleter> Provider(New<TskProvider>(nullptr));
        EXPECT_FALSE(Provider->InitDialog(Dialog.Handle));
        EXPECT_EQ(Provider->DialogWnd, nullptr);
    }
    EXPECT_FALSE(SkinActivatedWindow(Dialog.Handle));
    dialogtest::TDialogSkin Skin;
    // With a manager that exists but is inactive, InitDialog refuses as well and leaves no
    // subclass on any window.
    Skin.Manager->SetActive(false);
    std::unique_ptr<TskProvider, TObjectDeleter> Provider(New<TskProvider>(nullptr));
    EXPECT_FALSE(Provider->InitDialog(Dialog.Handle));
    EXPECT_TRUE(HasNoSubclassAnywhere(Dialog.Handle));
}

TEST(DialogHook, ProvidersThatGoLeaveTheHookedDialogs)
{
    dialogtest::TDialogSkin Skin;
    HWND Dialog = PlainDialog();
    ASSERT_TRUE(SkinActivatedWindow(Dialog));
    ASSERT_TRUE(FindHookedProvider(Dialog));
    // A second activation of an already hooked dialog returns false.
    EXPECT_FALSE(SkinActivatedWindow(Dialog)) << "a dialog is hooked once";
    DestroyWindow(Dialog);
    // The next window to go lets the closed dialog's provider go.
    DestroyWindow(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    // The stale handle is only compared here; the throwaway popup's destruction has released the
    // closed dialog's provider.
    EXPECT_EQ(FindHookedProvider(Dialog), nullptr);

    TForm* Form = MakeForm(200, 150);
    Form->HandleNeeded();
    ASSERT_TRUE(SkinActivatedWindow(Form->Handle()));
    ASSERT_TRUE(FindHookedProvider(Form->Handle()));
    const HWND FormWnd = Form->Handle();
    // A form's provider goes as the form is freed, with no further window destruction needed.
    Form->Free();
    EXPECT_EQ(FindHookedProvider(FormWnd), nullptr);
    for (TskProvider* Provider : HookedDialogs())
        EXPECT_EQ(Provider, nullptr);
}

TEST(DialogHook, TheApplicationWindowAndReportPreviewsAreNeverSkinned)
{
    dialogtest::TDialogSkin Skin;
    // Both class names are registered only so that windows can carry them; the hook refuses them
    // by name even with the skin active.
    for (const char* Name : {"TApplication", "TQRStandardPreview"}) {
        SCOPED_TRACE(Name);
        RegisterStandIn(Name);
        dialogtest::TDialogWindow Window(CreateWindowExA(0, Name, "", WS_POPUP | WS_CAPTION, 0, 0, 100, 80, nullptr,
                                                         nullptr, GetModuleHandleA(nullptr), nullptr));
        EXPECT_FALSE(SkinActivatedWindow(Window.Handle));
        EXPECT_EQ(FindHookedProvider(Window.Handle), nullptr);
    }
}

TEST(DialogHook, ActivatedFormsGetAFormProviderByTheSkinningRules)
{
    // All three rules together, used by the first and the tagged cases.
    const TskSkinningRules All{srStdForms, srStdDialogs, srThirdParty};
    const struct {
        const char* Name;
        bool MessageForm;
        intptr_t Tag;
        TskSkinningRules Rules;
        bool Skinned;
        bool SkinMenu;
    } Cases[] = {
        {"plain form", false, 0, All, true, true},
        {"tagged -98", false, -98, All, false, false},
        {"without srStdForms", false, 0, {srStdDialogs}, false, false},
        {"message form", true, 0, {srStdDialogs}, true, false},
        {"message form without srStdDialogs", true, 0, {srStdForms}, false, false},
    };
    dialogtest::TDialogSkin Skin;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Rules are set before each form's handle exists; they are read when SkinActivatedWindow
        // runs.
        Skin.Manager->SetSkinningRules(Case.Rules);
        TForm* Form = Case.MessageForm ? MakeForm<TMessageForm>(200, 150) : MakeForm(200, 150);
        Form->SetTag(Case.Tag);
        Form->HandleNeeded();
        EXPECT_EQ(SkinActivatedWindow(Form->Handle()), Case.Skinned);
        TskProvider* Provider = FindHookedProvider(Form->Handle());
        // A plain form is skinned with a skinned menu. Tag -98 keeps a form plain. A message form
        // needs srStdDialogs and gets no skinned menu.
        ASSERT_EQ(Provider != nullptr, Case.Skinned);
        if (Provider) {
            ASSERT_TRUE(Provider->FormProvider);
            EXPECT_EQ(Provider->FormProvider->Form(), Form);
            EXPECT_EQ(Provider->FormProvider->MakeSkinMenu(), Case.SkinMenu);
            // A form is served through FormProvider and never gets a DialogWnd.
            EXPECT_EQ(Provider->DialogWnd, nullptr);
            // A form whose provider exists answers 1 to SMC_ISSKINNED.
            EXPECT_EQ(SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 1);
        }
        // Each case frees its form, so the next case's lookup cannot find an earlier window.
        Form->Free();
    }
}

// The provider the hook gives an activated form gives the form's menus the skin's drawing at
// once, which a menu's OnChange hears: a handler there may free the form, or the manager with
// every provider of the hook. The form is then not counted as skinned, and nothing freed is
// touched.
TEST(DialogHook, AHandlerFreeingTheFormOrTheManagerAsTheHookSkinsAFormLeavesNothingFreedInUse)
{
    for (const bool FormFreed : {true, false}) {
        for (const bool MessageForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << (FormFreed ? "the form freed" : "the manager freed")
                                            << (MessageForm ? ", a message form" : ", a plain form"));
            dialogtest::TDialogSkin Skin;
            Skin.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
            TForm* Form = MessageForm ? MakeForm<TMessageForm>(200, 150) : MakeForm(200, 150);
            // The menu is owned by Application and freed by the unique_ptr at the end of the
            // iteration, after the form.
            std::unique_ptr<TMainMenu, TObjectDeleter> Menu(New<TMainMenu>(Application));
            auto* File = New<TMenuItem>(Menu.get());
            File->SetCaption("File");
            Menu->Items()->Add(File);
            Form->SetMenu(Menu.get());
            Form->HandleNeeded();
            // The handler frees either the form or the manager from inside OnChange, which fires
            // while SkinActivatedWindow gives the menu the skin's drawing.
            if (FormFreed)
                Menu->OnChange = FreeingHandler(Form);
            else
                Menu->OnChange = FreeingHandler(Skin.Manager);
            const HWND Wnd = Form->Handle();
            bool Skinned = true;
            {
                // The watch spans only the skinning call, so any touch of freed memory during it
                // is caught there.
                TFreedMemoryWatch Watch;
                Skinned = SkinActivatedWindow(Wnd);
            }
            EXPECT_FALSE(Skinned);
            EXPECT_EQ(FindHookedProvider(Wnd), nullptr);
            // The handler clears the variable it was given, so the freed object's pointer must now
            // read null.
            EXPECT_EQ(FormFreed ? static_cast<void*>(Form) : static_cast<void*>(Skin.Manager), nullptr);
            // OnChange is cleared before the form is freed, so the freeing handler does not run
            // again on a form or manager already gone.
            Menu->OnChange = nullptr;
            FreeObject(Form);
            // The skin's holder expects a manager to free at the end of the iteration, so a freed
            // one is replaced.
            if (!Skin.Manager)
                Skin.Manager = New<TkSkinManager>(nullptr);
        }
    }
}

TEST(DialogHook, AnActivatedMDIFormTakesItsUnskinnedChildrenAlong)
{
    const struct {
        const char* Name;
        intptr_t Tag;
        bool Skinned;
    } Cases[] = {{"MDI form", 0, true}, {"MDI form tagged -98", -98, false}};
    dialogtest::TDialogSkin Skin;
    const TskSkinningRules Rules = Skin.Manager->SkinningRules();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Shown while the rules skin nothing, so that the activations leave them to the test.
        Skin.Manager->SetSkinningRules({});
        TForm* Main = MakeForm(400, 300);
        Main->SetFormStyle(fsMDIForm);
        Main->SetTag(Case.Tag);
        Main->Show();
        // With OwnProvider set, the child gets a TkSkinProvider of its own, created with the child
        // as owner before it is shown.
        auto MakeChild = [](bool OwnProvider) {
            TForm* Child = MakeForm(150, 100);
            Child->SetFormStyle(fsMDIChild);
            if (OwnProvider)
                New<TkSkinProvider>(Child);
            Child->Show();
            return Child;
        };
        TForm* Plain = MakeChild(false);
        TForm* Own = MakeChild(true);
        ASSERT_EQ(Main->MDIChildCount(), 2);
        EXPECT_EQ(FindFormByHandle(Plain->Handle()), Plain);
        // The original rules come back only now, so the explicit activation of the main form below
        // decides the outcome.
        Skin.Manager->SetSkinningRules(Rules);

        // Activating the main form also hooks its plain MDI child. Tag -98 on the main form leaves
        // both of them plain.
        EXPECT_EQ(SkinActivatedWindow(Main->Handle()), Case.Skinned);
        for (TForm* Form : {Main, Plain}) {
            TskProvider* Provider = FindHookedProvider(Form->Handle());
            ASSERT_EQ(Provider != nullptr, Case.Skinned);
            if (!Provider)
                continue;
            ASSERT_TRUE(Provider->FormProvider);
            EXPECT_EQ(Provider->FormProvider->Form(), Form);
            EXPECT_EQ(SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 1);
            // A second activation of a form already hooked returns false, whether main form or
            // child.
            EXPECT_FALSE(SkinActivatedWindow(Form->Handle())) << "a form is hooked once";
        }
        // A child with a provider of its own keeps it alone.
        EXPECT_EQ(FindHookedProvider(Own->Handle()), nullptr);
        // The children are freed before the MDI form that holds them, and no hooked provider may
        // remain afterwards.
        for (TForm* Form : {Own, Plain, Main})
            Form->Free();
        for (TskProvider* Provider : HookedDialogs())
            EXPECT_EQ(Provider, nullptr);
    }
}

namespace {
// Answer the composition query given to SetDwmSupport: one reports composition on, the other off,
// and both report success.
HRESULT WINAPI ComposingDesktop(BOOL* Enabled)
{
    *Enabled = TRUE;
    return S_OK;
}
HRESULT WINAPI PlainDesktop(BOOL* Enabled)
{
    *Enabled = FALSE;
    return S_OK;
}
}  // namespace

TEST(DialogHook, WithDesktopCompositionAnActivatedFormIsMadeVisible)
{
    dialogtest::TDialogSkin Skin;
    for (auto Composition : {&PlainDesktop, &ComposingDesktop}) {
        const bool On = Composition == &ComposingDesktop;
        SCOPED_TRACE(On);
        SetDwmSupport({6, Composition});
        TForm* Form = MakeForm(200, 150);
        Form->HandleNeeded();
        // The form has a handle but was never shown, so any visibility afterwards comes from the
        // skinning.
        ASSERT_FALSE(IsWindowVisible(Form->Handle()));
        EXPECT_TRUE(SkinActivatedWindow(Form->Handle()));
        // Only with composition on does SkinActivatedWindow make the form visible; with it off the
        // form stays hidden.
        EXPECT_EQ(IsWindowVisible(Form->Handle()) != FALSE, On);
        Form->Free();
    }
    // Puts back the real query so that later tests do not see the one set here.
    ResetDwmSupport();
}

TEST(DialogHook, ASecondDialogIsSkinnedWhileAnotherShowsOnlyWithAToolBar)
{
    INITCOMMONCONTROLSEX Init{sizeof Init, ICC_BAR_CLASSES};
    InitCommonControlsEx(&Init);
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow First(PlainDialog());
    // The first dialog is skinned and then shown without being activated, which blocks the plain
    // second dialog below.
    ASSERT_TRUE(SkinActivatedWindow(First.Handle));
    ShowWindow(First.Handle, SW_SHOWNA);
    dialogtest::TDialogWindow Second(PlainDialog());
    EXPECT_FALSE(SkinActivatedWindow(Second.Handle));
    dialogtest::TDialogWindow WithBar(PlainDialog());
    // A #32770 panel child holding a toolbar lets this dialog be skinned even while the first one
    // shows.
    HWND Panel = AddChild(WithBar.Handle, "#32770", 0);
    AddChild(Panel, "ToolbarWindow32", CCS_NORESIZE | CCS_NOPARENTALIGN);
    EXPECT_TRUE(SkinActivatedWindow(WithBar.Handle));
    // Once the first dialog is hidden, the second one, refused earlier, is skinned.
    ShowWindow(First.Handle, SW_HIDE);
    EXPECT_TRUE(SkinActivatedWindow(Second.Handle));
}

TEST(DialogHook, AMessageBoxGivenAPositionIsMovedThere)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Placed(PlainDialog());
    // The coordinates are read during skinning. They are reset to -1 right after the call and
    // before any assertion, so a failing check cannot leave them set for later tests.
    MessageBoxX = 37;
    MessageBoxY = 41;
    const bool Skinned = SkinActivatedWindow(Placed.Handle);
    MessageBoxX = MessageBoxY = -1;
    ASSERT_TRUE(Skinned);
    RECT R{};
    GetWindowRect(Placed.Handle, &R);
    // The dialog's top-left in screen coordinates is now exactly 37,41.
    EXPECT_EQ(R.left, 37);
    EXPECT_EQ(R.top, 41);

    // With both coordinates at -1, skinning must leave the window where the system put it.
    dialogtest::TDialogWindow Unplaced(PlainDialog());
    RECT Before{};
    GetWindowRect(Unplaced.Handle, &Before);
    ASSERT_TRUE(SkinActivatedWindow(Unplaced.Handle));
    GetWindowRect(Unplaced.Handle, &R);
    EXPECT_EQ(R.left, Before.left);
    EXPECT_EQ(R.top, Before.top);
}

// A box given only one of its coordinates keeps the system's place along the other: -1
// stands for that place, not for a screen coordinate.
TEST(DialogHook, AMessageBoxGivenOneCoordinateKeepsTheSystemsPlaceForTheOther)
{
    dialogtest::TDialogSkin Skin;
    const struct {
        int X, Y;
        bool KeepsLeft, KeepsTop;
    } Cases[] = {{37, -1, false, true}, {-1, 41, true, false}, {37, 41, false, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.X << ", " << Case.Y);
        dialogtest::TDialogWindow Box(PlainDialog());
        // A known starting place, 150,120, so that the coordinate left at -1 can be checked
        // against it.
        SetWindowPos(Box.Handle, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        MessageBoxX = Case.X;
        MessageBoxY = Case.Y;
        const bool Skinned = SkinActivatedWindow(Box.Handle);
        MessageBoxX = MessageBoxY = -1;
        ASSERT_TRUE(Skinned);
        RECT R{};
        GetWindowRect(Box.Handle, &R);
        EXPECT_EQ(R.left, Case.KeepsLeft ? 150 : Case.X);
        EXPECT_EQ(R.top, Case.KeepsTop ? 120 : Case.Y);
    }
}

TEST(DialogHook, TheHookSkinsADialogWhenItIsActivated)
{
    dialogtest::TDialogSkin Skin;
    // Here the test never calls SkinActivatedWindow; only the installed hook acts.
    ASSERT_TRUE(Skin.Manager->DialogHookInstalled());
    dialogtest::TDialogWindow Dialog(PlainDialog());
    EXPECT_EQ(FindHookedProvider(Dialog.Handle), nullptr);
    // Showing activates the dialog, and the hook skins it then; before this no provider exists.
    ShowWindow(Dialog.Handle, SW_SHOW);
    TskProvider* Provider = FindHookedProvider(Dialog.Handle);
    ASSERT_TRUE(Provider);
    EXPECT_TRUE(Provider->DialogWnd);
    EXPECT_EQ(SendMessageA(Dialog.Handle, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 1);
}

TEST(DialogHook, ThePicturedDialogShowsTitleBackgroundAndButtonInTheirSections)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Dialog(PlainDialog());
    HWND Button = GetDlgItem(Dialog.Handle, IDOK);
    ASSERT_TRUE(SkinActivatedWindow(Dialog.Handle));
    ShowWindow(Dialog.Handle, SW_SHOWNA);
    TskDialogWnd* D = FindHookedProvider(Dialog.Handle)->DialogWnd;
    // Marking the background changed makes PrepareCache redraw the whole cache instead of reusing
    // it.
    D->SkinData->BGChanged = true;
    D->PrepareCache();
    TBitmap* Cache = D->SkinData->CacheBmp.get();
    // The cache is copied into a 24-bit picture, so the button's drawing below goes into the copy
    // and not into the skin's own cache.
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(Cache->Width(), Cache->Height()));
    BitBlt(Picture->Canvas()->Handle(), 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    RECT W{};
    GetWindowRect(Dialog.Handle, &W);
    RECT B{};
    GetWindowRect(Button, &B);
    HDC DC = Picture->Canvas()->Handle();
    const int Saved = SaveDC(DC);
    // The viewport origin moves to the button's place in the window image and clipping limits
    // drawing to the button's size, so its erase and print land where it sits.
    SetViewportOrgEx(DC, B.left - W.left, B.top - W.top, nullptr);
    IntersectClipRect(DC, 0, 0, B.right - B.left, B.bottom - B.top);
    // The background is erased first and then the client, frame and background are printed, in
    // that order, into the shared picture.
    SendMessageA(Button, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    SendMessageA(Button, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    RestoreDC(DC, Saved);

    TCanvas* C = Picture->Canvas();
    // Sampled 80 pixels in from the right edge, halfway down the caption: the title colour.
    EXPECT_EQ(C->Pixels(W.right - W.left - 80, D->BorderHeight() + D->CaptionHeight() / 2), dialogtest::TitleColor);
    // Five pixels inside the client area's top-left corner: the dialog's background colour.
    EXPECT_EQ(C->Pixels(D->ClientOffsetX() + 5, D->NonClientTop() + 5), dialogtest::DialogColor);
    // The caption text starts clear of the icon (BILEFT 4, small icon) that every dialog shows.
    const int IconRight = D->BorderWidth() + 4 + GetSystemMetrics(SM_CXSMICON);
    // Four columns right of the icon, across the whole caption height, must hold the title colour
    // only.
    for (int Y = D->BorderHeight(); Y < D->BorderHeight() + D->CaptionHeight(); ++Y)
        for (int X = IconRight; X < IconRight + 4; ++X)
            EXPECT_EQ(C->Pixels(X, Y), dialogtest::TitleColor) << X << "," << Y;
    EXPECT_EQ(C->Pixels(B.left - W.left + 3, B.top - W.top + 3), dialogtest::ButtonColor);
    // The picture is saved beside the test executable for inspection; only its existence is
    // checked.
    const std::filesystem::path Out = std::filesystem::path(ParamStr(0)).parent_path() / "skinned-dialog.bmp";
    Picture->SaveToFile(Out.string());
    EXPECT_TRUE(std::filesystem::exists(Out));
}

namespace {
using TGdiHolder = std::unique_ptr<void, decltype(&DeleteObject)>;
using TMetafileHolder = std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, decltype(&DeleteEnhMetaFile)>;

// A square image of one colour, for the picture statics.
HBITMAP SolidBitmap(TColor Color, int Size)
{
    // The DC's previous object is selected back before the DC is deleted, so the bitmap is not
    // left selected. The caller owns the returned bitmap.
    HDC Screen = GetDC(nullptr);
    HBITMAP Bitmap = CreateCompatibleBitmap(Screen, Size, Size);
    HDC DC = CreateCompatibleDC(Screen);
    HGDIOBJ Old = SelectObject(DC, Bitmap);
    FillDC(DC, TRect{0, 0, Size, Size}, Color);
    SelectObject(DC, Old);
    DeleteDC(DC);
    ReleaseDC(nullptr, Screen);
    return Bitmap;
}

// A metafile that fills a square with one colour.
HENHMETAFILE SolidMetafile(TColor Color, int Size)
{
    // Recorded with no reference DC and no frame, so GDI sizes the frame from the drawing. The
    // caller owns the returned metafile.
    HDC Recording = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    FillDC(Recording, TRect{0, 0, Size, Size}, Color);
    return CloseEnhMetaFile(Recording);
}

// The child's rectangle in its dialog's screen image.
TRect RectInWindow(HWND Child, HWND Window)
{
    RECT C{};
    RECT W{};
    GetWindowRect(Child, &C);
    GetWindowRect(Window, &W);
    // Window-relative, to match ScreenImage. A child at screen 110,140 in a window at 100,100
    // starts at 10,40.
    return Rect(C.left - W.left, C.top - W.top, C.right - W.left, C.bottom - W.top);
}
}  // namespace

TEST(DialogHook, LabelsAndPicturesOfASkinnedDialogStillShowOnTheScreen)
{
    constexpr TColor IconColor = RGB(220, 20, 30);
    constexpr TColor BitmapColor = RGB(20, 200, 40);
    constexpr TColor MetafileColor = RGB(240, 150, 10);
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Pictures", 200, 120);
    Template.Add(L"STATIC", SS_LEFT, 4, 4, 80, 10, 100);
    Template.Add(L"STATIC", SS_SIMPLE, 4, 20, 80, 10, 101);
    Template.Add(L"STATIC", SS_ICON, 4, 40, 20, 20, 102);
    Template.Add(L"STATIC", SS_BITMAP, 40, 40, 20, 20, 103);
    Template.Add(L"STATIC", SS_ENHMETAFILE, 80, 40, 20, 20, 104);
    // The pictures outlive the dialog that shows them.
    const std::unique_ptr<TIcon, TObjectDeleter> Icon(skinframe::SolidIcon(IconColor));
    const TGdiHolder Bitmap(SolidBitmap(BitmapColor, 16), &DeleteObject);
    const TMetafileHolder Metafile(SolidMetafile(MetafileColor, 16), &DeleteEnhMetaFile);
    dialogtest::TDialogWindow Dialog(Template.Create());
    // Both labels get text, so each has ink to find over its ground.
    for (int Id : {100, 101})
        SetDlgItemTextA(Dialog.Handle, Id, "WWWWWW");
    SendDlgItemMessageA(Dialog.Handle, 102, STM_SETICON, reinterpret_cast<WPARAM>(Icon->Handle()), 0);
    SendDlgItemMessageA(Dialog.Handle, 103, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Bitmap.get()));
    SendDlgItemMessageA(Dialog.Handle, 104, STM_SETIMAGE, IMAGE_ENHMETAFILE, reinterpret_cast<LPARAM>(Metafile.get()));
    ASSERT_TRUE(SkinActivatedWindow(Dialog.Handle));
    // At the screen's top-left and top of the Z order, the dialog is covered by nothing when its
    // screen image is taken.
    SetWindowPos(Dialog.Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(Dialog.Handle, SW_SHOWNA);
    TBitmapPtr Image = ScreenImage(Dialog.Handle);

    // A label shows its ink over its ground, whichever of them paints it.
    for (int Id : {100, 101}) {
        SCOPED_TRACE(Id);
        const TRect R = RectInWindow(GetDlgItem(Dialog.Handle, Id), Dialog.Handle);
        // The bottom-right pixel is taken as the label's ground, and at least one pixel of the
        // label must differ from it.
        const TColor Ground = Image->Canvas()->Pixels(R.Right - 1, R.Bottom - 1);
        EXPECT_GT(CountPixels(Image.get(), R, [Ground](TColor C) { return C != Ground; }), 0);
    }
    // An icon and a bitmap show in their own size at the corner.
    for (const auto& [Id, Color] : {std::pair{102, IconColor}, std::pair{103, BitmapColor}}) {
        SCOPED_TRACE(Id);
        const TRect R = RectInWindow(GetDlgItem(Dialog.Handle, Id), Dialog.Handle);
        // The 16 by 16 square at the static's corner must hold only the picture's colour: 256
        // pixels.
        EXPECT_EQ(CountColor(Image.get(), Rect(R.Left, R.Top, R.Left + 16, R.Top + 16), Color), 16 * 16);
    }
    // A metafile fills the window.
    const TRect R = RectInWindow(GetDlgItem(Dialog.Handle, 104), Dialog.Handle);
    // Every pixel of the static must hold the metafile's colour, which is width times height
    // pixels.
    EXPECT_EQ(CountColor(Image.get(), R, MetafileColor), R.Width() * R.Height());
}

namespace {
constexpr TColor OwnerColor = RGB(30, 40, 210);

// The owner of the dialog's owner-drawn button fills it with its colour.
INT_PTR CALLBACK OwnerDrawingDialogProc(HWND, UINT Msg, WPARAM, LPARAM LParam)
{
    // Any other message returns FALSE, so the dialog manager's default handling still runs.
    if (Msg != WM_DRAWITEM)
        return FALSE;
    const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(LParam);
    const RECT& R = Item->rcItem;
    // Fills the whole item rectangle, so every pixel of the button shows the owner's colour.
    FillDC(Item->hDC, Rect(R.left, R.top, R.right, R.bottom), OwnerColor);
    return TRUE;
}
}  // namespace

TEST(DialogHook, AnOwnerDrawnButtonOfASkinnedDialogShowsWhatItsOwnerDraws)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Owner", 200, 120);
    Template.Add(L"BUTTON", BS_OWNERDRAW, 4, 4, 80, 14, 100);
    dialogtest::TDialogWindow Dialog(Template.Create(&OwnerDrawingDialogProc));
    ASSERT_TRUE(SkinActivatedWindow(Dialog.Handle));
    SetWindowPos(Dialog.Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(Dialog.Handle, SW_SHOWNA);
    TBitmapPtr Image = ScreenImage(Dialog.Handle);
    const TRect R = RectInWindow(GetDlgItem(Dialog.Handle, 100), Dialog.Handle);
    // All of the button's pixels must be the owner's colour, so the skin painted nothing over the
    // owner's drawing.
    EXPECT_EQ(CountColor(Image.get(), R, OwnerColor), R.Width() * R.Height());
}

TEST(DialogHook, OnlyDialogClassesAreSkinnedAndTheProviderNotesALeftScrollBar)
{
    // Windows of both classes are created directly below; only TMessageForm is skinned among them.
    for (const char* Name : {"TMessageForm", "TPlainTopWindow"})
        RegisterStandIn(Name);
    struct TCase {
        const char* Class;  // nil: a dialog of the system's dialog class
        DWORD ExStyle;
        bool Skinned;
    };
    const TCase Cases[] = {
        {nullptr, 0, true},
        {nullptr, WS_EX_LEFTSCROLLBAR, true},
        {"TMessageForm", 0, true},
        {"TPlainTopWindow", 0, false},
    };
    dialogtest::TDialogSkin Skin;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Class ? Case.Class : "#32770");
        SCOPED_TRACE(Case.ExStyle);
        dialogtest::TDialogWindow Window(Case.Class
                                             ? CreateWindowExA(0, Case.Class, "", WS_POPUP | WS_CAPTION, 0, 0, 200, 120,
                                                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)
                                             : PlainDialog());
        ASSERT_NE(Window.Handle, nullptr);
        // The extended style is added after creation and before skinning, which is when the
        // provider reads it.
        SetWindowLongPtrA(Window.Handle, GWL_EXSTYLE, GetWindowLongPtrA(Window.Handle, GWL_EXSTYLE) | Case.ExStyle);
        EXPECT_EQ(SkinActivatedWindow(Window.Handle), Case.Skinned);
        TskProvider* Provider = FindHookedProvider(Window.Handle);
        if (!Case.Skinned) {
            EXPECT_EQ(Provider, nullptr);
            EXPECT_TRUE(HasNoSubclassAnywhere(Window.Handle));
            continue;
        }
        ASSERT_TRUE(Provider);
        EXPECT_TRUE(Provider->DialogWnd);
        // RightToLeftScroll is set only for the case with WS_EX_LEFTSCROLLBAR.
        EXPECT_EQ(Provider->RightToLeftScroll, Case.ExStyle == WS_EX_LEFTSCROLLBAR);
    }
}

TEST(DialogHook, TheDialogSubclassIsMadeReplacedWhenItLeftAndTakenOffWithoutAnActiveSkin)
{
    dialogtest::TDialogSkin Skin;
    dialogtest::TDialogWindow Dialog(PlainDialog());
    TskDialogWnd* Subclass = nullptr;
    // UpdateDialogWnd takes the subclass by reference; given null, it creates and installs one and
    // returns it there.
    UpdateDialogWnd(Dialog.Handle, Subclass);
    ASSERT_TRUE(Subclass);
    EXPECT_EQ(GetWndSubclass(Dialog.Handle), Subclass);
    EXPECT_EQ(Subclass->SkinData->SkinSection(), "DIALOG");

    // A subclass that left its window is freed and a new one put in its place.
    TskMainWnd* Left = Subclass;
    // Uninstalled while kept alive and marked Detached. Subclass still points at the old object,
    // which the next UpdateDialogWnd replaces.
    UninstallWndSubclass(Dialog.Handle, false, false, Left);
    ASSERT_TRUE(Subclass->Detached);
    EXPECT_EQ(GetWndSubclass(Dialog.Handle), nullptr);
    UpdateDialogWnd(Dialog.Handle, Subclass);
    ASSERT_TRUE(Subclass);
    EXPECT_FALSE(Subclass->Detached);
    EXPECT_EQ(GetWndSubclass(Dialog.Handle), Subclass);

    Skin.Manager->SetActive(false);
    // With the skin inactive, UpdateDialogWnd takes the subclass off and sets the reference to
    // null.
    UpdateDialogWnd(Dialog.Handle, Subclass);
    EXPECT_EQ(Subclass, nullptr);
    EXPECT_EQ(GetWndSubclass(Dialog.Handle), nullptr);
}

namespace {
// The thread timer shared by the modal box tests. With no window, SetTimer returns a new id, which
// each test kills when it ends.
UINT_PTR BoxTimer = 0;

// Fills in both the virtual key and the scan code that MapVirtualKeyA gives for it.
INPUT KeyStroke(WORD Vk, bool Up)
{
    INPUT In{};
    In.type = INPUT_KEYBOARD;
    In.ki.wVk = Vk;
    In.ki.wScan = static_cast<WORD>(MapVirtualKeyA(Vk, MAPVK_VK_TO_VSC));
    In.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    return In;
}

// Absolute coordinates are scaled to 0 to 65536 over the primary screen. For example, x 960 on a
// 1920-pixel screen gives 32768 plus 1.
INPUT PointerAt(POINT Screen, DWORD Flags)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    In.mi.dx = MulDiv(Screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    In.mi.dy = MulDiv(Screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    return In;
}

// The real pointer clicks the close button the skin draws on a box.
void ClickDrawnCloseButton(HWND Box, const TskDialogWnd* Dialog)
{
    RECT W{};
    GetWindowRect(Box, &W);
    const TRect& B = Dialog->BtnClose.Bounds;
    // BtnClose.Bounds is relative to the window, so its centre is shifted by the window's screen
    // top-left.
    const POINT Close{W.left + (B.Left + B.Right) / 2, W.top + (B.Top + B.Bottom) / 2};
    // A move, a press and a release at the same point, sent in one batch.
    INPUT Click[] = {PointerAt(Close, 0), PointerAt(Close, MOUSEEVENTF_LEFTDOWN), PointerAt(Close, MOUSEEVENTF_LEFTUP)};
    SendInput(3, Click, sizeof(INPUT));
}
}  // namespace

// The system's message box, as the program's dialog service shows it, is skinned by the
// hook once it shows, prints as the screen shows it, and answers the real keyboard and a
// real click on its drawn close button; the input is queued for the box's own loop.
TEST(DialogHook, TheSystemsMessageBoxIsSkinnedAndAnswersRealKeysAndItsDrawnCloseButton)
{
    const struct {
        const char* Name;
        WORD Key;  // 0: a click on the drawn close button
        int Answer;
        UINT Icon = 0;
    } Cases[] = {{"Esc", VK_ESCAPE, IDCANCEL},
                 {"Enter", VK_RETURN, IDOK},
                 {"close button", 0, IDCANCEL},
                 {"Enter, with an icon", VK_RETURN, IDOK, MB_ICONQUESTION}};
    dialogtest::TDialogSkin Skin;
    TForm* Owner = MakeForm(200, 100);
    Owner->Show();
    // One 20 ms timer serves every case; each case installs its own handler before showing the
    // box.
    BoxTimer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        bool Skinned = false;
        std::string Printed = "not shown";
        // Runs while the box waits in its loop. It records the skinned state and the print
        // comparison before the input that closes the box.
        dialogtest::WhileTheDialogWaits = [&](HWND Box) {
            TskProvider* Provider = FindHookedProvider(Box);
            Skinned = Provider && Provider->DialogWnd &&
                      SendMessageA(Box, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
            Printed = PrintDiffersFromScreen(Box, TPrintRoute::Print);
            if (Case.Key) {
                INPUT Keys[] = {KeyStroke(Case.Key, false), KeyStroke(Case.Key, true)};
                SendInput(2, Keys, sizeof(INPUT));
            } else if (Skinned) {
                ClickDrawnCloseButton(Box, Provider->DialogWnd);
            } else {
                // On a plain box, IDABORT still closes it so the test cannot hang, and the answer
                // check then fails.
                PostMessageA(Box, WM_COMMAND, IDABORT, 0);
            }
        };
        const int Answer = MessageBoxA(Owner->Handle(), "Shall it be?", "Question", MB_OKCANCEL | Case.Icon);
        EXPECT_TRUE(Skinned);
        // "not shown" remains if the handler never ran, so the box must have been reached for this
        // to pass.
        EXPECT_EQ(Printed, "");
        EXPECT_EQ(Answer, Case.Answer);
    }
    KillTimer(nullptr, BoxTimer);
    dialogtest::WhileTheDialogWaits = nullptr;
    Owner->Free();
}

// A skinned message box owned by one form while another had the focus: as the box closes
// (Escape, its drawn close button, EndDialog from a timer) the system activates its owner,
// whose OnActivate runs then and may free the skin manager, which takes the box's skin away
// while the box still closes. Nothing freed is used, and the box answers as it was closed.
TEST(DialogHook, AManagerFreedByTheOwnersOnActivateAsASkinnedBoxClosesIsNotUsedAfterwards)
{
    enum TWay { Escape, CloseButton, EndedByATimer };
    const std::pair<TWay, const char*> Ways[] = {{Escape, "Escape"},
                                                 {CloseButton, "the drawn close button"},
                                                 {EndedByATimer, "EndDialog from a timer"}};
    for (const auto& [Way, Name] : Ways)
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(testing::Message() << Name << (Mode == fmPoison ? ", poisoned" : ", kept"));
            dialogtest::TDialogSkin Skin;
            TForm* Owner = MakeForm(200, 100);
            Owner->Show();
            TForm* Focused = MakeForm(200, 100);
            // Placed at 300 so it does not cover the owner, and brought to front, so that closing
            // the box activates the owner instead of leaving the focus here.
            Focused->SetLeft(300);
            Focused->Show();
            ASSERT_TRUE(BringToFront(Focused->Handle()));
            int Activations = 0;
            // The owner's activation while the box closes frees the manager; FreeAndNil also nulls
            // the holder's pointer.
            Owner->OnActivate = [&](TObject*) {
                ++Activations;
                FreeAndNil(Skin.Manager);
            };
            bool Skinned = false;
            dialogtest::WhileTheDialogWaits = [&](HWND Box) {
                TskProvider* Provider = FindHookedProvider(Box);
                Skinned = Provider && Provider->DialogWnd;
                if (Way == Escape) {
                    INPUT Keys[] = {KeyStroke(VK_ESCAPE, false), KeyStroke(VK_ESCAPE, true)};
                    SendInput(2, Keys, sizeof(INPUT));
                } else if (Way == CloseButton && Skinned) {
                    ClickDrawnCloseButton(Box, Provider->DialogWnd);
                } else {
                    // EndDialog serves the timer way and also the close button way if the box was
                    // not skinned.
                    EndDialog(Box, IDCANCEL);
                }
            };
            BoxTimer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
            int Answer = 0;
            {
                // The watch spans the box and the following ProcessMessages, so an activation
                // delivered after MessageBoxA returns is watched as well.
                TFreedMemoryWatch Watch(Mode);
                Answer = MessageBoxA(Owner->Handle(), "Shall it be?", "Question", MB_OKCANCEL);
                Application->ProcessMessages();
            }
            KillTimer(nullptr, BoxTimer);
            dialogtest::WhileTheDialogWaits = nullptr;
            EXPECT_TRUE(Skinned);
            EXPECT_EQ(Answer, IDCANCEL);
            // The owner is activated exactly once, which freed the manager exactly once.
            EXPECT_EQ(Activations, 1);
            EXPECT_EQ(Skin.Manager, nullptr);
            Focused->Free();
            Owner->Free();
            // The skin's holder frees a manager of its own.
            if (!Skin.Manager)
                Skin.Manager = New<TkSkinManager>(nullptr);
        }
}

namespace {
// The part of two pictures of a window that lies in Part (screen coordinates): "" when the
// same, else how many pixels differ.
std::string PartDiffers(HWND Wnd, const TPixels& Shown, const TPixels& Printed, const RECT& Part)
{
    RECT W{};
    GetWindowRect(Wnd, &W);
    int Differing = 0;
    // Screen coordinates are made window-relative. With the window at 100,100, a part from 120,130
    // to 140,150 checks X 20 to 39 and Y 30 to 49: 400 pixels.
    for (int Y = Part.top - W.top; Y < Part.bottom - W.top; ++Y)
        for (int X = Part.left - W.left; X < Part.right - W.left; ++X)
            Differing += Shown.At(X, Y) != Printed.At(X, Y);
    return Differing ? std::to_string(Differing) + " pixels differ" : "";
}
}  // namespace

// The system's common dialogs, opened for real, are skinned by the hook once they show and
// answer the real keyboard; the file dialogs' shell view, a window of the system's own that
// holds the skinned list of files, prints its list as the screen shows it.
TEST(DialogHook, TheSystemsCommonDialogsAreSkinnedAndAnswerRealKeys)
{
    dialogtest::TDialogSkin Skin;
    TForm* Owner = MakeForm(200, 100);
    Owner->Show();
    char Temp[MAX_PATH]{};
    GetTempPathA(MAX_PATH, Temp);
    // A folder of the test's own, so that the list shows the same files whatever other tests
    // left in the temporary folder.
    const std::filesystem::path Listed = std::filesystem::path(Temp) / "CommonDialogs";
    std::filesystem::create_directories(Listed);
    // One known file, so the listed contents are the same on every run.
    std::ofstream(Listed / "ports.txt") << "Ports\n";
    const std::string Folder = Listed.string();
    char File[MAX_PATH]{};
    // File is cleared before each call, since the dialog reads it as the initial name.
    // OFN_NOCHANGEDIR keeps the process's current directory.
    const auto FileDialog = [&](bool Save) {
        OPENFILENAMEA Ofn{};
        Ofn.lStructSize = sizeof(Ofn);
        Ofn.hwndOwner = Owner->Handle();
        std::fill(std::begin(File), std::end(File), 0);
        Ofn.lpstrFile = File;
        Ofn.nMaxFile = MAX_PATH;
        Ofn.lpstrInitialDir = Folder.c_str();
        Ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
        return Save ? GetSaveFileNameA(&Ofn) : GetOpenFileNameA(&Ofn);
    };
    COLORREF Custom[16]{};
    CHOOSECOLORA Colour{};
    LOGFONTA Font{};
    CHOOSEFONTA FontChoice{};
    const struct {
        const char* Name;
        std::function<BOOL()> Show;
        std::vector<WORD> Keys;
        BOOL Answer;
        std::function<void()> Check;
    } Cases[] = {
        {"open, Esc", [&] { return FileDialog(false); }, {VK_ESCAPE}, FALSE, [&] { EXPECT_STREQ(File, ""); }},
        {"save, a name typed",
         [&] { return FileDialog(true); },
         {'N', 'E', 'W', VK_RETURN},
         TRUE,
         [&] { EXPECT_EQ(std::filesystem::path(File).filename().string(), "new"); }},
        {"colour, Enter",
         [&] {
             // With CC_RGBINIT the dialog starts on rgbResult, so Enter must return that same
             // colour.
             Colour = {};
             Colour.lStructSize = sizeof(Colour);
             Colour.hwndOwner = Owner->Handle();
             Colour.lpCustColors = Custom;
             Colour.rgbResult = RGB(0, 128, 0);
             Colour.Flags = CC_RGBINIT;
             return ChooseColorA(&Colour);
         },
         {VK_RETURN},
         TRUE,
         [&] { EXPECT_EQ(Colour.rgbResult, RGB(0, 128, 0)); }},
        {"font, Enter",
         [&] {
             Font = {};
             // With CF_INITTOLOGFONTSTRUCT the dialog starts on Courier, so Enter must keep that
             // face.
             std::strcpy(Font.lfFaceName, "Courier");
             FontChoice = {};
             FontChoice.lStructSize = sizeof(FontChoice);
             FontChoice.hwndOwner = Owner->Handle();
             FontChoice.lpLogFont = &Font;
             FontChoice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
             return ChooseFontA(&FontChoice);
         },
         {VK_RETURN},
         TRUE,
         [&] { EXPECT_STREQ(Font.lfFaceName, "Courier"); }},
    };
    BoxTimer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        bool Skinned = false;
        std::string ListPrinted = "not shown";
        dialogtest::WhileTheDialogWaits = [&](HWND Box) {
            TskProvider* Provider = FindHookedProvider(Box);
            // A box counts as skinned only if at least one of its controls was skinned too.
            Skinned = Provider && Provider->DialogWnd && !Provider->Controls.empty() &&
                      SendMessageA(Box, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
            // Only the file dialogs hold a shell view with a list; the other dialogs have nothing
            // to compare and count as matching.
            HWND View = FindWindowExA(Box, nullptr, "SHELLDLL_DefView", nullptr);
            if (HWND List = View ? FindWindowExA(View, nullptr, "SysListView32", nullptr) : nullptr) {
                RECT Place{};
                GetWindowRect(List, &Place);
                const TPixels Shown = ScreenPixels(Box, TPrintArea::Window);
                // Only the list's part of the window is compared between the screen and the
                // printed picture.
                ListPrinted = PartDiffers(Box, Shown, PrintedPixels(Box, TPrintRoute::Print), Place);
            } else {
                ListPrinted = "";
            }
            std::vector<INPUT> Keys;
            for (const WORD Key : Case.Keys) {
                Keys.push_back(KeyStroke(Key, false));
                Keys.push_back(KeyStroke(Key, true));
            }
            // Every key goes down and up in turn, in one batch, so a typed name arrives before
            // Enter.
            SendInput(static_cast<UINT>(Keys.size()), Keys.data(), sizeof(INPUT));
        };
        EXPECT_EQ(Case.Show(), Case.Answer);
        // A dialog cancelled by Escape returns FALSE with no extended error, which tells a cancel
        // apart from a failure.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        Case.Check();
        EXPECT_TRUE(Skinned);
        EXPECT_EQ(ListPrinted, "");
    }
    KillTimer(nullptr, BoxTimer);
    dialogtest::WhileTheDialogWaits = nullptr;
    Owner->Free();
}

// A skinned message box dragged by its caption with the real pointer lands where it was let
// go, and prints as the screen shows it there; then it answers Enter.
TEST(DialogHook, ASkinnedMessageBoxDraggedByItsCaptionLandsWhereItWasLetGo)
{
    dialogtest::TDialogSkin Skin;
    TForm* Owner = MakeForm(200, 100);
    Owner->Show();
    RECT Before{};
    RECT After{};
    std::string Printed = "not shown";
    // Set by the hand thread and read by the timer handler on the main thread, so it must be
    // atomic.
    std::atomic<bool> Released{false};
    std::thread Hand;
    // The box's own loop goes on while the hand drags; a later tick looks at the box.
    std::function<void(HWND)> Dropped = [&](HWND Box) {
        if (!Released) {
            dialogtest::WhileTheDialogWaits = Dropped;
            return;
        }
        GetWindowRect(Box, &After);
        Printed = PrintDiffersFromScreen(Box, TPrintRoute::Print);
        INPUT Keys[] = {KeyStroke(VK_RETURN, false), KeyStroke(VK_RETURN, true)};
        SendInput(2, Keys, sizeof(INPUT));
    };
    dialogtest::WhileTheDialogWaits = [&](HWND Box) {
        GetWindowRect(Box, &Before);
        // The centre, 10 pixels below the top edge, lies in the caption.
        const POINT From{(Before.left + Before.right) / 2, Before.top + 10};
        const POINT To{From.x + 40, From.y + 30};
        const DWORD Looping = GetCurrentThreadId();
        // A separate thread, because the main thread sits in the box's loop and then in the
        // system's move loop, and that loop must keep running to act on the input.
        Hand = std::thread([&Released, Box, From, To, Looping] {
            INPUT Press[] = {PointerAt(From, 0), PointerAt(From, MOUSEEVENTF_LEFTDOWN)};
            SendInput(2, Press, sizeof(INPUT));
            GUITHREADINFO Info{};
            Info.cbSize = sizeof(Info);
            const DWORD Limit = GetTickCount() + 3000;
            // Waits up to 3 seconds for the looping thread to enter the move loop before moving.
            while (!(GetGUIThreadInfo(Looping, &Info) && (Info.flags & GUI_INMOVESIZE)) && GetTickCount() < Limit)
                SwitchToThread();
            // Each step once the system's move loop has moved the box by the one before.
            for (int I = 1; I <= 4; ++I) {
                RECT Was{};
                GetWindowRect(Box, &Was);
                // Four equal steps; step 2 of a 40 by 30 drag goes to From plus 20,15. Each step
                // waits until the box has moved, or 2 seconds.
                INPUT Step = PointerAt({From.x + (To.x - From.x) * I / 4, From.y + (To.y - From.y) * I / 4}, 0);
                SendInput(1, &Step, sizeof(INPUT));
                const DWORD StepLimit = GetTickCount() + 2000;
                RECT Now = Was;
                while (EqualRect(&Now, &Was) && GetTickCount() < StepLimit && GetWindowRect(Box, &Now))
                    SwitchToThread();
            }
            INPUT Release = PointerAt(To, MOUSEEVENTF_LEFTUP);
            SendInput(1, &Release, sizeof(INPUT));
            const DWORD Ending = GetTickCount() + 3000;
            // Waits until the move loop ends before flagging the release, so the box's place is
            // final when the handler reads it.
            while (GetGUIThreadInfo(Looping, &Info) && (Info.flags & GUI_INMOVESIZE) && GetTickCount() < Ending)
                SwitchToThread();
            Released = true;
        });
        dialogtest::WhileTheDialogWaits = Dropped;
    };
    BoxTimer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
    const int Answer = MessageBoxA(Owner->Handle(), "Shall it be?", "Question", MB_OKCANCEL);
    // The thread is joined only after MessageBoxA returns, since its loop had to run meanwhile.
    if (Hand.joinable())
        Hand.join();
    KillTimer(nullptr, BoxTimer);
    dialogtest::WhileTheDialogWaits = nullptr;
    // The box moved by exactly the drag, 40 by 30.
    EXPECT_EQ(After.left, Before.left + 40);
    EXPECT_EQ(After.top, Before.top + 30);
    EXPECT_EQ(Printed, "");
    EXPECT_EQ(Answer, IDOK);
    Owner->Free();
}

namespace {
// What a shown window looks like: its pixels on the screen and printed, its styles and region.
struct TBoxLook {
    TPixels Screen;
    TPixels Print;
    LONG_PTR Style = 0;
    LONG_PTR ExStyle = 0;
    // ERROR until GetWindowRgn gives the type of the window's region.
    int Region = ERROR;
};

TBoxLook BoxLookOf(HWND Box)
{
    // GetWindowRgn needs a region object to fill; only the region's type is kept, and the object
    // is deleted.
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    TBoxLook Look{ScreenPixels(Box, TPrintArea::Window), PrintedPixels(Box, TPrintRoute::Print),
                  GetWindowLongPtrA(Box, GWL_STYLE), GetWindowLongPtrA(Box, GWL_EXSTYLE), GetWindowRgn(Box, Region)};
    DeleteObject(Region);
    return Look;
}

// "" when the box shows, prints and is styled as Other; else what differs.
std::string BoxDiffers(HWND Box, const TBoxLook& Other)
{
    const TBoxLook Own = BoxLookOf(Box);
    // Screen pixels, printed pixels, both styles and the region type are each compared, and their
    // differences are joined with " | ".
    std::string Out = PixelsDiffer(Own.Screen, Other.Screen);
    const std::string Print = PixelsDiffer(Own.Print, Other.Print);
    if (!Print.empty())
        Out += " | print: " + Print;
    if (Own.Style != Other.Style || Own.ExStyle != Other.ExStyle)
        Out += " | styles " + std::to_string(Own.Style) + "/" + std::to_string(Own.ExStyle) + " vs " +
               std::to_string(Other.Style) + "/" + std::to_string(Other.ExStyle);
    if (Own.Region != Other.Region)
        Out += " | region " + std::to_string(Own.Region) + " vs " + std::to_string(Other.Region);
    return Out;
}

// The program's message dialogs run their own loop here, as they do in the program.
class TModalLoopRuns : public TScriptedDialogs {
public:
    // Runs the dialog's own modal loop directly instead of scripting an answer.
    int ShowModal(TObject*, const std::function<int()>& RunModalLoop) override { return RunModalLoop(); }
};

// The button captioned "OK" among the box's children.
HWND OkButtonOf(HWND Box)
{
    for (HWND Child = GetTopWindow(Box); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
        // Eight characters suffice to read "OK"; a longer caption is cut and cannot match. Null
        // when no child matches.
        char Text[8]{};
        GetWindowTextA(Child, Text, sizeof(Text));
        if (std::string(Text) == "OK")
            return Child;
    }
    return nullptr;
}
}  // namespace

// The system's message box and the program's message dialog, waiting in their own loop
// while the skin goes and comes back, or shown while no skin is active and then given one:
// at each step each shows and prints as the same box shown so from the start (frame, icon,
// text and buttons): plain once the skin went, skinned once activated again under the skin;
// and it still answers Enter, Escape, Alt+F4 and a click on its button.
TEST(DialogHook, AMessageBoxWhoseSkinGoesOrComesWhileItWaitsLooksAsOneShownSoAndStillAnswers)
{
    const struct {
        const char* Name;
        std::vector<WORD> Keys;  // held in order and let go in reverse; none: a click on OK
        int Answer;              // the box's IDOK and IDCANCEL are the dialog's mrOk and mrCancel
    } Answers[] = {{"Enter", {VK_RETURN}, IDOK},
                   {"Esc", {VK_ESCAPE}, IDCANCEL},
                   {"Alt+F4", {VK_MENU, VK_F4}, IDCANCEL},
                   {"a click on OK", {}, IDOK}};
    const auto Answer = [](HWND Box, const std::vector<WORD>& Keys) {
        // Without keys, the centre of the OK button is clicked.
        if (Keys.empty()) {
            RECT B{};
            GetWindowRect(OkButtonOf(Box), &B);
            const POINT Centre{(B.left + B.right) / 2, (B.top + B.bottom) / 2};
            INPUT Click[] = {PointerAt(Centre, 0), PointerAt(Centre, MOUSEEVENTF_LEFTDOWN),
                             PointerAt(Centre, MOUSEEVENTF_LEFTUP)};
            SendInput(3, Click, sizeof(INPUT));
            return;
        }
        // Keys go down in order and come up in reverse. Alt+F4 gives Alt down, F4 down, F4 up, Alt
        // up.
        std::vector<INPUT> Strokes;
        for (WORD Key : Keys)
            Strokes.push_back(KeyStroke(Key, false));
        for (auto Key = Keys.rbegin(); Key != Keys.rend(); ++Key)
            Strokes.push_back(KeyStroke(*Key, true));
        SendInput(static_cast<UINT>(Strokes.size()), Strokes.data(), sizeof(INPUT));
    };
    TForm* Owner = MakeForm(200, 100);
    Owner->Show();
    // A second window that can take the focus, so that the box can be activated afresh.
    TSecondWindow Other;
    TModalLoopRuns Loops;
    // MessageDlg now runs its own loop, as in the program; the scripted service is restored at the
    // end.
    SetDialogService(&Loops);
    const std::string FormSection = "[FORM]\n" + dialogtest::ColorLine(RGB(120, 100, 200));
    const struct {
        const char* Name;
        std::function<int()> Show;
        std::string Sections;  // of the skin, besides the dialog's
        // The program's form keeps the provider the hook gave it when the skin goes, and so
        // takes the skin back at once; the system's box waits for its next activation.
        bool KeepsItsProvider;
    } Boxes[] = {
        {"the system's message box",
         [&] { return MessageBoxA(Owner->Handle(), "Shall it be?", "Question", MB_OKCANCEL | MB_ICONQUESTION); }, "",
         false},
        {"the message dialog", [] { return MessageDlg("Shall it be?", mtConfirmation, mbOKCancel, 0); }, FormSection,
         true},
        // Drawn by the system then, it keeps its caption buttons however the skin came.
        {"the message dialog, the skin without a section for forms",
         [] { return MessageDlg("Shall it be?", mtConfirmation, mbOKCancel, 0); }, "", true},
    };
    BoxTimer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
    for (const auto& Box : Boxes) {
        dialogtest::TDialogSkin Skin(true, false, Box.Sections);
        // Sets the skin on or off, pumps so that the change takes effect, installs the first step
        // and shows the box. It returns the box's answer.
        const auto Shown = [&](bool Skinned, const std::function<void(HWND)>& Step) {
            Skin.Manager->SetActive(Skinned);
            Pump();
            dialogtest::WhileTheDialogWaits = Step;
            return Box.Show();
        };
        // Looks[false] and Looks[true] are the same box shown plain and skinned from the start,
        // each answered with Escape. These are the references for each later step.
        TBoxLook Looks[2];
        for (const bool Skinned : {false, true})
            Shown(Skinned, [&](HWND Wnd) {
                Looks[Skinned] = BoxLookOf(Wnd);
                Answer(Wnd, {VK_ESCAPE});
            });
        for (const bool StartSkinned : {true, false})
            for (const auto& Case : Answers) {
                SCOPED_TRACE(std::string(Box.Name) + (StartSkinned ? ", shown skinned, " : ", shown without a skin, ") +
                             Case.Name);
                std::vector<std::string> Seen;
                // Each step once the box's loop has carried out what the one before sent on its way.
                std::function<void(HWND)> Activated = [&](HWND Wnd) {
                    Seen.push_back(BoxDiffers(Wnd, Looks[true]));
                    Answer(Wnd, Case.Keys);
                };
                std::function<void(HWND)> Given = [&](HWND Wnd) {
                    // Before the box is reactivated, it is skinned only if it started skinned and
                    // keeps its provider, as the program's form does.
                    Seen.push_back(BoxDiffers(Wnd, Looks[StartSkinned && Box.KeepsItsProvider]));
                    // Moving the focus away and back gives the box a fresh activation, which the
                    // system's box needs to take the skin again.
                    Other.TakeFocus();
                    SetForegroundWindow(Wnd);
                    dialogtest::WhileTheDialogWaits = Activated;
                };
                std::function<void(HWND)> Removed = [&](HWND Wnd) {
                    Seen.push_back(BoxDiffers(Wnd, Looks[false]));
                    Skin.Manager->SetActive(true);
                    dialogtest::WhileTheDialogWaits = Given;
                };
                // Shown skinned, the first step removes the skin and checks on the next tick.
                // Shown plain, it already looks as with the skin removed and is checked at once.
                const int Answered = Shown(StartSkinned, [&](HWND Wnd) {
                    if (StartSkinned) {
                        Skin.Manager->SetActive(false);
                        dialogtest::WhileTheDialogWaits = Removed;
                    } else {
                        Removed(Wnd);
                    }
                });
                // Three steps must each match their reference: the skin removed, the skin given,
                // and the box activated again.
                const std::vector<std::string> Expected(3, "");
                EXPECT_EQ(Seen, Expected) << "shown (or the skin removed), the skin given, the box activated again";
                EXPECT_EQ(Answered, Case.Answer);
            }
    }
    KillTimer(nullptr, BoxTimer);
    dialogtest::WhileTheDialogWaits = nullptr;
    SetDialogService(&ScriptedDialogs());
    Owner->Free();
}
