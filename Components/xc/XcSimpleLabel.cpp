/*
 * Draws a label's caption, with the 3D effects of Font3D, and lets it act as a link. The jump mode
 * sets the link's colour, underline and cursor, and pressing and releasing switch between
 * ActiveColor and InActiveColor. A click opens the Jump text or the caption through the shell, or
 * else runs the action. Paint and CanAutoSize both take their draw-text flags from TextFormat.
 */
#include "Components/xc/XcSimpleLabel.h"

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcCaptionText.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/Graphics.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ActnList.h"

TXcCustomSimpleLabel::TXcCustomSimpleLabel(TComponent* AOwner)
    : TXcBaseLabel(AOwner), FFont3D(New<TXc3DCaption>())
{
    FFont3D->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TXcCustomSimpleLabel::~TXcCustomSimpleLabel()
{
    // The 3D caption is destroyed with the members after this body. Clearing its handler keeps a
    // change it reports then from reaching FontChanged on a label that is being torn down.
    FFont3D->OnChange = nullptr;
}

void TXcCustomSimpleLabel::SetFont3D(TXc3DCaption* Value)
{
    FFont3D->Assign(Value);
}

void TXcCustomSimpleLabel::SetInActiveColor(TColor Value)
{
    if (FInActiveColor == Value)
        return;
    FInActiveColor = Value;
    // The new colour goes into the font at once only for a label read with UseAsJump; otherwise it
    // is just stored for SetJumpMode and the release to use.
    if (FUseAsJump)
        Font()->SetColor(Value);
}

void TXcCustomSimpleLabel::SetJumpUnderline(bool Value)
{
    if (FJumpUnderline == Value)
        return;
    FJumpUnderline = Value;
    if (FUseAsJump && Value)
        Font()->SetStyle(Font()->Style() + TFontStyles{fsUnderline});
}

void TXcCustomSimpleLabel::SetJumpMode(TXcJumpModes Value)
{
    if (FJumpMode == Value)
        return;
    FJumpMode = Value;
    // While loading, jmNone is only stored, so the streamed font is not reset to black. A link
    // mode still applies its look during loading.
    if (HasState(this, csLoading) && Value == jmNone)
        return;
    const bool RunTime = !HasState(this, csDesigning);
    if (Value != jmNone) {
        Font()->SetColor(FInActiveColor);
        if (FJumpUnderline)
            Font()->SetStyle(Font()->Style() + TFontStyles{fsUnderline});
        if (RunTime)
            SetCursor(crHandPoint);
        return;
    }
    // Back to plain text: the default cursor at run time, black, and the underline removed if
    // JumpUnderline would have added it.
    if (RunTime)
        SetCursor(crDefault);
    Font()->SetColor(clBlack);
    if (FJumpUnderline)
        Font()->SetStyle(Font()->Style() - TFontStyles{fsUnderline});
}

uint32_t TXcCustomSimpleLabel::TextFormat()
{
    // Example: a single-line label with loEndEllipsis that hides accelerators gets reading order,
    // alignment, DT_EXPANDTABS, DT_WORDBREAK, DT_SINGLELINE, DT_END_ELLIPSIS and DT_NOPREFIX.
    uint32_t Format = XcReadingOrderFlags(this) | DT_EXPANDTABS | DT_WORDBREAK | XcAlignmentTextFlags(Alignment());
    if (!MultiLine())
        Format |= DT_SINGLELINE;
    if (Options().Contains(loPathEllipsis))
        Format |= DT_PATH_ELLIPSIS;
    if (Options().Contains(loEndEllipsis))
        Format |= DT_END_ELLIPSIS;
    if (Options().Contains(loEditControl))
        Format |= DT_EDITCONTROL;
    if (!ShowAccelChar())
        Format |= DT_NOPREFIX;
    return Format;
}

void TXcCustomSimpleLabel::Paint()
{
    // FPainting stops a paint started from inside this one. The guard keeps it set until the call
    // returns, including through the early returns below.
    if (FPainting || HasState(this, csLoading))
        return;
    TFlagGuard Painting(FPainting);

    // With the design frame on, the caption is never drawn, and the frame itself appears only in
    // the designer.
    if (ShowDesignFrame()) {
        if (HasState(this, csDesigning))
            DrawDesignFrame();
        return;
    }
    if (!Transparent())
        FillWithColor();
    const std::string Text = GetLabelText();
    const uint32_t Format = TextFormat();
    TRect R = ClientRect();
    // For multi-line text whose alignment is ordered at or after agCenterLeft, only the measured
    // caption's top and bottom are taken. The left and right edges stay those of the client area.
    if (MultiLine() && Alignment() >= agCenterLeft) {
        const TRect Placed =
            GetAlignedCaptionRect(Alignment(), Text, FFont3D.get(), R, Font(), true, ShowAccelChar(), Format);
        R.Top = Placed.Top;
        R.Bottom = Placed.Bottom;
    }
    TCanvas* C = Canvas();
    C->SetFont(Font());
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(Transparent() ? bsClear : bsSolid);
    const TXcGlyphTextFlags Flags = Enabled() ? gtEnabled : 0;
    // TwinkleShown picks the phase. The shown phase draws the 3D caption; the other draws it flat
    // in TwinkleColor, or not at all with clNone.
    if (TwinkleShown()) {
        Draw3DText(C, Text, FFont3D.get(), R, Format, Flags, nullptr);
        return;
    }
    if (TwinkleColor() == clNone)
        return;
    C->Font()->SetColor(TwinkleColor());
    Draw3DText(C, Text, nullptr, R, Format, Flags, nullptr);
}

bool TXcCustomSimpleLabel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // An aligned label never takes an automatic size.
    if (Align() != alNone)
        return false;
    TRect R = ClientRect();
    // Only reading order and the ellipsis and edit-control flags are passed; multi-line and
    // accelerator display go in as their own arguments. R comes back as the caption's extent from
    // the client origin, so its Right and Bottom serve as width and height.
    const uint32_t Format = XcReadingOrderFlags(this) | (TextFormat() & (DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_EDITCONTROL));
    MeasureCaptionText(GetLabelText(), FFont3D.get(), R, Font(), MultiLine(), ShowAccelChar(), 0, Format);
    NewWidth = R.Right;
    NewHeight = R.Bottom;
    return true;
}

TXcSimpleLabel::TXcSimpleLabel(TComponent* AOwner)
    : TXcCustomSimpleLabel(AOwner),
      FActionClient(
          this, [this] { return new TControlActionLink(this); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
{
}

void TXcSimpleLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomSimpleLabel::Notification(AComponent, Operation);
    // The action client also hears of components coming and going, so it can follow its action.
    FActionClient.Notification(AComponent, Operation);
}

void TXcSimpleLabel::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* Action = dynamic_cast<TCustomAction*>(Sender);
    // Only a jmCustom label takes the action's caption, enabled state and hint; the other modes
    // keep their own caption as the link text.
    if (Action && FJumpMode == jmCustom)
        TakeActionCaptionEnabledHint(this, Action, CheckDefaults);
}

void TXcSimpleLabel::Loaded()
{
    TXcCustomSimpleLabel::Loaded();
    // Written straight to the field, not through SetJumpMode, so no colour, underline or cursor is
    // set here.
    if (UseAsJump())
        FJumpMode = jmInternet;
}

void TXcSimpleLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TXcCustomSimpleLabel::MouseDown(Button, Shift, X, Y);
    // The pressed colour shows in every link mode, but MouseUp puts InActiveColor back only for a
    // UseAsJump label.
    if (Button == mbLeft && FJumpMode != jmNone)
        Font()->SetColor(ActiveColor());
}

void TXcSimpleLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TXcCustomSimpleLabel::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && UseAsJump())
        Font()->SetColor(InActiveColor());
}

void TXcSimpleLabel::Dispatch(TMessage& Message)
{
    // A press whose mouse is taken away ends as its release would: the link's colour comes back.
    if (PressCancelled(Message) && UseAsJump())
        Font()->SetColor(InActiveColor());
    TXcCustomSimpleLabel::Dispatch(Message);
}

std::string TXcSimpleLabel::JumpTarget(bool MailRule)
{
    // A Jump of blanks only counts as empty and the caption is used. Example: with MailRule, a
    // caption holding '@' is sent as "mailto:" followed by the caption.
    if (!Trim(Jump()).empty())
        return Jump();
    const std::string Text = Caption();
    return MailRule && Text.find('@') != std::string::npos ? "mailto:" + Text : Text;
}

void TXcSimpleLabel::Click()
{
    switch (FJumpMode) {
    case jmInternet: {
        const intptr_t Result = DialogService().ShellExecute(Application->Handle(), "", JumpTarget(true), "", "",
                                                             SW_SHOWNORMAL);
        // ShellExecute reports failure as 32 or less. The label then becomes plain and disabled,
        // so the target is not opened again.
        if (Result <= 32) {
            FJumpMode = jmNone;
            SetEnabled(false);
        }
        return;
    }
    case jmApplication:
        DialogService().ShellExecute(Application->Handle(), "", JumpTarget(false), "", "", SW_SHOWNORMAL);
        return;
    default:
        // When the action client runs an action, the label's own click handler is skipped.
        if (FActionClient.Execute())
            return;
        TXcCustomSimpleLabel::Click();
    }
}
