#include "Components/xc/XcBaseEdit.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcDrawing.h"
#include "platform/Clipboard.h"
#include "platform/Themes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"

// The text model names the platform's key numbers without the platform's headers.
static_assert(ekBack == VK_BACK && ekReturn == VK_RETURN && ekEscape == VK_ESCAPE && ekEnd == VK_END &&
              ekHome == VK_HOME && ekLeft == VK_LEFT && ekRight == VK_RIGHT && ekInsert == VK_INSERT &&
              ekDelete == VK_DELETE);

namespace {

constexpr uint16_t EditSelectionTimerInterval = 200;

// The toolkit's clipboard, open for one scope and closed also when a step inside fails.
// Opening raises EOSError "Cannot open clipboard" while another program holds it.
using TOpenedClipboard = std::unique_ptr<TClipboard, decltype([](TClipboard* Board) { Board->Close(); })>;

TOpenedClipboard OpenEditClipboard(TClipboard& Board)
{
    Board.Open();
    return TOpenedClipboard(&Board);
}

std::string ReadEditClipboard(TClipboard& Board)
{
    if (!Board.HasFormat(CF_TEXT))
        return {};
    const TOpenedClipboard Opened = OpenEditClipboard(Board);
    HANDLE Data = GetClipboardData(CF_TEXT);
    const auto* Text = Data ? static_cast<const char*>(GlobalLock(Data)) : nullptr;
    if (!Text)
        return {};
    // Another program's text may lack its terminating zero.
    std::string Result(Text, strnlen(Text, GlobalSize(Data)));
    GlobalUnlock(Data);
    return Result;
}

// The text is made ready before the clipboard is emptied, so that a failure there leaves
// the clipboard as it was.
void WriteEditClipboard(TClipboard& Board, const std::string& Text)
{
    const TOpenedClipboard Opened = OpenEditClipboard(Board);
    HGLOBAL Data = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
    auto* Target = Data ? static_cast<char*>(GlobalLock(Data)) : nullptr;
    if (!Target) {
        const DWORD Error = GetLastError();
        if (Data)
            GlobalFree(Data);
        throw EOSError("Cannot put the text on the clipboard", Error);
    }
    std::memcpy(Target, Text.c_str(), Text.size() + 1);
    GlobalUnlock(Data);
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, Data)) {
        const DWORD Error = GetLastError();
        GlobalFree(Data);
        throw EOSError("Cannot put the text on the clipboard", Error);
    }
}

// The edit messages of multi-line and scrolling edits, which a one-line edit drawn by
// itself answers with 0.
bool IsUnansweredEditMessage(uint32_t Msg)
{
    switch (Msg) {
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
    case EM_GETHANDLE:
    case EM_GETTHUMB:
    case EM_GETWORDBREAKPROC:
    case EM_GETMARGINS:
    case EM_GETPASSWORDCHAR:
    case EM_SETPASSWORDCHAR:
    case EM_SCROLL:
    case EM_LINESCROLL:
    case EM_SCROLLCARET:
    case EM_SETHANDLE:
    case EM_SETMARGINS:
    case EM_SETTABSTOPS:
    case EM_SETWORDBREAKPROC:
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_FMTLINES: return true;
    default: return false;
    }
}

}  // namespace

TXcBaseEdit::TXcBaseEdit(TComponent* AOwner)
    : TXcCustomBevelPanel(AOwner), FEditText(std::make_unique<TXcEditText>(static_cast<IXcEditTextHost&>(*this))), FCaret(New<TXcCaret>(this)),
      FFont3D(New<TXc3DCaption>())
{
    ExcludeControlStyle(csAcceptsControls);
    ExcludeControlStyle(csSetCaption);
    SetBounds(Left(), Top(), Width(), 21);
    FFont3D->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    Bevel()->SetMode(bmWindows);
    SetCursor(crIBeam);
    SetColor(clWindow);
    SetTabStop(true);
}

TXcBaseEdit::~TXcBaseEdit()
{
    FPaintBuffer.reset();
    EndPress();
    StopSelectionTimer();
    FEditText.reset();
    FCaret.reset();
    FFont3D->OnChange = nullptr;
}

int32_t TXcBaseEdit::QueryInterface(const TGUID& IID, void** Obj)
{
    if (QueryInterfaces<IXcEditState>(this, IID, Obj) == S_OK)
        return S_OK;
    return TXcCustomBevelPanel::QueryInterface(IID, Obj);
}

std::string TXcBaseEdit::GetText()
{
    std::string Result = Text();
    AfterGetText();
    return Result;
}

void TXcBaseEdit::SetReadOnly(bool Value)
{
    FEditText->SetReadOnly(Value);
    if (IsThemed())
        Invalidate();
}

void TXcBaseEdit::CutToClipboard()
{
    FEditText->CutToClipboard();
}

void TXcBaseEdit::PasteFromClipboard()
{
    FEditText->PasteFromClipboard();
}

void TXcBaseEdit::SetHideSelection(bool Value)
{
    FHideSelection = Value;
    if (Focused() || FSelectionHidden == Value)
        return;
    FSelectionHidden = Value;
    if (SelLength() > 0)
        RepaintText(-1);
}

void TXcBaseEdit::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    FScrollOffset = 0;
    AlignmentChanged();
    RepaintText(-1);
    UpdateCaret();
}

// ---- the text model's hooks ----

void TXcBaseEdit::TextChangedAt(int At)
{
    if (IsUpdating())
        return;
    RepaintText(CursorPos());
    if (HasState(this, csLoading))
        return;
    // The handler may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnTextChangedAt, this, At);
    if (Alive())
        Change();
}

void TXcBaseEdit::CursorPosChanged()
{
    UpdateCaret();
    Fire(OnCursorPosChanged, this);
}

void TXcBaseEdit::ModifiedChanged()
{
    Fire(OnModified, this);
}

uint8_t TXcBaseEdit::EditState()
{
    return xc::LibraryApplication ? xc::LibraryApplication->SharedEditState() : esInsert;
}

void TXcBaseEdit::SetEditState(uint8_t State)
{
    if (xc::LibraryApplication)
        xc::LibraryApplication->SetSharedEditState(State);
}

// The toolkit's clipboard opens with a window of its own, so an edit whose window is not
// made yet uses the clipboard as well as a shown one.
TClipboard& TXcBaseEdit::Clipboard()
{
    if (!FClipboard)
        FClipboard.reset(New<TClipboard>());
    return *FClipboard;
}

std::string TXcBaseEdit::ClipboardText()
{
    return ReadEditClipboard(Clipboard());
}

bool TXcBaseEdit::ClipboardHasText()
{
    return Clipboard().HasFormat(CF_TEXT);
}

void TXcBaseEdit::SetClipboardText(const std::string& Text)
{
    WriteEditClipboard(Clipboard(), Text);
}

void TXcBaseEdit::FocusNextControl()
{
    if (HandleAllocated())
        SendMessageA(GetAncestor(Handle(), GA_ROOT), WM_NEXTDLGCTL, 0, 0);
}

void TXcBaseEdit::ConvertThroughOem(std::string& S)
{
    CharToOemBuffA(S.data(), S.data(), static_cast<DWORD>(S.size()));
    OemToCharBuffA(S.data(), S.data(), static_cast<DWORD>(S.size()));
}

void TXcBaseEdit::TextDragStarted()
{
    FSavedCursor = Screen->Cursor();
    Screen->SetCursor(crDrag);
}

void TXcBaseEdit::TextDragEnded()
{
    Screen->SetCursor(FSavedCursor);
}

// ---- geometry ----

void TXcBaseEdit::UpdateRects()
{
    if (IsUpdating() || LoadingOrDestroying())
        return;
    ComputeRects();
}

void TXcBaseEdit::ComputeRects()
{
    FClientArea = ClientRect();
    AdjustClientArea();
    FInnerRect = FClientArea;
    AdjustInnerRect();
    FVerticalMargin = (FEditOptions & eoNoVerticalMargin) ? 0 : 1;
    FTextRect = FInnerRect;
    InflateRect(FTextRect, -1, -FVerticalMargin);
    RectsUpdated();
}

void TXcBaseEdit::UpdatePaintBuffer()
{
    if (FBufferedPaint) {
        if (!FPaintBuffer)
            FPaintBuffer.reset(New<TBitmap>());
        FPaintBuffer->SetSize(Width(), Height());
        PaintTextBackground(ClientRect());
    }
    // Also without a buffer: a focused edit that is resized takes its rectangles from here.
    ComputeRects();
}

void TXcBaseEdit::AdjustClientArea()
{
    if (!IsThemed() || GetFaceBevel()->Mode() != bmWindows) {
        FClientArea = GetFaceBevel()->ClientRectOf(FClientArea);
        return;
    }
    if (!ThemeHandle())
        OpenThemes();
    int State = 1;
    if (!Enabled())
        State = 4;
    else if (ReadOnly())
        State = 6;
    else if (MouseInside())
        State = 2;
    else if (Focused())
        State = 5;
    FClientArea = ThemeService().ThemeBackgroundContentRect(ThemeHandle(), Canvas()->Handle(), 1, State, FClientArea);
}

TCanvas* TXcBaseEdit::TextCanvas()
{
    return FBufferedPaint && FPaintBuffer ? FPaintBuffer->Canvas() : Canvas();
}

void TXcBaseEdit::PaintTextBackground(const TRect& R)
{
    TCanvas* C = TextCanvas();
    if (ShowsParentBackground() && DrawBackgroundPart(C, R, 0, TPoint{0, 0}))
        return;
    if (IsThemed()) {
        HDC DC = C->Handle();
        const int Saved = SaveDC(DC);
        IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
        DrawThemedFrame(C, ClientRect());
        RestoreDC(DC, Saved);
        return;
    }
    C->Brush()->SetColor(GetFaceColor());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
}

int TXcBaseEdit::GetTextHeight(const std::string& S)
{
    int Height;
    if (IsUpdating()) {
        Height = GetFontTextHeight(GetFaceFont());
    } else {
        Canvas()->Font()->Assign(GetFaceFont());
        Height = Canvas()->TextHeight(S);
    }
    switch (FFont3D->Style()) {
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdShadow: Height += FFont3D->ShadowDepth(); break;
    default: break;
    }
    return Height;
}

int TXcBaseEdit::GetTextWidth(const std::string& S)
{
    if (S.empty())
        return 0;
    TRect R = FTextRect;
    MeasureCaptionText(S, FFont3D.get(), R, GetFaceFont(), false, false, 0, DT_SINGLELINE | DT_NOPREFIX);
    return R.Right - R.Left;
}

void TXcBaseEdit::SetCaretPosition(int X, int Y)
{
    if (FCaret->Style() == csUnder)
        Y += Canvas()->TextHeight("Qp") - 3;
    else if (FCaret->Style() == csUnderBlock)
        Y += Canvas()->TextHeight("Qp") - FCaret->Height() - 2;
    SetCaretPos(X, Y);
}

void TXcBaseEdit::UpdateCaretHeight()
{
    FCaret->SetLineHeight(static_cast<uint16_t>(GetTextHeight("Qp")));
    // The thread has one caret, the focused window's: making one for an edit without the
    // focus would take it from the edit that has it.
    if (!Focused())
        return;
    FCaret->CreateShape();
    // The new caret starts hidden.
    if (FCaret->Shown())
        FCaret->Show();
}

// ---- painting ----

void TXcBaseEdit::Paint()
{
    if (IsUpdating() || LoadingOrDestroying())
        return;
    PaintBackground();
    const bool Designing = HasState(this, csDesigning);
    if (!Focused() && Flat() && !Designing && !IsThemed()) {
        DrawFlatFrame();
    } else if (IsThemed() && GetFaceBevel()->Mode() == bmWindows) {
        DrawThemedFrame(Canvas(), ClientRect());
    } else {
        TRect Inner;
        GetFaceBevel()->PaintBevel(Canvas(), ClientRect(), Inner, Transparent());
    }
    UpdateCaret();
}

void TXcBaseEdit::DrawFocusFrame()
{
    if (!IsThemed() || GetFaceBevel()->Mode() != bmWindows) {
        TXcCustomBevelPanel::DrawFocusFrame();
        return;
    }
    if (Transparent())
        Invalidate();
    else if (Flat())
        RepaintText(-1);
}

void TXcBaseEdit::DrawFlatFrame()
{
    if (!IsThemed()) {
        TXcCustomBevelPanel::DrawFlatFrame();
        return;
    }
    if (Transparent())
        Invalidate();
    else if (Flat())
        RepaintText(-1);
}

void TXcBaseEdit::EndUpdate(bool Repaint)
{
    TXcCustomBevelPanel::EndUpdate(Repaint);
    if (Repaint && !IsUpdating())
        RepaintText(-1);
}

void TXcBaseEdit::ThemeChanged()
{
    TXcCustomBevelPanel::ThemeChanged();
    if (HandleAllocated())
        RecreateWnd();
}

// ---- keys and focus ----

// Alt is taken from the keyboard as well: a WM_KEYDOWN never carries it in its key data,
// and AltGr (Ctrl and Alt) comes as one, whose letters must type rather than act as Ctrl
// shortcuts.
void TXcBaseEdit::SyncShiftState(TShiftState Shift)
{
    uint8_t State = EditState() & ~(esShift | esCtrl | esAlt);
    if (Shift.Contains(ssShift))
        State |= esShift;
    if (Shift.Contains(ssCtrl))
        State |= esCtrl;
    if (Shift.Contains(ssAlt) || GetKeyState(VK_MENU) < 0)
        State |= esAlt;
    SetEditState(State);
}

void TXcBaseEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TXcCustomBevelPanel::KeyDown(Key, Shift);
    SyncShiftState(Shift);
    if (Enabled())
        HandleEditKey(Key, Shift);
}

void TXcBaseEdit::KeyUp(uint16_t& Key, TShiftState Shift)
{
    TXcCustomBevelPanel::KeyUp(Key, Shift);
    SyncShiftState(Shift);
}

void TXcBaseEdit::HandleEditKey(uint16_t& Key, TShiftState)
{
    const bool Backspace = Key == VK_BACK;
    // The change's handlers may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FEditText->HandleEditKey(Key, FKeyRepeated);
    if (Alive() && Backspace && Text().empty())
        FScrollOffset = 0;
}

void TXcBaseEdit::TypeChar(char C)
{
    FEditText->TypeChar(C);
}

void TXcBaseEdit::WMChar(TWMKey Message)
{
    if (!FEditText->AllowInput())
        return;
    if (DoKeyPress(Message))
        return;
    TypeChar(static_cast<char>(Message.CharCode()));
}

void TXcBaseEdit::WMSetFocus(TMessage& Message)
{
    TXcCustomBevelPanel::Dispatch(Message);
    UpdatePaintBuffer();
    if (FCaret->Style() == csDefault) {
        Canvas()->Font()->Assign(GetFaceFont());
        FCaret->SetLineHeight(static_cast<uint16_t>(GetTextHeight("Qp")));
    }
    FCaret->CreateShape();
    FCaret->Show();
    if (RepaintOnEnter())
        RepaintText(-1);
    if (Flat()) {
        DrawFocusFrame();
        if (IsThemed())
            RepaintText(-1);
    }
    FSelectionHidden = false;
    if (FHideSelection || FAutoSelect) {
        // Selecting moves the caret, whose change event may free the edit.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (FAutoSelect && !FMouseDown)
            SelectAll();
        if (!Alive())
            return;
        if (SelLength() > 0)
            RepaintText(-1);
    }
    UpdateCaret();
}

void TXcBaseEdit::WMKillFocus(TMessage& Message)
{
    EndPress();
    // Hidden also without a selection now, so that one made in code later stays unseen.
    if (FHideSelection) {
        FSelectionHidden = true;
        if (SelLength() > 0)
            RepaintText(-1);
    }
    TXcCustomBevelPanel::Dispatch(Message);
    if (RepaintOnExit())
        RepaintText(-1);
    FCaret->DestroyShape();
    if (FFreeBufferOnExit)
        FPaintBuffer.reset();
}

// ---- mouse ----

TPoint TXcBaseEdit::LastMousePoint() const
{
    return LParamToPoint(FLastMousePoint);
}

void TXcBaseEdit::WMLButtonDown(TMessage& Message)
{
    if (Enabled()) {
        SyncShiftState(KeyboardStateToShiftState());
        FMouseDown = true;
        // The press's own point, not only the last move's: a press without a move before
        // it (a touch, a message) places the caret where it was made.
        FLastMousePoint = TWMMouse{Message}.PackedPos();
        if (!Focused() && CanFocus()) {
            // The focus change runs the caller's code, which may free the edit.
            const TLifeFlag::TWatch Alive = LifeWatch();
            SetFocus();
            if (!Alive())
                return;
        }
        FEditText->MouseSelectTo(PosFromPoint(LastMousePoint()));
        if (!FSelectionTimer)
            FSelectionTimer.reset(
                New<TXcTimer>(EditSelectionTimerInterval, [this](TObject*) { SelectionTimerTick(); }, true, FUseGlobalTimer));
    }
    TXcCustomBevelPanel::Dispatch(Message);
}

void TXcBaseEdit::SelectionTimerTick()
{
    FEditText->MouseTick(PosFromPoint(LastMousePoint()));
}

void TXcBaseEdit::StopSelectionTimer()
{
    FSelectionTimer.reset();
}

void TXcBaseEdit::EndPress()
{
    if (!FMouseDown)
        return;
    StopSelectionTimer();
    FMouseDown = false;
    FEditText->MouseCancelled();
}

void TXcBaseEdit::WMMouseMove(TMessage& Message)
{
    if (Enabled()) {
        const TWMMouse Mouse{Message};
        FLastMousePoint = Mouse.PackedPos();
        if (Mouse.Keys() == MK_LBUTTON)
            FEditText->MouseExtendTo(PosFromPoint(LastMousePoint()));
    }
    TXcCustomBevelPanel::Dispatch(Message);
}

void TXcBaseEdit::WMLButtonUp(TMessage& Message)
{
    StopSelectionTimer();
    FMouseDown = false;
    FEditText->MouseReleased();
    TXcCustomBevelPanel::Dispatch(Message);
}

void TXcBaseEdit::WMLButtonDblClk(TMessage& Message)
{
    if (Enabled() && FEditText->MouseSelect()) {
        BeginUpdate();
        FEditText->SelectWord();
        EndUpdate(true);
        RepaintText(CursorPos());
    }
    TXcCustomBevelPanel::Dispatch(Message);
}

void TXcBaseEdit::WMRButtonUp(TMessage& Message)
{
    if (!Enabled())
        return;
    EndPress();
    const TPoint Client = TWMMouse{Message}.Pos();
    POINT Screen{Client.X, Client.Y};
    if (HandleAllocated())
        ::ClientToScreen(Handle(), &Screen);
    bool Handled = false;
    // The handler may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoContextPopup(TPoint{Screen.x, Screen.y}, Handled);
    if (!Alive() || Handled || (FEditOptions & eoNoContextMenu))
        return;
    if (PopupMenu()) {
        TXcCustomBevelPanel::Dispatch(Message);
        return;
    }
    ShowContextMenu(TPoint{Screen.x, Screen.y});
}

void TXcBaseEdit::ShowContextMenu(TPoint ScreenPoint)
{
    std::unique_ptr<TPopupMenu, TObjectDeleter> Menu(New<TPopupMenu>(this));
    TXcEditText& E = *FEditText;
    const bool Selected = E.SelLength() > 0;
    auto Add = [&](const char* Caption, bool Enabled, std::function<void()> Command) {
        TMenuItem* Item = New<TMenuItem>(Menu.get());
        Item->SetCaption(Caption);
        Item->SetEnabled(Enabled);
        if (Command)
            Item->OnClick = [Command](TObject*) { Command(); };
        Menu->Items()->Add(Item);
    };
    // Each item is enabled exactly when its command would act: the editing ones need
    // AllowInput as every other path to them does, the clipboard ones CanCopy, so that
    // an edit without input (the check-list combo's) or a password edit offers no item
    // that does nothing.
    const bool MayEdit = E.UserMayEdit();
    const bool MayCopy = CanCopy();
    Add("&Undo", E.CanUndo() && MayEdit, [this] { Undo(); });
    Add("-", true, nullptr);
    Add("&Cut", Selected && MayEdit && MayCopy, [this] { CutToClipboard(); });
    Add("&Copy", Selected && MayCopy, [this] { CopyToClipboard(); });
    Add("&Paste", ClipboardHasText() && MayEdit && MayCopy, [this] { PasteFromClipboard(); });
    // Delete has no virtual operation of its own: it goes as WM_CLEAR does, so that a
    // descendant's guard on that message (the typed edit's suffix) holds for it too.
    Add("&Delete", Selected && MayEdit, [this] { Perform(WM_CLEAR, 0, 0); });
    Add("-", true, nullptr);
    Add("Select all", !Text().empty(), [this] { SelectAll(); });
    // The messages handled while the menu shows, and the chosen command's handlers, may free
    // the edit, and the menu with it, its owner.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Menu->Popup(ScreenPoint.X, ScreenPoint.Y);
    if (!Alive())
        (void)Menu.release();
}

// ---- messages ----

std::string TXcBaseEdit::MessageText()
{
    if (CanCopy())
        return Text();
    const auto Mask = static_cast<char>(Perform(EM_GETPASSWORDCHAR, 0, 0));
    return std::string(Text().size(), Mask ? Mask : '*');
}

void TXcBaseEdit::WMGetText(TWMGetText Message)
{
    Message.Answer(MessageText());
    AfterGetText();
}

void TXcBaseEdit::WMSetText(TWMSetText Message)
{
    const char* Value = Message.Text();
    Message.SetResult(TRUE);
    // The change events may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetText(Value ? Value : "");
    if (Alive())
        SubObjectChanged(nullptr);
}

// The ends are clamped to the text and a reversed pair is swapped, and -1 as the end means
// the text's end: taken as they come, (n, -1) or a reversed pair would give a negative
// selection length.
void TXcBaseEdit::EMSetSel(TEMSetSel Message)
{
    const int Start = Message.StartPos();
    const int End = Message.EndPos();
    if (Start == -1) {
        SetSelLength(0);
        return;
    }
    if (Start == 0 && End == -1) {
        SelectAll();
        return;
    }
    const int Length = static_cast<int>(Text().size());
    int From = std::clamp(Start, 0, Length);
    int To = std::clamp(End == -1 ? Length : End, 0, Length);
    if (From > To)
        std::swap(From, To);
    SetCursorPos(From + 1);
    SetSelStart(From + 1);
    SetSelLength(To - From);
}

void TXcBaseEdit::EMGetSel(TEMGetSel Message)
{
    const TXcEditText& E = *FEditText;
    const int From = E.SelStart() - 1;
    const int To = E.SelStart() + E.SelLength() - 1;
    if (DWORD* Start = Message.StartPtr())
        *Start = static_cast<DWORD>(From);
    if (DWORD* End = Message.EndPtr())
        *End = static_cast<DWORD>(To);
    Message.SetResult(MAKELONG(From, To));
}

void TXcBaseEdit::EMReplaceSel(TEMReplaceSel Message)
{
    const char* S = Message.Text();
    if (!S)
        return;
    // The change events may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FEditText->InsertReplacingSelection(S);
    if (Alive() && !Message.CanUndo())
        FEditText->ClearUndo();
}

void TXcBaseEdit::EMGetLine(TEMGetLine Message)
{
    char* Buffer = Message.Buffer();
    if (!Buffer) {
        Message.SetResult(0);
        return;
    }
    WORD Capacity;
    std::memcpy(&Capacity, Buffer, sizeof Capacity);
    const std::string Line = MessageText();
    const int Count = std::min(static_cast<int>(Line.size()), static_cast<int>(Capacity));
    std::memcpy(Buffer, Line.data(), static_cast<size_t>(Count));
    Message.SetResult(Count);
}

void TXcBaseEdit::EMGetRect(TEMGetRect Message)
{
    if (RECT* R = Message.Rect())
        *R = RECT{FTextRect.Left, FTextRect.Top, FTextRect.Right, FTextRect.Bottom};
}

// The one-line edit's form of the message: the index in wParam and the point packed in the
// answer; wParam is never written through, so a standard caller's index is not taken for an address.
// Measured on the text as messages hand it out: a password edit's shown characters.
void TXcBaseEdit::EMPosFromChar(TEMPosFromChar Message)
{
    const std::string Shown = MessageText();
    const int Count = std::clamp(Message.Index(), 0, static_cast<int>(Shown.size()));
    const int X = GetTextWidth(Shown.substr(0, static_cast<size_t>(Count))) + FTextRect.Left - FScrollOffset;
    Message.SetResult(MAKELONG(static_cast<WORD>(X), 0));
}

void TXcBaseEdit::EMCharFromPos(TEMCharFromPos Message)
{
    const TPoint P = Message.Pos();
    Message.SetResult(MAKELONG(CharFromX(P.X), LineFromY(P.Y)));
}

void TXcBaseEdit::WMSize(TMessage& Message)
{
    // The resize runs the caller's OnResize, which may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomBevelPanel::Dispatch(Message);
    if (!Alive())
        return;
    // A buffer kept after the focus left (FreeBufferOnExit off) is still painted through,
    // so it takes the new size as a focused edit's does.
    if (Focused() || FPaintBuffer)
        UpdatePaintBuffer();
    else
        UpdateRects();
}

void TXcBaseEdit::WMGetDlgCode(TMessage& Message)
{
    TXcCustomBevelPanel::Dispatch(Message);
    TWMGetDlgCode Code{Message};
    Code.SetResult(Code.Result() | DLGC_WANTARROWS | DLGC_WANTCHARS);
}

void TXcBaseEdit::ClipboardMessage(uint32_t Msg)
{
    TXcEditText& E = *FEditText;
    if (Msg == WM_COPY) {
        CopyToClipboard();
        return;
    }
    if (!E.UserMayEdit())
        return;
    if (Msg == WM_CUT)
        CutToClipboard();
    else if (Msg == WM_PASTE)
        PasteFromClipboard();
    // With nothing selected there is nothing to clear: no change to report or undo.
    else if (E.SelLength() > 0)
        E.ClearSelection();
}

void TXcBaseEdit::CMStateChanged(TMessage& Message)
{
    TXcCustomBevelPanel::Dispatch(Message);
    FAttachedLabel.CopyState();
    if (Message.Msg == CM_ENABLEDCHANGED) {
        if (!Enabled())
            EndPress();
        RepaintText(-1);
    }
}

void TXcBaseEdit::CMFontChanged(TMessage& Message)
{
    TXcCustomBevelPanel::Dispatch(Message);
    if (HandleAllocated())
        UpdateCaretHeight();
}

void TXcBaseEdit::CMMouseEnter(TMessage& Message)
{
    // The caller's OnMouseEnter may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomBevelPanel::Dispatch(Message);
    if (!Alive() || HasState(this, csDesigning))
        return;
    if (FFocusOnMouseAbove && Enabled() && CanFocus())
        SetFocus();
    else if (IsThemed() && Flat())
        Invalidate();
}

void TXcBaseEdit::CMMouseLeave(TMessage& Message)
{
    // The caller's OnMouseExit may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomBevelPanel::Dispatch(Message);
    if (Alive() && !HasState(this, csDesigning) && IsThemed() && Flat())
        RepaintText(-1);
}

void TXcBaseEdit::Dispatch(TMessage& Message)
{
    TXcEditText& E = *FEditText;
    switch (Message.Msg) {
    case WM_SIZE: WMSize(Message); return;
    case WM_SETFOCUS: WMSetFocus(Message); return;
    case WM_KILLFOCUS: WMKillFocus(Message); return;
    case WM_CHAR: WMChar({Message}); return;
    case WM_KEYDOWN: {
        // The key's handlers may free the edit.
        const TRestoreWhileAlive Repeated(FKeyRepeated, (HIWORD(TWMKey{Message}.KeyData()) & KF_REPEAT) != 0,
                                          LifeWatch());
        TXcCustomBevelPanel::Dispatch(Message);
        return;
    }
    case WM_LBUTTONDOWN: WMLButtonDown(Message); return;
    case WM_MOUSEMOVE: WMMouseMove(Message); return;
    case WM_LBUTTONUP: WMLButtonUp(Message); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); return;
    case WM_RBUTTONUP: WMRButtonUp(Message); return;
    case WM_ERASEBKGND: TWMEraseBkgnd{Message}.SetResult(1); return;
    case WM_GETTEXTLENGTH: Message.Result = E.Length(); return;
    case WM_GETTEXT: WMGetText({Message}); return;
    case WM_SETTEXT: WMSetText({Message}); return;
    case WM_GETDLGCODE: WMGetDlgCode(Message); return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR: ClipboardMessage(Message.Msg); return;
    case WM_CANCELMODE:
        EndPress();
        TXcCustomBevelPanel::Dispatch(Message);
        return;
    case WM_CAPTURECHANGED:
        if (TWMCaptureChanged{Message}.NewCapture() != Handle())
            EndPress();
        TXcCustomBevelPanel::Dispatch(Message);
        return;
    case EM_GETSEL: EMGetSel({Message}); return;
    case EM_SETSEL: EMSetSel({Message}); return;
    case EM_REPLACESEL: EMReplaceSel({Message}); return;
    case EM_GETLINE: EMGetLine({Message}); return;
    case EM_LINELENGTH: Message.Result = E.Length(); return;
    case EM_GETLINECOUNT: Message.Result = 1; return;
    case EM_GETMODIFY: Message.Result = E.Modified(); return;
    case EM_SETMODIFY: E.SetModified(Message.WParam != 0); return;
    case EM_SETREADONLY:
        SetReadOnly(Message.WParam != 0);
        Message.Result = 1;
        return;
    case EM_CANUNDO: Message.Result = E.CanUndo(); return;
    case EM_UNDO:
        E.Undo();
        Message.Result = E.CanUndo();
        return;
    case EM_EMPTYUNDOBUFFER: E.EmptyUndoBuffer(); return;
    case EM_LIMITTEXT: E.SetMaxLength(TEMLimitText{Message}.Index()); return;
    case EM_GETLIMITTEXT: Message.Result = E.MaxLength(); return;
    case EM_GETRECT: EMGetRect({Message}); return;
    case EM_POSFROMCHAR: EMPosFromChar({Message}); return;
    case EM_CHARFROMPOS: EMCharFromPos({Message}); return;
    case CM_VISIBLECHANGED:
    case CM_BIDIMODECHANGED:
    case CM_ENABLEDCHANGED: CMStateChanged(Message); return;
    case CM_FONTCHANGED: CMFontChanged(Message); return;
    case CM_MOUSEENTER: CMMouseEnter(Message); return;
    case CM_MOUSELEAVE: CMMouseLeave(Message); return;
    case CM_XcPLACELABEL: FAttachedLabel.Place(); return;
    default: break;
    }
    if (IsUnansweredEditMessage(Message.Msg))
        Message.Result = 0;
    else
        TXcCustomBevelPanel::Dispatch(Message);
}

// ---- the attached label ----

void TXcBaseEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // A new size runs the caller's OnResize, which may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomBevelPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Alive())
        FAttachedLabel.Place();
}

void TXcBaseEdit::Loaded()
{
    TXcCustomBevelPanel::Loaded();
    FAttachedLabel.Place();
    UpdateRects();
    Invalidate();
}

void TXcBaseEdit::SetParent(TWinControl* AParent)
{
    TXcCustomBevelPanel::SetParent(AParent);
    FAttachedLabel.ParentChanged();
}

void TXcBaseEdit::SetName(const std::string& Value)
{
    const std::string OldName = Name();
    TXcCustomBevelPanel::SetName(Value);
    FAttachedLabel.Renamed(OldName, Name());
}

void TXcBaseEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomBevelPanel::Notification(AComponent, Operation);
    FAttachedLabel.Notification(AComponent, Operation);
}
