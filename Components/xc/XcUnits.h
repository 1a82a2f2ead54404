// The start-up and shut-down of the extended control library: the application object and
// the global container are made and freed here, and the classes a text may name are
// registered by name.
#pragma once

// Makes xc::LibraryApplication, then xc::GlobalContainer, and registers TXcTabSheet and
// the face controller's eight settings classes by name; running it again does nothing
// more.
void InitializeXcUnits();
// Frees what InitializeXcUnits made.
void FinalizeXcUnits();
