/*
 * Implements the serial port component, its settings groups and its event thread. Opening asks
 * CommDeviceFactory for a device once, opens it, and sends buffer sizes, line settings and
 * timeouts. When events are selected, it also starts a TSerThread. The thread waits on
 * WaitCommEvent and hands each wake-up's events, in SerEventOrder, to HandleEvent, through
 * Synchronize, a notify window or directly. HandleEvent reads the device and reports through the
 * Emit methods and to attached links through TellLinks. Any handler may close or free the port, so
 * report sequences run through ReportWhileOpen and LifeWatch and stop once the port is gone or
 * closed. StoreTo and LoadFrom map the selected groups to named values for ini files and the
 * registry.
 */
#include "Components/serialport/SerPortUnit.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Components/serialport/core/SerPortTexts.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/UtilWindow.h"

namespace {

// Sent to the port's notify window, one message per event flag, when events are synchronised
// through a window.
constexpr uint32_t CM_SERPORTEVENT = WM_USER + 1;

// CM_SERPORTEVENT: the event that the port's watcher saw.
struct TCMSerPortEvent {
    TMessage& Message;
    uint32_t Event() const { return static_cast<uint32_t>(Message.WParam); }
};

// The order in which the events of one wake-up are handled.
constexpr uint32_t SerEventOrder[] = {
    commbits::EvErr, commbits::EvRxChar, commbits::EvTxEmpty, commbits::EvBreak, commbits::EvRing,
    commbits::EvCts, commbits::EvDsr,    commbits::EvRxFlag,  commbits::EvRlsd,  commbits::EvRx80Full,
};

// Read directly after the failing call, before another call can overwrite the thread's last error.
int32_t LastSystemError()
{
    return static_cast<int32_t>(GetLastError());
}

}

// Settings groups

void TSerTimeouts::Set(int Index, int32_t Value)
{
    // An unchanged value returns early, so no device call is made.
    if (FValues[Index] == Value)
        return;
    FValues[Index] = Value;
    // The port sends the value to the device only when it may settle. Otherwise the value waits
    // for the next open.
    if (FPort)
        FPort->ApplyTimeouts();
}

void TSerTimeouts::AssignTo(TPersistent* Dest)
{
    // Copies every value without reapplying. The port's SetTimeouts applies once after Assign.
    if (auto* D = dynamic_cast<TSerTimeouts*>(Dest)) {
        std::copy(std::begin(FValues), std::end(FValues), std::begin(D->FValues));
        return;
    }
    inherited::AssignTo(Dest);
}

TFlowControl TSerFlowControl::FlowControl() const
{
    return FlowControlOf(FControlRTS, FOutCTSFlow, FXonXoffIn, FXonXoffOut);
}

void TSerFlowControl::SetFlowControl(TFlowControl Value)
{
    // fcCustom keeps the detailed fields and only reapplies. fcHardware gives RTS handshake and
    // CTS output flow with XON/XOFF off. fcSoftware gives XON/XOFF both ways with RTS disabled and
    // no CTS flow. Any other value turns all four off.
    if (Value != fcCustom) {
        FControlRTS = Value == fcHardware ? rtsHandshake : rtsDisable;
        FOutCTSFlow = Value == fcHardware;
        FXonXoffIn = Value == fcSoftware;
        FXonXoffOut = Value == fcSoftware;
    }
    Reapply();
}

// Every line setting, including flow control and parity, is sent as one full comm state, so any
// change resends all of them.
void TSerLineSettings::Reapply()
{
    if (FPort)
        FPort->ApplyLineSettings();
}

// Copies the ten fields without reapplying. The port's SetFlowControl applies once afterwards.
void TSerFlowControl::AssignTo(TPersistent* Dest)
{
    if (auto* D = dynamic_cast<TSerFlowControl*>(Dest)) {
        D->FOutCTSFlow = FOutCTSFlow;
        D->FOutDSRFlow = FOutDSRFlow;
        D->FControlDTR = FControlDTR;
        D->FControlRTS = FControlRTS;
        D->FXonXoffOut = FXonXoffOut;
        D->FXonXoffIn = FXonXoffIn;
        D->FDSRSensitivity = FDSRSensitivity;
        D->FTxContinueOnXoff = FTxContinueOnXoff;
        D->FXonChar = FXonChar;
        D->FXoffChar = FXoffChar;
        return;
    }
    inherited::AssignTo(Dest);
}

void TSerParity::AssignTo(TPersistent* Dest)
{
    if (auto* D = dynamic_cast<TSerParity*>(Dest)) {
        D->FBits = FBits;
        D->FCheck = FCheck;
        D->FReplace = FReplace;
        D->FReplaceChar = FReplaceChar;
        return;
    }
    inherited::AssignTo(Dest);
}

void TSerBuffer::Set(int32_t& Field, int32_t Value)
{
    // Clearing the lowest bit rounds the size down to even: 1025 becomes 1024 and 7 becomes 6. The
    // comparison comes after rounding, so a value that rounds to the current one changes nothing.
    Value &= ~1;
    if (Field == Value)
        return;
    Field = Value;
    if (FPort)
        FPort->ApplyBufferSizes();
}

void TSerBuffer::AssignTo(TPersistent* Dest)
{
    if (auto* D = dynamic_cast<TSerBuffer*>(Dest)) {
        D->FInputSize = FInputSize;
        D->FOutputSize = FOutputSize;
        return;
    }
    inherited::AssignTo(Dest);
}

TAsyncRequest::TAsyncRequest()
{
    // A manual-reset event, created signalled. If creation fails, hEvent stays null, which the
    // destructor checks.
    Overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

TAsyncRequest::~TAsyncRequest()
{
    if (Overlapped.hEvent)
        CloseHandle(Overlapped.hEvent);
}

// Event thread

TSerThread::TSerThread(TCustomSerPort* Port)
    : TThread(true), FStopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)), FPort(Port)
{
}

TSerThread::~TSerThread()
{
    CloseHandle(FStopEvent);
}

void TSerThread::AfterConstruction()
{
    inherited::AfterConstruction();
    // The mask is set before Start, so the first WaitCommEvent in Execute already waits for the
    // selected events.
    FPort->Device()->SetCommMask(EventsToMask(FPort->Events()));
    Start();
}

void TSerThread::BeforeDestruction()
{
    // The stop event is set first, so Execute's wait returns with WAIT_OBJECT_0 and its loop ends.
    Stop();
    inherited::BeforeDestruction();
}

void TSerThread::Stop()
{
    // The event is manual-reset, so it stays set and any later wait in Execute also returns at
    // once.
    SetEvent(FStopEvent);
    Sleep(0);
}

bool TSerThread::DeliversOnCallingThread() const
{
    // FDeliveringOn holds the id of the thread running handlers, and 0 between deliveries.
    // ClosePort uses this to avoid waiting for the thread it is called from.
    return FDeliveringOn == GetCurrentThreadId();
}

void TSerThread::Release()
{
    // FReleased stops Deliver and Execute from touching the port again. With free-on-terminate,
    // the thread frees itself when Execute returns, since the port no longer holds it.
    FReleased = true;
    SetFreeOnTerminate(true);
    Stop();
}

void TSerThread::RunHandlers(const std::function<void()>& Handlers)
{
    // Cleared on both a normal return and an exception, so a failing handler does not leave the
    // thread marked as delivering.
    FDeliveringOn = GetCurrentThreadId();
    try {
        Handlers();
    } catch (...) {
        FDeliveringOn = 0;
        throw;
    }
    FDeliveringOn = 0;
}

void TSerThread::Execute()
{
    TCommDevice* Device = FPort->Device();
    OVERLAPPED Overlapped{};
    // This event belongs to the loop alone. Finish closes it on every way out of Execute.
    Overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    DWORD Mask = 0;
    bool Pending = false;
    auto Finish = [&] {
        // A released thread is let go inside a delivery, with no wait pending; its port has
        // closed the device already and may have opened it again for another thread.
        if (!FReleased) {
            // Clearing the mask ends a pending wait, so the result fetched next does not block for
            // ever.
            Device->SetCommMask(0);
            // Clearing the mask completes a pending wait; it writes Mask and Overlapped,
            // which must outlive it.
            if (Pending) {
                DWORD Done = 0;
                Device->GetOverlappedResult(&Overlapped, &Done, true);
            }
            // Drops whatever is still queued in either direction before the thread ends.
            Device->PurgeComm(PURGE_TXCLEAR | PURGE_RXCLEAR);
        }
        CloseHandle(Overlapped.hEvent);
    };
    // Index 0 is the stop event and index 1 the comm event. Only WAIT_OBJECT_0 + 1 goes on; a
    // stop, a failure or any other result ends the loop.
    const HANDLE Waits[2] = {FStopEvent, Overlapped.hEvent};
    try {
        for (;;) {
            // A wait that fails without pending means the device is gone: waiting again
            // would fail at once, forever.
            if (!Device->WaitCommEvent(&Mask, &Overlapped) && GetLastError() != ERROR_IO_PENDING)
                break;
            // Set even when WaitCommEvent completed at once. Its event is then signalled and the
            // wait below returns immediately.
            Pending = true;
            if (WaitForMultipleObjects(2, Waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                break;
            // The wait has finished, so Finish must not wait for it again.
            Pending = false;
            DWORD Transferred = 0;
            // A failed result skips delivery and the loop waits again.
            if (Device->GetOverlappedResult(&Overlapped, &Transferred, false)) {
                FEvents = MaskToEvents(Mask);
                Deliver();
                // A port released during delivery may already have reopened its device for another
                // thread, so the loop must not wait on it again.
                if (FReleased)
                    break;
            }
        }
    } catch (...) {
        // Finish runs before the rethrow too, so the mask, the purge and the event handle are
        // dealt with on both exits.
        Finish();
        throw;
    }
    Finish();
}

void TSerThread::Deliver()
{
    // Once released the port may be gone: it is not touched again.
    TCustomSerPort* Port = FPort;
    // The events are copied, so a handler cannot change what this wake-up delivers. Each flag
    // checks FReleased, so a handler that closes the port stops the rest. For example, with
    // EvRxChar and EvCts both set, the received data is handled first, and CTS is skipped if that
    // handler closed the port.
    const TSerEvents Events = FEvents;
    auto HandleAll = [this, Port, Events] {
        RunHandlers([this, Port, Events] {
            for (uint32_t Flag : SerEventOrder)
                if (!FReleased && Events.ContainsAny(MaskToEvents(Flag)))
                    Port->HandleEvent(Flag);
        });
    };
    // smThreadSync runs all handlers on the main thread through Synchronize. smWindowSync sends
    // one message per flag, and SendMessageA blocks until the window has handled it. smNone runs
    // the handlers on this thread.
    switch (Port->SyncMethod()) {
    case smThreadSync: Synchronize(HandleAll); break;
    case smWindowSync:
        // Here RunHandlers is entered for each message in NotifyWindowProc, so FDeliveringOn
        // records the window's thread.
        for (uint32_t Flag : SerEventOrder)
            if (!FReleased && Events.ContainsAny(MaskToEvents(Flag)))
                SendMessageA(Port->NotifyWindow(), CM_SERPORTEVENT, Flag, 0);
        break;
    case smNone: HandleAll(); break;
    }
}

// Port

TCustomSerPort::TCustomSerPort(TComponent* AOwner)
    : TComponent(AOwner),
      FBuffer(New<TSerBuffer>(this)),
      FParity(New<TSerParity>(this)),
      FTimeouts(New<TSerTimeouts>(this)),
      FFlowControl(New<TSerFlowControl>(this))
{
}

TCustomSerPort::~TCustomSerPort()
{
    try {
        // Closing fires handlers that may raise. A destructor must not let that out, so the
        // failure goes to HandleGuardedException.
        ClosePort();
    } catch (...) {
        HandleGuardedException(this);
    }
}

void TCustomSerPort::Loaded()
{
    inherited::Loaded();
    // While loading, SetConnected only records the wish. The port opens here once all properties
    // are in, and never at design time.
    if (!FConnected || HasState(this, csDesigning))
        return;
    // Cleared first because OpenPort returns early when FConnected is already set. CallGuarded
    // keeps a failed open from breaking the loading.
    FConnected = false;
    CallGuarded([this] { OpenPort(); }, this);
}

// Runs the reports in turn while the port lives and stays open: a handler may free the port
// or close it, and what it did then is not followed by reports of a port that is gone.
// Answers whether the port still lives and is open.
template <class... TReport>
bool TCustomSerPort::ReportWhileOpen(TReport&&... Reports)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    // A fold over &&: each report runs and is then checked, and short-circuiting skips the rest.
    // For example, with three reports where the second closes the port, the third never runs and
    // the answer is false.
    return ((Reports(), Alive() && FConnected) && ...);
}

void TCustomSerPort::OpenPort()
{
    if (FConnected || HasState(this, csDesigning))
        return;
    const TLifeFlag::TWatch Alive = LifeWatch();
    // OnBeforeOpen may free the port, in which case nothing more of it is touched.
    EmitBeforeOpen();
    if (!Alive())
        return;
    OpenHandle();
    // Set before the settings are applied because MaySettle requires it; without it, every apply
    // would do nothing.
    FConnected = true;
    try {
        ApplyAllSettings();
    } catch (...) {
        // If a setting fails, the device is closed again, so the port stays fully closed and the
        // error reaches the caller.
        ReleaseHandle();
        FConnected = false;
        throw;
    }
    // With no events selected, there is neither a thread nor a notify window.
    FThreadCreated = !FEvents.Empty();
    if (FThreadCreated) {
        if (FSyncMethod == smWindowSync)
            FNotifyWindow = AllocateHWnd([this](TMessage& M) { NotifyWindowProc(M); });
        FEventThread = New<TSerThread>(this);
    }
    // After opening, links hear the connection, then OnAfterOpen fires, then CTS, DSR and RLSD are
    // read and reported at their current levels. This stops as soon as a handler closes or frees
    // the port.
    ReportWhileOpen([this] { SignalLinks(lcConn, true); }, [this] { EmitAfterOpen(); }, [this] { HandleSignal(ssCTS); },
                    [this] { HandleSignal(ssDSR); }, [this] { HandleSignal(ssRLSD); });
}

void TCustomSerPort::ClosePort()
{
    if (!FConnected || HasState(this, csDesigning))
        return;
    const TLifeFlag::TWatch Alive = LifeWatch();
    std::exception_ptr Failure;
    // A ClosePort called from one of these handlers finds FClosing set. It skips the reports and
    // closes directly, after which the outer call returns.
    if (!FClosing) {
        const TRestoreWhileAlive Closing(FClosing, true, Alive);
        try {
            // Before closing, the three signals are reported as off, first to links and then to
            // the events, and then OnBeforeClose fires.
            ReportWhileOpen([this] { SignalLinks(lcCTS, false); }, [this] { SignalLinks(lcDSR, false); },
                            [this] { SignalLinks(lcRLSD, false); }, [this] { EmitCTSChange(false); },
                            [this] { EmitDSRChange(false); }, [this] { EmitRLSDChange(false); },
                            [this] { EmitBeforeClose(); });
        } catch (...) {
            // The failure is held so that the port still closes. It is rethrown at the end.
            Failure = std::current_exception();
        }
        // Freed, the port closed on its way out; a close begun by a handler closed it all.
        if (!Alive() || !FConnected) {
            if (Failure)
                std::rethrow_exception(Failure);
            return;
        }
    }
    try {
        // Aborts reads and writes still in progress before the thread and handle go.
        PurgeAll();
    } catch (const ESerPort&) {
        // The port closes all the same; a device that cannot purge is usually gone.
    }
    if (FThreadCreated) {
        // Closed from a handler, the thread waits for that handler (or is this very thread):
        // waiting for it would never end.
        if (FEventThread && FEventThread->DeliversOnCallingThread())
            std::exchange(FEventThread, nullptr)->Release();
        else
            FreeAndNil(FEventThread);
        FThreadCreated = false;
        if (FNotifyWindow) {
            DeallocateHWnd(FNotifyWindow);
            FNotifyWindow = nullptr;
        }
    }
    // Only the handle closes. The device object is kept, and the next open reuses it.
    ReleaseHandle();
    FConnected = false;
    // The port is closed whatever a handler raised: the links and OnAfterClose hear it
    // before the failure goes on to the caller.
    SignalLinks(lcConn, false);
    if (Alive())
        EmitAfterClose();
    if (Failure)
        std::rethrow_exception(Failure);
}

void TCustomSerPort::OpenHandle()
{
    // A device is made once per port and kept for later opens. A missing factory, or one that
    // yields nothing, raises spOpen.
    if (!FDevice && CommDeviceFactory)
        FDevice = CommDeviceFactory();
    if (!FDevice || !FDevice->Open(FPort))
        throw ESerPort(spOpen, LastSystemError());
}

void TCustomSerPort::ReleaseHandle()
{
    if (FDevice)
        FDevice->Close();
}

void TCustomSerPort::ApplyAllSettings()
{
    ApplyBufferSizes();
    ApplyLineSettings();
    ApplyTimeouts();
}

bool TCustomSerPort::MaySettle() const
{
    // Settings reach the device only while connected, with FUpdateCount at zero, and outside
    // design and loading. Otherwise they are kept and sent by ApplyAllSettings on the next open.
    return FConnected && FUpdateCount == 0 && !HasState(this, csDesigning) && !HasState(this, csLoading);
}

TLineSettings TCustomSerPort::LineSettings() const
{
    TLineSettings S;
    S.BaudRate = FBaudRate;
    S.CustomBaudRate = static_cast<uint32_t>(FCustomBaudRate);
    S.DataBits = FDataBits;
    S.StopBits = FStopBits;
    S.Parity = FParity->Bits();
    S.ParityCheck = FParity->Check();
    S.ParityReplace = FParity->Replace();
    S.ReplaceChar = FParity->ReplaceChar();
    S.DiscardNull = FDiscardNull;
    S.EventChar = FEventChar;
    S.OutCTSFlow = FFlowControl->OutCTSFlow();
    S.OutDSRFlow = FFlowControl->OutDSRFlow();
    S.ControlDTR = FFlowControl->ControlDTR();
    S.ControlRTS = FFlowControl->ControlRTS();
    S.XonXoffOut = FFlowControl->XonXoffOut();
    S.XonXoffIn = FFlowControl->XonXoffIn();
    S.DSRSensitivity = FFlowControl->DSRSensitivity();
    S.TxContinueOnXoff = FFlowControl->TxContinueOnXoff();
    S.XonChar = FFlowControl->XonChar();
    S.XoffChar = FFlowControl->XoffChar();
    S.InputSize = static_cast<uint32_t>(FBuffer->InputSize());
    return S;
}

void TCustomSerPort::ApplyLineSettings()
{
    if (!MaySettle())
        return;
    // The whole set of line settings is rebuilt and sent for every single change.
    if (!FDevice->SetCommState(BuildCommState(LineSettings())))
        throw ESerPort(spSetState, LastSystemError());
}

void TCustomSerPort::ApplyTimeouts()
{
    if (!MaySettle())
        return;
    const TCommTimeoutValues T{static_cast<uint32_t>(FTimeouts->ReadInterval()),
                               static_cast<uint32_t>(FTimeouts->ReadTotalMultiplier()),
                               static_cast<uint32_t>(FTimeouts->ReadTotalConstant()),
                               static_cast<uint32_t>(FTimeouts->WriteTotalMultiplier()),
                               static_cast<uint32_t>(FTimeouts->WriteTotalConstant())};
    if (!FDevice->SetCommTimeouts(T))
        throw ESerPort(spSetTimeouts, LastSystemError());
}

void TCustomSerPort::ApplyBufferSizes()
{
    if (!MaySettle())
        return;
    if (!FDevice->SetupComm(static_cast<uint32_t>(FBuffer->InputSize()), static_cast<uint32_t>(FBuffer->OutputSize())))
        throw ESerPort(spSetupComm, LastSystemError());
}

void TCustomSerPort::RequireDevice(TSerPortError Code) const
{
    // Before the first open there is no device: fail as the call would on a closed handle.
    if (!FDevice)
        throw ESerPort(Code, ERROR_INVALID_HANDLE);
}

int TCustomSerPort::BytesWaiting()
{
    DWORD Errors = 0;
    DWORD InQueue = 0;
    // ClearCommError also clears the device's error state. Errors picked up here are therefore not
    // seen again by ReadErrors.
    RequireDevice(spClearComm);
    if (!FDevice->ClearCommError(&Errors, &InQueue))
        throw ESerPort(spClearComm, LastSystemError());
    return static_cast<int>(InQueue);
}

TSerSignals TCustomSerPort::ReadSignals()
{
    DWORD Status = 0;
    RequireDevice(spModemStatus);
    if (!FDevice->GetCommModemStatus(&Status))
        throw ESerPort(spModemStatus, LastSystemError());
    return ModemStatusToSignals(Status);
}

TSerErrors TCustomSerPort::ReadErrors()
{
    DWORD Errors = 0;
    DWORD InQueue = 0;
    RequireDevice(spClearComm);
    if (!FDevice->ClearCommError(&Errors, &InQueue))
        throw ESerPort(spClearComm, LastSystemError());
    return CommErrorsToSet(Errors, FParity->Check());
}

int TCustomSerPort::StartRead(void* Buffer, int Count, TAsyncRequest* Request)
{
    // A null request raises spAsyncParam, with no system error code.
    if (!Request)
        throw ESerPort(spAsyncParam);
    // Kind is set first, so WaitAsync reports a failure of this request as spRead.
    Request->Kind = akRead;
    RequireDevice(spRead);
    DWORD Read = 0;
    // ERROR_IO_PENDING means the read goes on and WaitAsync completes it. Read then stays 0, so
    // the answer is 0. A read done at once answers its count.
    if (!FDevice->ReadFile(Buffer, static_cast<uint32_t>(Count), &Read, &Request->Overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        throw ESerPort(spRead, LastSystemError());
    return static_cast<int>(Read);
}

int TCustomSerPort::WaitAsync(TAsyncRequest* Request)
{
    if (!Request)
        throw ESerPort(spAsyncParam);
    const TSerPortError Failure = Request->Kind == akWrite ? spWrite : spRead;
    RequireDevice(Failure);
    WaitForSingleObject(Request->Overlapped.hEvent, INFINITE);
    DWORD Transferred = 0;
    if (!FDevice->GetOverlappedResult(&Request->Overlapped, &Transferred, false))
        throw ESerPort(Failure, LastSystemError());
    // A read that left the queue empty tells links that Rx is off. Otherwise, a request carrying
    // Data hands it to the links' TxBufHandler.
    if (Request->Kind == akRead && BytesWaiting() == 0)
        SignalLinks(lcRx, false);
    else if (!Request->Data.empty())
        TellLinks([&](TSerLink& Link) {
            Fire(Link.TxBufHandler, this, Request->Data.data(), static_cast<int>(Request->Data.size()));
        });
    return static_cast<int>(Transferred);
}

int TCustomSerPort::ReadBytes(void* Buffer, int Count)
{
    // The request lives on the stack for the whole call, since WaitAsync completes it before it
    // goes out of scope.
    TAsyncRequest Request;
    StartRead(Buffer, Count, &Request);
    return WaitAsync(&Request);
}

void TCustomSerPort::PurgeAll()
{
    RequireDevice(spPurge);
    if (!FDevice->PurgeComm(PURGE_TXABORT | PURGE_RXABORT))
        throw ESerPort(spPurge, LastSystemError());
}

void TCustomSerPort::AttachLink(TSerLink* Link)
{
    // A link attaches only once. A duplicate raises spLink, as does detaching a link that is not
    // attached.
    if (std::find(FLinks.begin(), FLinks.end(), Link) != FLinks.end())
        throw ESerPort(spLink);
    FLinks.push_back(Link);
    UpdateRxBufLinks();
}

void TCustomSerPort::DetachLink(TSerLink* Link)
{
    auto It = std::find(FLinks.begin(), FLinks.end(), Link);
    if (It == FLinks.end())
        throw ESerPort(spLink);
    FLinks.erase(It);
    UpdateRxBufLinks();
}

void TCustomSerPort::UpdateRxBufLinks()
{
    // Kept up to date on each attach and detach, so DistributeRxData does not have to scan the
    // links on every wake-up.
    FHasRxBufLinks = std::any_of(FLinks.begin(), FLinks.end(), [](TSerLink* L) { return bool(L->RxBufHandler); });
}

// Links hear the port through a copy of the list: a handler may detach its link, or free
// the port, after which no link hears it any more.
void TCustomSerPort::TellLinks(const std::function<void(TSerLink&)>& Tell)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Because of the liveness check before each link, a handler that frees the port stops the rest
    // of the links.
    for (TSerLink* Link : std::vector<TSerLink*>(FLinks)) {
        if (!Alive())
            return;
        Tell(*Link);
    }
}

void TCustomSerPort::SignalLinks(TSerLinkCode Code, bool OnOff)
{
    TellLinks([this, Code, OnOff](TSerLink& Link) {
        switch (Code) {
        case lcConn: Fire(Link.ConnSignal, this, OnOff); break;
        case lcCTS: Fire(Link.CtsSignal, this, OnOff); break;
        case lcDSR: Fire(Link.DsrSignal, this, OnOff); break;
        case lcRLSD: Fire(Link.RlsdSignal, this, OnOff); break;
        case lcRx: Fire(Link.RxSignal, this, OnOff); break;
        case lcTx: Fire(Link.TxSignal, this, OnOff); break;
        default: break;
        }
    });
}

void TCustomSerPort::EventLinks(TSerLinkCode Code)
{
    TellLinks([this, Code](TSerLink& Link) {
        switch (Code) {
        case lcRing: Fire(Link.RingHandler, this); break;
        case lcTxEmpty: Fire(Link.TxEmptyHandler, this); break;
        case lcRxFlag: Fire(Link.RxFlagHandler, this); break;
        default: break;
        }
    });
}

void TCustomSerPort::HandleEvent(uint32_t Flag)
{
    switch (Flag) {
    case commbits::EvErr: {
        // ReadErrors also clears the errors. OnError fires only when at least one error was found.
        const TSerErrors Errors = ReadErrors();
        if (!Errors.Empty())
            EmitError(Errors);
        break;
    }
    case commbits::EvRxChar: HandleRxChar(); break;
    case commbits::EvTxEmpty:
        ReportWhileOpen([this] { SignalLinks(lcTx, false); }, [this] { EventLinks(lcTxEmpty); },
                        [this] { EmitTxEmpty(); });
        break;
    // Break and Rx80Full fire only the port's own events; links are not told of them.
    case commbits::EvBreak: EmitBreak(); break;
    case commbits::EvRing: ReportWhileOpen([this] { EventLinks(lcRing); }, [this] { EmitRing(); }); break;
    case commbits::EvCts: HandleSignal(ssCTS); break;
    case commbits::EvDsr: HandleSignal(ssDSR); break;
    case commbits::EvRxFlag: ReportWhileOpen([this] { EventLinks(lcRxFlag); }, [this] { EmitRxFlag(); }); break;
    case commbits::EvRlsd: HandleSignal(ssRLSD); break;
    case commbits::EvRx80Full: EmitRx80Full(); break;
    default: break;
    }
}

void TCustomSerPort::HandleRxChar()
{
    // The count may be zero, for example when a read already emptied the queue. Nothing is
    // reported then.
    const int Count = BytesWaiting();
    if (Count <= 0)
        return;
    int Waiting = 0;
    // Links first hear Rx on, then the data is distributed. OnRxChar fires only for bytes left
    // unread in the queue.
    ReportWhileOpen([this] { SignalLinks(lcRx, true); }, [&] { Waiting = DistributeRxData(Count); },
                    [&] {
                        if (Waiting > 0)
                            EmitRxChar(Waiting);
                    });
}

// Answers the bytes still waiting: 0 once they were read and handed on.
int TCustomSerPort::DistributeRxData(int Count)
{
    // In RxChar mode with no link taking buffers, the bytes stay queued and their count goes to
    // OnRxChar. For example, 10 bytes waiting give OnRxChar(10). Otherwise the bytes are read
    // here, and OnRxChar does not fire.
    if (FRxCharMode && !FHasRxBufLinks)
        return Count;
    // A read may bring fewer bytes than were waiting: only those it brought are handed on.
    // The read tells the links too.
    std::vector<uint8_t> Data(static_cast<size_t>(Count));
    // Data shrinks to the count actually read. ReadBytes goes through WaitAsync, which tells the
    // links Rx is off when the queue empties.
    if (!ReportWhileOpen([&] { Data.resize(static_cast<size_t>(ReadBytes(Data.data(), Count))); }) || Data.empty())
        return 0;
    const int Read = static_cast<int>(Data.size());
    // OnRxBuf fires first. The links get the same bytes only if the port is still open after it.
    if (ReportWhileOpen([&] { EmitRxBuf(Data.data(), Read); }))
        TellLinks([&](TSerLink& Link) { Fire(Link.RxBufHandler, this, Data.data(), Read); });
    return 0;
}

void TCustomSerPort::HandleSignal(TSerSignal Signal)
{
    // The current modem status is read, not the event itself, so the level reported is the one at
    // this moment.
    const bool On = ReadSignals().Contains(Signal);
    switch (Signal) {
    case ssCTS: ReportWhileOpen([&] { SignalLinks(lcCTS, On); }, [&] { EmitCTSChange(On); }); break;
    case ssDSR: ReportWhileOpen([&] { SignalLinks(lcDSR, On); }, [&] { EmitDSRChange(On); }); break;
    case ssRLSD: ReportWhileOpen([&] { SignalLinks(lcRLSD, On); }, [&] { EmitRLSDChange(On); }); break;
    // Ring has no level to report. Rings arrive as EvRing events instead.
    case ssRing: break;
    }
}

void TCustomSerPort::NotifyWindowProc(TMessage& Message)
{
    if (Message.Msg == CM_SERPORTEVENT) {
        const uint32_t Flag = TCMSerPortEvent{Message}.Event();
        // Going through RunHandlers marks this thread as delivering, so a ClosePort from a handler
        // releases the thread instead of waiting for it.
        if (FEventThread)
            FEventThread->RunHandlers([this, Flag] { HandleEvent(Flag); });
        else
            HandleEvent(Flag);
    } else
        DefaultUtilWindowProc(FNotifyWindow, Message);
}

// Properties

void TCustomSerPort::SetConnected(bool Value)
{
    // During design or loading the value is only recorded. Loaded opens the port later if it was
    // set.
    if (HasState(this, csDesigning) || HasState(this, csLoading)) {
        FConnected = Value;
        return;
    }
    if (Value)
        OpenPort();
    else
        ClosePort();
}

void TCustomSerPort::SetBaudRate(TBaudRate Value)
{
    if (FBaudRate == Value)
        return;
    FBaudRate = Value;
    ApplyLineSettings();
}

void TCustomSerPort::SetCustomBaudRate(int32_t Value)
{
    if (FCustomBaudRate == Value)
        return;
    FCustomBaudRate = Value;
    ApplyLineSettings();
}

void TCustomSerPort::SetStopBits(TStopBits Value)
{
    if (FStopBits == Value)
        return;
    FStopBits = Value;
    ApplyLineSettings();
}

void TCustomSerPort::SetDataBits(TDataBits Value)
{
    if (FDataBits == Value)
        return;
    FDataBits = Value;
    ApplyLineSettings();
}

void TCustomSerPort::SetDiscardNull(bool Value)
{
    if (FDiscardNull == Value)
        return;
    FDiscardNull = Value;
    ApplyLineSettings();
}

void TCustomSerPort::SetEventChar(uint8_t Value)
{
    if (FEventChar == Value)
        return;
    FEventChar = Value;
    ApplyLineSettings();
}

void TCustomSerPort::SetPort(const std::string& Value)
{
    // The comparison uses the normalised name, so a value that normalises to the current name
    // changes nothing.
    const std::string Name = NormalisePortName(Value);
    if (Name == FPort)
        return;
    FPort = Name;
    // An open port is closed and reopened under the new name. Close handlers may free the port,
    // hence the liveness check before reopening.
    if (FConnected && !HasState(this, csDesigning) && !HasState(this, csLoading)) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        ClosePort();
        if (Alive())
            OpenPort();
    }
}

void TCustomSerPort::SetSyncMethod(TSyncMethod Value)
{
    // The thread and the notify window are chosen when the port opens, so the method cannot change
    // while the port is open.
    if (FConnected && !HasState(this, csDesigning) && !HasState(this, csLoading))
        throw ESerPort(spSyncMethod);
    FSyncMethod = Value;
}

void TCustomSerPort::SetBuffer(TSerBuffer* Value)
{
    // Assign copies all values without applying them one by one. The device gets a single apply
    // afterwards.
    FBuffer->Assign(Value);
    ApplyBufferSizes();
}

void TCustomSerPort::SetParity(TSerParity* Value)
{
    FParity->Assign(Value);
    ApplyLineSettings();
}

void TCustomSerPort::SetTimeouts(TSerTimeouts* Value)
{
    FTimeouts->Assign(Value);
    ApplyTimeouts();
}

void TCustomSerPort::SetFlowControl(TSerFlowControl* Value)
{
    FFlowControl->Assign(Value);
    ApplyLineSettings();
}

// Events

void TCustomSerPort::EmitAfterClose()
{
    Fire(OnAfterClose, this);
}
void TCustomSerPort::EmitAfterOpen()
{
    Fire(OnAfterOpen, this);
}
void TCustomSerPort::EmitBeforeClose()
{
    Fire(OnBeforeClose, this);
}
void TCustomSerPort::EmitBeforeOpen()
{
    Fire(OnBeforeOpen, this);
}
void TCustomSerPort::EmitRxChar(int Count)
{
    Fire(OnRxChar, this, Count);
}
void TCustomSerPort::EmitRxBuf(const uint8_t* Buffer, int Count)
{
    Fire(OnRxBuf, this, Buffer, Count);
}
void TCustomSerPort::EmitTxEmpty()
{
    Fire(OnTxEmpty, this);
}
void TCustomSerPort::EmitBreak()
{
    Fire(OnBreak, this);
}
void TCustomSerPort::EmitRing()
{
    Fire(OnRing, this);
}
void TCustomSerPort::EmitRxFlag()
{
    Fire(OnRxFlag, this);
}
void TCustomSerPort::EmitCTSChange(bool OnOff)
{
    Fire(OnCTSChange, this, OnOff);
}
void TCustomSerPort::EmitDSRChange(bool OnOff)
{
    Fire(OnDSRChange, this, OnOff);
}
void TCustomSerPort::EmitError(TSerErrors Errors)
{
    Fire(OnError, this, Errors);
}
void TCustomSerPort::EmitRLSDChange(bool OnOff)
{
    Fire(OnRLSDChange, this, OnOff);
}
void TCustomSerPort::EmitRx80Full()
{
    Fire(OnRx80Full, this);
}

// Storage: the values of each selected group, in the order of the groups.

void TCustomSerPort::StoreTo(const std::function<void(const std::string&, const std::string&)>& Text,
                             const std::function<void(const std::string&, int32_t)>& Integer)
{
    if (FStoredGroups.Contains(sgBasic)) {
        Text("Port", FPort);
        Text("BaudRate", BaudRateText(FBaudRate));
        // The custom rate is written only when the rate is brCustom.
        if (FBaudRate == brCustom)
            Integer("CustomBaudRate", FCustomBaudRate);
        Text("StopBits", StopBitsText(FStopBits));
        Text("DataBits", DataBitsText(FDataBits));
        Text("Parity", ParityText(FParity->Bits()));
        Text("FlowControl", FlowControlText(FFlowControl->FlowControl()));
    }
    if (FStoredGroups.Contains(sgOther)) {
        Text("EventChar", CharText(FEventChar));
        Text("DiscardNull", YesNoText(FDiscardNull));
    }
    if (FStoredGroups.Contains(sgParity)) {
        Text("Parity.Check", YesNoText(FParity->Check()));
        Text("Parity.Replace", YesNoText(FParity->Replace()));
        Text("Parity.ReplaceChar", CharText(FParity->ReplaceChar()));
    }
    if (FStoredGroups.Contains(sgBuffer)) {
        Integer("Buffer.OutputSize", FBuffer->OutputSize());
        Integer("Buffer.InputSize", FBuffer->InputSize());
    }
    if (FStoredGroups.Contains(sgTimeouts)) {
        Integer("Timeouts.ReadInterval", FTimeouts->ReadInterval());
        Integer("Timeouts.ReadTotalConstant", FTimeouts->ReadTotalConstant());
        Integer("Timeouts.ReadTotalMultiplier", FTimeouts->ReadTotalMultiplier());
        Integer("Timeouts.WriteTotalConstant", FTimeouts->WriteTotalConstant());
        Integer("Timeouts.WriteTotalMultiplier", FTimeouts->WriteTotalMultiplier());
    }
    if (FStoredGroups.Contains(sgFlowControl)) {
        TSerFlowControl* F = FFlowControl.get();
        Text("FlowControl.ControlRTS", RtsControlText(F->ControlRTS()));
        Text("FlowControl.ControlDTR", DtrControlText(F->ControlDTR()));
        Text("FlowControl.DSRSensitivity", YesNoText(F->DSRSensitivity()));
        Text("FlowControl.OutCTSFlow", YesNoText(F->OutCTSFlow()));
        Text("FlowControl.OutDSRFlow", YesNoText(F->OutDSRFlow()));
        Text("FlowControl.TxContinueOnXoff", YesNoText(F->TxContinueOnXoff()));
        Text("FlowControl.XonXoffIn", YesNoText(F->XonXoffIn()));
        Text("FlowControl.XonXoffOut", YesNoText(F->XonXoffOut()));
        Text("FlowControl.XoffChar", CharText(F->XoffChar()));
        Text("FlowControl.XonChar", CharText(F->XonChar()));
    }
}

// Text and Integer answer the stored value, or what their reader makes of a missing one
// given the current value as default.
void TCustomSerPort::LoadFrom(const std::function<std::string(const std::string&, const std::string&)>& Text,
                              const std::function<int32_t(const std::string&, int32_t)>& Integer)
{
    if (FStoredGroups.Contains(sgBasic)) {
        // A new name reopens an open port, whose handlers may free it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        // Each setter applies its value as it goes, so on an open port every changed value reaches
        // the device in turn.
        SetPort(Text("Port", FPort));
        if (!Alive())
            return;
        SetBaudRate(TextToBaudRate(Text("BaudRate", BaudRateText(FBaudRate))));
        if (FBaudRate == brCustom)
            SetCustomBaudRate(Integer("CustomBaudRate", 9600));
        SetStopBits(TextToStopBits(Text("StopBits", StopBitsText(FStopBits))));
        SetDataBits(TextToDataBits(Text("DataBits", DataBitsText(FDataBits))));
        FParity->SetBits(TextToParity(Text("Parity", ParityText(FParity->Bits()))));
        // The flow-control summary is set before the detailed group, so a stored sgFlowControl
        // group overrides the single fields. A stored fcCustom keeps them.
        FFlowControl->SetFlowControl(
            TextToFlowControl(Text("FlowControl", FlowControlText(FFlowControl->FlowControl()))));
    }
    if (FStoredGroups.Contains(sgOther)) {
        SetEventChar(TextToChar(Text("EventChar", CharText(FEventChar))));
        SetDiscardNull(YesNoValue(Text("DiscardNull", YesNoText(FDiscardNull))));
    }
    if (FStoredGroups.Contains(sgParity)) {
        FParity->SetCheck(YesNoValue(Text("Parity.Check", YesNoText(FParity->Check()))));
        FParity->SetReplace(YesNoValue(Text("Parity.Replace", YesNoText(FParity->Replace()))));
        FParity->SetReplaceChar(TextToChar(Text("Parity.ReplaceChar", CharText(FParity->ReplaceChar()))));
    }
    if (FStoredGroups.Contains(sgBuffer)) {
        FBuffer->SetOutputSize(Integer("Buffer.OutputSize", FBuffer->OutputSize()));
        FBuffer->SetInputSize(Integer("Buffer.InputSize", FBuffer->InputSize()));
    }
    if (FStoredGroups.Contains(sgTimeouts)) {
        TSerTimeouts* T = FTimeouts.get();
        T->SetReadInterval(Integer("Timeouts.ReadInterval", T->ReadInterval()));
        T->SetReadTotalConstant(Integer("Timeouts.ReadTotalConstant", T->ReadTotalConstant()));
        T->SetReadTotalMultiplier(Integer("Timeouts.ReadTotalMultiplier", T->ReadTotalMultiplier()));
        T->SetWriteTotalConstant(Integer("Timeouts.WriteTotalConstant", T->WriteTotalConstant()));
        T->SetWriteTotalMultiplier(Integer("Timeouts.WriteTotalMultiplier", T->WriteTotalMultiplier()));
    }
    if (FStoredGroups.Contains(sgFlowControl)) {
        TSerFlowControl* F = FFlowControl.get();
        F->SetControlRTS(TextToRtsControl(Text("FlowControl.ControlRTS", RtsControlText(F->ControlRTS()))));
        F->SetControlDTR(TextToDtrControl(Text("FlowControl.ControlDTR", DtrControlText(F->ControlDTR()))));
        F->SetDSRSensitivity(YesNoValue(Text("FlowControl.DSRSensitivity", YesNoText(F->DSRSensitivity()))));
        F->SetOutCTSFlow(YesNoValue(Text("FlowControl.OutCTSFlow", YesNoText(F->OutCTSFlow()))));
        F->SetOutDSRFlow(YesNoValue(Text("FlowControl.OutDSRFlow", YesNoText(F->OutDSRFlow()))));
        F->SetTxContinueOnXoff(YesNoValue(Text("FlowControl.TxContinueOnXoff", YesNoText(F->TxContinueOnXoff()))));
        F->SetXonXoffIn(YesNoValue(Text("FlowControl.XonXoffIn", YesNoText(F->XonXoffIn()))));
        F->SetXonXoffOut(YesNoValue(Text("FlowControl.XonXoffOut", YesNoText(F->XonXoffOut()))));
        F->SetXoffChar(TextToChar(Text("FlowControl.XoffChar", CharText(F->XoffChar()))));
        F->SetXonChar(TextToChar(Text("FlowControl.XonChar", CharText(F->XonChar()))));
    }
}

void TCustomSerPort::SaveToIniFile(TIniFile* IniFile)
{
    // The section is the component's Name, so each port keeps its own section.
    const std::string Section = Name();
    StoreTo([&](const std::string& Ident, const std::string& V) { IniFile->WriteString(Section, Ident, V); },
            [&](const std::string& Ident, int32_t V) { IniFile->WriteInteger(Section, Ident, V); });
}

void TCustomSerPort::LoadFromIniFile(TIniFile* IniFile)
{
    const std::string Section = Name();
    LoadFrom([&](const std::string& Ident, const std::string& Def) { return IniFile->ReadString(Section, Ident, Def); },
             [&](const std::string& Ident, int32_t Def) { return IniFile->ReadInteger(Section, Ident, Def); });
}

void TCustomSerPort::SaveToRegistryKey(TRegistry* Registry)
{
    // Values go into whichever key the caller has opened on Registry.
    StoreTo([&](const std::string& Ident, const std::string& V) { Registry->WriteString(Ident, V); },
            [&](const std::string& Ident, int32_t V) { Registry->WriteInteger(Ident, V); });
}

// The registry has no defaults: a missing text reads empty and so falls back, a missing
// integer raises the registry's error.
void TCustomSerPort::LoadFromRegistryKey(TRegistry* Registry)
{
    // The defaults are ignored, so each value comes from the open key alone.
    LoadFrom([&](const std::string& Ident, const std::string&) { return Registry->ReadString(Ident); },
             [&](const std::string& Ident, int32_t) { return Registry->ReadInteger(Ident); });
}
