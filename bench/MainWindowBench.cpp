// Figures of the main window under load: 50, 250 and 1,000 boxes, each replying once a
// second with a new name, listed in the program's main window at its own size. The boxes
// are played by sender threads of this program that send status replies from loopback
// addresses to the root's port on 127.0.0.1 (run it in the private network namespace, as
// tools/bench does). For each number of boxes:
// - the time from a box's datagram to the painted cell that shows what it said, over the
//   rows the window shows (median, 95th percentile, longest);
// - the list's repaints per second;
// - the share of one processor that the user-interface thread used, and the longest time
//   it was kept from other work (the latency of a probe message posted every 5 ms);
// - the same for the floor (DatagramFloor.h) under the same replies, and the thread's
//   processor time per datagram beside the floor's, as a ratio. Other work on the machine
//   only adds to a run's figure, so the floor and the window run in turn, twice, and the
//   ratio takes the lowest figure of each.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "BoxSenders.h"
#include "Components/skins/engine/kSkinEngine.h"
#include "DatagramFloor.h"
#include "app/ProgramUnits.h"
#include "browser/Browser.h"
#include "browser/SkinnedTree.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/screens/KelAbout.h"
#include "kelbox/screens/KelBoxesMain.h"
#include "platform/Application.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"

namespace {

using namespace bench;

constexpr int Rounds = 6;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TBenchClock::now().time_since_epoch()).count();
}

std::string BoxName(int Box, int Round)
{
    return "Box " + std::to_string(Box) + " #" + std::to_string(Round);
}

// A status reply of box Box in round Round: its name carries the round, so every reply is
// a change that the list shows.
std::vector<uint8_t> Reply(int Box, int Round)
{
    return StatusReply(Box, BoxName(Box, Round));
}

int ListedBoxes(TKelBoxes* Root, int Round)
{
    int N = 0;
    for (int32_t I = 0; I < Root->GetSubCount(); ++I) {
        auto* Box = dynamic_cast<TKelBox*>(Root->GetSubObject(I));
        int B, R;
        if (Box && Box->ConfigReceived() && std::sscanf(Box->GetStoredName().c_str(), "Box %d #%d", &B, &R) == 2 &&
            R == Round)
            ++N;
    }
    return N;
}

double Percentile(std::vector<double> Values, double P)
{
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, static_cast<size_t>(P * static_cast<double>(Values.size())))];
}

// The floor's sockets take the receive buffer of the root's.
constexpr int FloorReceiveBuffer = KelSocketReceiveBuffer;

// Sends the replies of rounds 1 and on, one round a second, the boxes spread evenly over it.
std::thread SendMeasuredRounds(TBoxSenders& Senders, const std::vector<std::vector<uint8_t>>& Replies, int Boxes,
                               TBenchClock::time_point Start, std::atomic<bool>& Finished,
                               std::atomic<int64_t>* SentNs)
{
    return std::thread([&Senders, &Replies, Boxes, Start, &Finished, SentNs] {
        for (int Round = 1; Round < Rounds; ++Round) {
            const auto RoundStart = Start + std::chrono::seconds(Round - 1);
            for (int I = 0; I < Boxes; ++I) {
                std::this_thread::sleep_until(RoundStart + std::chrono::microseconds(1000000LL * I / Boxes));
                if (SentNs)
                    SentNs[static_cast<size_t>(I * Rounds + Round)] = NowNs();
                Senders.Send(I, Replies[static_cast<size_t>(Round * Boxes + I)]);
            }
        }
        Finished = true;
    });
}

std::vector<std::vector<uint8_t>> AllReplies(int Boxes)
{
    std::vector<std::vector<uint8_t>> Replies;
    for (int Round = 0; Round < Rounds; ++Round)
        for (int I = 0; I < Boxes; ++I)
            Replies.push_back(Reply(I, Round));
    return Replies;
}

struct TFloorFigures {
    double UsPerDatagram = 0;
    double Share = 0;
};

// The asynchronous-selection floor under the measured rounds, run as the window's are.
TFloorFigures BenchFloor(int Boxes)
{
    const auto Replies = AllReplies(Boxes);
    TSelectFloor Floor(KelCommandPort, {KelCommandGroup}, FloorReceiveBuffer);
    TBoxSenders Senders;
    TStallProbe Probe;
    const double CpuBefore = ThreadCpuMs();
    const auto Start = TBenchClock::now();
    std::atomic<bool> Finished{false};
    std::thread Sender = SendMeasuredRounds(Senders, Replies, Boxes, Start, Finished, nullptr);
    RunLoop([&] { return Finished.load(); }, Rounds * 1000 + 5000);
    Sender.join();
    RunLoop([] { return false; }, 200);
    const double WallMs = MsSince(Start);
    const double CpuMs = ThreadCpuMs() - CpuBefore;
    Probe.Stop();
    TFloorFigures Figures;
    Figures.UsPerDatagram = CpuMs * 1000 / static_cast<double>(std::max<int64_t>(1, Floor.Datagrams()));
    Figures.Share = 100.0 * CpuMs / WallMs;
    std::printf("%5d boxes, floor by asynchronous selection: thread %.1f%% of a processor, %.1f us per datagram, "
                "kept busy for at most %.0f ms, %lld of %d datagrams read\n",
                Boxes, Figures.Share, Figures.UsPerDatagram, Probe.LongestMs(),
                static_cast<long long>(Floor.Datagrams()), Senders.Sent.load());
    std::fflush(stdout);
    return Figures;
}

// Watches the list paint while Measuring is set: each box name's first painted cell gives
// its latency from the reply's send time, kept by box and round, and each paint counts.
class TPaintWatch {
public:
    TPaintWatch(TTarnBrowser* Browser, int Boxes)
        : SentNs(new std::atomic<int64_t>[static_cast<size_t>(Boxes * Rounds)]()),
          FBrowser(Browser),
          FTree(Browser->STreeView1),
          FBoxes(Boxes),
          FSeen(static_cast<size_t>(Boxes * Rounds), 0),
          FInnerText(FTree->OnPaintText),
          FInnerAfter(FTree->OnAfterPaint)
    {
        FTree->OnPaintText = [this](TBaseDataTree* Sender, TCanvas* Canvas, PDataNode Node, TColumnIndex Column,
                                    TDSTTextType TextType) {
            if (FInnerText)
                FInnerText(Sender, Canvas, Node, Column, TextType);
            TextPainted(Node, Column);
        };
        FTree->OnAfterPaint = [this](TBaseDataTree* Sender, TCanvas* Canvas) {
            if (FInnerAfter)
                FInnerAfter(Sender, Canvas);
            Repaints += Measuring;
        };
    }

    // Hands the list its own handlers back.
    void Restore()
    {
        FTree->OnPaintText = FInnerText;
        FTree->OnAfterPaint = FInnerAfter;
    }

    std::unique_ptr<std::atomic<int64_t>[]> SentNs;
    std::vector<double> LatencyMs;
    bool Measuring = false;
    int Repaints = 0;

private:
    void TextPainted(PDataNode Node, TColumnIndex Column)
    {
        auto* Box = dynamic_cast<TKelBox*>(FBrowser->NodeObject(Node));
        int B, R;
        if (!Measuring || Column != 0 || !Box || std::sscanf(Box->GetStoredName().c_str(), "Box %d #%d", &B, &R) != 2 ||
            B < 0 || B >= FBoxes || R < 1 || R >= Rounds)
            return;
        const size_t At = static_cast<size_t>(B * Rounds + R);
        const int64_t Sent = SentNs[At].load();
        if (FSeen[At] || !Sent)
            return;
        FSeen[At] = 1;
        LatencyMs.push_back(static_cast<double>(NowNs() - Sent) / 1e6);
    }

    TTarnBrowser* FBrowser;
    SkinnedTree::TDataStringTree* FTree;
    int FBoxes;
    std::vector<char> FSeen;
    TDTPaintText FInnerText;
    TDTPaintEvent FInnerAfter;
};

// Round 0 lists every box, sent again (as boxes do every second) until all are listed;
// answers how many are.
int ListEveryBox(TKelBoxes* Root, TBoxSenders& Senders, const std::vector<std::vector<uint8_t>>& Replies, int Boxes,
                 TPaintWatch& Watch)
{
    auto SendRound = [&](int Round, TBenchClock::time_point Start) {
        for (int I = 0; I < Boxes; ++I) {
            std::this_thread::sleep_until(Start + std::chrono::microseconds(1000000LL * I / Boxes));
            Watch.SentNs[static_cast<size_t>(I * Rounds + Round)] = NowNs();
            Senders.Send(I, Replies[static_cast<size_t>(Round * Boxes + I)]);
        }
    };
    int Listed = 0;
    for (int Try = 0; Try < 10 && Listed < Boxes; ++Try) {
        std::thread First([&] { SendRound(0, TBenchClock::now()); });
        auto Checked = TBenchClock::now();
        RunLoop(
            [&] {
                if (MsSince(Checked) < 50)
                    return false;
                Checked = TBenchClock::now();
                return ListedBoxes(Root, 0) == Boxes;
            },
            1500);
        First.join();
        Listed = ListedBoxes(Root, 0);
    }
    return Listed;
}

// Answers the thread's processor time per datagram, 0 when the sockets did not open.
double BenchBoxes(int Boxes, const TFloorFigures& Floor)
{
    auto* Form = New<TBasicTarnAppForm1>(nullptr);
    auto* Root = dynamic_cast<TKelBoxes*>(Form->TarnBrowser1->RootObject());
    if (!Root || Root->InitFailed()) {
        std::printf("%5d boxes: the box sockets did not open\n", Boxes);
        FreeObject(Form);
        FreeObject(Root);
        return 0;
    }
    Form->Show();
    auto* Tree = Form->TarnBrowser1->STreeView1;
    TPaintWatch Watch(Form->TarnBrowser1, Boxes);
    TBoxSenders Senders;
    const auto Replies = AllReplies(Boxes);
    const int Listed = ListEveryBox(Root, Senders, Replies, Boxes, Watch);
    RunLoop([] { return false; }, 300);

    TStallProbe Probe;

    Watch.Measuring = true;
    const double CpuBefore = ThreadCpuMs();
    const auto Start = TBenchClock::now();
    std::atomic<bool> Finished{false};
    const int SentBefore = Senders.Sent.load();
    std::thread Sender = SendMeasuredRounds(Senders, Replies, Boxes, Start, Finished, Watch.SentNs.get());
    RunLoop([&] { return Finished.load(); }, Rounds * 1000 + 5000);
    Sender.join();
    const double SendMs = MsSince(Start);
    // The last replies are painted within the list's repaint delay.
    RunLoop([] { return false; }, 200);
    const double WallMs = MsSince(Start);
    const double CpuMs = ThreadCpuMs() - CpuBefore;
    Watch.Measuring = false;
    Probe.Stop();

    const std::vector<double>& LatencyMs = Watch.LatencyMs;
    const int Shown = static_cast<int>(Tree->ClientHeight() / std::max<uint32_t>(1, Tree->DefaultNodeHeight()));
    const double UsPerDatagram = CpuMs * 1000 / std::max(1, Senders.Sent.load() - SentBefore);
    std::printf("%5d boxes replying once a second (%d listed, about %d rows shown): datagram to painted cell "
                "median %.1f ms, 95%% %.1f ms, longest %.1f ms (%zu cells); %.1f repaints per second; "
                "user-interface thread %.1f%% of a processor (floor %.1f%%), %.1f us per datagram (%.2f x the floor), "
                "kept busy for at most %.0f ms; %d boxes show their last name\n",
                Boxes, Listed, Shown, Percentile(LatencyMs, 0.5), Percentile(LatencyMs, 0.95),
                LatencyMs.empty() ? 0.0 : *std::max_element(LatencyMs.begin(), LatencyMs.end()), LatencyMs.size(),
                Watch.Repaints * 1000.0 / SendMs, 100.0 * CpuMs / WallMs, Floor.Share, UsPerDatagram,
                UsPerDatagram / Floor.UsPerDatagram, Probe.LongestMs(), ListedBoxes(Root, Rounds - 1));
    std::fflush(stdout);

    Watch.Restore();
    FreeObject(Form);
    FreeObject(Root);
    AppClosing = false;
    return UsPerDatagram;
}

} // namespace

int main()
{
    CreateApplication();
    InitializeUnits();
    InitializeSkinEngine();
    InstallScreenServices();
    Application->SetTitle("Tarn Device Browser");
    New<TImagedata>(Application);
    KelAboutForm = New<TKelAboutForm>(Application);
    WSADATA Data;
    WSAStartup(MAKEWORD(2, 2), &Data);

    constexpr int ComparedRuns = 2;
    for (int Boxes : {50, 250, 1000}) {
        double FloorUs = 0;
        double WindowUs = 0;
        for (int Run = 0; Run < ComparedRuns; ++Run) {
            const TFloorFigures Floor = BenchFloor(Boxes);
            const double Window = BenchBoxes(Boxes, Floor);
            FloorUs = Run ? std::min(FloorUs, Floor.UsPerDatagram) : Floor.UsPerDatagram;
            WindowUs = Run ? std::min(WindowUs, Window) : Window;
        }
        std::printf("%5d boxes, the lowest of %d runs in turn: the window's thread %.1f us per datagram, the floor "
                    "%.1f us: %.2f x the floor\n",
                    Boxes, ComparedRuns, WindowUs, FloorUs, WindowUs / FloorUs);
        std::fflush(stdout);
    }

    WSACleanup();
    FinalizeUnits();
    DestroyApplication();
    FinalizeSkinEngine();
    return 0;
}
