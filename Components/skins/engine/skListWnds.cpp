#include "Components/skins/engine/skListWnds.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/ImageList.h"
#include "platform/UtilWindow.h"
#include "platform/stdctrls/ListView.h"
#include "platform/ui/DCLayout.h"

namespace {
using TListBmp = std::unique_ptr<TBitmap, TObjectDeleter>;

const TkGeneralData* SectionOfList(const TkCommonData* Data)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return nullptr;
    return &Manager->Sections()[static_cast<size_t>(Data->SkinIndex)];
}

// The header's client point at a screen point, mapped by the system: that holds for a header
// the list has scrolled to the left with its columns, and for one laid out right to left.
POINT HeaderClientPoint(HWND Header, POINT Screen)
{
    MapWindowPoints(nullptr, Header, &Screen, 1);
    return Screen;
}

// The rectangle of the item with this index. The header places reordered columns itself,
// so an item is never looked up by its place in the order: its text, its press and its
// hot state all belong to its index.
TRect ItemRect(HWND Header, int Item)
{
    RECT R{};
    SendMessageA(Header, HDM_GETITEMRECT, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&R));
    return Rect(R.left, R.top, R.right, R.bottom);
}

// The skinned bars send the full position in LParam (SendScrollMessage); the platform's
// bars only the 16 bits that the message's own position holds.
int ThumbPosition(TMessage& Message)
{
    return Message.LParam != 0 ? static_cast<int>(Message.LParam) : TWMScroll{Message}.Pos();
}
}

// ---------------------------------------------------------------------------------------
// TskListViewWnd

void TskListViewWnd::AfterConstruction()
{
    inherited::AfterConstruction();
    if (WndHandle && !HeaderWnd)
        if (HWND Header = FindWindowExA(WndHandle, nullptr, WC_HEADERA, nullptr))
            SubclassHeader(Header);
}

LRESULT CALLBACK ListHeaderEntry(HWND, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR RefData)
{
    auto* List = reinterpret_cast<TskListViewWnd*>(RefData);
    TMessage Message{Msg, WParam, LParam, 0};
    CallGuarded([&] { List->HeaderProc(Message); }, List);
    return Message.Result;
}

// Through the common controls' subclass chain, not by swapping the window procedure: the
// list view and others subclass its header too, and each may leave in any order.
void TskListViewWnd::SubclassHeader(HWND Header)
{
    if (SetWindowSubclass(Header, &ListHeaderEntry, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this)))
        HeaderWnd = Header;
}

void TskListViewWnd::ReleaseHeader()
{
    if (HeaderWnd)
        RemoveWindowSubclass(HeaderWnd, &ListHeaderEntry, reinterpret_cast<UINT_PTR>(this));
    HeaderWnd = nullptr;
}

bool TskListViewWnd::IsReportView() const
{
    if (auto* List = SkinData ? dynamic_cast<TListView*>(SkinData->OwnerControl) : nullptr)
        return List->ViewStyle() == vsReport;
    return SendMessageA(WndHandle, LVM_GETVIEW, 0, 0) == LV_VIEW_DETAILS;
}

void TskListViewWnd::StoreDefaults()
{
    inherited::StoreDefaults();
    SavedListColors = {static_cast<COLORREF>(SendMessageA(WndHandle, LVM_GETBKCOLOR, 0, 0)),
                       static_cast<COLORREF>(SendMessageA(WndHandle, LVM_GETTEXTBKCOLOR, 0, 0)),
                       static_cast<COLORREF>(SendMessageA(WndHandle, LVM_GETTEXTCOLOR, 0, 0))};
}

// The window's own colours are kept apart from the control's: read into the control's saved
// Color and Font colour they would give a toolkit list the window's values for its own. The
// toolkit list never tells its window its colours, so every list gets the window's back
// (the text too: a plain list draws it in the default colour, not a fixed one).
void TskListViewWnd::RestoreDefaults()
{
    if (IsWindow(WndHandle)) {
        SendMessageA(WndHandle, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(SavedListColors[0]));
        SendMessageA(WndHandle, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(SavedListColors[1]));
        SendMessageA(WndHandle, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(SavedListColors[2]));
    }
    ReleaseHeader();
    inherited::RestoreDefaults();
}

void TskListViewWnd::ApplySkinParams()
{
    inherited::ApplySkinParams();
    const TkGeneralData* Section = SectionOfList(SkinData);
    TColor Back = clWindow;
    TColor Text = clWindowText;
    if (!InDialog && Section) {
        Back = Section->Color;
        Text = Section->FontColor[0];
    }
    SendMessageA(WndHandle, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Back)));
    SendMessageA(WndHandle, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Back)));
    SendMessageA(WndHandle, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Text)));
}

void TskListViewWnd::RepaintHeader()
{
    if (HeaderWnd)
        RedrawWindow(HeaderWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The list scrolls itself by whole items; the bar never writes its position.
bool TskListViewWnd::ThumbTrack(TMessage& Message)
{
    const bool Vertical = Message.Msg == WM_VSCROLL;
    const int Pos = ThumbPosition(Message);
    const int Last = ScrollTracking.LastTrackPos;
    if (Vertical && Pos == Last)
        return true;
    int Delta = Pos - Last;
    // A report takes its distance in pixels, so whole rows are their height each. In list
    // view the list takes a sideways distance in columns already: the positions are given
    // as they are, since a count multiplied by the column's width would scroll that many
    // columns, and the shortest drag would reach the end.
    if (Vertical && SendMessageA(WndHandle, LVM_GETVIEW, 0, 0) == LV_VIEW_DETAILS) {
        RECT Item{LVIR_BOUNDS, 0, 0, 0};
        SendMessageA(WndHandle, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&Item));
        Delta *= Item.bottom - Item.top;
    }
    SendMessageA(WndHandle, LVM_SCROLL, Vertical ? 0 : static_cast<WPARAM>(Delta), Vertical ? Delta : 0);
    return true;
}

void TskListViewWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case SM_SKINCMD:
        switch (TSMSkinCmd{Message}.Command()) {
        case SMC_BEFORESCROLL: Message.Result = 1; return;
        case SMC_GETSKININDEX: Message.Result = SkinData->SkinIndex + 1; return;
        case SMC_REFRESH: {
            if (!TSMSkinCmd{Message}.Names(SkinData->GetSkinManager()))
                break;
            const TLifeFlag::TWatch Alive = LifeWatch();
            inherited::WndProc(Message);
            if (Alive() && !Detached)
                RepaintHeader();
            return;
        }
        default: break;
        }
        break;
    case WM_PAINT: ApplySkinParams(); break;
    case WM_NCHITTEST:
        // A header press that still holds the mouse is kept: brought back onto its item it
        // shows pressed again, as the system's header does.
        if (HotColumn >= 0 || (PressedColumn >= 0 && GetCapture() != HeaderWnd)) {
            HotColumn = -1;
            if (GetCapture() != HeaderWnd)
                PressedColumn = -1;
            RepaintHeader();
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (TWMScroll{Message}.ScrollCode() == SB_THUMBTRACK && ThumbTrack(Message))
            return;
        if (Message.Msg == WM_VSCROLL)
            Message.LParam = 0;
        PassOn(Message);
        return;
    default: break;
    }
    TMessage Sent = Message;
    // The inherited handling runs the owner's code, and the frame's and the bars' paint the
    // form's OnPaint: either may free the form or its skin, and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive() || Detached)
        return;
    switch (Sent.Msg) {
    case WM_STYLECHANGED:
    case LVM_ARRANGE:
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW:
        if (!SkinData->Updating)
            UpdateScrollInfo(true);
        break;
    // The list sets its bars' ranges while it paints or prints its client, and the system
    // then draws its own bars over the skinned ones on the screen: they are painted again.
    case WM_PAINT:
    case WM_PRINTCLIENT: UpdateScrollInfo(true); break;
    case WM_LBUTTONUP: ReleaseCapture(); break;
    case WM_PARENTNOTIFY: {
        const TWMParentNotify Notify{Sent};
        if (Notify.Event() != WM_CREATE)
            break;
        char ClassName[96] = {};
        GetClassNameA(Notify.ChildWnd(), ClassName, sizeof ClassName);
        if (std::string(ClassName) != WC_HEADERA)
            break;
        // A new header replaces the old one: the new one gets the subclass.
        ReleaseHeader();
        SubclassHeader(Notify.ChildWnd());
        break;
    }
    case WM_PRINT:
        if (IsReportView() && HeaderWnd)
            PrintClient(TWMPrint{Sent}.DC(), [&](HDC Client) { PaintHeader(Client); });
        break;
    default: break;
    }
}

int TskListViewWnd::HeaderItemAt(POINT Screen) const
{
    if (!HeaderWnd)
        return -2;
    const POINT P = HeaderClientPoint(HeaderWnd, Screen);
    const int Count = static_cast<int>(SendMessageA(HeaderWnd, HDM_GETITEMCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I) {
        const TRect R = ItemRect(HeaderWnd, I);
        if (P.x >= R.Left && P.x < R.Right && P.y >= R.Top && P.y < R.Bottom)
            return I;
    }
    return -2;
}

void TskListViewWnd::HeaderProc(TMessage& Message)
{
    HWND Header = HeaderWnd;
    auto PassToHeader = [&] { Message.Result = DefSubclassProc(Header, Message.Msg, Message.WParam, Message.LParam); };
    if (Message.Msg == WM_NCDESTROY) {
        PassToHeader();
        ReleaseHeader();
        return;
    }
    if (!IsSkinnedNow() || !IsReportView()) {
        PassToHeader();
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT: {
        PAINTSTRUCT Paint;
        HDC Given = TWMPaint{Message}.DC();
        HDC DC = Given ? Given : BeginPaint(Header, &Paint);
        PaintHeader(DC);
        if (!Given)
            EndPaint(Header, &Paint);
        return;
    }
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_PRINT:
    case WM_PRINTCLIENT:
        // Printed as a child of the list, the header shows what its paint shows.
        if (HDC DC = TWMPrint{Message}.DC())
            PaintHeader(DC);
        return;
    case WM_WINDOWPOSCHANGING:
        if (IsWindowVisible(WndHandle))
            SendMessageA(WndHandle, WM_NCPAINT, 0, 0);
        PassToHeader();
        return;
    case WM_NCHITTEST: {
        PassToHeader();
        const TPoint Screen = TWMNCHitTest{Message}.Pos();
        const int Item = HeaderItemAt({Screen.X, Screen.Y});
        if (Item != HotColumn) {
            HotColumn = Item;
            RepaintHeader();
        }
        return;
    }
    case WM_LBUTTONUP:
        PressedColumn = -1;
        PassToHeader();
        return;
    // The pointer may leave the header where no window of the list hears it (above the
    // list, or off the program): the header asks to be told, and its hot item goes then.
    case WM_MOUSEMOVE: {
        PassToHeader();
        if (PressedColumn >= 0) {
            const TPoint At = TWMMouse{Message}.Pos();
            POINT Screen{At.X, At.Y};
            ClientToScreen(Header, &Screen);
            const bool Off = HeaderItemAt(Screen) != PressedColumn;
            if (Off != PressSlidOff) {
                PressSlidOff = Off;
                RepaintHeader();
            }
        }
        TRACKMOUSEEVENT Leave{sizeof(Leave), TME_LEAVE, Header, 0};
        TrackMouseEvent(&Leave);
        return;
    }
    case WM_MOUSELEAVE:
        PassToHeader();
        if (HotColumn != -1) {
            HotColumn = -1;
            RepaintHeader();
        }
        return;
    case WM_CAPTURECHANGED:
        // A press whose capture went elsewhere gets no button-up: its item would stay pressed
        // and no other item would show hot.
        PassToHeader();
        if (PressedColumn >= 0 && reinterpret_cast<HWND>(Message.LParam) != Header) {
            PressedColumn = -1;
            RepaintHeader();
        }
        return;
    case WM_LBUTTONDOWN: {
        PassToHeader();
        HDHITTESTINFO Hit{};
        const TPoint Click = TWMMouse{Message}.Pos();
        Hit.pt = {Click.X, Click.Y};
        const auto Item = static_cast<int>(SendMessageA(Header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&Hit)));
        PressedColumn = (Hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) != 0 ? -1 : Item;
        PressSlidOff = false;
        RedrawWindow(Header, nullptr, nullptr, RDW_INVALIDATE);
        return;
    }
    default: PassToHeader(); return;
    }
}

void TskListViewWnd::PaintHeader(HDC DC)
{
    if (!HeaderWnd)
        return;
    HDC Own = DC ? nullptr : GetDC(HeaderWnd);
    HDC Target = DC ? DC : Own;
    const int Count = static_cast<int>(SendMessageA(HeaderWnd, HDM_GETITEMCOUNT, 0, 0));
    int Right = 0;
    for (int I = 0; I < Count; ++I) {
        const TRect R = ItemRect(HeaderWnd, I);
        Right = std::max(Right, static_cast<int>(R.Right));
        if (R.Width() > 0 && R.Height() > 0)
            PaintHeaderItem(Target, I, R);
    }
    RECT Client{};
    GetClientRect(HeaderWnd, &Client);
    if (Right < Client.right)
        PaintHeaderItem(Target, -2, Rect(Right, 0, Client.right, Client.bottom));
    if (Own)
        ReleaseDC(HeaderWnd, Own);
}

void TskListViewWnd::PaintHeaderItem(HDC DC, int Item, const TRect& R)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager || R.Width() <= 0 || R.Height() <= 0)
        return;
    const int State =
        PressedColumn >= 0 ? (Item == PressedColumn && !PressSlidOff ? 2 : 0) : (Item == HotColumn ? 1 : 0);
    TListBmp Bmp(CreateBmp24(R.Width(), R.Height()));
    const TColor Under = SkinData->OwnerControl ? SkinData->OwnerControl->Color() : clWindow;
    const int Section = PaintSectionByName(Bmp.get(), "COLHEADER", "BUTTON", State, Manager, Point(0, 0), Under, nullptr);
    char Text[129] = {};
    HDITEMA Info{};
    Info.mask = HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
    Info.pszText = Text;
    Info.cchTextMax = sizeof Text - 1;
    if (Item >= 0 && SendMessageA(HeaderWnd, HDM_GETITEMA, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&Info))) {
        TCanvas* Canvas = Bmp->Canvas();
        TRect Area = Rect(0, 0, R.Width(), R.Height());
        InflateRect(Area, -4, -1);
        int Glyph = -1;
        if (Info.fmt & HDF_SORTDOWN)
            Glyph = Manager->GetMaskIndex(Manager->GetSkinIndex("SCROLLBTNBOTTOM"), "SCROLLBTNBOTTOM", "GLYPHMASK");
        else if (Info.fmt & HDF_SORTUP)
            Glyph = Manager->GetMaskIndex(Manager->GetSkinIndex("SCROLLBTNTOP"), "SCROLLBTNTOP", "GLYPHMASK");
        const TkMaskData* Mask = Manager->IsValidImgIndex(Glyph) ? &Manager->Images()[static_cast<size_t>(Glyph)] : nullptr;
        const int GlyphWidth = Mask && Mask->ImageCount > 0 ? Mask->R.Width() / Mask->ImageCount : 0;
        const int GlyphRoom = Mask ? GlyphWidth + 6 : 0;
        // A toolkit list's column shows its small image left of the text.
        auto* List = dynamic_cast<TListView*>(SkinData->OwnerControl);
        TCustomImageList* Images = List && (Info.fmt & (HDF_IMAGE | HDF_OWNERDRAW)) ? List->SmallImages() : nullptr;
        const int ImageRoom = Images ? Images->Width() + 4 : 0;
        const int TextWidth = CanvasTextWidth(Canvas, Text) + 5;
        TRect TextR = Area;
        switch (Info.fmt & HDF_JUSTIFYMASK) {
        case HDF_RIGHT:
            TextR.Right = Area.Right - GlyphRoom;
            TextR.Left = TextR.Right - TextWidth;
            break;
        case HDF_CENTER:
            TextR.Left = Area.Left + (Area.Width() - TextWidth - GlyphRoom - ImageRoom) / 2 + ImageRoom;
            TextR.Right = TextR.Left + TextWidth;
            break;
        default:
            TextR.Left = Area.Left + ImageRoom;
            TextR.Right = TextR.Left + TextWidth;
            break;
        }
        if (Mask) {
            const int GlyphHeight = Mask->R.Height() / (Mask->MaskType + 1);
            PaintGlyphMask(Bmp.get(), Point(TextR.Right + 6, (Area.Height() - GlyphHeight) / 2), State, 1, *Mask,
                           MakeCacheInfo(Bmp.get(), 0, 0));
        }
        if (State == 2)
            OffsetRect(TextR, 1, 1);
        const auto Write = [&](TBitmap* On, const TRect& Place) {
            On->Canvas()->SetFont(Canvas->Font());
            WriteSectionText(On->Canvas(), Text, true, Place,
                             DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS, Section, State, Manager);
        };
        // A mirrored header's DC mirrors the item's picture: its caption is written mirrored,
        // to read as written there.
        if (IsMirroredDC(DC))
            DrawMirroredAt(Bmp.get(), TextR, Write);
        else
            Write(Bmp.get(), TextR);
        if (Images)
            Images->Draw(Canvas, TextR.Left - ImageRoom, (Area.Height() - Images->Height()) / 2 + (State == 2 ? 1 : 0),
                         Info.iImage, List->Enabled());
    }
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------
// TskComboBoxWnd

TskComboBoxWnd::~TskComboBoxWnd()
{
    FreeAndNil(ListSubclass);
    if (FListBrush)
        DeleteObject(FListBrush);
}

bool TskComboBoxWnd::IsSimple() const
{
    return (GetWindowLongPtrA(WndHandle, GWL_STYLE) & 3) == CBS_SIMPLE;
}

bool TskComboBoxWnd::IsDropDownList() const
{
    return (GetWindowLongPtrA(WndHandle, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
}

bool TskComboBoxWnd::ListShows() const
{
    COMBOBOXINFO Info{};
    Info.cbSize = sizeof(Info);
    const HWND List = ListWnd ? ListWnd : GetComboBoxInfo(WndHandle, &Info) ? Info.hwndList : nullptr;
    return List && IsWindowVisible(List);
}

int TskComboBoxWnd::ButtonState() const
{
    if (ListShows())
        return 2;
    const bool Active =
        SkinData->OwnerControl ? SkinData->ControlIsActive() : SkinData->Focused || SkinData->MouseAbove;
    const bool Hot = DefaultSkinManager && DefaultSkinManager->ActiveControl() == WndHandle;
    return Active || Hot ? 1 : 0;
}

bool TskComboBoxWnd::PrepareComboCache()
{
    SkinData->BGChanged = true;
    if (!IsSimple()) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        SendMessageA(WndHandle, SM_SKINCMD, SkinCommandWParam(SMC_PREPARECACHE), 0);
        return Alive() && IsWindow(WndHandle);
    }
    // A simple combo box frames only its edit; the list below it has a frame of its own.
    const int Edit = static_cast<int>(SendMessageA(WndHandle, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const TLifeFlag::TWatch Alive = LifeWatch();
    return PaintEditCache(SkinData, WndHandle, InDialog, Edit + 8) && Alive();
}

void TskComboBoxWnd::PaintText()
{
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Cache || Cache->Width() <= 0)
        return;
    TCanvas* Canvas = Cache->Canvas();
    if (SkinData->OwnerControl) {
        Canvas->Font()->Assign(SkinData->OwnerControl->Font());
    } else {
        if (auto Font = reinterpret_cast<HFONT>(SendMessageA(WndHandle, WM_GETFONT, 0, 0)))
            Canvas->Font()->SetHandle(Font);
        const TkGeneralData* Section = SectionOfList(SkinData);
        Canvas->Font()->SetColor(Section && Section->FontColor[0] >= 0 ? Section->FontColor[0] : clWindowText);
    }
    TRect Button;
    GetButtonRect(Button);
    const bool RightToLeft = (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
    const TRect R = RightToLeft ? Rect(Button.Right, 3, Cache->Width() - 3, Cache->Height() - 3)
                                : Rect(3, 3, Button.Left, Cache->Height() - 3);
    std::string Text;
    const auto Selected = static_cast<int>(SendMessageA(WndHandle, CB_GETCURSEL, 0, 0));
    if (Selected >= 0) {
        const auto Length =
            static_cast<int>(SendMessageA(WndHandle, CB_GETLBTEXTLEN, static_cast<WPARAM>(Selected), 0));
        if (Length > 0) {
            std::string Read(static_cast<size_t>(Length) + 1, '\0');
            SendMessageA(WndHandle, CB_GETLBTEXT, static_cast<WPARAM>(Selected), reinterpret_cast<LPARAM>(Read.data()));
            Text = Read.c_str();
        }
    } else {
        ReadWndText();
        Text = WndText;
    }
    const bool List = IsDropDownList();
    const bool Focused = List && GetFocus() == WndHandle;
    // A mirrored box shows its picture mirrored (see PaintPicture): what holds text is drawn
    // mirrored into the picture, to read as written there, the text from the far end of its
    // place, so that it stands at the mirror place of the left-to-right one.
    const bool Mirrored = IsMirroredWindow(WndHandle);
    const auto Written = [&](const std::function<void(TCanvas*, const TRect&)>& Draw) {
        if (!Mirrored) {
            Draw(Canvas, R);
            return;
        }
        DrawMirroredAt(Cache, R, [&](TBitmap* On, const TRect& Place) {
            On->Canvas()->SetFont(Canvas->Font());
            Draw(On->Canvas(), Place);
        });
    };
    if (List && Selected >= 0 && DrawnByOwner()) {
        Written([&](TCanvas* On, const TRect& Place) { DrawItemByOwner(On->Handle(), Place, Selected, Focused); });
        return;
    }
    if (Focused) {
        FillDC(Canvas->Handle(), R, clHighlight);
        Canvas->Font()->SetColor(clHighlightText);
    }
    const int Shift = List ? 1 : 0;
    Written([&](TCanvas* On, const TRect& Place) {
        On->Brush()->SetStyle(bsClear);
        const int X = Mirrored ? Place.Right - Shift - On->TextWidth(Text) : Place.Left + Shift;
        On->TextRect(Place, X, Place.Top + Shift, Text);
    });
    if (Focused)
        Canvas->DrawFocusRect(R);
}

bool TskComboBoxWnd::DrawnByOwner() const
{
    return (GetWindowLongPtrA(WndHandle, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// The owner draws the shown item as the box's own paint asks it to: in the field, as the
// field's item, selected and focused while the box has the focus. A file dialog's folder
// box shows the folder's icon before its name so.
void TskComboBoxWnd::DrawItemByOwner(HDC DC, const TRect& R, int Item, bool Focused)
{
    DRAWITEMSTRUCT Draw{};
    Draw.CtlType = ODT_COMBOBOX;
    Draw.CtlID = static_cast<UINT>(GetDlgCtrlID(WndHandle));
    Draw.itemID = static_cast<UINT>(Item);
    Draw.itemAction = ODA_DRAWENTIRE;
    Draw.itemState =
        ODS_COMBOBOXEDIT | (Focused ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(WndHandle) ? 0 : ODS_DISABLED);
    Draw.hwndItem = WndHandle;
    Draw.hDC = DC;
    Draw.rcItem = RECT{R.Left, R.Top, R.Right, R.Bottom};
    Draw.itemData = static_cast<ULONG_PTR>(SendMessageA(WndHandle, CB_GETITEMDATA, static_cast<WPARAM>(Item), 0));
    const TSavedDC Saved(DC);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    SendMessageA(GetParent(WndHandle), WM_DRAWITEM, Draw.CtlID, reinterpret_cast<LPARAM>(&Draw));
}

void TskComboBoxWnd::GetButtonRect(TRect& R) const
{
    RECT W{};
    GetWindowRect(WndHandle, &W);
    const int Width = W.right - W.left;
    const int Button = (GetWindowLongPtrA(WndHandle, GWL_STYLE) & CBS_DROPDOWN) != 0 ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    R.Left = (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0 ? 2 : Width - Button - 2;
    R.Top = 2;
    R.Right = R.Left + Button;
    R.Bottom = W.bottom - W.top - 2;
}

void TskComboBoxWnd::PaintButton(HDC DC)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Manager || !Cache || Cache->Width() <= 0)
        return;
    TRect R;
    GetButtonRect(R);
    if (R.Width() <= 0)
        return;
    const int State = ButtonState();
    TListBmp Copy(CreateBmpLike(Cache));
    BitBlt(Copy->Canvas()->Handle(), 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    const TkCommonIndexes& C = Manager->CommonIndexes();
    if (Manager->IsValidSkinIndex(C.ComboBtn)) {
        TskCacheInfo CI = MakeCacheInfo(Copy.get(), 0, 0);
        PaintSkinItemEx(C.ComboBtn, C.ComboBtnBorder, C.ComboBtnPattern, C.ComboBtnHotPattern, "COMBOBTN", CI, true,
                        State, R, Point(0, 0), Copy.get(), Manager);
    }
    if (Manager->IsValidImgIndex(C.ComboBoxGlyph)) {
        const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(C.ComboBoxGlyph)];
        const int CellWidth = Mask.R.Width() / std::max<int>(Mask.ImageCount, 1);
        const int CellHeight = Mask.R.Height() / (Mask.MaskType + 1);
        PaintGlyphMask(Copy.get(),
                       Point(R.Left + (R.Width() - CellWidth) / 2, (Cache->Height() - CellHeight) / 2), State, 1,
                       Mask, MakeCacheInfo(Copy.get(), 0, 0));
    }
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Copy->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
}

bool TskComboBoxWnd::PaintToDC(HDC DC)
{
    SkinData->Updating = SkinData->IsUpdating();
    if (SkinData->Updating)
        return true;
    if (!PrepareComboCache())
        return false;
    if (TBitmap* Cache = SkinData->CacheBmp.get())
        BitBltBorderStrips(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, 3);
    if (!IsSimple())
        PaintButton(DC);
    return true;
}

void TskComboBoxWnd::PaintPicture(HDC DC)
{
    SkinData->Updating = false;
    if (!ParamsApplied)
        ApplySkinParams();
    if (!PrepareComboCache())
        return;
    // An owner-drawn field runs the owner's OnDrawItem, which may free the box's form or its
    // skin, and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    PaintText();
    if (!Alive() || !FillTransparentCorners(SkinData, 0, this))
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Cache)
        return;
    // Laid out as the window's own DC lays it: a mirrored box shows its look mirrored, its
    // button on the left, as a drop-down combo box and the system's own box do there, and as
    // the button's hot and pressed repaints through the window's own DC draw it.
    const TLeftToRightDC Unmirrored(DC);
    DrawLaidOutAsWindow(WndHandle, DC, Cache->Width(), Cache->Height(), [&](HDC Laid) {
        BitBlt(Laid, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        PaintButton(Laid);
    });
}

namespace {
bool PaintBelowList(HWND Combo, HWND List, HDC DC, bool Plain);
}

void TskComboBoxWnd::PrintAsPainted(HDC DC)
{
    SkinData->Updating = false;
    DrawLaidOutAsWindow(WndHandle, DC, WindowSize.X, WindowSize.Y, [&](HDC Laid) {
        TMessage Client{WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Laid), PRF_CLIENT | PRF_ERASEBKGND, 0};
        PassOn(Client);
        if (PaintToDC(Laid) && ListWnd)
            PaintBelowList(WndHandle, ListWnd, Laid, true);
    });
}

TskComboListWnd::TskComboListWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                                 TkCommonData* Data)
    : TskEditWnd(Handle, RepaintFrame, Section, Manager, Data)
{
    if (Handle && !RepaintFrame)
        VisualStyleBack(Handle);
}

void TskComboBoxWnd::TakeList(TMessage& Message)
{
    const TWMCtlColor Ask{Message};
    ListWnd = Ask.ChildWnd();
    const bool WasDialogChild = SubclassingDialogChild;
    SubclassingDialogChild = InDialog;
    ListSubclass = New<TskComboListWnd>(ListWnd, SendMessageA(WndHandle, CB_GETCOUNT, 0, 0) > 0, "EDIT",
                                        SkinData->GetSkinManager(), nullptr);
    SubclassingDialogChild = WasDialogChild;
    ListSubclass->SimpleStyle = IsSimple();
    ColourList(Message);
    // The list asks for its colour while it paints, its background erased unskinned: a
    // mirrored list, whose items leave a column of that background showing, paints anew.
    if (IsMirroredWindow(ListWnd))
        RedrawWindow(ListWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void TskComboBoxWnd::ColourList(TMessage& Message)
{
    if (InDialog)
        return;
    const TWMCtlColor Ask{Message};
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int Section = static_cast<int>(SendSkinCommandToWnd(ListWnd, SMC_GETSKININDEX)) - 1;
    if (!Manager || !Manager->IsValidSkinIndex(Section))
        return;
    const TkGeneralData& Data = Manager->Sections()[static_cast<size_t>(Section)];
    HDC DC = Ask.ChildDC();
    if (Data.FontColor[0] >= 0)
        SetTextColor(DC, ColorToRGB(Data.FontColor[0]));
    SetBkColor(DC, ColorToRGB(Data.Color));
    if (!FListBrush)
        FListBrush = CreateSolidBrush(ColorToRGB(Data.Color));
    Message.Result = reinterpret_cast<intptr_t>(FListBrush);
}

// The button shows pressed while the list is open, however it opened or closed (a click, F4,
// Alt+Down, another program's CB_SHOWDROPDOWN): the system repaints the box before it shows
// the list, so the button is painted again whenever a message left the list shown otherwise.
void TskComboBoxWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    // The list is found by this very message.
    if (Message.Msg == CB_GETCOMBOBOXINFO) {
        SkinnedWndProc(Message);
        return;
    }
    const bool Shown = ListShows();
    const TLifeFlag::TWatch Alive = LifeWatch();
    SkinnedWndProc(Message);
    if (Alive() && !Detached && IsSkinnedNow() && ListShows() != Shown)
        RepaintButton();
}

void TskComboBoxWnd::RepaintButton()
{
    HDC DC = GetWindowDC(WndHandle);
    PaintButton(DC);
    ReleaseDC(WndHandle, DC);
}

void TskComboBoxWnd::SkinnedWndProc(TMessage& Message)
{
    // The window's own answer runs the owner's handlers (OnEnter, OnExit, OnMouseUp...), which
    // may free the box's form or its skin, and this subclass with it: the button of a box
    // still here is painted.
    auto PassOnThenPaintButton = [&] {
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (Alive() && !Detached)
            RepaintButton();
    };
    switch (Message.Msg) {
    case SM_SKINCMD: {
        const uint16_t Command = TSMSkinCmd{Message}.Command();
        if (Command == SMC_MOUSEENTER || Command == SMC_MOUSELEAVE) {
            PassOnThenPaintButton();
            return;
        }
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONUP: PassOnThenPaintButton(); return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    case WM_NCCALCSIZE:
        inherited::WndProc(Message);
        LeftEdge = 3;
        return;
    case WM_PAINT: {
        UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
        const HDC Given = TWMPaint{Message}.DC();
        // A drop-down list has no edit of its own over its field: the screen shows the
        // skinned field with the shown text, as a print does, over the whole box, so the
        // system does not paint it first.
        if (IsDropDownList() && !SkinData->IsUpdating()) {
            std::optional<TPaintSession> Session;
            if (!Given)
                Session.emplace(WndHandle);
            const TGivenOrOwnDC Target(WndHandle, Given, TOwnDCKind::Window);
            PaintPicture(Target.DC());
            return;
        }
        PassOn(Message);
        const TGivenOrOwnDC Target(WndHandle, Given, TOwnDCKind::Window);
        // The frame and the button go where the system's paint put the box's own: a mirrored
        // box has its button on the left.
        // A simple box's list may end above the box's bottom edge (a box made lower): the
        // system paints that strip in its own colour, where a print shows the parent's.
        DrawLaidOutAsWindow(WndHandle, Target.DC(), WindowSize.X, WindowSize.Y, [&](HDC Laid) {
            if (PaintToDC(Laid) && IsSimple() && ListWnd && !SkinData->Updating)
                PaintBelowList(WndHandle, ListWnd, Laid, true);
        });
        return;
    }
    case WM_CTLCOLORLISTBOX:
        inherited::WndProc(Message);
        // Every paint and print of the skinned list takes the section's colours: a list that
        // kept them for its first paint alone would show the system's at its next.
        if (!ListWnd)
            TakeList(Message);
        else if (TWMCtlColor{Message}.ChildWnd() == ListWnd)
            ColourList(Message);
        return;
    // The system writes a drop-down list's new selection into its field at once (a choice
    // from code, or from its list: keys, the wheel, a click), over the skinned field: the
    // field is painted again. Deleting the chosen item leaves no choice, which the system's
    // field shows only at its next paint.
    case CB_SETCURSEL:
    case CB_SELECTSTRING:
    case CB_DELETESTRING:
    case WM_COMMAND: {
        // The list's choice reaches the owner's handlers from here, which may free the form.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (Alive() && !Detached && IsDropDownList() && IsWindowVisible(WndHandle))
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    case WM_PRINT:
        if (HDC DC = TWMPrint{Message}.DC()) {
            UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
            if (IsDropDownList())
                PaintPicture(DC);
            else
                PrintAsPainted(DC);
        }
        return;
    default: break;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------
// TskComboListWnd

bool TskComboListWnd::KeepsCaptureAtRelease() const
{
    // A dropped-down list closes on the release that follows; it keeps the capture. Its bar's
    // release is kept from it whatever becomes of the capture, with an owner control or
    // without, as from every scrolled window (WMLButtonUp): the list never saw the press
    // either, and a simple box's list takes a release alone for a click beside its items.
    return !SkinData->OwnerControl && !SimpleStyle;
}

void TskComboListWnd::PrepareListCache()
{
    if (SimpleStyle) {
        // The box makes the cache, which leaves the list's own colour unread.
        if (!ParamsApplied)
            ApplySkinParams();
        SendMessageA(WndHandle, SM_SKINCMD, SkinCommandWParam(SMC_PREPARECACHE), 0);
        return;
    }
    SkinData->UpdateIndexes();
    ApplySkinParams();
    SkinData->InitCacheBmp();
    RECT W{};
    GetWindowRect(WndHandle, &W);
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(W.right - W.left, W.bottom - W.top);
    const TRect R = Rect(0, 0, Cache->Width(), Cache->Height());
    FillDC(Cache->Canvas()->Handle(), R, EditColor);
    Cache->Canvas()->Brush()->SetColor(FrameColor);
    Cache->Canvas()->FrameRect(R);
    SkinData->BGChanged = false;
}

bool TskComboListWnd::PrepareFrame()
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    const TLifeFlag::TWatch Alive = LifeWatch();
    PrepareListCache();
    if (!Alive())
        return false;
    return InDialog || FillTransparentCorners(SkinData, 0, this);
}

bool TskComboListWnd::PaintListFrame(HDC DC)
{
    // The system draws its bars on the screen whenever the list scrolls; the frame's paint
    // and a print show them too.
    if (LeavesBarsToTheSystem())
        DrawSystemBarsInPlace(DC);
    PaintFrameStrips(DC);
    return PaintScrollBars(WndHandle, DC);
}

void TskComboListWnd::PaintFrameStrips(HDC DC)
{
    if (TBitmap* Cache = SkinData->CacheBmp.get())
        BitBltBorderStrips(DC, 0, 0, Cache->Width(), Cache->Height(), Cache->Canvas()->Handle(), 0, 0, 2);
}

// A mirrored list paints its items a column short of its client's far edge: the client's
// colour goes first, on the screen and in a print alike.
void TskComboListWnd::FillMirroredClient(HDC DC)
{
    if (!DC || !IsMirroredWindow(WndHandle))
        return;
    RECT Client{};
    GetClientRect(WndHandle, &Client);
    const TLeftToRightDC Unmirrored(DC);
    FillDC(DC, Rect(0, 0, Client.right, Client.bottom), EditColor);
}

// A print shows the list as the screen does, open or not, whatever its items or a press on
// its bars: the frame and the bars as the non-client paint draws them, and the list's own
// client inside them where the screen shows it (a mirrored list's beside its bar, not at the
// mirror place), laid out as the window's own DC lays it.
void TskComboListWnd::PrintList(TMessage& Message)
{
    if (!PrepareFrame())
        return;
    const auto PrintOwnClient = [&](HDC DC) {
        FillMirroredClient(DC);
        TMessage Own{WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND, 0};
        PassOn(Own);
    };
    const TWMPrint Print{Message};
    if (Message.Msg == WM_PRINT && Print.Has(PRF_NONCLIENT)) {
        if (PaintListFrame(Print.DC()))
            DrawClientInPlace(WndHandle, Print.DC(), PrintOwnClient);
        return;
    }
    const TRect Client = GetClientRectInWindow(WndHandle);
    DrawLaidOutAsWindow(WndHandle, Print.DC(), Client.Width(), Client.Height(), PrintOwnClient);
}

namespace {
// Into DC, the combo box's picture from its origin, the strip of the box below its list: the
// parent's picture there, or with Plain its colour when it has no picture. False when the
// box is gone (see GetParentCacheInfoOfWnd).
bool PaintBelowList(HWND Combo, HWND List, HDC DC, bool Plain)
{
    TskCacheInfo CI;
    if (!GetParentCacheInfoOfWnd(Combo, CI))
        return false;
    const bool Picture = CI.Ready && CI.Bmp;
    if (!Combo || (!Picture && (!Plain || CI.FillColor == TransparentColor)))
        return true;
    HWND ComboParent = nullptr;
    TRect ComboRect;
    TRect ParentRect;
    TPoint ComboPos;
    TPoint ComboSize;
    UpdateWndGeometry(Combo, ComboParent, ComboRect, ComboPos, ComboSize, ParentRect);
    RECT Shown{};
    GetWindowRect(List, &Shown);
    const int Top = Shown.bottom - ComboRect.Top;
    if (Top >= ComboSize.Y)
        return true;
    if (Picture)
        BitBlt(DC, 0, Top, ComboSize.X, ComboSize.Y - Top, CI.Bmp->Canvas()->Handle(), CI.X + ComboPos.X,
               CI.Y + ComboPos.Y + Top, SRCCOPY);
    else
        FillDC(DC, Rect(0, Top, ComboSize.X, ComboSize.Y), CI.FillColor);
    return true;
}
}

void TskComboListWnd::RefillStripBelow()
{
    HWND Combo = GetParent(WndHandle);
    HDC DC = GetWindowDC(Combo);
    PaintBelowList(Combo, WndHandle, DC, false);
    ReleaseDC(Combo, DC);
}

void TskComboListWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    // A choice in the open list reaches the box's owner (OnChange, OnSelect, OnCloseUp) from
    // the list's own handling of the click, and a handler that frees the form, or its skin,
    // frees this subclass with the box's.
    const TLifeFlag::TWatch Alive = LifeWatch();
    HandleSkinned(Message);
    if (Alive())
        RepaintOverChangedSystemBars();
}

void TskComboListWnd::HandleSkinned(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        FillMirroredClient(TWMEraseBkgnd{Message}.DC());
        PassOn(Message);
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        PassOn(Message);
        // A mirrored list scrolls its items a column short, leaving that column as it was,
        // and the system draws its own bar a pixel wider over the frame: both are painted anew.
        if (!PaintLocked && IsMirroredWindow(WndHandle))
            RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); return;
    case WM_NCPAINT: {
        if (PaintLocked || !PrepareFrame())
            return;
        const HWND Wnd = WndHandle;
        HDC DC = GetWindowDC(Wnd);
        const bool Kept = PaintListFrame(DC);
        ReleaseDC(Wnd, DC);
        if (!Kept)
            return;
        NoteBarsPainted();
        // A simple combo box's list may end above the box's bottom edge; what lies below
        // it shows the parent's picture.
        if (SimpleStyle)
            RefillStripBelow();
        return;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
        TMessage Hit{WM_NCHITTEST, 0, Message.LParam, 0};
        WMNCHitTest(Hit);
        Message.WParam = static_cast<WPARAM>(Hit.Result);
        if (Hit.Result == HTHSCROLL || Hit.Result == HTVSCROLL)
            WMNCLButtonDown(Message);
        return;
    }
    case WM_LBUTTONUP: {
        const TPoint Client = TWMMouse{Message}.Pos();
        POINT P{Client.X, Client.Y};
        ClientToScreen(WndHandle, &P);
        TMessage Hit{WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y), 0};
        WMNCHitTest(Hit);
        // A press on the bar ends with its release wherever the pointer went: slid off the
        // list, it is no click of the list's.
        const bool BarPressed = ScrollTracking.PressedPart != sbpNone && ScrollTracking.MouseWnd == WndHandle;
        if (BarPressed || (Hit.Result != HTNOWHERE && Hit.Result != HTCLIENT)) {
            WMLButtonUp(Message);
            if (SimpleStyle)
                ReleaseCapture();
        } else {
            PassOn(Message);
            ReleaseCapture();
        }
        return;
    }
    case 0x1AE: Shown = true; break;
    case 0x1AF:
        Shown = false;
        SkinData->BGChanged = true;
        break;
    case WM_PRINT:
    case WM_PRINTCLIENT:
        if (!Message.WParam || !IsWindowVisible(WndHandle))
            break;
        PrintList(Message);
        return;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    inherited::WndProc(Message);
    if (Msg == WM_WINDOWPOSCHANGED && !Detached)
        UpdateScrollInfo(true);
}
