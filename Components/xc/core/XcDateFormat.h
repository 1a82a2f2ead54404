// TXcDateFormat: dates to text and back in the system's short or long format or a custom
// one, the fixed-width form in which an edit shows a date while it is typed into, and
// which date field lies under a position of such a text. Names and separators come from
// the program's format settings; the current century from the program's clock.
#pragma once

#include <cstdint>
#include <string>

#include "Components/xc/core/XcObject.h"
#include "platform/core/Clock.h"

enum TXcDateFormats : uint8_t { dfShortSystem, dfLongSystem, dfCustom };

class TXcDateFormat : public TXcObject {
    TARN_CLASS(TXcDateFormat, TXcObject)
public:
    // Copies Format, YearDelta and FormatStr without announcing.
    void Assign(TPersistent* Source) override;

    // Every "/" stands for the date separator.
    std::string GetFormatString() const;
    // Runs of D, M and Y become the date's fields; other run lengths give nothing and
    // every other character is copied.
    std::string FormatDate(TDateTime Date) const;
    // As FormatDate, each field padded on the right to a fixed width, so that fields keep
    // their places while the date is edited.
    std::string FormatEditDate(TDateTime Date) const;
    // Reads S field by field along the format; what is missing stays 1 January 1900. A
    // two-digit year falls into the current century, or the one before when it is above
    // the window. False when a field of S reads as nothing: a number field without digits
    // keeps its value, a month name that names no month gives month 0.
    bool DecodeDateText(const std::string& S, uint16_t& Year, uint16_t& Day, uint16_t& Month) const;
    // A February day past the month's end is lowered to its last day. A text that does
    // not read as a date, an empty one too, raises EConvertError "Invalid date format!".
    TDateTime ParseDate(const std::string& S) const;

    // The date fields of an edit text T (positions 1-based; a field's end is the position
    // after its last character). Kinds: D runs 1..4, M runs 11..14, Y runs 21..24.
    // FieldAt answers the field number from 1, 0 beyond the text's end + 1, -1 outside
    // every field; the others answer 0 outside every field.
    int FieldAt(int Pos, const std::string& T) const;
    int FieldKindAt(int Pos, const std::string& T) const;
    int FieldStartAt(int Pos, const std::string& T) const;
    int FieldLengthAt(int Pos, const std::string& T) const;
    // The start of the field after the one at Pos, or of that one when it is the last.
    int NextFieldStart(int Pos, const std::string& T) const;
    // The start of the field before the one at Pos, or 1.
    int PreviousFieldStart(int Pos, const std::string& T) const;

    const std::string& FormatStr() const { return FFormatStr; }
    // OnChanging first; announced while Format is dfCustom.
    void SetFormatStr(const std::string& Value);
    TXcDateFormats Format() const { return FFormat; }
    void SetFormat(TXcDateFormats Value);
    // -1: the program's two-digit-year window.
    int8_t YearDelta() const { return FYearDelta; }
    void SetYearDelta(int8_t Value) { FYearDelta = Value; }

    TNotifyEvent OnChanging;

private:
    int TwoDigitYearWindow() const;

    std::string FFormatStr;
    TXcDateFormats FFormat = dfShortSystem;
    int8_t FYearDelta = -1;
};
