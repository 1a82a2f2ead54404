#include "Components/skins/engine/skDialogWnd.h"

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skDials.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/LifeFlag.h"

namespace {
// A caption button was pressed with the left button and not yet released.
bool DialogButtonPressed = false;
// A window region is being set: the WM_NCPAINT it causes must not set another.
bool DialogRegionUpdating = false;

constexpr UINT ReSubclassCommand = 28;
constexpr UINT ReSubclassMessage = 0x052E;
// A window that answers this message with RefusesRegionCode keeps its own region.
constexpr UINT RegionQueryMessage = 0xBC4D;
constexpr WPARAM RefusesRegionCode = 0x41A2;
constexpr int MissingButtonSide = 21;
constexpr const char* DialogTitleSection = "FORMTITLE";

TSize WindowSizeOf(HWND Wnd)
{
    return TSize{WindowWidthOf(Wnd), WindowHeightOf(Wnd)};
}

bool ShowsScrollBar(HWND Wnd, LONG_PTR Bit)
{
    return (GetWindowLongPtrA(Wnd, GWL_STYLE) & Bit) != 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TskSystemMenu

TskSystemMenu::TskSystemMenu(TComponent* AOwner, TskDialogWnd* ADialog) : TPopupMenu(AOwner), Dialog(ADialog)
{
    AddItem("miRestore", SysMenuRestoreText, SC_RESTORE, true);
    AddItem("miMove", SysMenuMoveText, SC_MOVE, false);
    AddItem("miSize", SysMenuSizeText, SC_SIZE, false);
    AddItem("miMinimize", SysMenuMinimizeText, SC_MINIMIZE, false);
    AddItem("miMaximize", SysMenuMaximizeText, SC_MAXIMIZE, true);
    auto* Line = New<TMenuItem>(this);
    Line->SetCaption(cLineCaption);
    Items()->Add(Line);
    AddItem("miClose", SysMenuCloseText, SC_CLOSE, false);
    Items()->Items(Items()->Count() - 1)->SetShortCut(ShortCut(VK_F4, TShiftState{ssAlt}));
}

void TskSystemMenu::AddItem(const char* Name, const char* Caption, UINT Command, bool UpdateAfter)
{
    auto* Item = New<TMenuItem>(this);
    Item->SetName(Name);
    Item->SetCaption(Caption);
    Item->OnClick = [this, Command, UpdateAfter](TObject*) {
        SendMessageA(Dialog->WndHandle, WM_SYSCOMMAND, Command, 0);
        if (UpdateAfter)
            UpdateItems();
    };
    Items()->Add(Item);
}

void TskSystemMenu::SetItem(const char* Name, bool Visible, bool Enabled)
{
    if (auto* Item = dynamic_cast<TMenuItem*>(FindComponent(Name))) {
        Item->SetVisible(Visible);
        Item->SetEnabled(Enabled);
    }
}

void TskSystemMenu::UpdateItems()
{
    // The dialog may be gone while its menu still shows: nothing is reported then.
    try {
        const TskDialogWnd& D = *Dialog;
        const int Kind = D.BorderKind;
        const bool Sizeable = Kind == dbUnstarted || Kind == dbSizeable;
        SetItem("miRestore", Sizeable && D.HasSysMenu(), D.HasMaxBox() && (D.IsMinimized() || D.IsMaximized()));
        SetItem("miMove", true, !D.IsMaximized());
        // The modal frame wins over a thick one when the kind is taken (Start), so a modal dialog made
        // resizable lists no "Size", as every modal frame: its border still sizes it.
        SetItem("miSize", Kind != dbModalFrame && Kind != dbPopup, Kind != dbUnstarted && !D.IsMinimized());
        SetItem("miMinimize", D.HasMinBox(), D.CanMinimize());
        SetItem("miMaximize", D.HasMaxBox(), D.CanMaximize());
        SetItem("miClose", D.HasSysMenu(), true);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------
// TskDialogWnd: life

TskDialogWnd::TskDialogWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                           TkCommonData* Data)
    : TskScrollWnd(Handle, RepaintFrame, Section, Manager, Data), FButtonArea(CreateBmp24(0, 0))
{
    Style = GetWindowLongPtrA(Handle, GWL_STYLE);
    ExStyle = GetWindowLongPtrA(Handle, GWL_EXSTYLE);
    SystemMenu.reset(New<TskSystemMenu>(nullptr, this));
    SystemMenu->UpdateItems();
    SkinData->Updating = true;
    if (DefaultSkinManager && DefaultSkinManager->SkinnedPopups())
        DefaultSkinManager->SkinableMenus()->InitMenu(SystemMenu.get(), true);
}

TskDialogWnd::~TskDialogWnd()
{
    SystemMenu.reset();
    if (DialogBrush)
        DeleteObject(DialogBrush);
    HideAllGlows();
}

void TskDialogWnd::Start()
{
    Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    ExStyle = GetWindowLongPtrA(WndHandle, GWL_EXSTYLE);
    BorderKind = dbSizeable;
    if ((Style & WS_POPUP) && (Style & WS_CAPTION) != WS_CAPTION)
        BorderKind = dbPopup;
    if (Style & WS_THICKFRAME)
        BorderKind = dbSizeable;
    if (Style & DS_MODALFRAME)
        BorderKind = dbModalFrame;
    Icon = reinterpret_cast<HICON>(SendMessageA(WndHandle, WM_GETICON, ICON_SMALL, 0));
    if (!Icon)
        Icon = reinterpret_cast<HICON>(SendMessageA(WndHandle, WM_GETICON, ICON_BIG, 0));
    if (Icon) {
        const int IconW = GetSystemMetrics(SM_CXSMICON);
        const int IconH = GetSystemMetrics(SM_CYSMICON);
        IconBitmap.reset(CreateBmp24(IconW, IconH));
        FillDC(IconBitmap->Canvas()->Handle(), Rect(0, 0, IconW, IconH), TransparentColor);
        DrawIconEx(IconBitmap->Canvas()->Handle(), 0, 0, Icon, IconW, IconH, 0, nullptr, DI_NORMAL);
    }
    // The record as the platform headers declare it (344 bytes, with the padded border
    // width); the older 340-byte record gives the same caption font.
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) {
        HFONT Font = CreateFontIndirectA(&Metrics.lfCaptionFont);
        CaptionFont.reset(New<TFont>());
        CaptionFont->SetHandle(Font);
        DeleteObject(Font);
    }
    SystemMenu->UpdateItems();
    SetWindowLongPtrA(WndHandle, GWL_STYLE,
                      GetWindowLongPtrA(WndHandle, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_SYSMENU));
}

void TskDialogWnd::RestoreDefaults()
{
    if (!Started() || !IsWindow(WndHandle))
        return;
    if (HasSysMenu())
        SetWindowLongPtrA(WndHandle, GWL_STYLE, GetWindowLongPtrA(WndHandle, GWL_STYLE) | WS_SYSMENU);
    SetWindowRgn(WndHandle, nullptr, IsWindowVisible(WndHandle));
    RegionChanged = true;
}

// ---------------------------------------------------------------------------------------
// Geometry

// The frame the system gives the window's style now, which the skin paints to the client's
// edge: by the border kind alone a modal frame made resizable (a common dialog takes its
// thick frame after it was skinned) or a captioned dialog without a modal frame would leave
// the frame's inner ring, or the row above the client, painted by nobody.
int TskDialogWnd::FrameMetric(int Thick, int Dialog, int Thin) const
{
    if (BorderKind == dbPopup)
        return 0;
    const LONG_PTR Now = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    if (Now & WS_THICKFRAME)
        return GetSystemMetrics(Thick);
    if ((Now & (WS_DLGFRAME | DS_MODALFRAME)) || (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME))
        return GetSystemMetrics(Dialog);
    return (Now & WS_BORDER) ? GetSystemMetrics(Thin) : 0;
}

int TskDialogWnd::BorderWidth() const
{
    return FrameMetric(SM_CXFRAME, SM_CXDLGFRAME, SM_CXBORDER);
}

int TskDialogWnd::BorderHeight() const
{
    return FrameMetric(SM_CYFRAME, SM_CYDLGFRAME, SM_CYBORDER);
}

int TskDialogWnd::CaptionHeight() const
{
    if (BorderKind == dbPopup || (Style & WS_CAPTION) != WS_CAPTION)
        return 0;
    return GetSystemMetrics(SM_CYCAPTION);
}

int TskDialogWnd::ClientOffsetX() const
{
    const int VBar = ShowsScrollBar(WndHandle, WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    return (WindowWidthOf(WndHandle) - ClientWidthOf(WndHandle) - VBar) / 2;
}

int TskDialogWnd::LentClientX() const
{
    if (!IsMirroredWindow(WndHandle))
        return ClientOffsetX();
    return WindowWidthOf(WndHandle) - ClientOffsetX() - ClientWidthOf(WndHandle);
}

int TskDialogWnd::HorzBarHeight() const
{
    return ShowsScrollBar(WndHandle, WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
}

// A dialog without a caption has its frame below the client as well (its border kind may
// even count none, as a bordered popup's): counting nothing there would take the client's
// place a frame's height too low, and its bottom rows from the frame's image. Its frame
// is read from where the system laid the client; a minimised one has no client to read.
int TskDialogWnd::FrameBelowClient() const
{
    if (CaptionHeight() > 0)
        return BorderHeight();
    if (IsMinimized())
        return 0;
    POINT Corner{0, ClientHeightOf(WndHandle)};
    ClientToScreen(WndHandle, &Corner);
    RECT W{};
    GetWindowRect(WndHandle, &W);
    return std::max<int>(W.bottom - Corner.y - HorzBarHeight(), 0);
}

int TskDialogWnd::ClientOffsetY() const
{
    return WindowHeightOf(WndHandle) - ClientHeightOf(WndHandle) - FrameBelowClient() - HorzBarHeight();
}

int TskDialogWnd::NonClientTop() const
{
    int Top = std::max(WindowHeightOf(WndHandle) - ClientHeightOf(WndHandle) - FrameBelowClient(), 0);
    if (IsMinimized())
        Top += BorderHeight();
    return Top - HorzBarHeight();
}

int TskDialogWnd::ButtonCellWidth(int Image) const
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(Image))
        return MissingButtonSide;
    return Manager->GetMaskCellSize(Image).X;
}

int TskDialogWnd::ButtonCellHeight(int Image) const
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(Image))
        return MissingButtonSide;
    return Manager->GetMaskCellSize(Image).Y;
}

int TskDialogWnd::ButtonsWidth() const
{
    if (!HasSysMenu())
        return 0;
    int Width = ButtonCellWidth(BtnClose.ImageIndex);
    if (HasMaxBox())
        Width += ButtonCellWidth(BtnMax.ImageIndex);
    if (HasMinBox())
        Width += ButtonCellWidth(BtnMin.ImageIndex);
    if (HasHelp())
        Width += ButtonCellWidth(BtnHelp.ImageIndex);
    return Width;
}

bool TskDialogWnd::CanMaximize() const
{
    return HasMaxBox() && !IsMaximized() && (BorderKind == dbUnstarted || BorderKind == dbSizeable);
}

bool TskDialogWnd::CanMinimize() const
{
    return HasMinBox() && !IsMinimized();
}

// ---------------------------------------------------------------------------------------
// Caption buttons

TskDialogButton* TskDialogWnd::Button(int Code)
{
    switch (Code) {
    case HTMINBUTTON: return &BtnMin;
    case HTMAXBUTTON: return &BtnMax;
    case HTCLOSE: return &BtnClose;
    case HTHELP: return &BtnHelp;
    default: return nullptr;
    }
}

void TskDialogWnd::ChooseButtonImages()
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidSkinIndex(Manager->CommonIndexes().GlobalInfo))
        return;
    const int Global = Manager->CommonIndexes().GlobalInfo;
    const auto Image = [&](const char* Name) { return Manager->GetMaskIndex(Global, "GLOBALINFO", Name); };
    const auto UseBig = [&] {
        BtnMin.ImageIndex = Image("BICONMIN");
        BtnMax.ImageIndex = Image("BICONMAX");
        BtnClose.ImageIndex = Image("BICONCLOSE");
        BtnHelp.ImageIndex = Image("BICONHELP");
        for (TskDialogButton* Btn : {&BtnMin, &BtnMax, &BtnClose, &BtnHelp})
            Btn->BigIcons = true;
    };
    if (BorderKind == dbUnstarted || BorderKind == dbSizeable || Image("SICONCLOSE") < 0) {
        UseBig();
    } else {
        BtnClose.ImageIndex = Image("SICONCLOSE");
        BtnMin.ImageIndex = Image("SICONMIN");
        BtnMax.ImageIndex = Image("SICONMAX");
        BtnHelp.ImageIndex = Image("SICONHELP");
        if (BtnHelp.ImageIndex < 0)
            BtnHelp.ImageIndex = Image("BICONHELP");
        for (TskDialogButton* Btn : {&BtnMin, &BtnMax, &BtnClose, &BtnHelp})
            Btn->BigIcons = false;
    }
    PlaceButtons();
}

// The restore look replaces maximize while maximized and minimize while minimized.
int TskDialogWnd::ButtonImageFor(int Code) const
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const auto Restore = [&] {
        return Manager ? Manager->GetMaskIndex(Manager->CommonIndexes().GlobalInfo, "GLOBALINFO", "BICONNORM") : -1;
    };
    switch (Code) {
    case HTMAXBUTTON: return IsMaximized() ? Restore() : BtnMax.ImageIndex;
    case HTMINBUTTON: return IsMinimized() ? Restore() : BtnMin.ImageIndex;
    case HTCLOSE: return BtnClose.ImageIndex;
    case HTHELP: return BtnHelp.ImageIndex;
    default: return -1;
    }
}

bool TskDialogWnd::ButtonEnabled(int Code) const
{
    switch (Code) {
    case HTCLOSE: return (GetClassLongPtrA(WndHandle, GCL_STYLE) & CS_NOCLOSE) == 0;
    case HTMAXBUTTON: return IsMaximized() ? HasMaxBox() : CanMaximize();
    // A minimized dialog without a maximize box restores through this button too: it has
    // no other skinned way back.
    case HTMINBUTTON: return IsMinimized() ? HasMaxBox() || HasMinBox() : CanMinimize();
    default: return true;
    }
}

void TskDialogWnd::PlaceButtons()
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TkSkinData* Skin = Manager->SkinData();
    const int Band = BorderHeight() + CaptionHeight();
    int Right = WindowWidthOf(WndHandle) - BorderWidth() - Skin->BIRightMargin;
    const auto Place = [&](TskDialogButton& Btn, int Code) {
        const int Image = ButtonImageFor(Code);
        const int W = ButtonCellWidth(Image);
        const int H = ButtonCellHeight(Image);
        int Top = (Band - H) / 2;
        int Shift = 0;
        if (Btn.BigIcons) {
            if (Skin->BIVAlign == 1)
                Top = IsMaximized() ? 0 : BorderHeight() - 1;
            else if (H < 16)
                Top += 2;
        } else {
            Shift = 2;
        }
        Btn.Bounds = Rect(Right - W - Shift, Top, Right - Shift, Top + H);
        Right -= W;
    };
    Place(BtnClose, HTCLOSE);
    if (HasMaxBox())
        Place(BtnMax, HTMAXBUTTON);
    if (HasMinBox())
        Place(BtnMin, HTMINBUTTON);
    if (HasHelp())
        Place(BtnHelp, HTHELP);
}

void TskDialogWnd::PaintButtons(TBitmap* Cache)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    PlaceButtons();
    const TskCacheInfo Behind = MakeCacheInfo(Cache, 0, 0);
    const auto Paint = [&](TskDialogButton& Btn, int Code) {
        const int Image = ButtonImageFor(Code);
        if (!Manager->IsValidImgIndex(Image))
            return;
        const bool Faded = !ButtonEnabled(Code) || (Btn.State == 0 && !Active);
        PaintGlyphMask(Cache, Point(Btn.Bounds.Left, Btn.Bounds.Top), Btn.State, Faded ? 0 : 1,
                       Manager->Images()[static_cast<size_t>(Image)], Behind);
    };
    Paint(BtnClose, HTCLOSE);
    if (HasMaxBox())
        Paint(BtnMax, HTMAXBUTTON);
    if (HasMinBox())
        Paint(BtnMin, HTMINBUTTON);
    if (HasHelp())
        Paint(BtnHelp, HTHELP);
}

// The button is painted over the saved strip in the cache, then copied to the window.
void TskDialogWnd::RedrawButton(int Code)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    TBitmap* Cache = SkinData->CacheBmp.get();
    TskDialogButton* Btn = Button(Code);
    if (!Btn || !Manager || !Cache || !HasSysMenu() || SkinData->BGChanged || !IsWindow(WndHandle))
        return;
    const TRect B = Btn->Bounds;
    BitBlt(Cache->Canvas()->Handle(), B.Left, B.Top, B.Width(), B.Height(), FButtonArea->Canvas()->Handle(),
           B.Left - FButtonAreaLeft, B.Top, SRCCOPY);
    const int Image = ButtonImageFor(Code);
    if (Manager->IsValidImgIndex(Image)) {
        const bool Faded = !ButtonEnabled(Code) || (Btn->State == 0 && !Active);
        PaintGlyphMask(Cache, Point(B.Left, B.Top), Btn->State, Faded ? 0 : 1,
                       Manager->Images()[static_cast<size_t>(Image)], MakeCacheInfo(Cache, 0, 0));
    }
    HDC DC = UnmirroredWindowDC(WndHandle);
    BitBlt(DC, B.Left, B.Top, B.Width(), B.Height(), Cache->Canvas()->Handle(), B.Left, B.Top, SRCCOPY);
    ReleaseDC(WndHandle, DC);
    UpdateButtonGlow(Code, *Btn);
}

// A hot minimize, maximize or close button glows when the skin gives it a glow.
void TskDialogWnd::UpdateButtonGlow(int Code, TskDialogButton& Btn)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TkSkinData* Skin = Manager->SkinData();
    struct TGlowRule {
        const char* Image;
        int Count;
        int Margin;
    } Rule{};
    switch (Code) {
    case HTMINBUTTON: Rule = {"BICONMIN", Skin->BIMinGlowCount, Skin->BIMinGlowMargin}; break;
    case HTMAXBUTTON: Rule = {"BICONMAX", Skin->BIMaxGlowCount, Skin->BIMaxGlowMargin}; break;
    case HTCLOSE: Rule = {"BICONCLOSE", Skin->BICloseGlowCount, Skin->BICloseGlowMargin}; break;
    default: return;
    }
    HideGlow(Btn.GlowIndex, Btn.GlowRound);
    Btn.GlowIndex = -1;
    if (Btn.State != 1 || Rule.Count <= 0 || !Manager->AllowGlowing())
        return;
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const TRect R =
        Rect(W.left + Btn.Bounds.Left, W.top + Btn.Bounds.Top, W.left + Btn.Bounds.Right, W.top + Btn.Bounds.Bottom);
    Btn.GlowIndex = ShowGlow(R, R, "GLOBALINFO", std::string(Rule.Image) + "GLOW", Rule.Margin, WndHandle, Manager);
    Btn.GlowRound = CurrentGlowRound();
}

void TskDialogWnd::SetHotButton(int Code, bool Repaint)
{
    if (Code == HotButton)
        return;
    const int Old = HotButton;
    if (TskDialogButton* Btn = Button(Old)) {
        Btn->State = 0;
        if (Repaint)
            RedrawButton(Old);
    }
    HotButton = Code;
    if (TskDialogButton* Btn = Button(Code)) {
        Btn->State = 1;
        if (Repaint)
            RedrawButton(Code);
        // Only hit tests over the dialog end a hot button; the system tells when the pointer
        // left the frame another way.
        TRACKMOUSEEVENT Leave{sizeof(Leave), TME_LEAVE | TME_NONCLIENT, WndHandle, 0};
        TrackMouseEvent(&Leave);
    }
    DialogButtonPressed = false;
}

void TskDialogWnd::PressButton(int Code)
{
    SetHotButton(0, true);
    ForgetOwedRelease();
    HotButton = Code;
    TskDialogButton* Btn = Button(Code);
    if (Btn && (Code != HTMAXBUTTON || ButtonEnabled(Code)))
        Btn->State = 2;
    DialogButtonPressed = true;
    RedrawButton(Code);
    // Held until the release, wherever it comes: a press whose mouse another window takes
    // hears of it and ends.
    SetCapture(WndHandle);
}

int TskDialogWnd::HitTest(TPoint P)
{
    const int Height = ButtonCellHeight(BtnClose.ImageIndex);
    const int Top = (BorderHeight() + CaptionHeight() - Height) / 2;
    const TSize Size = WindowSizeOf(WndHandle);
    // Without a caption nothing shows an icon or buttons: the top edge is the dialog's own.
    if (CaptionHeight() > 0 && P.Y >= Top && P.Y < Top + Height) {
        const int IconLeft = BorderWidth();
        // One quick move may bring the pointer here straight from a hot button: the icon
        // has no hot look, and the button loses its own (a held press keeps it, as on the
        // caption).
        if (P.X >= IconLeft && P.X < IconLeft + GetSystemMetrics(SM_CXSMICON)) {
            if (!DialogButtonPressed)
                SetHotButton(0, true);
            return HTSYSMENU;
        }
        PlaceButtons();
        const int Codes[] = {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP};
        const bool Present[] = {HasSysMenu(), HasSysMenu() && HasMaxBox(), HasSysMenu() && HasMinBox(),
                                HasSysMenu() && HasHelp()};
        for (int I = 0; I < 4; ++I) {
            const TRect& B = Button(Codes[I])->Bounds;
            if (!Present[I] || P.X < B.Left || P.X >= B.Right)
                continue;
            const int Code = ButtonEnabled(Codes[I]) ? Codes[I] : HTCAPTION;
            // A held press keeps its button, over another one too (the program's idle step asks
            // for a hit test meanwhile): the release ends it and lets the mouse go.
            if (!DialogButtonPressed)
                SetHotButton(Code == HTCAPTION ? 0 : Code, true);
            return Code;
        }
        return HTCAPTION;
    }
    if (IsMaximized() && (P.X < 2 || P.Y < 2 || P.X >= Size.cx - 4 || P.Y >= Size.cy - 4)) {
        SetHotButton(0, true);
        return HTTRANSPARENT;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// The window image

void TskDialogWnd::PrepareCache()
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TSize Size = WindowSizeOf(WndHandle);
    // The system paints the frame of a window changing size before the window hears of its
    // new place: an image of another size is stale, or the old frame would be shown cut.
    const TBitmap* Old = SkinData->CacheBmp.get();
    const bool OtherSize = Old && (Old->Width() != Size.cx || Old->Height() != Size.cy);
    if (!Manager || (!SkinData->BGChanged && !OtherSize))
        return;
    RegionChanged = true;
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(Size.cx, Size.cy);
    const TRect Whole = Rect(0, 0, Size.cx, Size.cy);
    TskCacheInfo NoParent = EmptyCacheInfo;
    if (Manager->IsValidSkinIndex(SkinData->SkinIndex))
        PaintControlItem(SkinData, NoParent, true, Active ? 1 : 0, Whole, Point(0, 0), Cache, false);
    if (CaptionHeight() > 0)
        PaintTitle(Cache);
    CopyTitle(Cache);
    SkinData->BGChanged = false;
    // A mirrored dialog lends its children a mirrored copy, made again only after this.
    SkinData->CacheRebuilt();
}

// Taken once, and again when the width changed.
void TskDialogWnd::CopyTitle(TBitmap* Cache)
{
    if (!SkinData->GetSkinManager()->IsValidImgIndex(SkinData->BorderIndex) ||
        (TitleCopy && TitleCopy->Width() == Cache->Width()))
        return;
    const int Band = BorderHeight() + CaptionHeight();
    TitleCopy.reset(CreateBmp24(Cache->Width(), Band));
    BitBlt(TitleCopy->Canvas()->Handle(), 0, 0, Cache->Width(), Band, Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TskDialogWnd::PaintTitle(TBitmap* Cache)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int State = Active ? 1 : 0;
    const int Width = Cache->Width();
    const int Band = BorderHeight() + CaptionHeight();
    const TRect Strip = IsMinimized() ? Rect(0, 0, Width, Cache->Height()) : Rect(0, 0, Width, Band);
    PaintSkinItem(Manager->GetSkinIndex(DialogTitleSection), DialogTitleSection, MakeCacheInfo(Cache, 0, 0), true,
                  State, Strip, Point(0, 0), Cache, Manager, -1, -1);
    const int IconW = GetSystemMetrics(SM_CXSMICON);
    const int IconH = GetSystemMetrics(SM_CYSMICON);
    DrawIconEx(Cache->Canvas()->Handle(), BorderWidth() + Manager->SkinData()->BILeftMargin, (Band - IconH) / 2,
               Icon ? Icon : LoadIconA(nullptr, IDI_APPLICATION), IconW, IconH, 0, nullptr, DI_NORMAL);
    if (HasSysMenu()) {
        const int TitleBar = Manager->GetMaskIndex(SkinData->SkinIndex, SkinData->SkinSection(), "TITLEBAR");
        if (Manager->IsValidImgIndex(TitleBar)) {
            const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(TitleBar)];
            const int Count = std::max<int>(Mask.ImageCount, 1);
            const int BarWidth =
                (Mask.Bmp ? Mask.Bmp->Width() / 9 * 2 : Mask.R.Width() / (3 * Count) * 2) + ButtonsWidth();
            PaintSkinMask(Cache, Rect(Width - BarWidth, BorderHeight(), Width, Band), true, MakeCacheInfo(Cache, 0, 0),
                          Mask, State, false);
        }
        FButtonAreaLeft = std::max(Width - BorderWidth() - Manager->SkinData()->BIRightMargin - ButtonsWidth() - 2, 0);
        FButtonArea->SetSize(Width - FButtonAreaLeft, Band);
        BitBlt(FButtonArea->Canvas()->Handle(), 0, 0, FButtonArea->Width(), Band, Cache->Canvas()->Handle(),
               FButtonAreaLeft, 0, SRCCOPY);
        PaintButtons(Cache);
    }
    TCanvas* Canvas = Cache->Canvas();
    if (CaptionFont)
        Canvas->Font()->Assign(CaptionFont.get());
    // A dialog without an icon shows the application's, so the text always starts after one.
    TRect R = Rect(IconW + BorderWidth() + Manager->SkinData()->BILeftMargin + 4, BorderHeight(),
                   Width - ButtonsWidth() - 6, Band);
    if (R.Width() <= 0 || WndText.empty())
        return;
    // Cut to the rectangle it is written in, so that the "..." shows before the buttons.
    std::string Text;
    CutTextToWidth(Canvas, WndText, R.Width(), Text);
    WriteSectionText(Canvas, Text, true, R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                     Manager->GetSkinIndex(DialogTitleSection), State, Manager);
}

// ---------------------------------------------------------------------------------------
// Non-client area and background

void TskDialogWnd::UpdateRegion()
{
    const bool ThickFrame = (GetWindowLongPtrA(WndHandle, GWL_STYLE) & WS_THICKFRAME) != 0;
    if (DialogRegionUpdating || !RegionChanged || (BorderKind == dbPopup && !ThickFrame))
        return;
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TSize Size = WindowSizeOf(WndHandle);
    CornerRects.clear();
    if (Manager->IsValidImgIndex(SkinData->BorderIndex)) {
        const TkMaskData& Border = Manager->Images()[static_cast<size_t>(SkinData->BorderIndex)];
        AddMaskRegionParts(CornerRects, Size.cx, Border, 0, false);
        AddMaskRegionParts(CornerRects, Size.cx, Border, Size.cy - Border.WB, true);
    }
    const int TitleBorder =
        Manager->GetMaskIndex(Manager->GetSkinIndex(DialogTitleSection), DialogTitleSection, "BORDERSMASK");
    if (Manager->IsValidImgIndex(TitleBorder))
        AddMaskRegionParts(CornerRects, Size.cx, Manager->Images()[static_cast<size_t>(TitleBorder)], 0, false);
    RegionChanged = false;
    if (BorderKind == dbPopup ||
        static_cast<WPARAM>(SendMessageA(WndHandle, RegionQueryMessage, RefusesRegionCode, 0)) == RefusesRegionCode)
        return;
    HRGN Region = CreateRectRgn(0, 0, Size.cx, Size.cy);
    for (const TRect& Part : CornerRects) {
        HRGN Cut = CreateRectRgn(Part.Left, Part.Top, Part.Right, Part.Bottom);
        CombineRgn(Region, Region, Cut, RGN_DIFF);
        DeleteObject(Cut);
    }
    DialogRegionUpdating = true;
    const bool Shown = IsWindowVisible(WndHandle);
    // The window owns the region from here on.
    SetWindowRgn(WndHandle, Region, Shown);
    DialogRegionUpdating = false;
    // A shown window given a region keeps its client's picture and counts its children as
    // painted, yet the dialog's erase that follows covers them (it does not clip them, as
    // when a shown dialog takes the skin): they paint again.
    if (Shown)
        for (HWND Child = GetWindow(WndHandle, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
            RedrawWindow(Child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TskDialogWnd::PaintNonClient()
{
    AddChildControls();
    UpdateGeometry();
    // The cache first: rebuilding it asks for a new region.
    PrepareCache();
    UpdateRegion();
    if (!SkinData->CacheBmp)
        return;
    HDC DC = UnmirroredWindowDC(WndHandle);
    CopyFrame(DC);
    ReleaseDC(WndHandle, DC);
    SkinData->Updating = false;
    // The frame copy covers the room the bars stand in, which no one else paints.
    PaintBarsOverFrame();
}

// The frame and caption strips of the cache at their places in DC.
void TskDialogWnd::CopyFrame(HDC DC)
{
    TBitmap* Cache = SkinData->CacheBmp.get();
    HDC Src = Cache->Canvas()->Handle();
    const int W = Cache->Width();
    const int H = Cache->Height();
    const bool ThickFrame = (GetWindowLongPtrA(WndHandle, GWL_STYLE) & WS_THICKFRAME) != 0;
    if (BorderKind == dbPopup && ThickFrame) {
        constexpr int Strip = 3;
        BitBlt(DC, 0, 0, W, Strip, Src, 0, 0, SRCCOPY);
        BitBlt(DC, 0, H - Strip, W, Strip, Src, 0, H - Strip, SRCCOPY);
        BitBlt(DC, 0, Strip, Strip, H - 2 * Strip, Src, 0, Strip, SRCCOPY);
        BitBlt(DC, W - Strip, Strip, Strip, H - 2 * Strip, Src, W - Strip, Strip, SRCCOPY);
    } else {
        // A popup's border kind counts no frame, yet its style may give it one (WS_BORDER):
        // the frame the system laid around the client is covered, or it would stay
        // unpainted on the screen and out of every print.
        const bool Popup = BorderKind == dbPopup;
        const int Top = NonClientTop();
        const int Side = Popup ? ClientOffsetX() : BorderWidth();
        const int Bottom = Popup ? FrameBelowClient() : BorderHeight();
        BitBlt(DC, 0, 0, W, Top, Src, 0, 0, SRCCOPY);
        BitBlt(DC, 0, Top, Side, H - Top - Bottom, Src, 0, Top, SRCCOPY);
        BitBlt(DC, W - Side, Top, Side, H - Top - Bottom, Src, W - Side, Top, SRCCOPY);
        BitBlt(DC, 0, H - Bottom, W, Bottom, Src, 0, H - Bottom, SRCCOPY);
    }
}

// The client's background from the cache at the origin of DC, left to right as the frame
// shows the cache: a mirrored dialog's DC would show its client flipped beside its frame.
void TskDialogWnd::CopyClient(HDC DC)
{
    const TLeftToRightDC Unmirrored(DC);
    if (TBitmap* Cache = SkinData->CacheBmp.get())
        BitBlt(DC, 0, 0, ClientWidthOf(WndHandle), ClientHeightOf(WndHandle), Cache->Canvas()->Handle(),
               ClientOffsetX(), NonClientTop(), SRCCOPY);
}

// The skinned frame and the client as the screen shows them: the system's own print would
// draw its frame, which the skinned dialog never shows.
void TskDialogWnd::Print(TMessage& Message)
{
    UpdateGeometry();
    SkinData->Updating = false;
    PrepareCache();
    if (!SkinData->CacheBmp)
        return;
    // The bars ask their background of the window, whose answer may run code that frees
    // this subclass: the client is then left out.
    const TLifeFlag::TWatch Alive = LifeWatch();
    PrintFrameAndClient(
        WndHandle, Message,
        [this](HDC DC) {
            CopyFrame(DC);
            PrintScrollBars(WndHandle, DC);
        },
        [this, &Alive](HDC DC) {
            if (!Alive())
                return;
            CopyClient(DC);
            // What the dialog draws in its client itself. The system's colour and font dialogs
            // paint their colour swatches, spectrum and sample at their own paint through the
            // window's DC: given a DC with WM_PRINTCLIENT or WM_PAINT they draw nothing into
            // it, so no print shows those places, skinned or plain. Laid out right to left, the
            // font dialog draws the items of its lists reversed into whatever DC a print gives
            // them, laid out either way, where the screen shows them readable.
            auto W = reinterpret_cast<WPARAM>(DC);
            LPARAM L = PRF_CLIENT;
            CallPrevWndProc(WndHandle, WM_PRINTCLIENT, W, L);
        });
}

void TskDialogWnd::EraseBackground(TMessage& Message)
{
    UpdateGeometry();
    if (!ControlsAdded) {
        ControlsAdded = true;
        AddChildControls();
    }
    SkinData->Updating = false;
    PrepareCache();
    CopyClient(TWMEraseBkgnd{Message}.DC());
    SendParentPaintedToChildWnds(WndHandle);
    Message.Result = 1;
}

void TskDialogWnd::AddChildControls()
{
    if (Provider)
        Provider->AddAllControls(WndHandle);
}

// ---------------------------------------------------------------------------------------
// Messages

void TskDialogWnd::SysCommand(UINT Command)
{
    SendMessageA(WndHandle, WM_SYSCOMMAND, Command, 0);
}

void TskDialogWnd::ShowSystemMenu(int X, int Y)
{
    SetHotButton(0, true);
    SystemMenu->UpdateItems();
    // The menu's loop runs the program's handlers (a timer's, say): one that frees the skin
    // manager frees this subclass and its menu with it.
    const TRestoreWhileAlive Shown(SystemMenuShown, true, FLife.Watch());
    SystemMenu->Popup(X, Y);
}

void TskDialogWnd::ShowSystemMenuBelowIcon()
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    ShowSystemMenu(W.left + BorderWidth(), W.top + BorderHeight() + GetSystemMetrics(SM_CYSMICON));
}

// Alt+Space: with WS_SYSMENU taken off, the system has no menu of its own to open.
bool TskDialogWnd::KeyMenu(TMessage& Message)
{
    const TWMSysCommand Command{Message};
    if ((Command.CmdType() & 0xFFF0) != SC_KEYMENU || Command.Key() != ' ' || !HasSysMenu())
        return false;
    ShowSystemMenuBelowIcon();
    return true;
}

void TskDialogWnd::NcLButtonDown(TMessage& Message)
{
    const TWMNCHitMessage Click{Message};
    const int Code = static_cast<int>(Click.HitTest());
    if (Code == HTSYSMENU) {
        ShowSystemMenuBelowIcon();
        return;
    }
    // Only the four buttons are pressed: no hit test of this dialog answers another code.
    if (Button(Code)) {
        PressButton(Code);
        return;
    }
    if (IsMinimized()) {
        SysCommand(SC_MOVE | HTCAPTION);
        return;
    }
    SetHotButton(0, true);
    if (IsMaximized()) {
        RECT W{};
        GetWindowRect(WndHandle, &W);
        if (Click.Pos().Y - W.top < BorderHeight() + CaptionHeight()) {
            if (GetActiveWindow() != WndHandle)
                SetFocus(WndHandle);
            return;
        }
    }
    PassOn(Message);
}

void TskDialogWnd::ButtonUp(TMessage& Message)
{
    const TWMNCHitMessage Click{Message};
    const int Code = static_cast<int>(Click.HitTest());
    const bool Pressed = DialogButtonPressed && HotButton == Code;
    // Let go before the command, which may take the window away; a release is no press lost.
    DialogButtonPressed = false;
    LetPressGo();
    // Each command runs the dialog's own code, and maximizing lets the waiting messages
    // run: either may destroy the dialog, whose subclass is then released at the next
    // destroy of a window and touched no more.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    switch (Code) {
    case HTMINBUTTON: {
        RECT W{};
        GetWindowRect(WndHandle, &W);
        const TPoint P = Click.Pos();
        const TRect& B = BtnMin.Bounds;
        const bool Inside =
            P.X - W.left >= B.Left && P.X - W.left < B.Right && P.Y - W.top >= B.Top && P.Y - W.top < B.Bottom;
        // Let go away from the button, the press ends too: a hot mark kept would keep the next
        // hit test over the button from lighting it and from tracking the pointer's leave.
        SetHotButton(0, true);
        if (Pressed && Inside)
            SysCommand(IsMinimized() ? SC_RESTORE : SC_MINIMIZE);
        else if (Pressed)
            PassOn(Message);
        break;
    }
    case HTMAXBUTTON:
        if (IsMinimized() && !HasMaxBox())
            break;
        if (Pressed) {
            SetHotButton(0, true);
            SysCommand(IsMaximized() ? SC_RESTORE : SC_MAXIMIZE);
            Application->ProcessMessages();
            if (Alive())
                SystemMenu->UpdateItems();
        } else {
            SetHotButton(0, true);
        }
        break;
    case HTCLOSE:
        if (Pressed) {
            BtnClose.State = 0;
            SetHotButton(0, false);
            SysCommand(SC_CLOSE);
        } else {
            SetHotButton(0, true);
        }
        break;
    case HTHELP:
        SetHotButton(0, true);
        if (Pressed) {
            SysCommand(SC_CONTEXTHELP);
            if (Alive()) {
                SystemMenu->UpdateItems();
                SendMessageA(WndHandle, WM_NCPAINT, 1, 0);
            }
        }
        break;
    default: PassOn(Message); break;
    }
    Message.WParam = 0;
}

void TskDialogWnd::NcLButtonDblClk(TMessage& Message)
{
    switch (TWMNCHitMessage{Message}.HitTest()) {
    case HTCAPTION:
        if (CanMaximize() || (HasMaxBox() && (IsMaximized() || IsMinimized()))) {
            // The dialog's own code may destroy the dialog, and the subclass go with it.
            const TLifeFlag::TWatch Alive = FLife.Watch();
            SysCommand(IsMaximized() || IsMinimized() ? SC_RESTORE : SC_MAXIMIZE);
            if (Alive())
                SystemMenu->UpdateItems();
        }
        break;
    case HTSYSMENU: SysCommand(SC_CLOSE); break;
    default: break;
    }
}

void TskDialogWnd::DefaultHandling(TMessage& Message)
{
    // The dialog's own code runs in the old procedure (a command it carries out itself) and
    // may destroy the dialog, which takes this subclass off its window and may free it.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    TskScrollWnd::WndProc(Message);
    if (!Alive() || Detached)
        return;
    if (Message.Msg == WM_SYSCOMMAND && ((TWMSysCommand{Message}.CmdType() & 0xFFF0) == SC_MAXIMIZE ||
                                         (TWMSysCommand{Message}.CmdType() & 0xFFF0) == SC_RESTORE)) {
        BtnMax.State = 0;
        if (HotButton == HTMAXBUTTON)
            HotButton = 0;
        RedrawButton(HTMAXBUTTON);
    }
}

void TskDialogWnd::HandleSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (Cmd.Names(SkinData->GetSkinManager())) {
            SkinData->UpdateIndexes();
            SkinData->BGChanged = true;
            ChooseButtonImages();
            // The next WM_CTLCOLORDLG makes the brush of the new skin's colour.
            if (DialogBrush)
                DeleteObject(DialogBrush);
            DialogBrush = nullptr;
            BroadcastToChildWnds(WndHandle, Message);
        }
        return;
    case SMC_REFRESH:
        SkinData->UpdateIndexes();
        SkinData->Invalidate();
        SkinData->BGChanged = true;
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
        return;
    case SMC_SETUPDATING:
        SkinData->Updating = Cmd.Low() == 1;
        if (SkinData->Updating)
            SkinData->BGChanged = true;
        DefaultHandling(Message);
        return;
    case SMC_GETUPDATING: Message.Result = SkinData->Updating ? 1 : 0; return;
    // A child asks this to learn whether the background under it changes with its place.
    // Not only a gradient or an image make it so: a border mask wider than 30 pixels reaches
    // into the client area and a see-through section shows what lies behind, so the dialog
    // answers with the skin state's whole test, not the gradient and image alone.
    case SMC_HASCOMPLEXBG: Message.Result = SkinData->HasComplexBg() ? 1 : 0; return;
    case SMC_GETBGCOLOR: Message.Result = static_cast<intptr_t>(SkinData->GetBgColor(0, WndHandle)); return;
    case ReSubclassCommand:
        AddChildControls();
        DefaultHandling(Message);
        return;
    case SMC_GETBG: {
        TskBackgroundInfo* Lent = Cmd.Lent<TskBackgroundInfo>();
        if (!Lent)
            return;
        PrepareCache();
        TskBackgroundInfo& Info = *Lent;
        const bool Request = Info.PleaseDraw;
        if (!SkinData->FillBgInfo(Info, 0, WndHandle))
            return;
        if (Info.BgType == bgCachedImage && !Request) {
            Info.OffsetX += ClientOffsetX();
            Info.OffsetY += ClientOffsetY();
            if (IsMirroredWindow(WndHandle))
                SkinData->LendCacheMirrored(Info, LentClientX());
        }
        return;
    }
    case SMC_GETCLIENTOFFSET: Message.Result = static_cast<intptr_t>(MAKELONG(LentClientX(), ClientOffsetY())); return;
    default: DefaultHandling(Message); return;
    }
}

void TskDialogWnd::WndProc(TMessage& Message)
{
    if (!SkinIsActive() || Detached) {
        TskScrollWnd::WndProc(Message);
        return;
    }
    if (!HandleSkinned(Message))
        DefaultHandling(Message);
}

// The messages of the skinned dialog; false for those that go on to the default handling.
bool TskDialogWnd::HandleSkinned(TMessage& Message)
{
    switch (Message.Msg) {
    case SM_SKINCMD: HandleSkinCommand(Message); return true;
    case WM_SIZE: Resized(Message); return true;
    case WM_ENABLE:
    case WM_SETTEXT: return CaptionChanged(Message);
    case WM_PAINT: FirstPaint(); return false;
    case WM_ERASEBKGND: EraseBackground(Message); return true;
    case WM_PRINT: Print(Message); return true;
    case WM_DRAWITEM: DrawItem(Message); return false;
    case WM_GETDLGCODE: Message.Result = 0; return true;
    case WM_WINDOWPOSCHANGED: PositionChanged(Message); return true;
    case WM_NCHITTEST: NcHitTest(Message); return true;
    case WM_NCPAINT: return NcPaint(Message);
    case WM_NCACTIVATE: return NcActivate(Message);
    case WM_NCLBUTTONDOWN: NcLButtonDown(Message); return true;
    case WM_LBUTTONUP: return LButtonUp(Message);
    case WM_NCLBUTTONUP: ButtonUp(Message); return true;
    case WM_NCLBUTTONDBLCLK: NcLButtonDblClk(Message); return true;
    case WM_NCRBUTTONDOWN: return OnCaptionOrIcon(Message);
    case WM_NCRBUTTONUP: return NcRButtonUp(Message);
    case WM_SYSCOMMAND: return KeyMenu(Message);
    case WM_CTLCOLORDLG: AnswerDialogBrush(Message); return true;
    case WM_MOUSEMOVE: MouseMoved(Message); return true;
    case WM_MOUSELEAVE: SetHotButton(0, true); return false;
    // The capture a press takes ends the tracking of the frame, which tells it as a leave: a
    // held button stays until its release, or the loss of the mouse, ends the press.
    case WM_NCMOUSELEAVE:
        if (!DialogButtonPressed)
            SetHotButton(0, true);
        return false;
    // A cancelled press never gets its release: a later one must not count as it.
    case WM_CANCELMODE: SetHotButton(0, true); return false;
    case WM_CAPTURECHANGED:
        if (DialogButtonPressed && TWMCaptureChanged{Message}.NewCapture() != WndHandle) {
            NoteReleaseOwed();
            SetHotButton(0, true);
        }
        return false;
    // Another window took the focus in the middle of a press: the release that may still come
    // here belongs to no press.
    case WM_ACTIVATE:
        if (DialogButtonPressed && TWMActivate{Message}.Active() == WA_INACTIVE) {
            SetHotButton(0, true);
            LetPressGo();
        }
        return false;
    case ReSubclassMessage: ReSubclassed(Message); return true;
    default: return false;
    }
}

// What follows a pass-on is done only for a subclass still on its window.
bool TskDialogWnd::PassOnStaying(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = FLife.Watch();
    PassOn(Message);
    return Alive() && !Detached;
}

void TskDialogWnd::Resized(TMessage& Message)
{
    SkinData->BGChanged = true;
    RegionChanged = true;
    if (PassOnStaying(Message))
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// A visible dialog draws its caption anew after the text or the enabling changed; a
// hidden one leaves the message to the default handling.
bool TskDialogWnd::CaptionChanged(TMessage& Message)
{
    if (!IsWindowVisible(WndHandle))
        return false;
    if (!PassOnStaying(Message))
        return true;
    ReadWndText();
    SkinData->BGChanged = true;
    SendMessageA(WndHandle, WM_NCPAINT, 1, 0);
    return true;
}

// Static texts drawn by their owner show the skinned background through.
void TskDialogWnd::DrawItem(TMessage& Message)
{
    const DRAWITEMSTRUCT* Item = TWMDrawItem{Message}.DrawItemStruct();
    if (Item && Item->CtlType == ODT_STATIC)
        SetBkMode(Item->hDC, TRANSPARENT);
}

void TskDialogWnd::PositionChanged(TMessage& Message)
{
    // Setting the region moves nothing: it must not ask for another region.
    if (!DialogRegionUpdating) {
        SkinData->BGChanged = true;
        RegionChanged = true;
    }
    PassOn(Message);
}

void TskDialogWnd::NcHitTest(TMessage& Message)
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const TPoint P = TWMNCHitTest{Message}.Pos();
    const int Code = HitTest(Point(P.X - W.left, P.Y - W.top));
    if (Code == 0 || Code == HTCAPTION) {
        // A held press keeps its button: the release tells whether it ends on it.
        if (PassOnStaying(Message) && !DialogButtonPressed)
            SetHotButton(0, true);
        return;
    }
    Message.Result = Code;
}

bool TskDialogWnd::NcPaint(TMessage& Message)
{
    if (!IsWindowVisible(WndHandle))
        return false;
    UpdateGeometry();
    ReadWndText();
    PaintNonClient();
    Message.Result = 1;
    return true;
}

void TskDialogWnd::FirstPaint()
{
    if (FramePolicyDone)
        return;
    FramePolicyDone = true;
    ApplyDwmFramePolicy(WndHandle, true);
}

bool TskDialogWnd::NcActivate(TMessage& Message)
{
    if (!IsWindowVisible(WndHandle))
        return false;
    ApplyDwmFramePolicy(WndHandle, true);
    bool Stays = false;
    WithoutRedraw(WndHandle, [&] {
        Stays = PassOnStaying(Message);
        if (Stays)
            Active = TWMNCActivate{Message}.Active();
    });
    if (!Stays)
        return true;
    SkinData->BGChanged = true;
    // The client's picture follows the state too, and the dialog paints it at its erase.
    RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return true;
}

// Its word parameter holds key flags unless a caption button is pressed: a click in the
// client area with Ctrl held must not count as a release of minimize.
bool TskDialogWnd::LButtonUp(TMessage& Message)
{
    if (!DialogButtonPressed) {
        // The mouse given back after another window ended a caption button's press: the
        // release is that press's, and closes nothing.
        if (!TakeOwedRelease())
            return false;
        Message.Result = 0;
        return true;
    }
    // The press held the mouse, so its release comes with a client point: it is read as the
    // release over the caption that it is, with the code of its place.
    POINT At{TWMMouse{Message}.Pos().X, TWMMouse{Message}.Pos().Y};
    ClientToScreen(WndHandle, &At);
    const int Code = HitTest(WindowPoint(At));
    if (!Button(Code)) {
        // Let go away from the buttons: the press comes to nothing, the release goes on.
        SetHotButton(0, true);
        LetPressGo();
        return false;
    }
    TMessage Release{WM_NCLBUTTONUP, static_cast<WPARAM>(Code), MAKELPARAM(At.x, At.y), 0};
    ButtonUp(Release);
    return true;
}

void TskDialogWnd::LetPressGo()
{
    if (GetCapture() == WndHandle)
        ReleaseCapture();
}

// The right button on the caption or the icon belongs to the skinned system menu.
bool TskDialogWnd::OnCaptionOrIcon(TMessage& Message)
{
    const intptr_t Code = TWMNCHitMessage{Message}.HitTest();
    return Code == HTCAPTION || Code == HTSYSMENU;
}

bool TskDialogWnd::NcRButtonUp(TMessage& Message)
{
    if (!OnCaptionOrIcon(Message))
        return false;
    const TPoint P = TWMNCHitMessage{Message}.Pos();
    ShowSystemMenu(P.X, P.Y);
    return true;
}

void TskDialogWnd::AnswerDialogBrush(TMessage& Message)
{
    if (!DialogBrush)
        DialogBrush = CreateSolidBrush(SkinData->GetSkinManager()->GetGlobalColor());
    TWMCtlColor{Message}.SetResult(reinterpret_cast<intptr_t>(DialogBrush));
}

TPoint TskDialogWnd::WindowPoint(POINT Screen) const
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    return Point(Screen.x - W.left, Screen.y - W.top);
}

// A held press shows its button pressed only while the pointer is on it, as the system's
// caption does; brought back, its release there still acts.
void TskDialogWnd::FollowHeldPress(TPoint Client)
{
    TskDialogButton* Btn = DialogButtonPressed && GetCapture() == WndHandle ? Button(HotButton) : nullptr;
    if (!Btn || (HotButton == HTMAXBUTTON && !ButtonEnabled(HotButton)))
        return;
    POINT At{Client.X, Client.Y};
    ClientToScreen(WndHandle, &At);
    const int State = PtInRect(Btn->Bounds, WindowPoint(At)) ? 2 : 0;
    if (State == Btn->State)
        return;
    Btn->State = State;
    RedrawButton(HotButton);
}

void TskDialogWnd::MouseMoved(TMessage& Message)
{
    FollowHeldPress(TWMMouse{Message}.Pos());
    if (IsWindowEnabled(WndHandle))
        SkinData->GetSkinManager()->SetActiveControl(nullptr);
    // The dialog's own skinned scroll bars follow a dragged thumb.
    DefaultHandling(Message);
}

// The dialog's own code hears the message first; a skin it switched off there took this
// subclass off and freed it, and its controls are the system's again: none is taken back.
void TskDialogWnd::ReSubclassed(TMessage& Message)
{
    if (!PassOnStaying(Message))
        return;
    AddChildControls();
    RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}
