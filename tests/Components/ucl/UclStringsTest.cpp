/*
 * Checks CopyLeftChars and MoveBytesToString. MoveBytesToString copies Count bytes from Source at
 * SourceOffset over Dest at DestOffset; the checks cover overlapping copies and the exceptions
 * raised for bad offsets and ranges.
 */
#include "Components/ucl/UclStrings.h"

#include <climits>

#include <gtest/gtest.h>

TEST(CopyLeftChars, TakesTheFirstCharacters)
{
    struct Case {
        const char* S;
        int Count;
        const char* Expected;
    };
    // A count past the length gives the whole string; a zero or negative count gives an empty one.
    const Case Cases[] = {
        {"Software", 4, "Soft"}, {"ab", 5, "ab"}, {"ab", 0, ""}, {"ab", -3, ""}, {"", 2, ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(CopyLeftChars(C.S, C.Count), C.Expected) << C.S << " " << C.Count;
}

TEST(MoveBytesToString, CopiesBytesOverTheDestinationAndLeavesSharedCopiesAlone)
{
    std::string Dest = "xyzuvw";
    const std::string Shared = Dest;
    // Copies the 3 bytes at offset 2 of the source, cde, over offset 0 of Dest.
    MoveBytesToString("abcdef", 2, Dest, 0, 3);
    EXPECT_EQ(Dest, "cdeuvw");
    EXPECT_EQ(Shared, "xyzuvw");
}

TEST(MoveBytesToString, OverlappingCopyWithinOneStringIsSafe)
{
    std::string S = "abcdef";
    // The source range 0..3 overlaps the destination range 2..5. abcd must land whole, as with
    // memmove, giving ab followed by abcd.
    MoveBytesToString(S, 0, S, 2, 4);
    EXPECT_EQ(S, "ababcd");
}

TEST(MoveBytesToString, BadOffsetsAndRangesRaiseAndChangeNothing)
{
    struct Case {
        const char* Source;
        int SourceOffset;
        const char* Dest;
        int DestOffset;
        int Count;
        const char* Message;
    };
    // An offset equal to the length raises even when Count is 0, and so does any empty string.
    // Offsets of INT_MAX raise Integer overflow rather than a range error.
    const Case Cases[] = {
        {"abc", 0, "xyz", 3, 0, "Range check error"},
        {"abc", 0, "xyz", -1, 1, "Range check error"},
        {"abc", 3, "xyz", 0, 0, "Range check error"},
        {"abc", 0, "", 0, 0, "Range check error"},
        {"", 0, "xyz", 0, 0, "Range check error"},
        {"abc", 0, "xyz", INT_MAX, 0, "Integer overflow"},
        {"abc", INT_MAX, "xyz", 0, 0, "Integer overflow"},
        {"abc", 0, "xyz", 1, 3, "Range check error"},
        {"abc", 2, "xyz", 0, 2, "Range check error"},
        {"abc", 0, "xyz", 0, -1, "Range check error"},
    };
    for (const Case& C : Cases) {
        std::string Dest = C.Dest;
        try {
            MoveBytesToString(C.Source, C.SourceOffset, Dest, C.DestOffset, C.Count);
            ADD_FAILURE() << "no error for " << C.Source << "/" << C.Dest;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Message) << C.Source << " " << C.SourceOffset << " " << C.DestOffset;
        }
        // The string is left as it was before the exception.
        EXPECT_EQ(Dest, C.Dest);
    }
}

TEST(MoveBytesToString, ZeroCountCopiesNothing)
{
    std::string Dest = "xyz";
    MoveBytesToString("abc", 1, Dest, 2, 0);
    EXPECT_EQ(Dest, "xyz");
}
