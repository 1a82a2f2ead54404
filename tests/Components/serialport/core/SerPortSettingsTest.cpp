/*
 * Checks how line settings become a device control block, how port names are normalised, how flow
 * control is classified from its switches, how events and error or modem bits map to and from the
 * platform's masks, and what ESerPort reports. The block test starts each case from a
 * default-constructed TLineSettings and from DefaultState, then applies the case's own edit to
 * each. A case therefore names only the fields it expects to move, and every other field must
 * match the defaults.
 */
#include "Components/serialport/core/SerPortSettings.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace dcbflags;

// DTR control value 2 placed in the DTR field of Flags, the value the "DTR handshake" case
// expects. The "DTR enable" case uses 1 in the same field.
constexpr uint32_t DtrHandshakeBits = 2u << DtrControlShift;

// The block BuildCommState must produce from untouched settings: only the Binary flag is set, and
// every field not assigned here keeps TCommState's default.
TCommState DefaultState()
{
    TCommState D;
    D.BaudRate = 9600;
    D.Flags = Binary;
    D.XonLim = 256;
    D.XoffLim = 256;
    D.ByteSize = 8;
    D.XonChar = 17;
    D.XoffChar = 19;
    return D;
}

// Change edits the settings before the build. Expect edits DefaultState into the block that build
// must return.
struct TDcbCase {
    const char* Name;
    std::function<void(TLineSettings&)> Change;
    std::function<void(TCommState&)> Expect;
};

TEST(SerPortSettings, TheDeviceControlBlockFollowsEverySetting)
{
    const TDcbCase Cases[] = {
        {"defaults", [](TLineSettings&) {}, [](TCommState&) {}},
        {"named rate", [](TLineSettings& S) { S.BaudRate = br115200; }, [](TCommState& D) { D.BaudRate = 115200; }},
        {"lowest rate", [](TLineSettings& S) { S.BaudRate = br110; }, [](TCommState& D) { D.BaudRate = 110; }},
        {"custom rate",
         [](TLineSettings& S) {
             // The custom value counts only when the rate is brCustom. The next case sets 31250
             // alone and expects the default 9600 to stay.
             S.BaudRate = brCustom;
             S.CustomBaudRate = 31250;
         },
         [](TCommState& D) { D.BaudRate = 31250; }},
        {"custom value unused", [](TLineSettings& S) { S.CustomBaudRate = 31250; }, [](TCommState&) {}},
        {"five data bits", [](TLineSettings& S) { S.DataBits = dbFive; }, [](TCommState& D) { D.ByteSize = 5; }},
        {"space parity", [](TLineSettings& S) { S.Parity = prSpace; }, [](TCommState& D) { D.Parity = 4; }},
        {"one and a half stop bits", [](TLineSettings& S) { S.StopBits = sbOne5StopBits; },
         [](TCommState& D) { D.StopBits = 1; }},
        {"two stop bits", [](TLineSettings& S) { S.StopBits = sbTwoStopBits; }, [](TCommState& D) { D.StopBits = 2; }},
        {"discard null", [](TLineSettings& S) { S.DiscardNull = true; }, [](TCommState& D) { D.Flags |= Null; }},
        {"CTS flow", [](TLineSettings& S) { S.OutCTSFlow = true; }, [](TCommState& D) { D.Flags |= OutxCtsFlow; }},
        {"DSR flow", [](TLineSettings& S) { S.OutDSRFlow = true; }, [](TCommState& D) { D.Flags |= OutxDsrFlow; }},
        {"DTR enable", [](TLineSettings& S) { S.ControlDTR = dtrEnable; },
         [](TCommState& D) { D.Flags |= 1u << DtrControlShift; }},
        {"DTR handshake", [](TLineSettings& S) { S.ControlDTR = dtrHandshake; },
         [](TCommState& D) { D.Flags |= DtrHandshakeBits; }},
        {"RTS enable", [](TLineSettings& S) { S.ControlRTS = rtsEnable; },
         [](TCommState& D) { D.Flags |= 1u << RtsControlShift; }},
        {"RTS handshake", [](TLineSettings& S) { S.ControlRTS = rtsHandshake; },
         [](TCommState& D) { D.Flags |= 2u << RtsControlShift; }},
        {"RTS toggle", [](TLineSettings& S) { S.ControlRTS = rtsToggle; },
         [](TCommState& D) { D.Flags |= 3u << RtsControlShift; }},
        {"Xon/Xoff out", [](TLineSettings& S) { S.XonXoffOut = true; }, [](TCommState& D) { D.Flags |= OutX; }},
        {"Xon/Xoff in", [](TLineSettings& S) { S.XonXoffIn = true; }, [](TCommState& D) { D.Flags |= InX; }},
        {"DSR sensitivity", [](TLineSettings& S) { S.DSRSensitivity = true; },
         [](TCommState& D) { D.Flags |= DsrSensitivity; }},
        {"continue on Xoff", [](TLineSettings& S) { S.TxContinueOnXoff = true; },
         [](TCommState& D) { D.Flags |= TxContinueOnXoff; }},
        {"parity check", [](TLineSettings& S) { S.ParityCheck = true; }, [](TCommState& D) { D.Flags |= Parity; }},
        {"replace without check",
         [](TLineSettings& S) {
             // Replacement without ParityCheck leaves the block unchanged. Only the case below,
             // with the check on, sets ErrorChar in both the flags and the character field.
             S.ParityReplace = true;
             S.ReplaceChar = '?';
         },
         [](TCommState&) {}},
        {"replace with check",
         [](TLineSettings& S) {
             S.ParityCheck = true;
             S.ParityReplace = true;
             S.ReplaceChar = '?';
         },
         [](TCommState& D) {
             D.Flags |= Parity | ErrorChar;
             D.ErrorChar = '?';
         }},
        {"Xon and Xoff characters",
         [](TLineSettings& S) {
             S.XonChar = 'Q';
             S.XoffChar = 'S';
         },
         [](TCommState& D) {
             D.XonChar = 'Q';
             D.XoffChar = 'S';
         }},
        {"limits from the input size", [](TLineSettings& S) { S.InputSize = 4096; },
         [](TCommState& D) { D.XonLim = D.XoffLim = 1024; }},
        {"event character", [](TLineSettings& S) { S.EventChar = 13; }, [](TCommState& D) { D.EvtChar = 13; }},
    };
    // Each case gets fresh settings and a fresh expected block, so no edit carries into the next
    // case. SCOPED_TRACE labels any failure with the case name.
    for (const TDcbCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TLineSettings S;
        Case.Change(S);
        TCommState Expected = DefaultState();
        Case.Expect(Expected);
        EXPECT_EQ(BuildCommState(S), Expected);
    }
}

TEST(SerPortSettings, PortNamesAreNormalised)
{
    // 96 is kept but 0 and 97 fall back to COM1, which tests both edges. Lower case is
    // upper-cased, a bare number gets the prefix, and empty or non-numeric text falls back to
    // COM1.
    const std::pair<const char*, const char*> Cases[] = {
        {"com7", "COM7"},   {"COM0", "COM1"}, {"COM97", "COM1"}, {"abc", "COM1"},
        {"COM96", "COM96"}, {"3", "COM3"},    {"", "COM1"},
    };
    for (const auto& [Given, Expected] : Cases)
        EXPECT_EQ(NormalisePortName(Given), Expected) << Given;
}

TEST(SerPortSettings, FlowControlIsReadFromItsFourSwitches)
{
    // Hardware needs RTS handshake with only the first flag. Software needs RTS disabled with only
    // the last two flags, and none needs everything off. Any other mix, such as an extra flag or
    // RTS merely enabled, is custom.
    EXPECT_EQ(FlowControlOf(rtsHandshake, true, false, false), fcHardware);
    EXPECT_EQ(FlowControlOf(rtsDisable, false, true, true), fcSoftware);
    EXPECT_EQ(FlowControlOf(rtsDisable, false, false, false), fcNone);
    EXPECT_EQ(FlowControlOf(rtsHandshake, true, true, false), fcCustom);
    EXPECT_EQ(FlowControlOf(rtsEnable, false, false, false), fcCustom);
    EXPECT_EQ(FlowControlOf(rtsDisable, false, false, true), fcCustom);
}

TEST(SerPortSettings, EventsMapToThePlatformsMaskAndBack)
{
    // 0x5FF holds every event and maps back to AllSerEvents, so the conversion round-trips. Single
    // events map to their own bits, for example evRing with evRx80Full gives 0x500.
    EXPECT_EQ(EventsToMask(AllSerEvents), 0x5FFu);
    EXPECT_EQ(EventsToMask({evRing, evRx80Full}), 0x500u);
    EXPECT_EQ(MaskToEvents(0x21), (TSerEvents{evRxChar, evRLSD}));
    EXPECT_EQ(MaskToEvents(0x5FF), AllSerEvents);
}

TEST(SerPortSettings, ReceivedParityErrorsCountOnlyWhenChecked)
{
    using namespace commbits;
    // The received-parity bit is dropped when the last argument is false and kept when it is true.
    // The other error bits pass through either way.
    EXPECT_EQ(CommErrorsToSet(CeFrame | CeRxParity | CeIoe, false), (TSerErrors{ceFrame, ceIO}));
    EXPECT_EQ(CommErrorsToSet(CeRxParity | CeMode | CeTxFull, true), (TSerErrors{ceRxParity, ceMode, ceTxFull}));
    EXPECT_EQ(ModemStatusToSignals(MsCtsOn | MsRlsdOn), (TSerSignals{ssCTS, ssRLSD}));
}

TEST(SerPortSettings, MessagesCarryTheSystemErrorOnlyWhenThereIsOne)
{
    // A given system code is appended in parentheses. Without one the message has no suffix.
    EXPECT_EQ(ESerPort(spOpen, 2).Message(), "Unable to open com port (win error code: 2)");
    EXPECT_EQ(ESerPort(spLedState).Message(), "Cannot change led state if SerPort is selected");
    const ESerPort E(spSetState, 87);
    // PortError answers 7 for spSetState, while OsError answers the code passed in. OsError is -1
    // when no code was given.
    EXPECT_EQ(E.PortError(), 7);
    EXPECT_EQ(E.OsError(), 87);
    EXPECT_EQ(ESerPort(spRxBufLink).Message(), "A component is linked to OnRxBuf event");
    EXPECT_EQ(ESerPort(spLink).OsError(), -1);
}

}
