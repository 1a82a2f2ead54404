/*
 * Reads the version resource of the program, or of a given file, into the global AppInfoRec. It
 * picks the string table named by the first translation entry, or else the first of two fixed keys
 * that holds any known value. A product name of two or more characters also becomes the
 * application's title. HasSwitch looks for an argument that matches once upper-cased.
 */
#include "tarnobject/AppInfo.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/core/SysUtils.h"

// ReadVersionInfo resets this record on every call, so a file without version data leaves it
// empty.
TInforec AppInfoRec;

namespace {
// A string value of the block, empty when it is missing.
std::string QueryString(std::vector<char>& Block, const std::string& Key, const char* Name)
{
    const std::string Path = "\\StringFileInfo\\" + Key + "\\" + Name;
    void* Value = nullptr;
    UINT Length = 0;
    // A value that is missing or empty both answer an empty string.
    if (!VerQueryValueA(Block.data(), Path.c_str(), &Value, &Length) || !Value || Length == 0)
        return {};
    // strnlen stops at the first 0 inside Length, so a terminating 0 is not kept.
    return std::string(static_cast<const char*>(Value), strnlen(static_cast<const char*>(Value), Length));
}

bool HasStringTable(std::vector<char>& Block, const std::string& Key)
{
    // A table counts as present when any of these four values is non-empty.
    for (const char* Name : {"ProductVersion", "FileVersion", "BuildType", "ProductName"})
        if (!QueryString(Block, Key, Name).empty())
            return true;
    return false;
}

std::string StringTableKey(std::vector<char>& Block)
{
    void* Value = nullptr;
    UINT Length = 0;
    // Only the first translation entry is used; 4 bytes hold one entry.
    if (VerQueryValueA(Block.data(), "\\VarFileInfo\\Translation", &Value, &Length) && Value && Length >= 4) {
        uint32_t Entry = 0;
        std::memcpy(&Entry, Value, sizeof Entry);
        // Stored as language, code page; the key names the language first.
        return IntToHex(((Entry & 0xFFFF) << 16) | (Entry >> 16), 8);
    }
    return HasStringTable(Block, "040904E4") ? "040904E4" : "040904B0";
}

std::string ProgramFileName()
{
    char Buffer[MAX_PATH];
    const DWORD Length = GetModuleFileNameA(nullptr, Buffer, MAX_PATH);
    // On failure Length is 0 and the name is empty, so GetFileVersionInfoSizeA finds nothing.
    return std::string(Buffer, Length);
}
}

void ReadVersionInfo()
{
    ReadVersionInfo(ProgramFileName());
}

void ReadVersionInfo(const std::string& FileName)
{
    AppInfoRec = TInforec{};
    DWORD Handle = 0;
    const DWORD Size = GetFileVersionInfoSizeA(FileName.c_str(), &Handle);
    // A size of 0 means the file has no version resource or cannot be read.
    if (Size == 0)
        return;
    std::vector<char> Block(Size, 0);
    if (!GetFileVersionInfoA(FileName.c_str(), 0, Size, Block.data()))
        return;
    const std::string Key = StringTableKey(Block);
    if (std::string S = QueryString(Block, Key, "ProductVersion"); !S.empty())
        AppInfoRec.ProductVersion = S;
    if (std::string S = QueryString(Block, Key, "FileVersion"); !S.empty())
        AppInfoRec.FileVersion = S;
    // Only the first character of the build type is kept.
    if (std::string S = QueryString(Block, Key, "BuildType"); !S.empty())
        AppInfoRec.BuildType = S[0];
    // A product name of a single character is ignored and does not change the title.
    if (std::string S = QueryString(Block, Key, "ProductName"); S.size() > 1) {
        AppInfoRec.ProductName = S;
        if (Application)
            Application->SetTitle(S);
    }
}

std::string GetProductVersion()
{
    return AppInfoRec.ProductVersion;
}

bool HasSwitch(const std::string& Switch)
{
    std::vector<std::string> Arguments;
    // Arguments start at 1, skipping the program's own name.
    for (int I = 1; I <= ParamCount(); ++I)
        Arguments.push_back(ParamStr(I));
    return HasSwitch(Switch, Arguments);
}

bool HasSwitch(const std::string& Switch, const std::vector<std::string>& Arguments)
{
    for (const std::string& Argument : Arguments)
        if (UpperCase(Argument) == Switch)
            return true;
    return false;
}
