/*
 * Drives the active channel collection through command messages, direct selection calls, its level
 * array, status-list subscriptions, the view-message hook and its stored form. After each step the
 * tests check the selection, current channel, anchor, levels and the messages sent. The fixture
 * swaps in a logging browser service before each test and restores the saved one after it, so the
 * view messages a collection sends land in Sent. The collection's level array is the fixture's
 * Levels vector, so tests set and read levels directly. Most command behaviour sits in one case
 * table, run in a single loop that resets levels, selection and current channel before each case
 * so the cases stay independent.
 */
#include "browser/channels/ChanColl.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "browser/InputBox.h"
#include "platform/core/Streams.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/core/SConstants.h"
#include "tests/browser/channels/core/ChanMembersGolden.h"

namespace {

// Owning pointer that releases through TObjectDeleter; used for the objects these tests make and
// keep.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// Channel count of the fixture's collection and length of its level array. Cases name channel 17
// and 65541 to go past it.
constexpr uint16_t Capacity = 16;

// The framework's view-message hook as a test sees it: the messages the collections send,
// consecutive repeats folded; with Forward they also go on to the subscription list.
class TViewMessageLog : public TObjectBrowserService {
public:
    // Because consecutive repeats are folded, a case expecting {OM_ChanRepaint, OM_ChanLevel}
    // passes however many repaints in a row precede the level message.
    std::vector<uint32_t> Sent;
    bool Forward = false;
    void ViewMessage(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam) override
    {
        if (Sent.empty() || Sent.back() != Msg)
            Sent.push_back(Msg);
        // Forward is off by default, so messages stop here unless a test needs view subscribers to
        // receive them.
        if (Forward)
            PostViewMessage(Msg, Obj, WParam, LParam);
    }
};

// Installs the log for the test's lifetime.
class ChanCollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current service is saved before the log is installed, so TearDown can put it back
        // and later tests do not log into this fixture's destroyed member.
        Saved = &ObjectBrowserService();
        SetObjectBrowserService(&Log);
        // The collection reads and writes Levels in place. Levels is declared before Coll, so it
        // is built first and destroyed after the collection.
        Coll->SetLevelArray(Levels);
    }
    void TearDown() override { SetObjectBrowserService(Saved); }

    // Lists the channels in the order Entries() yields them, which is the order every expected
    // Selection is written in.
    std::vector<uint16_t> Selection() const
    {
        std::vector<uint16_t> S;
        for (const TChanEntry& E : Coll->Entries())
            S.push_back(E.Channel);
        return S;
    }

    // Sends an OM_Command carrying Code and Arg with kind 1 and returns the message. Tests then
    // check Kind, which is 0 once the collection handled it and still 1 otherwise, and Handler.
    TCmdMessage Command(uint16_t Code, int32_t Arg)
    {
        TCmdMessage Msg;
        SendCmdMessage(Msg, Coll.get(), OM_Command, 1, Code, Arg);
        return Msg;
    }

    TObjectBrowserService* Saved = nullptr;
    TViewMessageLog Log;
    std::vector<uint8_t> Levels = std::vector<uint8_t>(Capacity);
    TOwned<TActiveColl> Coll{New<TActiveColl>(Capacity)};
    // Alias so tests can clear and compare the log's messages without going through Log.
    std::vector<uint32_t>& Sent = Log.Sent;
};

// Channel is 1-based; its level lives at Levels[Channel - 1].
struct TLevelAt {
    uint16_t Channel;
    uint8_t Level;
};

// One command case: start levels and selection, commands run beforehand whose messages are not
// checked, the command under test, and the expected selection, current channel, anchor, changed
// levels and folded messages.
struct TCommandCase {
    const char* Name;
    std::vector<TLevelAt> StartLevels;
    std::vector<uint16_t> StartSelection;  // added in this order; the last is current
    std::vector<std::pair<uint16_t, int32_t>> Before;
    uint16_t Code;
    int32_t Arg;
    std::vector<uint16_t> Selection;
    uint16_t Current;
    uint16_t Anchor;
    std::vector<TLevelAt> Levels;  // channels not named stay at their start level
    std::vector<uint32_t> Messages;
};

// Worked values: AtPercent 50 gives 127.5 of 255 and expects 128. ScaleDown 10 takes 200 to 180.
// ScaleUp 10 from 250 would pass 255 and stops there. In WheelBackToZeroRestoresStored, a wheel of
// +100 then -100 returns channel 1 to its stored 50. ReleaseZeroesEveryChannel also zeroes channel
// 5, which was never selected.
const std::vector<TCommandCase> CommandCases = {
    {"ChannelReplacesSelection", {}, {1, 2, 3}, {}, CMD_Channel, 5, {5}, 5, 5, {}, {OM_ChanLevel}},
    {"ChannelAlreadyCurrentStillAnnounces", {}, {5}, {}, CMD_Channel, 5, {5}, 5, 5, {}, {OM_ChanLevel}},
    {"ChannelAboveCapacityIgnored", {}, {2}, {}, CMD_Channel, 17, {2}, 2, 2, {}, {}},
    // 65536 + 5: beyond 16 bits no channel is named, though the low 16 bits are 5.
    {"ChannelBeyond16BitsIgnored", {}, {2}, {}, CMD_Channel, 65541, {2}, 2, 2, {}, {}},
    {"PlusBeyond16BitsIgnored", {}, {2}, {}, CMD_Plus, 65541, {2}, 2, 2, {}, {}},
    {"ThruBeyond16BitsIgnored", {}, {2}, {}, CMD_Thru, 65541, {2}, 2, 2, {}, {}},
    {"NegativeChannelIgnored", {}, {2}, {}, CMD_Channel, -65531, {2}, 2, 2, {}, {}},
    {"AtLevelBeyond16BitsIgnored", {{1, 9}}, {1}, {}, CMD_AtLevel, 65736, {1}, 1, 1, {}, {}},
    {"PlusAdds", {}, {3}, {}, CMD_Plus, 7, {3, 7}, 7, 7, {}, {OM_ChanLevel}},
    {"MinusRemovesAndAnchors", {}, {3, 5}, {}, CMD_Minus, 3, {5}, 5, 3, {}, {OM_ChanLevel}},
    {"ThruDownFromSelectedAnchor", {}, {10}, {}, CMD_Thru, 5, {5, 6, 7, 8, 9, 10}, 5, 5, {}, {OM_ChanLevel}},
    {"ThruFromRemovedAnchorDeselects",
     {},
     {10, 11, 12, 13, 14, 15},
     {{CMD_Minus, 10}},
     CMD_Thru,
     15,
     {},
     15,
     15,
     {},
     {OM_ChanLevel}},
    {"ThruIfLevelDropsAnchorWithoutLevel",
     {{4, 10}, {6, 20}},
     {3},
     {},
     CMD_ThruIfLevel,
     6,
     {4, 6},
     6,
     6,
     {},
     {OM_ChanLevel}},
    {"PrevFromFirstEmpties", {}, {1}, {}, CMD_PrevChannel, 0, {}, 0, 0, {}, {OM_ChanLevel}},
    {"PrevFromNoneSelectsHighest",
     {},
     {1},
     {{CMD_PrevChannel, 0}},
     CMD_PrevChannel,
     0,
     {16},
     16,
     16,
     {},
     {OM_ChanLevel}},
    {"NextSteps", {}, {5}, {}, CMD_NextChannel, 0, {6}, 6, 6, {}, {OM_ChanLevel}},
    {"NextAtHighestKeepsSelection", {}, {4, 16}, {}, CMD_NextChannel, 0, {4, 16}, 16, 16, {}, {}},
    {"AllTakesChannelsWithLevel", {{2, 5}, {9, 7}}, {1}, {}, CMD_All, 0, {2, 9}, 9, 9, {}, {OM_ChanLevel}},
    {"InvertTogglesLitAndSelected", {{2, 5}, {9, 7}}, {2, 4}, {}, CMD_Invert, 0, {9}, 9, 9, {}, {OM_ChanLevel}},
    {"ClearSelectionKeepsCurrent", {}, {1, 2}, {}, CMD_ClearSelection, 0, {}, 2, 2, {}, {OM_ChanLevel}},
    {"AtPercentHalfRoundsToEven",
     {},
     {1, 2},
     {},
     CMD_AtPercent,
     50,
     {1, 2},
     2,
     2,
     {{1, 128}, {2, 128}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"AtPercentAboveHundredIgnored", {{1, 9}}, {1}, {}, CMD_AtPercent, 101, {1}, 1, 1, {}, {}},
    {"AtLevelAbove255Ignored", {{1, 9}}, {1}, {}, CMD_AtLevel, 256, {1}, 1, 1, {}, {}},
    {"AtLevelOnEmptySelectionSendsNothing", {{1, 9}}, {}, {}, CMD_AtLevel, 200, {}, 0, 0, {}, {}},
    {"AtLevelSetsMembersOnly",
     {{3, 9}},
     {1},
     {},
     CMD_AtLevel,
     200,
     {1},
     1,
     1,
     {{1, 200}, {3, 9}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"ScaleUpStopsAt255",
     {{1, 250}},
     {1},
     {},
     CMD_LevelScaleUp,
     10,
     {1},
     1,
     1,
     {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"ScaleDown", {{1, 200}}, {1}, {}, CMD_LevelScaleDown, 10, {1}, 1, 1, {{1, 180}}, {OM_ChanRepaint, OM_ChanLevel}},
    {"PercentStepAtFullStays",
     {{1, 255}},
     {1},
     {},
     CMD_LevelPlusPercent,
     5,
     {1},
     1,
     1,
     {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"PercentStepDownStopsAtZero",
     {{1, 100}},
     {1},
     {},
     CMD_LevelMinusPercent,
     200,
     {1},
     1,
     1,
     {{1, 0}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelUpOneFromZero", {}, {1}, {}, CMD_WheelLevel, 1, {1}, 1, 1, {{1, 1}}, {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelDownOneFrom255",
     {{1, 255}},
     {1},
     {},
     CMD_WheelLevel,
     -1,
     {1},
     1,
     1,
     {{1, 254}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelBackToZeroRestoresStored",
     {{1, 50}},
     {1},
     {{CMD_WheelLevel, 100}},
     CMD_WheelLevel,
     -100,
     {1},
     1,
     1,
     {{1, 50}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelClampedAt255",
     {{1, 3}},
     {1},
     {},
     CMD_WheelLevel,
     1000,
     {1},
     1,
     1,
     {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelHugeStepUpEndsAt255",
     {{1, 3}},
     {1},
     {{CMD_WheelLevel, 10}},
     CMD_WheelLevel,
     INT32_MAX,
     {1},
     1,
     1,
     {{1, 255}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"WheelHugeStepDownEndsAt0",
     {{1, 3}},
     {1},
     {{CMD_WheelLevel, -10}},
     CMD_WheelLevel,
     INT32_MIN,
     {1},
     1,
     1,
     {{1, 0}},
     {OM_ChanRepaint, OM_ChanLevel}},
    {"FullAndZero", {{1, 3}}, {1}, {{CMD_Full, 0}}, CMD_Zero, 0, {1}, 1, 1, {{1, 0}}, {OM_ChanRepaint, OM_ChanLevel}},
    {"ReleaseZeroesEveryChannel",
     {{1, 10}, {5, 20}},
     {1},
     {},
     CMD_Release,
     0,
     {},
     0,
     0,
     {{1, 0}, {5, 0}},
     {OM_ChanLevel, OM_ChanRepaint, OM_ChanLevel}},
    {"ReleaseAllOnEmptySelectionSendsNothing", {{5, 20}}, {}, {}, CMD_ReleaseAll, 0, {}, 0, 0, {}, {}},
};

TEST_F(ChanCollTest, CommandTable)
{
    for (const TCommandCase& C : CommandCases) {
        SCOPED_TRACE(C.Name);
        // Levels, selection and current channel are reset for every case, so no case inherits the
        // previous one's state.
        std::fill(Levels.begin(), Levels.end(), uint8_t{0});
        Coll->ClearSelection();
        Coll->SetCurrent(0);
        // Levels are set before the selection is built, because AllTakesChannelsWithLevel and
        // InvertTogglesLitAndSelected decide membership from the levels.
        for (const TLevelAt& L : C.StartLevels)
            Levels[L.Channel - 1u] = L.Level;
        // Channels are added without notice, in order; the last one added becomes current.
        for (uint16_t Ch : C.StartSelection)
            Coll->AddChannel(Ch, false);
        for (const auto& [Code, Arg] : C.Before)
            Command(Code, Arg);
        // Expected is copied after the Before commands run, so a case's Levels list names only the
        // changes made by the command under test.
        std::vector<uint8_t> Expected = Levels;
        for (const TLevelAt& L : C.Levels)
            Expected[L.Channel - 1u] = L.Level;
        // Messages from setup and from the Before commands are dropped here, so only the command
        // under test is compared.
        Sent.clear();

        const TCmdMessage Msg = Command(C.Code, C.Arg);

        // Every table code is expected to be handled (Kind 0), handled by this collection, and
        // recorded as LastCommand, even when the case expects no change.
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
    // Code 2008 is not a command the collection knows, so the message keeps the kind 1 it was sent
    // with.
    EXPECT_EQ(Command(2008, 0).Kind, 1);
    TCmdMessage Done;
    // Unlike Command, this fills the message with kind 0. Dispatched directly, it leaves the
    // collection untouched: channel 4 is not selected and LastCommand stays 0.
    FillCmdMessage(Done, OM_Command, 0, CMD_Channel, 4);
    Coll->Dispatch(Done);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(Coll->LastCommand(), 0);
}

// A live keypad entry naming a channel of the collection selects it before the wheel
// fades; the entry is consumed either way.
TEST_F(ChanCollTest, WheelTakesLiveKeypadChannelFirst)
{
    const struct {
        const char* Entry;
        std::vector<uint16_t> Selection;
    } Cases[] = {
        {"7", {7}}, {"17", {2}}, {"65543", {2}},  // 65536 + 7: no channel, though its low 16 bits are 7
    };
    std::unique_ptr<TInpBox, TObjectDeleter> Box(New<TInpBox>(nullptr));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Entry);
        std::fill(Levels.begin(), Levels.end(), uint8_t{0});
        // Each case starts from channel 2 alone. Entries the collection cannot hold, such as 17,
        // therefore leave {2} and the wheel fades channel 2.
        Coll->SelectChannel(2, false);
        Box->SetText(C.Entry, true);
        // The box is active only around the wheel command, so no later command or test finds it.
        ActiveInputBox = Box.get();
        Command(CMD_WheelLevel, 255);
        ActiveInputBox = nullptr;
        EXPECT_TRUE(Box->IsConsumed());
        EXPECT_EQ(Selection(), C.Selection);
        // A wheel step of 255 from level 0 must reach 255 on whichever channel ended up selected.
        EXPECT_EQ(Levels[C.Selection[0] - 1u], 255);
    }
}

TEST_F(ChanCollTest, LevelArrayIsNeverReadOrWrittenPastItsEnd)
{
    // Four levels of 9, so channel 4 is the last one readable.
    std::vector<uint8_t> Short(4, 9);
    Coll->SetLevelArray(Short);
    EXPECT_EQ(Coll->GetLevel(4), 9);
    // Channel 5 lies past the short array. Reading it yields 0, and the write below is dropped
    // rather than stored.
    EXPECT_EQ(Coll->GetLevel(5), 0);
    Coll->SetLevel(5, 77);
    EXPECT_EQ(Coll->GetLevel(5), 0);
}

TEST_F(ChanCollTest, LevelTextNamesSelectionAndLevel)
{
    // With nothing selected the text is empty.
    EXPECT_EQ(Coll->LevelText(), "");
    Levels[3] = 255;
    Coll->AddChannel(4, false);
    EXPECT_EQ(Coll->LevelText(), "C 4 Level  F");
    // Channel 5 at 128 shows 50, which is 128 of 255 as a rounded percentage. The text follows
    // channel 5 because it was added last and is now current.
    Levels[4] = 128;
    Coll->AddChannel(5, false);
    EXPECT_EQ(Coll->LevelText(), "G 5 Level 50");
}

TEST_F(ChanCollTest, HugeStepsEndAtTheLevelLimits)
{
    const struct {
        const char* Name;
        int32_t Value;
        bool Scale;
        uint8_t Start;
        uint8_t Expected;
    } Cases[] = {
        {"ScaleUpByTheLargestStep", INT32_MAX, true, 10, 255},
        {"ScaleDownByTheLargestStep", INT32_MIN, true, 200, 0},
        {"PercentUpByTheLargestStep", INT32_MAX, false, 10, 255},
        {"PercentDownByTheLargestStep", INT32_MIN, false, 200, 0},
    };
    // Only channel 3 is selected, so each step changes Levels[2] alone.
    Coll->AddChannel(3, false);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The start level is reset per case, because the previous case left the level at a limit.
        Levels[2] = C.Start;
        Coll->StepLevels(C.Value, C.Scale);
        EXPECT_EQ(Levels[2], C.Expected);
    }
}

// Without mapping a selection operation takes a channel as it is; one the collection
// cannot hold leaves selection, current channel, anchor and level text as they were.
TEST_F(ChanCollTest, ChannelsTheCollectionCannotHoldChangeNothing)
{
    const struct {
        const char* Name;
        std::function<void(TActiveColl&)> Act;
    } Cases[] = {
        {"SetCurrent", [](TActiveColl& C) { C.SetCurrent(500); }},
        {"SelectChannel", [](TActiveColl& C) { C.SelectChannel(500, false); }},
        {"AddChannel", [](TActiveColl& C) { C.AddChannel(500, false); }},
        {"RemoveChannel", [](TActiveColl& C) { C.RemoveChannel(500, false); }},
        {"SelectThru", [](TActiveColl& C) { C.SelectThru(500, false, false); }},
        {"SelectChannelFirstBeyond", [](TActiveColl& C) { C.SelectChannel(Capacity + 1, false); }},
    };
    // Channel 2 is full, so a level text of "G 2 Level  F" shows that both the current channel and
    // its level survived.
    Levels[1] = 255;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Coll->ClearSelection();
        // The selection becomes {2, 4}. Adding 2 again adds no second entry but makes 2 the
        // current channel and anchor again, which is the state each Act must leave unchanged.
        Coll->SelectChannel(2, false);
        Coll->AddChannel(4, false);
        Coll->AddChannel(2, false);
        C.Act(*Coll);
        EXPECT_EQ(Selection(), (std::vector<uint16_t>{2, 4}));
        EXPECT_EQ(Coll->Current(), 2);
        EXPECT_EQ(Coll->Anchor(), 2);
        EXPECT_EQ(Coll->LevelText(), "G 2 Level  F");
    }
}

// Collection whose editing switch is the Allowed field, so each case can set it independently of
// the program-wide IsChannelEditAllowed.
class TNoEditColl : public TActiveColl {
    TARN_CLASS(TNoEditColl, TActiveColl)
public:
    using TActiveColl::TActiveColl;
    bool Allowed = false;
    bool EditingAllowed() override { return Allowed; }
};

TEST_F(ChanCollTest, LevelCommandsRunWhenEitherSwitchAllows)
{
    const struct {
        bool CollectionAllows;
        bool ProgramAllows;
        uint8_t Expected;
    } Cases[] = {
        {true, true, 200},
        {false, true, 200},
        {true, false, 200},
        {false, false, 9},
    };
    // IsChannelEditAllowed is program-wide; it is saved and restored right after each send so
    // later cases and tests see the original value.
    const bool Saved = IsChannelEditAllowed;
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.CollectionAllows << C.ProgramAllows);
        // A fresh collection per case, freed at the end of the iteration, so a case cannot inherit
        // the previous one's selection.
        TOwned<TNoEditColl> Own(New<TNoEditColl>(Capacity));
        Own->Allowed = C.CollectionAllows;
        IsChannelEditAllowed = C.ProgramAllows;
        Own->SetLevelArray(Levels);
        // Channel 1 starts at 9. Only when both switches refuse does it keep 9; otherwise
        // CMD_AtLevel sets it to 200.
        Levels[0] = 9;
        Own->AddChannel(1, false);
        TCmdMessage Msg;
        SendCmdMessage(Msg, Own.get(), OM_Command, 1, CMD_AtLevel, 200);
        IsChannelEditAllowed = Saved;
        EXPECT_EQ(Levels[0], C.Expected);
        EXPECT_EQ(Msg.Kind, 0) << "refused or not, the command is handled";
        EXPECT_EQ(Own->LastCommand(), CMD_AtLevel);
    }
}

// ---- The collection as a real-time object ----

// Records the status-list deliveries it is given.
class TStatusLog : public TObject {
    // Keeps the object and LParam of each OM_StatusDirty it is dispatched, and ignores every other
    // message.
    TARN_CLASS(TStatusLog, TObject)
public:
    std::vector<std::pair<TTarnObject*, uint32_t>> DataBits;
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_StatusDirty) {
            auto& M = static_cast<TObjMessage&>(Message);
            DataBits.emplace_back(M.Obj, static_cast<uint32_t>(M.LParam));
        }
    }
};

TEST_F(ChanCollTest, AnnouncedSelectionChangesReachStatusListSubscribers)
{
    // Creates the list behind TheStatusList before anything subscribes to it.
    CreateStatusList();
    const bool SavedTimerDelivery = TimerDelivery;
    // With timer delivery on, the status list delivers only when DeliverToListener runs, so each
    // delivery below groups the changes made since the previous one.
    TimerDelivery = true;  // the test runs each pass itself
    TStatusLog Listener;
    ASSERT_EQ(Coll->AsRealTime(), Coll.get());
    // Subscribes the listener to the collection's real-time face for data bit DT_1, which arrives
    // in LParam as 1.
    TheStatusList->Subscribe(Coll->AsRealTime(), &Listener, 0, DtBit(DT_1));

    Coll->SelectChannel(5, false);
    DeliverToListener(&Listener);
    // Two additions before one delivery give a single entry, so three announced batches produce
    // three entries in all.
    Coll->AddChannel(6, false);
    Coll->AddChannel(7, false);
    DeliverToListener(&Listener);
    Coll->ClearSelection();
    DeliverToListener(&Listener);
    // Added without notice: nothing is announced until the selection changes with one.
    Coll->SetSelected(1, 9, false);
    DeliverToListener(&Listener);

    // The listener is unsubscribed before it goes out of scope, and the saved timer setting is put
    // back for later tests.
    TheStatusList->Unsubscribe(&Listener, false);
    TimerDelivery = SavedTimerDelivery;
    using TSeen = std::pair<TTarnObject*, uint32_t>;
    EXPECT_EQ(Listener.DataBits, (std::vector<TSeen>{{Coll.get(), 1u}, {Coll.get(), 1u}, {Coll.get(), 1u}}));
}

TEST_F(ChanCollTest, TheNameFieldCountsTheChannels)
{
    // The plain text field counts selected channels; an empty collection reads "0 Channels".
    EXPECT_EQ(Coll->GetFieldText(FK_Text, 0, 0, 0), "0 Channels");
    Coll->AddChannel(3, false);
    Coll->AddChannel(12, false);
    EXPECT_EQ(Coll->GetFieldText(FK_Text, 0, 0, 0), "2 Channels");
    EXPECT_EQ(Coll->GetFieldText(FK_Special, FI_DisplayName, 0, 0), "[TActiveColl]")
        << "no class id: the display name is the class name";
}

TEST_F(ChanCollTest, CollectionsSendThroughTheFrameworkHookOnly)
{
    struct TRecorder : TObject {
        std::vector<std::pair<uint32_t, TObject*>> Received;
        void Dispatch(TMessage& Message) override
        {
            Received.emplace_back(Message.Msg, static_cast<TChanMessage&>(Message).Obj);
        }
    } A;
    // Sets up ViewSubscriptions so the recorder can subscribe to OM_ChanSelection.
    InitViewSubscriptions();
    SubscribeView(ViewSubscriptions, &A, {OM_ChanSelection});
    Coll->AddChannel(1, false);

    // With no service installed, AnnounceSelection has no hook to go through, and the recorder
    // must stay empty.
    SetObjectBrowserService(nullptr);
    Coll->AnnounceSelection();
    EXPECT_TRUE(A.Received.empty()) << "no hook installed: nothing is sent";

    SetObjectBrowserService(&Log);
    // The log passes the message on to the subscription list, so exactly one delivery is expected.
    Log.Forward = true;
    Coll->AnnounceSelection();
    // The recorder is a local, so it is unsubscribed before the expectation and before it is
    // destroyed.
    UnsubscribeView(ViewSubscriptions, &A);
    using TSeen = std::pair<uint32_t, TObject*>;
    EXPECT_EQ(A.Received, (std::vector<TSeen>{{OM_ChanSelection, Coll.get()}}));
}

// ---- Stored form ----

TBytes Stored(TChanColl& C, bool Net)
{
    // Writes the collection into a memory stream, with the network flag chosen by Net, and returns
    // the bytes. The writer lives in its own scope, so it is flushed and gone before the bytes are
    // copied out.
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, StreamVersion));
        Writer->SetKeepStream(true);
        Writer->SetNetFlag(Net);
        C.Store(*Writer);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

TOwned<TChanColl> Loaded(const TBytes& Bytes, bool Net)
{
    // Loads a collection back from bytes through a reader that has the same flag.
    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, 0, StreamVersion));
    Reader->SetNetFlag(Net);
    // A default-built collection is filled by Load, and AfterConstruction runs only once loading
    // is done.
    TOwned<TChanColl> C(new TChanColl);
    C->Load(*Reader);
    C->AfterConstruction();
    return C;
}

// The object envelope: no name, the member block, (on the network side the unique id
// before it and the status state after it), then "no sub-objects".
TEST(ChanCollStoredForm, TheMemberBlockTravelsInTheObjectEnvelope)
{
    // Four zero bytes mark the end of the envelope, where no sub-objects follow.
    const TBytes NoSubObjects = {0x00, 0x00, 0x00, 0x00};
    const struct {
        const char* Name;
        bool Net;
        TBytes Bytes;
    } Cases[] = {
        {"Stored", false, Join({ThreeMembers, NoSubObjects})},
        {"Network", true,
         Join(
             {{0x00, 0x00, 0x00, 0x00}, ThreeMembers, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, NoSubObjects})},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Members are added out of channel order. The loaded Order must keep 7, 3, 5 as added, not
        // sort them.
        TOwned<TChanColl> Three(New<TChanColl>(16));
        Three->Add(7, 0x11);
        Three->Add(3, 0x22);
        Three->Add(5, 0x33);
        EXPECT_EQ(Stored(*Three, C.Net), C.Bytes);

        TOwned<TChanColl> Back = Loaded(C.Bytes, C.Net);
        EXPECT_EQ(Back->MaxChannels(), 16);
        EXPECT_EQ(std::vector<uint16_t>(Back->Order().begin(), Back->Order().end()), (std::vector<uint16_t>{7, 3, 5}));
        EXPECT_EQ(Back->GetStoredName(), "");
        // Storing the loaded copy again must reproduce the same bytes, on both the stored and the
        // network side.
        EXPECT_EQ(Stored(*Back, C.Net), C.Bytes);
    }
}

TEST(ChanCollStoredForm, ABrokenBlockInTheEnvelopeRaisesTheReadError)
{
    // Eight zero bytes must come after ThreeMembers to close a network envelope. The stored form,
    // closed by four, is used here, with one member byte overwritten.
    TBytes Broken = Join({ThreeMembers, {0x00, 0x00, 0x00, 0x00}});
    Broken[8] = 0;  // channel 0
    EXPECT_THROW(Loaded(Broken, false), EReadError);
}

}  // namespace
