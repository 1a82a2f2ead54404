/*
 * Fills a 256-entry set of type, lower-case and upper-case tables from the platform, once per set,
 * and the Loaded flag makes later calls return at once.
 */
#include "Components/ucl/system/UclAnsiStrings.h"

#include <windows.h>

TUclCharTables AnsiCharTables;
TUclCharTables StringCharTables;

void LoadCharTables(TUclCharTables& Tables)
{
    if (Tables.Loaded)
        return;
    // Each of the 256 byte values is converted alone, one character at a time.
    for (int C = 0; C < 256; ++C) {
        char Ch = static_cast<char>(C);
        WORD Type = 0;
        // Type stays 0 for a byte when the call fails.
        GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, &Ch, 1, &Type);
        Tables.Types[static_cast<size_t>(C)] = Type;
        char Lower = Ch;
        CharLowerBuffA(&Lower, 1);
        Tables.Lower[static_cast<size_t>(C)] = static_cast<uint8_t>(Lower);
        char Upper = Ch;
        CharUpperBuffA(&Upper, 1);
        Tables.Upper[static_cast<size_t>(C)] = static_cast<uint8_t>(Upper);
    }
    BuildReflectedCase(Tables);
    Tables.Loaded = true;
}
