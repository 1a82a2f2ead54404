#include "Components/skins/bars/kCoolBar.h"

#include <algorithm>
#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;
using TCanvasPtr = std::unique_ptr<TControlCanvas, TObjectDeleter>;

constexpr uint32_t RedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME;
constexpr uint32_t RedrawAfterParent =
    RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME;
constexpr uint32_t BandTextFormat = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
constexpr uint32_t GripSince = (4u << 16) | 71u;

// A new canvas on the bar's window: it carries the canvas's default font, not the bar's.
TCanvasPtr BarCanvas(TkCoolBar* Bar)
{
    TCanvasPtr Canvas(New<TControlCanvas>());
    Canvas->SetControl(Bar);
    return Canvas;
}
}

int CoolBandHeaderWidth(const TkBandHeaderInput& In)
{
    int Width = 0;
    bool HasText = false;
    if (In.ShowText && !In.Text.empty()) {
        HasText = true;
        Width = In.TextExtent;
    }
    if (In.ImageIndex >= 0) {
        if (HasText)
            Width += 2;
        if (In.HasImages) {
            HasText = true;
            Width += In.ImageExtent;
        } else if (!HasText) {
            Width += 4;
        }
    }
    if (HasText)
        Width += 4;
    return Width + In.GripWidth;
}

int CoolBandGripWidth(bool BandFixedSize, bool FixedOrder, int ID, uint32_t ComCtlVersion)
{
    if (BandFixedSize || (FixedOrder && (ID & 0x7FFFFFFF) == 0))
        return 0;
    return 4 + (ComCtlVersion >= GripSince ? 5 : 8);
}

TkCoolBar::TkCoolBar(TComponent* AOwner) : TCoolBar(AOwner), FSkin(this, {.Kind = ckCoolBar, .CacheBmp = true})
{
    UpdateGripIndexes();
}

TkCoolBar::~TkCoolBar() = default;

void TkCoolBar::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkCoolBar::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    UpdateGripIndexes();
}

void TkCoolBar::CreateWnd()
{
    inherited::CreateWnd();
    // No new-skin command reaches a bar made while a skin is active, and a change of
    // orientation makes the window anew: the grips are found again with the window.
    UpdateGripIndexes();
    // A window made again comes with the platform's look, which would paint over the skin's.
    if (SkinData()->Skinned())
        StylesOff();
}

int TkCoolBar::GripWidth(const TCoolBand* Band) const
{
    static const uint32_t Version = ComCtlPackedVersion();
    return CoolBandGripWidth(Band->FixedSize(), FixedOrder(), Band->ID(), Version);
}

int TkCoolBar::TextHeight()
{
    if (!HandleAllocated())
        return 0;
    return BarCanvas(this)->TextHeight("Wg");
}

// 0 for a hidden band, at design time too (see TakesPart).
int TkCoolBar::BandHeaderWidth(const TCoolBand* Band)
{
    if (!Band->Visible())
        return 0;
    TkBandHeaderInput In;
    In.ShowText = ShowText();
    In.Text = Band->Text();
    if (In.ShowText && !In.Text.empty())
        In.TextExtent = Vertical() ? TextHeight() : BarCanvas(this)->TextWidth(In.Text);
    In.ImageIndex = Band->ImageIndex();
    In.HasImages = Images() != nullptr;
    if (Images())
        In.ImageExtent = Vertical() ? Images()->Height() : Images()->Width();
    In.GripWidth = GripWidth(Band);
    return CoolBandHeaderWidth(In);
}

// The header stands centred on its control, a row high, and ends where the control begins.
// Wherever the system's bar lays its bands out, that is the band's own row, in the client
// area: the bar centres a control lower than its row or stretches it to the row, and leaves
// room before it for the grip, the image and the text. Two places stand off the client, as
// they do on the screen and in a print alike:
// - A lone band gets no grip from the system's bar, while its header keeps the grip's width:
//   that width lies before the client, so the grip is cut off, as the plain bar shows none;
//   the image and the text, placed past the grip, stand in the room the bar left before the
//   control.
// - A control made lower after its band was laid out keeps the place the bar gave it, at the
//   row's top, until the bar lays its bands out again; its header, centred on it, reaches
//   above the row for that while and is cut there.
// The control's place is the system bar's to choose, and a header moved off its control
// would no longer line up with it.
TRect TkCoolBar::BandHeaderRect(const TCoolBand* Band)
{
    const TWinControl* C = Band->Control();
    if (!C)
        return TRect{};
    const int H = Band->Height();
    const int HW = BandHeaderWidth(Band);
    if (Vertical()) {
        const int Left = C->Left() - std::max(0, (H - C->Width()) / 2);
        return Rect(Left, C->Top() - HW, Left + H, C->Top());
    }
    const int Top = C->Top() - std::max(0, (H - C->Height()) / 2);
    return Rect(C->Left() - HW, Top, C->Left(), Top + H);
}

// A hidden band takes no part at design time either: the platform's bar hides it then too,
// and a header at its control's place would only cover the bands shown there.
bool TkCoolBar::TakesPart(const TCoolBand* Band) const
{
    return Band->Control() && Band->Visible();
}

void TkCoolBar::UpdateGripIndexes()
{
    TkCommonData* Data = SkinData();
    if (!Data || !Data->Skinned()) {
        FGripIndex = FGripMaskIndex = FGripTextureIndex = -1;
        return;
    }
    TkSkinManager* Manager = Data->GetSkinManager();
    FGripSection = Vertical() ? "GRIPV" : "GRIPH";
    FGripIndex = Manager->GetSkinIndex(FGripSection);
    if (FGripIndex == -1) {
        FGripSection = "PROGRESSV";
        FGripIndex = Manager->GetSkinIndex(FGripSection);
    }
    FGripMaskIndex = Manager->FindMaskIndex(FGripSection, "BORDERSMASK");
    FGripTextureIndex = Manager->GetTextureIndex(FGripIndex, FGripSection, "PATTERN");
}

bool TkCoolBar::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TskCacheInfo CI;
    if (!Data->GetParentCacheInfo(CI))
        return false;
    PaintControlItem(Data, CI, true, 0, Rect(0, 0, Width(), Height()), TPoint{Left(), Top()}, Data->CacheBmp.get(),
                     false);
    Data->BGChanged = false;
    return true;
}

// A band's control may ask for its background before the bar has painted: it gets the
// bar's image as it is to be, not a stale one.
bool TkCoolBar::PrepareStaleCache()
{
    TkCommonData* Data = SkinData();
    if (Data->BGChanged && Data->Skinned() && !Data->KeepCache && HandleAllocated())
        return PrepareCache();
    return true;
}

bool TkCoolBar::PaintSkinned(HDC DC, bool RepaintChildren)
{
    TkCommonData* Data = SkinData();
    if (IsDestroying(this) || (Parent() && Parent()->ControlState().Contains(csCreating)) || !Data ||
        !Data->Skinned() || !Data->GetSkinManager()->SkinData()->Active)
        return true;
    Data->Updating = Data->IsUpdating();
    if (Data->Updating)
        return true;
    const bool Stale = Data->PartlyPainted || Data->BGChanged;
    if (Data->PositionDependent() && Parent()) {
        const TRect Room = Parent()->ClientRect();
        Data->PartlyPainted = !PtInRect(Room, TPoint{Left() + 1, Top() + 1}) ||
                              !PtInRect(Room, TPoint{Left() + Width() - 1, Top() + Height() - 1});
    } else {
        Data->PartlyPainted = false;
    }
    if (Stale && !Data->KeepCache && !PrepareCache())
        return false;
    if (!FillAllCorners(Data, 0))
        return false;
    if (!DC)
        return true;
    const TRect Client = GetClientRectInWindow(Handle());
    const int Saved = SaveDC(DC);
    for (int I = 0; I < BandCount(); ++I)
        if (TakesPart(Bands(I))) {
            const TRect R = BandHeaderRect(Bands(I));
            ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
        }
    if (!CopyCacheExcludingChildren(this, Data, Client, 0, 0, true, DC, Rect(0, 0, Client.Width(), Client.Height()))) {
        RestoreDC(DC, Saved);
        return false;
    }
    RestoreDC(DC, Saved);
    if (!PaintGraphicChildren(DC, this, TPoint{0, 0}))
        return false;
    PaintBandHeaders(DC);
    if (RepaintChildren)
        RepaintChildrenAfterParent(this);
    return true;
}

void TkCoolBar::PaintBandHeaders(HDC DC)
{
    TkCommonData* Data = SkinData();
    const TRect Client = GetClientRectInWindow(Handle());
    const TskCacheInfo Bg = MakeCacheInfo(Data->CacheBmp.get(), Client.Left, Client.Top);
    for (int I = 0; I < BandCount(); ++I) {
        const TCoolBand* Band = Bands(I);
        if (!TakesPart(Band))
            continue;
        const int G = GripWidth(Band);
        const TRect R = BandHeaderRect(Band);
        const int W = R.Width();
        const int H = R.Height();
        if (W <= 0 || H <= 0)
            continue;
        TBitmapPtr Work(CreateBmp24(W, H));
        BitBlt(Work->Canvas()->Handle(), 0, 0, W, H, Data->CacheBmp->Canvas()->Handle(), R.Left + Client.Left,
               R.Top + Client.Top, SRCCOPY);
        if (FGripIndex != -1) {
            const TRect Grip = Vertical() ? Rect(0, 0, W, G - 2) : Rect(0, 0, G - 2, H);
            PaintSkinItem(FGripIndex, FGripSection, Bg, true, 0, Grip, TPoint{R.Left, R.Top}, Work.get(),
                          Data->GetSkinManager(), FGripTextureIndex, -1);
        }
        TRect T = Rect(0, 0, W, H);
        (Vertical() ? T.Top : T.Left) += G;
        if (Images() && Band->ImageIndex() >= 0) {
            const int X = Vertical() ? (W - Images()->Width()) / 2 : G;
            const int Y = Vertical() ? G : (H - Images()->Height()) / 2;
            // Drawn in the transparent style without changing the shared list's own style.
            Images()->Draw(Work->Canvas(), X, Y, Band->ImageIndex(), dsTransparent, itImage, true);
            if (Vertical())
                T.Top += Images()->Height() + 2;
            else
                T.Left += Images()->Width() + 2;
        }
        if (ShowText() && !Band->Text().empty()) {
            const auto Write = [&](TBitmap* On, const TRect& Place, uint32_t Align) {
                On->Canvas()->SetFont(Font());
                WriteControlText(On->Canvas(), Band->Text(), true, Place, BandTextFormat | Align, Data, 0);
            };
            // A mirrored DC mirrors the header as it copies it: the text goes in as its mirror
            // image, so that it reads right there, and against the far end of its place, so
            // that it shows beside the image as on a left-to-right bar.
            if (IsMirroredDC(DC))
                DrawMirroredAt(Work.get(), T, [&](TBitmap* On, const TRect& Place) { Write(On, Place, DT_RIGHT); });
            else
                Write(Work.get(), T, DT_LEFT);
        }
        BitBlt(DC, R.Left, R.Top, W, H, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
}

void TkCoolBar::StylesOff()
{
    if (HasState(this, csDesigning) || !HandleAllocated())
        return;
    VisualStyleOff(Handle());
}

// Every skin command ends here; none reaches the platform's cool bar.
bool TkCoolBar::HandleOwnSkinCommand(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(Data->GetSkinManager());
    const TRect Client = HandleAllocated() ? GetClientRectInWindow(Handle()) : TRect{};
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (!Own)
            return true;
        StylesOff();
        BroadcastToChildControls(this, Message);
        CommonWndProc(Message, Data);
        UpdateGripIndexes();
        return true;
    case SMC_REMOVESKIN:
        if (!Own)
            return true;
        CommonWndProc(Message, Data);
        UpdateGripIndexes();
        if (!HasState(this, csDesigning) && HandleAllocated())
            if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc())
                SetWindowTheme(Handle(), nullptr, nullptr);
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RedrawAll);
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_REFRESH:
        if (!Own)
            return true;
        StylesOff();
        CommonWndProc(Message, Data);
        {
            // A skinned child repaints at its own refresh, running its OnPaint or its children's,
            // which may free the bar (its form, say): nothing of it is left to go on with then.
            const TLifeFlag::TWatch Alive = LifeWatch();
            BroadcastToChildControls(this, Message);
            if (!Alive())
                return true;
            // So may the program's OnChange.
            Fire(OnChange, this);
            if (!Alive())
                return true;
            // So may a band control's OnPaint, which the redraw runs at once.
            if (HandleAllocated())
                RedrawWindow(Handle(), nullptr, nullptr, RedrawAll | RDW_ALLCHILDREN);
            // And each band's control at its refresh: the bands that would follow went too.
            for (int I = 0; Alive() && I < BandCount(); ++I)
                if (TWinControl* Control = Bands(I)->Control())
                    Control->Perform(Message.Msg, Message.WParam, Message.LParam);
        }
        return true;
    case SMC_CHILDPAINTING: {
        // The check-box subclass asks with no record at all: nothing to fill then.
        auto* Info = Cmd.Lent<TskBackgroundInfo>();
        Message.Result = 0;
        if (!Info || !PrepareStaleCache() || !Data->FillBgInfo(*Info, 0, HandleAllocated() ? Handle() : nullptr))
            return true;
        Info->OffsetX = Client.Left;
        Info->OffsetY = Client.Top;
        return true;
    }
    case SMC_PARENTPAINTED: {
        Data->SetUpdating(false);
        Data->BGChanged = true;
        // The redraw runs the children's paint handlers, which may free the bar (its form).
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RedrawAfterParent);
        if (Alive())
            RepaintChildrenAfterParent(this);
        return true;
    }
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETUPDATING: Message.Result = Data->Updating ? 1 : 0; return true;
    case SMC_GETBG: {
        auto* Info = Cmd.Lent<TskBackgroundInfo>();
        if (!Info || !PrepareStaleCache() || !Data->FillBgInfo(*Info, 0, HandleAllocated() ? Handle() : nullptr))
            return true;
        if (Info->BgType == bgCachedImage && !Info->PleaseDraw) {
            Info->OffsetX += Client.Left;
            Info->OffsetY += Client.Top;
        }
        return true;
    }
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    }
    HandleSkinCommand(Message, Data);
    return true;
}

void TkCoolBar::CopyBorderStrips(HDC DC)
{
    HDC Cache = SkinData()->CacheBmp->Canvas()->Handle();
    const TRect C = GetClientRectInWindow(Handle());
    const int CX = C.Left;
    const int CY = C.Top;
    const int CW = C.Width();
    const int CH = C.Height();
    BitBlt(DC, 0, 0, Width(), CY, Cache, 0, 0, SRCCOPY);
    BitBlt(DC, 0, CY, CX, CH, Cache, 0, CY, SRCCOPY);
    BitBlt(DC, 0, CY + CH, Width(), Height() - CH - CY, Cache, 0, CY + CH, SRCCOPY);
    BitBlt(DC, CX + CW, CY, Width() - CX - CW, CH, Cache, CX + CW, CY, SRCCOPY);
}

void TkCoolBar::Print(HDC DC, LPARAM Flags)
{
    TkCommonData* Data = SkinData();
    Data->SetUpdating(false);
    if (Data->BGChanged && !PrepareCache())
        return;
    bool Lives = true;
    // The screen shows the bar through its own DC, mirrored when it is laid out right to left.
    DrawLaidOutAsWindow(Handle(), DC, Width(), Height(), [this, &Lives](HDC Laid) {
        const TRect Client = GetClientRectInWindow(Handle());
        const TSavedDC Saved(Laid);
        CopyBorderStrips(Laid);
        OffsetViewportOrgEx(Laid, Client.Left, Client.Top, nullptr);
        IntersectClipRect(Laid, 0, 0, Client.Width(), Client.Height());
        Lives = PaintSkinned(Laid, true);
    });
    if (!Lives)
        return;
    // The bands' controls where the screen shows them, whatever the flags ask of other children.
    for (int I = 0; I < BandCount(); ++I)
        if (TWinControl* Control = Bands(I)->Control(); Control && Control->HandleAllocated())
            PrintAtItsPlace(Handle(), Control->Handle(), DC, Flags);
}

void TkCoolBar::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

void TkCoolBar::PaintSkinnedWindow(TMessage& Message)
{
    // A graphic child's OnPaint may free the bar: the paint ends on the saved window.
    const HWND Wnd = Handle();
    PAINTSTRUCT PS;
    BeginPaint(Wnd, &PS);
    HDC Given = TWMPaint{Message}.DC();
    HDC DC = Given ? Given : GetDC(Wnd);
    const int Saved = Given ? 0 : SaveDC(DC);
    try {
        if (FormAnimationRunning)
            NoteHeldBackPaint(Wnd);
        else
            PaintSkinned(DC, true);
    } catch (...) {
        if (!Given) {
            RestoreDC(DC, Saved);
            ReleaseDC(Wnd, DC);
        }
        EndPaint(Wnd, &PS);
        throw;
    }
    if (!Given) {
        RestoreDC(DC, Saved);
        ReleaseDC(Wnd, DC);
    }
    EndPaint(Wnd, &PS);
}

void TkCoolBar::PaintSkinnedFrame()
{
    TkCommonData* Data = SkinData();
    if (FormAnimationRunning) {
        NoteHeldBackPaint(Handle());
        return;
    }
    Data->Updating = Data->IsUpdating();
    if (IsDestroying(this) || Data->Updating)
        return;
    // Released on the saved window also when the bar went while its image was made.
    const HWND Wnd = Handle();
    HDC DC = GetWindowDC(Wnd);
    const int Saved = SaveDC(DC);
    const TRect C = GetClientRectInWindow(Wnd);
    ExcludeClipRect(DC, C.Left, C.Top, C.Right, C.Bottom);
    try {
        // The corners are refilled before the strips are copied: the frame is painted before the
        // client, and an image made while the parent answered with its plain colour would
        // otherwise show that colour (or the section's own) in the frame's cut corners until the
        // next frame paint, where every print shows the parent's picture.
        if ((!Data->BGChanged || PrepareCache()) && FillAllCorners(Data, 0))
            CopyBorderStrips(DC);
    } catch (...) {
        RestoreDC(DC, Saved);
        ReleaseDC(Wnd, DC);
        throw;
    }
    RestoreDC(DC, Saved);
    ReleaseDC(Wnd, DC);
}

void TkCoolBar::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: inherited::WndProc(Message); return;
    case WM_PRINT:
        if (Data->Skinned()) {
            Print(TWMPrint{Message}.DC(), TWMPrint{Message}.Flags());
            return;
        }
        // Without a skin the cache holds nothing worth showing: the platform prints the
        // bar and, when asked, the bands' controls over it.
        inherited::WndProc(Message);
        return;
    case WM_PRINTCLIENT:
        // Its client alone is printed as a skinned paint shows it, laid out as its window, not in
        // the platform's look; the bands' controls over it when asked, as the platform prints a
        // client's children. The paint runs the caller's handlers, which may free the bar.
        if (Data->Skinned() && ControlIsReady(this)) {
            const TWMPrint Print{Message};
            const TLifeFlag::TWatch Alive = LifeWatch();
            Data->SetUpdating(false);
            DrawLaidOutAsWindow(Handle(), Print.DC(), ClientWidth(), ClientHeight(),
                                [this](HDC Laid) { PaintSkinned(Laid, false); });
            if (Alive() && Print.Has(PRF_CHILDREN))
                PrintChildWindowsOverClient(Print.DC(), Print.Flags());
            return;
        }
        break;
    case CM_VISIBLECHANGED:
        Data->BGChanged = true;
        inherited::WndProc(Message);
        if (!Data->IsUpdating())
            Repaint();
        return;
    }
    CommonWndProc(Message, Data);
    if (Data->Skinned() && ControlIsReady(this)) {
        switch (Message.Msg) {
        case WM_ERASEBKGND: Message.Result = 1; return;
        case WM_PAINT: PaintSkinnedWindow(Message); return;
        case WM_NCPAINT: PaintSkinnedFrame(); return;
        }
    }
    // The platform's handling runs the caller's handlers (OnResize), which may free the bar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive() && Message.Msg == WM_SIZE && Data->Skinned() && HandleAllocated()) {
        Data->BGChanged = true;
        RedrawWindow(Handle(), nullptr, nullptr, RedrawAfterParent);
    }
}
