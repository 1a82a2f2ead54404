#include "tests/support/MessagePump.h"

#include <windows.h>

#include "platform/Application.h"

bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs)
{
    const ULONGLONG Deadline = GetTickCount64() + LimitMs;
    for (;;) {
        Application->ProcessMessages();
        if (Done())
            return true;
        ULONGLONG Now = GetTickCount64();
        if (Now >= Deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(Deadline - Now), QS_ALLINPUT);
    }
}
