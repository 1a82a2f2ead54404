// Tests that need the library's application object make it in their set-up and free it
// in their tear-down, as the program's start-up and shut-down do.
#pragma once

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcUnits.h"

class XcApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeXcUnits();
        ASSERT_NE(xc::LibraryApplication, nullptr);
    }
    void TearDown() override { FinalizeXcUnits(); }

    TXcTimerPool* Pool() const { return xc::LibraryApplication->TimerPool(); }
    // One tick of the pool, as its platform timer would give it.
    void Tick() const { SendMessageA(Pool()->Handle(), WM_TIMER, 1, 0); }
    void Ticks(int Count) const
    {
        for (int I = 0; I < Count; ++I)
            Tick();
    }
};
