/*
 * Exercises how the data tree handles check boxes: tri-state values spreading up and down a small
 * tree, vetoes and exceptions from OnChecking, radio siblings, new children, read-only and
 * disabled nodes, the next state chosen by a click, and the image index picked for each look.
 * TCheckTree builds one fixed six-node tree and wires both check events to its own fields, so each
 * case sets up its refusals and then acts on the tree. The propagation cases compare node states
 * in the fixed order 1, 10, 11, 12, 13, 20 and the exact order of OnChecked ids. Every propagation
 * case also requires that no tree or node flag from the propagation is left set afterwards.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/DataTreeFixture.h"

namespace {

// A tri-state grandparent 1 with a tri-state parent 10 and a plain box 20 below it; the
// parent has the check boxes 11, 12, 13.
struct TCheckTree {
    // The node handles below are all owned by this tree and are valid only while it lives.
    TTreePtr Tree = MakeTree();
    PDataNode N1, N10, N11, N12, N13, N20;
    // Ids in the order OnChecked fired, gathered across every call made on the fixture; cases that
    // act twice clear it between steps.
    std::vector<int> Checked;
    // Ids whose OnChecking answer is a refusal; operator[] inserts false for any id not listed, so
    // unlisted nodes are allowed.
    std::map<int, bool> Refuse;

    TCheckTree()
    {
        N1 = Tree->AddChild(nullptr, IdData(1));
        N10 = Tree->AddChild(N1, IdData(10));
        N11 = Tree->AddChild(N10, IdData(11));
        N12 = Tree->AddChild(N10, IdData(12));
        N13 = Tree->AddChild(N10, IdData(13));
        N20 = Tree->AddChild(N1, IdData(20));
        // Nodes 1 and 10 are tri-state, so their state is derived from their children; node 20 is
        // a plain box that only node 1 sees as a child.
        Tree->SetCheckType(N1, ctTriStateCheckBox);
        Tree->SetCheckType(N10, ctTriStateCheckBox);
        for (PDataNode N : {N11, N12, N13, N20})
            Tree->SetCheckType(N, ctCheckBox);
        // Both handlers capture this, so the fixture has to stay where it was built for as long as
        // the tree can fire them.
        Tree->OnChecked = [this](TBaseDataTree* T, PDataNode Node) { Checked.push_back(IdOf(T, Node)); };
        // The proposed state reference is left untouched; a refusal works only through Allowed.
        Tree->OnChecking = [this](TBaseDataTree* T, PDataNode Node, TCheckState&, bool& Allowed) {
            Allowed = !Refuse[IdOf(T, Node)];
        };
    }

    // Snapshot in the same order as TPropagationCase::States, so one vector comparison checks all
    // six nodes.
    std::vector<TCheckState> States()
    {
        std::vector<TCheckState> Result;
        for (PDataNode N : {N1, N10, N11, N12, N13, N20})
            Result.push_back(N->CheckState);
        return Result;
    }
};

// One-letter aliases keep the expectation tables short enough to read case by case.
constexpr TCheckState U = csUncheckedNormal;
constexpr TCheckState C = csCheckedNormal;
constexpr TCheckState M = csMixedNormal;

struct TPropagationCase {
    const char* Name;
    std::function<void(TCheckTree&)> Act;
    std::vector<TCheckState> States;  // 1, 10, 11, 12, 13, 20
    // Expected OnChecked ids in firing order, with repeats when several clicks fire the same
    // ancestors.
    std::vector<int> Checked;
};

class TriStatePropagationTest : public testing::TestWithParam<TPropagationCase> {};

// Runs one action on a fresh tree, then checks the states, the event order, and that no
// propagation flag is left on the tree or any node.
TEST_P(TriStatePropagationTest, ParentsAndChildrenFollow)
{
    TCheckTree T;
    GetParam().Act(T);
    EXPECT_EQ(T.States(), GetParam().States);
    EXPECT_EQ(T.Checked, GetParam().Checked);
    EXPECT_FALSE(T.Tree->HasState(tsCheckPropagation));
    for (PDataNode N : {T.N1, T.N10, T.N11, T.N12, T.N13, T.N20})
        EXPECT_FALSE(N->States.Contains(nsChecking));
}

// In CheckParent, the children 11, 12, 13 report first, then 1, then 10 itself; node 1 ends mixed
// because its other child 20 stays unchecked.
INSTANTIATE_TEST_SUITE_P(Clicks, TriStatePropagationTest,
                         testing::Values(TPropagationCase{"CheckParent",
                                                          [](TCheckTree& T) { T.Tree->SetCheckState(T.N10, C); },
                                                          {M, C, C, C, C, U},
                                                          {11, 12, 13, 1, 10}},
                                         TPropagationCase{"CheckThenUncheckParent",
                                                          [](TCheckTree& T) {
                                                              T.Tree->SetCheckState(T.N10, C);
                                                              // Only the events of the uncheck are compared, so
                                                              // the first click's events are dropped here.
                                                              T.Checked.clear();
                                                              T.Tree->SetCheckState(T.N10, U);
                                                          },
                                                          {U, U, U, U, U, U},
                                                          {11, 12, 13, 1, 10}},
                                         TPropagationCase{"OneChildRefuses",
                                                          [](TCheckTree& T) {
                                                              // Node 12 refuses: it stays unchecked and gets no
                                                              // event, so 10 ends mixed instead of checked, and so
                                                              // does 1.
                                                              T.Refuse[12] = true;
                                                              T.Tree->SetCheckState(T.N10, C);
                                                          },
                                                          {M, M, C, U, C, U},
                                                          {11, 13, 1, 10}},
                                         TPropagationCase{"AllChildrenRefuse",
                                                          [](TCheckTree& T) {
                                                              // With every child refusing, 10 ends unchecked yet
                                                              // OnChecked still fires for 1 and 10, giving {1,
                                                              // 10}.
                                                              T.Refuse[11] = T.Refuse[12] = T.Refuse[13] = true;
                                                              T.Tree->SetCheckState(T.N10, C);
                                                          },
                                                          {U, U, U, U, U, U},
                                                          {1, 10}},
                                         TPropagationCase{"TwoOfThreeChildren",
                                                          [](TCheckTree& T) {
                                                              // A child click reports its ancestors before itself:
                                                              // {1, 10, 11} for the first click, then {1, 10, 12}.
                                                              T.Tree->SetCheckState(T.N11, C);
                                                              T.Tree->SetCheckState(T.N12, C);
                                                          },
                                                          {M, M, C, C, U, U},
                                                          {1, 10, 11, 1, 10, 12}},
                                         TPropagationCase{"AllChildrenAndTheSibling",
                                                          [](TCheckTree& T) {
                                                              // Only once 20 is checked as well are all children
                                                              // of 1 checked, so 1 turns from mixed to checked on
                                                              // the last click.
                                                              for (PDataNode N : {T.N11, T.N12, T.N13, T.N20})
                                                                  T.Tree->SetCheckState(N, C);
                                                          },
                                                          {C, C, C, C, C, C},
                                                          {1, 10, 11, 1, 10, 12, 1, 10, 13, 1, 20}},
                                         TPropagationCase{"GrandparentCheckedChecksAll",
                                                          [](TCheckTree& T) { T.Tree->SetCheckState(T.N1, C); },
                                                          {C, C, C, C, C, C},
                                                          {11, 12, 13, 10, 20, 1}},
                                         TPropagationCase{"RefusedParentStopsTheClimb",
                                                          [](TCheckTree& T) {
                                                              // Refusing 10 stops the climb: 11 is checked on its
                                                              // own, while 10 and 1 stay unchecked (not mixed) and
                                                              // get no event.
                                                              T.Refuse[10] = true;
                                                              T.Tree->SetCheckState(T.N11, C);
                                                          },
                                                          {U, U, C, U, U, U},
                                                          {11}},
                                         TPropagationCase{"RefusedGrandparentStopsTheClimb",
                                                          [](TCheckTree& T) {
                                                              // Refusing 1 lets 10 become checked after all three
                                                              // children, while 1 stays unchecked and never
                                                              // appears in the events.
                                                              T.Refuse[1] = true;
                                                              for (PDataNode N : {T.N11, T.N12, T.N13})
                                                                  T.Tree->SetCheckState(N, C);
                                                          },
                                                          {U, C, C, C, C, U},
                                                          {10, 11, 10, 12, 10, 13}}),
                         [](const testing::TestParamInfo<TPropagationCase>& Info) {
                             // The case name becomes the test name suffix, so it must be a unique
                             // identifier.
                             return std::string(Info.param.Name);
                         });

// An exception thrown by the handler for node 12 while 10 spreads its state must pass out of
// SetCheckState and still clear every node's nsChecking and the tree's propagation flag.
TEST(DataTreeChecks, ARaisingHandlerLeavesNoNodeMarkedAsChanging)
{
    TCheckTree T;
    T.Tree->OnChecking = [](TBaseDataTree* Tree, PDataNode Node, TCheckState&, bool&) {
        if (IdOf(Tree, Node) == 12)
            throw Exception("veto");
    };
    EXPECT_THROW(T.Tree->SetCheckState(T.N10, C), Exception);
    for (PDataNode N : {T.N1, T.N10, T.N11, T.N12, T.N13, T.N20})
        EXPECT_FALSE(N->States.Contains(nsChecking)) << IdOf(T.Tree.get(), N);
    EXPECT_FALSE(T.Tree->HasState(tsCheckPropagation));
    // With the handler removed every change is allowed, and repeating the click gives the plain
    // CheckParent result, so the thrown run left nothing that blocks a later one.
    T.Tree->OnChecking = nullptr;
    T.Tree->SetCheckState(T.N10, C);
    EXPECT_EQ(T.States(), (std::vector<TCheckState>{M, C, C, C, C, U}));
}

TEST(DataTreeChecks, CheckingARadioButtonUnchecksItsSiblingsQuietly)
{
    TTreePtr Tree = MakeTree();
    // Three top-level radio buttons with ids 1 to 3.
    std::vector<PDataNode> Radios = AddChildren(Tree.get(), nullptr, 3, 1);
    for (PDataNode N : Radios)
        Tree->SetCheckType(N, ctRadioButton);
    Tree->SetCheckState(Radios[0], C);
    std::vector<int> Events;
    // The handlers are installed only after the first click, so only the second click is recorded.
    Tree->OnChecking = [&](TBaseDataTree* T, PDataNode Node, TCheckState&, bool&) { Events.push_back(IdOf(T, Node)); };
    Tree->OnChecked = [&](TBaseDataTree* T, PDataNode Node) { Events.push_back(-IdOf(T, Node)); };
    Tree->SetCheckState(Radios[2], C);
    // Only node 3 is asked and reported; unchecking node 1 fires neither event.
    EXPECT_EQ(Events, (std::vector<int>{3, -3}));
    EXPECT_EQ(Radios[0]->CheckState, U);
    EXPECT_EQ(Radios[2]->CheckState, C);
}

TEST(DataTreeChecks, ANewBoxUnderACheckedParentIsChecked)
{
    TCheckTree T;
    T.Tree->SetCheckState(T.N10, C);
    PDataNode New = T.Tree->AddChild(T.N10, IdData(14));
    // The new box takes the checked state of its checked parent once its check type is set.
    T.Tree->SetCheckType(New, ctCheckBox);
    EXPECT_EQ(New->CheckState, C);
}

TEST(DataTreeChecks, ReadOnlyTreesAskNothingAndChangeNothing)
{
    TCheckTree T;
    int Asked = 0;
    T.Tree->OnChecking = [&](TBaseDataTree*, PDataNode, TCheckState&, bool&) { ++Asked; };
    // Adding toReadOnly to the current set keeps the other misc options as they were.
    T.Tree->TreeOptions()->SetMiscOptions(T.Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    T.Tree->SetCheckState(T.N11, C);
    // A read-only tree does not even ask OnChecking before ignoring the change.
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(T.N11->CheckState, U);
}

TEST(DataTreeChecks, DisabledNodesKeepTheirState)
{
    TCheckTree T;
    // A disabled node ignores SetCheckState and keeps its state.
    T.N11->States.Include(nsDisabled);
    T.Tree->SetCheckState(T.N11, C);
    EXPECT_EQ(T.N11->CheckState, U);
}

struct TNextStateCase {
    TCheckType Type;
    TCheckState State;
    TCheckState Next;
};

class NextCheckStateTest : public testing::TestWithParam<TNextStateCase> {};

TEST_P(NextCheckStateTest, AClickAsksForTheNextState)
{
    TTreePtr Tree = MakeTree();
    // No nodes are needed; the next state depends only on the type and the current state.
    EXPECT_EQ(Tree->DetermineNextCheckState(GetParam().Type, GetParam().State), GetParam().Next);
}

INSTANTIATE_TEST_SUITE_P(Types, NextCheckStateTest,
                         testing::Values(TNextStateCase{ctCheckBox, C, U}, TNextStateCase{ctCheckBox, U, C},
                                         TNextStateCase{ctCheckBox, M, C}, TNextStateCase{ctTriStateCheckBox, C, U},
                                         TNextStateCase{ctRadioButton, U, C}, TNextStateCase{ctRadioButton, C, C},
                                         TNextStateCase{ctButton, C, U}, TNextStateCase{ctButton, M, U},
                                         TNextStateCase{ctNone, U, M}));

struct TImageCase {
    const char* Name;
    TCheckType Type;
    TCheckState State;
    bool Disabled;
    bool Hot;
    // Expected image index, -1 when the node shows no check image.
    int Index;
};

class CheckImageTest : public testing::TestWithParam<TImageCase> {};

TEST_P(CheckImageTest, PicksTheImageOfTypeStateAndLook)
{
    TTreePtr Tree = MakeTree();
    PDataNode Node = Tree->AddChild(nullptr);
    Tree->SetCheckType(Node, GetParam().Type);
    Node->CheckState = GetParam().State;
    if (GetParam().Disabled)
        Node->States.Include(nsDisabled);
    if (GetParam().Hot)
        Tree->FCurrentHotNode = Node;
    EXPECT_EQ(Tree->GetCheckImage(Node), GetParam().Index);
}

// Both BoxCheckedDisabled cases expect the same index, so being disabled wins over being hot.
INSTANTIATE_TEST_SUITE_P(
    Looks, CheckImageTest,
    testing::Values(TImageCase{"NoCheck", ctNone, U, false, false, -1},
                    TImageCase{"BoxUnchecked", ctCheckBox, U, false, false, 9},
                    TImageCase{"BoxUncheckedHot", ctCheckBox, U, false, true, 10},
                    TImageCase{"BoxCheckedDisabled", ctCheckBox, C, true, false, 16},
                    TImageCase{"BoxCheckedDisabledHot", ctCheckBox, C, true, true, 16},
                    TImageCase{"TriStateMixed", ctTriStateCheckBox, M, false, false, 17},
                    TImageCase{"BoxPressed", ctCheckBox, csCheckedPressed, false, true, 15},
                    TImageCase{"RadioUncheckedHot", ctRadioButton, U, false, true, 2},
                    TImageCase{"RadioChecked", ctRadioButton, C, false, false, 5},
                    TImageCase{"RadioMixedDisabled", ctRadioButton, M, true, false, 20},
                    TImageCase{"ButtonChecked", ctButton, C, false, false, 21},
                    TImageCase{"ButtonPressedHot", ctButton, csUncheckedPressed, false, true, 23},
                    TImageCase{"ButtonDisabled", ctButton, U, true, false, 24}),
    [](const testing::TestParamInfo<TImageCase>& Info) { return std::string(Info.param.Name); });

}
