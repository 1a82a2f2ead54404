#include "Components/skins/bars/kUpDown.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kPanel.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/InputEvents.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PressCut.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
// A 20 x 40 vertical or 40 x 20 horizontal up-down over 0 .. 100.
struct TUpDownOnForm {
    explicit TUpDownOnForm(TUDOrientation Orientation)
    {
        Form = MakeForm(120, 80);
        UpDown = New<TkUpDown>(Form);
        UpDown->SetOrientation(Orientation);
        if (Orientation == udVertical)
            UpDown->SetBounds(10, 10, 20, 40);
        else
            UpDown->SetBounds(10, 10, 40, 20);
        UpDown->SetParent(Form);
        Form->Show();
        Pump();
    }
    ~TUpDownOnForm() { Form->Free(); }
    // A point of the first (true) or second button in client coordinates.
    TPoint On(bool First) const
    {
        const TRect R = UpDown->FirstButtonRect();
        if (First)
            return {R.Width() / 2, R.Height() / 2};
        return UpDown->Orientation() == udVertical ? TPoint{R.Width() / 2, R.Height() + 5}
                                                   : TPoint{R.Width() + 5, R.Height() / 2};
    }
    void Hover(TPoint P)
    {
        POINT S{P.X, P.Y};
        ClientToScreen(UpDown->Handle(), &S);
        SendMessageA(UpDown->Handle(), WM_NCHITTEST, 0, MAKELPARAM(S.x, S.y));
    }
    void Mouse(uint32_t Msg, TPoint P)
    {
        SendMessageA(UpDown->Handle(), Msg, Msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(P.X, P.Y));
    }
    TForm* Form;
    TkUpDown* UpDown;
};
}

TEST(kUpDown, HotAndPressedStatesFollowTheLimits)
{
    struct TCase {
        const char* Name;
        TUDOrientation Orientation;
        int Position;
        bool ShowInaccessibility;
        bool First;
        uint8_t Hovered, Pressed, Released;
        bool Wrap = false;
    };
    const TCase Cases[] = {
        {"vertical, top in the middle", udVertical, 50, true, true, 1, 3, 1},
        {"vertical, bottom in the middle", udVertical, 50, true, false, 2, 4, 2},
        {"vertical, top at Max", udVertical, 100, true, true, 0, 0, 0},
        {"vertical, bottom at Min", udVertical, 0, true, false, 0, 0, 0},
        {"vertical, top at Max shown accessible", udVertical, 100, false, true, 1, 1, 1},
        {"vertical, top at Min", udVertical, 0, true, true, 1, 3, 1},
        // A horizontal control's left button steps toward Min and its right one toward Max,
        // in the press and release as in painting and hit testing.
        {"horizontal, left at Min", udHorizontal, 0, true, true, 0, 0, 0},
        {"horizontal, left at Min shown accessible", udHorizontal, 0, false, true, 1, 1, 1},
        {"horizontal, right at Max", udHorizontal, 100, true, false, 0, 0, 0},
        {"horizontal, right at Max shown accessible", udHorizontal, 100, false, false, 2, 2, 2},
        {"horizontal, left at Max", udHorizontal, 100, true, true, 1, 3, 1},
        {"horizontal, right at Min", udHorizontal, 0, true, false, 2, 4, 2},
        // A wrapping control steps on from either limit: no button is stuck.
        {"vertical, top at Max wrapping", udVertical, 100, true, true, 1, 3, 1, true},
        {"vertical, bottom at Min wrapping", udVertical, 0, true, false, 2, 4, 2, true},
        {"horizontal, left at Min wrapping", udHorizontal, 0, true, true, 1, 3, 1, true},
        {"horizontal, right at Max wrapping", udHorizontal, 100, true, false, 2, 4, 2, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TUpDownOnForm Fixture(C.Orientation);
        TkUpDown* U = Fixture.UpDown;
        U->SetShowInaccessibility(C.ShowInaccessibility);
        U->SetWrap(C.Wrap);
        U->SetPosition(C.Position);
        // Nobody may step: the states alone are looked at.
        U->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
        // The pointer rests where the press is let go.
        MoveTo(U->Handle(), {Fixture.On(C.First).X, Fixture.On(C.First).Y});
        Fixture.Hover(Fixture.On(C.First));
        EXPECT_EQ(U->HotButton(), C.Hovered);
        Fixture.Mouse(WM_LBUTTONDOWN, Fixture.On(C.First));
        EXPECT_TRUE(U->UpDownPressed());
        EXPECT_EQ(U->HotButton(), C.Pressed);
        Fixture.Mouse(WM_LBUTTONUP, Fixture.On(C.First));
        EXPECT_FALSE(U->UpDownPressed());
        EXPECT_EQ(U->HotButton(), C.Released);
        EXPECT_EQ(U->Position(), C.Position);
    }
    RestAway();
}

TEST(kUpDown, LeavingClearsHotAndPressed)
{
    TUpDownOnForm Fixture(udVertical);
    TkUpDown* U = Fixture.UpDown;
    U->SetPosition(50);
    U->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
    Fixture.Hover(Fixture.On(true));
    Fixture.Mouse(WM_LBUTTONDOWN, Fixture.On(true));
    ASSERT_EQ(U->HotButton(), uhFirstPressed);
    U->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(U->HotButton(), uhNone);
    EXPECT_FALSE(U->UpDownPressed());
    // While a press is under way the hot button does not follow the mouse.
    Fixture.Hover(Fixture.On(true));
    Fixture.Mouse(WM_LBUTTONDOWN, Fixture.On(true));
    Fixture.Hover(Fixture.On(false));
    EXPECT_EQ(U->HotButton(), uhFirstPressed);
    Fixture.Mouse(WM_LBUTTONUP, Fixture.On(true));
}

namespace {
// An up-down as a designer holds it, its design state switched on and off.
class TDesignedUpDown : public TkUpDown {
    TARN_CLASS(TDesignedUpDown, TkUpDown)
public:
    using TkUpDown::TkUpDown;
    void Design(bool On) { On ? IncludeState(csDesigning) : ExcludeState(csDesigning); }
};
}  // namespace

// A double click on the client or the frame presses the button under it as a press does, in
// a designer too, though the toolkit hands the control a double click on its client as a
// press (it takes no double clicks).
TEST(kUpDown, ADoubleClickPressesAsAPressDoesAlsoInADesigner)
{
    struct TCase {
        const char* Name;
        uint32_t Msg;
        bool Designing;
    };
    const TCase Cases[] = {
        {"on the client", WM_LBUTTONDBLCLK, false},
        {"on the client in a designer", WM_LBUTTONDBLCLK, true},
        {"on the frame", WM_NCLBUTTONDBLCLK, false},
        {"on the frame in a designer", WM_NCLBUTTONDBLCLK, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(120, 80);
        auto* U = New<TDesignedUpDown>(Form);
        U->SetBounds(10, 10, 20, 40);
        U->SetParent(Form);
        Form->Show();
        Pump();
        U->SetPosition(50);
        U->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
        POINT Top{10, 10};
        ClientToScreen(U->Handle(), &Top);
        SendMessageA(U->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Top.x, Top.y));
        ASSERT_EQ(U->HotButton(), uhFirst);
        U->Design(C.Designing);
        SendMessageA(U->Handle(), C.Msg, C.Msg == WM_LBUTTONDBLCLK ? MK_LBUTTON : HTCLIENT,
                     C.Msg == WM_LBUTTONDBLCLK ? MAKELPARAM(10, 10) : MAKELPARAM(Top.x, Top.y));
        EXPECT_TRUE(U->UpDownPressed());
        EXPECT_EQ(U->HotButton(), uhFirstPressed);
        U->Design(false);
        Form->Free();
    }
}

TEST(kUpDown, APressThatNeverGetsItsReleaseEnds)
{
    struct TCase {
        const char* Name;
        std::function<void(TUpDownOnForm&)> End;
    };
    const TCase Cases[] = {
        {"cancelled", [](TUpDownOnForm& F) { SendMessageA(F.UpDown->Handle(), WM_CANCELMODE, 0, 0); }},
        {"the mouse taken by another window",
         [](TUpDownOnForm& F) {
             SetCapture(F.Form->Handle());
             ReleaseCapture();
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TUpDownOnForm Fixture(udVertical);
        TkUpDown* U = Fixture.UpDown;
        U->SetPosition(50);
        U->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
        // The pointer rests on the button, which is lit again when the press ends.
        const TPoint On = Fixture.On(true);
        MoveTo(U->Handle(), {On.X, On.Y});
        Fixture.Hover(On);
        Fixture.Mouse(WM_LBUTTONDOWN, On);
        ASSERT_EQ(U->HotButton(), uhFirstPressed);
        C.End(Fixture);
        EXPECT_FALSE(U->UpDownPressed());
        EXPECT_EQ(U->HotButton(), uhFirst);
        // The mouse follows again.
        Fixture.Hover(Fixture.On(false));
        EXPECT_EQ(U->HotButton(), uhSecond);
    }
}

// With the real pointer: a press that another window's capture, a slide off the control or
// a focus change ended leaves no button pressed; a later click presses and lets go again.
TEST(kUpDown, APressEndedWithoutItsReleaseByTheRealPointerLeavesNoButtonPressed)
{
    TUpDownOnForm Fixture(udVertical);
    TkUpDown* U = Fixture.UpDown;
    const TPoint First = Fixture.On(true);
    const POINT Press{First.X, First.Y};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Second.PressAndEnd(How, U->Handle(), Press, {60, Press.y});
        EXPECT_FALSE(U->UpDownPressed());
        EXPECT_NE(U->HotButton(), uhFirstPressed);
        // Let go away from the control, no button stays lit.
        if (How == TPressEnd::SlidOff) {
            EXPECT_EQ(U->HotButton(), uhNone);
        }
        ClickAt(U->Handle(), Press);
        EXPECT_FALSE(U->UpDownPressed());
    }
    // The pointer leaves, so that no later test finds a button hot.
    MoveTo(Fixture.Form->Handle(), {100, 70});
}

// With the real pointer: a press slid off its button shows no button pressed, and brought back
// before its release shows it pressed again; the release there lights it as hot.
TEST(kUpDown, APressSlidOffAndBackShowsItsButtonPressedAgain)
{
    TUpDownOnForm Fixture(udVertical);
    TkUpDown* U = Fixture.UpDown;
    U->SetPosition(50);
    ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
    const TPoint First = Fixture.On(true);
    const POINT On{First.X, First.Y};
    // Twice: the first press's end leaves nothing behind for the second.
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        MoveTo(U->Handle(), On);
        TakeThePointer();
        PressAt(U->Handle(), On);
        TakeThePointer();
        ASSERT_EQ(U->HotButton(), uhFirstPressed);
        MoveTo(U->Handle(), {60, On.y});
        TakeThePointer();
        EXPECT_EQ(U->HotButton(), uhNone);
        EXPECT_FALSE(U->UpDownPressed());
        MoveTo(U->Handle(), On);
        TakeThePointer();
        EXPECT_EQ(U->HotButton(), uhFirstPressed);
        EXPECT_TRUE(U->UpDownPressed());
        ReleaseButton();
        TakeThePointer();
        Pump();
        EXPECT_FALSE(U->UpDownPressed());
        EXPECT_EQ(U->HotButton(), uhFirst);
    }
    RestAway();
}

// The real pointer clicks a button until the position reaches the limit it steps toward:
// each click is told, and at the limit the button shows it can step no further.
TEST(kUpDown, RealClicksStepToTheLimitWhereTheButtonIsNoLongerLit)
{
    for (const TUDOrientation Orientation : {udVertical, udHorizontal}) {
        SCOPED_TRACE(Orientation == udVertical ? "vertical" : "horizontal");
        TUpDownOnForm Fixture(Orientation);
        TkUpDown* U = Fixture.UpDown;
        // The button that steps toward Max: the top one, or the right one.
        const bool First = Orientation == udVertical;
        U->SetPosition(98);
        int Clicks = 0;
        U->OnClick = [&](TObject*, TUDBtnType Button) {
            EXPECT_EQ(Button, btNext);
            ++Clicks;
        };
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const TPoint P = Fixture.On(First);
        ClickAt(U->Handle(), {P.X, P.Y});
        EXPECT_EQ(U->Position(), 99);
        EXPECT_EQ(U->HotButton(), First ? uhFirst : uhSecond);
        ClickAt(U->Handle(), {P.X, P.Y});
        EXPECT_EQ(U->Position(), 100);
        EXPECT_EQ(Clicks, 2);
        EXPECT_EQ(U->HotButton(), uhNone);
        EXPECT_FALSE(U->UpDownPressed());
        RestAway();
    }
}

// The program moves the position, or the range, so that the lit button under the resting
// pointer can step no more: the button is lit no more, though no move of the pointer comes.
TEST(kUpDown, ALitButtonThatTheProgramLeavesUnableToStepIsLitNoMore)
{
    const struct {
        const char* Name;
        std::function<void(TkUpDown*)> Change;
    } Changes[] = {{"the position set to the limit", [](TkUpDown* U) { U->SetPosition(100); }},
                   {"the range ended at the position", [](TkUpDown* U) { U->SetMax(50); }}};
    for (const auto& Change : Changes)
        for (const TUDOrientation Orientation : {udVertical, udHorizontal}) {
            SCOPED_TRACE(Change.Name);
            SCOPED_TRACE(Orientation == udVertical ? "vertical" : "horizontal");
            TUpDownOnForm Fixture(Orientation);
            TkUpDown* U = Fixture.UpDown;
            // The button that steps toward Max: the top one, or the right one.
            const bool First = Orientation == udVertical;
            U->SetPosition(50);
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            const TPoint P = Fixture.On(First);
            MoveTo(U->Handle(), {P.X, P.Y});
            Fixture.Hover(P);
            ASSERT_EQ(U->HotButton(), First ? uhFirst : uhSecond);
            Change.Change(U);
            EXPECT_EQ(U->HotButton(), uhNone);
            RestAway();
        }
}

// The press's step runs the program's OnClick, which may disable or hide the control (at a
// limit, say): the press ends with it at once, the form's other controls take the next click,
// and the position stays where the step left it.
TEST(kUpDown, AnUpDownItsClickDisablesOrHidesLeavesTheMouseFree)
{
    for (const bool Hides : {false, true}) {
        for (const TUDOrientation Orientation : {udVertical, udHorizontal}) {
            SCOPED_TRACE(testing::Message() << (Orientation == udVertical ? "vertical" : "horizontal")
                                            << (Hides ? ", hidden" : ", disabled"));
            TUpDownOnForm Fixture(Orientation);
            TkUpDown* U = Fixture.UpDown;
            U->SetPosition(50);
            TNextButton Other(Fixture.Form, 55, 10);
            U->OnClick = [U, Hides](TObject*, TUDBtnType) { DisableOrHide(U, Hides); };
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            PressAt(U->Handle(), {Fixture.On(true).X, Fixture.On(true).Y});
            ASSERT_TRUE(Hides ? !U->Visible() : !U->Enabled());
            const int Stepped = U->Position();
            EXPECT_NE(GetCapture(), U->Handle()) << "held";
            EXPECT_FALSE(U->UpDownPressed()) << "held";
            ReleaseButton();
            EXPECT_NE(GetCapture(), U->Handle());
            EXPECT_FALSE(U->UpDownPressed());
            EXPECT_TRUE(Other.ClickedByThePointer());
            EXPECT_EQ(U->Position(), Stepped);
        }
    }
    RestAway();
}

// The press's step runs OnClick, which may disable or hide a panel holding the control, or its
// form: the press ends as if the control itself were cut.
TEST(kUpDown, AnUpDownItsClickCutsItsPanelOrFormLeavesTheMouseFree)
{
    for (const bool CutsForm : {false, true})
        for (const TPressCut Cut : PressCutsFor(CutsForm)) {
            SCOPED_TRACE(testing::Message() << (CutsForm ? "the form " : "the outer panel ") << PressCutName(Cut));
            TUpDownOnForm Fixture(udVertical);
            TkUpDown* U = Fixture.UpDown;
            auto* Outer = Place<TPanel>(Fixture.Form, 40, 0, 80, 80);
            auto* Inner = Place<TPanel>(Outer, 2, 2, 76, 76);
            U->SetParent(Inner);
            U->SetPosition(50);
            TControl* CutOne = CutsForm ? static_cast<TControl*>(Fixture.Form) : Outer;
            int Steps = 0;
            U->OnClick = [&](TObject*, TUDBtnType) {
                if (++Steps == 1)
                    CutPress(CutOne, Cut);
            };
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            PressAt(U->Handle(), {Fixture.On(true).X, Fixture.On(true).Y});
            HoldPastTheFirstRepeat();
            EXPECT_EQ(GetCapture(), nullptr) << "held";
            EXPECT_FALSE(U->UpDownPressed()) << "held";
            ReleaseButton();
            Pump();
            EXPECT_EQ(Steps, 1);
            EXPECT_FALSE(U->UpDownPressed());
            EXPECT_EQ(U->Position(), 51);
        }
    RestAway();
}

// A handler of the press (the step's question, the click's news, the press itself) may free
// the control, which is then touched no more.
TEST(kUpDown, AnUpDownFreedByAHandlerOfItsPressIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        std::function<void(TkUpDown*&)> Set;
    };
    const TCase Cases[] = {
        {"OnChanging", [](TkUpDown*& U) { U->OnChanging = FreeingHandler(U); }},
        {"OnChangingEx", [](TkUpDown*& U) { U->OnChangingEx = FreeingHandler(U); }},
        {"OnClick", [](TkUpDown*& U) { U->OnClick = FreeingHandler(U); }},
        {"OnMouseDown", [](TkUpDown*& U) { U->OnMouseDown = FreeingHandler(U); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TUpDownOnForm Fixture(udVertical);
        TkUpDown*& U = Fixture.UpDown;
        U->SetPosition(50);
        const TPoint P = Fixture.On(true);
        Fixture.Hover(P);
        {
            TFreedMemoryWatch Watch;
            C.Set(U);
            Fixture.Mouse(WM_LBUTTONDOWN, P);
            Pump();
        }
        EXPECT_EQ(U, nullptr);
    }
}

// The real pointer lights and presses the button it is on, the one that steps as the press
// does: a form laid out right to left shows a horizontal control's first button at its right.
TEST(kUpDown, ThePointerLightsTheButtonItIsOnInEveryLayout)
{
    struct TCase {
        const char* Name;
        std::function<void(TForm*)> Lay;
        bool FirstAtRight;
    };
    const TCase Cases[] = {
        {"left to right", [](TForm*) {}, false},
        {"right to left reading", [](TForm* Form) { Form->SetBiDiMode(bdRightToLeft); }, false},
        {"laid out right to left", [](TForm* Form) { skinprint::LayOutRightToLeft(Form); }, true},
    };
    for (const TCase& C : Cases) {
        TUpDownOnForm Fixture(udHorizontal);
        TkUpDown* U = Fixture.UpDown;
        C.Lay(Fixture.Form);
        U->SetPosition(50);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        RECT Shown;
        GetWindowRect(U->Handle(), &Shown);
        for (const bool AtRight : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (AtRight ? ", right" : ", left"));
            const bool First = AtRight == C.FirstAtRight;
            POINT P{AtRight ? Shown.right - 5 : Shown.left + 5, (Shown.top + Shown.bottom) / 2};
            MapWindowPoints(nullptr, U->Handle(), &P, 1);
            RestAt(U->Handle(), P);
            EXPECT_EQ(U->HotButton(), First ? uhFirst : uhSecond);
            const int Before = U->Position();
            PressAt(U->Handle(), P);
            EXPECT_EQ(U->HotButton(), First ? uhFirstPressed : uhSecondPressed);
            ReleaseButton();
            // The first button of a horizontal control steps toward Min.
            EXPECT_EQ(U->Position(), Before + (First ? -1 : 1));
            EXPECT_EQ(U->HotButton(), First ? uhFirst : uhSecond);
        }
        RestAway();
    }
}

TEST(kUpDown, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TUpDownOnForm Fixture(udVertical);
        TkUpDown* U = Fixture.UpDown;
        EXPECT_EQ(SendCommand(U, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(SendCommand(U, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH})
            SendCommand(U, Command, C.Param);
        // Without an active skin the platform paints, in print as on the screen.
        TBitmapPtr Shown = ScreenImage(U->Handle());
        TBitmapPtr Printed = PrintImage(U->Handle());
        EXPECT_TRUE(SamePixels(Shown.get(), Printed.get()));
    }
}

TEST(kUpDown, ASkinPaintsTheButtonsInTheirStates)
{
    // The default manager while it lives, active, with both vertical button sections.
    auto* Manager = New<TkSkinManager>(nullptr);
    for (const auto& [Name, Normal, Hot] : {std::tuple{"SCROLLBTNTOP", RGB(10, 90, 200), RGB(90, 10, 200)},
                                            std::tuple{"SCROLLBTNBOTTOM", RGB(200, 90, 10), RGB(200, 10, 90)}}) {
        TkGeneralData Data;
        Data.ClassName = Name;
        Data.Color = Normal;
        Data.HotColor = Hot;
        Manager->Sections().push_back(Data);
    }
    Manager->UpdateCommonIndexes();
    Manager->SkinData()->Active = true;
    {
        TUpDownOnForm Fixture(udVertical);
        TkUpDown* U = Fixture.UpDown;
        U->SetShowInaccessibility(false);
        U->SetPosition(50);
        U->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
        auto Pixel = [U](int X, int Y) { return PrintImage(U->Handle())->Canvas()->Pixels(X, Y); };
        EXPECT_EQ(Pixel(10, 5), RGB(10, 90, 200));
        EXPECT_EQ(Pixel(10, 35), RGB(200, 90, 10));
        Fixture.Hover(Fixture.On(false));
        EXPECT_EQ(Pixel(10, 35), RGB(200, 10, 90));
        Fixture.Mouse(WM_LBUTTONDOWN, Fixture.On(false));
        EXPECT_EQ(U->HotButton(), uhSecondPressed);
        EXPECT_EQ(Pixel(10, 35), RGB(200, 10, 90));
        Fixture.Mouse(WM_LBUTTONUP, Fixture.On(false));
        // Gone the skin, the platform's buttons again.
        Manager->SkinData()->Active = false;
        U->Perform(SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), reinterpret_cast<intptr_t>(Manager));
        EXPECT_NE(Pixel(10, 5), RGB(10, 90, 200));
    }
    Manager->Free();
}

namespace {
// Any window that answers the page control's query with a manager: the up-down on it
// paints with that manager, whatever the window's class.
class TAnsweringBox : public TPlainBox {
    TARN_CLASS(TAnsweringBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;
    TkSkinManager* Answer = nullptr;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_PAGECONTROLMANAGER) {
            Message.Result = reinterpret_cast<intptr_t>(Answer);
            return;
        }
        inherited::WndProc(Message);
    }
};
}

TEST(kUpDown, AsksItsParentForThePageControlsManager)
{
    // Not the default manager: made after another one.
    TSkinCommandSenders Senders;
    auto* Own = New<TkSkinManager>(nullptr);
    TkGeneralData Data;
    Data.ClassName = "SCROLLBTNTOP";
    Data.Color = RGB(60, 120, 180);
    Own->Sections().push_back(Data);
    {
        TForm* Form = MakeForm(100, 80);
        auto* Box = Place<TAnsweringBox>(Form, 0, 0, 80, 60);
        auto* U = Place<TkUpDown>(Box, 10, 10, 20, 40);
        Form->Show();
        Pump();
        TBitmapPtr Top(New<TBitmap>());
        for (TkSkinManager* Answer : {static_cast<TkSkinManager*>(nullptr), Own}) {
            SCOPED_TRACE(Answer != nullptr);
            Box->Answer = Answer;
            U->PaintUpDownButton(Top.get(), ubTop);
            EXPECT_EQ(Top->Width(), U->Width());
            EXPECT_EQ(Top->Height(), U->Height() / 2);
            EXPECT_EQ(Top->Canvas()->Pixels(U->Width() / 2, 3) == RGB(60, 120, 180), Answer != nullptr);
        }
        Form->Free();
    }
    Own->Free();
}

TEST(kUpDown, ASkinShowsAButtonThatCannotStepAsDisabled)
{
    // The default manager while it lives, active, with the four button sections.
    auto* Manager = New<TkSkinManager>(nullptr);
    const TColor Normal = RGB(10, 90, 200);
    for (const char* Name : {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"}) {
        TkGeneralData Data;
        Data.ClassName = Name;
        Data.Color = Normal;
        Data.HotColor = Normal;
        Manager->Sections().push_back(Data);
    }
    Manager->UpdateCommonIndexes();
    Manager->SkinData()->Active = true;
    struct TCase {
        const char* Name;
        TUDOrientation Orientation;
        int Position;
        bool Enabled;
        bool FirstDisabled, SecondDisabled;
        bool Wrap = false;
    };
    const TCase Cases[] = {
        {"vertical in the middle", udVertical, 50, true, false, false},
        {"vertical at Max: the top one", udVertical, 100, true, true, false},
        {"vertical at Min: the bottom one", udVertical, 0, true, false, true},
        {"horizontal at Min: the left one", udHorizontal, 0, true, true, false},
        {"horizontal at Max: the right one", udHorizontal, 100, true, false, true},
        {"a disabled control: both", udVertical, 50, false, true, true},
        {"vertical at Max wrapping: none", udVertical, 100, true, false, false, true},
        {"horizontal at Min wrapping: none", udHorizontal, 0, true, false, false, true},
        {"a disabled wrapping control: both", udVertical, 100, false, true, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TUpDownOnForm Fixture(C.Orientation);
        TkUpDown* U = Fixture.UpDown;
        U->SetWrap(C.Wrap);
        U->SetPosition(C.Position);
        U->SetEnabled(C.Enabled);
        TBitmapPtr Printed = PrintImage(U->Handle());
        const TPoint First = Fixture.On(true);
        const TPoint Second = Fixture.On(false);
        // Disabled, the parent's colour is blended into the button.
        EXPECT_EQ(Printed->Canvas()->Pixels(First.X, First.Y) != Normal, C.FirstDisabled);
        EXPECT_EQ(Printed->Canvas()->Pixels(Second.X, Second.Y) != Normal, C.SecondDisabled);
        // The screen shows what the print shows, and so does a print of the client alone.
        TBitmapPtr Shown = ScreenImage(U->Handle());
        EXPECT_EQ(Shown->Canvas()->Pixels(First.X, First.Y), Printed->Canvas()->Pixels(First.X, First.Y));
        EXPECT_EQ(Shown->Canvas()->Pixels(Second.X, Second.Y), Printed->Canvas()->Pixels(Second.X, Second.Y));
        TBitmapPtr Client = PrintClientImage(U->Handle());
        EXPECT_EQ(Client->Canvas()->Pixels(First.X, First.Y), Printed->Canvas()->Pixels(First.X, First.Y));
        EXPECT_EQ(Client->Canvas()->Pixels(Second.X, Second.Y), Printed->Canvas()->Pixels(Second.X, Second.Y));
    }
    Manager->Free();
}

TEST(kUpDown, AGlyphAsTallAsItsButtonIsLeftOutAndADisabledButtonStillLooksDisabled)
{
    // The default manager while it lives, active, with the vertical button sections and a
    // top arrow of its own bitmap: three cells side by side, the glyph over its mask rows.
    auto* Manager = New<TkSkinManager>(nullptr);
    const TColor Normal = RGB(10, 90, 200);
    const TColor Arrow = RGB(250, 20, 20);
    for (const char* Name : {"SCROLLBTNTOP", "SCROLLBTNBOTTOM"}) {
        TkGeneralData Data;
        Data.ClassName = Name;
        Data.Color = Normal;
        Data.HotColor = Normal;
        Manager->Sections().push_back(Data);
    }
    // The manager frees its images' bitmaps.
    TBitmap* Glyph = New<TBitmap>();
    Glyph->SetPixelFormat(pf24bit);
    TkMaskData Image;
    Image.Bmp = Glyph;
    Image.ClassName = "SCROLLBTNTOP";
    Image.PropertyName = "GLYPHMASK";
    Image.ImageCount = 3;
    Image.MaskType = 1;
    Image.Manager = Manager;
    Manager->Images().push_back(Image);
    Manager->UpdateCommonIndexes();
    Manager->SkinData()->Active = true;
    struct TCase {
        const char* Name;
        int CellHeight;  // the top button is 20 high
        bool Enabled;
        bool ArrowShown, LooksDisabled;
    };
    const TCase Cases[] = {
        {"a glyph less tall than its button", 12, true, true, false},
        {"a glyph as tall as its button", 20, true, false, false},
        {"a glyph taller than its button", 26, true, false, false},
        {"a disabled control under a glyph as tall", 20, false, false, true},
        {"a disabled control under a taller glyph", 26, false, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Glyph->SetSize(3 * 8, 2 * C.CellHeight);
        Glyph->Canvas()->Brush()->SetColor(Arrow);
        Glyph->Canvas()->FillRect(Rect(0, 0, Glyph->Width(), C.CellHeight));
        // Black mask rows: the glyph is opaque.
        Glyph->Canvas()->Brush()->SetColor(clBlack);
        Glyph->Canvas()->FillRect(Rect(0, C.CellHeight, Glyph->Width(), Glyph->Height()));
        Manager->Images().back().R = Rect(0, 0, Glyph->Width(), Glyph->Height());
        TUpDownOnForm Fixture(udVertical);
        TkUpDown* U = Fixture.UpDown;
        U->SetPosition(50);
        U->SetEnabled(C.Enabled);
        TBitmapPtr Printed = PrintImage(U->Handle());
        // The arrow stands in the middle of the top button, the face is seen at its side.
        EXPECT_EQ(Printed->Canvas()->Pixels(10, 10) == Arrow, C.ArrowShown);
        EXPECT_EQ(Printed->Canvas()->Pixels(1, 10) != Normal, C.LooksDisabled);
    }
    Manager->Free();
}

// Every print of the skinned buttons gives what the screen shows: still (at its minimum, the
// button that cannot step shown disabled), moved by code to its other limit or off it, or
// its range moved off the position, a button hot and pressed (also by the real pointer), the
// whole disabled, horizontal, and horizontal right to left.
TEST(kUpDown, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        TUDOrientation Orientation;
        std::function<void(TUpDownOnForm&)> Enter;
        bool UsesPointer = false;
    };
    const TCase Cases[] = {
        {"still", udVertical, [](TUpDownOnForm&) {}},
        {"moved to its maximum", udVertical, [](TUpDownOnForm& F) { F.UpDown->SetPosition(100); }},
        {"moved off its minimum", udVertical, [](TUpDownOnForm& F) { F.UpDown->SetPosition(50); }},
        {"its minimum moved below", udVertical, [](TUpDownOnForm& F) { F.UpDown->SetMin(-10); }},
        {"hot", udVertical, [](TUpDownOnForm& F) { F.Hover(F.On(false)); }},
        {"pressed", udVertical, [](TUpDownOnForm& F) { F.Mouse(WM_LBUTTONDOWN, F.On(false)); }},
        {"disabled", udVertical, [](TUpDownOnForm& F) { F.UpDown->SetEnabled(false); }},
        {"horizontal", udHorizontal, [](TUpDownOnForm& F) { F.Hover(F.On(true)); }},
        {"horizontal right to left", udHorizontal, [](TUpDownOnForm& F) { F.UpDown->SetBiDiMode(bdRightToLeft); }},
        {"horizontal on a mirrored form", udHorizontal,
         [](TUpDownOnForm& F) { skinprint::LayOutRightToLeft(F.UpDown); }},
        {"hot under the pointer", udVertical,
         [](TUpDownOnForm& F) {
             BringToFront(F.Form->Handle());
             RestOn(F.UpDown, F.On(false));
         },
         true},
        {"held down by the pointer", udVertical,
         [](TUpDownOnForm& F) {
             BringToFront(F.Form->Handle());
             const TPoint At = F.On(false);
             PressAt(F.UpDown->Handle(), {At.X, At.Y});
             Pump();
         },
         true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(skinprint::ScrollBarSections());
        TUpDownOnForm Fixture(C.Orientation);
        C.Enter(Fixture);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.UpDown) +
                      skinprint::PrintsThroughOthersDiffer(Fixture.UpDown),
                  "");
        if (C.UsesPointer) {
            if (GetKeyState(VK_LBUTTON) < 0)
                ReleaseButton();
            RestAway();
        }
        Fixture.Mouse(WM_LBUTTONUP, Fixture.On(false));
    }
}

// Over a shaded panel, in either layout and either way across, the up-down prints what the
// screen shows: with the skin's button sections, buttons that let the panel show through
// with the skin's arrows over it; without them, the system's buttons. Mirrored, what the
// buttons show over the panel stands at the mirror place of the left-to-right picture.
TEST(kUpDown, OverAShadedPanelItPrintsAsTheScreenShowsItInEitherLayout)
{
    struct TCase {
        const char* Name;
        bool ButtonSections;
        TUDOrientation Orientation;
    };
    const TCase Cases[] = {
        {"the skin's buttons", true, udVertical},
        {"the skin's buttons across", true, udHorizontal},
        {"the system's buttons", false, udVertical},
        {"the system's buttons across", false, udHorizontal},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const bool Vertical = C.Orientation == udVertical;
        TPixels Over[2];
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
            skinlook::TSkinnedLook Skin;
            Skin.SetSections("[SHADEDPANEL]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3355443\nHOTCOLOR=4473924\n"
                             "GRADIENTPERCENT=100\nGRADIENTDATA=255;65280;100;1;0\n"
                             "[CLEARBUTTON]\nTRANSPARENCY=100\nHOTTRANSPARENCY=100\n" +
                             (C.ButtonSections ? skinprint::ScrollBarSections() : std::string()));
            TForm* Form = MakeForm(300, 160);
            auto* Panel = Place<TkPanel>(Form, 10, 10, 260, 120);
            Panel->SkinData()->SetSkinSection("SHADEDPANEL");
            Panel->SetCaption("");
            auto* UpDown = New<TkUpDown>(Form);
            UpDown->SetOrientation(C.Orientation);
            UpDown->SetButtonSkin("CLEARBUTTON");
            // Off its limits: a button that cannot step blends the panel beneath into its look.
            UpDown->SetPosition(50);
            UpDown->SetBounds(30, 20, Vertical ? 20 : 40, Vertical ? 40 : 20);
            UpDown->SetParent(Panel);
            Form->Show();
            Pump();
            if (Mirrored)
                skinprint::LayOutRightToLeft(Panel);
            Pump();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(UpDown), "");
            const TPixels With = ScreenPixels(UpDown->Handle(), TPrintArea::Window);
            UpDown->SetVisible(false);
            Pump();
            RECT Outer{};
            RECT Inner{};
            GetWindowRect(Panel->Handle(), &Outer);
            GetWindowRect(UpDown->Handle(), &Inner);
            const TPixels Beneath = ScreenPixels(Panel->Handle(), TPrintArea::Window);
            // What the buttons show over the panel: their pixels unlike the panel's beneath.
            Over[Mirrored] = With;
            int Shown = 0;
            for (int Y = 0; Y < With.Height; ++Y)
                for (int X = 0; X < With.Width; ++X) {
                    if (With.At(X, Y) == Beneath.At(Inner.left - Outer.left + X, Inner.top - Outer.top + Y))
                        Over[Mirrored].Bits[static_cast<size_t>(Y) * With.Width + X] = 0;
                    else
                        ++Shown;
                }
            // The skin's buttons show the panel through all but their arrows; the system's
            // cover it.
            if (C.ButtonSections) {
                EXPECT_LT(Shown, With.Width * With.Height / 2);
            } else {
                EXPECT_EQ(Shown, With.Width * With.Height);
            }
            Form->Free();
        }
        EXPECT_EQ(PixelsDiffer(MirrorImage(Over[0]), Over[1]), "");
    }
}

// Showing what cannot step, the resting pointer lights no button that is at its limit, in
// either layout.
TEST(kUpDown, AtItsLimitsTheRestingPointerLightsOnlyTheButtonThatCanStep)
{
    for (const bool Laid : {false, true}) {
        for (const int Limit : {0, 100}) {
            SCOPED_TRACE(testing::Message() << (Laid ? "laid out right to left, " : "") << "at " << Limit);
            TUpDownOnForm Fixture(udHorizontal);
            TkUpDown* U = Fixture.UpDown;
            if (Laid)
                skinprint::LayOutRightToLeft(Fixture.Form);
            U->SetMin(0);
            U->SetMax(100);
            U->SetPosition(Limit);
            U->SetShowInaccessibility(true);
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            RECT Shown;
            GetWindowRect(U->Handle(), &Shown);
            for (const bool AtRight : {false, true}) {
                SCOPED_TRACE(AtRight ? "right" : "left");
                const bool First = AtRight == Laid;
                POINT P{AtRight ? Shown.right - 5 : Shown.left + 5, (Shown.top + Shown.bottom) / 2};
                MapWindowPoints(nullptr, U->Handle(), &P, 1);
                RestAt(U->Handle(), P);
                // The first button of a horizontal control steps toward Min.
                const bool CanStep = First ? Limit != 0 : Limit != 100;
                EXPECT_EQ(U->HotButton(), CanStep ? (First ? uhFirst : uhSecond) : uhNone);
            }
            RestAway();
        }
    }
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeUpDownForChanges(TWinControl* Form)
{
    auto* UpDown = New<TkUpDown>(Form);
    UpDown->SetBounds(10, 10, 20, 40);
    UpDown->SetParent(Form);
    UpDown->SetPosition(50);
    return UpDown;
}
}  // namespace

// An up-down changed while shown looks as one made so.
TEST(kUpDown, AChangeWhileShownLooksAsTheUpDownMadeSo)
{
    using TCase = TShownChangeRow<TkUpDown, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"at its top", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetPosition(100); }},
        {"across", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetOrientation(udHorizontal); }},
        {"at its top, the limit not shown",
         [](TkUpDown* U, skinlook::TSkinnedLook&) {
             U->SetPosition(100);
             PumpWhatWaits();
             U->SetShowInaccessibility(false);
         }},
        {"wrapping at its top",
         [](TkUpDown* U, skinlook::TSkinnedLook&) {
             U->SetPosition(100);
             PumpWhatWaits();
             U->SetWrap(true);
         }},
        {"a lower top",
         [](TkUpDown* U, skinlook::TSkinnedLook&) {
             U->SetPosition(50);
             PumpWhatWaits();
             U->SetMax(50);
         }},
        {"disabled", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetEnabled(false); }},
        // The twin stands where the associate placed it, which its window does once made.
        {"its associate freed",
         [](TkUpDown* U, skinlook::TSkinnedLook&) {
             auto* Edit = Place<TEdit>(U->Parent(), 40, 10, 80, 21);
             U->SetAssociate(Edit);
             PumpWhatWaits();
             FreeLinkedWhileShown(Edit);
         },
         false,
         [](TWinControl* Form, skinlook::TSkinnedLook&) {
             auto* U = static_cast<TkUpDown*>(MakeUpDownForChanges(Form));
             auto* Edit = Place<TEdit>(Form, 40, 10, 80, 21);
             U->SetAssociate(Edit);
             U->HandleNeeded();
             Edit->Free();
             return static_cast<TControl*>(U);
         }},
        {"disabled, then drawn otherwise",
         [](TkUpDown* U, skinlook::TSkinnedLook&) {
             U->SetEnabled(false);
             PumpWhatWaits();
             U->SetDisabledKind({dkGrayed});
         }},
        {"buttons of a section", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetButtonSkin("LOOKBUTTON"); }},
        {"taller", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetHeight(60); }},
        {"the parent's font", [](TkUpDown* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkUpDown* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkUpDown*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[SCROLLBTNTOP]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" +
                                   skinprint::ScrollBarSections());
         }},
        {"hidden, then shown again",
         [](TkUpDown* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkUpDown*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeUpDownForChanges,
                                [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); });
}

// An up-down shown while a colour of the system changes looks as one made after the change.
TEST(kUpDown, ASystemColourChangedWhileShownLooksAsTheUpDownMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeUpDownForChanges,
                                                                 [](skinlook::TSkinnedLook& Skin) {
                                                                     Skin.SetSections(skinprint::ScrollBarSections());
                                                                 });
}

// A hot up-down changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kUpDown, AChangeWhileHotLooksAsTheUpDownMadeSo)
{
    using TCase = THotChangeRow<TkUpDown>;
    const TCase Cases[] = {
        {"at its top", [](TkUpDown* C) { C->SetPosition(100); }},
        {"disabled", [](TkUpDown* C) { C->SetEnabled(false); }},
        {"buttons of a section", [](TkUpDown* C) { C->SetButtonSkin("LOOKBUTTON"); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {10, 8}, MakeUpDownForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

namespace {
// An edit with its up-down on a plain holder, which the comparison takes whole.
TControl* MakeUpDownWithItsEdit(TWinControl* Form)
{
    auto* Holder = Place<TPanel>(Form, 0, 0, 200, 80);
    Holder->SetBevelOuter(bvNone);
    Holder->SetCaption("");
    auto* Edit = Place<TEdit>(Holder, 10, 10, 80, 24);
    auto* UpDown = New<TkUpDown>(Holder);
    UpDown->SetParent(Holder);
    UpDown->SetPosition(50);
    UpDown->SetAssociate(Edit);
    return Holder;
}

template <class T>
T* InHolder(TControl* Holder)
{
    auto* Box = static_cast<TWinControl*>(Holder);
    for (int I = 0; I < Box->ControlCount(); ++I)
        if (auto* Found = dynamic_cast<T*>(Box->Controls(I)))
            return Found;
    return nullptr;
}
}  // namespace

// An up-down changed while its edit holds the focus, the caret shown, looks as one made so with
// its edit focused.
TEST(kUpDown, AChangeWhileItsEditIsFocusedLooksAsTheUpDownMadeSo)
{
    using TCase = TShownChangeRow<TkUpDown, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        // The position written puts the edit's caret at the text's start, where the focus's
        // coming selects it all.
        {"at its top, the edit's text selected",
         [](TkUpDown* U, skinlook::TSkinnedLook&) {
             U->SetPosition(100);
             static_cast<TEdit*>(U->Associate())->SelectAll();
         }},
        {"disabled", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetEnabled(false); }},
        {"buttons of a section", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->SetButtonSkin("LOOKBUTTON"); }},
        // The edit fits its height to its font; the up-down beside it takes that height.
        {"its edit's font larger", [](TkUpDown* U, skinlook::TSkinnedLook&) { U->Associate()->Font()->SetSize(12); }},
        {"the scroll-button section coloured anew",
         [](TkUpDown*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[SCROLLBTNTOP]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" +
                                   skinprint::ScrollBarSections());
         }},
        {"the skin removed", [](TkUpDown*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(
        Cases, MakeUpDownWithItsEdit,
        [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); }, InHolder<TkUpDown>,
        InHolder<TEdit>);
}

namespace {
// The up-down of MakeUpDownWithItsEdit one step below its top, ready to take the last step.
TkUpDown* OneBelowTheTop(TkUpDown* U)
{
    U->SetPosition(99);
    PumpWhatWaits();
    return U;
}
}  // namespace

// Taken to its top, the up-down and its edit look as they do when the program put it there,
// whichever way the last step came: the Up key or the wheel in its edit, a click on its top
// button, or the position another program sent. The edit's text is selected whole after each,
// as the focus's coming selects it on the twin.
TEST(kUpDown, TakenToItsTopAnyWayLooksAsPutThereFromCode)
{
    using TCase = TShownChangeRow<TkUpDown, skinlook::TSkinnedLook>;
    auto MadeAtTop = [](TWinControl* Form, skinlook::TSkinnedLook&) {
        TControl* Holder = MakeUpDownWithItsEdit(Form);
        InHolder<TkUpDown>(Holder)->SetPosition(100);
        return Holder;
    };
    // The last step by Step, from one below the top.
    auto Row = [&MadeAtTop](const char* Name, std::function<void(TkUpDown*)> Step) {
        return TCase{Name,
                     [Step](TkUpDown* U, skinlook::TSkinnedLook&) {
                         Step(OneBelowTheTop(U));
                         PumpWhatWaits();
                         static_cast<TEdit*>(U->Associate())->SelectAll();
                     },
                     false, MadeAtTop};
    };
    const TCase Cases[] = {
        Row("the Up key in its edit", [](TkUpDown* U) { PressKey(U->Associate()->Handle(), VK_UP); }),
        Row("the wheel in its edit",
            [](TkUpDown* U) {
                PostWheel(U->Associate()->Handle(), {5, 5}, 120, {});
            }),
        Row("a click on its top button",
            [](TkUpDown* U) {
                PostClick(U->Handle(), mbLeft, {U->Width() / 2, 4}, {});
            }),
        Row("UDM_SETPOS32 from another program", [](TkUpDown* U) { SendMessageA(U->Handle(), UDM_SETPOS32, 0, 100); }),
        Row("UDM_SETPOS from another program", [](TkUpDown* U) { SendMessageA(U->Handle(), UDM_SETPOS, 0, 100); }),
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(
        Cases, MakeUpDownWithItsEdit,
        [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); }, InHolder<TkUpDown>,
        InHolder<TEdit>);
}
