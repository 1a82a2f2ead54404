// Feeds one input, as a stored setting's text, to every reader of the serial port's text
// forms. Each answer must be a value of its type whose own text reads back as it, and a
// character must survive its text form. Nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Components/serialport/core/SerPortTexts.h"
#include "fuzz/FuzzChecks.h"

namespace {

template <class E>
void ReadsBack(E Value, E Last, std::string (*ToText)(E), E (*FromText)(const std::string&))
{
    Check(Value <= Last);
    Check(FromText(ToText(Value)) == Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    ReadsBack(TextToBaudRate(Text), br256000, BaudRateText, TextToBaudRate);
    ReadsBack(TextToStopBits(Text), sbTwoStopBits, StopBitsText, TextToStopBits);
    ReadsBack(TextToDataBits(Text), dbEight, DataBitsText, TextToDataBits);
    ReadsBack(TextToParity(Text), prSpace, ParityText, TextToParity);
    ReadsBack(TextToFlowControl(Text), fcCustom, FlowControlText, TextToFlowControl);
    ReadsBack(TextToRtsControl(Text), rtsToggle, RtsControlText, TextToRtsControl);
    ReadsBack(TextToDtrControl(Text), dtrHandshake, DtrControlText, TextToDtrControl);
    const bool Yes = YesNoValue(Text);
    Check(YesNoValue(YesNoText(Yes)) == Yes);
    const uint8_t Char = TextToChar(Text);
    Check(TextToChar(CharText(Char)) == Char);
    return 0;
}
