// Figures of tree streams: saving and loading 100,000 nodes (1,000 top-level nodes with
// 99 children each, every other parent expanded), with and without four bytes of user
// data per node through OnSaveNode and OnLoadNode; time per node and stream size.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "BenchSupport.h"
#include "Components/DataTreeview/BaseDataTree.h"
#include "platform/Application.h"
#include "platform/core/Streams.h"

namespace {
using namespace bench;

constexpr int Parents = 1000;
constexpr int ChildrenEach = 99;
// 1,000 parents times (99 children + the parent) gives 100,000 nodes.
constexpr int Nodes = Parents * (ChildrenEach + 1);

struct TTreeFree {
    // Releases the tree through Free, the counterpart of New, so each TTreePtr frees its tree on
    // every exit from Bench.
    void operator()(TBaseDataTree* Tree) const { Tree->Free(); }
};
using TTreePtr = std::unique_ptr<TBaseDataTree, TTreeFree>;

TTreePtr NewTree(bool WithUserData)
{
    TTreePtr Tree(New<TBaseDataTree>(nullptr));
    // Four bytes of node data hold each node's key; without the handlers the stream carries only
    // the tree's own node records.
    Tree->SetNodeDataSize(sizeof(uint32_t));
    if (!WithUserData)
        return Tree;
    Tree->OnSaveNode = [](TBaseDataTree* Sender, PDataNode Node, TStream* Stream) {
        // The load handler must read back exactly the bytes that this handler writes, in the same
        // order, or every node after it is read from the wrong place.
        Stream->WriteBuffer(Sender->GetNodeData(Node), sizeof(uint32_t));
    };
    Tree->OnLoadNode = [](TBaseDataTree* Sender, PDataNode Node, TStream* Stream) {
        Stream->ReadBuffer(Sender->GetNodeData(Node), sizeof(uint32_t));
    };
    return Tree;
}

void Fill(TBaseDataTree* Tree)
{
    Tree->BeginUpdate();
    uint32_t Key = 0;
    for (int P = 0; P < Parents; ++P) {
        PDataNode Parent = Tree->AddChild(nullptr);
        // Keys run from 0 to 99,999 in creation order: each parent is followed by its 99 children.
        std::memcpy(Tree->GetNodeData(Parent), &Key, sizeof(Key));
        ++Key;
        for (int C = 0; C < ChildrenEach; ++C) {
            PDataNode Child = Tree->AddChild(Parent);
            std::memcpy(Tree->GetNodeData(Child), &Key, sizeof(Key));
            ++Key;
        }
        // Even-numbered parents are expanded, which makes 500 expanded and 500 collapsed.
        if (P % 2 == 0)
            Tree->SetExpanded(Parent, true);
    }
    Tree->EndUpdate();
}

void Bench(bool WithUserData)
{
    TTreePtr Source = NewTree(WithUserData);
    Fill(Source.get());
    std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());

    auto Start = TBenchClock::now();
    Source->SaveToStream(Stream.get());
    const double Saving = SecondsSince(Start);

    TTreePtr Target = NewTree(WithUserData);
    // Rewinds the stream to its start; after saving, the position is at the end and there would be
    // nothing left to load.
    Stream->SetPosition(0);
    Start = TBenchClock::now();
    Target->LoadFromStream(Stream.get());
    const double Loading = SecondsSince(Start);

    std::printf("%d nodes %s: saved in %7.2f ms (%5.0f ns/node), loaded in %7.2f ms (%5.0f ns/node), "
                "%lld bytes (%.1f bytes/node), %u loaded\n",
                Nodes, WithUserData ? "with user data   " : "without user data", Saving * 1000,
                Saving * 1e9 / Nodes, Loading * 1000, Loading * 1e9 / Nodes,
                static_cast<long long>(Stream->Size()), double(Stream->Size()) / Nodes, Target->TotalCount());
}
}

int main()
{
    CreateApplication();
    Bench(false);
    Bench(true);
    DestroyApplication();
    return 0;
}
