// The start of a shell browsing layer: item-id lists over the shell's allocator, and
// TskShellFolder, one shell folder with its relative and absolute item-id lists and its
// place among its ancestors. The skin engine's start-up makes the desktop's folder
// (DesktopFolder) and its shut-down frees it:
//
//   InitializeShellFolders();          // after OLE is initialised
//   ... DesktopFolder->ShellFolder() ...
//   FinalizeShellFolders();            // before OLE is uninitialised
//
// OLE comes first and goes last: the desktop's folder holds a COM interface, taken and
// released while OLE is up. No control browses the shell, so nothing else of the layer is
// held: no folder holds further interfaces, and the unit keeps no object or interface but
// the desktop's folder to release at shut-down.
//
// An item-id list is a run of items, each starting with its 16-bit size (the size field
// included), ended by a 16-bit zero.
#pragma once

#include <windows.h>
// Not the shell's object header: it names SMC_ macros that the skin commands use too.
#include <shtypes.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/StringList.h"

class TCriticalSection;
struct IShellFolder;

// A failed shell or OLE call, with its result code.
class EOleSysError : public Exception {
public:
    EOleSysError(std::string Message, HRESULT ErrorCode) : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
    HRESULT ErrorCode() const { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

// Raises EOleSysError with the system's text for a failed result.
void OleCheck(HRESULT Result);

// A zero-filled block of Size bytes from the shell's allocator; nil when it has no room.
LPITEMIDLIST AllocIdList(size_t Size);
// Gives the list back to the shell's allocator; nothing for nil.
void FreeIdList(LPITEMIDLIST List);
// The item after the one List points at.
LPITEMIDLIST NextIdItem(LPCITEMIDLIST List);
// The bytes of the whole list, terminator included; 0 for nil.
size_t IdListSize(LPCITEMIDLIST List);
// A new list with the same bytes; nil for nil or when the allocator has no room.
LPITEMIDLIST CopyIdList(LPCITEMIDLIST List);
// A new list: First without its terminator, then Second with its own. Either may be nil.
LPITEMIDLIST JoinIdLists(LPCITEMIDLIST First, LPCITEMIDLIST Second);

// An item-id list that goes back to the shell's allocator with its holder.
struct TIdListFree {
    void operator()(LPITEMIDLIST List) const { FreeIdList(List); }
};
using TIdListPtr = std::unique_ptr<ITEMIDLIST, TIdListFree>;

// The desktop's shell folder (the caller releases it) and its absolute item-id list (the
// caller frees it).
IShellFolder* GetDesktopShellFolder();
LPITEMIDLIST GetDesktopIdList();

class TskShellFolder : public TObject {
    TARN_CLASS(TskShellFolder, TObject)
public:
    // Keeps ShellFolder and a copy of IdList (relative to Parent). A folder without parent
    // hangs under DesktopFolder and joins its list to the desktop's own.
    TskShellFolder(TskShellFolder* Parent, IShellFolder* ShellFolder, LPCITEMIDLIST IdList);
    ~TskShellFolder() override;

    TskShellFolder* Parent() const { return FParent; }
    IShellFolder* ShellFolder() const { return FShellFolder; }
    LPCITEMIDLIST RelativeIdList() const { return FRelativeIdList.get(); }
    LPCITEMIDLIST AbsoluteIdList() const { return FAbsoluteIdList.get(); }
    // The ancestors above the parent the folder was made with.
    int Level() const { return FLevel; }
    TStringList* Details() const { return FDetails.get(); }

private:
    TskShellFolder* FParent;
    IShellFolder* FShellFolder = nullptr;
    TIdListPtr FRelativeIdList;
    TIdListPtr FAbsoluteIdList;
    int FLevel = 0;
    std::unique_ptr<TStringList, TObjectDeleter> FDetails;
};

// The desktop's folder while the engine runs; nil before start-up and after shut-down.
extern TskShellFolder* DesktopFolder;

// Makes DesktopFolder when the shell names the desktop; nothing otherwise.
void MakeDesktopFolder();
// Start-up and shut-down of the unit, inside the engine's OLE lifetime: the desktop's
// folder and the unit's lock are made and freed.
void InitializeShellFolders();
void FinalizeShellFolders();

// The unit's lock between its start-up and shut-down; nil before and after.
TCriticalSection* ShellFoldersLock();
