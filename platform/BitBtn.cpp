/*
 * A button whose constructor also creates a bitmap for its glyph.
 */
#include "platform/BitBtn.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(New<TBitmap>()) {}
