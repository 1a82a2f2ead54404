// Properties found by name at run time. Code that reads or writes a property of a class
// it does not know (the skin engine recolouring a foreign control: "FocusColor",
// "FixedColor" ...) asks this table; each class that offers such a property registers a
// typed getter and setter for it at start. A name the class does not offer is simply
// missing: reads answer nothing and writes change nothing.
//
//   TOrdinalProperties::Register(TMyGrid::StaticClass(), "FixedColor",
//       {[](const TObject* G) { return static_cast<const TMyGrid*>(G)->FixedColor(); },
//        [](TObject* G, int32_t V) { static_cast<TMyGrid*>(G)->SetFixedColor(V); }});
//   if (auto Color = TOrdinalProperties::Get(Control, "FixedColor")) ...
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ObjectModel.h"

// Names are compared without regard to case, as the toolkit's are.
std::string NamedPropertyKey(const std::string& Name);

// Values kept per class and name; an instance finds the value of its own class or of its
// nearest ancestor that has one by that name.
template <class V>
class TClassNameTable {
public:
    // A later registration of the same class and name replaces the earlier one.
    static void Register(TClass Class, const std::string& Name, V Value)
    {
        Table()[{Class, NamedPropertyKey(Name)}] = std::move(Value);
    }
    // Nil for a nil instance or a name nobody registered.
    static const V* Find(const TObject* Instance, const std::string& Name)
    {
        if (!Instance)
            return nullptr;
        const std::string Key = NamedPropertyKey(Name);
        for (TClass Class = Instance->ClassType(); Class; Class = Class->Parent) {
            auto It = Table().find({Class, Key});
            if (It != Table().end())
                return &It->second;
        }
        return nullptr;
    }

private:
    static std::map<std::pair<TClass, std::string>, V>& Table()
    {
        static std::map<std::pair<TClass, std::string>, V> Values;
        return Values;
    }
};

template <class T>
struct TNamedProperty {
    std::function<T(const TObject*)> Get;
    std::function<void(TObject*, T)> Set;   // empty for a read-only property
};

template <class T>
class TNamedPropertyTable {
    using TProperties = TClassNameTable<TNamedProperty<T>>;

public:
    // A later registration of the same class and name replaces the earlier one.
    static void Register(TClass Class, const std::string& Name, TNamedProperty<T> Property)
    {
        TProperties::Register(Class, Name, std::move(Property));
    }
    // The property of the instance's class, or of its nearest ancestor that offers one by
    // that name; nil for a nil instance or a name nobody offers.
    static const TNamedProperty<T>* Find(const TObject* Instance, const std::string& Name)
    {
        return TProperties::Find(Instance, Name);
    }
    static bool Has(const TObject* Instance, const std::string& Name) { return Find(Instance, Name) != nullptr; }
    static std::optional<T> Get(const TObject* Instance, const std::string& Name)
    {
        const TNamedProperty<T>* Property = Find(Instance, Name);
        if (!Property || !Property->Get)
            return std::nullopt;
        return Property->Get(Instance);
    }
    // False when the instance has no such writable property.
    static bool Set(TObject* Instance, const std::string& Name, T Value)
    {
        const TNamedProperty<T>* Property = Find(Instance, Name);
        if (!Property || !Property->Set)
            return false;
        Property->Set(Instance, std::move(Value));
        return true;
    }
};

// Colours, integers, enumerations, Booleans and sets (bit N set: element N is in the set).
using TOrdinalProperties = TNamedPropertyTable<int32_t>;
// Object properties (fonts, sub-objects, data sources).
using TObjectProperties = TNamedPropertyTable<TObject*>;
// The element names of a set-valued ordinal property, bit 0 first, registered beside it:
//   TSetPropertyElements::Register(TMyGrid::StaticClass(), "Options", {"goRowSelect", "goEditing"});
using TSetPropertyElements = TClassNameTable<std::vector<std::string>>;
