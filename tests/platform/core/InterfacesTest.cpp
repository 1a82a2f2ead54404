/*
 * Checks reference-counted interfaces. TGreeter implements two interfaces through QueryInterfaces,
 * TInterfacePtr holds a counted reference, and Supports asks an object for an interface by its
 * IID. Alive counts the live TGreeter objects, so each test can see when the last reference frees
 * the object.
 */
#include "platform/core/Interfaces.h"

#include <gtest/gtest.h>

namespace {
// IInterface is a virtual base, so TGreeter holds a single copy of it under both interfaces.
class IGreeter : public virtual IInterface {
public:
    static constexpr TGUID IID{0x1E2D3C4B, 0x5A69, 0x4788, {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x01}};
    virtual std::string Greet() = 0;
};

class ICounter : public virtual IInterface {
public:
    static constexpr TGUID IID{0x1E2D3C4B, 0x5A69, 0x4788, {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x02}};
    virtual int Next() = 0;
};

class IUnused : public virtual IInterface {
public:
    static constexpr TGUID IID{0x1E2D3C4B, 0x5A69, 0x4788, {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x03}};
};

int Alive = 0;

class TGreeter : public TInterfacedObject, public IGreeter, public ICounter {
    TARN_CLASS(TGreeter, TInterfacedObject)
public:
    TGreeter() { ++Alive; }
    ~TGreeter() override { --Alive; }

    int32_t QueryInterface(const TGUID& IID, void** Obj) override
    {
        // Answers IGreeter and ICounter. The tests show IInterface is answered too, and any other
        // IID gets E_NoInterface.
        return QueryInterfaces<IGreeter, ICounter>(this, IID, Obj);
    }
    std::string Greet() override { return "hello"; }
    int Next() override { return ++FCount; }

private:
    int FCount = 0;
};
}

TEST(Interfaces, TheLastReferenceFreesTheObject)
{
    {
        TInterfacePtr<IGreeter> First(New<TGreeter>());
        EXPECT_EQ(Alive, 1);
        {
            TInterfacePtr<IGreeter> Copy = First;
            TInterfacePtr<IGreeter> Moved = std::move(Copy);
            // The move leaves its source empty and takes over the reference, so the count is 2:
            // First and Moved.
            EXPECT_FALSE(Copy);
            EXPECT_EQ(Moved->Greet(), "hello");
            EXPECT_EQ(dynamic_cast<TGreeter*>(Moved.Get())->RefCount(), 2);
        }
        EXPECT_EQ(Alive, 1);
        // Dropping the last reference destroys the object at once.
        First = nullptr;
        EXPECT_EQ(Alive, 0);
    }
    EXPECT_EQ(Alive, 0);
}

TEST(Interfaces, AnObjectAnswersTheInterfacesItImplementsAndNoOthers)
{
    TInterfacePtr<IGreeter> Greeter(New<TGreeter>());
    TInterfacePtr<ICounter> Counter = Supports<ICounter>(Greeter.Get());
    ASSERT_TRUE(Counter);
    EXPECT_EQ(Counter->Next(), 1);
    EXPECT_EQ(Counter->Next(), 2);
    EXPECT_FALSE(Supports<IUnused>(Greeter.Get()));

    // Obj starts non-null, which proves that a refused query clears it.
    void* Obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(Greeter->QueryInterface(IUnused::IID, &Obj), E_NoInterface);
    EXPECT_EQ(Obj, nullptr);
    EXPECT_TRUE(Supports<IInterface>(Greeter.Get()));
    // Both pointers refer to the same object, so it lives until the second reset.
    Counter.Reset();
    Greeter.Reset();
    EXPECT_EQ(Alive, 0);
}

TEST(Interfaces, AnObjectWithoutInterfacesSupportsNone)
{
    // A plain object has no interfaces and no counted pointer holds it, so it is freed by hand.
    // Supports answers false for it and for null.
    TObject* Plain = New<TObject>();
    EXPECT_FALSE(Supports<IGreeter>(Plain));
    EXPECT_FALSE(Supports<IGreeter>(static_cast<TObject*>(nullptr)));
    Plain->Free();
}
