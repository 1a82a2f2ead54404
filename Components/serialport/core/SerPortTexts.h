// The text forms of the serial port's stored settings. Reading a text ignores case and
// falls back to a fixed value when the text names nothing.
#pragma once

#include <cstdint>
#include <string>

#include "Components/serialport/core/SerPortSettings.h"

std::string BaudRateText(TBaudRate Value);
TBaudRate TextToBaudRate(const std::string& Text);
std::string StopBitsText(TStopBits Value);
TStopBits TextToStopBits(const std::string& Text);
std::string DataBitsText(TDataBits Value);
TDataBits TextToDataBits(const std::string& Text);
std::string ParityText(TParityBits Value);
TParityBits TextToParity(const std::string& Text);
std::string FlowControlText(TFlowControl Value);
TFlowControl TextToFlowControl(const std::string& Text);
std::string RtsControlText(TRTSFlowControl Value);
TRTSFlowControl TextToRtsControl(const std::string& Text);
std::string DtrControlText(TDTRFlowControl Value);
TDTRFlowControl TextToDtrControl(const std::string& Text);

std::string YesNoText(bool Value);
bool YesNoValue(const std::string& Text);

// Codes below 33 as "#" and the decimal code; others as the character itself.
std::string CharText(uint8_t Value);
// "" gives 0; "#n" gives n (0 when n is unreadable or outside 0..255); anything else the
// code of its first character.
uint8_t TextToChar(const std::string& Text);
