/*
 * Checks two start-up helpers. HasSwitch looks for a command-line switch in a list of arguments or
 * in the program's own arguments. ReadVersionInfo fills AppInfoRec from a file's version resource
 * and may set the application title from the product name. The version tests read fixture DLLs
 * that sit next to the test program. TTitleKeeper saves the title and sets "Untouched", so each
 * test can tell whether the title was written, and it leaves the title as it found it.
 */
#include "tarnobject/AppInfo.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/core/FilePaths.h"

namespace {
std::string Fixture(const std::string& Name)
{
    // Fixtures are looked up in the directory of the running test program, taken from ParamStr(0).
    return ExtractFilePath(ParamStr(0)) + Name;
}

// Keeps the application's title as the test found it.
class TTitleKeeper {
public:
    // The marker title shows whether ReadVersionInfo wrote a title; the destructor puts back the
    // one saved here.
    TTitleKeeper() : FTitle(Application->Title()) { Application->SetTitle("Untouched"); }
    ~TTitleKeeper() { Application->SetTitle(FTitle); }

private:
    std::string FTitle;
};
}

TEST(HasSwitch, MatchesAnArgumentInAnyCaseButNothingElse)
{
    struct Case {
        std::vector<std::string> Arguments;
        bool Expected;
    };
    // Only a whole argument equal to the switch, ignoring case, matches; a different prefix
    // character, a longer word or extra text after a space does not.
    const Case Cases[] = {
        {{"/test"}, true},   {{"/TEST"}, true},    {{"x", "/Test"}, true}, {{"-test"}, false},
        {{"/TESTS"}, false}, {{"/TEST x"}, false}, {{}, false},            {{"/DEBUG"}, false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HasSwitch("/TEST", C.Arguments), C.Expected) << (C.Arguments.empty() ? "" : C.Arguments[0]);
}

TEST(HasSwitch, ALowerCaseSwitchNeverMatches)
{
    // The switch itself must be given in upper case, because only the argument's case is folded.
    EXPECT_FALSE(HasSwitch("/test", {"/test"}));
}

TEST(HasSwitch, TheTestProgramsOwnCommandLineHasNoSuchSwitch)
{
    EXPECT_FALSE(HasSwitch("/NO-SUCH-SWITCH"));
}

TEST(ReadVersionInfo, ReadsTheTableOfTheFirstTranslationAndSetsTheTitle)
{
    TTitleKeeper Keeper;
    ReadVersionInfo(Fixture("TranslatedVersion.dll"));
    EXPECT_EQ(AppInfoRec.ProductVersion, "2.5.1");
    EXPECT_EQ(AppInfoRec.FileVersion, "2.5.1.7");
    EXPECT_EQ(AppInfoRec.BuildType, 'B');
    EXPECT_EQ(AppInfoRec.ProductName, "Version Fixture");
    EXPECT_EQ(GetProductVersion(), "2.5.1");
    EXPECT_EQ(Application->Title(), "Version Fixture");
}

TEST(ReadVersionInfo, WithoutTranslationTheWesternTableIsReadFirst)
{
    TTitleKeeper Keeper;
    ReadVersionInfo(Fixture("UntranslatedVersion.dll"));
    EXPECT_EQ(AppInfoRec.ProductVersion, "3.0");
    EXPECT_EQ(AppInfoRec.FileVersion, "3.0.0.1");
    EXPECT_EQ(AppInfoRec.BuildType, 'R');
    EXPECT_EQ(AppInfoRec.ProductName, "");
    // When no product name is read, the title is left unchanged.
    EXPECT_EQ(Application->Title(), "Untouched");
}

TEST(ReadVersionInfo, WithoutTranslationOrWesternTableTheUnicodeTableIsRead)
{
    TTitleKeeper Keeper;
    ReadVersionInfo(Fixture("CodePageB0Version.dll"));
    EXPECT_EQ(AppInfoRec.ProductVersion, "4.2");
    EXPECT_EQ(AppInfoRec.BuildType, '\0');
    EXPECT_EQ(AppInfoRec.ProductName, "");
    EXPECT_EQ(Application->Title(), "Untouched");
}

TEST(ReadVersionInfo, AFileWithoutVersionResourceLeavesTheRecordEmpty)
{
    // The first read fills the record, so empty fields afterwards show that a missing file clears
    // it rather than keeping old values.
    ReadVersionInfo(Fixture("TranslatedVersion.dll"));
    ReadVersionInfo(Fixture("NoSuchFile.dll"));
    EXPECT_EQ(AppInfoRec.ProductVersion, "");
    EXPECT_EQ(AppInfoRec.FileVersion, "");
    EXPECT_EQ(AppInfoRec.BuildType, '\0');
}

TEST(ReadVersionInfo, TheProgramFileIsReadByDefault)
{
    TTitleKeeper Keeper;
    ReadVersionInfo();
    EXPECT_EQ(AppInfoRec.ProductVersion, "1.2.3");
    EXPECT_EQ(Application->Title(), "Tarn Object Tests");
}
