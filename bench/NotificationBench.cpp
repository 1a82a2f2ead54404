// Figures of the notification paths: hub broadcasts per second to 10 and 100 listeners
// (direct, and sent through the notify window as objects send them), and one status-list
// delivery pass over 10,000 subscriptions with a pending change each.
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "platform/Application.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"

namespace {
using namespace bench;

// A listener that only counts the messages dispatched to it, so the figures measure the hub's
// delivery and not any work done per message.
class TCountingListener : public TObject {
public:
    uint64_t Count = 0;
    void Dispatch(TMessage&) override { ++Count; }
};

void BenchBroadcasts(int ListenerCount, TTarnObject* Obj)
{
    // The vector is sized once and never grows, so the addresses passed to AddListener stay valid
    // until RemoveListener runs at the end.
    std::vector<TCountingListener> Listeners(static_cast<size_t>(ListenerCount));
    for (TCountingListener& L : Listeners)
        AddListener(&L);
    constexpr int Broadcasts = 100000;
    auto Start = TBenchClock::now();
    for (int I = 0; I < Broadcasts; ++I)
        BroadcastObjMessage(OM_DataChanged, Obj, FK_Undefined);
    const double Direct = SecondsSince(Start);
    Start = TBenchClock::now();
    // The same message, object and count as the direct loop, so the two rates differ only in the
    // path taken; 100,000 broadcasts in 0.5 s print as 200,000 broadcasts/s.
    for (int I = 0; I < Broadcasts; ++I)
        PostOrSendObjMessage(OM_DataChanged, Obj, FK_Undefined, 0);
    const double Sent = SecondsSince(Start);
    std::printf("hub, %3d listeners: %10.0f broadcasts/s direct, %10.0f broadcasts/s through the notify window\n",
                ListenerCount, Broadcasts / Direct, Broadcasts / Sent);
    // Every listener is removed before the vector is destroyed, so the hub holds no pointer to a
    // freed listener.
    for (TCountingListener& L : Listeners)
        RemoveListener(&L);
}

void BenchStatusDelivery()
{
    constexpr int Objects = 1000;
    constexpr int ListenersPerObject = 10;
    std::vector<TRealTime*> RealTimes;
    // The same ten listeners subscribe to every object, so each Count adds up messages from all
    // 1000 objects; 1000 × 10 gives the 10,000 subscriptions printed.
    std::vector<TCountingListener> Listeners(ListenersPerObject);
    for (int I = 0; I < Objects; ++I) {
        RealTimes.push_back(New<TRealTime>());
        for (TCountingListener& L : Listeners)
            TheStatusList->Subscribe(RealTimes.back(), &L, 0xFFFFFFFF, 0xFFFFFFFF);
    }
    auto Start = TBenchClock::now();
    // Changes are only marked here, one per object; the messages go out in the single Deliver call
    // timed below, so the two costs are reported apart.
    for (TRealTime* R : RealTimes)
        R->AddDataChanges(0x01);
    const double Adding = SecondsSince(Start);
    Start = TBenchClock::now();
    TheStatusList->Deliver();
    const double Delivery = SecondsSince(Start);
    // Summing the ten counters gives the messages the pass delivered: one per subscription would
    // make 10,000.
    uint64_t Delivered = 0;
    for (const TCountingListener& L : Listeners)
        Delivered += L.Count;
    std::printf("status list, %d subscriptions: changes added in %.2f ms, one delivery pass of %llu messages in %.2f ms\n",
                Objects * ListenersPerObject, Adding * 1000, static_cast<unsigned long long>(Delivered),
                Delivery * 1000);
    for (TRealTime* R : RealTimes)
        R->Free();
}
}

int main()
{
    // Application, object system and dirty tracking are set up before any object is created, and
    // the notify window is opened before the first broadcast that goes through it.
    CreateApplication();
    InitTarnObject();
    InitDirty();
    TimerDelivery = true;
    New<TImagedata>(Application);
    OpenNotifyWindow();
    auto* Obj = New<TTarnObject>();
    BenchBroadcasts(10, Obj);
    BenchBroadcasts(100, Obj);
    BenchStatusDelivery();
    // Teardown runs in reverse: the object is freed before the notify window closes and the status
    // list is freed, and the application goes last.
    Obj->Free();
    CloseNotifyWindow();
    FreeStatusList();
    DestroyApplication();
    return 0;
}
