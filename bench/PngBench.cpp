// Figures of the PNG codec beside Windows' own imaging codecs (WIC) in the same run:
// decoding 256², 1024² and 4096² images (RGB, RGBA, 8-bit palette, 16-bit grey; plain and
// Adam7; one IDAT chunk and 8 KB chunks) from memory, in MB/s of image samples and peak
// memory above the start; encoding them at level 7 with {Sub} and with all five filters
// (MB/s, size) beside WIC's encoder; drawing 16 x 16 and 32 x 32 alpha glyphs beside
// AlphaBlend; setting pixels through the image canvas of a 2048² RGB image whose pixels
// all look like its key colour, beside the same image without a key.
#include <initguid.h>
#include <psapi.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "BenchSupport.h"
#include "Components/png/PngPicture.h"
#include "Components/png/core/PngImageData.h"
#include "ImageBench.h"
#include "platform/Application.h"
#include "platform/core/Streams.h"

namespace {
using namespace bench;

// ColorType and Depth go into the IHDR chunk as written; Channels counts samples per pixel and
// sizes the rows and the MB/s figures.
struct TKind {
    const char* Name;
    uint8_t ColorType;
    uint8_t Depth;
    int Channels;
};
constexpr TKind Kinds[] = {{"RGB", 2, 8, 3}, {"RGBA", 6, 8, 4}, {"palette", 3, 8, 1}, {"grey16", 0, 16, 1}};

// Sample C of pixel (X, Y): smooth gradients with a little noise, as photographs and
// rendered pictures have.
uint16_t SampleAt(uint32_t X, uint32_t Y, int C, uint32_t Side, uint32_t& Noise)
{
    // A linear congruential step; its bits 16 to 25 are added below as noise of 0 to 1023.
    Noise = Noise * 1103515245 + 12345;
    // Channel C weighs X by C + 1 and Y by 3 − C % 3, each scaled to 0–65535 across the side; for
    // C 0, X 128, Y 0 and Side 256 this gives 32767 / 3 = 10922. The largest product, 4095 × 4 ×
    // 65535, stays below 2³².
    const uint32_t Base = (X * (C + 1) * 65535 / Side + Y * (3 - C % 3) * 65535 / Side) / 3;
    return uint16_t(std::min<uint32_t>(Base + (Noise >> 16 & 0x3FF), 65535));
}

// A PNG file of the kind, Side x Side, its image data deflated at level 6 with filter Sub
// and written in one IDAT chunk or in chunks of Split bytes.
TBytes MakeFile(const TKind& Kind, uint32_t Side, bool Adam7, size_t Split)
{
    uint32_t Noise = 7;
    // Bytes per pixel, used as the distance the Sub filter looks back: 3 for RGB, 4 for RGBA, 1
    // for palette, 2 for grey16.
    const size_t PixelBytes = size_t(Kind.Channels) * Kind.Depth / 8;
    TBytes Raw;
    Raw.reserve(size_t(Side) * Side * PixelBytes + Side * 2);
    // A single pass starting at 0 and stepping by 1 covers every pixel, so the same loop writes
    // both plain and interlaced data.
    const TAdam7Pass Plain[1] = {{0, 0, 1, 1}};
    const std::span<const TAdam7Pass> Passes = Adam7 ? std::span<const TAdam7Pass>(Adam7Passes) : Plain;
    TBytes Row;
    for (const TAdam7Pass& Pass : Passes) {
        for (uint32_t Y = Pass.Row0; Y < Side; Y += Pass.RowStep) {
            Row.clear();
            for (uint32_t X = Pass.Column0; X < Side; X += Pass.ColumnStep)
                for (int C = 0; C < Kind.Channels; ++C) {
                    const uint16_t S = SampleAt(X, Y, C, Side, Noise);
                    if (Kind.Depth == 16)
                        Row.push_back(uint8_t(S >> 8));
                    // For the palette kind the sample is shifted by 10, giving indices 0 to 63,
                    // all within the 64 entries written to PLTE.
                    Row.push_back(uint8_t(Kind.ColorType == 3 ? S >> 10 : S >> 8));
                }
            // Every scanline, including each row of each Adam7 pass, starts with its filter type
            // byte: 1 selects Sub.
            Raw.push_back(1);
            for (size_t I = 0; I < Row.size(); ++I)
                Raw.push_back(uint8_t(Row[I] - (I >= PixelBytes ? Row[I - PixelBytes] : 0)));
        }
    }
    // compressBound gives the worst-case size; after compression the buffer is cut to the size
    // compress2 reports.
    uLongf Size = compressBound(uLong(Raw.size()));
    TBytes Data(Size);
    compress2(Data.data(), &Size, Raw.data(), uLong(Raw.size()), 6);
    Data.resize(Size);

    TBytes File = {137, 80, 78, 71, 13, 10, 26, 10};
    TBytes Header;
    PutBE32(Header, Side);
    PutBE32(Header, Side);
    // After width and height come bit depth, colour type, compression 0, filter 0, and interlace 1
    // for Adam7 or 0 for plain.
    Header.insert(Header.end(), {Kind.Depth, Kind.ColorType, 0, 0, uint8_t(Adam7 ? 1 : 0)});
    AddChunk(File, "IHDR", Header.data(), Header.size());
    if (Kind.ColorType == 3) {
        TBytes Palette;
        for (int I = 0; I < 64; ++I)
            Palette.insert(Palette.end(), {uint8_t(I * 4), uint8_t(255 - I * 4), uint8_t(I * 2)});
        AddChunk(File, "PLTE", Palette.data(), Palette.size());
    }
    // A Split of 0 puts all the data in one chunk; 20,000 bytes with Split 8192 give chunks of
    // 8192, 8192 and 3616.
    const size_t Step = Split ? Split : Data.size();
    for (size_t At = 0; At < Data.size(); At += Step)
        AddChunk(File, "IDAT", Data.data() + At, std::min(Step, Data.size() - At));
    AddChunk(File, "IEND", nullptr, 0);
    return File;
}

struct TRun {
    // Starting at 1e9 means the first repeat's time always replaces it in the min below.
    double Seconds = 1e9;
    double PeakMb = 0;
};

int RepeatsFor(uint32_t Side)
{
    // 30 repeats for 256², 8 for 1024² and 3 for 4096², so the large images do not dominate the
    // run.
    return Side <= 256 ? 30 : Side <= 1024 ? 8 : 3;
}

// The best time of the repeats; the peak memory of the first.
template <class F>
TRun Measure(int Repeats, F&& Once)
{
    TRun Run;
    for (int I = 0; I < Repeats; ++I) {
        // A fresh TPeakMemory is made before the clock starts on each repeat, and Once calls Note
        // on it after its work.
        TPeakMemory Peak;
        const auto Start = TBenchClock::now();
        Once(Peak);
        Run.Seconds = std::min(Run.Seconds, SecondsSince(Start));
        if (I == 0)
            Run.PeakMb = Peak.Megabytes();
    }
    return Run;
}

void LoadOurs(TPngPicture& Picture, TMemoryStream& Stream)
{
    // Every repeat reads the same stream, so it is rewound before each load.
    Stream.SetPosition(0);
    Picture.LoadFromStream(&Stream);
}

// Set in main before any benchmark runs; both decoding and EncodeWithWic use it.
IWICImagingFactory* Wic = nullptr;

double SampleMegabytes(const TKind& Kind, uint32_t Side)
{
    // Sample bytes in MB: 1024² RGBA is 1024 × 1024 × 4 × 8 / 8 / 2²⁰ = 4.0.
    return double(Side) * Side * Kind.Channels * Kind.Depth / 8 / (1 << 20);
}

void BenchDecoding()
{
    std::printf("Decoding from memory (MB/s of image samples; peak MB above the start; time ratio to WIC)\n");
    std::printf("  %-8s %5s %-6s %-6s %9s | %9s %8s | %9s %8s | %6s\n", "kind", "side", "order", "IDAT", "file KB",
                "ours MB/s", "peak MB", "WIC MB/s", "peak MB", "ratio");
    for (const uint32_t Side : {256u, 1024u, 4096u})
        for (const TKind& Kind : Kinds)
            for (const bool Adam7 : {false, true})
                for (const size_t Split : {size_t(0), size_t(8192)}) {
                    const TBytes File = MakeFile(Kind, Side, Adam7, Split);
                    // The file and its stream are built once, outside both timed lambdas.
                    const std::unique_ptr<TMemoryStream> Stream = StreamOf(File);
                    const TRun Ours = Measure(RepeatsFor(Side), [&](TPeakMemory& Peak) {
                        TPngPicture Picture;
                        LoadOurs(Picture, *Stream);
                        Peak.Note();
                    });
                    bool WicDecodes = true;
                    const TRun Theirs = Measure(RepeatsFor(Side), [&](TPeakMemory& Peak) {
                        std::vector<uint32_t> Pixels;
                        // DecodeWithWic is called first, so every repeat still decodes after one
                        // has failed, while a single failure keeps WicDecodes false.
                        WicDecodes = DecodeWithWic(Wic, File, Pixels) && WicDecodes;
                        Peak.Note();
                    });
                    const double Mb = SampleMegabytes(Kind, Side);
                    std::printf("  %-8s %5u %-6s %-6s %9.1f | %9.1f %8.1f | ", Kind.Name, Side,
                                Adam7 ? "Adam7" : "plain", Split ? "8 KB" : "one", File.size() / 1024.0,
                                Mb / Ours.Seconds, Ours.PeakMb);
                    // The ratio is our time over WIC's, so above 1 means slower: 0.02 s against
                    // 0.01 s prints 2.00.
                    if (WicDecodes)
                        std::printf("%9.1f %8.1f | %6.2f\n", Mb / Theirs.Seconds, Theirs.PeakMb,
                                    Ours.Seconds / Theirs.Seconds);
                    else
                        std::printf("%9s %8s | %6s\n", "n/a", "n/a", "n/a");
                }
}

// The decoded image's pixels, top row first, in the form WIC's encoder takes for the kind.
struct TWicSource {
    WICPixelFormatGUID Format;
    // Bytes per row handed to WritePixels.
    UINT Stride = 0;
    TBytes Bytes;
    std::vector<WICColor> Palette;
};

TWicSource WicSourceOf(TPngImage& Image, const TKind& Kind)
{
    TChunkIHDR* H = Image.HeaderChunk();
    const uint32_t W = H->Width();
    TWicSource S;
    // For example, 256-wide RGB gives 768 and grey16 gives 512, since grey16 has one channel of
    // two bytes.
    S.Stride = W * (Kind.Channels * Kind.Depth / 8);
    // Any colour type not listed, here only grey (0), falls to 16bppGray.
    S.Format = Kind.ColorType == 2   ? GUID_WICPixelFormat24bppBGR
               : Kind.ColorType == 6 ? GUID_WICPixelFormat32bppBGRA
               : Kind.ColorType == 3 ? GUID_WICPixelFormat8bppIndexed
                                     : GUID_WICPixelFormat16bppGray;
    for (uint32_t Y = 0; Y < H->Height(); ++Y) {
        const uint8_t* Row = H->PixelRow(Y);
        for (uint32_t X = 0; X < W; ++X) {
            switch (Kind.ColorType) {
            // The three bytes per pixel are copied in the order PixelRow holds them.
            case 2: S.Bytes.insert(S.Bytes.end(), Row + 3 * X, Row + 3 * X + 3); break;
            case 6:
                S.Bytes.insert(S.Bytes.end(), Row + 3 * X, Row + 3 * X + 3);
                // Alpha lives in its own row and is appended as each pixel's fourth byte.
                S.Bytes.push_back(H->AlphaRow(Y)[X]);
                break;
            case 3: S.Bytes.push_back(Row[X]); break;
            default:
                // 16-bit grey in WIC is little-endian.
                S.Bytes.push_back(H->LowByteRow(Y)[X]);
                S.Bytes.push_back(Row[X]);
                break;
            }
        }
    }
    if (Kind.ColorType == 3)
        for (uint32_t I = 0; I < H->DibInfo().ColorsUsed; ++I)
            S.Palette.push_back(0xFF000000 | H->DibInfo().Colors[I]);
    return S;
}

// WIC encodes the pixels as PNG into memory; answers the size, 0 when it cannot.
size_t EncodeWithWic(const TWicSource& Source, uint32_t Side)
{
    IStream* Memory = nullptr;
    IWICBitmapEncoder* Encoder = nullptr;
    IWICBitmapFrameEncode* Frame = nullptr;
    IWICPalette* Palette = nullptr;
    WICPixelFormatGUID Format = Source.Format;
    // The && chain stops at the first failing call; every pointer starts null, so the loop below
    // releases exactly what was created.
    bool Done = SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &Memory)) &&
                SUCCEEDED(Wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &Encoder)) &&
                SUCCEEDED(Encoder->Initialize(Memory, WICBitmapEncoderNoCache)) &&
                SUCCEEDED(Encoder->CreateNewFrame(&Frame, nullptr)) && SUCCEEDED(Frame->Initialize(nullptr)) &&
                SUCCEEDED(Frame->SetSize(Side, Side)) && SUCCEEDED(Frame->SetPixelFormat(&Format)) &&
                IsEqualGUID(Format, Source.Format);
    // Only the palette kind fills Palette, so the other kinds skip this step.
    if (Done && !Source.Palette.empty())
        Done = SUCCEEDED(Wic->CreatePalette(&Palette)) &&
               SUCCEEDED(Palette->InitializeCustom(const_cast<WICColor*>(Source.Palette.data()),
                                                   UINT(Source.Palette.size()))) &&
               SUCCEEDED(Frame->SetPalette(Palette));
    Done = Done &&
           SUCCEEDED(Frame->WritePixels(Side, Source.Stride, UINT(Source.Bytes.size()),
                                        const_cast<BYTE*>(Source.Bytes.data()))) &&
           SUCCEEDED(Frame->Commit()) && SUCCEEDED(Encoder->Commit());
    STATSTG Stat{};
    // The HGLOBAL stream holds only the encoded file, so its size is the PNG's size.
    if (Done)
        Done = SUCCEEDED(Memory->Stat(&Stat, STATFLAG_NONAME));
    // Objects are released in reverse order of creation, skipping any never made; the stream frees
    // its memory on release because TRUE was passed when it was created.
    for (IUnknown* Object : {static_cast<IUnknown*>(Palette), static_cast<IUnknown*>(Frame),
                             static_cast<IUnknown*>(Encoder), static_cast<IUnknown*>(Memory)})
        if (Object)
            Object->Release();
    // 0 means some step failed; BenchEncoding prints n/a for it.
    return Done ? size_t(Stat.cbSize.QuadPart) : 0;
}

void BenchEncoding()
{
    std::printf("\nEncoding at level 7 (MB/s of image samples; size in KB)\n");
    std::printf("  %-8s %5s | %9s %9s | %9s %9s | %9s %9s\n", "kind", "side", "Sub MB/s", "KB", "all MB/s", "KB",
                "WIC MB/s", "KB");
    const TPngFilters All{pfNone, pfSub, pfUp, pfAverage, pfPaeth};
    for (const uint32_t Side : {256u, 1024u, 4096u})
        for (const TKind& Kind : Kinds) {
            TPngPicture Picture;
            // Encoding starts from a decoded plain image with one IDAT, so every kind is encoded
            // from the same pixels.
            LoadOurs(Picture, *StreamOf(MakeFile(Kind, Side, false, 0)));
            TPngImage& Image = Picture.Image();
            // Deflating at level 7 takes seconds for the largest images: those are timed once.
            const int EncodeRepeats = Side < 4096 ? RepeatsFor(Side) : 1;
            double Seconds[2];
            size_t Sizes[2];
            int At = 0;
            // At selects the slot: 0 for Sub alone and 1 for all five filters, matching the two
            // column groups printed.
            for (const TPngFilters Filters : {TPngFilters{pfSub}, All}) {
                Image.FilterSet = Filters;
                const TRun Run = Measure(EncodeRepeats, [&](TPeakMemory&) {
                    TMemoryStream Out;
                    Image.SaveToStream(&Out);
                    // Each repeat writes the same size, so the last write holds the figure.
                    Sizes[At] = size_t(Out.Size());
                });
                Seconds[At++] = Run.Seconds;
            }
            // The WIC source is built after our encoding and outside its timing.
            const TWicSource Source = WicSourceOf(Image, Kind);
            size_t WicSize = 0;
            const TRun Theirs = Measure(EncodeRepeats, [&](TPeakMemory&) { WicSize = EncodeWithWic(Source, Side); });
            const double Mb = SampleMegabytes(Kind, Side);
            std::printf("  %-8s %5u | %9.1f %9.1f | %9.1f %9.1f | ", Kind.Name, Side, Mb / Seconds[0],
                        Sizes[0] / 1024.0, Mb / Seconds[1], Sizes[1] / 1024.0);
            if (WicSize)
                std::printf("%9.1f %9.1f\n", Mb / Theirs.Seconds, WicSize / 1024.0);
            else
                std::printf("%9s %9s\n", "n/a", "n/a");
        }
}

// An RGBA glyph of Side x Side: a disc with a soft edge.
TBytes GlyphFile(uint32_t Side)
{
    TBytes Raw;
    for (uint32_t Y = 0; Y < Side; ++Y) {
        // Filter byte 0 (None) starts each row; then come four bytes per pixel.
        Raw.push_back(0);
        for (uint32_t X = 0; X < Side; ++X) {
            // DX and DY are twice the distance from the centre, so Inside is positive within the
            // disc; for Side 16 the centre gives 256 × 255 / 64, clamped to 255, and alpha fades
            // to 0 over the last 64 units of Inside.
            const int DX = int(2 * X) - int(Side), DY = int(2 * Y) - int(Side);
            const int Inside = int(Side * Side) - (DX * DX + DY * DY);
            // The colour bytes stay within a byte for sides up to 32: 40 + 6 × 31 is 226.
            Raw.insert(Raw.end(), {uint8_t(40 + 6 * X), uint8_t(90 + 4 * Y), 200,
                                   uint8_t(std::clamp(Inside * 255 / int(Side * 4), 0, 255))});
        }
    }
    uLongf Size = compressBound(uLong(Raw.size()));
    TBytes Data(Size);
    compress2(Data.data(), &Size, Raw.data(), uLong(Raw.size()), 6);
    TBytes File = {137, 80, 78, 71, 13, 10, 26, 10};
    TBytes Header;
    PutBE32(Header, Side);
    PutBE32(Header, Side);
    // 8-bit RGBA (colour type 6), not interlaced.
    Header.insert(Header.end(), {8, 6, 0, 0, 0});
    AddChunk(File, "IHDR", Header.data(), Header.size());
    AddChunk(File, "IDAT", Data.data(), Size);
    AddChunk(File, "IEND", nullptr, 0);
    return File;
}

void BenchDrawing()
{
    std::printf("\nDrawing alpha glyphs onto a 32-bit memory bitmap (microseconds per glyph)\n");
    std::printf("  %-7s | %12s | %12s\n", "glyph", "TPngPicture", "AlphaBlend");
    HDC DC = CreateCompatibleDC(nullptr);
    BITMAPINFO Info{};
    // A negative height makes the 256 × 256 section top-down, and the glyph grid below of 8 × 8
    // cells of 32 pixels covers it.
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), 256, -256, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* Bits = nullptr;
    HBITMAP Target = CreateDIBSection(DC, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ OldTarget = SelectObject(DC, Target);
    TCanvas Canvas;
    Canvas.SetHandle(DC);
    constexpr int Draws = 4000;
    for (const uint32_t Side : {16u, 32u}) {
        TPngPicture Glyph;
        LoadOurs(Glyph, *StreamOf(GlyphFile(Side)));
        auto Start = TBenchClock::now();
        for (int I = 0; I < Draws; ++I) {
            // Column I % 8 and row I / 8 % 8: I = 10 draws at (64, 32), and the 4000 draws cycle
            // over the 64 cells.
            const int X = int(I % 8) * 32, Y = int(I / 8 % 8) * 32;
            Glyph.Draw(&Canvas, TRect(X, Y, X + int(Side), Y + int(Side)));
        }
        // GdiFlush ends GDI's batched work before the clock is read, so queued drawing counts
        // toward the time.
        GdiFlush();
        // Microseconds per glyph: milliseconds × 1000 / 4000 draws.
        const double Ours = MsSince(Start) * 1000 / Draws;

        // The same glyph as a premultiplied 32-bit section, as AlphaBlend takes it.
        HDC GlyphDC = CreateCompatibleDC(nullptr);
        BITMAPINFO GlyphInfo{};
        GlyphInfo.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(Side), -LONG(Side), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* GlyphBits = nullptr;
        HBITMAP GlyphBitmap = CreateDIBSection(GlyphDC, &GlyphInfo, DIB_RGB_COLORS, &GlyphBits, nullptr, 0);
        HGDIOBJ OldGlyph = SelectObject(GlyphDC, GlyphBitmap);
        TChunkIHDR* H = Glyph.Image().HeaderChunk();
        auto* Pixel = static_cast<uint8_t*>(GlyphBits);
        for (uint32_t Y = 0; Y < Side; ++Y)
            for (uint32_t X = 0; X < Side; ++X, Pixel += 4) {
                const uint8_t A = H->AlphaRow(Y)[X];
                for (int C = 0; C < 3; ++C)
                    Pixel[C] = uint8_t(H->PixelRow(Y)[3 * X + C] * A / 255);
                Pixel[3] = A;
            }
        // AC_SRC_ALPHA with constant alpha 255 blends by each pixel's own alpha alone.
        const BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        Start = TBenchClock::now();
        for (int I = 0; I < Draws; ++I) {
            const int X = int(I % 8) * 32, Y = int(I / 8 % 8) * 32;
            AlphaBlend(DC, X, Y, int(Side), int(Side), GlyphDC, 0, 0, int(Side), int(Side), Blend);
        }
        GdiFlush();
        const double Theirs = MsSince(Start) * 1000 / Draws;
        // The old bitmap is selected back before the section is deleted, since GDI does not delete
        // a bitmap still selected into a DC.
        SelectObject(GlyphDC, OldGlyph);
        DeleteObject(GlyphBitmap);
        DeleteDC(GlyphDC);
        std::printf("  %2ux%-4u | %12.2f | %12.2f\n", Side, Side, Ours, Theirs);
    }
    // The canvas lets go of the DC before it is deleted.
    Canvas.SetHandle(nullptr);
    SelectObject(DC, OldTarget);
    DeleteObject(Target);
    DeleteDC(DC);
}
// A Side² RGB file of one level: with Keyed, gamma 1.0 and a white key, under which every
// pixel of level 254 shows the key's colour without being the key (a look-alike).
TBytes FlatRgbFile(uint32_t Side, bool Keyed)
{
    TBytes Raw;
    Raw.reserve((size_t(Side) * 3 + 1) * Side);
    for (uint32_t Y = 0; Y < Side; ++Y) {
        // Each row is filter byte 0 followed by Side × 3 samples of 254.
        Raw.push_back(0);
        Raw.insert(Raw.end(), size_t(Side) * 3, 254);
    }
    uLongf Size = compressBound(uLong(Raw.size()));
    TBytes Data(Size);
    compress2(Data.data(), &Size, Raw.data(), uLong(Raw.size()), 6);
    TBytes File = {137, 80, 78, 71, 13, 10, 26, 10};
    TBytes Header;
    PutBE32(Header, Side);
    PutBE32(Header, Side);
    // 8-bit RGB (colour type 2), not interlaced.
    Header.insert(Header.end(), {8, 2, 0, 0, 0});
    AddChunk(File, "IHDR", Header.data(), Header.size());
    if (Keyed) {
        const uint8_t Gamma[] = {0, 1, 0x86, 0xA0};
        const uint8_t Key[] = {0, 255, 0, 255, 0, 255};
        // Both chunks go before IDAT, as PNG requires these ancillary chunks to come before the
        // image data.
        AddChunk(File, "gAMA", Gamma, sizeof Gamma);
        AddChunk(File, "tRNS", Key, sizeof Key);
    }
    AddChunk(File, "IDAT", Data.data(), Size);
    AddChunk(File, "IEND", nullptr, 0);
    return File;
}

void BenchKeyedCanvas()
{
    std::printf("\nSetting single pixels through the image canvas of a 2048 x 2048 RGB image\n");
    std::printf("  %-30s | %14s | %8s\n", "image", "us per pixel", "ratio");
    constexpr int Sets = 200;
    double Anchor = 0;
    for (const bool Keyed : {false, true}) {
        TPngPicture Picture;
        LoadOurs(Picture, *StreamOf(FlatRgbFile(2048, Keyed)));
        TCanvas* Canvas = Picture.ImageCanvas();
        const auto Start = TBenchClock::now();
        for (int I = 0; I < Sets; ++I)
            Canvas->SetPixels(I * 7 % 2048, I * 13 % 2048, TColor(0x102030));
        GdiFlush();
        const double Each = MsSince(Start) * 1000 / Sets;
        // The unkeyed image runs first, so Anchor is set before the keyed row divides by it; the
        // anchor row prints 1.00.
        if (!Keyed)
            Anchor = Each;
        std::printf("  %-30s | %14.2f | %8.2f\n", Keyed ? "key, every pixel a look-alike" : "no key (anchor)", Each,
                    Each / Anchor);
    }
}
}  // namespace

// With the argument "canvas" only the image canvas figures are taken.
int main(int argc, char** argv)
{
    // argv[1] is only read when an argument was given.
    const bool CanvasOnly = argc > 1 && std::string(argv[1]) == "canvas";
    return RunWithWic([CanvasOnly](IWICImagingFactory* Factory) {
        // The factory is stored before any benchmark that uses Wic runs.
        Wic = Factory;
        if (!CanvasOnly) {
            BenchDecoding();
            BenchEncoding();
            BenchDrawing();
        }
        BenchKeyedCanvas();
    });
}
