// The program's own 16 x 16 icons, drawn in code: the object icons, the state icons and
// the two small extra lists of the image data module. Pixels are 0xAARRGGBB, not
// premultiplied, row by row from the top; alpha is 0 or 255.
#pragma once

#include <array>
#include <cstdint>

constexpr int IconSize = 16;
using TIconPixels = std::array<uint32_t, IconSize * IconSize>;

enum TIconList : uint8_t { ilTarnNet, ilPelago, ilState, ilImageList1 };

// 54, 5, 49 and 3 icons.
int IconCount(TIconList List);
// An out-of-range index answers a fully transparent icon.
TIconPixels DrawIcon(TIconList List, int Index);

// The state icon that shows a DMX adapter's output and input states (each 0..4); Default
// for any other pair.
int AreaStateImageIndex(uint8_t OutState, uint8_t InState, int Default);
