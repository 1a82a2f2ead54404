// The skinned check box: the platform's check box with its skin state (kind ckCheckBox,
// section "CHECKBOX"), auto size on by default and a read-only mode. It keeps the
// platform check box's look, with or without a skin manager.
//
// A read-only box shows its state but the user cannot change it: neither a click, the
// space bar nor its accelerator toggles it, and it shows no pressed look; changes in code
// work as usual. Checked set while the box is being built is ignored (the build sets
// State).
#pragma once

#include "Components/skins/kSkinnedControlState.h"
#include "platform/StdCtrls.h"

class TkCheckBox : public TCustomCheckBox {
    TARN_CLASS(TkCheckBox, TCustomCheckBox)
public:
    explicit TkCheckBox(TComponent* AOwner);
    ~TkCheckBox() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetChecked(bool Value) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkDisabledKind DisabledKind() const { return FSkin.DisabledKind(); }
    void SetDisabledKind(TkDisabledKind Value) { FSkin.SetDisabledKind(Value); }
    // Extra space between the box and the caption of a skinned box.
    int TextIndent() const { return FTextIndent; }
    void SetTextIndent(int Value);
    // A skinned box draws a dotted frame around its caption while focused.
    bool ShowFocus() const { return FShowFocus; }
    void SetShowFocus(bool Value);
    // Space at the edges of a skinned box.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // A press of the mouse button or the space bar is under way.
    bool Pressed() const { return FPressed; }

protected:
    void WndProc(TMessage& Message) override;
    // The caption's width + 20 and at least 20 pixels high.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    // The user's click; nothing while read-only.
    void Toggle() override;

private:
    bool HandleOwnSkinCommand(TMessage& Message);
    bool DroppedWhilePlain(TMessage& Message);
    void LookChanged();

    TkSkinnedControlState FSkin;
    int FTextIndent = 0;
    bool FShowFocus = true;
    int FMargin = 2;
    bool FReadOnly = false;
    bool FPressed = false;
};
