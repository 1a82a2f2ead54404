// Pieces of the skinned tool bar that other controls use: the glyph painter of the skinned
// speed buttons (and so of the combo edits' buttons and the page control's close button),
// the image count of a list, the alpha of a key-coloured glyph, and the two entry points
// the skin engine calls after skin changes.
#pragma once

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"

class TkSpeedButton;

// Draws Button's glyph (its Glyph bitmap, else image ImageIndex of Images) at its glyph
// rectangle; a nil Canvas means the button's cached image. Any other object is ignored.
void PaintButtonGlyph(TObject* Button, TCanvas* Canvas);
// 0 for nil.
int GetImageCount(TCustomImageList* Images);
// A 32-bit bitmap whose bottom-left colour becomes transparent and every other pixel
// opaque.
void MakeAlphaFromKeyColor(TBitmap* Bitmap);
// The skin manager calls it after its skin directory, name or active state changed.
void skSkinChangedNoOp();
// Asked before a broadcast recurses into a windowed child that does not answer
// SMC_ISSKINNED: such children are always recursed into.
bool skAlwaysFalse(TControl* Control);
