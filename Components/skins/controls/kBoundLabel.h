// The caption label a skinned edit or combo box can show beside itself. The control owns
// one TkBoundLabel, made with the control's skin state; while Active it keeps a
// TkEditLabel (owned by the control, on the control's parent) that names the control,
// focuses it through its accelerator and follows its place, size, visibility, enabled
// state and reading order:
//
//   Edit->BoundLabel()->SetCaption("&Name");
//   Edit->BoundLabel()->SetActive(true);
//
// The control passes each message it handled to ControlMessage, and tells the bound
// label when it was loaded and when its parent changed.
#pragma once

#include <memory>
#include <string>

#include "Components/skins/controls/kLabel.h"
#include "Components/skins/engine/kConst.h"
#include "platform/Graphics.h"
#include "platform/core/Component.h"

class TControl;
class TkCommonData;

class TkBoundLabel : public TPersistent {
    TARN_CLASS(TkBoundLabel, TPersistent)
public:
    // CommonData is the control's skin state; its owner control is the labelled control.
    explicit TkBoundLabel(TkCommonData* CommonData);
    ~TkBoundLabel() override;

    // The label exists and stands beside the control; False frees it.
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // The label's text; empty on activation means the control's name.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // Gap between label and control, in pixels.
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    // The live label's font while it exists, else the font it will take.
    TFont* Font() const;
    void SetFont(TFont* Value);
    TkCaptionLayout Layout() const { return FLayout; }
    void SetLayout(TkCaptionLayout Value);
    // 0: the label sizes itself; otherwise it is this wide and wraps its words.
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value);
    // The label's own setting; True while there is no label.
    bool UseSkinColor() const;
    void SetUseSkinColor(bool Value);

    TkEditLabel* TheLabel() const { return FTheLabel; }
    TkCommonData* CommonData() const { return FCommonData; }

    // Places a visible label by Layout beside the control.
    void AlignLabel();
    // The label's text alignment by Layout.
    void UpdateAlignment();

    // The control's side: a message it handled, its end of loading, a new parent.
    void ControlMessage(const TMessage& Message);
    void ControlLoaded();
    void ControlParentChanged();

private:
    friend class TkEditLabel;

    TControl* Control() const;
    void CreateLabel();
    void FitToMaxWidth(TkEditLabel* Label, int EditHeight) const;
    // The label was freed by someone else: the bound label is no longer active.
    void LabelGone(TkEditLabel* Label);

    TkCommonData* FCommonData;
    TkEditLabel* FTheLabel = nullptr;
    bool FActive = false;
    std::string FCaption;
    int FIndent = 0;
    TkCaptionLayout FLayout = sclLeft;
    int FMaxWidth = 0;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    // The stored font was changed, so a label made later takes it.
    bool FFontChanged = false;
};
