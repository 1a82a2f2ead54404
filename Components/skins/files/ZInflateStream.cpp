/*
 * Inflates a zlib stream pulled from a source stream in 64 KB refills, and turns negative zlib
 * results into EZDecompressionError. Read drives the zlib state until the caller's buffer is full,
 * the source runs dry or the stream end is met, and then hands back to the source the input it
 * read beyond that end. Seek, Size and the discard helpers are built on Read: a forward move
 * inflates bytes and drops them, and a move to the beginning resets the state and rewinds the
 * source to where the compressed data began.
 */
#include "Components/skins/files/ZInflateStream.h"

#include <algorithm>

namespace {
constexpr int32_t DiscardChunk = 8192;

const char* ZlibMessage(int Code)
{
    static const char* const Messages[] = {"need dictionary",     "stream end",   "ok",
                                           "file error",          "stream error", "data error",
                                           "insufficient memory", "buffer error", "incompatible version"};
    // zlib's codes run from 2 down to -6 in this table's order: -3 gives index 5, "data error"; a
    // code outside the table gives an empty message.
    const int Index = 2 - Code;
    if (Index < 0 || Index >= int(std::size(Messages)))
        return "";
    return Messages[Index];
}
}  // namespace

EZDecompressionError::EZDecompressionError(int ZlibResult) : EZLibError(ZlibMessage(ZlibResult), ZlibResult) {}

EZDecompressionError EZDecompressionError::InvalidOperation()
{
    return EZDecompressionError("Invalid ZStream operation!", 0);
}

int InitInflateState(z_stream& State)
{
    // The version and record size are those of the zlib linked in: inflate refuses a record
    // size other than its own, and the record is larger in a 64-bit build.
    return inflateInit(&State);
}

int CheckZResult(int Code)
{
    if (Code < 0)
        throw EZDecompressionError(Code);
    return Code;
}

TCustomZStream::TCustomZStream(TStream* Source) : FSource(Source), FSourcePosition(Source->Position()) {}

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TCustomZStream(Source), FStartPosition(FSourcePosition)
{
    FZ.next_in = FInput.data();
    FZ.avail_in = 0;
    CheckZResult(InitInflateState(FZ));
}

TZDecompressionStream::~TZDecompressionStream()
{
    inflateEnd(&FZ);
}

int32_t TZDecompressionStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    FZ.next_out = static_cast<Bytef*>(Buffer);
    FZ.avail_out = uInt(Count);
    // Another reader may have moved the source since the last refill.
    if (FSource->Position() != FSourcePosition)
        FSource->SetPosition(FSourcePosition);
    // inflate counts FZ.avail_out down as it writes, and the result is what it wrote; once the
    // stream end has been met, every later Read returns 0.
    while (FZ.avail_out > 0 && FLastResult != Z_STREAM_END) {
        if (FZ.avail_in == 0) {
            const int32_t Got = FSource->Read(FInput.data(), InputBufferSize);
            // A source with no more bytes ends the read short instead of raising.
            if (Got <= 0)
                return Count - int32_t(FZ.avail_out);
            FZ.avail_in = uInt(Got);
            FZ.next_in = FInput.data();
            FSourcePosition = FSource->Position();
            Progress();
        }
        FLastResult = CheckZResult(inflate(&FZ, Z_NO_FLUSH));
        // Without the dictionary inflate would answer the same for ever.
        if (FLastResult == Z_NEED_DICT)
            throw EZDecompressionError(Z_NEED_DICT);
    }
    if (FLastResult == Z_STREAM_END && FZ.avail_in > 0) {
        // Example: a 64 KB refill of which inflate used all but 100 bytes moves the source back
        // 100 bytes, onto the first byte after the trailer.
        FSourcePosition -= FZ.avail_in;
        FSource->SetPosition(FSourcePosition);
        FZ.avail_in = 0;
    }
    return Count - int32_t(FZ.avail_out);
}

int32_t TZDecompressionStream::Write(const void*, int32_t)
{
    throw EZDecompressionError::InvalidOperation();
}

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int64_t Delivered = int64_t(FZ.total_out);
    // Offset 0 from the beginning restarts; a forward move from the current point, or a move from
    // the beginning to a place past what was delivered, inflates and drops the difference
    // (total_out 500, Seek(800, soBeginning) drops 300); a move to the end drops all that is left.
    if (Offset == 0 && Origin == soBeginning)
        Restart();
    else if (Origin == soCurrent && Offset >= 0)
        Discard(Offset);
    else if (Origin == soBeginning && Offset > Delivered)
        Discard(Offset - Delivered);
    else if (Origin == soEnd && Offset == 0)
        DiscardToEnd();
    else
        throw EZDecompressionError::InvalidOperation();
    return int64_t(FZ.total_out);
}

int64_t TZDecompressionStream::Size()
{
    const int64_t Here = int64_t(FZ.total_out);
    const int64_t End = Seek(0, soEnd);
    Restart();
    Discard(Here);
    return End;
}

void TZDecompressionStream::Restart()
{
    CheckZResult(inflateReset(&FZ));
    FLastResult = Z_OK;
    FZ.next_in = FInput.data();
    FZ.avail_in = 0;
    FSourcePosition = FStartPosition;
    FSource->SetPosition(FSourcePosition);
}

void TZDecompressionStream::Discard(int64_t Count)
{
    // Goes through ReadBuffer in 8 KB pieces, so the scratch buffer has a fixed size on the stack
    // whatever Count is.
    std::array<uint8_t, DiscardChunk> Scratch;
    while (Count > 0) {
        const int32_t Chunk = int32_t(std::min<int64_t>(Count, DiscardChunk));
        ReadBuffer(Scratch.data(), Chunk);
        Count -= Chunk;
    }
}

void TZDecompressionStream::DiscardToEnd()
{
    std::array<uint8_t, DiscardChunk> Scratch;
    // Stops when Read returns 0: at the stream end or when the source runs dry.
    while (Read(Scratch.data(), DiscardChunk) > 0) {
    }
}
