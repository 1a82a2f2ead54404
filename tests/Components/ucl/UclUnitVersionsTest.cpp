/*
 * Checks that TUnitVersioning groups unit version records by module instance and keeps one copy of
 * a repeated record. It also checks that instances are told apart at full pointer width and that
 * every provider's ReleaseModule is called when a module is removed.
 */
#include "Components/ucl/UclUnitVersions.h"

#include <vector>

#include <gtest/gtest.h>

namespace {
// Two distinct records; the tests compare them by address only.
const TUnitVersionInfo InfoA{"$URL: a $", "$Revision: 1 $", "$Date: x $", "UCL\\source\\common", "", nullptr};
const TUnitVersionInfo InfoB{"$URL: b $", "$Revision: 2 $", "$Date: y $", "UCL\\source\\windows", "", nullptr};

// Appends each released instance to a vector the test owns, so that vector must outlive every call
// to this provider.
class TRecordingProvider : public TUnitVersioningProvider {
public:
    explicit TRecordingProvider(std::vector<TModuleInstance>& Released) : FReleased(Released) {}
    void ReleaseModule(TModuleInstance Instance) override { FReleased.push_back(Instance); }

private:
    std::vector<TModuleInstance>& FReleased;
};
}

TEST(TUnitVersioning, TheSameRecordAddedTwiceIsKeptOnce)
{
    TUnitVersioning Registry;
    Registry.AddInfo(0x400000, &InfoA);
    // Adding the same record again for the same instance is ignored, and the earlier records keep
    // their order.
    Registry.AddInfo(0x400000, &InfoA);
    Registry.AddInfo(0x400000, &InfoB);
    ASSERT_EQ(Registry.ModuleCount(), 1);
    const TUnitVersioningModule& Module = Registry.Modules(0);
    ASSERT_EQ(Module.Count(), 2);
    EXPECT_EQ(Module.Items(0), &InfoA);
    EXPECT_EQ(Module.Items(1), &InfoB);
}

TEST(TUnitVersioning, ModulesAreKeptApartByPointerSizedInstance)
{
    TUnitVersioning Registry;
    // Both instances share the low 32 bits 0x12340000, so they stay apart only if instances are
    // kept at full width.
    const TModuleInstance High = static_cast<TModuleInstance>(0x7FF612340000ull);
    const TModuleInstance Low = 0x12340000;
    Registry.AddInfo(High, &InfoA);
    Registry.AddInfo(Low, &InfoB);
    ASSERT_EQ(Registry.ModuleCount(), 2);
    EXPECT_EQ(Registry.FindModule(High)->Items(0), &InfoA);
    EXPECT_EQ(Registry.FindModule(Low)->Items(0), &InfoB);
}

TEST(TUnitVersioning, RemoveModuleDropsTheModuleAndTellsEveryProvider)
{
    TUnitVersioning Registry;
    std::vector<TModuleInstance> Released;
    Registry.AddProvider(std::make_unique<TRecordingProvider>(Released));
    Registry.AddProvider(std::make_unique<TRecordingProvider>(Released));
    Registry.AddInfo(1, &InfoA);
    Registry.AddInfo(2, &InfoB);
    // Each of the two providers is told, so Released gets instance 1 twice.
    Registry.RemoveModule(1);
    ASSERT_EQ(Registry.ModuleCount(), 1);
    EXPECT_EQ(Registry.Modules(0).Instance(), 2u);
    EXPECT_EQ(Registry.FindModule(1), nullptr);
    EXPECT_EQ(Released, (std::vector<TModuleInstance>{1, 1}));
    // An instance with no module still reaches both providers and adds two more entries, while the
    // module count stays the same.
    Registry.RemoveModule(7);
    EXPECT_EQ(Registry.ModuleCount(), 1);
    EXPECT_EQ(Released.size(), 4u);
}
