/*
 * Keeps a wave's bytes in a memory stream and moves them between streams, files and packed
 * records. Every load goes through LoadSized, which copies the requested bytes into a new memory
 * stream and hands them to SetData only when CheckWaveHeader accepts their tags. SetData stops the
 * playing sound first when the wave already held bytes, rewinds the new bytes and announces the
 * change. Saving writes the held bytes with or without a 32-bit count before them, and the packed
 * forms pass through a temporary memory stream.
 */
#include "Components/xc/XcWave.h"

#include <mmsystem.h>
#include <windows.h>

#include <cstring>

#include "Components/xc/core/XcPack.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/ServiceSlot.h"
#include "platform/core/ByteOrder.h"

namespace {

// The device StopSound goes to; SetXcSoundDevice replaces it.
TServiceSlot<TXcSoundDevice> SoundDeviceSlot;

// "RIFF", size, "WAVE", "fmt ", chunk length, format tag, channels, sample rate, average
// bytes per second, block alignment.
constexpr int32_t WaveHeaderSize = 4 + 4 + 4 + 4 + 4 + 12 + 2;
constexpr uint16_t PcmFormatTag = 1;

// Compares the four bytes at At with Tag, so the header must hold At + 4 bytes: "fmt " at 12 reads
// bytes 12 to 15.
bool TagAt(const uint8_t* Header, size_t At, const char* Tag)
{
    return std::memcmp(Header + At, Tag, 4) == 0;
}

}  // namespace

void TXcSoundDevice::StopSound()
{
    // A null sound with sndPlaySound ends whatever sound the process is playing.
    sndPlaySoundA(nullptr, SND_MEMORY);
}

TXcSoundDevice& XcSoundDevice()
{
    return SoundDeviceSlot.Get();
}

void SetXcSoundDevice(TXcSoundDevice* Device)
{
    SoundDeviceSlot.Set(Device);
}

bool CheckWaveHeader(TStream* Stream, TXcWaveInfo& Info)
{
    // A nil or empty stream gives false without reading, and Info keeps what it held.
    if (!Stream || Stream->Size() == 0)
        return false;
    uint8_t Header[WaveHeaderSize];
    Stream->SetPosition(0);
    const int32_t Read = Stream->Read(Header, WaveHeaderSize);
    // Rewound after the read as well, so a caller that copies the stream next starts at its first
    // byte.
    Stream->SetPosition(0);
    // A stream of 1 to 33 bytes cannot hold the header and raises rather than returning false.
    if (Read != WaveHeaderSize)
        throw EErrorCheckingWave("GetWaveData: Cannot open file: the wave data end within their header");
    // Little-endian fields: RIFF size at 4, format tag at 20, channels at 22, sample rate at 24,
    // block alignment at 32. Info is filled before the tags are checked, so it is set even when
    // the result is false.
    Info.RiffSize = ReadLE32(Header, 4);
    const uint16_t Channels = ReadLE16(Header, 22);
    // A count of 6 channels, for example, is stored as 0.
    Info.Channels = Channels == 1 || Channels == 2 ? static_cast<uint8_t>(Channels) : 0;
    Info.Pcm = ReadLE16(Header, 20) == PcmFormatTag;
    Info.SampleRate = ReadLE32(Header, 24);
    Info.BlockAlign = ReadLE16(Header, 32);
    return TagAt(Header, 0, "RIFF") && TagAt(Header, 8, "WAVE") && TagAt(Header, 12, "fmt ");
}

TXcWave::TXcWave(const std::string& FileName)
{
    LoadFromFile(FileName);
}

TXcWave::~TXcWave()
{
    if (FData)
        StopSound();
}

void TXcWave::SetData(std::unique_ptr<TMemoryStream> Data)
{
    if (FData)
        StopSound();
    FData = std::move(Data);
    if (FData)
        FData->SetPosition(0);
    Changed();
}

void TXcWave::LoadSized(int64_t Count, TStream* Stream)
{
    if (Count == 0) {
        Clear();
        return;
    }
    // Example: size 100 and position 40 leave 60 bytes; a Count of 61 raises and nothing is read.
    if (Count < 0 || Count > Stream->Size() - Stream->Position())
        throw EReadError("Stream read error");
    auto Bytes = std::make_unique<TMemoryStream>();
    Bytes->CopyFrom(Stream, Count);
    TXcWaveInfo Info;
    // Bytes without the three tags are dropped when Bytes goes out of scope, and the wave keeps
    // its old data.
    if (CheckWaveHeader(Bytes.get(), Info))
        SetData(std::move(Bytes));
}

void TXcWave::LoadWithSize(TStream* Stream)
{
    // The 32-bit count comes first; a negative one raises EReadError in LoadSized.
    LoadSized(ReadInt32(Stream), Stream);
}

void TXcWave::LoadFromStream(TStream* Stream)
{
    LoadSized(Stream->Size() - Stream->Position(), Stream);
}

void TXcWave::LoadFromFile(const std::string& FileName)
{
    // The file closes at the end of the scope, also when loading raises.
    TFileStream File(FileName, fmOpenRead | fmShareDenyRead);
    LoadFromStream(&File);
}

void TXcWave::LoadPacked(TStream* Stream)
{
    TMemoryStream Work;
    // Work is rewound so that LoadFromStream takes all of the unpacked bytes.
    UnpackStream(Stream, &Work);
    Work.SetPosition(0);
    LoadFromStream(&Work);
}

void TXcWave::SaveData(TStream* Stream, bool WithSize)
{
    // Writing an empty buffer gives a count of 0, or no bytes, and the wave keeps the buffer:
    // Data() is then non-nil while IsEmpty stays true.
    if (!FData)
        FData = std::make_unique<TMemoryStream>();
    if (WithSize)
        WriteInt32(Stream, static_cast<int32_t>(FData->Size()));
    Stream->WriteBuffer(FData->Memory(), static_cast<int32_t>(FData->Size()));
}

void TXcWave::SaveToFile(const std::string& FileName)
{
    TFileStream File(FileName, fmCreate);
    SaveToStream(&File);
}

void TXcWave::SavePacked(TStream* Stream)
{
    TMemoryStream Work;
    SaveToStream(&Work);
    Work.SetPosition(0);
    // Work is packed whole, from its first byte to its size.
    PackStream(&Work, Stream, Work.Size());
}

void TXcWave::Assign(TPersistent* Source)
{
    if (!Source) {
        Clear();
        return;
    }
    auto* Other = dynamic_cast<TXcWave*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // A fresh buffer even when Other holds none, so this wave ends with an empty buffer rather
    // than none; SetData stops the sound first when this wave held data.
    auto Bytes = std::make_unique<TMemoryStream>();
    if (Other->FData) {
        Bytes->WriteBuffer(Other->FData->Memory(), static_cast<int32_t>(Other->FData->Size()));
        Other->FData->SetPosition(0);
    }
    SetData(std::move(Bytes));
}

void SaveWaveToStream(TStream* Stream, TXcWave* Wave, bool Packed)
{
    WriteObjectRecord(Stream, Packed, [Wave](TStream* Out) { Wave->SaveToStream(Out); });
}

void LoadWaveFromStream(TStream* Stream, TXcWave* Wave, bool Packed)
{
    TMemoryStream Work;
    ReadObjectRecord(Stream, Packed, Work);
    // Takes the bytes from Work's position to its end, as LoadSized does with their count.
    Wave->LoadFromStream(&Work);
}
