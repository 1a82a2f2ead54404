/*
 * Checks the state objects that attach lists of setting names to a control state. FindState
 * chooses one named state from a set of flags by a fixed priority. Each state writes its kind to a
 * stream and reads it back, and a list it does not recognise reads as Normal. A state's setting
 * names are resolved against the pool its list was built with, and names that pool lacks are
 * dropped.
 */
#include "Components/xc/XcCFCStateObject.h"

#include <gtest/gtest.h>

#include "Components/xc/XcCFCSettingObject.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

// Maps a key back to its name by linear search of XcStateTable; "?" makes a key with no name show
// up in the failure message.
std::string StateName(const TXcStateKey& Key)
{
    for (const TXcNamedState& State : XcStateTable())
        if (State.Key == Key)
            return State.Name;
    return "?";
}

TEST(XcCFCStateObject, FlagsSelectTheStateByPriority)
{
    struct TCase {
        TXcStateFlags Flags;
        const char* State;
    };
    auto Flags = [](bool Focused, bool Hot, bool Pressed, bool Modified, bool ReadOnly, bool Error, bool Disabled) {
        return TXcStateFlags{Focused, Hot, Pressed, Modified, ReadOnly, Error, Disabled};
    };
    // The rows fix the priority: Disabled beats everything, then Error, Focused, ReadOnly, Hot,
    // Pressed, Modified, and Normal when nothing is set; e.g. Focused with Error gives Error, and
    // Hot with ReadOnly gives ReadOnly.
    const TCase Cases[] = {
        {Flags(true, true, false, false, false, false, true), "Disabled"},
        {Flags(true, true, true, true, true, true, true), "Disabled"},
        {Flags(true, false, false, false, false, true, false), "Error"},
        {Flags(true, true, true, true, true, false, false), "Focused"},
        {Flags(false, true, false, false, true, false, false), "ReadOnly"},
        {Flags(false, true, true, true, false, false, false), "Hot"},
        {Flags(false, false, true, true, false, false, false), "Pressed"},
        {Flags(false, false, false, true, false, false, false), "Modified"},
        {Flags(false, false, false, false, false, false, false), "Normal"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.State);
        EXPECT_EQ(StateName(FindState(Case.Flags)), Case.State);
    }
}

class XcStateObjectTest : public ::testing::Test {
protected:
    TXcCFCSettingObjects Pool{nullptr};
    TXcCFCStateObjects States{nullptr, &Pool};
};

TEST_F(XcStateObjectTest, KindRoundTripsAndOtherListsReadAsNormal)
{
    TXcCFCStateObject* State = States.AddState();
    // A new state's kind equals the value-initialised key.
    EXPECT_EQ(State->Kind(), TXcStateKey{});
    State->SetKind(StateKeyOf("ReadOnly"));
    TMemoryStream Stream;
    State->WriteKind(&Stream);
    Stream.SetPosition(0);
    TXcCFCStateObject* Read = States.AddState();
    Read->ReadKind(&Stream);
    EXPECT_EQ(StateName(Read->Kind()), "ReadOnly");

    // Each list is written as a count followed by that many int32 values, and none of them is a
    // known kind. Every one, the empty list included, must read as Normal and be consumed whole.
    // The kind is set to Hot first, so a reader that left it unchanged would fail.
    const std::vector<std::vector<int32_t>> Lists = {
        {2, 1, 0, 0, 2, 2}, {2, 1, 0, 0, 2, 2, 2, 0}, {1, 1, 1, 1, 1, 1, 1}, {}, {0, 0, 0, 0, 0, 0, 258},
    };
    for (const auto& List : Lists) {
        SCOPED_TRACE(List.size());
        TMemoryStream Other;
        WriteInt32(&Other, static_cast<int32_t>(List.size()));
        for (int32_t Value : List)
            WriteInt32(&Other, Value);
        Other.SetPosition(0);
        Read->SetKind(StateKeyOf("Hot"));
        Read->ReadKind(&Other);
        EXPECT_EQ(StateName(Read->Kind()), "Normal");
        EXPECT_EQ(Other.Position(), Other.Size());
    }
}

TEST_F(XcStateObjectTest, AKindCountBeyondTheStreamRaisesTheReadError)
{
    TMemoryStream Stream;
    // The count claims a million values but only one follows, so ReadKind must raise EReadError.
    WriteInt32(&Stream, 1000000);
    WriteInt32(&Stream, 1);
    Stream.SetPosition(0);
    EXPECT_THROW(States.AddState()->ReadKind(&Stream), EReadError);
}

TEST_F(XcStateObjectTest, ResolvingDropsNamesThePoolLacks)
{
    auto* Color = New<TXcColorObject>();
    Pool.AddSetting(Color, "Back");
    TXcCFCStateObject* State = States.AddState();
    State->Settings()->Add("Gone");
    State->Settings()->Add("Back");
    // ResolveAll keeps "Back", with Color as its object, and drops "Gone", which the pool lacks.
    States.ResolveAll();
    ASSERT_EQ(State->Settings()->Count(), 1);
    EXPECT_EQ(State->Settings()->Objects(0), Color);
}

TEST_F(XcStateObjectTest, AssignCopiesKindAndResolvesInItsOwnPool)
{
    TXcCFCSettingObjects OtherPool(nullptr);
    TXcCFCStateObjects OtherStates(nullptr, &OtherPool);
    auto* Mine = New<TXcColorObject>();
    Pool.AddSetting(Mine, "Back");
    TXcCFCStateObject* Source = OtherStates.AddState();
    Source->SetKind(StateKeyOf("Hot"));
    Source->Settings()->Add("Back");
    Source->Settings()->Add("Elsewhere");

    // The target's own state is replaced by Assign. The copied names resolve in the target's pool,
    // so Back maps to Mine and Elsewhere, which that pool lacks, is dropped.
    States.AddState();
    States.Assign(&OtherStates);
    ASSERT_EQ(States.Count(), 1);
    EXPECT_EQ(StateName(States.State(0)->Kind()), "Hot");
    ASSERT_EQ(States.State(0)->Settings()->Count(), 1);
    EXPECT_EQ(States.State(0)->Settings()->Objects(0), Mine);
}

}  // namespace
