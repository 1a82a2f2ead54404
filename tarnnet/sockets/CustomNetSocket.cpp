/*
 * Wraps a Windows socket in a component that learns of readiness through messages to a hidden
 * window. The socket library is loaded on the first SOCKET_CALL. Each socket creates a window
 * whose extra bytes point back to it, and WSAAsyncSelect posts WM_NETSOCKET_SELECT there.
 * SocketWindowProc passes messages through WndProc and Dispatch to HandleSelectEvent and
 * HandleLookupReply, which fire the On... events. Address, port and protocol are kept as text and
 * resolved into FSin only when Listen or Connect needs them; those then open, configure, bind and
 * select the handle before announcing the new state. Outgoing data queue in chunks that TryToSend
 * drains as the platform allows, and since any handler may free the socket, a life watch is
 * checked after each event.
 */
#include "tarnnet/sockets/CustomNetSocket.h"

#include <algorithm>
#include <climits>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/core/Format.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

namespace {

// WM_NETSOCKET_SELECT: the socket, and the network event with its error code.
struct TWMSocketSelect {
    TMessage& Message;
    // WParam carries the socket the event is for.
    TSocket Socket() const { return static_cast<TSocket>(Message.WParam); }
    // The Winsock macros split LParam: the event in the low word, the error in the high word.
    uint16_t Events() const { return WSAGETSELECTEVENT(Message.LParam); }
    uint16_t Error() const { return WSAGETSELECTERROR(Message.LParam); }
};

// WM_NETSOCKET_HOST_BY_NAME and _BY_ADDR: the lookup's task and its error code.
struct TWMLookupReply {
    TMessage& Message;
    // The task handle returned by the lookup call, matched against FDnsLookupHandle.
    HANDLE Task() const { return reinterpret_cast<HANDLE>(Message.WParam); }
    uint16_t Error() const { return static_cast<uint16_t>(WSAGETASYNCERROR(Message.LParam)); }
};

const char SocketLibraryName[] = "ws2_32.dll";
// Winsock version 2.2, passed to WSAStartup.
const WORD SocketVersion = MAKEWORD(2, 2);
// A close the platform keeps refusing with "would block" is given up after this many
// attempts instead of holding the caller forever.
const int CloseAttempts = 10;
// Size of the stack buffer that reads and throws away data no handler took.
const int DiscardChunk = 1024;
// The answer of a lookup: the most the platform writes (MAXGETHOSTSTRUCT) and one byte more.
const int HostEntrySize = MAXGETHOSTSTRUCT + 1;
// Select events of a listening socket, of a connecting socket and of an adopted connection.
const long ListenEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
// Connecting adds FD_CONNECT so the end of a non-blocking connect is reported.
const long ConnectEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
// An adopted connection never accepts, so FD_ACCEPT is left out.
const long AdoptedEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;

// Null until LoadSocketLibrary succeeds, and null again after UnloadSocketLibrary.
HMODULE SocketLibrary = nullptr;
// Counts constructed sockets. The destructor that brings it to zero unloads the library.
int LiveSockets = 0;

// The hidden window of every socket, its extra bytes holding the socket.
const char SocketWindowClass[] = "NetSocketWindowClass";
// Offset of the object pointer in the window's extra bytes, which hold exactly one LONG_PTR.
constexpr int SocketSlot = 0;

// Registers the class unless the program has it already; answers whether it has it. A
// registration that failed is tried again by the next socket.
bool HaveSocketWindowClass(WNDPROC Procedure)
{
    WNDCLASSA Class{};
    // A class already registered in this module is reused.
    if (GetClassInfoA(GetModuleHandleA(nullptr), SocketWindowClass, &Class))
        return true;
    Class = {};
    Class.lpfnWndProc = Procedure;
    // Room for the pointer SocketSlot addresses.
    Class.cbWndExtra = sizeof(LONG_PTR);
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = SocketWindowClass;
    return RegisterClassA(&Class) != 0;
}

// The entry points of the socket library, each looked up on its first call.
struct TSocketProcs {
    // Each field stays null until Entry fills it. UnloadSocketLibrary clears them all, so they are
    // looked up afresh in a reloaded library.
    decltype(&::WSAGetLastError) WSAGetLastError;
    decltype(&::WSASetLastError) WSASetLastError;
    decltype(&::WSAAsyncSelect) WSAAsyncSelect;
    decltype(&::WSACancelAsyncRequest) WSACancelAsyncRequest;
    decltype(&::WSAAsyncGetHostByName) WSAAsyncGetHostByName;
    decltype(&::WSAAsyncGetHostByAddr) WSAAsyncGetHostByAddr;
    decltype(&::getservbyname) getservbyname;
    decltype(&::getprotobyname) getprotobyname;
    decltype(&::gethostbyname) gethostbyname;
    decltype(&::socket) socket;
    decltype(&::shutdown) shutdown;
    decltype(&::sendto) sendto;
    decltype(&::send) send;
    decltype(&::setsockopt) setsockopt;
    decltype(&::ntohs) ntohs;
    decltype(&::listen) listen;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::inet_ntoa) inet_ntoa;
    decltype(&::inet_addr) inet_addr;
    decltype(&::htons) htons;
    decltype(&::getsockname) getsockname;
    decltype(&::getpeername) getpeername;
    decltype(&::connect) connect;
    decltype(&::accept) accept;
    decltype(&::closesocket) closesocket;
    decltype(&::bind) bind;
    decltype(&::recv) recv;
    decltype(&::recvfrom) recvfrom;
};
TSocketProcs Procs{};

std::string LastErrorText()
{
    // Library loading fails through the system error, not through WSAGetLastError, which would
    // need the library itself.
    return std::to_string(GetLastError());
}

void LoadSocketLibrary()
{
    HMODULE Module = LoadLibraryA(SocketLibraryName);
    // On any failure SocketLibrary stays null, so the next socket call tries the whole load again.
    if (!Module)
        throw ESocketException(std::string("Unable to load ") + SocketLibraryName + " Error #" + LastErrorText());
    auto Startup = reinterpret_cast<decltype(&::WSAStartup)>(
        reinterpret_cast<void (*)()>(GetProcAddress(Module, "WSAStartup")));
    if (!Startup) {
        std::string Code = LastErrorText();
        FreeLibrary(Module);
        throw ESocketException(std::string("Procedure WSAStartup not found in ") + SocketLibraryName + " Error #" +
                               Code);
    }
    WSADATA Data{};
    // WSAStartup answers its error directly rather than through WSAGetLastError. The module is
    // freed so that no half-started library is kept.
    int Result = Startup(SocketVersion, &Data);
    if (Result != 0) {
        FreeLibrary(Module);
        throw ESocketException(Format("%s: WSAStartup error #%d", {SocketLibraryName, Result}));
    }
    SocketLibrary = Module;
}

FARPROC GetSocketProc(const char* Name)
{
    if (!SocketLibrary)
        LoadSocketLibrary();
    // An empty name only ensures the library is loaded and answers null.
    if (!*Name)
        return nullptr;
    FARPROC Proc = GetProcAddress(SocketLibrary, Name);
    if (!Proc)
        throw ESocketException(std::string("Procedure ") + Name + " not found in " + SocketLibraryName + " Error #" +
                               LastErrorText());
    return Proc;
}

template <class P>
P Entry(P& Cell, const char* Name)
{
    // The first call looks the entry up and keeps it in Cell. A missing entry raises
    // ESocketException from GetSocketProc.
    if (!Cell)
        Cell = reinterpret_cast<P>(reinterpret_cast<void (*)()>(GetSocketProc(Name)));
    return Cell;
}

// Uses the Procs field of that name and the name as the lookup text. SOCKET_CALL(recv) finds
// "recv" once and calls it from then on.
#define SOCKET_CALL(Name) Entry(Procs.Name, #Name)

int PlatformError()
{
    return SOCKET_CALL(WSAGetLastError)();
}

void SetPlatformError(int Code)
{
    SOCKET_CALL(WSASetLastError)(Code);
}

// The library is released at program end whether sockets are still open or not.
struct TSocketLibraryFinalization {
    // A static object whose destructor runs at program end.
    ~TSocketLibraryFinalization() { UnloadSocketLibrary(); }
} SocketLibraryFinalization;

bool IsBlank(char C)
{
    // Only a space counts as a blank in this unit, not a tab.
    return C == ' ';
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Decimal digits after leading blanks, up to the first other character; no digits give
// 0. Saturates rather than overflowing.
int64_t ParseLeadingNumber(const std::string& Text)
{
    size_t I = 0;
    while (I < Text.size() && IsBlank(Text[I]))
        ++I;
    int64_t Value = 0;
    for (; I < Text.size() && IsDigit(Text[I]); ++I)
        Value = std::min<int64_t>(Value * 10 + (Text[I] - '0'), INT_MAX);
    return Value;
}

std::string ToDotted(uint32_t NetworkAddress)
{
    in_addr A{};
    A.s_addr = NetworkAddress;
    const char* Text = SOCKET_CALL(inet_ntoa)(A);
    // The text is copied into a std::string at once. A null answer gives an empty string.
    return Text ? Text : "";
}

} // namespace

void UnloadSocketLibrary()
{
    // WSACleanup runs only when the library exports it.
    if (SocketLibrary) {
        auto Cleanup = reinterpret_cast<decltype(&::WSACleanup)>(
            reinterpret_cast<void (*)()>(GetProcAddress(SocketLibrary, "WSACleanup")));
        if (Cleanup)
            Cleanup();
        FreeLibrary(SocketLibrary);
        SocketLibrary = nullptr;
        // The cached entry points lie in the freed module, so they are cleared.
        Procs = {};
    }
    // Reset even when no library was loaded.
    LiveSockets = 0;
}

bool IsDottedIp(const std::string& Text)
{
    size_t I = 0;
    const size_t N = Text.size();
    while (I < N && IsBlank(Text[I]))
        ++I;
    // A leading dot is refused here, since no digit would precede it.
    if (I < N && Text[I] == '.')
        return false;
    int Dots = 0;
    int Value = 0;
    for (; I < N; ++I) {
        char C = Text[I];
        if (IsDigit(C)) {
            // Saturates at 256, so a long digit run stays an invalid octet instead of overflowing.
            Value = std::min(Value * 10 + (C - '0'), 256);
        } else if (C == '.') {
            // At most three dots, each following an octet under 256 and followed by a digit.
            // "1..2.3.4" and "1.2.3." both fail here.
            if (++Dots > 3 || Value >= 256 || I + 1 >= N || !IsDigit(Text[I + 1]))
                return false;
            Value = 0;
        } else {
            if (!std::all_of(Text.begin() + I, Text.end(), IsBlank))
                return false;
            break;
        }
    }
    return Dots == 3 && Value < 256;
}

sockaddr_in NetSocketAddress(uint32_t Ip, uint16_t Port)
{
    sockaddr_in A{};
    A.sin_family = AF_INET;
    // Ip is taken as already in network order, and the port is converted from host order.
    A.sin_port = htons(Port);
    A.sin_addr.s_addr = Ip;
    return A;
}

uint32_t NetSocketResolveHost(const std::string& Text)
{
    // Texts longer than 256 characters are refused before any lookup.
    if (Text.empty() || Text.size() > 256)
        throw ESocketException("NetSocketResolveHost: '" + Text + "' Invalid Hostname.");
    if (IsDottedIp(Text)) {
        // IsDottedIp allowed blanks around the text, and inet_addr gets it without them.
        std::string Dotted = Trim(Text);
        uint32_t Address = SOCKET_CALL(inet_addr)(Dotted.c_str());
        if (Address == INADDR_NONE && Dotted != "255.255.255.255")
            throw ESocketException("NetSocketResolveHost: '" + Text + "' Invalid IP address.");
        return Address;
    }
    const hostent* Host = SOCKET_CALL(gethostbyname)(Text.c_str());
    // Only a four-byte IPv4 answer with at least one address is used, and only its first address.
    if (!Host || Host->h_length != 4 || !Host->h_addr_list || !Host->h_addr_list[0])
        throw ESocketException(
            Format("NetSocketResolveHost: Cannot convert host address '%s', Error #%d", {Text, PlatformError()}));
    uint32_t Address;
    // Copied byte-wise because the list entries are char pointers with no alignment promise.
    std::copy_n(Host->h_addr_list[0], sizeof Address, reinterpret_cast<char*>(&Address));
    return Address;
}

uint16_t NetSocketResolvePort(const std::string& Port, const std::string& Proto)
{
    if (Port.empty() || Port.size() >= 32)
        throw ESocketException("NetSocketResolvePort: Invalid Port.");
    if (Proto.empty() || Proto.size() >= 32)
        throw ESocketException("NetSocketResolvePort: Invalid Proto.");
    // A text starting with a digit is a number, read up to its first non-digit: "80abc" gives 80.
    if (IsDigit(Port[0])) {
        // A number beyond the port range would otherwise wrap to another port.
        int64_t Number = ParseLeadingNumber(Port);
        if (Number > 0xFFFF)
            throw ESocketException("NetSocketResolvePort: Invalid Port.");
        return static_cast<uint16_t>(Number);
    }
    std::string Name = Trim(Port);
    std::string Protocol = Trim(Proto);
    // Service names are looked up for the trimmed protocol text.
    const servent* Service = SOCKET_CALL(getservbyname)(Name.c_str(), Protocol.empty() ? nullptr : Protocol.c_str());
    if (!Service)
        throw ESocketException(
            Format("NetSocketResolvePort: Cannot convert port '%s', Error #%d", {Port, PlatformError()}));
    // s_port is in network order, so it is converted to the host-order port this function answers.
    return SOCKET_CALL(ntohs)(static_cast<u_short>(Service->s_port));
}

int NetSocketResolveProto(const std::string& Proto)
{
    if (Proto.empty() || Proto.size() >= 32)
        throw ESocketException("NetSocketResolveProto: Invalid Protocol.");
    std::string Name = Trim(Proto);
    // A protocol given as a number is taken as it is, e.g. "17" gives 17, without any lookup.
    if (!Name.empty() && IsDigit(Name[0]))
        return static_cast<int>(ParseLeadingNumber(Name));
    const protoent* Found = SOCKET_CALL(getprotobyname)(Name.c_str());
    if (!Found)
        throw ESocketException(
            Format("NetSocketResolveProto: Cannot convert protocol '%s', Error #%d", {Name, PlatformError()}));
    return Found->p_proto;
}

std::string SocketErrorText(int Code)
{
    switch (Code) {
    case 0: return "No Error";
    case WSAEINTR: return "Interrupted system call";
    case WSAEBADF: return "Bad file number";
    case WSAEACCES: return "Permission denied";
    case WSAEFAULT: return "Bad address";
    case WSAEINVAL: return "Invalid argument";
    case WSAEMFILE: return "Too many open files";
    case WSAEWOULDBLOCK: return "Operation would block";
    case WSAEINPROGRESS: return "Operation now in progress";
    case WSAEALREADY: return "Operation already in progress";
    case WSAENOTSOCK: return "Socket operation on non-socket";
    case WSAEDESTADDRREQ: return "Destination address required";
    case WSAEMSGSIZE: return "Message too long";
    case WSAEPROTOTYPE: return "Protocol wrong type for socket";
    case WSAENOPROTOOPT: return "Protocol not available";
    case WSAEPROTONOSUPPORT: return "Protocol not supported";
    case WSAESOCKTNOSUPPORT: return "Socket type not supported";
    case WSAEOPNOTSUPP: return "Operation not supported on socket";
    case WSAEPFNOSUPPORT: return "Protocol family not supported";
    case WSAEAFNOSUPPORT: return "Address family not supported by protocol family";
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEADDRNOTAVAIL: return "Address not available";
    case WSAENETDOWN: return "Network is down";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAENETRESET: return "Network dropped connection on reset";
    case WSAECONNABORTED: return "Connection aborted";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAENOBUFS: return "No buffer space available";
    case WSAEISCONN: return "Socket is already connected";
    case WSAENOTCONN: return "Socket is not connected";
    case WSAESHUTDOWN: return "Can't send after socket shutdown";
    case WSAETOOMANYREFS: return "Too many references: can't splice";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAECONNREFUSED: return "Connection refused";
    case WSAELOOP: return "Too many levels of symbolic links";
    case WSAENAMETOOLONG: return "File name too long";
    case WSAEHOSTDOWN: return "Host is down";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSAENOTEMPTY: return "Directory not empty";
    case WSAEPROCLIM: return "Too many processes";
    case WSAEUSERS: return "Too many users";
    case WSAEDQUOT: return "Disc quota exceeded";
    case WSAESTALE: return "Stale NFS file handle";
    case WSAEREMOTE: return "Too many levels of remote in path";
    case WSASYSNOTREADY: return "Network sub-system is unusable";
    case WSAVERNOTSUPPORTED: return "WinSock DLL cannot support this application";
    case WSANOTINITIALISED: return "WinSock not initialized";
    case WSAHOST_NOT_FOUND: return "Host not found";
    case WSATRY_AGAIN: return "Non-authoritative host not found";
    case WSANO_RECOVERY: return "Non-recoverable error";
    case WSANO_DATA: return "No Data";
    // Any code not listed, including positive unknown codes, falls here.
    default: return "Not a WinSock error";
    }
}

TCustomNetSocket::TCustomNetSocket(TComponent* AOwner)
    : TComponent(AOwner), FHostEntry(new char[HostEntrySize]), FDnsResultList(New<TStringList>())
{
    CreateSocketWindow();
    ResetDefaults();
    // Counted only after the window and defaults are set up.
    ++LiveSockets;
}

TCustomNetSocket::~TCustomNetSocket()
{
    // Only a socket deleted without Free still has a lookup or a handle here. The
    // platform must not write into the host entry once it is gone.
    try {
        if (FDnsLookupHandle)
            SOCKET_CALL(WSACancelAsyncRequest)(FDnsLookupHandle);
        if (FHSocket != INVALID_SOCKET)
            SOCKET_CALL(closesocket)(FHSocket);
    } catch (...) {
    }
    // The last socket to go unloads the library.
    if (--LiveSockets <= 0)
        UnloadSocketLibrary();
    // DestroySocketWindow clears the slot first, so messages sent during window destruction no
    // longer reach this object.
    DestroySocketWindow();
}

void TCustomNetSocket::BeforeDestruction()
{
    // Runs before the destructor, while event handlers may still be called.
    inherited::BeforeDestruction();
    // Neither a failing cancel nor a failing close may keep the object alive.
    try {
        CancelDnsLookup();
    } catch (...) {
    }
    if (FState != wsClosed) {
        try {
            Close();
        } catch (...) {
        }
    }
    // Queued outgoing data are dropped.
    DiscardSendBuffers();
}

TStrings* TCustomNetSocket::DnsResultList() const
{
    return FDnsResultList.get();
}

LRESULT CALLBACK TCustomNetSocket::SocketWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The slot is zero until CreateSocketWindow stores the pointer, and again after
    // DestroySocketWindow. Messages in those periods go to DefWindowProcA.
    auto* Socket = reinterpret_cast<TCustomNetSocket*>(GetWindowLongPtrA(Wnd, SocketSlot));
    if (!Socket)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // The socket may free itself and its window while it handles the message
    // (WM_NETSOCKET_FREE): nothing of it is touched afterwards.
    TMessage Message{Msg, WParam, LParam, 0};
    CallGuarded([&] { Socket->WndProc(Message); });
    return Message.Result;
}

void TCustomNetSocket::CreateSocketWindow()
{
    // Without a window the socket still works for everything but readiness; Listen then
    // reports the failed selection.
    if (!HaveSocketWindowClass(SocketWindowProc))
        return;
    // A zero-sized popup tool window that is never shown. It only receives socket messages.
    FWindowHandle = CreateWindowExA(WS_EX_TOOLWINDOW, SocketWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    // The slot is filled only for a window that was created, so FWindowHandle and the slot agree.
    if (FWindowHandle)
        SetWindowLongPtrA(FWindowHandle, SocketSlot, reinterpret_cast<LONG_PTR>(this));
}

void TCustomNetSocket::DestroySocketWindow()
{
    if (!FWindowHandle)
        return;
    // Cleared before DestroyWindow so that messages sent during destruction find no object.
    SetWindowLongPtrA(FWindowHandle, SocketSlot, 0);
    DestroyWindow(FWindowHandle);
    FWindowHandle = nullptr;
}

void TCustomNetSocket::ResetDefaults()
{
    FSin = {};
    FSin.sin_family = AF_INET;
    FAddrAssigned = false;
    FAddrResolved = false;
    FPortAssigned = false;
    FPortResolved = false;
    // TCP is assigned by default, so Listen and Connect only need a port and an address. After
    // each close, which calls this, those two count as unassigned again.
    FProtoAssigned = true;
    FProtoResolved = false;
    FProtocol = IPPROTO_TCP;
    FProtoStr = "tcp";
    FSocketType = SOCK_STREAM;
    FLocalPortStr = "0";
    FLocalPortResolved = false;
    FLocalAddr = "0.0.0.0";
    // Linger on with timeout 0 is applied to stream sockets that Connect prepares.
    FLingerOnOff = wsLingerOn;
    FLingerTimeout = 0;
    FHSocket = INVALID_SOCKET;
    FSelectEvent = 0;
    FState = wsClosed;
    FAllSent = true;
    FPaused = false;
    FReadCount = 0;
    FCloseReported = false;
    FFlushTimeout = 60;
}

bool TCustomNetSocket::RefuseUnlessClosed(const char* Setting)
{
    // Answers true when it refused. Without an OnError handler ReportError raises instead, and the
    // setter returns through the exception.
    if (FState == wsClosed)
        return false;
    ReportError(std::string("Cannot change ") + Setting + " if not closed");
    return true;
}

void TCustomNetSocket::AssignRemoteText(std::string& Text, bool& Assigned, bool& Resolved, const char* Setting,
                                        const std::string& Value)
{
    // Giving the same value again changes nothing, even while the socket is open.
    if (Assigned && Text == Value)
        return;
    if (RefuseUnlessClosed(Setting))
        return;
    Text = Trim(Value);
    // A blank value makes the setting unassigned, and Resolved is cleared so the next Listen or
    // Connect resolves the new text.
    Assigned = !Text.empty();
    Resolved = false;
}

void TCustomNetSocket::SetAddr(const std::string& Value)
{
    AssignRemoteText(FAddrStr, FAddrAssigned, FAddrResolved, "Addr", Value);
}

void TCustomNetSocket::SetPort(const std::string& Value)
{
    AssignRemoteText(FPortStr, FPortAssigned, FPortResolved, "Port", Value);
}

void TCustomNetSocket::SetProto(const std::string& Value)
{
    AssignRemoteText(FProtoStr, FProtoAssigned, FProtoResolved, "Proto", Value);
}

void TCustomNetSocket::SetLocalPort(const std::string& Value)
{
    if (RefuseUnlessClosed("LocalPort"))
        return;
    FLocalPortStr = Value;
    // Resolved again by the next Connect.
    FLocalPortResolved = false;
}

void TCustomNetSocket::SetLocalAddr(const std::string& Value)
{
    if (RefuseUnlessClosed("LocalAddr"))
        return;
    // An empty value means the any address, 0.0.0.0.
    std::string Text = Value.empty() ? "0.0.0.0" : Value;
    uint32_t Address = SOCKET_CALL(inet_addr)(Text.c_str());
    if (Address == INADDR_NONE)
        ReportError("SetLocalAddr(): Invalid IP address");
    // Stored in the canonical dotted form that inet_ntoa writes.
    FLocalAddr = ToDotted(Address);
}

void TCustomNetSocket::SetSendFlags(TSocketSendFlags Value)
{
    switch (Value) {
    case wsSendNormal: FSendFlagWord = 0; break;
    // MSG_OOB is passed on every later send and sendto.
    case wsSendUrgent: FSendFlagWord = MSG_OOB; break;
    default: ReportError("Invalid SendFlags");
    }
}

void TCustomNetSocket::SetState(TSocketState NewState)
{
    TSocketState OldState = FState;
    FState = NewState;
    // OnChangeState fires on every call, even when NewState equals the old state.
    FireChangeState(OldState, NewState);
}

void TCustomNetSocket::WndProc(TMessage& Message)
{
    try {
        // Only exceptions derived from Exception go to HandleEventException. Others leave WndProc.
        Dispatch(Message);
    } catch (const Exception& E) {
        HandleEventException(E);
    }
}

void TCustomNetSocket::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NETSOCKET_SELECT:
        HandleSelectEvent(Message);
        break;
    case WM_NETSOCKET_HOST_BY_NAME:
    case WM_NETSOCKET_HOST_BY_ADDR:
        HandleLookupReply(Message, Message.Msg == WM_NETSOCKET_HOST_BY_ADDR);
        break;
    case WM_NETSOCKET_CLOSE:
        Close();
        break;
    case WM_NETSOCKET_FREE:
        // Nothing of this object may be touched after this.
        Free();
        break;
    case WM_NETSOCKET_TEST_EXCEPTION:
        // Raises so that HandleEventException can be exercised.
        throw ESocketException("Test exception in NetSocket");
    case WM_NETSOCKET_ECHO:
        // Answers by posting WM_NETSOCKET_ECHOED to the same window.
        PostMessageA(FWindowHandle, WM_NETSOCKET_ECHOED, 0, 0);
        break;
    default:
        // Other messages go to the inherited dispatch, which may reach DefaultHandler.
        inherited::Dispatch(Message);
    }
}

void TCustomNetSocket::DefaultHandler(TMessage& Message)
{
    if (FWindowHandle)
        DefaultUtilWindowProc(FWindowHandle, Message);
}

void TCustomNetSocket::HandleEventException(const Exception& E)
{
    bool CanClose = true;
    try {
        // OnBgException may set CanClose to false to keep the socket open. Exceptions from the
        // handler itself are swallowed.
        Fire(OnBgException, this, E, CanClose);
    } catch (...) {
    }
    if (!CanClose)
        return;
    try {
        // Otherwise the socket is aborted, and a failing abort is swallowed too.
        Abort();
    } catch (...) {
    }
}

void TCustomNetSocket::HandleSelectEvent(TMessage& Message)
{
    const TWMSocketSelect Select{Message};
    // Events for a replaced handle, or still queued while paused, are dropped.
    if (Select.Socket() != FHSocket || FPaused)
        return;
    const uint16_t Events = Select.Events();
    const uint16_t Error = Select.Error();
    // Every event's handler may free the socket: nothing of it is touched once one did.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // FD_CONNECT with an error still moves to wsConnected and reports the error through
    // OnSessionConnected, then closes.
    if ((Events & FD_CONNECT) && FState != wsConnected) {
        SetState(wsConnected);
        FireSessionConnected(Error);
        if (!Alive())
            return;
        if (Error != 0 && FState != wsClosed)
            Close();
    }
    if (Events & FD_READ) {
        // Data arriving before a connect report means the connection exists.
        if (FState != wsConnected) {
            SetState(wsConnected);
            FireSessionConnected(Error);
            if (!Alive())
                return;
        }
        if (!DrainReceived(Error, FComponentOptions))
            return;
    }
    // A connection lost while sending is closed and reported; its data were not sent.
    if (Events & FD_WRITE) {
        if (TryToSend() && FAllSent)
            FireDataSent(Error);
        if (!Alive())
            return;
    }
    if (Events & FD_ACCEPT) {
        FireSessionAvailable(Error);
        if (!Alive())
            return;
    }
    // A close while still connecting is ignored.
    if ((Events & FD_CLOSE) && FState != wsConnecting) {
        // Data still queued are handed out before the close is reported. The receive loop is
        // forced by removing wsoNoReceiveLoop, and no error is passed.
        if (!DrainReceived(0, FComponentOptions - TNetSocketOptions{wsoNoReceiveLoop}))
            return;
        // Also set by InternalClose and TryToSend, so OnSessionClosed fires once per connection.
        if (!FCloseReported) {
            FCloseReported = true;
            FireSessionClosed(Error);
            if (!Alive())
                return;
        }
        if (FState != wsClosed)
            Close();
    }
}

// Hands queued data to OnDataAvailable for as long as some is queued. The handler must
// take data on each call; without a handler the data are read and thrown away. False when
// the handler freed the socket.
bool TCustomNetSocket::DrainReceived(uint16_t Error, TNetSocketOptions Options)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        for (;;) {
            // Reset each round: a Receive in the handler that fails leaves its error here, which
            // ends the loop below.
            FLastError = 0;
            const bool Taken = FireDataAvailable(Error);
            if (!Alive())
                return false;
            if (!Taken) {
                char Discard[DiscardChunk];
                // With no handler, 1024 bytes at a time are read and dropped. Would-block means
                // nothing is left.
                if (RecvRaw(Discard, sizeof Discard, 0) < 0) {
                    FLastError = PlatformError();
                    if (FLastError == WSAEWOULDBLOCK) {
                        FLastError = 0;
                        return true;
                    }
                }
            }
            // With wsoNoReceiveLoop the handler gets one call per readiness message.
            if (Options.Contains(wsoNoReceiveLoop) || FLastError != 0)
                return true;
            u_long Queued = 0;
            // FIONREAD tells how many bytes are still queued. Zero ends the round.
            if (SOCKET_CALL(ioctlsocket)(FHSocket, FIONREAD, &Queued) == SOCKET_ERROR) {
                FLastError = PlatformError();
                return true;
            }
            if (Queued == 0)
                return true;
        }
    } catch (...) {
        // A failing handler ends this round; the next readiness message starts another.
    }
    // After a failing handler, false only if the socket was freed.
    return Alive();
}

void TCustomNetSocket::ResolveProtoAndPort()
{
    if (!FProtoResolved) {
        FProtocol = NetSocketResolveProto(FProtoStr);
        // The socket type follows the protocol: UDP gives datagrams, anything else a stream.
        FSocketType = FProtocol == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM;
        FProtoResolved = true;
    }
    if (!FPortResolved) {
        // The port is looked up for the protocol text, then stored in network order in FSin.
        FSin.sin_port = SOCKET_CALL(htons)(NetSocketResolvePort(FPortStr, FProtoStr));
        FPortResolved = true;
    }
}

void TCustomNetSocket::ResolveAddr()
{
    if (!FAddrResolved) {
        // FSin keeps the resolved address until Addr changes or ResetDefaults runs.
        FSin.sin_addr.s_addr = NetSocketResolveHost(FAddrStr);
        FAddrResolved = true;
    }
}

bool TCustomNetSocket::ResolveListenAddress()
{
    try {
        ResolveProtoAndPort();
        ResolveAddr();
        return true;
    } catch (const Exception& E) {
        // Resolution errors become a report prefixed "listen: ".
        ReportError("listen: " + E.Message());
        return false;
    }
}

void TCustomNetSocket::Listen()
{
    // Checked in the order port, protocol, address, and only the first missing one is reported.
    const char* Missing = !FPortAssigned    ? "listen: port not assigned"
                          : !FProtoAssigned ? "listen: protocol not assigned"
                          : !FAddrAssigned  ? "listen: address not assigned"
                                            : nullptr;
    if (Missing) {
        // Set so that ReportSocketError reads WSAEINVAL as the code.
        SetPlatformError(WSAEINVAL);
        ReportSocketError(Missing);
        return;
    }
    if (!ResolveListenAddress())
        return;
    // Old queued outgoing data are dropped before the new handle exists.
    DiscardSendBuffers();

    if (!OpenHandle("socket"))
        return;
    const bool Datagram = FSocketType == SOCK_DGRAM;
    if (Datagram && FReuseAddr && !SetOption(SOL_SOCKET, SO_REUSEADDR, -1, "setsockopt(SO_REUSEADDR)"))
        return;
    // A receive buffer size is applied only to datagram sockets, and its failure is not checked.
    if (Datagram && FReceiveBufferSize > 0)
        SOCKET_CALL(setsockopt)(FHSocket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&FReceiveBufferSize),
                                sizeof FReceiveBufferSize);
    // Binds to FSin, the resolved Addr and Port, as the local address.
    if (SOCKET_CALL(bind)(FHSocket, reinterpret_cast<const sockaddr*>(&FSin), sizeof FSin) == SOCKET_ERROR) {
        AbandonSocket("Bind");
        return;
    }
    // wsBound is announced before listening or joining a group.
    SetState(wsBound);
    if (Datagram && FMultiCast) {
        ip_mreq Group{};
        // Joins the group in FMultiCastAddrStr on the loopback interface when FUseLocalHost is
        // set, otherwise on any interface.
        Group.imr_multiaddr.s_addr = inet_addr(FMultiCastAddrStr.c_str());
        Group.imr_interface.s_addr = FUseLocalHost ? inet_addr("127.0.0.1") : htonl(INADDR_ANY);
        if (setsockopt(FHSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&Group),
                       sizeof Group) == SOCKET_ERROR) {
            AbandonSocket("setsockopt(IP MULTICAST)");
            return;
        }
    }
    // A stream socket listens with a backlog of 5. A datagram socket skips this.
    if (!Datagram && SOCKET_CALL(listen)(FHSocket, 5) == SOCKET_ERROR) {
        AbandonSocket("Listen");
        return;
    }
    // Selected before the socket is announced, so that an owner never sees a socket
    // reported open that will never hear anything.
    if (!SelectOrAbandon(ListenEvents, "WSAASyncSelect"))
        return;
    SetState(wsListening);
    // A datagram socket is usable at once. It passes through wsListening to wsConnected and gets
    // OnSessionConnected(0).
    if (Datagram) {
        SetState(wsConnected);
        FireSessionConnected(0);
    }
}

bool TCustomNetSocket::OpenHandle(const std::string& FunctionName)
{
    // The type and protocol come from ResolveProtoAndPort.
    TSocket Handle = SOCKET_CALL(socket)(AF_INET, FSocketType, FProtocol);
    if (Handle == INVALID_SOCKET) {
        ReportSocketError(FunctionName);
        return false;
    }
    // FHSocket is set only on success, so a failure leaves it unchanged.
    FHSocket = Handle;
    return true;
}

// A step of Listen or Connect failed after the socket was created: the socket is closed
// so that nothing half-open is left, then the failure is reported with the step's own
// error.
void TCustomNetSocket::AbandonSocket(const std::string& FunctionName)
{
    // The step's error is saved before DropHandle, whose close and state handler can change it,
    // then restored for the report.
    int Code = PlatformError();
    DropHandle();
    SetPlatformError(Code);
    ReportSocketError(FunctionName);
}

bool TCustomNetSocket::SelectOrAbandon(long Events, const std::string& FunctionName)
{
    // Kept so that Resume can select the same events again.
    FSelectEvent = Events;
    if (!FWindowHandle) {
        // Without a window there is nowhere to post readiness, so the step fails with WSAEINVAL.
        SetPlatformError(WSAEINVAL);
        AbandonSocket(FunctionName);
        return false;
    }
    if (SOCKET_CALL(WSAAsyncSelect)(FHSocket, FWindowHandle, WM_NETSOCKET_SELECT, FSelectEvent) == SOCKET_ERROR) {
        AbandonSocket(FunctionName);
        return false;
    }
    return true;
}

void TCustomNetSocket::AbandonSocketWith(const std::string& Msg, int Code)
{
    DropHandle();
    // The code is given by the caller, not read from the platform.
    FLastError = Code;
    ReportError(Msg);
}

void TCustomNetSocket::DropHandle()
{
    CloseSocketHandle(FHSocket);
    FHSocket = INVALID_SOCKET;
    // The state changes, and OnChangeState fires, only when not already closed.
    if (FState != wsClosed)
        SetState(wsClosed);
}

void TCustomNetSocket::Close()
{
    // A graceful close: sending is shut down first, and no error is reported to OnSessionClosed.
    InternalClose(true, 0);
}

void TCustomNetSocket::Abort()
{
    CancelDnsLookup();
    DiscardSendBuffers();
    // Linger is switched off only for a connected TCP socket. The close then sends no shutdown
    // first.
    if (FHSocket != INVALID_SOCKET && FState == wsConnected && FProtocol == IPPROTO_TCP) {
        FLingerOnOff = wsLingerOff;
        ApplyLinger();
    }
    InternalClose(false, 0);
}

void TCustomNetSocket::PostClose()
{
    // Posted so the close runs from the message loop after the current handler has returned.
    if (FWindowHandle)
        PostMessageA(FWindowHandle, WM_NETSOCKET_CLOSE, 0, 0);
}

void TCustomNetSocket::PostFree()
{
    // Posted so the object frees itself from the message loop, never inside the handler that
    // asked.
    if (FWindowHandle)
        PostMessageA(FWindowHandle, WM_NETSOCKET_FREE, 0, 0);
}

void TCustomNetSocket::InternalClose(bool ShutdownFirst, uint16_t Error)
{
    if (FHSocket == INVALID_SOCKET) {
        // No handle but a state still open: the state is closed and the defaults restored.
        if (FState != wsClosed) {
            SetState(wsClosed);
            ResetDefaults();
        }
        return;
    }
    if (FState == wsClosed)
        return;
    // Shutting down sending first lets the peer see the end of the data.
    if (ShutdownFirst)
        Shutdown(SD_SEND);
    // If closing fails, the state stays as it was and the error has been reported.
    if (!CloseHandleRetrying())
        return;
    SetState(wsClosed);
    // No OnSessionClosed while the component is being destroyed, and none when it was already
    // reported.
    if (!ComponentState().Contains(csDestroying) && !FCloseReported) {
        FCloseReported = true;
        // The handler may free the socket.
        const TLifeFlag::TWatch Alive = LifeWatch();
        FireSessionClosed(Error);
        if (!Alive())
            return;
    }
    try {
        // Failures while restoring the defaults are swallowed.
        ResetDefaults();
    } catch (...) {
    }
}

// The handle is forgotten first: events run while messages are pumped between attempts
// must not close it a second time.
bool TCustomNetSocket::CloseHandleRetrying()
{
    TSocket Handle = FHSocket;
    FHSocket = INVALID_SOCKET;
    for (int Attempt = 1;; ++Attempt) {
        if (CloseSocketHandle(Handle) == 0)
            return true;
        int Code = PlatformError();
        // A library that is no longer initialised has no socket left to close, so this counts as
        // closed.
        if (Code == WSANOTINITIALISED)
            return true;
        // Only would-block is retried. After the tenth attempt, with nine pumps in between, the
        // error is reported.
        if (Code != WSAEWOULDBLOCK || Attempt == CloseAttempts) {
            ReportSocketError("Disconnect (closesocket)");
            return false;
        }
        PumpMessages();
    }
}

int TCustomNetSocket::CloseSocketHandle(TSocket Handle)
{
    return SOCKET_CALL(closesocket)(Handle);
}

void TCustomNetSocket::Shutdown(int How)
{
    if (FHSocket != INVALID_SOCKET)
        SOCKET_CALL(shutdown)(FHSocket, How);
}

void TCustomNetSocket::ReportSocketError(const std::string& FunctionName)
{
    int Code = PlatformError();
    // The text reads "Error <code> in function <name>", a line break, then SocketErrorText's
    // wording.
    std::string Msg = "Error " + std::to_string(Code) + " in function " + FunctionName + "\r\n" + SocketErrorText(Code);
    // A reset or lost connection also drops the handle, fires OnSessionClosed if the socket was
    // still open, and closes the state.
    if (Code == WSAECONNRESET || Code == WSAENOTCONN) {
        if (FHSocket != INVALID_SOCKET)
            CloseSocketHandle(FHSocket);
        FHSocket = INVALID_SOCKET;
        if (FState != wsClosed)
            FireSessionClosed(static_cast<uint16_t>(Code));
        SetState(wsClosed);
    }
    FLastError = Code;
    ReportError(Msg);
}

void TCustomNetSocket::ReportError(const std::string& Msg)
{
    // With an OnError handler the handler is only called and the caller goes on. Without one,
    // ESocketException carries Msg.
    if (OnError) {
        FireError();
        return;
    }
    throw ESocketException(Msg);
}

void TCustomNetSocket::ReportErrorFmt(const std::string& Fmt, std::initializer_list<TVarRec> Args)
{
    ReportError(Format(Fmt, Args));
}

int TCustomNetSocket::ReceiveFrom(void* Buffer, int BufferSize, sockaddr_in& From, int& FromLen)
{
    // Bytes received are added to FReadCount. A failure stores the platform error in FLastError.
    int Result = RecvFromRaw(FHSocket, Buffer, BufferSize, 0, From, FromLen);
    if (Result < 0)
        FLastError = PlatformError();
    else
        FReadCount += Result;
    return Result;
}

int TCustomNetSocket::RecvFromRaw(TSocket Handle, void* Buffer, int Len, int Flags, sockaddr_in& From, int& FromLen)
{
    // The platform writes no more than the record it was given.
    FromLen = std::min<int>(FromLen, sizeof From);
    return SOCKET_CALL(recvfrom)(Handle, static_cast<char*>(Buffer), Len, Flags, reinterpret_cast<sockaddr*>(&From),
                                &FromLen);
}

int TCustomNetSocket::RecvRaw(void* Buffer, int Len, int Flags)
{
    return SOCKET_CALL(recv)(FHSocket, static_cast<char*>(Buffer), Len, Flags);
}

int TCustomNetSocket::SendTo(const sockaddr_in& Dest, int DestLen, const void* Data, int Len)
{
    sockaddr_in To = Dest;
    // Sends directly, bypassing the queue. DestLen is cut to the size of the address record.
    int Result = SOCKET_CALL(sendto)(FHSocket, static_cast<const char*>(Data), Len, FSendFlagWord,
                                     reinterpret_cast<const sockaddr*>(&To), std::min<int>(DestLen, sizeof To));
    // OnSendData gets the count for each successful send.
    if (Result > 0)
        Fire(OnSendData, this, Result);
    return Result;
}

bool TCustomNetSocket::ReadBoundAddress(sockaddr_in& Name)
{
    // Only a bound, listening or connected socket has a local address. Otherwise the callers
    // answer "error".
    if (FState != wsBound && FState != wsConnected && FState != wsListening)
        return false;
    int NameLen = sizeof Name;
    return ReadLocalAddress(Name, NameLen) == 0;
}

std::string TCustomNetSocket::LocalBoundPort()
{
    sockaddr_in Name{};
    if (!ReadBoundAddress(Name))
        return "error";
    return std::to_string(SOCKET_CALL(ntohs)(Name.sin_port));
}

std::string TCustomNetSocket::LocalBoundAddr()
{
    sockaddr_in Name{};
    if (!ReadBoundAddress(Name))
        return "error";
    return ToDotted(Name.sin_addr.s_addr);
}

bool TCustomNetSocket::TimeValIsSet(const timeval& Tv)
{
    return Tv.tv_sec != 0 || Tv.tv_usec != 0;
}

void TCustomNetSocket::TimeValClear(timeval& Tv)
{
    Tv.tv_sec = 0;
    Tv.tv_usec = 0;
}

int TCustomNetSocket::TimeValCompare(const timeval& A, const timeval& B)
{
    // Seconds are compared first, then microseconds: {1, 900000} is before {2, 0}.
    if (A.tv_sec != B.tv_sec)
        return A.tv_sec < B.tv_sec ? -1 : 1;
    if (A.tv_usec != B.tv_usec)
        return A.tv_usec < B.tv_usec ? -1 : 1;
    return 0;
}

int TCustomNetSocket::ReadLocalAddress(sockaddr_in& Name, int& NameLen)
{
    // Cut to the record's size, so getsockname writes no more than Name holds.
    NameLen = std::min<int>(NameLen, sizeof Name);
    return SOCKET_CALL(getsockname)(FHSocket, reinterpret_cast<sockaddr*>(&Name), &NameLen);
}

void TCustomNetSocket::PumpMessages()
{
    // A single-threaded socket with an application lets the application pump. Otherwise this
    // thread's queue is pumped here.
    if (!FMultiThreaded && Application) {
        Application->ProcessMessages();
        return;
    }
    // A message handled here may free the socket: the pump stops there, and a quit still
    // queued stays for the thread's own loop.
    const TLifeFlag::TWatch Alive = LifeWatch();
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.message == WM_QUIT) {
            // WM_QUIT is not dispatched. It is only noted in FQuitSeen, and pumping goes on.
            FQuitSeen = true;
            continue;
        }
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
        if (!Alive())
            return;
    }
}

bool TCustomNetSocket::FireDataAvailable(uint16_t Error)
{
    // The answer is read by DrainReceived as whether the data were taken.
    return TryFire(OnDataAvailable, this, Error);
}

void TCustomNetSocket::FireSessionAvailable(uint16_t Error)
{
    Fire(OnSessionAvailable, this, Error);
}

void TCustomNetSocket::FireSessionConnected(uint16_t Error)
{
    Fire(OnSessionConnected, this, Error);
}

void TCustomNetSocket::FireSessionClosed(uint16_t Error)
{
    Fire(OnSessionClosed, this, Error);
}

void TCustomNetSocket::FireDataSent(uint16_t Error)
{
    Fire(OnDataSent, this, Error);
}

void TCustomNetSocket::FireChangeState(TSocketState OldState, TSocketState NewState)
{
    Fire(OnChangeState, this, OldState, NewState);
}

void TCustomNetSocket::FireError()
{
    Fire(OnError, this);
}

void TCustomNetSocket::FireDnsLookupDone(uint16_t Error)
{
    Fire(OnDnsLookupDone, this, Error);
}

void TCustomNetSocket::TakePlatformError()
{
    FLastError = PlatformError();
}

void TCustomNetSocket::WaitForMessage(uint32_t TimeoutMs)
{
    // Returns when input arrives, including input already queued but not yet seen, or when
    // TimeoutMs passes.
    MsgWaitForMultipleObjectsEx(0, nullptr, TimeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// ---- Connecting ----

void TCustomNetSocket::UseRemoteAddress(uint32_t NetworkAddress, uint16_t NetworkPort)
{
    // Both values are taken in network order and marked resolved, so Listen and Connect skip
    // resolving them. The Assigned flags are untouched.
    FSin.sin_family = AF_INET;
    FSin.sin_addr.s_addr = NetworkAddress;
    FSin.sin_port = NetworkPort;
    FAddrResolved = true;
    FPortResolved = true;
}

bool TCustomNetSocket::ResolveConnectAddress()
{
    try {
        ResolveProtoAndPort();
        if (!FLocalPortResolved) {
            // The local port is resolved here for Connect only, with the remote protocol text.
            FLocalPortNum = NetSocketResolvePort(FLocalPortStr, FProtoStr);
            FLocalPortResolved = true;
        }
        ResolveAddr();
        return true;
    } catch (const Exception& E) {
        ReportError("connect: " + E.Message());
        return false;
    }
}

bool TCustomNetSocket::SetOption(int Level, int Option, int Value, const char* FunctionName)
{
    // Value -1 is nonzero, which switches a boolean option on. A failure abandons the socket.
    if (SOCKET_CALL(setsockopt)(FHSocket, Level, Option, reinterpret_cast<const char*>(&Value), sizeof Value) !=
        SOCKET_ERROR)
        return true;
    AbandonSocket(FunctionName);
    return false;
}

bool TCustomNetSocket::PrepareDatagramSocket()
{
    // A datagram socket is always bound locally, so its local port is known before the first
    // sendto.
    if (FReuseAddr && !SetOption(SOL_SOCKET, SO_REUSEADDR, -1, "setsockopt(SO_REUSEADDR)"))
        return false;
    if (!BindLocal())
        return false;
    // FUseLocalHost switches on loopback of sent multicast.
    if (FUseLocalHost && !SetOption(IPPROTO_IP, IP_MULTICAST_LOOP, 1, "setsockopt(IP_MULTICAST_LOOP)"))
        return false;
    // A TTL of 1 is not set, since it is taken as the default.
    if (FMultiCast && FMultiCastIpTTL != 1 &&
        !SetOption(IPPROTO_IP, IP_MULTICAST_TTL, FMultiCastIpTTL, "setsockopt(IP_MULTICAST_TTL)"))
        return false;
    if (FSin.sin_addr.s_addr == INADDR_BROADCAST && !SetOption(SOL_SOCKET, SO_BROADCAST, 1, "setsockopt(SO_BROADCAST)"))
        return false;
    return true;
}

bool TCustomNetSocket::PrepareStreamSocket()
{
    // Stream sockets always get address reuse and keep-alive.
    if (!SetOption(SOL_SOCKET, SO_REUSEADDR, -1, "setsockopt(SO_REUSEADDR)"))
        return false;
    if (FComponentOptions.Contains(wsoTcpNoDelay) &&
        !SetOption(IPPROTO_TCP, TCP_NODELAY, -1, "setsockopt(IPPROTO_TCP, TCP_NODELAY)"))
        return false;
    if (FLingerOnOff != wsLingerNoSet && !SetLingerOption()) {
        AbandonSocket("setsockopt(SO_LINGER)");
        return false;
    }
    if (!SetOption(SOL_SOCKET, SO_KEEPALIVE, -1, "setsockopt(SO_KEEPALIVE)"))
        return false;
    // Bound only when a local port or address was given. Otherwise the platform picks them at
    // connect.
    if (FLocalPortNum != 0 || FLocalAddr != "0.0.0.0")
        return BindLocal();
    return true;
}

void TCustomNetSocket::Connect()
{
    // Checked in the order handle in use, port, address, protocol, and only the first refusal is
    // reported.
    const char* Refusal = FHSocket != INVALID_SOCKET && FState != wsClosed ? "Connect: Socket already in use"
                          : !FPortAssigned                                 ? "Connect: No Port Specified"
                          : !FAddrAssigned                                 ? "Connect: No IP Address Specified"
                          : !FProtoAssigned                                ? "Connect: No Protocol Specified"
                                                                           : nullptr;
    if (Refusal) {
        ReportError(Refusal);
        return;
    }
    if (!ResolveConnectAddress())
        return;
    DiscardSendBuffers();

    if (!OpenHandle("Connect (socket)"))
        return;
    // wsOpened is announced before the options are set, so a failing option goes on to wsClosed.
    SetState(wsOpened);
    const bool Datagram = FSocketType == SOCK_DGRAM;
    if (!(Datagram ? PrepareDatagramSocket() : PrepareStreamSocket()))
        return;

    // Selected before connect() so that the FD_CONNECT of a quick connection is not missed.
    if (!SelectOrAbandon(ConnectEvents, "WSAAsyncSelect"))
        return;
    // A datagram socket connects nothing. Its sends go to FSin through sendto.
    if (Datagram) {
        SetState(wsConnected);
        FireSessionConnected(0);
        return;
    }
    // After WSAAsyncSelect the socket is non-blocking, so connect() usually answers would-block
    // and its outcome comes later as FD_CONNECT.
    if (SOCKET_CALL(connect)(FHSocket, reinterpret_cast<const sockaddr*>(&FSin), sizeof FSin) == SOCKET_ERROR &&
        PlatformError() != WSAEWOULDBLOCK) {
        AbandonSocket("Connect");
        return;
    }
    SetState(wsConnecting);
}

bool TCustomNetSocket::BindLocal()
{
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    // Port 0 lets the platform choose.
    Local.sin_port = SOCKET_CALL(htons)(FLocalPortNum);
    try {
        Local.sin_addr.s_addr = NetSocketResolveHost(FLocalAddr);
    } catch (const Exception& E) {
        AbandonSocketWith("connect: " + E.Message(), WSAEINVAL);
        return false;
    }
    if (SOCKET_CALL(bind)(FHSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof Local) == SOCKET_ERROR) {
        const int Code = PlatformError();
        AbandonSocketWith(Format("winsock.bind failed, error #%d", {Code}), Code);
        return false;
    }
    sockaddr_in Bound{};
    int BoundLen = sizeof Bound;
    if (ReadLocalAddress(Bound, BoundLen) == SOCKET_ERROR) {
        const int Code = PlatformError();
        AbandonSocketWith(Format("winsock.getsockname failed, error #%d", {Code}), Code);
        return false;
    }
    // The port actually bound, e.g. the one chosen for port 0, is read back into both the number
    // and the text.
    FLocalPortNum = SOCKET_CALL(ntohs)(Bound.sin_port);
    FLocalPortStr = std::to_string(FLocalPortNum);
    return true;
}

void TCustomNetSocket::ApplyLinger()
{
    // wsLingerNoSet leaves the platform's default.
    if (FLingerOnOff == wsLingerNoSet)
        return;
    if (FHSocket == INVALID_SOCKET) {
        ReportError("Cannot set linger option at this time");
        return;
    }
    if (!SetLingerOption())
        ReportSocketError("setsockopt(SO_LINGER)");
}

bool TCustomNetSocket::SetLingerOption()
{
    linger Linger{};
    Linger.l_onoff = FLingerOnOff == wsLingerOn ? 1 : 0;
    // The timeout is cut to the 16-bit field.
    Linger.l_linger = static_cast<u_short>(FLingerTimeout);
    return SOCKET_CALL(setsockopt)(FHSocket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&Linger),
                                   sizeof Linger) != SOCKET_ERROR;
}

// ---- Adopting connections ----

TSocket TCustomNetSocket::Accept()
{
    // Only a listening socket accepts. Others report WSAEINVAL.
    if (FState != wsListening) {
        SetPlatformError(WSAEINVAL);
        ReportSocketError("not a listening socket");
        return INVALID_SOCKET;
    }
    int Len = sizeof FSin;
    // The peer's address overwrites FSin. The caller hands the returned handle to another socket's
    // Dup.
    FLastAccepted = SOCKET_CALL(accept)(FHSocket, reinterpret_cast<sockaddr*>(&FSin), &Len);
    if (FLastAccepted == INVALID_SOCKET)
        ReportSocketError("Accept");
    return FLastAccepted;
}

void TCustomNetSocket::Dup(TSocket NewHandle)
{
    // Both 0 and INVALID_SOCKET are refused as handles.
    if (NewHandle == 0 || NewHandle == INVALID_SOCKET) {
        SetPlatformError(WSAEINVAL);
        ReportSocketError("Dup");
        return;
    }
    if (FState != wsClosed) {
        TSocket Old = FHSocket;
        // Forgotten before closing, so a failed close does not leave the old handle in use.
        FHSocket = INVALID_SOCKET;
        if (Old != INVALID_SOCKET && CloseSocketHandle(Old) != 0) {
            ReportSocketError("Dup (closesocket)");
            return;
        }
        SetState(wsClosed);
    }
    FHSocket = NewHandle;
    // The adopted handle gets this socket's linger setting and the adopted event set.
    ApplyLinger();
    FSelectEvent = AdoptedEvents;
    if (!FWindowHandle ||
        SOCKET_CALL(WSAAsyncSelect)(FHSocket, FWindowHandle, WM_NETSOCKET_SELECT, FSelectEvent) == SOCKET_ERROR) {
        if (!FWindowHandle)
            SetPlatformError(WSAEINVAL);
        ReportSocketError("WSAAsyncSelect");
        return;
    }
    SetState(wsConnected);
}

void TCustomNetSocket::Pause()
{
    FPaused = true;
    // Selecting no events stops readiness messages. FPaused also drops those already queued.
    if (FHSocket != INVALID_SOCKET && FWindowHandle)
        SOCKET_CALL(WSAAsyncSelect)(FHSocket, FWindowHandle, 0, 0);
}

void TCustomNetSocket::Resume()
{
    FPaused = false;
    // Selects FSelectEvent again, which re-arms the notices for conditions that arose while
    // paused.
    if (FHSocket != INVALID_SOCKET && FWindowHandle)
        SOCKET_CALL(WSAAsyncSelect)(FHSocket, FWindowHandle, WM_NETSOCKET_SELECT, FSelectEvent);
}

// ---- Sending ----

void TCustomNetSocket::QueueSendData(const void* Data, int Len)
{
    if (Len <= 0)
        return;
    // The last chunk is filled first. Every chunk after it holds NetSocketChunkSize bytes.
    if (FBufferList.empty())
        FBufferList.emplace_back(New<TBuffer>(NetSocketChunkSize));
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    for (;;) {
        // Write answers how many bytes fit in that chunk, and the rest goes to a new chunk.
        const int Written = FBufferList.back()->Write(Bytes, Len);
        Bytes += Written;
        Len -= Written;
        if (Len <= 0)
            return;
        FBufferList.emplace_back(New<TBuffer>(NetSocketChunkSize));
    }
}

int TCustomNetSocket::Send(const void* Data, int Len)
{
    if (FState != wsConnected) {
        // Sending needs wsConnected. Otherwise WSAENOTCONN is reported and -1 answered.
        SetPlatformError(WSAENOTCONN);
        ReportSocketError("Send");
        return -1;
    }
    // Cleared before queueing, so OnDataSent waits until TryToSend empties the queue.
    FAllSent = false;
    if (Len > 0)
        QueueSendData(Data, Len);
    else
        Len = 0;
    // OnDataSent follows from the message loop, as for data sent later. A connection lost
    // here is closed and reported as closed, and what it held was never sent: no OnDataSent
    // follows. The answer stays the count taken, as when the loss comes at a later write
    // readiness; OnSessionClosed is what tells the caller of the loss.
    if (TryToSend() && FAllSent && FWindowHandle)
        PostMessageA(FWindowHandle, WM_NETSOCKET_SELECT, FHSocket, WSAMAKESELECTREPLY(FD_WRITE, 0));
    // A negative Len has become 0: nothing is queued, yet the readiness above is still posted.
    return Len;
}

int TCustomNetSocket::SendText(const std::string& Text)
{
    // Empty text sends nothing and posts no readiness.
    if (Text.empty())
        return 0;
    return Send(Text.data(), static_cast<int>(Text.size()));
}

bool TCustomNetSocket::TryToSend()
{
    // False for a socket without a handle.
    if (FHSocket == INVALID_SOCKET)
        return false;
    // Nothing queued is everything sent, also after a Send of nothing.
    if (FBufferList.empty()) {
        FAllSent = true;
        return true;
    }
    // The handlers of the data sent, of the close and of an error may free the socket.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (;;) {
        TBuffer* Chunk = FBufferList.front().get();
        int Len = 0;
        const uint8_t* Data = Chunk->Peek(Len);
        // An empty chunk is dropped unless it is the last, which stays for QueueSendData to fill.
        if (Len == 0) {
            if (FBufferList.size() == 1) {
                FAllSent = true;
                return true;
            }
            FBufferList.pop_front();
            continue;
        }
        const int Sent = TransmitChunk(Data, Len);
        if (!Alive())
            return false;
        // A zero-byte send stops this round, with FAllSent still false.
        if (Sent == 0)
            return true;
        if (Sent < 0) {
            const int Code = PlatformError();
            switch (Code) {
            case WSAEINVAL:
            case WSAENOTSOCK:
            case WSAECONNABORTED:
            case WSAECONNRESET:
            case WSAENOTCONN:
                // Marked first so that Close fires no OnSessionClosed of its own. This one carries
                // the send error.
                FCloseReported = true;
                Close();
                FireSessionClosed(static_cast<uint16_t>(Code));
                return false;
            // The platform announces the next write readiness, and FD_WRITE resumes sending.
            case WSAEWOULDBLOCK: return true;
            // Any other error is reported. The answer is true only while the socket lives and
            // keeps its handle.
            default: ReportSocketError("TryToSend failed"); return Alive() && FHSocket != INVALID_SOCKET;
            }
        }
        // After a partial send the loop tries again: only a send refused with "would
        // block" makes the platform announce the next write readiness.
        Chunk->Remove(Sent);
    }
}

int TCustomNetSocket::TransmitChunk(const void* Data, int Len)
{
    int Result;
    // A datagram socket sends each chunk as one datagram to FSin.
    if (FSocketType == SOCK_DGRAM)
        Result = SOCKET_CALL(sendto)(FHSocket, static_cast<const char*>(Data), Len, FSendFlagWord,
                                     reinterpret_cast<const sockaddr*>(&FSin), sizeof FSin);
    else
        Result = SOCKET_CALL(send)(FHSocket, static_cast<const char*>(Data), Len, FSendFlagWord);
    // OnSendData gets each successful count.
    if (Result > 0)
        Fire(OnSendData, this, Result);
    return Result;
}

void TCustomNetSocket::Flush()
{
    // The messages handled meanwhile may free the socket.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Blocks, with messages pumped, until the queue is empty or the handle is gone. There is no
    // time limit.
    while (FHSocket != INVALID_SOCKET && !FAllSent) {
        TryToSend();
        PumpMessages();
        if (!Alive() || FHSocket == INVALID_SOCKET || FAllSent)
            return;
        // The next write readiness arrives as a message.
        WaitForMessage(INFINITE);
    }
}

void TCustomNetSocket::DiscardSendBuffers()
{
    FBufferList.clear();
}

// ---- Receiving ----

int TCustomNetSocket::Receive(void* Buffer, int Len)
{
    // Bytes read are added to FReadCount. A failure is kept in FLastError.
    const int Result = RecvRaw(Buffer, Len, 0);
    if (Result < 0)
        TakePlatformError();
    else
        FReadCount += Result;
    return Result;
}

std::string TCustomNetSocket::ReceiveText()
{
    int Count = RcvdCount();
    if (Count < 0)
        return std::string();
    // With nothing reported as queued, up to 255 bytes are still asked for.
    if (Count == 0)
        Count = 255;
    std::string Text(static_cast<size_t>(Count), '\0');
    const int Got = Receive(Text.data(), Count);
    // Cut to the bytes actually read. A failure gives an empty text.
    Text.resize(static_cast<size_t>(std::max(Got, 0)));
    return Text;
}

int TCustomNetSocket::RcvdCount()
{
    // A socket being designed has no handle to ask.
    if (ComponentState().Contains(csDesigning))
        return -1;
    u_long Queued = 0;
    if (SOCKET_CALL(ioctlsocket)(FHSocket, FIONREAD, &Queued) == SOCKET_ERROR) {
        ReportSocketError("ioctlSocket");
        return -1;
    }
    // Capped so a huge queue fits the int answer.
    return static_cast<int>(std::min<u_long>(Queued, INT_MAX));
}

bool TCustomNetSocket::MayHoldData()
{
    u_long Queued = 0;
    // A failing query answers true, as if data might be there.
    return SOCKET_CALL(ioctlsocket)(FHSocket, FIONREAD, &Queued) == SOCKET_ERROR || Queued > 0;
}

void TCustomNetSocket::WaitForClose()
{
    // The messages handled meanwhile may free the socket.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Pumps and hands queued data to OnDataAvailable until the socket is closed. There is no time
    // limit.
    while (FHSocket != INVALID_SOCKET && FState != wsClosed) {
        PumpMessages();
        if (!Alive() || FHSocket == INVALID_SOCKET || FState == wsClosed)
            return;
        u_long Queued = 0;
        if (SOCKET_CALL(ioctlsocket)(FHSocket, FIONREAD, &Queued) == SOCKET_ERROR)
            return;
        // Data queued here would otherwise wait for the next readiness message.
        if (Queued > 0)
            FireDataAvailable(0);
        if (!Alive())
            return;
        // The close and any further data arrive as messages.
        WaitForMessage(INFINITE);
    }
}

// ---- Peer ----

bool TCustomNetSocket::ReadConnectedPeer(sockaddr_in& Peer, const std::string& FunctionName)
{
    // Only a connected socket has a peer. Otherwise the callers answer "error" with no report.
    if (FState != wsConnected)
        return false;
    int Len = sizeof Peer;
    if (SOCKET_CALL(getpeername)(FHSocket, reinterpret_cast<sockaddr*>(&Peer), &Len) == SOCKET_ERROR) {
        ReportSocketError(FunctionName);
        return false;
    }
    return true;
}

std::string TCustomNetSocket::PeerAddr()
{
    sockaddr_in Peer{};
    if (!ReadConnectedPeer(Peer, "GetPeerName"))
        return "error";
    return ToDotted(Peer.sin_addr.s_addr);
}

std::string TCustomNetSocket::PeerPort()
{
    sockaddr_in Peer{};
    if (!ReadConnectedPeer(Peer, "GetPeerPort"))
        return "error";
    return std::to_string(SOCKET_CALL(ntohs)(Peer.sin_port));
}

int TCustomNetSocket::ReadPeerAddress(sockaddr_in& Name, int& NameLen)
{
    // -1 without any report when not connected. NameLen is cut to the record's size.
    if (FState != wsConnected)
        return -1;
    NameLen = std::min<int>(NameLen, sizeof Name);
    return SOCKET_CALL(getpeername)(FHSocket, reinterpret_cast<sockaddr*>(&Name), &NameLen);
}

// ---- Host-name lookups ----

void TCustomNetSocket::DnsLookup(const std::string& HostName)
{
    // An empty name is reported and answered with OnDnsLookupDone(WSAEINVAL).
    if (HostName.empty()) {
        RefuseLookup("DNS lookup: invalid host name.");
        return;
    }
    // A pending lookup is cancelled and the old results are cleared first.
    ForgetLookup();
    const uint32_t Address = SOCKET_CALL(inet_addr)(HostName.c_str());
    // A numeric address is answered at once in canonical form. The result list then stays empty.
    if (Address != INADDR_NONE) {
        FDnsResult = ToDotted(Address);
        FireDnsLookupDone(0);
        return;
    }
    // The answer is written into FHostEntry and reported through WM_NETSOCKET_HOST_BY_NAME.
    StartLookup(SOCKET_CALL(WSAAsyncGetHostByName)(FWindowHandle, WM_NETSOCKET_HOST_BY_NAME, HostName.c_str(),
                                                   FHostEntry.get(), HostEntrySize),
                HostName);
}

void TCustomNetSocket::ReverseDnsLookup(const std::string& HostAddr)
{
    if (HostAddr.empty() || HostAddr.size() > 256) {
        RefuseLookup("ReverseDnsLookup: Invalid host name.");
        return;
    }
    ForgetLookup();
    // The text is taken as a dotted address in network order.
    const uint32_t Address = SOCKET_CALL(inet_addr)(HostAddr.c_str());
    StartLookup(SOCKET_CALL(WSAAsyncGetHostByAddr)(FWindowHandle, WM_NETSOCKET_HOST_BY_ADDR,
                                                   reinterpret_cast<const char*>(&Address), sizeof Address,
                                                   AF_INET, FHostEntry.get(), HostEntrySize),
                HostAddr);
}

void TCustomNetSocket::RefuseLookup(const std::string& Msg)
{
    // Without OnError, ReportError raises, and OnDnsLookupDone does not fire.
    ReportError(Msg);
    FireDnsLookupDone(WSAEINVAL);
}

void TCustomNetSocket::ForgetLookup()
{
    CancelDnsLookup();
    FDnsResult.clear();
    FDnsResultList->Clear();
}

void TCustomNetSocket::StartLookup(HANDLE Request, const std::string& Text)
{
    // A null request means the lookup never started. FDnsLookupHandle stays null, as ForgetLookup
    // left it.
    if (!Request) {
        ReportErrorFmt("%s: can't start DNS lookup, error #%d", {Text, PlatformError()});
        return;
    }
    FDnsLookupHandle = Request;
}

void TCustomNetSocket::HandleLookupReply(TMessage& Message, bool ByAddress)
{
    const TWMLookupReply Reply{Message};
    // The platform posts the reply, so it is handled from this thread's message loop, never
    // before the request call has returned and StartLookup has kept its handle: a reply that
    // finds no request pending, or another one, answers a request that was cancelled or
    // replaced, and is dropped rather than kept for a request to come.
    if (!FDnsLookupHandle || Reply.Task() != FDnsLookupHandle)
        return;
    // Cleared before OnDnsLookupDone, so its handler may start a new lookup.
    FDnsLookupHandle = nullptr;
    const uint16_t Error = Reply.Error();
    if (Error == 0) {
        const auto* Host = reinterpret_cast<const hostent*>(FHostEntry.get());
        // A reverse lookup answers the host name, kept as FDnsResult and as the list's one entry.
        if (ByAddress) {
            if (Host->h_name)
                FDnsResult = Host->h_name;
            FDnsResultList->Add(FDnsResult);
        } else if (Host->h_length == 4 && Host->h_addr_list) {
            // A name lookup lists every IPv4 address in dotted form, and the first becomes
            // FDnsResult.
            for (char** Entry = Host->h_addr_list; *Entry; ++Entry) {
                uint32_t Address;
                std::copy_n(*Entry, sizeof Address, reinterpret_cast<char*>(&Address));
                FDnsResultList->Add(ToDotted(Address));
            }
            if (FDnsResultList->Count() > 0)
                FDnsResult = FDnsResultList->Strings(0);
        }
    }
    // Fired with the platform's error too. Results then stay empty.
    FireDnsLookupDone(Error);
}

void TCustomNetSocket::CancelDnsLookup()
{
    if (!FDnsLookupHandle)
        return;
    HANDLE Request = FDnsLookupHandle;
    // Forgotten before cancelling, so a failed cancel leaves no stale handle.
    FDnsLookupHandle = nullptr;
    if (SOCKET_CALL(WSACancelAsyncRequest)(Request) == SOCKET_ERROR) {
        ReportSocketError("WSACancelAsyncRequest");
        return;
    }
    // A cancelled lookup is reported with WSAEINTR, except while the component is destroyed.
    if (!ComponentState().Contains(csDestroying))
        FireDnsLookupDone(WSAEINTR);
}
