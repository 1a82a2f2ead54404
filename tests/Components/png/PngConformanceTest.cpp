// The generated conformance images: each valid one loads with the pixels, alpha, palette,
// transparency, text and chunk list its index gives and writes back to the same image;
// each broken one raises its exception with its message.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/core/PngErrors.h"
#include "Components/png/core/PngImage.h"
#include "Components/png/core/PngImageData.h"
#include "tests/Components/png/PngConformanceSet.h"
#include "tests/Components/png/PngTestFiles.h"

namespace {
using namespace pngtest;

using TClassCheck = bool (*)(const Exception&);
// Reports whether the caught object's dynamic type is T or a class derived from T, so an exception
// derived from the named class also passes.
template <class T>
bool IsA(const Exception& E)
{
    return dynamic_cast<const T*>(&E) != nullptr;
}

// Maps each exception class name, spelled as the broken-file index spells it, to a check on the
// caught object. A name missing from this map fails the broken-file test at its count check,
// before the file is loaded.
const std::map<std::string, TClassCheck> ExceptionClasses = {
    {"EPNGInvalidFileHeader", IsA<EPNGInvalidFileHeader>},
    {"EPngUnexpectedEnd", IsA<EPngUnexpectedEnd>},
    {"EPNGIHDRNotFirst", IsA<EPNGIHDRNotFirst>},
    {"EPNGUnknownCriticalChunk", IsA<EPNGUnknownCriticalChunk>},
    {"EPNGNoImageData", IsA<EPNGNoImageData>},
    {"EPngInvalidCRC", IsA<EPngInvalidCRC>},
    {"EPngInvalidIHDR", IsA<EPngInvalidIHDR>},
    {"EPNGSizeExceeds", IsA<EPNGSizeExceeds>},
    {"EPNGUnknownCompression", IsA<EPNGUnknownCompression>},
    {"EPNGUnknownInterlace", IsA<EPNGUnknownInterlace>},
    {"EPNGInvalidPalette", IsA<EPNGInvalidPalette>},
    {"EPNGMissingMultipleIDAT", IsA<EPNGMissingMultipleIDAT>},
    {"EPNGZLIBError", IsA<EPNGZLIBError>},
    {"EPNGOutMemory", IsA<EPNGOutMemory>},
};

// Reads pixel X's Bits-wide field from a row packed high bits first. Example: Bits 4, X 3 gives
// Bit 12, so byte 1, shift 8 - 4 - 4 = 0, mask 0xF: the low nibble of Row[1].
uint8_t StoredPacked(const uint8_t* Row, uint32_t X, unsigned Bits)
{
    const unsigned Bit = X * Bits;
    return uint8_t(Row[Bit / 8] >> (8 - Bits - Bit % 8) & ((1u << Bits) - 1));
}

// The stored form of every sample the index gives, beside what the image stores there:
// packed greys (2-bit ones as 5 × s) and indices, high bytes of 16-bit samples with the
// low bytes in their plane, colour through the decode gamma table in blue, green, red
// order, alpha in its plane.
void ExpectStoredSamples(TPngImage& Image, const TSetImage& E)
{
    // Bits is the stored bit count, not the PNG depth: 2-bit grey is stored in 4 bits, and 5 × s
    // spreads samples 0..3 onto 0, 5, 10, 15. Low rows are read only when HasLowBytes reports
    // them.
    TChunkIHDR* H = Image.HeaderChunk();
    const uint8_t* G = Image.DecodeGamma;
    const unsigned Bits = H->DibInfo().BitCount;
    TBytes Expected, Actual;
    // Collects expected and actual bytes in two parallel lists, so one comparison at the end
    // covers every sample of the image.
    auto Put = [&](unsigned Want, unsigned Got) {
        Expected.push_back(uint8_t(Want));
        Actual.push_back(uint8_t(Got));
    };
    for (uint32_t Y = 0; Y < E.Height; ++Y) {
        const uint8_t* Row = H->PixelRow(Y);
        const uint8_t* Low = H->HasLowBytes() ? H->LowByteRow(Y) : nullptr;
        const uint8_t* Alpha = H->AlphaRow(Y);
        for (uint32_t X = 0; X < E.Width; ++X) {
            const uint16_t* S = E.Pixel(X, Y);
            // High gives the stored plane's byte: the top byte at depth 16, otherwise the whole
            // sample. LowOf gives the low byte, which is used only at depth 16.
            auto High = [&](int C) { return unsigned(E.Depth == 16 ? S[C] >> 8 : S[C]); };
            auto LowOf = [&](int C) { return unsigned(S[C] & 0xFF); };
            switch (E.ColorType) {
            case 0:
            case 3:
                if (E.Depth < 16) {
                    // Grey and palette below 16 bits stay packed in the row. Example: a 2-bit grey
                    // sample of 3 is expected as 15.
                    Put(E.ColorType == 0 && E.Depth == 2 ? 5 * S[0] : S[0], StoredPacked(Row, X, Bits));
                } else {
                    // 16-bit grey keeps one byte per pixel in the main row and its low byte at the
                    // same column of the low plane.
                    Put(High(0), Row[X]);
                    Put(LowOf(0), Low[X]);
                }
                break;
            case 4:
                // Grey with alpha: grey's high byte goes in the row and alpha's high byte in the
                // alpha plane. At depth 16 only the grey's low byte is checked.
                Put(High(0), Row[X]);
                Put(High(1), Alpha[X]);
                if (E.Depth == 16)
                    Put(LowOf(0), Low[X]);
                break;
            // RGB and RGBA: channel C sits at byte 2 - C of the pixel, so red is last. High and
            // low bytes both pass through the decode gamma table. Example: X 1, C 0 (red) is
            // Row[5].
            default:
                for (int C = 0; C < 3; ++C) {
                    Put(G[High(C)], Row[3 * X + 2 - C]);
                    if (E.Depth == 16)
                        Put(G[LowOf(C)], Low[3 * X + 2 - C]);
                }
                if (E.ColorType == 6)
                    Put(High(3), Alpha[X]);
                break;
            }
        }
    }
    EXPECT_EQ(Actual, Expected);
}

// Checks a loaded image against its index entry in this order: header fields, interlace, chunk
// list, stored samples, then palette, transparency, gamma and text where the entry gives them.
void ExpectAsIndexed(TPngImage& Image, const TSetImage& E)
{
    TChunkIHDR* H = Image.HeaderChunk();
    EXPECT_EQ(H->Width(), E.Width);
    EXPECT_EQ(H->Height(), E.Height);
    EXPECT_EQ(H->ColorType(), E.ColorType);
    EXPECT_EQ(H->BitDepth(), E.Depth);
    EXPECT_EQ(Image.InterlaceKind, E.Interlace);
    EXPECT_EQ(ChunkTypes(Image), E.Chunks);
    ExpectStoredSamples(Image, E);
    if (!E.Palette.empty()) {
        const TPngDibInfo& Info = H->DibInfo();
        const uint8_t* G = Image.DecodeGamma;
        std::vector<TPngColor> Colors;
        // Palette colours are gamma-decoded before they are compared. The I + 2 bound drops a
        // trailing partial triple: 7 bytes give 2 colours.
        for (size_t I = 0; I + 2 < E.Palette.size(); I += 3)
            Colors.push_back(PngRgb(G[E.Palette[I]], G[E.Palette[I + 1]], G[E.Palette[I + 2]]));
        EXPECT_EQ(Info.ColorsUsed, Colors.size());
        EXPECT_EQ(std::vector<TPngColor>(Info.Colors, Info.Colors + Colors.size()), Colors);
    }
    const TChunktRNS* Transparency = Image.FindChunk<TChunktRNS>();
    // tRNS must exist exactly when the index says it does. ASSERT stops this image's remaining
    // checks on a mismatch.
    ASSERT_EQ(Transparency != nullptr, E.HasTransparency);
    if (Transparency) {
        // The expected alpha table has 256 entries; any entry the index does not give stays opaque
        // at 255.
        TBytes Alpha(256, 255);
        std::copy(E.Transparency.begin(), E.Transparency.end(), Alpha.begin());
        EXPECT_EQ(TBytes(Transparency->AlphaValues(), Transparency->AlphaValues() + 256), Alpha);
        EXPECT_EQ(Transparency->SingleTransparent(), E.SingleTransparent);
    }
    const TChunkgAMA* Gamma = Image.FindChunk<TChunkgAMA>();
    // Gamma is compared only when the index gives a nonzero value. Otherwise a gAMA chunk in the
    // image goes unchecked.
    if (E.Gamma) {
        ASSERT_NE(Gamma, nullptr);
        EXPECT_EQ(Gamma->Gamma(), E.Gamma);
    }
    const TChunktEXt* Text = Image.FindChunk<TChunktEXt>();
    ASSERT_EQ(Text != nullptr, E.HasText);
    if (Text) {
        EXPECT_EQ(Text->Keyword, E.Keyword);
        EXPECT_EQ(Text->Text, E.Text);
    }
}

// A chunk with an empty type name counts as unknown here. The round-trip test requires such bodies
// to come out byte for byte.
bool IsUnknownChunk(const TChunk& Chunk)
{
    return Chunk.ChunkTypeName().empty();
}
}  // namespace

TEST(PngConformance, EveryValidImageLoadsAsItsIndexGives)
{
    // The non-empty assert keeps the loop from passing with nothing checked.
    const std::vector<TSetImage> Images = ConformanceSet().Valid;
    ASSERT_FALSE(Images.empty());
    for (const TSetImage& E : Images) {
        SCOPED_TRACE(E.Name);
        TPngImage Image;
        Load(Image, E.File());
        ExpectAsIndexed(Image, E);
    }
}

TEST(PngConformance, EveryBrokenFileRaisesItsExceptionWithItsText)
{
    const std::vector<TSetBroken> Files = ConformanceSet().Broken;
    ASSERT_FALSE(Files.empty());
    for (const TSetBroken& E : Files) {
        SCOPED_TRACE(E.Name);
        // A class name absent from ExceptionClasses fails here, before loading.
        ASSERT_TRUE(ExceptionClasses.count(E.ExceptionClass)) << E.ExceptionClass;
        TPngImage Image;
        try {
            // If Load returns normally, that is a failure. Any Exception is checked for both its
            // class and its exact message; other thrown types are not caught.
            Load(Image, E.File());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& X) {
            EXPECT_TRUE(ExceptionClasses.at(E.ExceptionClass)(X)) << X.Message();
            EXPECT_EQ(X.Message(), E.Message);
        }
    }
}

TEST(PngConformance, EveryValidImageWrittenWithSubOrAllFiltersReadsBackTheSame)
{
    // Each valid image is saved twice: once with Sub alone and once with all five filter types.
    const TPngFilters Sets[] = {{pfSub}, {pfNone, pfSub, pfUp, pfAverage, pfPaeth}};
    for (const TSetImage& E : ConformanceSet().Valid)
        for (const TPngFilters Filters : Sets) {
            SCOPED_TRACE(::testing::Message() << E.Name << " filters " << Filters.Bits());
            const TBytes File = E.File();
            TPngImage Image;
            Load(Image, File);
            // The image that was loaded, with its filter set changed, is the reference. The reread
            // copy must match it in pixels, chunk list and interlace.
            Image.FilterSet = Filters;
            const TBytes Written = Save(Image);
            TPngImage Again;
            Load(Again, Written);
            ExpectSameImage(Image, Again);
            EXPECT_EQ(ChunkTypes(Again), ChunkTypes(Image));
            EXPECT_EQ(Again.InterlaceKind, Image.InterlaceKind);

            const std::vector<TFileChunk> Before = ChunksOf(File);
            const std::vector<TFileChunk> After = ChunksOf(Written);
            // Gathers the IDAT body sizes of the written file. Every IDAT but the last must be
            // exactly IdatLimit bytes, and the last at most that.
            std::vector<size_t> IdatSizes;
            for (const TFileChunk& C : After)
                if (C.Type == "IDAT")
                    IdatSizes.push_back(C.Body.size());
            ASSERT_FALSE(IdatSizes.empty());
            for (size_t I = 0; I + 1 < IdatSizes.size(); ++I)
                EXPECT_EQ(IdatSizes[I], Image.IdatLimit());
            EXPECT_LE(IdatSizes.back(), Image.IdatLimit());
            // Each unknown chunk's body must match the same-typed chunk in both the written file
            // and the original file.
            for (const auto& Chunk : Image.Chunks()) {
                if (!IsUnknownChunk(*Chunk))
                    continue;
                for (const TFileChunk& C : After)
                    if (C.Type == Chunk->TypeCode()) {
                        EXPECT_EQ(C.Body, Chunk->Body()) << C.Type;
                    }
                for (const TFileChunk& C : Before)
                    if (C.Type == Chunk->TypeCode()) {
                        EXPECT_EQ(C.Body, Chunk->Body()) << C.Type;
                    }
            }
        }
}
