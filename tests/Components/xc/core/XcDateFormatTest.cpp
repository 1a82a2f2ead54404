// Dates to text and back in the system, long and custom formats, the fixed-width edit
// form and the date fields of an edit text.
#include "Components/xc/core/XcDateFormat.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"

namespace {

// The program's fixed format settings, and a clock in June 2026.
class XcDateFormat : public ::testing::Test {
protected:
    // SetUp installs Wall as the clock for the test's duration, and TearDown clears it again so
    // that no later test keeps reading the fake clock.
    void SetUp() override { SetClock(&Wall); }
    void TearDown() override { SetClock(nullptr); }

    // Gives each case a new formatter set to dfCustom with the given pattern, so no case inherits
    // the fixture's format, handlers or year delta.
    static std::unique_ptr<TXcDateFormat> Custom(const std::string& Format)
    {
        auto F = std::make_unique<TXcDateFormat>();
        F->SetFormat(dfCustom);
        F->SetFormatStr(Format);
        return F;
    }

    // The fixed start values, whatever the user's locale; put back after the test.
    TFormatSettingsScope Pinned;
    // The clock reads 1 June 2026.
    TFakeClock Wall{0, EncodeDate(2026, 6, 1)};
    TXcDateFormat Dates;
};

// With the separator set to '-', the default format reads "M-d-yyyy" and the long system format
// keeps its own punctuation. The custom pattern "yyyy/MM/dd" comes back as "yyyy-MM-dd", so each
// '/' in a pattern is replaced by the current date separator.
TEST_F(XcDateFormat, TheFormatStringFollowsTheChosenFormatWithTheDateSeparator)
{
    FormatSettings().DateSeparator = '-';
    EXPECT_EQ(Dates.GetFormatString(), "M-d-yyyy");
    Dates.SetFormat(dfLongSystem);
    EXPECT_EQ(Dates.GetFormatString(), "dddd, MMMM d, yyyy");
    Dates.SetFormat(dfCustom);
    Dates.SetFormatStr("yyyy/MM/dd");
    EXPECT_EQ(Dates.GetFormatString(), "yyyy-MM-dd");
}

// In these cases d and dd give the day without and with a leading zero. "mm" is read as the month,
// so "dd.mm.yyyy" gives 07.05.2024. ddd and mmm give short names, dddd and MMMM give full names,
// and a single y gives the four-digit year. Runs of five d or m, and yyy or yyyyy, give nothing
// here, which leaves "|||". "Y-m" shows that upper-case letters read like lower-case ones.
TEST_F(XcDateFormat, FormatDateShowsTheFieldsOfEachRun)
{
    const TDateTime Tuesday = EncodeDate(2024, 5, 7);
    const struct {
        const char* Format;
        const char* Text;
    } Cases[] = {
        {"d/M/yy", "7/5/24"},
        {"dd.mm.yyyy", "07.05.2024"},
        {"ddd d mmm y", "Tue 7 May 2024"},
        {"dddd, MMMM d, yyyy", "Tuesday, May 7, 2024"},
        {"ddddd|mmmmm|yyy|yyyyy", "|||"},
        {"Y-m", "2024-5"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Format);
        EXPECT_EQ(Custom(C.Format)->FormatDate(Tuesday), C.Text);
    }
    // The fixture's formatter keeps its default format, month/day/year, so 7 May 2024 shows as
    // "5/7/2024".
    EXPECT_EQ(Dates.FormatDate(Tuesday), "5/7/2024");
}

// The edit form pads each field with spaces to a fixed width. With d, day 7 becomes "7 " but 17
// stays "17". A year of 999 becomes "999 ". dddd is nine wide, so "Tuesday" takes two spaces, and
// mmmm is nine wide, so "May" takes six. Unlike FormatDate, ddddd, mmmmm and yyy give padded
// numbers or the year here.
TEST_F(XcDateFormat, FormatEditDateKeepsEveryFieldAtItsWidth)
{
    const struct {
        const char* Format;
        TDateTime Date;
        const char* Text;
    } Cases[] = {
        {"d/M/yyyy", EncodeDate(2024, 5, 7), "7 /5 /2024"},
        {"d/M/yyyy", EncodeDate(2024, 12, 17), "17/12/2024"},
        {"dd/MM/yy", EncodeDate(2024, 5, 7), "07/05/24"},
        {"ddd dd mmm yyy", EncodeDate(2024, 5, 7), "Tue 07 May 2024"},
        {"dddd, mmmm d, yyyy", EncodeDate(2024, 5, 7), "Tuesday  , May       7 , 2024"},
        {"ddddd.mmmmm.y", EncodeDate(999, 5, 7), "7 .5 .999 "},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Format);
        EXPECT_EQ(Custom(C.Format)->FormatEditDate(C.Date), C.Text);
    }
}

// The fields are read in pattern order and spaces around numbers are skipped. "1/4/5" gives 2005
// because a short year goes through the year window. A missing year stays 1900, and empty text
// gives 1900-1-1 and still counts as read. Month names match in any case, and ddd also accepts a
// full day name. On failure the outputs keep whatever was set before the reader stopped, for
// example day 7 and month 0 for "7 Mai 2024".
TEST_F(XcDateFormat, DecodeDateTextReadsTheFieldsAlongTheFormat)
{
    const struct {
        const char* Format;
        const char* Text;
        int Year, Month, Day;
        bool Read;
    } Cases[] = {
        {"yyyy/M/d", "2024/5/7", 2024, 5, 7, true},
        {"d/M/yyyy", "7 /5 /2024", 2024, 5, 7, true},
        {"d/M/yyyy", "  7/ 5/  2024", 2024, 5, 7, true},
        {"dd/MM/yyyy", "1/4/5", 2005, 4, 1, true},
        {"d/M/yyyy", "5/7", 1900, 7, 5, true},
        {"d/M/yyyy", "", 1900, 1, 1, true},
        {"d mmm yyyy", "7 may 2024", 2024, 5, 7, true},
        {"d mmmm yyyy", "7 SEPTEMBER 2024", 2024, 9, 7, true},
        {"mmmm d yyyy", "June 7 2024", 2024, 6, 7, true},
        {"ddd d/M/yyyy", "Tuesday 7/5/2024", 2024, 5, 7, true},
        {"dddd, MMMM d, yyyy", "Tuesday  , May       7 , 2024", 2024, 5, 7, true},
        {"d mmm yyyy", "7 Mai 2024", 1900, 0, 7, false},
        {"d/M/yyyy", "x/5/2024", 2005, 1, 1, false},
        {"d/M/yyyy", "7/5/x", 1900, 5, 7, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Format) + " " + C.Text);
        uint16_t Year = 0, Day = 0, Month = 0;
        // The outputs are passed as year, day, month, which is not the order of the case columns.
        EXPECT_EQ(Custom(C.Format)->DecodeDateText(C.Text, Year, Day, Month), C.Read);
        EXPECT_EQ(Year, C.Year);
        EXPECT_EQ(Month, C.Month);
        EXPECT_EQ(Day, C.Day);
    }
}

// With delta 50, "60" gives 1960, "30" gives 2030, "50" gives 2050 and "51" gives 1951. With delta
// 10, "11" gives 1911. The four-digit text "0010" still goes through the window and gives 2010,
// while 1999 stays as typed.
TEST_F(XcDateFormat, TwoDigitYearsFallIntoTheirWindow)
{
    const struct {
        int YearDelta;
        const char* Text;
        int Year;
    } Cases[] = {
        {50, "1/1/60", 1960}, {50, "1/1/30", 2030}, {50, "1/1/50", 2050}, {50, "1/1/51", 1951},
        {-1, "1/1/51", 1951}, {10, "1/1/11", 1911}, {10, "1/1/0010", 2010}, {50, "1/1/1999", 1999},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.YearDelta) + " " + C.Text);
        auto F = Custom("d/M/yyyy");
        // Set on each new formatter before decoding, so every case reads with its own delta.
        F->SetYearDelta(static_cast<int8_t>(C.YearDelta));
        uint16_t Year = 0, Day = 0, Month = 0;
        F->DecodeDateText(C.Text, Year, Day, Month);
        EXPECT_EQ(Year, C.Year);
    }
    // This is the global setting, not a formatter's delta. With it at 70 and the clock in 2026,
    // "60" in a yy pattern parses as 2060.
    FormatSettings().TwoDigitYearCenturyWindow = 70;
    EXPECT_EQ(Custom("d/M/yy")->ParseDate("1/1/60"), EncodeDate(2060, 1, 1));
}

// A February day past the month's end is lowered to its last day: 29 in 2024, 28 in 2023. Day 31
// in April, month 13, month 0, letters, and empty or blank text each raise EConvertError with the
// one message checked below.
TEST_F(XcDateFormat, ParseDateLowersAFebruaryDayAndRefusesOtherBadDates)
{
    EXPECT_EQ(Dates.ParseDate("2/31/2024"), EncodeDate(2024, 2, 29));
    EXPECT_EQ(Dates.ParseDate("2/30/2023"), EncodeDate(2023, 2, 28));
    EXPECT_EQ(Dates.ParseDate("12/12/2026"), EncodeDate(2026, 12, 12));
    for (const char* Text : {"13/1/2024", "4/31/2024", "0/1/2024", "a/b/c", "5/x/2024", "", "   "}) {
        SCOPED_TRACE(Text);
        try {
            Dates.ParseDate(Text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid date format!");
        }
    }
}

// Positions are 1-based in "7 /5 /2024": the day is 1-2, the month 4-5 and the year 7-10. A
// separator right after a field counts as that field (positions 3 and 6), and so does position 11,
// one past the end. Position 12 belongs to no field and gives 0. Next and previous stay at 7
// inside the last field, and previous stays at 1 inside the first.
TEST_F(XcDateFormat, TheFieldsOfAnEditTextAreFoundByPosition)
{
    const auto F = Custom("d/M/yyyy");
    const std::string T = "7 /5 /2024";
    const struct {
        int Pos;
        int Field, Kind, Start, Length, Next, Previous;
    } Cases[] = {
        {1, 1, 1, 1, 2, 4, 1},   {3, 1, 1, 1, 2, 4, 1},   {4, 2, 11, 4, 2, 7, 1},
        {6, 2, 11, 4, 2, 7, 1},  {7, 3, 24, 7, 4, 7, 4},  {11, 3, 24, 7, 4, 7, 4},
        {12, 0, 0, 0, 0, 7, 7},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Pos);
        EXPECT_EQ(F->FieldAt(C.Pos, T), C.Field);
        EXPECT_EQ(F->FieldKindAt(C.Pos, T), C.Kind);
        EXPECT_EQ(F->FieldStartAt(C.Pos, T), C.Start);
        EXPECT_EQ(F->FieldLengthAt(C.Pos, T), C.Length);
        EXPECT_EQ(F->NextFieldStart(C.Pos, T), C.Next);
        EXPECT_EQ(F->PreviousFieldStart(C.Pos, T), C.Previous);
    }
}

// Position 11 is the second character of ", ", so it gives -1 while its neighbours still give next
// 12 and previous 1. The weekday field reports length 9, but the month field reports length 3.
// Position 30, one past the end, belongs to the year field starting at 26.
TEST_F(XcDateFormat, NamedFieldsAndPositionsBetweenFields)
{
    const auto F = Custom("dddd, mmmm d, yyyy");
    const std::string T = F->FormatEditDate(EncodeDate(2024, 5, 7));
    ASSERT_EQ(T, "Tuesday  , May       7 , 2024");
    EXPECT_EQ(F->FieldKindAt(1, T), 4);
    EXPECT_EQ(F->FieldLengthAt(1, T), 9);
    EXPECT_EQ(F->FieldAt(11, T), -1);
    EXPECT_EQ(F->NextFieldStart(11, T), 12);
    EXPECT_EQ(F->PreviousFieldStart(11, T), 1);
    EXPECT_EQ(F->FieldKindAt(12, T), 14);
    EXPECT_EQ(F->FieldLengthAt(12, T), 3);
    EXPECT_EQ(F->FieldKindAt(22, T), 1);
    EXPECT_EQ(F->FieldStartAt(22, T), 22);
    EXPECT_EQ(F->FieldLengthAt(22, T), 2);
    EXPECT_EQ(F->FieldKindAt(30, T), 24);
    EXPECT_EQ(F->FieldStartAt(30, T), 26);

    // With no separators, "07052024" has the day at 1-2, the month at 3-4 and the year at 5-8.
    // Position 5 still reports the month's kind, and position 6 reports the year field starting at
    // 5.
    const auto Joined = Custom("ddMMyyyy");
    EXPECT_EQ(Joined->FieldStartAt(4, "07052024"), 3);
    EXPECT_EQ(Joined->FieldKindAt(5, "07052024"), 12);
    EXPECT_EQ(Joined->FieldStartAt(6, "07052024"), 5);
}

// Twenty-five "d" fields put field n at position 2n-1, so field 24 starts at 47 and field 25 at
// 49. Position 49 gives -1, and the next start from 47 stays 47 because no 25th field is examined.
TEST_F(XcDateFormat, OnlyTheFirst24FieldsAreExamined)
{
    std::string Format = "d", Text = "1";
    for (int I = 1; I < 25; ++I) {
        Format += ".d";
        Text += ".1";
    }
    const auto F = Custom(Format);
    EXPECT_EQ(F->FieldAt(47, Text), 24);
    EXPECT_EQ(F->FieldAt(49, Text), -1);
    EXPECT_EQ(F->NextFieldStart(47, Text), 47);
}

// The expected log shows that only the two string changes are announced, each as "changing" with
// the old string and then "change" with the new one. Setting the same string again, both
// SetFormat(dfCustom) calls and SetYearDelta add nothing.
TEST_F(XcDateFormat, FormatChangesAreAnnouncedAndAssignCopiesQuietly)
{
    std::vector<std::string> Events;
    Dates.OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Dates);
        Events.push_back("changing " + Dates.FormatStr());
    };
    Dates.OnChange = [&](TObject*) { Events.push_back("change " + Dates.FormatStr()); };
    Dates.SetFormatStr("d.M.yy");
    Dates.SetFormatStr("d.M.yy");
    Dates.SetFormat(dfCustom);
    Dates.SetFormat(dfCustom);
    Dates.SetFormatStr("yy");
    Dates.SetYearDelta(20);
    EXPECT_EQ(Events, (std::vector<std::string>{"changing ", "change d.M.yy", "changing d.M.yy", "change yy"}));

    Events.clear();
    TXcDateFormat Copy;
    Copy.OnChanging = Dates.OnChanging;
    Copy.OnChange = Dates.OnChange;
    // Copy has the same handlers, yet Assign copies the format, string and delta without calling
    // either of them.
    Copy.Assign(&Dates);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Copy.Format(), dfCustom);
    EXPECT_EQ(Copy.FormatStr(), "yy");
    EXPECT_EQ(Copy.YearDelta(), 20);
}

}  // namespace
