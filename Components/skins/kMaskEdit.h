// The skinned masked edit: the platform's masked edit with its skin state (kind ckEdit,
// section "EDIT") and a bound caption label. It answers the skin commands of its own
// skin manager and tells every sender that it is skin-aware; it keeps the platform
// edit's look, with or without a skin manager.
//
// The octet edits of the Set IP dialog are such edits:
//
//   auto* Octet = New<TkMaskEdit>(Form);
//   Octet->SetParent(Form);
//   Octet->SetEditMask("999;1;_");
//   Octet->SetMaxLength(3);
#pragma once

#include "Components/skins/kSkinnedControlState.h"
#include "platform/Mask.h"

class TkMaskEdit : public TMaskEdit {
    TARN_CLASS(TkMaskEdit, TMaskEdit)
public:
    explicit TkMaskEdit(TComponent* AOwner);
    ~TkMaskEdit() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkBoundLabel* BoundLabel() const { return FSkin.BoundLabel(); }
    // How a skinned image shows that the edit is disabled.
    TkDisabledKind DisabledKind() const { return FSkin.DisabledKind(); }
    void SetDisabledKind(TkDisabledKind Value) { FSkin.SetDisabledKind(Value); }

protected:
    void WndProc(TMessage& Message) override;
    // Nothing while the edit is being built; then the platform's (OnChange).
    void Change() override;

private:
    bool HandleOwnSkinCommand(TMessage& Message);

    TkSkinnedControlState FSkin;
};
