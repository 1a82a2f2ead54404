// TSerPort: a serial port component. It opens a comm device, applies its settings,
// watches the device's events on a thread of its own and delivers them as events, by
// the chosen SyncMethod, and tells the attached links (such as an LED) about signal
// changes and received data. Its settings can be stored in and loaded from an INI file
// or an open registry key.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/serialport/SerPortDevice.h"
#include "Components/serialport/core/SerPortSettings.h"
#include "platform/Thread.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TCustomSerPort;
class TIniFile;
class TRegistry;

using TRxCharEvent = std::function<void(TObject* Sender, int Count)>;
using TRxBufEvent = std::function<void(TObject* Sender, const uint8_t* Buffer, int Count)>;
using TSerSignalEvent = std::function<void(TObject* Sender, bool OnOff)>;
using TSerErrorEvent = std::function<void(TObject* Sender, TSerErrors Errors)>;

// The setting groups that storing and loading cover.
enum TStoredGroup : uint8_t { sgBasic, sgFlowControl, sgBuffer, sgTimeouts, sgParity, sgOther };
using TStoredGroups = TSet<TStoredGroup>;

// What the links hear, by number: signals (with on or off) and events.
enum TSerLinkCode : uint8_t {
    lcConn = 0,
    lcCTS = 1,
    lcDSR = 2,
    lcRLSD = 3,
    lcRing = 4,
    lcRx = 5,
    lcTx = 6,
    lcTxEmpty = 7,
    lcRxFlag = 8,
};

// Through a link an attached component hears the port; unset handlers are skipped.
class TSerLink : public TObject {
    TARN_CLASS(TSerLink, TObject)
public:
    TSerSignalEvent ConnSignal;
    TRxBufEvent RxBufHandler;
    TRxBufEvent TxBufHandler;
    TNotifyEvent TxEmptyHandler;
    TNotifyEvent RxFlagHandler;
    TSerSignalEvent CtsSignal;
    TSerSignalEvent DsrSignal;
    TSerSignalEvent RlsdSignal;
    TNotifyEvent RingHandler;
    TSerSignalEvent TxSignal;
    TSerSignalEvent RxSignal;
};

// The settings groups: each setter stores a changed value and has its port re-apply it.
class TSerTimeouts : public TPersistent {
    TARN_CLASS(TSerTimeouts, TPersistent)
public:
    explicit TSerTimeouts(TCustomSerPort* Port = nullptr) : FPort(Port) {}
    int32_t ReadInterval() const { return FValues[0]; }
    int32_t ReadTotalMultiplier() const { return FValues[1]; }
    int32_t ReadTotalConstant() const { return FValues[2]; }
    int32_t WriteTotalMultiplier() const { return FValues[3]; }
    int32_t WriteTotalConstant() const { return FValues[4]; }
    void SetReadInterval(int32_t Value) { Set(0, Value); }
    void SetReadTotalMultiplier(int32_t Value) { Set(1, Value); }
    void SetReadTotalConstant(int32_t Value) { Set(2, Value); }
    void SetWriteTotalMultiplier(int32_t Value) { Set(3, Value); }
    void SetWriteTotalConstant(int32_t Value) { Set(4, Value); }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void Set(int Index, int32_t Value);
    TCustomSerPort* FPort;
    int32_t FValues[5] = {-1, 0, 0, 100, 1000};
};

// A group of the line settings (flow control, parity): a changed value has the port apply
// the line settings again.
class TSerLineSettings : public TPersistent {
    TARN_CLASS(TSerLineSettings, TPersistent)
public:
    explicit TSerLineSettings(TCustomSerPort* Port = nullptr) : FPort(Port) {}

protected:
    template <class T>
    void Set(T& Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Reapply();
    }
    void Reapply();

    TCustomSerPort* FPort;
};

class TSerFlowControl : public TSerLineSettings {
    TARN_CLASS(TSerFlowControl, TSerLineSettings)
public:
    explicit TSerFlowControl(TCustomSerPort* Port = nullptr) : TSerLineSettings(Port) {}
    TFlowControl FlowControl() const;
    void SetFlowControl(TFlowControl Value);
    bool OutCTSFlow() const { return FOutCTSFlow; }
    void SetOutCTSFlow(bool Value) { Set(FOutCTSFlow, Value); }
    bool OutDSRFlow() const { return FOutDSRFlow; }
    void SetOutDSRFlow(bool Value) { Set(FOutDSRFlow, Value); }
    TDTRFlowControl ControlDTR() const { return FControlDTR; }
    void SetControlDTR(TDTRFlowControl Value) { Set(FControlDTR, Value); }
    TRTSFlowControl ControlRTS() const { return FControlRTS; }
    void SetControlRTS(TRTSFlowControl Value) { Set(FControlRTS, Value); }
    bool XonXoffOut() const { return FXonXoffOut; }
    void SetXonXoffOut(bool Value) { Set(FXonXoffOut, Value); }
    bool XonXoffIn() const { return FXonXoffIn; }
    void SetXonXoffIn(bool Value) { Set(FXonXoffIn, Value); }
    bool DSRSensitivity() const { return FDSRSensitivity; }
    void SetDSRSensitivity(bool Value) { Set(FDSRSensitivity, Value); }
    bool TxContinueOnXoff() const { return FTxContinueOnXoff; }
    void SetTxContinueOnXoff(bool Value) { Set(FTxContinueOnXoff, Value); }
    uint8_t XonChar() const { return FXonChar; }
    void SetXonChar(uint8_t Value) { Set(FXonChar, Value); }
    uint8_t XoffChar() const { return FXoffChar; }
    void SetXoffChar(uint8_t Value) { Set(FXoffChar, Value); }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    bool FOutCTSFlow = false;
    bool FOutDSRFlow = false;
    TDTRFlowControl FControlDTR = dtrDisable;
    TRTSFlowControl FControlRTS = rtsDisable;
    bool FXonXoffOut = false;
    bool FXonXoffIn = false;
    bool FDSRSensitivity = false;
    bool FTxContinueOnXoff = false;
    uint8_t FXonChar = 17;
    uint8_t FXoffChar = 19;
};

class TSerParity : public TSerLineSettings {
    TARN_CLASS(TSerParity, TSerLineSettings)
public:
    explicit TSerParity(TCustomSerPort* Port = nullptr) : TSerLineSettings(Port) {}
    TParityBits Bits() const { return FBits; }
    void SetBits(TParityBits Value) { Set(FBits, Value); }
    bool Check() const { return FCheck; }
    void SetCheck(bool Value) { Set(FCheck, Value); }
    bool Replace() const { return FReplace; }
    void SetReplace(bool Value) { Set(FReplace, Value); }
    uint8_t ReplaceChar() const { return FReplaceChar; }
    void SetReplaceChar(uint8_t Value) { Set(FReplaceChar, Value); }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TParityBits FBits = prNone;
    bool FCheck = false;
    bool FReplace = false;
    uint8_t FReplaceChar = 0;
};

class TSerBuffer : public TPersistent {
    TARN_CLASS(TSerBuffer, TPersistent)
public:
    explicit TSerBuffer(TCustomSerPort* Port = nullptr) : FPort(Port) {}
    int32_t InputSize() const { return FInputSize; }
    int32_t OutputSize() const { return FOutputSize; }
    // An odd size is stored as the next lower even one.
    void SetInputSize(int32_t Value) { Set(FInputSize, Value); }
    void SetOutputSize(int32_t Value) { Set(FOutputSize, Value); }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void Set(int32_t& Field, int32_t Value);
    TCustomSerPort* FPort;
    int32_t FInputSize = 1024;
    int32_t FOutputSize = 1024;
};

enum TAsyncKind : uint8_t { akWrite, akRead };

// One overlapped transfer; its event is created manual-reset and signalled, and closed
// with the request.
struct TAsyncRequest {
    TAsyncRequest();
    ~TAsyncRequest();
    TAsyncRequest(const TAsyncRequest&) = delete;
    TAsyncRequest& operator=(const TAsyncRequest&) = delete;

    OVERLAPPED Overlapped{};
    TAsyncKind Kind = akRead;
    std::vector<uint8_t> Data;  // a copy of written data
};

// Watches the port's device for events until stopped or until the device fails.
class TSerThread : public TThread {
    TARN_CLASS(TSerThread, TThread)
public:
    // Sets the device's event mask, then starts.
    explicit TSerThread(TCustomSerPort* Port);
    ~TSerThread() override;
    void AfterConstruction() override;
    // Stops the loop before the toolkit thread is waited for.
    void BeforeDestruction() override;
    void Stop();
    // Answers whether the calling thread is running this thread's handlers.
    bool DeliversOnCallingThread() const;
    // Lets go of a thread whose handler closed the port: it delivers nothing more, leaves
    // the device alone and frees itself once the handler has returned.
    void Release();
    // Runs the port's handlers of one delivery, noting the calling thread as the one that
    // delivers.
    void RunHandlers(const std::function<void()>& Handlers);

protected:
    void Execute() override;

private:
    void Deliver();

    HANDLE FStopEvent;
    TCustomSerPort* FPort;
    TSerEvents FEvents;
    std::atomic<uint32_t> FDeliveringOn{0};
    std::atomic<bool> FReleased{false};
};

class TCustomSerPort : public TComponent {
    TARN_CLASS(TCustomSerPort, TComponent)
public:
    explicit TCustomSerPort(TComponent* AOwner);
    ~TCustomSerPort() override;

    virtual void SaveToRegistryKey(TRegistry* Registry);
    virtual void SaveToIniFile(TIniFile* IniFile);
    virtual void LoadFromRegistryKey(TRegistry* Registry);
    virtual void LoadFromIniFile(TIniFile* IniFile);
    void Loaded() override;

    // Opening and closing tell the links and the events as described at the functions. Any
    // of their handlers may free the port, or close it: the opening or closing then ends
    // there, touching nothing of the port.
    void OpenPort();
    // Purge failures are ignored. When a handler of the closing raises, the port still
    // closes all the way (thread, handle, "connection off" to the links, OnAfterClose);
    // the exception follows.
    void ClosePort();
    int BytesWaiting();
    TSerSignals ReadSignals();
    TSerErrors ReadErrors();
    // Starts an overlapped read into Buffer; answers the bytes read so far.
    int StartRead(void* Buffer, int Count, TAsyncRequest* Request);
    // Waits for Request to complete; answers the bytes transferred.
    int WaitAsync(TAsyncRequest* Request);
    int ReadBytes(void* Buffer, int Count);
    void PurgeAll();
    void AttachLink(TSerLink* Link);
    void DetachLink(TSerLink* Link);

    bool Connected() const { return FConnected; }
    void SetConnected(bool Value);
    // The line setters below (to EventChar) store a changed value and apply the line
    // settings to an open port; an unchanged value is left alone.
    TBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate Value);
    int32_t CustomBaudRate() const { return FCustomBaudRate; }
    void SetCustomBaudRate(int32_t Value);
    const std::string& Port() const { return FPort; }
    void SetPort(const std::string& Value);
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits Value);
    TDataBits DataBits() const { return FDataBits; }
    void SetDataBits(TDataBits Value);
    bool DiscardNull() const { return FDiscardNull; }
    void SetDiscardNull(bool Value);
    uint8_t EventChar() const { return FEventChar; }
    void SetEventChar(uint8_t Value);
    TSerEvents Events() const { return FEvents; }
    void SetEvents(TSerEvents Value) { FEvents = Value; }
    TSyncMethod SyncMethod() const { return FSyncMethod; }
    void SetSyncMethod(TSyncMethod Value);
    TStoredGroups StoredGroups() const { return FStoredGroups; }
    void SetStoredGroups(TStoredGroups Value) { FStoredGroups = Value; }
    bool RxCharMode() const { return FRxCharMode; }
    bool ThreadCreated() const { return FThreadCreated; }
    HWND NotifyWindow() const { return FNotifyWindow; }

    TSerBuffer* Buffer() const { return FBuffer.get(); }
    void SetBuffer(TSerBuffer* Value);
    TSerParity* Parity() const { return FParity.get(); }
    void SetParity(TSerParity* Value);
    TSerTimeouts* Timeouts() const { return FTimeouts.get(); }
    void SetTimeouts(TSerTimeouts* Value);
    TSerFlowControl* FlowControl() const { return FFlowControl.get(); }
    void SetFlowControl(TSerFlowControl* Value);

    // The device of the open port (nil before the first open).
    TCommDevice* Device() const { return FDevice.get(); }

    virtual void ApplyLineSettings();
    virtual void ApplyTimeouts();
    virtual void ApplyBufferSizes();

    TRxCharEvent OnRxChar;
    TRxBufEvent OnRxBuf;
    TNotifyEvent OnTxEmpty;
    TNotifyEvent OnBreak;
    TNotifyEvent OnRing;
    TSerSignalEvent OnCTSChange;
    TSerSignalEvent OnDSRChange;
    TSerSignalEvent OnRLSDChange;
    TSerErrorEvent OnError;
    TNotifyEvent OnRxFlag;
    TNotifyEvent OnAfterOpen;
    TNotifyEvent OnAfterClose;
    TNotifyEvent OnBeforeOpen;
    TNotifyEvent OnBeforeClose;
    TNotifyEvent OnRx80Full;

protected:
    virtual void OpenHandle();
    virtual void ReleaseHandle();
    virtual void ApplyAllSettings();

    virtual void EmitAfterClose();
    virtual void EmitAfterOpen();
    virtual void EmitBeforeClose();
    virtual void EmitBeforeOpen();
    virtual void EmitRxChar(int Count);
    virtual void EmitRxBuf(const uint8_t* Buffer, int Count);
    virtual void EmitTxEmpty();
    virtual void EmitBreak();
    virtual void EmitRing();
    virtual void EmitRxFlag();
    virtual void EmitCTSChange(bool OnOff);
    virtual void EmitDSRChange(bool OnOff);
    virtual void EmitError(TSerErrors Errors);
    virtual void EmitRLSDChange(bool OnOff);
    virtual void EmitRx80Full();

private:
    friend class TSerThread;

    // Runs the handler of one platform event flag (on the thread SyncMethod chooses).
    void HandleEvent(uint32_t Flag);
    void HandleRxChar();
    void HandleSignal(TSerSignal Signal);
    int DistributeRxData(int Count);
    template <class... TReport>
    bool ReportWhileOpen(TReport&&... Reports);
    void TellLinks(const std::function<void(TSerLink&)>& Tell);
    void SignalLinks(TSerLinkCode Code, bool OnOff);
    void EventLinks(TSerLinkCode Code);
    bool MaySettle() const;
    void RequireDevice(TSerPortError Code) const;
    TLineSettings LineSettings() const;
    void NotifyWindowProc(TMessage& Message);
    void UpdateRxBufLinks();
    void StoreTo(const std::function<void(const std::string&, const std::string&)>& Text,
                 const std::function<void(const std::string&, int32_t)>& Integer);
    void LoadFrom(const std::function<std::string(const std::string&, const std::string&)>& Text,
                  const std::function<int32_t(const std::string&, int32_t)>& Integer);

    std::unique_ptr<TCommDevice> FDevice;
    TSerThread* FEventThread = nullptr;
    bool FThreadCreated = false;
    // A close is under way: one that its reports start (freeing the port closes it) does not
    // report again.
    bool FClosing = false;
    HWND FNotifyWindow = nullptr;
    int32_t FUpdateCount = 0;
    std::vector<TSerLink*> FLinks;
    bool FRxCharMode = true;
    bool FHasRxBufLinks = false;
    bool FConnected = false;
    TBaudRate FBaudRate = br9600;
    int32_t FCustomBaudRate = 9600;
    std::string FPort = "COM1";
    TStopBits FStopBits = sbOneStopBit;
    TDataBits FDataBits = dbEight;
    bool FDiscardNull = false;
    uint8_t FEventChar = 0;
    TSerEvents FEvents = AllSerEvents;
    std::unique_ptr<TSerBuffer, TObjectDeleter> FBuffer;
    std::unique_ptr<TSerParity, TObjectDeleter> FParity;
    std::unique_ptr<TSerTimeouts, TObjectDeleter> FTimeouts;
    std::unique_ptr<TSerFlowControl, TObjectDeleter> FFlowControl;
    TSyncMethod FSyncMethod = smThreadSync;
    TStoredGroups FStoredGroups{sgBasic};
};

class TSerPort : public TCustomSerPort {
    TARN_CLASS(TSerPort, TCustomSerPort)
public:
    using TCustomSerPort::TCustomSerPort;
};
