/*
 * Hidden windows that hand their messages to a stored function. AllocateHWnd creates the window,
 * then stores a heap record holding Method in the window's user data. UtilWindowProc runs Method
 * for each message that finds a record. DeallocateHWnd detaches the record and frees it either at
 * once or when the last running call returns.
 */
#include "platform/UtilWindow.h"

#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/SyncObjects.h"

namespace {
const char UtilWindowClass[] = "TPUtilWindow";

// Held in the window's user data. Depth counts the calls of Method in progress, so that a
// window released from inside its own method frees the record only when they are done.
struct TUtilWindowRecord {
    std::function<void(TMessage&)> Method;
    int Depth = 0;
    bool Released = false;
};

TUtilWindowRecord* RecordOf(HWND Wnd)
{
    return reinterpret_cast<TUtilWindowRecord*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
}

LRESULT CALLBACK UtilWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TUtilWindowRecord* Record = RecordOf(Wnd);
    if (!Record)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // Result starts at 0, and that 0 is what the platform gets when Method raises before setting a
    // result.
    TMessage Message{Msg, WParam, LParam, 0};
    // Suppose Method frees its own window. DeallocateHWnd then sees Depth 1 and only marks the
    // record Released, and the decrement below reaches 0 and deletes it. A message nested inside
    // Method makes Depth 2, so only the outermost call deletes.
    ++Record->Depth;
    CallGuarded([&] { Record->Method(Message); });
    if (--Record->Depth == 0 && Record->Released)
        delete Record;
    return Message.Result;
}

void RegisterUtilWindowClass()
{
    // Registration runs once per process and its outcome is kept, so after a failed registration
    // every call raises.
    static const bool Registered = [] {
        WNDCLASSA Class{};
        Class.lpfnWndProc = UtilWindowProc;
        Class.hInstance = GetModuleHandleA(nullptr);
        Class.lpszClassName = UtilWindowClass;
        return RegisterClassA(&Class) != 0;
    }();
    if (!Registered)
        RaiseLastOSError();
}
}

void HandleGuardedException(TObject* Sender) noexcept
{
    try {
        if (Application) {
            Application->HandleException(Sender);
            return;
        }
        // Rethrows the exception being handled so the catches below can sort it: EAbort is dropped
        // silently, a std::exception gets a message box, and anything else is dropped.
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& E) {
        try {
            DialogService().MessageBox(E.what(), "Error", MB_OK | MB_ICONSTOP);
        } catch (...) {
        }
    } catch (...) {
    }
}

HWND AllocateHWnd(std::function<void(TMessage&)> Method)
{
    RegisterUtilWindowClass();
    HWND Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, UtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!Wnd)
        RaiseLastOSError();
    if (Method)
        SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TUtilWindowRecord{std::move(Method)}));
    return Wnd;
}

void DeallocateHWnd(HWND Wnd)
{
    TUtilWindowRecord* Record = RecordOf(Wnd);
    // The user data is cleared before the window is destroyed, so no message sent during
    // destruction reaches Method.
    SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
    DestroyWindow(Wnd);
    if (!Record)
        return;
    if (Record->Depth > 0)
        Record->Released = true;
    else
        delete Record;
}

void DefaultUtilWindowProc(HWND Wnd, TMessage& Message)
{
    Message.Result = DefWindowProcA(Wnd, Message.Msg, Message.WParam, Message.LParam);
}
