/*
 * Class records link to their parents: InheritsFrom walks up that chain, counting the class itself
 * as a match, and Free runs BeforeDestruction before deleting the object.
 */
#include "platform/ObjectModel.h"

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const
{
    for (const TClassInfo* Class = this; Class; Class = Class->Parent)
        if (Class == Other)
            return true;
    return false;
}

TClass TObject::StaticClass()
{
    static const TClassInfo Info{"TObject", nullptr, []() -> TObject* { return New<TObject>(); }, nullptr};
    return &Info;
}

void TObject::Free()
{
    BeforeDestruction();
    delete this;
}

void InvalidCast()
{
    throw EInvalidCast("Invalid class typecast");
}
