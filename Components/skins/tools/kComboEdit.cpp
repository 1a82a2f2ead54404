/*
 * Builds the combo edit with its button's default glyph index set to 3.
 */
#include "Components/skins/tools/kComboEdit.h"

TkComboEdit::TkComboEdit(TComponent* AOwner) : TkCustomComboEdit(AOwner)
{
    SetDefaultGlyphIndex(3);
}
