// Figures of the data tree: adding 10,000, 100,000 and 1,000,000 nodes inside one update
// lock and clearing them (time and memory per node); the node at a position and display
// rectangles in a tree of 1,000,000 rows with and without the position cache; and
// 1,000 nodes added one at a time to an automatically sorted tree.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/Application.h"
#include "platform/ui/Forms.h"

namespace {
using namespace bench;

// Returns PagefileUsage, the process's commit charge, so the difference of two calls around a step
// gives the bytes that step committed.
size_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX Counters{};
    Counters.cb = sizeof(Counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&Counters), sizeof(Counters));
    return Counters.PagefileUsage;
}

void* KeyData(uint32_t Key)
{
    // The pointer's value is Key + 1, which keeps the order of the keys: key 0 becomes 1 and key
    // 41 becomes 42.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(Key) + 1);
}

uintptr_t KeyOf(TBaseDataTree* Tree, PDataNode Node)
{
    uintptr_t Value = 0;
    // Copies the node data's first pointer-sized bytes; the trees here set the data size to
    // sizeof(void*), and memcpy avoids reading them through a cast pointer.
    std::memcpy(&Value, Tree->GetNodeData(Node), sizeof(Value));
    return Value;
}

void BenchAddAndClear(int Count)
{
    // The tree has no owner and no parent window, so only the tree's own structure is measured.
    auto* Tree = New<TBaseDataTree>(nullptr);
    Tree->SetNodeDataSize(sizeof(void*));
    const size_t Before = PrivateBytes();
    auto Start = TBenchClock::now();
    Tree->BeginUpdate();
    // All Count additions fall between BeginUpdate and EndUpdate, and the timing includes
    // EndUpdate itself.
    for (int I = 0; I < Count; ++I)
        Tree->AddChild(nullptr, KeyData(static_cast<uint32_t>(I)));
    Tree->EndUpdate();
    const double Adding = SecondsSince(Start);
    const size_t After = PrivateBytes();
    Start = TBenchClock::now();
    Tree->Clear();
    const double Clearing = SecondsSince(Start);
    std::printf("%9d nodes in one update: added in %8.2f ms (%6.1f ns/node), cleared in %8.2f ms (%6.1f ns/node), "
                "%5.1f bytes/node\n",
                Count, Adding * 1000, Adding * 1e9 / Count, Clearing * 1000, Clearing * 1e9 / Count,
                double(After - Before) / Count);
    Tree->Free();
}

// Handles messages until the worker has the tree's position cache ready.
void WaitForCache(TBaseDataTree* Tree)
{
    // Loops until the cache is in use and no validation is running; the wait returns after at most
    // 100 ms or as soon as any input arrives, and ProcessMessages then delivers whatever arrived.
    while (!Tree->HasState(tsUseCache) || Tree->HasState(tsValidating)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Application->ProcessMessages();
    }
}

void BenchPositions()
{
    constexpr int Rows = 1000000;
    auto* Form = New<TForm>(Application);
    Form->SetBounds(0, 0, 420, 640);
    auto* Tree = New<TBaseDataTree>(Form);
    Tree->SetNodeDataSize(sizeof(void*));
    Tree->SetBounds(0, 0, 400, 600);
    Tree->SetParent(Form);
    // Creates the window before the rows are added, because WaitForCache only advances by serving
    // that thread's messages.
    Tree->HandleNeeded();
    Tree->BeginUpdate();
    Tree->SetRootNodeCount(Rows);
    Tree->EndUpdate();
    auto Start = TBenchClock::now();
    WaitForCache(Tree);
    std::printf("%d rows: position cache built in %.2f ms\n", Rows, SecondsSince(Start) * 1000);

    std::vector<PDataNode> Nodes;
    Nodes.reserve(Rows);
    // Walks only the root level through NextSibling, without initializing nodes; since every row
    // is a root node, this collects all Rows of them.
    for (PDataNode Run = Tree->GetFirstNoInit(); Run; Run = Run->NextSibling)
        Nodes.push_back(Run);
    std::mt19937 Random(7);
    // Y values cover the whole scroll range, from 0 to RangeY() - 1.
    std::uniform_int_distribution<int> AnyY(0, Tree->RangeY() - 1);
    std::uniform_int_distribution<size_t> AnyNode(0, Nodes.size() - 1);

    auto Measure = [&](int Queries, const char* What) {
        int Top = 0;
        // The volatile sink keeps the calls from being optimized away, because their results are
        // used.
        volatile uintptr_t Sink = 0;
        auto T = TBenchClock::now();
        for (int I = 0; I < Queries; ++I)
            Sink = Sink + reinterpret_cast<uintptr_t>(Tree->GetNodeAt(0, AnyY(Random), false, Top));
        const double NodeAt = SecondsSince(T);
        T = TBenchClock::now();
        for (int I = 0; I < Queries; ++I)
            Sink = Sink + static_cast<uintptr_t>(Tree->GetDisplayRect(Nodes[AnyNode(Random)], NoColumn, false).Top);
        const double Rects = SecondsSince(T);
        // Each figure is divided by its own query count, so the two rows compare even though one
        // runs 100,000 queries and the other 100.
        std::printf("  %s: GetNodeAt %9.2f us/query, GetDisplayRect %9.2f us/query (%d queries each)\n", What,
                    NodeAt * 1e6 / Queries, Rects * 1e6 / Queries, Queries);
    };
    Measure(100000, "with the cache   ");
    // Clears tsUseCache, so the second Measure runs without the position cache.
    Tree->DoStateChange({}, {tsUseCache});
    Measure(100, "without the cache");
    Form->Free();
}

void BenchAutoSortedInsertion()
{
    constexpr int Count = 1000;
    auto* Tree = New<TBaseDataTree>(nullptr);
    Tree->SetNodeDataSize(sizeof(void*));
    // Sorting uses no column; the comparison ignores its column argument and compares only the
    // stored keys.
    Tree->Header()->SetSortColumn(NoColumn);
    Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoSort});
    uint64_t Comparisons = 0;
    Tree->OnCompareNodes = [&](TBaseDataTree* T, PDataNode A, PDataNode B, TColumnIndex, int& Result) {
        ++Comparisons;
        const uintptr_t KeyA = KeyOf(T, A);
        const uintptr_t KeyB = KeyOf(T, B);
        // Random() % 100000 can repeat a key, and equal keys compare as 0.
        Result = KeyA < KeyB ? -1 : KeyA > KeyB ? 1 : 0;
    };
    std::mt19937 Random(11);
    auto Start = TBenchClock::now();
    for (int I = 0; I < Count; ++I)
        Tree->AddChild(nullptr, KeyData(Random() % 100000));
    const double Seconds = SecondsSince(Start);
    std::printf("%d nodes added one at a time under automatic sorting: %.2f ms in all, %.1f us/node, "
                "%llu comparisons\n",
                Count, Seconds * 1000, Seconds * 1e6 / Count, static_cast<unsigned long long>(Comparisons));
    Tree->Free();
}
}

int main()
{
    CreateApplication();
    for (int Count : {10000, 100000, 1000000})
        BenchAddAndClear(Count);
    BenchPositions();
    BenchAutoSortedInsertion();
    DestroyApplication();
    return 0;
}
