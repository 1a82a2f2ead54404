/*
 * Draws a form's menu bar into the provider's window image and counts how many lines the bar wraps
 * into. DrawnItems lists the visible top items that have owner-draw handlers, with their
 * rectangles in window coordinates. CountLines feeds their widths to MenuBarLinesFor. Paint fills
 * the band below the caption from the menu line section, keeps a copy of that bare band in FImage,
 * and then lets each laid-out item draw itself over the band. RedrawItem repaints one item in the
 * image and copies it straight to the window.
 */
#include "Components/skins/kSkinMenuLine.h"

#include <algorithm>

#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/kSkinProvider.h"
#include "platform/Forms.h"
#include "platform/Menus.h"

namespace {
// The owner-draw state of items painted into the window image: no accelerator marks, and
// the bit that tells the painter the item is drawn outside the system's menu bar.
const TOwnerDrawState MenuLineItemState{odNoAccel, odReserved1};

// The provider's own section is used only when the loaded skin has it; otherwise the shared
// MENULINE section is used.
std::string MenuLineSection(TkSkinProvider* Provider, TkSkinManager* Manager)
{
    const std::string& Own = Provider->MenuLineSkin();
    return !Own.empty() && Manager->GetSkinIndex(Own) >= 0 ? Own : "MENULINE";
}
}  // namespace

int MenuBarLinesFor(const std::vector<int>& ItemWidths, int StartX, int Limit)
{
    int Lines = 1;
    int X = StartX;
    for (const int Width : ItemWidths) {
        // X > StartX keeps an item wider than the limit on a line of its own instead of adding
        // empty lines before it.
        if (X + Width > Limit && X > StartX) {
            ++Lines;
            X = StartX;
        }
        X += Width;
    }
    return Lines;
}

TkSkinMenuLine::TkSkinMenuLine(TkSkinProvider* Provider) : FProvider(Provider), FImage(CreateBmp24(0, 0)) {}

std::vector<TkSkinMenuLine::TDrawnItem> TkSkinMenuLine::DrawnItems() const
{
    std::vector<TDrawnItem> Drawn;
    TCustomForm* Form = FProvider->Form();
    if (!Form || !Form->Menu())
        return Drawn;
    TMenuItem* Items = Form->Menu()->Items();
    RECT Window{};
    // Without a placed window each item gets an empty rectangle, but it is still listed and still
    // counted.
    const bool Placed = Form->HandleAllocated() && GetWindowRect(Form->Handle(), &Window);
    // The system's menu holds the visible items only: their position there is counted.
    int Position = 0;
    for (int I = 0; I < Items->Count(); ++I) {
        TMenuItem* Item = Items->Items(I);
        if (!Item->Visible())
            continue;
        RECT R{};
        const bool Laid = Placed && GetMenuItemRect(Form->Handle(), Form->Menu()->Handle(), Position, &R);
        // Advanced for every visible item before the handler check, so items without handlers
        // still take up their place in the system menu.
        ++Position;
        if (!Item->OnAdvancedDrawItem || !Item->OnMeasureItem)
            continue;
        // GetMenuItemRect answers in screen coordinates. Subtracting the window's corner puts them
        // in the same frame as the window image.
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
    const int Start = FProvider->FrameThicknessX();
    // The limit is the form width less both frame thicknesses and both border widths.
    return MenuBarLinesFor(Widths, Start, Form->Width() - 2 * Start - 2 * Form->BorderWidth());
}

void TkSkinMenuLine::Paint(TBitmap* Cache)
{
    TkSkinManager* Manager = FProvider->SkinData()->GetSkinManager();
    if (!Manager || !Cache)
        return;
    const int Top = FProvider->TitleBarHeight() + FProvider->FrameThicknessY();
    const int Height = FProvider->MenuBarLines() * FProvider->MenuBarHeight();
    // The band is cut at the image's height; an empty band, such as an iconic form's short image,
    // draws nothing.
    const TRect Band = Rect(0, Top, Cache->Width(), std::min(Top + Height, Cache->Height()));
    if (Band.Height() <= 0 || Band.Width() <= 0)
        return;
    const std::string Section = MenuLineSection(FProvider, Manager);
    PaintSkinItem(Manager->GetSkinIndex(Section), Section, MakeCacheInfo(Cache, 0, 0), true, 0, Band,
                  TPoint{Band.Left, Band.Top}, Cache, Manager, -1, -1);
    // FImage keeps the band before any item is drawn over it, so the MDI buttons on the menu line
    // can later be repainted over a clean background.
    FImage->SetSize(FProvider->FormWidth(), Height);
    BitBlt(FImage->Canvas()->Handle(), 0, 0, Band.Width(), Band.Height(), Cache->Canvas()->Handle(), 0, Top, SRCCOPY);
    // Items whose rectangle is empty because they are not laid out yet are skipped.
    for (const TDrawnItem& Drawn : DrawnItems())
        if (Drawn.Bounds.Width() > 0 && Drawn.Bounds.Height() > 0)
            Drawn.Item->AdvancedDrawItem(Cache->Canvas(), Drawn.Bounds, MenuLineItemState);
}

bool TkSkinMenuLine::RedrawItem(TMenuItem* Item, const TRect& R, TOwnerDrawState State)
{
    TCustomForm* Form = FProvider->Form();
    TBitmap* Cache = FProvider->SkinData()->CacheBmp.get();
    // Only items directly under the form's main menu are redrawn here; false tells the caller that
    // nothing was done.
    if (!Item || !Form || !Cache || !FProvider->HasMenuBar() || Item->Parent() != Form->Menu()->Items())
        return false;
    Item->AdvancedDrawItem(Cache->Canvas(), R, State);
    if (Form->HandleAllocated()) {
        HDC DC = GetWindowDC(Form->Handle());
        // The item's rectangle is in window coordinates, so it is copied to the window DC at the
        // place it has in the image.
        BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Cache->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
        ReleaseDC(Form->Handle(), DC);
    }
    return true;
}
