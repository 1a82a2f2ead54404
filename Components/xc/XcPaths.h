// The directories the library's files lie in: Windows, system and program directories.
#pragma once

#include <string>

#include "Components/xc/core/XcPathPrefix.h"

std::string GetWindowsDir();
std::string GetSystemDir();
// The program file's directory with its trailing "\".
std::string GetProgramDir();
// The program file's full path.
std::string GetProgramFileName();
// The directory the prefix names, with or without its trailing "\"; ppFixed answers an
// empty text.
std::string GetPrefixPath(TXcPathPrefix Prefix, bool WithSlash);
