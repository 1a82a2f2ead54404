/*
 * Owns one bitmap list, one image list, one string list and one wave list, and sends all of their
 * change events to SubObjectChanged. While designing, a changed list is copied into the matching
 * list of the global container. Free functions write and read a short text that lets a stream name
 * one of the global container's image-type lists instead of holding its contents.
 */
#include "Components/xc/XcCont.h"

#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcImageList.h"
#include "Components/xc/XcStringList.h"
#include "Components/xc/XcWaveList.h"
#include "Components/xc/core/XcStreams.h"

TXcContainer* xc::GlobalContainer = nullptr;

namespace {

const char* const GlobalBitmapListRef = "XcBML30";
const char* const GlobalImageListRef = "XcIML30";

}  // namespace

TXcContainer::TXcContainer(TComponent* AOwner)
    : TXcBaseController(AOwner),
      FBitmapList(New<TXcBitmapList>(this)),
      FImageList(New<TXcImageList>(this)),
      FStringList(New<TXcStringList>(this)),
      FWaveList(New<TXcWaveList>(this))
{
    auto Changed = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FBitmapList->OnChange = Changed;
    FImageList->OnChange = Changed;
    FStringList->OnChange = Changed;
    FWaveList->OnChange = Changed;
}

TXcContainer::~TXcContainer()
{
    // Clearing the handlers first keeps changes made during teardown from reaching this container.
    FBitmapList->OnChange = nullptr;
    FImageList->OnChange = nullptr;
    FStringList->OnChange = nullptr;
    FWaveList->OnChange = nullptr;
}

TComponent* TXcContainer::ListOf(TObject* Sender) const
{
    for (TComponent* List : {static_cast<TComponent*>(FBitmapList), static_cast<TComponent*>(FImageList),
                             static_cast<TComponent*>(FStringList), static_cast<TComponent*>(FWaveList)}) {
        auto* Component = dynamic_cast<TComponent*>(Sender);
        // A sender matches a list when it is the list itself or a component the list owns. A
        // sender that matches none gives nullptr.
        if (Component && (Component == List || Component->Owner() == List))
            return List;
    }
    return nullptr;
}

void TXcContainer::SubObjectChanged(TObject* Sender)
{
    TXcContainer* Global = xc::GlobalContainer;
    // Copying happens only at design time, and only into a global container that is not this one.
    if (HasState(this, csDesigning) && Global && Global != this) {
        TComponent* List = ListOf(Sender);
        if (List == FBitmapList)
            Global->FBitmapList->Assign(FBitmapList);
        else if (List == FImageList)
            Global->FImageList->Assign(FImageList);
        else if (List == FStringList)
            Global->FStringList->Assign(FStringList);
        else if (List == FWaveList)
            Global->FWaveList->Assign(FWaveList);
    }
    inherited::SubObjectChanged(Sender);
}

bool IsGlobalList(const TXcCustomImageList* List)
{
    const TXcContainer* Global = xc::GlobalContainer;
    return List && Global &&
           (List == static_cast<TXcCustomImageList*>(Global->BitmapList()) ||
            List == static_cast<TXcCustomImageList*>(Global->ImageList()));
}

void WriteGlobalListRef(TStream* Stream, const TXcCustomImageList* List)
{
    if (!IsGlobalList(List))
        return;
    // Lists that are not global write nothing at all.
    WriteShortText(Stream, IsBitmapList(List) ? GlobalBitmapListRef : GlobalImageListRef);
}

TXcCustomImageList* ReadGlobalListRef(TStream* Stream)
{
    // The text is read before Global is checked, so the stream advances either way.
    const std::string Ref = ReadShortText(Stream);
    TXcContainer* Global = xc::GlobalContainer;
    if (!Global)
        return nullptr;
    if (Ref == GlobalBitmapListRef)
        return Global->BitmapList();
    if (Ref == GlobalImageListRef)
        return Global->ImageList();
    // Unknown text gives nullptr.
    return nullptr;
}

bool IsBitmapList(const TXcCustomImageList* List)
{
    return Is<TXcBitmapList>(List);
}
