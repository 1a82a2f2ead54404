// The tree library's process-wide state: platform and processor flags, OLE, the shared
// check and utility image lists, the header split cursor, the timer resolution and the
// reference clipboard format. Built by the first tree's constructor, released when the
// program ends.
#pragma once

#include <windows.h>

#include <string>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/ui/Controls.h"

class TCustomImageList;

namespace dtv {

// The application cursor number of the header split cursor.
constexpr TCursor crHeaderSplit = 100;

// Runs the start-up once; later calls do nothing.
void InitializeTreeGlobals();
bool GlobalsReady();

bool PlatformIsNT();
bool PlatformIsWin2000();
bool PlatformIsWinXP();
bool CpuHasMMX();
// True when the platform's visual themes are active for this program.
bool ThemeServicesEnabled();
// The clipboard format "Data Tree Reference".
UINT ReferenceFormat();

// The shared check image list of a kind; nil for ckCustom or before the start-up.
TCustomImageList* CheckImageList(TCheckImageKind Kind);
// Drop marks, sort glyphs and the hot bar of the header.
TCustomImageList* UtilityImages();

// Fills List with the square images of the library's image strip ResourceName; with
// MapColors the greys white, silver, grey and black take the system colours of window,
// button face, button shadow and button text. An unknown name fails the assertion
// "Internal image "<name>" is missing or corrupt.".
void LoadTreeImages(TCustomImageList* List, const std::string& ResourceName, bool MapColors);
// Draws every shared image list that shows system colours anew when the system colours
// differ from those they were drawn in, so once per change however many trees hear of it;
// nothing before the start-up.
void ReloadSystemColouredImages();
}
