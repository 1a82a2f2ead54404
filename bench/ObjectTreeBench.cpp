// Clone and load of object trees: how long a copy of a tree of 10,000 and of 100,000 named
// objects takes through the object stream, and how much memory the process needed.
// Each tree fans out ten children per object; the stream is built once per size and read
// again for the load figure.
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/core/Streams.h"
#include "tarnobject/TarnObject.h"

namespace {

// A unique_ptr that frees the object through TObjectDeleter instead of plain delete.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

constexpr int Fanout = 10;

TOwned<TTarnObject> BuildTree(int Count)
{
    TOwned<TTarnObject> Root(New<TTarnObject>());
    Root->SetFreeStanding(true);
    Root->SetName("Root");
    // Open lists objects in creation order and Next points at the one taking children, so the tree
    // fills breadth first; for Count 21 the root gets objects 1 to 10 and object 1 gets 11 to 20.
    std::vector<TTarnObject*> Open{Root.get()};
    size_t Next = 0;
    for (int I = 1; I < Count; ++I) {
        TTarnObject* Parent = Open[Next];
        Parent->EnsureSubObjects();
        auto Child = New<TTarnObject>();
        Child->SetName("Object " + std::to_string(I));
        Parent->AddSubObject(Child, false);
        Open.push_back(Child);
        // Once the parent holds Fanout children the next object in Open takes over; with ten per
        // level, 100,000 objects make a tree only about five levels deep.
        if (Parent->GetSubCount() == Fanout)
            ++Next;
    }
    return Root;
}

// Counts the object itself plus all descendants recursively; Report compares this with the
// requested count to flag a copy that lost objects.
int CountTree(TTarnObject* Obj)
{
    int Count = 1;
    for (int I = 0; I < Obj->GetSubCount(); ++I)
        Count += CountTree(Obj->GetSubObject(I));
    return Count;
}

// The peak pagefile figure covers the whole process and never falls, so the 100,000-object lines
// include whatever the 10,000 run used earlier.
double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS Counters{};
    Counters.cb = sizeof Counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters);
    return Counters.PeakPagefileUsage / (1024.0 * 1024.0);
}

template <class F>
double Milliseconds(F&& Work)
{
    const auto Start = bench::TBenchClock::now();
    Work();
    return bench::MsSince(Start);
}

void Report(const char* What, int Count, double Ms, int Copied)
{
    // Microseconds per object are Ms × 1000 / Count: 250 ms for 10,000 objects prints 25.00.
    std::printf("%-6s %7d objects  %9.1f ms  %7.2f us/object  peak %7.1f MB%s\n", What, Count, Ms, Ms * 1000 / Count,
                PeakMegabytes(), Copied == Count ? "" : "  (copy incomplete)");
}

void Run(int Count)
{
    auto Tree = BuildTree(Count);

    TOwned<TSobject> Copy;
    // Only the Clone call is timed; setting the copy free standing and counting it happen after
    // the clock stops.
    double CloneMs = Milliseconds([&] { Copy.reset(Tree->Clone()); });
    auto CopyRoot = static_cast<TTarnObject*>(Copy.get());
    CopyRoot->SetFreeStanding(true);
    Report("clone", Count, CloneMs, CountTree(CopyRoot));
    // The copy is freed before the stream is written, so only the original tree and the stream
    // stay alive for the load figure.
    Copy.reset();

    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, CloneSubVersion, StreamVersion));
        Writer->SetKeepStream(true);
        Writer->Put(Tree.get());
        // Flush runs before the writer leaves its scope, so every buffered byte is in the stream
        // before it is rewound.
        Writer->Flush();
    }
    // Rewinding to the start lets the reader begin at the first byte the writer put.
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream.get(), FilerBufSize, CloneSubVersion, StreamVersion));
    Reader->SetKeepStream(true);
    TOwned<TTarnObject> Loaded;
    // Only reading the tree back is timed; building the reader is outside the measured lambda.
    double LoadMs = Milliseconds([&] { Loaded.reset(Reader->GetAs<TTarnObject>()); });
    Loaded->SetFreeStanding(true);
    Report("load", Count, LoadMs, CountTree(Loaded.get()));
    std::printf("       stream of %lld bytes\n", static_cast<long long>(Stream->Size()));
}

} // namespace

int main()
{
    InitTarnObject();
    std::printf("ObjectTreeBench: clone and load of object trees (fan-out %d)\n", Fanout);
    for (int Count : {10000, 100000})
        Run(Count);
    return 0;
}
