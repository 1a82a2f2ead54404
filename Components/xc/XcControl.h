// TXcControl: the base of the library's windowless controls. Adds mouse-enter/exit
// events, a bounds-change notice, an update counter, the visual-style switch, and the
// background lookup through which it paints the part of its parent's image under it.
#pragma once

#include <cstdint>
#include <functional>

#include "Components/xc/XcBackground.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/ui/Controls.h"

// Bits of a bounds change.
constexpr uint8_t bcSize = 0x02;
constexpr uint8_t bcPosition = 0x04;

using TXcBoundsChangeEvent = std::function<void(TObject* Sender, uint8_t Changes)>;

class TXcControl : public TGraphicControl, public TXcUncountedInterfaces, public IXcCtlXPControl, public IXcBackground {
    TARN_CLASS(TXcControl, TGraphicControl)
public:
    explicit TXcControl(TComponent* AOwner);

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;
    // Tells BoundsChanged which of size and position changed, unless loading.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }

    bool GetCtlXP() override { return FCtlXP; }
    void SetCtlXP(bool Value) override;
    bool ThemeSupported() override { return false; }
    // ThemeSupported and the application's themes in use, then CtlXP.
    bool IsThemed();

    void BeginUpdate() { ++FUpdateCount; }
    // Stops at 0; the outermost call with Repaint repaints.
    void EndUpdate(bool Repaint);
    bool IsUpdating() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }

    // IXcBackground: a windowless control offers no background of its own.
    TBitmap* GetBackgroundImage() override { return GetParentBackgroundImage(this); }
    bool HasBackgroundImage() override { return HasParentBackgroundImage(this); }
    // Copies the parent's image under R when there is one; True either way.
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;
    bool IsSeeThrough() override { return false; }
    void MapToBackground(TPoint P, TPoint& Q) override;
    HPALETTE GetBackgroundPalette() override { return nullptr; }
    void RefreshBackground() override {}
    TControl* GetChildAt(int) override { return nullptr; }
    int GetChildCount() override { return 0; }

    // The palette the control's picture needs on a screen of 256 colours or fewer; none
    // by default.
    virtual HPALETTE GetPalette() { return nullptr; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TXcBoundsChangeEvent OnBoundsChange;

protected:
    void Dispatch(TMessage& Message) override;

    virtual void ThemeChanged();
    virtual void BoundsChanged(uint8_t Changes) { Fire(OnBoundsChange, this, Changes); }
    virtual void DoMouseEnter();
    virtual void DoMouseExit();
    virtual void SubObjectChanged(TObject* Sender);
    virtual bool ShowDesignFrame() { return true; }

    void DrawDesignFrame();
    void FillWithColor();

private:
    TXcAboutVar FAbout;
    int FUpdateCount = 0;
    bool FCtlXP = false;
};
