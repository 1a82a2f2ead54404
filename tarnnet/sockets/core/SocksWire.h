// SOCKS 4, 4A and 5 as the socket component speaks them to a proxy: the requests it sends
// and the judgement of the replies it reads, without windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

// A request field (user code, password, host name) longer than one length byte counts.
TARN_DECLARE_EXCEPTION(ESocksRequest, Exception);

namespace socks {

// What the component keeps of a reply; a longer reply cannot be taken.
constexpr size_t ReplyBufferSize = 128;
constexpr size_t MaxFieldLength = 255;

// Error codes of the exchange (OnSocksError, OnSessionConnected and the close).
constexpr int ErrLogic = 20001;
constexpr int ErrVersion = 20002;
constexpr int ErrMethod = 20003;
constexpr int ErrUnassigned = 20012;
constexpr int ErrInternal = 20013;
constexpr int ErrAuthentication = 20015;
constexpr int ErrRejected = 20016;
constexpr int ErrRequest = 20017;

constexpr uint8_t MethodNone = 0;
constexpr uint8_t MethodUserCode = 2;

// Raises ESocksRequest when Text is longer than MaxFieldLength; What names the field.
void CheckField(const std::string& What, const std::string& Text);

// 5, 1, the method.
std::vector<uint8_t> MethodRequest(uint8_t Method);
// 1, the user code and the password, each after its length.
std::vector<uint8_t> AuthRequest(const std::string& UserCode, const std::string& Password);
// 4, 1, the port and the address in network order, the user code ended by 0. With a host
// name (4A) the address is 0.0.0.1 and the name follows, ended by 0.
std::vector<uint8_t> Socks4ConnectRequest(uint16_t Port, uint32_t NetworkAddress, const std::string& UserCode);
std::vector<uint8_t> Socks4AConnectRequest(uint16_t Port, const std::string& UserCode, const std::string& Host);
// 5, 1 (connect), 0, 3 (domain name), the host after its length, the port.
std::vector<uint8_t> Socks5ConnectRequest(const std::string& Host, uint16_t Port);

// The judgement of the bytes of a reply read so far.
struct TSocksReply {
    // Bytes the reply must have in all before it can be judged further; 0 once judged.
    size_t Needed = 0;
    // 0 when the reply accepts; else the error code with its text.
    int Error = 0;
    std::string Message;
    // The method a SOCKS 5 proxy chose.
    uint8_t Method = 0;
    // Where a SOCKS 5 proxy bound the connection.
    std::string BoundAddr;
    std::string BoundPort;
};

TSocksReply JudgeMethodReply(std::span<const uint8_t> Reply);
TSocksReply JudgeAuthReply(std::span<const uint8_t> Reply);
TSocksReply JudgeSocks4Reply(std::span<const uint8_t> Reply);
TSocksReply JudgeSocks5Reply(std::span<const uint8_t> Reply);

} // namespace socks
