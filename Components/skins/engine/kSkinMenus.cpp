#include "Components/skins/engine/kSkinMenus.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenuLine.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skSBUtils.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/core/LifeFlag.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"

TkMenuItemType CurrentItemType = smNormal;
bool PopupMenuOpen = false;
int IconLineWidth = 0;
TkMenuDropDownLink MenuDropDownLink;

namespace {
// The skin's handlers are these functors, so that they can be told from the application's.
struct TkSkinPopupDraw {
    TkSkinableMenus* Menus;
    void operator()(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State) const
    {
        Menus->DrawPopupItem(Sender, ACanvas, ARect, State);
    }
};

struct TkSkinPopupMeasure {
    TkSkinableMenus* Menus;
    void operator()(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) const
    {
        Menus->MeasurePopupItem(Sender, ACanvas, Width, Height);
    }
};

struct TkSkinTopLineDraw {
    TkSkinableMenus* Menus;
    void operator()(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State) const
    {
        Menus->DrawTopLineItem(Sender, ACanvas, ARect, State);
    }
};

struct TkSkinTopLineMeasure {
    TkSkinableMenus* Menus;
    void operator()(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) const
    {
        Menus->MeasureTopLineItem(Sender, ACanvas, Width, Height);
    }
};

using MenuBmpPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// A painter goes with its manager, which a caller's handler run by the painter may free; a
// painter without a manager is its maker's and never goes that way.
class TPainterWatch {
public:
    explicit TPainterWatch(const TkSkinManager* Manager)
        : FManagerAlive(Manager ? std::optional(Manager->LifeWatch()) : std::nullopt)
    {
    }
    bool Gone() const { return FManagerAlive && !(*FManagerAlive)(); }

private:
    std::optional<TLifeFlag::TWatch> FManagerAlive;
};

// The font Font describes, turned as it asks. A face without outlines (a raster one, such
// as the toolkit's default "MS Sans Serif") cannot turn and would be written across the
// line, cut at its edge: the system's message face, an outline one, stands in for it.
HFONT CreateTurnedFont(HDC DC, LOGFONTA Font)
{
    HFONT Turned = CreateFontIndirectA(&Font);
    HGDIOBJ Old = SelectObject(DC, Turned);
    TEXTMETRICA Metrics{};
    const bool Outline = GetTextMetricsA(DC, &Metrics) && (Metrics.tmPitchAndFamily & TMPF_VECTOR) != 0;
    SelectObject(DC, Old);
    NONCLIENTMETRICSA System{};
    System.cbSize = sizeof(System);
    if (Outline || !SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(System), &System, 0))
        return Turned;
    DeleteObject(Turned);
    lstrcpynA(Font.lfFaceName, System.lfMessageFont.lfFaceName, LF_FACESIZE);
    return CreateFontIndirectA(&Font);
}

// A disabled top-line item over the menu line it stands on: each channel becomes
// (item x 102 + line x 153 + 127) div 256.
void BlendTopLineWithBand(TBitmap* ItemBmp, TBitmap* Band, int X, int Y)
{
    TCanvas* Item = ItemBmp->Canvas();
    TCanvas* Line = Band->Canvas();
    const auto Mix = [](int A, int B) { return (A * 102 + B * 153 + 127) / 256; };
    for (int J = 0; J < ItemBmp->Height(); ++J) {
        if (Y + J < 0 || Y + J >= Band->Height())
            continue;
        for (int I = 0; I < ItemBmp->Width(); ++I) {
            if (X + I < 0 || X + I >= Band->Width())
                continue;
            const COLORREF A = static_cast<COLORREF>(Item->Pixels(I, J));
            const COLORREF B = static_cast<COLORREF>(Line->Pixels(X + I, Y + J));
            Item->SetPixels(I, J, static_cast<TColor>(RGB(Mix(GetRValue(A), GetRValue(B)),
                                                          Mix(GetGValue(A), GetGValue(B)),
                                                          Mix(GetBValue(A), GetBValue(B)))));
        }
    }
}

// The skin provider of the form whose main menu holds Item; nil when there is none. The
// MDI parent's line shows its children's menus too, so it draws their items; any other
// form draws its own line, even while an MDI parent is skinned. An error raised while the
// form answers goes to the application's handler at the form's window procedure, as every
// window procedure's does, rather than unseen: the answer is then nil and the item is not drawn.
TkSkinProvider* TopLineProvider(TMenuItem* Item)
{
    TMenu* Menu = Item->GetParentMenu();
    auto* Form = Menu ? dynamic_cast<TCustomForm*>(Menu->Owner()) : nullptr;
    if (!Form || !Form->HandleAllocated())
        return nullptr;
    if (MDIFormProvider && (Form == MDIFormProvider->Form() || Form->FormStyle() == fsMDIChild))
        return MDIFormProvider;
    return reinterpret_cast<TkSkinProvider*>(
        SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_GETPROVIDER), 0));
}

// The window border of a popup, as wide as its frame in the background.
constexpr int PopupFrame = 3;

std::vector<TkMenuBgInfo> MenuBgCache;

std::unique_ptr<TFont, TObjectDeleter> AssignedMenuFont;

// The menu font with the charset of the form that owns the menu.
void UseMenuFont(TCanvas* Canvas, TMenuItem* Item)
{
    if (AssignedMenuFont)
        Canvas->SetFont(AssignedMenuFont.get());
    else if (Screen)
        Canvas->SetFont(Screen->MenuFont());
    if (TCustomForm* Form = GetOwnerForm(Item))
        Canvas->Font()->SetCharset(Form->Font()->Charset());
}

// R as a context mirrored about Width shows it.
TRect MirroredIn(const TRect& R, int Width)
{
    return TRect{Width - R.Right, R.Top, Width - R.Left, R.Bottom};
}

// The width about which a context is mirrored: its window's client area (or the whole
// window for a window context), else the bitmap selected into it.
int MirrorWidthOf(HDC DC, HWND Wnd, bool WholeWindow)
{
    RECT R{};
    if (Wnd && (WholeWindow ? GetWindowRect(Wnd, &R) : GetClientRect(Wnd, &R)))
        return R.right - R.left;
    BITMAP Selected{};
    HGDIOBJ Bitmap = GetCurrentObject(DC, OBJ_BITMAP);
    return Bitmap && GetObjectA(Bitmap, sizeof Selected, &Selected) ? Selected.bmWidth : 0;
}

TMenuItem* FirstItemOf(const TMenuItem* Item)
{
    TMenuItem* Parent = Item ? Item->Parent() : nullptr;
    return Parent && Parent->Count() > 0 ? Parent->Items(0) : nullptr;
}

// The visible item after Item under its parent; nil for the last one.
TMenuItem* NextVisibleMenuItem(const TMenuItem* Item)
{
    TMenuItem* Parent = Item->Parent();
    if (!Parent)
        return nullptr;
    for (int I = Parent->IndexOf(Item) + 1; I < Parent->Count(); ++I)
        if (Parent->Items(I)->Visible())
            return Parent->Items(I);
    return nullptr;
}

bool IsSysMenu(TMenuItem* Item)
{
    TMenu* Menu = Item->GetParentMenu();
    return Menu && Menu->Name() == "SysMenu";
}

bool IsRightToLeftMenu(const TMenuItem* Item)
{
    TMenu* Menu = Item->GetParentMenu();
    return Menu && Menu->IsRightToLeft();
}

uint32_t ReadingFlag(const TMenuItem* Item)
{
    TMenu* Menu = Item->GetParentMenu();
    return Menu && Menu->UseRightToLeftReading() ? DT_RTLREADING : 0;
}

// The image that ImageIndex picks, when there is one to draw.
TCustomImageList* ItemImages(const TMenuItem* Item)
{
    return Item->ImageIndex() >= 0 ? Item->GetImageList() : nullptr;
}

// While the system hides keyboard cues the caption shows no accelerator underline. The
// marks are taken out here ("&&" stays one "&") rather than left to DT_HIDEPREFIX, which
// not every text renderer honours.
std::string CaptionForState(const std::string& Caption, TOwnerDrawState State, uint32_t& Flags)
{
    if (!State.Contains(odNoAccel))
        return Caption;
    Flags |= DT_NOPREFIX;
    return StripHotkey(Caption);
}

}  // namespace

std::string SystemMenuGlyph(intptr_t Command)
{
    switch (Command) {
    case SC_MINIMIZE:
        return "0";
    case SC_MAXIMIZE:
        return "1";
    case SC_CLOSE:
        return "r";
    case SC_RESTORE:
        return "2";
    default:
        return {};
    }
}

namespace {
// A plain divider: a frame one pixel wide, grey at the top and left, white at the bottom
// and right.
void PaintMenuDividerFrame(HDC DC, const TRect& R)
{
    HBRUSH Grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    HBRUSH White = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT Top{R.Left, R.Top, R.Right, R.Top + 1};
    const RECT Left{R.Left, R.Top, R.Left + 1, R.Bottom};
    const RECT Bottom{R.Left, R.Bottom - 1, R.Right, R.Bottom};
    const RECT Right{R.Right - 1, R.Top, R.Right, R.Bottom};
    FillRect(DC, &Bottom, White);
    FillRect(DC, &Right, White);
    FillRect(DC, &Top, Grey);
    FillRect(DC, &Left, Grey);
    DeleteObject(Grey);
}

LRESULT CALLBACK MenuWndHookProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR Id, DWORD_PTR)
{
    switch (Msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        // The items and the border strips they copy paint everything.
        return 1;
    case WM_DESTROY:
        ClearMenuBgCache();
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(Wnd, MenuWndHookProc, Id);
        break;
    default:
        break;
    }
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}  // namespace

TFont* SkinMenuFont()
{
    return AssignedMenuFont.get();
}

void SetSkinMenuFont(TFont* Value)
{
    if (!Value) {
        AssignedMenuFont.reset();
        return;
    }
    if (!AssignedMenuFont)
        AssignedMenuFont.reset(New<TFont>());
    AssignedMenuFont->Assign(Value);
}

TUnmirroredDC::TUnmirroredDC(HDC DC, HWND Wnd, bool WindowContext)
    : FLayout(DC), FWidth(MirrorWidthOf(DC, Wnd, WindowContext))
{
}

TRect TUnmirroredDC::Mirror(const TRect& R) const
{
    return Mirrored() ? MirroredIn(R, FWidth) : R;
}

void ReleaseMenuDropDownButton()
{
    TkMenuDropDownLink Link = std::move(MenuDropDownLink);
    MenuDropDownLink = {};
    if (Link.Release)
        Link.Release();
    if (Link.Button)
        Link.Button->Perform(CM_MOUSELEAVE, 0, 0);
}

TkMenuItemType MenuItemTypeOf(const std::string& Caption)
{
    if (Caption == "-")
        return smDivider;
    if (Caption.size() > 1 && Caption.front() == '-' && Caption.back() == '-')
        return smCaption;
    return smNormal;
}

std::string CaptionItemTitle(const std::string& Caption)
{
    const size_t Start = Caption.find_first_not_of('-');
    if (Start == std::string::npos)
        return {};
    return Caption.substr(Start, Caption.find('-', Start) - Start);
}

int FromItemsStart(bool RightToLeft, int Whole, int Inset, int Width)
{
    return RightToLeft ? Whole - Inset - Width : Inset;
}

bool IsRightToLeftPopup(const TkMenuBgInfo& Info)
{
    return Info.FirstItem && IsRightToLeftMenu(Info.FirstItem);
}

namespace {
// The part of Item's rectangle R beside the extra line Extra wide.
TRect BesideExtraLine(const TMenuItem* Item, const TRect& R, int Extra)
{
    const int Left = R.Left + FromItemsStart(IsRightToLeftMenu(Item), R.Width(), Extra, R.Width() - Extra);
    return Rect(Left, R.Top, Left + R.Width() - Extra, R.Bottom);
}
}  // namespace

TPoint PopupClientOrigin(HWND Wnd)
{
    return Wnd ? ClientPlaceInWindow(Wnd).TopLeft() : TPoint{PopupFrame, PopupFrame};
}

const std::vector<TkMenuBgInfo>& MenuBgCacheEntries()
{
    return MenuBgCache;
}

void ClearMenuBgCache()
{
    MenuBgCache.clear();
}

TkSkinableMenus::TkSkinableMenus(TkSkinManager* Manager) : FManager(Manager), FCaptionFont(New<TFont>()) {}

TkSkinableMenus::~TkSkinableMenus()
{
    FManager = nullptr;
}

void TkSkinableMenus::SetCaptionFont(TFont* Value)
{
    FCaptionFont->Assign(Value);
}

int TkSkinableMenus::SkinBorderWidth()
{
    if (FSkinBorderWidth >= 0)
        return FSkinBorderWidth;
    const int Index = FManager->FindMaskIndex("MAINMENU", "BORDERSMASK");
    if (Index < 0) {
        FSkinBorderWidth = 0;
        return FSkinBorderWidth;
    }
    const int Width = FManager->Images()[static_cast<size_t>(Index)].BorderWidth;
    FSkinBorderWidth = Width > 0 ? Width : 3;
    return FSkinBorderWidth;
}

void TkSkinableMenus::SetActive(bool Value)
{
    if (Value == FHooksActive)
        return;
    HookAllMenus(Value);
}

void TkSkinableMenus::SyncActive()
{
    SetActive(FManager && FManager->SkinData()->Active);
}

void TkSkinableMenus::HookAllMenus(bool Value)
{
    FHooksActive = Value;
    if (!Application || (FManager && HasState(FManager, csDesigning)))
        return;
    const bool Install = Value && FManager && FManager->SkinnedPopups();
    // A menu's new drawing fires its OnChange, whose handler may free any component, the
    // menu's form with it, or the manager with this painter: the walk goes over each owner's
    // components as they were when it came to them, passes those that went since, and ends
    // with the painter.
    const TPainterWatch Painter(FManager);
    std::function<void(TComponent*)> Visit = [&](TComponent* Owner) {
        std::vector<std::pair<TComponent*, TLifeFlag::TWatch>> Owned;
        for (int I = 0; I < Owner->ComponentCount(); ++I)
            Owned.emplace_back(Owner->Components(I), Owner->Components(I)->LifeWatch());
        for (const auto& [C, Alive] : Owned) {
            if (Painter.Gone())
                return;
            if (!Alive())
                continue;
            if (auto* Popup = dynamic_cast<TPopupMenu*>(C)) {
                InitMenu(Popup, Install);
            } else if (auto* Main = dynamic_cast<TMainMenu*>(C)) {
                InitMainMenu(Main, Value);
                for (int Top = 0; Alive() && !Painter.Gone() && Top < Main->Items()->Count(); ++Top)
                    InitItems(Main->Items()->Items(Top), Install);
            } else if (auto* Item = dynamic_cast<TMenuItem*>(C);
                       Item && !dynamic_cast<TMainMenu*>(Item->GetParentMenu())) {
                InitItems(Item, Install);
            }
            if (Alive())
                Visit(C);
        }
    };
    Visit(Application);
}

void TkSkinableMenus::SetHandlers(TMenuItem* Item, bool Value)
{
    if (Value) {
        if (!Item->OnAdvancedDrawItem)
            Item->OnAdvancedDrawItem = TkSkinPopupDraw{this};
        if (!Item->OnMeasureItem)
            Item->OnMeasureItem = TkSkinPopupMeasure{this};
        return;
    }
    if (Item->OnAdvancedDrawItem.target<TkSkinPopupDraw>())
        Item->OnAdvancedDrawItem = nullptr;
    if (Item->OnMeasureItem.target<TkSkinPopupMeasure>())
        Item->OnMeasureItem = nullptr;
}

void TkSkinableMenus::InitMenu(TMenu* Menu, bool Value)
{
    // A new drawing fires the menu's OnChange, which may free the menu with its form, or the
    // manager with this painter.
    const TLifeFlag::TWatch Alive = Menu->LifeWatch();
    const TPainterWatch Painter(FManager);
    Menu->SetOwnerDraw(Value);
    if (!Alive() || Painter.Gone())
        return;
    // The system's unfolding would show the popup before its skinned region is set.
    if (auto* Popup = dynamic_cast<TPopupMenu*>(Menu)) {
        TMenuAnimation Animation = Popup->MenuAnimation();
        if (Value)
            Animation.Include(maNone);
        else
            Animation.Exclude(maNone);
        Popup->SetMenuAnimation(Animation);
    }
    InitItems(Menu->Items(), Value);
}

void TkSkinableMenus::InitItems(TMenuItem* Item, bool Value)
{
    for (int I = 0; I < Item->Count(); ++I) {
        TMenuItem* Sub = Item->Items(I);
        if (!Value || !IsTopLineItem(Sub))
            SetHandlers(Sub, Value);
        InitItems(Sub, Value);
    }
}

void TkSkinableMenus::SetTopLineHandlers(TMenuItem* Item, bool Value)
{
    if (Value) {
        Item->OnAdvancedDrawItem = TkSkinTopLineDraw{this};
        Item->OnMeasureItem = TkSkinTopLineMeasure{this};
        return;
    }
    if (Item->OnAdvancedDrawItem.target<TkSkinTopLineDraw>())
        Item->OnAdvancedDrawItem = nullptr;
    if (Item->OnMeasureItem.target<TkSkinTopLineMeasure>())
        Item->OnMeasureItem = nullptr;
}

void TkSkinableMenus::InitMainMenu(TMainMenu* Menu, bool Value)
{
    TMenuItem* Items = Menu->Items();
    for (int I = 0; Items && I < Items->Count(); ++I) {
        if (Value) {
            if (!FManager || !FManager->SkinData()->Active)
                continue;
            // Without skinned popups the menu keeps the system's look altogether.
            if (!FManager->SkinnedPopups())
                return;
        }
        SetTopLineHandlers(Items->Items(I), Value);
    }
    if (!Menu->ComponentState().Contains(csDestroying))
        Menu->SetOwnerDraw(Value);
}

void TkSkinableMenus::HookItem(TMenuItem* Item, bool Value)
{
    if (TMenu* Menu = Item->GetParentMenu()) {
        // A new drawing fires the menu's OnChange, which may free the item with its form, or
        // the manager with this painter.
        const TLifeFlag::TWatch Alive = Item->LifeWatch();
        const TPainterWatch Painter(FManager);
        Menu->SetOwnerDraw(Value);
        if (!Alive() || Painter.Gone())
            return;
    }
    if (!Value) {
        SetHandlers(Item, false);
        SetTopLineHandlers(Item, false);
        return;
    }
    if (IsTopLineItem(Item))
        SetTopLineHandlers(Item, true);
    else if (FManager && FManager->SkinnedPopups())
        SetHandlers(Item, true);
}

bool TkSkinableMenus::IsCaptionItem(const TMenuItem* Item)
{
    return MenuItemTypeOf(Item->Caption()) == smCaption;
}

bool TkSkinableMenus::IsTopLineItem(const TMenuItem* Item)
{
    TMenu* Menu = Item->GetParentMenu();
    return dynamic_cast<TMainMenu*>(Menu) && Item->Parent() == Menu->Items();
}

TSize TkSkinableMenus::GetMenuGlyphSize(const TMenuItem* Item, bool OwnOnly)
{
    if (Item->HasBitmap()) {
        // The bitmap is there already: asking for it makes nothing.
        TBitmap* Own = const_cast<TMenuItem*>(Item)->Bitmap();
        return {Own->Width(), Own->Height()};
    }
    if (OwnOnly)
        return {0, 0};
    if (Item->Parent() && Item->Parent()->SubMenuImages())
        return {Item->Parent()->SubMenuImages()->Width(), Item->Parent()->SubMenuImages()->Height()};
    TMenu* Menu = Item->GetParentMenu();
    if (Menu && Menu->Images())
        return {Menu->Images()->Width(), Menu->Images()->Height()};
    return {16, 16};
}

bool TkSkinableMenus::ItemInLaterColumn(const TMenuItem* Item)
{
    TMenuItem* Parent = Item->Parent();
    for (int I = 0; Parent && I < Parent->Count(); ++I) {
        TMenuItem* Sub = Parent->Items(I);
        // A hidden item is not in the system's menu, so its break opens no column.
        if (Sub->Visible() && Sub->Break() != mbNone)
            return true;
        if (Sub == Item)
            return false;
    }
    return false;
}

bool TkSkinableMenus::IsFirstVisibleItem(const TMenuItem* Item)
{
    TMenuItem* Parent = Item->Parent();
    if (!Parent)
        return false;
    for (int I = 0; I < Parent->Count(); ++I)
        if (Parent->Items(I)->Visible())
            return Parent->Items(I) == Item;
    return false;
}

bool TkSkinableMenus::IsLastVisibleItem(const TMenuItem* Item)
{
    TMenuItem* Parent = Item->Parent();
    if (!Parent)
        return false;
    for (int I = Parent->Count() - 1; I >= 0; --I)
        if (Parent->Items(I)->Visible())
            return Parent->Items(I) == Item;
    return false;
}

int TkSkinableMenus::ItemHeightOfLetter(TkMenuItemType Type, int LetterHeight, int GlyphHeight) const
{
    if (Type == smDivider)
        return 2;
    // Halves round to even, as the default rounding mode does.
    const int R = static_cast<int>(std::lrint(LetterHeight * 1.25));
    if (Type == smCaption)
        return R + 2 * Margin;
    return std::max(R, GlyphHeight) + 2 * Margin;
}

int TkSkinableMenus::MenuItemHeight(TCanvas* Canvas, const TMenuItem* Item)
{
    const TkMenuItemType Type = MenuItemTypeOf(Item->Caption());
    if (Type == smDivider)
        return 2;
    return ItemHeightOfLetter(Type, Canvas->TextHeight("W"), static_cast<int>(GetMenuGlyphSize(Item, false).cy));
}

int TkSkinableMenus::PopupHeight(TCanvas* Canvas, const TMenuItem* Item)
{
    TMenuItem* Parent = Item->Parent();
    int Tallest = 0;
    int Column = 0;
    for (int I = 0; Parent && I < Parent->Count(); ++I) {
        TMenuItem* Sub = Parent->Items(I);
        if (!Sub->Visible())
            continue;
        if (Sub->Break() != mbNone) {
            Tallest = std::max(Tallest, Column);
            Column = 0;
        }
        Column += MenuItemHeight(Canvas, Sub);
    }
    return std::max(Tallest, Column);
}

int TkSkinableMenus::PopupWidth(TCanvas* Canvas, const TMenuItem* Item)
{
    TMenuItem* Parent = Item->Parent();
    int Sum = 0;
    int Running = 0;
    // Measuring asks the extra line's event, which may free the menu, or the manager with
    // this painter.
    const std::optional<TLifeFlag::TWatch> ParentAlive = Parent ? std::optional(Parent->LifeWatch()) : std::nullopt;
    const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
    for (int I = 0; Parent && (*ParentAlive)() && PainterAlive() && I < Parent->Count(); ++I) {
        TMenuItem* Sub = Parent->Items(I);
        if (!Sub->Visible())
            continue;
        if (Sub->Break() != mbNone) {
            Sum += Running + 4;
            Running = 0;
        }
        int W = 0;
        int H = 0;
        MeasurePopupItem(Sub, Canvas, W, H);
        Running = std::max(Running, W + 12);
    }
    return Sum + Running;
}

int TkSkinableMenus::ExtraWidth(const TkMenuBgInfo& Info) const
{
    return FManager && FManager->MenuSupport().UseExtraLine && Info.ExtraLineVisible
               ? FManager->MenuSupport().ExtraLineWidth
               : 0;
}

int TkSkinableMenus::ExtraRoom(const TkMenuBgInfo& Info)
{
    const int Width = ExtraWidth(Info);
    return Width > 0 ? Width + std::max(SkinBorderWidth() - PopupFrame, 0) : 0;
}

void TkSkinableMenus::MeasurePopupItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)
{
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item || Item->ComponentState().Contains(csDestroying))
        return;
    PopupMenuOpen = true;
    TkMenuBgInfo Info;
    GetPopupBackground(Item, 0, Info, nullptr, 0);
    // The extra line's event is the caller's code: it may free the item, with its menu, or
    // the manager, with this painter.
    const TLifeFlag::TWatch ItemAlive = Item->LifeWatch();
    const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
    Info.ExtraLineVisible = Info.FirstItem ? Info.ExtraLineVisible : FetchExtraLineData(FirstItemOf(Item));
    if (!ItemAlive() || !PainterAlive())
        return;
    CurrentItemType = MenuItemTypeOf(Item->Caption());
    UseMenuFont(ACanvas, Item);
    if (Item->Default())
        ACanvas->Font()->SetStyle(ACanvas->Font()->Style() + TFontStyles{fsBold});
    std::string Text;
    if (CurrentItemType == smCaption)
        Text = "-" + Item->Caption() + "-";
    else if (CurrentItemType == smNormal)
        Text = Item->Caption() + ShortCutToText(Item->ShortCut());
    TRect R = Rect(0, 0, 1, 0);
    ACanvas->DrawText(Text, R, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP);
    // The extra line runs along the first column only.
    Width = 2 * static_cast<int>(GetMenuGlyphSize(Item, false).cx) + R.Width() + 3 * Margin + Spacing +
            (ItemInLaterColumn(Item) ? 0 : ExtraRoom(Info));
    Height = MenuItemHeight(ACanvas, Item);
}

void TkSkinableMenus::GetPopupBackground(TMenuItem* Item, int Width, TkMenuBgInfo& Info, HWND Wnd, int Height)
{
    Info = TkMenuBgInfo{};
    auto Find = [&](auto Match) {
        for (const TkMenuBgInfo& Entry : MenuBgCache)
            if (Match(Entry)) {
                Info = Entry;
                return true;
            }
        return false;
    };
    if (!Item) {
        if (Wnd)
            Find([Wnd](const TkMenuBgInfo& Entry) { return Entry.Wnd == Wnd; });
        return;
    }
    TMenuItem* First = FirstItemOf(Item);
    if (!First)
        return;
    auto IsFirst = [First](const TkMenuBgInfo& Entry) { return Entry.FirstItem == First; };
    if (Find(IsFirst) || Width == 0)
        return;
    BuildPopupBackground(First, Width, Wnd, Height);
    Find(IsFirst);
}

void TkSkinableMenus::BuildPopupBackground(TMenuItem* FirstItem, int Width, HWND Wnd, int Height)
{
    TkMenuBgInfo Info;
    Info.FirstItem = FirstItem;
    Info.Wnd = Wnd;
    // The extra line's event may free the item, with its menu, or the manager, with this
    // painter: nothing is made then.
    const TLifeFlag::TWatch FirstAlive = FirstItem->LifeWatch();
    const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
    Info.ExtraLineVisible = FetchExtraLineData(FirstItem);
    if (!FirstAlive() || !PainterAlive())
        return;
    Info.Bmp.reset(CreateBmp24(Width, Height), TObjectDeleter{});
    TBitmap* Bmp = Info.Bmp.get();
    IconLineWidth = Margin + static_cast<int>(GetMenuGlyphSize(FirstItem, false).cx) + Spacing;
    const int SkinIndex = FManager->GetSkinIndex("MAINMENU");
    if (SkinIndex >= 0) {
        const int Border = SkinBorderWidth();
        PaintSectionBg(SkinIndex, "MAINMENU", EmptyCacheInfo, 0, Rect(0, 0, Width, Height), TPoint{0, 0}, Bmp,
                       FManager, -1, -1, TransparentColor);
        const std::string& IcoLine = FManager->MenuSupport().IcoLineSkin;
        const int IcoIndex = FManager->GetSkinIndex(IcoLine);
        if (IcoIndex >= 0 && Height > 2 * Border && IconLineWidth > 0) {
            MenuBmpPtr Line(CreateBmp24(IconLineWidth, Height - 2 * Border));
            PaintSkinItem(IcoIndex, IcoLine, EmptyCacheInfo, true, 0, Rect(0, 0, Line->Width(), Line->Height()),
                          TPoint{0, 0}, Line.get(), FManager, -1, -1);
            // Behind the glyph column, at the start of the items.
            const int Left = FromItemsStart(IsRightToLeftPopup(Info), Width, Border + ExtraWidth(Info), IconLineWidth);
            BitBlt(Bmp->Canvas()->Handle(), Left, Border, Line->Width(), Line->Height(), Line->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
        }
        const int MaskIndex = FManager->GetMaskIndex(SkinIndex, "MAINMENU", "BORDERSMASK");
        if (MaskIndex >= 0)
            PaintSkinMask(Bmp, Rect(0, 0, Width, Height), false, EmptyCacheInfo,
                          FManager->Images()[static_cast<size_t>(MaskIndex)], 0, false);
        if (ExtraWidth(Info) > 0)
            PaintExtraLine(Bmp, FromItemsStart(IsRightToLeftPopup(Info), Width, Border, ExtraWidth(Info)), Height,
                           Border);
        BorderRects.clear();
        if (MaskIndex >= 0) {
            const TkMaskData& Mask = FManager->Images()[static_cast<size_t>(MaskIndex)];
            AddMaskRegionParts(BorderRects, Width, Mask, 0, false);
            AddMaskRegionParts(BorderRects, Width, Mask, Height - Mask.WB, true);
        }
        // A background of a painter that went while its region was set is kept by nobody.
        if (Wnd && !SetPopupRegion(Wnd, Bmp))
            return;
    }
    MenuBgCache.push_back(std::move(Info));
}

bool TkSkinableMenus::FetchExtraLineData(TMenuItem* FirstItem)
{
    if (!FirstItem || FirstItem->Name() == "SkinSelectItem" ||
        (FManager && FManager->ComponentState().Contains(csDesigning)))
        return false;
    FLineSection = "EXTRALINE";
    FLineGlyph.reset();
    FLineCaption = ExtraLineCaption;
    bool Visible = true;
    if (FManager && FManager->MenuSupport().OnGetMenuExtraLineData && !FInExtraLineEvent) {
        // The event may free the manager, and this painter with it: nothing is touched then.
        const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
        const TRestoreWhileAlive<bool> Asking(FInExtraLineEvent, true, PainterAlive);
        FManager->MenuSupport().OnGetMenuExtraLineData(FirstItem, FLineSection, FLineCaption, FLineGlyph, Visible);
        if (!PainterAlive())
            return false;
    }
    std::erase(FLineCaption, '&');
    if (!Visible)
        FLineGlyph.reset();
    return Visible;
}

// The extra line's section, its glyph near the bottom and its caption running upwards
// above the glyph, at Left inside the border. The glyph goes with the popup.
void TkSkinableMenus::PaintExtraLine(TBitmap* Bmp, int Left, int Height, int Border)
{
    const int Index = FManager->GetSkinIndex(FLineSection);
    if (Index < 0 || Height <= 2 * Border)
        return;
    MenuBmpPtr Extra(CreateBmp24(FManager->MenuSupport().ExtraLineWidth, Height - 2 * Border));
    PaintSkinItem(Index, FLineSection, EmptyCacheInfo, true, 0, Rect(0, 0, Extra->Width(), Extra->Height()),
                  TPoint{0, 0}, Extra.get(), FManager, -1, -1);
    // Without a glyph at its bottom the text starts 12 pixels above the line's end.
    int TextOffset = 12;
    if (FLineGlyph && !FLineGlyph->Empty()) {
        Extra->Canvas()->Draw((Extra->Width() - FLineGlyph->Width()) / 2,
                              Extra->Height() - 12 - FLineGlyph->Height(), FLineGlyph.get());
        TextOffset = FLineGlyph->Height() + 20;
    }
    WriteExtraLineCaption(Extra.get(), FManager->Sections()[static_cast<size_t>(Index)].FontColor[0], TextOffset);
    BitBlt(Bmp->Canvas()->Handle(), Left, Border, Extra->Width(), Extra->Height(), Extra->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    FLineGlyph.reset();
}

void TkSkinableMenus::WriteExtraLineCaption(TBitmap* Line, TColor Color, int TextOffset)
{
    const std::string& Caption = FLineCaption;
    if (Caption.empty())
        return;
    TFont* Source = FManager->MenuSupport().ExtraLineFont.get();
    LOGFONTA Font{};
    lstrcpynA(Font.lfFaceName, Source->Name().c_str(), LF_FACESIZE);
    Font.lfHeight = Source->Size();
    Font.lfItalic = Source->Style().Contains(fsItalic);
    Font.lfUnderline = Source->Style().Contains(fsUnderline);
    Font.lfStrikeOut = Source->Style().Contains(fsStrikeOut);
    Font.lfWeight = FW_NORMAL;
    // Selected in place of the line's canvas font, so its own charset is the one that counts.
    Font.lfCharSet = Source->Charset();
    // Turned to run upwards along the line.
    Font.lfEscapement = -2700;
    Font.lfOrientation = -2700;
    HDC DC = Line->Canvas()->Handle();
    HFONT Rotated = CreateTurnedFont(DC, Font);
    HGDIOBJ Old = SelectObject(DC, Rotated);
    SIZE Extent{};
    GetTextExtentPoint32A(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Extent);
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, ColorToRGB(Color));
    TextOutA(DC, (Line->Width() - Extent.cy) / 2, Line->Height() - TextOffset, Caption.c_str(),
             static_cast<int>(Caption.size()));
    SelectObject(DC, Old);
    DeleteObject(Rotated);
}

bool TkSkinableMenus::SetPopupRegion(HWND Wnd, TBitmap* Bmp)
{
    if (SettingRegion)
        return true;
    // The hook joins the window's subclass chain rather than keeping the old procedure in the
    // window's user data: that slot is anyone's to use, and a chain entry comes off in any order
    // without putting back a procedure another hook has since replaced. A window that runs the
    // hook already keeps its single entry in the chain.
    SetWindowSubclass(Wnd, MenuWndHookProc, 1, 0);
    if (Bmp && SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(SMC_SETUPDATING), 0) == 0) {
        SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(SMC_MENUBORDER), 0);
        SettingRegion = true;
        // The system mirrors the region of a mirrored window: it is given mirrored, so
        // that it cuts the corners where the background has them.
        RECT Window{};
        GetWindowRect(Wnd, &Window);
        const bool Mirrored = IsMirroredWindow(Wnd);
        const auto Placed = [&](const TRect& R) { return Mirrored ? MirroredIn(R, Window.right - Window.left) : R; };
        const TRect Whole = Placed(Rect(0, 0, Bmp->Width(), Bmp->Height()));
        HRGN Region = CreateRectRgn(Whole.Left, Whole.Top, Whole.Right, Whole.Bottom);
        std::vector<TRect> Cut = BorderRects;
        if (Cut.empty())
            Cut.push_back(Rect(0, 0, 1, 1));
        for (const TRect& Corner : Cut) {
            const TRect R = Placed(Corner);
            HRGN Part = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
            CombineRgn(Region, Region, Part, RGN_DIFF);
            DeleteObject(Part);
        }
        // The window owns the region from here on.
        SetWindowRgn(Wnd, Region, TRUE);
        // A message the program takes here may free the manager, and this painter with it.
        const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
        if (Application)
            Application->ProcessMessages();
        if (!PainterAlive())
            return false;
    }
    SettingRegion = false;
    return true;
}

bool TkSkinableMenus::PaintPopupBackground(HWND MenuWnd)
{
    TkMenuBgInfo Info;
    GetPopupBackground(nullptr, 0, Info, MenuWnd, 0);
    if (!Info.Bmp)
        return false;
    return SetPopupRegion(MenuWnd, Info.Bmp.get());
}

void TkSkinableMenus::DrawPopupItem(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)
{
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item || !FManager || !FManager->SkinData()->Active)
        return;
    // A right-to-left popup may open mirrored; the painter places its items itself, as it
    // does in a drop-down menu that is not mirrored, so the context is unmirrored for it.
    HDC DC = ACanvas->Handle();
    const TUnmirroredDC Target(DC, WindowFromDC(DC), false);
    PaintPopupItem(Item, ACanvas, Target.Mirror(ARect), State);
}

void TkSkinableMenus::PaintPopupItem(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)
{
    // The item's face and check mark light up when it is selected, its texts also when
    // the system shows it hot-lit.
    const bool Hot = Item->Enabled() && State.Contains(odSelected);
    const bool HotText = Item->Enabled() && (State.Contains(odSelected) || State.Contains(odHotLight));
    // Letting the drop-down button go tells it that the pointer left, and sizing and making
    // the popup's background ask the extra line's event: the caller's code, which may free
    // the item with its menu, or the manager with this painter; so may the program's
    // messages taken while the popup's region is set.
    const TLifeFlag::TWatch ItemAlive = Item->LifeWatch();
    const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
    const auto Alive = [&] { return ItemAlive() && PainterAlive(); };
    // The system measures a popup's items only once; a popup shown again is only drawn.
    PopupMenuOpen = true;
    ReleaseMenuDropDownButton();
    if (!Alive())
        return;
    HWND Wnd = WindowFromDC(ACanvas->Handle());
    const RECT WndRect = PopupWindowRect(Wnd, ACanvas, Item);
    if (!Alive())
        return;
    TkMenuBgInfo Info;
    GetPopupBackground(Item, WndRect.right - WndRect.left, Info, Wnd, WndRect.bottom - WndRect.top);
    if (!Alive())
        return;
    TBitmap* B = Info.Bmp.get();
    if (!B)
        return;
    // The extra line runs along the first column only.
    const int Extra = ItemInLaterColumn(Item) ? 0 : ExtraRoom(Info);
    // A print hands over a context of no window: the popup's own window tells where its
    // items lie in the background.
    const TPoint Origin = PopupClientOrigin(Wnd ? Wnd : Info.Wnd);
    ShowPopupBorder(Item, Wnd, B, ARect, Origin, Extra);
    CurrentItemType = MenuItemTypeOf(Item->Caption());
    if (CurrentItemType == smDivider) {
        PaintDivider(Item, ACanvas, ARect, B, Origin, Extra);
        return;
    }
    if (CurrentItemType == smCaption) {
        PaintCaptionItem(Item, ACanvas, ARect, B, Origin, Extra);
        return;
    }
    PaintColumnBackground(Item, ACanvas, ARect, B, Origin);

    HDC BDC = B->Canvas()->Handle();
    // The item's own picture, beside the extra line.
    const int ItemLeft = BesideExtraLine(Item, ARect, Extra).Left;
    MenuBmpPtr I(CreateBmp24(std::max(ARect.Width() - Extra, 1), std::max(ARect.Height(), 1)));
    BitBlt(I->Canvas()->Handle(), 0, 0, I->Width(), I->Height(), BDC, ItemLeft + Origin.X, ARect.Top + Origin.Y,
           SRCCOPY);
    const int ItemSection = FManager->GetSkinIndex("MENUITEM");
    if (ItemSection >= 0)
        PaintSkinItem(ItemSection, "MENUITEM", MakeCacheInfo(B, Origin.X, Origin.Y), true, Hot ? 1 : 0,
                      Rect(0, 0, I->Width(), I->Height()), TPoint{ItemLeft, ARect.Top}, I.get(), FManager, -1, -1);
    PaintItemCheck(Item, State, I.get(), Hot);
    PaintItemGlyph(Item, State, I.get(), HotText);
    PaintItemTexts(Item, State, I.get(), ItemSection, HotText);
    // The drawing event is the caller's code as well: it may free the item.
    if (OnDrawItem)
        OnDrawItem(Item, I->Canvas(), Rect(0, 0, I->Width(), I->Height()), State, CurrentItemType);
    if (!ItemAlive())
        return;
    if (!Item->Enabled()) {
        // The background at the item's place.
        const int X = ItemLeft + Origin.X;
        const int Y = ARect.Top + Origin.Y;
        BlendTransRect(I.get(), 0, 0, B, Rect(X, Y, X + I->Width() - 1, Y + I->Height() - 1), 0.4, TransparentColor);
    }
    BitBlt(ACanvas->Handle(), ItemLeft, ARect.Top, I->Width(), I->Height(), I->Canvas()->Handle(), 0, 0, SRCCOPY);
    // Every system the program runs on is NT 6 or later, where the line is copied.
    if (Extra > 0 && FirstItemOf(Item) == Item) {
        // What lies before the items in the client area: the line, and the frame where the
        // client area starts at the window's corner; the items start past both.
        const int Before = std::max(Extra + PopupFrame - Origin.X, 0);
        const int LineLeft = FromItemsStart(IsRightToLeftMenu(Item), B->Width(), Origin.X, Before);
        BitBlt(ACanvas->Handle(), LineLeft - Origin.X, 0, Before, B->Height(), BDC, LineLeft, Origin.Y, SRCCOPY);
    }
}

// The popup's window in screen coordinates; a popup whose window the DC does not tell is
// sized from its items.
RECT TkSkinableMenus::PopupWindowRect(HWND Wnd, TCanvas* ACanvas, TMenuItem* Item)
{
    RECT WndRect{};
    if (Wnd) {
        GetWindowRect(Wnd, &WndRect);
        return WndRect;
    }
    // Measuring asks the extra line's event, which may free the item, or this painter.
    const TLifeFlag::TWatch ItemAlive = Item->LifeWatch();
    const TLifeFlag::TWatch PainterAlive = FManager->LifeWatch();
    const int Width = PopupWidth(ACanvas, Item);
    if (ItemAlive() && PainterAlive())
        WndRect = RECT{0, 0, Width + 2 * BorderWidth, PopupHeight(ACanvas, Item) + 2 * BorderWidth};
    return WndRect;
}

// The popup's border beside the item, from the background B, straight into its window.
// Without the window the application is asked to find it (SM_MENUPOPUPITEM), once.
// The first item, drawn whenever the system paints the popup, also puts the frame's side
// strips and the extra line whole over the window's height, over the frame the system
// draws beside the items and below a column shorter than the popup.
void TkSkinableMenus::ShowPopupBorder(TMenuItem* Item, HWND Wnd, TBitmap* B, const TRect& ARect, TPoint Origin,
                                      int Extra)
{
    if (!Wnd) {
        MSG Queued;
        if (Application && Application->Handle() &&
            !PeekMessageA(&Queued, Application->Handle(), SM_MENUPOPUPITEM, SM_MENUPOPUPWND, PM_NOREMOVE))
            PostMessageA(Application->Handle(), SM_MENUPOPUPITEM, 0, reinterpret_cast<LPARAM>(Item));
        return;
    }
    HDC BDC = B->Canvas()->Handle();
    HDC WndDC = GetWindowDC(Wnd);
    {
        // The background is laid out as the screen shows it.
        const TUnmirroredDC Frame(WndDC, Wnd, true);
        // The strip at the items' start holds the extra line too.
        const bool RightToLeft = IsRightToLeftMenu(Item);
        const auto Strips = [&](int Top, int Height, int StartWidth) {
            const int Start = FromItemsStart(RightToLeft, B->Width(), 0, StartWidth);
            const int End = FromItemsStart(RightToLeft, B->Width(), B->Width() - BorderWidth, BorderWidth);
            BitBlt(WndDC, Start, Top, StartWidth, Height, BDC, Start, Top, SRCCOPY);
            BitBlt(WndDC, End, Top, BorderWidth, Height, BDC, End, Top, SRCCOPY);
        };
        if (IsFirstVisibleItem(Item)) {
            BitBlt(WndDC, 0, 0, B->Width(), BorderWidth, BDC, 0, 0, SRCCOPY);
            Strips(0, B->Height(), Extra + BorderWidth);
        }
        if (IsLastVisibleItem(Item))
            BitBlt(WndDC, 0, B->Height() - BorderWidth, B->Width(), BorderWidth, BDC, 0, B->Height() - BorderWidth,
                   SRCCOPY);
        Strips(ARect.Top + Origin.Y, ARect.Height(), Extra + std::max(BorderWidth, SkinBorderWidth()));
    }
    ReleaseDC(Wnd, WndDC);
}

// A checked item without a glyph of its own shows the skin's check or radio mark in the
// glyph column: at the item's start, its right end in right-to-left menus.
void TkSkinableMenus::PaintItemCheck(TMenuItem* Item, TOwnerDrawState State, TBitmap* ItemBmp, bool Hot)
{
    if (!State.Contains(odChecked) || Item->HasBitmap() || ItemImages(Item))
        return;
    int Check = FManager->FindMaskIndex("GLOBALINFO", Item->RadioItem() ? "RADIOCHECKED" : "CHECK");
    if (Check < 0)
        Check = FManager->FindMaskIndex("GLOBALINFO", "BOXCHECKED");
    if (Check < 0)
        return;
    const TkMaskData& Mask = FManager->Images()[static_cast<size_t>(Check)];
    const int Left = IsRightToLeftMenu(Item) ? ItemBmp->Width() - Margin - MaskCellWidth(Mask) : Margin;
    PaintGlyphMask(ItemBmp, TPoint{Left, (ItemBmp->Height() - MaskCellHeight(Mask)) / 2}, Hot ? 1 : 0, 1, Mask,
                   MakeCacheInfo(ItemBmp, 0, 0));
}

// The caption after the glyph column and the shortcut at the far end of the item's bitmap,
// in the item section's font colours. A caption that begins with a backspace is set to
// the right. Accelerator marks stay hidden while the system hides keyboard cues.
void TkSkinableMenus::PaintItemTexts(TMenuItem* Item, TOwnerDrawState State, TBitmap* ItemBmp, int ItemSection,
                                     bool Hot)
{
    TCanvas* C = ItemBmp->Canvas();
    UseMenuFont(C, Item);
    if (State.Contains(odDefault))
        C->Font()->SetStyle(TFontStyles{fsBold});
    const bool RightToLeft = IsRightToLeftMenu(Item);
    const int GlyphColumn = static_cast<int>(GetMenuGlyphSize(Item, false).cx) + 2 * Margin + Spacing;
    // The item's bitmap leaves out the extra line already: the caption and the shortcut are
    // placed within it, or one set from its far side would fall beyond the bitmap.
    const TRect Whole = Rect(0, 0, ItemBmp->Width(), ItemBmp->Height());
    TRect Caption = Whole;
    if (RightToLeft)
        Caption.Right -= GlyphColumn;
    else
        Caption.Left += GlyphColumn;
    std::string Text = Item->Caption();
    uint32_t Flags = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP;
    if (!Text.empty() && Text.front() == '\b') {
        Text = Text.substr(1) + "      ";
        Flags |= DT_RIGHT;
    } else {
        Flags |= DrawTextAlignment(Alignment, false);
    }
    if (RightToLeft)
        Flags |= DT_RIGHT;
    Flags |= ReadingFlag(Item);
    Text = CaptionForState(Text, State, Flags);
    WriteSectionText(C, Text, Item->Enabled(), Caption, Flags, ItemSection, Hot ? 1 : 0, FManager);
    const std::string Keys = ShortCutToText(Item->ShortCut());
    if (Keys.empty())
        return;
    TRect R = Whole;
    R.Left = RightToLeft ? 6 : R.Right - C->TextWidth(Keys) - 8;
    R.Right -= 8;
    WriteSectionText(C, Keys, Item->Enabled(), R, DT_VCENTER | DT_SINGLELINE, ItemSection, Hot ? 1 : 0, FManager);
}

void TkSkinableMenus::MeasureTopLineItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)
{
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item)
        return;
    UseMenuFont(ACanvas, Item);
    Height = GetSystemMetrics(SM_CYMENU) - 1;
    Width = ACanvas->TextWidth(StripHotkey(Item->Caption()));
    // Room for the glyph the item is drawn with: its own bitmap, else its image.
    if (Item->HasBitmap() || ItemImages(Item))
        Width += static_cast<int>(GetMenuGlyphSize(Item, false).cx) + 6;
}

void TkSkinableMenus::DrawTopLineItem(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)
{
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item || !FManager || ARect.Width() <= 0 || ARect.Height() <= 0)
        return;
    TkSkinProvider* Provider = TopLineProvider(Item);
    if (!Provider || !Provider->MenuLine())
        return;
    CurrentItemType = smTopLine;
    const bool Selected = State.Contains(odSelected) || State.Contains(odHotLight);
    const bool Hot = Item->Enabled() && Selected;
    // The bare menu line behind the item: its band starts below the caption.
    TBitmap* Band = Provider->MenuLine()->Image();
    const int BandX = ARect.Left;
    const int BandY = ARect.Top - (Provider->TitleBarHeight() + Provider->FrameThicknessY());
    MenuBmpPtr I(CreateBmp24(ARect.Width(), ARect.Height()));
    BitBlt(I->Canvas()->Handle(), 0, 0, I->Width(), I->Height(), Band->Canvas()->Handle(), BandX, BandY, SRCCOPY);
    const int ItemSection = FManager->GetSkinIndex("MENUITEM");
    if (ItemSection >= 0)
        PaintSkinItem(ItemSection, "MENUITEM", MakeCacheInfo(Band, 0, -(ARect.Top - BandY)), true, Selected ? 1 : 0,
                      Rect(0, 0, I->Width(), I->Height()), TPoint{ARect.Left, ARect.Top}, I.get(), FManager, -1, -1);
    const int GlyphWidth = PaintTopLineGlyph(Item, I.get());
    TCanvas* C = I->Canvas();
    UseMenuFont(C, Item);
    C->Font()->SetStyle(State.Contains(odDefault) ? TFontStyles{fsBold} : TFontStyles{});
    TRect Text = Rect(Margin, 0, I->Width() - Margin, I->Height());
    if (IsRightToLeftMenu(Item))
        Text.Right -= GlyphWidth;
    else
        Text.Left += GlyphWidth;
    uint32_t Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP;
    Flags |= DrawTextAlignment(Alignment, false) | ReadingFlag(Item);
    const std::string Caption = CaptionForState(Item->Caption(), State, Flags);
    WriteSectionTextEx(C, Caption, Item->Enabled(), Text, Flags, FManager->GetSkinIndex("MENULINE"), Hot ? 1 : 0,
                       FManager);
    // The event sees the whole item, as popup items do. It is the caller's code: it may free
    // the item, or the form with its menu and the window image the item is drawn into.
    const TLifeFlag::TWatch ItemAlive = Item->LifeWatch();
    const TLifeFlag::TWatch ProviderAlive = Provider->LifeWatch();
    if (OnDrawItem)
        OnDrawItem(Item, C, Rect(0, 0, I->Width(), I->Height()), State, smTopLine);
    if (!ItemAlive() || !ProviderAlive())
        return;
    if (!Item->Enabled())
        BlendTopLineWithBand(I.get(), Band, BandX, BandY);
    // The system's own redraw of the item comes with the window's DC laid out right to left; a
    // copy through it puts the item's pixels a column off the place the window image holds them
    // (Wine's), so the picture goes in in the screen's order, at the item's place from the left.
    HDC Target = ACanvas->Handle();
    RECT Own{};
    if (IsMirroredDC(Target) && GetWindowRect(WindowFromDC(Target), &Own)) {
        const TLeftToRightDC Unmirrored(Target);
        BitBlt(Target, (Own.right - Own.left) - ARect.Right, ARect.Top, I->Width(), I->Height(), C->Handle(), 0, 0,
               SRCCOPY);
        return;
    }
    BitBlt(Target, ARect.Left, ARect.Top, I->Width(), I->Height(), C->Handle(), 0, 0, SRCCOPY);
}

// The item's own bitmap, else its image, else a system-menu command's Webdings sign, at
// the start of the item (its right end in right-to-left menus). A checked item's glyph
// sits on a pressed small button.
void TkSkinableMenus::PaintItemGlyph(TMenuItem* Item, TOwnerDrawState State, TBitmap* ItemBmp, bool Hot)
{
    const TSize Glyph = GetMenuGlyphSize(Item, false);
    const int GlyphW = static_cast<int>(Glyph.cx);
    const int GlyphH = static_cast<int>(Glyph.cy);
    const int Top = (ItemBmp->Height() - GlyphH) / 2;
    const bool RightToLeft = IsRightToLeftMenu(Item);
    // Mirrored inside the item's own bitmap, so that later columns keep their glyphs.
    const int Left = RightToLeft ? ItemBmp->Width() - Top - GlyphW : Top;
    TCustomImageList* Images = ItemImages(Item);
    if (Item->HasBitmap() || Images) {
        TRect R = Rect(Left, Top, Left + GlyphW, Top + GlyphH);
        const int Pressed = State.Contains(odChecked) ? FManager->GetSkinIndex("SPEEDBUTTON_SMALL") : -1;
        if (Pressed >= 0)
            PaintSkinItem(Pressed, "SPEEDBUTTON_SMALL", MakeCacheInfo(ItemBmp, 0, 0), true, 2, R, TPoint{Left, Top},
                          ItemBmp, FManager, -1, -1);
        if (!Item->HasBitmap()) {
            Images->Draw(ItemBmp->Canvas(), Left, Top, Item->ImageIndex(), true);
            return;
        }
        if (Pressed >= 0)
            R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
        TBitmap* Own = Item->Bitmap();
        if (Own->PixelFormat() == pf32bit)
            CopyMaskedRect(R, Rect(0, 0, Own->Width(), Own->Height()), ItemBmp, Own, EmptyCacheInfo, false);
        else
            ItemBmp->Canvas()->Draw(R.Left, R.Top, Own);
        return;
    }
    if (!IsSysMenu(Item))
        return;
    const std::string Char = SystemMenuGlyph(Item->Tag());
    if (Char.empty())
        return;
    TCanvas* C = ItemBmp->Canvas();
    C->Font()->SetName("Webdings");
    C->Font()->SetStyle(TFontStyles{});
    C->Font()->SetSize(10);
    const int H = C->TextHeight(Char);
    const int Y = (ItemBmp->Height() - H) / 2;
    const int X = RightToLeft ? ItemBmp->Width() - Y - 16 : 4;
    WriteSectionText(C, Char, Item->Enabled(), Rect(X, Y, X + H + 10, Y + H), DT_SINGLELINE,
                     FManager->GetSkinIndex("MENUITEM"), Hot ? 1 : 0, FManager);
}

// The bitmap or image of a top-line item, 3 pixels in from its start (the right end in
// right-to-left menus) and centred, at the top of a disabled item; its width.
int TkSkinableMenus::PaintTopLineGlyph(TMenuItem* Item, TBitmap* ItemBmp)
{
    TCustomImageList* Images = ItemImages(Item);
    if (!Item->HasBitmap() && !Images)
        return 0;
    const TSize Glyph = GetMenuGlyphSize(Item, false);
    const int GlyphW = static_cast<int>(Glyph.cx);
    const int Left = IsRightToLeftMenu(Item) ? ItemBmp->Width() - 3 - GlyphW : 3;
    const int Top = Item->Enabled() ? (ItemBmp->Height() - static_cast<int>(Glyph.cy)) / 2 : 1;
    if (Item->HasBitmap())
        ItemBmp->Canvas()->Draw(Left, Top, Item->Bitmap());
    else
        Images->Draw(ItemBmp->Canvas(), Left, Top, Item->ImageIndex(), true);
    return GlyphW;
}

void TkSkinableMenus::PaintColumnBackground(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TBitmap* Bg,
                                            TPoint Origin)
{
    HDC BDC = Bg->Canvas()->Handle();
    // The items lie within the frame; their rectangles are the client area's.
    const int Top = PopupFrame - Origin.Y;
    const int Bottom = Bg->Height() - PopupFrame - Origin.Y;
    // Nothing else paints below the last item of a column that is shorter than the popup.
    TMenuItem* Next = NextVisibleMenuItem(Item);
    const bool ColumnEnds = !Next || Next->Break() != mbNone;
    if (ColumnEnds && ARect.Bottom < Bottom)
        BitBlt(ACanvas->Handle(), ARect.Left, ARect.Bottom, ARect.Width(), Bottom - ARect.Bottom, BDC,
               ARect.Left + Origin.X, ARect.Bottom + Origin.Y, SRCCOPY);
    // Nor does anything paint the gap left of a column.
    const int GapLeft = std::max(ARect.Left - 4, 0);
    if (Item->Break() != mbNone && GapLeft < ARect.Left)
        BitBlt(ACanvas->Handle(), GapLeft, Top, ARect.Left - GapLeft, Bottom - Top, BDC, GapLeft + Origin.X,
               Top + Origin.Y, SRCCOPY);
}

void TkSkinableMenus::PaintDivider(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TBitmap* Bg, TPoint Origin,
                                   int Extra)
{
    const int Section = FManager->GetSkinIndex("DIVIDERV");
    const int Mask = Section >= 0 ? FManager->GetMaskIndex(Section, "DIVIDERV", "BORDERSMASK") : -1;
    if (Mask < 0) {
        // Beside the extra line, which stands whole as it does beside the divider image.
        PaintMenuDividerFrame(ACanvas->Handle(), BesideExtraLine(Item, ARect, Extra));
        return;
    }
    MenuBmpPtr D(CreateBmp24(std::max(ARect.Width(), 1), std::max(ARect.Height(), 1)));
    BitBlt(D->Canvas()->Handle(), 0, 0, D->Width(), D->Height(), Bg->Canvas()->Handle(), ARect.Left + Origin.X,
           ARect.Top + Origin.Y, SRCCOPY);
    // The line starts right of the icon line, or ends left of it in right-to-left menus.
    const int GlyphSide = std::max(Margin + Spacing, IconLineWidth + 2);
    const bool RightToLeft = IsRightToLeftMenu(Item);
    const int Left = Extra + (RightToLeft ? 2 * Margin + Spacing : GlyphSide);
    const int Right = ARect.Width() - Extra - (RightToLeft ? GlyphSide : 2 * Margin + Spacing);
    if (Right > Left)
        PaintSkinMask(D.get(), Rect(Left, 0, Right, D->Height()), true,
                      MakeCacheInfo(Bg, ARect.Left + Origin.X, ARect.Top + Origin.Y),
                      FManager->Images()[static_cast<size_t>(Mask)], 0, false);
    BitBlt(ACanvas->Handle(), ARect.Left, ARect.Top, D->Width(), D->Height(), D->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TkSkinableMenus::PaintCaptionItem(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TBitmap* Bg,
                                       TPoint Origin, int Extra)
{
    MenuBmpPtr C(CreateBmp24(std::max(ARect.Width(), 1), std::max(ARect.Height(), 1)));
    BitBlt(C->Canvas()->Handle(), 0, 0, C->Width(), C->Height(), Bg->Canvas()->Handle(), ARect.Left + Origin.X,
           ARect.Top + Origin.Y, SRCCOPY);
    // The title bar beside the extra line.
    const TRect Bar = BesideExtraLine(Item, Rect(0, 0, C->Width(), C->Height()), Extra);
    const int Section = FManager->GetSkinIndex("TOOLBAR");
    if (Section >= 0 && C->Width() > Extra + 2 && C->Height() > 2)
        PaintSkinItem(Section, "TOOLBAR", MakeCacheInfo(Bg, ARect.Left + Origin.X, ARect.Top + Origin.Y), true, 0,
                      Rect(Bar.Left + 1, 1, Bar.Right - 1, Bar.Bottom - 1), TPoint{Bar.Left + 1, 1}, C.get(), FManager,
                      -1, -1);
    C->Canvas()->SetFont(FCaptionFont.get());
    WriteSectionText(C->Canvas(), CaptionItemTitle(Item->Caption()), true, Bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     Section, 0, FManager);
    BitBlt(ACanvas->Handle(), ARect.Left, ARect.Top, C->Width(), C->Height(), C->Canvas()->Handle(), 0, 0, SRCCOPY);
}
