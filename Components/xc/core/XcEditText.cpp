#include "Components/xc/core/XcEditText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/AnsiText.h"
#include "platform/core/LifeFlag.h"

namespace {

constexpr char EditCR = '\r';
constexpr char EditLF = '\n';

void FreeUndoRecord(TObject*, void* Item)
{
    delete static_cast<TXcUndoRecord*>(Item);
}

}  // namespace

TXcEditText::TXcEditText(IXcEditTextHost& Host)
    : FHost(Host), FUndoBuffer(New<TXcDynLIFOBuffer>()), FRedoBuffer(New<TXcDynLIFOBuffer>())
{
    FWordDelimiters.set(static_cast<uint8_t>(' '));
    FUndoBuffer->OnFreeItem = FreeUndoRecord;
    FRedoBuffer->OnFreeItem = FreeUndoRecord;
}

TXcEditText::~TXcEditText() = default;

void TXcEditText::SetText(const std::string& Value)
{
    if (Value == FText)
        return;
    ClearUndo();
    ReformatText(Value);
}

void TXcEditText::ReformatText(const std::string& Value)
{
    if (Value == FText)
        return;
    FText = FMaxLength > 0 && static_cast<int>(Value.size()) > FMaxLength ? Value.substr(0, static_cast<size_t>(FMaxLength))
                                                                          : Value;
    const TLifeFlag::TWatch Alive = FLife.Watch();
    SetCursorPos(1);
    if (!Alive())
        return;
    SetSelLength(0);
    FHost.TextChanged();
}

void TXcEditText::SetCursorPos(int Value)
{
    FOldCursorPos = FCursorPos;
    FCursorPos = std::clamp(Value, 1, Length() + 1);
    UpdateSelection();
    FHost.CursorPosChanged();
}

void TXcEditText::SetSelStart(int Value)
{
    FSelStart = Value;
    ClampSelection();
}

void TXcEditText::SetSelLength(int Value)
{
    // The text may have shrunk under the start since it was set: a handler of the change
    // that a typed character made can clear or re-format it.
    FSelStart = std::clamp(FSelStart, 1, Length() + 1);
    Value = std::clamp(Value, 0, Length() + 1 - FSelStart);
    if (Value == FSelLength)
        return;
    FSelLength = Value;
    if (Value == 0)
        FSelStart = FCursorPos;
    FHost.RepaintText(-1);
}

std::string TXcEditText::GetSelText() const
{
    if (FSelLength <= 0 || FSelStart < 1 || FSelStart > Length())
        return {};
    return FText.substr(static_cast<size_t>(FSelStart - 1), static_cast<size_t>(FSelLength));
}

int TXcEditText::GetSelTextBuf(char* Buffer, int Size) const
{
    if (!Buffer || Size <= 0)
        return 0;
    const std::string Selected = GetSelText();
    const int Count = std::min(static_cast<int>(Selected.size()), Size - 1);
    std::memcpy(Buffer, Selected.data(), static_cast<size_t>(Count));
    Buffer[Count] = '\0';
    return Count;
}

void TXcEditText::SetMaxLength(int Value)
{
    FMaxLength = std::max(Value, 0);
}

void TXcEditText::SetModified(bool Value)
{
    if (Value == FModified)
        return;
    FModified = Value;
    FHost.ModifiedChanged();
}

bool TXcEditText::InsertMode()
{
    return HostFlag(esInsert);
}

void TXcEditText::ReplaceSelection(const std::string& S)
{
    Replace(S, TRange::Typed);
}

void TXcEditText::InsertReplacingSelection(const std::string& S)
{
    Replace(S, TRange::Inserted);
}

bool TXcEditText::PairAt(int Pos) const
{
    return Holds(Pos) && Holds(Pos + 1) && At(Pos) == EditCR && At(Pos + 1) == EditLF;
}

void TXcEditText::WidenRange(TRange Range)
{
    if (Range == TRange::Recorded)
        return;
    if (FSelLength != 0 && Length() >= FSelStart + FSelLength - 1) {
        if (PairAt(FSelStart + FSelLength - 1))
            ++FSelLength;
        if (PairAt(FSelStart - 1)) {
            --FSelStart;
            ++FSelLength;
        }
        return;
    }
    if (PairAt(FSelStart - 1))
        --FSelStart;
    if (Range == TRange::Typed && !InsertMode())
        FSelLength = PairAt(FSelStart) ? 2 : 1;
}

void TXcEditText::Replace(std::string S, TRange Range)
{
    if (!FHost.CanChange(S))
        return;
    if (FOEMConvert && !S.empty())
        FHost.ConvertThroughOem(S);
    const int SelectedStart = FSelStart;
    const int SelectedLength = FSelLength;
    WidenRange(Range);
    FSelStart = std::clamp(FSelStart, 1, Length() + 1);
    if (Range != TRange::Recorded) {
        const int Replaceable = FHost.ReplaceableLength(FSelStart, FSelLength, S);
        if (Replaceable < 0) {
            FSelStart = SelectedStart;
            FSelLength = SelectedLength;
            return;
        }
        FSelLength = std::min(FSelLength, Replaceable);
    }
    FHost.BeginChange();
    auto R = std::make_unique<TXcUndoRecord>();
    R->CursorPos = FCursorPos;
    R->SelectedStart = SelectedStart;
    R->SelectedLength = SelectedLength;
    const int ChangedAt = SelectedStart;
    R->SelStart = FSelStart;
    R->SelLength = FSelLength;

    const std::string Deleted = FText.substr(static_cast<size_t>(FSelStart - 1), static_cast<size_t>(std::max(FSelLength, 0)));
    FHost.AfterDelete(FSelStart, Deleted);
    FText.erase(static_cast<size_t>(FSelStart - 1), Deleted.size());
    FSelLength = 0;

    FHost.BeforeInsert(FSelStart, S);
    int NewPos = FSelStart;
    if (FMaxLength == 0 || FMaxLength >= Length() + static_cast<int>(S.size())) {
        FText.insert(static_cast<size_t>(FSelStart - 1), S);
        NewPos += static_cast<int>(S.size());
    } else {
        S.clear();
    }
    // The caret stays inside the text also when a handler of the change below raises.
    FCursorPos = std::min(FCursorPos, Length() + 1);
    R->OldText = Deleted;
    R->NewText = S;
    R->InsertedLength = static_cast<int>(S.size());
    Record(std::move(R));

    // The modified, change and caret events are the caller's: each may free the edit.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    SetModified(true);
    if (!Alive())
        return;
    FHost.TextChangedAt(ChangedAt);
    if (!Alive())
        return;
    SetCursorPos(NewPos);
    if (!Alive())
        return;
    FHost.BeginRepaintGroup();
    SetSelLength(0);
    FHost.EndRepaintGroup();
    FSelStart = FCursorPos;
    FInsertedText = !S.empty() && !FUndoing;
    FHost.EndChange();
}

void TXcEditText::Record(std::unique_ptr<TXcUndoRecord> R)
{
    TXcDynLIFOBuffer* Target = FUndoing ? FRedoBuffer.get() : FUndoBuffer.get();
    if (!FUndoing && !FRedoing)
        FRedoBuffer->Clear();
    if (Target->Push(R.get()))
        R.release();
}

void TXcEditText::DropLastRecord()
{
    delete static_cast<TXcUndoRecord*>(FUndoBuffer->Pop());
}

void TXcEditText::TypeChar(char C)
{
    // DEL is a control character too: Ctrl+Backspace types it after its Backspace.
    if (!FAllowInput || static_cast<uint8_t>(C) < 32 || C == '\x7F')
        return;
    if (FCharCase == ecUpperCase)
        C = AnsiUpperChar(C);
    else if (FCharCase == ecLowerCase)
        C = AnsiLowerChar(C);
    // The flags of this and the other steps are guarded: a handler of the change that
    // raises must not leave the selection or the undo history on a wrong track, and one
    // that frees the edit leaves them to go with it.
    const TRestoreWhileAlive Typing(FTyping, true, FLife.Watch());
    ReplaceSelection(std::string(1, C));
}

void TXcEditText::Undo()
{
    if (!CanUndo() || !FHost.CanChange(""))
        return;
    std::unique_ptr<TXcUndoRecord> R(static_cast<TXcUndoRecord*>(FUndoBuffer->Pop()));
    const TLifeFlag::TWatch Alive = FLife.Watch();
    {
        const TRestoreWhileAlive Undoing(FUndoing, true, Alive);
        FSelStart = R->SelStart;
        FSelLength = R->InsertedLength;
        Replace(R->OldText, TRange::Recorded);
    }
    if (!Alive())
        return;
    FOldCursorPos = FCursorPos;
    FCursorPos = std::clamp(R->CursorPos, 1, Length() + 1);
    // The text may have come back shorter than it was: a typed edit re-formats it.
    FSelStart = R->SelectedStart;
    FSelLength = R->SelectedLength;
    ClampSelection();
    FHost.CursorPosChanged();
    FHost.RepaintText(-1);
}

void TXcEditText::ClearUndo()
{
    FRedoBuffer->Clear();
    FUndoBuffer->Clear();
}

void TXcEditText::ClampSelection()
{
    FSelStart = std::clamp(FSelStart, 1, Length() + 1);
    FSelLength = std::clamp(FSelLength, 0, Length() + 1 - FSelStart);
}

void TXcEditText::UpdateSelection()
{
    if (FTyping || FDraggingText)
        return;
    if (!FMouseSelect && HostFlag(esShift))
        FHost.SetEditState(FHost.EditState() & ~esShift);
    const int O = FOldCursorPos;
    const int N = FCursorPos;
    const int E = FSelStart + FSelLength;
    if (!HostFlag(esShift) && !FExtending) {
        FSelLength = 0;
        FSelStart = N;
        return;
    }
    if (FSelLength == 0) {
        FSelLength = std::abs(O - N);
        if (N < O)
            FSelStart = N;
        return;
    }
    if (N > FSelStart && N >= E) {
        if (FSelStart < O) {
            FSelLength = N - FSelStart;
        } else {
            FSelStart = E;
            FSelLength = N - E;
        }
        return;
    }
    if (N > FSelStart) {
        if (O >= N) {
            FSelLength = N - FSelStart;
        } else {
            FSelLength = E - N;
            FSelStart = N;
        }
        return;
    }
    FSelLength = FSelStart != O ? FSelStart - N : E - N;
    FSelStart = N;
}

void TXcEditText::LineStart()
{
    int P = FCursorPos;
    while (P > 1 && At(P - 1) != EditLF)
        --P;
    SetCursorPos(P);
}

void TXcEditText::LineEnd()
{
    int P = std::max(FCursorPos, 1);
    while (P <= Length() && At(P) != EditCR)
        ++P;
    SetCursorPos(P);
}

void TXcEditText::WordRight()
{
    int P = FCursorPos;
    if (P < Length() && IsDelimiter(At(P)))
        ++P;
    while (Holds(P) && !IsDelimiter(At(P)))
        ++P;
    SetCursorPos(P);
}

int TXcEditText::WordStartBefore(int From) const
{
    int P = std::min(Length(), From);
    if (P > 1 && IsDelimiter(At(P)))
        --P;
    while (P > 1 && !IsDelimiter(At(P)))
        --P;
    return P;
}

void TXcEditText::WordLeft()
{
    SetCursorPos(WordStartBefore(FCursorPos));
}

void TXcEditText::SelectWord()
{
    if (FText.empty())
        return;
    const int Start = WordStartBefore(FCursorPos);
    FSelStart = Start > 1 ? Start + 1 : 1;
    int End = std::max(FCursorPos, 1);
    while (Holds(End) && !IsDelimiter(At(End)))
        ++End;
    FSelLength = End - FSelStart;
}

void TXcEditText::SelectAll()
{
    if (FSelectAllToLineEnd) {
        const TLifeFlag::TWatch Alive = FLife.Watch();
        LineEnd();
        if (!Alive())
            return;
    }
    FSelStart = 1;
    FSelLength = Length();
    FHost.RepaintText(-1);
}

void TXcEditText::Clear()
{
    const TLifeFlag::TWatch Alive = FLife.Watch();
    SelectAll();
    if (Alive())
        ReplaceSelection("");
}

void TXcEditText::CopyToClipboard()
{
    if (FHost.CanCopy())
        FHost.SetClipboardText(GetSelText());
}

void TXcEditText::CutToClipboard()
{
    if (!FHost.CanCopy())
        return;
    // Raises when the clipboard cannot take the text; then nothing is removed.
    FHost.SetClipboardText(GetSelText());
    ClearSelection();
}

void TXcEditText::PasteFromClipboard()
{
    if (!FHost.CanCopy())
        return;
    // A clipboard without text pastes nothing, rather than delete the selection.
    const std::string Pasted = FHost.ClipboardText();
    if (!Pasted.empty())
        InsertReplacingSelection(Pasted);
}

void TXcEditText::HandleEditKey(uint16_t& Key, bool Repeated)
{
    const int SelLengthBefore = FSelLength;
    const bool Ctrl = HostFlag(esCtrl);
    const bool Shift = HostFlag(esShift);
    // Every key may end in a caller's handler (a change, the caret's move, the focus
    // leaving) that frees the edit.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    switch (Key) {
    case ekBack: BackspaceKey(); break;
    case ekReturn:
        if (FTabOnEnter && !Ctrl)
            FHost.FocusNextControl();
        break;
    case ekEscape: SetSelLength(0); break;
    case ekEnd: LineEnd(); break;
    case ekHome:
        if (Ctrl)
            SetCursorPos(1);
        else
            LineStart();
        break;
    case ekLeft: LeftKey(Ctrl, Shift); break;
    case ekRight: RightKey(Ctrl, Shift); break;
    case ekInsert: InsertKey(Ctrl, Shift, Repeated); break;
    case ekDelete: DeleteKey(Shift); break;
    case 'A':
    case 'C':
    case 'V':
    case 'X':
        // With Alt held too the key is AltGr's, which types a character of its own.
        if (Ctrl && !HostFlag(esAlt) && ControlLetterKey(static_cast<char>(Key)))
            Key = 0;
        break;
    default: break;
    }
    if (Alive() && FSelLength != SelLengthBefore)
        FHost.RepaintText(FCursorPos);
}

// Asks CanChange before the range is widened, so that a refused key leaves no character
// selected. Without a selection nothing lies before the caret at 1, wherever code may
// have moved SelStart.
void TXcEditText::BackspaceKey()
{
    if (!UserMayEdit() || !FHost.CanChange("") || (FSelLength == 0 && FCursorPos <= 1))
        return;
    if ((FSelLength == 0 || FHost.IsAutoCompleting()) && FCursorPos > 1) {
        FSelStart = FCursorPos - 1;
        ++FSelLength;
    }
    ReplaceSelection("");
}

void TXcEditText::LeftKey(bool Ctrl, bool Shift)
{
    if (FCursorPos > 1) {
        const TLifeFlag::TWatch Alive = FLife.Watch();
        SetCursorPos(FCursorPos - (PairAt(FCursorPos - 2) ? 2 : 1));
        if (Ctrl && Alive())
            WordLeft();
    } else if (!Shift) {
        SetSelLength(0);
    }
}

void TXcEditText::RightKey(bool Ctrl, bool Shift)
{
    if (!FText.empty() && FCursorPos <= Length()) {
        const TLifeFlag::TWatch Alive = FLife.Watch();
        SetCursorPos(FCursorPos + (PairAt(FCursorPos) ? 2 : 1));
        if (Ctrl && Alive())
            WordRight();
    } else if (!Shift) {
        SetSelLength(0);
    }
}

void TXcEditText::InsertKey(bool Ctrl, bool Shift, bool Repeated)
{
    // Shift+Insert is the paste key: where the user may not paste it does nothing, rather
    // than toggle the insert mode every edit shares.
    if (Shift) {
        if (UserMayEdit())
            FHost.PasteCommand();
    } else if (Ctrl) {
        FHost.CopyCommand();
    } else if (!HostFlag(esAlt) && !Repeated) {
        // A held key toggles once, or it would leave the mode to chance.
        FHost.SetEditState(FHost.EditState() ^ esInsert);
    }
}

void TXcEditText::DeleteKey(bool Shift)
{
    if (!UserMayEdit())
        return;
    if (Shift) {
        FHost.CutCommand();
    } else if (!FText.empty() && FHost.CanChange("")) {
        // Without a selection the character at SelStart goes; past the end there is none,
        // and an edit that changes nothing is neither recorded nor reported.
        if (FSelLength == 0 && !Holds(FSelStart))
            return;
        if (FSelLength == 0)
            FSelLength = 1;
        ReplaceSelection("");
    }
}

bool TXcEditText::ControlLetterKey(char Letter)
{
    switch (Letter) {
    case 'A': SelectAll(); return true;
    case 'C': FHost.CopyCommand(); return true;
    case 'V':
    case 'X':
        // Without input the key goes on to the control.
        if (!FAllowInput)
            return false;
        if (!FReadOnly && Letter == 'V')
            FHost.PasteCommand();
        else if (!FReadOnly)
            FHost.CutCommand();
        return true;
    default: return false;
    }
}

void TXcEditText::MouseSelectTo(int N)
{
    if (FDragText && !FDraggingText && FSelStart < N && N < FSelStart + FSelLength) {
        FDraggingText = true;
        FHost.TextDragStarted();
    }
    const int SelLengthBefore = FSelLength;
    const TLifeFlag::TWatch Alive = FLife.Watch();
    SetCursorPos(N);
    if (Alive() && FSelLength != SelLengthBefore)
        FHost.RepaintText(-1);
}

void TXcEditText::MouseExtendTo(int N)
{
    if (!FMouseSelect)
        return;
    const int Before = FCursorPos;
    const TLifeFlag::TWatch Alive = FLife.Watch();
    {
        const TRestoreWhileAlive Extending(FExtending, true, Alive);
        SetCursorPos(N);
    }
    if (Alive() && FCursorPos != Before)
        FHost.RepaintText(-1);
}

void TXcEditText::MouseTick(int N)
{
    if (FSelLength == 0) {
        MouseSelectTo(N);
        return;
    }
    const TRestoreWhileAlive Extending(FExtending, true, FLife.Watch());
    MouseSelectTo(N);
}

void TXcEditText::MouseReleased()
{
    if (!FDraggingText)
        return;
    // Held through the drop and cleared at its end, also when a handler raises; left alone
    // once one freed the edit.
    FDraggingText = false;
    const TRestoreWhileAlive Dragging(FDraggingText, true, FLife.Watch());
    FHost.TextDragEnded();
    const int N = FCursorPos;
    // A text set anew during the drag left no selection to move.
    if (FSelLength > 0 && (N < FSelStart || N > FSelStart + FSelLength)) {
        DropDraggedText();
    } else {
        FDraggingText = false;
        FSelLength = 0;
        FSelStart = FCursorPos;
        FHost.RepaintText(-1);
    }
}

void TXcEditText::MouseCancelled()
{
    if (!FDraggingText)
        return;
    FDraggingText = false;
    FHost.TextDragEnded();
}

void TXcEditText::DropDraggedText()
{
    int N = FCursorPos;
    // The moved text is exactly what the removal takes: a pair is moved whole or not at
    // all.
    if (FSelLength > 0 && PairAt(FSelStart + FSelLength - 1))
        --FSelLength;
    if (FSelLength > 0 && PairAt(FSelStart - 1)) {
        --FSelStart;
        ++FSelLength;
    }
    const std::string Moved = GetSelText();
    const int From = FSelStart;
    const int LengthBefore = Length();
    const TLifeFlag::TWatch Alive = FLife.Watch();
    ClearSelection();
    if (!Alive())
        return;
    // N moves back by what was really removed before it: nothing, when CanChange refused.
    if (From < N)
        N -= LengthBefore - Length();
    if (PairAt(N - 1))
        --N;
    SetCursorPos(N);
    if (!Alive())
        return;
    // A refused removal left the selection; the drop point holds none.
    FSelStart = FCursorPos;
    FSelLength = 0;
    InsertReplacingSelection(Moved);
    if (!Alive())
        return;
    FDraggingText = false;
    FHost.RepaintText(-1);
    SetCursorPos(N);
    if (!Alive())
        return;
    FSelStart = FCursorPos;
}
