// A list of class references found by name, and the copying of published properties
// between two objects through the hand-written property table of their classes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/core/Sets.h"

TARN_DECLARE_EXCEPTION(EPropertyError, Exception);

class TClassList : public TList {
    TARN_CLASS(TClassList, TList)
public:
    int Add(TClass AClass);
    TClass Items(int Index) const;
    // The first class whose name equals Name exactly (case counts), nil when none.
    TClass Find(const std::string& Name) const;
};

enum TTypeKind : uint8_t { tkUnknown = 0, tkInteger, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod };
using TTypeKinds = TSet<TTypeKind>;

// A property read or written by value: ordinals (integers, enumerations, sets) as int64_t.
using TPropertyValue = std::variant<int64_t, double, std::string>;

// One published property. A class-typed property gives its object through GetObject; any
// other kind is read and written by value through Get and Set.
struct TPublishedProperty {
    const char* Name;
    TTypeKind Kind;
    TPropertyValue (*Get)(const TObject* Instance);
    void (*Set)(TObject* Instance, const TPropertyValue& Value);
    TPersistent* (*GetObject)(const TObject* Instance);
};

// The table of the properties Class declares itself, in declaration order; a class
// inherits the tables of its parents.
void RegisterPublishedProperties(TClass Class, std::vector<TPublishedProperty> Properties);
// Every published property of Class: the parents' first, each class in declaration order.
std::vector<TPublishedProperty> PublishedProperties(TClass Class);

// For every published property of Source's class whose kind is in Kinds, in order: a
// class-typed one is copied by Assign of Dest's object from Source's when both exist; any
// other is written by value to Dest's property of the same name (found ignoring case),
// and a Dest without that property raises EPropertyError.
void CopyPublishedProperties(TPersistent* Source, TPersistent* Dest, TTypeKinds Kinds);
