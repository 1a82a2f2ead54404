/*
 * Supplies the dialog service that DialogService() returns. By default it is a platform
 * implementation that passes each operation to the matching system call. SetDialogService can
 * point the slot at another service.
 */
#include "platform/DialogService.h"

#include "platform/ServiceSlot.h"

namespace {
class TSystemDialogService : public TDialogService {
public:
    int MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) override
    {
        // The box is owned by the calling thread's active window, so it is modal to that window.
        return MessageBoxA(GetActiveWindow(), Text.c_str(), Caption.c_str(), Flags);
    }

    void Beep(uint32_t Type) override { MessageBeep(Type); }

    intptr_t ShellExecute(HWND Parent, const std::string& Operation, const std::string& File,
                          const std::string& Parameters, const std::string& Directory, int ShowCmd) override
    {
        // Empty Operation, Parameters and Directory strings are passed as null so the shell uses
        // its own defaults; File is always passed as given.
        auto Text = [](const std::string& S) { return S.empty() ? nullptr : S.c_str(); };
        return reinterpret_cast<intptr_t>(ShellExecuteA(Parent, Text(Operation), File.c_str(), Text(Parameters),
                                                        Text(Directory), ShowCmd));
    }

    bool ShowHelp(HWND Parent, const std::string& HelpFile, int Context) override
    {
        return WinHelpA(Parent, HelpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(Context)) != FALSE;
    }
};

TServiceSlot<TDialogService, TSystemDialogService> Dialogs;
}

TDialogService& DialogService()
{
    return Dialogs.Get();
}

void SetDialogService(TDialogService* Service)
{
    Dialogs.Set(Service);
}
