/*
 * Splits Windows-style file names by looking only at the text, and answers whether a file or
 * folder exists by converting the ANSI name to a platform path and asking std::filesystem. The
 * splitting functions share LastDelimiter or ExtensionDot, so a drive colon counts as a separator
 * just as a backslash does. ToPath is the only step that deals with encoding: on Windows it widens
 * each ANSI character, and elsewhere it encodes each character as UTF-8 and turns backslashes into
 * slashes.
 */
#include "platform/core/FilePaths.h"

#include <filesystem>
#include <system_error>

#include "platform/core/AnsiText.h"

namespace {
// Index of the last "\" or ":", or npos.
size_t LastDelimiter(const std::string& FileName)
{
    return FileName.find_last_of("\\:");
}

bool IsDelimiter(const std::string& S, size_t Index)
{
    return Index < S.size() && (S[Index] == '\\' || S[Index] == ':');
}

// Index of the extension's dot, or npos.
size_t ExtensionDot(const std::string& FileName)
{
    // The dot is searched for together with the separators so that whichever comes last wins. A
    // dot inside a folder name, as in "C:\a.b\name", is followed by a later "\" and so gives npos.
    const size_t Dot = FileName.find_last_of(".\\:");
    return (Dot != std::string::npos && FileName[Dot] == '.') ? Dot : std::string::npos;
}

std::filesystem::path ToPath(const std::string& Name)
{
#ifdef _WIN32
    std::wstring Wide;
    for (char C : Name)
        Wide.push_back(static_cast<wchar_t>(AnsiCharToUnicode(C)));
    return std::filesystem::path(Wide);
#else
    // The native build stores names as UTF-8, with "\" as "/".
    std::string Utf8;
    for (char C : Name) {
        const char16_t U = C == '\\' ? u'/' : AnsiCharToUnicode(C);
        // Each ANSI character maps to a single UTF-16 unit, which is below 0x10000, so one to
        // three UTF-8 bytes suffice; U+00E9, for example, becomes 0xC3 0xA9.
        if (U < 0x80) {
            Utf8.push_back(static_cast<char>(U));
        } else if (U < 0x800) {
            Utf8.push_back(static_cast<char>(0xC0 | (U >> 6)));
            Utf8.push_back(static_cast<char>(0x80 | (U & 0x3F)));
        } else {
            Utf8.push_back(static_cast<char>(0xE0 | (U >> 12)));
            Utf8.push_back(static_cast<char>(0x80 | ((U >> 6) & 0x3F)));
            Utf8.push_back(static_cast<char>(0x80 | (U & 0x3F)));
        }
    }
    return std::filesystem::path(Utf8);
#endif
}
}

std::string ExtractFilePath(const std::string& FileName)
{
    const size_t I = LastDelimiter(FileName);
    // The delimiter is kept: "C:\dir\name" gives "C:\dir\" and "C:name" gives "C:", while a bare
    // name with no delimiter gives an empty string.
    return I == std::string::npos ? std::string() : FileName.substr(0, I + 1);
}

std::string ExtractFileName(const std::string& FileName)
{
    const size_t I = LastDelimiter(FileName);
    return I == std::string::npos ? FileName : FileName.substr(I + 1);
}

std::string ExtractFileExt(const std::string& FileName)
{
    const size_t Dot = ExtensionDot(FileName);
    return Dot == std::string::npos ? std::string() : FileName.substr(Dot);
}

std::string ExtractFileDir(const std::string& FileName)
{
    size_t I = LastDelimiter(FileName);
    if (I == std::string::npos)
        return std::string();
    // "C:\dir\name" gives "C:\dir", but "C:\name" keeps the root "C:\".
    if (I > 0 && FileName[I] == '\\' && !IsDelimiter(FileName, I - 1))
        return FileName.substr(0, I);
    // This branch is taken for a ":" delimiter, for a "\" at index 0, or for a "\" right after
    // another delimiter, so a root keeps its final delimiter: "C:\name" gives "C:\" and "\name"
    // gives "\".
    return FileName.substr(0, I + 1);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension)
{
    const size_t Dot = ExtensionDot(FileName);
    // With no dot the extension is appended, so ("a", ".txt") gives "a.txt"; only the last
    // extension is replaced, so ("a.b.c", ".d") gives "a.b.d".
    return (Dot == std::string::npos ? FileName : FileName.substr(0, Dot)) + Extension;
}

std::string IncludeTrailingBackslash(const std::string& S)
{
    // An empty string becomes a lone "\".
    return (!S.empty() && S.back() == '\\') ? S : S + '\\';
}

std::string ExcludeTrailingBackslash(const std::string& S)
{
    return (!S.empty() && S.back() == '\\') ? S.substr(0, S.size() - 1) : S;
}

bool FileExists(const std::string& FileName)
{
    // The error_code overload makes a missing or unreadable path answer false instead of throwing.
    std::error_code Error;
    return !FileName.empty() && std::filesystem::is_regular_file(ToPath(FileName), Error);
}

bool DirectoryExists(const std::string& Name)
{
    std::error_code Error;
    return !Name.empty() && std::filesystem::is_directory(ToPath(Name), Error);
}
