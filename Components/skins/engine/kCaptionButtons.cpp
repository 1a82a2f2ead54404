#include "Components/skins/engine/kCaptionButtons.h"

TkTitleButton::TkTitleButton() : FGlyph(New<TBitmap>()) {}

TkTitleButton* TkTitleButtons::Add()
{
    FItems.emplace_back(New<TkTitleButton>());
    return FItems.back().get();
}

TkTitleIcon::TkTitleIcon() : FGlyph(New<TBitmap>()) {}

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
