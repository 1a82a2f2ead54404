// The path side of the hierarchical key/value settings store that objects save
// themselves to. A storage has a current path; value paths are relative to it, may use
// "." and "..", and restart at the root when they begin with "\". A sub-storage takes
// over every value below its root path. A concrete store implements the Do... back-end
// operations, which receive the path left after resolution (always beginning with "\").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/core/List.h"

TARN_DECLARE_EXCEPTION(EUXLAppStorageError, Exception);

class TAppStorage;

struct TAppSubStorage {
    std::string RootPath;
    TAppStorage* Storage = nullptr;   // not owned
};

// Joins the segments into a path without empty, "." or ".." pieces and without a leading
// or trailing "\". A segment beginning with "\" drops the segments before it; a piece of
// n dots (n >= 2) removes the last n - 1 pieces appended so far.
std::string NormalizeStoragePath(const std::vector<std::string>& Segments);

// The item whose root path is the longest prefix of Path (the case ignored) that ends at a
// "\" of Path or at its end; the item at SkipIndex is not considered. Nil when none.
const TAppSubStorage* FindSubStorage(const std::vector<TAppSubStorage>& SubStorages, const std::string& Path,
                                     int SkipIndex);

class TAppStorage : public TComponent {
    TARN_CLASS(TAppStorage, TComponent)
public:
    explicit TAppStorage(TComponent* AOwner);

    const std::string& GetCurrentPath() const { return FCurrentPath; }
    void SetCurrentPath(const std::string& Path);

    std::vector<TAppSubStorage>& SubStorages() { return FSubStorages; }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool IsReadOnly();

    // Finds the storage responsible for Path and the path below it. A path that names a
    // sub-storage's root itself raises EUXLAppStorageError "Invalid path".
    void ResolvePath(const std::string& Path, TAppStorage*& Target, std::string& SubPath);

    bool ValueStored(const std::string& Path);
    int32_t ReadInteger(const std::string& Path, int32_t Default);
    std::string ReadString(const std::string& Path, const std::string& Default);
    bool ReadBoolean(const std::string& Path, bool Default);
    // Writes and deletes are skipped silently when the responsible storage is read-only.
    void DeleteValue(const std::string& Path);
    void WriteInteger(const std::string& Path, int32_t Value);
    void WriteString(const std::string& Path, const std::string& Value);
    void WriteBoolean(const std::string& Path, bool Value);

protected:
    virtual bool DoValueStored(const std::string& Path) = 0;
    virtual void DoDeleteValue(const std::string& Path) = 0;
    virtual int32_t DoReadInteger(const std::string& Path, int32_t Default) = 0;
    virtual void DoWriteInteger(const std::string& Path, int32_t Value) = 0;
    virtual std::string DoReadString(const std::string& Path, const std::string& Default) = 0;
    virtual void DoWriteString(const std::string& Path, const std::string& Value) = 0;
    virtual bool DoReadBoolean(const std::string& Path, bool Default) = 0;
    virtual void DoWriteBoolean(const std::string& Path, bool Value) = 0;
    virtual bool DoGetReadOnly() { return false; }

private:
    // The storage and sub-path for a write or delete; nil when that storage is read-only.
    TAppStorage* WritableTarget(const std::string& Path, std::string& SubPath);

    std::string FCurrentPath;
    std::vector<TAppSubStorage> FSubStorages;
    bool FReadOnly = false;
};

// Sets a storage's current path and restores the previous one when it goes.
class TStoragePath {
public:
    TStoragePath(TAppStorage* Storage, const std::string& Path) : FStorage(Storage), FSaved(Storage->GetCurrentPath())
    {
        FStorage->SetCurrentPath(Path);
    }
    ~TStoragePath() { FStorage->SetCurrentPath(FSaved); }
    TStoragePath(const TStoragePath&) = delete;
    TStoragePath& operator=(const TStoragePath&) = delete;

private:
    TAppStorage* FStorage;
    std::string FSaved;
};

// The property engines that storages may consult. The list owns them: an engine that
// leaves the list, or is still in it when the list goes, is freed.
class TUxAppStoragePropertyEngineList : public TList {
    TARN_CLASS(TUxAppStoragePropertyEngineList, TList)
public:
    ~TUxAppStoragePropertyEngineList() override;

protected:
    void Notify(void* Item, TListNotification Action) override;
};

// The program's one list: made by InitUxAppStorage, freed by FinalizeUxAppStorage.
extern TUxAppStoragePropertyEngineList* UxAppStoragePropertyEngineList;
void InitUxAppStorage();
void FinalizeUxAppStorage();
