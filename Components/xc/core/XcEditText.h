// TXcEditText: the text model of the library's own-drawn edits: one line of text (which
// may still hold carriage-return/line-feed pairs, never split by the caret or a
// deletion), the caret, the selection, the key table, the clipboard commands, text drags
// and a two-stack undo history. Positions are 1-based. Every change of the text goes
// through ReplaceSelection. The edit that shows the model answers its hooks, so the
// model works and is tested without a window.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/core/XcDynLIFOBuffer.h"
#include "Components/xc/core/XcEditKeys.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/UiTypes.h"

// What the model asks of the edit that shows it. A hook that runs the caller's handlers
// (the change, modified and caret events, the clipboard commands, moving the focus) may free
// the edit and this model with it: the model then stops where it is.
class IXcEditTextHost {
public:
    virtual bool CanChange(const std::string& S) = 0;
    // Before a replace changes anything: From..From+Length-1 is the range it takes (widened
    // over a line-end pair or the overwritten character) and S what goes in its place. The
    // answer is how much of the range from From may go, at most Length, or -1 to leave the
    // text, the selection and the history as they were. An Undo is not asked: it gives back
    // what an edit the host allowed took.
    virtual int ReplaceableLength(int From, int Length, const std::string& S) = 0;
    virtual void BeginChange() = 0;
    virtual void EndChange() = 0;
    // May change S; an emptied S inserts nothing (the deletion stands).
    virtual void BeforeInsert(int Pos, std::string& S) = 0;
    virtual void AfterDelete(int Pos, const std::string& Deleted) = 0;
    virtual void TextChangedAt(int At) = 0;
    // A whole new text was set.
    virtual void TextChanged() = 0;
    virtual void CursorPosChanged() = 0;
    // Pos is a hint; -1 means everything.
    virtual void RepaintText(int Pos) = 0;
    virtual void ModifiedChanged() = 0;
    virtual bool IsAutoCompleting() = 0;
    virtual bool CanCopy() = 0;
    // Groups repaints: RepaintText calls between them are made once at the end.
    virtual void BeginRepaintGroup() = 0;
    virtual void EndRepaintGroup() = 0;
    // The keyboard state all edits share (es... bits of the library's application).
    virtual uint8_t EditState() = 0;
    virtual void SetEditState(uint8_t State) = 0;
    // The clipboard's text, empty when it holds none. Both raise when the clipboard
    // cannot be opened (another program holds it) or written, so that a cut that could
    // not copy removes nothing.
    virtual std::string ClipboardText() = 0;
    virtual bool ClipboardHasText() = 0;
    virtual void SetClipboardText(const std::string& Text) = 0;
    // The clipboard keys run the edit's own commands, which an edit derived from it may
    // refine; they come back to CutToClipboard and its kin below.
    virtual void CutCommand() = 0;
    virtual void CopyCommand() = 0;
    virtual void PasteCommand() = 0;
    // Enter with TabOnEnter.
    virtual void FocusNextControl() = 0;
    // OEMConvert: S through the OEM character set and back, in place, as the platform
    // converts it.
    virtual void ConvertThroughOem(std::string& S) = 0;
    // A drag of selected text starts or ends (the screen cursor shows it).
    virtual void TextDragStarted() = 0;
    virtual void TextDragEnded() = 0;

protected:
    ~IXcEditTextHost() = default;
};

// One edit as the undo history keeps it: the range after it was widened over line-end
// pairs or the overwritten character, what that range held, and what was inserted (after
// BeforeInsert and MaxLength had their say). Taken before the widening, as the selection
// alone, the record could not give back an overwritten character or the second half of a
// pair, and would undo a dropped insertion by deleting text that was never inserted.
struct TXcUndoRecord {
    std::string NewText;
    std::string OldText;
    int32_t SelStart = 1;
    int32_t SelLength = 0;
    int32_t InsertedLength = 0;
    int32_t CursorPos = 1;
    // The selection the user had before the edit, restored by Undo.
    int32_t SelectedStart = 1;
    int32_t SelectedLength = 0;
};

class TXcEditText {
public:
    explicit TXcEditText(IXcEditTextHost& Host);
    ~TXcEditText();
    TXcEditText(const TXcEditText&) = delete;
    TXcEditText& operator=(const TXcEditText&) = delete;

    const std::string& Text() const { return FText; }
    int Length() const { return static_cast<int>(FText.size()); }
    // A new whole text: cut to MaxLength, caret at 1, no selection, an empty undo
    // history; Modified is not touched. Nothing when Value is the text.
    void SetText(const std::string& Value);
    // As SetText, keeping the undo history: an edit showing its own text in another form.
    void ReformatText(const std::string& Value);

    int CursorPos() const { return FCursorPos; }
    int OldCursorPos() const { return FOldCursorPos; }
    // Clamped to the text; with Shift held (or while the mouse extends) the selection
    // follows the caret.
    void SetCursorPos(int Value);
    int SelStart() const { return FSelStart; }
    // Clamped to 1..Length + 1, the selection's length then to what the text holds from
    // there; without a repaint.
    void SetSelStart(int Value);
    int SelLength() const { return FSelLength; }
    // Brings SelStart inside the text first, then clamps to what the text holds from
    // there; 0 also moves SelStart to the caret; a change repaints.
    void SetSelLength(int Value);
    std::string GetSelText() const;
    // Copies min(SelLength, Size - 1) characters and a zero into Buffer; answers the
    // number of characters copied.
    int GetSelTextBuf(char* Buffer, int Size) const;

    int MaxLength() const { return FMaxLength; }
    // 0: unlimited. A negative limit (EM_LIMITTEXT's unsigned count past the integer
    // range) is no limit either, rather than one that no text fits.
    void SetMaxLength(int Value);
    bool IsDelimiter(char C) const { return FWordDelimiters.test(static_cast<uint8_t>(C)); }
    std::bitset<256>& WordDelimiters() { return FWordDelimiters; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
    bool Modified() const { return FModified; }
    // A change tells the host.
    void SetModified(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool AllowInput() const { return FAllowInput; }
    void SetAllowInput(bool Value) { FAllowInput = Value; }
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { FOEMConvert = Value; }
    bool MouseSelect() const { return FMouseSelect; }
    void SetMouseSelect(bool Value) { FMouseSelect = Value; }
    bool DragText() const { return FDragText; }
    void SetDragText(bool Value) { FDragText = Value; }
    bool DraggingText() const { return FDraggingText; }
    // SelectAll moves the caret to the line end first.
    bool SelectAllToLineEnd() const { return FSelectAllToLineEnd; }
    void SetSelectAllToLineEnd(bool Value) { FSelectAllToLineEnd = Value; }

    // The one editing primitive: deletes the selection (widened over a line-end pair;
    // without a selection in overwrite mode, the character at the caret) and inserts S
    // unless that would pass MaxLength. Records the edit; ends without a selection.
    void ReplaceSelection(const std::string& S);
    // As ReplaceSelection, but never overwrites: pastes, drags and inserted messages. A
    // paste in overwrite mode replacing one character whatever its length would remove
    // a character it does not replace; EM_REPLACESEL callers expect an insertion, as
    // the platform's edit gives them.
    void InsertReplacingSelection(const std::string& S);
    // Typed text, after the host's key-press processing; characters below 32 are ignored.
    void TypeChar(char C);

    // Whether the edit that ends (or ended last) inserted text; an Undo never counts, so
    // that auto-complete follows only what was typed or pasted.
    bool InsertedText() const { return FInsertedText; }

    // Only while a record exists, also on a fresh edit and after ClearUndo: an Undo
    // offered (menu item, EM_CANUNDO) with nothing to revert would do nothing.
    bool CanUndo() const { return !FUndoBuffer->IsEmpty(); }
    bool CanRedo() const { return !FRedoBuffer->IsEmpty(); }
    int UndoCount() const { return FUndoBuffer->ItemCount(); }
    // While set, an edit keeps the redo history, as a redo replaying one of its records
    // needs; the library itself never sets it.
    bool Redoing() const { return FRedoing; }
    void SetRedoing(bool Value) { FRedoing = Value; }
    int RedoCount() const { return FRedoBuffer->ItemCount(); }
    // Reverts the newest record and restores the selection it had; the reverse edit goes
    // to the redo history. Nothing while the text cannot change: popping the record then
    // would lose it.
    void Undo();
    void ClearUndo();
    void EmptyUndoBuffer() { FUndoBuffer->Clear(); }
    // Forgets the newest record, for an edit that was rolled back.
    void DropLastRecord();

    void LineStart();
    void LineEnd();
    void WordLeft();
    void WordRight();
    // The word at the caret; the caret stays.
    void SelectWord();
    void SelectAll();
    void Clear();
    // Removes only what is selected: in overwrite mode too, nothing without a selection.
    void ClearSelection() { InsertReplacingSelection(""); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // The editing commands a user or a program gives (keys, menu, WM_CUT, WM_PASTE,
    // WM_CLEAR) are refused whole while AllowInput is off or the text is read-only: one
    // rule for every path, and a cut that may not remove does not act as a copy.
    bool UserMayEdit() const { return FAllowInput && !FReadOnly; }

    // The key table; the host has brought the shared Shift, Ctrl and Alt flags in line.
    // A key the table consumed is set to 0. Repeated: the key is held and this is one of
    // its repeats.
    void HandleEditKey(uint16_t& Key, bool Repeated = false);

    // The mouse: a press or a timer tick at text position N (a drag of the selected text
    // starts inside the selection), a move while the left button is held, the release.
    void MouseSelectTo(int N);
    void MouseExtendTo(int N);
    void MouseTick(int N);
    void MouseReleased();
    // The press ended without its release (capture lost, mode cancelled, focus moved): a
    // text drag ends where it is, moving nothing.
    void MouseCancelled();

private:
    // The keys of HandleEditKey that take more than one call.
    void BackspaceKey();
    void LeftKey(bool Ctrl, bool Shift);
    void RightKey(bool Ctrl, bool Shift);
    void InsertKey(bool Ctrl, bool Shift, bool Repeated);
    void DeleteKey(bool Shift);
    // Ctrl+A, C, V and X; true when the key was used up.
    bool ControlLetterKey(char Letter);
    // How Replace takes the range it deletes: typed text may overwrite the character at
    // the caret; inserted text (pastes, messages, drags) never does; an Undo takes exactly
    // the range it recorded, since widening it over a pair that the edit itself made would
    // delete a character that was there before.
    enum class TRange : uint8_t { Typed, Inserted, Recorded };
    void Replace(std::string S, TRange Range);
    void WidenRange(TRange Range);
    // A line-end pair: a carriage return at Pos with a line feed after it. A lone carriage
    // return or line feed is an ordinary character.
    bool PairAt(int Pos) const;
    void Record(std::unique_ptr<TXcUndoRecord> R);
    void UpdateSelection();
    // Keeps the selection inside the text, so that painting and copying never reach past it.
    void ClampSelection();
    bool InsertMode();
    bool HostFlag(uint8_t Flag) { return (FHost.EditState() & Flag) != 0; }
    int WordStartBefore(int From) const;
    void DropDraggedText();
    char At(int Pos) const { return FText[static_cast<size_t>(Pos - 1)]; }
    bool Holds(int Pos) const { return Pos >= 1 && Pos <= Length(); }

    IXcEditTextHost& FHost;
    // Ends with the model; watched across every hook that may free the edit showing it.
    TLifeFlag FLife;
    std::string FText;
    int FCursorPos = 1;
    int FOldCursorPos = 1;
    int FSelStart = 1;
    int FSelLength = 0;
    int FMaxLength = 0;
    std::bitset<256> FWordDelimiters;
    TEditCharCase FCharCase = ecNormal;
    bool FModified = false;
    bool FReadOnly = false;
    bool FAllowInput = true;
    bool FTabOnEnter = false;
    bool FOEMConvert = false;
    bool FMouseSelect = true;
    bool FDragText = true;
    bool FDraggingText = false;
    bool FExtending = false;
    bool FTyping = false;
    bool FUndoing = false;
    bool FRedoing = false;
    bool FInsertedText = false;
    bool FSelectAllToLineEnd = false;
    std::unique_ptr<TXcDynLIFOBuffer, TObjectDeleter> FUndoBuffer;
    std::unique_ptr<TXcDynLIFOBuffer, TObjectDeleter> FRedoBuffer;
};
