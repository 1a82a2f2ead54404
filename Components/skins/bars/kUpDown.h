// The skinned up-down: the platform's pair of arrow buttons, tracking which button is hot
// or pressed. While the default skin manager's skin is active it paints both buttons from
// the skin's scroll-button sections (or the section ButtonSkin names) with the skin's
// arrows, and can show a button that cannot move the position any further as disabled.
// Without a skin it is the platform's up-down control.
#pragma once

#include <cstdint>
#include <string>

#include "Components/skins/engine/kConst.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ComCtrls.h"

// Asked of a window by an up-down placed on it: a skinned page control answers its skin
// manager, every other window 0. A question rather than a look at the parent's class,
// since the page control is built on this unit; its scroller exists only while skinned.
constexpr uint16_t SMC_PAGECONTROLMANAGER = 200;

// HotButton values.
enum TkUpDownHot : uint8_t { uhNone = 0, uhFirst = 1, uhSecond = 2, uhFirstPressed = 3, uhSecondPressed = 4 };
// The buttons PaintUpDownButton paints.
enum TkUpDownButton : uint8_t { ubTop = 0, ubLeft = 1, ubBottom = 2, ubRight = 3 };

class TkUpDown : public TCustomUpDown {
    TARN_CLASS(TkUpDown, TCustomUpDown)
public:
    explicit TkUpDown(TComponent* AOwner);

    bool ShowInaccessibility() const { return FShowInaccessibility; }
    void SetShowInaccessibility(bool Value);
    TkDisabledKind DisabledKind() const { return FDisabledKind; }
    void SetDisabledKind(TkDisabledKind Value);
    uint8_t HotButton() const { return FHotButton; }
    void SetHotButton(uint8_t Value);
    // The section of both buttons; empty: the skin's scroll-button sections.
    const std::string& ButtonSkin() const { return FButtonSkin; }
    void SetButtonSkin(const std::string& Value);
    bool UpDownPressed() const { return FUpDownPressed; }

    // The top button of a vertical control, the left one of a horizontal control.
    TRect FirstButtonRect() const;
    // The button cannot move the position any further: the top and right buttons stand at
    // Max, the left and bottom buttons at Min; never on a wrapping control.
    bool Inaccessible(bool First);
    // Paints one button into Bmp, which becomes the button's size; false when the control
    // went while its parent's background was asked (its form's OnPaint, run to build the
    // form's image, freed it).
    bool PaintUpDownButton(TBitmap* Bmp, TkUpDownButton Button);

protected:
    void WndProc(TMessage& Message) override;

private:
    bool SkinActive() const;
    bool HasButtonSections() const;
    void PaintSkinned(HDC DC);
    void HitTest(TPoint ScreenPoint);
    // The pointer rests on the first (or the second) button.
    bool PointerOn(bool First);
    void Pressed();
    void Released();
    void LetGoIfDisabledOrHidden();
    void PointerBack();

    bool FShowInaccessibility = true;
    TkDisabledKind FDisabledKind{dkBlended};
    uint8_t FHotButton = uhNone;
    std::string FButtonSkin;
    bool FUpDownPressed = false;
    // The pressed button of a press slid off the control while it still holds the mouse.
    uint8_t FSlidOffButton = uhNone;
};
