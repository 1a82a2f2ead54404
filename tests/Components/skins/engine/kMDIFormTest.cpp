// The skinned MDI parent form: its MDI client companion, the MDI area of its window image
// and what its MDI children tell it as they are made, activated, maximised and freed.
#include "Components/skins/engine/kMDIForm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinMenuLine.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skMDIWnd.h"
#include "Components/skins/engine/skSBUtils.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/WindowParts.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
using skinframe::SolidIcon;
using skinframe::TFrameFixture;
using skinframe::TFrameForm;

// An MDI parent and its children, skinned by the frame fixture's manager.
struct TMDIFixture {
    // GlobalExtra: more of the skin's GLOBALINFO section, such as caption button images.
    explicit TMDIFixture(const std::string& GlobalExtra = {}, const std::string& FormExtra = {})
        : Skin(3, FormExtra, GlobalExtra)
    {
        Parent = MakeForm<TFrameForm>(400, 300, 60, 60);
        Parent->SetFormStyle(fsMDIForm);
        Parent->SetCaption("Parent");
        Parent->Show();
        Application->ProcessMessages();
    }
    ~TMDIFixture()
    {
        for (TFrameForm* Child : Children)
            Child->Free();
        // A test may have let the parent go.
        if (Parent)
            Parent->Free();
    }
    TFrameForm* AddChild(const char* Caption)
    {
        auto* Child = New<TFrameForm>(Application);
        Child->SetFormStyle(fsMDIChild);
        Child->SetCaption(Caption);
        Child->SetBounds(10 + 20 * static_cast<int>(Children.size()), 10, 150, 100);
        Children.push_back(Child);
        Child->Show();
        Application->ProcessMessages();
        return Child;
    }
    HWND Client() const { return Parent->ClientHandle(); }
    // A main menu for Form whose items, of the given captions and groups, are MenuItemWidth
    // wide and record where the menu line draws them.
    TMainMenu* GiveMenu(TForm* Form, const std::vector<std::pair<std::string, uint8_t>>& Items)
    {
        InstallMenuSupport();
        // The skin's top-line painter would replace the items' own handlers when a form
        // is activated; without skinned popups the menus keep the test's.
        Skin.Manager->SetSkinnedPopups(false);
        auto* Menu = New<TMainMenu>(Form);
        for (const auto& [Caption, Group] : Items) {
            auto* Item = New<TMenuItem>(Form);
            Item->SetCaption(Caption);
            Item->SetGroupIndex(Group);
            Item->OnMeasureItem = [](TObject*, TCanvas*, int& Width, int& Height) {
                Width = MenuItemWidth;
                Height = GetSystemMetrics(SM_CYMENU) - 1;
            };
            Item->OnAdvancedDrawItem = [this](TObject* Sender, TCanvas*, TRect R, TOwnerDrawState State) {
                if (State.Contains(odReserved1))
                    LineDrawn.push_back({static_cast<TMenuItem*>(Sender)->Caption(), R});
            };
            Menu->Items()->Add(Item);
        }
        Form->SetMenu(Menu);
        return Menu;
    }
    // The parent's window image made again, with what its menu line draws recorded anew.
    void RenderParent()
    {
        Parent->Provider->InvalidateNonClient();
        LineDrawn.clear();
        Parent->Provider->SkinData()->BGChanged = true;
        Parent->Provider->RenderNonClient();
    }
    // The child's provider takes the skin now, with the rules of its system menu.
    void AttachSkin(TFrameForm* Child) const
    {
        SendMessageA(Child->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN),
                     reinterpret_cast<LPARAM>(Skin.Manager));
        ASSERT_NE(Child->Provider->SystemMenu(), nullptr);
    }
    // Where the parent's menu bar has Item, in window coordinates: where a click reaches it.
    TRect BarPlace(const std::string& Caption) const
    {
        HMENU Bar = GetMenu(Parent->Handle());
        RECT Window{};
        GetWindowRect(Parent->Handle(), &Window);
        for (int Position = 0; Position < GetMenuItemCount(Bar); ++Position) {
            MENUITEMINFOA Info{};
            Info.cbSize = sizeof(Info);
            Info.fMask = MIIM_DATA;
            GetMenuItemInfoA(Bar, static_cast<UINT>(Position), TRUE, &Info);
            const auto* Item = reinterpret_cast<const TMenuItem*>(Info.dwItemData);
            RECT R{};
            if (Item && Item->Caption() == Caption && GetMenuItemRect(Parent->Handle(), Bar, Position, &R))
                return Rect(R.left - Window.left, R.top - Window.top, R.right - Window.left, R.bottom - Window.top);
        }
        return {};
    }
    std::vector<std::string> LineCaptions() const
    {
        std::vector<std::string> Captions;
        for (const auto& Drawn : LineDrawn)
            Captions.push_back(Drawn.first);
        return Captions;
    }

    static constexpr int MenuItemWidth = 50;
    TFrameFixture Skin;
    TFrameForm* Parent;
    std::vector<TFrameForm*> Children;
    std::vector<std::pair<std::string, TRect>> LineDrawn;
};

std::vector<TColor> PixelsIn(TCanvas* Image, const TRect& B)
{
    std::vector<TColor> Seen;
    for (int Y = B.Top; Y < B.Bottom; ++Y)
        for (int X = B.Left; X < B.Right; ++X)
            Seen.push_back(Image->Pixels(X, Y));
    return Seen;
}

}  // namespace

TEST(MDIForm, ASkinnedMDIParentSubclassesItsClientOnceHoweverOftenItConnects)
{
    TMDIFixture Fixture;
    TkSkinProvider* Provider = Fixture.Parent->Provider;
    TkMDIForm* Companion = Provider->MDIForm();
    ASSERT_NE(Companion, nullptr);
    EXPECT_EQ(MDIFormProvider, Provider);
    EXPECT_EQ(Companion->OwnerProvider(), Provider);
    EXPECT_EQ(Companion->ParentForm(), Fixture.Parent);
    TskMDIWnd* Subclass = Companion->ClientSubclass();
    ASSERT_NE(Subclass, nullptr);
    EXPECT_EQ(GetWndSubclass(Fixture.Client()), Subclass);
    Companion->ConnectToClient();
    Companion->ConnectToClient();
    EXPECT_EQ(Companion->ClientSubclass(), Subclass);
    EXPECT_EQ(GetWndSubclass(Fixture.Client()), Subclass);
    // No second subclass lies below it.
    Companion->ReleaseClient();
    EXPECT_EQ(GetWndSubclass(Fixture.Client()), nullptr);
}

TEST(MDIForm, WithoutAnActiveSkinTheClientStaysPlain)
{
    // A provider that no manager serves.
    auto* Parent = MakeForm<TFrameForm>(300, 200);
    Parent->SetFormStyle(fsMDIForm);
    Parent->HandleNeeded();
    std::unique_ptr<TkMDIForm, TObjectDeleter> Companion(New<TkMDIForm>(Parent->Provider));
    Companion->UpdateClient();
    EXPECT_EQ(Companion->ClientSubclass(), nullptr);
    EXPECT_EQ(GetWndSubclass(Parent->ClientHandle()), nullptr);
    Companion.reset();
    Parent->Free();

    // The skin going takes the companion and its subclass with it.
    TMDIFixture Fixture;
    ASSERT_NE(GetWndSubclass(Fixture.Client()), nullptr);
    Fixture.Skin.Manager->SetActive(false);
    EXPECT_EQ(Fixture.Parent->Provider->MDIForm(), nullptr);
    EXPECT_EQ(GetWndSubclass(Fixture.Client()), nullptr);
}

TEST(MDIForm, FreeingTheParentsProviderForgetsTheMDIParent)
{
    TMDIFixture Fixture;
    EXPECT_EQ(MDIFormProvider, Fixture.Parent->Provider);
    Fixture.Parent->Provider->Free();
    Fixture.Parent->Provider = nullptr;
    EXPECT_EQ(MDIFormProvider, nullptr);
    EXPECT_EQ(GetWndSubclass(Fixture.Client()), nullptr);
}

TEST(MDIForm, TheMDIAreaLiesBetweenTheFramesBelowTheCaptionAndBesideTheAlignedChildren)
{
    static const std::map<int, int> Metrics = {
        {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 5}, {SM_CXFRAME, 7}, {SM_CYFRAME, 11}, {SM_CYCAPTION, 19}, {SM_CYMENU, 21},
    };
    SetSystemMetricProc([](int Index) {
        auto Found = Metrics.find(Index);
        return Found == Metrics.end() ? GetSystemMetrics(Index) : Found->second;
    });
    struct TCase {
        TFormBorderStyle Border;
        int FrameX, FrameY;
    };
    for (const TCase& Case : {TCase{bsSizeable, 7, 11}, TCase{bsSingle, 3, 5}}) {
        SCOPED_TRACE(testing::Message() << "border " << int(Case.Border));
        TMDIFixture Fixture;
        TFrameForm* Parent = Fixture.Parent;
        Parent->SetBorderStyle(Case.Border);
        Parent->SetBorderWidth(2);
        Place<TPlainBox>(Parent, 0, 0, 30, 10)->SetAlign(alLeft);
        Place<TPlainBox>(Parent, 0, 0, 10, 20)->SetAlign(alBottom);
        Place<TPlainBox>(Parent, 0, 0, 25, 10)->SetAlign(alRight);
        TkSkinProvider* Provider = Parent->Provider;
        const TRect Area = Provider->MDIAreaRect();
        EXPECT_EQ(Area.Left, 30 + Case.FrameX + 2);
        EXPECT_EQ(Area.Top, 2 * Case.FrameY + 19 + 2 - 2);
        EXPECT_EQ(Area.Right, Parent->Width() - Case.FrameX - 2 - 25);
        EXPECT_EQ(Area.Bottom, Parent->Height() - Case.FrameY - 2 - 20);

        // The window image shows the MDIAREA section there.
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
        EXPECT_EQ(Image->Pixels((Area.Left + Area.Right) / 2, (Area.Top + Area.Bottom) / 2), skinframe::MDIAreaColor);
    }
    SetSystemMetricProc(nullptr);
}

TEST(MDIForm, AMaximisedChildIsTheOneWhoseButtonsTheParentShows)
{
    InstallMenuSupport();
    TMDIFixture Fixture;
    auto* Menu = New<TMainMenu>(Fixture.Parent);
    auto* File = New<TMenuItem>(Fixture.Parent);
    File->SetCaption("File");
    Menu->Items()->Add(File);
    Fixture.Parent->SetMenu(Menu);
    TFrameForm* First = Fixture.AddChild("First");
    EXPECT_FALSE(Fixture.Parent->Provider->MDIButtonsShown());
    SendMessageA(First->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Application->ProcessMessages();
    EXPECT_TRUE(IsZoomed(First->Handle()));
    EXPECT_EQ(MDIChildProvider, First->Provider);
    EXPECT_TRUE(Fixture.Parent->Provider->MDIButtonsShown());

    // The system restores the maximised child before it makes a new one; the mark of a
    // child made while another is maximised is gone once the children have painted.
    auto* Second = New<TFrameForm>(Application);
    Fixture.Children.push_back(Second);
    Second->SetFormStyle(fsMDIChild);
    Second->Show();
    Application->ProcessMessages();
    EXPECT_FALSE(MDIChildMaxPending);

    SendMessageA(Second->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Application->ProcessMessages();
    EXPECT_FALSE(IsZoomed(Second->Handle()));
    EXPECT_FALSE(IsZoomed(First->Handle()));
}

TEST(MDIForm, TheMenuLoopOfAParentWithAMaximisedChildCoversTheMenuLinesEnd)
{
    TMDIFixture Fixture;
    TFrameForm* Child = Fixture.AddChild("Child");
    HWND Parent = Fixture.Parent->Handle();
    SendMessageA(Parent, WM_ENTERMENULOOP, 0, 0);
    EXPECT_EQ(MenuCoverForm, nullptr) << "no cover while no child is maximised";
    SendMessageA(Parent, WM_EXITMENULOOP, 0, 0);

    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageA(Parent, WM_ENTERMENULOOP, 0, 0);
    ASSERT_NE(MenuCoverForm, nullptr);
    EXPECT_EQ(MenuCoverForm->Tag(), -98);
    EXPECT_EQ(MenuCoverForm->Name(), "skMDIIcons");
    RECT Cover;
    GetWindowRect(MenuCoverForm->Handle(), &Cover);
    const TRect Bounds = Fixture.Parent->BoundsRect();
    EXPECT_EQ(Cover.left, Bounds.Right - 60);
    EXPECT_EQ(Cover.top, Bounds.Top + Fixture.Parent->Provider->TitleBarHeight());
    EXPECT_EQ(Cover.right - Cover.left, 60);
    EXPECT_EQ(Cover.bottom - Cover.top, GetSystemMetrics(SM_CYMENU) + 3);
    SendMessageA(Parent, WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(MenuCoverForm, nullptr);
}

TEST(MDIForm, ChildrenTellTheParentAndEachOtherWhenTheyChange)
{
    TMDIFixture Fixture;
    TFrameForm* First = Fixture.AddChild("First");
    TFrameForm* Second = Fixture.AddChild("Second");
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        TFrameForm* Repainted;
    } Cases[] = {
        {"activating one child repaints the other's frame",
         [&] { SendMessageA(Second->Handle(), WM_ACTIVATE, WA_ACTIVE, 0); }, First},
        {"a child's activation repaints the parent's frame",
         [&] { SendMessageA(First->Handle(), WM_MDIACTIVATE, 0, 0); }, Fixture.Parent},
        {"a child that goes repaints the parent's frame",
         [&] {
             Fixture.Children.erase(std::find(Fixture.Children.begin(), Fixture.Children.end(), Second));
             Second->Free();
         },
         Fixture.Parent},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Case.Repainted->NcPaints = 0;
        Case.Change();
        EXPECT_GE(Case.Repainted->NcPaints, 1);
    }
    EXPECT_EQ(MDIChildProvider, First->Provider);
}

// A command to a maximised child holds the parent's frame while the child changes and lets
// it go however the command ends: also a restore dropped while a new child waits for its
// first paint to maximise itself, and a close while the parent has no MDI area of its own.
TEST(MDIForm, AMaximisedChildsCommandLetsTheParentsFrameGoHoweverItEnds)
{
    const struct {
        const char* Name;
        uintptr_t Command;
        bool NewChildWaits;
        bool ParentHasMDIArea;
    } Cases[] = {
        {"restore", SC_RESTORE, false, true}, {"restore while a new child waits", SC_RESTORE, true, true},
        {"close", SC_CLOSE, false, true},     {"close, the parent without MDI area", SC_CLOSE, false, false},
        {"move", SC_MOVE, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Application->ProcessMessages();
        TkSkinProvider* Parent = Fixture.Parent->Provider;
        ASSERT_EQ(MDIFormProvider, Parent);
        ASSERT_FALSE(Parent->SkinData()->IsUpdating());
        if (!Case.ParentHasMDIArea)
            Parent->ManageMDIClient(false);
        MDIChildMaxPending = Case.NewChildWaits;
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, Case.Command, 0);
        MDIChildMaxPending = false;
        EXPECT_FALSE(Parent->SkinData()->IsUpdating());
    }
}

TEST(MDIForm, ACommandOfAChildNotMaximisedLeavesTheParentsUpdatingAlone)
{
    TMDIFixture Fixture;
    TFrameForm* Child = Fixture.AddChild("Child");
    TkSkinProvider* Parent = Fixture.Parent->Provider;
    ASSERT_EQ(MDIFormProvider, Parent);
    Parent->SkinData()->BeginUpdate();
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_TRUE(Parent->SkinData()->IsUpdating());
    Parent->SkinData()->EndUpdate();
}

// A child's skinned system menu opens under its caption's left end from its icon, and
// where a minimised child is clicked.
TEST(MDIForm, AChildsIconAndItsMinimisedCaptionOpenItsSkinnedSystemMenu)
{
    TMDIFixture Fixture;
    TFrameForm* Child = Fixture.AddChild("Child");
    Fixture.AttachSkin(Child);
    HWND Wnd = Child->Handle();
    std::vector<TPoint> ShownAt;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint At) -> TMenuItem* {
        EXPECT_EQ(Menu, Child->Provider->SystemMenu());
        ShownAt.push_back(At);
        return nullptr;
    });
    RECT Window;
    GetWindowRect(Wnd, &Window);
    SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTSYSMENU, MAKELPARAM(Window.left + 5, Window.top + 5));
    const TPoint BelowCaption{Window.left, Window.top + Child->Provider->TitleBarHeight()};

    ShowWindow(Wnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Wnd));
    GetWindowRect(Wnd, &Window);
    const TPoint Clicked{Window.left + 12, Window.top + 4};
    SendMessageA(Wnd, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(Clicked.X, Clicked.Y));
    SetPopupMenuTracker({});
    EXPECT_EQ(ShownAt, (std::vector<TPoint>{BelowCaption, Clicked}));
}

namespace {
// Real keys typed at a form, leaving nothing waiting whatever the machine's timing. The
// popup-menu tracker answers every menu until the program has taken the keys' last release
// (not only until its queue once ran dry), and goes with the case however it ends: a
// skinned menu opened later would run the system's menu loop, which waits for a key nobody
// types. A menu loop of the system's that opens all the same (a stray Alt) is told at once to
// end and counted, so the case fails saying so; no key the case pressed is left down.
class TTypedKeys {
public:
    explicit TTypedKeys(TPopupMenuTracker Tracker)
    {
        Current = this;
        SetPopupMenuTracker(std::move(Tracker));
        Sent = SetWindowsHookExA(WH_CALLWNDPROC, &SeeSent, nullptr, GetCurrentThreadId());
        Taken = SetWindowsHookExA(WH_GETMESSAGE, &SeeTaken, nullptr, GetCurrentThreadId());
    }
    ~TTypedKeys()
    {
        LetGoOfPressedKeys();
        SetPopupMenuTracker({});
        UnhookWindowsHookEx(Taken);
        UnhookWindowsHookEx(Sent);
        Current = nullptr;
    }
    TTypedKeys(const TTypedKeys&) = delete;
    TTypedKeys& operator=(const TTypedKeys&) = delete;

    // Key pressed with the Held keys down around it; answers whether the program took the
    // last release, after which what the keys caused has been handled.
    bool Press(WORD Key, std::initializer_list<WORD> Held)
    {
        Pressed.assign(Held);
        Pressed.push_back(Key);
        LastReleased = Held.size() ? *Held.begin() : Key;
        LastReleaseTaken = false;
        PressKey(Key, Held);
        const bool Done = PumpUntil([this] { return LastReleaseTaken; });
        PumpWhatWaits();
        return Done;
    }
    int MenuLoopsOpened() const { return MenuLoops; }

private:
    static LRESULT CALLBACK SeeSent(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Message = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (Code == HC_ACTION && Current && Message->message == WM_ENTERMENULOOP) {
            ++Current->MenuLoops;
            // The posted message with which EndMenu ends the loop.
            PostMessageA(Message->hwnd, WM_CANCELMODE, 0, 0);
        }
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    static LRESULT CALLBACK SeeTaken(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Message = reinterpret_cast<const MSG*>(LParam);
        if (Code == HC_ACTION && WParam == PM_REMOVE && Current &&
            (Message->message == WM_KEYUP || Message->message == WM_SYSKEYUP) &&
            Message->wParam == Current->LastReleased)
            Current->LastReleaseTaken = true;
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    void LetGoOfPressedKeys()
    {
        std::vector<INPUT> Releases;
        for (WORD Key : Pressed)
            if (GetAsyncKeyState(Key) < 0) {
                INPUT Release{};
                Release.type = INPUT_KEYBOARD;
                Release.ki.wVk = Key;
                Release.ki.dwFlags = KEYEVENTF_KEYUP;
                Releases.push_back(Release);
            }
        if (Releases.empty())
            return;
        ADD_FAILURE() << Releases.size() << " of the keys pressed were still down";
        SendInput(static_cast<UINT>(Releases.size()), Releases.data(), sizeof(INPUT));
        PumpWhatWaits();
    }

    static inline TTypedKeys* Current = nullptr;
    HHOOK Sent = nullptr;
    HHOOK Taken = nullptr;
    std::vector<WORD> Pressed;
    WPARAM LastReleased = 0;
    bool LastReleaseTaken = false;
    int MenuLoops = 0;
};
}  // namespace

// Alt+Space, typed in a control of a child, maximised or not, opens the parent's skinned
// system menu, which stands in for the menu the skin took from the window.
TEST(MDIForm, AltSpaceOpensTheParentsSkinnedSystemMenu)
{
    for (const bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "the child maximised" : "the child as it was made");
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        auto* Edit = Place<TEdit>(Child, 10, 10, 100, 22);
        if (Maximised)
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(BringToFront(Fixture.Parent->Handle()));
        Edit->SetFocus();
        Pump();
        std::vector<TPopupMenu*> Shown;
        TTypedKeys Typed([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
            Shown.push_back(Menu);
            return nullptr;
        });
        ASSERT_TRUE(Typed.Press(VK_SPACE, {VK_MENU})) << "the program takes the keys";
        EXPECT_EQ(Typed.MenuLoopsOpened(), 0);
        EXPECT_EQ(Shown, std::vector<TPopupMenu*>{Fixture.Parent->Provider->SystemMenu()});
    }
}

// The MDI keys, typed in a control of the active child, maximised or not, reach that child
// as the system commands they give a plain MDI child, though the skin took its system menu
// style; Alt+- opens the child's skinned system menu. AltGr+F4 is no MDI key.
TEST(MDIForm, TheMDIKeysActOnTheActiveChild)
{
    const struct {
        const char* Name;
        WORD Key;
        std::initializer_list<WORD> Held;
        std::vector<uintptr_t> Commands;
        bool MenuShown;
    } Cases[] = {{"Ctrl+F6", VK_F6, {VK_CONTROL}, {SC_PREVWINDOW}, false},
                 {"Ctrl+Shift+F6", VK_F6, {VK_CONTROL, VK_SHIFT}, {SC_NEXTWINDOW}, false},
                 {"Ctrl+F4", VK_F4, {VK_CONTROL}, {SC_CLOSE}, false},
                 {"Alt+-", VK_OEM_MINUS, {VK_MENU}, {}, true},
                 {"AltGr+F4", VK_F4, {VK_CONTROL, VK_MENU}, {}, false}};
    for (const bool Maximised : {false, true})
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Maximised ? ", the child maximised" : ", the child as it was made"));
            TMDIFixture Fixture;
            Fixture.AddChild("First");
            TFrameForm* Second = Fixture.AddChild("Second");
            auto* Edit = Place<TEdit>(Second, 10, 10, 100, 22);
            if (Maximised)
                SendMessageA(Second->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            std::vector<TPopupMenu*> Shown;
            TTypedKeys Typed([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
                Shown.push_back(Menu);
                return nullptr;
            });
            ASSERT_TRUE(BringToFront(Fixture.Parent->Handle()));
            Edit->SetFocus();
            Pump();
            Second->SysCommands.clear();

            ASSERT_TRUE(Typed.Press(Case.Key, Case.Held)) << "the program takes the keys";
            EXPECT_EQ(Typed.MenuLoopsOpened(), 0);
            EXPECT_EQ(Second->SysCommands, Case.Commands);
            EXPECT_EQ(Shown, Case.MenuShown ? std::vector<TPopupMenu*>{Second->Provider->SystemMenu()}
                                            : std::vector<TPopupMenu*>{});
        }
}

// A child shown in the skinned parent's client takes the skin then: its caption is the
// skin's and its system menu the skinned one.
TEST(MDIForm, AChildShownInTheParentsClientTakesTheSkin)
{
    TMDIFixture Fixture;
    TFrameForm* Child = Fixture.AddChild("Child");
    EXPECT_NE(Child->Provider->SystemMenu(), nullptr);
    Application->ProcessMessages();
    HDC DC = GetWindowDC(Child->Handle());
    const TColor Caption =
        static_cast<TColor>(GetPixel(DC, Child->Width() / 2, Child->Provider->FrameThicknessY() + 2));
    ReleaseDC(Child->Handle(), DC);
    EXPECT_EQ(Caption, skinframe::TitleColor);
}

TEST(MDIForm, TheParentsButtonsForAMaximisedChildActOnThatChildOnlyAfterAPress)
{
    struct TCase {
        const char* Name;
        int Code;
        uintptr_t Recorded;  // the child records these commands instead of acting on them
        bool ZoomedAfter;
    } Cases[] = {
        {"close", HTMDICLOSE, SC_CLOSE, true},
        {"minimise", HTMDIMINIMIZE, SC_MINIMIZE, true},
        {"restore", HTMDIRESTORE, 0, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Child->SysCommands.clear();
        HWND Parent = Fixture.Parent->Handle();

        SendMessageA(Parent, WM_NCLBUTTONUP, Case.Code, 0);
        EXPECT_TRUE(Child->SysCommands.empty()) << "a release without press";
        EXPECT_TRUE(IsZoomed(Child->Handle()));

        Fixture.Parent->NcPressesHeard = 0;
        SendMessageA(Parent, WM_NCLBUTTONDOWN, Case.Code, 0);
        EXPECT_EQ(Fixture.Parent->NcPressesHeard, 0) << "the press stays with the provider";
        SendMessageA(Parent, WM_NCLBUTTONUP, Case.Code, 0);
        if (Case.Recorded) {
            EXPECT_EQ(Child->SysCommands, std::vector<uintptr_t>{Case.Recorded});
        }
        EXPECT_EQ(IsZoomed(Child->Handle()) != 0, Case.ZoomedAfter);
    }
}

namespace {
// A form that may refuse the system commands it is given.
class TRefusingForm : public TForm {
    TARN_CLASS(TRefusingForm, TForm)
public:
    using TForm::TForm;
    bool Refuses = false;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Refuses && Message.Msg == WM_SYSCOMMAND)
            return;
        inherited::Dispatch(Message);
    }
};
}  // namespace

// A real click on a button the parent draws for its maximised child leaves the parent's
// frame free to be drawn: the parent holds it back only while the child changes, whether the
// child is skinned or a plain one maximised over a skinned sibling, and whether it does as
// asked or refuses.
TEST(MDIForm, AClickOnTheParentsButtonsForAMaximisedChildLeavesTheParentDrawing)
{
    const auto Iconic = [](HWND Wnd) -> BOOL { return IsIconic(Wnd); };
    const auto Zoomed = [](HWND Wnd) -> BOOL { return IsZoomed(Wnd); };
    const struct {
        const char* Name;
        int Code;
        bool PlainChild;
        bool Refuses;
        BOOL (*Done)(HWND);  // what the child's window is after the command
    } Cases[] = {
        {"minimise", HTMDIMINIMIZE, false, false, Iconic},
        {"restore", HTMDIRESTORE, false, false, [](HWND Wnd) -> BOOL { return !IsZoomed(Wnd); }},
        {"close", HTMDICLOSE, false, false, [](HWND Wnd) -> BOOL { return !IsWindowVisible(Wnd); }},
        {"minimise, a plain child", HTMDIMINIMIZE, true, false, Iconic},
        {"minimise refused", HTMDIMINIMIZE, false, true, Zoomed},
        {"minimise refused by a plain child", HTMDIMINIMIZE, true, true, Zoomed},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMDIFixture Fixture;
        Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
        auto* Skinned = New<TRefusingForm>(Application);
        TkSkinProvider* SkinnedProvider = New<TkSkinProvider>(Skinned);
        Skinned->SetFormStyle(fsMDIChild);
        Skinned->SetBounds(10, 10, 150, 100);
        Skinned->Show();
        Application->ProcessMessages();
        SendMessageA(Skinned->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        TRefusingForm* Child = Skinned;
        if (Case.PlainChild) {
            // Maximised in its turn, it takes the maximised state from its skinned sibling,
            // which keeps its part in the parent's buttons.
            Child = New<TRefusingForm>(Application);
            Child->SetFormStyle(fsMDIChild);
            Child->Show();
            Application->ProcessMessages();
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            ASSERT_EQ(MDIChildProvider, SkinnedProvider);
        }
        Application->ProcessMessages();
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        ASSERT_EQ(Fixture.Parent->ActiveMDIChild(), Child);
        ASSERT_TRUE(IsZoomed(Child->Handle()));
        ASSERT_TRUE(Provider->MDIButtonsShown());
        Fixture.RenderParent();
        const HWND Parent = Fixture.Parent->Handle();
        ASSERT_TRUE(BringToFront(Parent));
        Child->Refuses = Case.Refuses;
        const TPoint Centre = TFrameFixture::Centre(Provider->CaptionButton(Case.Code)->Bounds);
        ClickAt(Parent, FramePointToClient(Parent, {Centre.X, Centre.Y}));
        Pump();
        EXPECT_TRUE(Case.Done(Child->Handle()));
        EXPECT_FALSE(Provider->SkinData()->Updating) << "the parent is held back still";
        if (Child != Skinned)
            Child->Free();
        Skinned->Free();
    }
}

// A maximised child's close or restore, asked by a real click on the button its parent draws
// for it, runs the child's handlers: they may free the parent form (the last document closes
// the program's window) or the child. The parent's provider touches neither afterwards.
TEST(MDIForm, AChildsHandlerThatFreesAFormAtAClickOnTheParentsButtonLeavesItUntouched)
{
    struct TFreeing {
        TForm* Parent = nullptr;
        TForm* Child = nullptr;
        bool FreesTheParent = false;
        int Handled = 0;

        void Run()
        {
            ++Handled;
            if (FreesTheParent)
                FreeAndNil(Parent);
            else
                FreeAndNil(Child);
        }
    };
    const struct {
        const char* Name;
        int Code;
        // Gives the child the handler that the command runs.
        void (*Give)(TForm* Child, TFreeing& Freeing);
    } Buttons[] = {
        {"close, its close handler", HTMDICLOSE,
         [](TForm* Child, TFreeing& Freeing) {
             Child->OnClose = [State = &Freeing](TObject*, TCloseAction& Action) {
                 Action = caNone;
                 State->Run();
             };
         }},
        {"restore, its size handler", HTMDIRESTORE,
         [](TForm* Child, TFreeing& Freeing) { Child->OnResize = [State = &Freeing](TObject*) { State->Run(); }; }},
    };
    for (const auto& Button : Buttons) {
        for (const bool FreesTheParent : {true, false}) {
            SCOPED_TRACE(std::string(Button.Name) + (FreesTheParent ? ", frees the parent" : ", frees the child"));
            TMDIFixture Fixture;
            Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
            auto* Child = New<TForm>(Application);
            New<TkSkinProvider>(Child);
            Child->SetFormStyle(fsMDIChild);
            Child->SetBounds(10, 10, 150, 100);
            Child->Show();
            Application->ProcessMessages();
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            Application->ProcessMessages();
            TkSkinProvider* Provider = Fixture.Parent->Provider;
            ASSERT_TRUE(Provider->MDIButtonsShown());
            Fixture.RenderParent();
            const HWND Parent = Fixture.Parent->Handle();
            ASSERT_TRUE(BringToFront(Parent));
            const TPoint Centre = TFrameFixture::Centre(Provider->CaptionButton(Button.Code)->Bounds);
            TFreeing Freeing{Fixture.Parent, Child, FreesTheParent};
            {
                TFreedMemoryWatch Watch;
                Button.Give(Child, Freeing);
                ClickAt(Parent, FramePointToClient(Parent, {Centre.X, Centre.Y}));
                Pump();
            }
            EXPECT_EQ(Freeing.Handled, 1);
            EXPECT_EQ(Freeing.Parent == nullptr, FreesTheParent);
            EXPECT_EQ(Freeing.Child == nullptr, !FreesTheParent);
            Fixture.Parent = static_cast<TFrameForm*>(Freeing.Parent);
            if (Freeing.Child) {
                Freeing.Child->OnClose = nullptr;
                Freeing.Child->OnResize = nullptr;
                Freeing.Child->Free();
            }
        }
    }
}

TEST(MDIForm, AParentShowingItsMaximisedChildsButtonsKeepsItsActiveLook)
{
    InstallMenuSupport();
    for (bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "maximised child" : "normal child");
        TMDIFixture Fixture;
        auto* Menu = New<TMainMenu>(Fixture.Parent);
        auto* File = New<TMenuItem>(Fixture.Parent);
        File->SetCaption("File");
        Menu->Items()->Add(File);
        Fixture.Parent->SetMenu(Menu);
        TFrameForm* Child = Fixture.AddChild("Child");
        if (Maximised)
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        TkGeneralData& Section =
            Fixture.Skin.Manager->Sections()[static_cast<size_t>(Provider->SkinData()->SkinIndex)];
        Section.HotColor = clRed;
        Section.Color = clBlue;
        SendMessageA(Child->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        SendMessageA(Fixture.Parent->Handle(), WM_NCACTIVATE, 0, 0);
        EXPECT_EQ(Provider->ClientFillColor(), Maximised ? clRed : clBlue);
    }
}

TEST(MDIForm, TheParentsMenuLineCountsTheActiveChildsVisibleItems)
{
    TMDIFixture Fixture;
    TMainMenu* Own = Fixture.GiveMenu(Fixture.Parent, {{"Hidden", 0}});
    Own->Items()->Items(0)->SetVisible(false);
    TkSkinProvider* Provider = Fixture.Parent->Provider;
    EXPECT_FALSE(Provider->HasMenuBar()) << "no visible item and no child";
    TFrameForm* Child = Fixture.AddChild("Child");
    TMainMenu* ChildMenu = Fixture.GiveMenu(Child, {{"Edit", 1}});
    EXPECT_TRUE(Provider->HasMenuBar());
    ChildMenu->Items()->Items(0)->SetVisible(false);
    EXPECT_FALSE(Provider->HasMenuBar());
    Own->Items()->Items(0)->SetVisible(true);
    EXPECT_TRUE(Provider->HasMenuBar());
}

TEST(MDIForm, AMaximisedChildShowsItsIconAndItsMergedGroupsOnTheParentsLine)
{
    TMDIFixture Fixture;
    Fixture.GiveMenu(Fixture.Parent, {{"File", 0}, {"Window", 9}});
    TFrameForm* Child = Fixture.AddChild("Child");
    Fixture.GiveMenu(Child, {{"Edit", 1}, {"Document", 0}});
    std::unique_ptr<TIcon, TObjectDeleter> Green(SolidIcon(clLime));
    Child->SetIcon(Green.get());
    TkSkinProvider* Provider = Fixture.Parent->Provider;

    // The active child's groups are merged into the parent's bar whatever its state: its
    // group 0 covers the parent's, its group 1 follows the parent's items. Each stands on
    // the line where the bar has it, so that a click on it reaches it.
    const std::vector<std::string> Merged{"Document", "Window", "Edit"};
    Fixture.RenderParent();
    EXPECT_EQ(Fixture.LineCaptions(), Merged);
    for (const auto& [Caption, R] : Fixture.LineDrawn) {
        SCOPED_TRACE(Caption);
        EXPECT_EQ(R, Fixture.BarPlace(Caption));
    }
    EXPECT_FALSE(Provider->MenuLine()->ChildIconShown());

    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Application->ProcessMessages();
    ASSERT_EQ(Provider->MenuLine()->MaximizedChild(), Child);
    Fixture.RenderParent();
    // The items follow the child's icon, which the system's first item of the bar makes
    // room for.
    EXPECT_EQ(Fixture.LineCaptions(), Merged);
    const int Top = Provider->TitleBarHeight() + Provider->FrameThicknessY();
    const int Room = Provider->MenuLine()->ChildIconRoom();
    EXPECT_GE(Room, Provider->MenuBarHeight() - 2);
    int X = Provider->FrameThicknessX() + Room;
    for (const auto& [Caption, R] : Fixture.LineDrawn) {
        SCOPED_TRACE(Caption);
        EXPECT_EQ(R, Fixture.BarPlace(Caption));
        EXPECT_EQ(R.Left, X);
        X = R.Right;
    }
    // The child's icon fills a square one pixel inside the line's left end.
    TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
    const int Side = Provider->MenuBarHeight() - 2;
    const int Left = Provider->FrameThicknessX() + 1;
    EXPECT_EQ(Image->Pixels(Left, Top + 1), clLime);
    EXPECT_EQ(Image->Pixels(Left + Side - 1, Top + Side), clLime);
    EXPECT_NE(Image->Pixels(Left + Side + 1, Top + Side / 2), clLime);

    // Without a system menu the child shows no icon; its items stay where the bar has them.
    Child->SetBorderIcons(TBorderIcons{biMinimize, biMaximize});
    Fixture.RenderParent();
    EXPECT_FALSE(Provider->MenuLine()->ChildIconShown());
    ASSERT_FALSE(Fixture.LineDrawn.empty());
    EXPECT_EQ(Fixture.LineDrawn.front().second, Fixture.BarPlace(Fixture.LineDrawn.front().first));
}

TEST(MDIForm, TheMaximisedChildsButtonsSitAtTheLinesRightEndAndAnswerTheHitTest)
{
    TMDIFixture Fixture;
    Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
    TFrameForm* Child = Fixture.AddChild("Child");
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Application->ProcessMessages();
    TkSkinProvider* Provider = Fixture.Parent->Provider;
    ASSERT_TRUE(Provider->MDIButtonsShown());
    Fixture.RenderParent();

    // The skin's close glyph is 20 x 18 and stands in for all three.
    const int W = Provider->MDIButtonWidth();
    const int H = Provider->MDIButtonHeight();
    EXPECT_EQ(W, 20);
    EXPECT_EQ(H, 18);
    const int Top = Provider->HeaderHeight() - (Provider->MenuBarHeight() - H) / 2 - H - 1;
    const int Right = Fixture.Parent->Width() - Provider->FrameThicknessX();
    const struct {
        int Code;
        int Left;
    } Cases[] = {{HTMDIMINIMIZE, Right - 3 * W - 3}, {HTMDIRESTORE, Right - 2 * W - 2}, {HTMDICLOSE, Right - W - 1}};
    RECT Window;
    GetWindowRect(Fixture.Parent->Handle(), &Window);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Code);
        const TRect& B = Provider->CaptionButton(Case.Code)->Bounds;
        EXPECT_EQ(B, Rect(Case.Left, Top, Case.Left + W, Top + H));
        const TPoint Centre = TFrameFixture::Centre(B);
        EXPECT_EQ(Provider->HitTestAt(TPoint{Window.left + Centre.X, Window.top + Centre.Y}), Case.Code);
        EXPECT_EQ(Provider->HotButton(), Case.Code);
        EXPECT_EQ(Provider->CaptionButton(Case.Code)->Look, 1);
    }
    // Left of the buttons the line is no button.
    const TRect& Minimise = Provider->CaptionButton(HTMDIMINIMIZE)->Bounds;
    EXPECT_EQ(Provider->HitTestAt(TPoint{Window.left + Minimise.Left - 5, Window.top + Minimise.Top + 2}), 0);
    EXPECT_EQ(Provider->HotButton(), 0);

    // Restored, the child's buttons leave the line.
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Application->ProcessMessages();
    EXPECT_FALSE(Provider->MDIButtonsShown());
    const TRect& Close = Provider->CaptionButton(HTMDICLOSE)->Bounds;
    EXPECT_EQ(Provider->HitTestAt(TPoint{Window.left + Close.Left + 2, Window.top + Close.Top + 2}), 0);
}

TEST(MDIForm, AnMDIButtonIsRedrawnOverTheBareLineUnlessTheChildForbidsItsCommand)
{
    const struct {
        TBorderIcons Icons;
        bool Redrawn;
    } Cases[] = {{TBorderIcons{biSystemMenu, biMinimize, biMaximize}, true},
                 {TBorderIcons{biSystemMenu, biMaximize}, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Redrawn ? "may minimise" : "may not minimise");
        TMDIFixture Fixture;
        Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
        TFrameForm* Child = Fixture.AddChild("Child");
        Child->SetBorderIcons(Case.Icons);
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Application->ProcessMessages();
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        ASSERT_EQ(MDIChildProvider, Child->Provider);
        Fixture.AttachSkin(Child);
        ASSERT_TRUE(Provider->MDIButtonsShown());
        Fixture.RenderParent();
        TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
        const TRect B = Provider->CaptionButton(HTMDIMINIMIZE)->Bounds;
        std::vector<TColor> Rendered;
        for (int Y = B.Top; Y < B.Bottom; ++Y)
            for (int X = B.Left; X < B.Right; ++X)
                Rendered.push_back(Image->Pixels(X, Y));
        FillDC(Image->Handle(), B, clBlack);

        Provider->RedrawCaptionButton(HTMDIMINIMIZE);

        std::vector<TColor> Redrawn;
        for (int Y = B.Top; Y < B.Bottom; ++Y)
            for (int X = B.Left; X < B.Right; ++X)
                Redrawn.push_back(Image->Pixels(X, Y));
        if (Case.Redrawn)
            EXPECT_EQ(Redrawn, Rendered);
        else
            EXPECT_EQ(Redrawn, std::vector<TColor>(Redrawn.size(), clBlack));
    }
}

// The maximised child's close button on an inactive parent's line looks alike whether the
// whole image is drawn or the button alone: faded when normal, in full when hot.
TEST(MDIForm, AnMDIButtonOfAnInactiveParentLooksAsTheWholeImageDrawsIt)
{
    for (const int Look : {0, 1}) {
        SCOPED_TRACE(Look ? "hot" : "normal");
        TMDIFixture Fixture;
        Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
        TFrameForm* Child = Fixture.AddChild("Child");
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Application->ProcessMessages();
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        Fixture.AttachSkin(Child);
        ASSERT_TRUE(Provider->MDIButtonsShown());
        SendMessageA(Child->Handle(), WM_NCACTIVATE, 0, 0);
        SendMessageA(Fixture.Parent->Handle(), WM_NCACTIVATE, 0, 0);
        Provider->CaptionButton(HTMDICLOSE)->Look = Look;
        Fixture.RenderParent();
        TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
        const TRect B = Provider->CaptionButton(HTMDICLOSE)->Bounds;
        const std::vector<TColor> Whole = PixelsIn(Image, B);
        FillDC(Image->Handle(), B, clBlack);
        Provider->RedrawCaptionButton(HTMDICLOSE);
        EXPECT_EQ(PixelsIn(Image, B), Whole);
    }
}

// An MDI child shows the minimise button it may not use faded, whether its whole caption is
// drawn or the button alone, normal or hot.
TEST(MDIForm, AChildsMinimiseButtonItMayNotUseLooksAsTheWholeImageDrawsIt)
{
    for (const int Look : {0, 1}) {
        SCOPED_TRACE(Look ? "hot" : "normal");
        TMDIFixture Fixture("BICONMIN=@0000,0000,0048,0018,3,0\n");
        TFrameForm* Child = Fixture.AddChild("Child");
        Child->SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
        Fixture.AttachSkin(Child);
        TkSkinProvider* Provider = Child->Provider;
        ASSERT_TRUE(Provider->SystemMenu()->ShowsMinimize());
        ASSERT_FALSE(Provider->SystemMenu()->CanMinimize());
        ASSERT_TRUE(Fixture.Skin.Manager->IsValidImgIndex(Provider->CaptionButton(HTMINBUTTON)->ImageIdx));
        Provider->CaptionButton(HTMINBUTTON)->Look = Look;
        Provider->InvalidateNonClient();
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
        const TRect B = Provider->CaptionButton(HTMINBUTTON)->Bounds;
        ASSERT_GT(B.Width(), 0);
        const std::vector<TColor> Whole = PixelsIn(Image, B);
        FillDC(Image->Handle(), B, clBlack);
        Provider->RedrawCaptionButton(HTMINBUTTON);
        EXPECT_EQ(PixelsIn(Image, B), Whole);
    }
}

TEST(MDIForm, TheChildsRestoreButtonLooksPressedOnlyWhenTheChildMayBeMaximised)
{
    const struct {
        TBorderIcons Icons;
        int Look;
    } Cases[] = {{TBorderIcons{biSystemMenu, biMinimize, biMaximize}, 2}, {TBorderIcons{biSystemMenu, biMinimize}, 0}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Look);
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        Child->SetBorderIcons(Case.Icons);
        SendMessageA(Child->Handle(), WM_MDIACTIVATE, 0, 0);
        ASSERT_EQ(MDIChildProvider, Child->Provider);
        Fixture.AttachSkin(Child);
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        Provider->SetPressedButton(HTMDIRESTORE);
        EXPECT_EQ(Provider->CaptionButton(HTMDIRESTORE)->Look, Case.Look);
        EXPECT_EQ(Provider->HotButton(), HTMDIRESTORE);
        Provider->SetHotButton(0, false);
    }
}

TEST(MDIForm, AnOutlineDragPlacesTheChildInTheClientWhereTheOutlineEnded)
{
    TMDIFixture Fixture;
    TFrameForm* Child = Fixture.AddChild("Child");
    Fixture.AttachSkin(Child);
    Child->Provider->SetResizeMode(rmBorder);
    HWND Wnd = Child->Handle();
    const int Left = Child->Left();
    const int Top = Child->Top();
    RECT Before;
    GetWindowRect(Wnd, &Before);

    SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(Before.left + 60, Before.top + 5));
    ASSERT_TRUE(Child->Provider->OutlineActive());
    POINT Client{Before.left + 75, Before.top + 17};
    ScreenToClient(Wnd, &Client);
    SendMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(Client.x, Client.y));
    SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(Client.x, Client.y));

    EXPECT_FALSE(Child->Provider->OutlineActive());
    EXPECT_EQ(Child->Left(), Left + 15);
    EXPECT_EQ(Child->Top(), Top + 12);
    EXPECT_EQ(Child->Width(), 150);
    EXPECT_EQ(Child->Height(), 100);
}

// An outline drawn on the screen places the child where it showed, whichever way the parent
// is laid out: in a mirrored client a child's place is counted from the client's right edge.
TEST(MDIForm, AnOutlineDragLeavesTheChildWhereTheOutlineShowedInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        Fixture.AttachSkin(Child);
        if (Mirrored)
            LayOutWindowRightToLeft(Fixture.Parent->Handle());
        Child->Provider->SetResizeMode(rmBorder);
        HWND Wnd = Child->Handle();
        RECT Before;
        GetWindowRect(Wnd, &Before);

        SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(Before.left + 60, Before.top + 5));
        ASSERT_TRUE(Child->Provider->OutlineActive());
        POINT Client{Before.left + 75, Before.top + 17};
        ScreenToClient(Wnd, &Client);
        SendMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(Client.x, Client.y));
        const TRect Outline = Child->Provider->OutlineRect();
        EXPECT_EQ(Outline, (TRect{Before.left + 15, Before.top + 12, Before.right + 15, Before.bottom + 12}));
        SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(Client.x, Client.y));

        EXPECT_FALSE(Child->Provider->OutlineActive());
        RECT After;
        GetWindowRect(Wnd, &After);
        EXPECT_EQ((TRect{After.left, After.top, After.right, After.bottom}), Outline);
    }
}

// The cover that hides the system's caption while it writes a child's text lies over the
// child's caption strip, whichever way the parent is laid out.
TEST(MDIForm, AChildsCaptionCoverLiesOverItsCaptionInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        Fixture.AttachSkin(Child);
        if (Mirrored)
            LayOutWindowRightToLeft(Fixture.Parent->Handle());
        TkSkinProvider* Provider = Child->Provider;
        Provider->ShowCoverForm(false);
        TCustomForm* Cover = Provider->CoverForm();
        ASSERT_NE(Cover, nullptr);
        RECT Shown;
        GetWindowRect(Cover->Handle(), &Shown);
        RECT Window;
        GetWindowRect(Child->Handle(), &Window);
        Provider->HideCoverForm();
        EXPECT_EQ((TRect{Shown.left, Shown.top, Shown.right, Shown.bottom}),
                  (TRect{Window.left, Window.top, Window.right, Window.top + Provider->HeaderHeight()}));
    }
}

TEST(MDIForm, AChildWhollyInsideTheClientKeepsOnlyItsCaptionRowsWhenItsBackgroundIsErased)
{
    const struct {
        const char* Name;
        TRect Bounds;
        bool Shortened;
    } Cases[] = {{"inside", {10, 10, 160, 110}, true}, {"reaching out on the right", {300, 10, 450, 110}, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMDIFixture Fixture;
        // A child behind the active one: its image does not follow a hot look.
        TFrameForm* Child = Fixture.AddChild("Child");
        Fixture.AddChild("Active");
        Fixture.AttachSkin(Child);
        Child->SetBounds(Case.Bounds.Left, Case.Bounds.Top, Case.Bounds.Width(), Case.Bounds.Height());
        Application->ProcessMessages();
        TkSkinProvider* Provider = Child->Provider;
        ASSERT_FALSE(Provider->SkinData()->ParentDependent());
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        ASSERT_EQ(Provider->SkinData()->CacheBmp->Height(), Child->Height());

        std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(Child->ClientWidth(), Child->ClientHeight()));
        SendMessageA(Child->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);

        const int Rows = Provider->TitleBarHeight() + Provider->FrameThicknessY() + 1;
        EXPECT_EQ(Provider->SkinData()->CacheBmp->Height(), Case.Shortened ? Rows : Child->Height());
        EXPECT_EQ(Provider->SkinData()->BGChanged, Case.Shortened);
    }
}

namespace {
// Every print of the parent's client and of the whole parent, a fade's picture of it and its
// PaintTo show what the screen shows.
void ExpectEveryPrintAsTheScreen(TMDIFixture& Fixture)
{
    EXPECT_EQ(PrintsDifferFromScreen(Fixture.Client()), "");
    EXPECT_EQ(PrintsDifferFromScreen(Fixture.Parent->Handle()), "");
    EXPECT_EQ(skinprint::FadePrintDiffers(Fixture.Parent), "");
    const RECT Client = ClientAreaInWindow(Fixture.Parent->Handle());
    EXPECT_EQ(DrawingDiffersFromScreen(Fixture.Parent->Handle(), TPrintArea::Client,
                                       [&](HDC DC) { Fixture.Parent->PaintTo(DC, -Client.left, -Client.top); }),
              "");
}
}  // namespace

// A skinned MDI parent, active, inactive, with a maximised child, with children lying over
// each other, in either layout: every print of its client window and of the whole form, the
// form's PaintTo and a fade's picture of it give the picture the screen shows, the client at its place in the
// form, its edge from the form's image of the moment, a maximised child over the whole
// client, and under an upper child's cut corners the lower child's frame.
TEST(MDIForm, EveryPrintShowsTheClientWhereTheScreenShowsIt)
{
    const struct {
        const char* Name;
        bool Active;
        std::function<void(TMDIFixture&)> Arrange;
    } Cases[] = {
        {"active", true, [](TMDIFixture&) {}},
        {"inactive", false, [](TMDIFixture&) {}},
        {"a child", true, [](TMDIFixture& F) { F.AddChild("First"); }},
        {"a child moved", true,
         [](TMDIFixture& F) {
             TFrameForm* Child = F.AddChild("First");
             Child->SetBounds(60, 40, 150, 100);
         }},
        {"a child beyond the client", true,
         [](TMDIFixture& F) {
             TFrameForm* Child = F.AddChild("First");
             Child->SetBounds(330, 200, 150, 100);
         }},
        {"a maximised child", true,
         [](TMDIFixture& F) {
             TFrameForm* Child = F.AddChild("First");
             SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
         }},
        {"two children overlapping", true,
         [](TMDIFixture& F) {
             F.AddChild("First");
             F.AddChild("Second");
         }},
        {"right to left", true, [](TMDIFixture& F) { LayOutWindowRightToLeft(F.Parent->Handle()); }},
        {"two children overlapping, right to left", true,
         [](TMDIFixture& F) {
             F.AddChild("First");
             F.AddChild("Second");
             LayOutWindowRightToLeft(F.Parent->Handle());
         }},
        {"a maximised child restored over another", true,
         [](TMDIFixture& F) {
             F.AddChild("First");
             TFrameForm* Second = F.AddChild("Second");
             SendMessageA(Second->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
             Pump();
             SendMessageA(Second->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
         }},
        {"three children overlapping", true,
         [](TMDIFixture& F) {
             F.AddChild("First");
             F.AddChild("Second");
             F.AddChild("Third");
         }},
        {"three children, the middle one minimised", true,
         [](TMDIFixture& F) {
             F.AddChild("First");
             TFrameForm* Middle = F.AddChild("Second");
             F.AddChild("Third");
             Middle->Carried.push_back(SC_MINIMIZE);
             SendMessageA(Middle->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
         }},
        {"three children, the last one maximised", true,
         [](TMDIFixture& F) {
             F.AddChild("First");
             F.AddChild("Second");
             TFrameForm* Last = F.AddChild("Third");
             SendMessageA(Last->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMDIFixture Fixture(skinprint::ScrollBarSections());
        BringToFront(Fixture.Parent->Handle());
        Case.Arrange(Fixture);
        if (!Case.Active)
            SendMessageA(Fixture.Parent->Handle(), WM_NCACTIVATE, FALSE, 0);
        Pump();
        ExpectEveryPrintAsTheScreen(Fixture);
    }
}
// A parent whose child, made as soon as the parent shows, lies beyond its client: the client
// shows scroll bars, and every print of the client and of the form shows them where the
// screen does, at the client's left when the form is laid out right to left.
TEST(MDIForm, EveryPrintShowsTheClientsScrollBarsWhereTheScreenShowsThem)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMDIFixture Fixture(skinprint::ScrollBarSections());
        Fixture.Parent->Free();
        Fixture.Parent = MakeForm<TFrameForm>(400, 300, 60, 60);
        Fixture.Parent->SetFormStyle(fsMDIForm);
        Fixture.Parent->Show();
        // Before the parent's own messages are handled: the client then measures the child.
        auto* Child = New<TFrameForm>(Application);
        Fixture.Children.push_back(Child);
        Child->SetFormStyle(fsMDIChild);
        Child->SetBounds(330, 200, 150, 100);
        Child->Show();
        Pump();
        ASSERT_NE(GetWindowLongPtrA(Fixture.Client(), GWL_STYLE) & WS_VSCROLL, 0);
        if (Mirrored)
            LayOutWindowRightToLeft(Fixture.Parent->Handle());
        BringToFront(Fixture.Parent->Handle());
        Pump();
        ExpectEveryPrintAsTheScreen(Fixture);
    }
}

// A fade's picture of a skinned MDI parent paints each control once, a panel along its top and
// one on its child alike, and shows what the screen shows.
TEST(MDIForm, AFadePaintsEachControlOnceAsTheScreenShowsIt)
{
    TMDIFixture Fixture(skinprint::ScrollBarSections());
    BringToFront(Fixture.Parent->Handle());
    skinprint::TCountedPanel Top(Fixture.Parent, Rect(0, 0, 100, 30), RGB(30, 120, 200));
    Top.Panel->SetAlign(alTop);
    TFrameForm* Child = Fixture.AddChild("First");
    skinprint::TCountedPanel Inside(Child, Rect(10, 10, 70, 50), RGB(200, 120, 30));
    Pump();
    *Top.Paints = 0;
    *Inside.Paints = 0;
    skinprint::PrintedAsAFade(Fixture.Parent);
    EXPECT_EQ(*Top.Paints, 1);
    EXPECT_EQ(*Inside.Paints, 1);
    EXPECT_EQ(skinprint::FadePrintDiffers(Fixture.Parent), "");
}

// A child shows without the show animation, maximised or not, whatever the skin's
// animations; the parent then stands on the screen as its print shows it.
TEST(MDIForm, AChildShowsWithoutTheShowAnimation)
{
    for (const bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "maximised" : "as made");
        TMDIFixture Fixture;
        Fixture.Skin.Manager->AnimEffects().FormShow = TskFormAnimation{true, 0};
        Fixture.Skin.Manager->AnimEffects().DialogShow = TskFormAnimation{true, 0};
        BringToFront(Fixture.Parent->Handle());
        auto* Child = New<TFrameForm>(Application);
        Fixture.Children.push_back(Child);
        Child->SetFormStyle(fsMDIChild);
        Child->SetBounds(10, 10, 150, 100);
        if (Maximised)
            Child->SetWindowState(wsMaximized);
        bool Faded = false;
        Child->OnShow = [&](TObject*) { Faded = FormAnimationRunning; };
        Child->Show();
        Pump();
        EXPECT_FALSE(Faded);
        EXPECT_EQ(PrintsDifferFromScreen(Fixture.Parent->Handle()), "");
    }
}

// A child moved or grown beyond the client gives the skinned client the scroll bars and
// ranges the system's MDI client gives a plain MDI form in the same place: the bars are the
// system's, the skin only draws them.
TEST(MDIForm, AChildBeyondTheClientScrollsTheClientAsAPlainMDIFormDoes)
{
    struct TBars {
        LONG_PTR Style;
        int HorzMax, VertMax;
        bool operator==(const TBars&) const = default;
    };
    const auto BarsWithChildBeyond = [](TForm* Parent) {
        auto* Child = New<TForm>(Application);
        Child->SetFormStyle(fsMDIChild);
        Child->SetBounds(10, 10, 150, 100);
        Child->Show();
        Pump();
        Child->SetBounds(330, 200, 160, 110);
        Pump();
        HWND Client = Parent->ClientHandle();
        SCROLLINFO Horz{};
        Horz.cbSize = sizeof(Horz);
        Horz.fMask = SIF_RANGE;
        SCROLLINFO Vert = Horz;
        GetScrollInfo(Client, SB_HORZ, &Horz);
        GetScrollInfo(Client, SB_VERT, &Vert);
        const TBars Bars{GetWindowLongPtrA(Client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), Horz.nMax, Vert.nMax};
        Child->Free();
        return Bars;
    };
    auto* Plain = MakeForm<TForm>(400, 300, 60, 60);
    Plain->SetFormStyle(fsMDIForm);
    Plain->Show();
    const TBars PlainBars = BarsWithChildBeyond(Plain);
    Plain->Free();
    TMDIFixture Fixture(skinprint::ScrollBarSections());
    const TBars SkinnedBars = BarsWithChildBeyond(Fixture.Parent);
    EXPECT_TRUE(SkinnedBars == PlainBars) << "skinned style " << SkinnedBars.Style << ", plain " << PlainBars.Style;
}

namespace {
// Caption button images of every kind, so that each of the maximised child's three buttons
// on the parent's line has cells of its own.
const char* const MDIButtonImages =
    "BICONMIN=@0000,0000,0060,0018,3,0\nBICONMAX=@0000,0000,0060,0018,3,0\nSICONNORM=@0000,0000,0060,0018,3,0\n";

// A parent with a menu line and one child, maximised and skinned, in front.
TFrameForm* MaximisedChildInFront(TMDIFixture& Fixture, bool Mirrored)
{
    Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
    TFrameForm* Child = Fixture.AddChild("Child");
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Application->ProcessMessages();
    Fixture.AttachSkin(Child);
    HWND Wnd = Fixture.Parent->Handle();
    EXPECT_TRUE(BringToFront(Wnd));
    if (Mirrored)
        LayOutWindowRightToLeft(Wnd);
    Pump();
    return Child;
}

// The screen's pixels of a part of a window, in window coordinates.
std::vector<uint32_t> ShownPart(HWND Wnd, const TRect& Part)
{
    const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
    std::vector<uint32_t> Seen;
    for (int Y = Part.Top; Y < Part.Bottom; ++Y)
        for (int X = Part.Left; X < Part.Right; ++X)
            Seen.push_back(Shown.At(X, Y));
    return Seen;
}
}  // namespace

// A minimised child's window is wider than the form it stands for: the screen shows the skin's
// image of all of it, and every print of the child and of the parent and a fade's picture of
// the parent show what the screen shows, in either layout.
TEST(MDIForm, AMinimisedChildShowsItsWholeSkinnedCaptionOnTheScreenInEveryPrintAndInAFade)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMDIFixture Fixture(MDIButtonImages + skinprint::ScrollBarSections());
        BringToFront(Fixture.Parent->Handle());
        Fixture.AddChild("First");
        TFrameForm* Child = Fixture.AddChild("Second");
        Child->Carried.push_back(SC_MINIMIZE);
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (Mirrored)
            LayOutWindowRightToLeft(Fixture.Parent->Handle());
        Pump();
        const HWND Wnd = Child->Handle();
        ASSERT_TRUE(IsIconic(Wnd));
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
        ASSERT_GT(Shown.Width, Child->Width());
        TCanvas* Image = Child->Provider->SkinData()->CacheBmp->Canvas();
        HRGN Shape = CopyWindowRegion(Wnd, IsMirroredWindow(Wnd), Shown.Width);
        ASSERT_NE(Shape, nullptr);
        int Differing = 0;
        std::string First;
        for (int Y = 0; Y < Shown.Height; ++Y)
            for (int X = 0; X < Shown.Width; ++X)
                if (PtInRegion(Shape, X, Y) && Shown.At(X, Y) != PixelOf(static_cast<COLORREF>(Image->Pixels(X, Y))) &&
                    Differing++ == 0)
                    First = " the first at (" + std::to_string(X) + ", " + std::to_string(Y) + ")";
        DeleteObject(Shape);
        EXPECT_EQ(Differing, 0) << "pixels of " << Shown.Width * Shown.Height << " differ from the skin's image;"
                                << First;
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
        EXPECT_EQ(PrintsDifferFromScreen(Fixture.Parent->Handle()), "");
        EXPECT_EQ(skinprint::FadePrintDiffers(Fixture.Parent), "");
    }
}

// The maximised child's buttons on the parent's line follow the real pointer: hot under it,
// pressed while held there, acting on the child when let go there; a press that ends
// without its release there acts on nothing and leaves the button unpressed. The screen
// shows each look as the print does.
TEST(MDIForm, TheMaximisedChildsButtonsFollowTheRealPointerInEitherLayout)
{
    const struct {
        const char* Name;
        int Code;
        std::vector<uintptr_t> Recorded;  // the child records these commands instead of acting on them
        bool ZoomedAfter;
    } Cases[] = {
        {"close", HTMDICLOSE, {SC_CLOSE}, true},
        {"minimise", HTMDIMINIMIZE, {SC_MINIMIZE}, true},
        {"restore", HTMDIRESTORE, {}, false},
    };
    TSecondWindow Second;
    for (const bool Mirrored : {false, true})
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Mirrored ? ", right to left" : ", left to right"));
            TMDIFixture Fixture(MDIButtonImages);
            TFrameForm* Child = MaximisedChildInFront(Fixture, Mirrored);
            TkSkinProvider* Provider = Fixture.Parent->Provider;
            ASSERT_TRUE(Provider->MDIButtonsShown());
            HWND Wnd = Fixture.Parent->Handle();
            const TRect B = Provider->CaptionButton(Case.Code)->Bounds;
            const TPoint Centre = TFrameFixture::Centre(B);
            const POINT On = FramePointToClient(Wnd, {Centre.X, Centre.Y});
            // On the menu line, beside the three buttons (which stand at its left end when
            // laid out right to left).
            const POINT Off =
                FramePointToClient(Wnd, {Mirrored ? B.Right + 3 * B.Width() : B.Left - 3 * B.Width(), Centre.Y});
            Child->SysCommands.clear();
            const std::vector<uint32_t> Plain = ShownPart(Wnd, B);

            RestAt(Wnd, On);
            EXPECT_EQ(Provider->CaptionButton(Case.Code)->Look, 1);
            const std::vector<uint32_t> Hot = ShownPart(Wnd, B);
            EXPECT_NE(Hot, Plain);
            EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");

            // Every way a press ends, on one button; the others slide off.
            const bool EveryEnd = !Mirrored && Case.Code == HTMDICLOSE;
            for (const TPressEnd How : EveryEnd
                                           ? std::vector<TPressEnd>(std::begin(AllPressEnds), std::end(AllPressEnds))
                                           : std::vector<TPressEnd>{TPressEnd::SlidOff}) {
                SCOPED_TRACE(PressEndName(How));
                ASSERT_TRUE(BringToFront(Wnd));
                Second.PressAndEnd(How, Wnd, On, Off);
                EXPECT_TRUE(Child->SysCommands.empty());
                EXPECT_TRUE(IsZoomed(Child->Handle()));
                EXPECT_NE(Provider->CaptionButton(Case.Code)->Look, 2);
            }
            ASSERT_TRUE(BringToFront(Wnd));
            RestAt(Wnd, Off);
            EXPECT_EQ(ShownPart(Wnd, B), Plain);
            EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");

            PressAt(Wnd, On);
            EXPECT_EQ(Provider->CaptionButton(Case.Code)->Look, 2);
            EXPECT_NE(ShownPart(Wnd, B), Hot);
            EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
            ReleaseButton();
            TakeThePointer();
            EXPECT_EQ(Child->SysCommands, Case.Recorded);
            EXPECT_EQ(IsZoomed(Child->Handle()) != 0, Case.ZoomedAfter);
            RestAway();
        }
}

// A maximised child's restore button on the parent's line shows GLOBALINFO's small normal
// image, else the parent section's normal image, in either layout and in every print.
TEST(MDIForm, TheMaximisedChildsRestoreButtonFallsBackToTheFormsNormalImage)
{
    const std::string Buttons = "BICONMIN=@0000,0000,0060,0018,3,0\nBICONMAX=@0000,0000,0060,0018,3,0\n";
    const std::string Glyph = "@0040,0000,0064,0008,3,0\n";
    const struct {
        const char* Name;
        std::string Global, Form;
    } Cases[] = {
        {"global small image", Buttons + "SICONNORM=" + Glyph, ""},
        {"form's normal image", Buttons, "BICONNORM=" + Glyph},
        {"neither", Buttons, ""},
    };
    for (const bool Mirrored : {false, true}) {
        std::vector<std::vector<uint32_t>> Shown;
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Mirrored ? ", right to left" : ", left to right"));
            TMDIFixture Fixture(Case.Global, Case.Form);
            MaximisedChildInFront(Fixture, Mirrored);
            TkSkinProvider* Provider = Fixture.Parent->Provider;
            ASSERT_TRUE(Provider->MDIButtonsShown());
            HWND Wnd = Fixture.Parent->Handle();
            Shown.push_back(ShownPart(Wnd, Provider->CaptionButton(HTMDIRESTORE)->Bounds));
            EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
        }
        EXPECT_EQ(Shown[0], Shown[1]);
        EXPECT_NE(Shown[0], Shown[2]);
    }
}

// With a maximised child the parent's caption names both, as the system writes it, and the
// skin writes that caption as it writes any form's.
TEST(MDIForm, AParentWithAMaximisedChildWritesBothNamesInItsCaption)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMDIFixture Fixture;
        MaximisedChildInFront(Fixture, Mirrored);
        HWND Wnd = Fixture.Parent->Handle();
        EXPECT_EQ(Fixture.Parent->Caption(), "Parent - [Child]");
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        const TRect Title{0, 0, Fixture.Parent->Width(), Provider->TitleBarHeight() + Provider->FrameThicknessY()};
        const std::vector<uint32_t> Shown = ShownPart(Wnd, Title);
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");

        // A form alike that is so named shows the same caption.
        auto* Alike = MakeForm<TFrameForm>(100, 100, 60, 60);
        Alike->SetBounds(60, 60, Fixture.Parent->Width(), Fixture.Parent->Height());
        Alike->SetCaption("Parent - [Child]");
        Alike->Show();
        ASSERT_TRUE(BringToFront(Alike->Handle()));
        if (Mirrored)
            LayOutWindowRightToLeft(Alike->Handle());
        Pump();
        EXPECT_EQ(ShownPart(Alike->Handle(), Title), Shown);
        Alike->Free();
    }
}

// The parent shows its client's border as its print does after the parent lost its
// activation to another window and took it back, with its child maximised or not.
TEST(MDIForm, TheClientsBorderStaysTheSkinsThroughAnActivationChange)
{
    TSecondWindow Second;
    for (const bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "the child maximised" : "the child as made");
        TMDIFixture Fixture;
        Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
        TFrameForm* Child = Fixture.AddChild("Child");
        if (Maximised)
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        HWND Wnd = Fixture.Parent->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        Pump();
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
        Second.TakeFocus();
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "") << "inactive";
        ASSERT_TRUE(BringToFront(Wnd));
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "") << "active again";
    }
}

// The close button on the parent's line closes the maximised child, which the program frees:
// the child left, if any, takes its place maximised, with the buttons on the line; with none
// left the line shows no buttons; either way the parent prints as the screen shows it.
TEST(MDIForm, AMaximisedChildFreedAtItsCloseLeavesTheParentAsItsPrintShowsIt)
{
    for (const bool Mirrored : {false, true})
        for (const bool OneLeft : {false, true}) {
            SCOPED_TRACE(std::string(Mirrored ? "right to left" : "left to right") +
                         (OneLeft ? ", one left" : ", none left"));
            TMDIFixture Fixture(MDIButtonImages);
            Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
            TFrameForm* First = OneLeft ? Fixture.AddChild("First") : nullptr;
            TFrameForm* Second = Fixture.AddChild("Second");
            SendMessageA(Second->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            HWND Wnd = Fixture.Parent->Handle();
            ASSERT_TRUE(BringToFront(Wnd));
            if (Mirrored)
                LayOutWindowRightToLeft(Wnd);
            Pump();
            TkSkinProvider* Provider = Fixture.Parent->Provider;
            ASSERT_TRUE(Provider->MDIButtonsShown());
            const TRect Close = Provider->CaptionButton(HTMDICLOSE)->Bounds;
            // A part of the line beside the buttons, which stand at its left end when laid out
            // right to left.
            const int Beside = Mirrored ? Close.Right + 3 * Close.Width() : Close.Left - 4 * Close.Width();
            const TRect Line{Beside, Close.Top, Beside + Close.Width(), Close.Bottom};
            const TPoint Centre = TFrameFixture::Centre(Close);
            ClickAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
            ASSERT_EQ(Second->SysCommands, std::vector<uintptr_t>{SC_CLOSE});
            // The program's close handler has the child freed.
            Fixture.Children.erase(std::find(Fixture.Children.begin(), Fixture.Children.end(), Second));
            bool Freed = false;
            Second->OnDestroy = [&](TObject*) { Freed = true; };
            Second->Release();
            ASSERT_TRUE(PumpUntil([&] { return Freed; }, 5000));
            RestAway();
            Pump();

            if (OneLeft) {
                EXPECT_EQ(Fixture.Parent->ActiveMDIChild(), First);
                EXPECT_TRUE(IsZoomed(First->Handle()));
                EXPECT_TRUE(Provider->MDIButtonsShown());
            } else {
                EXPECT_FALSE(Provider->MDIButtonsShown());
                EXPECT_EQ(ShownPart(Wnd, Close), ShownPart(Wnd, Line));
            }
            EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
        }
}

namespace {
// What a hand beside the program saw of the menu that a click opened.
struct TMenuSeen {
    HMENU Shown = nullptr;
    RECT Place{};
    bool Skinned = false;
};

INPUT KeyInput(WORD Vk, bool Up)
{
    INPUT In{};
    In.type = INPUT_KEYBOARD;
    In.ki.wVk = Vk;
    In.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    return In;
}

INPUT PointerInput(DWORD Flags, POINT Screen)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    In.mi.dx = MulDiv(Screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    In.mi.dy = MulDiv(Screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    return In;
}

// A real click at a screen point. The system's menu loop holds the thread, so a hand beside
// the program waits for the popup menu it opens, notes it and closes it with Esc.
TMenuSeen ClickIntoMenu(POINT Screen)
{
    const DWORD Looping = GetCurrentThreadId();
    std::atomic<bool> Done{false};
    TMenuSeen Seen;
    std::thread Hand([&] {
        HWND Popup = nullptr;
        const DWORD Limit = GetTickCount() + 3000;
        while (!(Popup && IsWindowVisible(Popup)) && GetTickCount() < Limit) {
            SwitchToThread();
            Popup = FindWindowA("#32768", nullptr);
        }
        if (Popup && IsWindowVisible(Popup)) {
            Seen.Shown = reinterpret_cast<HMENU>(SendMessageA(Popup, MN_GETHMENU, 0, 0));
            GetWindowRect(Popup, &Seen.Place);
            Seen.Skinned = SendMessageA(Popup, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
            // The popup, then the bar's item.
            for (int I = 0; I < 2; ++I) {
                INPUT Esc[] = {KeyInput(VK_ESCAPE, false), KeyInput(VK_ESCAPE, true)};
                SendInput(2, Esc, sizeof(INPUT));
            }
            GUITHREADINFO Info{};
            Info.cbSize = sizeof(Info);
            const DWORD Closing = GetTickCount() + 3000;
            while (GetGUIThreadInfo(Looping, &Info) && (Info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) &&
                   GetTickCount() < Closing)
                SwitchToThread();
        }
        Done = true;
    });
    INPUT Click[] = {PointerInput(0, Screen), PointerInput(MOUSEEVENTF_LEFTDOWN, Screen),
                     PointerInput(MOUSEEVENTF_LEFTUP, Screen)};
    SendInput(3, Click, sizeof(INPUT));
    PumpUntil([&] { return Done.load(); }, 10000);
    Hand.join();
    PumpWhatWaits();
    return Seen;
}

// The screen place of the pixels of Colour on the menu line of an MDI parent's window.
RECT ShownOnTheLine(HWND Wnd, const TkSkinProvider* Provider, COLORREF Colour)
{
    const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
    const int Top = Provider->TitleBarHeight() + Provider->FrameThicknessY();
    RECT Found{Shown.Width, Shown.Height, -1, -1};
    for (int Y = Top; Y < Top + Provider->MenuBarHeight(); ++Y)
        for (int X = 0; X < Shown.Width; ++X)
            if (Shown.At(X, Y) == PixelOf(Colour)) {
                Found = {std::min<LONG>(Found.left, X), std::min<LONG>(Found.top, Y),
                         std::max<LONG>(Found.right, X + 1), std::max<LONG>(Found.bottom, Y + 1)};
            }
    RECT Window{};
    GetWindowRect(Wnd, &Window);
    OffsetRect(&Found, Window.left, Window.top);
    return Found;
}
}  // namespace

// A real click on the maximised child's icon, drawn on the parent's menu line, opens the
// child's system menu below it, skinned, and the child acts on nothing; the line's own end
// covers the child's buttons while the menu is open. In a window laid out right to left the
// icon and the buttons stand where the system finds them: the icon at the line's right end,
// the buttons at its left end. Once the menu is closed the screen shows the line as its print
// does.
TEST(MDIForm, AClickOnTheMaximisedChildsIconOpensItsSystemMenuInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMDIFixture Fixture(MDIButtonImages);
        TFrameForm* Child = MaximisedChildInFront(Fixture, Mirrored);
        std::unique_ptr<TIcon, TObjectDeleter> Green(SolidIcon(clLime));
        Child->SetIcon(Green.get());
        TkSkinProvider* Provider = Fixture.Parent->Provider;
        HWND Wnd = Fixture.Parent->Handle();
        Provider->InvalidateNonClient();
        Pump();
        ASSERT_TRUE(Provider->MenuLine()->ChildIconShown());
        // The parent lets the system run its menu loop for the click.
        Fixture.Parent->Carried = {SC_MOUSEMENU};
        TRect CoveredAt;
        Fixture.Parent->OnOwnMessage = [&](const TMessage& Message) {
            if (Message.Msg == WM_INITMENUPOPUP && MenuCoverForm)
                CoveredAt = MenuCoverForm->BoundsRect();
        };
        RECT Window{};
        GetWindowRect(Wnd, &Window);
        const RECT Icon = ShownOnTheLine(Wnd, Provider, clLime);
        ASSERT_LT(Icon.left, Icon.right);
        const int Middle = (Window.left + Window.right) / 2;
        EXPECT_EQ(Icon.left > Middle, Mirrored) << "the icon's end of the line";
        const TRect Close = Provider->CaptionButton(HTMDICLOSE)->Bounds;
        EXPECT_EQ(Window.left + Close.Left < Middle, Mirrored) << "the buttons' end of the line";

        const TMenuSeen Seen = ClickIntoMenu({(Icon.left + Icon.right) / 2, (Icon.top + Icon.bottom) / 2});
        EXPECT_EQ(Seen.Shown, GetSystemMenu(Child->Handle(), FALSE));
        EXPECT_TRUE(Seen.Skinned);
        EXPECT_GE(Seen.Place.top, Icon.bottom);
        EXPECT_TRUE(Child->SysCommands.empty());
        EXPECT_TRUE(IsZoomed(Child->Handle()));
        // The cover lay over the child's buttons.
        TRect CloseOnScreen = Close;
        OffsetRect(CloseOnScreen, Window.left, Window.top);
        EXPECT_LE(CoveredAt.Left, CloseOnScreen.Left);
        EXPECT_GE(CoveredAt.Right, CloseOnScreen.Right);
        RestAway();
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

// The form's window made again takes its client window with it; the new client shows the
// skin as the first one did, and prints as it shows.
TEST(MDIForm, AParentWhoseWindowIsMadeAgainSkinsItsNewClient)
{
    TMDIFixture Fixture;
    TkSkinProvider* Provider = Fixture.Parent->Provider;
    HWND Wnd = Fixture.Parent->Handle();
    auto ClientShowsTheSkin = [&] {
        const TRect Area = Provider->MDIAreaRect();
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
        return Shown.At((Area.Left + Area.Right) / 2, (Area.Top + Area.Bottom) / 2) == PixelOf(skinframe::MDIAreaColor);
    };
    ASSERT_TRUE(BringToFront(Wnd));
    ASSERT_TRUE(ClientShowsTheSkin());
    const HWND FirstClient = Fixture.Client();

    Fixture.Parent->RecreateWnd();
    Fixture.Parent->HandleNeeded();
    Wnd = Fixture.Parent->Handle();
    ASSERT_TRUE(BringToFront(Wnd));
    Pump();

    ASSERT_NE(Fixture.Client(), FirstClient);
    ASSERT_NE(Provider->MDIForm(), nullptr);
    TskMDIWnd* Subclass = Provider->MDIForm()->ClientSubclass();
    ASSERT_NE(Subclass, nullptr);
    EXPECT_EQ(GetWndSubclass(Fixture.Client()), Subclass);
    EXPECT_TRUE(ClientShowsTheSkin());
    EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
}

// The client's edge beside a maximised child is the skin's on the screen, as in a print,
// after the client's frame is painted again.
TEST(MDIForm, TheClientsEdgeBesideAMaximisedChildShowsAsItsPrintDoes)
{
    const struct {
        const char* Name;
        std::function<void(TMDIFixture&)> Change;
    } Cases[] = {
        {"the skin off and on",
         [](TMDIFixture& Fixture) {
             Fixture.Skin.Manager->SetActive(false);
             Pump();
             Fixture.Skin.Manager->SetActive(true);
         }},
        {"the parent made smaller", [](TMDIFixture& Fixture) { Fixture.Parent->SetBounds(60, 60, 380, 280); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMDIFixture Fixture(MDIButtonImages);
        Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
        TFrameForm* Child = Fixture.AddChild("Child");
        SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        HWND Wnd = Fixture.Parent->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        Pump();
        ASSERT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
        Case.Change(Fixture);
        Pump();
        ASSERT_TRUE(IsZoomed(Child->Handle()));
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

// A parent made larger shows the skin in the whole of its grown client, as a print does,
// with its child maximised or not.
TEST(MDIForm, AParentMadeLargerShowsTheSkinInItsWholeClient)
{
    for (const bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "the child maximised" : "the child as made");
        TMDIFixture Fixture;
        TFrameForm* Child = Fixture.AddChild("Child");
        if (Maximised)
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        HWND Wnd = Fixture.Parent->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        Pump();
        ASSERT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
        Fixture.Parent->SetBounds(60, 60, 460, 340);
        Pump();
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

// The parent's window made again takes its children back into its new client, as made or
// maximised (the parent's line then shows the child's buttons again), and prints as the screen
// shows it.
TEST(MDIForm, AParentWhoseWindowIsMadeAgainTakesItsChildrenBack)
{
    for (const bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "the active child maximised" : "the children as made");
        TMDIFixture Fixture(MDIButtonImages);
        Fixture.GiveMenu(Fixture.Parent, {{"File", 0}});
        Fixture.AddChild("First");
        TFrameForm* Second = Fixture.AddChild("Second");
        // Side by side: where a skinned child's cut corner lies over another child, its print
        // differs from the screen by a pixel or two, made again or not.
        Second->SetBounds(190, 10, 150, 100);
        if (Maximised)
            SendMessageA(Second->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        HWND Wnd = Fixture.Parent->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        Pump();
        ASSERT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");

        Fixture.Parent->RecreateWnd();
        Wnd = Fixture.Parent->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        Pump();

        EXPECT_EQ(Fixture.Parent->MDIChildCount(), 2);
        EXPECT_EQ(Fixture.Parent->ActiveMDIChild(), Second);
        EXPECT_EQ(IsZoomed(Second->Handle()) != 0, Maximised);
        EXPECT_EQ(Fixture.Parent->Provider->MDIButtonsShown(), Maximised);
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

// A skinned MDI parent whose skin goes while shown, with a menu and children normal,
// minimised, maximised or beyond its client, in either layout, shows and prints as one made
// without the skin: its frame, menu line (with the maximised child's buttons), client edge,
// client scroll bars and the children's frames; given the skin again, it shows and prints as
// one made under it, also once its maximised child is restored over the others.
TEST(MDIForm, AParentWhoseSkinGoesLooksAsOneMadeWithoutItAndAsOneMadeUnderItWhenItComesBack)
{
    struct TLook {
        TPixels Screen;
        TPixels Print;
        std::vector<LONG_PTR> Styles;
    };
    const auto LookOf = [](TForm* Parent, const std::vector<TFrameForm*>& Children) {
        ([&] { ASSERT_TRUE(BringToFront(Parent->Handle())); })();
        Pump();
        TLook Look{ScreenPixels(Parent->Handle(), TPrintArea::Window),
                   PrintedPixels(Parent->Handle(), TPrintRoute::Print),
                   {}};
        // Outside the window's region the screen shows what lies behind: left out.
        HRGN Shape = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(Parent->Handle(), Shape) != ERROR)
            for (int Y = 0; Y < Look.Screen.Height; ++Y)
                for (int X = 0; X < Look.Screen.Width; ++X)
                    if (!PtInRegion(Shape, X, Y))
                        Look.Screen.Bits[static_cast<size_t>(Y) * Look.Screen.Width + X] = 0;
        DeleteObject(Shape);
        std::vector<HWND> Windows{Parent->Handle(), Parent->ClientHandle()};
        for (TFrameForm* Child : Children)
            Windows.push_back(Child->Handle());
        for (HWND Wnd : Windows)
            for (int Index : {GWL_STYLE, GWL_EXSTYLE})
                Look.Styles.push_back(GetWindowLongPtrA(Wnd, Index));
        HRGN Region = CreateRectRgn(0, 0, 0, 0);
        for (HWND Wnd : Windows)
            Look.Styles.push_back(GetWindowRgn(Wnd, Region));
        DeleteObject(Region);
        for (int Bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO Info{};
            Info.cbSize = sizeof(Info);
            Info.fMask = SIF_ALL;
            GetScrollInfo(Parent->ClientHandle(), Bar, &Info);
            Look.Styles.insert(Look.Styles.end(), {Info.nMin, Info.nMax, static_cast<LONG_PTR>(Info.nPage), Info.nPos});
        }
        return Look;
    };
    const auto Differs = [](const TLook& Own, const TLook& Other) {
        std::string Out = PixelsDiffer(Own.Screen, Other.Screen) + " | " + PixelsDiffer(Own.Print, Other.Print);
        for (size_t I = 0; I < Own.Styles.size(); ++I)
            if (Own.Styles[I] != Other.Styles[I])
                Out += " | style " + std::to_string(I) + ": " + std::to_string(Own.Styles[I]) + " vs " +
                       std::to_string(Other.Styles[I]);
        return Out;
    };
    struct TChild {
        TRect Bounds;
        WPARAM Command;  // 0, SC_MINIMIZE or SC_MAXIMIZE
    };
    const struct {
        const char* Name;
        std::vector<TChild> Children;
    } Arrangements[] = {
        {"a child as made", {{Rect(10, 10, 160, 110), 0}}},
        {"a child maximised", {{Rect(10, 10, 160, 110), SC_MAXIMIZE}}},
        {"children normal, minimised and maximised",
         {{Rect(10, 10, 160, 110), 0}, {Rect(40, 30, 190, 130), SC_MINIMIZE}, {Rect(70, 50, 220, 150), SC_MAXIMIZE}}},
        {"a child beyond the client", {{Rect(330, 200, 480, 300), 0}}},
        {"a child beyond the client and one minimised",
         {{Rect(330, 200, 480, 300), 0}, {Rect(40, 30, 190, 130), SC_MINIMIZE}}},
    };
    for (const auto& Arrangement : Arrangements)
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Arrangement.Name) + (Mirrored ? ", right to left" : ", left to right"));
            TMDIFixture Fixture(MDIButtonImages + skinprint::ScrollBarSections());
            const auto MakeSet = [&](TFrameForm*& Parent, std::vector<TFrameForm*>& Children) {
                Parent = MakeForm<TFrameForm>(400, 300, 60, 60);
                Parent->SetFormStyle(fsMDIForm);
                Parent->SetCaption("Parent");
                Fixture.GiveMenu(Parent, {{"File", 0}});
                Parent->Show();
                Children.clear();
                for (const TChild& Made : Arrangement.Children) {
                    auto* Child = New<TFrameForm>(Application);
                    Child->SetFormStyle(fsMDIChild);
                    Child->SetCaption("Child " + std::to_string(Children.size() + 1));
                    Child->SetBounds(Made.Bounds.Left, Made.Bounds.Top, Made.Bounds.Width(), Made.Bounds.Height());
                    Child->Carried.push_back(SC_MINIMIZE);
                    Child->Show();
                    if (Made.Command)
                        SendMessageA(Child->Handle(), WM_SYSCOMMAND, Made.Command, 0);
                    Children.push_back(Child);
                    Pump();
                }
                if (Mirrored)
                    LayOutWindowRightToLeft(Parent->Handle());
                Pump();
            };
            const auto FreeSet = [](TFrameForm* Parent, const std::vector<TFrameForm*>& Children) {
                for (TFrameForm* Child : Children)
                    Child->Free();
                Parent->Free();
            };
            Fixture.Parent->Free();
            Fixture.Parent = nullptr;
            TFrameForm* Parent = nullptr;
            std::vector<TFrameForm*> Children;
            MakeSet(Parent, Children);
            LookOf(Parent, Children);
            Fixture.Skin.Manager->SetActive(false);
            Pump();
            const TLook Removed = LookOf(Parent, Children);
            TFrameForm* TwinParent = nullptr;
            std::vector<TFrameForm*> TwinChildren;
            MakeSet(TwinParent, TwinChildren);
            EXPECT_EQ(Differs(Removed, LookOf(TwinParent, TwinChildren)), " | ") << "the skin removed";
            FreeSet(TwinParent, TwinChildren);
            Fixture.Skin.Manager->SetActive(true);
            Pump();
            const TLook Again = LookOf(Parent, Children);
            MakeSet(TwinParent, TwinChildren);
            const TLook Skinned = LookOf(TwinParent, TwinChildren);
            // In the same place: outside the skin's region both show what lies behind.
            EXPECT_EQ(PixelsDiffer(Again.Screen, Skinned.Screen), "") << "the skin given again";
            EXPECT_EQ(PixelsDiffer(Again.Print, Skinned.Print), "") << "the skin given again";
            EXPECT_EQ(Again.Styles, Skinned.Styles) << "the skin given again";
            // The children the maximised one hid show again as those of the parent made under it.
            for (size_t I = 0; I < Children.size(); ++I)
                if (Arrangement.Children[I].Command == SC_MAXIMIZE) {
                    SendMessageA(Children[I]->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
                    SendMessageA(TwinChildren[I]->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
                    const TLook Restored = LookOf(Parent, Children);
                    const TLook SkinnedRestored = LookOf(TwinParent, TwinChildren);
                    EXPECT_EQ(PixelsDiffer(Restored.Print, SkinnedRestored.Print), "")
                        << "the maximised child restored";
                    EXPECT_EQ(Restored.Styles, SkinnedRestored.Styles) << "the maximised child restored";
                }
            FreeSet(TwinParent, TwinChildren);
            FreeSet(Parent, Children);
        }
}
