// The skinned form's painting: geometry, window region, the window image with its frame,
// title and caption buttons, the client area and the cover forms.
#include "Components/skins/engine/kSkinProvider.h"

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCtrlAdapter.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenuLine.h"
#include "Components/skins/engine/kSkinProviderShared.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/WindowParts.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The parent of a child window (an MDI child in its client) paints what lies under the
// parts the child's region cuts off: a region set without a redraw tells it nothing. The
// parent's other children there (a lower MDI child's frame) are painted too, frames
// included: left alone they kept the frame the system drew for the child before its region.
void RepaintWhatLiesUnderCutParts(HWND Wnd)
{
    HWND Parent = GetParent(Wnd);
    if (!Parent || !(GetWindowLongPtrA(Wnd, GWL_STYLE) & WS_CHILD))
        return;
    RECT W{};
    GetWindowRect(Wnd, &W);
    HRGN Cut = CreateRectRgn(0, 0, 0, 0);
    HRGN Whole = CreateRectRgn(0, 0, W.right - W.left, W.bottom - W.top);
    if (GetWindowRgn(Wnd, Cut) != ERROR && CombineRgn(Cut, Whole, Cut, RGN_DIFF) > NULLREGION) {
        // Mapped as a rectangle: in a mirrored parent the child's left edge is its own left.
        MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&W), 2);
        OffsetRgn(Cut, W.left, W.top);
        RedrawWindow(Parent, nullptr, Cut, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    DeleteObject(Whole);
    DeleteObject(Cut);
}
// A copy of the form painted for the toolkit erases with the device context in LParam too.
bool ErasesForPaintCopy(const TMessage& Message)
{
    return Message.LParam != 0 && Message.LParam == static_cast<intptr_t>(Message.WParam);
}

bool ClipIsEmpty(HDC DC)
{
    RECT Clip;
    const int Kind = GetClipBox(DC, &Clip);
    return Kind == NULLREGION || Kind == ERROR || IsRectEmpty(&Clip);
}
}

using namespace skprovider;

// ---------------------------------------------------------------------------------------
// Geometry

bool TkSkinProvider::FormIsIconic() const
{
    return FForm && FForm->HandleAllocated() && IsIconic(FForm->Handle());
}

uint32_t TkSkinProvider::FormStyleBits() const
{
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    return static_cast<uint32_t>(GetWindowLongA(FForm->Handle(), GWL_STYLE));
}

int TkSkinProvider::FormWidth() const
{
    return FForm ? ShownSize(FForm).X : 0;
}

bool TkSkinProvider::HasFrame() const
{
    return FForm && (FForm->BorderStyle() != bsNone || FForm->FormStyle() == fsMDIChild);
}

int TkSkinProvider::TitleBarHeight() const
{
    bool Caption = HasFrame() && (FormStyleBits() & WS_CAPTION) == WS_CAPTION;
    if (!FormIsIconic() && !Caption)
        return 0;
    TFormBorderStyle Border = FForm->BorderStyle();
    bool Tool = Border == bsToolWindow || Border == bsSizeToolWin;
    return ProviderMetric(Tool ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The fixed (dialog) frame or the sizing frame; an MDI child's dialog border counts as
// sizing.
bool TkSkinProvider::HasDialogFrame() const
{
    TFormBorderStyle Border = FForm->BorderStyle();
    if (Border == bsSingle || Border == bsToolWindow)
        return true;
    return Border == bsDialog && FForm->FormStyle() != fsMDIChild;
}

int TkSkinProvider::FrameThicknessX() const
{
    if (!HasFrame())
        return 0;
    return ProviderMetric(HasDialogFrame() ? SM_CXDLGFRAME : SM_CXFRAME);
}

int TkSkinProvider::FrameThicknessY() const
{
    if (!HasFrame())
        return 0;
    return ProviderMetric(HasDialogFrame() ? SM_CYDLGFRAME : SM_CYFRAME);
}

int TkSkinProvider::FullFrameX() const
{
    return FrameThicknessX() + (FForm ? FForm->BorderWidth() : 0);
}

int TkSkinProvider::FullFrameY() const
{
    return FrameThicknessY() + (FForm ? FForm->BorderWidth() : 0);
}

int TkSkinProvider::ClientOffsetX() const
{
    if (!FForm)
        return 0;
    return (FForm->Width() - FForm->ClientWidth() - SkinnedBarSize(SB_VERT)) / 2;
}

int TkSkinProvider::ClientOffsetY() const
{
    if (!FForm)
        return 0;
    int BottomFrame = TitleBarHeight() > 0 ? FullFrameY() : 0;
    return FForm->Height() - FForm->ClientHeight() - BottomFrame - SkinnedBarSize(SB_HORZ);
}

// ClientOffsetY maps the client into the window image, and the children's backgrounds with
// it; it counts no bottom border for a form without a caption, so a frameless form with a
// BorderWidth or a sizing border has its client lower in the image than in its window. The
// image's mapping stays as it is; a print takes the window's own place for the client.
int TkSkinProvider::ClientTopInWindow() const
{
    if (!FForm || !FForm->HandleAllocated() || FormIsIconic())
        return ClientOffsetY();
    HWND Wnd = FForm->Handle();
    POINT Client{0, 0};
    ClientToScreen(Wnd, &Client);
    RECT Window{};
    GetWindowRect(Wnd, &Window);
    return Client.y - Window.top;
}

int TkSkinProvider::SkinnedBarSize(int Kind) const
{
    const TskScrollBar* Bar = FScrollWnd && !FScrollWnd->Detached ? FScrollWnd->Bar(Kind) : nullptr;
    return Bar && Bar->Visible ? GetScrollBarMetric(Bar, 1, false) : 0;
}

void TkSkinProvider::SyncScrollSubclass()
{
    if (!FForm || IsDestroying(FForm) || !FForm->HandleAllocated() || !FForm->AutoScroll())
        return;
    UpdateScrollWnd(FSkinData.get(), FScrollWnd);
}

void TkSkinProvider::FreeScrollSubclass()
{
    if (FScrollWnd)
        FreeAndNil(FScrollWnd);
}

// ---------------------------------------------------------------------------------------
// Window region

void TkSkinProvider::UpdateFrameAreas()
{
    FFrameAreas.clear();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!FForm || !Manager)
        return;
    const int Width = FormWidth();
    if (Manager->IsValidImgIndex(FSkinData->BorderIndex)) {
        const TkMaskData& Border = Manager->Images()[static_cast<size_t>(FSkinData->BorderIndex)];
        AddMaskRegionParts(FFrameAreas, Width, Border, 0, false);
        AddMaskRegionParts(FFrameAreas, Width, Border, FForm->Height() - Border.WB, true);
    }
    const int TitleBorder = TitleBorderMask();
    if (Manager->IsValidImgIndex(TitleBorder))
        AddMaskRegionParts(FFrameAreas, Width, Manager->Images()[static_cast<size_t>(TitleBorder)], 0, false);
}

int TkSkinProvider::TitleBorderMask() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return -1;
    const std::string Title = TitleSection();
    return Manager->GetMaskIndex(Manager->GetSkinIndex(Title), Title, "BORDERSMASK");
}

bool TkSkinProvider::InsetRegion() const
{
    const TSizeConstraints* Limits = FForm->Constraints();
    return IsZoomed(FForm->Handle()) && FForm->FormStyle() != fsMDIChild && Limits->MaxWidth() == 0 &&
           Limits->MaxHeight() == 0;
}

TkSkinProvider::TRegionShape TkSkinProvider::RegionShape() const
{
    return TRegionShape{TPoint{FormWidth(), FForm->Height()},
                        IsZoomed(FForm->Handle()) != 0,
                        FormIsIconic(),
                        InsetRegion(),
                        FSkinData->BorderIndex,
                        TitleBorderMask()};
}

bool TkSkinProvider::UpdateWindowRegion()
{
    if (!FDrawNonClientArea || !FForm || !FForm->HandleAllocated() || FInMenuLoop)
        return true;
    HRGN Region = InsetRegion() ? CreateRectRgn(FrameThicknessX(), FrameThicknessY(), FormWidth() - FrameThicknessX(),
                                                FForm->Height() - FrameThicknessY())
                                : MakeWindowRegion(0, 0);
    const TLifeFlag::TWatch Alive = LifeWatch();
    FRegionBusy = true;
    SetWindowRgn(FForm->Handle(), Region, FALSE);
    if (!Alive())
        return false;
    FRegionBusy = false;
    FRegionStale = false;
    FRegionShape = RegionShape();
    RepaintWhatLiesUnderCutParts(FForm->Handle());
    return true;
}

// The provider's own region step: a frameless form keeps its rectangle (whatever sizing
// border it has), a form docked into another window takes that window's shape, and until
// the first window image another component of the form may keep the region for itself.
bool TkSkinProvider::ApplyWindowRegion()
{
    if (!FDrawNonClientArea || !FForm || !FForm->HandleAllocated() || FInMenuLoop || (!HasFrame() && !FormIsIconic()))
        return true;
    if (!FPaintedOnce && SendMessageA(FForm->Handle(), RegionOwnerQuery, RegionOwnerCode, 0) == RegionOwnerCode)
        return true;
    if (FForm->Parent() && FForm->DragKind() == dkDock) {
        SetWindowRgn(FForm->Handle(), nullptr, FALSE);
        FRegionStale = false;
        return true;
    }
    return UpdateWindowRegion();
}

bool TkSkinProvider::RegionStale() const
{
    return FRegionStale || !FForm || !FForm->HandleAllocated() || FRegionShape != RegionShape();
}

// ---------------------------------------------------------------------------------------
// Non-client painting

int TkSkinProvider::HeaderHeight() const
{
    if (!FForm)
        return 0;
    // The window's own height, as the client height is: while the system sizes the window,
    // it paints the new frame before the form hears of its new size, and an old height
    // with a new client height would take rows of the client area for the header.
    const int WindowHeight = FForm->HandleAllocated() ? WindowHeightOf(FForm->Handle()) : FForm->Height();
    int Height = WindowHeight - FForm->ClientHeight();
    if (TitleBarHeight() > 0)
        Height -= FrameThicknessY() + FForm->BorderWidth();
    Height = std::max(Height - SkinnedBarSize(SB_HORZ), 0);
    return FormIsIconic() ? Height + FrameThicknessY() : Height;
}

int TkSkinProvider::MenuBarHeight() const
{
    return FForm && FForm->Menu() ? ProviderMetric(SM_CYMENU) - 1 : 0;
}

bool TkSkinProvider::HasMenuBar() const
{
    if (!FForm || FForm->BorderStyle() == bsDialog || FForm->FormStyle() == fsMDIChild || !FForm->Menu())
        return false;
    const auto AnyVisible = [](TMenuItem* Items) {
        for (int I = 0; I < Items->Count(); ++I)
            if (Items->Items(I)->Visible())
                return true;
        return false;
    };
    if (AnyVisible(FForm->Menu()->Items()))
        return true;
    // The active child's menu joins the MDI parent's line.
    TForm* Child = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    return Child && Child->Menu() && AnyVisible(Child->Menu()->Items());
}

int TkSkinProvider::MenuBarLines() const
{
    if (FMenuLineCount < 0)
        FMenuLineCount = FMenuLine ? FMenuLine->CountLines() : 1;
    return FMenuLineCount;
}

void TkSkinProvider::RedrawMenuItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State)
{
    if (FMenuLine)
        FMenuLine->RedrawItem(Item, R, State);
}

TRect TkSkinProvider::MDIAreaRect() const
{
    const int Menu = HasMenuBar() ? MenuBarLines() * MenuBarHeight() : 0;
    const int BW = FForm->BorderWidth();
    return TRect{ControlsSizeByAlign(FForm, alLeft, false) + FullFrameX(),
                 2 * FrameThicknessY() + TitleBarHeight() + Menu + BW - 2,
                 FForm->Width() - FullFrameX() - ControlsSizeByAlign(FForm, alRight, false),
                 FForm->Height() - FullFrameY() - ControlsSizeByAlign(FForm, alBottom, false)};
}

void TkSkinProvider::PaintMDIArea()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = Manager->GetSkinIndex("MDIAREA");
    if (!Manager->IsValidSkinIndex(Index))
        return;
    PaintSkinItemToDC(Index, "MDIAREA", EmptyCacheInfo, true, 0, MDIAreaRect(), TPoint{0, 0},
                      FSkinData->CacheBmp->Canvas()->Handle(), Manager);
}

bool TkSkinProvider::CacheSizeStale() const
{
    const TBitmap* Cache = FSkinData->CacheBmp.get();
    return !Cache || Cache->Width() != FormWidth() || Cache->Height() != FForm->Height();
}

TColor TkSkinProvider::ClientFillColor() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (FSkinData->Skinned() && !FSkinData->CustomColor() && Manager->IsValidSkinIndex(FSkinData->SkinIndex)) {
        const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(FSkinData->SkinIndex)];
        return FFormActive ? Section.HotColor : Section.Color;
    }
    return ColorToRGB(FForm->Color());
}

bool TkSkinProvider::SingleStateBorder() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = FSkinData->BorderIndex;
    return Index < 0 || !Manager->IsValidImgIndex(Index) ||
           Manager->Images()[static_cast<size_t>(Index)].ImageCount == 1;
}

bool TkSkinProvider::RenderNonClient()
{
    if (!FForm || !FSkinData->GetSkinManager() || FForm->ControlState().Contains(csCreating))
        return true;
    if (!FSkinData->CacheBmp) {
        FSkinData->InitCacheBmp();
        FSkinData->UpdateSimpleBgFlag(false);
        // The children's backgrounds come from the new image: their flags follow it.
        if (!HasState(FForm, csLoading)) {
            TMessage Flags{SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1, 0};
            BroadcastToChildControls(FForm, Flags);
        }
    }
    // The caption and buttons of a maximised child being shown are not known yet.
    if (FTitleCacheStale && ShowingMaximisedChild())
        return true;
    if (FSkinData->BGChanged) {
        if (!TitleFromCache() && !RebuildWindowImage())
            return false;
        // Marked once the picture is done, so that a copy taken while it was drawn goes too.
        // The caption buttons and the menu line redrawn alone change the frame, which no
        // child lies over: they leave the copy as it is.
        FSkinData->CacheRebuilt();
    }
    FSkinData->BGChanged = false;
    FSkinData->Updating = false;
    return true;
}

// Only the caption changed: the saved title area is put back and the title drawn over it.
bool TkSkinProvider::TitleFromCache()
{
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (FTitleCacheStale || !SingleStateBorder() || !FTitleCache || FTitleCache->Width() != FormWidth() ||
        Cache->Height() != FForm->Height() || TitleBarHeight() == 0)
        return false;
    if (FDrawNonClientArea) {
        BitBlt(Cache->Canvas()->Handle(), 0, 0, FTitleCache->Width(), FTitleCache->Height(),
               FTitleCache->Canvas()->Handle(), 0, 0, SRCCOPY);
        // The saved title lies at the top of the image, as a rebuilt one does: its caption
        // text sits where a rebuild writes it, with no shift down.
        PaintTitle(TRect{0, 0, FormWidth(), FrameThicknessY() + TitleBarHeight()});
    }
    return true;
}

bool TkSkinProvider::RebuildWindowImage()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    const int Width = FormWidth();
    const int TitleBottom = FrameThicknessY() + TitleBarHeight();
    const bool Iconic = FormIsIconic();
    // A minimised window is its caption and frame, one row more; a system whose minimised
    // windows are taller than that gets an image of the whole window, or its last rows
    // would show nothing at all.
    const int IconicHeight = std::max(TitleBottom + 1, Iconic ? WindowHeightOf(FForm->Handle()) : 0);
    Cache->SetSize(Width, Iconic ? IconicHeight : FForm->Height());
    const TRect Whole{0, 0, Width, Cache->Height()};
    const int State = FFormActive ? 1 : 0;
    TskCacheInfo NoParent = EmptyCacheInfo;
    if (Manager->IsValidSkinIndex(FSkinData->SkinIndex)) {
        if (FSkinData->SkinStateFlags & ssSimpleBg) {
            const int MenuLines = HasMenuBar() ? MenuBarLines() * MenuBarHeight() : 0;
            FillDC(Cache->Canvas()->Handle(), TRect{0, 0, Width, TitleBarHeight() + FullFrameX() + MenuLines + 1},
                   ClientFillColor());
            TRect Inner = Whole;
            PaintControlBorder(Cache->Canvas()->Handle(), Whole, FullFrameX(), FSkinData.get(), State, Inner);
            // The border painter sizes the image to the form, which for an iconic form is
            // its restored size; the image is cut back to the caption.
            Cache->SetSize(Whole.Width(), Whole.Height());
        } else if (HasFrame()) {
            PaintControlItem(FSkinData.get(), NoParent, true, State, Whole, TPoint{0, 0}, Cache, false);
        } else {
            PaintSectionBg(FSkinData->SkinIndex, FSkinData->SkinSection(), NoParent, State, Whole, TPoint{0, 0}, Cache,
                           Manager, FSkinData->TextureIndex, FSkinData->HotTextureIndex, TransparentColor);
        }
    }
    // A minimised form's image is its caption alone: the grip, the menu line and the MDI
    // area lie below it.
    if (GripShown() && FSkinData->ParentDependent() && !Iconic) {
        FSkinData->BGChanged = false;
        PaintGripImage(Cache->Canvas()->Handle());
    }
    // Saved at every rebuild: a new skin or section leaves the width as it was, and the
    // caption alone is drawn again over what is saved here.
    if (SingleStateBorder()) {
        if (!FTitleCache || FTitleCache->Width() != Width || FTitleCache->Height() != TitleBottom)
            FTitleCache.reset(CreateBmp24(Width, TitleBottom));
        BitBlt(FTitleCache->Canvas()->Handle(), 0, 0, Width, TitleBottom, Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    if (!Iconic && FMenuLine && HasMenuBar() && MenuBarHeight() > 0 && !FMenuLine->Paint(Cache))
        return false;
    if (TitleBarHeight() > 0 && FDrawNonClientArea) {
        PaintTitle(Iconic ? Whole : TRect{0, 0, Width, TitleBottom});
        if (IsMDIParent() && FMDIForm && !Iconic)
            PaintMDIArea();
    }
    FTitleCacheStale = false;
    if (!PaintFormIntoImage(Cache))
        return false;
    FPaintedOnce = true;
    return true;
}

bool TkSkinProvider::ShowingMaximisedChild() const
{
    TForm* Active = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    return Active && Active->WindowState() == wsMaximized && Active->FormState().Contains(fsShowing);
}

// What the form's OnPaint draws is part of an image that children take their background
// from.
bool TkSkinProvider::PaintFormIntoImage(TBitmap* Cache)
{
    return !FSkinData->ParentDependent() || FirePaintOnWindowDC(Cache->Canvas()->Handle());
}

// The form's OnPaint on a DC of the whole window: its canvas draws there from the client
// origin. The handler may free the form, and this provider with it: answers whether the
// provider lives. The window image's own DC goes with the provider; another is put back.
// On a mirrored form the canvas draws on the screen through the window's own DC, mirrored;
// the window image and a print, kept in screen order, get it the same: drawn on a mirrored
// copy of the client, clipped to it as the screen's DC is, and copied back.
bool TkSkinProvider::FirePaintOnWindowDC(HDC DC)
{
    auto* Canvas = dynamic_cast<TControlCanvas*>(FForm->Canvas());
    if (!FForm->OnPaint || !Canvas)
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    TBitmap* Image = FSkinData->CacheBmp.get();
    const bool ImageDC = Image && Image->Canvas()->HandleAllocated() && Image->Canvas()->Handle() == DC;
    const int Saved = SaveDC(DC);
    const auto Restore = [&] {
        if (Alive() || !ImageDC)
            RestoreDC(DC, Saved);
    };
    // Into the image the client lies where the image maps it; into a print, where the window
    // has it.
    OffsetViewportOrgEx(DC, ClientOffsetX(), ImageDC ? ClientOffsetY() : ClientTopInWindow(), nullptr);
    try {
        DrawLaidOutAsWindowWhile(FForm->HandleAllocated() ? FForm->Handle() : nullptr, DC, FForm->ClientWidth(),
                                 FForm->ClientHeight(), [&](HDC Laid) {
                                     const TCanvasOnDC OnDC(Canvas, Laid, FForm);
                                     Fire(FForm->OnPaint, FForm);
                                     return Alive() || !ImageDC;
                                 });
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
    return Alive();
}

// The title section, the caption icon, the caption buttons and the caption text.
void TkSkinProvider::PaintTitle(const TRect& TitleRect)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    const std::string Section = TitleSection();
    const TskCacheInfo Behind = MakeCacheInfo(Cache, ClientOffsetX(), ClientOffsetY());
    PaintSkinItem(Manager->GetSkinIndex(Section), Section, Behind, true, FFormActive ? 1 : 0, TitleRect, TPoint{0, 0},
                  Cache, Manager, -1, -1);
    PaintCaptionIcon(Cache);
    PaintTitleBarImage(Cache);
    // The whole strip, also when only the caption is drawn again: the rows below the title
    // still hold what the last rebuild drew there, and a button reads back only its own.
    SaveButtonStrip(true);
    PaintCaptionButtons(Cache);
    PaintCaptionText(Cache);
}

// The skin's decoration at the right end of the caption, behind the system buttons.
void TkSkinProvider::PaintTitleBarImage(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Index = TitleBarImage();
    if (VisibleSysButtons() == 0 || !Manager->IsValidImgIndex(Index))
        return;
    const TRect R{FormWidth() - TitleImageWidth(), 0, Cache->Width(), FrameThicknessY() + TitleBarHeight()};
    PaintSkinMask(Cache, R, true, MakeCacheInfo(Cache, 0, 0), Manager->Images()[static_cast<size_t>(Index)],
                  FFormActive ? 1 : 0, false);
}

void TkSkinProvider::PaintCaptionIcon(TBitmap* Cache)
{
    if (!CaptionIconShown())
        return;
    const TRect R = CaptionIconRect();
    TBitmap* Glyph = FTitleIcon.Glyph();
    if (!Glyph->Empty()) {
        // The glyph's own icon: key-coloured pixels stay the caption's.
        Glyph->SetTransparent(true);
        Glyph->SetTransparentColor(clFuchsia);
        if (Glyph->PixelFormat() == pf32bit) {
            // Blended through its own alpha at its own size.
            CopyMaskedRect(TRect{R.Left, R.Top, R.Left + Glyph->Width(), R.Top + Glyph->Height()},
                           TRect{0, 0, Glyph->Width(), Glyph->Height()}, Cache, Glyph, EmptyCacheInfo, false);
            return;
        }
        const int Side = IconSideFor(HeaderHeight() - 2);
        const int Width = FTitleIcon.Width() ? FTitleIcon.Width() : Side;
        const int Height = FTitleIcon.Height() ? FTitleIcon.Height() : Side;
        Cache->Canvas()->StretchDraw(TRect{R.Left, R.Top, R.Left + Width, R.Top + Height}, Glyph);
        return;
    }
    const TCaptionIcon Icon = CaptionIconSource();
    DrawIconEx(Cache->Canvas()->Handle(), R.Left, R.Top, Icon.Handle, Icon.Width, Icon.Height, 0, nullptr, DI_NORMAL);
}

// The first icon there is: the form's, the application's, the program file's own, the
// system's.
TkSkinProvider::TCaptionIcon TkSkinProvider::CaptionIconSource() const
{
    const auto Of = [](const TIcon* Icon) { return Icon && !Icon->Empty() ? Icon->Handle() : nullptr; };
    const int Width = CaptionIconWidth();
    const int Height = CaptionIconHeight();
    if (HICON Icon = Of(FForm->Icon()))
        return {Icon, Width, Height};
    if (HICON Icon = Application ? Of(Application->Icon()) : nullptr)
        return {Icon, Width, Height};
    HICON Engine = Height > 16 ? Of(AppIconLarge.get()) : nullptr;
    if (!Engine)
        Engine = Of(AppIconSmall.get());
    if (Engine) {
        // Sized by the title icon, else down to the caption's bottom.
        const int Room = TitleBarHeight() - CaptionIconRect().Top;
        return {Engine, FTitleIcon.Width() ? FTitleIcon.Width() : Room,
                FTitleIcon.Height() ? FTitleIcon.Height() : Room};
    }
    return {LoadIconA(nullptr, IDI_APPLICATION), Width, Height};
}

// A disabled button is faded; an enabled one only in its normal look on an inactive form,
// where a hot or pressed button shows its state in full. The whole window image and a
// button redrawn alone follow this one rule, so that a button looks the same however it
// was drawn: were the image to fade every button of an inactive form, a hot one would lose
// its look at the next whole repaint; were a title button redrawn alone faded only in its
// normal look on an inactive form, a disabled one would come back unfaded.
bool TkSkinProvider::ButtonFaded(int Look, bool Enabled) const
{
    return !Enabled || (Look == 0 && !FFormActive);
}

// Whether the system menu's rules allow a system button's command now: maximise of a
// maximised form and minimise of a minimised one restore it.
bool TkSkinProvider::SysButtonEnabled(int HT) const
{
    if (!FSystemMenu)
        return true;
    switch (HT) {
    case HTMAXBUTTON:
        return FForm->WindowState() == wsMaximized && !FormIsIconic() ? FSystemMenu->CanRestore()
                                                                      : FSystemMenu->CanMaximize();
    case HTMINBUTTON: return FormIsIconic() ? FSystemMenu->CanRestore() : FSystemMenu->CanMinimize();
    default: return true;
    }
}

// Each placed button in its look.
void TkSkinProvider::PaintCaptionButtons(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    PlaceCaptionButtons();
    const TskCacheInfo Behind = MakeCacheInfo(Cache, 0, 0);
    const auto Paint = [&](const TkCaptionBtnInfo& Info, int Image, bool Enabled) {
        if (Info.Look < 0 || !Manager->IsValidImgIndex(Image))
            return;
        PaintGlyphMask(Cache, TPoint{Info.Bounds.Left, Info.Bounds.Top}, Info.Look,
                       ButtonFaded(Info.Look, Enabled) ? 0 : 1, Manager->Images()[static_cast<size_t>(Image)], Behind);
    };
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        Paint(FButtons[sbClose], FButtons[sbClose].ImageIdx, true);
        const bool Zoomed = FForm->WindowState() == wsMaximized;
        if (FSystemMenu->ShowsMaximize())
            Paint(FButtons[sbMax], Zoomed ? RestoreImage() : FButtons[sbMax].ImageIdx, SysButtonEnabled(HTMAXBUTTON));
        // A minimised form's minimise button restores it.
        if (FSystemMenu->ShowsMinimize())
            Paint(FButtons[sbMin], FormIsIconic() ? RestoreImage() : FButtons[sbMin].ImageIdx,
                  SysButtonEnabled(HTMINBUTTON));
        if (FForm->BorderIcons().Contains(biHelp))
            Paint(FButtons[sbHelp], FButtons[sbHelp].ImageIdx, true);
    }
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        TkTitleButton& Button = *FTitleButtons.Items(I);
        if (Button.Info.Look < 0)
            continue;
        Paint(Button.Info, Button.Info.ImageIdx, Button.Enabled());
        // Sunk while pressed, as the button redrawn alone draws it: a whole repaint during
        // a press leaves the glyph where the press put it.
        PaintTitleGlyph(Cache, Button, Button.Info.Look == 2);
    }
}

// A title button's glyph centred on the button, one pixel down and right when Pressed: a
// 32-bit glyph through its own alpha, any other with its bottom-left pixel's colour left
// out.
void TkSkinProvider::PaintTitleGlyph(TBitmap* Cache, TkTitleButton& Button, bool Pressed)
{
    TBitmap* Glyph = Button.Glyph();
    if (Glyph->Empty())
        return;
    const TRect& B = Button.Info.Bounds;
    const int Shift = Pressed ? 1 : 0;
    const int X = B.Left + (B.Width() - Glyph->Width()) / 2 + Shift;
    const int Y = B.Top + (B.Height() - Glyph->Height()) / 2 + Shift;
    if (Glyph->PixelFormat() == pf32bit) {
        CopyMaskedRect(TRect{X, Y, X + Glyph->Width(), Y + Glyph->Height()},
                       TRect{0, 0, Glyph->Width(), Glyph->Height()}, Cache, Glyph, EmptyCacheInfo, false);
        return;
    }
    Glyph->SetPixelFormat(pf24bit);
    CopyTransBitmap(Cache, Glyph, X, Y, Glyph->Canvas()->Pixels(0, Glyph->Height() - 1));
}

void TkSkinProvider::PaintCaptionText(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TCanvas* Canvas = Cache->Canvas();
    Canvas->Font()->Assign(FForm->Font());
    auto Style = Canvas->Font()->Style();
    Style.Include(fsBold);
    Canvas->Font()->SetStyle(Style);
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    Canvas->Font()->SetHeight(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)
                                  ? Metrics.lfCaptionFont.lfHeight
                                  : 0);
    TRect R{(CaptionIconShown() ? CaptionIconRect().Width() : 0) + FrameThicknessX() +
                Manager->SkinData()->BILeftMargin + 4,
            FrameThicknessY(), FormWidth() - ButtonStripWidth() - 6, TitleBarHeight()};
    const std::string Caption = FForm->Caption();
    if (R.Width() <= 0 || R.Height() <= 0 || Caption.empty())
        return;
    const int TextHeight = CanvasTextHeight(Canvas, Caption);
    R.Top += (R.Height() - TextHeight) / 2;
    R.Bottom = R.Top + TextHeight;
    WriteSectionText(Canvas, Caption, FForm->Enabled(), R,
                     DrawTextFlagsFor(FForm, FCaptionAlignment) | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE |
                         DT_VCENTER,
                     Manager->GetSkinIndex(TitleSection()), FFormActive ? 1 : 0, Manager);
}

int TkSkinProvider::StripLeft() const
{
    return FormWidth() - FButtonStrip->Width() - 1;
}

// Nothing copies the whole strip back: a button drawn alone takes its own part back
// (RedrawCaptionButton), and all buttons are drawn into the image only after a fresh save.
void TkSkinProvider::SaveButtonStrip(bool Full)
{
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!FButtonStrip)
        FButtonStrip.reset(CreateBmp24(0, 0));
    FButtonStrip->SetSize(ButtonStripWidth() + FrameThicknessX() + 10, HeaderHeight());
    const int Rows = Full ? FButtonStrip->Height() : TitleBarHeight() + FrameThicknessY();
    BitBlt(FButtonStrip->Canvas()->Handle(), 0, 0, FButtonStrip->Width(), Rows, Cache->Canvas()->Handle(), StripLeft(),
           0, SRCCOPY);
}

// A menu-bar item is drawn hot only when the system asks for that look; the provider keeps
// no hot item of its own to draw normal again here.
void TkSkinProvider::SetHotButton(int HT, bool Repaint)
{
    if (!FDrawNonClientArea || HT == FHotButtonHT)
        return;
    // A press that still holds the mouse, slid off its button and brought back, is pressed
    // again, so that its release acts, as on the system's caption.
    if (HT != 0 && FCaptionPressHeld && HT == FHeldButtonHT && GetCapture() == FForm->Handle()) {
        SetPressedButton(HT);
        return;
    }
    if (TkCaptionBtnInfo* Old = FHotButtonHT ? CaptionButton(FHotButtonHT) : nullptr) {
        Old->Look = 0;
        if (Repaint)
            RedrawCaptionButton(FHotButtonHT);
    }
    FHotButtonHT = HT;
    PressedFlag = false;
    if (TkCaptionBtnInfo* New = CaptionButton(HT)) {
        New->Look = 1;
        if (Repaint)
            RedrawCaptionButton(HT);
    }
}

void TkSkinProvider::SetPressedButton(int HT)
{
    if (FHotButtonHT != HT) {
        if (TkCaptionBtnInfo* Old = FHotButtonHT ? CaptionButton(FHotButtonHT) : nullptr) {
            Old->Look = 0;
            RedrawCaptionButton(FHotButtonHT);
        }
    }
    const bool Zoomed = FForm->WindowState() == wsMaximized;
    if (HT == HTMAXBUTTON && FSystemMenu && !(FSystemMenu->CanMaximize() || (Zoomed && FSystemMenu->CanRestore()))) {
        FHotButtonHT = 0;
        return;
    }
    FHotButtonHT = HT;
    // The maximised child's restore button looks pressed only when the child may be
    // maximised again.
    const TkSystemMenu* Child = MDIChildProvider ? MDIChildProvider->FSystemMenu : nullptr;
    const bool Shows = HT != HTMDIRESTORE || !Child || Child->CanMaximize();
    if (TkCaptionBtnInfo* New = CaptionButton(HT); New && Shows)
        New->Look = 2;
    PressedFlag = true;
    RedrawCaptionButton(HT);
}

// Repaints one button in the window image over the saved title, then on the window.
void TkSkinProvider::RedrawCaptionButton(int HT)
{
    TkCaptionBtnInfo* Info = CaptionButton(HT);
    TBitmap* Cache = FSkinData->CacheBmp.get();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const bool MDIButton = HT == HTMDICLOSE || HT == HTMDIRESTORE || HT == HTMDIMINIMIZE;
    if (Info && Info->Look < 0) {
        HideGlow(Info->GlowSlot, Info->GlowRound);
        Info->GlowSlot = -1;
        return;
    }
    if (!Info || !Cache || !Manager || !FForm->HandleAllocated())
        return;
    if (!MDIButton && !FButtonStrip)
        return;
    const TRect B = Info->Bounds;
    // The MDI buttons stand on the menu line, below the caption's icon, also when they stand
    // at the line's left end.
    if (!MDIButton && CaptionIconRect().Right >= B.Left)
        return;
    if (MDIButton) {
        // The MDI buttons stand on the menu line: its bare band lies behind them. A minimise
        // the child forbids keeps its faded look in the image as on the window.
        if (!FMenuLine || (HT == HTMDIMINIMIZE && !MDIButtonEnabled(HT)))
            return;
        const int BandTop = TitleBarHeight() + FrameThicknessY();
        BitBlt(Cache->Canvas()->Handle(), B.Left, B.Top, B.Width(), B.Height(), FMenuLine->Image()->Canvas()->Handle(),
               B.Left, B.Top - BandTop, SRCCOPY);
    } else {
        // Read back from where the strip was saved, StripLeft: one pixel left of an offset
        // of FormWidth less the strip's width, which would shift the background a pixel.
        BitBlt(Cache->Canvas()->Handle(), B.Left, B.Top, B.Width(), B.Height(), FButtonStrip->Canvas()->Handle(),
               B.Left - StripLeft(), B.Top, SRCCOPY);
    }
    TkTitleButton* Title = HT >= TitleButtonHitBase ? FTitleButtons.Items(HT - TitleButtonHitBase) : nullptr;
    int Image = MDIButton ? MDIButtonImage(HT) : Info->ImageIdx;
    const bool Enabled = MDIButton ? MDIButtonEnabled(HT) : Title ? Title->Enabled() : SysButtonEnabled(HT);
    const bool Iconic = FormIsIconic();
    if (HT == HTMAXBUTTON && FForm->WindowState() == wsMaximized && !Iconic)
        Image = RestoreImage();
    if (HT == HTMINBUTTON && Iconic)
        Image = RestoreImage();
    if (Manager->IsValidImgIndex(Image)) {
        PaintGlyphMask(Cache, TPoint{B.Left, B.Top}, Info->Look, ButtonFaded(Info->Look, Enabled) ? 0 : 1,
                       Manager->Images()[static_cast<size_t>(Image)], MakeCacheInfo(Cache, 0, 0));
    }
    if (Title)
        PaintTitleGlyph(Cache, *Title, Info->Look == 2);
    HDC DC = UnmirroredWindowDC(FForm->Handle());
    const int Saved = SaveDC(DC);
    BitBlt(DC, B.Left, B.Top, B.Width(), B.Height(), Cache->Canvas()->Handle(), B.Left, B.Top, SRCCOPY);
    RestoreDC(DC, Saved);
    ReleaseDC(FForm->Handle(), DC);
    UpdateButtonGlow(HT, *Info);
}

// A hot minimise, maximise or close button glows when the skin gives it a glow; a child
// form or an MDI child never does. The glow is named by the button's kind, whichever image
// (small, restore) the button shows: the skin gives one glow size and margin per kind
// (BICONMAXGLOW, BICONMAXGLOWMARGIN), and a glow image named after the shown image
// (BICONNORMGLOW) would be drawn with the size and margin given for another one.
void TkSkinProvider::UpdateButtonGlow(int HT, TkCaptionBtnInfo& Info)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const TkSkinData* Skin = Manager->SkinData();
    struct TGlowRule {
        const char* Image;
        int Size;
        int Margin;
    } Rule{};
    switch (HT) {
    case HTMINBUTTON: Rule = {"BICONMIN", Skin->BIMinGlowCount, Skin->BIMinGlowMargin}; break;
    case HTMAXBUTTON: Rule = {"BICONMAX", Skin->BIMaxGlowCount, Skin->BIMaxGlowMargin}; break;
    case HTCLOSE: Rule = {"BICONCLOSE", Skin->BICloseGlowCount, Skin->BICloseGlowMargin}; break;
    default: return;
    }
    if (Info.Look != 1) {
        HideGlow(Info.GlowSlot, Info.GlowRound);
        Info.GlowSlot = -1;
        return;
    }
    if (Rule.Size <= 0 || !Manager->AllowGlowing() || FForm->Parent() || IsMDIChild())
        return;
    RECT W{};
    GetWindowRect(FForm->Handle(), &W);
    const TRect& B = Info.Bounds;
    const TRect R{W.left + B.Left, W.top + B.Top, W.left + B.Right, W.top + B.Bottom};
    HideGlow(Info.GlowSlot, Info.GlowRound);
    Info.GlowSlot =
        ShowGlow(R, R, "GLOBALINFO", std::string(Rule.Image) + "GLOW", Rule.Margin, FForm->Handle(), Manager);
    Info.GlowRound = CurrentGlowRound();
}

void TkSkinProvider::HandleNCPaint()
{
    // A new MDI child that will maximise itself paints once it has its size.
    if (MDIChildMaxPending || !FDrawNonClientArea || !FForm->HandleAllocated())
        return;
    if (FResizeMode == rmBorder && DwmCompositionOn())
        FResizeMode = rmStandard;
    const bool Hidden = HiddenBehindMaximisedChild();
    if (!Hidden && !ReadyMenuBar())
        return;
    HWND Wnd = FForm->Handle();
    const bool ThickFrame = (FormStyleBits() & WS_THICKFRAME) != 0;
    // Also a child hidden behind a maximised sibling (the skin given while it is) takes its
    // shape: nothing cuts it when it shows again, and a minimised one would keep square corners.
    if (!FRegionBusy && RegionStale() && (HasFrame() || ThickFrame || FormIsIconic())) {
        UpdateFrameAreas();
        if (!ApplyWindowRegion())
            return;
    }
    if (Hidden)
        return;
    FSkinData->Updating = false;
    HDC DC = UnmirroredWindowDC(Wnd);
    const int Saved = SaveDC(DC);
    const bool Alive = HasFrame() || !ThickFrame || FormIsIconic() ? CopyFrameToDC(DC) : CopySizingBorderToDC(DC);
    if (Alive) {
        // The system draws its own bars as they change, but not the box where they meet.
        FillSystemBarsMeeting(Wnd, DC);
        if (FScrollWnd && !FScrollWnd->Detached)
            FScrollWnd->PaintScrollBars(Wnd, DC);
    }
    RestoreDC(DC, Saved);
    ReleaseDC(Wnd, DC);
}

// The frame strips around the client area, from the window image.
bool TkSkinProvider::CopyFrameToDC(HDC DC)
{
    const TLeftToRightDC Unmirrored(DC);
    if (!RenderNonClient())
        return false;
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!Cache)
        return true;
    HDC Src = Cache->Canvas()->Handle();
    // A minimised form's window is not as wide as the form it stands for: all of it is copied.
    const int Width = FormWidth();
    const int Height = FForm->Height();
    const int BW = FForm->BorderWidth();
    const int Top = FrameThicknessY() + TitleBarHeight() + (FormIsIconic() ? 1 : 0) +
                    (HasMenuBar() ? MenuBarLines() * MenuBarHeight() : 0);
    BitBlt(DC, 0, 0, Width, HeaderHeight(), Src, 0, 0, SRCCOPY);
    BitBlt(DC, 0, Top + BW, FrameThicknessX() + BW, Cache->Height(), Src, 0, Top + BW, SRCCOPY);
    BitBlt(DC, FullFrameX(), Height - FullFrameY(), Width - FullFrameX(), FullFrameY(), Src, FrameThicknessX() + BW,
           Height - FrameThicknessY() - BW, SRCCOPY);
    BitBlt(DC, Cache->Width() - FrameThicknessX() - BW, Top + BW, FrameThicknessX() + BW, Cache->Height(), Src,
           Cache->Width() - FrameThicknessX() - BW, Top + BW, SRCCOPY);
    return true;
}

// A frameless form's sizing border shows the image's outer strips instead of a skinned
// frame.
bool TkSkinProvider::CopySizingBorderToDC(HDC DC)
{
    if (!RenderNonClient())
        return false;
    if (TBitmap* Cache = FSkinData->CacheBmp.get())
        BitBltBorderStrips(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0,
                           FForm->BorderWidth() + 3);
    return true;
}

void TkSkinProvider::PaintNonClientNow()
{
    if (!FForm->HandleAllocated())
        return;
    TkSkinProvider* Target = this;
    if (IsMDIChild() && FForm->WindowState() == wsMaximized && MDIFormProvider)
        Target = MDIFormProvider;
    HWND Wnd = Target->FForm->Handle();
    if (FormAnimationRunning) {
        NoteHeldBackPaint(Wnd);
        return;
    }
    Target->FSkinData->BGChanged = true;
    HDC DC = UnmirroredWindowDC(Wnd);
    Target->CopyFrameToDC(DC);
    ReleaseDC(Wnd, DC);
}

HRGN TkSkinProvider::MakeWindowRegion(int X, int Y) const
{
    const int Width = FForm ? FormWidth() : 0;
    const int Height = FForm ? FForm->Height() : 0;
    HRGN Region = CreateRectRgn(X, Y, X + Width, Y + Height);
    for (const TRect& Area : FFrameAreas) {
        HRGN Part = CreateRectRgn(X + Area.Left, Y + Area.Top, X + Area.Right, Y + Area.Bottom);
        CombineRgn(Region, Region, Part, RGN_DIFF);
        DeleteObject(Part);
    }
    return Region;
}

// ---------------------------------------------------------------------------------------
// Client painting

bool TkSkinProvider::GripShown() const
{
    return FGripMode == gmRightBottom && FForm && FForm->WindowState() != wsMaximized;
}

int TkSkinProvider::GripImage() const
{
    return GlobalImage("GRIPIMAGE");
}

int TkSkinProvider::CellHeight(int ImageIndex, int Default) const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(ImageIndex))
        return Default;
    // The cell the glyph painter draws, as every glyph's place is measured.
    return Manager->GetMaskCellSize(ImageIndex).Y;
}

TPoint TkSkinProvider::GripImagePos() const
{
    const TBitmap* Cache = FSkinData->CacheBmp.get();
    const int Width = Cache ? Cache->Width() : FormWidth();
    return TPoint{Width - CellWidth(GripImage(), 0) - FrameThicknessX(),
                  FForm->Height() - CellHeight(GripImage(), 0) - FrameThicknessY()};
}

void TkSkinProvider::PaintGripImage(HDC DC)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    TBitmap* Cache = FSkinData->CacheBmp.get();
    const int Index = GripImage();
    if (!Manager || !Cache || !Manager->IsValidImgIndex(Index))
        return;
    const int Width = CellWidth(Index, 0);
    const int Height = CellHeight(Index, 0);
    const TPoint Pos = GripImagePos();
    std::unique_ptr<TBitmap, TObjectDeleter> Cell(CreateBmp24(Width, Height));
    HDC CellDC = Cell->Canvas()->Handle();
    BitBlt(CellDC, 0, 0, Width, Height, Cache->Canvas()->Handle(), Pos.X, Pos.Y, SRCCOPY);
    TskBackgroundInfo Background;
    Background.R = TRect{Pos.X - ClientOffsetX(), Pos.Y - ClientOffsetY(), Pos.X - ClientOffsetX() + Width,
                         Pos.Y - ClientOffsetY() + Height};
    GetBgInfo(Background, FForm, false);
    if (Background.BgType == bgColor) {
        // Over a plain colour only the border's parts that reach into the client show.
        FillDC(CellDC, TRect{0, 0, Width, Height}, Background.Color);
        const int RightIn = Manager->MaskMarginRight(FSkinData->BorderIndex) - FrameThicknessX();
        const int BottomIn = Manager->MaskMarginBottom(FSkinData->BorderIndex) - FrameThicknessY();
        const int RightEdge = Cache->Width() - FrameThicknessX();
        const int BottomEdge = FForm->Height() - FrameThicknessY();
        if (RightIn > 0)
            BitBlt(CellDC, RightEdge - RightIn - Pos.X, 0, RightIn, Height, Cache->Canvas()->Handle(),
                   RightEdge - RightIn, Pos.Y, SRCCOPY);
        if (BottomIn > 0)
            BitBlt(CellDC, 0, BottomEdge - BottomIn - Pos.Y, Width, BottomIn, Cache->Canvas()->Handle(), Pos.X,
                   BottomEdge - BottomIn, SRCCOPY);
    }
    PaintGlyphMask(Cell.get(), TPoint{0, 0}, 0, 1, Manager->Images()[static_cast<size_t>(Index)],
                   MakeCacheInfo(Cell.get(), 0, 0));
    BitBlt(DC, Pos.X, Pos.Y, Width, Height, CellDC, 0, 0, SRCCOPY);
}

// The grip's place is in window coordinates; DC is the client's.
void TkSkinProvider::PaintGripInClient(HDC DC)
{
    if (!GripShown())
        return;
    POINT Origin;
    SetWindowOrgEx(DC, ClientOffsetX(), ClientOffsetY(), &Origin);
    PaintGripImage(DC);
    SetWindowOrgEx(DC, Origin.x, Origin.y, nullptr);
}

// The one graphic child the skin data names, over the window image at its place; a child
// that is not opaque paints over a copy of the image there.
bool TkSkinProvider::PaintRepaintedChild(HDC DC, TControl* Child)
{
    bool OfForm = false;
    for (int I = 0; I < FForm->ControlCount() && !OfForm; ++I)
        OfForm = FForm->Controls(I) == Child;
    if (!OfForm)
        return true;
    const TControlState State = Child->ControlState();
    if (FForm->ControlState().Contains(csPaintCopy))
        Child->SetControlState(State + TControlState{csPaintCopy});
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, Child->Left(), Child->Top(), Child->Left() + Child->Width(), Child->Top() + Child->Height());
    OffsetViewportOrgEx(DC, Child->Left(), Child->Top(), nullptr);
    if (Child->ControlStyle().Contains(csOpaque)) {
        Child->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    } else {
        if (!RenderNonClient()) {
            RestoreDC(DC, Saved);
            return false;
        }
        std::unique_ptr<TBitmap, TObjectDeleter> Image(CreateBmp24(Child->Width(), Child->Height()));
        HDC ImageDC = Image->Canvas()->Handle();
        if (TBitmap* Cache = FSkinData->CacheBmp.get())
            BitBlt(ImageDC, 0, 0, Child->Width(), Child->Height(), Cache->Canvas()->Handle(),
                   ClientOffsetX() + Child->Left(), ClientOffsetY() + Child->Top(), SRCCOPY);
        Child->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(ImageDC), 0);
        BitBlt(DC, 0, 0, Child->Width(), Child->Height(), ImageDC, 0, 0, SRCCOPY);
    }
    RestoreDC(DC, Saved);
    Child->SetControlState(State);
    return true;
}

bool TkSkinProvider::PaintClientTo(HDC DC, bool Repaint)
{
    const TLeftToRightDC Unmirrored(DC);
    const TRect R = FForm->ClientRect();
    if (FSkinData->SkinStateFlags & ssSimpleBg)
        FillDC(DC, R, ClientFillColor());
    if (TControl* Child = FSkinData->RepaintedChild)
        return PaintRepaintedChild(DC, Child);
    // With a plain background the window image holds the frame alone, so the fill stays.
    if (!(FSkinData->SkinStateFlags & ssSimpleBg)) {
        if (!FSkinData->KeepCache && !RenderNonClient())
            return false;
        if (!IsMDIParent()) {
            // The client's place as every other mapping into the image measures it; for the
            // system's symmetric frames that is FrameThicknessX + BorderWidth.
            TRect Source = R;
            OffsetRect(Source, ClientOffsetX(), ClientOffsetY());
            CopyCacheExcludingChildren(FForm, FSkinData.get(), Source, 0, 0, false, DC, R);
        }
    }
    if (!IsMDIParent() && !PaintFormsGraphicChildren(DC))
        return false;
    if (!Repaint)
        return true;
    RepaintChildrenAfterParent(FForm);
    TMessage Painted{SM_SKINCMD, SkinCommandWParam(SMC_PARENTPAINTED), 0, 0};
    PassToAdapter(Painted);
    return true;
}

// A child's paint handler may free the provider while the form stays (the form's skin let
// go): the children walk watches the form only.
bool TkSkinProvider::PaintFormsGraphicChildren(HDC DC)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    return PaintGraphicChildren(DC, FForm, TPoint{0, 0}) && Alive();
}

bool TkSkinProvider::EraseClient(HDC DC)
{
    FSkinData->Updating = false;
    if (FShowAnimating || IsDestroying(FForm) || (HiddenBehindMaximisedChild() && !MDIChildMaxPending))
        return true;
    HWND Wnd = FForm->Handle();
    const bool OwnDC = DC == nullptr;
    if (OwnDC)
        DC = UnmirroredClientDC(Wnd);
    const int Saved = SaveDC(DC);
    ExcludeGraphicChildren(DC, FForm, 0, 0);
    bool Alive = PaintClientTo(DC, true);
    if (Alive)
        PaintGripInClient(DC);
    RestoreDC(DC, Saved);
    if (Alive)
        Alive = PaintFormsGraphicChildren(DC);
    if (OwnDC)
        ReleaseDC(Wnd, DC);
    return Alive;
}

bool TkSkinProvider::PaintClientArea(TMessage& Message)
{
    HDC Given = TWMPaint{Message}.DC();
    if (FormAnimationRunning && !Given) {
        HoldBackWindowPaint(FForm->Handle());
        return true;
    }
    HWND Wnd = FForm->Handle();
    PAINTSTRUCT Paint{};
    // A paint into the caller's DC (PaintTo, a double-buffered paint) paints there, not on the
    // screen through a paint of its own, whether or not an animation runs: the screen's paint
    // would leave the caller's picture blank.
    // BeginPaint has the background erased first, which may build the window image and so run
    // the form's OnPaint: a handler that freed the form ends the paint there.
    const TLifeFlag::TWatch Lives = LifeWatch();
    HDC DC = Given ? Given : BeginPaint(Wnd, &Paint);
    if (!Lives()) {
        if (!Given)
            EndPaint(Wnd, &Paint);
        return false;
    }
    FSkinData->Updating = false;
    bool Alive = true;
    if (!FShowAnimating && !IsDestroying(FForm) && !(HiddenBehindMaximisedChild() && !MDIChildMaxPending)) {
        const int Saved = SaveDC(DC);
        const TLeftToRightDC Unmirrored(DC);
        Alive = PaintClientTo(DC, true);
        // A plain background was filled over the grip the window image holds.
        if (Alive)
            PaintGripInClient(DC);
        RestoreDC(DC, Saved);
    }
    if (!Given)
        EndPaint(Wnd, &Paint);
    return Alive;
}

void TkSkinProvider::PaintMessage(TMessage& Message)
{
    // The form's own paint runs its OnPaint, and the erase the OnPaint of its graphic
    // children: a handler there that frees the form, and this provider with it, ends the
    // paint without the form's OnPaint.
    if (!FSkinData->ParentDependent()) {
        if (!FForm->Showing()) {
            if (!PassToForm(Message))
                return;
        } else {
            // The client was painted when its background was erased.
            const HWND Wnd = FForm->Handle();
            const TLifeFlag::TWatch Alive = LifeWatch();
            PAINTSTRUCT Paint{};
            BeginPaint(Wnd, &Paint);
            EndPaint(Wnd, &Paint);
            if (!Alive())
                return;
            Message.Result = 0;
        }
    } else if (!FForm->Showing()) {
        if (FForm->AlphaBlend() && !PassToForm(Message))
            return;
    } else {
        if (!PaintClientArea(Message))
            return;
        if (MDIChildMaxPending) {
            MDIChildMaxPending = false;
            if (IsMDIChild())
                SendMessageA(FForm->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
        if (IsMDIParent()) {
            HDC Given = TWMPaint{Message}.DC();
            const HWND Wnd = FForm->Handle();
            HDC DC = Given ? Given : UnmirroredClientDC(Wnd);
            const bool Alive = PaintFormsGraphicChildren(DC);
            if (!Given)
                ReleaseDC(Wnd, DC);
            if (!Alive)
                return;
        }
        Message.Result = 0;
    }
    if (!FormAnimationRunning)
        Fire(FForm->OnPaint, FForm);
}

void TkSkinProvider::EraseBackground(TMessage& Message)
{
    if (!FForm->Showing()) {
        FSavedWndProc(Message);
        return;
    }
    HDC DC = TWMEraseBkgnd{Message}.DC();
    if (FForm->ControlState().Contains(csPaintCopy)) {
        if (ErasesForPaintCopy(Message) && !FSkinData->BGChanged) {
            const TRect Whole{0, 0, FForm->Width(), FForm->Height()};
            if (!FSkinData->ParentDependent())
                FillDC(DC, Whole, static_cast<TColor>(QuerySkinCommand(FForm, SMC_GETBGCOLOR)));
            else
                CopyCacheExcludingChildren(FForm, FSkinData.get(), TRect{ClientOffsetX(), ClientOffsetY(), 0, 0}, 0,
                                           0, false, DC, Whole);
        }
        Message.Result = 1;
        return;
    }
    TCustomForm* Parent = IsMDIParent() ? FForm : nullptr;
    TForm* Active = Parent ? Parent->ActiveMDIChild() : nullptr;
    if (!FSkinData->ParentDependent() || (Active && Active->WindowState() == wsMaximized)) {
        ShortenInnerMDIChildImage();
        if (DwmCompositionOn() && DC && ClipIsEmpty(DC))
            DC = nullptr;
        Message.Result = 1;
        if (!EraseClient(DC))
            return;
        if (MDIChildMaxPending) {
            MDIChildMaxPending = false;
            if (IsMDIChild())
                MDIChildProvider = this;
        }
        Message.Result = 1;
        return;
    }
    if (!FSkinData->Updating && DC && ClipIsEmpty(DC)) {
        RepaintChildrenAfterParent(FForm);
        return;
    }
    Message.Result = 1;
}

// An MDI child lying wholly inside its MDI parent's client keeps only its caption and
// menu rows in the image; the rest is made again with the next frame.
void TkSkinProvider::ShortenInnerMDIChildImage()
{
    TBitmap* Cache = FSkinData->CacheBmp.get();
    TCustomForm* Parent = IsMDIChild() ? MDIParentForm() : nullptr;
    if (!Cache || !Parent)
        return;
    const TRect Client = Parent->ClientRect();
    const TRect Bounds = FForm->BoundsRect();
    const auto Inside = [&Client](int X, int Y) {
        return X >= Client.Left && X < Client.Right && Y >= Client.Top && Y < Client.Bottom;
    };
    if (!Inside(Bounds.Left, Bounds.Top) || !Inside(Bounds.Right, Bounds.Bottom))
        return;
    const int Rows = TitleBarHeight() + FrameThicknessY() + MenuBarLines() * MenuBarHeight() + 1;
    if (Cache->Height() <= Rows)
        return;
    Cache->SetSize(Cache->Width(), Rows);
    FSkinData->BGChanged = true;
}

bool TkSkinProvider::Printable() const
{
    return FForm->Visible() && !HasState(this, csLoading) && !FForm->FormState().Contains(fsCreating) &&
           !IsDestroying(FForm) && !(MDIFormProvider && HiddenBehindMaximisedChild());
}

// The whole skinned window into a DC: the frame from the image, then the client.
void TkSkinProvider::PrintForm(TMessage& Message)
{
    if (!Printable() || !ReadyMenuBar())
        return;
    HDC DC = TWMPrint{Message}.DC();
    FSkinData->Updating = false;
    // Each step may build the window image, which runs the form's OnPaint: a handler that
    // freed the form ends the print. A frameless form with a sizing border shows the image's
    // outer strips on the screen (HandleNCPaint), not a frame it does not have: its print
    // shows them too. Without DrawNonClientArea the screen shows the system's frame, a
    // sizing border too, which the system's print leaves out.
    const bool SizingBorder = !HasFrame() && (FormStyleBits() & WS_THICKFRAME);
    if (!FDrawNonClientArea) {
        DrawFrameAt(FForm->Handle(), DC, {0, 0}, false);
    } else if (SizingBorder && !FormIsIconic()) {
        if (!CopySizingBorderToDC(DC))
            return;
    } else if (!CopyFrameToDC(DC)) {
        return;
    }
    PrintScrollBars(DC);
    const int Saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, ClientOffsetX(), ClientTopInWindow(), nullptr);
    const bool Alive = PrintClientArea(DC);
    RestoreDC(DC, Saved);
    if (!Alive)
        return;
    // The MDI client shows the form's image under its children, at its place in the window.
    if (IsMDIParent() && FForm->ClientHandle())
        PrintAtItsPlace(FForm->Handle(), FForm->ClientHandle(), DC, Message.LParam);
    if (!FirePaintOnWindowDC(DC))
        return;
    if (TWMPrint{Message}.Has(PRF_CHILDREN))
        PrintChildren(DC, Message.LParam);
}

// A client print gives the skinned client the screen shows, as a whole print does inside
// the frame; left unanswered, the caller's DC would stay as it was.
void TkSkinProvider::PrintFormClient(TMessage& Message)
{
    HDC DC = TWMPrint{Message}.DC();
    if (!DC || !Printable())
        return;
    FSkinData->Updating = false;
    if (!PrintClientArea(DC))
        return;
    const int Saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, -ClientOffsetX(), -ClientTopInWindow(), nullptr);
    // The MDI client covers the client area: what the screen shows there is its picture.
    if (IsMDIParent() && FForm->ClientHandle())
        PrintAtItsPlace(FForm->Handle(), FForm->ClientHandle(), DC, Message.LParam);
    if (FirePaintOnWindowDC(DC) && TWMPrint{Message}.Has(PRF_CHILDREN))
        PrintChildren(DC, Message.LParam);
    RestoreDC(DC, Saved);
}

// The client area at the DC's origin: its background, the size grip and its graphic children.
bool TkSkinProvider::PrintClientArea(HDC DC)
{
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, 0, 0, FForm->ClientWidth(), FForm->ClientHeight());
    const bool SimpleBg = FSkinData->SkinStateFlags & ssSimpleBg;
    int Clip = SaveDC(DC);
    if (SimpleBg)
        ExcludeGraphicChildren(DC, FForm, 0, 0);
    if (!PaintClientTo(DC, false)) {
        RestoreDC(DC, Saved);
        return false;
    }
    RestoreDC(DC, Clip);
    // The grip lies under the graphic children, as the screen shows it.
    Clip = SaveDC(DC);
    ExcludeGraphicChildren(DC, FForm, 0, 0);
    {
        const TLeftToRightDC Unmirrored(DC);
        PaintGripInClient(DC);
    }
    RestoreDC(DC, Clip);
    const bool Alive = !SimpleBg || IsMDIParent() || PaintFormsGraphicChildren(DC);
    RestoreDC(DC, Saved);
    return Alive;
}

// The window's child windows over the picture in DC (whose origin is the window's), each at
// its place; an MDI parent's client window has printed itself already.
void TkSkinProvider::PrintChildren(HDC DC, LPARAM Flags)
{
    HWND Wnd = FForm->Handle();
    HWND MDIClient = IsMDIParent() ? FForm->ClientHandle() : nullptr;
    PrintChildWindows(Wnd, DC, Flags, MDIClient);
}

// The form's scroll bars at their places in DC, as the screen shows them: the system's own,
// drawn by the system's scroll-bar control (a print of the system's frame may leave them
// out), and the skinned ones over them.
void TkSkinProvider::PrintScrollBars(HDC DC)
{
    HWND Wnd = FForm->Handle();
    DrawSystemScrollBars(Wnd, DC);
    if (FScrollWnd && !FScrollWnd->Detached)
        FScrollWnd->PaintScrollBars(Wnd, DC);
}

// The grip and the right corners of the skin's border move with the client's bottom-right
// corner: their old and new places are repainted. A frame that changed alone is drawn anew.
void TkSkinProvider::BeforeSize(TMessage& Message)
{
    HWND Wnd = FForm->Handle();
    const TRect Last = FLastClientRect;
    const TWMSize Size{Message};
    const int NewWidth = Size.Width();
    const int NewHeight = Size.Height();
    const bool Grew = NewWidth > Last.Width() || NewHeight > Last.Height();
    const bool Shrank = NewWidth < Last.Width() || NewHeight < Last.Height();
    const bool Erase = !FSkinData->ParentDependent();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Grip = GripImage();
    if (GripShown() && Manager->IsValidImgIndex(Grip)) {
        const int W = CellWidth(Grip, 0);
        const int H = CellHeight(Grip, 0);
        // The old cell goes also when the image depends on the parent (a focused form's does):
        // the system keeps the client's old pixels, so the grip would stay on the screen where
        // it stood. Such a form paints its client at WM_PAINT, without an erase.
        if (Grew && Last.Width() != 0) {
            RECT Old{Last.Right - W, Last.Bottom - H, Last.Right, Last.Bottom};
            InvalidateRect(Wnd, &Old, Erase);
        }
        if (Shrank) {
            RECT New{NewWidth - W, NewHeight - H, NewWidth, NewHeight};
            InvalidateRect(Wnd, &New, Erase);
        }
    }
    if (Shrank || Last.Width() == 0) {
        for (const char* Name : {"IMGTOPRIGHT", "IMGBTMRIGHT"}) {
            const int Index = Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), Name);
            if (!Manager->IsValidImgIndex(Index))
                continue;
            RECT Corner{Last.Right - CellWidth(Index, 0), Last.Bottom - CellHeight(Index, 0), Last.Right, Last.Bottom};
            InvalidateRect(Wnd, &Corner, Erase);
        }
        if (Manager->IsValidSkinIndex(FSkinData->SkinIndex) &&
            Manager->Sections()[static_cast<size_t>(FSkinData->SkinIndex)].GradientPercent > 0)
            InvalidateRect(Wnd, nullptr, TRUE);
    }
    // A client that changed inside a window of the same size has a frame of another width
    // (a new BorderWidth): the image's ring would still show what the old client showed.
    if ((Grew || Shrank) && Last.Width() != 0 && !CacheSizeStale()) {
        FSkinData->BGChanged = true;
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    FLastClientRect = TRect{0, 0, NewWidth, NewHeight};
}

// ---------------------------------------------------------------------------------------
// Cover forms

void TkSkinProvider::ShowCoverForm(bool Full)
{
    if (!FDrawNonClientArea || !FForm->HandleAllocated())
        return;
    if (!FCoverForm) {
        FCoverForm = New<TForm>(Application);
        FCoverForm->SetTag(-98);
        FCoverForm->OnPaint = [this](TObject*) {
            TBitmap* Cache = FSkinData->CacheBmp.get();
            if (Cache && FCoverForm)
                BitBlt(FCoverForm->Canvas()->Handle(), 0, 0, FCoverForm->Width(), FCoverForm->Height(),
                       Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        };
        FCoverSavedProc = FCoverForm->WindowProc;
        FCoverForm->WindowProc = [this](TMessage& Message) { CoverFormWndProc(Message); };
        FCoverForm->SetBorderStyle(bsNone);
    }
    HWND Cover = FCoverForm->Handle();
    ShowWindow(Cover, SW_HIDE);
    const UINT Flags = SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (IsMDIChild()) {
        // The child's caption starts at its window's top left on the screen. Counted from its
        // Left and Top through the MDI parent, the place missed the client's edge across and,
        // in a parent laid out right to left, started at the child's far edge.
        RECT Window{};
        GetWindowRect(FForm->Handle(), &Window);
        SetWindowPos(Cover, nullptr, Window.left, Window.top, FForm->Width(), HeaderHeight(), Flags);
        return;
    }
    const bool Topmost = (GetWindowLongA(FForm->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(Cover, Topmost ? HWND_TOPMOST : nullptr, FForm->Left(), FForm->Top(), FForm->Width(),
                 Full ? FForm->Height() : HeaderHeight(), Flags | (Topmost ? 0 : SWP_NOZORDER));
}

void TkSkinProvider::HideCoverForm()
{
    if (!FCoverForm)
        return;
    FCoverForm->WindowProc = FCoverSavedProc;
    FreeAndNil(FCoverForm);
}

// The cover never erases: what it shows is the window image alone.
void TkSkinProvider::CoverFormWndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND)
        return;
    FCoverSavedProc(Message);
}
