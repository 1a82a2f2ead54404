// TXcBaseEdit: the library's own-drawn single-line edit, a bevelled panel that keeps its
// text in a TXcEditText instead of a platform edit control: the rectangles its text lives
// in, background and frame painting through an off-screen buffer, its own caret, focus
// and mouse handling, a built-in context menu, the standard edit messages answered from
// the text model, and an optional label kept beside it. Painting the text, placing the
// caret and mapping points to positions are left to the classes derived from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/xc/XcAttachedLabel.h"
#include "Components/xc/XcCaret.h"
#include "Components/xc/XcCustomPanel.h"
#include "Components/xc/core/XcEditText.h"

class TBitmap;
class TClipboard;
class TStream;
class TXc3DCaption;
class TXcTimer;

using TXcTextChangeEvent = std::function<void(TObject* Sender, int At)>;

// Bits of EditOptions.
constexpr uint8_t eoNoVerticalMargin = 0x01;
constexpr uint8_t eoNoContextMenu = 0x02;

class TXcBaseEdit : public TXcCustomBevelPanel, public IXcEditState, private IXcEditTextHost {
    TARN_CLASS(TXcBaseEdit, TXcCustomBevelPanel)
public:
    explicit TXcBaseEdit(TComponent* AOwner);
    ~TXcBaseEdit() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetName(const std::string& Value) override;
    void EndUpdate(bool Repaint) override;
    bool ThemeSupported() override { return true; }
    bool CanUseThemeParentBackground() override { return false; }

    // The text model; every change of the text goes through it.
    TXcEditText& Edit() { return *FEditText; }
    const TXcEditText& Edit() const { return *FEditText; }
    std::string GetText();
    const std::string& Text() const { return FEditText->Text(); }
    void SetText(const std::string& Value) { FEditText->SetText(Value); }
    int CursorPos() const { return FEditText->CursorPos(); }
    void SetCursorPos(int Value) { FEditText->SetCursorPos(Value); }
    int SelStart() const { return FEditText->SelStart(); }
    void SetSelStart(int Value) { FEditText->SetSelStart(Value); }
    int SelLength() const { return FEditText->SelLength(); }
    void SetSelLength(int Value) { FEditText->SetSelLength(Value); }
    int MaxLength() const { return FEditText->MaxLength(); }
    void SetMaxLength(int Value) { FEditText->SetMaxLength(Value); }
    bool Modified() const { return FEditText->Modified(); }
    void SetModified(bool Value) { FEditText->SetModified(Value); }
    bool ReadOnly() const { return FEditText->ReadOnly(); }
    // A themed edit repaints its frame.
    void SetReadOnly(bool Value);
    void ReplaceSelection(const std::string& S) { FEditText->ReplaceSelection(S); }
    void SelectAll() { FEditText->SelectAll(); }
    void Undo() { FEditText->Undo(); }
    virtual void Clear() { FEditText->Clear(); }
    virtual void CutToClipboard();
    virtual void CopyToClipboard() { FEditText->CopyToClipboard(); }
    virtual void PasteFromClipboard();

    uint8_t EditOptions() const { return FEditOptions; }
    void SetEditOptions(uint8_t Value) { FEditOptions = Value; }
    bool UseGlobalTimer() const { return FUseGlobalTimer; }
    void SetUseGlobalTimer(bool Value) { FUseGlobalTimer = Value; }

    TAlignment Alignment() const { return FAlignment; }
    // Resets the horizontal scroll.
    void SetAlignment(TAlignment Value);
    TXc3DCaption* Font3D() const { return FFont3D.get(); }
    TColor HighlightText() const { return FHighlightText; }
    void SetHighlightText(TColor Value) { FHighlightText = Value; }
    TColor HighlightBack() const { return FHighlightBack; }
    void SetHighlightBack(TColor Value) { FHighlightBack = Value; }
    bool HideSelection() const { return FHideSelection; }
    // An edit without the focus shows its selection exactly when it does not hide it.
    void SetHideSelection(bool Value);
    // The whole text is selected when the focus arrives other than by a left click.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool FocusOnMouseAbove() const { return FFocusOnMouseAbove; }
    void SetFocusOnMouseAbove(bool Value) { FFocusOnMouseAbove = Value; }
    bool SelectionHidden() const { return FSelectionHidden; }
    TXcCaret* Caret() const { return FCaret.get(); }
    // Copies through the caret's Assign.
    void SetCaret(TXcCaret* Value) { FCaret->Assign(Value); }

    const TRect& ClientArea() const { return FClientArea; }
    const TRect& InnerRect() const { return FInnerRect; }
    const TRect& TextRect() const { return FTextRect; }
    int VerticalMargin() const { return FVerticalMargin; }
    int ScrollOffset() const { return FScrollOffset; }
    TBitmap* PaintBuffer() const { return FPaintBuffer.get(); }
    bool BufferedPaint() const { return FBufferedPaint; }
    void SetBufferedPaint(bool Value) { FBufferedPaint = Value; }
    bool FreeBufferOnExit() const { return FFreeBufferOnExit; }
    void SetFreeBufferOnExit(bool Value) { FFreeBufferOnExit = Value; }

    // The label kept beside the edit; no class of this system attaches one.
    TXcAttachedLabel& AttachedLabel() { return FAttachedLabel; }

    // IXcEditState.
    bool GetModifiedState() override { return Modified(); }
    bool GetReadOnlyState() override { return ReadOnly(); }
    bool GetErrorState() override { return false; }

    // The text height of S in the face font, with the 3D caption's shadow.
    virtual int GetTextHeight(const std::string& S);
    int GetTextWidth(const std::string& S);

    TNotifyEvent OnChange;
    TNotifyEvent OnModified;
    TXcTextChangeEvent OnTextChangedAt;
    // The caret moved: told in the middle of the edit's own work (a selection, a step, the
    // check as the focus leaves), which goes on after it; its handler must not free the edit.
    TNotifyEvent OnCursorPosChanged;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void ThemeChanged() override;
    bool IsReadOnlyState() override { return ReadOnly(); }
    void DrawFocusFrame() override;
    void DrawFlatFrame() override;

    virtual void UpdateRects();
    virtual void UpdatePaintBuffer();
    virtual uint16_t LineFromY(int Y) = 0;
    virtual uint16_t CharFromX(int X) = 0;
    virtual void AlignmentChanged() {}
    virtual void UpdateCaret() = 0;
    virtual void Change() { Fire(OnChange, this); }
    virtual void AfterGetText() = 0;
    // The 1-based text position under a client point.
    virtual int PosFromPoint(TPoint Point) = 0;
    virtual void PaintTextBackground(const TRect& R);
    virtual bool RepaintOnExit() { return IsThemed() && Flat(); }
    virtual bool RepaintOnEnter() { return false; }
    virtual void RectsUpdated() {}
    virtual void AdjustInnerRect() {}
    virtual void AdjustClientArea();
    // The key table after OnKeyDown.
    virtual void HandleEditKey(uint16_t& Key, TShiftState Shift);
    // A typed character after OnKeyPress.
    virtual void TypeChar(char C);

    // The text model's hooks, for derived edits to refine.
    bool CanChange(const std::string&) override { return !ReadOnly(); }
    int ReplaceableLength(int, int Length, const std::string&) override { return Length; }
    void BeginChange() override {}
    void EndChange() override {}
    void BeforeInsert(int, std::string&) override {}
    void AfterDelete(int, const std::string&) override {}
    void TextChangedAt(int At) override;
    void TextChanged() override = 0;
    void CursorPosChanged() override;
    void RepaintText(int Pos) override = 0;
    bool IsAutoCompleting() override { return false; }
    bool CanCopy() override { return true; }

    void SetCaretPosition(int X, int Y);
    void UpdateCaretHeight();
    void SetScrollOffset(int Value) { FScrollOffset = Value; }
    // The canvas text is drawn on: the paint buffer's while there is one.
    TCanvas* TextCanvas();
    // Fills the rectangles as UpdateRects does, without its updating check.
    void ComputeRects();
    // For AdjustInnerRect: what the side buttons leave of the client area.
    void SetInnerRect(const TRect& R) { FInnerRect = R; }

private:
    void ModifiedChanged() override;
    void BeginRepaintGroup() override { BeginUpdate(); }
    void EndRepaintGroup() override { EndUpdate(true); }
    uint8_t EditState() override;
    void SetEditState(uint8_t State) override;
    std::string ClipboardText() override;
    bool ClipboardHasText() override;
    void SetClipboardText(const std::string& Text) override;
    void CutCommand() override { CutToClipboard(); }
    void CopyCommand() override { CopyToClipboard(); }
    void PasteCommand() override { PasteFromClipboard(); }
    void FocusNextControl() override;
    void ConvertThroughOem(std::string& S) override;
    void TextDragStarted() override;
    void TextDragEnded() override;

    void SyncShiftState(TShiftState Shift);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMChar(TWMKey Message);
    void WMLButtonDown(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void WMLButtonUp(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void WMRButtonUp(TMessage& Message);
    void WMGetText(TWMGetText Message);
    void WMSetText(TWMSetText Message);
    void EMSetSel(TEMSetSel Message);
    void EMGetSel(TEMGetSel Message);
    void EMReplaceSel(TEMReplaceSel Message);
    void EMGetLine(TEMGetLine Message);
    void EMGetRect(TEMGetRect Message);
    void EMPosFromChar(TEMPosFromChar Message);
    void EMCharFromPos(TEMCharFromPos Message);
    void WMSize(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    // WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR; only copying is allowed where the user may
    // not edit (TXcEditText::UserMayEdit says why, also for WM_CUT and WM_CLEAR).
    void ClipboardMessage(uint32_t Msg);
    // CM_VISIBLECHANGED, CM_BIDIMODECHANGED and CM_ENABLEDCHANGED reach the attached label.
    void CMStateChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void ShowContextMenu(TPoint ClientPoint);
    void SelectionTimerTick();
    void StopSelectionTimer();
    // A left press that ends without its release (the capture went elsewhere, the mode
    // was cancelled, the focus moved, the other button was used): the timer stops and a
    // text drag ends where it is, its cursor restored, moving nothing.
    void EndPress();
    // The text that messages hand to any caller, in this process or another: an edit
    // whose text may not be copied (a password) answers as many of its password
    // characters instead; its owner reads Text().
    std::string MessageText();
    TClipboard& Clipboard();
    TPoint LastMousePoint() const;

    std::unique_ptr<TXcEditText> FEditText;
    std::unique_ptr<TXcCaret, TObjectDeleter> FCaret;
    std::unique_ptr<TXc3DCaption, TObjectDeleter> FFont3D;
    std::unique_ptr<TBitmap, TObjectDeleter> FPaintBuffer;
    std::unique_ptr<TXcTimer, TObjectDeleter> FSelectionTimer;
    std::unique_ptr<TClipboard, TObjectDeleter> FClipboard;
    TAlignment FAlignment = taLeftJustify;
    TColor FHighlightText = clHighlightText;
    TColor FHighlightBack = clHighlight;
    bool FHideSelection = true;
    bool FAutoSelect = false;
    bool FFocusOnMouseAbove = false;
    bool FSelectionHidden = true;
    bool FBufferedPaint = true;
    bool FFreeBufferOnExit = true;
    bool FUseGlobalTimer = false;
    bool FMouseDown = false;
    // The WM_KEYDOWN being handled is a repeat of a held key.
    bool FKeyRepeated = false;
    uint8_t FEditOptions = 0;
    TRect FClientArea{};
    TRect FInnerRect{-1, -1, -1, -1};
    TRect FTextRect{};
    int FVerticalMargin = 1;
    int FScrollOffset = 0;
    LPARAM FLastMousePoint = 0;
    TCursor FSavedCursor = crDefault;
    TXcAttachedLabel FAttachedLabel{this};
};
