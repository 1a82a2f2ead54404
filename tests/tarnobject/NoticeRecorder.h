// Keeps the notifications objects send through NotifyHook, for the fixtures of the object
// tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnobject/TarnObject.h"

struct TNotice {
    uint32_t Msg;
    TTarnObject* Obj;
    friend bool operator==(const TNotice&, const TNotice&) = default;
};

// Takes NotifyHook over between InstallNoticeRecorder and RestoreNotifyHook, which a
// fixture calls where its set-up and tear-down want the recording to begin and end.
class TNoticeRecorder {
protected:
    void InstallNoticeRecorder()
    {
        FSavedHook = NotifyHook;
        NotifyHook = [this](uint32_t Msg, TTarnObject* Obj, intptr_t, intptr_t) { Notices.push_back({Msg, Obj}); };
    }
    void RestoreNotifyHook() { NotifyHook = FSavedHook; }

    int Count(uint32_t Msg, TTarnObject* Obj) const
    {
        int N = 0;
        for (const TNotice& Notice : Notices)
            N += Notice.Msg == Msg && Notice.Obj == Obj;
        return N;
    }

    std::vector<TNotice> Notices;

private:
    TNotifyHook FSavedHook;
};
