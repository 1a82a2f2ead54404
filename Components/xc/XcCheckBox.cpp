/*
 * Builds the placeable check box; all behaviour comes from its custom base.
 */
#include "Components/xc/XcCheckBox.h"

TXcCheckBox::TXcCheckBox(TComponent* AOwner) : TXcCustomCheckBox(AOwner) {}
