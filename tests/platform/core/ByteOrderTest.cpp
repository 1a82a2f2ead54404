/*
 * These tests check reading and writing 16- and 32-bit integers in little- and big-endian order at
 * a byte offset into std::array buffers. Bytes outside the written range stay untouched. Where the
 * offset is left out it is 0.
 */
#include "platform/core/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>

TEST(ByteOrder, IntegersAreWrittenLowByteFirstAtTheirOffset)
{
    std::array<uint8_t, 8> Bytes{};
    WriteLE16(Bytes, 1, 0xA1B2);
    WriteLE32(Bytes, 3, 0xC1D2E3F4);
    // The 16-bit write fills bytes 1 and 2 and the 32-bit write fills bytes 3 to 6; bytes 0 and 7
    // keep their zero.
    EXPECT_EQ(Bytes, (std::array<uint8_t, 8>{0x00, 0xB2, 0xA1, 0xF4, 0xE3, 0xD2, 0xC1, 0x00}));
}

TEST(ByteOrder, ReadingGivesBackWhatWasWritten)
{
    const std::array<uint8_t, 6> Bytes{0xFF, 0x34, 0x12, 0x78, 0x56, 0x80};
    // With no offset the read starts at byte 0: the bytes FF 34 give 0x34FF.
    EXPECT_EQ(ReadLE16(Bytes), 0x34FF);
    EXPECT_EQ(ReadLE16(Bytes, 1), 0x1234);
    // Bytes 2 to 5 are 12 78 56 80, and read low byte first they give 0x80567812.
    EXPECT_EQ(ReadLE32(Bytes, 2), 0x80567812u);
    // The top byte keeps its high bit: no sign reaches the other bytes.
    EXPECT_EQ(ReadLE32(Bytes, 2) >> 24, 0x80u);
}

TEST(ByteOrder, BigEndianIntegersPutTheirHighByteFirst)
{
    std::array<uint8_t, 6> Bytes{};
    WriteBE32(Bytes, 1, 0x80D2E3F4);
    EXPECT_EQ(Bytes, (std::array<uint8_t, 6>{0x00, 0x80, 0xD2, 0xE3, 0xF4, 0x00}));
    EXPECT_EQ(ReadBE32(Bytes, 1), 0x80D2E3F4u);
    // At offset 0 the bytes 00 80 read high byte first give 0x0080; at offset 3 the bytes E3 F4
    // give 0xE3F4.
    EXPECT_EQ(ReadBE16(Bytes), 0x0080);
    EXPECT_EQ(ReadBE16(Bytes, 3), 0xE3F4);
}
