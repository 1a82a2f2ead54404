// JPEG files made by the tests with libjpeg's own encoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

inline std::vector<uint8_t> Encode(const TBlocks& Blocks, bool Gray = false, bool Progressive = false)
{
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
    Info.input_components = Gray ? 1 : 3;
    Info.in_color_space = Gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 100, TRUE);
    if (Progressive)
        jpeg_simple_progression(&Info);
    jpeg_start_compress(&Info, TRUE);
    std::vector<uint8_t> Row(size_t(Width) * (Gray ? 1 : 3));
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X) {
            const uint8_t* C = &Blocks.Colors[size_t((Y / 8) * Blocks.Across + X / 8) * 3];
            if (Gray)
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

// The file with the size its frame header declares replaced; the coded data stays.
inline std::vector<uint8_t> Declaring(std::vector<uint8_t> File, uint16_t Width, uint16_t Height)
{
    for (size_t At = 2; At + 9 < File.size();) {
        const uint8_t Marker = File[At + 1];
        if (Marker >= 0xC0 && Marker <= 0xC2) {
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

}  // namespace testjpeg
