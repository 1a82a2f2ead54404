// MIDI time code without windows: the 4-byte time of a MIDI port, its conversions to and
// from milliseconds and text, the eight quarter-frame messages that carry it, and the
// record in which connections hand MIDI bytes to each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The time of a port, byte for byte as peers exchange it. The two rate bits: 0 = 24,
// 1 = 25, 2 and 3 = 30 frames per second.
struct TMidiTimeRecord {
    uint8_t Seconds = 0;
    uint8_t RateHours = 0; // bits 0-1 rate, bits 2-7 hours
    uint8_t Minutes = 0;
    uint8_t Frames = 0;
    friend bool operator==(const TMidiTimeRecord&, const TMidiTimeRecord&) = default;
};
static_assert(sizeof(TMidiTimeRecord) == 4);

uint8_t MtcRate(const TMidiTimeRecord& R);
void SetMtcRate(TMidiTimeRecord& R, uint8_t Rate);
uint8_t MtcHours(const TMidiTimeRecord& R);
// Hours beyond the six bits the record holds are cut to them.
void SetMtcHours(TMidiTimeRecord& R, uint8_t Hours);
// 24, 25 or 30.
int MtcFramesPerSecond(uint8_t Rate);

// Frames count at the record's rate, rounded to whole milliseconds (halves to even).
uint32_t MtcToMs(const TMidiTimeRecord& R);
// Fills hours, minutes, seconds and frames from Ms at the record's own rate, which stays.
// The frame is the nearest one, but never the frame rate itself: the last frame of a
// second is the highest a time code can show.
void MsToMtc(TMidiTimeRecord& R, uint32_t Ms);
// "hh:mm:ss:ff".
std::string MtcToText(const TMidiTimeRecord& R);

constexpr uint8_t MtcQuarterFrameStatus = 0xF1;
constexpr int MtcQuarterFrameCount = 8;

// The eight quarter-frame messages (status and data byte each) of R, pieces 0 to 7: frames,
// seconds, minutes and Hours, low nibble first; piece 7 carries hours bit 4 and Rate.
std::array<uint8_t, 2 * MtcQuarterFrameCount> MtcQuarterFrames(const TMidiTimeRecord& R, uint8_t Hours,
                                                               uint8_t Rate);
// Takes the data byte of one quarter frame into R. Piece 7 completes the time: it sets the
// rate bits too and answers the rate; the other pieces answer nothing.
std::optional<uint8_t> ApplyQuarterFrame(TMidiTimeRecord& R, uint8_t Data);

// The record that hands MIDI bytes to a connection (little-endian): kind, port name as a
// short string, data length, data.
struct TMidiDataRecord {
    uint8_t Bytes[505];
};

namespace midirecord {
constexpr size_t KindAt = 0;
constexpr size_t NameAt = 2;
constexpr size_t LengthAt = 103;
constexpr size_t DataAt = 105;
constexpr size_t MaxNameLength = 100;
constexpr size_t MaxDataLength = 400;

constexpr uint16_t KindMidiInput = 83;
constexpr uint16_t KindMidiOutput = 84;

uint16_t Kind(const TMidiDataRecord& Rec);
std::string PortName(const TMidiDataRecord& Rec);
// Never beyond the bytes the record holds, whatever its length field says.
std::span<const uint8_t> Data(const TMidiDataRecord& Rec);

// A zeroed record; a name or data longer than the record holds are cut.
TMidiDataRecord Make(uint16_t Kind, const std::string& PortName, std::span<const uint8_t> Data);
} // namespace midirecord
