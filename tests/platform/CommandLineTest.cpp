// Command-line arguments as ParamStr reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace {
struct TSplitCase {
    const char* Name;
    const char* Line;
    std::vector<std::string> Arguments;
};

class CommandLineSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(CommandLineSplit, FindsTheArguments)
{
    // SplitCommandLine separates arguments at runs of blanks and tabs. A quote switches quoting on
    // or off and is dropped, and blanks inside quotes stay in the argument. Backslashes are kept
    // as written. For example, prog a"b c"d gives prog and ab cd.
    EXPECT_EQ(SplitCommandLine(GetParam().Line), GetParam().Arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineSplit,
    testing::Values(
        TSplitCase{"ProgramOnly", "TarnBrowser.exe", {"TarnBrowser.exe"}},
        TSplitCase{"Switches", "TarnBrowser.exe /TEST /debug", {"TarnBrowser.exe", "/TEST", "/debug"}},
        TSplitCase{"RunsOfBlanksAndTabs", "  prog \t a\t\tb   ", {"prog", "a", "b"}},
        TSplitCase{"QuotedProgramPath", "\"C:\\Program Files\\Tarn\\Tarn.exe\" /TEST",
                   {"C:\\Program Files\\Tarn\\Tarn.exe", "/TEST"}},
        TSplitCase{"QuotesInsideAnArgument", "prog a\"b c\"d", {"prog", "ab cd"}},
        TSplitCase{"EmptyQuotedArgumentCounts", "prog \"\" /TEST", {"prog", "", "/TEST"}},
        TSplitCase{"UnclosedQuoteRunsToTheEnd", "prog \"a b", {"prog", "a b"}},
        TSplitCase{"BackslashesStayAsTheyAre", "prog a\\\\b\\", {"prog", "a\\\\b\\"}},
        TSplitCase{"Empty", "", {}},
        TSplitCase{"BlanksOnly", " \t ", {}}),
    [](const testing::TestParamInfo<TSplitCase>& Info) { return Info.param.Name; });
}

TEST(CommandLine, ParamStrZeroIsTheProgramPath)
{
    std::string Path = ParamStr(0);
    // 19 is the length of \platform_tests.exe: one backslash, fourteen letters and underscore, and
    // ".exe".
    ASSERT_GE(Path.size(), 19u);
    EXPECT_EQ(Path.substr(Path.size() - 19), "\\platform_tests.exe");
}

TEST(CommandLine, IndexesBeyondTheArgumentsAnswerEmptyText)
{
    EXPECT_EQ(ParamStr(-1), "");
    EXPECT_EQ(ParamStr(ParamCount() + 1), "");
    // ParamCount counts only the arguments after the program path, so the full split has one entry
    // more.
    EXPECT_EQ(static_cast<int>(SplitCommandLine(GetCommandLineA()).size()), ParamCount() + 1);
}
