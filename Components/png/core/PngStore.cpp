/*
 * Keeps a PNG image in memory: Create makes a zeroed Stride × Height buffer, answering nullptr
 * when allocation fails, and palettes start black and are replaced whole.
 */
#include "Components/png/core/PngStore.h"

#include <new>

uint8_t* TPngBufferStore::Create(const TPngDibInfo& Info, uint64_t Stride)
{
    try {
        FBits.assign(size_t(Stride * uint64_t(Info.Height)), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return FBits.data();
}

std::vector<TPngColor> TPngBufferStore::StartPalette(uint32_t Count)
{
    return std::vector<TPngColor>(Count, 0);
}

void TPngBufferStore::SelectPalette(std::span<const TPngColor> Entries)
{
    FPalette.assign(Entries.begin(), Entries.end());
}
