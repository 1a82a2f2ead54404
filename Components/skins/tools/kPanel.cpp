#include "Components/skins/tools/kPanel.h"

#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/ControlMessages.h"
#include "platform/ui/DCLayout.h"

TkPanel::TkPanel(TComponent* AOwner) : TPanel(AOwner), FSkin(this, {.Kind = ckPanel, .CacheBmp = true}) {}

TkPanel::~TkPanel() = default;

void TkPanel::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkPanel::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkPanel::PaintWindow(HDC DC)
{
    // The plain paint runs the caller's OnPaint, which may free the panel.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::PaintWindow(DC);
    if (Alive())
        PaintSkinnedContainer(DC, true);
}

bool TkPanel::CachedMode() const
{
    return (SkinData()->ParentDependent() && !SkinData()->CustomColor()) || FormAnimationRunning;
}

TRect TkPanel::ClientInImage()
{
    return HandleAllocated() ? GetClientRectInWindow(Handle()) : Rect(0, 0, Width(), Height());
}

// In the image's coordinates, which are the window's: a frame of the platform's (a single
// border) lies round the client.
TRect TkPanel::CaptionRect()
{
    const TRect Client = ClientInImage();
    TRect R = Client;
    InflateRect(R, -FrameWidth(), -FrameWidth());
    return R;
}

void TkPanel::WriteCaption(TRect R, TCanvas* Canvas, HDC DC)
{
    std::unique_ptr<TCanvas, TObjectDeleter> OnDC;
    if (!Canvas) {
        if (!DC)
            return;
        OnDC.reset(New<TCanvas>());
        OnDC->SetHandle(DC);
        Canvas = OnDC.get();
    }
    Canvas->SetFont(Font());
    Canvas->Brush()->SetStyle(bsClear);
    const int TextHeight = CanvasTextHeight(Canvas, "W");
    R.Top += (R.Bottom - R.Top - TextHeight) / 2;
    R.Bottom = R.Top + TextHeight;
    const uint32_t Flags = DrawTextFlagsFor(this, Alignment());
    TBitmap* Cache = SkinData()->CacheBmp.get();
    if (Cache && Canvas == Cache->Canvas() && HandleAllocated() && IsMirroredWindow(Handle())) {
        // The cached image reaches the screen through the window's mirrored DC.
        WriteControlTextMirrored(Cache, Caption(), Enabled(), R, Flags, SkinData(), 0);
    } else {
        WriteControlText(Canvas, Caption(), Enabled(), R, Flags, SkinData(), 0);
    }
    if (OnDC)
        OnDC->SetHandle(nullptr);
}

bool TkPanel::PrepareCache()
{
    TkCommonData* Data = SkinData();
    if (!Data->ParentDependent() && !FormAnimationRunning)
        return true;
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    if (!PaintControlItemOnParent(Data, Parent(), true, 0, Rect(0, 0, Width(), Height()), TPoint{Left(), Top()}, Cache,
                                  true))
        return false;
    WriteCaption(CaptionRect(), Cache->Canvas(), nullptr);
    if (OnPaint) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        OnPaint(this, Cache->Canvas());
        if (!Alive())
            return false;
    }
    Data->BGChanged = false;
    return true;
}

bool TkPanel::PaintSkinnedContainer(HDC DC, bool SendParentPainted)
{
    TkCommonData* Data = SkinData();
    // A print (a DC given) is painted also before the panel shows: a form printed before it
    // is first shown would otherwise have nothing where the panel stands.
    if ((!DC && !Showing()) || !Data->Skinned())
        return true;
    if (CachedMode()) {
        Data->Updating = Data->IsUpdating();
        if (Data->Updating)
            return true;
        const bool Stale = Data->PartlyPainted || Data->BGChanged;
        if (Data->PositionDependent()) {
            RECT Clip{};
            GetClipBox(DC, &Clip);
            Data->PartlyPainted = Clip.right - Clip.left < ClientWidth() || Clip.bottom - Clip.top < ClientHeight();
        }
        if ((Stale || !Data->CacheBmp || Data->CacheBmp->Empty()) && !Data->KeepCache && !PrepareCache())
            return false;
        // The image covers the whole window; the client shows its part inside any frame. The
        // corner images go over the panel's own colour, so their clear pixels are refilled from
        // the parent's picture here as every print refills them: else the screen alone shows
        // the panel's colour in its cut corners.
        const TRect Client = ClientInImage();
        CopyCacheExcludingChildren(this, Data, Client, 0, 0, true, DC, Rect(0, 0, Client.Width(), Client.Height()));
        if (!PaintGraphicChildren(DC, this, TPoint{0, 0}))
            return false;
    } else if (OnPaint) {
        std::unique_ptr<TCanvas, TObjectDeleter> OnDC(New<TCanvas>());
        OnDC->SetHandle(DC);
        const TLifeFlag::TWatch Alive = LifeWatch();
        OnPaint(this, OnDC.get());
        OnDC->SetHandle(nullptr);
        if (!Alive())
            return false;
    } else if (!PaintDirect(DC)) {
        return false;
    }
    if (SendParentPainted)
        RepaintChildrenAfterParent(this);
    return true;
}

bool TkPanel::PaintDirect(HDC DC)
{
    TkCommonData* Data = SkinData();
    Data->Updating = false;
    const int Saved = SaveDC(DC);
    // The panel is painted whole, as its image is, with the client inside any frame.
    const TRect Client = ClientInImage();
    OffsetViewportOrgEx(DC, -Client.Left, -Client.Top, nullptr);
    ExcludeGraphicChildren(DC, this, Client.Top, Client.Left);
    // Always a colour here: a see-through section makes the panel parent dependent, and such
    // a panel paints from its cached image unless its own Color is asked for.
    const TColor Fill = Data->CustomColor() ? Color() : Data->GetBgColor(0, Handle());
    if (!PaintBorderAndFill(DC, Rect(0, 0, Width(), Height()), Data, Fill)) {
        RestoreDC(DC, Saved);
        return false;
    }
    WriteCaption(CaptionRect(), nullptr, DC);
    RestoreDC(DC, Saved);
    return PaintGraphicChildren(DC, this, TPoint{0, 0});
}

bool TkPanel::HasFrame()
{
    return HandleAllocated() && ClientInImage() != Rect(0, 0, Width(), Height());
}

// A frame of the platform's round the client (a single border) shows the image's edge, as a
// print of the panel does, not the system's line over an image cut at the client's far edges.
// DC is laid out as the window. False once making the image freed the panel.
bool TkPanel::PaintFrame(HDC DC)
{
    TkCommonData* Data = SkinData();
    const TRect Client = ClientInImage();
    const TSavedDC Saved(DC);
    ExcludeClipRect(DC, Client.Left, Client.Top, Client.Right, Client.Bottom);
    if (CachedMode()) {
        if ((Data->PartlyPainted || Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache())
            return false;
        BitBlt(DC, 0, 0, Width(), Height(), Data->CacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
        return true;
    }
    const TColor Fill = Data->CustomColor() ? Color() : Data->GetBgColor(0, Handle());
    return PaintBorderAndFill(DC, Rect(0, 0, Width(), Height()), Data, Fill);
}

bool TkPanel::PaintFrameMessage(TMessage& Message)
{
    if (!Visible() || !HasFrame())
        return false;
    TkCommonData* Data = SkinData();
    Data->Updating = Data->IsUpdating();
    if (FormAnimationRunning || Data->Updating) {
        // The parent's SMC_PARENTPAINTED or the end of the animation draws it with the frame.
        if (FormAnimationRunning)
            NoteHeldBackPaint(Handle());
        return true;
    }
    if (HasState(this, csDesigning))
        inherited::WndProc(Message);
    const HWND Wnd = Handle();
    HDC DC = GetWindowDC(Wnd);
    PaintFrame(DC);
    ReleaseDC(Wnd, DC);
    return true;
}

void TkPanel::Paint()
{
    if (OnPaint && Showing()) {
        OnPaint(this, Canvas());
        return;
    }
    inherited::Paint();
}

// The skin broadcasts go on to the children; none reaches the platform's panel.
bool TkPanel::HandleOwnSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(SkinData()->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        ExcludeControlStyle(csOpaque);
        BroadcastToChildControls(this, Message);
        if (Own)
            CommonWndProc(Message, SkinData());
        return true;
    case SMC_REMOVESKIN:
        // The opaque mark stays off after the skin, unlike a panel never skinned: a windowed
        // panel paints all of its window either way, so it only lets the window be erased
        // before each paint, and a skin given again finds the panel as it leaves it.
        ExcludeControlStyle(csOpaque);
        if (Own) {
            CommonWndProc(Message, SkinData());
            Invalidate();
        }
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_REFRESH:
        if (Own) {
            CommonWndProc(Message, SkinData());
            // The redraw runs OnPaint, the panel's or a graphic child's, which may free the
            // panel and its children with it: none is left to tell.
            const TLifeFlag::TWatch Alive = LifeWatch();
            if (HandleAllocated())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
            if (!Alive())
                return true;
        }
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_ISSKINNED:
    case SMC_GETAPPLICATION: return CommonWndProc(Message, SkinData());
    case SMC_GETBG: AnswerBackground(Message); return true;
    }
    return false;
}

void TkPanel::AnswerBackground(TMessage& Message)
{
    auto* Info = TSMSkinCmd{Message}.Lent<TskBackgroundInfo>();
    if (!Info)
        return;
    TkCommonData* Data = SkinData();
    if (Data->Skinned() && Data->BGChanged && !Data->IsUpdating() && !PrepareCache())
        return;
    if (!Data->FillBgInfo(*Info, 0, nullptr))
        return;
    // The image covers the whole panel; the children's coordinates start where the client
    // area does. (Its bevels and inner border lie inside the client area.)
    if (ClientWidth() < Width() && Info->BgType == bgCachedImage && !Info->PleaseDraw) {
        const TRect Client = GetClientRectInWindow(Handle());
        Info->OffsetX += Client.Left;
        Info->OffsetY += Client.Top;
    }
}

void TkPanel::SkinnedWndProc(TMessage& Message)
{
    if (HandleSkinnedFirst(Message) || CommonWndProc(Message, SkinData()))
        return;
    inherited::WndProc(Message);
    TkCommonData* Data = SkinData();
    if (Message.Msg == WM_SETFONT && !Caption().empty()) {
        Data->BGChanged = true;
        Repaint();
    }
    if (Message.Msg == CM_ENABLEDCHANGED)
        Data->Invalidate();
}

// What a skinned panel does before the common skin state sees a message; true when the
// message is done.
bool TkPanel::HandleSkinnedFirst(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case SM_SKINCMD: AnswerSkinCommand(Message); return true;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGING: Data->BGChanged = true; return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: inherited::WndProc(Message); return true;
    case WM_PAINT: return PaintMessage(Message);
    case WM_ERASEBKGND:
        if (!Data->ParentDependent() && !Data->IsUpdating())
            PaintSkinnedContainer(TWMEraseBkgnd{Message}.DC(), false);
        Message.Result = 1;
        return true;
    case WM_PRINT: PrintPanel(Message); return true;
    case WM_NCPAINT: return PaintFrameMessage(Message);
    case CM_VISIBLECHANGED:
        Data->BGChanged = true;
        Data->Updating = false;
        inherited::WndProc(Message);
        return true;
    case CM_COLORCHANGED:
        if (Data->CustomColor())
            Data->BGChanged = true;
        return false;
    case CM_TEXTCHANGED:
        if (!Parent())
            return false;
        Data->Invalidate();
        return true;
    default: return false;
    }
}

void TkPanel::AnswerSkinCommand(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (TSMSkinCmd{Message}.Command()) {
    case SMC_PARENTPAINTED: PaintHeldBack(); return;
    case SMC_GETUPDATING: Message.Result = Data->IsUpdating() ? 1 : 0; return;
    default: HandleSkinCommand(Message, Data); return;
    }
}

// The panel held its painting back while its parent painted; its children follow.
void TkPanel::PaintHeldBack()
{
    TkCommonData* Data = SkinData();
    // The redraw runs OnPaint, which may free the panel and the children it would repaint.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Data->Updating) {
        // IsUpdating counts the flag itself: cleared first, it asks the parents alone.
        Data->Updating = false;
        Data->Updating = Data->IsUpdating();
        if (!Data->Updating)
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    }
    if (Alive())
        RepaintChildrenAfterParent(this);
}

// A hidden panel outside the designer leaves the message to the platform (false).
bool TkPanel::PaintMessage(TMessage& Message)
{
    if (!Visible() && !HasState(this, csDesigning))
        return false;
    TkCommonData* Data = SkinData();
    // The caller's OnPaint may free the panel: the paint still ends on its window.
    const HWND Wnd = Handle();
    PAINTSTRUCT PS{};
    HDC DC = BeginPaint(Wnd, &PS);
    if (HDC Given = TWMPaint{Message}.DC())
        DC = Given;
    Data->Updating = Data->IsUpdating();
    if (!Data->ParentDependent() || Data->Updating) {
        // While its parent still paints, the direct look waits as in the erase step: the
        // section's border takes its see-through pixels from the parent's picture, which is
        // not ready yet. The parent's SMC_PARENTPAINTED paints the panel then (PaintHeldBack).
        // Nothing here draws through the panel's canvas, so none is bound to the DC.
        if (!ParentBackground() && !Data->Updating)
            PaintSkinnedContainer(DC, true);
    } else {
        PaintSkinnedContainer(DC, true);
    }
    EndPaint(Wnd, &PS);
    Message.Result = 0;
    return true;
}

void TkPanel::PrintPanel(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    Data->Updating = false;
    Data->InitCacheBmp();
    if (!PrepareCache() || !FillAllCorners(Data, 0))
        return;
    const TWMPrint Print{Message};
    const HWND Wnd = Handle();
    bool Lives = true;
    // The screen shows the panel through its own DC, mirrored when it is laid out right to left.
    if (!HasFrame()) {
        DrawLaidOutAsWindow(Wnd, Print.DC(), Width(), Height(),
                            [this, &Lives](HDC Laid) { Lives = PaintSkinnedContainer(Laid, false); });
    } else {
        DrawLaidOutAsWindow(Wnd, Print.DC(), Width(), Height(), [this, &Lives](HDC Laid) { Lives = PaintFrame(Laid); });
        if (Lives)
            DrawClientInPlace(Wnd, Print.DC(),
                              [this, &Lives](HDC Client) { Lives = PaintSkinnedContainer(Client, false); });
    }
    if (!Lives)
        return;
    PrintChildWindows(Wnd, Print.DC(), Print.Flags());
    if (!Data->ParentDependent())
        Data->CacheBmp->SetSize(0, 0);
}

void TkPanel::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

void TkPanel::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    if (SkinData()->Skinned() && ControlIsReady(this)) {
        // A paint on the way runs the caller's OnPaint, which may free the panel.
        const TLifeFlag::TWatch Alive = LifeWatch();
        SkinnedWndProc(Message);
        if (Alive())
            FireOwnMouseCrossing(this, Message, OnMouseEnter, OnMouseLeave);
        return;
    }
    if (Message.Msg == WM_ERASEBKGND && OnPaint) {
        Message.Result = 1;
        return;
    }
    // A plain panel's print is the platform's, which paints through Paint and so through
    // OnPaint: a panel without OnPaint prints its face too instead of nothing. That OnPaint,
    // on a paint or a print, may free the panel.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive())
        FireOwnMouseCrossing(this, Message, OnMouseEnter, OnMouseLeave);
}
