// The one way the system talks to the user outside its own windows: message boxes,
// beeps, help and shell calls. The default service calls the platform; tests install a scripted
// one so that no test ever waits in a real modal loop.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

// The platform headers map these two names to their ANSI or wide functions; here they
// name the service's operations, the same in every translation unit. Both headers are
// included above so that a later include cannot bring the mappings back.
#undef MessageBox
#undef ShellExecute

class TObject;

class TDialogService {
public:
    virtual ~TDialogService() = default;

    // Flags are the platform's MB_ flags; answers the id of the pressed button (IDOK,
    // IDYES, ...), 0 when no box could be shown.
    virtual int MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) = 0;
    // Type is a sound of MessageBeep: MB_OK, MB_ICONHAND, MB_ICONASTERISK, ... or
    // 0xFFFFFFFF for the simple beep.
    virtual void Beep(uint32_t Type) = 0;
    // Asks the shell to perform Operation ("open", or empty for the default verb) on File;
    // answers the shell's result, above 32 on success.
    virtual intptr_t ShellExecute(HWND Parent, const std::string& Operation, const std::string& File,
                                  const std::string& Parameters, const std::string& Directory, int ShowCmd) = 0;
    // Shows the topic Context of the help file HelpFile; false when no help could be shown.
    virtual bool ShowHelp(HWND Parent, const std::string& HelpFile, int Context) = 0;
    // Runs a modal form (Form is the TCustomForm, shown). RunModalLoop runs the form's own
    // modal loop and answers its modal result; the platform's service just calls it.
    virtual int ShowModal(TObject* /*Form*/, const std::function<int()>& RunModalLoop) { return RunModalLoop(); }
};

TDialogService& DialogService();
// Installs Service (not owned) for every later call; nullptr restores the platform's.
void SetDialogService(TDialogService* Service);
