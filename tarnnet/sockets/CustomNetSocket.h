// TCustomNetSocket: the socket itself. It wraps one Winsock socket, keeps it non-blocking
// through asynchronous selection on a hidden window of its own, and turns readiness into
// events on the thread that created it. The proxy, line and synchronous layers build on
// it (SocksNetSocket.h, LineNetSocket.h, SyncNetSocket.h); the program creates
// TNetSocket (NetSocket.h).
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
// A stream connection: set Addr, Port (and Proto "tcp", the default), Connect, and wait
// for OnSessionConnected; Send queues the bytes in chunks and sends what the platform
// takes at once, the rest on the next write readiness (OnDataSent once all is out);
// Receive in OnDataAvailable. A listening stream socket reports OnSessionAvailable;
// Accept takes the connection and another socket adopts it with Dup.
//
// Failures go to OnError when it is assigned, else raise ESocketException; LastError
// keeps the platform's code. A Listen or Connect that fails at any step leaves no socket
// open: the state is back at wsClosed.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Events.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Sets.h"
#include "tarnnet/sockets/core/NetSockBuf.h"

class TStrings;
class TStringList;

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

enum TSocketLingerOnOff : uint8_t { wsLingerOff, wsLingerOn, wsLingerNoSet };

enum TNetSocketOption : uint8_t { wsoNoReceiveLoop, wsoTcpNoDelay };
using TNetSocketOptions = TSet<TNetSocketOption>;

using TDataAvailable = std::function<void(TObject* Sender, uint16_t Error)>;
using TDataSent = std::function<void(TObject* Sender, uint16_t Error)>;
using TSessionClosed = std::function<void(TObject* Sender, uint16_t Error)>;
using TSessionAvailable = std::function<void(TObject* Sender, uint16_t Error)>;
using TSessionConnected = std::function<void(TObject* Sender, uint16_t Error)>;
using TDnsLookupDone = std::function<void(TObject* Sender, uint16_t Error)>;
using TSendData = std::function<void(TObject* Sender, int BytesSent)>;
using TChangeState = std::function<void(TObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TBgExceptionEvent = std::function<void(TObject* Sender, const Exception& E, bool& CanClose)>;

// Messages of the hidden window.
enum : uint32_t {
    WM_NETSOCKET_SELECT = WM_USER + 1,          // readiness: wParam the socket, lParam events and error
    WM_NETSOCKET_HOST_BY_NAME = WM_USER + 2,    // a lookup by name is done: wParam the request
    WM_NETSOCKET_HOST_BY_ADDR = WM_USER + 3,    // a lookup by address is done: wParam the request
    WM_NETSOCKET_CLOSE = WM_USER + 4,           // Close, from PostClose
    WM_NETSOCKET_FREE = WM_USER + 5,            // frees the socket, from PostFree
    WM_NETSOCKET_TEST_EXCEPTION = WM_USER + 6,  // raises, to try the background exception path
    WM_NETSOCKET_ECHO = WM_USER + 21,           // answered by posting WM_NETSOCKET_ECHOED
    WM_NETSOCKET_ECHOED = WM_USER + 22,
};

// The size of the chunks that outgoing stream data are copied into.
constexpr int NetSocketChunkSize = 1460;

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
    // False from the first byte Send queues until the last chunk has gone out.
    bool AllSent() const { return FAllSent; }
    // The addresses of the last lookup, the first one alone in DnsResult.
    const std::string& DnsResult() const { return FDnsResult; }
    TStrings* DnsResultList() const;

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
    // Bytes of the platform's receive buffer that Listen asks for a datagram socket; 0
    // leaves the platform's size, and so does a size the platform refuses. What arrives
    // while the buffer is full is dropped by the platform, so the buffer decides how long
    // the program may fall behind its senders.
    int ReceiveBufferSize() const { return FReceiveBufferSize; }
    void SetReceiveBufferSize(int Value) { FReceiveBufferSize = Value; }
    TNetSocketOptions ComponentOptions() const { return FComponentOptions; }
    void SetComponentOptions(TNetSocketOptions Value) { FComponentOptions = Value; }
    TSocketSendFlags SendFlags() const { return FSendFlagWord == MSG_OOB ? wsSendUrgent : wsSendNormal; }
    void SetSendFlags(TSocketSendFlags Value);
    int FlushTimeout() const { return FFlushTimeout; }
    void SetFlushTimeout(int Value) { FFlushTimeout = Value; }
    // The linger option a connect or an adoption applies; wsLingerNoSet leaves the
    // platform's.
    TSocketLingerOnOff LingerOnOff() const { return FLingerOnOff; }
    void SetLingerOnOff(TSocketLingerOnOff Value) { FLingerOnOff = Value; }
    int LingerTimeout() const { return FLingerTimeout; }
    void SetLingerTimeout(int Value) { FLingerTimeout = Value; }

    // Opens the socket on Addr:Port: bound, joined to the group for a datagram socket
    // with MultiCast, and selected for readiness. A datagram socket ends at wsConnected,
    // a stream socket at wsListening.
    virtual void Listen();
    // Opens a connection to Addr:Port. A datagram socket is connected at once; a stream
    // socket is wsConnecting until OnSessionConnected tells the outcome.
    virtual void Connect();
    virtual void Close();
    // Close and free from the message loop, for callers inside the socket's own events.
    virtual void PostClose();
    virtual void PostFree();
    // Closes at once: the lookup and the unsent data are dropped, and a connected stream
    // socket resets its connection instead of lingering.
    virtual void Abort();
    // Handles messages until every queued byte has gone out or the socket closed.
    virtual void Flush();
    // Handles messages until the socket is closed, reading what still arrives.
    virtual void WaitForClose();
    // The handle of the connection a listening stream socket has waiting, or
    // INVALID_SOCKET.
    virtual TSocket Accept();
    // Adopts a connected handle (from Accept) as this socket's connection.
    virtual void Dup(TSocket NewHandle);
    // Stop and restart the readiness messages.
    virtual void Pause();
    virtual void Resume();

    // Reads up to Len bytes; a negative answer sets LastError.
    virtual int Receive(void* Buffer, int Len);
    // What is waiting, as text (up to 255 bytes when the count is unknown).
    virtual std::string ReceiveText();
    // Bytes waiting to be read, or -1.
    virtual int RcvdCount();
    // False only when the platform tells that nothing waits to be read; nothing is reported.
    // For a datagram socket some platforms count only the next datagram's bytes, so a
    // queued empty datagram answers false: the read before the question left it queued,
    // and such a read brings another readiness message.
    virtual bool MayHoldData();
    // Queues Len bytes and sends what the platform takes at once; answers Len (the bytes
    // accepted), or -1 when the socket is not connected.
    virtual int Send(const void* Data, int Len);
    virtual int SendText(const std::string& Text);

    // Reads one datagram; From receives the sender. Answers the byte count, or a
    // negative value with LastError set.
    virtual int ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int& FromLen);
    // Sends one datagram to Dest at once. Answers the platform's result (bytes sent or
    // -1); nothing is buffered, and a failure changes neither LastError nor any event.
    virtual int SendTo(const sockaddr_in& Dest, int DestLen, const void* Data, int Len);

    // Looks a host name up; OnDnsLookupDone tells the outcome (0 = found, DnsResult and
    // DnsResultList hold the addresses). A dotted address answers at once.
    virtual void DnsLookup(const std::string& HostName);
    // Looks the name of a dotted address up; DnsResult then holds the name.
    virtual void ReverseDnsLookup(const std::string& HostAddr);
    // Drops a pending lookup; OnDnsLookupDone(WSAEINTR) tells it.
    virtual void CancelDnsLookup();

    // The peer of a connected socket, or "error".
    virtual std::string PeerAddr();
    virtual std::string PeerPort();
    // The peer's address record while connected; -1 otherwise.
    virtual int ReadPeerAddress(sockaddr_in& Name, int& NameLen);

    // The bound port and address, or "error" when the socket is not open.
    virtual std::string LocalBoundPort();
    virtual std::string LocalBoundAddr();
    virtual int ReadLocalAddress(sockaddr_in& Name, int& NameLen);
    // Seconds-and-microseconds pairs: set when either part is not 0; the comparison
    // answers below 0, 0 or above 0 as A is earlier than, equal to or later than B.
    virtual bool TimeValIsSet(const timeval& Tv);
    virtual void TimeValClear(timeval& Tv);
    virtual int TimeValCompare(const timeval& A, const timeval& B);
    virtual void Shutdown(int How);
    virtual void PumpMessages();

    TDataAvailable OnDataAvailable;
    TDataSent OnDataSent;
    TSendData OnSendData;
    TSessionClosed OnSessionClosed;
    TSessionAvailable OnSessionAvailable;
    TSessionConnected OnSessionConnected;
    TChangeState OnChangeState;
    TDnsLookupDone OnDnsLookupDone;
    TNotifyEvent OnError;
    TBgExceptionEvent OnBgException;
    // Kept for the owner; the socket never fires it (line mode reports an over-long line
    // through OnLineLimitExceeded).
    TNotifyEvent OnLineTooLong;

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
    // ReportError with the message Format makes of Fmt and Args.
    virtual void ReportErrorFmt(const std::string& Fmt, std::initializer_list<TVarRec> Args);
    virtual void HandleEventException(const Exception& E);

    // FireDataAvailable answers whether a handler is assigned.
    virtual bool FireDataAvailable(uint16_t Error);
    virtual void FireSessionAvailable(uint16_t Error);
    virtual void FireSessionConnected(uint16_t Error);
    virtual void FireSessionClosed(uint16_t Error);
    virtual void FireDataSent(uint16_t Error);
    virtual void FireChangeState(TSocketState OldState, TSocketState NewState);
    virtual void FireDnsLookupDone(uint16_t Error);
    virtual void FireError();

    // Binds to LocalAddr:LocalPort and takes the bound port into LocalPort; answers
    // whether it is bound.
    virtual bool BindLocal();
    // One platform send of the bytes of a chunk: the answer of the platform.
    virtual int TransmitChunk(const void* Data, int Len);

    virtual int RecvRaw(void* Buffer, int Len, int Flags);
    virtual int RecvFromRaw(TSocket Handle, void* Buffer, int Len, int Flags, sockaddr_in& From, int& FromLen);
    // One platform close of Handle; 0 on success.
    virtual int CloseSocketHandle(TSocket Handle);

    // Reports the platform's last error as a failure of FunctionName.
    void ReportSocketError(const std::string& FunctionName);
    void SetState(TSocketState NewState);
    // LastError := the platform's last error.
    void TakePlatformError();
    // Connect goes to this address and port (network order) instead of Addr:Port.
    void UseRemoteAddress(uint32_t NetworkAddress, uint16_t NetworkPort);

    void QueueSendData(const void* Data, int Len);
    // Sends what the chunks hold until the platform takes no more. False when there is no
    // connection to send on, also when a loss closed it here, and when a handler freed the socket.
    bool TryToSend();
    void DiscardSendBuffers();
    void ApplyLinger();
    // Sleeps until a message arrives for this thread or TimeoutMs pass.
    void WaitForMessage(uint32_t TimeoutMs);

    TSocket FHSocket = INVALID_SOCKET;
    // What the last Accept of a listening socket answered.
    TSocket FLastAccepted = INVALID_SOCKET;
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
    bool FPaused = false;
    // Family, port and address in network order: the bind address of Listen, the
    // destination of Connect.
    sockaddr_in FSin{};

private:
    // The procedure of the hidden window's class: a message goes to the socket that the
    // window's extra bytes hold, guarded; without one, to the default procedure.
    static LRESULT CALLBACK SocketWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    void HandleSelectEvent(TMessage& Message);
    bool DrainReceived(uint16_t Error, TNetSocketOptions Options);
    bool CloseHandleRetrying();
    // A new handle of the resolved type and protocol; a refusal is reported as
    // FunctionName's.
    bool OpenHandle(const std::string& FunctionName);
    void AbandonSocket(const std::string& FunctionName);
    void AbandonSocketWith(const std::string& Msg, int Code);
    // Asks for readiness messages of Events; without them the socket is abandoned as a
    // failure of FunctionName.
    bool SelectOrAbandon(long Events, const std::string& FunctionName);
    void DropHandle();
    bool SetLingerOption();
    // Reports a change of Setting on a socket that is not closed, and answers whether it did.
    bool RefuseUnlessClosed(const char* Setting);
    // Addr, Port and Proto: an unchanged text keeps what was resolved from it.
    void AssignRemoteText(std::string& Text, bool& Assigned, bool& Resolved, const char* Setting,
                          const std::string& Value);
    // Each resolves what is not resolved yet and raises ESocketException on failure.
    void ResolveProtoAndPort();
    void ResolveAddr();
    bool ResolveListenAddress();
    bool ResolveConnectAddress();
    bool PrepareDatagramSocket();
    bool PrepareStreamSocket();
    bool SetOption(int Level, int Option, int Value, const char* FunctionName);
    void HandleLookupReply(TMessage& Message, bool ByAddress);
    // A refused lookup is reported and ends at once with WSAEINVAL.
    void RefuseLookup(const std::string& Msg);
    // Cancels a pending lookup and clears the results of the last one.
    void ForgetLookup();
    void StartLookup(HANDLE Request, const std::string& Text);
    // The bound address while bound, listening or connected.
    bool ReadBoundAddress(sockaddr_in& Name);
    // The peer while connected; a failing platform call is reported as FunctionName's.
    bool ReadConnectedPeer(sockaddr_in& Peer, const std::string& FunctionName);

    std::deque<std::unique_ptr<TBuffer, TObjectDeleter>> FBufferList;
    // Filled by the platform while a lookup is pending.
    std::unique_ptr<char[]> FHostEntry;
    HANDLE FDnsLookupHandle = nullptr;
    std::string FDnsResult;
    std::unique_ptr<TStringList, TObjectDeleter> FDnsResultList;
    uint16_t FLocalPortNum = 0;
    bool FLocalPortResolved = false;
    TSocketLingerOnOff FLingerOnOff = wsLingerOn;
    int FLingerTimeout = 0;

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
    int FReceiveBufferSize = 0;
    TNetSocketOptions FComponentOptions;
    int FFlushTimeout = 60;
};

// The socket address of an IPv4 address in network order and a port in host order.
sockaddr_in NetSocketAddress(uint32_t Ip, uint16_t Port);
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
