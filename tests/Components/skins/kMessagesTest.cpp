/*
 * Tests how a skin command and its argument pack into a message WParam. It also tests how a record
 * address is lent for one command while a send is in progress, including one record lent twice at
 * once.
 */
#include "Components/skins/kMessages.h"

#include <memory>

#include <gtest/gtest.h>

TEST(SkinMessages, TheCommandTravelsInTheHighWordAndItsArgumentInTheLowWord)
{
    EXPECT_EQ(SM_SKINCMD, 0xA100u);
    EXPECT_EQ(SkinCommandWParam(SMC_GETBGCOLOR), 0x150000u);
    EXPECT_EQ(SkinCommandWParam(SMC_SETUPDATING, 1), 0x80001u);
    EXPECT_EQ(SkinCommandOf(0x80001u), SMC_SETUPDATING);
    EXPECT_EQ(SkinCommandLow(0x80001u), 1);
    // The largest low-word argument does not spill into the command held in the high word.
    EXPECT_EQ(SkinCommandOf(SkinCommandWParam(SMC_GETCLIENTOFFSET, 0xFFFF)), SMC_GETCLIENTOFFSET);
}

TEST(SkinMessages, ARecordIsHonouredOnlyWhileItIsLentForThatCommand)
{
    int Record = 0;
    auto Address = reinterpret_cast<intptr_t>(&Record);
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address));
    {
        TkLentRecord Lent(SMC_GETBG, &Record);
        EXPECT_EQ(Lent.LParam(), Address);
        EXPECT_TRUE(IsLentRecord(SMC_GETBG, Address));
        EXPECT_FALSE(IsLentRecord(SMC_DRAWFADEFRAME, Address));
        // Only the exact address together with the same command match; an address one byte off is
        // not lent.
        EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address + 1));
    }
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address));
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, 0));
}

TEST(SkinMessages, ARecordLentTwiceStaysLentUntilBothSendsEnd)
{
    int Record = 0;
    auto Address = reinterpret_cast<intptr_t>(&Record);
    auto Outer = std::make_unique<TkLentRecord>(SMC_GETBG, &Record);
    {
        TkLentRecord Inner(SMC_GETBG, &Record);
    }
    // Ending the inner lending leaves the outer one on the same record and command in force.
    EXPECT_TRUE(IsLentRecord(SMC_GETBG, Address));
    Outer.reset();
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address));
}
