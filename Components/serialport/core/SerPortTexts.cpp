/*
 * Converts the serial port's settings to and from their stored text. Each enum's names sit in an
 * array indexed by the enum value: writing a setting indexes its array, and reading searches it
 * through ValueOfName, with a default for each setting when nothing matches. Characters go through
 * CharText and TextToChar, which write low codes as "#" and a number.
 */
#include "Components/serialport/core/SerPortTexts.h"

#include <array>
#include <span>

#include "platform/core/SysUtils.h"

namespace {

// The order must follow TBaudRate's declaration, since the enum value is the index; brCustom is at
// 0, so "custom" reads back as brCustom.
constexpr std::array<const char*, 16> BaudRateNames{"Custom", "110",    "300",    "600",   "1200",  "2400",
                                                    "4800",   "9600",   "14400",  "19200", "38400", "56000",
                                                    "57600",  "115200", "128000", "256000"};
constexpr std::array<const char*, 3> StopBitsNames{"1", "1.5", "2"};
constexpr std::array<const char*, 4> DataBitsNames{"5", "6", "7", "8"};
constexpr std::array<const char*, 5> ParityNames{"None", "Odd", "Even", "Mark", "Space"};
constexpr std::array<const char*, 4> FlowControlNames{"Hardware", "Software", "None", "Custom"};
constexpr std::array<const char*, 4> RtsControlNames{"Disable", "Enable", "Handshake", "Toggle"};
constexpr std::array<const char*, 3> DtrControlNames{"Disable", "Enable", "Handshake"};

// The value of the first name that Text matches ignoring case, else Fallback.
template <class E>
E ValueOfName(std::span<const char* const> Names, const std::string& Text, E Fallback)
{
    // The first match wins and its index becomes the value; for example, "even" matches
    // ParityNames[2] and gives prEven.
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Text, Names[I]))
            return static_cast<E>(I);
    return Fallback;
}

}

std::string BaudRateText(TBaudRate Value)
{
    return BaudRateNames[Value];
}
TBaudRate TextToBaudRate(const std::string& Text)
{
    return ValueOfName(BaudRateNames, Text, br9600);
}
std::string StopBitsText(TStopBits Value)
{
    return StopBitsNames[Value];
}
TStopBits TextToStopBits(const std::string& Text)
{
    return ValueOfName(StopBitsNames, Text, sbOneStopBit);
}
std::string DataBitsText(TDataBits Value)
{
    return DataBitsNames[Value];
}
TDataBits TextToDataBits(const std::string& Text)
{
    return ValueOfName(DataBitsNames, Text, dbEight);
}
std::string ParityText(TParityBits Value)
{
    return ParityNames[Value];
}
TParityBits TextToParity(const std::string& Text)
{
    return ValueOfName(ParityNames, Text, prNone);
}
std::string FlowControlText(TFlowControl Value)
{
    return FlowControlNames[Value];
}
TFlowControl TextToFlowControl(const std::string& Text)
{
    // Unlike the other readers, unknown text falls back to fcCustom rather than a concrete mode.
    return ValueOfName(FlowControlNames, Text, fcCustom);
}
std::string RtsControlText(TRTSFlowControl Value)
{
    return RtsControlNames[Value];
}
TRTSFlowControl TextToRtsControl(const std::string& Text)
{
    return ValueOfName(RtsControlNames, Text, rtsDisable);
}
std::string DtrControlText(TDTRFlowControl Value)
{
    return DtrControlNames[Value];
}
TDTRFlowControl TextToDtrControl(const std::string& Text)
{
    return ValueOfName(DtrControlNames, Text, dtrDisable);
}

std::string YesNoText(bool Value)
{
    return Value ? "Yes" : "No";
}

bool YesNoValue(const std::string& Text)
{
    // Any other text, including an empty one, gives false.
    return UpperCase(Text) == "YES";
}

std::string CharText(uint8_t Value)
{
    // For example, 9 gives "#9" and a space gives "#32", so control codes and blanks stay visible
    // in text; 33 ('!') is written as itself.
    if (Value < 33)
        return "#" + IntToStr(Value);
    return std::string(1, static_cast<char>(Value));
}

uint8_t TextToChar(const std::string& Text)
{
    if (Text.empty())
        return 0;
    // A lone "#" has size 1 and is read as the '#' character itself, which matches what CharText
    // writes for that code.
    if (Text.size() >= 2 && Text[0] == '#') {
        const int32_t Code = StrToIntDef(Text.substr(1), 0);
        // For example, "#300" and "#x" both give 0.
        return Code >= 0 && Code <= 255 ? static_cast<uint8_t>(Code) : 0;
    }
    return static_cast<uint8_t>(Text[0]);
}
