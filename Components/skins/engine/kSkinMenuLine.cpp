#include "Components/skins/engine/kSkinMenuLine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"

namespace {
// The owner-draw state of items painted into the window image: no accelerator marks, and
// the bit that tells the painter the item is drawn outside the system's menu bar.
const TOwnerDrawState MenuLineItemState{odNoAccel, odReserved1};

std::string MenuLineSection(TkSkinProvider* Provider, TkSkinManager* Manager)
{
    const std::string& Own = Provider->MenuLineSkin();
    return !Own.empty() && Manager->GetSkinIndex(Own) >= 0 ? Own : "MENULINE";
}

// The place of Item in a platform menu: the system may have put items of its own there.
int MenuLineBarPosition(HMENU Menu, const TMenuItem* Item)
{
    const int Count = GetMenuItemCount(Menu);
    for (int Position = 0; Position < Count; ++Position) {
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = MIIM_DATA;
        if (GetMenuItemInfoA(Menu, static_cast<UINT>(Position), TRUE, &Info) &&
            Info.dwItemData == reinterpret_cast<ULONG_PTR>(Item))
            return Position;
    }
    return -1;
}

// The screen place of the bar's item at Position, as the system finds it under the pointer.
// In a window laid out right to left the system may report an item's place as if the bar
// ran left to right while a click finds the item at the mirror of that place: the item is
// drawn where a click reaches it.
RECT WhereTheBarFindsIt(HWND Wnd, HMENU Bar, int Position, const RECT& Reported, const RECT& Window)
{
    if (!IsMirroredWindow(Wnd))
        return Reported;
    const int MidY = (Reported.top + Reported.bottom) / 2;
    if (MenuItemFromPoint(Wnd, Bar, POINT{(Reported.left + Reported.right) / 2, MidY}) == Position)
        return Reported;
    const RECT Mirror{Window.right - (Reported.right - Window.left), Reported.top,
                      Window.right - (Reported.left - Window.left), Reported.bottom};
    return MenuItemFromPoint(Wnd, Bar, POINT{(Mirror.left + Mirror.right) / 2, MidY}) == Position ? Mirror : Reported;
}
}  // namespace

int MenuBarLinesFor(const std::vector<int>& ItemWidths, int StartX, int Limit, int FirstIndent)
{
    int Lines = 1;
    int X = StartX + FirstIndent;
    for (const int Width : ItemWidths) {
        // An item wider than the whole line stays on the line it starts, as the system's
        // menu bar lays it out: the count must be the bar's, which places the client area.
        if (X + Width > Limit && X > StartX) {
            ++Lines;
            X = StartX;
        }
        X += Width;
    }
    return Lines;
}

TkSkinMenuLine::TkSkinMenuLine(TkSkinProvider* Provider) : FProvider(Provider), FImage(CreateBmp24(0, 0)) {}

TForm* TkSkinMenuLine::MaximizedChild() const
{
    TCustomForm* Form = FProvider->Form();
    if (!Form || Form->FormStyle() != fsMDIForm)
        return nullptr;
    TForm* Child = Form->ActiveMDIChild();
    return Child && Child->WindowState() == wsMaximized ? Child : nullptr;
}

bool TkSkinMenuLine::ChildIconShown() const
{
    TForm* Child = MaximizedChild();
    return Child && Child->BorderIcons().Contains(biSystemMenu) && ChildIconRoom() > 0;
}

HICON TkSkinMenuLine::ChildIcon() const
{
    TForm* Child = MaximizedChild();
    if (Child && !Child->Icon()->Empty())
        return Child->Icon()->Handle();
    if (AppIconSmall && !AppIconSmall->Empty())
        return AppIconSmall->Handle();
    return LoadIconA(nullptr, IDI_APPLICATION);
}

int TkSkinMenuLine::ChildIconRoom() const
{
    // The icon stands on the item the system puts first into the bar for the maximised
    // child's system menu; without that item it would cover the first of the items.
    TCustomForm* Form = FProvider->Form();
    if (!MaximizedChild() || !Form->Menu() || !Form->HandleAllocated())
        return 0;
    HMENU Bar = Form->Menu()->Handle();
    MENUITEMINFOA Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = MIIM_DATA | MIIM_SUBMENU;
    RECT R{};
    if (GetMenuItemInfoA(Bar, 0, TRUE, &Info) && Info.dwItemData == 0 && Info.hSubMenu &&
        GetMenuItemRect(Form->Handle(), Bar, 0, &R))
        return std::max(static_cast<int>(R.right - R.left), 0);
    return 0;
}

int TkSkinMenuLine::LineLimit() const
{
    TCustomForm* Form = FProvider->Form();
    const int Start = FProvider->FrameThicknessX();
    return Form->Width() - 2 * Start - 2 * Form->BorderWidth();
}

std::vector<TkSkinMenuLine::TDrawnItem> TkSkinMenuLine::DrawnItems() const
{
    TCustomForm* Form = FProvider->Form();
    if (!Form || !Form->Menu())
        return {};
    std::vector<TDrawnItem> Drawn;
    TMainMenu* Menu = Form->Menu();
    RECT Window{};
    const bool Placed = Form->HandleAllocated() && GetWindowRect(Form->Handle(), &Window);
    HMENU Bar = Placed ? Menu->Handle() : nullptr;
    // The items stand where the bar has them, so that a click on one reaches it.
    TMainMenu* Merged = Menu->Merged();
    for (TMenuItem* Item : MergedMenuGroups(Menu->Items(), Merged ? Merged->Items() : nullptr)) {
        if (!Item->OnAdvancedDrawItem || !Item->OnMeasureItem)
            continue;
        const int Position = Bar ? MenuLineBarPosition(Bar, Item) : -1;
        RECT R{};
        const bool Laid = Position >= 0 && GetMenuItemRect(Form->Handle(), Bar, static_cast<UINT>(Position), &R);
        if (Laid)
            R = WhereTheBarFindsIt(Form->Handle(), Bar, Position, R, Window);
        const TRect Bounds =
            Laid ? Rect(R.left - Window.left, R.top - Window.top, R.right - Window.left, R.bottom - Window.top)
                 : TRect{};
        Drawn.push_back({Item, Bounds});
    }
    return Drawn;
}

int TkSkinMenuLine::CountLines() const
{
    TCustomForm* Form = FProvider->Form();
    if (!Form)
        return 1;
    std::vector<int> Widths;
    for (const TDrawnItem& Drawn : DrawnItems())
        Widths.push_back(Drawn.Bounds.Width());
    return MenuBarLinesFor(Widths, FProvider->FrameThicknessX(), LineLimit(), ChildIconRoom());
}

bool TkSkinMenuLine::Paint(TBitmap* Cache)
{
    TkSkinManager* Manager = FProvider->SkinData()->GetSkinManager();
    if (!Manager || !Cache)
        return true;
    const int Top = FProvider->TitleBarHeight() + FProvider->FrameThicknessY();
    const int Height = FProvider->MenuBarLines() * FProvider->MenuBarHeight();
    const TRect Band = Rect(0, Top, Cache->Width(), std::min(Top + Height, Cache->Height()));
    if (Band.Height() <= 0 || Band.Width() <= 0)
        return true;
    const std::string Section = MenuLineSection(FProvider, Manager);
    PaintSkinItem(Manager->GetSkinIndex(Section), Section, MakeCacheInfo(Cache, 0, 0), true, 0, Band,
                  TPoint{Band.Left, Band.Top}, Cache, Manager, -1, -1);
    FImage->SetSize(FProvider->FormWidth(), Height);
    BitBlt(FImage->Canvas()->Handle(), 0, 0, Band.Width(), Band.Height(), Cache->Canvas()->Handle(), 0, Top, SRCCOPY);
    if (ChildIconShown()) {
        const int Side = FProvider->MenuBarHeight() - 2;
        DrawIconEx(Cache->Canvas()->Handle(), FProvider->MenuLineX(FProvider->FrameThicknessX() + 1, Side), Top + 1,
                   ChildIcon(), Side, Side, 0, nullptr, DI_NORMAL);
    }
    // With desktop composition the system keeps drawing a bar of its own: the menu goes
    // back to owner drawing with the skin's top-line handlers before its items are drawn.
    if (DwmCompositionOn())
        if (TMainMenu* Menu = FProvider->Form()->Menu())
            Manager->SkinableMenus()->InitMainMenu(Menu, FProvider->DrawNonClientArea());
    // An item's drawing is the caller's code: it may free another item, or the form with its
    // menu and this line's provider.
    const TLifeFlag::TWatch Alive = FProvider->LifeWatch();
    std::vector<std::pair<TDrawnItem, TLifeFlag::TWatch>> Items;
    for (const TDrawnItem& Drawn : DrawnItems())
        if (Drawn.Bounds.Width() > 0 && Drawn.Bounds.Height() > 0)
            Items.emplace_back(Drawn, Drawn.Item->LifeWatch());
    for (const auto& [Drawn, ItemAlive] : Items) {
        if (ItemAlive())
            Drawn.Item->AdvancedDrawItem(Cache->Canvas(), Drawn.Bounds, MenuLineItemState);
        if (!Alive())
            return false;
    }
    FProvider->PaintMDIButtons(Cache);
    return true;
}

bool TkSkinMenuLine::RedrawItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State)
{
    TCustomForm* Form = FProvider->Form();
    TBitmap* Cache = FProvider->SkinData()->CacheBmp.get();
    if (!Item || !Form || !Cache || !FProvider->HasMenuBar())
        return false;
    TMainMenu* Merged = Form->Menu()->Merged();
    if (Item->Parent() != Form->Menu()->Items() && !(Merged && Item->Parent() == Merged->Items()))
        return false;
    const TLifeFlag::TWatch Alive = FProvider->LifeWatch();
    Item->AdvancedDrawItem(Cache->Canvas(), R, State);
    // The drawing may have freed the form, and with it the window image.
    if (Alive() && Form->HandleAllocated()) {
        HDC DC = UnmirroredWindowDC(Form->Handle());
        BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Cache->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
        ReleaseDC(Form->Handle(), DC);
    }
    return true;
}
