// Painting the engine holds back while an animation runs: every control that was asked to
// paint meanwhile shows its current look once the hold is over, on whichever form it stands.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "Components/skins/bars/kCoolBar.h"
#include "Components/skins/bars/kPageControl.h"
#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kScrollBox.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StatusBar.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {
// A few controls of each kind on a form, each with a change of its look.
struct TWatchedControls {
    explicit TWatchedControls(TForm* Form)
        : Edit(Place<TkMaskEdit>(Form, 10, 10, 120, 24)),
          Combo(Place<TkComboBox>(Form, 10, 40, 120, 24)),
          Check(Place<TkCheckBox>(Form, 10, 70, 120, 20)),
          Panel(Place<TkPanel>(Form, 10, 95, 120, 30)),
          Box(Place<TkScrollBox>(Form, 140, 10, 90, 60)),
          Bar(Place<TkCoolBar>(Form, 240, 10, 180, 30)),
          PlainEdit(Place<TEdit>(Form, 140, 80, 90, 24)),
          Tabs(Place<TTabControl>(Form, 240, 50, 180, 70)),
          Status(Place<TStatusBar>(Form, 0, 0, 100, 22)),
          Form(Form)
    {
        Edit->SetText("abc");
        PlainEdit->SetText("abc");
        Combo->SetStyle(csDropDownList);
        Combo->Items()->Add("one");
        Combo->Items()->Add("two");
        Combo->SetItemIndex(0);
        Check->SetCaption("check");
        Panel->SetCaption("panel");
        Bar->SetAlign(alNone);
        Bar->AddBand()->SetText("band");
        Tabs->Tabs()->Add("one");
        Tabs->Tabs()->Add("two");
        Status->SetSimplePanel(true);
        Status->SetSimpleText("status");
        Form->SetCaption("form");
    }

    void Change()
    {
        Edit->SetText("changed");
        Combo->SetItemIndex(1);
        Check->SetChecked(!Check->Checked());
        Panel->SetCaption("changed");
        Box->SetColor(clYellow);
        PlainEdit->SetText("changed");
        Bar->Bands(0)->SetText("changed");
        Tabs->Tabs()->Add("three");
        Status->SetSimpleText("changed");
        Form->SetCaption("changed");
    }

    void ExpectEachShowsItsCurrentLook() const
    {
        const std::vector<std::pair<const char*, TControl*>> All = {
            {"edit", Edit},    {"combo box", Combo},  {"check box", Check},
            {"panel", Panel},  {"scroll box", Box},   {"platform edit", PlainEdit},
            {"cool bar", Bar}, {"tab control", Tabs}, {"status bar", Status},
            {"form", Form}};
        for (const auto& [Name, Control] : All) {
            EXPECT_TRUE(ShowsItsCurrentLook(Control)) << Name;
        }
    }

    TkMaskEdit* Edit;
    TkComboBox* Combo;
    TkCheckBox* Check;
    TkPanel* Panel;
    TkScrollBox* Box;
    TkCoolBar* Bar;
    // These three are skinned through their form's provider where the form has one.
    TEdit* PlainEdit;
    TTabControl* Tabs;
    TStatusBar* Status;
    TForm* Form;
};

TForm* MakeWatchedForm(bool OwnProvider, int Left)
{
    TForm* Form = MakeForm(440, 300, Left, 40);
    if (OwnProvider)
        New<TkSkinProvider>(Form);
    return Form;
}

// An MDI child of the watched forms' size in a frame of its own, both with their providers,
// shown.
TForm* MakeWatchedMDIChild(TForm*& Frame, int Left)
{
    Frame = MakeForm(480, 360, Left, 40);
    Frame->SetFormStyle(fsMDIForm);
    New<TkSkinProvider>(Frame);
    Frame->Show();
    auto* Child = New<TForm>(Application);
    Child->SetFormStyle(fsMDIChild);
    New<TkSkinProvider>(Child);
    Child->SetBounds(0, 0, 450, 340);
    Child->SetClientSize(440, 300);
    Child->Show();
    return Child;
}

// Where the watched controls stand while a form is shown or a page changes.
enum TWatchedPlace {
    wpTheHoldingForm,
    wpFormWithProvider,
    wpFormWithout,
    wpMDIChild,
    wpMDIChildOfTheHoldingForm,
    wpMDIFrame
};

// The form the watched controls stand on, made at Left (for an MDI child, its frame too).
TForm* MakeWatchedPlace(TWatchedPlace Place, TForm*& Frame, int Left)
{
    Frame = nullptr;
    if (Place == wpMDIChild)
        return MakeWatchedMDIChild(Frame, Left);
    if (Place == wpMDIFrame) {
        TForm* Form = MakeForm(480, 360, Left, 40);
        Form->SetFormStyle(fsMDIForm);
        New<TkSkinProvider>(Form);
        return Form;
    }
    return MakeWatchedForm(Place == wpFormWithProvider, Left);
}

// A skin whose forms draw their frames, so a form fades in as it is shown, and whose page
// changes fade too; a form's provider skins the platform's edits, tab controls and status
// bars on it, and frames have the group boxes' section.
void AnimateEachShowAndPageChange(skinlook::TSkinnedLook& Skin)
{
    Skin.Manager->ThirdPartyNames(0)->Add("TEdit");
    Skin.Manager->ThirdPartyNames(14)->Add("TTabControl");
    Skin.Manager->ThirdPartyNames(16)->Add("TStatusBar");
    Skin.SetSections("[FORM]\nCOLOR=13421772\nHOTCOLOR=13421772\n[FORMTITLE]\nCOLOR=9109504\nHOTCOLOR=9109504\n"
                     "[PAGECONTROL]\nCOLOR=2138142\nHOTCOLOR=2138142\n[TABTOP]\nCOLOR=1326280\nHOTCOLOR=1362160\n"
                     "[STATUSBAR]\nCOLOR=11579568\nHOTCOLOR=11579568\n[GROUPBOX]\nCOLOR=3381708\nHOTCOLOR=3381708\n");
    Skin.Manager->AnimEffects().FormShow = TskFormAnimation{true, 16};
    Skin.Manager->AnimEffects().DialogShow = TskFormAnimation{true, 16};
    Skin.Manager->AnimEffects().PageChange = TskFormAnimation{true, 16};
}

// A panel whose paint into an animation's picture runs Handler, once.
TkPanel* PanelPaintedForAFade(TWinControl* Parent, std::function<void()> Handler)
{
    auto* Panel = Place<TkPanel>(Parent, 10, 10, 60, 30);
    Panel->OnPaint = [Handler = std::move(Handler), Done = false](TObject*, TCanvas*) mutable {
        if (Done || !FormAnimationDC)
            return;
        Done = true;
        Handler();
    };
    return Panel;
}
}  // namespace

// A form that fades in as it is shown holds painting back while its OnShow runs; a handler
// that lets waiting messages through meanwhile has controls asked to paint, on that form and
// on others, with a provider of their own or without, and on an MDI child of the shown form
// or of another. A paint handler of the shown form that frees it ends the fade early.
TEST(HeldPainting, ControlsAskedToPaintWhileAFormFadesInShowTheirLookAfterIt)
{
    struct TCase {
        const char* Name;
        TWatchedPlace Place;
        bool ShownBefore;
        bool FreedByItsPrint;
    };
    const TCase Cases[] = {
        {"the form shown", wpTheHoldingForm, false, false},
        {"the form shown again", wpTheHoldingForm, true, false},
        {"another form with its own provider", wpFormWithProvider, false, false},
        {"another form without one", wpFormWithout, false, false},
        {"another form without one, the form shown again", wpFormWithout, true, false},
        {"an MDI child", wpMDIChild, false, false},
        {"an MDI child of the form shown again", wpMDIChildOfTheHoldingForm, true, false},
        {"another form with its own provider, the shown form freed by its print", wpFormWithProvider, false, true},
        {"another form without one, the shown form freed by its print", wpFormWithout, false, true},
        {"an MDI child, the shown form freed by its print", wpMDIChild, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        AnimateEachShowAndPageChange(Skin);
        TForm* Shown = nullptr;
        TForm* Frame = nullptr;
        TForm* Other = nullptr;
        TForm* OwnChild = nullptr;
        if (C.Place == wpMDIChildOfTheHoldingForm) {
            OwnChild = MakeWatchedMDIChild(Shown, 20);
        } else {
            Shown = MakeWatchedForm(true, 20);
            if (C.Place != wpTheHoldingForm)
                Other = MakeWatchedPlace(C.Place, Frame, 500);
        }
        TWatchedControls Watched(OwnChild ? OwnChild : Other ? Other : Shown);
        if (Other) {
            Other->Show();
            ASSERT_TRUE(BringToFront((Frame ? Frame : Other)->Handle()));
        }
        if (C.FreedByItsPrint)
            PanelPaintedForAFade(Shown, [&Shown] { FreeAndNil(Shown); });
        if (C.ShownBefore) {
            Shown->Show();
            PumpWhatWaits();
            Shown->Hide();
        }
        PumpWhatWaits();
        bool Held = false;
        Shown->OnShow = [&Watched, &Held](TObject*) {
            Held = FormAnimationRunning;
            Watched.Change();
            Application->ProcessMessages();
        };
        Shown->Show();
        PumpWhatWaits();
        EXPECT_TRUE(Held);
        EXPECT_EQ(Shown == nullptr, C.FreedByItsPrint);
        Watched.ExpectEachShowsItsCurrentLook();
        for (TForm* Each : {OwnChild, Shown, Other, Frame})
            if (Each)
                Each->Free();
    }
}

// A page change that fades the new page in prints it, which runs its controls' paint
// handlers with painting held back: one that lets waiting messages through has controls
// asked to paint, on the page control's form and on others; one that frees the page control
// ends the fade early.
TEST(HeldPainting, ControlsAskedToPaintWhileAPageChangeFadesInShowTheirLookAfterIt)
{
    struct TCase {
        const char* Name;
        TWatchedPlace Place;
        bool FreesThePages;
    };
    const TCase Cases[] = {
        {"the page control's form", wpTheHoldingForm, false},
        {"another form with its own provider", wpFormWithProvider, false},
        {"another form without one", wpFormWithout, false},
        {"an MDI child", wpMDIChild, false},
        {"the page control's form, the page control freed by its print", wpTheHoldingForm, true},
        {"another form without one, the page control freed by its print", wpFormWithout, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        AnimateEachShowAndPageChange(Skin);
        TForm* Paged = MakeWatchedForm(true, 20);
        auto* Pages = Place<TkPageControl>(Paged, 10, 140, 220, 130);
        TkTabSheet* Sheets[2] = {New<TkTabSheet>(Paged), New<TkTabSheet>(Paged)};
        for (TkTabSheet* Sheet : Sheets) {
            Sheet->SetCaption("page");
            Sheet->SetPageControl(Pages);
        }
        TForm* Frame = nullptr;
        TForm* Other = C.Place == wpTheHoldingForm ? nullptr : MakeWatchedPlace(C.Place, Frame, 500);
        TWatchedControls Watched(Other ? Other : Paged);
        Paged->Show();
        if (Other) {
            Other->Show();
            ASSERT_TRUE(BringToFront((Frame ? Frame : Other)->Handle()));
        }
        PumpWhatWaits();
        bool Held = false;
        PanelPaintedForAFade(Sheets[1], [&] {
            Held = FormAnimationRunning;
            Watched.Change();
            Application->ProcessMessages();
            if (C.FreesThePages)
                FreeAndNil(Pages);
        });
        const TRect Tab = Pages->TabRect(1);
        Click(Pages->Handle(), Tab.Left + 5, Tab.Top + 5);
        PumpWhatWaits();
        EXPECT_TRUE(Held);
        EXPECT_EQ(Pages == nullptr, C.FreesThePages);
        Watched.ExpectEachShowsItsCurrentLook();
        for (TForm* Each : {Paged, Other, Frame})
            if (Each)
                Each->Free();
    }
}

// A skin that comes or goes holds painting back over every form it reaches.
TEST(HeldPainting, ControlsShowEachSkinsLookAfterItsChangeOnEveryForm)
{
    struct TCase {
        const char* Name;
        TWatchedPlace First;
        TWatchedPlace Second;
    };
    const TCase Cases[] = {
        {"a form with its own provider", wpFormWithProvider, wpFormWithout},
        {"a form without one", wpFormWithout, wpFormWithProvider},
        {"an MDI child", wpMDIChild, wpFormWithout},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<skinlook::TSkinnedLook> Skin;
        Skin.emplace();
        AnimateEachShowAndPageChange(*Skin);
        Skin->Manager->AnimEffects().SkinChanging = TskFormAnimation{true, 16};
        Skin->Remove();
        TForm* Frame = nullptr;
        TForm* SecondFrame = nullptr;
        TForm* First = MakeWatchedPlace(C.First, Frame, 20);
        TForm* Second = MakeWatchedPlace(C.Second, SecondFrame, 500);
        TWatchedControls OnFirst(First);
        TWatchedControls OnSecond(Second);
        First->Show();
        Second->Show();
        PumpWhatWaits();
        Skin->Manager->SetActive(true);
        PumpWhatWaits();
        {
            SCOPED_TRACE("the skin come");
            OnFirst.ExpectEachShowsItsCurrentLook();
            OnSecond.ExpectEachShowsItsCurrentLook();
        }
        Skin->Remove();
        PumpWhatWaits();
        {
            SCOPED_TRACE("the skin gone");
            OnFirst.ExpectEachShowsItsCurrentLook();
            OnSecond.ExpectEachShowsItsCurrentLook();
        }
        First->Free();
        Second->Free();
        for (TForm* Each : {Frame, SecondFrame})
            if (Each)
                Each->Free();
        Skin.reset();
    }
}

namespace {
// What the screen showed of a window is lost, as when a window that lay over it goes: the
// window, frame and children, is filled with a colour no skin paints.
void Spoil(HWND Wnd)
{
    RECT R{};
    GetWindowRect(Wnd, &R);
    HDC DC = GetWindowDC(Wnd);
    const HBRUSH Spoiled = CreateSolidBrush(RGB(255, 0, 255));
    const RECT Whole{0, 0, R.right - R.left, R.bottom - R.top};
    FillRect(DC, &Whole, Spoiled);
    DeleteObject(Spoiled);
    ReleaseDC(Wnd, DC);
}

// The same, and the window asked to paint all of itself again at once.
void SpoilAndRepaint(HWND Wnd)
{
    Spoil(Wnd);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// A tool bar at a place on Form with buttons of the styles given.
template <class TBar>
TBar* PlaceToolBar(TForm* Form, int Top, std::initializer_list<TToolButtonStyle> Styles)
{
    auto* Bar = Place<TBar>(Form, 10, Top, 200, 30);
    for (TToolButtonStyle Style : Styles) {
        auto* Button = New<TToolButton>(Form);
        Button->SetStyle(Style);
        Button->SetParent(Bar);
    }
    return Bar;
}

// A window whose screen is lost while painting is held back, and the control whose look is
// then checked.
struct TSpoiled {
    HWND Wnd;
    TControl* Watched;
};

TSpoiled Spoiled(TWinControl* Control)
{
    return {Control->Handle(), Control};
}

HRESULT WINAPI CompositionOn(BOOL* Enabled)
{
    *Enabled = TRUE;
    return S_OK;
}

// The holds a window may be asked to paint in: a form's fade as it is shown, run from its
// OnShow, and a page change's fade, run from a paint handler of the new page as it is
// printed into the fade's picture.
enum THold { hdFormShown, hdPageChanged };

// A form at the left that holds painting back in the way given, made before the forms that
// are watched, and freed after them.
class THoldingForm {
public:
    explicit THoldingForm(THold Hold) : FHold(Hold), FForm(MakeWatchedForm(true, 20))
    {
        if (Hold == hdFormShown)
            return;
        FPages = Place<TkPageControl>(FForm, 10, 10, 220, 130);
        for (int I = 0; I < 2; ++I) {
            FSheets[I] = New<TkTabSheet>(FForm);
            FSheets[I]->SetCaption("page");
            FSheets[I]->SetPageControl(FPages);
        }
        FForm->Show();
    }
    ~THoldingForm() { FForm->Free(); }
    THoldingForm(const THoldingForm&) = delete;
    THoldingForm& operator=(const THoldingForm&) = delete;

    // Runs During while the hold stands; true when the flag stood.
    bool RunHeld(const std::function<void()>& During)
    {
        bool Held = false;
        const auto Run = [&Held, &During] {
            Held = FormAnimationRunning;
            During();
            Application->ProcessMessages();
        };
        if (FHold == hdFormShown) {
            FForm->OnShow = [&Run](TObject*) { Run(); };
            FForm->Show();
        } else {
            PanelPaintedForAFade(FSheets[1], Run);
            const TRect Tab = FPages->TabRect(1);
            Click(FPages->Handle(), Tab.Left + 5, Tab.Top + 5);
        }
        PumpWhatWaits();
        return Held;
    }

private:
    THold FHold;
    TForm* FForm;
    TkPageControl* FPages = nullptr;
    TkTabSheet* FSheets[2] = {};
};
}  // namespace

// A window on another form that loses its screen while a fade holds painting back, and is
// asked to paint again then, shows its look once the fade is over: a bar's frame and
// dividers, a page control, a frame, a form's client and frame (its caption changed too, also
// under desktop composition), an MDI child restored from maximised or made narrower, an MDI
// frame's client.
TEST(HeldPainting, AWindowAskedToPaintAgainWhileAFadeRunsShowsItsLookAfterIt)
{
    struct TCase {
        const char* Name;
        TWatchedPlace Place;
        std::function<TSpoiled(TForm*)> Make;
        std::function<void(TSpoiled)> Spoil;
    };
    const auto Repaint = [](TSpoiled S) { SpoilAndRepaint(S.Wnd); };
    const TCase Cases[] = {
        {"the platform's tool bar", wpFormWithProvider,
         [](TForm* Form) { return Spoiled(PlaceToolBar<TToolBar>(Form, 140, {tbsButton})); }, Repaint},
        {"the skinned tool bar with a divider", wpFormWithProvider,
         [](TForm* Form) {
             return Spoiled(PlaceToolBar<TkToolBar>(Form, 180, {tbsButton, tbsDivider, tbsButton}));
         },
         Repaint},
        {"the platform's status bar with a border", wpFormWithProvider,
         [](TForm* Form) {
             auto* Status = Place<TStatusBar>(Form, 0, 0, 100, 22);
             Status->SetBorderWidth(3);
             Status->SetSimplePanel(true);
             Status->SetSimpleText("status");
             return Spoiled(Status);
         },
         Repaint},
        {"a page control", wpFormWithProvider,
         [](TForm* Form) {
             auto* Pages = Place<TkPageControl>(Form, 240, 140, 180, 100);
             for (int I = 0; I < 2; ++I) {
                 auto* Sheet = New<TkTabSheet>(Form);
                 Sheet->SetCaption("page");
                 Sheet->SetPageControl(Pages);
             }
             return Spoiled(Pages);
         },
         Repaint},
        {"a frame", wpFormWithProvider,
         [](TForm* Form) {
             auto* Frame = New<TFrame>(Form);
             auto* Adapter = New<TkFrameAdapter>(Frame);
             Frame->SetBounds(140, 220, 100, 60);
             Frame->SetParent(Form);
             Place<TkPanel>(Frame, 5, 5, 40, 20);
             Adapter->Loaded();
             return Spoiled(Frame);
         },
         Repaint},
        {"a form with a provider", wpFormWithProvider, [](TForm* Form) { return Spoiled(Form); }, Repaint},
        {"an MDI child", wpMDIChild, [](TForm* Child) { return Spoiled(Child); }, Repaint},
        {"an MDI child restored from maximised", wpMDIChild,
         [](TForm* Child) {
             Child->SetWindowState(wsMaximized);
             return Spoiled(Child);
         },
         [](TSpoiled S) { static_cast<TForm*>(S.Watched)->SetWindowState(wsNormal); }},
        {"an MDI child made narrower", wpMDIChild, [](TForm* Child) { return Spoiled(Child); },
         [](TSpoiled S) { S.Watched->SetWidth(S.Watched->Width() - 40); }},
        {"an MDI child's caption changed", wpMDIChild, [](TForm* Child) { return Spoiled(Child); },
         [](TSpoiled S) {
             Spoil(S.Wnd);
             static_cast<TForm*>(S.Watched)->SetCaption("changed");
         }},
        {"a form's caption changed under desktop composition", wpFormWithProvider,
         [](TForm* Form) { return Spoiled(Form); },
         [](TSpoiled S) {
             SetDwmSupport({6, CompositionOn});
             Spoil(S.Wnd);
             static_cast<TForm*>(S.Watched)->SetCaption("changed");
             ResetDwmSupport();
         }},
        {"an MDI frame's client", wpMDIFrame,
         [](TForm* Frame) {
             return TSpoiled{Frame->ClientHandle(), Frame};
         },
         Repaint},
    };
    for (const THold Hold : {hdFormShown, hdPageChanged}) {
        SCOPED_TRACE(Hold == hdFormShown ? "a form shown" : "a page changed");
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            skinlook::TSkinnedLook Skin;
            AnimateEachShowAndPageChange(Skin);
            Skin.Manager->ThirdPartyNames(15)->Add("TToolBar");
            THoldingForm Holding(Hold);
            TForm* Frame = nullptr;
            TForm* Other = MakeWatchedPlace(C.Place, Frame, 500);
            const TSpoiled Target = C.Make(Other);
            Other->Show();
            ASSERT_TRUE(BringToFront((Frame ? Frame : Other)->Handle()));
            PumpWhatWaits();
            EXPECT_TRUE(Holding.RunHeld([&] { C.Spoil(Target); }));
            EXPECT_TRUE(ShowsItsCurrentLook(Target.Watched));
            for (TForm* Each : {Other, Frame})
                if (Each)
                    Each->Free();
        }
    }
}
