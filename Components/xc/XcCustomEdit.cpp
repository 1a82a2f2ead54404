/*
 * Draws and edits a single line of text with 3D caption effects, an optional password mask, a row
 * of custom buttons at the right and auto-completion. TextChangedAt rebuilds FDisplayText, the
 * masked copy that is drawn and measured, and clears the key of the prefix-width cache;
 * PrefixWidths remeasures only when that key or the font or tracing differs. PaintText,
 * UpdateCaret and PosFromPoint all map 1-based character positions to pixels through PrefixWidth
 * and TextOrigin minus ScrollOffset, so each first calls PrepareMeasure on the control canvas.
 * EndChange and CompleteText drive completion, and Enter and losing the focus offer the text to
 * the completion list.
 */
#include "Components/xc/XcCustomEdit.h"

#include <windows.h>

#include <algorithm>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcAutoComplete.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcCaret.h"
#include "Components/xc/XcSpeedButton.h"

namespace {

// How far the selection band of a 3D text is shifted (D) and how much it grows (E).
void SelectionOffsets(const TXc3DCaption& F, int& D, int& E)
{
    // Styles not listed leave both at zero; for example tdSunkenShadow with shadow depth 2 and
    // light depth 1 gives D = 2, E = 1.
    D = 0;
    E = 0;
    switch (F.Style()) {
    case tdRaised: D = F.LightDepth(); break;
    case tdSunken: E = F.LightDepth(); break;
    case tdSunkenShadow:
        D = F.ShadowDepth();
        E = F.LightDepth();
        break;
    case tdRaisedShadow:
    case tdExtrudeEnh:
        D = F.LightDepth();
        E = F.ShadowDepth();
        break;
    case tdExtrude: D = F.ShadowDepth(); break;
    default: break;
    }
}

// What the widths of a text depend on besides the text.
std::string MeasureKeyOf(const TFont& Font, int Tracing)
{
    // Any change to the name, height, style, charset, pitch or tracing gives a new key, so
    // PrefixWidths measures again; the text itself is not part of the key.
    return Font.Name() + '\0' + std::to_string(Font.Height()) + ' ' + std::to_string(Font.Style().Bits()) + ' ' +
           std::to_string(Font.Charset()) + ' ' + std::to_string(Font.Pitch()) + ' ' + std::to_string(Tracing);
}

// True only for the extruded styles whose orientation points left, where the 3D part lies left of
// the glyphs and the selection band and caret are shifted to match.
bool ExtrudesLeft(const TXc3DCaption& F)
{
    return (F.Style() == tdExtrude || F.Style() == tdExtrudeEnh) &&
           (F.Orientation() == toBottomLeft || F.Orientation() == toTopLeft);
}

}  // namespace

TXcCustomEdit::TXcCustomEdit(TComponent* AOwner)
    : TXcBaseEdit(AOwner), FCustomButtons(New<TXcSpecialButtons>(this, true))
{
    Edit().SetSelectAllToLineEnd(true);
}

TXcCustomEdit::~TXcCustomEdit() = default;

void TXcCustomEdit::BeforeDestruction()
{
    // The items free their buttons before the control frees its children.
    FCustomButtons->Clear();
    // The buttons are cleared first, then the base destruction runs.
    TXcBaseEdit::BeforeDestruction();
}

void TXcCustomEdit::Loaded()
{
    TXcBaseEdit::Loaded();
    // After loading, the stored font, bevel and buttons are in place, so the size is computed once
    // from them.
    AdjustSize();
}

void TXcCustomEdit::SetPasswordChar(char Value)
{
    FPasswordChar = Value;
    // Rebuilds the masked text from position 1, which also drops the cached widths.
    TextChangedAt(1);
    // The shown text has other widths now: the caret of a focused edit moves with them.
    UpdateCaret();
}

void TXcCustomEdit::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    AdjustSize();
}

void TXcCustomEdit::SetFont3D(TXc3DCaption* Value)
{
    Font3D()->Assign(Value);
    // Goes through Dispatch, which runs AdjustSize after the base handles the font change.
    Perform(CM_FONTCHANGED, 0, 0);
}

void TXcCustomEdit::SetCustomButtons(TXcSpecialButtons* Value)
{
    FCustomButtons->Assign(Value);
}

void TXcCustomEdit::SetCustomButtonWidth(int Value)
{
    if (Value == FCustomButtonWidth)
        return;
    FCustomButtonWidth = Value;
    // The WM_SIZE relayout runs only once the edit has a parent.
    if (Parent())
        Perform(WM_SIZE, 0, 0);
}

void TXcCustomEdit::SetCustomButtonsStyle(TXcUserButtonStyle Value)
{
    if (Value == FCustomButtonsStyle)
        return;
    FCustomButtonsStyle = Value;
    // Skipped while loading or between BeginUpdate and EndUpdate.
    if (!HasState(this, csLoading) && !IsUpdating())
        Perform(WM_SIZE, 0, 0);
}

void TXcCustomEdit::SetCustomButtonParentCtlXP(bool Value)
{
    if (Value == FCustomButtonParentCtlXP)
        return;
    FCustomButtonParentCtlXP = Value;
    // Switching on copies the edit's CtlXP to every button; switching off leaves the buttons as
    // they are.
    if (Value)
        for (int I = 0; I < FCustomButtons->Count(); ++I)
            FCustomButtons->Items(I)->SetCtlXP(GetCtlXP());
}

void TXcCustomEdit::ReadLegacyButtonStyle(const std::string& Name)
{
    TXcUserButtonStyle Style = FCustomButtonsStyle;
    bool Themed = false;
    // An unknown name leaves style and buttons unchanged; the themed part of the name goes only to
    // the first button.
    if (!ReadButtonStyleIdent(Name, Style, Themed))
        return;
    FCustomButtonsStyle = Style;
    if (FCustomButtons->Count() > 0 && FCustomButtons->Items(0)->CtlXP() != Themed)
        FCustomButtons->Items(0)->SetCtlXP(Themed);
}

void TXcCustomEdit::CustomButtonClick(TXcSpeedButton* Button, int Index)
{
    Fire(OnCustomButtonClick, this, Button, Index);
}

void TXcCustomEdit::AdjustSize()
{
    // The canvas font is set even without AutoSize, as later measuring reads it.
    Canvas()->Font()->Assign(GetFaceFont());
    if (!FAutoSize)
        return;
    // Example: a text height of 16 gives 20; with the Windows bevel the height is 25, otherwise 20
    // plus twice the inset, 24 for an inset of 2.
    const int TextHeight = GetTextHeight("Qp") * 5 / 4;
    const int H = GetFaceBevel()->Mode() == bmWindows ? TextHeight + 5 : TextHeight + 2 * GetFaceBevel()->GetInset();
    // The width only grows: it stays at least the buttons plus 30, for example 2 buttons of 17
    // need 64.
    const int W = std::max(Width(), FCustomButtons->Count() * FCustomButtonWidth + 30);
    SetBounds(Left(), Top(), W, H);
}

void TXcCustomEdit::AdjustInnerRect()
{
    TRect R = InnerRect();
    // Example: an inner right of 200 with 2 buttons of 17 becomes 165, leaving a 1-pixel gap;
    // PlaceCustomButtons then puts them at 166 and 183.
    R.Right -= FCustomButtons->Count() * FCustomButtonWidth + 1;
    SetInnerRect(R);
    PlaceCustomButtons();
}

void TXcCustomEdit::PlaceCustomButtons()
{
    const TRect& R = InnerRect();
    // With the Windows bevel and no theme the buttons start at the top of the control, otherwise
    // at the inner top; their height is the inner height either way.
    const int Top = GetFaceBevel()->Mode() == bmWindows && !IsThemed() ? 0 : R.Top;
    for (int I = 0; I < FCustomButtons->Count(); ++I) {
        TXcSpeedButton* Button = FCustomButtons->Items(I)->Button();
        Button->SetButtonStyle(FCustomButtonsStyle);
        Button->SetBounds(I * FCustomButtonWidth + R.Right + 1, Top, FCustomButtonWidth, R.Bottom - R.Top);
    }
}

void TXcCustomEdit::ThemeChanged()
{
    TXcBaseEdit::ThemeChanged();
    // The buttons follow the edit's CtlXP only while FCustomButtonParentCtlXP is set.
    if (FCustomButtonParentCtlXP)
        for (int I = 0; I < FCustomButtons->Count(); ++I)
            FCustomButtons->Items(I)->SetCtlXP(GetCtlXP());
}

void TXcCustomEdit::HandleEditKey(uint16_t& Key, TShiftState Shift)
{
    // Up and Down move the cursor like Left and Right.
    if (Key == VK_UP)
        Key = VK_LEFT;
    else if (Key == VK_DOWN)
        Key = VK_RIGHT;
    // Recorded before the base call, since the base receives Key by reference and may change it.
    const bool Enter = Key == VK_RETURN;
    // Enter may move the focus on, and the edit's OnExit may free it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcBaseEdit::HandleEditKey(Key, Shift);
    if (Enter && Alive())
        OfferToAutoComplete(acAddOnEnter);
}

void TXcCustomEdit::SetAutoComplete(TXcAutoComplete* Value)
{
    SetReference(FAutoComplete, Value);
}

void TXcCustomEdit::OfferToAutoComplete(TXcAutoCompleteOption Option)
{
    // The same CanCopy check as in EndChange keeps password text out of the list.
    if (FAutoComplete && CanCopy() && FAutoComplete->Options().Contains(Option))
        FAutoComplete->AddToList(this, Text());
}

void TXcCustomEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcBaseEdit::Notification(AComponent, Operation);
    // Drops the reference when the completion component is removed, so no freed object is used.
    if (Operation == opRemove && AComponent == FAutoComplete)
        FAutoComplete = nullptr;
}

bool TXcCustomEdit::IsAutoCompleting()
{
    // True while the tail filled in by CompleteText is still selected up to the end; positions are
    // 1-based, so for "hello" typed as "he" the selection starts at 3 with length 3, and 3 + 3 = 5
    // + 1.
    return FCompleted && SelLength() > 0 && SelStart() + SelLength() == static_cast<int>(Text().size()) + 1;
}

void TXcCustomEdit::EndChange()
{
    // Reset on every change, so only a fill-in made after this change counts as completing.
    FCompleted = false;
    // A password is kept out of completion: the list would show its items in clear beside
    // it, a filled-in tail would join the password unseen, and Enter or leaving would keep
    // the password in the list for every edit that shares it.
    if (!FAutoComplete || !CanCopy())
        return;
    FAutoComplete->UpdateSuggestions(this);
    // A deletion is never completed again, or Backspace could not shorten the text.
    if (Edit().InsertedText())
        FAutoComplete->FillIn(this);
}

void TXcCustomEdit::CompleteText(const std::string& Candidate, int TypedLength)
{
    // The change events may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetText(Candidate);
    if (!Alive())
        return;
    // Example: candidate "hello" with 2 typed characters puts the cursor at 3 and selects "llo",
    // so the next keystroke replaces the suggested tail.
    SetCursorPos(TypedLength + 1);
    SetSelStart(TypedLength + 1);
    SetSelLength(static_cast<int>(Text().size()) - TypedLength);
    FCompleted = true;
}

void TXcCustomEdit::GetDisplayText(std::string& S)
{
    // One mask character per character of the text, so widths and positions line up with the real
    // text.
    S = FPasswordChar != '\0' ? std::string(Text().size(), FPasswordChar) : Text();
}

void TXcCustomEdit::TextChanged()
{
    // The selection is dropped first, so repainting after the change draws no band over text that
    // no longer exists.
    SetSelLength(0);
    // The change events may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TextChangedAt(1);
    if (Alive() && Focused())
        UpdateCaret();
}

void TXcCustomEdit::TextChangedAt(int At)
{
    GetDisplayText(FDisplayText);
    // The cache key depends only on font and tracing, so it must be cleared here for the new text
    // to be measured.
    FPrefixWidthsKey.clear();
    TXcBaseEdit::TextChangedAt(At);
}

void TXcCustomEdit::RepaintText(int)
{
    // The position argument is ignored; the whole text is redrawn.
    if (IsUpdating() || LoadingOrDestroying() || !HandleAllocated())
        return;
    PaintText(FDisplayText);
}

void TXcCustomEdit::Paint()
{
    if (HasState(this, csLoading) || HasState(this, csReading) || IsUpdating())
        return;
    TXcBaseEdit::Paint();
    RepaintText(-1);
}

void TXcCustomEdit::PrepareMeasure(TCanvas* C)
{
    C->Font()->Assign(GetFaceFont());
    // Measuring and drawing must use the same font and tracing, or the widths would not match the
    // glyphs.
    SetTextCharacterExtra(C->Handle(), Font3D()->Tracing());
}

int TXcCustomEdit::PrefixWidth(int Count)
{
    const std::vector<int>& Widths = PrefixWidths();
    if (Count <= 0 || Widths.empty())
        return 0;
    // The count is clamped to the text length; with widths {7, 14, 20}, PrefixWidth(0) is 0,
    // PrefixWidth(2) is 14 and PrefixWidth(9) is 20.
    return Widths[static_cast<size_t>(std::min(Count, static_cast<int>(Widths.size())) - 1)];
}

const std::vector<int>& TXcCustomEdit::PrefixWidths()
{
    TCanvas* C = Canvas();
    const std::string Key = MeasureKeyOf(*C->Font(), Font3D()->Tracing());
    if (Key == FPrefixWidthsKey)
        return FPrefixWidths;
    FPrefixWidths.assign(FDisplayText.size(), 0);
    if (!FDisplayText.empty()) {
        // Measuring nothing selects the canvas font into its context.
        C->TextWidth(std::string());
        SIZE Size{};
        // Entry i receives the width of the first i + 1 characters, including the character extra
        // set by PrepareMeasure.
        GetTextExtentExPointA(C->Handle(), FDisplayText.data(), static_cast<int>(FDisplayText.size()), 0, nullptr,
                              FPrefixWidths.data(), &Size);
    }
    FPrefixWidthsKey = Key;
    return FPrefixWidths;
}

int TXcCustomEdit::TextOrigin()
{
    const TRect& R = TextRect();
    const int Full = PrefixWidth(static_cast<int>(FDisplayText.size()));
    // A text wider than the box starts at its left, whatever the alignment, and scrolls
    // from there: placed by the alignment its start would lie left of the box, where no
    // scrolling (which only moves the text left) could bring it back.
    if (Full > R.Right - R.Left)
        return R.Left;
    // Example: a box from 10 to 110 and a text 60 wide starts at 50 right-justified and at 30
    // centred.
    switch (Alignment()) {
    case taRightJustify: return R.Right - Full;
    case taCenter: return R.Left + (R.Right - R.Left - Full) / 2;
    default: return R.Left;
    }
}

void TXcCustomEdit::PaintText(const std::string& S)
{
    // The caret is hidden while the text is drawn; it comes back also when drawing fails.
    TXcCaret* C = Caret();
    const bool WasShown = C->Shown();
    if (WasShown)
        C->Hide();
    try {
        DrawShownText(S);
    } catch (...) {
        if (WasShown)
            C->Show();
        throw;
    }
    if (WasShown)
        C->Show();
}

void TXcCustomEdit::DrawShownText(const std::string& S)
{
    TCanvas* Target = TextCanvas();
    // The widths come from the control canvas, measured in the same font and tracing.
    PrepareMeasure(Canvas());
    // The target canvas gets the face font, colour included, for the plain text pass.
    Target->Font()->Assign(GetFaceFont());
    Target->Font()->SetColor(GetFaceFont()->Color());
    TRect R = InnerRect();
    PaintTextBackground(R);
    PaintExtra(Target, R);

    R = TextRect();
    HDC DC = Target->Handle();
    // SaveDC and RestoreDC undo the clip and character extra, so they do not leak into later
    // drawing on the same context.
    const int Saved = SaveDC(DC);
    // Clipping is needed only when scrolled, when the text runs past the text rect.
    if (ScrollOffset() != 0)
        IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    SetTextCharacterExtra(DC, Font3D()->Tracing());
    R.Left = TextOrigin() - ScrollOffset();

    const bool ShowSelection = SelLength() > 0 && !SelectionHidden();
    int Left = 0;
    int Right = 0;
    int D = 0;
    int E = 0;
    if (ShowSelection) {
        SelectionOffsets(*Font3D(), D, E);
        // Example: SelStart 3 and SelLength 2 put the band from the width of 2 characters to the
        // width of 4, clipped at the right of the text rect.
        Left = R.Left + PrefixWidth(SelStart() - 1);
        Right = std::min(R.Left + PrefixWidth(SelStart() + SelLength() - 1), R.Right);
        const int Shift = Font3D()->Style() == tdExtrudeEnh && ExtrudesLeft(*Font3D()) ? D + E : D;
        // The band grows by the 3D depths but not below the text rect.
        const int Bottom = std::min(R.Top + GetTextHeight(S) + D + E, TextRect().Bottom);
        Target->Brush()->SetColor(HighlightBack());
        Target->Brush()->SetStyle(bsSolid);
        Target->Pen()->SetColor(HighlightBack());
        Target->Rectangle(Left + Shift, R.Top, Right + Shift, Bottom);
    }
    const TXcGlyphTextFlags Flags = Enabled() ? gtEnabled : 0;
    Target->Brush()->SetStyle(bsClear);
    // The band is drawn first and the whole text over it with a clear brush; the selected part is
    // then drawn again in the highlight colour.
    Draw3DText(Target, S, Font3D(), R, DT_SINGLELINE | DT_NOPREFIX, Flags, nullptr);
    if (ShowSelection) {
        Target->Font()->SetColor(HighlightText());
        const std::string Selected = S.substr(static_cast<size_t>(SelStart() - 1), static_cast<size_t>(SelLength()));
        // The rect starts at the band's left and widens by D + E so the 3D parts of the selected
        // glyphs are not cut.
        Draw3DText(Target, Selected, Font3D(), TRect{Left, R.Top, Right + D + E, R.Bottom}, DT_SINGLELINE | DT_NOPREFIX, Flags,
                   nullptr);
    }
    RestoreDC(DC, Saved);
    // With buffered painting the inner rect is copied from the buffer to the control canvas.
    if (BufferedPaint() && PaintBuffer()) {
        const TRect& I = InnerRect();
        BitBlt(Canvas()->Handle(), I.Left, I.Top, I.Right - I.Left, I.Bottom - I.Top, DC, I.Left, I.Top, SRCCOPY);
    }
}

void TXcCustomEdit::UpdateCaret()
{
    if (!Focused() || !Caret()->Shown())
        return;
    PrepareMeasure(Canvas());
    const TRect& R = TextRect();
    int X0 = TextOrigin();
    int B = R.Left;
    // For an empty text the caret sits at the alignment's anchor of the text rect.
    if (Alignment() == taRightJustify)
        B = R.Right;
    else if (Alignment() == taCenter)
        B = R.Left + (R.Right - R.Left) / 2;
    const TXc3DCaption& F = *Font3D();
    if (F.Style() == tdSunken || F.Style() == tdSunkenShadow)
        X0 += F.ShadowDepth();
    else if (F.Style() == tdRaised || F.Style() == tdRaisedShadow)
        X0 += F.LightDepth();
    X0 -= 1;
    const int Extrude = ExtrudesLeft(F) ? F.ShadowDepth() : 0;
    auto CaretX = [&] { return X0 + PrefixWidth(CursorPos() - 1) - ScrollOffset() + Extrude; };
    if (!FDisplayText.empty())
        B = CaretX();
    if (B > R.Right) {
        // Example: a text rect from 2 to 102 and a caret at 110 add 12 to the offset, bringing the
        // caret to 98.
        SetScrollOffset(ScrollOffset() + B - R.Right + R.Left + 2);
        PaintText(FDisplayText);
    } else if (B < R.Left && ScrollOffset() != 0) {
        // Scrolls back by the caret's overshoot plus a margin, never below an offset of 0.
        SetScrollOffset(std::max(ScrollOffset() - (std::abs(B) + R.Left + 2), 0));
        PaintText(FDisplayText);
    }
    // Computed again after any scroll change, since CaretX reads the current ScrollOffset.
    const int X = (FDisplayText.empty() ? B : CaretX()) + 1;
    SetCaretPosition(X, R.Top);
}

int TXcCustomEdit::PosFromPoint(TPoint Point)
{
    PrepareMeasure(Canvas());
    const int X0 = TextOrigin() - ScrollOffset();
    const int Length = static_cast<int>(FDisplayText.size());
    // The first character whose middle lies at or right of the point; the widths grow
    // with n, so the search halves the range.
    auto Reaches = [&](int N) {
        const int CharWidth = Canvas()->TextWidth(FDisplayText.substr(static_cast<size_t>(N - 1), 1));
        // Example: widths {8, 16} at origin 0 put the middles at 4 and 12; a point at 10 gives
        // position 2, before the second character, and a point past 12 gives 3.
        return X0 + PrefixWidth(N) - CharWidth / 2 >= Point.X;
    };
    int Low = 1;
    int High = Length + 1;
    while (Low < High) {
        const int Mid = (Low + High) / 2;
        if (Reaches(Mid))
            High = Mid;
        else
            Low = Mid + 1;
    }
    return Low;
}

void TXcCustomEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // The password messages are answered here and not passed on.
    case EM_GETPASSWORDCHAR: Message.Result = static_cast<uint8_t>(FPasswordChar); return;
    case EM_SETPASSWORDCHAR: SetPasswordChar(TEMSetPasswordChar{Message}.Ch()); return;
    case CM_FONTCHANGED:
        TXcBaseEdit::Dispatch(Message);
        AdjustSize();
        return;
    case CM_XcBEVELCHANGED:
        TXcBaseEdit::Dispatch(Message);
        AdjustSize();
        return;
    case WM_KILLFOCUS:
        TXcBaseEdit::Dispatch(Message);
        // The text is offered after the base has handled the focus loss.
        OfferToAutoComplete(acAddOnExit);
        return;
    default: TXcBaseEdit::Dispatch(Message);
    }
}
