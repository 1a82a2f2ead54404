// The library's panels: TXcCustomPanel, a container that shows its parent's background
// through its effects for transparent children, and TXcCustomBevelPanel, which adds a
// bevel as its frame (drawn, or in the Windows mode the window border itself) and keeps
// aligned children inside it.
#pragma once

#include <memory>

#include "Components/xc/XcCustomControl.h"

class TXcBevel;

class TXcCustomPanel : public TXcCustomControl {
    TARN_CLASS(TXcCustomPanel, TXcCustomControl)
public:
    explicit TXcCustomPanel(TComponent* AOwner);

    // With an active effect object the image is made 24-bit first.
    TBitmap* GetBackgroundImage() override;
    bool HasBackgroundImage() override;
    // The parent's mapping, moved by half the non-client border.
    void MapToBackground(TPoint P, TPoint& Q) override;
    // Copies the part of the background under R, through the effects when they are active.
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;

protected:
    void Dispatch(TMessage& Message) override;
};

class TXcCustomBevelPanel : public TXcCustomPanel {
    TARN_CLASS(TXcCustomBevelPanel, TXcCustomPanel)
public:
    explicit TXcCustomBevelPanel(TComponent* AOwner);
    ~TXcCustomBevelPanel() override;

    TXcBevel* Bevel() const { return FBevel.get(); }
    // Copies Value; the panel still draws the Windows-style frame as its window border.
    void SetBevel(TXcBevel* Value);

    // The face controller's bevel for the state, else the panel's own.
    TXcBevel* GetFaceBevel() override;
    // Twice the effective bevel's left/top inset.
    int GetBevelFrameSize();
    // The client rectangle inside the effective bevel.
    TRect GetBevelClientRect();
    // The bottom-right square of the bevel's client rectangle, a scroll arrow in size.
    void GetSizeGripRect(TRect& R) override;

protected:
    void Dispatch(TMessage& Message) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void ThemeChanged() override;
    void SubObjectChanged(TObject* Sender) override;
    bool ShowDesignFrame() override;
    void DoMouseEnter() override;
    void DoEnter() override;
    void DrawFlatFrame() override;
    void DrawFocusFrame() override;
    // For the panel's own bevel whose OwnerDrawsFrame an assignment cleared: sets it
    // again and announces the bevel anew; True when it did.
    bool RestoreOwnerFrame(TObject* Sender);

private:
    void PaintEffectiveBevel(bool NoFill);

    std::unique_ptr<TXcBevel, TObjectDeleter> FBevel;
};
