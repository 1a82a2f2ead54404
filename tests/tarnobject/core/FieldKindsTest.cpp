/*
 * Checks how the raw storage of each field kind is shown as text, read as an integer, assigned and
 * stepped within limits, and how parameter rows and edit kinds are set up. A parameterised suite
 * runs one table of kinds through FieldToText and FieldToInteger with the format settings pinned.
 * The other tests each cover one group of helpers with values built by hand.
 */
#include "tarnobject/core/FieldKinds.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Copies the object bytes of Value in host byte order, giving the stored form that a field of that
// type holds.
template <class T>
TBytes Raw(T Value)
{
    TBytes B(sizeof Value);
    std::memcpy(B.data(), &Value, sizeof Value);
    return B;
}

// BitNumber 0 shows the whole value; a nonzero BitNumber shows only that bit, counted from 1, as
// On or Off. Integer is what FieldToInteger should return for the same bytes.
struct TKindCase {
    const char* Name;
    TSFieldKind Kind;
    TBytes Stored;
    uint16_t BitNumber;
    std::string Text;
    int32_t Integer;
};

TGUID SampleGuid()
{
    return TGUID{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
}

std::vector<TKindCase> KindCases()
{
    // Time kinds hold a fraction of a day. Times under an hour are expected as minutes, seconds
    // and hundredths, longer ones as hours, minutes and seconds, and the integer in milliseconds.
    // 3599.9996 s rounds up to a full hour, while 3599.5 s stays below it.
    constexpr double Second = 1.0 / 86400;
    // Pros1000 stores permille divided by 864000, so 500/864000 shows as 50.0%. A LongWord shows
    // as unsigned, but its integer wraps to -1.
    return {
        {"Byte", FK_Byte, Raw<uint8_t>(200), 0, "200", 200},
        {"ByteBitSet", FK_Byte, Raw<uint8_t>(0x04), 3, "On", 4},
        {"ByteBitClear", FK_Byte, Raw<uint8_t>(0x04), 1, "Off", 4},
        {"BoolOn", FK_Bool, Raw<uint8_t>(1), 0, "On", 1},
        {"BoolOff", FK_Bool, Raw<uint8_t>(0), 0, "Off", 0},
        {"BoolHasNoBits", FK_Bool, Raw<uint8_t>(1), 1, "NoBit", 1},
        {"Word", FK_Word, Raw<uint16_t>(65535), 0, "65535", 65535},
        {"WordBit16", FK_Word, Raw<uint16_t>(0x8000), 16, "On", 0x8000},
        {"SmallInt", FK_SmallInt, Raw<int16_t>(-5), 0, "-5", -5},
        {"Integer", FK_Integer, Raw<int32_t>(-100000), 0, "-100000", -100000},
        {"LongWordIsUnsigned", FK_LongWord, Raw<uint32_t>(0xFFFFFFFF), 0, "4294967295", -1},
        {"LongWordBit32", FK_LongWord, Raw<uint32_t>(0x80000000), 32, "On", INT32_MIN},
        {"ShortInt", FK_ShortInt, Raw<int8_t>(-3), 0, "-3", -3},
        {"TimeUnderAnHour", FK_TimeDate, Raw(90.5 * Second), 0, "01:30.50", 90500},
        {"TimeOfHours", FK_TimeDate, Raw(7200 * Second), 0, "02:00:00", 7200000},
        {"TimeOfOneHour", FK_TimeDate, Raw(3600 * Second), 0, "01:00:00", 3600000},
        {"TimeRoundedUpToOneHour", FK_TimeDate, Raw(3599.9996 * Second), 0, "01:00:00", 3600000},
        {"TimeJustUnderAnHour", FK_TimeDate, Raw(3599.5 * Second), 0, "59:59.50", 3599500},
        {"TimeZero", FK_TimeDate, Raw(0.0), 0, "", 0},
        {"Single", FK_Single, Raw(3.14159f), 0, "3.14", 0},
        {"ByteBits", FK_ByteBits, Raw<uint8_t>(0x15), 0, "1,3,5", 0x15},
        {"ByteBitsNone", FK_ByteBits, Raw<uint8_t>(0), 0, "", 0},
        {"WordBits", FK_WordBits, Raw<uint16_t>(0x8001), 0, "1,16", 0x8001},
        {"Date", FK_Date, Raw(EncodeDate(2024, 3, 5)), 0, "3/5/2024", 0},
        {"DateZero", FK_Date, Raw(0.0), 0, "", 0},
        {"Pros1000", FK_Pros1000, Raw(500.0 / 864000), 0, "50.0%", 0},
        {"ProsWordFull", FK_ProsWord, Raw<uint16_t>(1000), 0, "  %  ", 1000},
        {"ProsWordAbove", FK_ProsWord, Raw<uint16_t>(1234), 0, " 123%", 1234},
        {"Color", FK_Color, TBytes{1, 2, 3}, 0, "", 0x010203},
        {"Guid", FK_Guid, Raw(SampleGuid()), 0, "01234567-89AB-CDEF-0123-456789ABCDEF", 0},
        {"WordKindNeedsItsObject", FK_WordKind, Raw<uint16_t>(7), 0, "??", 7},
        {"LongBits", Fk_LongBits, Raw<uint32_t>(6), 0, "??", 6},
        {"Special", FK_Special, Raw<uint32_t>(6), 0, "??", 0},
        {"Graphic", FK_Graphic, Raw<uint32_t>(6), 0, "", 0},
        {"Int64", FK_Int64, Raw<int64_t>(6), 0, "??", 0},
    };
}

class FieldKindTest : public testing::TestWithParam<TKindCase> {
protected:
    // Texts in the fixed start format, whatever the user's locale.
    TFormatSettingsScope Pinned;
};

TEST_P(FieldKindTest, StoredValueAsTextAndInteger)
{
    const TKindCase& Case = GetParam();
    // FieldToText and FieldToInteger take only a pointer, so the stored bytes are padded with
    // zeros to MaxFieldValueSize before either reads them.
    TBytes Storage = Case.Stored;
    Storage.resize(MaxFieldValueSize);
    EXPECT_EQ(FieldToText(Storage.data(), Case.Kind, Case.BitNumber), Case.Text);
    EXPECT_EQ(FieldToInteger(Storage.data(), Case.Kind), Case.Integer);
}

// Names each instance after its case Name, so a failure reports the kind by name rather than by
// index.
INSTANTIATE_TEST_SUITE_P(Kinds, FieldKindTest, testing::ValuesIn(KindCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FieldKindsTest, TextKindAndNilFields)
{
    std::string Name = "Box";
    EXPECT_EQ(FieldToText(&Name, FK_Text, 0), "Box");
    EXPECT_EQ(FieldToInteger(&Name, FK_Text), 0);
    EXPECT_EQ(FieldToText(nullptr, FK_Byte, 0), "??");
    EXPECT_EQ(FieldToInteger(nullptr, FK_Byte), 0);
}

TEST(FieldKindsTest, TimeTextUsesTheDecimalSeparator)
{
    // The separator is global, so it is saved and restored afterwards. EXPECT_EQ does not return
    // on failure, so the restore still runs.
    char Old = DecimalSeparator();
    SetDecimalSeparator(',');
    double Time = 61.25 / 86400;
    EXPECT_EQ(FieldToText(&Time, FK_TimeDate, 0), "01:01,25");
    SetDecimalSeparator(Old);
}

TEST(FieldKindsTest, AssignmentRules)
{
    // Arguments are the kind, then the source, then the destination.
    uint8_t Byte = 5;
    uint8_t Same = 5;
    EXPECT_FALSE(AssignFieldValue(FK_Byte, &Same, &Byte)) << "an equal value is not stored";

    uint8_t Flag = 0;
    // A Bool reads a 32-bit source and stores 7 as 1.
    uint32_t Seven = 7;
    EXPECT_TRUE(AssignFieldValue(FK_Bool, &Seven, &Flag));
    EXPECT_EQ(Flag, 1);

    struct {
        uint8_t Bool = 0;
        uint8_t After = 0xEE;
    } Packed;
    uint32_t One = 1;
    AssignFieldValue(FK_Bool, &One, &Packed.Bool);
    EXPECT_EQ(Packed.After, 0xEE) << "a Bool is one byte";

    double Time = 1;
    // Five thousandths of a second is stored as 0.
    double Tiny = 0.005 / 86400;
    EXPECT_TRUE(AssignFieldValue(FK_TimeDate, &Tiny, &Time));
    EXPECT_EQ(Time, 0);
    EXPECT_TRUE(AssignFieldValue(FK_TimeDate, &Time, &Time)) << "times always store";

    double Date = 0;
    // A date keeps only the whole day and drops the time of day.
    double Moment = 45000.75;
    AssignFieldValue(FK_Date, &Moment, &Date);
    EXPECT_EQ(Date, 45000);

    uint16_t Bits = 0x0F;
    // TBitsChange holds whether to set and then a mask: {0, 0x05} clears bits 0x05 of 0x0F, giving
    // 0x0A, and {1, 0x100} then sets 0x100.
    TBitsChange Clear{0, 0x05};
    EXPECT_TRUE(AssignFieldValue(FK_WordBits, &Clear, &Bits));
    EXPECT_EQ(Bits, 0x0A);
    TBitsChange Set{1, 0x100};
    AssignFieldValue(FK_WordBits, &Set, &Bits);
    EXPECT_EQ(Bits, 0x10A);

    std::string Text = "a";
    std::string NewText = "b";
    EXPECT_TRUE(AssignFieldValue(FK_Text, &NewText, &Text));
    EXPECT_EQ(Text, "b");
    EXPECT_FALSE(AssignFieldValue(FK_Text, &NewText, &Text));

    uint16_t Word = 1;
    uint16_t Two = 2;
    EXPECT_TRUE(AssignFieldValue(static_cast<TSFieldKind>(FK_Word | 0x80), &Two, &Word)) << "bit $80 is ignored";
    EXPECT_EQ(Word, 2);

    uint8_t Untouched = 9;
    // A command kind reports true but writes nothing.
    EXPECT_TRUE(AssignFieldValue(FK_Command, &Two, &Untouched));
    EXPECT_EQ(Untouched, 9);
}

TEST(FieldKindsTest, Steps)
{
    // ClampStep shrinks Step so that Value plus Step stays within Min and Max, and returns whether
    // any move is left. 250 plus 10 under 255 becomes 5, and 0xFFFFFFF0 plus 100 becomes 15
    // instead of wrapping.
    struct {
        uint32_t Value;
        int32_t Step;
        uint32_t Min, Max;
        bool Moves;
        int32_t Clamped;
    } Unsigned[] = {{250, 10, 0, 255, true, 5},
                    {255, 1, 0, 255, false, 0},
                    {3, -5, 0, 255, true, -3},
                    {0, -1, 0, 255, false, 0},
                    {0xFFFFFFF0u, 100, 0, 0xFFFFFFFFu, true, 15}};
    for (auto& C : Unsigned) {
        int32_t Step = C.Step;
        EXPECT_EQ(ClampStep(C.Value, Step, C.Min, C.Max), C.Moves) << C.Value << " " << C.Step;
        EXPECT_EQ(Step, C.Clamped) << C.Value << " " << C.Step;
    }
    // The signed form keeps -2147483640 at or above -2147483647, so -10 becomes -7.
    int32_t Step = -10;
    EXPECT_TRUE(ClampStepSigned(-2147483640, Step, -2147483647, 2147483647));
    EXPECT_EQ(Step, -7);

    // ProsWord steps clamp at 0 and 65535 and report false when the value cannot move.
    struct {
        uint16_t Value;
        int32_t Steps;
        bool Changed;
        uint16_t Result;
    } Pros[] = {{995, 10, true, 1095}, {100, -200, true, 0}, {0, -1, false, 0}, {65000, 1000, true, 65535}, {500, 3, true, 503}};
    for (auto& C : Pros) {
        uint16_t V = C.Value;
        EXPECT_EQ(StepProsWord(V, C.Steps), C.Changed) << C.Value;
        EXPECT_EQ(V, C.Result) << C.Value;
    }
    // Pros1000 holds permille over 864000, so the result is scaled back before it is compared.
    double D = 995 / 864000.0;
    EXPECT_TRUE(StepPros1000(D, 10));
    EXPECT_NEAR(D * 864000, 1095, 1e-6);
    EXPECT_FALSE(StepPros1000(D = 0, -5));
}

TEST(FieldKindsTest, Parameters)
{
    TLParamDef Arr;
    // Adding at index 2 grows the array to three rows and copies the caption into the title.
    AddParam(Arr, 2, FK_Word, 7, "Universe", 50, LP_Editable, 1, 2, nullptr);
    ASSERT_EQ(Arr.size(), 3u);
    EXPECT_EQ(Arr[2].Caption, "Universe");
    EXPECT_EQ(Arr[2].Title, "Universe");
    EXPECT_EQ(Arr[2].ShowKind, FK_Word);
    EXPECT_EQ(Arr[2].ShowId, 7u);
    EXPECT_EQ(Arr[2].Width, 50);
    EXPECT_EQ(Arr[2].Alignment, 2);
    // A text column given width 120 is expected to come out 136 wide.
    AddParam(Arr, 0, FK_Text, 0, "Name", 120, 0, 0, 0, nullptr);
    EXPECT_EQ(Arr[0].Width, 136);
    EXPECT_EQ(Arr[0].Alignment, 0);

    // CopyParamData takes the kind and options of the source row but keeps the destination's
    // caption and width.
    CopyParamData(Arr[0], Arr[2]);
    EXPECT_EQ(Arr[0].Caption, "Name");
    EXPECT_EQ(Arr[0].Width, 136);
    EXPECT_EQ(Arr[0].FieldKind, FK_Word);
    EXPECT_EQ(Arr[0].Options, LP_Editable);

    TParamsOpt Opt;
    Opt.Words = {1};
    Opt.ItemIndex = 3;
    InitParamsOpt(Opt);
    EXPECT_TRUE(Opt.Words.empty());
    EXPECT_EQ(Opt.Selected, -1);
    EXPECT_EQ(Opt.ItemIndex, -2);

    // The 0x0001 and 0x0002 fields form the high and low words of the id.
    TUniqueRef Ref{5, 0x0001, 0x0002, 0xFFFF};
    EXPECT_EQ(UniqueRefId(Ref), 0x10002);
    ClearTypeId(Ref);
    EXPECT_EQ(Ref.ClassId, 0);
    EXPECT_EQ(Ref.Spare, 0);
}

// The property row's edit takes the plain kinds; the browser's cell edit takes the scaled
// ones as well. Every other kind has an editor of its own or none.
TEST(FieldKindsTest, EditKinds)
{
    struct TCase {
        TSFieldKind Kind;
        bool Plain;
        bool Scaled;
    };
    const TCase Cases[] = {
        {FK_Text, true, false},         {FK_Byte, true, false},      {FK_Word, true, false},
        {FK_SmallInt, true, false},     {FK_Integer, true, false},   {FK_LongWord, true, false},
        {FK_TimeDate, true, false},     {FK_Single, true, false},    {FK_ShortInt, true, false},
        {FK_Pros1000, false, true},     {FK_ProsWord, false, true},  {FK_CalibrateValue, false, true},
        {FK_Bool, false, false},        {FK_WordKind, false, false}, {FK_ByteKind, false, false},
        {FK_IntegerKind, false, false}, {Fk_LongBits, false, false}, {FK_Date, false, false},
        {FK_Special, false, false},     {FK_Guid, false, false},     {FK_PackedPalettes, false, false},
        {FK_Undefined, false, false},
    };
    for (const TCase& C : Cases) {
        // Puts the kind number into any failure message, since the loop alone would not show which
        // case failed.
        SCOPED_TRACE(static_cast<int>(C.Kind));
        EXPECT_EQ(IsPlainEditKind(C.Kind), C.Plain);
        EXPECT_EQ(IsScaledEditKind(C.Kind), C.Scaled);
    }
}

} // namespace
