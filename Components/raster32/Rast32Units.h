// The start-up and the shut-down of the raster library's units, in their fixed order:
// the processor timer, the pixel arithmetic's tables, the resampler registry and the
// bitmap's gamma table and shared measuring bitmap. The shut-down runs in reverse.
#pragma once

// Running it again does nothing more.
void InitializeRast32Units();
void FinalizeRast32Units();
