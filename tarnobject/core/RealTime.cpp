#include "tarnobject/core/RealTime.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// Created on first use and never freed: objects may enter the gate during the
// destruction of static objects.
struct TGateState {
    std::mutex Lock;
    std::condition_variable Changed;
    int Readers = 0;
    bool WriterWaiting = false;
    std::thread::id GateThread;
    int GateDepth = 0;
};

TGateState& Gate()
{
    static TGateState* State = new TGateState;
    return *State;
}

// Shared entries of this thread: a thread already inside never waits for a writer,
// which in turn waits for it to leave.
thread_local int OwnReaderEntries = 0;

bool HeldByMe(const TGateState& G)
{
    return G.GateDepth > 0 && G.GateThread == std::this_thread::get_id();
}
}

bool IsGateThread()
{
    TGateState& G = Gate();
    std::lock_guard<std::mutex> Hold(G.Lock);
    return HeldByMe(G);
}

int GateReaders()
{
    TGateState& G = Gate();
    std::lock_guard<std::mutex> Hold(G.Lock);
    return G.Readers;
}

void EnterGate()
{
    TGateState& G = Gate();
    std::unique_lock<std::mutex> Hold(G.Lock);
    if (HeldByMe(G)) {
        ++G.GateDepth;
        return;
    }
    if (OwnReaderEntries == 0)
        G.Changed.wait(Hold, [&G] { return G.GateDepth == 0 && !G.WriterWaiting; });
    ++G.Readers;
    ++OwnReaderEntries;
}

void LeaveGate()
{
    TGateState& G = Gate();
    std::lock_guard<std::mutex> Hold(G.Lock);
    if (HeldByMe(G)) {
        if (--G.GateDepth == 0)
            G.Changed.notify_all();
        return;
    }
    --G.Readers;
    --OwnReaderEntries;
    if (G.Readers == 0)
        G.Changed.notify_all();
}

void EnterGateExclusive()
{
    TGateState& G = Gate();
    std::unique_lock<std::mutex> Hold(G.Lock);
    if (HeldByMe(G)) {
        ++G.GateDepth;
        return;
    }
    G.Changed.wait(Hold, [&G] { return G.GateDepth == 0 && !G.WriterWaiting; });
    G.WriterWaiting = true;
    G.Changed.wait(Hold, [&G] { return G.Readers == OwnReaderEntries; });
    G.WriterWaiting = false;
    G.GateThread = std::this_thread::get_id();
    G.GateDepth = 1;
}

void LeaveGateExclusive()
{
    LeaveGate();
}
