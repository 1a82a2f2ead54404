#include "Components/skins/engine/kFade.h"

#include <climits>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "platform/core/Exceptions.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"

using namespace skinfixture;

namespace {
// A check box stand-in: it rebuilds its cache by turning it from white to black and back,
// logs the first byte of every fade frame it is offered and stops its fade when told.
class TFadeBox : public TSkinBox {
    TARN_CLASS(TFadeBox, TSkinBox)
public:
    explicit TFadeBox(TComponent* AOwner) : TSkinBox(AOwner) {}

    TkFadeTimer* Fade = nullptr;
    bool PaintsFrames = true;
    bool CacheWhite = true;
    bool FailRepaint = false;  // the next SMC_REPAINTNOW raises
    // Runs where the real control rebuilds its cache (its fade's new image and its paint)
    // and asks its parent for the background; the box may be gone afterwards.
    std::function<void()> OnRebuild;
    std::vector<int> Frames;
    int StopsHeard = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD) {
            switch (SkinCommandOf(Message.WParam)) {
            case SMC_DRAWFADEFRAME: {
                auto* Frame = reinterpret_cast<TBitmap*>(Message.LParam);
                Frames.push_back(static_cast<const uint8_t*>(Frame->ScanLine(0))[0]);
                Message.Result = PaintsFrames ? 1 : 0;
                return;
            }
            case SMC_PREPARECACHE:
                if (OnRebuild) {
                    OnRebuild();
                    return;
                }
                CacheWhite = !CacheWhite;
                FillPixels(SkinData()->CacheBmp.get(), Rect(0, 0, Width(), Height()),
                           CacheWhite ? RGB(255, 255, 255) : RGB(0, 0, 0));
                return;
            case SMC_STOPFADING:
                ++StopsHeard;
                StopFadeTimer(Fade, SkinData());
                return;
            case SMC_REPAINTNOW:
                if (FailRepaint) {
                    FailRepaint = false;
                    throw Exception("The frame could not be painted");
                }
                break;
            default:
                break;
            }
        }
        if (Message.Msg == WM_PAINT && OnRebuild) {
            OnRebuild();
            return;
        }
        inherited::WndProc(Message);
    }
};

struct TFadeTest : TSkinPaintFixture {
    TFadeTest()
    {
        TkGeneralData CheckBox;
        CheckBox.ClassName = "CHECKBOX";
        CheckBox.FadingEnabled = true;
        CheckBox.FadingIterations = 5;
        Manager->Sections().push_back(CheckBox);
        Form = MakeForm(120, 80);
        Box = Place<TFadeBox>(Form, 10, 10, 40, 20);
        Box->SetColor(clBlue);
        Form->Show();
        Data = Box->SkinData();
        Data->SetSkinSection("CHECKBOX");
        Data->InitCacheBmp();
        FillPixels(Data->CacheBmp.get(), Rect(0, 0, 40, 20), RGB(255, 255, 255));
        Data->BGChanged = false;
    }
    ~TFadeTest() override
    {
        if (Form)
            Form->Free();
    }

    // One fade started as a state change starts it, then Ticks driven ticks.
    void FadeAndTick(bool Short, int Ticks)
    {
        RepaintWithFade(Box->Fade, Data, Short, 1, true);
        Tick(Ticks);
    }
    void Tick(int Ticks)
    {
        for (int I = 0; I < Ticks && Box->Fade; ++I)
            Box->Fade->Timer();
    }

    TForm* Form = nullptr;
    TFadeBox* Box = nullptr;
    TkCommonData* Data = nullptr;
};
}

TEST_F(TFadeTest, FramesBlendDownToTheNewLookAndTheSixthTickStops)
{
    RepaintWithFade(Box->Fade, Data, false, 1, true);
    ASSERT_NE(Box->Fade, nullptr);
    EXPECT_TRUE(Box->Fade->Enabled());
    EXPECT_EQ(Box->Fade->Interval(), 10u);
    Tick(5);
    EXPECT_EQ(Box->Frames, (std::vector<int>{204, 153, 102, 51, 0}));
    EXPECT_EQ(Box->StopsHeard, 0);
    Tick(1);
    EXPECT_EQ(Box->StopsHeard, 1);
    EXPECT_EQ(Box->Fade, nullptr);
}

TEST_F(TFadeTest, AShortFadeHasHalfTheFrames)
{
    FadeAndTick(true, 3);
    EXPECT_EQ(Box->Frames, (std::vector<int>{127, 0}));
    EXPECT_EQ(Box->StopsHeard, 1);
}

TEST_F(TFadeTest, TheTimerPaintsTheFrameOnlyWhenTheControlDoesNot)
{
    for (bool ControlPaints : {true, false}) {
        SCOPED_TRACE(ControlPaints);
        Box->PaintsFrames = ControlPaints;
        Box->Frames.clear();
        HDC DC = GetWindowDC(Box->Handle());
        SetPixel(DC, 3, 3, RGB(0, 0, 255));
        FadeAndTick(false, 1);
        ASSERT_EQ(Box->Frames.size(), 1u);
        const int Level = Box->Frames[0];
        EXPECT_EQ(GetPixel(DC, 3, 3), ControlPaints ? RGB(0, 0, 255) : RGB(Level, Level, Level));
        ReleaseDC(Box->Handle(), DC);
        StopFadeTimer(Box->Fade, Data);
        Data->BGChanged = false;
    }
}

TEST_F(TFadeTest, DisablingTheControlMidFadeStopsItInTheFinalState)
{
    FadeAndTick(false, 2);
    Box->SetEnabled(false);
    Data->BGChanged = false;
    Tick(1);
    EXPECT_EQ(Box->Frames.size(), 2u);
    // Told that the fade is over: a control paints nothing of its own while one runs.
    EXPECT_EQ(Box->StopsHeard, 1);
    EXPECT_EQ(Box->Fade, nullptr);
    EXPECT_TRUE(Data->BGChanged);
}

TEST_F(TFadeTest, AFadeStartedDuringAnotherRestartsFromTheCurrentImage)
{
    FadeAndTick(false, 2);
    TkFadeTimer* Running = Box->Fade;
    Data->BGChanged = false;   // the control rebuilt its cache meanwhile
    Box->Frames.clear();
    RepaintWithFade(Box->Fade, Data, false, 2, true);
    EXPECT_EQ(Box->Fade, Running);
    Tick(6);
    // From the black image of the moment back to white: the whole count again.
    EXPECT_EQ(Box->Frames, (std::vector<int>{51, 102, 153, 204, 255}));
}

TEST_F(TFadeTest, AFadeStartedDuringOneOfTheSecondKindIsLeftNoFramesAndStops)
{
    RepaintWithFade(Box->Fade, Data, false, 2, true);
    Tick(2);
    ASSERT_EQ(Box->Fade->Direction, 2);
    Data->BGChanged = false;
    Box->Frames.clear();
    RepaintWithFade(Box->Fade, Data, false, 1, true);
    ASSERT_NE(Box->Fade, nullptr);
    EXPECT_EQ(Box->Fade->Iterations, 0);
    Tick(1);
    EXPECT_TRUE(Box->Frames.empty());
    EXPECT_EQ(Box->StopsHeard, 1);
    EXPECT_EQ(Box->Fade, nullptr);
}

// The fade's new image is built as the control's cache is, and so is the look a change
// without fade repaints at once: the control asks its parent for the background, which may
// build the form's image and run the form's OnPaint. A handler that frees the form takes the
// box and its timer with it, and the change ends there.
TEST_F(TFadeTest, AFormFreedWhileTheControlsNewLookIsBuiltEndsTheChange)
{
    const struct {
        const char* Name;
        bool Running;  // a fade runs already
        bool Allowed;  // the change may fade
    } Cases[] = {{"the first fade", false, true}, {"a fade running", true, true}, {"no fade", false, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (!Form) {
            Form = MakeForm(120, 80);
            Box = Place<TFadeBox>(Form, 10, 10, 40, 20);
            Form->Show();
            Data = Box->SkinData();
            Data->SetSkinSection("CHECKBOX");
            Data->InitCacheBmp();
        }
        if (Case.Running) {
            Data->BGChanged = false;
            RepaintWithFade(Box->Fade, Data, false, 1, true);
            Tick(1);
            ASSERT_NE(Box->Fade, nullptr);
        }
        Data->BGChanged = false;
        Box->OnRebuild = [this] { FreeAndNil(Form); };
        {
            TFreedMemoryWatch Watch;
            RepaintWithFade(Box->Fade, Data, false, 1, Case.Allowed);
        }
        EXPECT_EQ(Form, nullptr);
    }
}

TEST_F(TFadeTest, WithoutFadingTheControlRepaintsAtOnce)
{
    Manager->Sections().back().FadingEnabled = false;
    RepaintWithFade(Box->Fade, Data, false, 1, true);
    EXPECT_EQ(Box->Fade, nullptr);
    EXPECT_TRUE(Data->BGChanged);
    Manager->Sections().back().FadingEnabled = true;
    Data->BGChanged = false;
    RepaintWithFade(Box->Fade, Data, false, 1, false);
    EXPECT_EQ(Box->Fade, nullptr);
}

TEST_F(TFadeTest, AnimationEventsFollowTheControlOrTheManager)
{
    Manager->AnimEffects().Buttons.Events = TskBtnEvents{beMouseDown};
    struct TCase {
        TskAnimatEvent Event;
        TskAnimatEvents Events;
        bool Allowed;
    };
    const TCase Cases[] = {
        {aeMouseDown, {aeGlobalDef}, true},  {aeMouseEnter, {aeGlobalDef}, false},
        {aeMouseDown, {aeMouseDown}, true},  {aeMouseEnter, {aeMouseDown}, false},
        {aeMouseUp, {aeGlobalDef}, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(static_cast<int>(Case.Event));
        EXPECT_EQ(AnimEventAllowed(Case.Event, Case.Events, nullptr), Case.Allowed);
    }
    Manager->AnimEffects().Buttons.Events = {};
    EXPECT_TRUE(AnimEventAllowed(aeMouseDown, {aeMouseDown}, Manager));
    EXPECT_FALSE(AnimEventAllowed(aeMouseDown, {aeGlobalDef}, Manager));
}

TEST_F(TFadeTest, AnAnimationFrameIsLeftForTheButtonToPaint)
{
    auto* Anim = New<TkAnimTimer>(Box);
    Anim->BindToSkinData(Data);
    Anim->BmpFrom->Assign(Data->CacheBmp.get());
    FillPixels(Data->CacheBmp.get(), Rect(0, 0, 40, 20), RGB(0, 0, 0));
    Anim->FadeLevel = 1;
    Box->Commands.clear();
    Anim->Timer();
    EXPECT_EQ(static_cast<const uint8_t*>(Anim->TmpBmp->ScanLine(0))[0], 204);
    EXPECT_EQ(Anim->FadeLevel, 2);
    EXPECT_EQ(Heard(Box, SMC_REPAINTNOW), 1);
    Anim->FadeLevel = 6;
    Anim->Timer();
    EXPECT_EQ(Box->StopsHeard, 1);
    Anim->Free();
}

TEST_F(TFadeTest, AnAnimationGoesOnAfterAFrameWhoseRepaintFailed)
{
    auto* Anim = New<TkAnimTimer>(Box);
    Anim->BindToSkinData(Data);
    Anim->BmpFrom->Assign(Data->CacheBmp.get());
    FillPixels(Data->CacheBmp.get(), Rect(0, 0, 40, 20), RGB(0, 0, 0));
    Anim->FadeLevel = 1;
    Box->FailRepaint = true;
    EXPECT_THROW(Anim->Timer(), Exception);
    EXPECT_EQ(Anim->FadeLevel, 2);
    Box->Commands.clear();
    Anim->Timer();
    EXPECT_EQ(static_cast<const uint8_t*>(Anim->TmpBmp->ScanLine(0))[0], 153);
    EXPECT_EQ(Heard(Box, SMC_REPAINTNOW), 1);
    Anim->Free();
}

TEST(SkinFadeLevel, AFrameKeepsTheShareOfTheOldImageThatIsLeftAlsoForHugeCounts)
{
    struct TCase {
        int K, N, Level;
    };
    const TCase Cases[] = {
        {1, 5, 204},
        {5, 5, 0},
        {1, 2, 127},
        {6, 5, 0},
        {8388608, 16777216, 127},  // half way through a fade of many frames
        {INT_MAX, INT_MAX, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.K << " of " << Case.N);
        EXPECT_EQ(FadeFrameLevel(Case.K, Case.N), Case.Level);
    }
}

// The timer's own ticks, as the system gives them, run the fade to its end.
TEST_F(TFadeTest, TheSystemsTicksRunTheFadeToItsEnd)
{
    RepaintWithFade(Box->Fade, Data, false, 1, true);
    ASSERT_NE(Box->Fade, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Box->Fade == nullptr; }, 5000));
    EXPECT_EQ(Box->Frames, (std::vector<int>{204, 153, 102, 51, 0}));
}
