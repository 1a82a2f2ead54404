// The comm device under a serial port. Every call the port makes to the platform's comm
// functions goes through TCommDevice; CommDeviceFactory makes the platform's device
// unless a test installs its own. Each call answers as the platform's function does: a
// failure answers false and leaves the system error in GetLastError.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/serialport/core/SerPortSettings.h"

struct TCommTimeoutValues {
    uint32_t ReadInterval = 0;
    uint32_t ReadTotalMultiplier = 0;
    uint32_t ReadTotalConstant = 0;
    uint32_t WriteTotalMultiplier = 0;
    uint32_t WriteTotalConstant = 0;
};

class TCommDevice {
public:
    virtual ~TCommDevice() = default;
    // Opens "\\.\" followed by Port for overlapped reading and writing, not shared.
    virtual bool Open(const std::string& Port) = 0;
    // Closes the handle; nothing when not open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool SetupComm(uint32_t InputSize, uint32_t OutputSize) = 0;
    virtual bool SetCommState(const TCommState& State) = 0;
    virtual bool SetCommTimeouts(const TCommTimeoutValues& Timeouts) = 0;
    virtual bool SetCommMask(uint32_t Mask) = 0;
    // Overlapped: Mask and Overlapped stay in place until the wait has completed.
    virtual bool WaitCommEvent(DWORD* Mask, OVERLAPPED* Overlapped) = 0;
    virtual bool GetOverlappedResult(OVERLAPPED* Overlapped, DWORD* Transferred, bool Wait) = 0;
    virtual bool ClearCommError(DWORD* Errors, DWORD* InQueue) = 0;
    virtual bool GetCommModemStatus(DWORD* Status) = 0;
    virtual bool PurgeComm(uint32_t Flags) = 0;
    virtual bool ReadFile(void* Buffer, uint32_t Count, DWORD* Read, OVERLAPPED* Overlapped) = 0;
};

using TCommDeviceFactory = std::function<std::unique_ptr<TCommDevice>()>;
// Makes the devices of the ports; the platform's unless replaced.
extern TCommDeviceFactory CommDeviceFactory;
std::unique_ptr<TCommDevice> CreateWinCommDevice();
