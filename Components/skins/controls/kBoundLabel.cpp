/*
 * Keeps a caption label beside the control that FCommonData owns: SetActive creates the label, or
 * frees it, on the control's parent, and AlignLabel places it by FLayout, FIndent and FMaxWidth.
 * The control reports its messages, loading and parent changes through ControlMessage,
 * ControlLoaded and ControlParentChanged, and each of these follows the control's state and aligns
 * the label again. A font set before the label exists is kept in FFont and copied to the label
 * when it is created.
 */
#include "Components/skins/controls/kBoundLabel.h"

#include <algorithm>
#include <utility>

#include "Components/skins/controls/kLabel.h"
#include "Components/skins/engine/kCommonData.h"
#include "platform/ControlMessages.h"
#include "platform/ui/Controls.h"

TkBoundLabel::TkBoundLabel(TkCommonData* CommonData) : FCommonData(CommonData), FFont(New<TFont>())
{
    // Only a font changed before the label exists is copied to it, so an untouched FFont never
    // overrides the label's own font.
    FFont->OnChange = [this](TObject*) { FFontChanged = true; };
}

TkBoundLabel::~TkBoundLabel()
{
    FActive = false;
    // FTheLabel is cleared before the free, so LabelGone, if reached for this label, finds no
    // match and changes nothing.
    if (TkEditLabel* Label = std::exchange(FTheLabel, nullptr))
        Label->Free();
}

TControl* TkBoundLabel::Control() const
{
    return FCommonData->OwnerControl;
}

void TkBoundLabel::CreateLabel()
{
    FTheLabel = New<TkEditLabel>(Control(), this);
    if (FFontChanged)
        FTheLabel->Font()->Assign(FFont.get());
}

void TkBoundLabel::LabelGone(TkEditLabel* Label)
{
    // A label other than the current one leaves the state alone.
    if (FTheLabel != Label)
        return;
    FTheLabel = nullptr;
    FActive = false;
}

void TkBoundLabel::SetActive(bool Value)
{
    FActive = Value;
    if (!Value) {
        if (TkEditLabel* Label = std::exchange(FTheLabel, nullptr))
            Label->Free();
        return;
    }
    TControl* Edit = Control();
    if (!FTheLabel)
        CreateLabel();
    // Hidden while being set up: AlignLabel does nothing for a hidden label, so the label is
    // placed once, at the end, when its visibility is known.
    FTheLabel->Hide();
    FTheLabel->SetParent(Edit->Parent());
    FTheLabel->SetFocusControl(dynamic_cast<TWinControl*>(Edit));
    UpdateAlignment();
    // An edit named Edit1 gives a label named Edit1Label, with the caption Edit1 when no caption
    // was set.
    FTheLabel->SetName(Edit->Name() + "Label");
    if (FCaption.empty())
        FCaption = Edit->Name();
    FTheLabel->SetCaption(FCaption);
    // At design time the label shows even for a hidden control, so it can still be seen and
    // edited.
    FTheLabel->SetVisible(Edit->Visible() || HasState(Edit, csDesigning));
    FTheLabel->SetEnabled(Edit->Enabled());
    AlignLabel();
}

void TkBoundLabel::SetCaption(const std::string& Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    if (!FActive || !FTheLabel)
        return;
    FTheLabel->SetCaption(Value);
    AlignLabel();
}

void TkBoundLabel::SetIndent(int Value)
{
    if (FIndent == Value)
        return;
    FIndent = Value;
    if (FActive)
        AlignLabel();
}

void TkBoundLabel::SetMaxWidth(int Value)
{
    if (FMaxWidth == Value)
        return;
    FMaxWidth = Value;
    // Sized by its text again, the label would otherwise stay wrapped at the old width.
    if (Value == 0 && FTheLabel)
        FTheLabel->SetWordWrap(false);
    if (FActive)
        AlignLabel();
}

void TkBoundLabel::SetLayout(TkCaptionLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    UpdateAlignment();
    if (FActive)
        AlignLabel();
}

TFont* TkBoundLabel::Font() const
{
    return FTheLabel ? FTheLabel->Font() : FFont.get();
}

void TkBoundLabel::SetFont(TFont* Value)
{
    if (!FTheLabel) {
        FFont->Assign(Value);
        return;
    }
    FTheLabel->Font()->Assign(Value);
    // Parent font off, so the parent's font does not take the assigned font's place.
    FTheLabel->SetParentFont(false);
    AlignLabel();
}

bool TkBoundLabel::UseSkinColor() const
{
    // Without a label the answer is true, and SetUseSkinColor has nothing to store it in.
    return FTheLabel ? FTheLabel->UseSkinColor() : true;
}

void TkBoundLabel::SetUseSkinColor(bool Value)
{
    if (FTheLabel)
        FTheLabel->SetUseSkinColor(Value);
}

void TkBoundLabel::AlignLabel()
{
    if (!FTheLabel || !FTheLabel->Visible())
        return;
    TControl* Edit = Control();
    TkEditLabel* Label = FTheLabel;
    // A label of fixed width takes its size before its place: placed by the width of its
    // unwrapped text, it would stand that much off the edit, or reach under it and have
    // its right-justified text hidden there.
    if (FMaxWidth == 0)
        Label->SetAutoSize(true);
    else
        FitToMaxWidth(Label, Edit->Height());
    switch (FLayout) {
    case sclLeft:
        // With Edit Left 100, label width 40 and indent 0, the label's left edge is 56, leaving a
        // 4-pixel gap; Top 20 and Height 21 with a label height of 13 give a top of 23.
        Label->SetLeft(Edit->Left() - Label->Width() - FIndent - 4);
        Label->SetTop(Edit->Top() + (Edit->Height() - Label->Height()) / 2 - 1);
        break;
    case sclTopLeft: Label->SetLeft(Edit->Left()); break;
    case sclTopCenter: Label->SetLeft(Edit->Left() + (Edit->Width() - Label->Width()) / 2); break;
    case sclTopRight: Label->SetLeft(Edit->Left() + Edit->Width() - Label->Width()); break;
    }
    if (FLayout != sclLeft)
        Label->SetTop(Edit->Top() - Label->Height() - FIndent);
}

void TkBoundLabel::FitToMaxWidth(TkEditLabel* Label, int EditHeight) const
{
    // Sized by its text wrapped at the width, then held at the full width and at least as
    // high as the edit.
    Label->SetWordWrap(true);
    Label->SetAutoSize(false);
    Label->SetWidth(FMaxWidth);
    Label->SetAutoSize(true);
    const int TextHeight = Label->Height();
    Label->SetAutoSize(false);
    // Autosize may have narrowed the label to its text, so the width is set again.
    Label->SetWidth(FMaxWidth);
    Label->SetHeight(std::max(EditHeight, TextHeight));
}

void TkBoundLabel::UpdateAlignment()
{
    if (!FTheLabel)
        return;
    switch (FLayout) {
    case sclTopLeft: FTheLabel->SetAlignment(taLeftJustify); break;
    case sclTopCenter: FTheLabel->SetAlignment(taCenter); break;
    case sclLeft:
    // The left layout justifies right, so the text ends next to the edit.
    case sclTopRight: FTheLabel->SetAlignment(taRightJustify); break;
    }
}

void TkBoundLabel::ControlMessage(const TMessage& Message)
{
    TControl* Edit = Control();
    if (!FTheLabel || Edit->ComponentState().Contains(csDestroying))
        return;
    switch (Message.Msg) {
    case WM_SIZE:
    // A move or resize needs only the realignment below.
    case WM_WINDOWPOSCHANGED: break;
    case CM_VISIBLECHANGED: FTheLabel->SetVisible(Edit->Visible()); break;
    case CM_ENABLEDCHANGED: FTheLabel->SetEnabled(Edit->Enabled()); break;
    case CM_BIDIMODECHANGED: FTheLabel->SetBiDiMode(Edit->BiDiMode()); break;
    // Other messages return before realigning.
    default: return;
    }
    AlignLabel();
}

void TkBoundLabel::ControlLoaded()
{
    if (!FTheLabel)
        return;
    // A label made while its control was being built was built with it.
    if (FTheLabel->ComponentState().Contains(csLoading))
        FTheLabel->Loaded();
    AlignLabel();
}

void TkBoundLabel::ControlParentChanged()
{
    TControl* Edit = Control();
    if (!FTheLabel || Edit->ComponentState().Contains(csDestroying))
        return;
    FTheLabel->SetParent(Edit->Parent());
    AlignLabel();
}
