/*
 * Starts the raster library's units in a fixed order and shuts three of them down in reverse
 * order; the blend unit has no shut-down call.
 */
#include "Components/raster32/Rast32Units.h"

#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32_Resamplers.h"
#include "Components/raster32/core/Rast32_Blend.h"
#include "Components/raster32/core/Rast32_System.h"

void InitializeRast32Units()
{
    InitRast32System();
    InitRast32Blend();
    InitRast32Resamplers();
    InitRast32();
}

void FinalizeRast32Units()
{
    DoneRast32();
    DoneRast32Resamplers();
    DoneRast32System();
}
