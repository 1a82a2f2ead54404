// Figures of the skin file readers beside Windows' own imaging codecs (WIC) in the same
// run: decoding a 2048 x 2048 RGBA PNG (plain and Adam7) with the skin PNG reader and a
// 2048 x 2048 JPEG with the JPEG picture, in ms (best of three) and peak memory above the
// start; then loading a skin of about 5 MB (a master bitmap, JPEG textures and a long
// description) as a packed file and as a folder: time and peak memory.
#include <initguid.h>
#include <psapi.h>
#include <wincodec.h>
#include <windows.h>

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skPNG.h"
#include "ImageBench.h"
#include "platform/Application.h"
#include "platform/Jpeg.h"
#include "platform/core/Streams.h"

namespace {
using namespace bench;
constexpr uint32_t Side = 2048;

TBytes Deflated(const TBytes& Raw, int Level)
{
    uLongf Size = compressBound(uLong(Raw.size()));
    TBytes Data(Size);
    // compressBound gives the worst-case size, so the call has room; the buffer is then cut to the
    // size compress2 reports.
    compress2(Data.data(), &Size, Raw.data(), uLong(Raw.size()), Level);
    Data.resize(Size);
    return Data;
}

// Channel C of pixel (X, Y): gradients with a little noise, as rendered pictures have.
uint8_t SampleAt(uint32_t X, uint32_t Y, int C, uint32_t& Noise)
{
    // Noise is shared state advanced on every call, so the samples depend on the order of calls.
    // Bits 16 to 18 add 0 to 7 to the base.
    Noise = Noise * 1103515245 + 12345;
    // For X = 1024, Y = 0, C = 0 the base is (127 + 0) / 3 = 42. Near the far corner with C = 2 it
    // passes 255, hence the clamp.
    const uint32_t Base = (X * (C + 1) * 255 / Side + Y * (3 - C % 3) * 255 / Side) / 3;
    return uint8_t(std::min<uint32_t>(Base + (Noise >> 16 & 7), 255));
}

// A Side x Side RGBA PNG, filter Sub, its data in one IDAT chunk; Adam7 when asked.
TBytes PngFile(bool Adam7)
{
    // Each row is one Adam7 pass, given as first row, first column, row step and column step. The
    // plain image is a single pass with steps of 1.
    constexpr uint32_t Passes[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                       {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    constexpr uint32_t Plain[1][4] = {{0, 0, 1, 1}};
    uint32_t Noise = 7;
    TBytes Raw;
    TBytes Row;
    for (int P = 0; P < (Adam7 ? 7 : 1); ++P) {
        const uint32_t* Pass = Adam7 ? Passes[P] : Plain[0];
        for (uint32_t Y = Pass[0]; Y < Side; Y += Pass[2]) {
            Row.clear();
            for (uint32_t X = Pass[1]; X < Side; X += Pass[3])
                for (int C = 0; C < 4; ++C)
                    Row.push_back(C == 3 ? uint8_t(128 + X % 128) : SampleAt(X, Y, C, Noise));
            // Filter byte 1 (Sub) opens each row. Each byte is then stored as its difference to
            // the same channel of the previous pixel, four bytes back; the first pixel is kept as
            // is.
            Raw.push_back(1);
            for (size_t I = 0; I < Row.size(); ++I)
                Raw.push_back(uint8_t(Row[I] - (I >= 4 ? Row[I - 4] : 0)));
        }
    }
    const TBytes Data = Deflated(Raw, 6);
    TBytes File = {137, 80, 78, 71, 13, 10, 26, 10};
    TBytes Header;
    PutBE32(Header, Side);
    PutBE32(Header, Side);
    // The last header byte is the interlace method: 1 for Adam7 and 0 otherwise.
    Header.insert(Header.end(), {8, 6, 0, 0, uint8_t(Adam7 ? 1 : 0)});
    AddChunk(File, "IHDR", Header.data(), Header.size());
    AddChunk(File, "IDAT", Data.data(), Data.size());
    AddChunk(File, "IEND", nullptr, 0);
    return File;
}

TBytes JpegFile(uint32_t Width, uint32_t Height)
{
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    unsigned char* Out = nullptr;
    unsigned long Size = 0;
    // libjpeg allocates the output buffer itself and reports it through Out and Size; it is freed
    // with free once copied.
    jpeg_mem_dest(&Info, &Out, &Size);
    Info.image_width = Width;
    Info.image_height = Height;
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 90, TRUE);
    jpeg_start_compress(&Info, TRUE);
    uint32_t Noise = 11;
    TBytes Row(size_t(Width) * 3);
    for (uint32_t Y = 0; Y < Height; ++Y) {
        for (uint32_t X = 0; X < Width; ++X)
            for (int C = 0; C < 3; ++C)
                Row[size_t(X) * 3 + size_t(C)] = SampleAt(X % Side, Y % Side, C, Noise);
        JSAMPROW Line = Row.data();
        jpeg_write_scanlines(&Info, &Line, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    TBytes File(Out, Out + Size);
    std::free(Out);
    return File;
}

struct TRun {
    // Ms starts huge so the first timed run always becomes the minimum. Done starts true so only a
    // failing run can clear it.
    double Ms = 1e12;
    double PeakMb = 0;
    bool Done = true;
};

// The best time of three; the peak memory of the first. Once answers false when it fails.
template <class F>
TRun Measure(F&& Once)
{
    TRun Run;
    for (int I = 0; I < 3; ++I) {
        TPeakMemory Peak;
        const auto Start = TBenchClock::now();
        // Once is called before the &&, so every run happens even after a failure.
        Run.Done = Once(Peak) && Run.Done;
        Run.Ms = std::min(Run.Ms, MsSince(Start));
        if (I == 0)
            Run.PeakMb = Peak.Megabytes();
    }
    return Run;
}

// Set by main from the factory RunWithWic hands over, before any benchmark runs.
IWICImagingFactory* Wic = nullptr;

void PrintRun(const TRun& Run)
{
    if (Run.Done)
        std::printf("%9.1f %8.1f", Run.Ms, Run.PeakMb);
    else
        std::printf("%9s %8s", "n/a", "n/a");
}

template <class TPicture>
void BenchDecoder(const char* Name, const TBytes& File)
{
    // One stream serves every run of the skin reader; it is rewound before each load.
    const std::unique_ptr<TMemoryStream> Stream = StreamOf(File);
    const TRun Ours = Measure([&](TPeakMemory& Peak) {
        std::unique_ptr<TPicture, TObjectDeleter> Picture(New<TPicture>());
        Stream->SetPosition(0);
        Picture->LoadFromStream(Stream.get());
        Peak.Note();
        // A run counts as done only when the decoded width is Side.
        return Picture->Width() == int(Side);
    });
    const TRun Theirs = Measure([&](TPeakMemory& Peak) {
        std::vector<uint32_t> Pixels;
        const bool Done = DecodeWithWic(Wic, File, Pixels);
        Peak.Note();
        return Done;
    });
    std::printf("  %-14s %8.1f | ", Name, File.size() / 1024.0);
    PrintRun(Ours);
    std::printf(" | ");
    PrintRun(Theirs);
    if (Ours.Done && Theirs.Done)
        std::printf(" | %6.2f\n", Ours.Ms / Theirs.Ms);
    else
        std::printf(" | %6s\n", "n/a");
}

void BenchDecoding()
{
    std::printf("Decoding %u x %u from memory (ms, best of 3; peak MB above the start; time ratio to WIC)\n", Side,
                Side);
    std::printf("  %-14s %8s | %9s %8s | %9s %8s | %6s\n", "file", "KB", "ours ms", "peak MB", "WIC ms", "peak MB",
                "ratio");
    BenchDecoder<TSkinPngGraphic>("PNG RGBA", PngFile(false));
    BenchDecoder<TSkinPngGraphic>("PNG RGBA Adam7", PngFile(true));
    BenchDecoder<TJPEGImage>("JPEG", JpegFile(Side, Side));
}

// A 24-bit bottom-up BMP file of gradients with noise.
TBytes BmpFile(int Width, int Height)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
    const int Stride = (Width * 3 + 3) & ~3;
    const uint32_t Bits = uint32_t(Stride) * uint32_t(Height);
    TBytes File(54 + Bits);
    auto Put32 = [&](size_t At, uint32_t V) {
        for (int I = 0; I < 4; ++I)
            File[At + size_t(I)] = uint8_t(V >> (8 * I));
    };
    // These are the fixed fields of the 14-byte file header and the 40-byte info header, written
    // little-endian, which is why the pixels start at 54.
    File[0] = 'B';
    File[1] = 'M';
    Put32(2, uint32_t(File.size()));
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, uint32_t(Width));
    Put32(22, uint32_t(Height));
    File[26] = 1;
    File[28] = 24;
    Put32(34, Bits);
    uint32_t Noise = 3;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            for (int C = 0; C < 3; ++C)
                File[54 + size_t(Y) * size_t(Stride) + size_t(X) * 3 + size_t(C)] =
                    SampleAt(uint32_t(X), uint32_t(Y), C, Noise);
    return File;
}

using TItems = std::vector<std::pair<std::string, TBytes>>;

// A skin of about 5 MB: a 1280 x 1280 master bitmap cut into 300 sections of four
// images each, two JPEG textures and the description.
TItems BigSkin()
{
    std::string Options = "[GLOBALINFO]\r\nVERSION=7\r\nMASTERBITMAP=Master.bmp\r\nCOLOR=12632256\r\n";
    for (int S = 0; S < 300; ++S) {
        // Sections sit 30 to a row, 40 pixels apart, with rows 120 apart. Section 31 starts at
        // (40, 120), and the last, 299, ends at (1196, 1188), inside the 1280 master.
        const int Left = (S % 30) * 40;
        const int Top = (S / 30) * 120;
        char Section[512];
        std::snprintf(Section, sizeof Section,
                      "\r\n[SECTION%d]\r\nPARENTCLASS=SECTION%d\r\nCOLOR=%d\r\nFONTCOLOR=255\r\n"
                      "BORDERSMASK=^%04d,%04d,%04d,%04d,0004,0004,0004,0004,3,1,1,0\r\n"
                      "GLYPH=@%04d,%04d,%04d,%04d,3,0\r\nPATTERN=~%04d,%04d,%04d,%04d,01\r\n"
                      "FRAME=Item#(%d,%d,%d,%d)(3,0,2)\r\nTEXTURE=%s\r\n",
                      S, S / 2, S * 4099 % 0xFFFFFF, Left, Top, Left + 36, Top + 48, Left, Top + 48, Left + 36,
                      Top + 60, Left, Top + 60, Left + 12, Top + 72, Left, Top + 72, Left + 36, Top + 108,
                      S % 2 ? "Wide.jpg" : "Tall.jpg");
        Options += Section;
    }
    return {{"Options.dat", TBytes(Options.begin(), Options.end())},
            {"Master.bmp", BmpFile(1280, 1280)},
            {"Wide.jpg", JpegFile(600, 300)},
            {"Tall.jpg", JpegFile(300, 600)}};
}

// The packed form: "SKzf", the item count, then per item its name, size and zlib data.
TBytes Packed(const TItems& Items)
{
    // Lengths are written little-endian. For each item, only the uncompressed size precedes its
    // zlib data, so a reader finds where the data ends from the zlib stream itself.
    TBytes Out{'S', 'K', 'z', 'f'};
    auto Put32 = [&](uint32_t Value) {
        for (int I = 0; I < 4; ++I)
            Out.push_back(uint8_t(Value >> (8 * I)));
    };
    Put32(uint32_t(Items.size()));
    for (const auto& [Name, Data] : Items) {
        Put32(uint32_t(Name.size()));
        Out.insert(Out.end(), Name.begin(), Name.end());
        Put32(uint32_t(Data.size()));
        const TBytes Compressed = Deflated(Data, 9);
        Out.insert(Out.end(), Compressed.begin(), Compressed.end());
    }
    return Out;
}

// Writes nothing if the file cannot be opened.
void WriteFile(const std::string& Name, const TBytes& Bytes)
{
    if (FILE* File = std::fopen(Name.c_str(), "wb")) {
        std::fwrite(Bytes.data(), 1, Bytes.size(), File);
        std::fclose(File);
    }
}

void BenchSkinLoading()
{
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    // The process id keeps concurrent runs in separate folders.
    const std::string Root = std::string(Temp) + "tarn-skinbench-" + std::to_string(GetCurrentProcessId()) + "\\";
    const std::string Folder = Root + "Big\\";
    CreateDirectoryA(Root.c_str(), nullptr);
    CreateDirectoryA(Folder.c_str(), nullptr);
    const TItems Items = BigSkin();
    size_t FolderBytes = 0;
    for (const auto& [Name, Data] : Items) {
        WriteFile(Folder + Name, Data);
        FolderBytes += Data.size();
    }
    const TBytes Pack = Packed(Items);
    // The packed file and the Big folder share Root, which becomes the skin directory; the skin
    // name chooses between them.
    WriteFile(Root + "BigPacked.skz", Pack);

    std::printf("\nLoading a skin of %.1f MB (ms, best of 3; peak MB above the start)\n", FolderBytes / 1048576.0);
    std::printf("  %-8s %8s | %9s %8s\n", "form", "file MB", "ms", "peak MB");
    const std::pair<const char*, const char*> Forms[] = {{"packed", "BigPacked"}, {"folder", "Big"}};
    for (const auto& [Form, SkinName] : Forms) {
        size_t Images = 0;
        // SkinName is copied by an init-capture because a structured binding cannot be captured
        // before C++20.
        const TRun Run = Measure([&, SkinName = SkinName](TPeakMemory& Peak) {
            std::unique_ptr<TkSkinManager, TObjectDeleter> Manager(New<TkSkinManager>(nullptr));
            Manager->SetSkinDirectory(Root);
            Manager->SetSkinName(SkinName);
            Peak.Note();
            // Images keeps the count from the last run.
            Images = Manager->Images().size();
            // A load counts as done when the manager reports the skin active.
            return Manager->SkinData()->Active;
        });
        // The first letter picks which size to show: the packed file's, or the folder's files
        // together.
        std::printf("  %-8s %8.2f | ", Form, (Form[0] == 'p' ? Pack.size() : FolderBytes) / 1048576.0);
        PrintRun(Run);
        std::printf("   (%zu images)\n", Images);
    }
    // The files are removed before the folders, which must be empty to be deleted.
    for (const auto& [Name, Data] : Items)
        DeleteFileA((Folder + Name).c_str());
    DeleteFileA((Root + "BigPacked.skz").c_str());
    RemoveDirectoryA(Folder.c_str());
    RemoveDirectoryA(Root.c_str());
}
}  // namespace

int main()
{
    return RunWithWic([](IWICImagingFactory* Factory) {
        Wic = Factory;
        // This runs inside the lambda, so the factory is available for the whole run. The skin PNG
        // reader is registered before the benchmarks and unregistered after them.
        RegisterSkinPng();
        BenchDecoding();
        BenchSkinLoading();
        UnregisterSkinPng();
    });
}
