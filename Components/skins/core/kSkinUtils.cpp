/*
 * Implements the helpers declared in kSkinUtils.h. Character sets are 256-bit masks indexed by
 * byte value. The word routines share the private SkipDelimiters and SkipWord scanners, so they
 * agree on where a word starts and ends. The ini readers expect the list that ParseIniSections
 * fills, in which each entry's object is that section's own line list. Set properties are read and
 * written through their ordinal bits, with each element's bit taken from the element's index in
 * its name list.
 */
#include "Components/skins/core/kSkinUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/NamedProperties.h"
#include "platform/core/SysUtils.h"

namespace {
// To - From, counted in 64 bits: a rectangle from one end of int to the other is longer than
// int holds, and is given int's end rather than a length turned round to a negative one.
int SideLength(int From, int To, bool NonNegative)
{
    // Example: From = INT_MIN and To = INT_MAX give 4294967295 in 64 bits. That is clamped to
    // INT_MAX instead of wrapping round to -1.
    const int64_t Length = int64_t{To} - From;
    // With NonNegative, a side whose To lies below From measures 0 before any clamping.
    if (NonNegative && Length < 0)
        return 0;
    return static_cast<int>(std::clamp<int64_t>(Length, INT_MIN, INT_MAX));
}

// The 0-based start of the next word at or after From; S.size() when there is none.
size_t SkipDelimiters(const std::string& S, size_t From, const TkCharSet& Delims)
{
    while (From < S.size() && InCharSet(S[From], Delims))
        ++From;
    return From;
}

// The end of the word that starts at From: the 0-based index of the first delimiter after it, or
// S.size() when the word runs to the end.
size_t SkipWord(const std::string& S, size_t From, const TkCharSet& Delims)
{
    while (From < S.size() && !InCharSet(S[From], Delims))
        ++From;
    return From;
}

// The line list of Section in a list filled by ParseIniSections. It is null when Sections is null,
// when the name is absent, or when the entry's object is not a TStringList.
const TStringList* SectionList(const TStringList* Sections, const std::string& Section)
{
    if (!Sections)
        return nullptr;
    int Index = Sections->IndexOf(Section);
    if (Index < 0)
        return nullptr;
    return dynamic_cast<const TStringList*>(Sections->Objects(Index));
}
}

TkCharSet CharSetOf(std::string_view Chars)
{
    TkCharSet Set;
    // Each char is cast to uint8_t first, so bytes above 127 set bits 128 to 255 instead of giving
    // a negative index.
    for (char Ch : Chars)
        Set.set(static_cast<uint8_t>(Ch));
    return Set;
}

bool InCharSet(char Ch, const TkCharSet& Set)
{
    return Set.test(static_cast<uint8_t>(Ch));
}

uint8_t ClampByte(int Value)
{
    // For example, -5 gives 0 and 300 gives 255.
    return static_cast<uint8_t>(std::clamp(Value, 0, 255));
}

bool IsBetween(int Value, int Min, int Max)
{
    return Min <= Value && Value <= Max;
}

int RectWidth(const TRect& R, bool NonNegative)
{
    return SideLength(R.Left, R.Right, NonNegative);
}

int RectHeight(const TRect& R, bool NonNegative)
{
    return SideLength(R.Top, R.Bottom, NonNegative);
}

bool RectOverlaps(const TRect& A, const TRect& B)
{
    if (IsRectEmpty(B))
        return false;
    // The test is strict on both axes. For A = (0,0,10,10) and B = (10,0,20,10), max(0,10) = 10 is
    // not below min(10,20) = 10, so there is no overlap.
    return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) && std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}

bool RectContainsRect(const TRect& Outer, const TRect& Inner)
{
    // IsBetween includes both ends, so a rectangle equal to Outer counts as contained. Only
    // Inner's two corners are tested.
    auto Inside = [&Outer](int X, int Y) {
        return IsBetween(X, Outer.Left, Outer.Right) && IsBetween(Y, Outer.Top, Outer.Bottom);
    };
    return Inside(Inner.Left, Inner.Top) && Inside(Inner.Right, Inner.Bottom);
}

int NthWordPosition(int N, const std::string& S, const TkCharSet& Delims)
{
    // An N below 1 names no word.
    if (N < 1)
        return 0;
    size_t Start = SkipDelimiters(S, 0, Delims);
    // Start always stands on the first character of a word here, so Start + 1 is its 1-based
    // position. Example: S = "  ab cd" with a space delimiter and N = 2. Word 1 starts at 2,
    // SkipWord stops at 4, SkipDelimiters moves to 5, and the result is 6.
    for (int Word = 1; Start < S.size(); ++Word) {
        if (Word == N)
            return static_cast<int>(Start) + 1;
        Start = SkipDelimiters(S, SkipWord(S, Start, Delims), Delims);
    }
    return 0;
}

std::string ExtractNthWord(int N, const std::string& S, const TkCharSet& Delims)
{
    int Position = NthWordPosition(N, S, Delims);
    if (Position == 0)
        return {};
    // Back to a 0-based index; the word runs to the next delimiter or to the end of S.
    size_t Start = static_cast<size_t>(Position - 1);
    return S.substr(Start, SkipWord(S, Start, Delims) - Start);
}

int CountWords(const std::string& S, const TkCharSet& Delims)
{
    int Count = 0;
    // Each pass lands on the start of one word. An empty S, or one made only of delimiters, counts
    // 0.
    for (size_t Start = SkipDelimiters(S, 0, Delims); Start < S.size();
         Start = SkipDelimiters(S, SkipWord(S, Start, Delims), Delims))
        ++Count;
    return Count;
}

std::string DeleteChars(const std::string& S, char Ch)
{
    std::string Result = S;
    std::erase(Result, Ch);
    return Result;
}

std::string ReplaceAll(const std::string& S, const std::string& Find, const std::string& Repl)
{
    // An empty Find would match at every position without ever moving From forward, so it returns
    // S unchanged.
    if (Find.empty())
        return S;
    std::string Result;
    size_t From = 0;
    // Each search resumes in S just after the previous match, so matches never overlap. For
    // example, "aaa" with Find "aa" replaces only the first two characters.
    for (size_t At = S.find(Find); At != std::string::npos; At = S.find(Find, From)) {
        Result.append(S, From, At - From);
        Result += Repl;
        From = At + Find.size();
    }
    Result.append(S, From);
    return Result;
}

std::string FillString(int Count, char Ch)
{
    // A negative Count would turn into a huge size_t, which is why 0 and below give an empty
    // string.
    return Count > 0 ? std::string(static_cast<size_t>(Count), Ch) : std::string();
}

std::string BoolToIniText(bool Value)
{
    return Value ? "TRUE" : "FALSE";
}

void ParseIniSections(const TStrings* Source, TStringList* Sections)
{
    // With a null Sections nothing happens; with a null Source, Sections is only emptied.
    if (!Sections)
        return;
    // The lists of an earlier parse go with the entries that held them.
    Sections->SetOwnsObjects(true);
    Sections->Clear();
    if (!Source)
        return;
    TStringList* Current = nullptr;
    for (int I = 0; I < Source->Count(); ++I) {
        const std::string Line = Source->Strings(I);
        // Lines are tested as they stand: a leading space makes " ;x" or " [A]" an ordinary line
        // of the current section.
        if (Line.empty() || Line.front() == ';')
            continue;
        // "[]" passes this test and makes a section with an empty name.
        if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']') {
            auto Section = std::unique_ptr<TStringList, TObjectDeleter>(New<TStringList>());
            // Current keeps pointing at the list after release hands it to Sections, so the lines
            // that follow are added to it.
            Current = Section.get();
            Sections->AddObject(Line.substr(1, Line.size() - 2), Section.release());
        } else if (Current) {
            Current->Add(Line);
        }
    }
}

std::string IniListValue(const TStringList* Sections, const std::string& Section, const std::string& Default,
                         const std::string& Key)
{
    const TStringList* Lines = SectionList(Sections, Section);
    if (!Lines)
        return Default;
    // The match is exact and case-sensitive, and the first matching line wins. A line "Key =1"
    // with a space before "=" does not match.
    const std::string Prefix = Key + "=";
    for (int I = 0; I < Lines->Count(); ++I) {
        const std::string Line = Lines->Strings(I);
        if (Line.starts_with(Prefix))
            return Line.substr(Prefix.size());
    }
    return Default;
}

int IniListInteger(const TStringList* Sections, const std::string& Section, int Default, const std::string& Key)
{
    std::string Value = IniListValue(Sections, Section, "", Key);
    // "0x1F" is rewritten as "$1F" before TryStrToInt. A bare "0x" is too short for the rewrite
    // and is passed on unchanged.
    if (Value.size() >= 3 && Value[0] == '0' && (Value[1] == 'x' || Value[1] == 'X'))
        Value = "$" + Value.substr(2);
    int32_t Result = 0;
    return TryStrToInt(Value, Result) ? Result : Default;
}

namespace {
// The bit of Element in the set property Name of Obj; -1 when either is unknown.
int SetElementBit(const TObject* Obj, const std::string& Name, const std::string& Element)
{
    const std::vector<std::string>* Elements = TSetPropertyElements::Find(Obj, Name);
    if (!Elements)
        return -1;
    const auto Found = std::find(Elements->begin(), Elements->end(), Element);
    // Bits past the 32 of an ordinal name no element.
    if (Found == Elements->end() || Found - Elements->begin() >= 32)
        return -1;
    return static_cast<int>(Found - Elements->begin());
}
}  // namespace

bool SetPropertyHasElement(const TObject* Obj, const std::string& Name, const std::string& Element)
{
    const std::optional<int32_t> Set = TOrdinalProperties::Get(Obj, Name);
    const int Bit = SetElementBit(Obj, Name, Element);
    // Bit is checked for -1 before the shift, and it never exceeds 31. The set is shifted as
    // uint32_t, so bit 31 is read without sign extension.
    return Set && Bit >= 0 && (static_cast<uint32_t>(*Set) >> Bit & 1u) != 0;
}

void ChangeSetProperty(TObject* Obj, const std::string& Name, const std::string& Element, bool Include)
{
    const std::optional<int32_t> Set = TOrdinalProperties::Get(Obj, Name);
    const int Bit = SetElementBit(Obj, Name, Element);
    if (!Set || Bit < 0)
        return;
    // Example: Bit 3 gives a Mask of 8. With Include, a set of 5 becomes 13; without Include, a
    // set of 13 becomes 5.
    const uint32_t Mask = 1u << Bit;
    const auto Bits = static_cast<uint32_t>(*Set);
    // Only removal of an absent element is skipped; including an element already present still
    // writes the unchanged value back.
    if (!Include && (Bits & Mask) == 0)
        return;
    TOrdinalProperties::Set(Obj, Name, static_cast<int32_t>(Include ? Bits | Mask : Bits & ~Mask));
}

std::string AddSlash(const std::string& Path)
{
    if (Path.empty() || Path.back() == '\\')
        return Path;
    // Only the last character is replaced: "C:/dir/" becomes "C:/dir\".
    if (Path.back() == '/')
        return Path.substr(0, Path.size() - 1) + "\\";
    // A single character is taken for a drive letter: "C" becomes "C:\".
    if (Path.size() == 1)
        return Path + ":\\";
    return Path + "\\";
}
