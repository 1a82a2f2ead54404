/*
 * Announces changes under a flag lock; unlocking can announce once, and a sub-object's change
 * counts as the component's own.
 */
#include "Components/xc/core/XcCustomComponent.h"

void TXcCustomComponent::UnlockUpdate(bool Notify)
{
    FLocked = false;
    if (Notify)
        Changed();
}

void TXcCustomComponent::Changed()
{
    if (!FLocked)
        Fire(OnChange, this);
}

void TXcCustomComponent::SubObjectChanged(TObject*)
{
    Changed();
}
