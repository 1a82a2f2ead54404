// JPEG files made by the tests with libjpeg's own encoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace testjpeg {

// An image of 8 x 8 blocks of one colour each (so that the file keeps them nearly exact):
// Colors holds R, G, B per block, blocks row by row.
struct TBlocks {
    int Across = 0;
    int Down = 0;
    std::vector<uint8_t> Colors;
};

// How a file is coded, as flags: grey (else colour), progressive (else sequential),
// arithmetic coding (else Huffman).
enum TCoding : unsigned { Baseline = 0, Gray = 1, Progressive = 2, Arithmetic = 4 };

// Sampling gives the horizontal and vertical sampling of each colour component (libjpeg's
// own, 2 x 2 for luminance, when empty).
inline std::vector<uint8_t> Encode(const TBlocks& Blocks, unsigned Coding = Baseline,
                                   const std::vector<std::pair<int, int>>& Sampling = {})
{
    const bool IsGray = (Coding & Gray) != 0;
    const int Width = Blocks.Across * 8;
    const int Height = Blocks.Down * 8;
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    unsigned char* Out = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&Info, &Out, &Size);
    Info.image_width = JDIMENSION(Width);
    Info.image_height = JDIMENSION(Height);
    Info.input_components = IsGray ? 1 : 3;
    Info.in_color_space = IsGray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 100, TRUE);
    Info.arith_code = (Coding & Arithmetic) != 0 ? TRUE : FALSE;
    for (size_t C = 0; C < Sampling.size(); ++C) {
        Info.comp_info[C].h_samp_factor = Sampling[C].first;
        Info.comp_info[C].v_samp_factor = Sampling[C].second;
    }
    if ((Coding & Progressive) != 0)
        jpeg_simple_progression(&Info);
    jpeg_start_compress(&Info, TRUE);
    std::vector<uint8_t> Row(size_t(Width) * (IsGray ? 1 : 3));
    for (int Y = 0; Y < Height; ++Y) {
        // The eight rows of a row of blocks are alike.
        for (int X = 0; X < Width && Y % 8 == 0; ++X) {
            const uint8_t* C = &Blocks.Colors[size_t((Y / 8) * Blocks.Across + X / 8) * 3];
            if (IsGray)
                Row[size_t(X)] = C[0];
            else
                for (int K = 0; K < 3; ++K)
                    Row[size_t(X) * 3 + size_t(K)] = C[K];
        }
        JSAMPROW Line = Row.data();
        jpeg_write_scanlines(&Info, &Line, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    std::vector<uint8_t> File(Out, Out + Size);
    std::free(Out);
    return File;
}

// The file with the size its frame header declares replaced (Huffman or arithmetic
// coded); the coded data stays.
inline std::vector<uint8_t> Declaring(std::vector<uint8_t> File, uint16_t Width, uint16_t Height)
{
    for (size_t At = 2; At + 9 < File.size();) {
        const uint8_t Marker = File[At + 1];
        if ((Marker >= 0xC0 && Marker <= 0xC2) || Marker == 0xC9 || Marker == 0xCA) {
            File[At + 5] = uint8_t(Height >> 8);
            File[At + 6] = uint8_t(Height);
            File[At + 7] = uint8_t(Width >> 8);
            File[At + 8] = uint8_t(Width);
            break;
        }
        At += 2 + (size_t(File[At + 2]) << 8 | File[At + 3]);
    }
    return File;
}

// Red, green / blue, white.
inline TBlocks FourBlocks()
{
    return {2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
}

// One colour over Across x Down blocks.
inline TBlocks Flat(int Across, int Down, uint8_t Red, uint8_t Green, uint8_t Blue)
{
    TBlocks Blocks{Across, Down, {}};
    for (int I = 0; I < Across * Down; ++I)
        Blocks.Colors.insert(Blocks.Colors.end(), {Red, Green, Blue});
    return Blocks;
}

// A progressive file declaring Side x Side pixels in four components, three sampled 4 x 4
// that no scan ever codes and one sampled 1 x 1 whose DC alone is coded, one bit a block
// (with Huffman coding; arithmetic coding would need far fewer): the data fills a
// sixteenth of a sixteenth of what the frame declares. Assembled by hand, as no encoder
// leaves a component out.
inline std::vector<uint8_t> MostComponentsNeverCoded(uint16_t Side, unsigned Coding = Progressive)
{
    const uint8_t High = uint8_t(Side >> 8);
    const uint8_t Low = uint8_t(Side);
    const bool IsArithmetic = (Coding & Arithmetic) != 0;
    std::vector<uint8_t> File = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    File.insert(File.end(), 64, 1);
    File.insert(File.end(), {0xFF, uint8_t(IsArithmetic ? 0xCA : 0xC2), 0, 20, 8, High, Low, High, Low, 4});
    for (uint8_t Id = 1; Id <= 4; ++Id)
        File.insert(File.end(), {Id, uint8_t(Id == 4 ? 0x11 : 0x44), 0});
    // A DC table of one code, "0" for a difference of 0 (arithmetic coding needs none).
    if (!IsArithmetic) {
        File.insert(File.end(), {0xFF, 0xC4, 0, 20, 0x00, 1});
        File.insert(File.end(), 15, 0);
        File.push_back(0);
    }
    File.insert(File.end(), {0xFF, 0xDA, 0, 8, 1, 4, 0x00, 0, 0, 0});
    const size_t BlocksAcross = (size_t(Side) / 4 + 7) / 8;
    File.insert(File.end(), (BlocksAcross * BlocksAcross + 7) / 8, 0);
    File.insert(File.end(), {0xFF, 0xD9});
    return File;
}

// A progressive arithmetic-coded file declaring Side x Side pixels in the four components
// above, each named by a DC scan of its own that holds no data at all: every component is
// coded, and arithmetic decoding reads the missing data as zeros, so the file is a whole
// image of one colour in about 135 bytes.
inline std::vector<uint8_t> EveryComponentInAnEmptyScan(uint16_t Side)
{
    std::vector<uint8_t> File = MostComponentsNeverCoded(Side, Progressive | Arithmetic);
    File.resize(File.size() - 2 - (((size_t(Side) / 4 + 7) / 8) * ((size_t(Side) / 4 + 7) / 8) + 7) / 8 - 10);
    for (uint8_t Id = 1; Id <= 4; ++Id)
        File.insert(File.end(), {0xFF, 0xDA, 0, 8, 1, Id, 0x00, 0, 0, 0});
    File.insert(File.end(), {0xFF, 0xD9});
    return File;
}

// A progressive arithmetic-coded grey file declaring Side x Side pixels in Scans scans
// (2 to 65) of which none holds data (arithmetic decoding reads it as zeros): the DC
// coefficient's first scan and its refinement, then a first scan of each AC coefficient
// from 1 on alone. Each scan still walks every block. AfterFirstScan is placed between the
// first scan and the second.
inline std::vector<uint8_t> EmptyScans(uint16_t Side, int Scans, const std::vector<uint8_t>& AfterFirstScan = {})
{
    const uint8_t High = uint8_t(Side >> 8);
    const uint8_t Low = uint8_t(Side);
    std::vector<uint8_t> File = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    File.insert(File.end(), 64, 1);
    File.insert(File.end(), {0xFF, 0xCA, 0, 11, 8, High, Low, High, Low, 1, 1, 0x11, 0});
    File.insert(File.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x01});
    File.insert(File.end(), AfterFirstScan.begin(), AfterFirstScan.end());
    File.insert(File.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x10});
    for (int K = 1; K <= Scans - 2; ++K)
        File.insert(File.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, uint8_t(K), uint8_t(K), 0});
    File.insert(File.end(), {0xFF, 0xD9});
    return File;
}

}  // namespace testjpeg
