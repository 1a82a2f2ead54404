/*
 * Tests for SkinnedTree::TDataStringTree, each run on a fresh 200 by 100 form holding one
 * borderless, client-aligned tree with a single root node whose text is "WWWWWWWW". Most checks
 * paint the tree into a picture and count the pixels of one colour inside the first row, through
 * RowPixels. That shows whether the paint, cell-rectangle and hint handlers add to the default
 * drawing or replace it. Other tests free the tree or its form from inside a paint handler, or
 * owner-draw the header and record which column is marked as focused.
 */
#include "browser/SkinnedTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/DataTreeview/TreePicture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"

namespace {

class SkinnedTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The single root node with its wide fixed text makes the first row hold black text pixels
        // before any handler is set.
        Form = New<TForm>(Application);
        Form->SetClientSize(200, 100);
        Tree = New<SkinnedTree::TDataStringTree>(Form);
        Tree->SetParent(Form);
        Tree->SetAlign(alClient);
        Tree->SetBorderStyle(bsNone);
        Tree->OnGetText = [](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring& Text) {
            Text = L"WWWWWWWW";
        };
        Tree->SetRootNodeCount(1);
        Form->Show();
    }
    void TearDown() override
    {
        // Form can be null here, because the freeing test clears it when its handler frees the
        // form.
        if (Form)
            Form->Free();
    }

    // Pixels of the first row in the given colour.
    int RowPixels(TColor Colour)
    {
        TBitmapPtr Picture = PaintClient(Tree);
        // Only rows up to the first node's height are counted, across the full client width.
        const int Height = static_cast<int>(Tree->NodeHeight(Tree->GetFirst()));
        const uint32_t Wanted = static_cast<uint32_t>(ColorToRGB(Colour));
        // Rows of a 32-bit bitmap hold blue, green, red and a spare byte per pixel.
        const uint32_t Bgr = ((Wanted & 0xFF) << 16) | (Wanted & 0xFF00) | ((Wanted >> 16) & 0xFF);
        int Count = 0;
        for (int Y = 0; Y < Height; ++Y) {
            const auto* Row = static_cast<const uint32_t*>(Picture->ScanLine(Y));
            for (int X = 0; X < Tree->ClientWidth(); ++X)
                Count += (Row[X] & 0xFFFFFF) == Bgr;
        }
        return Count;
    }

    TForm* Form = nullptr;
    SkinnedTree::TDataStringTree* Tree = nullptr;
};

// A 4 by 4 square gives 16 blue pixels; the default text stays only while DefaultDraw is left
// true.
TEST_F(SkinnedTreeTest, APaintHandlerThatKeepsTheDefaultLeavesTheTextAndOneThatClearsItShowsOnlyItsOwn)
{
    const int Text = RowPixels(clBlack);
    EXPECT_GT(Text, 0);

    int Calls = 0;
    Tree->OnPaintNode = [&](TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, bool& DefaultDraw) {
        EXPECT_EQ(Sender, Tree);
        EXPECT_TRUE(DefaultDraw);
        ++Calls;
        PaintInfo.Canvas->Brush()->SetColor(clBlue);
        PaintInfo.Canvas->FillRect(TRect{PaintInfo.ContentRect.Left, 0, PaintInfo.ContentRect.Left + 4, 4});
    };
    // Each RowPixels call paints the one node once, so the two calls under this handler bring
    // Calls to 2.
    EXPECT_EQ(RowPixels(clBlack), Text);
    EXPECT_EQ(RowPixels(clBlue), 16);

    Tree->OnPaintNode = [&](TBaseDataTree*, TDTPaintInfo& PaintInfo, bool& DefaultDraw) {
        DefaultDraw = false;
        PaintInfo.Canvas->Brush()->SetColor(clBlue);
        PaintInfo.Canvas->FillRect(TRect{PaintInfo.ContentRect.Left, 0, PaintInfo.ContentRect.Left + 4, 4});
    };
    // With DefaultDraw cleared no text is drawn at all, but the handler's own square still is.
    EXPECT_EQ(RowPixels(clBlack), 0);
    EXPECT_EQ(RowPixels(clBlue), 16);
    // The second handler does not count, so 2 shows it did not run the first one again.
    EXPECT_EQ(Calls, 2);

    // Clearing the handler brings back exactly the text pixels first counted.
    Tree->OnPaintNode = nullptr;
    EXPECT_EQ(RowPixels(clBlack), Text);
}

// The node's paint handler is the caller's code: one that frees the tree, or its form, ends
// the paint there, on the screen as in a picture.
TEST_F(SkinnedTreeTest, ATreeFreedByItsNodePaintHandlerIsNotUsedAfterwards)
{
    // Four runs: on screen and printed, each freeing either the tree alone or the whole form.
    for (const bool Printed : {false, true})
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << (Printed ? "printed" : "on screen")
                                            << (FreesTheForm ? ", the form freed" : ", the tree freed"));
            // A run that freed something leaves Tree null, so the next run rebuilds the form and
            // tree, first freeing a form that outlived its tree.
            if (!Tree) {
                if (Form)
                    FreeAndNil(Form);
                SetUp();
            }
            // Handles any messages already waiting before the watch and the handler are set up.
            PumpWhatWaits();
            {
                TFreedMemoryWatch Watch;
                if (FreesTheForm)
                    Tree->OnPaintNode = FreeingHandler(Tree, Form);
                else
                    Tree->OnPaintNode = FreeingHandler(Tree);
                if (Printed) {
                    TBitmapPtr Picture = PaintClient(Tree);
                } else {
                    Tree->Invalidate();
                    Tree->Update();
                }
            }
            // The freeing handler clears the fixture's pointers, Form only when it frees the form.
            EXPECT_EQ(Tree, nullptr);
            EXPECT_EQ(Form == nullptr, FreesTheForm);
        }
}

TEST_F(SkinnedTreeTest, TheCellRectangleAndHintHandlersDecideWhenSet)
{
    Tree->Header()->Columns()->Add()->SetWidth(150);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TDTHeaderOptions{hoVisible});
    const int Text = RowPixels(clBlack);
    ASSERT_GT(Text, 0);
    // Moving the cell's left edge to 0xFFFF puts it far past the 200-pixel client width.
    // InvalidColumn names no further column, so nothing black is painted.
    Tree->OnAdjustPaintCellRect = [](TBaseDataTree*, TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty) {
        PaintInfo.CellRect.Left = 0xFFFF;
        NextNonEmpty = InvalidColumn;
    };
    EXPECT_EQ(RowPixels(clBlack), 0);
    Tree->OnAdjustPaintCellRect = nullptr;
    EXPECT_EQ(RowPixels(clBlack), Text);

    // Without a handler the hint call gives 0; with one, column 0 gives 0 + 7.
    EXPECT_EQ(Tree->PrepareHint(Tree->GetFirst(), 0), 0);
    Tree->OnPrepareHint = [](PDataNode, TColumnIndex Column) { return Column + 7; };
    EXPECT_EQ(Tree->PrepareHint(Tree->GetFirst(), 0), 7);
}

TEST_F(SkinnedTreeTest, TheHeadersOwnerDrawingIsToldWhichButtonIsTheFocusedColumn)
{
    TDTHeader* Header = Tree->Header();
    for (int I = 0; I < 3; ++I)
        Header->Columns()->Add()->SetWidth(50);
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible, hoOwnerDraw});
    // Only the background element is asked for, so each owner-draw call is recorded once.
    Tree->OnHeaderDrawQueryElements = [](TDTHeader*, THeaderPaintInfo&, THeaderPaintElements& Elements) {
        Elements = THeaderPaintElements{hpeBackground};
    };
    // Column index (-1 for the strip behind the buttons) and its mark, per drawing call.
    std::vector<std::pair<int, bool>> Seen;
    Tree->OnAdvancedHeaderDraw = [&Seen](TDTHeader*, THeaderPaintInfo& PaintInfo, THeaderPaintElements) {
        Seen.emplace_back(PaintInfo.Column ? PaintInfo.Column->Index() : -1, PaintInfo.IsFocusedColumn);
    };
    auto PaintStrip = [&] {
        Seen.clear();
        const TRect Strip = Tree->HeaderRect();
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf32bit);
        // The bitmap reaches the strip's right and bottom edges, so everything the header paints
        // fits on it.
        Picture->SetSize(Strip.Right, Strip.Bottom);
        Header->Columns()->PaintHeader(Picture->Canvas()->Handle(), Strip, Tree->OffsetX(), 0);
        return Seen;
    };
    using TSeen = std::vector<std::pair<int, bool>>;
    Tree->SetFocusedColumn(1);
    // The strip behind the buttons comes first, then the columns in index order, and only the
    // focused column is marked.
    EXPECT_EQ(PaintStrip(), (TSeen{{-1, false}, {0, false}, {1, true}, {2, false}}));
    Tree->SetFocusedColumn(2);
    EXPECT_EQ(PaintStrip(), (TSeen{{-1, false}, {0, false}, {1, false}, {2, true}}));
}

}  // namespace
