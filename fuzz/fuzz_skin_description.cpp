// Feeds one input to the skin description reader as an "Options.dat" text: every section
// is read with inheritance and every value parsed as an image descriptor. Bad columns may
// raise the conversion error; nothing may crash, loop forever or read out of bounds, and
// every image kept has a count of at least 1, a mask type of 0 or 1, and computed margins
// that fit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Components/skins/core/kSkinDescription.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TkSkinDescription Description;
    Description.SetText(std::string(reinterpret_cast<const char*>(Data), Size));
    for (const std::string& Section : Description.SectionNames()) {
        Description.ReadInheritedString(Section, "GRADIENTDATA", " ");
        Description.ReadInheritedInteger(Section, "COLOR", 0xFFFFFF);
        for (const auto& [Key, Value] : *Description.Keys(Section)) {
            if (!IsImageKey(Section, Key))
                continue;
            try {
                auto Image = ParseImageDescriptor(Value);
                if (!Image)
                    continue;
                Check(Image->ImageCount >= 1 && (Image->MaskType == 0 || Image->MaskType == 1));
                // Margins the descriptor gives are taken as they stand (the painters cut them
                // to the rectangle); margins computed from the rectangle must fit in it.
                if (DescriptorRectFits(Image->R, 4096, 4096) && Image->ComputeMargins) {
                    CompleteMargins(*Image);
                    Check(Image->BorderWidth != 0 || (Image->WL >= 0 && Image->WL <= Image->R.Width()));
                }
            } catch (const EConvertError&) {
            }
        }
    }
    return 0;
}
