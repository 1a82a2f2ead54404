/*
 * Supplies the root class reference, the parent-chain test, Free, the cast failure, and a linear,
 * case-blind registry of classes by name.
 */
#include "platform/core/ObjectModel.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::vector<TClass>& NamedClasses()
{
    static std::vector<TClass> Classes;
    return Classes;
}

bool SameClassName(const std::string& A, const char* B)
{
    const std::string Other = B;
    return A.size() == Other.size() && std::equal(A.begin(), A.end(), Other.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

}

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const
{
    // The walk starts at the class itself, so every class inherits from itself; a nil Other is
    // never matched.
    for (const TClassInfo* Class = this; Class; Class = Class->Parent)
        if (Class == Other)
            return true;
    return false;
}

TClass TObject::StaticClass()
{
    // The root's factory goes through New, so AfterConstruction runs; its nil parent ends every
    // parent walk.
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

void RegisterClassByName(TClass Class)
{
    // A name already taken, in any case, keeps its first class; later ones are ignored.
    if (Class && !FindClassByName(Class->Name))
        NamedClasses().push_back(Class);
}

TClass FindClassByName(const std::string& Name)
{
    for (TClass Class : NamedClasses())
        if (SameClassName(Name, Class->Name))
            return Class;
    return nullptr;
}
