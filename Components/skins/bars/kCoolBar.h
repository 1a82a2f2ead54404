// The skinned cool bar: the platform's cool bar with its skin state (kind ckCoolBar,
// section "TOOLBAR"). While a skin is active it paints its whole window from its cached
// image and draws every band's header itself: a grip from the skin's grip section, the
// band's image and its text. Without an active skin it is the platform's cool bar, and it
// prints (WM_PRINT) what it paints.
#pragma once

#include <cstdint>
#include <string>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/stdctrls/ToolWin.h"

// What the width of a band's header depends on.
struct TkBandHeaderInput {
    bool ShowText = false;
    std::string Text;
    int TextExtent = 0;     // the text's width, or the text height on a vertical bar
    int ImageIndex = -1;
    bool HasImages = false;
    int ImageExtent = 0;    // the images' width, or their height on a vertical bar
    int GripWidth = 0;
};
int CoolBandHeaderWidth(const TkBandHeaderInput& In);
// 0 for a band of fixed size, and for the band whose ID (top bit cleared) is 0 on a bar of
// fixed order; otherwise 9 from common controls 4.71 on (Version: major in the high word,
// minor in the low word), 12 before.
int CoolBandGripWidth(bool BandFixedSize, bool FixedOrder, int ID, uint32_t ComCtlVersion);

class TkCoolBar : public TCoolBar {
    TARN_CLASS(TkCoolBar, TCoolBar)
public:
    explicit TkCoolBar(TComponent* AOwner);
    ~TkCoolBar() override;

    void AfterConstruction() override;
    void Loaded() override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    // The section the grips are painted from ("GRIPV", "GRIPH" or "PROGRESSV") and its
    // indexes; -1 while none (and always without a skin).
    int GripIndex() const { return FGripIndex; }
    int GripMaskIndex() const { return FGripMaskIndex; }
    const std::string& GripSection() const { return FGripSection; }
    int GripTextureIndex() const { return FGripTextureIndex; }

    int GripWidth(const TCoolBand* Band) const;
    // The height of text on a new canvas of the bar (the canvas's default font); 0 while
    // the bar has no window.
    int TextHeight();
    // 0 for a hidden band.
    int BandHeaderWidth(const TCoolBand* Band);
    // In client coordinates, beside (vertical: above) the band's control.
    TRect BandHeaderRect(const TCoolBand* Band);

    void UpdateGripIndexes();
    // The cached image: the parent's background under the bar with the section's item
    // over it.
    // False when the bar went while its parent's background was asked (its form's OnPaint,
    // run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();
    // Paints the skinned bar into DC; a DC of 0 only brings the cache up to date. False when
    // the bar went meanwhile (a graphic child's OnPaint, or its form's, freed it): nothing of
    // it is touched then.
    virtual bool PaintSkinned(HDC DC, bool RepaintChildren);
    // While skinned, what its print gives: the platform places the client of a mirrored bar
    // off the picture.
    void PaintTo(HDC DC, int X, int Y) override;

protected:
    // A bar made while a skin is active (or made anew, as a change of Vertical does) finds
    // its grips here: no new-skin command reaches it.
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;

private:
    bool TakesPart(const TCoolBand* Band) const;
    // False as PrepareCache.
    bool PrepareStaleCache();
    void PaintBandHeaders(HDC DC);
    bool HandleOwnSkinCommand(TMessage& Message);
    void StylesOff();
    void Print(HDC DC, LPARAM Flags);
    void CopyBorderStrips(HDC DC);
    void PaintSkinnedWindow(TMessage& Message);
    void PaintSkinnedFrame();
    // Before the message reaches the platform's bar: ends a press that lost the mouse. False
    // when the bar went meanwhile: the message is done.
    bool FollowPress(TMessage& Message);

    TkSkinnedControlState FSkin;
    int FGripIndex = -1;
    int FGripMaskIndex = -1;
    std::string FGripSection;
    int FGripTextureIndex = -1;
    // A press of the left button that the platform's bar holds the mouse for (a band's grip
    // dragged), the last point the bar saw of it, and whether the mouse was taken from it.
    bool FPressHeld = false;
    bool FPressLost = false;
    LPARAM FPressAt = 0;
};
