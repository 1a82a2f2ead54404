/*
 * Tests the tab and page control subclasses. Pure geometry helpers in skintabs are checked first.
 * Then TskTabControlWnd and TskPageControlWnd are run on system tab controls (TTabs) and on
 * toolkit tab and page controls (TToolkitTabs), reading printed and on-screen pixels. TTabSkin
 * gives the tab section, its border mask and the page section distinct colours, so HoldsColor and
 * ExtentOf can tell tab background, caption and page apart. In these tests a page window gets its
 * own subclass on a WM_NCPAINT sent to the control. The print-against-screen helpers return an
 * empty string when every picture matches.
 */
#include "Components/skins/engine/skTabWnds.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
// These colours differ from each other and from the system colours, so a pixel names what painted
// it.
constexpr TColor TabColor = RGB(40, 160, 90);
constexpr TColor TabFontColor = RGB(150, 0, 150);
constexpr TColor PageColor = RGB(220, 210, 120);

// Sections PAGECONTROL and, when asked, CHECKBOX and TABTOP as the skin's first section with a border
// image of its own colour (unless left without it), so that every pixel of a skinned tab shows it.
struct TTabSkin : TActiveSkin {
    // With a tab section, TABTOP becomes the skin's first section, so its Tabs common index is 0,
    // as checked below. Without one, the only section is PAGECONTROL in the page colour.
    explicit TTabSkin(bool WithTabSection, bool WithTabBorder = true)
        : TActiveSkin(WithTabSection ? "TABTOP" : "PAGECONTROL")
    {
        if (WithTabSection) {
            Section().Color = TabColor;
            Section().FontColor[0] = TabFontColor;
            AddTabBorder(WithTabBorder);
            TkGeneralData Page;
            Page.ClassName = "PAGECONTROL";
            Page.Color = PageColor;
            Manager->Sections().push_back(Page);
            // The pages' own section: a page is skinned only when the skin has it.
            TkGeneralData Plain;
            Plain.ClassName = "CHECKBOX";
            Manager->Sections().push_back(Plain);
        } else {
            Section().Color = PageColor;
        }
        // The indexes are rebuilt once all sections and the mask are in place.
        Manager->UpdateCommonIndexes();
    }
    void AddTabBorder(bool Wanted)
    {
        if (!Wanted)
            return;
        TkMaskData Mask;
        Mask.Bmp = CreateBmp24(12, 8);
        // The whole mask is TabColor, so any part of it drawn on a tab shows that colour.
        FillDC(Mask.Bmp->Canvas()->Handle(), Rect(0, 0, 12, 8), TabColor);
        Mask.ClassName = "TABTOP";
        Mask.PropertyName = "BORDERSMASK";
        Mask.R = Rect(0, 0, 12, 4);
        Mask.ImageCount = 3;
        Mask.Manager = Manager;
        Manager->Images().push_back(Mask);
    }
};

// A system tab control with three tabs, the first selected, on a form.
struct TTabs {
    explicit TTabs(DWORD Style = 0, DWORD ExStyle = 0)
    {
        // The up-down class is registered as well, for the scroll arrows some tests place in the
        // control.
        INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_TAB_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&Classes);
        Form = MakeForm(300, 200);
        Form->HandleNeeded();
        // WS_CLIPCHILDREN keeps the control's own painting off any child windows, such as pages.
        Handle = CreateWindowExA(ExStyle, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | Style, 0, 0,
                                 240, 140, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        const char* const Names[] = {"One", "Two", "Three"};
        for (int I = 0; I < 3; ++I) {
            TCITEMA Item{};
            Item.mask = TCIF_TEXT;
            // TCITEMA's text field is not const, but inserting a tab only reads it.
            Item.pszText = const_cast<char*>(Names[I]);
            SendMessageA(Handle, TCM_INSERTITEMA, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item));
        }
        SendMessageA(Handle, TCM_SETCURSEL, 0, 0);
    }
    ~TTabs()
    {
        DestroyWindow(Handle);
        Form->Free();
    }
    TRect ItemRect(int Index) const
    {
        RECT R{};
        // TCM_GETITEMRECT gives the system's item rectangle, before any growth by AdjustTabRect.
        SendMessageA(Handle, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
        return Rect(R.left, R.top, R.right, R.bottom);
    }
    // The control's look printed into a bitmap of its size.
    std::unique_ptr<TBitmap, TObjectDeleter> Print() const
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(240, 140));
        // Only PRF_CHECKVISIBLE is passed, yet the tests read the whole skinned look from the
        // bitmap, tabs and page alike.
        SendMessageA(Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CHECKVISIBLE);
        return Look;
    }
    TForm* Form;
    HWND Handle;
};

bool HoldsColor(TBitmap* Bmp, const TRect& R, TColor Color)
{
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (Bmp->Canvas()->Pixels(X, Y) == Color)
                return true;
    return false;
}

// The smallest rectangle that holds every pixel of Color inside R; empty when none.
TRect ExtentOf(TBitmap* Bmp, const TRect& R, TColor Color)
{
    // Found starts turned inside out, so the first match sets all four edges. A single match at
    // (5, 7) gives Rect(5, 7, 6, 8).
    TRect Found = Rect(R.Right, R.Bottom, R.Left, R.Top);
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (Bmp->Canvas()->Pixels(X, Y) == Color)
                Found = Rect(std::min<int>(Found.Left, X), std::min<int>(Found.Top, Y),
                             std::max<int>(Found.Right, X + 1), std::max<int>(Found.Bottom, Y + 1));
    // When nothing matched, Left is not below Right and the empty rectangle is returned.
    return Found.Left < Found.Right ? Found : Rect(0, 0, 0, 0);
}

// A font far larger than the stock one, given to a window while it lives.
struct TBigFont {
    explicit TBigFont(HWND Wnd)
        : Handle(CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"))
    {
        // FALSE asks for no redraw now; the tests print afterwards.
        SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(Handle), FALSE);
    }
    ~TBigFont() { DeleteObject(Handle); }
    HFONT Handle;
};

// A manager that can be told it is being freed, as its owner's destruction tells it.
class TGoingManager : public TkSkinManager {
    TARN_CLASS(TGoingManager, TkSkinManager)
public:
    using TkSkinManager::TkSkinManager;
    // StartGoing lets a test call Destroying on the manager before it is really freed.
    void StartGoing() { Destroying(); }
};

HWND MakeArrows(HWND Parent)
{
    // An up-down window of the same class the control makes for its scroll arrows, placed near the
    // control's top right.
    return CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 200, 2, 30, 18, Parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}
}

TEST(TabGeometry, TabRectGrowsTheItemByPositionAndActivity)
{
    const TRect Item = Rect(10, 2, 60, 22);
    struct TCase {
        TTabPosition Position;
        TTabStyle Style;
        bool Active;
        TRect Expected;
    };
    // An active top tab grows by 2 on every side, so (10, 2, 60, 22) becomes (8, 0, 62, 24). An
    // inactive top tab loses one pixel on its right and reaches 4 further down, to 26. Both button
    // styles keep the item as it is.
    const TCase Cases[] = {
        {tpTop, tsTabs, true, Rect(8, 0, 62, 24)},         {tpTop, tsTabs, false, Rect(10, 2, 59, 26)},
        {tpBottom, tsTabs, true, Rect(8, -1, 62, 23)},     {tpBottom, tsTabs, false, Rect(10, 0, 59, 22)},
        {tpLeft, tsTabs, true, Rect(9, 0, 63, 23)},        {tpLeft, tsTabs, false, Rect(10, 1, 63, 22)},
        {tpRight, tsTabs, true, Rect(7, 0, 61, 24)},       {tpRight, tsTabs, false, Rect(8, 1, 59, 22)},
        {tpTop, tsButtons, true, Item},                    {tpLeft, tsFlatButtons, false, Item},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.Position) << " style " << int(Case.Style) << " active "
                                        << Case.Active);
        EXPECT_EQ(skintabs::AdjustTabRect(Item, Case.Position, Case.Style, Case.Active), Case.Expected);
    }
    // A zero-width item is returned unchanged even when active.
    EXPECT_EQ(skintabs::AdjustTabRect(Rect(10, 2, 10, 22), tpTop, tsTabs, true), Rect(10, 2, 10, 22))
        << "an empty item stays as it is";
}

TEST(TabGeometry, TabRowCountsFromTheRowFarthestFromThePage)
{
    struct TCase {
        TTabPosition Position;
        int Rows;
        TRect Item;
        TRect Strip;
        int Row;
    };
    // Rows count from the row farthest from the page. For top tabs in a strip of 0 to 44, an item
    // at top 2 is row 1 and one at top 22 is row 2. For bottom tabs the lower item, at 120, is row
    // 1. With a single row, the answer is 1.
    const TCase Cases[] = {
        {tpTop, 1, Rect(0, 22, 50, 42), Rect(0, 0, 200, 44), 1},
        {tpTop, 2, Rect(0, 2, 50, 22), Rect(0, 0, 200, 44), 1},
        {tpTop, 2, Rect(0, 22, 50, 42), Rect(0, 0, 200, 44), 2},
        {tpBottom, 2, Rect(0, 100, 50, 120), Rect(0, 100, 200, 140), 2},
        {tpBottom, 2, Rect(0, 120, 50, 140), Rect(0, 100, 200, 140), 1},
        {tpLeft, 2, Rect(2, 0, 32, 50), Rect(0, 0, 62, 200), 1},
        {tpLeft, 2, Rect(32, 0, 62, 50), Rect(0, 0, 62, 200), 2},
        {tpRight, 2, Rect(100, 0, 130, 50), Rect(100, 0, 160, 200), 2},
        {tpRight, 2, Rect(130, 0, 160, 50), Rect(100, 0, 160, 200), 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.Position) << " rows " << Case.Rows << " item top "
                                        << Case.Item.Top << " left " << Case.Item.Left);
        EXPECT_EQ(skintabs::TabRowOf(Case.Item, Case.Position, Case.Rows, Case.Strip), Case.Row);
    }
}

TEST(TabGeometry, PositionAndStyleComeFromTheWindowStyle)
{
    struct TCase {
        LONG_PTR Style;
        TTabPosition Position;
        TTabStyle Look;
    };
    // TCS_VERTICAL alone puts the tabs on the left and adds TCS_RIGHT for the right.
    // TCS_FLATBUTTONS is tested only together with TCS_BUTTONS.
    const TCase Cases[] = {
        {0, tpTop, tsTabs},
        {TCS_BOTTOM, tpBottom, tsTabs},
        {TCS_VERTICAL, tpLeft, tsTabs},
        {TCS_VERTICAL | TCS_RIGHT, tpRight, tsTabs},
        {TCS_BUTTONS, tpTop, tsButtons},
        {TCS_BUTTONS | TCS_FLATBUTTONS, tpTop, tsFlatButtons},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Style);
        EXPECT_EQ(skintabs::PositionOfStyle(Case.Style), Case.Position);
        EXPECT_EQ(skintabs::TabStyleOfStyle(Case.Style), Case.Look);
    }
}

TEST(TabGeometry, SideTabsWriteInUprightArialTurnedTowardsTheirSide)
{
    LOGFONTA Bold{};
    Bold.lfHeight = -17;
    Bold.lfWeight = FW_BOLD;
    Bold.lfItalic = TRUE;
    Bold.lfCharSet = EASTEUROPE_CHARSET;
    lstrcpynA(Bold.lfFaceName, "Tahoma", LF_FACESIZE);
    // LOGFONT escapements are in tenths of a degree. The expected escapement and orientation are
    // both -2700 for left tabs and -900 for right tabs.
    const std::pair<TTabPosition, LONG> Cases[] = {{tpLeft, -2700}, {tpRight, -900}};
    for (const auto& [Position, Escapement] : Cases) {
        SCOPED_TRACE(int(Position));
        const LOGFONTA Side = skintabs::SideTabFont(Bold, Position);
        // Face and weight are replaced; height, italic and character set are kept from the
        // control's font.
        EXPECT_STREQ(Side.lfFaceName, "Arial");
        EXPECT_EQ(Side.lfWeight, FW_NORMAL) << "even when the control's font is bold";
        EXPECT_EQ(Side.lfEscapement, Escapement);
        EXPECT_EQ(Side.lfOrientation, Escapement);
        EXPECT_EQ(Side.lfHeight, -17);
        EXPECT_TRUE(Side.lfItalic);
        EXPECT_EQ(Side.lfCharSet, EASTEUROPE_CHARSET);
    }
}

TEST(TabControlSubclass, TabRectIsEmptyOnlyForAnIndexWithoutATab)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    // For an existing tab, TabRect with false is AdjustTabRect applied to the system's item
    // rectangle as an inactive top tab.
    EXPECT_EQ(Sub->TabRect(1, false), skintabs::AdjustTabRect(Tabs.ItemRect(1), tpTop, tsTabs, false));
    // Index 3 is past the three tabs.
    EXPECT_EQ(Sub->TabRect(3, false), Rect(0, 0, 0, 0)) << "no such tab";
    EXPECT_EQ(Sub->TabRect(-1, false), Rect(0, 0, 0, 0)) << "no such tab";
    // WPARAM -1 leaves no tab chosen, and TabRect answers as before.
    SendMessageA(Tabs.Handle, TCM_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sub->TabRect(1, false), skintabs::AdjustTabRect(Tabs.ItemRect(1), tpTop, tsTabs, false))
        << "no tab chosen";
    Sub->Free();
}

// A control whose tabs are all left unchosen (from code, or a page control whose chosen page
// hides its tab) still shows every tab with its caption, on the screen as in its prints.
TEST(TabControlSubclass, WithoutAChosenTabEveryTabShowsWithItsCaption)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    // The form is shown and brought to the front so the screen capture reads the control's own
    // pixels.
    Tabs.Form->Show();
    BringToFront(Tabs.Form->Handle());
    SendMessageA(Tabs.Handle, TCM_SETCURSEL, static_cast<WPARAM>(-1), 0);
    RedrawWindow(Tabs.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Pump();
    const TPixels Screen = ScreenPixels(Tabs.Handle, TPrintArea::Window);
    for (int I = 0; I < 3; ++I) {
        SCOPED_TRACE(I);
        const TRect Item = Tabs.ItemRect(I);
        // Three pixels into each item lies inside the tab, where its background shows.
        EXPECT_EQ(Screen.At(Item.Left + 3, Item.Top + 3), PixelOf(TabColor));
        // LetterColumns finds the caption's letters in the section's font colour.
        EXPECT_FALSE(LetterColumns(Screen, {Item.Left, Item.Top, Item.Right, Item.Bottom}, TabFontColor).empty());
    }
    EXPECT_EQ(PrintsDifferFromScreen(Tabs.Handle), "");
    Sub->Free();
}

TEST(TabControlSubclass, AFirstSectionPaintsTheTabsAndTheirTexts)
{
    TTabSkin Skin(true);
    // TABTOP as the skin's first section gives index 0, which is the case this test checks.
    ASSERT_EQ(Skin.Manager->CommonIndexes().Tabs[0], 0);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    const auto Look = Tabs.Print();
    // Tab 1 is not the chosen tab, so it is drawn inactive.
    const TRect Second = Sub->TabRect(1, false);
    EXPECT_EQ(Look->Canvas()->Pixels(Second.Left + 3, Second.Top + 3), TabColor);
    EXPECT_TRUE(HoldsColor(Look.get(), Second, TabFontColor));
    TRect Frame;
    Sub->PageFrameRect(Frame);
    // Twenty pixels in from the frame's left and bottom lies inside the page area, which takes the
    // PAGECONTROL colour.
    EXPECT_EQ(Look->Canvas()->Pixels(Frame.Left + 20, Frame.Bottom - 20), PageColor);
    Sub->Free();
}

TEST(TabControlSubclass, WithoutATabSectionTheTextTakesThePlainFontColour)
{
    TTabSkin Skin(false);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    const auto Look = Tabs.Print();
    const TRect Second = Sub->TabRect(1, false);
    // (236, 3) is near the control's top right, past the three tabs, and is read as the strip's
    // colour.
    const TColor Strip = Look->Canvas()->Pixels(236, 3);
    EXPECT_EQ(Look->Canvas()->Pixels(Second.Left + 3, Second.Top + 3), Strip) << "no tab background";
    // With no tab section, the caption is written in clWindowText.
    EXPECT_TRUE(HoldsColor(Look.get(), Second, ColorToRGB(clWindowText)));
    Sub->Free();
}

TEST(TabControlSubclass, TheArrowsKeepTheirSubclassUntilTheyAreANewWindow)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    // With no arrows in the control, there is no spin subclass.
    Sub->UpdateSpinSubclass();
    EXPECT_EQ(Sub->SpinSubclass, nullptr);
    HWND Arrows = MakeArrows(Tabs.Handle);
    Sub->UpdateSpinSubclass();
    ASSERT_NE(Sub->SpinSubclass, nullptr);
    EXPECT_EQ(Sub->SpinSubclass->WndHandle, Arrows);
    // A mark on the subclass shows it is the same object, not a new one at the same place.
    Sub->SpinSubclass->ArrowOffset = 7;
    // Asked again while the same arrows exist, the subclass keeps its object and its mark.
    Sub->UpdateSpinSubclass();
    EXPECT_EQ(Sub->SpinSubclass->ArrowOffset, 7);
    // Arrows that are a new window get a new subclass, whose offset is 0 again.
    DestroyWindow(Arrows);
    Arrows = MakeArrows(Tabs.Handle);
    Sub->UpdateSpinSubclass();
    ASSERT_NE(Sub->SpinSubclass, nullptr);
    EXPECT_EQ(Sub->SpinSubclass->WndHandle, Arrows);
    EXPECT_EQ(Sub->SpinSubclass->ArrowOffset, 0);
    DestroyWindow(Arrows);
    // Once the arrows are gone, the spin subclass is dropped.
    Sub->UpdateSpinSubclass();
    EXPECT_EQ(Sub->SpinSubclass, nullptr);
    Sub->Free();
}

TEST(PageControlSubclass, PagesGetOneSubclassEachAndLoseItWithTheirWindow)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskPageControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    // The pages of controls that went before (an earlier test's) stay listed until the next
    // subclassing of pages frees them: the count starts after one, with the attached alone.
    SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
    // Before is read after a first pass, so only the page made below changes the count.
    const int Before = PageSubclassCount();
    {
        TProbeWindow Page(Tabs.Handle, 0, 200, 90);
        SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
        // A second pass over the same page adds nothing, so the count rises by exactly one.
        SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
        EXPECT_EQ(PageSubclassCount(), Before + 1);
        ASSERT_NE(GetWndSubclass(Page.Handle), nullptr);
        // The page's subclass answers SMC_ISSKINNED with 1.
        EXPECT_EQ(Page.Command(SMC_ISSKINNED), 1);
    }
    // The page window was destroyed as its scope ended, and this pass drops its subclass, bringing
    // the count back to Before.
    SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
    EXPECT_EQ(PageSubclassCount(), Before);
    Sub->Free();
}

TEST(PageControlSubclass, APageDescribesItsBackgroundOnlyIntoARecordLentForIt)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskPageControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    {
        TProbeWindow Page(Tabs.Handle, 0, 200, 90);
        SetWindowPos(Page.Handle, nullptr, 20, 40, 200, 90, SWP_NOZORDER);
        SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
        ASSERT_NE(GetWndSubclass(Page.Handle), nullptr);
        // Another program could name any address: one that nobody here lent is not written.
        TskBackgroundInfo Foreign;
        Foreign.OffsetX = -1000;
        EXPECT_EQ(Page.Command(SMC_GETBG, reinterpret_cast<intptr_t>(&Foreign)), 0);
        EXPECT_EQ(Foreign.OffsetX, -1000);
        // BgType keeps its default bgNotAnswered, so nothing in the record was touched.
        EXPECT_EQ(Foreign.BgType, bgNotAnswered);
        TskBackgroundInfo Info;
        Info.OffsetX = -1000;
        // The lent record is made for SMC_GETBG, and its LParam is what the page accepts as a
        // place to write.
        const TkLentRecord Lent(SMC_GETBG, &Info);
        Page.Command(SMC_GETBG, Lent.LParam());
        // The page wrote an offset into the lent record.
        EXPECT_NE(Info.OffsetX, -1000);
    }
    Sub->Free();
}

TEST(PageControlSubclass, APageShowsThePageControlsImageBehindIt)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskPageControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    TProbeWindow Page(Tabs.Handle, 0, 200, 90);
    SetWindowPos(Page.Handle, nullptr, 20, 40, 200, 90, SWP_NOZORDER);
    SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
    Tabs.Print();
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(200, 90));
    SendMessageA(Page.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
    // The middle of the page shows PageColor, taken from the page control's image behind it.
    EXPECT_EQ(Look->Canvas()->Pixels(100, 45), PageColor);
    Sub->Free();
}

TEST(TabControlSubclass, AToolkitTabControlsImagesDrawThemselves)
{
    // The list's background colour shows only where the system draws it in its normal
    // style; the toolkit list draws in its own, transparent style.
    constexpr TColor Background = RGB(255, 0, 0);
    constexpr TColor Shape = RGB(0, 0, 255);
    TTabSkin Skin(true);
    TForm* Form = MakeForm(300, 200);
    auto* Tabs = Place<TTabControl>(Form, 0, 0, 240, 140);
    auto* Images = New<TImageList>(Form);
    Images->SetSize(16, 16);
    std::unique_ptr<TBitmap, TObjectDeleter> Image(CreateBmp24(16, 16));
    FillDC(Image->Canvas()->Handle(), Rect(0, 0, 16, 16), TransparentColor);
    FillDC(Image->Canvas()->Handle(), Rect(4, 4, 12, 12), Shape);
    // TransparentColor masks the image's edge away, leaving the 8-pixel Shape square in its
    // middle.
    Images->AddMasked(Image.get(), TransparentColor);
    Images->SetBkColor(Background);
    Images->SetDrawingStyle(dsTransparent);
    Tabs->SetImages(Images);
    Tabs->Tabs()->Add("One");
    Tabs->Tabs()->Add("Two");
    Tabs->SetTabIndex(0);
    Form->Show();
    auto* Data = subclasstest::ControlSkinData(Tabs, Skin.Manager, "PAGECONTROL");
    auto* Sub = New<TskTabControlWnd>(Tabs->Handle(), false, "PAGECONTROL", nullptr, Data);
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(240, 140));
    SendMessageA(Tabs->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CHECKVISIBLE);
    const TRect First = Sub->TabRect(0, true);
    // The shape appears on the first tab, but the list's red background does not.
    EXPECT_TRUE(HoldsColor(Look.get(), First, Shape));
    EXPECT_FALSE(HoldsColor(Look.get(), First, Background));
    Sub->Free();
    Data->Free();
    Form->Free();
}

TEST(TabControlSubclass, TabCaptionsAreWrittenInTheControlsFont)
{
    struct TCase {
        const char* Name;
        bool TabSection;
        DWORD Style;
    };
    const TCase Cases[] = {{"top tabs with a tab section", true, 0},
                           {"top tabs without tab sections", false, 0},
                           {"left tabs", true, TCS_VERTICAL | TCS_MULTILINE}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTabSkin Skin(Case.TabSection);
        TTabs Tabs(Case.Style);
        TBigFont Font(Tabs.Handle);
        auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
        const auto Look = Tabs.Print();
        // Side tabs write turned text, so their letters' height shows as the caption's width.
        const bool Side = Case.Style & TCS_VERTICAL;
        // Side tabs write in clWindowText even with a tab section; top tabs with one write in
        // TabFontColor.
        const TColor Text = Case.TabSection && !Side ? TabFontColor : ColorToRGB(clWindowText);
        const TRect Caption = ExtentOf(Look.get(), Sub->TabRect(1, false), Text);
        // The stock font's letters are about 10 pixels high; the control's about 20.
        EXPECT_GE(Side ? Caption.Width() : Caption.Height(), 18) << "the caption's letters";
        Sub->Free();
    }
}

TEST(TabControlSubclass, SideTabsTakeAnAmpersandAsAnAcceleratorMarkAsTheTopTabsDo)
{
    // Fixed-size tabs, so that both captions get the same rectangle.
    const auto CaptionPixels = [](DWORD Side, const char* Caption) {
        TTabSkin Skin(true);
        TTabs Tabs(Side | TCS_MULTILINE | TCS_FIXEDWIDTH);
        // MAKELPARAM takes the width first, so every tab is 70 by 22 pixels.
        SendMessageA(Tabs.Handle, TCM_SETITEMSIZE, 0, MAKELPARAM(70, 22));
        TCITEMA Item{};
        Item.mask = TCIF_TEXT;
        Item.pszText = const_cast<char*>(Caption);
        // Only tab 1's caption is replaced, and the test reads that tab alone.
        SendMessageA(Tabs.Handle, TCM_SETITEMA, 1, reinterpret_cast<LPARAM>(&Item));
        auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
        const auto Look = Tabs.Print();
        const TRect R = Sub->TabRect(1, false);
        // The subclass is freed once the print is taken, since the bitmap already holds it.
        Sub->Free();
        std::vector<TColor> Pixels;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                Pixels.push_back(Look->Canvas()->Pixels(X, Y));
        return Pixels;
    };
    struct TCase {
        const char* Name;
        DWORD Side;
        const char* Caption;
        const char* Shown;
    };
    // An ampersand inside the text, at its start, or at its end shows nothing of its own. "R&D"
    // looks like "RD", and both "&Two" and "Two&" look like "Two".
    const TCase Cases[] = {{"left, inside", TCS_VERTICAL, "R&D", "RD"},
                           {"left, first", TCS_VERTICAL, "&Two", "Two"},
                           {"right, inside", TCS_VERTICAL | TCS_RIGHT, "R&D", "RD"},
                           {"right, last", TCS_VERTICAL | TCS_RIGHT, "Two&", "Two"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Written = CaptionPixels(Case.Side, Case.Caption);
        ASSERT_FALSE(Written.empty());
        // Every pixel of the tab's rectangle must match, so no mark or shift may differ.
        EXPECT_TRUE(Written == CaptionPixels(Case.Side, Case.Shown)) << Case.Caption << " looks like " << Case.Shown;
    }
}

TEST(TabControlSubclass, WithoutATabSectionTheSelectedTabShowsTheStripUnderItsCaption)
{
    TTabSkin Skin(false);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    const auto Look = Tabs.Print();
    const TColor Strip = Look->Canvas()->Pixels(236, 3);
    const TRect First = Sub->TabRect(0, true);
    // Two pixels into the chosen tab must show the strip's colour, with no tab background.
    EXPECT_EQ(Look->Canvas()->Pixels(First.Left + 2, First.Top + 2), Strip);
    EXPECT_TRUE(HoldsColor(Look.get(), First, ColorToRGB(clWindowText))) << "the caption over the strip";
    Sub->Free();
}

TEST(TabControlSubclass, ATabSectionWithoutItsBorderImageStillColoursTheCaptions)
{
    // The second argument leaves out TABTOP's border image while keeping its section.
    TTabSkin Skin(true, false);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    const auto Look = Tabs.Print();
    EXPECT_TRUE(HoldsColor(Look.get(), Sub->TabRect(1, false), TabFontColor));
    // The tab shows no TabColor at all, so the section's colour is not painted without the image.
    EXPECT_FALSE(HoldsColor(Look.get(), Sub->TabRect(1, false), TabColor)) << "no background without the image";
    Sub->Free();
}

TEST(TabControlSubclass, APrintWithTheUsualFlagsDrawsIntoTheCallersPicture)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(240, 140));
    // These are the flags commonly sent, unlike the bare PRF_CHECKVISIBLE of Print.
    SendMessageA(Tabs.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()),
                 PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    TRect Frame;
    Sub->PageFrameRect(Frame);
    EXPECT_EQ(Look->Canvas()->Pixels(Frame.Left + 20, Frame.Bottom - 20), PageColor);
    Sub->Free();
}

TEST(TabControlSubclass, ASkinWithoutThePageSectionOfTheTabsSideFramesThePagesWithTheControlsOwn)
{
    TTabSkin Skin(true);
    // With left tabs, the skin has only TABTOP for tabs, yet the page frame still takes
    // PAGECONTROL's colour.
    TTabs Tabs(TCS_VERTICAL | TCS_MULTILINE);
    auto* Sub = New<TskTabControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    const auto Look = Tabs.Print();
    TRect Frame;
    Sub->PageFrameRect(Frame);
    EXPECT_EQ(Look->Canvas()->Pixels(Frame.Right - 20, Frame.Bottom - 20), PageColor);
    EXPECT_TRUE(Sub->SkinData->Skinned()) << "the control stays skinned";
    Sub->Free();
}

TEST(PageControlSubclass, TheRemovalOfTheSkinReachesThePagesAndTheirControls)
{
    TTabSkin Skin(true);
    TTabs Tabs;
    auto* Sub = New<TskPageControlWnd>(Tabs.Handle, false, "PAGECONTROL", Skin.Manager, nullptr);
    TProbeWindow Page(Tabs.Handle, 0, 200, 90);
    SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
    ASSERT_NE(GetWndSubclass(Page.Handle), nullptr);
    // This window stands on the page, two levels below the control.
    TProbeWindow OnPage(Page.Handle, 0, 40, 20);
    // The manager marks its skin inactive before it announces the removal.
    Skin.Manager->SkinData()->Active = false;
    // The removal is sent to the control alone. The counts below show it reached the page and the
    // window on it once each.
    SendMessageA(Tabs.Handle, SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), Skin.Param());
    EXPECT_EQ(Page.Heard(SM_SKINCMD, SMC_REMOVESKIN), 1);
    EXPECT_EQ(OnPage.Heard(SM_SKINCMD, SMC_REMOVESKIN), 1);
    EXPECT_FALSE(Sub->SkinData->Skinned());
    Sub->Free();
}

TEST(PageControlSubclass, APageForgetsAManagerThatIsBeingFreed)
{
    TTabSkin Default(true);
    auto* Going = New<TGoingManager>(nullptr);
    // The going manager gets the same sections, so the control and its page are skinned from it.
    Going->Sections() = Default.Manager->Sections();
    Going->UpdateCommonIndexes();
    Going->SkinData()->Active = true;
    // The manager must differ from the default one, so a page forgetting it can be seen.
    ASSERT_NE(DefaultSkinManager, Going);
    TTabs Tabs;
    auto* Sub = New<TskPageControlWnd>(Tabs.Handle, false, "PAGECONTROL", Going, nullptr);
    TProbeWindow Page(Tabs.Handle, 0, 200, 90);
    SendMessageA(Tabs.Handle, WM_NCPAINT, 1, 0);
    TskMainWnd* PageSub = GetWndSubclass(Page.Handle);
    ASSERT_NE(PageSub, nullptr);
    ASSERT_EQ(PageSub->SkinData->GetSkinManager(), Going);
    // As an owner's destruction would: Destroying first, then inactive, then the removal with the
    // manager itself as LParam.
    Going->StartGoing();
    Going->SkinData()->Active = false;
    SendMessageA(Tabs.Handle, SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), reinterpret_cast<LPARAM>(Going));
    EXPECT_NE(PageSub->SkinData->GetSkinManager(), Going);
    Sub->Free();
    // The manager is freed only after the subclass that used it.
    Going->Free();
}

// A tab control in every state it shows: each print gives the picture the screen shows.
TEST(TabControlSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    const subclasstest::TSubclassedKind Tabs{"tab control", WC_TABCONTROLA, 0,
                                             [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                 return New<TskTabControlWnd>(W, false, "EDIT", M, nullptr);
                                             },
                                             [](HWND W) {
                                                 for (const char* Text : {"One", "Two", "Three"}) {
                                                     TCITEMA Item{};
                                                     Item.mask = TCIF_TEXT;
                                                     Item.pszText = const_cast<char*>(Text);
                                                     // An index past the tab count appends the tab at the
                                                     // end.
                                                     SendMessageA(W, TCM_INSERTITEMA, 9,
                                                                  reinterpret_cast<LPARAM>(&Item));
                                                 }
                                             }};
    EXPECT_EQ(Stage.PrintsDiffer({Tabs}, {TShownState::Still, TShownState::Hot, TShownState::Pressed,
                                          TShownState::Focused, TShownState::Disabled, TShownState::RightToLeft}),
              "");
}

namespace {
// The tab skin with its tab section, the pages' section among them.
struct TPageSkin : TTabSkin {
    TPageSkin() : TTabSkin(true) {}
};

// Two tabs with a page each, of a plain window class, where the control shows its pages;
// the page of the Chosen tab shows. With Button, a push button stands on the shown page.
std::function<void(HWND)> FillPages(int Chosen, bool Button)
{
    return [Chosen, Button](HWND Tabs) {
        for (const char* Text : {"One", "Two"}) {
            TCITEMA Item{};
            Item.mask = TCIF_TEXT;
            Item.pszText = const_cast<char*>(Text);
            SendMessageA(Tabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&Item));
        }
        // The chosen tab is set before the pages are made, which show only the chosen page.
        SendMessageA(Tabs, TCM_SETCURSEL, static_cast<WPARAM>(Chosen), 0);
        RECT Area{};
        GetClientRect(Tabs, &Area);
        // With FALSE, TCM_ADJUSTRECT turns the client rectangle into the area where the control
        // shows a page.
        SendMessageA(Tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&Area));
        TProbeWindow::Register("TarnPrintedPage");
        for (int Index = 0; Index < 2; ++Index) {
            HWND Page = CreateWindowExA(0, "TarnPrintedPage", "", WS_CHILD | (Index == Chosen ? WS_VISIBLE : 0),
                                        Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top, Tabs,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
            if (Button && Index == Chosen)
                CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8, 8, 60, 24, Page, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        }
    };
}

// The page that shows.
HWND ShownPage(HWND Tabs)
{
    // ShownPage returns the first visible child, or the control itself when no child shows.
    for (HWND Page = GetWindow(Tabs, GW_CHILD); Page; Page = GetWindow(Page, GW_HWNDNEXT))
        if (IsWindowVisible(Page))
            return Page;
    return Tabs;
}
}

// A page control with its pages in every state it shows: each print of the shown page, and
// of the control with it, gives the picture the screen shows.
TEST(PageControlSubclass, EveryPrintOfAPageShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<TPageSkin> Stage;
    const auto Make = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskPageControlWnd>(W, false, "PAGECONTROL", M, nullptr);
    };
    std::vector<subclasstest::TSubclassedKind> Kinds;
    const struct {
        const char* Name;
        int Chosen;
        bool Button;
    } Pages[] = {{"first page", 0, false}, {"other page chosen", 1, false}, {"page with a button", 0, true}};
    for (const auto& Page : Pages) {
        subclasstest::TSubclassedKind Kind{Page.Name, WC_TABCONTROLA, WS_CLIPCHILDREN, Make,
                                           FillPages(Page.Chosen, Page.Button)};
        // With Printed set, the stage prints the shown page rather than the control.
        Kind.Printed = ShownPage;
        Kinds.push_back(Kind);
        // Only the entries with the first page chosen add a second kind that prints the control
        // itself. Three page entries thus give five kinds.
        Kind.Name = Page.Chosen == 0 && !Page.Button ? "control with its page" : "control with its page and button";
        Kind.Printed = nullptr;
        if (Page.Chosen == 0)
            Kinds.push_back(Kind);
    }
    EXPECT_EQ(Stage.PrintsDiffer(Kinds, {TShownState::Still, TShownState::Hot, TShownState::Pressed,
                                         TShownState::Focused, TShownState::Disabled, TShownState::RightToLeft}),
              "");
}

// A right-to-left control runs its tabs from the right and shows each caption as a
// left-to-right one does: the letters read in their order, not mirrored; the prints show the same.
TEST(TabControlSubclass, ARightToLeftControlShowsItsTabsFromTheRightWithTheirCaptionsReadable)
{
    struct TCase {
        const char* Name;
        std::function<TskMainWnd*(HWND, TkSkinManager*)> Make;
    };
    const TCase Cases[] = {
        {"tab control",
         [](HWND W, TkSkinManager* M) -> TskMainWnd* {
             return New<TskTabControlWnd>(W, false, "PAGECONTROL", M, nullptr);
         }},
        {"page control",
         [](HWND W, TkSkinManager* M) -> TskMainWnd* {
             return New<TskPageControlWnd>(W, false, "PAGECONTROL", M, nullptr);
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Shown[Rtl] gets the letter columns of tabs 1 and 2, the ones drawn unselected.
        std::vector<std::vector<int>> Shown[2];
        // Only indexes 1 and 2 of each row of TabLeft are filled.
        int TabLeft[2][3] = {};
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            TTabSkin Skin(true);
            TTabs Tabs(0, Rtl ? WS_EX_LAYOUTRTL : 0);
            TskMainWnd* Sub = Case.Make(Tabs.Handle, Skin.Manager);
            Tabs.Form->Show();
            BringToFront(Tabs.Form->Handle());
            RedrawWindow(Tabs.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            const TPixels Screen = ScreenPixels(Tabs.Handle, TPrintArea::Window);
            // TabRect is read through TskTabControlWnd for the page control case as well.
            auto* Control = static_cast<TskTabControlWnd*>(Sub);
            // The other tabs than the selected first one write in the section's font colour.
            for (int I = 1; I < 3; ++I) {
                TRect Tab = Control->TabRect(I, false);
                // The screen capture runs left to right, so a mirrored tab's x maps to Width minus
                // x. In a 240-pixel capture, 10 to 60 becomes 180 to 230.
                if (Rtl)
                    Tab = Rect(Screen.Width - Tab.Right, Tab.Top, Screen.Width - Tab.Left, Tab.Bottom);
                Shown[Rtl].push_back(LetterColumns(Screen, {Tab.Left, Tab.Top, Tab.Right, Tab.Bottom}, TabFontColor));
                TabLeft[Rtl][I] = Tab.Left;
            }
            EXPECT_EQ(PrintsDifferFromScreen(Tabs.Handle), "") << (Rtl ? "right to left" : "left to right");
            Sub->Free();
        }
        for (size_t I = 0; I < Shown[0].size(); ++I) {
            ASSERT_FALSE(Shown[0][I].empty()) << "tab " << I + 1 << " shows its caption";
            // Equal letter columns mean the caption reads in the same order, not mirrored.
            EXPECT_EQ(Shown[1][I], Shown[0][I]) << "tab " << I + 1 << "'s caption reads as left to right";
        }
        EXPECT_LT(TabLeft[0][1], TabLeft[0][2]);
        EXPECT_GT(TabLeft[1][1], TabLeft[1][2]) << "right to left, the later tab stands farther left";
    }
}

// A control that tracks the pointer over its tabs: the system draws the tab under the pointer
// in its own hot look straight onto the screen, and its own plain look once the pointer left.
// The skinned tabs have no hot look: the screen keeps showing what a print shows, wherever the
// pointer goes; the control tracks again once the subclass is gone.
TEST(TabControlSubclass, APointerOverAHotTrackingControlLeavesTheSkinnedTabs)
{
    struct TCase {
        const char* Name;
        std::function<HWND(TForm*)> Make;
    };
    const TCase Cases[] = {
        {"system tab control",
         [](TForm* Form) {
             HWND W = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | TCS_HOTTRACK, 10,
                                      10, 180, 120, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
             for (const char* Text : {"One", "Two", "Three"}) {
                 TCITEMA Item{};
                 Item.mask = TCIF_TEXT;
                 Item.pszText = const_cast<char*>(Text);
                 SendMessageA(W, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&Item));
             }
             SendMessageA(W, TCM_SETCURSEL, 0, 0);
             return W;
         }},
        {"toolkit page control",
         [](TForm* Form) {
             auto* Pages = Place<TPageControl>(Form, 10, 10, 180, 120);
             for (const char* Caption : {"One", "Two", "Three"}) {
                 auto* Sheet = New<TTabSheet>(Form);
                 Sheet->SetCaption(Caption);
                 Sheet->SetPageControl(Pages);
             }
             Pages->SetHotTrack(true);
             return Pages->Handle();
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPageSkin Skin;
        TForm* Form = MakeForm(260, 200);
        Form->HandleNeeded();
        const HWND W = Case.Make(Form);
        Form->Show();
        BringToFront(Form->Handle());
        // The pointer is parked on the form's far corner, off the control, before the subclass
        // comes.
        MoveTo(Form->Handle(), {250, 190});
        auto* Sub = New<TskTabControlWnd>(W, false, "PAGECONTROL", Skin.Manager, nullptr);
        RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        const auto TabAt = [W](int I) {
            RECT R{};
            SendMessageA(W, TCM_GETITEMRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&R));
            // The pointer goes to the middle of the item's rectangle.
            return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
        };
        MoveTo(W, TabAt(2));
        EXPECT_EQ(PrintsDifferFromScreen(W, {TPrintRoute::Print}), "") << "on the third tab";
        MoveTo(W, TabAt(1));
        EXPECT_EQ(PrintsDifferFromScreen(W, {TPrintRoute::Print}), "") << "on the second tab";
        MoveTo(Form->Handle(), {250, 190});
        // The system takes its hot look away by its clock.
        IdleUntil([] { return false; }, 300);
        EXPECT_EQ(PrintsDifferFromScreen(W, {TPrintRoute::Print}), "") << "off the control";
        Sub->Free();
        // After the subclass is freed, the control's style still holds TCS_HOTTRACK, so it tracks
        // again.
        EXPECT_NE(GetWindowLongPtrA(W, GWL_STYLE) & TCS_HOTTRACK, 0);
        Form->Free();
    }
}

namespace {
// A toolkit tab control, or page control with a sheet per tab, of three tabs on a form shown
// in front, skinned by its subclass with the tab skin.
// Left without its subclass unless Skinned.
struct TToolkitTabs {
    // Before runs once the style is set and before the form is shown, so its changes are what the
    // system shows first. With Skinned false, Data and Sub stay null and the destructor skips
    // them.
    TToolkitTabs(bool Pages, TTabStyle Style, const std::function<void(TCustomTabControl*)>& Before,
                 bool Skinned = true)
    {
        Form = MakeForm(340, 240);
        if (Pages) {
            auto* P = Place<TPageControl>(Form, 10, 10, 240, 140);
            for (const char* Name : {"One", "Two", "Three"})
                AddSheet(P, Name);
            Tabs = P;
        } else {
            auto* T = Place<TTabControl>(Form, 10, 10, 240, 140);
            for (const char* Name : {"One", "Two", "Three"})
                T->Tabs()->Add(Name);
            T->SetTabIndex(0);
            Tabs = T;
        }
        Tabs->SetStyle(Style);
        Before(Tabs);
        Form->Show();
        BringToFront(Form->Handle());
        if (!Skinned)
            return;
        Data = subclasstest::ControlSkinData(Tabs, Skin.Manager, "PAGECONTROL");
        if (Pages)
            Sub = New<TskPageControlWnd>(Tabs->Handle(), false, "PAGECONTROL", nullptr, Data);
        else
            Sub = New<TskTabControlWnd>(Tabs->Handle(), false, "PAGECONTROL", nullptr, Data);
        RedrawWindow(Tabs->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
    }
    ~TToolkitTabs()
    {
        if (Sub)
            Sub->Free();
        if (Data)
            Data->Free();
        Form->Free();
    }
    static void AddSheet(TPageControl* Pages, const std::string& Caption)
    {
        // Sheets are owned by the page control's owner, so freeing the form frees them too.
        auto* Sheet = New<TTabSheet>(Pages->Owner());
        Sheet->SetCaption(Caption);
        Sheet->SetPageControl(Pages);
    }
    static void AddTabs(TCustomTabControl* Tabs, int Count)
    {
        for (int I = 0; I < Count; ++I) {
            const std::string Caption = "Tab " + std::to_string(I);
            // A page control gets a sheet per caption, and a tab control a tab. Count 12 gives
            // "Tab 0" to "Tab 11".
            if (auto* Pages = dynamic_cast<TPageControl*>(Tabs))
                AddSheet(Pages, Caption);
            else
                static_cast<TTabControl*>(Tabs)->Tabs()->Add(Caption);
        }
    }

    // Default member initialisers run before the constructor body, so the skin is ready when
    // ControlSkinData reads its manager.
    TTabSkin Skin{true};
    TForm* Form;
    TCustomTabControl* Tabs;
    TkCommonData* Data = nullptr;
    TskMainWnd* Sub = nullptr;
};

POINT TabMiddle(TCustomTabControl* Tabs, int Index)
{
    RECT R{};
    SendMessageA(Tabs->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
}
}

// A toolkit tab or page control, as tabs, buttons and flat buttons, in the states a user
// sees: every print, the toolkit's PaintTo, its form's print and PaintTo, and a fade's print
// give the picture the screen shows.
namespace {
// The skin removed from a toolkit tab control while the pointer rests on its second tab, the
// pointer moved within that tab unskinned, then a skin taken again by the same subclass.
void SkinRemovedAndTakenAgainUnderThePointer(TToolkitTabs& T)
{
    // The skin is made inactive before the removal, as the manager itself orders it.
    T.Skin.Manager->SkinData()->Active = false;
    SendMessageA(T.Tabs->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN), T.Skin.Param());
    Pump();
    const POINT At = TabMiddle(T.Tabs, 1);
    // A few pixels off the middle, still inside tab 1, while the control is unskinned.
    MoveTo(T.Tabs->Handle(), {At.x + 3, At.y + 1});
    // Waiting 100 ms lets the control handle the move before the new skin comes.
    IdleUntil([] { return false; }, 100);
    // As the manager announces a new skin: the skin while not yet active, then the repaint.
    SendMessageA(T.Tabs->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN), T.Skin.Param());
    T.Skin.Manager->SkinData()->Active = true;
    SendMessageA(T.Tabs->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), T.Skin.Param());
    Pump();
}
}

TEST(TabControlSubclass, EveryPrintOfAToolkitTabControlShowsWhatTheScreenShows)
{
    struct TCase {
        const char* Name;
        std::function<void(TCustomTabControl*)> Before;
        std::function<void(TToolkitTabs&)> Enter;
        bool HeldDown = false;  // the pointer's button is let go after the prints
    };
    const auto None = [](TCustomTabControl*) {};
    const auto Still = [](TToolkitTabs&) {};
    const TCase Cases[] = {
        {"still", None, Still},
        {"the next tab chosen by key, focus shown", None,
         [](TToolkitTabs& T) {
             T.Tabs->SetFocus();
             PressKey(VK_RIGHT);
             // Clearing UISF_HIDEFOCUS makes the form show focus rectangles, as after a key press.
             SendMessageA(T.Form->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
         }},
        {"right to left", [](TCustomTabControl* T) { T->SetBiDiMode(bdRightToLeft); }, Still},
        {"tabs at the bottom", [](TCustomTabControl* T) { T->SetTabPosition(tpBottom); }, Still},
        {"more tabs than fit", [](TCustomTabControl* T) { TToolkitTabs::AddTabs(T, 12); }, Still},
        {"more tabs than fit, on many lines",
         [](TCustomTabControl* T) {
             T->SetMultiLine(true);
             TToolkitTabs::AddTabs(T, 12);
         },
         Still},
        // The system control learns of the pointer before the subclass takes it.
        {"the pointer resting on a tab as the control is shown, then moved on",
         [](TCustomTabControl* T) { MoveTo(T->Handle(), TabMiddle(T, 1)); },
         [](TToolkitTabs& T) {
             // A few pixels within the tab, then on to the next one.
             const POINT At = TabMiddle(T.Tabs, 1);
             MoveTo(T.Tabs->Handle(), {At.x + 4, At.y + 2});
             MoveTo(T.Tabs->Handle(), TabMiddle(T.Tabs, 2));
         }},
        {"the skin changed while shown", None,
         [](TToolkitTabs& T) {
             T.Skin.Section().Color = RGB(10, 90, 200);
             T.Skin.Manager->Sections()[1].Color = RGB(200, 90, 10);
             SendMessageA(T.Tabs->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), T.Skin.Param());
         }},
        // The pointer comes from outside the control once it is skinned.
        {"a tab hot under the pointer", [](TCustomTabControl*) { RestAway(); },
         [](TToolkitTabs& T) { MoveTo(T.Tabs->Handle(), TabMiddle(T.Tabs, 1)); }},
        {"a tab held down by the pointer", [](TCustomTabControl*) { RestAway(); },
         [](TToolkitTabs& T) { PressAt(T.Tabs->Handle(), TabMiddle(T.Tabs, 1)); }, true},
        // Drawn by its handler on the control's surface, below the pages.
        {"a windowless child drawn by its handler",
         [](TCustomTabControl* T) {
             auto* Box = New<TPaintBox>(T->Owner());
             Box->SetBounds(150, 60, 40, 30);
             Box->SetParent(T);
             Box->OnPaint = [Box](TObject*) {
                 Box->Canvas()->Brush()->SetColor(RGB(30, 120, 200));
                 Box->Canvas()->FillRect(TRect{0, 0, Box->Width(), Box->Height()});
             };
         },
         Still},
        {"disabled",
         [](TCustomTabControl* T) {
             RestAway();
             T->SetEnabled(false);
         },
         Still},
        // The system control had a tab hot under the resting pointer before it was skinned,
        // and is disabled after or before the skin came; its clock then sees the pointer off
        // the disabled control.
        {"disabled once skinned, the pointer resting on a tab as the control is shown",
         [](TCustomTabControl* T) { MoveTo(T->Handle(), TabMiddle(T, 1)); },
         [](TToolkitTabs& T) {
             T.Tabs->SetEnabled(false);
             IdleUntil([] { return false; }, 300);
         }},
        {"disabled before skinned, the pointer resting on a tab as the control is shown",
         [](TCustomTabControl* T) {
             MoveTo(T->Handle(), TabMiddle(T, 1));
             static_cast<TForm*>(T->Parent())->Show();
             BringToFront(T->Handle());
             IdleUntil([] { return false; }, 200);
             T->SetEnabled(false);
         },
         [](TToolkitTabs&) { IdleUntil([] { return false; }, 300); }},
        // A hot-tracking control given its tracking back with the skin's removal takes the
        // tab under the resting pointer as hot, then the same subclass takes a new skin.
        {"its skin removed and another taken while the pointer rests on a tab, then disabled",
         [](TCustomTabControl* T) {
             T->SetHotTrack(true);
             MoveTo(T->Handle(), TabMiddle(T, 1));
         },
         [](TToolkitTabs& T) {
             SkinRemovedAndTakenAgainUnderThePointer(T);
             T.Tabs->SetEnabled(false);
             IdleUntil([] { return false; }, 300);
         }},
        {"its skin removed and another taken while the pointer rests on a tab, then moved on",
         [](TCustomTabControl* T) {
             T->SetHotTrack(true);
             MoveTo(T->Handle(), TabMiddle(T, 1));
         },
         [](TToolkitTabs& T) {
             SkinRemovedAndTakenAgainUnderThePointer(T);
             MoveTo(T.Tabs->Handle(), TabMiddle(T.Tabs, 2));
         }},
    };
    // Two control kinds, three styles and sixteen cases give 96 runs, each with a fresh skin and
    // form.
    for (const bool Pages : {false, true})
        for (const TTabStyle Style : {tsTabs, tsButtons, tsFlatButtons})
            for (const TCase& C : Cases) {
                SCOPED_TRACE(std::string(Pages ? "page control, " : "tab control, ") +
                             (Style == tsTabs      ? "tabs, "
                              : Style == tsButtons ? "buttons, "
                                                   : "flat buttons, ") +
                             C.Name);
                // The case's Before runs inside the constructor, before the subclass is made.
                TToolkitTabs Shown(Pages, Style, C.Before);
                C.Enter(Shown);
                Pump();
                // Both results are joined, so the check passes only when both are empty.
                EXPECT_EQ(skinprint::PrintsDifferFromScreen(Shown.Tabs) +
                              skinprint::PrintsThroughOthersDiffer(Shown.Tabs),
                          "");
                // The held button is let go only after the prints, so they show the pressed tab.
                if (C.HeldDown)
                    ReleaseButton();
            }
}

// A tab or page control whose scroll arrows (windows the system made in it) show holds a
// panel, on its active sheet when it is a page control: a fade's picture paints the panel
// once and shows what the screen shows, the control skinned or not.
TEST(TabControlSubclass, AFadePaintsEachControlInAToolkitTabControlOnceAsTheScreenShowsIt)
{
    for (const bool Pages : {false, true})
        for (const bool Skinned : {true, false}) {
            SCOPED_TRACE(std::string(Pages ? "page control, " : "tab control, ") + (Skinned ? "skinned" : "unskinned"));
            TToolkitTabs Shown(
                Pages, tsTabs, [](TCustomTabControl* T) { TToolkitTabs::AddTabs(T, 12); }, Skinned);
            TWinControl* Holder = Shown.Tabs;
            if (auto* P = dynamic_cast<TPageControl*>(Shown.Tabs))
                Holder = P->ActivePage();
            ASSERT_NE(Holder, nullptr);
            skinprint::TCountedPanel Counted(Holder, Rect(20, 40, 80, 80), RGB(30, 120, 200));
            Pump();
            const HWND Arrows = FindWindowExA(Shown.Tabs->Handle(), nullptr, "msctls_updown32", nullptr);
            ASSERT_TRUE(Arrows && IsWindowVisible(Arrows));
            *Counted.Paints = 0;
            skinprint::PrintedAsAFade(Shown.Tabs);
            // The fade must paint the panel exactly once.
            EXPECT_EQ(*Counted.Paints, 1);
            EXPECT_EQ(skinprint::FadePrintDiffers(Shown.Tabs), "");
        }
}
