// The skin engine's process-wide values. The program block prepares them once on the
// main thread before it makes the first form, and releases them after the message loop
// has ended:
//
//   InitializeSkinEngine();
//   ... create the application's forms, run the message loop ...
//   FinalizeSkinEngine();
//
// Start-up initialises OLE for the main thread (the trees' drag and drop needs it), loads
// the program file's icons, makes the shell's desktop folder and the painters' shared pixel
// accessors, looks up UpdateLayeredWindow, lets the packed skin reader's warning show as a
// message box and registers the skin's PNG picture as "png" (after the PNG codec's "PNG", so
// it wins while the engine runs); shut-down unregisters the picture, silences the reader
// again, drops the popup menus' backgrounds and the menu windows' subclasses, hides every
// glow, releases the accessors and UpdateLayeredWindow, frees the desktop folder and the
// icons, empties the list of registered forms, forgets the section name of
// SMC_INVALIDATESECTION and uninitialises OLE. The other values of the engine (SM_SKINCMD,
// TransparentColor, EmptyCacheInfo, DefaultScrollWidth, the visual-styles entry point) hold
// from the program's load on. No flag of the NT platform is kept: this 64-bit program runs
// only on NT.
#pragma once

// A second call before shut-down does nothing, so OLE is initialised once.
void InitializeSkinEngine();
// Nothing without a start-up; after it the engine can be started again.
void FinalizeSkinEngine();
bool SkinEngineInitialized();
