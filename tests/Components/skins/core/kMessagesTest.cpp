/*
 * Tests the skin command message. SM_SKINCMD carries a command code in the high word of wParam and
 * a small argument in the low word. The file also tests the registry of lent records, through
 * which a sender marks an lParam address as valid for one command while a TkLentRecord lives. It
 * also tests the TSMSkinCmd view, which reads the command, its argument, the manager and a lent
 * record from a TMessage and writes its result.
 */
#include "Components/skins/core/kMessages.h"

#include <memory>

#include <gtest/gtest.h>

TEST(SkinMessages, TheCommandTravelsInTheHighWordAndItsArgumentInTheLowWord)
{
    EXPECT_EQ(SM_SKINCMD, 0xA100u);
    // The command number is shifted above bit 16. For example, 0x80001 holds command 8 in the high
    // word and argument 1 in the low word.
    EXPECT_EQ(SkinCommandWParam(SMC_GETBGCOLOR), 0x150000u);
    // Windows of other programs send and answer these by number.
    EXPECT_EQ(SkinCommandWParam(SMC_CHILDPAINTING), 0x50000u);
    EXPECT_EQ(SkinCommandWParam(SMC_ISSKINNED), 0x70000u);
    EXPECT_EQ(SkinCommandWParam(SMC_SETUPDATING, 1), 0x80001u);
    EXPECT_EQ(SkinCommandOf(0x80001u), SMC_SETUPDATING);
    EXPECT_EQ(SkinCommandLow(0x80001u), 1);
    // An argument of 0xFFFF fills the low word without spilling into the command.
    EXPECT_EQ(SkinCommandOf(SkinCommandWParam(SMC_GETCLIENTOFFSET, 0xFFFF)), SMC_GETCLIENTOFFSET);
}

TEST(SkinMessages, ARecordIsHonouredOnlyWhileItIsLentForThatCommand)
{
    int Record = 0;
    auto Address = reinterpret_cast<intptr_t>(&Record);
    // Before any lending, the address is not honoured.
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address));
    {
        // Lending lasts for the scope of this object, and LParam gives the address as the intptr_t
        // placed in a message.
        TkLentRecord Lent(SMC_GETBG, &Record);
        EXPECT_EQ(Lent.LParam(), Address);
        EXPECT_TRUE(IsLentRecord(SMC_GETBG, Address));
        // Only the exact command and the exact address match. Another command, or an address one
        // byte off, is refused.
        EXPECT_FALSE(IsLentRecord(SMC_DRAWFADEFRAME, Address));
        EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address + 1));
    }
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address));
    // Address 0 is never reported as lent.
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, 0));
}

TEST(SkinMessages, ARecordLentTwiceStaysLentUntilBothSendsEnd)
{
    int Record = 0;
    auto Address = reinterpret_cast<intptr_t>(&Record);
    // The outer lending lives on the heap so the test can end it at a chosen point with reset.
    auto Outer = std::make_unique<TkLentRecord>(SMC_GETBG, &Record);
    {
        TkLentRecord Inner(SMC_GETBG, &Record);
    }
    // The inner lending ending does not withdraw the address while the outer one still holds it,
    // so the lendings are counted.
    EXPECT_TRUE(IsLentRecord(SMC_GETBG, Address));
    Outer.reset();
    EXPECT_FALSE(IsLentRecord(SMC_GETBG, Address));
}

TEST(SkinMessages, TheViewReadsTheCommandItsArgumentAndTheManagerItNames)
{
    // The manager is a made-up address. It is only passed as lParam and compared by Names.
    auto* Manager = reinterpret_cast<TkSkinManager*>(0x1000);
    TMessage Message{SM_SKINCMD, SkinCommandWParam(SMC_SETUPDATING, 1), reinterpret_cast<intptr_t>(Manager), 0};
    // The view refers to Message: SetResult writes into Message.Result, and the reassignment below
    // is seen by ScrollCode.
    TSMSkinCmd Cmd{Message};
    EXPECT_EQ(Cmd.Command(), SMC_SETUPDATING);
    EXPECT_EQ(Cmd.Low(), 1);
    EXPECT_TRUE(Cmd.Names(Manager));
    EXPECT_FALSE(Cmd.Names(nullptr));
    Cmd.SetResult(7);
    EXPECT_EQ(Message.Result, 7);
    // The scroll commands carry the scroll code in the low word, the scroll message above it.
    Message = {SM_SKINCMD, SkinCommandWParam(SMC_AFTERSCROLL), (0x0115 << 16) | 5, 0};
    EXPECT_EQ(Cmd.ScrollCode(), 5);
}

TEST(SkinMessages, TheViewHandsOutOnlyARecordThatIsLentForItsCommand)
{
    int Record = 0;
    // lParam holds Record's address, but nothing is lent yet.
    TMessage Message{SM_SKINCMD, SkinCommandWParam(SMC_GETBG), reinterpret_cast<intptr_t>(&Record), 0};
    const TSMSkinCmd Cmd{Message};
    // Lent hands out the pointer only while it is lent for this message's own command.
    EXPECT_EQ(Cmd.Lent<int>(), nullptr);
    {
        TkLentRecord Lent(SMC_GETBG, &Record);
        EXPECT_EQ(Cmd.Lent<int>(), &Record);
    }
    {
        // A lending for another command does not count.
        TkLentRecord LentForAnother(SMC_ADAPTCONTROL, &Record);
        EXPECT_EQ(Cmd.Lent<int>(), nullptr);
    }
}
