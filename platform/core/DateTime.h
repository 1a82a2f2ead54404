// Dates and times as the toolkit holds them: TDateTime counts days since 1899-12-30,
// its fraction is the time of day. Texts follow FormatSettings() (SysUtils.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Clock.h"

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = HoursPerDay * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
constexpr int TenthsPerDay = SecsPerDay * 10;

bool IsLeapYear(int Year);
// 28..31; 0 for a month outside 1..12.
int DaysInAMonth(int Year, int Month);

// Years 1..9999. A bad date or time raises EConvertError "Invalid argument to date
// encode" or "Invalid argument to time encode".
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
// The value is first rounded to whole milliseconds. A value outside the years 1..9999
// decodes to zeros.
void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);

// From the wall clock of Clock().
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Specifiers, in either case: c (short date, then the long time unless midnight),
// d dd ddd dddd (day, day names), ddddd (short date), dddddd (long date), m mm mmm mmmm
// (month, month names; minutes right after an hour), yy yyyy, h hh (12-hour when an
// am/pm specifier follows), n nn, s ss, z zzz, t (short time), tt (long time), am/pm,
// a/p, ampm (the settings' AM and PM texts), / (date separator), : (time separator),
// text in single or double quotes. Every other character is copied.
std::string FormatDateTime(const std::string& Fmt, TDateTime Value);
std::string DateTimeToStr(TDateTime Value);
std::string DateToStr(TDateTime Value);
std::string TimeToStr(TDateTime Value);

// A date in the order of the short date format, its parts split by the date separator;
// without a year, the current one; a two-digit year falls in the settings' window.
// A bad text raises EConvertError "'<text>' is not a valid date".
TDateTime StrToDate(const std::string& S);
bool TryStrToDate(const std::string& S, TDateTime& Value);
// Hours[:minutes[:seconds[.milliseconds]]] with an optional AM or PM before or after.
// A bad text raises EConvertError "'<text>' is not a valid time".
TDateTime StrToTime(const std::string& S);
bool TryStrToTime(const std::string& S, TDateTime& Value);
