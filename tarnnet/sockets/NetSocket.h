// TNetSocket: the socket component the program creates (always without an owner). It
// adds nothing to its layers: the socket itself (CustomNetSocket.h), the SOCKS proxy
// (SocksNetSocket.h), line mode (LineNetSocket.h) and the synchronous waits
// (SyncNetSocket.h).
#pragma once

#include "tarnnet/sockets/SyncNetSocket.h"

class TNetSocket : public TCustomSyncNetSocket {
    TARN_CLASS(TNetSocket, TCustomSyncNetSocket)
public:
    explicit TNetSocket(TComponent* AOwner) : TCustomSyncNetSocket(AOwner) {}
};
