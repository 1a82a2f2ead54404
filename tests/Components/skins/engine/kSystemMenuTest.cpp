#include "Components/skins/engine/kSystemMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/TestSkinFolder.h"
#include "tests/support/FreedMemory.h"

namespace {
// A form with its own skin provider whose dispatch swallows system commands: each WM_SYSCOMMAND's
// WParam is logged in SysCommands instead of being acted on, so a test sees which command an item
// sent while the window neither moves, sizes nor closes.
class TMenuForm : public TForm {
    TARN_CLASS(TMenuForm, TForm)
public:
    explicit TMenuForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
    // Commands in arrival order; a command that is posted rather than sent shows here only after
    // the message queue is processed.
    std::vector<uintptr_t> SysCommands;
    // Set, the form's handling of the next system command frees the form and clears it.
    TMenuForm** FreedByCommand = nullptr;

protected:
    void Dispatch(TMessage& Message) override
    {
        // The freeing case comes first: std::exchange clears the member while the form still
        // exists, then FreeAndNil frees the form and nulls the pointer the member held, the test's
        // own, so nothing of the freed form is read afterwards.
        if (Message.Msg == WM_SYSCOMMAND && FreedByCommand) {
            FreeAndNil(*std::exchange(FreedByCommand, nullptr));
            return;
        }
        // Any other system command is only recorded, never passed on to the base form.
        if (Message.Msg == WM_SYSCOMMAND) {
            SysCommands.push_back(Message.WParam);
            return;
        }
        // Every other message takes the form's normal path.
        inherited::Dispatch(Message);
    }
};

// A form whose provider took its system menu over, and the stand-in made on it.
struct TMenuFixture {
    // As the application's main form, the form is the first one the application made.
    explicit TMenuFixture(TFormBorderStyle Border = bsSizeable,
                          TBorderIcons Icons = {biSystemMenu, biMinimize, biMaximize}, bool MainForm = false)
    {
        // The main form comes from Application->CreateForm and is sized here, since MakeForm,
        // which sizes the other case, is not used for it.
        if (MainForm) {
            Application->CreateForm(Form);
            Form->SetBounds(40, 40, 250, 200);
        } else {
            Form = MakeForm<TMenuForm>(240, 160);
        }
        Form->SetBorderStyle(Border);
        Form->SetBorderIcons(Icons);
        // The window is made before the provider changes its style, which the style test below
        // reads from the window itself with GetWindowLongA.
        Form->HandleNeeded();
        Form->Provider->ApplySysMenuStyle(true);
    }
    ~TMenuFixture()
    {
        // Form is null when a case freed it through FreedByCommand or a freeing handler; otherwise
        // the fixture frees it here.
        if (Form)
            Form->Free();
    }

    TkSystemMenu* MakeMenu() { return New<TkSystemMenu>(Form->Provider); }
    // FALSE asks for the menu the window uses now rather than a reset copy, so commands a test
    // deleted or appended stay in it.
    HMENU WindowMenu() const { return GetSystemMenu(Form->Handle(), FALSE); }
    TMenuItem* Item(TkSystemMenu* Menu, const char* Name) const
    {
        // Null when no component has that name or it is not a menu item; callers use the result
        // directly.
        return dynamic_cast<TMenuItem*>(Menu->FindComponent(Name));
    }

    TMenuForm* Form;
};

// The caption the window's own system menu gives a command, without its shortcut text.
std::string WindowCaption(HMENU Menu, UINT Item, UINT Flag)
{
    char Buffer[256];
    // The length excludes the terminator and is zero when the command is missing, so Text is then
    // empty; std::max keeps a negative result from becoming a huge size.
    const int Length = GetMenuStringA(Menu, Item, Buffer, sizeof Buffer, Flag);
    std::string Text(Buffer, static_cast<size_t>(std::max(Length, 0)));
    // Keeps the text before the first tab, or the whole text when there is none: "Stay on
    // top\tCtrl+T" gives "Stay on top".
    return Text.substr(0, Text.find('\t'));
}

std::string ShortCutText(HMENU Menu, UINT Command)
{
    char Buffer[256];
    const int Length = GetMenuStringA(Menu, Command, Buffer, sizeof Buffer, MF_BYCOMMAND);
    const std::string Text(Buffer, static_cast<size_t>(std::max(Length, 0)));
    const size_t Tab = Text.find('\t');
    // The text after the first tab, or empty without one: "Stay on top\tCtrl+T" gives "Ctrl+T".
    return Tab == std::string::npos ? std::string() : Text.substr(Tab + 1);
}

TEST(SystemMenu, TheStandardItemsTakeTheWindowsOwnCaptionsInTheirOrder)
{
    TMenuFixture Fixture;
    TkSystemMenu* Menu = Fixture.MakeMenu();
    HMENU Window = Fixture.WindowMenu();
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Menu->Name(), "SysMenu");
    EXPECT_EQ(Menu->ExtraCount(), 0);

    // One row per item in the expected order; the row with a null name stands for the separator,
    // at index 5 between Maximize and Close.
    const struct {
        const char* Name;
        UINT Command;
    } Expected[] = {{"skIR", SC_RESTORE},  {"skIM", SC_MOVE}, {"skIS", SC_SIZE}, {"skIN", SC_MINIMIZE},
                    {"skIX", SC_MAXIMIZE}, {nullptr, 0},      {"skIC", SC_CLOSE}};
    // Seven items: five commands, the line and Close, with no extras since the window's menu was
    // left as it is.
    ASSERT_EQ(Menu->Items()->Count(), static_cast<int>(std::size(Expected)));
    for (int I = 0; I < Menu->Items()->Count(); ++I) {
        SCOPED_TRACE(I);
        TMenuItem* Item = Menu->Items()->Items(I);
        if (!Expected[I].Name) {
            EXPECT_TRUE(Item->IsLine());
            continue;
        }
        EXPECT_EQ(Item->Name(), Expected[I].Name);
        EXPECT_EQ(Item->Tag(), static_cast<intptr_t>(Expected[I].Command));
        // Each caption is compared with the window's own text for the same command, shortcut cut
        // off, so the check holds whatever language the system menu is in.
        EXPECT_EQ(Item->Caption(), WindowCaption(Window, Expected[I].Command, MF_BYCOMMAND));
    }
    // Close, at index 6, also takes the shortcut written after the tab in the window's menu.
    EXPECT_EQ(Menu->Items()->Items(6)->ShortCut(), TextToShortCut(ShortCutText(Window, SC_CLOSE)));
}

TEST(SystemMenu, ACommandWithoutTextInTheWindowsMenuTakesTheFallbackCaption)
{
    TMenuFixture Fixture;
    DeleteMenu(Fixture.WindowMenu(), SC_MOVE, MF_BYCOMMAND);
    TkSystemMenu* Menu = Fixture.MakeMenu();
    EXPECT_EQ(Fixture.Item(Menu, "skIM")->Caption(), SysMenuMoveText);
    EXPECT_EQ(Fixture.Item(Menu, "skIC")->Caption(), WindowCaption(Fixture.WindowMenu(), SC_CLOSE, MF_BYCOMMAND));
}

TEST(SystemMenu, AnApplicationItemIsCopiedAndPostsItsCommand)
{
    TMenuFixture Fixture;
    HMENU Window = Fixture.WindowMenu();
    AppendMenuA(Window, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(Window, MF_STRING, 1026, "Stay on top\tCtrl+T");
    TkSystemMenu* Menu = Fixture.MakeMenu();
    ASSERT_EQ(Menu->ExtraCount(), 1);

    // Five commands and a line, the copy and its line, Close.
    ASSERT_EQ(Menu->Items()->Count(), 9);
    // The copy follows the five standard commands and their line, with its own line before Close:
    // indices 6, 7 and 8.
    TMenuItem* Copy = Menu->Items()->Items(6);
    EXPECT_EQ(Copy->Caption(), "Stay on top");
    EXPECT_EQ(Copy->Tag(), 1026);
    EXPECT_EQ(Copy->ShortCut(), TextToShortCut("Ctrl+T"));
    EXPECT_TRUE(Menu->Items()->Items(7)->IsLine());
    EXPECT_EQ(Menu->Items()->Items(8)->Name(), "skIC");

    // The copy's click posts its command, so the log stays empty until ProcessMessages delivers
    // it.
    Copy->Click();
    EXPECT_TRUE(Fixture.Form->SysCommands.empty()) << "posted, not sent";
    Application->ProcessMessages();
    EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{1026});
}

TEST(SystemMenu, TheStandardItemsSendTheirCommands)
{
    TMenuFixture Fixture;
    TkSystemMenu* Menu = Fixture.MakeMenu();
    // Standard items reach the form at once, with no message processing between the clicks and the
    // check, and in click order.
    for (const char* Name : {"skIR", "skIM", "skIS", "skIN", "skIX", "skIC"})
        Fixture.Item(Menu, Name)->Click();
    const std::vector<uintptr_t> Sent{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
    EXPECT_EQ(Fixture.Form->SysCommands, Sent);
}

TEST(SystemMenu, VisibilityAndEnabledStateFollowTheForm)
{
    const TBorderIcons All{biSystemMenu, biMinimize, biMaximize};
    const TBorderIcons NoMax{biSystemMenu, biMinimize};
    // Each row gives a border style, icons and state and the expected visibility and enabled state
    // of the six standard items; for instance a maximised sizeable form shows all six, enables
    // Restore and greys Move and Maximize.
    const struct {
        TFormBorderStyle Border;
        TBorderIcons Icons;
        TWindowState State;
        // skIR, skIM, skIS, skIN, skIX, skIC
        bool Visible[6];
        bool Enabled[6];
    } Cases[] = {
        {bsSizeable, All, wsNormal, {true, true, true, true, true, true}, {false, true, true, true, true, true}},
        {bsSizeable, All, wsMaximized, {true, true, true, true, true, true}, {true, false, true, true, false, true}},
        {bsSingle, NoMax, wsNormal, {true, true, true, true, false, true}, {false, true, false, true, false, true}},
        {bsToolWindow, All, wsNormal, {false, true, false, false, false, true}, {false, true, true, true, false, true}},
        {bsDialog, All, wsNormal, {false, true, false, false, false, true}, {false, true, true, true, false, true}},
        {bsSizeToolWin, All, wsNormal, {false, true, true, false, false, true}, {false, true, true, true, false, true}},
    };
    const char* const Names[] = {"skIR", "skIM", "skIS", "skIN", "skIX", "skIC"};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "border " << int(Case.Border) << " state " << int(Case.State));
        TMenuFixture Fixture(Case.Border, Case.Icons);
        // The style is applied again after the state change, and RefreshItems(false) recomputes
        // the items before they are read.
        Fixture.Form->SetWindowState(Case.State);
        Fixture.Form->Provider->ApplySysMenuStyle(true);
        TkSystemMenu* Menu = Fixture.MakeMenu();
        Menu->RefreshItems(false);
        for (int I = 0; I < 6; ++I) {
            SCOPED_TRACE(Names[I]);
            EXPECT_EQ(Fixture.Item(Menu, Names[I])->Visible(), Case.Visible[I]);
            EXPECT_EQ(Fixture.Item(Menu, Names[I])->Enabled(), Case.Enabled[I]);
        }
    }
}

TEST(SystemMenu, WithoutTheSystemMenuOnlyMoveAndSizeShow)
{
    TMenuFixture Fixture;
    Fixture.Form->Provider->ApplySysMenuStyle(false);
    TkSystemMenu* Menu = Fixture.MakeMenu();
    EXPECT_FALSE(Menu->ShowsClose());
    EXPECT_FALSE(Menu->ShowsMaximize());
    EXPECT_FALSE(Menu->ShowsMinimize());
    EXPECT_FALSE(Menu->ShowsRestore());
    EXPECT_TRUE(Menu->ShowsSize());
}

TEST(SystemMenu, TheProviderTakesTheSystemStyleOffWhileSkinnedAndGivesItBack)
{
    TMenuFixture Fixture;
    HWND Wnd = Fixture.Form->Handle();
    EXPECT_TRUE(Fixture.Form->Provider->HasSysMenu());
    // While the provider holds the system menu the window's WS_SYSMENU bit is off; giving it back
    // turns the bit on again.
    EXPECT_EQ(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
    Fixture.Form->Provider->ApplySysMenuStyle(false);
    EXPECT_FALSE(Fixture.Form->Provider->HasSysMenu());
    EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
}

// A manager over a folder of skins, one of them with the accelerator mark in its name.
struct TChooserFixture : TMenuFixture {
    // The base fixture builds the form and takes the system menu style first; the manager has no
    // owner, so the destructor frees it.
    explicit TChooserFixture(const std::vector<std::string>& Names = {"Alpha", "B&eta", "Tarn"}, bool MainForm = false)
        : TMenuFixture(bsSizeable, {biSystemMenu, biMinimize, biMaximize}, MainForm),
          Manager(New<TkSkinManager>(nullptr))
    {
        // A skin that draws the form: only such a form gives up its system menu for the stand-in.
        testskin::TItems Items = testskin::SmallItems();
        // The form section is appended to the first test skin item, so each skin made from Items
        // draws the form.
        const std::string FormSection = "\n[FORM]\nCOLOR=8421504\n";
        Items[0].second.insert(Items[0].second.end(), FormSection.begin(), FormSection.end());
        // Every name gets its own folder with the same items, so the skins differ only by name.
        for (const std::string& Name : Names)
            Skins.AddFolder(Name, Items);
        Manager->SetSkinDirectory(Skins.Root);
        Manager->SetSkinName("Tarn");
        Form->Provider->SkinData()->SetSkinManager(Manager);
        Form->Provider->AttachSkin();
    }
    // Runs before the base destructor, so the manager goes while the form still exists; a test
    // that frees the manager puts a new one in its place for this.
    ~TChooserFixture() { Manager->Free(); }

    testskin::TSkinFolder Skins;
    TkSkinManager* Manager;
};

TEST(SystemMenu, AttachingASkinMakesTheStandInAndGreysTheRealMenu)
{
    TChooserFixture Fixture;
    TkSystemMenu* Menu = Fixture.Form->Provider->SystemMenu();
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->Form(), Fixture.Form);
    Fixture.Form->SetWindowState(wsMaximized);
    // Maximised, the window's own menu is prepared to match: Restore, Minimize and Close stay
    // enabled while Move, Size and Maximize are greyed.
    HMENU Window = Fixture.Form->Provider->PrepareWindowSystemMenu();
    ASSERT_NE(Window, nullptr);
    const struct {
        UINT Command;
        bool Enabled;
    } Cases[] = {{SC_RESTORE, true},  {SC_MOVE, false},     {SC_SIZE, false},
                 {SC_MINIMIZE, true}, {SC_MAXIMIZE, false}, {SC_CLOSE, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        const UINT State = GetMenuState(Window, Case.Command, MF_BYCOMMAND);
        EXPECT_EQ((State & MF_GRAYED) == 0, Case.Enabled);
    }
}

TEST(SystemMenu, TheChooserListsTheSkinsByTheirNamesChecksTheCurrentOneAndChoosesIt)
{
    TChooserFixture Fixture;
    const std::vector<std::string> Names{"Alpha", "B&eta", "Tarn"};
    std::string Current = "Tarn";
    TMenuItem* Chosen = nullptr;
    // Counts the showings; the tracker runs once per ShowSkinSystemMenu.
    int Shown = 0;
    // The first showing only looks; the second chooses the skin whose name holds a "&"; the
    // third finds it checked.
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        ++Shown;
        SCOPED_TRACE(Shown);
        TMenuItem* Chooser = Menu->Items()->Items(0);
        EXPECT_EQ(Chooser->Name(), "SkinSelectItem");
        EXPECT_EQ(Chooser->Caption(), SkinChooserText);
        EXPECT_TRUE(Menu->Items()->Items(1)->IsLine());
        // Only one line follows the chooser however often the menu shows, so no showing adds a
        // second chooser or line.
        EXPECT_EQ(Menu->Items()->Items(2)->Name(), "skIR") << "one line after the chooser, however often shown";
        std::vector<std::string> Captions;
        for (int I = 0; I < Chooser->Count(); ++I) {
            TMenuItem* Skin = Chooser->Items(I);
            Captions.push_back(Skin->Caption());
            EXPECT_EQ(StripHotkey(Skin->Caption()), Names[I]) << "the name is shown as it is, with no key marked";
            EXPECT_EQ(Skin->Name(), "SkinSelectItem" + std::to_string(I));
            EXPECT_TRUE(Skin->RadioItem());
            EXPECT_EQ(Skin->Checked(), Names[I] == Current) << Names[I];
        }
        // The captions double the ampersand, so "B&eta" shows as written with no key marked.
        EXPECT_EQ(Captions, (std::vector<std::string>{"Alpha", "B&&eta", "Tarn"}));
        if (Shown != 2)
            return nullptr;
        // Returning the item chooses it: after this showing the manager's skin is "B&eta".
        Chosen = Chooser->Items(1);
        return Chosen;
    });
    Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    EXPECT_EQ(Fixture.Manager->SkinName(), "Tarn");
    // Shown again, the chooser is made once.
    Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    ASSERT_NE(Chosen, nullptr);
    EXPECT_EQ(Fixture.Manager->SkinName(), "B&eta");
    EXPECT_TRUE(Fixture.Manager->Active()) << "the chosen skin is one that exists";
    // The third showing expects the check on the newly chosen skin instead of Tarn.
    Current = "B&eta";
    Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    SetPopupMenuTracker({});
    EXPECT_EQ(Shown, 3);
    // Three showings leave three skins in the chooser, none added twice.
    EXPECT_EQ(Fixture.Form->Provider->SystemMenu()->Items()->Items(0)->Count(), 3);
}

// The form's handling of an item's command may free the form, and the menu with it: the
// click then touches neither. The application's main form is minimised by the application,
// not by a command: its OnResize frees it there.
TEST(SystemMenu, AnItemWhoseCommandFreesTheFormTouchesNothingAfterwards)
{
    // One case per standard item, each in a state where it is enabled; the last minimises the
    // application's main form.
    const struct {
        const char* Item;
        TWindowState State;  // one in which the item is enabled
        bool MainForm = false;
    } Cases[] = {{"skIR", wsMaximized}, {"skIM", wsNormal}, {"skIS", wsNormal},      {"skIN", wsNormal},
                 {"skIX", wsNormal},    {"skIC", wsNormal}, {"skIN", wsNormal, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Item << (Case.MainForm ? " of the main form" : ""));
        TChooserFixture Fixture({"Alpha", "B&eta", "Tarn"}, Case.MainForm);
        Fixture.Form->SetWindowState(Case.State);
        // The main form is freed by its OnResize as the application minimises it; any other form
        // frees itself on the command through FreedByCommand, which nulls Fixture.Form.
        if (Case.MainForm)
            Fixture.Form->OnResize = FreeingHandler(Fixture.Form);
        else
            Fixture.Form->FreedByCommand = &Fixture.Form;
        // The tracker chooses the case's item, so its command runs from within ShowSkinSystemMenu.
        SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
            auto* Item = dynamic_cast<TMenuItem*>(Menu->FindComponent(Case.Item));
            EXPECT_TRUE(Item->Enabled());
            return Item;
        });
        {
            // The watch spans only the showing, where the form is freed and anything the click did
            // afterwards would touch it.
            TFreedMemoryWatch Watch;
            Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
        }
        SetPopupMenuTracker({});
        // Null shows the form was freed, and the fixture's destructor then skips it.
        EXPECT_EQ(Fixture.Form, nullptr);
    }
}

// The menu's loop runs the program's handlers (a timer's, say): one that frees the skin
// manager while the chooser shows leaves a skin chosen after with no manager to load it.
TEST(SystemMenu, ASkinChosenAfterAHandlerFreedTheManagerLoadsNothing)
{
    TChooserFixture Fixture;
    // The manager is freed while the popup is up, before the chosen skin is acted on.
    SetPopupMenuTracker([&Fixture](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        TMenuItem* Beta = Menu->Items()->Items(0)->Items(1);
        FreeAndNil(Fixture.Manager);
        return Beta;
    });
    {
        TFreedMemoryWatch Watch;
        Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    }
    SetPopupMenuTracker({});
    EXPECT_EQ(Fixture.Manager, nullptr);
    // With no manager the choice loads nothing and the form is left unskinned.
    EXPECT_FALSE(Fixture.Form->Provider->SkinData()->Skinned());
    // A new manager for the fixture's destructor to free.
    Fixture.Manager = New<TkSkinManager>(nullptr);
}

TEST(SystemMenu, ALongChooserOpensANewColumnEveryTwentySkins)
{
    std::vector<std::string> Names;
    // 45 names padded to two digits, Skin00 to Skin44.
    for (int I = 0; I < 45; ++I)
        Names.push_back("Skin" + std::string(I < 10 ? "0" : "") + std::to_string(I));
    TChooserFixture Fixture(Names);
    std::vector<int> Breaks;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        TMenuItem* Chooser = Menu->Items()->Items(0);
        EXPECT_EQ(Chooser->Count(), 45);
        for (int I = 0; I < Chooser->Count(); ++I)
            if (Chooser->Items(I)->Break() == mbBreak)
                Breaks.push_back(I);
        return nullptr;
    });
    Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    SetPopupMenuTracker({});
    // Twenty items to a column: new columns start at items 20 and 40, the last holding the five
    // from 40 to 44.
    EXPECT_EQ(Breaks, (std::vector<int>{20, 40}));
}

TEST(SystemMenu, TheOpeningStandInAndItsChooserAreDrawnByTheSkinsMenuPainter)
{
    TChooserFixture Fixture;
    TkSystemMenu* Menu = Fixture.Form->Provider->SystemMenu();
    ASSERT_NE(Menu, nullptr);
    ASSERT_FALSE(Menu->OwnerDraw());
    bool Drawn = false;
    SetPopupMenuTracker([&](TPopupMenu* Shown, TPoint) -> TMenuItem* {
        TMenuItem* Chooser = Shown->Items()->Items(0);
        Drawn = Shown->OwnerDraw() && Chooser->Count() > 0 && Chooser->Items(0)->OnAdvancedDrawItem &&
                Menu->FindComponent("skIC") &&
                dynamic_cast<TMenuItem*>(Menu->FindComponent("skIC"))->OnAdvancedDrawItem;
        return nullptr;
    });
    Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    SetPopupMenuTracker({});
    EXPECT_TRUE(Drawn);
}

TEST(SystemMenu, WithoutMakeSkinMenuThereIsNoChooser)
{
    TChooserFixture Fixture;
    // Switched off after the attach, before the first showing.
    Fixture.Form->Provider->SetMakeSkinMenu(false);
    std::string First;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        First = Menu->Items()->Items(0)->Name();
        return nullptr;
    });
    Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
    SetPopupMenuTracker({});
    // The first item is Restore, so no chooser or its line stands before it.
    EXPECT_EQ(First, "skIR");
}

// The menu as shown, one entry per item: a line as "-", a standard item or the chooser by
// its name, a copied item by its caption and command.
std::string Layout(TPopupMenu* Menu)
{
    // Entries are joined by "|"; a copied item is known by its empty name and written as caption
    // and tag, as "Stay on top=1026".
    std::string Text;
    for (int I = 0; I < Menu->Items()->Count(); ++I) {
        TMenuItem* Item = Menu->Items()->Items(I);
        if (!Text.empty())
            Text += '|';
        if (Item->IsLine())
            Text += '-';
        else if (Item->Name().empty())
            Text += Item->Caption() + "=" + std::to_string(Item->Tag());
        else
            Text += Item->Name();
    }
    return Text;
}

TEST(SystemMenu, EachShowingHasTheChooserOnlyWhileMakeSkinMenuIsOn)
{
    const auto ChooserOff = [](TChooserFixture& F) { F.Form->Provider->SetMakeSkinMenu(false); };
    const auto ChooserOn = [](TChooserFixture& F) { F.Form->Provider->SetMakeSkinMenu(true); };
    const auto Nothing = [](TChooserFixture&) {};
    // The seven standard items as Layout writes them.
    const std::string Standard = "skIR|skIM|skIS|skIN|skIX|-|skIC";
    // Ends with "|" so that Chooser + Standard reads as one layout.
    const std::string Chooser = "SkinSelectItem|-|";
    // MakeSkinMenu before the first showing and between the first and the second.
    const struct {
        const char* What;
        std::function<void(TChooserFixture&)> Before;
        std::function<void(TChooserFixture&)> After;
        std::string First;
        std::string Second;
    } Cases[] = {
        {"kept on: made once each time", Nothing, Nothing, Chooser + Standard, Chooser + Standard},
        {"switched off after a showing", Nothing, ChooserOff, Chooser + Standard, Standard},
        {"switched on after a showing", ChooserOff, ChooserOn, Standard, Chooser + Standard},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TChooserFixture Fixture;
        std::vector<std::string> Shown;
        SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
            Shown.push_back(Layout(Menu));
            return nullptr;
        });
        // Before runs ahead of the first showing and After between the two, so each row switches
        // MakeSkinMenu at one point.
        Case.Before(Fixture);
        Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
        Case.After(Fixture);
        Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
        SetPopupMenuTracker({});
        EXPECT_EQ(Shown, (std::vector<std::string>{Case.First, Case.Second}));
    }
}

TEST(SystemMenu, ACommandAddedToTheWindowsMenuAfterTheSkinShowsAtTheNextShowing)
{
    // Ends with "-|" so that either a copy with its line or Close follows.
    const std::string Standard = "skIR|skIM|skIS|skIN|skIX|-|";
    const std::string Chooser = "SkinSelectItem|-|";
    // The form's own item for 1026 (tagged with it) stands for the command; a plain one does not.
    const struct {
        const char* What;
        bool OwnItem;
        std::string Shown;
    } Cases[] = {
        {"copied", false, Chooser + Standard + "Stay on top=1026|-|skIC"},
        {"the form's own item kept in its place, no copy", true, Chooser + "StayOnTop1|" + Standard + "skIC"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TChooserFixture Fixture;
        if (Case.OwnItem) {
            auto* Own = New<TMenuItem>(Fixture.Form);
            Own->SetName("StayOnTop1");
            Own->SetTag(1026);
            Fixture.Form->Provider->SystemMenu()->Items()->Insert(0, Own);
        }
        AppendMenuA(Fixture.WindowMenu(), MF_STRING, 1026, "Stay on top");
        std::vector<std::string> Shown;
        SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
            Shown.push_back(Layout(Menu));
            return nullptr;
        });
        // Two showings must give the same layout: a copy made once, or none beside the form's own
        // item.
        Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
        Fixture.Form->Provider->ShowSkinSystemMenu(10, 10);
        SetPopupMenuTracker({});
        EXPECT_EQ(Shown, (std::vector<std::string>{Case.Shown, Case.Shown}));
    }
}
}  // namespace
