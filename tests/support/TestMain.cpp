// Entry point of every test program.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ScreenFonts.h"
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

// Exit code of a test program whose Wine session could not give it a window:
// tools/wine-exec then runs it again in a fresh session.
constexpr int SessionUnusable = 75;

// The first window of a fresh Wine session needs Wine's desktop. On a heavily loaded
// machine a session can fail to provide it, and then every window is refused without an
// error code; that says nothing about the code under test.
bool CreateApplicationInSession()
{
    try {
        CreateApplication();
        return true;
    } catch (const EOSError& E) {
        std::fprintf(stderr, "the Wine session refused the application's window (%s)\n", E.what());
        return false;
    }
}

// Every test starts with no dialog answers queued and no calls recorded, and fails when
// it leaves an answer unused. Test-end events run in reverse order of the listeners, so
// this failure is counted before the result is printed.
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
    if (!CreateApplicationInSession())
        return SessionUnusable;
    testing::UnitTest::GetInstance()->listeners().Append(new TDialogCheck);
    testing::AddGlobalTestEnvironment(new TScreenFontCheck);
    int Result = RUN_ALL_TESTS();
    DestroyApplication();
    return Result;
#else
    return RUN_ALL_TESTS();
#endif
}
