/*
 * Builds a small class tree on TObject to check class references: name, parent, inheritance and
 * factory. It also checks message dispatch up the Dispatch chain to DefaultHandler, Is/As casting,
 * FreeAndNil, and lookup of registered classes by name. Construction and destruction hooks append
 * to the shared Journal, so tests that inspect it clear it first.
 */
#include "platform/core/ObjectModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Journal;

class TAnimal : public TObject {
    TARN_CLASS(TAnimal, TObject)
public:
    void AfterConstruction() override { Journal.push_back("after " + ClassName()); }
    void BeforeDestruction() override { Journal.push_back("before " + ClassName()); }
    // Handles message 1 itself and hands anything else to the parent's Dispatch.
    void Dispatch(TMessage& Message) override
    {
        switch (Message.Msg) {
        case 1:
            Message.Result = 10;
            return;
        }
        inherited::Dispatch(Message);
    }
    // Messages no class handles end here with Result -1.
    void DefaultHandler(TMessage& Message) override { Message.Result = -1; }
};

class TDog : public TAnimal {
    TARN_CLASS(TDog, TAnimal)
public:
    void Dispatch(TMessage& Message) override
    {
        switch (Message.Msg) {
        case 2:
            Message.Result = 20;
            return;
        }
        inherited::Dispatch(Message);
    }
};

class TCat : public TAnimal {
    TARN_CLASS(TCat, TAnimal)
public:
    explicit TCat(int Lives) : FLives(Lives) {}
    int Lives() const { return FLives; }

private:
    int FLives;
};

} // namespace

TEST(ObjectModel, ClassReferencesKnowNamesAndParents)
{
    EXPECT_STREQ(TDog::StaticClass()->Name, "TDog");
    EXPECT_EQ(TDog::StaticClass()->Parent, TAnimal::StaticClass());
    EXPECT_TRUE(TDog::StaticClass()->InheritsFrom(TObject::StaticClass()));
    EXPECT_FALSE(TAnimal::StaticClass()->InheritsFrom(TDog::StaticClass()));
    EXPECT_FALSE(TDog::StaticClass()->InheritsFrom(TCat::StaticClass()));
}

TEST(ObjectModel, FactoryConstructsThroughClassReferenceWithHooks)
{
    Journal.clear();
    TClass Class = TDog::StaticClass();
    TObject* Obj = Class->NewObject();
    EXPECT_EQ(Obj->ClassType(), Class);
    EXPECT_EQ(Obj->ClassName(), "TDog");
    Obj->Free();
    // NewObject runs AfterConstruction and Free runs BeforeDestruction, each once and in that
    // order.
    EXPECT_EQ(Journal, (std::vector<std::string>{"after TDog", "before TDog"}));
    EXPECT_EQ(TCat::StaticClass()->NewObject, nullptr); // needs an argument
}

TEST(ObjectModel, DispatchWalksTheClassChainToDefaultHandler)
{
    struct Case {
        uint32_t Msg;
        intptr_t Result;
    };
    TDog Dog;
    // Message 3 passes through TDog and TAnimal unhandled and reaches DefaultHandler, giving -1.
    for (Case C : {Case{1, 10}, Case{2, 20}, Case{3, -1}}) {
        TMessage M;
        M.Msg = C.Msg;
        Dog.Dispatch(M);
        EXPECT_EQ(M.Result, C.Result) << "message " << C.Msg;
    }
}

TEST(ObjectModel, IsAndAs)
{
    TCat Cat(9);
    TObject* Obj = &Cat;
    EXPECT_TRUE(Is<TAnimal>(Obj));
    EXPECT_FALSE(Is<TDog>(Obj));
    EXPECT_FALSE(Is<TAnimal>(static_cast<TObject*>(nullptr)));
    EXPECT_EQ(As<TCat>(Obj)->Lives(), 9);
    EXPECT_EQ(As<TCat>(static_cast<TObject*>(nullptr)), nullptr);
    // As returns nullptr for a nil object but throws EInvalidCast for an object of an unrelated
    // class.
    EXPECT_THROW(As<TDog>(Obj), EInvalidCast);
}

TEST(ObjectModel, FreeAndNilClearsTheReference)
{
    Journal.clear();
    TAnimal* Animal = New<TDog>();
    FreeAndNil(Animal);
    EXPECT_EQ(Animal, nullptr);
    // FreeAndNil both frees the object, which runs its destruction hook, and sets the caller's
    // pointer to nullptr.
    EXPECT_EQ(Journal.back(), "before TDog");
}

TEST(ObjectModel, RegisteredClassesAreFoundByNameAndUnknownNamesAnswerNil)
{
    // The registry is reached through free functions, so this holds only while nothing has
    // registered TDog earlier in the run.
    EXPECT_EQ(FindClassByName("TDog"), nullptr) << "not registered yet";
    RegisterClassByName(TDog::StaticClass());
    // Registering the same class twice is accepted, and lookup ignores case.
    RegisterClassByName(TDog::StaticClass());
    RegisterClassByName(TAnimal::StaticClass());
    EXPECT_EQ(FindClassByName("TDog"), TDog::StaticClass());
    EXPECT_EQ(FindClassByName("tdog"), TDog::StaticClass());
    EXPECT_EQ(FindClassByName("TAnimal"), TAnimal::StaticClass());
    EXPECT_EQ(FindClassByName("TCat"), nullptr);
    EXPECT_EQ(FindClassByName(""), nullptr);

    // A class found by name builds its objects like its reference does.
    Journal.clear();
    TObject* Dog = FindClassByName("TDog")->NewObject();
    EXPECT_EQ(Dog->ClassName(), "TDog");
    Dog->Free();
    EXPECT_EQ(Journal, (std::vector<std::string>{"after TDog", "before TDog"}));
}
