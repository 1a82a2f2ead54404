// Constant tables of the component library's utility units: colour names, dialog-button
// names, entities, alphabets and name lists. Built into the program; nothing reads them.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/Colors.h"

struct TColorNameEntry {
    TColor Value;
    std::string_view Constant;
    std::string_view Description;
};
extern const std::array<TColorNameEntry, 20> StandardColorNames;
extern const std::array<TColorNameEntry, 40> ExtendedColorNames;
extern const std::array<TColorNameEntry, 30> SystemColorNames;

extern const std::array<std::string_view, 11> DialogButtonNames;

struct THtmlCode {
    std::string_view Html;
    std::string_view Text;  // UTF-8
};
extern const std::array<THtmlCode, 7> HtmlCodes;

extern const std::string_view Base64Alphabet;
extern const std::string_view UrlSafeChars;
extern const std::string_view HexDigits;

// Properties the component library's property store leaves out.
extern const std::array<std::string_view, 18> IgnoredPropertyNames;

extern const std::array<std::string_view, 5> TrueBooleanWords;
extern const std::array<std::string_view, 4> GlyphKindNames;
