#include "Components/skins/engine/kFrameAdapter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skScrollBars.h"
#include "Components/skins/tools/kScrollBox.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// A red frame with a blue box on it that logs what reaches its own handling.
class TLoggedFrame : public TFrame {
    TARN_CLASS(TLoggedFrame, TFrame)
public:
    explicit TLoggedFrame(TComponent* AOwner) : TFrame(AOwner)
    {
        SetBounds(0, 0, 120, 80);
        SetParentColor(false);
        SetColor(clRed);
        Box = Place<TPlainBox>(this, 10, 10, 30, 20);
        Box->SetColor(clBlue);
    }

    // How often the frame's own handling saw the message (and, for SM_SKINCMD, command).
    int Heard(uint32_t Msg, uint16_t Command = 0) const
    {
        int Count = 0;
        for (const TMessage& Message : Log)
            if (Message.Msg == Msg && (Msg != SM_SKINCMD || SkinCommandOf(Message.WParam) == Command))
                ++Count;
        return Count;
    }

    TPlainBox* Box;
    std::vector<TMessage> Log;

protected:
    void Dispatch(TMessage& Message) override
    {
        Log.push_back(Message);
        inherited::Dispatch(Message);
    }
};

class TAdaptedFrame : public TLoggedFrame {
    TARN_CLASS(TAdaptedFrame, TLoggedFrame)
public:
    explicit TAdaptedFrame(TComponent* AOwner) : TLoggedFrame(AOwner), kFrameAdapter1(New<TkFrameAdapter>(this)) {}

    TkFrameAdapter* kFrameAdapter1;
};

// A frame of the given class on a form; the windows exist, the form is not shown.
template <class F>
struct TFrameOnForm {
    TFrameOnForm()
    {
        Form = MakeForm(200, 120);
        Frame = New<F>(Form);
        Frame->SetParent(Form);
        Frame->HandleNeeded();
        Frame->Box->HandleNeeded();
        Frame->Log.clear();
    }
    ~TFrameOnForm() { Form->Free(); }
    intptr_t Send(uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0)
    {
        return SendMessageA(Frame->Handle(), Msg, WParam, LParam);
    }

    TForm* Form;
    F* Frame;
};

// The frame painted into a bitmap of its size.
TBitmap* Picture(TWinControl* Frame)
{
    TBitmap* Bmp = CreateBmp24(Frame->Width(), Frame->Height());
    Frame->PaintTo(Bmp->Canvas()->Handle(), 0, 0);
    return Bmp;
}
}

TEST(FrameAdapter, WithoutManagerTheFrameAnswersTheSkinQueriesAsThePlainPathSays)
{
    struct TCase {
        uint16_t Command;
        intptr_t LParam;
        intptr_t Expected;
        bool ReachesFrame;
    };
    const auto App = reinterpret_cast<intptr_t>(Application);
    const TCase Cases[] = {
        {SMC_ISSKINNED, 0, 1, false},      {SMC_GETSKININDEX, 0, 0, false},  {SMC_GETAPPLICATION, 0, App, false},
        {SMC_GETBG, 0, 0, false},          {SMC_SETNEWSKIN, 0, 0, false},    {SMC_REMOVESKIN, 0, 0, false},
        {SMC_REFRESH, 0, 0, false},        {SMC_REMOVESKIN, 0x4242, 0, true}, {SMC_REFRESH, 0x4242, 0, true},
        {SMC_GETBGCOLOR, 0, 0, true},      {SMC_HASCOMPLEXBG, 0, 0, true},   {SMC_GETUPDATING, 0, 0, true},
        {SMC_STOPFADING, 0, 0, true},      {SMC_FLAGS, 0, 0, true},          {SMC_PARENTPAINTED, 0, 0, true},
        {SMC_INVALIDATECACHE, 0, 0, true}, {SMC_GETPROVIDER, 0, 0, true},    {SMC_GETCLIENTOFFSET, 0, 0, true},
    };
    for (const TCase& Case : Cases) {
        TFrameOnForm<TAdaptedFrame> Fixture;
        EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(Case.Command), Case.LParam), Case.Expected)
            << "command " << Case.Command;
        EXPECT_EQ(Fixture.Frame->Heard(SM_SKINCMD, Case.Command), Case.ReachesFrame ? 1 : 0)
            << "command " << Case.Command;
    }
}

TEST(FrameAdapter, WindowMessagesReachTheFrameUnchangedAndAnswerAsWithoutAdapter)
{
    TFrameOnForm<TAdaptedFrame> Adapted;
    TFrameOnForm<TLoggedFrame> Plain;
    TBitmap* Target = CreateBmp24(120, 80);
    auto DC = reinterpret_cast<uintptr_t>(Target->Canvas()->Handle());
    struct TCase {
        uint32_t Msg;
        uintptr_t WParam;
        intptr_t LParam;
    };
    const TCase Cases[] = {
        {WM_ERASEBKGND, DC, 0}, {WM_PAINT, DC, 0}, {WM_NCPAINT, 1, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80)},
        {WM_MOVE, 0, 0},        {WM_PRINT, DC, PRF_CLIENT}, {WM_USER + 7, 3, 4},
    };
    for (const TCase& Case : Cases) {
        intptr_t Answer = Adapted.Send(Case.Msg, Case.WParam, Case.LParam);
        EXPECT_EQ(Answer, Plain.Send(Case.Msg, Case.WParam, Case.LParam)) << "message " << Case.Msg;
        bool Reached = false;
        for (const TMessage& Message : Adapted.Frame->Log)
            Reached = Reached || (Message.Msg == Case.Msg && Message.WParam == Case.WParam &&
                                  Message.LParam == Case.LParam);
        EXPECT_TRUE(Reached) << "message " << Case.Msg;
    }
    Target->Free();
}

TEST(FrameAdapter, WithoutManagerTheFramePaintsExactlyItsPlainLook)
{
    TFrameOnForm<TAdaptedFrame> Adapted;
    TFrameOnForm<TLoggedFrame> Plain;
    TBitmap* AdaptedLook = Picture(Adapted.Frame);
    TBitmap* PlainLook = Picture(Plain.Frame);

    EXPECT_EQ(AdaptedLook->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(AdaptedLook->Canvas()->Pixels(119, 79), clRed);
    EXPECT_EQ(AdaptedLook->Canvas()->Pixels(15, 15), clBlue);
    int Differences = 0;
    for (int Y = 0; Y < 80; ++Y)
        for (int X = 0; X < 120; ++X)
            Differences += AdaptedLook->Canvas()->Pixels(X, Y) != PlainLook->Canvas()->Pixels(X, Y) ? 1 : 0;
    EXPECT_EQ(Differences, 0);
    AdaptedLook->Free();
    PlainLook->Free();
}

TEST(FrameAdapter, ScrollingSwitchesTheFramesRedrawOffAndBackOn)
{
    TFrameOnForm<TAdaptedFrame> Fixture;
    Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_BEFORESCROLL, WM_VSCROLL));
    Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_AFTERSCROLL, WM_VSCROLL));

    std::vector<uintptr_t> Redraws;
    for (const TMessage& Message : Fixture.Frame->Log)
        if (Message.Msg == WM_SETREDRAW)
            Redraws.push_back(Message.WParam);
    EXPECT_EQ(Redraws, (std::vector<uintptr_t>{0, 1}));
    EXPECT_EQ(Fixture.Frame->Heard(SM_SKINCMD, SMC_BEFORESCROLL), 1);
    EXPECT_EQ(Fixture.Frame->Heard(SM_SKINCMD, SMC_AFTERSCROLL), 1);
}

TEST(FrameAdapter, TheAdapterHoldsAGroupBoxStateOfItsFrame)
{
    TFrameOnForm<TAdaptedFrame> Fixture;
    TkFrameAdapter* Adapter = Fixture.Frame->kFrameAdapter1;
    TkCommonData* Data = Adapter->SkinData();
    EXPECT_EQ(Adapter->HandledFrame(), Fixture.Frame);
    EXPECT_EQ(Data->SkinSection(), "GROUPBOX");
    EXPECT_EQ(Data->ControlKind, 226);
    EXPECT_EQ(Data->OwnerControl, Fixture.Frame);
    EXPECT_EQ(Data->OwnerObject, Adapter);
    EXPECT_EQ(Data->GetSkinManager(), nullptr);
    EXPECT_FALSE(Data->Skinned());

    Data->SetSkinSection("bar");
    EXPECT_EQ(Data->SkinSection(), "BAR");
}

TEST(FrameAdapter, AnAdapterOutsideAFrameReportsItOnceAndHooksNothing)
{
    TForm* Form = MakeForm(200, 120);
    Form->HandleNeeded();
    ScriptedDialogs().AnswerMessageBox(IDOK);
    auto* Adapter = New<TkFrameAdapter>(Form);

    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Kind, dkMessageBox);
    EXPECT_EQ(Calls[0].Text, "TkFrameAdapter adapter must be placed on the handled frame");
    EXPECT_EQ(Calls[0].Caption, "Error");
    EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Adapter->HandledFrame(), nullptr);
    EXPECT_EQ(SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 0);
    Form->Free();
}

TEST(FrameAdapter, FreeingTheAdapterGivesTheFrameItsPreviousWindowProcBack)
{
    TFrameOnForm<TLoggedFrame> Fixture;
    TLoggedFrame* Frame = Fixture.Frame;
    int MarkerCalls = 0;
    auto Original = Frame->WindowProc;
    Frame->WindowProc = [&MarkerCalls, Original](TMessage& Message) {
        ++MarkerCalls;
        Original(Message);
    };
    auto* Adapter = New<TkFrameAdapter>(Frame);
    EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED)), 1);
    EXPECT_EQ(MarkerCalls, 0);
    Fixture.Send(WM_NULL);
    EXPECT_EQ(MarkerCalls, 1);

    Adapter->Free();
    EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED)), 0);
    EXPECT_EQ(MarkerCalls, 2);
    EXPECT_EQ(Frame->Heard(SM_SKINCMD, SMC_ISSKINNED), 1);
}

TEST(FrameAdapter, TheFrameFillsOnlyABackgroundRecordThisProcessLent)
{
    TFrameOnForm<TAdaptedFrame> Fixture;
    TskBackgroundInfo Foreign;
    Foreign.Color = 0x123456;
    EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETBG), reinterpret_cast<intptr_t>(&Foreign)), 0);
    EXPECT_EQ(Foreign.BgType, bgNotAnswered);
    EXPECT_EQ(Foreign.Color, 0x123456);
    EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETBG), 0x10), 0);

    TskBackgroundInfo Lent;
    EXPECT_TRUE(GetBgInfo(Lent, Fixture.Frame, false));
    EXPECT_EQ(Lent.BgType, bgColor);
    EXPECT_EQ(Lent.Color, clRed);
}

TEST(FrameAdapter, WithAnActiveSkinTheFrameAnswersFromItsSection)
{
    TOneSectionSkin Skin("GROUPBOX");
    Skin.Section().Color = clLime;
    TFrameOnForm<TAdaptedFrame> Fixture;
    auto Command = [&](uint16_t Code) { return Fixture.Send(SM_SKINCMD, SkinCommandWParam(Code)); };

    Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
    EXPECT_EQ(Command(SMC_GETSKININDEX), 1);
    EXPECT_EQ(Command(SMC_GETBGCOLOR), 0) << "a skin that is not active leaves the frame plain";

    Skin.Manager->SkinData()->Active = true;
    EXPECT_EQ(Command(SMC_GETBGCOLOR), clLime);
    EXPECT_EQ(Command(SMC_HASCOMPLEXBG), 0);
    Fixture.Frame->kFrameAdapter1->SkinData()->Updating = true;
    EXPECT_EQ(Command(SMC_GETUPDATING), 0) << "a plain fill never waits for the parent";

    Skin.Section().Transparency = 50;
    Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
    EXPECT_EQ(Command(SMC_GETBGCOLOR), TransparentColor) << "a see-through frame has no plain colour";
    EXPECT_EQ(Command(SMC_GETUPDATING), 1);
}

// ---------------------------------------------------------------------------------------
// The frame painted from a skin

namespace {
constexpr TColor GroupColor = RGB(40, 160, 90);
constexpr TColor GradientTop = RGB(0, 20, 200);
constexpr TColor GradientBottom = RGB(0, 220, 0);

// A vertical gradient from the top row to the bottom row, in the normal and the hot
// (an active form's) look.
std::string Gradient(TColor Top, TColor Bottom)
{
    const std::string Data = std::to_string(Top) + ";" + std::to_string(Bottom) + ";100;0;0\n";
    return "GRADIENTPERCENT=100\nGRADIENTDATA=" + Data + "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=" + Data;
}

// The same from the left column to the right one: a look that tells left from right.
std::string SideGradient(TColor Left, TColor Right)
{
    const std::string Data = std::to_string(Left) + ";" + std::to_string(Right) + ";100;1;0\n";
    return "GRADIENTPERCENT=100\nGRADIENTDATA=" + Data + "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=" + Data;
}

// The test master's border of the section: each strip a region of its own colour, so the
// left strip differs from the right one.
const std::string UnevenBorder = "BORDERSMASK=^0000,0024,0036,0036,0004,0004,0004,0004,3,0,1,0\n";

// A windowless control painted in two colours, its left part yellow, its right part
// purple, as its own paint draws it.
class TTwoColourShape : public TGraphicControl {
    TARN_CLASS(TTwoColourShape, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clYellow);
        Canvas()->FillRect(TRect{0, 0, Width() / 3, Height()});
        Canvas()->Brush()->SetColor(clPurple);
        Canvas()->FillRect(TRect{Width() / 3, 0, Width(), Height()});
    }
};

// A shown form with a skin provider and, at (20, 30), the red frame with its adapter; the
// skin "Frames" is loaded from a folder: the form's section "FORM" and the frame's
// "GROUPBOX", each a plain colour with the keys given added.
struct TSkinnedFrame {
    TSkinnedFrame(const std::string& GroupKeys, const std::string& FormKeys = {})
        : Manager(New<TkSkinManager>(nullptr))
    {
        skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
        const std::string Text = "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\n[FORM]\nCOLOR=" +
                                 std::to_string(skinframe::FormColor) + "\nHOTCOLOR=" +
                                 std::to_string(skinframe::FormColor) + "\n" + FormKeys + "[GROUPBOX]\nCOLOR=" +
                                 std::to_string(GroupColor) + "\nHOTCOLOR=" + std::to_string(GroupColor) + "\n" +
                                 GroupKeys;
        Skins.AddFolder("Frames", {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                   {"Master.bmp", testskin::BitmapFile(Master.get(), Skins.Scratch())}});
        Manager->SetSkinDirectory(Skins.Root);
        Form = MakeForm<skinframe::TFrameForm>(320, 240);
        Frame = New<TAdaptedFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetBounds(20, 30, 120, 80);
        Form->HandleNeeded();
        Manager->SetSkinName("Frames");
        Form->Show();
        Application->ProcessMessages();
        Frame->Log.clear();
    }
    ~TSkinnedFrame()
    {
        Form->Free();
        Manager->Free();
    }
    TSkinnedFrame(const TSkinnedFrame&) = delete;
    TSkinnedFrame& operator=(const TSkinnedFrame&) = delete;

    // A frame pixel as the screen shows it once the frame painted itself anew.
    TColor OnScreen(int X, int Y)
    {
        RedrawWindow(Frame->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return ScreenAt(X, Y);
    }
    TColor ScreenAt(int X, int Y) const
    {
        Application->ProcessMessages();
        POINT P{X, Y};
        ClientToScreen(Frame->Handle(), &P);
        HDC Screen = GetDC(nullptr);
        const auto Color = static_cast<TColor>(GetPixel(Screen, P.x, P.y));
        ReleaseDC(nullptr, Screen);
        return Color;
    }
    TkCommonData* Data() const { return Frame->kFrameAdapter1->SkinData(); }

    testskin::TSkinFolder Skins;
    TkSkinManager* Manager;
    skinframe::TFrameForm* Form;
    TAdaptedFrame* Frame;
};

using TSpots = std::vector<std::pair<TPoint, TColor>>;
}  // namespace

TEST(FrameAdapter, ASkinnedFrameShowsItsSectionInItsPictureAndOnScreenUntilTheSkinGoes)
{
    using skinfixture::RegionColor;
    const std::string PlainBorder = "BORDERSMASK=^0000,0024,0036,0036,0004,0004,0004,0004,3,0,1,0\n";
    struct TCase {
        const char* Name;
        std::string GroupKeys;
        TSpots Expected;
    } Cases[] = {
        {"plain colour", "", {{{2, 2}, GroupColor}, {{60, 40}, GroupColor}, {{117, 77}, GroupColor}}},
        // The section's border lies along the edge, its colour inside.
        {"border", PlainBorder,
         {{{1, 1}, RegionColor(0, 0, false)}, {{60, 1}, RegionColor(0, 1, false)},
          {{1, 40}, RegionColor(0, 3, false)}, {{60, 40}, GroupColor}}},
        // Drawn through the cached image, over the form's background.
        {"gradient", Gradient(GradientTop, GradientBottom), {{{60, 0}, GradientTop}, {{60, 79}, GradientBottom}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinnedFrame Fixture(Case.GroupKeys);
        ASSERT_TRUE(Fixture.Data()->Skinned(true));
        skinfixture::TBmpHolder Look(Picture(Fixture.Frame));
        for (const auto& [At, Color] : Case.Expected) {
            SCOPED_TRACE(testing::Message() << "at " << At.X << ", " << At.Y);
            EXPECT_EQ(Look->Canvas()->Pixels(At.X, At.Y), Color);
            EXPECT_EQ(Fixture.OnScreen(At.X, At.Y), Color);
        }
        // The blue box keeps its own look.
        EXPECT_EQ(Look->Canvas()->Pixels(15, 15), clBlue);
        EXPECT_EQ(Fixture.ScreenAt(15, 15), clBlue);

        Fixture.Manager->SetActive(false);
        skinfixture::TBmpHolder Plain(Picture(Fixture.Frame));
        for (const auto& [At, Color] : Case.Expected) {
            SCOPED_TRACE(testing::Message() << "without skin at " << At.X << ", " << At.Y);
            EXPECT_EQ(Plain->Canvas()->Pixels(At.X, At.Y), clRed);
            EXPECT_EQ(Fixture.OnScreen(At.X, At.Y), clRed);
        }
    }
}

// A window made or destroyed on the skinned frame makes its skinned bars read the frame's
// ranges again, and a made one is offered to the form's adapter when foreign controls are
// skinned; the frame's own handling hears of it as before.
TEST(FrameAdapter, AWindowMadeOnTheSkinnedFrameRereadsItsBarsAndIsOfferedToTheFormsAdapter)
{
    struct TCase {
        const char* Name;
        bool ThirdParty;
        std::function<void(TFrame*)> Act;
        int Adapted;
        bool BarsRead;
    } Cases[] = {
        {"a child window made", true, [](TFrame* F) { Place<TPlainBox>(F, 60, 10, 20, 20)->HandleNeeded(); }, 1, true},
        {"made without foreign controls", false, [](TFrame* F) { Place<TPlainBox>(F, 60, 10, 20, 20)->HandleNeeded(); },
         0, true},
        {"a child window destroyed", true, [](TFrame* F) { FreeAndNil(static_cast<TAdaptedFrame*>(F)->Box); }, 0, true},
        {"a press told", true,
         [](TFrame* F) { SendMessageA(F->Handle(), WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), 0); }, 0, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinnedFrame Fixture("");
        TskSkinningRules Rules = Fixture.Manager->SkinningRules();
        if (Case.ThirdParty)
            Rules.Include(srThirdParty);
        else
            Rules.Exclude(srThirdParty);
        Fixture.Manager->SetSkinningRules(Rules);
        Fixture.Frame->SetAutoScroll(true);
        Place<TPlainBox>(Fixture.Frame, 60, 400, 20, 20);
        Application->ProcessMessages();
        TskScrollWnd* Bars = Fixture.Frame->kFrameAdapter1->ScrollSubclass();
        ASSERT_NE(Bars, nullptr);
        Bars->Bar(SB_VERT)->ScrollInfo.nMax = 12345;
        int Adapted = 0;
        auto Saved = Fixture.Form->WindowProc;
        Fixture.Form->WindowProc = [&Adapted, Saved](TMessage& Message) {
            if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_ADAPTCONTROL)
                ++Adapted;
            Saved(Message);
        };
        Fixture.Frame->Log.clear();
        Case.Act(Fixture.Frame);
        EXPECT_EQ(Adapted, Case.Adapted);
        EXPECT_EQ(Fixture.Frame->Heard(WM_PARENTNOTIFY), 1) << "the frame's own handling hears it too";
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_ALL;
        GetScrollInfo(Fixture.Frame->Handle(), SB_VERT, &Info);
        EXPECT_EQ(Bars->Bar(SB_VERT)->ScrollInfo.nMax, Case.BarsRead ? Info.nMax : 12345);
        Fixture.Form->WindowProc = Saved;
    }
}

TEST(FrameAdapter, WhileSkinnedThePaintingMessagesAreTheAdaptersAndNeverReachTheFrame)
{
    TSkinnedFrame Fixture("");
    skinfixture::TBmpHolder Target(CreateBmp24(120, 80));
    const auto DC = reinterpret_cast<uintptr_t>(Target->Canvas()->Handle());
    struct TCase {
        uint32_t Msg;
        uintptr_t WParam;
        intptr_t Expected;
        bool PaintsTarget;
    } Cases[] = {
        {WM_ERASEBKGND, DC, 1, true},
        {WM_PAINT, DC, 0, false},
        {WM_NCPAINT, 1, 0, false},
        {WM_PRINT, DC, 0, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "message " << Case.Msg);
        skinfixture::FillPixels(Target.get(), Rect(0, 0, 120, 80), clWhite);
        Fixture.Frame->Log.clear();
        EXPECT_EQ(SendMessageA(Fixture.Frame->Handle(), Case.Msg, Case.WParam, PRF_CLIENT), Case.Expected);
        EXPECT_EQ(Fixture.Frame->Heard(Case.Msg), 0);
        // A plain frame paints its colour when erased or printed; its WM_PAINT leaves the
        // background to the erase.
        EXPECT_EQ(Target->Canvas()->Pixels(60, 40), Case.PaintsTarget ? GroupColor : clWhite);
    }
}

TEST(FrameAdapter, AFrameOverAGradientFormScrollsWithoutSmearingTheBackground)
{
    // The frame shows the form through; the form's gradient runs from top to bottom.
    TSkinnedFrame Fixture("TRANSPARENCY=100\nHOTTRANSPARENCY=100\n",
                          Gradient(RGB(0, 0, 0), RGB(0, 250, 0)));
    TAdaptedFrame* Frame = Fixture.Frame;
    Frame->SetAutoScroll(true);
    Place<TPlainBox>(Frame, 60, 400, 20, 20);
    Application->ProcessMessages();
    ASSERT_TRUE(Frame->VertScrollBar()->IsScrollBarVisible());
    const int Column = 90;
    std::vector<TColor> Before;
    for (int Y = 5; Y < 70; Y += 5)
        Before.push_back(Fixture.OnScreen(Column, Y));
    ASSERT_NE(Before.front(), Before.back()) << "the gradient shows through the frame";

    // The skinned scroll bars scroll this way.
    Frame->Log.clear();
    SendScrollMessage(Frame->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    ASSERT_GT(Frame->VertScrollBar()->Position(), 0);
    std::vector<TColor> After;
    for (int Y = 5; Y < 70; Y += 5)
        After.push_back(Fixture.ScreenAt(Column, Y));
    EXPECT_EQ(After, Before);
    // The moved pixels were never shown: the frame did not redraw while it scrolled and
    // was drawn whole afterwards.
    std::vector<uintptr_t> Redraws;
    for (const TMessage& Message : Frame->Log)
        if (Message.Msg == WM_SETREDRAW)
            Redraws.push_back(Message.WParam);
    EXPECT_EQ(Redraws, (std::vector<uintptr_t>{0, 1}));
}

TEST(FrameAdapter, TheFramesPopupMenusFollowTheSkin)
{
    struct TCase {
        const char* Name;
        bool SkinnedPopups;
        bool ByNewSkin;
        bool Skinned;
    } Cases[] = {
        {"a new skin", true, true, true},
        {"the frame loaded", true, false, true},
        {"popups not skinned", false, true, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinnedFrame Fixture("");
        Fixture.Manager->SetSkinnedPopups(Case.SkinnedPopups);
        // Made after the skin came: nothing has reached it yet.
        auto* Popup = New<TPopupMenu>(Fixture.Frame);
        auto* Cut = New<TMenuItem>(Popup);
        Cut->SetCaption("Cut");
        Popup->Items()->Add(Cut);
        ASSERT_FALSE(Popup->OwnerDraw());
        if (Case.ByNewSkin)
            SendCommand(Fixture.Frame, SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Fixture.Manager));
        else
            Fixture.Frame->kFrameAdapter1->Loaded();
        EXPECT_EQ(Popup->OwnerDraw(), Case.Skinned);
        EXPECT_EQ(static_cast<bool>(Cut->OnAdvancedDrawItem), Case.Skinned);
    }
}

// A popup's OnChange hears that the skin draws it: a handler there may free the manager, the
// frame or its form, and the frame's other popups then take nothing of the freed ones.
TEST(FrameAdapter, AHandlerFreeingAsTheFramesPopupsTakeTheSkinEndsTheWalk)
{
    enum TFreed : uint8_t { TheManager, TheFrame, TheForm };
    const std::pair<const char*, TFreed> Freed[] = {{"the manager", TheManager},
                                                    {"the frame", TheFrame},
                                                    {"the form", TheForm}};
    for (const auto& [Name, What] : Freed) {
        for (const bool ByNewSkin : {true, false}) {
            SCOPED_TRACE(testing::Message() << Name << (ByNewSkin ? ", a new skin" : ", the frame loaded"));
            TSkinnedFrame Fixture("");
            TPopupMenu* Popups[2]{};
            for (TPopupMenu*& Popup : Popups) {
                Popup = New<TPopupMenu>(Fixture.Frame);
                Popup->Items()->Add(New<TMenuItem>(Popup));
            }
            if (What == TheManager)
                Popups[0]->OnChange = FreeingHandler(Fixture.Manager);
            else if (What == TheFrame)
                Popups[0]->OnChange = FreeingHandler(Fixture.Frame);
            else
                Popups[0]->OnChange = FreeingHandler(Fixture.Form);
            const HWND FrameWnd = Fixture.Frame->Handle();
            TkFrameAdapter* Adapter = Fixture.Frame->kFrameAdapter1;
            const LPARAM Manager = reinterpret_cast<LPARAM>(Fixture.Manager);
            {
                TFreedMemoryWatch Watch;
                if (ByNewSkin)
                    SendMessageA(FrameWnd, SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Manager);
                else
                    Adapter->Loaded();
            }
            EXPECT_TRUE(What != TheManager || !Fixture.Manager);
            EXPECT_TRUE(What != TheFrame || !Fixture.Frame);
            EXPECT_TRUE(What != TheForm || !Fixture.Form);
            if (What == TheManager) {
                EXPECT_FALSE(Popups[1]->OwnerDraw()) << "the freed manager's painter drew a popup";
                Popups[0]->OnChange = nullptr;
                Fixture.Manager = New<TkSkinManager>(nullptr);
            }
            if (What == TheForm)
                Fixture.Form = MakeForm<skinframe::TFrameForm>(20, 20);
        }
    }
}

TEST(FrameAdapter, ThePointerComingBackToTheSkinnedFrameTakesTheHotLookOffItsSpeedButton)
{
    TSkinnedFrame Fixture("");
    auto* Button = Place<TkSpeedButton>(Fixture.Frame, 40, 50, 20, 20);
    Button->SkinData()->MouseAbove = true;
    // From no child of the frame.
    Fixture.Frame->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Fixture.Frame->Heard(CM_MOUSEENTER), 1);
    EXPECT_FALSE(Button->SkinData()->MouseAbove);
}

namespace {
// A look of the skinned frame: its section's keys, and a two-coloured graphic child on it.
struct TFrameLook {
    const char* Name;
    std::string Keys;
    bool GraphicChild = false;
};

const TFrameLook FrameLooks[] = {
    {"plain colour", ""},
    {"border", UnevenBorder},
    {"gradient", Gradient(GradientTop, GradientBottom)},
    {"horizontal gradient", SideGradient(GradientTop, GradientBottom)},
    {"border, with a graphic child", UnevenBorder, true},
    {"horizontal gradient, with a graphic child", SideGradient(GradientTop, GradientBottom), true},
};

TTwoColourShape* GiveGraphicChild(TSkinnedFrame& Fixture)
{
    return Place<TTwoColourShape>(Fixture.Frame, 70, 40, 30, 20);
}

// The frame drawn anew and shown: every paint it has pending is done.
void Repainted(TSkinnedFrame& Fixture)
{
    BringToFront(Fixture.Form->Handle());
    RedrawWindow(Fixture.Frame->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
}
}  // namespace

// A skinned frame in each look its section gives it, still, disabled, under the real
// pointer and on a form laid out right to left: each print gives the picture the screen
// shows.
TEST(FrameAdapter, EveryPrintShowsWhatTheScreenShowsInEachLook)
{
    const std::pair<const char*, std::function<void(TSkinnedFrame&)>> States[] = {
        {"still", [](TSkinnedFrame&) {}},
        {"disabled", [](TSkinnedFrame& F) { F.Frame->SetEnabled(false); }},
        {"hot under the pointer",
         [](TSkinnedFrame& F) {
             BringToFront(F.Form->Handle());
             RestOn(F.Frame, {60, 60});
         }},
        {"on a mirrored form", [](TSkinnedFrame& F) { skinprint::LayOutRightToLeft(F.Frame); }},
    };
    std::string Found;
    for (const TFrameLook& Look : FrameLooks)
        for (const auto& [StateName, Enter] : States) {
            TSkinnedFrame Fixture(Look.Keys);
            if (Look.GraphicChild)
                GiveGraphicChild(Fixture);
            Enter(Fixture);
            Repainted(Fixture);
            const std::string Differs = skinprint::PrintsDifferFromScreen(Fixture.Frame);
            if (!Differs.empty())
                Found += std::string(Look.Name) + ", " + StateName + ": " + Differs + "\n";
            RestAway();
        }
    EXPECT_EQ(Found, "");
}

// A skinned frame on a form laid out right to left shows its left-to-right look mirrored,
// as every skinned control does: its border strips, its shade and its graphic children
// change sides.
TEST(FrameAdapter, AMirroredFrameShowsItsLeftToRightLookMirrored)
{
    for (const TFrameLook& Look : FrameLooks) {
        SCOPED_TRACE(Look.Name);
        TPixels Shown[2];
        for (const bool Mirrored : {false, true}) {
            TSkinnedFrame Fixture(Look.Keys);
            // A window laid out anew keeps its children's windows where they stand on the
            // screen: the blue box would not change sides.
            Fixture.Frame->Box->SetVisible(false);
            if (Look.GraphicChild)
                GiveGraphicChild(Fixture);
            if (Mirrored)
                skinprint::LayOutRightToLeft(Fixture.Frame);
            Repainted(Fixture);
            Shown[Mirrored] = ScreenPixels(Fixture.Frame->Handle(), TPrintArea::Window);
        }
        EXPECT_EQ(PixelsDiffer(MirrorImage(Shown[0]), Shown[1]), "");
    }
}

// A graphic child of a mirrored skinned frame is shown where the pointer finds it: a click on
// its yellow part, where the screen shows it, reaches it.
TEST(FrameAdapter, AClickWhereAMirroredFrameShowsItsGraphicChildReachesTheChild)
{
    for (const TFrameLook& Look : FrameLooks) {
        if (!Look.GraphicChild)
            continue;
        SCOPED_TRACE(Look.Name);
        TSkinnedFrame Fixture(Look.Keys);
        TTwoColourShape* Shape = GiveGraphicChild(Fixture);
        int Clicks = 0;
        Shape->OnClick = [&Clicks](TObject*) { ++Clicks; };
        skinprint::LayOutRightToLeft(Fixture.Frame);
        Repainted(Fixture);
        const TPixels Shown = ScreenPixels(Fixture.Frame->Handle(), TPrintArea::Window);
        std::vector<int> Yellow;
        for (int X = 0; X < Shown.Width; ++X)
            if (Shown.At(X, 50) == PixelOf(ColorToRGB(clYellow)))
                Yellow.push_back(X);
        ASSERT_FALSE(Yellow.empty()) << "the child shows its yellow part";
        RECT Window{};
        GetWindowRect(Fixture.Frame->Handle(), &Window);
        POINT At{Window.left + (Yellow.front() + Yellow.back()) / 2, Window.top + 50};
        ScreenToClient(Fixture.Frame->Handle(), &At);
        ClickAt(Fixture.Frame->Handle(), At);
        EXPECT_EQ(Clicks, 1);
        RestAway();
    }
}

// A see-through frame on a form shaded from left to right shows the shade beneath it, on a
// form laid out left to right and on a mirrored one.
TEST(FrameAdapter, ASeeThroughFrameShowsTheFormsShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        TSkinnedFrame Fixture("TRANSPARENCY=100\nHOTTRANSPARENCY=100\n", SideGradient(RGB(0, 0, 0), RGB(0, 250, 0)));
        Fixture.Frame->Box->SetVisible(false);
        if (Mirrored)
            skinprint::LayOutRightToLeft(Fixture.Frame);
        const HWND Form = Fixture.Form->Handle();
        // The pictures made anew, as in a form laid out so from the start.
        Fixture.Form->Provider->SkinData()->BGChanged = true;
        Fixture.Data()->BGChanged = true;
        BringToFront(Form);
        RedrawWindow(Form, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Application->ProcessMessages();
        const TPixels With = ScreenPixels(Form, TPrintArea::Window);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Frame), "");
        ShowWindow(Fixture.Frame->Handle(), SW_HIDE);
        Application->ProcessMessages();
        const TPixels Beneath = ScreenPixels(Form, TPrintArea::Window);
        EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Form, Fixture.Frame->Handle(), With, Beneath), "");
    }
}

// A skinned frame that scrolls, with a skin that has no scroll-bar sections: the screen shows
// the system's bars where the frame leaves them room, before any scroll too, and each print
// shows them as well, and so does the frame's PaintTo, with one bar or both, scrolled or not,
// left to right and mirrored, in a plain colour and in looks that tell left from right.
TEST(FrameAdapter, AFrameWhoseSkinLeavesTheBarsToTheSystemShowsAndPrintsTheSystemsBars)
{
    const struct {
        const char* Name;
        TPoint FarBox;
        bool Scrolled;
        bool Mirrored;
        std::string Keys;
    } Cases[] = {{"vertical bar", {20, 400}, false, false, ""},
                 {"both bars", {200, 400}, false, false, ""},
                 {"both bars, scrolled", {200, 400}, true, false, ""},
                 {"both bars, scrolled, mirrored", {200, 400}, true, true, ""},
                 {"both bars, scrolled, border", {200, 400}, true, false, UnevenBorder},
                 {"both bars, scrolled, mirrored, border", {200, 400}, true, true, UnevenBorder},
                 {"both bars, scrolled, mirrored, horizontal gradient",
                  {200, 400},
                  true,
                  true,
                  SideGradient(GradientTop, GradientBottom)}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSkinnedFrame Fixture(C.Keys);
        TAdaptedFrame* Frame = Fixture.Frame;
        Frame->SetAutoScroll(true);
        Place<TPlainBox>(Frame, C.FarBox.X, C.FarBox.Y, 20, 20);
        Application->ProcessMessages();
        ASSERT_NE(Frame->kFrameAdapter1->ScrollSubclass(), nullptr);
        ASSERT_TRUE(Frame->VertScrollBar()->IsScrollBarVisible());
        if (C.Mirrored)
            skinprint::LayOutRightToLeft(Frame);
        if (C.Scrolled) {
            SendScrollMessage(Frame->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
            SendScrollMessage(Frame->Handle(), WM_HSCROLL, SB_PAGERIGHT, 0);
        }
        BringToFront(Fixture.Form->Handle());
        RedrawWindow(Frame->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Application->ProcessMessages();
        // The room the frame leaves the vertical bar, on the screen.
        TRect Bar;
        ASSERT_TRUE(Frame->kFrameAdapter1->ScrollSubclass()->GetBarRect(SB_VERT, Frame->Handle(), Bar));
        RECT Window{};
        GetWindowRect(Frame->Handle(), &Window);
        const TPixels Shown = ScreenPixels(Frame->Handle(), TPrintArea::Window);
        const int X = (Bar.Left + Bar.Right) / 2 - Window.left;
        const int Y = (Bar.Top + Bar.Bottom) / 2 - Window.top;
        EXPECT_NE(Shown.At(X, Y), PixelOf(ColorToRGB(GroupColor))) << "the bar's room shows the frame's colour";
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Frame), "");
    }
}

namespace {
// A box that runs a step when its window is made, as the children of a frame whose window
// is made again are.
class TCreationBox : public TPlainBox {
    TARN_CLASS(TCreationBox, TPlainBox)
public:
    explicit TCreationBox(TComponent* AOwner) : TPlainBox(AOwner) {}
    std::function<void()> OnWindowMade;

protected:
    void WndProc(TMessage& Message) override
    {
        inherited::WndProc(Message);
        if (Message.Msg == WM_CREATE && OnWindowMade)
            OnWindowMade();
    }
};
}  // namespace

// A frame that waits for its parent's paint repaints when the parent has painted, but not
// while its window is being made again: the new window paints once it is whole.
TEST(FrameAdapter, AFrameBeingMadeAgainLeavesTheParentsPaintForLater)
{
    struct TCase {
        const char* Name;
        bool MadeAgain;
        bool StillWaits;
    } Cases[] = {
        {"shown", false, false},
        {"made again", true, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinnedFrame Fixture("");
        auto* Box = Place<TCreationBox>(Fixture.Frame, 60, 10, 20, 20);
        Box->HandleNeeded();
        bool Waits = true;
        const auto ParentPainted = [&] {
            Fixture.Data()->Updating = true;
            SendCommand(Fixture.Frame, SMC_PARENTPAINTED);
            Waits = Fixture.Data()->Updating;
        };
        if (Case.MadeAgain) {
            Box->OnWindowMade = ParentPainted;
            Fixture.Frame->RecreateWnd();
        } else {
            ParentPainted();
        }
        EXPECT_EQ(Waits, Case.StillWaits);
        // Whole again, the frame paints its section.
        EXPECT_EQ(Fixture.OnScreen(30, 40), GroupColor);
    }
}

// A refresh of the skin, and the end of a child's scrolling over a frame whose background
// would smear, redraw the frame with its children at once, and a skinned child hearing the
// refresh repaints itself at once; a child's paint may run code that frees the form, the
// frame and its adapter with it, which then touch nothing more.
TEST(FrameAdapter, AFormFreedByAChildsPaintAsTheFrameIsRedrawnAtOnceIsLeftAlone)
{
    const struct {
        const char* What;
        uint16_t Command;
        // The paint that frees: a skinned scroll box's OnPaint as it hears the refresh,
        // else the plain box's as the frame is redrawn.
        bool SkinnedChild;
    } Cases[] = {
        {"a refresh", SMC_REFRESH, false},
        {"a refresh heard by a skinned child", SMC_REFRESH, true},
        {"the end of a scroll", SMC_AFTERSCROLL, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TOneSectionSkin Skin("GROUPBOX");
        // A gradient: the frame's background moves with it, so a scroll locks its redraw.
        Skin.Section().GradientPercent = 100;
        Skin.Manager->SkinData()->Active = true;
        TForm* Form = MakeForm(200, 120);
        auto* Frame = New<TAdaptedFrame>(Form);
        Frame->SetParent(Form);
        TkScrollBox* Scrolled = nullptr;
        if (Case.SkinnedChild) {
            Scrolled = Place<TkScrollBox>(Frame, 50, 10, 60, 40);
            Scrolled->SkinData()->SetSkinManager(Skin.Manager);
            Scrolled->SkinData()->SetSkinSection("GROUPBOX");
        }
        Form->Show();
        const HWND FrameWnd = Frame->Handle();
        SendMessageA(FrameWnd, SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
        ASSERT_TRUE(Frame->kFrameAdapter1->SkinData()->Skinned());
        Application->ProcessMessages();
        if (Scrolled) {
            ASSERT_TRUE(Scrolled->SkinData()->Skinned());
            Scrolled->OnPaint = [&Form](auto&&...) { FreeAndNil(Form); };
        } else {
            TPlainBox* Box = Frame->Box;
            const std::function<void(TMessage&)> Painted = Box->WindowProc;
            Box->WindowProc = [&Form, Painted](TMessage& Message) {
                if (Message.Msg == WM_PAINT && Form) {
                    FreeAndNil(Form);
                    return;
                }
                Painted(Message);
            };
        }
        {
            TFreedMemoryWatch Watch;
            SendMessageA(FrameWnd, SM_SKINCMD, SkinCommandWParam(Case.Command), Skin.Param());
        }
        EXPECT_EQ(Form, nullptr);
        if (Form)
            Form->Free();
    }
}

// A frame of a plain section with a border paints its border through an image it lets go
// again, its graphic children on top.
TEST(FrameAdapter, ABorderedPlainFrameKeepsNoImageAfterPainting)
{
    TSkinnedFrame Fixture(UnevenBorder);
    GiveGraphicChild(Fixture);
    Repainted(Fixture);
    EXPECT_EQ(Fixture.Data()->CacheBmp, nullptr);
    const TPixels Shown = ScreenPixels(Fixture.Frame->Handle(), TPrintArea::Window);
    int Yellow = 0;
    for (int X = 0; X < Shown.Width; ++X)
        Yellow += Shown.At(X, 50) == PixelOf(ColorToRGB(clYellow)) ? 1 : 0;
    EXPECT_GT(Yellow, 0);
}
