/*
 * Reads the program's arguments by splitting the process command line afresh on every call.
 * ParamCount and ParamStr both pass GetCommandLineA to SplitCommandLine. ParamStr(0) instead asks
 * the platform for the running module's full path.
 */
#include "platform/CommandLine.h"

#include <windows.h>

namespace {
bool IsBlank(char C)
{
    // The cast keeps bytes of 128 and above from turning negative and being taken as blanks.
    return static_cast<unsigned char>(C) <= ' ';
}

std::vector<std::string> Arguments()
{
    return SplitCommandLine(GetCommandLineA());
}

std::string ModuleFileName()
{
    std::string Name(MAX_PATH, '\0');
    // A length equal to the buffer size means the name was cut short, so the buffer doubles and
    // the call repeats: 260, then 520, and so on.
    for (;;) {
        DWORD Length = GetModuleFileNameA(nullptr, Name.data(), static_cast<DWORD>(Name.size()));
        if (Length < Name.size()) {
            Name.resize(Length);
            return Name;
        }
        Name.resize(Name.size() * 2);
    }
}
}

std::vector<std::string> SplitCommandLine(std::string_view CommandLine)
{
    std::vector<std::string> Result;
    size_t At = 0;
    for (;;) {
        while (At < CommandLine.size() && IsBlank(CommandLine[At]))
            ++At;
        if (At >= CommandLine.size())
            return Result;
        std::string Argument;
        bool Quoted = false;
        // An unclosed quote keeps blanks to the end: "a b gives the one argument a b.
        for (; At < CommandLine.size() && (Quoted || !IsBlank(CommandLine[At])); ++At) {
            if (CommandLine[At] == '"')
                Quoted = !Quoted;
            else
                Argument += CommandLine[At];
        }
        Result.push_back(std::move(Argument));
    }
}

int ParamCount()
{
    std::vector<std::string> List = Arguments();
    // An empty list answers 0 rather than -1.
    return List.empty() ? 0 : static_cast<int>(List.size()) - 1;
}

std::string ParamStr(int Index)
{
    if (Index == 0)
        return ModuleFileName();
    std::vector<std::string> List = Arguments();
    if (Index < 0 || Index >= static_cast<int>(List.size()))
        return std::string();
    return List[Index];
}
