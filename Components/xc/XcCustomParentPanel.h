// TXcCustomParentPanel: a bevelled panel that keeps its painted background in a cached
// bitmap and serves that bitmap to its transparent children as their background image.
#pragma once

#include <memory>

#include "Components/xc/XcCustomPanel.h"

class TXcCustomParentPanel : public TXcCustomBevelPanel {
    TARN_CLASS(TXcCustomParentPanel, TXcCustomBevelPanel)
public:
    explicit TXcCustomParentPanel(TComponent* AOwner);
    ~TXcCustomParentPanel() override;

    void Loaded() override;

    // The cached background; none while transparent or without a picture.
    TBitmap* BackBitmap() const { return FBackBitmap.get(); }

    TBitmap* GetBackgroundImage() override;
    bool HasBackgroundImage() override;
    // With the cached background a point maps to itself.
    void MapToBackground(TPoint P, TPoint& Q) override;
    // Copies from the cached background when there is one.
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;
    bool ShowsParentBackground() override;
    // The image list's palette while the picture is shown.
    HPALETTE GetPalette() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void PaintBackground() override;
    void SubObjectChanged(TObject* Sender) override;
    void BackgroundEffectsChanged() override;
    void ImageListChanged(TObject* Sender) override;
    bool ShowDesignFrame() override;

    // Builds the cached background; without Force a bitmap that still covers the client
    // area is kept.
    virtual void UpdateBackBitmap(bool Force);
    // Drops the cached background: the panel is repainted on every change again.
    void ReleaseBackBitmap();
    // Makes the bitmap when missing; True when it must be painted anew at the panel's size.
    bool PrepareBackBitmap(bool Force);

private:
    std::unique_ptr<TBitmap, TObjectDeleter> FBackBitmap;
};
