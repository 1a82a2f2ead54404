// The binary header stream: golden bytes, a round trip, older versions and broken streams.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/core/DataTreeCore.h"
#include "platform/core/Streams.h"
#include "tests/Components/DataTreeview/HeaderFixture.h"

namespace {

// Little-endian 32-bit values and texts as the header stream holds them.
struct TBytes {
    // Appends the four bytes lowest first: 3 becomes 03 00 00 00, and -1 becomes FF FF FF FF. The
    // value is cast to uint32_t before shifting.
    TBytes& Int(int32_t Value)
    {
        for (int Shift = 0; Shift < 32; Shift += 8)
            Data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Value) >> Shift));
        return *this;
    }
    // Writes the length in characters, then each character as two bytes, low byte first. L"Ab"
    // gives 02 00 00 00 41 00 62 00.
    TBytes& Wide(const std::wstring& Text)
    {
        Int(static_cast<int32_t>(Text.size()));
        for (wchar_t C : Text) {
            Data.push_back(static_cast<uint8_t>(C));
            Data.push_back(static_cast<uint8_t>(C >> 8));
        }
        return *this;
    }
    // Writes the length, then one raw byte per character. "Tahoma" takes 4 + 6 bytes.
    TBytes& Ansi(const std::string& Text)
    {
        Int(static_cast<int32_t>(Text.size()));
        Data.insert(Data.end(), Text.begin(), Text.end());
        return *this;
    }

    std::vector<uint8_t> Data;
};

// One column record, with fields in stream order. The defaults are the values the golden test
// expects for a column that AddColumn left untouched.
struct TRecord {
    std::wstring Text = L"A";
    std::wstring Hint;
    int32_t Width = 50;
    int32_t MinWidth = 10;
    int32_t MaxWidth = 10000;
    int32_t Style = nsText;
    int32_t ImageIndex = -1;
    int32_t Layout = static_cast<int32_t>(TDTHeaderColumnLayout::blGlyphLeft);
    int32_t Margin = 4;
    int32_t Spacing = 4;
    int32_t BiDiMode = bdLeftToRight;
    int32_t Options = 0xFF;
    int32_t Tag = 0;
    int32_t Alignment = taLeftJustify;
    int32_t Color = clWindow;
};

// The fields that follow the column block.
struct TTail {
    int32_t AutoSizeIndex = -1;
    int32_t Background = clBtnFace;
    int32_t Height = 17;
    int32_t Options = 0x0A;  // hoColumnResize, hoDrag
    int32_t Style = hsThickButtons;
    int32_t FontColor = clWindowText;
    int32_t FontHeight = -11;
    std::string FontName = "Tahoma";
    int32_t Pitch = fpDefault;
    int32_t FontStyle = 0;
    int32_t MainColumn = 0;
    int32_t SortColumn = -1;
    int32_t SortDirection = sdAscending;
};

// Tag and Alignment are written from version 1 on, and Color from version 2 on. Versions -1 and 0
// write neither.
TBytes& Record(TBytes& B, const TRecord& R, int Version)
{
    B.Wide(R.Text).Wide(R.Hint).Int(R.Width).Int(R.MinWidth).Int(R.MaxWidth).Int(R.Style).Int(R.ImageIndex);
    B.Int(R.Layout).Int(R.Margin).Int(R.Spacing).Int(R.BiDiMode).Int(R.Options);
    if (Version > 0)
        B.Int(R.Tag).Int(R.Alignment);
    if (Version > 1)
        B.Int(R.Color);
    return B;
}

TBytes& Tail(TBytes& B, const TTail& T, int Version)
{
    B.Int(T.AutoSizeIndex).Int(T.Background).Int(T.Height).Int(T.Options).Int(T.Style);
    B.Int(T.FontColor).Int(T.FontHeight).Ansi(T.FontName).Int(T.Pitch).Int(T.FontStyle);
    // The main column, sort column and sort direction are written only from version 1 on.
    if (Version >= 1)
        B.Int(T.MainColumn).Int(T.SortColumn).Int(T.SortDirection);
    return B;
}

// A whole header stream of Version (-1: the old form without marker and version).
std::vector<uint8_t> HeaderStream(int Version, const std::vector<TRecord>& Records,
                                  const std::vector<int32_t>& Positions, const TTail& T = {})
{
    TBytes B;
    // Only streams with a version start with the -1 marker and the version number. The old form
    // starts directly with the column count.
    if (Version >= 0)
        B.Int(-1).Int(Version);
    B.Int(static_cast<int32_t>(Records.size()));
    for (const TRecord& R : Records)
        Record(B, R, Version);
    // One display position per column follows all the records, listed by column index.
    for (int32_t P : Positions)
        B.Int(P);
    return Tail(B, T, Version).Data;
}

class HeaderStreamTest : public HeaderTest {
protected:
    // Fixes the font name, height and colour so that Save's tail matches TTail's defaults byte for
    // byte.
    void SetUp() override
    {
        HeaderTest::SetUp();
        Header->Font()->SetName("Tahoma");
        Header->Font()->SetHeight(-11);
        Header->Font()->SetColor(clWindowText);
    }

    std::vector<uint8_t> Save()
    {
        std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
        Header->SaveToStream(Stream.get());
        return {Stream->Memory(), Stream->Memory() + Stream->Size()};
    }

    // An empty Bytes leaves the stream empty. The position is reset to 0 so that LoadFromStream
    // reads from the start.
    void Load(TDTHeader* Target, const std::vector<uint8_t>& Bytes)
    {
        std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
        if (!Bytes.empty())
            Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        Stream->SetPosition(0);
        Target->LoadFromStream(Stream.get());
    }

    // A second tree on the form, to read streams into.
    TBaseDataTree* OtherTree()
    {
        // The tree is owned and parented by the form, sized, and given a window handle before any
        // stream is read into its header.
        TBaseDataTree* Other = New<TBaseDataTree>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(0, 0, 300, 200);
        Other->HandleNeeded();
        return Other;
    }
};

TEST_F(HeaderStreamTest, WritesTheGoldenBytes)
{
    TDataTreeColumn* First = AddColumn(L"Ab", 60);
    First->SetHint(L"h");
    TDataTreeColumn* Second = AddColumn(L"", 30);
    Second->SetTag(7);
    Second->SetAlignment(taCenter);
    Second->SetColor(clRed);
    // Moving Second to position 0 puts First at position 1, so the positions written by column
    // index are {1, 0}.
    Second->SetPosition(0);

    TRecord A;
    A.Text = L"Ab";
    A.Hint = L"h";
    A.Width = 60;
    TRecord B;
    B.Text = L"";
    B.Width = 30;
    B.Tag = 7;
    B.Alignment = taCenter;
    B.Color = clRed;
    B.Options = 0xEF;  // setting a colour drops coParentColor
    // Save writes version 3.
    EXPECT_EQ(Save(), HeaderStream(3, {A, B}, {1, 0}));
}

TEST_F(HeaderStreamTest, EmptyHeaderWritesNoColumnRecords)
{
    TTail T;
    T.MainColumn = -1;
    // With no columns, the column count is 0, no records or positions follow, and the main column
    // is -1.
    EXPECT_EQ(Save(), HeaderStream(3, {}, {}, T));
}

TEST_F(HeaderStreamTest, RoundTripRestoresColumnsPositionsAndHeaderFields)
{
    AddColumns({40, 60, 80, 20});
    TDataTreeColumn* Narrow = Columns->Items(0);
    // The minimum width is lowered before the width is set, so 5 is not clamped. Wide raises its
    // maximum before its minimum and width for the same reason.
    Narrow->SetMinWidth(0);
    Narrow->SetWidth(5);
    TDataTreeColumn* Wide = Columns->Items(1);
    Wide->SetMaxWidth(20000);
    Wide->SetMinWidth(12000);
    Wide->SetWidth(15000);
    TDataTreeColumn* Third = Columns->Items(2);
    Third->SetText(L"Wert \x20AC");
    Third->SetHint(L"Hinweis");
    Third->SetStyle(nsOwnerDraw);
    Third->SetImageIndex(3);
    Third->SetLayout(TDTHeaderColumnLayout::blGlyphTop);
    Third->SetMargin(6);
    Third->SetSpacing(2);
    Third->SetBiDiMode(bdRightToLeft);
    Third->SetOptions(Third->Options() - TDTColumnOptions{coVisible, coDraggable} + TDTColumnOptions{coAutoSpring});
    Third->SetTag(-9);
    Third->SetAlignment(taRightJustify);
    Third->SetColor(clYellow);
    Columns->Items(3)->SetPosition(0);
    Header->SetBackground(clNavy);
    Header->SetHeight(23);
    Header->SetStyle(hsXPStyle);
    Header->SetOptions({hoColumnResize, hoShowSortGlyphs, hoShowImages, hoDblClickResize});
    Header->SetMainColumn(2);
    Header->SetSortColumn(1);
    Header->SetSortDirection(sdDescending);
    Header->SetAutoSizeIndex(3);
    Header->Font()->SetStyle({fsBold, fsItalic});
    Header->Font()->SetPitch(fpFixed);
    const std::vector<uint8_t> Bytes = Save();

    TDTHeader* Copy = OtherTree()->Header();
    Load(Copy, Bytes);
    EXPECT_TRUE(Copy->Columns()->Equals(Columns));
    // Order() from the fixture gives the source header's display order, which the copy must
    // reproduce.
    EXPECT_EQ(Copy->Columns()->PositionToIndex(), Order());
    EXPECT_EQ(Copy->Columns()->Items(0)->Width(), 5);
    EXPECT_EQ(Copy->Columns()->Items(1)->Width(), 15000);
    // An equal Left shows that the positions and widths were restored together.
    EXPECT_EQ(Copy->Columns()->Items(2)->Left(), Columns->Items(2)->Left());
    EXPECT_EQ(Copy->Background(), clNavy);
    EXPECT_EQ(Copy->Height(), 23);
    EXPECT_EQ(Copy->Style(), hsXPStyle);
    EXPECT_EQ(Copy->Options(), Header->Options());
    EXPECT_EQ(Copy->MainColumn(), 2);
    EXPECT_EQ(Copy->SortColumn(), 1);
    EXPECT_EQ(Copy->SortDirection(), sdDescending);
    EXPECT_EQ(Copy->AutoSizeIndex(), 3);
    EXPECT_EQ(Copy->Font()->Name(), "Tahoma");
    EXPECT_EQ(Copy->Font()->Height(), -11);
    EXPECT_EQ(Copy->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(Copy->Font()->Pitch(), fpFixed);
    EXPECT_TRUE(Copy->States().Empty());
}

TEST_F(HeaderStreamTest, VersionOneHasNoColourAndOldOptionBits)
{
    TRecord R;
    // Loads as 0xEF, which is 0xFF without bit 4, the bit the golden test shows being cleared when
    // coParentColor is dropped.
    R.Options = 0x7F;  // bits 0..6 of the old layout: everything then known
    R.Tag = 5;
    R.Alignment = taRightJustify;
    TTail T;
    T.MainColumn = 0;
    T.SortColumn = 0;
    T.SortDirection = sdDescending;
    Load(Header, HeaderStream(1, {R}, {0}, T));
    TDataTreeColumn* Column = Columns->Items(0);
    EXPECT_EQ(Column->Options(), TDTColumnOptions::FromBits(0xEF));
    EXPECT_FALSE(Column->Options().Contains(coParentColor));
    EXPECT_EQ(Column->Color(), Tree->Color());
    EXPECT_EQ(Column->Tag(), 5);
    EXPECT_EQ(Column->Alignment(), taRightJustify);
    EXPECT_EQ(Header->SortColumn(), 0);
    EXPECT_EQ(Header->SortDirection(), sdDescending);
}

TEST_F(HeaderStreamTest, VersionTwoHasNoSpringOption)
{
    TRecord R;
    // Nine set bits. The loaded options are 0xEF, so bit 8 and bit 4 both end up clear, while the
    // stored colour is kept.
    R.Options = 0x1FF;
    R.Color = clLime;
    Load(Header, HeaderStream(2, {R}, {0}));
    EXPECT_EQ(Columns->Items(0)->Options(), TDTColumnOptions::FromBits(0xEF));
    EXPECT_EQ(Columns->Items(0)->Color(), clLime);
}

TEST_F(HeaderStreamTest, StreamWithoutMarkerKeepsMainAndSortColumn)
{
    AddColumns({40, 60});
    Header->SetMainColumn(1);
    Header->SetSortColumn(1);
    TBytes B;
    // Old-form stream: the column count 2, two records without Tag, Alignment or Colour, positions
    // {1, 0}, then a tail without the main, sort and direction fields.
    B.Int(2);
    for (int I = 0; I < 2; ++I)
        B.Wide(L"X").Wide(L"").Int(70).Int(10).Int(10000).Int(0).Int(-1).Int(0).Int(4).Int(4).Int(0).Int(0x7F);
    B.Int(1).Int(0);
    Tail(B, TTail{}, -1);
    Load(Header, B.Data);
    ASSERT_EQ(Columns->Count(), 2);
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{1, 0}));
    EXPECT_EQ(Columns->Items(0)->Width(), 70);
    EXPECT_EQ(Columns->Items(0)->Tag(), 0);
    // The old form carries no main or sort column, so the values set before loading survive.
    EXPECT_EQ(Header->MainColumn(), 1);
    EXPECT_EQ(Header->SortColumn(), 1);
}

struct THostileCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    // Zero marks a stream that must fail with EReadError. Any other value is the help context
    // expected on the EDataTreeError.
    int HelpContext;  // 0: a short read
};

std::vector<uint8_t> Concat(std::vector<uint8_t> A, const std::vector<uint8_t>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> Bytes, size_t DropAtEnd)
{
    Bytes.resize(Bytes.size() - DropAtEnd);
    return Bytes;
}

std::vector<THostileCase> HostileCases()
{
    TRecord BadStyle;
    BadStyle.Style = 9;
    TRecord BadAlignment;
    BadAlignment.Alignment = 3;
    TTail BadHeaderStyle;
    BadHeaderStyle.Style = 7;
    BadHeaderStyle.Options = 0;
    TTail BadDirection;
    BadDirection.SortDirection = 5;
    TTail BadPitch;
    BadPitch.Pitch = 9;
    TTail LongName;
    // A complete two-column version-3 stream, used as the base for the truncated cases.
    const std::vector<uint8_t> Valid = HeaderStream(3, {TRecord{}, TRecord{}}, {1, 0});
    TBytes NoPositions;
    // Marker, version 3, one column and its record, with the stream ending where the positions
    // should begin.
    Record(NoPositions.Int(-1).Int(3).Int(1), TRecord{}, 3);
    return {
        {"Empty", {}, 0},
        {"OnlyTheMarker", TBytes().Int(-1).Data, 0},
        {"HugeColumnCount", TBytes().Int(-1).Int(3).Int(0x7FFFFFFF).Data, dtv::hcStreamTooSmall},
        {"NegativeTextLength", Concat(TBytes().Int(-1).Int(3).Int(1).Int(-2).Data, std::vector<uint8_t>(64)),
         dtv::hcWrongStreamFormat},
        {"TextLongerThanTheStream", Concat(TBytes().Int(-1).Int(3).Int(1).Int(1000000).Data, std::vector<uint8_t>(64)),
         dtv::hcStreamTooSmall},
        {"UnknownColumnStyle", HeaderStream(3, {BadStyle}, {0}), dtv::hcWrongStreamFormat},
        {"UnknownAlignment", HeaderStream(3, {BadAlignment}, {0}), dtv::hcWrongStreamFormat},
        {"RepeatedPosition", HeaderStream(3, {TRecord{}, TRecord{}}, {0, 0}), dtv::hcWrongStreamFormat},
        {"PositionBeyondTheColumns", HeaderStream(3, {TRecord{}, TRecord{}}, {0, 2}), dtv::hcWrongStreamFormat},
        {"NegativePosition", HeaderStream(3, {TRecord{}, TRecord{}}, {-1, 0}), dtv::hcWrongStreamFormat},
        {"MissingPositions", NoPositions.Data, dtv::hcStreamTooSmall},
        {"CutInTheTail", Cut(Valid, 20), 0},
        {"UnknownHeaderStyle", HeaderStream(3, {TRecord{}}, {0}, BadHeaderStyle), dtv::hcWrongStreamFormat},
        {"FontNameLongerThanTheStream", Concat(Cut(Valid, 12 + 4 + 4 + 6 + 4), TBytes().Int(5000).Data),
         dtv::hcStreamTooSmall},
        {"UnknownPitch", HeaderStream(3, {TRecord{}}, {0}, BadPitch), dtv::hcWrongStreamFormat},
        {"UnknownSortDirection", HeaderStream(3, {TRecord{}}, {0}, BadDirection), dtv::hcWrongStreamFormat},
    };
}

class HostileHeaderStreamTest : public HeaderStreamTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileHeaderStreamTest, FailsCleanlyAndKeepsTheHeaderUsable)
{
    const THostileCase& C = GetParam();
    AddColumns({40, 60});
    const TDTHeaderOptions Before{hoColumnResize, hoShowSortGlyphs, hoVisible};
    Header->SetOptions(Before);
    // Every case must throw. An exception of any type other than these two escapes the test body,
    // and gtest reports it as a failure.
    try {
        Load(Header, C.Bytes);
        ADD_FAILURE() << "the stream was accepted";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.HelpContext(), C.HelpContext);
    } catch (const EReadError&) {
        EXPECT_EQ(C.HelpContext, 0);
    }
    // A failed load leaves the header's options as they were before loading.
    EXPECT_EQ(Header->Options(), Before);
    EXPECT_TRUE(Header->States().Empty());
    // Whatever was read, the display order is a table over exactly the columns there are.
    std::vector<TColumnIndex> Sorted = Order();
    std::sort(Sorted.begin(), Sorted.end());
    for (int I = 0; I < Columns->Count(); ++I)
        ASSERT_EQ(Sorted.at(I), I);
    EXPECT_EQ(Sorted.size(), static_cast<size_t>(Columns->Count()));
    // Adding a column after the failed load must extend the total width to the last visible
    // column's Left plus its 10 pixels.
    AddColumn(L"after", 10);
    EXPECT_EQ(Columns->TotalWidth(), Columns->Items(Columns->GetLastVisibleColumn())->Left() + 10);
}

// Each case is named by its Name field. These names must stay valid gtest names, made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostileHeaderStreamTest, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<THostileCase>& Info) { return Info.param.Name; });

}
