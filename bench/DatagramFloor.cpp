/*
 * Provides two baseline UDP receivers that count what they read and discard it. TSelectFloor
 * creates a hidden window and has WSAAsyncSelect post readiness messages to it, so reading happens
 * in whatever message loop the creating thread runs. TThreadFloor instead starts one reader thread
 * per socket, each blocking in recvfrom. Both get their sockets from OpenFloorSockets. ThreadCpuMs
 * adds a thread's kernel and user time, which callers turn into processor time per datagram.
 */
#include "DatagramFloor.h"

#include <ws2tcpip.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace bench {

namespace {

// The message WSAAsyncSelect posts to the floor's window; WindowProc ignores every other message.
constexpr UINT SelectMessage = WM_USER + 1;
// The events the socket component selects for a listening socket.
constexpr long SelectEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
constexpr char FloorClassName[] = "TarnBenchFloor";
// A blocked reader wakes this often to see whether it should end.
constexpr DWORD ReaderWakeMs = 100;

double Ms(const FILETIME& T)
{
    // FILETIME counts 100 ns units, so dividing by 10,000 gives milliseconds; 25,000,000 units are
    // 2,500 ms.
    return static_cast<double>((static_cast<uint64_t>(T.dwHighDateTime) << 32) | T.dwLowDateTime) / 10000.0;
}

void SetIntOption(SOCKET S, int Level, int Option, int Value)
{
    setsockopt(S, Level, Option, reinterpret_cast<const char*>(&Value), sizeof Value);
}

} // namespace

double ThreadCpuMs(HANDLE Thread)
{
    FILETIME Created, Exited, Kernel, User;
    GetThreadTimes(Thread, &Created, &Exited, &Kernel, &User);
    return Ms(Kernel) + Ms(User);
}

std::vector<SOCKET> OpenFloorSockets(uint16_t Port, const std::vector<uint32_t>& Groups, int ReceiveBuffer)
{
    std::vector<SOCKET> Sockets;
    // With no groups, one socket joined to no group is opened; with two groups, two sockets are
    // opened on the same port, each joining one group.
    const size_t Count = std::max<size_t>(1, Groups.size());
    for (size_t I = 0; I < Count; ++I) {
        SOCKET S = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        // Any non-zero value turns address reuse on, which lets several sockets bind the same
        // port.
        SetIntOption(S, SOL_SOCKET, SO_REUSEADDR, -1);
        if (ReceiveBuffer)
            SetIntOption(S, SOL_SOCKET, SO_RCVBUF, ReceiveBuffer);
        // The zeroed address binds to INADDR_ANY, that is, to every interface.
        sockaddr_in Local{};
        Local.sin_family = AF_INET;
        Local.sin_port = htons(Port);
        bind(S, reinterpret_cast<const sockaddr*>(&Local), sizeof Local);
        if (I < Groups.size()) {
            ip_mreq Group{};
            Group.imr_multiaddr.s_addr = Groups[I];
            Group.imr_interface.s_addr = htonl(INADDR_ANY);
            setsockopt(S, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&Group), sizeof Group);
        }
        Sockets.push_back(S);
    }
    return Sockets;
}

TSelectFloor::TSelectFloor(uint16_t Port, const std::vector<uint32_t>& Groups, int ReceiveBuffer)
{
    WNDCLASSA Class{};
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = FloorClassName;
    RegisterClassA(&Class);
    FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, FloorClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              Class.hInstance, nullptr);
    // Until this runs, the window's user data is null, and WindowProc passes those early messages
    // to the default procedure.
    SetWindowLongPtrA(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FSockets = OpenFloorSockets(Port, Groups, ReceiveBuffer);
    for (SOCKET S : FSockets)
        WSAAsyncSelect(S, FWindow, SelectMessage, SelectEvents);
}

TSelectFloor::~TSelectFloor()
{
    // The sockets are closed before the window is destroyed, so no further readiness message is
    // posted to a window that no longer exists.
    for (SOCKET S : FSockets)
        closesocket(S);
    DestroyWindow(FWindow);
}

LRESULT CALLBACK TSelectFloor::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    auto* Floor = reinterpret_cast<TSelectFloor*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (Msg != SelectMessage || !Floor)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // WParam carries the socket and LParam the event; only FD_READ is read, and the other selected
    // events just return 0.
    if (WSAGETSELECTEVENT(LParam) & FD_READ)
        Floor->Drain(static_cast<SOCKET>(WParam));
    return 0;
}

void TSelectFloor::Drain(SOCKET S)
{
    const auto Start = std::chrono::steady_clock::now();
    ++FMessages;
    for (;;) {
        char Buffer[2048];
        sockaddr_in From{};
        int FromLen = sizeof From;
        // On the non-blocking socket, recvfrom fails once the queue is empty, which ends the
        // drain; one message can therefore account for many datagrams.
        if (recvfrom(S, Buffer, sizeof Buffer, 0, reinterpret_cast<sockaddr*>(&From), &FromLen) < 0)
            break;
        ++FDatagrams;
    }
    FLongestMs = std::max(
        FLongestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
}

TThreadFloor::TThreadFloor(uint16_t Port, const std::vector<uint32_t>& Groups, int ReceiveBuffer)
    : FSockets(OpenFloorSockets(Port, Groups, ReceiveBuffer))
{
    for (SOCKET S : FSockets) {
        // The 100 ms receive timeout makes a blocked recvfrom return WSAETIMEDOUT, which gives the
        // reader a chance to check FStopping; any other error ends the thread.
        SetIntOption(S, SOL_SOCKET, SO_RCVTIMEO, static_cast<int>(ReaderWakeMs));
        FReaders.emplace_back([this, S] {
            for (;;) {
                char Buffer[2048];
                sockaddr_in From{};
                int FromLen = sizeof From;
                if (recvfrom(S, Buffer, sizeof Buffer, 0, reinterpret_cast<sockaddr*>(&From), &FromLen) >= 0) {
                    // Relaxed ordering is enough because the counter only counts and orders no
                    // other data.
                    FDatagrams.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                if (WSAGetLastError() != WSAETIMEDOUT || FStopping.load())
                    return;
            }
        });
    }
}

TThreadFloor::~TThreadFloor()
{
    // Each reader sees the flag within about ReaderWakeMs; the sockets are closed only after every
    // join, so no thread is still reading a closed socket.
    FStopping = true;
    for (std::thread& Reader : FReaders)
        Reader.join();
    for (SOCKET S : FSockets)
        closesocket(S);
}

double TThreadFloor::CpuMs()
{
    double Total = 0;
    for (std::thread& Reader : FReaders)
        Total += ThreadCpuMs(pthread_gethandle(Reader.native_handle()));
    return Total;
}

} // namespace bench
