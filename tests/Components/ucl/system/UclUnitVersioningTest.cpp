/*
 * Tests the per-module state that shares one unit version registry among modules of a process. The
 * first state publishes its registry in a named shared block, and later states find and reuse it.
 * Closing a sharer leaves the registry alone. Closing the creator withdraws it, and the remaining
 * states move to a new registry. The block is unmapped after the last close, and a mapping planted
 * under its name is not trusted.
 */
#include "Components/ucl/system/UclUnitVersioning.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {
const TUnitVersionInfo InfoA{"$URL: a $", "$Revision: 1 $", "$Date: x $", "UCL\\source\\common", "", nullptr};
const TUnitVersionInfo InfoB{"$URL: b $", "$Revision: 2 $", "$Date: y $", "UCL\\source\\windows", "", nullptr};
// Two distinct module values, used only as keys that tell the two modules apart in the registry.
constexpr TModuleInstance ModuleA = 0x140000000;
constexpr TModuleInstance ModuleB = 0x7FFA00000000;

// Builds the block name the tests expect the registry to be published under, with the process id
// appended.
std::string RegistryBlockName()
{
    return "ShmUCL_UnitVersions_" + std::to_string(GetCurrentProcessId());
}
}

TEST(TUnitVersionModuleState, TwoModulesShareOneRegistryThatOnlyTheCreatorFrees)
{
    TUnitVersionModuleState First;
    TUnitVersioning* Registry = First.Registry();
    ASSERT_NE(Registry, nullptr);
    Registry->AddInfo(ModuleA, &InfoA);
    {
        TUnitVersionModuleState Second;
        EXPECT_EQ(Second.Registry(), Registry);
        Second.Registry()->AddInfo(ModuleB, &InfoB);
        // The second state adds and removes only its own module, so the first module's record
        // survives its shut-down.
        Second.Registry()->RemoveModule(ModuleB);
        Second.Close();
        EXPECT_EQ(Second.Registry(), nullptr);
    }
    // The second module's shut-down left the registry and its records alone.
    ASSERT_EQ(First.Registry(), Registry);
    ASSERT_EQ(Registry->ModuleCount(), 1);
    EXPECT_EQ(Registry->Modules(0).Items(0), &InfoA);
}

TEST(TUnitVersionModuleState, AModuleThatSharesTheRegistryLeavesItPublishedAtItsClose)
{
    TUnitVersionModuleState First;
    TUnitVersioning* Registry = First.Registry();
    {
        TUnitVersionModuleState Second;
        ASSERT_EQ(Second.Registry(), Registry);
        Second.Close();
    }
    TUnitVersionModuleState Third;
    // After a sharer closes, the registry is still published while its creator lives, so a new
    // state finds the same one.
    EXPECT_EQ(Third.Registry(), Registry);
}

TEST(TUnitVersionModuleState, AfterItsCreatorClosesAModuleMovesToANewSharedRegistry)
{
    auto First = std::make_unique<TUnitVersionModuleState>();
    First->Registry()->AddInfo(ModuleA, &InfoA);
    TUnitVersionModuleState Second;
    ASSERT_EQ(Second.Registry(), First->Registry());
    // Freeing the creator withdraws its registry. The second state then holds a new, empty one,
    // and a third state shares that.
    First.reset();
    TUnitVersioning* Registry = Second.Registry();
    ASSERT_NE(Registry, nullptr);
    EXPECT_EQ(Registry->ModuleCount(), 0);
    TUnitVersionModuleState Third;
    EXPECT_EQ(Third.Registry(), Registry);
}

TEST(TUnitVersionModuleState, AfterCloseTheRegistryIsNil)
{
    TUnitVersionModuleState State;
    ASSERT_NE(State.Registry(), nullptr);
    State.Close();
    EXPECT_EQ(State.Registry(), nullptr);
    // A second Close on an already closed state is harmless and keeps the registry null.
    State.Close();
    EXPECT_EQ(State.Registry(), nullptr);
}

TEST(TUnitVersionModuleState, TheBlockIsUnmappedAfterTheLastClose)
{
    {
        TUnitVersionModuleState State;
        ASSERT_NE(State.Registry(), nullptr);
        HANDLE Block = OpenFileMappingA(FILE_MAP_READ, FALSE, RegistryBlockName().c_str());
        EXPECT_NE(Block, nullptr);
        CloseHandle(Block);
    }
    // Once the only state is gone, the named mapping no longer exists.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, RegistryBlockName().c_str()), nullptr);
}

TEST(TUnitVersionModuleState, PlantedMappingUnderTheRegistrysNameIsIgnored)
{
    HANDLE Planted = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(void*),
                                        RegistryBlockName().c_str());
    ASSERT_NE(Planted, nullptr);
    void* View = MapViewOfFile(Planted, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(void*));
    // An arbitrary address is written into the planted block's first pointer-sized bytes.
    const uintptr_t PlantedAddress = 0x0000DEAD0000BEEF;
    std::memcpy(View, &PlantedAddress, sizeof(PlantedAddress));

    TUnitVersionModuleState State;
    TUnitVersioning* Registry = State.Registry();
    ASSERT_NE(Registry, nullptr);
    // The state does not use the planted value as its registry, and makes a working registry of
    // its own.
    EXPECT_NE(reinterpret_cast<uintptr_t>(Registry), PlantedAddress);
    Registry->AddInfo(ModuleA, &InfoA);
    EXPECT_EQ(State.Registry()->ModuleCount(), 1);
    State.Close();

    uintptr_t After = 0;
    std::memcpy(&After, View, sizeof(After));
    // Closing leaves the planted block's contents as they were.
    EXPECT_EQ(After, PlantedAddress);
    UnmapViewOfFile(View);
    CloseHandle(Planted);
}
