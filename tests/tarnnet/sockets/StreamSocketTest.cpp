// The stream side of the socket component on loopback: connecting, accepting and adopting
// connections, buffered sending in chunks, receiving, the peer, closing variants, pausing,
// the checks of Connect, a datagram connect, and host-name lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/core/StringList.h"
#include "tests/support/FreedMemory.h"
#include "tests/tarnnet/sockets/SocketTestSupport.h"

namespace {

// Builds distinguishable test data: bytes cycle through 'A' to 'W' (index 23 is 'A' again), so a
// chunk sent twice, lost or out of order shows up in the comparison.
std::string Pattern(size_t Size)
{
    std::string Text(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
        Text[I] = static_cast<char>('A' + I % 23);
    return Text;
}

// ---- Connecting ----

TEST_F(StreamSocketTest, ConnectGoesThroughOpenedAndConnectingToConnected)
{
    TRecordingSocket* C = Client();
    std::vector<std::string> States;
    C->OnChangeState = [&](TObject*, TSocketState Old, TSocketState New) {
        // Transitions are recorded as the enumeration's values in text, old then new.
        States.push_back(std::to_string(Old) + ">" + std::to_string(New));
    };
    C->Connect();
    EXPECT_EQ(C->State(), wsConnecting);
    ASSERT_TRUE(PumpUntil([&] { return C->State() == wsConnected && Server(); }));
    // Recording stops here so that transitions after the test body, such as the close at teardown,
    // don't write to the local vector.
    C->OnChangeState = nullptr;

    EXPECT_EQ(States, (std::vector<std::string>{"7>1", "1>3", "3>4"}));
    // The platform's write readiness after the connect finds nothing queued.
    ASSERT_TRUE(PumpUntil([&] { return C->Events.size() == 2; }));
    EXPECT_EQ(C->Events, (std::vector<std::string>{"connected 0", "sent 0"}));
    EXPECT_EQ(C->PeerAddr(), "127.0.0.1");
    EXPECT_EQ(C->PeerPort(), std::to_string(ListenPort));
    ASSERT_TRUE(PumpUntil([&] { return Server()->State() == wsConnected; }));
    // The server's peer port is the client's bound local port, showing both ends are the same
    // connection.
    EXPECT_EQ(Server()->PeerPort(), C->LocalBoundPort());
    EXPECT_EQ(Server()->PeerAddr(), "127.0.0.1");
    EXPECT_EQ(C->Errors + Server()->Errors, 0);
}

TEST_F(StreamSocketTest, BytesTravelBothWays)
{
    TRecordingSocket* C = Connected();
    EXPECT_EQ(C->SendText("hello"), 5);
    ASSERT_TRUE(PumpUntil([&] { return Server()->Received == "hello"; }));
    EXPECT_EQ(Server()->ReadCount(), 5);

    Server()->SendText("welcome");
    ASSERT_TRUE(PumpUntil([&] { return C->Received == "welcome"; }));
    EXPECT_EQ(C->DataErrors.front(), 0);
}

TEST_F(StreamSocketTest, ReceiveTextTakesWhatIsWaiting)
{
    TRecordingSocket* C = Connected();
    std::string Text;
    // This handler replaces the collecting one, so the data is taken only through ReceiveText.
    Server()->OnDataAvailable = [&](TObject*, uint16_t) { Text += Server()->ReceiveText(); };
    C->SendText("a line of text");
    ASSERT_TRUE(PumpUntil([&] { return Text == "a line of text"; }));
    // Nothing waiting: the read would block and answers no text.
    EXPECT_EQ(Server()->ReceiveText(), "");
    // A read with nothing waiting returns empty text and leaves WSAEWOULDBLOCK as the last error.
    EXPECT_EQ(Server()->LastError(), WSAEWOULDBLOCK);
}

TEST_F(StreamSocketTest, ASocketBeingDesignedCountsNothingToReadAndReportsNothing)
{
    TRecordingSocket* C = Client();
    C->Design();
    // While designed the socket answers -1 for the received count and reports no error.
    EXPECT_EQ(C->RcvdCount(), -1);
    EXPECT_EQ(C->Errors, 0);
}

TEST_F(StreamSocketTest, ConnectToAPortNobodyListensOnReportsTheRefusalAndCloses)
{
    TRecordingSocket* C = Client(ListenPort + 1000);
    C->Connect();
    ASSERT_TRUE(PumpUntil([&] { return C->State() == wsClosed; }));
    // A refused connect reports its code through the connect event, then a close with code 0.
    EXPECT_EQ(C->Events, (std::vector<std::string>{"connected 10061", "closed 0"}));
}

TEST_F(StreamSocketTest, ConnectRefusesWhatItCannotStart)
{
    struct {
        const char* Name;
        std::function<void(TRecordingSocket*)> Prepare;
        std::string Message;
    } Cases[] = {
        {"no port", [](TRecordingSocket* S) { S->SetPort(""); }, "Connect: No Port Specified"},
        {"no address", [](TRecordingSocket* S) { S->SetAddr(""); }, "Connect: No IP Address Specified"},
        {"no protocol", [](TRecordingSocket* S) { S->SetProto(""); }, "Connect: No Protocol Specified"},
        {"bad address", [](TRecordingSocket* S) { S->SetAddr("1.2.3.09"); },
         "connect: NetSocketResolveHost: '1.2.3.09' Invalid IP address."},
        {"bad port", [](TRecordingSocket* S) { S->SetPort("99999"); }, "connect: NetSocketResolvePort: Invalid Port."},
    };
    // Each of these checks runs before a handle is made, so every case ends closed with no handle.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRecordingSocket* S = Client();
        C.Prepare(S);
        S->OnError = nullptr;
        try {
            S->Connect();
            ADD_FAILURE() << "no exception";
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        EXPECT_EQ(S->State(), wsClosed);
        EXPECT_EQ(S->Handle(), INVALID_SOCKET);
    }
}

TEST_F(StreamSocketTest, SecondConnectOnASocketInUseIsRefused)
{
    TRecordingSocket* C = Connected();
    C->Connect();
    // The second Connect is counted as one error and leaves the live connection usable.
    EXPECT_EQ(C->Errors, 1);
    EXPECT_EQ(C->State(), wsConnected);
    C->SendText("still here");
    ASSERT_TRUE(PumpUntil([&] { return Server()->Received == "still here"; }));
}

TEST_F(StreamSocketTest, ConnectBindsTheLocalPortAskedFor)
{
    TRecordingSocket* C = Client();
    // Binds a fixed port 500 above the listener; the server must see it as the peer port.
    C->SetLocalPort(std::to_string(ListenPort + 500));
    C->Connect();
    ASSERT_TRUE(PumpUntil([&] { return C->State() == wsConnected && Server(); }));
    EXPECT_EQ(C->LocalBoundPort(), std::to_string(ListenPort + 500));
    EXPECT_EQ(Server()->PeerPort(), std::to_string(ListenPort + 500));
}

TEST_F(StreamSocketTest, ConnectAppliesTheLingerSetting)
{
    struct {
        TSocketLingerOnOff OnOff;
        int Timeout;
        u_short ExpectOnOff;
        u_short ExpectTimeout;
    } Cases[] = {{wsLingerOn, 5, 1, 5}, {wsLingerOff, 0, 0, 0}};
    for (const auto& L : Cases) {
        TRecordingSocket* C = Client();
        C->SetLingerOnOff(L.OnOff);
        C->SetLingerTimeout(L.Timeout);
        // Connect applies linger to the new handle before returning, so reading it straight after
        // shows the setting: on with 5 gives 1 and 5, off gives 0 and 0.
        C->Connect();
        linger Value{};
        int Len = sizeof Value;
        ASSERT_EQ(getsockopt(C->Handle(), SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&Value), &Len), 0);
        EXPECT_EQ(Value.l_onoff, L.ExpectOnOff);
        EXPECT_EQ(Value.l_linger, L.ExpectTimeout);
    }
}

TEST_F(StreamSocketTest, AcceptKeepsTheHandleItAnswered)
{
    Connected();
    ASSERT_NE(Listener->LastAccepted(), INVALID_SOCKET);
    // The accepted handle is the one the server socket took over.
    EXPECT_EQ(Listener->LastAccepted(), Server()->Handle());
}

TEST_F(StreamSocketTest, AcceptAndDupRefuseWhatTheyCannotTake)
{
    TRecordingSocket* C = Client();
    // A client that never listened has nothing to accept and gets WSAEINVAL.
    EXPECT_EQ(C->Accept(), INVALID_SOCKET);
    EXPECT_EQ(C->LastError(), WSAEINVAL);
    C->Dup(INVALID_SOCKET);
    C->Dup(0);
    // Three errors: the failed Accept and each refused Dup, after which the socket stays closed.
    EXPECT_EQ(C->Errors, 3);
    EXPECT_EQ(C->State(), wsClosed);
}

// ---- Sending ----

TEST_F(StreamSocketTest, SendQueuesChunksAndTheRestLeavesOnWriteReadiness)
{
    TRecordingSocket* C = Connected();
    // The first platform send would block, so all 4000 bytes stay queued while Send still reports
    // 4000.
    C->SendPlan = {TRecordingSocket::WouldBlock};
    const std::string Data = Pattern(4000);

    EXPECT_EQ(C->Send(Data.data(), 4000), 4000);
    EXPECT_FALSE(C->AllSent());
    // Sends go in chunks of at most 1460 bytes; only the first chunk was tried.
    EXPECT_EQ(C->SendCalls, std::vector<int>{1460});

    ASSERT_TRUE(PumpUntil([&] { return Server()->Received.size() == 4000; }));
    EXPECT_EQ(Server()->Received, Data);
    // The blocked chunk is tried again on write readiness, then the rest: 1460 + 1460 + 1080 =
    // 4000 bytes actually sent.
    EXPECT_EQ(C->SendCalls, (std::vector<int>{1460, 1460, 1460, 1080}));
    EXPECT_TRUE(C->AllSent());
    EXPECT_EQ(C->Events, std::vector<std::string>{"sent 0"});
}

TEST_F(StreamSocketTest, PartialSendTriesAgainAtOnce)
{
    TRecordingSocket* C = Connected();
    C->SendPlan = {100};
    const std::string Data = Pattern(2000);
    C->Send(Data.data(), 2000);
    // The first send takes only 100 of 1460, so the remaining 1360 go at once, then the last 540
    // (2000 - 100 - 1360).
    EXPECT_EQ(C->SendCalls, (std::vector<int>{1460, 1360, 540}));
    EXPECT_TRUE(C->AllSent());
    ASSERT_TRUE(PumpUntil([&] { return Server()->Received.size() == 2000; }));
    EXPECT_EQ(Server()->Received, Data);
}

TEST_F(StreamSocketTest, DataSentFollowsFromTheMessageLoopOnce)
{
    TRecordingSocket* C = Connected();
    int Sent = 0;
    C->OnSendData = [&](TObject*, int Bytes) { Sent += Bytes; };
    C->SendText("all at once");
    EXPECT_TRUE(C->AllSent());
    // OnSendData reports the 11 bytes inside Send itself, while the "sent" event waits for the
    // message loop.
    EXPECT_EQ(Sent, 11);
    EXPECT_TRUE(C->Events.empty());
    ASSERT_TRUE(PumpUntil([&] { return Server()->Received == "all at once"; }));
    ASSERT_TRUE(PumpUntil([&] { return !C->Events.empty(); }));
    EXPECT_EQ(C->Events, std::vector<std::string>{"sent 0"});
}

TEST_F(StreamSocketTest, SendOfNothingQueuesNothing)
{
    TRecordingSocket* C = Connected();
    EXPECT_EQ(C->Send("", 0), 0);
    EXPECT_EQ(C->SendText(""), 0);
    // An empty send makes no platform call, yet a "sent 0" still arrives from the loop.
    EXPECT_TRUE(C->SendCalls.empty());
    EXPECT_TRUE(C->AllSent());
    ASSERT_TRUE(PumpUntil([&] { return !C->Events.empty(); }));
    EXPECT_EQ(C->Events, std::vector<std::string>{"sent 0"});
}

// The data of a connection lost while sending never went out: the loss is reported as a
// close, once, and nothing as sent, whether the platform refuses at once or at a later
// write readiness.
TEST_F(StreamSocketTest, ConnectionLostWhileSendingIsReportedClosedAndNothingAsSent)
{
    for (const bool Later : {false, true}) {
        for (const int Code : {WSAECONNRESET, WSAECONNABORTED, WSAENOTCONN, WSAENOTSOCK, WSAEINVAL}) {
            SCOPED_TRACE(std::to_string(Code) + (Later ? " at a later write readiness" : " inside Send"));
            TRecordingSocket* C = Connected();
            if (Later)
                C->SendPlan = {TRecordingSocket::WouldBlock, TRecordingSocket::Fails(Code)};
            else
                C->SendPlan = {TRecordingSocket::Fails(Code)};
            // Send accepts the 4 bytes even when the platform then refuses them.
            EXPECT_EQ(C->SendText("lost"), 4);
            // One pass of the message loop is enough for the loss to close the socket.
            Application->ProcessMessages();
            EXPECT_EQ(C->State(), wsClosed);
            EXPECT_EQ(C->Events, std::vector<std::string>{"closed " + std::to_string(Code)});
            // The loss shows only as the close with the platform's code; it is neither an error
            // nor a "sent" event.
            EXPECT_EQ(C->Errors, 0);
        }
    }
}

TEST_F(StreamSocketTest, SendOnASocketNotConnectedFails)
{
    TRecordingSocket* C = Client();
    // On an unconnected socket Send returns -1, records WSAENOTCONN and counts one error; without
    // a handler it throws with that code.
    EXPECT_EQ(C->SendText("lost"), -1);
    EXPECT_EQ(C->LastError(), WSAENOTCONN);
    EXPECT_EQ(C->Errors, 1);
    C->OnError = nullptr;
    try {
        C->SendText("lost");
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message(), "Error 10057 in function Send\r\nSocket is not connected");
    }
}

TEST_F(StreamSocketTest, FlushHandlesMessagesUntilEverythingHasGone)
{
    TRecordingSocket* C = Connected();
    C->SendPlan = {TRecordingSocket::WouldBlock, TRecordingSocket::WouldBlock};
    const std::string Data = Pattern(3000);
    C->Send(Data.data(), 3000);
    EXPECT_FALSE(C->AllSent());
    // Flush handles messages until the queue is empty, past both blocked attempts.
    C->Flush();
    EXPECT_TRUE(C->AllSent());
    ASSERT_TRUE(PumpUntil([&] { return Server()->Received.size() == 3000; }));
    EXPECT_EQ(Server()->Received, Data);
}

// ---- Closing ----

TEST_F(StreamSocketTest, PeerClosingIsReportedOnceAndWaitForCloseReturns)
{
    TRecordingSocket* C = Connected();
    Server()->SendText("last words");
    Server()->Close();
    // WaitForClose returns only after the data and the peer's close have been handled.
    C->WaitForClose();
    EXPECT_EQ(C->State(), wsClosed);
    EXPECT_EQ(C->Received, "last words");
    EXPECT_EQ(C->Events, std::vector<std::string>{"closed 0"});
}

// The socket's events are the caller's code: the handler of arriving data, of data sent or of
// a close (the peer's or its own) may free the socket, also while the socket itself waits for
// its close and handles messages; it is then touched no more.
TEST_F(StreamSocketTest, ASocketFreedByAHandlerOfItsEventsIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByData, ByClose, ByOwnClose, ByDataWhileWaiting, BySent };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the arriving data", ByData},
                                                      {"the peer's close", ByClose},
                                                      {"its own close", ByOwnClose},
                                                      {"data arriving while it waits for its close",
                                                       ByDataWhileWaiting},
                                                      {"the data it sends", BySent}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TRecordingSocket* Doomed = Connected();
        (void)Clients.back().release();
        TRecordingSocket* Peer = Servers.back().get();
        {
            TFreedMemoryWatch Watch;
            if (FreedBy == ByClose || FreedBy == ByOwnClose)
                Doomed->OnSessionClosed = FreeingHandler(Doomed);
            else if (FreedBy == BySent)
                Doomed->OnSendData = FreeingHandler(Doomed);
            else
                Doomed->OnDataAvailable = FreeingHandler(Doomed);
            if (FreedBy == ByOwnClose) {
                Doomed->Close();
            } else if (FreedBy == BySent) {
                Doomed->SendText("first words");
            } else {
                Peer->SendText("last words");
                // Every case but ByData also closes the peer, so the doomed socket sees a close
                // after the data.
                if (FreedBy != ByData)
                    Peer->Close();
                if (FreedBy == ByDataWhileWaiting)
                    Doomed->WaitForClose();
                else
                    EXPECT_TRUE(PumpUntil([&] { return Doomed == nullptr; }));
            }
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}

TEST_F(StreamSocketTest, AbortDropsUnsentDataAndResetsTheConnection)
{
    TRecordingSocket* C = Connected();
    C->SendPlan = {TRecordingSocket::WouldBlock};
    C->SendText("never sent");
    // Abort drops the unsent bytes, so the queue counts as empty and the peer receives nothing.
    C->Abort();
    EXPECT_EQ(C->State(), wsClosed);
    EXPECT_TRUE(C->AllSent());
    ASSERT_TRUE(PumpUntil([&] { return Server()->State() == wsClosed; }));
    EXPECT_EQ(Server()->Received, "");
    EXPECT_EQ(C->Events, std::vector<std::string>{"closed 0"});
}

// ---- Pausing ----

TEST_F(StreamSocketTest, PausedSocketHearsNothingUntilResumed)
{
    TRecordingSocket* C = Connected();
    ASSERT_TRUE(PumpUntil([&] { return Server()->State() == wsConnected; }));
    // The server is paused only once it is connected.
    Server()->Pause();
    C->SendText("held back");
    // The bytes are there, but no readiness message tells the paused socket.
    ASSERT_TRUE(PumpUntil([&] {
        u_long Queued = 0;
        ioctlsocket(Server()->Handle(), FIONREAD, &Queued);
        // The nine bytes of "held back" are waiting in the server's receive buffer, proving the
        // silence that follows comes from the pause.
        return Queued == 9;
    }));
    // A further pass of messages still delivers nothing while paused.
    Application->ProcessMessages();
    EXPECT_EQ(Server()->Received, "");

    Server()->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Server()->Received == "held back"; }));
}

// ---- A datagram connect ----

TEST_F(StreamSocketTest, DatagramConnectIsConnectedAtOnceAndSendsToItsAddress)
{
    TRecordingSocket* Receiver = New<TRecordingSocket>(nullptr);
    Clients.emplace_back(Receiver);
    Receiver->SetProto("udp");
    Receiver->SetAddr("127.0.0.1");
    Receiver->SetPort(std::to_string(ListenPort));
    Receiver->CollectData();
    // A udp socket listens without accepting and is connected at once.
    Receiver->Listen();
    ASSERT_EQ(Receiver->State(), wsConnected);

    TRecordingSocket* Sender = Client();
    Sender->SetProto("udp");
    Sender->Connect();
    // A udp connect completes inside Connect, with "connected 0" already recorded.
    EXPECT_EQ(Sender->State(), wsConnected);
    EXPECT_EQ(Sender->Events, std::vector<std::string>{"connected 0"});
    // Connect gave the datagram socket a bound local port other than 0 and reports it as its local
    // port.
    EXPECT_NE(Sender->LocalPort(), "0");
    EXPECT_EQ(Sender->LocalBoundPort(), Sender->LocalPort());

    EXPECT_EQ(Sender->SendText("datagram"), 8);
    ASSERT_TRUE(PumpUntil([&] { return Receiver->Received == "datagram"; }));
}

// ---- Host-name lookups ----

class LookupTest : public StreamSocketTest {
protected:
    void SetUp() override
    {
        StreamSocketTest::SetUp();
        S = Client();
        // Every lookup, answered at once or later, ends with one call that records its error code.
        S->OnDnsLookupDone = [this](TObject*, uint16_t Error) { Done.push_back(Error); };
    }
    std::vector<std::string> Results()
    {
        std::vector<std::string> List;
        for (int I = 0; I < S->DnsResultList()->Count(); ++I)
            List.push_back(S->DnsResultList()->Strings(I));
        return List;
    }
    TRecordingSocket* S = nullptr;
    std::vector<uint16_t> Done;
};

TEST_F(LookupTest, DottedAddressAnswersAtOnce)
{
    S->DnsLookup("127.0.0.1");
    // A dotted address is answered inside DnsLookup, before any message is handled.
    EXPECT_EQ(Done, std::vector<uint16_t>{0});
    EXPECT_EQ(S->DnsResult(), "127.0.0.1");
}

TEST_F(LookupTest, NameIsLookedUpFromTheMessageLoop)
{
    S->DnsLookup("localhost");
    // A name is answered only from the message loop.
    EXPECT_TRUE(Done.empty());
    ASSERT_TRUE(PumpUntil([&] { return !Done.empty(); }));
    EXPECT_EQ(Done, std::vector<uint16_t>{0});
    EXPECT_EQ(S->DnsResult(), "127.0.0.1");
    EXPECT_EQ(Results().front(), "127.0.0.1");
}

TEST_F(LookupTest, AddressIsLookedUpByName)
{
    S->ReverseDnsLookup("127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return !Done.empty(); }));
    EXPECT_EQ(Done, std::vector<uint16_t>{0});
    EXPECT_FALSE(S->DnsResult().empty());
    EXPECT_EQ(Results(), std::vector<std::string>{S->DnsResult()});
}

TEST_F(LookupTest, CancelledLookupReportsTheCancelAndNothingElse)
{
    S->DnsLookup("localhost");
    S->CancelDnsLookup();
    // Cancelling reports WSAEINTR at once and leaves no result.
    EXPECT_EQ(Done, std::vector<uint16_t>{WSAEINTR});
    EXPECT_EQ(S->DnsResult(), "");
    // A reply the first request may still send is not taken for the second one's.
    S->ReverseDnsLookup("127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return Done.size() == 2; }));
    EXPECT_EQ(Done, (std::vector<uint16_t>{WSAEINTR, 0}));
    EXPECT_NE(S->DnsResult(), "127.0.0.1");
}

TEST_F(LookupTest, EmptyOrOverlongTextsAreRefused)
{
    S->DnsLookup("");
    S->ReverseDnsLookup("");
    S->ReverseDnsLookup(std::string(257, '1'));
    // An empty name, an empty address and a 257-character address are each refused with WSAEINVAL
    // through the done event and counted as an error.
    EXPECT_EQ(Done, (std::vector<uint16_t>{WSAEINVAL, WSAEINVAL, WSAEINVAL}));
    EXPECT_EQ(S->Errors, 3);
    S->OnError = nullptr;
    try {
        S->DnsLookup("");
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message(), "DNS lookup: invalid host name.");
    }
}

} // namespace
