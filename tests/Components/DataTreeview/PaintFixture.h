// A tree for tests that look at pixels: on a form of its own, with a fixed content width,
// cells that start with a small square in their column's colour followed by a text, two
// images drawn in code, and rows with an id of 100 or more laid out in reverse column
// order by their own columns class.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/ImageList.h"
#include "platform/ui/Forms.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"
#include "tests/Components/DataTreeview/ReversingColumns.h"

// The colour of the square a cell of Column starts with.
inline TColor MarkerColor(TColumnIndex Column)
{
    static const TColor Colors[] = {0x0000C0, 0x00A000, 0xC00000, 0x00A0A0, 0xA000A0};
    return Column < 0 ? TColor(0x808000) : Colors[Column % 5];
}

constexpr int MarkerSize = 4;
constexpr int ReversedRows = 100;

// Rows whose id is ReversedRows or more show the columns in reverse index order.
class TPaintColumns : public TReversingColumns {
    TARN_CLASS(TPaintColumns, TReversingColumns)
public:
    explicit TPaintColumns(TDTHeader* AHeader) : TReversingColumns(AHeader, 1) {}

protected:
    bool Reversed(PDataNode Node) override { return Node && IdOf(Tree(), Node) >= ReversedRows; }
};

class TPaintHeader : public TDTHeader {
    TARN_CLASS(TPaintHeader, TDTHeader)
public:
    using TDTHeader::TDTHeader;
    TDataTreeColumnsClass GetColumnsClass() override { return &MakeDataTreeColumns<TPaintColumns>; }
};

class TPaintTree : public TTestTree {
    TARN_CLASS(TPaintTree, TTestTree)
public:
    using TTestTree::TTestTree;

    using TBaseDataTree::BuildLineImages;
    using TBaseDataTree::DetermineHitPositionLTR;
    using TBaseDataTree::FDropTargetNode;
    using TBaseDataTree::FLastClickPos;
    using TBaseDataTree::FLastDropMode;
    using TBaseDataTree::FNewSelRect;
    using TBaseDataTree::IndentLevels;
    using TBaseDataTree::PaintBorder;
    using TBaseDataTree::RowVAlign;
    using TBaseDataTree::TimerScroll;
    using TBaseDataTree::ToggleCallback;
    using TBaseDataTree::TToggleAnimationData;

    // The width every cell's content reports.
    int ContentWidth = 40;
    // Cells painted by DoPaintNode: row id and column.
    std::vector<std::pair<int, TColumnIndex>> PaintedCells;

    TDTHeaderClass GetHeaderClass() override { return &MakeDTHeader<TPaintHeader>; }

protected:
    int DoGetNodeWidth(PDataNode, TColumnIndex, TCanvas*) override { return ContentWidth; }

    void DoPaintNode(TDTPaintInfo& PaintInfo) override
    {
        PaintedCells.emplace_back(IdOf(this, PaintInfo.Node), PaintInfo.Column);
        TCanvas* C = PaintInfo.Canvas;
        const TRect& R = PaintInfo.ContentRect;
        const int Middle = (PaintInfo.CellRect.Top + PaintInfo.CellRect.Bottom) / 2;
        C->Brush()->SetColor(MarkerColor(PaintInfo.Column));
        C->FillRect(TRect{R.Left, Middle - MarkerSize / 2, R.Left + MarkerSize, Middle + MarkerSize / 2});
        const int Id = IdOf(this, PaintInfo.Node);
        const std::wstring Text = PaintInfo.Column <= 0 ? L"Node " + std::to_wstring(Id)
                                                        : std::to_wstring(Id) + L"." + std::to_wstring(PaintInfo.Column);
        SetBkMode(C->Handle(), TRANSPARENT);
        SetTextColor(C->Handle(), static_cast<COLORREF>(ColorToRGB(clWindowText)));
        RECT Area{R.Left + MarkerSize + 2, PaintInfo.CellRect.Top, R.Right, PaintInfo.CellRect.Bottom};
        DrawTextW(C->Handle(), Text.c_str(), static_cast<int>(Text.size()), &Area,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
};

using TImageListPtr = std::unique_ptr<TImageList, TObjectDeleter>;

// Two 16 x 16 images: 0 orange, 1 purple, each with a transparent one-pixel edge.
constexpr TColor StateImageColor = 0x0080FF;
constexpr TColor NormalImageColor = 0x800080;

inline TImageListPtr MakeImages()
{
    TImageListPtr Images(New<TImageList>(nullptr));
    Images->SetSize(16, 16);
    TBitmapPtr Strip(New<TBitmap>());
    Strip->SetPixelFormat(pf24bit);
    Strip->SetSize(32, 16);
    TCanvas* C = Strip->Canvas();
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(TRect{0, 0, 32, 16});
    C->Brush()->SetColor(StateImageColor);
    C->FillRect(TRect{1, 1, 15, 15});
    C->Brush()->SetColor(NormalImageColor);
    C->FillRect(TRect{17, 1, 31, 15});
    Images->AddMasked(Strip.get(), clFuchsia);
    return Images;
}

inline TColor PixelAt(TBitmap* Picture, int X, int Y)
{
    return Picture->Canvas()->Pixels(X, Y);
}

// A pixel a test expects in a painted picture, and what it shows there.
struct TPixelCase {
    const char* What;
    int X;
    int Y;
    TColor Expected;
};

inline void ExpectPixels(TBitmap* Picture, std::span<const TPixelCase> Cases)
{
    for (const TPixelCase& Case : Cases)
        EXPECT_EQ(PixelAt(Picture, Case.X, Case.Y), ColorToRGB(Case.Expected)) << Case.What;
}

// A form with a paint tree filling its client area.
class PaintTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = MakeHostForm(300, 200);
        Tree = New<TPaintTree>(Form.get());
        Tree->SetNodeDataSize(sizeof(void*));
        Tree->SetBorderStyle(bsNone);
        Tree->SetBounds(0, 0, 300, 200);
        Tree->SetParent(Form.get());
        Tree->HandleNeeded();
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        // The active selection colours without depending on which window has the focus.
        Options->SetPaintOptions((Options->PaintOptions() + TDTPaintOptions{toPopupMode}) -
                                 TDTPaintOptions{toThemeAware});
        Tree->SetColor(clWhite);
        Tree->Colors()->SetTreeLineColor(clRed);
        Tree->Colors()->SetFocusedSelectionColor(0xE0A000);
        Tree->Colors()->SetFocusedSelectionBorderColor(0x804000);
        Tree->Colors()->SetGridLineColor(0x00C000);
        Tree->SetLineStyle(lsSolid);
    }

    TDataTreeColumn* AddColumn(const std::wstring& Text, int Width)
    {
        TDataTreeColumn* Column = Tree->Header()->Columns()->Add();
        Column->SetText(Text);
        Column->SetWidth(Width);
        return Column;
    }

    // Check boxes, and the test images as the tree's normal and state images: ImageIndex
    // answers a row's image of a kind, or -1 for none.
    void ShowChecksAndImages(std::function<int(PDataNode, TDTImageKind)> ImageIndex)
    {
        Images = MakeImages();
        Tree->SetImages(Images.get());
        Tree->SetStateImages(Images.get());
        Tree->OnGetImageIndex = [ImageIndex](TBaseDataTree*, PDataNode Node, TDTImageKind Kind, TColumnIndex, bool&,
                                             int& Index) {
            if (const int Image = ImageIndex(Node, Kind); Image >= 0)
                Index = Image;
        };
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toCheckSupport});
    }

    TFormPtr Form;
    TPaintTree* Tree = nullptr;
    TImageListPtr Images;
};
