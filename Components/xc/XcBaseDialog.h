// TXcBaseDialog: the base of the library's dialog components. It keeps the dialog's
// settings (title, custom button, placement, opening effect, caption gradient, background
// picture, visual style) and shows a form the dialog prepared modally with them.
#pragma once

#include <memory>
#include <string>

#include "Components/xc/XcContainerComponent.h"
#include "Components/xc/XcSysIn.h"

class TControl;
class TCustomForm;
class TStringList;
class TStrings;
class TXcCustomFormFill;
class TXcFormStyler;

class TXcBaseDialog : public TXcContainerComponent {
    TARN_CLASS(TXcBaseDialog, TXcContainerComponent)
public:
    explicit TXcBaseDialog(TComponent* AOwner);
    ~TXcBaseDialog() override;

    const std::string& CaptionTitle() const { return FCaptionTitle; }
    // While a form is shown, its caption follows, and so does its first styler's title.
    void SetCaptionTitle(const std::string& Value);
    const std::string& CustomButton() const { return FCustomButton; }
    void SetCustomButton(const std::string& Value) { FCustomButton = Value; }
    TXcDlgEffect Effect() const { return FEffect; }
    void SetEffect(TXcDlgEffect Value) { FEffect = Value; }
    TStringList* Hints() const { return FHints.get(); }
    void SetHints(TStrings* Value);
    bool CtlXP() const { return FCtlXP; }
    void SetCtlXP(bool Value) { FCtlXP = Value; }
    bool ShowHints() const { return FShowHints; }
    void SetShowHints(bool Value) { FShowHints = Value; }
    bool CaptionFill() const { return FCaptionFill; }
    void SetCaptionFill(bool Value) { FCaptionFill = Value; }
    uint8_t Colors() const { return FColors; }
    void SetColors(uint8_t Value) { FColors = Value; }
    TXcDlgPosition Position() const { return FPosition; }
    void SetPosition(TXcDlgPosition Value) { FPosition = Value; }
    TXcDlgPosRel RelatePos() const { return FRelatePos; }
    void SetRelatePos(TXcDlgPosRel Value) { FRelatePos = Value; }
    // The form being shown, or nil.
    TCustomForm* Form() const { return FForm; }

    // False here; each dialog shows its own form.
    virtual bool Execute() { return false; }

    // Prepares Form (caption, custom button, place relative to RelativeControl or to
    // RelatePos, opening effect, caption gradient, background picture, visual style,
    // OnCustomize) and answers its modal result.
    int ShowDialog(TCustomForm* Form, TControl* RelativeControl, TControl* CustomButtonControl,
                   TXcFormStyler* FormStyler, TXcCustomFormFill* FormFill, const std::string& DefaultCaption);

    // Sender = the form being prepared.
    TNotifyEvent OnCustomize;
    // Becomes the custom button's OnClick.
    TNotifyEvent OnCustomClick;

protected:
    virtual void DoCustomize(TCustomForm* Form);

private:
    void PrepareCustomButton(TControl* Button);
    TRect ReferenceRect(TControl* RelativeControl) const;

    std::string FCaptionTitle;
    std::string FCustomButton;
    TXcDlgEffect FEffect = deNone;
    std::unique_ptr<TStringList, TObjectDeleter> FHints;
    bool FCtlXP = true;
    bool FShowHints = true;
    bool FCaptionFill = false;
    uint8_t FColors = 32;
    TXcDlgPosition FPosition = bpCenter;
    TXcDlgPosRel FRelatePos = brScreen;
    TCustomForm* FForm = nullptr;
};
