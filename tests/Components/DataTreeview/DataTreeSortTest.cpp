/*
 * Tests sorting the siblings of a data tree, the position cache that finds a node from a vertical
 * offset, and the shared worker thread that builds that cache. Sort tests attach a TKeyCompare
 * that maps each node's id to a key, then read the child ids back in sibling order. Cache tests
 * either build the cache on the test thread inside an update lock, or pump messages until the
 * worker has built it and the tree uses it. Either way, lookups are then checked against a plain
 * walk from the first node. Worker tests cover the worker's reference count and its queue of
 * trees.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeWorker.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"
#include "tests/support/MessagePump.h"

namespace {

// Compares nodes by a key kept per id, counting the comparisons.
struct TKeyCompare {
    // Keyed by node id; an id that is not in the map reads as key 0, because operator[] inserts
    // it.
    std::map<int, int> Keys;
    int Calls = 0;
    int RaiseAt = 0;  // the comparison that raises, 0 for none

    // The handler captures this, so the struct must stay alive for as long as the tree may compare
    // nodes.
    void Attach(TBaseDataTree* Tree)
    {
        Tree->OnCompareNodes = [this](TBaseDataTree* T, PDataNode A, PDataNode B, TColumnIndex, int& Result) {
            // Calls counts every comparison, including the one that raises. With RaiseAt at 0 the
            // pre-incremented count never matches, so nothing is thrown.
            if (++Calls == RaiseAt)
                throw Exception("compare failed");
            // The sign of the key difference orders the pair. Ids 1 and 2 with keys 30 and 10 give
            // 20, so id 1 sorts after id 2 when ascending; equal keys give 0.
            Result = Keys[IdOf(T, A)] - Keys[IdOf(T, B)];
        };
    }
};

// Follows FirstChild and NextSibling under Parent, or under the root when Parent is null, and
// returns the ids in sibling order. A node with no children gives an empty vector.
std::vector<int> ChildIds(TBaseDataTree* Tree, PDataNode Parent)
{
    std::vector<int> Ids;
    for (PDataNode Run = (Parent ? Parent : Tree->RootNode())->FirstChild; Run; Run = Run->NextSibling)
        Ids.push_back(IdOf(Tree, Run));
    return Ids;
}

struct TSortCase {
    const char* Name;
    std::map<int, int> Keys;  // id -> key, added in id order
    TSortDirection Direction;
    std::vector<int> Expected;
};

class SortOrderTest : public testing::TestWithParam<TSortCase> {};

TEST_P(SortOrderTest, SortsStably)
{
    TTreePtr Tree = MakeTree();
    // Aggregate initialisation copies the case's keys and leaves Calls and RaiseAt at 0.
    TKeyCompare Compare{GetParam().Keys};
    Compare.Attach(Tree.get());
    // std::map iterates in ascending id order, so the children start out as ids 1, 2, 3 and so on.
    for (const auto& Entry : GetParam().Keys)
        Tree->AddChild(nullptr, IdData(Entry.first));
    Tree->Sort(nullptr, NoColumn, GetParam().Direction);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), GetParam().Expected);
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// In Ascending, the keys 10, 20, 30, 40, 50 belong to ids 2, 4, 1, 5, 3. Both equal-key cases keep
// the insertion order, so descending never reverses ties. In TiesStayInPlaceDescending the key-2
// ids 1, 3, 5 come first and the key-1 ids 2, 4, 6 follow, each group in its original order.
INSTANTIATE_TEST_SUITE_P(
    Orders, SortOrderTest,
    testing::Values(
        TSortCase{"Ascending", {{1, 30}, {2, 10}, {3, 50}, {4, 20}, {5, 40}}, sdAscending, {2, 4, 1, 5, 3}},
        TSortCase{"Descending", {{1, 30}, {2, 10}, {3, 50}, {4, 20}, {5, 40}}, sdDescending, {3, 5, 1, 4, 2}},
        TSortCase{"EqualKeysKeepOrderAscending", {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}, sdAscending, {1, 2, 3, 4, 5}},
        TSortCase{"EqualKeysKeepOrderDescending", {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}, sdDescending,
                  {1, 2, 3, 4, 5}},
        TSortCase{"TiesStayInPlace", {{1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 1}}, sdAscending, {2, 4, 6, 1, 3, 5}},
        TSortCase{"TiesStayInPlaceDescending", {{1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 1}}, sdDescending,
                  {1, 3, 5, 2, 4, 6}}),
    [](const testing::TestParamInfo<TSortCase>& Info) { return std::string(Info.param.Name); });

TEST(DataTreeSort, ARaisingComparisonLeavesTheSiblingsAsTheyWere)
{
    TTreePtr Tree = MakeTree();
    // Keys fall as ids rise, so a full ascending sort reverses the six children. RaiseAt 5 makes
    // the fifth comparison throw partway through the sort.
    TKeyCompare Compare{{{1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}}, 0, 5};
    Compare.Attach(Tree.get());
    AddChildren(Tree.get(), nullptr, 6, 1);
    // The handler's exception must come out of Sort unchanged, and the siblings must keep their
    // old order with intact links.
    try {
        Tree->Sort(nullptr, NoColumn, sdAscending);
        ADD_FAILURE() << "the comparison's exception did not reach the caller";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "compare failed");
    }
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
    // Turning the raise off and sorting again shows that the tree is still usable after the failed
    // sort.
    Compare.RaiseAt = 0;
    Tree->Sort(nullptr, NoColumn, sdAscending);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST(DataTreeSort, ASortDropsAnEditWaitingForItsTimer)
{
    // The tree is placed on a host form so that it has a window handle for the edit timer.
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    TKeyCompare Compare;
    Compare.Keys = {{1, 2}, {2, 1}};
    Compare.Attach(Tree);
    AddChildren(Tree, nullptr, 2, 1);
    Tree->DoStateChange({tsEditPending});
    // The edit timer is started by hand alongside tsEditPending, as if an edit were waiting to
    // begin.
    SetTimer(Tree->Handle(), dtv::EditTimer, 1000, nullptr);
    Tree->Sort(nullptr, NoColumn, sdAscending);
    EXPECT_EQ(ChildIds(Tree, nullptr), (std::vector<int>{2, 1}));
    EXPECT_FALSE(Tree->HasState(tsEditPending));
    // KillTimer returns false because Sort has already removed the timer, along with the pending
    // state.
    EXPECT_FALSE(KillTimer(Tree->Handle(), dtv::EditTimer));
}

TEST(DataTreeSort, ANodeWithoutChildrenIsNotSorted)
{
    TTreePtr Tree = MakeTree();
    PDataNode Leaf = Tree->AddChild(nullptr, IdData(1));
    int Asked = 0;
    // Neither the children initialiser nor the comparison may be called for a leaf, even with the
    // last Sort argument set.
    Tree->OnInitChildren = [&](TBaseDataTree*, PDataNode, uint32_t&) { ++Asked; };
    TKeyCompare Compare;
    Compare.Attach(Tree.get());
    Tree->Sort(Leaf, NoColumn, sdAscending, true);
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(Compare.Calls, 0);
}

TEST(DataTreeSort, AutoSortKeepsNodesArrivingOneByOneInOrder)
{
    TTreePtr Tree = MakeTree();
    TKeyCompare Compare{{{1, 40}, {2, 10}, {3, 30}, {4, 20}, {5, 50}}};
    Compare.Attach(Tree.get());
    // With toAutoSort on and NoColumn as the sort column, each AddChild places its node at once.
    Tree->Header()->SetSortColumn(NoColumn);
    Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoSort});
    for (int Id = 1; Id <= 5; ++Id) {
        Tree->AddChild(nullptr, IdData(Id));
    }
    // The keys 40, 10, 30, 20, 50 of ids 1 to 5 give the order 2, 4, 3, 1, 5.
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{2, 4, 3, 1, 5}));
    // The insert is asked to go before the first child, yet the new id 5 lands last. Its key 50
    // equals the existing id 5's key, so auto sort ignores the requested place and puts the tie
    // after.
    Tree->InsertNode(Tree->GetFirst(), amInsertBefore, IdData(5));
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{2, 4, 3, 1, 5, 5}));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

TEST(DataTreeSort, SortTreeSortsEveryInitialisedLevel)
{
    TTreePtr Tree = MakeTree();
    TKeyCompare Compare{{{1, 2}, {2, 1}, {11, 2}, {12, 1}, {21, 2}, {22, 1}}};
    Compare.Attach(Tree.get());
    PDataNode N1 = Tree->AddChild(nullptr, IdData(1));
    PDataNode N2 = Tree->AddChild(nullptr, IdData(2));
    AddChildren(Tree.get(), N1, 2, 11);
    AddChildren(Tree.get(), N2, 2, 21);
    // With InvalidColumn no comparison is made at all.
    Tree->SortTree(InvalidColumn, sdAscending);
    EXPECT_EQ(Compare.Calls, 0);
    // With NoColumn every level is sorted: at each level the id keyed 1 moves ahead of the id
    // keyed 2.
    Tree->SortTree(NoColumn, sdAscending);
    EXPECT_EQ(ChildIds(Tree.get(), nullptr), (std::vector<int>{2, 1}));
    EXPECT_EQ(ChildIds(Tree.get(), N1), (std::vector<int>{12, 11}));
    EXPECT_EQ(ChildIds(Tree.get(), N2), (std::vector<int>{22, 21}));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// --- the position cache ---

// Builds the cache on the test's thread: inside an update lock nothing is handed to the
// worker, so the build below is the only one.
void BuildCacheHere(TTestTree* Tree)
{
    // Any worker pass is stopped first. tsStopValidation is then cleared so DoValidateCache may
    // run, and tsUseCache is set afterwards so GetNodeAt uses the fresh cache. ASSERT_TRUE in a
    // void function returns early on failure.
    Tree->InterruptValidation();
    Tree->DoStateChange({}, {tsStopValidation});
    ASSERT_TRUE(Tree->DoValidateCache());
    Tree->DoStateChange({tsUseCache});
}

struct TCacheCase {
    uint32_t Visible;
    std::vector<std::pair<uint32_t, uint32_t>> Entries;  // visible index, top
};

class CacheEntriesTest : public testing::TestWithParam<TCacheCase> {};

// Entry tops count rows of 18 each: visible index 2000 sits at 2000 * 18.
TEST_P(CacheEntriesTest, RecordsEvery2000thVisibleNode)
{
    TTreePtr Tree = MakeTree();
    Tree->InterruptValidation();
    // The update lock keeps the tree from being handed to the worker, so the only build is the one
    // below.
    Tree->BeginUpdate();
    Tree->SetRootNodeCount(GetParam().Visible);
    Tree->DoStateChange({}, {tsStopValidation});
    // DoValidateCache reports whether any entry was made. 2000 rows give none, so a cache exists
    // only past 2000 visible rows.
    const bool Built = Tree->DoValidateCache();
    EXPECT_EQ(Built, !GetParam().Entries.empty());
    std::vector<PDataNode> Nodes;
    // Only root-level, uninitialised nodes exist, so the sibling walk yields nodes by visible
    // index.
    for (PDataNode Run = Tree->GetFirstNoInit(); Run; Run = Run->NextSibling)
        Nodes.push_back(Run);
    ASSERT_EQ(Tree->FPositionCache.size(), GetParam().Entries.size());
    for (size_t I = 0; I < GetParam().Entries.size(); ++I) {
        EXPECT_EQ(Tree->FPositionCache[I].Node, Nodes[GetParam().Entries[I].first]) << I;
        EXPECT_EQ(Tree->FPositionCache[I].AbsoluteTop, GetParam().Entries[I].second) << I;
    }
    Tree->EndUpdate();
}

// 2001 and 3000 rows both give entries at indexes 0 and 2000, while 4001 rows add a third entry at
// 4000.
INSTANTIATE_TEST_SUITE_P(Sizes, CacheEntriesTest,
                         testing::Values(TCacheCase{2000, {}}, TCacheCase{2001, {{0, 0}, {2000, 2000 * 18}}},
                                         TCacheCase{3000, {{0, 0}, {2000, 2000 * 18}}},
                                         TCacheCase{4001, {{0, 0}, {2000, 2000 * 18}, {4000, 4000 * 18}}}));

// A tree of 5000 visible rows in several levels and heights.
void FillMixedTree(TBaseDataTree* Tree)
{
    // There are 100 top-level nodes with 49 children each. Every seventh is 31 high, two in three
    // are expanded, and those with I % 11 == 5 hide their second child.
    Tree->BeginUpdate();
    for (int I = 0; I < 100; ++I) {
        PDataNode Top = Tree->AddChild(nullptr, IdData(I + 1));
        if (I % 7 == 0)
            Tree->SetNodeHeight(Top, 31);
        Tree->SetChildCount(Top, 49);
        if (I % 3 != 2)
            Tree->SetExpanded(Top, true);
        if (I % 11 == 5)
            Tree->SetVisible(Top->FirstChild->NextSibling, false);
    }
    Tree->EndUpdate();
}

TEST(DataTreeCache, NodeAtIsTheSameWithAndWithoutTheCache)
{
    TTreePtr Tree = MakeTree();
    FillMixedTree(Tree.get());
    ASSERT_GT(Tree->VisibleCount(), 2000u);
    const int Content = Tree->RangeY();
    std::vector<PDataNode> Walked;
    std::vector<int> Tops;
    // Clearing tsUseCache makes GetNodeAt walk from the first node, which gives the reference
    // answers.
    Tree->DoStateChange({}, {tsUseCache});
    // Sampling every 7 pixels until 40 past the content height makes the last samples fall below
    // the last row.
    for (int Y = 0; Y < Content + 40; Y += 7) {
        int Top = 0;
        Walked.push_back(Tree->GetNodeAt(0, Y, false, Top));
        Tops.push_back(Top);
    }
    Tree->BeginUpdate();
    BuildCacheHere(Tree.get());
    ASSERT_FALSE(Tree->FPositionCache.empty());
    for (int Y = 0, I = 0; Y < Content + 40; Y += 7, ++I) {
        int Top = 0;
        ASSERT_EQ(Tree->GetNodeAt(0, Y, false, Top), Walked[I]) << "y " << Y;
        // Top is compared only where a node was found, since it has no meaning for a miss.
        if (Walked[I]) {
            ASSERT_EQ(Top, Tops[I]) << "y " << Y;
        }
    }
    // The last sample lies below every row, so it must find no node.
    EXPECT_EQ(Walked.back(), nullptr);
    Tree->EndUpdate();
}

TEST(DataTreeCache, StateChangesOfAnOutdatedBuildAreNotTakenIntoUse)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    Tree->InvalidateCache();
    // The message offers csbUseCache and asks to leave csbValidating and csbValidationNeeded,
    // arriving after the cache was invalidated. It must neither turn on tsUseCache nor clear
    // tsValidationNeeded.
    Tree->Perform(dtv::WM_CHANGESTATE, dtv::csbUseCache, dtv::csbValidating | dtv::csbValidationNeeded);
    EXPECT_FALSE(Tree->HasState(tsUseCache));
    EXPECT_TRUE(Tree->HasState(tsValidationNeeded));
}

// --- the worker builds the cache ---

bool CacheInUse(TBaseDataTree* Tree)
{
    // The cache counts as usable only while it is marked in use and no build is running.
    return Tree->HasState(tsUseCache) && !Tree->HasState(tsValidating);
}

// The node at every sampled position, as the walk from the first node finds it.
void ExpectCacheAgreesWithWalk(TTestTree* Tree)
{
    // Positions are sampled every 53 pixels with the cache, then again after clearing tsUseCache.
    // The flag stays cleared when this returns.
    ASSERT_TRUE(Tree->HasState(tsUseCache));
    std::vector<std::pair<int, PDataNode>> Cached;
    for (int Y = 0; Y < Tree->RangeY(); Y += 53) {
        int Top = 0;
        Cached.emplace_back(Y, Tree->GetNodeAt(0, Y, false, Top));
    }
    Tree->DoStateChange({}, {tsUseCache});
    for (const auto& [Y, Node] : Cached) {
        int Top = 0;
        ASSERT_EQ(Tree->GetNodeAt(0, Y, false, Top), Node) << "y " << Y;
    }
}

TEST(DataTreeWorkerCache, TheWorkerBuildsTheCacheOfAWindowedTree)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    FillMixedTree(Tree);
    // The test fails if PumpUntil returns false before the worker has built the cache.
    ASSERT_TRUE(PumpUntil([&] { return CacheInUse(Tree); }));
    // A complete build holds exactly GetCacheSize entries.
    EXPECT_EQ(Tree->FPositionCache.size(), Tree->GetCacheSize());
    ExpectCacheAgreesWithWalk(Tree);
}

TEST(DataTreeWorkerCache, AChangeStopsUsingTheCacheUntilItIsRebuilt)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    FillMixedTree(Tree);
    ASSERT_TRUE(PumpUntil([&] { return CacheInUse(Tree); }));
    Tree->SetExpanded(Tree->GetFirst(), false);
    Tree->AddChild(nullptr, IdData(999));
    // Either change drops tsUseCache at once, before any message is pumped.
    EXPECT_FALSE(Tree->HasState(tsUseCache));
    ASSERT_TRUE(PumpUntil([&] { return CacheInUse(Tree); }));
    ExpectCacheAgreesWithWalk(Tree);
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

TEST(DataTreeWorkerCache, AStateHandlerMayChangeTheTreeWhileTheWorkerReports)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    int Added = 0;
    // Each time the tree enters tsValidating, up to three times, the handler adds a root node,
    // changing the tree while the worker's report is handled.
    Tree->OnStateChange = [&](TBaseDataTree* T, TDataTreeStates Enter, TDataTreeStates) {
        if (Enter.Contains(tsValidating) && Added < 3) {
            ++Added;
            T->AddChild(nullptr, IdData(5000 + Added));
        }
    };
    FillMixedTree(Tree);
    ASSERT_TRUE(PumpUntil([&] { return Added == 3 && CacheInUse(Tree); }));
    // The handler captures Added, which is destroyed before the form, so it is removed while Added
    // is still alive.
    Tree->OnStateChange = nullptr;
    ExpectCacheAgreesWithWalk(Tree);
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

TEST(DataTreeWorkerCache, WaitingForTheWorkerLeavesPostedInputAlone)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    Tree->BeginUpdate();
    // 300000 rows make the build long enough to catch it while it runs.
    Tree->SetRootNodeCount(300000);
    Tree->EndUpdate();
    ASSERT_TRUE(PumpUntil([&] { return Tree->HasState(tsValidating) || CacheInUse(Tree); }));
    constexpr UINT Probe = WM_USER + 77;
    // The posted probe must still be in the queue after the wait, so InterruptValidation neither
    // dispatches nor drops posted messages.
    PostMessageA(Tree->Handle(), Probe, 0, 0);
    Tree->InterruptValidation();
    EXPECT_FALSE(Tree->HasState(tsValidating));
    EXPECT_FALSE(Tree->HasState(tsUseCache));
    MSG Msg;
    EXPECT_TRUE(PeekMessageA(&Msg, Tree->Handle(), Probe, Probe, PM_REMOVE));
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

TEST(DataTreeWorkerCache, TheWorkerNeverAsksTheApplication)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    // With variable node heights, building the cache needs measured heights.
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
    const DWORD MainThread = GetCurrentThreadId();
    int ElsewhereCalls = 0;
    Tree->OnMeasureItem = [&](TBaseDataTree*, TCanvas*, PDataNode, int& Height) {
        Height = 25;
        // Adds 1 for each call made on a thread other than the test's.
        ElsewhereCalls += GetCurrentThreadId() != MainThread;
    };
    // Inserted nodes are measured only when they are first needed.
    Tree->BeginUpdate();
    for (int I = 0; I < 5000; ++I)
        Tree->InsertNode(nullptr, amAddChildLast);
    Tree->EndUpdate();
    // The last node is not yet measured, so the build itself has nodes to measure.
    ASSERT_FALSE(Tree->GetLastNoInit()->States.Contains(nsHeightMeasured));
    ASSERT_TRUE(PumpUntil([&] { return CacheInUse(Tree); }));
    // Any measuring during the build ran on the main thread.
    EXPECT_EQ(ElsewhereCalls, 0);
    Tree->OnMeasureItem = nullptr;
}

TEST(DataTreeWorker, TheLastTreeEndsTheWorker)
{
    // Each tree adds one reference to the worker.
    const uint32_t Before = ThreadReferenceCount();
    TTreePtr First = MakeTree();
    TTreePtr Second = MakeTree();
    EXPECT_EQ(ThreadReferenceCount(), Before + 2);
    ASSERT_NE(WorkerThread(), nullptr);
    First.reset();
    // The worker survives as long as any tree holds it.
    EXPECT_NE(WorkerThread(), nullptr);
    Second.reset();
    EXPECT_EQ(ThreadReferenceCount(), Before);
    // Other trees may still hold the worker, so it is expected gone only if the count started at
    // 0.
    if (Before == 0) {
        EXPECT_EQ(WorkerThread(), nullptr);
    }
}

TEST(DataTreeWorker, ATreeIsQueuedOnceAndLeavesTheQueueWhenFreed)
{
    // Keeper holds the worker, and the wait lets earlier trees leave its queue.
    TTreePtr Keeper = MakeTree();
    TWorkerThread* Worker = WorkerThread();
    ASSERT_TRUE(PumpUntil([&] { return Worker->QueuedCount() == 0; }));
    TTreePtr Tree = MakeTree();
    Worker->AddTree(Tree.get());
    // Adding the same tree twice leaves one queue entry.
    Worker->AddTree(Tree.get());
    EXPECT_EQ(Worker->QueuedCount(), 1u);
    Tree.reset();
    // Freeing a tree takes it out of the queue without any pumping.
    EXPECT_EQ(Worker->QueuedCount(), 0u);
}

TEST(DataTreeWorker, ATreeWithoutAWindowIsWorkedOnButToldNothing)
{
    TTreePtr Windowless = MakeTree();
    FillMixedTree(Windowless.get());
    WorkerThread()->AddTree(Windowless.get());
    // Signal wakes the worker to take the windowless tree first.
    WorkerThread()->Signal();
    // The worker takes trees in turn: once the windowed tree queued later uses its cache,
    // the pass over the windowless one is over.
    TFormPtr Form = MakeHostForm();
    TTestTree* Windowed = PlaceTree(Form.get());
    FillMixedTree(Windowed);
    ASSERT_TRUE(PumpUntil([&] { return CacheInUse(Windowed); }));
    // The windowless tree gets a full cache, yet its state flags stay unchanged because it has no
    // window to report to.
    EXPECT_EQ(Windowless->FPositionCache.size(), Windowless->GetCacheSize());
    EXPECT_FALSE(Windowless->HasState(tsUseCache));
    EXPECT_FALSE(Windowless->HasState(tsValidating));
}
}
