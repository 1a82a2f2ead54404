// The published combo edit: the skinned edit with its button, showing the ellipsis glyph.
#pragma once

#include "Components/skins/tools/kCustomComboEdit.h"

class TkComboEdit : public TkCustomComboEdit {
    TARN_CLASS(TkComboEdit, TkCustomComboEdit)
public:
    explicit TkComboEdit(TComponent* AOwner);
};
