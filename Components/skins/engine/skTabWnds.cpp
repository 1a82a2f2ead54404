#include "Components/skins/engine/skTabWnds.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DCLayout.h"

namespace {
TTabPosition PositionOfWnd(HWND Wnd)
{
    return skintabs::PositionOfStyle(GetWindowLongPtrA(Wnd, GWL_STYLE));
}

TRect ItemRectOf(HWND Wnd, int Index)
{
    RECT R{};
    SendMessageA(Wnd, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    return Rect(R.left, R.top, R.right, R.bottom);
}

// What a tab shows: its caption and, when it has one, an image of the tab control's list.
struct TTabLabel {
    std::string Caption;
    HIMAGELIST Images = nullptr;
    TCustomImageList* KitImages = nullptr;  // the toolkit owner's list, which draws in its own style
    int Image = -1;
    int IW = 0;
    int IH = 0;
    bool HasImage() const { return Images && Image >= 0; }
};

TTabLabel ReadTabLabel(HWND Wnd, int Index, TControl* Owner)
{
    char Text[4097] = {};
    TCITEMA Item{};
    Item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
    Item.pszText = Text;
    Item.cchTextMax = sizeof(Text) - 1;
    SendMessageA(Wnd, TCM_GETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Item));
    TTabLabel Label;
    Label.Caption = Text;
    Label.Images = reinterpret_cast<HIMAGELIST>(SendMessageA(Wnd, TCM_GETIMAGELIST, 0, 0));
    Label.Image = Item.iImage;
    if (Label.HasImage())
        ImageList_GetIconSize(Label.Images, &Label.IW, &Label.IH);
    if (auto* Tabs = dynamic_cast<TCustomTabControl*>(Owner))
        Label.KitImages = Tabs->Images();
    return Label;
}

void DrawTabImage(const TTabLabel& Label, TCanvas* Canvas, int X, int Y, UINT Style)
{
    if (Label.KitImages)
        Label.KitImages->Draw(Canvas, X, Y, Label.Image, true);
    else
        ImageList_Draw(Label.Images, Label.Image, Canvas->Handle(), X, Y, Style);
}

// A tab on the top or bottom edge: the image, then the caption centred beside it, in the
// section's font colours (Look 0 normal, 1 hot) or in Plain without a section (-1).
void PaintLevelTabText(TCanvas* Canvas, const TTabLabel& Label, TRect R, int Section, int Look, TkSkinManager* Manager,
                       TColor Plain)
{
    HDC DC = Canvas->Handle();
    const std::string& Caption = Label.Caption;
    SIZE Extent{};
    GetTextExtentPoint32A(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Extent);
    if (Label.HasImage()) {
        DrawTabImage(Label, Canvas, R.Left + (R.Width() - (Extent.cx + Label.IW + 8)) / 2,
                     R.Top + (R.Height() - Label.IH) / 2, ILD_NORMAL);
        R.Left += Label.IW;
    }
    const uint32_t Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (Section >= 0) {
        WriteSectionText(Canvas, Caption, true, R, Flags, Section, Look, Manager);
        return;
    }
    SetTextColor(DC, Plain);
    RECT T{R.Left, R.Top, R.Right, R.Bottom};
    DrawTextA(DC, Caption.c_str(), static_cast<int>(Caption.size()), &T, Flags);
}

// A tab on the left or right edge: the image and the caption turned with the edge; the
// current tab's image moves out with the tab.
void PaintSideTabText(TCanvas* Canvas, const TTabLabel& Label, TRect R, TTabPosition Position, bool IsCurrent,
                      TColor Color)
{
    HDC DC = Canvas->Handle();
    LOGFONTA Base{};
    GetObjectA(GetCurrentObject(DC, OBJ_FONT), sizeof(Base), &Base);
    const LOGFONTA Side = skintabs::SideTabFont(Base, Position);
    HFONT Rotated = CreateFontIndirectA(&Side);
    HGDIOBJ Previous = SelectObject(DC, Rotated);
    SetTextColor(DC, ColorToRGB(Color));
    // The top and bottom tabs take "&" as an accelerator mark, as the tab control does; a
    // turned caption is written as plain text, so its marks are taken out here ("&&" stays
    // one "&") to read the same on every side. Turned text gets no accelerator underline.
    const std::string Caption = StripHotkey(Label.Caption);
    SIZE Extent{};
    GetTextExtentPoint32A(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Extent);
    const int TW = Extent.cx;
    const int TH = Extent.cy;
    const int IW = Label.IW;
    const int IH = Label.IH;
    TPoint Origin;
    if (Position == tpLeft) {
        if (Label.HasImage()) {
            if (IsCurrent)
                OffsetRect(R, 2, 0);
            const int Y0 = R.Bottom - (R.Height() - (IH + 4 + TW)) / 2 - IH;
            DrawTabImage(Label, Canvas, R.Left + (R.Width() - IW) / 2, Y0, ILD_TRANSPARENT);
            Origin = Point(R.Left + (R.Width() - TH) / 2, Y0 - 4);
        } else {
            Origin = Point(R.Left + (R.Width() - TH) / 2, R.Bottom - (R.Height() - TW) / 2);
        }
    } else {
        OffsetRect(R, -2, -1);
        if (Label.HasImage()) {
            if (IsCurrent)
                OffsetRect(R, 2, 0);
            const int Y0 = R.Top + (R.Height() - (IH + 4 + TW)) / 2;
            DrawTabImage(Label, Canvas, R.Left + (R.Width() - IW) / 2, Y0, ILD_TRANSPARENT);
            Origin = Point(R.Left + (R.Width() - TH) / 2 + TH, Y0 + IH + 4);
        } else {
            Origin = Point(R.Left + (R.Width() - TH) / 2 + TH, R.Top + (R.Height() - TW) / 2);
        }
    }
    RECT Clip{R.Left, R.Top, R.Right, R.Bottom};
    ExtTextOutA(DC, Origin.X, Origin.Y, ETO_CLIPPED, &Clip, Caption.c_str(), static_cast<UINT>(Caption.size()),
                nullptr);
    SelectObject(DC, Previous);
    DeleteObject(Rotated);
}

// The page subclasses, freed once when the program ends.
struct TPageSubclassList {
    ~TPageSubclassList()
    {
        for (TskPageWnd* Page : Items)
            Page->Free();
    }
    // Pages destroyed since the last call leave with their subclasses.
    void DropDetached()
    {
        auto Dead = std::stable_partition(Items.begin(), Items.end(), [](TskPageWnd* P) { return !P->Detached; });
        std::for_each(Dead, Items.end(), [](TskPageWnd* P) { P->Free(); });
        Items.erase(Dead, Items.end());
    }
    std::vector<TskPageWnd*> Items;
};

TPageSubclassList& PageSubclasses()
{
    static TPageSubclassList List;
    return List;
}
}

// ---------------------------------------------------------------------------------------
// Geometry

namespace skintabs {
TTabPosition PositionOfStyle(LONG_PTR Style)
{
    if (!(Style & TCS_VERTICAL))
        return Style & TCS_BOTTOM ? tpBottom : tpTop;
    return Style & TCS_RIGHT ? tpRight : tpLeft;
}

TTabStyle TabStyleOfStyle(LONG_PTR Style)
{
    if (Style & TCS_FLATBUTTONS)
        return tsFlatButtons;
    return Style & TCS_BUTTONS ? tsButtons : tsTabs;
}

TRect AdjustTabRect(TRect R, TTabPosition Position, TTabStyle Style, bool Active)
{
    if (Style != tsTabs || R.Left == R.Right)
        return R;
    if (Active) {
        R.Bottom -= 1;
    } else {
        R.Bottom += 3;
        R.Right -= 1;
    }
    const int A = Active ? 1 : 0;
    switch (Position) {
    case tpTop:
        InflateRect(R, 2 * A, 2 * A);
        R.Bottom += 1;
        break;
    case tpBottom:
        InflateRect(R, 2 * A, A);
        R.Top -= 2;
        R.Bottom += Active ? 1 : -3;
        break;
    case tpLeft:
        InflateRect(R, 0, 1);
        R.Right += 2;
        if (Active) {
            InflateRect(R, 1, 1);
        } else {
            R.Bottom -= 4;
            R.Right += 2;
        }
        break;
    case tpRight:
        InflateRect(R, 1, 0);
        OffsetRect(R, -1, -1);
        if (Active) {
            InflateRect(R, 1, 1);
            R.Bottom += 3;
        } else {
            R.Bottom -= 2;
        }
        break;
    }
    return R;
}

int TabRowOf(const TRect& I, TTabPosition Position, int Rows, const TRect& Strip)
{
    if (Rows < 2)
        return 1;
    // A tab with no width or height (a squeezed control) must not divide by zero.
    const int W = std::max(1, I.Width());
    const int H = std::max(1, I.Height());
    switch (Position) {
    case tpTop: return (I.Bottom + H / 2) / H;
    case tpLeft: return (I.Right + W / 2) / W;
    case tpRight: return Rows - (I.Right - Strip.Left + W / 2) / W + 1;
    case tpBottom: return Rows - (I.Bottom - Strip.Top + H / 2) / H + 1;
    }
    return 1;
}

LOGFONTA SideTabFont(const LOGFONTA& Base, TTabPosition Position)
{
    LOGFONTA Font{};
    Font.lfHeight = Base.lfHeight;
    Font.lfItalic = Base.lfItalic;
    Font.lfUnderline = Base.lfUnderline;
    Font.lfStrikeOut = Base.lfStrikeOut;
    Font.lfCharSet = Base.lfCharSet;
    Font.lfWeight = FW_NORMAL;
    Font.lfEscapement = Position == tpLeft ? -2700 : -900;
    Font.lfOrientation = Font.lfEscapement;
    lstrcpynA(Font.lfFaceName, "Arial", LF_FACESIZE);
    return Font;
}
}

// ---------------------------------------------------------------------------------------
// TskTabControlWnd

TskTabControlWnd::~TskTabControlWnd()
{
    if (SpinSubclass)
        SpinSubclass->Free();
}

int TskTabControlWnd::TabCount() const
{
    return static_cast<int>(SendMessageA(WndHandle, TCM_GETITEMCOUNT, 0, 0));
}

int TskTabControlWnd::Selected() const
{
    return static_cast<int>(SendMessageA(WndHandle, TCM_GETCURSEL, 0, 0));
}

void TskTabControlWnd::PageClientRect(TRect& R)
{
    RECT C{0, 0, WindowSize.X, WindowSize.Y};
    SendMessageA(WndHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&C));
    R = Rect(C.left, C.top + 2, C.right, C.bottom);
}

void TskTabControlWnd::PageFrameRect(TRect& R)
{
    R = Rect(0, 0, WindowSize.X, WindowSize.Y);
    if (TabCount() < 1)
        return;
    TRect C;
    PageClientRect(C);
    switch (PositionOfWnd(WndHandle)) {
    case tpTop: R.Top = C.Top - 4; break;
    case tpBottom: R.Bottom = C.Bottom + 1; break;
    case tpLeft: R.Left = C.Left - 1; break;
    case tpRight: R.Right = C.Right + 1; break;
    }
}

TRect TskTabControlWnd::TabsRect()
{
    TRect R = Rect(0, 0, WindowSize.X, WindowSize.Y);
    if (TabCount() < 1)
        return R;
    TRect C;
    PageClientRect(C);
    switch (PositionOfWnd(WndHandle)) {
    case tpTop: R.Bottom = C.Top - 4; break;
    case tpBottom: R.Top = C.Bottom + 1; break;
    case tpLeft: R.Right = C.Left - 1; break;
    case tpRight: R.Left = C.Right + 1; break;
    }
    return R;
}

TRect TskTabControlWnd::TabRect(int Index, bool Active)
{
    // A tab has its place also while no tab is chosen (TCM_SETCURSEL -1, or a page control
    // whose chosen page hides its tab): an empty place there would leave the control without
    // any tab to see or to click.
    if (Index < 0 || Index >= TabCount())
        return Rect(0, 0, 0, 0);
    const LONG_PTR Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    return skintabs::AdjustTabRect(ItemRectOf(WndHandle, Index), skintabs::PositionOfStyle(Style),
                                   skintabs::TabStyleOfStyle(Style), Active);
}

int TskTabControlWnd::TabRow(int Index)
{
    const int Rows = static_cast<int>(SendMessageA(WndHandle, TCM_GETROWCOUNT, 0, 0));
    if (Rows < 2)
        return 1;
    return skintabs::TabRowOf(ItemRectOf(WndHandle, Index), PositionOfWnd(WndHandle), Rows, TabsRect());
}

void TskTabControlWnd::UpdateSpinSubclass()
{
    if (!SkinData->Skinned())
        return;
    HWND Arrows = FindWindowExA(WndHandle, nullptr, UPDOWN_CLASSA, nullptr);
    // The arrows keep their subclass while they are the same window: this runs at every
    // paint of the tabs, and a subclass made anew would drop an arrow's press or hover each
    // time the tabs repaint (a click on an arrow scrolls the tabs, which repaints them).
    if (SpinSubclass && Arrows && SpinSubclass->WndHandle == Arrows && !SpinSubclass->Detached)
        return;
    if (SpinSubclass) {
        SpinSubclass->Free();
        SpinSubclass = nullptr;
    }
    if (Arrows)
        SpinSubclass = New<TskSpinWnd>(Arrows, false, "UPDOWNBTN", SkinData->GetSkinManager(), nullptr);
}

void TskTabControlWnd::PaintTabsArea(const TskCacheInfo& Background)
{
    TBitmap* Cache = SkinData->CacheBmp.get();
    const TRect Strip = TabsRect();
    if (Background.Ready && Background.Bmp) {
        const int X = Background.X + PosInParent.X + Strip.Left;
        const int Y = Background.Y + PosInParent.Y + Strip.Top;
        const int W = std::min(Strip.Width(), Background.Bmp->Width() - X);
        const int H = std::min(Strip.Height(), Background.Bmp->Height() - Y);
        if (W > 0 && H > 0)
            BitBlt(Cache->Canvas()->Handle(), Strip.Left, Strip.Top, W, H, Background.Bmp->Canvas()->Handle(), X, Y,
                   SRCCOPY);
    } else {
        FillDC(Cache->Canvas()->Handle(), Strip, Background.FillColor);
    }
    const int Rows = std::max(1, static_cast<int>(SendMessageA(WndHandle, TCM_GETROWCOUNT, 0, 0)));
    const int Count = TabCount();
    const int Current = Selected();
    for (int Row = 1; Row <= Rows; ++Row)
        for (int I = 0; I < Count; ++I)
            if (I != Current && TabRow(I) == Row)
                PaintTab(I, 0, Point(0, 0), Cache);
}

void TskTabControlWnd::PaintTab(int Index, int State, TPoint Offset, TBitmap* Bmp)
{
    if (Index < 0)
        return;
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const bool IsCurrent = State == 2 && Index == Selected();
    const TRect R = TabRect(Index, IsCurrent);
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    const LONG_PTR Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    const TTabPosition Position = skintabs::PositionOfStyle(Style);
    int Section = -1;
    int Border = -1;
    std::string SectionName;
    // Index 0 is a section like any other.
    if (Manager->CommonIndexes().Tabs[0] >= 0) {
        switch (skintabs::TabStyleOfStyle(Style)) {
        case tsTabs: {
            static const char* const Names[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
            SectionName = Names[Position];
            Section = Manager->CommonIndexes().Tabs[Position];
            Border = Manager->CommonIndexes().TabBorders[Position];
            break;
        }
        case tsButtons: SectionName = "BUTTON"; break;
        case tsFlatButtons: SectionName = "TOOLBUTTON"; break;
        }
        if (Section < 0) {
            Section = Manager->GetSkinIndex(SectionName);
            Border = Manager->FindMaskIndex(SectionName, "BORDERSMASK");
        }
    }
    if (!Manager->IsValidSkinIndex(Section))
        Section = -1;
    // Only a section with its border image paints the background; the section alone still
    // gives the text its colours.
    if (Section >= 0 && Manager->IsValidImgIndex(Border)) {
        std::unique_ptr<TBitmap, TObjectDeleter> T(CreateBmp24(R.Width(), R.Height()));
        HDC Target = Bmp->Canvas()->Handle();
        const TRect Whole = Rect(0, 0, R.Width(), R.Height());
        if (IsCurrent) {
            BitBlt(T->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), SkinData->CacheBmp->Canvas()->Handle(), R.Left,
                   R.Top, SRCCOPY);
            BitBlt(Target, R.Left + Offset.X, R.Top + Offset.Y, R.Width(), R.Height(), T->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
            PaintSkinItem(Section, SectionName, MakeCacheInfo(T.get(), 0, 0), true, 2, Whole, Point(0, 0), Bmp,
                          Manager, -1, -1);
        } else {
            PaintSkinItem(Section, SectionName, MakeCacheInfo(SkinData->CacheBmp.get(), 0, 0), true, State, Whole,
                          Point(R.Left, R.Top), T.get(), Manager, -1, -1);
            const int Saved = SaveDC(Target);
            // Tabs before the page never cover its frame.
            if (Position == tpTop || Position == tpLeft) {
                TRect Frame;
                PageFrameRect(Frame);
                ExcludeClipRect(Target, Frame.Left + Offset.X, Frame.Top + Offset.Y, Frame.Right + Offset.X,
                                Frame.Bottom + Offset.Y);
            }
            BitBlt(Target, R.Left + Offset.X, R.Top + Offset.Y, R.Width(), R.Height(), T->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
            RestoreDC(Target, Saved);
        }
    }
    TRect R2 = R;
    OffsetRect(R2, Offset.X, Offset.Y);
    PaintTabText(Index, State, R2, Bmp, Section);
}

void TskTabControlWnd::PaintTabText(int Index, int State, TRect R2, TBitmap* Bmp, int Section)
{
    if (!IsMirroredWindow(WndHandle)) {
        WriteTabLabel(Index, State, R2, Bmp, Section);
        return;
    }
    // The control's own DC mirrors the picture as it copies it to the screen, where the tabs
    // run from the right: the label goes in as its mirror image, so that it reads right there.
    DrawMirroredAt(Bmp, R2, [&](TBitmap* Mirrored, const TRect& Place) {
        WriteTabLabel(Index, State, Place, Mirrored, Section);
    });
}

void TskTabControlWnd::WriteTabLabel(int Index, int State, const TRect& R2, TBitmap* Bmp, int Section)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TTabLabel Label = ReadTabLabel(WndHandle, Index, SkinData->OwnerControl);
    TCanvas* Canvas = Bmp->Canvas();
    std::unique_ptr<TFont, TObjectDeleter> Previous(New<TFont>());
    Previous->Assign(Canvas->Font());
    if (auto Font = reinterpret_cast<HFONT>(SendMessageA(WndHandle, WM_GETFONT, 0, 0)))
        Canvas->Font()->SetHandle(Font);
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    const TTabPosition Position = PositionOfWnd(WndHandle);
    const bool IsCurrent = State == 2 && Index == Selected();
    // Without a tab section the text keeps the font's own colour.
    const TColor Plain = ColorToRGB(Canvas->Font()->Color());
    if (Position == tpTop || Position == tpBottom) {
        PaintLevelTabText(Canvas, Label, R2, Section, State != 0 ? 1 : 0, Manager, Plain);
    } else {
        TColor Color = Plain;
        if (Section >= 0) {
            const TkGeneralData& Data = Manager->Sections()[static_cast<size_t>(Section)];
            Color = State != 0 ? Data.HotFontColor[0] : Data.FontColor[0];
        }
        PaintSideTabText(Canvas, Label, R2, Position, IsCurrent, Color);
    }
    Canvas->Font()->Assign(Previous.get());
}

void TskTabControlWnd::PaintTabToDC(int Index, int State, HDC DC)
{
    const TRect R = TabRect(Index, State == 2);
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(R.Width(), R.Height()));
    // A tab without a section of its own shows the strip under it.
    BitBlt(Bmp->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), SkinData->CacheBmp->Canvas()->Handle(), R.Left, R.Top,
           SRCCOPY);
    PaintTab(Index, State, Point(-R.Left, -R.Top), Bmp.get());
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

bool TskTabControlWnd::PaintTabControl(TMessage& Message)
{
    UpdateGeometry();
    SkinData->Updating = SkinData->IsUpdating();
    if (SkinData->Updating)
        return true;
    // WM_PRINT carries its DC where WM_ERASEBKGND does. A print always goes to the DC it
    // names, whatever its flags: the screen is not the caller's picture.
    HDC Offered = TWMEraseBkgnd{Message}.DC();
    const bool Given = Offered && (Message.Msg == WM_PRINT || Message.LParam == 1 || FormAnimationRunning);
    const HWND Wnd = WndHandle;
    HDC DC = Given ? Offered : GetDC(Wnd);
    const int Saved = SaveDC(DC);
    SkinData->BGChanged = true;
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int Count = TabCount();
    if (Count == 0) {
        PaintSection = "CHECKBOX";
    } else if (SkinData->SkinSection() != "PAGECONTROL") {
        PaintSection = SkinData->SkinSection();
    } else {
        static const char* const Names[] = {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT"};
        PaintSection = Names[PositionOfWnd(WndHandle)];
    }
    SkinData->SkinIndex = Manager->GetSkinIndex(PaintSection);
    // A skin without the section chosen here (that of the tabs' side, or CHECKBOX) paints
    // with the control's own section, and the control stays skinned.
    if (!Manager->IsValidSkinIndex(SkinData->SkinIndex)) {
        PaintSection = SkinData->SkinSection();
        SkinData->SkinIndex = Manager->GetSkinIndex(PaintSection);
    }
    TskCacheInfo Background;
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!SkinData->GetParentCacheInfo(Background) || !Alive()) {
        RestoreDC(DC, Saved);
        if (!Given)
            ReleaseDC(Wnd, DC);
        return false;
    }
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(WindowSize.X, WindowSize.Y);
    if (Count > 0)
        PaintTabsArea(Background);
    TRect Frame;
    PageFrameRect(Frame);
    if (Manager->IsValidSkinIndex(SkinData->SkinIndex) && Frame.Width() > 0 && Frame.Height() > 0)
        PaintSkinItem(SkinData->SkinIndex, PaintSection, Background, true, 0, Frame,
                      Point(PosInParent.X + Frame.Left, PosInParent.Y + Frame.Top), Cache, Manager, -1, -1);
    SkinData->BGChanged = false;
    const int Current = Selected();
    if (Count > 0 && Current >= 0) {
        const TRect Tab = TabRect(Current, true);
        const int Clip = SaveDC(DC);
        ExcludeClipRect(DC, Tab.Left, Tab.Top, Tab.Right, Tab.Bottom);
        BitBlt(DC, 0, 0, WindowSize.X, WindowSize.Y, Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        RestoreDC(DC, Clip);
        PaintTabToDC(Current, 2, DC);
    } else {
        BitBlt(DC, 0, 0, WindowSize.X, WindowSize.Y, Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    // A graphic child's OnPaint may free the control, and this subclass with it: the DC
    // goes back on the saved window.
    bool Lives = true;
    if (auto* Owner = dynamic_cast<TWinControl*>(SkinData->OwnerControl))
        Lives = PaintGraphicChildren(DC, Owner, Point(0, 0));
    RestoreDC(DC, Saved);
    if (!Given)
        ReleaseDC(Wnd, DC);
    return Lives;
}

void TskTabControlWnd::RestoreDefaults()
{
    if (HotTrackingTaken && IsWindow(WndHandle))
        SetWindowLongPtrA(WndHandle, GWL_STYLE, GetWindowLongPtrA(WndHandle, GWL_STYLE) | TCS_HOTTRACK);
    HotTrackingTaken = false;
    inherited::RestoreDefaults();
}

// A hot-tracking control draws the tab under the pointer in the system's hot look straight
// onto the screen, and in the system's plain look once the pointer left (from a timer of its
// own), over the skinned tabs, which have no hot look. While skinned it tracks nothing; the
// style comes back when the skin goes.
void TskTabControlWnd::TakeHotTrackingOff()
{
    const LONG_PTR Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    if (!(Style & TCS_HOTTRACK))
        return;
    HotTrackingTaken = true;
    SetWindowLongPtrA(WndHandle, GWL_STYLE, Style & ~static_cast<LONG_PTR>(TCS_HOTTRACK));
}

void TskTabControlWnd::Install(bool RepaintFrame)
{
    inherited::Install(RepaintFrame);
    ForgetSystemHotTab();
}

// A system control that had its visual style when the pointer came to rest over a tab keeps
// that tab as hot once the style is taken away, and draws it in its plain look straight onto
// the screen, over the skinned tab, when its own clock finds the pointer off the control (as
// off a control disabled since, which hears of no move). Told now of a move off every tab,
// it forgets the tab; the skinned tabs are painted again.
void TskTabControlWnd::ForgetSystemHotTab()
{
    WNDCLASSA System{};
    if (!WndHandle || !GetClassInfoA(nullptr, WC_TABCONTROLA, &System))
        return;
    // The system's own procedure alone: the control's owner hears of no move.
    CallWindowProcA(System.lpfnWndProc, WndHandle, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
    if (IsWindowVisible(WndHandle))
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

void TskTabControlWnd::HandleTabCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(SkinData->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (Own)
            CommonWndProc(Message, SkinData);
        BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
        return;
    case SMC_REMOVESKIN:
        if (!Own) {
            BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
            return;
        }
        // The base tells the tabs' controls before the tabs forget their manager.
        inherited::WndProc(Message);
        CommonWndProc(Message, SkinData);
        UpdateSpinSubclass();
        // No internal paint besides the invalidation, which brings the paint itself: under
        // Wine the control's internal paint is never delivered and stays counted in the
        // thread's queue, after the window is gone too, so every wait for a message would
        // wake at once.
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        return;
    case SMC_REFRESH:
        if (Own) {
            CommonWndProc(Message, SkinData);
            InvalidateRect(WndHandle, nullptr, TRUE);
            UpdateSpinSubclass();
        }
        BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
        return;
    case SMC_PARENTPAINTED:
        SkinData->Updating = false;
        InvalidateRect(WndHandle, nullptr, TRUE);
        return;
    case SMC_ISSKINNED: Message.Result = 1; return;
    case SMC_GETUPDATING: Message.Result = SkinData->Updating ? 1 : 0; return;
    case SMC_GETSKINMANAGER: Message.Result = reinterpret_cast<intptr_t>(SkinData->GetSkinManager()); return;
    case SMC_GETBG: CommonWndProc(Message, SkinData); return;
    default: break;
    }
    inherited::WndProc(Message);
}

void TskTabControlWnd::WndProc(TMessage& Message)
{
    // A manager being freed skins nothing any more; its removal still comes in, so that
    // the tabs, the pages and their controls forget it.
    if (!SkinData || !(SkinData->Skinned() || RemovesOwnSkin(Message))) {
        const bool NewSkin = Message.Msg == SM_SKINCMD && TSMSkinCmd{Message}.Command() == SMC_SETNEWSKIN;
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        // Without a skin the control tracked the pointer again and may hold a hot tab; the
        // manager announces the new skin before it marks it active.
        if (NewSkin && Alive() && !Detached && SkinData && SkinData->Skinned())
            ForgetSystemHotTab();
        return;
    }
    switch (Message.Msg) {
    case SM_SKINCMD: HandleTabCommand(Message); return;
    case WM_PAINT: {
        // A paint that brings its DC (the toolkit's PaintTo) asks for the picture there, drawn
        // as a print is: its erase names the DC without the print's mark, so the screen got
        // the tabs and the caller's picture stayed empty.
        if (HDC Given = TWMPaint{Message}.DC()) {
            TMessage Into{WM_ERASEBKGND, reinterpret_cast<WPARAM>(Given), 1, 0};
            PaintTabControl(Into);
            return;
        }
        // The picture comes with the WM_ERASEBKGND that BeginPaint sends; the paint may free
        // the control and this subclass, and ends on the saved window.
        const HWND Wnd = WndHandle;
        InvalidateRect(Wnd, nullptr, TRUE);
        PAINTSTRUCT Paint;
        BeginPaint(Wnd, &Paint);
        EndPaint(Wnd, &Paint);
        return;
    }
    case WM_ERASEBKGND:
        if (!IsWindowVisible(WndHandle))
            break;
        Message.Result = 0;
        if (FormAnimationRunning)
            NoteHeldBackPaint(WndHandle);
        else if (!PaintTabControl(Message))
            return;
        UpdateSpinSubclass();
        return;
    case WM_NCPAINT: return;
    case WM_MOUSEMOVE: TakeHotTrackingOff(); break;
    case WM_PRINT:
        UpdateSpinSubclass();
        // The screen shows the tabs through the window's own DC: the print lays them out alike.
        UpdateGeometry();
        PrintLaidOutAsWindow(WndHandle, Message, WindowSize.X, WindowSize.Y,
                             [this](TMessage& Laidout) { PaintTabControl(Laidout); });
        return;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    const TPoint Painted = WindowSize;
    const bool ChildCreated = Msg == WM_PARENTNOTIFY && TWMParentNotify{Message}.Event() == WM_CREATE;
    // The control's own handling runs the owner's code (OnChange, OnMouseMove...), which may
    // free the form's skin, and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive() || Detached || !SkinData->Skinned())
        return;
    // A control made later on the tabs (a toolkit tab control holds its controls itself) is
    // offered to the form's adapter, as a page offers those made on it: the system tells no
    // window but the parent that a child was made.
    if (ChildCreated)
        AdaptTopLevelWindow(WndHandle);
    switch (Msg) {
    case WM_SIZE: {
        UpdateSpinSubclass();
        RECT W{};
        GetWindowRect(WndHandle, &W);
        if (W.right - W.left < Painted.X || W.bottom - W.top < Painted.Y)
            RedrawWindow(WndHandle, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
        break;
    }
    case TCM_SETCURSEL: RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); break;
    case CM_CONTROLLISTCHANGE: UpdateSpinSubclass(); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// TskPageControlWnd

void TskPageControlWnd::SubclassPages()
{
    PageSubclasses().DropDetached();
    for (HWND Page = GetWindow(WndHandle, GW_CHILD); Page; Page = GetWindow(Page, GW_HWNDNEXT)) {
        if (GetParent(Page) != WndHandle)
            continue;
        auto* Manager = reinterpret_cast<TkSkinManager*>(
            SendMessageA(WndHandle, SM_SKINCMD, SkinCommandWParam(SMC_GETSKINMANAGER), 0));
        if (!Manager || WndAnswersSkinCommand(Page, SMC_ISSKINNED))
            continue;
        PageSubclasses().Items.push_back(New<TskPageWnd>(Page, false, "CHECKBOX", Manager, nullptr));
    }
}

void TskPageControlWnd::WndProc(TMessage& Message)
{
    if (!SkinData || !SkinData->Skinned()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        if (!IsWindowVisible(WndHandle))
            break;
        Message.Result = 1;
        if (FormAnimationRunning)
            NoteHeldBackPaint(WndHandle);
        else
            PaintTabControl(Message);
        return;
    case WM_NCPAINT: SubclassPages(); return;
    case WM_PARENTNOTIFY:
        if (TWMParentNotify{Message}.Event() == WM_CREATE)
            SubclassPages();
        break;
    default: break;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------
// TskPageWnd

void TskPageWnd::PaintPage(HDC DC)
{
    UpdateGeometry();
    TskBackgroundInfo Info;
    GetBgInfoOfWnd(Info, ParentHandle, false);
    const int W = WindowSize.X;
    const int H = WindowSize.Y;
    if (Info.BgType == bgCachedImage && Info.Bmp) {
        BitBlt(DC, 0, 0, W, H, Info.Bmp->Canvas()->Handle(), PosInParent.X + Info.OffsetX,
               PosInParent.Y + Info.OffsetY, SRCCOPY);
        return;
    }
    FillDC(DC, Rect(0, 0, W, H), Info.Color);
    if (!Info.Bmp)
        return;
    // A plainly painted page control answers with its image: the page's edge towards the
    // tabs shows it.
    HDC Src = Info.Bmp->Canvas()->Handle();
    switch (PositionOfWnd(ParentHandle)) {
    case tpTop: BitBlt(DC, 0, 0, W, 3, Src, PosInParent.X, PosInParent.Y, SRCCOPY); break;
    case tpBottom: BitBlt(DC, 0, H - 3, W, 3, Src, PosInParent.X, PosInParent.Y + H - 3, SRCCOPY); break;
    case tpLeft: BitBlt(DC, 0, 0, 3, H, Src, PosInParent.X, PosInParent.Y, SRCCOPY); break;
    case tpRight: BitBlt(DC, W - 3, 0, 3, H, Src, PosInParent.X + W - 3, PosInParent.Y, SRCCOPY); break;
    }
}

void TskPageWnd::WndProc(TMessage& Message)
{
    if (!SkinData || !(SkinData->Skinned() || RemovesOwnSkin(Message))) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case SM_SKINCMD: {
        const TSMSkinCmd Cmd{Message};
        const bool Own = Cmd.Names(SkinData->GetSkinManager());
        switch (Cmd.Command()) {
        case SMC_SETNEWSKIN:
            BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
            if (Own)
                CommonWndProc(Message, SkinData);
            return;
        case SMC_REMOVESKIN:
            if (!Own)
                break;
            // The base tells the page's controls before the page forgets its manager.
            inherited::WndProc(Message);
            CommonWndProc(Message, SkinData);
            InvalidateRect(WndHandle, nullptr, TRUE);
            return;
        case SMC_REFRESH:
            if (Own) {
                CommonWndProc(Message, SkinData);
                InvalidateRect(WndHandle, nullptr, TRUE);
            }
            BroadcastToChildren(SkinData->OwnerControl, WndHandle, Message);
            return;
        case SMC_PARENTPAINTED:
            if (SkinData->IsUpdating()) {
                SkinData->Updating = false;
                InvalidateRect(WndHandle, nullptr, TRUE);
            }
            return;
        case SMC_ISSKINNED: Message.Result = 1; return;
        case SMC_GETUPDATING: Message.Result = SkinData->Updating ? 1 : 0; return;
        case SMC_GETBG: {
            auto* Info = Cmd.Lent<TskBackgroundInfo>();
            if (!Info)
                return;
            UpdateGeometry();
            GetBgInfoOfWnd(*Info, ParentHandle, Info->PleaseDraw);
            Info->OffsetX += PosInParent.X;
            Info->OffsetY += PosInParent.Y;
            return;
        }
        default: break;
        }
        break;
    }
    case WM_ERASEBKGND:
        if (!IsWindowVisible(WndHandle))
            break;
        PaintPage(TWMEraseBkgnd{Message}.DC());
        Message.Result = 1;
        return;
    case WM_NCPAINT: return;
    case WM_PRINT:
        PaintPage(TWMPrint{Message}.DC());
        SendMessageA(WndHandle, WM_PAINT, Message.WParam, Message.LParam);
        return;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    const bool ChildCreated = Msg == WM_PARENTNOTIFY && TWMParentNotify{Message}.Event() == WM_CREATE;
    inherited::WndProc(Message);
    if (ChildCreated && !Detached)
        AdaptTopLevelWindow(WndHandle);
}

int PageSubclassCount()
{
    return static_cast<int>(PageSubclasses().Items.size());
}
