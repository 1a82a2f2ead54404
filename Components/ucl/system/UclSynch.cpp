/*
 * Thin wrappers over kernel objects: waiting, closing, mutex creation and the capture of the last
 * platform error.
 */
#include "Components/ucl/system/UclSynch.h"

#include "platform/SyncObjects.h"

TWin32ErrorInfo LastWin32Error()
{
    // The code is read first, because any later platform call may overwrite the thread's last
    // error.
    DWORD Code = GetLastError();
    return {Code, SystemErrorText(Code)};
}

TUclDispatcherObject::~TUclDispatcherObject()
{
    if (FHandle)
        CloseHandle(FHandle);
}

TWaitOutcome TUclDispatcherObject::WaitSignal(uint32_t TimeOut)
{
    switch (WaitForSingleObject(FHandle, TimeOut)) {
    case WAIT_OBJECT_0: return woSignaled;
    // An abandoned mutex is one whose owning thread ended without releasing it, and the waiter
    // still gains ownership.
    case WAIT_ABANDONED: return woAbandoned;
    case WAIT_IO_COMPLETION: return woIoCompletion;
    case WAIT_TIMEOUT: return woTimeout;
    // WAIT_FAILED and any other result become woError.
    default: return woError;
    }
}

TUclMutex::TUclMutex(SECURITY_ATTRIBUTES* SecurityAttributes, bool InitialOwner, const std::string& Name)
{
    FName = Name;
    FHandle = CreateMutexA(SecurityAttributes, InitialOwner, Name.empty() ? nullptr : Name.c_str());
    if (!FHandle)
        throw EUclMutexError(SMutexCreateFailed, LastWin32Error());
    // This must be read right after CreateMutexA: for a name already in use the call still returns
    // a handle and only the last error tells the two cases apart.
    FExisted = GetLastError() == ERROR_ALREADY_EXISTS;
}

bool TUclMutex::Release()
{
    return ReleaseMutex(FHandle) != FALSE;
}
