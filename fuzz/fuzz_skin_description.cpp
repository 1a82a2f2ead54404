// Feeds one input to the skin description reader as an "Options.dat" text, behind a chain
// of sections and a section of many keys that the input's first two bytes size: every
// section is read with inheritance and every value parsed as an image descriptor. Bad
// columns may raise the conversion error and a chain longer than the bound the ini error;
// nothing may crash, loop, read out of bounds or hold more than sixteen bytes for
// each byte of text, and every image kept has a count of at least 1, a mask type of 0 or
// 1, and computed margins that fit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Components/skins/core/kSkinDescription.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/Exceptions.h"

namespace {
// [C0] holds Keys image keys; [C1] .. [C<Depth>] each name the one before as their parent.
std::string ChainAndKeys(size_t Depth, size_t Keys)
{
    std::string Text = "[C0]\n";
    for (size_t I = 0; I < Keys; ++I)
        Text += "K" + std::to_string(I) + "=@0000,0000,00" + std::to_string(10 + I % 90) + ",0010,1,0\n";
    for (size_t I = 1; I <= Depth; ++I)
        Text += "[C" + std::to_string(I) + "]\nPARENTCLASS=C" + std::to_string(I - 1) + "\n";
    return Text;
}

void ReadEverything(const TkSkinDescription& Description)
{
    for (const std::string& Section : Description.SectionNames()) {
        Description.ReadInheritedString(Section, "GRADIENTDATA", " ");
        Description.ReadInheritedInteger(Section, "COLOR", 0xFFFFFF);
        Description.ForEachKey(Section, [&](std::string_view Key, std::string_view Value) {
            if (!IsImageKey(Section, std::string(Key)))
                return;
            try {
                auto Image = ParseImageDescriptor(std::string(Value));
                if (!Image)
                    return;
                Check(Image->ImageCount >= 1 && (Image->MaskType == 0 || Image->MaskType == 1));
                // Margins the descriptor gives are taken as they stand (the painters cut them
                // to the rectangle); margins computed from the rectangle must fit in it.
                if (DescriptorRectFits(Image->R, 4096, 4096) && Image->ComputeMargins) {
                    CompleteMargins(*Image);
                    Check(Image->BorderWidth != 0 || (Image->WL >= 0 && Image->WL <= Image->R.Width()));
                }
            } catch (const EConvertError&) {
            }
        });
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    const size_t Depth = Size >= 2 ? Data[0] % 80 : 0;
    const size_t Keys = Size >= 2 ? size_t(Data[1]) : 0;
    const std::string Text = ChainAndKeys(Depth, Keys) + Input;
    const THeapBound Bound(64 * 1024 + 16 * Text.size());
    TkSkinDescription Description;
    try {
        Description.SetText(Text);
    } catch (const EIniFileException&) {
        Check(Description.SectionNames().empty());
        return 0;
    }
    // The generated chain alone is longer than the bound: the text must have been refused.
    Check(Depth <= MaxParentDepth);
    ReadEverything(Description);
    return 0;
}
