#include "platform/ui/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedAtAChildsMaking.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/InputEvents.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {
struct TExpectedBounds {
    const char* Name;
    TRect Bounds;
};

TRect ActualBounds(TControl* Control)
{
    return Control->BoundsRect();
}

// Where the window really is, in its parent's client coordinates.
TRect WindowBounds(TWinControl* Control)
{
    RECT R;
    GetWindowRect(Control->Handle(), &R);
    MapWindowPoints(nullptr, GetParent(Control->Handle()), reinterpret_cast<POINT*>(&R), 2);
    return {R.left, R.top, R.right, R.bottom};
}

void ExpectLayout(TCustomForm* Form, const std::vector<TExpectedBounds>& Expected)
{
    for (const TExpectedBounds& E : Expected) {
        auto* Control = dynamic_cast<TControl*>(Form->FindComponent(E.Name));
        ASSERT_NE(Control, nullptr) << E.Name;
        EXPECT_EQ(ActualBounds(Control), E.Bounds) << E.Name;
        if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
            EXPECT_EQ(WindowBounds(Windowed), E.Bounds) << E.Name << " (window)";
        }
    }
}

class TThrowingBox : public TTestBox {
    TARN_CLASS(TThrowingBox, TTestBox)
public:
    using TTestBox::TTestBox;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_USER + 1)
            throw Exception("Box failed");
        inherited::Dispatch(Message);
    }
};

// A standard push button: the platform's BUTTON class does the work, the control hears
// its clicks as the notification the parent reflects back to it.
class TTestButton : public TWinControl {
    TARN_CLASS(TTestButton, TWinControl)
public:
    explicit TTestButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 75, 25); }

    int Clicks = 0;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        CreateSubClass(Params, "BUTTON");
        Params.Style |= BS_PUSHBUTTON;
    }
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == CN_COMMAND && TWMCommand{Message}.NotifyCode() == BN_CLICKED) {
            ++Clicks;
            return;
        }
        inherited::Dispatch(Message);
    }
};
}

TEST(Controls, AlignedControlsFillTheClientAreaInTurn)
{
    TForm* Form = MakeForm(400, 300);
    auto Aligned = [&](const char* Name, TAlign Align, int Width, int Height) {
        auto* Box = Place<TTestBox>(Form, 0, 0, Width, Height, Name);
        Box->SetAlign(Align);
    };
    Aligned("Top", alTop, 10, 30);
    Aligned("Bottom", alBottom, 10, 20);
    Aligned("Left", alLeft, 50, 10);
    Aligned("Right", alRight, 60, 10);
    Aligned("Client", alClient, 10, 10);
    Form->Show();

    ExpectLayout(Form, {{"Top", Bounds(0, 0, 400, 30)},
                        {"Bottom", Bounds(0, 280, 400, 20)},
                        {"Left", Bounds(0, 30, 50, 250)},
                        {"Right", Bounds(340, 30, 60, 250)},
                        {"Client", Bounds(50, 30, 290, 250)}});

    Form->SetClientSize(500, 400);
    EXPECT_EQ(Form->ClientWidth(), 500);
    ExpectLayout(Form, {{"Top", Bounds(0, 0, 500, 30)},
                        {"Bottom", Bounds(0, 380, 500, 20)},
                        {"Left", Bounds(0, 30, 50, 350)},
                        {"Right", Bounds(440, 30, 60, 350)},
                        {"Client", Bounds(50, 30, 390, 350)}});

    // A control that leaves the layout gives its place to the others; one that grows
    // takes it from them.
    dynamic_cast<TControl*>(Form->FindComponent("Left"))->Hide();
    ExpectLayout(Form, {{"Client", Bounds(0, 30, 440, 350)}});
    dynamic_cast<TControl*>(Form->FindComponent("Top"))->SetHeight(50);
    ExpectLayout(Form, {{"Top", Bounds(0, 0, 500, 50)}, {"Client", Bounds(0, 50, 440, 330)}});
    Form->Free();
}

TEST(Controls, AnchorsKeepTheDistancesToTheParentEdges)
{
    TForm* Form = MakeForm(300, 200);
    struct TCase {
        const char* Name;
        TAnchors Anchors;
        TRect Before;
        TRect After;
    };
    // The form grows by 100 x 60; a centre without anchors moves in proportion.
    const TCase Cases[] = {
        {"RightBottom", {akRight, akBottom}, Bounds(250, 160, 40, 30), Bounds(350, 220, 40, 30)},
        {"Stretched", {akLeft, akTop, akRight}, Bounds(10, 10, 280, 20), Bounds(10, 10, 380, 20)},
        {"AllFour", {akLeft, akTop, akRight, akBottom}, Bounds(10, 40, 100, 100), Bounds(10, 40, 200, 160)},
        {"Centred", {}, Bounds(130, 90, 40, 20), Bounds(180, 120, 40, 20)},
        {"TopLeft", {akLeft, akTop}, Bounds(5, 180, 10, 10), Bounds(5, 180, 10, 10)},
    };
    for (const TCase& C : Cases) {
        auto* Box = Place<TTestBox>(Form, C.Before.Left, C.Before.Top, C.Before.Width(), C.Before.Height(), C.Name);
        Box->SetAnchors(C.Anchors);
    }
    // Windowless controls keep their anchors the same way.
    auto* Shape = Place<TTestShape>(Form, 270, 5, 20, 20, "Shape");
    Shape->SetAnchors({akTop, akRight});
    Form->Show();

    Form->SetClientSize(400, 260);
    for (const TCase& C : Cases)
        ExpectLayout(Form, {{C.Name, C.After}});
    EXPECT_EQ(Shape->BoundsRect(), Bounds(370, 5, 20, 20));

    // Back to the old size, everything is where it was built.
    Form->SetClientSize(300, 200);
    for (const TCase& C : Cases)
        ExpectLayout(Form, {{C.Name, C.Before}});
    Form->Free();
}

TEST(Controls, ParentFontAndColourReachTheChildrenUntilTheyHaveTheirOwn)
{
    TForm* Form = MakeForm(200, 100);
    Form->Font()->SetName("Tahoma");
    Form->Font()->SetSize(10);
    Form->SetColor(clBtnFace);
    auto* Box = Place<TTestBox>(Form, 0, 0, 100, 60);
    auto* Shape = Place<TTestShape>(Box, 5, 5, 10, 10);

    EXPECT_EQ(Box->Font()->Name(), "Tahoma");
    EXPECT_EQ(Shape->Font()->Size(), 10);
    EXPECT_EQ(Box->Color(), clBtnFace);

    Form->Font()->SetSize(12);
    Form->SetColor(clYellow);
    EXPECT_EQ(Box->Font()->Size(), 12);
    EXPECT_EQ(Shape->Font()->Size(), 12);
    EXPECT_EQ(Shape->Color(), clYellow);
    EXPECT_EQ(Box->Brush()->Color(), clYellow);
    EXPECT_TRUE(Box->ParentFont());

    // A font or colour of its own ends the inheritance, for the control but not for its children.
    Box->Font()->SetColor(clRed);
    Box->SetColor(clRed);
    EXPECT_FALSE(Box->ParentFont());
    EXPECT_FALSE(Box->ParentColor());
    Form->Font()->SetSize(14);
    Form->SetColor(clGreen);
    EXPECT_EQ(Box->Font()->Size(), 12);
    EXPECT_EQ(Box->Color(), clRed);
    EXPECT_EQ(Shape->Font()->Color(), clRed);
    EXPECT_EQ(Shape->Color(), clRed);

    // Asking for the parent's again takes it at once.
    Box->SetParentColor(true);
    Box->SetParentFont(true);
    EXPECT_EQ(Box->Color(), clGreen);
    EXPECT_EQ(Box->Font()->Size(), 14);
    EXPECT_EQ(Shape->Color(), clGreen);
    Form->Free();
}

TEST(Controls, HintsBiDiModeAnd3DLookFollowTheParentUntilTheyHaveTheirOwn)
{
    TForm* Form = MakeForm(200, 100);
    auto* Box = Place<TTestBox>(Form, 0, 0, 100, 60);
    auto* Shape = Place<TTestShape>(Box, 5, 5, 10, 10);
    Form->SetShowHint(true);
    Form->SetBiDiMode(bdRightToLeft);
    Form->SetCtl3D(false);
    EXPECT_TRUE(Box->ShowHint());
    EXPECT_TRUE(Shape->ShowHint());
    EXPECT_EQ(Box->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(Shape->BiDiMode(), bdRightToLeft);
    EXPECT_FALSE(Box->Ctl3D());

    // A value of its own ends following the parent, for the control but not for its children.
    Box->SetShowHint(false);
    Box->SetBiDiMode(bdLeftToRight);
    Box->SetCtl3D(true);
    EXPECT_FALSE(Box->ParentShowHint());
    EXPECT_FALSE(Box->ParentBiDiMode());
    EXPECT_FALSE(Box->ParentCtl3D());
    EXPECT_FALSE(Shape->ShowHint());
    EXPECT_EQ(Shape->BiDiMode(), bdLeftToRight);
    EXPECT_TRUE(Shape->ParentShowHint());
    Form->SetShowHint(false);
    Form->SetShowHint(true);
    Form->SetBiDiMode(bdRightToLeftReadingOnly);
    Form->SetCtl3D(true);
    Form->SetCtl3D(false);
    EXPECT_FALSE(Box->ShowHint());
    EXPECT_EQ(Box->BiDiMode(), bdLeftToRight);
    EXPECT_TRUE(Box->Ctl3D());

    // Following the parent again takes its value at once.
    Box->SetParentShowHint(true);
    Box->SetParentBiDiMode(true);
    Box->SetParentCtl3D(true);
    EXPECT_TRUE(Box->ShowHint());
    EXPECT_TRUE(Shape->ShowHint());
    EXPECT_EQ(Box->BiDiMode(), bdRightToLeftReadingOnly);
    EXPECT_EQ(Shape->BiDiMode(), bdRightToLeftReadingOnly);
    EXPECT_FALSE(Box->Ctl3D());

    // Without a parent there is nothing to take.
    auto* Loose = New<TTestShape>(Form);
    Loose->SetShowHint(true);
    Loose->SetParentShowHint(true);
    EXPECT_TRUE(Loose->ShowHint());
    EXPECT_TRUE(Loose->ParentShowHint());
    Form->Free();
}

TEST(Controls, SizeConstraintsKeepTheirBoundsInOrderAndLimitTheSize)
{
    auto* Limits = New<TSizeConstraints>();
    int Changes = 0;
    Limits->OnChange = [&](TObject*) { ++Changes; };
    // A maximum set below the minimum takes the minimum with it, and the other way round.
    Limits->SetMinWidth(50);
    Limits->SetMaxWidth(30);
    EXPECT_EQ(Limits->MinWidth(), 30);
    EXPECT_EQ(Limits->MaxWidth(), 30);
    Limits->SetMinHeight(20);
    Limits->SetMaxHeight(40);
    Limits->SetMinHeight(60);
    EXPECT_EQ(Limits->MinHeight(), 60);
    EXPECT_EQ(Limits->MaxHeight(), 60);
    // A negative bound is none (0), and without a maximum the minimum is free.
    Limits->SetMaxWidth(-5);
    Limits->SetMinWidth(80);
    EXPECT_EQ(Limits->MaxWidth(), 0);
    EXPECT_EQ(Limits->MinWidth(), 80);
    EXPECT_EQ(Changes, 7);
    // A bound set to what it is already is no change.
    Limits->SetMinWidth(80);
    Limits->SetMaxHeight(60);
    EXPECT_EQ(Changes, 7);
    Limits->Free();

    TForm* Form = MakeForm(200, 100);
    auto* Box = Place<TTestBox>(Form, 0, 0, 40, 30);
    Box->Constraints()->SetMaxWidth(35);
    Box->Constraints()->SetMinHeight(50);
    EXPECT_EQ(Box->Width(), 35);
    EXPECT_EQ(Box->Height(), 50);
    Form->Free();
}

TEST(Controls, BringToFrontAndSendToBackReorderTheSiblings)
{
    TForm* Form = MakeForm(200, 100);
    auto* First = Place<TTestShape>(Form, 0, 0, 10, 10);
    auto* Second = Place<TTestShape>(Form, 20, 0, 10, 10);
    auto* Third = Place<TTestShape>(Form, 40, 0, 10, 10);
    auto Order = [&] {
        std::vector<TControl*> Controls;
        for (int I = 0; I < Form->ControlCount(); ++I)
            Controls.push_back(Form->Controls(I));
        return Controls;
    };
    First->BringToFront();
    EXPECT_EQ(Order(), (std::vector<TControl*>{Second, Third, First}));
    Third->SendToBack();
    EXPECT_EQ(Order(), (std::vector<TControl*>{Third, Second, First}));
    // A control without a parent has no siblings to pass.
    auto* Loose = New<TTestShape>(Form);
    Loose->BringToFront();
    Loose->SendToBack();
    EXPECT_EQ(Order(), (std::vector<TControl*>{Third, Second, First}));
    Form->Free();
}

TEST(Controls, ACustomControlPaintsItselfAndItsWindowlessChildren)
{
    TForm* Form = MakeForm(100, 80);
    auto* Box = Place<TTestBox>(Form, 10, 10, 40, 30);
    Box->SetColor(clRed);
    auto* Shape = Place<TTestShape>(Box, 5, 6, 10, 8);
    Shape->SetColor(clBlue);
    Form->Show();

    TBitmap* Picture = New<TBitmap>();
    Picture->SetSize(40, 30);
    Box->PaintTo(Picture->Canvas()->Handle(), 0, 0);
    struct TPixel {
        int X, Y;
        TColor Color;
    };
    const TPixel Pixels[] = {{0, 0, clRed}, {39, 29, clRed}, {5, 6, clBlue}, {14, 13, clBlue}, {15, 6, clRed}, {5, 14, clRed}};
    for (const TPixel& P : Pixels)
        EXPECT_EQ(Picture->Canvas()->Pixels(P.X, P.Y), P.Color) << P.X << "," << P.Y;
    Picture->Free();
    Form->Free();
}

TEST(Controls, AnExceptionInAWindowProcedureGoesToTheApplicationHandler)
{
    TForm* Form = MakeForm(100, 80);
    auto* Box = Place<TThrowingBox>(Form, 0, 0, 40, 30);
    ScriptedDialogs().AnswerMessageBox(IDOK);

    SendMessageA(Box->Handle(), WM_USER + 1, 0, 0);

    auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "Box failed.");
    EXPECT_EQ(Calls[0].Caption, Application->Title());
    // The control goes on working.
    EXPECT_TRUE(IsWindow(Box->Handle()));
    Form->Free();
}

TEST(Controls, WindowProcCanBeReplacedAndPutBackFromInsideItself)
{
    TForm* Form = MakeForm(100, 80);
    auto* Box = Place<TTestBox>(Form, 0, 0, 40, 30);
    std::vector<uint32_t> Seen;
    auto Old = Box->WindowProc;
    Box->WindowProc = [&](TMessage& Message) {
        Seen.push_back(Message.Msg);
        // A subclass that takes itself off while it runs, as the skin engine does.
        if (Message.Msg == WM_USER + 2)
            Box->WindowProc = Old;
        Old(Message);
    };
    Box->Perform(WM_USER + 1, 0, 0);
    SendMessageA(Box->Handle(), WM_USER + 2, 0, 0);
    Box->Perform(WM_USER + 3, 0, 0);

    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), WM_USER + 1), 1);
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), WM_USER + 2), 1);
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), WM_USER + 3), 0);
    Form->Free();
}

TEST(Controls, AStandardControlHearsItsNotificationsThroughItsParent)
{
    TForm* Form = MakeForm(200, 80);
    auto* Button = Place<TTestButton>(Form, 10, 10, 75, 25);
    Button->SetCaption("Press");
    Form->Show();

    char Class[32] = {};
    GetClassNameA(Button->Handle(), Class, sizeof(Class));
    EXPECT_STREQ(Class, "TTestButton");
    EXPECT_EQ(Button->Text(), "Press");
    SendMessageA(Button->Handle(), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(Button->Clicks, 1);

    // The text survives a new window.
    Button->RecreateWnd();
    EXPECT_EQ(Button->Text(), "Press");
    Form->Free();
}

TEST(Controls, TextAndBoundsLiveWithoutAWindow)
{
    auto* Box = New<TTestBox>(nullptr);
    Box->SetCaption("No window yet");
    Box->SetBounds(3, 4, 50, 60);
    EXPECT_FALSE(Box->HandleAllocated());
    EXPECT_EQ(Box->Caption(), "No window yet");
    EXPECT_EQ(Box->ClientRect(), Rect(0, 0, 50, 60));
    // A windowed control needs a parent window before it can have one of its own.
    EXPECT_THROW(Box->Handle(), EInvalidOperation);
    Box->Free();
}

TEST(Controls, TheMouseOfAWindowGoesToTheWindowlessChildUnderIt)
{
    TForm* Form = MakeForm(200, 120);
    auto* Shape = Place<TTestShape>(Form, 20, 20, 40, 30);
    Form->Show();
    std::vector<std::string> Log;
    auto At = [](TMouseButton, TShiftState, int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); };
    Shape->OnMouseDown = [&](TObject*, TMouseButton B, TShiftState S, int X, int Y) { Log.push_back("down " + At(B, S, X, Y)); };
    Shape->OnMouseUp = [&](TObject*, TMouseButton B, TShiftState S, int X, int Y) { Log.push_back("up " + At(B, S, X, Y)); };
    Shape->OnClick = [&](TObject*) { Log.push_back("click"); };
    HWND Wnd = Form->Handle();

    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam({30, 25}));
    EXPECT_TRUE(Shape->MouseCapture());
    SendMessageA(Wnd, WM_LBUTTONUP, 0, PointToLParam({31, 26}));
    // Pressed on the child and released outside it: the child still hears it, and no click.
    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam({30, 25}));
    SendMessageA(Wnd, WM_LBUTTONUP, 0, PointToLParam({150, 100}));
    EXPECT_FALSE(Shape->MouseCapture());

    EXPECT_EQ(Log, (std::vector<std::string>{"down 10,5", "click", "up 11,6", "down 10,5", "up 130,80"}));
    Form->Free();
}

// A press that another window's capture, a slide off the control or a focus change ended
// clicks nothing at a later release, and the next click clicks at once; a windowless control
// hears that it lost the mouse its window held for it.
TEST(Controls, APressEndedWithoutItsReleaseClicksNothing)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TTestBox>(Form, 20, 20, 40, 30);
    auto* Shape = Place<TTestShape>(Form, 100, 20, 40, 30);
    Form->Show();
    TSecondWindow Second;
    for (TControl* Control : {static_cast<TControl*>(Box), static_cast<TControl*>(Shape)}) {
        SCOPED_TRACE(Control == Box ? "windowed" : "windowless");
        int Clicks = 0;
        Control->OnClick = [&](TObject*) { ++Clicks; };
        const POINT Press{Control->Left() + 5, Control->Top() + 5};
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Clicks = 0;
            Second.PressAndEnd(How, Form->Handle(), Press, {180, 100});
            EXPECT_EQ(Clicks, 0);
            EXPECT_FALSE(Control->MouseCapture());
            ClickAt(Form->Handle(), Press);
            EXPECT_EQ(Clicks, 1);
        }
    }
    Form->Free();
}

TEST(Controls, AQuickSecondClickIsADoubleClickOnlyForAControlThatTakesThem)
{
    // What the system sends for two quick clicks: the second press comes as a double click.
    struct TCase {
        const char* Name;
        bool Windowed;
        bool DoubleClicks;
        UINT Down, DoubleClick, Up;
        std::vector<std::string> Log;
    };
    const std::vector<std::string> TwoClicks{"down", "click", "up", "down", "click", "up"};
    const std::vector<std::string> DoubleClick{"down", "click", "up", "double click", "down double", "up"};
    const std::vector<std::string> TwoPresses{"down", "up", "down", "up"};
    const std::vector<std::string> PressAndDouble{"down", "up", "down double", "up"};
    const TCase Cases[] = {
        {"windowed, left", true, true, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, DoubleClick},
        {"windowed, left, no double clicks", true, false, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, TwoClicks},
        {"windowed, right", true, true, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, PressAndDouble},
        {"windowed, right, no double clicks", true, false, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, TwoPresses},
        {"windowed, middle, no double clicks", true, false, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, TwoPresses},
        {"windowless, left", false, true, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, DoubleClick},
        {"windowless, left, no double clicks", false, false, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, TwoClicks},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        TControl* Control = Case.Windowed ? static_cast<TControl*>(Place<TTestBox>(Form, 20, 20, 40, 30))
                                          : Place<TTestShape>(Form, 20, 20, 40, 30);
        TControlStyle Style = Control->ControlStyle();
        Style.Include(csClickEvents);
        if (Case.DoubleClicks)
            Style.Include(csDoubleClicks);
        else
            Style.Exclude(csDoubleClicks);
        Control->SetControlStyle(Style);
        Form->Show();
        std::vector<std::string> Log;
        Control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) {
            Log.push_back(Shift.Contains(ssDouble) ? "down double" : "down");
        };
        Control->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { Log.push_back("up"); };
        Control->OnClick = [&](TObject*) { Log.push_back("click"); };
        Control->OnDblClick = [&](TObject*) { Log.push_back("double click"); };
        HWND Wnd = Case.Windowed ? static_cast<TWinControl*>(Control)->Handle() : Form->Handle();
        const LPARAM At = PointToLParam(Case.Windowed ? TPoint{5, 5} : TPoint{25, 25});
        for (UINT Press : {Case.Down, Case.DoubleClick}) {
            SendMessageA(Wnd, Press, 0, At);
            SendMessageA(Wnd, Case.Up, 0, At);
        }
        EXPECT_EQ(Log, Case.Log);
        Form->Free();
    }
}

// Every event of the mouse and the keys runs the caller's code, which may free the control:
// nothing of it is touched afterwards, windowed or windowless.
TEST(Controls, AControlFreedByAHandlerOfItsMouseOrKeysIsNotUsedAfterwards)
{
    enum TEvent : uint8_t { Press, Release, Click, DoubleClick, Wheel, ContextPopup, KeyDown, KeyPress, KeyUp };
    struct TCase {
        const char* Name;
        TEvent Event;
        std::vector<UINT> Messages;
    };
    const TCase Cases[] = {
        {"the press", Press, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"the release", Release, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"the click", Click, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"the double click", DoubleClick, {WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"the wheel", Wheel, {WM_MOUSEWHEEL}},
        {"the context menu request", ContextPopup, {WM_CONTEXTMENU}},
        {"the key going down", KeyDown, {WM_KEYDOWN}},
        {"the key's character", KeyPress, {WM_CHAR}},
        {"the key coming up", KeyUp, {WM_KEYUP}},
    };
    for (const bool Windowed : {true, false}) {
        for (const TCase& Case : Cases) {
            // Only a window hears keys.
            if (!Windowed && (Case.Event == KeyDown || Case.Event == KeyPress || Case.Event == KeyUp))
                continue;
            SCOPED_TRACE(testing::Message() << Case.Name << (Windowed ? ", windowed" : ", windowless"));
            TForm* Form = MakeForm(200, 120);
            TControl* Control = Windowed ? static_cast<TControl*>(Place<TTestBox>(Form, 20, 20, 40, 30))
                                         : Place<TTestShape>(Form, 20, 20, 40, 30);
            Control->SetControlStyle(Control->ControlStyle() + TControlStyle{csClickEvents, csDoubleClicks});
            Form->Show();
            HWND Wnd = Windowed ? static_cast<TWinControl*>(Control)->Handle() : Form->Handle();
            const TPoint Client = Windowed ? TPoint{5, 5} : TPoint{25, 25};
            {
                TFreedMemoryWatch Watch;
                auto* Keyed = static_cast<TWinControl*>(Control);
                switch (Case.Event) {
                case Press: Control->OnMouseDown = FreeingHandler(Control); break;
                case Release: Control->OnMouseUp = FreeingHandler(Control); break;
                case Click: Control->OnClick = FreeingHandler(Control); break;
                case DoubleClick: Control->OnDblClick = FreeingHandler(Control); break;
                case Wheel: Control->OnMouseWheel = FreeingHandler(Control); break;
                case ContextPopup: Control->OnContextPopup = FreeingHandler(Control); break;
                case KeyDown: Keyed->OnKeyDown = FreeingHandler(Control); break;
                case KeyPress: Keyed->OnKeyPress = FreeingHandler(Control); break;
                case KeyUp: Keyed->OnKeyUp = FreeingHandler(Control); break;
                }
                for (UINT Msg : Case.Messages) {
                    switch (Msg) {
                    case WM_MOUSEWHEEL:
                    case WM_CONTEXTMENU: {
                        // Both come with a screen position; the form hands the wheel on as CM_MOUSEWHEEL.
                        POINT Screen{Client.X, Client.Y};
                        ClientToScreen(Wnd, &Screen);
                        if (Msg == WM_MOUSEWHEEL)
                            Control->Perform(CM_MOUSEWHEEL, MouseWheelWParam({}, -WHEEL_DELTA),
                                             MAKELPARAM(Screen.x, Screen.y));
                        else
                            SendMessageA(Wnd, Msg, WPARAM(Wnd), MAKELPARAM(Screen.x, Screen.y));
                        break;
                    }
                    case WM_KEYDOWN:
                    case WM_CHAR:
                    case WM_KEYUP: SendMessageA(Wnd, Msg, Msg == WM_CHAR ? 'a' : 'A', 1); break;
                    default: SendMessageA(Wnd, Msg, Msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, PointToLParam(Client));
                    }
                }
            }
            EXPECT_EQ(Control, nullptr);
            Form->Free();
        }
    }
}

// Every wheel event carries the modifier keys of the wheel's message, also when the message
// goes on to the parent's window after the focused control left it unhandled.
TEST(Controls, WheelEventsCarryTheModifierKeysOfTheirMessage)
{
    TForm* Form = MakeForm(200, 100);
    auto* Box = Place<TTestBox>(Form, 10, 10, 60, 40, "Box");
    Form->Show();
    Box->SetFocus();
    Pump();
    TInputEventLog Log(Box);
    for (const TModifierCase& Case : ModifierCases()) {
        SCOPED_TRACE(Case.Name);
        const THeldModifiers Held(Case.Held);
        PostWheel(Box->Handle(), {5, 5}, -120, Case.Held);
        const std::string Events = Log.Take();
        EXPECT_FALSE(Events.empty());
        const std::string Each = "MouseWheel " + ShiftText(Case.Held) + " -120 5,5";
        for (size_t At = 0; At < Events.size();) {
            const size_t End = std::min(Events.find("; ", At), Events.size());
            EXPECT_EQ(Events.substr(At, End - At), Each);
            At = End + 2;
        }
    }
    Form->Free();
}

TEST(Controls, AContextMenuRequestAsksTheControlUnderThePointerThenItsParents)
{
    TForm* Form = MakeForm(200, 120);
    auto* Shape = Place<TTestShape>(Form, 20, 20, 40, 30);
    Form->Show();
    std::vector<std::string> Log;
    bool ShapeHandles = true;
    Shape->OnContextPopup = [&](TObject*, TPoint P, bool& Handled) {
        Log.push_back("shape " + std::to_string(P.X) + "," + std::to_string(P.Y));
        Handled = ShapeHandles;
    };
    Form->OnContextPopup = [&](TObject*, TPoint P, bool&) {
        Log.push_back("form " + std::to_string(P.X) + "," + std::to_string(P.Y));
    };
    TPoint OnShape = Shape->ClientToScreen({4, 3});
    SendMessageA(Form->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form->Handle()), PointToLParam(OnShape));
    ShapeHandles = false;
    SendMessageA(Form->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form->Handle()), PointToLParam(OnShape));

    EXPECT_EQ(Log, (std::vector<std::string>{"shape 4,3", "shape 4,3", "form 24,23"}));
    Form->Free();
}

TEST(Controls, AMenuKeyRequestAsksTheWindowItselfWithNoPosition)
{
    TForm* Form = MakeForm(200, 120);
    auto* Shape = Place<TTestShape>(Form, 0, 0, 200, 120);
    Form->Show();
    std::vector<std::string> Log;
    Shape->OnContextPopup = [&](TObject*, TPoint, bool&) { Log.push_back("shape"); };
    Form->OnContextPopup = [&](TObject*, TPoint P, bool&) {
        Log.push_back("form " + std::to_string(P.X) + "," + std::to_string(P.Y));
    };
    SendMessageA(Form->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form->Handle()), PointToLParam({-1, -1}));

    EXPECT_EQ(Log, (std::vector<std::string>{"form -1,-1"}));
    Form->Free();
}

TEST(Controls, AContextMenuViewReadsSignedScreenPositions)
{
    const struct {
        TPoint Pos;
        bool FromKeyboard;
    } Cases[] = {{{-5, 10}, false}, {{300, -2}, false}, {{-1, -1}, true}, {{-1, 0}, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Pos.X) + "," + std::to_string(Case.Pos.Y));
        TMessage Message{WM_CONTEXTMENU, 0, PointToLParam(Case.Pos), 0};
        TWMContextMenu Menu{Message};
        EXPECT_EQ(Menu.Pos(), Case.Pos);
        EXPECT_EQ(Menu.FromKeyboard(), Case.FromKeyboard);
    }
}

TEST(Controls, ADoubleBufferedControlPaintsTheSameOnTheScreen)
{
    TForm* Form = MakeForm(100, 80);
    auto* Box = Place<TTestBox>(Form, 10, 10, 40, 30);
    Box->SetColor(clRed);
    Box->SetDoubleBuffered(true);
    auto* Shape = Place<TTestShape>(Box, 5, 6, 10, 8);
    Shape->SetColor(clBlue);
    Form->Show();
    Box->Repaint();

    HDC DC = GetDC(Box->Handle());
    EXPECT_EQ(GetPixel(DC, 1, 1), static_cast<COLORREF>(clRed));
    EXPECT_EQ(GetPixel(DC, 7, 8), static_cast<COLORREF>(clBlue));
    ReleaseDC(Box->Handle(), DC);
    Form->Free();
}

TEST(Controls, BevelsAndTheBorderWidthTakeTheirRoomFromTheClientArea)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TTestBox>(Form, 10, 10, 100, 60);
    Box->SetBevelKind(bkFlat);
    Box->SetBevelEdges({beLeft, beTop, beRight});
    Box->SetBorderWidth(3);
    // Inner and outer bevels are one pixel each; the bottom edge has none.
    const TRect Expected = Rect(0, 0, 100 - 2 * (2 + 3), 60 - (2 + 3) - 3);
    EXPECT_EQ(Box->ClientRect(), Expected);
    Form->Show();
    EXPECT_EQ(Box->ClientRect(), Expected);
    EXPECT_EQ(Box->ClientOrigin(), Form->ClientToScreen({10 + 5, 10 + 5}));
    Form->Free();
}

// A box's bevels take their room on the same sides of its window in either layout, and show
// there around its client area: on a form laid out right to left as on one laid out left to
// right.
TEST(Controls, BevelsShowAroundTheClientAreaInEitherLayout)
{
    const struct {
        const char* Name;
        TBevelEdges Edges;
    } Cases[] = {{"left, top and right", {beLeft, beTop, beRight}}, {"left and top", {beLeft, beTop}}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<uint32_t> Shown[2];
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
            // Laid out before the box has a window, so that the window is placed in it.
            TForm* Form = MakeForm(200, 120);
            Form->HandleNeeded();
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            auto* Box = Place<TTestBox>(Form, 10, 10, 100, 60);
            Box->SetColor(clWhite);
            Box->SetBevelKind(bkFlat);
            Box->SetBevelEdges(Case.Edges);
            Box->SetBorderWidth(3);
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Pump();
            Shown[Mirrored] = ShownImage(Box);
            Form->Free();
        }
        ASSERT_EQ(Shown[0].size(), size_t{100 * 60});
        ASSERT_EQ(Shown[1].size(), Shown[0].size());
        int Differing = 0;
        for (size_t I = 0; I < Shown[0].size(); ++I)
            Differing += Shown[1][I] != Shown[0][I];
        EXPECT_EQ(Differing, 0) << "pixels that differ between the layouts";
    }
}

TEST(Controls, ClientAndScreenPointsMapAsTheSystemDoesInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TForm* Form = MakeForm(200, 120);
        auto* Box = Place<TTestBox>(Form, 20, 10, 80, 60);
        auto* Shape = Place<TTestShape>(Form, 120, 30, 40, 30);
        Form->Show();
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        POINT InBox{5, 7};
        ClientToScreen(Box->Handle(), &InBox);
        POINT InForm{120 + 4, 30 + 3};
        ClientToScreen(Form->Handle(), &InForm);

        EXPECT_EQ(Box->ClientToScreen({5, 7}), (TPoint{InBox.x, InBox.y}));
        EXPECT_EQ(Box->ScreenToClient({InBox.x, InBox.y}), (TPoint{5, 7}));
        EXPECT_EQ(Shape->ClientToScreen({4, 3}), (TPoint{InForm.x, InForm.y}));
        EXPECT_EQ(Shape->ScreenToClient({InForm.x, InForm.y}), (TPoint{4, 3}));
        EXPECT_EQ(Box->ScreenToClient(Box->ClientToScreen({70, 50})), (TPoint{70, 50}));
        EXPECT_EQ(Shape->ClientToParent({4, 3}), (TPoint{124, 33}));
        // The window stays where it was shown, which the system's own mapping tells.
        POINT BoxInForm{5, 7};
        MapWindowPoints(Box->Handle(), Form->Handle(), &BoxInForm, 1);
        EXPECT_EQ(Box->ClientToParent({5, 7}), (TPoint{BoxInForm.x, BoxInForm.y}));
        Form->Free();
    }
}

// A rectangle of a control's client area on the screen covers the pixels the control shows,
// left edge first, whichever way its form is laid out.
TEST(Controls, AClientRectangleOnTheScreenCoversTheControlInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        // Laid out before its controls have windows, so that each window is placed in it.
        TForm* Form = MakeForm(200, 120);
        Form->HandleNeeded();
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        auto* Box = Place<TTestBox>(Form, 20, 10, 80, 60);
        auto* Shape = Place<TTestShape>(Form, 120, 30, 40, 30);
        // A window at the shape's place tells where the shape shows.
        auto* AtShape = Place<TTestBox>(Form, 120, 30, 40, 30);
        Form->Show();
        const auto WindowRect = [](TWinControl* Control) {
            RECT R;
            GetWindowRect(Control->Handle(), &R);
            return TRect{R.left, R.top, R.right, R.bottom};
        };
        EXPECT_EQ(Box->ClientToScreenRect(Box->ClientRect()), WindowRect(Box));
        EXPECT_EQ(Shape->ClientToScreenRect(Shape->ClientRect()), WindowRect(AtShape));
        const TRect Part = Box->ClientToScreenRect(Rect(10, 5, 30, 25));
        const TPoint Near = Box->ClientToScreen({10, 5});
        EXPECT_EQ(Part.Width(), 20);
        EXPECT_EQ(Part.Height(), 20);
        EXPECT_EQ(Mirrored ? Part.Right : Part.Left, Near.X);
        Form->Free();
    }
}

// A test's read of the screen finds a windowless control at its place on a form laid out
// either way: a window at the same bounds, which stands over it, shows there.
TEST(Controls, TheScreenIsReadAtAWindowlessControlsPlaceInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        // Laid out before its controls have windows, so that each window is placed in it.
        TForm* Form = MakeForm(200, 120);
        Form->HandleNeeded();
        if (Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        auto* Shape = Place<TTestShape>(Form, 120, 30, 40, 30);
        auto* AtShape = Place<TTestBox>(Form, 120, 30, 40, 30);
        AtShape->SetColor(clRed);
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Pump();
        const std::vector<uint32_t> Window = ShownImage(AtShape);
        ASSERT_EQ(Window.size(), size_t{40 * 30});
        EXPECT_EQ(ShownImage(Shape), Window);
        Form->Free();
    }
}

TEST(Controls, ARealWheelNotchIsOfferedToTheFocusedControlAndEachOfItsParentsOnce)
{
    struct TCase {
        const char* Where;
        bool InBox;
        const char* Heard;
    };
    for (const TCase& C :
         {TCase{"on the form", false, "Box Form "}, TCase{"in a box on the form", true, "Box Outer Form "}}) {
        SCOPED_TRACE(C.Where);
        TForm* Form = MakeForm(200, 120);
        TWinControl* Parent =
            C.InBox ? Place<TTestBox>(Form, 10, 10, 150, 90, "Outer") : static_cast<TWinControl*>(Form);
        auto* Box = Place<TTestBox>(Parent, 5, 5, 60, 40, "Box");
        std::string Heard;
        const auto Listen = [&Heard](TControl* Control, const std::string& Name) {
            Control->OnMouseWheel = [&Heard, Name](TObject*, TShiftState, int, TPoint, bool&) { Heard += Name + " "; };
        };
        Listen(Parent, Parent->Name());
        Listen(Form, "Form");
        Listen(Box, "Box");
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Box->SetFocus();
        // Over the box's parent, not the box: the notch goes to the window with the focus.
        WheelAt(Parent->Handle(), {120, 70}, -1);
        EXPECT_EQ(Heard, C.Heard);
        Form->Free();
    }
}

// The pointer's leave is the caller's code: its handler may free the control it left, that
// control's form with the parents it crossed, or the form the pointer came to; nothing freed
// is told of the pointer afterwards.
TEST(Controls, AControlFreedByThePointersLeaveIsToldNothingMore)
{
    enum TFreed : uint8_t { TheFormLeft, TheFormCome };
    for (const auto& [Name, Freed] :
         {std::pair{"the form it left", TheFormLeft}, std::pair{"the form it came to", TheFormCome}}) {
        SCOPED_TRACE(Name);
        RestAway();
        TForm* Left = MakeForm(200, 120);
        Left->SetBounds(20, 20, 200, 120);
        auto* Outer = Place<TTestBox>(Left, 10, 10, 150, 90, "Outer");
        auto* Inner = Place<TTestBox>(Outer, 5, 5, 60, 40, "Inner");
        TForm* Come = MakeForm(200, 120);
        Come->SetBounds(260, 20, 200, 120);
        auto* Target = Place<TTestBox>(Come, 10, 10, 150, 90, "Target");
        Left->Show();
        Come->Show();
        ASSERT_TRUE(BringToFront(Left->Handle()));
        bool OnInner = false;
        Inner->OnMouseEnter = [&OnInner](TObject*) { OnInner = true; };
        RestOn(Inner, {10, 10});
        ASSERT_TRUE(OnInner);
        {
            TFreedMemoryWatch Watch;
            if (Freed == TheFormLeft)
                Inner->OnMouseLeave = FreeingHandler(Inner, Left);
            else
                Inner->OnMouseLeave = FreeingHandler(Target, Come);
            RestOn(Target, {20, 20});
        }
        EXPECT_EQ(Freed == TheFormLeft ? Left : Come, nullptr);
        if (Left)
            Left->Free();
        if (Come)
            Come->Free();
    }
}

// Making a child's window tells its parent (WM_PARENTNOTIFY) from inside the system's call,
// and the parent's handling is the caller's code (a skin that adapts the new control, say):
// it may free the new control or the form. The making then ends with the silent EAbort, and
// nothing freed is touched on the way out.
TEST(Controls, AHandlerThatFreesTheControlWhoseWindowIsMadeEndsTheMaking)
{
    const struct {
        const char* Name;
        bool Shown;
        bool HasWindow;
        void (*Make)(TWinControl* Child, TForm* Form);
    } Ways[] = {
        {"its window asked for", true, false, [](TWinControl* Child, TForm*) { Child->HandleNeeded(); }},
        {"its form shown", false, false, [](TWinControl*, TForm* Form) { Form->Show(); }},
        {"its window made again", true, true, [](TWinControl* Child, TForm*) { Child->RecreateWnd(); }},
    };
    for (const auto& Way : Ways) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Way.Name) + (FreesTheForm ? ", frees the form" : ", frees the control"));
            TForm* Form = MakeForm(200, 120);
            if (Way.Shown)
                Form->Show();
            TWinControl* Child = Place<TTestBox>(Form, 10, 10, 60, 40, "Child");
            if (Way.HasWindow)
                Child->HandleNeeded();
            else
                Child->DestroyHandle();
            int Handled = 0;
            FreeAtTheNextChildsMaking(Handled, Child, Form, FreesTheForm);
            bool Aborted = false;
            {
                TFreedMemoryWatch Watch;
                try {
                    Way.Make(Child, Form);
                } catch (const EAbort&) {
                    Aborted = true;
                }
                Application->ProcessMessages();
            }
            EXPECT_EQ(Handled, 1);
            EXPECT_TRUE(Aborted);
            EXPECT_EQ(Child, nullptr);
            EXPECT_EQ(Form == nullptr, FreesTheForm);
            FreeAndNil(Form);
        }
    }
}

// A child window cut to a window region, the toolkit's or the system's own kind, in either
// layout: the screen shows what lies beneath it outside its region, and the parent's prints
// (WM_PRINT with its children, PaintTo) show the same.
TEST(Controls, AChildCutToAWindowRegionPrintsOnlyInsideItInEitherLayout)
{
    enum TKind { Toolkit, System };
    for (const TKind Kind : {Toolkit, System})
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Kind == Toolkit ? "a toolkit window" : "a system window") +
                         (Mirrored ? ", right to left" : ", left to right"));
            TForm* Form = MakeForm(200, 120);
            Form->HandleNeeded();
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            auto* Box = Place<TTestBox>(Form, 10, 10, 160, 90);
            Box->SetColor(clWhite);
            HWND Child = nullptr;
            if (Kind == Toolkit) {
                auto* Inner = Place<TTestBox>(Box, 20, 10, 90, 60);
                Inner->SetColor(clRed);
                Child = Inner->Handle();
            } else {
                // A window of no toolkit control, filled by the system with its class's brush.
                static const HBRUSH Green = CreateSolidBrush(RGB(0, 200, 0));
                WNDCLASSA Class{};
                Class.lpfnWndProc = DefWindowProcA;
                Class.hInstance = GetModuleHandleA(nullptr);
                Class.hbrBackground = Green;
                Class.lpszClassName = "TarnFilledSystemChild";
                RegisterClassA(&Class);
                Child = CreateWindowExA(0, "TarnFilledSystemChild", "", WS_CHILD | WS_VISIBLE, 20, 10, 90, 60,
                                        Box->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            }
            // An ellipse, lopsided so that its mirror image differs.
            SetWindowRgn(Child, CreateEllipticRgn(0, 0, 70, 60), TRUE);
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Pump();
            const TPixels Shown = ScreenPixels(Box->Handle(), TPrintArea::Window);
            const uint32_t Ink = Kind == Toolkit ? 0xFF0000 : 0x00C800;
            const auto Inked = std::count(Shown.Bits.begin(), Shown.Bits.end(), Ink);
            EXPECT_GT(Inked, 70 * 60 / 2) << "the child shows inside its region";
            EXPECT_LT(Inked, 70 * 60) << "and only there";
            EXPECT_EQ(PrintDiffersFromScreen(Box->Handle(), TPrintRoute::Print), "");
            EXPECT_EQ(DrawingDiffersFromScreen(Box->Handle(), TPrintArea::Window,
                                               [Box](HDC DC) { Box->PaintTo(DC, 0, 0); }),
                      "")
                << "PaintTo";
            Form->Free();
        }
}
