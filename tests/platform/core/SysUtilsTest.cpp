/*
 * Checks the number, text and comparison helpers: integer and float conversions both ways with
 * their refusals and error messages, trimming, case mapping, byte-wise and locale-style
 * comparisons, GUID text, quoting, searching and replacing. Float tests hold a
 * TFormatSettingsScope for their whole body, so results do not depend on the machine's locale.
 */
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Puts the settings back after a test that changes them.
class SysUtilsSettings : public testing::Test {
protected:
    // The fixed start values, whatever the user's locale; put back after the test.
    TFormatSettingsScope Pinned;
};
}

TEST(SysUtils, IntToStrAndHex)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    // The minimum is the one int64_t value whose magnitude has no positive int64_t counterpart.
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    // Digits is a minimum width: shorter results are padded with zeros, longer ones are never cut,
    // and a zero width still gives one digit.
    EXPECT_EQ(IntToHex(255u, 2), "FF");
    EXPECT_EQ(IntToHex(255u, 4), "00FF");
    EXPECT_EQ(IntToHex(0u, 0), "0");
    EXPECT_EQ(IntToHex(0x1234u, 2), "1234");
    EXPECT_EQ(IntToHex(uint8_t{0xAB}, 1), "AB");
    // A signed value shows the two's complement of its own width.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    // The width comes from the argument's type: an int16_t gives four digits, an int eight and an
    // int64_t sixteen, whatever Digits asks.
    EXPECT_EQ(IntToHex(int16_t{-2}, 2), "FFFE");
    EXPECT_EQ(IntToHex(int64_t{-1}, 0), "FFFFFFFFFFFFFFFF");
}

TEST(SysUtils, StrToIntReadsDecimalAndHexadecimal)
{
    // Leading blanks and a sign are allowed; hexadecimal comes after $, 0x or X with the sign
    // before the prefix, and reads the 32 bits as they stand, so $FFFFFFFF is -1 and $80000000 is
    // the minimum, while decimal must fit the signed range.
    const std::vector<std::pair<std::string, int32_t>> Cases = {
        {"0", 0},          {"  42", 42},           {"-17", -17},          {"+8", 8},
        {"$FF", 255},      {"0x1f", 31},           {"X10", 16},           {"-$10", -16},
        {"007", 7},        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1}, {"$80000000", -2147483647 - 1},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(StrToInt(Text), Expected) << Text;
}

TEST(SysUtils, StrToIntRejectsBadTexts)
{
    // Blanks count only before the number, so a trailing blank or a leading tab is refused, as are
    // a doubled sign, a sign or prefix with no digits, decimals, decimal values one past either
    // limit, and a ninth hexadecimal digit.
    for (const std::string Text : {"", " ", "12 ", "1a", "-", "$", "0x", "1.5", "2147483648", "-2147483649",
                                   "$100000000", "--1", "\t1"}) {
        try {
            StrToInt(Text);
            ADD_FAILURE() << "accepted '" << Text << "'";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + Text + "' is not a valid integer value");
        }
    }
}

TEST(SysUtils, StrToInt64AndDefaults)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // Sixteen hexadecimal digits fill all 64 bits, so all F's read as -1.
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("4294967296"), 4294967296);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToIntDef("12", -1), 12);
    // StrToIntDef answers the default instead of throwing.
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    int32_t Value = 99;
    EXPECT_TRUE(TryStrToInt("-3", Value));
    EXPECT_EQ(Value, -3);
    EXPECT_FALSE(TryStrToInt("3-", Value));
}

TEST(SysUtils, TryStrToBoolTakesTheNamesAndNumbers)
{
    struct TCase {
        const char* Text;
        bool Read;
        bool Value;
    };
    // Names match ignoring case; a number reads as false only when it is 0, and any other number,
    // negative ones included, is true; blanks are not trimmed.
    const TCase Cases[] = {{"TRUE", true, true}, {"false", true, false}, {"True", true, true}, {"0", true, false},
                           {"-1", true, true},   {"2", true, true},      {"yes", false, false}, {"", false, false},
                           {"TRUE ", false, false}};
    for (const TCase& C : Cases) {
        // Starting from the opposite of the expected value shows whether the call wrote it.
        bool Value = !C.Value;
        EXPECT_EQ(TryStrToBool(C.Text, Value), C.Read) << C.Text;
        EXPECT_EQ(Value, C.Read ? C.Value : !C.Value) << C.Text << " (a refused text leaves the value alone)";
    }
}

TEST(SysUtils, RadixTextsGoBothWays)
{
    // Each row goes both ways; the written text is compared with SameText because its digits may
    // differ in case from a row such as aF1.
    const struct {
        int Radix;
        const char* Text;
        int64_t Value;
    } Cases[]{{16, "aF1", 2801},
              {2, "-101", -5},
              {36, "Z", 35},
              {8, "0", 0},
              {16, "7FFFFFFFFFFFFFFF", std::numeric_limits<int64_t>::max()},
              {16, "-8000000000000000", std::numeric_limits<int64_t>::min()},
              {10, "-42", -42}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(StrToInt64Radix(C.Text, C.Radix), C.Value);
        EXPECT_TRUE(SameText(IntToStrRadix(C.Value, C.Radix), C.Text));
    }
    // The unsigned 8000000000000000 is one past the int64_t maximum and refused, while the same
    // digits after a minus read as the minimum; unlike StrToInt, a leading blank is refused here,
    // and so is a digit too big for the radix, 2 in base 2.
    for (const char* Bad : {"G", "", "-", "1-", "8000000000000000", " 1"})
        EXPECT_THROW(StrToInt64Radix(Bad, 16), EConvertError) << Bad;
    EXPECT_THROW(StrToInt64Radix("2", 2), EConvertError);
}

TEST(SysUtils, ValAnswersThePositionOfTheFirstBadCharacter)
{
    struct TCase {
        std::string Text;
        int Code;
        int32_t Value; // what was read before the bad character
    };
    // Code is the 1-based position of the first character that stopped the read, or 0 when all
    // were read; one past the end means the text ended where a digit was needed. In '  $1G' the
    // blanks count, so G is at 5; in 2147483648 the tenth digit would overflow, so it is reported,
    // and Value keeps the first nine digits, 214748364.
    const std::vector<TCase> Cases = {
        {"123", 0, 123},   {"12a", 3, 12},        {"-12a", 4, -12},        {"", 1, 0},
        {"-", 2, 0},       {"  $1G", 5, 1},       {"12 ", 3, 12},          {"1.5", 2, 1},
        {"abc", 1, 0},     {"2147483648", 10, 214748364}, {"0x", 3, 0},
    };
    for (const TCase& C : Cases) {
        // -99 is never a right answer, so each row proves that Val wrote Value even when it
        // stopped early.
        int32_t Value = -99;
        EXPECT_EQ(Val(C.Text, Value), C.Code) << C.Text;
        EXPECT_EQ(Value, C.Value) << C.Text;
    }
}

TEST(SysUtils, TrimRemovesBlanksAndControlCharacters)
{
    // Tab, CR and LF are trimmed along with blanks.
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0"); // the no-break space is text
}

TEST(SysUtils, CaseMapping)
{
    // UpperCase and LowerCase change only ASCII letters and leave every other byte as it is; the
    // Ansi forms map high bytes as well, as the expected texts show.
    EXPECT_EQ(UpperCase("ab\xE9z"), "AB\xE9Z");
    EXPECT_EQ(LowerCase("AB\xC9Z"), "ab\xC9z");
    EXPECT_EQ(AnsiUpperCase("a\xE9\xFF\x9A\xDF"), "A\xC9\x9F\x8A\xDF");
    EXPECT_EQ(AnsiLowerCase("Z\xC0\x8A\x9F\xD7"), "z\xE0\x9A\xFF\xD7");
}

TEST(SysUtils, ByteWiseComparisons)
{
    // CompareStr compares byte values, so upper-case B (0x42) sorts before lower-case a (0x61),
    // and a text sorts after its own prefix.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_GT(CompareStr("ab", "a"), 0);
    EXPECT_EQ(CompareStr("x", "x"), 0);
    // CompareText folds only a to z before comparing.
    EXPECT_EQ(CompareText("Abc", "aBC"), 0);
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_TRUE(SameText("Kel8", "KEL8"));
    EXPECT_FALSE(SameText("\xE9", "\xC9")); // only 'a'..'z' fold
    EXPECT_FALSE(SameText("a", "ab"));
}

TEST(SysUtils, AnsiComparisonsFollowTheReadersOrder)
{
    // AnsiCompareText orders by letter ignoring case, so apple comes before Banana even though a
    // is above B byte-wise, and it folds high letters that CompareText leaves apart.
    EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
    EXPECT_EQ(AnsiCompareText("\xC4rger", "\xE4RGER"), 0);
    EXPECT_TRUE(AnsiSameText("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_FALSE(AnsiSameText("\xE9", "e"));
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);  // lower case first
    EXPECT_LT(AnsiCompareStr("A", "b"), 0);  // but letters before case
    EXPECT_NE(AnsiCompareStr("a", "A"), 0);

    // An accented letter sorts beside its plain letter; symbols before digits before letters.
    std::vector<std::string> Words = {"f", "\xE9", "E", "e", "1", "-", "z", "\xC9", "10", "a", "\xE0"};
    std::sort(Words.begin(), Words.end(), [](const std::string& A, const std::string& B) {
        return AnsiCompareStr(A, B) < 0;
    });
    const std::vector<std::string> Expected = {"-", "1", "10", "a", "\xE0", "e", "E", "\xE9", "\xC9", "f", "z"};
    EXPECT_EQ(Words, Expected);
}

TEST(SysUtils, AnsiCompareStrIsZeroOnlyForEqualTexts)
{
    // All 65536 single-byte pairs are checked: a zero result must mean equal bytes, and swapping
    // the arguments must give the exact negative; ASSERT stops at the first broken pair instead of
    // flooding the output.
    for (int A = 0; A < 256; ++A)
        for (int B = 0; B < 256; ++B) {
            const std::string SA(1, static_cast<char>(A));
            const std::string SB(1, static_cast<char>(B));
            ASSERT_EQ(AnsiCompareStr(SA, SB) == 0, A == B) << A << " " << B;
            ASSERT_EQ(AnsiCompareStr(SA, SB), -AnsiCompareStr(SB, SA));
        }
}

TEST(SysUtils, FloatToStrGivesTheShortestGeneralForm)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // Up to 15 significant digits, rounded: 1/3 shows fifteen 3s and 2/3 ends in 7. A value
    // needing more integer digits than that, such as 1E15 with 16, switches to exponent form, as
    // does anything below 0.00001; exponents have no plus sign or leading zeros, and negative zero
    // loses its sign.
    const std::vector<std::pair<double, std::string>> Cases = {
        {0.0, "0"},          {1.5, "1.5"},       {-2.25, "-2.25"},           {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},          {1e15, "1E15"},             {999999999999999.0, "999999999999999"},
        {0.00001, "0.00001"}, {0.000001, "1E-6"}, {-0.0, "0"},               {123.0, "123"},
        {2.0 / 3, "0.666666666666667"},          {1e100, "1E100"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& [Value, Expected] : Cases)
        EXPECT_EQ(FloatToStr(Value), Expected) << Value;
}

TEST(SysUtils, FloatToStrFFormats)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    struct TCase {
        double Value;
        TFloatFormat Format;
        int Precision, Digits;
        std::string Expected;
    };
    // Precision counts significant digits; Digits counts decimals for ffFixed, ffNumber and
    // ffCurrency, but minimum exponent digits for ffExponent. 123.456 at precision 4 becomes 123.5
    // before padding to 123.50; -999.999 rounds to -1000.00 and only then gains its separator; 1.5
    // at precision 4 shows 1.500 with an exponent padded to two digits and a plus sign. ffGeneral
    // at precision 3 turns 1234.5 into 1.23E3, since four integer digits don't fit, while 99.96
    // rounds to 100, which does.
    const std::vector<TCase> Cases = {
        {1234.5678, ffFixed, 15, 2, "1234.57"},
        {0.125, ffFixed, 15, 2, "0.13"},      // a tie rounds away from zero
        {-0.125, ffFixed, 15, 2, "-0.13"},
        {-0.001, ffFixed, 15, 2, "0.00"},     // no sign on a zero
        {123.456, ffFixed, 4, 2, "123.50"},   // the precision limits the digits
        {2.5, ffFixed, 15, 0, "3"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-999.999, ffNumber, 15, 2, "-1,000.00"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
        {1.5, ffExponent, 4, 2, "1.500E+00"},
        {-0.00123, ffExponent, 3, 0, "-1.23E-3"},
        {0.0, ffExponent, 3, 3, "0.00E+000"},
        {1234.5, ffGeneral, 3, 0, "1.23E3"},
        {99.96, ffGeneral, 3, 0, "100"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(FloatToStrF(C.Value, C.Format, C.Precision, C.Digits), C.Expected) << C.Value;
}

TEST_F(SysUtilsSettings, FloatTextsFollowTheSettings)
{
    // The separator works both ways: writing gives 1,5, and reading accepts 2,5 but refuses 2.5.
    SetDecimalSeparator(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(StrToFloat("2,5"), 2.5);
    EXPECT_THROW(StrToFloat("2.5"), EConvertError);
    // FormatSettings() is changed in place through the reference it returns; the currency texts
    // below then use the thousand separator, currency string and both format codes set here.
    FormatSettings().ThousandSeparator = '.';
    FormatSettings().CurrencyString = "EUR";
    FormatSettings().CurrencyFormat = 3;
    FormatSettings().NegCurrFormat = 8;
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "1.234,50 EUR");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "-1.234,50 EUR");
}

TEST(SysUtils, StrToFloatReadsPlainAndExponentForms)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // Blanks around the number, a sign, and a missing integer or fraction part are accepted; an
    // exponent too small gives 0, while one too large (1e400) is refused below.
    const std::vector<std::pair<std::string, double>> Cases = {
        {" 1.5 ", 1.5}, {"-2", -2}, {"+.5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"1E-2", 0.01},
        {"-0", 0},      {"1e-400", 0}, {"0.1", 0.1}, {"00012.50", 12.5},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(StrToFloat(Text), Expected) << Text;

    // Refused texts include inf and nan, which FloatToStr writes, hexadecimal, a comma under the
    // default decimal point, and a blank inside the number; TryStrToFloat leaves Value at 7 for
    // each of them.
    for (const std::string Text : {"", ".", "1e", "1e+", "abc", "1.5x", "inf", "nan", "0x10", "1e400", "1,5", "--1",
                                   "1 2"}) {
        double Value = 7;
        EXPECT_FALSE(TryStrToFloat(Text, Value)) << Text;
        EXPECT_EQ(Value, 7) << Text;
        try {
            StrToFloat(Text);
            ADD_FAILURE() << Text;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + Text + "' is not a valid floating point value");
        }
    }
}

TEST(SysUtils, GuidQuotesPositionsAndReplacing)
{
    const TGUID Guid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The first number is written as eight hex digits, the next two as four each, and the eight
    // bytes as two digits each, split into groups of two and six, inside braces and in upper case.
    EXPECT_EQ(GUIDToString(Guid), "{12345678-9ABC-DEF0-0102-030405060708}");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    // Pos is 1-based and answers the first match, or 0 for no match or an empty needle.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);

    struct TCase {
        std::string S, Old, New;
        TReplaceFlags Flags;
        std::string Expected;
    };
    // Without rfReplaceAll only the first match changes; matching keeps case unless rfIgnoreCase
    // is set, which also folds the high bytes in the last-but-one row; an empty Old changes
    // nothing, and matches do not overlap, so aaa with aa gives ba.
    const std::vector<TCase> Cases = {
        {"aXbXc", "X", "-", {}, "a-bXc"},
        {"aXbXc", "X", "-", {rfReplaceAll}, "a-b-c"},
        {"aXbxc", "x", "-", {rfReplaceAll, rfIgnoreCase}, "a-b-c"},
        {"aXbxc", "x", "-", {rfReplaceAll}, "aXb-c"},
        {"abc", "", "-", {rfReplaceAll}, "abc"},
        {"aaa", "aa", "b", {rfReplaceAll}, "ba"},
        {"\xC9t\xE9", "\xE9", "e", {rfReplaceAll, rfIgnoreCase}, "ete"},
        {"abc", "abc", "", {}, ""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(StringReplace(C.S, C.Old, C.New, C.Flags), C.Expected) << C.S;
}
