/*
 * Defines TXcButton's constructor, which only passes the owner on to TXcCustomButton.
 */
#include "Components/xc/XcButton.h"

TXcButton::TXcButton(TComponent* AOwner) : TXcCustomButton(AOwner) {}
