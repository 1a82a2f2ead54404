#include "Components/skins/tools/kScrollBox.h"

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/ControlMessages.h"

TkScrollBox::TkScrollBox(TComponent* AOwner)
    : TScrollBox(AOwner),
      FSkin(this, {.Kind = ckScrollBox, .Section = "PANEL_LOW", .CacheBmp = true}),
      FCanvas(New<TControlCanvas>())
{
    FCanvas->SetControl(this);
    IncludeControlStyle(csAcceptsControls);
    SetWidth(185);
    SetHeight(41);
    SetAutoScroll(true);
    SetBorderStyle(bsSingle);
}

TkScrollBox::~TkScrollBox()
{
    FreeAndNil(FScrollWnd);
}

void TkScrollBox::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkScrollBox::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkScrollBox::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (AParent)
        SkinData()->Loaded();
}

void TkScrollBox::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

int TkScrollBox::FrameWidth() const
{
    return (BorderStyle() == bsSingle ? 2 : 0) + BorderWidth();
}

bool TkScrollBox::HandleOwnSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(SkinData()->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        BroadcastToChildControls(this, Message);
        if (Own)
            CommonWndProc(Message, SkinData());
        return true;
    case SMC_REMOVESKIN:
        if (Own)
            SkinRemoved(Message);
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_REFRESH: {
        // The redraw runs the caller's OnPaint, which may free the box.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (Own)
            SkinRefreshed(Message);
        if (Alive())
            BroadcastToChildControls(this, Message);
        return true;
    }
    case SMC_PARENTPAINTED:
        if (SkinData()->Updating) {
            Redraw(RDW_INVALIDATE | RDW_FRAME);
            SkinData()->Updating = false;
        } else {
            HandleSkinCommand(Message, SkinData());
        }
        return true;
    case SMC_ISSKINNED:
    case SMC_GETAPPLICATION:
        return CommonWndProc(Message, SkinData());
    case SMC_REPAINTNOW: Redraw(RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE); return false;
    // The box's scroll bars move its children while their thumb is dragged (they track), so
    // each skinned scroll is drawn once, after it: drawn while the children move, the
    // background would show between them out of place. A hidden box (its scroll subclass
    // stays) is left alone: switching redrawing on shows a window.
    case SMC_BEFORESCROLL: {
        // The caller's OnBeforeScroll may free the box; the scroll then goes to no window.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(OnBeforeScroll, this);
        if (Alive() && HandleAllocated() && Visible())
            HoldDrawingForScroll();
        return true;
    }
    case SMC_AFTERSCROLL: {
        // The redraw runs the caller's OnPaint, which may free the box.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (HandleAllocated() && Visible())
            ScrollDone();
        Redraw(RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        if (Alive())
            Fire(OnAfterScroll, this);
        return true;
    }
    }
    return false;
}

namespace {
TPoint ScreenCorner(HWND Wnd)
{
    RECT R{};
    GetWindowRect(Wnd, &R);
    return TPoint{R.left, R.top};
}
}  // namespace

void TkScrollBox::HoldDrawingForScroll()
{
    FScrollFrom = TPoint{HorzScrollBar()->Position(), VertScrollBar()->Position()};
    FWindowsBeforeScroll.clear();
    for (int I = 0; I < ControlCount(); ++I)
        if (auto* Child = dynamic_cast<TWinControl*>(Controls(I)); Child && Child->HandleAllocated())
            FWindowsBeforeScroll.emplace_back(Child->Handle(), ScreenCorner(Child->Handle()));
    SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
}

// Under Wine the system scrolls nothing of a window whose redrawing is off, not even its
// child windows: those the scroll left where they were go by what the bars moved.
void TkScrollBox::ScrollDone()
{
    SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
    const int DX = FScrollFrom.X - HorzScrollBar()->Position();
    const int DY = FScrollFrom.Y - VertScrollBar()->Position();
    const auto Before = std::move(FWindowsBeforeScroll);
    FWindowsBeforeScroll.clear();
    if (DX == 0 && DY == 0)
        return;
    for (const auto& [Wnd, Corner] : Before) {
        TWinControl* Child = FindControl(Wnd);
        if (Child && Child->Parent() == this && ScreenCorner(Wnd) == Corner)
            Child->SetBounds(Child->Left() + DX, Child->Top() + DY, Child->Width(), Child->Height());
    }
}

void TkScrollBox::Redraw(uint32_t Flags)
{
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, Flags);
}

void TkScrollBox::SkinRemoved(TMessage& Message)
{
    RemoveScrollWnd();
    CommonWndProc(Message, SkinData());
    if (HasState(this, csDestroying))
        return;
    ExcludeControlStyle(csOpaque);
    Redraw(RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE);
}

void TkScrollBox::SkinRefreshed(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    CommonWndProc(Message, Data);
    Data->Updating = Data->IsUpdating();
    // The redraw runs the caller's OnPaint, which may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Redraw(RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | (Data->Updating || FormAnimationRunning ? 0 : RDW_UPDATENOW));
    if (Alive() && AutoScroll())
        UpdateScrollWnd(Data, FScrollWnd);
}

// The platform's flat bars come back with the plain look.
void TkScrollBox::RemoveScrollWnd()
{
    FreeAndNil(FScrollWnd);
    if (HandleAllocated())
        InitializeFlatSB(Handle());
}

void TkScrollBox::PaintBars(HDC DC)
{
    if (FScrollWnd && FScrollWnd->VertBar)
        FScrollWnd->PaintScrollBars(Handle(), DC);
}

// The skinned bars follow what moves the client area or its children.
void TkScrollBox::UpdateBarsAfter(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_SHOWINGCHANGED:
        if (AutoScroll())
            UpdateScrollWnd(SkinData(), FScrollWnd);
        return;
    case WM_WINDOWPOSCHANGING:
    case WM_MOUSEWHEEL:
    case CM_CONTROLLISTCHANGE:
    case CM_CONTROLCHANGE:
        if (SkinData()->Updating || !AutoScroll())
            return;
        break;
    case WM_PARENTNOTIFY:
        if (!AutoScroll() || !TWMParentNotify{Message}.ChildCreatedOrDestroyed())
            return;
        break;
    case CM_FOCUSCHANGED: break;
    default: return;
    }
    if (FScrollWnd)
        FScrollWnd->UpdateScrollInfo(true);
}

bool TkScrollBox::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    if (!PaintControlItemOnParent(Data, Parent(), true, 0, Rect(0, 0, Width(), Height()), TPoint{Left(), Top()}, Cache,
                                  true))
        return false;
    if (OnPaint) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        OnPaint(this, Cache);
        if (!Alive())
            return false;
    }
    Data->BGChanged = false;
    return true;
}

bool TkScrollBox::PaintSkinnedContainer(HDC DC)
{
    TkCommonData* Data = SkinData();
    // A print (a DC given) is painted also before the box shows: a form printed before it is
    // first shown would otherwise have nothing where the box stands.
    if ((!DC && !Showing()) || !Data->Skinned())
        return true;
    const int FW = FrameWidth();
    if (Data->ParentDependent() || OnPaint) {
        Data->Updating = Data->IsUpdating();
        if (Data->Updating)
            return true;
        const bool Stale = Data->PartlyPainted || Data->BGChanged;
        if (Data->PositionDependent()) {
            RECT Clip{};
            GetClipBox(DC, &Clip);
            Data->PartlyPainted = Clip.right - Clip.left < ClientWidth() || Clip.bottom - Clip.top < ClientHeight();
        }
        if (((Stale || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache()) || !FillAllCorners(Data, 0))
            return false;
        CopyCacheExcludingChildren(this, Data, Rect(FW, FW, Width() - FW, Height() - FW), 0, 0, false, DC,
                                   Rect(0, 0, ClientWidth(), ClientHeight()));
    } else {
        Data->Updating = false;
        const int Saved = SaveDC(DC);
        // The box is painted whole, as its image is, with the client inside its frame: the
        // inner part of a section's border wider than the frame shows in the client, as it
        // does when the box paints from its image (a fade, a parent-dependent section).
        OffsetViewportOrgEx(DC, -FW, -FW, nullptr);
        ExcludeGraphicChildren(DC, this, FW, FW);
        // Always a colour here (the parent's for a wholly see-through section): a see-through
        // section over a parent whose background is a picture makes the box parent
        // dependent, and such a box paints from its cached image.
        const TColor Fill = Data->CustomColor() ? Color() : Data->GetBgColor(0, Handle());
        const bool Painted = PaintBorderAndFill(DC, Rect(0, 0, Width(), Height()), Data, Fill);
        RestoreDC(DC, Saved);
        if (!Painted)
            return false;
    }
    if (!PaintGraphicChildren(DC, this, TPoint{0, 0}))
        return false;
    RepaintChildrenAfterParent(this);
    return true;
}

// The frame strips of the cached image (or the section's border image) on the window.
void TkScrollBox::PaintFrame()
{
    TkCommonData* Data = SkinData();
    if (Data->ParentDependent()) {
        Data->Updating = Data->IsUpdating();
        if (Data->Updating)
            return;
    }
    const int FW = FrameWidth();
    const HWND Wnd = Handle();
    HDC DC = GetWindowDC(Wnd);
    const int Saved = SaveDC(DC);
    const TRect Client = GetClientRectInWindow(Wnd);
    ExcludeClipRect(DC, Client.Left, Client.Top, Client.Right, Client.Bottom);
    if (Data->ParentDependent()) {
        // Making the image runs the caller's OnPaint, which may free the box.
        if (((Data->BGChanged || Data->PartlyPainted || !Data->CacheBmp || Data->CacheBmp->Empty()) &&
             !PrepareCache()) ||
            !FillAllCorners(Data, 0)) {
            RestoreDC(DC, Saved);
            ReleaseDC(Wnd, DC);
            return;
        }
        BitBltBorderStrips(DC, 0, 0, Width(), Height(), Data->CacheBmp->Canvas()->Handle(), 0, 0, FW);
        PaintBars(DC);
    } else {
        Data->InitCacheBmp();
        TRect Inner;
        if (!PaintControlBorder(DC, Rect(0, 0, Width(), Height()), FW, Data, 0, Inner)) {
            RestoreDC(DC, Saved);
            ReleaseDC(Wnd, DC);
            return;
        }
        // The border mask needed it only as a work bitmap.
        Data->CacheBmp->SetSize(0, 0);
    }
    RestoreDC(DC, Saved);
    ReleaseDC(Wnd, DC);
}

// The client goes where the window has it: beside a scroll bar on the left, right to left.
void TkScrollBox::PrintSkinned(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    Data->Updating = false;
    // Making the image runs the caller's OnPaint, which may free the box: the print ends with it.
    bool Lives = true;
    const auto PaintClient = [this, Data, &Lives](HDC DC) {
        Data->PartlyPainted = false;
        Lives = PaintSkinnedContainer(DC);
    };
    const TWMPrint Print{Message};
    HDC DC = Print.DC();
    const HWND Wnd = Handle();
    if (!DC || (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(Wnd)))
        return;
    // The screen shows the box through its own DC, mirrored when it is laid out right to left.
    // The client is printed whatever the flags say: callers ask with PRF_CLIENT, and a print
    // without it has always shown the client.
    if (Message.Msg != WM_PRINT || !Print.Has(PRF_NONCLIENT)) {
        DrawLaidOutAsWindow(Wnd, DC, ClientWidth(), ClientHeight(), PaintClient);
        return;
    }
    DrawLaidOutAsWindow(Wnd, DC, Width(), Height(), [this, Data, &Lives](HDC Laid) {
        Lives = PrepareCache() && FillAllCorners(Data, 0);
        if (!Lives)
            return;
        BitBltBorderStrips(Laid, 0, 0, Width(), Height(), Data->CacheBmp->Canvas()->Handle(), 0, 0, FrameWidth());
    });
    if (!Lives)
        return;
    // The skinned bars come with the box's first showing; a box printed before it (its form
    // not shown yet) gets them now, as it will show them: the same bars, made a little early.
    if (!FScrollWnd && AutoScroll())
        UpdateScrollWnd(Data, FScrollWnd);
    // A skin without bars of its own leaves them to the system, whose bars the print draws too.
    if (FScrollWnd && FScrollWnd->VertBar)
        FScrollWnd->PrintScrollBars(Wnd, DC);
    DrawClientInPlace(Wnd, DC, PaintClient);
}

void TkScrollBox::AnswerSkinCommand(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_GETUPDATING: Message.Result = Data->ParentDependent() && Data->Updating ? 1 : 0; return;
    case SMC_GETBG: {
        auto* Info = Cmd.Lent<TskBackgroundInfo>();
        Message.Result = 0;
        if (!Info || !Data->CacheBmp)
            return;
        if (!Data->FillBgInfo(*Info, 0, nullptr))
            return;
        // The children's coordinates start inside the frame that the image includes.
        if (Info->BgType == bgCachedImage && !Info->PleaseDraw) {
            Info->OffsetX += FrameWidth();
            Info->OffsetY += FrameWidth();
        }
        return;
    }
    default: HandleSkinCommand(Message, Data); return;
    }
}

// A box whose look depends on its parent paints from its image here; any other paints its
// background in the erase step and its graphic children here.
void TkScrollBox::PaintMessage(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    // The caller's OnPaint may free the box: the paint still ends on its window. The erase
    // that BeginPaint sends may paint the box already, and a graphic child's OnPaint there
    // may free it too.
    const HWND Wnd = Handle();
    const TLifeFlag::TWatch Alive = LifeWatch();
    PAINTSTRUCT PS{};
    if (Data->ParentDependent()) {
        HDC DC = BeginPaint(Wnd, &PS);
        Message.LParam = 1;
        if (Alive())
            PaintSkinnedContainer(TWMPaint{Message}.DC() ? TWMPaint{Message}.DC() : DC);
    } else {
        InvalidateRect(Wnd, nullptr, TRUE);
        HDC DC = BeginPaint(Wnd, &PS);
        if (Alive())
            PaintGraphicChildren(TWMPaint{Message}.DC() ? TWMPaint{Message}.DC() : DC, this, TPoint{0, 0});
    }
    EndPaint(Wnd, &PS);
}

// True when the skinned look handled the message.
bool TkScrollBox::SkinnedWndProc(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case SM_SKINCMD: AnswerSkinCommand(Message); return true;
    case WM_PAINT: PaintMessage(Message); return true;
    case WM_NCPAINT:
        if (BorderStyle() == bsNone || !Visible())
            return false;
        if (FormAnimationRunning) {
            NoteHeldBackPaint(Handle());
            return true;
        }
        // Its own frame goes over the system's only in the designer.
        if (HasState(this, csDesigning))
            inherited::WndProc(Message);
        PaintFrame();
        return true;
    case WM_ERASEBKGND:
        if (FormAnimationRunning && TWMEraseBkgnd{Message}.DC() != FormAnimationDC) {
            NoteHeldBackPaint(Handle());
            return true;
        }
        // A see-through section is painted by WM_PAINT, unless the parent draws its children's
        // backgrounds itself.
        if (!Data->IsTransparent() || (Parent() && (QuerySkinCommand(Parent(), SMC_FLAGS) & 1)))
            PaintSkinnedContainer(TWMEraseBkgnd{Message}.DC());
        Message.Result = 1;
        return true;
    case WM_PRINT:
    case WM_PRINTCLIENT: PrintSkinned(Message); return true;
    case CM_VISIBLECHANGED: Data->BGChanged = true; break;
    case CM_ENTER:
    case CM_EXIT: {
        // OnEnter and OnExit may free the box, and its skin state with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Data->BeginUpdate();
        inherited::WndProc(Message);
        if (Alive())
            Data->EndUpdate();
        return true;
    }
    }
    if (CommonWndProc(Message, Data))
        return true;
    // The platform's handling runs the caller's handlers (OnResize, OnMouseWheel), which may
    // free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive())
        return true;
    if (Message.Msg == WM_SIZE)
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
    UpdateBarsAfter(Message);
    return true;
}

void TkScrollBox::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        // The pointer's handlers may free the box.
        const TLifeFlag::TWatch Alive = LifeWatch();
        FireOwnMouseCrossing(this, Message, OnMouseEnter, OnMouseLeave);
        if (!Alive())
            return;
    }
    if (ControlIsReady(this) && SkinData()->Skinned() && SkinnedWndProc(Message))
        return;
    inherited::WndProc(Message);
}
