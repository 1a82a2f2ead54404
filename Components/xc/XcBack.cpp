/*
 * Paints the owner form's background by tiling one image-list picture over the owner control's
 * client area, and leaves every other case to the base form fill.
 */
#include "Components/xc/XcBack.h"

#include "Components/xc/XcClass.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcSysIn.h"
#include "platform/Graphics.h"

bool TXcBack::PaintFormBackground(HDC DC)
{
    TControl* Control = GetOwnerControl();
    if (!Control || PaintMode() != pcControl || ImageMissing())
        return TXcCustomFormFill::PaintFormBackground(DC);
    // Palettes are realised unless the application asks otherwise on a screen of 256
    // colours or fewer.
    const bool NoPalette = xc::LibraryApplication && (xc::LibraryApplication->Options() & aoNoPaletteRealizing) &&
                           GetScreenColorDepth() <= 8;
    const TXcDrawFlags Flags = NoPalette ? xdTile : xdTile | xdPalette;
    // The canvas only borrows DC: its handle is cleared on the normal path and before rethrowing,
    // so it does not keep the caller's DC afterwards.
    TCanvas Target;
    Target.SetHandle(DC);
    TRect Drawn;
    try {
        Image().List()->DrawInRect(&Target, Control->ClientRect(), Flags, Image().ListIndex(), Image().ImageIndex(),
                                       Drawn);
    } catch (...) {
        Target.SetHandle(nullptr);
        throw;
    }
    Target.SetHandle(nullptr);
    return true;
}
