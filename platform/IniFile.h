// INI files through the platform's profile functions. Sections and keys are matched
// without regard to case; values lose blanks at either end and one pair of enclosing
// quotes when read, as the profile functions do.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/ObjectModel.h"

class TStrings;

class TIniFile : public TObject {
    TARN_CLASS(TIniFile, TObject)
public:
    explicit TIniFile(const std::string& FileName);
    // Writes what the profile functions still hold back for the file.
    ~TIniFile() override;

    const std::string& FileName() const { return FFileName; }

    // A missing key reads as Default, unchanged. Texts that cannot be stored in one
    // line of the file (line breaks, zero characters), and failed writes, raise
    // EIniFileException "Unable to write to <file name>".
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    // Decimal or hexadecimal ("$" or "0x") integers; unreadable text reads as Default.
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    // Stored as "1" and "0"; any integer but 0 reads as True.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    // Replace the contents of Strings with the keys of Section, the section names, or
    // "key=value" lines of Section.
    void ReadSection(const std::string& Section, TStrings* Strings);
    void ReadSections(TStrings* Strings);
    void ReadSectionValues(const std::string& Section, TStrings* Strings);
    void EraseSection(const std::string& Section);
    void DeleteKey(const std::string& Section, const std::string& Ident);
    // A section exists when it holds at least one key.
    bool SectionExists(const std::string& Section);
    bool ValueExists(const std::string& Section, const std::string& Ident);
    void UpdateFile();

private:
    [[noreturn]] void RaiseWriteError() const;

    std::string FFileName;
};
