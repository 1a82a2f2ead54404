/*
 * Implements the stream family: TStream builds Size, checked transfers and copying on the virtual
 * Read, Write and Seek; TMemoryStream keeps bytes in a vector with a position that may pass its
 * end; TFileStream wraps a C FILE opened with 64-bit seeking. File streams track whether the last
 * operation read or wrote so the runtime's positioning rule between the two holds, and memory
 * streams load and save through file streams.
 */
#include "platform/core/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace {

// CopyFrom moves data in pieces of this many bytes.
constexpr int32_t CopyChunk = 0x10000;

[[noreturn]] void RaiseReadError() { throw EReadError("Stream read error"); }
[[noreturn]] void RaiseWriteError() { throw EWriteError("Stream write error"); }
[[noreturn]] void RaiseMemoryError() { throw EStreamError("Out of memory while expanding memory stream"); }

// The position Offset from Origin, or nothing when it cannot be represented.
bool TargetPosition(int64_t Base, int64_t Offset, int64_t& Result)
{
    // Uses the GCC and Clang builtin, which reports overflow instead of wrapping: a base of
    // INT64_MAX plus 1 fails.
    return !__builtin_add_overflow(Base, Offset, &Result);
}

std::FILE* OpenFile(const std::string& FileName, const char* Access, uint16_t Mode)
{
#ifdef _WIN32
    // The share values of the modes are the C runtime's own (_SH_DENYRW .. _SH_DENYNO);
    // compatibility mode shares nothing, as the toolkit's file streams do.
    int Share = Mode & 0x00F0;
    // Compatibility mode, like any value not listed, denies both reading and writing.
    if (Share != _SH_DENYWR && Share != _SH_DENYRD && Share != _SH_DENYNO)
        Share = _SH_DENYRW;
    return _fsopen(FileName.c_str(), Access, Share);
#else
    (void)Mode;
    return std::fopen(FileName.c_str(), Access);
#endif
}

int SeekFile(std::FILE* File, int64_t Offset, int Whence)
{
#ifdef _WIN32
    return _fseeki64(File, Offset, Whence);
#else
    return fseeko(File, Offset, Whence);
#endif
}

int64_t TellFile(std::FILE* File)
{
#ifdef _WIN32
    return _ftelli64(File);
#else
    return ftello(File);
#endif
}

bool TruncateFile(std::FILE* File, int64_t Size)
{
#ifdef _WIN32
    return _chsize_s(_fileno(File), Size) == 0;
#else
    return ftruncate(fileno(File), Size) == 0;
#endif
}

} // namespace

// ---- TStream ----

int64_t TStream::Size()
{
    // Needs a working Seek: it saves the position, reads the end, and moves back.
    int64_t Pos = Seek(0, soCurrent);
    int64_t Result = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count)
{
    // A negative Count also raises, since Read answers 0 for it.
    if (Count != 0 && Read(Buffer, Count) != Count)
        RaiseReadError();
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        RaiseWriteError();
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    if (Count < 0)
        RaiseReadError();
    // Count 0 rewinds Source and copies its whole size; an empty Source leaves the loop unrun.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    std::vector<uint8_t> Buffer(static_cast<size_t>(std::min<int64_t>(Count, CopyChunk)));
    // 150000 bytes go over as 65536, 65536 and 18928.
    for (int64_t Left = Count; Left > 0;) {
        int32_t Chunk = static_cast<int32_t>(std::min<int64_t>(Left, CopyChunk));
        Source->ReadBuffer(Buffer.data(), Chunk);
        WriteBuffer(Buffer.data(), Chunk);
        Left -= Chunk;
    }
    return Count;
}

// ---- TMemoryStream ----

int32_t TMemoryStream::Read(void* Buffer, int32_t Count)
{
    // A position past the end or before the start reads nothing.
    if (FPosition < 0 || Count <= 0 || FPosition >= Size())
        return 0;
    int64_t Available = Size() - FPosition;
    int32_t Moved = static_cast<int32_t>(std::min<int64_t>(Available, Count));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(Moved));
    FPosition += Moved;
    return Moved;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count)
{
    if (FPosition < 0 || Count <= 0)
        return 0;
    int64_t End;
    if (!TargetPosition(FPosition, Count, End))
        RaiseMemoryError();
    // Resizing the vector fills new bytes with zeros: writing 3 bytes at 10 into 4 bytes makes 13,
    // with bytes 4 to 9 zero.
    if (End > Size())
        Resize(End);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
    int64_t Target;
    // Only an overflowing target answers -1 and keeps the position; negative or past-the-end
    // targets are accepted.
    if (!TargetPosition(Base, Offset, Target))
        return -1;
    FPosition = Target;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    Resize(NewSize);
    // A shrink past the position pulls it back to the new end.
    FPosition = std::min(FPosition, NewSize);
}

void TMemoryStream::Clear()
{
    std::vector<uint8_t>().swap(FData);
    FPosition = 0;
}

void TMemoryStream::Resize(int64_t NewSize)
{
    // Allocation failures of the vector are turned into EStreamError, like sizes beyond its
    // maximum.
    if (NewSize < 0 || static_cast<uint64_t>(NewSize) > FData.max_size())
        RaiseMemoryError();
    try {
        FData.resize(static_cast<size_t>(NewSize));
    } catch (const std::bad_alloc&) {
        RaiseMemoryError();
    } catch (const std::length_error&) {
        RaiseMemoryError();
    }
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    int64_t Count = Stream->Size();
    // Sizing first lets the reads go straight into FData, in pieces no larger than ReadBuffer's
    // 32-bit count.
    SetSize(Count);
    for (int64_t Done = 0; Done < Count;) {
        int32_t Chunk = static_cast<int32_t>(std::min<int64_t>(Count - Done, std::numeric_limits<int32_t>::max()));
        Stream->ReadBuffer(FData.data() + Done, Chunk);
        Done += Chunk;
    }
}

void TMemoryStream::SaveToStream(TStream* Stream)
{
    int64_t Count = Size();
    for (int64_t Done = 0; Done < Count;) {
        int32_t Chunk = static_cast<int32_t>(std::min<int64_t>(Count - Done, std::numeric_limits<int32_t>::max()));
        Stream->WriteBuffer(FData.data() + Done, Chunk);
        Done += Chunk;
    }
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    // Under Windows, others may read but not write the file meanwhile.
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&File);
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream File(FileName, fmCreate);
    SaveToStream(&File);
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName)
{
    // All bits of fmCreate are tested, so share bits combined with it don't hide it; "w+b" creates
    // or empties the file.
    if ((Mode & fmCreate) == fmCreate) {
        FFile = OpenFile(FileName, "w+b", Mode);
        if (!FFile)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
        return;
    }
    const char* Access = nullptr;
    // An access value of 3 matches no case and fails with EINVAL, set beforehand for the message;
    // "r+b" updates without creating or truncating.
    switch (Mode & 0x0003) {
    case fmOpenRead: Access = "rb"; break;
    case fmOpenWrite:
    case fmOpenReadWrite: Access = "r+b"; break;
    }
    errno = EINVAL;
    FFile = Access ? OpenFile(FileName, Access, Mode) : nullptr;
    if (!FFile)
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream()
{
    std::fclose(FFile);
}

// The C runtime needs a seek between reading and writing on one file.
void TFileStream::SwitchTo(TLastOp Op)
{
    // A seek to the current place is made only when the direction changes.
    if (FLastOp != TLastOp::None && FLastOp != Op)
        SeekFile(FFile, 0, SEEK_CUR);
    FLastOp = Op;
}

int32_t TFileStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    SwitchTo(TLastOp::Read);
    return static_cast<int32_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    SwitchTo(TLastOp::Write);
    return static_cast<int32_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    if (SeekFile(FFile, Offset, Whence) != 0)
        return -1;
    // The seek itself satisfies the runtime's rule, so the next operation needs none.
    FLastOp = TLastOp::None;
    return TellFile(FFile);
}

// As with the toolkit's handle streams, the position ends at the new size.
void TFileStream::SetSize(int64_t NewSize)
{
    // Flushing first puts buffered writes in the file before its length changes.
    if (NewSize < 0 || std::fflush(FFile) != 0 || !TruncateFile(FFile, NewSize))
        RaiseWriteError();
    Seek(NewSize, soBeginning);
}
