/*
 * Reads, writes and deletes string values in an INI file or below a registry key, as Target
 * chooses. Each call first resolves its section through GetSectionName, which remembers the last
 * name used. When Encoded is on, the value is then encoded or decoded. A fresh INI file or
 * registry object is opened for that single call. Registry keys come from RegPath or the
 * application's default key, and the INI path from IniFile and IniPrefix.
 */
#include "Components/xc/XcIniCtrl.h"

#include "Components/xc/XcClass.h"
#include "Components/xc/XcSysIn.h"
#include "Components/xc/core/XcScramble.h"
#include "Components/xc/core/XcStrUtils.h"
#include "platform/IniFile.h"
#include "platform/core/FilePaths.h"

namespace {

constexpr uint8_t AlphaEntries = 26;
constexpr REGSAM RegReadAccess = 0x00020019;
constexpr REGSAM RegAllAccess = 0x000F003F;

// The profile functions and registry strings cannot hold these characters.
bool StorableText(const std::string& Text)
{
    // The explicit length 3 keeps the zero character in the set; the plain literal would end
    // before it.
    return Text.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

// Reading a profile value drops blanks and control characters at its ends and one pair of
// quotes around it; a value that would lose them must be written in quotes.
bool NeedsProfileQuotes(const std::string& Text)
{
    if (Text.empty())
        return false;
    const auto First = static_cast<unsigned char>(Text.front());
    const auto Last = static_cast<unsigned char>(Text.back());
    // Example: " ab" and "ab " reach a blank at an end, and "'x'" stands in matching quotes; a
    // lone quote character has no pair and is left as it is.
    return First <= ' ' || Last <= ' ' || (Text.size() >= 2 && First == Last && (First == '"' || First == '\''));
}

// Writes and deletions need their key: one that did not open leaves the registry
// object at its root, where the section would name another key.
void RequireOpened(const TXcRegIniFile& Registry)
{
    if (!Registry.Opened())
        throw ERegistryException("Failed to create key " + Registry.KeyPath());
}

}  // namespace

TXcRegIniFile::TXcRegIniFile(HKEY RootKey, bool ReadOnly, const std::string& KeyPath)
    : TRegIniFile("", ReadOnly ? RegReadAccess : RegAllAccess), FKeyPath(KeyPath)
{
    // The root is set before the key opens because the path is opened below it; a read-only object
    // only opens an existing key, a writable one creates it.
    SetLazyWrite(true);
    SetRootKey(RootKey);
    FOpened = ReadOnly ? OpenKeyReadOnly(KeyPath) : OpenKey(KeyPath, true);
}

void TXcIniCtrl::SetTarget(TXcIniTarget Value)
{
    FTarget = Value;
    // itAuto, like itRegistry, leaves FUseIniFile false.
    FUseIniFile = Value == itIniFile;
}

void TXcIniCtrl::SetIniFile(const std::string& Value)
{
    // Example: "Setup" becomes "Setup.INI" and "Setup.cfg" stays; an empty name stays empty so
    // that IniFilePath later falls back to the program's name.
    FIniFile = !Value.empty() && ExtractFileExt(Value).empty() ? Value + ".INI" : Value;
}

void TXcIniCtrl::SetNetUser(bool Value)
{
    FNetUser = Value;
    if (Value)
        FUser = GetLogonUserName();
}

void TXcIniCtrl::SetAlphaCounter(bool Value)
{
    FAlphaCounter = Value;
    // A larger count is lowered to 26 rather than refused.
    if (Value && FMaxEntries > AlphaEntries)
        FMaxEntries = AlphaEntries;
}

void TXcIniCtrl::SetMaxEntries(uint8_t Value)
{
    // Here a value above 26 is dropped instead, leaving MaxEntries as it was.
    if (FAlphaCounter && Value > AlphaEntries)
        return;
    FMaxEntries = Value;
}

std::string TXcIniCtrl::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    const std::string Name = GetSectionName(Section);
    // The default is encoded and handed to the store as its default, so a missing entry decodes
    // back to Default.
    const std::string Stored = FEncoded ? EncodeString(Default) : Default;
    std::string Value = Stored;
    if (FUseIniFile) {
        Value = TIniFile(IniFilePath()).ReadString(Name, Ident, Stored);
    } else {
        TXcRegIniFile Registry(RootKey(), true, GetRegistryKey());
        // A key that does not open reads as the encoded default.
        if (Registry.Opened())
            Value = Registry.ReadString(Name, Ident, Stored);
    }
    if (!FEncoded)
        return Value;
    try {
        return DecodeString(Value);
    } catch (const EConvertError&) {
        return Default;
    }
}

void TXcIniCtrl::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::string Name = GetSectionName(Section);
    const std::string Stored = FEncoded ? EncodeString(Value) : Value;
    // Only icmKey keeps raw scrambled characters; icmTextKey has already made them printable.
    if (FEncoded && FCryptMode == icmKey && !StorableText(Stored))
        throw EIniFileException("The scrambled value of '" + Ident + "' cannot be stored");
    if (FUseIniFile) {
        // The raw scrambled characters may begin or end with a blank or stand in quotes;
        // the quotes that reading takes off again keep them.
        const bool Quoted = FEncoded && FCryptMode == icmKey && NeedsProfileQuotes(Stored);
        TIniFile(IniFilePath()).WriteString(Name, Ident, Quoted ? "\"" + Stored + "\"" : Stored);
        return;
    }
    TXcRegIniFile Registry(RootKey(), false, GetRegistryKey());
    RequireOpened(Registry);
    Registry.WriteString(Name, Ident, Stored);
}

void TXcIniCtrl::DeleteKey(const std::string& Section, const std::string& Ident)
{
    const std::string Name = GetSectionName(Section);
    if (FUseIniFile) {
        TIniFile(IniFilePath()).DeleteKey(Name, Ident);
        return;
    }
    TXcRegIniFile Registry(RootKey(), false, GetRegistryKey());
    RequireOpened(Registry);
    Registry.DeleteKey(Name, Ident);
}

std::string TXcIniCtrl::IniFilePath()
{
    // The fallback name is kept in FIniFile, so later calls reuse it.
    if (FIniFile.empty())
        FIniFile = ChangeFileExt(GetProgramFileName(), ".INI");
    // Only the file name survives a prefix: "C:\Data\App.INI" with ppWindows becomes the Windows
    // directory plus "App.INI".
    return FIniPrefix == ppFixed ? FIniFile : GetPrefixPath(FIniPrefix, true) + ExtractFileName(FIniFile);
}

std::string TXcIniCtrl::GetRegistryKey() const
{
    if (!xcstr::IsBlank(FRegPath))
        return xcstr::AddSlash(FRegPath);
    return xc::LibraryApplication ? xc::LibraryApplication->GetDefaultRegistryKey() : std::string();
}

std::string TXcIniCtrl::GetSectionName(const std::string& Section)
{
    // Returns the stored name as it was, already prefixed, and leaves FLastSection unchanged.
    if (xcstr::IsBlank(Section))
        return FLastSection.empty() ? "Common" : FLastSection;
    std::string Name = Section;
    if (FUseIniFile) {
        if (!FCommon)
            Name = (FNetUser ? GetLogonUserName() : FUser) + "." + Section;
    } else if (Section == "#ROOT") {
        // An empty section name makes the registry read the opened key's own values.
        Name.clear();
    }
    FLastSection = Name;
    return Name;
}

std::string TXcIniCtrl::GetLogonUserName()
{
    return ::GetLogonUserName();
}

std::string TXcIniCtrl::EncodeString(const std::string& Value)
{
    switch (FCryptMode) {
    case icmKey: return ScrambleText(Value, FEncKey);
    case icmTextKey: return TextToPrintable(ScrambleText(Value, FEncKey));
    case icmCustom: break;
    }
    std::string Result = Value;
    // The handler edits Result in place.
    Fire(OnEncodeString, this, Result);
    return Result;
}

std::string TXcIniCtrl::DecodeString(const std::string& Value)
{
    switch (FCryptMode) {
    case icmKey: return UnscrambleText(Value, FEncKey);
    case icmTextKey: return UnscrambleText(PrintableToText(Value), FEncKey);
    case icmCustom: break;
    }
    std::string Result = Value;
    Fire(OnDecodeString, this, Result);
    return Result;
}

HKEY TXcIniCtrl::RootKey() const
{
    static const HKEY Roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE,
                                 HKEY_USERS,        HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
    // FRegRoot indexes this array in the enum's order, from rpClassesRoot to rpDynData.
    return Roots[FRegRoot];
}
