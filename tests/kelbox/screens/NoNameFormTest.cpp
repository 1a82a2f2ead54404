/*
 * Tests TNoNameWindow. The tests cover how it is made, its Stay on top and Dockable system-menu
 * switches and their locks, how the switches survive handle recreation and docking, its answers to
 * OM_Command, docked behaviour and layouts, the fade, mouse activation, how skin commands and
 * wheel turns spread, saving and loading layouts, freeing on close, and its skinned title menu.
 * The helper classes stand in for a named props frame (TLayoutFrame), a child that logs skin
 * commands (TRecordingPanel) and a window that sets itself up to dock (TDockingToolWindow). The
 * fixture calls InitNoNameForm, registers TLayoutFrame by name and makes one window owned by
 * Application for each test; TWindowPtr frees it.
 */
#include "kelbox/screens/NoNameForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "browser/PropertiesFrame.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Timer.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "tarnobject/core/SConstants.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/RealInput.h"

namespace {

using TWindowPtr = std::unique_ptr<TNoNameWindow, TObjectDeleter>;

// A frame a layout can name: registered by name, it keeps the value it was loaded with.
class TLayoutFrame : public TPropsFrame {
    TARN_CLASS(TLayoutFrame, TPropsFrame)
public:
    using TPropsFrame::TPropsFrame;
    // Stays -1 until a layout loads the frame; the layout test expects the value passed to
    // LoadLayout, 7, to arrive here.
    intptr_t LoadedWith = -1;
    void LoadDescription(TStringList*, intptr_t Value) override { LoadedWith = Value; }
};

// Records the skin commands that reach it, by name.
class TRecordingPanel : public TPanel {
    TARN_CLASS(TRecordingPanel, TPanel)
public:
    using TPanel::TPanel;
    // Set by the test; while it is null, skin commands pass through without being logged.
    std::vector<std::string>* Log = nullptr;

protected:
    void Dispatch(TMessage& Message) override
    {
        // The name is logged before the message is passed on, so the log shows the order in which
        // panels are reached.
        if (Message.Msg == SM_SKINCMD && Log)
            Log->push_back(Name());
        inherited::Dispatch(Message);
    }
};

// A tool window built to dock, as a derived window sets itself up.
class TDockingToolWindow : public TNoNameWindow {
    TARN_CLASS(TDockingToolWindow, TNoNameWindow)
public:
    // Setting dkDock in the constructor, before anything else runs, is what the
    // AWindowBuiltToDockStartsDockable test checks: the window starts Dockable with its menu item
    // checked.
    explicit TDockingToolWindow(TComponent* AOwner) : TNoNameWindow(AOwner) { SetDragKind(dkDock); }
};

class NoNameWindows : public testing::Test {
protected:
    void SetUp() override
    {
        InitNoNameForm();
        // Registration lets a layout's "PropsFrame=ClassName=TLayoutFrame" be made again by name
        // in LoadLayout.
        RegisterClassByName(TLayoutFrame::StaticClass());
        Window.reset(New<TNoNameWindow>(Application));
    }

    // The commands of the window's system menu, top to bottom.
    std::vector<UINT> MenuCommands() const
    {
        // With FALSE, GetSystemMenu returns the window's current menu without resetting it, so the
        // items the window added are still there.
        HMENU Menu = GetSystemMenu(Window->Handle(), FALSE);
        std::vector<UINT> Ids;
        for (int I = 0; I < GetMenuItemCount(Menu); ++I)
            Ids.push_back(GetMenuItemID(Menu, I));
        return Ids;
    }
    bool Checked(UINT Id) const
    {
        return (GetMenuState(GetSystemMenu(Window->Handle(), FALSE), Id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    // An OM_Command of Code; answers whether the window marked it handled.
    bool SendCommand(uint16_t Code, uint16_t Kind = 1)
    {
        TCmdMessage Message;
        // The window marks a command as handled by setting Kind to 0 and Handler to itself. A
        // message that starts with Kind 0 therefore cannot pass as newly handled.
        FillCmdMessage(Message, OM_Command, Kind, Code, 0);
        Window->Perform(Message);
        return Message.Kind == 0 && Message.Handler == Window.get();
    }

    // A shown form whose one control, a panel, is a dock site; the caller frees the form.
    static TForm* ShowDockHost()
    {
        // The host form sits at 40,50 and is 400 by 300; the dock-site panel sits at 20,30 inside
        // it and is 300 by 200. The form is shown so that docking has a visible site.
        auto* Host = New<TForm>(Application);
        Host->SetBounds(40, 50, 400, 300);
        auto* Site = New<TPanel>(Host);
        Site->SetBounds(20, 30, 300, 200);
        Site->SetDockSite(true);
        Site->SetParent(Host);
        Host->Show();
        return Host;
    }

    TWindowPtr Window;
};

// Counting, rather than finding, catches duplicates: an item added twice counts 2.
int Count(const std::vector<UINT>& Ids, UINT Id)
{
    return static_cast<int>(std::count(Ids.begin(), Ids.end(), Id));
}

}  // namespace

TEST_F(NoNameWindows, AreMadeHiddenWithTheirSystemMenuItemsAndNotDockable)
{
    EXPECT_TRUE(Window->HandleAllocated());
    EXPECT_FALSE(Window->Visible());
    // A new window is created hidden, with a client area of 528 by 345.
    EXPECT_EQ(Window->ClientWidth(), 528);
    EXPECT_EQ(Window->ClientHeight(), 345);
    EXPECT_FALSE(Window->Dockable());
    EXPECT_EQ(Window->DragKind(), dkDrag);
    EXPECT_EQ(FindClassByName("TNoNameWindow"), TNoNameWindow::StaticClass());
    EXPECT_FALSE(Window->FadeTimer->Enabled());
    EXPECT_EQ(Window->FadeTimer->Interval(), 40u);
    EXPECT_TRUE(GetWindowLongA(Window->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    Window->UpdateSystemMenu();
    Window->UpdateSkinMenu();
    const std::vector<UINT> Ids = MenuCommands();
    EXPECT_EQ(Count(Ids, SC_StayOnTop), 1);
    EXPECT_EQ(Count(Ids, SC_Dockable), 1);
    // Stay on top is followed by Dockable and then a separator, whose GetMenuItemID is 0.
    const auto StayOnTop = std::find(Ids.begin(), Ids.end(), SC_StayOnTop);
    ASSERT_LT(StayOnTop + 2, Ids.end());
    EXPECT_EQ(StayOnTop[1], SC_Dockable);
    EXPECT_EQ(StayOnTop[2], 0u) << "just above the separator";
    char Text[32] = {};
    GetMenuStringA(GetSystemMenu(Window->Handle(), FALSE), SC_StayOnTop, Text, sizeof Text, MF_BYCOMMAND);
    EXPECT_STREQ(Text, "Stay on top");
}

TEST_F(NoNameWindows, TheSwitchesFlipAndFollowTheirLocks)
{
    // Each SC_StayOnTop flips the switch, and the menu check follows the state.
    Window->Perform(WM_SYSCOMMAND, SC_StayOnTop, 0);
    EXPECT_TRUE(Window->IsStayOnTop());
    EXPECT_TRUE(Checked(SC_StayOnTop));
    Window->Perform(WM_SYSCOMMAND, SC_StayOnTop, 0);
    EXPECT_EQ(Window->FormStyle(), fsNormal);
    EXPECT_FALSE(Checked(SC_StayOnTop));

    Window->Perform(WM_SYSCOMMAND, SC_Dockable, 0);
    EXPECT_TRUE(Window->Dockable());
    EXPECT_EQ(Window->DragKind(), dkDock);
    EXPECT_TRUE(Checked(SC_Dockable));

    // With TRUE, GetSystemMenu resets the menu to the system default, removing the added items.
    // SetDockable then rebuilds it under the lock: Stay on top comes back, Dockable does not, and
    // the window stays dkDrag.
    GetSystemMenu(Window->Handle(), TRUE);
    Window->DockingLocked = true;
    Window->SetDockable(true);
    EXPECT_FALSE(Window->Dockable());
    EXPECT_EQ(Window->DragKind(), dkDrag);
    EXPECT_EQ(Count(MenuCommands(), SC_Dockable), 0) << "no Dockable item while docking is locked";
    EXPECT_EQ(Count(MenuCommands(), SC_StayOnTop), 1);
}

TEST_F(NoNameWindows, AWindowBuiltToDockStartsDockable)
{
    TWindowPtr Docking(New<TDockingToolWindow>(Application));
    EXPECT_TRUE(Docking->Dockable());
    EXPECT_EQ(Docking->DragKind(), dkDock);
    EXPECT_TRUE(GetMenuState(GetSystemMenu(Docking->Handle(), FALSE), SC_Dockable, MF_BYCOMMAND) & MF_CHECKED);
}

// A window made again, as docking and floating the window makes it, keeps both switches in
// its system menu with their marks.
TEST_F(NoNameWindows, AWindowMadeAgainKeepsItsSystemMenuSwitches)
{
    TForm* Host = ShowDockHost();
    auto* Site = static_cast<TPanel*>(Host->Controls(0));
    Window->SetStayOnTop(true);
    Window->SetDockable(true);
    // Both cases give the window a new handle. HandleNeeded makes sure a handle exists before the
    // menu is read.
    const struct {
        const char* Name;
        std::function<void()> MakeAgain;
    } Cases[] = {
        {"made again", [this] { Window->RecreateWnd(); }},
        {"docked and floated",
         [&] {
             Window->ManualDock(Site);
             Window->ManualFloat(TRect(10, 10, 210, 210));
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.MakeAgain();
        Window->HandleNeeded();
        const std::vector<UINT> Ids = MenuCommands();
        EXPECT_EQ(Count(Ids, SC_StayOnTop), 1);
        EXPECT_EQ(Count(Ids, SC_Dockable), 1);
        EXPECT_TRUE(Checked(SC_StayOnTop));
        EXPECT_TRUE(Checked(SC_Dockable));
    }
    // The window is freed before the host that it was docked into.
    Window.reset();
    Host->Free();
}

TEST_F(NoNameWindows, AnswerTheirWindowCommands)
{
    // Kind 0 marks a command that is already handled, so the window must not claim it.
    EXPECT_FALSE(SendCommand(CMD_CloseWindow, 0)) << "a command already handled is left alone";

    // KeepOnClose makes closing hide the window instead of freeing it, which the later checks on
    // Visible and ModalResult need.
    Window->KeepOnClose = true;
    Window->Show();
    // While close-locked, the close command is still handled, but the window stays visible.
    Window->CloseLocked = true;
    EXPECT_TRUE(SendCommand(CMD_CloseWindow));
    EXPECT_TRUE(Window->Visible()) << "close-locked";
    Window->CloseLocked = false;
    EXPECT_TRUE(SendCommand(CMD_CloseWindow));
    EXPECT_FALSE(Window->Visible());
    EXPECT_EQ(Window->ModalResult(), mrCancel);

    struct TCase {
        TWindowState From;
        TWindowState To;
    };
    // The maximize toggle turns normal into maximized, and both maximized and minimized into
    // normal.
    for (const TCase& C : {TCase{wsNormal, wsMaximized}, TCase{wsMaximized, wsNormal}, TCase{wsMinimized, wsNormal}}) {
        Window->SetWindowState(C.From);
        EXPECT_TRUE(SendCommand(CMD_ToggleMaximize));
        EXPECT_EQ(Window->WindowState(), C.To);
    }

    // CommandCode is answered only in dialog mode, where it sets mrOk; other codes are left
    // unhandled.
    Window->CommandCode = 777;
    EXPECT_FALSE(SendCommand(777)) << "not in dialog mode";
    Window->DialogMode = true;
    EXPECT_TRUE(SendCommand(777));
    EXPECT_EQ(Window->ModalResult(), mrOk);
    EXPECT_FALSE(SendCommand(4242));
}

TEST_F(NoNameWindows, DockedTheyStayOpenAndSaveScreenCoordinates)
{
    TForm* Host = ShowDockHost();
    auto* Site = static_cast<TPanel*>(Host->Controls(0));

    // A docked window handles the close and maximize commands without closing or maximizing.
    Window->ManualDock(Site);
    ASSERT_EQ(Window->HostDockSite(), Site);
    EXPECT_TRUE(Window->Dockable()) << "docking makes the window dockable";
    EXPECT_TRUE(SendCommand(CMD_CloseWindow));
    EXPECT_TRUE(SendCommand(CMD_ToggleMaximize));
    EXPECT_EQ(Window->WindowState(), wsNormal);
    EXPECT_NE(Window->ModalResult(), mrCancel) << "a docked window stays open";

    std::string Layout;
    Window->SaveLayout(Layout);
    TStringList List;
    List.SetCommaText(Layout);
    // The saved Left and Top are the window's position in screen coordinates, converted through
    // the site's client origin.
    const TPoint Screen = Site->ClientToScreen({Window->Left(), Window->Top()});
    EXPECT_EQ(List.Values("Floating"), "FALSE");
    EXPECT_EQ(List.Values("Left"), std::to_string(Screen.X));
    EXPECT_EQ(List.Values("Top"), std::to_string(Screen.Y));

    Window->Show();
    // Showing a docked window starts the timer at 10 ms. Each tick widens the window by 1 pixel
    // and the first tick stops the timer; running it again adds another pixel.
    EXPECT_TRUE(Window->FadeTimer->Enabled()) << "shown docked, the window nudges its width";
    EXPECT_EQ(Window->FadeTimer->Interval(), 10u);
    const int Width = Window->Width();
    Window->FadeTimer->OnTimer(Window->FadeTimer);
    EXPECT_EQ(Window->Width(), Width + 1);
    EXPECT_FALSE(Window->FadeTimer->Enabled());
    Window->FadeTimer->SetEnabled(true);
    Window->FadeTimer->OnTimer(Window->FadeTimer);
    EXPECT_EQ(Window->Width(), Width + 2) << "the timer keeps the nudge";

    Window->ManualFloat(TRect(10, 10, 210, 210));
    EXPECT_EQ(Window->HostDockSite(), nullptr);
    Window.reset();
    Host->Free();
}

TEST_F(NoNameWindows, TheFadeRisesInFiveSteps)
{
    // Starting from 0, the fade rises by 51 each tick and reaches 255 after five ticks; it then
    // turns alpha blending off and stops the timer.
    Window->SetAlphaBlend(true);
    Window->SetAlphaBlendValue(0);
    Window->FadeTimer->SetEnabled(true);
    std::vector<int> Values;
    for (int I = 0; I < 5; ++I) {
        Window->FadeTimer->OnTimer(Window->FadeTimer);
        Values.push_back(Window->AlphaBlendValue());
    }
    EXPECT_EQ(Values, (std::vector<int>{51, 102, 153, 204, 255}));
    EXPECT_FALSE(Window->AlphaBlend());
    EXPECT_FALSE(Window->FadeTimer->Enabled());
}

TEST_F(NoNameWindows, AClickActivatesOnlyWithoutNoSelOnClick)
{
    // WM_MOUSEACTIVATE carries the hit-test code in the low word and the mouse message in the high
    // word.
    EXPECT_NE(Window->Perform(WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
    Window->SetNoSelOnClick(true);
    EXPECT_EQ(Window->Perform(WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
    std::string Layout;
    Window->SaveLayout(Layout);
    // NoSelOnClick is saved as part of the layout.
    EXPECT_NE(Layout.find("NoSelOnClick=TRUE"), std::string::npos);
}

TEST_F(NoNameWindows, SkinCommandsReachEveryChildWindowOnce)
{
    std::vector<std::string> Log;
    auto Panel = [&](TWinControl* Parent, const char* Name) {
        auto* P = New<TRecordingPanel>(Window.get());
        P->SetName(Name);
        P->Log = &Log;
        P->SetParent(Parent);
        return P;
    };
    // The tree is A with A1 and A2, then B, then a label. The expected log, B, A, A2, A1, has
    // later-added siblings first and each panel before its children. The label logs nothing.
    TRecordingPanel* A = Panel(Window.get(), "A");
    Panel(A, "A1");
    Panel(A, "A2");
    Panel(Window.get(), "B");
    auto* Label = New<TLabel>(Window.get());
    Label->SetParent(Window.get());
    Window->Perform(OM_ChildBroadcast, 5, 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"B", "A", "A2", "A1"}));
}

TEST_F(NoNameWindows, TheWheelGoesToTheControlUnderThePointerOnce)
{
    auto* Child = New<TRecordingPanel>(Window.get());
    Child->SetBounds(0, 0, 100, 100);
    Child->SetParent(Window.get());
    int ChildTurns = 0;
    Child->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& Handled) {
        ++ChildTurns;
        Handled = true;
    };
    int WindowTurns = 0;
    Window->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& Handled) {
        ++WindowTurns;
        Handled = true;
    };
    Window->SetBounds(100, 100, 400, 300);
    Window->Show();
    Pump();
    auto Turn = [&](TPoint Client) {
        const TPoint P = Window->ClientToScreen(Client);
        // CM_MOUSEWHEEL carries the delta in the high word of wParam and the screen point in
        // lParam. At 50,50 the point is over the child; at 300,200 it is outside it, so the window
        // handles it.
        Window->Perform(CM_MOUSEWHEEL, WHEEL_DELTA << 16, MAKELPARAM(P.X, P.Y));
    };
    Turn({50, 50});
    EXPECT_EQ(ChildTurns, 1);
    EXPECT_EQ(WindowTurns, 0);
    Turn({300, 200});
    EXPECT_EQ(ChildTurns, 1);
    EXPECT_EQ(WindowTurns, 1);
}

TEST_F(NoNameWindows, ARealWheelNotchGoesToTheControlUnderThePointerOnce)
{
    auto* Child = New<TRecordingPanel>(Window.get());
    Child->SetBounds(0, 0, 100, 100);
    Child->SetParent(Window.get());
    bool ChildHandles = false;
    int ChildTurns = 0;
    Child->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& Handled) {
        ++ChildTurns;
        Handled = ChildHandles;
    };
    int WindowTurns = 0;
    Window->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { ++WindowTurns; };
    Window->SetBounds(100, 100, 400, 300);
    Window->Show();
    // Real input reaches only the foreground window, so the window must be brought to the front
    // first.
    ASSERT_TRUE(BringToFront(Window->Handle()));
    for (const bool Handles : {true, false}) {
        SCOPED_TRACE(Handles ? "the control handles it" : "the control leaves it");
        ChildHandles = Handles;
        ChildTurns = WindowTurns = 0;
        // One real notch down at client point 50,50. If the child leaves it unhandled, the window
        // must get it exactly once.
        WheelAt(Window->Handle(), {50, 50}, -1);
        EXPECT_EQ(ChildTurns, 1);
        EXPECT_EQ(WindowTurns, Handles ? 0 : 1);
    }
}

TEST_F(NoNameWindows, LayoutsRoundTripAndFallBackToDefaults)
{
    auto* Frame = New<TLayoutFrame>(Window.get());
    Frame->SetParent(Window.get());
    Window->SetBounds(30, 40, 320, 240);
    std::string Layout;
    Window->SaveLayout(Layout);
    // The layout is saved as a comma list in a fixed order, with the props frame's own list nested
    // as one quoted item.
    EXPECT_EQ(Layout, "Left=30,Top=40,Width=320,Height=240,Visible=FALSE,Floating=TRUE,ClassName=TNoNameWindow,"
                      "NoSelOnClick=FALSE,\"PropsFrame=ClassName=TLayoutFrame,ObjectClass=0\"");

    TWindowPtr Other(New<TNoNameWindow>(Application));
    TStringList List;
    List.SetCommaText(Layout);
    // The 7 must reach the new frame's LoadDescription. The bounds 30,40 with size 320 by 240 give
    // a right of 350 and a bottom of 280.
    Other->LoadLayout(&List, 7);
    EXPECT_EQ(Other->BoundsRect(), TRect(30, 40, 350, 280));
    auto* Made = dynamic_cast<TLayoutFrame*>(Other->GetPropsFrame());
    ASSERT_NE(Made, nullptr) << "the frame is made again from its description";
    EXPECT_EQ(Made->LoadedWith, 7);
    EXPECT_EQ(Made->Align(), alClient);

    struct TCase {
        const char* Text;
        TRect Bounds;
        bool NoSelOnClick;
    };
    // The smallest size the system lets a window be resized to.
    const int MinW = GetSystemMetrics(SM_CXMINTRACK), MinH = GetSystemMetrics(SM_CYMINTRACK);
    // An empty text gives the defaults 0,0 and 200 by 200. Unreadable Left or Width values fall
    // back to their defaults while Top=5 and Height=300 apply, giving 0,5 to 200,305. Width 1 and
    // Height -5 are raised to the minimum size. Far-off positions fall back to 0,0.
    const TCase Cases[] = {
        {"", TRect(0, 0, 200, 200), false},
        {"Left=x,Top=5,Width=wide,Height=300,NoSelOnClick=TRUE", TRect(0, 5, 200, 305), true},
        {"Width=1,Height=-5,NoSelOnClick=maybe", TRect(0, 0, MinW, MinH), false},
        {"Left=-100000,Top=-100000", TRect(0, 0, 200, 200), false},
        {"NoSelOnClick=FALSE", TRect(0, 0, 200, 200), false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        TWindowPtr Loaded(New<TNoNameWindow>(Application));
        TStringList Items;
        Items.SetCommaText(C.Text);
        Loaded->LoadLayout(&Items, 0);
        EXPECT_EQ(Loaded->BoundsRect(), C.Bounds);
        EXPECT_EQ(Loaded->NoSelOnClick(), C.NoSelOnClick);
        EXPECT_EQ(Loaded->GetPropsFrame(), nullptr);
    }
    TWindowPtr Kept(New<TNoNameWindow>(Application));
    Kept->SetNoSelOnClick(true);
    TStringList Refused;
    // The unreadable "maybe" leaves the earlier true value in place, and a frame class that is not
    // registered gives no props frame.
    Refused.SetCommaText("NoSelOnClick=maybe,\"PropsFrame=ClassName=TNoSuchFrame\"");
    Kept->LoadLayout(&Refused, 0);
    EXPECT_TRUE(Kept->NoSelOnClick()) << "a refused value leaves the setting";
    EXPECT_EQ(Kept->GetPropsFrame(), nullptr);
}

TEST_F(NoNameWindows, ClosingFreesTheWindowUnlessKept)
{
    // Released from the unique_ptr because closing frees the window; OnDestroy reports that this
    // happened.
    TNoNameWindow* Freed = Window.release();
    bool Gone = false;
    Freed->OnDestroy = [&](TObject*) { Gone = true; };
    Freed->Show();
    Freed->Close();
    Pump();
    EXPECT_TRUE(Gone);
}

TEST_F(NoNameWindows, UnderASkinTheTitleMenuGetsBothSwitchesOnce)
{
    EXPECT_EQ(Window->StayOnTopItem, nullptr) << "no skin, no title-menu items";
    skinlook::TSkinnedLook Look;
    ASSERT_TRUE(Look.Active());
    // Called twice so the check below proves that rebuilding adds each item only once.
    Window->UpdateSkinMenu();
    Window->UpdateSkinMenu();
    ASSERT_NE(Window->kSkinProvider1->SystemMenu(), nullptr);
    TMenuItem* Items = Window->kSkinProvider1->SystemMenu()->Items();
    ASSERT_GE(Items->Count(), 3);
    // In the title menu, Dockable comes first, then a line, then Stay On Top.
    EXPECT_EQ(Items->Items(0)->Caption(), "Dockable");
    EXPECT_TRUE(Items->Items(1)->IsLine());
    EXPECT_EQ(Items->Items(2)->Caption(), "Stay On Top");
    EXPECT_EQ(Items->Items(2)->Name(), "StayOnTop1");
    int StayItems = 0;
    for (int I = 0; I < Items->Count(); ++I)
        StayItems += Items->Items(I)->Caption() == "Stay On Top";
    EXPECT_EQ(StayItems, 1);

    EXPECT_FALSE(Window->StayOnTopItem->Checked());
    Window->StayOnTopItem->Click();
    EXPECT_TRUE(Window->IsStayOnTop());
    EXPECT_TRUE(Window->StayOnTopItem->Checked());
    Window->DockableItem->Click();
    EXPECT_TRUE(Window->Dockable());
    EXPECT_TRUE(Window->DockableItem->Checked());
    Look.Remove();
}

TEST_F(NoNameWindows, ATitleMenuMadeAfterTheSwitchesShowsThem)
{
    // Both switches are set before the skin menu exists; items made afterwards must start checked
    // and keep working.
    Window->SetStayOnTop(true);
    Window->SetDockable(true);
    skinlook::TSkinnedLook Look;
    ASSERT_TRUE(Look.Active());
    Window->UpdateSkinMenu();
    ASSERT_NE(Window->StayOnTopItem, nullptr);
    EXPECT_TRUE(Window->StayOnTopItem->Checked());
    EXPECT_TRUE(Window->DockableItem->Checked());
    Window->StayOnTopItem->Click();
    EXPECT_FALSE(Window->IsStayOnTop());
    EXPECT_FALSE(Window->StayOnTopItem->Checked());
    Look.Remove();
}
