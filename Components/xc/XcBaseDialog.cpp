/*
 * ShowDialog is the path for showing a dialog: it records the form in FForm, applies the stored
 * settings in a fixed order ending with OnCustomize, runs the form modally and clears FForm
 * afterwards, on return or exception, unless the dialog was released meanwhile. SetCaptionTitle
 * uses FForm to update a shown form.
 */
#include "Components/xc/XcBaseDialog.h"

#include "Components/xc/XcBackground.h"
#include "Components/xc/XcCustomFormFill.h"
#include "Components/xc/XcFormStyler.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"

namespace {
// A child control's bounds are its parent's client coordinates; the form is placed on the screen.
TRect ScreenBounds(TControl* Control)
{
    // E.g. a button at (10,10,90,35) in a parent whose client origin is at (200,100) on screen
    // gives (210,110,290,135).
    return Control->Parent() ? Control->Parent()->ClientToScreenRect(Control->BoundsRect()) : Control->BoundsRect();
}
}

TXcBaseDialog::TXcBaseDialog(TComponent* AOwner) : TXcContainerComponent(AOwner), FHints(New<TStringList>()) {}

TXcBaseDialog::~TXcBaseDialog() = default;

void TXcBaseDialog::SetHints(TStrings* Value)
{
    FHints->Assign(Value);
}

void TXcBaseDialog::SetCaptionTitle(const std::string& Value)
{
    FCaptionTitle = Value;
    if (!FForm)
        return;
    FForm->SetCaption(Value);
    for (int I = 0; I < FForm->ComponentCount(); ++I)
        if (auto* Styler = dynamic_cast<TXcFormStyler*>(FForm->Components(I))) {
            Styler->RefreshCaption();
            return;
        }
}

void TXcBaseDialog::DoCustomize(TCustomForm* Form)
{
    Fire(OnCustomize, Form);
}

void TXcBaseDialog::PrepareCustomButton(TControl* Button)
{
    if (!Button)
        return;
    if (FCustomButton.empty()) {
        Button->SetVisible(false);
        return;
    }
    Button->SetCaption(FCustomButton);
    Button->SetVisible(true);
    // Without an OnCustomClick the button keeps the OnClick it already had.
    if (OnCustomClick)
        Button->OnClick = OnCustomClick;
}

TRect TXcBaseDialog::ReferenceRect(TControl* RelativeControl) const
{
    // At design time the work area is used, whatever control or RelatePos is given.
    if (HasState(this, csDesigning))
        return XcSystemService().WorkArea();
    if (RelativeControl)
        return ScreenBounds(RelativeControl);
    return GetPositionBase(FRelatePos);
}

int TXcBaseDialog::ShowDialog(TCustomForm* Form, TControl* RelativeControl, TControl* CustomButtonControl,
                              TXcFormStyler* FormStyler, TXcCustomFormFill* FormFill,
                              const std::string& DefaultCaption)
{
    FForm = Form;
    // The modal loop carries out what waits, a posted release of the dialog's owner too.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        Form->SetCaption(FCaptionTitle.empty() ? DefaultCaption : FCaptionTitle);
        PrepareCustomButton(CustomButtonControl);
        const TRect Reference = ReferenceRect(RelativeControl);
        // poDesigned keeps a TForm from positioning itself, so the PlaceWindow placement that
        // follows holds.
        if (Is<TForm>(Form))
            Form->SetPosition(poDesigned);
        PlaceWindow(Form->Handle(), Reference, FPosition);
        if (FEffect == deExplode)
            ExplodeWindow(Form);
        else if (FEffect == deExplodeExt)
            ExplodeWindowExt(Form);
        if (FormStyler) {
            FormStyler->SetEnabled(FCaptionFill);
            if (FCaptionFill)
                FormStyler->SetColors(FColors);
            TXcFormStyleOptions Options = FormStyler->Options();
            Options.Include(fsCheckSystemGradient);
            FormStyler->SetOptions(Options);
        }
        // The picture is copied only when the dialog has an image list; otherwise the form fill
        // keeps its own settings.
        if (FormFill && Image().List()) {
            FormFill->Image().SetList(Image().List());
            FormFill->Image().SetListIndex(Image().ListIndex());
            FormFill->Image().SetImageIndex(Image().ImageIndex());
            FormFill->SetEnabled(true);
        }
        SetFormCtlXP(Form, FCtlXP);
        DoCustomize(Form);
        const int Result = Form->ShowModal();
        // This object may have been freed during the modal loop; Alive reports that, so FForm is
        // written only while the dialog still exists.
        if (Alive())
            FForm = nullptr;
        return Result;
    } catch (...) {
        if (Alive())
            FForm = nullptr;
        throw;
    }
}
