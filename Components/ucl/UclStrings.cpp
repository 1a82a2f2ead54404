/*
 * Implements the byte-string helpers. MoveBytesToString validates both offsets and both spans
 * before any byte moves, so a failing call leaves Dest unchanged.
 */
#include "Components/ucl/UclStrings.h"

#include <climits>
#include <cstring>

namespace {
void CheckOffset(int Offset, const std::string& S)
{
    // Tested before the range, so INT_MAX raises EIntOverflow rather than ERangeError.
    if (Offset == INT_MAX)
        throw EIntOverflow("Integer overflow");
    if (S.empty() || Offset < 0 || static_cast<size_t>(Offset) >= S.size())
        throw ERangeError("Range check error");
}

void CheckSpan(int Offset, int Count, const std::string& S)
{
    // Runs after CheckOffset, so Offset is below the size and the sum cannot wrap. E.g. size 4,
    // offset 2 and count 3 sum to 5 > 4 and fail.
    if (Count < 0 || static_cast<size_t>(Offset) + static_cast<size_t>(Count) > S.size())
        throw ERangeError("Range check error");
}
}

std::string CopyLeftChars(const std::string& S, int Count)
{
    if (Count <= 0)
        return {};
    // substr clamps a Count longer than S to its end.
    return S.substr(0, static_cast<size_t>(Count));
}

void MoveBytesToString(const std::string& Source, int SourceOffset, std::string& Dest, int DestOffset, int Count)
{
    CheckOffset(DestOffset, Dest);
    CheckOffset(SourceOffset, Source);
    // Unchecked, a count beyond either string would write past Dest or read past Source.
    CheckSpan(DestOffset, Count, Dest);
    CheckSpan(SourceOffset, Count, Source);
    // memmove keeps the copy correct when one string is passed as both Source and Dest with
    // overlapping ranges.
    std::memmove(Dest.data() + DestOffset, Source.data() + SourceOffset, static_cast<size_t>(Count));
}
