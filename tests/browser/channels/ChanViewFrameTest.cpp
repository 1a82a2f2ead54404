/*
 * Tests the channel frame end to end: keypad keys and actions that turn an entry into collection
 * commands, the level and format menus, level rotation, the display-format actions, dragging the
 * view, presses and fades made with the real pointer, monitor mode, and the skin adapter. A
 * TFrameCommandLog collection records each OM_Command before handling it as usual. TLoggedFrame
 * makes the frame's channel view work on that collection, so tests read the commands the frame
 * sent from Log->Commands. The fixture shows a form holding the frame with 16 channels over the
 * Levels vector, under a fake clock starting at 1000. It frees the form before the collection the
 * view uses.
 */
#include "browser/channels/ChanViewFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Components/raster32/Rast32Units.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/tools/kPanel.h"
#include "browser/Drag.h"
#include "browser/InputBox.h"
#include "browser/channels/ChanColl.h"
#include "browser/channels/ChannelView.h"
#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/Timer.h"
#include "platform/core/Clock.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/DragDrop.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"

namespace {

using TFrameCommands = std::vector<std::pair<uint16_t, int32_t>>;

// A collection that notes every command it is sent.
class TFrameCommandLog : public TActiveColl {
public:
    using TActiveColl::TActiveColl;
    // The command is recorded first and then handled by the base class, so the selection changes
    // that later tests check still happen.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_Command) {
            const auto& Cmd = static_cast<TCmdMessage&>(Message);
            Commands.push_back({Cmd.Code, Cmd.Arg});
        }
        TActiveColl::Dispatch(Message);
    }
    TFrameCommands Commands;
};

// A channel frame whose view works on the test's collection.
class TLoggedFrame : public TChanFrame {
public:
    TLoggedFrame(TComponent* AOwner, TActiveColl* ALog) : TChanFrame(AOwner), FLog(ALog) {}

protected:
    // Ignores the collection the frame offers and builds the view on the test's own collection.
    TChannelview* CreateChannelView(TActiveColl*) override { return TChanFrame::CreateChannelView(FLog); }

private:
    TActiveColl* FLog;
};

class ChanViewFrameTest : public ::testing::Test {
protected:
    // Runs once per suite: the raster units and the view subscription list must exist before any
    // frame is built.
    static void SetUpTestSuite()
    {
        InitializeRast32Units();
        InitViewSubscriptions();
    }

    void SetUp() override
    {
        // The fake clock lets the monitor test step time exactly, in milliseconds.
        SetClock(&FakeClock);
        Log = New<TFrameCommandLog>(0);
        Form = New<TForm>(Application);
        Form->SetClientSize(400, 300);
        Frame = New<TLoggedFrame>(Form, Log);
        Frame->SetAlign(alClient);
        Frame->SetParent(Form);
        Form->Show();
        // The channel count is set after the form is shown, and then the Levels buffer is handed
        // to the frame.
        Frame->SetChannelCount(16);
        Levels.assign(16, 0);
        Frame->SetLevelData(Levels);
    }

    void TearDown() override
    {
        // The form, which owns the frame and its view, is freed before the collection the view
        // refers to. The real clock is restored last.
        FreeAndNil(Form);
        FreeObject(Log);
        SetClock(nullptr);
    }

    void Type(const std::string& Entry)
    {
        // Clears the keypad box and feeds each character through the frame's key-press handler,
        // the way typing would.
        Frame->KeypadBox->Clear();
        for (char Ch : Entry)
            Frame->KeypadKeyPress(Frame, Ch);
    }

    // Reads the level the view's cell at Index currently shows, rather than the level in the
    // buffer.
    uint8_t ShownLevel(int Index) { return As<TVChannel>(Frame->View->CurrentCells()->ObjectAt(Index))->Level; }

    TFakeClock FakeClock{1000};
    TFrameCommandLog* Log = nullptr;
    TForm* Form = nullptr;
    TLoggedFrame* Frame = nullptr;
    std::vector<uint8_t> Levels;
};

}  // namespace

TEST_F(ChanViewFrameTest, KeysTurnTheEntryIntoCommands)
{
    const struct {
        const char* Entry;
        uint16_t Key;
        TShiftState Shift;
        TFrameCommands Expected;
        bool Consumed;
    } Cases[] = {
        {"12", 'C', {}, {{CMD_Channel, 12}}, true},
        {"5", VK_SUBTRACT, {}, {{CMD_Channel, 5}}, true},
        {"3", 'A', {}, {{CMD_All, 3}}, true},
        {"3", 'A', {ssCtrl}, {}, true},
        {"3", 'T', {}, {{CMD_Thru, 3}}, true},
        {"3", 'T', {ssAlt}, {}, true},
        {"4", VK_MULTIPLY, {}, {{CMD_Plus, 4}}, true},
        {"4", VK_MULTIPLY, {ssShift}, {{CMD_Minus, 4}}, true},
        {"7", VK_ADD, {}, {{CMD_AtPercent, 7}}, true},
        {"7", VK_ADD, {ssShift}, {}, true},
        {"7", 'L', {}, {{CMD_AtPercent, 7}}, true},
        {"9", VK_DIVIDE, {}, {{CMD_Thru, 9}}, true},
        {"9", VK_DIVIDE, {ssShift}, {{CMD_All, 9}}, true},
        {"9", VK_DELETE, {}, {}, false},
        {"9", 'X', {}, {}, false},
    };
    // A key may be swallowed without sending a command, as with Ctrl+A or Shift with numeric plus.
    // Key then becomes 0, but the entry stays unconsumed.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Entry) + " key " + std::to_string(Case.Key));
        Type(Case.Entry);
        Log->Commands.clear();
        // KeypadKeyDown takes the key by reference and sets it to 0 when it handles the key, so a
        // copy is passed and checked.
        uint16_t Key = Case.Key;
        Frame->KeypadKeyDown(Frame->View, Key, Case.Shift);
        EXPECT_EQ(Log->Commands, Case.Expected);
        EXPECT_EQ(Key == 0, Case.Consumed);
        EXPECT_EQ(Frame->KeypadBox->IsConsumed(), !Case.Expected.empty()) << "a command uses up the entry";
    }
}

TEST_F(ChanViewFrameTest, NumericMinusOnAnEmptyEntryStartsANegativeNumber)
{
    Type("");
    uint16_t Key = VK_SUBTRACT;
    Frame->KeypadKeyDown(Frame->View, Key, {});
    EXPECT_EQ(Key, 0);
    EXPECT_TRUE(Log->Commands.empty());
    EXPECT_EQ(Frame->KeypadBox->InputView->Caption(), "-");
}

TEST_F(ChanViewFrameTest, PercentStepsAndThruIfLevelSendTheirCommands)
{
    const struct {
        // Pointer to a frame member, so one loop can run each action on the fixture's frame.
        TAction* TChanFrame::*Action;
        TFrameCommands Expected;
    } Cases[] = {
        {&TChanFrame::ChPlusPros, {{CMD_LevelPlusPercent, 25}}},
        {&TChanFrame::ChMinPros, {{CMD_LevelMinusPercent, 25}}},
        {&TChanFrame::ChthruIF, {{CMD_ThruIfLevel, 25}}},
        {&TChanFrame::ChInvert, {{CMD_Invert, 25}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE((Frame->*Case.Action)->Caption());
        // Each action sends the typed 25 as its argument and uses up the entry.
        Type("25");
        Log->Commands.clear();
        (Frame->*Case.Action)->Execute();
        EXPECT_EQ(Log->Commands, Case.Expected);
        EXPECT_TRUE(Frame->KeypadBox->IsConsumed());
    }
}

TEST_F(ChanViewFrameTest, AtSetsALevelAfterAPointElseAPercentage)
{
    const struct {
        const char* Entry;
        TFrameCommands Expected;
        bool Beeps;
    } Cases[] = {
        {"128.", {{CMD_AtLevel, 128}}, false},
        {"128", {}, true},
        {"50", {{CMD_AtPercent, 50}}, false},
        {"256.", {}, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Entry);
        // The recorded dialog calls are reset per case, so the beep check sees only this entry.
        ScriptedDialogs().Reset();
        Type(Case.Entry);
        Log->Commands.clear();
        Frame->ChLevel->Execute();
        EXPECT_EQ(Log->Commands, Case.Expected);
        const auto Calls = ScriptedDialogs().Calls();
        EXPECT_EQ(Calls.size() == 1 && Calls[0].Kind == dkBeep, Case.Beeps);
        EXPECT_TRUE(Frame->KeypadBox->IsConsumed()) << "a beep uses up the entry too";
    }
}

TEST_F(ChanViewFrameTest, LevelMenuSendsItsPercentage)
{
    TMenuItem* Items = Frame->LevelMenu->Items();
    // Eleven items; those checked send CMD_AtPercent with 0 for Off, 30 for 30% and 100 for Full.
    ASSERT_EQ(Items->Count(), 11);
    EXPECT_EQ(Items->Items(0)->Caption(), "Off");
    EXPECT_EQ(Items->Items(3)->Caption(), "30%");
    EXPECT_EQ(Items->Items(10)->Caption(), "Full");
    Items->Items(0)->Click();
    Items->Items(3)->Click();
    Items->Items(10)->Click();
    EXPECT_EQ(Log->Commands, (TFrameCommands{{CMD_AtPercent, 0}, {CMD_AtPercent, 30}, {CMD_AtPercent, 100}}));
}

TEST_F(ChanViewFrameTest, RotationMovesTheSelectedLevelsInChannelOrder)
{
    const struct {
        const char* Entry;
        bool Forward;
        std::vector<uint8_t> Expected;
    } Cases[] = {
        {"1", true, {30, 10, 20}},
        {"1", false, {20, 30, 10}},
        {"", true, {10, 20, 30}},
        {"4", true, {30, 10, 20}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Entry) + (Case.Forward ? " Rc" : " Rcc"));
        // Levels are rewritten each case, because the previous rotation moved them.
        Levels[2] = 10;
        Levels[4] = 20;
        Levels[6] = 30;
        // SelectChannel replaces the previous case's selection; 3 and 7 are added after 5, so the
        // result depends on channel order, not on the order of selection.
        Log->SelectChannel(5, false);
        Log->AddChannel(3, false);
        Log->AddChannel(7, false);
        Type(Case.Entry);
        if (Case.Forward)
            Frame->RotateForwardClick(nullptr);
        else
            Frame->RotateBackwardClick(nullptr);
        EXPECT_EQ((std::vector<uint8_t>{Levels[2], Levels[4], Levels[6]}), Case.Expected);
        EXPECT_TRUE(Frame->KeypadBox->IsConsumed());
    }
}

TEST_F(ChanViewFrameTest, TheViewStartsInPercentAndTheDisplayActionsFollowTheFormat)
{
    // The view starts with format 2 and the Percent action checked. After D_Hex it reports 1 and
    // only Hex is checked.
    EXPECT_EQ(Frame->View->Format(), 2);
    EXPECT_TRUE(Frame->D_Percent->Checked());
    EXPECT_FALSE(Frame->D_Decimal->Checked());
    Frame->D_Hex->Execute();
    EXPECT_EQ(Frame->View->Format(), 1);
    EXPECT_TRUE(Frame->D_Hex->Checked());
    EXPECT_FALSE(Frame->D_Percent->Checked());
}

TEST_F(ChanViewFrameTest, TheFormatMenuOffersBarsFormatsAndLayouts)
{
    std::vector<std::string> Captions;
    for (int I = 0; I < Frame->FormatMenu->Items()->Count(); ++I)
        Captions.push_back(Frame->FormatMenu->Items()->Items(I)->Caption());
    EXPECT_EQ(Captions,
              (std::vector<std::string>{"Show Bars", "Decimal", "Hex", "Percent", "Numeric", "Packed", "User"}));
    // The layout is read before clicking the User item, to show that the click leaves it as it
    // was.
    const int32_t Layout = Frame->View->Layout();
    Frame->User1->Click();
    EXPECT_EQ(Frame->View->Layout(), Layout) << "the user item changes nothing";
}

TEST_F(ChanViewFrameTest, TheFrameHoldsAnEmptyViewMenuAndARequestTimerThatNeverRuns)
{
    auto* Menu = dynamic_cast<TPopupMenu*>(Frame->FindComponent("ChanViewmenu"));
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->Items()->Count(), 0);
    auto* Timer = dynamic_cast<TTimer*>(Frame->FindComponent("NetRequestTimer"));
    ASSERT_NE(Timer, nullptr);
    EXPECT_EQ(Timer->Interval(), 100u);
    EXPECT_FALSE(Timer->OnTimer);
    EXPECT_FALSE(Timer->Enabled()) << "with no handler a running timer would only wake the program";
}

// A drag of the view starts after a 6-pixel move of the left button and carries the view's
// collection, named in the drag image; the control it is dropped on receives it.
TEST_F(ChanViewFrameTest, ADragOfTheViewCarriesItsCollectionToTheDropTarget)
{
    // The frame is narrowed to the left 300 pixels so the target panel gets the rest of the form
    // to drop on.
    Frame->SetAlign(alLeft);
    Frame->SetWidth(300);
    auto* Target = New<TPanel>(Form);
    Target->SetAlign(alClient);
    Target->SetParent(Form);
    TObject* Received = nullptr;
    // The target accepts only TSDrag sources, so a drop reaching OnDragDrop proves the frame
    // started that kind of drag.
    Target->OnDragOver = [](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
        Accept = dynamic_cast<TSDrag*>(Source) != nullptr;
    };
    Target->OnDragDrop = [&Received](TObject*, TObject* Source, int, int) { Received = As<TSDrag>(Source)->Payload(); };
    EXPECT_EQ(Frame->View->DragMode(), dmManual);

    // Pressing at (10, 10) and moving to (16, 10) is the 6-pixel move that must start the drag.
    Frame->View->MouseDownAt(mbLeft, TShiftState{}, 10, 10);
    EXPECT_TRUE(Frame->View->MouseMoveAt(TShiftState{ssLeft}, 16, 10));
    auto* Drag = dynamic_cast<TSDrag*>(ActiveDragObject());
    ASSERT_NE(Drag, nullptr);
    EXPECT_EQ(Drag->Payload(), Log);
    EXPECT_EQ(Drag->Caption(), Log->GetFieldText(FK_Special, FI_DisplayName, 0, 0));
    ASSERT_NE(Drag->GetDragImages(), nullptr);
    EXPECT_EQ(Drag->GetDragImages()->Count(), 1);

    // The drag is moved to the target's centre in screen coordinates and dropped before the view
    // sees the button release.
    DragTo(Target->ClientToScreen({Target->Width() / 2, Target->Height() / 2}));
    DragDone(true);
    Frame->View->MouseUpAt(mbLeft, TShiftState{}, 16, 10);
    EXPECT_EQ(Received, Log);
    EXPECT_EQ(ActiveDragObject(), nullptr);
}

// With the real pointer: a press on the view that another window's capture, a slide off it
// or a focus change ended selects no channel at a later release; a right press fades no
// level and leaves the pointer shown and the mouse free. The next click selects.
TEST_F(ChanViewFrameTest, APressEndedWithoutItsReleaseByTheRealPointerSelectsAndFadesNothing)
{
    TChannelview* View = Frame->View;
    const POINT OnCell{10, 10};
    // Channel under the pressed point; a channel of 0 would mean no cell was hit there.
    const uint16_t Channel = View->ChannelAtPoint(OnCell.x, OnCell.y, false);
    ASSERT_NE(Channel, 0);
    // The next click goes to another cell: one on the cell pressed would make the next press a
    // double click.
    const POINT OnOther{OnCell.x, OnCell.y + View->CellH()};
    const uint16_t Other = View->ChannelAtPoint(OnOther.x, OnOther.y, false);
    ASSERT_NE(Other, Channel);
    // A right release the view hears shows its menu; the test's menus close at once.
    SetPopupMenuTracker([](TPopupMenu*, TPoint) -> TMenuItem* { return nullptr; });
    TSecondWindow Second;
    for (const TMouseButton Button : {mbLeft, mbRight}) {
        SCOPED_TRACE(Button == mbLeft ? "left" : "right");
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Log->ClearSelection();
            Log->Commands.clear();
            // Second presses on the view and ends the press in the way How names; SlidOff moves
            // the pointer 40 pixels below the view.
            Second.PressAndEnd(How, View->Handle(), OnCell, {OnCell.x, View->Height() + 40}, Button);
            // Any drag the press started is cancelled, so the next case begins with no active
            // drag.
            if (ActiveDragObject())
                DragDone(false);
            EXPECT_FALSE(Log->Contains(Channel));
            EXPECT_FALSE(View->Captured());
            EXPECT_EQ(Mouse->Capture(), nullptr);
            // A right press that slid off the view is not checked for commands; every other right
            // press must send none.
            if (Button == mbRight && How != TPressEnd::SlidOff) {
                EXPECT_TRUE(Log->Commands.empty());
            }
            // A plain click on another cell must still select, which shows the cut-off press left
            // no capture or half state behind.
            MoveTo(View->Handle(), OnOther);
            EXPECT_FALSE(View->Captured());
            ClickAt(View->Handle(), OnOther);
            EXPECT_TRUE(Log->Contains(Other));
        }
    }
    SetPopupMenuTracker(nullptr);
}

// With the real pointer: a fade of the levels by the right button whose mouse another window
// took and kept ends; the next right click on the view shows its menu at once.
TEST_F(ChanViewFrameTest, AFadeWhoseMouseAnotherWindowKeptLeavesTheNextRightClickItsMenu)
{
    TChannelview* View = Frame->View;
    int Menus = 0;
    SetPopupMenuTracker([&Menus](TPopupMenu*, TPoint) -> TMenuItem* {
        ++Menus;
        return nullptr;
    });
    // A right click on the view that fades nothing shows the menu of the frame under it.
    Frame->SetPopupMenu(Frame->LevelMenu);
    TSecondWindow Second;
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const POINT At{10, 10};
    // A click two cells down fades nothing, so it shows the menu once and proves the counter works
    // before the fade.
    RightClickAt(View->Handle(), {At.x, At.y + 2 * View->CellH()});
    ASSERT_EQ(Menus, 1);
    Menus = 0;
    PressAt(View->Handle(), At, mbRight);
    // Moves of 4 pixels up to 26 while the right button is held start a fade, and the view holds
    // capture.
    for (int Y = At.y + 4; Y <= At.y + 16; Y += 4)
        MoveTo(View->Handle(), {At.x, Y});
    ASSERT_TRUE(View->Captured());
    // The second window takes capture and keeps it while the right button is released. The view
    // never hears that release, so no menu must follow.
    Second.TakeCapture();
    ReleaseButton(mbRight);
    Second.LetCaptureGo();
    EXPECT_FALSE(View->Captured());
    EXPECT_EQ(Menus, 0);
    RightClickAt(View->Handle(), {At.x, At.y + View->CellH()});
    EXPECT_EQ(Menus, 1);
    SetPopupMenuTracker(nullptr);
}

TEST_F(ChanViewFrameTest, MonitorModeRefreshesTheLevelsEvery100Milliseconds)
{
    std::vector<uint8_t> Source(16, 0);
    // The reader returns Source[Channel - 1], so the test sets the level the monitor will read.
    Frame->SetLevelReader([&Source](uint16_t Channel) { return Source[Channel - 1u]; });
    Log->SelectChannel(2, false);

    Frame->SetMonitorOnly(true);
    EXPECT_FALSE(Frame->TrackPanel->Visible());
    EXPECT_FALSE(Frame->InpBox1->Visible());
    EXPECT_TRUE(Frame->Timer1->Enabled());
    EXPECT_EQ(Log->Count(), 0) << "monitoring selects nothing";

    Source[0] = 77;
    // At 99 milliseconds after the mode starts, the timer call must not refresh; at 100 it does.
    FakeClock.Advance(99);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(0), 0);
    FakeClock.Advance(1);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(0), 77);

    Source[0] = 5;
    // The interval counts from the last refresh, so 50 milliseconds later still shows 77 and 50
    // more bring 5.
    FakeClock.Advance(50);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(0), 77);
    FakeClock.Advance(50);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(0), 5);

    Frame->SetMonitorOnly(false);
    EXPECT_TRUE(Frame->TrackPanel->Visible());
    EXPECT_TRUE(Frame->InpBox1->Visible());
    EXPECT_FALSE(Frame->Timer1->Enabled());
    Source[0] = 9;
    // Outside monitor mode even 200 milliseconds gives no refresh, and a direct timer call changes
    // nothing.
    FakeClock.Advance(200);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(0), 5) << "no refresh outside monitor mode";
}

TEST_F(ChanViewFrameTest, WheelIndicatorAndChannelLabelFollowTheCollection)
{
    Log->SelectChannel(4, false);
    // After the wheel level is set to 100, an OM_ChanLevel dispatched through the subscription
    // list must move the frame's indicator to 100.
    Log->WheelLevel(100);
    DispatchViewMessage(ViewSubscriptions, OM_ChanLevel, Log, 0, 0);
    EXPECT_EQ(Frame->JoyPos(), 100);
    // Activation recolours the view and labels it with the collection's channel, 4.
    DispatchViewMessage(ViewSubscriptions, OM_ChanActivate, Log, 0, 0);
    EXPECT_EQ(Frame->View->Color(), 0xFFFF);
    EXPECT_EQ(Frame->MouseOverView->Caption(), "4");
}

TEST_F(ChanViewFrameTest, TheFrameCarriesAGroupBoxAdapterAndAnswersTheSkinQueries)
{
    TkFrameAdapter* Adapter = Frame->kFrameAdapter1;
    ASSERT_NE(Adapter, nullptr);
    EXPECT_EQ(Adapter->HandledFrame(), Frame);
    EXPECT_EQ(Adapter->SkinData()->SkinSection(), "GROUPBOX");
    // Sends a skin command to the frame's window and returns the answer, so the adapter's replies
    // can be compared as numbers.
    const auto Ask = [this](uint16_t Command) {
        return SendMessageA(Frame->Handle(), SM_SKINCMD, SkinCommandWParam(Command), 0);
    };
    EXPECT_EQ(Ask(SMC_ISSKINNED), 1);
    EXPECT_EQ(Ask(SMC_GETSKININDEX), 0) << "no skin is loaded";
}
