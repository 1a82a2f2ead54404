// TNetSocket: the program's socket component. It wraps one Winsock socket, keeps it
// non-blocking through asynchronous selection on a hidden window of its own, and turns
// readiness into events on the thread that created it.
//
// The box root and the DMX pool protocol use it as a UDP socket bound to a local port
// and joined to one multicast group:
//   Socket->OnDataAvailable = ...;  Socket->OnError = [](TObject*) {};
//   Socket->SetLocalPort("37895");  Socket->SetPort(Socket->LocalPort());
//   Socket->SetProto("udp");        Socket->SetAddr("0.0.0.0");
//   Socket->SetReuseAddr(true);     Socket->SetMultiCast(true);
//   Socket->SetMultiCastAddrStr("237.1.1.1");
//   Socket->Listen();               // success: State() == wsConnected
// then ReceiveFrom in OnDataAvailable, and SendTo to send.
//
// Failures go to OnError when it is assigned, else raise ESocketException; LastError
// keeps the platform's code. A Listen that fails at any step leaves no socket open: the
// state is back at wsClosed.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Events.h"
#include "platform/Exceptions.h"
#include "platform/Sets.h"

TARN_DECLARE_EXCEPTION(ESocketException, Exception);

using TSocket = SOCKET;

enum TSocketState : uint8_t {
    wsInvalidState,
    wsOpened,
    wsBound,
    wsConnecting,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed,
};

enum TSocketSendFlags : uint8_t { wsSendNormal, wsSendUrgent };

enum TNetSocketOption : uint8_t { wsoNoReceiveLoop, wsoTcpNoDelay };
using TNetSocketOptions = TSet<TNetSocketOption>;

using TDataAvailable = std::function<void(TObject* Sender, uint16_t Error)>;
using TDataSent = std::function<void(TObject* Sender, uint16_t Error)>;
using TSessionClosed = std::function<void(TObject* Sender, uint16_t Error)>;
using TSessionAvailable = std::function<void(TObject* Sender, uint16_t Error)>;
using TSessionConnected = std::function<void(TObject* Sender, uint16_t Error)>;
using TSendData = std::function<void(TObject* Sender, int BytesSent)>;
using TChangeState = std::function<void(TObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TBgExceptionEvent = std::function<void(TObject* Sender, const Exception& E, bool& CanClose)>;

// Messages of the hidden window.
enum : uint32_t {
    WM_NETSOCKET_SELECT = WM_USER + 1,          // readiness: wParam the socket, lParam events and error
    WM_NETSOCKET_CLOSE = WM_USER + 4,           // Close, from PostClose
    WM_NETSOCKET_FREE = WM_USER + 5,            // frees the socket, from PostFree
    WM_NETSOCKET_TEST_EXCEPTION = WM_USER + 6,  // raises, to try the background exception path
    WM_NETSOCKET_ECHO = WM_USER + 21,           // answered by posting WM_NETSOCKET_ECHOED
    WM_NETSOCKET_ECHOED = WM_USER + 22,
};

class TCustomNetSocket : public TComponent {
    TARN_CLASS(TCustomNetSocket, TComponent)
public:
    explicit TCustomNetSocket(TComponent* AOwner);
    ~TCustomNetSocket() override;
    void BeforeDestruction() override;

    // Remote address for a connect, local address for Listen.
    const std::string& Addr() const { return FAddrStr; }
    void SetAddr(const std::string& Value);
    // Remote port for a connect, local port for Listen: a number or a service name.
    const std::string& Port() const { return FPortStr; }
    virtual void SetPort(const std::string& Value);
    // Protocol name or number; "udp" makes a datagram socket.
    const std::string& Proto() const { return FProtoStr; }
    virtual void SetProto(const std::string& Value);
    const std::string& LocalAddr() const { return FLocalAddr; }
    void SetLocalAddr(const std::string& Value);
    const std::string& LocalPort() const { return FLocalPortStr; }
    void SetLocalPort(const std::string& Value);

    TSocketState State() const { return FState; }
    int LastError() const { return FLastError; }
    int64_t ReadCount() const { return FReadCount; }

    // With MultiThreaded, PumpMessages runs the component's own loop instead of the
    // application's.
    bool MultiThreaded() const { return FMultiThreaded; }
    void SetMultiThreaded(bool Value) { FMultiThreaded = Value; }
    // Listen joins the group MultiCastAddrStr (datagram sockets only).
    bool MultiCast() const { return FMultiCast; }
    void SetMultiCast(bool Value) { FMultiCast = Value; }
    const std::string& MultiCastAddrStr() const { return FMultiCastAddrStr; }
    void SetMultiCastAddrStr(const std::string& Value) { FMultiCastAddrStr = Value; }
    // Listen never applies it: group datagrams of a listening socket leave with the
    // platform's default time-to-live.
    int MultiCastIpTTL() const { return FMultiCastIpTTL; }
    void SetMultiCastIpTTL(int Value) { FMultiCastIpTTL = Value; }
    // Listen joins the group on 127.0.0.1 instead of on any interface.
    bool UseLocalHost() const { return FUseLocalHost; }
    void SetUseLocalHost(bool Value) { FUseLocalHost = Value; }
    // Datagram sockets share their port with others that allow it.
    bool ReuseAddr() const { return FReuseAddr; }
    void SetReuseAddr(bool Value) { FReuseAddr = Value; }
    TNetSocketOptions ComponentOptions() const { return FComponentOptions; }
    void SetComponentOptions(TNetSocketOptions Value) { FComponentOptions = Value; }
    TSocketSendFlags SendFlags() const { return FSendFlagWord == MSG_OOB ? wsSendUrgent : wsSendNormal; }
    void SetSendFlags(TSocketSendFlags Value);
    int FlushTimeout() const { return FFlushTimeout; }
    void SetFlushTimeout(int Value) { FFlushTimeout = Value; }

    // Opens the socket on Addr:Port: bound, joined to the group for a datagram socket
    // with MultiCast, and selected for readiness. A datagram socket ends at wsConnected,
    // a stream socket at wsListening.
    virtual void Listen();
    virtual void Close();
    // Close and free from the message loop, for callers inside the socket's own events.
    virtual void PostClose();
    virtual void PostFree();
    // Closes at once, without shutting the sending side down first.
    virtual void Abort();

    // Reads one datagram; From receives the sender. Answers the byte count, or a
    // negative value with LastError set.
    virtual int ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int& FromLen);
    // Sends one datagram to Dest at once. Answers the platform's result (bytes sent or
    // -1); nothing is buffered, and a failure changes neither LastError nor any event.
    virtual int SendTo(const sockaddr_in& Dest, int DestLen, const void* Data, int Len);

    // The bound port and address, or "error" when the socket is not open.
    virtual std::string LocalBoundPort();
    virtual std::string LocalBoundAddr();
    virtual int ReadLocalAddress(sockaddr_in& Name, int& NameLen);
    virtual void Shutdown(int How);
    virtual void PumpMessages();

    TDataAvailable OnDataAvailable;
    TDataSent OnDataSent;
    TSendData OnSendData;
    TSessionClosed OnSessionClosed;
    TSessionAvailable OnSessionAvailable;
    TSessionConnected OnSessionConnected;
    TChangeState OnChangeState;
    TNotifyEvent OnError;
    TBgExceptionEvent OnBgException;

protected:
    // An Exception raised while a message is handled goes to HandleEventException; any
    // other exception goes on to the window's guard.
    virtual void WndProc(TMessage& Message);
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    virtual void CreateSocketWindow();
    virtual void DestroySocketWindow();
    virtual void ResetDefaults();
    virtual void InternalClose(bool ShutdownFirst, uint16_t Error);
    virtual void ReportError(const std::string& Msg);
    virtual void HandleEventException(const Exception& E);

    // FireDataAvailable answers whether a handler is assigned.
    virtual bool FireDataAvailable(uint16_t Error);
    virtual void FireSessionAvailable(uint16_t Error);
    virtual void FireSessionConnected(uint16_t Error);
    virtual void FireSessionClosed(uint16_t Error);
    virtual void FireDataSent(uint16_t Error);
    virtual void FireChangeState(TSocketState OldState, TSocketState NewState);
    virtual void FireError();

    virtual int RecvRaw(void* Buffer, int Len, int Flags);
    virtual int RecvFromRaw(TSocket Handle, void* Buffer, int Len, int Flags, sockaddr_in& From, int& FromLen);
    // One platform close of Handle; 0 on success.
    virtual int CloseSocketHandle(TSocket Handle);

    // Reports the platform's last error as a failure of FunctionName.
    void ReportSocketError(const std::string& FunctionName);
    void SetState(TSocketState NewState);

    TSocket FHSocket = INVALID_SOCKET;
    HWND FWindowHandle = nullptr;
    TSocketState FState = wsClosed;
    int FLastError = 0;
    int FSendFlagWord = 0;
    int FSocketType = SOCK_STREAM;
    int FProtocol = IPPROTO_TCP;
    int FSelectEvent = 0;
    bool FAllSent = true;
    bool FCloseReported = false;
    bool FQuitSeen = false;
    // Family, port and address in network order: the bind address of Listen.
    sockaddr_in FSin{};

private:
    void HandleSelectEvent(const TMessage& Message);
    void DrainReceived(uint16_t Error, TNetSocketOptions Options);
    bool CloseHandleRetrying();
    void AbandonSocket(const std::string& FunctionName);
    bool ResolveListenAddress();

    std::string FAddrStr;
    std::string FPortStr;
    std::string FProtoStr;
    std::string FLocalAddr;
    std::string FLocalPortStr;
    bool FAddrAssigned = false;
    bool FAddrResolved = false;
    bool FPortAssigned = false;
    bool FPortResolved = false;
    bool FProtoAssigned = true;
    bool FProtoResolved = false;
    int64_t FReadCount = 0;
    bool FMultiThreaded = false;
    bool FMultiCast = false;
    std::string FMultiCastAddrStr;
    int FMultiCastIpTTL = 1;
    bool FUseLocalHost = false;
    bool FReuseAddr = false;
    TNetSocketOptions FComponentOptions;
    int FFlushTimeout = 60;
};

// The SOCKS proxy layer.
class TCustomSocksNetSocket : public TCustomNetSocket {
    TARN_CLASS(TCustomSocksNetSocket, TCustomNetSocket)
public:
    explicit TCustomSocksNetSocket(TComponent* AOwner) : TCustomNetSocket(AOwner) {}
};

// Line mode.
class TCustomLineNetSocket : public TCustomSocksNetSocket {
    TARN_CLASS(TCustomLineNetSocket, TCustomSocksNetSocket)
public:
    explicit TCustomLineNetSocket(TComponent* AOwner) : TCustomSocksNetSocket(AOwner) {}
};

// Synchronous waits.
class TCustomSyncNetSocket : public TCustomLineNetSocket {
    TARN_CLASS(TCustomSyncNetSocket, TCustomLineNetSocket)
public:
    explicit TCustomSyncNetSocket(TComponent* AOwner) : TCustomLineNetSocket(AOwner) {}
};

// The socket the program creates (always without an owner).
class TNetSocket : public TCustomSyncNetSocket {
    TARN_CLASS(TNetSocket, TCustomSyncNetSocket)
public:
    explicit TNetSocket(TComponent* AOwner) : TCustomSyncNetSocket(AOwner) {}
};

// Address in network order. Raises ESocketException for an empty, over-long or invalid
// text, and for a name the platform cannot resolve.
uint32_t NetSocketResolveHost(const std::string& Text);
// Port in host order, from a number or a service name.
uint16_t NetSocketResolvePort(const std::string& Port, const std::string& Proto);
// Protocol number, from a number or a protocol name.
int NetSocketResolveProto(const std::string& Proto);
// Four decimal values below 256 separated by three dots, blanks allowed around them.
bool IsDottedIp(const std::string& Text);
std::string SocketErrorText(int Code);
// Releases the socket library; the next socket call loads it again.
void UnloadSocketLibrary();
