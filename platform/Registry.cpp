/*
 * Wraps the ANSI registry functions for TRegistry and TRegIniFile. TRegistry keeps one open key,
 * FCurrentKey, and its path. Key names are resolved through BaseKey: against that key, or against
 * the root key when the name starts with a backslash or no key is open. Value reads and writes go
 * through file-local helpers that query a value's type and size first and raise ERegistryException
 * on failure. Keys that one call opens for itself are held in TKeyHandle, so they close on every
 * exit path. Changing the root or opening another key closes the current one, flushing it first
 * unless lazy writing is on.
 */
#include "platform/Registry.h"

#include <cstring>
#include <vector>

#include "platform/core/StringList.h"

namespace {

// The type and byte size of a value as RegQueryValueExA reports them; REG_NONE and 0 until a query
// fills them in.
struct TValueInfo {
    DWORD Type = REG_NONE;
    DWORD Size = 0;
};

// Closes a key handle that a single operation opened for itself.
class TKeyHandle {
public:
    TKeyHandle() = default;
    // Copying is forbidden, so each handle is closed exactly once, by its one holder.
    TKeyHandle(const TKeyHandle&) = delete;
    TKeyHandle& operator=(const TKeyHandle&) = delete;
    ~TKeyHandle()
    {
        if (FKey)
            RegCloseKey(FKey);
    }
    // Each holder is filled by one open or create call; the destructor closes whatever handle ends
    // up here.
    HKEY* Out() { return &FKey; }
    HKEY Get() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

// A key name starting with "\" is taken from the root key.
bool IsRelative(const std::string& Key)
{
    // An empty name counts as relative, so it names the base key itself.
    return Key.empty() || Key[0] != '\\';
}

std::string WithoutLeadingBackslash(const std::string& Key)
{
    // Example: "\Software\X" becomes "Software\X", and "Software" comes back unchanged.
    return IsRelative(Key) ? Key : Key.substr(1);
}

[[noreturn]] void RaiseGetError(const std::string& Name)
{
    throw ERegistryException("Failed to get data for '" + Name + "'");
}

[[noreturn]] void RaiseTypeError(const std::string& Name)
{
    throw ERegistryException("Invalid data type for '" + Name + "'");
}

[[noreturn]] void RaiseSetError(const std::string& Name)
{
    throw ERegistryException("Failed to set data for '" + Name + "'");
}

bool QueryInfo(HKEY Key, const std::string& Name, TValueInfo& Info)
{
    // Passing no data buffer asks only for type and size. A null key answers false, so on a
    // TRegistry with no open key every value looks missing.
    return Key && RegQueryValueExA(Key, Name.c_str(), nullptr, &Info.Type, nullptr, &Info.Size) == ERROR_SUCCESS;
}

// The bytes of a value; a missing value raises.
std::vector<uint8_t> ReadRaw(HKEY Key, const std::string& Name, TValueInfo& Info)
{
    // Size is queried first so the buffer fits; if the value grew between the two calls, the
    // second query fails and raises as well.
    if (!QueryInfo(Key, Name, Info))
        RaiseGetError(Name);
    std::vector<uint8_t> Data(Info.Size);
    DWORD Size = Info.Size;
    if (RegQueryValueExA(Key, Name.c_str(), nullptr, &Info.Type, Data.data(), &Size) != ERROR_SUCCESS)
        RaiseGetError(Name);
    // The second call may report fewer bytes than the first, so the vector is trimmed to what was
    // really written.
    Data.resize(Size);
    return Data;
}

void WriteRaw(HKEY Key, const std::string& Name, DWORD Type, const void* Data, DWORD Size)
{
    // Failure is reported by an exception, not a return value; a null key (no open key) fails the
    // same way.
    if (!Key || RegSetValueExA(Key, Name.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size) != ERROR_SUCCESS)
        RaiseSetError(Name);
}

// A missing or empty value reads as an empty text; the text ends at its first zero.
std::string ReadStringValue(HKEY Key, const std::string& Name)
{
    TValueInfo Info;
    // Missing and zero-length values answer empty before the type is checked, so even an empty
    // value of another type reads as empty text instead of raising.
    if (!QueryInfo(Key, Name, Info) || Info.Size == 0)
        return "";
    std::vector<uint8_t> Data = ReadRaw(Key, Name, Info);
    if (Info.Type != REG_SZ && Info.Type != REG_EXPAND_SZ)
        RaiseTypeError(Name);
    const char* Text = reinterpret_cast<const char*>(Data.data());
    // strnlen stops at the first zero and never runs past the buffer, so a stored terminator is
    // dropped and a missing one does no harm. Example: bytes 'a','b',0 give "ab".
    return std::string(Text, strnlen(Text, Data.size()));
}

void WriteStringValue(HKEY Key, const std::string& Name, const std::string& Value)
{
    // The size counts the terminating zero, which REG_SZ data carries: "ab" writes 3 bytes.
    WriteRaw(Key, Name, REG_SZ, Value.c_str(), static_cast<DWORD>(Value.size() + 1));
}

std::vector<std::string> SubKeyNames(HKEY Key)
{
    std::vector<std::string> Names;
    DWORD Count = 0, MaxLength = 0;
    // No key or a failed query gives an empty list, not an exception.
    if (!Key || RegQueryInfoKeyA(Key, nullptr, nullptr, nullptr, &Count, &MaxLength, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return Names;
    // MaxLength excludes the terminator, hence the extra byte. Length is reset each round because
    // RegEnumKeyExA overwrites it with the length of the name it found.
    std::vector<char> Buffer(MaxLength + 1);
    for (DWORD I = 0; I < Count; ++I) {
        DWORD Length = static_cast<DWORD>(Buffer.size());
        // An entry that fails to enumerate is skipped rather than ending the loop.
        if (RegEnumKeyExA(Key, I, Buffer.data(), &Length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            Names.emplace_back(Buffer.data(), Length);
    }
    return Names;
}

std::vector<std::string> ValueNames(HKEY Key)
{
    std::vector<std::string> Names;
    DWORD Count = 0, MaxLength = 0;
    if (!Key || RegQueryInfoKeyA(Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Count, &MaxLength,
                                 nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return Names;
    // Same buffer rule as SubKeyNames: the longest value name plus room for its terminator.
    std::vector<char> Buffer(MaxLength + 1);
    for (DWORD I = 0; I < Count; ++I) {
        DWORD Length = static_cast<DWORD>(Buffer.size());
        if (RegEnumValueA(Key, I, Buffer.data(), &Length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            Names.emplace_back(Buffer.data(), Length);
    }
    return Names;
}

// The registry deletes only keys without subkeys: the subkeys go first.
bool DeleteTree(HKEY Base, const std::string& Path)
{
    {
        // The handle lives only in this block, so it is closed before the key itself is deleted
        // below.
        TKeyHandle Key;
        if (RegOpenKeyExA(Base, Path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, Key.Out()) != ERROR_SUCCESS)
            return false;
        // The names are taken as a list before any deletion, so removing subkeys cannot shift the
        // enumeration. Each subkey is removed depth first by its full path from Base. A subkey
        // that cannot be removed is not reported here; the final RegDeleteKeyA then fails because
        // children remain.
        for (const std::string& Name : SubKeyNames(Key.Get()))
            DeleteTree(Base, Path + "\\" + Name);
    }
    return RegDeleteKeyA(Base, Path.c_str()) == ERROR_SUCCESS;
}

void FillStrings(TStrings* Strings, const std::vector<std::string>& Names)
{
    // BeginUpdate and EndUpdate bracket the refill. The catch ends the update before rethrowing,
    // so a failing Add does not leave the list stuck in update mode.
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (const std::string& Name : Names)
            Strings->Add(Name);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

} // namespace

// ---- TRegistry ----

TRegistry::~TRegistry()
{
    // Closing also flushes the key unless lazy writing is on.
    CloseKey();
}

void TRegistry::SetRootKey(HKEY Value)
{
    // Setting the same root does nothing, and the open key stays open.
    if (Value == FRootKey)
        return;
    CloseKey();
    FRootKey = Value;
}

HKEY TRegistry::BaseKey(bool Relative) const
{
    // The open key is used only when a key is open and the name is relative; in every other case
    // the root is used.
    return FCurrentKey && Relative ? FCurrentKey : FRootKey;
}

void TRegistry::ChangeKey(HKEY Key, const std::string& Path)
{
    CloseKey();
    FCurrentKey = Key;
    FCurrentPath = Path;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate)
{
    bool Relative = IsRelative(Key);
    std::string Sub = WithoutLeadingBackslash(Key);
    HKEY NewKey = nullptr;
    // An empty Sub (from "" or "\") never creates; RegOpenKeyExA with an empty name opens a fresh
    // handle to the base key itself.
    LONG Result = CanCreate && !Sub.empty()
        ? RegCreateKeyExA(BaseKey(Relative), Sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr,
                          &NewKey, nullptr)
        : RegOpenKeyExA(BaseKey(Relative), Sub.c_str(), 0, FAccess, &NewKey);
    // On failure the current key stays open and unchanged.
    if (Result != ERROR_SUCCESS)
        return false;
    // Absolute names and opens from the root store Sub as is. With "A" open, the relative name "B"
    // stores "A\B", and an empty relative name keeps "A".
    std::string Path = Sub;
    if (FCurrentKey && Relative && !Sub.empty())
        Path = FCurrentPath + "\\" + Sub;
    else if (FCurrentKey && Relative)
        Path = FCurrentPath;
    // The old key is closed only now, after the new handle is open, because a relative open needed
    // the old key as its base.
    ChangeKey(NewKey, Path);
    return true;
}

// Some keys grant less than full read access; the narrower rights are tried in turn.
bool TRegistry::OpenKeyReadOnly(const std::string& Key)
{
    const REGSAM Tries[] = {KEY_READ, STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                            KEY_QUERY_VALUE};
    // Each try sets FAccess because OpenKey reads it. Success leaves FAccess at the right that
    // worked; if all fail, the old value is restored.
    REGSAM OldAccess = FAccess;
    for (REGSAM Try : Tries) {
        FAccess = Try;
        if (OpenKey(Key, false))
            return true;
    }
    FAccess = OldAccess;
    return false;
}

void TRegistry::CloseKey()
{
    if (!FCurrentKey)
        return;
    // With lazy writing, the default, flushing is left to the system.
    if (!FLazyWrite)
        RegFlushKey(FCurrentKey);
    RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

bool TRegistry::CreateKey(const std::string& Key)
{
    std::string Sub = WithoutLeadingBackslash(Key);
    // The new key is only created, not made current; TKeyHandle closes it on return. An empty name
    // raises instead of creating, so this answers true or raises and never returns false.
    TKeyHandle NewKey;
    if (Sub.empty() || RegCreateKeyExA(BaseKey(IsRelative(Key)), Sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       FAccess, nullptr, NewKey.Out(), nullptr) != ERROR_SUCCESS)
        throw ERegistryException("Failed to create key " + Key);
    return true;
}

// An empty name would stand for the base key itself, which is never deleted this way.
bool TRegistry::DeleteKey(const std::string& Key)
{
    std::string Sub = WithoutLeadingBackslash(Key);
    // DeleteTree reports only whether the named key itself went away.
    return !Sub.empty() && DeleteTree(BaseKey(IsRelative(Key)), Sub);
}

bool TRegistry::KeyExists(const std::string& Key)
{
    TKeyHandle Found;
    // Read rights only, so a key the caller may not write still counts as existing; the handle
    // closes on return.
    return RegOpenKeyExA(BaseKey(IsRelative(Key)), WithoutLeadingBackslash(Key).c_str(), 0,
                         STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, Found.Out()) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const std::string& Name)
{
    TValueInfo Info;
    return QueryInfo(FCurrentKey, Name, Info);
}

bool TRegistry::DeleteValue(const std::string& Name)
{
    // With no key open this answers false without calling the registry.
    return FCurrentKey && RegDeleteValueA(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& Name)
{
    return ReadStringValue(FCurrentKey, Name);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value)
{
    WriteStringValue(FCurrentKey, Name, Value);
}

int32_t TRegistry::ReadInteger(const std::string& Name)
{
    TValueInfo Info;
    std::vector<uint8_t> Data = ReadRaw(FCurrentKey, Name, Info);
    // Only a REG_DWORD of exactly four bytes is accepted.
    if (Info.Type != REG_DWORD || Data.size() != sizeof(int32_t))
        RaiseTypeError(Name);
    int32_t Value;
    std::memcpy(&Value, Data.data(), sizeof Value);
    return Value;
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value)
{
    WriteRaw(FCurrentKey, Name, REG_DWORD, &Value, sizeof Value);
}

bool TRegistry::ReadBool(const std::string& Name)
{
    // Any nonzero integer reads as true; the value must still be a REG_DWORD, so a flag stored as
    // text raises.
    return ReadInteger(Name) != 0;
}

void TRegistry::WriteBool(const std::string& Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}

double TRegistry::ReadFloat(const std::string& Name)
{
    TValueInfo Info;
    std::vector<uint8_t> Data = ReadRaw(FCurrentKey, Name, Info);
    // Floats are kept as the eight raw bytes of a double in a REG_BINARY value, so only eight-byte
    // binaries, such as those WriteFloat stores, read back.
    if (Info.Type != REG_BINARY || Data.size() != sizeof(double))
        RaiseTypeError(Name);
    double Value;
    std::memcpy(&Value, Data.data(), sizeof Value);
    return Value;
}

void TRegistry::WriteFloat(const std::string& Name, double Value)
{
    WriteRaw(FCurrentKey, Name, REG_BINARY, &Value, sizeof Value);
}

// Binary data may also be read from values of the types that have no reader of their own.
int32_t TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize)
{
    TValueInfo Info;
    if (!QueryInfo(FCurrentKey, Name, Info))
        return 0;
    // Text and DWORD values are refused; REG_BINARY and every other type are copied as raw bytes.
    bool Readable = Info.Type != REG_SZ && Info.Type != REG_EXPAND_SZ && Info.Type != REG_DWORD;
    // The size from the query is checked against BufSize before reading, so Buffer is never
    // overrun; a negative BufSize raises as a type error.
    if (!Readable || BufSize < 0 || Info.Size > static_cast<DWORD>(BufSize))
        RaiseTypeError(Name);
    std::vector<uint8_t> Data = ReadRaw(FCurrentKey, Name, Info);
    // Checked again because the value may change between the query and the read.
    if (Data.size() > static_cast<size_t>(BufSize))
        RaiseTypeError(Name);
    // A zero-byte value copies nothing and answers 0.
    if (!Data.empty())
        std::memcpy(Buffer, Data.data(), Data.size());
    return static_cast<int32_t>(Data.size());
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize)
{
    // A negative size raises rather than wrapping into a huge DWORD.
    if (BufSize < 0)
        RaiseSetError(Name);
    WriteRaw(FCurrentKey, Name, REG_BINARY, Buffer, static_cast<DWORD>(BufSize));
}

void TRegistry::GetKeyNames(TStrings* Strings)
{
    // With no key open, the list is cleared and left empty.
    FillStrings(Strings, SubKeyNames(FCurrentKey));
}

void TRegistry::GetValueNames(TStrings* Strings)
{
    FillStrings(Strings, ValueNames(FCurrentKey));
}

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const std::string& FileName) : TRegIniFile(FileName, KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const std::string& FileName, REGSAM Access) : TRegistry(Access), FFileName(FileName)
{
    // CanCreate is true, so constructing creates FileName below the root if it is missing. A
    // failed open is not reported and leaves no key open.
    OpenKey(FileName, true);
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default)
{
    // With no section, the open key is read directly. ValueExists is checked first, so a missing
    // value gives Default rather than the empty text ReadString would answer.
    if (Section.empty())
        return ValueExists(Ident) ? TRegistry::ReadString(Ident) : Default;
    TKeyHandle Key;
    // The section is opened with the object's own Access rights into a temporary key, leaving the
    // current key untouched; a section that can't be opened gives Default.
    if (RegOpenKeyExA(BaseKey(IsRelative(Section)), WithoutLeadingBackslash(Section).c_str(), 0, Access(),
                      Key.Out()) != ERROR_SUCCESS)
        return Default;
    TValueInfo Info;
    // A present value of a non-text type still raises from ReadStringValue.
    return QueryInfo(Key.Get(), Ident, Info) ? ReadStringValue(Key.Get(), Ident) : Default;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (Section.empty()) {
        TRegistry::WriteString(Ident, Value);
        return;
    }
    TKeyHandle Key;
    // Writing creates the section if needed; failure raises a set error naming the ident, not the
    // section.
    if (RegCreateKeyExA(BaseKey(IsRelative(Section)), WithoutLeadingBackslash(Section).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, Access(), nullptr, Key.Out(), nullptr) != ERROR_SUCCESS)
        RaiseSetError(Ident);
    WriteStringValue(Key.Get(), Ident, Value);
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    if (Section.empty()) {
        // An empty section removes the value from the open key; a failed delete is not reported.
        DeleteValue(Ident);
        return;
    }
    TKeyHandle Key;
    // A missing section or value is ignored without any report.
    if (RegOpenKeyExA(BaseKey(IsRelative(Section)), WithoutLeadingBackslash(Section).c_str(), 0, Access(),
                      Key.Out()) == ERROR_SUCCESS)
        RegDeleteValueA(Key.Get(), Ident.c_str());
}
