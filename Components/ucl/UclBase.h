// The code library's exception family and the texts its failures carry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"

inline constexpr const char* SMutexCreateFailed = "Failed to create mutex";
inline constexpr const char* SInvalidMmfName = "Invalid MMF name \"%s\"";
inline constexpr const char* SEmptyMmf = "The MMF named \"%s\" cannot be created empty";
inline constexpr const char* SNoAnsiReplacementChar = "Failed to get ANSI replacement character";

// The default character of the system's ANSI code page, set by the start-up.
extern char AnsiDefaultChar;

TARN_DECLARE_EXCEPTION(EUclError, Exception);
TARN_DECLARE_EXCEPTION(ESharedMemError, EUclError);
TARN_DECLARE_EXCEPTION(EUclInternalError, EUclError);

// The platform's last error as a failure reports it: the code and the system's text for it.
struct TWin32ErrorInfo {
    uint32_t Code = 0;
    std::string Message;
};

// A failed platform call. The message is Text, a line break and "Win32: <system text> (<code>)".
class EUclWin32Error : public EUclError {
public:
    EUclWin32Error(const std::string& Text, TWin32ErrorInfo Error);
    uint32_t LastError() const { return FError.Code; }
    const std::string& LastErrorMsg() const { return FError.Message; }

private:
    TWin32ErrorInfo FError;
};

TARN_DECLARE_EXCEPTION(EUclMutexError, EUclWin32Error);
