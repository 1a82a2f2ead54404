/*
 * Checks the readers and writers of tagged values in a form stream. Each value starts with a kind
 * byte (the va constants) followed by its data; lists and collections run until an end marker, and
 * property names carry a length byte. The tests round-trip values through a TMemoryStream, compare
 * the exact bytes written, and check that each reader stops right after its value. Every read
 * failure surfaces as EReadError: an unexpected kind or shape gives 'Invalid property value', and
 * running out of bytes gives 'Stream read error'.
 */
#include "platform/core/FormValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/support/HexBytes.h"

namespace {

// Wraps stored bytes in a memory stream rewound to its start, because writing leaves the position
// at the end and the readers begin at the current position.
struct TStreamOf {
    explicit TStreamOf(const std::vector<uint8_t>& Bytes)
    {
        Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        Stream.SetPosition(0);
    }
    TMemoryStream Stream;
};

// Each char becomes one byte, so a char written as \xE9 keeps the byte value 0xE9 and is not
// re-encoded.
std::vector<uint8_t> Bytes(const std::string& Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

TEST(FormValues, StringsOfEachKindReadAsWideText)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        std::wstring Expected;
    };
    // Each kind has a different count. The short string has one byte, the long one has four
    // little-endian bytes, and the wide one counts two-byte units (2 units, 4 bytes here). The
    // ANSI kinds are converted to wide text, not widened byte by byte, as the expected text of the
    // 0x80 row shows.
    const TCase Cases[] = {
        {"short ANSI string", Join({{vaString, 4}, Bytes("Caf\xE9")}), L"Caf\u00E9"},
        {"long ANSI string", Join({{vaLString, 3, 0, 0, 0}, Bytes("\x80up")}), L"\u20ACup"},
        {"wide string", {vaWString, 2, 0, 0, 0, 0x41, 0x00, 0x3A, 0x04}, L"A\u043A"},
        {"empty wide string", {vaWString, 0, 0, 0, 0}, L""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TStreamOf In(C.Stored);
        EXPECT_EQ(ReadWideStringValue(&In.Stream), C.Expected);
        // A position equal to the size proves the reader consumed the kind, the count and all the
        // data, no more and no less.
        EXPECT_EQ(In.Stream.Position(), In.Stream.Size());
    }
}

TEST(FormValues, AWideStringIsWrittenAsItsUnits)
{
    TMemoryStream Out;
    WriteWideStringValue(&Out, L"Ab\u043A");
    const std::vector<uint8_t> Written(Out.Memory(), Out.Memory() + Out.Size());
    // Three units, each written low byte first after the four-byte count.
    EXPECT_EQ(Written, (std::vector<uint8_t>{vaWString, 3, 0, 0, 0, 0x41, 0, 0x62, 0, 0x3A, 0x04}));
    Out.SetPosition(0);
    EXPECT_EQ(ReadWideStringValue(&Out), L"Ab\u043A");
}

TEST(FormValues, BrokenStringsAreRefused)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        const char* Message;
    };
    // A kind the string reader does not take, including an identifier, gives 'Invalid property
    // value'. A count larger than the bytes left, up to 0x7FFFFFFF, or a stream with no kind byte
    // at all, gives 'Stream read error'.
    const TCase Cases[] = {
        {"another kind", {vaInt8, 5}, "Invalid property value"},
        {"identifier", Join({{vaIdent, 2}, Bytes("ab")}), "Invalid property value"},
        {"wide count beyond the end", {vaWString, 3, 0, 0, 0, 0x41, 0}, "Stream read error"},
        {"huge long count", {vaLString, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}, "Stream read error"},
        {"short string cut off", Join({{vaString, 5}, Bytes("ab")}), "Stream read error"},
        {"nothing", {}, "Stream read error"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TStreamOf In(C.Stored);
        try {
            ReadWideStringValue(&In.Stream);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

TEST(FormValues, ASetAnswersItsNamesAndAnyOtherValueIsPassedOver)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        std::optional<std::vector<std::string>> Expected;
    };
    // One collection item: a list holding the name Text with a one-character string value, closed
    // by the end marker.
    const std::vector<uint8_t> Item = Join({{vaList, 4}, Bytes("Text"), {vaString, 1}, Bytes("x"), {vaNull}});
    // A set is its names, each behind a length byte, closed by a zero length. Every other row must
    // be skipped whole and answered with nullopt. The collection row puts an integer before its
    // second item, which the skipper must accept.
    const TCase Cases[] = {
        {"set", Join({{vaSet, 2}, Bytes("ab"), {3}, Bytes("cde"), {0}}), std::vector<std::string>{"ab", "cde"}},
        {"empty set", {vaSet, 0}, std::vector<std::string>{}},
        {"integer", {vaInt32, 1, 2, 3, 4}, std::nullopt},
        {"true", {vaTrue}, std::nullopt},
        {"extended", {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, std::nullopt},
        {"binary", {vaBinary, 2, 0, 0, 0, 9, 9}, std::nullopt},
        {"wide string", {vaWString, 1, 0, 0, 0, 0x41, 0}, std::nullopt},
        {"list of values", Join({{vaList, vaInt8, 1}, {vaString, 1}, Bytes("a"), {vaList, vaNull, vaNull}}),
         std::nullopt},
        {"collection", Join({{vaCollection}, Item, {vaInt8, 3}, Item, {vaNull}}), std::nullopt},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A marker after the value shows where the reader stopped.
        TStreamOf In(Join({C.Stored, {0xAB}}));
        EXPECT_EQ(ReadSetValue(&In.Stream), C.Expected);
        // The reader must stop just before the marker byte appended after the value, whether it
        // returned names or skipped the value.
        EXPECT_EQ(In.Stream.Position(), In.Stream.Size() - 1);
    }
}

TEST(FormValues, BrokenValuesAreRefusedWhenPassedOver)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        const char* Message;
    };
    // The last row is 100000 list starts with no end. Running out of bytes would give 'Stream read
    // error', so the expected 'Invalid property value' shows the nesting is refused before the
    // stream ends.
    const TCase Cases[] = {
        {"unknown kind", {0x7F}, "Invalid property value"},
        {"set without its end", Join({{vaSet, 2}, Bytes("ab")}), "Stream read error"},
        {"list without its end", {vaList, vaInt8, 1}, "Stream read error"},
        {"collection item that is no list", {vaCollection, vaTrue}, "Invalid property value"},
        {"binary beyond the end", {vaBinary, 9, 0, 0, 0, 1}, "Stream read error"},
        {"lists nested without end", std::vector<uint8_t>(100000, vaList), "Invalid property value"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TStreamOf In(C.Stored);
        try {
            SkipFormValue(&In.Stream);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

TEST(FormValues, ListsOfIntegersFloatsAndStringsAreWrittenInTheirSmallestKind)
{
    TMemoryStream Out;
    WriteListStart(&Out);
    // These values sit on the edges of each width: -128 and 127 fit one byte, -129 and 32767 need
    // two, and -32769 and 0x7FFFFFFF need four. Each must be written in the smallest kind that
    // holds it.
    for (int32_t Value : {-128, 127, -129, 32767, -32769, 0x7FFFFFFF})
        WriteIntegerValue(&Out, Value);
    WriteExtendedValue(&Out, 2.25L);
    WriteStringValue(&Out, "ab");
    // 256 characters overflow the short string's one-byte count, so the writer switches to the
    // long kind with a four-byte count (0x00, 0x01, 0, 0 is 256).
    WriteStringValue(&Out, std::string(256, 'x'));
    WriteListEnd(&Out);
    const std::vector<uint8_t> Written(Out.Memory(), Out.Memory() + Out.Size());
    const std::vector<uint8_t> Expected = Join({
        {vaList, vaInt8, 0x80, vaInt8, 0x7F, vaInt16, 0x7F, 0xFF, vaInt16, 0xFF, 0x7F},
        {vaInt32, 0xFF, 0x7F, 0xFF, 0xFF, vaInt32, 0xFF, 0xFF, 0xFF, 0x7F},
        {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x00, 0x40},
        {vaString, 2, 'a', 'b', vaLString, 0x00, 0x01, 0, 0},
        Bytes(std::string(256, 'x')),
        {vaNull},
    });
    EXPECT_EQ(Written, Expected);

    Out.SetPosition(0);
    ReadListStart(&Out);
    std::vector<int32_t> Integers;
    for (int I = 0; I < 6; ++I) {
        // ReadListEnd answers false without consuming the next value's kind byte, which
        // ReadIntegerValue still needs.
        ASSERT_FALSE(ReadListEnd(&Out));
        Integers.push_back(ReadIntegerValue(&Out));
    }
    EXPECT_EQ(Integers, (std::vector<int32_t>{-128, 127, -129, 32767, -32769, 0x7FFFFFFF}));
    EXPECT_EQ(ReadExtendedValue(&Out), 2.25L);
    EXPECT_EQ(ReadStringValue(&Out), "ab");
    EXPECT_EQ(ReadStringValue(&Out), std::string(256, 'x'));
    EXPECT_TRUE(ReadListEnd(&Out));
    EXPECT_EQ(Out.Position(), Out.Size());
}

TEST(FormValues, ACollectionOfNamedIdentifiersAndSetsIsWrittenAndReadBack)
{
    TMemoryStream Out;
    WriteCollectionStart(&Out);
    WriteListStart(&Out);
    WriteShortName(&Out, "Style");
    WriteIdentValue(&Out, "nsText");
    WriteShortName(&Out, "Options");
    WriteSetValue(&Out, {"coVisible", "coEnabled"});
    // An empty name writes a single zero byte. In the expected bytes the first zero closes the
    // set, the second is this empty name, and the last byte comes from WriteListEnd.
    WriteShortName(&Out, {});
    WriteListEnd(&Out);
    const std::vector<uint8_t> Written(Out.Memory(), Out.Memory() + Out.Size());
    const std::vector<uint8_t> Expected = Join({
        {vaCollection, vaList, 5},
        Bytes("Style"),
        {vaIdent, 6},
        Bytes("nsText"),
        {7},
        Bytes("Options"),
        {vaSet, 9},
        Bytes("coVisible"),
        {9},
        Bytes("coEnabled"),
        {0, 0, vaNull},
    });
    EXPECT_EQ(Written, Expected);

    Out.SetPosition(0);
    ReadCollectionStart(&Out);
    // Peeking leaves the kind in place, so ReadListStart can still read it.
    EXPECT_EQ(PeekFormValueKind(&Out), vaList);
    ReadListStart(&Out);
    EXPECT_EQ(ReadShortName(&Out), "Style");
    EXPECT_EQ(ReadIdentValue(&Out), "nsText");
    EXPECT_EQ(ReadShortName(&Out), "Options");
    EXPECT_EQ(ReadSetValue(&Out), (std::vector<std::string>{"coVisible", "coEnabled"}));
    // The empty name reads back as an empty string, and the end marker is recognised after it.
    EXPECT_EQ(ReadShortName(&Out), "");
    EXPECT_TRUE(ReadListEnd(&Out));
    EXPECT_EQ(Out.Position(), Out.Size());
}

TEST(FormValues, ANameLongerThanItsLengthByteIsNotWritten)
{
    TMemoryStream Out;
    // A length of 256 does not fit the one-byte length field. The size check shows the refusal
    // comes before any byte is written.
    EXPECT_THROW(WriteShortName(&Out, std::string(256, 'n')), EWriteError);
    EXPECT_EQ(Out.Size(), 0);
}

TEST(FormValues, AValueOfAnotherKindIsRefused)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        void (*Read)(TStream*);
    };
    // Readers neither widen nor convert between kinds. An eight-byte integer is refused even
    // though zero would fit, a single float is refused by the extended reader, and strings and
    // identifiers are not interchangeable.
    const TCase Cases[] = {
        {"list start", {vaCollection}, [](TStream* S) { ReadListStart(S); }},
        {"integer", {vaInt64, 0, 0, 0, 0, 0, 0, 0, 0}, [](TStream* S) { ReadIntegerValue(S); }},
        {"float", {vaSingle, 0, 0, 0, 0}, [](TStream* S) { ReadExtendedValue(S); }},
        {"string", {vaIdent, 1, 'a'}, [](TStream* S) { ReadStringValue(S); }},
        {"identifier", {vaString, 1, 'a'}, [](TStream* S) { ReadIdentValue(S); }},
        {"collection start", {vaList}, [](TStream* S) { ReadCollectionStart(S); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TStreamOf In(C.Stored);
        try {
            C.Read(&In.Stream);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), "Invalid property value");
        }
    }
}

}  // namespace
