// TXcCustomCheckBox: the library's three-state check box. Its glyphs come from an image
// list, from the system's frame controls or from the visual style; the glyph drawn
// follows the state, the enabled, pressed and hot looks. Click, Space and the caption's
// accelerator toggle it unless it is read-only.
#pragma once

#include <cstdint>

#include "Components/xc/XcButtonControl.h"
#include "platform/stdctrls/StdCtrls.h"

class TXcCustomCheckBox : public TXcButtonControl {
    TARN_CLASS(TXcCustomCheckBox, TXcButtonControl)
public:
    explicit TXcCustomCheckBox(TComponent* AOwner);

    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    TCheckBoxState State() const { return FState; }
    // A change redraws the glyph and, unless loading, fires OnChange.
    void SetState(TCheckBoxState Value);
    bool Checked() { return GetChecked(); }
    // A change sets State and tells the parent (CM_CHANGED).
    void SetChecked(bool Value) override;
    // 0 is taken as 1.
    uint8_t GlyphNumber() const { return FGlyphNumber; }
    void SetGlyphNumber(uint8_t Value);
    uint8_t ThemeGlyphCount() const { return FThemeGlyphCount; }

    // The strip cell that shows the control as it is now.
    int GlyphIndex();
    // The themed state drawn for a cell index k (CBS_...); 0 for none.
    static int ThemeStateOfCell(int K);

    // Click: toggles when allowed, tells the parent, then OnClick.
    void Click() override;

protected:
    void Dispatch(TMessage& Message) override;
    void DoEnter() override;
    void FlatChanged() override;
    void ImageListChanged(TObject* Sender) override;

    bool GetChecked() override { return FState == cbChecked; }
    void CreateGlyphs() override;
    // Unthemed with a picture in the image list, the strip is that picture; else the
    // system's or the theme's glyphs.
    void RebuildGlyphs() override;
    void LayoutGlyphText(TCanvas* Target, const TRect& Area, TCanvas* GlyphCanvas, TRect& GlyphSource,
                         TXcGlyphTextFlags Flags, TRect& R) override;
    void DrawContent(TCanvas* Target, bool DrawFocus, TRect& R) override;
    void DrawGlyph(TCanvas* Target) override;
    // The state drawn; a control that paints a copy of itself may answer another.
    virtual TCheckBoxState GetDrawState() { return FState; }
    // Unchecked goes to grayed (with AllowGrayed) or checked, checked to unchecked,
    // grayed to checked.
    virtual void Toggle();

private:
    void Changed();
    void KeyDownMessage(TMessage& Message);
    void DialogChar(TMessage& Message);

    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
    uint8_t FThemeGlyphCount = 3;
    uint8_t FGlyphNumber = 3;
};
