/*
 * Reads the processor's identification words through the compiler's cpuid helpers on x86 builds,
 * and returns the all-zero identification elsewhere. Features are then tested against either the
 * standard or the extended feature word. TPerfTimer measures against the platform's monotonic
 * clock. One global instance of it lives between InitRast32System and DoneRast32System.
 */
#include "Components/raster32/core/Rast32_System.h"

#include "platform/core/Clock.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// The mask gives only the bit; HasCpuFeature decides whether the standard or the extended word is
// tested. Any other value gives 0, which tests false.
uint32_t FeatureMask(TCpuFeature Feature)
{
    switch (Feature) {
    case cfMMX: return 0x00800000;
    case cfExtendedMMX: return 0x00400000;
    case cfSSE: return 0x02000000;
    case cfSSE2: return 0x04000000;
    case cf3DNow: return 0x80000000;
    case cf3DNowExtended: return 0x40000000;
    }
    return 0;
}

}  // namespace

TCpuIdentification ReadCpuIdentification()
{
    TCpuIdentification Cpu;
#if defined(__i386__) || defined(__x86_64__)
    // The compiler's helper answers 0 where the flags register's bit 21 cannot be toggled.
    if (__get_cpuid_max(0, nullptr) == 0)
        return Cpu;
    Cpu.CpuidAvailable = true;
    unsigned A = 0, B = 0, C = 0, D = 0;
    // Function 1 answers the signature in A and the standard feature flags in D.
    __cpuid(1, A, B, C, D);
    Cpu.CpuSignature = A;
    Cpu.CpuFeatures = D;
    __cpuid(0x80000000, A, B, C, D);
    // Function 0x80000001 exists only when the highest extended function lies above 0x80000000;
    // otherwise the extended word stays 0.
    Cpu.CpuExtendedAvailable = A > 0x80000000;
    if (Cpu.CpuExtendedAvailable) {
        __cpuid(0x80000001, A, B, C, D);
        Cpu.CpuExtendedFeatures = D;
    }
#endif
    return Cpu;
}

bool HasCpuFeature(TCpuFeature Feature, const TCpuIdentification& Cpu)
{
    // The family is bits 8-11 of the signature: 0x633 gives family 6, while 0x4xx gives 4 and so
    // answers false for every feature.
    if (!Cpu.CpuidAvailable || ((Cpu.CpuSignature >> 8) & 0xF) < 5)
        return false;
    const bool Extended = Cpu.CpuExtendedAvailable && (Cpu.CpuExtendedFeatures & FeatureMask(Feature)) != 0;
    switch (Feature) {
    case cfExtendedMMX: return (Cpu.CpuFeatures & FeatureMask(cfSSE)) != 0 || Extended;
    case cf3DNow:
    case cf3DNowExtended: return Extended;
    default: return (Cpu.CpuFeatures & FeatureMask(Feature)) != 0;
    }
}

bool HasCpuFeature(TCpuFeature Feature)
{
    // Executes the identification instruction again on each call; a caller testing several
    // features can read once and use the two-argument form.
    return HasCpuFeature(Feature, ReadCpuIdentification());
}

TPerfTimer::TPerfTimer() : FStartMs(Clock().MonotonicMs()) {}

void TPerfTimer::Start()
{
    FStartMs = Clock().MonotonicMs();
}

uint64_t TPerfTimer::ElapsedMs() const
{
    return Clock().MonotonicMs() - FStartMs;
}

TPerfTimer* GlobalPerfTimer = nullptr;

void InitRast32System()
{
    // A repeated call keeps the existing timer, so its start time is not reset.
    if (!GlobalPerfTimer)
        GlobalPerfTimer = New<TPerfTimer>();
}

void DoneRast32System()
{
    FreeAndNil(GlobalPerfTimer);
}
