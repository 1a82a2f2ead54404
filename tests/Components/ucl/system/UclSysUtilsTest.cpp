/*
 * Tests the shared memory blocks, module file name, version resource reading and zero filling.
 * Blocks opened under one name share a single view, whatever the case of the name. Each open must
 * be matched by a close before the mapping goes away. A mapping made outside these functions is
 * opened but not counted as created here. The detected Windows version is set per test by a scoped
 * override, because name rules differ by version.
 */
#include "Components/ucl/system/UclSysUtils.h"

#include <windows.h>

#include <fstream>

#include <gtest/gtest.h>

#include "Components/ucl/UclBase.h"
#include "Components/ucl/system/UclSysInfo.h"

namespace {
std::string BlockName(const char* Stem)
{
    // Appending the process id keeps blocks from test runs in other processes apart.
    return std::string(Stem) + std::to_string(GetCurrentProcessId());
}

// Runs a test with the detected Windows version set to one of its choice.
class OsVersionOverride {
public:
    // The constructor saves the detected version and the destructor puts it back, so a failing
    // test cannot leave the override in place.
    explicit OsVersionOverride(TOsVersion Version) : FSaved(UclSysInfo.Version) { UclSysInfo.Version = Version; }
    ~OsVersionOverride() { UclSysInfo.Version = FSaved; }

private:
    TOsVersion FSaved;
};
}

TEST(OpenSharedBlock, SecondOpenSharesTheBlockUntilClosedTwice)
{
    OsVersionOverride Version(osWin7);
    void* First = nullptr;
    void* Second = nullptr;
    EXPECT_EQ(OpenSharedBlock(First, BlockName("TarnTestBlock_"), 8, FILE_MAP_ALL_ACCESS), 0);
    // The upper-case name reaches the same block. The open returns 183, the platform's
    // already-exists code, with the same address as the first open.
    EXPECT_EQ(OpenSharedBlock(Second, BlockName("TARNTESTBLOCK_"), 8, FILE_MAP_ALL_ACCESS), 183);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(Second, First);
    // Only the first open made the mapping, so the shared address counts as created here.
    EXPECT_TRUE(SharedBlockCreatedHere(First));
    static_cast<char*>(First)[0] = 'x';

    void* Address = First;
    // Closing one of two opens clears the caller's pointer but keeps the view and mapping for the
    // other. The 'x' is still readable through Second, and the mapping still opens by name.
    EXPECT_TRUE(CloseSharedBlock(Address));
    EXPECT_EQ(Address, nullptr);
    EXPECT_EQ(static_cast<char*>(Second)[0], 'x');
    HANDLE Still = OpenFileMappingA(FILE_MAP_READ, FALSE, BlockName("TarnTestBlock_").c_str());
    EXPECT_NE(Still, nullptr);
    CloseHandle(Still);

    EXPECT_TRUE(CloseSharedBlock(Second));
    // After the second close the mapping is gone, so opening it by name fails.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, BlockName("TarnTestBlock_").c_str()), nullptr);
}

TEST(OpenSharedBlock, BlockMadeOutsideTheTableIsOpenedButNotCreatedHere)
{
    OsVersionOverride Version(osWin7);
    // The mapping is made with the platform call directly, outside the block functions' own
    // records.
    HANDLE Planted =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, BlockName("TarnTestPlanted_").c_str());
    void* Address = nullptr;
    // The mapping already exists, so the open answers 183 rather than 0.
    EXPECT_EQ(OpenSharedBlock(Address, BlockName("TarnTestPlanted_"), 8, FILE_MAP_ALL_ACCESS), 183);
    EXPECT_FALSE(SharedBlockCreatedHere(Address));
    EXPECT_TRUE(CloseSharedBlock(Address));
    // The planted handle is closed last, so the mapping stays alive throughout the test.
    CloseHandle(Planted);
}

TEST(OpenSharedBlock, NewBlockOfSizeZeroRaises)
{
    OsVersionOverride Version(osWin7);
    void* Address = nullptr;
    try {
        OpenSharedBlock(Address, "TarnTestEmpty", 0, FILE_MAP_ALL_ACCESS);
        FAIL() << "no exception";
    } catch (const ESharedMemError& E) {
        EXPECT_EQ(E.Message(), "The MMF named \"TarnTestEmpty\" cannot be created empty");
    }
    // The failed open leaves the caller's pointer null.
    EXPECT_EQ(Address, nullptr);
}

TEST(OpenSharedBlock, NamesWithBackslashOrEmptyAreRefusedOnNt4AndOlder)
{
    struct Case {
        TOsVersion Version;
        const char* Name;
        bool Refused;
    };
    // A backslash name is refused on NT4, unknown and 95 versions, and an empty name on NT4. On
    // 2000 and 7 the "Local\" prefix is accepted and the open returns 0.
    const Case Cases[] = {
        {osWinNT4, "Local\\TarnTestSlash", true},   {osWinNT4, "", true},
        {osUnknown, "Local\\TarnTestSlash", true},  {osWin95, "Local\\TarnTestSlash", true},
        {osWin2000, "Local\\TarnTestSlash", false}, {osWin7, "Local\\TarnTestSlash", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Version) << " \"" << C.Name << "\"");
        OsVersionOverride Version(C.Version);
        void* Address = nullptr;
        if (C.Refused) {
            try {
                OpenSharedBlock(Address, C.Name, 8, FILE_MAP_ALL_ACCESS);
                ADD_FAILURE() << "no exception";
            } catch (const ESharedMemError& E) {
                EXPECT_EQ(E.Message(), std::string("Invalid MMF name \"") + C.Name + "\"");
            }
        } else {
            EXPECT_EQ(OpenSharedBlock(Address, C.Name, 8, FILE_MAP_ALL_ACCESS), 0);
            EXPECT_TRUE(CloseSharedBlock(Address));
        }
    }
}

TEST(CloseSharedBlock, NilIsTrueAndAnUnknownAddressIsFalseAndKept)
{
    void* Nil = nullptr;
    EXPECT_TRUE(CloseSharedBlock(Nil));
    int Local = 0;
    void* Unknown = &Local;
    // An address that no open returned gives false. The pointer is left as given, not cleared.
    EXPECT_FALSE(CloseSharedBlock(Unknown));
    EXPECT_EQ(Unknown, &Local);
}

TEST(ModuleFileName, NamesTheTestProgram)
{
    std::string Name = ModuleFileName(nullptr);
    ASSERT_GT(Name.size(), 4u);
    EXPECT_EQ(Name.substr(Name.size() - 4), ".exe");
    // A null module handle names the running test program, so its path holds the program's name
    // and exists on disk.
    EXPECT_NE(Name.find("ucl_system_tests"), std::string::npos);
    EXPECT_NE(GetFileAttributesA(Name.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ReadFixedFileInfo, ReadsTheTestProgramsVersionAndRefusesAFileWithout)
{
    VS_FIXEDFILEINFO Info{};
    ASSERT_TRUE(ReadFixedFileInfo(ModuleFileName(nullptr), Info));
    EXPECT_EQ(Info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(Info.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(Info.dwFileVersionLS, 0x00030004u);

    char Folder[MAX_PATH];
    GetTempPathA(MAX_PATH, Folder);
    std::string Plain = std::string(Folder) + "TarnNoVersion.txt";
    std::ofstream(Plain) << "no version here";
    VS_FIXEDFILEINFO Untouched{};
    Untouched.dwSignature = 7;
    // A file with no version resource gives false and leaves the output untouched, shown by the
    // marker 7 surviving.
    EXPECT_FALSE(ReadFixedFileInfo(Plain, Untouched));
    EXPECT_EQ(Untouched.dwSignature, 7u);
    DeleteFileA(Plain.c_str());
}

TEST(ZeroFill, ClearsOnlyAPositiveSize)
{
    char Buffer[4] = {1, 2, 3, 4};
    // A negative size is ignored. A size of 3 clears bytes 0 to 2 and keeps byte 3.
    ZeroFill(Buffer, -1);
    EXPECT_EQ(Buffer[0], 1);
    ZeroFill(Buffer, 3);
    EXPECT_EQ(Buffer[2], 0);
    EXPECT_EQ(Buffer[3], 4);
}
