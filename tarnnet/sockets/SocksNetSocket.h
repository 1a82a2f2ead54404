// TCustomSocksNetSocket: a stream connection through a SOCKS 4, 4A or 5 proxy. With
// SocksServer set, Connect connects to the proxy, asks it for Addr:Port and reports
// OnSessionConnected only once the proxy granted the connection (or with the error code
// that ended the exchange, after OnSocksError and before the close). The exchange reads
// only what each reply still needs, so whatever follows a reply reaches the application
// as ordinary data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tarnnet/sockets/CustomNetSocket.h"
#include "tarnnet/sockets/core/SocksWire.h"

enum TSocksAuthentication : uint8_t { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksAuthState : uint8_t { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

using TSocksErrorEvent = std::function<void(TObject* Sender, int Error, const std::string& Msg)>;
using TSocksAuthStateEvent = std::function<void(TObject* Sender, TSocksAuthState AuthState)>;

class TCustomSocksNetSocket : public TCustomNetSocket {
    TARN_CLASS(TCustomSocksNetSocket, TCustomNetSocket)
public:
    explicit TCustomSocksNetSocket(TComponent* AOwner) : TCustomNetSocket(AOwner) { ResetSocks(); }

    // The stage of the exchange with the proxy.
    enum : uint8_t {
        ssNone = 0,
        ssMethodReply = 1,     // SOCKS 5: which authentication the proxy wants
        ssAuthReply = 2,       // SOCKS 5: whether the user code was accepted
        ssConnectReply = 3,    // whether the connection was granted
    };
    uint8_t SocksState() const { return FSocksState; }

    // "5" (the default), "4" or "4A"; changed only while closed.
    const std::string& SocksLevel() const { return FSocksLevel; }
    void SetSocksLevel(const std::string& Value);
    // The proxy. A close forgets it, as every setting of a connection.
    const std::string& SocksServer() const { return FSocksServer; }
    virtual void SetSocksServer(const std::string& Value);
    const std::string& SocksPort() const { return FSocksPort; }
    virtual void SetSocksPort(const std::string& Value);
    // At most 255 bytes each; Connect refuses longer ones (and a longer Addr).
    const std::string& SocksUsercode() const { return FSocksUsercode; }
    void SetSocksUsercode(const std::string& Value) { FSocksUsercode = Value; }
    const std::string& SocksPassword() const { return FSocksPassword; }
    void SetSocksPassword(const std::string& Value) { FSocksPassword = Value; }
    TSocksAuthentication SocksAuthentication() const { return FSocksAuthentication; }
    void SetSocksAuthentication(TSocksAuthentication Value) { FSocksAuthentication = Value; }
    // Where a SOCKS 5 proxy bound the connection.
    const std::string& BoundAddr() const { return FBoundAddr; }
    const std::string& BoundPort() const { return FBoundPort; }

    void Connect() override;
    void Listen() override;

    TSocksErrorEvent OnSocksError;
    // The connection to the proxy itself.
    TSessionConnected OnSocksConnected;
    TSocksAuthStateEvent OnSocksAuthState;

protected:
    void ResetDefaults() override;
    bool FireDataAvailable(uint16_t Error) override;
    void FireSessionConnected(uint16_t Error) override;
    void FireSessionClosed(uint16_t Error) override;
    virtual void FireSocksConnected(uint16_t Error);
    virtual void FireSocksError(int Error, const std::string& Msg);

private:
    void ResetSocks();
    bool SocksAssigned() const { return !FSocksServer.empty(); }
    bool LevelFive() const { return FSocksLevel == "5"; }
    bool PrepareSocksConnect();
    void SendRequest(const std::vector<uint8_t>& Bytes);
    void SendAuthRequest();
    void SendConnectRequest();
    void FireAuthState(TSocksAuthState State);
    // Reads what the reply still needs; answers whether bytes came.
    bool ReadReply(size_t Needed);
    socks::TSocksReply Judge() const;
    bool HandleReply(const socks::TSocksReply& Reply);
    void SocksError(int Code, const std::string& Msg);

    uint8_t FSocksState = ssNone;
    std::string FSocksLevel;
    std::string FSocksServer;
    std::string FSocksPort;
    std::string FSocksUsercode;
    std::string FSocksPassword;
    TSocksAuthentication FSocksAuthentication = socksNoAuthentication;
    uint8_t FSocksMethod = socks::MethodNone;
    uint16_t FTargetPort = 0;
    std::string FBoundAddr;
    std::string FBoundPort;
    std::array<uint8_t, socks::ReplyBufferSize> FReply{};
    size_t FReplyCount = 0;
};
