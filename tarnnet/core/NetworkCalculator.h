// Reads and classes an IPv4 address text, for the screens that take an address from the
// user. One reading for all of them: ParseDottedIp.
//
//   const TIpReading Read = ReadIpAddress(Edit1->Text());   // raises on an unreadable text
//   Edit1->SetText(Read.Text);
//   if (Read.Acceptable) ...
#pragma once

#include <cstdint>
#include <string>

enum TIpClass : uint8_t { IC_A, IC_B, IC_C, IC_D, IC_E };

struct TIpReading {
    uint32_t Ip;            // network byte order
    std::string Text;       // canonical dotted text: no blanks, no leading zeros
    TIpClass Class;         // by the first octet
    // False for the addresses no host may take: 0.0.0.0, 127.x.x.x, 128.0.x.x,
    // 191.255.255.x, 192.0.0.x, 223.255.255.x and 255.x.x.x. Multicast and class E
    // addresses are acceptable.
    bool Acceptable;
};

// Raises EConvertError "The string <Text> does not translate into a valid IP." for a text
// that is not four dot-separated numbers of 0..255.
TIpReading ReadIpAddress(const std::string& Text);
