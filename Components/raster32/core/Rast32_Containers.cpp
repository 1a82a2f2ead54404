/*
 * Keeps a table of hand-written published properties per class in one shared map, keyed by class,
 * and answers every query by walking a class's Parent chain. PublishedProperties joins the tables
 * from the root down, while FindPublishedProperty searches from the class up, so the nearest
 * declaration wins a name. CopyPublishedProperties uses both to move values or assign objects
 * between two persistents. TClassList only narrows TList to class references and adds an
 * exact-name search.
 */
#include "Components/raster32/core/Rast32_Containers.h"

#include <map>

#include "platform/core/SysUtils.h"

namespace {

// The map is a function-local static, so it is built on first use and registrations from other
// units' start-up code do not depend on their order.
std::map<TClass, std::vector<TPublishedProperty>>& PropertyTables()
{
    static std::map<TClass, std::vector<TPublishedProperty>> Tables;
    return Tables;
}

const TPublishedProperty* FindPublishedProperty(TClass Class, const std::string& Name)
{
    // A class without a table of its own is skipped, not treated as the end; a descendant's
    // property therefore shadows a parent's of the same name, case ignored.
    for (; Class; Class = Class->Parent) {
        const auto It = PropertyTables().find(Class);
        if (It == PropertyTables().end())
            continue;
        // The pointer returned points into the stored vector, and re-registering that class
        // replaces the vector.
        for (const TPublishedProperty& P : It->second)
            if (SameText(P.Name, Name))
                return &P;
    }
    return nullptr;
}

}  // namespace

int TClassList::Add(TClass AClass)
{
    return TList::Add(const_cast<TClassInfo*>(AClass));
}

TClass TClassList::Items(int Index) const
{
    return static_cast<TClass>(Get(Index));
}

TClass TClassList::Find(const std::string& Name) const
{
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->Name == Name)
            return Items(I);
    return nullptr;
}

void RegisterPublishedProperties(TClass Class, std::vector<TPublishedProperty> Properties)
{
    // A second registration for the same class replaces its table instead of appending to it.
    PropertyTables()[Class] = std::move(Properties);
}

std::vector<TPublishedProperty> PublishedProperties(TClass Class)
{
    std::vector<TPublishedProperty> Result;
    if (!Class)
        return Result;
    // The recursion ends at the nil past the root, so the parents' entries come first: parent [A]
    // and child [B, C] give [A, B, C].
    Result = PublishedProperties(Class->Parent);
    const auto It = PropertyTables().find(Class);
    if (It != PropertyTables().end())
        Result.insert(Result.end(), It->second.begin(), It->second.end());
    return Result;
}

void CopyPublishedProperties(TPersistent* Source, TPersistent* Dest, TTypeKinds Kinds)
{
    for (const TPublishedProperty& P : PublishedProperties(Source->ClassType())) {
        if (!Kinds.Contains(P.Kind))
            continue;
        const TPublishedProperty* Target = FindPublishedProperty(Dest->ClassType(), P.Name);
        // Class-typed properties never raise: a missing or non-class target is skipped silently,
        // unlike value kinds below.
        if (P.Kind == tkClass) {
            TPersistent* From = P.GetObject(Source);
            TPersistent* To = Target && Target->Kind == tkClass ? Target->GetObject(Dest) : nullptr;
            if (From && To)
                To->Assign(From);
            continue;
        }
        if (!Target)
            throw EPropertyError("Property " + std::string(P.Name) + " does not exist");
        Target->Set(Dest, P.Get(Source));
    }
}
