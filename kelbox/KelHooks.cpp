#include "kelbox/KelHooks.h"

std::function<std::unique_ptr<TSetIpDialogLink>()> CreateSetIpDialogHook;
std::function<TComponent*(TComponent* AOwner, TKelBox* Box)> KelFrameHook;
std::function<TComponent*(TComponent* AOwner, TKelBoxes* Root)> KelBoxesFrameHook;
std::function<void(TObject* Browser, TImageList* Images, TImageList* StateImages)> BrowserImagesHook;
