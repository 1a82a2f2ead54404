// The serial port's setting types and the pure parts of its work: the device-control
// block built from the settings, the event and error flag mappings, the port name rule
// and the component's messages. Nothing here touches a device, so it builds natively.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Sets.h"

enum TBaudRate : uint8_t {
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000,
};
enum TStopBits : uint8_t { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TDataBits : uint8_t { dbFive, dbSix, dbSeven, dbEight };
enum TParityBits : uint8_t { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl : uint8_t { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl : uint8_t { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TFlowControl : uint8_t { fcHardware, fcSoftware, fcNone, fcCustom };
enum TSerEvent : uint8_t { evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full };
using TSerEvents = TSet<TSerEvent>;
enum TSerError : uint8_t { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };
using TSerErrors = TSet<TSerError>;
enum TSyncMethod : uint8_t { smThreadSync, smWindowSync, smNone };
// The modem lines that ReadSignals reports.
enum TSerSignal : uint8_t { ssCTS, ssDSR, ssRing, ssRLSD };
using TSerSignals = TSet<TSerSignal>;

constexpr TSerEvents AllSerEvents{evRxChar, evTxEmpty, evRxFlag, evRing, evBreak,
                                  evCTS,    evDSR,     evError,  evRLSD, evRx80Full};

// The platform's comm event mask bits, comm error flags and modem status bits.
namespace commbits {
constexpr uint32_t EvRxChar = 0x1, EvRxFlag = 0x2, EvTxEmpty = 0x4, EvCts = 0x8, EvDsr = 0x10, EvRlsd = 0x20,
                   EvBreak = 0x40, EvErr = 0x80, EvRing = 0x100, EvRx80Full = 0x400;
constexpr uint32_t CeRxOver = 0x1, CeOverrun = 0x2, CeRxParity = 0x4, CeFrame = 0x8, CeBreak = 0x10, CeTxFull = 0x100,
                   CeIoe = 0x400, CeMode = 0x8000;
constexpr uint32_t MsCtsOn = 0x10, MsDsrOn = 0x20, MsRingOn = 0x40, MsRlsdOn = 0x80;
}

uint32_t EventsToMask(TSerEvents Events);
TSerEvents MaskToEvents(uint32_t Mask);
// Received parity errors count only when parity is checked.
TSerErrors CommErrorsToSet(uint32_t Flags, bool ParityCheck);
TSerSignals ModemStatusToSignals(uint32_t Status);

// "COM<n>" for n in 1..96; a leading "COM" in any case is dropped, and anything else,
// unreadable or out of range, names COM1.
std::string NormalisePortName(const std::string& Name);

// The flow control that the four switches amount to.
TFlowControl FlowControlOf(TRTSFlowControl ControlRTS, bool OutCTSFlow, bool XonXoffIn, bool XonXoffOut);

uint32_t BaudRateValue(TBaudRate Rate);

// Every setting that the device-control block is made of.
struct TLineSettings {
    TBaudRate BaudRate = br9600;
    uint32_t CustomBaudRate = 9600;
    TDataBits DataBits = dbEight;
    TStopBits StopBits = sbOneStopBit;
    TParityBits Parity = prNone;
    bool ParityCheck = false;
    bool ParityReplace = false;
    uint8_t ReplaceChar = 0;
    bool DiscardNull = false;
    uint8_t EventChar = 0;
    bool OutCTSFlow = false;
    bool OutDSRFlow = false;
    TDTRFlowControl ControlDTR = dtrDisable;
    TRTSFlowControl ControlRTS = rtsDisable;
    bool XonXoffOut = false;
    bool XonXoffIn = false;
    bool DSRSensitivity = false;
    bool TxContinueOnXoff = false;
    uint8_t XonChar = 17;
    uint8_t XoffChar = 19;
    uint32_t InputSize = 1024;
};

// The platform's device-control block, field for field; Flags holds its bit fields at
// their places in the block's flag word.
struct TCommState {
    uint32_t BaudRate = 0;
    uint32_t Flags = 0;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t ByteSize = 0;
    uint8_t Parity = 0;
    uint8_t StopBits = 0;
    uint8_t XonChar = 0;
    uint8_t XoffChar = 0;
    uint8_t ErrorChar = 0;
    uint8_t EofChar = 0;
    uint8_t EvtChar = 0;
    friend bool operator==(const TCommState&, const TCommState&) = default;
};

namespace dcbflags {
constexpr uint32_t Binary = 1u << 0, Parity = 1u << 1, OutxCtsFlow = 1u << 2, OutxDsrFlow = 1u << 3;
constexpr unsigned DtrControlShift = 4;
constexpr uint32_t DsrSensitivity = 1u << 6, TxContinueOnXoff = 1u << 7, OutX = 1u << 8, InX = 1u << 9,
                   ErrorChar = 1u << 10, Null = 1u << 11;
constexpr unsigned RtsControlShift = 12;
}

TCommState BuildCommState(const TLineSettings& S);

// The component's failure codes.
enum TSerPortError : int32_t {
    spOpen = 1,
    spWrite,
    spRead,
    spAsyncParam,
    spPurge,
    spAsyncStatus,
    spSetState,
    spSetTimeouts,
    spSetupComm,
    spClearComm,
    spModemStatus,
    spEscape,
    spTransmitChar,
    spSyncMethod,
    spEnumPorts,
    spStoreSettings,
    spLoadSettings,
    spLink,
    spLedState,
    spWaitThread,
    spWaitEvent,
    spRxBufLink,
};

// The text of Code, followed by " (win error code: n)" when OsError is not -1.
std::string SerPortMessage(int32_t Code, int32_t OsError);

class ESerPort : public Exception {
public:
    explicit ESerPort(int32_t Code, int32_t OsError = -1)
        : Exception(SerPortMessage(Code, OsError)), FOsError(OsError), FPortError(Code)
    {
    }
    int32_t OsError() const { return FOsError; }
    int32_t PortError() const { return FPortError; }

private:
    int32_t FOsError;
    int32_t FPortError;
};
