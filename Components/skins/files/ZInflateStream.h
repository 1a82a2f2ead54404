// A read-only stream that inflates zlib data (header, deflate data, Adler-32 trailer) read
// from another stream, and the errors of that inflation. The packed skin reader reads
// every item through it; the skin PNG decoder starts its own inflate state with
// InitInflateState and turns results into errors with CheckZResult.
//
//   TZDecompressionStream Unpacked(Packed);        // Packed stands at the zlib header
//   Unpacked.ReadBuffer(Bytes, Count);             // afterwards Packed stands right after
//                                                  // the trailer once the end was read
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Events.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

class EZLibError : public Exception {
public:
    EZLibError(std::string Message, int ZlibResult) : Exception(std::move(Message)), FZlibResult(ZlibResult) {}
    int ZlibResult() const { return FZlibResult; }

private:
    int FZlibResult;
};

// Made from a zlib result its message is zlib's name of the code ("data error" for -3).
class EZDecompressionError : public EZLibError {
public:
    explicit EZDecompressionError(int ZlibResult);
    // A misuse of the stream (writing, moving backwards): "Invalid ZStream operation!".
    static EZDecompressionError InvalidOperation();

private:
    EZDecompressionError(std::string Message, int ZlibResult) : EZLibError(std::move(Message), ZlibResult) {}
};

// Starts State (zero-filled by the caller) for a zlib stream with the default window.
int InitInflateState(z_stream& State);
// Code when it is 0 or above; raises EZDecompressionError for a negative one.
int CheckZResult(int Code);

class TCustomZStream : public TStream {
    TARN_CLASS(TCustomZStream, TStream)
public:
    // Called after every refill of the input buffer from the source.
    TNotifyEvent OnProgress;

protected:
    // Source is not owned; reading starts at its present position.
    explicit TCustomZStream(TStream* Source);
    void Progress() { Fire(OnProgress, this); }

    static constexpr int32_t InputBufferSize = 65536;

    TStream* FSource;
    int64_t FSourcePosition;
    // Zero-filled: zlib then takes its memory through its own allocation routines.
    z_stream FZ{};
    std::array<uint8_t, InputBufferSize> FInput{};
};

// Reads and forward moves only. Moving to 0 from the beginning starts the inflation again
// where the compressed data began, not at the source's position 0, which for an item
// inside a packed skin holds bytes that are not its own; Size inflates to the end and
// comes back to the position it was asked at, where a move back would be refused.
class TZDecompressionStream : public TCustomZStream {
    TARN_CLASS(TZDecompressionStream, TCustomZStream)
public:
    explicit TZDecompressionStream(TStream* Source);
    ~TZDecompressionStream() override;

    // At the end of the compressed data the input read beyond it goes back to the source,
    // which then stands at the first byte after the trailer. A source that ends early
    // gives a short read.
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;
    // The trailer of the compressed data has been read.
    bool AtStreamEnd() const { return FLastResult == Z_STREAM_END; }

private:
    void Restart();
    void Discard(int64_t Count);
    void DiscardToEnd();

    int64_t FStartPosition;
    int FLastResult = Z_OK;
};
