/*
 * Stands in for the program's dialog service. Each kind that needs an answer draws from its own
 * first-in, first-out queue, which the Answer methods fill, and every call is added to one shared
 * record before its answer is looked up. One mutex guards the queues and the record, so answers
 * may be queued and calls made from different threads. A call that finds its queue empty adds a
 * non-fatal failure and answers 0, and the test goes on.
 */
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include "platform/core/ObjectModel.h"

void TScriptedDialogs::AnswerMessageBox(int Answer)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FBoxAnswers.push_back(Answer);
}

void TScriptedDialogs::AnswerShellExecute(intptr_t Result)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FShellAnswers.push_back(Result);
}

void TScriptedDialogs::AnswerShowModal(std::function<int(TObject* Form)> Answer)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FModalAnswers.push_back(std::move(Answer));
}

void TScriptedDialogs::AnswerShowModal(int ModalResult)
{
    // The fixed result becomes a callback that ignores the form, so both overloads share one queue
    // and keep their order.
    AnswerShowModal([ModalResult](TObject*) { return ModalResult; });
}

std::vector<TDialogCall> TScriptedDialogs::Calls() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FCalls;
}

size_t TScriptedDialogs::PendingAnswers() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    // Counts the answers not yet drawn, over all three kinds: two boxes and one shell answer
    // queued, then one box shown, leaves 2.
    return FBoxAnswers.size() + FShellAnswers.size() + FModalAnswers.size();
}

void TScriptedDialogs::Reset()
{
    std::lock_guard<std::mutex> Guard(FLock);
    FBoxAnswers.clear();
    FShellAnswers.clear();
    FModalAnswers.clear();
    FCalls.clear();
}

int TScriptedDialogs::MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags)
{
    std::lock_guard<std::mutex> Guard(FLock);
    // The call is recorded before the queue is checked, so an unexpected box still shows in Calls.
    FCalls.push_back({dkMessageBox, Text, Caption, Flags, {}, {}, nullptr});
    if (FBoxAnswers.empty()) {
        ADD_FAILURE() << "Unexpected message box \"" << Caption << "\": " << Text
                      << " (no answer was queued with AnswerMessageBox)";
        return 0;
    }
    int Answer = FBoxAnswers.front();
    FBoxAnswers.pop_front();
    return Answer;
}

void TScriptedDialogs::Beep(uint32_t Type)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FCalls.push_back({dkBeep, {}, {}, Type, {}, {}, nullptr});
}

bool TScriptedDialogs::ShowHelp(HWND Parent, const std::string& HelpFile, int Context)
{
    std::lock_guard<std::mutex> Guard(FLock);
    // The help context is kept in Flags, and a negative context wraps to a large unsigned value.
    FCalls.push_back({dkHelp, HelpFile, {}, static_cast<uint32_t>(Context), {}, {}, Parent});
    return true;
}

intptr_t TScriptedDialogs::ShellExecute(HWND Parent, const std::string& Operation, const std::string& File,
                                        const std::string& Parameters, const std::string& Directory, int ShowCmd)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FCalls.push_back({dkShellExecute, File, Operation, static_cast<uint32_t>(ShowCmd), Parameters, Directory, Parent});
    if (FShellAnswers.empty()) {
        ADD_FAILURE() << "Unexpected shell call \"" << Operation << "\" on " << File
                      << " (no answer was queued with AnswerShellExecute)";
        return 0;
    }
    intptr_t Answer = FShellAnswers.front();
    FShellAnswers.pop_front();
    return Answer;
}

// RunModalLoop is never run: the queued callback alone gives the modal result.
int TScriptedDialogs::ShowModal(TObject* Form, const std::function<int()>&)
{
    std::function<int(TObject*)> Answer;
    {
        std::lock_guard<std::mutex> Guard(FLock);
        std::string Class = Form ? Form->ClassName() : std::string();
        // A null form is recorded with an empty class name.
        FCalls.push_back({dkShowModal, {}, Class, 0, {}, {}, nullptr});
        if (FModalAnswers.empty()) {
            ADD_FAILURE() << "Unexpected modal form " << Class << " (no answer was queued with AnswerShowModal)";
            return 0;
        }
        Answer = std::move(FModalAnswers.front());
        FModalAnswers.pop_front();
    }
    // The answer may show boxes of its own, so it runs outside the lock.
    return Answer(Form);
}

TScriptedDialogs& ScriptedDialogs()
{
    // Built on the first call and shared by every later one.
    static TScriptedDialogs Instance;
    return Instance;
}
