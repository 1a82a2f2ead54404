// The main-menu line of a skinned form: how many lines its items take, what the window
// image shows of it, and the client area below it.
#include "Components/skins/engine/kSkinMenuLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/TestSkinFolder.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {
constexpr TColor LineColor = RGB(40, 140, 60);
constexpr TColor ItemColor = RGB(220, 40, 40);
constexpr TColor HotItemColor = RGB(250, 220, 20);
constexpr TColor MenuItemColor = RGB(90, 100, 180);
constexpr TColor HotMenuItemColor = RGB(160, 200, 240);
constexpr int ItemWidth = 60;

std::string MenuLineSkinText()
{
    const std::string Line = std::to_string(LineColor);
    return "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\n"
           "[FORM]\nCOLOR=13160136\nHOTCOLOR=13160136\n"
           "BORDERSMASK=^0000,0000,0036,0024,0004,0004,0004,0004,3,1,1,0\n"
           "[FORMTITLE]\nCOLOR=9846302\nHOTCOLOR=9846302\n"
           "[MENULINE]\nCOLOR=" +
           Line + "\nHOTCOLOR=" + Line + "\nTRANSPARENCY=0\n" + "[MENUITEM]\nCOLOR=" + std::to_string(MenuItemColor) +
           "\nHOTCOLOR=" + std::to_string(HotMenuItemColor) + "\nFONTCOLOR=0\nHOTFONTCOLOR=16777215\nTRANSPARENCY=0\n";
}

// A skinned form whose main menu has Count top items. With handlers of the test's own they
// are ItemWidth wide and drawn in ItemColor (HotItemColor when selected), each drawing
// recorded; otherwise they have none.
struct TMenuLineFixture {
    explicit TMenuLineFixture(int Count, bool OwnHandlers = true) : Manager(New<TkSkinManager>(nullptr))
    {
        skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
        const std::string Text = MenuLineSkinText();
        Skins.AddFolder("Line", {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                 {"Master.bmp", testskin::BitmapFile(Master.get(), Skins.Scratch())}});
        Manager->SetSkinDirectory(Skins.Root);
        // The skin's top-line painter replaces a main menu's own handlers; without skinned
        // popups the menu keeps the test's.
        if (OwnHandlers)
            Manager->SetSkinnedPopups(false);
        Form = MakeForm<TForm>(320, 200);
        Provider = New<TkSkinProvider>(Form);
        Menu = New<TMainMenu>(Form);
        for (int I = 0; I < Count; ++I) {
            auto* Item = New<TMenuItem>(Form);
            Item->SetCaption("Item" + std::to_string(I));
            Menu->Items()->Add(Item);
            if (!OwnHandlers)
                continue;
            Item->OnMeasureItem = [](TObject*, TCanvas*, int& Width, int& Height) {
                Width = ItemWidth;
                Height = GetSystemMetrics(SM_CYMENU) - 1;
            };
            Item->OnAdvancedDrawItem = [this](TObject* Sender, TCanvas* Canvas, TRect R, TOwnerDrawState State) {
                Drawn.push_back({static_cast<TMenuItem*>(Sender), R, State});
                FillDC(Canvas->Handle(), R, State.Contains(odSelected) ? HotItemColor : ItemColor);
            };
        }
        Form->SetMenu(Menu);
        Form->HandleNeeded();
        Manager->SetSkinName("Line");
        Form->Show();
        Application->ProcessMessages();
    }
    ~TMenuLineFixture()
    {
        FreeObject(Form);
        Manager->Free();
    }
    TBitmap* Image() const { return Provider->SkinData()->CacheBmp.get(); }
    // The skin is refreshed: the window image and the menu line are made again.
    void Refresh() const
    {
        SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), reinterpret_cast<LPARAM>(Manager));
        Application->ProcessMessages();
    }
    // The place of the Index-th top item in the form's menu bar, in window coordinates.
    TRect ItemPlace(int Index) const
    {
        RECT Window;
        RECT R{};
        GetWindowRect(Form->Handle(), &Window);
        GetMenuItemRect(Form->Handle(), Menu->Handle(), static_cast<UINT>(Index), &R);
        return Rect(R.left - Window.left, R.top - Window.top, R.right - Window.left, R.bottom - Window.top);
    }
    int LineTop() const { return Provider->FrameThicknessY() + Provider->TitleBarHeight(); }
    TColor OnScreen(int X, int Y) const
    {
        // What was drawn on the window reaches the screen once messages are served.
        Application->ProcessMessages();
        RECT Window;
        GetWindowRect(Form->Handle(), &Window);
        HDC Screen = GetDC(nullptr);
        const auto Color = static_cast<TColor>(GetPixel(Screen, Window.left + X, Window.top + Y));
        ReleaseDC(nullptr, Screen);
        return Color;
    }
    // The colours the screen shows along row Y of the window, from Left up to Right.
    std::vector<uint32_t> RowOnScreen(int Left, int Right, int Y) const
    {
        std::vector<uint32_t> Pixels;
        for (int X = Left; X < Right; ++X)
            Pixels.push_back(static_cast<uint32_t>(OnScreen(X, Y)));
        return Pixels;
    }

    struct TDrawing {
        TMenuItem* Item;
        TRect R;
        TOwnerDrawState State;
    };
    testskin::TSkinFolder Skins;
    TkSkinManager* Manager;
    TForm* Form;
    TkSkinProvider* Provider;
    TMainMenu* Menu;
    std::vector<TDrawing> Drawn;
};

HRESULT WINAPI ComposingDesktop(BOOL* Enabled)
{
    *Enabled = TRUE;
    return S_OK;
}

HRESULT WINAPI PlainDesktop(BOOL* Enabled)
{
    *Enabled = FALSE;
    return S_OK;
}

// The folder of the test program, where pictures for people are left.
std::string ProgramFolder()
{
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    const std::string Program(Path);
    return Program.substr(0, Program.find_last_of('\\') + 1);
}

// What the screen shows at a point of a window's frame.
TColor ScreenPixelOfWindow(HWND Wnd, POINT FramePoint)
{
    RECT Window;
    GetWindowRect(Wnd, &Window);
    HDC Screen = GetDC(nullptr);
    const auto Color = static_cast<TColor>(GetPixel(Screen, Window.left + FramePoint.x, Window.top + FramePoint.y));
    ReleaseDC(nullptr, Screen);
    return Color;
}

// Looks once at the screen while a menu opened from the bar waits for the user, then
// closes the menu.
std::function<void()> OpenMenuLook;
HHOOK OpenMenuHook = nullptr;

LRESULT CALLBACK LookWhileMenuWaits(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (Code >= 0 && Sent->message == WM_ENTERIDLE && Sent->wParam == MSGF_MENU && OpenMenuLook) {
        OpenMenuLook();
        OpenMenuLook = nullptr;
        EndMenu();
    }
    return CallNextHookEx(OpenMenuHook, Code, WParam, LParam);
}

// The top item at Place (from the window's top left corner on the screen) clicked with the
// real pointer: what the screen shows at a point of the window while the menu it opened
// waits for the user.
TColor ShownWhileOpenedWithThePointer(HWND Wnd, const TRect& Place, POINT Seen)
{
    TColor WhileOpen = clNone;
    OpenMenuLook = [&] { WhileOpen = ScreenPixelOfWindow(Wnd, Seen); };
    OpenMenuHook = SetWindowsHookExA(WH_CALLWNDPROC, LookWhileMenuWaits, nullptr, GetCurrentThreadId());
    // Taken from the screen, as a mirrored window counts its client from its right edge.
    RECT Window;
    GetWindowRect(Wnd, &Window);
    POINT At{Window.left + Place.Left + Place.Width() / 2, Window.top + Place.Top + Place.Height() / 2};
    ScreenToClient(Wnd, &At);
    ClickAt(Wnd, At);
    IdleUntil([] { return !OpenMenuLook; }, 5000);
    UnhookWindowsHookEx(OpenMenuHook);
    OpenMenuLook = nullptr;
    TakeThePointer();
    return WhileOpen;
}
}  // namespace

TEST(SkinMenuLine, ItemsWrapToANewLineWhenTheyWouldEndBeyondTheLimit)
{
    const struct {
        std::vector<int> Widths;
        int Lines;
    } Cases[] = {
        {{}, 1},
        {{60}, 1},
        {{60, 60, 60, 60}, 1},     // 4 + 240 ends exactly at the limit
        {{60, 60, 60, 60, 1}, 2},  // one pixel more
        {{100, 100, 100, 100}, 2},
        {{100, 100, 100, 100, 100, 100, 100}, 4},
        {{300}, 1},  // an item wider than the room still starts its line
        {{300, 300}, 2},
        {{60, 300, 60}, 3},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(::testing::PrintToString(Case.Widths));
        EXPECT_EQ(MenuBarLinesFor(Case.Widths, 4, 244), Case.Lines);
    }
}

TEST(SkinMenuLine, AnIndentedFirstLineWrapsSooner)
{
    EXPECT_EQ(MenuBarLinesFor({60, 60, 60, 60}, 4, 244, 0), 1);
    EXPECT_EQ(MenuBarLinesFor({60, 60, 60, 60}, 4, 244, 18), 2);
    EXPECT_EQ(MenuBarLinesFor({60, 60, 60, 60, 60, 60, 60}, 4, 244, 18), 2);
}

TEST(SkinMenuLine, TheWindowImageShowsTheLineSectionWithEachItemAtItsPlace)
{
    TMenuLineFixture Fixture(2);
    TkSkinProvider* Provider = Fixture.Provider;
    ASSERT_TRUE(Provider->SkinData()->Skinned(true));
    ASSERT_TRUE(Provider->HasMenuBar());
    EXPECT_EQ(Provider->MenuBarHeight(), GetSystemMetrics(SM_CYMENU) - 1);
    EXPECT_EQ(Provider->MenuBarLines(), 1);
    TBitmap* Image = Fixture.Image();
    ASSERT_NE(Image, nullptr);

    // Each item was drawn into the image at its place in the bar, without accelerators.
    std::vector<TRect> Places(2);
    for (const auto& Drawing : Fixture.Drawn)
        if (Drawing.State.Contains(odReserved1)) {
            EXPECT_TRUE(Drawing.State.Contains(odNoAccel));
            Places[static_cast<size_t>(Fixture.Menu->Items()->IndexOf(Drawing.Item))] = Drawing.R;
        }
    const int Mid = Fixture.LineTop() + Provider->MenuBarHeight() / 2;
    for (const TRect& R : Places) {
        // The bar may add room of its own around the measured width.
        EXPECT_GE(R.Width(), ItemWidth);
        EXPECT_GE(R.Top, Fixture.LineTop());
        EXPECT_EQ(Image->Canvas()->Pixels(R.Left + 5, Mid), ItemColor);
    }
    // Right of the items the line's section shows; the bare band keeps it everywhere.
    const int Free = Places.back().Right + 20;
    EXPECT_EQ(Image->Canvas()->Pixels(Free, Mid), LineColor);
    TBitmap* Band = Provider->MenuLine()->Image();
    EXPECT_EQ(Band->Width(), Provider->FormWidth());
    EXPECT_EQ(Band->Height(), Provider->MenuBarHeight());
    EXPECT_EQ(Band->Canvas()->Pixels(Places.front().Left + 5, Provider->MenuBarHeight() / 2), LineColor);
    // The screen shows the image.
    EXPECT_EQ(Fixture.OnScreen(Free, Mid), LineColor);
    EXPECT_EQ(Fixture.OnScreen(Places.front().Left + 5, Mid), ItemColor);

    // An item redrawn in another state reaches the image and the window.
    const TRect First = Places.front();
    Provider->RedrawMenuItem(Fixture.Menu->Items()->Items(0), First, TOwnerDrawState{odSelected});
    EXPECT_EQ(Image->Canvas()->Pixels(First.Left + 5, Mid), HotItemColor);
    EXPECT_EQ(Fixture.OnScreen(First.Left + 5, Mid), HotItemColor);
    // A loose item is not the menu line's.
    const size_t Before = Fixture.Drawn.size();
    auto* Loose = New<TMenuItem>(Fixture.Form);
    Loose->OnAdvancedDrawItem = Fixture.Menu->Items()->Items(0)->OnAdvancedDrawItem;
    Provider->RedrawMenuItem(Loose, First, TOwnerDrawState{});
    EXPECT_EQ(Fixture.Drawn.size(), Before);
}

TEST(SkinMenuLine, TheClientAreaStartsBelowEveryMenuLine)
{
    const struct {
        int Items;
        int Lines;
    } Cases[] = {{3, 1}, {7, 2}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Items);
        TMenuLineFixture Fixture(Case.Items);
        TkSkinProvider* Provider = Fixture.Provider;
        EXPECT_EQ(Provider->MenuBarLines(), Case.Lines);
        const int Bar = Case.Lines * Provider->MenuBarHeight();
        EXPECT_EQ(Provider->ClientOffsetY(), Fixture.LineTop() + Bar + 1);
        // The frame's left strip starts below the lines: the image's line colour is there.
        EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Fixture.Form->Width() - Provider->FrameThicknessX() - 8,
                                                    Fixture.LineTop() + Bar - 2),
                  LineColor);
    }
}

TEST(SkinMenuLine, TopItemsAreDrawnByTheSkinnedMenuPainterOverTheLine)
{
    TMenuLineFixture Fixture(3, false);
    TkSkinProvider* Provider = Fixture.Provider;
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    std::vector<std::pair<TRect, TkMenuItemType>> Events;
    Menus->OnDrawItem = [&](TObject*, TCanvas*, TRect R, TOwnerDrawState, TkMenuItemType Type) {
        Events.push_back({R, Type});
    };
    Fixture.Menu->Items()->Items(2)->SetEnabled(false);
    Menus->InitMainMenu(Fixture.Menu, true);
    Fixture.Refresh();

    std::vector<TRect> Places;
    for (int I = 0; I < 3; ++I)
        Places.push_back(Fixture.ItemPlace(I));
    ASSERT_GT(Places[0].Width(), 0);
    TBitmap* Image = Fixture.Image();
    // A picture of the skinned menu line, for a person.
    const std::string Path = ProgramFolder() + "skinned-form-menu.bmp";
    Image->SaveToFile(Path);
    EXPECT_NE(GetFileAttributesA(Path.c_str()), INVALID_FILE_ATTRIBUTES);
    const auto Corner = [](const TRect& R) { return TPoint{R.Left + 1, R.Top + 1}; };
    EXPECT_EQ(Image->Canvas()->Pixels(Corner(Places[0]).X, Corner(Places[0]).Y), MenuItemColor);
    EXPECT_EQ(Image->Canvas()->Pixels(Corner(Places[1]).X, Corner(Places[1]).Y), MenuItemColor);
    // A disabled item is blended with the line: (item x 102 + line x 153 + 127) div 256.
    const auto Mix = [](int A, int B) { return (A * 102 + B * 153 + 127) / 256; };
    const TColor Blended =
        RGB(Mix(GetRValue(MenuItemColor), GetRValue(LineColor)), Mix(GetGValue(MenuItemColor), GetGValue(LineColor)),
            Mix(GetBValue(MenuItemColor), GetBValue(LineColor)));
    EXPECT_EQ(Image->Canvas()->Pixels(Corner(Places[2]).X, Corner(Places[2]).Y), Blended);
    // The event sees each item's whole rectangle.
    ASSERT_FALSE(Events.empty());
    for (const auto& [R, Type] : Events) {
        EXPECT_EQ(Type, smTopLine);
        EXPECT_EQ(R.Left, 0);
        EXPECT_EQ(R.Top, 0);
        EXPECT_GT(R.Width(), 0);
        EXPECT_EQ(R.Height(), Places[0].Height());
    }
    EXPECT_EQ(Events.front().first.Width(), Places[0].Width());

    // Hot while selected, and plain again from the bare line.
    Provider->RedrawMenuItem(Fixture.Menu->Items()->Items(0), Places[0], TOwnerDrawState{odSelected});
    EXPECT_EQ(Image->Canvas()->Pixels(Corner(Places[0]).X, Corner(Places[0]).Y), HotMenuItemColor);
    EXPECT_EQ(Fixture.OnScreen(Corner(Places[0]).X, Corner(Places[0]).Y), HotMenuItemColor);
    Provider->RedrawMenuItem(Fixture.Menu->Items()->Items(0), Places[0], TOwnerDrawState{});
    EXPECT_EQ(Image->Canvas()->Pixels(Corner(Places[0]).X, Corner(Places[0]).Y), MenuItemColor);
    Menus->OnDrawItem = nullptr;
    Menus->InitMainMenu(Fixture.Menu, false);
}

TEST(SkinMenuLine, WithDesktopCompositionTheLineGivesTheTopItemsTheSkinsHandlersFirst)
{
    for (auto Composition : {&PlainDesktop, &ComposingDesktop}) {
        const bool On = Composition == &ComposingDesktop;
        SCOPED_TRACE(On ? "composition on" : "composition off");
        SetDwmSupport({6, Composition});
        TMenuLineFixture Fixture(2, false);
        // Attaching the skin gave the top items its handlers; taken off again, only the
        // line's step for a composing desktop gives them back when the frame is painted.
        Fixture.Refresh();
        Fixture.Manager->SkinableMenus()->InitMainMenu(Fixture.Menu, false);
        Fixture.Provider->InvalidateNonClient();
        Fixture.Provider->SkinData()->BGChanged = true;
        Fixture.Provider->RenderNonClient();
        TMenuItem* First = Fixture.Menu->Items()->Items(0);
        EXPECT_EQ(static_cast<bool>(First->OnAdvancedDrawItem), On);
        EXPECT_EQ(static_cast<bool>(First->OnMeasureItem), On);
        EXPECT_EQ(Fixture.Menu->OwnerDraw(), On);
        if (On) {
            // The skin's painter drew them into the window image.
            const TRect Place = Fixture.ItemPlace(0);
            EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Place.Left + 1, Place.Top + 1), MenuItemColor);
            Fixture.Manager->SkinableMenus()->InitMainMenu(Fixture.Menu, false);
        }
    }
    ResetDwmSupport();
}

TEST(SkinMenuLine, AMaximisedChildsItemsAreDrawnOverTheMDIParentsLine)
{
    InstallMenuSupport();
    TMenuLineFixture Fixture(1, false);
    // The fixture's form, made again as an MDI parent, with a maximised child whose menu
    // has one disabled item.
    TForm* Parent = Fixture.Form;
    Parent->SetFormStyle(fsMDIForm);
    Parent->HandleNeeded();
    auto* Child = New<TForm>(Application);
    New<TkSkinProvider>(Child);
    Child->SetFormStyle(fsMDIChild);
    auto* ChildMenu = New<TMainMenu>(Child);
    auto* Edit = New<TMenuItem>(Child);
    Edit->SetCaption("Edit");
    Edit->SetGroupIndex(1);
    Edit->SetEnabled(false);
    ChildMenu->Items()->Add(Edit);
    Child->SetMenu(ChildMenu);
    Child->Show();
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Application->ProcessMessages();
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    Menus->InitMainMenu(Fixture.Menu, true);
    Menus->InitMainMenu(ChildMenu, true);
    TkSkinProvider* Provider = Fixture.Provider;
    ASSERT_EQ(MDIFormProvider, Provider);
    ASSERT_EQ(Provider->MenuLine()->MaximizedChild(), Child);
    Fixture.Refresh();

    // The parent's bar holds the child's system menu, the parent's item and the child's
    // merged item, in this order. The child's item is drawn where the bar has it (where a
    // click reaches it), blended with the parent's line: (item x 102 + line x 153 + 127)
    // div 256.
    ASSERT_EQ(Fixture.Menu->Merged(), ChildMenu);
    const TRect Place = Fixture.ItemPlace(2);
    const TRect Before = Fixture.ItemPlace(1);
    EXPECT_EQ(Place.Left, Before.Right);
    EXPECT_EQ(Before.Left, Provider->FrameThicknessX() + Provider->MenuLine()->ChildIconRoom());
    const int Left = Place.Left;
    const int Top = Fixture.LineTop();
    const auto Mix = [](int A, int B) { return (A * 102 + B * 153 + 127) / 256; };
    const TColor Blended =
        RGB(Mix(GetRValue(MenuItemColor), GetRValue(LineColor)), Mix(GetGValue(MenuItemColor), GetGValue(LineColor)),
            Mix(GetBValue(MenuItemColor), GetBValue(LineColor)));
    EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Left + 1, Top + 1), Blended);
    EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Left - 2, Top + 1), MenuItemColor);
    Menus->InitMainMenu(ChildMenu, false);
    Menus->InitMainMenu(Fixture.Menu, false);
    Child->Free();
}

TEST(SkinMenuLine, ATopItemsBitmapStandsThreePixelsInFromItsStartOrFromItsRightEnd)
{
    TMenuLineFixture Fixture(1, false);
    TkSkinProvider* Provider = Fixture.Provider;
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    TMenuItem* Item = Fixture.Menu->Items()->Items(0);
    std::unique_ptr<TBitmap, TObjectDeleter> Glyph(CreateBmp24(8, 8));
    FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 8, 8), clLime);
    Item->SetBitmap(Glyph.get());
    Menus->InitMainMenu(Fixture.Menu, true);
    Fixture.Refresh();
    const TRect Place = Fixture.ItemPlace(0);
    ASSERT_GT(Place.Width(), 30);
    const int Mid = Place.Top + Place.Height() / 2;
    TBitmap* Image = Fixture.Image();
    const struct {
        const char* Name;
        TBiDiMode Mode;
        int GlyphX;
        int ElsewhereX;
    } Cases[] = {
        {"left to right", bdLeftToRight, Place.Left + 3 + 4, Place.Right - 3 - 4},
        {"right to left", bdRightToLeft, Place.Right - 3 - 4, Place.Left + 3 + 4},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Fixture.Menu->SetBiDiMode(Case.Mode);
        Provider->RedrawMenuItem(Item, Place, TOwnerDrawState{});
        EXPECT_EQ(Image->Canvas()->Pixels(Case.GlyphX, Mid), clLime);
        EXPECT_NE(Image->Canvas()->Pixels(Case.ElsewhereX, Mid), clLime);
    }
    Menus->InitMainMenu(Fixture.Menu, false);
}

TEST(SkinMenuLine, ATopItemOpenedWithThePointerIsHotOnTheScreenAndPlainOnceClosedInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TMenuLineFixture Fixture(2, false);
        TMenuItem* File = Fixture.Menu->Items()->Items(0);
        auto* Open = New<TMenuItem>(Fixture.Form);
        Open->SetCaption("Open");
        File->Add(Open);
        HWND Wnd = Fixture.Form->Handle();
        if (Mirrored)
            LayOutWindowRightToLeft(Wnd);
        Fixture.Refresh();
        ASSERT_TRUE(BringToFront(Wnd));
        // The item stands where a click finds it; a bar laid out right to left may be
        // reported as if it ran left to right.
        TRect Place = Fixture.ItemPlace(0);
        ASSERT_GT(Place.Width(), 0);
        RECT Window;
        GetWindowRect(Wnd, &Window);
        const auto FoundAt = [&](const TRect& R) {
            const POINT Mid{Window.left + (R.Left + R.Right) / 2, Window.top + (R.Top + R.Bottom) / 2};
            return MenuItemFromPoint(Wnd, Fixture.Menu->Handle(), Mid);
        };
        if (FoundAt(Place) != 0)
            Place =
                Rect(Fixture.Form->Width() - Place.Right, Place.Top, Fixture.Form->Width() - Place.Left, Place.Bottom);
        ASSERT_EQ(FoundAt(Place), 0);
        const POINT Corner{Place.Left + 1, Place.Top + 1};
        EXPECT_EQ(ScreenPixelOfWindow(Wnd, Corner), MenuItemColor);
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");

        EXPECT_EQ(ShownWhileOpenedWithThePointer(Wnd, Place, Corner), HotMenuItemColor);
        EXPECT_EQ(ScreenPixelOfWindow(Wnd, Corner), MenuItemColor);
        EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Corner.x, Corner.y), MenuItemColor);
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

TEST(SkinMenuLine, ATopItemsImageStandsAsItsBitmapWouldAndADisabledItemsGlyphAtTheTop)
{
    TMenuLineFixture Fixture(1, false);
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    TMenuItem* Item = Fixture.Menu->Items()->Items(0);
    std::unique_ptr<TBitmap, TObjectDeleter> Glyph(CreateBmp24(8, 8));
    FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 8, 8), clLime);
    auto* Images = New<TImageList>(Fixture.Form);
    Images->SetSize(8, 8);
    Images->Add(Glyph.get(), nullptr);
    Menus->InitMainMenu(Fixture.Menu, true);
    Fixture.Refresh();
    const TRect Place = Fixture.ItemPlace(0);
    ASSERT_GT(Place.Width(), 30);
    ASSERT_GT(Place.Height(), 12);
    const int Mid = Place.Top + Place.Height() / 2;
    const auto Mix = [](int A, int B) { return (A * 102 + B * 153 + 127) / 256; };
    const TColor DimLime =
        RGB(Mix(0, GetRValue(LineColor)), Mix(255, GetGValue(LineColor)), Mix(0, GetBValue(LineColor)));
    const int Start = Place.Left + 3 + 4;
    const int End = Place.Right - 3 - 4;
    const struct {
        const char* Name;
        bool FromImages;
        bool Enabled;
        TBiDiMode Mode;
        TPoint Glyph;
        TColor Seen;
    } Cases[] = {
        {"image", true, true, bdLeftToRight, {Start, Mid}, clLime},
        {"image, right to left", true, true, bdRightToLeft, {End, Mid}, clLime},
        {"disabled bitmap", false, false, bdLeftToRight, {Start, Place.Top + 1}, DimLime},
        {"disabled image", true, false, bdLeftToRight, {Start, Place.Top + 1}, DimLime},
        {"disabled image, right to left", true, false, bdRightToLeft, {End, Place.Top + 1}, DimLime},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Item->SetBitmap(Case.FromImages ? nullptr : Glyph.get());
        Fixture.Menu->SetImages(Case.FromImages ? Images : nullptr);
        Item->SetImageIndex(Case.FromImages ? 0 : -1);
        Item->SetEnabled(Case.Enabled);
        Fixture.Menu->SetBiDiMode(Case.Mode);
        Fixture.Provider->RedrawMenuItem(Item, Place, TOwnerDrawState{});
        EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Case.Glyph.X, Case.Glyph.Y), Case.Seen);
        EXPECT_EQ(Fixture.OnScreen(Case.Glyph.X, Case.Glyph.Y), Case.Seen);
    }
    Menus->InitMainMenu(Fixture.Menu, false);
}

// A top item whose image list is freed while the line shows stands as it did before it had
// one: its place and the pixels of its row across it. The list is the menu's, or the one the
// top items take from their parent.
TEST(SkinMenuLine, ATopItemWhoseImagesListIsFreedWhileShownStandsAsWithoutIt)
{
    const struct {
        const char* Name;
        std::function<void(TMainMenu*, TCustomImageList*)> Give;
    } Cases[] = {
        {"the menu's images", [](TMainMenu* Menu, TCustomImageList* Images) { Menu->SetImages(Images); }},
        {"the top items' images",
         [](TMainMenu* Menu, TCustomImageList* Images) { Menu->Items()->SetSubMenuImages(Images); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMenuLineFixture Fixture(1, false);
        TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
        TMenuItem* Item = Fixture.Menu->Items()->Items(0);
        Menus->InitMainMenu(Fixture.Menu, true);
        Fixture.Refresh();
        const TRect Plain = Fixture.ItemPlace(0);
        ASSERT_GT(Plain.Width(), 30);
        const int Mid = Plain.Top + Plain.Height() / 2;
        const auto Row = [&] { return Fixture.RowOnScreen(Plain.Left, Plain.Right + 20, Mid); };
        const std::vector<uint32_t> PlainRow = Row();

        std::unique_ptr<TBitmap, TObjectDeleter> Glyph(CreateBmp24(8, 8));
        FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 8, 8), clLime);
        auto* Images = New<TImageList>(Fixture.Form);
        Images->SetSize(8, 8);
        Images->Add(Glyph.get(), nullptr);
        Item->SetImageIndex(0);
        Case.Give(Fixture.Menu, Images);
        Fixture.Refresh();
        ASSERT_EQ(Fixture.OnScreen(Plain.Left + 3 + 4, Mid), clLime);

        {
            TFreedMemoryWatch Watch;
            Images->Free();
            Application->ProcessMessages();
            Application->ProcessMessages();
        }
        const TRect Now = Fixture.ItemPlace(0);
        EXPECT_EQ(Now.Left, Plain.Left);
        EXPECT_EQ(Now.Right, Plain.Right);
        const std::vector<uint32_t> NowRow = Row();
        EXPECT_EQ(DifferingPixels(PlainRow, NowRow), 0) << "of " << PlainRow.size() << " pixels";
        Menus->InitMainMenu(Fixture.Menu, false);
    }
}

// A top item's image list given where it had none, or swapped for another (the old one freed
// or kept), while the line shows: the item shows the new glyph, at the place and with the
// pixels across its row that the line made anew gives.
TEST(SkinMenuLine, ATopItemWhoseImagesListIsGivenOrSwappedWhileShownShowsTheNewGlyph)
{
    const struct {
        const char* Name;
        bool HadOne;
        bool OldFreed;
    } Cases[] = {
        {"a list given", false, false},
        {"the list swapped", true, false},
        {"the list swapped, the old one freed", true, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMenuLineFixture Fixture(1, false);
        TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
        Fixture.Menu->Items()->Items(0)->SetImageIndex(0);
        Menus->InitMainMenu(Fixture.Menu, true);
        TImageList* First = Case.HadOne ? ColouredImages(Fixture.Form, 8, 8, {clLime}) : nullptr;
        Fixture.Menu->SetImages(First);
        Fixture.Refresh();
        {
            TFreedMemoryWatch Watch;
            Fixture.Menu->SetImages(ColouredImages(Fixture.Form, 8, 8, {clBlue}));
            if (Case.OldFreed)
                First->Free();
            Application->ProcessMessages();
            Application->ProcessMessages();
        }
        const TRect Place = Fixture.ItemPlace(0);
        ASSERT_GT(Place.Width(), 30);
        const int Mid = Place.Top + Place.Height() / 2;
        const auto Row = [&] { return Fixture.RowOnScreen(Place.Left, Place.Right + 20, Mid); };
        const std::vector<uint32_t> Shown = Row();
        EXPECT_EQ(Fixture.OnScreen(Place.Left + 3 + 4, Mid), clBlue);
        Fixture.Refresh();
        const TRect Anew = Fixture.ItemPlace(0);
        EXPECT_EQ(Place.Left, Anew.Left);
        EXPECT_EQ(Place.Right, Anew.Right);
        const std::vector<uint32_t> MadeAnew = Row();
        EXPECT_EQ(DifferingPixels(Shown, MadeAnew), 0) << "of " << Shown.size() << " pixels";
        Menus->InitMainMenu(Fixture.Menu, false);
    }
}

// A skinned form whose main menu is freed while it shows stands as one whose menu has nothing
// to show: no line, its frame and client where the line stood.
TEST(SkinMenuLine, AFormsMenuFreedWhileShownLeavesItAsAFormWithoutALine)
{
    const auto RowAcross = [](const TMenuLineFixture& Fixture, int Y) {
        return Fixture.RowOnScreen(0, Fixture.Form->Width(), Y);
    };
    std::vector<uint32_t> Without;
    int Y = 0;
    {
        TMenuLineFixture Twin(0, false);
        Twin.Refresh();
        Y = Twin.LineTop() + 3;
        Without = RowAcross(Twin, Y);
    }
    TMenuLineFixture Fixture(1, false);
    Fixture.Manager->SkinableMenus()->InitMainMenu(Fixture.Menu, true);
    Fixture.Refresh();
    ASSERT_EQ(Fixture.LineTop() + 3, Y);
    {
        TFreedMemoryWatch Watch;
        Fixture.Menu->Free();
        Application->ProcessMessages();
        Application->ProcessMessages();
    }
    EXPECT_EQ(Fixture.Form->Menu(), nullptr);
    const std::vector<uint32_t> Now = RowAcross(Fixture, Y);
    EXPECT_EQ(DifferingPixels(Without, Now), 0) << "of " << Without.size() << " pixels";
}

TEST(SkinMenuLine, ADefaultTopItemIsWrittenBold)
{
    TMenuLineFixture Fixture(1, false);
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    TMenuItem* Item = Fixture.Menu->Items()->Items(0);
    Menus->InitMainMenu(Fixture.Menu, true);
    Fixture.Refresh();
    const TRect Place = Fixture.ItemPlace(0);
    ASSERT_GT(Place.Width(), 0);
    const auto Ink = [&](TOwnerDrawState State) {
        Fixture.Provider->RedrawMenuItem(Item, Place, State);
        int Count = 0;
        for (int Y = Place.Top; Y < Place.Bottom; ++Y)
            for (int X = Place.Left; X < Place.Right; ++X)
                Count += Fixture.Image()->Canvas()->Pixels(X, Y) != MenuItemColor;
        return Count;
    };
    const int Plain = Ink(TOwnerDrawState{});
    EXPECT_GT(Plain, 0);
    EXPECT_GT(Ink(TOwnerDrawState{odDefault}), Plain);
    Menus->InitMainMenu(Fixture.Menu, false);
}

TEST(SkinMenuLine, TheMDIParentsAndTheMaximisedChildsTopItemsOpenedWithThePointerAreHotOnTheScreen)
{
    InstallMenuSupport();
    TMenuLineFixture Fixture(1, false);
    TForm* Parent = Fixture.Form;
    Parent->SetFormStyle(fsMDIForm);
    Parent->HandleNeeded();
    auto* Own = New<TMenuItem>(Parent);
    Own->SetCaption("Open");
    Fixture.Menu->Items()->Items(0)->Add(Own);
    auto* Child = New<TForm>(Application);
    New<TkSkinProvider>(Child);
    Child->SetFormStyle(fsMDIChild);
    auto* ChildMenu = New<TMainMenu>(Child);
    auto* Edit = New<TMenuItem>(Child);
    Edit->SetCaption("Edit");
    Edit->SetGroupIndex(1);
    Edit->SetEnabled(false);
    ChildMenu->Items()->Add(Edit);
    auto* Copy = New<TMenuItem>(Child);
    Copy->SetCaption("Copy");
    Edit->Add(Copy);
    Child->SetMenu(ChildMenu);
    Child->Show();
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Application->ProcessMessages();
    TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
    Menus->InitMainMenu(Fixture.Menu, true);
    Menus->InitMainMenu(ChildMenu, true);
    ASSERT_EQ(Fixture.Provider->MenuLine()->MaximizedChild(), Child);
    Fixture.Refresh();
    HWND Wnd = Parent->Handle();
    ASSERT_TRUE(BringToFront(Wnd));
    const auto Mix = [](TColor Item, TColor Line) {
        const auto Channel = [](int A, int B) { return (A * 102 + B * 153 + 127) / 256; };
        return RGB(Channel(GetRValue(Item), GetRValue(Line)), Channel(GetGValue(Item), GetGValue(Line)),
                   Channel(GetBValue(Item), GetBValue(Line)));
    };
    // The bar holds the child's system menu, the parent's item and the child's merged one.
    const struct {
        const char* Name;
        int Position;
        TColor Hot;
        TColor Plain;
    } Cases[] = {
        {"the parent's item", 1, HotMenuItemColor, MenuItemColor},
        {"the child's disabled item", 2, Mix(HotMenuItemColor, LineColor), Mix(MenuItemColor, LineColor)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TRect Place = Fixture.ItemPlace(Case.Position);
        ASSERT_GT(Place.Width(), 0);
        const POINT Corner{Place.Left + 1, Place.Top + 1};
        EXPECT_EQ(ScreenPixelOfWindow(Wnd, Corner), Case.Plain);
        EXPECT_EQ(ShownWhileOpenedWithThePointer(Wnd, Place, Corner), Case.Hot);
        EXPECT_EQ(ScreenPixelOfWindow(Wnd, Corner), Case.Plain);
        EXPECT_EQ(Fixture.Image()->Canvas()->Pixels(Corner.x, Corner.y), Case.Plain);
    }
    EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    Menus->InitMainMenu(ChildMenu, false);
    Menus->InitMainMenu(Fixture.Menu, false);
    Child->Free();
}

// The drawing of a top item runs the caller's code (the item's own drawing handler, or the
// skin painter's event), which may free the form with its menu and its provider: the line
// and the form's frame are drawn no further.
TEST(SkinMenuLine, AFormFreedWhileATopItemIsDrawnIsNotUsedAfterwards)
{
    const struct {
        const char* What;
        bool OwnHandlers;
        void (*Draw)(TMenuLineFixture& Fixture);
    } Cases[] = {
        {"the item's own handler as the line is painted", true,
         [](TMenuLineFixture& Fixture) {
             TMenuItem* First = Fixture.Menu->Items()->Items(0);
             First->OnAdvancedDrawItem = [&Fixture](auto&&...) { FreeAndNil(Fixture.Form); };
             Fixture.Refresh();
         }},
        {"the painter's event as the line is painted", false,
         [](TMenuLineFixture& Fixture) {
             Fixture.Manager->SkinableMenus()->InitMainMenu(Fixture.Menu, true);
             Fixture.Manager->SkinableMenus()->OnDrawItem = [&Fixture](auto&&...) { FreeAndNil(Fixture.Form); };
             Fixture.Refresh();
         }},
        {"the painter's event as a top item is drawn hot", false,
         [](TMenuLineFixture& Fixture) {
             TkSkinableMenus* Menus = Fixture.Manager->SkinableMenus();
             Menus->InitMainMenu(Fixture.Menu, true);
             Fixture.Refresh();
             Menus->OnDrawItem = [&Fixture](auto&&...) { FreeAndNil(Fixture.Form); };
             Fixture.Provider->RedrawMenuItem(Fixture.Menu->Items()->Items(0), Fixture.ItemPlace(0),
                                              TOwnerDrawState{odSelected});
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TMenuLineFixture Fixture(2, Case.OwnHandlers);
        {
            TFreedMemoryWatch Watch;
            Case.Draw(Fixture);
        }
        Fixture.Manager->SkinableMenus()->OnDrawItem = nullptr;
        EXPECT_EQ(Fixture.Form, nullptr);
    }
}
