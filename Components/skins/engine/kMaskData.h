// The records of a loaded skin: one per section (TkGeneralData), one per image
// (TkMaskData) and one per picture texture (TkPatternData). The skin manager owns the
// arrays and the images' bitmaps; painters and controls receive records or indexes and
// free nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGradient.h"
#include "platform/core/Colors.h"
#include "platform/core/Types.h"

class TBitmap;
class TGraphic;
class TkSkinManager;

// One skin image. Border images carry DrawMode flags; textures a fill mode.
struct TkMaskData {
    TBitmap* Bmp = nullptr;   // the image's own bitmap, nil when it lies in the master bitmap
    std::string ClassName;    // the section it belongs to
    std::string PropertyName; // BORDERSMASK, PATTERN, GLOW0 ...
    TRect R;                  // all cells and mask rows, in Bmp or in the master bitmap
    int16_t ImageCount = 1;   // state cells side by side
    int16_t MaskType = 0;     // 1: the lower half of R holds mask rows
    int16_t BorderWidth = 0;
    int16_t DrawMode = 0;     // border images: 1 stretch, 2 painted only in non-zero states, 4 fill the centre
    TskImgType ImgType = itisaBorder;
    TkSkinManager* Manager = nullptr;
    int16_t WL = 0;           // margins of a nine-part image
    int16_t WT = 0;
    int16_t WR = 0;
    int16_t WB = 0;
};

// Border images drawn only in the hot and pressed states.
constexpr int16_t dmHotStatesOnly = 2;

// One skin section, its fields named by the skin keys they come from.
struct TkGeneralData {
    std::string ParentClass;
    std::string ClassName;              // the section name, upper case
    TColor Color = 0;
    std::array<TColor, 5> FontColor{0, -1, -1, -1, -1};     // text, then contours left, top, right, bottom
    std::array<TColor, 5> HotFontColor{0, -1, -1, -1, -1};
    bool GiveOwnFont = false;
    int32_t Glow = 0;
    int32_t GlowMargin = 0;
    bool ReservedBoolean = false;
    int32_t Transparency = 0;           // per cent of the parent background showing through
    int32_t GradientPercent = 0;
    std::string GradientData;
    TkGradArray GradientArray;
    int32_t ImagePercent = 0;
    bool ShowFocus = false;
    bool FadingEnabled = false;
    int32_t FadingIterations = 0;
    TColor HotColor = 0;
    int32_t HotTransparency = 0;
    int32_t HotGradientPercent = 0;
    std::string HotGradientData;
    TkGradArray HotGradientArray;
    int32_t HotImagePercent = 0;
    int32_t BorderIndex = -1;           // the section's BORDERSMASK image
    int32_t ImgTL = -1;                 // corner images
    int32_t ImgTR = -1;
    int32_t ImgBL = -1;
    int32_t ImgBR = -1;
};

// A texture kept as a picture of its own (PATTERN or HOTPATTERN of a section).
struct TkPatternData {
    TGraphic* Img = nullptr;    // owned by the manager
    std::string ClassName;
    std::string PropertyName;
};

using TkMaskArray = std::vector<TkMaskData>;
using TkGeneralDataArray = std::vector<TkGeneralData>;
using TkPatternArray = std::vector<TkPatternData>;

// The geometry of an image's state cells; the remainders of the divisions are never used.
// ImageCount 0 must not be passed: painters check it first.
inline int MaskCellWidth(const TkMaskData& Mask)
{
    return (Mask.R.Right - Mask.R.Left) / Mask.ImageCount;
}
// The picture rows of a cell; with mask rows they lie this many rows lower.
inline int MaskCellHeight(const TkMaskData& Mask)
{
    return (Mask.R.Bottom - Mask.R.Top) / (Mask.MaskType + 1);
}
