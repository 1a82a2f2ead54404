// TXcBaseLabel: the base of the library's labels: a caption with an accelerator that
// focuses another control, auto-size, word-wrap and ellipsis options, and blinking
// ("twinkling") on a library timer. The text-format helpers are shared with the other
// controls that draw an aligned caption.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcBaseControl.h"
#include "Components/xc/XcDrawing.h"
#include "platform/core/Sets.h"

class TXcTimer;

enum TXcLabelOption : uint8_t { loPathEllipsis, loEndEllipsis, loEditControl };
using TXcLabelOptions = TSet<TXcLabelOption>;

// The DrawText flags of a caption alignment (DT_VCENTER, DT_BOTTOM, DT_CENTER, DT_RIGHT).
uint32_t XcAlignmentTextFlags(TXcAlignment Alignment);
// DT_RTLREADING for a control that reads right to left, else 0.
uint32_t XcReadingOrderFlags(TControl* Control);
// The sizes the edits and list boxes place their attached label by.
int ControlWidth(TControl* Control);
int ControlHeight(TControl* Control);

class TXcBaseLabel : public TXcBaseGraphicControl {
    TARN_CLASS(TXcBaseLabel, TXcBaseGraphicControl)
public:
    explicit TXcBaseLabel(TComponent* AOwner);
    ~TXcBaseLabel() override;

    void Loaded() override;

    TXcAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TXcAlignment Value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    TXcLabelOptions Options() const { return FOptions; }
    void SetOptions(TXcLabelOptions Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // On: the label's font is made antialiased; off: the system's default quality. The
    // font keeps it across changes of the label's or its parent's font.
    bool FontSmoothing() const { return FFontSmoothing; }
    void SetFontSmoothing(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

    bool Twinkle() const { return FTwinkle; }
    // At run time on: a timer of TwinkleVisible ms flips the text between its shown and
    // hidden phase. Off: the text is shown again.
    void SetTwinkle(bool Value);
    int TwinkleVisible() const { return FTwinkleVisible; }
    void SetTwinkleVisible(int Value) { FTwinkleVisible = Value; }
    int TwinkleInVisible() const { return FTwinkleInVisible; }
    void SetTwinkleInVisible(int Value) { FTwinkleInVisible = Value; }
    // clNone hides the text in the hidden phase; another colour draws it in that colour.
    TColor TwinkleColor() const { return FTwinkleColor; }
    void SetTwinkleColor(TColor Value) { FTwinkleColor = Value; }
    bool UseGlobalTimer() const { return FUseGlobalTimer; }
    void SetUseGlobalTimer(bool Value) { FUseGlobalTimer = Value; }
    // The text is in its shown phase.
    bool TwinkleShown() const { return FTwinkleShown; }
    TXcTimer* TwinkleTimer() const { return FTwinkleTimer.get(); }

    virtual std::string GetLabelText() { return Caption(); }

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SubObjectChanged(TObject* Sender) override;
    // A transparent label without a caption shows only the design frame.
    bool ShowDesignFrame() override;
    using TXcBaseGraphicControl::FontChanged;
    // Nothing while loading; the label's own font no longer follows the parent's.
    virtual void FontChanged(TObject* Changed);

private:
    void TwinkleStep();
    void ApplyFontSmoothing();

    bool FShowAccelChar = true;
    bool FTwinkle = false;
    bool FMultiLine = false;
    TXcAlignment FAlignment = agTopLeft;
    TXcLabelOptions FOptions;
    std::unique_ptr<TXcTimer, TObjectDeleter> FTwinkleTimer;
    int FTwinkleVisible = 700;
    int FTwinkleInVisible = 700;
    TColor FTwinkleColor = clNone;
    bool FFontSmoothing = false;
    bool FUseGlobalTimer = false;
    TWinControl* FFocusControl = nullptr;
    bool FTwinkleShown = true;
};
