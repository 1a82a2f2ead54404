// The skinned scroll box: the platform's scroll box with its skin state (kind ckScrollBox,
// section "PANEL_LOW"), 185 x 41 when made, scrolling automatically, with a single border
// (a sunken client edge with Ctl3D). OnBeforeScroll and OnAfterScroll fire around every
// skinned scroll command (SMC_BEFORESCROLL, SMC_AFTERSCROLL).
#pragma once

#include "Components/skins/kSkinnedControlState.h"
#include "platform/ExtCtrls.h"

class TkScrollBox : public TScrollBox {
    TARN_CLASS(TkScrollBox, TScrollBox)
public:
    explicit TkScrollBox(TComponent* AOwner);
    ~TkScrollBox() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    // 2 for a single border, plus BorderWidth.
    int FrameWidth() const;

    TNotifyEvent OnBeforeScroll;
    TNotifyEvent OnAfterScroll;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void WndProc(TMessage& Message) override;

private:
    bool HandleOwnSkinCommand(TMessage& Message);

    TkSkinnedControlState FSkin;
};
