/*
 * Implements the windowed base of the library's own-drawn check-style controls. It handles
 * messages, focus, mouse press and action linking, while descendants supply the glyph strip and
 * the drawing through CreateGlyphs, LayoutGlyphText, DrawContent and DrawGlyph. Changes to the
 * layout or caption-effect objects, the font or the enabled state go through SubObjectChanged into
 * AdjustSize and an immediate Paint. Auto-sizing asks CanAutoSize, which measures by running
 * DrawContent on a scratch bitmap. A left press sets the pressed state; its release or LosePress
 * clears it. Several handlers watch the control's lifetime because the events they fire may free
 * it.
 */
#include "Components/xc/XcButtonControl.h"

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcCustomImageList.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ActnList.h"

// The action client is given a factory for the checked link and a callback into ActionChange, so a
// linked action's changes reach Checked, Caption, Enabled and Hint.
TXcButtonControl::TXcButtonControl(TComponent* AOwner)
    : TXcCustomPanel(AOwner),
      FActionClient(
          this, [this] { return new TCheckedActionLink<TXcButtonControl>(this); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); }),
      FAlignment(New<TXcGlyphTextLayout>()),
      FFont3D(New<TXc3DCaption>())
{
    TControlStyle Style = ControlStyle();
    Style.Exclude(csAcceptsControls);
    Style.Exclude(csDoubleClicks);
    Style.Include(csSetCaption);
    Style.Include(csOpaque);
    SetControlStyle(Style);
    SetParentColor(true);
    SetImeMode(imDisable);
    // Only the size is set here (105x17); the position is kept.
    SetBounds(Left(), Top(), 105, 17);
    FAlignment->SetSpacing(4);
    // Both owned sub-objects report changes through SubObjectChanged, which resizes and repaints.
    FAlignment->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FFont3D->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

// The hooks are cleared before the members are destroyed, so no change event reaches this control
// during teardown.
TXcButtonControl::~TXcButtonControl()
{
    FAlignment->OnChange = nullptr;
    FFont3D->OnChange = nullptr;
}

// The control's own state interfaces are answered first; anything else goes to the panel.
int32_t TXcButtonControl::QueryInterface(const TGUID& IID, void** Obj)
{
    if (QueryInterfaces<IXcPressedState, IXcEditState>(this, IID, Obj) == 0)
        return 0;
    return TXcCustomPanel::QueryInterface(IID, Obj);
}

// SubObjectChanged does nothing while loading, so the canvas font and size are settled once here,
// after loading.
void TXcButtonControl::Loaded()
{
    TXcCustomPanel::Loaded();
    Canvas()->SetFont(Font());
    AdjustSize();
}

void TXcButtonControl::Click()
{
    // A linked action that handles the click stops OnClick from firing.
    if (FActionClient.Execute())
        return;
    TXcCustomPanel::Click();
}

void TXcButtonControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomPanel::Notification(AComponent, Operation);
    FActionClient.Notification(AComponent, Operation);
}

// Senders that are not a TCustomAction are ignored.
void TXcButtonControl::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A)
        return;
    TakeActionCaptionEnabledHint(this, A, CheckDefaults);
    // With CheckDefaults true, Checked is taken from the action only while the control is
    // unchecked; e.g. a checked control linked to an unchecked action stays checked.
    if (!CheckDefaults || !GetChecked())
        SetChecked(A->Checked());
}

// Copies the given caption effects into the owned object; the control keeps its own instance.
void TXcButtonControl::SetFont3D(TXc3DCaption* Value)
{
    FFont3D->Assign(Value);
}

// GlyphFlat and GlyphSize matter only when the control draws its own strip (ImageMissing); with an
// image list they are just stored.
void TXcButtonControl::SetGlyphFlat(bool Value)
{
    if (FGlyphFlat == Value)
        return;
    FGlyphFlat = Value;
    if (!ImageMissing())
        return;
    RebuildGlyphs();
    SubObjectChanged(nullptr);
}

void TXcButtonControl::SetGlyphSize(uint8_t Value)
{
    if (FGlyphSize == Value)
        return;
    FGlyphSize = Value;
    if (!ImageMissing())
        return;
    RebuildGlyphs();
    SubObjectChanged(nullptr);
}

void TXcButtonControl::SetGlyphTransparentColor(TColor Value)
{
    if (FGlyphTransparentColor == Value)
        return;
    FGlyphTransparentColor = Value;
    SubObjectChanged(nullptr);
}

void TXcButtonControl::SetGlyphTransparent(bool Value)
{
    if (FGlyphTransparent == Value)
        return;
    FGlyphTransparent = Value;
    Invalidate();
}

// The three focus settings are visible only while focused, so an unfocused control is left
// unrepainted.
void TXcButtonControl::SetFocusStyle(TXcGlyphTextFocusStyle Value)
{
    if (FFocusStyle == Value)
        return;
    FFocusStyle = Value;
    RepaintIfFocused();
}

void TXcButtonControl::SetFocusColor(TColor Value)
{
    if (FFocusColor == Value)
        return;
    FFocusColor = Value;
    RepaintIfFocused();
}

void TXcButtonControl::SetUseFocusColor(bool Value)
{
    if (FUseFocusColor == Value)
        return;
    FUseFocusColor = Value;
    RepaintIfFocused();
}

void TXcButtonControl::RepaintIfFocused()
{
    if (HandleAllocated() && Focused())
        Repaint();
}

void TXcButtonControl::SetGlyphCellSize(int Width, int Height)
{
    FGlyphCellWidth = Width;
    FGlyphCellHeight = Height;
}

void TXcButtonControl::StoreLayout(const TRect& Content, const TRect& Text, const TRect& Glyph)
{
    FContentRect = Content;
    FTextRect = Text;
    FGlyphRect = Glyph;
}

// fcText and fcGlyph frame the caption or the glyph from the last layout; any other style frames
// their union.
TRect TXcButtonControl::GlyphFocusRect() const
{
    switch (FFocusStyle) {
    case TXcGlyphTextFocusStyle::fcText: return FTextRect;
    case TXcGlyphTextFocusStyle::fcGlyph: return FGlyphRect;
    default: return FContentRect;
    }
}

// Without UseFocusColor the system XOR focus rectangle is used; otherwise a plain dotted rectangle
// is drawn, which a second call does not erase.
void TXcButtonControl::DrawFocusFrameAround(TCanvas* Target, const TRect& R)
{
    if (!FUseFocusColor) {
        Target->DrawFocusRect(R);
        return;
    }
    Target->Pen()->SetColor(FFocusColor);
    Target->Pen()->SetWidth(1);
    Target->Pen()->SetStyle(psDot);
    Target->Brush()->SetStyle(bsClear);
    Target->Rectangle(R.Left, R.Top, R.Right, R.Bottom);
    // The pen is put back to solid for later drawing on the same canvas; the colour is left as
    // set.
    Target->Pen()->SetStyle(psSolid);
}

void TXcButtonControl::RebuildGlyphs()
{
    ReleaseGlyphs();
    CreateGlyphs();
}

// With an image list, the palette of the image at ListIndex; otherwise nil.
HPALETTE TXcButtonControl::GetPalette()
{
    return ImageMissing() ? nullptr : ImageList()->GetPalette(ListIndex());
}

// Always answers true. The new size is the right and bottom of the measured rectangle, so the
// layout must start at the origin, which agTopLeft ensures.
bool TXcButtonControl::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // Measured at the top left, with the alignment's change event quiet meanwhile.
    const TXcAlignment Kept = FAlignment->Alignment();
    // The hook is detached so that switching the alignment does not call SubObjectChanged, which
    // would resize and paint from inside the measurement.
    TNotifyEvent Hook = std::move(FAlignment->OnChange);
    FAlignment->OnChange = nullptr;
    FAlignment->SetAlignment(agTopLeft);
    auto Restore = [&] {
        FMeasuring = false;
        FAlignment->SetAlignment(Kept);
        FAlignment->OnChange = std::move(Hook);
    };
    TBitmap Scratch;
    Scratch.SetSize(1, 1);
    TRect R{};
    FMeasuring = true;
    // Restore runs on both the normal and the exception path, so the alignment, its hook and
    // FMeasuring never stay altered.
    try {
        DrawContent(Scratch.Canvas(), false, R);
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
    NewWidth = R.Right;
    NewHeight = R.Bottom;
    return true;
}

void TXcButtonControl::CreateParams(TCreateParams& Params)
{
    TXcCustomPanel::CreateParams(Params);
    // Dropping the redraw-on-resize class styles stops a whole-window repaint on every size
    // change; the WM_SIZE handler paints instead.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TXcButtonControl::Paint()
{
    // Paint is also called directly, so it must check itself that a window exists and is shown.
    if (!Showing() || !HandleAllocated())
        return;
    TRect R{};
    // Without UseBitmap the content is drawn straight onto the window after the panel background.
    if (!FUseBitmap) {
        PaintBackground();
        DrawContent(Canvas(), true, R);
        return;
    }
    TBitmap Buffer;
    Buffer.SetSize(Width(), Height());
    const TRect Client = ClientRect();
    // With UseBitmap the parent's background is copied into the buffer when the control shows it;
    // otherwise, or if that copy fails, the buffer is filled with Color. The finished buffer is
    // then blitted in one step.
    if (!(ShowsParentBackground() && DrawBackgroundPart(Buffer.Canvas(), Client, 0, TPoint{0, 0}))) {
        Buffer.Canvas()->Brush()->SetColor(Color());
        Buffer.Canvas()->Brush()->SetStyle(bsSolid);
        Buffer.Canvas()->FillRect(Client);
    }
    DrawContent(Buffer.Canvas(), true, R);
    Canvas()->Draw(0, 0, &Buffer);
}

void TXcButtonControl::ThemeChanged()
{
    TXcCustomPanel::ThemeChanged();
    // The cached strip is dropped and the control invalidated, so the next painting starts without
    // it.
    ReleaseGlyphs();
    Invalidate();
}

void TXcButtonControl::SubObjectChanged(TObject*)
{
    // While loading, changes only accumulate; Loaded does the resize once.
    if (HasState(this, csLoading))
        return;
    AdjustSize();
    // Paints at once rather than invalidating, so the change is visible before control returns to
    // the message loop.
    Paint();
}

void TXcButtonControl::DoMouseEnter()
{
    TXcCustomPanel::DoMouseEnter();
    // Only flat controls redraw on hover, and only the glyph, while not focused or when themed.
    if (Flat() && (!Focused() || IsThemed()))
        DrawGlyph(nullptr);
}

void TXcButtonControl::DoMouseExit()
{
    TXcCustomPanel::DoMouseExit();
    if (Flat() && (!Focused() || IsThemed()))
        DrawGlyph(nullptr);
}

// Repaints after the focus leaves, so the focus frame is removed.
void TXcButtonControl::DoExit()
{
    // The caller's OnExit may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomPanel::DoExit();
    if (Alive())
        Paint();
}

// Only the left button presses the control: it alone takes the capture, so only its
// release is sure to come back here.
// The events' handlers may free the control.
void TXcButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomPanel::MouseDown(Button, Shift, X, Y);
    if (Alive() && Button == mbLeft)
        SetPressed(true);
}

void TXcButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomPanel::MouseUp(Button, Shift, X, Y);
    if (Alive() && Button == mbLeft)
        SetPressed(false);
}

// Stores the flag; only a themed control redraws its glyph at once, while the others show it at
// their next painting.
void TXcButtonControl::SetPressed(bool Value)
{
    FPressed = Value;
    if (IsThemed())
        DrawGlyph(nullptr);
}

void TXcButtonControl::LosePress()
{
    // Clearing csClicked means a later release of the button clicks nothing.
    ExcludeControlState(csClicked);
    if (FPressed)
        SetPressed(false);
}

// A left click on an unfocused control first takes the focus. Any click command raised during that
// is dropped by the FClicksDisabled check, and the click itself proceeds only if the focus was
// actually taken.
void TXcButtonControl::WndProc(TMessage& Message)
{
    const bool Designing = HasState(this, csDesigning);
    // The focus's handlers and the release's click and events may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && !Designing && !Focused()) {
        // Taking the focus may run handlers that click; the click that focused comes after.
        FClicksDisabled = true;
        if (HandleAllocated())
            ::SetFocus(Handle());
        // The focus handlers freed the control; nothing more may touch it.
        if (!Alive())
            return;
        FClicksDisabled = false;
        // Focus was refused or there was no handle, so the press message is dropped.
        if (!Focused())
            return;
    }
    // Only while FClicksDisabled is set is CN_COMMAND kept from the panel.
    if (Message.Msg == CN_COMMAND && FClicksDisabled)
        return;
    TXcCustomPanel::WndProc(Message);
}

// On losing focus the press ends before the panel handles the message; the repaint shows or hides
// the focus frame.
void TXcButtonControl::FocusChanged(TMessage& Message)
{
    if (Message.Msg == WM_KILLFOCUS)
        LosePress();
    TXcCustomPanel::Dispatch(Message);
    Repaint();
}

void TXcButtonControl::MouseTakenAway(TMessage& Message)
{
    // Every release of the left button gives the capture back; only a capture taken while
    // the button is held ends the press.
    if (PressCancelled(Message))
        LosePress();
    TXcCustomPanel::Dispatch(Message);
}

// Focus and capture messages go to the private handlers. The remaining cases pass the message to
// the panel first and then react.
void TXcButtonControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusChanged(Message); return;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: MouseTakenAway(Message); return;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
        TXcCustomPanel::Dispatch(Message);
        SubObjectChanged(nullptr);
        return;
    // A caption change lets the descendant react and invalidates, without resizing here.
    case CM_TEXTCHANGED:
        TXcCustomPanel::Dispatch(Message);
        CaptionChanged();
        Invalidate();
        return;
    case WM_SIZE: {
        // The resize runs the caller's OnResize, which may free this control.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TXcCustomPanel::Dispatch(Message);
        // The class no longer redraws on resize, so the control paints itself once the resize has
        // run, if it still exists.
        if (Alive())
            Paint();
        return;
    }
    default: TXcCustomPanel::Dispatch(Message);
    }
}
