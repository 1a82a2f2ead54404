// File names as Windows writes them: "\" separates folders, ":" ends a drive. The
// extraction functions only look at the text; the two queries ask the file system.
#pragma once

#include <string>

// "C:\dir\name.ext": the path with its final "\" ("C:\dir\"), the name ("name.ext"), the
// extension with its dot (".ext"; empty when none), the folder without the final "\"
// unless it is a root ("C:\dir"; "C:\" for "C:\name.ext").
std::string ExtractFilePath(const std::string& FileName);
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);
std::string ExtractFileDir(const std::string& FileName);
// Replaces the extension (Extension includes its dot; empty removes it) or appends it.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingBackslash(const std::string& S);
std::string ExcludeTrailingBackslash(const std::string& S);

// The names are ANSI (code page 1252) texts.
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Name);
