/*
 * Checks the string helpers that split and rebuild backslash-separated paths, and the two
 * existence checks against the real file system. The table pins the split rules: Path keeps the
 * final separator, and Dir drops it except after a bare root. The extension is taken only from the
 * name part. The disk test builds its own temporary folder, checks files against folders both
 * ways, and removes the folder again.
 */
#include "platform/core/FilePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

TEST(FilePaths, ExtractPartsTable)
{
    struct TCase {
        std::string FileName, Path, Name, Ext, Dir;
    };
    // In 'dir.v2\\file' the only dot lies in the folder, so Ext is empty. 'C:\\name.ext' and
    // '\\file' keep the separator in Dir, since dropping it would leave a drive or nothing in
    // place of the root. 'C:name.txt' splits right after the colon.
    const std::vector<TCase> Cases = {
        {"C:\\dir\\name.ext", "C:\\dir\\", "name.ext", ".ext", "C:\\dir"},
        {"C:\\name.ext", "C:\\", "name.ext", ".ext", "C:\\"},
        {"name", "", "name", "", ""},
        {"C:name.txt", "C:", "name.txt", ".txt", "C:"},
        {"\\\\server\\share\\a.b.c", "\\\\server\\share\\", "a.b.c", ".c", "\\\\server\\share"},
        {"dir.v2\\file", "dir.v2\\", "file", "", "dir.v2"},
        {"\\file", "\\", "file", "", "\\"},
        {"C:\\dir\\", "C:\\dir\\", "", "", "C:\\dir"},
        {"TarnBoxes.def", "", "TarnBoxes.def", ".def", ""},
        {"", "", "", "", ""},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(ExtractFilePath(C.FileName), C.Path) << C.FileName;
        EXPECT_EQ(ExtractFileName(C.FileName), C.Name) << C.FileName;
        EXPECT_EQ(ExtractFileExt(C.FileName), C.Ext) << C.FileName;
        EXPECT_EQ(ExtractFileDir(C.FileName), C.Dir) << C.FileName;
    }
}

TEST(FilePaths, ChangeExtensionAndTrailingBackslash)
{
    EXPECT_EQ(ChangeFileExt("a\\b.txt", ".def"), "a\\b.def");
    // The name has no extension, so the new one is appended even though the folder holds a dot; an
    // empty new extension only strips the old one.
    EXPECT_EQ(ChangeFileExt("a.b\\c", ".def"), "a.b\\c.def");
    EXPECT_EQ(ChangeFileExt("x.txt", ""), "x");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\dir"), "C:\\dir\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\dir\\"), "C:\\dir\\");
    // Even an empty path gets the separator, which gives a bare root.
    EXPECT_EQ(IncludeTrailingBackslash(""), "\\");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\dir\\"), "C:\\dir");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\dir"), "C:\\dir");
}

TEST(FilePaths, FilesAndDirectoriesExist)
{
    namespace fs = std::filesystem;
    const fs::path Dir = fs::temp_directory_path() / "tarn_file_paths_test";
    // Clearing whatever an earlier run left behind keeps the checks from seeing stale files.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    std::ofstream(Dir / "plain.txt") << "x";
    // A name outside ASCII: the ANSI text "caf\xE9" names the file café.
    std::ofstream(Dir / fs::path(u8"caf\u00E9.txt")) << "x";

    const std::string Base = Dir.string();
    EXPECT_TRUE(DirectoryExists(Base));
    EXPECT_FALSE(FileExists(Base));
    // Paths are joined with a backslash, so both checks must accept that separator on the host's
    // paths.
    EXPECT_TRUE(FileExists(Base + "\\plain.txt"));
    EXPECT_FALSE(DirectoryExists(Base + "\\plain.txt"));
    // The ANSI name must be converted before it reaches the file system, or this lookup would miss
    // the file written above.
    EXPECT_TRUE(FileExists(Base + "\\caf\xE9.txt"));
    EXPECT_FALSE(FileExists(Base + "\\missing.txt"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DirectoryExists(""));
    fs::remove_all(Dir);
}
