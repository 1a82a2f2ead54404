// The frame's side of the column sets: the header follows the focused row, every other row
// is laid out and painted from its own set, and the user's column widths spread to the
// sets that show the same field.
#include <windows.h>
#include <commctrl.h>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "browser/Browser.h"
#include "browser/BrowserColumns.h"
#include "browser/SkinnedTree.h"
#include "tarnobject/Dirty.h"

namespace {

// The smallest width of a column, before zooming.
constexpr int MinColumnWidth = 16;
// The images of the check-image set that a Boolean check cell shows.
constexpr int CheckedImage = 13;
constexpr int UncheckedImage = 9;

// Only the stored value 2 centers a cell; every other value, including 0 and 1, left-justifies it,
// so no definition lays out right-justified text.
TAlignment CellAlignment(uint8_t Alignment)
{
    return Alignment == 2 ? taCenter : taLeftJustify;
}

// The header of a row without a column set: one blank column, as when columns were
// switched on, so that no other object's captions stand over the row.
void ShowNoColumnSet(TDTHeader* Header)
{
    TDataTreeColumns* Columns = Header->Columns();
    Columns->BeginUpdate();
    try {
        // Columns past the first are deleted from the end, and an empty header gets one added, so
        // exactly one column remains whatever the header held before.
        while (Columns->Count() > 1)
            Columns->Delete(Columns->Count() - 1);
        if (Columns->Count() == 0)
            Columns->Add();
        TDataTreeColumn* Column = Columns->Items(0);
        Column->SetText(std::wstring());
        Column->SetHint(std::wstring());
        Column->SetImageIndex(-1);
    } catch (...) {
        // EndUpdate runs before the rethrow so the header is not left inside an update that never
        // ends.
        Columns->EndUpdate();
        throw;
    }
    Columns->EndUpdate();
    // Clearing the sort column keeps the previous set's sort arrow off the blank column.
    Header->SetSortColumn(NoColumn);
}

}  // namespace

void TTarnBrowser::SetOnGetPDef(TGetPdef Value)
{
    FOnGetPDef = std::move(Value);
    // The cache in FColumnSets may hold a set built from the old handler's answer; forgetting it
    // makes the next lookup ask the new handler.
    FColumnSets->Forget();
}

TColumndefs* TTarnBrowser::NodeColumnSet(PDataNode Node)
{
    // The root row and a missing node have no column set. Without Force, a repeated lookup for the
    // object asked last returns the cached set without asking for its parameters again; this is
    // the cheap path that the paint and hit-test code call for each cell.
    if (!Node || Node == STreeView1->RootNode())
        return nullptr;
    return FColumnSets->GetColumnSet(Node->Index, NodeObject(Node), false);
}

TColumnDef* TTarnBrowser::NodeColumnDef(PDataNode Node, int32_t Column)
{
    TColumndefs* Set = NodeColumnSet(Node);
    return Set ? Set->Def(Column) : nullptr;
}

TColumndefs* TTarnBrowser::RefreshNodeColumnSet(PDataNode Node)
{
    // Like NodeColumnSet, but the lookup is forced, so the set is rebuilt from the object's
    // current parameters and becomes the cached set for the cheap lookups that follow.
    if (!Node || Node == STreeView1->RootNode())
        return nullptr;
    return FColumnSets->GetColumnSet(Node->Index, NodeObject(Node), true);
}

TColumnDef* TTarnBrowser::ColumnDefOfCell(PDataNode Node, int32_t Column)
{
    // A missing node stands for the focused row, and with columns off every cell is read through
    // the definition of column 0.
    if (!Node)
        Node = STreeView1->FocusedNode();
    return NodeColumnDef(Node, FWithColumns ? Column : 0);
}

int32_t TTarnBrowser::SetClassSortColumn(TClass ObjClass, int32_t Value, bool TakeFirst)
{
    // With TakeFirst, the first set of the class supplies the value and every later set of that
    // class is given it; without it, Value is written into every set of the class. If no set has
    // the class, Value comes back unchanged. Example: two sets of one class with sort columns 3
    // and 1, TakeFirst true, Value 0: Value becomes 3, the second set is set to 3, and 3 is
    // returned.
    bool First = true;
    for (int32_t I = 0; I < FColumnSets->Count(); ++I) {
        TColumndefs* Set = FColumnSets->Set(I);
        if (Set->ObjClass() != ObjClass)
            continue;
        if (TakeFirst && First)
            Value = Set->SortColumn;
        else
            Set->SortColumn = Value;
        First = false;
    }
    return Value;
}

// ---- switching columns on and off ----

void TTarnBrowser::SetWithColumns(bool Value)
{
    FWithColumns = Value;
    TDTHeader* Header = STreeView1->Header();
    TCustomDataTreeOptions* O = STreeView1->TreeOptions();
    TDTMiscOptions Misc = O->MiscOptions();
    TDTAutoOptions Auto = O->AutoOptions();
    // One handler for both: it tells a cell's double click from a row's.
    STreeView1->OnColumnDblClick = [this](TBaseDataTree* Sender, TColumnIndex Column, TShiftState Shift,
                                          const THitInfo& HitInfo) {
        // The double-click handler is installed in both branches, so it stays set whether columns
        // are on or off.
        STreeView1ColumnDblClick(Sender, Column, Shift, HitInfo);
    };
    // Switching on keeps at least one header column, makes cells editable and lets focus changes
    // scroll. Switching off hides and clears the header and drops the paint hooks.
    if (Value) {
        if (Header->Columns()->Count() == 0)
            Header->Columns()->Add();
        Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
        Misc.Include(toEditable);
        Auto.Exclude(toDisableAutoscrollOnFocus);
        InstallColumnHooks();
    } else {
        Header->SetOptions(Header->Options() - TDTHeaderOptions{hoVisible});
        Misc.Exclude(toEditable);
        Auto.Include(toDisableAutoscrollOnFocus);
        Header->Columns()->Clear();
        RemoveColumnHooks();
    }
    O->SetMiscOptions(Misc);
    O->SetAutoOptions(Auto);
    // Repaint so every row is laid out again under the new setting.
    STreeView1->Invalidate();
}

void TTarnBrowser::InstallColumnHooks()
{
    // These hooks route the tree's painting through each row's own column set: the cell rectangle,
    // the row's pre-paint refresh, the cell contents and whether a cell exists at all.
    STreeView1->OnAdjustPaintCellRect = [this](TBaseDataTree* Sender, TDTPaintInfo& PaintInfo,
                                               TColumnIndex& NextNonEmpty) {
        AdjustPaintCellRect(Sender, PaintInfo, NextNonEmpty);
    };
    STreeView1->OnBeforeItemPaint = [this](TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node,
                                           const TRect& ItemRect, bool& CustomDraw) {
        STreeView1BeforeItemPaint(Sender, TargetCanvas, Node, ItemRect, CustomDraw);
    };
    STreeView1->OnPaintNode = [this](TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, bool& DefaultDraw) {
        PaintCell(Sender, PaintInfo, DefaultDraw);
    };
    STreeView1->OnGetCellVisible = [this](TBaseDataTree* Sender, const TDTPaintInfo& PaintInfo) {
        return IsCellVisible(Sender, PaintInfo);
    };
}

void TTarnBrowser::RemoveColumnHooks()
{
    STreeView1->OnAdjustPaintCellRect = nullptr;
    STreeView1->OnBeforeItemPaint = nullptr;
    STreeView1->OnPaintNode = nullptr;
}

// ---- the header follows the focused row ----

void TTarnBrowser::STreeView1BeforeItemPaint(TBaseDataTree*, TCanvas*, PDataNode Node, const TRect&, bool&)
{
    // The focused row drives the header, except while a header column is being tracked, so the
    // header is not rebuilt in the middle of a drag. Every other row forces a fresh lookup before
    // its cells paint, which also leaves that row's object cached for the cheap lookups its cells
    // make.
    if (Node == STreeView1->FocusedNode() && !STreeView1->Header()->States().Contains(hsTracking))
        ApplyColumnSetToHeader(Node, NodeObject(Node));
    else
        RefreshNodeColumnSet(Node);
}

void TTarnBrowser::ApplyColumnSetToHeader(PDataNode Node, TTarnObject* Obj)
{
    if (!FWithColumns || !Node)
        return;
    // While FHeaderUpdate is above zero, STreeView1ColumnResize ignores the widths set here, so a
    // header rebuild never writes back into the definitions or spreads to other sets. The counter
    // is lowered again on both the normal and the exception path.
    ++FHeaderUpdate;
    try {
        // The lookup is forced only while the tree holds fewer than two nodes; otherwise the set
        // cached by the last lookup for this object is reused.
        TColumndefs* S = FColumnSets->GetColumnSet(Node->Index, Obj, STreeView1->TotalCount() < 2);
        if (S) {
            TDTHeader* Header = STreeView1->Header();
            TDataTreeColumns* Columns = Header->Columns();
            // With the same column count, each header column is rewritten in place. Otherwise the
            // header is trimmed from the end, the surviving columns are rewritten, and new columns
            // are added and filled one by one. All of this runs inside one update with auto-resize
            // off, so the header does not stretch columns while their number changes; the saved
            // options are restored on both paths.
            if (Columns->Count() == S->Count()) {
                for (int32_t I = 0; I < S->Count(); ++I)
                    ApplyDefinitionToColumn(I, S->Def(I), Node, Obj);
            } else {
                const TDTHeaderOptions Saved = Header->Options();
                Header->SetOptions(Saved - TDTHeaderOptions{hoAutoResize});
                Columns->BeginUpdate();
                try {
                    while (Columns->Count() > S->Count())
                        Columns->Delete(Columns->Count() - 1);
                    for (int32_t I = 0; I < Columns->Count(); ++I)
                        ApplyDefinitionToColumn(I, S->Def(I), Node, Obj);
                    while (Columns->Count() < S->Count()) {
                        Columns->Add();
                        ApplyDefinitionToColumn(Columns->Count() - 1, S->Def(Columns->Count() - 1), Node, Obj);
                    }
                } catch (...) {
                    Columns->EndUpdate();
                    Header->SetOptions(Saved);
                    throw;
                }
                Columns->EndUpdate();
                Header->SetOptions(Saved);
            }
            // FSortKind and FSortId record the field behind the sort column; when the sort column
            // has no definition they are reset to undefined and 0.
            TColumnDef* Sorted = S->Def(S->SortColumn);
            FSortKind = Sorted ? Sorted->Param.FieldKind : FK_Undefined;
            FSortId = Sorted ? Sorted->Param.FieldId : 0;
            Header->SetSortColumn(S->SortColumn);
        } else {
            ShowNoColumnSet(STreeView1->Header());
            FSortKind = FK_Undefined;
            FSortId = 0;
        }
        STreeView1->Header()->Invalidate(nullptr);
        // A shrink or a hidden column can leave the focused column outside the visible header, so
        // it is moved back in.
        KeepFocusedColumnInHeader();
    } catch (...) {
        --FHeaderUpdate;
        throw;
    }
    --FHeaderUpdate;
}

void TTarnBrowser::ApplyDefinitionToColumn(int32_t Index, TColumnDef* D, PDataNode Node, TTarnObject* Obj)
{
    TDataTreeColumn* Column = STreeView1->Header()->Columns()->Items(Index);
    const TLParam& P = D->Param;
    // The main column is widened by the row's indent on top of the zoomed definition width.
    // Example: if ZoomValue turns 100 into 150 and 16 into 24, an indent of 20 gives a width of
    // 170 and a minimum of 44, where another column would get 150 and 24.
    if (Index == STreeView1->Header()->MainColumn()) {
        // The main column also holds the row's indent; the definition keeps 16 pixels at least.
        const int Indent = NodeIndent(Node);
        Column->SetMinWidth(Indent + ZoomValue(MinColumnWidth));
        Column->SetWidth(ZoomValue(P.Width) + Indent);
    } else {
        Column->SetMinWidth(ZoomValue(MinColumnWidth));
        Column->SetWidth(ZoomValue(P.Width));
    }
    Column->SetText(AnsiToWide(P.Caption));
    Column->SetMargin(STreeView1->Margin());
    Column->SetHint(AnsiToWide(P.Title));
    Column->SetImageIndex(HeaderImage(P, Obj));
    Column->SetOptions(Column->Options() + TDTColumnOptions{coVisible});
    // Every non-text field is centered in the header; text fields keep the column's current
    // alignment.
    if (P.FieldKind != FK_Text)
        Column->SetAlignment(taCenter);
}

int32_t TTarnBrowser::HeaderImage(const TLParam& P, TTarnObject* Obj)
{
    // The LP_NoHeaderImage option or a missing target gives -1, no image. A parameter with its own
    // object asks that object's notify target; otherwise the row's object answers.
    if (P.Options & LP_NoHeaderImage)
        return -1;
    TTarnObject* Target = P.Obj ? P.Obj->NotifyTarget() : Obj;
    if (!Target)
        return -1;
    try {
        // The index says whether the target is the row's own object; the number names the field.
        return Target->GetFieldValue(FK_FieldImage, P.FieldKind, Target == Obj ? 1 : 0,
                                     static_cast<uint16_t>(P.FieldId));
    } catch (...) {
        // The header follows the focused row on every paint; a failing object shows no image.
        return -1;
    }
}

void TTarnBrowser::KeepFocusedColumnInHeader()
{
    TDataTreeColumns* Columns = STreeView1->Header()->Columns();
    const TColumnIndex Focused = STreeView1->FocusedColumn();
    // A focused column beyond the header's end moves to the last visible one, and a hidden one
    // moves to the next visible one; a negative focused column is left alone.
    if (Focused >= Columns->Count())
        STreeView1->SetFocusedColumn(Columns->GetLastVisibleColumn());
    else if (Focused >= 0 && !Columns->Items(Focused)->Options().Contains(coVisible))
        STreeView1->SetFocusedColumn(Columns->GetNextVisibleColumn(Focused));
}

// ---- per-row cells ----

void TTarnBrowser::AdjustPaintCellRect(TBaseDataTree*, TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty)
{
    TColumndefs* Set = NodeColumnSet(PaintInfo.Node);
    TColumnDef* D = Set ? Set->Def(PaintInfo.Column) : nullptr;
    // A column that the row's set does not define gets its left edge set to 0xFFFF, and the column
    // walk stops there.
    if (!D) {
        PaintInfo.CellRect.Left = 0xFFFF;
        NextNonEmpty = InvalidColumn;
        return;
    }
    const bool Main = PaintInfo.Column == STreeView1->Header()->MainColumn();
    const int Indent = NodeIndent(PaintInfo.Node);
    // Position is the unzoomed sum of the earlier widths. The main column takes the indent on its
    // right edge, and every later column shifts right by it. Example without zoom, with indent 20,
    // widths 100 and 50 and main column 0: column 0 runs from 0 to 120 and column 1 from 120 to
    // 170.
    PaintInfo.CellRect.Left = ZoomValue(D->Position) + (Main ? 0 : Indent);
    PaintInfo.CellRect.Right = PaintInfo.CellRect.Left + ZoomValue(D->Param.Width) + (Main ? Indent : 0);
    PaintInfo.Alignment = CellAlignment(D->Param.Alignment);
    int32_t Count = Set->Count();
    // The focused row is bounded by the header, so its walk stops at the header's column count
    // even when its set is longer.
    if (PaintInfo.Node == STreeView1->FocusedNode())
        Count = std::min(Count, STreeView1->Header()->Columns()->Count());
    NextNonEmpty = PaintInfo.Column + 1 < Count ? PaintInfo.Column + 1 : InvalidColumn;
}

bool TTarnBrowser::IsCellVisible(TBaseDataTree*, const TDTPaintInfo& PaintInfo)
{
    // With columns on, a cell exists only where the row's set defines it; with columns off, the
    // header's columns decide.
    if (FWithColumns)
        return NodeColumnDef(PaintInfo.Node, PaintInfo.Column) != nullptr;
    return STreeView1->Header()->Columns()->IsValidColumn(PaintInfo.Column);
}

void TTarnBrowser::PaintCell(TBaseDataTree*, TDTPaintInfo& PaintInfo, bool& DefaultDraw)
{
    // DefaultDraw starts true so the tree draws the cell's text unless the OnPaintCell handler or
    // the value painter takes the cell over. A parameter with its own object paints that object's
    // field, else the row's.
    DefaultDraw = true;
    TColumnDef* D = NodeColumnDef(PaintInfo.Node, PaintInfo.Column);
    if (!D)
        return;
    const TLParam& P = D->Param;
    TTarnObject* Obj = P.Obj ? P.Obj : NodeObject(PaintInfo.Node);
    Fire(OnPaintCell, this, DefaultDraw, Obj, P.FieldKind, P.FieldId, PaintInfo);
    // A handler that clears DefaultDraw has painted the cell itself, and without an object there
    // is no value to draw.
    if (!DefaultDraw || !Obj)
        return;
    try {
        PaintCellValue(PaintInfo, P, Obj, DefaultDraw);
    } catch (...) {
        // An object that cannot give the value paints nothing of it; an error box here
        // would come back with every repaint.
    }
}

void TTarnBrowser::PaintCellValue(TDTPaintInfo& PaintInfo, const TLParam& P, TTarnObject* Obj, bool& DefaultDraw)
{
    TCanvas* Canvas = PaintInfo.Canvas;
    const TRect& Cell = PaintInfo.CellRect;
    switch (P.FieldKind) {
    case FK_Word:
        // The field value is cut to its low 16 bits, and the bar fills the bottom LevelBarHeight
        // pixels of the cell in proportion to it. Example: a 200-pixel cell and a value of 0x8000
        // give 200 * 32768 / 65535 = 100 pixels. Only TRealTime objects switch the brush to red;
        // others use the canvas's current brush.
        if (P.Options & LP_LevelBar) {
            const int64_t Value = static_cast<uint16_t>(Obj->GetFieldValue(FK_Word, P.FieldId, 0, 0));
            if (Is<TRealTime>(Obj))
                Canvas->Brush()->SetColor(clRed);
            const int Width = static_cast<int>(Cell.Width() * Value / 0xFFFF);
            Canvas->FillRect(TRect{Cell.Left, Cell.Bottom - LevelBarHeight, Cell.Left + Width, Cell.Bottom});
        }
        break;
    case FK_Color: {
        const int32_t Value = Obj->GetFieldValue(FK_Color, P.FieldId, 0, 0);
        // A color field fills the whole cell with the color and leaves DefaultDraw set, so the
        // tree's own drawing still follows.
        Canvas->Brush()->SetColor(static_cast<TColor>(Value));
        Canvas->FillRect(Cell);
        break;
    }
    case FK_Bool:
        if (P.Options & LP_CheckImage) {
            // A Boolean with a check image replaces the text: any value above zero shows the
            // checked image.
            DefaultDraw = false;
            PaintCheckImage(PaintInfo, Obj->GetFieldValue(FK_Bool, P.FieldId, 0, 0) > 0);
        }
        break;
    default:
        break;
    }
}

void TTarnBrowser::PaintCheckImage(TDTPaintInfo& PaintInfo, bool Checked)
{
    TCustomImageList* Images = STreeView1->CheckImages();
    // Without a check image list nothing is drawn, and since DefaultDraw was already cleared, no
    // text is drawn either.
    if (!Images)
        return;
    const TRect& R = PaintInfo.ContentRect;
    // The image is centered in the content rectangle: a 40-pixel-wide rectangle and a 16-pixel
    // image put it 12 pixels in.
    const int X = R.Left + (R.Width() - Images->Width()) / 2;
    const int Y = R.Top + (R.Height() - Images->Height()) / 2;
    TColor Foreground = Images->BlendColor();
    // On a selected row, the image blends with the focused selection color while the tree has
    // focus or is in popup mode, and with the unfocused one otherwise, matching the selection
    // behind it.
    if (PaintInfo.Node->States.Contains(nsSelected)) {
        const bool Active =
            STreeView1->Focused() || STreeView1->TreeOptions()->PaintOptions().Contains(toPopupMode);
        Foreground = Active ? STreeView1->Colors()->FocusedSelectionColor()
                            : STreeView1->Colors()->UnfocusedSelectionColor();
    }
    ImageList_DrawEx(Images->Handle(), Checked ? CheckedImage : UncheckedImage, PaintInfo.Canvas->Handle(), X, Y, 0,
                     0, ColorToImageListColor(Images->BkColor()), ColorToImageListColor(Foreground),
                     ILD_TRANSPARENT);
}

int TTarnBrowser::PrepareHint(PDataNode Node, TColumnIndex Column)
{
    TColumnDef* D = NodeColumnDef(Node, Column);
    // Check-image cells and cells flagged LP_TitleHint use the hmHint mode, and all others use
    // hmTooltip; the result is always 0.
    STreeView1->SetHintMode(D && (D->Param.Options & (LP_CheckImage | LP_TitleHint)) ? hmHint : hmTooltip);
    return 0;
}

// ---- the user's column widths and sorting ----

void TTarnBrowser::STreeView1ColumnResize(TDTHeader* Sender, TColumnIndex Column)
{
    // Widths set while the header is being rebuilt are not the user's and are ignored.
    if (FHeaderUpdate > 0)
        return;
    PDataNode Focused = STreeView1->FocusedNode();
    TColumndefs* S = NodeColumnSet(Focused);
    TColumnDef* D = S ? S->Def(Column) : nullptr;
    TDataTreeColumn* HeaderColumn = Sender->Columns()->Items(Column);
    if (!D || !HeaderColumn)
        return;
    const bool Main = Column == Sender->MainColumn();
    int Width = HeaderColumn->Width();
    // The header width is turned back into a definition width: the main column loses the row's
    // indent, and the rest is unzoomed and kept to at least 16. Example: if UnzoomValue turns 150
    // into 100, a main column of 170 with indent 20 stores 100.
    if (Main)
        Width -= NodeIndent(Focused);
    Width = std::max(MinColumnWidth, UnzoomValue(Width));
    D->Param.Width = Width;
    // A main column's width spreads to sets of every class, other columns only to sets of the same
    // class. ComputePositions then moves the later columns of this set.
    ShareColumnWidth(S, Column, Width, Main);
    S->ComputePositions();
}

void TTarnBrowser::ShareColumnWidth(TColumndefs* Source, int32_t Column, int32_t Width, bool AllClasses)
{
    // A set takes the width only where the same column index shows the same field kind and id.
    // Sets that already have that width are skipped, so their positions are not recomputed for
    // nothing.
    const TLParam& P = Source->Def(Column)->Param;
    for (int32_t I = 0; I < FColumnSets->Count(); ++I) {
        TColumndefs* Set = FColumnSets->Set(I);
        if (Set == Source || (!AllClasses && Set->ObjClass() != Source->ObjClass()))
            continue;
        TColumnDef* D = Set->Def(Column);
        if (!D || D->Param.FieldKind != P.FieldKind || D->Param.FieldId != P.FieldId || D->Param.Width == Width)
            continue;
        D->Param.Width = Width;
        Set->ComputePositions();
    }
}

void TTarnBrowser::STreeView1HeaderClick(TDTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                         TShiftState Shift, int, int)
{
    // Only a plain left click sorts; any click still focuses the clicked column at the end.
    if (Button != mbLeft || Shift.ContainsAny({ssShift, ssCtrl, ssAlt}))
        return;
    if (PDataNode Focused = STreeView1->FocusedNode()) {
        TColumndefs* S = FColumnSets->GetColumnSet(Focused->Index, CellObject(), STreeView1->TotalCount() < 2);
        if (S && S->IsSortable(Column)) {
            // Clicking the sort column again flips the direction, and clicking another sortable
            // column makes it the sort column. The new column is stored in this set and then in
            // every set of its class, so rows of that class sort alike.
            if (Sender->SortColumn() == Column)
                Sender->SetSortDirection(Sender->SortDirection() == sdAscending ? sdDescending : sdAscending);
            else
                Sender->SetSortColumn(Column);
            S->SortColumn = Sender->SortColumn();
            SetClassSortColumn(S->ObjClass(), S->SortColumn, false);
        }
    }
    STreeView1->SetFocusedColumn(Column);
}
