#include "platform/IniFile.h"

#include <windows.h>

#include <vector>

#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

namespace {

// The text the profile functions hold for Section and Ident. A nil Ident asks for the
// keys of Section, a nil Section for the section names: zero-separated lists.
std::string ProfileText(const char* Section, const char* Ident, const std::string& FileName)
{
    const DWORD Reserve = Section && Ident ? 1 : 2;   // the closing zero(s)
    std::vector<char> Buffer(4096);
    for (;;) {
        DWORD Size = static_cast<DWORD>(Buffer.size());
        DWORD Length = GetPrivateProfileStringA(Section, Ident, "", Buffer.data(), Size, FileName.c_str());
        if (Length < Size - Reserve)
            return std::string(Buffer.data(), Length);
        Buffer.resize(Buffer.size() * 2);
    }
}

std::vector<std::string> ProfileList(const char* Section, const std::string& FileName)
{
    std::vector<std::string> Names;
    std::string List = ProfileText(Section, nullptr, FileName);
    for (size_t Start = 0; Start < List.size();) {
        size_t End = List.find('\0', Start);
        if (End == std::string::npos)
            End = List.size();
        if (End > Start)
            Names.push_back(List.substr(Start, End - Start));
        Start = End + 1;
    }
    return Names;
}

bool Contains(const std::vector<std::string>& Names, const std::string& Name)
{
    for (const std::string& Each : Names)
        if (SameText(Each, Trim(Name)))
            return true;
    return false;
}

// A line break or a zero would end the entry early and turn the rest of the text into
// further lines of the file.
bool FitsOneLine(const std::string& Text)
{
    return Text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void FillStrings(TStrings* Strings, const std::vector<std::string>& Lines)
{
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (const std::string& Line : Lines)
            Strings->Add(Line);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

} // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

TIniFile::~TIniFile()
{
    UpdateFile();
}

void TIniFile::RaiseWriteError() const
{
    throw EIniFileException("Unable to write to " + FFileName);
}

// The profile functions would strip blanks from a default and could not tell a missing
// key from an empty one: an empty answer is checked against the keys of the section.
std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    std::string Value = ProfileText(Section.c_str(), Ident.c_str(), FFileName);
    if (!Value.empty() || ValueExists(Section, Ident))
        return Value;
    return Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (!FitsOneLine(Section) || !FitsOneLine(Ident) || !FitsOneLine(Value) ||
        !WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(), FFileName.c_str()))
        RaiseWriteError();
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default)
{
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings)
{
    FillStrings(Strings, ProfileList(Section.c_str(), FFileName));
}

void TIniFile::ReadSections(TStrings* Strings)
{
    FillStrings(Strings, ProfileList(nullptr, FFileName));
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings)
{
    std::vector<std::string> Lines;
    for (const std::string& Key : ProfileList(Section.c_str(), FFileName))
        Lines.push_back(Key + "=" + ReadString(Section, Key, ""));
    FillStrings(Strings, Lines);
}

void TIniFile::EraseSection(const std::string& Section)
{
    if (!WritePrivateProfileStringA(Section.c_str(), nullptr, nullptr, FFileName.c_str()))
        RaiseWriteError();
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), nullptr, FFileName.c_str());
}

bool TIniFile::SectionExists(const std::string& Section)
{
    return !ProfileList(Section.c_str(), FFileName).empty();
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident)
{
    return Contains(ProfileList(Section.c_str(), FFileName), Ident);
}

// Asks the profile functions to write out what they hold back.
void TIniFile::UpdateFile()
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, FFileName.c_str());
}
