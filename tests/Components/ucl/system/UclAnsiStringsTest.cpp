/*
 * Loads the character tables and checks the reflected map: it swaps a letter's case, including the
 * accented pair at 0xC0 and 0xE0, and leaves digits alone. The lower and upper maps and the upper
 * and lower tests must agree with it.
 */
#include "Components/ucl/system/UclAnsiStrings.h"

#include <gtest/gtest.h>

TEST(LoadCharTables, ReflectedMapSwapsLettersAndKeepsDigits)
{
    TUclCharTables Tables;
    LoadCharTables(Tables);
    ASSERT_TRUE(Tables.Loaded);
    EXPECT_EQ(Tables.Reflected['A'], 'a');
    EXPECT_EQ(Tables.Reflected['a'], 'A');
    EXPECT_EQ(Tables.Reflected['1'], '1');
    EXPECT_EQ(Tables.Lower['Q'], 'q');
    EXPECT_EQ(Tables.Upper['q'], 'Q');
    // Code page 1252: A-grave and a-grave.
    EXPECT_EQ(Tables.Reflected[0xC0], 0xE0);
    EXPECT_TRUE(IsUpperChar(Tables, 'Z'));
    EXPECT_TRUE(IsLowerChar(Tables, 'z'));
    EXPECT_FALSE(IsUpperChar(Tables, '1'));
}
