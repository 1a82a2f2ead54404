// The "Set IP" dialog (TSetIpCheck): a box's new IP address, netmask and DHCP setting,
// one edit per octet. It only splits, checks and joins the address texts and keeps the
// "Use DHCP" box and the DHCP time-out list in step; the box sends what it returns.
//
//   auto* Dialog = New<TSetIpCheck>(Application);
//   Dialog->SetIpText("192.168.0.197");
//   Dialog->SetMaskText("255.255.255.0");
//   Dialog->ComboBox1->SetItemIndex(2);
//   if (Dialog->ShowModal() == mrOk)
//       Box->SetIp(Dialog->IPText(), Dialog->MaskText(), Dialog->ComboBox1->ItemIndex());
//
// Ok closes the dialog only when the first IP octet is 1..223, every other octet 0..255,
// the netmask's ones come before its zeros, it leaves the box a network of at least two
// hosts (/30 at most), and the address is neither that network's own nor its broadcast
// address; otherwise it beeps and stays open with everything typed. The close box leaves
// without a result.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "Components/skins/controls/kMaskEdit.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

class TSetIpDialogLink;

class TSetIpCheck : public TForm {
    TARN_CLASS(TSetIpCheck, TForm)
public:
    explicit TSetIpCheck(TComponent* AOwner);

    // Fills the four IP octet edits from a dotted address; a text that is no address
    // shows 255 in every octet.
    void SetIpText(const std::string& Text);
    // The same for the netmask.
    void SetMaskText(const std::string& Text);
    // The address and the netmask as dotted text: as set, and as entered once the
    // dialog closed with Ok.
    const std::string& IPText() const { return FIPText; }
    const std::string& MaskText() const { return FMaskText; }

    // The octets, first octet first.
    std::array<TkMaskEdit*, 4> IpOctets() const { return {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4}; }
    std::array<TkMaskEdit*, 4> MaskOctets() const { return {MaskEdit5, MaskEdit6, MaskEdit7, MaskEdit8}; }

    TLabel* Label1;
    TkMaskEdit* MaskEdit1;
    TkMaskEdit* MaskEdit2;
    TkMaskEdit* MaskEdit3;
    TkMaskEdit* MaskEdit4;
    TLabel* Label2;
    TkMaskEdit* MaskEdit5;
    TkMaskEdit* MaskEdit6;
    TkMaskEdit* MaskEdit7;
    TkMaskEdit* MaskEdit8;
    // "Use DHCP"; checked exactly when a time-out other than "No DHCP" is chosen.
    TCheckBox* DHCP;
    TLabel* Label3;
    // The DHCP time-outs; the item index is the DHCP index the box stores (0 = no DHCP).
    TComboBox* ComboBox1;
    TButton* Button1;

    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void DHCPClick(TObject* Sender);
    void ComboBox1Change(TObject* Sender);

private:
    TkMaskEdit* NewOctet(const std::string& Name, int Left, int Top, int Width);
    bool OctetsValid();

    std::string FIPText;
    std::string FMaskText;
};

// A new dialog owned by the application, driven through the link that the boxes use
// (TBoxScreenService::NewSetIpDialog); freeing the link frees the dialog.
std::unique_ptr<TSetIpDialogLink> NewSetIpDialog();
