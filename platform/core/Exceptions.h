// The exception family of the toolkit layer. Every failure the system reports is an
// Exception (or a class derived from it) carrying the message the user sees.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string Message, int HelpContext = 0)
        : FMessage(std::move(Message)), FHelpContext(HelpContext) {}

    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string Value) { FMessage = std::move(Value); }
    int HelpContext() const { return FHelpContext; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
    int FHelpContext;
};

#define TARN_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {             \
    public:                                \
        using Base::Base;                  \
    }

// Raised to leave an operation silently: the application's handler shows nothing for it.
TARN_DECLARE_EXCEPTION(EAbort, Exception);
TARN_DECLARE_EXCEPTION(EConvertError, Exception);
TARN_DECLARE_EXCEPTION(EInvalidCast, Exception);
TARN_DECLARE_EXCEPTION(EInvalidOperation, Exception);
TARN_DECLARE_EXCEPTION(EListError, Exception);
TARN_DECLARE_EXCEPTION(EStringListError, Exception);
TARN_DECLARE_EXCEPTION(EComponentError, Exception);
TARN_DECLARE_EXCEPTION(EStreamError, Exception);
TARN_DECLARE_EXCEPTION(EReadError, EStreamError);
TARN_DECLARE_EXCEPTION(EWriteError, EStreamError);
TARN_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
TARN_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
TARN_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
TARN_DECLARE_EXCEPTION(EThread, Exception);
TARN_DECLARE_EXCEPTION(ERegistryException, Exception);
TARN_DECLARE_EXCEPTION(EIniFileException, Exception);
TARN_DECLARE_EXCEPTION(EOutOfResources, Exception);

// A failed platform call, with the platform's error code.
class EOSError : public Exception {
public:
    EOSError(std::string Message, unsigned ErrorCode) : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
    unsigned ErrorCode() const { return FErrorCode; }

private:
    unsigned FErrorCode;
};

// A failed assertion. The message reads "text (path, line n)"; an empty text reads
// "Assertion failure". Path is the source path given for the assertion.
class EAssertionFailed : public Exception {
public:
    EAssertionFailed(std::string_view Text, std::string_view Path, int Line);
    const std::string& Text() const { return FText; }
    const std::string& Path() const { return FPath; }
    int Line() const { return FLine; }

private:
    std::string FText;
    std::string FPath;
    int FLine;
};

[[noreturn]] void AssertionFailed(std::string_view Text, std::string_view Path, int Line);

inline void Assert(bool Condition, std::string_view Text, std::string_view Path, int Line)
{
    if (!Condition)
        AssertionFailed(Text, Path, Line);
}
