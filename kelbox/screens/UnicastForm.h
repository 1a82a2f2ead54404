// The "Distribute mode" dialog (TUniMultiForm): whether a pool port sends to one address
// or to its multicast group, and that address.
//
//   auto* Dialog = New<TUniMultiForm>(Frame);
//   Dialog->UnicastCheck->SetChecked(Flag);
//   Dialog->Edit1->SetText(IpText);
//   if (Dialog->ShowModal() == mrOk)
//       Box->SetPortUnicast(Port, Dialog->UnicastCheck->Checked(), Dialog->Edit1->Text());
//
// With "Unicast" checked, Ok closes only for an address a host may take, and writes the
// address back in its canonical form; an address no host takes keeps the dialog open
// without a message, an unreadable text raises the conversion error. An Ok given to the
// form otherwise (its modal result set from outside) is held to the same address: refused,
// the dialog beeps and stays open.
#pragma once

#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

class TUniMultiForm : public TForm {
    TARN_CLASS(TUniMultiForm, TForm)
public:
    explicit TUniMultiForm(TComponent* AOwner);

    TCheckBox* UnicastCheck;
    TLabel* Label1;
    TEdit* Edit1;
    TButton* Button1;
    TButton* Button2;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

private:
    bool HoldsAHostAddress() const;
};
