/*
 * Tests of TkFrameAdapter, which hooks its frame's window procedure to answer SM_SKINCMD skin
 * commands. TLoggedFrame records every message that reaches its own Dispatch, so a test can tell
 * which commands the adapter answered itself and which it passed on. TAdaptedFrame is the same
 * frame with an adapter it owns. TFrameOnForm builds a frame on a form that is never shown but has
 * real window handles, so messages go through SendMessageA. Tests compare adapted and plain
 * frames, check redraw around scrolling, the skin data, misplacement, window procedure restore,
 * and answers from an active skin.
 */
#include "Components/skins/kFrameAdapter.h"

#include <gtest/gtest.h>

#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kSkinManager.h"
#include "tests/Components/skins/SkinTestControls.h"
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
        // Counts logged messages with the given Msg. For SM_SKINCMD, only those whose command,
        // read from WParam with SkinCommandOf, equals Command are counted; for any other message,
        // Command is ignored.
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
        // Records a copy of each message as it reaches the frame's own handling, before that
        // handling runs.
        Log.push_back(Message);
        inherited::Dispatch(Message);
    }
};

class TAdaptedFrame : public TLoggedFrame {
    TARN_CLASS(TAdaptedFrame, TLoggedFrame)
public:
    // The adapter is created with the frame as its owner, the placement the adapter requires.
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
        // Handles are created for the frame and its box so messages and painting reach real
        // windows. The log is then cleared so messages from creation are not counted.
        Frame->HandleNeeded();
        Frame->Box->HandleNeeded();
        Frame->Log.clear();
    }
    // Freeing the form also frees the frame it owns, and with it the frame's adapter.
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
    // Paints the frame and its box into the bitmap's device context at the origin.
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
    // Each case gives the answer and whether the frame saw the command. With LParam 0, the adapter
    // answers SMC_REMOVESKIN and SMC_REFRESH itself; with 0x4242, they reach the frame.
    const TCase Cases[] = {
        {SMC_ISSKINNED, 0, 1, false},      {SMC_GETSKININDEX, 0, 0, false},  {SMC_GETAPPLICATION, 0, App, false},
        {SMC_GETBG, 0, 0, false},          {SMC_SETNEWSKIN, 0, 0, false},    {SMC_REMOVESKIN, 0, 0, false},
        {SMC_REFRESH, 0, 0, false},        {SMC_REMOVESKIN, 0x4242, 0, true}, {SMC_REFRESH, 0x4242, 0, true},
        {SMC_GETBGCOLOR, 0, 0, true},      {SMC_HASCOMPLEXBG, 0, 0, true},   {SMC_GETUPDATING, 0, 0, true},
        {SMC_STOPFADING, 0, 0, true},      {SMC_FLAGS, 0, 0, true},          {SMC_PARENTPAINTED, 0, 0, true},
        {SMC_INVALIDATECACHE, 0, 0, true}, {SMC_GETPROVIDER, 0, 0, true},    {SMC_GETCLIENTOFFSET, 0, 0, true},
    };
    for (const TCase& Case : Cases) {
        // A fresh fixture per case keeps each log down to that one command.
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
        // Each message goes to both frames and the answers must match. The adapted frame's log
        // must also hold the message with the same WParam and LParam.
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

    // The corners show the frame's red, and (15, 15) lies inside the blue box placed at (10, 10).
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
    // Around a scroll, the adapter sends WM_SETREDRAW 0 and then 1, and both scroll commands still
    // reach the frame.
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

    // The section name is stored in upper case.
    Data->SetSkinSection("bar");
    EXPECT_EQ(Data->SkinSection(), "BAR");
}

TEST(FrameAdapter, AnAdapterOutsideAFrameReportsItOnceAndHooksNothing)
{
    TForm* Form = MakeForm(200, 120);
    Form->HandleNeeded();
    // The scripted dialogs answer the next message box with IDOK, so the test does not block, and
    // record the call for the checks below.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    auto* Adapter = New<TkFrameAdapter>(Form);

    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Kind, dkMessageBox);
    EXPECT_EQ(Calls[0].Text, "TkFrameAdapter adapter must be placed on the handled frame");
    EXPECT_EQ(Calls[0].Caption, "Error");
    EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Adapter->HandledFrame(), nullptr);
    // The adapter hooked nothing, so the form answers SMC_ISSKINNED with 0.
    EXPECT_EQ(SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 0);
    Form->Free();
}

TEST(FrameAdapter, FreeingTheAdapterGivesTheFrameItsPreviousWindowProcBack)
{
    TFrameOnForm<TLoggedFrame> Fixture;
    TLoggedFrame* Frame = Fixture.Frame;
    int MarkerCalls = 0;
    auto Original = Frame->WindowProc;
    // The marker procedure is installed before the adapter. The adapter answers SMC_ISSKINNED
    // without calling it, but passes WM_NULL through it. Once the adapter is freed, SMC_ISSKINNED
    // goes through the marker to the frame, which answers 0 and hears the command just once.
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
    // A record built by the test, and the value 0x10, are both answered 0, and the record is left
    // unfilled with its colour unchanged.
    EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETBG), reinterpret_cast<intptr_t>(&Foreign)), 0);
    EXPECT_EQ(Foreign.BgType, bgNotAnswered);
    EXPECT_EQ(Foreign.Color, 0x123456);
    EXPECT_EQ(Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_GETBG), 0x10), 0);

    TskBackgroundInfo Lent;
    // Through GetBgInfo, the frame fills in a plain colour background holding its red.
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

    // After the skin is set, the frame reports skin index 1, but it stays plain until the
    // manager's data is made active.
    Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
    EXPECT_EQ(Command(SMC_GETSKININDEX), 1);
    EXPECT_EQ(Command(SMC_GETBGCOLOR), 0) << "a skin that is not active leaves the frame plain";

    Skin.Manager->SkinData()->Active = true;
    EXPECT_EQ(Command(SMC_GETBGCOLOR), clLime);
    EXPECT_EQ(Command(SMC_HASCOMPLEXBG), 0);
    // Updating is set on the adapter's data, yet SMC_GETUPDATING still answers 0 for a plain fill.
    Fixture.Frame->kFrameAdapter1->SkinData()->Updating = true;
    EXPECT_EQ(Command(SMC_GETUPDATING), 0) << "a plain fill never waits for the parent";

    Skin.Section().Transparency = 50;
    // Sending the skin again after setting Transparency to 50 makes the frame report
    // TransparentColor and answer SMC_GETUPDATING with 1.
    Fixture.Send(SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
    EXPECT_EQ(Command(SMC_GETBGCOLOR), TransparentColor) << "a see-through frame has no plain colour";
    EXPECT_EQ(Command(SMC_GETUPDATING), 1);
}
