#include "Components/skins/kSkinMenus.h"

#include "Components/skins/kSkinManager.h"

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

bool TkSkinableMenus::PaintPopupBackground(HWND)
{
    // Backgrounds are built only while popup items are painted from the skin, which the
    // painter does not do: no window has one.
    return false;
}
