/*
 * Exercises the channel selection collections: the commands a TActiveColl handles, its membership,
 * order and capacity rules, its level array and texts, the stored form of a TChanColl, and the
 * subscription list that carries channel messages to views. ChanCollTest routes every collection
 * message through ChanViewMessageHook into Sent and gives the collection the fixture's Levels
 * vector, so tests set and read levels directly in that vector. Commands go in as OM_Command
 * messages built by SendCmdMessage; the table test resets the shared collection, runs any setup
 * commands, then checks the handled kind, selection, current and anchor channels, levels and
 * messages.
 */
#include "browser/channels/core/ChanColl.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/Streams.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;
using TBytes = std::vector<uint8_t>;

// Channels run from 1 to Capacity, and Levels[Ch - 1] holds channel Ch's level.
constexpr uint16_t Capacity = 16;

// Records the channel-view messages the collections send, consecutive repeats folded.
class ChanCollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set in SetUp and cleared in TearDown, so the global hook never calls into a destroyed
        // fixture.
        ChanViewMessageHook = [this](uint32_t Msg, TObject*, intptr_t, intptr_t) {
            if (Sent.empty() || Sent.back() != Msg)
                Sent.push_back(Msg);
        };
        // The collection works on this vector's storage: levels put into Levels are what commands
        // read, and their writes show up there.
        Coll->SetLevelArray(Levels);
    }
    void TearDown() override { ChanViewMessageHook = nullptr; }

    std::vector<uint16_t> Selection() const
    {
        std::vector<uint16_t> S;
        for (const TChanEntry& E : Coll->Entries())
            S.push_back(E.Channel);
        return S;
    }

    TCmdMessage Command(uint16_t Code, int32_t Arg)
    {
        TCmdMessage Msg;
        // The message starts with kind 1; the collection sets it to 0 when it handles the code,
        // and an unknown code leaves it at 1.
        SendCmdMessage(Msg, Coll.get(), OM_Command, 1, Code, Arg);
        return Msg;
    }

    std::vector<uint8_t> Levels = std::vector<uint8_t>(Capacity);
    // Declared after Levels, so it is destroyed before the vector it uses.
    TOwned<TActiveColl> Coll{New<TActiveColl>(Capacity)};
    std::vector<uint32_t> Sent;
};

struct TLevelAt {
    uint16_t Channel;
    uint8_t Level;
};

struct TCommandCase {
    const char* Name;
    std::vector<TLevelAt> StartLevels;
    std::vector<uint16_t> StartSelection;  // added in this order; the last is current
    // These commands run before Sent is cleared and before Expected is copied, so their messages
    // go unchecked and their level changes become the baseline.
    std::vector<std::pair<uint16_t, int32_t>> Before;
    uint16_t Code;
    int32_t Arg;
    std::vector<uint16_t> Selection;
    uint16_t Current;
    uint16_t Anchor;
    std::vector<TLevelAt> Levels;  // channels not named stay at their start level
    std::vector<uint32_t> Messages;
};

const std::vector<TCommandCase> CommandCases = {
    {"ChannelReplacesSelection", {}, {1, 2, 3}, {}, CMD_Channel, 5, {5}, 5, 5, {}, {OM_ChanLevel}},
    {"ChannelAlreadyCurrentStillAnnounces", {}, {5}, {}, CMD_Channel, 5, {5}, 5, 5, {}, {OM_ChanLevel}},
    {"ChannelAboveCapacityIgnored", {}, {2}, {}, CMD_Channel, 17, {2}, 2, 2, {}, {}},
    {"PlusAdds", {}, {3}, {}, CMD_Plus, 7, {3, 7}, 7, 7, {}, {OM_ChanLevel}},
    {"MinusRemovesAndAnchors", {}, {3, 5}, {}, CMD_Minus, 3, {5}, 5, 3, {}, {OM_ChanLevel}},
    {"ThruDownFromSelectedAnchor", {}, {10}, {}, CMD_Thru, 5, {5, 6, 7, 8, 9, 10}, 5, 5, {}, {OM_ChanLevel}},
    {"ThruFromRemovedAnchorDeselects", {}, {10, 11, 12, 13, 14, 15}, {{CMD_Minus, 10}}, CMD_Thru, 15, {}, 15, 15,
     {}, {OM_ChanLevel}},
    {"ThruIfLevelDropsAnchorWithoutLevel", {{4, 10}, {6, 20}}, {3}, {}, CMD_ThruIfLevel, 6, {4, 6}, 6, 6, {},
     {OM_ChanLevel}},
    {"PrevFromFirstEmpties", {}, {1}, {}, CMD_PrevChannel, 0, {}, 0, 0, {}, {OM_ChanLevel}},
    {"PrevFromNoneSelectsHighest", {}, {1}, {{CMD_PrevChannel, 0}}, CMD_PrevChannel, 0, {16}, 16, 16, {},
     {OM_ChanLevel}},
    {"NextSteps", {}, {5}, {}, CMD_NextChannel, 0, {6}, 6, 6, {}, {OM_ChanLevel}},
    {"NextAtHighestKeepsSelection", {}, {4, 16}, {}, CMD_NextChannel, 0, {4, 16}, 16, 16, {}, {}},
    {"AllTakesChannelsWithLevel", {{2, 5}, {9, 7}}, {1}, {}, CMD_All, 0, {2, 9}, 9, 9, {}, {OM_ChanLevel}},
    {"InvertTogglesLitAndSelected", {{2, 5}, {9, 7}}, {2, 4}, {}, CMD_Invert, 0, {9}, 9, 9, {}, {OM_ChanLevel}},
    {"ClearSelectionKeepsCurrent", {}, {1, 2}, {}, CMD_ClearSelection, 0, {}, 2, 2, {}, {OM_ChanLevel}},
    {"AtPercentHalfRoundsToEven", {}, {1, 2}, {}, CMD_AtPercent, 50, {1, 2}, 2, 2, {{1, 128}, {2, 128}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"AtPercentAboveHundredIgnored", {{1, 9}}, {1}, {}, CMD_AtPercent, 101, {1}, 1, 1, {}, {}},
    {"AtLevelAbove255Ignored", {{1, 9}}, {1}, {}, CMD_AtLevel, 256, {1}, 1, 1, {}, {}},
    {"AtLevelOnEmptySelectionSendsNothing", {{1, 9}}, {}, {}, CMD_AtLevel, 200, {}, 0, 0, {}, {}},
    {"AtLevelSetsMembersOnly", {{3, 9}}, {1}, {}, CMD_AtLevel, 200, {1}, 1, 1, {{1, 200}, {3, 9}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"ScaleUpStopsAt255", {{1, 250}}, {1}, {}, CMD_LevelScaleUp, 10, {1}, 1, 1, {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"ScaleDown", {{1, 200}}, {1}, {}, CMD_LevelScaleDown, 10, {1}, 1, 1, {{1, 180}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"PercentStepAtFullStays", {{1, 255}}, {1}, {}, CMD_LevelPlusPercent, 5, {1}, 1, 1, {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"PercentStepDownStopsAtZero", {{1, 100}}, {1}, {}, CMD_LevelMinusPercent, 200, {1}, 1, 1, {{1, 0}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelUpOneFromZero", {}, {1}, {}, CMD_WheelLevel, 1, {1}, 1, 1, {{1, 1}}, {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelDownOneFrom255", {{1, 255}}, {1}, {}, CMD_WheelLevel, -1, {1}, 1, 1, {{1, 254}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelBackToZeroRestoresStored", {{1, 50}}, {1}, {{CMD_WheelLevel, 100}}, CMD_WheelLevel, -100, {1}, 1, 1,
     {{1, 50}}, {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelClampedAt255", {{1, 3}}, {1}, {}, CMD_WheelLevel, 1000, {1}, 1, 1, {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"FullAndZero", {{1, 3}}, {1}, {{CMD_Full, 0}}, CMD_Zero, 0, {1}, 1, 1, {{1, 0}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"ReleaseZeroesEveryChannel", {{1, 10}, {5, 20}}, {1}, {}, CMD_Release, 0, {}, 0, 0, {{1, 0}, {5, 0}},
     {OM_ChanLevel, OM_ChanRepaint, OM_ChanLevel}},
    {"ReleaseAllOnEmptySelectionSendsNothing", {{5, 20}}, {}, {}, CMD_ReleaseAll, 0, {}, 0, 0, {}, {}},
};

TEST_F(ChanCollTest, CommandTable)
{
    for (const TCommandCase& C : CommandCases) {
        SCOPED_TRACE(C.Name);
        // The collection is shared by every case, so levels, selection and current channel are
        // reset first.
        std::fill(Levels.begin(), Levels.end(), uint8_t{0});
        Coll->ClearSelection();
        Coll->SetCurrent(0);
        for (const TLevelAt& L : C.StartLevels)
            Levels[L.Channel - 1u] = L.Level;
        for (uint16_t Ch : C.StartSelection)
            Coll->AddChannel(Ch, false);
        for (const auto& [Code, Arg] : C.Before)
            Command(Code, Arg);
        std::vector<uint8_t> Expected = Levels;
        for (const TLevelAt& L : C.Levels)
            Expected[L.Channel - 1u] = L.Level;
        Sent.clear();

        const TCmdMessage Msg = Command(C.Code, C.Arg);

        EXPECT_EQ(Msg.Kind, 0);
        EXPECT_EQ(Msg.Handler, Coll.get());
        EXPECT_EQ(Coll->LastCommand(), C.Code);
        EXPECT_EQ(Selection(), C.Selection);
        EXPECT_EQ(Coll->Current(), C.Current);
        EXPECT_EQ(Coll->Anchor(), C.Anchor);
        EXPECT_EQ(Levels, Expected);
        EXPECT_EQ(Sent, C.Messages);
    }
}

TEST_F(ChanCollTest, UnknownCodeAndHandledKindStayUnhandled)
{
    // An unknown code leaves the kind at 1; a message whose kind is already 0 is ignored, leaving
    // the selection empty and LastCommand at 0.
    EXPECT_EQ(Command(2008, 0).Kind, 1);
    TCmdMessage Done;
    FillCmdMessage(Done, OM_Command, 0, CMD_Channel, 4);
    Coll->Dispatch(Done);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(Coll->LastCommand(), 0);
}

TEST_F(ChanCollTest, WheelTakesLiveKeypadChannelFirst)
{
    bool Live = true;
    // The fake keypad reports a live entry until asked to consume it, which clears Live, so a
    // cleared Live shows the wheel consumed the entry.
    ChanKeypad().HasEntry = [&Live](bool Consume) {
        const bool Was = Live;
        if (Consume)
            Live = false;
        return Was;
    };
    ChanKeypad().AsInteger = [](bool) { return 7; };
    Coll->AddChannel(2, false);
    Command(CMD_WheelLevel, 255);
    // Reset before the checks so the global keypad no longer refers to the local Live.
    ChanKeypad() = TChanKeypad{};
    EXPECT_FALSE(Live);
    // Keypad channel 7 replaces the selected channel 2 and takes the wheel level, while channel 2
    // keeps 0.
    EXPECT_EQ(Selection(), std::vector<uint16_t>{7});
    EXPECT_EQ(Levels[6], 255);
    EXPECT_EQ(Levels[1], 0);
}

TEST_F(ChanCollTest, EntriesAscendAndOrderKeepsAddition)
{
    // Entries stay ascending by channel while Order keeps addition order; removing 3 drops it from
    // both.
    Coll->Add(7, 0);
    Coll->Add(3, 0);
    Coll->Add(5, 0);
    Coll->Remove(3);
    EXPECT_EQ(Selection(), (std::vector<uint16_t>{5, 7}));
    EXPECT_EQ(std::vector<uint16_t>(Coll->Order().begin(), Coll->Order().end()), (std::vector<uint16_t>{7, 5}));
    EXPECT_FALSE(Coll->Contains(3));
    EXPECT_TRUE(Coll->Contains(7));
    EXPECT_EQ(Coll->CountText(), "2 Channels");
}

TEST_F(ChanCollTest, LoweringCapacityDropsMembersAbove)
{
    for (uint16_t Ch : {2, 12, 9, 15})
        Coll->Add(Ch, 0);
    // Members above the new capacity, 12 and 15, leave both lists, and raising the capacity again
    // does not bring them back.
    Coll->SetCapacity(10);
    EXPECT_EQ(Selection(), (std::vector<uint16_t>{2, 9}));
    EXPECT_EQ(std::vector<uint16_t>(Coll->Order().begin(), Coll->Order().end()), (std::vector<uint16_t>{2, 9}));
    EXPECT_FALSE(Coll->Contains(12));
    Coll->SetCapacity(16);
    EXPECT_FALSE(Coll->Contains(12));
    EXPECT_FALSE(Coll->Contains(15));
}

TEST_F(ChanCollTest, LevelArrayIsNeverReadOrWrittenPastItsEnd)
{
    // A 4-byte array covers channels 1 to 4 only: channel 5 reads 0 and a write to it is dropped.
    std::vector<uint8_t> Short(4, 9);
    Coll->SetLevelArray(Short);
    EXPECT_EQ(Coll->GetLevel(4), 9);
    EXPECT_EQ(Coll->GetLevel(5), 0);
    Coll->SetLevel(5, 77);
    EXPECT_EQ(Coll->GetLevel(5), 0);
}

TEST_F(ChanCollTest, LevelTextNamesSelectionAndLevel)
{
    EXPECT_EQ(Coll->LevelText(), "");
    Levels[3] = 255;
    Coll->AddChannel(4, false);
    EXPECT_EQ(Coll->LevelText(), "C 4 Level  F");
    Levels[4] = 128;
    Coll->AddChannel(5, false);
    EXPECT_EQ(Coll->LevelText(), "G 5 Level 50");
}

// ---- Stored form ----

TBytes Stored(TChanColl& C)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        // Only the field block is written through StoreFields, without Put, so LoadInto can read
        // it back with LoadFields.
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, StreamVersion));
        Writer->SetKeepStream(true);
        C.StoreFields(*Writer);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

void LoadInto(TChanColl& C, const TBytes& Bytes)
{
    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, 0, StreamVersion));
    C.LoadFields(*Reader);
}

const TBytes ThreeMembers = {0x00, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x22, 0x05,
                             0x00, 0x33, 0x07, 0x00, 0x11, 0x07, 0x00, 0x03, 0x00, 0x05, 0x00};

TEST(ChanCollStoredForm, GoldenBytes)
{
    TOwned<TChanColl> Empty(New<TChanColl>(512));
    EXPECT_EQ(Stored(*Empty), (TBytes{0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));

    TOwned<TChanColl> Three(New<TChanColl>(16));
    Three->Add(7, 0x11);
    Three->Add(3, 0x22);
    Three->Add(5, 0x33);
    EXPECT_EQ(Stored(*Three), ThreeMembers);
}

TEST(ChanCollStoredForm, LoadRestoresMembersAndWritesTheSameBytes)
{
    // Capacity comes from the loaded block: a collection made for 4 channels reports 16 after the
    // load, and storing it gives back the same bytes.
    TOwned<TChanColl> C(New<TChanColl>(4));
    LoadInto(*C, ThreeMembers);
    EXPECT_EQ(C->MaxChannels(), 16);
    EXPECT_TRUE(C->Contains(3));
    EXPECT_TRUE(C->Contains(7));
    EXPECT_FALSE(C->Contains(4));
    EXPECT_EQ(Stored(*C), ThreeMembers);
}

TBytes Patched(TBytes B, size_t At, std::initializer_list<uint8_t> Bytes)
{
    std::copy(Bytes.begin(), Bytes.end(), B.begin() + static_cast<ptrdiff_t>(At));
    return B;
}

TEST(ChanCollStoredForm, MalformedBlocksAreRefusedWholly)
{
    const struct {
        const char* Name;
        TBytes Bytes;
    } Cases[] = {
        {"NegativeCount", Patched(ThreeMembers, 4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"CountAboveCapacity", Patched(ThreeMembers, 2, {0x02, 0x00})},
        {"EntriesNotAscending", Patched(ThreeMembers, 8, {0x05, 0x00, 0x22, 0x03})},
        {"EntriesRepeated", Patched(ThreeMembers, 11, {0x03})},
        {"ChannelZero", Patched(ThreeMembers, 8, {0x00, 0x00})},
        {"ChannelAboveCapacity", Patched(ThreeMembers, 14, {0x11, 0x00})},
        {"OrderOfAnotherSet", Patched(ThreeMembers, 21, {0x04, 0x00})},
        {"OrderRepeated", Patched(ThreeMembers, 21, {0x07, 0x00})},
        {"TooFewBytes", TBytes(ThreeMembers.begin(), ThreeMembers.end() - 1)},
        {"HeaderCut", TBytes(ThreeMembers.begin(), ThreeMembers.begin() + 6)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each malformed block goes into a collection already holding channel 2; the load must
        // raise EReadError and leave the stored bytes exactly as they were.
        TOwned<TChanColl> Coll(New<TChanColl>(8));
        Coll->Add(2, 0x44);
        const TBytes Before = Stored(*Coll);
        try {
            LoadInto(*Coll, C.Bytes);
            ADD_FAILURE() << "loaded";
        } catch (const EReadError& E) {
            EXPECT_STREQ(E.what(), "Stream read error");
        }
        EXPECT_EQ(Stored(*Coll), Before);
        EXPECT_TRUE(Coll->Contains(2));
    }
}

// ---- Subscriptions ----

class TRecorder : public TObject {
    TARN_CLASS(TRecorder, TObject)
public:
    std::function<void(TRecorder*, TChanMessage&)> OnMessage;
    std::vector<uint32_t> Received;
    // Every message is recorded before OnMessage runs, so a handler that throws has still been
    // counted.
    void Dispatch(TMessage& Message) override
    {
        auto& M = static_cast<TChanMessage&>(Message);
        Received.push_back(M.Msg);
        Fire(OnMessage, this, M);
    }
};

class ViewSubscriptionTest : public ::testing::Test {
protected:
    TOwned<TViewcollection> List{New<TViewcollection>(256, 256)};
    TRecorder A, B, C;
};

TEST_F(ViewSubscriptionTest, DeliversByIdInOrderAndSwallowsRaises)
{
    std::vector<TObject*> Order;
    // A's handler throws; the pass still goes on to B, and C, subscribed only to OM_ChanReset,
    // gets nothing.
    A.OnMessage = [&Order](TRecorder* R, TChanMessage&) {
        Order.push_back(R);
        throw std::runtime_error("handler failed");
    };
    B.OnMessage = [&Order](TRecorder* R, TChanMessage& M) {
        Order.push_back(R);
        EXPECT_EQ(M.Obj, nullptr);
    };
    SubscribeView(List.get(), &A, {OM_ChanLevel, OM_ChanSet});
    SubscribeView(List.get(), &B, {OM_ChanLevel});
    SubscribeView(List.get(), &C, {OM_ChanReset});
    DispatchViewMessage(List.get(), OM_ChanLevel, nullptr, 0, 0);
    EXPECT_EQ(Order, (std::vector<TObject*>{&A, &B}));
    EXPECT_TRUE(C.Received.empty());
}

TEST_F(ViewSubscriptionTest, RemovedDuringPassAreNotCalledAddedAreNotCalled)
{
    // During the pass A removes itself and B and adds C: B is skipped, C is not called on this
    // pass, and A is gone before the next one.
    A.OnMessage = [this](TRecorder* Self, TChanMessage&) {
        UnsubscribeView(List.get(), Self);
        UnsubscribeView(List.get(), &B);
        SubscribeView(List.get(), &C, {OM_ChanRepaint});
    };
    SubscribeView(List.get(), &A, {OM_ChanRepaint, OM_ChanSet});
    SubscribeView(List.get(), &B, {OM_ChanRepaint});
    DispatchViewMessage(List.get(), OM_ChanRepaint, nullptr, 0, 0);
    EXPECT_EQ(A.Received.size(), 1u);
    EXPECT_TRUE(B.Received.empty());
    EXPECT_TRUE(C.Received.empty());
    EXPECT_EQ(List->Count(), 1);

    DispatchViewMessage(List.get(), OM_ChanRepaint, nullptr, 0, 0);
    EXPECT_EQ(A.Received.size(), 1u);
    EXPECT_EQ(C.Received.size(), 1u);
}

TEST_F(ViewSubscriptionTest, CollectionsSendThroughTheHookOnly)
{
    TOwned<TActiveColl> Coll(New<TActiveColl>(8));
    Coll->AddChannel(1, false);

    // InitChanColl sets up ViewSubscriptions; with the hook still null, AnnounceSelection reaches
    // no subscriber.
    InitChanColl();
    SubscribeView(ViewSubscriptions, &A, {OM_ChanSelection});
    Coll->AnnounceSelection();
    EXPECT_TRUE(A.Received.empty());

    // With the hook routed to PostViewMessage the announcement reaches A, carrying the collection
    // as Obj.
    ChanViewMessageHook = PostViewMessage;
    A.OnMessage = [&Coll](TRecorder*, TChanMessage& M) { EXPECT_EQ(M.Obj, Coll.get()); };
    Coll->AnnounceSelection();
    // The hook is cleared and A unsubscribed so the global list keeps no pointer to the fixture's
    // recorder.
    ChanViewMessageHook = nullptr;
    UnsubscribeView(ViewSubscriptions, &A);
    EXPECT_EQ(A.Received, std::vector<uint32_t>{OM_ChanSelection});
}

}  // namespace
