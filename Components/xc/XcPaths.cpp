/*
 * Asks Windows for the Windows, system and program directories and maps a path prefix to one of
 * them. The result comes with or without a trailing backslash.
 */
#include "Components/xc/XcPaths.h"

#include <windows.h>

#include "Components/xc/core/XcStrUtils.h"
#include "platform/core/FilePaths.h"

namespace {

std::string DirectoryFrom(UINT (*Query)(LPSTR, UINT))
{
    char Buffer[MAX_PATH + 1] = {};
    UINT Length = Query(Buffer, MAX_PATH);
    // A length of zero means failure, and one above MAX_PATH means the buffer was too small; both
    // give an empty text.
    return Length > 0 && Length <= MAX_PATH ? std::string(Buffer, Length) : std::string();
}

}  // namespace

std::string GetWindowsDir()
{
    return DirectoryFrom(GetWindowsDirectoryA);
}

std::string GetSystemDir()
{
    return DirectoryFrom(GetSystemDirectoryA);
}

std::string GetProgramFileName()
{
    char Buffer[MAX_PATH + 1] = {};
    DWORD Length = GetModuleFileNameA(nullptr, Buffer, MAX_PATH);
    return std::string(Buffer, Length);
}

std::string GetProgramDir()
{
    return ExtractFilePath(GetProgramFileName());
}

std::string GetPrefixPath(TXcPathPrefix Prefix, bool WithSlash)
{
    std::string Path;
    switch (Prefix) {
    case ppWindows: Path = GetWindowsDir(); break;
    case ppSystem: Path = GetSystemDir(); break;
    case ppProgram: Path = GetProgramDir(); break;
    // ppFixed returns before the slash handling, so its result stays empty.
    case ppFixed: return {};
    }
    return WithSlash ? xcstr::AddSlash(Path) : xcstr::RemoveSlash(Path);
}
