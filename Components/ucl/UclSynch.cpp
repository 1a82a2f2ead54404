/*
 * Wraps Win32 synchronisation handles. LastWin32Error turns the thread's last error into a code
 * and text for EUclWin32Error. The dispatcher base owns a handle, closes it on destruction and
 * maps waits to TWaitOutcome, and TUclMutex creates its handle.
 */
#include "Components/ucl/UclSynch.h"

TWin32ErrorInfo LastWin32Error()
{
    // Read first, before any other call can overwrite the last error.
    DWORD Code = GetLastError();
    char* Buffer = nullptr;
    DWORD Length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, Code, 0, reinterpret_cast<char*>(&Buffer), 0, nullptr);
    std::string Text(Buffer ? Buffer : "", Length);
    LocalFree(Buffer);
    // Trims trailing line breaks, spaces and other control bytes. When FormatMessage fails, Length
    // is 0 and the text stays empty.
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.pop_back();
    return {Code, Text};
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
    case WAIT_ABANDONED: return woAbandoned;
    case WAIT_IO_COMPLETION: return woIoCompletion;
    case WAIT_TIMEOUT: return woTimeout;
    // WAIT_FAILED and any other result map to woError.
    default: return woError;
    }
}

TUclMutex::TUclMutex(SECURITY_ATTRIBUTES* SecurityAttributes, bool InitialOwner, const std::string& Name)
{
    FName = Name;
    FHandle = CreateMutexA(SecurityAttributes, InitialOwner, Name.empty() ? nullptr : Name.c_str());
    if (!FHandle)
        throw EUclMutexError(SMutexCreateFailed, LastWin32Error());
    // Read right after a successful create: when a named mutex already existed, the call opens it
    // and sets ERROR_ALREADY_EXISTS.
    FExisted = GetLastError() == ERROR_ALREADY_EXISTS;
}

bool TUclMutex::Release()
{
    return ReleaseMutex(FHandle) != FALSE;
}
