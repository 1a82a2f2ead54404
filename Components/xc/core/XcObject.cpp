/*
 * OnChange fires through Changed only while unlocked; UnlockUpdate(true) and nested objects'
 * changes go through it.
 */
#include "Components/xc/core/XcObject.h"

void TXcObject::UnlockUpdate(bool Notify)
{
    FLocked = false;
    if (Notify)
        Changed();
}

void TXcObject::Changed()
{
    if (!FLocked)
        Fire(OnChange, this);
}

void TXcObject::SubObjectChanged(TObject*)
{
    Changed();
}
