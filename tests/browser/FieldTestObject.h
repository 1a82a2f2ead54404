// A test object with one field of every kind the field-bound controls edit, for their
// tests: the stored values in the open, a switch that refuses writes, one that holds them
// back for a later report, a count of writes and a swatch painter.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "platform/Graphics.h"
#include "platform/core/SysUtils.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/core/FieldKinds.h"

namespace fieldtest {

constexpr uint32_t FieldId = 1;
constexpr uint32_t LiveDataBit = 0x01;

// An object with one field of every kind the controls edit (id 1 each), an enumerated
// field with gaps in its values, a switch that refuses writes, and a swatch painter.
class TFieldObject : public TRealTime {
    TARN_CLASS(TFieldObject, TRealTime)
public:
    uint8_t Byte = 5;
    uint16_t Word = 5;
    int16_t Small = 5;
    int32_t Integer = 5;
    uint32_t Long = 5;
    double Time = 0;
    float Single = 0;
    double Pros = 0;
    uint16_t ProsWord = 0;
    uint16_t Calibrate = 0;
    TGUID Guid{};
    uint8_t Bool = 0;
    uint8_t Mode = 5;
    uint32_t Bits = 0;
    double Date = 0;
    bool Refuse = false;
    // Writes are sent on, as to a box: the value comes with a later report (Change).
    bool ReportsLater = false;
    int Writes = 0;
    TColor SwatchColor = clNone;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        if (Id != FieldId)
            return inherited::GetFieldPtr(FieldKind, Id, P);
        switch (FieldKind) {
        case FK_Byte: P = &Byte; return true;
        case FK_Word: P = &Word; return true;
        case FK_SmallInt: P = &Small; return true;
        case FK_Integer: P = &Integer; return true;
        case FK_LongWord: P = &Long; return true;
        case FK_TimeDate: P = &Time; return true;
        case FK_Single: P = &Single; return true;
        case FK_Pros1000: P = &Pros; return true;
        case FK_ProsWord: P = &ProsWord; return true;
        case FK_CalibrateValue: P = &Calibrate; return true;
        case FK_Guid: P = &Guid; return true;
        case FK_Bool: P = &Bool; return true;
        case FK_ByteKind: P = &Mode; return true;
        case Fk_LongBits: P = &Bits; return true;
        case FK_Date: P = &Date; return true;
        default: return inherited::GetFieldPtr(FieldKind, Id, P);
        }
    }

    std::string GetEnumText(TSFieldKind FieldKind, uint32_t Id, int32_t Index, int32_t& Value) override
    {
        static const std::pair<int32_t, const char*> Modes[] = {{0, "Off"}, {5, "Dim"}, {9, "Full"}};
        if (FieldKind != FK_ByteKind || Id != FieldId)
            return inherited::GetEnumText(FieldKind, Id, Index, Value);
        if (Index < 0) {
            for (const auto& [V, Name] : Modes)
                if (V == Value)
                    return Name;
            return "??";
        }
        if (Index >= static_cast<int32_t>(std::size(Modes)))
            return {};
        Value = Modes[Index].first;
        return Modes[Index].second;
    }

    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& Id) override
    {
        return !Refuse && inherited::CanSetField(IsIncrement, FieldKind, Data, Id);
    }

    void SetFieldValue(TSFieldKind FieldKind, uint32_t Id, const void* Data, bool Notify) override
    {
        ++Writes;
        if (ReportsLater)
            return;
        // The framework leaves calibrations to the objects that keep them.
        if (FieldKind == FK_CalibrateValue)
            std::memcpy(&Calibrate, Data, sizeof Calibrate);
        inherited::SetFieldValue(FieldKind, Id, Data, Notify);
    }

    bool PaintField(TCanvas* Canvas, const TRect& Rect, TSFieldKind, uint32_t, int32_t, int32_t) override
    {
        if (SwatchColor == clNone)
            return false;
        Canvas->Brush()->SetColor(SwatchColor);
        Canvas->FillRect(Rect);
        return true;
    }

    // A change as a box reply makes it: stored, then told to the views.
    void Change(uint8_t Value)
    {
        Byte = Value;
        Word = Value;
        Mode = Value;
        NotifyFieldChanged(FK_Undefined, 0, false);
    }
};

inline double Stored(const TFieldObject* O, TSFieldKind Kind)
{
    switch (Kind) {
    case FK_Byte: return O->Byte;
    case FK_Word: return O->Word;
    case FK_SmallInt: return O->Small;
    case FK_Integer: return O->Integer;
    case FK_LongWord: return O->Long;
    case FK_TimeDate: return O->Time;
    case FK_Single: return O->Single;
    case FK_Pros1000: return O->Pros;
    case FK_ProsWord: return O->ProsWord;
    case FK_CalibrateValue: return O->Calibrate;
    default: return -1;
    }
}

inline void SetAllFieldsTo1(TFieldObject* O)
{
    O->Byte = 1;
    O->Word = 1;
    O->Small = 1;
    O->Integer = 1;
    O->Long = 1;
    O->Time = 1;
    O->Single = 1;
    O->Pros = 1;
    O->ProsWord = 1;
    O->Calibrate = 1;
    O->Writes = 0;
}

}

using fieldtest::FieldId;
using fieldtest::LiveDataBit;
using fieldtest::TFieldObject;
using fieldtest::SetAllFieldsTo1;
using fieldtest::Stored;
