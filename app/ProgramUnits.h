// The start and the end of the program around its message loop: the start-up of every
// unit in its fixed order, the services through which the lower layers open the screens,
// and the shut-down. The program block runs them; a test that runs the main window in
// its own process starts the same way.
#pragma once

// Once the application object exists: the utility units (which record their versions
// in the process's unit-version registry), the raster library's units, the PNG picture's
// file format, the extended control library's application object and global container,
// its theme manager (made without an owner, so it hooks no window), the class registry with the base classes, the status list with its "Update Dirty"
// thread, the browser, the channel views' message list, the class id of every object
// class, and the version information (whose product name becomes the title until the
// program sets its own).
// Running it again does nothing more.
void InitializeUnits();

// The screens that the boxes reach through their service: the "Set IP" dialog and the
// browser's image lists. (The browser's own service comes with InitializeUnits.)
void InstallScreenServices();

// After the message loop and before the forms go: the socket API is unloaded, the status
// list stops its thread and is freed, and the object system closes, so that no object
// message reaches a form being destroyed. The extended control library's theme manager,
// global container and application object go next; the raster library's units and then the utility units
// end last, each in reverse order; no unit version is recorded afterwards.
void FinalizeUnits();
