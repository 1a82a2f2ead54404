/*
 * Holds the label's caption settings and reacts to them. Each setter that affects layout goes
 * through SubObjectChanged, which resizes and then repaints; flags that only affect looks just
 * repaint. The twinkle timer drives TwinkleStep, which flips the shown phase and sets the length
 * of the next phase. Dispatch sends accelerator keys to FocusControl, reapplies font smoothing on
 * every font change, and resizes when the text changes. The free helpers turn an alignment or
 * reading order into DrawText flags for other controls.
 */
#include "Components/xc/XcBaseLabel.h"

#include <algorithm>

#include "Components/xc/XcClass.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

// The timer counts in 16 bits: a longer phase takes the longest it can run instead of
// wrapping round to a short one, a negative one counts as none.
uint16_t TimerInterval(int Milliseconds)
{
    // For example, 70000 ms becomes 65535 and -5 becomes 0.
    return static_cast<uint16_t>(std::clamp(Milliseconds, 0, 0xFFFF));
}

}  // namespace

uint32_t XcAlignmentTextFlags(TXcAlignment Alignment)
{
    // Indexed by the alignment, so the entries must follow TXcAlignment's order from agTopLeft (no
    // flags) to agBottomRight. For example, entry 4 is DT_VCENTER | DT_CENTER.
    static constexpr uint32_t Flags[] = {
        0,
        DT_CENTER,
        DT_RIGHT,
        DT_VCENTER,
        DT_VCENTER | DT_CENTER,
        DT_VCENTER | DT_RIGHT,
        DT_BOTTOM,
        DT_BOTTOM | DT_CENTER,
        DT_BOTTOM | DT_RIGHT,
    };
    // A value past agBottomRight falls back to the top-left flags instead of reading past the
    // table.
    return Alignment <= agBottomRight ? Flags[Alignment] : 0;
}

uint32_t XcReadingOrderFlags(TControl* Control)
{
    return Control->UseRightToLeftReading() ? DT_RTLREADING : 0;
}

int ControlWidth(TControl* Control)
{
    return Control->Width();
}

int ControlHeight(TControl* Control)
{
    return Control->Height();
}

TXcBaseLabel::TXcBaseLabel(TComponent* AOwner) : TXcBaseGraphicControl(AOwner)
{
    SetAutoSize(true);
}

TXcBaseLabel::~TXcBaseLabel() = default;

void TXcBaseLabel::Loaded()
{
    TXcBaseGraphicControl::Loaded();
    // FontChanged does nothing while loading, so the canvas takes the loaded font here, before
    // AdjustSize measures with it.
    Canvas()->SetFont(Font());
    AdjustSize();
}

void TXcBaseLabel::SetAlignment(TXcAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseLabel::SetMultiLine(bool Value)
{
    if (FMultiLine == Value)
        return;
    FMultiLine = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseLabel::SetOptions(TXcLabelOptions Value)
{
    if (FOptions == Value)
        return;
    FOptions = Value;
    SubObjectChanged(nullptr);
}

void TXcBaseLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    RepaintNow();
}

void TXcBaseLabel::SetFontSmoothing(bool Value)
{
    if (FFontSmoothing == Value)
        return;
    FFontSmoothing = Value;
    ApplyFontSmoothing();
}

void TXcBaseLabel::ApplyFontSmoothing()
{
    LOGFONTA Lf{};
    if (GetObjectA(Font()->Handle(), sizeof Lf, &Lf) == 0)
        return;
    // When the quality already matches, the font is left alone and gets no new handle.
    if ((Lf.lfQuality == ANTIALIASED_QUALITY) == FFontSmoothing)
        return;
    Lf.lfQuality = FFontSmoothing ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
    HFONT Smoothed = CreateFontIndirectA(&Lf);
    if (!Smoothed)
        return;
    // The font takes over the description; the handle stays ours.
    Font()->SetHandle(Smoothed);
    DeleteObject(Smoothed);
}

void TXcBaseLabel::SetFocusControl(TWinControl* Value)
{
    if (FFocusControl == Value)
        return;
    SetReference(FFocusControl, Value);
}

void TXcBaseLabel::SetTwinkle(bool Value)
{
    if (FTwinkle == Value)
        return;
    FTwinkle = Value;
    FTwinkleTimer.reset();
    // At design time no timer is made and the text stays shown. The timer starts with the shown
    // phase's length, and its enabled state follows the label's.
    if (FTwinkle && !HasState(this, csDesigning)) {
        FTwinkleTimer.reset(New<TXcTimer>(
            TimerInterval(FTwinkleVisible), [this](TObject*) { TwinkleStep(); }, Enabled(), FUseGlobalTimer));
        return;
    }
    FTwinkleShown = true;
    RepaintNow();
}

void TXcBaseLabel::TwinkleStep()
{
    if (!FTwinkleTimer)
        return;
    FTwinkleShown = !FTwinkleShown;
    // The interval just started is the length of the phase the text has just entered.
    FTwinkleTimer->SetInterval(TimerInterval(FTwinkleShown ? FTwinkleVisible : FTwinkleInVisible));
    // The phase still flips while the label is hidden; only the repaint is skipped.
    if (Visible())
        RepaintNow();
}

void TXcBaseLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcBaseGraphicControl::Notification(AComponent, Operation);
    // Clears the reference when the focus control is destroyed, so that no later accelerator
    // reaches a freed control.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TXcBaseLabel::SubObjectChanged(TObject*)
{
    AdjustSize();
    RepaintNow();
}

bool TXcBaseLabel::ShowDesignFrame()
{
    return Transparent() && Caption().empty();
}

void TXcBaseLabel::FontChanged(TObject* Changed)
{
    // Changes during loading are caught up in Loaded.
    if (HasState(this, csLoading))
        return;
    if (Changed == Font())
        SetParentFont(false);
    // While the properties are being read, the canvas keeps its font until Loaded sets it.
    if (!HasState(this, csReading))
        Canvas()->SetFont(Font());
    SubObjectChanged(Changed);
}

void TXcBaseLabel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_DIALOGCHAR: {
        // Result 1 marks the key as handled. The message is not passed on in either case, so a key
        // that is not this label's accelerator is left unanswered.
        TWMKey Key{Message};
        if (FShowAccelChar && FFocusControl && Enabled() && IsAccel(Key.CharCode(), Caption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        return;
    }
    case CM_FONTCHANGED:
        // Runs before the inherited handling and the resize, so the smoothing setting survives the
        // new font and the measurement uses it.
        ApplyFontSmoothing();
        inherited::Dispatch(Message);
        FontChanged(Font());
        return;
    case CM_TEXTCHANGED:
        // The new caption can change the auto-size bounds, so the label is resized and repainted
        // without inherited handling.
        SubObjectChanged(nullptr);
        return;
    default: inherited::Dispatch(Message);
    }
}
