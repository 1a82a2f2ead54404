/*
 * Runs worker threads and carries calls from them to the main thread. Synchronize and Queue push
 * requests onto a locked queue. They then set an auto-reset event and post a message to the
 * synchronize window. The main thread runs the queued requests in CheckSynchronize, which
 * WaitForServing also calls while it waits. TThread starts its thread suspended, runs Execute once
 * and fires OnTerminate through Synchronize. It frees itself afterwards when FreeOnTerminate is
 * set.
 */
#include "platform/Thread.h"

#include <process.h>

#include <deque>
#include <memory>
#include <mutex>

#include "platform/UtilWindow.h"

namespace {
// A call waiting for the main thread. Synchronous requests live on the caller's stack and
// carry an event that the main thread sets when done; queued requests are owned by the
// queue and carry none.
struct TSyncRequest {
    std::function<void()> Method;
    HANDLE Done = nullptr;
    std::exception_ptr Error;
};

std::mutex SyncLock;
std::deque<TSyncRequest*> SyncQueue;
// This stays null until SetSynchronizeWindow is called. After that, each posted request also
// nudges the window with WM_NULL.
std::atomic<HWND> SyncWindow{nullptr};

// Auto-reset: set whenever a request is queued, so that waits on the main thread wake.
HANDLE SyncEvent()
{
    static const HANDLE Event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return Event;
}

// Fixes the main thread while static objects are built, which happens on it.
const uint32_t StartupThread = MainThreadID();

struct THandleCloser {
    void operator()(HANDLE Handle) const { CloseHandle(Handle); }
};
using TOwnedHandle = std::unique_ptr<void, THandleCloser>;

void PostSyncRequest(TSyncRequest* Request)
{
    {
        std::lock_guard<std::mutex> Guard(SyncLock);
        SyncQueue.push_back(Request);
    }
    SetEvent(SyncEvent());
    if (HWND Wnd = SyncWindow.load())
        PostMessageA(Wnd, WM_NULL, 0, 0);
}

// A queued request (one with no Done) is owned here and deleted after it runs. A synchronous
// request keeps its exception for the caller. Done is set last, because the caller's stack frame
// that holds the request may end as soon as Done is set.
void RunSyncRequest(TSyncRequest* Request)
{
    if (!Request->Done) {
        std::unique_ptr<TSyncRequest> Owned(Request);
        CallGuarded(Owned->Method);
        return;
    }
    try {
        Request->Method();
    } catch (...) {
        Request->Error = std::current_exception();
    }
    SetEvent(Request->Done);
}

using TSetThreadDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

TSetThreadDescription SetThreadDescriptionFunction()
{
    static const auto Function = reinterpret_cast<TSetThreadDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
    return Function;
}
}

uint32_t MainThreadID()
{
    static const uint32_t Id = GetCurrentThreadId();
    return Id;
}

bool IsMainThread()
{
    return GetCurrentThreadId() == MainThreadID();
}

bool CheckSynchronize()
{
    if (!IsMainThread())
        throw EThread("CheckSynchronize called from thread " + std::to_string(GetCurrentThreadId()) +
                      ", which is NOT the main thread");
    // The queue is swapped out under the lock and run outside it. This lets a request queue new
    // ones without deadlocking; those wait for the next call. The return value says whether
    // anything ran.
    std::deque<TSyncRequest*> Pending;
    {
        std::lock_guard<std::mutex> Guard(SyncLock);
        Pending.swap(SyncQueue);
    }
    for (TSyncRequest* Request : Pending)
        RunSyncRequest(Request);
    return !Pending.empty();
}

void SetSynchronizeWindow(HWND Wnd)
{
    SyncWindow = Wnd;
}

TWaitResult WaitForServing(HANDLE Handle, uint32_t Timeout)
{
    // Only the main thread also waits on the request event, so only the main thread runs queued
    // calls here.
    const bool ServeCalls = IsMainThread();
    HANDLE Handles[2] = {Handle, SyncEvent()};
    const DWORD Count = ServeCalls ? 2 : 1;
    // Remaining is recomputed from a fixed deadline on each pass, so serving calls or messages
    // does not stretch the timeout. For example, Timeout 500 with 200 ms spent serving leaves a
    // 300 ms wait.
    const ULONGLONG Deadline = GetTickCount64() + Timeout;
    for (;;) {
        DWORD Remaining = INFINITE;
        if (Timeout != INFINITE) {
            ULONGLONG Now = GetTickCount64();
            Remaining = Now >= Deadline ? 0 : static_cast<DWORD>(Deadline - Now);
        }
        // QS_SENDMESSAGE wakes the wait only for messages sent from other threads. That wake-up is
        // reported as WAIT_OBJECT_0 + Count.
        DWORD Result = MsgWaitForMultipleObjects(Count, Handles, FALSE, Remaining, QS_SENDMESSAGE);
        if (Result == WAIT_OBJECT_0)
            return wrSignaled;
        if (Result == WAIT_ABANDONED_0)
            return wrAbandoned;
        if (Result == WAIT_TIMEOUT)
            return wrTimeout;
        if (ServeCalls && Result == WAIT_OBJECT_0 + 1) {
            CheckSynchronize();
            continue;
        }
        if (Result == WAIT_OBJECT_0 + Count) {
            // Peeking answers the messages sent to this thread's windows.
            MSG Msg;
            PeekMessageA(&Msg, nullptr, 0, 0, PM_NOREMOVE);
            continue;
        }
        return wrError;
    }
}

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended)
{
}

TThread::~TThread()
{
    StopAndWait();
    if (FHandle)
        CloseHandle(FHandle);
}

void TThread::AfterConstruction()
{
    inherited::AfterConstruction();
    if (!FCreateSuspended)
        Start();
}

void TThread::BeforeDestruction()
{
    inherited::BeforeDestruction();
    StopAndWait();
}

void TThread::StopAndWait()
{
    // This skips a thread that was never started. It also skips an object being destroyed on its
    // own thread, as Free in Run does, since that thread would wait on itself.
    if (!FHandle || GetCurrentThreadId() == FThreadID)
        return;
    Terminate();
    WaitForServing(FHandle, INFINITE);
}

void TThread::Start()
{
    if (FStarted)
        throw EThread("Cannot call Start on a running or suspended thread");
    // Created suspended so that handle and id are stored before the thread can run (and,
    // with FreeOnTerminate, free the object).
    unsigned Id = 0;
    auto Handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &Id));
    if (!Handle)
        RaiseLastOSError();
    FStarted = true;
    FHandle = Handle;
    FThreadID = Id;
    ResumeThread(Handle);
}

uint32_t TThread::WaitFor()
{
    if (FFreeOnTerminate)
        throw EThread("Cannot wait for a thread that frees itself");
    if (!FHandle)
        throw EThread("Cannot wait for a thread that was not started");
    if (GetCurrentThreadId() == FThreadID)
        throw EThread("A thread cannot wait for itself");
    if (WaitForServing(FHandle, INFINITE) != wrSignaled)
        RaiseLastOSError();
    DWORD ExitCode = 0;
    GetExitCodeThread(FHandle, &ExitCode);
    return ExitCode;
}

void TThread::DoTerminate()
{
    // Only a set handler is worth the trip to the main thread; it is fired there, where it
    // may have been cleared meanwhile.
    if (OnTerminate)
        Synchronize([this] { Fire(OnTerminate, this); });
}

unsigned __stdcall TThread::ThreadProc(void* Param)
{
    return static_cast<TThread*>(Param)->Run();
}

unsigned TThread::Run()
{
    // A thread terminated before it ran skips Execute but still finishes and terminates.
    if (!Terminated()) {
        try {
            Execute();
        } catch (...) {
            FFatalException = std::current_exception();
        }
    }
    // Result and FreeThread are read before DoTerminate, because Free may destroy the object right
    // after it. An exception from OnTerminate is kept only when Execute raised none.
    const auto Result = static_cast<unsigned>(FReturnValue.load());
    const bool FreeThread = FFreeOnTerminate;
    FFinished = true;
    try {
        DoTerminate();
    } catch (...) {
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    if (FreeThread)
        Free();
    return Result;
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    if (IsMainThread()) {
        Method();
        return;
    }
    // The request lives on this stack, so this call must not return before the main thread has set
    // Done.
    TOwnedHandle Done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!Done)
        RaiseLastOSError();
    TSyncRequest Request{Method, Done.get(), nullptr};
    PostSyncRequest(&Request);
    // Waiting keeps answering sent messages, so a main thread that sends to this thread's windows
    // does not deadlock. An exception that Method raised on the main thread is rethrown here.
    WaitForServing(Done.get(), INFINITE);
    if (Request.Error)
        std::rethrow_exception(Request.Error);
}

void TThread::Queue(std::function<void()> Method)
{
    if (IsMainThread()) {
        Method();
        return;
    }
    // The request has no Done event, so RunSyncRequest deletes it after running, and the caller
    // never waits.
    PostSyncRequest(new TSyncRequest{std::move(Method), nullptr, nullptr});
}

void TThread::NameThreadForDebugging(const std::string& Name, uint32_t ThreadID)
{
    TSetThreadDescription SetDescription = SetThreadDescriptionFunction();
    if (!SetDescription)
        return;
    std::wstring WideName(Name.size(), L'\0');
    int Length = MultiByteToWideChar(CP_ACP, 0, Name.data(), static_cast<int>(Name.size()), WideName.data(),
                                     static_cast<int>(WideName.size()));
    WideName.resize(Length > 0 ? Length : 0);
    // ID 0 names the calling thread. Any other thread is opened by its ID and stays unnamed if it
    // cannot be opened.
    if (ThreadID == 0) {
        SetDescription(GetCurrentThread(), WideName.c_str());
        return;
    }
    TOwnedHandle Thread(OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, ThreadID));
    if (Thread)
        SetDescription(Thread.get(), WideName.c_str());
}
