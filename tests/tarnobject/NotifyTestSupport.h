// What the hub, status-list and listener-component tests share: an image data module and
// a notify window for the test's lifetime, the status list delivering when the test makes
// it, and a listener that records what it gets.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/RealTime.h"
#include "tarnobject/core/SConstants.h"

struct TSeenMessage {
    uint32_t Msg;
    TTarnObject* Obj;
    uintptr_t WParam;
    intptr_t LParam;
    friend bool operator==(const TSeenMessage&, const TSeenMessage&) = default;
};

class TRecordingListener : public TObject {
public:
    std::vector<TSeenMessage> Seen;
    // Runs after the message was recorded.
    std::function<void(TObjMessage&)> OnMessage;

    void Dispatch(TMessage& Message) override
    {
        if (IsBroadcastObjMessage(Message.Msg)) {
            auto& Obj = static_cast<TObjMessage&>(Message);
            Seen.push_back({Obj.Msg, Obj.Obj, Obj.WParam, Obj.LParam});
            if (OnMessage)
                OnMessage(Obj);
            return;
        }
        TObject::Dispatch(Message);
    }

    int Count(uint32_t Msg) const
    {
        int N = 0;
        for (const TSeenMessage& S : Seen)
            N += S.Msg == Msg;
        return N;
    }
};

class NotifyFixture : public testing::Test {
protected:
    void SetUp() override
    {
        InitTarnObject();
        ObjSystemClosed = false;
        New<TImagedata>(nullptr);
        OpenNotifyWindow();
    }
    void TearDown() override
    {
        CloseNotifyWindow();
        FreeObject(Imagedata);
        ObjSystemClosed = false;
    }
};

class StatusListFixture : public NotifyFixture {
protected:
    void SetUp() override
    {
        NotifyFixture::SetUp();
        InitDirty();
        // The tests run each pass themselves; the thread only copies the pending flag.
        TimerDelivery = true;
        AppClosing = false;
    }
    void TearDown() override
    {
        TheStatusList->Deliver();
        AppClosing = false;
        NotifyFixture::TearDown();
    }
};
