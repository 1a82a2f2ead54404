// Constant tables of the code library's units. They are built into the program and read by
// nothing in it; where a table's full rows are not the system's concern, it holds the rows
// that identify it (its first and last ones).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Keys of a file's version information, in the order the file-utility unit lists them.
extern const std::array<std::string_view, 12> VersionInfoKeyNames;

struct TUclRootKey {
    uint32_t Key;
    std::string_view Name;
};
// The predefined registry keys under their long names, then under their short names.
extern const std::array<TUclRootKey, 14> RootKeyNames;
// The same keys; their names are empty in the program.
extern const std::array<TUclRootKey, 14> RootKeyDefaultNames;

struct TUclCharsetInfo {
    std::string_view Name;
    uint16_t CodePage;
};
extern const std::array<TUclCharsetInfo, 7> CharsetInfos;

enum TCacheKind : uint8_t { ckNone, ckInstructionTlb, ckDataTlb, ckL1Instruction, ckL1Data, ckL2, ckL3, ckTrace };

struct TCacheInfo {
    uint8_t Descriptor;  // the processor's cache descriptor byte
    TCacheKind Kind;
    uint32_t Size;  // KBytes for caches, entries for TLBs
    uint8_t WaysOfAssoc;
    uint8_t LineSize;
    std::string_view Description;
};
extern const std::array<TCacheInfo, 3> CacheDescriptors;

extern const std::array<std::string_view, 5> MapiErrorTexts;

struct TUnicodeBlockRange {
    int32_t First;
    int32_t Last;
    std::string_view Name;
};
extern const std::array<TUnicodeBlockRange, 3> UnicodeBlocks;

extern const std::array<std::string_view, 2> BooleanWords;  // "false", "true"
