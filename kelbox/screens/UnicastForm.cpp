/*
 * Builds the distribute-mode dialog in code and decides when it may close. Ok through Button1 and
 * any other mrOk both end in FormCloseQuery, which, with Unicast checked, reads the edit's text
 * again and refuses the close unless it is an acceptable host address; Cancel, or Ok with the box
 * unchecked, closes at once.
 */
#include "kelbox/screens/UnicastForm.h"

#include "platform/DialogService.h"
#include "tarnnet/core/DottedIp.h"
#include "tarnnet/core/NetworkCalculator.h"

namespace {

template <class T>
T* PlaceOnUnicastForm(TUniMultiForm* Form, int Left, int Top, int Width, int Height)
{
    T* Control = New<T>(Form);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(Form);
    return Control;
}

} // namespace

TUniMultiForm::TUniMultiForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("UniMultiForm");
    SetCaption("Distribute mode");
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    SetWidth(233);
    SetHeight(193);
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };

    UnicastCheck = PlaceOnUnicastForm<TCheckBox>(this, 24, 16, 97, 17);
    UnicastCheck->SetName("UnicastCheck");
    UnicastCheck->SetCaption("Unicast");
    UnicastCheck->Font()->SetName("Tahoma");
    Label1 = PlaceOnUnicastForm<TLabel>(this, 24, 48, 0, 13);
    Label1->SetName("Label1");
    Label1->SetCaption("Unicast address:");
    Edit1 = PlaceOnUnicastForm<TEdit>(this, 24, 66, 177, 21);
    Edit1->SetName("Edit1");
    Button1 = PlaceOnUnicastForm<TButton>(this, 24, 112, 75, 25);
    Button1->SetName("Button1");
    Button1->SetCaption("Ok");
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2 = PlaceOnUnicastForm<TButton>(this, 126, 112, 75, 25);
    Button2->SetName("Button2");
    Button2->SetCaption("Cancel");
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
}

void TUniMultiForm::Button1Click(TObject*)
{
    if (!UnicastCheck->Checked()) {
        SetModalResult(mrOk);
        return;
    }
    // The address is a single host's: its network address under an all-ones mask is itself.
    const TIpReading Read = ReadIpAddress(Edit1->Text());
    // The text is written back even when it is refused, so the user sees the form the reading
    // produced.
    Edit1->SetText(Read.Text);
    // Without mrOk the dialog simply stays open; setting mrOk still leads into FormCloseQuery,
    // which reads the address a second time.
    if (Read.Acceptable)
        SetModalResult(mrOk);
}

void TUniMultiForm::Button2Click(TObject*)
{
    SetModalResult(mrCancel);
}

bool TUniMultiForm::HoldsAHostAddress() const
{
    const std::string Text = Edit1->Text();
    // ParseDottedIp goes first, so a text it cannot read gives false here through the short
    // circuit, and ReadIpAddress only sees texts that parsed.
    return ParseDottedIp(Text) && ReadIpAddress(Text).Acceptable;
}

void TUniMultiForm::FormCloseQuery(TObject*, bool& CanClose)
{
    // An Ok given without the button is held to the address the button takes.
    if (ModalResult() != mrOk || !UnicastCheck->Checked() || HoldsAHostAddress())
        return;
    CanClose = false;
    DialogService().Beep(MB_OK);
}
