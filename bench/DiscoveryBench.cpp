// Figures of box discovery. The boxes are played by sender threads of this program that
// send status replies from loopback addresses to the root's port on 127.0.0.1 (run it in
// the private network namespace, as tools/bench does):
// - the cost of one status reply handed to the root, for new boxes, for known boxes that
//   report nothing new and for known boxes that report a change;
// - 10, 100 and 1,000 boxes replying once a second: the cost per datagram through the
//   socket, the time until every box is listed, and whether a box was lost;
// - a burst of 10,000 replies, as fast as they can be sent and spread over one second:
//   how long the message loop was kept from other work (the latency of a probe message
//   posted every 5 ms), and how many the socket's buffer let through;
// - the floor (DatagramFloor.h) under the same 1,000 boxes and the same spread burst: the
//   user-interface thread's processor time per datagram of the root beside the floor's,
//   as a ratio. Other work on the machine only adds to a run's figure, so the floor and
//   the root run in turn, twice, and the ratio takes the lowest figure of each.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "BoxSenders.h"
#include "DatagramFloor.h"
#include "kelbox/KelBoxes.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"

namespace {

using namespace bench;

// A status reply of box Box; Variant changes the LED byte, so that a reply of another
// variant is a change the list shows.
std::vector<uint8_t> Reply(int Box, int Variant)
{
    std::vector<uint8_t> D = StatusReply(Box, "Box " + std::to_string(Box));
    SetReplyLeds(D, static_cast<uint8_t>(Variant & 1));
    return D;
}

// Times the root's handling of what its command socket reads. A handler may run inside
// another one (change notification handles messages): only the outermost one is timed.
struct TSocketTiming {
    TNetSocket* Socket = nullptr;
    int Depth = 0;
    double TotalMs = 0;
    double LongestMs = 0;

    void Wrap(TNetSocket* ASocket)
    {
        Socket = ASocket;
        TDataAvailable Inner = Socket->OnDataAvailable;
        Socket->OnDataAvailable = [this, Inner](TObject* Sender, uint16_t Error) {
            const auto Start = TBenchClock::now();
            ++Depth;
            Inner(Sender, Error);
            --Depth;
            if (Depth > 0)
                return;
            const double Ms = MsSince(Start);
            TotalMs += Ms;
            LongestMs = std::max(LongestMs, Ms);
        };
    }
    int Datagrams() const { return static_cast<int>(Socket->ReadCount() / static_cast<int64_t>(ReplySize)); }
    double UsPerDatagram() const { return Datagrams() ? TotalMs * 1000 / Datagrams() : 0.0; }
};

TKelBoxes* OpenRoot()
{
    TKelBoxes* Root = CreateKelBoxes(false);
    Root->OpenSockets(nullptr);
    if (Root->InitFailed())
        std::printf("the box sockets did not open: %s\n", Root->GetStoredName().c_str());
    Root->PollTimerObject()->SetEnabled(false);
    return Root;
}

int ConfiguredBoxes(TKelBoxes* Root)
{
    int N = 0;
    for (int32_t I = 0; I < Root->GetSubCount(); ++I)
        if (auto* Box = dynamic_cast<TKelBox*>(Root->GetSubObject(I)); Box && Box->ConfigReceived())
            ++N;
    return N;
}

void BenchProcessingCost(int Boxes)
{
    TKelBoxes* Root = CreateKelBoxes(false);
    std::vector<std::vector<uint8_t>> First, Same, Changed;
    for (int I = 0; I < Boxes; ++I) {
        First.push_back(Reply(I, 0));
        Changed.push_back(Reply(I, 1));
    }
    const uint32_t From = IpOfOctets(127, 0, 0, 2);
    auto Run = [&](const std::vector<std::vector<uint8_t>>& Replies) {
        const auto Start = TBenchClock::now();
        for (const auto& D : Replies)
            Root->HandleReply(D, From);
        return MsSince(Start) * 1000 / static_cast<double>(Replies.size());
    };
    const double NewUs = Run(First);
    const double SameUs = Run(First);
    const double ChangedUs = Run(Changed);
    std::printf("one status reply handed to the root (%d boxes): new box %.1f us, nothing new %.1f us, "
                "a change %.1f us\n",
                Boxes, NewUs, SameUs, ChangedUs);
    FreeObject(Root);
}

constexpr int DiscoveryRounds = 3;
// The floor and the root run in turn this many times.
constexpr int ComparedRuns = 2;
// The floor's sockets take the receive buffer of the root's.
constexpr int FloorReceiveBuffer = KelSocketReceiveBuffer;

// Every box replies once a second, the boxes spread evenly over the second.
std::thread SendRounds(TBoxSenders& Senders, const std::vector<std::vector<uint8_t>>& Replies,
                       std::atomic<bool>& Finished)
{
    return std::thread([&Senders, &Replies, &Finished] {
        const auto Start = TBenchClock::now();
        const int Boxes = static_cast<int>(Replies.size());
        for (int Round = 0; Round < DiscoveryRounds; ++Round)
            for (int I = 0; I < Boxes; ++I) {
                std::this_thread::sleep_until(Start + std::chrono::microseconds(1000000LL * Round +
                                                                                1000000LL * I / Boxes));
                Senders.Send(I, Replies[static_cast<size_t>(I)]);
            }
        Finished = true;
    });
}

std::vector<std::vector<uint8_t>> FirstReplies(int Boxes)
{
    std::vector<std::vector<uint8_t>> Replies;
    for (int I = 0; I < Boxes; ++I)
        Replies.push_back(Reply(I, 0));
    return Replies;
}

// The floor under the boxes replying once a second: answers the asynchronous-selection
// floor's processor time per datagram.
double BenchDiscoveryFloor(int Boxes)
{
    const auto Replies = FirstReplies(Boxes);
    const std::vector<uint32_t> Groups{KelCommandGroup};
    double SelectUs = 0;
    {
        TSelectFloor Floor(KelCommandPort, Groups, FloorReceiveBuffer);
        TBoxSenders Senders;
        std::atomic<bool> Finished{false};
        const double CpuBefore = ThreadCpuMs();
        std::thread Sender = SendRounds(Senders, Replies, Finished);
        RunLoop([&] { return Finished.load(); }, DiscoveryRounds * 1000 + 5000);
        Sender.join();
        RunLoop([&] { return Floor.Datagrams() >= Senders.Sent.load(); }, 1000);
        const double CpuMs = ThreadCpuMs() - CpuBefore;
        SelectUs = CpuMs * 1000 / static_cast<double>(std::max<int64_t>(1, Floor.Datagrams()));
        std::printf("%5d boxes, floor by asynchronous selection: %.1f us of the thread per datagram, %.2f messages "
                    "per datagram, longest read %.2f ms, %lld of %d datagrams read\n",
                    Boxes, SelectUs, static_cast<double>(Floor.Messages()) / std::max<int64_t>(1, Floor.Datagrams()),
                    Floor.LongestMs(), static_cast<long long>(Floor.Datagrams()), Senders.Sent.load());
    }
    {
        TThreadFloor Floor(KelCommandPort, Groups, FloorReceiveBuffer);
        TBoxSenders Senders;
        std::atomic<bool> Finished{false};
        std::thread Sender = SendRounds(Senders, Replies, Finished);
        Sender.join();
        RunLoop([&] { return Floor.Datagrams() >= Senders.Sent.load(); }, 1000);
        std::printf("%5d boxes, floor by a reading thread (blocking recvfrom): %.1f us of the thread per datagram, "
                    "%lld of %d datagrams read\n",
                    Boxes, Floor.CpuMs() * 1000 / static_cast<double>(std::max<int64_t>(1, Floor.Datagrams())),
                    static_cast<long long>(Floor.Datagrams()), Senders.Sent.load());
    }
    return SelectUs;
}

// FloorUs: the floor's processor time per datagram, 0 when it was not measured. Answers
// the thread's processor time per datagram.
double BenchDiscovery(int Boxes, double FloorUs)
{
    TKelBoxes* Root = OpenRoot();
    TSocketTiming Timing;
    Timing.Wrap(Root->CmdSocket());
    TBoxSenders Senders;
    const auto Replies = FirstReplies(Boxes);

    const auto Start = TBenchClock::now();
    const double CpuBefore = ThreadCpuMs();
    std::atomic<bool> Finished{false};
    std::thread Sender = SendRounds(Senders, Replies, Finished);
    double AllListedMs = -1;
    RunLoop(
        [&] {
            if (AllListedMs < 0 && Root->GetSubCount() == Boxes && ConfiguredBoxes(Root) == Boxes)
                AllListedMs = MsSince(Start);
            return Finished.load();
        },
        DiscoveryRounds * 1000 + 5000);
    Sender.join();
    RunLoop([&] { return Timing.Datagrams() >= Senders.Sent.load(); }, 1000);
    const double ThreadUs = (ThreadCpuMs() - CpuBefore) * 1000 / std::max(1, Timing.Datagrams());
    const int Listed = ConfiguredBoxes(Root);
    std::printf("%5d boxes replying once a second: %.1f us per datagram in the handler, %.1f us of the thread",
                Boxes, Timing.UsPerDatagram(), ThreadUs);
    if (FloorUs > 0)
        std::printf(" (%.2f x the floor)", ThreadUs / FloorUs);
    std::printf(", longest read %.2f ms, all listed after %.0f ms, %d of %d datagrams handled, %d boxes listed, %s\n",
                Timing.LongestMs, AllListedMs, Timing.Datagrams(), Senders.Sent.load(), Listed,
                Listed == Boxes && Root->GetSubCount() == Boxes ? "none lost" : "BOXES LOST");
    FreeObject(Root);
    return ThreadUs;
}

// Sends every box's first reply, paced over about a second, and waits until all are listed.
bool ListAll(TKelBoxes* Root, TBoxSenders& Senders, const std::vector<std::vector<uint8_t>>& Replies, int Boxes)
{
    std::thread Sender([&] {
        for (int I = 0; I < Boxes; ++I) {
            Senders.Send(I, Replies[static_cast<size_t>(2 * I)]);
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / Boxes));
        }
    });
    RunLoop([&] { return Root->GetSubCount() == Boxes && ConfiguredBoxes(Root) == Boxes; }, 10000);
    Sender.join();
    return ConfiguredBoxes(Root) == Boxes;
}

// Datagrams replies of listed boxes, each a change; sent as fast as the sender can, or
// spread over SpreadMs.
void BenchBurst(int Datagrams, int Boxes, int SpreadMs)
{
    TKelBoxes* Root = OpenRoot();
    TBoxSenders Senders;
    std::vector<std::vector<uint8_t>> Replies;
    for (int I = 0; I < Boxes; ++I) {
        Replies.push_back(Reply(I, 0));
        Replies.push_back(Reply(I, 1));
    }
    if (!ListAll(Root, Senders, Replies, Boxes))
        std::printf("burst: only %d of %d boxes were listed first\n", ConfiguredBoxes(Root), Boxes);
    TSocketTiming Timing;
    Timing.Wrap(Root->CmdSocket());
    const int64_t ReadBefore = Root->CmdSocket()->ReadCount();
    auto Handled = [&] {
        return static_cast<int>((Root->CmdSocket()->ReadCount() - ReadBefore) / static_cast<int64_t>(ReplySize));
    };

    TStallProbe Probe;

    const int SentBefore = Senders.Sent.load();
    const auto Start = TBenchClock::now();
    std::thread Burst([&] {
        for (int I = 0; I < Datagrams; ++I) {
            if (SpreadMs)
                std::this_thread::sleep_until(Start + std::chrono::microseconds(1000LL * SpreadMs * I / Datagrams));
            // Every reply of a box turns its LEDs the other way: a change the list shows.
            const int Box = I % Boxes;
            Senders.Send(Box, Replies[static_cast<size_t>(2 * Box + (1 - (I / Boxes) % 2))]);
        }
    });
    int LastCount = -1;
    auto LastProgress = TBenchClock::now();
    RunLoop(
        [&] {
            if (Handled() != LastCount) {
                LastCount = Handled();
                LastProgress = TBenchClock::now();
            }
            // Done once everything sent is handled, or nothing more arrived for 500 ms.
            return Senders.Sent.load() - SentBefore == Datagrams &&
                   (Handled() >= Datagrams || MsSince(LastProgress) > 500);
        },
        60000);
    const double HandledMs = std::chrono::duration<double, std::milli>(LastProgress - Start).count();
    Burst.join();
    Probe.Stop();
    std::printf("burst of %d changes from %d listed boxes, %s: %d handled within %.0f ms, %d lost (dropped by "
                "the socket's buffer), longest read %.1f ms, the loop kept busy for at most %.1f ms (%d probes), "
                "%d boxes listed\n",
                Datagrams, Boxes, SpreadMs ? "spread over a second" : "as fast as they can be sent", Handled(),
                HandledMs, Datagrams - Handled(), Timing.LongestMs, Probe.LongestMs(), Probe.Probes(),
                Root->GetSubCount());
    FreeObject(Root);
}

// The spread burst received by the floor: how many datagrams the platform's buffer lets
// through to a reader that does nothing else.
void BenchBurstFloor(int Datagrams, int Boxes)
{
    std::vector<std::vector<uint8_t>> Replies;
    for (int I = 0; I < Boxes; ++I)
        Replies.push_back(Reply(I, 1));
    auto Spread = [&](TBoxSenders& Senders) {
        return std::thread([&] {
            const auto Start = TBenchClock::now();
            for (int I = 0; I < Datagrams; ++I) {
                std::this_thread::sleep_until(Start + std::chrono::microseconds(1000000LL * I / Datagrams));
                Senders.Send(I % Boxes, Replies[static_cast<size_t>(I % Boxes)]);
            }
        });
    };
    const std::vector<uint32_t> Groups{KelCommandGroup};
    {
        TSelectFloor Floor(KelCommandPort, Groups, FloorReceiveBuffer);
        TBoxSenders Senders;
        const double CpuBefore = ThreadCpuMs();
        std::thread Sender = Spread(Senders);
        RunLoop([&] { return Senders.Sent.load() == Datagrams && Floor.Datagrams() >= Datagrams; }, 2000);
        Sender.join();
        RunLoop([&] { return Floor.Datagrams() >= Datagrams; }, 300);
        const double CpuMs = ThreadCpuMs() - CpuBefore;
        std::printf("burst of %d spread over a second, floor by asynchronous selection: %lld read, %lld lost, "
                    "%.1f us of the thread per datagram, longest read %.1f ms\n",
                    Datagrams, static_cast<long long>(Floor.Datagrams()),
                    static_cast<long long>(Datagrams - Floor.Datagrams()),
                    CpuMs * 1000 / static_cast<double>(std::max<int64_t>(1, Floor.Datagrams())), Floor.LongestMs());
    }
    {
        TThreadFloor Floor(KelCommandPort, Groups, FloorReceiveBuffer);
        TBoxSenders Senders;
        std::thread Sender = Spread(Senders);
        Sender.join();
        RunLoop([&] { return Floor.Datagrams() >= Datagrams; }, 300);
        std::printf("burst of %d spread over a second, floor by a reading thread: %lld read, %lld lost, %.1f us of "
                    "the thread per datagram\n",
                    Datagrams, static_cast<long long>(Floor.Datagrams()),
                    static_cast<long long>(Datagrams - Floor.Datagrams()),
                    Floor.CpuMs() * 1000 / static_cast<double>(std::max<int64_t>(1, Floor.Datagrams())));
    }
}

} // namespace

int main()
{
    CreateApplication();
    InitKelBoxes();
    InitDirty();
    TimerDelivery = true;
    New<TImagedata>(Application);
    OpenNotifyWindow();
    WSADATA Data;
    WSAStartup(MAKEWORD(2, 2), &Data);

    BenchProcessingCost(1000);
    for (int Boxes : {10, 100})
        BenchDiscovery(Boxes, 0);
    constexpr int ComparedBoxes = 1000;
    double FloorUs = 0;
    double RootUs = 0;
    for (int Run = 0; Run < ComparedRuns; ++Run) {
        const double Floor = BenchDiscoveryFloor(ComparedBoxes);
        const double Root = BenchDiscovery(ComparedBoxes, Floor);
        FloorUs = Run ? std::min(FloorUs, Floor) : Floor;
        RootUs = Run ? std::min(RootUs, Root) : Root;
    }
    std::printf("%5d boxes replying once a second, the lowest of %d runs in turn: the root %.1f us of the thread per "
                "datagram, the floor %.1f us: %.2f x the floor\n",
                ComparedBoxes, ComparedRuns, RootUs, FloorUs, RootUs / FloorUs);
    BenchBurstFloor(10000, 1000);
    BenchBurst(10000, 1000, 0);
    BenchBurst(10000, 1000, 1000);

    WSACleanup();
    CloseNotifyWindow();
    FreeStatusList();
    DestroyApplication();
    return 0;
}
