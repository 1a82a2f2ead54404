/*
 * Tests comparing wide text under a given locale, which ignores case and answers -1, 0 or 1 in
 * each listed locale. Also tests the lookup of a locale's ANSI code page, with a fallback to the
 * system's code page when the locale has none.
 */
#include "Components/ucl/system/UclUnicode.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

TEST(LocaleCompareText, IgnoresCaseInEveryLocaleAndOrders)
{
    const LCID Locales[] = {LOCALE_USER_DEFAULT, 0x0409, 0x0407, 0x0419, 0x041F, 0x0411};
    for (LCID Locale : Locales) {
        SCOPED_TRACE(Locale);
        EXPECT_EQ(LocaleCompareText(L"abc", L"ABC", Locale), 0);
        EXPECT_EQ(LocaleCompareText(L"abc", L"abd", Locale), -1);
        EXPECT_EQ(LocaleCompareText(L"ABD", L"abc", Locale), 1);
    }
}

TEST(LocaleCompareText, RaisesThePlatformsErrorWhenItCannotCompare)
{
    // A locale the platform cannot compare under surfaces as the platform error exception rather
    // than a result.
    EXPECT_THROW(LocaleCompareText(L"abc", L"ABC", 0x7FFF1234), EOSError);
}

TEST(CodePageOfLocale, AnswersTheLocalesAnsiCodePage)
{
    struct Case {
        LCID Locale;
        uint16_t CodePage;
    };
    // Each locale's expected ANSI code page is paired with it.
    const Case Cases[] = {{0x0409, 1252}, {0x0407, 1252}, {0x0419, 1251}, {0x0411, 932}, {0x0408, 1253}};
    for (const Case& C : Cases)
        EXPECT_EQ(CodePageOfLocale(C.Locale), C.CodePage) << C.Locale;
}

TEST(CodePageOfLocale, LocaleWithoutAnAnsiCodePageGivesTheSystems)
{
    // A locale the platform does not know reports no code page.
    EXPECT_EQ(CodePageOfLocale(0x7FFF1234), GetACP());
}
