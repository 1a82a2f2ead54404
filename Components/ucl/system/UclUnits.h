// The start-up and the shut-down of the code library's units and the component library's
// utility units, in their fixed order. Every code-library unit records its version for the
// program's module while it runs.
#pragma once

#include <array>

#include "Components/ucl/UclUnitVersions.h"

struct TUclUnit {
    const char* Name;
    TUnitVersionInfo Version;
    void (*Init)();
    void (*Finalize)();
};

// The units in the order they start; they end in the reverse order.
extern const std::array<TUclUnit, 27> UclUnits;

// Running it again does nothing more.
void InitializeUclUnits();
// Closes the version registry on the way: no version record is left afterwards.
void FinalizeUclUnits();
