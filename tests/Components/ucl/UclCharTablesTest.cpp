/*
 * Checks that BuildReflectedCase fills Reflected from Types, Lower and Upper, and that IsUpperChar
 * and IsLowerChar follow Types.
 */
#include "Components/ucl/UclCharTables.h"

#include <gtest/gtest.h>

TEST(BuildReflectedCase, SwapsTheCaseOfLettersAndKeepsTheRest)
{
    TUclCharTables Tables;
    // Every byte first maps to itself, so only the bytes set below can change case.
    for (size_t C = 0; C < 256; ++C) {
        Tables.Lower[C] = static_cast<uint8_t>(C);
        Tables.Upper[C] = static_cast<uint8_t>(C);
    }
    Tables.Types['A'] = CharTypeUpper;
    Tables.Lower['A'] = 'a';
    Tables.Types['a'] = CharTypeLower;
    Tables.Upper['a'] = 'A';
    // A byte marked lower case whose upper case is itself stays.
    Tables.Types[0xDF] = CharTypeLower;
    BuildReflectedCase(Tables);
    EXPECT_EQ(Tables.Reflected['A'], 'a');
    EXPECT_EQ(Tables.Reflected['a'], 'A');
    EXPECT_EQ(Tables.Reflected['1'], '1');
    EXPECT_EQ(Tables.Reflected[0xDF], 0xDF);
    EXPECT_TRUE(IsUpperChar(Tables, 'A'));
    EXPECT_FALSE(IsUpperChar(Tables, 'a'));
    EXPECT_TRUE(IsLowerChar(Tables, 'a'));
    // The byte is passed as a char literal, and it must still be found as lower case.
    EXPECT_TRUE(IsLowerChar(Tables, '\xDF'));
    EXPECT_FALSE(IsLowerChar(Tables, '1'));
}
