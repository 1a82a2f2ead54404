// The speed button: a windowless button with a glyph and a caption, flat or raised,
// that can stay down alone or as one of a group.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stdctrls/ActionClient.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiTypes.h"

class TBasicAction;

enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

// Buttons with the same GroupIndex (above 0) under one parent are exclusive: pressing one
// releases the others; AllowAllUp lets the down one be released too. The glyph holds
// NumGlyphs images side by side: up, disabled, down, held down.
class TSpeedButton : public TGraphicControl {
    TARN_CLASS(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    // A flat button shows its edge only under the mouse or while down.
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // Pixels from the edge to the glyph; -1 centres glyph and caption together.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    // Pixels between glyph and caption.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool MouseInControl() const { return FMouseInControl; }
    TButtonState State() const { return FState; }

    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);

    // Runs the linked action, else OnClick.
    void Click() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    // The link made as the button is first linked to an action; a kind of button that shows
    // more of the action gives one that follows more of its changes.
    virtual TActionLink* CreateActionLink();
    // The places of glyph and caption inside Client for the current layout.
    void CalcLayout(const TRect& Client, TPoint& GlyphPos, TRect& TextBounds);

    TButtonState FState = bsUp;

private:
    void UpdateExclusive();
    void ButtonPressed(TMessage& Message);
    void GlyphChanged(TObject* Sender);

    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FFlat = false;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyph;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    bool FTransparent = true;
    bool FMouseInControl = false;
    bool FDragging = false;
    TActionClient FActionClient;
};

// The link of a speed button: its down state follows the action's checked state.
class TSpeedButtonActionLink : public TControlActionLink {
public:
    explicit TSpeedButtonActionLink(TSpeedButton* Client);

    bool IsCheckedLinked() const override;
    void SetChecked(bool Value) override;

private:
    TSpeedButton* FButton;
};
