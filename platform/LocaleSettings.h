// The user's locale conventions for the program's number, currency and date texts.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/core/SysUtils.h"

// A text of the locale by its item; empty when the locale gives none.
using TLocaleTextReader = std::function<std::string(LCTYPE Item)>;

// Takes into Settings what the locale gives: the decimal, thousand and list separators,
// the currency symbol, places, grouping and patterns, the date and time separators,
// formats and names. An item the locale leaves empty, or a number it gives that cannot be
// read or lies outside its table, keeps its value in Settings.
void ReadLocaleFormatSettings(TFormatSettings& Settings, const TLocaleTextReader& Text);
// FormatSettings() from the user's locale; the application's start does it once.
void LoadLocaleFormatSettings();
