/*
 * Builds the bit button with an empty glyph bitmap that it owns.
 */
#include "platform/stdctrls/BitBtn.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(New<TBitmap>()) {}
