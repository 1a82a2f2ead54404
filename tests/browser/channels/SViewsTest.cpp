/*
 * Checks how channel cells are laid out, found, hit-tested, painted and stored, against a fake
 * view that reports fixed sizes and distinct colours and paints into its own raster. Each
 * SViewsTest case builds a cell collection through MakeCells, which links the collection and the
 * view both ways, so cells read scroll, zoom, cell size and format from View and ask it for the
 * selection and colours. Tests change View's fields and then call SetZoom to make cells recompute
 * their rectangles. The stored-form tests write objects through a TSWriter into memory and read
 * them back through a TSReader, comparing exact bytes.
 */
#include "browser/channels/SViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32Units.h"
#include "browser/channels/ChanColl.h"
#include "platform/Graphics.h"
#include "platform/core/Streams.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;
using TBytes = std::vector<uint8_t>;

// A view of 200 x 120 layout pixels drawing into its own bitmap, with colours that differ
// from one another so that each painted part can be told.
class TFakeCellView : public TCellView {
public:
    TFakeCellView()
    {
        Raster->SetSize(200, 120);
        Raster->Font()->SetHeight(-13);
    }

    int ScrollX() const override { return SX; }
    int ScrollY() const override { return SY; }
    int ViewWidth() const override { return 200; }
    int ViewHeight() const override { return 120; }
    double Zoom() const override { return Z; }
    int CellW() const override { return CW; }
    int CellH() const override { return CH; }
    int Format() const override { return Fmt; }
    bool ShowBars() const override { return Bars; }
    // TColor values put red in the low byte, while PixelAt reads back as 0xAARRGGBB, so 0x000010
    // appears as 0xFF100000 and 0x203040 as 0xFF403020 in the paint test.
    TColor BackColor() const override { return 0x000010; }
    TColor CellFrameColor() const override { return 0xFFFFFF; }
    TColor SelectedBackColor() const override { return 0x008000; }
    TColor LevelBackColor() const override { return 0x203040; }
    TColor NumberTextColorOf(uint16_t) override { return 0xFFFFFF; }
    TColor NumberBackColorOf(uint16_t) override { return 0x808080; }
    TColor LevelTextColorOf(TVChannel*) override { return 0x00FFFF; }
    TActiveColl* ActiveCollection() const override { return Coll.get(); }
    TRaster32* Bitmap() const override { return Raster.get(); }
    void RedrawArea(const TRect& R, TVXyObject*) override { Redrawn.push_back(R); }
    TVChannelcoll* CurrentCells() override { return Cells; }

    // Cells are 40 by 50 layout pixels by default, so a cell at X has Right = X + 39; Fmt 2 is the
    // format the LevelDisplay cases show as a percentage.
    int SX = 0, SY = 0, CW = 40, CH = 50, Fmt = 2;
    double Z = 1.0;
    bool Bars = false;
    TOwned<TRaster32> Raster{New<TRaster32>()};
    // The selection, sized for 512 channels; the paint test adds channel 3 to it to get the
    // selected band colour.
    TOwned<TActiveColl> Coll{New<TActiveColl>(512)};
    TVChannelcoll* Cells = nullptr;
    std::vector<TRect> Redrawn;
};

class SViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeRast32Units(); }

    // View.Cells is left pointing at the returned collection, so only the most recently made
    // collection is the view's current one; Partial decides whether a cell with only some corners
    // in view counts as visible.
    TOwned<TVChannelcoll> MakeCells(bool Partial)
    {
        TOwned<TVChannelcoll> C(New<TVChannelcoll>(1024, true, Partial, 256));
        C->View = &View;
        View.Cells = C.get();
        return C;
    }

    TFakeCellView View;
};

TEST(LevelDisplay, TextsByFormat)
{
    // The cases read format 0 as decimal, 1 as two hex digits and 2 as a percentage of 255, where
    // 128 gives 50 and 1 gives 0.
    const struct {
        uint8_t Level;
        int Format;
        const char* Text;
    } Cases[] = {{255, 0, "255"}, {255, 1, "FF"}, {255, 2, "100"}, {128, 2, "50"}, {10, 1, "0A"}, {1, 2, "0"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(LevelDisplayText(C.Level, C.Format), C.Text);
    }
}

TEST_F(SViewsTest, VisibilityByCorners)
{
    // In the 200 by 120 view a 40 by 50 cell at 180,0 spans 180 to 219, so only its top-left
    // corner is inside; at -20,-20 only its bottom-right corner is inside; at 300,300 none is.
    // Whole mode shows only the first case, partial mode any cell with a corner inside.
    const struct {
        const char* Name;
        bool Partial;
        TPoint Pos;
        bool Visible;
    } Cases[] = {
        {"InsideWhole", false, {0, 0}, true},
        {"BottomRightOutWhole", false, {180, 0}, false},
        {"BottomRightOutPartial", true, {180, 0}, true},
        {"TopLeftOutPartial", true, {-20, -20}, true},
        {"TopLeftOutWhole", false, {-20, -20}, false},
        {"FarOutPartial", true, {300, 300}, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Cells = MakeCells(C.Partial);
        TVChannel* Cell = Cells->AddChannelCell(1, C.Pos);
        EXPECT_EQ(Cell->Visible, C.Visible);
        EXPECT_EQ(Cell->Right, C.Pos.X + 39);
        EXPECT_EQ(Cell->Bottom, C.Pos.Y + 49);
    }
}

TEST_F(SViewsTest, LeavingTheViewSetsEraseOnlyWhileACornerStaysInside)
{
    auto Cells = MakeCells(false);
    TVChannel* Cell = Cells->AddChannelCell(1, {0, 0});
    ASSERT_TRUE(Cell->Visible);
    EXPECT_FALSE(Cell->EraseNeeded);

    // Scrolling right by 10 moves the cell to -10..29: the top-left corner leaves while the
    // bottom-right stays, so the cell turns invisible and asks for an erase.
    View.SX = 10;
    Cell->SetZoom(1.0);
    EXPECT_FALSE(Cell->Visible);
    EXPECT_TRUE(Cell->EraseNeeded);
    EXPECT_EQ(Cell->DevRect.Left, -10);

    // Back to 0 first so the cell is visible again; a scroll of 100 then puts it at -100..-61 with
    // no corner left inside, and no erase is asked for.
    View.SX = 0;
    Cell->SetZoom(1.0);
    View.SX = 100;
    Cell->SetZoom(1.0);
    EXPECT_FALSE(Cell->Visible);
    EXPECT_FALSE(Cell->EraseNeeded);

    auto Partial = MakeCells(true);
    EXPECT_TRUE(Partial->AddChannelCell(2, {100, 0})->EraseNeeded);
}

TEST_F(SViewsTest, FindAtReadsRowsAndGaps)
{
    auto Cells = MakeCells(false);
    EXPECT_EQ(Cells->FindAt(5, 5, false), nullptr);

    // Cells 45 high on a 50-pixel row pitch leave a gap at y 45 to 49 under the first row; columns
    // are 40 wide, so x 45 falls in the second column.
    View.CH = 45;
    for (uint16_t Ch = 1; Ch <= 8; ++Ch)
        Cells->AddChannelCell(Ch, {((Ch - 1) % 4) * 40, ((Ch - 1) / 4) * 50});
    auto ChannelAt = [&](int X, int Y, bool RowOnly) {
        auto* Cell = static_cast<TVChannel*>(Cells->FindAt(X, Y, RowOnly));
        return Cell ? Cell->Channel : 0;
    };
    EXPECT_EQ(ChannelAt(45, 10, false), 2);
    // x 85 is the third column and y 60 the second row, so 4 + 3 gives channel 7.
    EXPECT_EQ(ChannelAt(85, 60, false), 7);
    EXPECT_EQ(ChannelAt(45, 47, false), 0);   // between the rows
    EXPECT_EQ(ChannelAt(45, 47, true), 2);    // the row above still answers row-only
    EXPECT_EQ(ChannelAt(170, 10, false), 0);  // right of the last cell
    // y 99 falls in the gap under the second row (50 to 94), so only a row-only search returns
    // channel 5.
    EXPECT_EQ(ChannelAt(10, 99, true), 5);

    // Scrolled down by 40, channel 2 spans -40 to 4 on screen and no longer counts in
    // whole-visibility mode.
    View.SY = 40;
    Cells->SetZoom(1.0);
    EXPECT_EQ(ChannelAt(45, 10, false), 0);  // no longer wholly in view
}

TEST_F(SViewsTest, HitTestPrefersHandlesInOrder)
{
    auto Cells = MakeCells(false);
    // The cell spans 10..49 by 10..59. The cases hit the bottom-right handle at 53,63 but not at
    // 54,64, and the top-left one out to 6,6, so each handle reaches four pixels past its corner;
    // without handles a point one pixel outside still reports the corner.
    TVChannel* Cell = Cells->AddChannelCell(1, {10, 10});
    const struct {
        const char* Name;
        bool Handles;
        TPoint P;
        int Hit;
    } Cases[] = {
        {"BodyWithoutHandles", false, {10, 10}, HT_Body},
        {"NearACornerWithoutHandles", false, {9, 10}, HT_TopLeft},
        {"OutsideWithoutHandles", false, {0, 30}, HT_None},
        {"TopLeftHandle", true, {10, 10}, HT_TopLeft},
        {"TopLeftHandleOutside", true, {6, 6}, HT_TopLeft},
        {"TopRightHandle", true, {49, 10}, HT_TopRight},
        {"BottomRightHandle", true, {53, 63}, HT_BottomRight},
        {"BottomLeftHandle", true, {10, 59}, HT_BottomLeft},
        {"BodyWithHandles", true, {30, 30}, HT_Body},
        {"PastHandle", true, {54, 64}, HT_None},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Cell->ShowHandles = C.Handles;
        EXPECT_EQ(Cell->HitTest(C.P), C.Hit);
    }
    // On a 4 by 4 cell at 100,100 every handle covers 101,101; the expected result is the
    // bottom-right handle.
    View.CW = 4;
    View.CH = 4;
    TVChannel* Tiny = Cells->AddChannelCell(2, {100, 100});
    Tiny->ShowHandles = true;
    EXPECT_EQ(Tiny->HitTest({101, 101}), HT_BottomRight);
    EXPECT_EQ(Tiny->GetArea(1).Left, Tiny->DevRect.Left - 5);
    EXPECT_EQ(Tiny->GetArea(4).Right, 0);
}

TEST_F(SViewsTest, PaintedCellShowsItsParts)
{
    auto Cells = MakeCells(false);
    // Opaque black differs from every colour the view supplies, so painted pixels can be told from
    // untouched ones.
    View.Raster->Clear(0xFF000000);
    TVChannel* Cell = Cells->AddChannelCell(3, {10, 10});
    Cell->Level = 0;
    Cell->Paint();
    TRaster32* B = View.Raster.get();
    // The level box is expected to be as wide as the text "100" and centred in the 40-pixel cell:
    // for a text width of 24 it would start at 10 + 8 = 18.
    const int TextH = B->TextHeight("100");
    const int BoxW = B->TextWidth("100");
    const int BoxX = 10 + (40 - BoxW) / 2;
    EXPECT_EQ(B->PixelAt(9, 9), 0xFFFFFFFFu);             // the outline around the cell
    EXPECT_EQ(B->PixelAt(10, 10), 0xFF808080u);           // the number band
    EXPECT_EQ(B->PixelAt(10, 10 + TextH + 1), 0xFF100000u);  // the cell's back
    // Row 58 lies just inside the cell's bottom edge at 59, within the level box.
    EXPECT_EQ(B->PixelAt(BoxX + BoxW / 2, 58), 0xFF403020u);  // the empty level box
    EXPECT_EQ(B->PixelAt(BoxX - 1, 58), 0xFF100000u);

    // Selecting channel 3 switches the number band to the selected colour, and Bars turns on the
    // level bar drawn above the box.
    View.Coll->AddChannel(3, false);
    View.Bars = true;
    Cell->Paint();
    EXPECT_EQ(B->PixelAt(10, 10), 0xFF008000u);  // selected
    Cell->SetLevel(255);
    // The box's top is the cell's bottom (59) less one text height; at level 255 the bar fills all
    // the space between the number band, which ends at 10 + TextH, and the box, which is the
    // BarHeight expected.
    const int BoxTop = 59 - TextH;
    EXPECT_EQ(B->PixelAt(BoxX, BoxTop - 1), 0xFFFFFF00u);  // the bar
    EXPECT_EQ(Cell->BarHeight, BoxTop - 10 - TextH);
    // Dropping to 0 repaints the bar area with the cell's back colour and leaves no bar height.
    Cell->SetLevel(0);
    EXPECT_EQ(B->PixelAt(BoxX, BoxTop - 1), 0xFF100000u);
    EXPECT_EQ(Cell->BarHeight, 0);
}

TEST_F(SViewsTest, ChannelTextIsCutToFiveCharacters)
{
    class TNamed : public TActiveColl {
    public:
        TNamed(std::string AName) : TActiveColl(16), Name(std::move(AName)) {}
        std::string ChannelText(uint16_t) override { return Name; }
        std::string Name;
    };
    auto Cells = MakeCells(false);
    // With the cell 80 wide the comparison turns on the character limit rather than on the cell's
    // width.
    View.CW = 80;
    TVChannel* Cell = Cells->AddChannelCell(1, {0, 0});
    auto BandOf = [&](const std::string& Name) {
        // ChannelText comes from the active collection, so each name needs a new one; the raster
        // is cleared so pixels from earlier paints do not mix in.
        View.Coll.reset(New<TNamed>(Name));
        View.Raster->Clear(0xFF000000);
        Cell->Paint();
        std::vector<TColor32> Band;
        // The band is the top TextHeight rows across the cell's full width.
        for (int Y = 0; Y < View.Raster->TextHeight("A"); ++Y)
            for (int X = 0; X < 80; ++X)
                Band.push_back(View.Raster->PixelAt(X, Y));
        return Band;
    };
    const auto Five = BandOf("ABCDE");
    EXPECT_EQ(BandOf("ABCDEFG"), Five);
    EXPECT_NE(BandOf("ABCD"), Five);
}

// ---- Stored forms ----

TBytes Written(const std::function<void(TSWriter&)>& Write)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        // Stream is owned by its TOwned, so the writer is told to keep it; the writer's own scope
        // ends, after Flush has pushed out its buffer, before the bytes are copied.
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, StreamVersion));
        Writer->SetKeepStream(true);
        Write(*Writer);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

TOwned<TSReader> ReaderOn(const TBytes& Bytes)
{
    // Unlike in Written, the stream has no owner here and no SetKeepStream call, so it is left to
    // the returned reader.
    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    return TOwned<TSReader>(New<TSReader>(Stream, FilerBufSize, 0, StreamVersion));
}

TEST(LayoutStoredForm, CellAndGraphicBytes)
{
    // Fixed bytes, so any change to the stored layout of a cell or a graphic shows up here.
    TOwned<TVChannel> Cell(New<TVChannel>(TPoint{2, 3}, nullptr, 7));
    EXPECT_EQ(Written([&](TSWriter& W) { Cell->Store(W); }),
              (TBytes{0x20, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x00}));

    TOwned<TVGraphic> G(New<TVGraphic>(TPoint{1, 0}, nullptr));
    G->SetKind(2);
    G->W16 = 0x40;
    G->H16 = 0x20;
    G->Text = "Hi";
    EXPECT_EQ(Written([&](TSWriter& W) { G->Store(W); }),
              (TBytes{0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // X16, Y16, reserved
                      0x40, 0, 0, 0, 0x20, 0, 0, 0,                          // W16, H16
                      0x80, 0x02, 'H', 'i',                                  // text
                      0x02,                                                  // kind
                      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,                    // frame and back colour
                      0x00, 0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));           // reserved, font size, reserved
}

TEST_F(SViewsTest, LoadedLayoutTakesBoundsFromSixteenthsAtTheViewsZoom)
{
    // Positions are kept in sixteenths of a layout pixel: channel 4 at x 40 reads back X16 = 40 ×
    // 16 = 640, and at the view's zoom of 2 its Left is 80 while its width stays the view's 40
    // pixels, giving Right 119.
    RegisterChannelLayoutClasses();
    TOwned<TVChannelcoll> Layout(New<TVChannelcoll>(16, false, true, 16));
    Layout->AddChannelCell(4, {40, 0});
    Layout->AddChannelCell(5, {0, 0});
    // The graphic is not among the counted cells; after loading it sits in the Overlay collection,
    // which loads as partial-visible.
    Layout->AddGraphic(1, {8, 8});
    const TBytes Bytes = Written([&](TSWriter& W) { W.Put(Layout.get()); });

    TOwned<TVChannelcoll> Loaded(ReaderOn(Bytes)->GetAs<TVChannelcoll>());
    ASSERT_EQ(Loaded->Count(), 2);
    ASSERT_NE(Loaded->Overlay, nullptr);
    EXPECT_TRUE(Loaded->Overlay->PartialVisible);
    View.Z = 2.0;
    Loaded->SetView(&View);
    // The loaded order differs from insertion: channel 5 at 0,0 comes before channel 4 at 40,0.
    const auto* First = static_cast<TVChannel*>(Loaded->At(0));
    const auto* Second = static_cast<TVChannel*>(Loaded->At(1));
    EXPECT_EQ(First->Channel, 5);
    EXPECT_EQ(Second->Channel, 4);
    EXPECT_EQ(Second->Left, 80);
    EXPECT_EQ(Second->Right, 80 + 39);
    EXPECT_EQ(Second->X16, 640);
    // Writing the loaded layout again must give exactly the bytes it was read from.
    EXPECT_EQ(Written([&](TSWriter& W) { W.Put(Loaded.get()); }), Bytes);
}

TEST(LayoutStoredForm, OverlayChainDeeperThanSixteenIsRefused)
{
    RegisterChannelLayoutClasses();
    // Builds a root with Depth overlays hung one under another, so the stream nests Depth + 1
    // collections.
    auto Chain = [](int Depth) {
        TOwned<TVChannelcoll> Root(New<TVChannelcoll>(4, false, false, 4));
        TVChannelcoll* C = Root.get();
        for (int I = 0; I < Depth; ++I) {
            C->Overlay = New<TVChannelcoll>(4, false, false, 4);
            C = C->Overlay;
        }
        return Written([&](TSWriter& W) { W.Put(Root.get()); });
    };
    TOwned<TVChannelcoll> Deepest(ReaderOn(Chain(TVChannelcoll::MaxOverlayDepth))->GetAs<TVChannelcoll>());
    EXPECT_NE(Deepest, nullptr);
    EXPECT_THROW(ReaderOn(Chain(TVChannelcoll::MaxOverlayDepth + 1))->GetAs<TVChannelcoll>(), EObjectStreamError);
}

}  // namespace
