/*
 * Keeps stored skins in a list that owns each one and finds one by name, and reads or writes the
 * foreign-control class-name texts by category index, ignoring any index out of range.
 */
#include "Components/skins/engine/kStoredSkins.h"

TkStoredSkin* TkStoredSkins::Add()
{
    FItems.emplace_back(New<TkStoredSkin>());
    return FItems.back().get();
}

int TkStoredSkins::IndexOfName(const std::string& Name) const
{
    // The walk runs from the front, so when two skins share a name the earlier one is found.
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I]->Name == Name)
            return static_cast<int>(I);
    return -1;
}

std::string ThirdPartyList::GetByIndex(int Index) const
{
    return Index >= 0 && Index < ThirdPartyCategoryCount ? FLists[static_cast<size_t>(Index)] : std::string();
}

void ThirdPartyList::SetByIndex(int Index, const std::string& Value)
{
    if (Index >= 0 && Index < ThirdPartyCategoryCount)
        FLists[static_cast<size_t>(Index)] = Value;
}
