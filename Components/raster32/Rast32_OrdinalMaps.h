// A map of 32-bit signed integers, Width x Height, row by row: the kernel resampler keeps
// its weight tables in one.
#pragma once

#include "Components/raster32/Rast32.h"

class TIntegerMap : public TCustomMap {
    TARN_CLASS(TIntegerMap, TCustomMap)
public:
    bool Empty() const override { return FBits.empty(); }
    // Entry X + Y * Width; neither coordinate is checked.
    int32_t* ValPtr(int X, int Y) { return FBits.data() + X + Y * Width(); }

protected:
    // Entries keep their index across a resize; new ones are 0.
    void ChangeSize(int& AWidth, int& AHeight, int NewWidth, int NewHeight) override;

private:
    TArrayOfInteger FBits;
};
