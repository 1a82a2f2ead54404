/*
 * Spot-checks the first, last or one chosen row of several constant tables, so that a table that
 * is shifted or cut short shows up.
 */
#include "Components/ucl/UclTables.h"
#include "Components/ucl/UxlTables.h"

#include <gtest/gtest.h>

TEST(UclTables, RowsThatNameTheTablesAreInPlace)
{
    EXPECT_EQ(VersionInfoKeyNames.front(), "Comments");
    EXPECT_EQ(VersionInfoKeyNames.back(), "PrivateBuild");
    EXPECT_EQ(RootKeyNames[2].Key, 0x80000002u);
    EXPECT_EQ(RootKeyNames[2].Name, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RootKeyNames[13].Name, "HKDD");
    EXPECT_EQ(CharsetInfos.back().Name, "x-ansi");
    EXPECT_EQ(UnicodeBlocks.front().First, -1);
    EXPECT_EQ(UnicodeBlocks.back().Last, 0x10FFFF);
    EXPECT_EQ(CacheDescriptors[2].Descriptor, 0x2C);
}

TEST(UxlTables, AlphabetsAndColoursHoldTheirCharactersInOrder)
{
    EXPECT_EQ(UrlSafeChars.size(), 56u);
    // The 36 characters skipped plus the 20 checked here make up the 56 of the whole alphabet.
    EXPECT_EQ(UrlSafeChars.substr(36), "$-_@.&+-!*\"'(),;/#?:");
    EXPECT_EQ(Base64Alphabet.size(), 64u);
    // The last two of the 64 characters.
    EXPECT_EQ(Base64Alphabet.substr(62), "+/");
    EXPECT_EQ(HexDigits, "0123456789ABCDEF");
    EXPECT_EQ(SystemColorNames[27].Value, clSystemColor | 0x1A);
    EXPECT_EQ(SystemColorNames[27].Constant, "clHotLight");
    EXPECT_EQ(ExtendedColorNames[9].Value, 0x000066FF);
    EXPECT_EQ(HtmlCodes[5].Text, "\xE2\x82\xAC");
}
