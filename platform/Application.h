// TApplication: the program's message loop, its hidden window and its handler of
// exceptions that no code caught. The global Application is created once at start-up.
//
// This is the non-visual half. The visual half (forms, main form, hints, dialog keys)
// plugs in through the hooks below rather than through its own loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/DialogService.h"

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
// Sees a message of the application's window first; answers true to keep it from the
// window's own handling.
using TWindowHook = std::function<bool(TMessage& Message)>;

class TApplication : public TComponent {
    TARN_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // The hidden application window; WM_NULL sent or posted to it runs the calls that
    // other threads synchronise with the main thread.
    HWND Handle() const { return FHandle; }
    // Starts as the program file's name without directory and extension.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    std::string ExeName() const;

    // Runs the message loop until the quit message arrives. An exception that reaches
    // the loop goes to HandleException and the loop goes on.
    void Run();
    // Handles every message waiting, then returns.
    void ProcessMessages();
    // Handles one message; with none waiting, runs the idle handling and then, when that
    // is done, sleeps until the next message.
    void HandleMessage();
    // Ends the loop: posts the quit message; Terminated turns true once it is taken.
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Call inside a catch block: EAbort is silent; any other exception goes to OnException
    // when assigned, else to ShowException.
    void HandleException(TObject* Sender);
    // A box with the exception's message (a final period added unless it ends in
    // punctuation), captioned with the title, with the stop icon.
    void ShowException(const std::exception& E);
    int MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags);

    // Answers a cookie for UnhookMainWindow.
    int HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(int Cookie);

    TExceptionEvent OnException;
    // Done starts true; a handler that sets it false is called again before the loop
    // sleeps.
    TIdleEvent OnIdle;
    // Sees each message taken from the queue first; Handled keeps it from dispatching.
    TMessageEvent OnMessage;

    // Seams of the visual half, each called on the main thread.
    // After OnMessage, for a message not yet handled; answers true when it handled it.
    std::function<bool(MSG& Msg)> PreTranslateHook;
    // At the start of each idle pass, before OnIdle.
    std::function<void()> IdleHook;
    // Once at the start of Run, before the loop (the main form is shown there).
    std::function<void()> RunHook;

private:
    bool ProcessMessage(MSG& Msg);
    void Idle();
    void WndProc(TMessage& Message);

    HWND FHandle = nullptr;
    std::string FTitle;
    bool FTerminated = false;
    std::vector<std::pair<int, TWindowHook>> FWindowHooks;
    int FLastHookCookie = 0;
};

extern TApplication* Application;

// Creates the global application and makes its window the one that wakes the main
// thread for synchronised calls; called once at start-up, on the main thread.
void CreateApplication();
// Frees the global application and everything it owns.
void DestroyApplication();
