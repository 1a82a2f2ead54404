#include "Components/DataTreeview/DataTreeHeader.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/ByteOrder.h"
#include "platform/Format.h"
#include "platform/Numbers.h"

namespace {

// Byte layout of the header stream and its column block: 32-bit little-endian values,
// texts as a length followed by the characters.
namespace headerstream {
constexpr int32_t Marker = -1;
constexpr int32_t Version = 3;
// Fields every column record holds: text and hint lengths and ten settings.
constexpr int64_t MinimumRecordSize = 12 * 4;

int32_t ReadInt(TStream* Stream)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    return static_cast<int32_t>(ReadLE32(Bytes));
}

void WriteInt(TStream* Stream, int32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, static_cast<uint32_t>(Value));
    Stream->WriteBuffer(Bytes, 4);
}

int64_t Remaining(TStream* Stream)
{
    return Stream->Size() - Stream->Position();
}

[[noreturn]] void WrongFormat()
{
    RaiseTreeError(L"Unable to load tree structure, the format is wrong.", dtv::hcWrongStreamFormat);
}

[[noreturn]] void NotEnoughData()
{
    RaiseTreeError(L"Unable to load tree structure, not enough data available.", dtv::hcStreamTooSmall);
}

// A length read from the stream that must leave room for Length units of UnitSize bytes.
int32_t ReadLength(TStream* Stream, int64_t UnitSize)
{
    const int32_t Length = ReadInt(Stream);
    if (Length < 0)
        WrongFormat();
    if (Length * UnitSize > Remaining(Stream))
        NotEnoughData();
    return Length;
}

std::wstring ReadWide(TStream* Stream)
{
    const int32_t Length = ReadLength(Stream, 2);
    std::wstring Text(static_cast<size_t>(Length), L'\0');
    for (wchar_t& C : Text) {
        uint8_t Bytes[2];
        Stream->ReadBuffer(Bytes, 2);
        C = static_cast<wchar_t>(ReadLE16(Bytes));
    }
    return Text;
}

void WriteWide(TStream* Stream, const std::wstring& Text)
{
    WriteInt(Stream, static_cast<int32_t>(Text.size()));
    for (wchar_t C : Text) {
        uint8_t Bytes[2];
        WriteLE16(Bytes, 0, static_cast<uint16_t>(C));
        Stream->WriteBuffer(Bytes, 2);
    }
}

// An enumeration value stored in the low byte (or the whole value) of a field.
template <class E>
E ReadEnum(int32_t Value, E Last)
{
    if (Value < 0 || Value > static_cast<int32_t>(Last))
        WrongFormat();
    return static_cast<E>(Value);
}

// Column options of older streams: version 2 had no coAutoSpring; before it there was no
// coParentColor either, and the later options sat one bit lower.
TDTColumnOptions ConvertColumnOptions(int32_t Stored, int Version)
{
    const uint32_t Bits = static_cast<uint32_t>(Stored);
    if (Version >= 3)
        return TDTColumnOptions::FromBits(Bits & 0xFFFF);
    if (Version == 2)
        return TDTColumnOptions::FromBits(Bits & 0xFF);
    return TDTColumnOptions::FromBits((Bits & 0x0F) | ((Bits & 0x70) << 1));
}

// One column record as read, applied to a column only once it is complete.
struct TColumnRecord {
    std::wstring Text;
    std::wstring Hint;
    int32_t Width = 0;
    int32_t MinWidth = 0;
    int32_t MaxWidth = 0;
    TDataTreeColumnStyle Style = nsText;
    int32_t ImageIndex = 0;
    TDTHeaderColumnLayout Layout = blGlyphLeft;
    int32_t Margin = 0;
    int32_t Spacing = 0;
    TBiDiMode BiDiMode = bdLeftToRight;
    TDTColumnOptions Options;
    int32_t Tag = 0;
    TAlignment Alignment = taLeftJustify;
    TColor Color = clWindow;
};

TColumnRecord ReadColumnRecord(TStream* Stream, int Version)
{
    TColumnRecord R;
    R.Text = ReadWide(Stream);
    R.Hint = ReadWide(Stream);
    R.Width = ReadInt(Stream);
    R.MinWidth = ReadInt(Stream);
    R.MaxWidth = ReadInt(Stream);
    R.Style = ReadEnum(ReadInt(Stream) & 0xFF, nsOwnerDraw);
    R.ImageIndex = ReadInt(Stream);
    R.Layout = ReadEnum(ReadInt(Stream) & 0xFF, blGlyphBottom);
    R.Margin = ReadInt(Stream);
    R.Spacing = ReadInt(Stream);
    R.BiDiMode = ReadEnum(ReadInt(Stream) & 0xFF, bdRightToLeftReadingOnly);
    R.Options = ConvertColumnOptions(ReadInt(Stream), Version);
    if (Version > 0) {
        R.Tag = ReadInt(Stream);
        R.Alignment = ReadEnum(ReadInt(Stream) & 0xFF, taCenter);
    }
    if (Version > 1)
        R.Color = ReadInt(Stream);
    return R;
}

// The fields a column record of Version holds beyond the minimum.
int64_t RecordSize(int Version)
{
    return headerstream::MinimumRecordSize + (Version > 0 ? 8 : 0) + (Version > 1 ? 4 : 0);
}

bool IsPermutation(const std::vector<TColumnIndex>& Entries)
{
    std::vector<bool> Seen(Entries.size(), false);
    for (TColumnIndex Entry : Entries) {
        if (Entry < 0 || static_cast<size_t>(Entry) >= Entries.size() || Seen[Entry])
            return false;
        Seen[Entry] = true;
    }
    return true;
}

}

constexpr THeaderStates MouseStates{hsDragging, hsDragPending, hsTracking, hsTrackPending};

TPoint MessagePoint(const TMessage& Message)
{
    return {static_cast<int16_t>(Message.LParam & 0xFFFF), static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF)};
}

// The offset of the client origin in the tree's window coordinates.
TPoint ClientOffset(TBaseDataTree* Tree)
{
    RECT Window{};
    GetWindowRect(Tree->Handle(), &Window);
    const TPoint Origin = Tree->ClientOrigin();
    return {Origin.X - Window.left, Origin.Y - Window.top};
}

}

// --- TDataTreeColumn ---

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
    return Other && FBiDiMode == Other->FBiDiMode && FImageIndex == Other->FImageIndex &&
           FLayout == Other->FLayout && FMargin == Other->FMargin && FMaxWidth == Other->FMaxWidth &&
           FMinWidth == Other->FMinWidth && FPosition == Other->FPosition && FSpacing == Other->FSpacing &&
           FStyle == Other->FStyle && FText == Other->FText && FHint == Other->FHint && FWidth == Other->FWidth &&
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

// --- TDataTreeColumns ---

TDataTreeColumns::TDataTreeColumns(TDTHeader* AHeader)
    : FHeader(AHeader), FHeaderBitmap(New<TBitmap>())
{
    FHeaderBitmap->SetPixelFormat(pf32bit);
}

TDataTreeColumns::~TDataTreeColumns()
{
    Clear();
}

TBaseDataTree* TDataTreeColumns::Tree() const
{
    return FHeader->Tree();
}

bool TDataTreeColumns::TreeLoading() const
{
    return Tree()->IsLoading();
}

TDataTreeColumn* TDataTreeColumns::Items(int Index) const
{
    if (FItems.empty())
        return nullptr;
    return FItems[std::clamp(Index, 0, Count() - 1)];
}

TDataTreeColumn* TDataTreeColumns::Add()
{
    return Tree()->GetColumnClass()(this);
}

void TDataTreeColumns::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    FItems[Index]->Free();
}

void TDataTreeColumns::Clear()
{
    FClearing = true;
    try {
        FHoverIndex = FDownIndex = FTrackIndex = FClickIndex = NoColumn;
        if (!FHeader->FStates.Contains(hsLoading)) {
            FHeader->FAutoSizeIndex = NoColumn;
            FHeader->FMainColumn = NoColumn;
            FHeader->FSortColumn = NoColumn;
        }
        if (!FItems.empty())
            Updating(this, [&] {
                while (!FItems.empty())
                    FItems.back()->Free();
            });
    } catch (...) {
        FClearing = false;
        throw;
    }
    FClearing = false;
}

void TDataTreeColumns::BeginUpdate()
{
    ++FUpdateCount;
}

void TDataTreeColumns::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

void TDataTreeColumns::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TDataTreeColumns::InsertItem(TDataTreeColumn* Item)
{
    FItems.push_back(Item);
    Changed();
}

void TDataTreeColumns::RemoveItem(TDataTreeColumn* Item)
{
    if (!FClearing)
        ColumnDestroying(Item);
    FItems.erase(std::find(FItems.begin(), FItems.end(), Item));
    Changed();
}

void TDataTreeColumns::ColumnDestroying(TDataTreeColumn* Item)
{
    const TColumnIndex Index = Item->Index();
    IndexChanged(Index, -1);
    const auto Adjust = [Index](TColumnIndex& Column) {
        if (Column == Index)
            Column = NoColumn;
        else if (Column > Index)
            --Column;
    };
    Adjust(FHoverIndex);
    Adjust(FDownIndex);
    Adjust(FTrackIndex);
    Adjust(FClickIndex);
    Adjust(FHeader->FAutoSizeIndex);
    Adjust(FHeader->FSortColumn);
    // The first remaining column takes over the tree lines of a deleted main column.
    const bool WasMain = FHeader->FMainColumn == Index;
    Adjust(FHeader->FMainColumn);
    if (WasMain && Count() > 1)
        FHeader->FMainColumn = 0;
}

void TDataTreeColumns::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TDataTreeColumns*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    Updating(this, [&] {
        Clear();
        for (TDataTreeColumn* Item : Other->FItems)
            Add()->Assign(Item);
    });
    if (Other->FPositionToIndex.size() == FItems.size()) {
        FPositionToIndex = Other->FPositionToIndex;
        UpdatePositions(true);
    }
}

bool TDataTreeColumns::Equals(TDataTreeColumns* Other) const
{
    if (!Other || Other->Count() != Count() || Other->FPositionToIndex != FPositionToIndex)
        return false;
    for (int I = 0; I < Count(); ++I)
        if (!FItems[I]->Equals(Other->FItems[I]))
            return false;
    return true;
}

void TDataTreeColumns::Update(TDataTreeColumn* Item)
{
    InitializePositionArray();
    if (TreeLoading())
        FNeedPositionsFix = true;
    else
        UpdatePositions();
    if (Count() > 0 && FHeader->FMainColumn < 0)
        FHeader->FMainColumn = 0;
    if (TreeLoading() || FHeader->FStates.Contains(hsLoading))
        return;
    if (FHeader->Options().Contains(hoAutoResize))
        AdjustAutoSize(InvalidColumn);
    if (Item) {
        FHeader->Invalidate(Item);
    } else if (Tree()->HandleAllocated()) {
        Tree()->UpdateHorizontalScrollBar(false);
        FHeader->Invalidate(nullptr);
        Tree()->Invalidate();
    }
}

void TDataTreeColumns::InitializePositionArray()
{
    const size_t Wanted = FItems.size();
    if (FPositionToIndex.size() == Wanted)
        return;
    if (FPositionToIndex.size() < Wanted) {
        for (size_t P = FPositionToIndex.size(); P < Wanted; ++P)
            FPositionToIndex.push_back(static_cast<TColumnIndex>(P));
        return;
    }
    // Columns left without the position table knowing: keep the order of those remaining.
    std::erase_if(FPositionToIndex, [Wanted](TColumnIndex Entry) { return static_cast<size_t>(Entry) >= Wanted; });
}

void TDataTreeColumns::UpdatePositions(bool Force)
{
    if (FNeedPositionsFix || (!Force && FUpdateCount > 0))
        return;
    int Left = 0;
    for (size_t P = 0; P < FPositionToIndex.size(); ++P) {
        TDataTreeColumn* Column = FItems[FPositionToIndex[P]];
        Column->FPosition = static_cast<TColumnPosition>(P);
        Column->FLeft = Left;
        if (Column->FOptions.Contains(coVisible))
            Left += Column->FWidth;
    }
}

void TDataTreeColumns::FixPositions()
{
    // Positions stored while loading may repeat or reach past the last column; ordering
    // the columns by them (the index breaking ties) always gives a valid table, and the
    // table they describe when they are valid.
    std::vector<TColumnIndex> Order(FItems.size());
    std::iota(Order.begin(), Order.end(), 0);
    std::stable_sort(Order.begin(), Order.end(),
                     [this](TColumnIndex A, TColumnIndex B) { return FItems[A]->FPosition < FItems[B]->FPosition; });
    FPositionToIndex = std::move(Order);
    FNeedPositionsFix = false;
    UpdatePositions(true);
}

void TDataTreeColumns::MovePosition(TColumnIndex Column, TColumnPosition NewPosition)
{
    if (!IsValidColumn(Column) || NewPosition >= FPositionToIndex.size())
        return;
    const auto Old = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), Column);
    if (Old == FPositionToIndex.end())
        return;
    const auto New = FPositionToIndex.begin() + NewPosition;
    if (Old < New)
        std::rotate(Old, Old + 1, New + 1);
    else
        std::rotate(New, Old, Old + 1);
}

void TDataTreeColumns::IndexChanged(int OldIndex, int NewIndex)
{
    if (NewIndex == -1) {
        std::erase(FPositionToIndex, OldIndex);
        for (TColumnIndex& Entry : FPositionToIndex)
            if (Entry > OldIndex)
                --Entry;
        return;
    }
    for (TColumnIndex& Entry : FPositionToIndex) {
        if (Entry == OldIndex)
            Entry = NewIndex;
        else if (OldIndex < NewIndex && Entry > OldIndex && Entry <= NewIndex)
            --Entry;
        else if (OldIndex > NewIndex && Entry >= NewIndex && Entry < OldIndex)
            ++Entry;
    }
}

TColumnIndex TDataTreeColumns::GetColumnAndBounds(PDataNode, TPoint P, int& Left, int& Right, bool Relative)
{
    Left = Relative ? Tree()->OffsetX() : 0;
    Right = Left;
    for (TColumnIndex Index : FPositionToIndex) {
        TDataTreeColumn* Column = FItems[Index];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        Right = Left + Column->FWidth;
        if (P.X < Right)
            return Index;
        Left = Right;
    }
    return InvalidColumn;
}

void TDataTreeColumns::GetColumnBounds(PDataNode, TColumnIndex Column, int& Left, int& Right)
{
    if (Column == NoColumn) {
        Left = 0;
        Right = Tree()->ClientWidth();
        return;
    }
    TDataTreeColumn* Item = Items(Column);
    if (!Item) {
        Left = Right = 0;
        return;
    }
    Left = Item->FLeft + Tree()->OffsetX();
    Right = Left + Item->FWidth;
}

TColumnIndex TDataTreeColumns::ColumnFromPosition(TPoint P, bool Relative)
{
    if (P.X < 0 || P.Y < 0 || P.Y > Tree()->Height())
        return InvalidColumn;
    int Sum = Relative ? Tree()->OffsetX() : 0;
    for (TColumnIndex Index : FPositionToIndex) {
        TDataTreeColumn* Column = FItems[Index];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        Sum += Column->FWidth;
        if (P.X < Sum)
            return Index;
    }
    return InvalidColumn;
}

TColumnIndex TDataTreeColumns::ColumnFromPosition(TColumnPosition PositionIndex)
{
    if (PositionIndex < FPositionToIndex.size())
        return FPositionToIndex[PositionIndex];
    return NoColumn;
}

void TDataTreeColumns::PaintHeader(HDC DC, const TRect& R, int HOffset, int)
{
    TBaseDataTree* Owner = Tree();
    const TRect HeaderRect = Owner->HeaderRect();
    const int BitmapWidth = std::max(R.Width(), HeaderRect.Right);
    const int BitmapHeight = std::max(R.Bottom, HeaderRect.Bottom);
    if (BitmapWidth <= 0 || BitmapHeight <= 0 || R.Left >= R.Right || R.Top >= R.Bottom)
        return;
    FHeaderBitmap->SetSize(BitmapWidth, BitmapHeight);
    TCanvas* Canvas = FHeaderBitmap->Canvas();
    Canvas->Font()->Assign(FHeader->Font());
    HDC BitmapDC = Canvas->Handle();
    // Captions are measured and drawn on the context directly: it needs the font now.
    SelectObject(BitmapDC, Canvas->Font()->Handle());

    const bool OwnerDraw =
        FHeader->FOptions.Contains(hoOwnerDraw) && !Owner->ComponentState().Contains(csDesigning);
    const bool AdvancedOwnerDraw = OwnerDraw && Owner->OnAdvancedHeaderDraw && Owner->OnHeaderDrawQueryElements;
    const bool PlainOwnerDraw = OwnerDraw && Owner->OnHeaderDraw && !AdvancedOwnerDraw;
    const bool Themed = Owner->HasState(tsUseThemes);
    // Right to left, the vertical scroll bar stands left of the buttons.
    if (Owner->BiDiMode() != bdLeftToRight && Owner->ClientHeight() < Owner->RangeY())
        HOffset += GetSystemMetrics(SM_CXVSCROLL);

    THeaderPaintInfo PaintInfo;
    PaintInfo.TargetCanvas = Canvas;
    PaintInfo.PaintRectangle = R;
    THeaderPaintElements Elements;
    if (AdvancedOwnerDraw)
        Owner->DoHeaderDrawQueryElements(PaintInfo, Elements);
    if (AdvancedOwnerDraw && Elements.Contains(hpeBackground)) {
        Owner->DoAdvancedHeaderDraw(PaintInfo, THeaderPaintElements{hpeBackground});
    } else if (HTHEME Theme = Themed ? OpenThemeData(Owner->Handle(), L"HEADER") : nullptr) {
        const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
        DrawThemeBackground(Theme, BitmapDC, HP_HEADERITEMRIGHT, HIS_NORMAL, &Area, nullptr);
        CloseThemeData(Theme);
    } else if (FHeader->FStyle == hsXPStyle) {
        DrawXPButton(BitmapDC, HeaderRect, false, false, false);
    } else {
        Canvas->Brush()->SetColor(FHeader->FBackground);
        Canvas->FillRect(R);
    }

    const bool RightBorderAlways = FHeader->FStyle == hsThickButtons || !FHeader->FOptions.Contains(hoAutoResize) ||
                                   Owner->BevelKind() == bkNone;
    const TColumnIndex LastPosition = static_cast<TColumnIndex>(FPositionToIndex.size()) - 1;
    int Run = R.Left + HOffset;
    for (TColumnIndex Index : FPositionToIndex) {
        TDataTreeColumn* Column = FItems[Index];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        const TRect Button{Run, R.Top, Run + Column->FWidth, R.Bottom};
        Run = Button.Right;
        if (Button.Right <= R.Left)
            continue;
        if (Button.Left >= R.Right)
            break;
        PaintInfo = THeaderPaintInfo{};
        PaintInfo.TargetCanvas = Canvas;
        PaintInfo.Column = Column;
        PaintInfo.PaintRectangle = Button;
        PaintInfo.IsHoverIndex =
            Index == FHoverIndex && FHeader->FOptions.Contains(hoHotTrack) && Column->FOptions.Contains(coEnabled);
        PaintInfo.IsDownIndex = Index == FDownIndex;
        if (Column->FOptions.Contains(coShowDropMark) && Index == FDropTarget && Index != FDragIndex)
            PaintInfo.DropMark = FDropBefore ? dmmLeft : dmmRight;
        PaintInfo.IsEnabled = Column->FOptions.Contains(coEnabled) && Owner->Enabled();
        PaintInfo.ShowHeaderGlyph =
            FHeader->FOptions.Contains(hoShowImages) && FHeader->FImages && Column->FImageIndex > -1;
        PaintInfo.ShowSortGlyph = Index == FHeader->FSortColumn && FHeader->FOptions.Contains(hoShowSortGlyphs);
        PaintInfo.ShowRightBorder = RightBorderAlways || static_cast<TColumnIndex>(Column->FPosition) != LastPosition;
        const bool OwnerDrawnColumn = Column->FStyle == nsOwnerDraw && PlainOwnerDraw;

        Elements = THeaderPaintElements{};
        if (!OwnerDrawnColumn) {
            if (AdvancedOwnerDraw)
                Owner->DoHeaderDrawQueryElements(PaintInfo, Elements);
            if (AdvancedOwnerDraw && Elements.Contains(hpeBackground))
                Owner->DoAdvancedHeaderDraw(PaintInfo, THeaderPaintElements{hpeBackground});
            else
                PaintButtonBackground(BitmapDC, PaintInfo, Themed);
        }

        const TRect Clip{std::max(Button.Left, R.Left), std::max(Button.Top, R.Top), std::min(Button.Right, R.Right),
                         std::min(Button.Bottom, R.Bottom)};
        HRGN ClipRegion = CreateRectRgn(Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
        SelectClipRgn(BitmapDC, ClipRegion);
        DeleteObject(ClipRegion);
        PaintInfo.PaintRectangle = Button;
        try {
            if (OwnerDrawnColumn)
                Owner->DoHeaderDraw(Canvas, Column, Button, PaintInfo.IsHoverIndex, PaintInfo.IsDownIndex,
                                    PaintInfo.DropMark);
            else
                PaintButtonContent(Canvas, PaintInfo, Elements - THeaderPaintElements{hpeBackground}, Themed);
        } catch (...) {
            SelectClipRgn(Canvas->Handle(), nullptr);
            throw;
        }
        BitmapDC = Canvas->Handle();
        SelectClipRgn(BitmapDC, nullptr);
    }
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), BitmapDC, R.Left, R.Top, SRCCOPY);
}

void TDataTreeColumns::PaintButtonBackground(HDC DC, const THeaderPaintInfo& PaintInfo, bool Themed)
{
    const TRect& Button = PaintInfo.PaintRectangle;
    if (HTHEME Theme = Themed ? OpenThemeData(Tree()->Handle(), L"HEADER") : nullptr) {
        const int State = PaintInfo.IsDownIndex ? HIS_PRESSED : PaintInfo.IsHoverIndex ? HIS_HOT : HIS_NORMAL;
        const RECT Area{Button.Left, Button.Top, Button.Right, Button.Bottom};
        DrawThemeBackground(Theme, DC, HP_HEADERITEM, State, &Area, nullptr);
        CloseThemeData(Theme);
        return;
    }
    if (FHeader->FStyle == hsXPStyle) {
        DrawXPButton(DC, Button, PaintInfo.ShowRightBorder, PaintInfo.IsDownIndex, PaintInfo.IsHoverIndex);
        return;
    }
    UINT Edge = 0;
    UINT Flags = 0;
    const TDTColumnOptions Options = PaintInfo.Column->FOptions;
    const bool PlateHot = FHeader->FStyle == hsPlates && PaintInfo.IsHoverIndex &&
                          Options.ContainsAll({coAllowClick, coEnabled});
    switch (FHeader->FStyle) {
    case hsThickButtons:
        Edge = EDGE_RAISED;
        Flags = PaintInfo.IsDownIndex ? BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST | BF_FLAT
                                      : BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_SOFT | BF_ADJUST;
        break;
    case hsFlatButtons:
        Edge = PaintInfo.IsDownIndex ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
        Flags = PaintInfo.IsDownIndex ? BF_RECT | BF_MIDDLE | BF_ADJUST
                                      : BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST;
        break;
    default:
        if (PaintInfo.IsDownIndex) {
            Edge = BDR_SUNKENOUTER;
            Flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
        } else if (PlateHot) {
            Edge = BDR_RAISEDINNER;
            Flags = BF_LEFT | BF_TOP | BF_BOTTOM | BF_MIDDLE | BF_ADJUST;
        } else {
            Edge = BDR_RAISEDINNER;
            Flags = BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST;
        }
        break;
    }
    if (!PaintInfo.IsDownIndex && !PlateHot && PaintInfo.ShowRightBorder)
        Flags |= BF_RIGHT;
    RECT Area{Button.Left, Button.Top, Button.Right, Button.Bottom};
    DrawEdge(DC, &Area, Edge, Flags);
}

void TDataTreeColumns::PaintButtonContent(TCanvas* Canvas, THeaderPaintInfo& PaintInfo, THeaderPaintElements Wanted,
                                          bool Themed)
{
    TDataTreeColumn* Column = PaintInfo.Column;
    const bool RightToLeft = Column->FBiDiMode != bdLeftToRight;
    InflateRect(PaintInfo.PaintRectangle, -2, -2);
    UINT Format = DT_LEFT | DT_TOP | DT_NOPREFIX;
    if (RightToLeft)
        Format |= DT_RTLREADING;
    Column->ComputeHeaderLayout(Canvas->Handle(), PaintInfo.PaintRectangle, PaintInfo.ShowHeaderGlyph,
                                PaintInfo.ShowSortGlyph, PaintInfo.GlyphPos, PaintInfo.SortGlyphPos,
                                PaintInfo.TextRectangle);
    if (PaintInfo.IsDownIndex) {
        PaintInfo.GlyphPos = TPoint{PaintInfo.GlyphPos.X + 1, PaintInfo.GlyphPos.Y + 1};
        PaintInfo.SortGlyphPos = TPoint{PaintInfo.SortGlyphPos.X + 1, PaintInfo.SortGlyphPos.Y + 1};
        OffsetRect(PaintInfo.TextRectangle, 1, 1);
    }
    TCustomImageList* Utilities = dtv::UtilityImages();
    TCustomImageList* Images = FHeader->FImages;
    if (PaintInfo.ShowHeaderGlyph && !Wanted.Contains(hpeHeaderGlyph)) {
        const bool Clear = !PaintInfo.ShowSortGlyph || RightToLeft ||
                           PaintInfo.GlyphPos.X + Images->Width() <= PaintInfo.SortGlyphPos.X;
        if (Clear)
            Images->Draw(Canvas, PaintInfo.GlyphPos.X, PaintInfo.GlyphPos.Y, Column->FImageIndex, PaintInfo.IsEnabled);
    }
    if (!Column->FText.empty() && !Wanted.Contains(hpeText))
        DrawButtonText(Canvas->Handle(), Column->FText, PaintInfo.TextRectangle, PaintInfo.IsEnabled,
                       PaintInfo.IsHoverIndex && FHeader->FOptions.Contains(hoHotTrack) && !Themed, Format);
    if (PaintInfo.ShowSortGlyph && !Wanted.Contains(hpeSortGlyph) && Utilities) {
        const int Glyph = FHeader->FSortDirection == sdAscending ? (Themed ? 5 : 3) : (Themed ? 4 : 2);
        Utilities->Draw(Canvas, PaintInfo.SortGlyphPos.X, PaintInfo.SortGlyphPos.Y, Glyph);
    }
    if (PaintInfo.DropMark != dmmNone && !Wanted.Contains(hpeDropMark) && Utilities) {
        const TRect& P = PaintInfo.PaintRectangle;
        const int Y = (P.Top + P.Bottom - Utilities->Height()) / 2;
        if (PaintInfo.DropMark == dmmLeft)
            Utilities->Draw(Canvas, P.Left, Y, 0);
        else
            Utilities->Draw(Canvas, P.Right - 16, Y, 1);
    }
    if (Wanted.Empty())
        return;
    // The application may change the canvas; what it changes does not reach later buttons.
    std::unique_ptr<TFont, TObjectDeleter> Font(New<TFont>());
    std::unique_ptr<TPen, TObjectDeleter> Pen(New<TPen>());
    std::unique_ptr<TBrush, TObjectDeleter> Brush(New<TBrush>());
    Font->Assign(Canvas->Font());
    Pen->Assign(Canvas->Pen());
    Brush->Assign(Canvas->Brush());
    Tree()->DoAdvancedHeaderDraw(PaintInfo, Wanted);
    Canvas->Font()->Assign(Font.get());
    Canvas->Pen()->Assign(Pen.get());
    Canvas->Brush()->Assign(Brush.get());
}

void TDataTreeColumns::DrawButtonText(HDC DC, const std::wstring& Caption, const TRect& Bounds, bool Enabled,
                                      bool Hot, UINT DrawFormat)
{
    std::wstring Text = Caption;
    SIZE Size{};
    GetTextExtentPoint32W(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Size);
    if (Size.cx > Bounds.Width())
        Text = ShortenWideText(DC, Caption, Bounds.Width(), (DrawFormat & DT_RTLREADING) != 0, 0);
    const int OldMode = SetBkMode(DC, TRANSPARENT);
    RECT R{Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom};
    if (Enabled) {
        const TColor Color = Hot ? Tree()->Colors()->HeaderHotColor() : FHeader->FFont->Color();
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Color)));
        DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DrawFormat);
    } else {
        OffsetRect(&R, 1, 1);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
        DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DrawFormat);
        OffsetRect(&R, -1, -1);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
        DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DrawFormat);
    }
    SetBkMode(DC, OldMode);
}

void TDataTreeColumns::DrawXPButton(HDC DC, const TRect& Button, bool DrawSplitter, bool Down, bool Hover)
{
    std::unique_ptr<TCanvas, TObjectDeleter> Canvas(New<TCanvas>());
    Canvas->SetHandle(DC);
    const int L = Button.Left;
    const int T = Button.Top;
    const int R = Button.Right;
    const int B = Button.Bottom;
    auto Line = [&](std::initializer_list<TPoint> Points, TColor Color) {
        Canvas->Pen()->SetColor(Color);
        Canvas->Polyline(std::vector<TPoint>(Points));
    };
    Canvas->Brush()->SetColor(Down ? RGB(222, 223, 216) : Hover ? RGB(250, 248, 243) : RGB(235, 234, 219));
    Canvas->FillRect(Button);
    if (Down) {
        Line({{L, T}, {L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}}, RGB(165, 165, 151));
        Line({{L + 1, B - 2}, {L + 1, T}, {R - 1, T}}, RGB(193, 194, 184));
        Line({{L + 2, B - 2}, {L + 2, T + 1}, {R - 1, T + 1}}, RGB(208, 209, 201));
    } else if (Hover) {
        TCustomImageList* Utilities = dtv::UtilityImages();
        if (Utilities) {
            const int Y = B - 3;
            if (R - L > 32) {
                Utilities->Draw(Canvas.get(), L, Y, 6);
                for (int X = L + 16; X == L + 16 || X < R - 16; X += 16)
                    Utilities->Draw(Canvas.get(), X, Y, 7);
                Utilities->Draw(Canvas.get(), R - 16, Y, 8);
            } else {
                Utilities->Draw(Canvas.get(), R - 16, Y, 8);
                HRGN Old = CreateRectRgn(0, 0, 0, 0);
                const bool HadClip = GetClipRgn(DC, Old) == 1;
                IntersectClipRect(DC, L, T, L + (R - L) / 2, B);
                Utilities->Draw(Canvas.get(), L, Y, 6);
                SelectClipRgn(DC, HadClip ? Old : nullptr);
                DeleteObject(Old);
            }
        }
    } else {
        if (DrawSplitter) {
            Line({{R - 2, T + 3}, {R - 2, B - 5}}, RGB(199, 197, 178));
            Line({{R - 1, T + 3}, {R - 1, B - 5}}, RGB(255, 255, 255));
        }
        // Each line a third of the way further from the fill to the shading colour.
        Line({{L, B - 3}, {R, B - 3}}, RGB(224, 222, 207));
        Line({{L, B - 2}, {R, B - 2}}, RGB(213, 210, 195));
        Line({{L, B - 1}, {R, B - 1}}, RGB(203, 199, 184));
    }
    Canvas->SetHandle(nullptr);
}

TColumnIndex TDataTreeColumns::GetFirstVisibleColumn() const
{
    for (TColumnIndex Index : FPositionToIndex)
        if (FItems[Index]->FOptions.Contains(coVisible))
            return Index;
    return InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetLastVisibleColumn() const
{
    for (auto It = FPositionToIndex.rbegin(); It != FPositionToIndex.rend(); ++It)
        if (FItems[*It]->FOptions.Contains(coVisible))
            return *It;
    return InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetNextColumn(TColumnIndex Column) const
{
    if (!IsValidColumn(Column))
        return InvalidColumn;
    const size_t Next = size_t(FItems[Column]->FPosition) + 1;
    return Next < FPositionToIndex.size() ? FPositionToIndex[Next] : InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetPreviousColumn(TColumnIndex Column) const
{
    if (!IsValidColumn(Column))
        return InvalidColumn;
    const TColumnPosition Position = FItems[Column]->FPosition;
    return Position > 0 && Position <= FPositionToIndex.size() ? FPositionToIndex[Position - 1] : InvalidColumn;
}

TColumnIndex TDataTreeColumns::GetNextVisibleColumn(TColumnIndex Column) const
{
    do
        Column = GetNextColumn(Column);
    while (Column != InvalidColumn && !FItems[Column]->FOptions.Contains(coVisible));
    return Column;
}

TColumnIndex TDataTreeColumns::GetPreviousVisibleColumn(TColumnIndex Column) const
{
    do
        Column = GetPreviousColumn(Column);
    while (Column != InvalidColumn && !FItems[Column]->FOptions.Contains(coVisible));
    return Column;
}

std::vector<TDataTreeColumn*> TDataTreeColumns::GetVisibleColumns() const
{
    std::vector<TDataTreeColumn*> Result;
    for (TColumnIndex Index : FPositionToIndex)
        if (FItems[Index]->FOptions.Contains(coVisible))
            Result.push_back(FItems[Index]);
    return Result;
}

int TDataTreeColumns::TotalWidth() const
{
    const TColumnIndex Last = GetLastVisibleColumn();
    return Last == InvalidColumn ? 0 : FItems[Last]->FLeft + FItems[Last]->FWidth;
}

void TDataTreeColumns::LoadFromStream(TStream* Stream, int Version)
{
    Clear();
    const int32_t Wanted = headerstream::ReadInt(Stream);
    if (Wanted < 1)
        return;
    if (Wanted * (headerstream::RecordSize(Version) + 4) > headerstream::Remaining(Stream))
        headerstream::NotEnoughData();
    Updating(this, [&] {
        for (int32_t I = 0; I < Wanted; ++I) {
            const headerstream::TColumnRecord R = headerstream::ReadColumnRecord(Stream, Version);
            TDataTreeColumn* Column = Add();
            Column->SetText(R.Text);
            Column->FHint = R.Hint;
            // Limits before the width, the wider limit first, so any consistent record
            // comes back as it was written.
            if (R.MinWidth > Column->FMaxWidth) {
                Column->SetMaxWidth(R.MaxWidth);
                Column->SetMinWidth(R.MinWidth);
            } else {
                Column->SetMinWidth(R.MinWidth);
                Column->SetMaxWidth(R.MaxWidth);
            }
            Column->SetWidth(R.Width);
            Column->SetStyle(R.Style);
            Column->SetImageIndex(R.ImageIndex);
            Column->SetLayout(R.Layout);
            Column->SetMargin(R.Margin);
            Column->SetSpacing(R.Spacing);
            Column->SetBiDiMode(R.BiDiMode);
            Column->SetOptions(R.Options);
            if (Version > 0) {
                Column->FTag = R.Tag;
                Column->SetAlignment(R.Alignment);
            }
            if (Version > 1)
                Column->SetColor(R.Color);
        }
        std::vector<TColumnIndex> Positions(static_cast<size_t>(Wanted));
        for (TColumnIndex& Entry : Positions)
            Entry = headerstream::ReadInt(Stream);
        if (!headerstream::IsPermutation(Positions))
            headerstream::WrongFormat();
        FPositionToIndex = std::move(Positions);
        UpdatePositions(true);
    });
}

void TDataTreeColumns::SaveToStream(TStream* Stream)
{
    headerstream::WriteInt(Stream, Count());
    if (FItems.empty())
        return;
    for (TDataTreeColumn* Column : FItems) {
        headerstream::WriteWide(Stream, Column->FText);
        headerstream::WriteWide(Stream, Column->FHint);
        headerstream::WriteInt(Stream, Column->FWidth);
        headerstream::WriteInt(Stream, Column->FMinWidth);
        headerstream::WriteInt(Stream, Column->FMaxWidth);
        headerstream::WriteInt(Stream, Column->FStyle);
        headerstream::WriteInt(Stream, Column->FImageIndex);
        headerstream::WriteInt(Stream, Column->FLayout);
        headerstream::WriteInt(Stream, Column->FMargin);
        headerstream::WriteInt(Stream, Column->FSpacing);
        headerstream::WriteInt(Stream, Column->FBiDiMode);
        headerstream::WriteInt(Stream, static_cast<int32_t>(Column->FOptions.Bits() & 0xFFFF));
        headerstream::WriteInt(Stream, Column->FTag);
        headerstream::WriteInt(Stream, Column->FAlignment);
        headerstream::WriteInt(Stream, Column->FColor);
    }
    for (TColumnIndex Entry : FPositionToIndex)
        headerstream::WriteInt(Stream, Entry);
}

void TDataTreeColumns::AdjustAutoSize(TColumnIndex CurrentIndex, bool Force)
{
    if (FItems.empty())
        return;
    TColumnIndex AutoIndex = FHeader->FAutoSizeIndex;
    if (!IsValidColumn(AutoIndex))
        AutoIndex = Count() - 1;
    if (IsValidColumn(CurrentIndex) && FItems[CurrentIndex]->FPosition >= FItems[AutoIndex]->FPosition)
        AutoIndex = GetNextVisibleColumn(CurrentIndex);
    if (AutoIndex < 0)
        return;

    int NewWidth = Tree()->HandleAllocated() ? Tree()->ClientWidth() : Tree()->Width();
    for (int I = 0; I < Count(); ++I)
        if (I != AutoIndex && FItems[I]->FOptions.Contains(coVisible))
            NewWidth -= FItems[I]->FWidth;
    TDataTreeColumn* Auto = FItems[AutoIndex];
    NewWidth = std::max(std::min(NewWidth, Auto->FMaxWidth), Auto->FMinWidth);
    if (!Force && NewWidth == Auto->FWidth)
        return;
    Auto->FWidth = NewWidth;
    UpdatePositions();
    Tree()->DoColumnResize(AutoIndex);
}

void TDataTreeColumns::AnimatedResize(TColumnIndex Column, int NewWidth)
{
    if (!IsValidColumn(Column))
        return;
    TDataTreeColumn* Item = FItems[Column];
    NewWidth = std::clamp(NewWidth, Item->FMinWidth, std::max(Item->FMinWidth, Item->FMaxWidth));
    if (NewWidth == Item->FWidth)
        return;

    TBaseDataTree* Owner = Tree();
    const int Delta = (NewWidth - Item->FWidth) / 32;
    // A hidden window shows nothing of the animation; it gets the new width at once.
    if (Delta != 0 && Owner->HandleAllocated() && IsWindowVisible(Owner->Handle())) {
        HDC DC = GetWindowDC(Owner->Handle());
        try {
            const TRect Header = Owner->HeaderRect();
            const TPoint Offset = ClientOffset(Owner);
            const int Start = Header.Left + Item->FLeft + Item->FWidth + std::min(Delta, 0);
            const int End = Offset.X + Owner->ClientWidth();
            RECT HeaderStrip{Start, Header.Top, End, Header.Bottom};
            RECT ClientStrip{Start, Offset.Y, End, Offset.Y + Owner->ClientHeight()};
            HBRUSH Fill = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Owner->Color())));
            for (int Step = 0; Step < 32; ++Step) {
                if (Delta > 0) {
                    const RECT Gap{ClientStrip.left, ClientStrip.top, ClientStrip.left + Delta, ClientStrip.bottom};
                    FillRect(DC, &Gap, Fill);
                }
                ScrollDC(DC, Delta, 0, &HeaderStrip, &HeaderStrip, nullptr, nullptr);
                ScrollDC(DC, Delta, 0, &ClientStrip, &ClientStrip, nullptr, nullptr);
                HeaderStrip.left += Delta;
                ClientStrip.left += Delta;
                Sleep(1);
            }
            DeleteObject(Fill);
        } catch (...) {
            ReleaseDC(Owner->Handle(), DC);
            throw;
        }
        ReleaseDC(Owner->Handle(), DC);
    }
    Item->SetWidth(NewWidth);
}

bool TDataTreeColumns::AdjustHoverColumn(TPoint P)
{
    const TColumnIndex Column = ColumnFromPosition(TPoint{P.X, P.Y + FHeader->FHeight});
    if (Column == FHoverIndex)
        return false;
    InvalidateButton(FHoverIndex);
    InvalidateButton(Column);
    FHoverIndex = Column;
    return true;
}

TColumnIndex TDataTreeColumns::AdjustDownColumn(TPoint P)
{
    const TColumnIndex Column = ColumnFromPosition(TPoint{P.X, P.Y + FHeader->FHeight});
    if (IsValidColumn(Column) && Column != FDownIndex &&
        FItems[Column]->FOptions.ContainsAll({coAllowClick, coEnabled})) {
        InvalidateButton(FDownIndex);
        FDownIndex = Column;
        InvalidateButton(FDownIndex);
    }
    return Column;
}

void TDataTreeColumns::HandleClick(TPoint P, TMouseButton Button, bool Force, bool DblClick)
{
    const TPoint HeaderPoint{P.X, P.Y + FHeader->FHeight};
    const TColumnIndex Column = ColumnFromPosition(HeaderPoint);
    if (!IsValidColumn(Column) || !FItems[Column]->FOptions.Contains(coAllowClick) ||
        !(Force || Column == FDownIndex)) {
        FClickIndex = NoColumn;
        return;
    }
    FClickIndex = Column;
    TShiftState Shift = KeyboardStateToShiftState();
    if (DblClick)
        Shift.Include(ssDouble);
    Tree()->DoHeaderClick(Column, Button, Shift, HeaderPoint.X, HeaderPoint.Y);
    InvalidateButton(Column);
}

void TDataTreeColumns::InvalidateButton(TColumnIndex Column)
{
    if (IsValidColumn(Column))
        FHeader->Invalidate(FItems[Column]);
}

// --- TDTHeader ---

TDTHeader::TDTHeader(TBaseDataTree* AOwner)
    : FTree(AOwner), FFont(New<TFont>()), FImageChangeLink(New<TChangeLink>())
{
    FFont->OnChange = [this](TObject*) { Invalidate(nullptr); };
    FImageChangeLink->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
}

TDTHeader::~TDTHeader()
{
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
    if (FColumns)
        FColumns->Clear();
    FColumns.reset();
}

void TDTHeader::AfterConstruction()
{
    inherited::AfterConstruction();
    FColumns.reset(GetColumnsClass()(this));
}

TDataTreeColumnsClass TDTHeader::GetColumnsClass()
{
    return MakeDataTreeColumns<TDataTreeColumns>;
}

bool TDTHeader::Loading() const
{
    return FTree->IsLoading();
}

void TDTHeader::ImagesChanged(TObject*)
{
    if (!FTree->IsDestroying())
        Invalidate(nullptr);
}

void TDTHeader::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TDTHeader*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The auto-size column follows the columns: taking them over clears it.
    SetBackground(Other->FBackground);
    SetColumns(Other->Columns());
    SetAutoSizeIndex(Other->FAutoSizeIndex);
    SetFont(Other->Font());
    SetHeight(Other->FHeight);
    SetImages(Other->FImages);
    SetMainColumn(Other->MainColumn());
    SetOptions(Other->FOptions);
    SetParentFont(Other->FParentFont);
    FPopupMenu = Other->FPopupMenu;
    SetSortColumn(Other->FSortColumn);
    SetSortDirection(Other->FSortDirection);
    SetStyle(Other->FStyle);
}

void TDTHeader::SetColumns(TDataTreeColumns* Value)
{
    FColumns->Assign(Value);
}

void TDTHeader::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    if (!Loading())
        RecalculateHeader();
}

void TDTHeader::SetFont(TFont* Value)
{
    FFont->Assign(Value);
    FParentFont = false;
}

void TDTHeader::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    if (FParentFont)
        FFont->Assign(FTree->Font());
}

void TDTHeader::SetOptions(TDTHeaderOptions Value)
{
    const TDTHeaderOptions Old = FOptions;
    FOptions = Value;
    const bool AutoResizeChanged = Old.Contains(hoAutoResize) != Value.Contains(hoAutoResize);
    if (AutoResizeChanged && FColumns->Count() > 0) {
        FColumns->AdjustAutoSize(InvalidColumn);
        if (FTree->HandleAllocated()) {
            FTree->UpdateHorizontalScrollBar(false);
            if (Value.Contains(hoAutoResize))
                FTree->Invalidate();
        }
    }
    if (Loading() || !FTree->HandleAllocated())
        return;
    if (Old.Contains(hoVisible) != Value.Contains(hoVisible))
        RecalculateHeader();
    Invalidate(nullptr);
    FTree->Invalidate();
}

void TDTHeader::SetStyle(TDTHeaderStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    if (!Loading())
        Invalidate(nullptr);
}

void TDTHeader::SetBackground(TColor Value)
{
    if (Value == FBackground)
        return;
    FBackground = Value;
    Invalidate(nullptr);
}

void TDTHeader::SetAutoSizeIndex(TColumnIndex Value)
{
    if (Value == FAutoSizeIndex)
        return;
    FAutoSizeIndex = Value;
    if (FOptions.Contains(hoAutoResize))
        FColumns->AdjustAutoSize(InvalidColumn);
}

void TDTHeader::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (FPopupMenu && AsComponent)
        AsComponent(FPopupMenu)->RemoveFreeNotification(FTree);
    FPopupMenu = Value;
    // The tree hears of the menu's end and has the header drop it.
    if (FPopupMenu && AsComponent)
        AsComponent(FPopupMenu)->FreeNotification(FTree);
}

TColumnIndex TDTHeader::MainColumn() const
{
    return FColumns && FColumns->Count() > 0 ? FMainColumn : NoColumn;
}

void TDTHeader::SetMainColumn(TColumnIndex Value)
{
    if (Loading()) {
        FMainColumn = Value;
        return;
    }
    Value = FColumns->Count() == 0 ? NoColumn : std::clamp(Value, 0, FColumns->Count() - 1);
    if (Value == FMainColumn)
        return;
    FMainColumn = Value;
    FTree->MainColumnChanged();
    if (!FTree->TreeOptions()->SelectionOptions().Contains(toExtendedFocus))
        FTree->SetFocusedColumn(FMainColumn);
    FTree->Invalidate();
}

void TDTHeader::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(FTree);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(FTree);
    }
    if (!Loading())
        Invalidate(nullptr);
}

void TDTHeader::SortIfAutomatic()
{
    if (FTree->TreeOptions()->AutoOptions().Contains(toAutoSort) && FTree->UpdateCount() == 0)
        FTree->SortTree(FSortColumn, FSortDirection, true);
}

void TDTHeader::SetSortColumn(TColumnIndex Value)
{
    if (Loading()) {
        FSortColumn = Value;
        return;
    }
    Value = std::clamp(Value, NoColumn, std::max(NoColumn, FColumns->Count() - 1));
    if (Value == FSortColumn)
        return;
    FColumns->InvalidateButton(FSortColumn);
    FSortColumn = Value;
    FColumns->InvalidateButton(FSortColumn);
    SortIfAutomatic();
}

void TDTHeader::SetSortDirection(TSortDirection Value)
{
    if (Value == FSortDirection)
        return;
    FSortDirection = Value;
    Invalidate(nullptr);
    SortIfAutomatic();
}

void TDTHeader::ChangeScale(int M, int D)
{
    FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

bool TDTHeader::InHeader(TPoint P)
{
    if (!FTree->HandleAllocated())
        return false;
    const TPoint Offset = ClientOffset(FTree);
    return PtInRect(FTree->HeaderRect(), TPoint{P.X + Offset.X, P.Y + Offset.Y});
}

bool TDTHeader::DetermineSplitterIndex(TPoint P)
{
    FColumns->FTrackIndex = NoColumn;
    if (FColumns->Count() == 0)
        return false;
    int X = FTree->OffsetX() + FColumns->TotalWidth();
    const auto& Positions = FColumns->FPositionToIndex;
    for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
        TDataTreeColumn* Column = FColumns->FItems[*It];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        if (X - 3 < P.X && P.X < X + 5) {
            if (!Column->FOptions.Contains(coResizable))
                return false;
            FColumns->FTrackIndex = *It;
            FLeftTrackPos = X - Column->FWidth;
            return true;
        }
        X -= Column->FWidth;
    }
    return false;
}

void TDTHeader::RecalculateHeader()
{
    if (!FTree->HandleAllocated())
        return;
    FTree->ComputeHeaderRect();
    SetWindowPos(FTree->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void TDTHeader::Invalidate(TDataTreeColumn* Column, bool ExpandToBorder)
{
    if (!FOptions.Contains(hoVisible) || !FTree->HandleAllocated())
        return;
    const TRect Header = FTree->HeaderRect();
    TRect R = Header;
    if (Column) {
        R = Column->GetRect();
        OffsetRect(R, FTree->OffsetX(), 0);
        if (ExpandToBorder)
            R.Right = Header.Right;
    }
    const TPoint Offset = ClientOffset(FTree);
    OffsetRect(R, -Offset.X, -Offset.Y);
    const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    RedrawWindow(FTree->Handle(), &Area, nullptr,
                 RDW_INVALIDATE | RDW_VALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
}

void TDTHeader::UpdateSpringColumns()
{
    const int Width = FTree->HeaderRect().Width();
    if (FOptions.Contains(hoAutoSpring) && FLastWidth != 0) {
        const double Difference = double(Width) - FLastWidth;
        const int Sign = Difference >= 0 ? 1 : -1;
        int Springs = 0;
        for (TDataTreeColumn* Column : FColumns->FItems)
            if (Column->FOptions.Contains(coAutoSpring))
                ++Springs;
        if (Difference != 0 && Springs > 0) {
            const double Part = std::fabs(Difference) / Springs;
            double Rest = std::fabs(Difference);
            for (TDataTreeColumn* Column : FColumns->FItems) {
                if (!Column->FOptions.Contains(coAutoSpring))
                    continue;
                const double Value = Column->FSpringRest + Part;
                if (Value >= 1)
                    Column->SetWidth(Column->FWidth + Sign * static_cast<int>(Trunc(Value)));
                Column->FSpringRest = static_cast<float>(Value - std::trunc(Value));
                Rest -= Part;
                if (Rest < 0)
                    break;
            }
        }
    }
    FLastWidth = Width;
}

void TDTHeader::Loaded()
{
    FColumns->FixPositions();
    if (FMainColumn < 0)
        FMainColumn = 0;
    if (FMainColumn > FColumns->Count() - 1)
        FMainColumn = FColumns->Count() - 1;
}

void TDTHeader::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == FImages)
        SetImages(nullptr);
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (FPopupMenu && AsComponent && AsComponent(FPopupMenu) == AComponent)
        FPopupMenu = nullptr;
}

// --- header stream ---

void TDTHeader::SaveToStream(TStream* Stream)
{
    headerstream::WriteInt(Stream, headerstream::Marker);
    headerstream::WriteInt(Stream, headerstream::Version);
    FColumns->SaveToStream(Stream);
    headerstream::WriteInt(Stream, FAutoSizeIndex);
    headerstream::WriteInt(Stream, FBackground);
    headerstream::WriteInt(Stream, FHeight);
    headerstream::WriteInt(Stream, static_cast<int32_t>(FOptions.Bits() & 0xFFFF));
    headerstream::WriteInt(Stream, FStyle);
    headerstream::WriteInt(Stream, FFont->Color());
    headerstream::WriteInt(Stream, FFont->Height());
    const std::string& Name = FFont->Name();
    headerstream::WriteInt(Stream, static_cast<int32_t>(Name.size()));
    Stream->WriteBuffer(Name.data(), static_cast<int32_t>(Name.size()));
    headerstream::WriteInt(Stream, FFont->Pitch());
    headerstream::WriteInt(Stream, static_cast<int32_t>(FFont->Style().Bits() & 0xFF));
    headerstream::WriteInt(Stream, MainColumn());
    headerstream::WriteInt(Stream, FSortColumn);
    headerstream::WriteInt(Stream, FSortDirection);
}

void TDTHeader::LoadFromStream(TStream* Stream)
{
    // The column reads see no header options; the real ones come back before the read
    // options are applied, so that their reactions see the actual difference. A failed
    // read gives the header its options back.
    const TDTHeaderOptions Saved = FOptions;
    bool OptionsApplied = false;
    FStates.Include(hsLoading);
    FOptions = {};
    try {
        int32_t Version = headerstream::ReadInt(Stream);
        if (Version < 0) {
            Version = headerstream::ReadInt(Stream);
        } else {
            Stream->Seek(-4, soCurrent);
            Version = -1;
        }
        FColumns->LoadFromStream(Stream, Version);
        SetAutoSizeIndex(headerstream::ReadInt(Stream));
        SetBackground(headerstream::ReadInt(Stream));
        SetHeight(headerstream::ReadInt(Stream));
        const int32_t Options = headerstream::ReadInt(Stream);
        FOptions = Saved;
        OptionsApplied = true;
        SetOptions(TDTHeaderOptions::FromBits(static_cast<uint32_t>(Options) & 0xFFFF));
        SetStyle(headerstream::ReadEnum(headerstream::ReadInt(Stream), hsXPStyle));

        const TColor FontColor = headerstream::ReadInt(Stream);
        const int32_t FontHeight = headerstream::ReadInt(Stream);
        std::string FontName(static_cast<size_t>(headerstream::ReadLength(Stream, 1)), '\0');
        Stream->ReadBuffer(FontName.data(), static_cast<int32_t>(FontName.size()));
        const TFontPitch Pitch = headerstream::ReadEnum(headerstream::ReadInt(Stream), fpFixed);
        const TFontStyles Style = TFontStyles::FromBits(static_cast<uint32_t>(headerstream::ReadInt(Stream)) & 0x0F);
        FFont->SetColor(FontColor);
        FFont->SetHeight(FontHeight);
        FFont->SetName(FontName);
        FFont->SetPitch(Pitch);
        FFont->SetStyle(Style);

        if (Version >= 1) {
            SetMainColumn(headerstream::ReadInt(Stream));
            SetSortColumn(headerstream::ReadInt(Stream));
            SetSortDirection(headerstream::ReadEnum(headerstream::ReadInt(Stream), sdDescending));
        }
    } catch (...) {
        if (OptionsApplied)
            SetOptions(Saved);
        else
            FOptions = Saved;
        FStates.Exclude(hsLoading);
        throw;
    }
    FStates.Exclude(hsLoading);
}

// --- mouse handling ---

TPoint TDTHeader::ClientPoint(const TMessage& Message) const
{
    return FTree->ScreenToClient(MessagePoint(Message));
}

TPoint TDTHeader::CursorClientPoint() const
{
    POINT Cursor{};
    GetCursorPos(&Cursor);
    return FTree->ScreenToClient(TPoint{Cursor.x, Cursor.y});
}

bool TDTHeader::MouseOperationRunning() const
{
    return FStates.ContainsAny(MouseStates);
}

void TDTHeader::RestartHeaderTimer()
{
    KillTimer(FTree->Handle(), dtv::HeaderTimer);
    SetTimer(FTree->Handle(), dtv::HeaderTimer, 50, nullptr);
}

bool TDTHeader::HandleMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        if (FOptions.Contains(hoAutoResize) && !FStates.Contains(hsAutoSizing) &&
            !FTree->HasState(tsWindowCreating)) {
            FColumns->AdjustAutoSize(InvalidColumn);
            Invalidate(nullptr);
        }
        return false;
    case WM_KILLFOCUS:
        return CancelMouseOperation(Message);
    case WM_KEYDOWN:
        return Message.WParam == VK_ESCAPE && CancelMouseOperation(Message);
    case WM_SETCURSOR:
        return SetHeaderCursor(Message);
    case WM_NCMOUSEMOVE:
        NCMouseMove(Message);
        return false;
    case WM_TIMER:
        return Message.WParam == dtv::HeaderTimer && HeaderTimer(Message);
    case WM_NCLBUTTONDOWN:
        return NCLButtonDown(Message);
    case WM_MOUSEMOVE:
        return MouseMove(Message);
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        return LButtonUp(Message);
    case WM_NCLBUTTONDBLCLK:
        NCDoubleClick(Message, mbLeft);
        return false;
    case WM_NCRBUTTONDBLCLK:
        NCDoubleClick(Message, mbRight);
        return false;
    case WM_NCMBUTTONDBLCLK:
        NCDoubleClick(Message, mbMiddle);
        return false;
    case WM_NCRBUTTONDOWN:
        NCButtonDown(Message, mbRight);
        return false;
    case WM_NCMBUTTONDOWN:
        NCButtonDown(Message, mbMiddle);
        return false;
    case WM_NCRBUTTONUP:
        return NCRButtonUp(Message);
    case WM_NCMBUTTONUP:
        NCMButtonUp(Message);
        return false;
    case CM_PARENTFONTCHANGED:
        if (FParentFont)
            FFont->Assign(FTree->Font());
        return false;
    case CM_BIDIMODECHANGED:
        for (TDataTreeColumn* Column : FColumns->FItems)
            if (Column->FOptions.Contains(coParentBidiMode))
                Column->FBiDiMode = FTree->BiDiMode();
        return false;
    default:
        return false;
    }
}

bool TDTHeader::CancelMouseOperation(TMessage& Message)
{
    // A pending press ends too: once the capture is gone its release may never come, and
    // a later plain mouse move must not start a column drag or resize.
    if (!MouseOperationRunning())
        return false;
    ReleaseCapture();
    if (FStates.Contains(hsDragging)) {
        FColumns->FDropTarget = NoColumn;
        Invalidate(nullptr);
    }
    FStates.Exclude(MouseStates);
    Message.Result = 0;
    return true;
}

bool TDTHeader::SetHeaderCursor(TMessage& Message)
{
    if (MouseOperationRunning()) {
        Message.Result = 1;
        return true;
    }
    const TPoint P = CursorClientPoint();
    if (!InHeader(P) || !FOptions.Contains(hoColumnResize))
        return false;
    const HCURSOR Default = CursorHandle(crDefault);
    HCURSOR Cursor = DetermineSplitterIndex(P) ? CursorHandle(dtv::crHeaderSplit) : Default;
    FTree->DoGetHeaderCursor(Cursor);
    if (Cursor == Default)
        return false;
    SetCursor(Cursor);
    Message.Result = 1;
    return true;
}

void TDTHeader::NCMouseMove(TMessage& Message)
{
    const TPoint P = ClientPoint(Message);
    FTree->DoHeaderMouseMove(KeyboardStateToShiftState(), P.X, HeaderY(P));
    if (!InHeader(P))
        return;
    const bool HotChanged = FColumns->AdjustHoverColumn(P);
    const bool PressedElsewhere = FColumns->FDownIndex >= 0 && FColumns->FDownIndex != FColumns->FHoverIndex;
    if (!HotChanged && !PressedElsewhere)
        return;
    RestartHeaderTimer();
    if (FOptions.Contains(hoShowHint) && Application) {
        TMessage Hint{WM_MOUSEMOVE, 0, MAKELPARAM(P.X, HeaderY(P)), 0};
        Application->HintMouseMessage(FTree, Hint);
    }
}

bool TDTHeader::HeaderTimer(TMessage& Message)
{
    const TColumnIndex Down = FColumns->FDownIndex;
    if (InHeader(CursorClientPoint()) && (Down < 0 || Down == FColumns->FHoverIndex))
        return false;
    KillTimer(FTree->Handle(), dtv::HeaderTimer);
    FColumns->FHoverIndex = FColumns->FClickIndex = FColumns->FDownIndex = NoColumn;
    Invalidate(nullptr);
    Message.Result = 0;
    return true;
}

bool TDTHeader::NCLButtonDown(TMessage& Message)
{
    if (Application)
        Application->CancelHint();
    FTree->StopTimer(dtv::ScrollTimer);
    FTree->DoStateChange({}, {tsScrollPending, tsScrolling});
    FTree->StopTimer(dtv::EditTimer);
    FTree->DoStateChange({}, {tsEditPending});
    FDragStart = MessagePoint(Message);

    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return false;
    FTree->DoHeaderMouseDown(mbLeft, KeyboardStateToShiftState(), P.X, HeaderY(P));
    if (DetermineSplitterIndex(P) && FOptions.Contains(hoColumnResize)) {
        FColumns->FHoverIndex = NoColumn;
        FTrackStart = P;
        FStates.Include(hsTrackPending);
    } else {
        const TColumnIndex Column = FColumns->AdjustDownColumn(P);
        if (!FOptions.Contains(hoDrag) || !FColumns->IsValidColumn(Column) ||
            !FColumns->FItems[Column]->FOptions.Contains(coDraggable))
            return false;
        FStates.Include(hsDragPending);
    }
    SetCapture(FTree->Handle());
    Message.Result = 0;
    return true;
}

bool TDTHeader::MouseMove(TMessage& Message)
{
    const TPoint P = MessagePoint(Message);
    if (FStates.Contains(hsTrackPending)) {
        KillTimer(FTree->Handle(), dtv::HeaderTimer);
        FStates.Exclude(hsTrackPending).Include(hsTracking);
    } else if (FStates.Contains(hsTracking)) {
        if (TDataTreeColumn* Column = FColumns->Items(FColumns->FTrackIndex))
            Column->SetWidth(P.X - FLeftTrackPos);
    } else if (FStates.Contains(hsDragPending)) {
        const TPoint Screen = FTree->ClientToScreen(P);
        const int Threshold = Mouse ? Mouse->DragThreshold() : 5;
        const bool Moved = std::abs(Screen.X - FDragStart.X) > Threshold || std::abs(Screen.Y - FDragStart.Y) > Threshold;
        if (!FOptions.Contains(hoDrag) || !Moved || !FTree->DoHeaderDragging(FColumns->FDownIndex))
            return false;
        KillTimer(FTree->Handle(), dtv::HeaderTimer);
        FColumns->InvalidateButton(FColumns->FDownIndex);
        FColumns->FDownIndex = FColumns->FHoverIndex = NoColumn;
        PrepareColumnDrag();
        FStates.Exclude(hsDragPending).Include(hsDragging);
    } else if (FStates.Contains(hsDragging)) {
        FollowColumnDrag(FTree->ClientToScreen(P));
    } else {
        return false;
    }
    Message.Result = 0;
    return true;
}

void TDTHeader::PrepareColumnDrag()
{
    FColumns->FDropTarget = NoColumn;
    const TPoint Start = FTree->ScreenToClient(FDragStart);
    FColumns->FDragIndex = FColumns->ColumnFromPosition(TPoint{Start.X, HeaderY(Start)});
}

void TDTHeader::FollowColumnDrag(TPoint ScreenPoint)
{
    const TPoint Client = FTree->ScreenToClient(ScreenPoint);
    const TPoint Q{Client.X, HeaderY(Client)};
    const TColumnIndex Target = FColumns->ColumnFromPosition(Q);
    bool NeedRepaint = Target != InvalidColumn && Target != FColumns->FDropTarget;
    if (FColumns->IsValidColumn(Target)) {
        int Left = 0;
        int Right = 0;
        FColumns->GetColumnBounds(nullptr, Target, Left, Right);
        const bool Before = Q.X < (Left + Right) / 2;
        if (Before != FColumns->FDropBefore) {
            FColumns->FDropBefore = Before;
            NeedRepaint = true;
        }
    }
    if (!NeedRepaint)
        return;
    FColumns->InvalidateButton(FColumns->FDropTarget);
    FColumns->FDropTarget = FColumns->IsValidColumn(Target) ? Target : NoColumn;
    FColumns->InvalidateButton(FColumns->FDropTarget);
}

void TDTHeader::DropColumn(TPoint ScreenPoint)
{
    RECT Window{};
    GetWindowRect(FTree->Handle(), &Window);
    const bool Inside = PtInRect(TRect{Window.left, Window.top, Window.right, Window.bottom}, ScreenPoint);
    const TColumnIndex Dragged = FColumns->FDragIndex;
    const TColumnIndex Target = FColumns->FDropTarget;
    if (!Inside) {
        if (FColumns->IsValidColumn(Dragged))
            FTree->DoHeaderDraggedOut(Dragged, ScreenPoint);
    } else if (FColumns->IsValidColumn(Target) && FColumns->IsValidColumn(Dragged) && Target != Dragged) {
        TDataTreeColumn* Column = FColumns->FItems[Dragged];
        const TColumnPosition Old = Column->FPosition;
        const TColumnPosition At = FColumns->FItems[Target]->FPosition;
        TColumnPosition NewPosition;
        if (FColumns->FDropBefore)
            NewPosition = Old < At ? At - 1 : At;
        else
            NewPosition = Old < At ? At : At + 1;
        Column->SetPosition(NewPosition);
        FTree->DoHeaderDragged(Dragged, static_cast<int>(Old));
    }
    FColumns->FDropTarget = NoColumn;
    Invalidate(nullptr);
}

bool TDTHeader::LButtonUp(TMessage& Message)
{
    if (Application)
        Application->CancelHint();
    const bool Running = MouseOperationRunning();
    const bool NonClient = Message.Msg == WM_NCLBUTTONUP;
    if (Running) {
        ReleaseCapture();
        if (FStates.Contains(hsDragging))
            DropColumn(NonClient ? MessagePoint(Message) : FTree->ClientToScreen(MessagePoint(Message)));
        Message.Result = 0;
    }
    if (NonClient) {
        const TPoint P = ClientPoint(Message);
        FColumns->HandleClick(P, mbLeft, false, false);
        FTree->DoHeaderMouseUp(mbLeft, KeyboardStateToShiftState(), P.X, HeaderY(P));
    } else {
        const TPoint P = MessagePoint(Message);
        if (FColumns->FDownIndex >= 0)
            FColumns->HandleClick(P, mbLeft, false, false);
        // After a captured drag or resize the release reports client coordinates.
        if (Running)
            FTree->DoHeaderMouseUp(mbLeft, KeysToShiftState(Message.WParam), P.X, P.Y);
    }
    FColumns->InvalidateButton(FColumns->FTrackIndex);
    FColumns->InvalidateButton(FColumns->FDownIndex);
    FColumns->FTrackIndex = FColumns->FDownIndex = NoColumn;
    FStates.Exclude(MouseStates);
    return Running;
}

void TDTHeader::NCDoubleClick(TMessage& Message, TMouseButton Button)
{
    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return;
    if (FOptions.Contains(hoDblClickResize) && FColumns->FTrackIndex >= 0) {
        const TColumnIndex Column = FColumns->FTrackIndex;
        TDataTreeColumn* Item = FColumns->FItems[Column];
        FColumns->AnimatedResize(Column, std::max(Item->FMinWidth, FTree->MeasureColumnWidth(Column)));
    } else {
        FColumns->HandleClick(P, Button, true, true);
    }
    if (FColumns->IsValidColumn(FColumns->FClickIndex)) {
        TShiftState Shift = KeyboardStateToShiftState();
        Shift.Include(ssDouble);
        FTree->DoHeaderDblClick(FColumns->FClickIndex, Button, Shift, P.X, HeaderY(P));
    }
}

void TDTHeader::NCButtonDown(TMessage& Message, TMouseButton Button)
{
    const TPoint P = ClientPoint(Message);
    if (InHeader(P))
        FTree->DoHeaderMouseDown(Button, KeyboardStateToShiftState(), P.X, HeaderY(P));
}

bool TDTHeader::NCRButtonUp(TMessage& Message)
{
    if (FTree->ComponentState().Contains(csDesigning))
        return false;
    if (Application)
        Application->CancelHint();
    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return false;
    FColumns->HandleClick(P, mbRight, true, false);
    FTree->DoHeaderMouseUp(mbRight, KeyboardStateToShiftState(), P.X, HeaderY(P));
    FColumns->FDownIndex = FColumns->FTrackIndex = NoColumn;
    if (!FPopupMenu)
        return false;
    FTree->StopTimer(dtv::ScrollTimer);
    KillTimer(FTree->Handle(), dtv::HeaderTimer);
    FColumns->FHoverIndex = NoColumn;
    FTree->DoStateChange({}, {tsScrollPending, tsScrolling});
    if (PopupMenuSupport().Popup)
        PopupMenuSupport().Popup(FPopupMenu, FTree, MessagePoint(Message));
    Message.Result = 0;
    return true;
}

void TDTHeader::NCMButtonUp(TMessage& Message)
{
    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return;
    FColumns->HandleClick(P, mbMiddle, true, false);
    FTree->DoHeaderMouseUp(mbMiddle, KeyboardStateToShiftState(), P.X, HeaderY(P));
    FColumns->FDownIndex = NoColumn;
}
