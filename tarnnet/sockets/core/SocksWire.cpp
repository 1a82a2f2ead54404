/*
 * Builds the byte requests sent to a SOCKS proxy and judges the reply bytes read so far. The
 * judges keep no state: each call sees the whole buffer again. Each call answers one of three
 * things: Need with the total length still required, Fail with a code and text, or an accepted
 * reply carrying the chosen method or the bound address and port. The socket reads up to the
 * needed count and calls the judge again, so each reply is read exactly to its end.
 */
#include "tarnnet/sockets/core/SocksWire.h"

namespace socks {

namespace {

constexpr uint8_t Version4 = 4;
constexpr uint8_t Version5 = 5;
constexpr uint8_t AuthVersion = 1;
constexpr uint8_t CommandConnect = 1;
constexpr uint8_t AddressIPv4 = 1;
constexpr uint8_t AddressDomain = 3;
constexpr uint8_t Socks4Granted = 90;
constexpr size_t Socks4ReplySize = 8;
constexpr size_t Socks5ReplyHead = 4;          // version, reply, reserved, address type
constexpr size_t Socks5IPv4ReplySize = 10;     // head, 4 address bytes, port
constexpr size_t Socks5DomainLengthAt = 4;
constexpr size_t Socks5DomainOverhead = 7;     // head, length byte, port

// Needed is the total length of the reply, not the count still missing.
TSocksReply Need(size_t Bytes)
{
    TSocksReply R;
    R.Needed = Bytes;
    return R;
}

TSocksReply Fail(int Error, std::string Message)
{
    TSocksReply R;
    R.Error = Error;
    R.Message = std::move(Message);
    return R;
}

// Big-endian: port 1080 gives the bytes 0x04 and 0x38.
void AppendPort(std::vector<uint8_t>& Bytes, uint16_t Port)
{
    Bytes.push_back(static_cast<uint8_t>(Port >> 8));
    Bytes.push_back(static_cast<uint8_t>(Port));
}

// CheckField makes sure the length fits the single count byte, so 255 is the longest text.
void AppendCounted(std::vector<uint8_t>& Bytes, const std::string& What, const std::string& Text)
{
    CheckField(What, Text);
    Bytes.push_back(static_cast<uint8_t>(Text.size()));
    Bytes.insert(Bytes.end(), Text.begin(), Text.end());
}

// The text is ended by a 0 byte instead of being counted, yet it is still limited to
// MaxFieldLength.
void AppendEnded(std::vector<uint8_t>& Bytes, const std::string& What, const std::string& Text)
{
    CheckField(What, Text);
    Bytes.insert(Bytes.end(), Text.begin(), Text.end());
    Bytes.push_back(0);
}

uint16_t PortAt(std::span<const uint8_t> Reply, size_t At)
{
    return static_cast<uint16_t>(Reply[At] << 8 | Reply[At + 1]);
}

// Callers pass only codes 1 to 8, so the default case answers code 8.
std::string Socks5ReplyText(uint8_t Code)
{
    switch (Code) {
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "time to live expired";
    case 7: return "command not supported";
    default: return "address type not supported";
    }
}

} // namespace

void CheckField(const std::string& What, const std::string& Text)
{
    if (Text.size() > MaxFieldLength)
        throw ESocksRequest("SOCKS " + What + " longer than " + std::to_string(MaxFieldLength) + " bytes");
}

std::vector<uint8_t> MethodRequest(uint8_t Method)
{
    return {Version5, 1, Method};
}

std::vector<uint8_t> AuthRequest(const std::string& UserCode, const std::string& Password)
{
    std::vector<uint8_t> Bytes{AuthVersion};
    AppendCounted(Bytes, "user code", UserCode);
    AppendCounted(Bytes, "password", Password);
    return Bytes;
}

std::vector<uint8_t> Socks4ConnectRequest(uint16_t Port, uint32_t NetworkAddress, const std::string& UserCode)
{
    std::vector<uint8_t> Bytes{Version4, CommandConnect};
    AppendPort(Bytes, Port);
    // The four bytes are copied in memory order, so NetworkAddress must already be in network
    // order.
    const auto* Address = reinterpret_cast<const uint8_t*>(&NetworkAddress);
    Bytes.insert(Bytes.end(), Address, Address + 4);
    AppendEnded(Bytes, "user code", UserCode);
    return Bytes;
}

std::vector<uint8_t> Socks4AConnectRequest(uint16_t Port, const std::string& UserCode, const std::string& Host)
{
    // 0.0.0.1 tells the proxy that the name follows.
    std::vector<uint8_t> Bytes{Version4, CommandConnect};
    AppendPort(Bytes, Port);
    Bytes.insert(Bytes.end(), {0, 0, 0, 1});
    AppendEnded(Bytes, "user code", UserCode);
    AppendEnded(Bytes, "host name", Host);
    return Bytes;
}

std::vector<uint8_t> Socks5ConnectRequest(const std::string& Host, uint16_t Port)
{
    std::vector<uint8_t> Bytes{Version5, CommandConnect, 0, AddressDomain};
    AppendCounted(Bytes, "host name", Host);
    AppendPort(Bytes, Port);
    return Bytes;
}

TSocksReply JudgeMethodReply(std::span<const uint8_t> Reply)
{
    // The version is checked as soon as the first byte exists, so a wrong first byte fails without
    // waiting for the second.
    if (!Reply.empty() && Reply[0] != Version5)
        return Fail(ErrVersion, "socks version error");
    if (Reply.size() < 2)
        return Need(2);
    if (Reply[1] != MethodNone && Reply[1] != MethodUserCode)
        return Fail(ErrMethod, "authentification method not acceptable");
    TSocksReply R;
    R.Method = Reply[1];
    return R;
}

TSocksReply JudgeAuthReply(std::span<const uint8_t> Reply)
{
    if (!Reply.empty() && Reply[0] != AuthVersion)
        return Fail(ErrVersion, "socks version error");
    // This reply is exactly 2 bytes; anything longer is refused.
    if (Reply.size() > 2)
        return Fail(ErrLogic, "too much data availaible");
    if (Reply.size() < 2)
        return Need(2);
    if (Reply[1] != 0)
        return Fail(ErrAuthentication, "socks authentication failed");
    return {};
}

TSocksReply JudgeSocks4Reply(std::span<const uint8_t> Reply)
{
    if (!Reply.empty() && Reply[0] != 0)
        return Fail(ErrVersion, "socks version error");
    // Nothing or one byte read asks for the whole 8-byte reply at once.
    if (Reply.size() < 2)
        return Need(Socks4ReplySize);
    switch (Reply[1]) {
    // Only a granted request waits for all 8 bytes; a refusal fails as soon as its code byte is
    // read.
    case Socks4Granted: return Reply.size() < Socks4ReplySize ? Need(Socks4ReplySize) : TSocksReply{};
    case 91: return Fail(ErrRejected, "request rejected or failed");
    case 92: return Fail(20008, "connection refused");
    case 93: return Fail(ErrAuthentication, "authentification failed");
    default: return Fail(ErrUnassigned, "unassigned error #" + std::to_string(Reply[1]));
    }
}

TSocksReply JudgeSocks5Reply(std::span<const uint8_t> Reply)
{
    if (!Reply.empty() && Reply[0] != Version5)
        return Fail(ErrVersion, "socks version error");
    if (Reply.size() < 2)
        return Need(Socks5ReplyHead);
    const uint8_t Code = Reply[1];
    // Codes 1 to 8 map to 20004 to 20011; for example, code 4 gives 20007.
    if (Code >= 1 && Code <= 8)
        return Fail(20003 + Code, Socks5ReplyText(Code));
    if (Code != 0)
        return Fail(ErrUnassigned, "unassigned error #" + std::to_string(Code));
    if (Reply.size() < Socks5ReplyHead)
        return Need(Socks5ReplyHead);

    size_t Size;
    size_t PortAtOffset;
    // Reply[3] is the address type.
    switch (Reply[3]) {
    case AddressIPv4:
        Size = Socks5IPv4ReplySize;
        PortAtOffset = 8;
        break;
    case AddressDomain:
        if (Reply.size() <= Socks5DomainLengthAt)
            return Need(Socks5DomainLengthAt + 1);
        // Example: a name of 11 bytes gives a reply of 18 bytes, with the port at offset 16.
        Size = Reply[Socks5DomainLengthAt] + Socks5DomainOverhead;
        PortAtOffset = Socks5DomainLengthAt + 1 + Reply[Socks5DomainLengthAt];
        break;
    default: return Fail(20011, "address type not supported");
    }
    // A name longer than 121 bytes makes the reply exceed the 128-byte buffer and fails.
    if (Size > ReplyBufferSize)
        return Fail(ErrLogic, "too much data availaible");
    if (Reply.size() < Size)
        return Need(Size);

    TSocksReply R;
    if (Reply[3] == AddressIPv4)
        R.BoundAddr = std::to_string(Reply[4]) + "." + std::to_string(Reply[5]) + "." + std::to_string(Reply[6]) +
                      "." + std::to_string(Reply[7]);
    else
        R.BoundAddr.assign(reinterpret_cast<const char*>(Reply.data()) + Socks5DomainLengthAt + 1,
                           Reply[Socks5DomainLengthAt]);
    R.BoundPort = std::to_string(PortAt(Reply, PortAtOffset));
    return R;
}

} // namespace socks
