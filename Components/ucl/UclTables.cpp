/*
 * Defines constant lookup tables used across the library: version-resource key names, registry
 * root keys, charset names with code pages, cache descriptors, MAPI error texts, Unicode block
 * ranges and boolean words.
 */
#include "Components/ucl/UclTables.h"

const std::array<std::string_view, 12> VersionInfoKeyNames = {
    "Comments",        "CompanyName",      "FileDescription", "FileVersion",    "InternalName", "LegalCopyright",
    "LegalTradeMarks", "OriginalFilename", "ProductName",     "ProductVersion", "SpecialBuild", "PrivateBuild",
};

// The seven long names come first, then the seven short forms with the same values in the same
// order. Each value therefore appears twice, and a search by value meets the long name first.
const std::array<TUclRootKey, 14> RootKeyNames = {{
    {0x80000000, "HKEY_CLASSES_ROOT"},
    {0x80000001, "HKEY_CURRENT_USER"},
    {0x80000002, "HKEY_LOCAL_MACHINE"},
    {0x80000003, "HKEY_USERS"},
    {0x80000004, "HKEY_PERFORMANCE_DATA"},
    {0x80000005, "HKEY_CURRENT_CONFIG"},
    {0x80000006, "HKEY_DYN_DATA"},
    {0x80000000, "HKCR"},
    {0x80000001, "HKCU"},
    {0x80000002, "HKLM"},
    {0x80000003, "HKUS"},
    {0x80000004, "HKPD"},
    {0x80000005, "HKCC"},
    {0x80000006, "HKDD"},
}};

// Holds the same fourteen values in the same order as RootKeyNames, so one index serves both
// tables.
const std::array<TUclRootKey, 14> RootKeyDefaultNames = {{
    {0x80000000, ""},
    {0x80000001, ""},
    {0x80000002, ""},
    {0x80000003, ""},
    {0x80000004, ""},
    {0x80000005, ""},
    {0x80000006, ""},
    {0x80000000, ""},
    {0x80000001, ""},
    {0x80000002, ""},
    {0x80000003, ""},
    {0x80000004, ""},
    {0x80000005, ""},
    {0x80000006, ""},
}};

// Names may share a code page: iso-8859-6 and arabic both give 28596, and us and us-ascii both
// give 20127.
const std::array<TUclCharsetInfo, 7> CharsetInfos = {{
    {"ASMO-708", 708},
    {"DOS-720", 720},
    {"iso-8859-6", 28596},
    {"arabic", 28596},
    {"us", 20127},
    {"us-ascii", 20127},
    {"x-ansi", 1252},
}};

// The three numbers follow the descriptions. The TLB entry has 32 entries, 4 ways and no line
// size; the data cache has 32 KBytes, 8 ways and 64-byte lines.
const std::array<TCacheInfo, 3> CacheDescriptors = {{
    {0x00, ckNone, 0, 0, 0, "Null descriptor"},
    {0x01, ckInstructionTlb, 32, 4, 0, "Instruction TLB: 4 KByte pages, 4-way set associative, 32 entries"},
    {0x2C, ckL1Data, 32, 8, 64, "1st level data cache: 32 KBytes, 8-way set associative, 64 byte line size"},
}};

// Indexed from 0, so reordering the five texts changes which text an index gives.
const std::array<std::string_view, 5> MapiErrorTexts = {
    "User abort", "General MAPI failure", "MAPI login failure", "Invalid recipients", "Not supported",
};

// The first entry, No-block, starts at -1, so the range fields take negative values.
const std::array<TUnicodeBlockRange, 3> UnicodeBlocks = {{
    {-1, 0, "No-block"},
    {0x0000, 0x007F, "Basic Latin"},
    {0x100000, 0x10FFFF, "Supplementary Private Use Area-B"},
}};

// Index 0 is false and 1 is true, so a bool converted to an index picks its word.
const std::array<std::string_view, 2> BooleanWords = {"false", "true"};
