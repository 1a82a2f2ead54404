// The "DT Worker": one thread for all trees of the process that builds their position
// caches in the background. Every tree holds a reference while it exists; the last
// release ends the thread.
//
// Hand-over: a tree is queued by its own thread; the worker takes trees from the queue
// one at a time. The worker reads a tree's nodes only while it is marked building, and
// the tree's thread changes no node before InterruptValidation has seen the tree neither
// queued nor building (waiting, while it serves sent messages and synchronised calls,
// until the worker let go). The worker reports states to the tree only by sent messages,
// never fires the application's events and never paints.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/SyncObjects.h"
#include "platform/Thread.h"

class TWorkerThread : public TThread {
    TARN_CLASS(TWorkerThread, TThread)
public:
    TWorkerThread();
    ~TWorkerThread() override;
    void BeforeDestruction() override;

    // Queues Tree (once) for a cache build; the caller wakes the worker with Signal.
    void AddTree(TBaseDataTree* Tree);
    void Signal();
    // Makes sure the worker does not hold Tree: waits while it builds Tree's cache, then
    // takes Tree off the queue. True when it had to wait for a build.
    bool ReleaseTree(TBaseDataTree* Tree);
    // Trees waiting in the queue.
    size_t QueuedCount();
    // Asks the thread to end and wakes it.
    void Stop();

protected:
    void Execute() override;

private:
    // Takes the first queued tree, with the window its states go to.
    TBaseDataTree* TakeNextTree(HWND& Window);
    // Marks the build of Tree as running, unless its thread took it back or stopped it.
    bool BeginBuilding(TBaseDataTree* Tree);
    void EndBuilding();
    void LetGo(TBaseDataTree* Tree);
    static void SendTreeStates(HWND Window, uint32_t EnterBits, uint32_t LeaveBits);

    TCriticalSection FListLock;
    std::deque<TBaseDataTree*> FWaiterList;
    TBaseDataTree* FCurrentTree = nullptr;   // the tree taken from the queue
    bool FBuilding = false;                  // FCurrentTree's nodes are being read
    HANDLE FWorkEvent = nullptr;             // wakes the worker; auto-reset
    HANDLE FBuildEnded = nullptr;            // a build let go of its tree; auto-reset
};

// The worker, or nil while no tree exists.
TWorkerThread* WorkerThread();
// Every tree takes a reference when it is made and releases it when it goes; the first
// reference starts the worker, the last one ends it.
void AddThreadReference();
void ReleaseThreadReference(TBaseDataTree* Tree);
// Trees holding a reference.
uint32_t ThreadReferenceCount();
