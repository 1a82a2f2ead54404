/*
 * Edits the predefined boxes of a box root in a four-column grid, one row per box, with the box
 * pointer kept as the object of the row's model column. SetObject fills the rows, SelectCell and
 * SelectRow load the selected row into the IP edit and the four spin edits, and each button writes
 * through the root, redraws its row and saves at once. FSelectedRow is the row Update and Add act
 * on, while Delete takes the grid's own current row. FCoupling keeps SpinChanged from reacting
 * while the spins are set from code.
 */
#include "kelbox/screens/KELBoxesFrm.h"

#include <algorithm>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcCaret.h"
#include "Components/xc/XcExtSpinEdit.h"
#include "kelbox/KelBoxes.h"
#include "platform/DialogService.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnnet/core/NetworkCalculator.h"

namespace {

// Grid columns; row 0 is the fixed header, so boxes start at row 1.
constexpr int ModelColumn = 0;
constexpr int IpColumn = 1;
constexpr int Range1Column = 2;
constexpr int Range2Column = 3;
// The channels of a DMX universe, 1 to 512, bound every spin edit.
constexpr int FirstChannel = 1;
constexpr int LastChannel = 512;
const char* const BoxesSection = "WanBoxes";

// Grid text of one range, as "1-512" for Min 1 and Max 512.
std::string RangeText(int Min, int Max)
{
    return IntToStr(Min) + "-" + IntToStr(Max);
}

// Only space characters are removed; other white space stays in the text.
std::string WithoutBlanks(std::string Text)
{
    std::erase(Text, ' ');
    return Text;
}

// Sets Edit's bounds, then brings its value within them.
void CoupleSpinRange(TXcExtSpinEdit* Edit, double Max, double Min)
{
    Edit->SetMinMaxValue(1, Min);
    Edit->SetMinMaxValue(2, Max);
    // The clamp's upper bound is raised to Min, so a Max below Min never gives std::clamp a
    // reversed range; the value then lands on Min.
    Edit->SetValue(2, std::clamp(Edit->Value(), Min, std::max(Min, Max)));
}

}  // namespace

TKelBoxesFrame::TKelBoxesFrame(TComponent* AOwner) : TPropsFrame(AOwner)
{
    SetBounds(0, 0, 435, 403);
    Label1 = PlaceControl<TLabel>(this, this, "Label1", 8, 4, 200, 13);
    Label1->SetCaption("Predefined Boxes");
    StringGrid1 = PlaceControl<TStringGrid>(this, this, "StringGrid1", 8, 20, 419, 280);
    StringGrid1->SetColCount(4);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetFixedRows(1);
    TGridOptions Options = StringGrid1->Options();
    Options.Include(goRowSelect);
    Options.Include(goColSizing);
    Options.Include(goEditing);
    StringGrid1->SetOptions(Options);
    StringGrid1->SetAnchors({akLeft, akTop, akRight, akBottom});
    // Refuses the header row and records any other selection as FSelectedRow.
    StringGrid1->OnSelectCell = [this](TObject*, int, int Row, bool& CanSelect) { SelectCell(Row, CanSelect); };

    Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 0, 304, 435, 99);
    Panel1->SetAlign(alBottom);
    Label6 = PlaceControl<TLabel>(this, Panel1, "Label6", 8, 8, 20, 13);
    Label6->SetCaption("IP");
    Edit1 = PlaceControl<TEdit>(this, Panel1, "Edit1", 8, 24, 120, 21);
    GroupBox1 = PlaceControl<TGroupBox>(this, Panel1, "GroupBox1", 140, 4, 200, 88);
    GroupBox1->SetCaption("DMX Range");
    for (const auto& [Name, Caption, Left, Top] :
         {std::tuple{"Label2", "1:", 8, 22}, std::tuple{"Label3", "2:", 8, 54}, std::tuple{"Label4", "-", 96, 22},
          std::tuple{"Label5", "-", 96, 54}})
        PlaceControl<TLabel>(this, GroupBox1, Name, Left, Top, 12, 13)->SetCaption(Caption);
    Spin1 = PlaceSpin("Spin1", 24, 18, FirstChannel);
    Spin3 = PlaceSpin("Spin3", 108, 18, LastChannel);
    Spin2 = PlaceSpin("Spin2", 24, 50, FirstChannel);
    Spin4 = PlaceSpin("Spin4", 108, 50, LastChannel);
    Button1 = PlaceControl<TButton>(this, Panel1, "Button1", 350, 8, 75, 25);
    Button1->SetCaption("Delete");
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2 = PlaceControl<TButton>(this, Panel1, "Button2", 350, 36, 75, 25);
    Button2->SetCaption("Update");
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3 = PlaceControl<TButton>(this, Panel1, "Button3", 350, 64, 75, 25);
    Button3->SetCaption("Add");
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };

    // After loading: the header and the column widths; the last row is the selected one.
    StringGrid1->SetCells(IpColumn, 0, "IP");
    StringGrid1->SetCells(Range1Column, 0, "Range 1");
    StringGrid1->SetCells(Range2Column, 0, "Range 2");
    for (int Column : {ModelColumn, Range1Column, Range2Column})
        StringGrid1->SetColWidths(Column, 60);
    StringGrid1->SetColWidths(IpColumn, 100);
    StringGrid1->SetRow(StringGrid1->RowCount() - 1);
    FSelectedRow = StringGrid1->Row();
}

// A spin for one channel bound, within 1..512 at first; both a change and leaving the edit run
// SpinChanged, so a value is coupled also when the edit is left.
TXcExtSpinEdit* TKelBoxesFrame::PlaceSpin(const char* Name, int Left, int Top, int Value)
{
    auto* Spin = PlaceControl<TXcExtSpinEdit>(this, GroupBox1, Name, Left, Top, 68, 21);
    Spin->SetFractionStep(0.1);
    Spin->Caret()->SetBlinkRate(530);
    Spin->SetAlignment(taCenter);
    Spin->Bevel()->SetMode(bmWindows);
    Spin->SetMinMaxValue(1, FirstChannel);
    Spin->SetMinMaxValue(2, LastChannel);
    Spin->SetValue(2, Value);
    Spin->OnChange = [this, Spin](TObject*) { SpinChanged(Spin); };
    Spin->OnExit = [this, Spin](TObject*) { SpinChanged(Spin); };
    return Spin;
}

TKelBoxes* TKelBoxesFrame::Root() const
{
    // Null when nothing, or something other than a box root, is bound; each button checks this
    // before writing.
    return dynamic_cast<TKelBoxes*>(BoundObject());
}

TKelBox* TKelBoxesFrame::BoxOfRow(int Row) const
{
    // Row 0 is the header and rows past the end have no box; the empty row of an empty list holds
    // null as well.
    if (Row <= 0 || Row >= StringGrid1->RowCount())
        return nullptr;
    return dynamic_cast<TKelBox*>(StringGrid1->Objects(ModelColumn, Row));
}

void TKelBoxesFrame::SetObject(TTarnObject* Obj)
{
    inherited::SetObject(Obj);
    TKelBoxes* Boxes = Root();
    if (!Boxes)
        return;
    // Only predefined boxes get rows, in the root's order; other children are skipped.
    std::vector<TKelBox*> Predefined;
    for (int32_t I = 0; I < Boxes->GetSubCount(); ++I)
        if (auto* Box = dynamic_cast<TKelBox*>(Boxes->GetSubObject(I)); Box && Box->Predefined())
            Predefined.push_back(Box);
    // The header row and one row per box; with none, one empty row holding no box.
    StringGrid1->SetRowCount(std::max<int>(2, static_cast<int>(Predefined.size()) + 1));
    // Each row is wiped before ShowRow, since ShowRow leaves a row without a box untouched: an
    // empty list thus shows row 1 blank.
    for (int Row = 1; Row < StringGrid1->RowCount(); ++Row) {
        for (int Column = 0; Column < StringGrid1->ColCount(); ++Column)
            StringGrid1->SetCells(Column, Row, "");
        StringGrid1->SetObjects(ModelColumn, Row, Row <= static_cast<int>(Predefined.size()) ? Predefined[Row - 1] : nullptr);
        ShowRow(Row);
    }
    // The old selection is kept when still in range, else pulled in: row 5 with two boxes becomes
    // row 2.
    FSelectedRow = std::clamp(FSelectedRow, 1, StringGrid1->RowCount() - 1);
    SelectRow();
}

void TKelBoxesFrame::ShowRow(int Row)
{
    TKelBox* Box = BoxOfRow(Row);
    if (!Box)
        return;
    StringGrid1->SetCells(ModelColumn, Row, "KEL2/10");
    StringGrid1->SetCells(IpColumn, Row, Box->GetIpText());
    StringGrid1->SetCells(Range1Column, Row, RangeText(Box->Min1(), Box->Max1()));
    StringGrid1->SetCells(Range2Column, Row, RangeText(Box->Min2(), Box->Max2()));
    StringGrid1->SetFixedRows(1);
}

bool TKelBoxesFrame::ValidateIp(std::string& Ip, int Row)
{
    Ip = WithoutBlanks(Edit1->Text());
    // An unreadable text raises the calculator's error, which reaches the error handler.
    const TIpReading Reading = ReadIpAddress(Ip);
    // The reader's text must equal the typed text, so any form the reader would write differently
    // is refused.
    if (Reading.Text != Ip) {
        // Refused with a beep, not silently: Update and Add would otherwise do nothing at all.
        DialogService().Beep(MB_ICONHAND);
        return false;
    }
    // Row itself is skipped so that Update may keep a box's own address; Add passes a row past the
    // end, so every listed row is compared.
    for (int Other = 1; Other < StringGrid1->RowCount(); ++Other)
        if (Other != Row && StringGrid1->Cells(IpColumn, Other) == Ip) {
            DialogService().MessageBox("IP " + Ip + " is already defined", "IP conflict", MB_OK);
            return false;
        }
    return true;
}

void TKelBoxesFrame::SelectCell(int Row, bool& CanSelect)
{
    if (Row == 0) {
        CanSelect = false;
        return;
    }
    // A click on the row already selected reloads nothing, so values being edited stay.
    if (Row == FSelectedRow)
        return;
    FSelectedRow = Row;
    SelectRow();
}

void TKelBoxesFrame::SelectRow()
{
    if (FSelectedRow <= 0 || FSelectedRow >= StringGrid1->RowCount())
        return;
    // The IP edit follows the row even when it has no box, showing its blank cell; the spins are
    // loaded only from a box.
    Edit1->SetText(StringGrid1->Cells(IpColumn, FSelectedRow));
    const TKelBox* Box = BoxOfRow(FSelectedRow);
    if (!Box)
        return;
    FCoupling = true;
    // The bounds left by the previous box are opened first, so that no new value is set against
    // them: Spin3 still bounded below by 300 would meet a new last channel of 20.
    Spin1->SetMinMaxValue(2, LastChannel);
    Spin2->SetMinMaxValue(2, LastChannel);
    Spin3->SetMinMaxValue(1, FirstChannel);
    Spin4->SetMinMaxValue(1, FirstChannel);
    Spin1->SetValue(2, Box->Min1());
    Spin3->SetValue(2, Box->Max1());
    Spin2->SetValue(2, Box->Min2());
    Spin4->SetValue(2, Box->Max2());
    // Then each first channel is capped by its last and each last floored by its first, the same
    // coupling SpinChanged keeps.
    Spin1->SetMinMaxValue(2, Spin3->Value());
    Spin2->SetMinMaxValue(2, Spin4->Value());
    Spin3->SetMinMaxValue(1, Spin1->Value());
    Spin4->SetMinMaxValue(1, Spin2->Value());
    FCoupling = false;
}

void TKelBoxesFrame::SpinChanged(TXcExtSpinEdit* Spin)
{
    if (FCoupling)
        return;
    // Set before coupling, since CoupleSpinRange changes another spin whose events come back here;
    // Spin1 raised to 100 while Spin3 shows 50 gives Spin3 the range 100..512 and the value 100.
    FCoupling = true;
    // Each range's first channel never passes its last, and both stay within 1..512.
    if (Spin == Spin1)
        CoupleSpinRange(Spin3, LastChannel, Spin1->Value());
    else if (Spin == Spin2)
        CoupleSpinRange(Spin4, LastChannel, Spin2->Value());
    else if (Spin == Spin3)
        CoupleSpinRange(Spin1, Spin3->Value(), FirstChannel);
    else if (Spin == Spin4)
        CoupleSpinRange(Spin2, Spin4->Value(), FirstChannel);
    FCoupling = false;
}

void TKelBoxesFrame::Save()
{
    // Callers have checked Root() before, so it is not null here.
    Root()->SaveBoxesDef("", BoxesSection);
}

void TKelBoxesFrame::Button2Click(TObject*)
{
    // Update: the address and both ranges from the edits go to the selected row's box, the row is
    // redrawn and the list saved; a refused address changes nothing.
    TKelBox* Box = BoxOfRow(FSelectedRow);
    std::string Ip;
    if (!Root() || !Box || !ValidateIp(Ip, FSelectedRow))
        return;
    Root()->SetBoxIp(Box, Ip);
    Root()->SetBoxRanges(Box, static_cast<uint16_t>(Spin1->Value()), static_cast<uint16_t>(Spin3->Value()),
                         static_cast<uint16_t>(Spin2->Value()), static_cast<uint16_t>(Spin4->Value()));
    ShowRow(FSelectedRow);
    Save();
}

void TKelBoxesFrame::Button3Click(TObject*)
{
    std::string Ip;
    if (!Root() || !ValidateIp(Ip, StringGrid1->RowCount() + 1))
        return;
    // The empty row of an empty list takes the first box; later boxes get a new row.
    const int Last = StringGrid1->RowCount() - 1;
    int Row = Last;
    if (BoxOfRow(Last)) {
        Row = Last + 1;
        StringGrid1->SetRowCount(Row + 1);
    }
    // Set before the box is made, so that Button2Click, reused below, writes the edits onto the
    // new row.
    FSelectedRow = Row;
    StringGrid1->SetObjects(ModelColumn, Row, Root()->AddPredefinedBox());
    Button2Click(Button3);
    // If this selection reaches SelectCell, it finds FSelectedRow already equal and reloads
    // nothing.
    StringGrid1->SetRow(Row);
}

void TKelBoxesFrame::Button1Click(TObject*)
{
    // Delete acts on the grid's current row, not on FSelectedRow.
    const int Row = StringGrid1->Row();
    TKelBox* Box = BoxOfRow(Row);
    if (Row == 0 || !Box || !Root())
        return;
    // The box is deleted through the root before its pointer is shifted off the grid.
    Root()->DeleteChild(Box, true);
    const int Rows = StringGrid1->RowCount();
    // Rows below move up one, texts and box alike: deleting row 2 of 3 copies row 3 into row 2,
    // then the count drops from 4 to 3.
    for (int Below = Row; Below < Rows - 1; ++Below) {
        for (int Column = 0; Column < StringGrid1->ColCount(); ++Column)
            StringGrid1->SetCells(Column, Below, StringGrid1->Cells(Column, Below + 1));
        StringGrid1->SetObjects(ModelColumn, Below, StringGrid1->Objects(ModelColumn, Below + 1));
    }
    // The grid keeps one row under the header, so deleting the only box blanks row 1 instead.
    if (Rows > 2) {
        StringGrid1->SetRowCount(Rows - 1);
    } else {
        for (int Column = 0; Column < StringGrid1->ColCount(); ++Column)
            StringGrid1->SetCells(Column, 1, "");
        StringGrid1->SetObjects(ModelColumn, 1, nullptr);
    }
    FSelectedRow = std::clamp(FSelectedRow, 1, StringGrid1->RowCount() - 1);
    // The selected row now holds another box (or none): the edits show it, so that a click
    // on that row, which changes no selection, is not needed to see it, and "Update" does
    // not write the deleted box's address and ranges onto it.
    SelectRow();
    Save();
}
