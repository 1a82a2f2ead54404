/*
 * Tests the registry wrapper against the live HKEY_CURRENT_USER hive. Each test writes through
 * TRegistry or TRegIniFile under a throwaway key, then reads back through the wrapper. Where the
 * stored type and bytes matter, it also reads directly through RegGetValueA, so the stored format
 * is checked apart from the wrapper. Small helpers turn a string list into a vector and a thrown
 * ERegistryException into its message, so results and expected errors compare as plain values. The
 * fixture deletes the key in both SetUp and TearDown, so each test starts from nothing and leaves
 * nothing, whatever the order.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/StringList.h"

namespace {

// The leading backslash makes OpenKey treat the path as absolute from the root key. RawValue needs
// it without that backslash, which is why the round-trip test skips the first character.
const char* const TestKey = "\\Software\\TarnTest";

// Copies the list into a vector so gtest can compare and print it in one assertion.
std::vector<std::string> Lines(const TStrings& S)
{
    std::vector<std::string> Result;
    for (int I = 0; I < S.Count(); ++I)
        Result.push_back(S.Strings(I));
    return Result;
}

// The type and bytes of a value, read past the class under test.
struct TRawValue {
    DWORD Type = REG_NONE;
    std::vector<uint8_t> Bytes;
};

// Makes two calls: the first, with no buffer, gets the type and byte size, and the second fills a
// buffer of that size. A missing key or value leaves Type at REG_NONE and Bytes empty.
// RRF_NOEXPAND returns expandable strings as stored.
TRawValue RawValue(const char* SubKey, const char* Name)
{
    TRawValue Result;
    DWORD Size = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, SubKey, Name, RRF_RT_ANY | RRF_NOEXPAND, &Result.Type, nullptr, &Size) !=
        ERROR_SUCCESS)
        return Result;
    Result.Bytes.resize(Size);
    RegGetValueA(HKEY_CURRENT_USER, SubKey, Name, RRF_RT_ANY | RRF_NOEXPAND, &Result.Type, Result.Bytes.data(), &Size);
    return Result;
}

// Answers the message of an ERegistryException thrown by Operation, or "no error" when it returns.
// A missing throw therefore shows up as a mismatched string, while other exception types pass
// through.
std::string RegistryErrorOf(const std::function<void()>& Operation)
{
    try {
        Operation();
    } catch (const ERegistryException& E) {
        return E.Message();
    }
    return "no error";
}

// Every test works below HKEY_CURRENT_USER\Software\TarnTest, which is removed before
// and after it.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { TRegistry().DeleteKey(TestKey); }
    void TearDown() override { TRegistry().DeleteKey(TestKey); }
};

} // namespace

TEST_F(Registry, EachValueTypeRoundTripsWithItsRegistryType)
{
    {
        // The writer is scoped so it is destroyed before a second TRegistry reads the values back.
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(TestKey, true));
        // \xE9 is a single byte outside ASCII; the raw table below expects exactly that byte plus
        // a terminator, so the string is stored narrow.
        Reg.WriteString("Midi In", "Port \xE9 1");
        Reg.WriteString("Empty", "");
        Reg.WriteInteger("TimeCode", -3);
        Reg.WriteBool("Deny Remote Admin", true);
        Reg.WriteBool("Midi", false);
        Reg.WriteFloat("Level", 0.1);
        const uint8_t Blob[] = {0, 1, 0xFE, 0xFF};
        Reg.WriteBinaryData("Blob", Blob, sizeof Blob);
    }
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(TestKey, false));
    EXPECT_EQ(Reg.ReadString("Midi In"), "Port \xE9 1");
    EXPECT_EQ(Reg.ReadString("Empty"), "");
    EXPECT_EQ(Reg.ReadInteger("TimeCode"), -3);
    EXPECT_TRUE(Reg.ReadBool("Deny Remote Admin"));
    EXPECT_FALSE(Reg.ReadBool("Midi"));
    // Exact equality holds because the double is stored as its eight raw bytes, not as text.
    EXPECT_EQ(Reg.ReadFloat("Level"), 0.1);
    uint8_t Back[8] = {};
    // The buffer of 8 is larger than the 4 stored bytes; the call answers the count actually
    // copied.
    EXPECT_EQ(Reg.ReadBinaryData("Blob", Back, sizeof Back), 4);
    EXPECT_EQ(std::vector<uint8_t>(Back, Back + 4), (std::vector<uint8_t>{0, 1, 0xFE, 0xFF}));

    const char* Sub = TestKey + 1;
    struct Expected {
        const char* Name;
        DWORD Type;
        std::vector<uint8_t> Bytes;
    };
    // The raw layouts are these. Strings keep their terminating zero, so the empty string is one
    // zero byte. Integers and bools are little-endian REG_DWORD: -3 is 0xFFFFFFFD, stored FD FF FF
    // FF, and true is 1. The float is the little-endian IEEE double of 0.1 (0x3FB999999999999A) as
    // REG_BINARY.
    const Expected Values[] = {
        {"Midi In", REG_SZ, {'P', 'o', 'r', 't', ' ', 0xE9, ' ', '1', 0}},
        {"Empty", REG_SZ, {0}},
        {"TimeCode", REG_DWORD, {0xFD, 0xFF, 0xFF, 0xFF}},
        {"Deny Remote Admin", REG_DWORD, {1, 0, 0, 0}},
        {"Midi", REG_DWORD, {0, 0, 0, 0}},
        {"Level", REG_BINARY, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {"Blob", REG_BINARY, {0, 1, 0xFE, 0xFF}},
    };
    for (const Expected& E : Values) {
        TRawValue Raw = RawValue(Sub, E.Name);
        // Streaming the name labels any failure with the value it concerns.
        EXPECT_EQ(Raw.Type, E.Type) << E.Name;
        EXPECT_EQ(Raw.Bytes, E.Bytes) << E.Name;
    }
}

TEST_F(Registry, MissingValues)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(TestKey, true));
    EXPECT_FALSE(Reg.ValueExists("Port Open"));
    // A missing string reads as empty and missing binary data as 0 bytes, while integer, bool and
    // float reads raise instead.
    EXPECT_EQ(Reg.ReadString("TC Source"), "");
    uint8_t Buffer[4];
    EXPECT_EQ(Reg.ReadBinaryData("Blob", Buffer, sizeof Buffer), 0);
    EXPECT_EQ(RegistryErrorOf([&] { Reg.ReadInteger("TimeCode"); }), "Failed to get data for 'TimeCode'");
    EXPECT_EQ(RegistryErrorOf([&] { Reg.ReadBool("Port Open"); }), "Failed to get data for 'Port Open'");
    EXPECT_EQ(RegistryErrorOf([&] { Reg.ReadFloat("Level"); }), "Failed to get data for 'Level'");
    // Deleting a value that is not there answers false rather than raising.
    EXPECT_FALSE(Reg.DeleteValue("Port Open"));
}

TEST_F(Registry, WrongTypeRaises)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(TestKey, true));
    Reg.WriteString("Text", "12");
    Reg.WriteInteger("Number", 12);
    // Ten bytes: too many for a float and for the 4-byte buffer below.
    Reg.WriteBinaryData("Long", "0123456789", 10);
    struct Case {
        const char* Read;
        std::function<void()> Operation;
        const char* Message;
    };
    uint8_t Small[4];
    // A value whose size does not fit is refused with the same message as a wrong type. For
    // example, 10 bytes read as a float or into 4 bytes both give "Invalid data type".
    const Case Cases[] = {
        {"integer of a text", [&] { Reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"bool of a text", [&] { Reg.ReadBool("Text"); }, "Invalid data type for 'Text'"},
        {"text of an integer", [&] { Reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"float of an integer", [&] { Reg.ReadFloat("Number"); }, "Invalid data type for 'Number'"},
        {"float of 10 bytes", [&] { Reg.ReadFloat("Long"); }, "Invalid data type for 'Long'"},
        {"binary of a text", [&] { Reg.ReadBinaryData("Text", Small, sizeof Small); }, "Invalid data type for 'Text'"},
        {"binary too large", [&] { Reg.ReadBinaryData("Long", Small, sizeof Small); }, "Invalid data type for 'Long'"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RegistryErrorOf(C.Operation), C.Message) << C.Read;
}

TEST_F(Registry, KeyAndValueListings)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(TestKey, true));
    Reg.CreateKey("Boxes");
    // Creates two levels, but only the immediate subkey Ports is listed.
    Reg.CreateKey("Ports\\Midi");
    Reg.WriteInteger("A", 1);
    Reg.WriteString("B", "x");
    TStringList Names;
    // The stale entry shows that GetKeyNames replaces the list's contents rather than appending to
    // them.
    Names.Add("stale");
    Reg.GetKeyNames(&Names);
    // Sorting makes the check independent of enumeration order.
    Names.Sort();
    EXPECT_EQ(Lines(Names), (std::vector<std::string>{"Boxes", "Ports"}));
    // The same list is reused; value names do not include subkeys, and the reverse also holds.
    Reg.GetValueNames(&Names);
    Names.Sort();
    EXPECT_EQ(Lines(Names), (std::vector<std::string>{"A", "B"}));

    // A relative path opens a subkey of the current key.
    ASSERT_TRUE(Reg.OpenKey("Boxes", false));
    Reg.GetValueNames(&Names);
    EXPECT_EQ(Names.Count(), 0);
}

TEST_F(Registry, RelativeAndAbsoluteKeyPaths)
{
    TRegistry Reg;
    EXPECT_EQ(Reg.RootKey(), HKEY_CURRENT_USER);
    // Opening without create fails on a missing key and leaves no current key.
    EXPECT_FALSE(Reg.OpenKey(TestKey, false));
    EXPECT_EQ(Reg.CurrentKey(), nullptr);
    ASSERT_TRUE(Reg.OpenKey(TestKey, true));
    // CurrentPath is kept without the leading backslash.
    EXPECT_EQ(Reg.CurrentPath(), "Software\\TarnTest");
    // A relative path is appended to the current path, and the missing subkeys are created.
    ASSERT_TRUE(Reg.OpenKey("Net\\Pool", true));
    EXPECT_EQ(Reg.CurrentPath(), "Software\\TarnTest\\Net\\Pool");
    Reg.WriteBool("OutputEnabled", true);
    // An absolute path replaces the current path instead of extending it.
    ASSERT_TRUE(Reg.OpenKey("\\Software\\TarnTest\\Net", false));
    EXPECT_EQ(Reg.CurrentPath(), "Software\\TarnTest\\Net");
    EXPECT_TRUE(Reg.KeyExists("Pool"));
    EXPECT_TRUE(Reg.KeyExists("\\Software\\TarnTest\\Net\\Pool"));
    EXPECT_FALSE(Reg.KeyExists("Pool\\Nothing"));
    // With no key open, a path without a leading backslash resolves from the root key.
    Reg.CloseKey();
    EXPECT_EQ(Reg.CurrentKey(), nullptr);
    EXPECT_EQ(Reg.CurrentPath(), "");
    EXPECT_TRUE(Reg.KeyExists("Software\\TarnTest\\Net\\Pool"));
}

TEST_F(Registry, DeleteKeyRemovesSubkeys)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(TestKey, true));
    Reg.CreateKey("Boxes\\10.0.0.1\\Ranges");
    Reg.CreateKey("Boxes\\10.0.0.2");
    Reg.CreateKey("Keep");
    // Deletes the whole subtree, including the nested Ranges key, and leaves siblings alone.
    EXPECT_TRUE(Reg.DeleteKey("Boxes"));
    EXPECT_FALSE(Reg.KeyExists("Boxes"));
    EXPECT_TRUE(Reg.KeyExists("Keep"));
    // Deleting a missing key, or an empty name, answers false.
    EXPECT_FALSE(Reg.DeleteKey("Boxes"));
    EXPECT_FALSE(Reg.DeleteKey(""));
}

TEST_F(Registry, ReadOnlyKeyRefusesWrites)
{
    { TRegistry().CreateKey(TestKey); }
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(TestKey));
    EXPECT_EQ(Reg.Access(), static_cast<REGSAM>(KEY_READ));
    // The write is refused by the system and surfaces as the "set data" message.
    EXPECT_EQ(RegistryErrorOf([&] { Reg.WriteInteger("TimeCode", 1); }), "Failed to set data for 'TimeCode'");
    // A missing key cannot be opened read-only, because nothing is created.
    EXPECT_FALSE(Reg.OpenKeyReadOnly("Missing"));
}

TEST_F(Registry, WithoutOpenKeyReadsNothingAndWritesRaise)
{
    TRegistry Reg;
    // With no key open, reads behave as for a missing value while writes raise.
    EXPECT_FALSE(Reg.ValueExists("Midi"));
    EXPECT_EQ(Reg.ReadString("Midi In"), "");
    EXPECT_EQ(RegistryErrorOf([&] { Reg.WriteBool("Midi", true); }), "Failed to set data for 'Midi'");
}

TEST_F(Registry, RegIniFileReadsAndWritesBySection)
{
    // A section maps to a subkey of this key and an ident to a value name; an empty section means
    // the key itself.
    TRegIniFile Ini("Software\\TarnTest\\App");
    EXPECT_EQ(Ini.FileName(), "Software\\TarnTest\\App");
    EXPECT_EQ(Ini.CurrentPath(), "Software\\TarnTest\\App");
    EXPECT_EQ(Ini.ReadString("Splitter", "Position", "326"), "326");
    Ini.WriteString("Splitter", "Position", "300");
    Ini.WriteString("", "Top", "root value");
    EXPECT_EQ(Ini.ReadString("Splitter", "Position", "326"), "300");
    EXPECT_EQ(Ini.ReadString("Splitter", "Other", "d"), "d");
    EXPECT_EQ(Ini.ReadString("", "Top", ""), "root value");
    // The section's subkey holds the value as REG_SZ.
    EXPECT_EQ(RawValue("Software\\TarnTest\\App\\Splitter", "Position").Type, static_cast<DWORD>(REG_SZ));

    // DeleteKey with an ident removes only that value, so the next read falls back to the default.
    Ini.DeleteKey("Splitter", "Position");
    EXPECT_EQ(Ini.ReadString("Splitter", "Position", "326"), "326");
    Ini.DeleteKey("", "Top");
    EXPECT_EQ(Ini.ReadString("", "Top", "gone"), "gone");
}

TEST_F(Registry, RegIniFileOpenedReadOnlyAsTheIniControlDoes)
{
    { TRegIniFile("Software\\TarnTest\\App").WriteString("S", "K", "v"); }
    TRegIniFile Ini("");
    // Even with lazy writing on, the write below raises at once rather than being deferred.
    Ini.SetLazyWrite(true);
    Ini.SetRootKey(HKEY_CURRENT_USER);
    // A trailing backslash in the path is accepted.
    ASSERT_TRUE(Ini.OpenKeyReadOnly("Software\\TarnTest\\App\\"));
    EXPECT_EQ(Ini.ReadString("S", "K", "d"), "v");
    EXPECT_THROW(Ini.WriteString("S", "K", "w"), ERegistryException);
    // The refused write left the stored value unchanged.
    EXPECT_EQ(Ini.ReadString("S", "K", "d"), "v");
}
