// Byte streams of the toolkit layer: the abstract TStream with its checked transfers,
// a growable memory stream and a file stream. Positions and sizes are 64-bit; a single
// Read or Write moves at most 2 GB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/ObjectModel.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File stream modes: one access value, or fmCreate, combined with one share value.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
    TARN_CLASS(TStream, TObject)
public:
    // Move up to Count bytes and answer how many were moved (0 for a negative Count).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Answers the new position.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
    virtual int64_t Size();
    // The base stream cannot change its size and ignores the call.
    virtual void SetSize(int64_t NewSize);

    // Raise EReadError "Stream read error" / EWriteError "Stream write error" unless
    // exactly Count bytes move.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);

    // Copies Count bytes from Source's position; a Count of 0 copies the whole Source
    // from its start. Answers the number of bytes copied.
    int64_t CopyFrom(TStream* Source, int64_t Count);
};

// Seeking beyond the end is allowed; a later write there fills the gap with zeros.
// Growth that cannot be allocated raises EStreamError.
class TMemoryStream : public TStream {
    TARN_CLASS(TMemoryStream, TStream)
public:
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t NewSize) override;

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    void Clear();

    // Replaces the contents with the whole of Stream (read from its start).
    void LoadFromStream(TStream* Stream);
    // Writes the whole contents at Stream's position.
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

private:
    void Resize(int64_t NewSize);

    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A file opened with a mode of fmCreate or fmOpen... and a share value. A file that
// cannot be created raises EFCreateError, one that cannot be opened EFOpenError.
class TFileStream : public TStream {
    TARN_CLASS(TFileStream, TStream)
public:
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

    const std::string& FileName() const { return FFileName; }

private:
    enum class TLastOp { None, Read, Write };
    void SwitchTo(TLastOp Op);

    std::string FFileName;
    std::FILE* FFile = nullptr;
    TLastOp FLastOp = TLastOp::None;
};
