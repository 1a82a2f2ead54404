#include "Components/raster32/Rast32.h"

#include "platform/Graphics.h"

namespace {

// Red and blue trade places between the two layouts ($00BBGGRR against $AARRGGBB).
uint32_t SwapRedBlue(uint32_t C)
{
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

} // namespace

TColor32 ColorToColor32(TColor Color)
{
    if (IsSystemColor(Color))
        Color = ColorToRGB(Color);
    return 0xFF000000 | SwapRedBlue(static_cast<uint32_t>(Color));
}

TColor Color32ToColor(TColor32 Color32)
{
    return static_cast<TColor>(SwapRedBlue(Color32));
}
