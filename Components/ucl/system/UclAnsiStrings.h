// The character tables of the string units, filled from the platform.
#pragma once

#include "Components/ucl/UclCharTables.h"

// The tables of the ANSI string unit and the independent set of the string-helper unit.
extern TUclCharTables AnsiCharTables;
extern TUclCharTables StringCharTables;

// Each byte's CT_CTYPE1 type in the user's default locale and its case by the platform's
// in-place conversion; then the reflected map. Tables already loaded stay as they are.
void LoadCharTables(TUclCharTables& Tables);
