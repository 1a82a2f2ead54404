/*
 * Holds a JPEG picture in two forms: the file's bytes exactly as loaded, and a bitmap decoded from
 * them that does the drawing and answers the size. Loading decodes the bytes into a
 * device-independent bitmap, writes that out as a bitmap file in memory and lets the bitmap load
 * it. Saving only writes the kept bytes back.
 */
#include "platform/Jpeg.h"

#include "platform/core/JpegFiles.h"
#include "platform/core/Streams.h"

TJPEGImage::TJPEGImage() : FBitmap(New<TBitmap>()) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TJPEGImage*>(Source);
    if (!Other) {
        TGraphic::Assign(Source);
        return;
    }
    FData = Other->FData;
    FBitmap->Assign(Other->FBitmap.get());
    Changed();
}

void TJPEGImage::AssignTo(TPersistent* Dest)
{
    if (auto* Bitmap = dynamic_cast<TBitmap*>(Dest)) {
        Bitmap->Assign(FBitmap.get());
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TJPEGImage::SetSize(int, int)
{
    throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::LoadFromStream(TStream* Stream)
{
    // The rest must fit the int32_t count that ReadBuffer takes.
    const int64_t Left = Stream->Size() - Stream->Position();
    if (Left <= 0 || Left > int64_t(INT32_MAX))
        throw EInvalidGraphic("JPEG error: the file holds no image");
    std::vector<uint8_t> Data(static_cast<size_t>(Left));
    Stream->ReadBuffer(Data.data(), int32_t(Left));
    const bmpfile::TDib Dib = jpegfile::Decode(Data);
    const std::vector<uint8_t> File = bmpfile::WriteFile(Dib);
    TMemoryStream Bytes;
    Bytes.WriteBuffer(File.data(), int32_t(File.size()));
    Bytes.SetPosition(0);
    FBitmap->LoadFromStream(&Bytes);
    // The bytes are kept only once the bitmap has loaded, so a decode that throws leaves FData and
    // FBitmap as they were.
    FData = std::move(Data);
    Changed();
}

void TJPEGImage::SaveToStream(TStream* Stream)
{
    // An image that was never loaded writes nothing.
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TJPEGImage::Draw(TCanvas* Canvas, const TRect& R)
{
    FBitmap->Draw(Canvas, R);
}
