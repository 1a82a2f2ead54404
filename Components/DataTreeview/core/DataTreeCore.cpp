/*
 * Implements the text and geometry helpers of the tree core. Conversion to the ANSI code page
 * looks each wide character up in a 256-entry table built once from AnsiCharToUnicode and sorted
 * by code, while the reverse direction maps each byte directly. WideTextLines and ShortenText work
 * on views of the caller's text and leave measuring to the TTextWidth callback, which
 * ShortenText's binary searches assume grows with text length.
 */
#include "Components/DataTreeview/core/DataTreeCore.h"

#include <array>

#include "platform/core/AnsiText.h"

namespace {

constexpr std::wstring_view Ellipsis = L"...";

bool IsLineBreak(wchar_t C)
{
    return C == L'\0' || C == L'\n' || C == L'\r' || C == wchar_t(0x07EC) || C == wchar_t(0x2028);
}

// Unicode characters of the ANSI code page, sorted for lookup.
struct TAnsiEntry {
    uint32_t Unicode;
    char Ansi;
};

const std::array<TAnsiEntry, 256>& AnsiEntries()
{
    // Built on first call from every byte value and sorted by Unicode, so lookups binary search
    // 256 entries; the static local is initialised only once.
    static const std::array<TAnsiEntry, 256> Entries = [] {
        std::array<TAnsiEntry, 256> Result{};
        for (int B = 0; B < 256; ++B)
            Result[B] = {uint32_t(AnsiCharToUnicode(static_cast<char>(B))), static_cast<char>(B)};
        std::sort(Result.begin(), Result.end(),
                  [](const TAnsiEntry& A, const TAnsiEntry& B) { return A.Unicode < B.Unicode; });
        return Result;
    }();
    return Entries;
}

char UnicodeToAnsi(wchar_t C)
{
    const auto& Entries = AnsiEntries();
    const uint32_t Code = static_cast<uint32_t>(C);
    auto It = std::lower_bound(Entries.begin(), Entries.end(), Code,
                               [](const TAnsiEntry& E, uint32_t Value) { return E.Unicode < Value; });
    // lower_bound lands on the first entry not below Code, which may hold a larger code, so only
    // an exact match yields its byte.
    return It != Entries.end() && It->Unicode == Code ? It->Ansi : '?';
}

}

std::string WideToAnsi(std::wstring_view Text)
{
    std::string Result;
    Result.reserve(Text.size());
    for (wchar_t C : Text)
        Result.push_back(UnicodeToAnsi(C));
    return Result;
}

std::wstring AnsiToWide(std::string_view Text)
{
    std::wstring Result;
    Result.reserve(Text.size());
    for (char C : Text)
        Result.push_back(static_cast<wchar_t>(AnsiCharToUnicode(C)));
    return Result;
}

void RaiseTreeError(std::wstring_view Message, int HelpContext)
{
    throw EDataTreeError(WideToAnsi(Message), HelpContext);
}

std::vector<std::wstring_view> WideTextLines(std::wstring_view Text)
{
    std::vector<std::wstring_view> Lines;
    size_t Pos = 0;
    while (Pos < Text.size() && Text[Pos] != L'\0') {
        const size_t Start = Pos;
        while (Pos < Text.size() && !IsLineBreak(Text[Pos]))
            ++Pos;
        Lines.push_back(Text.substr(Start, Pos - Start));
        // Steps over a CR, U+2028 or other break; an LF is left for the next test so that CR LF
        // counts as one break. Trace "a\r\nb": "a" ends at 1, Pos goes to 2, then 3, and "b"
        // follows. A trailing break adds no empty last line.
        if (Pos < Text.size() && Text[Pos] != L'\n' && Text[Pos] != L'\0')
            ++Pos;
        if (Pos < Text.size() && Text[Pos] == L'\n')
            ++Pos;
    }
    return Lines;
}

std::wstring ShortenText(std::wstring_view Text, int Width, bool RightToLeft, int EllipsisWidth,
                         const TTextWidth& TextWidth)
{
    if (Text.empty() || Width <= 0)
        return {};
    if (EllipsisWidth == 0)
        EllipsisWidth = TextWidth(Ellipsis);
    if (EllipsisWidth >= Width)
        return {};

    const auto Fits = [&](std::wstring_view Part) { return TextWidth(Part) + EllipsisWidth <= Width; };
    if (!RightToLeft) {
        size_t Low = 0;
        size_t High = Text.size() - 1;
        while (Low < High) {
            // Upper midpoint so Low always advances; Low stays the longest head known to fit, the
            // whole text is never tested, and the search ends at 0 when no head fits, giving "..."
            // alone.
            const size_t Middle = (Low + High + 1) / 2;
            if (Fits(Text.substr(0, Middle)))
                Low = Middle;
            else
                High = Middle - 1;
        }
        return std::wstring(Text.substr(0, Low)) + std::wstring(Ellipsis);
    }

    // The search includes the empty tail, so a text whose last character does not fit
    // beside the ellipsis shortens to the ellipsis alone and never grows past Width.
    size_t Low = 0;
    size_t High = Text.size();
    while (Low < High) {
        // Finds the smallest start whose tail fits; the empty tail at Text.size() always fits
        // because EllipsisWidth < Width here.
        const size_t Middle = (Low + High) / 2;
        if (Fits(Text.substr(Middle)))
            High = Middle;
        else
            Low = Middle + 1;
    }
    return std::wstring(Ellipsis) + std::wstring(Text.substr(Low));
}

TRect NormalizeRect(const TRect& R)
{
    return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
            std::max(R.Top, R.Bottom)};
}
