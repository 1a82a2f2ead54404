// Where a PNG image's pixels live: a bottom-up device-independent image with rows padded
// to 4 bytes and, for indexed images, a colour table. The decoder writes through this
// small interface so that it needs no window; the Windows picture stores into a DIB
// section, the plain buffer store serves the tests and the native build.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A colour table entry as the platform keeps it: blue in bits 0-7, green 8-15, red 16-23.
using TPngColor = uint32_t;

constexpr TPngColor PngRgb(uint8_t Red, uint8_t Green, uint8_t Blue)
{
    return TPngColor(Blue) | TPngColor(Green) << 8 | TPngColor(Red) << 16;
}

// Between the colour table's form and a colour value with red in the low byte: the same
// exchange of the outer bytes both ways.
constexpr uint32_t SwapRedBlue(uint32_t Color)
{
    return (Color & 0xFF00) | (Color >> 16 & 0xFF) | (Color & 0xFF) << 16;
}

// The description of the stored image.
struct TPngDibInfo {
    int32_t Width = 0;
    int32_t Height = 0;  // positive: bottom-up
    uint16_t BitCount = 0;
    uint32_t ColorsUsed = 0;
    TPngColor Colors[256] = {};
};

class TPngStore {
public:
    virtual ~TPngStore() = default;

    // Makes the zeroed image that Info describes, Stride × Height bytes; answers its bytes,
    // nullptr when it cannot be made.
    virtual uint8_t* Create(const TPngDibInfo& Info, uint64_t Stride) = 0;
    // The colours a palette image starts with, Count of them.
    virtual std::vector<TPngColor> StartPalette(uint32_t Count) = 0;
    // Makes Entries the image's palette, in place of the one before.
    virtual void SelectPalette(std::span<const TPngColor> Entries) = 0;
};

// Keeps the image in a plain buffer; a palette image starts black.
class TPngBufferStore : public TPngStore {
public:
    uint8_t* Create(const TPngDibInfo& Info, uint64_t Stride) override;
    std::vector<TPngColor> StartPalette(uint32_t Count) override;
    void SelectPalette(std::span<const TPngColor> Entries) override;

    const std::vector<TPngColor>& Palette() const { return FPalette; }

private:
    std::vector<uint8_t> FBits;
    std::vector<TPngColor> FPalette;
};
