// The floor of receiving datagrams: what the platform alone costs to hand them to a
// program, measured in the same run as the program's own road so that the two compare.
// Both receivers open their sockets as the socket component does (address reuse, bound
// to the port on every interface, each joined to its group) and do nothing with what
// they read.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {

// Processor time (kernel and user) that Thread has used so far.
double ThreadCpuMs(HANDLE Thread = GetCurrentThread());

// Sockets on Port: one per group of Groups (network order), or one joined to no group.
// Their receive buffers take ReceiveBuffer bytes when it is not 0.
std::vector<SOCKET> OpenFloorSockets(uint16_t Port, const std::vector<uint32_t>& Groups, int ReceiveBuffer);

// Asynchronous selection by window message on the calling thread; each readiness message
// reads until the socket is empty.
class TSelectFloor {
public:
    TSelectFloor(uint16_t Port, const std::vector<uint32_t>& Groups, int ReceiveBuffer);
    ~TSelectFloor();
    TSelectFloor(const TSelectFloor&) = delete;
    TSelectFloor& operator=(const TSelectFloor&) = delete;

    int64_t Datagrams() const { return FDatagrams; }
    int64_t Messages() const { return FMessages; }
    // The longest time one readiness message took.
    double LongestMs() const { return FLongestMs; }

private:
    static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    void Drain(SOCKET S);

    HWND FWindow = nullptr;
    std::vector<SOCKET> FSockets;
    int64_t FDatagrams = 0;
    int64_t FMessages = 0;
    double FLongestMs = 0;
};

// A thread per socket that reads with blocking recvfrom.
class TThreadFloor {
public:
    TThreadFloor(uint16_t Port, const std::vector<uint32_t>& Groups, int ReceiveBuffer);
    ~TThreadFloor();
    TThreadFloor(const TThreadFloor&) = delete;
    TThreadFloor& operator=(const TThreadFloor&) = delete;

    int64_t Datagrams() const { return FDatagrams.load(); }
    // The reading threads' processor time so far.
    double CpuMs();

private:
    std::vector<SOCKET> FSockets;
    std::vector<std::thread> FReaders;
    std::atomic<int64_t> FDatagrams{0};
    std::atomic<bool> FStopping{false};
};

} // namespace bench
