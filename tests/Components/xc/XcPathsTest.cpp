/*
 * Checks that each path prefix names the Windows, system or program directory, with a trailing
 * backslash when asked and without one otherwise. The fixed prefix names no directory, and the
 * direct directory getters agree with the Windows API.
 */
#include "Components/xc/XcPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(XcPaths, PrefixesNameTheirDirectoriesWithOrWithoutTheSlash)
{
    char Windows[MAX_PATH], System[MAX_PATH], Program[MAX_PATH];
    GetWindowsDirectoryA(Windows, MAX_PATH);
    GetSystemDirectoryA(System, MAX_PATH);
    GetModuleFileNameA(nullptr, Program, MAX_PATH);
    std::string ProgramDir = Program;
    // ProgramDir is cut after the last backslash and so keeps it; the table entry drops that
    // backslash to match the other directories.
    ProgramDir.erase(ProgramDir.rfind('\\') + 1);

    const struct {
        TXcPathPrefix Prefix;
        std::string Dir;
    } Cases[] = {
        {ppWindows, Windows},
        {ppSystem, System},
        {ppProgram, ProgramDir.substr(0, ProgramDir.size() - 1)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Dir);
        EXPECT_EQ(GetPrefixPath(C.Prefix, true), C.Dir + "\\");
        EXPECT_EQ(GetPrefixPath(C.Prefix, false), C.Dir);
    }
    EXPECT_EQ(GetPrefixPath(ppFixed, true), "");
    EXPECT_EQ(GetPrefixPath(ppFixed, false), "");
    EXPECT_EQ(GetProgramDir(), ProgramDir);
    EXPECT_EQ(GetWindowsDir(), Windows);
    EXPECT_EQ(GetSystemDir(), System);
}

}  // namespace
