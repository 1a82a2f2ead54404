// The test network: inside the private namespace, a datagram sent to loopback and one
// sent to a multicast group both arrive.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Datagram : public testing::Test {
protected:
    // Winsock 2.2 is started before each test and cleaned up after it, so sockets are used only
    // between SetUp and TearDown.
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &FData), 0); }
    void TearDown() override { WSACleanup(); }

    static SOCKET BoundUdp(uint16_t Port)
    {
        SOCKET S = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        BOOL Reuse = TRUE;
        // SO_REUSEADDR lets a port still held by an earlier socket be bound again.
        setsockopt(S, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&Reuse), sizeof Reuse);
        sockaddr_in Local{};
        Local.sin_family = AF_INET;
        Local.sin_port = htons(Port);
        Local.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(bind(S, reinterpret_cast<sockaddr*>(&Local), sizeof Local), 0);
        DWORD Timeout = 5000;
        // On Windows SO_RCVTIMEO takes a DWORD in milliseconds. A recv that waits five seconds
        // with nothing arriving fails instead of blocking the test forever.
        setsockopt(S, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&Timeout), sizeof Timeout);
        return S;
    }

    static void SendText(const char* Addr, uint16_t Port, const std::string& Text)
    {
        SOCKET S = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in To{};
        To.sin_family = AF_INET;
        To.sin_port = htons(Port);
        inet_pton(AF_INET, Addr, &To.sin_addr);
        EXPECT_EQ(sendto(S, Text.data(), int(Text.size()), 0, reinterpret_cast<sockaddr*>(&To), sizeof To),
                  int(Text.size()));
        closesocket(S);
    }

    static std::string Receive(SOCKET S)
    {
        char Buffer[64] = {};
        int N = recv(S, Buffer, sizeof Buffer, 0);
        // A failed or timed-out recv returns zero or less, which becomes an empty string, so a
        // lost datagram shows as a plain mismatch. At most 64 bytes of a datagram are read.
        return N > 0 ? std::string(Buffer, N) : std::string();
    }

    WSADATA FData{};
};

} // namespace

TEST_F(Datagram, ArrivesOnLoopback)
{
    SOCKET Receiver = BoundUdp(47001);
    SendText("127.0.0.1", 47001, "hello");
    EXPECT_EQ(Receive(Receiver), "hello");
    closesocket(Receiver);
}

TEST_F(Datagram, ArrivesThroughMulticastGroup)
{
    SOCKET Receiver = BoundUdp(47002);
    ip_mreq Group{};
    inet_pton(AF_INET, "237.1.9.9", &Group.imr_multiaddr);
    Group.imr_interface.s_addr = htonl(INADDR_ANY);
    // Joining the group on any interface makes datagrams sent to this group address arrive at the
    // socket bound to port 47002. Without the join they do not reach it.
    ASSERT_EQ(setsockopt(Receiver, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&Group),
                         sizeof Group), 0);
    SendText("237.1.9.9", 47002, "group");
    EXPECT_EQ(Receive(Receiver), "group");
    closesocket(Receiver);
}
