/*
 * Tests for the object-message hub and the notify window. Listeners are registered on Imagedata in
 * order, and broadcasts reach them synchronously on the main thread. Messages posted from another
 * thread, and deferred calls, wait in the window's queue until Application->ProcessMessages or
 * WaitForServing pumps it. Each test registers its own TRecordingListener and has to remove it
 * again, because the fixture only frees the data module that holds the listener list. Several
 * tests also switch the notify window or service and put back the fixture's window before they
 * end.
 */
#include "tarnobject/ObjNotify.h"

#include <stdexcept>
#include <thread>

#include "platform/Application.h"
#include "platform/SyncObjects.h"
#include "platform/Thread.h"
#include "platform/UtilWindow.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {
// An object that records each deferred call with its code and value. When Fail is set, it raises
// after recording, so the call still shows up in Calls.
class TDeferredObject : public TTarnObject {
public:
    std::vector<std::pair<uint16_t, int32_t>> Calls;
    bool Fail = false;
    void DeferredCall(uint16_t Code, int32_t Value) override
    {
        // The call is recorded before the raise, so a failing call still counts once.
        Calls.emplace_back(Code, Value);
        if (Fail)
            throw Exception("deferred call failed");
    }
};

// Runs Work on another thread and answers once it finished; meanwhile the main thread
// answers what the work sends to its windows.
void OnWorkerThread(const std::function<void()>& Work)
{
    // Done is set from the worker thread and waited on from this one. Capturing Done and Work by
    // reference is valid because the worker is joined before either goes out of scope.
    TEvent Done(true, false);
    std::thread Worker([&] {
        Work();
        Done.SetEvent();
    });
    // WaitForServing keeps handling window messages while it waits. Work that posts or sends to
    // the main thread's windows is served here, so it cannot deadlock on the main thread. The
    // limit is 10000 ms.
    const TWaitResult Result = WaitForServing(Done.Handle(), 10000);
    // The join comes before the assertion. A failed ASSERT returns at once, and destroying a
    // joinable std::thread terminates the program.
    Worker.join();
    ASSERT_EQ(Result, wrSignaled);
}

using ObjNotify = NotifyFixture;
}

TEST_F(ObjNotify, AChangeReachesEveryListenerInOrderAsAnObjectMessage)
{
    TRecordingListener A, B, C;
    std::vector<TObject*> Order;
    // Each listener's hook appends itself to Order, so Order shows the sequence in which the
    // broadcast visited them.
    for (TRecordingListener* L : {&A, &B, &C}) {
        AddListener(L);
        L->OnMessage = [&Order, L](TObjMessage&) { Order.push_back(L); };
    }
    auto* Obj = New<TTarnObject>();
    Obj->NotifyFieldChanged(FK_Byte, 7, false);
    // The change of field kind FK_Byte arrives as OM_DataChanged with the kind in WParam and 0 in
    // LParam. The value 7 is not passed on.
    const TSeenMessage Expected{OM_DataChanged, Obj, FK_Byte, 0};
    for (TRecordingListener* L : {&A, &B, &C})
        EXPECT_EQ(L->Seen, std::vector<TSeenMessage>{Expected});
    // Delivery follows registration order: A, then B, then C.
    EXPECT_EQ(Order, (std::vector<TObject*>{&A, &B, &C}));
    for (TRecordingListener* L : {&A, &B, &C})
        RemoveListener(L);
    Obj->Free();
}

TEST_F(ObjNotify, AddingAListenerTwiceKeepsOneEntryAndMarksNoChange)
{
    TRecordingListener A;
    AddListener(&A);
    // ListChanges is sampled so the test can show that the second AddListener of the same listener
    // changes nothing.
    const uint64_t Changes = Imagedata->ListChanges;
    AddListener(&A);
    EXPECT_EQ(Imagedata->Listeners.size(), 1u);
    EXPECT_EQ(Imagedata->ListChanges, Changes);
    // A single delivery proves there is still only one entry. The second RemoveListener shows that
    // removing an absent listener is harmless.
    BroadcastObjMessage(OM_Activity, nullptr, 0);
    EXPECT_EQ(A.Seen.size(), 1u);
    RemoveListener(&A);
    RemoveListener(&A);
    EXPECT_TRUE(Imagedata->Listeners.empty());
}

TEST_F(ObjNotify, ListenersChangingTheListDuringAPassGetTheMessageAtMostOnce)
{
    struct Case {
        const char* Name;
        std::function<void(TRecordingListener* Self, TRecordingListener* Later, TRecordingListener* Added)> Action;
        int ExpectedSelf, ExpectedLater, ExpectedAdded;
    };
    // Expected counts are listed per case. With "removes itself", Later still gets the message.
    // With "removes a later one", Later gets nothing. A listener added during the pass is reached
    // in the same pass. Removing and re-adding oneself does not bring a second delivery.
    const Case Cases[] = {
        {"removes itself", [](auto* Self, auto*, auto*) { RemoveListener(Self); }, 1, 1, 0},
        {"removes a later one", [](auto*, auto* Later, auto*) { RemoveListener(Later); }, 1, 0, 0},
        {"adds a new one", [](auto*, auto*, auto* Added) { AddListener(Added); }, 1, 1, 1},
        {"removes and re-adds itself",
         [](auto* Self, auto*, auto*) {
             RemoveListener(Self);
             AddListener(Self);
         },
         1, 1, 0},
    };
    for (const Case& C : Cases) {
        TRecordingListener First, Changer, Later, Added;
        AddListener(&First);
        AddListener(&Changer);
        AddListener(&Later);
        // The action runs inside Changer's own delivery, so the list changes while the broadcast
        // is still walking it.
        Changer.OnMessage = [&](TObjMessage&) { C.Action(&Changer, &Later, &Added); };
        BroadcastObjMessage(OM_DataChanged, nullptr, 0);
        EXPECT_EQ(First.Seen.size(), 1u) << C.Name;
        EXPECT_EQ(static_cast<int>(Changer.Seen.size()), C.ExpectedSelf) << C.Name;
        EXPECT_EQ(static_cast<int>(Later.Seen.size()), C.ExpectedLater) << C.Name;
        EXPECT_EQ(static_cast<int>(Added.Seen.size()), C.ExpectedAdded) << C.Name;
        // All four are removed, including ones a case never registered. This relies on removal of
        // an absent listener being harmless.
        for (TObject* L : {static_cast<TObject*>(&First), static_cast<TObject*>(&Changer),
                           static_cast<TObject*>(&Later), static_cast<TObject*>(&Added)})
            RemoveListener(L);
    }
}

TEST_F(ObjNotify, AListenerThatRaisesDoesNotKeepTheMessageFromTheOthers)
{
    TRecordingListener A, Failing, C;
    // The raise leaves Failing's hook after the message has already been recorded in Seen.
    Failing.OnMessage = [](TObjMessage&) { throw std::runtime_error("listener failed"); };
    AddListener(&A);
    AddListener(&Failing);
    AddListener(&C);
    BroadcastObjMessage(OM_SObjNameChanged, nullptr, 0);
    EXPECT_EQ(A.Seen.size(), 1u);
    EXPECT_EQ(C.Seen.size(), 1u);
    // The second broadcast and the zero reported by GateReaders check that the raise left the hub
    // able to deliver again.
    BroadcastObjMessage(OM_SObjNameChanged, nullptr, 0);
    EXPECT_EQ(C.Seen.size(), 2u);
    EXPECT_EQ(GateReaders(), 0);
    RemoveListener(&A);
    RemoveListener(&Failing);
    RemoveListener(&C);
}

TEST_F(ObjNotify, NothingIsBroadcastOnceTheObjectSystemClosedOrWithoutDataModule)
{
    TRecordingListener A;
    AddListener(&A);
    // While ObjSystemClosed is true, the broadcast is dropped.
    ObjSystemClosed = true;
    BroadcastObjMessage(OM_DataChanged, nullptr, 0);
    ObjSystemClosed = false;
    EXPECT_TRUE(A.Seen.empty());
    RemoveListener(&A);

    TImagedata* Data = Imagedata;
    // With no data module, AddListener has nowhere to store A. After Imagedata is put back, the
    // list is still empty, so no RemoveListener is needed.
    Imagedata = nullptr;
    AddListener(&A);
    BroadcastObjMessage(OM_DataChanged, nullptr, 0);
    Imagedata = Data;
    EXPECT_TRUE(A.Seen.empty());
    EXPECT_TRUE(Imagedata->Listeners.empty());
}

TEST_F(ObjNotify, AnObjectBeingDestroyedIsAnnouncedButNothingElseAboutItIsDelivered)
{
    TRecordingListener A;
    auto* Obj = New<TTarnObject>();
    // On the deletion notice, the hook broadcasts a change for the dying object. The test expects
    // only the deletion notice itself to arrive.
    A.OnMessage = [Obj](TObjMessage& M) {
        if (M.Msg == OM_SobjToBeDeleted)
            BroadcastObjMessage(OM_DataChanged, Obj, 0);
    };
    AddListener(&A);
    Obj->Free();
    ASSERT_EQ(A.Seen.size(), 1u);
    EXPECT_EQ(A.Seen[0].Msg, OM_SobjToBeDeleted);
    EXPECT_EQ(A.Seen[0].Obj, Obj);
    RemoveListener(&A);
}

TEST_F(ObjNotify, WithoutNotifyWindowChangesAndDeferredCallsGoNowhere)
{
    // Both the window and the service are removed, so posts have nowhere to go.
    CloseNotifyWindow();
    SetObjectNotifyService(nullptr);
    TRecordingListener A;
    AddListener(&A);
    auto* Obj = New<TDeferredObject>();
    Obj->NotifyStatusChanged();
    // Both deferred-call forms report failure by returning false, and the status change reaches no
    // one.
    EXPECT_FALSE(Obj->PostDeferredCall(1, 2));
    EXPECT_FALSE(Obj->PostDeferredCallLong(3, 0));
    EXPECT_TRUE(A.Seen.empty());

    // Reopening the window restores delivery of changes and the posting of deferred calls.
    OpenNotifyWindow();
    Obj->NotifyStatusChanged();
    EXPECT_EQ(A.Count(OM_SobjStatusChanged), 1);
    EXPECT_TRUE(Obj->PostDeferredCall(1, 2));
    // The deferred call waits in the window's queue until messages are processed.
    Application->ProcessMessages();
    EXPECT_EQ(Obj->Calls.size(), 1u);
    RemoveListener(&A);
    Obj->Free();
}

// A notify window only hands object messages to the hub: on the window's own thread the hub
// does that itself, and a change reaches the listeners without the window's procedure.
TEST_F(ObjNotify, OnTheWindowsThreadAChangeReachesTheListenersWithoutPassingThroughTheWindow)
{
    int WindowGot = 0;
    // The procedure counts every message that IsNotifyWindowMessage accepts, then passes the
    // message on to the default handler.
    HWND Wnd = AllocateHWnd([&](TMessage& M) {
        WindowGot += IsNotifyWindowMessage(M.Msg);
        DefaultUtilWindowProc(Wnd, M);
    });
    // This makes Wnd, created on the test's own thread, the notify window.
    SetNotifyWindow(Wnd);
    TRecordingListener A;
    AddListener(&A);
    auto* Obj = New<TTarnObject>();
    Obj->NotifyStatusChanged();
    Obj->NotifyFieldChanged(FK_Word, 3, false);
    // Both notices arrive in order with their parameters, even though WindowGot stays 0 below.
    EXPECT_EQ(A.Seen, (std::vector<TSeenMessage>{{OM_SobjStatusChanged, Obj, 0, 0}, {OM_DataChanged, Obj, FK_Word, 0}}));
    EXPECT_EQ(WindowGot, 0);
    RemoveListener(&A);
    // The fixture's window is put back before Wnd is destroyed.
    OpenNotifyWindow();
    DeallocateHWnd(Wnd);
    Obj->Free();
}

TEST_F(ObjNotify, DeferredCallsReachTheirObjectOnTheMainThreadWithCodeAndValue)
{
    auto* Obj = New<TDeferredObject>();
    // The short form keeps only the low 16 bits of Value, read as signed: 0x12345 arrives as
    // 0x2345, and -7 arrives as -7.
    EXPECT_TRUE(Obj->PostDeferredCall(3, 0x12345));
    EXPECT_TRUE(Obj->PostDeferredCall(0xFFFF, -7));
    // The long form arrives with code 0xFFFF and the full 32-bit value, here 0x123456.
    EXPECT_TRUE(Obj->PostDeferredCallLong(0x123456, 0));
    // Posting only queues the calls, so none has run yet.
    EXPECT_TRUE(Obj->Calls.empty());
    Application->ProcessMessages();
    const std::vector<std::pair<uint16_t, int32_t>> Expected = {{3, 0x2345}, {0xFFFF, -7}, {0xFFFF, 0x123456}};
    EXPECT_EQ(Obj->Calls, Expected);
    Obj->Free();
}

TEST_F(ObjNotify, ADeferredCallThatRaisesIsDroppedAndOneForAFreedObjectIsNotMade)
{
    auto* Failing = New<TDeferredObject>();
    Failing->Fail = true;
    auto* Gone = New<TDeferredObject>();
    // Failing will raise when its call is made. Gone is freed while its call is still queued.
    Failing->PostDeferredCall(1, 1);
    Gone->PostDeferredCall(2, 2);
    Gone->Free();
    Application->ProcessMessages();
    // The raising call was made once, and processing went on past it.
    EXPECT_EQ(Failing->Calls.size(), 1u);
    Failing->Free();
}

TEST_F(ObjNotify, ADataChangeHandlesThePendingWindowMessagesWhenAsked)
{
    auto* Obj = New<TDeferredObject>();
    for (const bool Process : {false, true}) {
        SCOPED_TRACE(Process);
        Obj->Calls.clear();
        Obj->PostDeferredCall(1, 2);
        // With Process true, the change first handles pending window messages, so the queued call
        // runs inside it. With false, the call stays queued.
        Obj->NotifyDataChanged(Process, FK_Undefined, 0);
        EXPECT_EQ(Obj->Calls.size(), Process ? 1u : 0u);
        // The queue is drained so that the next pass starts with no pending call.
        Application->ProcessMessages();
    }
    Obj->Free();
}

TEST_F(ObjNotify, AChangeMadeOnAnotherThreadReachesTheListenersOnTheMainThread)
{
    TRecordingListener A;
    std::thread::id ListenerThread;
    A.OnMessage = [&](TObjMessage&) { ListenerThread = std::this_thread::get_id(); };
    AddListener(&A);
    auto* Obj = New<TTarnObject>();
    // The message is sent or posted from the worker. It is delivered while OnWorkerThread serves
    // the main thread's messages.
    OnWorkerThread([Obj] { PostOrSendObjMessage(OM_DataChanged, Obj, FK_Word, 0); });
    ASSERT_EQ(A.Seen.size(), 1u);
    EXPECT_EQ(A.Seen[0], (TSeenMessage{OM_DataChanged, Obj, FK_Word, 0}));
    // The listener ran on the main thread, not on the worker.
    EXPECT_TRUE(ListenerThread == std::this_thread::get_id());
    RemoveListener(&A);
    Obj->Free();
}

TEST_F(ObjNotify, AnInsertPostedFromAnotherThreadIsDeliveredOnlyWhileItsObjectExists)
{
    TRecordingListener A;
    AddListener(&A);
    auto* Root = New<TTarnObject>();
    // Root needs a sub-object collection before it can take children.
    Root->EnsureSubObjects();
    auto* Kept = New<TTarnObject>();
    auto* Dropped = New<TTarnObject>();
    Root->AddSubObject(Kept, false);
    Root->AddSubObject(Dropped, false);
    OnWorkerThread([&] {
        // WParam carries Root, the new owner of the inserted object.
        PostOrSendObjMessage(OM_IamInserted, Kept, reinterpret_cast<intptr_t>(Root), 0);
        PostOrSendObjMessage(OM_IamInserted, Dropped, reinterpret_cast<intptr_t>(Root), 0);
    });
    // Nothing has arrived yet after the worker ended, so the inserts were queued rather than sent.
    EXPECT_TRUE(A.Seen.empty());
    // Dropped is deleted while its insert is still queued. Only Kept's insert is expected once the
    // queue is processed.
    Root->DeleteChild(Dropped, false);
    Application->ProcessMessages();
    ASSERT_EQ(A.Seen.size(), 1u);
    EXPECT_EQ(A.Seen[0], (TSeenMessage{OM_IamInserted, Kept, reinterpret_cast<uintptr_t>(Root), 0}));
    RemoveListener(&A);
    Root->Free();
}

TEST_F(ObjNotify, TheOldSubObjectCollectionIsReleasedAfterTheBroadcast)
{
    TRecordingListener A;
    bool OldKeptDuringBroadcast = false;
    auto* Obj = New<TTarnObject>();
    // The hook checks whether the replaced collection is still kept while the OM_SobjSubsdirty
    // broadcast is running.
    A.OnMessage = [&](TObjMessage& M) {
        if (M.Msg == OM_SobjSubsdirty)
            OldKeptDuringBroadcast = Obj->OldSubObjects() != nullptr;
    };
    Obj->EnsureSubObjects();
    AddListener(&A);
    // Replacing the collection broadcasts OM_SobjSubsdirty once, and afterwards the old collection
    // is released.
    Obj->SetSubObjects(New<TSCollection>(4, 4));
    EXPECT_EQ(A.Count(OM_SobjSubsdirty), 1);
    EXPECT_TRUE(OldKeptDuringBroadcast);
    EXPECT_EQ(Obj->OldSubObjects(), nullptr);
    RemoveListener(&A);
    Obj->Free();
}

// A child that the new collection holds too stays the object's child; only those left
// behind in the old collection lose their owner.
TEST_F(ObjNotify, ReleasingTheOldCollectionLeavesTheChildrenItKeptWithTheirOwner)
{
    auto* Obj = New<TTarnObject>();
    Obj->EnsureSubObjects();
    auto* LeftBehind = New<TTarnObject>();
    auto* Kept = New<TTarnObject>();
    Obj->AddSubObject(LeftBehind, false);
    Obj->AddSubObject(Kept, false);
    auto* Replacement = New<TSCollection>(4, 4);
    // Kept sits in both the old and the new collection. LeftBehind is only in the old one.
    Replacement->Insert(Kept);
    Obj->SetSubObjects(Replacement);
    EXPECT_EQ(Obj->OldSubObjects(), nullptr);
    EXPECT_EQ(Kept->Owner(), Obj);
    EXPECT_EQ(Obj->GetSubObject(0), Kept);
    // LeftBehind has no owner left, so the test must free it itself.
    EXPECT_EQ(LeftBehind->Owner(), nullptr);
    LeftBehind->Free();
    Obj->Free();
}

TEST_F(ObjNotify, HandleObjMessageMarksBroadcastsHandledAndLeavesOtherNumbersAlone)
{
    struct Case {
        uint32_t Msg;
        bool Passed;
    };
    // Deferred calls count as notify-window messages even though they are not treated as
    // broadcasts here. OM_Tick, OM_NewObject and OM_Last + 1 count as neither.
    const Case Cases[] = {{OM_First, true},          {OM_Last, true},         {OM_BeginUpdate, true},
                          {OM_DeferredCall, true},   {OM_Tick, false},        {OM_NewObject, false},
                          {OM_DeferredCallLong, true}, {OM_Last + 1, false}};
    for (const Case& C : Cases) {
        EXPECT_EQ(IsNotifyWindowMessage(C.Msg), C.Passed) << std::hex << C.Msg;
        // Deferred calls are only checked as window messages; they are not passed to
        // HandleObjMessage.
        if (C.Msg == OM_DeferredCall || C.Msg == OM_DeferredCallLong)
            continue;
        TMessage M;
        M.Msg = C.Msg;
        HandleObjMessage(M);
        // A handled message has its number zeroed and its result set to 1. Other numbers come back
        // unchanged with result 0.
        EXPECT_EQ(M.Msg, C.Passed ? 0u : C.Msg) << std::hex << C.Msg;
        EXPECT_EQ(M.Result, C.Passed ? 1 : 0) << std::hex << C.Msg;
    }
}

TEST_F(ObjNotify, FieldAndObjectListenersRegisterOnlyForAnObjectOrWhenForced)
{
    TRecordingListener A;
    auto* Obj = New<TTarnObject>();
    // Without an object and without the force flag, neither call registers anything in the hub.
    AddFieldListener(nullptr, &A, FK_Text, 0, false);
    AddObjectListener(nullptr, &A);
    EXPECT_TRUE(Imagedata->Listeners.empty());
    // The force flag registers A even without an object.
    AddFieldListener(nullptr, &A, FK_Text, 0, true);
    EXPECT_EQ(Imagedata->Listeners.size(), 1u);
    RemoveFieldListener(Obj, &A, FK_Text, 0);
    AddObjectListener(Obj, &A);
    // The test expects a single hub entry here, and none after RemoveObjectListener.
    EXPECT_EQ(Imagedata->Listeners.size(), 1u);
    RemoveObjectListener(Obj, &A);
    EXPECT_TRUE(Imagedata->Listeners.empty());
    Obj->Free();
}
