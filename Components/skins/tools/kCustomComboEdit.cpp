#include "Components/skins/tools/kCustomComboEdit.h"

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kGlyphUtils.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ui/Forms.h"

namespace {
// The desktop spanning every monitor; its origin may be negative.
TRect DesktopRect()
{
    const int X = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return Rect(X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

std::string FirstLine(const std::string& Text)
{
    return Text.substr(0, Text.find_first_of("\r\n"));
}
}

TPoint DropDownPlace(TPoint Origin, TSize Edit, TSize Size, int Alignment, const TRect& Desktop)
{
    const int W = int(Size.cx);
    const int H = int(Size.cy);
    int Y = Origin.Y + int(Edit.cy);
    if (Desktop.Bottom < Y + H)
        Y = Origin.Y - H;
    Y = std::max(Y, Desktop.Top);
    int X = 0;
    if (Alignment == 0) {
        X = Origin.X + int(Edit.cx) - W;
        if (X < Desktop.Left)
            X = X + W - int(Edit.cx);
    } else {
        X = Origin.X;
        if (Desktop.Right < W + X)
            X = X + int(Edit.cx) - W;
    }
    if (X < Desktop.Left)
        X = Desktop.Left;
    else if (Desktop.Right < X + W)
        X = Desktop.Right - W;
    return TPoint{X, Y};
}

TkEditButton::TkEditButton(TkCustomComboEdit* AOwner) : TkSpeedButton(AOwner), FOwnerEdit(AOwner)
{
    SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
    SetFlat(true);
    SetCursor(crArrow);
    SetAlign(alRight);
    SetWidth(22);
    SetShowCaption(false);
    // Only the pointer fades the small button; a press shows at once.
    SetAnimatEvents(TskAnimatEvents{aeMouseEnter, aeMouseLeave});
}

TCustomImageList* TkEditButton::GlyphList() const
{
    TkGlyphMode* Mode = FOwnerEdit ? FOwnerEdit->GlyphMode() : nullptr;
    if (Mode && Mode->HasUsableImage())
        return Mode->Images();
    return DefaultEditGlyphs();
}

int TkEditButton::GlyphCount() const
{
    TCustomImageList* List = GlyphList();
    if (!List || List->Height() <= 0 || List->Width() % List->Height() != 0)
        return 1;
    return List->Width() / List->Height();
}

int TkEditButton::GlyphWidth() const
{
    TCustomImageList* List = GlyphList();
    return List ? List->Width() / GlyphCount() : 0;
}

int TkEditButton::GlyphHeight() const
{
    TCustomImageList* List = GlyphList();
    return List ? List->Height() : 0;
}

void TkEditButton::ApplyGlyphMode()
{
    if (HasState(this, csLoading) || ControlState().Contains(csCreating) || !FOwnerEdit)
        return;
    SkinData()->SkinStateFlags |= ssGlyphQuiet;
    TkGlyphMode* Mode = FOwnerEdit->GlyphMode();
    if (Mode && Mode->HasUsableImage()) {
        SetImages(Mode->Images());
        const int Chosen = CurrentState() == 2   ? Mode->ImageIndexPressed()
                           : CurrentState() == 1 ? Mode->ImageIndexHot()
                                                 : Mode->ImageIndex();
        SetImageIndex(Chosen < 0 || Chosen >= GetImageCount(Mode->Images()) ? Mode->ImageIndex() : Chosen);
        SetNumGlyphs(1);
    } else {
        SetImages(DefaultEditGlyphs());
        SetImageIndex(FOwnerEdit->DefaultGlyphIndex());
        SetNumGlyphs(3);
    }
    SkinData()->SkinStateFlags &= uint16_t(~ssGlyphQuiet);
}

void TkEditButton::ReleaseGlyph()
{
    SkinData()->SkinStateFlags |= ssGlyphQuiet;
    SetImages(nullptr);
    SkinData()->SkinStateFlags &= uint16_t(~ssGlyphQuiet);
}

void TkEditButton::Paint()
{
    if (FOwnerEdit && FOwnerEdit->SkinData()->Skinned()) {
        if (FormAnimationRunning && Canvas()->Handle() != FormAnimationDC) {
            // Reached only as the edit is printed into a fade's picture through a picture of
            // its own (laid out right to left). An edit elsewhere holds its screen paint back
            // itself, noted, before its windowless children paint; the fading form or page
            // control is drawn again whole as its fade ends where the system is later than
            // version 5. Before that, this note has the edit drawn again.
            if (Parent() && Parent()->HandleAllocated())
                NoteHeldBackPaint(Parent()->Handle());
            return;
        }
        inherited::Paint();
        return;
    }
    ApplyGlyphMode();
    PaintPlain(false);
    ReleaseGlyph();
}

bool TkEditButton::PrepareCache()
{
    ApplyGlyphMode();
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    if (TBitmap* EditImage = FOwnerEdit ? FOwnerEdit->SkinData()->CacheBmp.get() : nullptr) {
        // What the edit's image holds where the button's image goes over it.
        const TPoint At = FOwnerEdit->ButtonPlaceInWindow();
        BitBlt(Data->CacheBmp->Canvas()->Handle(), 0, 0, Width(), Height(), EditImage->Canvas()->Handle(), At.X, At.Y,
               SRCCOPY);
    }
    PaintGlyph();
    Data->BGChanged = false;
    ReleaseGlyph();
    return true;
}

void TkEditButton::PaintTo(HDC DC, int X, int Y)
{
    if (!SkinData()->Skinned()) {
        inherited::PaintTo(DC, X, Y);
        return;
    }
    PrepareCache();
    BitBlt(DC, X, Y, Width(), Height(), SkinData()->CacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

bool TkGlyphMode::ButtonUsable() const
{
    return FButton && !HasState(FButton, csLoading) && !HasState(FButton, csDestroying);
}

void TkGlyphMode::Changed()
{
    if (FOwner)
        FOwner->GlyphModeChanged();
}

void TkGlyphMode::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    FImages = Value;
    if (FImages && FOwner)
        FImages->FreeNotification(FOwner);
    Changed();
}

void TkGlyphMode::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TkGlyphMode::SetImageIndexHot(int Value)
{
    if (FImageIndexHot == Value)
        return;
    FImageIndexHot = Value;
    Changed();
}

void TkGlyphMode::SetImageIndexPressed(int Value)
{
    if (FImageIndexPressed == Value)
        return;
    FImageIndexPressed = Value;
    Changed();
}

int TkGlyphMode::Blend() const
{
    return ButtonUsable() ? FButton->Blend() : 0;
}

void TkGlyphMode::SetBlend(int Value)
{
    if (ButtonUsable())
        FButton->SetBlend(Value);
}

bool TkGlyphMode::Grayed() const
{
    return ButtonUsable() && FButton->Grayed();
}

void TkGlyphMode::SetGrayed(bool Value)
{
    if (ButtonUsable())
        FButton->SetGrayed(Value);
}

std::string TkGlyphMode::Hint() const
{
    if (FButton)
        return FButton->Hint();
    return FOwner ? FOwner->Hint() : std::string();
}

void TkGlyphMode::SetHint(const std::string& Value)
{
    if (FButton)
        FButton->SetHint(Value);
}

bool TkGlyphMode::HasUsableImage() const
{
    return FImages && FImageIndex >= 0 && FImageIndex < GetImageCount(FImages);
}

int TkGlyphMode::GlyphWidth() const
{
    return FButton ? FButton->GlyphWidth() : 0;
}

TkCustomComboEdit::TkCustomComboEdit(TComponent* AOwner)
    : TkMaskEdit(AOwner), FButton(New<TkEditButton>(this))
{
    SkinData()->ControlKind = ckComboEdit;
    SetAutoSize(false);
    SetHeight(21);
    FButton->SetParent(this);
    FButton->OnClick = [this](TObject*) { ButtonClick(); };
    FButton->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ButtonMouseDown(Button, Shift, X, Y);
    };
    FButton->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ButtonMouseUp(Button, Shift, X, Y);
    };
    FGlyphMode.reset(New<TkGlyphMode>(this, FButton));
}

TkCustomComboEdit::~TkCustomComboEdit()
{
    OnKeyDown = nullptr;
    FGlyphMode.reset();
}

void TkCustomComboEdit::BeforeDestruction()
{
    FButton->OnClick = nullptr;
    FButton->OnMouseDown = nullptr;
    FButton->OnMouseUp = nullptr;
    inherited::BeforeDestruction();
}

void TkCustomComboEdit::ButtonMouseDown(TMouseButton, TShiftState, int, int) {}

void TkCustomComboEdit::ButtonMouseUp(TMouseButton, TShiftState, int, int) {}

void TkCustomComboEdit::Loaded()
{
    inherited::Loaded();
    UpdateEditRect();
}

void TkCustomComboEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // The side follows the reading order, as the text of the image does, and only the edit
    // style gives it: a platform that right-aligns a WS_EX_RIGHT edit whatever its style
    // would otherwise show a right-justified right-to-left text at the right while the
    // image has it at the left, and the text would jump as the focus came and went.
    Params.ExStyle &= ~uint32_t(WS_EX_RIGHT);
    switch (DrawTextAlignment(FAlignment, UseRightToLeftAlignment())) {
    case DT_RIGHT: Params.Style |= ES_RIGHT; break;
    case DT_CENTER: Params.Style |= ES_CENTER; break;
    default: break;
    }
    // Multi-line for its formatting rectangle, which keeps the text left of the button.
    // Not with a password character, which a multi-line edit would not show: the focused
    // edit would show the password in clear. Its margin keeps the text from the button.
    Params.Style |= WS_CLIPCHILDREN;
    if (PasswordChar() == 0)
        Params.Style |= ES_MULTILINE;
}

void TkCustomComboEdit::CreateWnd()
{
    inherited::CreateWnd();
    UpdateEditRect();
}

void TkCustomComboEdit::UpdateEditRect()
{
    if (!Parent() || !HandleAllocated())
        return;
    const int Button = FShowButton ? FButton->Width() : 0;
    if (!(GetWindowLongPtrA(Handle(), GWL_STYLE) & ES_MULTILINE)) {
        SendMessageA(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(0, Button));
        return;
    }
    RECT R{0, 0, ClientWidth() - Button, ClientHeight()};
    SendMessageA(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&R));
}

void TkCustomComboEdit::SetPasswordChar(char Value)
{
    const bool Masked = PasswordChar() != 0;
    TCustomEdit::SetPasswordChar(Value);
    // Masked or not is a style the window takes when it is made.
    if ((Value != 0) != Masked && HandleAllocated())
        RecreateWnd();
}

void TkCustomComboEdit::Invalidate()
{
    inherited::Invalidate();
    if (!FButton)
        return;
    if (!SkinChangeInProgress)
        FButton->SkinData()->BGChanged = true;
    FButton->SetVisible(FShowButton);
    GlyphModeChanged();
}

void TkCustomComboEdit::GlyphModeChanged()
{
    if (!FButton)
        return;
    FButton->SetWidth(FButton->GlyphWidth() + 2);
    FButton->SetNumGlyphs(FButton->GlyphCount());
    FButton->Invalidate();
    UpdateEditRect();
}

// The window's own read-only state is the platform edit's: with an edit mask the mask edit
// types, deletes and clears the text itself and asks that state, not the window.
void TkCustomComboEdit::SetReadOnly(bool Value)
{
    if (FReadOnlyFlag == Value)
        return;
    FReadOnlyFlag = Value;
    TCustomEdit::SetReadOnly(Value || !FDirectInput);
}

void TkCustomComboEdit::SetDirectInput(bool Value)
{
    TCustomEdit::SetReadOnly(!Value || FReadOnlyFlag);
    FDirectInput = Value;
}

void TkCustomComboEdit::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    // The side is a style the edit's window takes when it is made.
    RecreateWnd();
    SkinData()->Invalidate();
}

void TkCustomComboEdit::SetShowButton(bool Value)
{
    if (FShowButton == Value)
        return;
    FShowButton = Value;
    Invalidate();
}

void TkCustomComboEdit::SetDefaultGlyphIndex(int Value)
{
    if (FDefaultGlyphIndex == Value)
        return;
    FDefaultGlyphIndex = Value;
    GlyphModeChanged();
}

void TkCustomComboEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && FGlyphMode && AComponent == FGlyphMode->Images())
        FGlyphMode->SetImages(nullptr);
    if (Operation == opRemove && AComponent == FDropDownControl)
        FDropDownControl = nullptr;
}

// The caller may free its drop-down whenever it likes: the edit hears of it, as of its images.
void TkCustomComboEdit::SetDropDownControl(TControl* Value)
{
    SetReference(FDropDownControl, Value);
}

bool TkCustomComboEdit::IsDroppedDown() const
{
    return FDropDownControl && FDropDownControl->Visible();
}

void TkCustomComboEdit::Change()
{
    if (!IsDroppedDown())
        inherited::Change();
}

// The window is a multi-line edit (its text rectangle leaves room for the button; not with a
// password character), and such an edit tells no EN_CHANGE for a text set with WM_SETTEXT,
// where the single-line edits do: a text set in code, and with an edit mask every typed,
// pasted, cut or deleted text (the mask edit sets the whole text), would change without
// OnChange. The window is told here instead.
void TkCustomComboEdit::DefaultHandler(TMessage& Message)
{
    inherited::DefaultHandler(Message);
    if (Message.Msg == WM_SETTEXT && HandleAllocated() && !ControlState().Contains(csCreating) &&
        (GetWindowLongPtrA(Handle(), GWL_STYLE) & ES_MULTILINE))
        Change();
}

void TkCustomComboEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The key's event and the button's click may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::KeyDown(Key, Shift);
    if (!Alive())
        return;
    // The platform's edit pastes Shift+Insert itself, past WM_PASTE, which keeps the
    // pasted text to one line and honours DirectInput and ReadOnly.
    if (Key == VK_INSERT && Shift == TShiftState{ssShift}) {
        Key = 0;
        // The paste's OnChange may free the edit.
        Perform(WM_PASTE, 0, 0);
        if (!Alive())
            return;
    }
    if (Key != 0 && ShortCut(Key, Shift) == FClickKey && FGlyphMode->GlyphWidth() > 0) {
        ButtonClick();
        Key = 0;
        if (!Alive())
            return;
    }
    UpdateEditRect();
}

void TkCustomComboEdit::KeyPress(char& Key)
{
    const char Pressed = Key;
    // The form's default or cancel button may free the edit: its key is then taken.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Pressed == '\r' || Pressed == 27)
        if (TCustomForm* Form = GetParentForm(this))
            Form->Perform(CM_DIALOGKEY, uint8_t(Pressed), 0);
    if (!Alive()) {
        Key = 0;
        return;
    }
    inherited::KeyPress(Key);
    // The window is multi-line for its formatting rectangle only: a line break typed with
    // Ctrl+Enter (or Ctrl+J) would start a second line hidden in a one-line field.
    if (Pressed == '\r' || Pressed == '\n')
        Key = 0;
}

void TkCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!SkinChangeInProgress)
        SkinData()->BGChanged = true;
    // The press's event may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseDown(Button, Shift, X, Y);
    if (!Alive())
        return;
    if (IsDroppedDown())
        CloseUp();
    UpdateEditRect();
}

void TkCustomComboEdit::ButtonClick()
{
    if (FReadOnlyFlag)
        return;
    DoButtonClick();
}

void TkCustomComboEdit::DoButtonClick()
{
    // The handler may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnButtonClick, this);
    if (!Alive())
        return;
    if (IsDroppedDown())
        CloseUp();
    else
        DropDown();
}

void TkCustomComboEdit::SelectAllText()
{
    if (HandleAllocated() && !Text().empty())
        SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

void TkCustomComboEdit::DropDown()
{
    if (!FDropDownControl || ReadOnly() || IsDroppedDown())
        return;
    FDropDownControl->SetVisible(false);
    FDropDownControl->SetWidth(FDropDownWidth);
    // The edit's outer corner: its client origin lies inside the border.
    RECT Edit{};
    GetWindowRect(Handle(), &Edit);
    const TPoint Origin{Edit.left, Edit.top};
    const TPoint At = DropDownPlace(Origin, TSize{Width(), Height()},
                                    TSize{FDropDownControl->Width(), FDropDownControl->Height()}, FDropDownAlignment,
                                    DesktopRect());
    auto* Drop = dynamic_cast<TCustomForm*>(FDropDownControl);
    TCustomForm* Form = GetParentForm(this);
    if (Drop && Form && Form->FormStyle() == fsStayOnTop)
        Drop->SetFormStyle(fsStayOnTop);
    if (auto* Windowed = dynamic_cast<TWinControl*>(FDropDownControl); Windowed && Form) {
        TCustomForm* After = Application && Application->MainForm() ? Application->MainForm() : Form;
        SetWindowPos(Windowed->Handle(), After->Handle(), At.X, At.Y, Windowed->Width(), Windowed->Height(),
                     SWP_SHOWWINDOW);
    }
    FDropDownControl->SetVisible(true);
}

void TkCustomComboEdit::CloseUp()
{
    if (auto* Drop = dynamic_cast<TCustomForm*>(FDropDownControl); Drop && Drop->Visible())
        Drop->Close();
}

// The window is a multi-line edit (for its formatting rectangle), so a pasted line break
// would start a second, hidden line in what the user sees as a one-line field.
void TkCustomComboEdit::PasteFirstLine()
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(Handle()))
        return;
    std::string Pasted;
    if (HANDLE Data = GetClipboardData(CF_TEXT))
        if (auto* Text = static_cast<const char*>(GlobalLock(Data))) {
            Pasted = Text;
            GlobalUnlock(Data);
        }
    CloseClipboard();
    SetSelText(FirstLine(Pasted));
}

int TkCustomComboEdit::ActiveState()
{
    if (inherited::ActiveState() == 1 || FButton->SkinData()->MouseAbove || FButton->SkinData()->ControlIsActive())
        return 1;
    return 0;
}

TPoint TkCustomComboEdit::ButtonPlaceInWindow()
{
    return {FButton->Left() + 2, FButton->Top() + 2};
}

void TkCustomComboEdit::PaintButtonInto(HDC DC)
{
    if (!FShowButton || !FButton->Visible())
        return;
    const TPoint At = ButtonPlaceInWindow();
    FButton->PaintTo(DC, At.X, At.Y);
}

bool TkCustomComboEdit::PaintSkinned(HDC DC)
{
    if (!SkinData()->Skinned()) {
        PaintPlain(DC);
        return true;
    }
    if (!inherited::PaintSkinned(DC))
        return false;
    if (!PaintsInto(DC) || SkinData()->Updating || (SkinData()->ControlIsActive() && DC != FormAnimationDC))
        return true;
    DrawAsWindow(DC, [this](HDC Laid) { PaintButtonInto(Laid); });
    return true;
}

void TkCustomComboEdit::PaintPlain(HDC DC)
{
    PrepareCache();
    HDC Cache = SkinData()->CacheBmp->Canvas()->Handle();
    DrawAsWindow(DC, [&](HDC Laid) { BitBlt(Laid, 3, 3, Width() - 6, Height() - 6, Cache, 3, 3, SRCCOPY); });
    if (FShowButton && FButton->Visible())
        FButton->Invalidate();
}

// Copied for every border style: a borderless combo edit still takes its edges from its
// image while the platform paints its text.
void TkCustomComboEdit::PaintBorderFromCache(HDC DC)
{
    DrawAsWindow(DC, [this](HDC Laid) {
        CopyBorderFromCache(Laid);
        if (SkinData()->ControlIsActive() && !SkinData()->IsUpdating())
            PaintButtonInto(Laid);
    });
}

void TkCustomComboEdit::PaintTextToCache()
{
    std::string Shown = EditText();
    if (Shown.empty())
        return;
    if (PasswordChar() != 0)
        Shown.assign(Shown.size(), PasswordChar());
    TCanvas* C = SkinData()->CacheBmp->Canvas();
    C->SetFont(Font());
    const int FW = FrameWidth();
    const int Button = FShowButton ? FButton->Width() : 0;
    const TRect R = Rect(FW, FW, Width() - FW - Button, Height() - FW);
    const uint32_t Flags = DrawTextFlagsFor(this, FAlignment) | DT_NOPREFIX;
    // A window laid out right to left shows the image mirrored, the button at the left and
    // the text at the mirror place, where the platform's edit (focused or hot) shows it.
    // A text wider than the field and aligned to the right or centred keeps the part its
    // alignment shows (its end, or its middle), though the platform's edit may show another
    // once hot: Wine's breaks such a line in two at the field's width, though it scrolls
    // sideways, and shows the first piece at the place the whole line would take, the rest on
    // a line never seen. Following it would show a piece of the text with a gap beside it in
    // the still image as well, and the end of a right-aligned text nowhere.
    const bool Enabled = this->Enabled() || !SkinData()->Skinned();
    const int State = SkinData()->ControlIsActive() ? 1 : 0;
    // A text with tabs, or a password, goes where the edit shows it (see WriteAtEditPlaces).
    if (HandleAllocated() && (Shown.find('\t') != std::string::npos || PasswordChar() != 0)) {
        WriteAtEditPlaces(Shown, 0, R, Flags, Enabled, State);
        return;
    }
    WriteEditText(Shown, R, Flags, Enabled, State);
}

// The edit's client, then the button's image where the screen shows it: PaintButtonInto
// places it in the window 2 pixels in from its bounds, whatever the border.
void TkCustomComboEdit::PrintClient(HDC DC, TMessage& Message)
{
    inherited::PrintClient(DC, Message);
    if (!FShowButton || !FButton->Visible())
        return;
    const TRect Client = GetClientRectInWindow(Handle());
    const TPoint At = ButtonPlaceInWindow();
    FButton->PaintTo(DC, At.X - Client.Left, At.Y - Client.Top);
}

void TkCustomComboEdit::WndProc(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    if (Message.Msg == SM_SKINCMD && TSMSkinCmd{Message}.Command() == SMC_GETBG) {
        if (TskBackgroundInfo* Info = TSMSkinCmd{Message}.Lent<TskBackgroundInfo>()) {
            if (!Data->FillBgInfo(*Info, 0, nullptr))
                return;
            Info->OffsetX = FrameWidth();
            Info->OffsetY = FrameWidth();
        }
        return;
    }
    if (Data->Skinned() && HandleAllocated()) {
        if (Message.Msg == WM_ERASEBKGND && IsWindowVisible(Handle())) {
            Data->Updating = Data->IsUpdating();
            if (Data->Updating)
                return;
        }
        if (Message.Msg == WM_PRINT || Message.Msg == WM_PRINTCLIENT) {
            PrintSkinned(Message);
            return;
        }
    }
    // The drop-down's closing (its OnClose or OnHide), the focus's events (OnEnter, OnExit) and
    // the other handlers a message runs may free the edit.
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (Message.Msg) {
    case WM_PASTE:
        if (FDirectInput && !ReadOnly()) {
            if (EditMask().empty())
                PasteFirstLine();
            else
                inherited::WndProc(Message);
        }
        return;
    case WM_CUT:
        if (FDirectInput && !ReadOnly())
            inherited::WndProc(Message);
        return;
    case CM_CANCELMODE: {
        TControl* Sender = TCMCancelMode{Message}.Sender();
        if (Sender != this && Sender != FButton && Sender != FDropDownControl &&
            !(dynamic_cast<TWinControl*>(FDropDownControl) &&
              static_cast<TWinControl*>(FDropDownControl)->ContainsControl(Sender)))
            CloseUp();
        break;
    }
    case CM_FOCUSCHANGED:
        if (TCMFocusChanged{Message}.Sender() != this && IsDroppedDown())
            CloseUp();
        break;
    }
    if (!Alive())
        return;
    inherited::WndProc(Message);
    if (!Alive())
        return;
    switch (Message.Msg) {
    case SM_SKINCMD:
        switch (TSMSkinCmd{Message}.Command()) {
        case SMC_SETNEWSKIN:
        case SMC_REMOVESKIN:
        case SMC_REFRESH:
            if (TSMSkinCmd{Message}.Names(SkinData()->GetSkinManager())) {
                BroadcastToChildControls(this, Message);
                UpdateEditRect();
            }
            break;
        case SMC_GETUPDATING: Message.Result = 0; break;
        }
        break;
    case WM_SIZE:
    case CM_FONTCHANGED: UpdateEditRect(); break;
    // A multi-line edit tells no EN_CHANGE for a text set with WM_SETTEXT, where the mask edit
    // makes its image anew: without this the image would show the old text until the edit
    // was next focused or hot.
    case WM_SETTEXT: SkinData()->BGChanged = true; break;
    case WM_SETFOCUS:
        if (AutoSelect())
            SelectAllText();
        break;
    case CM_EXIT: Repaint(); break;
    }
}

void SelectListItem(TkItemListHolder& Control, int Index)
{
    if (Control.ItemsLoading()) {
        Control.StoreItemIndex(Index);
        return;
    }
    const int Count = Control.ItemCount();
    Index = std::clamp(Index, -1, Count - 1);
    const int Old = Control.StoredItemIndex();
    if (Index == Old)
        return;
    // An index stored while loading may name no item.
    if (Old >= 0 && Old < Count)
        Control.ActivateItem(Old, false);
    Control.StoreItemIndex(Index);
    if (Index >= 0)
        Control.ActivateItem(Index, true);
}
