/*
 * Reads an IPv4 text with ParseDottedIp, raising EConvertError when that fails. It answers the
 * address, its canonical text from DottedIpText, its class from the first octet, and whether a
 * host may take it. The octet helpers count from the lowest byte, which holds the first octet.
 */
#include "tarnnet/core/NetworkCalculator.h"

#include "platform/core/Exceptions.h"
#include "tarnnet/core/DottedIp.h"

namespace {

uint8_t IpOctet(uint32_t Ip, int Index)
{
    return static_cast<uint8_t>(Ip >> (8 * Index));
}

TIpClass IpClassOf(uint8_t First)
{
    // Bounds by the first octet: 127 gives A, 191 gives B, 223 gives C, 239 gives D, and 240 or
    // above gives E.
    if (First < 128)
        return IC_A;
    if (First < 192)
        return IC_B;
    if (First < 224)
        return IC_C;
    if (First < 240)
        return IC_D;
    return IC_E;
}

// The reserved network of each class at its edges, loopback and the broadcast range.
bool IsRefusedHostAddress(uint32_t Ip)
{
    const uint8_t A = IpOctet(Ip, 0), B = IpOctet(Ip, 1), C = IpOctet(Ip, 2);
    return Ip == 0 || A == 127 || A == 255 || (A == 128 && B == 0) || (A == 191 && B == 255 && C == 255) ||
           (A == 192 && B == 0 && C == 0) || (A == 223 && B == 255 && C == 255);
}

} // namespace

TIpReading ReadIpAddress(const std::string& Text)
{
    const auto Ip = ParseDottedIp(Text);
    if (!Ip)
        throw EConvertError("The string " + Text + " does not translate into a valid IP.");
    return {*Ip, DottedIpText(*Ip), IpClassOf(IpOctet(*Ip, 0)), !IsRefusedHostAddress(*Ip)};
}
