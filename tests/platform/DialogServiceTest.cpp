// The dialog service and the scripted one every test runs with.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/DialogService.h"
#include "tests/support/ScriptedDialogs.h"

TEST(DialogService, TestsRunWithTheScriptedService)
{
    // The tests run with the scripted service installed. Clearing it with nullptr gives some other
    // service, and the scripted one is put back so later tests still run with it.
    EXPECT_EQ(&DialogService(), &ScriptedDialogs());
    SetDialogService(nullptr);
    EXPECT_NE(&DialogService(), &ScriptedDialogs());
    SetDialogService(&ScriptedDialogs());
}

TEST(DialogService, ScriptedAnswersComeInOrderAndEveryCallIsRecorded)
{
    ScriptedDialogs().AnswerMessageBox(IDYES);
    ScriptedDialogs().AnswerMessageBox(IDNO);
    ScriptedDialogs().AnswerShellExecute(42);
    // Two message-box answers and one shell answer are queued. The Beep below takes none of them,
    // so the message boxes get IDYES, then IDNO, and the shell call gets 42.
    EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 3u);
    EXPECT_EQ(DialogService().MessageBox("First", "Confirm", MB_YESNO), IDYES);
    DialogService().Beep(MB_ICONASTERISK);
    EXPECT_EQ(DialogService().MessageBox("Second", "Confirm", MB_YESNO), IDNO);
    EXPECT_EQ(DialogService().ShellExecute(nullptr, "open", "http://example.invalid/", "", "", SW_SHOWNORMAL), 42);
    EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);

    // Every call is recorded in order, the Beep included. A shell call keeps its verb in Caption,
    // its file in Text and its show command in Flags.
    auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 4u);
    EXPECT_EQ(Calls[0].Kind, dkMessageBox);
    EXPECT_EQ(Calls[0].Text, "First");
    EXPECT_EQ(Calls[0].Caption, "Confirm");
    EXPECT_EQ(Calls[1].Kind, dkBeep);
    EXPECT_EQ(Calls[1].Flags, uint32_t(MB_ICONASTERISK));
    EXPECT_EQ(Calls[2].Text, "Second");
    EXPECT_EQ(Calls[3].Kind, dkShellExecute);
    EXPECT_EQ(Calls[3].Caption, "open");
    EXPECT_EQ(Calls[3].Text, "http://example.invalid/");
    EXPECT_EQ(Calls[3].Flags, uint32_t(SW_SHOWNORMAL));
}

TEST(DialogService, AnUnexpectedMessageBoxFailsTheTest)
{
    // EXPECT_NONFATAL_FAILURE passes only if the inner statement reports exactly one nonfatal
    // failure containing this text. The unanswered box itself returns 0.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(DialogService().MessageBox("Some items can not be deleted!", "Error", MB_OK), 0),
                            "Unexpected message box \"Error\": Some items can not be deleted!");
    // The unexpected call is still recorded, and it is the only one in the list.
    EXPECT_EQ(ScriptedDialogs().Calls().size(), 1u);
}

TEST(DialogService, AnUnexpectedShellCallFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(DialogService().ShellExecute(nullptr, "open", "www.example.invalid", "", "", SW_SHOWNORMAL),
                            "Unexpected shell call \"open\" on www.example.invalid");
}
