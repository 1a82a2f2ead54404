// The skinned form's menus and the window messages that reach the skin engine through it:
// the form's menus follow the skin as it comes, is refreshed and goes; tab pages, new
// children and control messages bring the adapter and the children along.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCtrlAdapter.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skSBUtils.h"
#include "Components/skins/engine/skScrollBars.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"

namespace {
using skinframe::TFrameFixture;

// A main menu "File" > "Open" and a popup menu "Cut", all owned by the form.
struct TFormMenus {
    explicit TFormMenus(TForm* Form)
        : Main(New<TMainMenu>(Form)), File(New<TMenuItem>(Form)), Open(New<TMenuItem>(Form)),
          Popup(New<TPopupMenu>(Form)), Cut(New<TMenuItem>(Form))
    {
        File->SetCaption("File");
        Open->SetCaption("Open");
        Cut->SetCaption("Cut");
        Main->Items()->Add(File);
        File->Add(Open);
        Popup->Items()->Add(Cut);
        Form->SetMenu(Main);
    }
    // The top item draws through the skin's top-line painter, the others through its popup
    // painter, and both menus are drawn by their owner.
    bool TopLineSkinned() const { return Main->OwnerDraw() && File->OnAdvancedDrawItem && File->OnMeasureItem; }
    bool PopupsSkinned() const { return Popup->OwnerDraw() && Open->OnAdvancedDrawItem && Cut->OnAdvancedDrawItem; }
    bool NothingSkinned() const
    {
        return !Main->OwnerDraw() && !Popup->OwnerDraw() && !File->OnAdvancedDrawItem && !File->OnMeasureItem &&
               !Open->OnAdvancedDrawItem && !Cut->OnAdvancedDrawItem;
    }

    TMainMenu* Main;
    TMenuItem* File;
    TMenuItem* Open;
    TPopupMenu* Popup;
    TMenuItem* Cut;
};

// A control of a foreign library, known to the adapter only by its class name.
class TMessagesStandIn : public TPlainBox {
    TARN_CLASS(TMessagesStandIn, TPlainBox)
public:
    using TPlainBox::TPlainBox;
};

// A form with a provider whose system commands take their standard course.
class TClosingForm : public TForm {
    TARN_CLASS(TClosingForm, TForm)
public:
    explicit TClosingForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
};

// A skinned form whose own handling of a message may take it, and free the form with it.
class THandlingForm : public TForm {
    TARN_CLASS(THandlingForm, TForm)
public:
    explicit THandlingForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
    // Asked before the form's own handling; true when it took the message.
    std::function<bool(TMessage&)> OnOwnMessage;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (OnOwnMessage && OnOwnMessage(Message))
            return;
        inherited::Dispatch(Message);
    }
};

// A control with a window of its own whose painting ends in the caller's code.
class TPaintingBox : public TCustomControl {
    TARN_CLASS(TPaintingBox, TCustomControl)
public:
    using TCustomControl::TCustomControl;
    std::function<void()> OnPainted;

protected:
    void Paint() override
    {
        inherited::Paint();
        if (OnPainted)
            OnPainted();
    }
};

// Hides the skinned form, lets Arm set its handlers and shows it again with the form-show
// animation of its skin.
void ShowFadingIn(TClosingForm*& Form, const std::function<void()>& Arm)
{
    Form->Hide();
    Application->ProcessMessages();
    Form->Provider->SkinData()->GetSkinManager()->AnimEffects().FormShow = TskFormAnimation{true, 16};
    Arm();
    Form->Show();
    PumpUntil([&Form] { return Form == nullptr; });
}

// A form section with a gradient: a form's image is drawn with its OnPaint in it.
constexpr const char* GradientSection = "GRADIENTPERCENT=100\nGRADIENTDATA=0;65280;100;0;0\n";

LRESULT SendCommand(TForm* Form, int Command, TkSkinManager* Manager)
{
    return SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(Command), reinterpret_cast<LPARAM>(Manager));
}
}  // namespace

TEST(SkinProviderMessages, TheFormsMenusTakeTheSkinAtEachWayItReachesThemAndLetItGoWithIt)
{
    struct TCase {
        const char* Name;
        std::function<void(TFrameFixture&)> Reach;
    } Cases[] = {
        {"attach", [](TFrameFixture& F) { F.Form->Provider->AttachSkin(); }},
        {"refresh", [](TFrameFixture& F) { SendCommand(F.Form, SMC_REFRESH, F.Manager); }},
        {"activation", [](TFrameFixture& F) { SendMessageA(F.Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0); }},
        {"frame activation", [](TFrameFixture& F) { SendMessageA(F.Form->Handle(), WM_NCACTIVATE, 1, 0); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        // Made after the skin came: nothing has reached them yet.
        TFormMenus Menus(Fixture.Form);
        ASSERT_TRUE(Menus.NothingSkinned());
        Case.Reach(Fixture);
        EXPECT_TRUE(Menus.TopLineSkinned());
        EXPECT_TRUE(Menus.PopupsSkinned());

        SendCommand(Fixture.Form, SMC_REMOVESKIN, Fixture.Manager);
        EXPECT_TRUE(Menus.NothingSkinned());
    }
}

TEST(SkinProviderMessages, ANewSkinHasTheMenuPainterFollowTheSkinsActiveState)
{
    TFrameFixture Fixture;
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    Menus->SetActive(false);
    SendCommand(Fixture.Form, SMC_SETNEWSKIN, Fixture.Manager);
    EXPECT_TRUE(Menus->HooksActive());
}

TEST(SkinProviderMessages, WithoutSkinnedPopupsOrFromAnotherManagerTheMenusKeepTheirPlainLook)
{
    {
        SCOPED_TRACE("popups not skinned");
        TFrameFixture Fixture;
        Fixture.Manager->SetSkinnedPopups(false);
        TFormMenus Menus(Fixture.Form);
        SendCommand(Fixture.Form, SMC_REFRESH, Fixture.Manager);
        EXPECT_TRUE(Menus.NothingSkinned());
    }
    {
        SCOPED_TRACE("the provider's manager is not the default one");
        TFrameFixture Fixture;
        TkSkinManager* Other = New<TkSkinManager>(nullptr);
        ASSERT_NE(DefaultSkinManager, Other);
        Fixture.Form->Provider->SkinData()->SetSkinManager(Other);
        TFormMenus Menus(Fixture.Form);
        Fixture.Form->Provider->SetupMenus(true);
        EXPECT_TRUE(Menus.NothingSkinned());
        Fixture.Form->Provider->SkinData()->SetSkinManager(Fixture.Manager);
        Other->Free();
    }
}

TEST(SkinProviderMessages, TheMenuBarIsBuiltAgainOnlyWhenTheFormHasMenuItems)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    EXPECT_FALSE(Provider->RefreshMenuBar()) << "no main menu";
    auto* Empty = New<TMainMenu>(Fixture.Form);
    Fixture.Form->SetMenu(Empty);
    EXPECT_FALSE(Provider->RefreshMenuBar()) << "a main menu without items";
    TFormMenus Menus(Fixture.Form);
    // The bar is built from the items as they are now.
    Menus.File->SetCaption("Files");
    EXPECT_TRUE(Provider->RefreshMenuBar());
    char Text[32] = {};
    GetMenuStringA(GetMenu(Fixture.Form->Handle()), 0, Text, sizeof(Text), MF_BYPOSITION);
    EXPECT_EQ(std::string(Text), "Files");
}

TEST(SkinProviderMessages, AnMDIChildBringsTheSkinToAnMDIParentThatHasNoProvider)
{
    // Shown before the skin comes, so that the dialog skinning has not seen it activated.
    auto* Parent = MakeForm<TForm>(400, 300);
    Parent->SetFormStyle(fsMDIForm);
    Parent->Show();
    Application->ProcessMessages();
    TFrameFixture Fixture;
    ASSERT_EQ(SendCommand(Parent, SMC_GETPROVIDER, nullptr), 0);

    auto* Child = New<skinframe::TFrameForm>(Application);
    Child->SetFormStyle(fsMDIChild);
    Child->SetBounds(10, 10, 150, 100);
    Child->Show();
    Application->ProcessMessages();
    const auto* Provider = reinterpret_cast<TkSkinProvider*>(SendCommand(Parent, SMC_GETPROVIDER, nullptr));
    ASSERT_NE(Provider, nullptr);
    EXPECT_EQ(Provider->Form(), Parent);
    EXPECT_NE(Provider, Child->Provider);
    Child->Free();
    Parent->Free();
}

TEST(SkinProviderMessages, TabPagesNewWindowsAndInsertedControlsBringTheAdapterAlong)
{
    const auto Notify = [](TForm* Form, UINT Code) {
        NMHDR Header{nullptr, 0, Code};
        SendMessageA(Form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&Header));
    };
    struct TCase {
        const char* Name;
        std::function<void(TForm*, TControl*)> Tell;
        bool Taken;
    } Cases[] = {
        {"tab page changed", [&](TForm* F, TControl*) { Notify(F, TCN_SELCHANGE); }, true},
        {"tab page changing", [&](TForm* F, TControl*) { Notify(F, TCN_SELCHANGING); }, false},
        {"child window made",
         [](TForm* F, TControl*) { SendMessageA(F->Handle(), WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 0), 0); }, true},
        {"child window clicked",
         [](TForm* F, TControl*) { SendMessageA(F->Handle(), WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), 0); },
         false},
        {"control inserted",
         [](TForm* F, TControl* C) { F->Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<uintptr_t>(C), 1); }, true},
        {"control removed",
         [](TForm* F, TControl* C) { F->Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<uintptr_t>(C), 0); }, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        TskCtrlAdapter* Adapter = Fixture.Form->Provider->ControlAdapter();
        ASSERT_NE(Adapter, nullptr);
        auto* Control = Place<TMessagesStandIn>(Fixture.Form, 10, 10, 60, 24);
        Control->HandleNeeded();
        // The class becomes known to the adapter only now, so that only the message tells.
        Fixture.Manager->ThirdPartyNames(8)->Add("TMessagesStandIn");
        ASSERT_EQ(Adapter->Count(), 0);
        Case.Tell(Fixture.Form, Control);
        EXPECT_EQ(Adapter->Count(), Case.Taken ? 1 : 0);
    }
}

TEST(SkinProviderMessages, ControlMessagesOfTheSkinnedForm)
{
    struct TCase {
        const char* Name;
        UINT Msg;
        WPARAM WParam;
        bool CustomColor;
        bool ReachesForm;
        std::function<void(TFrameFixture&)> Check;
    } Cases[] = {
        {"invalidation", CM_INVALIDATE, 0, false, false, nullptr},
        {"engine query B04C", 0xB04C, 0, false, false, nullptr},
        {"region owner query", 0xBC4D, 0x41A2, false, false, nullptr},
        {"colour without a colour of its own", CM_COLORCHANGED, 0, false, false, nullptr},
        {"colour of its own", CM_COLORCHANGED, 0, true, true,
         [](TFrameFixture& F) { EXPECT_TRUE(F.Form->Provider->SkinData()->BGChanged); }},
        {"enabled changed", CM_ENABLEDCHANGED, 0, false, true,
         [](TFrameFixture& F) { EXPECT_GT(F.Form->NcPaints, 0); }},
        {"menu changed", CM_MENUCHANGED, 0, false, true, nullptr},
        {"hidden", CM_VISIBLECHANGED, 0, false, true,
         [](TFrameFixture& F) { EXPECT_EQ(F.Form->Provider->SkinData()->CacheBmp->Width(), 0); }},
        {"pointer left", CM_MOUSELEAVE, 0, false, true,
         [](TFrameFixture& F) { EXPECT_EQ(F.Form->Provider->HotButton(), 0); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        ASSERT_NE(Provider->SkinData()->CacheBmp, nullptr);
        Provider->SkinData()->SetCustomColor(Case.CustomColor);
        Provider->SkinData()->BGChanged = false;
        Provider->SetHotButton(HTCLOSE, false);
        Fixture.Form->NcPaints = 0;
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) { Reached = Reached || Message.Msg == Case.Msg; };
        const intptr_t Result = Fixture.Form->Perform(Case.Msg, Case.WParam, 0);
        Fixture.Form->OnOwnMessage = nullptr;
        EXPECT_EQ(Reached, Case.ReachesForm);
        if (!Case.ReachesForm) {
            EXPECT_EQ(Result, 0);
        }
        if (Case.Check)
            Case.Check(Fixture);
    }
}

namespace {
HRESULT WINAPI CompositionOn(BOOL* Enabled)
{
    *Enabled = TRUE;
    return S_OK;
}

HRESULT WINAPI CompositionOff(BOOL* Enabled)
{
    *Enabled = FALSE;
    return S_OK;
}
}  // namespace

TEST(SkinProviderMessages, WhileTheSystemDrawsTheActivatedCaptionTheSkinnedOneStaysOnScreen)
{
    struct TCase {
        const char* Name;
        TDwmIsCompositionEnabledProc Composition;
        bool Covered;
    } Cases[] = {{"without composition: a cover", &CompositionOff, true},
                 {"with composition: the window counts as invisible", &CompositionOn, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetDwmSupport({6, Case.Composition});
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        bool CoverShown = false;
        bool FormVisible = true;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            if (Message.Msg != WM_NCACTIVATE)
                return;
            TCustomForm* Cover = Provider->CoverForm();
            CoverShown = Cover && IsWindowVisible(Cover->Handle());
            FormVisible = (GetWindowLongA(Fixture.Form->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
        };
        SendMessageA(Fixture.Form->Handle(), WM_NCACTIVATE, 0, 0);
        Fixture.Form->OnOwnMessage = nullptr;
        EXPECT_EQ(CoverShown, Case.Covered);
        EXPECT_EQ(FormVisible, Case.Covered);
        EXPECT_EQ(Provider->CoverForm(), nullptr) << "the cover goes once the system has drawn";
        EXPECT_TRUE(IsWindowVisible(Fixture.Form->Handle()));
        ResetDwmSupport();
    }
}

TEST(SkinProviderMessages, AMainMenuPopupItemIsHookedToTheSkinnedPainterBeforeItIsMeasured)
{
    struct TCase {
        const char* Name;
        UINT CtlType;
        bool SkinnedPopups;
        std::function<TMenuItem*(TFormMenus&)> Measured;
        bool Hooked;
    } Cases[] = {
        {"item of a top item", ODT_MENU, true, [](TFormMenus& M) { return M.Open; }, true},
        {"top item, the menu line's own", ODT_MENU, true, [](TFormMenus& M) { return M.File; }, false},
        {"item of another menu", ODT_MENU, true, [](TFormMenus& M) { return M.Cut; }, false},
        {"not a menu item", ODT_BUTTON, true, [](TFormMenus& M) { return M.Open; }, false},
        {"popups not skinned", ODT_MENU, false, [](TFormMenus& M) { return M.Open; }, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        Fixture.Manager->SetSkinnedPopups(Case.SkinnedPopups);
        TFormMenus Menus(Fixture.Form);
        ASSERT_TRUE(Menus.NothingSkinned());
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            Reached = Reached || Message.Msg == WM_MEASUREITEM;
        };
        TMenuItem* Item = Case.Measured(Menus);
        MEASUREITEMSTRUCT Measure{};
        Measure.CtlType = Case.CtlType;
        Measure.itemID = Item->Command();
        SendMessageA(Fixture.Form->Handle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Measure));
        Fixture.Form->OnOwnMessage = nullptr;
        EXPECT_TRUE(Reached);
        if (Case.Hooked) {
            EXPECT_TRUE(Item->GetParentMenu()->OwnerDraw());
            EXPECT_TRUE(Item->OnMeasureItem);
        } else {
            EXPECT_TRUE(Menus.NothingSkinned());
        }
    }
}

TEST(SkinProviderMessages, AnOpeningPopupOfTheFormLetsThePopupWindowPaintTheSkin)
{
    struct TCase {
        const char* Name;
        LPARAM LParam;
        bool Open;
    } Cases[] = {{"first item's popup", 0, false}, {"a later item's popup", MAKELPARAM(1, 0), true},
                 {"the window menu", MAKELPARAM(0, 1), true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        PopupMenuOpen = false;
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            Reached = Reached || Message.Msg == WM_INITMENUPOPUP;
        };
        HMENU Popup = CreatePopupMenu();
        SendMessageA(Fixture.Form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Popup), Case.LParam);
        Fixture.Form->OnOwnMessage = nullptr;
        DestroyMenu(Popup);
        EXPECT_TRUE(Reached);
        EXPECT_EQ(PopupMenuOpen, Case.Open);
        PopupMenuOpen = false;
    }
}

TEST(SkinProviderMessages, AWindowedControlTheSkinnedFormComesToOwnIsTakenByTheAdapter)
{
    struct TCase {
        const char* Name;
        bool Listed;
        bool Vetoed;
        bool SkinGone;
        bool Taken;
    } Cases[] = {
        {"of a listed class", true, false, false, true},
        {"of a class in no list", false, false, false, false},
        {"vetoed by the form", true, true, false, false},
        {"after the skin went", true, false, true, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        ASSERT_NE(Provider->ControlAdapter(), nullptr);
        if (Case.SkinGone)
            SendCommand(Fixture.Form, SMC_REMOVESKIN, Fixture.Manager);
        auto* Control = New<TMessagesStandIn>(nullptr);
        Control->SetBounds(10, 10, 60, 24);
        Control->SetParent(Fixture.Form);
        Control->HandleNeeded();
        if (Case.Listed)
            Fixture.Manager->ThirdPartyNames(8)->Add("TMessagesStandIn");
        if (Case.Vetoed)
            Provider->OnSkinItem = [](TComponent*, bool& CanBeAdded, std::string&) { CanBeAdded = false; };
        Fixture.Form->InsertComponent(Control);
        const TskCtrlAdapter* Adapter = Provider->ControlAdapter();
        EXPECT_EQ(Adapter ? Adapter->Count() : 0, Case.Taken ? 1 : 0);
    }
}

TEST(SkinProviderMessages, ThePointerEnteringOneSpeedButtonTakesTheHotLookOffTheOthers)
{
    TFrameFixture Fixture;
    Fixture.Show();
    struct TButton {
        const char* Name;
        bool Hot;
        bool Entered;
        bool Told;
        TkSpeedButton* Button = nullptr;
        int Leaves = 0;
    } Buttons[] = {
        {"the one entered", true, true, false},
        {"another hot one", true, false, true},
        {"a cold one", false, false, false},
    };
    intptr_t Entered = 0;
    int Left = 10;
    for (TButton& B : Buttons) {
        B.Button = Place<TkSpeedButton>(Fixture.Form, Left, 10, 40, 24);
        Left += 50;
        B.Button->SkinData()->MouseAbove = B.Hot;
        B.Button->OnMouseLeave = [&B](TObject*) { ++B.Leaves; };
        if (B.Entered)
            Entered = reinterpret_cast<intptr_t>(B.Button);
    }
    bool Reached = false;
    Fixture.Form->OnOwnMessage = [&](const TMessage& Message) { Reached = Reached || Message.Msg == CM_MOUSEENTER; };
    Fixture.Form->Perform(CM_MOUSEENTER, 0, Entered);
    Fixture.Form->OnOwnMessage = nullptr;
    EXPECT_TRUE(Reached);
    for (const TButton& B : Buttons) {
        SCOPED_TRACE(B.Name);
        EXPECT_EQ(B.Leaves, B.Told ? 1 : 0);
        EXPECT_EQ(B.Button->SkinData()->MouseAbove, B.Hot && !B.Told);
    }
}

TEST(SkinProviderMessages, ADockedFormThatFloatsIsRefreshedByTheSkin)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TskCtrlAdapter* Adapter = Fixture.Form->Provider->ControlAdapter();
    ASSERT_NE(Adapter, nullptr);
    auto* Control = Place<TMessagesStandIn>(Fixture.Form, 10, 10, 60, 24);
    Control->HandleNeeded();
    Fixture.Manager->ThirdPartyNames(8)->Add("TMessagesStandIn");
    bool Reached = false;
    Fixture.Form->OnOwnMessage = [&](const TMessage& Message) { Reached = Reached || Message.Msg == CM_FLOAT; };
    Fixture.Form->Perform(CM_FLOAT, 0, 0);
    Fixture.Form->OnOwnMessage = nullptr;
    EXPECT_TRUE(Reached);
    // The refresh took the control the adapter had not seen.
    EXPECT_EQ(Adapter->Count(), 1);
}

TEST(SkinProviderMessages, AChildWindowMadeOrDestroyedTellsTheChildrenAndRereadsTheScrollBars)
{
    struct TCase {
        const char* Name;
        UINT Event;
        bool Told;
    } Cases[] = {{"made", WM_CREATE, true}, {"destroyed", WM_DESTROY, true}, {"clicked", WM_LBUTTONDOWN, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        skinframe::TFrameForm* Form = Fixture.Form;
        Fixture.ScrollBothWays();
        auto* Child = Place<TSkinBox>(Form, 10, 10, 40, 20);
        Fixture.Show();
        TskScrollWnd* Bars = Fixture.Form->Provider->ScrollSubclass();
        ASSERT_NE(Bars, nullptr);
        // What the skinned bars last read is out of date.
        for (int Kind : {SB_HORZ, SB_VERT})
            Bars->Bar(Kind)->ScrollInfo.nMax = 12345;
        Child->Commands.clear();
        bool Reached = false;
        Form->OnOwnMessage = [&](const TMessage& Message) { Reached = Reached || Message.Msg == WM_PARENTNOTIFY; };
        SendMessageA(Form->Handle(), WM_PARENTNOTIFY, MAKEWPARAM(Case.Event, 0), 0);
        Form->OnOwnMessage = nullptr;
        EXPECT_TRUE(Reached);
        const THeardCommand Flags{SMC_FLAGS, 0, 1};
        EXPECT_EQ(std::count(Child->Commands.begin(), Child->Commands.end(), Flags), Case.Told ? 1 : 0);
        for (int Kind : {SB_HORZ, SB_VERT}) {
            SCROLLINFO Info{};
            Info.cbSize = sizeof(Info);
            Info.fMask = SIF_ALL;
            GetScrollInfo(Form->Handle(), Kind, &Info);
            EXPECT_EQ(Bars->Bar(Kind)->ScrollInfo.nMax, Case.Told ? Info.nMax : 12345) << Kind;
        }
    }
}

TEST(SkinProviderMessages, AFormInsideAnotherRepaintsItsChildrenOverItselfWhenMadeVisible)
{
    struct TCase {
        const char* Name;
        bool Inside;
        WPARAM Visible;
        bool Repainted;
    } Cases[] = {{"inside, made visible", true, 1, true},
                 {"inside, made invisible", true, 0, false},
                 {"on its own, made visible", false, 1, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Host = MakeForm<TForm>(500, 400);
        Host->Show();
        TFrameFixture Fixture;
        auto* Child = Place<TSkinBox>(Fixture.Form, 10, 10, 40, 20);
        if (Case.Inside)
            Fixture.Form->SetParent(Host);
        Fixture.Show();
        ASSERT_TRUE(Child->Showing());
        Child->Commands.clear();
        Fixture.Form->Perform(CM_VISIBLECHANGED, Case.Visible, 0);
        EXPECT_EQ(Heard(Child, SMC_PARENTPAINTED), Case.Repainted ? 1 : 0);
        Fixture.Form->SetParent(nullptr);
        Host->Free();
    }
}

namespace {
// A vertical gradient over the form, in its normal and its hot (active) look.
const std::string FormGradient = "GRADIENTPERCENT=100\nGRADIENTDATA=0;65280;100;0;0\n"
                                 "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=0;65280;100;0;0\n";
}  // namespace

namespace {
// What a row of the command table prepares and checks.
struct TAsk {
    TAsk(TFrameFixture& Fixture, TkSkinProvider* Provider) : F(Fixture), P(Provider) {}
    TFrameFixture& F;
    TkSkinProvider* P;
    LPARAM LParam = 0;
    intptr_t Result = 0;
    std::unique_ptr<TkLentRecord> Lent;
    // A control of a class the adapter learns only after the skin came, on the form or
    // inside the container Box.
    TMessagesStandIn* Control = nullptr;
    TMessagesStandIn* Other = nullptr;
    int ClientNcPaints = 0;
};

// A stand-in on the form and one inside a box on the form, neither taken yet.
void PlaceStandIns(TAsk& A)
{
    auto* Box = Place<TPlainBox>(A.F.Form, 100, 10, 100, 60);
    A.Control = Place<TMessagesStandIn>(A.F.Form, 10, 10, 60, 24);
    A.Other = New<TMessagesStandIn>(A.F.Form);
    A.Other->SetBounds(5, 5, 40, 20);
    A.Other->SetParent(Box);
    A.Control->HandleNeeded();
    A.Other->HandleNeeded();
    A.F.Manager->ThirdPartyNames(8)->Add("TMessagesStandIn");
}

bool Taken(const TAsk& A, const TControl* Control)
{
    const TskCtrlAdapter* Adapter = A.P->ControlAdapter();
    for (int I = 0; Adapter && I < Adapter->Count(); ++I)
        if (Adapter->GetItem(I)->WinCtrl == Control)
            return true;
    return false;
}

LRESULT CALLBACK CountNcPaints(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Data)
{
    if (Msg == WM_NCPAINT)
        ++*reinterpret_cast<int*>(Data);
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}  // namespace

TEST(SkinProviderMessages, TheSkinnedFormAnswersTheQueriesOfItsScrollingChildrenAndOfItsCache)
{
    using TStep = std::function<void(TAsk&)>;
    const TStep KeepCache = [](TAsk& A) { A.P->SkinData()->KeepCache = true; };
    const TStep Updating = [](TAsk& A) { A.P->SkinData()->Updating = true; };
    const TStep NoImage = [](TAsk& A) { A.P->SkinData()->CacheBmp.reset(); };
    const TStep StaleImage = [](TAsk& A) { A.P->SkinData()->BGChanged = true; };
    // Neither focused nor under the pointer, the form's look follows only its image.
    const TStep FreshImage = [](TAsk& A) {
        SetFocus(nullptr);
        A.P->SkinData()->BGChanged = false;
    };
    const TStep FrameRepainted = [](TAsk& A) { EXPECT_GT(A.F.Form->NcPaints, 0); };
    const TStep FrameLeftAlone = [](TAsk& A) { EXPECT_EQ(A.F.Form->NcPaints, 0); };
    const auto StaleAfterwards = [](bool Updating, bool Stale) {
        return [=](TAsk& A) {
            EXPECT_EQ(A.P->SkinData()->Updating, Updating);
            EXPECT_EQ(A.P->SkinData()->BGChanged, Stale);
        };
    };
    const auto TakenAfterwards = [](bool OnForm, bool InBox) {
        return [=](TAsk& A) {
            EXPECT_EQ(Taken(A, A.Control), OnForm);
            EXPECT_EQ(Taken(A, A.Other), InBox);
        };
    };
    struct TCase {
        const char* Name;
        std::string FormKeys;
        TStep Prepare;
        uint16_t Command;
        uint16_t Low;
        std::optional<intptr_t> Expected;
        // The WM_SETREDRAW values the form hears.
        std::vector<uintptr_t> Redraws;
        TStep Check;
        bool MdiParent = false;
    } Cases[] = {
        {"plain colour, complex background", "", nullptr, SMC_HASCOMPLEXBG, 0, 0, {}, nullptr},
        {"gradient, complex background", FormGradient, nullptr, SMC_HASCOMPLEXBG, 0, 1, {}, nullptr},
        {"gradient, updating", FormGradient, Updating, SMC_GETUPDATING, 0, 1, {}, nullptr},
        {"gradient, image of the window's size", FormGradient, nullptr, SMC_GETUPDATING, 0, 0, {}, nullptr},
        {"gradient, no image", FormGradient, NoImage, SMC_GETUPDATING, 0, 1, {}, nullptr},
        {"gradient, updating during an animation",
         FormGradient,
         [](TAsk& A) {
             A.P->SkinData()->Updating = true;
             FormAnimationRunning = true;
         },
         SMC_GETUPDATING,
         0,
         0,
         {},
         [](TAsk&) { FormAnimationRunning = false; }},
        {"keep the image",
         "",
         StaleImage,
         SMC_SETKEEPCACHE,
         1,
         0,
         {},
         [](TAsk& A) {
             EXPECT_TRUE(A.P->SkinData()->KeepCache);
             EXPECT_FALSE(A.P->SkinData()->BGChanged) << "the image is built at once";
         }},
        {"let the image go",
         "",
         [](TAsk& A) {
             A.P->SkinData()->KeepCache = true;
             A.P->SkinData()->BGChanged = true;
         },
         SMC_SETKEEPCACHE,
         0,
         0,
         {},
         [](TAsk& A) {
             EXPECT_FALSE(A.P->SkinData()->KeepCache);
             EXPECT_TRUE(A.P->SkinData()->BGChanged);
         }},
        {"updating on", "", FreshImage, SMC_SETUPDATING, 1, 0, {}, StaleAfterwards(true, true)},
        {"updating off, image of its own", "", FreshImage, SMC_SETUPDATING, 0, 0, {}, StaleAfterwards(false, false)},
        // Its image follows a parent it does not have: it counts as updating all the same.
        {"updating off, image following a parent",
         FormGradient,
         FreshImage,
         SMC_SETUPDATING,
         0,
         0,
         {},
         StaleAfterwards(false, true)},
        {"background colour", "", nullptr, SMC_GETBGCOLOR, 0, skinframe::FormColor, {}, nullptr},
        {"provider",
         "",
         nullptr,
         SMC_GETPROVIDER,
         0,
         std::nullopt,
         {},
         [](TAsk& A) { EXPECT_EQ(A.Result, reinterpret_cast<intptr_t>(A.P)); }},
        {"adapt the whole form", "", PlaceStandIns, SMC_ADAPTCONTROL, 0, 0, {}, TakenAfterwards(true, true)},
        {"adapt the controls of a container",
         "",
         [&](TAsk& A) {
             PlaceStandIns(A);
             A.Lent = std::make_unique<TkLentRecord>(SMC_ADAPTCONTROL, A.Other->Parent());
             A.LParam = A.Lent->LParam();
         },
         SMC_ADAPTCONTROL,
         0,
         0,
         {},
         TakenAfterwards(false, true)},
        {"adapt from an address nobody lent",
         "",
         [&](TAsk& A) {
             PlaceStandIns(A);
             A.LParam = reinterpret_cast<LPARAM>(A.Other->Parent());
         },
         SMC_ADAPTCONTROL,
         0,
         0,
         {},
         TakenAfterwards(false, false)},
        {"adapt while the form is still being built",
         "",
         [&](TAsk& A) {
             PlaceStandIns(A);
             A.F.Form->BeginLoading();
         },
         SMC_ADAPTCONTROL,
         0,
         0,
         {},
         [&](TAsk& A) {
             TakenAfterwards(false, false)(A);
             FinishBuilding(A.F.Form);
         }},
        {"a command the skinned form does not take", "", nullptr, SMC_PARENTPAINTED, 0, 0, {}, nullptr},
        {"before a scroll, image bound to its place", "", KeepCache, SMC_BEFORESCROLL, WM_VSCROLL, 0, {0}, nullptr},
        {"before a scroll", "", nullptr, SMC_BEFORESCROLL, WM_VSCROLL, 0, {}, nullptr},
        {"after a scroll, image bound to its place",
         "",
         KeepCache,
         SMC_AFTERSCROLL,
         WM_VSCROLL,
         0,
         {1},
         FrameRepainted},
        {"after a scroll", "", nullptr, SMC_AFTERSCROLL, WM_VSCROLL, 0, {}, FrameLeftAlone},
        // The MDI client is drawn with the form and then once more on its own.
        {"after a scroll, MDI parent",
         "",
         KeepCache,
         SMC_AFTERSCROLL,
         WM_VSCROLL,
         0,
         {1},
         [](TAsk& A) {
             EXPECT_GT(A.F.Form->NcPaints, 0);
             EXPECT_EQ(A.ClientNcPaints, 2);
         },
         true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture(3, Case.FormKeys);
        TkSkinProvider* Provider = Fixture.Form->Provider;
        TAsk Ask(Fixture, Provider);
        if (Case.MdiParent) {
            Fixture.Form->SetFormStyle(fsMDIForm);
            Provider->ManageMDIClient(true);
            ASSERT_EQ(MDIFormProvider, Provider);
        }
        Fixture.Show();
        ASSERT_TRUE(Provider->SkinData()->Skinned(true));
        if (Case.MdiParent)
            SetWindowSubclass(Fixture.Form->ClientHandle(), &CountNcPaints, 1,
                              reinterpret_cast<DWORD_PTR>(&Ask.ClientNcPaints));
        if (Case.Prepare)
            Case.Prepare(Ask);
        Fixture.Form->NcPaints = 0;
        std::vector<uintptr_t> Redraws;
        bool CommandReached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            if (Message.Msg == WM_SETREDRAW)
                Redraws.push_back(Message.WParam);
            CommandReached = CommandReached || Message.Msg == SM_SKINCMD;
        };
        TMessage Message{SM_SKINCMD, SkinCommandWParam(Case.Command, Case.Low), Ask.LParam, 0};
        Fixture.Form->WindowProc(Message);
        Fixture.Form->OnOwnMessage = nullptr;
        if (Case.MdiParent)
            RemoveWindowSubclass(Fixture.Form->ClientHandle(), &CountNcPaints, 1);
        Ask.Result = Message.Result;
        if (Case.Expected) {
            EXPECT_EQ(Message.Result, *Case.Expected);
        }
        if (Case.Command == SMC_HASCOMPLEXBG) {
            EXPECT_EQ(Message.LParam, Case.Expected) << "the answer is given in lParam too";
        }
        EXPECT_EQ(Redraws, Case.Redraws);
        EXPECT_FALSE(CommandReached);
        if (Case.Check)
            Case.Check(Ask);
    }
}

TEST(SkinProviderMessages, ARefreshOfTheSkinnedFormAdaptsItsControlsAndRedrawsItOnlyWhenVisible)
{
    for (const bool Visible : {true, false}) {
        SCOPED_TRACE(Visible ? "visible" : "hidden");
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        ASSERT_TRUE(Provider->SkinData()->Skinned(true));
        if (!Visible)
            Fixture.Form->Hide();
        Provider->SkinData()->Updating = true;
        const int NcPaintsBefore = Fixture.Form->NcPaints;
        SendCommand(Fixture.Form, SMC_REFRESH, Fixture.Manager);
        EXPECT_NE(Provider->ControlAdapter(), nullptr);
        // A hidden form keeps its state until it is shown: nothing of it is drawn now.
        EXPECT_EQ(Provider->SkinData()->Updating, !Visible);
        EXPECT_EQ(Fixture.Form->NcPaints > NcPaintsBefore, Visible);
    }
}

TEST(SkinProviderMessages, ANewSkinForAnInactiveSkinTakesTheButtonImagesAndTheControlsButLeavesTheSystemMenu)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    HWND Wnd = Fixture.Form->Handle();
    // The skin goes from the form alone; the manager keeps it loaded but not active.
    SendCommand(Fixture.Form, SMC_REMOVESKIN, Fixture.Manager);
    Fixture.Manager->SkinData()->Active = false;
    ASSERT_EQ(Provider->ControlAdapter(), nullptr);
    ASSERT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
    Provider->CaptionButton(HTCLOSE)->ImageIdx = -1;
    auto* Popup = New<TPopupMenu>(Fixture.Form);
    auto* Cut = New<TMenuItem>(Popup);
    Cut->SetCaption("Cut");
    Popup->Items()->Add(Cut);
    TkMenuBgInfo Background;
    Fixture.Manager->SkinableMenus()->GetPopupBackground(Cut, 80, Background, nullptr, 40);
    ASSERT_FALSE(MenuBgCacheEntries().empty());

    SendCommand(Fixture.Form, SMC_SETNEWSKIN, Fixture.Manager);
    EXPECT_NE(Provider->ControlAdapter(), nullptr);
    EXPECT_GE(Provider->CaptionButton(HTCLOSE)->ImageIdx, 0);
    // The form is still drawn plain: it keeps its caption buttons.
    EXPECT_FALSE(Provider->HasSysMenu());
    EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(MenuBgCacheEntries().empty());
}

TEST(SkinProviderMessages, DrawNonClientAreaOffGivesTheSystemItsFrameBackAndOnDrawsTheSkinnedOneAgain)
{
    TFrameFixture Fixture;
    Fixture.ScrollBothWays();
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    HWND Wnd = Fixture.Form->Handle();
    ASSERT_TRUE(Fixture.HasRegion());
    ASSERT_NE(Provider->ScrollSubclass(), nullptr);

    Provider->SetDrawNonClientArea(false);
    EXPECT_FALSE(Provider->DrawNonClientArea());
    EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(Provider->HasSysMenu()) << "the system menu is still the provider's to give back";
    EXPECT_FALSE(Fixture.HasRegion());
    EXPECT_EQ(Provider->ScrollSubclass(), nullptr);

    Fixture.Form->NcPaints = 0;
    Provider->SetDrawNonClientArea(true);
    EXPECT_EQ(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_GT(Fixture.Form->NcPaints, 0) << "the skinned frame is painted again at once";
    EXPECT_NE(Provider->ScrollSubclass(), nullptr);
    EXPECT_FALSE(Provider->SkinData()->BGChanged);
}

TEST(SkinProviderMessages, DrawNonClientAreaLeavesAFormDrawnPlainItsSystemMenu)
{
    {
        SCOPED_TRACE("no skin");
        auto* Form = MakeForm<skinframe::TFrameForm>(200, 120);
        Form->Show();
        HWND Wnd = Form->Handle();
        ASSERT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
        for (bool Value : {false, true}) {
            Form->Provider->SetDrawNonClientArea(Value);
            EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0) << Value;
            EXPECT_FALSE(Form->Provider->HasSysMenu()) << Value;
        }
        Form->Free();
    }
    {
        SCOPED_TRACE("a skin loaded but not active");
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        HWND Wnd = Fixture.Form->Handle();
        SendCommand(Fixture.Form, SMC_REMOVESKIN, Fixture.Manager);
        Fixture.Manager->SkinData()->Active = false;
        SendCommand(Fixture.Form, SMC_SETNEWSKIN, Fixture.Manager);
        ASSERT_TRUE(Provider->SkinData()->Skinned());
        ASSERT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
        for (bool Value : {false, true}) {
            Provider->SetDrawNonClientArea(Value);
            EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0) << Value;
            EXPECT_FALSE(Provider->HasSysMenu()) << Value;
        }
    }
}

TEST(SkinProviderMessages, RemovingTheSkinTellsTheAdaptedControlsWhileTheyAreSkinnedAndForgetsTheMenuBackgrounds)
{
    // A foreign control that notes whether its subclass still stood when it heard the skin go.
    class TRemovalWitness : public TMessagesStandIn {
    public:
        using TMessagesStandIn::TMessagesStandIn;
        std::vector<bool> HeardWhileSubclassed;

    protected:
        void WndProc(TMessage& Message) override
        {
            if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_REMOVESKIN)
                HeardWhileSubclassed.push_back(GetWndSubclass(Handle()) != nullptr);
            TMessagesStandIn::WndProc(Message);
        }
    };
    TFrameFixture Fixture;
    Fixture.Show();
    TskCtrlAdapter* Adapter = Fixture.Form->Provider->ControlAdapter();
    ASSERT_NE(Adapter, nullptr);
    auto* Control = Place<TRemovalWitness>(Fixture.Form, 10, 10, 60, 24);
    Control->HandleNeeded();
    Fixture.Manager->ThirdPartyNames(8)->Add("TMessagesStandIn");
    Adapter->AddControl(Control);
    ASSERT_EQ(Adapter->Count(), 1);
    TFormMenus Menus(Fixture.Form);
    TkMenuBgInfo Background;
    Fixture.Manager->SkinableMenus()->GetPopupBackground(Menus.Cut, 80, Background, nullptr, 40);
    ASSERT_FALSE(MenuBgCacheEntries().empty());

    // Taking the control in may already have told it of a section it lacks.
    Control->HeardWhileSubclassed.clear();
    SendCommand(Fixture.Form, SMC_REMOVESKIN, Fixture.Manager);
    ASSERT_FALSE(Control->HeardWhileSubclassed.empty());
    EXPECT_TRUE(Control->HeardWhileSubclassed.front()) << "the adapter's control hears it first, still skinned";
    EXPECT_EQ(GetWndSubclass(Control->Handle()), nullptr);
    EXPECT_EQ(Fixture.Form->Provider->ControlAdapter(), nullptr);
    EXPECT_TRUE(MenuBgCacheEntries().empty());
}

TEST(SkinProviderMessages, AProviderStillLoadingLeavesTheFormItsColourWhenTheSkinAttaches)
{
    for (const bool Loading : {true, false}) {
        SCOPED_TRACE(Loading ? "loading" : "loaded");
        TFrameFixture Fixture;
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Fixture.Form->SetColor(clRed);
        if (Loading)
            Provider->BeginLoading();
        Provider->AttachSkin();
        EXPECT_EQ(Fixture.Form->Color(), Loading ? clRed : Fixture.Manager->GetGlobalColor());
        if (Loading)
            Provider->TComponent::Loaded();
    }
}

TEST(SkinProviderMessages, AFormBuiltWhileTheSkinIsActiveTakesItWhenItsBuildEnds)
{
    // The title buttons' image is the form section's own: the skin has none in GLOBALINFO.
    TFrameFixture Fixture(3, "TITLEBUTTON=@0040,0000,0064,0008,3,0\n");
    auto* Form = MakeForm<skinframe::TFrameForm>(200, 120);
    TkSkinProvider* Provider = Form->Provider;
    TkTitleButton* Skinned = Provider->TitleButtons()->Add();
    TkTitleButton* OwnLook = Provider->TitleButtons()->Add();
    OwnLook->SetUseSkinData(false);
    Skinned->Info.ImageIdx = OwnLook->Info.ImageIdx = 7;
    Form->HandleNeeded();

    FinishBuilding(Form);
    EXPECT_NE(Provider->ControlAdapter(), nullptr);
    EXPECT_NE(Provider->SystemMenu(), nullptr);
    const int Image = Fixture.Manager->GetMaskIndex(Provider->SkinData()->SkinIndex, "FORM", "TITLEBUTTON");
    ASSERT_GE(Image, 0);
    EXPECT_EQ(Skinned->Info.ImageIdx, Image);
    EXPECT_EQ(OwnLook->Info.ImageIdx, -1);
    Form->Free();
}

// A title button's handlers are the caller's code: one may free the form, whose skin
// provider is then touched no more.
TEST(SkinProviderMessages, AFormFreedByATitleButtonsHandlerIsNotUsedAfterwards)
{
    for (const bool OnRelease : {false, true}) {
        SCOPED_TRACE(OnRelease ? "the release" : "the press");
        TFrameFixture Fixture;
        Fixture.Form->Provider->SetDrawNonClientArea(true);
        TkTitleButton* Button = Fixture.Form->Provider->TitleButtons()->Add();
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        RECT Window{};
        GetWindowRect(Wnd, &Window);
        const LPARAM At = MAKELPARAM(Window.left + 10, Window.top + 5);
        const WPARAM Code = TitleButtonHitBase;
        {
            TFreedMemoryWatch Watch;
            if (OnRelease)
                Button->OnMouseUp = FreeingHandler(Fixture.Form);
            else
                Button->OnMouseDown = FreeingHandler(Fixture.Form);
            SendMessageA(Wnd, WM_NCLBUTTONDOWN, Code, At);
            if (IsWindow(Wnd))
                SendMessageA(Wnd, WM_NCLBUTTONUP, Code, At);
        }
        EXPECT_EQ(Fixture.Form, nullptr);
    }
}

namespace {
// A main menu given to the form once it is skinned, whose OnChange frees the form. The
// application owns it: the menu's own handling of the change outlives the form.
std::unique_ptr<TMainMenu, TObjectDeleter> MenuFreeingItsForm(TClosingForm*& Form)
{
    std::unique_ptr<TMainMenu, TObjectDeleter> Menu(New<TMainMenu>(Application));
    auto* File = New<TMenuItem>(Menu.get());
    File->SetCaption("File");
    Menu->Items()->Add(File);
    Form->SetMenu(Menu.get());
    Application->ProcessMessages();
    Menu->OnChange = FreeingHandler(Form);
    return Menu;
}

// A skinned panel of the skinned form holding two speed buttons, Hot marked hot, with the
// pointer resting on a speed button of the form outside the panel.
struct THotPanel {
    TkSpeedButton* Hot;
    TkSpeedButton* Onto;
};
THotPanel HotPanelOf(TClosingForm* Form)
{
    auto* From = Place<TkSpeedButton>(Form, 10, 5, 40, 24);
    auto* Panel = Place<TkPanel>(Form, 10, 40, 150, 60);
    // A section the skin has: the panel is skinned.
    Panel->SkinData()->SetSkinSection("FORM");
    Panel->HandleNeeded();
    SendCommand(Panel, SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Form->Provider->SkinData()->GetSkinManager()));
    EXPECT_TRUE(Panel->SkinData()->Skinned());
    const THotPanel Hot{Place<TkSpeedButton>(Panel, 10, 10, 40, 24), Place<TkSpeedButton>(Panel, 60, 10, 40, 24)};
    BringToFront(Form->Handle());
    RestOn(From, {20, 12});
    Hot.Hot->SkinData()->MouseAbove = true;
    return Hot;
}

// A popup menu of the form with one item. Made after the skin came, it is handed to the
// skin's menu painter at the form's activation, which changes its drawing and so fires its
// OnChange.
TPopupMenu* PopupOfTheForm(TClosingForm* Form)
{
    auto* Popup = New<TPopupMenu>(Form);
    auto* Item = New<TMenuItem>(Form);
    Item->SetCaption("Item");
    Popup->Items()->Add(Item);
    return Popup;
}

// A real click on one of the caption buttons the skin draws, with an OnResize that frees the form.
void ClickCaptionButton(TClosingForm*& Form, int Code)
{
    Form->Provider->SetDrawNonClientArea(true);
    const HWND Wnd = Form->Handle();
    BringToFront(Wnd);
    const TRect Button = Form->Provider->CaptionButton(Code)->Bounds;
    Form->OnResize = FreeingHandler(Form);
    ClickAt(Wnd, FramePointToClient(Wnd, {(Button.Left + Button.Right) / 2, (Button.Top + Button.Bottom) / 2}));
    PumpUntil([&] { return Form == nullptr; });
}

// An edit of the form named its active control while the form is inactive: it takes the
// focus (its OnEnter runs) when the form is activated again.
TEdit* ControlFocusedAtActivation(TForm* Form)
{
    auto* Named = Place<TEdit>(Form, 10, 10, 80, 20);
    auto* Focused = Place<TEdit>(Form, 10, 40, 80, 20);
    BringToFront(Form->Handle());
    Focused->SetFocus();
    Application->ProcessMessages();
    SendMessageA(Form->Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    Form->SetActiveControl(Named);
    return Named;
}
}  // namespace

// The platform lets a form's OnClose free the form, and its OnMouseMove may free it too; a
// skinned form freed by its own handling of a message, however given, then touches its
// provider no more.
TEST(SkinProviderMessages, AFormFreedByItsOwnHandlerIsNotUsedAfterwards)
{
    using TFreeing = void (*)(TClosingForm * &Form);
    const auto CloseCommand = [](TClosingForm*& Form) {
        Form->OnClose = FreeingHandler(Form);
        SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    const struct {
        const char* What;
        bool MDIChild;
        TFreeing Free;
        // A use of the freed form inside a message the system sends on (WM_SIZE from a
        // position change) faults where the system swallows the fault: the writes show it.
        TFreedMemoryMode Mode = fmPoison;
        // The form's section has a gradient: its image is not a plain fill.
        bool Complex = false;
    } Cases[] = {
        {"the close command", false, CloseCommand},
        {"Alt+F4 at the keyboard", false,
         [](TClosingForm*& Form) {
             Form->OnClose = FreeingHandler(Form);
             BringToFront(Form->Handle());
             PressKey(VK_F4, {VK_MENU});
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"an MDI child's close command", true, CloseCommand},
        {"OnMouseMove under the pointer", false,
         [](TClosingForm*& Form) {
             BringToFront(Form->Handle());
             Form->OnMouseMove = FreeingHandler(Form);
             MoveTo(Form->Handle(), {40, 40});
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"OnResize at its bounds set", false,
         [](TClosingForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->SetBounds(10, 10, 260, 190);
         },
         fmKeepContents},
        {"OnResize when maximised", false,
         [](TClosingForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->SetWindowState(wsMaximized);
         },
         fmKeepContents},
        {"OnResize at a drag of its frame's corner", false,
         [](TClosingForm*& Form) {
             Form->SetBorderStyle(bsSizeable);
             Form->Provider->SetResizeMode(rmBorder);
             const HWND Wnd = Form->Handle();
             BringToFront(Wnd);
             Form->OnResize = FreeingHandler(Form);
             const POINT Corner = FramePointToClient(Wnd, {Form->Width() - 3, Form->Height() - 3});
             DragAt(Wnd, Corner, {Corner.x + 30, Corner.y + 20}, [] {});
             PumpUntil([&] { return Form == nullptr; });
         },
         fmKeepContents},
        {"an MDI child's OnResize at the minimise command", true,
         [](TClosingForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
         }},
        {"an MDI child's OnResize at the maximise command", true,
         [](TClosingForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
         }},
        {"an MDI child's OnResize at the restore command", true,
         [](TClosingForm*& Form) {
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Form->OnResize = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
         }},
        {"a sibling MDI child's OnPaint at the restore command", true,
         [](TClosingForm*& Form) {
             auto* Sibling = New<TClosingForm>(Application);
             Sibling->SetFormStyle(fsMDIChild);
             Sibling->Show();
             Form->BringToFront();
             Application->ProcessMessages();
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Application->ProcessMessages();
             // The restore paints the uncovered siblings at once.
             Sibling->OnPaint = [&Form](TObject*) { FreeAndNil(Form); };
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
             Sibling->OnPaint = nullptr;
             Sibling->Free();
         }},
        {"a sibling MDI child's OnResize, freeing itself and the child, at the restore command", true,
         [](TClosingForm*& Form) {
             auto* Sibling = New<TClosingForm>(Application);
             Sibling->SetFormStyle(fsMDIChild);
             Sibling->Show();
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Application->ProcessMessages();
             Sibling->SetWindowState(wsMaximized);
             Application->ProcessMessages();
             Form->BringToFront();
             Application->ProcessMessages();
             // The restore restores a maximised sibling too, which runs its OnResize.
             EXPECT_EQ(Sibling->WindowState(), wsMaximized);
             Sibling->OnResize = FreeingHandler(Sibling, Form);
             SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
             if (Sibling)
                 Sibling->Free();
         },
         fmKeepContents},
        {"OnResize at a click on the drawn minimise button", false,
         [](TClosingForm*& Form) { ClickCaptionButton(Form, HTMINBUTTON); }, fmKeepContents},
        {"OnResize at a click on the drawn maximise button", false,
         [](TClosingForm*& Form) { ClickCaptionButton(Form, HTMAXBUTTON); }},
        {"OnResize at a double click on the drawn caption", false,
         [](TClosingForm*& Form) {
             Form->Provider->SetDrawNonClientArea(true);
             // The press on the caption is the provider's own outline, not the system's move
             // loop, which real input cannot end here.
             Form->Provider->SetResizeMode(rmBorder);
             const HWND Wnd = Form->Handle();
             BringToFront(Wnd);
             Form->OnResize = FreeingHandler(Form);
             DoubleClickAt(Wnd, FramePointToClient(Wnd, {Form->Width() / 3, GetSystemMetrics(SM_CYFRAME) + 6}));
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"OnShow as the show animation begins", false,
         [](TClosingForm*& Form) { ShowFadingIn(Form, [&Form] { Form->OnShow = FreeingHandler(Form); }); }},
        {"a windowed control's paint as the show animation ends", false,
         [](TClosingForm*& Form) {
             auto* Box = Place<TPaintingBox>(Form, 10, 10, 40, 20);
             ShowFadingIn(Form, [&Form, Box] {
                 // Not while the fade prints the form: the handler frees it at the repaint after.
                 Box->OnPainted = [&Form] {
                     if (!FormAnimationRunning)
                         FreeAndNil(Form);
                 };
             });
         }},
        {"OnPaint as a refresh of its skin redraws it", false,
         [](TClosingForm*& Form) {
             Form->OnPaint = FreeingHandler(Form);
             SendCommand(Form, SMC_REFRESH, Form->Provider->SkinData()->GetSkinManager());
         }},
        {"OnPaint as its skinned frame comes back", false,
         [](TClosingForm*& Form) {
             Form->Provider->SetDrawNonClientArea(false);
             Form->OnPaint = FreeingHandler(Form);
             Form->Provider->SetDrawNonClientArea(true);
         }},
        {"OnResize as its window is made again", false,
         [](TClosingForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->RecreateWnd();
         }},
        {"OnPaint as its frame shows it inactive", false,
         [](TClosingForm*& Form) {
             Form->OnPaint = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_NCACTIVATE, FALSE, 0);
         }},
        {"OnPaint as its see-through frame shows it inactive", false,
         [](TClosingForm*& Form) {
             Form->SetAlphaBlend(true);
             Form->OnPaint = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_NCACTIVATE, FALSE, 0);
         }},
        {"a control's OnEnter as the form is activated", false,
         [](TClosingForm*& Form) {
             TEdit* Named = ControlFocusedAtActivation(Form);
             Named->OnEnter = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
         }},
        {"OnPaint as a child's scroll over a disabled form ends", false,
         [](TClosingForm*& Form) {
             // A disabled form's image follows its place: it is drawn whole after the scroll.
             Form->SetEnabled(false);
             Form->OnPaint = FreeingHandler(Form);
             SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_AFTERSCROLL), 0);
         }},
        {"OnPaint as it takes its skin anew", false,
         [](TClosingForm*& Form) {
             Form->OnPaint = FreeingHandler(Form);
             SendCommand(Form, SMC_SETNEWSKIN, Form->Provider->SkinData()->GetSkinManager());
         }},
        {"OnPaint as a press on its caption begins a move", false,
         [](TClosingForm*& Form) {
             const HWND Wnd = Form->Handle();
             // A paint is pending as the press comes: the move repaints the form first.
             InvalidateRect(Wnd, nullptr, FALSE);
             Form->OnPaint = FreeingHandler(Form);
             // Should the form outlive its repaint, the release ends the system's move loop.
             PostMessageA(Wnd, WM_LBUTTONUP, 0, 0);
             SendMessageA(Wnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
             MSG Left{};
             PeekMessageA(&Left, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE);
         }},
        {"a hot speed button's OnMouseLeave as the pointer comes onto another", false,
         [](TClosingForm*& Form) {
             auto* Hot = Place<TkSpeedButton>(Form, 10, 10, 40, 24);
             auto* Other = Place<TkSpeedButton>(Form, 60, 10, 40, 24);
             BringToFront(Form->Handle());
             RestAway();
             // Left hot with the pointer away: only the form's coming tells it that it left.
             Hot->SkinData()->MouseAbove = true;
             Hot->OnMouseLeave = FreeingHandler(Form);
             RestOn(Other, {20, 12});
             PumpUntil([&] { return Form == nullptr; });
         },
         fmKeepContents},
        {"a hot speed button's OnMouseLeave as the pointer goes from another onto a panel's", false,
         [](TClosingForm*& Form) {
             const THotPanel Panel = HotPanelOf(Form);
             Panel.Hot->OnMouseLeave = FreeingHandler(Form);
             // The panel's edge is crossed: the panel hears which of its controls was entered.
             RestOn(Panel.Onto, {20, 12});
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"a tab control's OnChange at a click on a tab", false,
         [](TClosingForm*& Form) {
             auto* Tabs = Place<TTabControl>(Form, 0, 0, 180, 100);
             Tabs->Tabs()->Add("One");
             Tabs->Tabs()->Add("Two");
             BringToFront(Form->Handle());
             Tabs->OnChange = FreeingHandler(Form);
             const TRect Tab = Tabs->TabRect(1);
             ClickAt(Tabs->Handle(), {Tab.Left + Tab.Width() / 2, Tab.Top + Tab.Height() / 2});
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"a graphic control's OnPaint at the repaint after a click on the drawn restore button", false,
         [](TClosingForm*& Form) {
             auto* Box = Place<TPaintBox>(Form, 10, 10, 40, 20);
             Form->Provider->SetDrawNonClientArea(true);
             Form->SetWindowState(wsMaximized);
             Application->ProcessMessages();
             const HWND Wnd = Form->Handle();
             BringToFront(Wnd);
             // The restore's own paints draw the frame only: the box paints first at the
             // repaint that follows them.
             Box->OnPaint = [&Form](TObject*) {
                 if (Form->WindowState() == wsNormal)
                     FreeAndNil(Form);
             };
             const TPoint Centre = TFrameFixture::Centre(Form->Provider->CaptionButton(HTMAXBUTTON)->Bounds);
             ClickAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"OnMouseEnter as the pointer comes onto it", false,
         [](TClosingForm*& Form) {
             // The form tells its speed buttons that the pointer left them as it comes.
             Place<TkSpeedButton>(Form, 100, 60, 40, 24);
             BringToFront(Form->Handle());
             RestAway();
             Form->OnMouseEnter = FreeingHandler(Form);
             RestAt(Form->Handle(), {40, 40});
             PumpUntil([&] { return Form == nullptr; });
         }},
        {"OnPaint as it is painted while hidden", false,
         [](TClosingForm*& Form) {
             Form->Hide();
             Application->ProcessMessages();
             std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(400, 300));
             Form->OnPaint = FreeingHandler(Form);
             Form->PaintTo(Target->Canvas()->Handle(), 0, 0);
         }},
        {"a graphic control's OnPaint as the disabled form's background is erased for its paint", false,
         [](TClosingForm*& Form) {
             auto* Box = Place<TPaintBox>(Form, 10, 10, 40, 20);
             // A disabled form's image does not follow a hot look: its client is painted as
             // its background is erased.
             Form->SetEnabled(false);
             Application->ProcessMessages();
             Box->OnPaint = FreeingHandler(Form);
             InvalidateRect(Form->Handle(), nullptr, TRUE);
             UpdateWindow(Form->Handle());
         }},
        {"a popup menu's OnChange as its frame shows it active", false,
         [](TClosingForm*& Form) {
             PopupOfTheForm(Form)->OnChange = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_NCACTIVATE, TRUE, 0);
         }},
        {"the OnChange of another's popup menu, holding an item of the form, as the frame shows it active", false,
         [](TClosingForm*& Form) {
             // The form's own item is handed to the skin's menu painter with the menu it is in.
             auto* Popup = New<TPopupMenu>(Application);
             auto* Item = New<TMenuItem>(Form);
             Item->SetCaption("Item");
             Popup->Items()->Add(Item);
             Popup->OnChange = FreeingHandler(Form);
             SendMessageA(Form->Handle(), WM_NCACTIVATE, TRUE, 0);
             Popup->Free();
         }},
        {"OnPaint as its owner hides its popups", false,
         [](TClosingForm*& Form) {
             // A popup window hears that its owner hides its popups; the system hides it in
             // its handling of that, which runs the form's paint.
             Form->SetBorderStyle(bsDialog);
             Application->ProcessMessages();
             const HWND Wnd = Form->Handle();
             BringToFront(Wnd);
             Form->OnPaint = FreeingHandler(Form);
             ShowOwnedPopups(GetWindow(Wnd, GW_OWNER), FALSE);
         }},
        {"OnPaint as it is painted while hidden and see-through", false,
         [](TClosingForm*& Form) {
             Form->SetAlphaBlend(true);
             Form->Hide();
             Application->ProcessMessages();
             std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(400, 300));
             Form->OnPaint = FreeingHandler(Form);
             Form->PaintTo(Target->Canvas()->Handle(), 0, 0);
         },
         fmPoison, true},
        {"the main menu's OnChange as its skinned frame comes back", false,
         [](TClosingForm*& Form) {
             // With the system's frame the menu line waits for the skinned one to be refreshed.
             Form->Provider->SetDrawNonClientArea(false);
             const auto Menu = MenuFreeingItsForm(Form);
             Form->Provider->SetDrawNonClientArea(true);
         }},
        {"the main menu's OnChange as the system's frame shows it inactive", false,
         [](TClosingForm*& Form) {
             Form->Provider->SetDrawNonClientArea(false);
             const auto Menu = MenuFreeingItsForm(Form);
             SendMessageA(Form->Handle(), WM_NCACTIVATE, FALSE, 0);
         }},
        {"the main menu's OnChange as a refresh of its skin redraws it", false,
         [](TClosingForm*& Form) {
             const auto Menu = MenuFreeingItsForm(Form);
             SendCommand(Form, SMC_REFRESH, Form->Provider->SkinData()->GetSkinManager());
         }},
        {"the main menu's OnChange as its skin is taken away", false,
         [](TClosingForm*& Form) {
             const auto Menu = MenuFreeingItsForm(Form);
             SendCommand(Form, SMC_REMOVESKIN, Form->Provider->SkinData()->GetSkinManager());
         }},
        {"the main menu's OnChange as it is printed", false,
         [](TClosingForm*& Form) {
             Form->Provider->SetDrawNonClientArea(false);
             const auto Menu = MenuFreeingItsForm(Form);
             std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(400, 300));
             SendMessageA(Form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()),
                          PRF_NONCLIENT | PRF_CLIENT);
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TFrameFixture Fixture(3, Case.Complex ? GradientSection : "");
        TForm* Parent = nullptr;
        if (Case.MDIChild) {
            Parent = MakeForm<skinframe::TFrameForm>(400, 300, 60, 60);
            Parent->SetFormStyle(fsMDIForm);
            Parent->Show();
            Application->ProcessMessages();
        }
        auto* Form = Case.MDIChild ? New<TClosingForm>(Application) : MakeForm<TClosingForm>(300, 200);
        if (Case.MDIChild)
            Form->SetFormStyle(fsMDIChild);
        Form->SetBounds(10, 10, 200, 150);
        Form->Show();
        Application->ProcessMessages();
        SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
        ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
        {
            TFreedMemoryWatch Watch(Case.Mode);
            Case.Free(Form);
        }
        EXPECT_EQ(Form, nullptr);
        if (Form)
            Form->Free();
        if (Parent) {
            // An MDI parent held back while its child changed draws again.
            EXPECT_TRUE(IsWindowVisible(Parent->Handle()));
            Parent->Free();
        }
    }
}

// A form's handler run by its provider may free the skin manager: the form then has its
// skin taken away, and neither the provider nor the manager's menu painter touches the
// manager any more.
TEST(SkinProviderMessages, AManagerFreedByAFormsHandlerIsNotUsedAfterwards)
{
    const struct {
        const char* What;
        void (*Free)(TClosingForm* Form, TkSkinManager*& Manager);
    } Cases[] = {
        {"OnPaint as a refresh of its skin redraws it",
         [](TClosingForm* Form, TkSkinManager*& Manager) {
             Form->OnPaint = FreeingHandler(Manager);
             SendCommand(Form, SMC_REFRESH, Manager);
             Form->OnPaint = nullptr;
         }},
        {"a popup menu's OnChange as its frame shows it active",
         [](TClosingForm* Form, TkSkinManager*& Manager) {
             TPopupMenu* Popup = PopupOfTheForm(Form);
             Popup->OnChange = FreeingHandler(Manager);
             SendMessageA(Form->Handle(), WM_NCACTIVATE, TRUE, 0);
             Popup->OnChange = nullptr;
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TFrameFixture Fixture;
        auto* Form = MakeForm<TClosingForm>(300, 200);
        Form->Show();
        Application->ProcessMessages();
        SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
        ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
        {
            TFreedMemoryWatch Watch;
            Case.Free(Form, Fixture.Manager);
        }
        EXPECT_EQ(Fixture.Manager, nullptr);
        EXPECT_FALSE(Form->Provider->SkinData()->Skinned(true));
        Form->Free();
    }
}

// A hot speed button's OnMouseLeave, run as the pointer comes onto a skinned panel, may
// free the default skin manager: the panel then names no hot control to it.
TEST(SkinProviderMessages, AManagerFreedByASpeedButtonsMouseLeaveIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    Fixture.Manager->SetIsDefault(true);
    auto* Form = MakeForm<TClosingForm>(300, 200);
    Form->Show();
    Application->ProcessMessages();
    SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
    const THotPanel Panel = HotPanelOf(Form);
    Panel.Hot->OnMouseLeave = FreeingHandler(Fixture.Manager);
    {
        TFreedMemoryWatch Watch(fmKeepContents);
        RestOn(Panel.Onto, {20, 12});
        PumpUntil([&] { return Fixture.Manager == nullptr; });
    }
    EXPECT_EQ(Fixture.Manager, nullptr);
    Panel.Hot->OnMouseLeave = nullptr;
    Form->Free();
}

// A graphic control's OnPaint may free the form's skin provider while the form stays: the
// provider paints the form no further, and the form draws itself as a plain one.
TEST(SkinProviderMessages, AProviderFreedByAGraphicControlsPaintIsNotUsedAfterwards)
{
    const struct {
        const char* What;
        void (*Paint)(TClosingForm* Form);
        bool Maximised = false;
    } Cases[] = {
        {"a repaint of the form",
         [](TClosingForm* Form) {
             InvalidateRect(Form->Handle(), nullptr, TRUE);
             UpdateWindow(Form->Handle());
         }},
        {"the repaint after a click on the drawn restore button",
         [](TClosingForm* Form) {
             const HWND Wnd = Form->Handle();
             BringToFront(Wnd);
             const TPoint Centre = TFrameFixture::Centre(Form->Provider->CaptionButton(HTMAXBUTTON)->Bounds);
             ClickAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
             PumpUntil([Form] { return Form->Provider == nullptr; });
         },
         true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TFrameFixture Fixture;
        auto* Form = MakeForm<TClosingForm>(300, 200);
        auto* Box = Place<TPaintBox>(Form, 10, 10, 40, 20);
        Form->Provider->SetDrawNonClientArea(true);
        Form->Show();
        Application->ProcessMessages();
        SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
        if (Case.Maximised) {
            Form->SetWindowState(wsMaximized);
            Application->ProcessMessages();
        }
        Box->OnPaint = FreeingHandler(Form->Provider);
        {
            TFreedMemoryWatch Watch;
            Case.Paint(Form);
        }
        EXPECT_EQ(Form->Provider, nullptr);
        Box->OnPaint = nullptr;
        Form->Free();
    }
}

namespace {
// The MDI client makes a child the active one, as a click on it does.
void ActivateMDIChild(TForm* Parent, TForm* Child)
{
    SendMessageA(Parent->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Child->Handle()), 0);
}

// The skin of an MDI parent, which a handler may free while the form stays.
TkSkinProvider*& SkinOf(TForm* Parent)
{
    return static_cast<skinframe::TFrameForm*>(Parent)->Provider;
}
}  // namespace

// An MDI family repaints itself as one of its members changes: a handler of any member (its
// OnPaint, its activation, its OnResize as the client arranges the children) may free the
// parent form or only its skin, the changing child or another child, which the skin then
// touches no more.
TEST(SkinProviderMessages, AnMDIFormFreedByAHandlerInItsFamilyIsNotUsedAfterwards)
{
    struct TFamily {
        TForm* Parent = nullptr;
        TClosingForm* Child = nullptr;
        TClosingForm* Sibling = nullptr;
        // A child made and shown by the case itself.
        TClosingForm* Newcomer = nullptr;
    };
    enum TWho : uint8_t { wParent, wChild, wSibling, wNewcomer, wParentsSkin };
    const struct {
        const char* What;
        TWho Freed;
        void (*Run)(TFamily& F);
        bool Complex = false;
    } Cases[] = {
        {"a sibling's OnPaint, freeing the parent, as a minimised child repaints it", wParent,
         [](TFamily& F) {
             InvalidateRect(F.Sibling->Handle(), nullptr, TRUE);
             F.Sibling->OnPaint = FreeingHandler(F.Parent);
             SendMessageA(F.Child->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
         }},
        {"a sibling's OnPaint, freeing the parent, as the child is activated", wParent,
         [](TFamily& F) {
             F.Sibling->Provider->SkinData()->BGChanged = true;
             F.Sibling->OnPaint = FreeingHandler(F.Parent);
             SendMessageA(F.Child->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
         },
         true},
        {"a sibling's OnPaint, freeing the child, as the child is activated", wChild,
         [](TFamily& F) {
             F.Sibling->Provider->SkinData()->BGChanged = true;
             F.Sibling->OnPaint = FreeingHandler(F.Child);
             SendMessageA(F.Child->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
         },
         true},
        {"a new child's OnPaint as it is first shown", wNewcomer,
         [](TFamily& F) {
             F.Newcomer = New<TClosingForm>(Application);
             F.Newcomer->SetFormStyle(fsMDIChild);
             F.Newcomer->OnPaint = FreeingHandler(F.Newcomer);
             F.Newcomer->Show();
         }},
        {"a new child's OnPaint, freeing the parent, as it is first shown", wParent,
         [](TFamily& F) {
             F.Newcomer = New<TClosingForm>(Application);
             F.Newcomer->SetFormStyle(fsMDIChild);
             F.Newcomer->OnPaint = FreeingHandler(F.Parent);
             F.Newcomer->Show();
         }},
        {"a sibling's OnActivate as it is activated", wSibling,
         [](TFamily& F) {
             F.Sibling->OnActivate = FreeingHandler(F.Sibling);
             ActivateMDIChild(F.Parent, F.Sibling);
         }},
        {"a top item's drawing, freeing the child, as the child is activated", wChild,
         [](TFamily& F) {
             auto* Menu = New<TMainMenu>(F.Parent);
             auto* File = New<TMenuItem>(F.Parent);
             File->SetCaption("File");
             Menu->Items()->Add(File);
             F.Parent->SetMenu(Menu);
             ActivateMDIChild(F.Parent, F.Sibling);
             Application->ProcessMessages();
             TkSkinProvider* Freed = F.Child->Provider;
             File->OnMeasureItem = [](TObject*, TCanvas*, int& Width, int& Height) {
                 Width = 40;
                 Height = GetSystemMetrics(SM_CYMENU) - 1;
             };
             // Drawn as the child becomes the active one, not as the sibling stops being it.
             File->OnAdvancedDrawItem = [&F](auto&&...) {
                 const auto Active =
                     reinterpret_cast<HWND>(SendMessageA(F.Parent->ClientHandle(), WM_MDIGETACTIVE, 0, 0));
                 if (F.Child && Active == F.Child->Handle())
                     FreeAndNil(F.Child);
             };
             ActivateMDIChild(F.Parent, F.Child);
             EXPECT_NE(MDIChildProvider, Freed);
             File->OnAdvancedDrawItem = nullptr;
         }},
        {"the active child's OnPaint, freeing the parent, as the parent's frame shows it inactive", wParent,
         [](TFamily& F) {
             F.Child->OnPaint = FreeingHandler(F.Parent);
             SendMessageA(F.Parent->Handle(), WM_NCACTIVATE, FALSE, 0);
         },
         true},
        {"the active child's OnPaint, freeing the parent, as another window is activated", wParent,
         [](TFamily& F) {
             TSecondWindow Other;
             ASSERT_TRUE(BringToFront(F.Parent->Handle()));
             F.Child->OnPaint = FreeingHandler(F.Parent);
             Other.TakeFocus();
         },
         true},
        {"the active child's OnPaint, freeing the parent's skin, as the parent's frame shows it inactive", wParentsSkin,
         [](TFamily& F) {
             F.Child->OnPaint = FreeingHandler(SkinOf(F.Parent));
             SendMessageA(F.Parent->Handle(), WM_NCACTIVATE, FALSE, 0);
         },
         true},
        // With composition on the window counts as invisible while the system draws its frame.
        {"the active child's OnPaint, freeing the parent, as the parent's frame shows it inactive with composition",
         wParent,
         [](TFamily& F) {
             SetDwmSupport({6, &CompositionOn});
             F.Child->OnPaint = FreeingHandler(F.Parent);
             SendMessageA(F.Parent->Handle(), WM_NCACTIVATE, FALSE, 0);
             ResetDwmSupport();
         },
         true},
        {"the active child's OnPaint, freeing the parent's skin, as the parent's frame shows it inactive with "
         "composition",
         wParentsSkin,
         [](TFamily& F) {
             SetDwmSupport({6, &CompositionOn});
             F.Child->OnPaint = FreeingHandler(SkinOf(F.Parent));
             SendMessageA(F.Parent->Handle(), WM_NCACTIVATE, FALSE, 0);
             ResetDwmSupport();
             EXPECT_TRUE(IsWindowVisible(F.Parent->Handle()));
         },
         true},
        {"the parent's OnPaint, freeing the parent, as its maximised child's caption changes", wParent,
         [](TFamily& F) {
             SendMessageA(F.Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Application->ProcessMessages();
             // The parent's caption shows the child's: the system paints the parent's frame.
             F.Parent->OnPaint = FreeingHandler(F.Parent);
             F.Child->SetCaption("Renamed");
         },
         true},
        {"the parent's OnPaint, freeing the child, as its maximised child's caption changes", wChild,
         [](TFamily& F) {
             SendMessageA(F.Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Application->ProcessMessages();
             F.Parent->OnPaint = FreeingHandler(F.Child);
             F.Child->SetCaption("Renamed");
         },
         true},
        {"a child's OnResize, freeing the parent, as the client tiles", wParent,
         [](TFamily& F) {
             F.Child->OnResize = FreeingHandler(F.Parent);
             SendMessageA(F.Parent->ClientHandle(), WM_MDITILE, MDITILE_VERTICAL, 0);
         }},
        {"a child's OnResize, freeing the parent's skin, as the client tiles", wParentsSkin,
         [](TFamily& F) {
             F.Child->OnResize = FreeingHandler(SkinOf(F.Parent));
             SendMessageA(F.Parent->ClientHandle(), WM_MDITILE, MDITILE_VERTICAL, 0);
         }},
        {"a child's OnResize, freeing the parent, as the client cascades", wParent,
         [](TFamily& F) {
             F.Child->OnResize = FreeingHandler(F.Parent);
             SendMessageA(F.Parent->ClientHandle(), WM_MDICASCADE, 0, 0);
         }},
        {"a child's OnResize, freeing the parent's skin, as the client cascades", wParentsSkin,
         [](TFamily& F) {
             F.Child->OnResize = FreeingHandler(SkinOf(F.Parent));
             SendMessageA(F.Parent->ClientHandle(), WM_MDICASCADE, 0, 0);
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TFrameFixture Fixture(3, Case.Complex ? GradientSection : "");
        TFamily F;
        F.Parent = MakeForm<skinframe::TFrameForm>(400, 300, 60, 60);
        F.Parent->SetFormStyle(fsMDIForm);
        F.Parent->Show();
        Application->ProcessMessages();
        for (TClosingForm** Member : {&F.Sibling, &F.Child}) {
            *Member = New<TClosingForm>(Application);
            (*Member)->SetFormStyle(fsMDIChild);
            (*Member)->SetBounds(Member == &F.Child ? 10 : 60, 10, 200, 150);
            (*Member)->Show();
            Application->ProcessMessages();
            SendCommand(*Member, SMC_SETNEWSKIN, Fixture.Manager);
            ASSERT_TRUE((*Member)->Provider->SkinData()->Skinned(true));
        }
        {
            TFreedMemoryWatch Watch;
            Case.Run(F);
        }
        const void* Freed[] = {F.Parent, F.Child, F.Sibling, F.Newcomer, F.Parent ? SkinOf(F.Parent) : nullptr};
        EXPECT_EQ(Freed[Case.Freed], nullptr);
        for (TClosingForm* Member : {F.Newcomer, F.Sibling, F.Child})
            FreeObject(Member);
        FreeObject(F.Parent);
    }
}

// The system's menu loop (popups not skinned) serves the form's messages while the menu of
// its frame is open: the form's own handling may free it then, and the command chosen
// after goes nowhere.
TEST(SkinProviderMessages, AFormFreedWhileTheSystemMenuOfItsFrameIsOpenIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    Fixture.Manager->SetSkinnedPopups(false);
    auto* Form = MakeForm<THandlingForm>(300, 200);
    Form->Show();
    Application->ProcessMessages();
    SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
    ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
    Form->Provider->SetDrawNonClientArea(true);
    const HWND Wnd = Form->Handle();
    int Loops = 0;
    Form->OnOwnMessage = [&](TMessage& Message) {
        // The loop takes Close by its letter; the cancel after it ends a loop that found none.
        if (Message.Msg == WM_ENTERMENULOOP) {
            ++Loops;
            PostMessageA(Wnd, WM_CHAR, 'c', 0);
            PostMessageA(Wnd, WM_CANCELMODE, 0, 0);
            return false;
        }
        if (Message.Msg != WM_MENUSELECT || LOWORD(Message.WParam) != SC_CLOSE)
            return false;
        FreeAndNil(Form);
        return true;
    };
    RECT Window{};
    GetWindowRect(Wnd, &Window);
    {
        TFreedMemoryWatch Watch;
        SendMessageA(Wnd, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(Window.left + 40, Window.top + 8));
    }
    MSG Left{};
    while (PeekMessageA(&Left, nullptr, WM_CANCELMODE, WM_CANCELMODE, PM_REMOVE) ||
           PeekMessageA(&Left, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    EXPECT_EQ(Loops, 1);
    EXPECT_EQ(Form, nullptr);
    FreeObject(Form);
}

// The skin's first command to a form gives every menu of the application the skin's painters,
// which a menu's OnChange hears: a handler there that frees the form ends the command.
TEST(SkinProviderMessages, AFormFreedByAMenusOnChangeAsTheSkinFirstReachesTheMenusIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    auto* Form = MakeForm<TClosingForm>(300, 200);
    Form->Show();
    Application->ProcessMessages();
    const auto Menu = MenuFreeingItsForm(Form);
    {
        TFreedMemoryWatch Watch;
        SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
    }
    EXPECT_EQ(Form, nullptr);
    FreeObject(Form);
}

// The skin's first command to a form walks every component of the application and gives each
// menu the skin's drawing, which the menu's OnChange hears. A menu of the form itself whose
// handler frees the form takes the menu with it: the walk passes what went and goes on to the
// next form's menus.
TEST(SkinProviderMessages, AFormFreedByItsOwnMenusOnChangeAsTheSkinWalksTheMenusIsNotUsedAfterwards)
{
    for (const bool Main : {false, true}) {
        SCOPED_TRACE(Main ? "the form's main menu" : "a popup menu of the form");
        TFrameFixture Fixture;
        auto* Form = MakeForm<TClosingForm>(300, 200);
        Form->Show();
        Application->ProcessMessages();
        TMenu* Menu = Main ? static_cast<TMenu*>(New<TMainMenu>(Form)) : New<TPopupMenu>(Form);
        auto* File = New<TMenuItem>(Form);
        File->SetCaption("File");
        Menu->Items()->Add(File);
        if (Main)
            Form->SetMenu(static_cast<TMainMenu*>(Menu));
        // Made after the first form: the walk comes to it afterwards.
        auto* Other = MakeForm<TClosingForm>(200, 100);
        auto* OtherMenu = New<TPopupMenu>(Other);
        auto* Item = New<TMenuItem>(Other);
        Item->SetCaption("Item");
        OtherMenu->Items()->Add(Item);
        Application->ProcessMessages();
        Menu->OnChange = FreeingHandler(Form);
        {
            TFreedMemoryWatch Watch;
            SendCommand(Other, SMC_SETNEWSKIN, Fixture.Manager);
        }
        EXPECT_EQ(Form, nullptr);
        EXPECT_TRUE(OtherMenu->OwnerDraw());
        FreeObject(Form);
        FreeObject(Other);
    }
}

// A form given its menu before its window is made takes the skin inside its own WM_CREATE,
// which builds the menu bar: the menu's OnChange hears it, and a handler there that frees the
// form ends the window's making.
TEST(SkinProviderMessages, AFormFreedByItsMenusOnChangeAsItsWindowIsMadeIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    auto* Form = New<TClosingForm>(Application);
    Form->SetBounds(40, 40, 300, 200);
    std::unique_ptr<TMainMenu, TObjectDeleter> Menu(New<TMainMenu>(Application));
    auto* File = New<TMenuItem>(Menu.get());
    File->SetCaption("File");
    Menu->Items()->Add(File);
    Form->SetMenu(Menu.get());
    ASSERT_FALSE(Form->HandleAllocated());
    Menu->OnChange = FreeingHandler(Form);
    {
        TFreedMemoryWatch Watch;
        EXPECT_THROW(Form->HandleNeeded(), EAbort);
    }
    EXPECT_EQ(Form, nullptr);
    FreeObject(Form);
}

// A form built in code takes the skin as its build ends, which builds its menu bar again: its
// menu's OnChange hears it, and a handler there that frees the form ends the build.
TEST(SkinProviderMessages, AFormFreedByItsMenusOnChangeAsItsBuildEndsIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    auto* Form = MakeForm<TClosingForm>(300, 200);
    Form->HandleNeeded();
    const auto Menu = MenuFreeingItsForm(Form);
    {
        TFreedMemoryWatch Watch;
        EXPECT_THROW(FinishBuilding(Form), EAbort);
    }
    EXPECT_EQ(Form, nullptr);
    FreeObject(Form);
}

// A form made before any skin takes the first one as it is loaded, which builds its menu bar
// again: its menu's OnChange hears it, and a handler there that frees the form ends the skin's
// coming to it.
TEST(SkinProviderMessages, AFormFreedByItsMenusOnChangeAsTheFirstSkinIsLoadedIsNotUsedAfterwards)
{
    auto* Form = MakeForm<TClosingForm>(300, 200);
    Form->Show();
    Application->ProcessMessages();
    const auto Menu = MenuFreeingItsForm(Form);
    std::optional<TFrameFixture> Fixture;
    {
        TFreedMemoryWatch Watch;
        // The skin's loading tells every form.
        Fixture.emplace();
    }
    EXPECT_EQ(Form, nullptr);
    FreeObject(Form);
}

namespace {
// A form of the skin's that handles messages of its own, shown, skinned and hidden again, to
// be shown with the skin's form-show animation.
THandlingForm* HiddenToFadeIn(TkSkinManager* Manager)
{
    auto* Form = MakeForm<THandlingForm>(300, 200);
    Form->Show();
    Application->ProcessMessages();
    SendCommand(Form, SMC_SETNEWSKIN, Manager);
    Form->Hide();
    Application->ProcessMessages();
    Manager->AnimEffects().FormShow = TskFormAnimation{true, 16};
    return Form;
}
}  // namespace

// A form shown with its skin's animation holds its drawing back while its frame takes the
// active look; its own handling of that may give it a new provider in place of the old one.
// The form draws again all the same: the freed provider's memory, which the heap may hand to
// the new one at once, tells nothing of the show.
TEST(SkinProviderMessages, AFormGivenANewSkinProviderAsItsFrameActivatesDuringItsShowDrawsAgain)
{
    TFrameFixture Fixture;
    auto* Form = HiddenToFadeIn(Fixture.Manager);
    ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
    const TkSkinProvider* Old = nullptr;
    Form->OnOwnMessage = [&](TMessage& Message) {
        if (Message.Msg != WM_NCACTIVATE || Old)
            return false;
        Old = Form->Provider;
        FreeAndNil(Form->Provider);
        Form->Provider = New<TkSkinProvider>(Form);
        return false;
    };
    Form->Show();
    Application->ProcessMessages();
    EXPECT_NE(Old, nullptr);
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    Form->Free();
}

// A form shown with its skin's animation holds its drawing back while its frame takes the
// active look; its own handling of that may disable the form, raise, try to hide it (which is
// refused while it shows) or free it. The form ends as the handling left it: a disabled one,
// and one whose handling raised or was refused, shows and draws, as a form without the skin
// does; a freed one is used no more.
TEST(SkinProviderMessages, AFormsOwnHandlingAsItsFrameActivatesDuringItsShowLeavesItAsItWants)
{
    enum TDone { Disabled, Raised, Hidden, Freed };
    const std::pair<TDone, const char*> Cases[] = {{Disabled, "disabled"},
                                                   {Raised, "raised"},
                                                   {Hidden, "hidden, refused"},
                                                   {Freed, "freed"}};
    for (const bool Composition : {false, true})
        for (const auto& [Done, Name] : Cases) {
            SCOPED_TRACE(testing::Message() << Name << (Composition ? ", with composition" : ""));
            TFrameFixture Fixture;
            auto* Form = HiddenToFadeIn(Fixture.Manager);
            ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
            bool Handled = false;
            Form->OnOwnMessage = [&](TMessage& Message) {
                if (Message.Msg != WM_NCACTIVATE || !Message.WParam || Handled)
                    return false;
                Handled = true;
                switch (Done) {
                case Disabled: Form->SetEnabled(false); break;
                case Raised: throw Exception("refused");
                case Hidden: Form->Hide(); break;
                case Freed: FreeAndNil(Form); return true;
                }
                return false;
            };
            if (Done == Raised || Done == Hidden)
                ScriptedDialogs().AnswerMessageBox(IDOK);
            const HWND Wnd = Form->Handle();
            if (Composition)
                SetDwmSupport({6, &CompositionOn});
            {
                TFreedMemoryWatch Watch;
                Form->Show();
                Application->ProcessMessages();
            }
            ResetDwmSupport();
            EXPECT_TRUE(Handled);
            if (Done == Freed) {
                EXPECT_EQ(Form, nullptr);
                continue;
            }
            EXPECT_TRUE(IsWindowVisible(Wnd));
            EXPECT_EQ(IsWindowEnabled(Wnd), Done != Disabled);
            // The refused hide leaves Visible off, and a form not visible prints nothing.
            if (Done != Hidden) {
                EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
            }
            Form->Free();
        }
}

// A new font reaches the caption after the form's own handling of it, which may free the
// form; the frame of a freed form is then painted no more.
TEST(SkinProviderMessages, AFormFreedByItsOwnHandlingOfANewFontIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    auto* Form = MakeForm<THandlingForm>(300, 200);
    Form->Show();
    Application->ProcessMessages();
    SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
    ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
    Form->OnOwnMessage = [&](TMessage& Message) {
        if (Message.Msg != CM_FONTCHANGED)
            return false;
        FreeAndNil(Form);
        return true;
    };
    const HWND Wnd = Form->Handle();
    {
        TFreedMemoryWatch Watch;
        SendMessageA(Wnd, CM_FONTCHANGED, 0, 0);
    }
    EXPECT_EQ(Form, nullptr);
    FreeObject(Form);
}

// The help button's command may take the form away: the form's own handling of the command
// may free it.
TEST(SkinProviderMessages, AFormFreedByItsHelpCommandAtAClickOnItsHelpButtonIsNotUsedAfterwards)
{
    TFrameFixture Fixture;
    auto* Form = MakeForm<THandlingForm>(300, 200);
    Form->SetBorderIcons({biSystemMenu, biHelp});
    Form->Show();
    Application->ProcessMessages();
    SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
    ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
    const HWND Wnd = Form->Handle();
    ASSERT_TRUE(BringToFront(Wnd));
    const TPoint Centre = TFrameFixture::Centre(Form->Provider->CaptionButton(HTHELP)->Bounds);
    Form->OnOwnMessage = [&](TMessage& Message) {
        if (Message.Msg != WM_SYSCOMMAND || (Message.WParam & 0xFFF0) != SC_CONTEXTHELP)
            return false;
        FreeAndNil(Form);
        return true;
    };
    {
        TFreedMemoryWatch Watch;
        ClickAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
        PumpUntil([&] { return Form == nullptr; });
    }
    EXPECT_EQ(Form, nullptr);
    if (Form)
        Form->Free();
}

// A skinned form's window made again (new border icons, a new border, or just made again)
// has the system menu its style gives it: the skin draws its caption buttons and offers
// its commands, and the window has it back when the skin goes.
TEST(SkinProviderMessages, AWindowMadeAgainHasTheSystemMenuItsStyleGives)
{
    const TBorderIcons All{biSystemMenu, biMinimize, biMaximize};
    const struct {
        const char* What;
        bool MDIChild;
        std::function<void(TForm*)> Change;
        bool HasSysMenu;
    } Cases[] = {
        {"made again", false, [](TForm* Form) { Form->RecreateWnd(); }, true},
        {"without the system menu", false, [](TForm* Form) { Form->SetBorderIcons({biMinimize}); }, false},
        {"with it again", false,
         [&](TForm* Form) {
             Form->SetBorderIcons({biMinimize});
             Form->SetBorderIcons(All);
         },
         true},
        {"a dialog border", false, [](TForm* Form) { Form->SetBorderStyle(bsDialog); }, true},
        {"an MDI child made again", true, [](TForm* Form) { Form->RecreateWnd(); }, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TFrameFixture Fixture;
        TForm* Parent = nullptr;
        TClosingForm* Form = nullptr;
        if (Case.MDIChild) {
            Parent = MakeForm<skinframe::TFrameForm>(400, 300, 60, 60);
            Parent->SetFormStyle(fsMDIForm);
            Parent->Show();
            Application->ProcessMessages();
            Form = New<TClosingForm>(Application);
            Form->SetFormStyle(fsMDIChild);
        } else {
            Form = MakeForm<TClosingForm>(300, 200);
        }
        Form->SetBounds(10, 10, 200, 150);
        Form->Show();
        Application->ProcessMessages();
        SendCommand(Form, SMC_SETNEWSKIN, Fixture.Manager);
        TkSkinProvider* Provider = Form->Provider;
        ASSERT_TRUE(Provider->HasSysMenu());
        Case.Change(Form);
        Application->ProcessMessages();
        HWND Wnd = Form->Handle();
        EXPECT_EQ(Provider->HasSysMenu(), Case.HasSysMenu);
        EXPECT_EQ(Provider->SystemMenu()->ShowsClose(), Case.HasSysMenu);
        EXPECT_EQ(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0) << "the skin draws the caption buttons";
        SendCommand(Form, SMC_REMOVESKIN, Fixture.Manager);
        EXPECT_EQ((GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU) != 0, Case.HasSysMenu);
        Form->Free();
        if (Parent)
            Parent->Free();
    }
}

// A handler run while a form's drawing is held back, that hides the form, leaves it hidden
// when the form draws again: with composition on, a form counts as invisible while the
// system draws its frame; an MDI parent stops redrawing while its child is maximised.
TEST(SkinProviderMessages, AFormHiddenByAHandlerWhileItsDrawingIsHeldStaysHidden)
{
    // Each case makes its forms (the first one made is freed last) and answers the one its
    // handler hid.
    using TForms = std::vector<TForm*>;
    const struct {
        const char* What;
        TForm* (*Run)(TkSkinManager* Manager, TForms& Made);
    } Cases[] = {
        {"a control's OnEnter as the form is activated with composition",
         [](TkSkinManager* Manager, TForms& Made) -> TForm* {
             auto* Form = MakeForm<TClosingForm>(300, 200);
             Made.push_back(Form);
             Form->SetBounds(10, 10, 200, 150);
             Form->Show();
             Application->ProcessMessages();
             SendCommand(Form, SMC_SETNEWSKIN, Manager);
             TEdit* Named = ControlFocusedAtActivation(Form);
             Named->OnEnter = [Form](TObject*) { Form->Hide(); };
             SetDwmSupport({6, &CompositionOn});
             SendMessageA(Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
             ResetDwmSupport();
             return Form;
         }},
        {"a child's OnResize, hiding the MDI parent, as the child is maximised",
         [](TkSkinManager* Manager, TForms& Made) -> TForm* {
             auto* Parent = MakeForm<skinframe::TFrameForm>(400, 300, 60, 60);
             Made.push_back(Parent);
             Parent->SetFormStyle(fsMDIForm);
             Parent->Show();
             Application->ProcessMessages();
             auto* Child = New<TClosingForm>(Application);
             Made.push_back(Child);
             Child->SetFormStyle(fsMDIChild);
             Child->SetBounds(10, 10, 200, 150);
             Child->Show();
             Application->ProcessMessages();
             SendCommand(Child, SMC_SETNEWSKIN, Manager);
             Child->OnResize = [Parent](TObject*) { Parent->Hide(); };
             SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Child->OnResize = nullptr;
             return Parent;
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TFrameFixture Fixture(3, "");
        TForms Made;
        TForm* Hidden = Case.Run(Fixture.Manager, Made);
        Application->ProcessMessages();
        EXPECT_FALSE(Hidden->Visible());
        EXPECT_FALSE(IsWindowVisible(Hidden->Handle()));
        Hidden->Show();
        Application->ProcessMessages();
        EXPECT_TRUE(IsWindowVisible(Hidden->Handle()));
        for (auto It = Made.rbegin(); It != Made.rend(); ++It)
            (*It)->Free();
    }
}

// The skin draws the frame but the client area stays where the system puts it: the frame
// calculation reaches the form's own handling and answers as on a plain form of the same size.
TEST(SkinProviderMessages, TheFrameCalculationOfASkinnedFormIsTheFormsOwn)
{
    TFrameFixture Fixture;
    Fixture.Show();
    auto* Plain = MakeForm<TForm>(320, 200);
    Plain->Show();
    Application->ProcessMessages();
    const auto Calculated = [](TForm* Form, BOOL Valid) {
        WINDOWPOS Pos{};
        NCCALCSIZE_PARAMS Params{};
        Params.rgrc[0] = Params.rgrc[1] = RECT{100, 100, 420, 300};
        Params.rgrc[2] = RECT{104, 130, 416, 296};
        Params.lppos = &Pos;
        const LRESULT Answer = SendMessageA(Form->Handle(), WM_NCCALCSIZE, Valid, reinterpret_cast<LPARAM>(&Params));
        const RECT& R = Params.rgrc[0];
        return std::vector<LRESULT>{Answer, R.left, R.top, R.right, R.bottom};
    };
    for (BOOL Valid : {FALSE, TRUE}) {
        SCOPED_TRACE(Valid ? "valid rectangles" : "window rectangle only");
        const std::vector<LRESULT> Skinned = Calculated(Fixture.Form, Valid);
        EXPECT_EQ(Skinned, Calculated(Plain, Valid));
        EXPECT_NE(Skinned[2], 100) << "the caption is left out of the client";
    }
    Plain->Free();
}
