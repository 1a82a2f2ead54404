// The code library's synchronisation objects over the platform's kernel objects.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Components/ucl/UclBase.h"

enum TWaitOutcome : uint8_t { woAbandoned, woError, woIoCompletion, woSignaled, woTimeout };

// The calling thread's last platform error with the system's text for it.
TWin32ErrorInfo LastWin32Error();

// A named or unnamed kernel object; the destructor closes its handle.
class TUclDispatcherObject {
public:
    virtual ~TUclDispatcherObject();
    TUclDispatcherObject(const TUclDispatcherObject&) = delete;
    TUclDispatcherObject& operator=(const TUclDispatcherObject&) = delete;

    // True when a named object of that name existed before this one was created.
    bool Existed() const { return FExisted; }
    HANDLE Handle() const { return FHandle; }
    const std::string& Name() const { return FName; }
    // Timeout in milliseconds; INFINITE waits without limit.
    TWaitOutcome WaitSignal(uint32_t TimeOut = INFINITE);

protected:
    TUclDispatcherObject() = default;
    bool FExisted = false;
    HANDLE FHandle = nullptr;
    std::string FName;
};

class TUclMutex : public TUclDispatcherObject {
public:
    // Raises EUclMutexError "Failed to create mutex" when the platform refuses.
    TUclMutex(SECURITY_ATTRIBUTES* SecurityAttributes, bool InitialOwner, const std::string& Name);
    bool Release();
};

// A platform critical section; std::lock_guard and std::scoped_lock take it.
class TUclCriticalSection {
public:
    TUclCriticalSection() { InitializeCriticalSection(&FSection); }
    ~TUclCriticalSection() { DeleteCriticalSection(&FSection); }
    TUclCriticalSection(const TUclCriticalSection&) = delete;
    TUclCriticalSection& operator=(const TUclCriticalSection&) = delete;

    void lock() { EnterCriticalSection(&FSection); }
    void unlock() { LeaveCriticalSection(&FSection); }

private:
    CRITICAL_SECTION FSection;
};
