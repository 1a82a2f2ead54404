/*
 * Tests the simple label: links opened through the shell, the link look and its press colours,
 * actions, twinkling with two phase intervals, alignment, accelerators, autosize and font
 * smoothing. The fixture puts a 120 x 20 label without autosize on a form. Shell requests go to
 * ScriptedDialogs, which records each one and answers with a scripted value. The paint tests draw
 * the label onto a white bitmap and look for pixels of given colours.
 */
#include "Components/xc/XcSimpleLabel.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcClass.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcControlTestSupport.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"

namespace {

class TTestLabel : public TXcSimpleLabel {
public:
    using TXcSimpleLabel::TXcSimpleLabel;

    // Paints the label into a 24-bit bitmap of its size on a white ground.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintToBitmap()
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(Width(), Height());
        Bitmap->Canvas()->Brush()->SetColor(clWhite);
        Bitmap->Canvas()->FillRect(TRect{0, 0, Width(), Height()});
        // OnDC lives until the function returns, so the label's canvas draws on the bitmap's DC
        // for the whole of Paint.
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Canvas()), Bitmap->Canvas()->Handle());
        Paint();
        return Bitmap;
    }
};

// Stops at the first matching pixel; a bitmap of zero size answers false.
bool HasPixelOf(TBitmap* Bitmap, TColor Color)
{
    for (int Y = 0; Y < Bitmap->Height(); ++Y)
        for (int X = 0; X < Bitmap->Width(); ++X)
            if (Bitmap->Canvas()->Pixels(X, Y) == Color)
                return true;
    return false;
}

class XcSimpleLabelTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 300, 200);
        Label = New<TTestLabel>(Form.get());
        Label->SetParent(Form.get());
        Label->SetAutoSize(false);
        Label->SetBounds(10, 10, 120, 20);
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // A press and a release at (3, 3), inside the label, sent straight to its handler without the
    // real pointer.
    void ClickLabel()
    {
        Label->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        Label->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TTestLabel* Label = nullptr;
};

// ShellExecute treats answers above 32 as success, and those keep the link. An answer of 32 in
// internet mode turns the link off, setting jmNone and disabling the label. A blank jump (empty or
// spaces) opens the caption, and in internet mode an address with @ gets mailto: in front. A
// non-blank jump opens exactly as written, spaces included.
TEST_F(XcSimpleLabelTest, LinksOpenTheirTargetThroughTheShell)
{
    struct TCase {
        TXcJumpModes Mode;
        const char* Jump;
        const char* Caption;
        intptr_t Answer;
        const char* Opened;
        TXcJumpModes ModeAfter;
        bool EnabledAfter;
    };
    const TCase Cases[] = {
        {jmInternet, "", "info@tarn.example", 33, "mailto:info@tarn.example", jmInternet, true},
        {jmInternet, "   ", "www.tarn.example", 33, "www.tarn.example", jmInternet, true},
        {jmInternet, " http://tarn.example/ ", "info@tarn.example", 42, " http://tarn.example/ ", jmInternet, true},
        {jmInternet, "", "www.tarn.example", 32, "www.tarn.example", jmNone, false},
        {jmApplication, "", "info@tarn.example", 2, "info@tarn.example", jmApplication, true},
        {jmApplication, "notepad.exe", "Editor", 33, "notepad.exe", jmApplication, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Opened);
        ScriptedDialogs().Reset();
        // Enabled again on each pass, because the fourth case disables the label.
        Label->SetEnabled(true);
        Label->SetJumpMode(Case.Mode);
        Label->SetJump(Case.Jump);
        Label->SetCaption(Case.Caption);
        ScriptedDialogs().AnswerShellExecute(Case.Answer);
        ClickLabel();
        const auto Calls = ScriptedDialogs().Calls();
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Kind, dkShellExecute);
        EXPECT_EQ(Calls[0].Text, Case.Opened);
        EXPECT_EQ(Calls[0].Caption, "");
        EXPECT_EQ(Calls[0].Parameters, "");
        // Every open is shown normally, with no parameters, under the application window.
        EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(SW_SHOWNORMAL));
        EXPECT_EQ(Calls[0].Parent, Application->Handle());
        EXPECT_EQ(Label->JumpMode(), Case.ModeAfter);
        EXPECT_EQ(Label->Enabled(), Case.EnabledAfter);
    }
}

// With the real pointer: a press on a link that another window's capture, a slide off the
// label or a focus change ended opens nothing and gives the link its resting colour back;
// the next click opens the link.
TEST_F(XcSimpleLabelTest, ALinkPressEndedWithoutItsReleaseByTheRealPointerOpensNothing)
{
    // The streamed flag followed by Loaded makes an internet link, as a test below shows.
    Label->ReadUseAsJump(true);
    Label->Loaded();
    Label->SetCaption("www.tarn.example");
    Form->Show();
    const POINT Press{Label->Left() + 3, Label->Top() + 3};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        ScriptedDialogs().Reset();
        // A success answer is scripted, so a link opened by mistake would show up as a recorded
        // call.
        ScriptedDialogs().AnswerShellExecute(33);
        Second.PressAndEnd(How, Form->Handle(), Press, {200, 150});
        EXPECT_TRUE(ScriptedDialogs().Calls().empty());
        // The press showed the active colour; ending it without a release must bring back the
        // resting one.
        EXPECT_EQ(Label->Font()->Color(), Label->InActiveColor());
        // A full click afterwards must open the link, so the ended press left nothing that blocks
        // the next one.
        ClickAt(Form->Handle(), Press);
        EXPECT_EQ(ScriptedDialogs().Calls().size(), 1u);
    }
}

// Neither jmNone nor jmCustom calls the shell, and both fire OnClick once per click.
TEST_F(XcSimpleLabelTest, PlainAndCustomLabelsClickWithoutTheShell)
{
    int Clicks = 0;
    Label->OnClick = [&Clicks](TObject*) { ++Clicks; };
    Label->SetCaption("info@tarn.example");
    for (const TXcJumpModes Mode : {jmNone, jmCustom}) {
        Label->SetJumpMode(Mode);
        ClickLabel();
    }
    EXPECT_EQ(Clicks, 2);
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

// A plain label keeps its own caption when linked to an action but still runs the action on a
// click. A jmCustom label takes the action's caption when the action is set after the mode change.
TEST_F(XcSimpleLabelTest, OnlyACustomLabelTakesItsActionsLookAndPlainOnesRunIt)
{
    int Runs = 0;
    auto* Action = New<TAction>(Form.get());
    Action->SetCaption("Run");
    Action->OnExecute = [&Runs](TObject*) { ++Runs; };
    Label->SetCaption("Plain");
    Label->SetAction(Action);
    EXPECT_EQ(Label->Caption(), "Plain");
    ClickLabel();
    EXPECT_EQ(Runs, 1);

    Label->SetAction(nullptr);
    Label->SetJumpMode(jmCustom);
    Label->SetAction(Action);
    EXPECT_EQ(Label->Caption(), "Run");
    ClickLabel();
    EXPECT_EQ(Runs, 2);
}

TEST_F(XcSimpleLabelTest, LinkModesGiveTheLinkLookAndPlainTextBack)
{
    // Internet mode gives blue, underlined text and a hand cursor, and jmNone gives black text, no
    // underline and the default cursor back.
    Label->SetJumpMode(jmInternet);
    EXPECT_EQ(Label->Font()->Color(), clBlue);
    EXPECT_TRUE(Label->Font()->Style().Contains(fsUnderline));
    EXPECT_EQ(Label->Cursor(), crHandPoint);

    // A press shows the active colour, which the link keeps.
    ScriptedDialogs().AnswerShellExecute(33);
    // A success answer keeps the link, so the purple active colour stays after the click.
    ClickLabel();
    EXPECT_EQ(Label->Font()->Color(), clPurple);

    Label->SetJumpMode(jmNone);
    EXPECT_EQ(Label->Font()->Color(), clBlack);
    EXPECT_FALSE(Label->Font()->Style().Contains(fsUnderline));
    EXPECT_EQ(Label->Cursor(), crDefault);
}

TEST_F(XcSimpleLabelTest, AStreamedJumpFlagMakesAnInternetLinkWhenLoaded)
{
    TTestLabel Read(nullptr);
    Read.ReadUseAsJump(true);
    Read.Loaded();
    // Loaded turns the streamed flag into jmInternet.
    EXPECT_EQ(Read.JumpMode(), jmInternet);
}

// Even before Loaded, the streamed flag makes the inactive colour and the underline setting reach
// the font as soon as they are set.
TEST_F(XcSimpleLabelTest, AStreamedJumpFlagGivesTheLinkColourAndUnderlineAsTheyAreSet)
{
    TTestLabel Read(nullptr);
    Read.ReadUseAsJump(true);
    Read.SetInActiveColor(clRed);
    EXPECT_EQ(Read.Font()->Color(), clRed);
    Read.SetJumpUnderline(false);
    EXPECT_FALSE(Read.Font()->Style().Contains(fsUnderline));
    Read.SetJumpUnderline(true);
    EXPECT_TRUE(Read.Font()->Style().Contains(fsUnderline));
}

// The timer starts in the shown phase with the visible interval. Each tick flips the phase and
// loads the other phase's interval, giving 300 shown, then 100 hidden, 300 shown and 100 hidden.
// Turning twinkle off frees the timer and leaves the text shown.
TEST_F(XcSimpleLabelTest, TwinklePhasesLastTheirOwnIntervals)
{
    Label->SetTwinkleVisible(300);
    Label->SetTwinkleInVisible(100);
    Label->SetTwinkle(true);
    ASSERT_NE(Label->TwinkleTimer(), nullptr);
    EXPECT_TRUE(Label->TwinkleShown());
    EXPECT_EQ(Label->TwinkleTimer()->Interval(), 300);

    struct TPhase {
        bool Shown;
        uint16_t Interval;
    };
    const TPhase Phases[] = {{false, 100}, {true, 300}, {false, 100}};
    for (const TPhase& Phase : Phases) {
        TickTimer(Label->TwinkleTimer());
        EXPECT_EQ(Label->TwinkleShown(), Phase.Shown);
        EXPECT_EQ(Label->TwinkleTimer()->Interval(), Phase.Interval);
    }

    Label->SetTwinkle(false);
    EXPECT_EQ(Label->TwinkleTimer(), nullptr);
    EXPECT_TRUE(Label->TwinkleShown());
}

TEST_F(XcSimpleLabelTest, PhasesBeyondTheTimersRangeTakeItsEnds)
{
    // The timer counts in 16 bits: a longer phase must not wrap round to a short one.
    struct TCase {
        int Phase;
        uint16_t Interval;
    };
    // 100000 clamps to 65535, 65535 stays, -5 clamps to 0 and 700 passes through unchanged.
    const TCase Cases[] = {{100000, 65535}, {65535, 65535}, {-5, 0}, {700, 700}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Phase);
        Label->SetTwinkleVisible(Case.Phase);
        Label->SetTwinkleInVisible(Case.Phase);
        Label->SetTwinkle(true);
        EXPECT_EQ(Label->TwinkleTimer()->Interval(), Case.Interval);
        // One tick moves to the hidden phase, whose interval must be clamped the same way.
        TickTimer(Label->TwinkleTimer());
        EXPECT_EQ(Label->TwinkleTimer()->Interval(), Case.Interval) << "hidden phase";
        Label->SetTwinkle(false);
    }
}

// Without a twinkle colour the hidden phase draws neither the font colour nor red. Once a colour
// is set, the hidden phase draws the caption in it with no further tick.
TEST_F(XcSimpleLabelTest, TheHiddenPhaseDrawsInTheTwinkleColourOrNothing)
{
    Label->SetTransparent(false);
    Label->SetColor(clWhite);
    Label->Font()->SetColor(clBlack);
    Label->SetCaption("WWWWWW");
    EXPECT_TRUE(HasPixelOf(Label->PaintToBitmap().get(), clBlack));

    Label->SetTwinkle(true);
    TickTimer(Label->TwinkleTimer());
    ASSERT_FALSE(Label->TwinkleShown());
    auto Hidden = Label->PaintToBitmap();
    EXPECT_FALSE(HasPixelOf(Hidden.get(), clBlack));
    EXPECT_FALSE(HasPixelOf(Hidden.get(), clRed));

    Label->SetTwinkleColor(clRed);
    auto Coloured = Label->PaintToBitmap();
    EXPECT_TRUE(HasPixelOf(Coloured.get(), clRed));
    EXPECT_FALSE(HasPixelOf(Coloured.get(), clBlack));
}

// The bounds of the black pixels of a painted label.
TRect InkOf(TTestLabel* Label)
{
    auto Bitmap = Label->PaintToBitmap();
    // The box starts inverted, with left and top at the bitmap size and right and bottom at zero,
    // so the first black pixel sets it. With no black pixels its width stays negative.
    TRect Box{Bitmap->Width(), Bitmap->Height(), 0, 0};
    for (int Y = 0; Y < Bitmap->Height(); ++Y)
        for (int X = 0; X < Bitmap->Width(); ++X)
            if (Bitmap->Canvas()->Pixels(X, Y) == clBlack)
                Box = TRect{std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                            std::max(Box.Bottom, Y + 1)};
    return Box;
}

TEST_F(XcSimpleLabelTest, TheAlignmentPlacesTheCaptionInTheLabel)
{
    // The label is made 40 high so its vertical placement can be measured.
    Label->SetBounds(10, 10, 120, 40);
    Label->SetCaption("Wm");
    Label->Font()->SetColor(clBlack);
    // Where the ink lies: -1 at the start, 0 in the middle, 1 at the end of each axis.
    struct TCase {
        TXcAlignment Alignment;
        int Horizontal;
        int Vertical;
    };
    const TCase Cases[] = {
        {agTopLeft, -1, -1},   {agTopCenter, 0, -1},  {agTopRight, 1, -1},    {agCenterLeft, -1, 0}, {agCenter, 0, 0},
        {agCenterRight, 1, 0}, {agBottomLeft, -1, 1}, {agBottomCenter, 0, 1}, {agBottomRight, 1, 1},
    };
    // Sorts a span: -1 when it starts in the first quarter, 1 when it ends in the last quarter, 0
    // otherwise. For a width of 120, ink from 50 to 70 gives 0, because 50 is at least 30 and 70
    // is at most 90.
    auto Side = [](int Low, int High, int Size) {
        if (Low < Size / 4)
            return -1;
        return High > Size * 3 / 4 ? 1 : 0;
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Alignment));
        Label->SetAlignment(Case.Alignment);
        const TRect Ink = InkOf(Label);
        // Guards against an empty, inverted box from InkOf, which would make the side checks
        // meaningless.
        ASSERT_GT(Ink.Width(), 0);
        EXPECT_EQ(Side(Ink.Left, Ink.Right, 120), Case.Horizontal);
        EXPECT_EQ(Side(Ink.Top, Ink.Bottom, 40), Case.Vertical);
    }
}

TEST_F(XcSimpleLabelTest, WithoutAcceleratorsTheAmpersandPrintsAsText)
{
    // With accelerators shown the & is not printed; without them it prints as a character and so
    // widens the ink.
    Label->SetCaption("&W");
    Label->Font()->SetColor(clBlack);
    const int WithAccelerator = InkOf(Label).Width();
    Label->SetShowAccelChar(false);
    EXPECT_GT(InkOf(Label).Width(), WithAccelerator);
}

// CM_DIALOGCHAR answers 1 and focuses Edit only when accelerators are shown, the label is enabled
// and the key is the letter after &, here 'N' in "&Name". Focus moves to Other first, so each case
// starts with Edit unfocused.
TEST_F(XcSimpleLabelTest, TheAcceleratorFocusesTheFocusControl)
{
    struct TCase {
        bool ShowAccelChar;
        bool Enabled;
        char Key;
        intptr_t Result;
    };
    const TCase Cases[] = {
        {true, true, 'N', 1},
        {false, true, 'N', 0},
        {true, false, 'N', 0},
        {true, true, 'X', 0},
    };
    auto* Edit = New<TEdit>(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 40, 100, 21);
    auto* Other = New<TEdit>(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 70, 100, 21);
    Label->SetCaption("&Name");
    Label->SetFocusControl(Edit);
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.ShowAccelChar << Case.Enabled << Case.Key);
        Label->SetShowAccelChar(Case.ShowAccelChar);
        Label->SetEnabled(Case.Enabled);
        Other->SetFocus();
        EXPECT_EQ(Label->Perform(CM_DIALOGCHAR, static_cast<uintptr_t>(Case.Key), 0), Case.Result);
        EXPECT_EQ(Edit->Focused(), Case.Result == 1);
    }
    Edit->Free();
    // Freeing the focus control clears the label's reference to it.
    EXPECT_EQ(Label->FocusControl(), nullptr);
    Form->Hide();
}

// Autosize adds 2 pixels to each measured side, so "Tarn" gives 4 x 7 = 28 plus 2 wide and 13 plus
// 2 high, and Left stays put. Once aligned to the top, the width follows the parent, so a
// 19-character caption does not change it.
TEST_F(XcSimpleLabelTest, AutoSizeTakesTheMeasuredCaptionUnlessAligned)
{
    // Every character measures 7 x 13 pixels, whatever the machine's fonts.
    const auto Measure = CaptionTextMeasure;
    CaptionTextMeasure = [](TFont*, const std::string& Text, TRect& R, uint32_t, int) {
        R = TRect{R.Left, R.Top, R.Left + 7 * static_cast<int>(Text.size()), R.Top + 13};
    };
    Label->SetCaption("Tarn");
    Label->SetAutoSize(true);
    EXPECT_EQ(Label->Width(), 28 + 2);
    EXPECT_EQ(Label->Height(), 13 + 2);
    EXPECT_EQ(Label->Left(), 10);

    Label->SetAlign(alTop);
    const int AlignedWidth = Label->Width();
    // Makes sure the aligned width differs from what the new caption would measure, or the next
    // check would prove nothing.
    ASSERT_NE(AlignedWidth, 7 * 19 + 2);
    Label->SetCaption("Tarn Device Browser");
    EXPECT_EQ(Label->Width(), AlignedWidth);
    CaptionTextMeasure = Measure;
}

TEST_F(XcSimpleLabelTest, ANegativeImageIndexIsIgnored)
{
    Label->SetImageIndex(3);
    // A negative index leaves the earlier 3 in place.
    Label->SetImageIndex(-1);
    EXPECT_EQ(Label->ImageIndex(), 3);
}

}  // namespace

// lfQuality is read from the font's GDI handle, so it shows the handle made after each change.
// Smoothing survives a size change and a font taken over from the parent, and turning it off gives
// DEFAULT_QUALITY back.
TEST_F(XcSimpleLabelTest, FontSmoothingMakesTheFontAntialiasedAndKeepsItAcrossFontChanges)
{
    auto QualityOf = [](TFont* Font) {
        LOGFONTA Lf{};
        GetObjectA(Font->Handle(), sizeof Lf, &Lf);
        return Lf.lfQuality;
    };
    EXPECT_EQ(QualityOf(Label->Font()), DEFAULT_QUALITY);
    Label->SetFontSmoothing(true);
    EXPECT_EQ(QualityOf(Label->Font()), ANTIALIASED_QUALITY);
    Label->Font()->SetSize(14);
    EXPECT_EQ(QualityOf(Label->Font()), ANTIALIASED_QUALITY) << "a change of the label's own font";
    Label->SetParentFont(true);
    Form->Font()->SetName("Arial");
    EXPECT_EQ(Label->Font()->Name(), "Arial");
    EXPECT_EQ(QualityOf(Label->Font()), ANTIALIASED_QUALITY) << "a font taken from the parent";
    Label->SetFontSmoothing(false);
    EXPECT_EQ(QualityOf(Label->Font()), DEFAULT_QUALITY);
}
