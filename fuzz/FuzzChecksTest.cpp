// The heap bound of the fuzz targets counts only what the input's own thread holds: the
// fuzzer's own threads (its memory watcher starts just before the first input) allocate and
// free whenever they like.
#include <array>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "fuzz/FuzzChecks.h"

namespace {
using TBlock = std::unique_ptr<std::array<char, 4096>>;

struct TOtherThreadCase {
    const char* Name;
    std::function<void(TBlock& Earlier, TBlock& Later)> Work;
};

TEST(HeapBoundTest, OtherThreadsHeapDoesNotCount)
{
    const TOtherThreadCase Cases[] = {
        {"frees what was held before the bound", [](TBlock& Earlier, TBlock&) { Earlier.reset(); }},
        {"holds more than the bound",
         [](TBlock&, TBlock& Later) { Later = std::make_unique<std::array<char, 4096>>(); }},
    };
    for (const TOtherThreadCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Earlier = std::make_unique<std::array<char, 4096>>();
        TBlock Later;
        const THeapBound Bound(1024);
        std::thread([&] { Case.Work(Earlier, Later); }).join();
        auto Small = std::make_unique<char[]>(16);
        EXPECT_NE(Small, nullptr);
    }
}

void HoldTwoBlocksUnderBound()
{
    const THeapBound Bound(1024);
    auto First = std::make_unique<std::array<char, 600>>();
    auto Second = std::make_unique<std::array<char, 600>>();
}

TEST(HeapBoundDeathTest, OwnThreadHoldingMoreThanTheBoundEnds)
{
    EXPECT_DEATH(HoldTwoBlocksUnderBound(), "");
}

TEST(HeapBoundTest, WhatItsThreadFreesIsNoLongerHeld)
{
    const THeapBound Bound(1024);
    for (int I = 0; I < 4; ++I) {
        auto Block = std::make_unique<std::array<char, 600>>();
        EXPECT_NE(Block, nullptr);
    }
}
}  // namespace
