// Figures of the DMX pool: run-length coding and decoding of a 512-level block against a
// plain copy of the same bytes, for levels that code well and badly; and 16 universes
// received at 44 frames a second each, sustained, by a pool protocol with its 16 sockets
// open: frames lost and the main thread's processor time per frame, beside the floor
// (DatagramFloor.h) receiving the same frames on 16 sockets joined to the same groups. A
// sender thread sends the frames from a plain socket on loopback. Other work on the
// machine only adds to a run's figure, so the floor and the pool run in turn, twice, and
// the ratios take the lowest figure of each.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "DatagramFloor.h"
#include "kelbox/TarnProtocol.h"
#include "kelbox/core/PoolFrames.h"
#include "platform/Application.h"
#include "tarnnet/sockets/NetSocket.h"

namespace {

using namespace bench;
using TBlock = std::array<uint8_t, PoolLevelCount>;

constexpr int Universes = 16;
constexpr int FramesPerSecond = 44;
constexpr int Seconds = 10;
// The floor's sockets take the receive buffer of the pool's.
constexpr int FloorReceiveBuffer = PoolSocketReceiveBuffer;

// ---- Coding ----

TBlock Levels(const char* Kind)
{
    TBlock B{};
    for (size_t I = 0; I < B.size(); ++I) {
        if (std::strcmp(Kind, "scene") == 0)
            B[I] = I % 48 < 12 ? static_cast<uint8_t>(I / 48 * 20) : 0;
        else if (std::strcmp(Kind, "ramp") == 0)
            B[I] = static_cast<uint8_t>(I);
        else if (std::strcmp(Kind, "pairs") == 0)
            B[I] = static_cast<uint8_t>(I / 2);
    }
    return B;
}

void BenchCoding(const char* Kind)
{
    constexpr int Rounds = 200000;
    const TBlock In = Levels(Kind);
    std::array<uint8_t, poolwire::RleBufferSize> Coded{};
    TBlock Out{};
    uint16_t C = 0;
    volatile uint32_t Sink = 0;

    auto Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I) {
        PoolRleEncode(In, Coded, C, PoolLevelCount);
        Sink = Sink + Coded[I % 4];
    }
    const double Encode = SecondsSince(Start);
    const std::span<const uint8_t> Tokens(Coded.data(), C);
    Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I) {
        PoolRleDecode(Tokens, Out);
        Sink = Sink + Out[I % 512];
    }
    const double Decode = SecondsSince(Start);
    Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I) {
        std::memcpy(Out.data(), In.data(), In.size());
        Sink = Sink + Out[I % 512];
    }
    const double Copy = SecondsSince(Start);

    const double Mb = Rounds * 512.0 / 1e6;
    std::printf("coding, %-6s levels (%4u coded bytes): encode %7.1f MB/s (%5.0f ns/block), decode %7.1f MB/s "
                "(%5.0f ns/block), plain copy %8.1f MB/s (%4.0f ns/block)\n",
                Kind, C, Mb / Encode, Encode / Rounds * 1e9, Mb / Decode, Decode / Rounds * 1e9, Mb / Copy,
                Copy / Rounds * 1e9);
}

// ---- Receiving ----

// Counts every datagram the pool's sockets read.
class TCountingSocket : public TNetSocket {
    TARN_CLASS(TCountingSocket, TNetSocket)
public:
    TCountingSocket() : TNetSocket(nullptr) {}
    static inline uint64_t Reads = 0;
    int ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int& FromLen) override
    {
        const int N = TNetSocket::ReceiveFrom(Buffer, BufferSize, From, FromLen);
        if (N > 0)
            ++Reads;
        return N;
    }
};

class TBenchPool : public TTarnPoolProtocol {
    TARN_CLASS(TBenchPool, TTarnPoolProtocol)
protected:
    TNetSocket* NewPoolSocket(uint8_t) override { return New<TCountingSocket>(); }
};

// Universe u goes to group u with universe number u; the first two levels carry the
// frame's sequence number, so that every frame changes its block.
void SendFrames(bool Compress, std::atomic<bool>& Done, int& Sent)
{
    SOCKET S = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    TBlock Scene = Levels("scene");
    const auto Period = std::chrono::microseconds(1000000 / FramesPerSecond);
    auto Next = TBenchClock::now();
    for (int Seq = 0; Seq < FramesPerSecond * Seconds; ++Seq) {
        std::this_thread::sleep_until(Next);
        Next += Period;
        Scene[0] = static_cast<uint8_t>(Seq);
        Scene[1] = static_cast<uint8_t>(Seq >> 8);
        Scene[100] = static_cast<uint8_t>(Seq * 3);
        for (int U = 0; U < Universes; ++U) {
            const auto Frame = PoolFrame(static_cast<uint8_t>(U), static_cast<uint16_t>(U), 0, Scene, Compress);
            sockaddr_in To{};
            To.sin_family = AF_INET;
            To.sin_port = htons(PoolPort);
            To.sin_addr.s_addr = PoolGroupAddress(static_cast<uint8_t>(U));
            sendto(S, reinterpret_cast<const char*>(Frame.data()), static_cast<int>(Frame.size()), 0,
                   reinterpret_cast<const sockaddr*>(&To), sizeof To);
            ++Sent;
        }
    }
    closesocket(S);
    Done = true;
}

void PumpFor(double SecondsToRun)
{
    const auto Start = TBenchClock::now();
    while (SecondsSince(Start) < SecondsToRun) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Application->ProcessMessages();
    }
}

// What the protocol itself spends on a frame, without sockets: the frame is parsed (and
// decoded) and written into the block of its group and universe.
void BenchFrameProcessing(bool Compress)
{
    constexpr int Rounds = 20000;
    auto* Pool = New<TTarnPoolProtocol>();
    for (int U = 0; U < Universes; ++U) {
        TDmxBlock* Block = Pool->GetInputArea()->GetBlock(U);
        Block->SetGroup(static_cast<uint16_t>(U));
        Block->SetUniverse(static_cast<uint16_t>(U));
        Block->SetEnabled(true);
    }
    TBlock Scene = Levels("scene");
    std::vector<std::vector<uint8_t>> Frames;
    for (int I = 0; I < 2; ++I) {
        Scene[0] = static_cast<uint8_t>(I);
        for (int U = 0; U < Universes; ++U)
            Frames.push_back(PoolFrame(static_cast<uint8_t>(U), static_cast<uint16_t>(U), 0, Scene, Compress));
    }
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I)
        Pool->FrameReceived(Frames[static_cast<size_t>(I) % Frames.size()], 0);
    const double Elapsed = SecondsSince(Start);
    std::printf("processing %s frames without sockets: %.2f us per frame\n", Compress ? "coded" : "plain",
                Elapsed / Rounds * 1e6);
    Pool->Free();
}

std::vector<uint32_t> PoolGroups()
{
    std::vector<uint32_t> Groups;
    for (int U = 0; U < Universes; ++U)
        Groups.push_back(PoolGroupAddress(static_cast<uint8_t>(U)));
    return Groups;
}

// The figures compare per datagram read: a socket whose buffer ran full while the main
// thread was kept from it reads fewer of the copies of a frame.
double UsPerRead(double CpuSeconds, int64_t Reads)
{
    return CpuSeconds * 1e6 / static_cast<double>(std::max<int64_t>(1, Reads));
}

// The floor under the same frames: answers the main thread's processor time per datagram
// read of the asynchronous-selection floor. WithThreads adds the floor of reading threads.
double BenchReceivingFloor(bool WithThreads)
{
    double SelectUs = 0;
    {
        TSelectFloor Floor(PoolPort, PoolGroups(), FloorReceiveBuffer);
        std::atomic<bool> Done = false;
        int Sent = 0;
        const auto Start = TBenchClock::now();
        const double CpuBefore = ThreadCpuMs();
        std::thread Sender(SendFrames, true, std::ref(Done), std::ref(Sent));
        while (!Done)
            PumpFor(0.1);
        Sender.join();
        PumpFor(0.5);
        const double Cpu = (ThreadCpuMs() - CpuBefore) / 1000;
        SelectUs = UsPerRead(Cpu, Floor.Datagrams());
        std::printf("receiving coded frames, floor by asynchronous selection: %d sent, %.1f datagrams read per frame, "
                    "%.2f messages per frame; main thread %.2f s (%.1f%% of a processor), %.0f us per frame, %.1f us "
                    "per datagram read\n",
                    Sent, static_cast<double>(Floor.Datagrams()) / std::max(1, Sent),
                    static_cast<double>(Floor.Messages()) / std::max(1, Sent), Cpu, 100 * Cpu / SecondsSince(Start),
                    Cpu / std::max(1, Sent) * 1e6, SelectUs);
    }
    if (WithThreads) {
        TThreadFloor Floor(PoolPort, PoolGroups(), FloorReceiveBuffer);
        std::atomic<bool> Done = false;
        int Sent = 0;
        SendFrames(true, Done, Sent);
        PumpFor(0.5);
        std::printf("receiving coded frames, floor by reading threads (blocking recvfrom): %.1f datagrams read per "
                    "frame, reading threads %.2f s, %.0f us per frame, %.1f us per datagram read\n",
                    static_cast<double>(Floor.Datagrams()) / std::max(1, Sent), Floor.CpuMs() / 1000,
                    Floor.CpuMs() * 1000 / std::max(1, Sent), UsPerRead(Floor.CpuMs() / 1000, Floor.Datagrams()));
    }
    return SelectUs;
}

// FloorUs: the floor's processor time per datagram read. Answers the pool's.
double BenchReceiving(bool Compress, double FloorUs)
{
    auto* Pool = New<TBenchPool>();
    Pool->Open();
    std::array<std::set<int>, Universes> Heard;
    for (int U = 0; U < Universes; ++U) {
        TDmxBlock* Block = Pool->GetInputArea()->GetBlock(U);
        Block->SetGroup(static_cast<uint16_t>(U));
        Block->SetUniverse(static_cast<uint16_t>(U));
        Block->SetEnabled(true);
        Block->OnChange = [&Heard, U](TDmxBlock* Sender) {
            Heard[static_cast<size_t>(U)].insert(Sender->GetLevel(0) | Sender->GetLevel(1) << 8);
        };
    }
    TCountingSocket::Reads = 0;
    std::atomic<bool> Done = false;
    int Sent = 0;
    const auto Start = TBenchClock::now();
    const double CpuBefore = ThreadCpuMs() / 1000;
    std::thread Sender(SendFrames, Compress, std::ref(Done), std::ref(Sent));
    while (!Done)
        PumpFor(0.1);
    Sender.join();
    PumpFor(0.5);
    const double Cpu = ThreadCpuMs() / 1000 - CpuBefore;

    int Received = 0;
    for (const auto& Set : Heard)
        Received += static_cast<int>(Set.size());
    // A group's datagram may reach several of the pool's sockets, all on the same port;
    // the copies change no level and mark nothing.
    const double PoolUs = UsPerRead(Cpu, static_cast<int64_t>(TCountingSocket::Reads));
    std::printf("receiving %s frames, %d universes x %d frames/s for %d s: %d sent, %d received, %d lost; "
                "%.1f datagrams read per frame; main thread %.2f s (%.1f%% of a processor), %.0f us per frame, "
                "%.1f us per datagram read, %.2f x the floor\n",
                Compress ? "coded" : "plain", Universes, FramesPerSecond, Seconds, Sent, Received, Sent - Received,
                static_cast<double>(TCountingSocket::Reads) / (Received ? Received : 1), Cpu,
                100 * Cpu / SecondsSince(Start), Cpu / (Received ? Received : 1) * 1e6, PoolUs, PoolUs / FloorUs);
    Pool->Free();
    return PoolUs;
}

} // namespace

int main()
{
    CreateApplication();
    InitTarnProtocol();
    WSADATA Data;
    WSAStartup(MAKEWORD(2, 2), &Data);
    for (const char* Kind : {"scene", "ramp", "pairs"})
        BenchCoding(Kind);
    BenchFrameProcessing(true);
    BenchFrameProcessing(false);
    constexpr int ComparedRuns = 2;
    double FloorUs = 0;
    double CodedUs = 0;
    double PlainUs = 0;
    for (int Run = 0; Run < ComparedRuns; ++Run) {
        const double Floor = BenchReceivingFloor(Run == 0);
        const double Coded = BenchReceiving(true, Floor);
        const double Plain = BenchReceiving(false, Floor);
        FloorUs = Run ? std::min(FloorUs, Floor) : Floor;
        CodedUs = Run ? std::min(CodedUs, Coded) : Coded;
        PlainUs = Run ? std::min(PlainUs, Plain) : Plain;
    }
    std::printf("the lowest of %d runs in turn, main thread per datagram read: coded frames %.1f us (%.2f x the "
                "floor), plain frames %.1f us (%.2f x the floor), the floor %.1f us\n",
                ComparedRuns, CodedUs, CodedUs / FloorUs, PlainUs, PlainUs / FloorUs, FloorUs);
    WSACleanup();
    DestroyApplication();
    return 0;
}
