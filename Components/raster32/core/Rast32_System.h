// Processor features for the raster library, and the library's performance timer.
// HasCpuFeature is a pure function of the processor's identification words, so every
// processor the library might meet can be described to it.
#pragma once

#include <cstdint>

#include "platform/core/ObjectModel.h"

enum TCpuFeature : uint8_t { cfMMX = 0, cfExtendedMMX, cfSSE, cfSSE2, cf3DNow, cf3DNowExtended };

// What the identification instruction reports.
struct TCpuIdentification {
    bool CpuidAvailable = false;
    uint32_t CpuSignature = 0;          // function 1, EAX
    uint32_t CpuFeatures = 0;           // function 1, EDX
    bool CpuExtendedAvailable = false;  // function $80000000 reports more functions
    uint32_t CpuExtendedFeatures = 0;   // function $80000001, EDX
};

// The words of this processor; all False and 0 where the instruction does not exist.
TCpuIdentification ReadCpuIdentification();

// Processors below family 5 have none of the features; extended MMX is also implied by
// the SSE bit.
bool HasCpuFeature(TCpuFeature Feature, const TCpuIdentification& Cpu);
bool HasCpuFeature(TCpuFeature Feature);

// Milliseconds of the program's monotonic clock since Start (or since creation).
class TPerfTimer : public TObject {
    TARN_CLASS(TPerfTimer, TObject)
public:
    TPerfTimer();
    void Start();
    uint64_t ElapsedMs() const;

private:
    uint64_t FStartMs;
};

// The library's one timer: created by InitRast32System and freed by DoneRast32System.
extern TPerfTimer* GlobalPerfTimer;
void InitRast32System();
void DoneRast32System();
