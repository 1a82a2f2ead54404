#include "browser/Browser.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "browser/BInterfaces.h"
#include "browser/BrowserColumns.h"
#include "browser/DialogHelpers.h"
#include "browser/InputBox.h"
#include "browser/SkinnedTree.h"
#include "tarnobject/core/DmxText.h"

namespace {

bool SelectedAbove(PDataNode Node)
{
    for (PDataNode Run = Node->Parent; Run; Run = Run->Parent)
        if (Run->States.Contains(nsSelected))
            return true;
    return false;
}

// Whether a keypad number fits the field it is stored into.
bool FitsField(TSFieldKind Kind, int64_t V)
{
    switch (Kind) {
    case FK_Byte: return V >= 0 && V <= std::numeric_limits<uint8_t>::max();
    case FK_ShortInt: return V >= std::numeric_limits<int8_t>::min() && V <= std::numeric_limits<int8_t>::max();
    case FK_Word:
    case FK_CalibrateValue: return V >= 0 && V <= std::numeric_limits<uint16_t>::max();
    case FK_SmallInt: return V >= std::numeric_limits<int16_t>::min() && V <= std::numeric_limits<int16_t>::max();
    case FK_Integer: return V >= std::numeric_limits<int32_t>::min() && V <= std::numeric_limits<int32_t>::max();
    case FK_LongWord: return V >= 0 && V <= std::numeric_limits<uint32_t>::max();
    default: return true;
    }
}

// The first bytes of a value, as wide as the field kind stores it.
size_t StoredWidth(TSFieldKind Kind)
{
    switch (Kind) {
    case FK_Byte:
    case FK_ByteKind:
    case FK_Bool: return 1;
    case FK_Word:
    case FK_WordKind: return 2;
    case FK_Integer:
    case FK_IntegerKind: return 4;
    default: return 0;
    }
}

}  // namespace

TTarnObject* TTarnBrowser::EditTarget(TTarnObject* Obj)
{
    return Obj ? Obj->NotifyTarget() : FocusedObject();
}

void TTarnBrowser::STreeView1Editing(TBaseDataTree*, PDataNode Node, TColumnIndex Column, bool& Allowed)
{
    TColumnDef* D = FWithColumns ? ColumnDefOfCell(Node, Column) : nullptr;
    Allowed = D && (D->Param.Options & LP_Editable) != 0;
}

void TTarnBrowser::STreeView1CreateEditor(TBaseDataTree*, PDataNode Node, TColumnIndex Column,
                                          TInterfacePtr<IDTEditLink>& EditLink)
{
    // The character starts only the edit it was typed for, not a later one the tree opens.
    const char StartChar = std::exchange(FStartChar, '\0');
    if (TColumnDef* D = NodeColumnDef(Node, Column))
        EditLink = New<TCustomTarnEditLink>(this, OnIncField, OnSetField, StartChar, D->Param);
}

void TTarnBrowser::StartEdit(char StartChar)
{
    if (!IsEditingAllowed())
        return;
    FStartChar = StartChar;
    PDataNode Node = STreeView1->FocusedNode();
    if (!Node)
        return;
    // The focused column may be one of a header that has since lost its columns.
    TColumnIndex Column = STreeView1->FocusedColumn();
    if (!STreeView1->Header()->Columns()->IsValidColumn(Column))
        Column = NoColumn;
    STreeView1->EditNode(Node, Column);
}

void TTarnBrowser::EditCell(char StartChar, TShiftState Shift)
{
    PDataNode Node = STreeView1->FocusedNode();
    if (!Node)
        return;
    const TColumnIndex Column = FWithColumns ? STreeView1->FocusedColumn() : 0;
    TColumnDef* D = FColumnSets->GetColumnDef(Node->Index, NodeObject(Node), true, Column);
    if (!D || !IsEditingAllowed())
        return;
    // A copy: the writes below may refresh the column set.
    const TLParam P = D->Param;
    bool Allow = true;
    Fire(OnEdit, this, Allow, EditTarget(P.Obj), P.FieldKind, P.FieldId, Shift);
    if (!Allow || StartChar != 0 || !P.Obj)
        return;

    switch (P.FieldKind) {
    case FK_Text:
    case FK_Date:
    case FK_WordKind:
    case FK_ByteKind:
    case FK_IntegerKind:
    case FK_PackedPalettes:
    case Fk_LongBits:
    case FK_WordBits: StartEdit(StartChar); break;
    case FK_Byte:
    case FK_Word:
    case FK_SmallInt:
    case FK_Integer:
    case FK_LongWord:
    case FK_Single:
    case FK_CalibrateValue:
    case FK_ShortInt:
        if (P.Number > 0)
            P.Obj->ToggleBitField(true, P.FieldKind, P.FieldId, P.Number);
        else if ((P.Options & LP_KeypadEntry) && InputHasText(Shift))
            StoreKeypadNumber(P);
        else
            StartEdit(StartChar);
        break;
    case FK_TimeDate:
    case FK_Pros1000:
    case FK_ProsWord:
        if (InputHasText(Shift))
            StoreKeypadText(P);
        else
            StartEdit(StartChar);
        break;
    case FK_Bool: ToggleBoolCell(P); break;
    case FK_Special:
    case FK_Status:
        // The objects treat clearing such a field as a command (a box's IP cell opens the
        // Set IP dialog).
        if (P.Options & LP_FieldCommand)
            P.Obj->ClearField(true, P.FieldKind, P.FieldId);
        break;
    case FK_ChanLevel:
        if (P.Options & LP_ChanLevelEntry)
            StoreKeypadLevel(EditTarget(P.Obj), P.FieldKind, P.FieldId);
        break;
    default: break;
    }
}

void TTarnBrowser::StoreKeypadText(const TLParam& P)
{
    if (P.FieldKind == FK_ProsWord) {
        int64_t Tenths = DecimalTextToTenths(InputText(true));
        StoreEditValue(EditTarget(P.Obj), P.FieldKind, P.FieldId, &Tenths);
        return;
    }
    double Time = P.FieldKind == FK_TimeDate ? InputAsDateTime(true) : DecimalTextToTime(InputText(true));
    StoreEditValue(EditTarget(P.Obj), P.FieldKind, P.FieldId, &Time);
}

void TTarnBrowser::ToggleBoolCell(const TLParam& P)
{
    TTarnObject* Target = EditTarget(P.Obj);
    if (!Target)
        return;
    int64_t NewValue = Target->GetFieldValue(FK_Bool, P.FieldId, 0, 0) == 0 ? 1 : 0;
    if (EditReachesSelection())
        SetFieldOnSelection(FK_Bool, P.FieldId, &NewValue);
    else if (!TryFire(OnSetField, this, Target, FK_Bool, P.FieldId, &NewValue))
        Target->ToggleBoolField(true, P.FieldId);
}

void TTarnBrowser::StoreKeypadNumber(const TLParam& P)
{
    // Read first and consumed only once it fits, so that a number the field cannot take
    // stays in the keypad.
    int64_t Value = 0;
    if (P.Options & LP_DivBy10) {
        // Tenths come only from a live entry; a used one gives no value.
        if (!InputHasEntry(false))
            return;
        Value = InputAsTenths(false, true);
    } else if (P.Options & LP_Percent) {
        const int32_t Percent = InputAsInteger(false);
        if (Percent < 0 || Percent > 100) {
            ErrorBox("Number is out of range!", "Error", {mbOK});
            return;
        }
        Value = ByteOfPercent[static_cast<size_t>(Percent)];
    } else if (P.Options & LP_DmxAddress) {
        Value = InputAsDmxAddress(false);
    } else {
        Value = InputAsNumber(false);
    }
    if (!FitsField(P.FieldKind, Value)) {
        ErrorBox("Number is out of range!", "Error", {mbOK});
        return;
    }
    InputConsume();
    TTarnObject* Target = EditTarget(P.Obj);
    if (P.FieldKind == FK_Single) {
        float Single = static_cast<float>(Value);
        StoreEditValue(Target, P.FieldKind, P.FieldId, &Single);
    } else {
        StoreEditValue(Target, P.FieldKind, P.FieldId, &Value);
    }
}

void TTarnBrowser::StoreEditValue(TTarnObject* Target, TSFieldKind Kind, uint32_t Id, void* Data)
{
    if (TryFire(OnSetField, this, Target, Kind, Id, Data))
        return;
    if (EditReachesSelection())
        SetFieldOnSelection(Kind, Id, Data);
    else if (Target)
        Target->SetFieldChecked(true, Kind, Id, Data, 0, 0);
}

void TTarnBrowser::StoreKeypadLevel(TTarnObject* Obj, TSFieldKind Kind, uint32_t Id)
{
    if (!InputHasText({}))
        return;
    const int32_t Percent = InputAsInteger(true);
    if (Percent < 0 || Percent > 100)
        return;
    int64_t Level = ByteOfPercent[static_cast<size_t>(Percent)];
    if (!EditReachesSelection()) {
        if (Obj)
            Obj->SetFieldChecked(false, Kind, Id, &Level, 0, 0);
        return;
    }
    // Every row asks its own object, as a write of the user's does.
    std::vector<TTarnObject*> Objects;
    for (PDataNode Node = STreeView1->GetFirstSelected(); Node; Node = STreeView1->GetNextSelected(Node))
        if (TTarnObject* Row = NodeObject(Node))
            Objects.push_back(Row);
    for (TTarnObject* Row : Objects)
        Row->SetFieldChecked(true, Kind, Id, &Level, 0, 0);
}

void TTarnBrowser::SetFieldOnSelection(TSFieldKind Kind, uint32_t Id, void* Data)
{
    alignas(8) uint8_t Copy[MaxFieldValueSize] = {};
    const size_t Width = StoredWidth(Kind);
    if (Width)
        std::memcpy(Copy, Data, Width);
    void* Value = Width ? Copy : Data;

    // The targets are gathered first: a write may change the rows.
    const TColumnIndex Column = FWithColumns ? STreeView1->FocusedColumn() : 0;
    std::vector<TTarnObject*> Targets;
    for (PDataNode Node = STreeView1->GetFirstSelected(); Node; Node = STreeView1->GetNextSelected(Node)) {
        if (SelectedAbove(Node))
            continue;
        TColumnDef* D = FColumnSets->GetColumnDef(Node->Index, NodeObject(Node), true, Column);
        if (!D || D->Param.FieldKind != Kind || D->Param.FieldId != Id)
            continue;
        if (TTarnObject* Target = EditTarget(D->Param.Obj ? D->Param.Obj : NodeObject(Node)))
            Targets.push_back(Target);
    }
    for (TTarnObject* Target : Targets)
        Target->SetFieldChecked(true, Kind, Id, Value, 0, 0);
}

bool TTarnBrowser::EditReachesSelection()
{
    // A Ctrl+click takes a selected row out of the selection and leaves it focused: an edit
    // of that row is its own, and the rows still selected keep their values.
    PDataNode Edited = STreeView1->FocusedNode();
    return STreeView1->SelectedCount() >= 2 && Edited && STreeView1->Selected(Edited) && !SelectedAbove(Edited);
}

bool TTarnBrowser::SetFieldForSelection(TObject*, TTarnObject* Obj, TSFieldKind Kind, uint32_t Id, void* Data)
{
    if (!EditReachesSelection()) {
        if (Obj)
            Obj->SetFieldChecked(true, Kind, Id, Data, 0, 0);
    } else {
        SetFieldOnSelection(Kind, Id, Data);
    }
    return false;
}

void TTarnBrowser::TakeQueuedMouseMessages()
{
    TCustomForm* Form = GetParentForm(this);
    if (!Form || !Form->HandleAllocated())
        return;
    // Only what is queued already: the release may have been taken by someone else, and
    // waiting for it would hang the program.
    MSG Msg{};
    MSG Last{};
    bool Taken = false;
    while (PeekMessageA(&Msg, Form->Handle(), WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE)) {
        Last = Msg;
        Taken = true;
        if (Msg.message == WM_LBUTTONUP || Msg.message == WM_RBUTTONUP)
            break;
    }
    if (Taken)
        STreeView1->Perform(Last.message, Last.wParam, Last.lParam);
}

void TTarnBrowser::DoubleClickCell(TShiftState Shift)
{
    TakeQueuedMouseMessages();
    if (Shift.Contains(ssLeft))
        EditCell(0, Shift);
    Repaint();
}
