/*
 * Turns the calling thread's last platform error into an EOSError that carries the system's text.
 * It also gives the critical section and the event their platform objects for as long as they
 * live. An event's wait goes through WaitForServing, so a wait can serve main-thread calls and
 * sent messages before it returns.
 */
#include "platform/SyncObjects.h"

#include "platform/Thread.h"

std::string SystemErrorText(unsigned long Code)
{
    char* Buffer = nullptr;
    DWORD Length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, Code, 0, reinterpret_cast<char*>(&Buffer), 0, nullptr);
    std::string Text(Buffer ? Buffer : "", Length);
    LocalFree(Buffer);
    // This strips the blanks and control characters that end the system text. A code with no text
    // gives a null Buffer and a Length of 0, so the result is an empty string.
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.pop_back();
    return Text;
}

void RaiseLastOSError()
{
    DWORD Code = GetLastError();
    std::string Message = "System Error.  Code: " + std::to_string(Code) + ".";
    std::string Text = SystemErrorText(Code);
    if (!Text.empty())
        Message += "\r\n" + Text;
    throw EOSError(Message, Code);
}

TCriticalSection::TCriticalSection()
{
    InitializeCriticalSection(&FSection);
}

TCriticalSection::~TCriticalSection()
{
    DeleteCriticalSection(&FSection);
}

TEvent::TEvent(bool ManualReset, bool InitialState, const std::string& Name)
{
    FHandle = CreateEventA(nullptr, ManualReset, InitialState, Name.empty() ? nullptr : Name.c_str());
    if (!FHandle)
        RaiseLastOSError();
}

TEvent::~TEvent()
{
    CloseHandle(FHandle);
}

void TEvent::SetEvent()
{
    ::SetEvent(FHandle);
}

void TEvent::ResetEvent()
{
    ::ResetEvent(FHandle);
}

TWaitResult TEvent::WaitFor(uint32_t Timeout)
{
    return WaitForServing(FHandle, Timeout);
}
