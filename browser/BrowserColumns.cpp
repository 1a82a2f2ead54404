/*
 * Keeps the column definitions that the browser lays out and paints row by row. The definitions
 * are grouped into column sets held in a sorted collection, keyed by object class, option key and
 * parameter count; each set is a list of definitions with widths and running positions.
 * GetColumnSet gets an object's parameters from the browser's handler or from the object itself,
 * then finds or creates the matching set and refreshes it. It caches the last object and set, so
 * repeated lookups for the same object skip that work. The column classes given to the tree use
 * these sets for hit testing and cell bounds on every non-root row. The focused row is the
 * exception for cell bounds and keeps the header's.
 */
#include "browser/BrowserColumns.h"

#include <algorithm>
#include <functional>

#include "Components/DataTreeview/BaseDataTree.h"
#include "browser/Browser.h"
#include "platform/core/SysUtils.h"

namespace {

// These are the integer kinds whose shown value ZeroAsOne raises by one.
bool IsPlusOneKind(TSFieldKind Kind)
{
    return Kind == FK_Byte || Kind == FK_Word || Kind == FK_Integer || Kind == FK_LongWord;
}

}  // namespace

std::string ParamCellText(TTarnObject* S, const TLParam& P, const TParamsOpt& Opt)
{
    // Without its own object, or for a FK_Parameter field that is not ZeroAsOne, the text comes
    // from S. Otherwise the parameter's object gives the text. For an integer kind with ZeroAsOne
    // and non-empty text, the text is replaced by the value read at P.Index plus one, so a stored
    // 0 shows as "1".
    TTarnObject* R = P.Obj;
    if (!R || (!P.ZeroAsOne && P.FieldKind == FK_Parameter))
        return S->GetParamText(P, Opt);
    std::string Text = R->GetParamText(P, Opt);
    if (P.ZeroAsOne && IsPlusOneKind(P.FieldKind) && !Text.empty()) {
        const int32_t Value = R->GetFieldValue(P.FieldKind, P.FieldId, static_cast<uint16_t>(P.Index), 0);
        // A long word is unsigned: its largest value plus one is 4294967296, not 0.
        const int64_t Shown = P.FieldKind == FK_LongWord ? int64_t{static_cast<uint32_t>(Value)} : int64_t{Value};
        Text = IntToStr(Shown + 1);
    }
    return Text;
}

// ---- TColumndefs ----

TColumndefs::TColumndefs(TTarnBrowser* ABrowser, const TColumnSetKey& AKey, const TLParamDef& Arr,
                         const TParamsOpt& Opt)
    : TSCollection(8, 8), Browser(ABrowser), Key(AKey), SortableColumns(Opt.Words)
{
    // At most ParamCount definitions are taken, fewer when the array is shorter.
    for (int32_t I = 0; I < AKey.ParamCount && I < static_cast<int32_t>(Arr.size()); ++I)
        Insert(New<TColumnDef>(Arr[I]));
    // The new set is not yet in the collection, so it takes the sort column of the first set of
    // its class already there, or Opt.Selected when there is no such set or no browser.
    SortColumn = Browser ? Browser->SetClassSortColumn(AKey.ObjClass, Opt.Selected, true) : Opt.Selected;
    ComputePositions();
}

TColumnDef* TColumndefs::Def(int32_t Index)
{
    return static_cast<TColumnDef*>(At(Index));
}

void TColumndefs::UpdateFrom(const TLParamDef& Arr, int32_t Count)
{
    // The list is grown from the array or trimmed from the end to Count. Each definition then gets
    // its caption, title and parameter data from its array entry, and positions are recomputed
    // from the widths.
    Count = std::min(Count, static_cast<int32_t>(Arr.size()));
    while (this->Count() < Count)
        Insert(New<TColumnDef>(Arr[this->Count()]));
    while (this->Count() > Count)
        AtFree(this->Count() - 1);
    for (int32_t I = 0; I < Count; ++I) {
        TLParam& P = Def(I)->Param;
        P.Caption = Arr[I].Caption;
        P.Title = Arr[I].Title;
        CopyParamData(P, Arr[I]);
    }
    ComputePositions();
}

void TColumndefs::ComputePositions()
{
    // Each position is the sum of the earlier unzoomed widths: widths 100, 50 and 80 give
    // positions 0, 100 and 150.
    int32_t Position = 0;
    for (int32_t I = 0; I < Count(); ++I) {
        Def(I)->Position = Position;
        Position += Def(I)->Param.Width;
    }
}

bool TColumndefs::IsSortable(int32_t Column) const
{
    // The sortable columns are those listed in Opt.Words when the set was built.
    return std::find(SortableColumns.begin(), SortableColumns.end(), Column) != SortableColumns.end();
}

// ---- TColumnColl ----

TColumnColl::TColumnColl(TTarnBrowser* ABrowser) : TSortedCollection(16, 16), Browser(ABrowser) {}

TSortKey TColumnColl::KeyOf(void* Item)
{
    // Sets are keyed by the address of their own Key, which Compare reads back.
    return reinterpret_cast<TSortKey>(&static_cast<TColumndefs*>(Item)->Key);
}

int TColumnColl::Compare(TSortKey Key1, TSortKey Key2)
{
    // Sets order by class, then option key, then parameter count; two keys compare equal only when
    // all three match.
    const auto& A = *reinterpret_cast<const TColumnSetKey*>(Key1);
    const auto& B = *reinterpret_cast<const TColumnSetKey*>(Key2);
    if (A.ObjClass != B.ObjClass)
        return std::less<TClass>()(A.ObjClass, B.ObjClass) ? -1 : 1;
    if (A.OptionKey != B.OptionKey)
        return A.OptionKey < B.OptionKey ? -1 : 1;
    if (A.ParamCount != B.ParamCount)
        return A.ParamCount < B.ParamCount ? -1 : 1;
    return 0;
}

TColumndefs* TColumnColl::GetColumnSet(uint32_t NodeIndex, TTarnObject* Obj, bool Force)
{
    // Without Force, asking again for the last object returns the cached set, which is null if
    // none was found.
    if (!Force && Obj == FLastObject)
        return FLastSet;
    // Until a set is answered for Obj, no earlier object's set may stand for it.
    FLastObject = nullptr;
    FLastSet = nullptr;
    if (!Obj)
        return nullptr;
    try {
        TLParamDef Arr;
        TParamsOpt Opt;
        Browser->InitReadOut(Opt);
        bool DoDefault = true;
        // The browser's OnGetPDef handler may fill the array and clear DoDefault; otherwise the
        // object lists its own parameters. The node index reaches only the handler.
        uint16_t Count = FireOr(Browser->OnGetPDef(), uint16_t{0}, Obj, Arr, Opt, DoDefault, NodeIndex);
        if (DoDefault)
            Count = Obj->GetParams(Arr, Opt);
        // A count larger than the array is cut to the array's size. A count of zero leaves the
        // cache empty and returns null, so the next lookup asks again.
        Count = static_cast<uint16_t>(std::min<size_t>(Count, Arr.size()));
        if (Count == 0)
            return nullptr;
        // The same class with a different parameter count or option key gets its own set; a found
        // set is refreshed from the current array.
        TColumndefs* Set = FindOrCreate(TColumnSetKey{Obj->ClassType(), Count, Opt.Flag14}, Arr, Opt);
        Set->UpdateFrom(Arr, Count);
        FLastObject = Obj;
        FLastSet = Set;
    } catch (...) {
        // An object that cannot describe its columns shows its row without them.
    }
    // After an exception the cache stays cleared, so null is returned.
    return FLastSet;
}

TColumnDef* TColumnColl::GetColumnDef(uint32_t NodeIndex, TTarnObject* Obj, bool Force, int32_t Column)
{
    TColumndefs* Set = GetColumnSet(NodeIndex, Obj, Force);
    return Set ? Set->Def(Column) : nullptr;
}

void TColumnColl::Forget()
{
    FLastObject = nullptr;
    FLastSet = nullptr;
}

TColumndefs* TColumnColl::FindOrCreate(const TColumnSetKey& Key, const TLParamDef& Arr, const TParamsOpt& Opt)
{
    int32_t Index = 0;
    // Search fills Index with the found position; a new set is built from the array and options
    // only the first time its key is seen.
    if (Search(reinterpret_cast<TSortKey>(&Key), Index))
        return Set(Index);
    auto* Result = New<TColumndefs>(Browser, Key, Arr, Opt);
    Insert(Result);
    return Result;
}

// ---- TMyColumns ----

bool TMyColumns::OwnLayout(PDataNode Node) const
{
    // The own layout applies only with columns on and for a real, non-root row.
    return Browser && Browser->WithColumns() && Node && Node != Tree()->RootNode();
}

TColumnIndex TMyColumns::GetColumnAndBounds(PDataNode Node, TPoint P, int& Left, int& Right, bool Relative)
{
    if (!OwnLayout(Node))
        return inherited::GetColumnAndBounds(Node, P, Left, Right, Relative);
    // Columns are walked from the left edge, which is OffsetX when Relative, with the main column
    // widened by the indent; the first column whose right edge passes P.X is returned. Example:
    // with indent 20, widths 100 and 50, main column 0 and no offset, X 130 gives column 1 with
    // bounds 120 to 170, and X past 170 gives InvalidColumn.
    Left = Relative ? Tree()->OffsetX() : 0;
    Right = Left;
    TColumndefs* Set = Browser->NodeColumnSet(Node);
    const int Indent = Browser->NodeIndent(Node);
    const TColumnIndex Main = Header()->MainColumn();
    for (int32_t I = 0; Set && I < Set->Count(); ++I) {
        Right = Left + Browser->ZoomValue(Set->Def(I)->Param.Width) + (I == Main ? Indent : 0);
        if (P.X < Right)
            return I;
        Left = Right;
    }
    Left = Right;
    return InvalidColumn;
}

void TMyColumns::GetColumnBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right)
{
    // The focused row keeps the header's bounds, since the header already shows its set. NoColumn
    // spans the client width, and an undefined column falls back to the header.
    if (!OwnLayout(Node) || Node == Tree()->FocusedNode()) {
        inherited::GetColumnBounds(Node, Column, Left, Right);
        return;
    }
    if (Column == NoColumn) {
        Left = 0;
        Right = Tree()->ClientWidth();
        return;
    }
    TColumnDef* D = Browser->NodeColumnDef(Node, Column);
    if (!D) {
        inherited::GetColumnBounds(Node, Column, Left, Right);
        return;
    }
    // The layout is the same as in AdjustPaintCellRect, shifted by OffsetX.
    const int Indent = Browser->NodeIndent(Node);
    const int Width = Browser->ZoomValue(D->Param.Width);
    Left = Browser->ZoomValue(D->Position) + Tree()->OffsetX();
    if (Column == Header()->MainColumn()) {
        Right = Left + Width + Indent;
    } else {
        Left += Indent;
        Right = Left + Width;
    }
}

// ---- TMyHeader ----

TDataTreeColumnsClass TMyHeader::GetColumnsClass()
{
    // The header builds TMyColumns, which is what makes the cast in MyColumns hold.
    return &MakeDataTreeColumns<TMyColumns>;
}

TMyColumns* TMyHeader::MyColumns() const
{
    return static_cast<TMyColumns*>(Columns());
}
