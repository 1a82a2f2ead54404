/*
 * Tests the skin subclass of a data tree: it takes over the header's drawing and colours, the
 * named text colours of descendant trees and thumb tracking, and it paints and prints while
 * skinned. When freed, it must give the tree back as it was. TTreeSkin builds a skin manager whose
 * sections each carry a distinct colour, so single pixels show which section painted. TSkinnedTree
 * builds the form, the tree and its common data, and Attach creates the subclass over the tree's
 * window. Tests toggle the skin's Active flag only after Attach, and free the subclass with
 * FreeAndNil to check what is restored.
 */
#include "Components/skins/engine/skDataTreeWnd.h"

#include <gtest/gtest.h>

#include <memory>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "platform/core/NamedProperties.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

using subclasstest::TActiveSkin;

namespace {
// Every colour differs from the others and from system colours, so one pixel or a pixel count
// tells which part of the skin painted it.
constexpr TColor TreeColor = RGB(235, 240, 225);
constexpr TColor TreeFontColor = RGB(30, 20, 110);
constexpr TColor HeaderColor = RGB(90, 100, 110);
constexpr TColor HeaderHot = RGB(150, 160, 170);
constexpr TColor HeaderFont = RGB(250, 250, 0);
constexpr TColor GlobalHot = RGB(40, 140, 40);
constexpr TColor GlobalFont = RGB(140, 40, 40);
constexpr TColor SortArrow = RGB(0, 200, 200);

struct TTreeSkin : TActiveSkin {
    TTreeSkin() : TActiveSkin("EDIT")
    {
        Section().Color = TreeColor;
        // Hot colour equals the normal one, so the pixel checks read the same colour whether or
        // not the pointer is over the tree.
        Section().HotColor = TreeColor;
        // The first test expects the tree's font to take this colour once the subclass is
        // attached.
        Section().HotFontColor[0] = TreeFontColor;
        TkGeneralData Header;
        Header.ClassName = "COLHEADER";
        Header.Color = HeaderColor;
        Header.HotColor = HeaderHot;
        Header.FontColor[0] = HeaderFont;
        Manager->Sections().push_back(Header);
        // The first test expects the header background and font to take this section's HotColor
        // and FontColor[0].
        TkGeneralData Global;
        Global.ClassName = "GLOBALINFO";
        Global.HotColor = GlobalHot;
        Global.FontColor[0] = GlobalFont;
        Manager->Sections().push_back(Global);
        // The sort arrow of an ascending column: the glyph of the bar's down button.
        TkGeneralData Down;
        Down.ClassName = "SCROLLBTNBOTTOM";
        Manager->Sections().push_back(Down);
        TkMaskData Arrow;
        Arrow.Bmp = CreateBmp24(18, 6);
        // The whole 18 by 6 strip is one colour, so whichever of its three images gets drawn
        // leaves SortArrow pixels in the column.
        FillDC(Arrow.Bmp->Canvas()->Handle(), Rect(0, 0, 18, 6), SortArrow);
        Arrow.ClassName = "SCROLLBTNBOTTOM";
        Arrow.PropertyName = "GLYPHMASK";
        Arrow.R = Rect(0, 0, 18, 6);
        Arrow.ImageCount = 3;
        Arrow.ImgType = itisaGlyph;
        Arrow.Manager = Manager;
        Manager->Images().push_back(Arrow);
        // Runs after every push_back above, so it sees each added section and image.
        Manager->UpdateCommonIndexes();
    }
};

// The text colours some descendant trees offer as "VETColors", and a "Themed" switch.
class TTreeColors : public TPersistent {
    TARN_CLASS(TTreeColors, TPersistent)
public:
    // Three different defaults, so the restore check can tell each slot came back to its own
    // value.
    int32_t Colors[3] = {static_cast<int32_t>(clRed), static_cast<int32_t>(clGreen), static_cast<int32_t>(clBlue)};
};

// A descendant tree whose colours and Themed switch are reachable only through the properties
// registered in RegisterColoredTree.
class TColoredTree : public TDataStringTree {
    TARN_CLASS(TColoredTree, TDataStringTree)
public:
    using TDataStringTree::TDataStringTree;
    TTreeColors TextColors;
    int32_t Themed = 1;
};

void RegisterColoredTree()
{
    // The getter takes a const tree but hands back a mutable TTreeColors, so the ordinal setters
    // below can write into the tree's own colours.
    TObjectProperties::Register(TColoredTree::StaticClass(), "VETColors",
                                {[](const TObject* T) -> TObject* {
                                     return const_cast<TTreeColors*>(&static_cast<const TColoredTree*>(T)->TextColors);
                                 },
                                 {}});
    for (int I = 0; I < 3; ++I)
        TOrdinalProperties::Register(TTreeColors::StaticClass(),
                                     TskDataTreeViewWnd::VETColorNames[static_cast<size_t>(I)],
                                     {[I](const TObject* C) { return static_cast<const TTreeColors*>(C)->Colors[I]; },
                                      [I](TObject* C, int32_t V) { static_cast<TTreeColors*>(C)->Colors[I] = V; }});
    TOrdinalProperties::Register(TColoredTree::StaticClass(), "Themed",
                                 {[](const TObject* T) { return static_cast<const TColoredTree*>(T)->Themed; },
                                  [](TObject* T, int32_t V) { static_cast<TColoredTree*>(T)->Themed = V; }});
}

// A tree with a visible header of two 60-pixel columns, sorted by the first, on a form;
// its skin state borrowed by the subclass.
template <class T = TDataStringTree>
struct TSkinnedTree {
    // Columns 0 to 60 and 60 to 120, so x = 150 in the strip lies right of both.
    explicit TSkinnedTree(TTreeSkin& Skin)
    {
        Form = MakeForm(260, 180);
        Tree = Place<T>(Form, 10, 10, 220, 150);
        TDTHeader* Header = Tree->Header();
        for (const wchar_t* Title : {L"Name", L"Kind"}) {
            TDataTreeColumn* Column = Header->Columns()->Add();
            Column->SetText(Title);
            Column->SetWidth(60);
        }
        Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible, hoShowSortGlyphs});
        // Only column 0 is sorted, so the second column must never show the arrow.
        Header->SetSortColumn(0);
        // Creates the window now, because Attach subclasses Tree->Handle().
        Tree->HandleNeeded();
        Data = subclasstest::ControlSkinData(Tree, Skin.Manager, "EDIT");
    }
    ~TSkinnedTree()
    {
        // The subclass goes first, while the tree and its data still exist. Tests that already
        // freed it with FreeAndNil leave the member null.
        FreeAndNil(Subclass);
        Form->Free();
        Data->Free();
    }
    TskDataTreeViewWnd* Attach()
    {
        // Kept in Subclass as well as returned, so the destructor frees it if the test does not.
        Subclass = New<TskDataTreeViewWnd>(Tree->Handle(), false, "EDIT", nullptr, Data);
        Subclass->ApplySkinParams();
        return Subclass;
    }
    // The header strip as the tree paints it.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintHeader() const
    {
        const TRect Strip = Tree->HeaderRect();
        // The bitmap spans from 0 to the strip's right and bottom, so its pixels share the tree's
        // client coordinates.
        std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(Strip.Right, Strip.Bottom));
        // The tree's horizontal offset is passed, so the columns sit where the tree would put
        // them.
        Tree->Header()->Columns()->PaintHeader(Bmp->Canvas()->Handle(), Strip, Tree->OffsetX(), 0);
        return Bmp;
    }

    TForm* Form = nullptr;
    T* Tree = nullptr;
    TkCommonData* Data = nullptr;
    TskDataTreeViewWnd* Subclass = nullptr;
};

// Counts pixels of exactly Color in the half-open R; Rect(2, 2, 58, H - 2) covers 56 columns of H
// - 4 rows.
int CountPixels(TBitmap* Bmp, const TRect& R, TColor Color)
{
    int Count = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            Count += Bmp->Canvas()->Pixels(X, Y) == Color ? 1 : 0;
    return Count;
}
}  // namespace

TEST(DataTreeSubclass, TheSkinTakesOverTheHeaderAndGivesItBack)
{
    TTreeSkin Skin;
    TSkinnedTree<> Fixture(Skin);
    TDataStringTree* Tree = Fixture.Tree;
    TDTHeader* Header = Tree->Header();

    Fixture.Attach();
    ASSERT_TRUE(Tree->OnAdvancedHeaderDraw);
    ASSERT_TRUE(Tree->OnHeaderDrawQueryElements);
    // Owner drawing is switched on, so the header paints through the handlers just installed.
    EXPECT_TRUE(Header->Options().Contains(hoOwnerDraw));
    EXPECT_EQ(Header->Background(), GlobalHot);
    EXPECT_EQ(Header->Font()->Color(), GlobalFont);
    EXPECT_EQ(Tree->Font()->Color(), TreeFontColor);
    THeaderPaintInfo Info;
    THeaderPaintElements Elements;
    Tree->OnHeaderDrawQueryElements(Header, Info, Elements);
    // 27 is 16 + 8 + 2 + 1: four flags, as the message names them.
    EXPECT_EQ(Elements.Bits(), 27u) << "background, drop mark, sort glyph and text";

    FreeAndNil(Fixture.Subclass);
    EXPECT_FALSE(Tree->OnAdvancedHeaderDraw);
    EXPECT_FALSE(Tree->OnHeaderDrawQueryElements);
    EXPECT_FALSE(Header->Options().Contains(hoOwnerDraw));
    // Freeing returns the header to the system button colours.
    EXPECT_EQ(Header->Background(), clBtnFace);
    EXPECT_EQ(Header->Font()->Color(), clBtnText);
}

TEST(DataTreeSubclass, ATreesOwnHeaderHandlerStaysAndGetsTheSkinsQueryBeside)
{
    TTreeSkin Skin;
    TSkinnedTree<> Fixture(Skin);
    TDataStringTree* Tree = Fixture.Tree;
    int OwnCalls = 0;
    Tree->OnAdvancedHeaderDraw = [&](TDTHeader*, THeaderPaintInfo&, THeaderPaintElements) { ++OwnCalls; };

    Fixture.Attach();
    ASSERT_TRUE(Tree->OnHeaderDrawQueryElements);
    THeaderPaintInfo Info;
    // Calling the installed handler must still reach the tree's own handler exactly once.
    Tree->OnAdvancedHeaderDraw(Tree->Header(), Info, {});
    EXPECT_EQ(OwnCalls, 1);

    FreeAndNil(Fixture.Subclass);
    ASSERT_TRUE(Tree->OnAdvancedHeaderDraw) << "only the subclass's own handlers go";
    EXPECT_FALSE(Tree->OnHeaderDrawQueryElements);
}

TEST(DataTreeSubclass, TheHeaderIsPaintedFromTheSkinOnlyWhileSkinned)
{
    struct TCase {
        const char* Name;
        bool Active;
    };
    for (const TCase& Case : {TCase{"skinned", true}, TCase{"skin off", false}}) {
        SCOPED_TRACE(Case.Name);
        TTreeSkin Skin;
        TSkinnedTree<> Fixture(Skin);
        Fixture.Attach();
        // Switched after Attach, so one attached subclass is checked both with the skin on and
        // off.
        Skin.Manager->SkinData()->Active = Case.Active;
        auto Strip = Fixture.PaintHeader();
        const int Height = Strip->Height();
        // The first column is 0 to 60 wide; the 2-pixel inset keeps its edges out of the count,
        // and (3, 3) is just inside it.
        const TRect FirstColumn = Rect(2, 2, 58, Height - 2);
        const bool ColumnInSkin = Strip->Canvas()->Pixels(3, 3) == HeaderColor;
        const bool CaptionInSkin = CountPixels(Strip.get(), FirstColumn, HeaderFont) > 0;
        const bool RestInSkin = Strip->Canvas()->Pixels(150, Height / 2) == TreeColor;
        EXPECT_EQ(ColumnInSkin, Case.Active);
        EXPECT_EQ(CaptionInSkin, Case.Active);
        EXPECT_EQ(RestInSkin, Case.Active) << "right of the columns: the section's colour";
        // The second column, 60 to 120, inset the same way; it is unsorted, so it has no arrow in
        // either case.
        const TRect SecondColumn = Rect(62, 2, 118, Height - 2);
        EXPECT_EQ(CountPixels(Strip.get(), FirstColumn, SortArrow) > 0, Case.Active) << "the sorted column's arrow";
        EXPECT_EQ(CountPixels(Strip.get(), SecondColumn, SortArrow), 0);
    }
}

TEST(DataTreeSubclass, NamedTextColoursOfADescendantTakeTheSkinAndComeBack)
{
    RegisterColoredTree();
    TTreeSkin Skin;
    TSkinnedTree<TColoredTree> Fixture(Skin);
    TColoredTree* Tree = Fixture.Tree;

    Fixture.Attach();
    for (int32_t Color : Tree->TextColors.Colors)
        EXPECT_EQ(Color, static_cast<int32_t>(TreeFontColor));
    EXPECT_EQ(Tree->Themed, 0);

    FreeAndNil(Fixture.Subclass);
    EXPECT_EQ(Tree->TextColors.Colors[0], static_cast<int32_t>(clRed));
    EXPECT_EQ(Tree->TextColors.Colors[1], static_cast<int32_t>(clGreen));
    EXPECT_EQ(Tree->TextColors.Colors[2], static_cast<int32_t>(clBlue));
    EXPECT_EQ(Tree->Themed, 1);
}

TEST(DataTreeSubclass, AThumbTrackScrollsTheTreeToTheTrackedPositionOnlyWhileSkinned)
{
    for (bool Active : {true, false}) {
        SCOPED_TRACE(Active ? "skinned" : "skin off");
        TTreeSkin Skin;
        TSkinnedTree<> Fixture(Skin);
        // A hundred rows, updated before Attach, give the vertical bar a range to track.
        Fixture.Tree->SetRootNodeCount(100);
        Fixture.Tree->Update();
        auto* Subclass = Fixture.Attach();
        Skin.Manager->SkinData()->Active = Active;
        ASSERT_TRUE(Subclass->VertBar);
        // The skinned path scrolls to the bar's tracked position, so the same 40 is set here as in
        // the message.
        Subclass->VertBar->ScrollInfo.nTrackPos = 40;
        SendMessageA(Fixture.Tree->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
        // The offset is negative: scrolled down 40 pixels. With the skin off the tree stays put.
        EXPECT_EQ(Fixture.Tree->OffsetY(), Active ? -40 : 0);
    }
}

TEST(DataTreeSubclass, APrintedTreeShowsItsSkinnedHeaderAboveItsRows)
{
    TTreeSkin Skin;
    TSkinnedTree<> Fixture(Skin);
    Fixture.Tree->SetRootNodeCount(3);
    Fixture.Attach();
    HWND Wnd = Fixture.Tree->Handle();
    RECT W{};
    GetWindowRect(Wnd, &W);
    // Window-sized, since the print covers the non-client frame as well as the client.
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(W.right - W.left, W.bottom - W.top));
    SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()), PRF_CLIENT | PRF_NONCLIENT);

    const TRect Header = Fixture.Tree->HeaderRect();
    // The header is checked at its HeaderRect coordinates in the window-sized picture.
    EXPECT_EQ(Picture->Canvas()->Pixels(Header.Left + 3, Header.Top + 3), HeaderColor);
    POINT Client{0, 0};
    ClientToScreen(Wnd, &Client);
    // Client origin in window coordinates, then 3 pixels above the client's bottom edge, well past
    // three rows.
    const int Below = Client.y - W.top + Fixture.Tree->ClientHeight() - 3;
    // ColorToRGB turns the tree's colour into plain RGB, the form the pixel read returns.
    EXPECT_EQ(Picture->Canvas()->Pixels(Client.x - W.left + 150, Below), ColorToRGB(Fixture.Tree->Color()))
        << "the rows' background below the last row";
}

TEST(DataTreeSubclass, AColumnOfASeeThroughHeaderShowsTheTreesImageUnderIt)
{
    constexpr TColor Cached = RGB(120, 30, 200);
    TTreeSkin Skin;
    // Section 1 is made fully see-through before the fixture reads the skin.
    Skin.Manager->Sections()[1].Transparency = 100;
    TSkinnedTree<> Fixture(Skin);
    Fixture.Attach();
    RECT W{};
    GetWindowRect(Fixture.Tree->Handle(), &W);
    Fixture.Data->InitCacheBmp();
    // The cache is sized to the whole window and filled with one colour that no section uses.
    Fixture.Data->CacheBmp->SetSize(W.right - W.left, W.bottom - W.top);
    FillDC(Fixture.Data->CacheBmp->Canvas()->Handle(), Rect(0, 0, W.right - W.left, W.bottom - W.top), Cached);
    // Cleared after filling, so the paint takes the cache as it stands for the background under
    // the column.
    Fixture.Data->BGChanged = false;
    auto Strip = Fixture.PaintHeader();
    EXPECT_EQ(Strip->Canvas()->Pixels(3, 3), Cached);
}

// A tree with its header and a hundred rows, in every state: its client print gives the
// picture the screen shows. (The frame and bars of this skin are the system's: see
// TskDataTreeViewWnd::PrintTree.)
TEST(DataTreeSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    enum TState { Still, Hot, Focused, Scrolled, Disabled, RightToLeft };
    const std::pair<TState, const char*> States[] = {{Still, "still"},       {Hot, "hot"},
                                                     {Focused, "focused"},   {Scrolled, "scrolled"},
                                                     {Disabled, "disabled"}, {RightToLeft, "right to left"}};
    for (const auto& [State, StateName] : States) {
        SCOPED_TRACE(StateName);
        TTreeSkin Skin;
        TSkinnedTree<> Fixture(Skin);
        Fixture.Tree->SetRootNodeCount(100);
        if (State == RightToLeft)
            Fixture.Tree->SetBiDiMode(bdRightToLeft);
        // The form is shown and moved on screen, so the screen capture and the pointer positions
        // are real.
        Fixture.Form->Show();
        BringToFront(Fixture.Form->Handle());
        MoveTo(Fixture.Form->Handle(), {250, 170});
        Fixture.Attach();
        HWND Wnd = Fixture.Tree->Handle();
        switch (State) {
        case Hot: MoveTo(Wnd, {40, 60}); break;
        case Focused: SetFocus(Wnd); break;
        case Scrolled: SendMessageA(Wnd, WM_VSCROLL, SB_PAGEDOWN, 0); break;
        case Disabled: Fixture.Tree->SetEnabled(false); break;
        default: break;
        }
        // Repaints frame, client and children, and Pump lets the paint messages run before the
        // print is compared with the screen.
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        // An empty string means the client print and the screen showed no difference.
        EXPECT_EQ(PrintsDifferFromScreen(Wnd, {TPrintRoute::PrintClient}), "");
    }
}
