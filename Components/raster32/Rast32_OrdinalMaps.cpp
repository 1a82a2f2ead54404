/*
 * Resizes the flat integer buffer to NewWidth * NewHeight entries, then leaves the rest of the
 * resize to the base class.
 */
#include "Components/raster32/Rast32_OrdinalMaps.h"

void TIntegerMap::ChangeSize(int& AWidth, int& AHeight, int NewWidth, int NewHeight)
{
    FBits.resize(static_cast<size_t>(NewWidth) * static_cast<size_t>(NewHeight));
    inherited::ChangeSize(AWidth, AHeight, NewWidth, NewHeight);
}
