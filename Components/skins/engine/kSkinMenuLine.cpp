#include "Components/skins/engine/kSkinMenuLine.h"

#include <algorithm>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "platform/stdctrls/Menus.h"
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

int MenuLineMeasuredWidth(TMenuItem* Item, TCanvas* Canvas)
{
    int Width = 0;
    int Height = 0;
    Item->OnMeasureItem(Item, Canvas, Width, Height);
    return Width;
}

std::vector<TMenuItem*> MenuLineVisibleItems(TMenuItem* Parent)
{
    std::vector<TMenuItem*> Items;
    for (int I = 0; Parent && I < Parent->Count(); ++I)
        if (Parent->Items(I)->Visible())
            Items.push_back(Parent->Items(I));
    return Items;
}
}  // namespace

int MenuBarLinesFor(const std::vector<int>& ItemWidths, int StartX, int Limit, int FirstIndent)
{
    int Lines = 1;
    int X = StartX + FirstIndent;
    for (const int Width : ItemWidths) {
        if (X + Width > Limit && X > StartX) {
            ++Lines;
            X = StartX;
        }
        X += Width;
    }
    return Lines;
}

std::vector<TMenuItem*> MergedMenuGroups(TMenuItem* Own, TMenuItem* Merged)
{
    std::vector<TMenuItem*> Result = MenuLineVisibleItems(Own);
    const std::vector<TMenuItem*> Theirs = MenuLineVisibleItems(Merged);
    std::vector<uint8_t> Done;
    for (TMenuItem* First : Theirs) {
        const uint8_t Group = First->GroupIndex();
        if (std::find(Done.begin(), Done.end(), Group) != Done.end())
            continue;
        Done.push_back(Group);
        std::vector<TMenuItem*> Taken;
        for (TMenuItem* Item : Theirs)
            if (Item->GroupIndex() == Group)
                Taken.push_back(Item);
        const auto IsOwnOfGroup = [&](TMenuItem* Item) { return Item->Parent() == Own && Item->GroupIndex() == Group; };
        auto At = std::find_if(Result.begin(), Result.end(), IsOwnOfGroup);
        const auto Index = At - Result.begin();
        Result.erase(std::remove_if(Result.begin(), Result.end(), IsOwnOfGroup), Result.end());
        Result.insert(Result.begin() + Index, Taken.begin(), Taken.end());
    }
    return Result;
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
    return Child && Child->BorderIcons().Contains(biSystemMenu);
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
    if (!ChildIconShown())
        return 0;
    // The system puts the child's icon item first in the bar when it shows the child's
    // system menu there; without it the icon gets a square of the line's height.
    TCustomForm* Form = FProvider->Form();
    RECT R{};
    if (Form->Menu() && Form->HandleAllocated()) {
        HMENU Bar = Form->Menu()->Handle();
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = MIIM_DATA;
        const bool SystemItem = GetMenuItemInfoA(Bar, 0, TRUE, &Info) && Info.dwItemData == 0;
        if (SystemItem && GetMenuItemRect(Form->Handle(), Bar, 0, &R) && R.right > R.left)
            return R.right - R.left;
    }
    return FProvider->MenuBarHeight();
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
    TForm* Child = MaximizedChild();
    // The platform's bar holds the parent's items only: a merged line is laid out here.
    if (Child && Child->Menu())
        return LaidOutItems(MergedMenuGroups(Form->Menu()->Items(), Child->Menu()->Items()));
    return BarItems();
}

std::vector<TkSkinMenuLine::TDrawnItem> TkSkinMenuLine::LaidOutItems(const std::vector<TMenuItem*>& Items) const
{
    std::vector<TDrawnItem> Drawn;
    std::unique_ptr<TBitmap, TObjectDeleter> Scratch(CreateBmp24(1, 1));
    const int Start = FProvider->FrameThicknessX();
    const int Top = FProvider->TitleBarHeight() + FProvider->FrameThicknessY();
    const int Height = FProvider->MenuBarHeight();
    const int Limit = LineLimit();
    int X = Start + ChildIconRoom();
    int Line = 0;
    for (TMenuItem* Item : Items) {
        if (!Item->OnAdvancedDrawItem || !Item->OnMeasureItem)
            continue;
        const int Width = MenuLineMeasuredWidth(Item, Scratch->Canvas());
        if (X + Width > Limit && X > Start) {
            ++Line;
            X = Start;
        }
        Drawn.push_back({Item, Rect(X, Top + Line * Height, X + Width, Top + (Line + 1) * Height)});
        X += Width;
    }
    return Drawn;
}

std::vector<TkSkinMenuLine::TDrawnItem> TkSkinMenuLine::BarItems() const
{
    std::vector<TDrawnItem> Drawn;
    TCustomForm* Form = FProvider->Form();
    TMenuItem* Items = Form->Menu()->Items();
    RECT Window{};
    const bool Placed = Form->HandleAllocated() && GetWindowRect(Form->Handle(), &Window);
    HMENU Bar = Placed ? Form->Menu()->Handle() : nullptr;
    for (int I = 0; I < Items->Count(); ++I) {
        TMenuItem* Item = Items->Items(I);
        if (!Item->Visible() || !Item->OnAdvancedDrawItem || !Item->OnMeasureItem)
            continue;
        const int Position = Bar ? MenuLineBarPosition(Bar, Item) : -1;
        RECT R{};
        const bool Laid = Position >= 0 && GetMenuItemRect(Form->Handle(), Bar, static_cast<UINT>(Position), &R);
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

void TkSkinMenuLine::Paint(TBitmap* Cache)
{
    TkSkinManager* Manager = FProvider->SkinData()->GetSkinManager();
    if (!Manager || !Cache)
        return;
    const int Top = FProvider->TitleBarHeight() + FProvider->FrameThicknessY();
    const int Height = FProvider->MenuBarLines() * FProvider->MenuBarHeight();
    const TRect Band = Rect(0, Top, Cache->Width(), std::min(Top + Height, Cache->Height()));
    if (Band.Height() <= 0 || Band.Width() <= 0)
        return;
    const std::string Section = MenuLineSection(FProvider, Manager);
    PaintSkinItem(Manager->GetSkinIndex(Section), Section, MakeCacheInfo(Cache, 0, 0), true, 0, Band,
                  TPoint{Band.Left, Band.Top}, Cache, Manager, -1, -1);
    FImage->SetSize(FProvider->FormWidth(), Height);
    BitBlt(FImage->Canvas()->Handle(), 0, 0, Band.Width(), Band.Height(), Cache->Canvas()->Handle(), 0, Top, SRCCOPY);
    if (ChildIconShown()) {
        const int Side = FProvider->MenuBarHeight() - 2;
        DrawIconEx(Cache->Canvas()->Handle(), FProvider->FrameThicknessX() + 1, Top + 1, ChildIcon(), Side, Side, 0,
                   nullptr, DI_NORMAL);
    }
    // With desktop composition the system keeps drawing a bar of its own: the menu goes
    // back to owner drawing with the skin's top-line handlers before its items are drawn.
    if (DwmCompositionOn())
        if (TMainMenu* Menu = FProvider->Form()->Menu())
            Manager->SkinableMenus()->InitMainMenu(Menu, FProvider->DrawNonClientArea());
    for (const TDrawnItem& Drawn : DrawnItems())
        if (Drawn.Bounds.Width() > 0 && Drawn.Bounds.Height() > 0)
            Drawn.Item->AdvancedDrawItem(Cache->Canvas(), Drawn.Bounds, MenuLineItemState);
    FProvider->PaintMDIButtons(Cache);
}

bool TkSkinMenuLine::RedrawItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State)
{
    TCustomForm* Form = FProvider->Form();
    TBitmap* Cache = FProvider->SkinData()->CacheBmp.get();
    if (!Item || !Form || !Cache || !FProvider->HasMenuBar())
        return false;
    TForm* Child = MaximizedChild();
    const bool Merged = Child && Child->Menu() && Item->Parent() == Child->Menu()->Items();
    if (Item->Parent() != Form->Menu()->Items() && !Merged)
        return false;
    Item->AdvancedDrawItem(Cache->Canvas(), R, State);
    if (Form->HandleAllocated()) {
        HDC DC = GetWindowDC(Form->Handle());
        BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Cache->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
        ReleaseDC(Form->Handle(), DC);
    }
    return true;
}
