// The conformance images through the picture: Windows' own imaging codecs (WIC) decode
// the valid ones to the same pixels, and a broken file loaded into a picture raises its
// exception while the picture keeps the image it had.
#include <initguid.h>
#include <wincodec.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/PngPicture.h"
#include "Components/png/core/PngImageData.h"
#include "tests/Components/png/PngConformanceSet.h"
#include "tests/Components/png/PngTestFiles.h"

namespace {
using namespace pngtest;

// The file decoded by WIC to 32-bit blue, green, red, alpha pixels; empty when WIC
// cannot decode it.
std::vector<uint32_t> DecodeWithWic(IWICImagingFactory* Factory, const std::string& Path)
{
    // Each char becomes one wide char, so the path is widened byte for byte.
    const std::wstring WidePath(Path.begin(), Path.end());
    std::vector<uint32_t> Pixels;
    IWICBitmapDecoder* Decoder = nullptr;
    if (FAILED(Factory->CreateDecoderFromFilename(WidePath.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &Decoder)))
        return Pixels;
    IWICBitmapFrameDecode* Frame = nullptr;
    IWICBitmapSource* Converted = nullptr;
    UINT Width = 0, Height = 0;
    // Each step runs only if the one before it succeeded. Any failure leaves Pixels empty, and the
    // caller's size check reports that as WIC failing. The stride is Width × 4 bytes.
    if (SUCCEEDED(Decoder->GetFrame(0, &Frame)) &&
        SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, Frame, &Converted)) &&
        SUCCEEDED(Converted->GetSize(&Width, &Height))) {
        Pixels.resize(size_t(Width) * Height);
        if (FAILED(Converted->CopyPixels(nullptr, Width * 4, UINT(Pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(Pixels.data()))))
            Pixels.clear();
    }
    // Releases only what was obtained. Decoder always exists here, because an early return covers
    // a failed creation.
    if (Converted)
        Converted->Release();
    if (Frame)
        Frame->Release();
    Decoder->Release();
    return Pixels;
}

uint8_t StoredIndex(const uint8_t* Row, uint32_t X, unsigned Bits)
{
    const unsigned Bit = X * Bits;
    return uint8_t(Row[Bit / 8] >> (8 - Bits - Bit % 8) & ((1u << Bits) - 1));
}

// The pixel as the image stores it, as blue, green, red, alpha: through the colour table
// when indexed, alpha from the alpha plane, the palette's alpha values or the key.
uint32_t StoredPixel(TPngImage& Image, const TSetImage& E, uint32_t X, uint32_t Y)
{
    TChunkIHDR* H = Image.HeaderChunk();
    const uint8_t* Row = H->PixelRow(Y);
    uint32_t Colour = 0;
    uint32_t Alpha = 255;
    if (H->Indexed()) {
        // Indices stored at 8 bits are read as whole bytes; packed ones go through StoredIndex.
        // Table colours are masked to 24 bits, and the RGB row bytes are read as blue, green, red.
        const uint8_t Index = H->DibInfo().BitCount == 8 ? Row[X] : StoredIndex(Row, X, H->DibInfo().BitCount);
        Colour = H->DibInfo().Colors[Index] & 0xFFFFFF;
        // Palette alpha comes from tRNS by index, and an alpha plane overrides it. Grey and RGB
        // with a key get alpha 0 when every sample equals the big-endian key at bytes 2C and 2C +
        // 1, and 255 otherwise.
        if (E.ColorType == 3 && E.HasTransparency)
            Alpha = Image.FindChunk<TChunktRNS>()->AlphaValues()[Index];
    } else {
        Colour = uint32_t(Row[3 * X]) | uint32_t(Row[3 * X + 1]) << 8 | uint32_t(Row[3 * X + 2]) << 16;
    }
    if (H->AlphaRow(Y))
        Alpha = H->AlphaRow(Y)[X];
    if ((E.ColorType == 0 || E.ColorType == 2) && E.HasTransparency) {
        bool IsKey = true;
        for (int C = 0; C < E.Channels(); ++C)
            IsKey = IsKey && E.Pixel(X, Y)[C] == (E.Transparency[2 * C] << 8 | E.Transparency[2 * C + 1]);
        Alpha = IsKey ? 0 : 255;
    }
    return Colour | Alpha << 24;
}

bool HasChunk(const TSetImage& E, const std::string& Type)
{
    return std::find(E.Chunks.begin(), E.Chunks.end(), Type) != E.Chunks.end();
}

class PngPictureSet : public ::testing::Test {
protected:
    // Registers the PNG picture class, then starts COM single-threaded before creating the WIC
    // factory. TearDown releases the factory before CoUninitialize.
    void SetUp() override
    {
        RegisterPngPicture();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IWICImagingFactory, reinterpret_cast<void**>(&Factory))));
    }
    void TearDown() override
    {
        if (Factory)
            Factory->Release();
        CoUninitialize();
    }

    IWICImagingFactory* Factory = nullptr;
};
}  // namespace

TEST_F(PngPictureSet, WicDecodesEveryStrictImageUpToEightBitsWithoutGammaToTheSamePixels)
{
    size_t Compared = 0;
    for (const TSetImage& E : ConformanceSet().Valid) {
        // Only strict images of at most 8 bits without gAMA are compared. The Compared count keeps
        // this filter from skipping every image unnoticed.
        if (!E.Strict || E.Depth > 8 || HasChunk(E, "gAMA"))
            continue;
        SCOPED_TRACE(E.Name);
        TPngPicture Picture;
        TMemoryStream Stream;
        const TBytes File = E.File();
        Stream.Write(File.data(), int32_t(File.size()));
        // The stream is rewound after writing, so LoadFromStream reads from the first byte.
        Stream.SetPosition(0);
        Picture.LoadFromStream(&Stream);
        const std::vector<uint32_t> Wic = DecodeWithWic(Factory, E.Path());
        ASSERT_EQ(Wic.size(), size_t(E.Width) * E.Height) << "WIC could not decode the file";
        std::vector<uint32_t> Ours;
        for (uint32_t Y = 0; Y < E.Height; ++Y)
            for (uint32_t X = 0; X < E.Width; ++X)
                Ours.push_back(StoredPixel(Picture.Image(), E, X, Y));
        EXPECT_EQ(Ours, Wic);
        ++Compared;
    }
    EXPECT_GT(Compared, 0u);
}

TEST_F(PngPictureSet, BrokenFileLoadedIntoAPictureRaisesAndThePictureKeepsItsImage)
{
    // Each broken file comes from Kept's folder and is loaded into a picture already holding Kept.
    // After the exception, the Graphic pointer and the size must be unchanged.
    const TSetImage& Kept = ConformanceSet().Valid.front();
    for (const TSetBroken& Broken : ConformanceSet().Broken) {
        SCOPED_TRACE(Broken.Name);
        TPicture Picture;
        Picture.LoadFromFile(Kept.Path());
        TGraphic* Before = Picture.Graphic();
        try {
            // The path is Kept's path up to and including the last '/', followed by the broken
            // entry's name.
            Picture.LoadFromFile(Kept.Path().substr(0, Kept.Path().rfind('/') + 1) + Broken.Name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& X) {
            EXPECT_EQ(X.Message(), Broken.Message);
        }
        EXPECT_EQ(Picture.Graphic(), Before);
        EXPECT_EQ(Picture.Width(), int(Kept.Width));
        EXPECT_EQ(Picture.Height(), int(Kept.Height));
    }
}
