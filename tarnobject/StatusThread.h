// "Update Dirty": the thread of the status list (tarnobject/Dirty.h). It wakes when a
// subscription takes new bits, and at least every 50 ms.
#pragma once

#include <atomic>

#include "platform/SyncObjects.h"
#include "platform/Thread.h"

class TStatuslist;

class TStatusThread : public TThread {
    TARN_CLASS(TStatusThread, TThread)
public:
    TStatusThread(TStatuslist* AList, TEvent* AWake);

    // Cleared by the list before it is freed. The thread runs its list's Deliver through
    // this pointer, not through a method pointer of its own: one atomic field names what it
    // runs and, cleared, stops it, where two fields would have to be cleared in step.
    std::atomic<TStatuslist*> List;
    // One round: in timer mode copies the pending flag into StatusPending; otherwise
    // delivers pending changes on the main thread and waits for that.
    void CheckList();

protected:
    void Execute() override;

private:
    TEvent* FWake;
};
