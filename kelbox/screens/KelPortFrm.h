// The settings of one port of a Kel box (TKelPortFrame): its mode, the protocol that feeds
// an output port or that an input port is distributed as, the protocol's first address
// part and universe, an input port's termination and, for the pool protocol, unicast
// distribution. The box settings frame stacks one per port.
//
//   auto* Frame = New<TKelPortFrame>(Owner);
//   Frame->SetParent(Owner);
//   Frame->SetBox(Box);
//   Frame->SetPort(1);                     // "Port 2"
//   ...                                    // and after every change of the box:
//   Frame->Refresh();
//
// The frame keeps no settings of its own: it shows what the box reported and hands each
// change to the box's setters; what the box took shows at the next Refresh.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

class TKelBox;
class TTarnControl;

class TKelPortFrame : public TFrame {
    TARN_CLASS(TKelPortFrame, TFrame)
public:
    explicit TKelPortFrame(TComponent* AOwner);

    TKelBox* Box() const { return FBox; }
    // Fills both protocol lists from the box; with a box bound before, refreshes. The
    // frame lets go of the box (binds nil) when the box or an owner of it is about to be
    // freed.
    void SetBox(TKelBox* Box);
    int Port() const { return FPort; }
    // Also the frame's Tag and the caption "Port <Index + 1>"; then refreshes.
    void SetPort(int Index);
    // Shows the box's reported settings of the port. Nothing without a box; a failure of
    // the box leaves the controls as they were.
    void Refresh();
    // Runs the "Distribute mode" dialog; Ok hands its setting to the box.
    void EditUnicast();
    // 1 for the protocol whose first address part counts from 1, else 0.
    uint8_t SubnetOffset() const { return FSubnetOffset; }

    TGroupBox* GroupBox1;
    TLabel* Label8;
    // The port modes, item index = mode.
    TComboBox* PM1;
    TGroupBox* DMXOut1;
    // Sorted; each item's object is its protocol number.
    TComboBox* ComboBox1;
    TGroupBox* ArtSetup1;
    TPanel* SubNetFrame1;
    TLabel* SubLabel1;
    TEdit* Edit1;
    TUpDown* Subnet1;
    TPanel* DMXOutU1;
    TLabel* Ulabel1;
    TEdit* Edit2;
    TUpDown* Universe1;
    TGroupBox* DMXIn1;
    TComboBox* OutProto1;
    TCheckBox* T1;
    TPanel* DMXInG1;
    TLabel* OutGroup1;
    TEdit* Edit6;
    TUpDown* InG1;
    TPanel* DMXInU1;
    TLabel* OutUniverse1;
    TEdit* Edit5;
    TUpDown* InU1;
    TPanel* DMXPoolProps;
    TCheckBox* UnicastCheck;
    TTarnControl* UnicastIp;
    TButton* Patch1Button;

    void PM1Change(TObject* Sender);
    // Both protocol lists.
    void ComboBox1Change(TObject* Sender);
    // The up-downs never move by themselves: they keep their position until the box's
    // value shows at the next Refresh.
    void SubnetChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
    void UniverseChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
    void T1Click(TObject* Sender);
    // The click is undone: the dialog decides.
    void UnicastCheckClick(TObject* Sender);
    void UnicastIpClick(TObject* Sender);

protected:
    void Loaded() override;

private:
    bool Idle() const { return FBox && FUpdateCount == 0; }
    void ObjectGoing(TObject* Obj);
    void FillProtocolLists();
    void ShowSettings();
    void ShowAddress(TLabel* SubnetLabel, TUpDown* Subnet, TEdit* SubnetEdit, TLabel* UniverseLabel,
                     TUpDown* Universe, TEdit* UniverseEdit, TPanel* UniversePanel);
    void ShowUnicast();
    std::string SubnetCaption() const;
    std::string UniverseCaption() const;

    TKelBox* FBox = nullptr;
    int FPort = 0;
    int FUpdateCount = 0;
    uint8_t FSubnetOffset = 0;
    uint8_t FProtocol = 0;
    uint8_t FMode = 0;
};
