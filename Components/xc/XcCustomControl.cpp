/*
 * Base control of the library. It paints a background and a flat or focus frame, and lets a face
 * controller supply colour, font, fill, effects and theme choices in place of its own fields. The
 * background is a theme parent background drawn in WM_ERASEBKGND, a parent image, or the face
 * colour; FThemeBackgroundDrawn carries the erase's result into PaintBackground. Frames are drawn
 * straight onto the window's DC, so the focus, hover and repaint paths each redraw the frame that
 * matches the state. Hit testing turns the borders into sizing codes and the move rectangle into a
 * caption, and WM_NCLBUTTONDOWN with WM_MOVE reports moves made by the user through DoMoved.
 */
#include "Components/xc/XcCustomControl.h"

#include <vssym32.h>

#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomImageList.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

// Classifies P against a band BorderWidth wide inside Client, checking the corners before the
// edges. Example: Client 0,0,100,40 with border 4 gives inner 4,4,96,36, so P (98,38) is
// HTBOTTOMRIGHT, while P (50,20) gives 0, which means no sizing.
int SizingHitCode(const TRect& Client, int BorderWidth, TPoint P)
{
    const TRect Inner{Client.Left + BorderWidth, Client.Top + BorderWidth, Client.Right - BorderWidth,
                      Client.Bottom - BorderWidth};
    const bool Below = P.Y >= Inner.Bottom;
    const bool Above = P.Y < Inner.Top;
    const bool Right = P.X >= Inner.Right;
    const bool Left = P.X < Inner.Left;
    if (Below && Right)
        return HTBOTTOMRIGHT;
    if (Below && Left)
        return HTBOTTOMLEFT;
    if (Below)
        return HTBOTTOM;
    if (Above && Right)
        return HTTOPRIGHT;
    if (Above && Left)
        return HTTOPLEFT;
    if (Above)
        return HTTOP;
    if (Right)
        return HTRIGHT;
    if (Left)
        return HTLEFT;
    return 0;
}

// The owned effects object reports every change to SubObjectChanged; a new control starts at 100
// by 40 and out of the tab order.
TXcCustomControl::TXcCustomControl(TComponent* AOwner)
    : TCustomControl(AOwner), TXcImageHolder(this, [this](TObject* Sender) { ImageListChanged(Sender); }), FBackFX(New<TXcBitmapEffectObject>())
{
    FBackFX->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    SetBounds(Left(), Top(), 100, 40);
    SetTabStop(false);
}

// The controller is left first so it drops its pointer to this control. OnChange is cleared before
// the effects object goes, so its destruction cannot call back into a control that is being
// destroyed.
TXcCustomControl::~TXcCustomControl()
{
    SetFaceController(nullptr);
    FBackFX->OnChange = nullptr;
    FBackFX.reset();
}

int32_t TXcCustomControl::QueryInterface(const TGUID& IID, void** Obj)
{
    return QueryInterfaces<IXcCtlXPControl, IXcFaceClient, IXcBackground, IXcMoveSizeControl>(this, IID, Obj);
}

// The image holder finishes its loading only after the base has read all properties.
void TXcCustomControl::Loaded()
{
    TCustomControl::Loaded();
    FImage.Loaded();
}

// Used to skip repaints and refreshes while the control is being streamed in or freed.
bool TXcCustomControl::LoadingOrDestroying() const
{
    return HasState(this, csLoading) || HasState(this, csReading) || IsDestroying(this);
}

void TXcCustomControl::SetCtlXP(bool Value)
{
    if (FCtlXP == Value)
        return;
    FCtlXP = Value;
    ThemeChanged();
}

// A transparent control drops csOpaque so that what lies behind it shows; CM_XcTRANSPARENCYCHANGED
// then rebuilds the window.
void TXcCustomControl::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    if (Value)
        ExcludeControlStyle(csOpaque);
    else
        IncludeControlStyle(csOpaque);
    Perform(CM_XcTRANSPARENCYCHANGED, 0, 0);
}

void TXcCustomControl::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    FlatChanged();
    // Without a window there is nothing to draw on yet: its first painting shows the look.
    if (!HandleAllocated())
        return;
    if (FFlat)
        DrawFlatFrame();
    else
        DrawFocusFrame();
}

// The old controller loses this client before SetReference stores the new one, and the new one
// gains it after, so both client lists stay in step.
void TXcCustomControl::SetFaceController(TXcFaceController* Value)
{
    if (FFaceController == Value)
        return;
    if (FFaceController)
        FFaceController->RemoveClient(this);
    SetReference(FFaceController, Value);
    if (FFaceController)
        FFaceController->AddClient(this);
    if (!LoadingOrDestroying())
        Invalidate();
}

// The settings of Value go into the object this control owns; FBackFX itself is never replaced, so
// the OnChange link made in the constructor stays.
void TXcCustomControl::SetBackFX(TXcBitmapEffectObject* Value)
{
    FBackFX->Assign(Value);
}

// Only removals matter: each reference this control holds to the removed component is cleared. The
// effects' image list is left alone while this control itself is being destroyed.
void TXcCustomControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    FImage.Removed(AComponent);
    if (AComponent == FFaceController)
        SetFaceController(nullptr);
    if (!IsDestroying(this) && FBackFX && AComponent == FBackFX->AlphaBlend()->ImageList())
        FBackFX->AlphaBlend()->SetImageList(nullptr);
}

// The count never falls below 0, so an extra EndUpdate changes nothing; only the call that reaches
// 0 with Repaint set asks for a repaint.
void TXcCustomControl::EndUpdate(bool Repaint)
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0 && Repaint)
        SubObjectChanged(nullptr);
}

// Themed only when the platform and the library's application both allow themes and the face's
// CtlXP is on, whether it comes from the controller or from this control.
bool TXcCustomControl::IsThemed()
{
    TXcApplication* App = xc::LibraryApplication;
    if (!ThemeSupported() || !App || !App->UseThemes() || !App->ThemesAvailable())
        return false;
    return GetFaceCtlXP();
}

// Each GetFace method answers the controller's value when one is attached; font and effects fall
// back to this control's own when the controller answers nullptr.
TFont* TXcCustomControl::GetFaceFont()
{
    TFont* Face = FFaceController ? FFaceController->GetFont(this) : nullptr;
    return Face ? Face : Font();
}

TXc3DCaption* TXcCustomControl::GetFaceCaption3D()
{
    return FFaceController ? FFaceController->GetCaption3D(this) : nullptr;
}

bool TXcCustomControl::GetFaceTransparent()
{
    return FFaceController ? FFaceController->GetTransparent(this) : FTransparent;
}

bool TXcCustomControl::GetFaceThemeState()
{
    return FFaceController ? FFaceController->GetThemeState(this) : FCtlXP;
}

TColor TXcCustomControl::GetFaceColor()
{
    return FFaceController ? FFaceController->GetColor(this) : Color();
}

TXcFillObject* TXcCustomControl::GetFaceFill()
{
    return FFaceController ? FFaceController->GetFill(this) : nullptr;
}

TXcBitmapEffectObject* TXcCustomControl::GetFaceBackFX()
{
    TXcBitmapEffectObject* Face = FFaceController ? FFaceController->GetBackFX(this) : nullptr;
    return Face ? Face : FBackFX.get();
}

bool TXcCustomControl::GetFaceCtlXP()
{
    return FFaceController ? FFaceController->GetCtlXP(this) : FCtlXP;
}

bool TXcCustomControl::GetFaceCtl3D()
{
    return FFaceController ? FFaceController->GetCtl3D(this) : Ctl3D();
}

TXcBevel* TXcCustomControl::GetFaceBevel()
{
    return FFaceController ? FFaceController->GetBevel(this) : nullptr;
}

TBitmap* TXcCustomControl::GetBackgroundImage()
{
    return HasBackgroundImage() ? GetParentBackgroundImage(this) : nullptr;
}

bool TXcCustomControl::HasBackgroundImage()
{
    return HasParentBackgroundImage(this);
}

// Answers false here, so PaintBackground and FillBackgroundRect fall back to a solid fill unless a
// derived class draws the part.
bool TXcCustomControl::DrawBackgroundPart(TCanvas*, const TRect&, uint16_t, TPoint)
{
    return false;
}

HPALETTE TXcCustomControl::GetBackgroundPalette()
{
    return GetParentBackgroundPalette(this);
}

// The effects buffer is dropped first so the repaint rebuilds it from the current background; the
// children that show it are told afterwards.
void TXcCustomControl::RefreshBackground()
{
    if (LoadingOrDestroying())
        return;
    if (TXcBitmapEffectObject* Effects = GetFaceBackFX())
        Effects->InvalidateBuffer();
    Repaint();
    NotifyBackgroundChildren(this);
}

bool TXcCustomControl::ShowsParentBackground()
{
    return GetFaceTransparent() && HasBackgroundImage();
}

// Needs the absence of a background image, so for the same image state this and
// ShowsParentBackground are never both true.
bool TXcCustomControl::UsesThemeParentBackground()
{
    TXcApplication* App = xc::LibraryApplication;
    return GetFaceTransparent() && App && App->UseThemes() && FCtlXP && !HasBackgroundImage();
}

// Later checks override earlier ones: disabled beats read-only, read-only beats hot, and hot beats
// focused. A focused control under the pointer therefore draws ETS_HOT.
void TXcCustomControl::GetThemePartState(std::string& ClassName, int& Part, int& State)
{
    ClassName = "EDIT";
    Part = EP_EDITTEXT;
    State = ETS_NORMAL;
    if (Focused())
        State = ETS_FOCUSED;
    if (FMouseInside)
        State = ETS_HOT;
    if (IsReadOnlyState())
        State = ETS_READONLY;
    if (!Enabled())
        State = ETS_DISABLED;
}

// The old handle is closed before the new one opens; the child controls reopen theirs through
// CM_XcTHEMECHANGED.
void TXcCustomControl::ThemeChanged()
{
    CloseThemes();
    OpenThemes();
    Invalidate();
    NotifyControls(CM_XcTHEMECHANGED);
}

// Needs a window: without one the handle stays nullptr until CreateWnd calls this again.
void TXcCustomControl::OpenThemes()
{
    FThemeHandle =
        IsThemed() && HandleAllocated() ? ThemeService().OpenThemeData(Handle(), GetThemeClassName()) : nullptr;
}

void TXcCustomControl::CloseThemes()
{
    if (FThemeHandle && ThemeService().Available())
        ThemeService().CloseThemeData(FThemeHandle);
    FThemeHandle = nullptr;
}

// WS_CLIPCHILDREN keeps painting off the child windows. Without CS_HREDRAW and CS_VREDRAW a resize
// does not redraw the whole window through the class, which leaves WM_SIZE to choose between a
// background refresh and an invalidate.
void TXcCustomControl::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN;
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Themes follow the window: they are opened once it exists here and closed after it is gone in
// DestroyWnd.
void TXcCustomControl::CreateWnd()
{
    TCustomControl::CreateWnd();
    OpenThemes();
}

void TXcCustomControl::DestroyWnd()
{
    TCustomControl::DestroyWnd();
    CloseThemes();
}

void TXcCustomControl::SubObjectChanged(TObject*)
{
    if (FInvalidateOnChange)
        Invalidate();
}

// When the erase drew, or will draw, the theme's parent background, painting here would wipe it.
// Otherwise a parent image is tried next and the face colour comes last.
void TXcCustomControl::PaintBackground()
{
    if (FThemeBackgroundDrawn || (UsesThemeParentBackground() && CanUseThemeParentBackground()))
        return;
    const TRect Client = ClientRect();
    if (ShowsParentBackground() && DrawBackgroundPart(Canvas(), Client, 0, TPoint{0, 0}))
        return;
    Canvas()->Brush()->SetColor(GetFaceColor());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(Client);
}

// Unlike PaintBackground this also leaves themed controls alone, and it fills with Color rather
// than the face colour.
void TXcCustomControl::FillBackgroundRect(const TRect& R)
{
    if (IsThemed() || FThemeBackgroundDrawn || (UsesThemeParentBackground() && CanUseThemeParentBackground()))
        return;
    // R is already in client coordinates, so the origin stays (0, 0) as for the whole client area.
    if (ShowsParentBackground() && DrawBackgroundPart(Canvas(), R, 0, TPoint{0, 0}))
        return;
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(R);
}

// Nothing is drawn while loading; at design time only the optional design frame follows the
// background.
void TXcCustomControl::Paint()
{
    if (HasState(this, csLoading))
        return;
    PaintBackground();
    if (HasState(this, csDesigning)) {
        if (ShowDesignFrame())
            DrawDesignFrame();
        return;
    }
    // The painting draws the frame of the control's state: the flat frame draws nothing
    // while the control is focused, and the focus frame that entering drew would be gone
    // after the next repaint.
    if (Focused() && (FFlat || FFaceController))
        DrawFocusFrame();
    else
        DrawFlatFrame();
}

void TXcCustomControl::DrawDesignFrame()
{
    TCanvas* C = Canvas();
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psDash);
    C->Pen()->SetMode(pmCopy);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, Width(), Height());
}

void TXcCustomControl::DrawThemedFrame(TCanvas* Target, const TRect& R)
{
    std::string ClassName;
    int Part = 0;
    int State = 0;
    GetThemePartState(ClassName, Part, State);
    ThemeService().DrawThemeBackground(FThemeHandle, Target->Handle(), Part, State, R, nullptr);
}

// Draws on the whole window, border included, through a temporary canvas; the handle is taken off
// the canvas before ReleaseDC, so the canvas never holds a released DC.
template <class F>
void TXcCustomControl::DrawOnWindow(F Draw)
{
    if (!HandleAllocated())
        return;
    HDC DC = GetWindowDC(Handle());
    if (!DC)
        return;
    TCanvas WindowCanvas;
    WindowCanvas.SetHandle(DC);
    Draw(&WindowCanvas);
    WindowCanvas.SetHandle(nullptr);
    ReleaseDC(Handle(), DC);
}

// Draws nothing while the control is focused, hovered or not flat, because those states show
// another frame. Unthemed, the outer pixel ring is painted in the button face colour, and with
// Ctl3D a second ring one pixel further in.
void TXcCustomControl::DrawFlatFrame()
{
    if (Focused() || !FFlat || FMouseInside)
        return;
    DrawOnWindow([this](TCanvas* C) {
        if (IsThemed()) {
            DrawThemedFrame(C, ClientRect());
            return;
        }
        TRect R{0, 0, Width(), Height()};
        HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
        if (GetFaceCtl3D()) {
            ::FrameRect(C->Handle(), reinterpret_cast<RECT*>(&R), Face);
            R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
        }
        ::FrameRect(C->Handle(), reinterpret_cast<RECT*>(&R), Face);
    });
}

// Ctl3D draws three layers in order: a window-frame line shifted right and down by 1, a
// button-face line shifted left and up, then a sunken outer edge over the full rectangle. Without
// Ctl3D it draws a single window-frame line.
void TXcCustomControl::DrawFocusFrame()
{
    DrawOnWindow([this](TCanvas* C) {
        if (IsThemed()) {
            DrawThemedFrame(C, ClientRect());
            return;
        }
        HDC DC = C->Handle();
        RECT R{0, 0, Width(), Height()};
        if (!Ctl3D()) {
            ::FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWFRAME));
            return;
        }
        RECT Shadow{1, 1, R.right, R.bottom};
        ::FrameRect(DC, &Shadow, GetSysColorBrush(COLOR_WINDOWFRAME));
        RECT Face{0, 0, R.right - 1, R.bottom - 1};
        ::FrameRect(DC, &Face, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    });
}

void TXcCustomControl::DoEnter()
{
    // The caller's OnEnter may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomControl::DoEnter();
    if (!Alive())
        return;
    // Same rule as in Paint: only flat or controller-faced controls get the focus frame.
    FHasFocus = true;
    if (FFlat || FFaceController)
        DrawFocusFrame();
}

// FHasFocus is cleared before the frame is redrawn and before OnExit runs.
void TXcCustomControl::DoExit()
{
    FHasFocus = false;
    DrawFlatFrame();
    TCustomControl::DoExit();
}

// An existing window is made again so that the new hot look reaches the window itself; realigning,
// invalidating and refreshing the background then show it.
void TXcCustomControl::ApplyFaceHot(bool Value)
{
    FFaceHot = Value;
    if (HandleAllocated())
        RecreateWnd();
    Realign();
    SubObjectChanged(nullptr);
    RefreshBackground();
}

void TXcCustomControl::DoMouseEnter()
{
    // The controller reads the hot state from MouseInside: set first, the hot look is what
    // ApplyFaceHot paints.
    FMouseInside = true;
    if (FFaceController && !FFaceHot)
        ApplyFaceHot(true);
}

void TXcCustomControl::DoMouseExit()
{
    FMouseInside = false;
    // Without a window nothing is drawn, and the mouse cannot be over the control.
    if (!FHasFocus && FFlat && !FFaceHot && HandleAllocated())
        DrawFlatFrame();
    // The hot look ends only when the cursor is really outside the client area, so moving onto a
    // child control keeps it. Without a window P is (-1, -1), which lies outside the client
    // rectangle.
    if (FFaceController) {
        const TPoint P = HandleAllocated() ? ScreenToClient(Mouse->CursorPos()) : TPoint{-1, -1};
        const TRect Client = ClientRect();
        bool Outside = P.X < Client.Left || P.X >= Client.Right || P.Y < Client.Top || P.Y >= Client.Bottom;
        if (Outside)
            ApplyFaceHot(false);
    }
}

// The base answers first, and only its HTCLIENT is refined, with sizing codes along the borders
// checked before moving. Locked controls and design time keep the base's answer.
void TXcCustomControl::HitTest(TMessage& Message)
{
    TCustomControl::Dispatch(Message);
    if (FMoveSizeLocked || HasState(this, csDesigning))
        return;
    TPoint P = ScreenToClient(TWMNCHitTest{Message}.Pos());
    auto ToTop = [this] {
        if (FTopOnMoveSize && HandleAllocated())
            SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    };
    if (FSizable && Message.Result == HTCLIENT) {
        if (int Code = SizingHitCode(ClientRect(), FSizeBorderWidth, P)) {
            Message.Result = Code;
            ToTop();
            return;
        }
    }
    // Aligned or unmovable controls keep HTCLIENT, as does any point outside the move rectangle.
    if (Align() != alNone || !FMovable || Message.Result != HTCLIENT)
        return;
    TRect MoveRect;
    GetMoveRect(MoveRect);
    if (P.X < MoveRect.Left || P.X >= MoveRect.Right || P.Y < MoveRect.Top || P.Y >= MoveRect.Bottom)
        return;
    // MouseMove runs for the point with no shift keys before the area is reported as a caption.
    MouseMove(TShiftState(), P.X, P.Y);
    Message.Result = HTCAPTION;
    ToTop();
}

// The hit test answers HTCAPTION over the move rectangle on every hover, so a move is
// marked only by the press on it: the platform's drag runs inside this press, and every
// WM_MOVE until it ends is the user's. A press that moved nothing leaves no mark behind
// for a later move by code.
void TXcCustomControl::DragByCaption(TMessage& Message)
{
    FMoving = FMovable && TWMNCHitMessage{Message}.HitTest() == HTCAPTION;
    TCustomControl::Dispatch(Message);
    FMoving = false;
}

// FThemeBackgroundDrawn is reset on every erase, so PaintBackground skips only for a parent
// background that this erase drew. A result of 1 tells the system that the background is done.
void TXcCustomControl::EraseBackground(TMessage& Message)
{
    FThemeBackgroundDrawn = false;
    if (FTransparent && UsesThemeParentBackground() && CanUseThemeParentBackground()) {
        HDC DC = TWMEraseBkgnd{Message}.DC();
        FThemeBackgroundDrawn = HandleAllocated() && ThemeService().DrawThemeParentBackground(Handle(), DC, nullptr);
        // The painting leaves the background to this erase; a parent background that could
        // not be drawn is replaced by the plain erase, not left as the pixels there were.
        if (!FThemeBackgroundDrawn)
            TCustomControl::Dispatch(Message);
        Message.Result = 1;
        return;
    }
    // With a parent image the erase is skipped but reported as done; PaintBackground draws the
    // image.
    if (ShowsParentBackground()) {
        Message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TXcCustomControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCHITTEST: HitTest(Message); return;
    case WM_NCLBUTTONDOWN: DragByCaption(Message); return;
    case WM_ERASEBKGND: EraseBackground(Message); return;
    // The after-events are posted, so OnAfterEnter and OnAfterExit run once the focus message and
    // everything it triggered have returned.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(Message);
        // A window made again keeps the focus with the control: no focus change to tell.
        if (HandleAllocated() && !InRecreation(this))
            PostMessageA(Handle(), Message.Msg == WM_SETFOCUS ? CM_XcAFTERENTER : CM_XcAFTEREXIT, 0, 0);
        if (FFaceController)
            SubObjectChanged(nullptr);
        return;
    case WM_SIZE: {
        // The resize runs this control's OnResize and realigns its children, whose handlers
        // may free it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TCustomControl::Dispatch(Message);
        if (!Alive())
            return;
        // The effects buffer was built for the old size. A control showing a parent image
        // refreshes itself and its children's backgrounds; the others only invalidate.
        if (TXcBitmapEffectObject* Effects = GetFaceBackFX())
            Effects->InvalidateBuffer();
        if (ShowsParentBackground())
            RefreshBackground();
        else
            Invalidate();
        return;
    }
    // A move shifts which part of the parent image lies behind the control, so the buffer is
    // dropped and the control and its graphic controls are repainted at once. FMoving makes
    // DoMoved run once per drag.
    case WM_MOVE:
        TCustomControl::Dispatch(Message);
        if (ShowsParentBackground()) {
            if (TXcBitmapEffectObject* Effects = GetFaceBackFX())
                Effects->InvalidateBuffer();
            Repaint();
            if (HandleAllocated()) {
                HDC DC = GetDC(Handle());
                PaintControls(DC, nullptr);
                ReleaseDC(Handle(), DC);
            }
        }
        if (FMoving) {
            FMoving = false;
            DoMoved();
        }
        return;
    // Base handling first, then the handles are reopened for the new theme.
    case WM_THEMECHANGED:
        TCustomControl::Dispatch(Message);
        ThemeChanged();
        return;
    case CM_XcTHEMECHANGED: ThemeChanged(); return;
    // The pointer passing through a control within changes the hot look, but the events
    // tell of the control itself.
    case CM_MOUSEENTER: {
        // The handlers, every control's and its own, may free the control.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TCustomControl::Dispatch(Message);
        if (!Alive())
            return;
        // Control() is null when the pointer entered this control itself rather than a control
        // within it, and only then does OnMouseEnter fire; the hot look follows in both cases.
        if (!TCMMouseEnter{Message}.Control())
            Fire(OnMouseEnter, this);
        if (Alive())
            DoMouseEnter();
        return;
    }
    case CM_MOUSELEAVE: {
        const TLifeFlag::TWatch Alive = LifeWatch();
        TCustomControl::Dispatch(Message);
        if (!Alive())
            return;
        // DoMouseExit runs before OnMouseExit, so the handler already sees MouseInside as false.
        DoMouseExit();
        if (!TCMMouseLeave{Message}.Control())
            Fire(OnMouseExit, this);
        return;
    }
    case CM_SYSCOLORCHANGE:
        TCustomControl::Dispatch(Message);
        if (!FTransparent)
            Invalidate();
        return;
    // The window is rebuilt only when it exists and the control is visible.
    case CM_XcTRANSPARENCYCHANGED:
        if (Visible() && HandleAllocated())
            RecreateWnd();
        return;
    case CM_XcAFTERENTER: Fire(OnAfterEnter, this); return;
    case CM_XcAFTEREXIT: Fire(OnAfterExit, this); return;
    // Only a control that shows a parent image has a background that shifts with scrolling; its
    // child controls are told to redraw theirs.
    case CM_XcPARENTSCROLLED:
        if (ShowsParentBackground())
            NotifyControls(CM_XcBACKGROUNDCHANGED);
        return;
    default: TCustomControl::Dispatch(Message);
    }
}
