#include "kelbox/screens/SetIp.h"

#include <winsock2.h>

#include <cstring>
#include <memory>

#include "kelbox/KelHooks.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/core/SysUtils.h"

namespace {

// The DHCP time-outs as the box firmware numbers them, texts as the boxes have always
// shown them.
constexpr const char* DhcpTimeouts[] = {
    "No DHCP",
    "2 seconds",
    "6 seconds (2+4)",
    "14 seconds (6+8)",
    "30 seconds (14+16)",
    "1 minute 2 seconds  (30+32) ",
    "2 minites 6 seconds (62+64)",
    "4 minutes 14 seconds (126+128)",
    "8 minutes30 Seconds  (254+256)",
    "17 minutes 2 seconds (510+512)",
};

// The item that "Use DHCP" picks when it is checked with "No DHCP" chosen.
constexpr int DefaultDhcpTimeout = 2;

void ShowOctets(const std::array<TkMaskEdit*, 4>& Edits, const std::string& Text)
{
    // inet_addr answers the address in network order: its bytes in memory are the
    // octets, first octet first. A text that is no address gives all ones.
    const unsigned long Address = inet_addr(Text.c_str());
    uint8_t Octets[4];
    std::memcpy(Octets, &Address, sizeof Octets);
    for (size_t I = 0; I < Edits.size(); ++I)
        Edits[I]->SetText(IntToStr(Octets[I]));
}

std::string JoinedOctets(const std::array<TkMaskEdit*, 4>& Edits)
{
    std::string S;
    for (TkMaskEdit* Edit : Edits)
        S += (S.empty() ? "" : ".") + Trim(Edit->Text());
    return S;
}

bool ReadOctet(TkMaskEdit* Edit, int Min, int Max, int& Value)
{
    return TryStrToInt(Trim(Edit->Text()), Value) && Value >= Min && Value <= Max;
}

// The four octets as one number, first octet highest.
uint32_t Joined(const int (&Octets)[4])
{
    uint32_t Value = 0;
    for (int Octet : Octets)
        Value = (Value << 8) | static_cast<uint32_t>(Octet);
    return Value;
}

// An address a box on a lighting network can be reached at: the netmask has ones and they
// come first (255.255.0.0, not 255.0.255.0), and the address is neither its network's own
// address nor the network's broadcast address (host part all zeros or all ones). The box
// shares its network with the controllers that drive it, so a /31 or /32 netmask, which
// leaves no such address, is refused as well.
bool UsableByABox(const int (&Ip)[4], const int (&Mask)[4])
{
    const uint32_t HostBits = ~Joined(Mask);
    if (HostBits == ~0u || (HostBits & (HostBits + 1)) != 0)
        return false;
    const uint32_t Host = Joined(Ip) & HostBits;
    return Host != 0 && Host != HostBits;
}

// Windows draws "MS Sans Serif" from a raster font, for which an edit keeps no margins;
// a TrueType face drawn in its place (as under Wine) gets margins of half a character on
// either side, and three digits no longer fit the octet's 25 pixels ("127" scrolls to
// "27"). The edit sets its margins anew with every font, so they are taken off after it.
void DrawWithoutMargins(TkMaskEdit* Octet)
{
    auto Previous = Octet->WindowProc;
    Octet->WindowProc = [Octet, Previous](TMessage& Message) {
        Previous(Message);
        if (Message.Msg == WM_SETFONT)
            SendMessageA(Octet->Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    };
}

// The dialog as the boxes drive it.
class TSetIpCheckLink : public TSetIpDialogLink {
public:
    explicit TSetIpCheckLink(TSetIpCheck* Dialog) : FDialog(Dialog) {}

    void SetIpText(const std::string& Text) override { FDialog->SetIpText(Text); }
    void SetMaskText(const std::string& Text) override { FDialog->SetMaskText(Text); }
    void SetDhcpChecked(bool On) override { FDialog->DHCP->SetChecked(On); }
    int DhcpTimeoutCount() override { return FDialog->ComboBox1->Items()->Count(); }
    int DhcpTimeoutIndex() override { return FDialog->ComboBox1->ItemIndex(); }
    void SetDhcpTimeoutIndex(int Index) override { FDialog->ComboBox1->SetItemIndex(Index); }
    int ShowModal() override { return FDialog->ShowModal(); }
    std::string IpText() override { return FDialog->IPText(); }
    std::string MaskText() override { return FDialog->MaskText(); }

private:
    std::unique_ptr<TSetIpCheck, TObjectDeleter> FDialog;
};

template <class T>
T* Place(TSetIpCheck* Form, int Left, int Top, int Width, int Height)
{
    T* Control = New<T>(Form);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(Form);
    return Control;
}

TLabel* PlaceLabel(TSetIpCheck* Form, int Left, int Top, const std::string& Caption)
{
    auto* Label = Place<TLabel>(Form, Left, Top, 0, 13);
    Label->SetCaption(Caption);
    return Label;
}

}

TSetIpCheck::TSetIpCheck(TComponent* AOwner) : TForm(AOwner)
{
    SetName("SetIpCheck");
    SetCaption("Set IP");
    SetBorderStyle(bsSingle);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    SetClientWidth(209);
    SetClientHeight(154);
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };

    Label1 = PlaceLabel(this, 8, 24, "IP");
    MaskEdit1 = NewOctet("MaskEdit1", 49, 16, 25);
    MaskEdit2 = NewOctet("MaskEdit2", 80, 16, 25);
    MaskEdit3 = NewOctet("MaskEdit3", 111, 16, 25);
    MaskEdit4 = NewOctet("MaskEdit4", 144, 16, 25);
    Label2 = PlaceLabel(this, 8, 56, "Mask");
    MaskEdit5 = NewOctet("MaskEdit5", 49, 48, 24);
    MaskEdit5->SetText("255");
    MaskEdit6 = NewOctet("MaskEdit6", 80, 48, 25);
    MaskEdit7 = NewOctet("MaskEdit7", 111, 48, 25);
    MaskEdit8 = NewOctet("MaskEdit8", 144, 48, 25);

    DHCP = Place<TCheckBox>(this, 8, 72, 97, 17);
    DHCP->SetName("DHCP");
    DHCP->SetCaption("Use DHCP");
    DHCP->SetAlignment(taLeftJustify);
    DHCP->OnClick = [this](TObject* Sender) { DHCPClick(Sender); };

    Label3 = PlaceLabel(this, 11, 95, "DHCP Timeout");
    ComboBox1 = Place<TComboBox>(this, 11, 107, 94, 21);
    ComboBox1->SetName("ComboBox1");
    ComboBox1->SetStyle(csDropDownList);
    for (const char* Timeout : DhcpTimeouts)
        ComboBox1->Items()->Add(Timeout);
    ComboBox1->OnChange = [this](TObject* Sender) { ComboBox1Change(Sender); };

    Button1 = Place<TButton>(this, 128, 104, 57, 25);
    Button1->SetName("Button1");
    Button1->SetCaption("Ok");
    Button1->SetModalResult(mrOk);
}

TkMaskEdit* TSetIpCheck::NewOctet(const std::string& Name, int Left, int Top, int Width)
{
    auto* Octet = Place<TkMaskEdit>(this, Left, Top, Width, 21);
    Octet->SetName(Name);
    Octet->SetEditMask("999;1;_");
    Octet->SetMaxLength(3);
    Octet->SetColor(clWhite);
    Octet->Font()->SetColor(clBlack);
    DrawWithoutMargins(Octet);
    return Octet;
}

void TSetIpCheck::SetIpText(const std::string& Text)
{
    FIPText = Text;
    ShowOctets(IpOctets(), Text);
}

void TSetIpCheck::SetMaskText(const std::string& Text)
{
    FMaskText = Text;
    ShowOctets(MaskOctets(), Text);
}

bool TSetIpCheck::OctetsValid()
{
    int Ip[4];
    int Mask[4];
    // Neither "this network" nor a multicast or reserved address.
    if (!ReadOctet(MaskEdit1, 1, 223, Ip[0]))
        return false;
    for (int I = 1; I < 4; ++I)
        if (!ReadOctet(IpOctets()[I], 0, 255, Ip[I]))
            return false;
    for (int I = 0; I < 4; ++I)
        if (!ReadOctet(MaskOctets()[I], 0, 255, Mask[I]))
            return false;
    return UsableByABox(Ip, Mask);
}

void TSetIpCheck::FormCloseQuery(TObject*, bool& CanClose)
{
    if (ModalResult() != mrOk)
        return;
    if (!OctetsValid()) {
        CanClose = false;
        DialogService().Beep(MB_OK);
        return;
    }
    FIPText = JoinedOctets(IpOctets());
    FMaskText = JoinedOctets(MaskOctets());
}

void TSetIpCheck::FormClose(TObject*, TCloseAction& Action)
{
    // The caller reads the results, then frees the dialog.
    Action = caHide;
}

void TSetIpCheck::DHCPClick(TObject*)
{
    const int Index = ComboBox1->ItemIndex();
    if (DHCP->Checked() == (Index > 0))
        return;
    if (DHCP->Checked() && Index == 0)
        ComboBox1->SetItemIndex(DefaultDhcpTimeout);
    else if (!DHCP->Checked() && Index > 0)
        ComboBox1->SetItemIndex(0);
}

void TSetIpCheck::ComboBox1Change(TObject*)
{
    const bool On = ComboBox1->ItemIndex() > 0;
    if (DHCP->Checked() != On)
        DHCP->SetChecked(On);
}

std::unique_ptr<TSetIpDialogLink> NewSetIpDialog()
{
    return std::make_unique<TSetIpCheckLink>(New<TSetIpCheck>(Application));
}
