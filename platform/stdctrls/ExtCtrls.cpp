/*
 * Paints and lays out simple extra controls: a framed panel, a bevel, a paint box, an image, a
 * splitter and a scroll box. Frame3D is the shared drawing step: it frames a rectangle one pixel
 * ring at a time and shrinks it. The panel therefore nests outer bevel, border and inner bevel by
 * calling Frame3D in turn on the same rectangle. A splitter drag runs from MouseDown, which finds
 * the neighbouring control and prepares an XOR line on the parent's DC, through MouseMove and
 * MouseUp, which clamp and apply the size. EndDrag closes every drag, including when Notification
 * sees the control freed or Dispatch sees the press cancelled.
 */
#include "platform/stdctrls/ExtCtrls.h"

#include <algorithm>

#include "platform/stdctrls/StdCtrls.h"

namespace {
void FillStrip(TCanvas* Canvas, int Left, int Top, int Right, int Bottom, TColor Color)
{
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect({Left, Top, Right, Bottom});
}

// Lowered puts the shadow on the top-left and the highlight on the bottom-right; any other cut
// gives the reverse.
void BevelColors(TBevelCut Cut, TColor& TopColor, TColor& BottomColor)
{
    TopColor = Cut == bvLowered ? clBtnShadow : clBtnHighlight;
    BottomColor = Cut == bvLowered ? clBtnHighlight : clBtnShadow;
}
}

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width)
{
    // Each ring draws top and left in TopColor and right and bottom in BottomColor, which own the
    // corners. The rectangle then shrinks by one on every side, so a width of 2 on {0,0,10,10}
    // leaves {2,2,8,8} for the caller. The loop stops early once the rectangle is empty.
    for (int Step = 0; Step < Width && Rect.Width() > 0 && Rect.Height() > 0; ++Step) {
        FillStrip(Canvas, Rect.Left, Rect.Top, Rect.Right - 1, Rect.Top + 1, TopColor);
        FillStrip(Canvas, Rect.Left, Rect.Top, Rect.Left + 1, Rect.Bottom - 1, TopColor);
        FillStrip(Canvas, Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom, BottomColor);
        FillStrip(Canvas, Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom, BottomColor);
        InflateRect(Rect, -1, -1);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable});
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
    SetParentColor(false);
}

// Total inset of the frame: BorderWidth 2 with BevelWidth 1 and both bevels set gives 4.
int TCustomPanel::FrameWidth() const
{
    int Width = FBorderWidth;
    if (FBevelOuter != bvNone)
        Width += FBevelWidth;
    if (FBevelInner != bvNone)
        Width += FBevelWidth;
    return Width;
}

void TCustomPanel::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    // Without full repaint the class drops CS_HREDRAW and CS_VREDRAW, so a resize does not
    // invalidate the whole window.
    if (!FFullRepaint)
        Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::FrameChanged()
{
    // Realign runs because AdjustClientRect depends on the frame width, so children move inside
    // the new frame.
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value)
{
    if (FBevelInner == Value)
        return;
    FBevelInner = Value;
    FrameChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value)
{
    if (FBevelOuter == Value)
        return;
    FBevelOuter = Value;
    FrameChanged();
}

void TCustomPanel::SetBevelWidth(int Value)
{
    // Widths below 1 are ignored; a bevel is turned off through bvNone instead.
    if (Value < 1 || FBevelWidth == Value)
        return;
    FBevelWidth = Value;
    FrameChanged();
}

void TCustomPanel::SetBorderWidth(int Value)
{
    Value = std::max(Value, 0);
    if (FBorderWidth == Value)
        return;
    FBorderWidth = Value;
    FrameChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The border only takes effect through CreateParams, so the window must be made again.
    RecreateWnd();
}

void TCustomPanel::SetParentBackground(bool Value)
{
    if (ParentBackground() == Value)
        return;
    if (Value)
        IncludeControlStyle(csParentBackground);
    else
        ExcludeControlStyle(csParentBackground);
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& Rect)
{
    inherited::AdjustClientRect(Rect);
    const int Frame = FrameWidth();
    // Children are aligned inside the frame Paint draws, inset by the same FrameWidth.
    InflateRect(Rect, -Frame, -Frame);
}

void TCustomPanel::Paint()
{
    TCanvas* C = Canvas();
    TRect Rect = ClientRect();
    TColor TopColor;
    TColor BottomColor;
    if (FBevelOuter != bvNone) {
        BevelColors(FBevelOuter, TopColor, BottomColor);
        // The paint order matches FrameWidth's sum: outer bevel, then the border ring in the
        // panel's colour, then inner bevel, each inside the last.
        Frame3D(C, Rect, TopColor, BottomColor, FBevelWidth);
    }
    Frame3D(C, Rect, Color(), Color(), FBorderWidth);
    if (FBevelInner != bvNone) {
        BevelColors(FBevelInner, TopColor, BottomColor);
        Frame3D(C, Rect, TopColor, BottomColor, FBevelWidth);
    }
    // With a parent background the inside is left unfilled so the parent shows through.
    if (!ParentBackground())
        FillStrip(C, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, Color());
    const std::string Text = Caption();
    if (Text.empty())
        return;
    C->Brush()->SetStyle(bsClear);
    C->SetFont(Font());
    if (!Enabled())
        C->Font()->SetColor(clGrayText);
    // The caption is one vertically centred line, with the horizontal alignment mirrored for
    // right-to-left use.
    uint32_t Flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | DrawTextAlignment(FAlignment, UseRightToLeftAlignment());
    if (UseRightToLeftReading())
        Flags |= DT_RTLREADING;
    C->DrawText(Text, Rect, Flags);
}

void TCustomPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED: Invalidate(); break;
    case CM_BORDERCHANGED:
        // The inherited handler runs first so the new border is in place before the frame is
        // realigned and repainted.
        inherited::Dispatch(Message);
        FrameChanged();
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    IncludeControlStyle(csReplicatable);
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value)
{
    if (FShape == Value)
        return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas* C = Canvas();
    // Lowered draws shadow first and highlight second; raised swaps them.
    const TColor First = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor Second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    const int W = Width();
    const int H = Height();
    switch (FShape) {
    case bsBox: {
        TRect R = ClientRect();
        Frame3D(C, R, First, Second, 1);
        break;
    }
    case bsFrame: {
        // Two nested boxes make the etched look.
        TRect Outer{0, 0, W - 1, H - 1};
        TRect Inner{1, 1, W, H};
        Frame3D(C, Inner, Second, Second, 1);
        Frame3D(C, Outer, First, First, 1);
        break;
    }
    case bsTopLine:
        // Each line style is two one-pixel strips, First then Second, along the named edge.
        FillStrip(C, 0, 0, W, 1, First);
        FillStrip(C, 0, 1, W, 2, Second);
        break;
    case bsBottomLine:
        FillStrip(C, 0, H - 2, W, H - 1, First);
        FillStrip(C, 0, H - 1, W, H, Second);
        break;
    case bsLeftLine:
        FillStrip(C, 0, 0, 1, H, First);
        FillStrip(C, 1, 0, 2, H, Second);
        break;
    case bsRightLine:
        FillStrip(C, W - 2, 0, W - 1, H, First);
        FillStrip(C, W - 1, 0, W, H, Second);
        break;
    case bsSpacer: break;
    }
}

// ---------------------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner)
{
    IncludeControlStyle(csReplicatable);
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(Color());
    Fire(OnPaint, this);
}

// ---------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(New<TPicture>())
{
    IncludeControlStyle(csReplicatable);
    // The picture reports changes through this lambda, which holds this image.
    FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage()
{
    // Cleared so a change raised while the picture goes no longer reaches this image.
    FPicture->OnChange = nullptr;
}

void TImage::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    Invalidate();
}

void TImage::SetStretch(bool Value)
{
    if (FStretch == Value)
        return;
    FStretch = Value;
    Invalidate();
}

void TImage::SetProportional(bool Value)
{
    if (FProportional == Value)
        return;
    FProportional = Value;
    Invalidate();
}

void TImage::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    // The flag is also pushed to the current graphic; PictureChanged does the same for later
    // graphics.
    if (TGraphic* Graphic = FPicture->Graphic())
        Graphic->SetTransparent(Value);
    Invalidate();
}

TRect TImage::DestRect() const
{
    int W = FPicture->Width();
    int H = FPicture->Height();
    const int CW = Width();
    const int CH = Height();
    // Scaling applies when Stretch is set, or when Proportional is set and the picture is larger
    // than the control; a smaller proportional picture keeps its own size.
    if (FStretch || (FProportional && (W > CW || H > CH))) {
        if (FProportional && W > 0 && H > 0) {
            // The larger ratio decides, so the picture fits both ways.
            if (static_cast<int64_t>(CW) * H <= static_cast<int64_t>(CH) * W) {
                H = static_cast<int>(static_cast<int64_t>(H) * CW / W);
                W = CW;
            } else {
                W = static_cast<int>(static_cast<int64_t>(W) * CH / H);
                H = CH;
            }
        } else {
            // Plain stretch, or proportional with an empty picture, fills the whole client area.
            W = CW;
            H = CH;
        }
    }
    TRect R{0, 0, W, H};
    if (FCenter)
        OffsetRect(R, (CW - W) / 2, (CH - H) / 2);
    return R;
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // An empty picture refuses auto-size, so the control keeps its size.
    if (FPicture->Width() <= 0 || FPicture->Height() <= 0)
        return false;
    NewWidth = FPicture->Width();
    NewHeight = FPicture->Height();
    return true;
}

void TImage::PictureChanged(TObject*)
{
    if (TGraphic* Graphic = FPicture->Graphic())
        Graphic->SetTransparent(FTransparent);
    AdjustSize();
    Invalidate();
}

void TImage::Paint()
{
    TGraphic* Graphic = FPicture->Graphic();
    if (!Graphic || Graphic->Empty())
        return;
    const TRect R = DestRect();
    // An unscaled picture is drawn directly; any other size is stretched into DestRect.
    if (R.Width() == Graphic->Width() && R.Height() == Graphic->Height())
        Canvas()->Draw(R.Left, R.Top, Graphic);
    else
        Canvas()->StretchDraw(R, Graphic);
}

// ---------------------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // A new splitter docks left, 3 pixels wide.
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool Value)
{
    if (FBeveled == Value)
        return;
    FBeveled = Value;
    Invalidate();
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FControl)
        return;
    // The control a drag sizes freed while the button is held (by a timer's handler, say): the
    // drag ends here. Its line goes now, while the splitter still stands where it was drawn,
    // and its DC with it; the release that follows sizes nothing.
    if (FLineVisible)
        DrawLine();
    EndDrag();
}

TControl* TSplitter::FindResizedControl() const
{
    TWinControl* Owner = Parent();
    if (!Owner)
        return nullptr;
    // The probe point lies one pixel outside the splitter's leading edge: left of it for alLeft,
    // just past its right edge for alRight, and likewise vertically. Only alLeft, alRight, alTop
    // and alBottom resize anything.
    TPoint P{Left(), Top()};
    switch (Align()) {
    case alLeft: P.X -= 1; break;
    case alRight: P.X += Width(); break;
    case alTop: P.Y -= 1; break;
    case alBottom: P.Y += Height(); break;
    default: return nullptr;
    }
    for (int I = 0; I < Owner->ControlCount(); ++I) {
        TControl* Control = Owner->Controls(I);
        // The control must share the splitter's alignment and be visible and enabled; the first
        // such control under the probe point wins.
        if (Control == this || !Control->Visible() || !Control->Enabled() || Control->Align() != Align())
            continue;
        TRect R = Control->BoundsRect();
        // A collapsed control still counts as touching the splitter.
        if (R.Width() == 0) {
            // A zero-width control at the splitter's own position is widened by one pixel toward
            // the probe, so it still contains the probe point and can be dragged open again.
            if (Align() == alLeft)
                --R.Left;
            else
                ++R.Right;
        }
        if (R.Height() == 0) {
            if (Align() == alTop)
                --R.Top;
            else
                ++R.Bottom;
        }
        if (PtInRect(R, P))
            return Control;
    }
    return nullptr;
}

int TSplitter::ControlSize() const
{
    return Horizontal() ? FControl->Width() : FControl->Height();
}

int TSplitter::MaxControlSize() const
{
    TWinControl* Owner = Parent();
    // Starts from the parent's client extent on the splitter's axis less MinSize, then takes away
    // every visible control aligned on that axis, the splitter and the dragged control included.
    int Max = (Horizontal() ? Owner->ClientWidth() : Owner->ClientHeight()) - FMinSize;
    for (int I = 0; I < Owner->ControlCount(); ++I) {
        TControl* Control = Owner->Controls(I);
        if (!Control->Visible())
            continue;
        if (Horizontal() && (Control->Align() == alLeft || Control->Align() == alRight))
            Max -= Control->Width();
        else if (!Horizontal() && (Control->Align() == alTop || Control->Align() == alBottom))
            Max -= Control->Height();
    }
    // The dragged control's own size is added back. Client 500, MinSize 30, the control 100, the
    // splitter 3 and a right-aligned 50 give 500-30-100-3-50+100 = 417.
    return Max + ControlSize();
}

bool TSplitter::DoCanResize(int& NewSize)
{
    // OnCanResize may change NewSize or refuse. An accepted size at or below MinSize snaps to 0
    // with AutoSnap, which collapses the control.
    const bool Accept = FireQuery(OnCanResize, this, NewSize);
    if (Accept && NewSize <= FMinSize && FAutoSnap)
        NewSize = 0;
    return Accept;
}

void TSplitter::CalcSplitSize(int X, int Y, int& NewSize, int& Split)
{
    Split = Horizontal() ? X - FDownPos.X : Y - FDownPos.Y;
    int Size = 0;
    switch (Align()) {
    case alLeft: Size = FControl->Width() + Split; break;
    case alRight: Size = FControl->Width() - Split; break;
    case alTop: Size = FControl->Height() + Split; break;
    case alBottom: Size = FControl->Height() - Split; break;
    default: break;
    }
    // The upper bound is never below MinSize. When clamping changes the size, Split is moved back
    // to the limit: for alLeft a 100-wide control, MinSize 30 and Split -91 give Size 9 and
    // NewSize 30, so Split becomes -91+21 = -70.
    NewSize = std::clamp(Size, FMinSize, std::max(FMaxSize, FMinSize));
    if (Size != NewSize)
        Split += (Align() == alRight || Align() == alBottom) ? Size - NewSize : NewSize - Size;
}

void TSplitter::UpdateControlSize()
{
    // FOldSize is -1 right after a press, so the first update always applies.
    if (!FControl || FNewSize == FOldSize)
        return;
    // One change of bounds, so that the parent lines the control up first among equals:
    // a control of size 0 and the splitter share a position.
    switch (Align()) {
    case alLeft: FControl->SetWidth(FNewSize); break;
    case alTop: FControl->SetHeight(FNewSize); break;
    case alRight:
        // Right and bottom controls grow toward the splitter, so their far edge stays fixed while
        // Left or Top moves.
        FControl->SetBounds(FControl->Left() + FControl->Width() - FNewSize, FControl->Top(), FNewSize,
                            FControl->Height());
        break;
    case alBottom:
        FControl->SetBounds(FControl->Left(), FControl->Top() + FControl->Height() - FNewSize, FControl->Width(),
                            FNewSize);
        break;
    default: break;
    }
    // The parent repaints now so a live drag shows each step.
    Parent()->Update();
    FOldSize = FNewSize;
}

void TSplitter::DrawLine()
{
    if (!FLineDC)
        return;
    // PATINVERT is an XOR, so drawing the same line twice erases it; FLineVisible tracks which
    // state is on screen. The line is drawn in the parent's coordinates, offset along the axis by
    // FSplit.
    FLineVisible = !FLineVisible;
    HGDIOBJ Old = SelectObject(FLineDC, FBrush);
    if (Horizontal())
        PatBlt(FLineDC, Left() + FSplit, Top(), Width(), Height(), PATINVERT);
    else
        PatBlt(FLineDC, Left(), Top() + FSplit, Width(), Height(), PATINVERT);
    SelectObject(FLineDC, Old);
}

void TSplitter::ReleaseLineDC()
{
    // Each handle is set to null afterwards, so a second call does nothing.
    if (FLineDC)
        ReleaseDC(Parent() ? Parent()->Handle() : nullptr, FLineDC);
    FLineDC = nullptr;
    if (FBrush)
        DeleteObject(FBrush);
    FBrush = nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // OnMouseDown may free the splitter.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseDown(Button, Shift, X, Y);
    if (!Alive())
        return;
    // The cursor follows the orientation, which may differ from the constructor's default.
    SetCursor(Horizontal() ? crHSplit : crVSplit);
    // OnMouseDown may also disable or hide the splitter or a parent: then no drag begins.
    if (Button != mbLeft || !ShownAndEnabled())
        return;
    FControl = FindResizedControl();
    if (!FControl)
        return;
    // Registers for a free notification so that Notification ends the drag if the control is
    // freed.
    FreeNotification(FControl);
    FDownPos = {X, Y};
    FMaxSize = MaxControlSize();
    // -1 forces the release to apply FNewSize even when the size is unchanged.
    FOldSize = -1;
    FNewSize = ControlSize();
    FSplit = 0;
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) {
        // Line styles draw on the parent's DC, clipped from sibling windows, and show the first
        // line over the splitter itself with FSplit 0.
        FLineDC = GetDCEx(Parent()->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
        if (FResizeStyle == rsPattern) {
            static const WORD Pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
            HBITMAP Bits = CreateBitmap(8, 8, 1, 1, Pattern);
            FBrush = CreatePatternBrush(Bits);
            DeleteObject(Bits);
        } else {
            FBrush = CreateSolidBrush(RGB(255, 255, 255));
        }
        DrawLine();
    }
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    inherited::MouseMove(Shift, X, Y);
    // Only a held left button during a drag moves anything; a refused size leaves the line where
    // it was.
    if (!Shift.Contains(ssLeft) || !FControl)
        return;
    int NewSize = 0;
    int Split = 0;
    CalcSplitSize(X, Y, NewSize, Split);
    if (!DoCanResize(NewSize))
        return;
    if (FResizeStyle == rsUpdate) {
        FNewSize = NewSize;
        FSplit = Split;
        // The splitter moves with the control, so the press point keeps its meaning.
        UpdateControlSize();
        return;
    }
    // The old line is erased before the new offset is stored, since DrawLine uses FSplit.
    if (FLineVisible)
        DrawLine();
    FNewSize = NewSize;
    FSplit = Split;
    DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // OnMouseUp may free the splitter.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseUp(Button, Shift, X, Y);
    if (!Alive() || !FControl)
        return;
    // The line is erased before any resize so no XOR mark is left on the parent.
    if (FLineVisible)
        DrawLine();
    // Line styles take the final size from the release point; if refused, the last size accepted
    // during the moves is applied instead.
    if (FResizeStyle != rsUpdate) {
        int NewSize = 0;
        int Split = 0;
        CalcSplitSize(X, Y, NewSize, Split);
        if (DoCanResize(NewSize)) {
            FNewSize = NewSize;
            FSplit = Split;
        }
    }
    UpdateControlSize();
    EndDrag();
    // OnMoved fires after EndDrag, so the handler sees no drag in progress.
    Fire(OnMoved, this);
}

void TSplitter::EndDrag()
{
    RemoveFreeNotification(FControl);
    FControl = nullptr;
    ReleaseLineDC();
}

void TSplitter::Dispatch(TMessage& Message)
{
    // A drag whose mouse is taken away ends where it stands: its line goes, and no size
    // follows from a release that never came.
    if (FControl && PressCancelled(Message)) {
        if (FLineVisible)
            DrawLine();
        EndDrag();
    }
    inherited::Dispatch(Message);
}

void TSplitter::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    FillStrip(C, R.Left, R.Top, R.Right, R.Bottom, Color());
    if (FBeveled) {
        // The bevel is inset one pixel along the splitter's short side and pushed 2 pixels beyond
        // each end, so only its two long edges fall inside the client area.
        if (Horizontal())
            InflateRect(R, -1, 2);
        else
            InflateRect(R, 2, -1);
        Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
    }
    Fire(OnPaint, this);
}

// ---------------------------------------------------------------------------------------
// TScrollBox

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Only bsSingle gets a border: a 3D client edge with Ctl3D, a plain border otherwise.
    if (FBorderStyle != bsSingle)
        return;
    if (Ctl3D())
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        Params.Style |= WS_BORDER;
}

void TScrollBox::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The border style is read only in CreateParams, so the window is made again.
    RecreateWnd();
}
