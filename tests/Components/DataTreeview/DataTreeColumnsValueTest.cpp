// The tree's form-stream property "Columns": golden bytes, a round trip, what is stored
// and values that do not read.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include "platform/core/Exceptions.h"
#include "platform/core/FormValues.h"
#include "tests/Components/DataTreeview/HeaderFixture.h"
#include "tests/support/ProcessorTime.h"
#include "tests/support/StreamBytes.h"

namespace {

// The bytes of a value (the header stream tests have a TBytes of their own).
using TFormBytes = std::vector<uint8_t>;

// A name as the value holds it: a length byte, then the characters.
TFormBytes ShortName(const std::string& Name)
{
    // The length is cast to one byte, and the characters follow as they are; "Width" gives 5 and
    // then the five characters. Every name used here is far shorter than 256.
    TFormBytes Bytes{static_cast<uint8_t>(Name.size())};
    Bytes.insert(Bytes.end(), Name.begin(), Name.end());
    return Bytes;
}

// A property of a column: its name, then its value.
TFormBytes Property(const std::string& Name, const TFormBytes& Value)
{
    // Name and value are simply put one after the other; the value starts with its own type byte,
    // as {vaInt8, 20} does.
    return Join({ShortName(Name), Value});
}

// An identifier value is the vaIdent tag and then a short name, used here for enumeration and
// colour names such as "taCenter" and "clRed".
TFormBytes Ident(const std::string& Name)
{
    return Join({{vaIdent}, ShortName(Name)});
}

// A column: a list of its properties up to an empty name.
TFormBytes Item(std::initializer_list<TFormBytes> Properties)
{
    // The trailing 0 is a name of length zero, which closes the item's property list.
    return Join({{vaList}, Join(Properties), {0}});
}

// The items sit back to back between the vaCollection tag and a closing vaNull.
TFormBytes Collection(std::initializer_list<TFormBytes> Items)
{
    return Join({{vaCollection}, Join(Items), {vaNull}});
}

// The most memory this process has held in RAM.
size_t PeakWorkingSet()
{
    // The counters are zeroed first, so a call that fills nothing yields a peak of 0.
    PROCESS_MEMORY_COUNTERS Counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters);
    return Counters.PeakWorkingSetSize;
}

// Builds on HeaderTest, whose Header, Columns, Form and AddColumn the tests use. It writes a
// header's Columns value to bytes and reads bytes back into a header.
class ColumnsValueTest : public HeaderTest {
protected:
    TFormBytes Write(TDTHeader* From)
    {
        // Each write uses a fresh empty stream, so the bytes returned hold only this one value.
        TStreamPtr Stream = NewStream();
        From->WriteColumns(Stream.get());
        return BytesOf(Stream.get());
    }

    void Read(TDTHeader* Into, const TFormBytes& Bytes)
    {
        TStreamPtr Stream = NewStream(Bytes);
        Into->ReadColumns(Stream.get());
        // Besides reading, the helper checks that the reader stopped exactly at the end of the
        // value; bytes left over would mean it quit early.
        EXPECT_EQ(Stream->Position(), Stream->Size()) << "the whole value is read";
    }

    // The header of a second tree on the form, to read values into.
    TDTHeader* OtherHeader()
    {
        // A separate tree on the same form gives a header that did not write the bytes, so a round
        // trip cannot pass on state that is already there.
        TBaseDataTree* Other = New<TBaseDataTree>(Form.get());
        Other->SetParent(Form.get());
        return Other->Header();
    }

    // Name, at its default width, and Mode: narrower, centred, with a colour, a tag and a
    // hint of its own, and shown first.
    void AddNameAndMode()
    {
        // Name keeps the default width of 50, so its item in the golden bytes has no Width.
        AddColumn(L"Name", 50);
        TDataTreeColumn* Mode = AddColumn(L"Mode", 80);
        // The colour set below also drops coParentColor from Mode's options, which is why its
        // Options are written and read back without it.
        Mode->SetMinWidth(20);
        Mode->SetAlignment(taCenter);
        Mode->SetColor(clRed);
        Mode->SetTag(300);
        Mode->SetHint(L"\x0416");
        // Moving Mode to position 0 pushes Name to position 1, so both items carry a Position.
        Mode->SetPosition(0);
    }

    // The golden value. Tag 300 is 0x012C, stored as vaInt16 low byte first (0x2C, 0x01). The
    // texts are a type byte, a four-byte character count (4 for "Name" and "Mode", 1 for the hint)
    // and then UTF-16 code units.
    const TFormBytes NameAndModeBytes = Collection({
        Item(
            {Property("Position", {vaInt8, 1}), Property("WideText", BytesFromHex("12 04000000 4E00 6100 6D00 6500"))}),
        Item({Property("Options", FormSetBytes({"coAllowClick", "coDraggable", "coEnabled", "coParentBidiMode",
                                                "coResizable", "coShowDropMark", "coVisible"})),
              Property("MinWidth", {vaInt8, 20}), Property("Width", {vaInt8, 80}), Property("Position", {vaInt8, 0}),
              Property("Tag", {vaInt16, 0x2C, 0x01}), Property("Alignment", Ident("taCenter")),
              Property("Color", Ident("clRed")), Property("WideText", BytesFromHex("12 04000000 4D00 6F00 6400 6500")),
              Property("WideHint", BytesFromHex("12 01000000 1604"))}),
    });
};

TEST_F(ColumnsValueTest, TheColumnsAreACollectionOfTheirStoredPropertiesByName)
{
    AddNameAndMode();
    // Comparing whole byte vectors fixes both which properties are stored and their order.
    EXPECT_EQ(Write(Header), NameAndModeBytes);
}

TEST_F(ColumnsValueTest, ReadingGivesTheSameColumnsBackInPlaceOfTheOldOnes)
{
    AddNameAndMode();
    TDTHeader* Other = OtherHeader();
    TDataTreeColumns* Loaded = Other->Columns();
    // A column that exists before the read; a count of 2 afterwards shows the read replaces the
    // columns and does not append to them.
    Loaded->Add()->SetText(L"Old");
    Read(Other, NameAndModeBytes);
    ASSERT_EQ(Loaded->Count(), 2);
    // Position 0 holds column index 1 (Mode) and position 1 holds index 0 (Name), rebuilt from the
    // Position properties.
    EXPECT_EQ(Loaded->PositionToIndex(), (std::vector<TColumnIndex>{1, 0}));
    const TDataTreeColumn* Mode = Loaded->Items(1);
    EXPECT_EQ(Loaded->Items(0)->Text(), L"Name");
    EXPECT_EQ(Mode->Text(), L"Mode");
    EXPECT_EQ(Mode->Hint(), L"\x0416");
    EXPECT_EQ(Mode->Width(), 80);
    EXPECT_EQ(Mode->MinWidth(), 20);
    EXPECT_EQ(Mode->Alignment(), taCenter);
    EXPECT_EQ(Mode->Color(), clRed);
    EXPECT_FALSE(Mode->Options().Contains(coParentColor));
    EXPECT_EQ(Mode->Tag(), 300);
    // Name starts at 80 because Mode, 80 wide, is now shown first.
    EXPECT_EQ(Loaded->Items(0)->Left(), 80);
    EXPECT_EQ(Write(Other), NameAndModeBytes);
}

TEST_F(ColumnsValueTest, EveryPublishedSettingComesBackAsItWas)
{
    TDataTreeColumn* Column = AddColumn(L"", 50);
    Column->SetMinWidth(3);
    Column->SetMaxWidth(9);
    Column->SetWidth(7);
    Column->SetStyle(nsOwnerDraw);
    Column->SetImageIndex(4);
    Column->SetBiDiMode(bdRightToLeftReadingOnly);
    Column->SetLayout(TDTHeaderColumnLayout::blGlyphBottom);
    Column->SetMargin(0);
    // -70000 does not fit in 16 bits, so Spacing has to round-trip a wider integer.
    Column->SetSpacing(-70000);
    // Clears coVisible and adds coAutoSpring, starting from the current options.
    Column->SetOptions((Column->Options() - TDTColumnOptions{coVisible}) + TDTColumnOptions{coAutoSpring});
    Column->SetColor(static_cast<TColor>(0x00123456));
    Column->SetAlignment(taRightJustify);
    const TFormBytes Bytes = Write(Header);
    TDTHeader* Other = OtherHeader();
    Read(Other, Bytes);
    ASSERT_EQ(Other->Columns()->Count(), 1);
    Column = Other->Columns()->Items(0);
    EXPECT_EQ(Column->Width(), 7);
    EXPECT_EQ(Column->MinWidth(), 3);
    EXPECT_EQ(Column->MaxWidth(), 9);
    EXPECT_EQ(Column->Style(), nsOwnerDraw);
    EXPECT_EQ(Column->ImageIndex(), 4);
    EXPECT_EQ(Column->BiDiMode(), bdRightToLeftReadingOnly);
    EXPECT_EQ(Column->Layout(), TDTHeaderColumnLayout::blGlyphBottom);
    EXPECT_EQ(Column->Margin(), 0);
    EXPECT_EQ(Column->Spacing(), -70000);
    // The options read back also lack coParentBidiMode and coParentColor, which were left out once
    // the column got its own BiDiMode and Color.
    EXPECT_EQ(Column->Options(), (DefaultColumnOptions - TDTColumnOptions{coVisible, coParentBidiMode, coParentColor}) +
                                     TDTColumnOptions{coAutoSpring});
    EXPECT_EQ(Column->Color(), static_cast<TColor>(0x00123456));
    EXPECT_EQ(Column->Alignment(), taRightJustify);
    EXPECT_TRUE(Column->Text().empty());
    EXPECT_EQ(Write(Other), Bytes);
}

TEST_F(ColumnsValueTest, TheValueIsStoredOnlyWithColumns)
{
    // With no columns, StoresColumns is false, so a header without columns writes no Columns value
    // at all.
    EXPECT_FALSE(Header->StoresColumns()) << "no columns";
    AddColumns({40});
    EXPECT_TRUE(Header->StoresColumns());
}

TEST_F(ColumnsValueTest, AnItemsOrderNumberAndPropertiesOfNoColumnArePassedOver)
{
    // The item is preceded by an order number (vaInt8 5), and "Unknown" holds a list with vaTrue
    // closed by vaNull. Both are skipped, and the Width and Tag around them still apply.
    Read(Header, Collection({Join({{vaInt8, 5},
                                   Item({Property("Width", {vaInt8, 60}), Property("Unknown", {vaList, vaTrue, vaNull}),
                                         Property("Tag", {vaInt8, 2})})})}));
    ASSERT_EQ(Columns->Count(), 1);
    EXPECT_EQ(Columns->Items(0)->Width(), 60);
    EXPECT_EQ(Columns->Items(0)->Tag(), 2);
}

// Two bytes of value make an empty item: a megabyte of them, were they all made, would be
// half a million columns. A value of more columns than a header shows ends with an error
// before any is made.
TEST_F(ColumnsValueTest, AValueOfMoreColumnsThanAHeaderShowsIsRefusedBeforeAnyIsMade)
{
    // Each empty item is vaList and a zero-length name: two bytes, so 500,000 items take about a
    // megabyte.
    const auto EmptyItems = [](int Count) {
        TFormBytes Bytes{vaCollection};
        for (int I = 0; I < Count; ++I)
            Bytes.insert(Bytes.end(), {vaList, 0});
        Bytes.push_back(vaNull);
        return Bytes;
    };
    AddColumns({40, 70});
    // One item over the limit and half a million items must both fail fast. The memory bound on
    // the second shows the columns are not built first.
    for (const int Count : {TDTHeader::MaxValueColumns + 1, 500'000}) {
        SCOPED_TRACE(Count);
        TStreamPtr Stream = NewStream(EmptyItems(Count));
        const double Start = ProcessorSeconds();
        const size_t PeakBefore = PeakWorkingSet();
        try {
            Header->ReadColumns(Stream.get());
            ADD_FAILURE() << "no exception";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), "Too many columns");
        }
        // At most one second of processor time and at most 16 << 20 = 16,777,216 bytes of growth
        // in peak working set for each refused value.
        EXPECT_LT(ProcessorSeconds() - Start, 1.0);
        EXPECT_LT(PeakWorkingSet() - PeakBefore, size_t(16) << 20);
        // The refused value leaves the header's earlier columns, 40 and 70 wide, in place.
        ASSERT_EQ(Columns->Count(), 2);
        EXPECT_EQ(Columns->Items(1)->Width(), 70);
    }
    // Exactly MaxValueColumns items are accepted, so the limit includes its own value.
    Read(Header, EmptyItems(TDTHeader::MaxValueColumns));
    EXPECT_EQ(Columns->Count(), TDTHeader::MaxValueColumns);
}

TEST_F(ColumnsValueTest, AValueThatDoesNotReadRaisesAndLeavesTheColumns)
{
    const struct {
        const char* Name;
        TFormBytes Bytes;
    } Cases[] = {
        {"no collection", Join({{vaList}, Item({}), {vaNull}})},
        {"an item that is no list", {vaCollection, vaTrue, vaNull}},
        {"a number of the wrong kind", Collection({Item({Property("Width", Ident("wide"))})})},
        {"an enumeration of no value", Collection({Item({Property("Alignment", Ident("taJustify"))})})},
        {"a colour of no name", Collection({Item({Property("Color", Ident("clNoSuchColour"))})})},
        {"a set of the wrong kind", Collection({Item({Property("Options", {vaInt8, 3})})})},
        {"cut short", TFormBytes{vaCollection, vaList, 5, 'W', 'i', 'd'}},
        {"no end", Join({{vaCollection}, Item({Property("Width", {vaInt8, 60})})})},
    };
    AddColumns({40, 70});
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TStreamPtr Stream = NewStream(Case.Bytes);
        EXPECT_THROW(Header->ReadColumns(Stream.get()), EReadError);
        ASSERT_EQ(Columns->Count(), 2);
        EXPECT_EQ(Columns->Items(1)->Width(), 70);
        // The failed read does not leave the header in its loading state.
        EXPECT_FALSE(Header->States().Contains(hsLoading));
    }
}

}
