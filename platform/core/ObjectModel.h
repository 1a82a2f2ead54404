// The object model of the toolkit layer: class references with names, parents and
// factories; is/as tests; construction and destruction hooks; and dispatch of message
// records by number.
//
// Every class of the system declares itself with TARN_CLASS(TName, TParent) at the top
// of its body. That gives it StaticClass(), ClassType(), `inherited`, and a factory
// when it can be built with no arguments or with an owner component.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/Exceptions.h"

class TObject;
class TComponent;

// A class reference: what the toolkit calls a metaclass.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    TObject* (*NewObject)();                    // nil when the class needs arguments
    TComponent* (*NewComponent)(TComponent*);   // the virtual constructor of components

    bool InheritsFrom(const TClassInfo* Other) const;

    template <class T>
    static TClassInfo Of(const char* Name, const TClassInfo* Parent);
};
using TClass = const TClassInfo*;

// The record of a message: number, two parameters and the result. Records with more
// fields (object and command messages) derive from it.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

class TObject {
public:
    using inherited = void;

    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass Class) const { return ClassType()->InheritsFrom(Class); }

    // Runs once the most derived constructor is done (objects made through New<> or a
    // class reference), and once before destruction (objects freed with Free).
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

    // Message methods: a class handles the numbers it knows in its Dispatch and passes
    // the rest to its base's Dispatch; what nobody handles reaches DefaultHandler.
    virtual void Dispatch(TMessage& Message) { DefaultHandler(Message); }
    virtual void DefaultHandler(TMessage&) {}

    // Calls BeforeDestruction, then deletes the object. Owned objects are freed this way.
    void Free();
};

template <class T, class... Args>
T* New(Args&&... args)
{
    T* Obj = new T(std::forward<Args>(args)...);
    Obj->AfterConstruction();
    return Obj;
}

inline void FreeObject(TObject* Obj)
{
    if (Obj)
        Obj->Free();
}

template <class T>
void FreeAndNil(T*& Obj)
{
    T* Old = Obj;
    Obj = nullptr;
    FreeObject(Old);
}

// Deleter for std::unique_ptr members that hold toolkit objects.
struct TObjectDeleter {
    void operator()(TObject* Obj) const { FreeObject(Obj); }
};

// `is` and `as`: a nil object is not of any class; `As` of a nil object answers nil.
template <class T, class U>
bool Is(const U* Obj)
{
    return dynamic_cast<const T*>(Obj) != nullptr;
}

[[noreturn]] void InvalidCast();

template <class T, class U>
T* As(U* Obj)
{
    if (!Obj)
        return nullptr;
    T* Result = dynamic_cast<T*>(Obj);
    if (!Result)
        InvalidCast();
    return Result;
}

// The registry of classes by name, for what is created from a class name in a text (frame
// descriptions, stored layouts). Classes are registered at start, on the main thread; a
// name is taken by the first class registered under it.
void RegisterClassByName(TClass Class);
// The registered class of that name, compared without regard to case; nil when none is.
TClass FindClassByName(const std::string& Name);

template <class T>
TClassInfo TClassInfo::Of(const char* Name, const TClassInfo* Parent)
{
    TClassInfo Info{Name, Parent, nullptr, nullptr};
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent*>)
        Info.NewComponent = [](TComponent* Owner) -> TComponent* { return New<T>(Owner); };
    else if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        Info.NewObject = []() -> TObject* { return New<T>(); };
    return Info;
}

#define TARN_CLASS(Name, Parent)                                                      \
public:                                                                               \
    using inherited = Parent;                                                         \
    static TClass StaticClass()                                                       \
    {                                                                                 \
        static const TClassInfo Info = TClassInfo::Of<Name>(#Name, Parent::StaticClass()); \
        return &Info;                                                                 \
    }                                                                                 \
    TClass ClassType() const override { return StaticClass(); }                       \
                                                                                      \
private:
