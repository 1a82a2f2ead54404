/*
 * Defines the ANSI default character, zero until set, and composes EUclWin32Error's message.
 */
#include "Components/ucl/UclBase.h"

char AnsiDefaultChar = 0;

EUclWin32Error::EUclWin32Error(const std::string& Text, TWin32ErrorInfo Error)
    : EUclError(Text + "\r\nWin32: " + Error.Message + " (" + std::to_string(Error.Code) + ")"),
      FError(std::move(Error))
{
}
