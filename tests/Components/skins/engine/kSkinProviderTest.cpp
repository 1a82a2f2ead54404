/*
 * Tests for the skin provider. A fixture builds a form whose Dispatch logs each message before the
 * inherited handling, and puts a skin-aware box and a plain box on it. Tests send SM_SKINCMD
 * commands and window messages through SendMessageA and check three things: what comes back,
 * whether the form's own handling saw the message, and what each child box recorded. Other tests
 * cover hooking and unhooking the window procedure, the registry of skinned forms, and designer
 * warnings answered by scripted dialogs. The last groups cover frame geometry from a stubbed
 * system-metric source and composition detection through a swapped entry point, and both stubs are
 * reset when their test ends.
 */
#include "Components/skins/engine/kSkinProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// A yellow form with a skin-aware box and a plain box on it that logs what reaches its
// own handling.
class TLoggedForm : public TForm {
    TARN_CLASS(TLoggedForm, TForm)
public:
    // Yellow is not the clBtnFace that skin removal and UseGlobalColor set, so the tests can tell
    // whether the form kept its own colour or was reset.
    explicit TLoggedForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetColor(clYellow);
        SkinAware = Place<TSkinBox>(this, 10, 10, 30, 20);
        Plain = Place<TPlainBox>(this, 50, 10, 30, 20);
    }

    // How often the form's own handling saw the message (and, for SM_SKINCMD, command).
    int Heard(uint32_t Msg, uint16_t Command = 0) const
    {
        // For SM_SKINCMD the command is taken out of WParam by SkinCommandOf and must equal
        // Command. For any other message only Msg is compared, and Command is ignored.
        return static_cast<int>(std::count_if(Log.begin(), Log.end(), [&](const TMessage& Message) {
            return Message.Msg == Msg && (Msg != SM_SKINCMD || SkinCommandOf(Message.WParam) == Command);
        }));
    }
    // True if at least one logged message matches all three fields, which shows that a message
    // reached the form with its parameters untouched.
    bool HeardExactly(uint32_t Msg, uintptr_t WParam, intptr_t LParam) const
    {
        return std::any_of(Log.begin(), Log.end(), [&](const TMessage& Message) {
            return Message.Msg == Msg && Message.WParam == WParam && Message.LParam == LParam;
        });
    }

    TSkinBox* SkinAware;
    TPlainBox* Plain;
    // Every message that reached the form's own Dispatch, in order. Tests clear it just before the
    // step they check, so earlier traffic does not count.
    std::vector<TMessage> Log;

protected:
    // The message is copied into the log before the inherited handling runs, so the log keeps it
    // as it arrived rather than as handling leaves it.
    void Dispatch(TMessage& Message) override
    {
        Log.push_back(Message);
        inherited::Dispatch(Message);
    }
};

class TProvidedForm : public TLoggedForm {
    TARN_CLASS(TProvidedForm, TLoggedForm)
public:
    // The base constructor runs first, so both boxes already exist and the form is yellow when the
    // provider is created on it.
    explicit TProvidedForm(TComponent* AOwner) : TLoggedForm(AOwner), kSkinProvider1(New<TkSkinProvider>(this)) {}

    TkSkinProvider* kSkinProvider1;
};

// The two test forms that carry their stored values in code, as the dialogs built on the
// provider set them.
class TPathDialogForm : public TLoggedForm {
    TARN_CLASS(TPathDialogForm, TLoggedForm)
public:
    // These values are checked later by TheDialogFormsKeepTheirStoredValuesAndStayPlain: a centred
    // caption, the upper-cased DIALOG section, a bottom-right grip and no application icon.
    explicit TPathDialogForm(TComponent* AOwner) : TLoggedForm(AOwner), kSkinProvider1(New<TkSkinProvider>(this))
    {
        kSkinProvider1->SetCaptionAlignment(taCenter);
        kSkinProvider1->SkinData()->SetSkinSection("DIALOG");
        kSkinProvider1->SetGripMode(gmRightBottom);
        kSkinProvider1->SetShowAppIcon(false);
    }

    TkSkinProvider* kSkinProvider1;
};

class TkColorDialogForm : public TLoggedForm {
    TARN_CLASS(TkColorDialogForm, TLoggedForm)
public:
    // This form differs from the path dialog only in turning on screen snap instead of setting a
    // grip, so the test can check the two apart.
    explicit TkColorDialogForm(TComponent* AOwner) : TLoggedForm(AOwner), kSkinProvider1(New<TkSkinProvider>(this))
    {
        kSkinProvider1->SetCaptionAlignment(taCenter);
        kSkinProvider1->SkinData()->SetSkinSection("DIALOG");
        kSkinProvider1->SetScreenSnap(true);
        kSkinProvider1->SetShowAppIcon(false);
    }

    TkSkinProvider* kSkinProvider1;
};

// A form of the given class with its windows made; shown only when asked.
template <class F>
struct TFormFixture {
    // Handles for the form and both boxes are created at once, so messages can be sent without
    // waiting for showing. When Shown, UpdateWindow forces the first paint to happen now. The
    // clears at the end then drop every message and child command from creation and showing, so
    // each test starts from empty logs.
    explicit TFormFixture(bool Shown = false)
    {
        Form = MakeForm<F>(200, 120);
        Form->HandleNeeded();
        Form->SkinAware->HandleNeeded();
        Form->Plain->HandleNeeded();
        if (Shown) {
            Form->Show();
            UpdateWindow(Form->Handle());
        }
        Form->Log.clear();
        Form->SkinAware->Commands.clear();
        Form->Plain->Commands.clear();
    }
    ~TFormFixture() { Form->Free(); }
    // SendMessageA is synchronous, so the returned value is the window procedure's answer and the
    // log is complete when this returns.
    intptr_t Send(uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0)
    {
        return SendMessageA(Form->Handle(), Msg, WParam, LParam);
    }
    // The command code and Low are packed into WParam by SkinCommandWParam. This is the form that
    // Heard unpacks with SkinCommandOf.
    intptr_t Command(uint16_t Code, intptr_t LParam = 0, uint16_t Low = 0)
    {
        return Send(SM_SKINCMD, SkinCommandWParam(Code, Low), LParam);
    }

    F* Form;
};

// The client area's top-left corner inside the window, as the system places it.
TPoint ClientOriginInWindow(HWND Wnd)
{
    RECT Window;
    GetWindowRect(Wnd, &Window);
    POINT Origin{0, 0};
    // The client's (0,0) is mapped to screen coordinates and the window's screen corner
    // subtracted. For example, a window at (100,50) whose client origin lands at (108,81) gives
    // (8,31).
    ClientToScreen(Wnd, &Origin);
    return {Origin.x - Window.left, Origin.y - Window.top};
}

bool HasUpdateRegion(HWND Wnd)
{
    // A null rectangle makes GetUpdateRect only report whether any part of the window still needs
    // painting. FALSE asks it not to erase.
    return GetUpdateRect(Wnd, nullptr, FALSE) != FALSE;
}

// A functor that stands for a form's window procedure and can be recognised afterwards.
struct TMarkedProc {
    // Read back after the provider is freed, to prove that this exact functor, and not some other
    // procedure, was restored.
    int Mark;
    // The WindowProc that was in place before wrapping, so the form keeps working normally while
    // it is wrapped.
    std::function<void(TMessage&)> Inner;
    void operator()(TMessage& Message) const { Inner(Message); }
};

int SkinnedFormEntries(TComponent* Form)
{
    std::vector<TComponent*> Forms = SkinnedForms();
    // The count is 1 for a form registered once and 0 after it is removed. A double registration
    // would show as 2.
    return static_cast<int>(std::count(Forms.begin(), Forms.end(), Form));
}
}

// ---------------------------------------------------------------------------------------
// The hooked form without a skin

TEST(SkinProvider, TheWindowAndClientSizesOfAWindow)
{
    // A sizeable border gives a caption and frame, so the window and client sizes differ and the
    // helpers are checked against distinct values.
    auto* Form = MakeForm<TForm>(320, 200);
    Form->SetBorderStyle(bsSizeable);
    HWND Wnd = Form->Handle();
    EXPECT_EQ(WindowWidthOf(Wnd), Form->Width());
    EXPECT_EQ(WindowHeightOf(Wnd), Form->Height());
    EXPECT_EQ(ClientWidthOf(Wnd), Form->ClientWidth());
    EXPECT_EQ(ClientHeightOf(Wnd), Form->ClientHeight());
    // The caption lies outside the client rectangle.
    EXPECT_LT(ClientHeightOf(Wnd), WindowHeightOf(Wnd));
    Form->Free();
}

TEST(SkinProvider, TheHookedFormAnswersTheSkinQueriesAndPassesTheRestOn)
{
    TFormFixture<TProvidedForm> Fixture;
    TkSkinProvider* Provider = Fixture.Form->kSkinProvider1;
    // A bit no recomputation would leave: the word is answered as it stands.
    constexpr uint16_t Flags = 0x8000;
    Provider->SkinData()->SkinStateFlags = Flags;
    // Measured before the commands are sent; SMC_GETCLIENTOFFSET must return these two values
    // packed with MAKELONG.
    const TPoint Offset = ClientOriginInWindow(Fixture.Form->Handle());
    struct TCase {
        uint16_t Command;
        intptr_t LParam;
        intptr_t Expected;
        bool ReachesForm;
    };
    // Cases with ReachesForm false are answered by the provider and never reach the form's
    // handling. The rest pass through, and the form's handling answers 0. SMC_FLAGS gives the same
    // word for lParam 0 and 1. SMC_SETNEWSKIN and SMC_REMOVESKIN with lParam 0x4242 answer 0 and
    // are held back from the form.
    const TCase Cases[] = {
        {SMC_ISSKINNED, 0, 1, false},
        {SMC_GETPROVIDER, 0, reinterpret_cast<intptr_t>(Provider), false},
        {SMC_FLAGS, 0, Flags, false},
        {SMC_FLAGS, 1, Flags, false},
        {SMC_GETAPPLICATION, 0, reinterpret_cast<intptr_t>(Application), false},
        {SMC_GETCLIENTOFFSET, 0, MAKELONG(Offset.X, Offset.Y), false},
        {SMC_SETNEWSKIN, 0x4242, 0, false},
        {SMC_SETNEWSKIN, 0, 0, false},
        {SMC_REMOVESKIN, 0x4242, 0, false},
        {SMC_GETBG, 0, 0, false},
        {SMC_REFRESH, 0, 0, true},
        {SMC_GETBGCOLOR, 0, 0, true},
        {SMC_HASCOMPLEXBG, 0, 0, true},
        {SMC_GETSKININDEX, 0, 0, true},
        {SMC_ADAPTCONTROL, 0, 0, true},
        {SMC_SETKEEPCACHE, 0, 0, true},
        {SMC_GETUPDATING, 0, 0, true},
        {SMC_BEFORESCROLL, 0, 0, true},
        {SMC_AFTERSCROLL, 0, 0, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "command " << Case.Command << ", lParam " << Case.LParam);
        // Cleared on every pass, so Heard counts only the command of the current case.
        Fixture.Form->Log.clear();
        EXPECT_EQ(Fixture.Command(Case.Command, Case.LParam), Case.Expected);
        EXPECT_EQ(Fixture.Form->Heard(SM_SKINCMD, Case.Command), Case.ReachesForm ? 1 : 0);
    }
}

TEST(SkinProvider, AnotherManagersRemovalReachesTheChildrenButNotTheForm)
{
    TFormFixture<TProvidedForm> Fixture;
    // As the checks below require, a removal with this lParam goes to the skin-aware child but is
    // kept from the form, and leaves the form's colour alone.
    Fixture.Command(SMC_REMOVESKIN, 0x4242);

    EXPECT_EQ(Fixture.Form->Heard(SM_SKINCMD, SMC_REMOVESKIN), 0);
    // The child records the same command with the lParam unchanged, and exactly once.
    EXPECT_EQ(Fixture.Form->SkinAware->Commands.back(), (THeardCommand{SMC_REMOVESKIN, 0, 0x4242}));
    EXPECT_EQ(Heard(Fixture.Form->SkinAware, SMC_REMOVESKIN), 1);
    EXPECT_EQ(Heard(Fixture.Form->Plain, SMC_REMOVESKIN), 0) << "a box that is not skin-aware is not told";
    // The form is still yellow, so this removal did not reset its colour to clBtnFace.
    EXPECT_EQ(Fixture.Form->Color(), clYellow);
}

TEST(SkinProvider, WindowMessagesReachTheFormUnchangedAndAnswerAsWithoutProvider)
{
    // Two shown forms, one with a provider and one without, so each message's answer from the
    // hooked form can be compared with an unhooked one.
    TFormFixture<TProvidedForm> Provided(true);
    TFormFixture<TLoggedForm> Plain(true);
    // The bitmap supplies a real device context to pass as wParam for WM_PAINT and WM_ERASEBKGND.
    TBitmap* Target = CreateBmp24(200, 120);
    auto DC = reinterpret_cast<uintptr_t>(Target->Canvas()->Handle());
    struct TCase {
        uint32_t Msg;
        uintptr_t WParam;
        intptr_t LParam;
    };
    // The WM_USER case shows that messages the provider has no reason to know also pass through
    // unchanged.
    const TCase Cases[] = {
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 120)}, {WM_PAINT, DC, 0},   {WM_NCPAINT, 1, 0}, {WM_ERASEBKGND, DC, 0},
        {WM_NCHITTEST, 0, MAKELPARAM(100, 100)},        {WM_USER + 7, 5, 6},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "message " << Case.Msg);
        Provided.Form->Log.clear();
        EXPECT_EQ(Provided.Send(Case.Msg, Case.WParam, Case.LParam), Plain.Send(Case.Msg, Case.WParam, Case.LParam));
        // The log entry must carry the same wParam and lParam, which shows the provider did not
        // rewrite the message on its way to the form.
        EXPECT_TRUE(Provided.Form->HeardExactly(Case.Msg, Case.WParam, Case.LParam));
    }
    Target->Free();
}

TEST(SkinProvider, TheFormAnswersItsOwnColourForALentRecordAndBuildsNoImage)
{
    TFormFixture<TProvidedForm> Fixture;
    TkCommonData* Data = Fixture.Form->kSkinProvider1->SkinData();
    TskBackgroundInfo Info;
    // Without a skin, the answer is the form's own colour as a plain colour background, and no
    // cached window image is built.
    EXPECT_TRUE(GetBgInfo(Info, Fixture.Form, false));
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, clYellow);
    EXPECT_EQ(Data->CacheBmp, nullptr);

    const TPoint Offset = ClientOriginInWindow(Fixture.Form->Handle());
    TskBackgroundInfo Drawn;
    // PleaseDraw with offsets (3,4) asks for a drawn background, which makes the provider shift
    // the offsets.
    Drawn.PleaseDraw = true;
    Drawn.OffsetX = 3;
    Drawn.OffsetY = 4;
    {
        // The record is lent inside its own scope, so the lending object's destructor has run
        // before the fields are read below.
        TkLentRecord Lent(SMC_GETBG, &Drawn);
        Fixture.Command(SMC_GETBG, Lent.LParam());
    }
    EXPECT_EQ(Drawn.BgType, bgColor);
    // The offsets are moved by the client origin. With an origin of (8,31), (3,4) becomes (11,35).
    EXPECT_EQ(Drawn.OffsetX, 3 + Offset.X) << "a request to draw is moved to the client origin";
    EXPECT_EQ(Drawn.OffsetY, 4 + Offset.Y);
    EXPECT_EQ(Data->CacheBmp, nullptr);
}

TEST(SkinProvider, ACommandFromAnotherProcessCarryingAPointerIsIgnored)
{
    TFormFixture<TProvidedForm> Fixture;
    TskBackgroundInfo Foreign;
    Foreign.Color = 0x123456;
    Foreign.OffsetX = 7;
    Foreign.PleaseDraw = true;
    // A raw address is passed instead of a lent record. The answer is 0 and, as the next checks
    // show, nothing is written through the pointer.
    EXPECT_EQ(Fixture.Command(SMC_GETBG, reinterpret_cast<intptr_t>(&Foreign)), 0);
    // BgType still holds bgNotAnswered, and Color and OffsetX keep their preset values, so no
    // field was filled in.
    EXPECT_EQ(Foreign.BgType, bgNotAnswered);
    EXPECT_EQ(Foreign.Color, 0x123456);
    EXPECT_EQ(Foreign.OffsetX, 7);
    // A small integer that is not a lent record is refused in the same way, and neither attempt
    // reaches the form's handling.
    EXPECT_EQ(Fixture.Command(SMC_GETBG, 0x10), 0);
    EXPECT_EQ(Fixture.Form->Heard(SM_SKINCMD, SMC_GETBG), 0);
}

TEST(SkinProvider, RemovingTheOwnSkinRedrawsTheMdiClientOrTheFormButNeverOtherWindows)
{
    struct TCase {
        const char* Name;
        bool Mdi;
    };
    for (const TCase& Case : {TCase{"plain form", false}, TCase{"MDI parent", true}}) {
        SCOPED_TRACE(Case.Name);
        // A skin with a single FORM section. Its Param() is the lParam that names this skin in the
        // removal below.
        TOneSectionSkin Skin("FORM");
        TFormFixture<TLoggedForm> Other(true);
        TFormFixture<TProvidedForm> Fixture(true);
        HWND MdiClient = nullptr;
        if (Case.Mdi) {
            // An MDI parent has a separate client window, which is the window this case expects to
            // be redrawn.
            Fixture.Form->SetFormStyle(fsMDIForm);
            MdiClient = Fixture.Form->ClientHandle();
            ASSERT_NE(MdiClient, nullptr);
        }
        // Every window is validated first, so any update region found afterwards must come from
        // the removal. In the plain case MdiClient is null and is skipped.
        for (HWND Wnd : {Other.Form->Handle(), Fixture.Form->Handle(), Fixture.Form->Plain->Handle(), MdiClient})
            if (Wnd)
                ValidateRect(Wnd, nullptr);

        Fixture.Command(SMC_REMOVESKIN, Skin.Param());

        // The unrelated form is the control case: no redraw may spread beyond the provider's form
        // and its children.
        EXPECT_FALSE(HasUpdateRegion(Other.Form->Handle())) << "the desktop is never redrawn";
        // Only the plain form is expected to invalidate itself and its child. The MDI case checks
        // only the client window.
        if (!Case.Mdi) {
            EXPECT_TRUE(HasUpdateRegion(Fixture.Form->Handle()));
            EXPECT_TRUE(HasUpdateRegion(Fixture.Form->Plain->Handle()));
        }
        if (MdiClient) {
            EXPECT_TRUE(HasUpdateRegion(MdiClient));
        }
        EXPECT_EQ(Fixture.Form->Heard(SM_SKINCMD, SMC_REMOVESKIN), 0);
        EXPECT_EQ(Heard(Fixture.Form->SkinAware, SMC_REMOVESKIN), 1);
        // Removing the skin in use resets the form to clBtnFace, unlike the removal in
        // AnotherManagersRemovalReachesTheChildrenButNotTheForm, which kept yellow.
        EXPECT_EQ(Fixture.Form->Color(), clBtnFace);
    }
}

TEST(SkinProvider, RemovingTheSkinKeepsACustomColourAndForgetsTheWindowImage)
{
    TFormFixture<TProvidedForm> Fixture;
    TkCommonData* Data = Fixture.Form->kSkinProvider1->SkinData();
    // A cached image is planted so the test can show that the removal drops it.
    Data->CacheBmp.reset(CreateBmp24(4, 4));
    // With a custom colour the removal keeps yellow but still discards the cached image.
    Data->SetCustomColor(true);
    Fixture.Command(SMC_REMOVESKIN, 0);
    EXPECT_EQ(Fixture.Form->Color(), clYellow);
    EXPECT_EQ(Data->CacheBmp, nullptr);

    // Without a custom colour, the same removal sets the form to clBtnFace.
    Data->SetCustomColor(false);
    Fixture.Command(SMC_REMOVESKIN, 0);
    EXPECT_EQ(Fixture.Form->Color(), clBtnFace);
}

TEST(SkinProvider, ANewSectionForgetsTheWindowImageSoThatItIsMadeAnew)
{
    TFormFixture<TProvidedForm> Fixture;
    TkCommonData* Data = Fixture.Form->kSkinProvider1->SkinData();
    Data->CacheBmp.reset(CreateBmp24(4, 4));
    // Cleared first, so the true value checked below can only come from the section change.
    Data->BGChanged = false;
    // The lower-case name is stored upper-cased, and the change drops the cached image and marks
    // the background as changed.
    Data->SetSkinSection("dialog");
    EXPECT_EQ(Data->SkinSection(), "DIALOG");
    EXPECT_EQ(Data->CacheBmp, nullptr);
    EXPECT_TRUE(Data->BGChanged);
}

TEST(SkinProvider, ANewSectionOrManagerOfTheProviderSendsNoCommandToItsFormEvenWhenTheFormIsPlacedOnAnother)
{
    TOneSectionSkin Skin("FORM");
    auto* Other = New<TkSkinManager>(nullptr);
    TForm* Host = MakeForm(300, 200);
    TFormFixture<TProvidedForm> Fixture;
    // The form is parented on another form, to show that even a child form gets no refresh or
    // removal command from these setters.
    Fixture.Form->SetParent(Host);
    TkCommonData* Data = Fixture.Form->kSkinProvider1->SkinData();
    Fixture.Form->SkinAware->Commands.clear();

    // Changing the manager resets SkinIndex to -1, so the section index must be looked up again.
    Data->SetSkinManager(Other);
    EXPECT_EQ(Data->GetSkinManager(), Other);
    EXPECT_EQ(Data->SkinIndex, -1);
    Data->SetSkinSection("dialog");
    EXPECT_TRUE(Data->BGChanged);

    // Neither setter sent SMC_REFRESH or SMC_REMOVESKIN to the form, and the skin-aware child
    // heard no command at all.
    EXPECT_EQ(Fixture.Form->Heard(SM_SKINCMD, SMC_REFRESH) + Fixture.Form->Heard(SM_SKINCMD, SMC_REMOVESKIN), 0);
    EXPECT_TRUE(Fixture.Form->SkinAware->Commands.empty());
    // The form is detached before its host is freed.
    Fixture.Form->SetParent(nullptr);
    Host->Free();
    Other->Free();
}

// ---------------------------------------------------------------------------------------
// Lifecycle

TEST(SkinProvider, FreeingTheProviderGivesTheFormItsVeryWindowProcBack)
{
    TFormFixture<TLoggedForm> Fixture;
    TLoggedForm* Form = Fixture.Form;
    // The WindowProc is wrapped before the provider attaches. The provider then replaces it, so
    // the target is no longer a TMarkedProc.
    Form->WindowProc = TMarkedProc{42, Form->WindowProc};
    auto* Provider = New<TkSkinProvider>(Form);
    EXPECT_EQ(Form->WindowProc.target<TMarkedProc>(), nullptr);
    EXPECT_EQ(SkinnedFormEntries(Form), 1);

    // Freeing the provider must put back this very functor (Mark 42), not some other procedure,
    // and take the form out of the registry.
    Provider->Free();
    ASSERT_NE(Form->WindowProc.target<TMarkedProc>(), nullptr);
    EXPECT_EQ(Form->WindowProc.target<TMarkedProc>()->Mark, 42);
    // Once unhooked, SMC_ISSKINNED reaches the form's own handling, which answers 0.
    EXPECT_EQ(Fixture.Command(SMC_ISSKINNED), 0);
    EXPECT_EQ(Form->Heard(SM_SKINCMD, SMC_ISSKINNED), 1);
    EXPECT_EQ(SkinnedFormEntries(Form), 0);
}

TEST(SkinProvider, ASecondProviderOnTheFormStaysInert)
{
    TFormFixture<TProvidedForm> Fixture;
    TkSkinProvider* First = Fixture.Form->kSkinProvider1;
    // A second provider on an already hooked form gets no form. The registry still holds one
    // entry, and the first provider keeps answering SMC_GETPROVIDER.
    auto* Second = New<TkSkinProvider>(Fixture.Form);
    EXPECT_EQ(First->Form(), Fixture.Form);
    EXPECT_EQ(Second->Form(), nullptr);
    EXPECT_EQ(SkinnedFormEntries(Fixture.Form), 1);
    EXPECT_EQ(Fixture.Command(SMC_GETPROVIDER), reinterpret_cast<intptr_t>(First));

    First->Free();
    // After the first provider is freed the form is unhooked, and SMC_ISSKINNED reaches the form's
    // handling, which answers 0.
    EXPECT_EQ(Fixture.Command(SMC_ISSKINNED), 0) << "the second provider never hooked the form";
    EXPECT_EQ(SkinnedFormEntries(Fixture.Form), 0);
    Second->Free();
    EXPECT_EQ(Fixture.Command(SMC_ISSKINNED), 0);
}

namespace {
// A form being designed: what is put on it is designed too.
class TDesignedForm : public TLoggedForm {
    TARN_CLASS(TDesignedForm, TLoggedForm)
public:
    // The designing state is set in the constructor, so the provider below is created on a form
    // that is already being designed.
    explicit TDesignedForm(TComponent* AOwner) : TLoggedForm(AOwner) { IncludeState(csDesigning); }
};
}  // namespace

// A designer is told of a second provider on the form; a designed provider serves its form
// without hooking it, and leaves it as it was when it goes.
TEST(SkinProvider, ADesignedProviderLeavesItsFormUnhookedAndASecondOneIsReported)
{
    TFormFixture<TDesignedForm> Fixture;
    auto* First = New<TkSkinProvider>(Fixture.Form);
    // The provider takes the designing state from its owner. It records its form but neither hooks
    // the form nor registers it.
    EXPECT_TRUE(HasState(First, csDesigning));
    EXPECT_EQ(First->Form(), Fixture.Form);
    EXPECT_EQ(Fixture.Command(SMC_GETPROVIDER), 0) << "the form is not hooked";
    EXPECT_EQ(SkinnedFormEntries(Fixture.Form), 0);
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());

    // The answer is scripted before the second provider is created, because creating it shows the
    // warning box.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    auto* Second = New<TkSkinProvider>(Fixture.Form);
    const std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "Only one instance of the TkSkinProvider component is allowed!");
    EXPECT_EQ(Calls[0].Caption, "Warning");
    EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(Second->Form(), nullptr);

    Second->Free();
    First->Free();
    Fixture.Form->Log.clear();
    // After both providers are freed, the text message goes through the form's original handling,
    // which returns 1 and sets the caption.
    EXPECT_EQ(Fixture.Send(WM_SETTEXT, 0, reinterpret_cast<intptr_t>("Still there")), 1);
    EXPECT_EQ(Fixture.Form->Caption(), "Still there");
    EXPECT_EQ(Fixture.Form->Heard(WM_SETTEXT), 1) << "the form's own handling is as it was";
}

// A designer shows a new menu-line section at once; a running form waits for its next skin.
TEST(SkinProvider, ANewMenuLineSectionRepaintsTheFormOnlyAtDesignTime)
{
    for (const bool Designed : {false, true}) {
        SCOPED_TRACE(Designed ? "designed" : "run time");
        std::unique_ptr<TFormFixture<TDesignedForm>> Designer;
        std::unique_ptr<TFormFixture<TLoggedForm>> Running;
        TForm* Form = nullptr;
        // Only one of the two fixtures is made in each pass, and the unique_ptr keeps it alive
        // until the pass ends.
        if (Designed)
            Form = (Designer = std::make_unique<TFormFixture<TDesignedForm>>())->Form;
        else
            Form = (Running = std::make_unique<TFormFixture<TLoggedForm>>())->Form;
        auto* Provider = New<TkSkinProvider>(Form);
        // Cleared first, so BGChanged afterwards shows whether the menu-line change asked for a
        // repaint.
        Provider->SkinData()->BGChanged = false;
        Provider->SetMenuLineSkin("OWNLINE");
        EXPECT_EQ(Provider->MenuLineSkin(), "OWNLINE");
        // Only the designed form marks the background as changed; a running form waits for its
        // next skin.
        EXPECT_EQ(Provider->SkinData()->BGChanged, Designed);
        Provider->Free();
    }
}

TEST(SkinProvider, AProviderWithoutFormHooksAndRegistersNothing)
{
    const std::vector<TComponent*> Before = SkinnedForms();
    auto* Owner = New<TComponent>(nullptr);
    // The provider is tried both with no owner and with an owner that is not a form.
    for (TComponent* AOwner : {static_cast<TComponent*>(nullptr), Owner}) {
        auto* Provider = New<TkSkinProvider>(AOwner);
        EXPECT_EQ(Provider->Form(), nullptr);
        // The registry is the same as before, so no entry was added for a form.
        EXPECT_EQ(SkinnedForms(), Before);
        // These setters would otherwise affect the form, and they must work with no form present.
        Provider->SetUseGlobalColor(false);
        Provider->SetCaptionAlignment(taRightJustify);
        Provider->Free();
    }
    Owner->Free();
    // Neither case showed a warning dialog.
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST(SkinProvider, AFrameOwnerGetsOneWarningAndIsServedThroughItsForm)
{
    TFormFixture<TLoggedForm> Fixture;
    auto* Frame = New<TFrame>(Fixture.Form);
    Frame->SetParent(Fixture.Form);
    // The answer is scripted before creation, because a frame owner makes the provider show a
    // warning box.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    auto* Provider = New<TkSkinProvider>(Frame);

    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "TkSkinProvider component must be used with forms only!\r\nFor frames skinning may be "
                             "used TkFrameAdapter component.");
    EXPECT_EQ(Calls[0].Caption, "Warning");
    EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(MB_OK | MB_ICONWARNING));
    // The provider still reaches the frame's form: it answers SMC_GETPROVIDER there and registers
    // the form once.
    EXPECT_EQ(Provider->Form(), Fixture.Form);
    EXPECT_EQ(Fixture.Command(SMC_GETPROVIDER), reinterpret_cast<intptr_t>(Provider));
    EXPECT_EQ(SkinnedFormEntries(Fixture.Form), 1);
}

TEST(SkinProvider, UseGlobalColorFalseGivesTheFormTheButtonFace)
{
    TFormFixture<TProvidedForm> Fixture;
    TkSkinProvider* Provider = Fixture.Form->kSkinProvider1;
    Provider->SetUseGlobalColor(false);
    // Turning the switch off sets the form's colour to clBtnFace.
    EXPECT_EQ(Fixture.Form->Color(), clBtnFace);

    Fixture.Form->SetColor(clRed);
    Provider->SetUseGlobalColor(true);
    // With no skin loaded, turning the switch back on leaves clBtnFace in place, and the red set
    // just before is overwritten.
    EXPECT_EQ(Fixture.Form->Color(), clBtnFace) << "without a skin there is no global colour to take";
}

// A form whose skin data keeps its own colour keeps it whichever way the switch goes.
TEST(SkinProvider, AFormWithItsOwnColourKeepsItWhenUseGlobalColorChanges)
{
    TFormFixture<TProvidedForm> Fixture;
    TkSkinProvider* Provider = Fixture.Form->kSkinProvider1;
    Provider->SkinData()->SetCustomColor(true);
    Fixture.Form->SetColor(clRed);
    // Both switch values are tried, and the custom colour keeps red both times.
    for (const bool Value : {false, true}) {
        Provider->SetUseGlobalColor(Value);
        EXPECT_EQ(Fixture.Form->Color(), clRed) << Value;
    }
}

TEST(SkinProvider, TheProviderStartsWithItsStoredDefaults)
{
    TFormFixture<TProvidedForm> Fixture;
    TkSkinProvider* Provider = Fixture.Form->kSkinProvider1;
    TkCommonData* Data = Provider->SkinData();
    // The defaults are checked on a fresh provider, with the form and the provider as owners of
    // the skin data.
    EXPECT_EQ(Data->SkinSection(), "FORM");
    EXPECT_EQ(Data->ControlKind, 224);
    EXPECT_EQ(Data->OwnerControl, Fixture.Form);
    EXPECT_EQ(Data->OwnerObject, Provider);
    EXPECT_EQ(Provider->CaptionAlignment(), taLeftJustify);
    EXPECT_TRUE(Provider->DrawNonClientArea());
    EXPECT_EQ(Provider->GripMode(), gmNone);
    EXPECT_TRUE(Provider->MakeSkinMenu());
    EXPECT_EQ(Provider->MenuLineSkin(), "");
    EXPECT_EQ(Provider->ResizeMode(), rmStandard);
    EXPECT_FALSE(Provider->ScreenSnap());
    EXPECT_EQ(Provider->SnapBuffer(), 10);
    EXPECT_TRUE(Provider->ShowAppIcon());
    EXPECT_EQ(Provider->TitleSkin(), "");
    EXPECT_EQ(Provider->TitleSection(), "FORMTITLE");
    EXPECT_TRUE(Provider->UseGlobalColor());
    EXPECT_FALSE(Fixture.Form->DoubleBuffered());

    // While TitleSkin is empty TitleSection gives FORMTITLE; once TitleSkin is set, it gives that
    // name instead.
    Provider->SetTitleSkin("CAPTION");
    EXPECT_EQ(Provider->TitleSection(), "CAPTION");
}

TEST(SkinProvider, TheDialogFormsKeepTheirStoredValuesAndStayPlain)
{
    TFormFixture<TPathDialogForm> Path;
    TFormFixture<TkColorDialogForm> Color;
    TkSkinProvider* PathProvider = Path.Form->kSkinProvider1;
    TkSkinProvider* ColorProvider = Color.Form->kSkinProvider1;
    for (TkSkinProvider* Provider : {PathProvider, ColorProvider}) {
        EXPECT_EQ(Provider->CaptionAlignment(), taCenter);
        EXPECT_EQ(Provider->SkinData()->SkinSection(), "DIALOG");
        EXPECT_FALSE(Provider->ShowAppIcon());
    }
    EXPECT_EQ(PathProvider->GripMode(), gmRightBottom);
    EXPECT_FALSE(PathProvider->ScreenSnap());
    EXPECT_EQ(ColorProvider->GripMode(), gmNone);
    EXPECT_TRUE(ColorProvider->ScreenSnap());
    // SMC_ISSKINNED answers 1 with no skin loaded, and the colour check shows the form stays
    // yellow, so a provider alone does not recolour the form.
    EXPECT_EQ(Path.Command(SMC_ISSKINNED), 1);
    EXPECT_EQ(Color.Form->Color(), clYellow);
}

TEST(SkinProvider, ACaptionChangeMarksTheImageStaleAndRepaintsAVisibleFrame)
{
    TFormFixture<TProvidedForm> Fixture(true);
    TkSkinProvider* Provider = Fixture.Form->kSkinProvider1;
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        int NcPaints;
    };
    // The order matters: each "same" case repeats the value set by the case before it, so it must
    // cause no repaint.
    const TCase Cases[] = {
        {"alignment", [&] { Provider->SetCaptionAlignment(taRightJustify); }, 1},
        {"same alignment", [&] { Provider->SetCaptionAlignment(taRightJustify); }, 0},
        {"icon", [&] { Provider->SetShowAppIcon(false); }, 1},
        {"title section", [&] { Provider->SetTitleSkin("CAPTION"); }, 1},
        {"same title section", [&] { Provider->SetTitleSkin("CAPTION"); }, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Provider->SkinData()->BGChanged = false;
        Fixture.Form->Log.clear();
        Case.Change();
        EXPECT_EQ(Fixture.Form->Heard(WM_NCPAINT), Case.NcPaints);
        // BGChanged becomes true exactly when a non-client repaint happened.
        EXPECT_EQ(Provider->SkinData()->BGChanged, Case.NcPaints == 1);
    }
    // Once hidden, a real change still must not send WM_NCPAINT.
    Fixture.Form->Hide();
    Fixture.Form->Log.clear();
    Provider->SetCaptionAlignment(taCenter);
    EXPECT_EQ(Fixture.Form->Heard(WM_NCPAINT), 0) << "a hidden form is not repainted";
}

TEST(SkinProvider, AManagerPlacedOnTheFormIsFollowedUntilItGoes)
{
    TFormFixture<TProvidedForm> Fixture;
    TkCommonData* Data = Fixture.Form->kSkinProvider1->SkinData();
    // A manager owned by the form is picked up by the skin data at once.
    auto* Manager = New<TkSkinManager>(Fixture.Form);
    EXPECT_EQ(Data->GetSkinManager(), Manager);
    // A removal that names this manager answers 0 and is kept from the form.
    EXPECT_EQ(Fixture.Command(SMC_REMOVESKIN, reinterpret_cast<intptr_t>(Manager)), 0);
    EXPECT_EQ(Fixture.Form->Heard(SM_SKINCMD, SMC_REMOVESKIN), 0);

    // Freeing the manager clears the reference, so the skin data never keeps a freed manager.
    Manager->Free();
    EXPECT_EQ(Data->GetSkinManager(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Geometry

TEST(SkinProvider, TheClientOffsetIsWhereTheSystemPutsTheClientArea)
{
    for (TFormBorderStyle Border : {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin}) {
        SCOPED_TRACE(testing::Message() << "border style " << int(Border));
        // Each border style gets a new fixture, so the previous style's frame cannot carry over.
        TFormFixture<TProvidedForm> Fixture;
        Fixture.Form->SetBorderStyle(Border);
        const TPoint Offset = ClientOriginInWindow(Fixture.Form->Handle());
        TkSkinProvider* Provider = Fixture.Form->kSkinProvider1;
        EXPECT_EQ(Provider->ClientOffsetX(), Offset.X);
        EXPECT_EQ(Provider->ClientOffsetY(), Offset.Y);
        EXPECT_EQ(Fixture.Command(SMC_GETCLIENTOFFSET), MAKELONG(Offset.X, Offset.Y));
    }
}

TEST(SkinProvider, HorizontalSizesUseTheXMetricsAndVerticalSizesTheYOnes)
{
    // All the values differ, so a horizontal size computed from a vertical metric, or the reverse,
    // shows up as a wrong number.
    static const std::map<int, int> Metrics = {
        {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 5}, {SM_CXFRAME, 7},
        {SM_CYFRAME, 11},   {SM_CYCAPTION, 19}, {SM_CYSMCAPTION, 13},
    };
    // Metrics not in the table read as 0 until the stub is removed at the end of the test.
    SetSystemMetricProc([](int Index) {
        auto Found = Metrics.find(Index);
        return Found == Metrics.end() ? 0 : Found->second;
    });
    struct TCase {
        TFormBorderStyle Border;
        TFormStyle Style;
        int FrameX, FrameY, TitleBar;
    };
    // Sizeable borders use the FRAME metrics, the others the DLGFRAME ones, and tool windows use
    // the small caption. An MDI child with a dialog border is expected to get the sizeable frame.
    const TCase Cases[] = {
        {bsNone, fsNormal, 0, 0, 0},       {bsSingle, fsNormal, 3, 5, 19},     {bsSizeable, fsNormal, 7, 11, 19},
        {bsDialog, fsNormal, 3, 5, 19},    {bsToolWindow, fsNormal, 3, 5, 13}, {bsSizeToolWin, fsNormal, 7, 11, 13},
        {bsDialog, fsMDIChild, 7, 11, 19}, {bsSingle, fsMDIChild, 3, 5, 19},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "border style " << int(Case.Border) << ", form style " << int(Case.Style));
        auto* Form = MakeForm<TForm>(200, 120);
        Form->SetBorderStyle(Case.Border);
        if (Case.Style == fsMDIChild)
            Form->SetFormStyle(fsMDIChild);
        // The border width of 2 is added to the frame thickness in FullFrame. With bsNone the full
        // frame is just 2.
        Form->SetBorderWidth(2);
        Form->HandleNeeded();
        auto* Provider = New<TkSkinProvider>(Form);
        EXPECT_EQ(Provider->FrameThicknessX(), Case.FrameX);
        EXPECT_EQ(Provider->FrameThicknessY(), Case.FrameY);
        EXPECT_EQ(Provider->FullFrameX(), Case.Border == bsNone ? 2 : Case.FrameX + 2);
        EXPECT_EQ(Provider->FullFrameY(), Case.Border == bsNone ? 2 : Case.FrameY + 2);
        EXPECT_EQ(Provider->TitleBarHeight(), Case.TitleBar);
        // The bottom frame is counted only when there is a title bar. For example, bsSizeable
        // gives 11 + 2 = 13, so ClientOffsetY = Height - ClientHeight - 13.
        int BottomFrame = Case.TitleBar > 0 ? Case.FrameY + 2 : 0;
        EXPECT_EQ(Provider->ClientOffsetY(), Form->Height() - Form->ClientHeight() - BottomFrame);
        // The side frames are equal, so the X offset is half the width lost to them.
        EXPECT_EQ(Provider->ClientOffsetX(), (Form->Width() - Form->ClientWidth()) / 2);
        Form->Free();
    }
    // The real metric source is restored so later tests are not affected.
    SetSystemMetricProc(nullptr);
}

// ---------------------------------------------------------------------------------------
// Desktop composition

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
// This stub reports enabled but fails, so a caller must ignore the output when the call does not
// succeed.
HRESULT WINAPI CompositionFails(BOOL* Enabled)
{
    *Enabled = TRUE;
    return E_FAIL;
}
}

TEST(SkinProvider, CompositionIsOnOnlyWhenTheSystemReportsIt)
{
    struct TCase {
        int MajorVersion;
        TDwmIsCompositionEnabledProc Entry;
        bool On;
    };
    // A major version below 6 gives off even when the entry reports on, and a missing entry also
    // gives off.
    const TCase Cases[] = {
        {6, CompositionOn, true},     {10, CompositionOn, true}, {6, CompositionOff, false},
        {6, CompositionFails, false}, {6, nullptr, false},       {5, CompositionOn, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "version " << Case.MajorVersion << ", entry " << (Case.Entry != nullptr));
        SetDwmSupport({Case.MajorVersion, Case.Entry});
        EXPECT_EQ(DwmCompositionOn(), Case.On);
    }
    // The real detection is restored after the stubs.
    ResetDwmSupport();
}

TEST(SkinProvider, TheSystemsOwnCompositionEntryIsLookedUpByName)
{
    // The state is reset first, so the real entry point is looked up again rather than a stub left
    // over from an earlier test.
    ResetDwmSupport();
    HMODULE Library = LoadLibraryA("DWMAPI.DLL");
    auto Entry = Library ? reinterpret_cast<TDwmIsCompositionEnabledProc>(
                               reinterpret_cast<void*>(GetProcAddress(Library, "DwmIsCompositionEnabled")))
                         : nullptr;
    BOOL Enabled = FALSE;
    // The expected value is worked out independently: the entry exists, the call succeeds and it
    // reports enabled.
    bool Expected = Entry && SUCCEEDED(Entry(&Enabled)) && Enabled;
    OSVERSIONINFOA Version{};
    Version.dwOSVersionInfoSize = sizeof(Version);
    GetVersionExA(&Version);
    EXPECT_EQ(DwmCompositionOn(), Expected && Version.dwMajorVersion >= 6);
    if (Library)
        FreeLibrary(Library);
}

TEST(SkinProvider, ItsStateAnswersWithTheFormsColourUnskinnedAndAPlainSectionLetsTheControlsFill)
{
    TFormFixture<TProvidedForm> Fixture;
    TkCommonData* Data = Fixture.Form->kSkinProvider1->SkinData();
    // Without a skin, the colour and the background record both come from the form's own yellow.
    EXPECT_EQ(Data->GetBgColor(0, nullptr), clYellow);
    TskBackgroundInfo Info;
    EXPECT_TRUE(Data->FillBgInfo(Info, 0, nullptr));
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, clYellow);

    struct TCase {
        const char* Name;
        int Transparency;
        int GradientPercent;
        bool Simple;
    };
    // Only the plain section, with no transparency and no gradient, should set ssSimpleBg.
    const TCase Cases[] = {{"plain", 0, 0, true}, {"transparent", 40, 0, false}, {"gradient", 0, 30, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TOneSectionSkin Skin("PLAINFORM");
        Skin.Section().Transparency = Case.Transparency;
        Skin.Section().GradientPercent = Case.GradientPercent;
        Data->SetSkinSection("PLAINFORM");
        // The one-section skin has PLAINFORM at index 0, and UpdateIndexes looks it up again for
        // the new skin.
        Data->UpdateIndexes();
        ASSERT_EQ(Data->SkinIndex, 0);
        EXPECT_EQ((Data->SkinStateFlags & ssSimpleBg) != 0, Case.Simple);
        // The section is moved off PLAINFORM before this pass's skin goes away, so the next pass
        // sets PLAINFORM afresh.
        Data->SetSkinSection("NONE");
    }
}
