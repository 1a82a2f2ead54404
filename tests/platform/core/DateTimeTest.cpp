/*
 * A TDateTime counts days from 1899-12-30, with the time as the fraction of the day. These tests
 * check encoding and decoding with millisecond rounding, range checks and days of the week. They
 * also check FormatDateTime specifiers and StrToDate and StrToTime parsing, which follow
 * FormatSettings. The fixture pins the format settings and installs a fake clock, so results do
 * not depend on the user's locale or on today's date.
 */
#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/SysUtils.h"

namespace {
class DateTimeSettings : public testing::Test {
protected:
    // The fake clock fixes "now", which gives the current year for dates entered without one.
    void SetUp() override { SetClock(&Fake); }
    void TearDown() override { SetClock(nullptr); }
    // The fixed start values, whatever the user's locale; put back after the test.
    TFormatSettingsScope Pinned;
    TFakeClock Fake{0, 45658.5}; // 2025-01-01 12:00
};

// 2024-05-07 (a Tuesday) 13:04:05.067
const TDateTime Sample = 45419 + (((13 * 60 + 4) * 60 + 5) * 1000 + 67) / 86400000.0;
}

TEST(DateTime, EncodeAndDecodeDates)
{
    struct TCase {
        int Year, Month, Day;
        double Value;
    };
    // Day 0 is 1899-12-30, days before it are negative, and years run from 1 to 9999.
    const std::vector<TCase> Cases = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},     {1900, 1, 1, 2},       {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {2024, 5, 7, 45419},   {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
        {1899, 12, 29, -1},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(EncodeDate(C.Year, C.Month, C.Day), C.Value) << C.Year << "-" << C.Month << "-" << C.Day;
        uint16_t Y, M, D;
        DecodeDate(C.Value, Y, M, D);
        EXPECT_EQ(Y, C.Year);
        EXPECT_EQ(M, C.Month);
        EXPECT_EQ(D, C.Day);
    }
}

TEST(DateTime, BadDatesAndTimesRaise)
{
    const std::vector<std::vector<int>> BadDates = {
        {2023, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {2024, 1, 0}};
    for (const auto& D : BadDates) {
        TDateTime Value = 5;
        EXPECT_FALSE(TryEncodeDate(D[0], D[1], D[2], Value));
        // A failing TryEncodeDate leaves the output value untouched.
        EXPECT_EQ(Value, 5);
        try {
            EncodeDate(D[0], D[1], D[2]);
            ADD_FAILURE() << D[0] << "-" << D[1] << "-" << D[2];
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid argument to date encode");
        }
    }
    // Hour 24, minute 60, second 60, millisecond 1000 and a negative hour are each out of range.
    for (const auto& T : std::vector<std::vector<int>>{{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}})
        EXPECT_THROW(EncodeTime(T[0], T[1], T[2], T[3]), EConvertError);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    // An invalid month gives 0 instead of raising.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST(DateTime, TimesDecodeToWholeMilliseconds)
{
    uint16_t H, M, S, MS;
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    DecodeTime(EncodeTime(1, 2, 3, 4), H, M, S, MS);
    EXPECT_EQ((std::vector<int>{H, M, S, MS}), (std::vector<int>{1, 2, 3, 4}));
    DecodeTime(EncodeTime(23, 59, 59, 999), H, M, S, MS);
    EXPECT_EQ((std::vector<int>{H, M, S, MS}), (std::vector<int>{23, 59, 59, 999}));

    // A value a hair before midnight rounds up into the next day.
    uint16_t Y, Mo, D;
    // 0.9999999999 of a day is 86399999.99 ms, which rounds to 86400000. DecodeDate rounds the
    // same way, so the date moves on together with the time.
    DecodeDate(45419.9999999999, Y, Mo, D);
    DecodeTime(45419.9999999999, H, M, S, MS);
    EXPECT_EQ((std::vector<int>{Y, Mo, D, H, M, S, MS}), (std::vector<int>{2024, 5, 8, 0, 0, 0, 0}));

    // Before 1899-12-30 the day counts back while the fraction still counts forward.
    DecodeDate(-1.25, Y, Mo, D);
    DecodeTime(-1.25, H, M, S, MS);
    // The fraction 0.25 of a day gives hour 6.
    EXPECT_EQ((std::vector<int>{Y, Mo, D, H}), (std::vector<int>{1899, 12, 29, 6}));

    // A value far out of range decodes to zeros instead of raising.
    DecodeDate(1e300, Y, Mo, D);
    EXPECT_EQ((std::vector<int>{Y, Mo, D}), (std::vector<int>{0, 0, 0}));
}

TEST(DateTime, DayOfWeekStartsOnSunday)
{
    EXPECT_EQ(DayOfWeek(0), 7);           // 1899-12-30, a Saturday
    EXPECT_EQ(DayOfWeek(1), 1);           // Sunday
    EXPECT_EQ(DayOfWeek(Sample), 3);      // Tuesday
    EXPECT_EQ(DayOfWeek(-693593), 2);     // 0001-01-01, a Monday
}

TEST(DateTime, FormatDateTimeSpecifiers)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // In these cases "m" right after an h stands for minutes, and "am/pm" and "a/p" keep the case
    // they are written in while "ampm" uses the settings' text. Quoted text is copied as it is,
    // and "ddddd", "dddddd", "t", "tt" and "c" expand to the short or long formats.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-05-07 13:04:05.067"},
        {"d/m/yy", "7/5/24"},
        {"dddd, mmmm d", "Tuesday, May 7"},
        {"ddd mmm", "Tue May"},
        {"h:mm am/pm", "1:04 pm"},
        {"hh:mm AM/PM", "01:04 PM"},
        {"h a/p", "1 p"},
        {"h ampm", "1 PM"},
        {"hh:mm", "13:04"},
        {"HH:MM:SS", "13:04:05"},
        {"ddddd", "5/7/2024"},
        {"dddddd", "Tuesday, May 7, 2024"},
        {"t", "1:04 PM"},
        {"tt", "1:04:05 PM"},
        {"c", "5/7/2024 1:04:05 PM"},
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
        {"z", "67"},
        {"zzz", "067"},
        {"n:s", "4:5"},
        {"nn:ss", "04:05"},
        {"[x] y", "[x] 24"},
        {"", ""},
    };
    for (const auto& [Fmt, Expected] : Cases)
        EXPECT_EQ(FormatDateTime(Fmt, Sample), Expected) << Fmt;
}

TEST(DateTime, ShortTimesAndMidnight)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // Hour 0 shows as 12 am, and "c" leaves the time out when the fraction is zero.
    EXPECT_EQ(FormatDateTime("h am/pm", 45419), "12 am");
    EXPECT_EQ(FormatDateTime("c", 45419), "5/7/2024");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", 2.0 / 24), "02:00:00");
    // 90.5 s is 1 min 30 s 500 ms; the separator comes from the settings.
    EXPECT_EQ(FormatDateTime("nn:ss", 90.5 / 86400) + DecimalSeparator() + FormatDateTime("zzz", 90.5 / 86400),
              "01:30.500");
    EXPECT_EQ(DateTimeToStr(Sample), "5/7/2024 1:04:05 PM");
    EXPECT_EQ(DateToStr(Sample), "5/7/2024");
    EXPECT_EQ(TimeToStr(Sample), "1:04:05 PM");
}

TEST_F(DateTimeSettings, TextsFollowTheSettings)
{
    FormatSettings().DateSeparator = '.';
    FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    FormatSettings().LongTimeFormat = "hh:nn:ss";
    FormatSettings().TimeSeparator = '-';
    // Output puts the settings' separators in place of '/' and ':', and the parsers read them
    // back; "13-04" works without seconds.
    EXPECT_EQ(DateToStr(Sample), "07.05.2024");
    EXPECT_EQ(TimeToStr(Sample), "13-04-05");
    EXPECT_EQ(StrToDate("7.5.2024"), EncodeDate(2024, 5, 7));
    EXPECT_EQ(StrToTime("13-04"), EncodeTime(13, 4, 0, 0));
}

TEST_F(DateTimeSettings, StrToDateReadsTheShortDateOrder)
{
    // The fake clock sets the year to 2025. A two-digit 74 becomes 2074, because 1974 is more than
    // 50 years back, while 80 becomes 1980.
    const std::vector<std::pair<std::string, TDateTime>> Cases = {
        {"5/7/2024", EncodeDate(2024, 5, 7)},
        {" 5 / 7 / 2024 ", EncodeDate(2024, 5, 7)},
        {"5/7", EncodeDate(2025, 5, 7)},    // the current year
        {"5/7/24", EncodeDate(2024, 5, 7)}, // two-digit years within 50 years back from now
        {"5/7/80", EncodeDate(1980, 5, 7)},
        {"5/7/74", EncodeDate(2074, 5, 7)},
        {"2/29/2024", EncodeDate(2024, 2, 29)},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(StrToDate(Text), Expected) << Text;

    // The cases are a month of 13, the wrong separator, empty text, trailing text, 30 February,
    // missing parts and a five-digit year. Each error message quotes the text.
    for (const std::string Text : {"13/1/2024", "5-7-2024", "", "5/7/2024x", "2/30/2024", "5/", "/5/7", "5/7/12345"}) {
        try {
            StrToDate(Text);
            ADD_FAILURE() << Text;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + Text + "' is not a valid date");
        }
    }

    // The field order comes from the format letters whatever their case: day first here, then year
    // first.
    FormatSettings().ShortDateFormat = "dd/MM/yyyy";
    EXPECT_EQ(StrToDate("7/5/2024"), EncodeDate(2024, 5, 7));
    FormatSettings().ShortDateFormat = "yyyy/M/d";
    EXPECT_EQ(StrToDate("2024/5/7"), EncodeDate(2024, 5, 7));
}

TEST(DateTime, StrToTimeReadsHoursMinutesSecondsAndAmPm)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // AM and PM may stand before or after the time. 12 AM is 0, 12 PM is noon, and milliseconds
    // follow a dot.
    const std::vector<std::pair<std::string, TDateTime>> Cases = {
        {"13:04:05", EncodeTime(13, 4, 5, 0)}, {"1:04 PM", EncodeTime(13, 4, 0, 0)},
        {"12:00 AM", 0},                       {"12:30 pm", EncodeTime(12, 30, 0, 0)},
        {"PM 1:00", EncodeTime(13, 0, 0, 0)},  {"1:04:05.250", EncodeTime(1, 4, 5, 250)},
        {"5", EncodeTime(5, 0, 0, 0)},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(StrToTime(Text), Expected) << Text;
    // In 12-hour form hour 13 and hour 0 are rejected; TryStrToTime gives false where StrToTime
    // raises.
    for (const std::string Text : {"13:00 PM", "0:30 AM", "25:00", "1:60", "abc", "", "1:", "1:00 XM"}) {
        TDateTime Value = 3;
        EXPECT_FALSE(TryStrToTime(Text, Value)) << Text;
        EXPECT_THROW(StrToTime(Text), EConvertError) << Text;
    }
}
