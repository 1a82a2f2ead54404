// The program's box screens: the service through which the boxes open the "Set IP"
// dialog and hand their image lists to the browser that shows them.
#pragma once

// Installs the service for the rest of the program; running it again does nothing more.
void InstallBoxScreens();
