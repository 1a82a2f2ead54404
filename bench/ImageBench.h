// What the image benchmarks share: PNG files made in memory, a memory stream over a file,
// the peak private memory of a measured step, and Windows' imaging codecs (WIC) decoding
// the same file as the anchor.
#pragma once

#include <psapi.h>
#include <wincodec.h>
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/core/Streams.h"

namespace bench {

using TBytes = std::vector<uint8_t>;

inline void PutBE32(TBytes& Out, uint32_t V)
{
    for (int S = 24; S >= 0; S -= 8)
        Out.push_back(uint8_t(V >> S));
}

// A PNG chunk: length, type, body and the CRC of type and body.
inline void AddChunk(TBytes& Out, const char* Type, const uint8_t* Body, size_t Size)
{
    PutBE32(Out, uint32_t(Size));
    const size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Body, Body + Size);
    PutBE32(Out, uint32_t(crc32(0, Out.data() + Start, uInt(Size + 4))));
}

// The file in a memory stream, made before any timing, as WIC's stream reads it in place.
inline std::unique_ptr<TMemoryStream> StreamOf(const TBytes& File)
{
    auto Stream = std::make_unique<TMemoryStream>();
    Stream->Write(File.data(), int32_t(File.size()));
    return Stream;
}

inline size_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS Counters{};
    Counters.cb = sizeof(Counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof(Counters));
    return Counters.PagefileUsage;
}

// The largest private memory above the level at the start, sampled every half
// millisecond while it lives and once more by the caller before it frees its result.
class TPeakMemory {
public:
    TPeakMemory() : FBase(PrivateBytes()), FThread([this] { Sample(); }) {}
    ~TPeakMemory() { Stop(); }
    void Note() { FPeak = std::max<size_t>(FPeak, PrivateBytes()); }
    double Megabytes()
    {
        Stop();
        return FPeak > FBase ? double(FPeak - FBase) / (1 << 20) : 0.0;
    }

private:
    void Sample()
    {
        while (!FStop) {
            Note();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }

    size_t FBase;
    std::atomic<size_t> FPeak{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// WIC decodes the file from memory to 32-bit pixels; false when it cannot.
inline bool DecodeWithWic(IWICImagingFactory* Wic, const TBytes& File, std::vector<uint32_t>& Pixels)
{
    IWICStream* Stream = nullptr;
    IWICBitmapDecoder* Decoder = nullptr;
    IWICBitmapFrameDecode* Frame = nullptr;
    IWICBitmapSource* Converted = nullptr;
    UINT Width = 0, Height = 0;
    bool Done = SUCCEEDED(Wic->CreateStream(&Stream)) &&
                SUCCEEDED(Stream->InitializeFromMemory(const_cast<BYTE*>(File.data()), DWORD(File.size()))) &&
                SUCCEEDED(Wic->CreateDecoderFromStream(Stream, nullptr, WICDecodeMetadataCacheOnDemand, &Decoder)) &&
                SUCCEEDED(Decoder->GetFrame(0, &Frame)) &&
                SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, Frame, &Converted)) &&
                SUCCEEDED(Converted->GetSize(&Width, &Height));
    if (Done) {
        Pixels.resize(size_t(Width) * Height);
        Done = SUCCEEDED(
            Converted->CopyPixels(nullptr, Width * 4, UINT(Pixels.size() * 4), reinterpret_cast<BYTE*>(Pixels.data())));
    }
    for (IUnknown* Object : {static_cast<IUnknown*>(Converted), static_cast<IUnknown*>(Frame),
                             static_cast<IUnknown*>(Decoder), static_cast<IUnknown*>(Stream)})
        if (Object)
            Object->Release();
    return Done;
}

// COM and WIC's factory for the run; Factory() is nil (and says so) when WIC is missing.
class TWicSession {
public:
    TWicSession()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&FFactory)))) {
            FFactory = nullptr;
            std::printf("WIC is not available\n");
        }
    }
    ~TWicSession()
    {
        std::fflush(stdout);
        if (FFactory)
            FFactory->Release();
        CoUninitialize();
    }
    TWicSession(const TWicSession&) = delete;
    TWicSession& operator=(const TWicSession&) = delete;
    IWICImagingFactory* Factory() const { return FFactory; }

private:
    IWICImagingFactory* FFactory = nullptr;
};

// The whole of an image benchmark's run: the application made, Body called with WIC's
// factory, everything freed again. 1 when WIC is missing.
template <class TBody>
int RunWithWic(TBody Body)
{
    CreateApplication();
    int Result = 1;
    {
        TWicSession Session;
        if (IWICImagingFactory* Factory = Session.Factory()) {
            Body(Factory);
            Result = 0;
        }
    }
    DestroyApplication();
    return Result;
}

}  // namespace bench
