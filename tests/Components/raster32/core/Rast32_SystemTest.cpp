/*
 * Checks CPU feature detection against made-up identification records and against the running
 * processor, and checks the global performance timer's lifetime. HasCpuFeature is handed each
 * record, so the case table runs the same on any machine, while the x86-64 test reads the real
 * processor. The timer test installs a fake clock before InitRast32System so elapsed time is
 * advanced by hand.
 */
#include "Components/raster32/core/Rast32_System.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"

namespace {

// AllBits sets every feature bit, so the family word alone decides the family-4 cases.
constexpr uint32_t Family4 = 0x00000480;
constexpr uint32_t Family6 = 0x000006F0;
constexpr uint32_t AllBits = 0xFFFFFFFF;

struct TFeatureCase {
    const char* Name;
    TCpuIdentification Cpu;
    TCpuFeature Feature;
    bool Expected;
};

class CpuFeatureTest : public testing::TestWithParam<TFeatureCase> {};

TEST_P(CpuFeatureTest, AnswersFromTheIdentificationWords)
{
    EXPECT_EQ(HasCpuFeature(GetParam().Feature, GetParam().Cpu), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CpuFeatureTest,
    testing::Values(
        TFeatureCase{"NoIdentificationInstruction", {false, Family6, AllBits, true, AllBits}, cfMMX, false},
        TFeatureCase{"Family4HasNoMMX", {true, Family4, AllBits, true, AllBits}, cfMMX, false},
        TFeatureCase{"Family4HasNo3DNow", {true, Family4, AllBits, true, AllBits}, cf3DNow, false},
        TFeatureCase{"MMXBit", {true, Family6, 0x00800000, false, 0}, cfMMX, true},
        TFeatureCase{"MMXBitMissing", {true, Family6, 0x7F7FFFFF, false, 0}, cfMMX, false},
        TFeatureCase{"SSEBit", {true, Family6, 0x02000000, false, 0}, cfSSE, true},
        TFeatureCase{"SSE2Bit", {true, Family6, 0x04000000, false, 0}, cfSSE2, true},
        TFeatureCase{"SSEImpliesExtendedMMX", {true, Family6, 0x02000000, false, 0}, cfExtendedMMX, true},
        TFeatureCase{"ExtendedMMXFromExtendedWord", {true, Family6, 0, true, 0x00400000}, cfExtendedMMX, true},
        TFeatureCase{"ExtendedWordIgnoredWhenUnavailable", {true, Family6, 0, false, 0x00400000}, cfExtendedMMX, false},
        TFeatureCase{
            "ExtendedMMXBitOfTheStandardWordIsNotEnough", {true, Family6, 0x00400000, true, 0}, cfExtendedMMX, false},
        TFeatureCase{"ThreeDNowBit", {true, Family6, 0, true, 0x80000000}, cf3DNow, true},
        TFeatureCase{"ThreeDNowExtendedBit", {true, Family6, 0, true, 0x40000000}, cf3DNowExtended, true},
        TFeatureCase{"ThreeDNowOnlyInTheExtendedWord", {true, Family6, 0x80000000, true, 0}, cf3DNow, false},
        TFeatureCase{"ThreeDNowNeedsTheExtendedFunctions", {true, Family6, 0, false, 0x80000000}, cf3DNow, false}),
    [](const testing::TestParamInfo<TFeatureCase>& Info) { return std::string(Info.param.Name); });

#if defined(__x86_64__)
TEST(CpuFeatures, ThisProcessorHasTheFeaturesEveryX64Has)
{
    const TCpuIdentification Cpu = ReadCpuIdentification();
    EXPECT_TRUE(Cpu.CpuidAvailable);
    for (TCpuFeature F : {cfMMX, cfExtendedMMX, cfSSE, cfSSE2}) {
        SCOPED_TRACE(static_cast<int>(F));
        EXPECT_TRUE(HasCpuFeature(F));
    }
}
#endif

TEST(PerfTimer, StartUpCreatesTheTimerAndShutDownFreesIt)
{
    // The fake is installed before InitRast32System, so the timer starts at the fake's 1000 and
    // reads 25 after Advance(25).
    TFakeClock Fake(1000);
    SetClock(&Fake);
    InitRast32System();
    ASSERT_NE(GlobalPerfTimer, nullptr);
    Fake.Advance(25);
    EXPECT_EQ(GlobalPerfTimer->ElapsedMs(), 25u);
    // Start restarts the count from the clock's current time.
    GlobalPerfTimer->Start();
    EXPECT_EQ(GlobalPerfTimer->ElapsedMs(), 0u);
    DoneRast32System();
    EXPECT_EQ(GlobalPerfTimer, nullptr);
    // Fake lives on this test's stack, so the clock is set back to null before the test returns.
    SetClock(nullptr);
}

}  // namespace
