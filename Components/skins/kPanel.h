// The skinned panel: the platform's panel with its skin state (kind ckPanel, section
// "PANEL"), an OnPaint that replaces its own painting, and mouse enter and leave events.
// Without a skin manager it is the platform's panel; a panel with OnPaint neither erases
// its background nor draws its own face, and prints through OnPaint.
#pragma once

#include <functional>

#include "Components/skins/kSkinnedControlState.h"
#include "platform/ExtCtrls.h"

using TkPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;

class TkPanel : public TPanel {
    TARN_CLASS(TkPanel, TPanel)
public:
    explicit TkPanel(TComponent* AOwner);
    ~TkPanel() override;

    void AfterConstruction() override;
    void Loaded() override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }

    TkPaintEvent OnPaint;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;

private:
    bool HandleOwnSkinCommand(TMessage& Message);

    TkSkinnedControlState FSkin;
};
