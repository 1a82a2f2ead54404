// Field addresses and parameters: every value of a TTarnObject is addressed by a field
// kind and a 32-bit field id. The kind fixes how the value is stored, compared, assigned,
// shown as text and as an integer, and stepped; this unit holds those rules and the
// parameter records (columns and property rows) that views read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TTarnObject;

enum TSFieldKind : uint8_t {
    FK_Text = 0,
    FK_Byte = 1,
    FK_Bool = 2,
    FK_Word = 3,
    FK_SmallInt = 4,
    FK_Integer = 5,
    FK_LongWord = 6,
    FK_TimeDate = 7,
    FK_WordKind = 8,
    FK_ByteKind = 9,
    FK_IntegerKind = 10,
    Fk_LongBits = 11,
    FK_Special = 12,
    FK_Command = 13,
    FK_Calculated = 14,
    FK_Status = 15,
    FK_Single = 16,
    FK_ByteBits = 17,
    FK_Date = 18,
    FK_WordBits = 19,
    FK_Pros1000 = 20,
    FK_ProsWord = 21,
    FK_Subobject = 22,
    FK_ChanLevel = 23,
    FK_Color = 24,
    FK_Graphic = 25,
    FK_CalibrateValue = 26,
    FK_FieldImage = 27,
    FK_Int64 = 28,
    FK_CommandText = 29,
    FK_Guid = 30,
    FK_ShortInt = 31,
    FK_DoubleWordCommand = 32,
    FK_UniqueId = 33,
    FK_Parameter = 34,
    FK_PackedPalettes = 35,
    // Stands for any field in events and notifications.
    FK_Undefined = 36,
};

// Bit $80 of a kind is a flag of its own and ignored when a value is assigned.
inline TSFieldKind PlainKind(TSFieldKind Kind)
{
    return static_cast<TSFieldKind>(Kind & 0x7F);
}

// The three bit-set kinds, whose fields are written bit by bit.
inline bool IsBitSetKind(TSFieldKind Kind)
{
    return Kind == Fk_LongBits || Kind == FK_ByteBits || Kind == FK_WordBits;
}

// The kinds an edit shows and takes as their own text: the name, the whole numbers, the
// time and the float.
inline bool IsPlainEditKind(TSFieldKind Kind)
{
    switch (Kind) {
    case FK_Text:
    case FK_Byte:
    case FK_Word:
    case FK_SmallInt:
    case FK_Integer:
    case FK_LongWord:
    case FK_TimeDate:
    case FK_Single:
    case FK_ShortInt: return true;
    default: return false;
    }
}

// The kinds whose text is a scaled value: per-mille times, tenths of a second and
// calibration values. The browser's in-place edit takes them as text too; a property
// row shows them read only.
inline bool IsScaledEditKind(TSFieldKind Kind)
{
    return Kind == FK_Pros1000 || Kind == FK_ProsWord || Kind == FK_CalibrateValue;
}

// Pseudo fields that every object answers.
constexpr uint32_t FI_Count = 1001;            // FK_Integer: the count the owner's query gives
constexpr uint32_t FI_SubList = 1002;          // FK_Integer: field strings list the sub-objects
constexpr uint32_t FI_DisplayName = 1101;      // FK_Special
constexpr uint32_t FI_OwnerText = 1102;        // FK_Special: the same pseudo field of the owner
constexpr uint32_t FI_Reference = 1104;        // FK_Special: the object this one refers to
constexpr uint32_t FI_ClassName = 1105;        // FK_Special: display name of the class id
constexpr uint32_t FI_ClassNumberName = 1106;  // FK_Special: class name, number and name
constexpr uint32_t FI_Name = 1107;             // FK_Special
// An FK_Subobject id above this one addresses the object itself.
constexpr uint32_t FI_SubobjectSelf = 65534;

// Options of a parameter.
constexpr int32_t LP_Editable = 0x01;
constexpr int32_t LP_WheelInc = 0x02;
constexpr int32_t LP_LevelBar = 0x08;
constexpr int32_t LP_DivBy10 = 0x10;
constexpr int32_t LP_Percent = 0x20;
constexpr int32_t LP_CheckImage = 0x40;

// Owner-chain event codes (BubbleEvent).
constexpr uint16_t EV_Inserted = 4100;
constexpr uint16_t EV_BeforeAdd = 4101;
constexpr uint16_t EV_BeforeInsert = 4102;
constexpr uint16_t EV_Deleted = 4103;
constexpr uint16_t EV_BeforeDelete = 4104;
constexpr uint16_t EV_BeforeSetField = 4107;
constexpr uint16_t EV_BeforeIncField = 4108;

// One parameter of an object: a column of the browser or a row of a property frame.
struct TLParam {
    int32_t Width = 0;
    std::string Caption;
    std::string Title;            // label of a property row
    TSFieldKind FieldKind = FK_Text;   // the kind written
    TSFieldKind ShowKind = FK_Text;    // the kind whose text is shown
    uint32_t FieldId = 0;
    uint32_t ShowId = 0;
    int32_t Index = 0;            // passed to GetFieldText as Index
    int32_t Options = 0;          // LP_...; further bits belong to the browser
    int32_t StatusMask = 0;       // status-list interest; both 0 = no subscription
    int32_t DataMask = 0;
    TTarnObject* Obj = nullptr;
    uint8_t Number = 0;           // passed to GetFieldText as Number (a bit number)
    uint8_t ZeroAsOne = 0;        // show the value plus one
    uint8_t Fixed = 0;            // the cell's object may not be dragged, no structure commands
    uint8_t Alignment = 0;        // 0 left, 2 centre
};
using TLParamDef = std::vector<TLParam>;

// Options and outputs of a parameter read-out.
struct TParamsOpt {
    std::vector<uint16_t> Words;
    int32_t Selected = -1;
    int32_t ItemIndex = -2;   // out: the item index for a combo editor
    uint8_t Group = 0;        // the browser's parameter-filter group
    uint8_t Flag13 = 0;
    uint16_t Flag14 = 0;
};
void InitParamsOpt(TParamsOpt& Opt);

// Fills Arr[Index] (growing the array to at least Index + 1 entries): both kinds and ids,
// caption and title, the width (16 more at index 0), options, masks and Obj; alignment 0
// for FK_Text, 2 for every other kind.
void AddParam(TLParamDef& Arr, uint16_t Index, TSFieldKind FieldKind, uint32_t FieldId, const std::string& Caption,
              int32_t Width, int32_t Options, int32_t StatusMask, int32_t DataMask, TTarnObject* Obj);
void SetParamField(TLParam& P, TSFieldKind FieldKind, uint32_t FieldId);
// Everything from FieldKind on; Width, Caption and Title stay.
void CopyParamData(TLParam& Dst, const TLParam& Src);

// The stored value of an FK_UniqueId field: a reference to an object by class and id.
struct TUniqueRef {
    uint16_t ClassId = 0;
    uint16_t IdHigh = 0;
    uint16_t IdLow = 0;   // the number shown
    uint16_t Spare = 0;
};
static_assert(sizeof(TUniqueRef) == 8);
int32_t UniqueRefId(const TUniqueRef& Ref);
void ClearTypeId(TUniqueRef& Ref);

// What a write to a bit-set kind (Fk_LongBits, FK_ByteBits, FK_WordBits) carries: the
// bits of Mask are set or cleared.
struct TBitsChange {
    uint8_t Set = 0;
    uint32_t Mask = 0;
};

// Room for the value of any kind but FK_Text (whose value is a std::string): field writes
// read at most this many bytes from their data.
constexpr size_t MaxFieldValueSize = 16;

// The storage a field pointer points at, per kind: std::string (FK_Text), uint8_t
// (FK_Byte, FK_Bool, FK_ByteKind, FK_ByteBits), int8_t (FK_ShortInt), uint16_t (FK_Word,
// FK_WordKind, FK_WordBits, FK_ProsWord, FK_CalibrateValue), int16_t (FK_SmallInt),
// int32_t (FK_Integer, FK_IntegerKind), uint32_t (FK_LongWord, Fk_LongBits), float
// (FK_Single), double (FK_TimeDate, FK_Date, FK_Pros1000), uint8_t[3] (FK_Color), int64_t
// (FK_Int64), TUniqueRef (FK_UniqueId), TGUID (FK_Guid). A write's data has the same form,
// except that bit-set kinds take a TBitsChange.

// The text of a stored value. With BitNumber > 0: "On" or "Off" for bit BitNumber - 1 of
// an FK_Byte, FK_Word or FK_LongWord, "NoBit" for other kinds. Kinds without a text of
// their own (enumerations, references, pseudo fields) give "??".
std::string FieldToText(const void* P, TSFieldKind FieldKind, uint16_t BitNumber);
// The integer of a stored value; 0 for a nil pointer and for kinds without one.
int32_t FieldToInteger(const void* P, TSFieldKind FieldKind);
// Stores Src into Dst by the kind's rule; False when nothing changed because the value
// was equal (kinds that always store, or store nothing, answer True).
bool AssignFieldValue(TSFieldKind FieldKind, const void* Src, void* Dst);

// Cut Step so that Value + Step stays within Min..Max; 0 when Value is already at the
// limit it heads for. Answers Step <> 0.
bool ClampStep(uint32_t Value, int32_t& Step, uint32_t Min, uint32_t Max);
bool ClampStepSigned(int32_t Value, int32_t& Step, int32_t Min, int32_t Max);
// Steps a value in tenths of a percent: above 100 % a step counts ten times; never below 0,
// at most 65535. Answers whether the value changed.
bool StepProsWord(uint16_t& Value, int32_t Steps);
// The same rule in units of 1/864000 of the stored value.
bool StepPros1000(double& Value, int32_t Steps);
