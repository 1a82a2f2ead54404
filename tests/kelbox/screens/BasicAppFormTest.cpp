// The base of the main window: object messages reach the notification hub and nothing
// else, and the status timer delivers only what is pending while the program runs.
#include "kelbox/screens/BasicAppForm.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Timer.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/StatusThread.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"
#include "tests/support/MessagePump.h"

namespace {

// The base form with its own message handling watched: every message the form itself
// handles passes its Dispatch.
class TProbeForm : public TBasicTarnAppForm {
    TARN_CLASS(TProbeForm, TBasicTarnAppForm)
public:
    using TBasicTarnAppForm::TBasicTarnAppForm;
    // Messages at WM_APP or above that reached the form's own Dispatch, in arrival order.
    std::vector<uint32_t> Handled;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg >= WM_APP)
            Handled.push_back(Message.Msg);
        inherited::Dispatch(Message);
    }
};

// Records the broadcast object messages it hears and passes every other message on.
class THubListener : public TObject {
public:
    std::vector<uint32_t> Heard;
    void Dispatch(TMessage& Message) override
    {
        if (IsBroadcastObjMessage(Message.Msg))
            Heard.push_back(Message.Msg);
        else
            TObject::Dispatch(Message);
    }
};

// Counts the status-dirty deliveries it receives.
class TStatusListener : public TObject {
public:
    int Deliveries = 0;
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_StatusDirty)
            ++Deliveries;
        else
            TObject::Dispatch(Message);
    }
};

// An object that counts the deferred calls that reach it.
class TDeferredTarget : public TTarnObject {
    TARN_CLASS(TDeferredTarget, TTarnObject)
public:
    std::vector<uint32_t> Calls;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_DeferredCall || Message.Msg == OM_DeferredCallLong)
            Calls.push_back(Message.Msg);
        inherited::Dispatch(Message);
    }
};

// Each test gets a fresh form, created after the image data, with the hub listener added. TearDown
// undoes these steps in reverse and clears the notify window the form set.
class BasicAppForm : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirty();
        // Flags a previous test may have left set, such as AppClosing after a form is freed, are
        // reset before the form is built.
        ObjSystemClosed = false;
        AppClosing = false;
        New<TImagedata>(nullptr);
        Form = New<TProbeForm>(nullptr);
        AddListener(&Listener);
    }

    void TearDown() override
    {
        RemoveListener(&Listener);
        // Form is null when the test has already freed it.
        if (Form)
            Form->Free();
        FreeObject(Imagedata);
        AppClosing = false;
        SetNotifyWindow(nullptr);
    }

    // SendMessageA runs the window procedure before it returns, so the result and any side effects
    // are visible at once.
    LRESULT Send(uint32_t Msg, WPARAM WParam, LPARAM LParam)
    {
        return SendMessageA(Form->Handle(), Msg, WParam, LParam);
    }

    TProbeForm* Form = nullptr;
    THubListener Listener;
};

}

// Building the form makes it the window for object messages, turns on timer delivery, creates the
// status list and starts the status timer with an interval of 100.
TEST_F(BasicAppForm, ConstructionMakesTheFormTheTargetOfObjectMessagesAndStartsTheTimer)
{
    EXPECT_EQ(NotifyWnd, Form->Handle());
    EXPECT_TRUE(TimerDelivery);
    EXPECT_NE(TheStatusList, nullptr);
    EXPECT_TRUE(Form->StatusTimer->Enabled());
    EXPECT_EQ(Form->StatusTimer->Interval(), 100u);
    EXPECT_EQ(Form->Caption(), "BasicTarnAppForm");
    EXPECT_EQ(Form->ClientWidth(), 643);
    EXPECT_EQ(Form->ClientHeight(), 341);
}

// Each of the 99 numbers from OM_First to OM_Last, sent with an object as LParam, is answered with
// 1 and heard by the hub in order. The form's Dispatch sees none of them.
TEST_F(BasicAppForm, EveryBroadcastNumberGoesToTheHubOnly)
{
    TTarnObject* Obj = New<TTarnObject>();
    for (uint32_t Msg = OM_First; Msg <= OM_Last; ++Msg)
        EXPECT_EQ(Send(Msg, 0, reinterpret_cast<LPARAM>(Obj)), 1) << std::hex << Msg;
    ASSERT_EQ(Listener.Heard.size(), 99u);
    EXPECT_EQ(Listener.Heard.front(), OM_First);
    EXPECT_EQ(Listener.Heard.back(), OM_Last);
    EXPECT_TRUE(Form->Handled.empty());
    FreeObject(Obj);
}

// These numbers, OM_Tick among them, fall outside the broadcast range, so they reach the form's
// Dispatch in the order sent and the hub hears none of them.
TEST_F(BasicAppForm, NumbersBesideTheObjectMessagesGoToTheFormItself)
{
    TTarnObject* Obj = New<TTarnObject>();
    const uint32_t Numbers[] = {0x84B0, 0x8514, 0x8450, 0x8452, 0x8453, 0x8455, OM_Tick};
    for (uint32_t Msg : Numbers)
        Send(Msg, 0, reinterpret_cast<LPARAM>(Obj));
    EXPECT_TRUE(Listener.Heard.empty());
    EXPECT_EQ(Form->Handled, std::vector<uint32_t>(std::begin(Numbers), std::end(Numbers)));
    FreeObject(Obj);
}

// Deferred calls are posted rather than sent, so the test pumps messages until both arrive. They
// reach the target in posting order, and neither the form's Dispatch nor the hub records them.
TEST_F(BasicAppForm, DeferredCallsReachTheirObjectThroughTheForm)
{
    auto* Target = New<TDeferredTarget>();
    ASSERT_TRUE(Target->PostDeferredCall(7, 1));
    ASSERT_TRUE(Target->PostDeferredCallLong(70000, 0));
    EXPECT_TRUE(PumpUntil([&] { return Target->Calls.size() == 2; }));
    EXPECT_EQ(Target->Calls, (std::vector<uint32_t>{OM_DeferredCall, OM_DeferredCallLong}));
    EXPECT_TRUE(Form->Handled.empty());
    EXPECT_TRUE(Listener.Heard.empty());
    FreeObject(Target);
}

// Only the case with the pending flag set and the program not closing delivers one status change.
// Closing, or no pending flag, delivers nothing.
TEST_F(BasicAppForm, StatusTimerDeliversOnlyWhenPendingAndNotClosing)
{
    // The tests set the pending flag themselves: the status thread must not copy it.
    TheStatusList->Thread()->Terminate();
    TheStatusList->Signal();
    TheStatusList->Thread()->WaitFor();

    struct Case {
        bool Pending;
        bool Closing;
        int Delivered;
    };
    const Case Cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}, {false, true, 0}};
    auto* Obj = New<TRealTime>();
    TStatusListener Subscriber;
    TheStatusList->Subscribe(Obj, &Subscriber, 0, 0x10);
    for (const Case& C : Cases) {
        Subscriber.Deliveries = 0;
        // Each round adds a fresh change, so a delivery in this case has something to carry.
        Obj->AddDataChanges(0x10);
        StatusPending = C.Pending;
        AppClosing = C.Closing;
        Form->StatusTimerTimer(Form->StatusTimer);
        EXPECT_EQ(Subscriber.Deliveries, C.Delivered) << C.Pending << C.Closing;
        // Closing is turned off and a delivery is run after each case, so the next case starts
        // without the change this one left.
        AppClosing = false;
        TheStatusList->Deliver();
    }
    TheStatusList->Unsubscribe(&Subscriber, false);
    FreeObject(Obj);
    // A fresh list with a running thread for the tests that follow.
    FreeStatusList();
    CreateStatusList();
}

// Freeing the form sets AppClosing and clears NotifyWnd. After that, even a pending change is not
// delivered.
TEST_F(BasicAppForm, DestructionStopsTheDeliveryAndForgetsTheWindow)
{
    auto* Obj = New<TRealTime>();
    TStatusListener Subscriber;
    TheStatusList->Subscribe(Obj, &Subscriber, 0, 0x01);
    Form->Free();
    Form = nullptr;

    EXPECT_TRUE(AppClosing);
    EXPECT_EQ(NotifyWnd, nullptr);
    Obj->AddDataChanges(0x01);
    StatusPending = true;
    DeliverPendingStatus();
    EXPECT_EQ(Subscriber.Deliveries, 0);

    // Turns the closing flag back off for later tests before the subscription is removed.
    AppClosing = false;
    TheStatusList->Unsubscribe(&Subscriber, false);
    FreeObject(Obj);
}
