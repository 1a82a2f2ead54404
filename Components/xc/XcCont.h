// TXcContainer bundles a bitmap list, an image list, a string list and a wave list. One of
// them, the global container, lives for the whole process; controls name its bitmap and
// image lists in their stored settings by a fixed text instead of by reference.
#pragma once

#include <string>

#include "Components/xc/core/XcBaseController.h"

class TStream;
class TXcBitmapList;
class TXcCustomImageList;
class TXcImageList;
class TXcStringList;
class TXcWaveList;

class TXcContainer : public TXcBaseController {
    TARN_CLASS(TXcContainer, TXcBaseController)
public:
    explicit TXcContainer(TComponent* AOwner);
    ~TXcContainer() override;

    TXcBitmapList* BitmapList() const { return FBitmapList; }
    TXcImageList* ImageList() const { return FImageList; }
    TXcStringList* StringList() const { return FStringList; }
    TXcWaveList* WaveList() const { return FWaveList; }

    // The handler of the four lists' changes. At design time a container other than the
    // global one copies a changed list into the global container's list of its kind.
    void SubObjectChanged(TObject* Sender) override;

private:
    // The list Sender is, or the list whose item Sender is; nil for anything else.
    TComponent* ListOf(TObject* Sender) const;

    TXcBitmapList* FBitmapList;
    TXcImageList* FImageList;
    TXcStringList* FStringList;
    TXcWaveList* FWaveList;
};

// Made at start-up, freed at shut-down (XcUnits.h).
namespace xc {
extern TXcContainer* GlobalContainer;
}

// The global container's bitmap or image list; False for nil.
bool IsGlobalList(const TXcCustomImageList* List);
// "XcBML30" for the global bitmap list, "XcIML30" for the global image list, as a short
// text; nothing for any other list.
void WriteGlobalListRef(TStream* Stream, const TXcCustomImageList* List);
// The global list a short text names; nil for any other text.
TXcCustomImageList* ReadGlobalListRef(TStream* Stream);
bool IsBitmapList(const TXcCustomImageList* List);
