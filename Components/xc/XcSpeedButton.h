// The library's speed button: the graphic button painted in one of the fourteen button
// styles, through the platform's visual styles when themed, with its drop-down arrow
// part. TXcSpeedButton is the class forms place.
#pragma once

#include <windows.h>

#include <uxtheme.h>

#include <string>

#include "Components/xc/XcBaseGraphicButton.h"
#include "Components/xc/XcButtonBase.h"

class TXcCustomSpeedButton : public TXcBaseGraphicButton {
    TARN_CLASS(TXcCustomSpeedButton, TXcBaseGraphicButton)
public:
    explicit TXcCustomSpeedButton(TComponent* AOwner);
    ~TXcCustomSpeedButton() override;

    void SetParent(TWinControl* AParent) override;
    bool ThemeSupported() override { return true; }

    TXcUserButtonStyle ButtonStyle() const { return FButtonStyle; }
    // Reopens the theme, greys the glyph of the flat uncoloured styles, and makes the
    // explorer and transparent office styles (and any themed button) see-through.
    void SetButtonStyle(TXcUserButtonStyle Value);
    // The legacy form-stream property "Style": the name goes straight into the style (none
    // of the setter's effects); an older themed name switches CtlXP on.
    void ReadLegacyStyle(const std::string& Name);
    HTHEME ThemeHandle() const { return FThemeHandle; }

    // "BUTTON", "COMBOBOX" or "TOOLBAR", by the style.
    virtual std::string GetThemeClassName();

protected:
    void Paint() override;
    void ThemeChanged() override;
    bool IsGlyphStored() override { return ImageMissing(); }
    bool HasHotCheckedLook() override;
    bool HasHotLook() override;
    bool HasHotFace() override;

private:
    void OpenThemes();
    void CloseThemes();
    // With HasHotCheckedLook: whether the pointer is over this button.
    bool UnderCursor();
    void PaintFaces(const TRect& Main, const TRect& Arrow);

    TXcUserButtonStyle FButtonStyle = ubsWin40;
    HTHEME FThemeHandle = nullptr;
};

class TXcSpeedButton : public TXcCustomSpeedButton {
    TARN_CLASS(TXcSpeedButton, TXcCustomSpeedButton)
public:
    using TXcCustomSpeedButton::TXcCustomSpeedButton;
};
