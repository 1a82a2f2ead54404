#include "Components/xc/XcUnits.h"

#include "Components/xc/XcClass.h"

void InitializeXcUnits()
{
    if (!xc::LibraryApplication)
        xc::LibraryApplication = New<TXcApplication>(nullptr);
}

void FinalizeXcUnits()
{
    FreeAndNil(xc::LibraryApplication);
}
