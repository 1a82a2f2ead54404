// TApplication: the program's message loop, its hidden window and its handler of
// exceptions that no code caught. The global Application is created once at start-up.
//
// The non-visual half is defined in Application.cpp. The visual half (main form, modal
// forms, hints, the control under the mouse, dialog keys) is defined in ApplicationUi.cpp
// of the ui library and plugs into the loop through the hooks below, which it installs
// when the first form is made.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ControlMessages.h"
#include "platform/DialogService.h"
#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"
#include "platform/core/Types.h"

class TControl;
class TCustomForm;
class THintWindow;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
// Sees a message of the application's window first; answers true to keep it from the
// window's own handling.
using TWindowHook = std::function<bool(TMessage& Message)>;
// Sees a hint before it shows; CanShow false keeps it hidden.
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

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

    // The program's help file; empty (the start) for none.
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& Value) { FHelpFile = Value; }
    // Shows the help topic of a help context; false without a help file, for context 0
    // or when the help could not be shown.
    bool HelpContext(int Context);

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

    // ---- The visual half ----

    // The first form made with CreateForm; Run shows it, and closing it ends Run.
    TCustomForm* MainForm() const { return FMainForm; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }
    // Makes a form or data module owned by the application (the built instance goes to
    // Reference); the first form becomes the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        Reference = New<T>(this);
        FormCreated(Reference);
    }
    // Installs the hooks of the visual half (once); forms call it when they are made.
    void EnsureVisualHooks();

    // Modal forms running now.
    int ModalLevel() const { return FModalLevel; }
    void ModalStarted();
    void ModalFinished();
    // A dialog window of the platform (not a form) whose keys the dialog manager handles.
    HWND DialogHandle() const { return FDialogHandle; }
    void SetDialogHandle(HWND Value) { FDialogHandle = Value; }
    // A window of this thread is the active one.
    bool Active() const;
    TIcon* Icon();
    void Minimize();
    void Restore();

    // Hints: after HintPause ms over a control with ShowHint its short hint shows, for
    // HintHidePause ms; moving on to another control while one shows takes HintShortPause.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor Value) { FHintColor = Value; }
    int HintPause() const { return FHintPause; }
    void SetHintPause(int Value) { FHintPause = Value; }
    int HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int Value) { FHintShortPause = Value; }
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    THintWindow* HintWindow() const { return FHintWindow; }
    // Asks the control under a screen point for its hint (CM_HINTSHOW) and shows it.
    void ActivateHint(TPoint CursorPos);
    void HideHint();
    void CancelHint();
    // The long hint of the control the application last showed help for.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    // A control's mouse move: the hint follows the pointer from control to control.
    void HintMouseMessage(TControl* Control, TMessage& Message);
    // A control goes away; the application forgets it.
    void ControlDestroyed(TControl* Control);

    TShowHintEvent OnShowHint;
    TNotifyEvent OnHint;

private:
    bool ProcessMessage(MSG& Msg);
    void Idle();
    void WndProc(TMessage& Message);

    HWND FHandle = nullptr;
    std::string FTitle;
    std::string FHelpFile;
    bool FTerminated = false;
    std::vector<std::pair<int, TWindowHook>> FWindowHooks;
    int FLastHookCookie = 0;

    // The visual half.
    void FormCreated(TComponent* Instance);
    void ShowMainFormAtRun();
    bool PreTranslateVisual(MSG& Msg);
    bool IsKeyMsg(MSG& Msg);
    bool IsDlgMsg(MSG& Msg);
    void VisualIdle();
    void StartHintTimer(int Ms, bool ToShow);
    void StopHintTimer();
    bool HintTimerMessage(TMessage& Message);

    bool FVisualHooked = false;
    int FTimerHook = 0;
    TCustomForm* FMainForm = nullptr;
    bool FShowMainForm = true;
    int FModalLevel = 0;
    HWND FDialogHandle = nullptr;
    std::unique_ptr<TIcon, TObjectDeleter> FIcon;
    bool FShowHint = true;
    TColor FHintColor = clInfoBk;
    int FHintPause = 500;
    int FHintShortPause = 50;
    int FHintHidePause = 2500;
    THintWindow* FHintWindow = nullptr;
    TControl* FHintControl = nullptr;
    TRect FHintCursorRect;
    bool FHintActive = false;
    std::string FHint;
    TControl* FMouseControl = nullptr;
};

extern TApplication* Application;

// Fills the format settings from the user's locale, creates the global application and
// makes its window the one that wakes the main thread for synchronised calls; called once
// at start-up, on the main thread.
void CreateApplication();
// Frees the global application and everything it owns.
void DestroyApplication();
