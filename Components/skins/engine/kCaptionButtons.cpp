/*
 * Implements the title button collection and the caption icon's size rule. Each button holds a
 * pointer back to its collection; it finds its place by searching the collection's owning list,
 * and SetIndex moves it there by rotation. The collection checks each index, gives every new
 * button its back-pointer, and rebuilds itself from a source by adding fresh buttons.
 */
#include "Components/skins/engine/kCaptionButtons.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

TkTitleButton::TkTitleButton() : FGlyph(New<TBitmap>()) {}

int TkTitleButton::Index() const
{
    if (!FCollection)
        return -1;
    const auto& Items = FCollection->FItems;
    const auto Found =
        std::find_if(Items.begin(), Items.end(), [this](const auto& Item) { return Item.get() == this; });
    return static_cast<int>(Found - Items.begin());
}

void TkTitleButton::SetIndex(int Value)
{
    const int From = Index();
    if (From < 0)
        return;
    auto& Items = FCollection->FItems;
    const int To = std::clamp(Value, 0, FCollection->Count() - 1);
    // Rotation shifts the buttons in between by one: From 3, To 1 rotates [1,4) so item 3 lands at
    // 1 and items 1 and 2 move to 2 and 3.
    if (To < From)
        std::rotate(Items.begin() + To, Items.begin() + From, Items.begin() + From + 1);
    else if (To > From)
        std::rotate(Items.begin() + From, Items.begin() + From + 1, Items.begin() + To + 1);
}

void TkTitleButtons::CheckIndex(int Index, int Last) const
{
    if (Index < 0 || Index > Last)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TkTitleButton* TkTitleButtons::Items(int Index) const
{
    CheckIndex(Index, Count() - 1);
    return FItems[static_cast<size_t>(Index)].get();
}

TkTitleButton* TkTitleButtons::Add()
{
    return Insert(Count());
}

TkTitleButton* TkTitleButtons::Insert(int Index)
{
    // Count is allowed as the last index here, so Add appends through Insert.
    CheckIndex(Index, Count());
    const auto At = FItems.emplace(FItems.begin() + Index, New<TkTitleButton>());
    (*At)->FCollection = this;
    return At->get();
}

void TkTitleButtons::Delete(int Index)
{
    CheckIndex(Index, Count() - 1);
    FItems.erase(FItems.begin() + Index);
}

void TkTitleButtons::Assign(const TkTitleButtons& Source)
{
    // Without this guard, clearing would empty Source before it is read.
    if (&Source == this)
        return;
    FItems.clear();
    for (int I = 0; I < Source.Count(); ++I) {
        const TkTitleButton& From = *Source.Items(I);
        TkTitleButton& To = *Add();
        To.SetName(From.Name());
        To.SetGlyph(From.Glyph());
        To.SetEnabled(From.Enabled());
        To.SetUseSkinData(From.UseSkinData());
        To.OnMouseDown = From.OnMouseDown;
        To.OnMouseUp = From.OnMouseUp;
    }
}

TkTitleIcon::TkTitleIcon() : FGlyph(New<TBitmap>()) {}

// The smallest band holding H wins: H 20 gives 16, H 8 gives 0, H 28 gives 32.
int IconSideFor(int H)
{
    if (H < 9)
        return 0;
    if (H <= 16)
        return 8;
    if (H <= 27)
        return 16;
    return 32;
}
