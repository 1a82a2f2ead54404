// Values as the toolkit's form streams hold them: one byte naming the kind of value, then
// the value itself (integers little-endian). The stream-only properties of controls read
// and write their values in this form:
//
//   sets:     vaSet, then each element name as a short text (one length byte and the
//             characters), then an empty name
//   strings:  vaString with a one-byte length, vaLString with a 32-bit length, each followed
//             by the ANSI characters; vaWString with a 32-bit count of UTF-16 units, then
//             the units
//
// Readers check every length against the bytes left before allocating; a short or broken
// value raises EReadError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

enum TFormValueKind : uint8_t {
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String,
};

// The element names of a set; nothing for a value of another kind, which is passed over
// whole.
std::optional<std::vector<std::string>> ReadSetValue(TStream* Stream);

void WriteWideStringValue(TStream* Stream, const std::wstring& Text);
// A wide string, or an ANSI string (either length) converted to wide; a value of another
// kind raises EReadError "Invalid property value".
std::wstring ReadWideStringValue(TStream* Stream);

// Passes over one value of any kind; an unknown kind, or lists nested too deep to be
// sound, raise EReadError "Invalid property value".
void SkipFormValue(TStream* Stream);
