/*
 * Creates the library application and the global container only when they are missing, so repeated
 * initialisation keeps the existing ones, then registers the tab-sheet and setting classes.
 * FinalizeXcUnits frees both globals and sets them to nil.
 */
#include "Components/xc/XcUnits.h"

#include "Components/xc/XcCFCSettingObject.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcPageControl.h"
#include "platform/core/ObjectModel.h"

void InitializeXcUnits()
{
    if (!xc::LibraryApplication)
        xc::LibraryApplication = New<TXcApplication>(nullptr);
    if (!xc::GlobalContainer)
        xc::GlobalContainer = New<TXcContainer>(nullptr);
    RegisterClassByName(TXcTabSheet::StaticClass());
    RegisterSettingClasses();
}

void FinalizeXcUnits()
{
    FreeAndNil(xc::GlobalContainer);
    FreeAndNil(xc::LibraryApplication);
}
