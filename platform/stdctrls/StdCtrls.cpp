/*
 * Implements the label and group box, which are painted, and the static text, edit, memo, buttons,
 * check box and scroll bar, which are built on the platform's STATIC, EDIT, BUTTON and SCROLLBAR
 * windows. Each control keeps its properties in fields and turns them into window styles in
 * CreateParams. A property that exists only as a style recreates the window. State that the window
 * owns, such as the edit's selection and modified flag, is read from the window while it exists
 * and kept in fields across DestroyWnd and CreateWnd. Handlers that run user events watch
 * LifeWatch, because those events may free the control.
 */
#include "platform/stdctrls/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/UtilWindow.h"
#include "platform/core/AnsiText.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrlsShared.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"

namespace {
// A canvas on a screen context, for measuring text before a control has a window.
struct TScreenCanvas {
    // The screen context is taken on construction and released on destruction. The canvas is
    // detached first, so it never keeps a released handle.
    TScreenCanvas() : DC(GetDC(nullptr)) { Canvas->SetHandle(DC); }
    ~TScreenCanvas()
    {
        Canvas->SetHandle(nullptr);
        ReleaseDC(nullptr, DC);
    }
    HDC DC;
    std::unique_ptr<TCanvas, TObjectDeleter> Canvas{New<TCanvas>()};
};
}  // namespace

namespace stdctrls_detail {
// Gives the font's full line height (tmHeight) measured on the screen, so it works before any
// window exists.
int FontHeight(TFont* Font)
{
    TScreenCanvas Screen;
    Screen.Canvas->SetFont(Font);
    TEXTMETRICA Metrics{};
    GetTextMetricsA(Screen.Canvas->Handle(), &Metrics);
    return Metrics.tmHeight;
}

// With Ctl3D the sunken edge goes into the extended style and no plain style bit is returned.
// Otherwise WS_BORDER is returned for the caller to add to Style.
uint32_t ClientEdgeStyle(bool Ctl3D, TCreateParams& Params)
{
    if (Ctl3D) {
        Params.ExStyle |= WS_EX_CLIENTEDGE;
        return 0;
    }
    return WS_BORDER;
}
}  // namespace stdctrls_detail

using namespace stdctrls_detail;

// Left and right swap for right-to-left alignment; taLeftJustify with RightToLeft gives DT_RIGHT.
// Center stays DT_CENTER either way.
uint32_t DrawTextAlignment(TAlignment Alignment, bool RightToLeft)
{
    switch (Alignment) {
    case taLeftJustify: return RightToLeft ? DT_RIGHT : DT_LEFT;
    case taRightJustify: return RightToLeft ? DT_LEFT : DT_RIGHT;
    case taCenter: return DT_CENTER;
    }
    return DT_LEFT;
}

// Only the first single '&' counts, and "&&" is a literal ampersand that is skipped. For "Save &&
// &Quit" and the key 'q', the pair is skipped at "&&", then "&Q" matches. A '&' at the very end
// has no character after it and never matches.
bool IsAccel(uint16_t Key, const std::string& Caption)
{
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != '&')
            continue;
        if (Caption[I + 1] == '&') {
            ++I;
            continue;
        }
        // Both sides are upper-cased, so the accelerator matches ignoring case.
        return AnsiUpperChar(Caption[I + 1]) == AnsiUpperChar(static_cast<char>(Key));
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    IncludeControlStyle(csOpaque);
    IncludeControlStyle(csReplicatable);
    SetBounds(0, 0, 65, 17);
    // The base setter is called, so no AdjustBounds runs in the constructor.
    TControl::SetAutoSize(true);
}

void TCustomLabel::Loaded()
{
    inherited::Loaded();
    // AdjustBounds returns early while loading, so the bounds are fitted here, once all streamed
    // properties are in.
    AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool Value)
{
    if (AutoSize() == Value)
        return;
    TControl::SetAutoSize(Value);
    // Turning AutoSize on fits the bounds at once; turning it off leaves them as they are.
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
    // Wrapping changes the measured size, so the bounds are fitted again before the repaint.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value)
{
    if (Transparent() == Value)
        return;
    // Transparency is held only as the csOpaque style: cleared for transparent, set for opaque.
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
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value)
{
    if (FEllipsisPosition == Value)
        return;
    FEllipsisPosition = Value;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value)
{
    SetReference(FFocusControl, Value);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Clears the reference when the focus control is removed, so an accelerator never focuses a
    // freed control.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

uint32_t TCustomLabel::TextFlags() const
{
    // The alignment flag follows right-to-left alignment, while DT_RTLREADING follows the reading
    // order; the two may differ.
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
    // Without ShowAccelChar, '&' is drawn as a literal character.
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    // Ellipses apply only to drawing an unwrapped line. Measuring must see the full width, so that
    // AutoSize fits the whole caption.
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
    // An enabled label, and any measuring, draws once in the font colour. The disabled look needs
    // two passes with two colours.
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
    // An opaque label fills its client area with Color first. The text then draws with a clear
    // brush, so it paints no background box of its own.
    if (!Transparent()) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color());
        C->FillRect(ClientRect());
    }
    C->Brush()->SetStyle(bsClear);
    TRect Rect = ClientRect();
    const uint32_t Flags = TextFlags();
    // Center and bottom layouts measure the text first. In a label 40 pixels high with one
    // 16-pixel line, Offset is 24: tlBottom starts the text at Top+24 and tlCenter at Top+12.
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
    // Nothing happens while loading (Loaded calls this again afterwards) or when AutoSize is off.
    if (ComponentState().Contains(csLoading) || !AutoSize())
        return;
    TRect Rect = ClientRect();
    // Without word wrap the width starts at zero, so DT_CALCRECT widens it to the single line's
    // width. With wrap the current width is kept and only the height is found.
    if (!FWordWrap)
        Rect.Right = Rect.Left;
    TCanvas* C = Canvas();
    std::unique_ptr<TScreenCanvas> Screen;
    // When neither the label's canvas nor its parent has a handle, a screen context is lent for
    // the measuring. It is detached afterwards, also when DoDrawText throws.
    const bool Borrowed = !C->HandleAllocated() && !(Parent() && Parent()->HandleAllocated());
    if (Borrowed) {
        Screen = std::make_unique<TScreenCanvas>();
        C->SetHandle(Screen->DC);
    }
    try {
        DoDrawText(Rect, TextFlags() | DT_CALCRECT);
    } catch (...) {
        if (Borrowed)
            C->SetHandle(nullptr);
        throw;
    }
    if (Borrowed)
        C->SetHandle(nullptr);
    // A right-aligned label keeps its right edge. A label 100 wide at Left 10 whose text measures
    // 60 moves to Left 50. Under right-to-left alignment, left and right swap first.
    int X = Left();
    TAlignment Aligned = FAlignment;
    if (UseRightToLeftAlignment() && Aligned != taCenter)
        Aligned = Aligned == taLeftJustify ? taRightJustify : taLeftJustify;
    if (Aligned == taRightJustify)
        X += Width() - Rect.Right;
    // ClientRect starts at 0, so Rect.Right and Rect.Bottom are the measured width and height.
    SetBounds(X, Top(), Rect.Right, Rect.Bottom);
}

void TCustomLabel::CMDialogChar(TMessage& Message)
{
    TWMKey Key{Message};
    // The accelerator focuses FocusControl only when the label is enabled, shows accelerators and
    // the target can take the focus. Result 1 marks the key as used.
    if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Key.CharCode(), Caption()) &&
        FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
    }
}

void TCustomLabel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // A new caption repaints and refits the label without passing the message on.
    case CM_TEXTCHANGED:
        Invalidate();
        AdjustBounds();
        break;
    // The bounds are fitted to the new font before the base class handles the change.
    case CM_FONTCHANGED:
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
    // The platform window paints the text, so there is no csOpaque here, unlike the label.
    SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption, csReplicatable, csDoubleClicks});
    SetBounds(0, 0, 65, 17);
    TControl::SetAutoSize(true);
}

void TCustomStaticText::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "STATIC");
    // SS_NOTIFY makes the static window report clicks, which csClickEvents relies on.
    Params.Style |= SS_NOTIFY;
    // The alignment goes through DrawTextAlignment, so right-to-left alignment swaps left and
    // right before the SS_ style is chosen.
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
    // Alignment exists only as a window style, so the window is made again.
    RecreateWnd();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
    // The border changes the frame that CanAutoSize adds, so the size is fitted again after the
    // new window.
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
    TScreenCanvas Screen;
    Screen.Canvas->SetFont(Font());
    std::string Text = Caption();
    // An empty caption is measured as a space, so it keeps one line's height.
    if (Text.empty())
        Text = " ";
    TRect R{0, 0, 0, 0};
    Screen.Canvas->DrawText(Text, R, DT_CALCRECT | DT_EXPANDTABS | (FShowAccelChar ? 0u : DT_NOPREFIX));
    // The frame adds 0 with no border, 2 for a single border and 4 for sunken. A 50 x 16 text with
    // sbsSunken gives 54 x 20.
    int Frame = FBorderStyle == sbsNone ? 0 : (FBorderStyle == sbsSingle ? 2 : 4);
    NewWidth = R.Width() + Frame;
    NewHeight = R.Height() + Frame;
    return true;
}

void TCustomStaticText::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        AdjustSize();
        Invalidate();
        break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        AdjustSize();
        break;
    case CM_DIALOGCHAR: {
        TWMKey Key{Message};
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
    // csFixedHeight together with CanAutoSize ties the height to the font.
    SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    TControl::SetAutoSize(true);
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, "EDIT");
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    if (FBorderStyle == bsSingle)
        Params.Style |= ClientEdgeStyle(Ctl3D(), Params);
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    if (!FHideSelection)
        Params.Style |= ES_NOHIDESEL;
    if (FOEMConvert)
        Params.Style |= ES_OEMCONVERT;
    switch (FCharCase) {
    case ecNormal: break;
    case ecUpperCase: Params.Style |= ES_UPPERCASE; break;
    case ecLowerCase: Params.Style |= ES_LOWERCASE; break;
    }
}

void TCustomEdit::CreateWnd()
{
    inherited::CreateWnd();
    // The limit, password character, modified flag and selection kept in fields go to the new
    // window, so recreating it loses none of them; DestroyWnd saved them.
    SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    if (FPasswordChar)
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<uint8_t>(FPasswordChar), 0);
    SendMessageA(FHandle, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
    // EM_SETSEL takes a start and an end, hence start plus length.
    if (FSelStart != 0 || FSelLength != 0)
        SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(FSelStart), FSelStart + FSelLength);
}

void TCustomEdit::DestroyWnd()
{
    // Read from the window before it goes, because the getters switch to the fields once there is
    // no handle.
    FModified = Modified();
    FSelStart = SelStart();
    FSelLength = SelLength();
    inherited::DestroyWnd();
}

bool TCustomEdit::CanAutoSize(int&, int& NewHeight)
{
    // The line height plus the border: 8 with the 3D edge, 6 with a flat border, so a 16-pixel
    // font gives 24. The width is left unchanged.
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
    // Read-only switches on the live window with EM_SETREADONLY, without recreating it.
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETREADONLY, Value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetMaxLength(int Value)
{
    if (FMaxLength == Value)
        return;
    // A negative length becomes 0, which EM_LIMITTEXT takes as the platform's largest limit.
    FMaxLength = std::max(Value, 0);
    if (HandleAllocated())
        SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetPasswordChar(char Value)
{
    if (FPasswordChar == Value)
        return;
    FPasswordChar = Value;
    if (!HandleAllocated())
        return;
    // The platform shows the new characters but leaves a shown caret where the old ones put
    // it; the selection given again, its caret at the same end, places it by what is shown.
    const bool CaretShown = GetFocus() == FHandle;
    DWORD Start = 0;
    DWORD End = 0;
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    POINT Caret{};
    // The caret sits at the selection's start when its x equals the start character's position.
    // This is tested only for a focused edit with a selection that is not empty.
    const bool CaretAtStart = CaretShown && Start != End && GetCaretPos(&Caret) &&
                              Caret.x == static_cast<short>(LOWORD(SendMessageA(FHandle, EM_POSFROMCHAR, Start, 0)));
    SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<uint8_t>(Value), 0);
    if (CaretShown)
        SendMessageA(FHandle, EM_SETSEL, CaretAtStart ? End : Start, CaretAtStart ? Start : End);
    // Erasing clears the old characters, which may be wider than the new ones.
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomEdit::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value)
{
    if (FHideSelection == Value)
        return;
    FHideSelection = Value;
    RecreateWnd();
}

void TCustomEdit::SetOEMConvert(bool Value)
{
    if (FOEMConvert == Value)
        return;
    FOEMConvert = Value;
    RecreateWnd();
}

bool TCustomEdit::Modified()
{
    // While there is a window its modify flag is the truth; FModified holds the flag only between
    // windows.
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
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return static_cast<int>(Start);
}

void TCustomEdit::SetSelStart(int Value)
{
    if (!HandleAllocated()) {
        // Without a window a new start collapses the selection; a negative start becomes 0.
        FSelStart = std::max(Value, 0);
        FSelLength = 0;
        return;
    }
    // Start and end are equal, so in the window too the selection collapses at Value.
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Value), Value);
}

int TCustomEdit::SelLength()
{
    if (!HandleAllocated())
        return FSelLength;
    DWORD Start = 0;
    DWORD End = 0;
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return static_cast<int>(End - Start);
}

void TCustomEdit::SetSelLength(int Value)
{
    if (!HandleAllocated()) {
        FSelLength = std::max(Value, 0);
        return;
    }
    const int Start = SelStart();
    // The length counts from the current start.
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Start), Start + Value);
}

std::string TCustomEdit::SelText()
{
    const std::string All = Text();
    // The start is clamped to the text's length, so substr never throws. A kept start of 10 on a
    // 4-character text gives an empty string.
    const size_t Start = std::min(static_cast<size_t>(std::max(SelStart(), 0)), All.size());
    return All.substr(Start, static_cast<size_t>(std::max(SelLength(), 0)));
}

void TCustomEdit::SetSelText(const std::string& Value)
{
    if (HandleAllocated()) {
        SendMessageA(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
        return;
    }
    std::string All = Text();
    // Without a window the kept selection is replaced in the text. For "abcdef" with start 2,
    // length 3 and Value "X", the text becomes "abXf" and the caret goes to 3.
    const size_t Start = std::min(static_cast<size_t>(FSelStart), All.size());
    All.replace(Start, std::min(static_cast<size_t>(FSelLength), All.size() - Start), Value);
    SetText(All);
    // Set after SetText, because the WM_SETTEXT handling without a window resets the selection
    // fields to 0.
    FSelStart = static_cast<int>(Start + Value.size());
    FSelLength = 0;
}

void TCustomEdit::SelectAll()
{
    // An end of -1 selects to the end of the text.
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETSEL, 0, -1);
    else {
        FSelStart = 0;
        FSelLength = static_cast<int>(Text().size());
    }
}

void TCustomEdit::ClearSelection()
{
    // WM_CLEAR deletes the window's selection without touching the clipboard.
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
    // Without a window there is no undo history, so the answer is false.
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
    // When the focus came from a left mouse press, nothing is selected, so the click can place the
    // caret.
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
    // EN_CHANGE sent while the window is being made, as the initial text is set, does not fire
    // OnChange.
    if (TWMCommand{Message}.NotifyCode() == EN_CHANGE && !ControlState().Contains(csCreating))
        Change();
}

void TCustomEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case WM_SETTEXT:
        // A new text without a window ends as one set in the window does: nothing selected,
        // the caret at the start, not modified.
        if (!HandleAllocated()) {
            FSelStart = 0;
            FSelLength = 0;
            // Without this reset, a selection kept from before could outlast a new text.
            FModified = false;
        }
        inherited::Dispatch(Message);
        break;
    case EM_SETREADONLY:
        // Another program's switch: the masked typing, paste and cut the edit handles itself,
        // and the edit actions, go by ReadOnly.
        FReadOnly = Message.WParam != 0;
        inherited::Dispatch(Message);
        break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        AdjustSize();
        break;
    case CM_CTL3DCHANGED:
        inherited::Dispatch(Message);
        AdjustSize();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_TIMER:
    case WM_CUT:
    case WM_CLEAR:
    case WM_PASTE:
    case WM_UNDO:
    // These are the messages that can move or hide the shown selection, so they go through the
    // repaint check.
    case EM_UNDO: DispatchRepaintingMovedSelection(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// Laid out right to left, the system's edit (Wine's) paints a selection a column off the text
// it covers, and where a selection goes, it repaints the text alone: that column stays on the
// screen in the highlight's colour (beside the text once the focus moved on) while a print
// shows the edit as it stands. Such an edit is painted whole once the selection it shows moved.
void TCustomEdit::DispatchRepaintingMovedSelection(TMessage& Message)
{
    // Only a mirrored window needs the whole repaint; any other passes straight on.
    if (!HandleAllocated() || !IsMirroredWindow(Handle())) {
        inherited::Dispatch(Message);
        return;
    }
    const HWND Wnd = Handle();
    // The focus has gone on by the time the edit hears that it lost it.
    const uint64_t Before = ShownSelection(Message.Msg == WM_KILLFOCUS || GetFocus() == Wnd);
    // The message runs the caller's handlers (a key's, the focus change's), which may free the
    // edit or make its window anew.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    // Repaints only when the edit survived, still has the same window, and the selection it shows
    // differs from before.
    if (Alive() && HandleAllocated() && Handle() == Wnd && ShownSelection(GetFocus() == Wnd) != Before)
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

uint64_t TCustomEdit::ShownSelection(bool Focused)
{
    const HWND Wnd = Handle();
    // A hidden selection (unfocused, without ES_NOHIDESEL) counts as none, so losing the focus
    // with a hidden selection counts as a change.
    if (!Focused && !(GetWindowLongPtrA(Wnd, GWL_STYLE) & ES_NOHIDESEL))
        return 0;
    DWORD Start = 0;
    DWORD End = 0;
    SendMessageA(Wnd, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    // Start and end are packed into one value: start 3 and end 7 give (3 << 32) | 7. Every empty
    // selection is 0 wherever the caret is, so moving only the caret repaints nothing.
    return Start == End ? 0 : (static_cast<uint64_t>(Start) << 32) | End;
}

// ---------------------------------------------------------------------------------------
// TCustomMemo

namespace {
// The lines of a memo, read from and written to its text.
class TMemoStrings : public TStrings {
public:
    // Holds no lines of its own. Each read splits the memo's current text anew, and each write
    // joins the lines and sets the whole text.
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}

    std::string Get(int Index) const override
    {
        std::vector<std::string> Lines = Split();
        if (Index < 0 || Index >= static_cast<int>(Lines.size()))
            IndexError(Index);
        return Lines[static_cast<size_t>(Index)];
    }
    // Each count is a full split of the text.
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
    // Lines break at CR LF, a lone CR or a lone LF, and a break at the very end adds no empty
    // line. "a\r\nb\r\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b".
    std::vector<std::string> Split() const
    {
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
    // Joined with CR LF and no break after the last line, so a join of a split drops a trailing
    // break.
    void Join(const std::vector<std::string>& Lines)
    {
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
    // A memo does not size itself, and dropping csFixedHeight frees its height from the font.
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
    Params.Style |= ES_MULTILINE;
    // Word wrap works only without ES_AUTOHSCROLL, which the edit's CreateParams set.
    if (FWordWrap)
        Params.Style &= ~static_cast<uint32_t>(ES_AUTOHSCROLL);
    switch (FScrollBars) {
    case ssNone: break;
    case ssHorizontal: Params.Style |= WS_HSCROLL; break;
    case ssVertical: Params.Style |= WS_VSCROLL; break;
    case ssBoth: Params.Style |= WS_HSCROLL | WS_VSCROLL; break;
    }
    // Left alignment is the edit's default, so only right and center add a style.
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
    // Enter and Tab are dropped after the base KeyPress, and with it OnKeyPress, has seen them.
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
    // Tab either goes into the text or, with the flag cleared, moves the focus on. Without
    // WantReturns, clearing DLGC_WANTALLKEYS leaves Enter to the dialog, such as a default button.
    if (FWantTabs)
        Message.Result |= DLGC_WANTTAB;
    else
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
    // A subclass may return another link kind; the check box returns one that also carries
    // Checked.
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
    // With CheckDefaults only a button that is still visible takes the action's Visible, so a
    // hidden button stays hidden.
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
    // A linked action that executes replaces the inherited click, and with it OnClick.
    if (FActionClient.Execute())
        return;
    inherited::Click();
}

void TButtonControl::Changed()
{
    // CM_CHANGED goes to the button itself and to its parent, with the button as the sender in
    // LParam.
    Perform(CM_CHANGED, 0, reinterpret_cast<intptr_t>(this));
    if (Parent())
        Parent()->Perform(CM_CHANGED, 0, reinterpret_cast<intptr_t>(this));
}

void TButtonControl::WndProc(TMessage& Message)
{
    // A press takes the focus before the system's button sees it: when the focus does not
    // stay (the control that had it keeps it while its entry is incomplete), the button is
    // not pressed and nothing is clicked. Taking the focus runs the caller's handlers, which
    // may free the button.
    const bool Press = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
    // Only at run time, only with a window, and only when the button is not yet focused.
    if (Press && !ComponentState().Contains(csDesigning) && HandleAllocated() && !Focused()) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        ::SetFocus(Handle());
        if (!Alive() || !Focused())
            return;
    }
    inherited::WndProc(Message);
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
    // The window starts as a default push button when Default is set.
    Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TCustomButton::CreateWnd()
{
    inherited::CreateWnd();
    // A new window starts with the default look exactly when Default is set.
    FActive = FDefault;
}

void TCustomButton::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    FDefault = Value;
    if (!HandleAllocated())
        return;
    // The form works out which button looks default through CM_FOCUSCHANGED with its active
    // control. Without a form the style is set here directly.
    if (TCustomForm* Form = GetParentForm(this))
        Form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Form->ActiveControl()));
    else
        SetButtonStyle(Value);
}

void TCustomButton::SetButtonStyle(bool ADefault)
{
    FActive = ADefault;
    if (!HandleAllocated())
        return;
    // The low four bits are the button type. Only the two push-button types are switched, so any
    // other type a subclass set stays.
    const LONG_PTR Style = GetWindowLongPtrA(FHandle, GWL_STYLE) & 0x0F;
    const LONG_PTR Wanted = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (Style != Wanted && (Style == BS_PUSHBUTTON || Style == BS_DEFPUSHBUTTON))
        SendMessageA(FHandle, BM_SETSTYLE, static_cast<WPARAM>(Wanted), TRUE);
}

void TCustomButton::Click()
{
    // The form's ModalResult is set before the click handlers run; mrNone leaves the form's result
    // as it was.
    if (TCustomForm* Form = GetParentForm(this); Form && FModalResult != mrNone)
        Form->SetModalResult(FModalResult);
    inherited::Click();
}

void TCustomButton::CMDialogKey(TMessage& Message)
{
    TWMKey Key{Message};
    // Enter presses the button with the default look (FActive) and Escape presses a Cancel button.
    // With any modifier key held, the key passes on.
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
    // An accelerator clicks the button without moving the focus to it.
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
    // The focus on any button gives that button the default look and takes it from the others. The
    // focus elsewhere brings back the Default button's look.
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
        // FClicksDisabled suppresses clicks that the platform reports while the state is being set
        // in code.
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
    // Right-to-left alignment mirrors the side that the text takes.
    if (!UseRightToLeftAlignment())
        return FAlignment;
    return FAlignment == taRightJustify ? taLeftJustify : taRightJustify;
}

void TCustomCheckBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // With BS_3STATE the window never changes its own check; Toggle does that on BN_CLICKED, so
    // FState stays the only source.
    Params.Style |= BS_3STATE;
    if (GetControlsAlignment() == taLeftJustify)
        Params.Style |= BS_LEFTTEXT;
    // A control aligned right to left has its window laid out for the right (WS_EX_RIGHT), and
    // the system's button then puts its box at its right edge whatever side the text takes: a
    // box whose alignment turns it to the left keeps its window laid out from the left.
    else
        Params.ExStyle &= ~uint32_t(WS_EX_RIGHT);
}

void TCustomCheckBox::CreateWnd()
{
    inherited::CreateWnd();
    // The new window takes the state kept in FState.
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
    // The state is stored and shown before Click, so the click handlers already read the new
    // state.
    FState = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, BM_SETCHECK, FState, 0);
    // The click's handler may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Click is skipped while clicks are disabled, as during an action update; Changed still runs.
    if (!FClicksDisabled)
        Click();
    if (Alive())
        Changed();
}

void TCustomCheckBox::SetChecked(bool Value)
{
    SetState(Value ? cbChecked : cbUnchecked);
}

void TCustomCheckBox::Toggle()
{
    switch (FState) {
    // Unchecked goes to grayed when AllowGrayed is set, else to checked. Checked goes to
    // unchecked, and grayed goes to checked.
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
    // With CheckDefaults a box that is already checked keeps its check.
    if (!A || (CheckDefaults && Checked()))
        return;
    // Clicks stay off while the action's Checked is copied, so the update does not run OnClick or
    // the action again. The old value comes back also when SetChecked throws.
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
        // The box takes the focus first and toggles only when the focus came to it.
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
    case BM_SETSTATE:
    case BM_SETCHECK: {
        // Under Wine the system's check box, drawing a change of its state (a press by the
        // mouse or the space key, a check), leaves its focus frame off the screen, while its
        // whole paint (and so every print) draws the frame: a focused box is painted whole
        // after such a change. A click's handler, run meanwhile, may free the control.
        const HWND Wnd = Handle();
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::Dispatch(Message);
        if (Alive() && GetFocus() == Wnd)
            InvalidateRect(Wnd, nullptr, FALSE);
        break;
    }
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable});
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect)
{
    inherited::AdjustClientRect(Rect);
    // The client area starts below the caption line (the font height) and 2 pixels inside the
    // frame.
    Rect.Top += FontHeight(Font());
    InflateRect(Rect, -2, -2);
}

void TCustomGroupBox::Paint()
{
    TCanvas* C = Canvas();
    C->SetFont(Font());
    const int H = FontHeight(Font());
    // The top of the frame runs through the middle of the caption line.
    RECT Frame{0, H / 2 - 1, Width(), Height()};
    if (Ctl3D()) {
        DrawEdge(C->Handle(), &Frame, EDGE_ETCHED, BF_RECT);
    } else {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect({Frame.left, Frame.top, Frame.right, Frame.bottom});
    }
    const std::string Text = Caption();
    if (Text.empty())
        return;
    // The caption starts 8 pixels in and is measured first. Right to left, it moves to end 8
    // pixels from the right edge: with width 200 and a text 50 wide, the offset is 134, giving
    // left 142 and right 192.
    TRect R{8, 0, 8, H};
    const uint32_t Flags = DrawTextAlignment(taLeftJustify, UseRightToLeftAlignment()) | DT_SINGLELINE;
    C->DrawText(Text, R, Flags | DT_CALCRECT);
    if (UseRightToLeftAlignment())
        OffsetRect(R, Width() - 16 - R.Width(), 0);
    // A solid brush in Color behind the text blanks the frame line under the caption.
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
        Invalidate();
        break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        // A new font moves the client area's top, so the child controls are placed again.
        Realign();
        break;
    case CM_DIALOGCHAR: {
        TWMKey Key{Message};
        if (IsAccel(Key.CharCode(), Caption()) && CanFocus()) {
            // The accelerator starts a forward tab-stop search within the box with no current
            // control.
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
    // The height is the system's thickness for a horizontal scroll bar.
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
    ApplyScrollInfo();
}

void TScrollBar::ApplyScrollInfo()
{
    if (!HandleAllocated())
        return;
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    // SIF_ALL sends the range, page and position in one call, so the window never shows them out
    // of step.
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
    if (!ComponentState().Contains(csLoading))
        SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

int TScrollBar::MaxPosition() const
{
    // With a page, the largest position is Max - PageSize + 1, never below Min: Min 0, Max 99,
    // PageSize 10 give 90. Without a page it is Max.
    return FPageSize > 0 ? std::max(FMax - FPageSize + 1, FMin) : FMax;
}

void TScrollBar::SetPageSize(int Value)
{
    // The page is clamped to the size of the range; a range of 0 to 100 allows at most 101.
    Value = std::clamp(Value, 0, FMax - FMin + 1);
    if (FPageSize == Value)
        return;
    FPageSize = Value;
    // SetParams clamps the position again against the new page's largest position, firing OnChange
    // if the position moves.
    SetParams(FPosition, FMin, FMax);
    ApplyScrollInfo();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax)
{
    if (AMax < AMin)
        throw EInvalidOperation("Scroll bar property out of range");
    FMin = AMin;
    FMax = AMax;
    // The page is trimmed to the new range before the position is clamped against it.
    FPageSize = std::min(FPageSize, FMax - FMin + 1);
    APosition = std::clamp(APosition, FMin, MaxPosition());
    const bool Moved = APosition != FPosition;
    FPosition = APosition;
    ApplyScrollInfo();
    // OnChange runs only when the position actually moved.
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
    // Each code steps from the current position. A code not listed keeps the position and reports
    // scEndScroll.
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
        // The tracked position comes from GetScrollInfo as a full int. The message's own position
        // is used only when that call fails.
        Pos = GetScrollInfo(FHandle, SB_CTL, &Info) ? Info.nTrackPos : Bar.Pos();
        break;
    }
    case SB_TOP: Code = scTop; Pos = FMin; break;
    // SB_BOTTOM asks for Max, and the clamp below brings it to the largest position a page allows.
    case SB_BOTTOM: Code = scBottom; Pos = FMax; break;
    default: break;
    }
    // Clamped before OnScroll, so the handler sees a valid position. Whatever the handler leaves
    // in Pos becomes the position.
    Pos = std::clamp(Pos, FMin, MaxPosition());
    Message.Result = 0;
    // OnScroll and OnChange may free the bar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Scroll(Code, Pos);
    if (!Alive())
        return;
    SetPosition(Pos);
    if (Alive())
        EndPressIfOff();
}

// The platform's bar runs a press in a loop of its own that only a release ends: neither the
// bar hidden or disabled nor the mouse let go does, and its steps repeat while the button is
// held. A bar that a handler of its press hid or disabled, itself or a parent, ends the press with a release of
// its own, where the pointer is; the button's real release then goes to whatever lies there.
void TScrollBar::EndPressIfOff()
{
    // Acts only during a press, once per press, and only when the bar is no longer both shown and
    // enabled.
    if (!FPressing || FEndingPress || ShownAndEnabled() || !HandleAllocated())
        return;
    FEndingPress = true;
    POINT At{};
    GetCursorPos(&At);
    ::ScreenToClient(FHandle, &At);
    // The release is posted rather than sent, so it arrives through the queue that the press loop
    // reads.
    PostMessageA(FHandle, WM_LBUTTONUP, 0, PointToLParam({At.x, At.y}));
}

void TScrollBar::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONDBLCLK) {
        inherited::WndProc(Message);
        return;
    }
    // Each new press may end once more.
    FEndingPress = false;
    // The press's handlers may free the bar.
    const TRestoreWhileAlive Pressing(FPressing, true, LifeWatch());
    inherited::WndProc(Message);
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
