/*
 * Checks the skinned menu painter through its public calls: how captions are classified and sized,
 * how owner-draw handlers are put on and taken off menus, how popup backgrounds are built, cached
 * and cut into window regions, and how items, dividers and the extra line are painted in both
 * reading directions. Most tests make a skinned manager through a fixture and a small popup of
 * captions. They then draw into 24-bit bitmaps and compare pixels with the colours the test skin
 * is expected to give. Tests that build backgrounds share one cache, so they clear it before each
 * case. The last group has caller code free a menu, an item or the manager in the middle of a
 * call, and checks that nothing freed is used afterwards.
 */
#include "Components/skins/engine/kSkinMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"
#include "tests/Components/skins/engine/SkinnedMenusFixture.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"

using skinmenus::TSkinnedMenus;
using skinmenus::TTestPopup;

namespace {
// Colours the tests expect where the skin's main-menu background, a plain item and a selected item
// show; pixel checks below compare against these values exactly.
constexpr TColor MainMenuColor = 0x303030;
constexpr TColor ItemColor = 0x606060;
constexpr TColor HotItemColor = 0x909090;

using MenuTestBmp = std::unique_ptr<TBitmap, TObjectDeleter>;

// Gives each case a fresh 24-bit drawing surface that is freed when its handle leaves scope, so no
// case sees the pixels of an earlier one.
MenuTestBmp CanvasBitmap(int Width, int Height)
{
    return MenuTestBmp(CreateBmp24(Width, Height));
}

// Builds the owner-draw state the system would pass: odSelected alone when the flag is true, the
// empty set otherwise.
TOwnerDrawState SelectedIf(bool Selected)
{
    return Selected ? TOwnerDrawState{odSelected} : TOwnerDrawState{};
}

// The columns of R, left to right, that hold a marked pixel.
std::vector<int> MarkedColumns(const TRect& R, const std::function<bool(int X, int Y)>& Marked)
{
    // Columns are visited left to right and each is recorded once, at its first marked pixel, so
    // the result is ascending, has no repeats and is empty when nothing matches.
    std::vector<int> Found;
    for (int X = R.Left; X < R.Right; ++X)
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            if (Marked(X, Y)) {
                Found.push_back(X);
                // Leaving the column at its first hit is what keeps a column with many marked
                // pixels from being counted twice.
                break;
            }
    return Found;
}
}  // namespace

TEST(SkinMenus, ItemsAreClassifiedByCaptionAndCaptionItemsShowTheirTitle)
{
    // Each case pairs a caption with its expected kind and, for caption items, its title: '-A-B-'
    // shows the title ends at the first inner dash, and '--' that a caption may have no title
    // text.
    struct TCase {
        const char* Caption;
        TkMenuItemType Type;
        const char* Title;
    } Cases[] = {
        {"-", smDivider, ""},           {"-Files-", smCaption, "Files"}, {"--Files--", smCaption, "Files"},
        {"-A-B-", smCaption, "A"},      {"--", smCaption, ""},           {"-Open", smNormal, "Open"},
        {"Open-", smNormal, "Open"},    {"&Open", smNormal, "&Open"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        EXPECT_EQ(MenuItemTypeOf(Case.Caption), Case.Type);
        // Titles are compared only for caption items; the titles listed for dividers and normal
        // items are never checked.
        if (Case.Type == smCaption) {
            EXPECT_EQ(CaptionItemTitle(Case.Caption), Case.Title);
        }
    }
}

TEST(SkinMenus, ItemHeightIsAQuarterMoreThanTheLetterHeightRoundedToEvenPlusMargins)
{
    // The painter here has no manager, so the sizes below follow from the letter and glyph heights
    // passed in and from nothing in a skin.
    TkSkinableMenus Menus(nullptr);
    // Letter is the measured text height and Glyph the glyph height. {18,16} against {18,24} shows
    // a taller glyph raises a normal item from 26 to 28 while the caption stays 26, and {8,16}
    // shows a small letter leaves a normal item at 20 but a caption at 14.
    struct TCase {
        int Letter;
        int Glyph;
        int Normal;
        int Caption;
    } Cases[] = {{13, 16, 20, 20}, {14, 16, 22, 22}, {18, 16, 26, 26}, {8, 16, 20, 14}, {18, 24, 28, 26}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Letter * 100 + Case.Glyph);
        EXPECT_EQ(Menus.ItemHeightOfLetter(smNormal, Case.Letter, Case.Glyph), Case.Normal);
        EXPECT_EQ(Menus.ItemHeightOfLetter(smCaption, Case.Letter, Case.Glyph), Case.Caption);
        // A divider is a fixed 2 pixels high whatever the letter or glyph.
        EXPECT_EQ(Menus.ItemHeightOfLetter(smDivider, Case.Letter, Case.Glyph), 2);
    }
}

TEST(SkinMenus, ItemAndPopupHeightsMeasureTheLetterOnTheCanvas)
{
    // A normal item, a divider and a caption item, so one popup covers each kind of row.
    TTestPopup Popup({"Open", "-", "-Title-"});
    TkSkinableMenus Menus(nullptr);
    MenuTestBmp Bmp = CanvasBitmap(10, 10);
    for (const int Size : {8, 12, 20}) {
        SCOPED_TRACE(Size);
        Bmp->Canvas()->Font()->SetSize(Size);
        // The letter is measured on the same canvas that is handed to the painter, so the expected
        // heights follow whatever pixel height the system gives each font size.
        const int Letter = Bmp->Canvas()->TextHeight("W");
        ASSERT_GT(Letter, 0);
        const int Normal = Menus.ItemHeightOfLetter(smNormal, Letter, 16);
        const int Caption = Menus.ItemHeightOfLetter(smCaption, Letter, 16);
        // MenuItemHeight must agree with ItemHeightOfLetter for this letter and the default
        // 16-pixel glyph, so the painter is expected to measure the letter on the canvas it is
        // given.
        EXPECT_EQ(Menus.MenuItemHeight(Bmp->Canvas(), Popup.Item(0)), Normal);
        EXPECT_EQ(Menus.MenuItemHeight(Bmp->Canvas(), Popup.Item(1)), 2);
        EXPECT_EQ(Menus.MenuItemHeight(Bmp->Canvas(), Popup.Item(2)), Caption);
        // Passing the divider rather than the first item still yields the whole popup's height:
        // Normal + 2 + Caption, one row of each kind stacked.
        EXPECT_EQ(Menus.PopupHeight(Bmp->Canvas(), Popup.Item(1)), Normal + 2 + Caption);
    }
}

TEST(SkinMenus, SystemMenuCommandsAreDrawnAsWebdingsCharacters)
{
    // Each listed system command maps to a one-character string for the symbol font; a command
    // outside those four, such as SC_MOVE, is expected to give no glyph text.
    const std::pair<intptr_t, const char*> Cases[] = {
        {SC_MINIMIZE, "0"}, {SC_MAXIMIZE, "1"}, {SC_CLOSE, "r"}, {SC_RESTORE, "2"}, {SC_MOVE, ""}};
    for (const auto& [Command, Text] : Cases)
        EXPECT_EQ(SystemMenuGlyph(Command), Text) << Command;
}

TEST(SkinMenus, HandlersAreInstalledWhereTheApplicationSetNoneAndOnlyTheSkinsAreTakenOff)
{
    TTestPopup Popup({"Own", "Plain", "Sub"});
    // Nested sits under the third item so the test can see that handlers reach sub-items as well
    // as top ones.
    auto* Nested = New<TMenuItem>(Popup.Menu.get());
    Popup.Item(2)->Add(Nested);
    bool OwnDrawn = false;
    // An application handler on the first item; OwnDrawn later proves that this handler, and not
    // the painter's, is the one still called.
    Popup.Item(0)->OnAdvancedDrawItem = [&](TObject*, TCanvas*, TRect, TOwnerDrawState) { OwnDrawn = true; };
    // The menu starts with an animation of its own, so the test can check that installing adds to
    // it and removing restores exactly it.
    Popup.Menu->SetMenuAnimation(TMenuAnimation{maTopToBottom});
    TkSkinableMenus Menus(nullptr);

    // Installing turns owner draw on and adds maNone to the animation the menu already had; the
    // first item, which already draws itself, still gets a measuring handler.
    Menus.InitMenu(Popup.Menu.get(), true);
    EXPECT_TRUE(Popup.Menu->OwnerDraw());
    EXPECT_EQ(Popup.Menu->MenuAnimation(), (TMenuAnimation{maTopToBottom, maNone}));
    EXPECT_TRUE(Popup.Item(0)->OnMeasureItem);
    for (TMenuItem* Item : {Popup.Item(1), Popup.Item(2), Nested}) {
        EXPECT_TRUE(Item->OnAdvancedDrawItem);
        EXPECT_TRUE(Item->OnMeasureItem);
    }

    // Removing turns owner draw off, restores the earlier animation and clears the measuring
    // handlers, while the first item's own drawing handler stays in place.
    Menus.InitMenu(Popup.Menu.get(), false);
    EXPECT_FALSE(Popup.Menu->OwnerDraw());
    EXPECT_EQ(Popup.Menu->MenuAnimation(), TMenuAnimation{maTopToBottom});
    ASSERT_TRUE(Popup.Item(0)->OnAdvancedDrawItem);
    // Calling the handler with a null canvas and empty arguments works here because the test's
    // handler ignores them all.
    Popup.Item(0)->OnAdvancedDrawItem(Popup.Item(0), nullptr, {}, {});
    EXPECT_TRUE(OwnDrawn);
    for (TMenuItem* Item : {Popup.Item(0), Popup.Item(1), Popup.Item(2), Nested})
        EXPECT_FALSE(Item->OnMeasureItem);
    // The nested item's drawing handler came from the painter, so taking the skin off clears it.
    EXPECT_FALSE(Nested->OnAdvancedDrawItem);
}

namespace {
// The owner of a manager, at design time or not.
class TManagerOwner : public TComponent {
    TARN_CLASS(TManagerOwner, TComponent)
public:
    // Including csDesigning before anything is made under it marks this owner as being designed
    // for the manager that the test creates beneath it.
    TManagerOwner(bool Designing) : TComponent(nullptr)
    {
        if (Designing)
            IncludeState(csDesigning);
    }
};
}  // namespace

// The application's popup menus get the skin's handlers, except from a manager that is
// being designed.
TEST(SkinMenus, HookingAllMenusReachesTheApplicationsPopupsOnlyOutsideDesignTime)
{
    // The application object must exist, because the popup is made as one of its components and
    // found from there.
    ASSERT_TRUE(Application);
    for (const bool Designing : {false, true}) {
        SCOPED_TRACE(Designing ? "designing" : "running");
        // The manager is created with Owner as its owner, so no separate free is written for it;
        // the popup is held and freed through Menu.
        std::unique_ptr<TManagerOwner, TObjectDeleter> Owner(New<TManagerOwner>(Designing));
        auto* Manager = New<TkSkinManager>(Owner.get());
        TkSkinableMenus* Menus = Manager->SkinableMenus();
        std::unique_ptr<TPopupMenu, TObjectDeleter> Menu(New<TPopupMenu>(Application));
        auto* Item = New<TMenuItem>(Menu.get());
        Menu->Items()->Add(Item);

        // HooksActive reports true in both states, but the application's popup becomes owner drawn
        // and gets a drawing handler only when the owner is not being designed.
        Menus->HookAllMenus(true);
        EXPECT_TRUE(Menus->HooksActive());
        EXPECT_EQ(Menu->OwnerDraw(), !Designing);
        EXPECT_EQ(static_cast<bool>(Item->OnAdvancedDrawItem), !Designing);

        // Turning hooks off leaves the popup unhooked in both states, whatever the first step did.
        Menus->HookAllMenus(false);
        EXPECT_FALSE(Menus->HooksActive());
        EXPECT_FALSE(Menu->OwnerDraw());
        EXPECT_FALSE(Item->OnAdvancedDrawItem);
    }
}

// The corner rows are the border image's own top and bottom margins: an image that has
// none on a side leaves nothing cut there, whatever its border width.
TEST(SkinMenus, ThePopupRegionCutsTheKeyCornersOfTheBorderImagesTopAndBottomRowsOnly)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open", "Close"});
    TkSkinManager* Manager = Skin.Manager;
    // The border mask of the MAINMENU section supplies the top and bottom margins from which the
    // corners are cut.
    const int Border = Manager->GetMaskIndex(Manager->GetSkinIndex("MAINMENU"), "MAINMENU", "BORDERSMASK");
    ASSERT_GE(Border, 0);
    // Mask refers into the manager's image table, so writing WT and WB below changes the image
    // that the painter reads.
    TkMaskData& Mask = Manager->Images()[static_cast<size_t>(Border)];
    // A positive border width makes the cases differ only in their top and bottom margins, as the
    // comment above the test says.
    ASSERT_GT(Mask.BorderWidth, 0);
    const struct {
        int16_t Top, Bottom;
        std::vector<TRect> Corners;
    } Cases[] = {
        {4, 4, {Rect(0, 0, 1, 1), Rect(59, 0, 60, 1), Rect(0, 39, 1, 40), Rect(59, 39, 60, 40)}},
        {1, 0, {Rect(0, 0, 1, 1), Rect(59, 0, 60, 1)}},
        {0, 4, {Rect(0, 39, 1, 40), Rect(59, 39, 60, 40)}},
        {0, 0, {}},
    };
    // For a 60 by 40 popup the corners are the 1-pixel squares at x 0 and 59, y 0 and 39; a side
    // with no margin drops its two corners from BorderRects.
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "top " << C.Top << " bottom " << C.Bottom);
        Mask.WT = C.Top;
        Mask.WB = C.Bottom;
        // Backgrounds are cached per popup, so the cache is emptied to make the painter rebuild
        // with the new margins.
        ClearMenuBgCache();
        TkMenuBgInfo Info;
        Skin.Menus()->GetPopupBackground(Popup.Item(1), 60, Info, nullptr, 40);
        ASSERT_NE(Info.Bmp, nullptr);
        EXPECT_EQ(Skin.Menus()->BorderRects, C.Corners);
    }
}

TEST(SkinMenus, PopupBackgroundIsTheMainMenuSectionWithItsKeyCornersLeftOutOfTheRegion)
{
    TSkinnedMenus Skin;
    // The fixture's skin must be active, or no background would be built at all.
    ASSERT_TRUE(Skin.Manager->SkinData()->Active);
    TTestPopup Popup({"Open", "Close"});
    TkSkinableMenus* Menus = Skin.Menus();
    // The test skin's border is 4 pixels wide, a figure the extra-line tests below also rely on.
    EXPECT_EQ(Menus->SkinBorderWidth(), 4);

    TkMenuBgInfo Info;
    // A width of 0 asks for nothing and is expected to leave Info.Bmp null.
    Menus->GetPopupBackground(Popup.Item(1), 0, Info, nullptr, 0);
    EXPECT_EQ(Info.Bmp, nullptr) << "width 0 builds nothing";
    // Asked through its second item, the background still names the popup's first item, and its
    // bitmap is exactly the 60 by 40 asked for.
    Menus->GetPopupBackground(Popup.Item(1), 60, Info, nullptr, 40);
    ASSERT_NE(Info.Bmp, nullptr);
    EXPECT_EQ(Info.FirstItem, Popup.Item(0));
    EXPECT_EQ(Info.Bmp->Width(), 60);
    EXPECT_EQ(Info.Bmp->Height(), 40);
    // The centre pixel (30, 20) is far from the border and the corners, so it shows the plain
    // main-menu colour.
    EXPECT_EQ(Info.Bmp->Canvas()->Pixels(30, 20), MainMenuColor);
    // One popup built once gives exactly one cache entry.
    EXPECT_EQ(MenuBgCacheEntries().size(), 1u);

    const std::vector<TRect> Corners{Rect(0, 0, 1, 1), Rect(59, 0, 60, 1), Rect(0, 39, 1, 40), Rect(59, 39, 60, 40)};
    EXPECT_EQ(Menus->BorderRects, Corners);

    // The popup is found again by its first item without building another.
    Menus->GetPopupBackground(Popup.Item(0), 60, Info, nullptr, 40);
    EXPECT_EQ(MenuBgCacheEntries().size(), 1u);
    // Clearing leaves the cache empty, which later tests rely on before they build backgrounds of
    // their own.
    ClearMenuBgCache();
    EXPECT_TRUE(MenuBgCacheEntries().empty());
}

TEST(SkinMenus, APopupWindowGetsTheCutRegionAndNoLongerPaintsItsBackground)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open"});
    // A plain STATIC popup window of 60 by 40 gives BuildPopupBackground a real window to set a
    // region on.
    HWND Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(Wnd, nullptr);
    // Building for a window sets the window's region as well as making the cached bitmap.
    Skin.Menus()->BuildPopupBackground(Popup.Item(0), 60, Wnd, 40);

    // GetWindowRgn copies into a region that already exists, so an empty one is made first and
    // deleted after the checks.
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(Wnd, Region), COMPLEXREGION);
    // The inside points sit right next to the cut corners, for example (1,0) and (0,1) beside
    // (0,0), so only the single corner pixels are expected to be removed.
    const POINT Inside[] = {{1, 0}, {0, 1}, {58, 0}, {30, 20}, {59, 38}};
    const POINT Cut[] = {{0, 0}, {59, 0}, {0, 39}, {59, 39}};
    for (const POINT& P : Inside)
        EXPECT_TRUE(PtInRegion(Region, P.x, P.y)) << P.x << "," << P.y;
    for (const POINT& P : Cut)
        EXPECT_FALSE(PtInRegion(Region, P.x, P.y)) << P.x << "," << P.y;
    DeleteObject(Region);

    // Once the background is skinned, the window's erase message is expected to return 1, which
    // reports the background as handled.
    EXPECT_EQ(SendMessageA(Wnd, WM_ERASEBKGND, 0, 0), 1);
    TkMenuBgInfo Info;
    // With a null item and zero sizes the popup is found from the window alone, and the entry
    // still names its first item.
    Skin.Menus()->GetPopupBackground(nullptr, 0, Info, Wnd, 0);
    EXPECT_EQ(Info.FirstItem, Popup.Item(0));
    EXPECT_TRUE(Skin.Menus()->PaintPopupBackground(Wnd));
    // Destroying the window is expected to drop its cache entry, after which painting that handle
    // reports false.
    DestroyWindow(Wnd);
    EXPECT_TRUE(MenuBgCacheEntries().empty()) << "a popup window that goes clears the cache";
    EXPECT_FALSE(Skin.Menus()->PaintPopupBackground(Wnd));
}

TEST(SkinMenus, ItemsArePaintedFromTheMenuItemSectionAndDisabledOnesBlendIntoTheBackground)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open", "Close", "-"});
    TkSkinableMenus* Menus = Skin.Menus();
    // Item 1 is disabled, so its selected state is expected to blend toward the main-menu
    // background rather than light up.
    Popup.Item(1)->SetEnabled(false);
    struct TCase {
        int Index;
        bool Selected;
        TColor Expected;
    } Cases[] = {
        {0, false, ItemColor},
        {0, true, HotItemColor},
        {1, true, RGB(0x43, 0x43, 0x43)},  // 0.4 x $60 + 0.6 x $30, rounded
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Index * 10 + Case.Selected);
        MenuTestBmp Target = CanvasBitmap(80, 24);
        Menus->DrawPopupItem(Popup.Item(Case.Index), Target->Canvas(), Rect(0, 0, 80, 24), SelectedIf(Case.Selected));
        // (75, 12) is near the item's right end, clear of the text, so it shows the face colour.
        // For the disabled item each channel gives 0.4 x 96 + 0.6 x 48 = 38.4 + 28.8 = 67.2, which
        // rounds to 67, or 0x43.
        EXPECT_EQ(Target->Canvas()->Pixels(75, 12), Case.Expected);
    }
    // smTopLine is a value the event will not report for this item, so any call to OnDrawItem
    // shows up as a change.
    TkMenuItemType Seen = smTopLine;
    // The event receives the item's kind and the same rectangle the caller passed in.
    Menus->OnDrawItem = [&](TObject*, TCanvas*, TRect R, TOwnerDrawState, TkMenuItemType Type) {
        Seen = Type;
        EXPECT_EQ(R, Rect(0, 0, 120, 24));
    };
    MenuTestBmp Target = CanvasBitmap(120, 24);
    Menus->DrawPopupItem(Popup.Item(0), Target->Canvas(), Rect(0, 0, 120, 24), {});
    EXPECT_EQ(Seen, smNormal);
}

TEST(SkinMenus, WithoutAnActiveSkinAnItemKeepsItsPlainLook)
{
    TTestPopup Popup({"Open"});
    // A manager with no owner and no loaded skin; the test frees it by hand at the end.
    auto* Manager = New<TkSkinManager>(nullptr);
    MenuTestBmp Target = CanvasBitmap(40, 20);
    // The lime fill means any drawing by the painter would change the centre pixel.
    Target->Canvas()->Brush()->SetColor(clLime);
    Target->Canvas()->FillRect(Rect(0, 0, 40, 20));
    Manager->SkinableMenus()->DrawPopupItem(Popup.Item(0), Target->Canvas(), Rect(0, 0, 40, 20), {odSelected});
    EXPECT_EQ(Target->Canvas()->Pixels(20, 10), clLime);
    // Without an active skin no background is built, so the cache stays empty.
    EXPECT_TRUE(MenuBgCacheEntries().empty());
    Manager->Free();
}

TEST(SkinMenus, RepeatedItemPaintsKeepTheGdiObjectCountFlat)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open", "-", "Close"});
    Popup.Item(2)->SetEnabled(false);
    // A disabled item with a shortcut brings the disabled and shortcut paths into the loop as
    // well.
    Popup.Item(2)->SetShortCut(ShortCut('W', TShiftState{ssCtrl}));
    MenuTestBmp Target = CanvasBitmap(120, 60);
    auto PaintAll = [&] {
        for (int I = 0; I < 3; ++I)
            Skin.Menus()->DrawPopupItem(Popup.Item(I), Target->Canvas(), Rect(0, 20 * I, 120, 20 * I + 20),
                                        SelectedIf(I == 0));
    };
    // One round is painted before counting, so anything the painter makes once and keeps exists
    // before the count is taken.
    PaintAll();
    const DWORD Before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // After 300 rounds, a handle leaked on every paint would raise the count by hundreds.
    for (int Round = 0; Round < 300; ++Round)
        PaintAll();
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), Before);
}

TEST(SkinMenus, TheExtraLineRunsUpTheLeftEdgeWithItsCaptionExceptInTheSkinChooser)
{
    TSkinnedMenus Skin;
    // UseExtraLine on the manager's menu support turns the line on for every popup except the skin
    // chooser.
    Skin.Manager->MenuSupport().UseExtraLine = true;
    TTestPopup Popup({"Open"});
    TTestPopup Chooser({"Open"});
    // Naming the item SkinSelectItem makes its popup count as the skin chooser, which the cases
    // expect never to show the line.
    Chooser.Item(0)->SetName("SkinSelectItem");
    MenuTestBmp Measure = CanvasBitmap(10, 10);
    int Width = 0;
    int ChooserWidth = 0;
    int Height = 0;
    Skin.Menus()->MeasurePopupItem(Popup.Item(0), Measure->Canvas(), Width, Height);
    Skin.Menus()->MeasurePopupItem(Chooser.Item(0), Measure->Canvas(), ChooserWidth, Height);
    // The line's width and the column of the skin's 4-pixel border beyond the popup's frame.
    EXPECT_EQ(Width - ChooserWidth, 32 + 4 - 3);

    // Lighter pixels than the line's own colour in its strip: the caption's.
    auto CaptionPixels = [](TBitmap* Bmp) {
        // Counts pure white pixels in the strip from x 4 to 35 inside the 4-pixel border, which is
        // where the caption is written.
        int Count = 0;
        for (int Y = 4; Y < Bmp->Height() - 4; ++Y)
            for (int X = 4; X < 36; ++X)
                Count += Bmp->Canvas()->Pixels(X, Y) == clWhite ? 1 : 0;
        return Count;
    };
    // Strip is the colour expected at (6, 8), just inside the border at the top of the line: the
    // line's own colour when it shows, and the plain background in the chooser.
    struct TCase {
        TTestPopup* Menu;
        const char* Caption;
        bool Visible;
        TColor Strip;
        bool Written;
    } Cases[] = {
        {&Popup, "Use OnGetExtraLineData event", true, 0x101010, true},
        {&Popup, "&&&", true, 0x101010, false},
        {&Chooser, "Use OnGetExtraLineData event", false, MainMenuColor, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        ClearMenuBgCache();
        // ExtraLineCaption is the text the painter writes up the line. The default text is
        // written, a caption of only ampersands is expected to leave no white pixel, and the
        // chooser writes nothing.
        Skin.Menus()->ExtraLineCaption = Case.Caption;
        TkMenuBgInfo Info;
        // An 80 by 240 popup gives the upward caption room to be written.
        Skin.Menus()->GetPopupBackground(Case.Menu->Item(0), 80, Info, nullptr, 240);
        ASSERT_NE(Info.Bmp, nullptr);
        EXPECT_EQ(Info.ExtraLineVisible, Case.Visible);
        EXPECT_EQ(Info.Bmp->Canvas()->Pixels(6, 8), Case.Strip);
        EXPECT_EQ(CaptionPixels(Info.Bmp.get()) > 0, Case.Written);
    }
}

// The extra line's caption is turned to run up the line from 12 pixels above its foot,
// centred across it, whatever face the manager's font names: the default one too.
TEST(SkinMenus, TheExtraLineCaptionRunsUpTheLineInEveryFace)
{
    constexpr TColor Strip = 0x101010;
    constexpr int PopupHeight = 240;
    // The empty face leaves the font's own default name in place; Tahoma is set by name.
    for (const char* Face : {"", "Tahoma"}) {
        SCOPED_TRACE(Face);
        TSkinnedMenus Skin;
        Skin.Manager->MenuSupport().UseExtraLine = true;
        if (*Face)
            Skin.Manager->MenuSupport().ExtraLineFont->SetName(Face);
        TTestPopup Popup({"Open"});
        ClearMenuBgCache();
        TkMenuBgInfo Info;
        Skin.Menus()->GetPopupBackground(Popup.Item(0), 80, Info, nullptr, PopupHeight);
        ASSERT_NE(Info.Bmp, nullptr);
        TCanvas* Canvas = Info.Bmp->Canvas();
        int Left = 0;
        // Left is the line's first column, found by walking the middle row from the left until the
        // strip colour appears, within at most 20 pixels.
        while (Left < 20 && Canvas->Pixels(Left, PopupHeight / 2) != Strip)
            ++Left;
        const int Width = Skin.Manager->MenuSupport().ExtraLineWidth;
        // Ink starts inverted, with Left and Top past any pixel and Right and Bottom at 0, so the
        // first white pixel sets the box and a box that finds nothing keeps Left >= Right.
        TRect Ink = Rect(Width, PopupHeight, 0, 0);
        for (int Y = 0; Y < PopupHeight; ++Y)
            for (int X = Left; X < Left + Width; ++X)
                if (Canvas->Pixels(X, Y) == clWhite)
                    Ink = Rect(std::min(Ink.Left, X), std::min(Ink.Top, Y), std::max(Ink.Right, X + 1),
                               std::max(Ink.Bottom, Y + 1));
        ASSERT_LT(Ink.Left, Ink.Right) << "no caption";
        // Text written up the line is tall and narrow, so its box must be more than three times as
        // high as it is wide.
        EXPECT_GT(Ink.Height(), 3 * Ink.Width()) << "written across the line";
        // With Left = 4 the last inked row may be 240 - 4 - 12 = 224 at most, so the exclusive
        // bottom can be no more than 225.
        EXPECT_LE(Ink.Bottom, PopupHeight - Left - 12 + 1) << "below the place it starts from";
        // The exclusive right edge must stay below Left + Width - 1, which keeps the ink off the
        // line's last two columns.
        EXPECT_LT(Ink.Right, Left + Width - 1) << "cut at the line's edge";
        // The box's middle may be at most 4 pixels from the line's middle, Left + Width / 2; for a
        // 32-pixel line at column 4 that middle is column 20.
        EXPECT_NEAR((Ink.Left + Ink.Right) / 2, Left + Width / 2, 4) << "off the line's middle";
    }
}

TEST(SkinMenus, TopItemsOfAMainMenuGetTheTopLineHandlersAndTheirSubItemsThePopupOnes)
{
    TSkinnedMenus Skin;
    std::unique_ptr<TMainMenu, TObjectDeleter> Main(New<TMainMenu>(nullptr));
    auto* File = New<TMenuItem>(Main.get());
    auto* Open = New<TMenuItem>(Main.get());
    // The & marks an accelerator; the measured width below is that of "File" without the mark.
    File->SetCaption("&File");
    Open->SetCaption("Open");
    Main->Items()->Add(File);
    File->Add(Open);
    bool OwnDrawn = false;
    File->OnAdvancedDrawItem = [&](TObject*, TCanvas*, TRect, TOwnerDrawState) { OwnDrawn = true; };
    TkSkinableMenus* Menus = Skin.Menus();
    // The item directly under the main menu counts as a top-line item, and its sub-item does not.
    EXPECT_TRUE(TkSkinableMenus::IsTopLineItem(File));
    EXPECT_FALSE(TkSkinableMenus::IsTopLineItem(Open));

    // InitItems puts popup handlers on the sub-item only: the top item keeps its own drawing
    // handler and gets no measuring handler.
    Menus->InitItems(Main->Items(), true);
    File->OnAdvancedDrawItem(File, nullptr, {}, {});
    EXPECT_TRUE(OwnDrawn) << "installing popup handlers leaves top items alone";
    EXPECT_FALSE(File->OnMeasureItem);
    EXPECT_TRUE(Open->OnAdvancedDrawItem);
    EXPECT_TRUE(Open->OnMeasureItem);
    OwnDrawn = false;
    // InitMainMenu then turns on owner draw and gives the top item the top-line handlers,
    // replacing the application's drawing handler.
    Menus->InitMainMenu(Main.get(), true);
    EXPECT_TRUE(Main->OwnerDraw());
    File->OnAdvancedDrawItem(File, nullptr, {}, {});
    EXPECT_FALSE(OwnDrawn) << "the top-line handler replaces the application's";
    MenuTestBmp Measure = CanvasBitmap(10, 10);
    int Width = 0;
    int Height = 0;
    // A top item is one system menu bar high less a pixel, and as wide as its caption text without
    // the accelerator mark.
    File->OnMeasureItem(File, Measure->Canvas(), Width, Height);
    EXPECT_EQ(Height, GetSystemMetrics(SM_CYMENU) - 1);
    EXPECT_EQ(Width, Measure->Canvas()->TextWidth("File"));

    // Taking the skin off clears both handlers from the top item; the application's earlier
    // handler is not put back.
    Menus->InitMainMenu(Main.get(), false);
    EXPECT_FALSE(Main->OwnerDraw());
    EXPECT_FALSE(File->OnAdvancedDrawItem);
    EXPECT_FALSE(File->OnMeasureItem);

    // An item added later is hooked by its place; without skinned popups a main menu keeps
    // the system's look.
    Menus->HookItem(File, true);
    EXPECT_TRUE(File->OnAdvancedDrawItem);
    Menus->HookItem(File, false);
    EXPECT_FALSE(File->OnAdvancedDrawItem);
    // With skinned popups off, InitMainMenu installs nothing and leaves owner draw off.
    Skin.Manager->SetSkinnedPopups(false);
    Menus->InitMainMenu(Main.get(), true);
    EXPECT_FALSE(File->OnAdvancedDrawItem);
    EXPECT_FALSE(Main->OwnerDraw());
}

namespace {
// A control that counts the times it is told the pointer left.
class TLeaveCounter : public TGraphicControl {
    TARN_CLASS(TLeaveCounter, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;
    // The number of CM_MOUSELEAVE messages the control has received.
    int Leaves = 0;

protected:
    void Dispatch(TMessage& Message) override
    {
        // The message is counted and then passed on, so the control's normal handling still runs.
        if (Message.Msg == CM_MOUSELEAVE)
            ++Leaves;
        inherited::Dispatch(Message);
    }
};
}  // namespace

TEST(SkinMenus, TheDropDownButtonIsLetGoAndToldThePointerLeftWhenItsMenuIsPainted)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open", "Close"});
    std::unique_ptr<TLeaveCounter, TObjectDeleter> Button(New<TLeaveCounter>(nullptr));
    int Released = 0;
    // MenuDropDownLink names the button whose menu is dropping and the call that releases it; the
    // lambda counts the releases.
    MenuDropDownLink = {Button.get(), [&] { ++Released; }};
    MenuTestBmp Target = CanvasBitmap(80, 48);
    // Two items are painted, yet the button is expected to be released and told only once, because
    // the first paint clears the link.
    Skin.Menus()->DrawPopupItem(Popup.Item(0), Target->Canvas(), Rect(0, 0, 80, 24), {});
    Skin.Menus()->DrawPopupItem(Popup.Item(1), Target->Canvas(), Rect(0, 24, 80, 48), {});
    EXPECT_EQ(Released, 1);
    EXPECT_EQ(Button->Leaves, 1);
    EXPECT_EQ(MenuDropDownLink.Button, nullptr);
    EXPECT_FALSE(MenuDropDownLink.Release);
}

TEST(SkinMenus, TheExtraLineEventSetsSectionCaptionGlyphAndVisibility)
{
    TSkinnedMenus Skin;
    TskMenuSupport& Support = Skin.Manager->MenuSupport();
    Support.UseExtraLine = true;
    TTestPopup Popup({"Open"});
    TTestPopup Chooser({"Open"});
    Chooser.Item(0)->SetName("SkinSelectItem");
    // Each case sets what the event hands back: the section the line is painted from, the caption,
    // whether a glyph is given and visibility. Asked is how often the event should run, and it is
    // zero for the skin chooser.
    struct TCase {
        const char* Name;
        TTestPopup* Menu;
        std::string Section;
        std::string Caption;
        bool Glyph;
        bool Visible;
        int Asked;
        bool ShowsLine;
        TColor Strip;
        bool Written;
    } Cases[] = {
        {"own caption", &Popup, "EXTRALINE", "&Tarn", false, true, 1, true, 0x101010, true},
        {"another section", &Popup, "MENUITEM", "", false, true, 1, true, ItemColor, false},
        {"glyph", &Popup, "EXTRALINE", "", true, true, 1, true, 0x101010, false},
        {"hidden with a glyph", &Popup, "EXTRALINE", "Tarn", true, false, 1, false, MainMenuColor, false},
        {"skin chooser", &Chooser, "EXTRALINE", "Tarn", false, true, 0, false, MainMenuColor, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ClearMenuBgCache();
        int Asked = 0;
        std::string CaptionSeen;
        // The event receives the first item, the default section name and the default caption, and
        // may rewrite all of them as well as supply a glyph.
        Support.OnGetMenuExtraLineData = [&](TMenuItem* First, std::string& Section, std::string& Caption,
                                             std::unique_ptr<TBitmap, TObjectDeleter>& Glyph, bool& Visible) {
            ++Asked;
            EXPECT_EQ(First, Case.Menu->Item(0));
            EXPECT_EQ(Section, "EXTRALINE");
            CaptionSeen = Caption;
            Section = Case.Section;
            Caption = Case.Caption;
            if (Case.Glyph) {
                // A 12 by 12 lime glyph, handed to the event's pointer so that it owns the bitmap.
                Glyph.reset(CreateBmp24(12, 12));
                FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 12, 12), clLime);
            }
            Visible = Case.Visible;
        };
        TkMenuBgInfo Info;
        Skin.Menus()->GetPopupBackground(Case.Menu->Item(0), 80, Info, nullptr, 240);
        ASSERT_NE(Info.Bmp, nullptr);
        EXPECT_EQ(Asked, Case.Asked);
        if (Asked > 0) {
            EXPECT_EQ(CaptionSeen, "Use OnGetExtraLineData event");
        }
        EXPECT_EQ(Info.ExtraLineVisible, Case.ShowsLine);
        EXPECT_EQ(Info.Bmp->Canvas()->Pixels(6, 8), Case.Strip);
        int White = 0;
        for (int Y = 4; Y < 236; ++Y)
            for (int X = 4; X < 36; ++X)
                White += Info.Bmp->Canvas()->Pixels(X, Y) == clWhite ? 1 : 0;
        EXPECT_EQ(White > 0, Case.Written);
        // A glyph sits centred 12 pixels above the line's bottom, inside the border.
        const bool GlyphShown = Info.Bmp->Canvas()->Pixels(4 + 16, 240 - 4 - 12 - 6) == clLime;
        // A glyph shows only when one is given and the line is visible; the hidden case gives one
        // and expects it not to show.
        EXPECT_EQ(GlyphShown, Case.Glyph && Case.Visible);
    }
    // The handler captures this test's locals by reference, so it is cleared before they go out of
    // scope.
    Support.OnGetMenuExtraLineData = nullptr;
}

namespace {
// A popup of equal items laid out by a pattern, one letter per item: "o" an item in the
// current column, "b" and "B" a column break and a bar break, "h" and "H" hidden ones.
TTestPopup PopupOfPattern(const std::string& Pattern)
{
    // Starts from an empty popup, and each letter then adds an item captioned "Item", so all items
    // measure alike.
    TTestPopup Popup(std::initializer_list<const char*>{});
    for (const char Letter : Pattern) {
        auto* Item = New<TMenuItem>(Popup.Menu.get());
        Item->SetCaption("Item");
        // 'H' carries a column break as well as being hidden, so a case can check that a hidden
        // item's break does not count.
        Item->SetBreak(Letter == 'b' || Letter == 'H' ? mbBreak : Letter == 'B' ? mbBarBreak : mbNone);
        Item->SetVisible(Letter != 'h' && Letter != 'H');
        Popup.Menu->Items()->Add(Item);
    }
    return Popup;
}
}  // namespace

TEST(SkinMenus, BreaksLayThePopupOutInColumnsOfItsVisibleItems)
{
    TSkinnedMenus Skin;
    TkSkinableMenus* Menus = Skin.Menus();
    MenuTestBmp Measure = CanvasBitmap(10, 10);
    TCanvas* Canvas = Measure->Canvas();
    int ItemWidth = 0;
    int ItemHeight = 0;
    {
        // One plain item's size becomes the unit for every case; its popup is freed at the end of
        // the block.
        TTestPopup One({"Item"});
        Menus->MeasurePopupItem(One.Item(0), Canvas, ItemWidth, ItemHeight);
    }
    ASSERT_GT(ItemWidth, 0);
    // A column is an item's width plus 12, and each break between visible items adds a 4-pixel
    // gap.
    const int Column = ItemWidth + 12;
    struct TCase {
        const char* Pattern;
        const char* Later;  // "1" for each item not in the first column
        int Columns;        // columns that hold an item
        int Gaps;           // breaks of visible items, 4 pixels each
        int Tallest;        // items in the tallest column
    } Cases[] = {
        {"o", "0", 1, 0, 1},
        {"oooo", "0000", 1, 0, 4},
        {"oobo", "0011", 2, 1, 2},
        {"oBooo", "01111", 2, 1, 4},
        {"obobo", "01111", 3, 2, 2},
        {"ooobBo", "000111", 3, 2, 3},
        {"bo", "11", 1, 1, 2},
        {"oHoo", "0000", 1, 0, 3},
        {"ohbo", "0011", 2, 1, 2},
    };
    // For "ooobBo", items 0 to 2 fill the first column, 'b' opens a second and 'B' a third that
    // holds two items. That gives 3 columns and 2 gaps, so the width is 3 x Column + 8 and the
    // height 3 x ItemHeight.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Pattern);
        TTestPopup Popup = PopupOfPattern(Case.Pattern);
        std::string Later;
        for (int I = 0; I < Popup.Menu->Items()->Count(); ++I)
            Later += TkSkinableMenus::ItemInLaterColumn(Popup.Item(I)) ? '1' : '0';
        EXPECT_EQ(Later, Case.Later);
        EXPECT_EQ(Menus->PopupWidth(Canvas, Popup.Item(0)), Case.Columns * Column + Case.Gaps * 4);
        EXPECT_EQ(Menus->PopupHeight(Canvas, Popup.Item(0)), Case.Tallest * ItemHeight);
    }

    // The extra line widens the items of the first column only, by its width and the
    // column of the skin's 4-pixel border beyond the popup's frame.
    Skin.Manager->MenuSupport().UseExtraLine = true;
    constexpr int Room = 32 + 4 - 3;
    TTestPopup Popup = PopupOfPattern("oob");
    int First = 0;
    int Second = 0;
    // Item 1 is in the first column and item 2 opens the second, so only item 1 is widened by the
    // line.
    Menus->MeasurePopupItem(Popup.Item(1), Canvas, First, ItemHeight);
    Menus->MeasurePopupItem(Popup.Item(2), Canvas, Second, ItemHeight);
    EXPECT_EQ(First, ItemWidth + Room);
    EXPECT_EQ(Second, ItemWidth);
    // The width of "oob" with the line is the widened first column (Column + Room), the 4-pixel
    // gap, then a plain second column.
    EXPECT_EQ(Menus->PopupWidth(Canvas, Popup.Item(0)), Column + Room + 4 + Column);
}

TEST(SkinMenus, ATwoColumnPopupFillsItsGapAndShortColumnFromTheBackground)
{
    TSkinnedMenus Skin;
    Skin.Manager->MenuSupport().UseExtraLine = true;
    TkSkinableMenus* Menus = Skin.Menus();
    TTestPopup Popup({"Open", "Save", "-Files-"});
    // Save breaks into a second column, and the caption item follows it there; the first column
    // holds only Open.
    Popup.Item(1)->SetBreak(mbBreak);
    MenuTestBmp Measure = CanvasBitmap(10, 10);
    int Widths[3] = {};
    int Heights[3] = {};
    for (int I = 0; I < 3; ++I)
        Menus->MeasurePopupItem(Popup.Item(I), Measure->Canvas(), Widths[I], Heights[I]);
    // Column widths follow the 12-pixel rule, and Widths[0] already includes the extra line's
    // room.
    const int Left = Widths[0] + 12;
    const int Right = std::max(Widths[1], Widths[2]) + 12;
    const int Width = Left + 4 + Right;
    // The popup is as tall as its longer, second column.
    const int Height = Heights[1] + Heights[2];
    ASSERT_EQ(Menus->PopupWidth(Measure->Canvas(), Popup.Item(0)), Width);
    ASSERT_EQ(Menus->PopupHeight(Measure->Canvas(), Popup.Item(0)), Height);

    // The client area of the popup, laid out as the system lays out the columns.
    MenuTestBmp Target = CanvasBitmap(Width, Height);
    // A lime fill means any point the painting leaves untouched fails its case, including the gap
    // and the space below Open.
    FillDC(Target->Canvas()->Handle(), Rect(0, 0, Width, Height), clLime);
    const int Second = Left + 4;
    // Rectangles laid out as the system hands them over: the second column starts 4 pixels past
    // the first, which leaves the gap.
    const TRect Rects[3] = {Rect(0, 0, Left, Heights[0]), Rect(Second, 0, Width, Heights[1]),
                            Rect(Second, Heights[1], Width, Height)};
    for (int I = 0; I < 3; ++I)
        Menus->DrawPopupItem(Popup.Item(I), Target->Canvas(), Rects[I], {});
    TkMenuBgInfo Info;
    // Asking with width 0 returns the background that painting the items built. It is 6 pixels
    // wider and taller than the client area, 3 pixels of frame on each side.
    Menus->GetPopupBackground(Popup.Item(0), 0, Info, nullptr, 0);
    ASSERT_NE(Info.Bmp, nullptr);
    EXPECT_EQ(Info.Bmp->Width(), Width + 6);
    EXPECT_EQ(Info.Bmp->Height(), Height + 6);

    constexpr TColor ExtraLineColor = 0x101010;
    constexpr TColor CaptionColor = 6702148;
    // Middle is a row halfway down the first item; Height - 4 is a row below it, in the empty part
    // of the short first column.
    const int Middle = Heights[0] / 2;
    struct TCase {
        const char* Where;
        int X;
        int Y;
        TColor Expected;
    } Cases[] = {
        {"extra line beside the first column", 10, Middle, ExtraLineColor},
        {"first item right of the extra line", 40, Middle, ItemColor},
        {"first item's right end", Left - 2, Middle, ItemColor},
        {"below the short first column", Left - 2, Height - 4, MainMenuColor},
        {"extra line below the first item", 10, Height - 4, ExtraLineColor},
        {"gap between the columns", Left + 1, Middle, MainMenuColor},
        {"gap low down", Left + 3, Height - 4, MainMenuColor},
        {"second column item without extra line", Second + 1, Heights[1] / 2, ItemColor},
        {"second column item's right end", Width - 2, Heights[1] / 2, ItemColor},
        {"caption item's bar near its left edge", Second + 8, Heights[1] + Heights[2] / 2, CaptionColor},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Where);
        EXPECT_EQ(Target->Canvas()->Pixels(Case.X, Case.Y), Case.Expected);
    }
}

namespace {
// Counts pixels of exactly Color inside R, which must lie within the bitmap.
int CountColor(TBitmap* Bmp, const TRect& R, TColor Color)
{
    int Count = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            Count += Bmp->Canvas()->Pixels(X, Y) == Color ? 1 : 0;
    return Count;
}

// Compares over A's size, so B must be at least as large as A.
bool SamePixels(TBitmap* A, TBitmap* B)
{
    for (int Y = 0; Y < A->Height(); ++Y)
        for (int X = 0; X < A->Width(); ++X)
            if (A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y))
                return false;
    return true;
}

// A 16 x 16 glyph of one colour.
void GiveGlyph(TMenuItem* Item, TColor Color)
{
    // A glyph of one colour lets tests count its pixels exactly: 256 for 16 by 16.
    MenuTestBmp Glyph(CreateBmp24(16, 16));
    FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 16, 16), Color);
    Item->SetBitmap(Glyph.get());
}
}  // namespace

TEST(SkinMenus, TheDrawStateLightsHotLitTextsAndHidesAcceleratorsWithoutKeyboardCues)
{
    TSkinnedMenus Skin;
    // "&Wide" has an accelerator, "Wide" is the same text without one, and "A && B" has a doubled
    // mark.
    TTestPopup Popup({"&Wide", "Wide", "A && B"});
    TOwnerDrawState Seen;
    // Seen keeps the state the event receives, to check it equals the state passed in.
    Skin.Menus()->OnDrawItem = [&](TObject*, TCanvas*, TRect, TOwnerDrawState State, TkMenuItemType) { Seen = State; };
    auto Paint = [&](int Index, TOwnerDrawState State) {
        MenuTestBmp Target = CanvasBitmap(120, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(Index), Target->Canvas(), Rect(0, 0, 120, 24), State);
        return Target;
    };
    const struct {
        const char* Name;
        TOwnerDrawState State;
        TColor Face;
        bool HotText;
    } Cases[] = {
        {"plain", {}, ItemColor, false},
        {"selected", {odSelected}, HotItemColor, true},
        {"hot-lit", {odHotLight}, ItemColor, true},
    };
    // The text lies within the left 100 pixels, and the face is sampled at x 115, past it.
    const TRect Text = Rect(0, 0, 100, 24);
    // Plain text is expected black, while selected and hot-lit text are white; only selection
    // changes the face colour.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        MenuTestBmp Target = Paint(1, Case.State);
        EXPECT_EQ(Target->Canvas()->Pixels(115, 12), Case.Face);
        EXPECT_EQ(CountColor(Target.get(), Text, clWhite) > 0, Case.HotText);
        EXPECT_EQ(CountColor(Target.get(), Text, clBlack) > 0, !Case.HotText);
        EXPECT_EQ(Seen, Case.State) << "the event sees the system's state";
    }
    // Without keyboard cues "&Wide" looks exactly as "Wide"; with them its W is underlined.
    // A doubled mark stays one "&" either way.
    MenuTestBmp Bare = Paint(1, {});
    // With odNoAccel, "&Wide" must match plain "Wide" pixel for pixel; without the flag the
    // accelerator's underline makes the two differ.
    EXPECT_TRUE(SamePixels(Paint(0, {odNoAccel}).get(), Bare.get()));
    EXPECT_FALSE(SamePixels(Paint(0, {}).get(), Bare.get()));
    // The doubled mark gives the same picture with or without the flag, so it is not treated as an
    // accelerator.
    EXPECT_TRUE(SamePixels(Paint(2, {odNoAccel}).get(), Paint(2, {}).get()));
    // Cleared because the handler captures Seen by reference.
    Skin.Menus()->OnDrawItem = nullptr;
}

TEST(SkinMenus, RightToLeftMenusPlaceGlyphCaptionAndShortcutFromTheRight)
{
    TSkinnedMenus Skin;
    // An empty caption with a shortcut leaves the shortcut as the only text to find; item 2 breaks
    // into a later column.
    TTestPopup Popup({"Open", "", "Later"});
    GiveGlyph(Popup.Item(0), clLime);
    Popup.Item(1)->SetShortCut(ShortCut('W', TShiftState{ssCtrl}));
    Popup.Item(2)->SetBreak(mbBreak);
    GiveGlyph(Popup.Item(2), clLime);
    // Glyph is an x where the 16-pixel glyph must show, 10 from the item's starting edge. TextLeft
    // says whether black ink lies in the item's left half. The reading-only and no-align modes are
    // placed as left to right.
    const struct {
        const char* Name;
        TBiDiMode Mode;
        int Index;
        int Left;   // of the item in the popup's client area
        int Glyph;  // a point of the glyph, -1 for none
        bool TextLeft;
    } Cases[] = {
        {"caption", bdLeftToRight, 0, 0, 10, true},
        {"caption right to left", bdRightToLeft, 0, 0, 190, false},
        {"caption read right to left, placed as left to right", bdRightToLeftReadingOnly, 0, 0, 10, true},
        {"caption not aligned, placed as left to right", bdRightToLeftNoAlign, 0, 0, 10, true},
        {"shortcut", bdLeftToRight, 1, 0, -1, false},
        {"shortcut right to left", bdRightToLeft, 1, 0, -1, true},
        {"later column", bdLeftToRight, 2, 200, 210, true},
        {"later column right to left", bdRightToLeft, 2, 200, 390, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Popup.Menu->SetBiDiMode(Case.Mode);
        MenuTestBmp Target = CanvasBitmap(400, 24);
        // Each item is 200 wide, and the later-column cases start at 200, so positions are checked
        // from the item's own left edge.
        const TRect Item = Rect(Case.Left, 0, Case.Left + 200, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(Case.Index), Target->Canvas(), Item, {});
        const TRect LeftHalf = Rect(Item.Left, 0, Item.Left + 100, 24);
        const TRect RightHalf = Rect(Item.Left + 100, 0, Item.Right, 24);
        EXPECT_EQ(CountColor(Target.get(), LeftHalf, clBlack) > 0, Case.TextLeft);
        EXPECT_EQ(CountColor(Target.get(), RightHalf, clBlack) > 0, !Case.TextLeft);
        // Exactly 256 lime pixels means the whole glyph was drawn inside the item and nothing of
        // it was cut off.
        EXPECT_EQ(CountColor(Target.get(), Item, clLime), Case.Glyph < 0 ? 0 : 16 * 16);
        if (Case.Glyph >= 0) {
            EXPECT_EQ(Target->Canvas()->Pixels(Case.Glyph, 12), clLime);
        }
    }
}

// The extra line runs along the items' start: the left edge, the right edge right to left.
TEST(SkinMenus, RightToLeftItemsBesideTheExtraLineKeepCaptionShortcutAndCheckMarkInsideTheItem)
{
    TSkinnedMenus Skin;
    Skin.Manager->MenuSupport().UseExtraLine = true;
    TTestPopup Popup({"Open", "", "Checked"});
    GiveGlyph(Popup.Item(0), clLime);
    Popup.Item(1)->SetShortCut(ShortCut('W', TShiftState{ssCtrl}));
    // The line's width and the column of the skin's 4-pixel border beyond the popup's frame.
    constexpr int Extra = 32 + 4 - 3;
    constexpr int Width = 200;
    auto Paint = [&](int Index, TOwnerDrawState State) {
        MenuTestBmp Target = CanvasBitmap(Width, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(Index), Target->Canvas(), Rect(0, 0, Width, 24), State);
        return Target;
    };
    for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        const bool RightToLeft = Mode == bdRightToLeft;
        SCOPED_TRACE(RightToLeft ? "right to left" : "left to right");
        Popup.Menu->SetBiDiMode(Mode);
        // The item beside the extra line (which the first item paints).
        const TRect Item = RightToLeft ? Rect(0, 0, Width - Extra, 24) : Rect(Extra, 0, Width, 24);
        // The columns of the item that hold a marked pixel.
        auto Columns = [&](const std::function<bool(int X, int Y)>& Marked) { return MarkedColumns(Item, Marked); };

        // The caption ends before the glyph column: it covers nothing of the glyph.
        MenuTestBmp Caption = Paint(0, {});
        EXPECT_EQ(CountColor(Caption.get(), Item, clLime), 16 * 16);
        // The glyph column is the 26 pixels at the item's start: its left end left to right, its
        // right end right to left.
        const TRect GlyphColumn =
            RightToLeft ? Rect(Item.Right - 26, 0, Item.Right, 24) : Rect(Item.Left, 0, Item.Left + 26, 24);
        // No black pixel in the glyph column means the caption stopped before it.
        EXPECT_EQ(CountColor(Caption.get(), GlyphColumn, clBlack), 0);

        // The shortcut is whole, 6 pixels in from the item's start right to left, 8
        // pixels before its end left to right.
        MenuTestBmp Keys = Paint(1, {});
        // Text holds the columns with black ink in ascending order, so its front and back are the
        // shortcut's two ends.
        const std::vector<int> Text = Columns([&](int X, int Y) { return Keys->Canvas()->Pixels(X, Y) == clBlack; });
        ASSERT_FALSE(Text.empty());
        // Right to left, the shortcut must start 6 to 8 pixels from the item's left; left to
        // right, it must end 8 to 14 pixels short of the right.
        if (RightToLeft) {
            EXPECT_GE(Text.front(), Item.Left + 6);
            EXPECT_LE(Text.front(), Item.Left + 8);
        } else {
            EXPECT_LE(Text.back(), Item.Right - 8);
            EXPECT_GE(Text.back(), Item.Right - 14);
        }

        // The check mark stands in the glyph column.
        MenuTestBmp Plain = Paint(2, {});
        MenuTestBmp Checked = Paint(2, {odChecked});
        // The check mark's columns are those where the checked picture differs from the plain one.
        const std::vector<int> Mark =
            Columns([&](int X, int Y) { return Checked->Canvas()->Pixels(X, Y) != Plain->Canvas()->Pixels(X, Y); });
        ASSERT_FALSE(Mark.empty());
        EXPECT_GE(Mark.front(), GlyphColumn.Left);
        EXPECT_LT(Mark.back(), GlyphColumn.Right);
    }
}

TEST(SkinMenus, TheIconLineAndTheDividersKeepToTheGlyphColumnsSide)
{
    // Dividers from a border image of their own; the icon line from the tool-bar section.
    TSkinnedMenus Skin("[DIVIDERV]\nCOLOR=255\nTRANSPARENCY=0\nBORDERSMASK=Border#(0,24,36,36)(3,0,4,0)\n");
    // IcoLineSkin names the section the icon line is drawn from; IconLineColor is the colour the
    // test expects from that section.
    Skin.Manager->MenuSupport().IcoLineSkin = "TOOLBAR";
    constexpr TColor IconLineColor = 6702148;
    constexpr int Width = 120;
    TTestPopup Popup({"Open", "-"});
    // The columns of R in which the marked pixels lie.
    auto Span = [](const TRect& R, const std::function<bool(int X, int Y)>& Marked) {
        const std::vector<int> Found = MarkedColumns(R, Marked);
        return Found.empty() ? std::pair<int, int>{-1, -1} : std::pair<int, int>{Found.front(), Found.back()};
    };
    for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        const bool RightToLeft = Mode == bdRightToLeft;
        SCOPED_TRACE(RightToLeft ? "right to left" : "left to right");
        Popup.Menu->SetBiDiMode(Mode);
        ClearMenuBgCache();
        TkMenuBgInfo Info;
        Skin.Menus()->GetPopupBackground(Popup.Item(0), Width, Info, nullptr, 60);
        ASSERT_NE(Info.Bmp, nullptr);
        // GlyphSide is the glyph column's width: the icon line's width plus 2.
        const int GlyphSide = IconLineWidth + 2;
        TCanvas* Background = Info.Bmp->Canvas();
        // Row 30 of the 60-high background crosses the icon line, whose span must lie in the half
        // on the glyph's side.
        const auto Line =
            Span(Rect(0, 30, Width, 31), [&](int X, int Y) { return Background->Pixels(X, Y) == IconLineColor; });
        ASSERT_GE(Line.first, 0);
        if (RightToLeft) {
            EXPECT_GE(Line.first, Width / 2);
        } else {
            EXPECT_LT(Line.second, Width / 2);
        }

        // The divider is drawn into a client area 6 pixels narrower than the background, which
        // starts 3 pixels inside the frame; hence the +3 offsets when comparing.
        MenuTestBmp Target = CanvasBitmap(Width - 6, 2);
        Skin.Menus()->DrawPopupItem(Popup.Item(1), Target->Canvas(), Rect(0, 0, Width - 6, 2), {});
        // The divider's pixels are those that differ from the background at their place.
        const auto Divider = Span(Rect(0, 0, Width - 6, 2), [&](int X, int Y) {
            return Target->Canvas()->Pixels(X, Y) != Background->Pixels(X + 3, Y + 3);
        });
        ASSERT_GE(Divider.first, 0);
        if (RightToLeft) {
            // Right to left, the divider must end before the glyph column at the right; left to
            // right, it must start after it.
            EXPECT_LE(Divider.second, Width - 6 - GlyphSide);
        } else {
            EXPECT_GE(Divider.first, GlyphSide);
        }
    }
}

TEST(SkinMenus, AMirroredPopupShowsItsItemsAsAnUnmirroredOneDoes)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open", "Later"});
    GiveGlyph(Popup.Item(0), clLime);
    Popup.Item(0)->SetShortCut(ShortCut('W', TShiftState{ssCtrl}));
    Popup.Item(1)->SetBreak(mbBreak);
    // A right-to-left popup opens mirrored: its items are handed a mirrored context, in
    // which the item of the first column lies at the right.
    const struct {
        const char* Name;
        TBiDiMode Mode;
        int Index;
        TRect Logical;
        TRect OnScreen;
    } Cases[] = {
        {"first column", bdRightToLeft, 0, Rect(0, 0, 200, 24), Rect(200, 0, 400, 24)},
        {"second column", bdRightToLeft, 1, Rect(200, 0, 400, 24), Rect(0, 0, 200, 24)},
        {"left to right in a mirrored context", bdLeftToRight, 0, Rect(0, 0, 200, 24), Rect(200, 0, 400, 24)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Popup.Menu->SetBiDiMode(Case.Mode);
        // Expected draws the item at its on-screen rectangle in an ordinary context.
        MenuTestBmp Expected = CanvasBitmap(400, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(Case.Index), Expected->Canvas(), Case.OnScreen, {});
        MenuTestBmp Mirrored = CanvasBitmap(400, 24);
        HDC DC = Mirrored->Canvas()->Handle();
        // LAYOUT_RTL mirrors the context so that logical x maps to 400 - x, and Rect(0,0,200,24)
        // lands at 200 to 400 on the bitmap.
        SetLayout(DC, LAYOUT_RTL);
        Skin.Menus()->DrawPopupItem(Popup.Item(Case.Index), Mirrored->Canvas(), Case.Logical, {});
        EXPECT_EQ(GetLayout(DC), static_cast<DWORD>(LAYOUT_RTL)) << "the context is handed back as it came";
        // Layout is reset before the pixels are read, so both bitmaps are read with the same
        // coordinates.
        SetLayout(DC, 0);
        EXPECT_TRUE(SamePixels(Mirrored.get(), Expected.get()));
    }
}

TEST(SkinMenus, ATopItemIsMeasuredWithTheGlyphItIsDrawnWith)
{
    TSkinnedMenus Skin;
    std::unique_ptr<TMainMenu, TObjectDeleter> Main(New<TMainMenu>(nullptr));
    auto* File = New<TMenuItem>(Main.get());
    File->SetCaption("&File");
    Main->Items()->Add(File);
    // A 24 by 24 image list, owned by the main menu.
    auto* Images = New<TImageList>(Main.get());
    Images->SetSize(24, 24);
    MenuTestBmp Scratch = CanvasBitmap(1, 1);
    auto Measured = [&] {
        int Width = 0;
        int Height = 0;
        Skin.Menus()->MeasureTopLineItem(File, Scratch->Canvas(), Width, Height);
        return Width;
    };
    // Bare is the width with no glyph; each case adds the glyph's width plus 6.
    const int Bare = Measured();
    ASSERT_GT(Bare, 0);
    const struct {
        const char* Name;
        int BitmapWidth;  // 0: none
        bool WithImages;
        int ImageIndex;
        int Added;
    } Cases[] = {
        {"no glyph", 0, false, -1, 0},
        {"images, but no image chosen", 0, true, -1, 0},
        {"an image of the menu's images", 0, true, 0, 24 + 6},
        {"its own bitmap", 20, false, -1, 20 + 6},
        {"its own bitmap before the menu's images", 20, true, 0, 20 + 6},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The bitmap is cleared on every pass, and only the cases that ask for one give the item a
        // 20-pixel bitmap.
        File->SetBitmap(nullptr);
        if (Case.BitmapWidth > 0)
            File->Bitmap()->SetSize(Case.BitmapWidth, 16);
        Main->SetImages(Case.WithImages ? Images : nullptr);
        File->SetImageIndex(Case.ImageIndex);
        // An image index of -1 adds nothing even when a list is set, and the item's own bitmap
        // wins over the list: 20 + 6 rather than 24 + 6.
        EXPECT_EQ(Measured(), Bare + Case.Added);
    }
}

TEST(SkinMenus, AnAssignedMenuFontServesInPlaceOfTheScreensMenuFont)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Wide"});
    std::unique_ptr<TMainMenu, TObjectDeleter> Main(New<TMainMenu>(nullptr));
    auto* File = New<TMenuItem>(Main.get());
    File->SetCaption("Wide");
    Main->Items()->Add(File);
    struct TSizes {
        int PopupWidth = 0;
        int PopupHeight = 0;
        int TopWidth = 0;
        int Ink = 0;
    };
    // Measures the popup item and the top item and counts the black ink of a drawn item, all with
    // whatever font the painter uses at that moment.
    auto Sizes = [&] {
        TSizes Result;
        MenuTestBmp Scratch = CanvasBitmap(1, 1);
        Skin.Menus()->MeasurePopupItem(Popup.Item(0), Scratch->Canvas(), Result.PopupWidth, Result.PopupHeight);
        int Height = 0;
        Skin.Menus()->MeasureTopLineItem(File, Scratch->Canvas(), Result.TopWidth, Height);
        MenuTestBmp Target = CanvasBitmap(300, 60);
        Skin.Menus()->DrawPopupItem(Popup.Item(0), Target->Canvas(), Rect(0, 0, 300, 60), {});
        Result.Ink = CountColor(Target.get(), Rect(0, 0, 300, 60), clBlack);
        return Result;
    };
    // No font is assigned at first, so the painter uses the screen's menu font.
    EXPECT_EQ(SkinMenuFont(), nullptr);
    const TSizes Screens = Sizes();
    std::unique_ptr<TFont, TObjectDeleter> Large(New<TFont>());
    Large->Assign(Screen->MenuFont());
    // Three times the menu font's size makes every measure clearly larger.
    Large->SetSize(Large->Size() * 3);
    SetSkinMenuFont(Large.get());
    // Shrinking the source after assigning it shows that later changes to it do not reach the
    // painter.
    Large->SetSize(4);
    ASSERT_NE(SkinMenuFont(), nullptr);
    EXPECT_NE(SkinMenuFont(), Large.get()) << "the painter keeps a copy";
    const TSizes Assigned = Sizes();
    EXPECT_GT(Assigned.PopupWidth, Screens.PopupWidth);
    EXPECT_GT(Assigned.PopupHeight, Screens.PopupHeight);
    EXPECT_GT(Assigned.TopWidth, Screens.TopWidth);
    EXPECT_GT(Assigned.Ink, Screens.Ink);
    // Passing nullptr removes the assignment, and the widths go back to those of the screen's
    // font.
    SetSkinMenuFont(nullptr);
    EXPECT_EQ(SkinMenuFont(), nullptr);
    const TSizes Again = Sizes();
    EXPECT_EQ(Again.PopupWidth, Screens.PopupWidth);
    EXPECT_EQ(Again.TopWidth, Screens.TopWidth);
}

TEST(SkinMenus, ABackspaceCaptionIsSetToTheRightAndADefaultItemIsBold)
{
    TSkinnedMenus Skin;
    // The second caption begins with a backspace character.
    TTestPopup Popup({"Wide", "\bWide"});
    auto Paint = [&](int Index) {
        MenuTestBmp Target = CanvasBitmap(200, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(Index), Target->Canvas(), Rect(0, 0, 200, 24),
                                    Popup.Item(Index)->Default() ? TOwnerDrawState{odDefault} : TOwnerDrawState{});
        return Target;
    };
    auto Measured = [&](int Index) {
        MenuTestBmp Scratch = CanvasBitmap(1, 1);
        int Width = 0;
        int Height = 0;
        Skin.Menus()->MeasurePopupItem(Popup.Item(Index), Scratch->Canvas(), Width, Height);
        return Width;
    };
    const TRect LeftHalf = Rect(0, 0, 100, 24);
    const TRect RightHalf = Rect(100, 0, 200, 24);
    // Whatever the alignment, a caption that begins with a backspace ends at the right.
    for (const TAlignment Alignment : {taLeftJustify, taCenter}) {
        SCOPED_TRACE(Alignment);
        // Alignment is set on the painter, yet the backspace caption is expected to ignore it.
        Skin.Menus()->Alignment = Alignment;
        MenuTestBmp Right = Paint(1);
        EXPECT_EQ(CountColor(Right.get(), LeftHalf, clBlack), 0);
        EXPECT_GT(CountColor(Right.get(), RightHalf, clBlack), 0);
    }
    // Reset so that the bold checks compare items drawn with the same alignment.
    Skin.Menus()->Alignment = taLeftJustify;
    const int PlainInk = CountColor(Paint(0).get(), LeftHalf, clBlack);
    const int PlainWidth = Measured(0);
    Popup.Item(0)->SetDefault(true);
    // Bold strokes add black pixels in the left half and widen the measured item.
    EXPECT_GT(CountColor(Paint(0).get(), LeftHalf, clBlack), PlainInk) << "drawn bold";
    EXPECT_GT(Measured(0), PlainWidth) << "measured bold";
}

TEST(SkinMenus, AnItemsOwnBitmapIsItsGlyphThroughItsAlphaAndOnAPressedButtonWhenChecked)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open", "Save"});
    // Opaque red on the left half, fully transparent on the right.
    TBitmap* Alpha = Popup.Item(0)->Bitmap();
    // A 32-bit bitmap carries an alpha value for each pixel.
    Alpha->SetPixelFormat(pf32bit);
    Alpha->SetSize(16, 16);
    for (int Y = 0; Y < 16; ++Y) {
        auto* Row = static_cast<uint8_t*>(Alpha->ScanLine(Y));
        for (int X = 0; X < 16; ++X) {
            const bool Opaque = X < 8;
            // Bytes are stored blue, green, red, alpha; the left 8 columns are red at full alpha,
            // and the rest are all zero.
            const uint8_t Pixel[4] = {0, 0, static_cast<uint8_t>(Opaque ? 255 : 0),
                                      static_cast<uint8_t>(Opaque ? 255 : 0)};
            std::copy(Pixel, Pixel + 4, Row + 4 * X);
        }
    }
    GiveGlyph(Popup.Item(1), clLime);
    // The glyph sits at (4, 4) of a 24-pixel item; a checked one on a pressed small button.
    MenuTestBmp Pressed = CanvasBitmap(200, 24);
    // A pressed small speed button is painted into a spare bitmap at the glyph's place, so that
    // the button's face colour can be sampled.
    const int ButtonIndex = Skin.Manager->GetSkinIndex("SPEEDBUTTON_SMALL");
    ASSERT_GE(ButtonIndex, 0);
    PaintSkinItem(ButtonIndex, "SPEEDBUTTON_SMALL", EmptyCacheInfo, true, 2, Rect(4, 4, 20, 20), TPoint{4, 4},
                  Pressed.get(), Skin.Manager, -1, -1);
    const TColor ButtonFace = Pressed->Canvas()->Pixels(17, 12);
    // The face must differ from the item colour, or the checked case could not tell the two apart.
    ASSERT_NE(ButtonFace, ItemColor);
    const struct {
        const char* Name;
        int Index;
        TOwnerDrawState State;
        TPoint At;
        TColor Expected;
    } Cases[] = {
        // Full alpha weighs the glyph 255/256: pure red arrives as 254.
        {"opaque half", 0, {}, {6, 12}, RGB(254, 0, 0)},
        {"transparent half shows the item", 0, {}, {17, 12}, ItemColor},
        {"checked: the button shows through", 0, {odChecked}, {17, 12}, ButtonFace},
        {"checked: the glyph moves in by one", 0, {odChecked}, {5, 12}, RGB(254, 0, 0)},
        {"plain bitmap", 1, {}, {4, 4}, clLime},
        {"plain bitmap checked, no check mark", 1, {odChecked}, {12, 12}, clLime},
    };
    // With the glyph at (4,4), the point (17,12) falls in its transparent right half, so it shows
    // either the item or the pressed button beneath.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        MenuTestBmp Target = CanvasBitmap(200, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(Case.Index), Target->Canvas(), Rect(0, 0, 200, 24), Case.State);
        EXPECT_EQ(Target->Canvas()->Pixels(Case.At.X, Case.At.Y), Case.Expected);
    }
}

TEST(SkinMenus, TheGlyphSizeIsTheItemsBitmapElseTheSubMenuImagesElseTheMenusImages)
{
    TTestPopup Popup({"File"});
    auto* Open = New<TMenuItem>(Popup.Menu.get());
    Popup.Item(0)->Add(Open);
    auto* MenuImages = New<TImageList>(Popup.Menu.get());
    MenuImages->SetSize(20, 18);
    auto* SubImages = New<TImageList>(Popup.Menu.get());
    SubImages->SetSize(24, 22);
    auto Sizes = [&] {
        // Sizes gives the sub-item's glyph size without and with the flag; with it, only the
        // item's own bitmap counts, and otherwise the size is zero.
        return std::pair{TkSkinableMenus::GetMenuGlyphSize(Open, false), TkSkinableMenus::GetMenuGlyphSize(Open, true)};
    };
    const TSize None{0, 0};
    // With no images and no bitmap, the default size is 16 by 16.
    EXPECT_EQ(Sizes(), std::pair(TSize{16, 16}, None));
    Popup.Menu->SetImages(MenuImages);
    EXPECT_EQ(Sizes(), std::pair(TSize{20, 18}, None));
    Popup.Item(0)->SetSubMenuImages(SubImages);
    EXPECT_EQ(Sizes(), std::pair(TSize{24, 22}, None));
    // SubImages belongs to the top item's children, so the top item itself still takes the menu's
    // 20 by 18 list.
    EXPECT_EQ(TkSkinableMenus::GetMenuGlyphSize(Popup.Item(0), false), (TSize{20, 18}));
    Open->Bitmap()->SetSize(12, 10);
    EXPECT_EQ(Sizes(), std::pair(TSize{12, 10}, TSize{12, 10}));
}

TEST(SkinMenus, APopupShownAgainIsOnlyDrawnAndStillCountsAsOpen)
{
    TSkinnedMenus Skin;
    TTestPopup Popup({"Open"});
    // PopupMenuOpen is shared state, so it is cleared before the paint and again after, leaving
    // other tests starting from false.
    PopupMenuOpen = false;
    MenuTestBmp Target = CanvasBitmap(80, 24);
    Skin.Menus()->DrawPopupItem(Popup.Item(0), Target->Canvas(), Rect(0, 0, 80, 24), {});
    EXPECT_TRUE(PopupMenuOpen);
    PopupMenuOpen = false;
}

// The extra line beside a caption item runs along the items' start: the left edge, the
// right edge right to left.
TEST(SkinMenus, ACaptionItemLeavesRoomForTheExtraLineOnlyWhileThePopupShowsIt)
{
    TSkinnedMenus Skin;
    TskMenuSupport& Support = Skin.Manager->MenuSupport();
    Support.UseExtraLine = true;
    TTestPopup Popup({"-Files-", "Open"});
    constexpr TColor ExtraLineColor = 0x101010;
    constexpr TColor CaptionColor = 6702148;
    const struct {
        bool Shown;
        TBiDiMode Mode;
        TColor Left;  // at the item's left end
        TColor Right;
    } Cases[] = {
        {true, bdLeftToRight, ExtraLineColor, CaptionColor},
        {true, bdRightToLeft, CaptionColor, ExtraLineColor},
        {false, bdLeftToRight, CaptionColor, CaptionColor},
        {false, bdRightToLeft, CaptionColor, CaptionColor},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Shown ? "shown" : "hidden") +
                     (Case.Mode == bdRightToLeft ? ", right to left" : ", left to right"));
        Popup.Menu->SetBiDiMode(Case.Mode);
        ClearMenuBgCache();
        // The event sets only the visibility, so the line's section and caption keep their
        // defaults.
        Support.OnGetMenuExtraLineData = [&Case](TMenuItem*, std::string&, std::string&,
                                                 std::unique_ptr<TBitmap, TObjectDeleter>&,
                                                 bool& Visible) { Visible = Case.Shown; };
        // The background of a popup whose client area is as wide as the item.
        TkMenuBgInfo Info;
        // Width 126 is the 120-wide item plus the 3-pixel frame on each side.
        Skin.Menus()->GetPopupBackground(Popup.Item(0), 126, Info, nullptr, 60);
        MenuTestBmp Target = CanvasBitmap(120, 24);
        Skin.Menus()->DrawPopupItem(Popup.Item(0), Target->Canvas(), Rect(0, 0, 120, 24), {});
        // x 10 lies within the line when it shows at the left, and x 110 within it when it shows
        // at the right.
        EXPECT_EQ(Target->Canvas()->Pixels(10, 12), Case.Left);
        EXPECT_EQ(Target->Canvas()->Pixels(110, 12), Case.Right);
    }
    Support.OnGetMenuExtraLineData = nullptr;
}

// The first item puts the extra line whole over the popup's height, and only the line: its
// own picture beside the line stays whole, lit when it is selected, whether the popup's
// client area starts inside the 3-pixel frame (a popup painted without its window) or at the
// window's corner, the frame drawn inside it; in both directions.
TEST(SkinMenus, TheFirstItemPutsTheExtraLineBesideItselfAndNotOverItsOwnPicture)
{
    TSkinnedMenus Skin;
    Skin.Manager->MenuSupport().UseExtraLine = true;
    TTestPopup Popup({"Open", "Save"});
    // The line's width and the column of the skin's 4-pixel border beyond the popup's frame.
    constexpr int Room = 32 + 4 - 3;
    constexpr int Width = 126;
    constexpr int Height = 60;
    // A real, shown popup window, so the item can also be drawn on a window's device context.
    HWND Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 10, 10, Width, Height, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ShowWindow(Wnd, SW_SHOWNOACTIVATE);
    for (const bool InWindow : {false, true}) {
        for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
            const bool RightToLeft = Mode == bdRightToLeft;
            SCOPED_TRACE(std::string(InWindow ? "in its window" : "without a window") +
                         (RightToLeft ? ", right to left" : ", left to right"));
            Popup.Menu->SetBiDiMode(Mode);
            ClearMenuBgCache();
            // The item as wide as the client area; in the window the items start past the frame.
            const int Inset = InWindow ? 3 : 0;
            // Width - 6 = 120, the client area inside a 3-pixel frame.
            const TRect Item = Rect(Inset, Inset, Inset + Width - 6, Inset + 24);
            MenuTestBmp Target = CanvasBitmap(Width, Height);
            HDC WndDC = InWindow ? GetDC(Wnd) : nullptr;
            std::unique_ptr<TCanvas, TObjectDeleter> OnWindow(New<TCanvas>());
            if (InWindow) {
                OnWindow->SetHandle(WndDC);
            } else {
                // Without a window, the background is built first so the painter has it for the
                // first item.
                TkMenuBgInfo Info;
                Skin.Menus()->GetPopupBackground(Popup.Item(0), Width, Info, nullptr, Height);
            }
            TCanvas* Canvas = InWindow ? OnWindow.get() : Target->Canvas();
            Skin.Menus()->DrawPopupItem(Popup.Item(0), Canvas, Item, {odSelected});
            if (InWindow) {
                // The window's pixels are copied into Target, so both cases are read back the same
                // way.
                BitBlt(Target->Canvas()->Handle(), 0, 0, Width, Height, WndDC, 0, 0, SRCCOPY);
                OnWindow->SetHandle(nullptr);
                ReleaseDC(Wnd, WndDC);
            }
            // The item's first columns beside the line.
            const int From = RightToLeft ? Item.Right - Room - 3 : Item.Left + Room;
            const std::vector<int> Lit =
                MarkedColumns(Rect(From, Item.Top + 12, From + 3, Item.Top + 13),
                              [&](int X, int Y) { return Target->Canvas()->Pixels(X, Y) == HotItemColor; });
            // All three columns must show the hot colour, which means the line did not cover the
            // item's own lit picture.
            EXPECT_EQ(Lit.size(), 3U);
        }
    }
    DestroyWindow(Wnd);
}

// The line between two items of an open popup is the skin's, two pixels high: without a
// divider image a frame grey at the top and white at the bottom, with one the image right
// of the glyph column and the popup's background at its place beside it.
TEST(SkinMenus, AnOpenPopupShowsTheSkinsTwoPixelDivider)
{
    const struct {
        const char* Name;
        const char* Sections;
    } Cases[] = {
        {"plain frame", ""},
        {"divider image", "[DIVIDERV]\nCOLOR=255\nTRANSPARENCY=0\nBORDERSMASK=Border#(0,24,36,36)(3,0,4,0)\n"},
    };
    // A shown form to own the popup, because a real menu is opened.
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSkinnedMenus Skin(Case.Sections);
        auto* Menu = New<TPopupMenu>(Form.get());
        for (const char* Caption : {"Open", "-", "Close"}) {
            auto* Item = New<TMenuItem>(Menu);
            Item->SetCaption(Caption);
            Menu->Items()->Add(Item);
        }
        Skin.Menus()->InitMenu(Menu, true);
        // The divider-image case is the one given extra skin sections.
        const bool Image = *Case.Sections != 0;
        // LookAtOpenMenu shows the menu and calls back with its window; Looked counts the calls,
        // one here.
        const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [&](HWND Popup, int) {
            RECT Row{};
            // Item 1 is the divider, and its rectangle on screen must be 2 pixels high.
            EXPECT_TRUE(GetMenuItemRect(nullptr, Menu->Handle(), 1, &Row));
            EXPECT_EQ(Row.bottom - Row.top, 2);
            TkMenuBgInfo Info;
            Skin.Menus()->GetPopupBackground(nullptr, 0, Info, Popup, 0);
            EXPECT_NE(Info.Bmp, nullptr);
            if (!Info.Bmp)
                return true;
            RECT Window{};
            GetWindowRect(Popup, &Window);
            const int Width = Row.right - Row.left;
            // The glyph column, then the image, then the margin at the far end.
            const int Start = IconLineWidth + 2;
            // End stops short of the far margin, twice Margin plus Spacing.
            const int End = Width - (2 * Skin.Menus()->Margin + Skin.Menus()->Spacing);
            HDC Screen = GetDC(nullptr);
            for (int Y = 0; Y < 2; ++Y) {
                int Frame = 0;
                int Background = 0;
                int Shown = 0;
                for (int X = 0; X < Width; ++X) {
                    const COLORREF Pixel = GetPixel(Screen, Row.left + X, Row.top + Y);
                    // Under is the background pixel at the same screen point, found by subtracting
                    // the window's position.
                    const COLORREF Under =
                        ColorToRGB(Info.Bmp->Canvas()->Pixels(Row.left + X - Window.left, Row.top + Y - Window.top));
                    // Frame counts pixels that match a frame's look: grey on the top row and in
                    // the first column, white elsewhere on the bottom row.
                    Frame += Pixel == (Y == 0 || X == 0 ? RGB(0x80, 0x80, 0x80) : RGB(0xFF, 0xFF, 0xFF)) ? 1 : 0;
                    if (X < Start || X >= End)
                        Background += Pixel == Under ? 1 : 0;
                    else
                        Shown += Pixel != Under ? 1 : 0;
                }
                if (Image) {
                    // With an image, the glyph column and the far margin show the background
                    // exactly, and the image changes something in between.
                    EXPECT_EQ(Background, Start + Width - End) << "row " << Y;
                    EXPECT_GT(Shown, 0) << "row " << Y << ": the image shows";
                } else {
                    EXPECT_EQ(Frame, Width) << "row " << Y;
                }
            }
            ReleaseDC(nullptr, Screen);
            return true;
        });
        EXPECT_EQ(Looked, 1) << "the menu was not shown";
        Menu->Free();
    }
}

// The extra line of an open popup stands whole on the screen beside every item, a
// sub-menu item's too, whatever the width of the skin's border it stands inside of (the
// test skin's is 4, wider than the popup's 3-pixel frame): the system draws a sub-menu's
// arrow at the far end of its item, which in a right-to-left popup is its left end, so the
// line runs along the right edge there, the start of the items.
TEST(SkinMenus, TheExtraLineStandsWholeOnTheScreenBesideEveryItemInBothDirections)
{
    constexpr TColor ExtraLineColor = 0x101010;
    TSkinnedMenus Skin;
    Skin.Manager->MenuSupport().UseExtraLine = true;
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    auto* Menu = New<TPopupMenu>(Form.get());
    for (const char* Caption : {"Open", "-", "More"}) {
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption(Caption);
        Menu->Items()->Add(Item);
    }
    auto* Inner = New<TMenuItem>(Menu);
    Inner->SetCaption("Inner");
    Menu->Items()->Items(2)->Add(Inner);
    Skin.Menus()->InitMenu(Menu, true);
    const int Extra = Skin.Manager->MenuSupport().ExtraLineWidth;
    // Borders of 4, 3 and 2 pixels: wider than, equal to and narrower than the popup's 3-pixel
    // frame.
    for (const int Border : {4, 3, 2}) {
        for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
            const bool RightToLeft = Mode == bdRightToLeft;
            SCOPED_TRACE(std::string(RightToLeft ? "right to left" : "left to right") + ", border " +
                         std::to_string(Border));
            Skin.Menus()->SetSkinBorderWidth(Border);
            Menu->SetBiDiMode(Mode);
            const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [&](HWND Popup, int) {
                TkMenuBgInfo Info;
                Skin.Menus()->GetPopupBackground(nullptr, 0, Info, Popup, 0);
                EXPECT_NE(Info.Bmp, nullptr);
                if (!Info.Bmp)
                    return true;
                TCanvas* B = Info.Bmp->Canvas();
                const std::vector<int> Line =
                    MarkedColumns(Rect(0, 0, Info.Bmp->Width(), Info.Bmp->Height()),
                                  [&](int X, int Y) { return B->Pixels(X, Y) == ExtraLineColor; });
                // Exactly ExtraLineWidth columns in the line's colour, so the line is neither cut
                // nor doubled.
                EXPECT_EQ(Line.size(), static_cast<size_t>(Extra));
                if (Line.empty())
                    return true;
                // Left to right, the line begins at Border; right to left, it ends Border pixels
                // short of the bitmap's right edge.
                EXPECT_EQ(Line.front(), RightToLeft ? Info.Bmp->Width() - Border - Extra : Border)
                    << "the line stands inside the skin's border, at the items' start";
                RECT Window{};
                GetWindowRect(Popup, &Window);
                HDC Screen = GetDC(nullptr);
                int Differ = 0;
                // The rows inside the frame, leaving out 3 at the top and 3 at the bottom, are
                // compared with the screen across the line's columns.
                for (int Y = 3; Y < Info.Bmp->Height() - 3; ++Y)
                    for (int X = Line.front(); X <= Line.back(); ++X)
                        Differ += GetPixel(Screen, Window.left + X, Window.top + Y) !=
                                          static_cast<COLORREF>(ColorToRGB(B->Pixels(X, Y)))
                                      ? 1
                                      : 0;
                ReleaseDC(nullptr, Screen);
                EXPECT_EQ(Differ, 0);
                return true;
            });
            EXPECT_EQ(Looked, 1) << "the menu was not shown";
        }
    }
}

namespace {
// How the system has the painter handle a popup: an item measured, drawn into a bitmap of
// its own or drawn in its popup's window Wnd; or the background of Wnd painted.
enum TPopupStep : uint8_t { Measured, Drawn, DrawnInItsWindow, BackgroundAsked };

// Carries out one step on a fresh 120 by 24 canvas. Drawing in the window uses an item rectangle 3
// pixels in, past the frame.
void RunPopupStep(TkSkinableMenus* Menus, TMenuItem* Item, TPopupStep Step, HWND Wnd)
{
    MenuTestBmp Target = CanvasBitmap(120, 24);
    int Width = 0;
    int Height = 0;
    switch (Step) {
    case Measured: Menus->MeasurePopupItem(Item, Target->Canvas(), Width, Height); return;
    case Drawn: Menus->DrawPopupItem(Item, Target->Canvas(), Rect(0, 0, 120, 24), {}); return;
    case DrawnInItsWindow: {
        HDC WndDC = GetDC(Wnd);
        std::unique_ptr<TCanvas, TObjectDeleter> OnWindow(New<TCanvas>());
        OnWindow->SetHandle(WndDC);
        Menus->DrawPopupItem(Item, OnWindow.get(), Rect(3, 3, 117, 27), {});
        // The canvas lets go of the window's context before the context is released.
        OnWindow->SetHandle(nullptr);
        ReleaseDC(Wnd, WndDC);
        return;
    }
    case BackgroundAsked: Menus->PaintPopupBackground(Wnd); return;
    }
}

// A shown window of a popup's size, as the system makes for a popup menu.
HWND ShownPopupWindow()
{
    // A 120 by 60 popup window at (10,10), shown without taking activation.
    HWND Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 10, 10, 120, 60, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ShowWindow(Wnd, SW_SHOWNOACTIVATE);
    return Wnd;
}
}  // namespace

// The painter's events are the caller's code: the drawing event, the extra line's as the
// popup's background is made, and the leave of the drop-down button whose menu shows, which
// the painter tells that the pointer left it, may free the item being measured or drawn, with
// its whole menu. The item is measured or drawn no further.
TEST(SkinMenus, AnItemFreedByAnEventOfThePainterIsNotUsedAfterwards)
{
    // Drawn in its popup's window, the item is not measured first: the window tells the
    // popup's size, and the extra line's event is asked only as the background is made.
    enum TEvent : uint8_t { DrawingEvent, ExtraLineEvent, DropDownButtonLeft };
    const struct {
        const char* What;
        TEvent Event;
        TPopupStep Step;
    } Cases[] = {
        {"the drawing event as it is drawn", DrawingEvent, Drawn},
        {"the extra line's event as it is measured", ExtraLineEvent, Measured},
        {"the extra line's event as it is drawn", ExtraLineEvent, Drawn},
        {"the extra line's event as the first item is drawn in its popup's window", ExtraLineEvent, DrawnInItsWindow},
        {"the drop-down button's leave as it is drawn", DropDownButtonLeft, Drawn},
        {"the drop-down button's leave as it is drawn in its popup's window", DropDownButtonLeft, DrawnInItsWindow},
    };
    HWND Wnd = ShownPopupWindow();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TSkinnedMenus Skin;
        // The first item of a popup with the extra line puts the line beside itself after the
        // drawing event.
        Skin.Manager->MenuSupport().UseExtraLine = true;
        TTestPopup Popup({"Open", "Close"});
        // The menu is taken from TTestPopup, so only the freeing handler or the FreeObject below
        // frees it.
        TPopupMenu* Menu = Popup.Menu.release();
        TMenuItem* Item = Menu->Items()->Items(0);
        std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(100, 60));
        // A panel on a form acts as the drop-down button whose leave event frees the menu.
        auto* Button = New<TPanel>(Form.get());
        Button->SetParent(Form.get());
        if (Case.Event == ExtraLineEvent) {
            // The handler frees the menu when the event fires; the test then expects Menu to be
            // null, which shows the handler ran.
            Skin.Manager->MenuSupport().OnGetMenuExtraLineData = FreeingHandler(Menu);
        } else if (Case.Event == DrawingEvent) {
            Skin.Menus()->OnDrawItem = FreeingHandler(Menu);
        } else {
            Button->OnMouseLeave = FreeingHandler(Menu);
            MenuDropDownLink = {Button, nullptr};
        }
        {
            // The watch is scoped to the step alone.
            TFreedMemoryWatch Watch;
            RunPopupStep(Skin.Menus(), Item, Case.Step, Wnd);
        }
        // Handlers are cleared before the next case makes its own.
        Skin.Menus()->OnDrawItem = nullptr;
        Skin.Manager->MenuSupport().OnGetMenuExtraLineData = nullptr;
        EXPECT_EQ(Menu, nullptr);
        // Whatever the step left is freed here, so a case in which nothing fired does not leak its
        // menu.
        FreeObject(Menu);
        ClearMenuBgCache();
    }
    DestroyWindow(Wnd);
}

namespace {
// A message number in the application range, so no system message is taken for the test's step.
constexpr UINT RunPostedMessage = WM_APP + 41;
std::function<void()> PostedStep;

// Runs the step posted to the window once the program takes its messages.
LRESULT CALLBACK RunPostedStep(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR)
{
    // Only the test's message runs the step; every other message goes on to the window's usual
    // procedure.
    if (Msg == RunPostedMessage && PostedStep) {
        // std::exchange empties PostedStep before the call, so the step runs once even if it takes
        // messages itself.
        const std::function<void()> Step = std::exchange(PostedStep, nullptr);
        Step();
        return 0;
    }
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}  // namespace

// The painter runs the caller's code as it measures and draws a popup: the extra line's event,
// and the program's messages taken while the popup's region is set. Either may free the skin
// manager, and the menu painter with it; the popup is measured or painted no further.
TEST(SkinMenus, AManagerFreedAsAPopupIsMeasuredOrDrawnIsNotUsedAfterwards)
{
    enum TFreer : uint8_t { WaitingMessage, ExtraLineEvent };
    const struct {
        const char* What;
        TFreer Freer;
        TPopupStep Step;
    } Cases[] = {
        {"a waiting message, the first item drawn in its popup's window", WaitingMessage, DrawnInItsWindow},
        {"a waiting message, the popup's background asked for its window", WaitingMessage, BackgroundAsked},
        {"the extra line's event as an item is measured", ExtraLineEvent, Measured},
        {"the extra line's event as an item is drawn", ExtraLineEvent, Drawn},
        {"the extra line's event as the first item is drawn in its popup's window", ExtraLineEvent, DrawnInItsWindow},
    };
    HWND Wnd = ShownPopupWindow();
    // A hidden, zero-sized window whose subclass runs the posted step when the program takes its
    // messages.
    HWND Poster =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowSubclass(Poster, RunPostedStep, 1, 0);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TSkinnedMenus Skin;
        TTestPopup Popup({"Open", "Close"});
        TkSkinableMenus* Menus = Skin.Menus();
        // Painting a background needs one already built for the window.
        if (Case.Step == BackgroundAsked)
            Menus->BuildPopupBackground(Popup.Item(0), 120, Wnd, 60);
        // The fixture gives up the manager, so only the posted step or the event frees it.
        TkSkinManager* Manager = Skin.Owned.release();
        if (Case.Freer == WaitingMessage) {
            // Captures Manager by reference, so FreeAndNil clears this very variable.
            PostedStep = [&Manager] { FreeAndNil(Manager); };
            PostMessageA(Poster, RunPostedMessage, 0, 0);
        } else {
            Manager->MenuSupport().UseExtraLine = true;
            Manager->MenuSupport().OnGetMenuExtraLineData = FreeingHandler(Manager);
        }
        {
            TFreedMemoryWatch Watch;
            RunPopupStep(Menus, Popup.Item(0), Case.Step, Wnd);
        }
        // Cleared in case the posted message was never taken.
        PostedStep = nullptr;
        EXPECT_EQ(Manager, nullptr) << "nothing freed the manager";
        FreeObject(Manager);
        ClearMenuBgCache();
    }
    DestroyWindow(Poster);
    DestroyWindow(Wnd);
}

namespace {
// A main menu and two popup menus of the application, made in that order.
struct TApplicationsMenus {
    // Main is owned by the application, and the two popups are inserted among its components, so
    // all three menus are found from the application.
    TApplicationsMenus() : Main(New<TMainMenu>(Application))
    {
        auto* File = New<TMenuItem>(Main.get());
        File->SetCaption("File");
        Main->Items()->Add(File);
        for (TTestPopup* Popup : {&First, &Second})
            Application->InsertComponent(Popup->Menu.get());
    }
    // Some item holds a handler of the skin's painter.
    bool Hooked() const
    {
        // Checks the first item of each menu for either of the painter's handlers.
        for (TMenuItem* Item : {Main->Items()->Items(0), First.Item(0), Second.Item(0)})
            if (Item->OnAdvancedDrawItem || Item->OnMeasureItem)
                return true;
        return false;
    }

    // Declaration order makes Main first, then the two popups, the order in which the
    // application's menus are made.
    std::unique_ptr<TMainMenu, TObjectDeleter> Main;
    TTestPopup First{"Open", "Close"};
    TTestPopup Second{"Cut", "Paste"};
};
}  // namespace

// Skinned popups switched on hook every menu of the application, which each menu's OnChange
// hears: a handler there may free the manager, and the menu painter with it. The walk ends
// there, and no menu keeps a handler of the freed painter.
TEST(SkinMenus, AManagerFreedByAMenusOnChangeAsTheApplicationsMenusAreHookedEndsTheWalk)
{
    for (const bool MainMenu : {false, true}) {
        SCOPED_TRACE(MainMenu ? "the main menu's OnChange" : "a popup menu's OnChange");
        TSkinnedMenus Skin;
        TkSkinManager* Manager = Skin.Owned.release();
        // Switched off first, so that switching on below walks the application's menus and hooks
        // them.
        Manager->SetSkinnedPopups(false);
        TApplicationsMenus Menus;
        (MainMenu ? Menus.Main->OnChange : Menus.First.Menu->OnChange) = FreeingHandler(Manager);
        {
            TFreedMemoryWatch Watch;
            // Switching on hooks the menus, and the OnChange handler frees the manager partway
            // through the walk.
            Manager->SetSkinnedPopups(true);
        }
        EXPECT_EQ(Manager, nullptr);
        EXPECT_FALSE(Menus.Hooked());
        // The second popup comes after both possible freeing points, and is expected to be left
        // unhooked.
        EXPECT_FALSE(Menus.Second.Menu->OwnerDraw());
        // The OnChange handlers are cleared before the menus are freed.
        Menus.Main->OnChange = nullptr;
        Menus.First.Menu->OnChange = nullptr;
        FreeObject(Manager);
    }
}

// A manager freed while its painter's handlers are on the application's menus takes them
// off: a popup shown afterwards is measured and drawn by the system alone.
TEST(SkinMenus, APopupShownAfterItsManagerWasFreedIsNotDrawnByTheFreedPainter)
{
    TSkinnedMenus Skin;
    TApplicationsMenus Menus;
    // Off and then on hooks the menus made after the fixture.
    Skin.Manager->SetSkinnedPopups(false);
    Skin.Manager->SetSkinnedPopups(true);
    ASSERT_TRUE(Menus.Hooked());
    int Looks = 0;
    {
        TFreedMemoryWatch Watch;
        // The manager is freed inside the watch and is expected to take its handlers off before
        // the popup opens.
        Skin.Owned.reset();
        // The callback returns true at once: the test needs only that the popup showed and that
        // the freed painter did not draw it.
        Looks = skinmenus::LookAtOpenMenu(Menus.First.Menu.get(), {100, 100}, [](HWND, int) { return true; });
    }
    EXPECT_GT(Looks, 0) << "the popup did not show";
    EXPECT_FALSE(Menus.Hooked());
    EXPECT_FALSE(Menus.First.Menu->OwnerDraw());
}

// A timer's handler may swap the image list of a menu whose popup is open, and free the old
// one: the items the popup draws from then on take their glyphs from the new list, and
// nothing draws from the freed one.
TEST(SkinMenus, AnOpenPopupWhoseImagesListIsSwappedDrawsFromTheNewList)
{
    // Builds an 8 by 8 image list, owned by Owner, that holds one glyph of the given colour.
    const auto Glyphs = [](TComponent* Owner, TColor Colour) {
        auto* List = New<TImageList>(Owner);
        List->SetSize(8, 8);
        MenuTestBmp Glyph = CanvasBitmap(8, 8);
        FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 8, 8), Colour);
        List->Add(Glyph.get(), nullptr);
        return List;
    };
    for (const bool OldFreed : {false, true}) {
        SCOPED_TRACE(OldFreed ? "the old list freed" : "the old list kept");
        TSkinnedMenus Skin;
        std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
        Form->Show();
        auto* Menu = New<TPopupMenu>(Form.get());
        for (const char* Caption : {"Open", "Save"}) {
            auto* Item = New<TMenuItem>(Menu);
            Item->SetCaption(Caption);
            // Both items use image 0 of whichever list the menu holds.
            Item->SetImageIndex(0);
            Menu->Items()->Add(Item);
        }
        TImageList* Old = Glyphs(Form.get(), clLime);
        Menu->SetImages(Old);
        Skin.Menus()->InitMenu(Menu, true);
        int Blue = 0;
        // The watch spans the whole time the popup is open.
        TFreedMemoryWatch Watch;
        const int Looked = skinmenus::LookAtOpenMenu(Menu, {120, 120}, [&](HWND Popup, int Call) {
            // On the first call the list is swapped and, in one case, the old list freed;
            // returning false keeps the menu open for another look.
            if (Call == 0) {
                Menu->SetImages(Glyphs(Form.get(), clBlue));
                if (OldFreed)
                    Old->Free();
                // The first item lights up: it is drawn again.
                PostMessageA(Popup, WM_KEYDOWN, VK_DOWN, 0);
                return false;
            }
            // On the second call every blue pixel of the popup's window is counted.
            for (const uint32_t Pixel : ScreenPixels(Popup, TPrintArea::Window).Bits)
                Blue += Pixel == PixelOf(clBlue);
            return true;
        });
        EXPECT_EQ(Looked, 2) << "the menu was not shown, or took no key";
        // Exactly 64: the redrawn first item's 8 by 8 glyph comes from the new list.
        EXPECT_EQ(Blue, 8 * 8);
    }
}
