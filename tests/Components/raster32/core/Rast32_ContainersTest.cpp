/*
 * Exercises published-property registration and copying on three small TPersistent classes, and
 * name lookup in a class list. RegisterSampleProperties, run once by the suite setup, gives
 * TPropTarget getters and setters for Size, Ratio and Caption and an object accessor for Inner,
 * and gives TPropSource a string Extra. The tests check that a derived class lists its parent's
 * properties first. They check that a copy goes in property order filtered by kind, copies an
 * object through Assign and skips an object missing on either side. A property the destination
 * lacks raises after the earlier ones are written.
 */
#include "Components/raster32/core/Rast32_Containers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Assign copies Value from another TPropInner and passes any other source to the base class; the
// copy of Inner lands here.
class TPropInner : public TPersistent {
    TARN_CLASS(TPropInner, TPersistent)
public:
    int Value = 0;

    void Assign(TPersistent* Source) override
    {
        if (auto* S = dynamic_cast<TPropInner*>(Source)) {
            Value = S->Value;
            return;
        }
        inherited::Assign(Source);
    }
};

// The copy writes through the setters, which log the order of the writes.
class TPropTarget : public TPersistent {
    TARN_CLASS(TPropTarget, TPersistent)
public:
    int64_t Size = 0;
    double Ratio = 0;
    std::string Caption;
    std::unique_ptr<TPropInner> Inner;
    std::vector<std::string> Writes;
};

class TPropSource : public TPropTarget {
    TARN_CLASS(TPropSource, TPropTarget)
public:
    std::string Extra;
};

// An unchecked downcast for the accessors: each accessor is registered on the class it casts to,
// so the instance must be of that class or a descendant.
template <class T>
T* Self(TObject* Instance)
{
    return static_cast<T*>(Instance);
}

template <class T>
const T* Self(const TObject* Instance)
{
    return static_cast<const T*>(Instance);
}

void RegisterSampleProperties()
{
    // Each entry is name, kind, value getter, value setter and object accessor; the tkClass entry
    // has only the accessor, and the value entries have no accessor. The order given here is the
    // order the properties are listed and copied in.
    RegisterPublishedProperties(
        TPropTarget::StaticClass(),
        {
            {"Size", tkInteger, [](const TObject* I) { return TPropertyValue(Self<TPropTarget>(I)->Size); },
             [](TObject* I, const TPropertyValue& V) {
                 Self<TPropTarget>(I)->Size = std::get<int64_t>(V);
                 Self<TPropTarget>(I)->Writes.push_back("Size");
             },
             nullptr},
            {"Inner", tkClass, nullptr, nullptr,
             [](const TObject* I) -> TPersistent* { return Self<TPropTarget>(I)->Inner.get(); }},
            {"Ratio", tkFloat, [](const TObject* I) { return TPropertyValue(Self<TPropTarget>(I)->Ratio); },
             [](TObject* I, const TPropertyValue& V) {
                 Self<TPropTarget>(I)->Ratio = std::get<double>(V);
                 Self<TPropTarget>(I)->Writes.push_back("Ratio");
             },
             nullptr},
            {"Caption", tkString, [](const TObject* I) { return TPropertyValue(Self<TPropTarget>(I)->Caption); },
             [](TObject* I, const TPropertyValue& V) {
                 Self<TPropTarget>(I)->Caption = std::get<std::string>(V);
                 Self<TPropTarget>(I)->Writes.push_back("Caption");
             },
             nullptr},
        });
    // Extra's setter logs nothing, so Writes only ever shows TPropTarget's properties.
    RegisterPublishedProperties(
        TPropSource::StaticClass(),
        {
            {"Extra", tkString, [](const TObject* I) { return TPropertyValue(Self<TPropSource>(I)->Extra); },
             [](TObject* I, const TPropertyValue& V) { Self<TPropSource>(I)->Extra = std::get<std::string>(V); },
             nullptr},
        });
}

class PublishedPropertiesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterSampleProperties(); }

    // Every property gets a non-default value, and Inner is created with Value 7.
    static void Fill(TPropTarget& Object)
    {
        Object.Size = 42;
        Object.Ratio = 0.25;
        Object.Caption = "Cells";
        Object.Inner = std::make_unique<TPropInner>();
        Object.Inner->Value = 7;
    }
};

TEST_F(PublishedPropertiesTest, ListsTheParentsPropertiesFirstInDeclarationOrder)
{
    std::vector<std::string> Names;
    // TPropSource registers only Extra; the parent's four come first, in their registration order.
    for (const TPublishedProperty& P : PublishedProperties(TPropSource::StaticClass()))
        Names.emplace_back(P.Name);
    EXPECT_EQ(Names, (std::vector<std::string>{"Size", "Inner", "Ratio", "Caption", "Extra"}));
}

TEST_F(PublishedPropertiesTest, CopiesValuesInOrderAndAssignsObjects)
{
    TPropTarget Source, Dest;
    Fill(Source);
    // Dest gets its own Inner so the class property has an object on both sides to assign between.
    Dest.Inner = std::make_unique<TPropInner>();
    CopyPublishedProperties(&Source, &Dest, {tkInteger, tkFloat, tkString, tkClass});
    // Inner is copied through Assign, not a setter, so it is absent from the writes.
    EXPECT_EQ(Dest.Writes, (std::vector<std::string>{"Size", "Ratio", "Caption"}));
    EXPECT_EQ(Dest.Size, 42);
    EXPECT_EQ(Dest.Ratio, 0.25);
    EXPECT_EQ(Dest.Caption, "Cells");
    EXPECT_EQ(Dest.Inner->Value, 7);
}

TEST_F(PublishedPropertiesTest, CopiesOnlyTheKindsAsked)
{
    TPropTarget Source, Dest;
    Fill(Source);
    Dest.Inner = std::make_unique<TPropInner>();
    CopyPublishedProperties(&Source, &Dest, {tkString});
    EXPECT_EQ(Dest.Writes, (std::vector<std::string>{"Caption"}));
    EXPECT_EQ(Dest.Size, 0);
    // Inner keeps 0 because tkClass was not among the kinds asked for.
    EXPECT_EQ(Dest.Inner->Value, 0);
}

TEST_F(PublishedPropertiesTest, SkipsAnObjectThatOneSideLacks)
{
    TPropTarget Source, Dest;
    Fill(Source);
    // Dest has no Inner, so the class property is skipped and Inner stays null, while the integer
    // is still copied.
    CopyPublishedProperties(&Source, &Dest, {tkInteger, tkClass});
    EXPECT_EQ(Dest.Inner, nullptr);
    EXPECT_EQ(Dest.Size, 42);
}

TEST_F(PublishedPropertiesTest, APropertyTheDestinationLacksRaisesAfterTheEarlierOnes)
{
    TPropSource Source;
    TPropTarget Dest;
    Fill(Source);
    Source.Extra = "more";
    // Extra, registered last, has no counterpart on TPropTarget; the copy raises EPropertyError on
    // reaching it, and the three writes before it stay.
    EXPECT_THROW(CopyPublishedProperties(&Source, &Dest, {tkInteger, tkFloat, tkString}), EPropertyError);
    EXPECT_EQ(Dest.Writes, (std::vector<std::string>{"Size", "Ratio", "Caption"}));
}

TEST(ClassList, FindsAClassByItsExactName)
{
    TClassList List;
    // Add returns the new entry's index, starting at 0.
    EXPECT_EQ(List.Add(TPropTarget::StaticClass()), 0);
    List.Add(TPropSource::StaticClass());
    EXPECT_EQ(List.Items(1), TPropSource::StaticClass());
    EXPECT_EQ(List.Find("TPropSource"), TPropSource::StaticClass());
    EXPECT_EQ(List.Find("TPropTarget"), TPropTarget::StaticClass());
    // Find compares names exactly: a lower-case spelling or a class never added gives nullptr.
    EXPECT_EQ(List.Find("tpropsource"), nullptr);
    EXPECT_EQ(List.Find("TPropInner"), nullptr);
}

}  // namespace
