/*
 * Pins the byte layout of the typed stream readers and writers and of string lists saved to a
 * stream, using memory streams. The round trips start after a byte written before the record and
 * then read a byte written after it, so each reader must consume exactly its own record.
 */
#include "Components/xc/core/XcStreams.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

TEST(XcStreams, TypedValuesAreLittleEndianAndShortTextsCarryOneLengthByte)
{
    TMemoryStream Stream;
    WriteInt32(&Stream, -2);
    WriteByteValue(&Stream, 0xA5);
    WriteShortText(&Stream, "Tarn");
    WriteShortText(&Stream, std::string(300, 'x'));
    TBytes Bytes = StreamBytes(Stream);
    // -2 is written as FE FF FF FF, least significant byte first. "Tarn" is its length byte 4
    // followed by its four characters.
    EXPECT_EQ(TBytes(Bytes.begin(), Bytes.begin() + 10), (TBytes{0xFE, 0xFF, 0xFF, 0xFF, 0xA5, 4, 'T', 'a', 'r', 'n'}));
    // A 300-character text is written as 255 characters, because one length byte cannot count
    // more.
    EXPECT_EQ(Bytes.size(), size_t(10 + 1 + 255));

    Stream.SetPosition(0);
    EXPECT_EQ(ReadInt32(&Stream), -2);
    EXPECT_EQ(ReadByteValue(&Stream), 0xA5);
    EXPECT_EQ(ReadShortText(&Stream), "Tarn");
    EXPECT_EQ(ReadShortText(&Stream), std::string(255, 'x'));
}

TEST(XcStreams, ReadersRaiseTheReadErrorOnAShortStream)
{
    const struct {
        const char* Name;
        TBytes Bytes;
        void (*Read)(TStream*);
    } Cases[] = {
        {"integer", {1, 2, 3}, [](TStream* S) { ReadInt32(S); }},
        {"byte", {}, [](TStream* S) { ReadByteValue(S); }},
        {"short text", {5, 'a', 'b'}, [](TStream* S) { ReadShortText(S); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream Stream;
        FillStream(Stream, C.Bytes);
        // Each stream ends early: three bytes for a four-byte integer, none for a byte, and a
        // length of 5 followed by only two characters.
        EXPECT_THROW(C.Read(&Stream), EReadError);
    }
}

TEST(XcStreams, StringListsAreStoredAsTheirLinesWithCrLf)
{
    TStringList List;
    List.Add("one");
    List.Add("two");
    TMemoryStream Plain;
    SaveStringsToStream(&Plain, &List, false);
    // An unpacked record is a four-byte length of 10 followed by "one\r\ntwo\r\n", which is
    // exactly 10 bytes.
    EXPECT_EQ(StreamBytes(Plain), (TBytes{10, 0, 0, 0, 'o', 'n', 'e', 13, 10, 't', 'w', 'o', 13, 10}));

    for (bool Packed : {false, true}) {
        SCOPED_TRACE(Packed);
        TMemoryStream Stream;
        WriteByteValue(&Stream, 7);
        SaveStringsToStream(&Stream, &List, Packed);
        WriteByteValue(&Stream, 9);
        Stream.SetPosition(1);
        TStringList Back;
        LoadStringsFromStream(&Stream, &Back, Packed);
        EXPECT_EQ(Back.Text(), "one\r\ntwo\r\n");
        EXPECT_EQ(ReadByteValue(&Stream), 9);
    }
}

TEST(XcStreams, ARecordLongerThanTheStreamIsRefused)
{
    TMemoryStream Stream;
    FillStream(Stream, {0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    TStringList List;
    List.Add("kept");
    // The length 0x7FFFFFFF exceeds what the stream holds, so loading fails and the list keeps its
    // line.
    EXPECT_THROW(LoadStringsFromStream(&Stream, &List, false), EReadError);
    EXPECT_EQ(List.Text(), "kept\r\n");
}

TEST(XcStreams, AnEmptyRecordGivesAnEmptyList)
{
    TMemoryStream Stream;
    FillStream(Stream, {0, 0, 0, 0});
    TStringList List;
    List.Add("gone");
    // A zero-length record clears the lines already in the list.
    LoadStringsFromStream(&Stream, &List, false);
    EXPECT_EQ(List.Count(), 0);
}

}  // namespace
