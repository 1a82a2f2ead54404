// The notification gate: the lock the object framework takes around everything another
// thread could see half done (each listener call of the hub, each hand-over of a
// subscription's pending masks, each change of an object's sub-object collection).
//
// Any number of threads may be inside the gate at once, and entries nest. One thread may
// take the gate exclusively: it waits until the other threads have left, and while it
// holds the gate other threads wait at EnterGate. Every wait blocks; nothing polls.
//
// The real-time objects of this unit's family (TRealTime) live beside the status list
// they report to, in tarnobject/Dirty.h. The main-thread test is the platform's
// IsMainThread (platform/Thread.h).
#pragma once

void EnterGate();
void LeaveGate();
void EnterGateExclusive();
void LeaveGateExclusive();

// The calling thread holds the gate exclusively.
bool IsGateThread();
// The number of entries of threads that share the gate (exclusive entries not counted).
int GateReaders();

// Enters the gate for its own lifetime, so an exception inside still leaves it.
class TGateGuard {
public:
    TGateGuard() { EnterGate(); }
    ~TGateGuard() { LeaveGate(); }
    TGateGuard(const TGateGuard&) = delete;
    TGateGuard& operator=(const TGateGuard&) = delete;
};
