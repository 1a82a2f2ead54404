#include "tests/support/MessagePump.h"

#include <windows.h>

#include <algorithm>

#include "platform/Application.h"

bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs)
{
    const ULONGLONG Deadline = GetTickCount64() + LimitMs;
    for (;;) {
        // The application's loop gives the test's own windows their keys as the program's
        // loop gives them (the controls' key previews included).
        if (Application) {
            Application->ProcessMessages();
        } else {
            MSG Msg;
            while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&Msg);
                DispatchMessageA(&Msg);
            }
        }
        if (Done())
            return true;
        const ULONGLONG Now = GetTickCount64();
        if (Now >= Deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(50, Deadline - Now)),
                                  QS_ALLINPUT);
    }
}

void PumpWhatWaits()
{
    PumpUntil([] { return HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) == 0; });
}
