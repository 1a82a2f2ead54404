/*
 * Converts between the port's own settings and sets and the platform's comm bit values: event sets
 * to and from event masks, error and modem-status flags to sets, and a line settings record to a
 * comm state. It also normalises port names, classifies flow control and builds error texts. The
 * set conversions walk fixed pair tables, so one pair adds one value.
 */
#include "Components/serialport/core/SerPortSettings.h"

#include <array>
#include <utility>

#include "platform/core/SysUtils.h"

namespace {

using namespace commbits;

// EventsToMask and MaskToEvents walk this same table, so they invert each other for listed events
// and drop any bit not listed.
constexpr std::array<std::pair<TSerEvent, uint32_t>, 10> SerEventBits{{
    {evRxChar, EvRxChar},
    {evRxFlag, EvRxFlag},
    {evTxEmpty, EvTxEmpty},
    {evCTS, EvCts},
    {evDSR, EvDsr},
    {evRLSD, EvRlsd},
    {evBreak, EvBreak},
    {evError, EvErr},
    {evRing, EvRing},
    {evRx80Full, EvRx80Full},
}};

// ceRxParity is kept out of this table: CommErrorsToSet adds it only when parity checking is on.
constexpr std::array<std::pair<TSerError, uint32_t>, 7> SerErrorBits{{
    {ceFrame, CeFrame},
    {ceOverrun, CeOverrun},
    {ceRxOver, CeRxOver},
    {ceTxFull, CeTxFull},
    {ceBreak, CeBreak},
    {ceIO, CeIoe},
    {ceMode, CeMode},
}};

// BaudRateValue indexes this by the TBaudRate value, so the order must follow that enum's order.
constexpr std::array<uint32_t, 16> BaudRates{0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                             14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Message code N picks entry N-1 in SerPortMessage.
constexpr std::array<const char*, 22> SerPortMessageTexts{
    "Unable to open com port",
    "WriteFile function failed",
    "ReadFile function failed",
    "Invalid Async parameter",
    "PurgeComm function failed",
    "Unable to get async status",
    "SetCommState function failed",
    "SetCommTimeouts failed",
    "SetupComm function failed",
    "ClearCommError function failed",
    "GetCommModemStatus function failed",
    "EscapeCommFunction function failed",
    "TransmitCommChar function failed",
    "Cannot set SyncMethod while connected",
    "EnumPorts function failed",
    "Failed to store settings",
    "Failed to load settings",
    "Link (un)registration failed",
    "Cannot change led state if SerPort is selected",
    "Cannot wait for event if event thread is created",
    "WaitForEvent method failed",
    "A component is linked to OnRxBuf event",
};

}

uint32_t EventsToMask(TSerEvents Events)
{
    uint32_t Mask = 0;
    for (const auto& [Event, Bit] : SerEventBits)
        if (Events.Contains(Event))
            Mask |= Bit;
    return Mask;
}

TSerEvents MaskToEvents(uint32_t Mask)
{
    TSerEvents Events;
    for (const auto& [Event, Bit] : SerEventBits)
        if (Mask & Bit)
            Events.Include(Event);
    return Events;
}

TSerErrors CommErrorsToSet(uint32_t Flags, bool ParityCheck)
{
    TSerErrors Errors;
    for (const auto& [Error, Bit] : SerErrorBits)
        if (Flags & Bit)
            Errors.Include(Error);
    if (ParityCheck && (Flags & CeRxParity))
        Errors.Include(ceRxParity);
    return Errors;
}

TSerSignals ModemStatusToSignals(uint32_t Status)
{
    TSerSignals Signals;
    if (Status & MsCtsOn)
        Signals.Include(ssCTS);
    if (Status & MsDsrOn)
        Signals.Include(ssDSR);
    if (Status & MsRingOn)
        Signals.Include(ssRing);
    if (Status & MsRlsdOn)
        Signals.Include(ssRLSD);
    return Signals;
}

// The prefix check ignores case; a number that fails to parse or lies outside 1..96 becomes 1.
// Example: "com5" gives "COM5", while "COM0" or "COM97" give "COM1".
std::string NormalisePortName(const std::string& Name)
{
    std::string Number = Name;
    if (UpperCase(Number.substr(0, 3)) == "COM")
        Number.erase(0, 3);
    int32_t N = StrToIntDef(Number, 1);
    if (N < 1 || N > 96)
        N = 1;
    return "COM" + IntToStr(N);
}

// Only the RTS mode, CTS output flow and the two XON/XOFF switches decide the answer; DSR and DTR
// settings play no part. Any non-default mix other than the two exact patterns is fcCustom.
TFlowControl FlowControlOf(TRTSFlowControl ControlRTS, bool OutCTSFlow, bool XonXoffIn, bool XonXoffOut)
{
    if (ControlRTS == rtsHandshake && OutCTSFlow && !XonXoffIn && !XonXoffOut)
        return fcHardware;
    if (ControlRTS == rtsDisable && !OutCTSFlow && XonXoffIn && XonXoffOut)
        return fcSoftware;
    if (ControlRTS != rtsDisable || OutCTSFlow || XonXoffIn || XonXoffOut)
        return fcCustom;
    return fcNone;
}

uint32_t BaudRateValue(TBaudRate Rate)
{
    return BaudRates[Rate];
}

TCommState BuildCommState(const TLineSettings& S)
{
    using namespace dcbflags;
    TCommState D;
    // For brCustom the custom rate is used as given, not looked up.
    D.BaudRate = S.BaudRate == brCustom ? S.CustomBaudRate : BaudRateValue(S.BaudRate);
    // Data bits count up from five, so an enum value of 3 gives an 8-bit byte.
    D.ByteSize = static_cast<uint8_t>(5 + S.DataBits);
    D.Parity = S.Parity;
    D.StopBits = S.StopBits;
    // Binary is always set; the DTR and RTS modes go into their shifted bit fields.
    D.Flags = Binary | (uint32_t(S.ControlDTR) << DtrControlShift) | (uint32_t(S.ControlRTS) << RtsControlShift);
    const std::pair<bool, uint32_t> Switches[] = {
        {S.DiscardNull, Null},
        {S.OutCTSFlow, OutxCtsFlow},
        {S.OutDSRFlow, OutxDsrFlow},
        {S.XonXoffOut, OutX},
        {S.XonXoffIn, InX},
        {S.DSRSensitivity, DsrSensitivity},
        {S.TxContinueOnXoff, TxContinueOnXoff},
        {S.ParityCheck, Parity},
    };
    for (const auto& [On, Bit] : Switches)
        if (On)
            D.Flags |= Bit;
    // A replacement char takes effect only while parity checking is also on.
    if (S.ParityCheck && S.ParityReplace) {
        D.Flags |= ErrorChar;
        D.ErrorChar = S.ReplaceChar;
    }
    D.XonChar = S.XonChar;
    D.XoffChar = S.XoffChar;
    // Both flow-control limits are a quarter of the input buffer size: 1024 gives 256.
    D.XonLim = static_cast<uint16_t>(S.InputSize / 4);
    D.XoffLim = static_cast<uint16_t>(S.InputSize / 4);
    D.EvtChar = S.EventChar;
    return D;
}

std::string SerPortMessage(int32_t Code, int32_t OsError)
{
    // Codes outside 1..22 give empty text; the OS code is appended unless it is -1, so code 1 with
    // 5 gives "Unable to open com port (win error code: 5)".
    std::string Text = Code >= 1 && Code <= int32_t(SerPortMessageTexts.size()) ? SerPortMessageTexts[Code - 1] : "";
    if (OsError != -1)
        Text += " (win error code: " + IntToStr(OsError) + ")";
    return Text;
}
