/*
 * An owner-drawn push button that paints its own face, caption and glyph, with styles, visual
 * themes, a drop-down menu and repeated clicks while held. The platform button is created
 * owner-drawn, so every paint arrives as CN_DRAWITEM and goes through DrawItem, which fills a
 * see-through background, draws the face for the current state and then the glyph with the
 * caption. The glyph comes from a bitmap, an image list reference or an action's image list; the
 * layout, caption effects and glyph report their changes to FontChanged, which repaints. A theme
 * handle is kept while a window exists and reopened whenever the style, the theme switch or the
 * system theme changes. FMouseInside and FFaceState, kept by the mouse messages and DrawItem,
 * decide the hot look, the repeat ticks and whether OnMouseEnter fires.
 */
#include "Components/xc/XcCustomButton.h"

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcGlyph.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"

namespace {
// The styles an older form file's "Style" names, by position; the empty first entry
// stands for none.
constexpr const char* LegacyButtonStyleNames[] = {"", "nbsWin31", "nbsWin40"};

// The magenta that an action's glyph leaves transparent.
constexpr TColor ActionGlyphBackground = 0xFF00FF;

// The face state of a drawing: disabled, pressed, hot or normal.
uint8_t ButtonFaceStateOf(bool Enabled, bool Selected, bool Hot)
{
    // The order decides the state: a disabled button reads 1 even when pressed or hot, and a
    // pressed one reads 4 even when hot; DrawItem stores the result in FFaceState.
    if (!Enabled)
        return 1;
    if (Selected)
        return 4;
    return Hot ? 2 : 0;
}
}

TXcCustomButton::TXcCustomButton(TComponent* AOwner)
    : TButton(AOwner),
      FButtonLayout(New<TXcButtonLayout>()),
      FDrawCanvas(New<TCanvas>()),
      FFontFX(New<TXcFxCaption>()),
      FButtonGlyph(New<TXcGlyph>()),
      FImage(this, [this](TObject*) { ImageChanged(); })
{
    IncludeControlStyle(csReplicatable);
    // A new button is 75 by 25 at its current place.
    SetBounds(Left(), Top(), 75, 25);
    // The layout, caption effects and glyph all report to FontChanged, which repaints the button
    // unless it is loading.
    FButtonLayout->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    FFontFX->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    FButtonGlyph->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TXcCustomButton::~TXcCustomButton()
{
    // The repeat timer stops first so no tick clicks a button being torn down; the sub-objects'
    // handlers are cleared so their changes during teardown no longer reach FontChanged.
    FreeRepeatTimer();
    FButtonGlyph->OnChange = nullptr;
    FButtonLayout->OnChange = nullptr;
    FFontFX->OnChange = nullptr;
    CloseThemes();
}

int32_t TXcCustomButton::QueryInterface(const TGUID& IID, void** Obj)
{
    return QueryInterfaces<IXcCtlXPControl, IXcBackground>(this, IID, Obj);
}

void TXcCustomButton::Loaded()
{
    TButton::Loaded();
    // A global list is named in the stored settings by text rather than held by reference, so the
    // glyph is rebuilt from it once loading is over.
    if (IsGlobalList(FImage.List()))
        ImageChanged();
}

void TXcCustomButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TButton::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Only a removal matters here: the menu pointer and the image reference both let go of the
    // freed component.
    if (AComponent && AComponent == FDropDownMenu)
        FDropDownMenu = nullptr;
    if (Operation == opRemove)
        FImage.Removed(AComponent);
}

void TXcCustomButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    uint8_t Changes = 0;
    if (ALeft != Left() || ATop != Top())
        Changes |= 2;
    if (AWidth != Width() || AHeight != Height())
        Changes |= 1;
    // A new size runs the caller's OnResize, which may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TButton::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Only a size or position that differs from the current one is reported, and only to a living
    // button that is not loading.
    if (Alive() && Changes && !HasState(this, csLoading))
        BoundsChanged(Changes);
}

bool TXcCustomButton::IsThemed()
{
    TXcApplication* App = xc::LibraryApplication;
    // Unlike the windowless controls, theming here also needs the theme service to be available.
    if (!ThemeSupported() || !App || !App->UseThemes() || !ThemeService().Available())
        return false;
    return FCtlXP;
}

std::string TXcCustomButton::GetThemeClassName()
{
    // The theme class follows the style: the classic styles draw as a button, the combo style as a
    // combo box, and every other style as a toolbar button.
    switch (FButtonStyle) {
    case ubsWin31:
    case ubsWin40:
    case ubsIde:
    case ubsIntegrated:
    case ubsWin40Ext: return "BUTTON";
    case ubsCombo: return "COMBOBOX";
    default: return "TOOLBAR";
    }
}

void TXcCustomButton::OpenThemes()
{
    // A theme handle needs the window, so none is opened before the window exists or while theming
    // is off; CreateWnd opens it and DestroyWnd closes it.
    FThemeHandle =
        IsThemed() && HandleAllocated() ? ThemeService().OpenThemeData(Handle(), GetThemeClassName()) : nullptr;
}

void TXcCustomButton::CloseThemes()
{
    if (FThemeHandle && ThemeService().Available())
        ThemeService().CloseThemeData(FThemeHandle);
    FThemeHandle = nullptr;
}

void TXcCustomButton::ThemeChanged()
{
    // The old handle is closed and a new one opened so the face picks up the new theme state.
    Invalidate();
    CloseThemes();
    OpenThemes();
}

void TXcCustomButton::SetCtlXP(bool Value)
{
    if (FCtlXP == Value)
        return;
    FCtlXP = Value;
    ThemeChanged();
}

TBitmap* TXcCustomButton::GetBackgroundImage()
{
    return GetParentBackgroundImage(this);
}

bool TXcCustomButton::HasBackgroundImage()
{
    return HasParentBackgroundImage(this);
}

bool TXcCustomButton::DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t, TPoint Origin)
{
    // Without a parent image this returns False, and DrawItem then fills the rectangle with Color
    // instead.
    TBitmap* Image = GetBackgroundImage();
    if (!Image)
        return false;
    TPoint Q;
    MapControlToBackground(this, Origin, Q);
    // The source is the area of R's size at the mapped point: for R of 75 by 25 and Q at (10, 20)
    // it is (10, 20, 85, 45).
    Canvas->CopyRect(R, Image->Canvas(), TRect{Q.X, Q.Y, Q.X + R.Width(), Q.Y + R.Height()});
    return true;
}

bool TXcCustomButton::IsSeeThrough()
{
    // See-through styles and themed drawing paint the parent's picture first and skip erasing in
    // WM_ERASEBKGND.
    return FButtonStyle == ubsExplorer || FButtonStyle == ubsExplorerColored || FButtonStyle == ubsOfficeTransp ||
           IsThemed();
}

void TXcCustomButton::MapToBackground(TPoint P, TPoint& Q)
{
    MapControlToBackground(this, P, Q);
}

HPALETTE TXcCustomButton::GetBackgroundPalette()
{
    return GetParentBackgroundPalette(this);
}

void TXcCustomButton::SetButtonLayout(TXcButtonLayout* Value)
{
    // The button keeps its own layout object and takes Value's settings into it.
    FButtonLayout->Assign(Value);
}

void TXcCustomButton::SetFontFX(TXcFxCaption* Value)
{
    FFontFX->Assign(Value);
}

void TXcCustomButton::SetButtonStyle(TXcUserButtonStyle Value)
{
    if (FButtonStyle == Value)
        return;
    // The grey glyph look goes with the flat, uncoloured styles.
    const bool Grey = Value == ubsFlatUnColored || Value == ubsNavigator || Value == ubsExplorer;
    FButtonGlyph->SetStyle(Grey ? 1 : 0);
    FButtonStyle = Value;
    // The theme class depends on the style, so the handle is reopened.
    CloseThemes();
    OpenThemes();
    Invalidate();
}

void TXcCustomButton::SetDropDownMenu(TPopupMenu* Value)
{
    if (FDropDownMenu == Value)
        return;
    FDropDownMenu = Value;
    // FreeNotification makes Notification clear the pointer when the menu is freed.
    if (Value)
        FreeNotification(Value);
}

void TXcCustomButton::SetMultiLine(bool Value)
{
    if (FMultiLine == Value)
        return;
    FMultiLine = Value;
    // FontChanged with no sender only repaints, unless the button is loading.
    FontChanged(nullptr);
}

void TXcCustomButton::SetUseCaption(bool Value)
{
    if (FUseCaption == Value)
        return;
    FUseCaption = Value;
    FontChanged(nullptr);
}

TBitmap* TXcCustomButton::Glyph() const
{
    return FButtonGlyph->Glyph();
}

HPALETTE TXcCustomButton::GetPalette()
{
    // The picture's palette here is the glyph bitmap's.
    return Glyph()->Palette();
}

void TXcCustomButton::SetGlyph(TBitmap* Value)
{
    // A glyph set directly replaces the image list picture, so the reference is dropped; while
    // loading, the stored glyph and the stored reference both arrive and the reference is kept.
    if (!HasState(this, csLoading))
        FImage.SetList(nullptr);
    FButtonGlyph->SetGlyph(Value);
    Invalidate();
}

int TXcCustomButton::NumGlyphs() const
{
    return FButtonGlyph->NumGlyphs();
}

void TXcCustomButton::SetNumGlyphs(int Value)
{
    if (Value == FButtonGlyph->NumGlyphs())
        return;
    FButtonGlyph->SetNumGlyphs(Value);
    Invalidate();
}

std::string TXcCustomButton::GetCaptionText()
{
    // With UseCaption off the caption is empty and the glyph draws alone.
    return FUseCaption ? Caption() : std::string();
}

void TXcCustomButton::ImageChanged()
{
    // Runs on every change of the image reference. Without a usable picture the glyph is cleared;
    // otherwise the picture at the reference's list index and image index is drawn into a
    // temporary bitmap, freed on leaving the block, and handed to the glyph.
    if (ImageMissing()) {
        FButtonGlyph->SetGlyph(nullptr);
    } else {
        std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
        FImage.List()->GetBitmap(FImage.ListIndex(), FImage.ImageIndex(), Image.get());
        FButtonGlyph->SetGlyph(Image.get());
    }
    Invalidate();
}

void TXcCustomButton::FontChanged(TObject* Sender)
{
    if (HasState(this, csLoading))
        return;
    // Only a change of the font or of the caption effects touches the font: the button stops
    // following its parent's font, and a rotated caption is checked against the font.
    if (Sender && (Sender == Font() || Sender == FFontFX.get())) {
        SetParentFont(false);
        if (FFontFX->Angle() != 0 && !IsTrueTypeFont(Font())) {
            // A rotated caption needs a TrueType font; the font's change comes back here.
            if (Sender == FFontFX.get()) {
                Font()->SetName("Arial");
                return;
            }
            // A non-TrueType font chosen while the caption is rotated removes the rotation
            // instead.
            FFontFX->SetAngle(0);
        }
    }
    Invalidate();
}

void TXcCustomButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    TButton::ActionChange(Sender, CheckDefaults);
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A)
        return;
    TCustomActionList* List = A->ActionList();
    TCustomImageList* Images = List ? List->Images() : nullptr;
    // Every pictured action lends its picture, also when another one's is showing.
    if (Images && A->ImageIndex() >= 0 && Images->Count() > A->ImageIndex()) {
        // Reached only for an index inside the list: with 5 images, 0 to 4 get here, while 5 or -1
        // do not.
        std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
        // The bitmap takes the list's size and is filled with the magenta first, so the action's
        // image drawn over it keeps its transparent parts.
        Image->SetSize(Images->Width(), Images->Height());
        Image->Canvas()->Brush()->SetColor(ActionGlyphBackground);
        Image->Canvas()->FillRect(TRect{0, 0, Images->Width(), Images->Height()});
        Images->Draw(Image->Canvas(), 0, 0, A->ImageIndex(), true);
        FButtonGlyph->SetGlyph(Image.get());
        Invalidate();
    } else if (!HasState(A, csLoading)) {
        // An action without a valid picture clears the glyph through SetGlyph, which also drops
        // the image list reference; a loading action leaves the glyph alone.
        SetGlyph(nullptr);
    }
}

void TXcCustomButton::ReadLegacyStyle(const std::string& Ident)
{
    // The auto-detect name of older files reads as ubsWin40.
    if (Ident == "nbsAutoDetect") {
        SetButtonStyle(ubsWin40);
        return;
    }
    // A name at position i gives the style of ordinal i, so "nbsWin31" is ubsWin40.
    for (int I = 0; I < 3; ++I)
        if (Ident == LegacyButtonStyleNames[I]) {
            SetButtonStyle(static_cast<TXcUserButtonStyle>(I));
            return;
        }
}

void TXcCustomButton::ReadLegacyExtStyle(const std::string& Name)
{
    // Themed starts as the current switch, so SetCtlXP, with its theme reopening, runs only when
    // the name read changes it.
    bool Themed = FCtlXP;
    if (!ReadButtonStyleIdent(Name, FButtonStyle, Themed))
        return;
    if (Themed != FCtlXP)
        SetCtlXP(Themed);
}

void TXcCustomButton::CreateParams(TCreateParams& Params)
{
    TButton::CreateParams(Params);
    // Owner drawing makes the platform leave painting to the button and send each paint as
    // CN_DRAWITEM, which DrawItem answers.
    Params.Style |= BS_OWNERDRAW;
}

void TXcCustomButton::CreateWnd()
{
    TButton::CreateWnd();
    OpenThemes();
}

void TXcCustomButton::DestroyWnd()
{
    TButton::DestroyWnd();
    CloseThemes();
}

void TXcCustomButton::SetButtonStyle(bool ADefault)
{
    // This overload is the platform's default-button switch, not the style setter; the default
    // look decides the frame DrawItem draws, so the button repaints when it changes.
    TButton::SetButtonStyle(ADefault);
    if (FDefaultLook == ADefault)
        return;
    FDefaultLook = ADefault;
    Refresh();
}

void TXcCustomButton::DrawFace(TCanvas* Canvas, bool Hot, TRect& R, int State, uint16_t Flags)
{
    DrawThemedButtonFace(this, Canvas, Hot, R, FButtonStyle, State, Flags, Color(), FThemeHandle);
}

void TXcCustomButton::DrawCaptionAndGlyph(TCanvas* Canvas, const TRect& R, uint32_t TextFormat)
{
    const TXcGlyphTextFlags Flags = gtAuto3D | (Enabled() ? gtEnabled : 0);
    // FFaceState, set by DrawItem just before, picks the glyph's look for the state.
    FButtonGlyph->DrawWithCaption(Canvas, GetCaptionText(), FFontFX.get(), R, FFaceState, FButtonLayout.get(), Flags,
                                  FMultiLine, TextFormat);
}

void TXcCustomButton::DrawItem(const DRAWITEMSTRUCT& Item)
{
    // The canvas borrows the item's device context only for this call; its handle is cleared on
    // both the normal and the failing path, so the canvas keeps no context after the paint.
    FDrawCanvas->SetHandle(Item.hDC);
    try {
        TRect R = ClientRect();
        const bool Enabled = this->Enabled();
        // The hot look comes from FMouseInside, not from the platform's item state.
        FFaceState = ButtonFaceStateOf(Enabled, Item.itemState & ODS_SELECTED, FMouseInside);
        const bool Themed = IsThemed();
        // Each state takes the face flag the face routine draws for it: the focus
        // rectangle for the focused button, the black frame for the active default one.
        uint16_t Flags = bffRounded;
        if (Item.itemState & ODS_FOCUS)
            Flags |= bffFocused;
        if (FDefaultLook && Enabled)
            Flags |= bffDefault;
        if (FMouseInside)
            Flags |= bffHot;
        if (Themed)
            Flags |= bffUseTheme;
        if (IsSeeThrough()) {
            // A see-through button gets the parent's picture under it, or a solid Color fill when
            // there is none or it cannot be drawn.
            if (!(HasBackgroundImage() && DrawBackgroundPart(FDrawCanvas.get(), R, 0, TPoint{0, 0}))) {
                FDrawCanvas->Brush()->SetColor(Color());
                FDrawCanvas->Brush()->SetStyle(bsSolid);
                FDrawCanvas->FillRect(R);
            }
        }
        DrawFace(FDrawCanvas.get(), FMouseInside, R, FFaceState, Flags);
        // Other styles draw caption and glyph in the button's font, read right to left when the
        // control reads that way; a themed combo button is left to the face alone.
        if (FButtonStyle != ubsCombo) {
            FDrawCanvas->SetFont(Font());
            DrawCaptionAndGlyph(FDrawCanvas.get(), R, UseRightToLeftReading() ? DT_RTLREADING : 0);
        } else if (!Themed) {
            // A combo button shows only its arrow, highlighted while hot.
            std::unique_ptr<TXcButtonLayout, TObjectDeleter> Arrow(New<TXcButtonLayout>());
            Arrow->SetArrow(true);
            Arrow->SetArrowSize(4);
            Arrow->SetArrowIndent(-1);
            if (FFaceState == 2)
                Arrow->SetArrowColor(clHighlight);
            DrawGlyphText(FDrawCanvas.get(), std::string(), FFontFX.get(), R, nullptr, nullptr, Arrow.get(), false,
                          false, false, gtAuto3D | (Enabled ? gtEnabled : 0), 0);
        }
    } catch (...) {
        FDrawCanvas->SetHandle(nullptr);
        throw;
    }
    FDrawCanvas->SetHandle(nullptr);
}

void TXcCustomButton::Click()
{
    // Without a menu, or while the menu is already dropping down, a click is the platform's plain
    // click.
    if (!FDropDownMenu || FDroppingDown) {
        TButton::Click();
        return;
    }
    // The click's handler may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // With a menu, the button fires OnClick itself and then drops the menu down.
    Fire(OnClick, this);
    if (Alive())
        DropDown();
}

void TXcCustomButton::DropDown()
{
    if (!FDropDownMenu || FDroppingDown)
        return;
    // A button without the default look takes the focus before the menu shows.
    if (!FDefaultLook && CanFocus())
        SetFocus();
    // The button is set pushed and repainted at once, so it shows pressed while the menu is up.
    SendMessageA(Handle(), BM_SETSTATE, 1, 0);
    Refresh();
    // FDroppingDown keeps clicks during the drop-down plain and stops a second drop-down from
    // starting.
    FDroppingDown = true;
    // The event and the item chosen from the menu may free the button: once it is gone,
    // nothing of it is touched.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        Fire(OnDropDown, this);
        // The event may have replaced, removed or freed the menu: only the one there now shows.
        if (Alive() && FDropDownMenu) {
            // The menu opens below the left corner moved right by FDropDownIndent, or with
            // FDropDownRight at the top right corner moved down: with Height 25 and indent 3 the
            // point is client (3, 25) in screen terms.
            TPoint At = FDropDownRight ? ClientToScreen(TPoint{Width(), 0}) : ClientToScreen(TPoint{0, Height()});
            if (FDropDownRight)
                At.Y += FDropDownIndent;
            else
                At.X += FDropDownIndent;
            FDropDownMenu->Popup(At.X, At.Y);
        }
    } catch (...) {
        // A handler or chosen item that fails must not leave the button pushed and dropping
        // down: every later click would then be a plain click and never show the menu.
        if (Alive())
            EndDropDown();
        throw;
    }
    // EndDropDown runs once Popup has returned, and only on a living button.
    if (Alive())
        EndDropDown();
}

void TXcCustomButton::EndDropDown()
{
    // The clicks that closed the menu are not the button's.
    MSG Pending;
    // Mouse messages still queued for the button's window are taken out and dropped.
    while (PeekMessageA(&Pending, Handle(), WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE)) {
    }
    // Whatever window holds the mouse is told to cancel its mode, so no capture outlives the menu.
    if (HWND Captured = GetCapture())
        SendMessageA(Captured, WM_CANCELMODE, 0, 0);
    // The button then leaves the drop-down state and is drawn unpressed with the normal face
    // state.
    FDroppingDown = false;
    FFaceState = 0;
    SendMessageA(Handle(), BM_SETSTATE, 0, 0);
}

void TXcCustomButton::RepeatClick()
{
    // The first tick comes after FRepeatingDelay; from then on the timer waits FRepeatingInterval
    // between clicks.
    if (FRepeatTimer)
        FRepeatTimer->SetInterval(FRepeatingInterval);
    Click();
}

void TXcCustomButton::FreeRepeatTimer()
{
    if (!FRepeatTimer)
        return;
    // The handler is cleared and the timer stopped before it is freed, so it can no longer call
    // Tick.
    FRepeatTimer->OnTimer = nullptr;
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer.reset();
}

void TXcCustomButton::ShowHot(bool Hot)
{
    FMouseInside = Hot;
    // Leaving resets the face state, so the next entry announces OnMouseEnter again.
    if (!Hot)
        FFaceState = 0;
    // A see-through button is invalidated so the parent's picture is redrawn under it; an opaque
    // one repaints at once.
    if (IsSeeThrough())
        Invalidate();
    else
        Repaint();
}

void TXcCustomButton::MouseEnterMessage(TMessage& Message)
{
    // The handlers, every control's and its own, may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TButton::Dispatch(Message);
    if (!Alive() || HasState(this, csDesigning))
        return;
    // A button last drawn pressed (or disabled, or hot) does not announce the mouse.
    if (FFaceState == 0)
        Fire(OnMouseEnter, this);
    // The hot look is set only if OnMouseEnter left the button alive and it is not already hot.
    if (Alive() && !FMouseInside)
        ShowHot(true);
}

void TXcCustomButton::MouseLeaveMessage(TMessage& Message)
{
    // The handlers, every control's and its own, may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TButton::Dispatch(Message);
    if (!Alive() || HasState(this, csDesigning))
        return;
    Fire(OnMouseExit, this);
    if (!Alive())
        return;
    if (FMouseInside)
        ShowHot(false);
    // With FHideHint the application's hint is hidden as the mouse leaves.
    if (FHideHint && Application)
        Application->HideHint();
}

void TXcCustomButton::LeftButtonDown(TMessage& Message)
{
    TButton::Dispatch(Message);
    // Repetition needs RepeatedClick, and an existing timer stops a second press, such as a double
    // click, from making another.
    if (!FRepeatedClick || FRepeatTimer)
        return;
    auto Tick = [this](TObject*) {
        // A tick while the mouse is outside clicks nothing, but the timer keeps running until it
        // is freed.
        if (FMouseInside)
            RepeatClick();
    };
    FRepeatTimer.reset(New<TXcTimer>(FRepeatingDelay, Tick, true, FUseGlobalTimer));
}

void TXcCustomButton::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_DRAWITEM:
        DrawItem(*TWMDrawItem{Message}.DrawItemStruct());
        Message.Result = 1;
        return;
    case CN_MEASUREITEM: {
        MEASUREITEMSTRUCT* Measure = TWMMeasureItem{Message}.MeasureItemStruct();
        // The item's size is the button's current size.
        Measure->itemWidth = static_cast<UINT>(Width());
        Measure->itemHeight = static_cast<UINT>(Height());
        Message.Result = 1;
        return;
    }
    case CM_MOUSEENTER: MouseEnterMessage(Message); return;
    case CM_MOUSELEAVE: MouseLeaveMessage(Message); return;
    case CM_ENABLEDCHANGED:
        TButton::Dispatch(Message);
        Invalidate();
        return;
    case CM_FONTCHANGED:
        TButton::Dispatch(Message);
        // A font change goes through FontChanged with the font as sender, so the parent font is
        // let go and a rotated caption is checked.
        FontChanged(Font());
        return;
    case CM_VISIBLECHANGED:
        // WParam 0 means the button turns hidden: it can no longer be hot and the repetition
        // stops.
        if (Message.WParam == 0) {
            FMouseInside = false;
            FreeRepeatTimer();
        }
        TButton::Dispatch(Message);
        return;
    case WM_LBUTTONDBLCLK:
        // A double click is a second press.
        Message.Result = Perform(WM_LBUTTONDOWN, Message.WParam, Message.LParam);
        return;
    case WM_LBUTTONDOWN: LeftButtonDown(Message); return;
    case WM_LBUTTONUP:
        TButton::Dispatch(Message);
        // Releasing the mouse ends repeated clicking.
        if (FRepeatedClick)
            FreeRepeatTimer();
        return;
    case WM_CAPTURECHANGED:
        // The platform button lets the mouse go when its press ends without a release
        // (cancel mode, the focus moved, another window took the mouse): the repetition
        // ends with it, else the button clicked on while nothing held it.
        if (TWMCaptureChanged{Message}.NewCapture() != Handle())
            FreeRepeatTimer();
        TButton::Dispatch(Message);
        return;
    case WM_ERASEBKGND:
        // A see-through button reports the background erased without erasing it, so the parent's
        // picture that DrawItem paints is not wiped first.
        if (IsSeeThrough()) {
            Message.Result = 1;
            return;
        }
        TButton::Dispatch(Message);
        return;
    case WM_THEMECHANGED:
        TButton::Dispatch(Message);
        // The platform handles the theme message first; then the handle is reopened and the button
        // repainted.
        ThemeChanged();
        return;
    case CM_XcTHEMECHANGED: ThemeChanged(); return;
    default: TButton::Dispatch(Message);
    }
}
