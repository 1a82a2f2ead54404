/*
 * Tests the helpers of the data tree core: splitting wide text into lines, cutting text to a pixel
 * width with an ellipsis, two append-only string buffers, the tree error exception, ANSI
 * conversion, rectangle normalization and sorting a slice of pointers. The line and shortening
 * tests are parameterized tables, and the lambda given to INSTANTIATE_TEST_SUITE_P turns each
 * case's Name into the test name. ShortenText gets a fixed measure of ten pixels per character, so
 * every expected width can be counted by hand.
 */
#include "Components/DataTreeview/core/DataTreeCore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Copies each view that WideTextLines yields into an owned string, so a whole result can be
// compared with EXPECT_EQ as a vector.
std::vector<std::wstring> Lines(std::wstring_view Text)
{
    std::vector<std::wstring> Result;
    for (std::wstring_view Line : WideTextLines(Text))
        Result.emplace_back(Line);
    return Result;
}

struct TLinesCase {
    const char* Name;
    std::wstring Text;
    std::vector<std::wstring> Expected;
};

class WideTextLinesTest : public testing::TestWithParam<TLinesCase> {};

TEST_P(WideTextLinesTest, BreaksAsTheTextDrawingDoes)
{
    EXPECT_EQ(Lines(GetParam().Text), GetParam().Expected);
}

// The table pins the break rules. CR LF counts as one break, but LF CR counts as two and so leaves
// an empty middle line. A trailing break adds no empty line. An embedded NUL ends the text, which
// is why that string is built with an explicit length of 3. U+2028 breaks a line, and the 0x07EC
// unit before an LF leaves nothing in either line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideTextLinesTest,
    testing::Values(TLinesCase{"Empty", L"", {}},
                    TLinesCase{"OneLine", L"Abc", {L"Abc"}},
                    TLinesCase{"CrLfIsOneBreak", L"A\r\nB", {L"A", L"B"}},
                    TLinesCase{"LoneCr", L"A\rB", {L"A", L"B"}},
                    TLinesCase{"LoneLf", L"A\nB", {L"A", L"B"}},
                    TLinesCase{"EmptyLineBetween", L"A\n\nB", {L"A", L"", L"B"}},
                    TLinesCase{"LfCrIsTwoBreaks", L"A\n\rB", {L"A", L"", L"B"}},
                    TLinesCase{"TrailingBreakAddsNoLine", L"A\r\n", {L"A"}},
                    TLinesCase{"NulEndsTheText", std::wstring(L"A\0B", 3), {L"A"}},
                    TLinesCase{"NkoBreakWithLf", L"A\x07EC\nB", {L"A", L"B"}},
                    TLinesCase{"LineSeparator", L"A\x2028" L"B", {L"A", L"B"}}),
    [](const testing::TestParamInfo<TLinesCase>& Info) { return Info.param.Name; });

// Every character is 10 pixels wide, so "..." is 30.
int TenPerCharacter(std::wstring_view Text)
{
    return static_cast<int>(Text.size()) * 10;
}

struct TShortenCase {
    const char* Name;
    std::wstring Text;
    int Width;
    bool RightToLeft;
    int EllipsisWidth;
    std::wstring Expected;
};

class ShortenTextTest : public testing::TestWithParam<TShortenCase> {};

TEST_P(ShortenTextTest, CutsToTheWidth)
{
    const TShortenCase& C = GetParam();
    const std::wstring Result = ShortenText(C.Text, C.Width, C.RightToLeft, C.EllipsisWidth, TenPerCharacter);
    EXPECT_EQ(Result, C.Expected);
    // An empty result carries no ellipsis, so the width bound is checked only on a non-empty one.
    if (!Result.empty()) {
        // The result is measured with three ten-pixel dots, so 30 is taken off and the ellipsis
        // width actually in use is added; EllipsisWidth 0 stands for the measured 30. In
        // GivenEllipsisWidth, "Hell..." measures 70, and 70 - 30 + 5 = 45 fits in 55.
        const int Ellipsis = C.EllipsisWidth ? C.EllipsisWidth : 30;
        EXPECT_LE(TenPerCharacter(Result) - 30 + Ellipsis, C.Width);
    }
}

// Kept characters plus the ellipsis may exactly equal the width: in ExactFitCounts, 20 + 30 = 50.
// The whole text is never returned, even at width 500. A width of 30, exactly the ellipsis, gives
// an empty result, while 35 gives the bare ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortenTextTest,
    testing::Values(TShortenCase{"TwoLettersFit", L"Hello", 55, false, 0, L"He..."},
                    TShortenCase{"TwoLettersFitRightToLeft", L"Hello", 55, true, 0, L"...lo"},
                    TShortenCase{"ExactFitCounts", L"Hello", 50, false, 0, L"He..."},
                    TShortenCase{"GivenEllipsisWidth", L"Hello", 55, false, 5, L"Hell..."},
                    TShortenCase{"NeverTheWholeText", L"Hello", 500, false, 0, L"Hell..."},
                    TShortenCase{"OnlyTheEllipsis", L"Hello", 35, false, 0, L"..."},
                    TShortenCase{"OnlyTheEllipsisRightToLeft", L"Hello", 35, true, 0, L"..."},
                    TShortenCase{"SingleCharacter", L"H", 100, false, 0, L"..."},
                    TShortenCase{"SingleCharacterRightToLeftFits", L"H", 45, true, 0, L"...H"},
                    TShortenCase{"EllipsisTooWide", L"Hello", 30, false, 0, L""},
                    TShortenCase{"NoWidth", L"Hello", 0, false, 0, L""},
                    TShortenCase{"EmptyText", L"", 100, false, 0, L""}),
    [](const testing::TestParamInfo<TShortenCase>& Info) { return Info.param.Name; });

// TBufferedString starts with no storage, and even an empty append allocates one 4096-unit step.
TEST(BufferedString, FirstAppendAllocatesOneStep)
{
    TBufferedString Buffer;
    EXPECT_EQ(Buffer.Capacity(), 0u);
    Buffer.Append("");
    EXPECT_EQ(Buffer.Capacity(), 4096u);
    EXPECT_EQ(Buffer.AsText(), "");
}

// 10000 characters need three fixed steps of 4096 (12288), so this buffer grows by whole steps
// rather than by doubling.
TEST(BufferedString, LongTextGrowsInSteps)
{
    TWideBufferedString Buffer;
    Buffer.Append(std::wstring(10000, L'x'));
    EXPECT_EQ(Buffer.Capacity(), 3u * 4096u);
    EXPECT_EQ(Buffer.AsText(), std::wstring(10000, L'x'));
}

// AppendNewLine writes CR LF, so the length is 5 + 2 + 5000 = 5007.
TEST(BufferedString, KeepsContentWhenGrowing)
{
    TBufferedString Buffer;
    Buffer.Append("first");
    Buffer.AppendNewLine();
    Buffer.Append(std::string(5000, 'y'));
    EXPECT_EQ(Buffer.AsText(), "first\r\n" + std::string(5000, 'y'));
    EXPECT_EQ(Buffer.Length(), 5007u);
}

// Each pair of cases sits just on either side of the growth threshold before CR LF is written, so
// the capacity shows whether the buffer grew.
TEST(BufferedString, NewLineGrowsWhenLittleIsFree)
{
    struct TCase {
        size_t Filled;
        size_t Capacity;
    };
    // Byte buffer: grows while 2 bytes or less are free.
    for (TCase C : {TCase{4093, 4096}, TCase{4094, 8192}}) {
        TBufferedString Buffer;
        Buffer.Append(std::string(C.Filled, 'a'));
        Buffer.AppendNewLine();
        EXPECT_EQ(Buffer.Capacity(), C.Capacity) << C.Filled;
        EXPECT_EQ(Buffer.AsText(), std::string(C.Filled, 'a') + "\r\n");
    }
    // Wide buffer: grows while 4 characters or less are free.
    for (TCase C : {TCase{4091, 4096}, TCase{4092, 8192}}) {
        TWideBufferedString Buffer;
        Buffer.Append(std::wstring(C.Filled, L'a'));
        Buffer.AppendNewLine();
        EXPECT_EQ(Buffer.Capacity(), C.Capacity) << C.Filled;
    }
}

TEST(BufferedString, NewLineOnAnEmptyBufferAllocates)
{
    TWideBufferedString Buffer;
    Buffer.AppendNewLine();
    EXPECT_EQ(Buffer.AsText(), L"\r\n");
}

// RaiseTreeError must throw EDataTreeError. The wide message comes back from Message() as narrow
// text, and the help context number is kept unchanged.
TEST(TreeError, CarriesMessageAndHelpContext)
{
    try {
        RaiseTreeError(L"Stream data corrupt. A node's anchor chunk is missing.", 2005);
        FAIL() << "no exception";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.Message(), "Stream data corrupt. A node's anchor chunk is missing.");
        EXPECT_EQ(E.HelpContext(), 2005);
    }
}

// Characters that the ANSI code page holds map to single bytes and back again. U+0100, which has
// no byte there, turns into '?'.
TEST(WideText, ConvertsThroughTheAnsiCodePage)
{
    EXPECT_EQ(WideToAnsi(L"A\x00E9\x20AC\x0100"), "A\xE9\x80?");
    EXPECT_EQ(AnsiToWide("A\xE9\x80"), L"A\x00E9\x20AC");
}

// Each axis is ordered on its own: the second case swaps only top and bottom, and an already
// ordered rect comes back unchanged.
TEST(NormalizeRect, OrdersTheCorners)
{
    EXPECT_EQ(NormalizeRect(Rect(10, 20, 1, 2)), Rect(1, 2, 10, 20));
    EXPECT_EQ(NormalizeRect(Rect(1, 20, 10, 2)), Rect(1, 2, 10, 20));
    EXPECT_EQ(NormalizeRect(Rect(1, 2, 10, 20)), Rect(1, 2, 10, 20));
}

// The bounds are inclusive indices, and the order is by pointer value. Sorting 1..4 turns
// Nodes[3],[4],[0],[2] into [0],[2],[3],[4] and leaves positions 0 and 5 alone.
TEST(SortNodeArray, SortsTheSliceByAddress)
{
    int Nodes[6] = {};
    std::vector<int*> Array{&Nodes[5], &Nodes[3], &Nodes[4], &Nodes[0], &Nodes[2], &Nodes[1]};
    SortNodeArray(Array, 1, 4);
    EXPECT_EQ(Array, (std::vector<int*>{&Nodes[5], &Nodes[0], &Nodes[2], &Nodes[3], &Nodes[4], &Nodes[1]}));
    SortNodeArray(Array, 0, 5);
    EXPECT_EQ(Array, (std::vector<int*>{&Nodes[0], &Nodes[1], &Nodes[2], &Nodes[3], &Nodes[4], &Nodes[5]}));
}

// Equal pointers all survive the sort and end up side by side.
TEST(SortNodeArray, KeepsDuplicates)
{
    int Nodes[2] = {};
    std::vector<int*> Array{&Nodes[1], &Nodes[0], &Nodes[1], &Nodes[0]};
    SortNodeArray(Array, 0, 3);
    EXPECT_EQ(Array, (std::vector<int*>{&Nodes[0], &Nodes[0], &Nodes[1], &Nodes[1]}));
}

}
