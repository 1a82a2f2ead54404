/*
 * Checks DMX areas and their 512-channel blocks from outside: channel addressing, level and
 * received-data writes, enabling and receive states, the test ramp, block lists and naming,
 * columns, field texts and painting, the popup menu, deferred calls, traversal and the object
 * stream. The fixture's helpers build free-standing areas and blocks with every block enabled,
 * since a disabled block ignores data. FakeClock, Notices, Count, Written and ReadBack come from
 * the test support and are used to check timestamps, sent messages and stream bytes. Most tests
 * own their objects through TOwned. A few free them by hand or through a handler.
 */
#include "tarnnet/DmxAreas.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/core/StringList.h"
#include "tarnnet/Connections.h"
#include "tarnnet/DmxSources.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tests/support/FreedMemory.h"
#include "tests/tarnnet/TarnnetTestSupport.h"

namespace {

class DmxAreasTest : public TarnnetTest {
protected:
    void TearDown() override
    {
        // Cleared before the base teardown because the window test installs a service object that
        // lives on its stack and is gone once that test returns; leaving it set would leave a
        // dangling service for later tests.
        SetObjectBrowserService(nullptr);
        TarnnetTest::TearDown();
    }

    // A free-standing area of Kind with Count enabled blocks.
    static TOwned<TDmxArea> EnabledArea(uint8_t Kind, int32_t Count)
    {
        // Blocks are reached through GetBlock and are not freed on their own here; only the
        // returned area is owned by the caller.
        TOwned<TDmxArea> Area(TDmxArea::Create(Kind, Count));
        for (int32_t I = 0; I < Count; ++I)
            Area->GetBlock(I)->SetEnabled(true);
        return Area;
    }

    static TOwned<TDmxBlock> EnabledBlock()
    {
        // Create(false) gives a block without a source list, as the stream test shows by reading
        // back a null Sources().
        TOwned<TDmxBlock> Block(TDmxBlock::Create(false));
        Block->SetEnabled(true);
        return Block;
    }
};

// ---- Channel addressing ----

struct TChannelCase {
    // 1-based channel number within the area.
    uint16_t Channel;
    int32_t Block;      // -1: outside the area
    // 0-based level index inside the block.
    uint16_t Position;
};

class ChannelAddressing : public DmxAreasTest, public testing::WithParamInterface<TChannelCase> {};

// Channel C lands in block (C-1)/512 at index (C-1)%512; for example 513 gives (512)/512 = 1 and
// 512%512 = 0. On a 2-block area, 0 and anything above 1024 are outside, so the write is dropped
// and the read answers 0.
TEST_P(ChannelAddressing, ChannelCLiesInBlockCMinus1Div512AtCMinus1Mod512)
{
    const TChannelCase& Case = GetParam();
    TOwned<TDmxArea> Area = EnabledArea(AK_Input, 2);
    Area->SetChannelValue(Case.Channel, 77);
    // Outside cases check that no level anywhere changed by summing all 1024 levels.
    if (Case.Block < 0) {
        EXPECT_EQ(Area->GetChannelValue(Case.Channel), 0);
        for (int32_t B = 0; B < 2; ++B) {
            auto Levels = Area->GetBlock(B)->Levels();
            EXPECT_EQ(std::accumulate(Levels.begin(), Levels.end(), 0), 0) << "nothing written";
        }
        return;
    }
    EXPECT_EQ(Area->GetChannelValue(Case.Channel), 77);
    EXPECT_EQ(Area->GetBlock(Case.Block)->GetLevel(Case.Position), 77);
    // A block's own GetChannelValue is 1-based too, hence Position + 1.
    EXPECT_EQ(Area->GetBlock(Case.Block)->GetChannelValue(static_cast<uint16_t>(Case.Position + 1)), 77);
}

// Each block is tested at its first and last channel, plus three outside values: 0, the first
// channel past the end and the largest uint16_t.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelAddressing,
                         testing::Values(TChannelCase{1, 0, 0}, TChannelCase{512, 0, 511}, TChannelCase{513, 1, 0},
                                         TChannelCase{1024, 1, 511}, TChannelCase{0, -1, 0},
                                         TChannelCase{1025, -1, 0}, TChannelCase{65535, -1, 0}));

TEST_F(DmxAreasTest, AreaCountsBlocksAndChannelsAndAnswersNilOutsideTheList)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Input, 3));
    EXPECT_EQ(Area->GetBlockCount(), 3);
    // 3 blocks × 512 channels = 1536.
    EXPECT_EQ(Area->GetChannelCount(), 1536);
    EXPECT_EQ(Area->GetBlock(3), nullptr);
    EXPECT_EQ(Area->GetBlock(-1), nullptr);
    EXPECT_FALSE(Area->IsBlockEnabled(200));
    // An index past the list is silently ignored by SetBlockEnabled, just as IsBlockEnabled
    // answers false for it.
    Area->SetBlockEnabled(200, true);
    Area->SetBlockEnabled(1, true);
    EXPECT_TRUE(Area->IsBlockEnabled(1));
    EXPECT_FALSE(Area->IsBlockEnabled(0));
}

// ---- Levels of a block ----

TEST_F(DmxAreasTest, LevelsOutsideTheBlockReadZeroAndWriteNothing)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    // Index 512 is one past the last level. SetLevel reports false here as it also does for an
    // unchanged value.
    EXPECT_FALSE(Block->SetLevel(512, 9));
    EXPECT_EQ(Block->GetLevel(512), 0);
    // Channel numbers are 1-based, so 0 and 513 both fall outside the block's 512 channels.
    EXPECT_EQ(Block->GetChannelValue(0), 0);
    Block->SetChannelValue(0, 9);
    Block->SetChannelValue(513, 9);
    auto Levels = Block->Levels();
    EXPECT_EQ(Levels.size(), 512u);
    EXPECT_EQ(std::accumulate(Levels.begin(), Levels.end(), 0), 0);
}

// SetLevel answers true and fires OnChange only when the value differs. ChangeTime is stamped only
// then, while ReceiveTime is stamped on every write.
TEST_F(DmxAreasTest, ANewLevelFiresOnChangeAndAnEqualOneOnlyStampsTheReceiveTime)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    int Changes = 0;
    Block->OnChange = [&](TDmxBlock* Sender) {
        EXPECT_EQ(Sender, Block.get());
        ++Changes;
    };
    EXPECT_TRUE(Block->SetLevel(3, 200));
    EXPECT_EQ(Changes, 1);
    const TDateTime Changed = Block->ChangeTime();
    EXPECT_EQ(Changed, FakeClock.WallNow());

    // The clock is moved so that a new ReceiveTime can be told apart from the earlier ChangeTime.
    FakeClock.Advance(1000);
    EXPECT_FALSE(Block->SetLevel(3, 200));
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Block->ChangeTime(), Changed);
    EXPECT_EQ(Block->ReceiveTime(), FakeClock.WallNow());
}

// ---- Received data ----

TEST_F(DmxAreasTest, WriteDataTakes512BytesAndTheNextBlockTheRestKeepingItsOtherLevels)
{
    TOwned<TDmxArea> Area = EnabledArea(AK_Input, 2);
    TDmxBlock* Second = Area->GetBlock(1);
    // Set before any data arrives, to show that WriteData touches only the piece it reads.
    Second->SetLevel(100, 9);
    TBytes Data(600);
    for (size_t I = 0; I < Data.size(); ++I)
        Data[I] = static_cast<uint8_t>(I % 251 + 1);

    // Offset is read and advanced by each block: a block takes up to 512 bytes starting at Offset
    // and moves Offset past what it took.
    int32_t Offset = 0;
    Area->GetBlock(0)->WriteData(Data, Offset);
    EXPECT_EQ(Offset, 512);
    EXPECT_EQ(Area->GetBlock(0)->GetLevel(511), Data[511]);
    // Only 600 - 512 = 88 bytes remain, so the second block fills levels 0 to 87 and Data[599]
    // lands at 87.
    Second->WriteData(Data, Offset);
    EXPECT_EQ(Offset, 600);
    EXPECT_EQ(Second->GetLevel(87), Data[599]);
    EXPECT_EQ(Second->GetLevel(100), 9) << "levels beyond the piece keep their values";
    Second->WriteData(Data, Offset);
    EXPECT_EQ(Offset, 600) << "nothing left";
}

// The same 512 bytes are written twice. Only the first write changes levels, so OnChange fires
// once and ChangeTime keeps its first stamp, while ReceiveTime moves with the clock.
TEST_F(DmxAreasTest, IdenticalDataFiresOnChangeOnceAndThenOnlyMovesTheReceiveTime)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    int Changes = 0;
    Block->OnChange = [&](TDmxBlock*) { ++Changes; };
    const TBytes Data(512, 42);
    int32_t Offset = 0;
    Block->WriteData(Data, Offset);
    const TDateTime Changed = Block->ChangeTime();
    FakeClock.Advance(500);
    Offset = 0;
    Block->WriteData(Data, Offset);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Block->ChangeTime(), Changed);
    EXPECT_GT(Block->ReceiveTime(), Changed);
}

// A disabled block still skips its 512 bytes, so block 1 gets bytes 512 to 1023 (value 6) and not
// block 0's 5s.
TEST_F(DmxAreasTest, ADisabledBlockIgnoresDataButStillAdvancesTheOffsetForTheNextBlock)
{
    TOwned<TDmxArea> Area = EnabledArea(AK_Input, 2);
    Area->GetBlock(0)->SetEnabled(false);
    TBytes Data(1024, 5);
    std::fill(Data.begin() + 512, Data.end(), 6);
    int32_t Offset = 0;
    for (int32_t B = 0; B < 2; ++B)
        Area->GetBlock(B)->WriteData(Data, Offset);
    EXPECT_EQ(Offset, 1024);
    EXPECT_EQ(Area->GetBlock(0)->GetLevel(0), 0);
    EXPECT_EQ(Area->GetBlock(1)->GetLevel(0), 6) << "the second block gets its own data";
}

// A negative offset makes WriteData read nothing and leave the offset as it was.
TEST_F(DmxAreasTest, WriteDataIgnoresANegativeOffset)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    const TBytes Data(16, 1);
    int32_t Offset = -8;
    Block->WriteData(Data, Offset);
    EXPECT_EQ(Offset, -8);
    EXPECT_EQ(Block->GetLevel(0), 0);
}

// ---- Enabling and receive states ----

TEST_F(DmxAreasTest, DisablingZeroesTheLevelsFiresOnChangeAndClearsTheReceiveTime)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    Block->SetLevel(0, 99);
    int Changes = 0;
    std::vector<bool> Told;
    Block->OnChange = [&](TDmxBlock*) { ++Changes; };
    // OnEnable is called with Query true to ask whether a change may happen and with false to
    // report it. Disabling here only reports, so Told holds one false.
    Block->OnEnable = [&](TDmxBlock*, bool Query) {
        Told.push_back(Query);
        return true;
    };
    // Cleared so that only the notices sent by the disabling are counted.
    Notices.clear();
    Block->SetEnabled(false);
    EXPECT_FALSE(Block->Enabled());
    EXPECT_EQ(Block->GetLevel(0), 0);
    EXPECT_EQ(Changes, 1);
    // Disabling resets ReceiveTime and receive state to 0 and sets BS_Idle.
    EXPECT_EQ(Block->ReceiveTime(), 0);
    EXPECT_EQ(Block->GetReceiveState(), 0);
    EXPECT_EQ(Block->StatusFlags & BS_Idle, BS_Idle);
    EXPECT_EQ(Told, std::vector<bool>{false});
    EXPECT_EQ(Count(OM_DataChanged, Block.get()), 1);
}

TEST_F(DmxAreasTest, OnEnableMayRefuseEnabling)
{
    TOwned<TDmxBlock> Block(TDmxBlock::Create(false));
    // Answering false to the query refuses the enabling; reports are answered true but do not
    // matter.
    Block->OnEnable = [](TDmxBlock*, bool Query) { return !Query; };
    Block->SetEnabled(true);
    EXPECT_FALSE(Block->Enabled());
    Block->OnEnable = nullptr;
    const uint8_t On = 1;
    // Field 1 of FK_Bool is the Enabled column; with the handler gone the write enables the block,
    // whose receive state then reads 1.
    Block->SetFieldValue(FK_Bool, 1, &On, false);
    EXPECT_TRUE(Block->Enabled());
    EXPECT_EQ(Block->GetReceiveState(), 1);
}

// OnChange and OnEnable's telling report a change: a handler may free the block, or its area,
// which is then touched no more.
TEST_F(DmxAreasTest, ABlockFreedByAHandlerOfItsChangeIsNotUsedAfterwards)
{
    // Each case sets up a block, alone or inside a one-block area, and installs a handler that
    // frees the block or the area. It then makes the one call that fires that handler.
    enum TFreeingEvent : uint8_t { ByChange, ByEnableTold };
    struct Case {
        const char* Name;
        bool InArea;
        TFreeingEvent Event;
        bool Enabled;
        uint8_t State;
        bool Enable;
        uint8_t NewState;
    };
    // NoState marks cases that fire the handler through SetEnabled rather than SetReceiveState.
    constexpr uint8_t NoState = 0xFF;
    const Case Cases[] = {
        {"OnEnable told of the disabling", false, ByEnableTold, true, 1, false, NoState},
        {"OnEnable told of the enabling", false, ByEnableTold, false, 1, true, NoState},
        {"OnEnable told of the disabling, freeing the area", true, ByEnableTold, true, 1, false, NoState},
        {"OnChange of the disabling", false, ByChange, true, 1, false, NoState},
        {"OnChange of the disabling, freeing the area", true, ByChange, true, 1, false, NoState},
        {"OnChange of enabling a receiving block", false, ByChange, false, 2, true, NoState},
        {"OnChange of the receiving's end", false, ByChange, true, 2, true, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Cases with InArea true free the area, which takes its only block with it.
        TDmxArea* Area = C.InArea ? TDmxArea::Create(AK_Input, 1) : nullptr;
        TDmxBlock* Block = Area ? Area->GetBlock(0) : TDmxBlock::Create(false);
        Block->SetEnabled(C.Enabled);
        Block->SetLevel(0, 7);
        Block->SetReceiveState(C.State);
        // Doomed is what the handler frees; FreeingHandler and FreeAndNil set it to null, which
        // proves the handler ran.
        TObject* Doomed = Area ? static_cast<TObject*>(Area) : Block;
        if (C.Event == ByChange)
            Block->OnChange = FreeingHandler(Doomed);
        else
            Block->OnEnable = [&Doomed](TDmxBlock*, bool Query) {
                // Frees only on the report, so that the query before the change returns normally.
                if (!Query)
                    FreeAndNil(Doomed);
                return true;
            };
        {
            // The watch is scoped to just the call that fires the handler.
            TFreedMemoryWatch Watch;
            if (C.NewState != NoState)
                Block->SetReceiveState(C.NewState);
            else
                Block->SetEnabled(C.Enable);
        }
        EXPECT_EQ(Doomed, nullptr);
        // Frees whatever a case left behind so that it does not carry into the next case.
        if (Doomed)
            Doomed->Free();
    }
}

struct TStateCase {
    bool Enabled;
    uint8_t State;
    // State expected back from GetReceiveState.
    uint8_t Read;
    // Expected status bits among BS_Receiving, BS_ReceivingHigh and BS_Idle.
    uint32_t Bits;
    // Expected result of GetStateIndex.
    int32_t Image;
};

class ReceiveStates : public DmxAreasTest, public testing::WithParamInterface<TStateCase> {};

TEST_P(ReceiveStates, StateSetsTheStatusBitsAndTheRowImage)
{
    const TStateCase& Case = GetParam();
    TOwned<TDmxBlock> Block(TDmxBlock::Create(false));
    Block->SetEnabled(Case.Enabled);
    // Every case first goes to state 3, so the bits each case expects must also be cleared, not
    // merely left unset.
    Block->SetReceiveState(3);
    Block->SetReceiveState(Case.State);
    EXPECT_EQ(Block->GetReceiveState(), Case.Read);
    EXPECT_EQ(Block->StatusFlags & (BS_Receiving | BS_ReceivingHigh | BS_Idle), Case.Bits);
    EXPECT_EQ(Block->GetStateIndex(), Case.Image);
}

// Enabled blocks read back the state they were given: 0 is idle, 1 sets no bits, 2 is receiving
// and 3 is receiving high. A disabled block turns state 1 into 0 with BS_Idle, but keeps state 2
// with BS_Receiving; a disabled block has index 4 either way.
INSTANTIATE_TEST_SUITE_P(Cases, ReceiveStates,
                         testing::Values(TStateCase{true, 0, 0, BS_Idle, 1}, TStateCase{true, 1, 1, 0, 1},
                                         TStateCase{true, 2, 2, BS_Receiving, 2},
                                         TStateCase{true, 3, 3, BS_Receiving | BS_ReceivingHigh, 3},
                                         TStateCase{false, 1, 0, BS_Idle, 4},
                                         TStateCase{false, 2, 2, BS_Receiving, 4}));

TEST_F(DmxAreasTest, LeavingTheReceivingStateClearsTheReceiveTime)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    // The level write stamps ReceiveTime; leaving state 2 for state 1 clears it.
    Block->SetLevel(0, 1);
    Block->SetReceiveState(2);
    EXPECT_NE(Block->ReceiveTime(), 0);
    Block->SetReceiveState(1);
    EXPECT_EQ(Block->ReceiveTime(), 0);
}

TEST_F(DmxAreasTest, ResetCommandClearsTheReceiveBitsAndOtherCommandsLeaveThem)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    Block->SetReceiveState(3);
    TObjMessage Msg;
    Msg.Msg = OM_ObjCommand;
    Msg.WParam = 1001;
    // A command whose WParam is not OC_Reset leaves state 3 alone. OC_Reset drops the state to 1.
    Block->Dispatch(Msg);
    EXPECT_EQ(Block->GetReceiveState(), 3);
    Msg.WParam = OC_Reset;
    Block->Dispatch(Msg);
    EXPECT_EQ(Block->GetReceiveState(), 1);
}

TEST_F(DmxAreasTest, AreaStateIsOneAboveTheHighestReceiveStateOfItsBlocks)
{
    // A null area answers 0; otherwise the answer is the highest receive state among the area's
    // blocks plus 1.
    EXPECT_EQ(AreaState(nullptr), 0);
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Input, 2));
    Area->GetBlock(0)->SetEnabled(true);
    // Enabling and then disabling leaves block 0 at state 0, so the maximum comes from block 1: 1
    // + 1 = 2, and after state 3 it is 3 + 1 = 4.
    Area->GetBlock(0)->SetEnabled(false);
    Area->GetBlock(1)->SetEnabled(false);
    EXPECT_EQ(AreaState(Area.get()), 2) << "a new block reads state 1";
    Area->GetBlock(1)->SetEnabled(true);
    Area->GetBlock(1)->SetReceiveState(3);
    EXPECT_EQ(AreaState(Area.get()), 4);
}

// ---- Test ramp ----

TEST_F(DmxAreasTest, TheRampIsLaidOutThenMovesUpOneChannelPerStep)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    // RampStep does nothing until SetRampOn(true).
    Block->RampStep(0);
    EXPECT_EQ(Block->GetLevel(0), 0) << "no ramp without RampOn";
    Block->SetRampOn(true);
    Block->RampStep(0);
    ASSERT_TRUE(Block->RampStarted());
    std::array<uint8_t, 512> First{};
    // The first step lays out level[i] = level[0] + i, wrapping at 256.
    for (uint16_t I = 0; I < 512; ++I) {
        First[I] = Block->GetLevel(I);
        EXPECT_EQ(First[I], static_cast<uint8_t>(First[0] + I)) << I;
    }
    // Each later step shifts the pattern up one channel: every level takes its lower neighbour's
    // former value, which is former value − 1, and level 0 takes the former level 511. The step
    // also stamps ReceiveTime.
    Block->RampStep(0);
    EXPECT_EQ(Block->GetLevel(0), First[511]);
    for (uint16_t I = 1; I < 512; ++I)
        EXPECT_EQ(Block->GetLevel(I), static_cast<uint8_t>(First[I] - 1)) << I;
    EXPECT_EQ(Block->ReceiveTime(), FakeClock.WallNow());
}

// ---- Block lists ----

TEST_F(DmxAreasTest, BlocksOfAConnectionsAreaAreNamedAfterItAndNumberedFromOne)
{
    TOwned<TConnection> Box(New<TConnection>());
    Box->SetName("Box");
    int BlockChanges = 0;
    // Makes sure the connection has an output area with no blocks yet.
    Box->SetOutputBlockCount(0, 0);
    TDmxArea* Area = Box->GetOutputArea();
    Area->OnBlockChange = [&](TDmxBlock*) { ++BlockChanges; };
    // The area's mark and use-check settings are set before SetBlockCount so that the new blocks
    // take them.
    Area->SetBlockMark(true);
    Area->SetBlockUseCheck(1);
    Area->SetBlockCount(3);
    ASSERT_EQ(Area->GetBlockCount(), 3);
    for (int32_t I = 0; I < 3; ++I) {
        TDmxBlock* Block = Area->GetBlock(I);
        // Blocks are named after the connection and numbered from 1, and S() gives that same
        // number.
        EXPECT_EQ(Block->GetStoredName(), "Box.DmxBlock." + std::to_string(I + 1));
        EXPECT_EQ(Block->S(), I + 1);
        EXPECT_EQ(Block->UseCheck(), 1);
        EXPECT_EQ(Block->StatusFlags & BS_Mark, BS_Mark);
        ASSERT_NE(Block->Sources(), nullptr) << "output blocks carry source lists";
        EXPECT_EQ(Block->Sources()->GetStoredName(), Block->GetStoredName() + " DMX Sources");
    }
    Area->GetBlock(2)->SetEnabled(true);
    Area->GetBlock(2)->SetLevel(0, 1);
    // OnBlockChange of the area fires for the level change of block 2.
    EXPECT_EQ(BlockChanges, 1);

    Notices.clear();
    TDmxBlock* Second = Area->GetBlock(1);
    // Shrinking to one block sends OM_SobjToBeDeleted for the removed second block.
    Area->SetBlockCount(1);
    EXPECT_EQ(Area->GetBlockCount(), 1);
    EXPECT_EQ(Count(OM_SobjToBeDeleted, Second), 1);
}

TEST_F(DmxAreasTest, BlocksOfALooseAreaOrOfAListedAreaTakeTheirNamesFromIt)
{
    TOwned<TDmxArea> Loose(TDmxArea::Create(AK_Input, 1));
    // A loose area numbers its blocks with no name prefix.
    EXPECT_EQ(Loose->GetBlock(0)->GetStoredName(), "DmxBlock.1");
    EXPECT_EQ(Loose->GetBlock(0)->Sources(), nullptr) << "input blocks have no source list";

    TOwned<TTarnObject> Holder(New<TTarnObject>());
    Holder->SetFreeStanding(true);
    Holder->EnsureSubObjects();
    TDmxArea* Listed = TDmxArea::Create(AK_Input, 0);
    Listed->SetName("Side");
    Holder->AddSubObject(Listed, false);
    Listed->SetBlockCount(2);
    // Once inside a holder, the area puts its own name before its blocks' names.
    EXPECT_EQ(Listed->GetBlock(1)->GetStoredName(), "Side.DmxBlock.2");
}

TEST_F(DmxAreasTest, ANegativeBlockCountEmptiesTheArea)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Input, 2));
    // A negative count is treated as 0.
    Area->SetBlockCount(-5);
    EXPECT_EQ(Area->GetBlockCount(), 0);
}

TEST_F(DmxAreasTest, OnCreateBlockReplacesTheDefaultBlock)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Output, 0));
    int Made = 0;
    // Called once for each new block in place of the default creation; the Create(false) block it
    // returns has no source list even in an output area.
    Area->OnCreateBlock = [&] {
        ++Made;
        return TDmxBlock::Create(false);
    };
    Area->SetBlockCount(2);
    EXPECT_EQ(Made, 2);
    EXPECT_EQ(Area->GetBlock(0)->Sources(), nullptr);
}

TEST_F(DmxAreasTest, AreasJoinTheAreaListAndLeaveIt)
{
    // Create appends the area to DmxAreaList and Free removes it, so the area is freed by hand
    // here rather than owned.
    TDmxArea* Area = TDmxArea::Create(AK_Input, 0);
    EXPECT_EQ(DmxAreaList->back(), Area);
    Area->Free();
    EXPECT_EQ(std::find(DmxAreaList->begin(), DmxAreaList->end(), Area), DmxAreaList->end());
}

// ---- Fields, columns and texts ----

TEST_F(DmxAreasTest, ColumnsAreBlockEnabledSourceOnTheOutputSideAndContent)
{
    TOwned<TDmxArea> Output(TDmxArea::Create(AK_Output, 1));
    TOwned<TDmxArea> Input(TDmxArea::Create(AK_Input, 1));
    TLParamDef Arr;
    TParamsOpt Opt;
    // Output blocks have four columns: Block, Enabled, Source and Content. Input blocks have the
    // same columns without Source.
    ASSERT_EQ(Output->GetBlock(0)->GetParams(Arr, Opt), 4);
    EXPECT_EQ(Arr[0].Caption, "Block");
    EXPECT_EQ(Arr[0].StatusMask, 3);
    EXPECT_EQ(Arr[1].Caption, "Enabled");
    EXPECT_EQ(Arr[1].Options, LP_Editable + LP_CheckImage);
    EXPECT_EQ(Arr[2].Caption, "Source");
    EXPECT_EQ(Arr[2].FieldKind, FK_Special);
    EXPECT_EQ(Arr[2].Options, 0x8000);
    EXPECT_EQ(Arr[2].StatusMask, 4);
    EXPECT_EQ(Arr[3].Caption, "Content");
    EXPECT_EQ(Arr[3].FieldKind, FK_Graphic);
    // The Content column is 512 pixels wide, one per channel.
    EXPECT_EQ(Arr[3].Width, 512);
    EXPECT_EQ(Arr[3].DataMask, 2);

    TLParamDef InArr;
    ASSERT_EQ(Input->GetBlock(0)->GetParams(InArr, Opt), 3);
    EXPECT_EQ(InArr[2].Caption, "Content");
}

TEST_F(DmxAreasTest, FieldTextsOfABlock)
{
    TOwned<TConnection> Box(New<TConnection>());
    Box->SetName("Box");
    Box->SetOutputBlockCount(2, 0);
    TDmxBlock* Block = Box->GetOutputArea()->GetBlock(1);
    // Field 0 of FK_Special is the block number within its area, which is 2 for the second block.
    EXPECT_EQ(Block->GetFieldText(FK_Special, 0, 0, 0), "2");
    EXPECT_EQ(Block->GetPathName(), "\\Box.DmxBlock.2") << "no object of this program has a root";
    // The display name is the same as the path name.
    EXPECT_EQ(Block->GetFieldText(FK_Special, FI_DisplayName, 0, 0), "\\Box.DmxBlock.2");
    EXPECT_EQ(Block->GetFieldText(FK_Text, 2, 0, 0), "");
    EXPECT_EQ(Block->GetFieldText(FK_Graphic, 1, 0, 0), "");
    // With no source set, the Source field reads "No Source Defined" as both FK_Special and
    // FK_Text.
    EXPECT_EQ(Block->GetFieldText(FK_Special, 1, 0, 0), "No Source Defined");
    EXPECT_EQ(Block->GetFieldText(FK_Text, 1, 0, 0), "No Source Defined");
}

TEST_F(DmxAreasTest, SourceKindsHaveNamesAndAStoredKindAbove2BecomesAny)
{
    TOwned<TDmxBlock> Block(TDmxBlock::Create(true));
    const uint8_t Seven = 7;
    Block->SetFieldValue(FK_Byte, 2, &Seven, false);
    EXPECT_EQ(Block->GetFieldText(FK_ByteKind, 2, 0, 0), "??");
    Block->SetSourceKind(7);
    EXPECT_EQ(Block->SourceKind(), 0);
    Block->SetSourceKind(2);
    EXPECT_EQ(Block->GetFieldText(FK_ByteKind, 2, 0, 0), "DMX Recorder");
    TOwned<TStringList> Names(Block->GetFieldStrings(FK_ByteKind, 2));
    // The kind names are indexed 0 to 2 and joined with CRLF, each line ending with one.
    EXPECT_EQ(Names->Text(), "Any\r\nLightboard\r\nDMX Recorder\r\n");
}

TEST_F(DmxAreasTest, GroupAndUniverseWritesTellOnAddressQueryWhichMayRefuseStoredValues)
{
    TOwned<TDmxBlock> Block(TDmxBlock::Create(false));
    int Told = 0;
    bool Allow = true;
    // Called with false on group and universe writes; its answer decides whether the new value is
    // kept.
    Block->OnAddressQuery = [&](TDmxBlock*, bool Flag) {
        EXPECT_FALSE(Flag);
        ++Told;
        return Allow;
    };
    const uint16_t Group = 4;
    Block->SetFieldValue(FK_Word, 1, &Group, false);
    EXPECT_EQ(Block->G(), 4);
    EXPECT_EQ(Told, 1);

    Allow = false;
    Notices.clear();
    // The universe stays 0 when refused, but a data-changed notice is still sent.
    Block->SetUniverse(9);
    EXPECT_EQ(Block->U(), 0);
    EXPECT_EQ(Count(OM_DataChanged, Block.get()), 1) << "a refused value still notifies";
    // Setting the group to its current value 4 does not call the handler.
    Block->SetGroup(4);
    EXPECT_EQ(Told, 2) << "an unchanged value asks nothing";

    const uint8_t Id = 12;
    Block->SetFieldValue(FK_Byte, 1, &Id, false);
    EXPECT_EQ(Block->Id(), 12);
    // Word field 3 reads the block number S().
    EXPECT_EQ(Block->GetFieldValue(FK_Word, 3, 0, 0), Block->S());
}

TEST_F(DmxAreasTest, ContentCellDrawsOneBarPerPixelUpTo512)
{
    TOwned<TDmxBlock> Block = EnabledBlock();
    // All levels start at 255 except level 1 at 128.
    for (uint16_t I = 0; I < 512; ++I)
        Block->SetLevel(I, 255);
    Block->SetLevel(1, 128);
    TOwned<TBitmap> Bitmap(New<TBitmap>());
    Bitmap->SetSize(600, 20);
    TCanvas* Canvas = Bitmap->Canvas();
    // The bitmap is filled white so that pixels the cell does not paint stay white.
    Canvas->Brush()->SetColor(clWhite);
    Canvas->FillRect({0, 0, 600, 20});

    // A 100-pixel cell draws one bar per pixel column for levels 0 to 99. Bars run from row 1 down
    // to row 18, on a background that shows black.
    EXPECT_TRUE(Block->PaintField(Canvas, {0, 0, 100, 20}, FK_Graphic, 1, 0, 0));
    int Bars = 0;
    for (int X = 0; X < 600; ++X)
        Bars += Canvas->Pixels(X, 18) == clYellow;
    EXPECT_EQ(Bars, 100);
    EXPECT_EQ(Canvas->Pixels(0, 0), clWhite) << "the top line stays";
    EXPECT_EQ(Canvas->Pixels(0, 1), clYellow);
    // Level 128 of 18 pixels: 9 pixels high.
    EXPECT_EQ(Canvas->Pixels(1, 10), clYellow);
    EXPECT_EQ(Canvas->Pixels(1, 9), clBlack);

    // In a 600-pixel cell only the 512 channels get bars, so column 511 is yellow and column 512
    // is left black.
    EXPECT_TRUE(Block->PaintField(Canvas, {0, 0, 600, 20}, FK_Text, 0, 0, 0));
    EXPECT_EQ(Canvas->Pixels(511, 18), clYellow);
    EXPECT_EQ(Canvas->Pixels(512, 18), clBlack);
}

// ---- Menu and window ----

TTarnMenuItem* ItemCaptioned(TMenuEntry* Root, const std::string& Caption)
{
    // Searches only the top-level items. The result is also null when the matching item is not a
    // TTarnMenuItem.
    for (int I = 0; I < Root->Count(); ++I) {
        if (Root->Items(I)->Caption() == Caption)
            return dynamic_cast<TTarnMenuItem*>(Root->Items(I));
    }
    return nullptr;
}

TEST_F(DmxAreasTest, ShowBlockContentOpensANewWindowOrShowsTheOpenOne)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Input, 1));
    TDmxBlock* Block = Area->GetBlock(0);
    int Marker = 0;
    // Two distinct addresses used only as form identities and never dereferenced.
    auto* Existing = reinterpret_cast<TOutputform*>(&Marker);
    auto* Created = reinterpret_cast<TOutputform*>(&Marker + 1);
    // Finds Open as the window of Block once it is set, creates Created.
    struct TOutputForms : TObjectBrowserService {
        TDmxBlock* Block = nullptr;
        TOutputform* Open = nullptr;
        TOutputform* Created = nullptr;
        std::vector<std::pair<bool, TTarnObject*>> Creations;
        std::vector<TOutputform*> Shown;
        // Reports the open form only for the block under test, and only once Open is set.
        TOutputform* FindOutputForm(TDmxBlock* Asked) override { return Asked == Block ? Open : nullptr; }
        TOutputform* CreateOutputForm(bool NoSources, TTarnObject* Obj) override
        {
            Creations.push_back({NoSources, Obj});
            return Created;
        }
        void ShowOutputForm(TOutputform* Form) override { Shown.push_back(Form); }
    } Forms;
    Forms.Block = Block;
    Forms.Created = Created;
    SetObjectBrowserService(&Forms);

    TOwned<TMenuEntry> Menu(New<TMenuEntry>(nullptr));
    // Menu mode 2 adds no "Show Block content" item, while mode 1 adds it with command 1.
    Block->BuildPopupMenu(nullptr, 2, Menu.get(), FK_Text, 0, nullptr, 0, TMenuContext{}, 0);
    EXPECT_EQ(ItemCaptioned(Menu.get(), "Show Block content"), nullptr) << "only menu modes 1 and 3";
    Block->BuildPopupMenu(nullptr, 1, Menu.get(), FK_Text, 0, nullptr, 0, TMenuContext{}, 0);
    TTarnMenuItem* Item = ItemCaptioned(Menu.get(), "Show Block content");
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->Command, 1);

    Item->Click();
    // With no open form, the click creates one for the block, with NoSources true, and shows it.
    EXPECT_EQ(Forms.Creations, (std::vector<std::pair<bool, TTarnObject*>>{{true, Block}}));
    EXPECT_EQ(Forms.Shown, std::vector<TOutputform*>{Created});

    Forms.Open = Existing;
    // Once a form is open for the block, the click shows it again without creating another.
    Item->Click();
    EXPECT_EQ(Forms.Creations.size(), 1u);
    EXPECT_EQ(Forms.Shown, (std::vector<TOutputform*>{Created, Existing}));
}

TEST_F(DmxAreasTest, DeferredCallsStampCommandAndMarkTimes)
{
    TOwned<TDmxBlock> Block(TDmxBlock::Create(false));
    // DC_StampCommand and DC_Mark stamp the current wall time, and DC_Unmark sets MarkTime back to
    // 0.
    Block->DeferredCall(DC_StampCommand, 0);
    Block->DeferredCall(DC_Mark, 0);
    EXPECT_EQ(Block->CommandTime(), FakeClock.WallNow());
    EXPECT_EQ(Block->MarkTime(), FakeClock.WallNow());
    Block->DeferredCall(DC_Unmark, 0);
    EXPECT_EQ(Block->MarkTime(), 0);
}

TEST_F(DmxAreasTest, TraversalAlsoWalksTheSourceList)
{
    TOwned<TDmxBlock> Block(TDmxBlock::Create(true));
    std::vector<TTarnObject*> Seen;
    // With a callback that always answers false, the walk visits the block and then its source
    // list.
    Block->Traverse(
        [&](TTarnObject* Obj) {
            Seen.push_back(Obj);
            return false;
        },
        1, false);
    EXPECT_EQ(Seen, (std::vector<TTarnObject*>{Block.get(), Block->Sources()}));
    // With the last argument true, Traverse returns the object for which the callback answered
    // true, here the source list.
    EXPECT_EQ(Block->Traverse([&](TTarnObject* Obj) { return Obj == Block->Sources(); }, 1, true), Block->Sources());
}

// ---- Object stream ----

TEST_F(DmxAreasTest, ABlockStreamsItsSwitchesAndAddressButNotItsLevels)
{
    TOwned<TDmxBlock> Block(TDmxBlock::Create(false));
    Block->SetName("B");
    Block->SetEnabled(true);
    Block->SetUseCheck(1);
    Block->SetGroup(0x0102);
    Block->SetUniverse(0x0304);
    Block->SetId(9);
    Block->SetLevel(0, 50);
    // Zeroed before writing, as the expected bytes require.
    Block->DataChanges = 0;
    // The record holds the name, the switch bytes, then group and universe as little-endian 16-bit
    // values. Neither the Id nor any level is written.
    const TBytes Golden = LE32(401) + LongStr("B") + LE32(0) + LE32(0) + TBytes{0, 1, 0, 1} + LE16(0x0102) +
                          LE16(0x0304) + EmptyCollection(16) + LE32(0);
    EXPECT_EQ(Written(Block.get()), Golden);

    TOwned<TDmxBlock> Copy = ReadBack<TDmxBlock>(Golden);
    ASSERT_TRUE(Copy);
    EXPECT_EQ(Copy->GetStoredName(), "B");
    EXPECT_TRUE(Copy->Enabled());
    EXPECT_EQ(Copy->UseCheck(), 1);
    EXPECT_EQ(Copy->G(), 0x0102);
    EXPECT_EQ(Copy->U(), 0x0304);
    // Read back, Id and levels are 0 and the block has its full 512 levels, with no source list.
    EXPECT_EQ(Copy->Id(), 0);
    EXPECT_EQ(Copy->Size(), 512);
    EXPECT_EQ(Copy->GetLevel(0), 0);
    EXPECT_EQ(Copy->Sources(), nullptr);
}

TEST_F(DmxAreasTest, AnAreaStreamsKindAndSwitchesThenItsBlocksThenTwoStreamBytes)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Input, 1));
    Area->SetBlockUseCheck(2);
    const TBytes BlockBytes = LE32(401) + LongStr("DmxBlock.1") + LE32(0) + LE32(0) + TBytes{0, 0, 0, 2} + LE16(0) +
                              LE16(0) + EmptyCollection(16) + LE32(0);
    // The block's DataChanges and StatusFlags are zeroed so that its record matches BlockBytes.
    Area->GetBlock(0)->DataChanges = 0;
    Area->GetBlock(0)->StatusFlags = 0;
    // The area record contains its block's full record, then ends with two bytes.
    const TBytes Golden = LE32(406) + LongStr("") + TBytes{2} + LE32(0) + TBytes{2, 0} + LE32(2) + LE32(1) +
                          LE32(16) + LE32(16) + BlockBytes + TBytes{0, 0};
    EXPECT_EQ(Written(Area.get()), Golden);

    TOwned<TDmxArea> Copy = ReadBack<TDmxArea>(Golden);
    ASSERT_TRUE(Copy);
    EXPECT_TRUE(Copy->IsInputSide());
    EXPECT_EQ(Copy->BlockUseCheck(), 2);
    ASSERT_EQ(Copy->GetBlockCount(), 1);
    EXPECT_EQ(Copy->GetBlock(0)->GetStoredName(), "DmxBlock.1");
    // A read block points back to the area that read it, and the read area joins DmxAreaList.
    EXPECT_EQ(Copy->GetBlock(0)->Area(), Copy.get());
    EXPECT_EQ(DmxAreaList->back(), Copy.get()) << "a loaded area joins the list";
}

TEST_F(DmxAreasTest, AnOutputAreaRoundTripsWithItsSourceLists)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Output, 2));
    Area->SetBlockMark(true);
    Area->GetBlock(1)->SetEnabled(true);
    // Reading back an output area rebuilds each block's source list with its name and its link
    // back to the block. Writing the copy yields the same bytes as the original.
    TOwned<TDmxArea> Copy = ReadBack<TDmxArea>(Written(Area.get()));
    ASSERT_EQ(Copy->GetBlockCount(), 2);
    EXPECT_TRUE(Copy->IsOutputSide());
    EXPECT_TRUE(Copy->BlockMark());
    EXPECT_TRUE(Copy->GetBlock(1)->Enabled());
    EXPECT_EQ(Copy->GetBlock(1)->StatusFlags & BS_Mark, BS_Mark);
    ASSERT_NE(Copy->GetBlock(0)->Sources(), nullptr);
    EXPECT_EQ(Copy->GetBlock(0)->Sources()->GetStoredName(), "DmxBlock.1 DMX Sources");
    EXPECT_EQ(Copy->GetBlock(0)->Sources()->Block(), Copy->GetBlock(0));
    EXPECT_EQ(Written(Copy.get()), Written(Area.get()));
}

TEST_F(DmxAreasTest, AStreamWithAForeignObjectInPlaceOfTheSourceListIsRefused)
{
    // A block record whose source-list slot holds another area.
    const TBytes Bytes = LE32(401) + LongStr("B") + LE32(0) + LE32(0) + TBytes{0, 0, 0, 0} + LE16(0) + LE16(0) +
                         EmptyCollection(16) + LE32(406) + LongStr("") + TBytes{1} + LE32(0) + TBytes{0, 0} +
                         LE32(0) + TBytes{0, 0};
    EXPECT_THROW(ReadBack<TDmxBlock>(Bytes), EObjectStreamError);
}

} // namespace
