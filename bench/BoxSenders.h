// Simulated Kel boxes for the benchmark programs: status replies, loopback sockets that
// send them to the root, and the message loop and its stall probe that the figures need.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

constexpr size_t ReplySize = 237;

// A 2-port status reply of box Box carrying Name, its LEDs off.
std::vector<uint8_t> StatusReply(int Box, const std::string& Name);

// Sets the LED byte of a status reply, so that a reply can differ only in it.
void SetReplyLeds(std::vector<uint8_t>& Reply, uint8_t Leds);

// UDP sockets bound to 127.0.0.2 .. 127.0.0.17 that send to the root on 127.0.0.1.
class TBoxSenders {
public:
    TBoxSenders();
    ~TBoxSenders();
    TBoxSenders(const TBoxSenders&) = delete;
    TBoxSenders& operator=(const TBoxSenders&) = delete;

    void Send(int Box, const std::vector<uint8_t>& D);

    std::atomic<int> Sent{0};

private:
    std::vector<SOCKET> FSockets;
    sockaddr_in FTo{};
};

// Runs the message loop until Done answers true or LimitMs passed.
void RunLoop(const std::function<bool()>& Done, double LimitMs);

// A message posted every 5 ms from another thread: its latency is how long the message
// loop was kept from other work.
class TStallProbe {
public:
    TStallProbe();
    ~TStallProbe();
    TStallProbe(const TStallProbe&) = delete;
    TStallProbe& operator=(const TStallProbe&) = delete;

    // Stops posting and handles the probes still on their way.
    void Stop();

    double LongestMs() const { return FLongestMs; }
    int Probes() const { return FProbes; }

private:
    HWND FWindow = nullptr;
    std::atomic<bool> FProbing{true};
    std::thread FPoster;
    double FLongestMs = 0;
    int FProbes = 0;
};

} // namespace bench
