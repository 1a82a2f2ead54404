/*
 * Tests the pool protocol object: its class registration, how it streams, the sockets it opens,
 * the datagrams it sends and how received frames reach its input blocks. Most tests use a pool
 * whose sockets only record what would be sent and never touch the network. The last tests run
 * real sockets on loopback and pump messages until data arrives. Frames that the tests expect are
 * built by PoolTestData.h from offsets written there, so they do not depend on the code under
 * test. The fixture swaps in a fake clock and a silent notify service in SetUp and restores both
 * in TearDown, after the pool is freed.
 */
#include "kelbox/TarnProtocol.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelbox/KelBoxes.h"
#include "platform/Registry.h"
#include "platform/core/Clock.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tarnobject/core/SConstants.h"
#include "tests/kelbox/PoolTestData.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RegistryKeyFixture.h"

namespace {

using namespace pooltest;

// Pool objects are freed through TObjectDeleter rather than plain delete, so every owned object in
// these tests goes through this alias.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// Packs the first octet into the lowest byte, so the value matches sin_addr.s_addr on a
// little-endian host; for example, Ip(127, 0, 0, 5) is 0x0500007F.
constexpr uint32_t Ip(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    return uint32_t(A) | uint32_t(B) << 8 | uint32_t(C) << 16 | uint32_t(D) << 24;
}

constexpr uint32_t BoxIp = Ip(127, 0, 0, 5);

// One captured SendTo call: the destination address in network order, the destination port in host
// order, and a copy of the payload.
struct TSentFrame {
    uint32_t To;
    uint16_t Port;
    TBytes Bytes;
};

// Opens without a platform socket and keeps every datagram sent.
class TCaptureSocket : public TNetSocket {
    // TARN_CLASS is needed so that New<TCaptureSocket>() can create the socket the way the pool
    // expects.
    TARN_CLASS(TCaptureSocket, TNetSocket)
public:
    TCaptureSocket() : TNetSocket(nullptr) {}

    // Points into the owning TCapturePool, so all 16 sockets append to one shared list in sending
    // order. It must be set before any SendTo call.
    std::vector<TSentFrame>* Sent = nullptr;
    int ListenCalls = 0;

    // Counts calls and marks the socket connected without opening a platform socket, which lets
    // the test check that a second Open does not listen again.
    void Listen() override
    {
        ++ListenCalls;
        SetState(wsConnected);
    }
    // Reports the full length as sent, so the pool sees the send as successful.
    int SendTo(const sockaddr_in& Dest, int, const void* Data, int Len) override
    {
        auto* Bytes = static_cast<const uint8_t*>(Data);
        Sent->push_back({Dest.sin_addr.s_addr, ntohs(Dest.sin_port), TBytes(Bytes, Bytes + Len)});
        return Len;
    }
};

// The pool protocol on capturing sockets.
class TCapturePool : public TTarnPoolProtocol {
    TARN_CLASS(TCapturePool, TTarnPoolProtocol)
public:
    std::vector<TSentFrame> Sent;

    // Returns null both when the slot has no socket and when the socket there is not a capture
    // socket.
    TCaptureSocket* Capture(int Index) const { return dynamic_cast<TCaptureSocket*>(PoolSocket(Index)); }

protected:
    // The pool calls this factory for each slot it opens; the group index argument is ignored
    // because every capture socket records into the same list.
    TNetSocket* NewPoolSocket(uint8_t) override
    {
        auto* Socket = New<TCaptureSocket>();
        Socket->Sent = &Sent;
        return Socket;
    }
};

class TarnProtocolTest : public testing::Test {
protected:
    // Protocol setup runs before the clock and notify service are swapped, and the pool is created
    // last so it is built with both in place.
    void SetUp() override
    {
        InitTarnProtocol();
        SetClock(&FakeClock);
        SavedService = &ObjectNotifyService();
        Silent.Saved = SavedService;
        SetObjectNotifyService(&Silent);
        Pool.reset(New<TCapturePool>());
    }
    // The pool is reset before the saved service and the real clock are restored, because freeing
    // it may still notify or read the time.
    void TearDown() override
    {
        Pool.reset();
        SetObjectNotifyService(SavedService);
        SetClock(nullptr);
    }

    // Input block Index takes the frames of group G and universe U.
    TDmxBlock* Listen(int32_t Index, uint16_t G, uint16_t U)
    {
        // Index must lie in 0..15, the input area's block count. A block only takes frames once it
        // is enabled and its group and universe both match the frame.
        TDmxBlock* Block = Pool->GetInputArea()->GetBlock(Index);
        Block->SetGroup(G);
        Block->SetUniverse(U);
        Block->SetEnabled(true);
        return Block;
    }

    static TBytes LevelsOf(TDmxBlock* Block) { return TBytes(Block->Levels().begin(), Block->Levels().end()); }

    TFakeClock FakeClock{9000000};
    // Notifications go nowhere; deferred calls still reach the service installed before.
    struct TSilent : TObjectNotifyService {
        TObjectNotifyService* Saved = nullptr;
        // Only the two deferred-call hooks are forwarded, so calls queued with PostDeferredCall
        // still run when the message pump runs.
        bool PostDeferredCall(uint16_t Code, int32_t Value, TTarnObject* Obj) override
        {
            return Saved->PostDeferredCall(Code, Value, Obj);
        }
        bool PostDeferredCallLong(int32_t Value, TTarnObject* Obj) override
        {
            return Saved->PostDeferredCallLong(Value, Obj);
        }
    } Silent;
    TObjectNotifyService* SavedService = nullptr;
    TOwned<TCapturePool> Pool;
};

// ---- The object ----

TEST_F(TarnProtocolTest, ANewPoolHas16InputBlocksAndNoSocket)
{
    // Class id 324 must resolve through the registry and also be reported by a fresh instance; a
    // freshly created pool has no sockets until Open or a send.
    EXPECT_EQ(SobjRegistry->ClassOf(324), TTarnPoolProtocol::StaticClass());
    EXPECT_EQ(TOwned<TTarnPoolProtocol>(New<TTarnPoolProtocol>())->ClassId(), 324u);
    EXPECT_EQ(Pool->GetName(), "TarnNet DMX Pool");
    ASSERT_NE(Pool->GetInputArea(), nullptr);
    EXPECT_EQ(Pool->GetInputArea()->GetBlockCount(), 16);
    EXPECT_FALSE(Pool->GetInputArea()->BlockMark());
    EXPECT_EQ(Pool->GetOutputArea(), nullptr);
    for (int I = 0; I < 16; ++I)
        EXPECT_EQ(Pool->PoolSocket(I), nullptr);
    EXPECT_FALSE(Pool->IsDetected());
}

TEST_F(TarnProtocolTest, StreamedAsAProtocolAndReadBackAlike)
{
    TOwned<TTarnPoolProtocol> Original(New<TTarnPoolProtocol>());
    Original->SetBindIp("127.0.0.1");
    auto Write = [](TSobject* Obj) {
        TOwned<TMemoryStream> Stream(New<TMemoryStream>());
        {
            TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, CloneSubVersion, StreamVersion));
            Writer->SetKeepStream(true);
            Writer->Put(Obj);
            Writer->Flush();
        }
        return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
    };
    const TBytes Bytes = Write(Original.get());
    // The expected start of the stream: class id 324, a zero word, the byte 0x80 and the
    // 16-character name with its length byte in front.
    const TBytes Head = Le16(324) + Le16(0) + TBytes{0x80, 16} + TBytes{'T', 'a', 'r', 'n', 'N', 'e', 't', ' ', 'D', 'M', 'X', ' ', 'P', 'o', 'o', 'l'};
    ASSERT_GT(Bytes.size(), Head.size());
    EXPECT_EQ(TBytes(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Head.size())), Head);

    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, CloneSubVersion, StreamVersion));
    TOwned<TTarnPoolProtocol> Copy(Reader->GetAs<TTarnPoolProtocol>());
    ASSERT_TRUE(Copy);
    EXPECT_EQ(Copy->BindIp(), "127.0.0.1");
    EXPECT_EQ(Copy->GetInputArea()->GetBlockCount(), 16);
    // Loading marks a change of the run-time state, which the stream carries too.
    Copy->DataChanges = Original->DataChanges;
    // Writing the read-back copy must give the same bytes again, so every field that is streamed
    // is also read back.
    EXPECT_EQ(Write(Copy.get()), Bytes);
}

// ---- Sockets ----

TEST_F(TarnProtocolTest, EachSocketListensOnThePoolPortInItsGroup)
{
    Pool->Open();
    for (int I = 0; I < 16; ++I) {
        TCaptureSocket* S = Pool->Capture(I);
        ASSERT_TRUE(S) << I;
        EXPECT_EQ(S->LocalPort(), "37900");
        EXPECT_EQ(S->Port(), "37900");
        EXPECT_EQ(S->Proto(), "udp");
        EXPECT_EQ(S->Addr(), "0.0.0.0");
        EXPECT_TRUE(S->MultiCast());
        EXPECT_TRUE(S->ReuseAddr());
        EXPECT_EQ(S->MultiCastAddrStr(), "237.1.2." + std::to_string(I + 1));
        EXPECT_EQ(S->ReceiveBufferSize(), PoolSocketReceiveBuffer);
        EXPECT_EQ(S->ListenCalls, 1);
        EXPECT_TRUE(S->OnError);
    }
    TCaptureSocket* First = Pool->Capture(0);
    // Opening an existing slot again, or calling Open again, keeps the same socket and does not
    // call Listen a second time.
    Pool->OpenSocket(0);
    Pool->Open();
    EXPECT_EQ(Pool->Capture(0), First);
    EXPECT_EQ(First->ListenCalls, 1);
    // Slot 16 is outside 0..15, so the call is ignored and creates nothing.
    Pool->OpenSocket(16);
    EXPECT_EQ(Pool->PoolSocket(16), nullptr);
}

// ---- Sending ----

struct TSendCase {
    const char* Name;
    uint8_t Group;
    uint16_t Universe;
    uint16_t Start;
    TBytes Levels;
    uint32_t To;
    TBytes Datagram;
};

class PoolSends : public TarnProtocolTest, public testing::WithParamInterface<TSendCase> {};

TEST_P(PoolSends, OneDatagramToTheGroupFromSocket0)
{
    const TSendCase& Case = GetParam();
    // With no box given, a send opens only socket 0 and sends one multicast datagram. Whether the
    // levels go as a full, coded or partial frame depends on the levels and the start.
    Pool->Send(Case.Group, Case.Universe, Case.Start, nullptr, Case.Levels);
    ASSERT_NE(Pool->Capture(0), nullptr) << "sending opens socket 0";
    EXPECT_EQ(Pool->PoolSocket(1), nullptr);
    ASSERT_EQ(Pool->Sent.size(), 1u);
    EXPECT_EQ(Pool->Sent[0].To, Case.To);
    EXPECT_EQ(Pool->Sent[0].Port, 37900);
    EXPECT_EQ(HexText(Pool->Sent[0].Bytes), HexText(Case.Datagram));
}

// Each group uses address 237.1.2.(group mod 16 + 1); for example, group 17 goes to .2 and group
// 15 goes to .16. Only the low byte of the universe goes into the frame, so 0x0203 becomes 3.
// Ramp(512) and CodedInto512 go as full frames even though the second could be coded, and a
// nonzero start with 10 levels gives a partial frame.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolSends,
    testing::Values(
        TSendCase{"EqualLevelsCoded", 1, 0x0203, 0, Equal(512, 0x2A), Ip(237, 1, 2, 2),
                  RleFrame(1, 3, Unhex("ff2aff2aff2aff2a832a012a"))},
        TSendCase{"Group17ToTheSecondGroup", 17, 4, 0, Equal(512, 0), Ip(237, 1, 2, 2),
                  RleFrame(17, 4, Unhex("ff00ff00ff00ff00830001" "00"))},
        TSendCase{"Group15", 15, 4, 0, Ramp(512), Ip(237, 1, 2, 16), FullFrame(15, 4, Ramp(512))},
        TSendCase{"NoEqualNeighboursPlain", 0, 9, 0, Ramp(512), Ip(237, 1, 2, 1), FullFrame(0, 9, Ramp(512))},
        TSendCase{"CodedInto512Plain", 0, 9, 0, CodedInto512(), Ip(237, 1, 2, 1), FullFrame(0, 9, CodedInto512())},
        TSendCase{"Partial", 2, 0x0105, 20, Ramp(10), Ip(237, 1, 2, 3), PartialFrame(2, 5, 20, Ramp(10))}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TarnProtocolTest, MoreThan512LevelsSendNothing)
{
    // 513 levels is one more than a frame can carry, so the send is dropped and nothing is
    // recorded.
    Pool->Send(1, 1, 0, nullptr, Equal(513, 1));
    EXPECT_TRUE(Pool->Sent.empty());
}

TEST_F(TarnProtocolTest, OutputBlockSendsTheBlockToItsGroupWhateverTheAddress)
{
    TOwned<TDmxArea> Area(TDmxArea::Create(AK_Output, 2));
    TDmxBlock* Block = Area->GetBlock(1);
    Block->SetGroup(2);
    Block->SetUniverse(7);
    for (uint16_t I = 0; I < 512; ++I)
        Block->SetLevel(I, static_cast<uint8_t>(I));
    // The address argument is ignored; the datagram goes to the multicast address of the block's
    // group, 2, which is 237.1.2.3.
    Pool->OutputBlock(Area.get(), 1, BoxIp);
    ASSERT_EQ(Pool->Sent.size(), 1u);
    EXPECT_EQ(Pool->Sent[0].To, Ip(237, 1, 2, 3));
    EXPECT_EQ(Pool->Sent[0].Bytes, FullFrame(2, 7, Ramp(512)));

    // Block index 2 is one past a two-block area, -1 is negative and the last call has no area;
    // none of them sends anything.
    Pool->OutputBlock(Area.get(), 2, 0);
    Pool->OutputBlock(Area.get(), -1, 0);
    Pool->OutputBlock(nullptr, 0, 0);
    EXPECT_EQ(Pool->Sent.size(), 1u);
}

// ---- Receiving ----

struct TReceiveCase {
    const char* Name;
    TBytes Datagram;
    // True when the frame is accepted: the pool is then detected and the matching blocks hold
    // Levels.
    bool Taken;
    TBytes Levels;   // of the blocks of group 1, universe 2
};

class PoolReceives : public TarnProtocolTest, public testing::WithParamInterface<TReceiveCase> {};

TBytes Cut(TBytes B, size_t Size)
{
    B.resize(Size);
    return B;
}

TBytes Padded(TBytes B)
{
    B.resize(512, 0);
    return B;
}

// Byte 10 is the low byte of the coded-length field, so setting it to 3 claims three coded bytes
// when only two follow.
TBytes OverlongCoded()
{
    TBytes B = RleFrame(1, 2, Unhex("ff2a"));
    B[10] = 3;
    return B;
}

TEST_P(PoolReceives, WholeFramesReachEveryBlockOfTheirGroupAndUniverse)
{
    const TReceiveCase& Case = GetParam();
    TDmxBlock* First = Listen(0, 1, 2);
    TDmxBlock* Second = Listen(5, 1, 2);
    TDmxBlock* OtherUniverse = Listen(1, 1, 3);
    TDmxBlock* OtherGroup = Listen(2, 17, 2);
    for (TDmxBlock* B : {First, Second, OtherUniverse, OtherGroup})
        B->SetLevel(0, 0xEE);

    Pool->FrameReceived(Case.Datagram, Ip(127, 0, 0, 9));
    EXPECT_EQ(Pool->IsDetected(), Case.Taken);
    // 0xEE followed by 511 zeros: the marker level with nothing written over it.
    const TBytes Untouched = Padded(TBytes{0xEE});
    EXPECT_EQ(LevelsOf(First), Case.Taken ? Case.Levels : Untouched);
    EXPECT_EQ(LevelsOf(Second), Case.Taken ? Case.Levels : Untouched);
    EXPECT_EQ(LevelsOf(OtherUniverse), Untouched);
    EXPECT_EQ(LevelsOf(OtherGroup), Untouched);
}

// A full frame is 517 bytes (2 + 3 + 512), so 516 is one byte short. Cutting a coded frame to 11
// bytes leaves its length field incomplete. Partial frames are not taken on receive. The five-byte
// case has a header but no levels.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolReceives,
    testing::Values(TReceiveCase{"Full", FullFrame(1, 2, Ramp(512)), true, Ramp(512)},
                    TReceiveCase{"Coded", RleFrame(1, 2, Unhex("ff2aff2aff2aff2a832a012a")), true, Equal(512, 0x2A)},
                    TReceiveCase{"CodedCovering100Levels", RleFrame(1, 2, Unhex("e409")), true,
                                 Padded(Equal(100, 9))},
                    TReceiveCase{"FullOf516Bytes", Cut(FullFrame(1, 2, Ramp(512)), 516), false, {}},
                    TReceiveCase{"CodedLengthBeyondTheDatagram", OverlongCoded(), false, {}},
                    TReceiveCase{"CodedWithoutItsHeader", Cut(RleFrame(1, 2, {}), 11), false, {}},
                    TReceiveCase{"Partial", PartialFrame(1, 2, 0, Ramp(512)), false, {}},
                    TReceiveCase{"Short", TBytes{3, 0, 1, 2, 0}, false, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TarnProtocolTest, Group17IsTakenByBlocksOfGroup17)
{
    TDmxBlock* Block17 = Listen(3, 17, 2);
    TDmxBlock* Block1 = Listen(4, 1, 2);
    Pool->FrameReceived(FullFrame(17, 2, Equal(512, 5)), 0);
    EXPECT_EQ(Block17->GetLevel(511), 5);
    // Block1 is group 1, which uses the same multicast address as group 17, yet it keeps its zero
    // levels.
    EXPECT_EQ(Block1->GetLevel(511), 0);
}

TEST_F(TarnProtocolTest, ADisabledBlockIgnoresItsFrames)
{
    TDmxBlock* Block = Listen(0, 1, 2);
    Block->SetEnabled(false);
    Pool->FrameReceived(FullFrame(1, 2, Equal(512, 5)), 0);
    EXPECT_EQ(Block->GetLevel(0), 0);
    // A frame that no enabled block takes still marks the pool as detected.
    EXPECT_TRUE(Pool->IsDetected());
}

TEST_F(TarnProtocolTest, DataAvailableIgnoresASenderThatIsNoSocket)
{
    TOwned<TDmxArea> NotASocket(TDmxArea::Create(AK_Input, 0));
    // The sender is an area, not a socket, so the pool must reject it before reading anything from
    // it.
    Pool->DataAvailable(NotASocket.get());
    EXPECT_FALSE(Pool->IsDetected());
}

// ---- The box root ----

class TarnProtocolWithRoot : public TarnProtocolTest {
protected:
    void SetUp() override
    {
        TarnProtocolTest::SetUp();
        Root = CreateKelBoxes(false);
        Box = Root->AddPredefinedBox();
        Root->SetBoxIp(Box, "127.0.0.5");
        Pool->LinkBoxRoot(Root);
    }
    void TearDown() override
    {
        FreeObject(Root);
        TarnProtocolTest::TearDown();
    }

    TKelBoxes* Root = nullptr;
    TKelBox* Box = nullptr;
};

TEST_F(TarnProtocolWithRoot, BoxRangesGoByUnicastAndPlainToABoxWithoutCodedFrames)
{
    ASSERT_EQ(Pool->BoxRoot(), Root);
    Box->SetPortMode(0, KPM_DmxOut);
    Box->SetPortProtocol(0, KPP_TarnNetPool);
    Box->SetPortSubnet(0, 3);
    Box->SetPortUniverse(0, 4);
    // A box port set to DMX Out with the pool protocol sends by unicast to the box address on port
    // 37900. The group comes from the subnet, 3, and the universe is 4.
    Box->SendRange(0, 0, 512);
    ASSERT_EQ(Pool->Sent.size(), 1u);
    EXPECT_EQ(Pool->Sent[0].To, BoxIp);
    EXPECT_EQ(Pool->Sent[0].Port, 37900);
    EXPECT_EQ(Pool->Sent[0].Bytes, FullFrame(3, 4, Equal(512, 0))) << "firmware 0 takes no coded frames";

    // A range that starts at 10 and covers 3 levels is sent as a partial frame.
    Box->SendRange(0, 10, 3);
    ASSERT_EQ(Pool->Sent.size(), 2u);
    EXPECT_EQ(Pool->Sent[1].Bytes, PartialFrame(3, 4, 10, Equal(3, 0)));
}

TEST_F(TarnProtocolWithRoot, MulticastGoesPlainWhileSomeHeardBoxTakesNoCodedFrames)
{
    // An announcement of kind 1 from a new MAC adds a second box to the root. The announcement
    // carries no firmware, so the multicast below is sent as a full frame even though 512 equal
    // levels would otherwise be coded.
    Root->HandleAnnouncement(Le16(0) + Le16(0) + Le16(1) + TBytes{0x02, 0x4B, 0x45, 0x10, 0x00, 0x42},
                             Ip(127, 0, 0, 8));
    ASSERT_EQ(Root->GetSubCount(), 2);
    Pool->Send(1, 1, 0, nullptr, Equal(512, 7));
    ASSERT_EQ(Pool->Sent.size(), 1u);
    EXPECT_EQ(Pool->Sent[0].Bytes, FullFrame(1, 1, Equal(512, 7)));
}

TEST_F(TarnProtocolWithRoot, FullFramesFromABoxReachItsInputBlock)
{
    Box->SetInputBlockCount(2, 0);
    Box->EnableInputBlock(1, true);
    // The last byte, 1, is the frame's port, which selects the box's input block 1; Ramp level 511
    // is 511 mod 256, which is 255.
    Pool->FrameReceived(FullFrame(0, 0, Ramp(512), 1), BoxIp);
    EXPECT_EQ(Box->GetInputArea()->GetBlock(1)->GetLevel(511), 255);
    Pool->FrameReceived(RleFrame(0, 0, Unhex("ff2a")), BoxIp);
    EXPECT_EQ(Box->GetInputArea()->GetBlock(1)->GetLevel(511), 255) << "the root hears only full frames";
}

TEST_F(TarnProtocolWithRoot, EitherSideGoingEndsTheLink)
{
    // Freeing the root must clear the pool's link to it, or BoxRoot would keep pointing at freed
    // memory.
    FreeObject(Root);
    Root = nullptr;
    EXPECT_EQ(Pool->BoxRoot(), nullptr);

    Root = CreateKelBoxes(false);
    Pool->LinkBoxRoot(Root);
    EXPECT_TRUE(Root->PoolLink);
    // Freeing the pool must remove both its link and the destroy hook from the root, which stays
    // alive.
    Pool.reset();
    EXPECT_FALSE(Root->PoolLink);
    EXPECT_FALSE(Root->DestroyHook);
}

// ---- Registry ----

class TarnProtocolRegistry : public RegistryKeyFixture<TarnProtocolTest> {
protected:
    TarnProtocolRegistry() : RegistryKeyFixture("\\Software\\TarnTestPool") {}
};

TEST_F(TarnProtocolRegistry, EnabledOutputOpensTheSendingSocket)
{
    // An empty key loads as output disabled and opens no socket; enabling output opens only socket
    // 0, the sending socket.
    Pool->LoadRegistry(&Reg);
    EXPECT_FALSE(Pool->OutputEnabled());
    EXPECT_EQ(Pool->PoolSocket(0), nullptr);

    Reg.WriteBool("OutputEnabled", true);
    Pool->LoadRegistry(&Reg);
    EXPECT_TRUE(Pool->OutputEnabled());
    EXPECT_NE(Pool->PoolSocket(0), nullptr);
    EXPECT_EQ(Pool->PoolSocket(1), nullptr);

    DropKey();
    ASSERT_TRUE(OpenFreshKey());
    // Saving into a fresh key writes exactly two values. Sorting the names makes the check
    // independent of the order the registry enumerates them in.
    Pool->SaveRegistry(&Reg);
    TOwned<TStringList> Names(New<TStringList>());
    Reg.GetValueNames(Names.get());
    Names->Sort();
    ASSERT_EQ(Names->Count(), 2);
    EXPECT_EQ(Names->Strings(0), "Deny Remote Admin");
    EXPECT_EQ(Names->Strings(1), "OutputEnabled");
    EXPECT_TRUE(Reg.ReadBool("OutputEnabled"));
}

// ---- On the network (loopback, in the private namespace) ----

// A socket of the test that keeps every datagram it hears.
class THearing {
public:
    THearing(const std::string& Addr, const std::string& Group)
    {
        Socket.reset(New<TNetSocket>(nullptr));
        // Reads one datagram for each notification into a 2048-byte buffer and keeps only reads
        // that return data.
        Socket->OnDataAvailable = [this](TObject*, uint16_t) {
            std::vector<uint8_t> Buffer(2048);
            sockaddr_in From{};
            int FromLen = sizeof From;
            const int N = Socket->ReceiveFrom(Buffer.data(), static_cast<int>(Buffer.size()), From, FromLen);
            if (N > 0)
                Heard.emplace_back(Buffer.begin(), Buffer.begin() + N);
        };
        Socket->OnError = [](TObject*) {};
        Socket->SetLocalPort("37900");
        Socket->SetPort("37900");
        Socket->SetProto("udp");
        Socket->SetAddr(Addr);
        Socket->SetReuseAddr(true);
        // An empty group leaves multicast off, so the socket hears only datagrams addressed to
        // Addr.
        Socket->SetMultiCast(!Group.empty());
        Socket->SetMultiCastAddrStr(Group);
        Socket->Listen();
    }
    bool Open() const { return Socket->State() == wsConnected; }

    TOwned<TNetSocket> Socket;
    std::vector<TBytes> Heard;
};

// A plain socket on the pool port, member of some groups, that tells for each datagram the
// address it was sent to (every socket on the port hears every group a socket joined).
class TDestinationHearing {
public:
    struct TDatagram {
        TBytes Bytes;
        uint32_t Destination = 0;
    };

    // Each setup step is ANDed into FOpen, so one failure makes Open false and the later steps are
    // skipped. Binding port PoolPort with no address set receives on all local interfaces.
    explicit TDestinationHearing(std::initializer_list<const char*> Groups)
    {
        WSADATA Data;
        WSAStartup(MAKEWORD(2, 2), &Data);
        FSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        const BOOL On = TRUE;
        setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&On), sizeof On);
        // IP_PKTINFO makes the stack attach each datagram's destination address, which Next reads
        // from the control data.
        setsockopt(FSocket, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&On), sizeof On);
        // Bounds a test that would otherwise hang; the datagrams are queued before Next.
        const DWORD TimeoutMs = 5000;
        setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&TimeoutMs), sizeof TimeoutMs);
        sockaddr_in Local{};
        Local.sin_family = AF_INET;
        Local.sin_port = htons(PoolPort);
        FOpen = bind(FSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof Local) == 0;
        for (const char* Group : Groups) {
            ip_mreq Membership{};
            Membership.imr_multiaddr.s_addr = inet_addr(Group);
            FOpen = FOpen && setsockopt(FSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                                        reinterpret_cast<const char*>(&Membership), sizeof Membership) == 0;
        }
        // WSARecvMsg has to be fetched through this extension pointer, and it is the only receive
        // call here that returns control data.
        GUID Id = WSAID_WSARECVMSG;
        DWORD Size = 0;
        FOpen = FOpen && WSAIoctl(FSocket, SIO_GET_EXTENSION_FUNCTION_POINTER, &Id, sizeof Id, &FRecvMsg,
                                  sizeof FRecvMsg, &Size, nullptr, nullptr) == 0;
    }
    ~TDestinationHearing()
    {
        closesocket(FSocket);
        WSACleanup();
    }

    bool Open() const { return FOpen; }

    // Returns nullopt when the receive fails or the 5-second timeout expires. Destination stays 0
    // if no packet-info header arrives.
    std::optional<TDatagram> Next()
    {
        char Buffer[PoolDatagramBufferSize];
        char Control[128];
        WSABUF Data{sizeof Buffer, Buffer};
        WSAMSG Msg{};
        Msg.lpBuffers = &Data;
        Msg.dwBufferCount = 1;
        Msg.Control = WSABUF{sizeof Control, Control};
        DWORD Received = 0;
        if (FRecvMsg(FSocket, &Msg, &Received, nullptr, nullptr) != 0)
            return std::nullopt;
        TDatagram D{TBytes(Buffer, Buffer + Received), 0};
        for (WSACMSGHDR* C = WSA_CMSG_FIRSTHDR(&Msg); C; C = WSA_CMSG_NXTHDR(&Msg, C))
            if (C->cmsg_level == IPPROTO_IP && C->cmsg_type == IP_PKTINFO)
                D.Destination = reinterpret_cast<const IN_PKTINFO*>(WSA_CMSG_DATA(C))->ipi_addr.s_addr;
        return D;
    }

private:
    SOCKET FSocket = INVALID_SOCKET;
    LPFN_WSARECVMSG FRecvMsg = nullptr;
    bool FOpen = false;
};

class PoolOnTheNetwork : public TarnProtocolTest {
protected:
    void SetUp() override
    {
        TarnProtocolTest::SetUp();
        Sender.reset(New<TTarnPoolProtocol>());
        Receiver.reset(New<TTarnPoolProtocol>());
    }
    void TearDown() override
    {
        Sender.reset();
        Receiver.reset();
        TarnProtocolTest::TearDown();
    }

    TOwned<TTarnPoolProtocol> Sender;
    TOwned<TTarnPoolProtocol> Receiver;
};

TEST_F(PoolOnTheNetwork, BlocksTravelBetweenTwoPoolsThroughTheGroups)
{
    // The receiver opens real sockets on all 16 groups. The sender opens its own socket 0 when it
    // first sends, and both share port 37900.
    Receiver->Open();
    for (int I = 0; I < 16; ++I)
        ASSERT_EQ(Receiver->PoolSocket(I)->State(), wsConnected) << I;
    TDmxBlock* Coded = Receiver->GetInputArea()->GetBlock(4);
    Coded->SetGroup(5);
    Coded->SetUniverse(6);
    Coded->SetEnabled(true);
    TDmxBlock* Plain = Receiver->GetInputArea()->GetBlock(9);
    Plain->SetGroup(25);
    Plain->SetUniverse(6);
    Plain->SetEnabled(true);

    // 512 equal levels go as a coded frame to group 5. Level 511 is polled because it is the last
    // level the frame writes.
    Sender->Send(5, 6, 0, nullptr, Equal(512, 77));
    ASSERT_TRUE(PumpUntil([&] { return Coded->GetLevel(511) == 77; }));
    EXPECT_TRUE(Receiver->IsDetected());

    // Group 25 arrives on the socket of group 9, since 25 mod 16 is 9. The check on level 1
    // confirms that the block of group 5 is not touched.
    Sender->Send(25, 6, 0, nullptr, Ramp(512));
    ASSERT_TRUE(PumpUntil([&] { return Plain->GetLevel(511) == 255; }));
    EXPECT_EQ(LevelsOf(Plain), Ramp(512));
    EXPECT_EQ(Coded->GetLevel(1), 77);
}

TEST_F(PoolOnTheNetwork, EachGroupNumberGoesToItsGroupAddress)
{
    // Joining the groups of 0 and 17 (addresses .1 and .2) lets this socket see both datagrams
    // along with their destination addresses. They arrive in the order they were sent.
    TDestinationHearing Hearing({"237.1.2.1", "237.1.2.2"});
    ASSERT_TRUE(Hearing.Open());
    Sender->Send(0, 1, 0, nullptr, Equal(512, 1));
    Sender->Send(17, 1, 0, nullptr, Equal(512, 2));
    const auto First = Hearing.Next();
    const auto Second = Hearing.Next();
    ASSERT_TRUE(First && Second);
    EXPECT_EQ(First->Destination, Ip(237, 1, 2, 1));
    // Byte 2 is the group byte, which is 0 here.
    EXPECT_EQ(First->Bytes[2], 0);
    EXPECT_EQ(Second->Destination, Ip(237, 1, 2, 2));
    EXPECT_EQ(Second->Bytes, RleFrame(17, 1, Unhex("ff02ff02ff02ff0283020102")));
}

TEST_F(PoolOnTheNetwork, FramesForABoxGoToItsAddress)
{
    // Of the sockets that share the pool port, the one bound last hears unicast.
    Sender->OpenSocket(0);
    THearing AtTheBox("127.0.0.5", "");
    ASSERT_TRUE(AtTheBox.Open());
    TOwned<TKelBoxes> Root(CreateKelBoxes(false));
    TKelBox* Box = Root->AddPredefinedBox();
    Root->SetBoxIp(Box, "127.0.0.5");
    // Giving a box makes the send unicast to 127.0.0.5. A start of 100 with 10 levels gives a
    // partial frame.
    Sender->Send(3, 4, 100, Box, Ramp(10));
    ASSERT_TRUE(PumpUntil([&] { return !AtTheBox.Heard.empty(); }));
    EXPECT_EQ(AtTheBox.Heard[0], PartialFrame(3, 4, 100, Ramp(10)));
}

} // namespace
