// The socket component on loopback, in the private network namespace: datagrams between
// sockets and through a group, the states of Listen and Close, the ways a failure shows,
// and the address conversions.
#include "tarnnet/sockets/NetSocket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/MessagePump.h"

namespace {

// Holds one received datagram, the address it came from, and the number of read-readiness messages
// seen up to the moment it was taken.
struct TDatagram {
    std::string Data;
    sockaddr_in From;
    int ReadMessage;  // the readiness message that delivered it
};

// The component with its handle and window in reach, and counters of what it did.
class TProbeSocket : public TNetSocket {
public:
    using TNetSocket::TNetSocket;

    // Exposes the protected handle and hidden window so tests can query the platform and post
    // messages directly.
    TSocket Handle() const { return FHSocket; }
    HWND Window() const { return FWindowHandle; }

    // Every datagram goes to Received; each failed read to ReadFailures (its LastError).
    void CollectDatagrams(int BufferSize = 2048)
    {
        // Reads one datagram per call. A would-block result is neither stored nor counted as a
        // failure; any other failed read stores its error.
        OnDataAvailable = [this, BufferSize](TObject*, uint16_t) {
            std::vector<char> Buffer(BufferSize);
            sockaddr_in From{};
            int FromLen = sizeof From;
            int N = ReceiveFrom(Buffer.data(), BufferSize, From, FromLen);
            if (N >= 0)
                Received.push_back({std::string(Buffer.data(), N), From, ReadMessages});
            else if (LastError() != WSAEWOULDBLOCK)
                ReadFailures.push_back(LastError());
        };
    }

    std::vector<TDatagram> Received;
    std::vector<int> ReadFailures;
    std::vector<uint32_t> UserMessages;
    int ReadMessages = 0;
    int Errors = 0;

protected:
    // Counts every user message, and each readiness message with the read bit for this socket's
    // handle. It then passes the message on, so the component still handles it normally.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg >= WM_USER)
            UserMessages.push_back(Message.Msg);
        // WParam carries the socket handle and LParam the event bits. Only read events for this
        // socket's own handle raise ReadMessages.
        if (Message.Msg == WM_NETSOCKET_SELECT && static_cast<TSocket>(Message.WParam) == FHSocket &&
            (WSAGETSELECTEVENT(Message.LParam) & FD_READ))
            ++ReadMessages;
        TNetSocket::Dispatch(Message);
    }
};

// A platform close that keeps answering "would block" for its first Refusals calls.
class TStubbornSocket : public TProbeSocket {
public:
    using TProbeSocket::TProbeSocket;
    int Refusals = 0;
    int Calls = 0;
    std::vector<TSocket> Held;

protected:
    // Refuses the first Refusals calls with WSAEWOULDBLOCK, keeping each refused handle in Held;
    // every later call closes the handle for real.
    int CloseSocketHandle(TSocket Handle) override
    {
        if (++Calls > Refusals)
            return TProbeSocket::CloseSocketHandle(Handle);
        Held.push_back(Handle);
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
};

using TSocketPtr = std::unique_ptr<TProbeSocket, TObjectDeleter>;

// inet_addr gives the address in network byte order and htons converts the port, the forms
// sockaddr_in expects.
sockaddr_in Address(const char* Dotted, uint16_t Port)
{
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(Port);
    A.sin_addr.s_addr = inet_addr(Dotted);
    return A;
}

std::string Dotted(const sockaddr_in& A)
{
    return inet_ntoa(A.sin_addr);
}

// Returns what SendTo answers: the byte count sent, or SOCKET_ERROR.
int SendText(TCustomNetSocket& From, const char* Dotted, uint16_t Port, const std::string& Text)
{
    sockaddr_in To = Address(Dotted, Port);
    return From.SendTo(To, sizeof To, Text.data(), static_cast<int>(Text.size()));
}

// Every socket made through Udp is owned by Sockets and freed at the end of the test, which closes
// it if it is still open.
class NetSocketTest : public testing::Test {
protected:
    // A datagram socket set up as the program sets up its sockets, not yet listening.
    template <class T = TProbeSocket>
    T* Udp(uint16_t Port, bool Reuse = true)
    {
        T* S = New<T>(nullptr);
        Sockets.emplace_back(S);
        // OnError counts failures. While it is set, failures call it instead of raising an
        // exception, as FailuresRaiseWithoutOnErrorAndCallItOtherwise shows.
        S->OnError = [S](TObject*) { ++S->Errors; };
        S->SetLocalPort(std::to_string(Port));
        // Listen fails with 10022 when Port, Proto or Addr is missing, as the failure table shows,
        // so all three are filled in here.
        S->SetPort(S->LocalPort());
        S->SetProto("udp");
        S->SetAddr("0.0.0.0");
        S->SetReuseAddr(Reuse);
        return S;
    }

    // Opens a socket that collects datagrams. A failure to reach wsConnected is recorded without
    // stopping the test.
    TProbeSocket* Listening(uint16_t Port, bool Reuse = true)
    {
        TProbeSocket* S = Udp(Port, Reuse);
        S->CollectDatagrams();
        S->Listen();
        EXPECT_EQ(S->State(), wsConnected);
        return S;
    }

    std::vector<TSocketPtr> Sockets;
};

// --- address conversion ---

TEST(NetSocketAddress, IsDottedIpAcceptsFourValuesBelow256)
{
    struct {
        const char* Text;
        bool Dotted;
    } Cases[] = {
        {"127.0.0.1", true},     {"  10.1.2.3  ", true},  {"0.0.0.0", true},     {"255.255.255.255", true},
        {"1.2.3", false},        {".1.2.3.4", false},     {"1.2.3.4.", false},   {"1..2.3", false},
        {"1.2.3.256", false},    {"256.1.2.3", false},    {"1.2.3.4.5", false},  {"1.2.3.4x", false},
        {"1.2.3.4 5", false},    {"localhost", false},    {"", false},           {"1.2.3.99999999999", false},
    };
    // Spaces around the text are accepted but spaces inside it are not. A value past 255, even one
    // too large for 32 bits, rejects the text.
    for (const auto& C : Cases)
        EXPECT_EQ(IsDottedIp(C.Text), C.Dotted) << '"' << C.Text << '"';
}

TEST(NetSocketAddress, ResolveHostAnswersNetworkOrder)
{
    struct {
        const char* Text;
        uint32_t Address;
    } Cases[] = {
        {"127.0.0.1", inet_addr("127.0.0.1")},
        {" 237.1.1.1 ", inet_addr("237.1.1.1")},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"localhost", inet_addr("127.0.0.1")},
    };
    // Results are compared with inet_addr, so they are in network byte order; a name such as
    // localhost is resolved to 127.0.0.1.
    for (const auto& C : Cases)
        EXPECT_EQ(NetSocketResolveHost(C.Text), C.Address) << C.Text;
}

TEST(NetSocketAddress, ResolveHostRejectsEmptyAndOverlongTexts)
{
    struct {
        std::string Text;
        std::string Message;
    } Cases[] = {
        {"", "NetSocketResolveHost: '' Invalid Hostname."},
        {std::string(257, 'a'), "NetSocketResolveHost: '" + std::string(257, 'a') + "' Invalid Hostname."},
    };
    // An empty name and a 257-character name are both refused with "Invalid Hostname", quoting the
    // text.
    for (const auto& C : Cases) {
        try {
            NetSocketResolveHost(C.Text);
            ADD_FAILURE() << "no exception for " << C.Text;
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

// A text of four numbers is taken as an address only when it is one: with a value beyond
// 255 it goes to the name lookup, which finds no such host.
TEST(NetSocketAddress, ResolveHostLooksUpWhatIsNoDottedAddress)
{
    struct {
        const char* Text;
        std::string Message;
    } Cases[] = {
        {"1.2.3.09", "NetSocketResolveHost: '1.2.3.09' Invalid IP address."},
        {"1.2.3.256", "NetSocketResolveHost: Cannot convert host address '1.2.3.256', Error #"},
    };
    for (const auto& C : Cases) {
        try {
            NetSocketResolveHost(C.Text);
            ADD_FAILURE() << "no exception for " << C.Text;
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message().rfind(C.Message, 0), 0u) << E.Message();
        }
    }
}

TEST(NetSocketAddress, ResolvePortTakesNumbersAndServiceNames)
{
    // Digits are read up to the first non-digit, so "80abc" gives 80. A service name such as echo
    // is looked up for the given protocol.
    EXPECT_EQ(NetSocketResolvePort("37895", "udp"), 37895);
    EXPECT_EQ(NetSocketResolvePort("80abc", "tcp"), 80);
    EXPECT_EQ(NetSocketResolvePort("0", "udp"), 0);
    EXPECT_EQ(NetSocketResolvePort("65535", "udp"), 65535);
    EXPECT_EQ(NetSocketResolvePort("echo", "udp"), 7);
}

TEST(NetSocketAddress, ResolvePortRejectsBadPortsAndProtocols)
{
    struct {
        std::string Port, Proto, Message;
    } Cases[] = {
        {"", "udp", "NetSocketResolvePort: Invalid Port."},
        {std::string(32, '1'), "udp", "NetSocketResolvePort: Invalid Port."},
        {"65536", "udp", "NetSocketResolvePort: Invalid Port."},
        {"99999999999999999999", "udp", "NetSocketResolvePort: Invalid Port."},
        {"37895", "", "NetSocketResolvePort: Invalid Proto."},
        {"37895", std::string(32, 'u'), "NetSocketResolvePort: Invalid Proto."},
    };
    // An empty port, a 32-character port and values above 65535 give "Invalid Port"; an empty or
    // 32-character protocol gives "Invalid Proto".
    for (const auto& C : Cases) {
        try {
            NetSocketResolvePort(C.Port, C.Proto);
            ADD_FAILURE() << "no exception for " << C.Port << "/" << C.Proto;
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
    // An unknown service yields a message ending in the platform's error number, so only the
    // prefix is compared.
    try {
        NetSocketResolvePort("no-such-service", "udp");
        ADD_FAILURE() << "no exception for an unknown service";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message().rfind("NetSocketResolvePort: Cannot convert port 'no-such-service', Error #", 0), 0u)
            << E.Message();
    }
}

TEST(NetSocketAddress, ResolveProtoTakesNumbersAndNames)
{
    // Protocol names are trimmed and looked up, and a numeric text is taken as the protocol number
    // itself.
    EXPECT_EQ(NetSocketResolveProto("udp"), 17);
    EXPECT_EQ(NetSocketResolveProto(" tcp "), 6);
    EXPECT_EQ(NetSocketResolveProto("17"), 17);
    for (const std::string& Bad : {std::string(), std::string(32, 'x')}) {
        try {
            NetSocketResolveProto(Bad);
            ADD_FAILURE() << "no exception for '" << Bad << "'";
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message(), "NetSocketResolveProto: Invalid Protocol.");
        }
    }
    try {
        NetSocketResolveProto("nosuchproto");
        ADD_FAILURE() << "no exception for an unknown protocol";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message().rfind("NetSocketResolveProto: Cannot convert protocol 'nosuchproto', Error #", 0), 0u)
            << E.Message();
    }
}

TEST(NetSocketAddress, SocketErrorTextNamesWinsockCodes)
{
    struct {
        int Code;
        const char* Text;
    } Cases[] = {
        {0, "No Error"},
        {10035, "Operation would block"},
        {10040, "Message too long"},
        {10048, "Address already in use"},
        {10093, "WinSock not initialized"},
        {11004, "No Data"},
        {10000, "Not a WinSock error"},
        {-1, "Not a WinSock error"},
    };
    // Codes are WinSock numbers. 10000 and -1 both get the text "Not a WinSock error".
    for (const auto& C : Cases)
        EXPECT_EQ(SocketErrorText(C.Code), C.Text) << C.Code;
}

// --- opening and closing ---

TEST_F(NetSocketTest, ListenGoesThroughBoundAndListeningToConnected)
{
    TProbeSocket* S = Udp(47101);
    std::vector<std::string> Seen;
    S->OnChangeState = [&](TObject*, TSocketState Old, TSocketState New) {
        Seen.push_back(std::to_string(Old) + ">" + std::to_string(New));
    };
    S->OnSessionConnected = [&](TObject*, uint16_t Error) { Seen.push_back("connected " + std::to_string(Error)); };

    EXPECT_EQ(S->State(), wsClosed);
    // Before any bind there is no local port to report, so the text "error" is returned.
    EXPECT_EQ(S->LocalBoundPort(), "error");
    // Listen goes through three state changes, printed as the integer values of TSocketState, and
    // then OnSessionConnected reports error 0.
    S->Listen();

    EXPECT_EQ(S->State(), wsConnected);
    EXPECT_EQ(Seen, (std::vector<std::string>{"7>2", "2>6", "6>4", "connected 0"}));
    EXPECT_EQ(S->LocalBoundPort(), "47101");
    EXPECT_EQ(S->LocalBoundAddr(), "0.0.0.0");
    EXPECT_EQ(S->LastError(), 0);
    EXPECT_EQ(S->Errors, 0);
    // The socket outlives Seen and closes when the fixture frees it.
    S->OnChangeState = nullptr;
}

TEST_F(NetSocketTest, CloseReturnsToClosedOnceWithDefaultsRestored)
{
    TProbeSocket* S = Listening(47102);
    std::vector<std::string> Seen;
    S->OnChangeState = [&](TObject*, TSocketState Old, TSocketState New) {
        Seen.push_back(std::to_string(Old) + ">" + std::to_string(New));
    };
    S->OnSessionClosed = [&](TObject*, uint16_t Error) { Seen.push_back("closed " + std::to_string(Error)); };

    // The second Close finds the socket already closed and adds neither a transition nor a second
    // closed event.
    S->Close();
    S->Close();

    EXPECT_EQ(Seen, (std::vector<std::string>{"4>7", "closed 0"}));
    EXPECT_EQ(S->State(), wsClosed);
    EXPECT_EQ(S->Handle(), INVALID_SOCKET);
    // Close resets Proto, LocalPort, MultiCastIpTTL and ReuseAddr to these values, while Port
    // keeps its text.
    EXPECT_EQ(S->Proto(), "tcp");
    EXPECT_EQ(S->LocalPort(), "0");
    EXPECT_EQ(S->Port(), "47102");
    EXPECT_EQ(S->MultiCastIpTTL(), 1);
    EXPECT_EQ(S->ReuseAddr(), true);
    // Port kept its text but not its assignment: a new Listen needs it set again.
    S->Listen();
    EXPECT_EQ(S->State(), wsClosed);
    EXPECT_EQ(S->LastError(), WSAEINVAL);
}

TEST_F(NetSocketTest, ListenWithPortZeroBindsAPortOfThePlatformsChoice)
{
    TProbeSocket* S = Udp(0);
    S->Listen();
    ASSERT_EQ(S->State(), wsConnected);
    // With port 0 the platform picks a port, and LocalBoundPort reports the port that was chosen.
    EXPECT_NE(S->LocalBoundPort(), "0");
    EXPECT_NE(S->LocalBoundPort(), "error");
}

TEST_F(NetSocketTest, TwoSocketsWithReuseShareOnePort)
{
    // Both sockets bind 47103 with ReuseAddr on, and neither reports an error.
    TProbeSocket* A = Listening(47103);
    TProbeSocket* B = Listening(47103);
    EXPECT_EQ(A->Errors + B->Errors, 0);
}

// --- datagrams ---

TEST_F(NetSocketTest, DatagramsCrossBetweenTwoSocketsOnLoopback)
{
    TProbeSocket* A = Listening(47104);
    TProbeSocket* B = Listening(47105);
    std::vector<int> Sent;
    B->OnSendData = [&](TObject*, int Bytes) { Sent.push_back(Bytes); };

    // On loopback the send completes at once with 6 bytes, and OnSendData reports the same count.
    // Delivery to A still needs the message loop to run.
    EXPECT_EQ(SendText(*B, "127.0.0.1", 47104, "status"), 6);
    ASSERT_TRUE(PumpUntil([&] { return !A->Received.empty(); }));
    EXPECT_EQ(A->Received[0].Data, "status");
    // The sender's address is its bound port 47105 on 127.0.0.1.
    EXPECT_EQ(ntohs(A->Received[0].From.sin_port), 47105);
    EXPECT_EQ(Dotted(A->Received[0].From), "127.0.0.1");
    EXPECT_EQ(A->ReadCount(), 6);
    EXPECT_EQ(Sent, std::vector<int>{6});

    // The reply goes back to the address the datagram came from.
    sockaddr_in Back = A->Received[0].From;
    EXPECT_EQ(A->SendTo(Back, sizeof Back, "ok", 2), 2);
    ASSERT_TRUE(PumpUntil([&] { return !B->Received.empty(); }));
    EXPECT_EQ(B->Received[0].Data, "ok");
}

TEST_F(NetSocketTest, GroupListenerReceivesDatagramSentToTheGroup)
{
    // The group address and TTL are set before Listen, which is where the socket joins the group.
    TProbeSocket* Member = Udp(47106);
    Member->CollectDatagrams();
    Member->SetMultiCast(true);
    Member->SetMultiCastAddrStr("237.1.9.106");
    Member->SetMultiCastIpTTL(128);
    Member->Listen();
    ASSERT_EQ(Member->State(), wsConnected);
    TProbeSocket* Sender = Listening(47107);

    EXPECT_EQ(SendText(*Sender, "237.1.9.106", 47106, "to the group"), 12);
    ASSERT_TRUE(PumpUntil([&] { return !Member->Received.empty(); }));
    EXPECT_EQ(Member->Received[0].Data, "to the group");
    EXPECT_EQ(ntohs(Member->Received[0].From.sin_port), 47107);
}

TEST_F(NetSocketTest, GroupJoinedOnLocalHostReceivesToo)
{
    TProbeSocket* Member = Udp(47108);
    Member->CollectDatagrams();
    Member->SetMultiCast(true);
    Member->SetMultiCastAddrStr("237.1.9.108");
    // With UseLocalHost set, the socket receives its own datagram sent to the group it joined.
    Member->SetUseLocalHost(true);
    Member->Listen();
    ASSERT_EQ(Member->State(), wsConnected);

    EXPECT_EQ(SendText(*Member, "237.1.9.108", 47108, "looped"), 6);
    ASSERT_TRUE(PumpUntil([&] { return !Member->Received.empty(); }));
    EXPECT_EQ(Member->Received[0].Data, "looped");
}

TEST_F(NetSocketTest, ListenNeverAppliesTheMulticastTimeToLive)
{
    TProbeSocket* S = Udp(47109);
    S->SetMultiCast(true);
    S->SetMultiCastAddrStr("237.1.9.109");
    S->SetMultiCastIpTTL(128);
    S->Listen();
    ASSERT_EQ(S->State(), wsConnected);

    DWORD Ttl = 0;
    int Len = sizeof Ttl;
    // IP_MULTICAST_TTL is read back as a DWORD. The test expects 1 although 128 was set before
    // Listen.
    ASSERT_EQ(getsockopt(S->Handle(), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<char*>(&Ttl), &Len), 0);
    EXPECT_EQ(Ttl, 1u);
}

TEST_F(NetSocketTest, OneReadinessMessageDrainsEveryQueuedDatagram)
{
    TProbeSocket* Receiver = Listening(47110);
    TProbeSocket* Sender = Listening(47111);
    for (const char* Text : {"one", "two", "three"})
        SendText(*Sender, "127.0.0.1", 47110, Text);

    ASSERT_TRUE(PumpUntil([&] { return Receiver->Received.size() == 3; }));
    // All three datagrams carry ReadMessage 1: while handling the first readiness message, the
    // component called the handler for every queued datagram.
    for (const TDatagram& D : Receiver->Received)
        EXPECT_EQ(D.ReadMessage, 1) << D.Data;
    EXPECT_EQ(Receiver->Received[2].Data, "three");
}

TEST_F(NetSocketTest, NoReceiveLoopTakesOneDatagramPerReadinessMessage)
{
    TProbeSocket* Receiver = Udp(47112);
    Receiver->CollectDatagrams();
    // wsoNoReceiveLoop makes each readiness message call the handler once, so each datagram
    // arrives under a later message count than the one before.
    Receiver->SetComponentOptions({wsoNoReceiveLoop});
    Receiver->Listen();
    TProbeSocket* Sender = Listening(47113);
    for (const char* Text : {"one", "two", "three"})
        SendText(*Sender, "127.0.0.1", 47112, Text);

    ASSERT_TRUE(PumpUntil([&] { return Receiver->Received.size() == 3; }));
    EXPECT_EQ(Receiver->Received[0].ReadMessage, 1);
    EXPECT_LT(Receiver->Received[0].ReadMessage, Receiver->Received[1].ReadMessage);
    EXPECT_LT(Receiver->Received[1].ReadMessage, Receiver->Received[2].ReadMessage);
}

TEST_F(NetSocketTest, ListenAsksThePlatformForTheReceiveBufferSize)
{
    auto PlatformSize = [](TProbeSocket* S) {
        int Size = 0;
        int Len = sizeof Size;
        getsockopt(S->Handle(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&Size), &Len);
        return Size;
    };
    TProbeSocket* Default = Listening(47140);
    TProbeSocket* Sized = Udp(47141);
    Sized->SetReceiveBufferSize(1 << 20);
    Sized->Listen();
    ASSERT_EQ(Sized->State(), wsConnected);
    // ReceiveBufferSize 0 leaves the platform's own size, which is below 1 MB here. A size set
    // before Listen is requested from the platform, which may grant more than was asked.
    EXPECT_EQ(Default->ReceiveBufferSize(), 0);
    EXPECT_LT(PlatformSize(Default), 1 << 20);
    EXPECT_GE(PlatformSize(Sized), 1 << 20);
    EXPECT_EQ(Sized->Errors, 0);
}

TEST_F(NetSocketTest, MayHoldDataIsFalseOnlyWhenThePlatformTellsNothingWaits)
{
    TProbeSocket* Closed = Udp(47142);
    // A socket with no handle cannot ask the platform, so it reports that it may hold data.
    EXPECT_TRUE(Closed->MayHoldData());
    // Without handler and without the message loop the datagram stays queued.
    TProbeSocket* Receiver = Udp(47143);
    Receiver->Listen();
    // Before anything is sent the platform reports nothing waiting. Right after the loopback send
    // the datagram is queued, because neither a handler nor the message loop has taken it.
    EXPECT_FALSE(Receiver->MayHoldData());
    TProbeSocket* Sender = Listening(47144);
    SendText(*Sender, "127.0.0.1", 47143, "waiting");
    EXPECT_TRUE(Receiver->MayHoldData());
    EXPECT_EQ(Closed->Errors + Receiver->Errors, 0);
}

TEST_F(NetSocketTest, DatagramLargerThanTheBufferFailsItsReadAndLaterOnesArrive)
{
    TProbeSocket* Receiver = Listening(47114);
    Receiver->CollectDatagrams(16);
    TProbeSocket* Sender = Listening(47115);

    SendText(*Sender, "127.0.0.1", 47114, std::string(100, 'x'));
    SendText(*Sender, "127.0.0.1", 47114, "fits");

    ASSERT_TRUE(PumpUntil([&] { return !Receiver->Received.empty(); }));
    // The 100-byte datagram fails once with WSAEMSGSIZE and is then gone. The next read gets
    // "fits", and ReadCount counts only its 4 bytes.
    EXPECT_EQ(Receiver->ReadFailures, std::vector<int>{WSAEMSGSIZE});
    ASSERT_EQ(Receiver->Received.size(), 1u);
    EXPECT_EQ(Receiver->Received[0].Data, "fits");
    EXPECT_EQ(Receiver->ReadCount(), 4);
}

TEST_F(NetSocketTest, QueuedDataWithoutHandlerAreDiscarded)
{
    TProbeSocket* Receiver = Udp(47116);
    Receiver->Listen();
    TProbeSocket* Sender = Listening(47117);

    SendText(*Sender, "127.0.0.1", 47116, "nobody listens");
    // Waiting for the readiness message lets the component handle the first datagram while no
    // handler is set. That datagram is discarded, so ReadCount 5 counts only "heard".
    ASSERT_TRUE(PumpUntil([&] { return Receiver->ReadMessages > 0; }));
    Receiver->CollectDatagrams();
    SendText(*Sender, "127.0.0.1", 47116, "heard");
    ASSERT_TRUE(PumpUntil([&] { return !Receiver->Received.empty(); }));
    EXPECT_EQ(Receiver->Received[0].Data, "heard");
    EXPECT_EQ(Receiver->ReadCount(), 5);
}

TEST_F(NetSocketTest, SendToOnClosedSocketAnswersMinusOneAndKeepsLastError)
{
    TProbeSocket* S = Udp(47118);
    int Sent = 0;
    S->OnSendData = [&](TObject*, int) { ++Sent; };
    // On a closed socket SendTo answers SOCKET_ERROR without changing LastError and without
    // calling OnError or OnSendData.
    EXPECT_EQ(SendText(*S, "127.0.0.1", 47119, "lost"), SOCKET_ERROR);
    EXPECT_EQ(S->LastError(), 0);
    EXPECT_EQ(S->Errors, 0);
    EXPECT_EQ(Sent, 0);
}

// --- failures ---

TEST_F(NetSocketTest, BindOnPortInUseLeavesSocketClosedWithItsError)
{
    // Without ReuseAddr the second bind of 47120 fails. The socket never leaves wsClosed, so
    // OnChangeState is never called, while OnError is called once.
    Listening(47120, false);
    TProbeSocket* Second = Udp(47120, false);
    std::vector<std::string> Seen;
    Second->OnChangeState = [&](TObject*, TSocketState Old, TSocketState New) {
        Seen.push_back(std::to_string(Old) + ">" + std::to_string(New));
    };

    Second->Listen();

    EXPECT_EQ(Second->State(), wsClosed);
    EXPECT_EQ(Second->Handle(), INVALID_SOCKET);
    EXPECT_EQ(Second->LastError(), WSAEADDRINUSE);
    EXPECT_EQ(Second->Errors, 1);
    EXPECT_TRUE(Seen.empty());
}

TEST_F(NetSocketTest, RefusedGroupJoinLeavesSocketClosedWithItsError)
{
    TProbeSocket* S = Udp(47121);
    S->SetMultiCast(true);
    S->SetMultiCastAddrStr("10.1.2.3");

    S->Listen();

    EXPECT_EQ(S->State(), wsClosed);
    EXPECT_EQ(S->Handle(), INVALID_SOCKET);
    EXPECT_NE(S->LastError(), 0);
    EXPECT_EQ(S->Errors, 1);
    // Nothing holds the port any more.
    Listening(47121, false);
}

// A socket whose window could not be made cannot be told of readiness.
class TWindowlessSocket : public TProbeSocket {
public:
    // DestroySocketWindow runs after the base constructor has made the window, so the socket
    // starts without one.
    explicit TWindowlessSocket(TComponent* AOwner) : TProbeSocket(AOwner) { DestroySocketWindow(); }
};

TEST_F(NetSocketTest, SocketWithoutWindowFailsListenVisibly)
{
    TWindowlessSocket* S = Udp<TWindowlessSocket>(47122);
    // Listen fails with WSAEINVAL, reports once through OnError and keeps no handle.
    S->Listen();
    EXPECT_EQ(S->State(), wsClosed);
    EXPECT_EQ(S->Handle(), INVALID_SOCKET);
    EXPECT_EQ(S->LastError(), WSAEINVAL);
    EXPECT_EQ(S->Errors, 1);
}

TEST_F(NetSocketTest, FailuresRaiseWithoutOnErrorAndCallItOtherwise)
{
    // This listener holds 47123 without ReuseAddr, so the "port in use" case cannot bind; the
    // cases that fail earlier never reach the bind.
    Listening(47123, false);
    struct {
        const char* Name;
        std::function<void(TProbeSocket*)> Prepare;
        std::function<void(TProbeSocket*)> Act;
        std::string Message;
    } Cases[] = {
        {"no port", [](TProbeSocket* S) { S->SetPort(""); }, [](TProbeSocket* S) { S->Listen(); },
         "Error 10022 in function listen: port not assigned\r\nInvalid argument"},
        {"no protocol", [](TProbeSocket* S) { S->SetProto(""); }, [](TProbeSocket* S) { S->Listen(); },
         "Error 10022 in function listen: protocol not assigned\r\nInvalid argument"},
        {"no address", [](TProbeSocket* S) { S->SetAddr(" "); }, [](TProbeSocket* S) { S->Listen(); },
         "Error 10022 in function listen: address not assigned\r\nInvalid argument"},
        {"bad address", [](TProbeSocket* S) { S->SetAddr("1.2.3.09"); }, [](TProbeSocket* S) { S->Listen(); },
         "listen: NetSocketResolveHost: '1.2.3.09' Invalid IP address."},
        {"port in use", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->Listen(); },
         "Error 10048 in function Bind\r\nAddress already in use"},
        {"port while open", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->SetPort("47124"); },
         "Cannot change Port if not closed"},
        {"protocol while open", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->SetProto("tcp"); },
         "Cannot change Proto if not closed"},
        {"address while open", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->SetAddr("127.0.0.1"); },
         "Cannot change Addr if not closed"},
        {"local port while open", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->SetLocalPort("1"); },
         "Cannot change LocalPort if not closed"},
        {"local address while open", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->SetLocalAddr("127.0.0.1"); },
         "Cannot change LocalAddr if not closed"},
        {"invalid local address", [](TProbeSocket*) {}, [](TProbeSocket* S) { S->SetLocalAddr("no address"); },
         "SetLocalAddr(): Invalid IP address"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Cases whose message starts with "Cannot change" need an open socket, so they listen on
        // 47125 first; all the others act on a closed socket on 47123.
        const bool NeedsOpen = std::string(C.Message).rfind("Cannot change", 0) == 0;
        for (bool WithHandler : {true, false}) {
            TProbeSocket* S = Udp(NeedsOpen ? 47125 : 47123, false);
            C.Prepare(S);
            if (NeedsOpen)
                S->Listen();
            // Clearing OnError makes the failure raise ESocketException. With the handler set, the
            // same failure is counted and nothing escapes.
            if (!WithHandler)
                S->OnError = nullptr;
            if (WithHandler) {
                EXPECT_NO_THROW(C.Act(S));
                EXPECT_EQ(S->Errors, 1);
            } else {
                try {
                    C.Act(S);
                    ADD_FAILURE() << "no exception";
                } catch (const ESocketException& E) {
                    // Platform failures name the error code and the function, then give the
                    // platform's text after a CR LF; the other failures give a fixed text.
                    EXPECT_EQ(E.Message(), C.Message);
                }
            }
            // Closing frees 47125 so the next pass and the next case can listen on it again.
            S->Close();
        }
    }
}

TEST_F(NetSocketTest, SettingTheSameTextWhileOpenChangesNothing)
{
    TProbeSocket* S = Listening(47126);
    // Setting Port, Proto and Addr to the text they already hold is not treated as a change, so no
    // error is reported while the socket is open.
    S->SetPort("47126");
    S->SetProto("udp");
    S->SetAddr("0.0.0.0");
    EXPECT_EQ(S->Errors, 0);
    EXPECT_EQ(S->State(), wsConnected);
}

TEST_F(NetSocketTest, LocalAddrIsKeptInCanonicalDottedForm)
{
    TProbeSocket* S = Udp(47127);
    struct {
        const char* Text;
        const char* Stored;
        int Errors;
    } Cases[] = {
        {"", "0.0.0.0", 0},
        {"127.0.0.1", "127.0.0.1", 0},
        {"10.0.0.010", "10.0.0.8", 0},
        {"no address", "255.255.255.255", 1},
    };
    for (const auto& C : Cases) {
        S->Errors = 0;
        S->SetLocalAddr(C.Text);
        EXPECT_EQ(S->LocalAddr(), C.Stored) << C.Text;
        EXPECT_EQ(S->Errors, C.Errors) << C.Text;
    }
}

TEST_F(NetSocketTest, SendFlagsMapToTheOutOfBandFlag)
{
    TProbeSocket* S = Udp(47128);
    EXPECT_EQ(S->SendFlags(), wsSendNormal);
    S->SetSendFlags(wsSendUrgent);
    EXPECT_EQ(S->SendFlags(), wsSendUrgent);
    // A value that is neither flag is reported through OnError, and the previous flag stays in
    // place.
    S->SetSendFlags(static_cast<TSocketSendFlags>(7));
    EXPECT_EQ(S->Errors, 1);
    EXPECT_EQ(S->SendFlags(), wsSendUrgent);
}

TEST_F(NetSocketTest, TimeValuesAreTestedClearedAndCompared)
{
    TProbeSocket* S = Udp(0);
    struct Case {
        timeval A;
        timeval B;
        bool ASet;
        int Order;
    };
    const Case Cases[] = {
        {{0, 0}, {0, 0}, false, 0}, {{0, 1}, {0, 0}, true, 1},  {{1, 0}, {0, 999999}, true, 1},
        {{2, 5}, {2, 7}, true, -1}, {{2, 7}, {3, 0}, true, -1}, {{4, 4}, {4, 4}, true, 0},
    };
    // A time value counts as set when either field is nonzero. Comparison goes by seconds first
    // and by microseconds only on a tie, so 1.0 comes after 0.999999.
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.A.tv_sec) + "." + std::to_string(C.A.tv_usec));
        EXPECT_EQ(S->TimeValIsSet(C.A), C.ASet);
        const int Order = S->TimeValCompare(C.A, C.B);
        // Only the sign of TimeValCompare is checked, mapped to -1, 0 or 1.
        EXPECT_EQ((Order > 0) - (Order < 0), C.Order);
        timeval Cleared = C.A;
        S->TimeValClear(Cleared);
        EXPECT_FALSE(S->TimeValIsSet(Cleared));
    }
}

// --- closing that the platform refuses ---

TEST_F(NetSocketTest, CloseRetriesWhileThePlatformWouldBlock)
{
    TStubbornSocket* S = Udp<TStubbornSocket>(47129);
    S->Refusals = 2;
    S->Listen();
    ASSERT_EQ(S->State(), wsConnected);

    S->Close();

    // Two refusals and then success give three calls, and no error is reported.
    EXPECT_EQ(S->Calls, 3);
    EXPECT_EQ(S->State(), wsClosed);
    EXPECT_EQ(S->Errors, 0);
}

TEST_F(NetSocketTest, CloseGivesUpAfterABoundedNumberOfAttempts)
{
    TStubbornSocket* S = Udp<TStubbornSocket>(47130);
    S->Refusals = 1000;
    S->Listen();
    ASSERT_EQ(S->State(), wsConnected);
    TSocket Handle = S->Handle();

    S->Close();

    // After 10 refused attempts Close stops, reports WSAEWOULDBLOCK once and forgets the handle,
    // so the test closes that handle itself.
    EXPECT_EQ(S->Calls, 10);
    EXPECT_EQ(S->Errors, 1);
    EXPECT_EQ(S->LastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(S->Handle(), INVALID_SOCKET);
    closesocket(Handle);
    // The next Close finds no handle and settles the state.
    S->Close();
    EXPECT_EQ(S->State(), wsClosed);
}

// --- messages of the hidden window ---

TEST_F(NetSocketTest, PostCloseClosesFromTheMessageLoop)
{
    TProbeSocket* S = Listening(47131);
    // PostClose only posts a message; the state changes when the message loop handles it.
    S->PostClose();
    EXPECT_EQ(S->State(), wsConnected);
    ASSERT_TRUE(PumpUntil([&] { return S->State() == wsClosed; }));
}

TEST_F(NetSocketTest, PostFreeFreesFromTheMessageLoop)
{
    // The socket belongs to Owner, not to Sockets, so its freeing shows in Owner's component
    // count.
    auto Owner = std::unique_ptr<TComponent, TObjectDeleter>(New<TComponent>(nullptr));
    TProbeSocket* S = New<TProbeSocket>(Owner.get());
    S->SetPort("47132");
    S->SetProto("udp");
    S->SetAddr("0.0.0.0");
    S->Listen();
    ASSERT_EQ(S->State(), wsConnected);

    // PostFree leaves the socket in place until the message loop frees it. That also releases
    // 47132, which the listener without ReuseAddr below proves.
    S->PostFree();
    ASSERT_EQ(Owner->ComponentCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Owner->ComponentCount() == 0; }));
    // The port is free again.
    Listening(47132, false);
}

TEST_F(NetSocketTest, ExceptionWhileHandlingAMessageClosesUnlessTheHandlerKeepsTheSocket)
{
    for (bool KeepOpen : {false, true}) {
        SCOPED_TRACE(KeepOpen ? "kept" : "closed");
        TProbeSocket* S = Listening(KeepOpen ? 47133 : 47134);
        std::string Seen;
        // The handler receives the exception raised while a message was handled. CanClose false
        // keeps the socket connected, and true closes it.
        S->OnBgException = [&](TObject*, const Exception& E, bool& CanClose) {
            Seen = E.Message();
            CanClose = !KeepOpen;
        };
        // Handling this message raises the exception that reaches OnBgException.
        PostMessageA(S->Window(), WM_NETSOCKET_TEST_EXCEPTION, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !Seen.empty(); }));
        EXPECT_EQ(Seen, "Test exception in NetSocket");
        EXPECT_EQ(S->State(), KeepOpen ? wsConnected : wsClosed);
    }
}

TEST_F(NetSocketTest, TheHiddenWindowIsOfTheSocketsOwnClassAndHoldsItsSocket)
{
    TProbeSocket* S = Udp(47137);
    HWND Window = S->Window();
    char Name[64] = {};
    ASSERT_GT(GetClassNameA(Window, Name, sizeof Name), 0);
    EXPECT_STREQ(Name, "NetSocketWindowClass");
    EXPECT_EQ(GetClassLongPtrA(Window, GCL_STYLE), 0u);
    EXPECT_EQ(GetClassLongPtrA(Window, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongPtrA(Window, GCL_CBWNDEXTRA), sizeof(LONG_PTR));
    // The window's one extra slot holds the socket as a TCustomNetSocket pointer, so the
    // comparison casts to that base class.
    EXPECT_EQ(GetWindowLongPtrA(Window, 0), reinterpret_cast<LONG_PTR>(static_cast<TCustomNetSocket*>(S)));
    // The window is a popup tool window, hidden and with no parent.
    EXPECT_EQ(GetWindowLongPtrA(Window, GWL_STYLE) & WS_POPUP, WS_POPUP);
    EXPECT_EQ(GetWindowLongPtrA(Window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_FALSE(IsWindowVisible(Window));
    EXPECT_EQ(GetParent(Window), nullptr);
    // A second socket has a window of the same class, holding that socket.
    TProbeSocket* Other = Udp(47138);
    // The two windows share one registered class, compared here by its atom.
    EXPECT_EQ(GetClassLongPtrA(Other->Window(), GCW_ATOM), GetClassLongPtrA(Window, GCW_ATOM));
    EXPECT_EQ(GetWindowLongPtrA(Other->Window(), 0), reinterpret_cast<LONG_PTR>(static_cast<TCustomNetSocket*>(Other)));
}

TEST_F(NetSocketTest, EchoMessageIsAnsweredOnTheSameWindow)
{
    TProbeSocket* S = Udp(47135);
    // The window answers WM_NETSOCKET_ECHO with WM_NETSOCKET_ECHOED to itself, and Dispatch
    // records both messages in that order.
    PostMessageA(S->Window(), WM_NETSOCKET_ECHO, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return S->UserMessages.size() == 2; }));
    EXPECT_EQ(S->UserMessages, (std::vector<uint32_t>{WM_NETSOCKET_ECHO, WM_NETSOCKET_ECHOED}));
}

TEST_F(NetSocketTest, LastSocketGoneReleasesTheLibraryAndTheNextLoadsItAgain)
{
    Listening(47136);
    // Freeing the last socket cleans up WinSock, so a plain socket call fails with
    // WSANOTINITIALISED until a new socket starts WinSock again.
    Sockets.clear();
    SOCKET Probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_EQ(Probe, INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    if (Probe != INVALID_SOCKET)
        closesocket(Probe);

    TProbeSocket* Again = Listening(47136);
    EXPECT_EQ(Again->Errors, 0);
}

// --- the box ports, while the box simulator holds them too ---

// Run by the ctest test netsocket_beside_boxsim, which starts the simulator with one
// configured and one unconfigured box; skipped in the plain run.
TEST_F(NetSocketTest, BoxPortsReceiveGroupDatagramsBesideTheBoxSimulator)
{
    if (!std::getenv("TARN_BOXSIM"))
        GTEST_SKIP() << "needs the box simulator";
    struct {
        uint16_t Port;
        const char* Group;
    } BoxSockets[] = {{37895, "237.1.1.1"}, {57923, "237.1.1.2"}};
    std::vector<TProbeSocket*> Opened;
    // Each box port listens in its own group with TTL 128 and ReuseAddr on, sharing the port with
    // the simulator.
    for (const auto& B : BoxSockets) {
        TProbeSocket* S = Udp(B.Port);
        S->CollectDatagrams();
        S->SetMultiCastIpTTL(128);
        S->SetMultiCast(true);
        S->SetMultiCastAddrStr(B.Group);
        S->Listen();
        // The port and LastError are printed so a failed open can be traced to its port.
        EXPECT_EQ(S->State(), wsConnected) << B.Port << " error " << S->LastError();
        Opened.push_back(S);
    }
    for (TProbeSocket* S : Opened) {
        ASSERT_TRUE(PumpUntil([&] { return !S->Received.empty(); })) << S->Port();
        // Each socket must receive at least one datagram, sent from a 127.x address other than
        // 127.0.0.1.
        EXPECT_EQ(Dotted(S->Received[0].From).rfind("127.", 0), 0u);
        EXPECT_NE(Dotted(S->Received[0].From), "127.0.0.1");
    }
}

} // namespace
