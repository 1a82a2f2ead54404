// The program's version information, read once at start from its own version resource,
// and the command-line switches.
#pragma once

#include <string>
#include <vector>

struct TInforec {
    std::string ProductVersion;
    std::string FileVersion;
    std::string ProductName;
    char BuildType = '\0';   // the first character of "BuildType"
};

extern TInforec AppInfoRec;

// Fills AppInfoRec from the version resource of the program file (or of FileName); a
// product name longer than one character also becomes the application's title. Without a
// version resource the record stays empty. The string table named by the first
// translation entry is read; without a translation entry, "040904E4", else "040904B0".
void ReadVersionInfo();
void ReadVersionInfo(const std::string& FileName);

std::string GetProductVersion();

// True when some command-line argument, in upper case, equals Switch; callers pass the
// switch in upper case ("/TEST").
bool HasSwitch(const std::string& Switch);
// The same over the given arguments (the program name not included).
bool HasSwitch(const std::string& Switch, const std::vector<std::string>& Arguments);
