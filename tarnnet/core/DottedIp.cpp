/*
 * Converts IPv4 addresses between a 32-bit value, with the first octet in the lowest byte, and
 * dotted decimal text. DottedIpText writes the octets from the lowest byte up. ParseDottedIp trims
 * spaces and tabs at both ends, then needs exactly four dot-joined numbers of one to three digits,
 * each 0..255, with nothing after them.
 */
#include "tarnnet/core/DottedIp.h"

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

} // namespace

std::string DottedIpText(uint32_t Ip)
{
    std::string S;
    for (int Octet = 0; Octet < 4; ++Octet) {
        if (Octet > 0)
            S += '.';
        S += std::to_string((Ip >> (8 * Octet)) & 0xFF);
    }
    return S;
}

std::optional<uint32_t> ParseDottedIp(const std::string& Text)
{
    size_t Pos = 0;
    size_t End = Text.size();
    while (Pos < End && IsBlank(Text[Pos]))
        ++Pos;
    while (End > Pos && IsBlank(Text[End - 1]))
        --End;
    uint32_t Ip = 0;
    for (int Octet = 0; Octet < 4; ++Octet) {
        if (Octet > 0) {
            if (Pos >= End || Text[Pos] != '.')
                return std::nullopt;
            ++Pos;
        }
        const size_t Start = Pos;
        uint32_t Value = 0;
        // Three digits at most. In "0001.2.3.4" the fourth digit sits where a dot must be, so the
        // text fails.
        while (Pos < End && Pos - Start < 3 && Text[Pos] >= '0' && Text[Pos] <= '9')
            Value = Value * 10 + static_cast<uint32_t>(Text[Pos++] - '0');
        if (Pos == Start || Value > 255)
            return std::nullopt;
        Ip |= Value << (8 * Octet);
    }
    if (Pos != End)
        return std::nullopt;
    return Ip;
}
