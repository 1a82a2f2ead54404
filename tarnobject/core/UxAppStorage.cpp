/*
 * Turns settings paths into one canonical form and routes reads and writes to the storage
 * responsible for them. Each public value operation joins the current path with the given path,
 * then finds the sub-storage whose root is the longest matching prefix. It strips that root and
 * calls the chosen storage's Do... operation with a path that begins with "\". Writes and deletes
 * go through WritableTarget, which drops them for a read-only target. The file also creates and
 * frees the global, owning list of property engines.
 */
#include "tarnobject/core/UxAppStorage.h"

#include <algorithm>

#include "Components/ucl/UclStrings.h"
#include "platform/core/SysUtils.h"

namespace {
void AppendPieces(std::vector<std::string>& Pieces, const std::string& Segment)
{
    size_t Start = 0;
    // Using "<=" also visits the piece after the last "\", including an empty one when the segment
    // ends in "\".
    while (Start <= Segment.size()) {
        size_t End = Segment.find('\\', Start);
        if (End == std::string::npos)
            End = Segment.size();
        const std::string Piece = Segment.substr(Start, End - Start);
        Start = End + 1;
        if (Piece.empty())
            continue;
        // A piece with any character other than "." is kept as it is; only pieces made of dots
        // alone fall through.
        if (Piece.find_first_not_of('.') != std::string::npos) {
            Pieces.push_back(Piece);
            continue;
        }
        // "." removes nothing and ".." removes one piece; removal stops at the root, so
        // "a\..\..\b" yields "b".
        size_t Remove = std::min(Piece.size() - 1, Pieces.size());
        Pieces.resize(Pieces.size() - Remove);
    }
}

// A root path matches when it ends at a "\" of Path or at Path's end.
bool RootMatches(const std::string& Root, const std::string& Path)
{
    if (Root.empty() || Root.size() > Path.size())
        return false;
    // This boundary check stops root "ab" from matching path "abc" while still matching "ab\c".
    if (Root.size() < Path.size() && Path[Root.size()] != '\\')
        return false;
    return AnsiSameText(CopyLeftChars(Path, static_cast<int>(Root.size())), Root);
}
}

std::string NormalizeStoragePath(const std::vector<std::string>& Segments)
{
    size_t First = 0;
    // The last segment that starts with "\" wins: {"\x\y", "..\z"} starts from "\x\y" and
    // normalizes to "x\z".
    for (size_t I = 0; I < Segments.size(); ++I)
        if (!Segments[I].empty() && Segments[I][0] == '\\')
            First = I;
    std::vector<std::string> Pieces;
    for (size_t I = First; I < Segments.size(); ++I)
        AppendPieces(Pieces, Segments[I]);
    std::string Result;
    for (const std::string& Piece : Pieces) {
        if (!Result.empty())
            Result += '\\';
        Result += Piece;
    }
    return Result;
}

const TAppSubStorage* FindSubStorage(const std::vector<TAppSubStorage>& SubStorages, const std::string& Path,
                                     int SkipIndex)
{
    const std::string Normal = NormalizeStoragePath({Path});
    const TAppSubStorage* Best = nullptr;
    size_t BestLength = 0;
    for (size_t I = 0; I < SubStorages.size(); ++I) {
        if (static_cast<int>(I) == SkipIndex)
            continue;
        const std::string Root = NormalizeStoragePath({SubStorages[I].RootPath});
        // Only a strictly longer root replaces Best, so among equal roots the earliest item wins.
        // A root that normalizes to empty never matches.
        if (RootMatches(Root, Normal) && (!Best || Root.size() > BestLength)) {
            Best = &SubStorages[I];
            BestLength = Root.size();
        }
    }
    return Best;
}

TAppStorage::TAppStorage(TComponent* AOwner) : TComponent(AOwner) {}

void TAppStorage::SetCurrentPath(const std::string& Path)
{
    FCurrentPath = NormalizeStoragePath({Path});
}

bool TAppStorage::IsReadOnly()
{
    // At design time the back end's own read-only answer is ignored, and only the flag counts.
    if (ComponentState().Contains(csDesigning))
        return FReadOnly;
    return FReadOnly || DoGetReadOnly();
}

void TAppStorage::ResolvePath(const std::string& Path, TAppStorage*& Target, std::string& SubPath)
{
    // A Path that begins with "\" makes NormalizeStoragePath drop FCurrentPath, so absolute paths
    // ignore the current path.
    SubPath = "\\" + NormalizeStoragePath({FCurrentPath, Path});
    Target = this;
    const TAppSubStorage* Sub = FindSubStorage(FSubStorages, SubPath, -1);
    if (!Sub || !Sub->Storage)
        return;
    Target = Sub->Storage;
    const size_t RootLength = NormalizeStoragePath({Sub->RootPath}).size();
    // For SubPath "\a\b\c" and root "a\b" (length 3), substr(4) gives "\c", which normalizes to
    // "c". The root is matched without regard to case, but only its length is used here.
    const std::string Rest = NormalizeStoragePath({SubPath.substr(1 + RootLength)});
    // An empty rest means Path named the sub-storage root itself, with no value below it.
    if (Rest.empty())
        throw EUXLAppStorageError("Invalid path");
    SubPath = "\\" + Rest;
}

TAppStorage* TAppStorage::WritableTarget(const std::string& Path, std::string& SubPath)
{
    TAppStorage* Target = nullptr;
    ResolvePath(Path, Target, SubPath);
    // ResolvePath always sets Target to this or to a sub-storage's non-nil Storage, so the
    // dereference never sees nil; its exception passes through to the caller.
    return Target->IsReadOnly() ? nullptr : Target;
}

bool TAppStorage::ValueStored(const std::string& Path)
{
    TAppStorage* Target = nullptr;
    std::string SubPath;
    ResolvePath(Path, Target, SubPath);
    // Resolution covers a single level: the target's own sub-storages and current path are not
    // applied, because its Do... operation is called directly.
    return Target->DoValueStored(SubPath);
}

int32_t TAppStorage::ReadInteger(const std::string& Path, int32_t Default)
{
    TAppStorage* Target = nullptr;
    std::string SubPath;
    ResolvePath(Path, Target, SubPath);
    return Target->DoReadInteger(SubPath, Default);
}

std::string TAppStorage::ReadString(const std::string& Path, const std::string& Default)
{
    TAppStorage* Target = nullptr;
    std::string SubPath;
    ResolvePath(Path, Target, SubPath);
    return Target->DoReadString(SubPath, Default);
}

bool TAppStorage::ReadBoolean(const std::string& Path, bool Default)
{
    TAppStorage* Target = nullptr;
    std::string SubPath;
    ResolvePath(Path, Target, SubPath);
    return Target->DoReadBoolean(SubPath, Default);
}

void TAppStorage::DeleteValue(const std::string& Path)
{
    std::string SubPath;
    if (TAppStorage* Target = WritableTarget(Path, SubPath))
        Target->DoDeleteValue(SubPath);
}

void TAppStorage::WriteInteger(const std::string& Path, int32_t Value)
{
    std::string SubPath;
    if (TAppStorage* Target = WritableTarget(Path, SubPath))
        Target->DoWriteInteger(SubPath, Value);
}

void TAppStorage::WriteString(const std::string& Path, const std::string& Value)
{
    std::string SubPath;
    if (TAppStorage* Target = WritableTarget(Path, SubPath))
        Target->DoWriteString(SubPath, Value);
}

void TAppStorage::WriteBoolean(const std::string& Path, bool Value)
{
    std::string SubPath;
    if (TAppStorage* Target = WritableTarget(Path, SubPath))
        Target->DoWriteBoolean(SubPath, Value);
}

TUxAppStoragePropertyEngineList* UxAppStoragePropertyEngineList = nullptr;

TUxAppStoragePropertyEngineList::~TUxAppStoragePropertyEngineList()
{
    Clear();
}

void TUxAppStoragePropertyEngineList::Notify(void* Item, TListNotification Action)
{
    // Clear in the destructor reports every item as deleted, so this also frees engines still in
    // the list when it goes.
    if (Action == lnDeleted)
        FreeObject(static_cast<TObject*>(Item));
}

void InitUxAppStorage()
{
    // Repeated calls keep the existing list; FinalizeUxAppStorage resets the pointer to nil, so a
    // later call can create it again.
    if (!UxAppStoragePropertyEngineList)
        UxAppStoragePropertyEngineList = New<TUxAppStoragePropertyEngineList>();
}

void FinalizeUxAppStorage()
{
    FreeAndNil(UxAppStoragePropertyEngineList);
}
