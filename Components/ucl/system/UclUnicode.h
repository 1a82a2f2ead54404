// Locale-aware comparison and the code page of a locale.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// -1, 0 or 1 as the platform orders S1 and S2 ignoring case in Locale; raises EOSError
// when the platform cannot compare them. Before the start-up, the comparison is the
// wide one.
int LocaleCompareText(const std::wstring& S1, const std::wstring& S2, LCID Locale);

// The locale's default ANSI code page, or the system's when the locale does not name one.
uint16_t CodePageOfLocale(LCID Locale);

class TUclCriticalSection;

// Chooses the comparison for the platform: wide on NT, through the locale's code page on
// 95/98/ME, and creates the unit's lock. Its per-plane character tables stay empty: they
// would be filled on demand by operations the program does not call.
void InitUclUnicode();
// Frees the unit's lock.
void DoneUclUnicode();
// The unit's lock between its start-up and shut-down; nil before and after.
TUclCriticalSection* UclUnicodeLock();
