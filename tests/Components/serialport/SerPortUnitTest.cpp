/*
 * Exercises TSerPort against the fake comm device: the order of opening and closing, failures of
 * each device call, settings applied to an open port, the flow-control switches, link
 * registration, and the delivery of device events under each sync method. Most tests read the
 * device's call record, into which SerPortFixture's handlers also write, so each expected list
 * fixes the interleaving of device calls, port events and link notifications. Later tests let
 * handlers close, reopen or free the port from inside its own events and check, under
 * TFreedMemoryWatch, that a freed port is not touched again and that its thread and device wind
 * down.
 */
#include "Components/serialport/SerPortUnit.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tests/Components/serialport/SerPortTestSupport.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"

namespace {

using Calls = std::vector<std::string>;
using namespace commbits;

TEST_F(SerPortFixture, OpeningAppliesTheSettingsThenReportsTheLines)
{
    NoteEvents();
    TSerLink Link;
    NoteLink(Link);
    Port->AttachLink(&Link);
    // The lower-case name is opened as "COM3", as the record shows.
    Port->SetPort("com3");
    // CTS and RLSD on and DSR off, so opening reports each line with its current state.
    Fake->SetModemStatus(MsCtsOn | MsRlsdOn);
    Port->OpenPort();
    // The device is set up before the mask enables its events; links hear the connection before
    // AfterOpen, and each line state reaches the link before the port's own event.
    EXPECT_EQ(Fake->Calls(), (Calls{"BeforeOpen", "Open COM3", "SetupComm 1024 1024", "SetCommState", "SetCommTimeouts",
                                    "SetCommMask 1535", "link Conn on", "AfterOpen", "link CTS on", "CTS on",
                                    "link DSR off", "DSR off", "link RLSD on", "RLSD on"}));
    EXPECT_TRUE(Port->Connected());
    EXPECT_TRUE(Port->ThreadCreated());
    EXPECT_EQ(Fake->Timeouts.ReadInterval, 0xFFFFFFFFu);
    EXPECT_EQ(Fake->Timeouts.WriteTotalMultiplier, 100u);
    EXPECT_EQ(Fake->Timeouts.WriteTotalConstant, 1000u);
    // Link lives on this test's stack, so it is detached before the fixture frees the port.
    Port->DetachLink(&Link);
}

TEST_F(SerPortFixture, ClosingReportsTheLinesOffFirstAndTheConnectionLast)
{
    Port->OpenPort();
    // The thread waits for events; closing now runs its whole way out.
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WaitCount() > 0; }));
    // Handlers and the link are set after opening, so only the closing is recorded.
    NoteEvents();
    TSerLink Link;
    NoteLink(Link);
    Port->AttachLink(&Link);
    const size_t Before = Fake->Calls().size();
    Port->ClosePort();
    // The lines go off to the links first and then to the port's events; the device is purged and
    // its mask cleared before Close, and the connection's end is reported last.
    EXPECT_EQ(CallsFrom(Before),
              (Calls{"link CTS off", "link DSR off", "link RLSD off", "CTS off", "DSR off", "RLSD off", "BeforeClose",
                     "PurgeComm abort", "SetCommMask 0", "PurgeComm clear", "Close", "link Conn off", "AfterClose"}));
    EXPECT_FALSE(Port->Connected());
    EXPECT_FALSE(Port->ThreadCreated());
    Port->DetachLink(&Link);
}

TEST_F(SerPortFixture, AFailingSettingOnOpenReleasesTheHandle)
{
    // The fake fails this call with ERROR_INVALID_PARAMETER, whose code 87 appears in the message.
    Fake->Failures["SetCommState"] = ERROR_INVALID_PARAMETER;
    try {
        Port->OpenPort();
        FAIL() << "no exception";
    } catch (const ESerPort& E) {
        EXPECT_EQ(E.PortError(), spSetState);
        EXPECT_EQ(E.Message(), "SetCommState function failed (win error code: 87)");
    }
    // Close follows the failed call, so the handle opened first is not left open.
    EXPECT_EQ(Fake->Calls(), (Calls{"Open COM1", "SetupComm 1024 1024", "SetCommState", "Close"}));
    EXPECT_FALSE(Port->Connected());
    EXPECT_FALSE(Port->ThreadCreated());
}

TEST_F(SerPortFixture, AnUnopenablePortRaisesWithTheSystemError)
{
    // ERROR_FILE_NOT_FOUND is 2, the code shown in the message.
    Fake->Failures["Open"] = ERROR_FILE_NOT_FOUND;
    try {
        Port->OpenPort();
        FAIL() << "no exception";
    } catch (const ESerPort& E) {
        EXPECT_EQ(E.Message(), "Unable to open com port (win error code: 2)");
    }
    EXPECT_FALSE(Port->Connected());
}

TEST_F(SerPortFixture, WithoutEventsNoThreadAndNoWindowAreMade)
{
    // With no events the port opens without a thread or notify window, even under smWindowSync.
    Port->SetEvents({});
    Port->SetSyncMethod(smWindowSync);
    std::atomic<int> RxChars{0};
    Port->OnRxChar = [&](TObject*, int) { ++RxChars; };
    Port->OpenPort();
    EXPECT_FALSE(Port->ThreadCreated());
    EXPECT_EQ(Port->NotifyWindow(), nullptr);
    // Only the usual mask value is checked as absent here.
    EXPECT_FALSE(Noted("SetCommMask 1535"));
    Fake->Receive("abc");
    Fake->RaiseEvents(EvRxChar);
    Port->ClosePort();
    EXPECT_EQ(RxChars, 0);
}

TEST_F(SerPortFixture, SettingsOfAnOpenPortAreAppliedAtOnce)
{
    Port->OpenPort();
    // An input size of 1025 is kept as 1024, and 4097 below goes to the device as 4096.
    Port->Buffer()->SetInputSize(1025);
    EXPECT_EQ(Port->Buffer()->InputSize(), 1024);
    Port->Buffer()->SetInputSize(4097);
    EXPECT_EQ(Fake->Calls().back(), "SetupComm 4096 1024");
    Port->SetBaudRate(br57600);
    EXPECT_EQ(Fake->State.BaudRate, 57600u);
    Port->Buffer()->SetInputSize(1025);
    Port->SetEventChar('x');
    // 256 each for the 1024-byte input buffer.
    EXPECT_EQ(Fake->State.XonLim, 256);
    EXPECT_EQ(Fake->State.XoffLim, 256);
    EXPECT_EQ(Fake->State.EvtChar, 'x');
    Port->Timeouts()->SetReadTotalConstant(50);
    EXPECT_EQ(Fake->Timeouts.ReadTotalConstant, 50u);
}

TEST_F(SerPortFixture, LineSettingsAreAppliedWhenTheyChangeAndGroupsWhenAssigned)
{
    // Without events there is no thread adding calls between the checks below.
    Port->SetEvents({});
    Port->OpenPort();
    const std::pair<const char*, std::function<void(TCustomSerPort*)>> Setters[] = {
        {"BaudRate", [](TCustomSerPort* P) { P->SetBaudRate(br57600); }},
        {"CustomBaudRate", [](TCustomSerPort* P) { P->SetCustomBaudRate(4800); }},
        {"StopBits", [](TCustomSerPort* P) { P->SetStopBits(sbTwoStopBits); }},
        {"DataBits", [](TCustomSerPort* P) { P->SetDataBits(dbSeven); }},
        {"DiscardNull", [](TCustomSerPort* P) { P->SetDiscardNull(true); }},
        {"EventChar", [](TCustomSerPort* P) { P->SetEventChar('x'); }},
    };
    for (const auto& [Name, Set] : Setters) {
        SCOPED_TRACE(Name);
        size_t Before = Fake->Calls().size();
        Set(Port);
        // A new value is applied with one SetCommState; the same value again makes no call.
        EXPECT_EQ(CallsFrom(Before), Calls{"SetCommState"});
        Before = Fake->Calls().size();
        Set(Port);
        EXPECT_EQ(CallsFrom(Before), Calls{});
    }
    // A group given whole is applied even when it holds the values the port has.
    const size_t Before = Fake->Calls().size();
    Port->SetFlowControl(Port->FlowControl());
    Port->SetParity(Port->Parity());
    EXPECT_EQ(CallsFrom(Before), (Calls{"SetCommState", "SetCommState"}));
}

TEST_F(SerPortFixture, FlowControlIsReadAndWrittenThroughItsSwitches)
{
    TSerFlowControl* F = Port->FlowControl();
    EXPECT_EQ(F->FlowControl(), fcNone);
    // fcHardware turns on RTS handshaking and CTS output flow.
    F->SetFlowControl(fcHardware);
    EXPECT_EQ(F->FlowControl(), fcHardware);
    EXPECT_EQ(F->ControlRTS(), rtsHandshake);
    EXPECT_TRUE(F->OutCTSFlow());
    F->SetXonXoffIn(true);
    // Adding a switch the hardware preset lacks makes the setting read back as fcCustom.
    EXPECT_EQ(F->FlowControl(), fcCustom);
    // Choosing fcCustom changes no switch.
    F->SetFlowControl(fcCustom);
    EXPECT_TRUE(F->XonXoffIn());
    EXPECT_TRUE(F->OutCTSFlow());
    // fcSoftware clears the hardware switches.
    F->SetFlowControl(fcSoftware);
    EXPECT_EQ(F->FlowControl(), fcSoftware);
    EXPECT_EQ(F->ControlRTS(), rtsDisable);
    EXPECT_FALSE(F->OutCTSFlow());
    F->SetFlowControl(fcNone);
    EXPECT_EQ(F->FlowControl(), fcNone);
    // fcNone leaves XonXoffOut off as well.
    EXPECT_FALSE(F->XonXoffOut());
}

TEST_F(SerPortFixture, ChangingThePortNameReopensAnOpenPort)
{
    Port->OpenPort();
    Port->SetPort("COM1");
    const size_t Before = Fake->Calls().size();
    // A new name closes the open port first, starting with the purge, then opens COM4 and stays
    // connected.
    Port->SetPort("com4");
    const Calls After = CallsFrom(Before);
    EXPECT_EQ(After.front(), "PurgeComm abort");
    EXPECT_NE(std::find(After.begin(), After.end(), "Open COM4"), After.end());
    EXPECT_TRUE(Port->Connected());
    try {
        // SyncMethod cannot change while the port is connected.
        Port->SetSyncMethod(smNone);
        FAIL() << "no exception";
    } catch (const ESerPort& E) {
        EXPECT_EQ(E.Message(), "Cannot set SyncMethod while connected");
    }
}

TEST_F(SerPortFixture, ALinkAttachesOnce)
{
    TSerLink Link;
    Port->AttachLink(&Link);
    // A second attach of the same link raises; the message is checked and the exception rethrown
    // for EXPECT_THROW.
    EXPECT_THROW(
        try { Port->AttachLink(&Link); } catch (const ESerPort& E) {
            EXPECT_EQ(E.Message(), "Link (un)registration failed");
            throw;
        },
        ESerPort);
    Port->DetachLink(&Link);
    // Detaching a link that is no longer attached raises as well.
    EXPECT_THROW(Port->DetachLink(&Link), ESerPort);
}

class SerPortSyncTest : public SerPortFixture, public testing::WithParamInterface<TSyncMethod> {};

TEST_P(SerPortSyncTest, EventsArriveInTheirFixedOrder)
{
    Port->SetSyncMethod(GetParam());
    NoteEvents();
    Port->OpenPort();
    const size_t Before = Fake->Calls().size();
    Fake->SetCommErrors(CeFrame);
    Fake->SetModemStatus(MsDsrOn);
    Fake->Receive("xyz");
    // All events come in one mask; the port delivers them in its own fixed order, not in the order
    // of these bits.
    Fake->RaiseEvents(EvRxChar | EvRxFlag | EvTxEmpty | EvCts | EvDsr | EvRlsd | EvBreak | EvErr | EvRing | EvRx80Full);
    ASSERT_TRUE(WaitForNote("Rx80Full"));
    // CeFrame is noted as "Error 1", and the modem status has only DSR on, so CTS and RLSD go off.
    EXPECT_EQ(CallsFrom(Before), (Calls{"Error 1", "RxChar 3", "TxEmpty", "Break", "Ring", "CTS off", "DSR on",
                                        "RxFlag", "RLSD off", "Rx80Full"}));
    // OnRxChar only reports the count; the three bytes stay queued for a read.
    EXPECT_EQ(Fake->Queued(), 3u);
    Port->ClosePort();
}

// Each sync method, smNone included, must keep the same order.
INSTANTIATE_TEST_SUITE_P(EachSyncMethod, SerPortSyncTest, testing::Values(smThreadSync, smWindowSync, smNone));

TEST_F(SerPortFixture, ReceivedBytesGoToTheDataLinksInsteadOfRxChar)
{
    NoteEvents();
    TSerLink Link;
    NoteLink(Link);
    std::string Taken;
    // A link taking the data makes the port read the bytes itself, so OnRxChar does not fire,
    // while OnRxBuf still hears them.
    Link.RxBufHandler = [&](TObject*, const uint8_t* B, int N) {
        Taken.assign(reinterpret_cast<const char*>(B), size_t(N));
    };
    Port->AttachLink(&Link);
    Port->OpenPort();
    const size_t Before = Fake->Calls().size();
    Fake->Receive("data");
    Fake->RaiseEvents(EvRxChar);
    ASSERT_TRUE(WaitForNote("RxBuf data"));
    EXPECT_EQ(CallsFrom(Before), (Calls{"link Rx on", "link Rx off", "RxBuf data"}));
    EXPECT_EQ(Taken, "data");
    // The read that fed the link emptied the device queue.
    EXPECT_EQ(Fake->Queued(), 0u);
    Port->ClosePort();
    Port->DetachLink(&Link);
}

TEST_F(SerPortFixture, AShortReadHandsOnOnlyTheBytesRead)
{
    NoteEvents();
    TSerLink Link;
    std::string Taken;
    Link.RxBufHandler = [&](TObject*, const uint8_t* B, int N) {
        Taken.assign(reinterpret_cast<const char*>(B), size_t(N));
    };
    Port->AttachLink(&Link);
    Port->OpenPort();
    // The fake hands back at most 2 bytes per read.
    Fake->LimitReads(2);
    Fake->Receive("data");
    Fake->RaiseEvents(EvRxChar);
    EXPECT_TRUE(WaitForNote("RxBuf da"));
    EXPECT_EQ(Taken, "da");
    EXPECT_EQ(Fake->Queued(), 2u) << "the rest waits for the next read";
    Port->ClosePort();
    Port->DetachLink(&Link);
}

TEST_F(SerPortFixture, ARemovedDeviceEndsTheEventThread)
{
    Port->OpenPort();
    // Removing the device makes the thread wind down alone, ending with the purge it notes last.
    Fake->Remove();
    ASSERT_TRUE(WaitForNote("PurgeComm clear"));
    const int Waits = Fake->WaitCount();
    EXPECT_LE(Waits, 2);
    Port->ClosePort();
    // Closing afterwards waits on the device no more, and Close is the last call.
    EXPECT_EQ(Fake->WaitCount(), Waits);
    EXPECT_FALSE(Port->Connected());
    EXPECT_EQ(Fake->Calls().back(), "Close");
}

class SerPortCloseTest : public SerPortFixture, public testing::WithParamInterface<TSyncMethod> {};

TEST_P(SerPortCloseTest, ClosingWhileTheThreadDeliversDoesNotDeadlock)
{
    Port->SetSyncMethod(GetParam());
    int Breaks = 0;
    Port->OnBreak = [&](TObject*) { ++Breaks; };
    Port->OpenPort();
    Fake->RaiseEvents(EvBreak);
    // The thread has the event and now waits for the main thread, which closes.
    ASSERT_EQ(WaitForSingleObject(Fake->EventTaken(), 10000), WAIT_OBJECT_0);
    Port->ClosePort();
    EXPECT_FALSE(Port->Connected());
    // The break taken before the close is still delivered, once.
    EXPECT_EQ(Breaks, 1);
}

INSTANTIATE_TEST_SUITE_P(BlockingSyncMethods, SerPortCloseTest, testing::Values(smThreadSync, smWindowSync));

class SerPortHandlerCloseTest : public SerPortFixture, public testing::WithParamInterface<TSyncMethod> {};

// The handler runs while the thread that delivers it waits for it (or on that very thread):
// the close must neither wait for that thread nor let it go on with the closed port.
TEST_P(SerPortHandlerCloseTest, AHandlerMayCloseAndReopenItsOwnPort)
{
    Port->SetSyncMethod(GetParam());
    NoteEvents();
    bool Reopen = true;
    Port->OnBreak = [&](TObject*) {
        Fake->Note("Break");
        // std::exchange lets only the first Break close and reopen; later Breaks just note.
        if (!std::exchange(Reopen, false))
            return;
        Port->ClosePort();
        Fake->Note(Port->Connected() ? "still open" : "closed");
        Port->OpenPort();
        Fake->Note("reopened");
    };
    Port->OpenPort();
    const size_t Before = Fake->Calls().size();
    Fake->RaiseEvents(EvBreak | EvRing);
    ASSERT_TRUE(WaitForNote("reopened"));
    // Unlike a close from outside, this list holds no SetCommMask 0 or PurgeComm clear, and the
    // Ring raised with the Break is never noted.
    EXPECT_EQ(CallsFrom(Before), (Calls{"Break",        "CTS off",         "DSR off",
                                        "RLSD off",     "BeforeClose",     "PurgeComm abort",
                                        "Close",        "AfterClose",      "closed",
                                        "BeforeOpen",   "Open COM1",       "SetupComm 1024 1024",
                                        "SetCommState", "SetCommTimeouts", "SetCommMask 1535",
                                        "AfterOpen",    "CTS off",         "DSR off",
                                        "RLSD off",     "reopened"}));
    const size_t Reopened = Fake->Calls().size();
    Fake->RaiseEvents(EvBreak);
    // Wait for any new note, then require it to be just the Break from the reopened port.
    ASSERT_TRUE(Fake->WaitUntil([&] { return !CallsFrom(Reopened).empty(); }));
    EXPECT_EQ(CallsFrom(Reopened), Calls{"Break"}) << "the new thread delivers";
    Port->ClosePort();
    const Calls All = Fake->Calls();
    EXPECT_FALSE(Noted("Ring")) << "the closed port's thread delivered no more of its events";
    EXPECT_EQ(std::count(All.begin(), All.end(), "SetCommMask 0"), 1) << "only the new thread cleared the mask";
}

INSTANTIATE_TEST_SUITE_P(EachSyncMethod, SerPortHandlerCloseTest, testing::Values(smThreadSync, smWindowSync, smNone));

TEST_F(SerPortFixture, PurgeFailuresNeitherStopClosingNorFreeing)
{
    Port->OpenPort();
    // Every PurgeComm fails from here on, in the close and in the free that follows.
    Fake->Failures["PurgeComm"] = ERROR_GEN_FAILURE;
    Port->ClosePort();
    EXPECT_FALSE(Port->Connected());
    EXPECT_EQ(Fake->Calls().back(), "Close");
    Port->OpenPort();
    Port->Free();
    // Port is nulled so TearDown does not free it a second time.
    Port = nullptr;
}

TEST_F(SerPortFixture, AFailingCloseHandlerStillClosesThePortAllTheWay)
{
    TSerLink Link;
    NoteLink(Link);
    Port->AttachLink(&Link);
    Port->OpenPort();
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WaitCount() > 0; }));
    auto* F = Fake;
    // OnBeforeClose throws; the close still runs to its end and then lets the exception out.
    Port->OnBeforeClose = [](TObject*) { throw Exception("handler failed"); };
    Port->OnAfterClose = [F](TObject*) { F->Note("AfterClose"); };
    const size_t Before = Fake->Calls().size();
    EXPECT_THROW(Port->ClosePort(), Exception);
    EXPECT_FALSE(Port->Connected());
    EXPECT_FALSE(Port->ThreadCreated());
    EXPECT_TRUE(Noted("PurgeComm clear"));
    const Calls Closing = CallsFrom(Before);
    // Only the last three calls are compared; the min guards a record shorter than three.
    EXPECT_EQ(Calls(Closing.end() - std::min<ptrdiff_t>(3, ssize(Closing)), Closing.end()),
              (Calls{"Close", "link Conn off", "AfterClose"}))
        << "the links and the event hear the port close";
    Port->DetachLink(&Link);
}

TEST_F(SerPortFixture, ReadingTheLinesAndErrorsReportsFailures)
{
    Port->OpenPort();
    Fake->SetModemStatus(MsRingOn | MsDsrOn);
    // Ring and DSR on read back as ssDSR and ssRing.
    EXPECT_EQ(Port->ReadSignals(), (TSerSignals{ssDSR, ssRing}));
    Fake->Failures["ClearCommError"] = ERROR_ACCESS_DENIED;
    try {
        Port->BytesWaiting();
        FAIL() << "no exception";
    } catch (const ESerPort& E) {
        EXPECT_EQ(E.PortError(), spClearComm);
        // ERROR_ACCESS_DENIED is 5.
        EXPECT_EQ(E.OsError(), 5);
    }
    Fake->Failures.clear();
    Fake->SetCommErrors(CeRxParity | CeOverrun);
    // With Parity.Check off the parity error is not reported, only the overrun.
    EXPECT_EQ(Port->ReadErrors(), (TSerErrors{ceOverrun}));
    Port->Parity()->SetCheck(true);
    Fake->SetCommErrors(CeRxParity);
    // Checking parity lets the parity error through.
    EXPECT_EQ(Port->ReadErrors(), (TSerErrors{ceRxParity}));
}

TEST_F(SerPortFixture, AConnectionStoredWhileLoadingOpensOnceLoaded)
{
    Port->BeginLoading();
    // While loading, SetConnected only stores the flag, which Connected reads back though nothing
    // opened.
    Port->SetConnected(true);
    Port->SetBaudRate(br57600);
    EXPECT_TRUE(Port->Connected());
    EXPECT_EQ(Fake->Calls(), Calls{}) << "while loading only the flag is stored";
    // Loaded opens the port with the settings stored meanwhile, here 57600.
    Port->Loaded();
    EXPECT_TRUE(Port->Connected());
    EXPECT_TRUE(Noted("Open COM1"));
    EXPECT_EQ(Fake->State.BaudRate, 57600u);
    Port->ClosePort();

    // A port that cannot open reports to the application instead of failing the loading.
    std::vector<std::string> Reported;
    Application->OnException = [&](TObject*, const std::exception& E) { Reported.push_back(E.what()); };
    Fake->Failures["Open"] = ERROR_FILE_NOT_FOUND;
    Port->BeginLoading();
    Port->SetConnected(true);
    EXPECT_NO_THROW(Port->Loaded());
    // Cleared so the lambda, which refers to Reported, is not kept beyond this test.
    Application->OnException = nullptr;
    EXPECT_FALSE(Port->Connected());
    EXPECT_EQ(Reported, Calls{"Unable to open com port (win error code: 2)"});
}

TEST_F(SerPortFixture, APortNeverOpenedRaisesAsAClosedHandleWould)
{
    uint8_t Byte = 0;
    TAsyncRequest Request;
    TAsyncRequest WriteRequest;
    // A write request reports its failure as spWrite, a read one as spRead.
    WriteRequest.Kind = akWrite;
    struct Case {
        const char* Name;
        std::function<void()> Call;
        TSerPortError Code;
        int32_t OsError;
    };
    // Calls without a request give spAsyncParam with OsError -1; the rest fail as on a closed
    // handle, with ERROR_INVALID_HANDLE.
    const Case Cases[] = {
        {"StartRead without a request", [&] { Port->StartRead(&Byte, 1, nullptr); }, spAsyncParam, -1},
        {"WaitAsync without a request", [&] { Port->WaitAsync(nullptr); }, spAsyncParam, -1},
        {"StartRead", [&] { Port->StartRead(&Byte, 1, &Request); }, spRead, ERROR_INVALID_HANDLE},
        {"WaitAsync of a read", [&] { Port->WaitAsync(&Request); }, spRead, ERROR_INVALID_HANDLE},
        {"WaitAsync of a write", [&] { Port->WaitAsync(&WriteRequest); }, spWrite, ERROR_INVALID_HANDLE},
        {"ReadBytes", [&] { Port->ReadBytes(&Byte, 1); }, spRead, ERROR_INVALID_HANDLE},
        {"BytesWaiting", [&] { Port->BytesWaiting(); }, spClearComm, ERROR_INVALID_HANDLE},
        {"ReadErrors", [&] { Port->ReadErrors(); }, spClearComm, ERROR_INVALID_HANDLE},
        {"ReadSignals", [&] { Port->ReadSignals(); }, spModemStatus, ERROR_INVALID_HANDLE},
        {"PurgeAll", [&] { Port->PurgeAll(); }, spPurge, ERROR_INVALID_HANDLE},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Cleared so an error left by an earlier call cannot pass for the expected one.
        SetLastError(ERROR_SUCCESS);
        try {
            C.Call();
            ADD_FAILURE() << "no exception";
        } catch (const ESerPort& E) {
            EXPECT_EQ(E.PortError(), C.Code);
            EXPECT_EQ(E.OsError(), C.OsError);
        }
    }
}

// A handler that frees the port while it closes starts the port's destruction, which closes
// it too: that close does not report the closing again, so the handler is not run twice.
TEST_F(SerPortFixture, AHandlerFreeingThePortAsItClosesHearsTheClosingOnce)
{
    Port->OpenPort();
    ASSERT_TRUE(Fake->WaitUntil([&] { return Fake->WaitCount() > 0; }));
    // Port is nulled so TearDown does not free what the handler frees.
    TSerPort* Doomed = std::exchange(Port, nullptr);
    Calls Heard;
    // Hear makes a handler of any signature that records one name.
    auto Hear = [&Heard](const char* What) { return [&Heard, What](auto&&...) { Heard.push_back(What); }; };
    Doomed->OnCTSChange = Hear("CTS");
    Doomed->OnDSRChange = Hear("DSR");
    Doomed->OnRLSDChange = Hear("RLSD");
    Doomed->OnAfterClose = Hear("AfterClose");
    Doomed->OnBeforeClose = [&Heard, Doomed](TObject*) {
        Heard.push_back("BeforeClose");
        Doomed->Free();
    };
    {
        TFreedMemoryWatch Watch;
        Doomed->ClosePort();
    }
    // The lines go off, then BeforeClose, and AfterClose is still heard once after the free inside
    // BeforeClose.
    EXPECT_EQ(Heard, (Calls{"CTS", "DSR", "RLSD", "BeforeClose", "AfterClose"}));
}

// Which port operation a case runs while its freeing handler is armed; fsReopen is a name change
// on an open port.
enum TFreeingStep : uint8_t { fsOpen, fsClose, fsReopen, fsDeviceEvent };

class SerPortFreedByItsEventsTest : public SerPortFixture, public testing::WithParamInterface<TSyncMethod> {};

// Every event of the port, and every link, is the caller's code: its handler may free the
// port, while it opens or closes (also on a change of its name) or while its thread delivers
// what the device saw. The port is then touched no more, and it went closed: its thread
// ended or let go, its device closed.
TEST_P(SerPortFreedByItsEventsTest, APortFreedByAHandlerIsNotUsedAfterwards)
{
    using TArm = std::function<void(TSerPort * &Doomed, TSerLink & Link)>;
    struct Case {
        const char* Name;
        TFreeingStep Step;
        TArm Arm;
        // Device events raised for fsDeviceEvent cases; zero for the others.
        DWORD Events = 0;
    };
    // Gives the link a data taker, so received bytes go to the links and fire OnRxBuf and
    // RxSignal.
    auto RxData = [](TSerLink& Link) { Link.RxBufHandler = [](TObject*, const uint8_t*, int) {}; };
    const Case Cases[] = {
        {"OnBeforeOpen", fsOpen, [](TSerPort*& P, TSerLink&) { P->OnBeforeOpen = FreeingHandler(P); }},
        {"OnAfterOpen", fsOpen, [](TSerPort*& P, TSerLink&) { P->OnAfterOpen = FreeingHandler(P); }},
        {"OnCTSChange of the opening", fsOpen, [](TSerPort*& P, TSerLink&) { P->OnCTSChange = FreeingHandler(P); }},
        {"a link hearing the connection", fsOpen, [](TSerPort*& P, TSerLink& L) { L.ConnSignal = FreeingHandler(P); }},
        {"a link hearing DSR of the opening", fsOpen,
         [](TSerPort*& P, TSerLink& L) { L.DsrSignal = FreeingHandler(P); }},
        {"OnDSRChange of the closing", fsClose, [](TSerPort*& P, TSerLink&) { P->OnDSRChange = FreeingHandler(P); }},
        {"a link hearing CTS of the closing", fsClose,
         [](TSerPort*& P, TSerLink& L) { L.CtsSignal = FreeingHandler(P); }},
        {"OnBeforeClose", fsClose, [](TSerPort*& P, TSerLink&) { P->OnBeforeClose = FreeingHandler(P); }},
        {"OnAfterClose", fsClose, [](TSerPort*& P, TSerLink&) { P->OnAfterClose = FreeingHandler(P); }},
        {"OnAfterClose of a new name", fsReopen, [](TSerPort*& P, TSerLink&) { P->OnAfterClose = FreeingHandler(P); }},
        {"OnBeforeOpen of a new name", fsReopen, [](TSerPort*& P, TSerLink&) { P->OnBeforeOpen = FreeingHandler(P); }},
        {"OnError", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnError = FreeingHandler(P); }, EvErr},
        {"OnRxChar", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnRxChar = FreeingHandler(P); }, EvRxChar},
        {"OnRxBuf", fsDeviceEvent,
         [&](TSerPort*& P, TSerLink& L) {
             RxData(L);
             P->OnRxBuf = FreeingHandler(P);
         },
         EvRxChar},
        {"a link hearing the reception", fsDeviceEvent,
         [&](TSerPort*& P, TSerLink& L) {
             RxData(L);
             L.RxSignal = FreeingHandler(P);
         },
         EvRxChar},
        {"a link taking the data", fsDeviceEvent, [](TSerPort*& P, TSerLink& L) { L.RxBufHandler = FreeingHandler(P); },
         EvRxChar},
        {"OnTxEmpty", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnTxEmpty = FreeingHandler(P); }, EvTxEmpty},
        {"a link hearing the transmission end", fsDeviceEvent,
         [](TSerPort*& P, TSerLink& L) { L.TxSignal = FreeingHandler(P); }, EvTxEmpty},
        {"OnBreak", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnBreak = FreeingHandler(P); }, EvBreak},
        {"OnRing", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnRing = FreeingHandler(P); }, EvRing},
        {"a link hearing the ring", fsDeviceEvent, [](TSerPort*& P, TSerLink& L) { L.RingHandler = FreeingHandler(P); },
         EvRing},
        {"OnCTSChange", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnCTSChange = FreeingHandler(P); }, EvCts},
        {"a link hearing RLSD", fsDeviceEvent, [](TSerPort*& P, TSerLink& L) { L.RlsdSignal = FreeingHandler(P); },
         EvRlsd},
        {"OnRxFlag", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnRxFlag = FreeingHandler(P); }, EvRxFlag},
        {"a link hearing the event character", fsDeviceEvent,
         [](TSerPort*& P, TSerLink& L) { L.RxFlagHandler = FreeingHandler(P); }, EvRxFlag},
        {"OnRx80Full", fsDeviceEvent, [](TSerPort*& P, TSerLink&) { P->OnRx80Full = FreeingHandler(P); }, EvRx80Full},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh device per case, so End reflects only this case's port.
        TFakeCommInstall Device;
        TSerPort* Doomed = New<TSerPort>(nullptr);
        Doomed->SetSyncMethod(GetParam());
        TSerLink Link;
        // All but the opening cases start open, with an error and three bytes waiting to feed
        // EvErr and EvRxChar.
        if (C.Step != fsOpen) {
            Doomed->OpenPort();
            // The thread waits for the device's events.
            ASSERT_TRUE(Device.Fake->WaitUntil([&] { return Device.Fake->WaitCount() > 0; }));
            Device.Fake->SetCommErrors(CeFrame);
            Device.Fake->Receive("abc");
        }
        C.Arm(Doomed, Link);
        Doomed->AttachLink(&Link);
        {
            TFreedMemoryWatch Watch;
            switch (C.Step) {
            case fsOpen: Doomed->OpenPort(); break;
            case fsClose: Doomed->ClosePort(); break;
            case fsReopen: Doomed->SetPort("COM2"); break;
            case fsDeviceEvent:
                Device.Fake->RaiseEvents(C.Events);
                // Under these sync methods events reach the handlers through the main thread, so
                // messages are pumped until the port is freed.
                EXPECT_TRUE(PumpUntil([&] { return Doomed == nullptr; }));
                break;
            }
        }
        EXPECT_EQ(Doomed, nullptr);
        if (Doomed) {
            // A surviving port is freed here so the next case starts without it.
            Doomed->Free();
            continue;
        }
        // No device was made, as when OnBeforeOpen frees the port before it opens.
        if (!Device.End->Freed) {
            EXPECT_EQ(Device.Fake->Calls(), Calls{}) << "only a port that never opened leaves its device unmade";
            continue;
        }
        EXPECT_FALSE(Device.End->LeftOpen);
        const Calls& Seen = Device.End->Calls;
        // A thread freed as it starts may end before it ever waited.
        if (C.Step == fsClose || C.Step == fsReopen) {
            EXPECT_NE(std::find(Seen.begin(), Seen.end(), "SetCommMask 0"), Seen.end()) << "the thread ran its way out";
        }
    }
}

// Only smThreadSync and smWindowSync, whose deliveries PumpUntil drives on the main thread.
INSTANTIATE_TEST_SUITE_P(MainThreadSyncMethods, SerPortFreedByItsEventsTest,
                         testing::Values(smThreadSync, smWindowSync));
}
