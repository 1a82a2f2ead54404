/*
 * Tests TIniFile against real files in a fresh temporary folder for each test. The fixture names
 * the folder after the running test and empties it first. Each test either writes raw bytes and
 * reads them back through TIniFile, or writes through TIniFile and compares the exact bytes left
 * on disk. The tests cover several rules: missing keys give back the default unchanged, integer
 * and bool text is converted case by case, and text that would break a line must raise without
 * disturbing what is stored. Before reading the bytes, a test closes its TIniFile in an inner
 * block or calls UpdateFile.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/StringList.h"

namespace {

// Copies a TStrings into a vector so gtest can compare the whole list at once and print it on
// failure.
std::vector<std::string> Lines(const TStrings& S)
{
    std::vector<std::string> Result;
    for (int I = 0; I < S.Count(); ++I)
        Result.push_back(S.Strings(I));
    return Result;
}

// An INI file in a folder of its own under the temporary folder, removed afterwards.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Putting the test name in the folder keeps tests from sharing a file, and remove_all
        // first clears anything left by an interrupted run.
        Dir = std::filesystem::temp_directory_path() /
              ("tarn-ini-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        FileName = (Dir / "TarnBoxes.def").string();
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string FileBytes() const
    {
        std::ifstream In(FileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    void WriteFileBytes(const std::string& Bytes) const
    {
        // Opened in binary mode so "\r\n" reaches the file exactly as given, with no newline
        // translation.
        std::ofstream(FileName, std::ios::binary) << Bytes;
    }

    std::filesystem::path Dir;
    std::string FileName;
};

} // namespace

// Section names are matched regardless of case, so "wanboxes" finds "WanBoxes". A key written with
// an empty value reads back as empty, not as the default. A default such as " def " comes back
// with its spaces intact.
TEST_F(IniFile, StringsRoundTripAndMissingKeysAnswerTheDefaultUnchanged)
{
    TIniFile Ini(FileName);
    EXPECT_EQ(Ini.FileName(), FileName);
    EXPECT_EQ(Ini.ReadString("WanBoxes", "10.0.0.1", "none "), "none ");   // no file yet
    Ini.WriteString("WanBoxes", "10.0.0.1", "KEL2-10-00:1A:2B");
    Ini.WriteString("WanBoxes", "Blank", "");
    EXPECT_EQ(Ini.ReadString("WanBoxes", "10.0.0.1", ""), "KEL2-10-00:1A:2B");
    EXPECT_EQ(Ini.ReadString("wanboxes", "10.0.0.1", ""), "KEL2-10-00:1A:2B");
    EXPECT_EQ(Ini.ReadString("WanBoxes", "Blank", "default"), "");
    EXPECT_EQ(Ini.ReadString("WanBoxes", "10.0.0.2", " def "), " def ");
    EXPECT_EQ(Ini.ReadString("Other", "10.0.0.1", "def"), "def");
}

TEST_F(IniFile, IntegersReadDecimalAndHexadecimalElseTheDefault)
{
    struct Case {
        const char* Stored;
        int32_t Expected;
    };
    // "$1F" reads as 31 and "0x10" or "0X10" as 16. Text with trailing junk ("12abc"), empty text,
    // or a number beyond int32 such as 99999999999 gives the default -1.
    const Case Cases[] = {
        {"12", 12}, {"-5", -5}, {"$1F", 31}, {"0x10", 16}, {"0X10", 16},
        {"abc", -1}, {"", -1}, {"12abc", -1}, {"99999999999", -1},
    };
    TIniFile Ini(FileName);
    for (const Case& C : Cases) {
        Ini.WriteString("N", "Value", C.Stored);
        EXPECT_EQ(Ini.ReadInteger("N", "Value", -1), C.Expected) << C.Stored;
    }
    EXPECT_EQ(Ini.ReadInteger("N", "Missing", 9600), 9600);
    // The int32 minimum is written as "-2147483648" and read back unchanged, so the negative edge
    // does not overflow.
    Ini.WriteInteger("N", "Min1", -2147483647 - 1);
    EXPECT_EQ(Ini.ReadString("N", "Min1", ""), "-2147483648");
    EXPECT_EQ(Ini.ReadInteger("N", "Min1", 0), -2147483647 - 1);
}

TEST_F(IniFile, BoolsAreStoredAsOneAndZero)
{
    {
        TIniFile Ini(FileName);
        Ini.WriteBool("Box", "On", true);
        Ini.WriteBool("Box", "Off", false);
    }
    // Only the first TIniFile's block has closed here, so these bytes are what it left behind:
    // CRLF line ends and one section header.
    EXPECT_EQ(FileBytes(), "[Box]\r\nOn=1\r\nOff=0\r\n");

    struct Case {
        const char* Stored;
        bool Default;
        bool Expected;
    };
    // Any integer other than zero reads as true, including 2 and -1. Text that is not a number,
    // such as "yes", gives whichever default was passed.
    const Case Cases[] = {
        {"1", false, true}, {"0", true, false}, {"2", false, true}, {"-1", false, true},
        {"yes", true, true}, {"yes", false, false},
    };
    TIniFile Ini(FileName);
    for (const Case& C : Cases) {
        Ini.WriteString("Box", "Flag", C.Stored);
        EXPECT_EQ(Ini.ReadBool("Box", "Flag", C.Default), C.Expected) << C.Stored;
    }
    EXPECT_TRUE(Ini.ReadBool("Box", "Missing", true));
    EXPECT_FALSE(Ini.ReadBool("Box", "Missing", false));
}

TEST_F(IniFile, SectionsAndKeysAreListed)
{
    WriteFileBytes("[WanBoxes]\r\n10.0.0.1=KEL2-10-00:00:00\r\n10.0.0.2=KEL8-01:02:03\r\n"
                   "[10.0.0.1]\r\nMin1=1\r\nMax1=512\r\n[Empty]\r\n");
    TIniFile Ini(FileName);
    TStringList S;
    // "stale" must be gone after ReadSections, which shows that the list is cleared rather than
    // appended to.
    S.Add("stale");
    Ini.ReadSections(&S);
    EXPECT_EQ(Lines(S), (std::vector<std::string>{"WanBoxes", "10.0.0.1", "Empty"}));
    Ini.ReadSection("WanBoxes", &S);
    EXPECT_EQ(Lines(S), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    Ini.ReadSectionValues("10.0.0.1", &S);
    EXPECT_EQ(Lines(S), (std::vector<std::string>{"Min1=1", "Max1=512"}));
    Ini.ReadSection("Missing", &S);
    EXPECT_EQ(S.Count(), 0);

    EXPECT_TRUE(Ini.SectionExists("wanboxes"));
    // "Empty" is listed by ReadSections, yet SectionExists is false because the section holds no
    // keys. ValueExists matches "MAX1" to "Max1" regardless of case.
    EXPECT_FALSE(Ini.SectionExists("Empty"));
    EXPECT_FALSE(Ini.SectionExists("Missing"));
    EXPECT_TRUE(Ini.ValueExists("10.0.0.1", "MAX1"));
    EXPECT_FALSE(Ini.ValueExists("10.0.0.1", "Min2"));
}

TEST_F(IniFile, EraseSectionAndDeleteKeyLeaveTheRest)
{
    WriteFileBytes("[WanBoxes]\r\n10.0.0.1=KEL2-10-00:00:00\r\n10.0.0.9=KEL8-09:09:09\r\n"
                   "[10.0.0.9]\r\nMin1=1\r\nMax1=512\r\n");
    {
        TIniFile Ini(FileName);
        Ini.EraseSection("WanBoxes");
        Ini.WriteString("WanBoxes", "10.0.0.1", "KEL2-10-00:00:00");
        Ini.WriteInteger("10.0.0.1", "Min1", 1);
        Ini.DeleteKey("10.0.0.9", "Min1");
        Ini.DeleteKey("10.0.0.9", "Missing");
        Ini.EraseSection("Missing");
    }
    EXPECT_EQ(FileBytes(), "[10.0.0.9]\r\nMax1=512\r\n"
                           "[WanBoxes]\r\n10.0.0.1=KEL2-10-00:00:00\r\n"
                           "[10.0.0.1]\r\nMin1=1\r\n");
}

TEST_F(IniFile, EraseSectionOfAMissingFileCreatesNothing)
{
    TIniFile Ini(FileName);
    EXPECT_NO_THROW(Ini.EraseSection("WanBoxes"));
    Ini.UpdateFile();
    // Erasing a section of a file that does not exist, then calling UpdateFile, must not create
    // the file.
    EXPECT_FALSE(std::filesystem::exists(FileName));
}

TEST_F(IniFile, TextsThatWouldBreakTheLineRaise)
{
    TIniFile Ini(FileName);
    Ini.WriteString("S", "Key", "kept");
    // These are a CR-LF pair followed by a section header, a lone LF, a lone CR, and an embedded
    // NUL. The length 3 keeps the NUL in the string.
    const std::string Bad[] = {"a\r\n[Evil]", "a\nb", "a\rb", std::string("a\0b", 3)};
    for (const std::string& Text : Bad) {
        EXPECT_THROW(Ini.WriteString("S", "Key", Text), EIniFileException);
        EXPECT_THROW(Ini.WriteString("S", Text, "v"), EIniFileException);
        EXPECT_THROW(Ini.WriteString(Text, "Key", "v"), EIniFileException);
    }
    Ini.UpdateFile();
    // All twelve failed writes left the earlier "kept" value as the only entry.
    EXPECT_EQ(FileBytes(), "[S]\r\nKey=kept\r\n");
}

TEST_F(IniFile, WritingIntoAMissingFolderRaises)
{
    std::string Name = (Dir / "missing" / "x.ini").string();
    TIniFile Ini(Name);
    try {
        Ini.WriteInteger("S", "K", 1);
        FAIL() << "no exception";
    } catch (const EIniFileException& E) {
        // The message carries the full path of the file that could not be written.
        EXPECT_EQ(E.Message(), "Unable to write to " + Name);
    }
}
