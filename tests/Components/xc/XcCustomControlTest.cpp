/*
 * Unit and on-screen tests for TXcCustomControl: hit testing for moving and sizing, update
 * counting, image lists, themes, face controllers, transparency, focus events, and painting
 * checked pixel by pixel. TTestControl exposes protected hooks and counts paints, sub-object
 * changes and theme messages. TFakeThemes stands in for the theme library through TThemesInPlace,
 * recording what was opened and drawn. The fixtures build up in layers: XcCustomControlTest gives
 * a form owning a 60×40 control, XcThemedControlTest adds the fake theme library, and
 * XcShownControlTest shows the form in front so real mouse input reaches it.
 */
#include "Components/xc/XcCustomControl.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcImageList.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/StubThemes.h"
#include "tests/support/WindowRecreation.h"

namespace {

// The control with its protected painting and hooks opened for the tests.
class TTestControl : public TXcCustomControl {
public:
    using TXcCustomControl::TXcCustomControl;
    // Records the face colour before the base paints, so a test can tell how many paints ran and
    // which look each one drew.
    void Paint() override
    {
        PaintedColours.push_back(GetFaceColor());
        TXcCustomControl::Paint();
    }
    // Answers from Themeable, which starts false, so only tests that set it see a themeable
    // control.
    bool ThemeSupported() override { return Themeable; }
    void SubObjectChanged(TObject* Sender) override
    {
        ++Changes;
        TXcCustomControl::SubObjectChanged(Sender);
    }
    // Counts CM_XcTHEMECHANGED before the base handles it, so a child shows how often its parent
    // passed on a theme change.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == CM_XcTHEMECHANGED)
            ++ThemeMessages;
        TXcCustomControl::Dispatch(Message);
    }
    // Sets csDesigning directly, giving design-time behaviour without a designer.
    void Design() { IncludeState(csDesigning); }

    bool Themeable = false;
    int Changes = 0;
    int ThemeMessages = 0;
    std::vector<TColor> PaintedColours;  // the face's colour at each paint
};

// A theme library that paints its frames in one colour and counts the theme data.
class TFakeThemes : public TStubThemes {
public:
    // Handles count up from one, so each opened theme gets a distinct non-null handle, and Opened
    // keeps the class lists in call order.
    HTHEME OpenThemeData(HWND, const std::string& ClassList) override
    {
        Opened += ClassList + ";";
        return reinterpret_cast<HTHEME>(++Handles);
    }
    void CloseThemeData(HTHEME) override { ++Closed; }
    bool DrawThemeParentBackground(HWND, HDC, const TRect*) override { return ParentPaints; }
    // Appends "Part/State;" for each frame drawn, so a test can compare the whole sequence as one
    // string.
    bool DrawThemeBackground(HTHEME, HDC, int Part, int State, const TRect&, const TRect*) override
    {
        Drawn += std::to_string(Part) + "/" + std::to_string(State) + ";";
        return true;
    }

    std::string Opened;
    std::string Drawn;
    intptr_t Handles = 0;
    int Closed = 0;
    // When false, DrawThemeParentBackground reports failure, which exercises the fallback erase.
    bool ParentPaints = true;
};

// The controller's hot state paints the face red.
void GiveRedHotState(TXcFaceController& Controller)
{
    // A pool setting named "HotColor" holds red, and a state keyed as hot refers to it by that
    // name; ResolveSettings runs last, after the name is listed.
    auto* Hot = New<TXcColorObject>();
    Hot->SetColor(clRed);
    Controller.Pool()->AddSetting(Hot, "HotColor");
    TXcCFCStateObject* State = Controller.States()->AddState();
    State->SetKind(StateKeyOf("Hot"));
    State->Settings()->Add("HotColor");
    State->ResolveSettings();
}

class XcCustomControlTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // The form is created first because the control takes it as owner and parent; freeing the
        // form in TearDown also frees the control, so Control stays valid only until then.
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 300, 300);
        Control = New<TTestControl>(Form.get());
        Control->SetParent(Form.get());
        Control->SetBounds(10, 10, 60, 40);
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TTestControl* Control = nullptr;
};

TEST_F(XcCustomControlTest, ANewControlHasItsDefaults)
{
    // A control with no owner or parent, used only to read its construction defaults.
    TTestControl Fresh(nullptr);
    EXPECT_EQ(Fresh.Width(), 100);
    EXPECT_EQ(Fresh.Height(), 40);
    EXPECT_FALSE(Fresh.TabStop());
    EXPECT_TRUE(Fresh.GetCtlXP());
    EXPECT_TRUE(Fresh.TopOnMoveSize());
    EXPECT_TRUE(Fresh.InvalidateOnChange());
    EXPECT_EQ(Fresh.SizeBorderWidth(), 4);
    EXPECT_NE(Fresh.BackFX(), nullptr);
    // With no face controller, each face getter returns the control's own value or object.
    EXPECT_EQ(Fresh.GetFaceBackFX(), Fresh.BackFX());
    EXPECT_EQ(Fresh.GetFaceFont(), Fresh.Font());
    EXPECT_EQ(Fresh.GetFaceColor(), Fresh.Color());
    EXPECT_EQ(Fresh.GetFaceBevel(), nullptr);
    EXPECT_TRUE(SupportsInterface<IXcBackground>(&Fresh));
    EXPECT_TRUE(SupportsInterface<IXcFaceClient>(&Fresh));
    EXPECT_TRUE(SupportsInterface<IXcCtlXPControl>(&Fresh));
    EXPECT_TRUE(SupportsInterface<IXcMoveSizeControl>(&Fresh));
    EXPECT_FALSE(Fresh.GetMovable());
    EXPECT_FALSE(Fresh.GetSizable());
    EXPECT_FALSE(Fresh.GetMoveSizeLocked());
}

TEST(XcCustomControlGeometry, TheSizingBorderAnswersItsHitCodes)
{
    struct TCase {
        TPoint P;
        int Code;
    };
    const TRect Client{0, 0, 100, 60};
    // The border is 4 wide inside 100×60, so the right band starts at 100-4=96: x=95 is interior
    // (0) and x=96 is HTRIGHT. Likewise the bottom band starts at 56, and (4,4) lies just inside
    // both bands, so it is interior.
    const TCase Cases[] = {
        {{2, 30}, HTLEFT},    {{97, 30}, HTRIGHT},   {{50, 1}, HTTOP},        {{50, 58}, HTBOTTOM},
        {{1, 1}, HTTOPLEFT},  {{98, 2}, HTTOPRIGHT}, {{0, 59}, HTBOTTOMLEFT}, {{99, 59}, HTBOTTOMRIGHT},
        {{4, 4}, 0},          {{95, 55}, 0},         {{50, 30}, 0},           {{96, 30}, HTRIGHT},
        {{50, 56}, HTBOTTOM},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.P.X) + "," + std::to_string(Case.P.Y));
        EXPECT_EQ(SizingHitCode(Client, 4, Case.P), Case.Code);
    }
}

TEST_F(XcCustomControlTest, TheUserSizesAnyControlButMovesOnlyAnUnalignedOne)
{
    Control->HandleNeeded();
    // WM_NCHITTEST takes screen coordinates packed into LPARAM, so the client point is converted
    // first.
    auto HitAt = [&](int X, int Y) {
        TPoint Screen = Control->ClientToScreen(TPoint{X, Y});
        return Control->Perform(WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y));
    };
    // A control that is neither sizable nor movable answers HTCLIENT even on its edge.
    EXPECT_EQ(HitAt(2, 20), HTCLIENT);
    auto MoveSize = SupportsInterface<IXcMoveSizeControl>(Control);
    ASSERT_TRUE(MoveSize);
    MoveSize->SetSizable(true);
    EXPECT_EQ(HitAt(2, 20), HTLEFT);
    EXPECT_EQ(HitAt(58, 38), HTBOTTOMRIGHT);
    EXPECT_EQ(HitAt(30, 20), HTCLIENT);
    MoveSize->SetMovable(true);
    EXPECT_EQ(HitAt(30, 20), HTCAPTION);
    // Answering the hit test is no move yet: only the press that starts the drag is.
    EXPECT_FALSE(Control->Moving());
    // The lock suppresses both answers without clearing either setting, as the two checks after
    // unlocking show.
    MoveSize->SetMoveSizeLocked(true);
    EXPECT_EQ(HitAt(2, 20), HTCLIENT);
    MoveSize->SetMoveSizeLocked(false);
    EXPECT_TRUE(MoveSize->GetSizable());
    EXPECT_TRUE(MoveSize->GetMovable());
    // Once aligned, the middle no longer answers as a caption, but the left edge still sizes;
    // Width is re-read because alignment changes it.
    Control->SetAlign(alTop);
    EXPECT_EQ(HitAt(Control->Width() / 2, 20), HTCLIENT);
    EXPECT_EQ(HitAt(2, 20), HTLEFT);
    // At design time the control answers HTCLIENT even where it would otherwise size.
    Control->Design();
    EXPECT_EQ(HitAt(2, 20), HTCLIENT);
}

TEST_F(XcCustomControlTest, AMouseThatLeftWithoutDraggingMovesNothing)
{
    Control->HandleNeeded();
    auto MoveSize = SupportsInterface<IXcMoveSizeControl>(Control);
    MoveSize->SetMovable(true);
    int Moves = 0;
    MoveSize->SetOnMoved([&](TObject*) { ++Moves; });
    TPoint Screen = Control->ClientToScreen(TPoint{30, 20});
    // HTCAPTION is only the hit answer; leaving afterwards must not arm a move, so the code move
    // below raises no OnMoved.
    EXPECT_EQ(Control->Perform(WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y)), HTCAPTION);
    Control->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Control->Moving());
    Control->SetBounds(Control->Left() + 5, Control->Top(), Control->Width(), Control->Height());
    EXPECT_EQ(Moves, 0);
}

TEST_F(XcCustomControlTest, EndUpdateStopsAtZeroAndRepaintsAtTheOutermostCall)
{
    // Trace: two begins make the count 2; the first end drops it to 1 with no notice; the second
    // reaches 0 and notifies once; the third, already at 0, stays at 0 but notifies again; an end
    // with false stays silent.
    Control->BeginUpdate();
    Control->BeginUpdate();
    Control->EndUpdate(true);
    EXPECT_EQ(Control->Changes, 0);
    EXPECT_TRUE(Control->IsUpdating());
    Control->EndUpdate(true);
    EXPECT_EQ(Control->Changes, 1);
    Control->EndUpdate(true);
    EXPECT_EQ(Control->UpdateCount(), 0);
    EXPECT_EQ(Control->Changes, 2);
    Control->EndUpdate(false);
    EXPECT_EQ(Control->Changes, 2);
}

TEST_F(XcCustomControlTest, ImageIndicesIgnoreNegativeValuesAndTellOnlyWithAList)
{
    // Without a list, setting the index raises no change, and the negative value below is ignored
    // so 3 remains.
    Control->SetImageIndex(3);
    EXPECT_EQ(Control->ImageIndex(), 3);
    EXPECT_EQ(Control->Changes, 0);
    Control->SetImageIndex(-1);
    EXPECT_EQ(Control->ImageIndex(), 3);
    EXPECT_TRUE(Control->ImageMissing());

    auto* List = New<TXcImageList>(Form.get());
    // Attaching a list and then changing its index each raise one change.
    Control->SetImageList(List);
    EXPECT_EQ(Control->Changes, 1);
    Control->SetListIndex(1);
    EXPECT_EQ(Control->Changes, 2);
    EXPECT_TRUE(Control->ImageMissing());
    EXPECT_TRUE(Control->StoresImageList());
    EXPECT_FALSE(Control->StoresInternal());
    // Freeing the list must clear the control's reference to it.
    List->Free();
    EXPECT_EQ(Control->ImageList(), nullptr);
}

TEST_F(XcCustomControlTest, TheInternalPropertyNamesAGlobalListAndRoundTrips)
{
    // The shared bitmap list is saved through the internal property instead of as a plain
    // image-list reference, as the two checks show.
    Control->SetImageList(xc::GlobalContainer->BitmapList());
    EXPECT_TRUE(Control->StoresInternal());
    EXPECT_FALSE(Control->StoresImageList());
    TMemoryStream Stream;
    Control->WriteInternal(&Stream);
    Stream.SetPosition(0);
    // The stream starts with the short text naming the global list.
    EXPECT_EQ(ReadShortText(&Stream), "XcBML30");

    // Rewinding lets a second control read the same bytes back and resolve them to the same global
    // list.
    Stream.SetPosition(0);
    TTestControl Read(nullptr);
    Read.ReadInternal(&Stream);
    EXPECT_EQ(Read.ImageList(), xc::GlobalContainer->BitmapList());
}

TEST_F(XcCustomControlTest, CtlXPChangesReopenThemesAndTellTheChildren)
{
    auto* Child = New<TTestControl>(Form.get());
    Child->SetParent(Control);
    // CtlXP is already true by default, so this changes nothing and the child is told nothing.
    Control->SetCtlXP(true);
    EXPECT_EQ(Child->ThemeMessages, 0);
    // A real change sends the child exactly one theme message, and the child's own setting stays
    // true.
    Control->SetCtlXP(false);
    EXPECT_EQ(Child->ThemeMessages, 1);
    EXPECT_TRUE(Child->GetCtlXP());
    EXPECT_FALSE(Control->GetFaceCtlXP());
}

TEST_F(XcCustomControlTest, AFaceControllerReplacesColourAndTransparencyByState)
{
    TXcFaceController Controller(nullptr);
    GiveRedHotState(Controller);

    Control->SetColor(clBlue);
    // Attaching registers the control as the controller's only client; until the control turns
    // hot, the face keeps the control's blue.
    Control->SetFaceController(&Controller);
    ASSERT_EQ(Controller.Clients().size(), 1u);
    EXPECT_EQ(Control->GetFaceColor(), clBlue);
    // Entering marks the pointer inside and turns the face hot, so the hot state's red replaces
    // blue.
    Control->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(Control->MouseInside());
    EXPECT_TRUE(Control->FaceHot());
    EXPECT_EQ(Control->GetFaceColor(), clRed);
    EXPECT_FALSE(Control->GetFaceTransparent());

    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(60, 40);
    {
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Control->Canvas()), Bitmap.Canvas()->Handle());
        Control->Paint();
    }
    EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(Bitmap.Canvas()->Pixels(59, 39), clRed);

    // Detaching removes the client and restores the control's own colour.
    Control->SetFaceController(nullptr);
    EXPECT_TRUE(Controller.Clients().empty());
    EXPECT_EQ(Control->GetFaceColor(), clBlue);
}

// Turning hot on entering, the control paints the hot look alone: no plain look goes first.
TEST_F(XcCustomControlTest, EnteringPaintsTheFaceControllersHotLookAlone)
{
    TXcFaceController Controller(nullptr);
    GiveRedHotState(Controller);
    Control->SetColor(clBlue);
    Control->SetFaceController(&Controller);
    Form->Show();
    Application->ProcessMessages();
    // The paints from showing are cleared so that only paints caused by entering remain.
    Control->PaintedColours.clear();
    Control->Perform(CM_MOUSEENTER, 0, 0);
    Application->ProcessMessages();
    EXPECT_TRUE(Control->FaceHot());
    // Exactly one paint, in red: no blue paint runs between entering and turning hot.
    EXPECT_EQ(Control->PaintedColours, std::vector<TColor>{clRed});
}

TEST_F(XcCustomControlTest, ARealPointerShowsAFaceControllersHotLookUntilItLeaves)
{
    TXcFaceController Controller(nullptr);
    GiveRedHotState(Controller);
    Control->SetColor(clBlue);
    Control->SetBounds(10, 10, 160, 100);
    auto* Child = New<TPanel>(Form.get());
    Child->SetBounds(90, 20, 50, 50);
    // The child panel covers part of the control, so the pointer can leave by way of it.
    Child->SetParent(Control);
    Control->SetFaceController(&Controller);
    // Out straight from the control, and out through a control within it, which is the only
    // one under the pointer when it goes.
    struct TCase {
        const char* Way;
        bool ThroughTheChild;
    };
    // The pointer is moved off before the form appears, so the control starts neither hot nor
    // entered.
    RestAway();
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TPoint Inside{30, 20};
    // ShownPixel reads what is actually on screen, so this checks real painting rather than
    // GetFaceColor.
    EXPECT_EQ(ShownPixel(Control, Inside), clBlue);
    for (const TCase& C : {TCase{"straight out", false}, TCase{"out through a control within", true}}) {
        SCOPED_TRACE(C.Way);
        RestOn(Control, Inside);
        EXPECT_TRUE(Control->FaceHot());
        EXPECT_EQ(ShownPixel(Control, Inside), clRed);
        // Passing over the child first checks that leaving from the child also ends the hot look.
        if (C.ThroughTheChild)
            RestOn(Child, {10, 10});
        RestAway();
        EXPECT_FALSE(Control->FaceHot());
        EXPECT_EQ(ShownPixel(Control, Inside), clBlue);
    }
    Control->SetFaceController(nullptr);
}

// The events tell of the control itself: a pointer on a control within it is not on it, also
// when it came to that control from outside or leaves from it.
TEST_F(XcCustomControlTest, ItsMouseEventsFollowARealPointerOnItselfAndNotOnAControlWithin)
{
    Control->SetBounds(10, 10, 160, 100);
    auto* Child = New<TPanel>(Form.get());
    Child->SetBounds(90, 20, 50, 50);
    Child->SetParent(Control);
    std::string Heard;
    Control->OnMouseEnter = [&Heard](TObject*) { Heard += "+ "; };
    Control->OnMouseExit = [&Heard](TObject*) { Heard += "- "; };
    RestAway();
    Form->SetBounds(40, 40, 300, 300);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    // Trace: arriving on the child from outside says nothing; child to control gives "+"; control
    // to child gives "-"; child to outside says nothing.
    RestOn(Child, {10, 10});
    RestOn(Control, {30, 20});
    RestOn(Child, {10, 10});
    RestAway();
    EXPECT_EQ(Heard, "+ - ");
}

// The pointer's coming and leaving are the caller's code: either handler may free the
// control, which is then touched no more.
// Its own events and those every control has (the platform's) alike.
TEST_F(XcCustomControlTest, AControlFreedByAHandlerOfThePointerIsNotUsedAfterwards)
{
    // Four runs: coming or leaving, each through the control's own event and through the
    // platform's.
    for (const bool Leaving : {false, true}) {
        for (const bool PlatformEvent : {false, true}) {
            SCOPED_TRACE(std::string(Leaving ? "leaving" : "coming") + (PlatformEvent ? ", the platform's event" : ""));
            TTestControl* Doomed = New<TTestControl>(Form.get());
            Doomed->SetParent(Form.get());
            // To test leaving, the control must first count as entered.
            if (Leaving)
                Doomed->Perform(CM_MOUSEENTER, 0, 0);
            {
                // The watch is scoped around the message so that any use of the freed control
                // during handling is caught before the check.
                TFreedMemoryWatch Watch;
                // Through a TControl pointer the platform's OnMouseEnter and OnMouseLeave are
                // reached rather than the control's own members of the same name.
                TControl* AsControl = Doomed;
                if (PlatformEvent)
                    (Leaving ? AsControl->OnMouseLeave : AsControl->OnMouseEnter) = FreeingHandler(Doomed);
                else
                    (Leaving ? Doomed->OnMouseExit : Doomed->OnMouseEnter) = FreeingHandler(Doomed);
                Doomed->Perform(Leaving ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, 0);
            }
            // Doomed is expected to be null once the handler has freed the control.
            EXPECT_EQ(Doomed, nullptr);
        }
    }
}

TEST_F(XcCustomControlTest, AtDesignTimeThePaintingShowsTheDashedOutline)
{
    Control->SetColor(clWhite);
    Control->Design();
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(60, 40);
    {
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Control->Canvas()), Bitmap.Canvas()->Handle());
        Control->Paint();
    }
    // At design time the outline is drawn in black at the corner, while the interior keeps the
    // white face.
    EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(Bitmap.Canvas()->Pixels(30, 20), clWhite);
}

// A control over a parent background that records each part it is asked to copy.
class TSeeThroughControl : public TTestControl {
public:
    using TTestControl::FillBackgroundRect;
    using TTestControl::TTestControl;
    bool ShowsParentBackground() override { return true; }
    bool UsesThemeParentBackground() override { return ThemedParent; }
    // Records each copied part as "Left,Top@OriginX,OriginY;" and reports it as drawn.
    bool DrawBackgroundPart(TCanvas*, const TRect& R, uint16_t, TPoint Origin) override
    {
        Parts += std::to_string(R.Left) + "," + std::to_string(R.Top) + "@" + std::to_string(Origin.X) + "," +
                 std::to_string(Origin.Y) + ";";
        return true;
    }

    bool ThemedParent = false;
    std::string Parts;
};

TEST_F(XcCustomControlTest, AFillOfAPartCopiesTheBackgroundUnderItOnlyWhenNothingElseDrawsIt)
{
    auto* See = New<TSeeThroughControl>(Form.get());
    See->SetParent(Form.get());
    See->FillBackgroundRect(TRect{3, 5, 20, 9});
    // The part's own corner (3,5) is copied with a zero origin.
    EXPECT_EQ(See->Parts, "3,5@0,0;");

    See->ThemedParent = true;
    // With the theme drawing the parent background, no second copy is made, so Parts stays
    // unchanged.
    See->FillBackgroundRect(TRect{3, 5, 20, 9});
    EXPECT_EQ(See->Parts, "3,5@0,0;");
}

TEST_F(XcCustomControlTest, AfterEnterAndExitArriveOnlyOnceTheFocusChangeIsDone)
{
    std::string Log;
    Control->OnAfterEnter = [&](TObject*) { Log += "enter;"; };
    Control->OnAfterExit = [&](TObject*) { Log += "exit;"; };
    Control->HandleNeeded();
    Control->Perform(WM_SETFOCUS, 0, 0);
    Control->Perform(WM_KILLFOCUS, 0, 0);
    // Nothing arrives during the focus messages themselves; both events come only once queued
    // messages are processed, in enter-then-exit order.
    EXPECT_EQ(Log, "");
    Application->ProcessMessages();
    EXPECT_EQ(Log, "enter;exit;");
}

// Making the window again is no focus change: neither the platform's enter and exit nor
// the after events tell of it, focused or not; a focus change after it still tells both.
TEST_F(XcCustomControlTest, MakingTheWindowAgainIsNoFocusChange)
{
    auto* Other = New<TTestControl>(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(100, 10, 60, 40);
    Form->Show();
    TFocusEventLog Log(Control);
    Control->OnAfterEnter = Log.Noter("AfterEnter");
    Control->OnAfterExit = Log.Noter("AfterExit");
    for (const bool Focused : {true, false}) {
        SCOPED_TRACE(Focused ? "focused" : "not focused");
        const HWND Before = Control->Handle();
        // RecreateWindow returns the focus events logged during recreation; an empty string means
        // none, while the handle changes and focus stays as it was.
        EXPECT_EQ(RecreateWindow(Control, Focused, Log), "");
        EXPECT_NE(Control->Handle(), Before);
        EXPECT_EQ(Control->Focused(), Focused);
    }
    Control->SetFocus();
    Application->ProcessMessages();
    Other->SetFocus();
    Application->ProcessMessages();
    // A real focus change afterwards logs all four events, platform events first.
    EXPECT_EQ(Log.Take(), "Enter; AfterEnter; Exit; AfterExit");
}

TEST_F(XcCustomControlTest, TransparencyDropsOpaquenessAndRecreatesAShownWindow)
{
    Control->HandleNeeded();
    HWND Before = Control->Handle();
    Control->SetTransparent(true);
    // Turning transparent removes csOpaque and recreates the existing window; turning opaque again
    // restores csOpaque.
    EXPECT_FALSE(Control->ControlStyle().Contains(csOpaque));
    EXPECT_TRUE(Control->IsSeeThrough());
    EXPECT_FALSE(Control->HasBackgroundImage());
    EXPECT_NE(Control->Handle(), Before);
    Control->SetTransparent(false);
    EXPECT_TRUE(Control->ControlStyle().Contains(csOpaque));
}

class XcThemedControlTest : public XcCustomControlTest {
protected:
    TFakeThemes Themes;
    // Declared after Themes, so the fake is installed after it is built and removed before it is
    // destroyed.
    const TThemesInPlace InPlace{&Themes};
};

TEST_F(XcThemedControlTest, AThemedControlOpensItsClassAndDrawsTheFrameByState)
{
    Control->Themeable = true;
    EXPECT_TRUE(Control->IsThemed());
    Control->HandleNeeded();
    // Creating the window opens theme data for the class list "EDIT".
    EXPECT_EQ(Themes.Opened, "EDIT;");
    EXPECT_NE(Control->ThemeHandle(), nullptr);

    Control->SetFlat(true);
    // Changing Flat redraws the frame; after disabling, the recorded state changes from 1 to 4
    // while the part stays 1.
    EXPECT_EQ(Themes.Drawn, "1/1;");
    Control->SetEnabled(false);
    Control->SetFlat(false);
    EXPECT_EQ(Themes.Drawn, "1/1;1/4;");

    // Turning CtlXP off closes the open theme data once and drops the handle.
    Control->SetCtlXP(false);
    EXPECT_FALSE(Control->IsThemed());
    EXPECT_EQ(Control->ThemeHandle(), nullptr);
    EXPECT_EQ(Themes.Closed, 1);
    // With themes off application-wide, turning CtlXP back on leaves the control unthemed.
    xc::LibraryApplication->SetUseThemes(false);
    Control->SetCtlXP(true);
    EXPECT_FALSE(Control->IsThemed());
}

TEST_F(XcThemedControlTest, ATransparentThemedControlErasesWithTheParentsThemedBackground)
{
    // Erases through the control's own window DC and returns the message result.
    auto Erase = [this] {
        Control->HandleNeeded();
        HDC DC = GetDC(Control->Handle());
        intptr_t Result = Control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        ReleaseDC(Control->Handle(), DC);
        return Result;
    };
    Erase();
    // An opaque control never draws the theme's parent background.
    EXPECT_FALSE(Control->ThemeBackgroundDrawn());
    Control->SetTransparent(true);
    EXPECT_TRUE(Control->UsesThemeParentBackground());
    // Once transparent, erasing uses the theme's parent background and reports the erase as done.
    EXPECT_EQ(Erase(), 1);
    EXPECT_TRUE(Control->ThemeBackgroundDrawn());
}

TEST_F(XcThemedControlTest, WhenTheParentCannotPaintATransparentControlErasesWithItsColour)
{
    // The parent background fails here, so the control must fill with its own teal instead.
    Themes.ParentPaints = false;
    Control->SetColor(clTeal);
    Control->SetTransparent(true);
    ASSERT_TRUE(Control->UsesThemeParentBackground());
    Control->HandleNeeded();
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(60, 40);
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect{0, 0, 60, 40});
    // The erase still reports 1, and the white bitmap turns teal.
    EXPECT_EQ(Control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Bitmap.Canvas()->Handle()), 0), 1);
    EXPECT_FALSE(Control->ThemeBackgroundDrawn());
    EXPECT_EQ(Bitmap.Canvas()->Pixels(30, 20), clTeal);
}

// The left button pressed at From, moved to To and let go by a hand on another thread:
// the platform drags a window in a loop of its own, which holds this thread until the
// button is let go.
void DragWithAnotherHand(HWND Wnd, POINT From, POINT To)
{
    MoveTo(Wnd, From);
    POINT Start = From;
    POINT End = To;
    ClientToScreen(Wnd, &Start);
    ClientToScreen(Wnd, &End);
    std::atomic<bool> Done{false};
    std::thread Hand([&] {
        auto Send = [](DWORD Flags, POINT P) {
            INPUT In{};
            In.type = INPUT_MOUSE;
            In.mi.dwFlags = Flags | MOUSEEVENTF_ABSOLUTE;
            // SendInput's absolute coordinates span 0 to 65535 across the screen, so each pixel is
            // scaled by 65536 over the screen size; the +1 nudges the result into that pixel.
            In.mi.dx = MulDiv(P.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
            In.mi.dy = MulDiv(P.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
            SendInput(1, &In, sizeof(In));
        };
        Send(MOUSEEVENTF_LEFTDOWN, Start);
        Sleep(200);
        constexpr int Steps = 5;
        for (int I = 1; I <= Steps; ++I) {
            // Five equal steps; for instance 40 by 30 pixels moves 8 by 6 each step, ending
            // exactly at End.
            Send(MOUSEEVENTF_MOVE, {Start.x + (End.x - Start.x) * I / Steps, Start.y + (End.y - Start.y) * I / Steps});
            Sleep(60);
        }
        Send(MOUSEEVENTF_LEFTUP, End);
        Done = true;
    });
    // The main thread keeps pumping messages so the platform's drag loop runs while the other
    // thread sends input.
    PumpUntil([&] { return Done.load(); });
    Hand.join();
    // Waits until the button is actually reported up, so the drag has ended before the caller
    // checks.
    PumpUntil([&] { return !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); });
}

// A shown form in front, with the pointer resting in its corner, away from the control.
class XcShownControlTest : public XcCustomControlTest {
protected:
    void SetUp() override
    {
        XcCustomControlTest::SetUp();
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        // Rests the pointer at the form's corner, away from the control at (10,10)-(70,50), so no
        // test starts with the control entered.
        MoveTo(Form->Handle(), {280, 260});
    }
    void TearDown() override
    {
        MoveTo(Form->Handle(), {280, 260});
        XcCustomControlTest::TearDown();
    }
    // The colour of a pixel of the control's window, frame included.
    COLORREF WindowPixel(int X, int Y)
    {
        // A window DC includes the non-client frame, so (0,0) is the frame's corner.
        HDC DC = GetWindowDC(Control->Handle());
        const COLORREF Colour = GetPixel(DC, X, Y);
        ReleaseDC(Control->Handle(), DC);
        return Colour;
    }
};

TEST_F(XcShownControlTest, AFocusedFlatControlKeepsItsFocusFrameThroughARepaint)
{
    Control->SetColor(clWhite);
    Control->SetFlat(true);
    Control->Repaint();
    // Unfocused, the flat frame shows the button-face colour; focused it shows the shadow colour,
    // and a repaint must keep it.
    EXPECT_EQ(WindowPixel(0, 0), GetSysColor(COLOR_BTNFACE));
    Control->SetFocus();
    ASSERT_TRUE(Control->Focused());
    EXPECT_EQ(WindowPixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
    Control->Repaint();
    EXPECT_EQ(WindowPixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(WindowPixel(30, 20), RGB(255, 255, 255));
    auto* Other = New<TTestControl>(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(150, 150, 60, 40);
    Other->SetFocus();
    ASSERT_FALSE(Control->Focused());
    Control->Repaint();
    EXPECT_EQ(WindowPixel(0, 0), GetSysColor(COLOR_BTNFACE));
}

TEST_F(XcShownControlTest, OnlyAMoveTheUserDragsIsAnnouncedAsMoved)
{
    int Moves = 0;
    Control->SetOnMoved([&](TObject*) { ++Moves; });
    Control->SetMovable(true);
    // The pointer resting on the control, or a click without a drag, moves nothing: a
    // move by code after it is no user move.
    MoveTo(Control->Handle(), {30, 20});
    // Resting the pointer on the control, and then clicking without dragging, must both leave the
    // next code move uncounted.
    Control->SetBounds(Control->Left() + 3, Control->Top(), Control->Width(), Control->Height());
    EXPECT_EQ(Moves, 0);
    ClickAt(Control->Handle(), {30, 20});
    Control->SetBounds(Control->Left() + 3, Control->Top(), Control->Width(), Control->Height());
    EXPECT_EQ(Moves, 0);

    const TPoint Before{Control->Left(), Control->Top()};
    // A drag of 40 by 30 client pixels moves the control by the same amount and raises OnMoved
    // once.
    DragWithAnotherHand(Control->Handle(), {30, 20}, {70, 50});
    EXPECT_EQ(Control->Left(), Before.X + 40);
    EXPECT_EQ(Control->Top(), Before.Y + 30);
    EXPECT_EQ(Moves, 1);
    EXPECT_FALSE(Control->Moving());
    // Once the drag ends, moves by code are no longer counted.
    Control->SetBounds(Control->Left() + 3, Control->Top(), Control->Width(), Control->Height());
    EXPECT_EQ(Moves, 1);
}

}  // namespace
