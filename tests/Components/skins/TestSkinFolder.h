// The team's test skin laid out for a test: the descriptions of testskin/ copied into a
// folder of their own, with the painters' master bitmap, a bitmap, a PNG with alpha, a
// PNG that does not decode and JPEG textures of 300 x 300 and 299 x 300 written beside
// them; and the packed twins that tools/skzpack wrote when the tests were built.
#pragma once

#include <windows.h>

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/FilePaths.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/TestPngFiles.h"

namespace testskin {
using TBytes = std::vector<uint8_t>;
using TItems = std::vector<std::pair<std::string, TBytes>>;

inline TBytes ReadBytes(const std::string& FileName)
{
    TBytes Bytes;
    if (FILE* File = std::fopen(FileName.c_str(), "rb")) {
        uint8_t Buffer[4096];
        for (size_t Read; (Read = std::fread(Buffer, 1, sizeof Buffer, File)) > 0;)
            Bytes.insert(Bytes.end(), Buffer, Buffer + Read);
        std::fclose(File);
    }
    return Bytes;
}

inline void WriteBytes(const std::string& FileName, const TBytes& Bytes)
{
    FILE* File = std::fopen(FileName.c_str(), "wb");
    ASSERT_NE(File, nullptr) << FileName;
    std::fwrite(Bytes.data(), 1, Bytes.size(), File);
    std::fclose(File);
}

// A baseline JPEG of any size: a colour ramp.
inline TBytes Jpeg(int Width, int Height)
{
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    unsigned char* Out = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&Info, &Out, &Size);
    Info.image_width = JDIMENSION(Width);
    Info.image_height = JDIMENSION(Height);
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_start_compress(&Info, TRUE);
    std::vector<uint8_t> Row(size_t(Width) * 3);
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X) {
            Row[size_t(X) * 3] = uint8_t(X);
            Row[size_t(X) * 3 + 1] = uint8_t(Y);
            Row[size_t(X) * 3 + 2] = 90;
        }
        JSAMPROW Line = Row.data();
        jpeg_write_scanlines(&Info, &Line, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    TBytes File(Out, Out + Size);
    std::free(Out);
    return File;
}

inline TBytes BitmapFile(TBitmap* Bmp, const std::string& Scratch)
{
    Bmp->SaveToFile(Scratch);
    TBytes Bytes = ReadBytes(Scratch);
    DeleteFileA(Scratch.c_str());
    return Bytes;
}

// A packed twin: "Tarn.skz" (the description item named "options.dat", the images of
// testskin/make_images.py) or "Small.skz".
inline TBytes BuiltPack(const std::string& Name)
{
    TBytes Bytes = ReadBytes(std::string(TARN_SKIN_PACKS) + Name);
    EXPECT_FALSE(Bytes.empty()) << Name;
    return Bytes;
}

// The items of the full test skin "Tarn", its description first.
inline TItems TarnItems(const std::string& Scratch)
{
    TItems Items;
    Items.emplace_back("Options.dat", ReadBytes(std::string(TARN_TEST_SKIN) + "Tarn/Options.dat"));
    skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
    Items.emplace_back("Master.bmp", BitmapFile(Master.get(), Scratch));
    skinfixture::TBmpHolder Face(skinfixture::FilledBmp(30, 12, RGB(200, 30, 60)));
    Items.emplace_back("Face.bmp", BitmapFile(Face.get(), Scratch));
    testpng::TImage Alpha = testpng::Pattern(4, 4, 8, 6);
    Items.emplace_back("Alpha.PNG", testpng::File(Alpha, false));
    TBytes Broken = testpng::File(Alpha, false);
    Broken.resize(40);
    Items.emplace_back("Broken.png", Broken);
    Items.emplace_back("Big.jpg", Jpeg(300, 300));
    Items.emplace_back("Small.JPEG", Jpeg(299, 300));
    return Items;
}

inline TItems SmallItems()
{
    return {{"Options.dat", ReadBytes(std::string(TARN_TEST_SKIN) + "Small/Options.dat")}};
}

// A folder of skins under the temporary folder, removed again with everything in it.
struct TSkinFolder {
    TSkinFolder()
    {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        // A folder of its own per instance, made new: the system may still be removing the
        // last one, and a folder left by an earlier program of the same process id is
        // passed over.
        static int Made = 0;
        do {
            Root = std::string(Temp) + "tarn-skins-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(++Made) + "\\";
        } while (!CreateDirectoryA(Root.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ~TSkinFolder()
    {
        for (const std::string& File : Files)
            DeleteFileA(File.c_str());
        for (auto Folder = Folders.rbegin(); Folder != Folders.rend(); ++Folder)
            RemoveDirectoryA(Folder->c_str());
        RemoveDirectoryA(Root.c_str());
    }

    void AddFolder(const std::string& Name, const TItems& Items)
    {
        const std::string Folder = Root + Name;
        CreateDirectoryA(Folder.c_str(), nullptr);
        Folders.push_back(Folder);
        for (const auto& [File, Data] : Items)
            AddFile(Name + "\\" + File, Data);
    }
    void AddFile(const std::string& Name, const TBytes& Data)
    {
        WriteBytes(Root + Name, Data);
        Files.push_back(Root + Name);
    }
    std::string Scratch() const { return Root + "scratch.bmp"; }

    std::string Root;
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
};
}  // namespace testskin
