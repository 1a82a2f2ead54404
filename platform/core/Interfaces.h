// Reference-counted interfaces for objects that the system hands around by interface
// (the tree's edit link, drag managers, the extended controls' state interfaces).
//
// An interface is an abstract class deriving virtually from IInterface with a GUID of its
// own; an object implements interfaces by deriving from them, and one implementation of
// the three base operations (TInterfacedObject's, or a component's that does not count)
// serves them all:
//
//   class IDTEditLink : public virtual IInterface {
//   public:
//       static constexpr TGUID IID{0x7D3A1C52, 0x96E4, 0x4B0F, {0xA8, 0xC1, ...}};
//       virtual bool BeginEdit() = 0;
//   };
//   class TStringEditLink : public TInterfacedObject, public IDTEditLink {
//       int32_t QueryInterface(const TGUID& IID, void** Obj) override
//       { return QueryInterfaces<IDTEditLink>(this, IID, Obj); }
//   };
//   TInterfacePtr<IDTEditLink> Link(New<TStringEditLink>());
//
// OLE's own interfaces (IDataObject, IDropTarget ...) stay the platform's COM ones.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/core/ObjectModel.h"
#include "platform/core/SysUtils.h"

constexpr int32_t S_Ok = 0;
constexpr int32_t E_NoInterface = static_cast<int32_t>(0x80004002u);

inline bool SameGUID(const TGUID& A, const TGUID& B)
{
    return std::memcmp(&A, &B, sizeof(TGUID)) == 0;
}

class IInterface {
public:
    static constexpr TGUID IID{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // Stores the interface IID of this object in Obj (counted) and answers S_Ok, or
    // stores nil and answers E_NoInterface.
    virtual int32_t QueryInterface(const TGUID& IID, void** Obj) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    ~IInterface() = default;
};

// Answers the first of the interfaces Is whose identity is IID, or IInterface itself.
template <class... Is, class T>
int32_t QueryInterfaces(T* Self, const TGUID& IID, void** Obj)
{
    void* Found = nullptr;
    if (SameGUID(IID, IInterface::IID))
        Found = static_cast<IInterface*>(Self);
    ((Found == nullptr && SameGUID(IID, Is::IID) ? (Found = static_cast<Is*>(Self), 0) : 0), ...);
    *Obj = Found;
    if (!Found)
        return E_NoInterface;
    static_cast<IInterface*>(Self)->AddRef();
    return S_Ok;
}

// An object that lives as long as interface references to it exist: the last Release
// frees it. It starts with no reference; the first smart pointer takes one.
class TInterfacedObject : public TObject, public virtual IInterface {
    TARN_CLASS(TInterfacedObject, TObject)
public:
    int32_t QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaces<>(this, IID, Obj); }
    int32_t AddRef() override { return ++FRefCount; }
    int32_t Release() override
    {
        int32_t Count = --FRefCount;
        if (Count == 0)
            Free();
        return Count;
    }
    int32_t RefCount() const { return FRefCount; }

private:
    int32_t FRefCount = 0;
};

// A counted reference to an interface: copies add a reference, destruction releases it.
template <class I>
class TInterfacePtr {
public:
    TInterfacePtr() = default;
    TInterfacePtr(std::nullptr_t) {}
    TInterfacePtr(I* Value) : FPtr(Value)
    {
        if (FPtr)
            FPtr->AddRef();
    }
    TInterfacePtr(const TInterfacePtr& Other) : TInterfacePtr(Other.FPtr) {}
    TInterfacePtr(TInterfacePtr&& Other) noexcept : FPtr(std::exchange(Other.FPtr, nullptr)) {}
    ~TInterfacePtr() { Reset(); }

    TInterfacePtr& operator=(TInterfacePtr Other) noexcept
    {
        std::swap(FPtr, Other.FPtr);
        return *this;
    }

    void Reset()
    {
        if (I* Old = std::exchange(FPtr, nullptr))
            Old->Release();
    }
    // Takes a reference the caller already counted (as QueryInterface gives it).
    static TInterfacePtr Adopt(I* Value)
    {
        TInterfacePtr Result;
        Result.FPtr = Value;
        return Result;
    }

    I* Get() const { return FPtr; }
    I* operator->() const { return FPtr; }
    I& operator*() const { return *FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    friend bool operator==(const TInterfacePtr& A, const TInterfacePtr& B) { return A.FPtr == B.FPtr; }

private:
    I* FPtr = nullptr;
};

// The interface I of an object, when the object implements interfaces and answers I.
template <class I>
TInterfacePtr<I> Supports(IInterface* Instance)
{
    void* Obj = nullptr;
    if (Instance && Instance->QueryInterface(I::IID, &Obj) == S_Ok)
        return TInterfacePtr<I>::Adopt(static_cast<I*>(Obj));
    return nullptr;
}

template <class I>
TInterfacePtr<I> Supports(TObject* Instance)
{
    return Supports<I>(dynamic_cast<IInterface*>(Instance));
}
