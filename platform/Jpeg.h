// A JPEG picture: the file's bytes as loaded, decoded with libjpeg into a 24-bit bitmap
// that draws it. Registered with the picture for "jpg" and "jpeg" from the start.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Graphics.h"

class TJPEGImage : public TGraphic {
    TARN_CLASS(TJPEGImage, TGraphic)
public:
    TJPEGImage();
    ~TJPEGImage() override;

    // Another JPEG image is copied, bytes and pixels.
    void Assign(TPersistent* Source) override;

    bool Empty() const override { return FData.empty(); }
    int Width() const override { return FBitmap->Width(); }
    int Height() const override { return FBitmap->Height(); }
    // A JPEG keeps the size of its file: EInvalidGraphicOperation "Cannot change the size
    // of a JPEG image".
    void SetSize(int AWidth, int AHeight) override;

    // Takes the rest of the stream as one JPEG file and decodes it at once; a corrupt or
    // truncated file raises EInvalidGraphic and leaves the image as it was.
    void LoadFromStream(TStream* Stream) override;
    // Writes the bytes that were loaded.
    void SaveToStream(TStream* Stream) override;

    void Draw(TCanvas* Canvas, const TRect& R) override;

protected:
    // A bitmap receives the decoded pixels.
    void AssignTo(TPersistent* Dest) override;

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TBitmap, TObjectDeleter> FBitmap;
};
