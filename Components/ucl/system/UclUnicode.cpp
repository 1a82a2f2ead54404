/*
 * Compares wide strings case-insensitively in a locale through a function pointer that
 * InitUclUnicode chooses. NT compares wide text directly, while 95/98/ME first converts both
 * strings to the locale's default ANSI code page. The unit's lock lives between InitUclUnicode and
 * DoneUclUnicode.
 */
#include "Components/ucl/system/UclUnicode.h"

#include <cstdlib>
#include <memory>

#include "Components/ucl/system/UclSynch.h"
#include "Components/ucl/system/UclSysInfo.h"
#include "platform/SyncObjects.h"

namespace {
std::unique_ptr<TUclCriticalSection> UnicodeLock;

int CompareWide(const std::wstring& S1, const std::wstring& S2, LCID Locale)
{
    return CompareStringW(Locale, NORM_IGNORECASE, S1.c_str(), static_cast<int>(S1.size()), S2.c_str(),
                          static_cast<int>(S2.size()));
}

std::string ToLocaleCodePage(const std::wstring& S, LCID Locale)
{
    UINT CodePage = CodePageOfLocale(Locale);
    // A first call with no buffer returns the needed length, and a second call converts into a
    // string of that length.
    int Length = WideCharToMultiByte(CodePage, 0, S.c_str(), static_cast<int>(S.size()), nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<size_t>(Length), '\0');
    WideCharToMultiByte(CodePage, 0, S.c_str(), static_cast<int>(S.size()), Result.data(), Length, nullptr, nullptr);
    return Result;
}

int CompareThroughCodePage(const std::wstring& S1, const std::wstring& S2, LCID Locale)
{
    std::string A = ToLocaleCodePage(S1, Locale);
    std::string B = ToLocaleCodePage(S2, Locale);
    return CompareStringA(Locale, NORM_IGNORECASE, A.c_str(), static_cast<int>(A.size()), B.c_str(),
                          static_cast<int>(B.size()));
}

using TLocaleCompare = int (*)(const std::wstring&, const std::wstring&, LCID);
TLocaleCompare LocaleCompare = CompareWide;
}

int LocaleCompareText(const std::wstring& S1, const std::wstring& S2, LCID Locale)
{
    int Result = LocaleCompare(S1, S2, Locale);
    // CompareString returns 0 on failure, and 1, 2 or 3 for less, equal or greater. Subtracting
    // CSTR_EQUAL (2) maps these to -1, 0 and 1, so greater gives 3 - 2 = 1.
    if (Result == 0)
        RaiseLastOSError();
    return Result - CSTR_EQUAL;
}

uint16_t CodePageOfLocale(LCID Locale)
{
    char Text[7] = {};
    // The buffer is zeroed and only 6 of its 7 chars are offered, so the text always ends in a
    // terminator.
    if (GetLocaleInfoA(Locale, LOCALE_IDEFAULTANSICODEPAGE, Text, 6) > 0) {
        char* End = nullptr;
        long CodePage = std::strtol(Text, &End, 10);
        // The text is accepted only when it is all digits. Any other text, and a failed call, fall
        // back to GetACP.
        if (End != Text && *End == '\0')
            return static_cast<uint16_t>(CodePage);
    }
    return static_cast<uint16_t>(GetACP());
}

void InitUclUnicode()
{
    // Reads OsIsNT, so this must run after InitUclSysInfo. Before it runs, the wide comparison
    // stays in use.
    LocaleCompare = UclSysInfo.OsIsNT ? CompareWide : CompareThroughCodePage;
    UnicodeLock = std::make_unique<TUclCriticalSection>();
}

void DoneUclUnicode()
{
    UnicodeLock.reset();
}

TUclCriticalSection* UclUnicodeLock()
{
    return UnicodeLock.get();
}
