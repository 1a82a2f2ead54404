// The settings screen of one Kel box (TKelFrame): its name, IP address (a click opens the
// "Set IP" dialog), firmware, LED switch, "Identify", the switch that disables its web
// administration, an activity LED, the "Predefined box" mark, and one port settings frame
// per port. The frame keeps no settings of its own: it shows what the box reported, hands
// each change to the box's commands, and refreshes on every change of the box or of an
// object below it.
//
//   auto* Frame = New<TKelFrame>(Owner);   // what the box's setup-frame operation does
//   Frame->SetBox(Box);
#pragma once

#include <string>

#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

class TKelBox;
class TKelPortFrame;
class TSerLed;
class TTarnControl;
class TTarnEdit;
class TTarnMess;
class TTarnObject;
class TXcCheckBox;

class TKelFrame : public TFrame {
    TARN_CLASS(TKelFrame, TFrame)
public:
    explicit TKelFrame(TComponent* AOwner);

    TKelBox* Box() const { return FBox; }
    // Binds the frame to Box: the name edit, the watcher, one port frame per port (those
    // of a box bound before are replaced), then Refresh. The frame lets go of the box
    // (binds nil) when the box or an owner of it is about to be freed.
    void SetBox(TKelBox* Box);
    // Shows what the box reported; the port frames refresh too, made anew when the box's
    // number of ports changed.
    void Refresh();

    TPanel* Panel1;
    TSerLed* ComLed1;
    TLabel* Label4;
    TLabel* DEBUG;
    TTarnControl* IP;
    TLabel* Label2;
    TButton* Identify;
    TCheckBox* LedsOn;
    TCheckBox* CheckBox1;
    // Never shown; its change does nothing.
    TXcCheckBox* XcCheckBox1;
    TLabel* Predefined;
    TLabel* Label1;
    TTarnEdit* BoxName;
    TScrollBox* ScrollBox1;
    TKelPortFrame* KelPortFrame1;
    TTarnMess* TarnMess1;

    void IdentifyClick(TObject* Sender);
    void LedsOnClick(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    // The IP's click and double click: the "Set IP" dialog for the box.
    void IPclick(TObject* Sender);

    // Twins of the port frame's handlers for controls placed on this frame: the port is
    // the sending control's Tag. Each writes through the box and refreshes, and does
    // nothing without a box or while the frame refreshes. The up-downs' own change is
    // refused: they show what the box took at the next refresh.
    void PM1_Click(TObject* Sender);
    void T1Click(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void Subnet1ChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
    void Universe1ChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
    // As the port frame's "Edit patch", it does nothing.
    void Patch1ButtonClick(TObject* Sender);

private:
    bool Idle() const { return FBox && FUpdateCount == 0; }
    void DataChanged(TObject* Obj);
    void GeneralMessage(uint32_t Msg, TObject* Obj);
    void Exchanged(TTarnObject* New, TTarnObject* Old);
    void ObjectGoing(TObject* Obj);
    void ReplacePortFrames();
    // The frame's own controls from the box; the port frames are left to themselves.
    void ShowBox();
    void AddBoundPortFrame(int Port);
    TKelPortFrame* AddPortFrame(const std::string& Name, int Top);

    TKelBox* FBox = nullptr;
    int FUpdateCount = 0;
};
