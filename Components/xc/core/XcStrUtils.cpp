/*
 * Stateless helpers over std::string: blank tests, trimming, splitting and joining, 1-based
 * substrings and insertion, backslash handling of paths, and an integer power. No function depends
 * on another's state.
 */
#include "Components/xc/core/XcStrUtils.h"

#include <algorithm>

#include "platform/core/StringList.h"

namespace xcstr {

bool IsBlank(const std::string& Text)
{
    // An empty text counts as blank, since all_of holds on an empty range.
    return std::all_of(Text.begin(), Text.end(), [](char C) { return C == ' '; });
}

std::string FillString(int Count, char Ch)
{
    return std::string(static_cast<size_t>(std::max(Count, 0)), Ch);
}

std::string TrimBlanks(const std::string& Text)
{
    // Every byte from 0 to 32 counts, tabs and line ends included; bytes above 127 are kept
    // because the comparison is unsigned.
    auto IsBlankOrControl = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
    auto First = std::find_if_not(Text.begin(), Text.end(), IsBlankOrControl);
    auto Last = std::find_if_not(Text.rbegin(), Text.rend(), IsBlankOrControl).base();
    // For an all-blank text First is end and Last is begin, so the test yields an empty string.
    return First < Last ? std::string(First, Last) : std::string();
}

std::string TextBefore(const std::string& Text, char Ch)
{
    // npos as the count takes the rest of the text, so a missing Ch gives the whole text.
    return Text.substr(0, Text.find(Ch));
}

std::string TextAfter(const std::string& Text, char Ch)
{
    size_t At = Text.find(Ch);
    if (At == std::string::npos)
        return Text;
    // At most 255 characters after Ch are kept.
    return Text.substr(At + 1, 255);
}

std::string JoinWithSeparator(std::span<const std::string> Parts, const std::string& Sep)
{
    std::string Result;
    for (size_t I = 0; I < Parts.size(); ++I) {
        if (I > 0)
            Result += Sep;
        Result += Parts[I];
    }
    return Result;
}

void SplitBySeparator(const std::string& Text, char Sep, TStrings* List)
{
    if (!List || Text.empty())
        return;
    List->Clear();
    size_t Start = 0;
    // Example: "a,,b," gives "a", "", "b"; the last separator moves Start to the size, and the
    // loop ends without adding an empty part.
    while (Start < Text.size()) {
        size_t End = Text.find(Sep, Start);
        if (End == std::string::npos)
            End = Text.size();
        List->Add(Text.substr(Start, End - Start));
        Start = End + 1;
    }
}

std::string SubText(const std::string& Text, int Start, int Count)
{
    Start = std::max(Start, 1);
    // A Start equal to the length still gives the last character; substr cuts Count to what
    // remains.
    if (Count <= 0 || Start > static_cast<int>(Text.size()))
        return {};
    return Text.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Count));
}

void InsertText(const std::string& Piece, std::string& Text, int Position)
{
    // Position size+1 appends, and anything below 1 inserts at the front.
    Position = std::clamp(Position, 1, static_cast<int>(Text.size()) + 1);
    Text.insert(static_cast<size_t>(Position - 1), Piece);
}

const char* TextPtr(const std::string& Text)
{
    return Text.empty() ? nullptr : Text.c_str();
}

std::string AddSlash(const std::string& Path)
{
    // A path of spaces is replaced by a lone backslash rather than kept.
    if (IsBlank(Path))
        return "\\";
    return Path.back() == '\\' ? Path : Path + '\\';
}

std::string RemoveSlash(const std::string& Path)
{
    if (IsBlank(Path) || Path.back() != '\\')
        return Path;
    return Path.substr(0, Path.size() - 1);
}

int64_t IntPower(int64_t Base, int Exponent)
{
    // Beyond 64 bits the result wraps as a 64-bit product does, and squaring keeps a huge
    // exponent quick.
    uint64_t Result = 1;
    // Unsigned arithmetic wraps by definition, and a negative Base still comes out with the right
    // sign modulo 2^64. Example 3^5: Rest 5 multiplies in 3 and squares the factor to 9, then to
    // 81; Rest 1 multiplies in 81, giving 243.
    uint64_t Factor = static_cast<uint64_t>(Base);
    for (unsigned Rest = Exponent > 0 ? static_cast<unsigned>(Exponent) : 0; Rest != 0; Rest >>= 1) {
        if (Rest & 1)
            Result *= Factor;
        Factor *= Factor;
    }
    return static_cast<int64_t>(Result);
}

int IncAndGet(int& Value)
{
    return ++Value;
}

}  // namespace xcstr
