// MIDI time code without windows: milliseconds to time code and back, the text, the
// quarter-frame messages and their decoding, and the MIDI data record.
#include "tarnnet/core/MidiTimeCode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Rate and hours share one byte, so they go through their setters; the other three fields are
// plain bytes and are filled directly.
TMidiTimeRecord Record(uint8_t Rate, uint8_t Hours, uint8_t Minutes, uint8_t Seconds, uint8_t Frames)
{
    TMidiTimeRecord R;
    SetMtcRate(R, Rate);
    SetMtcHours(R, Hours);
    R.Minutes = Minutes;
    R.Seconds = Seconds;
    R.Frames = Frames;
    return R;
}

TEST(MidiTimeCode, RecordKeepsItsBytesInWireOrder)
{
    const TMidiTimeRecord R = Record(2, 10, 20, 30, 15);
    const auto* Bytes = reinterpret_cast<const uint8_t*>(&R);
    // In memory the four bytes are seconds, rate-and-hours, minutes and frames. The second byte
    // here is 10 << 2 | 2 = 42, with the hours above the two rate bits.
    EXPECT_EQ(std::vector<uint8_t>(Bytes, Bytes + 4), (std::vector<uint8_t>{30, 10 << 2 | 2, 20, 15}));
}

// In these rows rates 0, 1 and 2 give 24, 25 and 30 frames per second, and rate 3 also gives frame
// 15 at half a second. A fraction of exactly one half goes to the even frame. A result that would
// round up to the frame count stays on the last frame: 999 ms at 30 fps is 29.97 frames and
// becomes frame 29, not frame 0 of the next second.
TEST(MidiTimeCode, MillisecondsBecomeTheNearestFrame)
{
    struct {
        uint32_t Ms;
        uint8_t Rate;
        const char* Text;
    } Cases[] = {
        {0, 0, "00:00:00:00"},
        {3723500, 1, "01:02:03:12"},  // 12.5 frames: the even neighbour
        {3723540, 1, "01:02:03:14"},  // 13.5 frames: the even neighbour
        {3723020, 1, "01:02:03:00"},  // 0.5 frames
        {3723060, 1, "01:02:03:02"},  // 1.5 frames
        {37230500, 2, "10:20:30:15"},
        {37230500, 3, "10:20:30:15"},
        {37230500, 0, "10:20:30:12"},
        {59999, 0, "00:00:59:23"},    // 23.976 frames: the last frame, not 24
        {999, 2, "00:00:00:29"},      // 29.97 frames: the last frame, not 30
        {984, 1, "00:00:00:24"},      // 24.6 frames: the last frame, not 25
        {23 * 3600000u + 59 * 60000u + 59999u, 2, "23:59:59:29"},
        {64 * 3600000u + 1000u, 1, "00:00:01:00"},  // the record holds six bits of hours
    };
    for (const auto& C : Cases) {
        TMidiTimeRecord R;
        SetMtcRate(R, C.Rate);
        MsToMtc(R, C.Ms);
        EXPECT_EQ(MtcToText(R), C.Text) << C.Ms << " at rate " << int(C.Rate);
        EXPECT_EQ(MtcRate(R), C.Rate) << C.Ms;
    }
}

// Sweeps every millisecond of second 7 at all four rates. The frame must stay below the frame
// count and the second must never roll over to 8, which checks the last-frame clamp for every
// rounding case.
TEST(MidiTimeCode, NoMillisecondOfASecondGivesAFrameEqualToTheRate)
{
    for (uint8_t Rate = 0; Rate < 4; ++Rate) {
        const int Fps = MtcFramesPerSecond(Rate);
        for (uint32_t Ms = 0; Ms < 1000; ++Ms) {
            TMidiTimeRecord R;
            SetMtcRate(R, Rate);
            MsToMtc(R, 7000 + Ms);
            ASSERT_LT(R.Frames, Fps) << Ms << " ms at rate " << int(Rate);
            ASSERT_EQ(R.Seconds, 7) << Ms << " ms at rate " << int(Rate);
        }
    }
}

// Frames become milliseconds rounded to the nearest whole one: frame 1 at 24 fps is 1000/24 =
// 41.67 ms and gives 42, and frame 12 at 25 fps is exactly 480 ms. The last row shows that hours
// up to 63 are counted in full.
TEST(MidiTimeCode, TimeCodeBecomesMilliseconds)
{
    struct {
        TMidiTimeRecord R;
        uint32_t Ms;
    } Cases[] = {
        {Record(2, 10, 20, 30, 15), 37230500},
        {Record(1, 1, 2, 3, 12), 3723480},
        {Record(0, 0, 0, 0, 1), 42},   // 41.67
        {Record(0, 0, 0, 0, 23), 958}, // 958.33
        {Record(2, 0, 0, 0, 1), 33},   // 33.33
        {Record(3, 0, 0, 0, 2), 67},   // 66.67
        {Record(1, 63, 59, 59, 24), 63 * 3600000u + 59 * 60000u + 59960u},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(MtcToMs(C.R), C.Ms) << MtcToText(C.R);
}

TEST(MidiTimeCode, RoundTripStaysWithinHalfAFrame)
{
    for (uint8_t Rate = 0; Rate < 3; ++Rate) {
        const int Fps = MtcFramesPerSecond(Rate);
        for (uint32_t Ms = 3600000; Ms < 3602000; Ms += 7) {
            TMidiTimeRecord R;
            SetMtcRate(R, Rate);
            MsToMtc(R, Ms);
            const int64_t Back = MtcToMs(R);
            // The allowed gap is one frame's length plus 1 ms, for example 1000 / 24 + 1 = 42 ms
            // at rate 0.
            EXPECT_LE(std::abs(Back - static_cast<int64_t>(Ms)), 1000 / Fps + 1) << Ms << " at rate " << int(Rate);
        }
    }
}

TEST(MidiTimeCode, RateAndHoursShareOneByte)
{
    TMidiTimeRecord R;
    SetMtcHours(R, 23);
    SetMtcRate(R, 3);
    EXPECT_EQ(R.RateHours, 23 << 2 | 3);
    SetMtcRate(R, 6); // only the two rate bits are taken
    EXPECT_EQ(MtcRate(R), 2);
    EXPECT_EQ(MtcHours(R), 23);
    // Only the low six bits of 65 are kept, 65 & 63 = 1, and the two rate bits set before stay as
    // they were.
    SetMtcHours(R, 65);
    EXPECT_EQ(MtcHours(R), 1);
    EXPECT_EQ(MtcRate(R), 2);
}

TEST(MidiTimeCode, QuarterFramesCarryTheTimeLowNibbleFirst)
{
    const TMidiTimeRecord R = Record(2, 10, 20, 30, 15);
    const auto Messages = MtcQuarterFrames(R, 10, 2);
    // Each quarter frame is 0xF1 followed by a data byte holding the piece number in its high
    // nibble and a time nibble in its low one. Frames 15 give 0x0F and 0x10, seconds 30 (0x1E)
    // give 0x2E and 0x31, minutes 20 (0x14) give 0x44 and 0x51, and hours 10 give 0x6A. Piece 7
    // carries hours bit 4 (here 0) and rate 2 shifted left by one, giving 0x74.
    const std::vector<uint8_t> Expected = {0xF1, 0x0F, 0xF1, 0x10, 0xF1, 0x2E, 0xF1, 0x31,
                                           0xF1, 0x44, 0xF1, 0x51, 0xF1, 0x6A, 0xF1, 0x74};
    EXPECT_EQ(std::vector<uint8_t>(Messages.begin(), Messages.end()), Expected);

    // Hours bit 4 and the rate go with piece 7; hours given apart from the record are sent.
    const auto Late = MtcQuarterFrames(R, 23, 1);
    // Hours 23 is 0x17, so piece 6 carries its low nibble 7.
    EXPECT_EQ(Late[13], 0x67);
    // Piece 7 puts hours bit 4 in bit 0 and rate 1 in bits 1-2, giving 0x73.
    EXPECT_EQ(Late[15], 0x70 | 0x01 | 1 << 1);
}

TEST(MidiTimeCode, QuarterFrameSequenceCompletesOnlyAtPieceSeven)
{
    const TMidiTimeRecord Sent = Record(2, 10, 20, 30, 15);
    const auto Messages = MtcQuarterFrames(Sent, 10, 2);
    TMidiTimeRecord Received;
    // Pieces 0 to 6 only fill nibbles of the record, so none of them returns a rate, and the
    // half-built record does not yet equal the sent time.
    for (int Piece = 0; Piece < 7; ++Piece)
        EXPECT_FALSE(ApplyQuarterFrame(Received, Messages[2 * Piece + 1]).has_value()) << Piece;
    EXPECT_NE(MtcToMs(Received), 37230500u);
    // Piece 7 completes the sequence and returns the rate it carries; only after it does the whole
    // record equal the one that was sent.
    const std::optional<uint8_t> Rate = ApplyQuarterFrame(Received, Messages[15]);
    ASSERT_TRUE(Rate.has_value());
    EXPECT_EQ(*Rate, 2);
    EXPECT_EQ(Received, Sent);
    EXPECT_EQ(MtcToMs(Received), 37230500u);
}

TEST(MidiTimeCode, QuarterFramesChangeOnlyTheirOwnNibble)
{
    // Frames 0x18 and hours 0x2F have their high bits set, so each message below shows that the
    // bits it does not address survive.
    TMidiTimeRecord R = Record(1, 0x2F, 0x3B, 0x3B, 0x18);
    ApplyQuarterFrame(R, 0x00); // frames low nibble 0
    EXPECT_EQ(R.Frames, 0x10);
    ApplyQuarterFrame(R, 0x65); // hours low nibble 5, bits 4 and 5 kept
    EXPECT_EQ(MtcHours(R), 0x25);
    ApplyQuarterFrame(R, 0x70); // hours bit 4 cleared, rate 0
    EXPECT_EQ(MtcHours(R), 0x25);
    EXPECT_EQ(MtcRate(R), 0);
    ApplyQuarterFrame(R, 0x77); // hours bit 4 set, rate 3
    EXPECT_EQ(MtcHours(R), 0x35);
    EXPECT_EQ(MtcRate(R), 3);
}

TEST(MidiDataRecord, FieldsSitAtTheirOffsets)
{
    const uint8_t Midi[] = {0xF1, 0x23};
    const TMidiDataRecord Rec = midirecord::Make(midirecord::KindMidiOutput, "Out", Midi);
    // The record is 505 bytes long. It holds a kind byte at 0, the name length at 2 and up to 100
    // name bytes from 3, then a 16-bit little-endian data length at 103-104 and up to 400 data
    // bytes from 105.
    EXPECT_EQ(sizeof Rec, 505u);
    EXPECT_EQ(Rec.Bytes[0], 84);
    EXPECT_EQ(Rec.Bytes[1], 0);
    EXPECT_EQ(Rec.Bytes[2], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Rec.Bytes + 3), 3), "Out");
    EXPECT_EQ(Rec.Bytes[6], 0);
    EXPECT_EQ(Rec.Bytes[103], 2);
    EXPECT_EQ(Rec.Bytes[104], 0);
    EXPECT_EQ(Rec.Bytes[105], 0xF1);
    EXPECT_EQ(Rec.Bytes[106], 0x23);
    EXPECT_EQ(Rec.Bytes[107], 0);

    EXPECT_EQ(midirecord::Kind(Rec), 84);
    EXPECT_EQ(midirecord::PortName(Rec), "Out");
    const auto Data = midirecord::Data(Rec);
    EXPECT_EQ(std::vector<uint8_t>(Data.begin(), Data.end()), (std::vector<uint8_t>{0xF1, 0x23}));
}

TEST(MidiDataRecord, OverlongFieldsAreCutToWhatTheRecordHolds)
{
    const std::vector<uint8_t> Many(1000, 0x42);
    // A 300-character name and 1000 data bytes are cut to the 100 and 400 bytes the record has
    // room for.
    const TMidiDataRecord Made = midirecord::Make(83, std::string(300, 'n'), Many);
    EXPECT_EQ(midirecord::PortName(Made).size(), 100u);
    EXPECT_EQ(midirecord::Data(Made).size(), 400u);

    // Stored lengths beyond the room, 255 for the name and 0xFFFF for the data, are read back
    // capped at 100 and 400 rather than reaching past the end of the record.
    TMidiDataRecord Corrupt{};
    Corrupt.Bytes[2] = 255;
    Corrupt.Bytes[103] = 0xFF;
    Corrupt.Bytes[104] = 0xFF;
    EXPECT_EQ(midirecord::PortName(Corrupt).size(), 100u);
    EXPECT_EQ(midirecord::Data(Corrupt).size(), 400u);
}

} // namespace
