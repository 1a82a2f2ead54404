/*
 * Pins the results of small text, path and integer helpers, including how each treats empty,
 * negative, out-of-range and oversized input. Splitting is checked against a list that already
 * holds a line, to show whether that line is replaced or kept.
 */
#include "Components/xc/core/XcStrUtils.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/StringList.h"

using namespace xcstr;

namespace {

TEST(XcStrUtils, TextRoutinesGiveTheseResults)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" a "));
    EXPECT_EQ(FillString(3, '*'), "***");
    EXPECT_EQ(FillString(-1, '*'), "");
    EXPECT_EQ(TrimBlanks("\t  a b \r\n"), "a b");
    // Control characters such as 0x01 count as blanks too, so this text trims to nothing.
    EXPECT_EQ(TrimBlanks(" \x01 "), "");
    EXPECT_EQ(TextBefore("key=value=x", '='), "key");
    EXPECT_EQ(TextBefore("plain", '='), "plain");
    EXPECT_EQ(TextAfter("key=value=x", '='), "value=x");
    EXPECT_EQ(TextAfter("plain", '='), "plain");
    // TextAfter caps its result at 255 characters, so 300 characters after the separator give 255.
    EXPECT_EQ(TextAfter("=" + std::string(300, 'v'), '='), std::string(255, 'v'));
    const std::vector<std::string> Parts = {"a", "", "c"};
    EXPECT_EQ(JoinWithSeparator(Parts, ", "), "a, , c");
    EXPECT_EQ(JoinWithSeparator({}, ","), "");
    // Positions are 1-based: start 2 and length 3 of "abcdef" give "bcd". Start 0 acts as 1, a
    // length past the end is cut, and a start past the end gives "".
    EXPECT_EQ(SubText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(SubText("abcdef", 0, 2), "ab");
    EXPECT_EQ(SubText("abcdef", 5, 9), "ef");
    EXPECT_EQ(SubText("abcdef", 7, 1), "");
    EXPECT_EQ(TextPtr(""), nullptr);
    std::string Text = "ace";
    EXPECT_STREQ(TextPtr(Text), "ace");
    // Positions are 1-based: "b" at 2 makes "abce", position 0 puts "<" in front, and 99 appends
    // ">".
    InsertText("b", Text, 2);
    InsertText("<", Text, 0);
    InsertText(">", Text, 99);
    EXPECT_EQ(Text, "<abce>");
    EXPECT_EQ(IntPower(2, 40), int64_t(1) << 40);
    EXPECT_EQ(IntPower(-3, 3), -27);
    EXPECT_EQ(IntPower(7, 0), 1);
    // A negative exponent gives 1 rather than a fraction.
    EXPECT_EQ(IntPower(7, -2), 1);
    int Value = 4;
    EXPECT_EQ(IncAndGet(Value), 5);
    EXPECT_EQ(Value, 5);
}

TEST(XcStrUtils, IntPowerWrapsBeyond64BitsAndTakesHugeExponentsAtOnce)
{
    const struct {
        int64_t Base;
        int Exponent;
        int64_t Result;
    } Cases[] = {
        {2, 63, INT64_MIN},  {2, 64, 0},        {3, 41, -420491770248316829},
        {-1, INT32_MAX, -1}, {1, INT32_MAX, 1}, {0, INT32_MAX, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Base) + "^" + std::to_string(C.Exponent));
        // Results wrap modulo 2^64, so 2^63 lands on INT64_MIN and 2^64 on 0. Exponents of
        // INT32_MAX must still finish within the test.
        EXPECT_EQ(IntPower(C.Base, C.Exponent), C.Result);
    }
}

TEST(XcStrUtils, SlashesAreAddedAndRemovedOnce)
{
    const struct {
        const char* Path;
        const char* Added;
        const char* Removed;
    } Cases[] = {
        {"", "\\", ""},
        {"  ", "\\", "  "},
        {"C:\\", "C:\\", "C:"},
        {"C:\\dir", "C:\\dir\\", "C:\\dir"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        // AddSlash appends a backslash only when none ends the path, so "" becomes "\".
        // RemoveSlash strips one, so "C:\" becomes "C:".
        EXPECT_EQ(AddSlash(C.Path), C.Added);
        EXPECT_EQ(RemoveSlash(C.Path), C.Removed);
    }
}

TEST(XcStrUtils, SplittingKeepsEmptyInnerPartsButNoneAtTheEnd)
{
    const struct {
        const char* Text;
        const char* Lines;
    } Cases[] = {
        {"a;b;c", "a\r\nb\r\nc\r\n"},
        {"a;;c", "a\r\n\r\nc\r\n"},
        {"a;b;", "a\r\nb\r\n"},
        {";a", "\r\na\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        TStringList List;
        List.Add("old");
        // The "old" line is gone afterwards, because splitting replaces the list's contents. A
        // leading separator gives an empty first line, and a trailing one gives no empty last
        // line.
        SplitBySeparator(C.Text, ';', &List);
        EXPECT_EQ(List.Text(), C.Lines);
    }
    TStringList Kept;
    Kept.Add("old");
    // Empty text leaves the list untouched, and a null list is accepted.
    SplitBySeparator("", ';', &Kept);
    EXPECT_EQ(Kept.Text(), "old\r\n");
    SplitBySeparator("a;b", ';', nullptr);
}

}  // namespace
