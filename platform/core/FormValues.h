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

// The kind of the next value, left where it is.
TFormValueKind PeekFormValueKind(TStream* Stream);

// Names of properties and of set elements: one length byte, then the characters.
void WriteShortName(TStream* Stream, const std::string& Name);
std::string ReadShortName(TStream* Stream);

// An identifier (an enumeration's value, a colour's name): vaIdent and a short name. The
// reader raises EReadError "Invalid property value" for a value of another kind.
void WriteIdentValue(TStream* Stream, const std::string& Name);
std::string ReadIdentValue(TStream* Stream);

// A set: vaSet, the element names, an empty name.
void WriteSetValue(TStream* Stream, const std::vector<std::string>& Names);
// The element names of a set; nothing for a value of another kind, which is passed over
// whole.
std::optional<std::vector<std::string>> ReadSetValue(TStream* Stream);

void WriteWideStringValue(TStream* Stream, const std::wstring& Text);
// A wide string, or an ANSI string (either length) converted to wide; a value of another
// kind raises EReadError "Invalid property value".
std::wstring ReadWideStringValue(TStream* Stream);

// Lists: vaList, the values, then vaNull. ReadListStart raises EReadError "Invalid property
// value" for a value of another kind; ReadListEnd takes the closing vaNull and answers true,
// or leaves the next value where it is and answers false.
void WriteListStart(TStream* Stream);
void WriteListEnd(TStream* Stream);
void ReadListStart(TStream* Stream);
bool ReadListEnd(TStream* Stream);

// Collections: vaCollection, then each item as a list of property names and values
// (WriteListStart ... WriteListEnd), an item perhaps led by its order number as an integer,
// then vaNull (WriteListEnd). ReadCollectionStart raises EReadError "Invalid property
// value" for a value of another kind.
void WriteCollectionStart(TStream* Stream);
void ReadCollectionStart(TStream* Stream);

// An integer in the smallest of vaInt8, vaInt16 and vaInt32 that holds it; any of the
// three reads.
void WriteIntegerValue(TStream* Stream, int32_t Value);
int32_t ReadIntegerValue(TStream* Stream);

// A float as vaExtended, the processor's 80-bit extended value.
void WriteExtendedValue(TStream* Stream, long double Value);
long double ReadExtendedValue(TStream* Stream);

// An ANSI string: vaString when it fits a one-byte length, else vaLString; either reads.
void WriteStringValue(TStream* Stream, const std::string& Text);
std::string ReadStringValue(TStream* Stream);

// Passes over one value of any kind; an unknown kind, or lists nested too deep to be
// sound, raise EReadError "Invalid property value".
void SkipFormValue(TStream* Stream);
