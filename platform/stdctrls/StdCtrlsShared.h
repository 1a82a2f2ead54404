// What the standard controls' sources share (StdCtrls.cpp and ListBoxes.cpp). Not for
// other units.
#pragma once

#include <cstdint>

class TFont;
struct TCreateParams;

namespace stdctrls_detail {
// The height of Font's characters, measured on the screen.
int FontHeight(TFont* Font);
// The border of a control with or without the 3D look: WS_EX_CLIENTEDGE goes into Params,
// WS_BORDER is answered for the style.
uint32_t ClientEdgeStyle(bool Ctl3D, TCreateParams& Params);
}  // namespace stdctrls_detail
