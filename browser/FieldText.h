// The conversion of a field-bound edit's text into the value written to the field, by the
// field's kind and the edit's number rules. The field-bound edits share it, so a text
// means the same number in every one of them:
//
//   TEditValue Value;
//   if (ConvertFieldText(FK_Word, {ZeroAsOne, DivBy10, false, false}, Text, Value) == cvDone)
//       Obj->SetFieldChecked(true, FK_Word, Id, Value.Data, 0, 0);
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/SysUtils.h"
#include "tarnobject/core/FieldKinds.h"

// A converted value, ready for a field write. Integers travel as 64-bit values: on this
// little-endian target their first 1, 2 or 4 bytes are the value in the field kind's own
// width, so a reader of the kind's layout and a reader of a 32-bit value agree.
struct TEditValue {
    std::string Text;
    int64_t Integer = 0;
    float Single = 0;
    double Real = 0;
    TGUID Guid{};
    void* Data = nullptr;
};

enum TConversion : uint8_t {
    cvDone,
    cvStopped,      // nothing is written; the typed text stays
    cvOutOfRange,   // the same, after the error box
    cvNotATime,     // the same, after the error beep
};

struct TNumberRules {
    bool ZeroAsOne;   // integers are typed plus one
    bool DivBy10;     // a word holds tenths: n.d is n * 10 + d
    bool Percent;     // a byte is typed as a percentage 0..100
    bool Dmx;         // a word is typed as a DMX address universe.channel
};

// A time text completed for the time parse: "5" is 00:00:5, "1:05.5" is 00:1:05.500 (missing
// hours and minutes put in front, the fraction taken as milliseconds).
std::string CompletedTime(const std::string& Text);

// Converts Text for a field of Kind; Value.Data points at the converted value when the
// result is cvDone. An invalid GUID text raises the platform's conversion error.
TConversion ConvertFieldText(TSFieldKind Kind, const TNumberRules& Rules, const std::string& Text, TEditValue& Value);
