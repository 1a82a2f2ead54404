#include "Components/DataTreeview/DataTreeHeader.h"

#include <algorithm>
#include <string>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Format.h"

TDataTreeColumn::TDataTreeColumn(TDataTreeColumns* Collection) : FCollection(Collection)
{
    FCollection->InsertItem(this);
    SetPosition(static_cast<TColumnPosition>(FCollection->Count() - 1));
    TBaseDataTree* Owner = Tree();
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

int TDataTreeColumn::Index() const
{
    const auto& Items = FCollection->FItems;
    return static_cast<int>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

void TDataTreeColumn::Changed(bool AllItems)
{
    if (FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

void TDataTreeColumn::SetIndex(int Value)
{
    const int Current = Index();
    Value = std::clamp(Value, 0, FCollection->Count() - 1);
    if (Value == Current)
        return;
    FCollection->IndexChanged(Current, Value);
    auto& Items = FCollection->FItems;
    Items.erase(Items.begin() + Current);
    Items.insert(Items.begin() + Value, this);
    Changed(true);
}

void TDataTreeColumn::SetText(const std::wstring& Value)
{
    if (FText == Value)
        return;
    FText = Value;
    Changed(false);
}

void TDataTreeColumn::SetWidth(int Value)
{
    Value = std::clamp(Value, FMinWidth, std::max(FMinWidth, FMaxWidth));
    if (Value == FWidth)
        return;
    FLastWidth = FWidth;
    TDTHeader* Owner = Header();
    const bool AutoSized = Owner->Options().Contains(hoAutoResize) && Index() == Owner->AutoSizeIndex();
    // The automatically sized column keeps the width the others leave it.
    if (!AutoSized) {
        FWidth = Value;
        FCollection->UpdatePositions();
    }
    if (FCollection->TreeLoading() || FCollection->FUpdateCount > 0)
        return;
    if (Owner->Options().Contains(hoAutoResize))
        FCollection->AdjustAutoSize(Index());
    Tree()->DoColumnResize(Index());
}

void TDataTreeColumn::SetPosition(TColumnPosition Value)
{
    if (FCollection->TreeLoading()) {
        FPosition = Value;
        return;
    }
    Value = std::min(Value, static_cast<TColumnPosition>(FCollection->Count() - 1));
    if (Value == FPosition)
        return;
    FCollection->InitializePositionArray();
    if (FCollection->FUpdateCount > 0)
        return;
    Tree()->CancelEditNode();
    FCollection->MovePosition(Index(), Value);
    Header()->Invalidate(this);
    Tree()->Invalidate();
    Changed(false);
}

void TDataTreeColumn::SetMinWidth(int Value)
{
    Value = std::clamp(Value, 0, FMaxWidth);
    if (Value == FMinWidth)
        return;
    FMinWidth = Value;
    Changed(false);
    SetWidth(FWidth);
}

void TDataTreeColumn::SetMaxWidth(int Value)
{
    Value = std::max(Value, FMinWidth);
    if (Value == FMaxWidth)
        return;
    FMaxWidth = Value;
    Changed(false);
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
    SetBiDiMode(Other->FBiDiMode);
    SetImageIndex(Other->FImageIndex);
    SetLayout(Other->FLayout);
    SetMargin(Other->FMargin);
    SetMaxWidth(Other->FMaxWidth);
    SetMinWidth(Other->FMinWidth);
    SetPosition(Other->FPosition);
    SetSpacing(Other->FSpacing);
    SetStyle(Other->FStyle);
    SetText(Other->FText);
    FHint = Other->FHint;
    SetWidth(Other->FWidth);
    SetAlignment(Other->FAlignment);
    SetColor(Other->FColor);
    FTag = Other->FTag;
    FOptions = Saved;
    SetOptions(Other->FOptions);
    Changed(false);
}

bool TDataTreeColumn::Equals(TDataTreeColumn* Other) const
{
    return Other && FBiDiMode == Other->FBiDiMode && FImageIndex == Other->FImageIndex && FLayout == Other->FLayout &&
           FMargin == Other->FMargin && FMaxWidth == Other->FMaxWidth && FMinWidth == Other->FMinWidth &&
           FPosition == Other->FPosition && FSpacing == Other->FSpacing && FStyle == Other->FStyle &&
           FText == Other->FText && FHint == Other->FHint && FWidth == Other->FWidth &&
           FAlignment == Other->FAlignment && FColor == Other->FColor && FTag == Other->FTag &&
           FOptions == Other->FOptions;
}

std::string TDataTreeColumn::GetDisplayName() const
{
    if (std::all_of(FText.begin(), FText.end(), [](wchar_t C) { return static_cast<uint32_t>(C) <= 0xFF; }))
        return WideToAnsi(FText);
    return Format("Column %d", {Index()});
}

TRect TDataTreeColumn::GetRect() const
{
    const TRect Header = Tree()->HeaderRect();
    return {Header.Left + FLeft, Header.Top, Header.Left + FLeft + FWidth, Header.Bottom};
}

void TDataTreeColumn::ComputeHeaderLayout(HDC DC, const TRect& Client, bool UseHeaderGlyph, bool UseSortGlyph,
                                          TPoint& HeaderGlyphPos, TPoint& SortGlyphPos, TRect& TextBounds)
{
    using enum TDTHeaderColumnLayout;
    const bool HasText = !FText.empty();
    if (!HasText && !UseHeaderGlyph && !UseSortGlyph)
        return;
    const bool RightToLeft = FBiDiMode != bdLeftToRight;
    const TAlignment Alignment = RightToLeft ? MirroredAlignment(FAlignment) : FAlignment;
    const int W = Client.Width();
    const int H = Client.Height();
    TCustomImageList* Images = Header()->Images();
    TCustomImageList* Utilities = dtv::UtilityImages();
    UseHeaderGlyph = UseHeaderGlyph && Images;
    UseSortGlyph = UseSortGlyph && Utilities;
    const TSize Glyph = UseHeaderGlyph ? TSize{Images->Width(), Images->Height()} : TSize{0, 0};
    const TSize Sort = UseSortGlyph ? TSize{Utilities->Width(), Utilities->Height()} : TSize{0, 0};
    if (UseSortGlyph)
        SortGlyphPos.Y = (H - Sort.cy) / 2;
    TSize Text{0, 0};
    int TextSpacing = 0;
    if (HasText) {
        SIZE Extent{};
        GetTextExtentPoint32W(DC, FText.c_str(), static_cast<int>(FText.size()), &Extent);
        Text = TSize{Extent.cx + 2, Extent.cy};
        TextBounds = TRect{0, 0, Text.cx, Text.cy};
        TextSpacing = FSpacing;
    }
    const bool SideBySide = FLayout == blGlyphLeft || FLayout == blGlyphRight || !UseHeaderGlyph;
    int TextX = 0;
    int TextY = 0;
    int MinLeft = 0;
    int MaxRight = 0;
    if (!HasText && !UseHeaderGlyph) {
        SortGlyphPos = TPoint{(W - Sort.cx) / 2, (H - Sort.cy) / 2};
    } else {
        if (SideBySide) {
            HeaderGlyphPos.Y = (H - Glyph.cy) / 2;
            TextY = (H - Text.cy) / 2;
        } else if (FLayout == blGlyphTop) {
            HeaderGlyphPos.Y = (H - Glyph.cy - Text.cy - TextSpacing) / 2;
            TextY = HeaderGlyphPos.Y + Glyph.cy + TextSpacing;
        } else {
            TextY = (H - Glyph.cy - Text.cy - TextSpacing) / 2;
            HeaderGlyphPos.Y = TextY + Text.cy + TextSpacing;
        }
        switch (Alignment) {
        case taLeftJustify:
            MinLeft = FMargin;
            if (RightToLeft && UseSortGlyph) {
                SortGlyphPos.X = MinLeft;
                MinLeft += Sort.cx + FSpacing;
            }
            if (SideBySide) {
                if (UseHeaderGlyph && FLayout == blGlyphLeft) {
                    HeaderGlyphPos.X = MinLeft;
                    MinLeft += Glyph.cx + FSpacing;
                }
                TextX = MinLeft;
                MaxRight = TextX + Text.cx + TextSpacing;
                if (UseHeaderGlyph && FLayout == blGlyphRight) {
                    HeaderGlyphPos.X = MaxRight;
                    MaxRight += Glyph.cx + FSpacing;
                }
            } else {
                TextX = MinLeft;
                HeaderGlyphPos.X = std::max((W - Glyph.cx) / 2, MinLeft);
                MaxRight = std::max(HeaderGlyphPos.X + Glyph.cx + FSpacing, TextX + Text.cx + TextSpacing);
            }
            if (!RightToLeft && UseSortGlyph)
                SortGlyphPos.X = MaxRight;
            break;
        case taCenter:
            if (SideBySide) {
                int X = (W - Glyph.cx - TextSpacing - Text.cx) / 2;
                if (UseHeaderGlyph && FLayout == blGlyphLeft) {
                    HeaderGlyphPos.X = X;
                    X += Glyph.cx + TextSpacing;
                }
                TextX = X;
                if (UseHeaderGlyph && FLayout == blGlyphRight)
                    HeaderGlyphPos.X = TextX + Text.cx + TextSpacing;
            } else {
                HeaderGlyphPos.X = (W - Glyph.cx) / 2;
                TextX = (W - Text.cx) / 2 - (UseSortGlyph ? Sort.cx / 2 : 0);
            }
            MinLeft = TextX;
            MaxRight = TextX + Text.cx;
            if (UseHeaderGlyph) {
                MinLeft = std::min(MinLeft, HeaderGlyphPos.X);
                MaxRight = std::max(MaxRight, HeaderGlyphPos.X + Glyph.cx);
            }
            if (UseSortGlyph)
                SortGlyphPos.X = RightToLeft ? MinLeft - FSpacing - Sort.cx : MaxRight + FSpacing;
            break;
        case taRightJustify:
            MaxRight = W - FMargin;
            if (!RightToLeft && UseSortGlyph) {
                SortGlyphPos.X = MaxRight - Sort.cx;
                MaxRight -= Sort.cx + FSpacing;
            }
            if (SideBySide) {
                if (UseHeaderGlyph && FLayout == blGlyphRight) {
                    HeaderGlyphPos.X = MaxRight - Glyph.cx;
                    MaxRight -= Glyph.cx + FSpacing;
                }
                TextX = MaxRight - Text.cx;
                MinLeft = TextX - TextSpacing;
                if (UseHeaderGlyph && FLayout == blGlyphLeft) {
                    HeaderGlyphPos.X = MinLeft - Glyph.cx;
                    MinLeft -= Glyph.cx + FSpacing;
                }
            } else {
                TextX = MaxRight - Text.cx;
                HeaderGlyphPos.X = (W - Glyph.cx) / 2;
                if (HeaderGlyphPos.X + Glyph.cx + FSpacing > MaxRight)
                    HeaderGlyphPos.X = MaxRight - Glyph.cx - FSpacing;
                MinLeft = std::min(HeaderGlyphPos.X - FSpacing, TextX - TextSpacing);
            }
            if (RightToLeft && UseSortGlyph)
                SortGlyphPos.X = MinLeft - Sort.cx;
            break;
        }
    }

    // Everything is kept inside the button's margins; the text gives way first.
    MinLeft = FMargin;
    MaxRight = W - FMargin;
    if (UseSortGlyph) {
        if (!RightToLeft) {
            if (SortGlyphPos.X + Sort.cx > MaxRight)
                SortGlyphPos.X = MaxRight - Sort.cx;
            MaxRight = SortGlyphPos.X - FSpacing;
        }
        if (SortGlyphPos.X < MinLeft)
            SortGlyphPos.X = MinLeft;
        if (RightToLeft)
            MinLeft = SortGlyphPos.X + Sort.cx + FSpacing;
        SortGlyphPos = TPoint{SortGlyphPos.X + Client.Left, SortGlyphPos.Y + Client.Top};
    }
    if (UseHeaderGlyph) {
        if (HeaderGlyphPos.X + Glyph.cx > MaxRight)
            HeaderGlyphPos.X = MaxRight - Glyph.cx;
        if (FLayout == blGlyphRight)
            MaxRight = HeaderGlyphPos.X - FSpacing;
        if (HeaderGlyphPos.X < MinLeft)
            HeaderGlyphPos.X = MinLeft;
        if (FLayout == blGlyphLeft)
            MinLeft = HeaderGlyphPos.X + Glyph.cx + FSpacing;
        HeaderGlyphPos = TPoint{HeaderGlyphPos.X + Client.Left, HeaderGlyphPos.Y + Client.Top};
    }
    if (HasText) {
        TextX = std::max(TextX, MinLeft);
        TextBounds = TRect{TextX, TextY, TextX + Text.cx, TextY + Text.cy};
        TextBounds.Right = std::min(TextBounds.Right, MaxRight);
        OffsetRect(TextBounds, Client.Left, Client.Top);
    }
}
