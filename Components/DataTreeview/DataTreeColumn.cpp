/*
 * Implements one header column of the data tree and the layout of its header button. The
 * constructor adds the column to its collection and asks for the last position. Each setter
 * returns early when the value is unchanged; otherwise it stores the value and calls Changed,
 * which does nothing while the collection's FUpdateCount is above zero and otherwise has the
 * collection run Update. Width and position setters also recompute column lefts, run the
 * self-sizing logic and report resizes to the tree; tree handlers may free the tree, so these
 * paths hold a TLifeFlag watch and stop once it reports the tree gone. ComputeHeaderLayout fills a
 * THeaderContent, and THeaderPlacer places the glyph, the sort glyph and the caption.
 */
#include "Components/DataTreeview/DataTreeHeader.h"

#include <algorithm>
#include <functional>
#include <string>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/core/FormValues.h"
#include "platform/core/Format.h"

// InsertItem appends the column, so Count() - 1 is its own index and it takes the last position.
// While the tree loads, SetPosition only stores the value.
TDataTreeColumn::TDataTreeColumn(TDataTreeColumns* Collection) : FCollection(Collection)
{
    FCollection->InsertItem(this);
    SetPosition(static_cast<TColumnPosition>(FCollection->Count() - 1));
    TBaseDataTree* Owner = Tree();
    // Options marked as following the parent copy the tree's bidi mode and colour. Changed(false)
    // refreshes just this button.
    if (FOptions.Contains(coParentBidiMode) && FBiDiMode != Owner->BiDiMode()) {
        FBiDiMode = Owner->BiDiMode();
        Changed(false);
    }
    if (FOptions.Contains(coParentColor) && FColor != Owner->Color()) {
        FColor = Owner->Color();
        Changed(false);
    }
}

TDataTreeColumn::~TDataTreeColumn()
{
    FCollection->RemoveItem(this);
}

TDTHeader* TDataTreeColumn::Header() const
{
    return FCollection->Header();
}

TBaseDataTree* TDataTreeColumn::Tree() const
{
    return FCollection->Tree();
}

// Linear search of the collection's list; a column missing from the list gets Count().
int TDataTreeColumn::Index() const
{
    const auto& Items = FCollection->FItems;
    return static_cast<int>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

// AllItems passes nullptr to Update, which then refreshes the scroll bar, the whole header and the
// tree; a column pointer invalidates only that button. Inside BeginUpdate/EndUpdate nothing
// happens here, and EndUpdate issues one update at the end.
void TDataTreeColumn::Changed(bool AllItems)
{
    if (FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

void TDataTreeColumn::SetIndex(int Value)
{
    const int Current = Index();
    // Out-of-range targets are clamped: 9 with four columns becomes 3.
    Value = std::clamp(Value, 0, FCollection->Count() - 1);
    if (Value == Current)
        return;
    // The position table is renumbered before the list is reordered, so each position keeps
    // pointing at the same column. Moving index 1 to 3 turns entry 1 into 3 and entries 2 and 3
    // into 1 and 2.
    FCollection->IndexChanged(Current, Value);
    auto& Items = FCollection->FItems;
    Items.erase(Items.begin() + Current);
    Items.insert(Items.begin() + Value, this);
    // Every index between the old and new slots shifts, so the whole strip is refreshed.
    Changed(true);
}

void TDataTreeColumn::SetText(const std::wstring& Value)
{
    if (FText == Value)
        return;
    FText = Value;
    Changed(false);
}

void TDataTreeColumn::WriteWideText(TStream* Stream) const
{
    WriteWideStringValue(Stream, FText);
}

void TDataTreeColumn::ReadWideText(TStream* Stream)
{
    // The caption goes through SetText so the button repaints; the hint below is assigned directly
    // because nothing shows it.
    SetText(ReadWideStringValue(Stream));
}

void TDataTreeColumn::WriteWideHint(TStream* Stream) const
{
    WriteWideStringValue(Stream, FHint);
}

void TDataTreeColumn::ReadWideHint(TStream* Stream)
{
    FHint = ReadWideStringValue(Stream);
}

void TDataTreeColumn::SetWidth(int Value)
{
    // The upper bound is max(FMinWidth, FMaxWidth), so an inverted pair pins the width to the
    // minimum: min 10, max 5, value 50 gives 10.
    Value = std::clamp(Value, FMinWidth, std::max(FMinWidth, FMaxWidth));
    if (Value == FWidth)
        return;
    // FLastWidth is recorded even when the self-sizing column ignores the new value.
    FLastWidth = FWidth;
    TDTHeader* Owner = Header();
    const bool AutoSized = Owner->Options().Contains(hoAutoResize) && Index() == Owner->AutoSizeIndex();
    // The automatically sized column keeps the width the others leave it.
    if (!AutoSized) {
        FWidth = Value;
        FCollection->UpdatePositions();
    }
    // While loading or inside a batch update, neither self-sizing nor the resize event runs.
    if (FCollection->TreeLoading() || FCollection->FUpdateCount > 0)
        return;
    if (Owner->Options().Contains(hoAutoResize)) {
        // The other column's resize is reported to the caller's handlers, which may free the
        // tree, this column with it.
        const TLifeFlag::TWatch TreeAlive = Tree()->LifeWatch();
        // Passing this column's index lets AdjustAutoSize hand the spare width to the next visible
        // column when this one sits at or after the self-sizing one.
        FCollection->AdjustAutoSize(Index());
        if (!TreeAlive())
            return;
    }
    Tree()->DoColumnResize(Index());
}

void TDataTreeColumn::SetPosition(TColumnPosition Value)
{
    // Positions read while loading may be inconsistent; they are stored unchecked and FixPositions
    // later orders the columns by them.
    if (FCollection->TreeLoading()) {
        FPosition = Value;
        return;
    }
    Value = std::min(Value, static_cast<TColumnPosition>(FCollection->Count() - 1));
    if (Value == FPosition)
        return;
    // The table must hold one entry per column before MovePosition can search it.
    FCollection->InitializePositionArray();
    if (FCollection->FUpdateCount > 0)
        return;
    // Any editor is cancelled before the columns change places.
    Tree()->CancelEditNode();
    // Only the table is rotated here. FPosition and FLeft are rewritten by the Update that
    // Changed(false) runs.
    FCollection->MovePosition(Index(), Value);
    Header()->Invalidate(this);
    Tree()->Invalidate();
    Changed(false);
}

void TDataTreeColumn::SetMinWidth(int Value)
{
    // The minimum stays within 0..FMaxWidth, so this setter never makes it exceed the maximum.
    Value = std::clamp(Value, 0, FMaxWidth);
    if (Value == FMinWidth)
        return;
    FMinWidth = Value;
    LimitChanged();
}

void TDataTreeColumn::SetMaxWidth(int Value)
{
    // No cap at 10000: that limit was for the Windows 9x family, which the program does
    // not run on.
    Value = std::max(Value, FMinWidth);
    if (Value == FMaxWidth)
        return;
    FMaxWidth = Value;
    LimitChanged();
}

// Re-applies the current width so it respects the new limits. With width 100 and a new maximum of
// 80, SetWidth(100) clamps it to 80.
void TDataTreeColumn::LimitChanged()
{
    // The columns' update may resize the self-sizing column and report it to the caller's
    // handlers, which may free the tree, this column with it.
    const TLifeFlag::TWatch TreeAlive = Tree()->LifeWatch();
    Changed(false);
    if (TreeAlive())
        SetWidth(FWidth);
}

void TDataTreeColumn::SetStyle(TDataTreeColumnStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed(false);
}

void TDataTreeColumn::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Changed(false);
}

void TDataTreeColumn::SetBiDiMode(TBiDiMode Value)
{
    if (Value == FBiDiMode)
        return;
    FBiDiMode = Value;
    // An explicit bidi mode stops the column from following the tree's.
    FOptions.Exclude(coParentBidiMode);
    Changed(false);
    Tree()->Invalidate();
}

void TDataTreeColumn::SetLayout(TDTHeaderColumnLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    Changed(false);
}

void TDataTreeColumn::SetMargin(int Value)
{
    // A negative margin falls back to 4.
    if (Value < 0)
        Value = 4;
    if (Value == FMargin)
        return;
    FMargin = Value;
    Changed(false);
}

void TDataTreeColumn::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    Changed(false);
}

void TDataTreeColumn::SetOptions(TDTColumnOptions Value)
{
    if (Value == FOptions)
        return;
    const TDTColumnOptions Old = FOptions;
    FOptions = Value;
    // Set difference: only the options being switched on. With old {coVisible} and new {coVisible,
    // coParentColor}, only coParentColor is acted on, so the colour is taken from the tree.
    const TDTColumnOptions ToBeSet = Value - Old;
    if (ToBeSet.Contains(coParentBidiMode))
        FBiDiMode = Tree()->BiDiMode();
    if (ToBeSet.Contains(coParentColor))
        FColor = Tree()->Color();
    if (ToBeSet.Contains(coAutoSpring))
        FSpringRest = 0;
    Changed(false);

    if (FCollection->TreeLoading() || FCollection->FUpdateCount > 0)
        return;
    // Showing or hiding a column changes the total width, so the horizontal scroll bar is updated
    // too.
    const bool VisibleChanged = Old.Contains(coVisible) != Value.Contains(coVisible);
    if (VisibleChanged || ToBeSet.Contains(coParentColor)) {
        Tree()->Invalidate();
        if (VisibleChanged)
            Tree()->UpdateHorizontalScrollBar(false);
    }
}

void TDataTreeColumn::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Changed(false);
    Tree()->Invalidate();
}

void TDataTreeColumn::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // An explicit colour stops the column from following the tree's colour.
    FOptions.Exclude(coParentColor);
    Changed(false);
    Tree()->Invalidate();
}

void TDataTreeColumn::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TDataTreeColumn*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // With the options cleared, the setters below neither follow the tree's settings nor
    // drop the parent options; the source's options are applied last.
    const TDTColumnOptions Saved = FOptions;
    FOptions = {};
    // Each change may resize the self-sizing column and report it to the caller's handlers,
    // which may free the tree, this column with it: the copy ends there.
    const std::function<void()> Steps[] = {
        [&] { SetBiDiMode(Other->FBiDiMode); },
        [&] { SetImageIndex(Other->FImageIndex); },
        [&] { SetLayout(Other->FLayout); },
        [&] { SetMargin(Other->FMargin); },
        [&] { SetMaxWidth(Other->FMaxWidth); },
        [&] { SetMinWidth(Other->FMinWidth); },
        [&] { SetPosition(Other->FPosition); },
        [&] { SetSpacing(Other->FSpacing); },
        [&] { SetStyle(Other->FStyle); },
        [&] {
            SetText(Other->FText);
            FHint = Other->FHint;
        },
        [&] { SetWidth(Other->FWidth); },
        [&] { SetAlignment(Other->FAlignment); },
        [&] {
            SetColor(Other->FColor);
            FTag = Other->FTag;
            // Restoring this column's own options before SetOptions makes the next step act on the
            // parent options the source adds. For example, coParentColor set only on the source
            // re-reads the tree's colour.
            FOptions = Saved;
        },
        [&] { SetOptions(Other->FOptions); },
        [&] { Changed(false); },
    };
    // A single watch covers the whole sequence; it is checked after every step, so nothing after
    // the step that freed the tree touches the column.
    const TLifeFlag::TWatch TreeAlive = Tree()->LifeWatch();
    for (const std::function<void()>& Step : Steps) {
        Step();
        if (!TreeAlive())
            return;
    }
}

bool TDataTreeColumn::Equals(TDataTreeColumn* Other) const
{
    // A null Other compares unequal. FLeft, FLastWidth and FSpringRest are not compared.
    return Other && FBiDiMode == Other->FBiDiMode && FImageIndex == Other->FImageIndex && FLayout == Other->FLayout &&
           FMargin == Other->FMargin && FMaxWidth == Other->FMaxWidth && FMinWidth == Other->FMinWidth &&
           FPosition == Other->FPosition && FSpacing == Other->FSpacing && FStyle == Other->FStyle &&
           FText == Other->FText && FHint == Other->FHint && FWidth == Other->FWidth &&
           FAlignment == Other->FAlignment && FColor == Other->FColor && FTag == Other->FTag &&
           FOptions == Other->FOptions;
}

std::string TDataTreeColumn::GetDisplayName() const
{
    // The caption is used when every character is at most 0xFF, which includes an empty caption
    // (giving an empty name); otherwise the name is built from the index.
    if (std::all_of(FText.begin(), FText.end(), [](wchar_t C) { return static_cast<uint32_t>(C) <= 0xFF; }))
        return WideToAnsi(FText);
    return Format("Column %d", {Index()});
}

TRect TDataTreeColumn::GetRect() const
{
    const TRect Header = Tree()->HeaderRect();
    // FLeft is relative to the header's left edge; no scroll offset is added.
    return {Header.Left + FLeft, Header.Top, Header.Left + FLeft + FWidth, Header.Bottom};
}

namespace {

using enum TDTHeaderColumnLayout;

// What a header button shows, measured, and the column's settings that place it; sizes
// of the parts not shown are 0.
struct THeaderContent {
    int W = 0;  // inside the button's edge
    int H = 0;
    bool RightToLeft = false;
    TAlignment Alignment = taLeftJustify;  // mirrored for right-to-left reading
    TDTHeaderColumnLayout Layout = blGlyphLeft;
    int Margin = 0;
    int Spacing = 0;
    bool HasText = false;
    bool UseGlyph = false;
    bool UseSort = false;
    TSize Glyph{0, 0};
    TSize Sort{0, 0};
    TSize Text{0, 0};
    int TextSpacing = 0;  // the spacing after the caption; none without one
    // Only the top and bottom layouts stack the glyph and the caption, and only when a glyph is
    // shown.
    bool SideBySide() const { return Layout == blGlyphLeft || Layout == blGlyphRight || !UseGlyph; }
};

// Places the header glyph, the sort glyph and the caption of a button: first where its
// alignment puts them, then pushed inside the margins, the caption giving way first.
class THeaderPlacer {
public:
    // The placer writes straight into the caller's layout through these references.
    THeaderPlacer(const THeaderContent& Content, TDTHeaderLayout& Layout)
        : C(Content), GlyphPos(Layout.GlyphPos), SortPos(Layout.SortGlyphPos), TextBounds(Layout.TextBounds)
    {
        if (C.UseSort)
            SortPos.Y = (C.H - C.Sort.cy) / 2;
        if (C.HasText)
            TextBounds = TRect{0, 0, C.Text.cx, C.Text.cy};
    }

    void Place()
    {
        // A lone sort glyph is centred: width 100 and glyph 16 give X 42.
        if (!C.HasText && !C.UseGlyph) {
            SortPos = TPoint{(C.W - C.Sort.cx) / 2, (C.H - C.Sort.cy) / 2};
            return;
        }
        PlaceVertically();
        switch (C.Alignment) {
        case taLeftJustify: PlaceLeftJustified(); break;
        case taCenter: PlaceCentred(); break;
        case taRightJustify: PlaceRightJustified(); break;
        }
    }

    // The free span starts at the margins. The sort glyph is fitted first, then the header glyph,
    // each shrinking the span; the caption takes what remains, and its right edge is cut at
    // MaxRight. All results end up offset by the client origin.
    void KeepInsideMargins(const TRect& Client)
    {
        MinLeft = C.Margin;
        MaxRight = C.W - C.Margin;
        if (C.UseSort)
            KeepSortGlyphInside(Client);
        if (C.UseGlyph)
            KeepHeaderGlyphInside(Client);
        if (C.HasText) {
            TextX = std::max(TextX, MinLeft);
            TextBounds = TRect{TextX, TextY, TextX + C.Text.cx, TextY + C.Text.cy};
            TextBounds.Right = std::min(TextBounds.Right, MaxRight);
            OffsetRect(TextBounds, Client.Left, Client.Top);
        }
    }

private:
    void PlaceVertically()
    {
        // The height left over by the stacked glyph, spacing and caption. With H 40, glyph 16,
        // caption 14 and spacing 4 it is 6, giving glyph Y 3 and caption Y 23 for blGlyphTop.
        const int Stacked = C.H - C.Glyph.cy - C.Text.cy - C.TextSpacing;
        if (C.SideBySide()) {
            GlyphPos.Y = (C.H - C.Glyph.cy) / 2;
            TextY = (C.H - C.Text.cy) / 2;
        } else if (C.Layout == blGlyphTop) {
            GlyphPos.Y = Stacked / 2;
            TextY = GlyphPos.Y + C.Glyph.cy + C.TextSpacing;
        } else {
            TextY = Stacked / 2;
            GlyphPos.Y = TextY + C.Text.cy + C.TextSpacing;
        }
    }

    // Left to right with margin 4, glyph 16, spacing 4 and caption 50: the glyph goes at 4, the
    // caption at 24, and MaxRight becomes 78, where the sort glyph is placed.
    void PlaceLeftJustified()
    {
        MinLeft = C.Margin;
        if (C.RightToLeft && C.UseSort) {
            SortPos.X = MinLeft;
            MinLeft += C.Sort.cx + C.Spacing;
        }
        if (C.SideBySide()) {
            if (C.UseGlyph && C.Layout == blGlyphLeft) {
                GlyphPos.X = MinLeft;
                MinLeft += C.Glyph.cx + C.Spacing;
            }
            TextX = MinLeft;
            MaxRight = TextX + C.Text.cx + C.TextSpacing;
            if (C.UseGlyph && C.Layout == blGlyphRight) {
                GlyphPos.X = MaxRight;
                MaxRight += C.Glyph.cx + C.Spacing;
            }
        } else {
            TextX = MinLeft;
            GlyphPos.X = std::max((C.W - C.Glyph.cx) / 2, MinLeft);
            MaxRight = std::max(GlyphPos.X + C.Glyph.cx + C.Spacing, TextX + C.Text.cx + C.TextSpacing);
        }
        if (!C.RightToLeft && C.UseSort)
            SortPos.X = MaxRight;
    }

    void PlaceCentred()
    {
        if (C.SideBySide()) {
            // The glyph, the spacing and the caption are centred as one group. W 100, glyph 16,
            // spacing 4 and caption 40 give X 20, so the glyph is at 20 and the caption at 40.
            // Without a glyph its width is 0.
            int X = (C.W - C.Glyph.cx - C.TextSpacing - C.Text.cx) / 2;
            if (C.UseGlyph && C.Layout == blGlyphLeft) {
                GlyphPos.X = X;
                X += C.Glyph.cx + C.TextSpacing;
            }
            TextX = X;
            if (C.UseGlyph && C.Layout == blGlyphRight)
                GlyphPos.X = TextX + C.Text.cx + C.TextSpacing;
        } else {
            GlyphPos.X = (C.W - C.Glyph.cx) / 2;
            // When stacked, the caption moves left by half the sort glyph's width, which makes
            // room for that glyph beside it.
            TextX = (C.W - C.Text.cx) / 2 - (C.UseSort ? C.Sort.cx / 2 : 0);
        }
        // MinLeft..MaxRight spans all placed content, so the sort glyph goes just outside it, on
        // the side that matches the reading order.
        MinLeft = TextX;
        MaxRight = TextX + C.Text.cx;
        if (C.UseGlyph) {
            MinLeft = std::min(MinLeft, GlyphPos.X);
            MaxRight = std::max(MaxRight, GlyphPos.X + C.Glyph.cx);
        }
        if (C.UseSort)
            SortPos.X = C.RightToLeft ? MinLeft - C.Spacing - C.Sort.cx : MaxRight + C.Spacing;
    }

    // Mirrors the left-justified case: the sort glyph is taken off the right margin first, unless
    // the reading order is right to left.
    void PlaceRightJustified()
    {
        MaxRight = C.W - C.Margin;
        if (!C.RightToLeft && C.UseSort) {
            SortPos.X = MaxRight - C.Sort.cx;
            MaxRight -= C.Sort.cx + C.Spacing;
        }
        if (C.SideBySide()) {
            if (C.UseGlyph && C.Layout == blGlyphRight) {
                GlyphPos.X = MaxRight - C.Glyph.cx;
                MaxRight -= C.Glyph.cx + C.Spacing;
            }
            TextX = MaxRight - C.Text.cx;
            MinLeft = TextX - C.TextSpacing;
            if (C.UseGlyph && C.Layout == blGlyphLeft) {
                GlyphPos.X = MinLeft - C.Glyph.cx;
                MinLeft -= C.Glyph.cx + C.Spacing;
            }
        } else {
            TextX = MaxRight - C.Text.cx;
            GlyphPos.X = (C.W - C.Glyph.cx) / 2;
            if (GlyphPos.X + C.Glyph.cx + C.Spacing > MaxRight)
                GlyphPos.X = MaxRight - C.Glyph.cx - C.Spacing;
            MinLeft = std::min(GlyphPos.X - C.Spacing, TextX - C.TextSpacing);
        }
        if (C.RightToLeft && C.UseSort)
            SortPos.X = MinLeft - C.Sort.cx;
    }

    // Left to right, the glyph is pulled in from MaxRight and the span then ends before it. It is
    // never placed left of MinLeft; right to left, the span then starts after it.
    void KeepSortGlyphInside(const TRect& Client)
    {
        if (!C.RightToLeft) {
            if (SortPos.X + C.Sort.cx > MaxRight)
                SortPos.X = MaxRight - C.Sort.cx;
            MaxRight = SortPos.X - C.Spacing;
        }
        if (SortPos.X < MinLeft)
            SortPos.X = MinLeft;
        if (C.RightToLeft)
            MinLeft = SortPos.X + C.Sort.cx + C.Spacing;
        SortPos = TPoint{SortPos.X + Client.Left, SortPos.Y + Client.Top};
    }

    // Only side-by-side layouts shrink the span; a stacked glyph is just clamped between the
    // bounds.
    void KeepHeaderGlyphInside(const TRect& Client)
    {
        if (GlyphPos.X + C.Glyph.cx > MaxRight)
            GlyphPos.X = MaxRight - C.Glyph.cx;
        if (C.Layout == blGlyphRight)
            MaxRight = GlyphPos.X - C.Spacing;
        if (GlyphPos.X < MinLeft)
            GlyphPos.X = MinLeft;
        if (C.Layout == blGlyphLeft)
            MinLeft = GlyphPos.X + C.Glyph.cx + C.Spacing;
        GlyphPos = TPoint{GlyphPos.X + Client.Left, GlyphPos.Y + Client.Top};
    }

    const THeaderContent& C;
    TPoint& GlyphPos;
    TPoint& SortPos;
    TRect& TextBounds;
    int TextX = 0;
    int TextY = 0;
    int MinLeft = 0;
    int MaxRight = 0;
};

}

TDTHeaderLayout TDataTreeColumn::ComputeHeaderLayout(HDC DC, const TRect& Client, bool UseHeaderGlyph,
                                                     bool UseSortGlyph) const
{
    TDTHeaderLayout Layout;
    const bool HasText = !FText.empty();
    // With nothing to show, every position stays at its default.
    if (!HasText && !UseHeaderGlyph && !UseSortGlyph)
        return Layout;
    THeaderContent Content;
    Content.W = Client.Width();
    Content.H = Client.Height();
    // Any bidi mode other than left to right counts as right to left, and the alignment is
    // mirrored to match.
    Content.RightToLeft = FBiDiMode != bdLeftToRight;
    Content.Alignment = Content.RightToLeft ? MirroredAlignment(FAlignment) : FAlignment;
    Content.Layout = FLayout;
    Content.Margin = FMargin;
    Content.Spacing = FSpacing;
    Content.HasText = HasText;
    TCustomImageList* Images = Header()->Images();
    TCustomImageList* Utilities = dtv::UtilityImages();
    // A glyph is placed only if its image list exists, so the sizes of absent parts stay 0.
    Content.UseGlyph = UseHeaderGlyph && Images;
    Content.UseSort = UseSortGlyph && Utilities;
    if (Content.UseGlyph)
        Content.Glyph = TSize{Images->Width(), Images->Height()};
    if (Content.UseSort)
        Content.Sort = TSize{Utilities->Width(), Utilities->Height()};
    if (HasText) {
        SIZE Extent{};
        GetTextExtentPoint32W(DC, FText.c_str(), static_cast<int>(FText.size()), &Extent);
        // The measured caption width gets 2 extra pixels, and the spacing after the caption
        // applies only when there is a caption.
        Content.Text = TSize{Extent.cx + 2, Extent.cy};
        Content.TextSpacing = FSpacing;
    }
    THeaderPlacer Placer(Content, Layout);
    Placer.Place();
    Placer.KeepInsideMargins(Client);
    return Layout;
}
