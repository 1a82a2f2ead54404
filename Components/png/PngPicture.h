// The PNG picture of the toolkit: a graphic that reads PNG streams into a PNG image whose
// pixels live in a DIB section. Registered with the picture class for "PNG" by
// RegisterPngPicture.
#pragma once

#include <memory>

#include "Components/png/core/PngImage.h"
#include "platform/Graphics.h"

class TPngPicture : public TGraphic {
    TARN_CLASS(TPngPicture, TGraphic)
public:
    TPngPicture();

    TPngImage& Image() { return FImage; }
    // A canvas on the stored image's memory device context, with the image's bitmap and
    // palette selected; no handle without an image. Whenever the stored image is made anew
    // it moves to the new context; after a reload, resize or copy that failed it draws on
    // the image kept. What it draws counts for the key colour as what WritePixel writes: a
    // pixel is transparent when it shows the key's colour.
    TCanvas* ImageCanvas();

    bool Empty() const override { return FImage.Empty(); }
    int Width() const override { return int(FImage.Width()); }
    int Height() const override { return int(FImage.Height()); }
    // A new canvas size: see TPngImage::ResizeImage.
    void SetSize(int AWidth, int AHeight) override;
    // Writes the image's chunks with the image's writer settings.
    void SaveToStream(TStream* Stream) override;
    // A failed read raises the codec's exception for it.
    void LoadFromStream(TStream* Stream) override;
    // Stretched onto R: opaque, without the pixels of the transparent colour, or blended
    // by alpha over what R holds.
    void Draw(TCanvas* Canvas, const TRect& R) override;

    // Transparency, pixels and conversions.

    // nil empties the image; another PNG picture is copied; a bitmap is converted, its
    // transparent colour kept as the image's single transparent colour.
    void Assign(TPersistent* Source) override;
    // True when the image has a transparent colour or alpha.
    bool Transparent() const override;
    // The clipboard's bitmap forms load; saving gives the drawn image as a bitmap form.
    void LoadFromClipboardFormat(uint16_t Format, HANDLE Data) override;
    void SaveToClipboardFormat(uint16_t& Format, HANDLE& Data) override;
    // The image's logical palette (EPNGHeaderNotPresent without a header; 0 without one).
    HPALETTE Palette() const;
    // An image with a colour table takes Handle (and owns it) as its palette and its colours
    // into the table; any other image leaves Handle to the caller.
    void SetPalette(HPALETTE Handle);
    virtual TColor ReadPixel(int X, int Y) const;
    virtual void WritePixel(int X, int Y, TColor Colour);
    // Replaces the image by the bitmap's pixels: a palette image below 16 bits per pixel,
    // else 8-bit RGB; when Transparent, Colour is its single transparent colour.
    void CopyFromBitmapHandle(HBITMAP Handle, bool Transparent, TColor Colour);
    // The format of a bitmap that holds the image without loss (24 bits with alpha).
    TPixelFormat BitmapPixelFormat() const;

protected:
    // Into a PNG picture: a copy; into a bitmap: the image drawn at its size, a single
    // transparent colour becoming the bitmap's.
    void AssignTo(TPersistent* Dest) override;

private:
    // Before the image: the image's stores take it off their contexts as they go.
    std::unique_ptr<TCanvas, TObjectDeleter> FImageCanvas;
    TPngImage FImage;
};

// What the image canvas does after each drawing, given GetBoundsRect's answer for its
// context (Bounds, which may carry the accumulation state too, and the rectangle Drawn):
// the look-alikes of the key inside what the drawing reached become plain pixels again when
// they no longer show the key's colour; all of them are looked at when the answer is 0.
void ForgetLookalikesDrawnOver(TPngImage& Image, UINT Bounds, const RECT& Drawn);

// Registers "PNG", "Portable Network Graphics" with the picture class, once until
// UnregisterPngPicture takes it out again (at the program's shut-down).
void RegisterPngPicture();
void UnregisterPngPicture();
