/*
 * Implements a speed button: a graphic control that paints its own face, glyph strip and caption,
 * and tracks pressing through mouse messages. Buttons that share a GroupIndex under one parent
 * form a group. A button going down broadcasts CM_BUTTONPRESSED to its siblings, and each sibling
 * of the same group pops up. FDown is the latched down state, while FState is what Paint shows and
 * it picks the glyph cell. Action support goes through FActionClient, which creates a
 * TSpeedButtonActionLink and calls ActionChange; the link maps the action's Checked onto Down.
 */
#include "platform/stdctrls/Buttons.h"

#include <algorithm>

#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

TSpeedButtonActionLink::TSpeedButtonActionLink(TSpeedButton* Client) : TControlActionLink(Client), FButton(Client) {}

bool TSpeedButtonActionLink::IsCheckedLinked() const
{
    auto* A = dynamic_cast<TCustomAction*>(FAction);
    // Checked counts as linked while Down still matches the action's Checked.
    return A && FButton->Down() == A->Checked();
}

void TSpeedButtonActionLink::SetChecked(bool Value)
{
    // SetDown may refuse the value: a button outside a group is never down, and a down button
    // without AllowAllUp stays down. So Down can drift from Checked.
    if (IsCheckedLinked())
        FButton->SetDown(Value);
}

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FGlyph(New<TBitmap>()),
      FActionClient(
          this, [this] { return CreateActionLink(); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
{
    // Starts at 23 by 22 pixels.
    SetControlStyle({csCaptureMouse, csDoubleClicks, csReplicatable});
    SetBounds(0, 0, 23, 22);
    // Any change to the glyph repaints the button. The destructor clears this handler before the
    // bitmap is destroyed along with the button.
    FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

TSpeedButton::~TSpeedButton()
{
    FGlyph->OnChange = nullptr;
}

void TSpeedButton::GlyphChanged(TObject*)
{
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value)
{
    if (FAllowAllUp == Value)
        return;
    FAllowAllUp = Value;
    // Broadcasts so the siblings adopt the new AllowAllUp, which ButtonPressed copies from the
    // sender.
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value)
{
    // A button outside a group (GroupIndex 0) is never down.
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    // A down button can go up here only with AllowAllUp. Otherwise it stays down until another
    // button of its group goes down, which ButtonPressed handles without this check.
    if (FDown && !FAllowAllUp)
        return;
    FDown = Value;
    FState = Value ? bsExclusive : bsUp;
    Invalidate();
    // Only going down notifies the group.
    if (Value)
        UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value)
{
    // Clamped to 1..4; for example, 0 becomes 1 and 7 becomes 4.
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value)
        return;
    FNumGlyphs = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(int Value)
{
    // Values below -1 are ignored; -1 makes CalcLayout centre the glyph and the caption together.
    if (FMargin == Value || Value < -1)
        return;
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    // A transparent button drops csOpaque, so what lies behind it is painted first.
    if (Value)
        ExcludeControlStyle(csOpaque);
    else
        IncludeControlStyle(csOpaque);
    Invalidate();
}

// Tells the other buttons of the group under the same parent that this one went down.
void TSpeedButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !Parent())
        return;
    // WParam carries the group index and LParam the sender's pointer; ButtonPressed reads both
    // back through TCMButtonPressed.
    TMessage Message{CM_BUTTONPRESSED, static_cast<uintptr_t>(FGroupIndex), reinterpret_cast<intptr_t>(this), 0};
    Parent()->Broadcast(Message);
}

void TSpeedButton::ButtonPressed(TMessage& Message)
{
    const TCMButtonPressed Pressed{Message};
    auto* Sender = Pressed.Sender<TSpeedButton>();
    // Ignores other groups, its own broadcast and a message without a sender.
    if (Pressed.GroupIndex() != static_cast<uintptr_t>(FGroupIndex) || Sender == this || !Sender)
        return;
    // Pops up directly rather than through SetDown, so the AllowAllUp rule cannot keep it down and
    // no further broadcast starts.
    if (Sender->Down() && FDown) {
        FDown = false;
        FState = bsUp;
        Invalidate();
    }
    // Every member of the group adopts the sender's AllowAllUp, so the setting stays the same
    // across the group.
    FAllowAllUp = Sender->AllowAllUp();
}

TBasicAction* TSpeedButton::Action() const
{
    return FActionClient.Action();
}

void TSpeedButton::SetAction(TBasicAction* Value)
{
    FActionClient.SetAction(Value);
}

TActionLink* TSpeedButton::CreateActionLink()
{
    return new TSpeedButtonActionLink(this);
}

void TSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A)
        return;
    TakeActionCaptionEnabledHint(this, A, CheckDefaults);
    // With CheckDefaults, visibility is taken only while the button is still visible, and Down
    // only while the button is up.
    if (!CheckDefaults || Visible())
        SetVisible(A->Visible());
    if (!CheckDefaults || !FDown)
        SetDown(A->Checked());
}

void TSpeedButton::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    FActionClient.Notification(AComponent, Operation);
}

void TSpeedButton::Click()
{
    // When the action client runs an action, the inherited Click is skipped.
    if (FActionClient.Execute())
        return;
    inherited::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The event's handler may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseDown(Button, Shift, X, Y);
    // OnMouseDown may also disable or hide the button or a parent: then the press ends with it,
    // and the release clicks nothing.
    if (!Alive() || Button != mbLeft || !ShownAndEnabled())
        return;
    // A button that is already down keeps showing bsExclusive during the press.
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    // Marks a press that started on this button; MouseMove and MouseUp act only while it is set.
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
    inherited::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    TButtonState NewState = FDown ? bsExclusive : bsUp;
    // With the pointer inside, the button shows as pressed; dragged outside, it shows its resting
    // state.
    if (PtInRect(ClientRect(), {X, Y}))
        NewState = FDown ? bsExclusive : bsDown;
    if (NewState != FState) {
        FState = NewState;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The event's handler may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseUp(Button, Shift, X, Y);
    if (!Alive() || !FDragging || Button != mbLeft)
        return;
    FDragging = false;
    const bool DoClick = X >= 0 && X < Width() && Y >= 0 && Y <= Height();
    if (FGroupIndex == 0) {
        FState = bsUp;
        Invalidate();
    } else if (DoClick) {
        // In a group, a click toggles Down, subject to SetDown's AllowAllUp rule.
        SetDown(!FDown);
        if (FDown)
            FState = bsExclusive;
        Invalidate();
    } else {
        // A release outside the button restores the state shown before the press, and no click
        // follows.
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    }
    if (DoClick)
        Click();
}

void TSpeedButton::CalcLayout(const TRect& Client, TPoint& GlyphPos, TRect& TextBounds)
{
    TSize GlyphSize{0, 0};
    // Each glyph cell is Width / NumGlyphs wide; for example, a 64-pixel strip with 4 glyphs gives
    // 16-pixel cells.
    if (!FGlyph->Empty())
        GlyphSize = {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
    TSize TextSize{0, 0};
    const std::string Text = Caption();
    if (!Text.empty()) {
        TRect Measured{0, 0, Client.Width(), 0};
        Canvas()->SetFont(Font());
        // DT_CALCRECT only measures the text into Measured and draws nothing.
        Canvas()->DrawText(Text, Measured, DT_CALCRECT | DT_SINGLELINE);
        TextSize = {Measured.Width(), Measured.Height()};
    }
    const bool Across = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    const int Extent = Across ? Client.Width() : Client.Height();
    const int GlyphExtent = Across ? GlyphSize.cx : GlyphSize.cy;
    const int TextExtent = Across ? TextSize.cx : TextSize.cy;
    // Spacing applies only when there is both a glyph and a caption.
    const int Space = GlyphExtent > 0 && TextExtent > 0 ? FSpacing : 0;
    // Margin -1 centres the glyph-plus-caption block. For example, width 75, glyph 16, spacing 4
    // and text 30 give (75 - 50 + 1) / 2 = 13, so the glyph is at 13 and the text at 33.
    const int Margin = FMargin >= 0 ? FMargin : (Extent - (GlyphExtent + Space + TextExtent) + 1) / 2;
    int GlyphAt = Margin;
    int TextAt = Margin + GlyphExtent + Space;
    // Right and bottom layouts measure from the far edge: the glyph sits Margin from that edge and
    // the text just before it.
    if (FLayout == TButtonLayout::blGlyphRight || FLayout == TButtonLayout::blGlyphBottom) {
        GlyphAt = Extent - Margin - GlyphExtent;
        TextAt = GlyphAt - Space - TextExtent;
    }
    if (Across) {
        // On the cross axis, the glyph and the text are each centred on their own, rounding up
        // through the +1.
        GlyphPos = {Client.Left + GlyphAt, Client.Top + (Client.Height() - GlyphSize.cy + 1) / 2};
        const int TextTop = Client.Top + (Client.Height() - TextSize.cy + 1) / 2;
        TextBounds = {Client.Left + TextAt, TextTop, Client.Left + TextAt + TextSize.cx, TextTop + TextSize.cy};
    } else {
        GlyphPos = {Client.Left + (Client.Width() - GlyphSize.cx + 1) / 2, Client.Top + GlyphAt};
        const int TextLeft = Client.Left + (Client.Width() - TextSize.cx + 1) / 2;
        TextBounds = {TextLeft, Client.Top + TextAt, TextLeft + TextSize.cx, Client.Top + TextAt + TextSize.cy};
    }
}

void TSpeedButton::Paint()
{
    TCanvas* C = Canvas();
    // A latched-down button (bsExclusive) draws as pressed too.
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    RECT Face{0, 0, Width(), Height()};
    if (!FFlat) {
        UINT Flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (Pressed)
            Flags |= DFCS_PUSHED;
        // DFCS_ADJUSTRECT, like BF_ADJUST below, shrinks Face to the interior, so the glyph and
        // the caption are laid out inside the frame.
        DrawFrameControl(C->Handle(), &Face, DFC_BUTTON, Flags);
    } else {
        // A flat transparent button leaves its background unpainted unless it is pressed.
        if (!FTransparent || Pressed) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Color());
            C->FillRect(ClientRect());
        }
        if (Pressed)
            DrawEdge(C->Handle(), &Face, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        else if (FMouseInControl && Enabled())
            DrawEdge(C->Handle(), &Face, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    TRect Client{Face.left, Face.top, Face.right, Face.bottom};
    // The content of a pressed button shifts one pixel right and down.
    if (Pressed)
        OffsetRect(Client, 1, 1);
    TPoint GlyphPos;
    TRect TextBounds;
    CalcLayout(Client, GlyphPos, TextBounds);
    if (!FGlyph->Empty()) {
        const int Cell = FGlyph->Width() / FNumGlyphs;
        // FState chooses the glyph cell; a state past the end of the strip falls back to cell 0.
        const int Index = static_cast<int>(FState) < FNumGlyphs ? static_cast<int>(FState) : 0;
        auto Image = std::unique_ptr<TBitmap, TObjectDeleter>(New<TBitmap>());
        Image->SetSize(Cell, FGlyph->Height());
        Image->Canvas()->CopyRect({0, 0, Cell, FGlyph->Height()}, FGlyph->Canvas(),
                                  {Index * Cell, 0, (Index + 1) * Cell, FGlyph->Height()});
        Image->SetTransparent(true);
        C->Draw(GlyphPos.X, GlyphPos.Y, Image.get());
    }
    const std::string Text = Caption();
    if (Text.empty())
        return;
    C->SetFont(Font());
    C->Brush()->SetStyle(bsClear);
    const uint32_t Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // Disabled text draws a highlight copy offset by one pixel, then the same text in the shadow
    // colour at its own place.
    if (!Enabled()) {
        TRect Shifted = TextBounds;
        OffsetRect(Shifted, 1, 1);
        C->Font()->SetColor(clBtnHighlight);
        C->DrawText(Text, Shifted, Flags);
        C->Font()->SetColor(clBtnShadow);
    }
    C->DrawText(Text, TextBounds, Flags);
}

void TSpeedButton::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The system or another window took the mouse: the press ends, and the release that
        // follows clicks nothing.
        if (FDragging && PressCancelled(Message)) {
            FDragging = false;
            FState = FDown ? bsExclusive : bsUp;
            Invalidate();
        }
        inherited::Dispatch(Message);
        break;
    case CM_BUTTONPRESSED: ButtonPressed(Message); break;
    case CM_DIALOGCHAR:
        // An accelerator in the caption clicks only when the button is enabled, visible and on a
        // parent that is showing; Result 1 claims the key.
        if (IsAccel(TWMKey{Message}.CharCode(), Caption()) && Enabled() && Visible() && Parent() &&
            Parent()->Showing()) {
            Click();
            Message.Result = 1;
        }
        break;
    case CM_ENABLEDCHANGED:
        // FState follows the enabled state, so Paint picks the disabled look.
        FState = Enabled() ? (FDown ? bsExclusive : bsUp) : bsDisabled;
        inherited::Dispatch(Message);
        break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
        // The pointer's handlers may free the button.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::Dispatch(Message);
        if (!Alive())
            break;
        // Set only after the inherited handlers have run and the button is known to be alive; a
        // flat button repaints to show or remove its hover edge.
        FMouseInControl = Message.Msg == CM_MOUSEENTER;
        if (FFlat && Enabled())
            Invalidate();
        break;
    }
    case CM_TEXTCHANGED: Invalidate(); break;
    default: inherited::Dispatch(Message);
    }
}
