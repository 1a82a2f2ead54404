#include "Components/skins/bars/kScrollBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Timer.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedAtAChildsMaking.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PressCut.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {
// A vertical bar of 20 x 132 with a range of 0 .. 100 and no page.
struct TScrollBarOnForm {
    TScrollBarOnForm()
    {
        Form = MakeForm(120, 160);
        Bar = New<TkScrollBar>(Form);
        Bar->SetKind(sbVertical);
        Bar->SetBounds(10, 10, 20, 132);
        Bar->SetMax(100);
        Bar->SetParent(Form);
        Bar->OnScroll = [this](TObject*, TScrollCode Code, int& Pos) { Scrolls.push_back({Code, Pos}); };
        Form->Show();
        Pump();
        Application->SetShowHint(true);
    }
    ~TScrollBarOnForm()
    {
        Form->Free();
        Application->SetShowHint(true);
    }
    intptr_t Mouse(uint32_t Msg, int X, int Y)
    {
        return SendMessageA(Bar->Handle(), Msg, Msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(X, Y));
    }
    void HoverAt(int X, int Y)
    {
        POINT P{X, Y};
        ClientToScreen(Bar->Handle(), &P);
        SendMessageA(Bar->Handle(), WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y));
    }
    TColor Shown(int X, int Y)
    {
        TBitmapPtr Picture = PrintImage(Bar->Handle());
        return Picture->Canvas()->Pixels(X, Y);
    }
    struct TScroll {
        TScrollCode Code;
        int Pos;
    };
    TForm* Form;
    TkScrollBar* Bar;
    std::vector<TScroll> Scrolls;
};

// A skin (the default manager while it lives, active) with the vertical scroll sections,
// each its own normal and hot colour.
struct TScrollSkin {
    TScrollSkin() : Manager(New<TkSkinManager>(nullptr))
    {
        const char* Names[] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLSLIDERV", "SCROLLBAR1V", "SCROLLBAR2V"};
        for (int I = 0; I < 5; ++I) {
            TkGeneralData Data;
            Data.ClassName = Names[I];
            Data.Color = Normal(I);
            Data.HotColor = Hot(I);
            Manager->Sections().push_back(Data);
        }
        Manager->UpdateCommonIndexes();
        Manager->SkinData()->Active = true;
    }
    ~TScrollSkin() { Manager->Free(); }
    static TColor Normal(int Section) { return RGB(20 + 40 * Section, 100, 30); }
    static TColor Hot(int Section) { return RGB(20 + 40 * Section, 200, 90); }
    intptr_t Param() const { return reinterpret_cast<intptr_t>(Manager); }
    // Glyph (which the manager then frees) as the GLYPHMASK image of ClassName.
    void AddGlyphMask(TBitmap* Glyph, const char* ClassName, int Cells, int MaskType)
    {
        TkMaskData Image;
        Image.Bmp = Glyph;
        Image.ClassName = ClassName;
        Image.PropertyName = "GLYPHMASK";
        Image.ImageCount = Cells;
        Image.MaskType = MaskType;
        Image.Manager = Manager;
        Image.R = Rect(0, 0, Glyph->Width(), Glyph->Height());
        Manager->Images().push_back(Image);
        Manager->UpdateCommonIndexes();
    }
    TkSkinManager* Manager;
};
enum { BtnTop, BtnBottom, Slider, Bar1, Bar2 };
}

TEST(kScrollBar, APlainBarIsThePlatformsScrollBar)
{
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    EXPECT_EQ(Bar->SkinData()->ControlKind, ckScrollBar);
    int Changes = 0;
    Bar->OnChange = [&Changes](TObject*) { ++Changes; };
    Bar->SetPosition(30);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(GetScrollPos(Bar->Handle(), SB_CTL), 30);
    // The control keeps no copy of its own.
    EXPECT_LT(Bar->ScrollInfo().Max, Bar->ScrollInfo().Min);
    SendMessageA(Fixture.Form->Handle(), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(Bar->Handle()));
    EXPECT_EQ(Bar->Position(), 31);
    ASSERT_FALSE(Fixture.Scrolls.empty());
    EXPECT_EQ(Fixture.Scrolls.back().Code, scLineDown);
}

TEST(kScrollBar, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        Bar->SetPosition(40);
        EXPECT_EQ(SendCommand(Bar, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(SendCommand(Bar, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            Bar->SkinData()->BGChanged = false;
            SendCommand(Bar, Command, C.Param);
            // No active skin: the window stays (or becomes again) the platform's scroll bar.
            EXPECT_EQ(Bar->Position(), 40) << Command;
            EXPECT_EQ(GetScrollPos(Bar->Handle(), SB_CTL), 40) << Command;
        }
        EXPECT_EQ(Bar->SkinData()->BGChanged, C.Own);
        EXPECT_FALSE(Bar->IsSkinActive());
    }
}

TEST(kScrollBar, ASkinnedBarKeepsItsOwnScrollInformation)
{
    TScrollSkin Skin;
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    ASSERT_TRUE(Bar->IsSkinActive());
    Bar->SetPageSize(10);
    Bar->SetPosition(20);
    EXPECT_EQ(Bar->ScrollInfo().Max, 100);
    EXPECT_EQ(Bar->ScrollInfo().Page, 10);
    EXPECT_EQ(Bar->CurPos(), 20);
    // Asked by the platform's message, it answers from its copy; the track position only
    // to a record of the full size.
    for (const UINT Size : {UINT(sizeof(SCROLLINFO)), UINT(sizeof(SCROLLINFO) - 4)}) {
        SCOPED_TRACE(Size);
        SCROLLINFO Info{};
        Info.cbSize = Size;
        Info.fMask = SIF_ALL;
        Info.nTrackPos = -7;
        SendMessageA(Bar->Handle(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&Info));
        EXPECT_EQ(Info.nMax, 100);
        EXPECT_EQ(Info.nPage, 10u);
        EXPECT_EQ(Info.nPos, 20);
        EXPECT_EQ(Info.nTrackPos, Size == sizeof(SCROLLINFO) ? 0 : -7);
    }
    // A range given upside down is stored empty.
    SCROLLINFO Upside{};
    Upside.cbSize = sizeof(Upside);
    Upside.fMask = SIF_RANGE;
    Upside.nMin = 9;
    Upside.nMax = 3;
    SendMessageA(Bar->Handle(), SBM_SETSCROLLINFO, 1, reinterpret_cast<LPARAM>(&Upside));
    EXPECT_EQ(Bar->ScrollInfo().Min, 0);
    EXPECT_EQ(Bar->ScrollInfo().Max, 0);
    EXPECT_EQ(Bar->ScrollInfo().Pos, 0);
}

TEST(kScrollBar, SkinnedPartsShowTheirStatesAndTheMouseScrolls)
{
    auto Skin = std::make_unique<TScrollSkin>();
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    Bar->SetSmallChange(5);
    // Arrows of the system's size on a 132-pixel bar: the first button at the top, the
    // second at the bottom, the 14-pixel thumb right below the first, the track after it.
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    const int Top = Arrow / 2;
    const int Bottom = 132 - Arrow / 2;
    EXPECT_EQ(Fixture.Shown(10, Top), TScrollSkin::Normal(BtnTop));
    EXPECT_EQ(Fixture.Shown(10, Bottom), TScrollSkin::Normal(BtnBottom));
    EXPECT_EQ(Fixture.Shown(10, Arrow + 7), TScrollSkin::Normal(Slider));
    // The tracks show hot while the bar is the active control.
    const bool Active = Bar->SkinData()->ControlIsActive();
    EXPECT_EQ(Fixture.Shown(10, 80), Active ? TScrollSkin::Hot(Bar2) : TScrollSkin::Normal(Bar2));

    Fixture.HoverAt(10, Top);
    EXPECT_EQ(Bar->PartState(spBtn1), 1);
    EXPECT_EQ(Fixture.Shown(10, Top), TScrollSkin::Hot(BtnTop));

    // A press on the second button: pressed (state 2), one line of 1 in the bar's own
    // step, hints off until the release, which ends the scroll.
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Bottom);
    EXPECT_EQ(Bar->PartState(spBtn2), 2);
    EXPECT_EQ(Bar->PartState(spBtn1), 0);
    EXPECT_EQ(Fixture.Shown(10, Bottom), TScrollSkin::Hot(BtnBottom));
    EXPECT_FALSE(Application->ShowHint());
    ASSERT_FALSE(Fixture.Scrolls.empty());
    EXPECT_EQ(Fixture.Scrolls.front().Code, scLineDown);
    EXPECT_GT(Bar->Position(), 0);
    Fixture.Mouse(WM_LBUTTONUP, 10, Bottom);
    EXPECT_EQ(Bar->PartState(spBtn2), 1);
    EXPECT_EQ(Fixture.Scrolls.back().Code, scEndScroll);
    EXPECT_TRUE(Application->ShowHint());

    // A press on the track after the thumb pages down; the track before stays hot.
    Bar->SetPosition(0);
    Fixture.Scrolls.clear();
    Fixture.Mouse(WM_LBUTTONDOWN, 10, 80);
    EXPECT_EQ(Bar->PartState(spBar2), 2);
    EXPECT_EQ(Fixture.Scrolls.front().Code, scPageDown);
    Fixture.Mouse(WM_LBUTTONUP, 10, 80);

    const int Kept = Bar->Position();
    Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin->Param());
    Skin.reset();
    EXPECT_FALSE(Bar->IsSkinActive());
    EXPECT_EQ(Bar->Position(), Kept);
    EXPECT_EQ(GetScrollPos(Bar->Handle(), SB_CTL), Kept);
    for (const TColor Skinned : {TScrollSkin::Normal(Bar2), TScrollSkin::Hot(Bar2)})
        EXPECT_NE(Fixture.Shown(10, 80), Skinned);
}

// The thumb's glyph stands centred on the thumb, and one pixel right and down while the
// thumb is held, as a pressed button's face moves: its cell is the one drawn, whether the
// image carries mask rows under its picture or not, and however many cells it has.
TEST(kScrollBar, TheThumbsGlyphIsCentredAndMovesOnePixelWhileHeld)
{
    const TColor Mark = RGB(250, 20, 250);
    const int Side = 6;
    for (const skinfixture::TOwnImageCounts& C : skinfixture::OwnImageCounts) {
        SCOPED_TRACE(C.Name);
        TScrollSkin Skin;
        Skin.AddGlyphMask(skinfixture::OwnImageGlyph(C, Side, Mark), "SCROLLSLIDERV", C.Cells, C.MaskType);
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        Bar->SetPosition(50);
        Pump();
        const TkScrollShape S = Bar->Shape();
        const TRect Thumb = scrollmodel::SliderRect(S, Bar->ScrollInfo(), Bar->CurPos());
        // The marked pixels' bounds in a picture of the bar.
        auto MarkedIn = [&](TBitmap* Picture) {
            TRect Bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            for (int Y = 0; Y < Picture->Height(); ++Y)
                for (int X = 0; X < Picture->Width(); ++X)
                    if (Picture->Canvas()->Pixels(X, Y) == Mark)
                        Bounds = Rect(std::min(Bounds.Left, X), std::min(Bounds.Top, Y), std::max(Bounds.Right, X + 1),
                                      std::max(Bounds.Bottom, Y + 1));
            return Bounds;
        };
        const TPoint Centred{Thumb.Left + (Thumb.Width() - Side) / 2, Thumb.Top + (Thumb.Height() - Side) / 2};
        const TRect Resting = Rect(Centred.X, Centred.Y, Centred.X + Side, Centred.Y + Side);
        for (const TBitmapPtr& Picture : {ScreenImage(Bar->Handle()), PrintImage(Bar->Handle())})
            EXPECT_EQ(MarkedIn(Picture.get()), Resting);
        const TPoint Middle{(Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2};
        Fixture.Mouse(WM_LBUTTONDOWN, Middle.X, Middle.Y);
        ASSERT_EQ(Bar->PartState(spSlider), 2);
        for (const TBitmapPtr& Picture : {ScreenImage(Bar->Handle()), PrintImage(Bar->Handle())})
            EXPECT_EQ(MarkedIn(Picture.get()),
                      Rect(Centred.X + 1, Centred.Y + 1, Centred.X + Side + 1, Centred.Y + Side + 1));
        Fixture.Mouse(WM_LBUTTONUP, Middle.X, Middle.Y);
        EXPECT_EQ(MarkedIn(PrintImage(Bar->Handle()).get()), Resting);
    }
}

namespace {
// The lower arrow and the track below the thumb of the fixture's bar, with the height a press
// takes each at.
struct THeldPart {
    const char* Name;
    int Y;
    TkScrollPart Part;
};

std::vector<THeldPart> HeldParts()
{
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    return {{"arrow", 132 - Arrow / 2, spBtn2}, {"track", 80, spBar2}};
}

// Long enough, and a page of one, for a held part to step many times.
void MakeLong(TkScrollBar* Bar)
{
    Bar->SetMax(10000);
    Bar->SetLargeChange(1);
}
}  // namespace

// A held arrow or track waits half a second for its first repeat, then repeats every 50 ms
// until the real pointer lets go.
TEST(kScrollBar, AHeldArrowOrTrackRepeatsFasterAfterItsFirstRepeat)
{
    for (const THeldPart& C : HeldParts()) {
        SCOPED_TRACE(C.Name);
        TScrollSkin Skin;
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        MakeLong(Bar);
        PressAt(Bar->Handle(), POINT{10, C.Y});
        ASSERT_TRUE(PumpUntil([&] { return Bar->PartState(C.Part) == 2; }, 3000));
        ASSERT_NE(Bar->RepeatTimer(), nullptr);
        EXPECT_EQ(Bar->RepeatTimer()->Interval(), 500u);
        EXPECT_TRUE(PumpUntil([&] { return Bar->RepeatTimer() && Bar->RepeatTimer()->Interval() == 50; }, 3000));
        const int Reached = Bar->Position();
        EXPECT_TRUE(PumpUntil([&] { return Bar->Position() >= Reached + 3; }, 3000));
        ReleaseButton();
        EXPECT_TRUE(PumpUntil([&] { return Bar->RepeatTimer() == nullptr; }, 3000));
    }
}

// With the real pointer: a held arrow or track slid off the bar shows unpressed, and brought
// back before its release is pressed again and steps on, as the platform's bar does; the
// release ends the repeat.
TEST(kScrollBar, AHeldArrowOrTrackSlidOffAndBackStepsOn)
{
    for (const THeldPart& C : HeldParts()) {
        SCOPED_TRACE(C.Name);
        TScrollSkin Skin;
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        MakeLong(Bar);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const POINT On{10, C.Y};
        MoveTo(Bar->Handle(), On);
        TakeThePointer();
        PressAt(Bar->Handle(), On);
        ASSERT_TRUE(PumpUntil([&] { return Bar->Position() >= 2; }, 3000));
        MoveTo(Bar->Handle(), {70, C.Y});
        TakeThePointer();
        EXPECT_NE(Bar->PartState(C.Part), 2);
        MoveTo(Bar->Handle(), On);
        TakeThePointer();
        EXPECT_EQ(Bar->PartState(C.Part), 2);
        const int Reached = Bar->Position();
        EXPECT_TRUE(PumpUntil([&] { return Bar->Position() >= Reached + 3; }, 3000));
        ReleaseButton();
        EXPECT_TRUE(PumpUntil([&] { return Bar->RepeatTimer() == nullptr; }, 3000));
        EXPECT_NE(Bar->PartState(C.Part), 2);
        RestAway();
    }
}

TEST(kScrollBar, HintsHeldByAPressComeBackOnCaptureLossAndDestruction)
{
    TScrollSkin Skin;
    for (const bool Destroy : {false, true}) {
        SCOPED_TRACE(Destroy);
        auto Fixture = std::make_unique<TScrollBarOnForm>();
        TkScrollBar* Bar = Fixture->Bar;
        const int Thumb = GetSystemMetrics(SM_CYVSCROLL) + 7;
        // A press on the thumb holds the mouse and the hints.
        Fixture->Mouse(WM_LBUTTONDOWN, 10, Thumb);
        EXPECT_EQ(Bar->PartState(spSlider), 2);
        EXPECT_FALSE(Application->ShowHint());
        if (Destroy) {
            Bar->Free();
        } else {
            ASSERT_EQ(GetCapture(), Bar->Handle());
            SetCapture(Fixture->Form->Handle());
            ReleaseCapture();
        }
        EXPECT_TRUE(Application->ShowHint());
    }
}

TEST(kScrollBar, ADisabledSkinnedBarShowsItsThumbInTheMiddleBlended)
{
    TScrollSkin Skin;
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    Bar->SetEnabled(false);
    Pump();
    EXPECT_EQ(scrollmodel::SliderCenter(Bar->Shape(), Bar->ScrollInfo(), Bar->CurPos()), Bar->Height() / 2);
    // The slider's colour, half blended with the background under the bar.
    const TColor Thumb = Fixture.Shown(10, Bar->Height() / 2);
    EXPECT_NE(Thumb, TScrollSkin::Normal(Slider));
    EXPECT_NE(Thumb, TScrollSkin::Normal(Bar2));
}

TEST(kScrollBar, DraggingTheThumbTracksThenSetsThePosition)
{
    TScrollSkin Skin;
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    const TkScrollShape S = Bar->Shape();
    const int Start = scrollmodel::SliderCenter(S, Bar->ScrollInfo(), 0);
    // Grabbed at its centre and moved to where position 50 lies.
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Start);
    ASSERT_EQ(Bar->PartState(spSlider), 2);
    const int Half = scrollmodel::SliderCenter(S, Bar->ScrollInfo(), 50);
    Fixture.HoverAt(10, Half);
    EXPECT_EQ(Bar->CurPos(), 50);
    EXPECT_EQ(Bar->ScrollInfo().TrackPos, 50);
    ASSERT_FALSE(Fixture.Scrolls.empty());
    EXPECT_EQ(Fixture.Scrolls.back().Code, scTrack);
    EXPECT_EQ(Fixture.Scrolls.back().Pos, 50);
    Fixture.Mouse(WM_LBUTTONUP, 10, Half);
    ASSERT_GE(Fixture.Scrolls.size(), 2u);
    EXPECT_EQ(Fixture.Scrolls[Fixture.Scrolls.size() - 2].Code, scPosition);
    EXPECT_EQ(Fixture.Scrolls.back().Code, scEndScroll);
    EXPECT_EQ(Bar->Position(), 50);
    EXPECT_EQ(Bar->PartState(spSlider), 1);
}

TEST(kScrollBar, AnArrowReleasedOffItselfIsNormalAgainAndTheNextPressSteps)
{
    TScrollSkin Skin;
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    Bar->SetPosition(50);
    const int Top = GetSystemMetrics(SM_CYVSCROLL) / 2;
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Top);
    ASSERT_EQ(Bar->PartState(spBtn1), 2);
    EXPECT_EQ(Bar->Position(), 49);
    // Released over the track: the arrow leaves its pressed look.
    Fixture.Mouse(WM_LBUTTONUP, 10, 80);
    EXPECT_EQ(Bar->PartState(spBtn1), 0);
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Top);
    EXPECT_EQ(Bar->Position(), 48);
    Fixture.Mouse(WM_LBUTTONUP, 10, Top);
}

namespace {
// A panel beside the bar that records the scroll messages it receives.
struct TLinkedPanel {
    explicit TLinkedPanel(TForm* Form) : Panel(New<TPanel>(Form))
    {
        Panel->SetBounds(40, 10, 60, 132);
        Panel->SetParent(Form);
        auto Own = Panel->WindowProc;
        Panel->WindowProc = [this, Own](TMessage& Message) {
            if (Message.Msg == WM_VSCROLL)
                Heard.push_back(Message);
            Own(Message);
        };
    }
    TPanel* Panel;
    std::vector<TMessage> Heard;
};
}

TEST(kScrollBar, ALinkedControlTakesTheScrollMessagesInTheBarsPlace)
{
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    TLinkedPanel Linked(Fixture.Form);
    Bar->SetLinkedControl(Linked.Panel);
    auto ScrollFromForm = [&] {
        SendMessageA(Fixture.Form->Handle(), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(Bar->Handle()));
    };
    // Linked without SendToLinked, the bar scrolls as before.
    ScrollFromForm();
    EXPECT_EQ(Bar->Position(), 1);
    Bar->SetSendToLinked(true);
    Fixture.Scrolls.clear();
    ScrollFromForm();
    EXPECT_EQ(Bar->Position(), 1);
    EXPECT_TRUE(Fixture.Scrolls.empty());

    {
        // Skinned, the bar's own step goes to the linked control too.
        TScrollSkin Skin;
        Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), Skin.Param());
        ASSERT_TRUE(Bar->IsSkinActive());
        const int Bottom = 132 - GetSystemMetrics(SM_CYVSCROLL) / 2;
        Fixture.Mouse(WM_LBUTTONDOWN, 10, Bottom);
        Fixture.Mouse(WM_LBUTTONUP, 10, Bottom);
        ASSERT_GE(Linked.Heard.size(), 2u);
        EXPECT_EQ(LOWORD(Linked.Heard.front().WParam), SB_LINEDOWN);
        EXPECT_EQ(Linked.Heard.front().LParam, 0) << "as from the linked control's own bar";
        EXPECT_EQ(LOWORD(Linked.Heard.back().WParam), SB_ENDSCROLL);
        EXPECT_EQ(Bar->Position(), 1);
        EXPECT_TRUE(Fixture.Scrolls.empty());

        // Disabled beside an enabled linked control, the bar shows no thumb.
        Bar->SetEnabled(false);
        Pump();
        const int Middle = Bar->Height() / 2;
        EXPECT_EQ(Fixture.Shown(10, Middle), Fixture.Shown(10, Middle + 20));
        // Over a linked control with no image of its own, the bar takes that control's colour
        // blended in: the track leans from its own colour to the panel's.
        Linked.Panel->SetColor(TColor(RGB(0, 0, 250)));
        Bar->Invalidate();
        Pump();
        const TColor Track = Fixture.Shown(10, Middle + 20);
        const TColor Own = TScrollSkin::Normal(Bar2);
        EXPECT_LT(GetRValue(Track), GetRValue(Own)) << std::hex << Track;
        EXPECT_GT(GetBValue(Track), GetBValue(Own)) << std::hex << Track;
        EXPECT_GT(GetRValue(Track), 0) << std::hex << Track;
        Bar->SetEnabled(true);
        Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin.Param());
    }

    Linked.Panel->Free();
    EXPECT_EQ(Bar->LinkedControl(), nullptr);
    ScrollFromForm();
    EXPECT_EQ(Bar->Position(), 2);
}

TEST(kScrollBar, ALinkedScrollBoxScrollsWithTheSkinnedBar)
{
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    auto* Box = New<TScrollBox>(Fixture.Form);
    Box->SetBounds(40, 10, 60, 132);
    Box->SetParent(Fixture.Form);
    auto* Tall = New<TPanel>(Box);
    Tall->SetBounds(0, 0, 40, 600);
    Tall->SetParent(Box);
    Bar->SetLinkedControl(Box);
    Bar->SetSendToLinked(true);
    TScrollSkin Skin;
    Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), Skin.Param());
    ASSERT_TRUE(Bar->IsSkinActive());
    ASSERT_EQ(Box->VertScrollBar()->Position(), 0);
    const int Bottom = 132 - GetSystemMetrics(SM_CYVSCROLL) / 2;
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Bottom);
    Fixture.Mouse(WM_LBUTTONUP, 10, Bottom);
    EXPECT_GT(Box->VertScrollBar()->Position(), 0) << "the bar's step scrolls the linked box";
    EXPECT_EQ(Bar->Position(), 0) << "the bar's own position stays";
    Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin.Param());
}

// Every press holds the mouse, so its release comes to the bar wherever it happens. A press
// that loses the mouse before then (another window takes it, a mode is cancelled, the bar
// is disabled or its skin goes) ends as a release away from the bar: nothing stays
// pressed, no timer goes on stepping, the scroll ends and the hints come back.
TEST(kScrollBar, APressThatLosesTheMouseEndsAsAReleaseAwayFromTheBarWould)
{
    enum THow { hwReleasedOutside, hwCancelMode, hwCaptureTaken, hwDisabled, hwSkinRemoved };
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    struct TPress {
        const char* Name;
        int Y;
        TkScrollPart Part;
    };
    const TPress Presses[] = {{"arrow", 132 - Arrow / 2, spBtn2},
                              {"track", 80, spBar2},
                              {"thumb", Arrow + 7, spSlider}};
    const THow Hows[] = {hwReleasedOutside, hwCancelMode, hwCaptureTaken, hwDisabled, hwSkinRemoved};
    for (const TPress& Press : Presses)
        for (const THow How : Hows) {
            SCOPED_TRACE(testing::Message() << Press.Name << " " << How);
            auto Skin = std::make_unique<TScrollSkin>();
            TScrollBarOnForm F;
            TkScrollBar* Bar = F.Bar;
            F.Mouse(WM_LBUTTONDOWN, 10, Press.Y);
            ASSERT_EQ(Bar->PartState(Press.Part), 2);
            EXPECT_EQ(GetCapture(), Bar->Handle());
            const int Pressed = Bar->Position();
            switch (How) {
            case hwReleasedOutside: SendMessageA(GetCapture(), WM_LBUTTONUP, 0, MAKELPARAM(60, Press.Y)); break;
            case hwCancelMode: SendMessageA(Bar->Handle(), WM_CANCELMODE, 0, 0); break;
            case hwCaptureTaken: SetCapture(F.Form->Handle()); break;
            case hwDisabled: Bar->SetEnabled(false); break;
            case hwSkinRemoved:
                Skin->Manager->SkinData()->Active = false;
                Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin->Param());
                break;
            }
            ReleaseCapture();
            Pump();
            EXPECT_NE(Bar->PartState(Press.Part), 2);
            EXPECT_EQ(Bar->RepeatTimer(), nullptr);
            EXPECT_TRUE(Application->ShowHint());
            ASSERT_FALSE(F.Scrolls.empty());
            EXPECT_EQ(F.Scrolls.back().Code, scEndScroll);
            EXPECT_EQ(Bar->Position(), Pressed);
        }
}

// With the real pointer: an arrow pressed whose mouse another window takes, that the focus
// leaves or that is slid off the bar steps once, at the press, shows unpressed and gives
// the hints back; the next click steps once more.
TEST(kScrollBar, AnArrowPressEndedWithoutItsReleaseByTheRealPointerStepsOnce)
{
    TScrollSkin Skin;
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    const POINT OnArrow{10, 132 - GetSystemMetrics(SM_CYVSCROLL) / 2};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Bar->SetPosition(50);
        Second.PressAndEnd(How, Bar->Handle(), OnArrow, {60, OnArrow.y});
        EXPECT_EQ(Bar->Position(), 51);
        EXPECT_NE(Bar->PartState(spBtn2), 2);
        EXPECT_EQ(Bar->RepeatTimer(), nullptr);
        EXPECT_TRUE(Application->ShowHint());
        ClickAt(Bar->Handle(), OnArrow);
        EXPECT_EQ(Bar->Position(), 52);
    }
}

// A scroll its press makes, or the focus's coming at the press (OnEnter), may disable or hide a
// panel holding the bar, or its form: the press ends as if the bar itself were cut, with no step
// or repeat after the cut.
TEST(kScrollBar, APressWhoseScrollCutsItsPanelOrFormLeavesTheMouseFree)
{
    TScrollSkin Skin;
    const int A = GetSystemMetrics(SM_CYVSCROLL);
    for (const bool ByEnter : {false, true})
        for (const bool CutsForm : {false, true})
            for (const TPressCut Cut : PressCutsFor(CutsForm)) {
                SCOPED_TRACE(testing::Message() << (CutsForm ? "the form " : "the outer panel ") << PressCutName(Cut)
                                                << (ByEnter ? " by OnEnter" : " by OnScroll"));
                TScrollBarOnForm Fixture;
                TkScrollBar* Bar = Fixture.Bar;
                auto* Outer = Place<TPanel>(Fixture.Form, 0, 0, 60, 150);
                auto* Inner = Place<TPanel>(Outer, 2, 2, 56, 146);
                auto* Other = Place<TButton>(Fixture.Form, 65, 10, 50, 25);
                Bar->SetParent(Inner);
                Bar->SetPosition(50);
                TControl* CutOne = CutsForm ? static_cast<TControl*>(Fixture.Form) : Outer;
                int Steps = 0;
                Bar->OnScroll = [&](TObject*, TScrollCode Code, int&) {
                    if (Code == scLineDown && ++Steps == 1 && !ByEnter)
                        CutPress(CutOne, Cut);
                };
                if (ByEnter) {
                    // The focus elsewhere: the press brings it to the bar.
                    Other->SetFocus();
                    Bar->OnEnter = [&](TObject*) { CutPress(CutOne, Cut); };
                }
                ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
                PressAt(Bar->Handle(), {10, 132 - A / 2});
                HoldPastTheFirstRepeat();
                EXPECT_EQ(GetCapture(), nullptr) << "held";
                EXPECT_EQ(Bar->RepeatTimer(), nullptr) << "held";
                ReleaseButton();
                Pump();
                EXPECT_EQ(Steps, ByEnter ? 0 : 1);
                EXPECT_EQ(Bar->Position(), ByEnter ? 50 : 51);
                EXPECT_TRUE(Application->ShowHint());
            }
    RestAway();
}

// The program may disable or hide the bar from a scroll its press makes (at the end of the
// range, say), the first or a repeat, or from the focus's coming at the press (OnEnter): the
// press ends with it at once, no step or repeat follows, the bar back again shows no part
// pressed, and the form's other controls take the next click.
TEST(kScrollBar, APressWhoseScrollDisablesOrHidesTheBarLeavesTheMouseFree)
{
    TScrollSkin Skin;
    const int A = GetSystemMetrics(SM_CYVSCROLL);
    struct TCase {
        const char* Part;
        int Position;
        POINT At;
        // The scroll that disables or hides the bar; 0: OnEnter does.
        int Cutting;
        bool Hides;
    };
    const TCase Cases[] = {
        {"arrow", 50, {10, 132 - A / 2}, 1, false},
        {"track", 0, {10, 100}, 1, false},
        {"thumb", 0, {10, A + 7}, 1, false},
        {"arrow, a repeat", 50, {10, 132 - A / 2}, 3, false},
        {"track, a repeat", 0, {10, 128 - A}, 3, false},
        {"arrow, hidden", 50, {10, 132 - A / 2}, 1, true},
        {"track, hidden", 0, {10, 100}, 1, true},
        {"thumb, hidden", 0, {10, A + 7}, 1, true},
        {"arrow, hidden at a repeat", 50, {10, 132 - A / 2}, 3, true},
        {"track, hidden at a repeat", 0, {10, 128 - A}, 3, true},
        {"arrow, OnEnter disables", 50, {10, 132 - A / 2}, 0, false},
        {"arrow, OnEnter hides", 50, {10, 132 - A / 2}, 0, true},
        {"thumb, OnEnter hides", 0, {10, A + 7}, 0, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Part);
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        auto* Other = Place<TButton>(Fixture.Form, 50, 10, 60, 25);
        int Clicks = 0;
        Other->OnClick = [&](TObject*) { ++Clicks; };
        Bar->SetLargeChange(1);
        Bar->SetPosition(C.Position);
        int Scrolls = 0;
        int Steps = 0;
        const auto CutBar = [&] { DisableOrHide(Bar, C.Hides); };
        Bar->OnScroll = [&](TObject*, TScrollCode Code, int&) {
            if (Code == scLineUp || Code == scLineDown || Code == scPageUp || Code == scPageDown || Code == scTrack)
                ++Steps;
            if (++Scrolls == C.Cutting)
                CutBar();
        };
        if (C.Cutting == 0) {
            // The focus elsewhere: the press brings it to the bar.
            Other->SetFocus();
            Bar->OnEnter = [&](TObject*) { CutBar(); };
        }
        const auto Cut = [&] { return C.Hides ? !Bar->Visible() : !Bar->Enabled(); };
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        PressAt(Bar->Handle(), C.At);
        EXPECT_TRUE(PumpUntil(Cut, 3000));
        const int StepsAtCut = Steps;
        if (C.Cutting == 0) {
            EXPECT_EQ(Steps, 0) << "held";
        }
        EXPECT_NE(GetCapture(), Bar->Handle()) << "held";
        EXPECT_EQ(Bar->RepeatTimer(), nullptr) << "held";
        ReleaseButton();
        Pump();
        EXPECT_EQ(Steps, StepsAtCut);
        EXPECT_NE(GetCapture(), Bar->Handle());
        EXPECT_EQ(Bar->RepeatTimer(), nullptr);
        EXPECT_TRUE(Application->ShowHint());
        Bar->OnScroll = nullptr;
        Bar->OnEnter = nullptr;
        BackAgainWithThePointerAway(Bar);
        for (TkScrollPart Part : {spBtn1, spBtn2, spSlider, spBar1, spBar2})
            EXPECT_NE(Bar->PartState(Part), 2) << "part " << int(Part);
        EXPECT_TRUE(ShowsItsCurrentLook(Bar));
        ClickAt(Other->Handle(), {30, 12});
        EXPECT_EQ(Clicks, 1);
    }
}

// The real pointer lights, presses and pages on the part it is on, on a form laid out either way.
TEST(kScrollBar, ThePointerWorksThePartItIsOnInEitherLayout)
{
    TScrollSkin Skin;
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        if (Mirrored)
            LayOutWindowRightToLeft(Fixture.Form->Handle());
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        RestAt(Bar->Handle(), {10, Arrow / 2});
        EXPECT_EQ(Bar->PartState(spBtn1), 1);
        const POINT OnSecond{10, 132 - Arrow / 2};
        PressAt(Bar->Handle(), OnSecond);
        EXPECT_EQ(Bar->PartState(spBtn2), 2);
        ReleaseButton();
        EXPECT_EQ(Bar->Position(), 1);
        Fixture.Scrolls.clear();
        ClickAt(Bar->Handle(), {10, 80});
        ASSERT_FALSE(Fixture.Scrolls.empty());
        EXPECT_EQ(Fixture.Scrolls.front().Code, scPageDown);
        RestAway();
    }
}

// The skinned bar keeps the platform bar's keys: each scrolls it as it scrolls the plain bar,
// with the toolkit's steps, and none moves the focus away.
TEST(kScrollBar, ASkinnedBarAnswersTheKeysAsThePlatformsBarDoes)
{
    struct TResult {
        int Position;
        bool Focused;
        std::vector<std::pair<TScrollCode, int>> Scrolls;
    };
    const uint16_t Keys[] = {VK_DOWN, VK_RIGHT, VK_UP, VK_LEFT, VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_SPACE};
    auto Run = [&Keys](bool Skinned) {
        std::unique_ptr<TScrollSkin> Skin;
        if (Skinned)
            Skin = std::make_unique<TScrollSkin>();
        TScrollBarOnForm F;
        TkScrollBar* Bar = F.Bar;
        // A neighbour the focus could go to.
        Place<TScrollBar>(F.Form, 60, 10, 20, 100);
        EXPECT_EQ(Bar->IsSkinActive(), Skinned);
        Bar->SetPageSize(10);
        Bar->SetSmallChange(2);
        Bar->SetLargeChange(20);
        std::vector<TResult> Results;
        for (const uint16_t Key : Keys) {
            Bar->SetPosition(50);
            Bar->SetFocus();
            Pump();
            F.Scrolls.clear();
            PressKey(Bar->Handle(), Key);
            TResult Result{Bar->Position(), Bar->Focused(), {}};
            for (const auto& Scroll : F.Scrolls)
                Result.Scrolls.emplace_back(Scroll.Code, Scroll.Pos);
            Results.push_back(Result);
        }
        return Results;
    };
    const std::vector<TResult> Plain = Run(false);
    const std::vector<TResult> Skinned = Run(true);
    for (size_t I = 0; I < std::size(Keys); ++I) {
        SCOPED_TRACE(Keys[I]);
        EXPECT_EQ(Skinned[I].Position, Plain[I].Position);
        EXPECT_TRUE(Skinned[I].Focused);
        EXPECT_EQ(Skinned[I].Scrolls, Plain[I].Scrolls);
    }
}

// Printed whole or only its client, the skinned bar shows what it paints on the screen.
TEST(kScrollBar, ASkinnedBarPrintsWhatItShows)
{
    TScrollSkin Skin;
    TScrollBarOnForm F;
    TkScrollBar* Bar = F.Bar;
    Bar->SetPosition(50);
    TBitmapPtr Shown = ScreenImage(Bar->Handle());
    for (const UINT Msg : {UINT(WM_PRINT), UINT(WM_PRINTCLIENT)}) {
        SCOPED_TRACE(Msg);
        TBitmapPtr Printed(CreateBmp24(Bar->Width(), Bar->Height()));
        Printed->Canvas()->Brush()->SetColor(clFuchsia);
        Printed->Canvas()->FillRect({0, 0, Bar->Width(), Bar->Height()});
        SendMessageA(Bar->Handle(), Msg, reinterpret_cast<WPARAM>(Printed->Canvas()->Handle()), PRF_CLIENT);
        EXPECT_TRUE(SamePixels(Printed.get(), Shown.get()));
    }
}

// A skin that comes after the bar has its window (as a skin chosen while the program runs
// does) finds the bar's range, page and position in its own copy: the thumb shows where
// Position is, and a step goes on from there.
TEST(kScrollBar, ABarSkinnedAfterItsWindowWasMadeKeepsItsRangeAndPosition)
{
    TScrollBarOnForm F;
    TkScrollBar* Bar = F.Bar;
    Bar->SetPageSize(10);
    Bar->SetPosition(30);
    TScrollSkin Skin;
    Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), Skin.Param());
    Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), Skin.Param());
    ASSERT_TRUE(Bar->IsSkinActive());
    EXPECT_EQ(Bar->ScrollInfo().Min, 0);
    EXPECT_EQ(Bar->ScrollInfo().Max, 100);
    EXPECT_EQ(Bar->ScrollInfo().Page, 10);
    EXPECT_EQ(Bar->ScrollInfo().Pos, 30);
    EXPECT_EQ(Bar->CurPos(), 30);
    const TkScrollInfo Given{.Min = 0, .Max = 100, .Page = 10, .Pos = 30};
    const TRect Thumb = scrollmodel::SliderRect(Bar->Shape(), Given, 30);
    EXPECT_EQ(F.Shown(10, (Thumb.Top + Thumb.Bottom) / 2), TScrollSkin::Normal(Slider));
    Bar->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin.Param());
}

// A bar whose window was made anew while the skin was on, the skin switched off before the
// bar painted, is the platform's bar again: the real pointer steps it as it steps a plain bar.
TEST(kScrollBar, ABarWhoseSkinWentBeforeItPaintedStepsAsAPlainBar)
{
    const struct {
        const char* What;
        void (*MadeAnew)(TScrollBarOnForm& F);
    } Cases[] = {
        {"its section given up", [](TScrollBarOnForm& F) { F.Bar->SkinData()->SetSkinSection("NOSUCHSECTION"); }},
        {"its form made again while hidden",
         [](TScrollBarOnForm& F) {
             F.Form->Hide();
             F.Form->RecreateWnd();
             F.Form->HandleNeeded();
             F.Bar->HandleNeeded();
         }},
        {"its window made again while its form is hidden",
         [](TScrollBarOnForm& F) {
             F.Form->Hide();
             F.Bar->RecreateWnd();
             F.Bar->HandleNeeded();
         }},
    };
    const POINT OnArrow{10, 132 - GetSystemMetrics(SM_CYVSCROLL) / 2};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TScrollSkin Skin;
        TScrollBarOnForm F;
        TkScrollBar* Bar = F.Bar;
        Bar->SetSmallChange(5);
        ASSERT_TRUE(Bar->IsSkinActive());
        Case.MadeAnew(F);
        Skin.Manager->SetActive(false);
        ASSERT_FALSE(Bar->IsSkinActive());
        F.Form->Show();
        Pump();
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        ClickAt(Bar->Handle(), OnArrow);
        EXPECT_EQ(Bar->Position(), 5);
        EXPECT_EQ(GetScrollPos(Bar->Handle(), SB_CTL), 5);
        EXPECT_TRUE(!F.Scrolls.empty() && F.Scrolls.front().Code == scLineDown);
        // The pointer leaves: a bar placed here next would start hot.
        RestAway();
    }
}

// The tracks show hot while the bar is the active control: they change as the focus comes
// and goes, without waiting for some other paint.
TEST(kScrollBar, TheTracksFollowTheFocusAtOnce)
{
    TScrollSkin Skin;
    TScrollBarOnForm F;
    TkScrollBar* Bar = F.Bar;
    auto* Other = Place<TScrollBar>(F.Form, 60, 10, 20, 100);
    // What the screen shows now, with no repaint asked for.
    auto OnScreen = [Bar](int X, int Y) {
        Pump();
        const TPoint P = Bar->ClientToScreen({X, Y});
        HDC Screen = GetDC(nullptr);
        const TColor Color = ::GetPixel(Screen, P.X, P.Y);
        ReleaseDC(nullptr, Screen);
        return Color;
    };
    Bar->SetFocus();
    EXPECT_EQ(OnScreen(10, 80), TScrollSkin::Hot(Bar2));
    Other->SetFocus();
    EXPECT_EQ(OnScreen(10, 80), TScrollSkin::Normal(Bar2));
    Bar->SetFocus();
    EXPECT_EQ(OnScreen(10, 80), TScrollSkin::Hot(Bar2));
}

// A track held under the mouse pages until the thumb reaches the mouse and stops there,
// for a range from 0 and for ranges that start above or below it.
TEST(kScrollBar, AHeldTrackStopsAtTheMouseWhateverTheRangesStart)
{
    struct TCase {
        int Min;
        int Max;
        int Mouse;  // the position under the mouse
        int Start;  // the thumb's position at the press
    };
    const TCase Cases[] = {
        {0, 100, 70, 0}, {40, 140, 110, 40}, {-100, 0, -30, -100}, {0, 100, 30, 90}, {-100, 0, -70, -10}};
    // The pointer goes back where it was: the next test's windows may stand under it.
    POINT Was{};
    GetCursorPos(&Was);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Min << ".." << C.Max << " from " << C.Start);
        TScrollSkin Skin;
        TScrollBarOnForm F;
        TkScrollBar* Bar = F.Bar;
        Bar->SetParams(C.Min, C.Min, C.Max);
        Bar->SetPageSize(10);
        Bar->SetLargeChange(10);
        Bar->SetPosition(C.Start);
        Pump();
        ASSERT_TRUE(Bar->IsSkinActive());
        const int Y = scrollmodel::SliderCenter(Bar->Shape(), Bar->ScrollInfo(), C.Mouse);
        MoveTo(Bar->Handle(), POINT{10, Y});
        F.Mouse(WM_LBUTTONDOWN, 10, Y);
        // The track the press is on is pressed; the other shows whether the bar is active.
        const bool Up = C.Mouse < C.Start;
        ASSERT_EQ(Bar->PartState(Up ? spBar1 : spBar2), 2);
        EXPECT_EQ(Bar->PartState(Up ? spBar2 : spBar1), Bar->SkinData()->ControlIsActive() ? 1 : 0);
        ASSERT_FALSE(F.Scrolls.empty());
        EXPECT_EQ(F.Scrolls.front().Code, Up ? scPageUp : scPageDown);
        // The repeat timer's ticks, without waiting for them.
        for (int Tick = 0; Tick < 40 && Bar->RepeatTimer(); ++Tick)
            Bar->RepeatTimer()->OnTimer(Bar->RepeatTimer());
        const int Reached = Bar->CurPos();
        EXPECT_EQ(Bar->RepeatTimer(), nullptr) << "the repeat goes on";
        F.Mouse(WM_LBUTTONUP, 10, Y);
        // A pixel of the bar stands for about one position: the mouse's may be one off.
        EXPECT_GE(Reached, Up ? C.Mouse - 10 : C.Mouse - 1) << "stopped short of the mouse or ran past it";
        EXPECT_LE(Reached, Up ? C.Mouse + 1 : C.Mouse + 10) << "ran past the mouse or stopped short of it";
    }
    SetCursorPos(Was.x, Was.y);
}

// Every print of the skinned bar gives what the screen shows: still, scrolled, an arrow hot
// and pressed, disabled, the bar focused, horizontal, horizontal right to left, and its thumb
// dragged by the real pointer.
TEST(kScrollBar, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TScrollBarOnForm&)> Enter;
        bool Held = false;
    };
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    const auto Horizontal = [](TScrollBarOnForm& F) {
        F.Bar->SetKind(sbHorizontal);
        F.Bar->SetBounds(10, 10, 100, 20);
    };
    const TCase Cases[] = {
        {"still", [](TScrollBarOnForm&) {}},
        {"scrolled", [](TScrollBarOnForm& F) { F.Bar->SetPosition(60); }},
        {"an arrow hot", [&](TScrollBarOnForm& F) { F.HoverAt(10, Arrow / 2); }},
        {"an arrow pressed", [&](TScrollBarOnForm& F) { F.Mouse(WM_LBUTTONDOWN, 10, 132 - Arrow / 2); }},
        {"disabled", [](TScrollBarOnForm& F) { F.Bar->SetEnabled(false); }},
        {"focused", [](TScrollBarOnForm& F) { F.Bar->SetFocus(); }},
        {"horizontal", Horizontal},
        {"horizontal right to left",
         [&](TScrollBarOnForm& F) {
             Horizontal(F);
             F.Bar->SetPosition(30);
             F.Bar->SetBiDiMode(bdRightToLeft);
         }},
        {"horizontal on a mirrored form",
         [&](TScrollBarOnForm& F) {
             Horizontal(F);
             F.Bar->SetPosition(30);
             skinprint::LayOutRightToLeft(F.Bar);
         }},
        {"its thumb dragged by the pointer",
         [&](TScrollBarOnForm& F) {
             BringToFront(F.Form->Handle());
             PressAt(F.Bar->Handle(), {10, Arrow + Arrow / 2});
             Pump();
             MoveTo(F.Bar->Handle(), {10, Arrow + Arrow / 2 + 20});
             Pump();
         },
         true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(skinprint::ScrollBarSections());
        TScrollBarOnForm Fixture;
        C.Enter(Fixture);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Bar) + skinprint::PrintsThroughOthersDiffer(Fixture.Bar),
                  "");
        if (C.Held)
            ReleaseButton();
        Fixture.Mouse(WM_LBUTTONUP, 10, 132 - Arrow / 2);
    }
}

// A caller's OnScroll, OnChange, OnMouseUp or OnEnter may free the bar, or its form, in the
// middle of a press, a key, a repeat, a scroll the form hands on or the focus's coming (also
// with a press): the bar is touched no more, and the hints it held come back.
TEST(kScrollBar, AHandlerThatFreesTheBarOrItsFormIsTheLastToTouchIt)
{
    enum TEvent { evScroll, evChange, evMouseUp, evEnter };
    enum TWay { wyFormsScroll, wyArrow, wyTrack, wyThumbReleased, wyKey, wyRepeat, wyFocus, wyPressFocuses };
    struct TCase {
        TWay Way;
        TEvent Event;
    };
    const TCase Cases[] = {
        {wyFormsScroll, evScroll},   {wyFormsScroll, evChange},    {wyArrow, evScroll}, {wyArrow, evChange},
        {wyArrow, evMouseUp},        {wyTrack, evScroll},          {wyTrack, evChange}, {wyTrack, evMouseUp},
        {wyThumbReleased, evScroll}, {wyThumbReleased, evMouseUp}, {wyKey, evScroll},   {wyKey, evChange},
        {wyRepeat, evScroll},        {wyRepeat, evChange},         {wyFocus, evEnter},  {wyPressFocuses, evEnter},
    };
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    for (const bool WithForm : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(testing::Message() << "way " << C.Way << ", event " << C.Event << (WithForm ? ", form" : ""));
            // The form hands the platform bar's scroll on; every other way is the skinned bar's.
            std::optional<TScrollSkin> Skin;
            if (C.Way != wyFormsScroll)
                Skin.emplace();
            TForm* Form = MakeForm(120, 160);
            auto* Bar = Place<TkScrollBar>(Form, 10, 10, 20, 132);
            Bar->SetKind(sbVertical);
            Bar->SetBounds(10, 10, 20, 132);
            Bar->SetMax(100);
            Bar->SetPosition(50);
            Form->Show();
            Pump();
            Application->SetShowHint(true);
            ASSERT_EQ(Bar->IsSkinActive(), C.Way != wyFormsScroll);
            const HWND Wnd = Bar->Handle();
            const int Thumb = scrollmodel::SliderCenter(Bar->Shape(), Bar->ScrollInfo(), 50);
            // A press that frees nothing comes first where the handler is meant for what follows.
            if (C.Way == wyThumbReleased)
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, Thumb));
            if (C.Way == wyRepeat)
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 132 - Arrow / 2));
            if (C.Way == wyFocus || C.Way == wyPressFocuses) {
                Place<TButton>(Form, 40, 10, 60, 25)->SetFocus();
                Pump();
            }
            const auto Frees = WithForm ? std::function<void()>(FreeingHandler(Bar, Form))
                                        : std::function<void()>(FreeingHandler(Bar));
            switch (C.Event) {
            case evScroll: Bar->OnScroll = [Frees](TObject*, TScrollCode, int&) { Frees(); }; break;
            case evChange: Bar->OnChange = [Frees](TObject*) { Frees(); }; break;
            case evMouseUp: Bar->OnMouseUp = [Frees](auto&&...) { Frees(); }; break;
            case evEnter: Bar->OnEnter = [Frees](TObject*) { Frees(); }; break;
            }
            {
                // The freed bar keeps its fields, as in the program: the toolkit's step after
                // the handler then writes the position it took.
                TFreedMemoryWatch Watch(fmKeepContents);
                switch (C.Way) {
                case wyFormsScroll:
                    SendMessageA(Form->Handle(), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(Wnd));
                    break;
                case wyArrow:
                case wyPressFocuses:
                case wyTrack: {
                    const int Y = C.Way == wyTrack ? 100 : 132 - Arrow / 2;
                    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, Y));
                    if (IsWindow(Wnd))
                        SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(10, Y));
                    break;
                }
                case wyThumbReleased: SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 80)); break;
                case wyKey: SendMessageA(Wnd, WM_KEYDOWN, VK_DOWN, 1); break;
                case wyRepeat: Bar->RepeatTimer()->OnTimer(Bar->RepeatTimer()); break;
                case wyFocus: SetFocus(Wnd); break;
                }
                Pump();
            }
            EXPECT_EQ(Bar, nullptr);
            EXPECT_TRUE(Application->ShowHint());
            if (Form)
                Form->Free();
            ReleaseCapture();
        }
}

// A bar given another manager takes its window anew for the skin, and the parent hears of
// the new window: its handling is the caller's code, which may free the bar or its form. The
// silent exception that ends the making reaches the caller that gave the manager.
TEST(kScrollBar, ABarFreedWhileItsWindowIsMadeForANewManagerEndsTheChange)
{
    for (const bool FreesTheForm : {false, true}) {
        SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the bar");
        TScrollSkin Skin;
        std::unique_ptr<TkSkinManager, TObjectDeleter> Other(New<TkSkinManager>(nullptr));
        TForm* Form = MakeForm(120, 160);
        auto* Bar = Place<TkScrollBar>(Form, 10, 10, 20, 132);
        Bar->SetKind(sbVertical);
        Form->Show();
        Pump();
        ASSERT_TRUE(Bar->IsSkinActive());
        int Handled = 0;
        FreeAtTheNextChildsMaking(Handled, Bar, Form, FreesTheForm);
        {
            TFreedMemoryWatch Watch;
            EXPECT_THROW(Bar->SkinData()->SetSkinManager(Other.get()), EAbort);
            Pump();
        }
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(Bar, nullptr);
        EXPECT_EQ(Form == nullptr, FreesTheForm);
        FreeAndNil(Form);
    }
}

// A thumb dragged with the real pointer and let go at once, before the drag's next tick,
// stays where it was let go: on ranges from 0, wide and not starting at 0, and on a
// horizontal bar of a mirrored form.
TEST(kScrollBar, AThumbLetGoRightAfterAQuickDragStaysWhereItWasLetGo)
{
    struct TCase {
        const char* Name;
        int Min;
        int Max;
        bool Mirrored;
    };
    const TCase Cases[] = {
        {"0..100", 0, 100, false},
        {"0..200000", 0, 200000, false},
        {"40..140", 40, 140, false},
        {"horizontal, mirrored form", 0, 100, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScrollSkin Skin;
        TScrollBarOnForm F;
        TkScrollBar* Bar = F.Bar;
        if (C.Mirrored) {
            Skin.Manager->Sections().clear();
            for (const char* Name :
                 {"SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERH", "SCROLLBAR1H", "SCROLLBAR2H"}) {
                TkGeneralData Data;
                Data.ClassName = Name;
                Skin.Manager->Sections().push_back(Data);
            }
            Skin.Manager->UpdateCommonIndexes();
            Bar->SetKind(sbHorizontal);
            Bar->SetBounds(10, 10, 132, 20);
            LayOutWindowRightToLeft(F.Form->Handle());
        }
        Bar->SetParams(C.Min, C.Min, C.Max);
        Pump();
        ASSERT_TRUE(Bar->IsSkinActive());
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        const int Arrow = GetSystemMetrics(C.Mirrored ? SM_CXHSCROLL : SM_CYVSCROLL);
        const auto At = [&C](int Along) { return C.Mirrored ? POINT{Along, 10} : POINT{10, Along}; };
        const POINT From = At(Arrow + 7);
        const POINT To = At(132 - Arrow - 20);
        const int Expected =
            scrollmodel::ClampPos(Bar->ScrollInfo(),
                                  int64_t{C.Min} +
                                      scrollmodel::PosFromPoint(Bar->Shape(), Bar->ScrollInfo(), {To.x, To.y}) -
                                      scrollmodel::PosFromPoint(Bar->Shape(), Bar->ScrollInfo(), {From.x, From.y}));
        ASSERT_GT(Expected, C.Min + (C.Max - C.Min) / 2);
        DragAt(Bar->Handle(), From, To, [] {});
        Pump();
        EXPECT_EQ(Bar->Position(), Expected);
        EXPECT_EQ(Bar->CurPos(), Expected);
        ASSERT_FALSE(F.Scrolls.empty());
        EXPECT_EQ(F.Scrolls.back().Code, scEndScroll);
        RestAway();
    }
}

namespace {
// Every other pixel of a window as the screen shows it.
std::vector<TColor> ShownPixels(TWinControl* Control)
{
    TBitmapPtr Shown = ScreenImage(Control->Handle());
    std::vector<TColor> Pixels;
    for (int Y = 0; Y < Shown->Height(); Y += 2)
        for (int X = 0; X < Shown->Width(); X += 2)
            Pixels.push_back(Shown->Canvas()->Pixels(X, Y));
    return Pixels;
}

// The bounds of the pixels of one colour in a picture.
TRect BoundsOf(TBitmap* Picture, TColor Mark)
{
    TRect Bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int Y = 0; Y < Picture->Height(); ++Y)
        for (int X = 0; X < Picture->Width(); ++X)
            if (Picture->Canvas()->Pixels(X, Y) == Mark)
                Bounds = Rect(std::min(Bounds.Left, X), std::min(Bounds.Top, Y), std::max(Bounds.Right, X + 1),
                              std::max(Bounds.Bottom, Y + 1));
    return Bounds;
}
}

// A disabled skinned bar whose disabled look is changed while it is shown shows, and prints,
// what a bar made with that look shows.
TEST(kScrollBar, ADisabledLookChangedWhileShownShowsAsIfTheBarWasMadeWithIt)
{
    TScrollSkin Skin;
    EXPECT_EQ(TkScrollBar(nullptr).DisabledKind(), TkDisabledKind{dkBlended});
    auto Shown = [](TkDisabledKind Kind, bool WhileShown) {
        TScrollBarOnForm F;
        if (!WhileShown)
            F.Bar->SetDisabledKind(Kind);
        F.Bar->SetEnabled(false);
        Pump();
        ScreenImage(F.Bar->Handle());
        if (WhileShown)
            F.Bar->SetDisabledKind(Kind);
        Pump();
        BringToFront(F.Form->Handle());
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(F.Bar), "");
        return ShownPixels(F.Bar);
    };
    const auto Grayed = Shown(TkDisabledKind{dkGrayed}, false);
    EXPECT_NE(Shown(TkDisabledKind{dkBlended}, false), Grayed);
    EXPECT_EQ(Shown(TkDisabledKind{dkGrayed}, true), Grayed);
    EXPECT_EQ(Shown(TkDisabledKind{}, true), Shown(TkDisabledKind{}, false));
}

// The pointer leaving the bar leaves its buttons normal; a held thumb stays held, and the
// tracks keep the look the hold gave them; without a hold every part is normal again, also
// when the real pointer leaves.
TEST(kScrollBar, APointerLeavingLeavesAHeldThumbHeldAndEveryOtherPartNormal)
{
    TScrollSkin Skin;
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    {
        TScrollBarOnForm F;
        TkScrollBar* Bar = F.Bar;
        const int Thumb = Arrow + 7;
        F.Mouse(WM_LBUTTONDOWN, 10, Thumb);
        ASSERT_EQ(Bar->PartState(spSlider), 2);
        const int Before = Bar->PartState(spBar1);
        const int After = Bar->PartState(spBar2);
        Bar->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(Bar->PartState(spSlider), 2);
        EXPECT_EQ(Bar->PartState(spBar1), Before);
        EXPECT_EQ(Bar->PartState(spBar2), After);
        EXPECT_EQ(Bar->PartState(spBtn1), 0);
        EXPECT_EQ(Bar->PartState(spBtn2), 0);
        F.Mouse(WM_LBUTTONUP, 10, Thumb);
    }
    TScrollBarOnForm F;
    TkScrollBar* Bar = F.Bar;
    ASSERT_TRUE(BringToFront(F.Form->Handle()));
    RestAt(Bar->Handle(), {10, Arrow / 2});
    EXPECT_EQ(Bar->PartState(spBtn1), 1);
    RestAway();
    EXPECT_TRUE(IdleUntil([&] { return Bar->PartState(spBtn1) == 0; }, 3000));
    for (TkScrollPart Part : {spBtn1, spBtn2, spSlider, spBar1, spBar2})
        EXPECT_EQ(Bar->PartState(Part), 0) << int(Part);
    EXPECT_EQ(skinlook::WindowPixel(Bar, 10, Arrow / 2), TScrollSkin::Normal(BtnTop));
    const bool Active = Bar->SkinData()->ControlIsActive();
    EXPECT_EQ(skinlook::WindowPixel(Bar, 10, 80), Active ? TScrollSkin::Hot(Bar2) : TScrollSkin::Normal(Bar2));
}

// An arrow's glyph stands centred on its button, in the cell of the button's state, on the
// screen and in a print.
TEST(kScrollBar, AnArrowsGlyphIsCentredOnItsButtonInTheButtonsState)
{
    TScrollSkin Skin;
    const TColor Marks[] = {RGB(250, 20, 250), RGB(20, 250, 250), RGB(250, 250, 20)};
    // Three cells of 6 x 6, one mark each, over their mask rows (black: opaque); the manager
    // frees the bitmap.
    TBitmap* Glyph = New<TBitmap>();
    Glyph->SetPixelFormat(pf24bit);
    Glyph->SetSize(3 * 6, 2 * 6);
    for (int Cell = 0; Cell < 3; ++Cell) {
        Glyph->Canvas()->Brush()->SetColor(Marks[Cell]);
        Glyph->Canvas()->FillRect(Rect(Cell * 6, 0, Cell * 6 + 6, 6));
    }
    Glyph->Canvas()->Brush()->SetColor(clBlack);
    Glyph->Canvas()->FillRect(Rect(0, 6, Glyph->Width(), 12));
    Skin.AddGlyphMask(Glyph, "SCROLLBTNTOP", 3, 1);
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    Bar->SetPosition(50);
    Pump();
    const TRect Button = scrollmodel::Btn1Rect(Bar->Shape());
    const TPoint Centred{Button.Left + (Button.Width() - 6) / 2, Button.Top + (Button.Height() - 6) / 2};
    const TRect Expected = Rect(Centred.X, Centred.Y, Centred.X + 6, Centred.Y + 6);
    for (const TBitmapPtr& Picture : {ScreenImage(Bar->Handle()), PrintImage(Bar->Handle())})
        EXPECT_EQ(BoundsOf(Picture.get(), Marks[0]), Expected);
    const int Y = Button.Height() / 2;
    Fixture.HoverAt(10, Y);
    ASSERT_EQ(Bar->PartState(spBtn1), 1);
    EXPECT_EQ(BoundsOf(ScreenImage(Bar->Handle()).get(), Marks[1]), Expected);
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Y);
    ASSERT_EQ(Bar->PartState(spBtn1), 2);
    EXPECT_EQ(BoundsOf(ScreenImage(Bar->Handle()).get(), Marks[2]), Expected);
    Fixture.Mouse(WM_LBUTTONUP, 10, Y);
}

// A window the toolkit makes again while the skin is on (its kind or reading order changed,
// or simply made anew, focused or not) becomes the skin's own again at its next paint, with
// the range, page and position it had: it shows its thumb where they put it, and a click on
// its second arrow steps it.
TEST(kScrollBar, AWindowTheToolkitMakesAgainIsTheSkinsOwnWithItsRangeAndPosition)
{
    const TColor Across = RGB(5, 5, 200);
    struct TCase {
        const char* Name;
        std::function<void(TkScrollBar*)> Change;
        bool Horizontal;
    };
    const TCase Cases[] = {
        {"kind changed",
         [](TkScrollBar* B) {
             B->SetKind(sbHorizontal);
             B->SetBounds(10, 10, 132, 20);
         },
         true},
        {"right to left", [](TkScrollBar* B) { B->SetBiDiMode(bdRightToLeft); }, false},
        {"made again", [](TkScrollBar* B) { B->RecreateWnd(); }, false},
        {"made again while focused",
         [](TkScrollBar* B) {
             B->SetFocus();
             B->RecreateWnd();
         },
         false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScrollSkin Skin;
        for (const char* Name : {"SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERH", "SCROLLBAR1H", "SCROLLBAR2H"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = Across;
            Data.HotColor = Across;
            Skin.Manager->Sections().push_back(Data);
        }
        Skin.Manager->UpdateCommonIndexes();
        TScrollBarOnForm F;
        TkScrollBar* Bar = F.Bar;
        Bar->SetPageSize(10);
        Bar->SetPosition(30);
        Pump();
        ScreenImage(Bar->Handle());
        C.Change(Bar);
        Pump();
        ScreenImage(Bar->Handle());
        Pump();
        char Class[64] = {};
        GetClassNameA(Bar->Handle(), Class, sizeof(Class));
        EXPECT_NE(std::string(Class), "ScrollBar");
        EXPECT_EQ(Bar->Position(), 30);
        EXPECT_EQ(Bar->ScrollInfo().Max, 100);
        EXPECT_EQ(Bar->ScrollInfo().Page, 10);
        EXPECT_EQ(Bar->CurPos(), 30);
        const bool Mirrored = IsMirroredWindow(Bar->Handle());
        const TRect Thumb = scrollmodel::SliderRect(Bar->Shape(), Bar->ScrollInfo(), 30);
        const TPoint Mid{(Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2};
        TBitmapPtr Shown = ScreenImage(Bar->Handle());
        EXPECT_EQ(Shown->Canvas()->Pixels(Mirrored ? Shown->Width() - 1 - Mid.X : Mid.X, Mid.Y),
                  C.Horizontal ? Across : TScrollSkin::Normal(Slider));
        const int Arrow = GetSystemMetrics(C.Horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
        const int Along = (C.Horizontal ? Bar->Width() : Bar->Height()) - Arrow / 2;
        const TPoint On = C.Horizontal ? TPoint{Along, 10} : TPoint{10, Along};
        const int X = Mirrored ? Bar->Width() - 1 - On.X : On.X;
        F.Mouse(WM_LBUTTONDOWN, X, On.Y);
        F.Mouse(WM_LBUTTONUP, X, On.Y);
        EXPECT_EQ(Bar->Position(), 31);
    }
}

// A scroll handler that takes the skin's track section away in the middle of a step (a skin
// changed from it) leaves the bar unpainted by the skin: the step's repaint stops before it
// draws anything over the platform's bar.
TEST(kScrollBar, ATrackSectionTakenAwayByTheScrollHandlerStopsTheStepsPaint)
{
    TScrollSkin Skin;
    TScrollBarOnForm Fixture;
    TkScrollBar* Bar = Fixture.Bar;
    const int Bottom = 132 - GetSystemMetrics(SM_CYVSCROLL) / 2;
    ASSERT_EQ(Fixture.Shown(10, Bottom), TScrollSkin::Normal(BtnBottom));
    bool Taken = false;
    Bar->OnScroll = [&](TObject*, TScrollCode, int&) {
        if (std::exchange(Taken, true))
            return;
        Skin.Manager->Sections()[Bar1].ClassName = "ELSEWHERE";
        Skin.Manager->UpdateCommonIndexes();
        HDC DC = GetWindowDC(Bar->Handle());
        FillDC(DC, Rect(0, 0, Bar->Width(), Bar->Height()), clFuchsia);
        ReleaseDC(Bar->Handle(), DC);
    };
    Fixture.Mouse(WM_LBUTTONDOWN, 10, Bottom);
    ASSERT_TRUE(Taken);
    EXPECT_FALSE(Bar->IsSkinActive());
    HDC DC = GetWindowDC(Bar->Handle());
    EXPECT_EQ(TColor(GetPixel(DC, 10, Bottom)), clFuchsia) << "the pressed button";
    EXPECT_EQ(TColor(GetPixel(DC, 10, 80)), clFuchsia) << "the track";
    ReleaseDC(Bar->Handle(), DC);
    Fixture.Mouse(WM_LBUTTONUP, 10, Bottom);
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeScrollBarForChanges(TWinControl* Form)
{
    auto* Bar = New<TkScrollBar>(Form);
    Bar->SetKind(sbVertical);
    Bar->SetBounds(10, 10, 20, 132);
    Bar->SetMax(100);
    Bar->SetPosition(20);
    Bar->SetParent(Form);
    return Bar;
}
}  // namespace

// A scroll bar changed while shown looks as one made so.
TEST(kScrollBar, AChangeWhileShownLooksAsTheBarMadeSo)
{
    using TCase = TShownChangeRow<TkScrollBar, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"moved", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetPosition(70); }},
        {"a page", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetPageSize(40); }},
        {"a smaller range", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetMax(30); }},
        {"disabled", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetEnabled(false); }},
        {"disabled, then drawn otherwise",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) {
             B->SetEnabled(false);
             PumpWhatWaits();
             B->SetDisabledKind({dkGrayed});
         }},
        {"taller", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetHeight(100); }},
        {"another section",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the parent's font", [](TkScrollBar* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkScrollBar* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkScrollBar*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[SCROLLSLIDERV]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" +
                                   skinprint::ScrollBarSections());
         }},
        {"right to left", [](TkScrollBar* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkScrollBar* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkScrollBar*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeScrollBarForChanges,
                                [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); });
}

// A scroll bar shown while a colour of the system changes looks as one made after the change.
TEST(kScrollBar, ASystemColourChangedWhileShownLooksAsTheBarMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(
        MakeScrollBarForChanges, [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); },
        true);
}

// A hot scroll bar changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kScrollBar, AChangeWhileHotLooksAsTheBarMadeSo)
{
    using TCase = THotChangeRow<TkScrollBar>;
    const TCase Cases[] = {
        {"moved", [](TkScrollBar* C) { C->SetPosition(70); }},
        {"disabled", [](TkScrollBar* C) { C->SetEnabled(false); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {10, 5}, MakeScrollBarForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

// A focused scroll bar changed while shown looks as one made so and focused.
TEST(kScrollBar, AChangeWhileFocusedLooksAsTheBarMadeSo)
{
    using TCase = TShownChangeRow<TkScrollBar, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"moved", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetPosition(70); }},
        {"a page", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetPageSize(30); }},
        {"disabled", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetEnabled(false); }},
        {"taller", [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SetHeight(B->Height() + 20); }},
        {"another section",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the slider's section coloured anew",
         [](TkScrollBar*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[SCROLLSLIDERV]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" +
                                   skinprint::ScrollBarSections());
         }},
        {"the skin removed", [](TkScrollBar*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakeScrollBarForChanges, [](skinlook::TSkinnedLook& Skin) {
        Skin.SetSections(skinprint::ScrollBarSections());
    });
}

// A track pressed by the real pointer shows the active look while the bar holds the focus; the
// pointer's leave and the focus's going bring back what a bar made fresh shows, however the
// press ended; a bar left focusless under the pointer shows the hot look of one the pointer
// entered.
TEST(kScrollBar, ATrackPressedThenLeftLooksAsOnAFreshBar)
{
    TScrollSkin Skin;
    const POINT OnTrack{10, 80};
    const auto OnScreen = [OnTrack](TkScrollBar* Bar) {
        Pump();
        const TPoint P = Bar->ClientToScreen({OnTrack.x, OnTrack.y});
        HDC Screen = GetDC(nullptr);
        const TColor Color = ::GetPixel(Screen, P.X, P.Y);
        ReleaseDC(nullptr, Screen);
        return Color;
    };
    const struct {
        const char* Name;
        std::function<void(HWND)> Press;
    } Cases[] = {
        {"clicked", [OnTrack](HWND Bar) { ClickAt(Bar, OnTrack); }},
        {"pressed, released away",
         [OnTrack](HWND Bar) {
             PressAt(Bar, OnTrack);
             MoveTo(Bar, {90, 150});
             ReleaseButton();
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScrollBarOnForm F;
        auto* Other = Place<TButton>(F.Form, 50, 10, 60, 25);
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        RestAt(F.Bar->Handle(), OnTrack);
        C.Press(F.Bar->Handle());
        RestAway();
        EXPECT_EQ(OnScreen(F.Bar), TScrollSkin::Hot(Bar2)) << "focused";
        Other->SetFocus();
        EXPECT_EQ(OnScreen(F.Bar), TScrollSkin::Normal(Bar2)) << "neither focused nor under the pointer";
        RestAt(F.Bar->Handle(), OnTrack);
        EXPECT_EQ(OnScreen(F.Bar), TScrollSkin::Hot(Bar2)) << "under the pointer";
        RestAway();
        EXPECT_EQ(OnScreen(F.Bar), TScrollSkin::Normal(Bar2)) << "left again";
    }
}

// A program's idle step asks which window the pointer is over, and the bar answers that hit
// test: a held arrow or track stays pressed and goes on repeating under the resting pointer.
// So also where the pointer is moved and pressed at once, and the idle step tells the bar
// that the pointer came only while the press is held.
TEST(kScrollBar, AHeldArrowOrTrackKeepsRepeatingThroughTheProgramsIdleStep)
{
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    struct TCase {
        const char* Name;
        int Y;
        TkScrollPart Part;
        int Direction;
        bool Mirrored = false;
        bool RestsFirst = true;
    };
    const TCase Cases[] = {
        {"first arrow", Arrow / 2, spBtn1, -1},
        {"second arrow", 132 - Arrow / 2, spBtn2, 1},
        {"second arrow on a mirrored form", 132 - Arrow / 2, spBtn2, 1, true},
        {"track after the thumb", 120 - Arrow, spBar2, 1},
        {"second arrow, moved and pressed at once", 132 - Arrow / 2, spBtn2, 1, false, false},
        {"track before the thumb, moved and pressed at once", Arrow + 4, spBar1, -1, false, false},
        {"track after the thumb, moved and pressed at once", 120 - Arrow, spBar2, 1, false, false},
        {"track after the thumb on a mirrored form, moved and pressed at once", 120 - Arrow, spBar2, 1, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScrollSkin Skin;
        TScrollBarOnForm Fixture;
        TkScrollBar* Bar = Fixture.Bar;
        Bar->SetMax(10000);
        Bar->SetPageSize(1);
        Bar->SetPosition(C.Direction < 0 ? 5000 : 0);
        if (C.Mirrored)
            LayOutWindowRightToLeft(Fixture.Form->Handle());
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        // The pointer comes to rest first, as a person's mostly does: the idle step sees it enter.
        if (C.RestsFirst)
            RestAt(Bar->Handle(), POINT{10, C.Y});
        PressAt(Bar->Handle(), POINT{10, C.Y});
        ASSERT_TRUE(PumpUntil([&] { return Bar->PartState(C.Part) == 2; }, 3000));
        const int Start = Bar->Position();
        IdleUntil([&] { return (Bar->Position() - Start) * C.Direction >= 5; }, 3000);
        EXPECT_EQ(Bar->PartState(C.Part), 2);
        EXPECT_GE((Bar->Position() - Start) * C.Direction, 5);
        ReleaseButton();
        EXPECT_TRUE(PumpUntil([&] { return Bar->RepeatTimer() == nullptr; }, 3000));
        EXPECT_NE(Bar->PartState(C.Part), 2);
        RestAway();
    }
}

namespace {
// A form that gives its background as a picture of its own, each pixel telling its place
// (red = x, green = y), as a skinned form gives its image.
class TPictureForm : public TForm {
    TARN_CLASS(TPictureForm, TForm)
public:
    explicit TPictureForm(TComponent* AOwner) : TForm(AOwner), Picture(New<TBitmap>())
    {
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(200, 200);
        for (int Y = 0; Y < 200; ++Y)
            for (int X = 0; X < 200; ++X)
                Picture->Canvas()->SetPixels(X, Y, RGB(X, Y, 250));
    }
    TBitmapPtr Picture;

protected:
    void Dispatch(TMessage& Message) override
    {
        const TSMSkinCmd Cmd{Message};
        if (Message.Msg == SM_SKINCMD && Cmd.Command() == SMC_GETBG) {
            if (auto* Info = Cmd.Lent<TskBackgroundInfo>()) {
                Info->BgType = bgCachedImage;
                Info->Bmp = Picture.get();
                Info->OffsetX = 0;
                Info->OffsetY = 0;
                return;
            }
        }
        inherited::Dispatch(Message);
    }
};
}

// A disabled bar whose linked control is its own form blends the form's picture at the bar's
// place in it, wherever the form stands on the screen.
TEST(kScrollBar, ADisabledBarLinkedToItsFormBlendsTheFormsPictureAtItsOwnPlace)
{
    TScrollSkin Skin;
    auto Shown = [](TPoint FormAt) {
        auto* Form = MakeForm<TPictureForm>(160, 120, FormAt.X, FormAt.Y);
        auto* Bar = Place<TkScrollBar>(Form, 10, 10, 20, 100);
        Bar->SetKind(sbVertical);
        Bar->SetBounds(10, 10, 20, 100);
        Bar->SetMax(100);
        Bar->SetLinkedControl(Form);
        Bar->SetEnabled(false);
        Form->Show();
        Pump();
        EXPECT_TRUE(Bar->IsSkinActive());
        TBitmapPtr Picture = PrintImage(Bar->Handle());
        Form->Free();
        return Picture;
    };
    // At the screen's corner the form's place and the bar's place in it are one.
    TBitmapPtr AtCorner = Shown({0, 0});
    ASSERT_EQ(AtCorner->Height(), 100);
    // The picture shows through: its green grows down the bar.
    EXPECT_GT(GetGValue(AtCorner->Canvas()->Pixels(10, 60)), GetGValue(AtCorner->Canvas()->Pixels(10, 40)));
    for (const TPoint FormAt : {TPoint{300, 40}, TPoint{40, 200}}) {
        SCOPED_TRACE(testing::Message() << FormAt.X << "," << FormAt.Y);
        TBitmapPtr Elsewhere = Shown(FormAt);
        int Differing = 0;
        for (int Y = 0; Y < AtCorner->Height(); ++Y)
            for (int X = 0; X < AtCorner->Width(); ++X)
                Differing += Elsewhere->Canvas()->Pixels(X, Y) != AtCorner->Canvas()->Pixels(X, Y) ? 1 : 0;
        EXPECT_EQ(Differing, 0) << "pixels differing from the bar on a form at the screen's corner";
    }
}

namespace {
// The twin of a row: the bar of the tables above, Set from code before its form shows.
std::function<TControl*(TWinControl*, skinlook::TSkinnedLook&)> BarMadeSo(std::function<void(TkScrollBar*)> Set)
{
    return [Set](TWinControl* Form, skinlook::TSkinnedLook&) {
        TControl* Bar = MakeScrollBarForChanges(Form);
        Set(static_cast<TkScrollBar*>(Bar));
        return Bar;
    };
}
}  // namespace

// A focused scroll bar moved looks as one whose program moved it there, whichever way the move
// came: a key, or the position another program set by message or by the system's call.
TEST(kScrollBar, MovedAnyWayLooksAsMovedFromCode)
{
    using TCase = TShownChangeRow<TkScrollBar, skinlook::TSkinnedLook>;
    const auto MadeAt70 = BarMadeSo([](TkScrollBar* B) { B->SetPosition(70); });
    auto From69 = [](TkScrollBar* B) {
        B->SetPosition(69);
        PumpWhatWaits();
    };
    const TCase Cases[] = {
        {"the Down key",
         [From69](TkScrollBar* B, skinlook::TSkinnedLook&) {
             From69(B);
             PressKey(B->Handle(), VK_DOWN);
         },
         false, MadeAt70},
        {"SBM_SETPOS from another program",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) {
             EXPECT_EQ(SendMessageA(B->Handle(), SBM_SETPOS, 70, TRUE), 20);
             EXPECT_EQ(SendMessageA(B->Handle(), SBM_GETPOS, 0, 0), 70);
         },
         false, MadeAt70},
        {"SBM_SETSCROLLINFO from another program",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) {
             SCROLLINFO Info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 70, 0};
             SendMessageA(B->Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&Info));
         },
         false, MadeAt70},
        {"the system's SetScrollPos",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) { SetScrollPos(B->Handle(), SB_CTL, 70, TRUE); }, false, MadeAt70},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakeScrollBarForChanges, [](skinlook::TSkinnedLook& Skin) {
        Skin.SetSections(skinprint::ScrollBarSections());
    });
}

// The range another program sets by message is the one the bar shows and answers with.
TEST(kScrollBar, ARangeSetByMessageLooksAsSetFromCode)
{
    using TCase = TShownChangeRow<TkScrollBar, skinlook::TSkinnedLook>;
    const auto MadeTo30 = BarMadeSo([](TkScrollBar* B) { B->SetMax(30); });
    const TCase Cases[] = {
        {"SBM_SETRANGEREDRAW from another program",
         [](TkScrollBar* B, skinlook::TSkinnedLook&) {
             // The position stays within the new range: nothing moved, nothing to answer.
             EXPECT_EQ(SendMessageA(B->Handle(), SBM_SETRANGEREDRAW, 0, 30), 0);
             int Min = -1, Max = -1;
             SendMessageA(B->Handle(), SBM_GETRANGE, reinterpret_cast<WPARAM>(&Min), reinterpret_cast<LPARAM>(&Max));
             EXPECT_EQ(Min, 0);
             EXPECT_EQ(Max, 30);
         },
         false, MadeTo30},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeScrollBarForChanges,
                                [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); });
}

// On a bar too short for its thumb the thumb is not shown, and its place runs under a button:
// wherever the pointer is on a button, that button lights, a press there steps by it, and
// its release leaves it lit, as on a bar of any length.
TEST(kScrollBar, OnABarTooShortForItsThumbEveryPixelOfAButtonIsThatButtons)
{
    const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
    // Shorter than both arrows (halves of 10, then 10 and 11), a track shorter than the
    // thumb, and one a pixel short of it.
    for (const int Length : {20, 21, 2 * Arrow + 6, 2 * Arrow + 13}) {
        const int FirstEnd = std::min(Arrow, Length / 2);
        const int SecondStart = std::max(Length - Arrow, Length / 2);
        for (const int Y : {0, FirstEnd - 1, SecondStart, Length - 1}) {
            SCOPED_TRACE(testing::Message() << "length " << Length << ", y " << Y);
            TScrollSkin Skin;
            TScrollBarOnForm F;
            TkScrollBar* Bar = F.Bar;
            Bar->SetBounds(10, 10, 20, Length);
            Bar->SetPosition(50);
            Pump();
            const bool First = Y < FirstEnd;
            const TkScrollPart Part = First ? spBtn1 : spBtn2;
            const int Section = First ? BtnTop : BtnBottom;
            EXPECT_EQ(F.Shown(10, Y), TScrollSkin::Normal(Section));
            F.HoverAt(10, Y);
            EXPECT_EQ(Bar->PartState(Part), 1);
            EXPECT_EQ(Bar->PartState(spSlider), 0);
            EXPECT_EQ(F.Shown(10, Y), TScrollSkin::Hot(Section));
            F.Mouse(WM_LBUTTONDOWN, 10, Y);
            F.Mouse(WM_LBUTTONUP, 10, Y);
            EXPECT_EQ(Bar->Position(), First ? 49 : 51);
            EXPECT_EQ(Bar->PartState(Part), 1);
            EXPECT_EQ(F.Shown(10, Y), TScrollSkin::Hot(Section));
        }
    }
}

// The pointer coming onto a bar that is not the active control lights both its tracks.
TEST(kScrollBar, ThePointerComingOntoAnInactiveBarLightsBothTracks)
{
    TScrollSkin Skin;
    TScrollBarOnForm F;
    TkScrollBar* Bar = F.Bar;
    auto* Other = Place<TButton>(F.Form, 60, 10, 50, 25);
    ASSERT_TRUE(BringToFront(F.Form->Handle()));
    Other->SetFocus();
    RestAway();
    ASSERT_FALSE(Bar->SkinData()->ControlIsActive());
    ASSERT_EQ(Bar->PartState(spBar2), 0);
    RestAt(Bar->Handle(), {10, 80});
    EXPECT_TRUE(IdleUntil([&] { return Bar->PartState(spBar2) == 1; }, 3000));
    EXPECT_EQ(Bar->PartState(spBar1), 1);
    EXPECT_EQ(skinlook::WindowPixel(Bar, 10, 80), TScrollSkin::Hot(Bar2));
    RestAway();
}
