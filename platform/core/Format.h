// Format: the toolkit's formatted text. A format holds plain text and specifiers
//   "%" [index ":"] ["-"] [width] ["." precision] type
// where index, width and precision are numbers or "*" (taken from the next argument),
// and type is one of d u x (integers; precision = least digits), e f g n m (floating
// point), s (text; precision = most characters), c (a character), p (a pointer).
// "%%" is a percent sign. A bad format or an argument of the wrong kind raises
// EConvertError.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

enum TVarType : uint8_t { vtInteger, vtInt64, vtBoolean, vtChar, vtExtended, vtString, vtPChar, vtPointer };

// One argument of Format. It refers to the text it was made from, so it lives no longer
// than the call it is written in.
struct TVarRec {
    TVarType VType;
    int64_t VInteger = 0;      // vtInteger, vtInt64, vtBoolean, vtChar
    double VExtended = 0;      // vtExtended
    std::string_view VText;    // vtString, vtPChar
    const void* VPointer = nullptr;

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    TVarRec(T Value)
        : VType(sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>) ? vtInteger : vtInt64),
          VInteger(static_cast<int64_t>(Value))
    {
    }
    template <class E>
        requires std::is_enum_v<E>
    TVarRec(E Value) : TVarRec(static_cast<std::underlying_type_t<E>>(Value))
    {
    }
    TVarRec(bool Value) : VType(vtBoolean), VInteger(Value) {}
    TVarRec(char Value) : VType(vtChar), VInteger(static_cast<uint8_t>(Value)) {}
    TVarRec(double Value) : VType(vtExtended), VExtended(Value) {}
    TVarRec(float Value) : VType(vtExtended), VExtended(Value) {}
    TVarRec(long double Value) : VType(vtExtended), VExtended(static_cast<double>(Value)) {}
    TVarRec(const std::string& Value) : VType(vtString), VText(Value) {}
    TVarRec(std::string_view Value) : VType(vtString), VText(Value) {}
    TVarRec(const char* Value) : VType(vtPChar), VText(Value ? std::string_view(Value) : std::string_view()) {}
    TVarRec(char* Value) : TVarRec(static_cast<const char*>(Value)) {}
    template <class T>
    TVarRec(T* Value) : VType(vtPointer), VPointer(Value)
    {
    }
    TVarRec(std::nullptr_t) : VType(vtPointer) {}
};

std::string Format(const std::string& Fmt, std::span<const TVarRec> Args);
std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args);
