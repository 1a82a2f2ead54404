/*
 * Parses an edit mask into one position per shown character and drives an edit through those
 * positions. TEditMask converts in both directions. The edit text is the shown text, with literals
 * in place and blanks marked. Text has blanks as spaces and keeps literals only when they are
 * saved. TEditMask also checks typed characters and finds empty required positions.
 * TCustomMaskEdit stores the edit text as the window's raw text and answers WM_GETTEXT and
 * WM_SETTEXT through the Text conversion. It turns keys, paste, cut and clear into edits of single
 * positions, validates on exit after typing, and restores the text held at entry on Escape.
 */
#include "platform/stdctrls/Mask.h"

#include <algorithm>
#include <cstring>

#include "platform/DialogService.h"
#include "platform/core/AnsiText.h"

// ---------------------------------------------------------------------------------------
// TEditMask

TEditMask::TEditMask(const std::string& Mask)
{
    size_t I = 0;
    // Case carries over from one position to the next until '>', '<' or '<>' changes it.
    TCase Case = ccNone;
    for (; I < Mask.size() && Mask[I] != ';'; ++I) {
        const char C = Mask[I];
        TPosition Position;
        Position.Case = Case;
        switch (C) {
        // A trailing backslash still adds a literal position, which holds the default Literal, a
        // space.
        case '\\':
            if (I + 1 < Mask.size())
                Position.Literal = Mask[++I];
            FPositions.push_back(Position);
            continue;
        case '>':
            if (I + 1 < Mask.size() && Mask[I + 1] == '<') {
                ++I;
                Case = ccNone;
            } else {
                Case = ccUpper;
            }
            continue;
        case '<': Case = ccLower; continue;
        case '!': continue;
        case '0': Position = {pkDigit, ' ', true, Case}; break;
        case '9': Position = {pkDigit, ' ', false, Case}; break;
        case '#': Position = {pkDigitSign, ' ', false, Case}; break;
        case 'L': Position = {pkLetter, ' ', true, Case}; break;
        case 'l': Position = {pkLetter, ' ', false, Case}; break;
        case 'A': Position = {pkAlnum, ' ', true, Case}; break;
        case 'a': Position = {pkAlnum, ' ', false, Case}; break;
        case 'C': Position = {pkAny, ' ', true, Case}; break;
        case 'c': Position = {pkAny, ' ', false, Case}; break;
        // '_' adds a literal position that shows a space.
        case '_': Position.Literal = ' '; break;
        default: Position.Literal = C; break;
        }
        FPositions.push_back(Position);
    }
    if (I < Mask.size() && ++I < Mask.size() && Mask[I] != ';')
        FSaveLiterals = Mask[I] != '0';
    const size_t BlankField = Mask.find(';', I);
    if (BlankField != std::string::npos && BlankField + 1 < Mask.size())
        FBlank = Mask[BlankField + 1];
}

bool TEditMask::IsLiteral(int Index) const
{
    // An out-of-range index counts as a literal. Required and Accept depend on this check before
    // they index FPositions.
    return Index < 0 || Index >= Length() || FPositions[static_cast<size_t>(Index)].Kind == pkLiteral;
}

bool TEditMask::Required(int Index) const
{
    return !IsLiteral(Index) && FPositions[static_cast<size_t>(Index)].Required;
}

char TEditMask::Accept(int Index, char C) const
{
    if (IsLiteral(Index))
        return 0;
    const TPosition& P = FPositions[static_cast<size_t>(Index)];
    // Read as unsigned so that characters above 127 pass the pkAny test; as a signed char they
    // would compare below ' '.
    const auto Byte = static_cast<unsigned char>(C);
    const bool Digit = C >= '0' && C <= '9';
    const bool Letter = IsCharAlphaA(C) != 0;
    bool Fits = false;
    switch (P.Kind) {
    case pkDigit: Fits = Digit; break;
    case pkDigitSign: Fits = Digit || C == '+' || C == '-'; break;
    case pkLetter: Fits = Letter; break;
    case pkAlnum: Fits = Letter || Digit; break;
    case pkAny: Fits = Byte >= ' '; break;
    case pkLiteral: break;
    }
    if (!Fits)
        return 0;
    // Case is applied only after the fit test, so a lower-case letter typed into an upper-case
    // position is accepted and then raised.
    if (P.Case == ccUpper)
        return AnsiUpperChar(C);
    if (P.Case == ccLower)
        return AnsiLowerChar(C);
    return C;
}

std::string TEditMask::EditTextOf(const std::string& Text) const
{
    std::string Result;
    // J walks Text separately from I. A character of Text that equals the mask's literal is
    // consumed; any other character waits for the next input position. With mask "99/99", both
    // "12/34" and "1234" give "12/34".
    size_t J = 0;
    for (int I = 0; I < Length(); ++I) {
        if (IsLiteral(I)) {
            const char Literal = FPositions[static_cast<size_t>(I)].Literal;
            if (J < Text.size() && Text[J] == Literal)
                ++J;
            Result += Literal;
            continue;
        }
        const char C = J < Text.size() ? Text[J++] : ' ';
        // A space or the blank marks an empty position, and so does a character that does not fit.
        // J has already moved on, so that character is dropped and the rest of Text stays aligned
        // with the mask.
        const char Taken = C == ' ' || C == FBlank ? 0 : Accept(I, C);
        Result += Taken ? Taken : FBlank;
    }
    return Result;
}

std::string TEditMask::TextOf(const std::string& EditText) const
{
    std::string Result;
    for (int I = 0; I < Length(); ++I) {
        if (IsLiteral(I)) {
            if (FSaveLiterals)
                Result += FPositions[static_cast<size_t>(I)].Literal;
            continue;
        }
        // EditText is indexed by mask position, so it must be an edit text laid out over this
        // mask. Positions past its end read as blank.
        const char C = static_cast<size_t>(I) < EditText.size() ? EditText[static_cast<size_t>(I)] : FBlank;
        Result += C == FBlank ? ' ' : C;
    }
    return Result;
}

int TEditMask::FirstMissing(const std::string& EditText) const
{
    for (int I = 0; I < Length(); ++I) {
        if (!Required(I))
            continue;
        const char C = static_cast<size_t>(I) < EditText.size() ? EditText[static_cast<size_t>(I)] : FBlank;
        // Both the blank and a space count as empty, matching what EditTextOf and TextOf produce.
        if (C == FBlank || C == ' ')
            return I;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

std::string TCustomMaskEdit::RawText()
{
    // Goes straight to DefaultHandler, bypassing this class's Dispatch, which would answer with
    // the converted Text instead of the shown edit text.
    TMessage Length{WM_GETTEXTLENGTH, 0, 0, 0};
    DefaultHandler(Length);
    if (Length.Result <= 0)
        return {};
    // One extra byte for the terminator that WM_GETTEXT writes.
    std::string Buffer(static_cast<size_t>(Length.Result) + 1, '\0');
    TMessage Get{WM_GETTEXT, Buffer.size(), reinterpret_cast<intptr_t>(Buffer.data()), 0};
    DefaultHandler(Get);
    // Trimmed to the count actually copied. It is clamped so that a negative or overlong result
    // cannot size the string past the length first reported.
    Buffer.resize(static_cast<size_t>(std::clamp<intptr_t>(Get.Result, 0, Length.Result)));
    return Buffer;
}

void TCustomMaskEdit::SetRawText(const std::string& Value)
{
    // When the text is unchanged no WM_SETTEXT is sent, so the change handlers do not run.
    if (RawText() == Value)
        return;
    // Sent to DefaultHandler so the value is stored as given, not converted again by Dispatch's
    // WM_SETTEXT case.
    TMessage Set{WM_SETTEXT, 0, reinterpret_cast<intptr_t>(Value.c_str()), 0};
    DefaultHandler(Set);
}

std::string TCustomMaskEdit::EditText()
{
    return RawText();
}

void TCustomMaskEdit::SetEditText(const std::string& Value)
{
    // Value is taken as Text and laid out over the mask.
    SetRawText(IsMasked() ? FMask.EditTextOf(Value) : Value);
}

void TCustomMaskEdit::SetEditMask(const std::string& Value)
{
    if (FEditMask == Value)
        return;
    // The old text is read while the old mask is still in place, then laid out over the new mask.
    // Characters that do not fit their new position turn blank.
    const std::string Old = Text();
    FEditMask = Value;
    FMask = TEditMask(Value);
    SetRawText(IsMasked() ? FMask.EditTextOf(Old) : Old);
    if (HandleAllocated())
        SendMessageA(FHandle, EM_LIMITTEXT, IsMasked() ? static_cast<WPARAM>(FMask.Length()) : MaxLength(), 0);
}

void TCustomMaskEdit::SetMaxLength(int Value)
{
    inherited::SetMaxLength(Value);
    // While a mask is set, its length overrides whatever limit the inherited setter applied.
    if (IsMasked() && HandleAllocated())
        SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMask.Length()), 0);
}

void TCustomMaskEdit::CreateWnd()
{
    inherited::CreateWnd();
    // Each new window gets the mask's length as its limit.
    if (IsMasked())
        SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMask.Length()), 0);
}

void TCustomMaskEdit::ValidateEdit()
{
    if (!IsMasked())
        return;
    const int Missing = FMask.FirstMissing(RawText());
    if (Missing < 0)
        return;
    // The caret is placed on the first empty required position before the exception is thrown.
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Missing), Missing);
    throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

int TCustomMaskEdit::NextInput(int From) const
{
    // Returns the first input position at or after From, or -1 when only literals follow. A
    // negative From starts at 0.
    for (int I = std::max(From, 0); I < FMask.Length(); ++I)
        if (!FMask.IsLiteral(I))
            return I;
    return -1;
}

int TCustomMaskEdit::PreviousInput(int From) const
{
    // Searches backward from From, clamped to the last position, and returns -1 when there is no
    // input position.
    for (int I = std::min(From, FMask.Length() - 1); I >= 0; --I)
        if (!FMask.IsLiteral(I))
            return I;
    return -1;
}

void TCustomMaskEdit::SetMaskedText(const std::string& Value, int Cursor)
{
    // Marks the edit as typed in, so that leaving it validates and Escape can restore the entry
    // text.
    FUserModified = true;
    // The change's handler may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetRawText(Value);
    if (!Alive() || !HandleAllocated())
        return;
    SendMessageA(FHandle, EM_SETMODIFY, TRUE, 0);
    // Equal start and end place the caret at Cursor without selecting anything.
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Cursor), Cursor);
}

void TCustomMaskEdit::TypeChar(char C)
{
    // Round-tripping through TextOf and EditTextOf gives exactly one character per mask position,
    // so Edit can be indexed by position below.
    std::string Edit = FMask.EditTextOf(FMask.TextOf(RawText()));
    const int Start = SelStart();
    const int Length = SelLength();
    // A selection is blanked first, input positions only; its literals stay.
    for (int I = Start; I < Start + Length && I < FMask.Length(); ++I)
        if (!FMask.IsLiteral(I))
            Edit[static_cast<size_t>(I)] = FMask.Blank();
    const int At = NextInput(Start);
    // A space typed into an optional position becomes a blank; any other character must fit. With
    // mask "00-00" and the caret at 2 (the '-'), NextInput gives 3. Typing '5' fills position 3,
    // and the caret moves to 4.
    const char Taken = At >= 0 ? (C == ' ' && !FMask.Required(At) ? FMask.Blank() : FMask.Accept(At, C)) : 0;
    if (!Taken) {
        DialogService().Beep(MB_OK);
        return;
    }
    Edit[static_cast<size_t>(At)] = Taken;
    const int Next = NextInput(At + 1);
    // When no input position follows At, the caret goes just past it.
    SetMaskedText(Edit, Next >= 0 ? Next : At + 1);
}

void TCustomMaskEdit::Erase(bool Backward)
{
    std::string Edit = FMask.EditTextOf(FMask.TextOf(RawText()));
    const int Start = SelStart();
    const int Length = SelLength();
    // Erasing with a selection blanks its input positions and leaves the caret at the selection's
    // start.
    if (Length > 0) {
        for (int I = Start; I < Start + Length && I < FMask.Length(); ++I)
            if (!FMask.IsLiteral(I))
                Edit[static_cast<size_t>(I)] = FMask.Blank();
        SetMaskedText(Edit, Start);
        return;
    }
    // Backspace blanks the input position before the caret and moves the caret there. Delete
    // blanks the input position at or after the caret and leaves the caret where it is.
    const int At = Backward ? PreviousInput(Start - 1) : NextInput(Start);
    if (At < 0)
        return;
    Edit[static_cast<size_t>(At)] = FMask.Blank();
    SetMaskedText(Edit, Backward ? At : Start);
}

void TCustomMaskEdit::PasteText(const std::string& Value)
{
    // Each character's change may run a handler that frees the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (char C : Value)
        if (static_cast<unsigned char>(C) >= ' ') {
            TypeChar(C);
            if (!Alive())
                return;
        }
}

void TCustomMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    inherited::KeyDown(Key, Shift);
    // Delete arrives as a key down, not a character. It is handled here, and Key is set to 0 to
    // mark it as handled.
    if (Key == VK_DELETE && IsMasked() && !ReadOnly()) {
        Erase(false);
        Key = 0;
    }
}

void TCustomMaskEdit::KeyPress(char& Key)
{
    inherited::KeyPress(Key);
    if (!IsMasked() || Key == 0)
        return;
    if (Key == '\x1b') {
        // Escape takes back what was typed since the edit was entered.
        if (FUserModified) {
            // Cleared first: the change's handler may free the edit.
            FUserModified = false;
            Key = 0;
            SetRawText(FEnteredText);
        }
        return;
    }
    // A read-only edit still takes Escape (above) but refuses typing and erasing.
    if (ReadOnly())
        return;
    if (Key == '\b')
        Erase(true);
    else if (static_cast<unsigned char>(Key) >= ' ')
        TypeChar(Key);
    else
        return;
    // Only the keys handled here are zeroed; other control characters go on unchanged.
    Key = 0;
}

void TCustomMaskEdit::CMExit(TMessage& Message)
{
    // Only an edit that was typed in is validated; text set by code is not checked on exit.
    if (FUserModified) {
        try {
            ValidateEdit();
        } catch (...) {
            // Focus goes back to the edit before the error propagates, and the exit message is not
            // passed on.
            SetFocus();
            throw;
        }
        // Cleared only after a successful check, so a failed check is repeated on the next exit.
        FUserModified = false;
    }
    inherited::Dispatch(Message);
}

void TCustomMaskEdit::Dispatch(TMessage& Message)
{
    // Without a mask every message, the text messages included, takes the inherited path.
    if (!IsMasked()) {
        inherited::Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
    // The length and the text are reported as the mask's Text, not as the shown edit text.
    case WM_GETTEXTLENGTH: Message.Result = static_cast<intptr_t>(FMask.TextOf(RawText()).size()); break;
    case WM_GETTEXT: TWMGetText{Message}.Answer(FMask.TextOf(RawText())); break;
    case WM_SETTEXT: {
        TWMSetText SetText{Message};
        // A null text sets an all-blank edit text.
        SetRawText(FMask.EditTextOf(SetText.Text() ? SetText.Text() : ""));
        SetText.SetResult(TRUE);
        break;
    }
    case WM_PASTE:
        // The clipboard text is copied out and the clipboard is closed before PasteText runs, so
        // it is not held open while typing runs change handlers.
        if (!ReadOnly() && IsClipboardFormatAvailable(CF_TEXT) && OpenClipboard(FHandle)) {
            std::string Pasted;
            if (HANDLE Data = GetClipboardData(CF_TEXT))
                if (auto* Text = static_cast<const char*>(GlobalLock(Data))) {
                    Pasted = Text;
                    GlobalUnlock(Data);
                }
            CloseClipboard();
            PasteText(Pasted);
        }
        break;
    case WM_CUT:
        if (ReadOnly())
            break;
        // Cut copies the selection to the clipboard first, then blanks its input positions, or the
        // next input position when nothing is selected.
        CopyToClipboard();
        Erase(false);
        break;
    case WM_CLEAR:
        if (!ReadOnly())
            Erase(false);
        break;
    case CM_ENTER:
        // Captures the shown text that Escape restores, and starts each visit as not modified.
        FEnteredText = RawText();
        FUserModified = false;
        inherited::Dispatch(Message);
        break;
    case CM_EXIT: CMExit(Message); break;
    default: inherited::Dispatch(Message);
    }
}
