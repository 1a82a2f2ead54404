// TCustomSyncNetSocket: synchronous waits. WaitForFlag handles the thread's messages
// (socket events included, so their handlers run inside it) until a flag that one of the
// handlers sets is no longer 0. It sleeps on the message queue in between and never
// spins.
#pragma once

#include <cstdint>
#include <functional>

#include "tarnnet/sockets/LineNetSocket.h"

// The answer of a wait that ended without its flag: the time-out passed, the application
// or the socket's own message loop saw the end of the program, or the socket was freed
// meanwhile (its flag, which may be the socket's own, is not read then).
constexpr int SyncWaitAbandoned = 12001;

class TCustomSyncNetSocket : public TCustomLineNetSocket {
    TARN_CLASS(TCustomSyncNetSocket, TCustomLineNetSocket)
public:
    explicit TCustomSyncNetSocket(TComponent* AOwner) : TCustomLineNetSocket(AOwner) {}

    // Milliseconds of the program's clock a wait may last; 0 (the default) waits until
    // the flag is set or the program ends.
    uint32_t Timeout() const { return FTimeout; }
    void SetTimeout(uint32_t Ms) { FTimeout = Ms; }

    // Sets Flag to 0, runs Proc when given, then waits for Flag; Proc may free the socket.
    virtual int RunAndWait(uint8_t& Flag, const std::function<void()>& Proc);
    // 0 once Flag is not 0; SyncWaitAbandoned otherwise.
    virtual int WaitForFlag(uint8_t& Flag);

private:
    uint32_t FTimeout = 0;
};
