// Entry point of every test program.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// An unhandled fault must end the test program with a message, never start a debugger.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* info)
{
    std::fprintf(stderr, "fatal: unhandled exception %08lx at %p\n",
                 info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    ExitProcess(3);
}

// Every test starts with no dialog answers queued and no calls recorded, and fails when
// it leaves an answer unused. Test-end events run in reverse order of the listeners, so
// this failure is counted before the result is printed.
// The first window of a fresh Wine session waits for Wine's desktop; on a heavily loaded
// machine that wait can run out and the window is refused without an error code. The
// desktop is there a moment later, so the application's window is asked for again.
void CreateApplicationWithRetries()
{
    for (int Attempt = 1;; ++Attempt) {
        try {
            CreateApplication();
            return;
        } catch (const EOSError& E) {
            if (Attempt == 5)
                throw;
            std::fprintf(stderr, "the application window was refused (%s); asking again\n", E.what());
            Sleep(2000);
        }
    }
}

class TDialogCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ScriptedDialogs().Reset(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (size_t Left = ScriptedDialogs().PendingAnswers())
            ADD_FAILURE() << Left << " queued dialog answer(s) were not used";
    }
};
}
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportFault);
#endif
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    // Tests run as the program does, with the global application, and never show a box.
    SetDialogService(&ScriptedDialogs());
    CreateApplicationWithRetries();
    testing::UnitTest::GetInstance()->listeners().Append(new TDialogCheck);
    int Result = RUN_ALL_TESTS();
    DestroyApplication();
    return Result;
#else
    return RUN_ALL_TESTS();
#endif
}
