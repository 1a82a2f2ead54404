// The PNG picture of the toolkit: a graphic that reads PNG streams into a PNG image whose
// pixels live in a DIB section. Registered with the picture class for "PNG" by
// RegisterPngPicture.
#pragma once

#include "Components/png/PngImage.h"
#include "platform/Graphics.h"

class TPngPicture : public TGraphic {
    TARN_CLASS(TPngPicture, TGraphic)
public:
    TPngPicture();

    TPngImage& Image() { return FImage; }

    bool Empty() const override { return FImage.Empty(); }
    int Width() const override { return int(FImage.Width()); }
    int Height() const override { return int(FImage.Height()); }
    // Resizing comes with the conversions; until then it raises EInvalidGraphicOperation.
    void SetSize(int AWidth, int AHeight) override;
    // Writes the image's chunks with the image's writer settings.
    void SaveToStream(TStream* Stream) override;
    // A failed read raises the codec's exception for it.
    void LoadFromStream(TStream* Stream) override;
    // The stored colours stretched onto R, without transparency.
    void Draw(TCanvas* Canvas, const TRect& R) override;

private:
    TPngImage FImage;
};

// Registers "PNG", "Portable Network Graphics" with the picture class, once.
void RegisterPngPicture();
