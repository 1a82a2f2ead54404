// IPv4 addresses as dotted texts, for the addresses the network objects show and take.
// Addresses are kept in network byte order: the first octet in the lowest byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "a.b.c.d"; 0 gives "0.0.0.0".
std::string DottedIpText(uint32_t Ip);
// Four decimal numbers of 0..255 (at most three digits each) separated by dots, blanks
// allowed around the text; nullopt for anything else.
std::optional<uint32_t> ParseDottedIp(const std::string& Text);
