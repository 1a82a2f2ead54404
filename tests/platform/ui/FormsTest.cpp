#include "platform/ui/Forms.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/WindowParts.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowRecreation.h"

namespace {
// A frame with a header and a body; the derived frame adds a footer to that layout.
class TBaseFrame : public TFrame {
    TARN_CLASS(TBaseFrame, TFrame)
public:
    explicit TBaseFrame(TComponent* AOwner) : TFrame(AOwner)
    {
        SetBounds(0, 0, 200, 100);
        Header = Place<TTestBox>(this, 0, 0, 10, 20, "Header");
        Header->SetAlign(alTop);
        Body = Place<TTestBox>(this, 0, 0, 10, 10, "Body");
        Body->SetAlign(alClient);
    }
    void Loaded() override
    {
        ++LoadedCount;
        inherited::Loaded();
    }

    TTestBox* Header;
    TTestBox* Body;
    int LoadedCount = 0;
};

class TDerivedFrame : public TBaseFrame {
    TARN_CLASS(TDerivedFrame, TBaseFrame)
public:
    explicit TDerivedFrame(TComponent* AOwner) : TBaseFrame(AOwner)
    {
        Footer = Place<TTestBox>(this, 0, 0, 10, 15, "Footer");
        Footer->SetAlign(alBottom);
    }

    TTestBox* Footer;
};

class TFrameForm : public TForm {
    TARN_CLASS(TFrameForm, TForm)
public:
    explicit TFrameForm(TComponent* AOwner) : TForm(AOwner)
    {
        CreatingWhileBuilt = ControlState().Contains(csCreating);
        SetClientSize(300, 200);
        Frame = New<TDerivedFrame>(this);
        Frame->SetParent(this);
        Frame->SetAlign(alClient);
        OnCreate = [this](TObject*) { FrameLoadedAtCreate = Frame->LoadedCount; };
    }

    TDerivedFrame* Frame;
    int FrameLoadedAtCreate = -1;
    bool CreatingWhileBuilt = false;
};

class TModule : public TDataModule {
    TARN_CLASS(TModule, TDataModule)
public:
    explicit TModule(TComponent* AOwner) : TDataModule(AOwner)
    {
        OnCreate = [this](TObject*) { CreatedWhileLoading = ComponentState().Contains(csLoading); };
    }
    void Loaded() override
    {
        ++LoadedCount;
        inherited::Loaded();
    }

    int LoadedCount = 0;
    bool CreatedWhileLoading = true;
};

// A component that runs the caller's code as it finishes its build, as one that asks a
// handler then (a skin provider asks which controls it skins).
class TLoadingNotifier : public TComponent {
    TARN_CLASS(TLoadingNotifier, TComponent)
public:
    using TComponent::TComponent;
    void Loaded() override
    {
        inherited::Loaded();
        Fire(OnLoaded, this);
    }

    TNotifyEvent OnLoaded;
};

// What a root built with two such components hears: the first one's handler, the second
// one's build and the root's OnCreate.
struct TNotifiedBuild {
    TNotifyEvent FirstLoaded;
    int SecondLoads = 0;
    int Creates = 0;
};

void AddNotifiers(TComponent* Root, TNotifiedBuild& Build)
{
    auto* First = New<TLoadingNotifier>(Root);
    First->SetName("First");
    First->OnLoaded = Build.FirstLoaded;
    auto* Second = New<TLoadingNotifier>(Root);
    Second->SetName("Second");
    Second->OnLoaded = [&Build](TObject*) { ++Build.SecondLoads; };
}

class TNotifiedForm : public TForm {
    TARN_CLASS(TNotifiedForm, TForm)
public:
    TNotifiedForm(TComponent* AOwner, TNotifiedBuild& Build) : TForm(AOwner)
    {
        AddNotifiers(this, Build);
        OnCreate = [&Build](TObject*) { ++Build.Creates; };
    }
};

class TNotifiedModule : public TDataModule {
    TARN_CLASS(TNotifiedModule, TDataModule)
public:
    TNotifiedModule(TComponent* AOwner, TNotifiedBuild& Build) : TDataModule(AOwner)
    {
        AddNotifiers(this, Build);
        OnCreate = [&Build](TObject*) { ++Build.Creates; };
    }
};

TRect Inside(TControl* Control)
{
    return Control->BoundsRect();
}

// The system's border width (the rings of a sizing frame) set while it lives, then given back.
class TSystemBorderWidth {
public:
    explicit TSystemBorderWidth(int Width)
    {
        SystemParametersInfoA(SPI_GETBORDER, 0, &FOld, 0);
        if (Width != FOld)
            SystemParametersInfoA(SPI_SETBORDER, static_cast<UINT>(Width), nullptr, 0);
    }
    ~TSystemBorderWidth() { SystemParametersInfoA(SPI_SETBORDER, static_cast<UINT>(FOld), nullptr, 0); }
    TSystemBorderWidth(const TSystemBorderWidth&) = delete;
    TSystemBorderWidth& operator=(const TSystemBorderWidth&) = delete;

private:
    int FOld = 1;
};
}

TEST(Forms, AFrameBuiltInCodeInheritsItsBaseLayoutAndLoadsOnce)
{
    auto* Form = New<TFrameForm>(Application);
    TDerivedFrame* Frame = Form->Frame;
    EXPECT_EQ(Frame->LoadedCount, 1);
    EXPECT_EQ(Form->FrameLoadedAtCreate, 1);
    EXPECT_EQ(Frame->Header->LoadedCount, 1);
    EXPECT_EQ(Frame->Footer->LoadedCount, 1);
    EXPECT_FALSE(Frame->ComponentState().Contains(csLoading));
    EXPECT_FALSE(Form->ComponentState().Contains(csLoading));
    EXPECT_FALSE(Form->FormState().Contains(fsCreating));
    EXPECT_TRUE(Form->CreatingWhileBuilt);
    EXPECT_FALSE(Form->ControlState().Contains(csCreating));
    EXPECT_EQ(Frame->FindComponent("Footer"), Frame->Footer);

    Form->Show();
    EXPECT_EQ(Inside(Frame), Rect(0, 0, 300, 200));
    EXPECT_EQ(Inside(Frame->Header), Rect(0, 0, 300, 20));
    EXPECT_EQ(Inside(Frame->Footer), Rect(0, 185, 300, 200));
    EXPECT_EQ(Inside(Frame->Body), Rect(0, 20, 300, 185));
    EXPECT_TRUE(IsWindowVisible(Frame->Body->Handle()));
    Form->Free();
}

TEST(Forms, ADataModuleIsBuiltLikeAForm)
{
    auto* Module = New<TModule>(Application);
    EXPECT_EQ(Module->LoadedCount, 1);
    EXPECT_FALSE(Module->CreatedWhileLoading);
    ASSERT_EQ(Screen->DataModuleCount(), 1);
    EXPECT_EQ(Screen->DataModules(0), Module);
    Module->Free();
    EXPECT_EQ(Screen->DataModuleCount(), 0);
}

// A component's Loaded may run the caller's code, whose handler may free the root being
// built or a component built after it: the build passes over the freed component, and a
// freed root ends it with the silent exception out of the root's making.
TEST(Forms, AComponentThatFreesItsRootOrASiblingAsItLoadsEndsTheBuildThere)
{
    using TMake = TComponent* (*)(TNotifiedBuild & Build);
    const struct {
        const char* Name;
        TMake Make;
    } Roots[] = {
        {"a form", [](TNotifiedBuild& Build) -> TComponent* { return New<TNotifiedForm>(Application, Build); }},
        {"a data module",
         [](TNotifiedBuild& Build) -> TComponent* { return New<TNotifiedModule>(Application, Build); }},
    };
    for (const auto& Root : Roots) {
        for (const bool FreesTheRoot : {true, false}) {
            SCOPED_TRACE(std::string(Root.Name) + (FreesTheRoot ? ", frees the root" : ", frees the next component"));
            TNotifiedBuild Build;
            int Handled = 0;
            Build.FirstLoaded = [&Handled, FreesTheRoot](TObject* Sender) {
                ++Handled;
                TComponent* Built = static_cast<TComponent*>(Sender)->Owner();
                if (FreesTheRoot)
                    Built->Free();
                else
                    Built->FindComponent("Second")->Free();
            };
            TComponent* Made = nullptr;
            {
                TFreedMemoryWatch Watch;
                if (FreesTheRoot) {
                    EXPECT_THROW(Made = Root.Make(Build), EAbort);
                } else {
                    Made = Root.Make(Build);
                }
            }
            EXPECT_EQ(Handled, 1);
            EXPECT_EQ(Build.SecondLoads, 0);
            EXPECT_EQ(Build.Creates, FreesTheRoot ? 0 : 1);
            if (Made) {
                EXPECT_EQ(Made->ComponentCount(), 1);
                EXPECT_FALSE(Made->ComponentState().Contains(csLoading));
                Made->Free();
            }
        }
    }
}

TEST(Forms, ShowModalIsAnsweredByTheDialogServiceAndAsksAgainAfterARefusal)
{
    TForm* Form = MakeForm(200, 100);
    std::vector<std::string> Log;
    Form->OnShow = [&](TObject*) { Log.push_back("show"); };
    Form->OnHide = [&](TObject*) { Log.push_back("hide"); };
    int Queries = 0;
    Form->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++Queries > 1; };
    ScriptedDialogs().AnswerShowModal([&](TObject* Shown) {
        EXPECT_EQ(Shown, Form);
        EXPECT_TRUE(IsWindowVisible(Form->Handle()));
        EXPECT_TRUE(Form->FormState().Contains(fsModal));
        EXPECT_EQ(Application->ModalLevel(), 1);
        return mrOk;
    });
    ScriptedDialogs().AnswerShowModal(mrYes);

    EXPECT_EQ(Form->ShowModal(), mrYes);
    EXPECT_EQ(Queries, 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "hide"}));
    EXPECT_FALSE(Form->Visible());
    EXPECT_EQ(Application->ModalLevel(), 0);
    EXPECT_THROW((Form->Show(), Form->ShowModal()), EInvalidOperation);
    Form->Free();
}

TEST(Forms, CloseDoesWhatOnCloseDecides)
{
    struct TCase {
        TCloseAction Action;
        bool CanClose;
        bool VisibleAfter;
        bool Freed;
        TWindowState State;
    };
    const TCase Cases[] = {
        {caHide, true, false, false, wsNormal},
        {caNone, true, true, false, wsNormal},
        {caMinimize, true, true, false, wsMinimized},
        {caFree, true, true, true, wsNormal},
        {caHide, false, true, false, wsNormal},
    };
    for (const TCase& C : Cases) {
        TForm* Form = MakeForm(100, 60);
        bool Freed = false;
        Form->OnDestroy = [&](TObject*) { Freed = true; };
        Form->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = C.CanClose; };
        Form->OnClose = [&](TObject*, TCloseAction& Action) {
            EXPECT_EQ(Action, caHide);
            Action = C.Action;
        };
        Form->Show();
        Form->Close();
        EXPECT_EQ(Form->Visible(), C.VisibleAfter) << int(C.Action);
        EXPECT_EQ(Form->WindowState(), C.State) << int(C.Action);
        Pump();
        EXPECT_EQ(Freed, C.Freed) << int(C.Action);
        if (!Freed)
            Form->Free();
    }
}

// A control of class TGoing aligned at the top of Form, over a sibling that fills the rest
// and whose OnResize frees Form.
template <class TGoing>
TComponent* AlignedOverAFreeingSibling(TForm*& Form)
{
    auto* Top = Place<TGoing>(Form, 0, 0, 100, 20);
    Top->SetAlign(alTop);
    auto* Rest = Place<TTestBox>(Form, 0, 0, 10, 10);
    Rest->SetAlign(alClient);
    Rest->OnResize = FreeingHandler(Form);
    return Top;
}

// A component freed on its own, whose going runs a caller's handler (its own OnDestroy or
// OnHide, the screen's report that the active form changed, a sibling's OnResize as the
// rest realign) that frees the form owning it: the component is freed once, by its own
// call, and neither is touched afterwards.
TEST(Forms, AComponentWhoseGoingRunsAHandlerThatFreesItsOwnerIsFreedOnce)
{
    // Makes the component on the shown Form and arms the handler that frees Form.
    using TMake = std::function<TComponent*(TForm * &Form)>;
    const struct {
        const char* Name;
        TMake Make;
    } Cases[] = {
        {"a form's OnDestroy",
         [](TForm*& Form) -> TComponent* {
             auto* Owned = New<TForm>(Form);
             Owned->OnDestroy = FreeingHandler(Form);
             return Owned;
         }},
        {"a shown form's OnHide",
         [](TForm*& Form) -> TComponent* {
             auto* Owned = New<TForm>(Form);
             Owned->SetBounds(300, 40, 120, 80);
             Owned->Show();
             Owned->OnHide = FreeingHandler(Form);
             return Owned;
         }},
        {"the screen's OnActiveFormChange as the active form goes",
         [](TForm*& Form) -> TComponent* {
             auto* Owned = New<TForm>(Form);
             Owned->SetBounds(300, 40, 120, 80);
             Owned->Show();
             SetForegroundWindow(Owned->Handle());
             Pump();
             Screen->OnActiveFormChange = FreeingHandler(Form);
             return Owned;
         }},
        {"a data module's OnDestroy",
         [](TForm*& Form) -> TComponent* {
             auto* Owned = New<TDataModule>(Form);
             Owned->OnDestroy = FreeingHandler(Form);
             return Owned;
         }},
        {"a sibling's OnResize as the controls realign", AlignedOverAFreeingSibling<TTestBox>},
        {"a sibling's OnResize as a windowless control's going realigns", AlignedOverAFreeingSibling<TTestShape>},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 100);
        Form->Show();
        Pump();
        TComponent* Owned = Case.Make(Form);
        {
            TFreedMemoryWatch Watch;
            Owned->Free();
        }
        Screen->OnActiveFormChange = nullptr;
        EXPECT_EQ(Form, nullptr);
        if (Form)
            Form->Free();
    }
}

// The close event and the short-cut event are the caller's code: a handler that frees the
// form instead of asking for it leaves nothing of the form in use.
TEST(Forms, AFormFreedByItsCloseOrShortCutHandlerIsNotUsedAfterwards)
{
    for (const bool ByShortCut : {false, true}) {
        SCOPED_TRACE(ByShortCut ? "the short-cut event" : "the close event");
        TForm* Form = MakeForm(100, 60);
        Form->Show();
        {
            TFreedMemoryWatch Watch;
            if (ByShortCut) {
                Form->OnShortCut = FreeingHandler(Form);
                Form->Perform(CN_KEYDOWN, 'A', 0);
            } else {
                Form->OnClose = FreeingHandler(Form);
                Form->Close();
            }
        }
        EXPECT_EQ(Form, nullptr);
    }
}

// OnResize tells of a size already taken, and OnShow of a show: their handlers, the form's or
// a child's that follows the form's edge, may free the form, however the size or the show
// came, and the form is touched no more.
TEST(Forms, AFormFreedByItsOnResizeOrOnShowIsNotUsedAfterwards)
{
    using TFreeing = void (*)(TForm * &Form);
    const struct {
        const char* What;
        TFreeing Free;
    } Cases[] = {
        {"bounds set",
         [](TForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 30, Form->Height() + 20);
         }},
        {"client width set",
         [](TForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->SetClientWidth(Form->ClientWidth() + 30);
         }},
        {"maximised",
         [](TForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->SetWindowState(wsMaximized);
         }},
        {"minimised",
         [](TForm*& Form) {
             Form->OnResize = FreeingHandler(Form);
             Form->SetWindowState(wsMinimized);
         }},
        {"shown maximised",
         [](TForm*& Form) {
             Form->Hide();
             Form->SetWindowState(wsMaximized);
             Form->OnResize = FreeingHandler(Form);
             Form->Show();
         }},
        {"an anchored child's OnResize as the bounds are set",
         [](TForm*& Form) {
             auto* Stretched = Place<TTestBox>(Form, 10, 10, 100, 20);
             Stretched->SetAnchors({akLeft, akTop, akRight});
             Stretched->OnResize = FreeingHandler(Form);
             Place<TTestBox>(Form, 10, 40, 100, 20)->SetAnchors({akTop, akRight});
             Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 30, Form->Height());
         }},
        {"OnShow",
         [](TForm*& Form) {
             Form->Hide();
             Form->OnShow = FreeingHandler(Form);
             Form->Show();
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TForm* Form = MakeForm(200, 120);
        Form->SetBorderStyle(bsSizeable);
        Form->Show();
        Pump();
        {
            TFreedMemoryWatch Watch;
            Case.Free(Form);
            PumpUntil([&] { return Form == nullptr; }, 5000);
        }
        EXPECT_EQ(Form, nullptr);
        if (Form)
            Form->Free();
    }
}

// The modal loop carries out what waits, a posted release of the form's owner too: a form
// freed in its own loop answers Cancel, is touched no more, and the other windows come back.
TEST(Forms, AModalFormFreedInItsOwnLoopAnswersCancelAndGivesTheOtherWindowsBack)
{
    TForm* Other = MakeForm(100, 60);
    Other->Show();
    TForm* Owner = MakeForm(100, 60);
    auto* Modal = New<TForm>(Owner);
    int Answer = mrNone;
    {
        TFreedMemoryWatch Watch;
        ScriptedDialogs().AnswerShowModal([&](TObject*) {
            EXPECT_FALSE(IsWindowEnabled(Other->Handle()));
            FreeAndNil(Owner);
            return mrOk;
        });
        Answer = Modal->ShowModal();
    }
    EXPECT_EQ(Owner, nullptr);
    EXPECT_EQ(Answer, mrCancel);
    EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
    Other->Free();
}

namespace {
// Runs a modal form's own loop, as the platform does, and keeps what the loop answered.
class TOwnLoopDialogs : public TScriptedDialogs {
public:
    int LoopAnswer = -1;
    int ShowModal(TObject*, const std::function<int()>& RunModalLoop) override
    {
        LoopAnswer = RunModalLoop();
        return LoopAnswer;
    }
};
}  // namespace

// The form's own loop ends as Cancel once a message it carried out, the owner's posted
// release, freed the form: it reads nothing of the form afterwards.
TEST(Forms, AModalFormsOwnLoopEndsAsCancelOnceAMessageFreedTheForm)
{
    TOwnLoopDialogs Dialogs;
    SetDialogService(&Dialogs);
    TForm* Owner = MakeForm(100, 60);
    auto* Modal = New<TForm>(Owner);
    Owner->Release();
    int Answer = mrNone;
    {
        TFreedMemoryWatch Watch;
        Answer = Modal->ShowModal();
    }
    SetDialogService(&ScriptedDialogs());
    EXPECT_EQ(Dialogs.LoopAnswer, mrCancel);
    EXPECT_EQ(Answer, mrCancel);
}

TEST(Forms, TheBorderStyleMakesTheWindowStyle)
{
    struct TCase {
        TFormBorderStyle Style;
        DWORD StyleBits;
        DWORD ExStyleBits;
        DWORD AbsentBits;
    };
    const TCase Cases[] = {
        {bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MAXIMIZEBOX, 0, WS_POPUP},
        {bsSingle, WS_CAPTION | WS_SYSMENU, 0, WS_THICKFRAME},
        {bsDialog, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, WS_MAXIMIZEBOX | WS_MINIMIZEBOX},
        {bsToolWindow, WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, WS_THICKFRAME | WS_MINIMIZEBOX},
        {bsSizeToolWin, WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, WS_MAXIMIZEBOX},
        {bsNone, WS_POPUP, 0, WS_CAPTION},
    };
    for (const TCase& C : Cases) {
        // The client size is right before the window exists and after.
        TForm* Form = New<TForm>(Application);
        Form->SetBorderStyle(C.Style);
        Form->SetClientSize(300, 200);
        EXPECT_EQ(Form->ClientWidth(), 300) << int(C.Style);
        auto Style = static_cast<DWORD>(GetWindowLongA(Form->Handle(), GWL_STYLE));
        auto ExStyle = static_cast<DWORD>(GetWindowLongA(Form->Handle(), GWL_EXSTYLE));
        EXPECT_EQ(Style & C.StyleBits, C.StyleBits) << int(C.Style);
        EXPECT_EQ(ExStyle & C.ExStyleBits, C.ExStyleBits) << int(C.Style);
        EXPECT_EQ(Style & C.AbsentBits, 0u) << int(C.Style);
        EXPECT_EQ(Form->ClientWidth(), 300) << int(C.Style);
        EXPECT_EQ(Form->ClientHeight(), 200) << int(C.Style);
        Form->Free();
    }
}

TEST(Forms, ACentredFormShowsInTheMiddleOfTheWorkArea)
{
    TForm* Form = MakeForm(200, 100);
    Form->SetPosition(poScreenCenter);
    Form->Show();
    TRect Area = Screen->WorkAreaRect();
    EXPECT_EQ(Form->Left(), Area.Left + (Area.Width() - Form->Width()) / 2);
    EXPECT_EQ(Form->Top(), Area.Top + (Area.Height() - Form->Height()) / 2);
    Form->Free();
}

TEST(Forms, TheScreenKnowsTheActiveFormAndTheControlAtAPoint)
{
    TForm* First = MakeForm(200, 100, 40, 40);
    auto* Box = Place<TTestBox>(First, 10, 10, 80, 60, "Box");
    auto* Shape = Place<TTestShape>(Box, 20, 20, 10, 10, "Shape");
    TForm* Second = MakeForm(200, 100, 300, 40);
    First->Show();
    Second->Show();
    Pump();
    EXPECT_EQ(Screen->ActiveForm(), Second);
    EXPECT_EQ(Screen->CustomForms(0), Second);

    First->SetFocus();
    EXPECT_EQ(Screen->ActiveForm(), First);
    EXPECT_EQ(Screen->ActiveControl(), Box);
    EXPECT_EQ(FindKitWindow(Box->ClientToScreen({1, 1})), Box);
    EXPECT_EQ(FindDragTarget(Box->ClientToScreen({25, 25}), false), Shape);
    EXPECT_EQ(FindDragTarget(Box->ClientToScreen({5, 5}), false), Box);
    Shape->SetEnabled(false);
    EXPECT_EQ(FindDragTarget(Box->ClientToScreen({25, 25}), false), Box);
    EXPECT_EQ(FindDragTarget(Box->ClientToScreen({25, 25}), true), Shape);
    Second->Free();
    First->Free();
}

TEST(Forms, ActivationFiresOnActivateAndOnDeactivate)
{
    TForm* First = MakeForm(100, 60, 40, 200);
    TForm* Second = MakeForm(100, 60, 300, 200);
    std::vector<std::string> Log;
    First->OnActivate = [&](TObject*) { Log.push_back("first on"); };
    First->OnDeactivate = [&](TObject*) { Log.push_back("first off"); };
    Second->OnActivate = [&](TObject*) { Log.push_back("second on"); };
    First->Show();
    Pump();
    Second->Show();
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string>{"first on", "first off", "second on"}));
    Second->Free();
    First->Free();
}

TEST(Forms, AlphaBlendingMakesTheWindowLayered)
{
    TForm* Form = MakeForm(100, 60);
    Form->SetAlphaBlendValue(128);
    Form->SetAlphaBlend(true);
    EXPECT_TRUE(GetWindowLongA(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    Form->SetAlphaBlend(false);
    EXPECT_FALSE(GetWindowLongA(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    Form->Free();
}

TEST(Forms, TheFirstFormCreatedByTheApplicationIsItsMainForm)
{
    ASSERT_EQ(Application->MainForm(), nullptr);
    TForm* Main = nullptr;
    TForm* Other = nullptr;
    Application->CreateForm(Main);
    Application->CreateForm(Other);
    EXPECT_EQ(Application->MainForm(), Main);
    EXPECT_EQ(Other->Owner(), Application);
    Main->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
    Other->Free();
}

// A picture of a laid-out form for a person to look at, written into the build tree.
// A form of each frame (a menu bar, laid out right to left and minimised too), active and behind
// another, with a child window and a shape on it: its print and the system's print of it show
// the frame, caption, menu bar, buttons and client the screen shows, and a print of its client
// area with its children shows the client and the child window. A sizing frame shows rings in
// the border colour as wide as the system's border width: 1, and 3 (the system's setting changed
// while the form is made and shown).
TEST(Forms, EveryPrintOfAFormShowsItsFrameAsTheScreenShowsIt)
{
    const struct {
        const char* Name;
        std::function<void(TForm*)> Enter;
        int BorderWidth = 1;
    } Frames[] = {
        {"sizeable", [](TForm* Form) { Form->SetBorderStyle(bsSizeable); }},
        {"sizeable, wide border", [](TForm* Form) { Form->SetBorderStyle(bsSizeable); }, 3},
        {"sizeable tool window", [](TForm* Form) { Form->SetBorderStyle(bsSizeToolWin); }},
        {"single border", [](TForm* Form) { Form->SetBorderStyle(bsSingle); }},
        {"dialog", [](TForm* Form) { Form->SetBorderStyle(bsDialog); }},
        {"system menu alone", [](TForm* Form) { Form->SetBorderIcons({biSystemMenu}); }},
        {"minimise button alone",
         [](TForm* Form) {
             Form->SetBorderIcons({biSystemMenu, biMinimize});
         }},
        {"tool window", [](TForm* Form) { Form->SetBorderStyle(bsToolWindow); }},
        {"scroll bars",
         [](TForm* Form) {
             Form->SetAutoScroll(true);
             Place<TTestBox>(Form, 400, 400, 10, 10);
         }},
        {"menu bar",
         [](TForm* Form) {
             HMENU Bar = CreateMenu();
             AppendMenuA(Bar, MF_STRING, 1, "File");
             AppendMenuA(Bar, MF_STRING, 2, "Edit");
             SetMenu(Form->Handle(), Bar);
         }},
        {"right to left", [](TForm* Form) { LayOutWindowRightToLeft(Form->Handle()); }},
        {"right to left sizeable",
         [](TForm* Form) {
             Form->SetBorderStyle(bsSizeable);
             LayOutWindowRightToLeft(Form->Handle());
         }},
        {"right to left dialog",
         [](TForm* Form) {
             Form->SetBorderStyle(bsDialog);
             LayOutWindowRightToLeft(Form->Handle());
         }},
        {"right to left tool window",
         [](TForm* Form) {
             Form->SetBorderStyle(bsToolWindow);
             LayOutWindowRightToLeft(Form->Handle());
         }},
        {"right to left menu bar",
         [](TForm* Form) {
             HMENU Bar = CreateMenu();
             AppendMenuA(Bar, MF_STRING, 1, "File");
             AppendMenuA(Bar, MF_STRING, 2, "Edit");
             SetMenu(Form->Handle(), Bar);
             LayOutWindowRightToLeft(Form->Handle());
         }},
        {"minimised", [](TForm* Form) { Form->SetWindowState(wsMinimized); }},
        {"right to left minimised",
         [](TForm* Form) {
             LayOutWindowRightToLeft(Form->Handle());
             Form->SetWindowState(wsMinimized);
         }},
        {"sizeable, minimised",
         [](TForm* Form) {
             Form->SetBorderStyle(bsSizeable);
             Form->SetWindowState(wsMinimized);
         }},
        {"right to left sizeable, minimised",
         [](TForm* Form) {
             Form->SetBorderStyle(bsSizeable);
             LayOutWindowRightToLeft(Form->Handle());
             Form->SetWindowState(wsMinimized);
         }},
    };
    for (const auto& Frame : Frames)
        for (const bool Behind : {false, true}) {
            SCOPED_TRACE(std::string(Frame.Name) + (Behind ? ", behind another form" : ", active"));
            const TSystemBorderWidth Border(Frame.BorderWidth);
            TForm* Form = MakeForm(240, 160);
            Form->SetCaption("Ports");
            Frame.Enter(Form);
            Place<TTestBox>(Form, 20, 20, 60, 30)->SetColor(clRed);
            Place<TTestShape>(Form, 100, 40, 30, 20)->SetColor(clBlue);
            Form->Show();
            BringToFront(Form->Handle());
            TForm* Other = nullptr;
            if (Behind) {
                // Away from the form, which stays uncovered.
                Other = MakeForm(80, 60, 500, 400);
                Other->Show();
                BringToFront(Other->Handle());
            }
            Pump();
            EXPECT_EQ(PrintsDifferFromScreen(Form->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
            // A minimised form shows no client area.
            if (!IsIconic(Form->Handle())) {
                EXPECT_EQ(PrintDiffersFromScreen(Form->Handle(), TPrintRoute::PrintClient), "");
            }
            if (Other)
                Other->Free();
            Form->Free();
        }
}

namespace {
// The columns [Left, Right) of the rows [0, Bottom) of a picture.
TPixels Band(const TPixels& Shown, int Left, int Right, int Bottom)
{
    TPixels Part;
    Part.Width = Right - Left;
    Part.Height = Bottom;
    for (int Y = 0; Y < Bottom; ++Y)
        for (int X = Left; X < Right; ++X)
            Part.Bits.push_back(Shown.At(X, Y));
    return Part;
}
}  // namespace

// A form laid out right to left shows the ends of its caption bar, and the frame beside them,
// as the same form laid out left to right shows them, mirrored: the bar reaches the frame on
// both sides and shows nothing of what stood on the screen before it, active or behind another
// form, also once its caption changed.
TEST(Forms, AMirroredFormShowsTheEndsOfItsCaptionBarAtTheirMirrorPlaces)
{
    const struct {
        const char* Name;
        TFormBorderStyle Border;
    } Frames[] = {{"sizeable", bsSizeable}, {"single border", bsSingle}, {"tool window", bsToolWindow}};
    for (const auto& Frame : Frames)
        for (const bool Behind : {false, true})
            for (const bool Retitled : {false, true}) {
                SCOPED_TRACE(std::string(Frame.Name) + (Behind ? ", behind another form" : ", active") +
                             (Retitled ? ", caption changed" : ""));
                TPixels Shown[2];
                int Ring = 0;
                int Bar = 0;
                for (const bool Mirrored : {false, true}) {
                    // What stands on the screen before the form: a colour no frame shows.
                    TForm* Before = MakeForm(240, 160);
                    Before->SetBorderStyle(bsNone);
                    Before->SetBounds(30, 30, 280, 220);
                    Before->SetColor(clLime);
                    Before->Show();
                    Pump();
                    TForm* Form = MakeForm(240, 160);
                    Form->SetBorderStyle(Frame.Border);
                    Form->SetCaption("Ports");
                    if (Mirrored)
                        LayOutWindowRightToLeft(Form->Handle());
                    Form->Show();
                    BringToFront(Form->Handle());
                    TForm* Other = nullptr;
                    if (Behind) {
                        Other = MakeForm(80, 60, 500, 400);
                        Other->Show();
                        BringToFront(Other->Handle());
                    }
                    if (Retitled)
                        Form->SetCaption("Ports and links");
                    Pump();
                    WINDOWINFO Info{};
                    Info.cbSize = sizeof(Info);
                    GetWindowInfo(Form->Handle(), &Info);
                    Ring = static_cast<int>(Info.cxWindowBorders);
                    Bar = GetSystemMetrics(Frame.Border == bsToolWindow ? SM_CYSMCAPTION : SM_CYCAPTION);
                    Shown[Mirrored] = ScreenPixels(Form->Handle(), TPrintArea::Window);
                    if (Other)
                        Other->Free();
                    Form->Free();
                    Before->Free();
                }
                const TPixels Expected = MirrorImage(Shown[false]);
                const TPixels& Mirrored = Shown[true];
                ASSERT_EQ(Mirrored.Width, Expected.Width);
                // The frame and two columns of the bar at each end (the title of a small caption
                // starts at the third), from the top down to the line below the bar.
                const int Reach = Ring + 2;
                const int Bottom = Ring + Bar;
                EXPECT_EQ(PixelsDiffer(Band(Mirrored, 0, Reach, Bottom), Band(Expected, 0, Reach, Bottom)), "");
                EXPECT_EQ(PixelsDiffer(Band(Mirrored, Mirrored.Width - Reach, Mirrored.Width, Bottom),
                                       Band(Expected, Expected.Width - Reach, Expected.Width, Bottom)),
                          "");
            }
}

TEST(Forms, APictureOfALaidOutForm)
{
    TForm* Form = MakeForm(240, 160);
    Form->SetCaption("Controls");
    auto Aligned = [&](TAlign Align, TColor Color, int Size) {
        auto* Box = Place<TTestBox>(Form, 0, 0, Size, Size);
        Box->SetAlign(Align);
        Box->SetColor(Color);
        return Box;
    };
    Aligned(alTop, clNavy, 24);
    Aligned(alLeft, clTeal, 40);
    TTestBox* Client = Aligned(alClient, clWhite, 0);
    auto* Shape = Place<TTestShape>(Client, 10, 10, 30, 20);
    Shape->SetColor(clRed);
    auto* Anchored = Place<TTestBox>(Client, 150, 100, 40, 30);
    Anchored->SetColor(clGreen);
    Anchored->SetAnchors({akRight, akBottom});
    Form->Show();
    Form->SetClientSize(280, 180);
    Pump();
    Form->Update();

    RECT R;
    GetWindowRect(Form->Handle(), &R);
    TBitmap* Picture = New<TBitmap>();
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(R.right - R.left, R.bottom - R.top);
    ASSERT_TRUE(PrintWindow(Form->Handle(), Picture->Canvas()->Handle(), 0));
    TPoint InClient = Form->ClientToScreen({0, 0});
    int DX = InClient.X - R.left;
    int DY = InClient.Y - R.top;
    EXPECT_EQ(Picture->Canvas()->Pixels(DX + 5, DY + 5), clNavy);
    EXPECT_EQ(Picture->Canvas()->Pixels(DX + 5, DY + 50), clTeal);
    EXPECT_EQ(Picture->Canvas()->Pixels(DX + 40 + 15, DY + 24 + 15), clRed);
    EXPECT_EQ(Picture->Canvas()->Pixels(DX + 40 + 200, DY + 24 + 130), clGreen);
    std::filesystem::path Out = std::filesystem::path(ParamStr(0)).parent_path() / "controls-form.bmp";
    Picture->SaveToFile(Out.string());
    EXPECT_TRUE(std::filesystem::exists(Out));
    Picture->Free();
    Form->Free();
}

TEST(Forms, AScrollingContainerScrollsToItsChildren)
{
    TForm* Form = MakeForm(300, 200);
    auto* Frame = New<TFrame>(Form);
    Frame->SetParent(Form);
    Frame->SetBounds(10, 10, 120, 80);
    auto* Near = Place<TTestBox>(Frame, 5, 5, 40, 20, "Near");
    auto* Far = Place<TTestBox>(Frame, 5, 150, 40, 30, "Far");
    Form->Show();

    TControlScrollBar* Bar = Frame->VertScrollBar();
    EXPECT_EQ(Bar->Range(), 180);
    EXPECT_TRUE(Bar->IsScrollBarVisible());
    EXPECT_FALSE(Frame->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_TRUE(GetWindowLongA(Frame->Handle(), GWL_STYLE) & WS_VSCROLL);

    Frame->ScrollInView(Far);
    EXPECT_EQ(Far->Top() + Far->Height(), Frame->ClientHeight());
    EXPECT_EQ(Bar->Position(), 150 - Far->Top());
    EXPECT_EQ(Near->Top(), 5 - Bar->Position());

    Bar->SetPosition(0);
    EXPECT_EQ(Far->Top(), 150);
    EXPECT_EQ(Near->Top(), 5);
    Form->Free();
}

TEST(Forms, AScrollPositionGivenByCodeEndsWhereTheShownBarsPutTheEnd)
{
    struct TCase {
        const char* Name;
        TScrollBarKind Kind;
        int Given;
        bool HadWindow;
        bool OtherBarLater;  // the other extent fits until this bar narrows the area
    };
    const TCase Cases[] = {
        {"down, to the end before the first window", sbVertical, 5000, false, false},
        {"down, to the end between two windows", sbVertical, 5000, true, false},
        {"down, to the end before the other bar", sbVertical, 5000, true, true},
        {"down, to the middle before the first window", sbVertical, 100, false, false},
        {"down, to the middle before the other bar", sbVertical, 100, true, true},
        {"sideways, to the end before the first window", sbHorizontal, 5000, false, false},
        {"sideways, to the end between two windows", sbHorizontal, 5000, true, false},
        {"sideways, to the end before the other bar", sbHorizontal, 5000, true, true},
        {"sideways, to the middle between two windows", sbHorizontal, 100, true, false},
    };
    TForm* Form = MakeForm(400, 300);
    Form->Show();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const bool Down = C.Kind == sbVertical;
        const auto Make = [&]() -> TWinControl* {
            auto* Frame = New<TFrame>(Form);
            Frame->SetVisible(C.HadWindow);
            Frame->SetBounds(10, 10, 150, 100);
            const int Left = C.OtherBarLater && Down ? 100 : 300;
            const int Top = C.OtherBarLater && !Down ? 50 : 300;
            Place<TTestBox>(Frame, Left, Top, 40, 41);
            Frame->SetParent(Form);
            if (C.HadWindow)
                Frame->HandleNeeded();
            return Frame;
        };
        const auto Bar = [&](TWinControl* Control) {
            auto* Frame = static_cast<TFrame*>(Control);
            return Down ? Frame->VertScrollBar() : Frame->HorzScrollBar();
        };
        const auto Change = [&](TWinControl* Control) { Bar(Control)->SetPosition(C.Given); };
        // The position, the window's bar and the child's place, and whether that is the end a
        // user reaches with the thumb.
        const auto Read = [&](TWinControl* Control) {
            PumpWhatWaits();
            TControl* Child = Control->Controls(0);
            SCROLLINFO Info{};
            Info.cbSize = sizeof(Info);
            Info.fMask = SIF_ALL;
            GetScrollInfo(Control->Handle(), Down ? SB_VERT : SB_HORZ, &Info);
            const LONG Style = GetWindowLongA(Control->Handle(), GWL_STYLE);
            const int Position = Bar(Control)->Position();
            const int End = Bar(Control)->Range() - (Down ? Control->ClientHeight() : Control->ClientWidth());
            return "position " + std::to_string(Position) + " bar " + std::to_string(Info.nPos) +
                   (Info.nPos == Info.nMax - static_cast<int>(Info.nPage) + 1 ? " at the end" : "") +
                   (Position == End ? " (the end)" : "") + " child at " + std::to_string(Child->Left()) + "," +
                   std::to_string(Child->Top()) + ((Style & WS_HSCROLL) && (Style & WS_VSCROLL) ? " both bars" : "");
        };
        const TWindowlessChange Run = C.HadWindow ? ChangeWithAndWithoutWindow(Make, Change, Read)
                                                  : ChangeBeforeTheFirstWindow(Make, Change, Read);
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
        EXPECT_TRUE(Run.WithWindow.ends_with(" both bars")) << Run.WithWindow;
        if (C.Given == 5000)
            EXPECT_NE(Run.WithWindow.find(" at the end (the end) "), std::string::npos) << Run.WithWindow;
        else
            EXPECT_TRUE(Run.WithWindow.starts_with("position 100 bar 100 ")) << Run.WithWindow;
    }
    Form->Free();
}

TEST(Forms, AlignedChildrenFollowAShrunkContainerWithoutScrolling)
{
    const struct {
        TAlign Align;
        bool Wide;  // the container shrinks across the child's free axis
    } Cases[] = {
        {alTop, true}, {alBottom, true}, {alLeft, false}, {alRight, false}, {alClient, true}, {alClient, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(static_cast<int>(Case.Align));
        TForm* Form = MakeForm(500, 400);
        auto* Frame = New<TFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetBounds(0, 0, 400, 300);
        auto* Child = New<TTestBox>(Form);
        Child->SetBounds(0, 0, 50, 50);
        Child->SetAlign(Case.Align);
        Child->SetParent(Frame);
        Form->Show();
        if (Case.Wide)
            Frame->SetWidth(200);
        else
            Frame->SetHeight(150);
        EXPECT_FALSE(Frame->HorzScrollBar()->IsScrollBarVisible());
        EXPECT_FALSE(Frame->VertScrollBar()->IsScrollBarVisible());
        if (Case.Wide)
            EXPECT_LE(Child->Left() + Child->Width(), Frame->ClientWidth());
        else
            EXPECT_LE(Child->Top() + Child->Height(), Frame->ClientHeight());
        Form->Free();
    }
}

TEST(Forms, RunShowsTheMainFormAndEndsWhenItCloses)
{
    // A fresh application of its own, so that ending its loop leaves the tests' one alone.
    TApplication* Saved = Application;
    Application = New<TApplication>(nullptr);
    TForm* Main = nullptr;
    Application->CreateForm(Main);
    std::vector<std::string> Log;
    Main->OnShow = [&](TObject*) { Log.push_back("show"); };
    Main->OnClose = [&](TObject*, TCloseAction&) { Log.push_back("close"); };
    PostMessageA(Main->Handle(), WM_CLOSE, 0, 0);

    Application->Run();

    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "close"}));
    FreeAndNil(Application);
    Application = Saved;
}

TEST(Forms, AnMDIFormHoldsItsChildrenInTheClientWindowBesideItsBars)
{
    TForm* Main = MakeForm(400, 300);
    Main->SetFormStyle(fsMDIForm);
    TTestBox* Bar = Place<TTestBox>(Main, 0, 0, 10, 30, "Bar");
    Bar->SetAlign(alTop);
    Main->Show();
    HWND Client = Main->ClientHandle();
    ASSERT_NE(Client, nullptr);
    char ClassName[32] = {};
    GetClassNameA(Client, ClassName, sizeof(ClassName));
    EXPECT_EQ(_stricmp(ClassName, "MDIClient"), 0) << ClassName;
    // The client fills what the bar leaves.
    RECT Placed{};
    GetWindowRect(Client, &Placed);
    MapWindowPoints(nullptr, Main->Handle(), reinterpret_cast<POINT*>(&Placed), 2);
    EXPECT_EQ(Placed.left, 0);
    EXPECT_EQ(Placed.top, 30);
    EXPECT_EQ(Placed.right, 400);
    EXPECT_EQ(Placed.bottom, 300);
    EXPECT_EQ(Main->ActiveMDIChild(), nullptr);
    EXPECT_EQ(Main->MDIChildCount(), 0);

    auto MakeChild = [](const char* Caption) {
        auto* Child = New<TForm>(Application);
        Child->SetFormStyle(fsMDIChild);
        Child->SetCaption(Caption);
        Child->SetBounds(10, 10, 150, 100);
        Child->Show();
        return Child;
    };
    TForm* First = MakeChild("First");
    TForm* Second = MakeChild("Second");
    EXPECT_EQ(GetParent(First->Handle()), Client);
    EXPECT_EQ(GetParent(Second->Handle()), Client);
    EXPECT_NE(GetWindowLongA(First->Handle(), GWL_EXSTYLE) & WS_EX_MDICHILD, 0);
    EXPECT_TRUE(First->FormState().Contains(fsCreatedMDIChild));
    EXPECT_EQ(Main->MDIChildCount(), 2);
    EXPECT_EQ(Main->ActiveMDIChild(), Second);
    First->Show();
    EXPECT_EQ(Main->ActiveMDIChild(), First);

    // The active child freed, the client activates the one left.
    First->Free();
    ASSERT_EQ(Main->MDIChildCount(), 1);
    EXPECT_EQ(Main->MDIChildren(0), Second);
    EXPECT_EQ(Main->ActiveMDIChild(), Second);
    EXPECT_THROW(Main->MDIChildren(1), EListError);
    Second->Free();
    EXPECT_EQ(Main->MDIChildCount(), 0);
    EXPECT_EQ(Main->ActiveMDIChild(), nullptr);
    Main->Free();
}

TEST(Forms, WithoutAnMDIFormAnMDIChildIsAnOrdinaryWindow)
{
    auto* Child = New<TForm>(Application);
    Child->SetFormStyle(fsMDIChild);
    Child->Show();
    EXPECT_EQ(GetWindowLongA(Child->Handle(), GWL_EXSTYLE) & WS_EX_MDICHILD, 0);
    EXPECT_EQ(GetWindowLongA(Child->Handle(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_TRUE(IsWindowVisible(Child->Handle()));
    Child->Free();
}

TEST(Forms, APlainFormHasNoMDIClient)
{
    TForm* Form = MakeForm(100, 80);
    Form->Show();
    EXPECT_EQ(Form->ClientHandle(), nullptr);
    EXPECT_EQ(Form->ActiveMDIChild(), nullptr);
    // Turning it into an MDI form makes its window anew, with a client.
    Form->SetFormStyle(fsMDIForm);
    EXPECT_NE(Form->ClientHandle(), nullptr);
    Form->Free();
}

// The MDI keys, typed wherever the focus sits in the active child, act on that child:
// Ctrl+F6 and Ctrl+Shift+F6 go to another child one way and the other, Ctrl+F4 closes
// it, Alt+- asks for its system menu; AltGr+F4 is no MDI key.
TEST(Forms, TheMDIKeysActOnTheActiveChild)
{
    const struct {
        const char* Name;
        WORD Key;
        std::initializer_list<WORD> Held;
        std::vector<std::string> Heard;
        const char* Active;
    } Cases[] = {{"Ctrl+F6", VK_F6, {VK_CONTROL}, {}, "First"},
                 {"Ctrl+Shift+F6", VK_F6, {VK_CONTROL, VK_SHIFT}, {}, "Second"},
                 {"Ctrl+F4", VK_F4, {VK_CONTROL}, {"close"}, "Third"},
                 {"Alt+-", VK_OEM_MINUS, {VK_MENU}, {"system menu"}, "Third"},
                 {"AltGr+F4", VK_F4, {VK_CONTROL, VK_MENU}, {}, "Third"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Main = MakeForm(400, 300);
        Main->SetFormStyle(fsMDIForm);
        Main->Show();
        std::vector<TForm*> Children;
        for (const char* Caption : {"First", "Second", "Third"}) {
            auto* Child = New<TForm>(Application);
            Child->SetFormStyle(fsMDIChild);
            Child->SetCaption(Caption);
            Child->SetBounds(10 + 20 * static_cast<int>(Children.size()), 10, 150, 100);
            Child->Show();
            Children.push_back(Child);
        }
        TForm* Third = Children.back();
        TTestBox* Box = Place<TTestBox>(Third, 5, 5, 40, 30);
        std::vector<std::string> Heard;
        Third->OnClose = [&](TObject*, TCloseAction& Action) {
            Heard.push_back("close");
            Action = caNone;
        };
        // The system menu's own loop would wait for a person; the request is enough.
        Third->WindowProc = [&Heard, Inner = Third->WindowProc](TMessage& Message) {
            if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_KEYMENU && Message.LParam == '-') {
                Heard.push_back("system menu");
                return;
            }
            Inner(Message);
        };
        ASSERT_TRUE(BringToFront(Main->Handle()));
        Box->SetFocus();
        Pump();
        ASSERT_EQ(Main->ActiveMDIChild(), Third);

        PressKey(Case.Key, Case.Held);
        Pump();
        EXPECT_EQ(Heard, Case.Heard);
        ASSERT_NE(Main->ActiveMDIChild(), nullptr);
        EXPECT_EQ(Main->ActiveMDIChild()->Caption(), Case.Active);
        for (TForm* Child : Children)
            Child->Free();
        Main->Free();
    }
}

// A form, or a box on it, laid out right to left that grows shows its whole client painted,
// as its print does: nothing of the old client is left standing or black.
TEST(Forms, AMirroredWindowThatGrowsIsPaintedWhole)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*, TWinControl*)> Grow;
    };
    const TCase Cases[] = {
        {"form made bigger",
         [](TForm* Form, TWinControl*) {
             Form->SetBounds(Form->Left(), Form->Top(), 600, 450);
             return static_cast<TWinControl*>(Form);
         }},
        {"form maximized",
         [](TForm* Form, TWinControl*) {
             Form->SetWindowState(wsMaximized);
             return static_cast<TWinControl*>(Form);
         }},
        {"box made bigger",
         [](TForm*, TWinControl* Box) {
             Box->SetBounds(Box->Left(), Box->Top(), 260, 170);
             return Box;
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(320, 200);
        Form->SetBorderStyle(bsSizeable);
        Form->SetColor(clWhite);
        Form->HandleNeeded();
        LayOutWindowRightToLeft(Form->Handle());
        auto* Box = Place<TTestBox>(Form, 20, 10, 120, 80);
        Box->SetColor(clYellow);
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Pump();
        TWinControl* Grown = C.Grow(Form, Box);
        Pump();
        const TPixels Shown = ScreenPixels(Grown->Handle(), TPrintArea::Client);
        ASSERT_GT(Shown.Bits.size(), size_t{0});
        EXPECT_EQ(std::count(Shown.Bits.begin(), Shown.Bits.end(), 0u), 0) << "black pixels";
        // The client with the windows in it, painted as the toolkit prints a control.
        const RECT Client = ClientAreaInWindow(Grown->Handle());
        EXPECT_EQ(DrawingDiffersFromScreen(Grown->Handle(), TPrintArea::Client,
                                           [&](HDC DC) { Grown->PaintTo(DC, -Client.left, -Client.top); }),
                  "");
        Form->Free();
    }
}

// An MDI child's caption is printed active where the screen shows it so: the client's active
// child, while its frame is the active window; its sizing frame's first ring is in the border
// colour, as the screen shows it.
TEST(Forms, AnMDIChildPrintsItsCaptionAndFrameAsTheScreenShowsThem)
{
    for (const bool FrameBehind : {false, true}) {
        SCOPED_TRACE(FrameBehind ? "the frame behind another form" : "the frame active");
        TForm* Main = MakeForm(400, 300);
        Main->SetFormStyle(fsMDIForm);
        Main->Show();
        std::vector<TForm*> Children;
        for (const char* Caption : {"First", "Second"}) {
            auto* Child = New<TForm>(Application);
            Child->SetFormStyle(fsMDIChild);
            Child->SetCaption(Caption);
            Child->SetBounds(10 + 170 * static_cast<int>(Children.size()), 10, 150, 100);
            Child->Show();
            Children.push_back(Child);
        }
        BringToFront(Main->Handle());
        TForm* Other = nullptr;
        if (FrameBehind) {
            Other = MakeForm(80, 60, 500, 400);
            Other->Show();
            BringToFront(Other->Handle());
        }
        Pump();
        ASSERT_EQ(Main->ActiveMDIChild(), Children[1]);
        for (TForm* Child : Children)
            EXPECT_EQ(PrintsDifferFromScreen(Child->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "")
                << Child->Caption();
        if (Other)
            Other->Free();
        for (TForm* Child : Children)
            Child->Free();
        Main->Free();
    }
}

namespace {
// What the user sees of an MDI parent's children: for each, its caption, whether it has a
// window in the parent's client, its state, its place when restored, and its box's window
// and text; then which child is active, the parent's caption and the client's scroll bars.
std::string MDIChildrenAsShown(TForm* Parent, const std::vector<TForm*>& Children, const std::vector<TTestBox*>& Boxes)
{
    std::string Seen;
    for (size_t I = 0; I < Children.size(); ++I) {
        TForm* Child = Children[I];
        Seen += Child->Caption() + ":";
        if (!Child->HandleAllocated() || GetParent(Child->Handle()) != Parent->ClientHandle()) {
            Seen += " no window in the client;\n";
            continue;
        }
        HWND Wnd = Child->Handle();
        WINDOWPLACEMENT Placement{};
        Placement.length = sizeof(Placement);
        GetWindowPlacement(Wnd, &Placement);
        const RECT& R = Placement.rcNormalPosition;
        Seen += std::string(IsZoomed(Wnd)   ? " maximised"
                            : IsIconic(Wnd) ? " minimised"
                                            : " normal") +
                (IsWindowVisible(Wnd) ? " shown" : " hidden") + " at " + std::to_string(R.left) + "," +
                std::to_string(R.top) + " " + std::to_string(R.right - R.left) + "x" +
                std::to_string(R.bottom - R.top) + ", box " +
                (Boxes[I]->HandleAllocated() && GetParent(Boxes[I]->Handle()) == Wnd ? "in it" : "without window") +
                " \"" + Boxes[I]->Text() + "\";\n";
    }
    TForm* Active = Parent->ActiveMDIChild();
    const LONG_PTR ClientStyle = GetWindowLongPtrA(Parent->ClientHandle(), GWL_STYLE);
    return Seen + "count " + std::to_string(Parent->MDIChildCount()) + ", active " +
           (Active ? Active->Caption() : "none") + ", parent's caption \"" + Parent->Caption() + "\", client's bars" +
           (ClientStyle & WS_HSCROLL ? " across" : "") + (ClientStyle & WS_VSCROLL ? " down" : "");
}
}  // namespace

// An MDI parent's window made again (a setting that needs a new window) keeps its children
// as they were shown: each in the new client, at its place, in its state, with its controls
// and their text, and the same child active.
TEST(Forms, AnMDIParentMadeAgainKeepsItsChildrenAsTheyWereShown)
{
    const struct {
        const char* Name;
        int Changed;  // the child whose state changes
        UINT Command;
        bool FirstBeyond;  // the first child lies partly beyond the client's area
    } Cases[] = {{"children as made", 1, 0, false},
                 {"the active child maximised", 1, SC_MAXIMIZE, false},
                 {"a child minimised", 0, SC_MINIMIZE, false},
                 {"a child beyond the client's area", 1, 0, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Parent = MakeForm(420, 320);
        Parent->SetFormStyle(fsMDIForm);
        Parent->SetBorderStyle(bsSizeable);
        Parent->SetCaption("Parent");
        Parent->Show();
        std::vector<TForm*> Children;
        std::vector<TTestBox*> Boxes;
        for (const char* Caption : {"First", "Second"}) {
            auto* Child = New<TForm>(Application);
            Child->SetFormStyle(fsMDIChild);
            Child->SetCaption(Caption);
            Child->SetBounds(15 + 60 * static_cast<int>(Children.size()), 12, 180, 130);
            TTestBox* Box = Place<TTestBox>(Child, 5, 5, 60, 30);
            Box->SetText(std::string(Caption) + " text");
            Child->Show();
            Children.push_back(Child);
            Boxes.push_back(Box);
        }
        if (Case.Command)
            SendMessageA(Children[Case.Changed]->Handle(), WM_SYSCOMMAND, Case.Command, 0);
        if (Case.FirstBeyond)
            Children[0]->SetBounds(330, 250, 180, 130);
        ASSERT_TRUE(BringToFront(Parent->Handle()));
        Pump();
        const std::string Before = MDIChildrenAsShown(Parent, Children, Boxes);
        const HWND OldClient = Parent->ClientHandle();

        Parent->SetBorderStyle(bsSingle);
        Pump();

        ASSERT_NE(Parent->ClientHandle(), OldClient);
        EXPECT_EQ(MDIChildrenAsShown(Parent, Children, Boxes), Before);
        ASSERT_TRUE(BringToFront(Parent->Handle()));
        EXPECT_EQ(PrintsDifferFromScreen(Parent->Handle(), {TPrintRoute::Print}), "");
        for (TForm* Child : Children)
            Child->Free();
        Parent->Free();
    }
}

// An MDI parent prints what the screen shows: its client with the children in it, as made,
// maximised or minimised, through each way of asking for its picture.
TEST(Forms, AnMDIParentPrintsItsChildrenAsTheScreenShowsThem)
{
    const struct {
        const char* Name;
        UINT Command;
    } Cases[] = {{"the child as made", 0}, {"the child maximised", SC_MAXIMIZE}, {"the child minimised", SC_MINIMIZE}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Parent = MakeForm(400, 300);
        Parent->SetFormStyle(fsMDIForm);
        Parent->SetCaption("Parent");
        Parent->Show();
        auto* Child = New<TForm>(Application);
        Child->SetFormStyle(fsMDIChild);
        Child->SetCaption("Child");
        Child->SetBounds(20, 15, 180, 120);
        Child->SetColor(clWhite);
        Place<TTestBox>(Child, 10, 10, 60, 30)->SetColor(clYellow);
        Child->Show();
        if (Case.Command)
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, Case.Command, 0);
        HWND Wnd = Parent->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
        // The client with the windows in it, painted as the toolkit paints a control.
        const RECT Client = ClientAreaInWindow(Wnd);
        EXPECT_EQ(DrawingDiffersFromScreen(Wnd, TPrintArea::Client,
                                           [&](HDC DC) { Parent->PaintTo(DC, -Client.left, -Client.top); }),
                  "");
        Child->Free();
        Parent->Free();
    }
}
