/*
 * Item-id lists are built, measured, copied and joined through the shell's allocator, which is
 * fetched afresh for each allocation or free and released at once. A TskShellFolder keeps its own
 * copy of a relative list and builds its absolute list by joining that copy to its parent's
 * absolute list, or to the desktop's list when it has no parent. Start-up makes DesktopFolder
 * first and then the lock; shut-down frees both. A folder made without a parent takes
 * DesktopFolder as its parent, so it needs start-up to have run.
 */
#include "Components/skins/engine/skShellCtrls.h"

#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

#include "platform/SyncObjects.h"

TskShellFolder* DesktopFolder = nullptr;

namespace {
std::unique_ptr<TCriticalSection, TObjectDeleter> ShellLock;

// memcpy reads the 16-bit size field with no alignment demand, since an item can start at any
// byte.
uint16_t IdItemSize(LPCITEMIDLIST Item)
{
    uint16_t Size;
    std::memcpy(&Size, Item, sizeof(Size));
    return Size;
}

struct TShellInterfaceRelease {
    void operator()(IUnknown* Interface) const { Interface->Release(); }
};

// The shell's allocator, released after each use.
IMalloc* ShellAllocator()
{
    IMalloc* Allocator = nullptr;
    OleCheck(SHGetMalloc(&Allocator));
    return Allocator;
}
}

void OleCheck(HRESULT Result)
{
    if (SUCCEEDED(Result))
        return;
    std::string Text = SystemErrorText(static_cast<unsigned long>(Result));
    if (Text.empty()) {
        std::ostringstream Code;
        // With no system text, the message is "OLE error" and the code in upper-case hexadecimal.
        Code << "OLE error " << std::hex << std::uppercase << static_cast<unsigned long>(Result);
        Text = Code.str();
    }
    throw EOleSysError(Text, Result);
}

LPITEMIDLIST AllocIdList(size_t Size)
{
    IMalloc* Allocator = ShellAllocator();
    auto* List = static_cast<LPITEMIDLIST>(Allocator->Alloc(Size));
    Allocator->Release();
    if (List)
        std::memset(List, 0, Size);
    return List;
}

void FreeIdList(LPITEMIDLIST List)
{
    if (!List)
        return;
    IMalloc* Allocator = ShellAllocator();
    Allocator->Free(List);
    Allocator->Release();
}

LPITEMIDLIST NextIdItem(LPCITEMIDLIST List)
{
    auto* Bytes = reinterpret_cast<const BYTE*>(List);
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(Bytes + IdItemSize(List)));
}

size_t IdListSize(LPCITEMIDLIST List)
{
    if (!List)
        return 0;
    // Starts at the terminator's two bytes: a list with one 20-byte item measures 22.
    size_t Size = sizeof(uint16_t);
    for (LPCITEMIDLIST Item = List; IdItemSize(Item) != 0; Item = NextIdItem(Item))
        Size += IdItemSize(Item);
    return Size;
}

LPITEMIDLIST CopyIdList(LPCITEMIDLIST List)
{
    // A block of no bytes would be no list, not even its terminator.
    if (!List)
        return nullptr;
    size_t Size = IdListSize(List);
    LPITEMIDLIST Copy = AllocIdList(Size);
    if (Copy && Size > 0)
        std::memcpy(Copy, List, Size);
    return Copy;
}

LPITEMIDLIST JoinIdLists(LPCITEMIDLIST First, LPCITEMIDLIST Second)
{
    // Only First's items are copied, without its terminator. For example, First with one 20-byte
    // item and Second with one 14-byte item (16 bytes with its terminator) give a 36-byte block.
    // With no Second, the last two bytes stay zero from AllocIdList and end the list.
    size_t FirstItems = First ? IdListSize(First) - sizeof(uint16_t) : 0;
    // A missing second list is the empty one: the join still ends in its terminator.
    size_t SecondSize = Second ? IdListSize(Second) : sizeof(uint16_t);
    LPITEMIDLIST Joined = AllocIdList(FirstItems + SecondSize);
    if (!Joined)
        return nullptr;
    auto* Bytes = reinterpret_cast<BYTE*>(Joined);
    if (FirstItems > 0)
        std::memcpy(Bytes, First, FirstItems);
    if (Second)
        std::memcpy(Bytes + FirstItems, Second, SecondSize);
    return Joined;
}

IShellFolder* GetDesktopShellFolder()
{
    IShellFolder* Folder = nullptr;
    OleCheck(SHGetDesktopFolder(&Folder));
    return Folder;
}

LPITEMIDLIST GetDesktopIdList()
{
    LPITEMIDLIST List = nullptr;
    OleCheck(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &List));
    return List;
}

TskShellFolder::TskShellFolder(TskShellFolder* Parent, IShellFolder* ShellFolder, LPCITEMIDLIST IdList)
    : FParent(Parent), FRelativeIdList(CopyIdList(IdList)), FDetails(New<TStringList>())
{
    if (Parent) {
        FAbsoluteIdList.reset(JoinIdLists(Parent->AbsoluteIdList(), IdList));
        // Counts the ancestors above Parent: a parent that has no parent of its own gives 0.
        for (TskShellFolder* Above = Parent->Parent(); Above; Above = Above->Parent())
            ++FLevel;
    } else {
        TIdListPtr Desktop(GetDesktopIdList());
        FAbsoluteIdList.reset(JoinIdLists(Desktop.get(), IdList));
        // While the desktop's own folder is being made, DesktopFolder is still nil, so that folder
        // has no parent.
        FParent = DesktopFolder;
    }
    // Taken last: a constructor that fails holds no reference.
    FShellFolder = ShellFolder;
    if (FShellFolder)
        FShellFolder->AddRef();
}

TskShellFolder::~TskShellFolder()
{
    if (FShellFolder)
        FShellFolder->Release();
}

void MakeDesktopFolder()
{
    LPITEMIDLIST Found = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &Found)) || !Found)
        return;
    TIdListPtr List(Found);
    std::unique_ptr<IShellFolder, TShellInterfaceRelease> Folder(GetDesktopShellFolder());
    // The constructor adds its own reference. The holder gives back the one from
    // SHGetDesktopFolder, even when construction throws.
    DesktopFolder = New<TskShellFolder>(nullptr, Folder.get(), List.get());
}

void InitializeShellFolders()
{
    MakeDesktopFolder();
    ShellLock.reset(New<TCriticalSection>());
}

void FinalizeShellFolders()
{
    FreeAndNil(DesktopFolder);
    ShellLock.reset();
}

TCriticalSection* ShellFoldersLock()
{
    return ShellLock.get();
}
