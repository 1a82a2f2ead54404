// The predefined-boxes editor (TKelBoxesFrame): the box root's list of boxes reached by
// their IP address instead of by multicast, each with two DMX ranges, in a grid; below it
// an IP edit, the two ranges and "Delete", "Update" and "Add". Every change is written at
// once to "TarnBoxes.def" (section "WanBoxes").
//
//   auto* Editor = New<TKelBoxesFrame>(Owner);   // what the root's setup-frame operation does
//   Editor->SetObject(Root);
#pragma once

#include <string>

#include "browser/PropertiesFrame.h"

class TButton;
class TEdit;
class TGroupBox;
class TKelBox;
class TKelBoxes;
class TLabel;
class TPanel;
class TStringGrid;
class TXcExtSpinEdit;

class TKelBoxesFrame : public TPropsFrame {
    TARN_CLASS(TKelBoxesFrame, TPropsFrame)
public:
    explicit TKelBoxesFrame(TComponent* AOwner);

    // Binds the frame; with a root, one row per predefined box, in the root's order.
    void SetObject(TTarnObject* Obj) override;

    // The IP of Edit1 without blanks, when it is a dotted address in its own canonical
    // form that no row but Row lists. An unreadable text raises the calculator's error; a
    // non-canonical one beeps; a listed one shows "IP <ip> is already defined".
    bool ValidateIp(std::string& Ip, int Row);
    // Row's texts from its box.
    void ShowRow(int Row);
    // Loads the edits from the selected row.
    void SelectRow();
    int SelectedRow() const { return FSelectedRow; }
    TKelBox* BoxOfRow(int Row) const;

    void Button1Click(TObject* Sender);  // Delete
    void Button2Click(TObject* Sender);  // Update
    void Button3Click(TObject* Sender);  // Add

    TLabel* Label1;
    TStringGrid* StringGrid1;
    TPanel* Panel1;
    TLabel* Label6;
    TEdit* Edit1;
    TGroupBox* GroupBox1;
    TXcExtSpinEdit* Spin1;
    TXcExtSpinEdit* Spin2;
    TXcExtSpinEdit* Spin3;
    TXcExtSpinEdit* Spin4;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;

private:
    TKelBoxes* Root() const;
    TXcExtSpinEdit* PlaceSpin(const char* Name, int Left, int Top, int Value);
    void SpinChanged(TXcExtSpinEdit* Spin);
    void SelectCell(int Row, bool& CanSelect);
    void Save();

    int FSelectedRow = 1;
    bool FCoupling = false;
};
