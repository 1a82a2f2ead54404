// The combo edits' default button glyphs: one alpha image list of 48 x 16 images, each
// three 16 x 16 state cells (normal, hot, pressed). The pictures are this program's own,
// drawn in code at start-up rather than decoded from picture resources: the program then
// needs no picture files to build, and a picture changes where its code is read:
//
//   0 "SF" document, a magnifier over it when hot or pressed
//   1 "SR" open folder, a green arrow when hot or pressed
//   2 "SD" calendar sheet
//   3 "SE" ellipsis in a frame
//   4 "SC" calculator
#pragma once

#include <string>

#include "Components/skins/tools/skAlphaImageList.h"

// Nil before CreateDefaultEditGlyphs and after FreeDefaultEditGlyphs.
TkAlphaImageList* DefaultEditGlyphs();
void CreateDefaultEditGlyphs();
void FreeDefaultEditGlyphs();
// The names of the images, in index order.
inline const std::string DefaultEditGlyphNames[] = {"SF", "SR", "SD", "SE", "SC"};
