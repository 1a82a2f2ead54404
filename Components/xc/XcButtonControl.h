// TXcButtonControl: the windowed base of the library's own-drawn two- and three-state
// controls. It owns the glyph-and-caption layout, the caption effects, a cached glyph
// strip, the focus frame, the pressed state, and the action link that keeps Checked in
// step with an action; while it takes the focus on a click, no click gets through.
#pragma once

#include <cstdint>
#include <memory>

#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcCustomPanel.h"
#include "platform/stdctrls/ActionClient.h"

class TActionLink;
class TBasicAction;
class TXc3DCaption;

class TXcButtonControl : public TXcCustomPanel, public IXcPressedState, public IXcEditState {
    TARN_CLASS(TXcButtonControl, TXcCustomPanel)
public:
    explicit TXcButtonControl(TComponent* AOwner);
    ~TXcButtonControl() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;
    void Loaded() override;

    TBasicAction* Action() const { return FActionClient.Action(); }
    void SetAction(TBasicAction* Value) { FActionClient.SetAction(Value); }
    // Runs the linked action, else OnClick.
    void Click() override;

    TXcGlyphTextLayout* Alignment() const { return FAlignment.get(); }
    void SetAlignment(TXcGlyphTextLayout* Value) { FAlignment->Assign(Value); }
    TXc3DCaption* Font3D() const { return FFont3D.get(); }
    void SetFont3D(TXc3DCaption* Value);

    bool DownGlyph() const { return FDownGlyph; }
    void SetDownGlyph(bool Value) { FDownGlyph = Value; }
    bool Pressed() const { return FPressed; }
    bool ClicksDisabled() const { return FClicksDisabled; }
    bool FreeGlyphsAfterPaint() const { return FFreeGlyphsAfterPaint; }
    void SetFreeGlyphsAfterPaint(bool Value) { FFreeGlyphsAfterPaint = Value; }
    bool UseBitmap() const { return FUseBitmap; }
    void SetUseBitmap(bool Value) { FUseBitmap = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }

    bool GlyphFlat() const { return FGlyphFlat; }
    void SetGlyphFlat(bool Value);
    uint8_t GlyphSize() const { return FGlyphSize; }
    void SetGlyphSize(uint8_t Value);
    TColor GlyphTransparentColor() const { return FGlyphTransparentColor; }
    void SetGlyphTransparentColor(TColor Value);
    bool GlyphTransparent() const { return FGlyphTransparent; }
    void SetGlyphTransparent(bool Value);
    int GlyphCellWidth() const { return FGlyphCellWidth; }
    int GlyphCellHeight() const { return FGlyphCellHeight; }
    // The cached strip, or nil between paintings.
    TBitmap* Glyphs() const { return FGlyphs.get(); }

    TXcGlyphTextFocusStyle FocusStyle() const { return FFocusStyle; }
    void SetFocusStyle(TXcGlyphTextFocusStyle Value);
    TColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value);
    bool UseFocusColor() const { return FUseFocusColor; }
    void SetUseFocusColor(bool Value);

    // What the last layout reported: the union, the caption and the glyph.
    const TRect& ContentRect() const { return FContentRect; }
    const TRect& TextRect() const { return FTextRect; }
    const TRect& GlyphRect() const { return FGlyphRect; }

    bool ThemeSupported() override { return true; }
    // The image list's palette when the control has its picture.
    HPALETTE GetPalette() override;

    // IXcPressedState, IXcEditState.
    bool GetPressedState() override { return FPressed; }
    bool GetModifiedState() override { return false; }
    bool GetReadOnlyState() override { return FReadOnly; }
    bool GetErrorState() override { return false; }

    // Sender = this control; fired by the check box when its state changes.
    TNotifyEvent OnChange;

protected:
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void ThemeChanged() override;
    std::string GetThemeClassName() override { return "Button"; }
    void SubObjectChanged(TObject* Sender) override;
    void DoMouseEnter() override;
    void DoMouseExit() override;
    // The control draws no flat or focus frame of the base.
    void DrawFlatFrame() override {}
    void DrawFocusFrame() override {}
    void DoExit() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The measured glyph and caption give the size.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

    virtual void CreateGlyphs() {}
    virtual bool GetChecked() { return false; }
    virtual void SetChecked(bool) {}
    virtual void CaptionChanged() {}
    virtual bool CanToggle() { return !FReadOnly; }
    virtual bool HasDownGlyph() { return FDownGlyph; }
    // The linked action changed (or was linked, CheckDefaults false).
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    // Releases the strip and builds it anew.
    virtual void RebuildGlyphs();
    // Lays out and draws glyph and caption into Area; R receives the focus rectangle.
    virtual void LayoutGlyphText(TCanvas* Target, const TRect& Area, TCanvas* GlyphCanvas, TRect& GlyphSource,
                                 TXcGlyphTextFlags Flags, TRect& R) = 0;
    // DrawFocus false measures only; R receives the focus (or measured) rectangle.
    virtual void DrawContent(TCanvas* Target, bool DrawFocus, TRect& R) = 0;
    // Nil: the control's own canvas.
    virtual void DrawGlyph(TCanvas* Target) = 0;

    // The frame around R: the system focus rectangle, or a dotted one in FocusColor.
    void DrawFocusFrameAround(TCanvas* Target, const TRect& R);
    // The rectangle that frames the focus for the style when the glyph alone is redrawn.
    TRect GlyphFocusRect() const;
    void ReleaseGlyphs() { FGlyphs.reset(); }
    void SetGlyphCellSize(int Width, int Height);
    void StoreLayout(const TRect& Content, const TRect& Text, const TRect& Glyph);
    void SetGlyphStrip(std::unique_ptr<TBitmap, TObjectDeleter> Strip) { FGlyphs = std::move(Strip); }
    bool Measuring() const { return FMeasuring; }

    bool FClicksDisabled = false;

private:
    template <class> friend class TCheckedActionLink;

    void RepaintIfFocused();
    void SetPressed(bool Value);
    // The press ended without its release (cancel mode, the capture or the focus taken):
    // the control is let go, and no release that comes later clicks it.
    void LosePress();
    // WM_SETFOCUS, WM_KILLFOCUS.
    void FocusChanged(TMessage& Message);
    // WM_CANCELMODE, WM_CAPTURECHANGED.
    void MouseTakenAway(TMessage& Message);

    TActionClient FActionClient;
    std::unique_ptr<TXcGlyphTextLayout, TObjectDeleter> FAlignment;
    std::unique_ptr<TXc3DCaption, TObjectDeleter> FFont3D;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyphs;
    bool FDownGlyph = false;
    bool FPressed = false;
    bool FFreeGlyphsAfterPaint = true;
    bool FUseBitmap = false;
    bool FGlyphFlat = false;
    bool FReadOnly = false;
    bool FGlyphTransparent = false;
    bool FUseFocusColor = false;
    bool FMeasuring = false;
    TXcGlyphTextFocusStyle FFocusStyle = TXcGlyphTextFocusStyle::fcText;
    TColor FFocusColor = 8421504;
    TColor FGlyphTransparentColor = 32896;
    uint8_t FGlyphSize = 13;
    int FGlyphCellWidth = 0;
    int FGlyphCellHeight = 0;
    TRect FContentRect{};
    TRect FTextRect{};
    TRect FGlyphRect{};
};
