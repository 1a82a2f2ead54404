// TXcWave: the bytes of one RIFF/WAVE sound file in memory, to be kept in a stream, a wave
// list or a file. A sound the process is playing is stopped before the bytes change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/core/XcObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

TARN_DECLARE_EXCEPTION(EInvalidWave, Exception);
TARN_DECLARE_EXCEPTION(EErrorCheckingWave, Exception);

// The platform's sound output, as far as the library uses it.
class TXcSoundDevice {
public:
    virtual ~TXcSoundDevice() = default;
    // Ends any sound the process is playing.
    virtual void StopSound();
};

TXcSoundDevice& XcSoundDevice();
// Installs Device (not owned); nullptr restores the platform's.
void SetXcSoundDevice(TXcSoundDevice* Device);

struct TXcWaveInfo {
    uint32_t RiffSize = 0;
    uint32_t SampleRate = 0;
    // 1 mono, 2 stereo, 0 any other number.
    uint8_t Channels = 0;
    bool Pcm = false;
    uint16_t BlockAlign = 0;
};

// True when the stream starts with the "RIFF", "WAVE" and "fmt " tags; false for a nil or
// empty stream. The stream is rewound in every case; one shorter than the header raises
// EErrorCheckingWave "GetWaveData: ...".
bool CheckWaveHeader(TStream* Stream, TXcWaveInfo& Info);

class TXcWave : public TXcObject {
    TARN_CLASS(TXcWave, TXcObject)
public:
    TXcWave() = default;
    // Loads the whole file.
    explicit TXcWave(const std::string& FileName);
    // Stops a sound while the wave holds data.
    ~TXcWave() override;

    bool IsEmpty() const { return !FData || FData->Size() == 0; }
    int64_t DataSize() const { return FData ? FData->Size() : 0; }
    // The bytes; nil when the wave holds none.
    TMemoryStream* Data() const { return FData.get(); }
    // Takes Data (rewound; nil empties the wave) and announces the change; a sound is
    // stopped first when the wave held data.
    void SetData(std::unique_ptr<TMemoryStream> Data);
    void Clear() { SetData(nullptr); }

    // Count 0 empties the wave. Otherwise Count bytes are read and taken when they are a
    // wave; other bytes leave the wave as it was. A Count beyond the bytes left raises
    // EReadError before anything is read. The count, not the size of the whole stream,
    // says the wave is empty: a stream that holds other data before the wave's would
    // otherwise never give an empty one.
    void LoadSized(int64_t Count, TStream* Stream);
    // The reading and writing operations are virtual for a derived wave; their order among
    // the virtual functions is the compiler's, as nothing calls them through a table of its
    // own. A 32-bit byte count, then the bytes: the form of the stored "Data" property,
    // which is stored only while the wave holds data.
    bool StoresData() const { return !IsEmpty(); }
    virtual void ReadData(TStream* Stream) { LoadWithSize(Stream); }
    void LoadWithSize(TStream* Stream);
    // The bytes from the stream's position to its end.
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromFile(const std::string& FileName);
    void LoadPacked(TStream* Stream);

    // A wave without data gets an empty data buffer, which it keeps.
    void SaveData(TStream* Stream, bool WithSize);
    virtual void WriteData(TStream* Stream) { SaveData(Stream, true); }
    void SaveWithSize(TStream* Stream) { SaveData(Stream, true); }
    virtual void SaveToStream(TStream* Stream) { SaveData(Stream, false); }
    virtual void SaveToFile(const std::string& FileName);
    void SavePacked(TStream* Stream);

    // Nil empties the wave; another wave's bytes are copied.
    void Assign(TPersistent* Source) override;
    void StopSound() { XcSoundDevice().StopSound(); }

private:
    std::unique_ptr<TMemoryStream> FData;
};

// The wave's bytes as one length-prefixed or packed record.
void SaveWaveToStream(TStream* Stream, TXcWave* Wave, bool Packed);
void LoadWaveFromStream(TStream* Stream, TXcWave* Wave, bool Packed);
