#include "Components/skins/engine/skMDIWnd.h"

#include <cstring>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "platform/ControlMessages.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowParts.h"

namespace {

// The client's own border inside its window: the edge of WS_EX_CLIENTEDGE.
int MDIClientEdge(HWND Client)
{
    return (GetWindowLongPtrA(Client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : 0;
}

// The skinned splitters live in a library built on this one, so they are known by name.
bool IsSkinnedSplitter(const TObject* Object)
{
    for (TClass Class = Object->ClassType(); Class; Class = Class->Parent)
        if (std::strcmp(Class->Name, "TkSplitter") == 0)
            return true;
    return false;
}

// The client sends itself this after it recalculated its scroll ranges.
constexpr UINT MDIBarsChanged = 0x3F;
}  // namespace

HWND MDIClientWindow(TCustomForm* Form)
{
    if (!Form)
        return nullptr;
    if (Form->ClientHandle())
        return Form->ClientHandle();
    if (Form->FormStyle() != fsMDIForm || !Form->HandleAllocated())
        return nullptr;
    return FindWindowExA(Form->Handle(), nullptr, "MDIClient", nullptr);
}

// The client shows the form's image, so its own state takes the form's section.
TskMDIWnd::TskMDIWnd(TkSkinProvider* AProvider)
    : TskBaseWnd(MDIClientWindow(AProvider->Form()), false, AProvider->SkinData()->SkinSection(),
                 AProvider->SkinData()->GetSkinManager(), nullptr),
      Form(AProvider->Form()),
      FormSkinData(AProvider->SkinData()),
      Provider(AProvider)
{
}

TskMDIWnd::~TskMDIWnd()
{
    FormSkinData = nullptr;
    Provider = nullptr;
}

bool TskMDIWnd::FormSkinned() const
{
    return !Detached && Provider && FormSkinData && FormSkinData->Skinned(true);
}

bool TskMDIWnd::ActiveChildMaximized() const
{
    auto* MDIForm = dynamic_cast<TForm*>(Form);
    TForm* Child = MDIForm ? MDIForm->ActiveMDIChild() : nullptr;
    return Child && Child->HandleAllocated() && IsZoomed(Child->Handle()) && MDIChildShown(Child);
}

TPoint TskMDIWnd::PlaceInForm() const
{
    RECT Client{};
    RECT Whole{};
    GetWindowRect(WndHandle, &Client);
    GetWindowRect(Form->Handle(), &Whole);
    return Point(Client.left - Whole.left, Client.top - Whole.top);
}

void TskMDIWnd::PaintClientBackground(HDC DC)
{
    RECT Client{};
    GetClientRect(WndHandle, &Client);
    TBitmap* Image = FormSkinData->CacheBmp.get();
    if (!FormSkinData->Skinned() || !Image || Image->Width() == 0) {
        FillDC(DC, Rect(0, 0, Client.right, Client.bottom), Provider->ClientFillColor());
        return;
    }
    const TPoint Place = PlaceInForm();
    const int Edge = MDIClientEdge(WndHandle);
    // The background scrolls with the form's contents.
    TPoint Scrolled{0, 0};
    if (auto* Scrolling = dynamic_cast<TScrollingWinControl*>(Form))
        Scrolled = Point(Scrolling->HorzScrollBar()->Position(), Scrolling->VertScrollBar()->Position());
    BitBlt(DC, 0, 0, Client.right, Client.bottom, Image->Canvas()->Handle(), Place.X + Edge + Scrolled.X,
           Place.Y + Edge + Scrolled.Y, SRCCOPY);
}

void TskMDIWnd::PaintFrame(HDC DC)
{
    RECT Window{};
    GetWindowRect(WndHandle, &Window);
    const int Width = Window.right - Window.left;
    const int Height = Window.bottom - Window.top;
    TBitmap* Image = FormSkinData->CacheBmp.get();
    const int Edge = MDIClientEdge(WndHandle);
    if (Edge > 0 && Image && Image->Width() > 0) {
        const TPoint Place = PlaceInForm();
        BitBltBorderStrips(DC, 0, 0, Width, Height, Image->Canvas()->Handle(), Place.X, Place.Y, Edge);
    } else if (Edge > 0) {
        RECT Frame{0, 0, Width, Height};
        DrawEdge(DC, &Frame, EDGE_SUNKEN, BF_RECT);
    }
    PaintScrollBars(WndHandle, DC);
}

void TskMDIWnd::PaintMaximizedSplitters()
{
    HDC FormDC = GetDC(Form->Handle());
    for (int I = 0; I < Form->ControlCount(); ++I) {
        TControl* Control = Form->Controls(I);
        if (!IsSkinnedSplitter(Control))
            continue;
        TskBackgroundInfo Request;
        Request.PleaseDraw = true;
        Request.DrawDC = FormDC;
        Request.R = Control->BoundsRect();
        const TkLentRecord Lent(SMC_GETBG, &Request);
        SendSkinCommand(Control, SMC_GETBG, reinterpret_cast<intptr_t>(&Request));
    }
    ReleaseDC(Form->Handle(), FormDC);
}

void TskMDIWnd::ArrangedChildren()
{
    FormSkinData->BGChanged = true;
    // The provider draws the children's caption buttons.
    if (auto* MDIForm = dynamic_cast<TForm*>(Form))
        if (TForm* Child = MDIForm->ActiveMDIChild(); Child && Child->HandleAllocated()) {
            HWND ChildWnd = Child->Handle();
            SetWindowLongPtrA(ChildWnd, GWL_STYLE, GetWindowLongPtrA(ChildWnd, GWL_STYLE) & ~WS_SYSMENU);
        }
    // The frame's caches and menu-line count go stale with the children's new places.
    Provider->InvalidateNonClient();
    RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    if (TkSystemMenu* Menu = Provider->SystemMenu())
        Menu->RefreshItems(false);
}

void TskMDIWnd::FrameMenuChanged()
{
    // The menu line shows the frame's new menu: the frame's image is made again.
    if (TkSkinProvider* Frame = MDIFormProvider)
        Frame->InvalidateNonClient();
}

bool TskMDIWnd::HandleBefore(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT:
        if (!FormAnimationRunning)
            return false;
        HoldBackWindowPaint(WndHandle);
        return true;
    case WM_ERASEBKGND: {
        HDC DC = TWMEraseBkgnd{Message}.DC();
        if (!DC)
            return false;
        if (FormAnimationRunning) {
            NoteHeldBackPaint(WndHandle);
            return true;
        }
        if (ActiveChildMaximized())
            PaintMaximizedSplitters();
        else
            PaintClientBackground(DC);
        Message.Result = 1;
        return true;
    }
    // Also beside a maximised child: the client's edge still shows around it, and left
    // unpainted it kept the system's edge, or nothing, where a print shows the skin's.
    // Through a DC left to right also on a mirrored form: the edge is cut from the form's
    // picture, which a skinned form keeps left to right, at the client's place on the
    // screen, and the bars go where the screen has them.
    case WM_NCPAINT:
        if (FormAnimationRunning)
            NoteHeldBackPaint(WndHandle);
        else
            PaintFrame(TOwnDC(WndHandle, true, TOwnDCKind::Window).DC());
        Message.Result = 1;
        return true;
    case WM_PRINT: {
        HDC DC = TWMPrint{Message}.DC();
        if (!DC)
            return false;
        Message.Result = 0;
        // A print is of the whole window: the client area lies inside the edge. Beside a
        // maximised child too, as the screen shows its edge then (see WM_NCPAINT); the child
        // is printed over the background after. The edge is drawn left to right, as at
        // WM_NCPAINT, also into a picture laid out right to left (a mirrored form's PaintTo):
        // left mirrored, its corners changed places.
        {
            const TLeftToRightDC Unmirrored(DC);
            PaintFrame(DC);
        }
        // The background where the screen shows the client area: beside a vertical bar, which a
        // mirrored client shows at its left.
        const RECT Client = ClientPlaceInPicture(WndHandle, DC);
        const TSavedDC Saved(DC);
        MoveOriginTo(DC, Client.left, Client.top);
        PaintClientBackground(DC);
        return true;
    }
    case SM_SKINCMD:
        if (TSMSkinCmd{Message}.Command() != SMC_CHILDPAINTING)
            return false;
        Message.Result = SendSkinCommand(Form, SMC_CHILDPAINTING, TSMSkinCmd{Message}.Param());
        return true;
    default: return false;
    }
}

void TskMDIWnd::HandleAfter(const TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MDITILE:
    case WM_MDICASCADE: ArrangedChildren(); return;
    case WM_MDISETMENU:
        FormSkinData->BGChanged = true;
        FrameMenuChanged();
        return;
    case WM_STYLECHANGED:
    case WM_MDIREFRESHMENU: Provider->InvalidateNonClient(); return;
    // The system's own handling of the frame's activation, which reaches the client, draws
    // the client's sunken edge straight onto the screen; while a child is maximised no
    // WM_NCPAINT follows to cover it, so the skin's border is drawn again here.
    case WM_NCACTIVATE:
        if (FormAnimationRunning)
            NoteHeldBackPaint(WndHandle);
        else
            PaintFrame(TOwnDC(WndHandle, true, TOwnDCKind::Window).DC());  // left to right, as at WM_NCPAINT
        return;
    // The bars are the system client's: shown where it gives itself WS_HSCROLL/WS_VSCROLL
    // for children beyond it. Wine's MDI client computes no such range (a plain MDI form's
    // client shows no bars for a child moved or grown beyond it either), so under Wine the
    // skinned client shows none.
    case WM_PARENTNOTIFY:
    case MDIBarsChanged: {
        const LONG_PTR Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
        if (VertBar)
            VertBar->Visible = (Style & WS_VSCROLL) != 0;
        if (HorzBar)
            HorzBar->Visible = (Style & WS_HSCROLL) != 0;
        UpdateScrollInfo(true);
        return;
    }
    case SM_SKINCMD: break;
    default: return;
    }
    TMessage Sent = Message;
    const TSMSkinCmd Cmd{Sent};
    switch (Cmd.Command()) {
    case SMC_BEFORESCROLL: SendMessageA(WndHandle, WM_SETREDRAW, 0, 0); return;
    case SMC_AFTERSCROLL:
        SendMessageA(WndHandle, WM_SETREDRAW, 1, 0);
        if (Cmd.ScrollCode() == SB_THUMBTRACK)
            return;
        RedrawWindow(WndHandle, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        UpdateScrollInfo(false);
        ReleaseCapture();
        return;
    default: return;
    }
}

void TskMDIWnd::WndProc(TMessage& Message)
{
    if (!FormSkinned()) {
        inherited::WndProc(Message);
        return;
    }
    if (HandleBefore(Message))
        return;
    const TMessage Sent = Message;
    // The client's own handling runs the children's code (their OnResize as they are tiled or
    // cascaded, say), which may free the form or its skin, and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive() && !Detached)
        HandleAfter(Sent);
}
