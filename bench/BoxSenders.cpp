/*
 * Builds status replies of simulated boxes, sends them over UDP from loopback addresses to the
 * root's command port, and measures how long the message loop is kept busy. TBoxSenders owns
 * sixteen bound sockets for its lifetime, and RunLoop pumps the calling thread's messages.
 * TStallProbe's thread posts timestamped messages to a window, whose handler records their delay.
 * Stop pumps the calling thread's queue, which holds the probes only when that is the thread that
 * made the probe.
 */
#include "BoxSenders.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>

#include "BenchSupport.h"
#include "kelbox/core/KelModel.h"
#include "kelbox/core/KelProtocol.h"
#include "platform/UtilWindow.h"

namespace bench {

namespace {

constexpr int SenderSockets = 16;
// Byte offsets of the name's length, the name and the LED byte within a reply of ReplySize bytes.
constexpr size_t NameLengthAt = 130;
constexpr size_t NameAt = 131;
constexpr size_t LedsAt = 171;
// A private message number in the WM_APP range, so it cannot clash with system messages.
constexpr UINT ProbeMessage = WM_APP + 7;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TBenchClock::now().time_since_epoch()).count();
}

} // namespace

std::vector<uint8_t> StatusReply(int Box, const std::string& Name)
{
    // Zero-filled, so every field not set below reads as 0, the LEDs included.
    std::vector<uint8_t> D(ReplySize, 0);
    WriteLE16(D, kelwire::OpcodeAt, KO_Status);
    // The last two MAC bytes are Box's high and low bytes: box 300 gives 0x01, 0x2C, so each box
    // below 65536 has its own MAC.
    const TKelMac Mac = {0x02, 0x4B, 0x45, 0x20, static_cast<uint8_t>(Box >> 8), static_cast<uint8_t>(Box)};
    std::copy(Mac.begin(), Mac.end(), D.begin() + kelwire::MacAt);
    WriteLE32(D, kelwire::FirmwareAt, KelFirmware(1, 5, 8, 0));
    for (size_t Port = 0; Port < 2; ++Port) {
        TKelPortRecord R;
        R.SetMode(KPM_DmxOut);
        R.SetProtocol(KPP_TarnNetPool);
        // Port 0 and port 1 get universes 0 and 1.
        R.SetUniverse(static_cast<uint16_t>(Port));
        R.SetSize(512);
        std::copy(R.Bytes.begin(), R.Bytes.end(), D.begin() + kelwire::RecordsAt + Port * TKelPortRecord::Length);
    }
    D[NameLengthAt] = static_cast<uint8_t>(Name.size());
    std::copy(Name.begin(), Name.end(), D.begin() + NameAt);
    return D;
}

void SetReplyLeds(std::vector<uint8_t>& Reply, uint8_t Leds)
{
    Reply[LedsAt] = Leds;
}

TBoxSenders::TBoxSenders()
{
    for (int I = 0; I < SenderSockets; ++I) {
        SOCKET S = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in From{};
        From.sin_family = AF_INET;
        From.sin_addr.s_addr = IpOfOctets(127, 0, 0, static_cast<uint8_t>(2 + I));
        bind(S, reinterpret_cast<const sockaddr*>(&From), sizeof From);
        FSockets.push_back(S);
    }
    FTo.sin_family = AF_INET;
    FTo.sin_port = htons(KelCommandPort);
    FTo.sin_addr.s_addr = IpOfOctets(127, 0, 0, 1);
}

TBoxSenders::~TBoxSenders()
{
    for (SOCKET S : FSockets)
        closesocket(S);
}

void TBoxSenders::Send(int Box, const std::vector<uint8_t>& D)
{
    // Box modulo 16 picks the socket, so a box always sends from the same address, and boxes 16
    // apart share one.
    sendto(FSockets[static_cast<size_t>(Box) % FSockets.size()], reinterpret_cast<const char*>(D.data()),
           static_cast<int>(D.size()), 0, reinterpret_cast<const sockaddr*>(&FTo), sizeof FTo);
    Sent.fetch_add(1);
}

void RunLoop(const std::function<bool()>& Done, double LimitMs)
{
    const auto Start = TBenchClock::now();
    while (!Done() && MsSince(Start) < LimitMs) {
        MSG Msg;
        if (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        } else {
            // Waits at most 5 ms for new input, so the loop does not spin and the time limit is
            // checked regularly.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

TStallProbe::TStallProbe()
{
    FWindow = AllocateHWnd([this](TMessage& M) {
        if (M.Msg != ProbeMessage) {
            M.Result = DefWindowProcA(nullptr, M.Msg, M.WParam, M.LParam);
            return;
        }
        // LParam carries the posting time in steady-clock nanoseconds; its difference to now, in
        // milliseconds, is the probe's latency.
        FLongestMs = std::max(FLongestMs, static_cast<double>(NowNs() - static_cast<int64_t>(M.LParam)) / 1e6);
        ++FProbes;
    });
    FPoster = std::thread([this] {
        while (FProbing) {
            PostMessageA(FWindow, ProbeMessage, 0, static_cast<LPARAM>(NowNs()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

TStallProbe::~TStallProbe()
{
    Stop();
}

void TStallProbe::Stop()
{
    if (!FWindow)
        return;
    // The order matters: the flag ends the poster's loop, join waits until no more posts can come,
    // and only then are the queued probes handled for 20 ms and the window freed.
    FProbing = false;
    FPoster.join();
    RunLoop([] { return false; }, 20);
    DeallocateHWnd(FWindow);
    // Null makes any later Stop, the destructor's included, return at once.
    FWindow = nullptr;
}

} // namespace bench
