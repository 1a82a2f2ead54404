#include "Components/skins/engine/skToolBarWnd.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"

namespace {
using TToolBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

bool NormalDrawState(TCustomDrawState State)
{
    return State.Empty() || State == TCustomDrawState{cdsDisabled};
}

// The bar's background under the whole work bitmap, CI lying at the button's place.
void CopyBarBackground(TBitmap* Work, const TskCacheInfo& CI, TPoint At)
{
    const TRect R = Rect(0, 0, Work->Width(), Work->Height());
    if (CI.Ready && CI.Bmp)
        BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(), CI.X + At.X,
               CI.Y + At.Y, SRCCOPY);
    else
        FillDC(Work->Canvas()->Handle(), R, CI.FillColor);
}

void PaintToolButtonCaption(const TToolButtonFace& F, TBitmap* Work, int CW, int Section)
{
    TToolBar* Bar = F.Bar;
    TCustomImageList* Images = Bar->Images();
    const int BH = F.Button->Height();
    TRect T;
    if (Bar->List()) {
        T = Rect(Images ? Images->Width() + 6 : 1, 2, CW - 2, BH - 2);
    } else {
        const int X = (CW - CanvasTextWidth(Work->Canvas(), F.Caption)) / 2;
        const int M = Images ? (BH - Images->Height() - F.TextHeight - 3) / 2 : (BH - F.TextHeight) / 2;
        const int Top = Images ? Images->Height() + M + 3 : M;
        T = Rect(X - 1, Top, CW - X + 2, BH - M);
    }
    if (F.State == 2)
        OffsetRect(T, 1, 1);
    const auto Write = [&](TBitmap* On, const TRect& Place) {
        On->Canvas()->SetFont(Work->Canvas()->Font());
        WriteSectionText(On->Canvas(), F.Caption, true, Place, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                         GetFontIndexFromParent(F.Button, Section, F.Manager), F.State > 0 ? 1 : 0, F.Manager);
    };
    if (F.MirroredCaption)
        DrawMirroredAt(Work, T, Write);
    else
        Write(Work, T);
}

void PaintDropDownArrow(const TToolButtonFace& F, TBitmap* Work, const TskCacheInfo& CI, int A, int Border)
{
    TkSkinManager* Manager = F.Manager;
    const int Arrow = Manager->CommonIndexes().ScrollParts[1].Glyph;
    if (Arrow < 0)
        return;
    const int BW = F.Button->Width();
    const int BH = F.Button->Height();
    const int CW = BW - A;
    const int ArrowState = (F.Dropped && F.Button->DropdownMenu()) || F.Button->Down() ? 2
                           : F.DrawState.Contains(cdsHot)                              ? 1
                                                                                       : 0;
    if (Manager->IsValidImgIndex(Border))
        PaintSkinMask(Work, Rect(CW, 0, BW, BH), false, CI, Manager->Images()[size_t(Border)], ArrowState, true);
    if (!Manager->IsValidImgIndex(Arrow))
        return;
    const TkMaskData& Glyph = Manager->Images()[size_t(Arrow)];
    const int CellWidth = (Glyph.R.Right - Glyph.R.Left) / std::max<int>(Glyph.ImageCount, 1);
    const int CellHeight = (Glyph.R.Bottom - Glyph.R.Top) / (Glyph.MaskType + 1);
    // The glyph's see-through pixels keep the button face painted under it.
    PaintGlyphMask(Work, TPoint{(A - 3 - CellWidth) / 2 + CW + 2, (F.Bar->ButtonHeight() - CellHeight) / 2}, ArrowState,
                   1, Glyph, MakeCacheInfo(Work, 0, 0));
}
}

int ToolButtonStateIndex(const TToolButton* Button, TCustomDrawState State)
{
    if (Button->Marked() || Button->Indeterminate())
        return 2;
    if (NormalDrawState(State))
        return 0;
    if (State.Contains(cdsSelected) || State.Contains(cdsChecked))
        return 2;
    return 1;
}

int ToolButtonImageState(TCustomDrawState State)
{
    if (NormalDrawState(State))
        return 0;
    return State.Contains(cdsSelected) || State.Contains(cdsChecked) ? 2 : 1;
}

TCustomImageList* ToolButtonImageList(TToolBar* Bar, TToolButton* Button, TCustomDrawState State)
{
    if (ToolButtonImageState(State) != 0 && Bar->HotImages() && Button->ImageIndex() < Bar->HotImages()->Count())
        return Bar->HotImages();
    return Bar->Images();
}

void PaintToolButtonFace(const TToolButtonFace& F, TBitmap* Work, TskCacheInfo& CI)
{
    TkSkinManager* Manager = F.Manager;
    TToolButton* Button = F.Button;
    const TPoint At{Button->Left(), Button->Top()};
    const int Section = Manager->GetSkinIndex("TOOLBUTTON");
    const int BW = Button->Width();
    const int BH = Button->Height();
    // The face fills the work bitmap from its corner: the client area's origin in the cached
    // image is carried by CI, and moving the face by it as well would put the face off its
    // button, by the edges and border width, on a bar that has them.
    const TRect R = Rect(0, 0, Work->Width(), BH);
    // The work bitmap starts black: without the section nothing else covers it.
    if (!Manager->IsValidSkinIndex(Section))
        CopyBarBackground(Work, CI, At);
    PaintSectionBg(Section, "TOOLBUTTON", CI, F.State, R, At, Work, Manager, -1, -1, TransparentColor);
    CI.X += At.X;
    CI.Y += At.Y;
    const int Border = Manager->GetMaskIndex(Section, "TOOLBUTTON", "BORDERSMASK");
    if (Manager->IsValidImgIndex(Border))
        PaintSkinMask(Work, R, true, CI, Manager->Images()[size_t(Border)], F.State, true);
    const bool DropDown = Button->Style() == tbsDropDown;
    const int A = DropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
    if (F.Bar->ShowCaptions())
        PaintToolButtonCaption(F, Work, BW - A, Section);
    TCustomImageList* Images = F.Bar->Images();
    if (Images && Button->ImageIndex() >= 0 && Button->ImageIndex() < Images->Count()) {
        const int IW = Images->Width();
        const int IH = Images->Height();
        TPoint P = F.Bar->List() ? TPoint{5, (BH - IH) / 2}
                                 : TPoint{(BW - IW) / 2 + 1 - (DropDown ? 8 : 0),
                                          (BH - IH - (F.TextHeight + 3) * (F.Bar->ShowCaptions() ? 1 : 0)) / 2};
        if (F.ImagePressed)
            P = TPoint{P.X + 1, P.Y + 1};
        if (F.PaintImage)
            F.PaintImage(Work, P);
        else
            PaintToolButtonImage(F.Bar, Button, Work, P, F.DrawState);
    }
    if (DropDown)
        PaintDropDownArrow(F, Work, CI, A, Border);
}

void PaintToolButtonImage(TToolBar* Bar, TToolButton* Button, TBitmap* Work, TPoint P, TCustomDrawState DrawState)
{
    const int Index = Button->ImageIndex();
    TCustomImageList* List = ToolButtonImageList(Bar, Button, DrawState);
    // The key and the size are those of the list that draws: a hot list with a background
    // colour fills its image's see-through pixels with that colour, which only its own key
    // leaves out (with the other list's key the hot image would stand in a box of it).
    const TColor Key = List->BkColor() == clNone ? TColor(0xFF00FF) : List->BkColor();
    TToolBitmapPtr Image(CreateBmp24(List->Width(), List->Height()));
    FillDC(Image->Canvas()->Handle(), Rect(0, 0, List->Width(), List->Height()), Key);
    List->Draw(Image->Canvas(), 0, 0, Index);
    CopyTransBitmap(Work, Image.get(), P.X, P.Y, Key);
}

bool PaintToolBarBackground(TToolBar* Bar, TkCommonData* Data, const TRect& ARect)
{
    Data->CacheBmp->Canvas()->SetFont(Bar->Font());
    const TRect C = GetClientRectInWindow(Bar->Handle());
    HDC DC = Bar->Canvas()->Handle();
    // Some systems hand the first stage only the buttons' extent: the whole part the DC
    // may paint is meant.
    RECT Clip{};
    GetClipBox(DC, &Clip);
    TRect Area;
    UnionRect(Area, Rect(Clip.left, Clip.top, Clip.right, Clip.bottom), ARect);
    TRect Source = C;
    OffsetRect(Source, Area.Left, Area.Top);
    if (!CopyCacheExcludingChildren(Bar, Data, Source, 0, 0, true, DC, Area))
        return false;
    if (!PaintGraphicChildren(DC, Bar, TPoint{0, 0}))
        return false;
    // The children that waited for the background paint now, and their OnPaint (or their
    // own children's) may free the bar (its form, say).
    const TLifeFlag::TWatch Alive = Bar->LifeWatch();
    RepaintChildrenAfterParent(Bar);
    if (!Alive())
        return false;
    if (C.Left > 0 || C.Top > 0 || C.Right != Bar->Width() || C.Bottom != Bar->Height())
        SendMessageA(Bar->Handle(), WM_NCPAINT, 1, 0);
    return true;
}

void TrackToolBarLeave(HWND Bar)
{
    TRACKMOUSEEVENT Leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Bar, 0};
    TrackMouseEvent(&Leave);
}

// ---------------------------------------------------------------------------------------
// TskToolBarKitWnd

TskToolBarKitWnd::TskToolBarKitWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                                   TkCommonData* Data)
    : TskMainWnd(Handle, RepaintFrame, Section, Manager, Data), ToolBar(dynamic_cast<TToolBar*>(SkinData->OwnerControl))
{
    TakeCustomDraw();
}

// The handlers point at this object; they stay only while it sits on the window.
void TskToolBarKitWnd::TakeCustomDraw()
{
    if (!ToolBar || FHoldsCustomDraw)
        return;
    FFormDraw = ToolBar->OnAdvancedCustomDraw;
    FFormDrawButton = ToolBar->OnAdvancedCustomDrawButton;
    ToolBar->OnAdvancedCustomDraw = [this](TToolBar* Sender, const TRect& R, TCustomDrawStage Stage, bool& Default) {
        AdvancedCustomDraw(Sender, R, Stage, Default);
    };
    ToolBar->OnAdvancedCustomDrawButton = [this](TToolBar* Sender, TToolButton* Button, TCustomDrawState State,
                                                 TCustomDrawStage Stage, TTBCustomDrawFlags& Flags, bool& Default) {
        AdvancedCustomDrawButton(Sender, Button, State, Stage, Flags, Default);
    };
    FHoldsCustomDraw = true;
}

void TskToolBarKitWnd::RestoreDefaults()
{
    inherited::RestoreDefaults();
    if (!FHoldsCustomDraw)
        return;
    ToolBar->OnAdvancedCustomDraw = FFormDraw;
    ToolBar->OnAdvancedCustomDrawButton = FFormDrawButton;
    FFormDraw = nullptr;
    FFormDrawButton = nullptr;
    FHoldsCustomDraw = false;
}

bool TskToolBarKitWnd::PrepareCache()
{
    UpdateGeometry();
    SkinData->InitCacheBmp();
    SkinData->CacheBmp->SetSize(WindowSize.X, WindowSize.Y);
    TskCacheInfo CI;
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!SkinData->GetParentCacheInfo(CI) || !Alive())
        return false;
    PaintControlItem(SkinData, CI, false, 0, Rect(0, 0, WindowSize.X, WindowSize.Y), PosInParent,
                     SkinData->CacheBmp.get(), false);
    SkinData->BGChanged = false;
    return true;
}

bool TskToolBarKitWnd::PrepareStaleCache()
{
    if (SkinData->BGChanged || !SkinData->CacheBmp || SkinData->CacheBmp->Empty())
        return PrepareCache();
    return true;
}

int TskToolBarKitWnd::ToolButtonAtPoint(TPoint P) const
{
    for (int I = 0; I < ToolBar->ButtonCount(); ++I) {
        RECT R{};
        SendMessageA(WndHandle, TB_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R));
        if (!PtInRect(Rect(R.left, R.top, R.right, R.bottom), P))
            continue;
        const TToolButtonStyle Style = ToolBar->Buttons(I)->Style();
        return Style == tbsButton || Style == tbsCheck || Style == tbsDropDown ? I : -1;
    }
    return -1;
}

std::string TskToolBarKitWnd::ButtonText(int Index) const
{
    TBBUTTON Button{};
    if (!SendMessageA(WndHandle, TB_GETBUTTON, WPARAM(Index), reinterpret_cast<LPARAM>(&Button)))
        return {};
    const auto Length = int(SendMessageA(WndHandle, TB_GETBUTTONTEXTA, WPARAM(Button.idCommand), 0));
    if (Length <= 0)
        return {};
    std::string Text(size_t(Length) + 1, '\0');
    SendMessageA(WndHandle, TB_GETBUTTONTEXTA, WPARAM(Button.idCommand), reinterpret_cast<LPARAM>(Text.data()));
    Text.resize(size_t(Length));
    return Text;
}

void TskToolBarKitWnd::AdvancedCustomDraw(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage,
                                          bool& DefaultDraw)
{
    if (!SkinnedNow()) {
        DefaultDraw = true;
        return;
    }
    SkinData->Updating = SkinData->IsUpdating();
    if (Stage != cdPrePaint) {
        DefaultDraw = false;
        return;
    }
    if (SkinData->Updating || !PrepareStaleCache())
        return;
    // The last step: a graphic child's paint may free the bar and this subclass with it.
    PaintToolBarBackground(Sender, SkinData, ARect);
}

void TskToolBarKitWnd::AdvancedCustomDrawButton(TToolBar* Sender, TToolButton* Button, TCustomDrawState State,
                                                TCustomDrawStage Stage, TTBCustomDrawFlags& Flags, bool& DefaultDraw)
{
    if (!SkinnedNow()) {
        DefaultDraw = true;
        return;
    }
    DefaultDraw = false;
    if (Stage != cdPrePaint)
        return;
    // A bar that is not flat follows its hot button itself. The common control may mark a hot
    // item on such a bar too but never hears the mouse leave it, so its mark is not taken.
    // A button disabled under the mouse stays the hot one but is not shown hot: it answers
    // no click, as no disabled button becomes hot.
    if (!Sender->Flat() && !HasState(Sender, csDesigning)) {
        if (Button->Index() == HotButtonIndex && Button->Enabled())
            State.Include(cdsHot);
        else
            State.Exclude(cdsHot);
    }
    Flags.Include(tbNoEdges);
    Flags.Include(tbNoEtchedEffect);
    RECT R0{};
    SendMessageA(WndHandle, TB_GETITEMRECT, WPARAM(Button->Index()), reinterpret_cast<LPARAM>(&R0));
    const int W = R0.right - R0.left;
    const int H = R0.bottom - R0.top;
    if (W <= 0 || H <= 0 || !PrepareStaleCache())
        return;
    TToolBitmapPtr Work(CreateBmp24(W, H));
    Work->Canvas()->SetFont(Sender->Font());
    // The cache covers the window: the button's background lies at the client area's place in
    // it. Counted as edge x edges drawn + 2 x BorderWidth, it lay a border width beside the
    // button's own place for a bar with a border width; for a width of 0 both agree.
    const TRect Client = GetClientRectInWindow(WndHandle);
    TskCacheInfo CI = MakeCacheInfo(SkinData->CacheBmp.get(), Client.Left, Client.Top);
    TToolButtonFace Face;
    Face.Bar = Sender;
    Face.Button = Button;
    Face.Caption = Sender->ShowCaptions() ? ButtonText(Button->Index()) : std::string();
    Face.State = ToolButtonStateIndex(Button, State);
    Face.DrawState = State;
    Face.ImagePressed = ToolButtonImageState(State) == 2;
    Face.Dropped = Button == DroppedButton;
    Face.TextHeight = CanvasTextHeight(Work->Canvas(), "A");
    Face.Manager = SkinData->GetSkinManager();
    Face.MirroredCaption = IsMirroredDC(Sender->Canvas()->Handle());
    PaintToolButtonFace(Face, Work.get(), CI);
    // The face painter left CI at the button's own place in the bar.
    if (!Button->Enabled() || Button->Indeterminate())
        PaintDisabledLook(Work.get(), TkDisabledKind{dkBlended}, Sender->Parent(), CI, TPoint{0, 0});
    BitBlt(Sender->Canvas()->Handle(), Button->Left(), Button->Top(), W, H, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TskToolBarKitWnd::RepaintToolButton(int Index)
{
    if (Index < 0 || Index >= ToolBar->ButtonCount() || !ToolBar->Buttons(Index)->Visible())
        return;
    HDC DC = GetWindowDC(WndHandle);
    const int Saved = SaveDC(DC);
    const TRect Client = GetClientRectInWindow(WndHandle);
    SetWindowOrgEx(DC, -Client.Left, -Client.Top, nullptr);
    TCanvas* Canvas = ToolBar->Canvas();
    Canvas->Lock();
    auto Release = [&] {
        Canvas->SetHandle(nullptr);
        Canvas->Unlock();
        RestoreDC(DC, Saved);
        ReleaseDC(WndHandle, DC);
    };
    try {
        Canvas->SetHandle(DC);
        TTBCustomDrawFlags Flags{tbNoEdges, tbNoEtchedEffect};
        bool DefaultDraw = false;
        AdvancedCustomDrawButton(ToolBar, ToolBar->Buttons(Index), TCustomDrawState{}, cdPrePaint, Flags, DefaultDraw);
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

void TskToolBarKitWnd::TrackHotButton(int Index)
{
    if (Index == HotButtonIndex || (Index >= 0 && !ToolBar->Buttons(Index)->Enabled()))
        return;
    const int Old = HotButtonIndex;
    HotButtonIndex = Index;
    for (const int Each : {Old, Index})
        if (Each >= 0 && Each < ToolBar->ButtonCount() && !ToolBar->Buttons(Each)->Down())
            RepaintToolButton(Each);
    if (Index >= 0)
        TrackToolBarLeave(WndHandle);
}

void TskToolBarKitWnd::ForgetHotButton()
{
    const int Old = HotButtonIndex;
    HotButtonIndex = -1;
    if (Old >= 0 && Old < ToolBar->ButtonCount() && !ToolBar->Buttons(Old)->Down())
        RepaintToolButton(Old);
}

// The four strips of the cache around the client area, at their places in DC.
void TskToolBarKitWnd::CopyBorderStrips(HDC DC)
{
    const TRect C = GetClientRectInWindow(WndHandle);
    HDC Cache = SkinData->CacheBmp->Canvas()->Handle();
    const int W = WindowSize.X;
    const int H = WindowSize.Y;
    BitBlt(DC, 0, 0, W, C.Top, Cache, 0, 0, SRCCOPY);
    BitBlt(DC, 0, C.Top, C.Left, C.Height(), Cache, 0, C.Top, SRCCOPY);
    BitBlt(DC, 0, C.Bottom, W, H - C.Height() - C.Top, Cache, 0, C.Bottom, SRCCOPY);
    BitBlt(DC, C.Right, C.Top, W - C.Left - C.Width(), C.Height(), Cache, C.Right, C.Top, SRCCOPY);
}

void TskToolBarKitWnd::PaintBorder()
{
    UpdateGeometry();
    const TRect C = GetClientRectInWindow(WndHandle);
    if (C.Left == 0 && C.Top == 0 && C.Width() == WindowSize.X && C.Height() == WindowSize.Y)
        return;
    if (!SkinData->CacheBmp || SkinData->CacheBmp->Empty())
        return;
    HDC DC = GetWindowDC(WndHandle);
    const int Saved = SaveDC(DC);
    ExcludeClipRect(DC, C.Left, C.Top, C.Right, C.Bottom);
    CopyBorderStrips(DC);
    RestoreDC(DC, Saved);
    ReleaseDC(WndHandle, DC);
}

void TskToolBarKitWnd::Print(HDC DC)
{
    const TRect C = GetClientRectInWindow(WndHandle);
    UpdateGeometry();
    if (!PrepareStaleCache())
        return;
    // The screen shows the bar through its own DC, mirrored when it is laid out right to left.
    DrawLaidOutAsWindow(WndHandle, DC, WindowSize.X, WindowSize.Y, [&](HDC Laid) {
        const TSavedDC Saved(Laid);
        CopyBorderStrips(Laid);
        OffsetViewportOrgEx(Laid, C.Left, C.Top, nullptr);
        IntersectClipRect(Laid, 0, 0, C.Width(), C.Height());
        SendMessageA(WndHandle, WM_PAINT, reinterpret_cast<WPARAM>(Laid), 0);
    });
}

// Step one of the window procedure; true when the command is answered.
bool TskToolBarKitWnd::HandleOwnSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (Cmd.Names(SkinData->GetSkinManager()))
            TakeCustomDraw();
        return false;
    case SMC_REMOVESKIN:
    case SMC_REFRESH:
        if (Cmd.Names(SkinData->GetSkinManager())) {
            DroppedButton = nullptr;
            if (Cmd.Command() == SMC_REFRESH) {
                TakeCustomDraw();
            } else {
                // The plain bar does not follow the mouse: a hot button kept now would still
                // look hot when a skin comes back, wherever the mouse went meanwhile.
                HotButtonIndex = -1;
            }
        }
        return false;
    case SMC_GETBG: {
        TskBackgroundInfo* Info = Cmd.Lent<TskBackgroundInfo>();
        if (!Info)
            return true;
        UpdateGeometry();
        if (!SkinData->FillBgInfo(*Info, 0, WndHandle))
            return true;
        const TRect C = GetClientRectInWindow(WndHandle);
        Info->OffsetX += C.Left;
        Info->OffsetY += C.Top;
        return true;
    }
    default: return false;
    }
}

// Step two, while skinned; true when the message is done.
bool TskToolBarKitWnd::SkinnedPrePass(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_NCPAINT:
        if (FormAnimationRunning)
            NoteHeldBackPaint(WndHandle);
        else
            PaintBorder();
        return true;
    case WM_PRINT: Print(TWMPrint{Message}.DC()); return true;
    case CN_NOTIFY: {
        const TWMNotify Notify{Message};
        const NMHDR* Header = Notify.NMHdr();
        if (Header->code == UINT(TBN_DELETINGBUTTON) && HotButtonIndex >= ToolBar->ButtonCount())
            HotButtonIndex = -1;
        if (Header->code == UINT(TBN_DROPDOWN)) {
            // The notified item is a command; the button is found by its index, never
            // through the data the common control keeps for it.
            const auto* Info = Notify.Record<const NMTOOLBARA>();
            const int Index = int(SendMessageA(WndHandle, TB_COMMANDTOINDEX, WPARAM(Info->iItem), 0));
            if (Index >= 0 && Index < ToolBar->ButtonCount()) {
                DroppedButton = ToolBar->Buttons(Index);
                RepaintToolButton(Index);
            }
        }
        return false;
    }
    default: return false;
    }
}

void TskToolBarKitWnd::SkinnedPostPass(const TMessage& Message)
{
    const bool HotByBar = !ToolBar->Flat() && !HasState(ToolBar, csDesigning);
    switch (Message.Msg) {
    case WM_SIZE: RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE); break;
    case WM_MOUSEMOVE:
        if (HotByBar)
            TrackHotButton(ToolButtonAtPoint(LParamToPoint(Message.LParam)));
        break;
    case CM_MOUSELEAVE:
    case WM_MOUSELEAVE:
        if (HotByBar)
            ForgetHotButton();
        break;
    case CN_DROPDOWNCLOSED:
        if (DroppedButton) {
            // The menu's choice may have freed the button: it is asked nothing, only looked for.
            int Index = -1;
            for (int I = 0; I < ToolBar->ButtonCount() && Index < 0; ++I)
                if (ToolBar->Buttons(I) == DroppedButton)
                    Index = I;
            HotButtonIndex = -1;
            DroppedButton = nullptr;
            RepaintToolButton(Index);
        }
        break;
    default: break;
    }
}

void TskToolBarKitWnd::WndProc(TMessage& Message)
{
    if (!ToolBar || Detached) {
        inherited::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    if (SkinnedNow() && SkinnedPrePass(Message))
        return;
    if ((Message.Msg != SM_SKINCMD || TakesSkinCommand(Message)) && CommonWndProc(Message, SkinData))
        return;
    const TMessage Asked = Message;
    // The bar's own handling runs the owner's code (a button's OnClick, the bar's OnMouseMove),
    // which may free the form or its skin, and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive() && !Detached && SkinnedNow())
        SkinnedPostPass(Asked);
}
