// The start-up and shut-down of the extended control library: LibraryApplication is made
// and freed here.
#pragma once

// Makes LibraryApplication; running it again does nothing more.
void InitializeXcUnits();
// Frees what InitializeXcUnits made.
void FinalizeXcUnits();
