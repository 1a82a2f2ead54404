#include "Components/skins/engine/kConst.h"

#include "platform/core/FilePaths.h"

// The unit's values are plain constants and one system metric; it makes no shared object,
// so its shut-down has nothing to free.
int DefaultScrollWidth = 16;

namespace {
// Asked once, before the first form exists.
const bool ScrollWidthRead = (DefaultScrollWidth = GetSystemMetrics(SM_CXHSCROLL), true);
}

TskCacheInfo MakeCacheInfo(TBitmap* Bmp, int X, int Y)
{
    return {Bmp, X, Y, TransparentColor, true};
}

bool DirExists(const std::string& Path)
{
    return DirectoryExists(Path);
}
