/*
 * Keeps a process-wide, singly linked table of the named shared-memory blocks that this code has
 * mapped, guarded by a critical section. OpenSharedBlock reuses an entry with the same name or
 * maps a new view, CloseSharedBlock counts references down to the unmap, and
 * SharedBlockCreatedHere reports whether the mapping was made by this process. The lock is created
 * on first use, so the table works before any start-up code runs, and FinalizeUclSysUtils frees
 * it.
 */
#include "Components/ucl/system/UclSysUtils.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Components/ucl/system/UclSynch.h"
#include "Components/ucl/system/UclSysInfo.h"
#include "platform/SyncObjects.h"
#include "platform/core/Format.h"
#include "platform/core/SysUtils.h"

namespace {
struct TMMFHandleListItem {
    TMMFHandleListItem* Next;
    void* Address;
    HANDLE Handle;
    std::string Name;
    // The number of opens in this process that still hold the view.
    int References;
    // True only when neither OpenFileMappingA nor CreateFileMappingA found an existing mapping.
    bool CreatedHere;
};

TMMFHandleListItem* MmfList = nullptr;
std::atomic<TUclCriticalSection*> MmfListLock{nullptr};

// Holding it holds the table's lock. Two threads racing to create the critical section
// keep the first and free the other.
class TMmfTableLock {
public:
    TMmfTableLock() : FSection(Section()) { FSection->lock(); }
    ~TMmfTableLock() { FSection->unlock(); }
    TMmfTableLock(const TMmfTableLock&) = delete;
    TMmfTableLock& operator=(const TMmfTableLock&) = delete;

private:
    static TUclCriticalSection* Section()
    {
        if (TUclCriticalSection* Existing = MmfListLock.load())
            return Existing;
        auto* Fresh = new TUclCriticalSection;
        TUclCriticalSection* Expected = nullptr;
        // When another thread stored its section first, Expected receives that pointer and the
        // section created here is deleted, so every caller locks the same one.
        if (MmfListLock.compare_exchange_strong(Expected, Fresh))
            return Fresh;
        delete Fresh;
        return Expected;
    }
    TUclCriticalSection* FSection;
};

TMMFHandleListItem* FindMmfByName(const std::string& Name)
{
    // Names are matched with SameText. The first match wins, and it is the most recently opened
    // entry because new items go to the head.
    for (TMMFHandleListItem* Item = MmfList; Item; Item = Item->Next)
        if (SameText(Item->Name, Name))
            return Item;
    return nullptr;
}

bool NameRefusedOnOldNt(const std::string& Name)
{
    return UclSysInfo.Version <= osWinNT4 && (Name.empty() || Name.find('\\') != std::string::npos);
}
}

int OpenSharedBlock(void*& Address, const std::string& Name, uint32_t Size, uint32_t DesiredAccess)
{
    // This check runs before the lock is taken and reads UclSysInfo, so it depends on what
    // InitUclSysInfo has filled in.
    if (NameRefusedOnOldNt(Name))
        throw ESharedMemError(Format(SInvalidMmfName, {Name}));
    TMmfTableLock Lock;
    // A block already in the table is shared as it is: Size and DesiredAccess are ignored, and the
    // answer is 183 even when this process created it.
    if (TMMFHandleListItem* Item = FindMmfByName(Name)) {
        ++Item->References;
        Address = Item->Address;
        return ERROR_ALREADY_EXISTS;
    }
    int Result = 0;
    HANDLE Handle = OpenFileMappingA(DesiredAccess, FALSE, Name.c_str());
    if (Handle) {
        Result = ERROR_ALREADY_EXISTS;
    } else {
        // Creating a mapping needs a size. An existing mapping, in contrast, can be opened with
        // Size 0.
        if (Size == 0)
            throw ESharedMemError(Format(SEmptyMmf, {Name}));
        // PAGE_WRITECOPY is chosen only on 95/98/ME with FILE_MAP_COPY. On NT a FILE_MAP_COPY
        // request still creates the mapping with PAGE_READWRITE.
        DWORD Protect = UclSysInfo.OsIsNT || DesiredAccess != FILE_MAP_COPY ? PAGE_READWRITE : PAGE_WRITECOPY;
        Handle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, Protect, 0, Size, Name.c_str());
        if (!Handle)
            RaiseLastOSError();
        // Another process may create the mapping between the failed open and this call. The handle
        // then refers to that mapping, and the last error reports it.
        if (GetLastError() == ERROR_ALREADY_EXISTS)
            Result = ERROR_ALREADY_EXISTS;
    }
    // With Size 0, which is only reached for an opened mapping, the view covers the whole mapping.
    void* View = MapViewOfFile(Handle, DesiredAccess, 0, 0, Size);
    if (!View) {
        // The error is saved because CloseHandle may overwrite it, and RaiseLastOSError must
        // report the failure of MapViewOfFile.
        DWORD Code = GetLastError();
        CloseHandle(Handle);
        SetLastError(Code);
        RaiseLastOSError();
    }
    // The new entry goes to the head with one reference. CreatedHere is true only when Result is
    // 0.
    MmfList = new TMMFHandleListItem{MmfList, View, Handle, Name, 1, Result == 0};
    Address = View;
    return Result;
}

bool CloseSharedBlock(void*& Address)
{
    if (!Address)
        return true;
    TMmfTableLock Lock;
    // Walking pointer-to-link lets the matching item be unlinked without tracking the previous
    // one.
    for (TMMFHandleListItem** Link = &MmfList; *Link; Link = &(*Link)->Next) {
        TMMFHandleListItem* Item = *Link;
        if (Item->Address != Address)
            continue;
        // A count below 2 means this is the last reference, so the view is unmapped, the handle
        // closed and the entry freed.
        if (Item->References < 2) {
            UnmapViewOfFile(Item->Address);
            CloseHandle(Item->Handle);
            *Link = Item->Next;
            delete Item;
        } else {
            --Item->References;
        }
        Address = nullptr;
        return true;
    }
    return false;
}

bool SharedBlockCreatedHere(const void* Address)
{
    TMmfTableLock Lock;
    for (TMMFHandleListItem* Item = MmfList; Item; Item = Item->Next)
        if (Item->Address == Address)
            return Item->CreatedHere;
    return false;
}

std::string ModuleFileName(HMODULE Module)
{
    char Buffer[MAX_PATH + 1];
    // Length is the number of characters copied, 0 on failure, which gives an empty string. A
    // longer path is cut to the buffer.
    DWORD Length = GetModuleFileNameA(Module, Buffer, sizeof(Buffer));
    return std::string(Buffer, Length);
}

bool ReadFixedFileInfo(const std::string& FileName, VS_FIXEDFILEINFO& Info)
{
    DWORD Handle = 0;
    // Two calls are needed: the first gives the size of the version data and the second fills a
    // buffer of that size.
    DWORD Size = GetFileVersionInfoSizeA(FileName.c_str(), &Handle);
    if (Size == 0)
        return false;
    std::vector<char> Data(Size);
    if (!GetFileVersionInfoA(FileName.c_str(), Handle, Size, Data.data()))
        return false;
    void* Root = nullptr;
    UINT RootSize = 0;
    // The root path "\\" yields the VS_FIXEDFILEINFO block. A size mismatch is treated like a
    // missing block.
    if (!VerQueryValueA(Data.data(), "\\", &Root, &RootSize) || RootSize != sizeof(VS_FIXEDFILEINFO))
        return false;
    std::memcpy(&Info, Root, sizeof(Info));
    return true;
}

void ZeroFill(void* Buffer, int Size)
{
    // A zero or negative Size writes nothing.
    if (Size > 0)
        std::memset(Buffer, 0, static_cast<size_t>(Size));
}

void FinalizeUclSysUtils()
{
    // After the exchange, any later use of the table lock creates a fresh section. The entries of
    // the table are not freed here.
    delete MmfListLock.exchange(nullptr);
}
