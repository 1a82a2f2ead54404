// Feeds one input to the skin library's text routines: as the lines of ini-style sections
// (the manager's common sections), each section read for the key of every line it holds,
// as text and as integer; and as a text split into words by the delimiters its first byte
// chooses. Nothing may crash or read out of bounds; a value found is the text after its key,
// the words found by position, by number and by count agree, and no word holds a delimiter.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Components/skins/core/kSkinUtils.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/StringList.h"

namespace {
void ReadSections(const std::string& Input)
{
    std::unique_ptr<TStringList, TObjectDeleter> Source(New<TStringList>());
    Source->SetText(Input);
    std::unique_ptr<TStringList, TObjectDeleter> Sections(New<TStringList>());
    ParseIniSections(Source.get(), Sections.get());
    for (int I = 0; I < Sections->Count(); ++I) {
        const std::string Name = Sections->Strings(I);
        // A name given twice is read from its first section.
        const auto* Lines = dynamic_cast<const TStringList*>(Sections->Objects(Sections->IndexOf(Name)));
        Check(Lines != nullptr);
        for (int L = 0; L < Lines->Count(); ++L) {
            const std::string& Line = Lines->Strings(L);
            const size_t Equals = Line.find('=');
            if (Equals == std::string::npos)
                continue;
            const std::string Key = Line.substr(0, Equals);
            std::string Expected;
            for (int First = 0; First <= L; ++First)
                if (Lines->Strings(First).starts_with(Key + "=")) {
                    Expected = Lines->Strings(First).substr(Key.size() + 1);
                    break;
                }
            Check(IniListValue(Sections.get(), Name, "", Key) == Expected);
            IniListInteger(Sections.get(), Name, -1, Key);
        }
    }
    // A second parse replaces the first one's sections.
    ParseIniSections(Source.get(), Sections.get());
}

void SplitWords(const std::string& Input)
{
    const TkCharSet Delims = CharSetOf(Input.substr(0, Input.empty() ? 0 : 1 + uint8_t(Input[0]) % 4));
    const int Count = CountWords(Input, Delims);
    Check(Count >= 0 && size_t(Count) <= Input.size());
    for (int N = 1; N <= Count + 1; ++N) {
        const int Position = NthWordPosition(N, Input, Delims);
        const std::string Word = ExtractNthWord(N, Input, Delims);
        Check((Position > 0) == (N <= Count));
        Check(Word.empty() == (N > Count));
        if (N > Count)
            continue;
        Check(Input.compare(size_t(Position - 1), Word.size(), Word) == 0);
        for (const char Ch : Word)
            Check(!InCharSet(Ch, Delims));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    const THeapBound Bound(64 * 1024 + 64 * Size);
    ReadSections(Input);
    SplitWords(Input);
    return 0;
}
