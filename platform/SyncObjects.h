// Synchronisation objects over the platform's kernel objects: critical sections and
// events, and the one failure that every platform call reports the same way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/core/ObjectModel.h"

// Raises EOSError with the calling thread's last platform error and its text.
[[noreturn]] void RaiseLastOSError();
// The system's text for an error code, without its line break; empty when it has none.
std::string SystemErrorText(unsigned long Code);

class TCriticalSection : public TObject {
    TARN_CLASS(TCriticalSection, TObject)
public:
    TCriticalSection();
    ~TCriticalSection() override;

    void Enter() { EnterCriticalSection(&FSection); }
    void Leave() { LeaveCriticalSection(&FSection); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }
    bool TryEnter() { return TryEnterCriticalSection(&FSection) != FALSE; }

    // The names std::lock_guard and std::scoped_lock look for.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    CRITICAL_SECTION FSection;
};

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A platform event. A wait on the main thread keeps running the calls other threads
// synchronise with it, and every wait keeps answering messages sent to the thread's
// windows, so two threads that wait for each other that way cannot deadlock. The price
// is re-entrancy: such calls and messages run inside WaitFor.
class TEvent : public TObject {
    TARN_CLASS(TEvent, TObject)
public:
    // A named event is shared with every event of that name in the session. A failure
    // of the platform raises EOSError.
    TEvent(bool ManualReset, bool InitialState, const std::string& Name = std::string());
    ~TEvent() override;

    void SetEvent();
    void ResetEvent();
    // Timeout in milliseconds; INFINITE waits without limit.
    TWaitResult WaitFor(uint32_t Timeout = INFINITE);
    HANDLE Handle() const { return FHandle; }

private:
    HANDLE FHandle = nullptr;
};

// A manual-reset event, initially not signalled.
class TSimpleEvent : public TEvent {
    TARN_CLASS(TSimpleEvent, TEvent)
public:
    TSimpleEvent() : TEvent(true, false) {}
};
