/*
 * Runs the status list's loop. Each round either copies the list's pending flag into StatusPending
 * (timer delivery) or, when changes are pending, runs the list's Deliver on the main thread
 * through Synchronize. It then waits on the wake event for up to 50 ms.
 */
#include "tarnobject/StatusThread.h"

#include <cstdint>

#include "tarnobject/Dirty.h"

namespace {
constexpr uint32_t StatusThreadPeriodMs = 50;
}

TStatusThread::TStatusThread(TStatuslist* AList, TEvent* AWake) : TThread(false), List(AList), FWake(AWake) {}

void TStatusThread::CheckList()
{
    // List is read into a local once, because the list may clear it at any moment.
    TStatuslist* Current = List;
    if (!Current)
        return;
    if (TimerDelivery) {
        StatusPending = Current->ChangesPending();
        return;
    }
    if (!Current->ChangesPending())
        return;
    try {
        Synchronize([this] {
            // List is read again inside the main-thread call, because it may have been cleared
            // while Synchronize waited.
            if (TStatuslist* Now = List)
                Now->Deliver();
        });
    } catch (...) {
        // A failed pass leaves its changes pending; the next round tries again.
    }
}

void TStatusThread::Execute()
{
    NameThreadForDebugging("Update Dirty");
    while (!Terminated()) {
        CheckList();
        FWake->WaitFor(StatusThreadPeriodMs);
    }
}
