// Threads of the toolkit layer, and the calls that other threads hand to the main thread.
//
// A thread object is created with New<TDerived>(...) (its start follows construction) and
// freed with Free; freeing asks the thread to terminate and waits for it. Execute runs on
// the new thread; an exception that leaves it ends the thread and is kept in
// FatalException.
//
// Synchronize runs a function on the main thread and waits for it. The main thread runs
// such calls in its message loop (the application's window is woken for them), in
// CheckSynchronize, and while it waits in TThread::WaitFor, TEvent::WaitFor or
// WaitForServing. An exception raised by the function is raised again in the caller.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/SyncObjects.h"
#include "platform/core/Events.h"
#include "platform/core/ObjectModel.h"

uint32_t MainThreadID();
bool IsMainThread();

// Runs the calls queued for the main thread; answers whether there were any. Raises
// EThread on any other thread.
bool CheckSynchronize();

// The window that is posted WM_NULL when a call waits for the main thread (the
// application's window; nullptr for none). Its window procedure calls CheckSynchronize.
void SetSynchronizeWindow(HWND Wnd);

// Waits for a handle without busy-waiting. Meanwhile messages sent to the calling
// thread's windows are answered, and on the main thread the synchronised calls of other
// threads run.
TWaitResult WaitForServing(HANDLE Handle, uint32_t Timeout);

class TThread : public TObject {
    TARN_CLASS(TThread, TObject)
public:
    explicit TThread(bool CreateSuspended);
    ~TThread() override;

    // Starts the thread unless it was created suspended.
    void AfterConstruction() override;
    // Asks the thread to terminate and waits for it (not when it frees itself).
    void BeforeDestruction() override;

    // Starts a thread created suspended; a second start raises EThread.
    void Start();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    // Waits until the thread has ended and answers its exit code.
    uint32_t WaitFor();

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    int ReturnValue() const { return FReturnValue; }
    uint32_t ThreadID() const { return FThreadID; }
    HANDLE Handle() const { return FHandle; }
    std::exception_ptr FatalException() const { return FFatalException; }

    // Runs on the main thread after Execute has ended (Sender = the thread).
    TNotifyEvent OnTerminate;

    static void Synchronize(const std::function<void()>& Method);
    // Hands Method to the main thread without waiting for it; an exception it raises goes
    // to the application's handler. On the main thread it runs at once.
    static void Queue(std::function<void()> Method);
    // Names a thread for debuggers; 0 names the calling thread.
    static void NameThreadForDebugging(const std::string& Name, uint32_t ThreadID = 0);

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    void SetReturnValue(int Value) { FReturnValue = Value; }

private:
    static unsigned __stdcall ThreadProc(void* Param);
    unsigned Run();
    void StopAndWait();

    bool FCreateSuspended;
    bool FStarted = false;
    HANDLE FHandle = nullptr;
    uint32_t FThreadID = 0;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<int> FReturnValue{0};
    std::exception_ptr FFatalException;
};
