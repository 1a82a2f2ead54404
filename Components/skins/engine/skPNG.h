// The skin's PNG picture: a bitmap that reads PNG files (registered with the picture as
// "png" while the skin engine runs) and draws 32-bit images with their per-pixel alpha
// over what the canvas shows. Decoding is TSkinPngDecoder's; writing PNG is not offered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Components/skins/files/skPngDecoder.h"
#include "platform/Graphics.h"

// A progress report of LoadFromStream (see TSkinPngDecoder::OnProgress).
using TSkinPngProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                                                 const TRect& Rows, const std::string& Message)>;

class TSkinPngGraphic : public TBitmap {
    TARN_CLASS(TSkinPngGraphic, TBitmap)
public:
    // Copies the image properties too when Source is a TSkinPngGraphic.
    void Assign(TPersistent* Source) override;
    // Reads one PNG at the stream's position. Bad data raises EInvalidGraphic (or
    // EGraphicCompression, EColorConversionError, EReadError); the bitmap then keeps what
    // was decoded. The tRNS colour of gray and RGB images makes the bitmap transparent.
    void LoadFromStream(TStream* Stream) override;
    void Draw(TCanvas* ACanvas, const TRect& R) override;

    // A new icon of the image; the caller owns it. A 32-bit image keeps its alpha unless
    // ForceCornerTransparency makes the colour of the top-left pixel transparent instead.
    HICON CreateIcon(bool ForceCornerTransparency);

    const TSkinPngProperties& ImageProperties() const { return FProperties; }
    // Draw adds a fading mirror image, half the height, below the picture.
    bool Mirrored() const { return FMirrored; }
    void SetMirrored(bool Value) { FMirrored = Value; }

    TSkinPngProgressEvent OnProgress;

private:
    TSkinPngProperties FProperties;
    bool FMirrored = false;
};

// Makes every pure white pixel ($FFFFFF whatever its alpha) of a 32-bit bitmap of at
// least 2 x 2 pixels black and fully transparent; other bitmaps stay as they are.
void ClearWhitePixels(TBitmap* Bitmap);

// The picture's "png" format, from the skin engine's start-up to its shut-down.
void RegisterSkinPng();
void UnregisterSkinPng();
