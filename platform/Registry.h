// Access to the Windows registry as the toolkit offers it: TRegistry works on one open
// key below a root key; TRegIniFile reads and writes values by section (subkey) and
// ident (value name), as INI files are read and written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/core/ObjectModel.h"

class TStrings;

class TRegistry : public TObject {
    TARN_CLASS(TRegistry, TObject)
public:
    TRegistry() = default;
    explicit TRegistry(REGSAM Access) : FAccess(Access) {}
    ~TRegistry() override;

    // Changing the root closes the open key.
    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY Value);
    // The access rights that OpenKey and CreateKey ask for.
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM Value) { FAccess = Value; }
    // Without lazy writing, closing a key flushes it to disk first.
    bool LazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool Value) { FLazyWrite = Value; }
    HKEY CurrentKey() const { return FCurrentKey; }
    const std::string& CurrentPath() const { return FCurrentPath; }

    // A key starting with "\" is taken from the root; any other from the open key (or
    // the root when none is open). Answer False when the key cannot be opened.
    bool OpenKey(const std::string& Key, bool CanCreate);
    // Opens with read access only; Access becomes the access granted.
    bool OpenKeyReadOnly(const std::string& Key);
    void CloseKey();
    // Raises ERegistryException "Failed to create key <key>" on failure.
    bool CreateKey(const std::string& Key);
    // Deletes the key with all its subkeys.
    bool DeleteKey(const std::string& Key);
    bool KeyExists(const std::string& Key);

    // The values of the open key. Reading a value of another type raises
    // ERegistryException "Invalid data type for '<name>'"; a missing value raises
    // "Failed to get data for '<name>'", except for ReadString (empty text) and
    // ReadBinaryData (0 bytes). Failed writes raise "Failed to set data for '<name>'".
    bool ValueExists(const std::string& Name);
    bool DeleteValue(const std::string& Name);
    std::string ReadString(const std::string& Name);
    void WriteString(const std::string& Name, const std::string& Value);
    int32_t ReadInteger(const std::string& Name);
    void WriteInteger(const std::string& Name, int32_t Value);
    bool ReadBool(const std::string& Name);
    void WriteBool(const std::string& Name, bool Value);
    double ReadFloat(const std::string& Name);
    void WriteFloat(const std::string& Name, double Value);
    // Answers the size of the value; a value larger than BufSize raises.
    int32_t ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize);
    void WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize);

    // Replace the contents of Strings with the subkeys / value names of the open key.
    void GetKeyNames(TStrings* Strings);
    void GetValueNames(TStrings* Strings);

protected:
    // The key a relative (or, with False, an absolute) key name starts from.
    HKEY BaseKey(bool Relative) const;

private:
    void ChangeKey(HKEY Key, const std::string& Path);

    HKEY FRootKey = HKEY_CURRENT_USER;
    HKEY FCurrentKey = nullptr;
    std::string FCurrentPath;
    REGSAM FAccess = KEY_ALL_ACCESS;
    bool FLazyWrite = true;
};

class TRegIniFile : public TRegistry {
    TARN_CLASS(TRegIniFile, TRegistry)
public:
    // Opens (and creates) FileName below HKEY_CURRENT_USER; an empty name opens the
    // root key itself.
    explicit TRegIniFile(const std::string& FileName);
    TRegIniFile(const std::string& FileName, REGSAM Access);

    const std::string& FileName() const { return FFileName; }

    // An empty Section stands for the open key itself. A missing section or value
    // reads as Default; writing creates the section.
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void DeleteKey(const std::string& Section, const std::string& Ident);
    using TRegistry::DeleteKey;
    using TRegistry::ReadString;
    using TRegistry::WriteString;

private:
    std::string FFileName;
};
