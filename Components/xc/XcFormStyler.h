// TXcFormStyler: a hook component that paints its owner form's caption bar with a colour
// gradient and draws the title itself. Unless it uses the form's caption, it keeps the
// title and shows the system a single blank, so that the system draws no title of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcWndProcComponent.h"
#include "platform/core/Sets.h"
#include "platform/ui/UiTypes.h"

class TBitmap;
class TFont;
class TXc3DCaption;

enum TXcFormStyleOption : uint8_t {
    fsAdjustRect,
    fsUseDefaultFont,
    fsUseFontColor,
    fsInactiveGradient,
    fsDrawCaptionEvent,
    fsUseFormCaption,
    fsCheckSystemGradient,
};
using TXcFormStyleOptions = TSet<TXcFormStyleOption>;

constexpr TXcFormStyleOptions XcDefaultFormStyleOptions{fsAdjustRect, fsUseDefaultFont, fsUseFormCaption,
                                                       fsCheckSystemGradient};

class TXcFormStyler : public TXcWndProcComponent {
    TARN_CLASS(TXcFormStyler, TXcWndProcComponent)
public:
    // Designing, a second styler on a form (or an owner that is no form) is refused
    // (XcEOneInstError).
    explicit TXcFormStyler(TComponent* AOwner);
    ~TXcFormStyler() override;

    bool SystemGradientCaptions() const { return FSystemGradientCaptions; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    uint8_t Colors() const { return FColors; }
    void SetColors(uint8_t Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TXc3DCaption* Font3D() const { return FFont3D.get(); }
    void SetFont3D(TXc3DCaption* Value);
    TXcPaintMode PaintMode() const { return FPaintMode; }
    void SetPaintMode(TXcPaintMode Value);
    TXcFormStyleOptions Options() const { return FOptions; }
    void SetOptions(TXcFormStyleOptions Value);
    // The form's caption is active (WM_NCACTIVATE).
    bool Active() const { return FActive; }
    // The title the styler draws.
    const std::string& CaptionText() const { return FCaptionText; }
    bool Painting() const { return FPainting; }

    // WM_NCACTIVATE to a ready owner, so that the system draws the frame anew.
    void RefreshFrame();
    void RefreshCaption();
    // Paints the caption bar (with Full, saving the icon area first) and the title.
    void PaintCaption(bool Full);

    // The caption bar in the owner-draw mode, and the title with fsDrawCaptionEvent.
    TXcPaintEvent OnPaint;
    TXcPaintEvent OnCaptionPaint;

protected:
    void InstallIfEnabled() override;
    void RemoveHookState() override;
    void HookedWindowProc(TMessage& Message) override;
    void SubObjectChanged(TObject* Sender) override;

private:
    bool CaptionHidden() const { return !FOptions.Contains(fsUseFormCaption); }
    // The form's title goes into CaptionText and the form shows one blank; and back.
    void HoldTitle();
    void ReleaseTitle();
    TControl* OwnerForm() const { return GetOwnerControl(); }
    bool CaptionPaintAllowed(HWND Window) const;
    void PaintCaptionOn(HWND Window, bool Full);
    void ChooseTitleFont(uint16_t CaptionFlags, const TRect& TextRect);
    void DrawTitle(const TRect& TextRect);

    bool FSystemGradientCaptions = false;
    TAlignment FAlignment = taLeftJustify;
    uint8_t FColors = 32;
    std::unique_ptr<TCanvas, TObjectDeleter> FCanvas;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    std::unique_ptr<TXc3DCaption, TObjectDeleter> FFont3D;
    bool FActive = false;
    TXcPaintMode FPaintMode = pcControl;
    TXcFormStyleOptions FOptions = XcDefaultFormStyleOptions;
    std::string FCaptionText;
    std::unique_ptr<TBitmap, TObjectDeleter> FIconBitmap;
    bool FPainting = false;
    // The form's caption is the styler's blank and its title is in FCaptionText.
    bool FTitleHeld = false;
};
