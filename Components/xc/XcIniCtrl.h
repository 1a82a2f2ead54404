// TXcIniCtrl: the library's key/value store, in an INI file or in the registry. Values can
// be scrambled with a 16-bit key, scrambled into printable text, or encoded by the
// program's own events; INI sections can be made per user.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Components/xc/XcPaths.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/Registry.h"

class TXcIniCtrl;

enum TXcIniTarget : uint8_t { itIniFile, itRegistry, itAuto };
enum TXcIniCryptMode : uint8_t { icmKey, icmTextKey, icmCustom };
enum TXcRegRootKey : uint8_t { rpClassesRoot, rpCurrentUser, rpLocalMachine, rpUsers, rpCurrentConfig, rpDynData };
// How a control chooses its store: its own linked INI control, the application's, none.
enum TXcIniUse : uint8_t { ioUseLink, ioUseGlobal, ioNone };

using TXcIniCryptEvent = std::function<void(TObject* Sender, std::string& Data)>;
// Lets a control's owner read or write further values in the control's store and section.
using TXcIniCtrlEvent = std::function<void(TObject* Sender, TXcIniCtrl* IniCtrl, const std::string& Section)>;

// A registry key opened below a chosen root, read-only or created when missing.
class TXcRegIniFile : public TRegIniFile {
    TARN_CLASS(TXcRegIniFile, TRegIniFile)
public:
    TXcRegIniFile(HKEY RootKey, bool ReadOnly, const std::string& KeyPath);

    const std::string& KeyPath() const { return FKeyPath; }
    bool Opened() const { return FOpened; }

private:
    std::string FKeyPath;
    bool FOpened = false;
};

class TXcIniCtrl : public TXcCustomComponent {
    TARN_CLASS(TXcIniCtrl, TXcCustomComponent)
public:
    explicit TXcIniCtrl(TComponent* AOwner) : TXcCustomComponent(AOwner) {}

    TXcIniTarget Target() const { return FTarget; }
    // itIniFile stores in the INI file, itRegistry and itAuto in the registry.
    void SetTarget(TXcIniTarget Value);
    bool UsesIniFile() const { return FUseIniFile; }
    const std::string& IniFile() const { return FIniFile; }
    // A name without extension gets ".INI".
    void SetIniFile(const std::string& Value);
    TXcPathPrefix IniPrefix() const { return FIniPrefix; }
    void SetIniPrefix(TXcPathPrefix Value) { FIniPrefix = Value; }
    TXcRegRootKey RegRoot() const { return FRegRoot; }
    void SetRegRoot(TXcRegRootKey Value) { FRegRoot = Value; }
    const std::string& RegPath() const { return FRegPath; }
    void SetRegPath(const std::string& Value) { FRegPath = Value; }
    bool Common() const { return FCommon; }
    void SetCommon(bool Value) { FCommon = Value; }
    const std::string& User() const { return FUser; }
    void SetUser(const std::string& Value) { FUser = Value; }
    bool NetUser() const { return FNetUser; }
    // Switching it on copies the logon user name into User.
    void SetNetUser(bool Value);
    bool Encoded() const { return FEncoded; }
    void SetEncoded(bool Value) { FEncoded = Value; }
    TXcIniCryptMode CryptMode() const { return FCryptMode; }
    void SetCryptMode(TXcIniCryptMode Value) { FCryptMode = Value; }
    uint16_t EncKey() const { return FEncKey; }
    void SetEncKey(uint16_t Value) { FEncKey = Value; }
    bool AlphaCounter() const { return FAlphaCounter; }
    // Switching it on lowers MaxEntries to 26.
    void SetAlphaCounter(bool Value);
    uint8_t MaxEntries() const { return FMaxEntries; }
    // Above 26 is ignored while AlphaCounter is on.
    void SetMaxEntries(uint8_t Value);

    // Encoded values that cannot be decoded (a printable text edited by hand) read as
    // Default, as a missing entry does, rather than failing the caller's read.
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
    // An icmKey value whose scrambled bytes hold a zero, CR or LF raises EIniFileException
    // and stores nothing; in the INI file one whose scrambled text begins or ends with a
    // blank, or stands in quotes, is written in quotes, which reading takes off. A registry key that cannot be opened or made raises
    // ERegistryException "Failed to create key <key>", here and in DeleteKey.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void DeleteKey(const std::string& Section, const std::string& Ident);

    // The INI file's full path; an empty IniFile becomes the program's name with ".INI".
    std::string IniFilePath();
    // RegPath, or the application's default key, with a trailing "\".
    std::string GetRegistryKey() const;
    // The section used for Section: blank repeats the last one ("Common" at first); in the
    // INI file a per-user section gets the user's prefix; "#ROOT" is the registry key itself.
    std::string GetSectionName(const std::string& Section);

    virtual std::string GetLogonUserName();
    virtual std::string EncodeString(const std::string& Value);
    virtual std::string DecodeString(const std::string& Value);

    TXcIniCryptEvent OnEncodeString;
    TXcIniCryptEvent OnDecodeString;

private:
    HKEY RootKey() const;

    TXcIniTarget FTarget = itAuto;
    bool FUseIniFile = false;
    std::string FIniFile;
    TXcPathPrefix FIniPrefix = ppWindows;
    TXcRegRootKey FRegRoot = rpCurrentUser;
    std::string FRegPath;
    bool FCommon = true;
    std::string FUser;
    bool FNetUser = false;
    bool FEncoded = false;
    TXcIniCryptMode FCryptMode = icmKey;
    uint16_t FEncKey = 27391;
    bool FAlphaCounter = false;
    uint8_t FMaxEntries = 16;
    std::string FLastSection;
};
