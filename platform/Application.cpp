/*
 * Holds the process-wide application object: a hidden utility window titled after the executable,
 * the message loop, idle work and the last stop for exceptions. Run takes messages one at a time
 * until a WM_QUIT, posted by Terminate, comes off the queue; an empty queue runs the idle hooks
 * and thread synchronization, then sleeps in WaitMessage. Messages to the utility window pass the
 * main-window hooks first. CreateApplication must run before any use of Application, and
 * DestroyApplication clears the synchronize window before freeing it.
 */
#include "platform/Application.h"

#include <algorithm>

#include "platform/CommandLine.h"
#include "platform/LocaleSettings.h"
#include "platform/Thread.h"
#include "platform/UtilWindow.h"

TApplication* Application = nullptr;

namespace {
std::string BaseNameWithoutExtension(const std::string& Path)
{
    // The name starts after the last backslash, slash or colon and ends before its last dot:
    // "C:\tools\kel.box.exe" gives "kel.box", and "tool" stays "tool".
    size_t Start = Path.find_last_of("\\/:");
    std::string Name = Start == std::string::npos ? Path : Path.substr(Start + 1);
    size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    FTitle = BaseNameWithoutExtension(ExeName());
    FHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    SetWindowTextA(FHandle, FTitle.c_str());
}

TApplication::~TApplication()
{
    // Owned components go first, while the window they may talk to still exists.
    DestroyComponents();
    DeallocateHWnd(FHandle);
}

void TApplication::SetTitle(const std::string& Value)
{
    FTitle = Value;
    SetWindowTextA(FHandle, FTitle.c_str());
}

std::string TApplication::ExeName() const
{
    return ParamStr(0);
}

void TApplication::Run()
{
    Fire(RunHook);
    do {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    } while (!FTerminated);
}

void TApplication::ProcessMessages()
{
    MSG Msg;
    while (ProcessMessage(Msg)) {
    }
}

void TApplication::HandleMessage()
{
    MSG Msg;
    if (!ProcessMessage(Msg))
        Idle();
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    // WM_QUIT is swallowed here, not dispatched; the call still returns true, so ProcessMessages
    // keeps draining the queue after it.
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    bool Handled = false;
    Fire(OnMessage, Msg, Handled);
    // OnMessage handlers go first; PreTranslateHook and the dispatch run only while nothing has
    // claimed the message.
    if (!Handled && PreTranslateHook)
        Handled = PreTranslateHook(Msg);
    if (!Handled) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
    return true;
}

void TApplication::Idle()
{
    bool Done = true;
    try {
        Fire(IdleHook);
        Fire(OnIdle, this, Done);
    } catch (...) {
        HandleException(this);
    }
    // Synchronize work that ran means more may be waiting, so this pass does not block in
    // WaitMessage.
    if (IsMainThread() && CheckSynchronize())
        Done = false;
    if (Done)
        WaitMessage();
}

void TApplication::HandleException(TObject* Sender)
{
    std::exception_ptr Current = std::current_exception();
    // This only does anything inside a catch block; called elsewhere it returns at once. EAbort is
    // dropped without any message.
    if (!Current)
        return;
    try {
        std::rethrow_exception(Current);
    } catch (const EAbort&) {
    } catch (const std::exception& E) {
        if (!TryFire(OnException, Sender, E))
            ShowException(E);
    } catch (...) {
        const Exception Unknown("Unknown exception");
        if (!TryFire(OnException, Sender, Unknown))
            ShowException(Unknown);
    }
}

void TApplication::ShowException(const std::exception& E)
{
    std::string Text = E.what();
    // A full stop is added after a last character above '.', such as a letter or digit: "Disk
    // full" becomes "Disk full.", while "Done." or "Failed!" stay as they are. The cast keeps
    // bytes above 127 from counting as negative.
    if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.')
        Text += '.';
    MessageBox(Text, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags)
{
    return DialogService().MessageBox(Text, Caption, Flags);
}

bool TApplication::HelpContext(int Context)
{
    if (FHelpFile.empty() || Context == 0)
        return false;
    return DialogService().ShowHelp(FHandle, FHelpFile, Context);
}

int TApplication::HookMainWindow(TWindowHook Hook)
{
    // Cookies count up from 1 and are never reused, so unhooking a stale cookie removes nothing.
    FWindowHooks.emplace_back(++FLastHookCookie, std::move(Hook));
    return FLastHookCookie;
}

void TApplication::UnhookMainWindow(int Cookie)
{
    std::erase_if(FWindowHooks, [Cookie](const auto& Entry) { return Entry.first == Cookie; });
}

void TApplication::WndProc(TMessage& Message)
{
    // A hook may unhook itself or others, so the pass runs over a copy.
    const auto Hooks = FWindowHooks;
    for (const auto& Entry : Hooks)
        if (Entry.second(Message))
            return;
    // WM_NULL reaches the synchronize queue only when no hook claimed it first.
    if (Message.Msg == WM_NULL) {
        CheckSynchronize();
        return;
    }
    DefaultUtilWindowProc(FHandle, Message);
}

void CreateApplication()
{
    // Shown numbers and dates follow the user's conventions from the start.
    LoadLocaleFormatSettings();
    Application = New<TApplication>(nullptr);
    SetSynchronizeWindow(Application->Handle());
}

void DestroyApplication()
{
    SetSynchronizeWindow(nullptr);
    FreeAndNil(Application);
}
