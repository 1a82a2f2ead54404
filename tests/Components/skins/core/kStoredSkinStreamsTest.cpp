/*
 * Tests two stored-stream formats. Skin data is a 4-byte little-endian byte count followed by that
 * many bytes. The third-party class lists are a 4-byte entry count, then per entry a name with a
 * one-byte length and a text with a 4-byte length; readers find each entry by name, in any order.
 * The helpers build such byte vectors and load them into memory streams rewound to the start. The
 * error tests check that a bad count or a cut-off entry raises EReadError, leaving the skin data
 * as it was and keeping the lists read before the error.
 */
#include "Components/skins/core/kStoredSkinStreams.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {
using TBytes = std::vector<uint8_t>;

TBytes BytesOf(TMemoryStream& Stream)
{
    // Copies the whole stream, whatever its position.
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

void Fill(TMemoryStream& Stream, const TBytes& Bytes)
{
    // Clearing first drops earlier bytes; rewinding makes a reader start at byte 0, and empty
    // input skips the write.
    Stream.Clear();
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    Stream.SetPosition(0);
}

void Append(TBytes& Bytes, const std::string& Text)
{
    Bytes.insert(Bytes.end(), Text.begin(), Text.end());
}

void AppendInt32(TBytes& Bytes, int32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Bytes.push_back(uint8_t(uint32_t(Value) >> (8 * I)));
}

// One entry of the lists' form: the name with its length byte, the text with its length.
void AppendList(TBytes& Bytes, const std::string& Name, const std::string& Text)
{
    Bytes.push_back(uint8_t(Name.size()));
    Append(Bytes, Name);
    // E.g. "TBar" is stored as 4, 0, 0, 0 followed by its 4 characters.
    AppendInt32(Bytes, int32_t(Text.size()));
    Append(Bytes, Text);
}

// The published order of the lists, as the form writes them.
const char* const PublishedNames[] = {
    "ThirdEdits",  "ThirdButtons",     "ThirdBitBtns",    "ThirdCheckBoxes", "ThirdGroupBoxes", "ThirdListViews",
    "ThirdPanels", "ThirdGrids",       "ThirdTreeViews",  "ThirdComboBoxes", "ThirdWWEdits",    "ThirdDataTrees",
    "ThirdGridEh", "ThirdPageControl", "ThirdTabControl", "ThirdToolBar",    "ThirdStatusBar",
};
}  // namespace

TEST(StoredSkinData, IsItsByteCountThenItsBytes)
{
    TMemoryStream Data;
    Fill(Data, {'S', 'K', 'z', 'f', 1, 0});
    TMemoryStream Stored;
    WriteStoredSkinData(&Stored, Data);
    // The count 6 is written first as 6, 0, 0, 0, then the six bytes.
    EXPECT_EQ(BytesOf(Stored), (TBytes{6, 0, 0, 0, 'S', 'K', 'z', 'f', 1, 0}));

    TMemoryStream Empty;
    TMemoryStream StoredEmpty;
    WriteStoredSkinData(&StoredEmpty, Empty);
    EXPECT_EQ(BytesOf(StoredEmpty), (TBytes{0, 0, 0, 0}));

    // What follows the property stays for the next reader.
    TMemoryStream Read;
    // The position is at the end after writing, so this appends one byte past the property.
    Stored.WriteBuffer("\x7F", 1);
    Stored.SetPosition(0);
    ReadStoredSkinData(&Stored, Read);
    EXPECT_EQ(BytesOf(Read), BytesOf(Data));
    EXPECT_EQ(Read.Position(), 0);
    // Reading stops after 4 + 6 = 10 bytes, leaving the 0x7F unread, and Read is rewound to 0.
    EXPECT_EQ(Stored.Position(), 10);
    StoredEmpty.SetPosition(0);
    ReadStoredSkinData(&StoredEmpty, Read);
    // Read held six bytes before; reading a zero count leaves it empty.
    EXPECT_EQ(Read.Size(), 0);
}

TEST(StoredSkinData, ABadCountIsRefusedAndLeavesTheDataAsItWas)
{
    const TBytes Cases[] = {
        {},                           // no count
        {3, 0, 0},                    // a count cut short
        {0xFF, 0xFF, 0xFF, 0xFF, 1},  // below 0
        {4, 0, 0, 0, 1, 2, 3},        // beyond the bytes left
        {0xFF, 0xFF, 0xFF, 0x7F, 1},  // far beyond them
    };
    for (const TBytes& Case : Cases) {
        SCOPED_TRACE(Case.size());
        TMemoryStream Stored;
        Fill(Stored, Case);
        TMemoryStream Data;
        Fill(Data, {9, 8});
        EXPECT_THROW(ReadStoredSkinData(&Stored, Data), EReadError);
        // The count is refused before Data is changed.
        EXPECT_EQ(BytesOf(Data), (TBytes{9, 8}));
    }
}

TEST(ThirdPartyTexts, AreWrittenUnderTheirNamesInPublishedOrder)
{
    TThirdPartyTexts Texts;
    Texts.fill(" ");
    // Texts is indexed by category, not by the published order: 5 is ThirdGrids, and 12 comes out
    // under ThirdDataTrees, which is 12th in the published list.
    Texts[5] = "TMyGrid\r\nTOtherGrid\r\n";
    Texts[12] = "";
    TMemoryStream Stored;
    WriteThirdPartyTexts(&Stored, Texts);

    const TBytes Stream = BytesOf(Stored);
    // The entry count 17, then ThirdEdits with its name length 10 and a text of length 1 holding a
    // single space.
    const TBytes Start{17, 0, 0, 0, 10, 'T', 'h', 'i', 'r', 'd', 'E', 'd', 'i', 't', 's', 1, 0, 0, 0, ' '};
    ASSERT_GE(Stream.size(), Start.size());
    EXPECT_EQ(TBytes(Stream.begin(), Stream.begin() + Start.size()), Start);
    TBytes Expected;
    AppendInt32(Expected, 17);
    for (const char* Name : PublishedNames) {
        const std::string Text = std::string(Name) == "ThirdGrids"       ? "TMyGrid\r\nTOtherGrid\r\n"
                                 : std::string(Name) == "ThirdDataTrees" ? ""
                                                                         : " ";
        AppendList(Expected, Name, Text);
    }
    EXPECT_EQ(Stream, Expected);

    TThirdPartyTexts Read;
    Stored.SetPosition(0);
    ReadThirdPartyTexts(&Stored, Read);
    // Reading the written bytes gives back every list, the empty one included.
    EXPECT_EQ(Read, Texts);
    for (int I = 0; I < ThirdPartyCategoryCount; ++I)
        EXPECT_STREQ(ThirdPartyPropertyNames[size_t(ThirdPartyPublishedOrder[size_t(I)])], PublishedNames[I]);
}

TEST(ThirdPartyTexts, ReadInAnyOrderAndEachEntryReplacesItsList)
{
    TBytes Bytes;
    AppendInt32(Bytes, 3);
    // Entries come out of order and ThirdGrids appears twice; the later entry wins, and lists not
    // named keep their old text.
    AppendList(Bytes, "ThirdStatusBar", "TBar");
    AppendList(Bytes, "ThirdGrids", "TOld");
    AppendList(Bytes, "ThirdGrids", "TNew");
    TMemoryStream Stored;
    Fill(Stored, Bytes);
    TThirdPartyTexts Texts;
    Texts.fill("kept");
    ReadThirdPartyTexts(&Stored, Texts);
    EXPECT_EQ(Texts[16], "TBar");
    EXPECT_EQ(Texts[5], "TNew");
    EXPECT_EQ(Texts[0], "kept");
    // All three entries are consumed, leaving nothing after them.
    EXPECT_EQ(Stored.Position(), Stored.Size());
}

TEST(ThirdPartyTexts, HostileStreamsRaiseTheReadErrorKeepingTheListsReadBefore)
{
    TBytes Good;
    AppendList(Good, "ThirdEdits", "TFirst");
    struct TCase {
        const char* What;
        // "name cut short" claims 12 name bytes but gives 2; FE FF FF FF is a text length of -2; 9
        // text bytes are claimed where 1 follows; and the last case has only 2 of the length's 4
        // bytes.
        TBytes Tail;  // after the count 2 and the good entry
        const char* Message;
    } Cases[] = {
        {"entry missing", {}, "Stream read error"},
        {"name cut short", {12, 'T', 'h'}, "Stream read error"},
        {"unknown name",
         {9, 'T', 'h', 'i', 'r', 'd', 'F', 'o', 'o', 's', 0, 0, 0, 0},
         "Property ThirdFoos does not exist"},
        {"text length below 0",
         {10, 'T', 'h', 'i', 'r', 'd', 'G', 'r', 'i', 'd', 's', 0xFE, 0xFF, 0xFF, 0xFF},
         "Stream read error"},
        {"text beyond the stream",
         {10, 'T', 'h', 'i', 'r', 'd', 'G', 'r', 'i', 'd', 's', 9, 0, 0, 0, 'T'},
         "Stream read error"},
        {"text length cut short", {10, 'T', 'h', 'i', 'r', 'd', 'G', 'r', 'i', 'd', 's', 9, 0}, "Stream read error"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TBytes Bytes;
        AppendInt32(Bytes, 2);
        Bytes.insert(Bytes.end(), Good.begin(), Good.end());
        Bytes.insert(Bytes.end(), Case.Tail.begin(), Case.Tail.end());
        TMemoryStream Stored;
        Fill(Stored, Bytes);
        TThirdPartyTexts Texts;
        Texts.fill("kept");
        try {
            ReadThirdPartyTexts(&Stored, Texts);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& Error) {
            EXPECT_EQ(std::string(Error.Message()), Case.Message);
        }
        // The first entry was stored before the second failed, and it stays.
        EXPECT_EQ(Texts[0], "TFirst");
        EXPECT_EQ(Texts[5], "kept");
    }
    // A missing count, a count of 2 bytes, or a count of -1 is refused.
    for (const TBytes& Count : {TBytes{}, TBytes{1, 0}, TBytes{0xFF, 0xFF, 0xFF, 0xFF}}) {
        TMemoryStream Stored;
        Fill(Stored, Count);
        TThirdPartyTexts Texts;
        EXPECT_THROW(ReadThirdPartyTexts(&Stored, Texts), EReadError);
    }
}
