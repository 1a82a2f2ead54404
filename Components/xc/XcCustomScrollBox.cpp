/*
 * Extends the platform scroll box with a bevel frame in the non-client area, an optional theme
 * border and a background taken from the parent for transparency. The owned TXcScrollBoxBevel
 * reports to BevelChanged, which recreates the window so CreateParams and WM_NCCALCSIZE apply the
 * new frame. WM_NCPAINT and WM_PRINT paint that frame through PaintFrame onto one shared control
 * canvas. Theme data is opened after the window is created and closed after it is destroyed.
 * Scrolling, moving and erasing redraw from the parent's background when it is shown. With
 * SaveResources set, children outside the visible client area lose their window handles and get
 * them back on coming into view.
 */
#include "Components/xc/XcCustomScrollBox.h"

#include <commctrl.h>
#include <vssym32.h>

#include "Components/xc/XcBase.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCustomControl.h"
#include "Components/xc/XcDrawing.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

TXcScrollBoxBevel::TXcScrollBoxBevel()
{
    // BevelChanged sets the owner-draws flag again whenever an assignment clears it, so it holds
    // for the box's lifetime.
    SetOwnerDrawsFrame(true);
    SetMode(bmWindows);
}

TXcCustomScrollBox::TXcCustomScrollBox(TComponent* AOwner)
    : TScrollBox(AOwner), FBevel(New<TXcScrollBoxBevel>()), FPaintCanvas(New<TControlCanvas>())
{
    FBevel->OnChange = [this](TObject* Sender) { BevelChanged(Sender); };
    FPaintCanvas->SetControl(this);
    // The whole style set is replaced rather than extended.
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable});
    // The inherited border is switched off: the frame comes either from CreateParams' border
    // styles or from the bevel painted in the non-client area.
    TScrollBox::SetBorderStyle(bsNone);
    SetCtl3D(true);
    SetParentCtl3D(false);
    // Gives the box a default size of 185 by 41 and leaves its position unchanged.
    SetBounds(Left(), Top(), 185, 41);
}

TXcCustomScrollBox::~TXcCustomScrollBox()
{
    // The handler captures this and is cleared before the bevel member is destroyed.
    FBevel->OnChange = nullptr;
}

int32_t TXcCustomScrollBox::QueryInterface(const TGUID& IID, void** Obj)
{
    // The box answers for IXcBackground, so children can ask it for a background.
    return QueryInterfaces<IXcBackground>(this, IID, Obj);
}

bool TXcCustomScrollBox::LoadingOrDestroying() const
{
    return HasState(this, csLoading) || HasState(this, csReading) || IsDestroying(this);
}

void TXcCustomScrollBox::SetSaveResources(bool Value)
{
    FSaveResources = Value;
    // Turning it on releases the handles of hidden children at once. Turning it off leaves
    // existing handles as they are.
    if (Value)
        ReleaseHiddenHandles();
}

bool TXcCustomScrollBox::IsThemed()
{
    TXcApplication* App = xc::LibraryApplication;
    // Themed needs all of these: the Windows bevel mode, theme support, and an application that
    // uses themes; CtlXP then decides.
    if (FBevel->Mode() != bmWindows || !ThemeSupported() || !App || !App->UseThemes())
        return false;
    return FCtlXP;
}

bool TXcCustomScrollBox::UsesThemeParentBackground()
{
    TXcApplication* App = xc::LibraryApplication;
    // Only then does the box leave its background to the theme's parent-background drawing. Any
    // background image takes precedence.
    return App && App->UseThemes() && FTransparent && FCtlXP && !HasBackgroundImage();
}

// The box borrows the edit control's theme part. Disabled is checked last, so it wins over
// focused.
void TXcCustomScrollBox::GetThemePartState(std::string& ClassName, int& Part, int& State)
{
    ClassName = "EDIT";
    Part = EP_EDITTEXT;
    State = ETS_NORMAL;
    if (Focused())
        State = ETS_FOCUSED;
    if (!Enabled())
        State = ETS_DISABLED;
}

void TXcCustomScrollBox::StoreCtlXP(bool Value)
{
    if (FCtlXP == Value)
        return;
    FCtlXP = Value;
    ThemeChanged();
}

void TXcCustomScrollBox::StoreTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    // The box is opaque exactly when it is not transparent. The window is recreated so the change
    // takes effect, and the box then sends itself CM_XcTRANSPARENCYCHANGED.
    if (Value)
        ExcludeControlStyle(csOpaque);
    else
        IncludeControlStyle(csOpaque);
    if (HandleAllocated())
        RecreateWnd();
    Perform(CM_XcTRANSPARENCYCHANGED, 0, 0);
}

void TXcCustomScrollBox::BevelChanged(TObject* Sender)
{
    // Any sender other than the owned bevel, including the null that WM_SIZE passes, only repaints
    // the frame through WM_NCPAINT and invalidates the client.
    if (Sender != FBevel.get()) {
        if (HandleAllocated())
            SendMessageA(Handle(), WM_NCPAINT, 0, 0);
        Invalidate();
        return;
    }
    // An assigned bevel may have cleared the flag; Changed again recomputes the insets.
    if (!FBevel->OwnerDrawsFrame()) {
        FBevel->SetOwnerDrawsFrame(true);
        FBevel->Changed();
        return;
    }
    // A real bevel change recreates the window, so CreateParams and WM_NCCALCSIZE pick up the new
    // mode and insets.
    if (HandleAllocated())
        RecreateWnd();
}

void TXcCustomScrollBox::ThemeChanged()
{
    if (HandleAllocated())
        RecreateWnd();
    // Children are told of the theme change as well.
    NotifyControls(CM_XcTHEMECHANGED);
}

void TXcCustomScrollBox::OpenThemes()
{
    // A theme handle exists only while the box is themed and has a window. The Edit class matches
    // the part that GetThemePartState names.
    FThemeHandle = IsThemed() && HandleAllocated() ? ThemeService().OpenThemeData(Handle(), "Edit") : nullptr;
}

void TXcCustomScrollBox::CloseThemes()
{
    if (FThemeHandle && ThemeService().Available())
        ThemeService().CloseThemeData(FThemeHandle);
    FThemeHandle = nullptr;
}

void TXcCustomScrollBox::CreateParams(TCreateParams& Params)
{
    TScrollBox::CreateParams(Params);
    // Without the redraw class styles a resize does not repaint the whole window; the WM_SIZE
    // handling decides what to repaint. WS_CLIPCHILDREN keeps the box's own painting off its
    // children.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    Params.Style |= WS_CLIPCHILDREN;
    // In the other bevel modes no border style is set: the bevel is painted into the non-client
    // space that CalcNonClient reserves.
    if (FBevel->Mode() != bmWindows)
        return;
    // The platform always draws new-style controls.
    if (Ctl3D())
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        Params.Style |= WS_BORDER;
}

void TXcCustomScrollBox::CreateWnd()
{
    TScrollBox::CreateWnd();
    OpenThemes();
    // Themed boxes use flat scroll bars, which need a window handle and so come after creation.
    if (IsThemed())
        InitializeFlatSB(Handle());
}

void TXcCustomScrollBox::DestroyWnd()
{
    TScrollBox::DestroyWnd();
    // Theme data is closed only after the window is gone.
    CloseThemes();
}

TBitmap* TXcCustomScrollBox::GetBackgroundImage()
{
    return GetParentBackgroundImage(this);
}

bool TXcCustomScrollBox::HasBackgroundImage()
{
    return HasParentBackgroundImage(this);
}

void TXcCustomScrollBox::MapToBackground(TPoint P, TPoint& Q)
{
    // Without a background image a point maps to itself. Otherwise the box's mapping is shifted by
    // the client offset, because client points start inside the frame.
    if (!HasBackgroundImage()) {
        Q = P;
        return;
    }
    MapControlToBackground(this, P, Q);
    const TPoint Border = ClientOffset();
    Q.X += Border.X;
    Q.Y += Border.Y;
}

TPoint TXcCustomScrollBox::ClientOffset()
{
    // The window knows where its client area starts: past the frame, and past a vertical
    // scroll bar on the client's start side. Both are mapped into the parent, whose
    // coordinates the background's are: there the client's origin lies on its start side,
    // and the window's rectangle comes left edge first, in either layout.
    if (HandleAllocated()) {
        HWND Parent = GetParent(Handle());
        RECT Window;
        GetWindowRect(Handle(), &Window);
        MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&Window), 2);
        POINT Origin{0, 0};
        MapWindowPoints(Handle(), Parent, &Origin, 1);
        return TPoint{int(Origin.x - Window.left), int(Origin.y - Window.top)};
    }
    // Without a window the offset is estimated. A bevel inset wins; otherwise the Windows mode
    // gives 1 for a themed or non-3D box and 2 for the 3D client edge. An inset of 3 gives an
    // offset of 3,3.
    int Border = 0;
    if (FBevel->InsetLeftTop() > 0)
        Border = FBevel->InsetLeftTop();
    else if (FBevel->Mode() == bmWindows)
        Border = IsThemed() || !Ctl3D() ? 1 : 2;
    return TPoint{Border, Border};
}

bool TXcCustomScrollBox::DrawBackgroundPart(TCanvas* Target, const TRect& R, uint16_t, TPoint Origin)
{
    if (HasState(this, csLoading) || IsDestroying(this))
        return false;
    TBitmap* Image = GetBackgroundImage();
    if (!Image)
        return false;
    TPoint At;
    // The caller's Origin is mapped into the background, and an R-sized piece is copied from
    // there.
    MapToBackground(Origin, At);
    Target->CopyRect(R, Image->Canvas(), TRect{At.X, At.Y, At.X + R.Width(), At.Y + R.Height()});
    return true;
}

HPALETTE TXcCustomScrollBox::GetBackgroundPalette()
{
    return GetParentBackgroundPalette(this);
}

void TXcCustomScrollBox::RefreshBackground()
{
    Repaint();
    NotifyBackgroundChildren(this);
}

void TXcCustomScrollBox::PaintFrame(TCanvas* Target)
{
    if (LoadingOrDestroying())
        return;
    // The frame is painted on the window DC, so it spans the whole window and not just the client
    // area.
    const TRect Whole{0, 0, Width(), Height()};
    if (IsThemed()) {
        DrawThemedBorder(Target, Whole);
        return;
    }
    // The bevel fills with the canvas brush, which is set to the box colour first.
    Target->Brush()->SetColor(Color());
    TRect Inner;
    FBevel->PaintBevel(Target, Whole, Inner, false);
}

void TXcCustomScrollBox::DrawThemedBorder(TCanvas* Target, const TRect& R)
{
    HDC DC = Target->Handle();
    // The one-pixel ring, clipped in the canvas's own coordinates and within the clip the
    // canvas has (a print by the parent moves the origin and clips to the box).
    TXcClipScope Clip(DC, TRect{0, 0, Width(), Height()});
    // Excluding the interior leaves only the ring. For a 100 by 50 box, everything from 1,1 to
    // 99,49 is clipped away.
    ExcludeClipRect(DC, 1, 1, Width() - 1, Height() - 1);
    std::string ClassName;
    int Part = 0;
    int State = 0;
    GetThemePartState(ClassName, Part, State);
    ThemeService().DrawThemeBackground(FThemeHandle, DC, Part, State, R, nullptr);
    ThemeService().ThemeBackgroundContentRect(FThemeHandle, DC, Part, State, R);
}

void TXcCustomScrollBox::PaintContents()
{
    if (ShowsParentBackground())
        DrawBackgroundPart(FPaintCanvas.get(), ClientRect(), 0, TPoint{0, 0});
    Fire(OnPaint, this);
}

void TXcCustomScrollBox::PaintWindow(HDC DC)
{
    if (HasState(this, csLoading) || !DC)
        return;
    // The caller's OnPaint may free the box (its form, say), its canvas with it.
    const TCanvasOnDC OnDC(FPaintCanvas.get(), DC, this);
    PaintContents();
}

void TXcCustomScrollBox::ReleaseHiddenHandles()
{
    // Creating or releasing child handles can move the scroll bars, so the positions are saved and
    // put back after the loop.
    const int Horz = HorzScrollBar()->Position();
    const int Vert = VertScrollBar()->Position();
    const TRect Client = ClientRect();
    for (int I = 0; I < ControlCount(); ++I) {
        auto* Child = dynamic_cast<TWinControl*>(Controls(I));
        if (!Child)
            continue;
        const TRect B = Child->BoundsRect();
        const bool Shown =
            B.Left < Client.Right && B.Right > Client.Left && B.Top < Client.Bottom && B.Bottom > Client.Top;
        // The box keeps its window: a child's new handle shows at once, and remaking the
        // box here would destroy the window whose WM_PAINT or scroll is being handled.
        if (Shown && !Child->HandleAllocated())
            Child->HandleNeeded();
        else if (!Shown && Child->HandleAllocated())
            ReleaseControlHandle(Child);
    }
    if (HorzScrollBar()->Position() != Horz)
        HorzScrollBar()->SetPosition(Horz);
    if (VertScrollBar()->Position() != Vert)
        VertScrollBar()->SetPosition(Vert);
}

void TXcCustomScrollBox::CalcNonClient(TMessage& Message)
{
    TScrollBox::Dispatch(Message);
    // The inherited handler computes the rectangle first. A themed 3D box takes back one pixel per
    // side, matching the one-pixel ring that DrawThemedBorder paints.
    RECT* R = TWMNCCalcSize{Message}.ClientRect();
    if (IsThemed() && Ctl3D()) {
        InflateRect(R, 1, 1);
        return;
    }
    // Otherwise the bevel insets shrink the client area: insets of 3 and 2 make a 200-pixel-wide
    // client 195 pixels wide.
    R->left += FBevel->InsetLeftTop();
    R->top += FBevel->InsetLeftTop();
    R->right -= FBevel->InsetRightBottom();
    R->bottom -= FBevel->InsetRightBottom();
}

void TXcCustomScrollBox::PaintNonClient(TMessage& Message)
{
    // The platform's frame and scroll bars are painted first and the bevel over them. A box being
    // destroyed, hidden while loading, or without a window paints nothing more.
    TScrollBox::Dispatch(Message);
    if (IsDestroying(this) || (HasState(this, csLoading) && !Visible()) || !HandleAllocated())
        return;
    HDC DC = GetWindowDC(Handle());
    if (!DC)
        return;
    {
        TCanvasOnDC OnDC(FPaintCanvas.get(), DC);
        PaintFrame(FPaintCanvas.get());
    }
    // The canvas scope closes before the DC is released, so the canvas never holds a released DC.
    ReleaseDC(Handle(), DC);
}

void TXcCustomScrollBox::PrintNonClient(TMessage& Message)
{
    // The client's print runs the caller's OnPaint, which may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TScrollBox::Dispatch(Message);
    if (!Alive())
        return;
    // The platform prints only a standard frame; the bevel is this box's own painting of
    // its non-client area, so a printed box paints it too.
    const TWMPrint Print{Message};
    // The frame is painted only when the print asks for the non-client area. With
    // PRF_CHECKVISIBLE, a hidden box is skipped.
    if (!Print.Has(PRF_NONCLIENT) || (Print.Has(PRF_CHECKVISIBLE) && !Visible()))
        return;
    TCanvasOnDC OnDC(FPaintCanvas.get(), Print.DC());
    PaintFrame(FPaintCanvas.get());
}

void TXcCustomScrollBox::Scroll(TMessage& Message)
{
    TControlScrollBar* Bar = Message.Msg == WM_HSCROLL ? HorzScrollBar() : VertScrollBar();
    // The position from before the scroll lets OnScroll fire only on an actual move.
    const int Before = Bar->Position();
    TScrollBox::Dispatch(Message);
    if (ShowsParentBackground()) {
        // While the parent background shows, the repaint and the children's notice wait for
        // SB_ENDSCROLL unless InstantUpdate is set.
        if (!FInstantUpdate && TWMScroll{Message}.ScrollCode() != SB_ENDSCROLL)
            return;
        FScrollCounter = 0;
        // FALSE asks for no erase; the paint itself draws the background.
        if (HandleAllocated())
            InvalidateRect(Handle(), nullptr, FALSE);
        NotifyControls(CM_XcPARENTSCROLLED);
    }
    if (FSaveResources)
        ReleaseHiddenHandles();
    if (Bar->Position() != Before)
        Fire(OnScroll, this);
}

void TXcCustomScrollBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE: CalcNonClient(Message); return;
    case WM_NCPAINT: PaintNonClient(Message); return;
    case WM_PRINT: PrintNonClient(Message); return;
    case CM_CTL3DCHANGED:
        if (FBevel->Mode() == bmWindows && HandleAllocated())
            RecreateWnd();
        TScrollBox::Dispatch(Message);
        return;
    case WM_THEMECHANGED:
        TScrollBox::Dispatch(Message);
        ThemeChanged();
        return;
    case WM_NCHITTEST:
        TScrollBox::Dispatch(Message);
        // At design time, hits on nowhere and on the size grip are reported as client hits.
        if (HasState(this, csDesigning) && (Message.Result == HTNOWHERE || Message.Result == HTSIZE))
            Message.Result = HTCLIENT;
        return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        TScrollBox::Dispatch(Message);
        // A transparent box shows the parent, so its own colour needs no repaint.
        if (FTransparent || HasState(this, csLoading))
            return;
        Invalidate();
        if (HandleAllocated() && HorzScrollBar()->IsScrollBarVisible() && VertScrollBar()->IsScrollBarVisible())
            SendMessageA(Handle(), WM_NCPAINT, 0, 0);
        return;
    case WM_ERASEBKGND:
        if (!ShowsParentBackground()) {
            TScrollBox::Dispatch(Message);
            return;
        }
        // Result 1 reports the background as erased. The box paints here only while it holds fewer
        // than two controls.
        Message.Result = 1;
        if (ControlCount() < 2)
            PaintWindow(TWMEraseBkgnd{Message}.DC());
        return;
    case WM_PAINT: {
        // OnPaint may free the box.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TScrollBox::Dispatch(Message);
        // Hidden handles are released once, after the first paint.
        if (Alive() && !FPainted) {
            FPainted = true;
            if (FSaveResources)
                ReleaseHiddenHandles();
        }
        return;
    }
    case WM_SIZE: {
        // The resize runs the caller's OnResize, which may free the box.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TScrollBox::Dispatch(Message);
        if (!Alive())
            return;
        // With FFullRepaint both frame and client are repainted; otherwise only the frame.
        if (FFullRepaint)
            BevelChanged(nullptr);
        else if (HandleAllocated())
            SendMessageA(Handle(), WM_NCPAINT, 0, 0);
        return;
    }
    case WM_MOVE:
        TScrollBox::Dispatch(Message);
        // A move changes which part of the parent's background lies under the box.
        if (ShowsParentBackground())
            RefreshBackground();
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: Scroll(Message); return;
    default: TScrollBox::Dispatch(Message);
    }
}

void TXcScrollBox::SetCtlXP(bool Value)
{
    StoreCtlXP(Value);
}

void TXcScrollBox::SetBevel(TXcScrollBoxBevel* Value)
{
    // The owned bevel takes Value's settings and stays owned by the box; CM_XcBEVELCHANGED then
    // goes to the box itself.
    Bevel()->Assign(Value);
    Perform(CM_XcBEVELCHANGED, 0, 0);
}

void TXcScrollBox::SetTransparent(bool Value)
{
    StoreTransparent(Value);
}
