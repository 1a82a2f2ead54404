/*
 * Standard controls built on the platform's window classes: a label that paints itself, plus
 * static text, edit, memo, push button, check box, combo box, list box, group box and scroll bar
 * controls. Each windowed control turns its properties into window styles in CreateParams and
 * pushes the remaining state into the new window in CreateWnd. The edit, combo and list boxes copy
 * user-changed state back into fields in DestroyWnd, so their getters read the window while one
 * exists and the fields otherwise, and a RecreateWnd keeps that state. Platform notifications
 * arrive as CN_ and CM_ messages in each class's Dispatch, which calls the matching method or
 * hands them to the inherited handler. Combo and list boxes share one item list that mirrors its
 * items into the window.
 */
#include "platform/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/ActnList.h"
#include "platform/AnsiText.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/UtilWindow.h"

namespace {
// A canvas on a screen context, for measuring text before a control has a window.
struct TScreenCanvas {
    // GetDC(nullptr) gives the screen's context. The destructor detaches the canvas before
    // releasing the context, so the canvas never holds a released DC; the canvas object itself is
    // freed afterwards through TObjectDeleter.
    TScreenCanvas() : DC(GetDC(nullptr)) { Canvas->SetHandle(DC); }
    ~TScreenCanvas()
    {
        Canvas->SetHandle(nullptr);
        ReleaseDC(nullptr, DC);
    }
    HDC DC;
    std::unique_ptr<TCanvas, TObjectDeleter> Canvas{New<TCanvas>()};
};

// Measured on a screen context, so it works before any window exists; tmHeight is the font's cell
// height in screen pixels. If GetTextMetricsA fails, the zeroed metrics give 0.
int FontHeight(TFont* Font)
{
    TScreenCanvas Screen;
    Screen.Canvas->SetFont(Font);
    TEXTMETRICA Metrics{};
    GetTextMetricsA(Screen.Canvas->Handle(), &Metrics);
    return Metrics.tmHeight;
}

void SetItemColors(TCanvas* Canvas, TWinControl* Control, TOwnerDrawState State)
{
    // The font is set first so the colour chosen below is not replaced by it.
    Canvas->SetFont(Control->Font());
    Canvas->Brush()->SetStyle(bsSolid);
    // Selected items use the system highlight colours; others use the control's colour, with grey
    // text when the control is disabled.
    if (State.Contains(odSelected)) {
        Canvas->Brush()->SetColor(clHighlight);
        Canvas->Font()->SetColor(clHighlightText);
    } else {
        Canvas->Brush()->SetColor(Control->Color());
        if (!Control->Enabled())
            Canvas->Font()->SetColor(clGrayText);
    }
}

uint32_t ClientEdgeStyle(bool Ctl3D, TCreateParams& Params)
{
    // With Ctl3D the sunken edge goes into the extended style and no plain style bit is needed;
    // without it the caller ORs in WS_BORDER, a thin line.
    if (Ctl3D) {
        Params.ExStyle |= WS_EX_CLIENTEDGE;
        return 0;
    }
    return WS_BORDER;
}
}

uint32_t DrawTextAlignment(TAlignment Alignment, bool RightToLeft)
{
    // In right-to-left layout left and right justification swap, and centred text stays centred.
    // Example: taLeftJustify with RightToLeft gives DT_RIGHT.
    switch (Alignment) {
    case taLeftJustify: return RightToLeft ? DT_RIGHT : DT_LEFT;
    case taRightJustify: return RightToLeft ? DT_LEFT : DT_RIGHT;
    case taCenter: return DT_CENTER;
    }
    // Reached only for a value outside the three enumerators.
    return DT_LEFT;
}

bool IsAccel(uint16_t Key, const std::string& Caption)
{
    // Finds the first single '&' and compares the character after it with Key, ignoring case; "&&"
    // is a literal ampersand and is skipped. A trailing '&' has nothing after it, and the bound I
    // + 1 < size stops before it. Example: Key 'S' matches "Fish && &Save" at its second marker.
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != '&')
            continue;
        if (Caption[I + 1] == '&') {
            ++I;
            continue;
        }
        return AnsiUpperChar(Caption[I + 1]) == AnsiUpperChar(static_cast<char>(Key));
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Starts opaque with auto-size on. TControl::SetAutoSize is called directly, so the label's
    // own override, and with it AdjustBounds, does not run during construction.
    IncludeControlStyle(csOpaque);
    IncludeControlStyle(csReplicatable);
    SetBounds(0, 0, 65, 17);
    TControl::SetAutoSize(true);
}

void TCustomLabel::Loaded()
{
    inherited::Loaded();
    // AdjustBounds returns early while loading, so the size is fixed here, once all properties are
    // read.
    AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool Value)
{
    if (AutoSize() == Value)
        return;
    TControl::SetAutoSize(Value);
    // Turning auto-size on resizes at once; turning it off leaves the current bounds, since
    // AdjustBounds then returns early.
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    // Wrapping changes the measured width and height, so bounds are recomputed before the repaint.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value)
{
    if (Transparent() == Value)
        return;
    // Transparency is kept as the csOpaque style being off; Paint then skips its background fill.
    if (Value)
        ExcludeControlStyle(csOpaque);
    else
        IncludeControlStyle(csOpaque);
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    // With marks hidden, '&' is drawn literally and takes room, so bounds are recomputed.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value)
{
    if (FEllipsisPosition == Value)
        return;
    FEllipsisPosition = Value;
    // Ellipses affect only painting, never the measured size, so a repaint is enough.
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value)
{
    SetReference(FFocusControl, Value);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // The reference is cleared when the focus control is removed, so CMDialogChar never reaches it
    // afterwards.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

uint32_t TCustomLabel::TextFlags() const
{
    // These flags serve both painting and measuring. Alignment follows the layout direction and
    // reading order follows the reading direction, separately. Example: taRightJustify with
    // right-to-left alignment gives DT_LEFT.
    uint32_t Flags = DT_EXPANDTABS | DrawTextAlignment(FAlignment, UseRightToLeftAlignment());
    if (FWordWrap)
        Flags |= DT_WORDBREAK;
    if (UseRightToLeftReading())
        Flags |= DT_RTLREADING;
    return Flags;
}

void TCustomLabel::DoDrawText(TRect& Rect, uint32_t Flags)
{
    std::string Text = GetLabelText();
    const bool Measuring = (Flags & DT_CALCRECT) != 0;
    // An empty text (or a lone accelerator mark) still measures one line high.
    if (Measuring && (Text.empty() || (FShowAccelChar && Text == "&")))
        Text += ' ';
    // Without accelerator display, DT_NOPREFIX makes '&' print as itself.
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    // Ellipses apply only when painting single-line text; measuring must report the full size.
    if (!Measuring && !FWordWrap) {
        switch (FEllipsisPosition) {
        case epNone: break;
        case epPathEllipsis: Flags |= DT_PATH_ELLIPSIS; break;
        case epEndEllipsis: Flags |= DT_END_ELLIPSIS; break;
        case epWordEllipsis: Flags |= DT_WORD_ELLIPSIS; break;
        }
    }
    TCanvas* C = Canvas();
    C->SetFont(Font());
    // Measuring ignores the disabled look, since it only needs sizes.
    if (Enabled() || Measuring) {
        C->DrawText(Text, Rect, Flags);
        return;
    }
    // Disabled: the text engraved, a highlight under a shadow.
    TRect Shifted = Rect;
    OffsetRect(Shifted, 1, 1);
    C->Font()->SetColor(clBtnHighlight);
    C->DrawText(Text, Shifted, Flags);
    C->Font()->SetColor(clBtnShadow);
    C->DrawText(Text, Rect, Flags);
}

void TCustomLabel::Paint()
{
    TCanvas* C = Canvas();
    // An opaque label fills its whole client area with its colour first; a transparent one leaves
    // the background as it is.
    if (!Transparent()) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color());
        C->FillRect(ClientRect());
    }
    // bsClear keeps DrawText from filling behind the glyphs, so the fill above, or whatever lies
    // behind, stays visible.
    C->Brush()->SetStyle(bsClear);
    TRect Rect = ClientRect();
    const uint32_t Flags = TextFlags();
    // For centre and bottom layouts the text is measured first, at the full client width. Example:
    // client height 40 and text height 16 give an offset of 24: tlBottom moves the top down 24,
    // centre layout 12.
    if (FLayout != tlTop) {
        TRect Measured = Rect;
        DoDrawText(Measured, Flags | DT_CALCRECT);
        const int Offset = Rect.Height() - Measured.Height();
        Rect.Top += FLayout == tlBottom ? Offset : Offset / 2;
    }
    DoDrawText(Rect, Flags);
}

void TCustomLabel::AdjustBounds()
{
    // Skipped while loading and when auto-size is off; Loaded calls it again once loading ends.
    if (ComponentState().Contains(csLoading) || !AutoSize())
        return;
    TRect Rect = ClientRect();
    // Without wrapping, the measure starts from a zero-width rectangle, so DrawText widens it to
    // the text's own width. With wrapping, the current width is kept and only the height is found.
    if (!FWordWrap)
        Rect.Right = Rect.Left;
    TCanvas* C = Canvas();
    std::unique_ptr<TScreenCanvas> Screen;
    // When the canvas has no context and the parent has no window, a screen context is lent to the
    // canvas for this one measurement.
    const bool Borrowed = !C->HandleAllocated() && !(Parent() && Parent()->HandleAllocated());
    if (Borrowed) {
        Screen = std::make_unique<TScreenCanvas>();
        C->SetHandle(Screen->DC);
    }
    // The lent context is detached on both the normal and the exception path; Screen then releases
    // it as it goes out of scope.
    try {
        DoDrawText(Rect, TextFlags() | DT_CALCRECT);
    } catch (...) {
        if (Borrowed)
            C->SetHandle(nullptr);
        throw;
    }
    if (Borrowed)
        C->SetHandle(nullptr);
    int X = Left();
    TAlignment Aligned = FAlignment;
    // In right-to-left layout the effective alignment flips as in DrawTextAlignment, so a label
    // aligned to its reading end keeps that edge fixed.
    if (UseRightToLeftAlignment() && Aligned != taCenter)
        Aligned = Aligned == taLeftJustify ? taRightJustify : taLeftJustify;
    // Right-anchored labels grow leftwards. Example: Left 100, Width 80 and a measured Right of 50
    // give X = 130, keeping the right edge at 180.
    if (Aligned == taRightJustify)
        X += Width() - Rect.Right;
    // The measured right and bottom become the new width and height.
    SetBounds(X, Top(), Rect.Right, Rect.Bottom);
}

void TCustomLabel::CMDialogChar(TMessage& Message)
{
    TWMKey Key{Message};
    // The accelerator moves focus to FocusControl only with a focus control set, the label enabled
    // and marks shown; Result 1 marks the key as handled.
    if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Key.CharCode(), Caption()) &&
        FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
    }
}

void TCustomLabel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // A new caption repaints and resizes here; the inherited handler does not see this message.
    case CM_TEXTCHANGED:
        Invalidate();
        AdjustBounds();
        break;
    case CM_FONTCHANGED:
        // Bounds are adjusted before the inherited handler sees the font change.
        AdjustBounds();
        inherited::Dispatch(Message);
        break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomStaticText

TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption, csReplicatable, csDoubleClicks});
    SetBounds(0, 0, 65, 17);
    TControl::SetAutoSize(true);
}

void TCustomStaticText::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // The window is the platform STATIC class; SS_NOTIFY makes it report clicks.
    CreateSubClass(Params, "STATIC");
    Params.Style |= SS_NOTIFY;
    // Alignment goes through DrawTextAlignment, so the right-to-left flip applies here too;
    // DT_LEFT gives SS_LEFT.
    switch (DrawTextAlignment(FAlignment, UseRightToLeftAlignment())) {
    case DT_RIGHT: Params.Style |= SS_RIGHT; break;
    case DT_CENTER: Params.Style |= SS_CENTER; break;
    default: Params.Style |= SS_LEFT; break;
    }
    if (!FShowAccelChar)
        Params.Style |= SS_NOPREFIX;
    switch (FBorderStyle) {
    case sbsNone: break;
    case sbsSingle: Params.Style |= WS_BORDER; break;
    case sbsSunken: Params.Style |= SS_SUNKEN; break;
    }
}

void TCustomStaticText::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    // Alignment, border and accelerator display are window styles, so each change recreates the
    // window. Border and accelerator changes also alter the measured size, so AdjustSize follows
    // them.
    RecreateWnd();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
    AdjustSize();
}

void TCustomStaticText::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    RecreateWnd();
    AdjustSize();
}

void TCustomStaticText::SetFocusControl(TWinControl* Value)
{
    SetReference(FFocusControl, Value);
}

void TCustomStaticText::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

bool TCustomStaticText::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // Measured on a screen context with the control's font. An empty caption measures as one
    // space, so the control keeps one line's height.
    TScreenCanvas Screen;
    Screen.Canvas->SetFont(Font());
    std::string Text = Caption();
    if (Text.empty())
        Text = " ";
    TRect R{0, 0, 0, 0};
    Screen.Canvas->DrawText(Text, R, DT_CALCRECT | DT_EXPANDTABS | (FShowAccelChar ? 0u : DT_NOPREFIX));
    // The frame adds 2 pixels for a single border and 4 for a sunken one. Example: text 40x13 with
    // sbsSunken gives 44x17.
    int Frame = FBorderStyle == sbsNone ? 0 : (FBorderStyle == sbsSingle ? 2 : 4);
    NewWidth = R.Width() + Frame;
    NewHeight = R.Height() + Frame;
    return true;
}

void TCustomStaticText::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        // A text change resizes first, then repaints; the inherited handler is not called.
        AdjustSize();
        Invalidate();
        break;
    case CM_FONTCHANGED:
        // Here the inherited handler runs before the resize.
        inherited::Dispatch(Message);
        AdjustSize();
        break;
    case CM_DIALOGCHAR: {
        TWMKey Key{Message};
        // Same accelerator rule as the label's: focus moves to FocusControl, and Result 1 marks
        // the key as handled.
        if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Key.CharCode(), Caption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        break;
    }
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    // Auto-size is switched on through TControl directly, without any override running during
    // construction.
    TControl::SetAutoSize(true);
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "EDIT");
    // ES_AUTOHSCROLL lets text scroll past the right edge; ES_AUTOVSCROLL does the same vertically
    // for the multi-line memo that inherits these styles.
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    // A single border becomes a client edge with Ctl3D, else WS_BORDER.
    if (FBorderStyle == bsSingle)
        Params.Style |= ClientEdgeStyle(Ctl3D(), Params);
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    if (!FHideSelection)
        Params.Style |= ES_NOHIDESEL;
    switch (FCharCase) {
    case ecNormal: break;
    case ecUpperCase: Params.Style |= ES_UPPERCASE; break;
    case ecLowerCase: Params.Style |= ES_LOWERCASE; break;
    }
}

void TCustomEdit::CreateWnd()
{
    // After the base class has built the window, it receives the state kept in fields while there
    // was none: length limit, password character, modified flag and selection.
    inherited::CreateWnd();
    // A limit of 0 asks the edit control for its largest limit.
    SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    if (FPasswordChar)
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<uint8_t>(FPasswordChar), 0);
    SendMessageA(FHandle, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
    // The selection is sent only when one was recorded. EM_SETSEL takes start and end, so the end
    // is start plus length.
    if (FSelStart != 0 || FSelLength != 0)
        SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(FSelStart), FSelStart + FSelLength);
}

void TCustomEdit::DestroyWnd()
{
    // Modified flag and selection are read from the window before it goes, while the getters still
    // see the handle, so the next CreateWnd restores them.
    FModified = Modified();
    FSelStart = SelStart();
    FSelLength = SelLength();
    inherited::DestroyWnd();
}

bool TCustomEdit::CanAutoSize(int&, int& NewHeight)
{
    // Only the height is decided: the font's cell height plus the frame, 8 with a client edge, 6
    // with a plain border, nothing without one. Example: font height 16 with Ctl3D gives 24. The
    // width parameter is left unchanged.
    int Height = FontHeight(Font());
    if (FBorderStyle == bsSingle)
        Height += Ctl3D() ? 8 : 6;
    NewHeight = Height;
    return true;
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
    AdjustSize();
}

void TCustomEdit::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    // Read-only can change on a live window by message, without recreating it.
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETREADONLY, Value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetMaxLength(int Value)
{
    if (FMaxLength == Value)
        return;
    // Negative lengths clamp to 0, which the edit control takes as its largest limit.
    FMaxLength = std::max(Value, 0);
    if (HandleAllocated())
        SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetPasswordChar(char Value)
{
    if (FPasswordChar == Value)
        return;
    FPasswordChar = Value;
    if (HandleAllocated()) {
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<uint8_t>(Value), 0);
        // The whole window is invalidated so the existing text redraws with the new mask.
        InvalidateRect(FHandle, nullptr, TRUE);
    }
}

void TCustomEdit::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    // Character case is a fixed window style, so the window is rebuilt; modified flag and
    // selection carry over through DestroyWnd and CreateWnd.
    RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value)
{
    if (FHideSelection == Value)
        return;
    FHideSelection = Value;
    // Selection hiding is also a creation style and needs a rebuilt window.
    RecreateWnd();
}

bool TCustomEdit::Modified()
{
    // While a window exists its flag is authoritative; FModified only carries the value across
    // window recreation and before creation.
    if (HandleAllocated())
        return SendMessageA(FHandle, EM_GETMODIFY, 0, 0) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool Value)
{
    FModified = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETMODIFY, Value ? TRUE : FALSE, 0);
}

int TCustomEdit::SelStart()
{
    if (!HandleAllocated())
        return FSelStart;
    DWORD Start = 0;
    DWORD End = 0;
    // EM_GETSEL fills start and end through the two DWORD pointers.
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return static_cast<int>(Start);
}

void TCustomEdit::SetSelStart(int Value)
{
    if (!HandleAllocated()) {
        // Without a window, setting the start collapses the selection to a caret there; negative
        // starts clamp to 0.
        FSelStart = std::max(Value, 0);
        FSelLength = 0;
        return;
    }
    // With a window, start and end are both Value, again a caret.
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Value), Value);
}

int TCustomEdit::SelLength()
{
    if (!HandleAllocated())
        return FSelLength;
    DWORD Start = 0;
    DWORD End = 0;
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    // Length is end minus start. Example: a selection from 3 to 7 gives 4.
    return static_cast<int>(End - Start);
}

void TCustomEdit::SetSelLength(int Value)
{
    if (!HandleAllocated()) {
        // Without a window only the length is stored; the start stays where it was.
        FSelLength = std::max(Value, 0);
        return;
    }
    const int Start = SelStart();
    // The new end is placed relative to the current start.
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Start), Start + Value);
}

std::string TCustomEdit::SelText()
{
    const std::string All = Text();
    // A start beyond the text clamps to its length, giving an empty result, and substr clips an
    // overlong length. Example: "hello" with start 1 and length 3 gives "ell".
    const size_t Start = std::min(static_cast<size_t>(std::max(SelStart(), 0)), All.size());
    return All.substr(Start, static_cast<size_t>(std::max(SelLength(), 0)));
}

void TCustomEdit::SetSelText(const std::string& Value)
{
    if (HandleAllocated()) {
        // With a window, the edit control replaces the selection itself.
        SendMessageA(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
        return;
    }
    // Without one, the stored selection is replaced in the text and the caret moves to just after
    // the insertion. Example: "hello", start 1, length 3 and value "ipp" give "hippo" with start 4
    // and length 0.
    std::string All = Text();
    const size_t Start = std::min(static_cast<size_t>(FSelStart), All.size());
    All.replace(Start, std::min(static_cast<size_t>(FSelLength), All.size() - Start), Value);
    SetText(All);
    FSelStart = static_cast<int>(Start + Value.size());
    FSelLength = 0;
}

void TCustomEdit::SelectAll()
{
    // EM_SETSEL with 0 and -1 selects everything; without a window the stored selection spans the
    // current text.
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETSEL, 0, -1);
    else {
        FSelStart = 0;
        FSelLength = static_cast<int>(Text().size());
    }
}

void TCustomEdit::ClearSelection()
{
    // WM_CLEAR deletes the selection in the window; without one the stored selection is replaced
    // by nothing.
    if (HandleAllocated())
        SendMessageA(FHandle, WM_CLEAR, 0, 0);
    else
        SetSelText("");
}

void TCustomEdit::Clear()
{
    SetText("");
}

bool TCustomEdit::CanUndo()
{
    // Undo and the clipboard operations work only on a live window; without one there is nothing
    // to undo, and these calls do nothing.
    return HandleAllocated() && SendMessageA(FHandle, EM_CANUNDO, 0, 0) != 0;
}

void TCustomEdit::Undo()
{
    if (HandleAllocated())
        SendMessageA(FHandle, WM_UNDO, 0, 0);
}

void TCustomEdit::ClearUndo()
{
    if (HandleAllocated())
        SendMessageA(FHandle, EM_EMPTYUNDOBUFFER, 0, 0);
}

void TCustomEdit::CopyToClipboard()
{
    if (HandleAllocated())
        SendMessageA(FHandle, WM_COPY, 0, 0);
}

void TCustomEdit::CutToClipboard()
{
    if (HandleAllocated())
        SendMessageA(FHandle, WM_CUT, 0, 0);
}

void TCustomEdit::PasteFromClipboard()
{
    if (HandleAllocated())
        SendMessageA(FHandle, WM_PASTE, 0, 0);
}

void TCustomEdit::DoEnter()
{
    // Auto-select applies only when the control is entered without the left button down, so a
    // focusing click is left to place the caret.
    if (FAutoSelect && !ControlState().Contains(csLButtonDown))
        SelectAll();
    inherited::DoEnter();
}

void TCustomEdit::Change()
{
    Fire(OnChange, this);
}

void TCustomEdit::CNCommand(TMessage& Message)
{
    // EN_CHANGE notifications that arrive while csCreating is set do not fire OnChange, and other
    // notifications are ignored here.
    if (TWMCommand{Message}.NotifyCode() == EN_CHANGE && !ControlState().Contains(csCreating))
        Change();
}

void TCustomEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        // A font change alters the height CanAutoSize computes, so AdjustSize runs after the
        // inherited handler.
        AdjustSize();
        break;
    case CM_CTL3DCHANGED:
        inherited::Dispatch(Message);
        // Ctl3D changes the frame allowance in CanAutoSize, hence the resize.
        AdjustSize();
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomMemo

namespace {
// The lines of a memo, read from and written to its text.
class TMemoStrings : public TStrings {
public:
    // Keeps no lines of its own: every call splits the memo's current text, edits the pieces and
    // joins them back, so each access is a full pass over the text.
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}

    std::string Get(int Index) const override
    {
        std::vector<std::string> Lines = Split();
        if (Index < 0 || Index >= static_cast<int>(Lines.size()))
            IndexError(Index);
        return Lines[static_cast<size_t>(Index)];
    }
    int GetCount() const override { return static_cast<int>(Split().size()); }
    void Put(int Index, const std::string& S) override
    {
        std::vector<std::string> Lines = Split();
        if (Index < 0 || Index >= static_cast<int>(Lines.size()))
            IndexError(Index);
        Lines[static_cast<size_t>(Index)] = S;
        Join(Lines);
    }
    void Insert(int Index, const std::string& S) override
    {
        std::vector<std::string> Lines = Split();
        // Insert allows Index equal to the count, which appends a line.
        if (Index < 0 || Index > static_cast<int>(Lines.size()))
            IndexError(Index);
        Lines.insert(Lines.begin() + Index, S);
        Join(Lines);
    }
    void Delete(int Index) override
    {
        std::vector<std::string> Lines = Split();
        if (Index < 0 || Index >= static_cast<int>(Lines.size()))
            IndexError(Index);
        Lines.erase(Lines.begin() + Index);
        Join(Lines);
    }
    void Clear() override { FMemo->SetText(""); }
    std::string Text() const override { return FMemo->Text(); }
    void SetText(const std::string& Value) override { FMemo->SetText(Value); }

private:
    std::vector<std::string> Split() const
    {
        // Lines end at CR, LF or CRLF, and CRLF counts as one break. A final break adds no empty
        // line, and an empty text has no lines. Example: "a\r\nb\n" gives "a","b", and "a\n\nb"
        // gives "a","","b".
        std::vector<std::string> Lines;
        const std::string All = FMemo->Text();
        size_t Start = 0;
        while (Start < All.size()) {
            size_t End = All.find_first_of("\r\n", Start);
            if (End == std::string::npos) {
                Lines.push_back(All.substr(Start));
                break;
            }
            Lines.push_back(All.substr(Start, End - Start));
            Start = End + (All.compare(End, 2, "\r\n") == 0 ? 2 : 1);
        }
        return Lines;
    }
    void Join(const std::vector<std::string>& Lines)
    {
        // Lines are joined with CRLF and no trailing break, so a split-then-join turns lone CR or
        // LF breaks into CRLF and drops a final break.
        std::string All;
        for (size_t I = 0; I < Lines.size(); ++I) {
            if (I > 0)
                All += "\r\n";
            All += Lines[I];
        }
        FMemo->SetText(All);
    }

    TCustomMemo* FMemo;
};
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(New<TMemoStrings>(this))
{
    SetBounds(0, 0, 185, 89);
    // Auto-size is off and csFixedHeight removed, unlike the single-line edit, so a memo is sized
    // freely.
    TControl::SetAutoSize(false);
    ExcludeControlStyle(csFixedHeight);
}

TCustomMemo::~TCustomMemo()
{
    FreeObject(FLines);
}

void TCustomMemo::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // ES_MULTILINE is added to the edit's styles. Word wrap removes ES_AUTOHSCROLL, so lines wrap
    // at the window's edge instead of scrolling sideways.
    Params.Style |= ES_MULTILINE;
    if (FWordWrap)
        Params.Style &= ~static_cast<uint32_t>(ES_AUTOHSCROLL);
    switch (FScrollBars) {
    case ssNone: break;
    case ssHorizontal: Params.Style |= WS_HSCROLL; break;
    case ssVertical: Params.Style |= WS_VSCROLL; break;
    case ssBoth: Params.Style |= WS_HSCROLL | WS_VSCROLL; break;
    }
    // Left alignment is the zero-valued default, so only right and centre add a style bit.
    switch (DrawTextAlignment(FAlignment, UseRightToLeftAlignment())) {
    case DT_RIGHT: Params.Style |= ES_RIGHT; break;
    case DT_CENTER: Params.Style |= ES_CENTER; break;
    default: break;
    }
}

void TCustomMemo::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    RecreateWnd();
}

void TCustomMemo::KeyPress(char& Key)
{
    inherited::KeyPress(Key);
    // The inherited KeyPress, with its handlers, sees the key first; Enter and Tab are then
    // swallowed by setting Key to 0 unless the memo wants them.
    if ((Key == '\r' && !FWantReturns) || (Key == '\t' && !FWantTabs))
        Key = 0;
}

void TCustomMemo::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_GETDLGCODE) {
        inherited::Dispatch(Message);
        return;
    }
    inherited::Dispatch(Message);
    // After the inherited answer to WM_GETDLGCODE, the tab and all-keys requests are withdrawn
    // unless wanted, leaving those keys to the dialog handling.
    if (!FWantTabs)
        Message.Result &= ~static_cast<intptr_t>(DLGC_WANTTAB);
    if (!FWantReturns)
        Message.Result &= ~static_cast<intptr_t>(DLGC_WANTALLKEYS);
}

// ---------------------------------------------------------------------------------------
// Buttons

TButtonControl::TButtonControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FActionClient(
          this, [this] { return CreateActionLink(); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
{
}

TButtonControl::~TButtonControl() = default;

void TButtonControl::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Platform BUTTON class; BS_MULTILINE lets the caption wrap.
    CreateSubClass(Params, "BUTTON");
    if (FWordWrap)
        Params.Style |= BS_MULTILINE;
}

void TButtonControl::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    RecreateWnd();
}

TBasicAction* TButtonControl::Action() const
{
    return FActionClient.Action();
}

TActionLink* TButtonControl::CreateActionLink()
{
    // Factory the action client calls when an action is attached; TCustomCheckBox overrides it
    // with a link that also carries the checked state.
    return new TControlActionLink(this);
}

void TButtonControl::SetAction(TBasicAction* Value)
{
    FActionClient.SetAction(Value);
}

void TButtonControl::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A)
        return;
    TakeActionCaptionEnabledHint(this, A, CheckDefaults);
    // Visibility is copied from the action unless defaults are being checked and the control is
    // already hidden.
    if (!CheckDefaults || Visible())
        SetVisible(A->Visible());
}

void TButtonControl::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    FActionClient.Notification(AComponent, Operation);
}

void TButtonControl::Click()
{
    // An attached action that executes replaces the click; only when none executes does the
    // inherited Click run.
    if (FActionClient.Execute())
        return;
    inherited::Click();
}

void TButtonControl::Changed()
{
    // CM_CHANGED goes to the control itself and then to its parent, with the control as LParam.
    Perform(CM_CHANGED, 0, reinterpret_cast<intptr_t>(this));
    if (Parent())
        Parent()->Perform(CM_CHANGED, 0, reinterpret_cast<intptr_t>(this));
}

void TButtonControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // The platform button paints its whole face; erasing first only flickers.
        DefaultHandler(Message);
        break;
    default: inherited::Dispatch(Message);
    }
}

TCustomButton::TCustomButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TCustomButton::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // A default button gets the default push style from creation on.
    Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TCustomButton::CreateWnd()
{
    inherited::CreateWnd();
    // FActive, which decides whether Enter presses this button, starts from the Default setting
    // after each window creation.
    FActive = FDefault;
}

void TCustomButton::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    FDefault = Value;
    if (!HandleAllocated())
        return;
    // With a parent form, the form resends CM_FOCUSCHANGED with its active control, so the default
    // look is settled by CMFocusChanged; without a form the style is set directly.
    if (TCustomForm* Form = GetParentForm(this))
        Form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Form->ActiveControl()));
    else
        SetButtonStyle(Value);
}

void TCustomButton::SetButtonStyle(bool ADefault)
{
    // FActive is updated even without a window.
    FActive = ADefault;
    if (!HandleAllocated())
        return;
    // Only the low four style bits, where the button type lives, are compared. The style is
    // switched only between push and default push, so a button of any other type is left alone;
    // BM_SETSTYLE with TRUE redraws it.
    const LONG_PTR Style = GetWindowLongPtrA(FHandle, GWL_STYLE) & 0x0F;
    const LONG_PTR Wanted = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (Style != Wanted && (Style == BS_PUSHBUTTON || Style == BS_DEFPUSHBUTTON))
        SendMessageA(FHandle, BM_SETSTYLE, static_cast<WPARAM>(Wanted), TRUE);
}

void TCustomButton::Click()
{
    // A modal result is handed to the parent form before the inherited Click runs.
    if (TCustomForm* Form = GetParentForm(this); Form && FModalResult != mrNone)
        Form->SetModalResult(FModalResult);
    inherited::Click();
}

void TCustomButton::CMDialogKey(TMessage& Message)
{
    TWMKey Key{Message};
    // Enter presses the active button and Escape a cancel button, only with no shift keys down and
    // when the button can take focus; handled keys set Result 1, others go to the inherited
    // handler.
    const bool Pressed = (Key.CharCode() == VK_RETURN && FActive) || (Key.CharCode() == VK_ESCAPE && FCancel);
    if (Pressed && KeyDataToShiftState(Key.KeyData()).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    inherited::Dispatch(Message);
}

void TCustomButton::CMDialogChar(TMessage& Message)
{
    TWMKey Key{Message};
    // A matching accelerator clicks the button directly, without moving focus to it.
    if (IsAccel(Key.CharCode(), Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    inherited::Dispatch(Message);
}

void TCustomButton::CMFocusChanged(TMessage& Message)
{
    TWinControl* Focused = TCMFocusChanged{Message}.Sender();
    // With focus on some button, this button looks default only if it is that focused button; with
    // focus on a non-button it returns to its own Default setting.
    if (dynamic_cast<TCustomButton*>(Focused))
        SetButtonStyle(Focused == this);
    else
        SetButtonStyle(FDefault);
    inherited::Dispatch(Message);
}

void TCustomButton::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        if (TWMCommand{Message}.NotifyCode() == BN_CLICKED && !FClicksDisabled)
            Click();
        break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_FOCUSCHANGED: CMFocusChanged(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

TLeftRight TCustomCheckBox::GetControlsAlignment()
{
    // In right-to-left layout the caption side flips: taRightJustify becomes taLeftJustify and the
    // other way round.
    if (!UseRightToLeftAlignment())
        return FAlignment;
    return FAlignment == taRightJustify ? taLeftJustify : taRightJustify;
}

void TCustomCheckBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // BS_3STATE is a manual three-state box: the platform never toggles it, and Toggle does so on
    // BN_CLICKED.
    Params.Style |= BS_3STATE;
    if (GetControlsAlignment() == taLeftJustify)
        Params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd()
{
    inherited::CreateWnd();
    // The stored FState is passed to BM_SETCHECK as is, so a new window shows the state kept in
    // the field.
    SendMessageA(FHandle, BM_SETCHECK, FState, 0);
}

void TCustomCheckBox::SetAlignment(TLeftRight Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    RecreateWnd();
}

void TCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (FState == Value)
        return;
    // Each real change updates the window, clicks unless clicks are disabled, and then notifies
    // with Changed; setting the same state does nothing.
    FState = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, BM_SETCHECK, FState, 0);
    if (!FClicksDisabled)
        Click();
    Changed();
}

void TCustomCheckBox::SetChecked(bool Value)
{
    SetState(Value ? cbChecked : cbUnchecked);
}

void TCustomCheckBox::Toggle()
{
    // Cycle: unchecked goes to grayed when grayed is allowed, else to checked; checked goes to
    // unchecked; grayed goes to checked.
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

TActionLink* TCustomCheckBox::CreateActionLink()
{
    return new TCheckedActionLink<TButtonControl>(this);
}

void TCustomCheckBox::ActionChange(TObject* Sender, bool CheckDefaults)
{
    inherited::ActionChange(Sender, CheckDefaults);
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    // With CheckDefaults, an already checked box is left as it is.
    if (!A || (CheckDefaults && Checked()))
        return;
    // The action's checked state is applied with clicks disabled, so syncing does not fire Click,
    // which would execute the action again. The old flag is restored even if SetChecked throws.
    const bool Saved = FClicksDisabled;
    FClicksDisabled = true;
    try {
        SetChecked(A->Checked());
    } catch (...) {
        FClicksDisabled = Saved;
        throw;
    }
    FClicksDisabled = Saved;
}

void TCustomCheckBox::CMDialogChar(TMessage& Message)
{
    TWMKey Key{Message};
    if (IsAccel(Key.CharCode(), Caption()) && CanFocus()) {
        // The accelerator focuses the box and toggles it only if focus actually arrived; the key
        // counts as handled either way.
        SetFocus();
        if (Focused())
            Toggle();
        Message.Result = 1;
        return;
    }
    inherited::Dispatch(Message);
}

void TCustomCheckBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        if (TWMCommand{Message}.NotifyCode() == BN_CLICKED && !FClicksDisabled)
            Toggle();
        break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// Items of combo boxes and list boxes

// The messages of one kind of list window.
struct TListMessages {
    UINT InsertString;
    UINT DeleteString;
    UINT ResetContent;
};

// Item list shared by combo and list boxes. Items live in the inherited FItems, and each change is
// mirrored into the window by the given messages while a window exists; without one, the owner's
// stored item index is shifted to keep pointing at the same item. Sorted and ItemIndex are
// references to the owner's fields, and the owner sets CurrentIndex and SelectIndex before the
// operations that keep the selection run.
class TListControlItems : public TItemStrings {
public:
    TListControlItems(TWinControl* Control, TListMessages Messages, bool& Sorted, int& ItemIndex)
        : FControl(Control), FMessages(Messages), FSorted(Sorted), FItemIndex(ItemIndex)
    {
    }

    void Put(int Index, const std::string& S) override
    {
        // CheckIndex runs before anything changes. Replacing is a delete and an insert at the same
        // index, so the window gets the new text, while the item's object and the selection are
        // carried over.
        CheckIndex(Index);
        TObject* Object = FItems[static_cast<size_t>(Index)].Object;
        const bool WasSelected = CurrentIndex() == Index;
        Delete(Index);
        InsertObject(Index, S, Object);
        if (WasSelected)
            SelectIndex(Index);
    }
    int AddObject(const std::string& S, TObject* AObject) override
    {
        int Index = static_cast<int>(FItems.size());
        // A sorted list inserts after the last item that compares equal or lower ignoring case, so
        // equal texts keep the order they were added in. Example: items "a","c" and S "B" insert
        // at 1.
        if (FSorted) {
            Index = 0;
            while (Index < static_cast<int>(FItems.size()) && AnsiCompareText(FItems[static_cast<size_t>(Index)].S, S) <= 0)
                ++Index;
        }
        InsertObject(Index, S, AObject);
        return Index;
    }
    void InsertObject(int Index, const std::string& S, TObject* AObject) override
    {
        InsertItem(Index, S, AObject);
        // The windows are never created with a sorting style, so window positions always match
        // FItems.
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), FMessages.InsertString, static_cast<WPARAM>(Index),
                         reinterpret_cast<LPARAM>(S.c_str()));
        else if (FItemIndex >= Index)
            ++FItemIndex;
    }
    void Delete(int Index) override
    {
        DeleteItem(Index);
        // Without a window, deleting the selected item clears the selection, and deleting one
        // before it moves the selection up.
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), FMessages.DeleteString, static_cast<WPARAM>(Index), 0);
        else if (FItemIndex == Index)
            FItemIndex = -1;
        else if (FItemIndex > Index)
            --FItemIndex;
    }
    void Clear() override
    {
        FItems.clear();
        // FItemIndex resets in both cases; with a window the reset message also clears the
        // window's own selection.
        FItemIndex = -1;
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), FMessages.ResetContent, 0, 0);
    }
    void Exchange(int Index1, int Index2) override
    {
        CheckIndex(Index1);
        CheckIndex(Index2);
        // Texts are swapped with Put and objects with PutObject; the saved selection then moves
        // along with its item.
        const int Selected = CurrentIndex();
        TItem First = FItems[static_cast<size_t>(Index1)];
        TItem Second = FItems[static_cast<size_t>(Index2)];
        Put(Index1, Second.S);
        PutObject(Index1, Second.Object);
        Put(Index2, First.S);
        PutObject(Index2, First.Object);
        if (Selected == Index1)
            SelectIndex(Index2);
        else if (Selected == Index2)
            SelectIndex(Index1);
    }

    // Fills a new window with the items.
    void FillWindow(HWND Wnd) const
    {
        // Sends the items in order, for a window that is new or has just been reset and holds no
        // items yet.
        for (size_t I = 0; I < FItems.size(); ++I)
            SendMessageA(Wnd, FMessages.InsertString, I, reinterpret_cast<LPARAM>(FItems[I].S.c_str()));
    }
    // Puts the items in text order, keeping the selected one selected.
    void Sort()
    {
        // Each item is paired with whether it was selected and sorted stably, so equal texts keep
        // their order; the flagged item is then reselected wherever it ended up. A live window is
        // reset and refilled in the new order. With nothing selected, NewSelected stays -1 and the
        // selection is cleared.
        const int Selected = CurrentIndex();
        std::vector<std::pair<TItem, bool>> Ordered;
        for (size_t I = 0; I < FItems.size(); ++I)
            Ordered.push_back({FItems[I], static_cast<int>(I) == Selected});
        std::stable_sort(Ordered.begin(), Ordered.end(),
                         [](const auto& A, const auto& B) { return AnsiCompareText(A.first.S, B.first.S) < 0; });
        FItems.clear();
        int NewSelected = -1;
        for (size_t I = 0; I < Ordered.size(); ++I) {
            FItems.push_back(Ordered[I].first);
            if (Ordered[I].second)
                NewSelected = static_cast<int>(I);
        }
        if (FControl->HandleAllocated()) {
            SendMessageA(FControl->Handle(), FMessages.ResetContent, 0, 0);
            FillWindow(FControl->Handle());
        }
        SelectIndex(NewSelected);
    }

    // Set by the owning control, so selection keeping goes through its ItemIndex and SetItemIndex.
    std::function<int()> CurrentIndex;
    std::function<void(int)> SelectIndex;

private:
    TWinControl* FControl;
    TListMessages FMessages;
    // References into the owner's fields, so the owner must outlive this list.
    bool& FSorted;
    int& FItemIndex;
};

namespace {
TOwnerDrawState ItemState(const DRAWITEMSTRUCT& Item)
{
    TOwnerDrawState State = OwnerDrawStateOf(Item.itemState);
    // Adds the combo-edit flag on top of what OwnerDrawStateOf gives.
    if (Item.itemState & ODS_COMBOBOXEDIT)
        State.Include(odComboBoxEdit);
    return State;
}

// An owner-drawn item of a list or combo box: Draw paints it in the colours of its state
// (a place without an item is only filled), then the focus rectangle goes round it.
void PaintOwnerDrawnItem(TControlCanvas* Canvas, TWinControl* Control, const DRAWITEMSTRUCT& Item,
                         const std::function<void(int Index, TRect Rect, TOwnerDrawState State)>& Draw)
{
    const TOwnerDrawState State = ItemState(Item);
    // The canvas draws on the DC the platform supplies for this item while OnDC is in scope.
    TCanvasOnDC OnDC(Canvas, Item.hDC);
    SetItemColors(Canvas, Control, State);
    const TRect Rect{Item.rcItem.left, Item.rcItem.top, Item.rcItem.right, Item.rcItem.bottom};
    // itemID is unsigned; the platform sends -1 for an empty list, which becomes a negative index
    // here and gets only the background fill.
    const int Index = static_cast<int>(Item.itemID);
    if (Index >= 0)
        Draw(Index, Rect, State);
    else
        Canvas->FillRect(Rect);
    // The focus rectangle goes on last, over whatever Draw painted, unless the state asks for
    // none.
    if (State.Contains(odFocused) && !State.Contains(odNoFocusRect))
        DrawFocusRect(Item.hDC, &Item.rcItem);
}

// The default look of an item of a list or combo box: its text on the background.
void DrawItemText(TCanvas* Canvas, const TStrings* Items, int Index, const TRect& Rect)
{
    Canvas->FillRect(Rect);
    // Text starts 2 pixels in from the left edge at the top of the item; an index outside the
    // items gets only the fill.
    if (Index >= 0 && Index < Items->Count())
        Canvas->TextOut(Rect.Left + 2, Rect.Top, Items->Strings(Index));
}

// The id of the combo box's entry in the subclass chain of its edit and list parts.
constexpr UINT_PTR ComboChildSubclassId = 1;

// A part whose procedure is a wide one gets its messages through the subclass chain in
// wide form; the combo box works on the ANSI characters of the system's code page, so the
// typed characters of such a part are turned both ways.
bool IsWideCharMessage(HWND Wnd, UINT Msg)
{
    return (Msg == WM_CHAR || Msg == WM_SYSCHAR) && IsWindowUnicode(Wnd);
}

WPARAM AnsiChar(WPARAM Wide)
{
    const auto W = static_cast<wchar_t>(Wide);
    char A = 0;
    // One UTF-16 unit becomes one byte of the ANSI code page; if it does not convert to exactly
    // one byte, the wide value is returned unchanged.
    return WideCharToMultiByte(CP_ACP, 0, &W, 1, &A, 1, nullptr, nullptr) == 1 ? static_cast<uint8_t>(A) : Wide;
}

WPARAM WideChar(WPARAM Ansi)
{
    const auto A = static_cast<char>(Ansi);
    wchar_t W = 0;
    // The reverse: one ANSI byte to one UTF-16 unit, or the byte unchanged if the conversion
    // fails.
    return MultiByteToWideChar(CP_ACP, 0, &A, 1, &W, 1) == 1 ? static_cast<WPARAM>(W) : Ansi;
}

LRESULT CALLBACK PassComboPartMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Stands in as the part's procedure for ComboWndProc. Characters 0x80 to 0xFF, turned into
    // ANSI by ChildProc, are turned back to wide before DefSubclassProc passes them down the
    // chain; ASCII is the same in both forms and passes as is.
    if (IsWideCharMessage(Wnd, Msg) && WParam > 0x7F && WParam <= 0xFF)
        WParam = WideChar(WParam);
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}

// ---------------------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(new TListControlItems(this, {CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT}, FSorted, FItemIndex)),
      FCanvas(New<TControlCanvas>())
{
    FItems->AfterConstruction();
    // CurrentIndex and SelectIndex route the list's selection keeping through this control, so
    // they read the window while one exists.
    FItems->CurrentIndex = [this] { return ItemIndex(); };
    FItems->SelectIndex = [this](int Index) { SetItemIndex(Index); };
    FCanvas->SetControl(this);
    SetControlStyle({csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    TControl::SetAutoSize(true);
}

TCustomComboBox::~TCustomComboBox()
{
    // FCanvas is a smart pointer and frees itself; FItems is freed explicitly.
    FreeObject(FItems);
}

TStrings* TCustomComboBox::Items() const
{
    return FItems;
}

void TCustomComboBox::SetItems(TStrings* Value)
{
    // Copies the items of Value; the list object itself stays the same.
    FItems->Assign(Value);
}

void TCustomComboBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "COMBOBOX");
    // CBS_HASSTRINGS keeps the texts in the window for owner-drawn styles too;
    // CBS_NOINTEGRALHEIGHT keeps the drop-down list exactly as tall as asked. Owner-drawn styles
    // are drop-down lists and have no edit part.
    Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT;
    switch (FStyle) {
    case csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
    }
    switch (FCharCase) {
    case ecNormal: break;
    case ecUpperCase: Params.Style |= CBS_UPPERCASE; break;
    case ecLowerCase: Params.Style |= CBS_LOWERCASE; break;
    }
    // The height a drop-down combo box is made with is the extent of its open list.
    if (FStyle != csSimple)
        Params.Height = Height() + ItemHeight() * std::max(FDropDownCount, 1) + 2;
}

void TCustomComboBox::CreateWnd()
{
    // csCreating is set while items and selection are restored, so CNCommand ignores the
    // notifications this raises; it is cleared on both the normal and the exception path.
    IncludeControlState(csCreating);
    try {
        inherited::CreateWnd();
        FItems->FillWindow(FHandle);
        if (FItemIndex >= 0)
            SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
        SendMessageA(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
        if (FStyle == csOwnerDrawFixed) {
            // For fixed owner draw, -1 sets the height of the selection field and 0 the height of
            // the list items.
            SendMessageA(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), FItemHeight);
            SendMessageA(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
        }
        COMBOBOXINFO Info{};
        Info.cbSize = sizeof(Info);
        // GetComboBoxInfo supplies the edit part, kept only for the drop-down and simple styles,
        // and the list part. Both are subclassed so their focus and key messages reach
        // ComboWndProc; a null part is skipped.
        if (GetComboBoxInfo(FHandle, &Info)) {
            if (FStyle == csDropDown || FStyle == csSimple)
                FEditHandle = Info.hwndItem;
            FListHandle = Info.hwndList;
        }
        SubclassChild(FEditHandle);
        SubclassChild(FListHandle);
    } catch (...) {
        ExcludeControlState(csCreating);
        throw;
    }
    ExcludeControlState(csCreating);
}

void TCustomComboBox::DestroyWnd()
{
    // The selection is saved before the window goes; the subclasses are removed from the parts and
    // their handles forgotten before the base class destroys the window.
    FItemIndex = static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
    RestoreChild(FEditHandle);
    RestoreChild(FListHandle);
    FEditHandle = nullptr;
    FListHandle = nullptr;
    inherited::DestroyWnd();
}

void TCustomComboBox::SubclassChild(HWND Child)
{
    // RefData carries this control so ChildProc can find it; both parts share the one subclass id.
    if (Child)
        SetWindowSubclass(Child, &TCustomComboBox::ChildProc, ComboChildSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void TCustomComboBox::RestoreChild(HWND Child)
{
    if (Child)
        RemoveWindowSubclass(Child, &TCustomComboBox::ChildProc, ComboChildSubclassId);
}

LRESULT CALLBACK TCustomComboBox::ChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                            DWORD_PTR RefData)
{
    // WM_NCDESTROY removes the subclass as the part dies, so a part destroyed on its own leaves no
    // subclass entry behind.
    if (Msg == WM_NCDESTROY) {
        RemoveWindowSubclass(Wnd, &TCustomComboBox::ChildProc, ComboChildSubclassId);
        return DefSubclassProc(Wnd, Msg, WParam, LParam);
    }
    auto* Combo = reinterpret_cast<TCustomComboBox*>(RefData);
    // Wide characters above ASCII become ANSI before the control sees them.
    if (IsWideCharMessage(Wnd, Msg) && WParam > 0x7F)
        WParam = AnsiChar(WParam);
    TMessage Message{Msg, WParam, LParam, 0};
    // PassComboPartMessage serves as the part's procedure, so whatever ComboWndProc passes on
    // continues down the subclass chain.
    CallGuarded([&] { Combo->ComboWndProc(Message, Wnd, &PassComboPartMessage); }, Combo);
    return Message.Result;
}

void TCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc)
{
    // The control sees focus, key and context-menu messages from a part first. A handled message
    // returns without reaching the part; anything else goes to ComboProc, and its answer becomes
    // the result.
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (!FocusMessagePasses(Message))
            return;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (DoKeyDown(TWMKey{Message}))
            return;
        break;
    case WM_CHAR:
        if (DoKeyPress(TWMKey{Message}))
            return;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (DoKeyUp(TWMKey{Message}))
            return;
        break;
    case WM_CONTEXTMENU:
        // The context menu is offered to the combo box itself, naming the combo window as the
        // source; a nonzero answer stops the part's own handling.
        Message.Result = Perform(WM_CONTEXTMENU, reinterpret_cast<uintptr_t>(FHandle), Message.LParam);
        if (Message.Result != 0)
            return;
        break;
    default: break;
    }
    Message.Result = CallWindowProcA(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
}

bool TCustomComboBox::CanAutoSize(int&, int& NewHeight)
{
    // With a window, the platform's current height is kept; before creation it is item or font
    // height plus 8. Example: font height 13 gives 21.
    if (HandleAllocated()) {
        RECT R;
        GetWindowRect(FHandle, &R);
        NewHeight = R.bottom - R.top;
        return true;
    }
    NewHeight = (IsOwnerDraw() ? FItemHeight : FontHeight(Font())) + 8;
    return true;
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RecreateWnd();
}

int TCustomComboBox::ItemIndex()
{
    // CB_GETCURSEL answers -1 (CB_ERR) when nothing is selected.
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
    return FItemIndex;
}

void TCustomComboBox::SetItemIndex(int Value)
{
    // Out-of-range values become -1, no selection.
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    if (HandleAllocated()) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so no events fire.
        SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
        return;
    }
    FItemIndex = Value;
    // Without a window the text follows the selection: list styles show the item or nothing, while
    // editable styles keep their typed text when the selection is cleared.
    if (FStyle != csDropDown && FStyle != csSimple)
        FText = Value >= 0 ? FItems->Strings(Value) : std::string();
    else if (Value >= 0)
        FText = FItems->Strings(Value);
}

void TCustomComboBox::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    FSorted = Value;
    // Turning sorting on sorts once, and AddObject keeps the order after that; turning it off
    // keeps the current order.
    if (Value)
        FItems->Sort();
}

void TCustomComboBox::SetDropDownCount(int Value)
{
    if (FDropDownCount == Value)
        return;
    // At least 1. A live drop-down combo box is resized to its current size, so
    // WM_WINDOWPOSCHANGING adds the new list extent.
    FDropDownCount = std::max(Value, 1);
    if (HandleAllocated() && FStyle != csSimple)
        SetWindowPos(FHandle, nullptr, 0, 0, Width(), Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TCustomComboBox::DroppedDown()
{
    return HandleAllocated() && SendMessageA(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool Value)
{
    if (FStyle != csSimple)
        SendMessageA(Handle(), CB_SHOWDROPDOWN, Value ? TRUE : FALSE, 0);
}

int TCustomComboBox::ItemHeight()
{
    // Owner-drawn styles use the stored height; others ask the window, falling back to the stored
    // value before creation.
    if (IsOwnerDraw() || !HandleAllocated())
        return FItemHeight;
    return static_cast<int>(SendMessageA(FHandle, CB_GETITEMHEIGHT, 0, 0));
}

void TCustomComboBox::SetItemHeight(int Value)
{
    if (Value <= 0 || FItemHeight == Value)
        return;
    FItemHeight = Value;
    // Only owner-drawn styles use the stored height, so only they are recreated.
    if (IsOwnerDraw())
        RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int Value)
{
    FMaxLength = std::max(Value, 0);
    if (HandleAllocated())
        SendMessageA(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomComboBox::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    RecreateWnd();
}

int TCustomComboBox::SelStart()
{
    // Without a window there is no edit selection, so the start is 0.
    if (!HandleAllocated())
        return 0;
    DWORD Start = 0;
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start), 0);
    return static_cast<int>(Start);
}

void TCustomComboBox::SetSelStart(int Value)
{
    // Start and end are equal, a caret at Value.
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TCustomComboBox::SelLength()
{
    if (!HandleAllocated())
        return 0;
    DWORD Start = 0;
    DWORD End = 0;
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return static_cast<int>(End - Start);
}

void TCustomComboBox::SetSelLength(int Value)
{
    const int Start = SelStart();
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Start, Start + Value));
}

void TCustomComboBox::SelectAll()
{
    // An end of -1 selects through the last character.
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void TCustomComboBox::Clear()
{
    FItems->Clear();
    // The text is cleared separately because an editable combo box keeps typed text when its items
    // go.
    SetText("");
}

void TCustomComboBox::AddItem(const std::string& Item, TObject* AObject)
{
    FItems->AddObject(Item, AObject);
}

bool TCustomComboBox::Focused()
{
    if (!HandleAllocated())
        return false;
    HWND Focus = GetFocus();
    // Focus may sit on the edit or list part rather than on the combo window itself.
    return Focus && (Focus == FHandle || Focus == FEditHandle || Focus == FListHandle);
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    // When TryFire reports that OnDrawItem handled the item, nothing more is drawn; otherwise the
    // item's text is drawn.
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    DrawItemText(FCanvas.get(), FItems, Index, Rect);
}

void TCustomComboBox::MeasureItem(int Index, int& Height)
{
    // Height arrives preset to the stored item height and keeps it unless the handler changes it.
    Fire(OnMeasureItem, this, Index, Height);
}

void TCustomComboBox::Change()
{
    Fire(OnChange, this);
}

void TCustomComboBox::Select()
{
    // OnSelect fires before OnChange.
    Fire(OnSelect, this);
    Change();
}

void TCustomComboBox::DropDown()
{
    Fire(OnDropDown, this);
}

void TCustomComboBox::CloseUp()
{
    Fire(OnCloseUp, this);
}

void TCustomComboBox::CNCommand(TMessage& Message)
{
    // Notifications during CreateWnd are ignored.
    if (ControlState().Contains(csCreating))
        return;
    switch (TWMCommand{Message}.NotifyCode()) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN:
        // FDroppedDown follows the notifications; after OnCloseUp, CN_DROPDOWNCLOSED is also sent
        // to the control itself.
        FDroppedDown = true;
        DropDown();
        break;
    case CBN_CLOSEUP:
        FDroppedDown = false;
        CloseUp();
        Perform(CN_DROPDOWNCLOSED, 0, 0);
        break;
    case CBN_SELCHANGE: {
        const int Index = ItemIndex();
        // The edit part shows the new item only after this notification.
        if (Index >= 0 && (FStyle == csDropDown || FStyle == csSimple))
            SetWindowTextA(FHandle, FItems->Strings(Index).c_str());
        Click();
        Select();
        break;
    }
    default: break;
    }
}

void TCustomComboBox::CNDrawItem(TMessage& Message)
{
    PaintOwnerDrawnItem(FCanvas.get(), this, *TWMDrawItem{Message}.DrawItemStruct(),
                        [this](int Index, TRect Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    // Result 1 tells the platform the item was drawn.
    Message.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TMessage& Message)
{
    auto& Item = *TWMMeasureItem{Message}.MeasureItemStruct();
    // Fixed styles and the selection field (itemID -1) take FItemHeight; items of the variable
    // style ask MeasureItem. Heights below 1 become 1.
    int Height = FItemHeight;
    const int Index = static_cast<int>(Item.itemID);
    if (FStyle == csOwnerDrawVariable && Index >= 0)
        MeasureItem(Index, Height);
    Item.itemHeight = static_cast<UINT>(std::max(Height, 1));
    Message.Result = 1;
}

void TCustomComboBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        // The edit and list parts are painted in the control's font colour on its brush; returning
        // the brush handle makes the platform fill their background with it.
        HDC DC = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
        SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Brush()->Color())));
        Message.Result = reinterpret_cast<intptr_t>(Brush()->Handle());
        break;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        // The platform takes the height of a drop-down combo box as its open extent.
        if (FStyle != csSimple && !(Pos->flags & SWP_NOSIZE) && !ControlState().Contains(csCreating))
            Pos->cy += ItemHeight() * std::max(FDropDownCount, 1) + 2;
        inherited::Dispatch(Message);
        break;
    }
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        // AdjustSize runs after the font change, so CanAutoSize sees the new font.
        AdjustSize();
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(new TListControlItems(this, {LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT}, FSorted, FItemIndex)),
      FCanvas(New<TControlCanvas>())
{
    FItems->AfterConstruction();
    // As in the combo box, selection keeping goes through this control's own ItemIndex and
    // SetItemIndex.
    FItems->CurrentIndex = [this] { return ItemIndex(); };
    FItems->SelectIndex = [this](int Index) { SetItemIndex(Index); };
    FCanvas->SetControl(this);
    SetControlStyle({csSetCaption, csDoubleClicks, csOpaque});
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
}

TCustomListBox::~TCustomListBox()
{
    FreeObject(FItems);
}

TStrings* TCustomListBox::Items() const
{
    return FItems;
}

void TCustomListBox::SetItems(TStrings* Value)
{
    FItems->Assign(Value);
}

int TCustomListBox::Count() const
{
    return FItems->Count();
}

void TCustomListBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "LISTBOX");
    // LBS_NOTIFY makes the list report selection changes and double clicks, which CNCommand
    // handles.
    Params.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
    if (!FIntegralHeight)
        Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (FMultiSelect)
        Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    switch (FStyle) {
    case lbStandard: break;
    case lbOwnerDrawFixed: Params.Style |= LBS_OWNERDRAWFIXED; break;
    case lbOwnerDrawVariable: Params.Style |= LBS_OWNERDRAWVARIABLE; break;
    }
    if (FBorderStyle == bsSingle)
        Params.Style |= ClientEdgeStyle(Ctl3D(), Params);
}

void TCustomListBox::CreateWnd()
{
    // csCreating suppresses notifications while items, item height, selection, caret and top index
    // are restored into the new window; it is cleared on both paths.
    IncludeControlState(csCreating);
    try {
        inherited::CreateWnd();
        FItems->FillWindow(FHandle);
        if (FStyle == lbOwnerDrawFixed)
            SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
        if (FMultiSelect) {
            for (int Index : FSavedSelection)
                SendMessageA(FHandle, LB_SETSEL, TRUE, Index);
            // In a multi-select list the stored index is the caret item, not a selection.
            if (FItemIndex >= 0)
                SendMessageA(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(FItemIndex), FALSE);
        } else if (FItemIndex >= 0) {
            SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
        }
        SendMessageA(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FTopIndex), 0);
    } catch (...) {
        ExcludeControlState(csCreating);
        throw;
    }
    ExcludeControlState(csCreating);
    // Once the window holds the selection the saved copy is dropped, and Selected and SelCount
    // read the window from then on.
    FSavedSelection.clear();
}

void TCustomListBox::DestroyWnd()
{
    // Index, top index and, for multi-select lists, every selected index are read while the handle
    // still exists, for the next CreateWnd.
    FItemIndex = ItemIndex();
    FTopIndex = TopIndex();
    FSavedSelection.clear();
    if (FMultiSelect)
        for (int I = 0; I < Count(); ++I)
            if (Selected(I))
                FSavedSelection.push_back(I);
    inherited::DestroyWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RecreateWnd();
}

int TCustomListBox::ItemIndex()
{
    if (!HandleAllocated())
        return FItemIndex;
    // In a multi-select list the caret index stands in for ItemIndex.
    const UINT Msg = FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL;
    return static_cast<int>(SendMessageA(FHandle, Msg, 0, 0));
}

void TCustomListBox::SetItemIndex(int Value)
{
    // Out-of-range values become -1; without a window only the stored index changes.
    if (Value < -1 || Value >= Count())
        Value = -1;
    if (!HandleAllocated()) {
        FItemIndex = Value;
        return;
    }
    if (FMultiSelect)
        SendMessageA(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(Value), FALSE);
    else
        SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TCustomListBox::SetMultiSelect(bool Value)
{
    if (FMultiSelect == Value)
        return;
    FMultiSelect = Value;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value)
{
    if (FExtendedSelect == Value)
        return;
    FExtendedSelect = Value;
    RecreateWnd();
}

bool TCustomListBox::Selected(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    if (!HandleAllocated()) {
        // Without a window, multi-select lists look in the saved selection and single-select lists
        // compare with the stored index.
        if (FMultiSelect)
            return std::find(FSavedSelection.begin(), FSavedSelection.end(), Index) != FSavedSelection.end();
        return FItemIndex == Index;
    }
    // LB_GETSEL answers a positive value for a selected item, 0 for an unselected one and a
    // negative error value otherwise.
    return SendMessageA(FHandle, LB_GETSEL, static_cast<WPARAM>(Index), 0) > 0;
}

void TCustomListBox::SetSelected(int Index, bool Value)
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    if (!FMultiSelect) {
        // Single select: selecting sets ItemIndex, and deselecting clears it only when Index is
        // the selected item.
        if (Value)
            SetItemIndex(Index);
        else if (ItemIndex() == Index)
            SetItemIndex(-1);
        return;
    }
    if (HandleAllocated()) {
        SendMessageA(FHandle, LB_SETSEL, Value ? TRUE : FALSE, Index);
        return;
    }
    // Multi-select without a window edits the saved list, keeping each index at most once.
    auto It = std::find(FSavedSelection.begin(), FSavedSelection.end(), Index);
    if (Value && It == FSavedSelection.end())
        FSavedSelection.push_back(Index);
    else if (!Value && It != FSavedSelection.end())
        FSavedSelection.erase(It);
}

int TCustomListBox::SelCount()
{
    // A single-select list has 0 or 1 selected items.
    if (!FMultiSelect)
        return ItemIndex() >= 0 ? 1 : 0;
    if (!HandleAllocated())
        return static_cast<int>(FSavedSelection.size());
    return static_cast<int>(SendMessageA(FHandle, LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    FSorted = Value;
    if (Value)
        FItems->Sort();
}

int TCustomListBox::ItemHeight()
{
    // Owner-drawn styles use the stored height; the standard style asks the window once one
    // exists.
    if (FStyle != lbStandard || !HandleAllocated())
        return FItemHeight;
    return static_cast<int>(SendMessageA(FHandle, LB_GETITEMHEIGHT, 0, 0));
}

void TCustomListBox::SetItemHeight(int Value)
{
    if (Value <= 0 || FItemHeight == Value)
        return;
    FItemHeight = Value;
    if (FStyle != lbStandard)
        RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool Value)
{
    if (FIntegralHeight == Value)
        return;
    FIntegralHeight = Value;
    RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

int TCustomListBox::TopIndex()
{
    if (!HandleAllocated())
        return FTopIndex;
    return static_cast<int>(SendMessageA(FHandle, LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int Value)
{
    // Negative values clamp to 0; the value is stored and also sent to a live window.
    FTopIndex = std::max(Value, 0);
    if (HandleAllocated())
        SendMessageA(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FTopIndex), 0);
}

TRect TCustomListBox::ItemRect(int Index)
{
    RECT R{0, 0, 0, 0};
    // An index equal to Count gives the slot just below the last item, one item high; in an empty
    // list it is the top strip of the client width. Other out-of-range indexes give an empty
    // rectangle. Example: a last item from 16 to 32 and item height 16 give a slot from 32 to 48.
    if (Index >= 0 && Index < Count()) {
        SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    } else if (Index == Count()) {
        // The place a new last item would take.
        const int Height = ItemHeight();
        RECT Last{0, 0, ClientWidth(), 0};
        if (Count() > 0)
            SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Count() - 1), reinterpret_cast<LPARAM>(&Last));
        R = {Last.left, Last.bottom, Last.right, Last.bottom + Height};
    }
    return {R.left, R.top, R.right, R.bottom};
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing)
{
    const TRect Client = ClientRect();
    // Scans items from the top index down and stops once an item starts below the client area. A
    // point on no item gives -1 when Existing is set, else Count, where a new item would go.
    if (PtInRect(Client, Pos))
        for (int Index = TopIndex(); Index < Count(); ++Index) {
            const TRect R = ItemRect(Index);
            if (R.Top > Client.Bottom)
                break;
            if (PtInRect(R, Pos))
                return Index;
        }
    return Existing ? -1 : Count();
}

void TCustomListBox::Clear()
{
    FItems->Clear();
    // The saved multi-selection goes with the items, so stale indexes are not restored by the next
    // CreateWnd.
    FSavedSelection.clear();
}

void TCustomListBox::ClearSelection()
{
    // Single select clears ItemIndex; multi-select deselects each item in turn.
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (int I = 0; I < Count(); ++I)
        SetSelected(I, false);
}

void TCustomListBox::SelectAll()
{
    // A single-select list is left unchanged.
    if (!FMultiSelect)
        return;
    for (int I = 0; I < Count(); ++I)
        SetSelected(I, true);
}

void TCustomListBox::DeleteSelected()
{
    if (FMultiSelect) {
        FItems->BeginUpdate();
        // Deletes from the last index down so earlier indexes stay valid as items go; BeginUpdate
        // and EndUpdate bracket the deletions.
        for (int I = Count() - 1; I >= 0; --I)
            if (Selected(I))
                FItems->Delete(I);
        FItems->EndUpdate();
        return;
    }
    const int Index = ItemIndex();
    if (Index < 0)
        return;
    FItems->Delete(Index);
    // In single-select mode, the item that slides into the deleted slot becomes selected, or the
    // new last item. Example: with 5 items, deleting index 4 selects index 3.
    if (Count() > 0)
        SetItemIndex(std::min(Index, Count() - 1));
}

void TCustomListBox::AddItem(const std::string& Item, TObject* AObject)
{
    FItems->AddObject(Item, AObject);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    DrawItemText(FCanvas.get(), FItems, Index, Rect);
}

void TCustomListBox::MeasureItem(int Index, int& Height)
{
    Fire(OnMeasureItem, this, Index, Height);
}

void TCustomListBox::CNCommand(TMessage& Message)
{
    if (ControlState().Contains(csCreating))
        return;
    switch (TWMCommand{Message}.NotifyCode()) {
    // A selection change clicks and a double click double-clicks; other notifications are ignored.
    case LBN_SELCHANGE: Click(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
    }
}

void TCustomListBox::CNDrawItem(TMessage& Message)
{
    PaintOwnerDrawnItem(FCanvas.get(), this, *TWMDrawItem{Message}.DrawItemStruct(),
                        [this](int Index, TRect Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    Message.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& Message)
{
    auto& Item = *TWMMeasureItem{Message}.MeasureItemStruct();
    int Height = FItemHeight;
    // Only the variable style measures each item, with itemID passed on as an int; other styles
    // take FItemHeight, and heights below 1 become 1.
    if (FStyle == lbOwnerDrawVariable)
        MeasureItem(static_cast<int>(Item.itemID), Height);
    Item.itemHeight = static_cast<UINT>(std::max(Height, 1));
    Message.Result = 1;
}

void TCustomListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    // csAcceptsControls lets the group box hold child controls.
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable});
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect)
{
    // Children are kept below the caption line and 2 pixels inside the frame. Example: font height
    // 16 and an inherited rectangle of 0,0,185,105 give 2,18,183,103.
    inherited::AdjustClientRect(Rect);
    Rect.Top += FontHeight(Font());
    InflateRect(Rect, -2, -2);
}

void TCustomGroupBox::Paint()
{
    TCanvas* C = Canvas();
    C->SetFont(Font());
    const int H = FontHeight(Font());
    // The frame starts at half the caption's height so its top line runs through the caption.
    // Example: font height 16 puts the top edge at 7.
    RECT Frame{0, H / 2 - 1, Width(), Height()};
    // Ctl3D gives an etched edge; otherwise FrameRect draws the frame in the window-frame colour,
    // set as the brush colour.
    if (Ctl3D()) {
        DrawEdge(C->Handle(), &Frame, EDGE_ETCHED, BF_RECT);
    } else {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect({Frame.left, Frame.top, Frame.right, Frame.bottom});
    }
    const std::string Text = Caption();
    if (Text.empty())
        return;
    // The caption sits 8 pixels in from the left, and DT_CALCRECT widens R to fit the text before
    // drawing.
    TRect R{8, 0, 8, H};
    const uint32_t Flags = DrawTextAlignment(taLeftJustify, UseRightToLeftAlignment()) | DT_SINGLELINE;
    C->DrawText(Text, R, Flags | DT_CALCRECT);
    // Right-to-left moves the caption to 8 pixels from the right edge. Example: width 185 and a
    // caption 50 wide give a left edge of 8 + 185 - 16 - 50 = 127.
    if (UseRightToLeftAlignment())
        OffsetRect(R, Width() - 16 - R.Width(), 0);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    if (!Enabled())
        C->Font()->SetColor(clGrayText);
    C->DrawText(Text, R, Flags);
}

void TCustomGroupBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        // Only a repaint: the caption does not change the client area.
        Invalidate();
        break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        // A font change moves the caption line and so the client rectangle, hence the realign.
        Realign();
        break;
    case CM_DIALOGCHAR: {
        TWMKey Key{Message};
        if (IsAccel(Key.CharCode(), Caption()) && CanFocus()) {
            // A matching accelerator moves focus on with SelectNext, starting from no control.
            SelectNext(nullptr, true, true);
            Message.Result = 1;
            return;
        }
        inherited::Dispatch(Message);
        break;
    }
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TScrollBar

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle({csFramed, csDoubleClicks, csOpaque});
    // The default height is the system's horizontal scroll bar height.
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
}

void TScrollBar::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "SCROLLBAR");
    Params.Style |= FKind == sbHorizontal ? SBS_HORZ : SBS_VERT;
}

void TScrollBar::CreateWnd()
{
    inherited::CreateWnd();
    // Range, page and position kept in fields are pushed into each new window.
    ApplyScrollInfo();
}

void TScrollBar::ApplyScrollInfo()
{
    if (!HandleAllocated())
        return;
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    // SIF_ALL sets range, page and position together; the track position is not taken on set.
    Info.fMask = SIF_ALL;
    Info.nMin = FMin;
    Info.nMax = FMax;
    Info.nPage = static_cast<UINT>(FPageSize);
    Info.nPos = FPosition;
    SetScrollInfo(FHandle, SB_CTL, &Info, TRUE);
}

void TScrollBar::SetKind(TScrollBarKind Value)
{
    if (FKind == Value)
        return;
    FKind = Value;
    // Switching orientation swaps width and height, so a horizontal bar becomes an equally long
    // vertical one. This is skipped during loading, where the stored bounds already match the
    // stored kind.
    if (!ComponentState().Contains(csLoading))
        SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

int TScrollBar::MaxPosition() const
{
    // With a page set, the position can't pass Max - Page + 1. Example: Min 0, Max 100 and Page 10
    // give 91; a page covering the whole range gives Min.
    return FPageSize > 0 ? std::max(FMax - FPageSize + 1, FMin) : FMax;
}

void TScrollBar::SetPageSize(int Value)
{
    // The page is clamped to 0..Max-Min+1, and SetParams then clamps the position to the new
    // MaxPosition.
    Value = std::clamp(Value, 0, FMax - FMin + 1);
    if (FPageSize == Value)
        return;
    FPageSize = Value;
    SetParams(FPosition, FMin, FMax);
    ApplyScrollInfo();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax)
{
    if (AMax < AMin)
        throw EInvalidOperation("Scroll bar property out of range");
    FMin = AMin;
    FMax = AMax;
    // The page shrinks to fit a smaller range before the position is clamped, since MaxPosition
    // depends on it.
    FPageSize = std::min(FPageSize, FMax - FMin + 1);
    APosition = std::clamp(APosition, FMin, MaxPosition());
    const bool Moved = APosition != FPosition;
    FPosition = APosition;
    ApplyScrollInfo();
    // OnChange fires only when the position really moved, after the window has been updated.
    if (Moved)
        Change();
}

void TScrollBar::Change()
{
    Fire(OnChange, this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos)
{
    Fire(OnScroll, this, ScrollCode, ScrollPos);
}

void TScrollBar::DoScroll(TMessage& Message)
{
    TWMScroll Bar{Message};
    // Unknown codes such as SB_ENDSCROLL keep the position and report scEndScroll.
    int Pos = FPosition;
    TScrollCode Code = scEndScroll;
    switch (Bar.ScrollCode()) {
    case SB_LINEUP: Code = scLineUp; Pos -= FSmallChange; break;
    case SB_LINEDOWN: Code = scLineDown; Pos += FSmallChange; break;
    case SB_PAGEUP: Code = scPageUp; Pos -= FLargeChange; break;
    case SB_PAGEDOWN: Code = scPageDown; Pos += FLargeChange; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        Code = Bar.ScrollCode() == SB_THUMBTRACK ? scTrack : scPosition;
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        // The track position from GetScrollInfo is used; the message's own position is the
        // fallback if that call fails.
        Pos = GetScrollInfo(FHandle, SB_CTL, &Info) ? Info.nTrackPos : Bar.Pos();
        break;
    }
    case SB_TOP: Code = scTop; Pos = FMin; break;
    // SB_BOTTOM asks for Max, and the clamp below lowers it to MaxPosition when a page is set.
    case SB_BOTTOM: Code = scBottom; Pos = FMax; break;
    default: break;
    }
    // Example: position 91 with Min 0, Max 100, Page 10 and a small change of 1 goes to 92 on
    // SB_LINEDOWN and is clamped back to 91.
    Pos = std::clamp(Pos, FMin, MaxPosition());
    // The OnScroll handler may change Pos before SetPosition applies it.
    Scroll(Code, Pos);
    SetPosition(Pos);
    // Result 0 marks the scroll message as processed.
    Message.Result = 0;
}

void TScrollBar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: DoScroll(Message); break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll messages a subclass sends to the bar's own window count as its own.
        if (FHandle && Message.LParam == reinterpret_cast<intptr_t>(FHandle))
            DoScroll(Message);
        else
            inherited::Dispatch(Message);
        break;
    default: inherited::Dispatch(Message);
    }
}
