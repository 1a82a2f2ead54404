// The program's command-line arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Number of arguments after the program name.
int ParamCount();
// Argument Index (1 .. ParamCount); 0 is the program file's full path; any other index
// answers an empty text.
std::string ParamStr(int Index);

// Splits a command line as ParamStr reads it: arguments are separated by blanks (every
// character up to the space); a double quote switches quoting on or off and is itself
// dropped, so "a b"c is the one argument a bc; a quoted empty text is an argument too.
// The first element is the program name as written.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine);
