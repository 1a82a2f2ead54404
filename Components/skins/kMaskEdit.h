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

#include <memory>

#include "Components/skins/kBoundLabel.h"
#include "Components/skins/kCommonData.h"
#include "Components/skins/kConst.h"
#include "platform/Mask.h"

class TkMaskEdit : public TMaskEdit {
    TARN_CLASS(TkMaskEdit, TMaskEdit)
public:
    explicit TkMaskEdit(TComponent* AOwner);
    ~TkMaskEdit() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;

    TkCommonData* SkinData() const { return FCommonData.get(); }
    TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }
    // How a skinned image shows that the edit is disabled.
    TkDisabledKind DisabledKind() const { return FDisabledKind; }
    void SetDisabledKind(TkDisabledKind Value);

protected:
    void WndProc(TMessage& Message) override;
    // Nothing while the edit is being built; then the platform's (OnChange).
    void Change() override;

private:
    bool HandleOwnSkinCommand(TMessage& Message);

    // Declared first, freed last: the bound label goes before the skin state.
    std::unique_ptr<TkCommonData, TObjectDeleter> FCommonData;
    std::unique_ptr<TkBoundLabel, TObjectDeleter> FBoundLabel;
    TkDisabledKind FDisabledKind{dkBlended};
};
