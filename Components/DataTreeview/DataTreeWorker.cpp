/*
 * Runs the single background thread that builds tree caches, and counts the trees that keep it
 * alive. A tree's thread queues itself with AddTree and wakes the worker with Signal. Execute then
 * takes the head of the queue with TakeNextTree, brackets DoValidateCache with BeginBuilding and
 * EndBuilding, and drops the tree with LetGo. FListLock guards the queue, FCurrentTree and
 * FBuilding together, so ReleaseTree can decide under one lock whether to take a tree back at once
 * or to wait on FBuildEnded until the build ends.
 */
#include "Components/DataTreeview/DataTreeWorker.h"

#include <algorithm>
#include <mutex>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeUtils.h"

namespace {

// Created by the first AddThreadReference and freed when GReferenceCount drops back to zero.
TWorkerThread* GWorker = nullptr;
uint32_t GReferenceCount = 0;

// Auto-reset: one SetEvent releases one wait and clears itself, so several Signal calls made
// before the worker wakes count as one. A failed create raises, so no null handle is kept.
HANDLE NewAutoResetEvent()
{
    HANDLE Event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!Event)
        RaiseLastOSError();
    return Event;
}

}

TWorkerThread::TWorkerThread() : TThread(false)
{
    FWorkEvent = NewAutoResetEvent();
    FBuildEnded = NewAutoResetEvent();
}

TWorkerThread::~TWorkerThread()
{
    CloseHandle(FWorkEvent);
    CloseHandle(FBuildEnded);
}

void TWorkerThread::BeforeDestruction()
{
    // The thread sleeps on its event: wake it before the wait for its end.
    Stop();
    inherited::BeforeDestruction();
}

void TWorkerThread::AddTree(TBaseDataTree* Tree)
{
    Assert(Tree != nullptr, "Tree must not be nil.", DataTreesPath, __LINE__);
    Tree->DoStateChange({}, {tsStopValidation});
    std::lock_guard<TCriticalSection> Lock(FListLock);
    // ReleaseTree checks this flag first and returns false at once for a tree that was never
    // handed over.
    Tree->FHandedToWorker = true;
    // A tree queued again while it is still waiting keeps its single place in the queue.
    if (std::find(FWaiterList.begin(), FWaiterList.end(), Tree) == FWaiterList.end())
        FWaiterList.push_back(Tree);
}

void TWorkerThread::Signal()
{
    SetEvent(FWorkEvent);
}

bool TWorkerThread::ReleaseTree(TBaseDataTree* Tree)
{
    if (!Tree->FHandedToWorker)
        return false;
    bool Waited = false;
    for (;;) {
        {
            std::lock_guard<TCriticalSection> Lock(FListLock);
            // Either the worker is not building Tree, and the tree is taken back under this same
            // lock, or it is, and the loop waits and then looks again.
            if (FCurrentTree != Tree || !FBuilding) {
                // A tree taken but not yet being read is simply taken back: the worker
                // checks for that before it starts and then leaves the tree alone.
                if (FCurrentTree == Tree)
                    FCurrentTree = nullptr;
                FWaiterList.erase(std::remove(FWaiterList.begin(), FWaiterList.end(), Tree), FWaiterList.end());
                Tree->FHandedToWorker = false;
                return Waited;
            }
        }
        Waited = true;
        // WaitForServing keeps serving sent messages, because the worker reports states with
        // SendMessageA to the tree's window and a plain wait here could block both threads. When
        // the build ends, EndBuilding sets FBuildEnded and the next pass takes the first branch.
        WaitForServing(FBuildEnded, INFINITE);
    }
}

size_t TWorkerThread::QueuedCount()
{
    std::lock_guard<TCriticalSection> Lock(FListLock);
    return FWaiterList.size();
}

void TWorkerThread::Stop()
{
    Terminate();
    Signal();
}

TBaseDataTree* TWorkerThread::TakeNextTree(HWND& Window)
{
    std::lock_guard<TCriticalSection> Lock(FListLock);
    // Cleared first so that, while the queue is empty, no tree is left marked as taken.
    FCurrentTree = nullptr;
    if (FWaiterList.empty())
        return nullptr;
    FCurrentTree = FWaiterList.front();
    FWaiterList.pop_front();
    // Re-signals because signals coalesce. For example, three trees queued before the worker wakes
    // give one wake, and each take passes the wake on until the queue is empty.
    if (!FWaiterList.empty())
        Signal();
    // Read while the tree is sure to exist: once the lock is left its thread may take it
    // back and free it.
    Window = FCurrentTree->FStateWindow.load();
    FCurrentTree->FBuildGeneration.store(FCurrentTree->FCacheGeneration.load());
    return FCurrentTree;
}

bool TWorkerThread::BeginBuilding(TBaseDataTree* Tree)
{
    std::lock_guard<TCriticalSection> Lock(FListLock);
    // Checked under FListLock against the same fields ReleaseTree reads. Either ReleaseTree has
    // already taken the tree back and the build is skipped, or FBuilding is set first and
    // ReleaseTree waits for the build.
    if (FCurrentTree != Tree || Tree->HasState(tsStopValidation))
        return false;
    FBuilding = true;
    return true;
}

void TWorkerThread::EndBuilding()
{
    {
        std::lock_guard<TCriticalSection> Lock(FListLock);
        // Cleared before FBuildEnded is set, so a woken ReleaseTree finds FBuilding false.
        FBuilding = false;
    }
    SetEvent(FBuildEnded);
}

void TWorkerThread::LetGo(TBaseDataTree* Tree)
{
    std::lock_guard<TCriticalSection> Lock(FListLock);
    // ReleaseTree may already have cleared FCurrentTree; in that case nothing changes.
    if (FCurrentTree == Tree)
        FCurrentTree = nullptr;
}

void TWorkerThread::SendTreeStates(HWND Window, uint32_t EnterBits, uint32_t LeaveBits)
{
    if (Window)
        SendMessageA(Window, dtv::WM_CHANGESTATE, EnterBits, static_cast<LPARAM>(LeaveBits));
}

void TWorkerThread::Execute()
{
    NameThreadForDebugging("DT Worker");
    for (;;) {
        WaitForSingleObject(FWorkEvent, INFINITE);
        // Stop sets Terminated before it signals, so the wake it sends ends the loop here.
        if (Terminated())
            break;
        HWND Window = nullptr;
        TBaseDataTree* Tree = TakeNextTree(Window);
        if (!Tree)
            continue;
        SendTreeStates(Window, dtv::csbValidating, dtv::csbUseCache);
        bool Built = false;
        if (BeginBuilding(Tree)) {
            try {
                // Any exception counts as a failed build, so the thread keeps running and
                // EndBuilding and the closing states still follow.
                Built = Tree->DoValidateCache();
            } catch (...) {
                Built = false;
            }
            EndBuilding();
        }
        // Built: enters csbUseCache and leaves csbStopValidation, csbValidating and
        // csbValidationNeeded. Not built or skipped: enters nothing and leaves only
        // csbStopValidation and csbValidating, so csbValidationNeeded stays as it was.
        SendTreeStates(Window, Built ? dtv::csbUseCache : 0,
                       dtv::csbStopValidation | dtv::csbValidating | (Built ? dtv::csbValidationNeeded : 0));
        LetGo(Tree);
    }
}

TWorkerThread* WorkerThread()
{
    return GWorker;
}

void AddThreadReference()
{
    if (!GWorker)
        GWorker = New<TWorkerThread>();
    ++GReferenceCount;
}

void ReleaseThreadReference(TBaseDataTree* Tree)
{
    if (!GWorker)
        return;
    --GReferenceCount;
    // The tree's validation is interrupted while the worker still exists, before a count of zero
    // frees it.
    Tree->InterruptValidation();
    if (GReferenceCount == 0)
        FreeAndNil(GWorker);
}

uint32_t ThreadReferenceCount()
{
    return GReferenceCount;
}
