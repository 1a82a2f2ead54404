/*
 * Registers getter and setter pairs by class and name for two sample shapes. It then checks that
 * TOrdinalProperties and TObjectProperties find a property by name without regard to case. The
 * lookup climbs from the instance's class towards its ancestors, but never down to a descendant. A
 * nil instance or an unknown name yields no value, and writes succeed only where a setter was
 * registered.
 */
#include "platform/core/NamedProperties.h"

#include <gtest/gtest.h>

namespace {
class TShape : public TObject {
    TARN_CLASS(TShape, TObject)
public:
    int32_t Color = 7;
    TObject* Font = nullptr;
};

class TRoundShape : public TShape {
    TARN_CLASS(TRoundShape, TShape)
public:
    int32_t Radius = 3;
};

class TStranger : public TObject {
    TARN_CLASS(TStranger, TObject)
};

// Each test calls this before use. Radius gets an empty setter, which makes it read-only.
void RegisterShapes()
{
    TOrdinalProperties::Register(TShape::StaticClass(), "Color",
                                 {[](const TObject* S) { return static_cast<const TShape*>(S)->Color; },
                                  [](TObject* S, int32_t V) { static_cast<TShape*>(S)->Color = V; }});
    TOrdinalProperties::Register(TRoundShape::StaticClass(), "Radius",
                                 {[](const TObject* S) { return static_cast<const TRoundShape*>(S)->Radius; }, {}});
    TObjectProperties::Register(TShape::StaticClass(), "Font",
                                {[](const TObject* S) { return static_cast<const TShape*>(S)->Font; },
                                 [](TObject* S, TObject* V) { static_cast<TShape*>(S)->Font = V; }});
}
}

TEST(NamedProperties, APropertyIsFoundByClassAndNameUpTheClassChain)
{
    RegisterShapes();
    TRoundShape Round;
    TShape Plain;
    TStranger Stranger;
    struct TCase {
        const char* Name;
        const TObject* Instance;
        const char* Property;
        std::optional<int32_t> Value;
    };
    // Value holds the expected read, or nullopt where no property should be found; Has must answer
    // the same presence.
    const TCase Cases[] = {
        {"own class", &Plain, "Color", 7},
        {"any case", &Plain, "cOLOR", 7},
        {"inherited", &Round, "Color", 7},
        {"descendant's property", &Round, "Radius", 3},
        {"not offered by the ancestor", &Plain, "Radius", std::nullopt},
        {"unknown name", &Round, "FocusColor", std::nullopt},
        {"class without properties", &Stranger, "Color", std::nullopt},
        {"nil instance", nullptr, "Color", std::nullopt},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TOrdinalProperties::Get(Case.Instance, Case.Property), Case.Value);
        EXPECT_EQ(TOrdinalProperties::Has(Case.Instance, Case.Property), Case.Value.has_value());
    }
}

TEST(NamedProperties, WritesReachTheInstanceAndAMissingOrReadOnlyNameIsSkipped)
{
    RegisterShapes();
    TRoundShape Round;
    EXPECT_TRUE(TOrdinalProperties::Set(&Round, "color", 42));
    EXPECT_EQ(Round.Color, 42);
    // Set answers false and leaves the field untouched when the name is unknown, the setter is
    // empty or the instance is nil.
    EXPECT_FALSE(TOrdinalProperties::Set(&Round, "Radius", 9)) << "read-only";
    EXPECT_EQ(Round.Radius, 3);
    EXPECT_FALSE(TOrdinalProperties::Set(&Round, "FocusColor", 9));
    EXPECT_FALSE(TOrdinalProperties::Set(nullptr, "Color", 9));

    TShape FontObject;
    EXPECT_TRUE(TObjectProperties::Set(&Round, "Font", &FontObject));
    EXPECT_EQ(TObjectProperties::Get(&Round, "Font"), &FontObject);
    // Color is registered only as an ordinal, so the object table does not know it.
    EXPECT_FALSE(TObjectProperties::Has(&Round, "Color")) << "the tables of the two kinds are apart";
}
