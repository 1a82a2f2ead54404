// The dialog service of the tests. The test main installs one instance for every test
// and clears it before each. A test queues the answers of the message boxes, shell calls
// and modal forms it expects; every call is recorded; a call with no answer queued fails
// the test, and so does an answer left unused at its end. Beeps and help need no answer
// and are only recorded (help answers that it was shown).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DialogService.h"

enum TDialogKind : uint8_t { dkMessageBox, dkBeep, dkShellExecute, dkShowModal, dkHelp };

struct TDialogCall {
    TDialogKind Kind = dkMessageBox;
    std::string Text;      // message box: the text; shell and help: the file
    std::string Caption;   // message box: the caption; shell: the operation; modal form: its class
    uint32_t Flags = 0;    // message box: the MB_ flags; beep: the sound; shell: the show command; help: the context
    std::string Parameters;
    std::string Directory;
    HWND Parent = nullptr;
};

class TScriptedDialogs : public TDialogService {
public:
    void AnswerMessageBox(int Answer);
    void AnswerShellExecute(intptr_t Result);
    // The answer to a modal form: the callback sees the form (shown) and may change it,
    // then answers the modal result. A form whose close check refuses asks again.
    void AnswerShowModal(std::function<int(TObject* Form)> Answer);
    void AnswerShowModal(int ModalResult);

    std::vector<TDialogCall> Calls() const;
    size_t PendingAnswers() const;
    // Forgets the calls and the answers.
    void Reset();

    int MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) override;
    void Beep(uint32_t Type) override;
    intptr_t ShellExecute(HWND Parent, const std::string& Operation, const std::string& File,
                          const std::string& Parameters, const std::string& Directory, int ShowCmd) override;
    int ShowModal(TObject* Form, const std::function<int()>& RunModalLoop) override;
    bool ShowHelp(HWND Parent, const std::string& HelpFile, int Context) override;

private:
    mutable std::mutex FLock;
    std::deque<int> FBoxAnswers;
    std::deque<intptr_t> FShellAnswers;
    std::deque<std::function<int(TObject*)>> FModalAnswers;
    std::vector<TDialogCall> FCalls;
};

// The instance the test main installs.
TScriptedDialogs& ScriptedDialogs();
