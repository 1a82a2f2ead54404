// The stored member block of a channel collection that holds channels 7, 3 and 5 with the
// levels $11, $22 and $33 and has room for 16: the block's own tests and those of the
// object that carries it read the same bytes.
#pragma once

#include "tests/support/HexBytes.h"

inline const TBytes ThreeMembers = {0x00, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x22, 0x05,
                                    0x00, 0x33, 0x07, 0x00, 0x11, 0x07, 0x00, 0x03, 0x00, 0x05, 0x00};
