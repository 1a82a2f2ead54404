// Gives each test of the fixture Base a registry key of its own: opened afresh after
// Base's set-up, closed and deleted before Base's tear-down.
#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/Registry.h"

template <class Base>
class RegistryKeyFixture : public Base {
protected:
    explicit RegistryKeyFixture(std::string Path) : FPath(std::move(Path)) {}

    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(OpenFreshKey());
    }
    void TearDown() override
    {
        DropKey();
        Base::TearDown();
    }

    // Deletes what an earlier run or step left under the key, then opens it.
    bool OpenFreshKey()
    {
        TRegistry().DeleteKey(FPath);
        return Reg.OpenKey(FPath, true);
    }
    void DropKey()
    {
        Reg.CloseKey();
        TRegistry().DeleteKey(FPath);
    }

    TRegistry Reg;

private:
    std::string FPath;
};
