#include "Components/skins/controls/kCheckBox.h"

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/ui/DCLayout.h"

namespace {
TSize TextExtentOf(TFont* Font, const std::string& Text)
{
    TSize Size{0, 0};
    TextExtentForFont(Font->Handle(), Text, Size);
    return Size;
}
}

TkCheckBox::TkCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner), FSkin(this, {.Kind = ckCheckBox})
{
    SetWordWrap(false);
    SetAutoSize(true);
}

TkCheckBox::~TkCheckBox()
{
    StopFade();
}

void TkCheckBox::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkCheckBox::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    AdjustSize();
}

void TkCheckBox::SetChecked(bool Value)
{
    if (ComponentState().Contains(csLoading))
        return;
    if (Value != Checked())
        SkinData()->BGChanged = true;
    inherited::SetChecked(Value);
    if (SkinData()->BGChanged)
        Invalidate();
}

void TkCheckBox::ActionChange(TObject* Sender, bool CheckDefaults)
{
    SkinData()->BGChanged = true;
    inherited::ActionChange(Sender, CheckDefaults);
    Invalidate();
}

// Read-only holds with or without a skin: a plain box's click or space bar toggles through
// here too, and a read-only box that changed its value for the user would show a change the
// program never made.
void TkCheckBox::Toggle()
{
    if (FReadOnly)
        return;
    inherited::Toggle();
}

void TkCheckBox::LookChanged()
{
    AdjustSize();
    Invalidate();
}

void TkCheckBox::SetTextIndent(int Value)
{
    if (FTextIndent == Value)
        return;
    FTextIndent = Value;
    LookChanged();
}

void TkCheckBox::SetShowFocus(bool Value)
{
    if (FShowFocus == Value)
        return;
    FShowFocus = Value;
    Invalidate();
}

void TkCheckBox::SetMargin(int Value)
{
    if (FMargin == Value)
        return;
    FMargin = Value;
    LookChanged();
}

bool TkCheckBox::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (SkinData()->Skinned()) {
        if (HasState(this, csLoading) || !AutoSize())
            return false;
        const TSize Text = TextExtentOf(Font(), Caption());
        const TRect Glyph = GlyphRect();
        const bool HasText = !Caption().empty();
        NewWidth = (Glyph.Right - Glyph.Left) + 2 * FMargin + (HasText ? Text.cx + FTextIndent + 8 : 0);
        NewHeight = std::max((HasText ? int(Text.cy) : 0) + 2 * FMargin, int(Glyph.Bottom - Glyph.Top)) + 2;
        return true;
    }
    if (!AutoSize())
        return inherited::CanAutoSize(NewWidth, NewHeight);
    const TSize Text = TextExtentOf(Font(), Caption());
    NewWidth = Text.cx + 20;
    NewHeight = std::max(Text.cy + 4, 20);
    // True: AdjustSize applies the proposed size only on True, and the plain box is meant to
    // take this size.
    return true;
}

void TkCheckBox::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FImages)
        return;
    FImages = nullptr;
    // The glyph shown came from the list: the box takes its size and glyph without it.
    if (!IsDestroying(this))
        ImagesChanged();
}

void TkCheckBox::SetGlyphChecked(TBitmap* Value)
{
    FGlyphChecked->Assign(Value);
    if (AutoSize())
        AdjustSize();
    SkinData()->Invalidate();
}

void TkCheckBox::SetGlyphUnChecked(TBitmap* Value)
{
    FGlyphUnChecked->Assign(Value);
    AdjustSize();
    Invalidate();
}

void TkCheckBox::SetImages(TCustomImageList* Value)
{
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
    ImagesChanged();
}

void TkCheckBox::ImagesChanged()
{
    AdjustSize();
    SkinData()->Invalidate();
}

void TkCheckBox::SetImgChecked(int Value)
{
    if (FImgChecked == Value)
        return;
    FImgChecked = Value;
    AdjustSize();
    if (Checked())
        SkinData()->Invalidate();
}

void TkCheckBox::SetImgUnchecked(int Value)
{
    if (FImgUnchecked == Value)
        return;
    FImgUnchecked = Value;
    AdjustSize();
    if (!Checked())
        SkinData()->Invalidate();
}

bool TkCheckBox::UsableImages() const
{
    return FImages && FImgChecked >= 0 && FImgUnchecked >= 0;
}

// The box's glyph of Width x Height at the edge its alignment gives.
TRect TkCheckBox::PlacedGlyph(int GlyphWidth, int GlyphHeight)
{
    const int Left = GetControlsAlignment() == taRightJustify ? FMargin : Width() - GlyphWidth - FMargin;
    const int Top = (Height() - GlyphHeight) / 2;
    return Rect(Left, Top, Left + GlyphWidth, Top + GlyphHeight);
}

int TkCheckBox::SkinGlyphIndex() const
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (!Manager)
        return -1;
    const int Slot = State() == cbChecked ? 0 : State() == cbGrayed ? 2 : 1;
    const int Index = Manager->CommonIndexes().CheckBoxes[size_t(Slot)];
    return Manager->IsValidImgIndex(Index) ? Index : -1;
}

TRect TkCheckBox::GlyphRect()
{
    if (UsableImages())
        return PlacedGlyph(FImages->Width() / 3, FImages->Height() / 2);
    if (FGlyphChecked->Width() > 0)
        return PlacedGlyph(FGlyphChecked->Width() / 3, FGlyphChecked->Height() / 2);
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const int Checked = Manager ? Manager->CommonIndexes().CheckBoxes[0] : -1;
    if (!Manager || !Manager->IsValidImgIndex(Checked))
        return Rect(0, 0, 16, 16);
    // Measured by the cells the image names, as the glyph painter draws it, also for an image
    // of its own.
    const TPoint Cell = Manager->GetMaskCellSize(Checked);
    return PlacedGlyph(Cell.X, Cell.Y);
}

// 2 while pressed, 1 while hot or focused (not read-only), else 0.
int TkCheckBox::GlyphCellState() const
{
    if (FPressed)
        return 2;
    return SkinData()->ControlIsActive() && !FReadOnly ? 1 : 0;
}

bool TkCheckBox::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    Cache->Canvas()->SetFont(Font());
    TskCacheInfo CI;
    if (!Data->GetParentCacheInfo(CI))
        return false;
    const int ItemState = Data->ControlIsActive() && !FReadOnly ? 1 : 0;
    PaintControlItem(Data, CI, true, ItemState, Rect(0, 0, Cache->Width(), Height()), TPoint{Left(), Top()}, Cache,
                     true);
    PaintCaption();
    if (!PaintGlyph())
        return false;
    if (!Enabled())
        PaintDisabledLook(Cache, DisabledKind(), Parent(), CI, TPoint{Left(), Top()});
    Data->BGChanged = false;
    return true;
}

void TkCheckBox::PaintCaption()
{
    const std::string Text = Caption();
    if (Text.empty())
        return;
    TCanvas* C = SkinData()->CacheBmp->Canvas();
    const TRect Glyph = GlyphRect();
    const int Avail = Width() - (Glyph.Right - Glyph.Left) - FTextIndent - 2 * FMargin - 2;
    RECT Measured{0, 0, Avail, 0};
    DrawTextA(C->Handle(), Text.c_str(), int(Text.size()), &Measured,
              DT_CALCRECT | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
    const int TextHeight = Measured.bottom - Measured.top;
    TRect R;
    R.Top = std::max(FMargin, (Height() - TextHeight) / 2);
    R.Bottom = R.Top + TextHeight;
    if (GetControlsAlignment() == taRightJustify) {
        R.Left = Width() - Avail - FMargin + 2;
        R.Right = R.Left + (Measured.right - Measured.left);
    } else {
        R.Left = FMargin;
        R.Right = FMargin + Avail;
    }
    OffsetRect(R, WordWrap() ? -1 : 0, -1);
    // The painters before leave the image's DC opaque behind the canvas's back.
    C->Brush()->SetStyle(bsClear);
    SetBkMode(C->Handle(), TRANSPARENT);
    const int State = SkinData()->ControlIsActive() && !FReadOnly ? 1 : 0;
    const uint32_t Flags = WordWrap() ? DT_CENTER | DT_WORDBREAK : DT_SINGLELINE;
    // The cached image reaches the screen through the window's DC, mirrored on a mirrored form.
    WriteCachedControlText(SkinData()->CacheBmp.get(), HandleAllocated() && IsMirroredWindow(Handle()), Text, true, R,
                           Flags, SkinData(), State);
    if (Focused() && FShowFocus) {
        ++R.Top;
        if (!WordWrap())
            --R.Bottom;
        InflateRect(R, 1, 1);
        DrawDottedFocusRect(C, R);
    }
}

void TkCheckBox::CopyGlyph(TBitmap* Glyph)
{
    TBitmap* Cache = SkinData()->CacheBmp.get();
    if (!Cache || Cache->Empty() || !Glyph || Glyph->Empty())
        return;
    const TRect G = GlyphRect();
    const int CellWidth = G.Right - G.Left;
    const int CellLeft = GlyphCellState() * CellWidth;
    CopyMaskedRect(G, Rect(CellLeft, 0, CellLeft + CellWidth, G.Bottom - G.Top), Cache, Glyph, EmptyCacheInfo, false);
}

bool TkCheckBox::PaintGlyph()
{
    if (UsableImages()) {
        // The bitmap takes the whole image, all three state cells side by side (the list's
        // Width is three cells): one cell's width would hold the normal cell alone, and the
        // hot and pressed looks would copy nothing.
        std::unique_ptr<TBitmap, TObjectDeleter> Image(CreateBmp24(FImages->Width(), FImages->Height()));
        FImages->Draw(Image->Canvas(), 0, 0, Checked() ? FImgChecked : FImgUnchecked);
        CopyGlyph(Image.get());
        return true;
    }
    if (FGlyphChecked->Width() > 0) {
        if (Checked())
            CopyGlyph(FGlyphChecked.get());
        else if (!FGlyphUnChecked->Empty())
            CopyGlyph(FGlyphUnChecked.get());
        return true;
    }
    const int Index = SkinGlyphIndex();
    if (Index < 0)
        return true;
    TkCommonData* Data = SkinData();
    TskCacheInfo CI;
    if (!Data->GetParentCacheInfo(CI))
        return false;
    const TRect G = GlyphRect();
    PaintGlyphMask(Data->CacheBmp.get(), TPoint{G.Left, G.Top}, GlyphCellState(), 1,
                   Data->GetSkinManager()->Images()[size_t(Index)], CI);
    return true;
}

bool TkCheckBox::PaintToDC(HDC DC)
{
    TkCommonData* Data = SkinData();
    if (Data->IsUpdating() || FFadeTimer)
        return true;
    if (!PrepareCache() || !FillAllCorners(Data, Data->ControlIsActive() ? 1 : 0))
        return false;
    BitBlt(DC, 0, 0, Width(), Height(), Data->CacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    return true;
}

// While a fade runs its timer paints the screen; a picture asked for in between gets the
// frame the screen shows.
void TkCheckBox::PaintShownFadeFrame(HDC DC)
{
    TBitmap* Frame = FFadeTimer->ShownFrame();
    BitBlt(DC, 0, 0, Frame->Width(), Frame->Height(), Frame->Canvas()->Handle(), 0, 0, SRCCOPY);
}

bool TkCheckBox::PaintHandler(HDC DC)
{
    // Ended on the saved window also when the box went in the paint.
    const HWND Wnd = Handle();
    PAINTSTRUCT PS{};
    const bool Painting = DC == nullptr;
    if (Painting)
        DC = BeginPaint(Wnd, &PS);
    const int Saved = SaveDC(DC);
    bool Lives = true;
    if (SkinData()->IsUpdating())
        SkinData()->Updating = true;
    else if (!Painting && FFadeTimer)
        PaintShownFadeFrame(DC);
    else
        Lives = PaintToDC(DC);
    RestoreDC(DC, Saved);
    if (Painting)
        EndPaint(Wnd, &PS);
    return Lives;
}

void TkCheckBox::StopFade()
{
    StopFadeTimer(FFadeTimer, SkinData());
}

void TkCheckBox::RepaintFading(TskAnimatEvent Event)
{
    RepaintWithFade(FFadeTimer, SkinData(), false, 1,
                    AnimEventAllowed(Event, FAnimatEvents, SkinData()->GetSkinManager()));
}

// The messages of a skinned box; true when the platform's check box must not see them.
bool TkCheckBox::SkinnedWndProc(TMessage& Message)
{
    const bool Live = Enabled() && !HasState(this, csDesigning);
    // The pointer's coming or going repaints the box at once, which may run the form's
    // OnPaint and free the box: the message ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Live && FollowFocusAndPointer(Message))
        return true;
    if (!Alive())
        return true;
    // Before the common skin state, which ends this message while the box is skinned.
    if (Message.Msg == WM_UPDATEUISTATE) {
        HideSystemLook();
        return true;
    }
    if (CommonWndProc(Message, SkinData()))
        return true;
    switch (Message.Msg) {
    case WM_ENABLE:
    case WM_NCPAINT: return true;
    case WM_ERASEBKGND: Message.Result = 1; return true;
    // A paint is not held back while a form's animation runs: the forms an animation holds
    // back get no paint meanwhile, so one that arrives is for a form it does not hold (one the
    // skin's rules leave out, say), which nothing paints again afterwards; held back, the box
    // would keep its old look there until some later paint. The animation's picture comes
    // through WM_PRINT.
    case WM_PAINT: return !PaintHandler(TWMPaint{Message}.DC()) || !HasState(this, csDesigning);
    case BM_SETCHECK: StopFade(); return true;
    case WM_KEYDOWN: return Live && SpacePressed(Message);
    case WM_KEYUP: return Live && KeyReleased(Message);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return Live && DragMode() == dmManual && ButtonPressed(Message);
    case WM_LBUTTONUP: return Live && ButtonReleased(Message);
    case WM_PRINT:
    case WM_PRINTCLIENT: PrintBox(Message); return true;
    case CM_ENABLEDCHANGED:
        // A disabled box hears no release: a press under way ends here, or enabled again the
        // box would show it pressed and toggle at the next key's release.
        if (!Enabled())
            FPressed = FPressSlidOff = false;
        inherited::WndProc(Message);
        Repaint();
        return true;
    case CM_VISIBLECHANGED:
        // A hidden box lets go of the mouse its press took (the platform's control): a press
        // under way ends here, so that a release brought back over the box toggles nothing.
        if (!Visible())
            FPressed = FPressSlidOff = false;
        return false;
    case CM_TEXTCHANGED: TextChanged(); return true;
    case CM_CHANGED: StateChanged(); return false;
    case SM_SKINCMD: ParentPainted(Message); return false;
    default: return false;
    }
}

// A live box follows the focus and the pointer before the common skin state sees them;
// true when the focus change is done. The pointer goes on to the common state.
bool TkCheckBox::FollowFocusAndPointer(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER: FocusEntered(Message); return true;
    case WM_KILLFOCUS:
    case CM_EXIT: FocusLeft(Message); return true;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (PressCancelled(Message))
            EndPress();
        return false;
    case CM_MOUSEENTER: PointerEntered(); return false;
    case CM_MOUSELEAVE: PointerLeft(); return false;
    default: return false;
    }
}

// The focus's handlers, the click and the events below may free the box: nothing of it is
// touched once they did.
void TkCheckBox::FocusEntered(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive())
        return;
    SkinData()->BGChanged = true;
    if (FFadeTimer) {
        // The fade runs towards the cached image it began with, which has no focus frame:
        // the image is made again first, or the fade would end on a look the box no longer has.
        if (PrepareCache())
            FFadeTimer->StepFade();
    } else {
        Repaint();
    }
}

void TkCheckBox::FocusLeft(TMessage& Message)
{
    // A press whose release goes elsewhere ends here: a later release toggles nothing.
    FPressed = FPressSlidOff = false;
    StopFade();
    SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive())
        return;
    // OnExit may have hidden the box.
    RedrawAgain(Handle());
    TkCommonData* Data = SkinData();
    Data->Focused = false;
    Data->MouseAbove = false;
    Data->Invalidate();
}

// The system took the mouse: the press ends without a toggle and its pressed look goes.
void TkCheckBox::EndPress()
{
    FPressSlidOff = false;
    if (!FPressed)
        return;
    FPressed = false;
    SkinData()->BGChanged = true;
    Repaint();
}

void TkCheckBox::PointerEntered()
{
    TkCommonData* Data = SkinData();
    if (Data->MouseAbove)
        return;
    Data->MouseAbove = true;
    // The pointer's leaving took the pressed look, not the press: a press brought back while
    // the box still holds the mouse is pressed again, so that its release toggles the box as it
    // does the platform's.
    if (FPressSlidOff && MouseCapture())
        FPressed = true;
    FPressSlidOff = false;
    RepaintFading(aeMouseEnter);
}

void TkCheckBox::PointerLeft()
{
    SkinData()->MouseAbove = false;
    FPressSlidOff = FPressed && MouseCapture();
    FPressed = false;
    RepaintFading(aeMouseLeave);
}

// Only the space bar presses the box; true when the key is taken.
bool TkCheckBox::SpacePressed(TMessage& Message)
{
    const TWMKey Key{Message};
    if (Key.CharCode() != VK_SPACE)
        return false;
    if (FReadOnly)
        return true;
    FPressed = true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (CanFocus())
        SetFocus();
    if (!Alive())
        return true;
    Repaint();
    uint16_t Code = Key.CharCode();
    Fire(OnKeyDown, this, Code, KeyDataToShiftState(Key.KeyData()));
    return true;
}

bool TkCheckBox::KeyReleased(TMessage& Message)
{
    if (FReadOnly)
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    ToggleIfPressed();
    const TWMKey Key{Message};
    uint16_t Code = Key.CharCode();
    if (Alive())
        Fire(OnKeyUp, this, Code, KeyDataToShiftState(Key.KeyData()));
    return true;
}

bool TkCheckBox::ButtonPressed(TMessage& Message)
{
    if (FReadOnly)
        return true;
    FPressed = true;
    // The release comes here wherever it is given, and a press whose mouse another window
    // takes hears of it.
    SetMouseCapture(true);
    // The pressed look is built at once, asking the parent for its background, which may run
    // the form's OnPaint; the focus's coming runs OnEnter. Either may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    RepaintFading(aeMouseDown);
    if (!Alive())
        return true;
    if (CanFocus())
        SetFocus();
    if (!Alive())
        return true;
    const TWMMouse Mouse{Message};
    if (Message.Msg == WM_LBUTTONDBLCLK)
        Fire(OnDblClick, this);
    else
        Fire(OnMouseDown, this, mbLeft, KeysToShiftState(Mouse.Keys()), Mouse.XPos(), Mouse.YPos());
    return true;
}

bool TkCheckBox::ButtonReleased(TMessage& Message)
{
    if (FReadOnly)
        return true;
    const TWMMouse Mouse{Message};
    FPressSlidOff = false;
    // Released off the box, the press comes to nothing.
    if (!PtInRect(ClientRect(), Mouse.Pos()))
        FPressed = false;
    const TLifeFlag::TWatch Alive = LifeWatch();
    ToggleIfPressed();
    if (!Alive())
        return true;
    SetMouseCapture(false);
    Fire(OnMouseUp, this, mbLeft, KeysToShiftState(Mouse.Keys()), Mouse.XPos(), Mouse.YPos());
    return true;
}

void TkCheckBox::ToggleIfPressed()
{
    if (!FPressed)
        return;
    FPressed = false;
    Toggle();
}

// The platform's visual style would draw over the skinned box.
void TkCheckBox::HideSystemLook()
{
    if (ThemesInUse() && !HasState(this, csDesigning))
        VisualStyleOff(Handle());
}

// A window made again comes with the platform's look.
void TkCheckBox::CreateWnd()
{
    inherited::CreateWnd();
    if (SkinData()->Skinned())
        HideSystemLook();
}

void TkCheckBox::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

// The print ends with the skinned picture: the button's own print would draw its plain box over it.
void TkCheckBox::PrintBox(TMessage& Message)
{
    SkinData()->Updating = false;
    // The screen shows the box through its own DC, mirrored when it is laid out right to left.
    DrawLaidOutAsWindow(Handle(), TWMPrint{Message}.DC(), Width(), Height(), [this](HDC Laid) { PaintHandler(Laid); });
}

// The box keeps fitting its caption. The new size runs OnResize, which may free the box.
void TkCheckBox::TextChanged()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (AutoSize())
        AdjustSize();
    if (Alive())
        Repaint();
}

void TkCheckBox::StateChanged()
{
    if (HasState(this, csDesigning))
        SkinData()->Invalidate();
    else
        RepaintFading(aeMouseUp);
}

// A box that held its painting back while its parent painted paints now.
void TkCheckBox::ParentPainted(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    if (TSMSkinCmd{Message}.Command() != SMC_PARENTPAINTED || !(Data->IsUpdating() || Data->PartlyPainted))
        return;
    Data->Updating = false;
    if (!HasState(this, csDesigning))
        Repaint();
}

bool TkCheckBox::HandleOwnSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_STOPFADING: {
        // The fade's frames blend towards the image it began with: a change made meanwhile,
        // or a fade stopped half-way, would stay off the screen until some later paint.
        const bool Fading = FFadeTimer != nullptr;
        StopFade();
        if (Fading)
            Repaint();
        return true;
    }
    case SMC_PREPARECACHE:
        if (SkinData()->Skinned() && !PrepareCache())
            return true;
        break;
    case SMC_SETNEWSKIN:
    case SMC_REMOVESKIN:
    case SMC_REFRESH:
        if (Cmd.Names(SkinData()->GetSkinManager()))
            StopFade();
        break;
    }
    return FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
        if (Command == SMC_REMOVESKIN && HandleAllocated()) {
            // The platform's button paints the box again, in the application's visual style;
            // at design time the skin never switched the style off, and the designer's stays.
            SendMessageA(Handle(), BM_SETCHECK, State(), 0);
            TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc();
            if (SetWindowTheme && !HasState(this, csDesigning))
                SetWindowTheme(Handle(), nullptr, nullptr);
        }
        // Without the skin an auto-sized box fits its plain look again, as one made without
        // it does; the skinned size would stay otherwise.
        if (Command == SMC_REFRESH || Command == SMC_REMOVESKIN) {
            // A new fitted size runs OnResize, which may free the box.
            const TLifeFlag::TWatch Alive = LifeWatch();
            AdjustSize();
            if (!Alive())
                return;
        }
        if (Command != SMC_SETNEWSKIN)
            Repaint();
    });
}

bool TkCheckBox::DroppedWhilePlain(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (TWMKey{Message}.CharCode() == VK_SPACE)
            FPressed = true;
        return false;
    case WM_LBUTTONDOWN: FPressed = true; return false;
    case WM_KEYUP:
    case WM_LBUTTONUP: FPressed = false; return false;
    // A press whose release goes elsewhere ends here too, or the box would go on dropping
    // the states the program sets.
    case WM_KILLFOCUS: FPressed = false; return false;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (PressCancelled(Message))
            FPressed = false;
        return false;
    // A read-only box shows no pressed look.
    case BM_SETCHECK:
    case BM_SETSTATE: return FReadOnly && FPressed && !ControlState().Contains(csCreating);
    case WM_LBUTTONDBLCLK: return FReadOnly;
    default: return false;
    }
}

void TkCheckBox::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    const bool SkinnedPath = ControlIsReady(this) && SkinData()->Skinned(true);
    // The pointer's events are the caller's code, which may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (SkinnedPath) {
        if (!SkinnedWndProc(Message))
            inherited::WndProc(Message);
    } else {
        if (ControlIsReady(this) && CommonWndProc(Message, SkinData()))
            return;
        if (DroppedWhilePlain(Message))
            return;
        inherited::WndProc(Message);
    }
    if (Alive())
        FSkin.MessageHandled(Message);
    // The box keeps fitting its caption, also in a new font (its own or its parent's).
    if (Message.Msg == CM_FONTCHANGED || (Message.Msg == CM_TEXTCHANGED && !SkinnedPath))
        AdjustSize();
}
