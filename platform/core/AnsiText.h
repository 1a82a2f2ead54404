// The system's two single-byte code pages: ANSI (1252), in which every text of the
// program is held, and OEM (437), in which object streams keep their short strings.
// The tables are the project's own, so results are the same on every machine.
#pragma once

#include <string>
#include <string_view>

// Case mapping of code page 1252; characters without a case partner stay as they are.
char AnsiUpperChar(char C);
char AnsiLowerChar(char C);

// A character that the other code page lacks becomes '?'.
std::string AnsiToOem(std::string_view S);
std::string OemToAnsi(std::string_view S);

// The Unicode character of an ANSI byte (the five unassigned bytes map to the C1
// control of the same number, as the platform maps them).
char16_t AnsiCharToUnicode(char C);
