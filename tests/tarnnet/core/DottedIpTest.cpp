/*
 * Tests converting between a 32-bit IPv4 value and its dotted text. The value keeps the first
 * octet in its lowest byte. Formatting is checked from fixed values, and parsing is checked
 * through a table of accepted and rejected texts; a rejected text yields an empty optional.
 */
#include "tarnnet/core/DottedIp.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Packs four octets with A in bits 0-7 and D in bits 24-31, so Ip(127, 0, 0, 5) is 0x0500007F, the
// layout DottedIpText reads first octet first.
constexpr uint32_t Ip(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    return uint32_t(A) | uint32_t(B) << 8 | uint32_t(C) << 16 | uint32_t(D) << 24;
}

TEST(DottedIpTest, TextHasTheFirstOctetFirst)
{
    EXPECT_EQ(DottedIpText(Ip(127, 0, 0, 5)), "127.0.0.5");
    EXPECT_EQ(DottedIpText(0), "0.0.0.0");
    EXPECT_EQ(DottedIpText(0xFFFFFFFF), "255.255.255.255");
}

struct TParseCase {
    const char* Text;
    bool Valid;
    uint32_t Ip;
};

class DottedIpParsing : public testing::TestWithParam<TParseCase> {};

TEST_P(DottedIpParsing, TakesFourOctetsAndNothingElse)
{
    const TParseCase& Case = GetParam();
    const auto Parsed = ParseDottedIp(Case.Text);
    ASSERT_EQ(Parsed.has_value(), Case.Valid) << Case.Text;
    if (Parsed) {
        EXPECT_EQ(*Parsed, Case.Ip);
    }
}

// Spaces and tabs around the text are trimmed. An octet may have up to three digits, and leading
// zeros are read as decimal ("009" is 9). A fourth digit, an empty octet, an inner space, a sign
// or a trailing letter rejects the text, as does any count of octets other than four.
INSTANTIATE_TEST_SUITE_P(Table, DottedIpParsing,
                         testing::Values(TParseCase{"127.0.0.5", true, Ip(127, 0, 0, 5)},
                                         TParseCase{" 10.1.2.3\t", true, Ip(10, 1, 2, 3)},
                                         TParseCase{"255.255.255.255", true, 0xFFFFFFFF},
                                         TParseCase{"0.0.0.0", true, 0},
                                         TParseCase{"010.001.000.009", true, Ip(10, 1, 0, 9)},
                                         TParseCase{"", false, 0},
                                         TParseCase{"box", false, 0},
                                         TParseCase{"1.2.3", false, 0},
                                         TParseCase{"1.2.3.4.5", false, 0},
                                         TParseCase{"256.1.1.1", false, 0},
                                         TParseCase{"1.2.3.0004", false, 0},
                                         TParseCase{"1..2.3", false, 0},
                                         TParseCase{"1.2.3.4x", false, 0},
                                         TParseCase{"1. 2.3.4", false, 0},
                                         TParseCase{"-1.2.3.4", false, 0}));

} // namespace
