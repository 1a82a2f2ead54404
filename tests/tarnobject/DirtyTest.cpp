/*
 * Tests the status list that gathers the status and data change bits of TRealTime objects and
 * sends them to subscribed listeners as OM_StatusDirty messages, with the status bits in WParam
 * and the data bits in LParam. Each listener and object pair has one subscription, whose status
 * mask and data mask filter what is sent. Changes collect until Deliver, DeliverToListener, the
 * status timer or the status thread passes them on. TStatusListener records each message and can
 * run OnDelivery to unsubscribe, free an object or throw in the middle of a pass. Further tests
 * cover writing change records to a stream, cloning, and freeing and re-creating the list.
 */
#include "tarnobject/Dirty.h"

#include <cstring>

#include "platform/SyncObjects.h"
#include "platform/Thread.h"
#include "platform/core/Component.h"
#include "platform/core/Streams.h"
#include "tarnobject/StatusThread.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {
// A control that subscribes to objects: records every OM_StatusDirty it is given.
class TStatusListener : public TObject {
public:
    // One recorded message: its status bits, its data bits and the object it names; the defaulted
    // == lets a test compare whole records.
    struct TDelivery {
        uint32_t Status;
        uint32_t Data;
        TTarnObject* Obj;
        friend bool operator==(const TDelivery&, const TDelivery&) = default;
    };
    std::vector<TDelivery> Deliveries;
    // Runs after the message is recorded, so a test can act in the middle of a delivery pass.
    std::function<void()> OnDelivery;

    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_StatusDirty) {
            // OM_StatusDirty arrives as a TObjMessage, which carries the object alongside WParam
            // and LParam.
            auto& M = static_cast<TObjMessage&>(Message);
            Deliveries.push_back({static_cast<uint32_t>(M.WParam), static_cast<uint32_t>(M.LParam), M.Obj});
            if (OnDelivery)
                OnDelivery();
            return;
        }
        // Every other message goes to the base class, so normal dispatch is kept.
        TObject::Dispatch(Message);
    }
};

class StatusList : public StatusListFixture {
protected:
    TRealTime* NewRealTime(uint32_t Flags = 0)
    {
        auto* Obj = New<TRealTime>();
        // The starting flags are set before any subscription exists, so only the change a case
        // makes afterwards is compared.
        Obj->StatusFlags = Flags;
        return Obj;
    }
};
}

TEST_F(StatusList, OnlyTheStatusBitsThatReallyChangedAreReported)
{
    struct Case {
        const char* Name;
        uint32_t Flags;
        std::function<void(TRealTime*)> Change;
        uint32_t Reported;
        uint32_t FlagsAfter;
    };
    // Reported is the set of bits that differ before and after: 0x04 to 0x05 reports 0x01, and
    // assigning 0x0F over 0xF0 reports 0xFF. Bit number 40 lies outside the 32 bits and changes
    // nothing.
    const Case Cases[] = {
        {"set $05 over $04", 0x04, [](TRealTime* R) { R->SetStatus(0x05, true); }, 0x01, 0x05},
        {"assign $0F over $F0", 0xF0, [](TRealTime* R) { R->AssignStatus(0x0F); }, 0xFF, 0x0F},
        {"clear $0C of $0F", 0x0F, [](TRealTime* R) { R->SetStatus(0x0C, false); }, 0x0C, 0x03},
        {"set bit 3", 0x00, [](TRealTime* R) { R->SetStatusBit(3, true); }, 0x08, 0x08},
        {"set a bit already set", 0x01, [](TRealTime* R) { R->SetStatus(0x01, true); }, 0, 0x01},
        {"bit 40 does not exist", 0x00, [](TRealTime* R) { R->SetStatusBit(40, true); }, 0, 0},
        {"field write sets", 0x00,
         [](TRealTime* R) {
             const uint32_t Bits = 0x30;
             // Writing the status field with 1 sets the given bits and with 0 clears them:
             // clearing 0x30 from 0x31 leaves 0x01 and reports 0x30.
             R->SetFieldValue(FK_Status, 1, &Bits, false);
         },
         0x30, 0x30},
        {"field write clears", 0x31,
         [](TRealTime* R) {
             const uint32_t Bits = 0x30;
             R->SetFieldValue(FK_Status, 0, &Bits, false);
         },
         0x30, 0x01},
    };
    for (const Case& C : Cases) {
        TStatusListener L;
        TRealTime* Obj = NewRealTime(C.Flags);
        // The subscription takes all status bits and no data bits, so the delivered data is 0 in
        // every case.
        TheStatusList->Subscribe(Obj, &L, 0xFFFFFFFF, 0);
        C.Change(Obj);
        TheStatusList->Deliver();
        EXPECT_EQ(Obj->StatusFlags, C.FlagsAfter) << C.Name;
        if (C.Reported == 0) {
            EXPECT_TRUE(L.Deliveries.empty()) << C.Name;
        } else {
            ASSERT_EQ(L.Deliveries.size(), 1u) << C.Name;
            EXPECT_EQ(L.Deliveries[0], (TStatusListener::TDelivery{C.Reported, 0, Obj})) << C.Name;
            // A reported change also marks the object as modified.
            EXPECT_TRUE(Obj->Flags() & OF_Modified) << C.Name;
        }
        // Passing false drops anything still pending instead of delivering it first.
        TheStatusList->Unsubscribe(&L, false);
        Obj->Free();
    }
}

TEST_F(StatusList, ChangesOutsideTheMasksAreDroppedAndRepeatedChangesBatched)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 0x02, 0x10);
    Obj->SetStatus(0x01, true);
    Obj->AddDataChanges(0x01);
    // A status bit outside 0x02 and a data bit outside 0x10 are not even queued.
    EXPECT_FALSE(TheStatusList->ChangesPending());
    TheStatusList->Deliver();
    EXPECT_TRUE(L.Deliveries.empty());

    Obj->SetStatus(0x02, true);
    // Setting and then clearing the same bit still reports it, because each change adds to the
    // pending change bits.
    Obj->SetStatus(0x02, false);
    Obj->AddDataChanges(0x10);
    // Only the 0x10 part of 0x30 passes the mask, and it is already pending, so one message
    // carries 0x10.
    Obj->AddDataChanges(0x30);
    EXPECT_TRUE(TheStatusList->ChangesPending());
    TheStatusList->Deliver();
    // The second pass finds nothing left, so all the changes arrive as a single message.
    TheStatusList->Deliver();
    ASSERT_EQ(L.Deliveries.size(), 1u);
    EXPECT_EQ(L.Deliveries[0], (TStatusListener::TDelivery{0x02, 0x10, Obj}));
    EXPECT_FALSE(TheStatusList->ChangesPending());
    TheStatusList->Unsubscribe(&L, false);
    Obj->Free();
}

TEST_F(StatusList, SubscribingAgainWidensTheOneSubscriptionOfThePair)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TStatusDirty* First = TheStatusList->Subscribe(Obj, &L, 0x01, 0);
    TStatusDirty* Second = TheStatusList->Subscribe(Obj, &L, 0x02, 0x04);
    // The same object and listener keep one entry, and the masks are ORed: 0x01 | 0x02 = 0x03 and
    // 0 | 0x04 = 0x04.
    EXPECT_EQ(First, Second);
    EXPECT_EQ(First->StatusMask, 0x03u);
    EXPECT_EQ(First->DataMask, 0x04u);
    EXPECT_EQ(TheStatusList->Count(), 1);
    // A missing object, a missing listener or two empty masks add nothing and return null.
    EXPECT_EQ(TheStatusList->Subscribe(nullptr, &L, 1, 1), nullptr);
    EXPECT_EQ(TheStatusList->Subscribe(Obj, nullptr, 1, 1), nullptr);
    EXPECT_EQ(TheStatusList->Subscribe(Obj, &L, 0, 0), nullptr);
    EXPECT_EQ(TheStatusList->Count(), 1);

    // Unlike Subscribe, these replace the mask instead of widening it, so the result is 0x40, not
    // 0x44.
    SetDataInterest(&L, Obj, 0x40);
    SetStatusInterest(&L, Obj, 0x80);
    EXPECT_EQ(First->DataMask, 0x40u);
    EXPECT_EQ(First->StatusMask, 0x80u);
    TheStatusList->Unsubscribe(&L, false);
    EXPECT_EQ(TheStatusList->Count(), 0);
    Obj->Free();
}

TEST_F(StatusList, AStatusChangeNoticeAlsoSetsDataBit31)
{
    TStatusListener L;
    TRecordingListener Hub;
    AddListener(&Hub);
    TRealTime* Obj = NewRealTime();
    // StatusChanged queues data bit 31 (0x80000000) for this data mask and also sends
    // OM_SobjStatusChanged once to listeners added with AddListener.
    TheStatusList->Subscribe(Obj, &L, 0, DataStatusChanged);
    Obj->StatusChanged();
    TheStatusList->Deliver();
    ASSERT_EQ(L.Deliveries.size(), 1u);
    EXPECT_EQ(L.Deliveries[0].Data, 0x80000000u);
    EXPECT_EQ(Hub.Count(OM_SobjStatusChanged), 1);
    RemoveListener(&Hub);
    TheStatusList->Unsubscribe(&L, false);
    Obj->Free();
}

TEST_F(StatusList, FreeingARealTimeObjectRemovesItsSubscriptions)
{
    TStatusListener L1, L2;
    TRealTime* Gone = NewRealTime();
    TRealTime* Kept = NewRealTime();
    TheStatusList->Subscribe(Gone, &L1, 1, 0);
    TheStatusList->Subscribe(Gone, &L2, 1, 0);
    TheStatusList->Subscribe(Kept, &L1, 1, 0);
    Gone->SetStatus(1, true);
    // Freeing the object removes both of its subscriptions and its pending change, so neither
    // listener hears of it and only Kept's entry remains.
    Gone->Free();
    EXPECT_EQ(TheStatusList->Count(), 1);
    EXPECT_EQ(TheStatusList->FindListener(&L2), nullptr);
    TheStatusList->Deliver();
    EXPECT_TRUE(L1.Deliveries.empty());
    EXPECT_TRUE(L2.Deliveries.empty());
    TheStatusList->Unsubscribe(&L1, false);
    Kept->Free();
}

TEST_F(StatusList, ListenersMayUnsubscribeOrFreeObjectsWhileTheyAreBeingDelivered)
{
    struct Case {
        const char* Name;
        bool FreeObject;
    };
    for (const Case C : {Case{"unsubscribes", false}, Case{"frees the watched object", true}}) {
        TStatusListener Changer, Other;
        TRealTime* A = NewRealTime();
        TRealTime* B = NewRealTime();
        TRealTime* Watched = NewRealTime();
        TheStatusList->Subscribe(A, &Other, 1, 0);
        TheStatusList->Subscribe(Watched, &Changer, 1, 0);
        TheStatusList->Subscribe(Watched, &Other, 1, 0);
        TheStatusList->Subscribe(B, &Other, 1, 0);
        // This runs while Changer's message for Watched is being delivered, so the list changes in
        // the middle of a pass that still has Watched/Other and B/Other to visit.
        Changer.OnDelivery = [&] {
            if (C.FreeObject)
                FreeAndNil(Watched);
            else
                TheStatusList->Unsubscribe(&Changer, false);
        };
        for (TRealTime* R : {A, B, Watched})
            R->SetStatus(1, true);
        TheStatusList->Deliver();
        EXPECT_EQ(Changer.Deliveries.size(), 1u) << C.Name;
        // Other's subscription to the freed object went with it.
        EXPECT_EQ(Other.Deliveries.size(), C.FreeObject ? 2u : 3u) << C.Name;
        // A second pass delivers nothing new, because the first pass used up every change even
        // though the list changed under it.
        TheStatusList->Deliver();
        EXPECT_EQ(Other.Deliveries.size(), C.FreeObject ? 2u : 3u) << C.Name;
        TheStatusList->Unsubscribe(&Changer, false);
        TheStatusList->Unsubscribe(&Other, false);
        A->Free();
        B->Free();
        FreeObject(Watched);
    }
}

TEST_F(StatusList, APassThatStopsEarlyLeavesTheRestPending)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 1, 0);
    Obj->SetStatus(1, true);

    // While AppClosing is set, a pass delivers nothing and keeps the change pending.
    AppClosing = true;
    TheStatusList->Deliver();
    EXPECT_TRUE(L.Deliveries.empty());
    EXPECT_TRUE(TheStatusList->ChangesPending());
    AppClosing = false;

    // A pass made while the list is locked also delivers nothing; only the pass after Unlock does.
    TheStatusList->Lock();
    TheStatusList->Deliver();
    TheStatusList->Unlock();
    EXPECT_TRUE(L.Deliveries.empty());
    EXPECT_TRUE(TheStatusList->ChangesPending());

    TheStatusList->Deliver();
    EXPECT_EQ(L.Deliveries.size(), 1u);
    EXPECT_FALSE(TheStatusList->ChangesPending());
    TheStatusList->Unsubscribe(&L, false);
    Obj->Free();
}

TEST_F(StatusList, AListenerThatRaisesLosesOnlyItsOwnDelivery)
{
    TStatusListener Failing, Other;
    // The exception is thrown after the message is recorded, so Failing still counts one delivery
    // and Other still gets its own.
    Failing.OnDelivery = [] { throw Exception("listener failed"); };
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &Failing, 1, 0);
    TheStatusList->Subscribe(Obj, &Other, 1, 0);
    Obj->SetStatus(1, true);
    TheStatusList->Deliver();
    EXPECT_EQ(Failing.Deliveries.size(), 1u);
    EXPECT_EQ(Other.Deliveries.size(), 1u);
    // The pass leaves no reader count behind, even though an exception ended one delivery.
    EXPECT_EQ(GateReaders(), 0);
    TheStatusList->Unsubscribe(&Failing, false);
    TheStatusList->Unsubscribe(&Other, false);
    Obj->Free();
}

TEST_F(StatusList, AListenerBeingDestroyedGetsNothingAndKeepsItsSubscription)
{
    struct TStatusComponent : TComponent {
        using TComponent::Destroying;
        using TComponent::TComponent;
        int Deliveries = 0;
        void Dispatch(TMessage& Message) override
        {
            if (Message.Msg == OM_StatusDirty)
                ++Deliveries;
            TComponent::Dispatch(Message);
        }
    };
    TStatusComponent Going(nullptr);
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &Going, 1, 0);
    // Puts the component into its destroying state before anything is delivered.
    Going.Destroying();
    Obj->SetStatus(1, true);
    TheStatusList->Deliver();
    EXPECT_EQ(Going.Deliveries, 0);
    // The subscription stays until Unsubscribe removes it.
    EXPECT_NE(TheStatusList->FindListener(&Going), nullptr) << "until it unsubscribes";
    TheStatusList->Unsubscribe(&Going, false);
    Obj->Free();
}

TEST_F(StatusList, RetargetMovesTheSubscriptionsOfAListener)
{
    TStatusListener L;
    TRealTime* Old = NewRealTime();
    TRealTime* Fresh = NewRealTime();
    auto* Plain = New<TTarnObject>();

    // Retargeting away from an object the listener never watched, here a plain TTarnObject, simply
    // adds a subscription to Old.
    TheStatusList->Retarget(&L, Plain, Old, 0x01, 0);
    ASSERT_NE(TheStatusList->Find(&L, Old), nullptr);
    // Moving to Fresh drops the entry for Old, and the new entry takes the masks passed here, 0x06
    // and 0x08, not the masks Old had.
    TheStatusList->Retarget(&L, Old, Fresh, 0x06, 0x08);
    EXPECT_EQ(TheStatusList->Find(&L, Old), nullptr);
    TStatusDirty* Moved = TheStatusList->Find(&L, Fresh);
    ASSERT_NE(Moved, nullptr);
    EXPECT_EQ(Moved->StatusMask, 0x06u);
    EXPECT_EQ(Moved->DataMask, 0x08u);
    Fresh->SetStatus(0x02, true);
    TheStatusList->Deliver();
    EXPECT_EQ(L.Deliveries.size(), 1u);

    // Retargeting onto a plain TTarnObject leaves the listener with no subscription at all.
    TheStatusList->Retarget(&L, Fresh, Plain, 1, 1);
    EXPECT_EQ(TheStatusList->FindListener(&L), nullptr);
    Old->Free();
    Fresh->Free();
    Plain->Free();
}

TEST_F(StatusList, UnsubscribingCanDeliverThePendingChangesFirst)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 0, 0xFF);
    Obj->AddDataChanges(0x05);
    // Passing true delivers the pending data 0x05 to this listener before its subscriptions are
    // removed.
    TheStatusList->Unsubscribe(&L, true);
    ASSERT_EQ(L.Deliveries.size(), 1u);
    EXPECT_EQ(L.Deliveries[0].Data, 0x05u);
    EXPECT_EQ(TheStatusList->Count(), 0);
    Obj->Free();
}

TEST_F(StatusList, DeliverToListenerDeliversOnlyThatListener)
{
    TStatusListener A, B;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &A, 1, 0);
    TheStatusList->Subscribe(Obj, &B, 1, 0);
    Obj->SetStatus(1, true);
    DeliverToListener(&A);
    EXPECT_EQ(A.Deliveries.size(), 1u);
    EXPECT_TRUE(B.Deliveries.empty());
    TheStatusList->Unsubscribe(&A, false);
    TheStatusList->Unsubscribe(&B, false);
    Obj->Free();
}

TEST_F(StatusList, TheStatusTimerDeliversWhilePendingAndNotClosing)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 1, 0);
    Obj->SetStatus(1, true);

    // The status thread's check sets StatusPending while changes wait, and DeliverPendingStatus
    // acts on it only when AppClosing is not set.
    TheStatusList->Thread()->CheckList();
    EXPECT_TRUE(StatusPending);
    AppClosing = true;
    DeliverPendingStatus();
    EXPECT_TRUE(L.Deliveries.empty());
    AppClosing = false;
    DeliverPendingStatus();
    EXPECT_EQ(L.Deliveries.size(), 1u);

    // With nothing left pending, the check clears the flag, and a later DeliverPendingStatus sends
    // nothing.
    TheStatusList->Thread()->CheckList();
    EXPECT_FALSE(StatusPending);
    DeliverPendingStatus();
    EXPECT_EQ(L.Deliveries.size(), 1u);
    TheStatusList->Unsubscribe(&L, false);
    Obj->Free();
}

TEST_F(StatusList, WithoutTimerDeliveryTheThreadDeliversOnTheMainThread)
{
    TStatusListener L;
    TEvent Delivered(true, false);
    std::thread::id DeliveryThread;
    L.OnDelivery = [&] {
        DeliveryThread = std::this_thread::get_id();
        Delivered.SetEvent();
    };
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 0, 0x03);
    // Without timer delivery, the status thread has the changes delivered on the main thread, so
    // the wait below must let the main thread run that delivery.
    TimerDelivery = false;
    Obj->AddDataChanges(0x01);
    Obj->AddDataChanges(0x02);
    EXPECT_EQ(WaitForServing(Delivered.Handle(), 10000), wrSignaled);
    TimerDelivery = true;
    ASSERT_FALSE(L.Deliveries.empty());
    EXPECT_TRUE(DeliveryThread == std::this_thread::get_id());
    // The two data changes may arrive in one message or in two, so only their union is checked.
    uint32_t All = 0;
    for (const auto& D : L.Deliveries)
        All |= D.Data;
    EXPECT_EQ(All, 0x03u);
    TheStatusList->Unsubscribe(&L, false);
    Obj->Free();
}

TEST_F(StatusList, PublishAndReportPassBitsOnWithoutOrWithTheObjectsOwnMasks)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 0xFF, 0xFF);
    // ReportChanges passes the given bits on directly and leaves the object's own StatusChanges
    // and DataChanges at 0.
    Obj->ReportChanges(0x01, 0x02);
    EXPECT_EQ(Obj->StatusChanges, 0u);
    EXPECT_EQ(Obj->DataChanges, 0u);
    TheStatusList->Deliver();
    ASSERT_EQ(L.Deliveries.size(), 1u);
    EXPECT_EQ(L.Deliveries[0], (TStatusListener::TDelivery{0x01, 0x02, Obj}));

    Obj->DataChanges = 0x40;
    // PublishChanges sends the data changes the object has gathered, 0x40 here, and clears them.
    Obj->PublishChanges();
    EXPECT_EQ(Obj->DataChanges, 0u);
    TheStatusList->Deliver();
    ASSERT_EQ(L.Deliveries.size(), 2u);
    EXPECT_EQ(L.Deliveries[1].Data, 0x40u);
    TheStatusList->Unsubscribe(&L, false);
    Obj->Free();
}

TEST_F(StatusList, FlushChangesWritesTheChangeRecordOfAModifiedObject)
{
    TRealTime* Obj = NewRealTime();
    Obj->SetUniqueId(7);
    Obj->SetStatus(0x05, true);
    Obj->AddDataChanges(0x80000001);
    auto* Stream = New<TMemoryStream>();
    {
        TSWriter Writer(Stream, FilerBufSize, 4, StreamVersion);
        Writer.SetKeepStream(true);
        const uint8_t Prefix[3] = {0xAA, 0xBB, 0xCC};
        Writer.Write(Prefix, 3);
        Obj->FlushChanges(Writer);
        Writer.Flush();
    }
    // After the 3-byte prefix come four little-endian 32-bit words. The first is 19, the stream
    // position where the record ends (3 + 16). Then come the unique id 7, the status 0x05 and the
    // data changes 0x80000001.
    const std::vector<uint8_t> Expected = {0xAA, 0xBB, 0xCC, 19, 0, 0, 0, 7, 0, 0, 0, 0x05, 0, 0, 0, 0x01, 0, 0, 0x80};
    ASSERT_EQ(Stream->Size(), static_cast<int64_t>(Expected.size()));
    std::vector<uint8_t> Bytes(Expected.size());
    std::memcpy(Bytes.data(), Stream->Memory(), Bytes.size());
    EXPECT_EQ(Bytes, Expected);
    // Flushing clears the modified flag and both sets of changes.
    EXPECT_FALSE(Obj->Flags() & OF_Modified);
    EXPECT_EQ(Obj->StatusChanges, 0u);
    EXPECT_EQ(Obj->DataChanges, 0u);
    Stream->Free();
    Obj->Free();
}

TEST_F(StatusList, FlushingARootWritesTheRecordsOfItsModifiedDescendants)
{
    auto* Root = New<TTarnObject>();
    Root->SetFreeStanding(true);
    Root->EnsureSubObjects();
    TTarnObject* Mid = Root->AddSubObject(New<TTarnObject>(), false);
    Mid->EnsureSubObjects();
    TRealTime* Quiet = NewRealTime();
    Quiet->SetUniqueId(8);
    TRealTime* Changed = NewRealTime();
    Changed->SetUniqueId(9);
    Mid->AddSubObject(Quiet, false);
    Mid->AddSubObject(Changed, false);
    Changed->SetStatus(0x02, true);
    // A change deep in the tree marks every ancestor, up to Root, as having a modified descendant.
    EXPECT_TRUE(Root->Flags() & OF_DescendantModified);

    auto Flushed = [Root] {
        auto* Stream = New<TMemoryStream>();
        {
            TSWriter Writer(Stream, FilerBufSize, 4, StreamVersion);
            Writer.SetKeepStream(true);
            Root->FlushChanges(Writer);
            Writer.Flush();
        }
        std::vector<uint8_t> Bytes(Stream->Memory(), Stream->Memory() + Stream->Size());
        Stream->Free();
        return Bytes;
    };
    // Only Changed's record is written: end position 16 with no prefix, id 9, status 0x02 and data
    // 0. Quiet was never modified and writes nothing.
    EXPECT_EQ(Flushed(), (std::vector<uint8_t>{16, 0, 0, 0, 9, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}));
    for (TTarnObject* Obj : {Root, Mid})
        EXPECT_FALSE(Obj->Flags() & OF_DescendantModified);
    EXPECT_FALSE(Changed->Flags() & OF_Modified);
    EXPECT_TRUE(Flushed().empty()) << "nothing is modified any more";
    Root->Free();
}

TEST_F(StatusList, TheStateTravelsWithTheFieldsOfAStreamWithoutNetworkFlag)
{
    TRealTime* Obj = NewRealTime(0x0A);
    Obj->DataChanges = 0x11;
    Obj->SetName("Port");
    // The clone carries the status flags, the pending data changes and the stored name.
    auto* Copy = static_cast<TRealTime*>(Obj->Clone());
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->StatusFlags, 0x0Au);
    EXPECT_EQ(Copy->DataChanges, 0x11u);
    EXPECT_EQ(Copy->GetStoredName(), "Port");
    Copy->Free();
    Obj->Free();
}

TEST_F(StatusList, FreeingTheListStopsItsThreadAlsoWhileItWaitsForTheMainThread)
{
    TStatusListener L;
    TRealTime* Obj = NewRealTime();
    TheStatusList->Subscribe(Obj, &L, 1, 0);
    TimerDelivery = false;
    Obj->SetStatus(1, true);
    // The list is freed while its thread holds a pending change for the main thread, and
    // TheStatusList is null afterwards.
    FreeStatusList();
    EXPECT_EQ(TheStatusList, nullptr);
    TimerDelivery = true;
    // A status change made while no list exists must not fail.
    Obj->SetStatus(2, true);
    Obj->Free();
    CreateStatusList();
    TStatuslist* Again = TheStatusList;
    // Creating again while a list exists keeps that same list, and the fresh list starts with no
    // subscriptions.
    CreateStatusList();
    EXPECT_EQ(TheStatusList, Again);
    EXPECT_EQ(TheStatusList->Count(), 0);
}
