#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CommandLine.h"
#include "tests/Components/DataTreeview/PaintFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace {

TColor Rgb(TColor Color)
{
    return ColorToRGB(Color);
}

// A tree without columns: node 1 (expanded, children 11 and 12), node 2 (checked and
// selected), node 3 (a collapsed child 31). Node 11 shows a state and a normal image.
class PlainTreePaint : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        ShowChecksAndImages([this](PDataNode Node, TDTImageKind Kind) {
            if (IdOf(Tree, Node) != 11)
                return -1;
            if (Kind == ikState)
                return 0;
            return Kind == ikNormal || Kind == ikSelected ? 1 : -1;
        });
        One = Tree->AddChild(nullptr, IdData(1));
        AddChildren(Tree, One, 2, 11);
        Two = Tree->AddChild(nullptr, IdData(2));
        Three = Tree->AddChild(nullptr, IdData(3));
        Tree->AddChild(Three, IdData(31));
        Tree->SetExpanded(One, true);
        Tree->SetCheckType(Two, ctCheckBox);
        Tree->SetCheckState(Two, csCheckedNormal);
        Tree->SetSelected(Two, true);
        Tree->SetFocusedNode(Two);
    }

    PDataNode One = nullptr;
    PDataNode Two = nullptr;
    PDataNode Three = nullptr;
};

TEST_F(PlainTreePaint, ShowsLinesButtonsImagesChecksAndTheSelectionAtTheirPlaces)
{
    TBitmapPtr Picture = PaintClient(Tree);
    const TPixelCase Cases[] = {
        // Row of node 1 (0..17): the expanded button at 4..12 x 5..13 over the line.
        {"button frame", 4, 9, clRed},
        {"inside of the button", 5, 6, clWhite},
        {"minus stroke", 8, 9, clWindowText},
        {"no plus stroke when expanded", 8, 7, clWhite},
        {"line to the node", 15, 9, clRed},
        {"line down to the next sibling", 9, 16, clRed},
        // Row of node 11 (18..35): lines of both levels, then state and normal image.
        {"line of the parent level", 9, 27, clRed},
        {"line of the own level", 27, 20, clRed},
        {"line to the child", 32, 27, clRed},
        {"state image", 48, 27, StateImageColor},
        {"normal image", 66, 27, NormalImageColor},
        {"content after the images", 77, 27, MarkerColor(NoColumn)},
        // Row of node 12 (36..53): the last child's line ends in its middle.
        {"line into the last child", 27, 40, clRed},
        {"no line below the last child", 27, 50, clWhite},
        // Row of node 2 (54..71): check box at 22, selection from 40 on.
        {"check box frame", 24, 57, clBtnShadow},
        {"check mark", 27, 62, clBtnText},
        {"selection fill", 60, 55, 0xE0A000},
        {"right of the selection", 100, 60, clWhite},
        // Row of node 3 (72..89): a collapsed node shows the plus.
        {"plus stroke", 8, 79, clWindowText},
        {"below the rows", 150, 150, clWhite},
    };
    ExpectPixels(Picture.get(), Cases);
    // The selection's border at its right edge, every other pixel under the dotted focus
    // rectangle.
    const TColor Border = 0x804000;
    EXPECT_TRUE(PixelAt(Picture.get(), 79, 55) == Border || PixelAt(Picture.get(), 79, 56) == Border);
}

TEST_F(PlainTreePaint, TheBandIsDottedUnlessItsDrawModeBlendsIt)
{
    // Blended cell selection alone does not make the band blended.
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetPaintOptions(Options->PaintOptions() + TDTPaintOptions{toUseBlendedSelection});
    Tree->Colors()->SetSelectionRectangleBlendColor(0x0000FF);
    Tree->Colors()->SetSelectionRectangleBorderColor(0x008000);
    Tree->SetSelectionBlendFactor(128);
    Tree->FNewSelRect = TRect{200, 60, 150, 5};
    Tree->DoStateChange({tsDrawSelecting});
    // The band over white rows at factor 128: every channel (C x 128 + 255 x 128) / 256.
    const TColor BlendedRed = 0x7F7FFF;
    struct TCase {
        TDTDrawSelectionMode Mode;
        TColor Inside;
    } const Cases[] = {{smDottedRectangle, clWhite}, {smBlendedRectangle, BlendedRed}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Mode));
        Tree->SetDrawSelectionMode(Case.Mode);
        TBitmapPtr Picture = PaintClient(Tree);
        EXPECT_EQ(PixelAt(Picture.get(), 175, 30), Case.Inside);
        const TColor Edge[] = {PixelAt(Picture.get(), 175, 5), PixelAt(Picture.get(), 176, 5)};
        if (Case.Mode == smBlendedRectangle) {
            EXPECT_EQ(Edge[0], 0x008000);
            EXPECT_EQ(Edge[1], 0x008000);
        } else {
            // The focus outline's dots: every other pixel of the edge turned black.
            EXPECT_TRUE((Edge[0] == clBlack && Edge[1] == clWhite) || (Edge[0] == clWhite && Edge[1] == clBlack));
        }
    }
    Tree->DoStateChange({}, {tsDrawSelecting});
}

TEST_F(PlainTreePaint, TriangleButtonsAreBlackWhateverTheColours)
{
    Tree->SetButtonStyle(bsTriangle);
    Tree->Colors()->SetTreeLineColor(clBlue);
    TBitmapPtr Picture = PaintClient(Tree);
    // Expanded: a triangle pointing down, its top edge at y 5 + 2 from x 4 to 12.
    EXPECT_EQ(PixelAt(Picture.get(), 8, 7), clBlack);
    EXPECT_EQ(PixelAt(Picture.get(), 8, 10), clBlack);
    EXPECT_EQ(PixelAt(Picture.get(), 4, 12), clWhite);
    // Collapsed: a triangle pointing right.
    EXPECT_EQ(PixelAt(Picture.get(), 7, 72 + 9), clBlack);
}

TEST_F(PlainTreePaint, ButtonsTakeANewTreeLineColour)
{
    PaintClient(Tree);
    Tree->Colors()->SetTreeLineColor(clBlue);
    TBitmapPtr Picture = PaintClient(Tree);
    // The left edge of node 1's button.
    EXPECT_EQ(PixelAt(Picture.get(), 4, 9), clBlue);
}

TEST_F(PlainTreePaint, DottedLinesLeaveEveryOtherPixel)
{
    Tree->SetLineStyle(lsDotted);
    TBitmapPtr Picture = PaintClient(Tree);
    // The vertical line of the parent level in node 11's row, x 9: the dots alternate.
    const TColor Upper = PixelAt(Picture.get(), 9, 26);
    const TColor Lower = PixelAt(Picture.get(), 9, 27);
    EXPECT_NE(Upper, Lower);
    EXPECT_TRUE((Upper == clRed && Lower == clWhite) || (Upper == clWhite && Lower == clRed));
    // The dots run on from row to row: the pattern counts in tree coordinates.
    EXPECT_EQ(PixelAt(Picture.get(), 9, 36), PixelAt(Picture.get(), 9, 34));
    EXPECT_NE(PixelAt(Picture.get(), 9, 36), PixelAt(Picture.get(), 9, 35));
}

TEST_F(PlainTreePaint, EachLevelOfARowGetsTheLineShapeOfItsPlaceInTheTree)
{
    PDataNode Eleven = One->FirstChild;
    PDataNode Twelve = Eleven->NextSibling;
    PDataNode ThirtyOne = Three->FirstChild;
    const TDTPaintOptions Default = Tree->TreeOptions()->PaintOptions();
    struct TCase {
        const char* What;
        PDataNode Node;
        TDTPaintOptions Options;
        TLineImage Expected;
    } const Cases[] = {
        {"first top-level node", One, Default, {ltBottomRight}},
        {"middle top-level node", Two, Default, {ltTopDownRight}},
        {"last top-level node", Three, Default, {ltTopRight}},
        {"child with a later sibling", Eleven, Default, {ltTopDown, ltTopDownRight}},
        {"last child", Twelve, Default, {ltTopDown, ltTopRight}},
        {"child of the last top-level node", ThirtyOne, Default, {ltNone, ltTopRight}},
        {"without tree lines", Eleven, Default - TDTPaintOptions{toShowTreeLines}, {ltNone, ltNone}},
        {"without the root level", Eleven, Default - TDTPaintOptions{toShowRoot}, {ltTopDownRight}},
        {"top-level node without the root level", One, Default - TDTPaintOptions{toShowRoot}, {}},
    };
    for (const TCase& Case : Cases) {
        Tree->TreeOptions()->SetPaintOptions(Case.Options);
        TLineImage LineImage;
        Tree->BuildLineImages(Case.Node, LineImage);
        EXPECT_EQ(LineImage, Case.Expected) << Case.What;
    }
    Tree->TreeOptions()->SetPaintOptions(Default);

    // The selection level counts the selected ancestors below the root.
    Tree->SetSelected(One, true);
    TLineImage LineImage;
    EXPECT_EQ(Tree->BuildLineImages(Eleven, LineImage), 1);
    EXPECT_EQ(Tree->BuildLineImages(One, LineImage), 0);

    // A single visible top-level node shows only a stub to its right.
    Tree->SetVisible(Two, false);
    Tree->SetVisible(Three, false);
    Tree->BuildLineImages(One, LineImage);
    EXPECT_EQ(LineImage, TLineImage{ltRight});
}

TEST_F(PlainTreePaint, TheRowsMiddleFollowsTheNodeAlignment)
{
    // Rows are 18 high; the test images 16 and the buttons 9.
    struct TCase {
        const char* What;
        TDTNodeAlignment Alignment;
        uint8_t Align;
        bool Images;
        bool Buttons;
        int Expected;
    } const Cases[] = {
        {"from the top", naFromTop, 5, true, true, 5},
        {"from the bottom", naFromBottom, 5, true, true, 13},
        {"proportional to the room the images leave", naProportional, 100, true, true, 2 + 8},
        {"proportional, at the top", naProportional, 0, true, true, 8},
        {"proportional to the room the button leaves", naProportional, 100, false, true, 9 + 4},
        {"proportional to the row", naProportional, 100, false, false, 18},
        {"half of the row", naProportional, 50, false, false, 9},
    };
    const TDTPaintOptions Default = Tree->TreeOptions()->PaintOptions();
    for (const TCase& Case : Cases) {
        Tree->SetNodeAlignment(Case.Alignment);
        Tree->SetImages(Case.Images ? Images.get() : nullptr);
        Tree->SetStateImages(Case.Images ? Images.get() : nullptr);
        Tree->TreeOptions()->SetPaintOptions(Case.Buttons ? Default : Default - TDTPaintOptions{toShowButtons});
        Two->Align = Case.Align;
        EXPECT_EQ(Tree->RowVAlign(Two), Case.Expected) << Case.What;
    }
}

TEST_F(PlainTreePaint, ACustomLineStyleTakesTheHandlersPatternAndIsDottedWithoutOne)
{
    // All bits clear: every pixel takes the line colour.
    static const uint16_t Solid[8] = {};
    struct TCase {
        const char* What;
        bool Handler;
        bool Continuous;
    } const Cases[] = {{"the handler's pattern", true, true}, {"no handler", false, false}};
    for (const TCase& Case : Cases) {
        Tree->OnGetLineStyle = nullptr;
        if (Case.Handler)
            Tree->OnGetLineStyle = [](TBaseDataTree*, const void*& Bits) { Bits = Solid; };
        Tree->SetLineStyle(lsDotted);
        Tree->SetLineStyle(lsCustomStyle);
        TBitmapPtr Picture = PaintClient(Tree);
        // The vertical line of the parent level in node 11's row, x 9.
        const TColor Upper = PixelAt(Picture.get(), 9, 26);
        const TColor Lower = PixelAt(Picture.get(), 9, 27);
        if (Case.Continuous) {
            EXPECT_EQ(Upper, clRed) << Case.What;
            EXPECT_EQ(Lower, clRed) << Case.What;
        } else {
            EXPECT_NE(Upper, Lower) << Case.What;
        }
    }
}

TEST_F(PlainTreePaint, RightToLeftMirrorsLinesButtonsAndImages)
{
    Tree->SetBiDiMode(bdRightToLeft);
    TBitmapPtr Picture = PaintClient(Tree);
    // The left-to-right places of the first row, counted from the right edge (x 299).
    const TPixelCase Cases[] = {
        {"button frame", 299 - 4, 9, clRed},
        {"inside of the button", 299 - 5, 6, clWhite},
        {"minus stroke", 299 - 8, 9, clWindowText},
        {"line to the node", 299 - 15, 9, clRed},
        {"line down to the next sibling", 291, 16, clRed},
        {"nothing at the left edge", 4, 9, clWhite},
        // Node 11's images from the right edge: state image first, then the normal image.
        {"state image", 299 - 48, 27, StateImageColor},
        {"normal image", 299 - 66, 27, NormalImageColor},
        {"no image at the left", 48, 27, clWhite},
    };
    ExpectPixels(Picture.get(), Cases);
}

TEST_F(PlainTreePaint, BandsRunDownEveryLevelAndCloseWhereALevelEnds)
{
    Tree->SetLineMode(lmBands);
    TBitmapPtr Picture = PaintClient(Tree);
    const TColor Band = 0x00C000;
    const TPixelCase Cases[] = {
        // Node 1 (0..17) is expanded: a band at the left of its level.
        {"band of an expanded node", 0, 9, Band},
        // Node 11 (18..35): both levels go on below it; its own level closes.
        {"band of the parent level", 0, 27, Band},
        {"band of the own level", 18, 27, Band},
        {"own level closed at the bottom", 25, 35, Band},
        {"parent level runs on", 5, 35, clWhite},
        {"no tree line", 9, 27, clWhite},
        // Node 12 (36..53), the last child: both levels close.
        {"parent level closed under the last child", 5, 53, Band},
    };
    ExpectPixels(Picture.get(), Cases);
}

TEST_F(PlainTreePaint, AnOverlayShowsOnEnabledAndDisabledImages)
{
    // Normal images: 0 fills the left half, 1 (the overlay) the right half.
    TImageListPtr Halves(New<TImageList>(nullptr));
    Halves->SetSize(16, 16);
    TBitmapPtr Strip(New<TBitmap>());
    Strip->SetPixelFormat(pf24bit);
    Strip->SetSize(32, 16);
    Strip->Canvas()->Brush()->SetColor(clFuchsia);
    Strip->Canvas()->FillRect(TRect{0, 0, 32, 16});
    Strip->Canvas()->Brush()->SetColor(NormalImageColor);
    Strip->Canvas()->FillRect(TRect{1, 1, 8, 15});
    Strip->Canvas()->FillRect(TRect{16 + 8, 1, 31, 15});
    Halves->AddMasked(Strip.get(), clFuchsia);
    Tree->SetImages(Halves.get());

    PDataNode Eleven = One->FirstChild;
    bool WithOverlay = false;
    Tree->OnGetImageIndex = [&](TBaseDataTree*, PDataNode Node, TDTImageKind Kind, TColumnIndex, bool&, int& Index) {
        if (Node != Eleven)
            return;
        if (Kind == ikState || Kind == ikNormal || Kind == ikSelected)
            Index = 0;
        else if (Kind == ikOverlay && WithOverlay)
            Index = 1;
    };
    // Node 11's normal image stands at x 58 of its row.
    const TPoint Left{62, 27};
    const TPoint Right{70, 27};
    struct TCase {
        const char* What;
        bool Disabled;
        bool Overlay;
        bool LeftShown;
        bool RightShown;
    } const Cases[] = {
        {"enabled", false, false, true, false},
        {"enabled with overlay", false, true, true, true},
        {"disabled", true, false, true, false},
        {"disabled with overlay", true, true, true, true},
    };
    for (const TCase& Case : Cases) {
        WithOverlay = Case.Overlay;
        if (Case.Disabled)
            Eleven->States.Include(nsDisabled);
        else
            Eleven->States.Exclude(nsDisabled);
        TBitmapPtr Picture = PaintClient(Tree);
        const TColor LeftPixel = PixelAt(Picture.get(), Left.X, Left.Y);
        const TColor RightPixel = PixelAt(Picture.get(), Right.X, Right.Y);
        EXPECT_EQ(LeftPixel != clWhite, Case.LeftShown) << Case.What;
        EXPECT_EQ(RightPixel != clWhite, Case.RightShown) << Case.What;
        // A disabled image is drawn greyed, not in its own colour.
        EXPECT_EQ(LeftPixel == NormalImageColor, !Case.Disabled) << Case.What;
        if (Case.RightShown) {
            EXPECT_EQ(RightPixel == NormalImageColor, !Case.Disabled) << Case.What;
        }
    }
    Tree->SetImages(Images.get());
}

TEST_F(PlainTreePaint, ButtonsTakeNewSystemColoursAndThemes)
{
    Tree->SetButtonFillMode(fmWindowColor);
    const int Element = COLOR_WINDOW;
    const COLORREF Old = GetSysColor(Element);
    const COLORREF Changed = Old == 0x00FFFF ? 0xFFFF00 : 0x00FFFF;
    for (const UINT Message : {WM_SYSCOLORCHANGE, WM_THEMECHANGED}) {
        SCOPED_TRACE(Message);
        SetSysColors(1, &Element, &Old);
        Tree->Perform(WM_SYSCOLORCHANGE, 0, 0);
        PaintClient(Tree);
        SetSysColors(1, &Element, &Changed);
        Tree->Perform(Message, 0, 0);
        TBitmapPtr Picture = PaintClient(Tree);
        // Inside of node 1's button.
        EXPECT_EQ(PixelAt(Picture.get(), 5, 6), TColor(Changed));
    }
    SetSysColors(1, &Element, &Old);
    Tree->Perform(WM_SYSCOLORCHANGE, 0, 0);
}

// Only top-level windows hear of a change of the system colours; the form passes it on.
TEST_F(PlainTreePaint, ASystemColourChangeSentToTheFormReachesItsTree)
{
    Tree->SetButtonFillMode(fmWindowColor);
    const int Element = COLOR_WINDOW;
    const COLORREF Old = GetSysColor(Element);
    const COLORREF Changed = Old == 0x00FFFF ? 0xFFFF00 : 0x00FFFF;
    PaintClient(Tree);
    SetSysColors(1, &Element, &Changed);
    SendMessage(Form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    TBitmapPtr Picture = PaintClient(Tree);
    SetSysColors(1, &Element, &Old);
    SendMessage(Form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    // Inside of node 1's button.
    EXPECT_EQ(PixelAt(Picture.get(), 5, 6), TColor(Changed));
}

TEST_F(PlainTreePaint, HiddenSelectionIsNotPainted)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetPaintOptions(Options->PaintOptions() + TDTPaintOptions{toAlwaysHideSelection});
    TBitmapPtr Picture = PaintClient(Tree);
    EXPECT_EQ(PixelAt(Picture.get(), 60, 55), clWhite);
}

TEST_F(PlainTreePaint, AnEditedCellKeepsItsBackgroundButNotItsContent)
{
    Tree->EnterEditing();
    Tree->PaintedCells.clear();
    PaintClient(Tree);
    for (const auto& Cell : Tree->PaintedCells)
        EXPECT_NE(Cell.first, 2);
    EXPECT_EQ(Tree->PaintedCells.size(), 4u);
}

TEST_F(PlainTreePaint, SelectedOnlyPaintsTheSelectedNodesAndTheirDescendants)
{
    Tree->SetSelected(Two, false);
    Tree->SetSelected(One, true);
    Tree->PaintedCells.clear();
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(300, 200);
    Picture->Canvas()->Brush()->SetColor(clLime);
    Picture->Canvas()->FillRect(TRect{0, 0, 300, 200});
    TDTRowPaintOptions Options = DefaultRowPaintOptions;
    Options.Include(rpSelectedOnly);
    Tree->PaintTree(Picture->Canvas(), TRect{0, 0, 300, 90}, TPoint{0, 0}, Options);
    EXPECT_EQ(Tree->PaintedCells,
              (std::vector<std::pair<int, TColumnIndex>>{{1, NoColumn}, {11, NoColumn}, {12, NoColumn}}));
    // The rows in between are skipped, not blanked.
    EXPECT_EQ(PixelAt(Picture.get(), 150, 60), clLime);
}

TEST_F(PlainTreePaint, RowEventsFireInOrderAndACustomDrawnRowIsLeftToTheHandler)
{
    std::vector<std::string> Calls;
    Tree->OnBeforePaint = [&](TBaseDataTree*, TCanvas*) { Calls.push_back("before paint"); };
    Tree->OnAfterPaint = [&](TBaseDataTree*, TCanvas*) { Calls.push_back("after paint"); };
    Tree->OnBeforeItemPaint = [&](TBaseDataTree* Sender, TCanvas* Canvas, PDataNode Node, const TRect& R,
                                  bool& Custom) {
        Calls.push_back("item " + std::to_string(IdOf(Sender, Node)));
        Custom = IdOf(Sender, Node) == 3;
        if (Custom) {
            Canvas->Brush()->SetColor(clAqua);
            Canvas->FillRect(R);
        }
    };
    Tree->OnBeforeItemErase = [](TBaseDataTree* Sender, TCanvas*, PDataNode Node, const TRect&, TColor& Color,
                                 TItemEraseAction& Action) {
        if (IdOf(Sender, Node) == 12) {
            Color = clYellow;
            Action = eaColor;
        }
    };
    TBitmapPtr Picture = PaintClient(Tree);
    EXPECT_EQ(Calls, (std::vector<std::string>{"before paint", "item 1", "item 11", "item 12", "item 2", "item 3",
                                               "after paint"}));
    EXPECT_EQ(PixelAt(Picture.get(), 200, 80), clAqua);
    EXPECT_EQ(PixelAt(Picture.get(), 200, 45), clYellow);
    EXPECT_FALSE(Tree->HasState(tsPainting));
}

// The tree keeps its row buffer between paints: what one paint leaves in it (pixels,
// canvas objects, context modes) must not reach the first row of the next.
TEST_F(PlainTreePaint, EveryPaintStartsFromAFreshRowBuffer)
{
    // Rows down to the bottom: the buffer is kept at a row's size.
    for (int I = 0; I < 20; ++I)
        Tree->AddChild(nullptr, IdData(40 + I));
    struct TSeen {
        TColor Brush;
        TColor Pen;
        TFontStyles FontStyle;
        int BkMode;
        COLORREF TextColor;
        bool operator==(const TSeen&) const = default;
    };
    std::vector<TSeen> FirstRow;
    Tree->OnBeforeItemPaint = [&](TBaseDataTree*, TCanvas* Canvas, PDataNode Node, const TRect& R, bool& Custom) {
        if (Node == One) {
            HDC DC = Canvas->Handle();
            FirstRow.push_back({Canvas->Brush()->Color(), Canvas->Pen()->Color(), Canvas->Font()->Style(),
                                GetBkMode(DC), GetTextColor(DC)});
        }
        // Node 3's row is drawn here and leaves everything changed behind.
        Custom = Node == Three;
        if (Node == Three) {
            Canvas->Brush()->SetColor(clAqua);
            Canvas->Pen()->SetColor(clRed);
            Canvas->Font()->SetStyle(TFontStyles{fsBold});
            Canvas->FillRect(R);
            SetBkMode(Canvas->Handle(), TRANSPARENT);
            SetTextColor(Canvas->Handle(), RGB(0, 0, 255));
        }
    };
    // The first row is not erased: it shows what the buffer holds before it.
    Tree->OnBeforeItemErase = [&](TBaseDataTree*, TCanvas*, PDataNode Node, const TRect&, TColor&,
                                  TItemEraseAction& Action) {
        if (Node == One)
            Action = eaNone;
    };
    TBitmapPtr First = PaintClient(Tree);
    TBitmapPtr Second = PaintClient(Tree);
    ASSERT_EQ(FirstRow.size(), 2u);
    EXPECT_EQ(FirstRow[1], FirstRow[0]);
    EXPECT_EQ(PixelAt(First.get(), 200, 80), clAqua);
    EXPECT_EQ(PixelAt(Second.get(), 200, 9), PixelAt(First.get(), 200, 9));
    EXPECT_NE(PixelAt(Second.get(), 200, 9), clAqua);
}

// Starting fresh needs no new context or objects: a paint that finds the buffer as the
// last one left it draws with the same ones.
TEST_F(PlainTreePaint, TheRowBufferKeepsItsContextAndObjectsBetweenPaints)
{
    for (int I = 0; I < 20; ++I)
        Tree->AddChild(nullptr, IdData(40 + I));
    std::vector<std::pair<HDC, HGDIOBJ>> FirstRow;
    Tree->OnBeforeItemPaint = [&](TBaseDataTree*, TCanvas* Canvas, PDataNode Node, const TRect&, bool&) {
        if (Node == One) {
            HDC DC = Canvas->Handle();
            FirstRow.push_back({DC, GetCurrentObject(DC, OBJ_FONT)});
        }
    };
    PaintClient(Tree);
    PaintClient(Tree);
    ASSERT_EQ(FirstRow.size(), 2u);
    EXPECT_EQ(FirstRow[1], FirstRow[0]);
}

// A handler may paint the tree elsewhere while it paints: both pictures come out as a
// paint of their own gives them.
TEST_F(PlainTreePaint, APaintInsideAPaintDrawsAsAnyOther)
{
    const auto Pixels = [](TBitmap* Picture) {
        std::vector<TColor> Result;
        for (int Y = 0; Y < Picture->Height(); Y += 2)
            for (int X = 0; X < Picture->Width(); X += 2)
                Result.push_back(PixelAt(Picture, X, Y));
        return Result;
    };
    const std::vector<TColor> Alone = Pixels(PaintClient(Tree).get());
    TBitmapPtr Inner;
    bool Asked = false;
    Tree->OnBeforeItemPaint = [&](TBaseDataTree*, TCanvas*, PDataNode Node, const TRect&, bool&) {
        if (Node == Two && !Asked) {
            Asked = true;
            Inner = PaintClient(Tree);
        }
    };
    TBitmapPtr Outer = PaintClient(Tree);
    ASSERT_TRUE(Inner);
    EXPECT_TRUE(Pixels(Inner.get()) == Alone);
    EXPECT_TRUE(Pixels(Outer.get()) == Alone);
    EXPECT_FALSE(Tree->HasState(tsPainting));
}

TEST_F(PlainTreePaint, TheBackgroundPictureStaysInPlaceWhenTheContentScrolls)
{
    for (int I = 0; I < 20; ++I)
        Tree->AddChild(nullptr, IdData(40 + I));
    // An 8 x 8 picture of four 4 x 4 squares.
    const TColor Squares[2][2] = {{0x0000C0, 0x00C000}, {0xC00000, 0x00C0C0}};
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(8, 8);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 2; ++X) {
            Picture->Canvas()->Brush()->SetColor(Squares[Y][X]);
            Picture->Canvas()->FillRect(TRect{X * 4, Y * 4, X * 4 + 4, Y * 4 + 4});
        }
    Tree->Background()->SetGraphic(Picture.get());
    Tree->SetBackgroundOffsetX(2);
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetPaintOptions(Options->PaintOptions() + TDTPaintOptions{toShowBackground});
    // Client points right of every row's content; the picture counts from the client's
    // top left moved by the background offset, whatever the scroll offset.
    const TPoint Points[] = {{200, 30}, {203, 30}, {200, 34}, {206, 37}, {251, 101}, {270, 190}};
    for (const int Offset : {0, -18, -45}) {
        Tree->SetOffsetY(Offset);
        ASSERT_EQ(Tree->OffsetY(), Offset);
        TBitmapPtr Painted = PaintClient(Tree);
        for (const TPoint& P : Points)
            EXPECT_EQ(PixelAt(Painted.get(), P.X, P.Y), Squares[(P.Y % 8) / 4][((P.X + 2) % 8) / 4])
                << "offset " << Offset << " at " << P.X << "," << P.Y;
    }
}

TEST_F(PlainTreePaint, ADropTargetShowsAMarkAboveOrBelowAndAFillOnlyWhenDroppedOn)
{
    Tree->Colors()->SetDropMarkColor(0xC000C0);
    Tree->Colors()->SetDropTargetColor(0x00C000);
    Tree->FDropTargetNode = Three;
    // Node 3's row is 72..89; its content starts at 40.
    struct TCase {
        TDropMode Mode;
        TColor AtTop;
        TColor AtBottom;
        TColor Content;
    } const Cases[] = {
        {dmAbove, 0xC000C0, clWhite, clWhite},
        {dmBelow, clWhite, 0xC000C0, clWhite},
        {dmOnNode, clWhite, clWhite, 0x00C000},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Mode));
        Tree->FLastDropMode = Case.Mode;
        TBitmapPtr Picture = PaintClient(Tree);
        EXPECT_EQ(PixelAt(Picture.get(), 150, 73), Case.AtTop);
        EXPECT_EQ(PixelAt(Picture.get(), 150, 88), Case.AtBottom);
        EXPECT_EQ(PixelAt(Picture.get(), 60, 76), Case.Content);
    }
}

TEST_F(PlainTreePaint, ScrolledContentIsPaintedAtItsOffset)
{
    for (int I = 0; I < 20; ++I)
        Tree->AddChild(nullptr, IdData(40 + I));
    Tree->SetOffsetY(-18);
    ASSERT_EQ(Tree->OffsetY(), -18);
    TBitmapPtr Picture = PaintClient(Tree);
    // Node 11's images now stand one row higher.
    EXPECT_EQ(PixelAt(Picture.get(), 48, 9), StateImageColor);
    EXPECT_EQ(PixelAt(Picture.get(), 66, 9), NormalImageColor);
}

// Three columns, the last one shown first; grid lines, full-row selection, no tree lines.
class ColumnTreePaint : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        AddColumn(L"Name", 100);
        AddColumn(L"Kind", 80);
        AddColumn(L"Address", 120)->SetPosition(0);
        TDataTreeColumn* Kind = Tree->Header()->Columns()->Items(1);
        Kind->SetOptions(Kind->Options() - TDTColumnOptions{coParentColor});
        Kind->SetColor(clYellow);
        Tree->Header()->SetMainColumn(0);
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetPaintOptions((Options->PaintOptions() - TDTPaintOptions{toShowTreeLines}) +
                                 TDTPaintOptions{toShowHorzGridLines, toShowVertGridLines});
        Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toFullRowSelect});
        Rows = AddChildren(Tree, nullptr, 3, 1);
        Reversed = Tree->AddChild(nullptr, IdData(ReversedRows));
        Tree->SetFocusedNodeAndColumn(Rows[0], 0);
        Tree->SetSelected(Rows[1], true);
    }

    std::vector<PDataNode> Rows;
    PDataNode Reversed = nullptr;
};

TEST_F(ColumnTreePaint, EveryRowShowsEachColumnsOwnContentInTheHeadersOrder)
{
    TBitmapPtr Picture = PaintClient(Tree);
    // Display order: Address (2) at 0..119, Name (0) at 120..219, Kind (1) at 220..299.
    // The main column is indented by one level.
    for (int Row = 0; Row < 3; ++Row) {
        const int Y = Row * 18 + 9;
        EXPECT_EQ(PixelAt(Picture.get(), 5, Y), MarkerColor(2)) << "row " << Row;
        EXPECT_EQ(PixelAt(Picture.get(), 143, Y), MarkerColor(0)) << "row " << Row;
        EXPECT_EQ(PixelAt(Picture.get(), 225, Y), MarkerColor(1)) << "row " << Row;
    }
}

TEST_F(ColumnTreePaint, ARowWithALayoutOfItsOwnIsPaintedByIt)
{
    TBitmapPtr Picture = PaintClient(Tree);
    // The reversed row: Address (2) at 0..119, Kind (1) at 120..199, Name (0) at 200..299.
    const int Y = 3 * 18 + 9;
    EXPECT_EQ(PixelAt(Picture.get(), 5, Y), MarkerColor(2));
    EXPECT_EQ(PixelAt(Picture.get(), 125, Y), MarkerColor(1));
    EXPECT_EQ(PixelAt(Picture.get(), 223, Y), MarkerColor(0));
    EXPECT_EQ(PixelAt(Picture.get(), 199, Y), Rgb(0x00C000));
}

TEST_F(ColumnTreePaint, GridLinesSelectionAndTheAreaBelowTheRows)
{
    TBitmapPtr Picture = PaintClient(Tree);
    const TPixelCase Cases[] = {
        {"horizontal grid line", 60, 17, 0x00C000},
        {"vertical grid line", 119, 5, 0x00C000},
        {"grid line of the last column", 299, 5, 0x00C000},
        {"full-row selection in another column", 110, 20, 0xE0A000},
        {"full-row selection in the last column", 290, 33, 0xE0A000},
        {"unselected row", 110, 45, clWhite},
        {"below the rows, a column with the tree colour", 50, 150, clWhite},
        {"below the rows, a column of its own colour", 250, 150, clYellow},
    };
    ExpectPixels(Picture.get(), Cases);
}

TEST_F(ColumnTreePaint, OnGetCellVisibleHidesACellInItsRow)
{
    Tree->OnGetCellVisible = [](TBaseDataTree* Sender, const TDTPaintInfo& PaintInfo) {
        return !(IdOf(Sender, PaintInfo.Node) == 2 && PaintInfo.Column == 1);
    };
    Tree->PaintedCells.clear();
    PaintClient(Tree);
    int RowTwo = 0;
    for (const auto& Cell : Tree->PaintedCells) {
        EXPECT_FALSE(Cell.first == 2 && Cell.second == 1);
        RowTwo += Cell.first == 2;
    }
    EXPECT_EQ(RowTwo, 2);
}

TEST_F(ColumnTreePaint, BlendedSelectionMixesTheSelectionColourIntoTheRow)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetPaintOptions(Options->PaintOptions() + TDTPaintOptions{toUseBlendedSelection});
    Options->SetSelectionOptions(Options->SelectionOptions() - TDTSelectionOptions{toFullRowSelect});
    Tree->SetSelectionBlendFactor(128);
    Tree->SetFocusedNodeAndColumn(Rows[1], 2);
    TBitmapPtr Picture = PaintClient(Tree);
    // Over white, every channel becomes (C x 128 + 255 x 128) / 256.
    const TColor Selection = 0xE0A000;
    auto Mix = [](int C) { return (C * 128 + 255 * 128) / 256; };
    const TColor Expected = static_cast<TColor>(Mix(Selection & 0xFF) | Mix((Selection >> 8) & 0xFF) << 8 |
                                                Mix((Selection >> 16) & 0xFF) << 16);
    EXPECT_EQ(PixelAt(Picture.get(), 30, 18 + 2), Expected);
}

TEST_F(ColumnTreePaint, TheToggleAnimationClearsTheUncoveredStripOnceInTheColumnsColours)
{
    // The band below a row, drawn on a picture that starts black; the Kind column
    // (x 220..299) has a colour of its own, the others the tree's.
    struct TCase {
        bool Expanding;
        int StripTop;  // the rows the strip covers after three steps of 5
        int StripBottom;
    } const Cases[] = {{true, 40, 56}, {false, 184, 200}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Expanding ? "expanding" : "collapsing");
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf32bit);
        Picture->SetSize(300, 200);
        Picture->Canvas()->Brush()->SetColor(clBlack);
        Picture->Canvas()->FillRect(TRect{0, 0, 300, 200});
        TPaintTree::TToggleAnimationData Data;
        Data.Expanding = Case.Expanding;
        Data.DC = Picture->Canvas()->Handle();
        Data.Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Tree->Color())));
        Data.R = TRect{0, 40, 300, 200};
        for (int Step = 0; Step < 3; ++Step)
            Tree->ToggleCallback(Step, 5, &Data);
        DeleteObject(Data.Brush);
        for (int Y = Case.StripTop; Y < Case.StripBottom; ++Y) {
            EXPECT_EQ(PixelAt(Picture.get(), 50, Y), clWhite) << "Address, y " << Y;
            EXPECT_EQ(PixelAt(Picture.get(), 250, Y), clYellow) << "Kind, y " << Y;
        }
        EXPECT_EQ(PixelAt(Picture.get(), 250, 20), clBlack) << "above the band";
    }
}

// The paint events are the caller's code, and callers write handlers that free the tree or
// close its form (a paint that finds its data gone): the tree's paint, print and header
// strip end with the handler that did it, touching neither the tree nor the form.
TEST_F(PaintTest, ATreeFreedByAPaintHandlerIsNotUsedAfterwards)
{
    // What the handler frees, and how often it ran; reached through a pointer, so that the
    // handler touches nothing of its own (the tree holds it) once it has freed.
    struct TFreeing {
        TPaintTree* Tree = nullptr;
        TForm* Form = nullptr;
        bool FreesTheForm = false;
        int Handled = 0;
        void Run()
        {
            ++Handled;
            FreeTreeOrForm(Tree, Form, FreesTheForm);
        }
        auto Handler()
        {
            return [State = this](auto&&...) { State->Run(); };
        }
    };
    using TSet = std::function<void(TPaintTree*, TFreeing&)>;
    const auto Paint = [](HWND Wnd) { RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    const auto PaintFrame = [](HWND Wnd) {
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    };
    const auto Print = [](HWND Wnd) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetSize(320, 220);
        SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN);
    };
    struct TEvent {
        const char* Name;
        TSet Set;
        std::function<void(HWND)> Step;
    };
    const TEvent Events[] = {
        {"OnBeforePaint", [](TPaintTree* T, TFreeing& F) { T->OnBeforePaint = F.Handler(); }, Paint},
        {"OnAfterPaint", [](TPaintTree* T, TFreeing& F) { T->OnAfterPaint = F.Handler(); }, Paint},
        {"OnAfterPaint, printed", [](TPaintTree* T, TFreeing& F) { T->OnAfterPaint = F.Handler(); }, Print},
        {"OnBeforeItemPaint", [](TPaintTree* T, TFreeing& F) { T->OnBeforeItemPaint = F.Handler(); }, Paint},
        {"OnAfterItemPaint", [](TPaintTree* T, TFreeing& F) { T->OnAfterItemPaint = F.Handler(); }, Paint},
        {"OnBeforeItemErase", [](TPaintTree* T, TFreeing& F) { T->OnBeforeItemErase = F.Handler(); }, Paint},
        {"OnAfterItemErase", [](TPaintTree* T, TFreeing& F) { T->OnAfterItemErase = F.Handler(); }, Paint},
        {"OnBeforeCellPaint", [](TPaintTree* T, TFreeing& F) { T->OnBeforeCellPaint = F.Handler(); }, Paint},
        {"OnAfterCellPaint", [](TPaintTree* T, TFreeing& F) { T->OnAfterCellPaint = F.Handler(); }, Paint},
        {"OnPaintBackground", [](TPaintTree* T, TFreeing& F) { T->OnPaintBackground = F.Handler(); }, Paint},
        {"OnHeaderDraw", [](TPaintTree* T, TFreeing& F) { T->OnHeaderDraw = F.Handler(); }, PaintFrame},
        {"OnHeaderDraw, printed", [](TPaintTree* T, TFreeing& F) { T->OnHeaderDraw = F.Handler(); }, Print},
        {"OnAdvancedHeaderDraw",
         [](TPaintTree* T, TFreeing& F) {
             T->OnHeaderDrawQueryElements = [](TDTHeader*, THeaderPaintInfo&, THeaderPaintElements& Elements) {
                 Elements = THeaderPaintElements{hpeBackground, hpeText};
             };
             T->OnAdvancedHeaderDraw = F.Handler();
         },
         PaintFrame},
    };
    for (const TEvent& Event : Events) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Event.Name) + (FreesTheForm ? ", frees the form" : ", frees the tree"));
            // Each case on a tree of its own: two rows of two columns, both drawn by the
            // caller in the header, and room below the rows.
            TFreeing Freeing;
            Freeing.Form = MakeHostForm(300, 200).release();
            Freeing.FreesTheForm = FreesTheForm;
            Freeing.Tree = New<TPaintTree>(Freeing.Form);
            TPaintTree* T = Freeing.Tree;
            T->SetNodeDataSize(sizeof(void*));
            T->SetBounds(0, 0, 300, 200);
            T->SetParent(Freeing.Form);
            TDTHeader* Header = T->Header();
            Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible, hoOwnerDraw});
            for (const wchar_t* Text : {L"Name", L"Kind"}) {
                TDataTreeColumn* Column = Header->Columns()->Add();
                Column->SetText(Text);
                Column->SetWidth(100);
                Column->SetStyle(nsOwnerDraw);
            }
            T->AddChild(nullptr, IdData(1));
            T->AddChild(nullptr, IdData(2));
            Freeing.Form->Show();
            Application->ProcessMessages();
            const HWND Wnd = T->Handle();
            {
                TFreedMemoryWatch Watch;
                Event.Set(T, Freeing);
                Event.Step(Wnd);
                Application->ProcessMessages();
            }
            EXPECT_EQ(Freeing.Handled, 1);
            EXPECT_EQ(Freeing.Tree, nullptr);
            EXPECT_EQ(Freeing.Form == nullptr, FreesTheForm);
            FreeAndNil(Freeing.Form);
        }
    }
}

// A custom line style asks the caller for its pattern as soon as it is chosen on a tree with a
// window, and the handler may free the tree or close its form: the change ends there.
TEST_F(PaintTest, ATreeFreedByItsLineStyleHandlerWhenTheStyleIsChosenIsNotUsedAfterwards)
{
    for (const bool FreesTheForm : {false, true}) {
        SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the tree");
        TForm* Host = MakeHostForm(300, 200).release();
        TTestTree* Doomed = PlaceTree(Host);
        int Calls = 0;
        {
            TFreedMemoryWatch Watch;
            if (FreesTheForm)
                Doomed->OnGetLineStyle = CountedFreeingHandler(Calls, Host, Host, false);
            else
                Doomed->OnGetLineStyle = CountedFreeingHandler(Calls, Doomed, Host, false);
            Doomed->SetLineStyle(lsCustomStyle);
        }
        EXPECT_EQ(Calls, 1);
        EXPECT_EQ(Host == nullptr, FreesTheForm);
        FreeAndNil(Host);
    }
}

TEST_F(PaintTest, TheBevelRunsAlongTheWindowsEdgeAroundTheHeaderWithTheBorderInside)
{
    TDTHeader* Header = Tree->Header();
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
    Tree->SetBevelKind(bkTile);
    Tree->SetBevelInner(bvNone);
    Tree->SetBevelOuter(bvLowered);
    Tree->SetBevelWidth(2);
    Tree->SetBorderWidth(3);
    Tree->Colors()->SetBorderColor(0x00C0C0);
    // The window's picture, as far as the border painting reaches, over an unused colour.
    const TColor Untouched = 0x123456;
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(Tree->Width(), Tree->Height());
    Picture->Canvas()->Brush()->SetColor(Untouched);
    Picture->Canvas()->FillRect(TRect{0, 0, Tree->Width(), Tree->Height()});
    Tree->PaintBorder(Picture->Canvas()->Handle());
    const int X = Tree->Width() / 2;
    // Two rows of bevel at the very top, above the header; then three rows of border.
    EXPECT_NE(PixelAt(Picture.get(), X, 0), Untouched);
    EXPECT_NE(PixelAt(Picture.get(), X, 1), Untouched);
    for (int Y = 2; Y < 5; ++Y)
        EXPECT_EQ(PixelAt(Picture.get(), X, Y), TColor(0x00C0C0)) << "y " << Y;
    EXPECT_EQ(PixelAt(Picture.get(), X, 5), Untouched) << "the header's place";
    EXPECT_NE(PixelAt(Picture.get(), 0, Tree->Height() / 2), Untouched) << "the bevel's left edge";
}

TEST_F(PaintTest, TheHeaderStripSpansTheClientAreaBetweenTheBevelsOfEachEdge)
{
    TDTHeader* Header = Tree->Header();
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
    Tree->SetBevelKind(bkFlat);
    Tree->SetBevelInner(bvNone);
    Tree->SetBevelOuter(bvRaised);
    Tree->SetBevelWidth(6);
    const struct {
        const char* Name;
        TBevelEdges Edges;
        int Left;
        int Right;
    } Cases[] = {
        {"a bevel on the left only", {beLeft, beTop, beBottom}, 6, 300},
        {"a bevel on the right only", {beTop, beRight, beBottom}, 0, 294},
        {"bevels on both sides", {beLeft, beTop, beRight, beBottom}, 6, 294},
    };
    const TColor Untouched = 0x123456;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Tree->SetBevelEdges(Case.Edges);
        Tree->HandleNeeded();
        const TRect Strip = Tree->HeaderRect();
        EXPECT_EQ(Strip.Left, Case.Left);
        EXPECT_EQ(Strip.Right, Case.Right);
        EXPECT_EQ(Strip.Width(), Tree->ClientWidth());
        // The frame printed over an unused colour: the strip is painted to its last pixel.
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf32bit);
        Picture->SetSize(Tree->Width(), Tree->Height());
        Picture->Canvas()->Brush()->SetColor(Untouched);
        Picture->Canvas()->FillRect(TRect{0, 0, Tree->Width(), Tree->Height()});
        SendMessageA(Tree->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()), PRF_NONCLIENT);
        const int Y = Strip.Top + Strip.Height() / 2;
        EXPECT_EQ(PixelAt(Picture.get(), Case.Left, Y), ColorToRGB(clBtnFace)) << "the strip's first pixel";
        EXPECT_EQ(PixelAt(Picture.get(), Case.Right - 1, Y), ColorToRGB(clBtnFace)) << "the strip's last pixel";
    }
}

// --- printing ---

// A printed tree shows its client area, nodes and all, its header and its frame (the theme's
// edge, a bevel, a border ring) where and as the screen shows them, whichever way its form is
// laid out: right to left, the client starts past the frame on the screen's right, a frame
// wider on one side (a bevel) puts it off the middle, and the nodes and the header's buttons
// stand mirrored.
TEST(DataTreePrint, TheClientTheHeaderAndTheFrameArePrintedWhereTheScreenShowsThemInEitherLayout)
{
    struct TCase {
        const char* Name;
        bool Mirrored;
        bool Bevel;
        bool Header;
        int BorderWidth;
    };
    const TCase Cases[] = {{"left to right", false, false, false, 0},
                           {"right to left", true, false, false, 0},
                           {"left to right, a bevel on the left", false, true, false, 0},
                           {"right to left, a bevel on the left", true, true, false, 0},
                           {"left to right, a header", false, false, true, 0},
                           {"right to left, a header", true, false, true, 0},
                           {"left to right, a border ring", false, false, false, 3},
                           {"right to left, a border ring", true, false, false, 3}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFormPtr Form = MakeHostForm(300, 200);
        // Laid out before the tree has a window, so that the window is placed in it.
        Form->HandleNeeded();
        if (C.Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        auto* Tree = New<TPaintTree>(Form.get());
        Tree->SetNodeDataSize(sizeof(void*));
        Tree->SetBounds(10, 10, 250, 150);
        Tree->SetParent(Form.get());
        Tree->HandleNeeded();
        Tree->SetColor(clWhite);
        AddChildren(Tree, nullptr, 3, 1);
        if (C.Bevel) {
            Tree->SetBevelKind(bkFlat);
            Tree->SetBevelEdges({beLeft});
        }
        Tree->SetBorderWidth(C.BorderWidth);
        int HeaderHeight = 0;
        if (C.Header) {
            TDTHeader* Header = Tree->Header();
            for (const wchar_t* Text : {L"Name", L"Kind"})
                Header->Columns()->Add()->SetText(Text);
            Header->Columns()->Items(0)->SetWidth(90);
            Header->Columns()->Items(1)->SetWidth(60);
            Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
            HeaderHeight = Header->Height();
        }
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const TPixels Screen = ScreenPixels(Tree->Handle(), TPrintArea::Window);
        const TPixels Printed = PrintedPixels(Tree->Handle(), TPrintRoute::Print);
        ASSERT_EQ(Printed.Width, Screen.Width);
        ASSERT_EQ(Printed.Height, Screen.Height);
        RECT Window{};
        GetWindowRect(Tree->Handle(), &Window);
        const TRect Client = Tree->ClientToScreenRect(Tree->ClientRect());
        int Differing = 0;
        for (int Y = Client.Top - HeaderHeight - Window.top; Y < Client.Bottom - Window.top; ++Y)
            for (int X = Client.Left - Window.left; X < Client.Right - Window.left; ++X)
                Differing += Screen.At(X, Y) != Printed.At(X, Y);
        EXPECT_EQ(Differing, 0) << "pixels of the client area and the header that differ";
        EXPECT_EQ(PrintsDifferFromScreen(Tree->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
    }
}

// --- a picture of a painted tree with a header, for a person to look at ---

TEST(DataTreePicture, TreeWithColumnsLinesButtonsChecksAndHeader)
{
    TFormPtr Form = MakeHostForm(420, 220);
    auto* Tree = New<TPaintTree>(Form.get());
    Tree->SetNodeDataSize(sizeof(void*));
    Tree->SetBounds(0, 0, 420, 220);
    Tree->SetParent(Form.get());
    Tree->HandleNeeded();
    Tree->ContentWidth = 60;
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetPaintOptions((Options->PaintOptions() + TDTPaintOptions{toPopupMode, toShowVertGridLines}) -
                             TDTPaintOptions{toThemeAware});
    Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toCheckSupport});
    Tree->SetColor(clWhite);
    for (const auto& [Text, Width] : std::vector<std::pair<std::wstring, int>>{{L"Name", 170}, {L"Kind", 90},
                                                                                {L"Address", 130}}) {
        TDataTreeColumn* Column = Tree->Header()->Columns()->Add();
        Column->SetText(Text);
        Column->SetWidth(Width);
    }
    TDTHeader* Header = Tree->Header();
    Header->SetSortColumn(1);
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible, hoShowSortGlyphs});
    Header->SetMainColumn(0);
    std::vector<PDataNode> Top = AddChildren(Tree, nullptr, 3, 1);
    for (PDataNode Parent : Top)
        for (PDataNode Child : AddChildren(Tree, Parent, 3, IdOf(Tree, Parent) * 10 + 1))
            Tree->SetCheckType(Child, ctCheckBox);
    Tree->SetExpanded(Top[0], true);
    Tree->SetExpanded(Top[1], true);
    Tree->SetCheckState(Tree->GetFirstChild(Top[0]), csCheckedNormal);
    Tree->SetFocusedNodeAndColumn(Tree->GetFirstChild(Top[1]), 0);
    Tree->SetSelected(Tree->GetFirstChild(Top[1]), true);
    Form->Show();
    Form->Update();

    RECT Window{};
    GetWindowRect(Tree->Handle(), &Window);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Window.right - Window.left, Window.bottom - Window.top);
    SendMessageA(Tree->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    const std::filesystem::path Path = std::filesystem::path(ParamStr(0)).parent_path() / "painted-tree.bmp";
    Picture->SaveToFile(Path.string());
    EXPECT_TRUE(std::filesystem::exists(Path));
    // The header strip shows its button face; the first row its main column's button.
    const TRect Strip = Tree->HeaderRect();
    EXPECT_EQ(PixelAt(Picture.get(), Strip.Left + 100, Strip.Top + 3), Rgb(clBtnFace));
    Form->Hide();
}

}
