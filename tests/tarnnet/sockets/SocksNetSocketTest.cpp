// The SOCKS layer: its settings and refusals, and the SOCKS 4, 4A and 5 exchanges against
// the scripted proxy of socks_peer.py, which answers one byte at a time. The exchanges
// run in the ctest test netsocket_socks_peer, which starts the proxy; the plain run skips
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tarnnet/sockets/SocketTestSupport.h"

namespace {

// Records the proxy's events beside the socket's own.
void RecordSocksEvents(TRecordingSocket* S)
{
    // The proxy's connection result lands in the same Events list the socket's own entries fill,
    // so each test sees it in order: a refused proxy gives "proxy 10061" before "connected 10061".
    S->OnSocksConnected = [S](TObject*, uint16_t Error) { S->Events.push_back("proxy " + std::to_string(Error)); };
    S->OnSocksError = [S](TObject*, int Error, const std::string& Msg) {
        S->Events.push_back("socks error " + std::to_string(Error) + " " + Msg);
    };
    S->OnSocksAuthState = [S](TObject*, TSocksAuthState State) {
        // The state indexes this array directly, so the four names must stay in the order of the
        // TSocksAuthState values.
        static const char* const Names[] = {"auth start", "auth success", "auth failure", "auth not required"};
        S->Events.push_back(Names[State]);
    };
}

// ---- Settings and refusals ----

class SocksSettingsTest : public StreamSocketTest {
protected:
    // Points a client at the fixture's listener as if it were the proxy: the proxy connection
    // succeeds, but nothing answers the SOCKS exchange, so tests can check what happens before or
    // at the first step.
    TRecordingSocket* ThroughListener(const std::string& Level)
    {
        TRecordingSocket* S = Client();
        // Dropping the data-sent handler keeps "sent" entries out of Events, so the expected lists
        // hold only proxy, auth, connect and close entries.
        S->OnDataSent = nullptr;
        RecordSocksEvents(S);
        S->SetAddr("target.example");
        S->SetPort("2001");
        // The padded address still reaches the listener: the SOCKS 4 test below sees "proxy 0" and
        // a server socket.
        S->SetSocksServer(" 127.0.0.1 ");
        S->SetSocksPort(std::to_string(ListenPort));
        S->SetSocksLevel(Level);
        return S;
    }
};

TEST_F(SocksSettingsTest, SocksLevelTakesFourFourAAndFive)
{
    struct {
        const char* Text;
        const char* Stored;
        int Errors;
    } Cases[] = {{"4", "4", 0}, {"4a", "4A", 0}, {"4A", "4A", 0}, {"5", "5", 0}, {"6", "5", 1}, {"", "5", 1}};
    for (const auto& C : Cases) {
        TRecordingSocket* S = Client();
        S->SetSocksLevel(C.Text);
        EXPECT_EQ(S->SocksLevel(), C.Stored) << C.Text;
        EXPECT_EQ(S->Errors, C.Errors) << C.Text;
    }
    TRecordingSocket* S = Client();
    // With no error handler the same refusal throws instead of counting.
    S->OnError = nullptr;
    try {
        S->SetSocksLevel("6");
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message(), "Invalid socks level. Must be 4, 4A or 5.");
    }
}

TEST_F(SocksSettingsTest, ProxySettingsChangeOnlyWhileClosed)
{
    TRecordingSocket* S = Connected();
    struct {
        std::function<void()> Change;
        const char* Message;
    } Cases[] = {
        {[S] { S->SetSocksLevel("4"); }, "Can't change socks level if not closed"},
        {[S] { S->SetSocksServer("127.0.0.1"); }, "Can't change socks server if not closed"},
        {[S] { S->SetSocksPort("1080"); }, "Can't change socks port if not closed"},
    };
    S->OnError = nullptr;
    for (const auto& C : Cases) {
        try {
            C.Change();
            ADD_FAILURE() << "no exception for " << C.Message;
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
    // The refused changes left the defaults in place: no server and level "5".
    EXPECT_EQ(S->SocksServer(), "");
    EXPECT_EQ(S->SocksLevel(), "5");
}

TEST_F(SocksSettingsTest, ListeningAndDatagramsAreRefusedThroughAProxy)
{
    TRecordingSocket* S = ThroughListener("5");
    S->OnError = nullptr;
    try {
        S->Listen();
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message(), "Listening is not supported thru socks server");
    }
    // Listen was refused with the socket still closed, so the protocol can still change; the udp
    // connect then fails on the proxy's tcp-only check.
    S->SetProto("udp");
    try {
        S->Connect();
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& E) {
        EXPECT_EQ(E.Message(), "tcp is the only protocol supported thru socks server");
    }
    EXPECT_EQ(S->State(), wsClosed);
}

TEST_F(SocksSettingsTest, FieldsLongerThanALengthByteAreRefusedBeforeConnecting)
{
    // 256 bytes is one more than a length byte can hold.
    const std::string Long(256, 'x');
    struct {
        const char* Level;
        bool UserCode;
        std::function<void(TRecordingSocket*)> Set;
        const char* Message;
    } Cases[] = {
        {"4", false, [&](TRecordingSocket* S) { S->SetSocksUsercode(Long); },
         "connect: SOCKS user code longer than 255 bytes"},
        {"5", true, [&](TRecordingSocket* S) { S->SetSocksUsercode(Long); },
         "connect: SOCKS user code longer than 255 bytes"},
        {"5", true, [&](TRecordingSocket* S) { S->SetSocksPassword(Long); },
         "connect: SOCKS password longer than 255 bytes"},
        {"5", false, [&](TRecordingSocket* S) { S->SetAddr(Long); }, "connect: SOCKS host name longer than 255 bytes"},
        {"4A", false, [&](TRecordingSocket* S) { S->SetAddr(Long); }, "connect: SOCKS host name longer than 255 bytes"},
    };
    for (const auto& C : Cases) {
        TRecordingSocket* S = ThroughListener(C.Level);
        // Only the SOCKS 5 user-code and password cases switch to user-code authentication; the
        // SOCKS 4 case checks the user code without it.
        if (C.UserCode)
            S->SetSocksAuthentication(socksAuthenticateUsercode);
        C.Set(S);
        S->OnError = nullptr;
        try {
            S->Connect();
            ADD_FAILURE() << "no exception for " << C.Message;
        } catch (const ESocketException& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        // Each refusal comes before a handle exists, so the socket is left closed with no handle.
        EXPECT_EQ(S->State(), wsClosed);
        EXPECT_EQ(S->Handle(), INVALID_SOCKET);
    }
    // 255 bytes fit.
    TRecordingSocket* S = ThroughListener("5");
    // Exactly 255 bytes is accepted and the connect goes on to wsConnecting.
    S->SetAddr(std::string(255, 'h'));
    S->Connect();
    EXPECT_EQ(S->Errors, 0);
    EXPECT_EQ(S->State(), wsConnecting);
}

TEST_F(SocksSettingsTest, ProxyThatRefusesTheConnectionEndsTheExchange)
{
    TRecordingSocket* S = ThroughListener("5");
    // Nothing listens 1000 ports above the listener, so the proxy connection itself is refused
    // with 10061 and that code is passed on as the session's connect result.
    S->SetSocksPort(std::to_string(ListenPort + 1000));
    S->Connect();
    ASSERT_TRUE(PumpUntil([&] { return S->State() == wsClosed; }));
    EXPECT_EQ(S->Events, (std::vector<std::string>{"proxy 10061", "connected 10061", "closed 0"}));
}

TEST_F(SocksSettingsTest, UnresolvableTargetOfSocks4EndsTheExchange)
{
    TRecordingSocket* S = ThroughListener("4");
    S->SetAddr("1.2.3.09");
    S->Connect();
    ASSERT_TRUE(PumpUntil([&] { return S->State() == wsClosed; }));
    EXPECT_EQ(S->Events, (std::vector<std::string>{
                             "proxy 0",
                             "socks error 20017 ESocketException NetSocketResolveHost: '1.2.3.09' Invalid IP address.",
                             "connected 20017", "closed 20017"}));
    // Nothing reached the proxy.
    ASSERT_TRUE(PumpUntil([&] { return Server() && Server()->State() == wsClosed; }));
    // The resolution failed before any request was written, so the listener closed having read
    // nothing.
    EXPECT_EQ(Server()->Received, "");
}

TEST_F(SocksSettingsTest, CloseForgetsTheProxy)
{
    TRecordingSocket* S = ThroughListener("4A");
    S->Connect();
    // Closing before the proxy answers also clears the proxy settings and the SOCKS state, so a
    // reused socket must set the proxy again.
    S->Close();
    EXPECT_EQ(S->SocksServer(), "");
    EXPECT_EQ(S->SocksPort(), "");
    EXPECT_EQ(S->SocksLevel(), "5");
    EXPECT_EQ(S->SocksState(), TCustomSocksNetSocket::ssNone);
}

// ---- Exchanges with the scripted proxy ----

class SocksPeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // TARN_SOCKS_PEER holds the base port; scenario N of the scripted proxy listens at base
        // plus N.
        const char* Base = std::getenv("TARN_SOCKS_PEER");
        if (!Base)
            GTEST_SKIP() << "needs the scripted proxy";
        BasePort = std::atoi(Base);
    }
    // Emptying Sockets ends the sockets Through made before the next test.
    void TearDown() override { Sockets.clear(); }

    // Every socket gets the user code "user" and password "secret"; only tests that switch to
    // user-code authentication expect auth events.
    TRecordingSocket* Through(int Scenario, const std::string& Level, const std::string& Addr, uint16_t Port)
    {
        TRecordingSocket* S = New<TRecordingSocket>(nullptr);
        Sockets.emplace_back(S);
        // Errors are counted instead of thrown, so a failed exchange runs on to its close.
        S->OnError = [S](TObject*) { ++S->Errors; };
        S->CollectData();
        S->RecordEvents();
        S->OnDataSent = nullptr;
        RecordSocksEvents(S);
        S->SetAddr(Addr);
        S->SetPort(std::to_string(Port));
        S->SetSocksServer("127.0.0.1");
        S->SetSocksPort(std::to_string(BasePort + Scenario));
        S->SetSocksLevel(Level);
        S->SetSocksUsercode("user");
        S->SetSocksPassword("secret");
        return S;
    }

    // Connects and waits for the grant and the proxy's first data, or for the end.
    void Run(TRecordingSocket* S)
    {
        S->Connect();
        // The wait ends either at the close or at the line the scripted proxy sends after its
        // grant, the first data meant for the application.
        ASSERT_TRUE(PumpUntil([&] { return S->State() == wsClosed || S->Received == "after grant\r\n"; }));
    }

    int BasePort = 0;
    std::vector<TSocketOwner> Sockets;
};

TEST_F(SocksPeerTest, Socks5GrantsAndOnlyThenReportsTheConnection)
{
    TRecordingSocket* S = Through(1, "5", "target.example", 2001);
    bool ConnectedBeforeGrant = false;
    S->OnSessionConnected = [&](TObject*, uint16_t Error) {
        // BoundAddr is already filled when the connection is reported, so the grant's reply has
        // been read before the event.
        ConnectedBeforeGrant = S->BoundAddr().empty();
        S->Events.push_back("connected " + std::to_string(Error));
    };
    Run(S);
    EXPECT_EQ(S->Events, (std::vector<std::string>{"proxy 0", "connected 0"}));
    EXPECT_FALSE(ConnectedBeforeGrant);
    // The bound address and port come from the proxy's grant reply.
    EXPECT_EQ(S->BoundAddr(), "10.1.2.3");
    EXPECT_EQ(S->BoundPort(), "4660");
    // After the grant the SOCKS state returns to ssNone and the socket's data goes straight to the
    // application.
    EXPECT_EQ(S->SocksState(), TCustomSocksNetSocket::ssNone);

    // The connection is the application's now.
    S->SendText("ping");
    // The scripted proxy sends the bytes back after its own line, so both show in Received.
    ASSERT_TRUE(PumpUntil([&] { return S->Received == "after grant\r\nping"; }));
    EXPECT_EQ(S->Errors, 0);
}

TEST_F(SocksPeerTest, Socks5AuthenticatesWithUserCodeAndPassword)
{
    TRecordingSocket* S = Through(2, "5", "target.example", 2002);
    S->SetSocksAuthentication(socksAuthenticateUsercode);
    Run(S);
    EXPECT_EQ(S->Events, (std::vector<std::string>{"proxy 0", "auth start", "auth success", "connected 0"}));
    // This scenario's grant carries a host name as the bound address, and it is stored as that
    // text.
    EXPECT_EQ(S->BoundAddr(), "proxy.lan");
    EXPECT_EQ(S->BoundPort(), "8080");
}

TEST_F(SocksPeerTest, Socks5ProxyMayWaiveTheOfferedAuthentication)
{
    TRecordingSocket* S = Through(9, "5", "target.example", 2009);
    S->SetSocksAuthentication(socksAuthenticateUsercode);
    Run(S);
    // The proxy chose no authentication although user code was offered, so "auth not required"
    // comes without "auth start".
    EXPECT_EQ(S->Events, (std::vector<std::string>{"proxy 0", "auth not required", "connected 0"}));
}

TEST_F(SocksPeerTest, ProxyClosingDuringAuthenticationIsAnAuthenticationFailure)
{
    TRecordingSocket* S = Through(3, "5", "target.example", 2003);
    S->SetSocksAuthentication(socksAuthenticateUsercode);
    Run(S);
    // A close during authentication reports "auth failure" and a plain close with code 0, with no
    // SOCKS error entry.
    EXPECT_EQ(S->Events, (std::vector<std::string>{"proxy 0", "auth start", "auth failure", "closed 0"}));
}

TEST_F(SocksPeerTest, FailedExchangesReportTheirCodeConnectAndClose)
{
    struct {
        int Scenario;
        const char* Level;
        const char* Addr;
        uint16_t Port;
        bool UserCode;
        int Code;
        const char* Message;
    } Cases[] = {
        {4, "5", "target.example", 2004, true, 20015, "socks authentication failed"},
        {5, "5", "target.example", 2005, false, 20008, "connection refused"},
        {6, "5", "target.example", 2006, false, 20003, "authentification method not acceptable"},
        {7, "5", "target.example", 2007, false, 20001, "too much data availaible"},
        {8, "5", "target.example", 2008, false, 20002, "socks version error"},
        {11, "4", "127.0.0.1", 1002, false, 20016, "request rejected or failed"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Scenario);
        TRecordingSocket* S = Through(C.Scenario, C.Level, C.Addr, C.Port);
        if (C.UserCode)
            S->SetSocksAuthentication(socksAuthenticateUsercode);
        Run(S);
        const std::string Code = std::to_string(C.Code);
        // Only the last three entries are compared, because earlier ones differ between scenarios
        // ("proxy 0" and auth events).
        ASSERT_GE(S->Events.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(S->Events.end() - 3, S->Events.end()),
                  (std::vector<std::string>{"socks error " + Code + " " + C.Message, "connected " + Code,
                                            "closed " + Code}));
        EXPECT_EQ(S->State(), wsClosed);
        // A failed exchange hands no data to the application.
        EXPECT_EQ(S->Received, "");
    }
}

TEST_F(SocksPeerTest, Socks4AndSocks4AGrant)
{
    struct {
        int Scenario;
        const char* Level;
        const char* Addr;
        uint16_t Port;
    } Cases[] = {{10, "4", "127.0.0.1", 1001}, {12, "4A", "target.example", 1003}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Level);
        TRecordingSocket* S = Through(C.Scenario, C.Level, C.Addr, C.Port);
        Run(S);
        EXPECT_EQ(S->Events, (std::vector<std::string>{"proxy 0", "connected 0"}));
        EXPECT_EQ(S->Received, "after grant\r\n");
        S->SendText("four");
        // After a SOCKS 4 or 4A grant the connection carries the application's data as with SOCKS
        // 5.
        ASSERT_TRUE(PumpUntil([&] { return S->Received == "after grant\r\nfour"; }));
    }
}

} // namespace
