#include "Components/skins/engine/kCaptionButtons.h"

TkTitleButton::TkTitleButton() : FGlyph(New<TBitmap>()) {}

TkTitleButton* TkTitleButtons::Add()
{
    FItems.emplace_back(New<TkTitleButton>());
    return FItems.back().get();
}

void TkTitleButtons::Assign(const TkTitleButtons& Source)
{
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
