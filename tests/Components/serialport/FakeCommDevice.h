// A comm device for the tests: records what a port asks of it, fails the calls it is told
// to fail, and completes the port's event waits when a test raises events, from whatever
// thread asks, as a device would. One lock guards it: the port's event thread and the
// test's thread both call it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Components/serialport/SerPortDevice.h"
#include "platform/Thread.h"

// What a device had seen when its port freed it, and whether it was left open.
struct TFakeCommEnd {
    bool Freed = false;
    bool LeftOpen = false;
    std::vector<std::string> Calls;
};

class TFakeCommDevice : public TCommDevice {
public:
    TFakeCommDevice()
        : FEventTaken(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          FChanged(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~TFakeCommDevice() override
    {
        if (End)
            *End = {true, FOpen, FCalls};
        CloseHandle(FEventTaken);
        CloseHandle(FChanged);
    }

    // Kept when the device goes, for a test whose port is freed with its device.
    std::shared_ptr<TFakeCommEnd> End;

    // Calls named here fail with the system error given.
    std::map<std::string, DWORD> Failures;
    TCommState State;
    TCommTimeoutValues Timeouts;

    // Everything the port did, with what the test noted in between.
    std::vector<std::string> Calls()
    {
        std::lock_guard Lock(FMutex);
        return FCalls;
    }
    void Note(const std::string& Text)
    {
        std::lock_guard Lock(FMutex);
        Record(Text);
    }
    // Waits until Done answers true, serving the main thread's synchronised calls and sent
    // messages meanwhile; every call and note wakes it. False after LimitMs.
    bool WaitUntil(const std::function<bool()>& Done, uint32_t LimitMs = 10000)
    {
        const ULONGLONG Deadline = GetTickCount64() + LimitMs;
        while (!Done()) {
            const ULONGLONG Now = GetTickCount64();
            if (Now >= Deadline)
                return false;
            WaitForServing(FChanged, static_cast<uint32_t>(Deadline - Now));
        }
        return true;
    }
    int WaitCount()
    {
        std::lock_guard Lock(FMutex);
        return FWaits;
    }
    // Signalled each time the port takes a completed event wait, before it handles it.
    HANDLE EventTaken() const { return FEventTaken; }

    void SetModemStatus(DWORD Status)
    {
        std::lock_guard Lock(FMutex);
        FModemStatus = Status;
    }
    void SetCommErrors(DWORD Errors)
    {
        std::lock_guard Lock(FMutex);
        FCommErrors = Errors;
    }
    void Receive(const std::string& Bytes)
    {
        std::lock_guard Lock(FMutex);
        FReceived.insert(FReceived.end(), Bytes.begin(), Bytes.end());
    }
    // Each read brings at most Max bytes, whatever is queued: a short read.
    void LimitReads(size_t Max)
    {
        std::lock_guard Lock(FMutex);
        FReadLimit = Max;
    }
    size_t Queued()
    {
        std::lock_guard Lock(FMutex);
        return FReceived.size();
    }
    // Completes the pending event wait with Mask, or keeps it for the next wait.
    void RaiseEvents(DWORD Mask)
    {
        std::lock_guard Lock(FMutex);
        if (FPendingOverlapped)
            CompletePending(Mask, true);
        else
            FQueuedEvents.push_back(Mask);
    }
    // The device is unplugged: the pending wait fails, and so does every later one.
    void Remove()
    {
        std::lock_guard Lock(FMutex);
        FRemoved = true;
        if (FPendingOverlapped)
            CompletePending(0, false);
    }

    bool Open(const std::string& Port) override
    {
        std::lock_guard Lock(FMutex);
        Record("Open " + Port);
        if (Fails("Open"))
            return false;
        FOpen = true;
        return true;
    }
    void Close() override
    {
        std::lock_guard Lock(FMutex);
        Record("Close");
        FOpen = false;
    }
    bool IsOpen() const override { return FOpen; }

    bool SetupComm(uint32_t InputSize, uint32_t OutputSize) override
    {
        std::lock_guard Lock(FMutex);
        Record("SetupComm " + std::to_string(InputSize) + " " + std::to_string(OutputSize));
        return !Fails("SetupComm");
    }
    bool SetCommState(const TCommState& S) override
    {
        std::lock_guard Lock(FMutex);
        Record("SetCommState");
        State = S;
        return !Fails("SetCommState");
    }
    bool SetCommTimeouts(const TCommTimeoutValues& T) override
    {
        std::lock_guard Lock(FMutex);
        Record("SetCommTimeouts");
        Timeouts = T;
        return !Fails("SetCommTimeouts");
    }
    bool SetCommMask(uint32_t Mask) override
    {
        std::lock_guard Lock(FMutex);
        Record("SetCommMask " + std::to_string(Mask));
        if (Mask == 0 && FPendingOverlapped)
            CompletePending(0, true);
        return !Fails("SetCommMask");
    }
    bool WaitCommEvent(DWORD* Mask, OVERLAPPED* Overlapped) override
    {
        std::lock_guard Lock(FMutex);
        ++FWaits;
        SetEvent(FChanged);
        if (FRemoved) {
            SetLastError(ERROR_BAD_COMMAND);
            return false;
        }
        if (!FQueuedEvents.empty()) {
            *Mask = FQueuedEvents.front();
            FQueuedEvents.erase(FQueuedEvents.begin());
            FResults[Overlapped] = {true, 0, true};
            SetEvent(Overlapped->hEvent);
            return true;
        }
        FPendingMask = Mask;
        FPendingOverlapped = Overlapped;
        FResults[Overlapped] = {false, 0, true};
        ResetEvent(Overlapped->hEvent);
        SetLastError(ERROR_IO_PENDING);
        return false;
    }
    bool GetOverlappedResult(OVERLAPPED* Overlapped, DWORD* Transferred, bool) override
    {
        std::lock_guard Lock(FMutex);
        const TResult R = FResults[Overlapped];
        *Transferred = R.Transferred;
        if (!R.Ok) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        if (R.CommEvent)
            SetEvent(FEventTaken);
        return true;
    }
    bool ClearCommError(DWORD* Errors, DWORD* InQueue) override
    {
        std::lock_guard Lock(FMutex);
        if (Fails("ClearCommError"))
            return false;
        *Errors = FCommErrors;
        FCommErrors = 0;
        *InQueue = static_cast<DWORD>(FReceived.size());
        return true;
    }
    bool GetCommModemStatus(DWORD* Status) override
    {
        std::lock_guard Lock(FMutex);
        *Status = FModemStatus;
        return !Fails("GetCommModemStatus");
    }
    bool PurgeComm(uint32_t Flags) override
    {
        std::lock_guard Lock(FMutex);
        Record(Flags & (PURGE_TXCLEAR | PURGE_RXCLEAR) ? "PurgeComm clear" : "PurgeComm abort");
        return !Fails("PurgeComm");
    }
    bool ReadFile(void* Buffer, uint32_t Count, DWORD* Read, OVERLAPPED* Overlapped) override
    {
        std::lock_guard Lock(FMutex);
        const size_t N = std::min({size_t(Count), FReceived.size(), FReadLimit});
        std::copy_n(FReceived.begin(), N, static_cast<uint8_t*>(Buffer));
        FReceived.erase(FReceived.begin(), FReceived.begin() + static_cast<ptrdiff_t>(N));
        *Read = static_cast<DWORD>(N);
        FResults[Overlapped] = {true, static_cast<DWORD>(N), false};
        SetEvent(Overlapped->hEvent);
        return true;
    }

private:
    struct TResult {
        bool Ok = false;
        DWORD Transferred = 0;
        bool CommEvent = false;
    };

    void Record(const std::string& Text)
    {
        FCalls.push_back(Text);
        SetEvent(FChanged);
    }
    bool Fails(const std::string& Call)
    {
        auto It = Failures.find(Call);
        if (It == Failures.end())
            return false;
        SetLastError(It->second);
        return true;
    }
    void CompletePending(DWORD Mask, bool Ok)
    {
        *FPendingMask = Mask;
        FResults[FPendingOverlapped] = {Ok, 0, true};
        SetEvent(FPendingOverlapped->hEvent);
        FPendingOverlapped = nullptr;
        FPendingMask = nullptr;
    }

    std::mutex FMutex;
    std::vector<std::string> FCalls;
    bool FOpen = false;
    bool FRemoved = false;
    int FWaits = 0;
    DWORD FModemStatus = 0;
    DWORD FCommErrors = 0;
    std::vector<uint8_t> FReceived;
    size_t FReadLimit = SIZE_MAX;
    std::vector<DWORD> FQueuedEvents;
    DWORD* FPendingMask = nullptr;
    OVERLAPPED* FPendingOverlapped = nullptr;
    std::map<OVERLAPPED*, TResult> FResults;
    HANDLE FEventTaken;
    HANDLE FChanged;
};

// Installs a fake as the device of the next port that opens, and the platform's again
// when it goes.
class TFakeCommInstall {
public:
    TFakeCommInstall()
    {
        auto Device = std::make_unique<TFakeCommDevice>();
        Device->End = End;
        Fake = Device.get();
        CommDeviceFactory = [D = std::shared_ptr<std::unique_ptr<TFakeCommDevice>>(new std::unique_ptr<TFakeCommDevice>(
                                 std::move(Device)))]() -> std::unique_ptr<TCommDevice> { return std::move(*D); };
    }
    ~TFakeCommInstall() { CommDeviceFactory = CreateWinCommDevice; }
    TFakeCommInstall(const TFakeCommInstall&) = delete;
    TFakeCommInstall& operator=(const TFakeCommInstall&) = delete;

    std::shared_ptr<TFakeCommEnd> End = std::make_shared<TFakeCommEnd>();
    TFakeCommDevice* Fake;
};
