/*
 * Panels that paint their client area from a background image, optionally passed through an active
 * face effect object, and a bevel panel that frames, aligns and paints through a bevel sub-object.
 * TXcCustomPanel maps its client origin into background coordinates and copies the matching part
 * of the image, of the effect's buffer or of a freshly effected work bitmap; a resize invalidates
 * that buffer. TXcCustomBevelPanel owns FBevel, prefers a face bevel from the base class, and
 * answers bevel changes by recreating its window and realigning, while keeping FBevel's
 * owner-draws-frame flag set.
 */
#include "Components/xc/XcCustomPanel.h"

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapEffectObject.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"

TXcCustomPanel::TXcCustomPanel(TComponent* AOwner) : TXcCustomControl(AOwner)
{
    SetControlStyle(
        TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable});
    SetColor(clBtnFace);
}

TBitmap* TXcCustomPanel::GetBackgroundImage()
{
    // With an active effect the image is switched to 24-bit pixels, which the effect code below
    // also sets before applying effects.
    TBitmap* Image = TXcCustomControl::GetBackgroundImage();
    TXcBitmapEffectObject* Effects = GetFaceBackFX();
    if (Image && Effects && Effects->IsActive())
        Image->SetPixelFormat(pf24bit);
    return Image;
}

bool TXcCustomPanel::HasBackgroundImage()
{
    return HasParentBackgroundImage(this);
}

void TXcCustomPanel::MapToBackground(TPoint P, TPoint& Q)
{
    if (!HasBackgroundImage()) {
        Q = P;
        return;
    }
    MapControlToBackground(this, P, Q);
    // Half the difference between outer and client size moves Q past one side's border: Width 104
    // with ClientWidth 100 adds 2 to Q.X.
    Q.X += (Width() - ClientWidth()) / 2;
    Q.Y += (Height() - ClientHeight()) / 2;
}

bool TXcCustomPanel::DrawBackgroundPart(TCanvas* Target, const TRect& R, uint16_t, TPoint Origin)
{
    // False while loading, while being destroyed or without an image, so the caller has to paint
    // by other means.
    if (HasState(this, csLoading) || IsDestroying(this))
        return false;
    TBitmap* Image = GetBackgroundImage();
    if (!Image)
        return false;
    TPoint At;
    MapToBackground(TPoint{0, 0}, At);
    const TRect Area{At.X, At.Y, At.X + ClientWidth(), At.Y + ClientHeight()};
    TXcBitmapEffectObject* Effects = GetFaceBackFX();
    if (!Effects || !Effects->IsActive()) {
        // Without an active effect the image is read directly at R offset by Origin and by the
        // client area's place in the background.
        const TPoint Shift{Origin.X + Area.Left, Origin.Y + Area.Top};
        Target->CopyRect(R, Image->Canvas(),
                         TRect{R.Left + Shift.X, R.Top + Shift.Y, R.Right + Shift.X, R.Bottom + Shift.Y});
        return true;
    }
    // Here Source is relative to Area, not to the whole image, because the buffer and Work hold
    // only the effected area.
    const TRect Source{R.Left + Origin.X, R.Top + Origin.Y, R.Right + Origin.X, R.Bottom + Origin.Y};
    if (Effects->Buffered() && Effects->BufferValid()) {
        Target->CopyRect(R, Effects->Buffer()->Canvas(), Source);
        return true;
    }
    // Work is two pixels larger than Area in each direction; the effected pixels land in its
    // top-left Area-sized rectangle. The result is not stored in the effect's buffer.
    TBitmap Work;
    Work.SetPixelFormat(pf24bit);
    Work.SetSize(Area.Width() + 2, Area.Height() + 2);
    Image->SetPixelFormat(pf24bit);
    ApplyEffectsToRect(Effects, Image, Area, &Work, TRect{0, 0, Area.Width(), Area.Height()});
    Target->CopyRect(R, Work.Canvas(), Source);
    return true;
}

void TXcCustomPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE: {
        // The resize's handlers may free this panel.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TXcCustomControl::Dispatch(Message);
        if (!Alive())
            return;
        if (TXcBitmapEffectObject* Effects = GetFaceBackFX())
            Effects->InvalidateBuffer();
        return;
    }
    case WM_MOVE:
        TXcCustomControl::Dispatch(Message);
        // A move changes which part of the parent's background shows through.
        if (ShowsParentBackground())
            RefreshBackground();
        return;
    default: TXcCustomControl::Dispatch(Message);
    }
}

TXcCustomBevelPanel::TXcCustomBevelPanel(TComponent* AOwner) : TXcCustomPanel(AOwner), FBevel(New<TXcBevel>())
{
    // FBevel starts with the panel drawing the frame, and its changes are routed to
    // SubObjectChanged.
    FBevel->SetOwnerDrawsFrame(true);
    FBevel->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

TXcCustomBevelPanel::~TXcCustomBevelPanel()
{
    // The handler captures this, so it is dropped before FBevel is released.
    FBevel->OnChange = nullptr;
}

void TXcCustomBevelPanel::SetBevel(TXcBevel* Value)
{
    // The settings of Value are copied into the owned bevel; the panel never takes Value itself.
    FBevel->Assign(Value);
}

TXcBevel* TXcCustomBevelPanel::GetFaceBevel()
{
    TXcBevel* Face = TXcCustomPanel::GetFaceBevel();
    // Never null: FBevel is the fallback.
    return Face ? Face : FBevel.get();
}

int TXcCustomBevelPanel::GetBevelFrameSize()
{
    // Only the left/top inset is doubled, so the right/bottom inset is taken as equal to it.
    return 2 * GetFaceBevel()->InsetLeftTop();
}

TRect TXcCustomBevelPanel::GetBevelClientRect()
{
    return GetFaceBevel()->ClientRectOf(ClientRect());
}

void TXcCustomBevelPanel::GetSizeGripRect(TRect& R)
{
    R = GetBevelClientRect();
    // The grip is the bottom-right corner of the bevel's client rectangle, one scroll-bar width by
    // one scroll-bar height.
    R.Left = R.Right - GetSystemMetrics(SM_CXHSCROLL);
    R.Top = R.Bottom - GetSystemMetrics(SM_CYVSCROLL);
}

void TXcCustomBevelPanel::AlignControls(TControl* AControl, TRect& Rect)
{
    Rect = GetFaceBevel()->ClientRectOf(Rect);
    TXcCustomPanel::AlignControls(AControl, Rect);
}

void TXcCustomBevelPanel::CreateParams(TCreateParams& Params)
{
    TXcCustomPanel::CreateParams(Params);
    if (GetFaceBevel()->Mode() != bmWindows)
        return;
    // The platform always draws new-style controls.
    if (Ctl3D())
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        Params.Style |= WS_BORDER;
    // A themed panel loses both borders again, so in Windows mode only an unthemed one has a
    // window border.
    if (IsThemed()) {
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
        Params.Style &= ~WS_BORDER;
    }
}

void TXcCustomBevelPanel::PaintEffectiveBevel(bool NoFill)
{
    TRect Inner;
    GetFaceBevel()->PaintBevel(Canvas(), ClientRect(), Inner, NoFill);
}

void TXcCustomBevelPanel::Paint()
{
    PaintBackground();
    const bool Designing = HasState(this, csDesigning);
    if (Designing && ShowDesignFrame()) {
        DrawDesignFrame();
        return;
    }
    // Only an unfocused flat panel without a face bevel, outside design time, gets the flat frame
    // instead of the bevel.
    if (Focused() || !Flat() || Designing || TXcCustomPanel::GetFaceBevel())
        PaintEffectiveBevel(Transparent());
    else
        DrawFlatFrame();
}

void TXcCustomBevelPanel::ThemeChanged()
{
    if (HasState(this, csLoading))
        return;
    // Only non-windowed children are told directly; the panel's window is recreated afterwards
    // when it has one.
    for (int I = 0; I < ControlCount(); ++I)
        if (!Is<TWinControl>(Controls(I)))
            Controls(I)->Perform(WM_THEMECHANGED, 0, 0);
    if (HandleAllocated())
        RecreateWnd();
}

bool TXcCustomBevelPanel::RestoreOwnerFrame(TObject* Sender)
{
    // An assigned bevel may have cleared the flag; the window border stays this panel's
    // frame, so the frame is never drawn twice. Changed again recomputes the insets and
    // announces the bevel once more. Also while loading: the insets must be right when
    // the window is made.
    if (Sender != FBevel.get() || FBevel->OwnerDrawsFrame())
        return false;
    FBevel->SetOwnerDrawsFrame(true);
    FBevel->Changed();
    return true;
}

void TXcCustomBevelPanel::SubObjectChanged(TObject* Sender)
{
    if (RestoreOwnerFrame(Sender))
        return;
    if (LoadingOrDestroying())
        return;
    // A change of the owned bevel can alter the window style and the client insets, hence the new
    // window and the realignment.
    if (Sender == FBevel.get()) {
        if (HandleAllocated())
            RecreateWnd();
        Realign();
        return;
    }
    TXcCustomPanel::SubObjectChanged(Sender);
}

bool TXcCustomBevelPanel::ShowDesignFrame()
{
    TXcBevel* Effective = GetFaceBevel();
    // The design frame stands in when the bevel draws nothing: zero inset and not Windows mode.
    return Effective->InsetLeftTop() == 0 && Effective->Mode() != bmWindows;
}

void TXcCustomBevelPanel::DoMouseEnter()
{
    MarkMouseInside();
    if (!Focused() && Flat() && !HasFocus() && HandleAllocated())
        DrawFocusFrame();
    TXcCustomPanel::DoMouseEnter();
}

void TXcCustomBevelPanel::DoEnter()
{
    if ((!Focused() && Flat()) || FaceController())
        DrawFocusFrame();
    TXcCustomPanel::DoEnter();
}

void TXcCustomBevelPanel::DrawFlatFrame()
{
    if (TXcCustomPanel::GetFaceBevel()) {
        PaintEffectiveBevel(true);
        return;
    }
    if (Focused() || !Flat() || MouseInside())
        return;
    TXcBevel* Effective = GetFaceBevel();
    if (Effective->Mode() == bmWindows) {
        TXcCustomPanel::DrawFlatFrame();
        return;
    }
    const int I = Effective->InsetLeftTop();
    const int J = Effective->InsetRightBottom();
    const int W = Width();
    const int H = Height();
    // The four border strips are filled with background to erase the bevel. With W 100, H 50, I 2
    // and J 2: top rows 0..2, left columns 0..2, bottom rows 47..50, right columns 98..100.
    FillBackgroundRect(TRect{0, 0, W, I});
    FillBackgroundRect(TRect{0, I, I, H});
    FillBackgroundRect(TRect{I, H - J - 1, W, H});
    FillBackgroundRect(TRect{W - J, I, W, H - J});
}

void TXcCustomBevelPanel::DrawFocusFrame()
{
    if (GetFaceBevel()->Mode() == bmWindows) {
        TXcCustomPanel::DrawFocusFrame();
        return;
    }
    PaintEffectiveBevel(true);
}

void TXcCustomBevelPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_CTL3DCHANGED:
        // Ctl3D only decides the window style in unthemed Windows mode, where CreateParams chooses
        // client edge or border.
        if (GetFaceBevel()->Mode() == bmWindows && !IsThemed() && HandleAllocated())
            RecreateWnd();
        TXcCustomPanel::Dispatch(Message);
        return;
    case CM_XcBEVELCHANGED:
        // The bevel-changed message is consumed here and never reaches the base class.
        if (FBevel->OwnerDrawsFrame() && HandleAllocated())
            RecreateWnd();
        return;
    default: TXcCustomPanel::Dispatch(Message);
    }
}
