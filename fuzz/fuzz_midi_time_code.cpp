// Arbitrary bytes as what MIDI ports take from outside: the first four as a peer's time
// record, every byte as the data byte of a quarter frame from a device, and the whole input
// (cut or zero-padded to its size) as a MIDI data record. A time record of any bytes must
// give milliseconds and a text that fit; milliseconds must give a time code within its
// ranges; quarter frames may only ever hold a rate and six bits of hours; a record's name
// and data never reach beyond it, and a record made of them reads back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "tarnnet/core/MidiTimeCode.h"

namespace {

constexpr uint32_t MaxMs = 63 * 3600000u + 255 * 60000u + 255 * 1000u + 255 * 1000u;

void CheckTimeCode(const TMidiTimeRecord& R)
{
    Check(R.Minutes < 60 && R.Seconds < 60);
    Check(R.Frames < MtcFramesPerSecond(MtcRate(R)));
}

void CheckRecord(std::span<const uint8_t> D)
{
    TMidiTimeRecord R;
    std::memcpy(&R, D.data(), sizeof R);
    const uint32_t Ms = MtcToMs(R);
    Check(Ms <= MaxMs);
    const std::string Text = MtcToText(R);
    Check(Text.size() >= 11 && Text.size() <= 15);

    TMidiTimeRecord Back = R;
    MsToMtc(Back, Ms);
    Check(MtcRate(Back) == MtcRate(R));
    CheckTimeCode(Back);
}

void CheckQuarterFrames(std::span<const uint8_t> D)
{
    TMidiTimeRecord R;
    for (uint8_t Data : D) {
        const TMidiTimeRecord Before = R;
        const auto Rate = ApplyQuarterFrame(R, Data);
        Check(Rate.has_value() == (Data >> 4 == 7));
        if (Rate)
            Check(*Rate <= 3 && MtcRate(R) == *Rate);
        else if (Data >> 4 > 7)
            Check(R == Before);
        Check(MtcToMs(R) <= MaxMs);
    }
}

void CheckDataRecord(std::span<const uint8_t> D)
{
    TMidiDataRecord Rec{};
    std::memcpy(Rec.Bytes, D.data(), std::min(D.size(), sizeof Rec.Bytes));
    const std::string Name = midirecord::PortName(Rec);
    const std::span<const uint8_t> Data = midirecord::Data(Rec);
    Check(Name.size() <= midirecord::MaxNameLength);
    Check(Data.size() <= midirecord::MaxDataLength);
    Check(Data.data() + Data.size() <= Rec.Bytes + sizeof Rec.Bytes);

    const TMidiDataRecord Made = midirecord::Make(midirecord::Kind(Rec), Name, Data);
    Check(midirecord::Kind(Made) == midirecord::Kind(Rec));
    Check(midirecord::PortName(Made) == Name);
    const std::span<const uint8_t> MadeData = midirecord::Data(Made);
    Check(std::equal(MadeData.begin(), MadeData.end(), Data.begin(), Data.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::span<const uint8_t> D(Data, Size);
    const TAllocationBound Bound(Size);
    if (D.size() >= sizeof(TMidiTimeRecord))
        CheckRecord(D);
    CheckQuarterFrames(D);
    CheckDataRecord(D);
    return 0;
}
