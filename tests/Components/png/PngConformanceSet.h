// The conformance images that tools/pngset generates into the build tree, as its index
// describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

struct TSetImage {
    std::string Name;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t ColorType = 0;
    uint8_t Depth = 0;
    uint8_t Interlace = 0;
    std::vector<std::string> Chunks;
    // Every sample of every pixel, row by row; a palette image's are indices.
    std::vector<uint16_t> Samples;
    std::vector<uint8_t> Palette;  // red, green, blue per entry
    bool HasTransparency = false;
    std::vector<uint8_t> Transparency;
    bool SingleTransparent = false;
    uint32_t Gamma = 0;  // 0: no gAMA chunk sets the tables
    bool HasText = false;
    std::string Keyword;
    std::string Text;
    // False for the odd files that the standard does not allow and the codec accepts.
    bool Strict = true;

    int Channels() const;
    const uint16_t* Pixel(uint32_t X, uint32_t Y) const { return &Samples[(size_t(Y) * Width + X) * Channels()]; }
    std::string Path() const;
    std::vector<uint8_t> File() const;
};

struct TSetBroken {
    std::string Name;
    std::string ExceptionClass;
    std::string Message;

    std::vector<uint8_t> File() const;
};

struct TConformanceSet {
    std::vector<TSetImage> Valid;
    std::vector<TSetBroken> Broken;
};

// Read from the index once.
const TConformanceSet& ConformanceSet();

}  // namespace pngtest
