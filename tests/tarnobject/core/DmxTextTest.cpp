/*
 * Checks the text conversions for DMX addresses, permille values, padded fields, byte-percent
 * level tables and times counted in tenths of a second. Most tests run a table of inputs through
 * one conversion and stream the input into each expectation, so a failure names its case.
 */
#include "tarnobject/core/DmxText.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

namespace {

// Indexes LevelText by level and copies the entry into a std::string through its data pointer, so
// Level must stay within the table, here 0 to 255.
std::string LevelString(int Level)
{
    return LevelText[static_cast<size_t>(Level)].data();
}

TEST(DmxTextTest, AddressToText)
{
    // The cases expect universe (A-1)/512+1 and channel (A-1)%512+1, so 513 gives 2.1 and
    // 4294967295 gives 8388608.511. Address 0 gives dashes only when they are asked for.
    struct {
        uint32_t Address;
        bool Dashes;
        const char* Text;
    } Cases[] = {{1, false, "1.1"},       {512, false, "1.512"}, {513, true, "2.1"},
                 {0, true, "---"},        {0, false, ""},        {4294967295u, false, "8388608.511"}};
    for (auto& C : Cases)
        EXPECT_EQ(DmxAddressToText(C.Address, C.Dashes), C.Text) << C.Address;
}

TEST(DmxTextTest, TextToAddress)
{
    // Colon and dot both separate universe and channel, surrounding spaces are skipped and
    // trailing letters ignored: " 3.10 " gives 2*512+10 = 1034.
    struct {
        const char* Text;
        int32_t Address;
    } Cases[] = {{"2.1", 513}, {"1:512", 512}, {"700", 700}, {" 3.10 ", 1034}, {"1.2.3", 3}, {"2.5x", 517}};
    for (auto& C : Cases)
        EXPECT_EQ(TextToDmxAddress(C.Text), C.Address) << C.Text;
}

TEST(DmxTextTest, TextToAddressRefusesWhatNamesNoChannel)
{
    // Each text is expected to throw: a zero universe or channel, a channel above 512, a missing
    // part, letters, or a universe as large as 9999999.
    for (const char* Text : {"abc", "0.1", "-1.5", ".5", "1.0", "1.513", "1.", "x.3", "9999999.1"})
        EXPECT_THROW(TextToDmxAddress(Text), EConvertError) << Text;
}

TEST(DmxTextTest, PermilleText)
{
    // Every expected text is five characters wide: 1000 shows only the percent sign, values below
    // it keep one decimal, larger ones drop it, and 123456 keeps its first five digits.
    struct {
        uint32_t Value;
        const char* Text;
    } Cases[] = {{1000, "  %  "}, {0, " 0.0%"}, {5, " 0.5%"}, {999, "99.9%"}, {1234, " 123%"}, {123456, "12345"}};
    for (auto& C : Cases)
        EXPECT_EQ(PermilleToText(C.Value), C.Text) << C.Value;
}

TEST(DmxTextTest, CenterAndPadding)
{
    // The spare column goes to the right, tildes are dropped before centering, and text wider than
    // the field is cut.
    EXPECT_EQ(CenterText("ab", 5), " ab  ");
    EXPECT_EQ(CenterText("a~b~c", 5), " abc ");
    EXPECT_EQ(CenterText("~~", 3), "   ");
    EXPECT_EQ(CenterText("abcdefg", 4), "abcd");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(RepeatChar(2, '*'), "**");
    EXPECT_EQ(IntToStrWidth(42, 5), "   42");
    EXPECT_EQ(IntToStrWidth(123456, 3), "123456");
    // A width of 20 yields only twelve characters, while a number longer than its width is never
    // cut.
    EXPECT_EQ(IntToStrWidth(1, 20), std::string(11, ' ') + "1");
}

TEST(DmxTextTest, LevelTablesRoundTiesToEven)
{
    EXPECT_EQ(PercentOfByte[1], 0);
    EXPECT_EQ(PercentOfByte[2], 1);
    EXPECT_EQ(PercentOfByte[254], 100);
    EXPECT_EQ(PercentOfByte[255], 100);
    // Byte is percent times 255/100 with ties going to the even byte: 10% is 25.5 and becomes 26,
    // 30% is 76.5 and becomes 76.
    struct {
        int Percent;
        int Level;
    } Ties[] = {{10, 26}, {30, 76}, {50, 128}, {70, 178}, {90, 230}};
    for (auto& T : Ties) {
        EXPECT_EQ(ByteOfPercent[static_cast<size_t>(T.Percent)], T.Level) << T.Percent;
        EXPECT_EQ(PercentToByte(static_cast<uint16_t>(T.Percent)), T.Level) << T.Percent;
    }
    EXPECT_EQ(ByteToPercent(128), 50);
    EXPECT_EQ(LevelString(0), "  ");
    EXPECT_EQ(LevelString(1), "[]");
    EXPECT_EQ(LevelString(20), " 8");
    EXPECT_EQ(LevelString(128), "50");
    EXPECT_EQ(LevelString(255), " F");
}

TEST(DmxTextTest, TextToTenths)
{
    // A bare number of three or more digits reads as minutes and then two-digit seconds, so "130"
    // is 90 s and "160" is 120 s; "12345" fails because 7425 s exceeds 65535 tenths.
    struct {
        const char* Text;
        bool Ok;
        uint16_t Tenths;
    } Cases[] = {{"1:30", true, 900},  {"5", true, 50},     {"2.5", true, 25},   {".5", true, 5},
                 {"7000", true, 42000}, {"130", true, 900},  {"59", true, 590},   {"160", true, 1200},
                 {"", true, 0},         {"12.", true, 120},  {" 1 : 05 ", true, 650},
                 {"2.55", false, 0},    {"12345", false, 0}, {"2.x", false, 0},  {"a", false, 0},
                 {"1:x", false, 0},     {"110:0", false, 0}, {"6553.5", true, 65535}, {"6553.6", false, 0}};
    for (auto& C : Cases) {
        // Starts at 77 so that a success which leaves Value untouched shows up, as with the empty
        // text expecting 0.
        uint16_t Value = 77;
        EXPECT_EQ(TextToTenths(Value, C.Text), C.Ok) << C.Text;
        if (C.Ok) {
            EXPECT_EQ(Value, C.Tenths) << C.Text;
        }
    }
}

TEST(DmxTextTest, TenthsAsTimes)
{
    // A day has 864000 tenths, so 864 tenths is 0.001; DecimalTextToTenths drops a second decimal
    // and caps at 65535.
    EXPECT_DOUBLE_EQ(TenthsToTime(36010), EncodeTime(1, 0, 1, 0));
    EXPECT_DOUBLE_EQ(TenthsToTime(615), EncodeTime(0, 1, 1, 500));
    EXPECT_DOUBLE_EQ(TenthsToDays(864), 0.001);
    EXPECT_EQ(DecimalTextToTenths(" 12.34 "), 123);
    EXPECT_EQ(DecimalTextToTenths("7"), 70);
    EXPECT_EQ(DecimalTextToTenths("99999"), 65535);
    EXPECT_DOUBLE_EQ(DecimalTextToTime("86.4"), 0.001);
}

} // namespace
