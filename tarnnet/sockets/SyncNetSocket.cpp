/*
 * Blocks the caller by handling the thread's messages until a flag is set, the time-out passes,
 * the program ends or the socket is freed. RunAndWait clears the flag, runs the step that should
 * set it and then hands over to WaitForFlag.
 */
#include "tarnnet/sockets/SyncNetSocket.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/core/Clock.h"

int TCustomSyncNetSocket::RunAndWait(uint8_t& Flag, const std::function<void()>& Proc)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The flag is cleared before Proc, so a flag set by Proc or by its handlers still counts.
    Flag = 0;
    if (Proc)
        Proc();
    if (!Alive())
        return SyncWaitAbandoned;
    return WaitForFlag(Flag);
}

int TCustomSyncNetSocket::WaitForFlag(uint8_t& Flag)
{
    // The messages handled meanwhile may free the socket, and with it a flag of its own.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const uint64_t Deadline = Clock().MonotonicMs() + FTimeout;
    const auto Abandoned = [&] {
        return (FTimeout > 0 && Clock().MonotonicMs() > Deadline) || (Application && Application->Terminated()) ||
               FQuitSeen;
    };
    for (;;) {
        if (Flag != 0)
            return 0;
        if (Abandoned())
            return SyncWaitAbandoned;
        PumpMessages();
        if (!Alive())
            return SyncWaitAbandoned;
        // The flag is checked before the time-out, so a flag set by the last message handled wins
        // over a deadline that has just passed.
        if (Flag != 0)
            return 0;
        if (Abandoned())
            return SyncWaitAbandoned;
        const uint64_t Now = Clock().MonotonicMs();
        // Example: with Deadline 5000 and Now 5200, the wait is 0 rather than wrapping around. A
        // finite time-out is clamped below INFINITE so it never turns into an endless wait.
        WaitForMessage(FTimeout > 0 ? static_cast<uint32_t>(std::min<uint64_t>(Deadline - std::min(Deadline, Now),
                                                                               INFINITE - 1))
                                    : INFINITE);
    }
}
