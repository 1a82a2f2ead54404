// The program's box screens: the service through which the boxes open the "Set IP"
// dialog and their settings frame and hand their image lists to the browser that shows them,
// and the tool windows
// registered by name so that a layout can make them again.
#pragma once

// Installs the service for the rest of the program; running it again does nothing more.
void InstallBoxScreens();
