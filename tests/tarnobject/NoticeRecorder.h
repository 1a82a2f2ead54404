// Keeps the notifications objects send through the notification service, for the
// fixtures of the object tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnobject/TarnObject.h"

struct TNotice {
    uint32_t Msg;
    TTarnObject* Obj;
    friend bool operator==(const TNotice&, const TNotice&) = default;
};

// Takes the notifications over between InstallNoticeRecorder and RestoreNotifyService,
// which a fixture calls where its set-up and tear-down want the recording to begin and
// end. Deferred calls still go to the service installed before.
class TNoticeRecorder : private TObjectNotifyService {
protected:
    void InstallNoticeRecorder()
    {
        FSaved = &ObjectNotifyService();
        SetObjectNotifyService(this);
    }
    void RestoreNotifyService() { SetObjectNotifyService(FSaved); }

    int Count(uint32_t Msg, TTarnObject* Obj) const
    {
        int N = 0;
        for (const TNotice& Notice : Notices)
            N += Notice.Msg == Msg && Notice.Obj == Obj;
        return N;
    }

    std::vector<TNotice> Notices;

private:
    void Notify(uint32_t Msg, TTarnObject* Obj, intptr_t, intptr_t) override { Notices.push_back({Msg, Obj}); }
    bool PostDeferredCall(uint16_t Code, int32_t Value, TTarnObject* Obj) override
    {
        return FSaved->PostDeferredCall(Code, Value, Obj);
    }
    bool PostDeferredCallLong(int32_t Value, TTarnObject* Obj) override
    {
        return FSaved->PostDeferredCallLong(Value, Obj);
    }

    TObjectNotifyService* FSaved = nullptr;
};
