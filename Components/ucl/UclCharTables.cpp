/*
 * Fills the reflected case map from the platform's type bits and case maps.
 */
#include "Components/ucl/UclCharTables.h"

void BuildReflectedCase(TUclCharTables& Tables)
{
    for (size_t C = 0; C < 256; ++C) {
        // A byte carrying both bits counts as upper and gets its lower case.
        if (Tables.Types[C] & CharTypeUpper)
            Tables.Reflected[C] = Tables.Lower[C];
        else if (Tables.Types[C] & CharTypeLower)
            Tables.Reflected[C] = Tables.Upper[C];
        else
            Tables.Reflected[C] = static_cast<uint8_t>(C);
    }
}
