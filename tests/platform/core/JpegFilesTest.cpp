/*
 * Checks jpegfile::Decode, which turns a JPEG file into a bottom-up TDib, using files made by the
 * testjpeg encoder. Colours must come back within 3 per channel across codings and samplings.
 * Files that are too large, use too many scans, are corrupt or declare more than they hold must
 * raise EInvalidGraphic. TPeakHeap watches the heap over each decode; where it can count, the
 * tests check that refusals happen before the image buffers are made.
 */
#include "platform/core/JpegFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/TestJpegFiles.h"
#include "tests/support/PeakHeap.h"

namespace {
// B, G, R of pixel (X, Y) of a 24-bit DIB (rows bottom-up).
std::vector<int> Bgr(const bmpfile::TDib& Dib, int X, int Y)
{
    // Rows are stored bottom-up, so pixel row Y is stored row Height - 1 - Y; in a 32-row image, Y
    // = 8 is stored row 23.
    const uint8_t* P = Dib.Bits.data() + size_t(Dib.Height - 1 - Y) * Dib.Stride() + size_t(X) * 3;
    return {P[0], P[1], P[2]};
}

void ExpectNear(const std::vector<int>& Got, const std::vector<int>& Wanted)
{
    // Lossy coding shifts values slightly, so each channel may differ by up to 3.
    for (size_t K = 0; K < 3; ++K)
        EXPECT_NEAR(Got[K], Wanted[K], 3) << "channel " << K;
}
}  // namespace

TEST(JpegFiles, WholeFilesDecodeToTheirColoursWhateverTheirCoding)
{
    // Red, green / blue, white in quadrants of 2 x 2 blocks, so that no sampling below
    // reaches across a quadrant's middle.
    testjpeg::TBlocks Quadrants{4, 4, {}};
    const testjpeg::TBlocks Four = testjpeg::FourBlocks();
    // Block (X, Y) takes the colour of quadrant (Y / 2) * 2 + X / 2, so block (3, 1) takes colour
    // 1. With 8 x 8 pixels a block, the image is 32 x 32.
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X) {
            const uint8_t* C = &Four.Colors[size_t((Y / 2) * 2 + X / 2) * 3];
            Quadrants.Colors.insert(Quadrants.Colors.end(), C, C + 3);
        }
    using namespace testjpeg;
    const struct {
        const char* Name;
        unsigned Coding;
        // One horizontal and vertical sampling pair for each component; empty leaves the encoder's
        // default.
        std::vector<std::pair<int, int>> Sampling;
    } Cases[] = {
        {"baseline", Baseline, {}},
        {"progressive", Progressive, {}},
        {"arithmetic", Arithmetic, {}},
        {"arithmetic, progressive", Arithmetic | Progressive, {}},
        {"sampled 1 x 1", Baseline, {{1, 1}, {1, 1}, {1, 1}}},
        {"sampled 2 x 1", Baseline, {{2, 1}, {1, 1}, {1, 1}}},
        {"sampled 4 x 1", Baseline, {{4, 1}, {1, 1}, {1, 1}}},
        {"sampled 4 x 1 beside 1 x 4, progressive", Progressive, {{4, 1}, {1, 4}, {1, 1}}},
        {"sampled 4 x 2, arithmetic", Arithmetic, {{4, 2}, {1, 1}, {1, 1}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const bmpfile::TDib Dib = jpegfile::Decode(Encode(Quadrants, C.Coding, C.Sampling));
        ASSERT_EQ(Dib.Width, 32);
        ASSERT_EQ(Dib.Height, 32);
        EXPECT_EQ(Dib.BitCount, 24);
        EXPECT_EQ(Dib.Bits.size(), Dib.Stride() * 32);
        // The sample points sit in the middle of each 16 x 16 quadrant, away from the edges that
        // subsampling blurs.
        ExpectNear(Bgr(Dib, 8, 8), {0, 0, 255});
        ExpectNear(Bgr(Dib, 24, 8), {0, 255, 0});
        ExpectNear(Bgr(Dib, 8, 24), {255, 0, 0});
        ExpectNear(Bgr(Dib, 24, 24), {255, 255, 255});
    }
}

TEST(JpegFiles, FlatImagesThatArithmeticCodingPacksInAFewBytesLoad)
{
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
        int Side;
        std::vector<int> Bgr;
    } Cases[] = {
        {"4096 x 4096 colour",
         testjpeg::Encode(testjpeg::Flat(512, 512, 200, 40, 90), testjpeg::Arithmetic),
         4096,
         {90, 40, 200}},
        {"2048 x 2048 grey",
         testjpeg::Encode(testjpeg::Flat(256, 256, 90, 90, 90), testjpeg::Gray | testjpeg::Arithmetic),
         2048,
         {90, 90, 90}},
    };
    // Flat counts blocks, so 512 blocks give a side of 4096. The size check allows under one bit a
    // block: 4096 x 4096 / 64 = 262144 blocks, so the file must be under 32768 bytes.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Far less than a bit for each of the file's blocks.
        ASSERT_LT(C.File.size() * 8 * 64, size_t(C.Side) * size_t(C.Side));
        const bmpfile::TDib Dib = jpegfile::Decode(C.File);
        ASSERT_EQ(Dib.Width, C.Side);
        ASSERT_EQ(Dib.Height, C.Side);
        // Checking both corners shows the whole image is filled, not only its start.
        ExpectNear(Bgr(Dib, 0, 0), C.Bgr);
        ExpectNear(Bgr(Dib, C.Side - 1, C.Side - 1), C.Bgr);
    }
}

TEST(JpegFiles, AnImageWhoseDecodingNeedsMoreThanTheMemoryCapIsRefusedBeforeItIsMade)
{
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
    } Cases[] = {
        // Whole-image buffers of two bytes a sample for 3 x 16384^2 samples.
        {"16384 x 16384, every component in an empty arithmetic scan", testjpeg::EveryComponentInAnEmptyScan(16384)},
        {"6144 x 6144, every component in an empty arithmetic scan", testjpeg::EveryComponentInAnEmptyScan(6144)},
        // The bitmap alone: 3 bytes a pixel.
        {"10240 x 10240, arithmetic, sequential",
         testjpeg::Declaring(testjpeg::Encode(testjpeg::FourBlocks(), testjpeg::Arithmetic), 10240, 10240)},
    };
    // The first two cases would need 16384^2 x 3 x 2, about 1.5 GiB, and 6144^2 x 3 x 2, about 216
    // MiB, of buffers; the last needs 10240^2 x 3, 300 MiB, for the bitmap. Each must be refused
    // with a peak under 1 MiB, so the check must come before allocation.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPeakHeap Peak;
        try {
            jpegfile::Decode(C.File);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(E.Message(), "JPEG image is too large");
        }
        // Counts() is false where the heap cannot be watched, and the bound is then skipped.
        if (Peak.Counts()) {
            EXPECT_LT(Peak.Bytes(), size_t(1) << 20);
        }
    }
    // What fits under the cap is made from the empty scans.
    const std::vector<uint8_t> Small = testjpeg::EveryComponentInAnEmptyScan(1024);
    // A 1024-side file under 140 bytes still decodes with a peak below MaxMemory, so the cap
    // refuses only what exceeds it.
    ASSERT_LT(Small.size(), 140u);
    const TPeakHeap Peak;
    const bmpfile::TDib Dib = jpegfile::Decode(Small);
    EXPECT_EQ(Dib.Width, 1024);
    EXPECT_EQ(Dib.Height, 1024);
    if (Peak.Counts()) {
        EXPECT_LT(Peak.Bytes(), jpegfile::MaxMemory);
    }
}

TEST(JpegFiles, AFileThatCodesAComponentInTooManyScansIsRefusedBeforeItsImageIsMade)
{
    const int Most = jpegfile::MaxScansPerComponent;
    // MaxScansPerComponent scans are allowed and one more is refused. This holds even when a
    // marker without a length, fill bytes or a stray start of image follow the first scan, so the
    // count must carry on across them.
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
        bool Refused;
    } Cases[] = {
        {"16 x 16, the most scans", testjpeg::EmptyScans(16, Most), false},
        {"16 x 16, one scan more", testjpeg::EmptyScans(16, Most + 1), true},
        // Each of its scans would walk 422,500 blocks.
        {"5200 x 5200, every coefficient in scans of its own", testjpeg::EmptyScans(5200, 65), true},
        // Markers without a length between the scans hide none of the scans that follow.
        {"5200 x 5200, a TEM marker after the first scan", testjpeg::EmptyScans(5200, 65, {0xFF, 0x01}), true},
        {"16 x 16, the most scans, a TEM marker after the first", testjpeg::EmptyScans(16, Most, {0xFF, 0x01}), false},
        {"16 x 16, one scan more, a TEM marker after the first", testjpeg::EmptyScans(16, Most + 1, {0xFF, 0x01}),
         true},
        {"16 x 16, one scan more, fill bytes and a TEM marker after the first",
         testjpeg::EmptyScans(16, Most + 1, {0xFF, 0xFF, 0xFF, 0x01}), true},
        {"16 x 16, one scan more, SOI after the first", testjpeg::EmptyScans(16, Most + 1, {0xFF, 0xD8}), true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPeakHeap Peak;
        try {
            const bmpfile::TDib Dib = jpegfile::Decode(C.File);
            EXPECT_FALSE(C.Refused);
            EXPECT_EQ(Dib.Width, 16);
        } catch (const EInvalidGraphic& E) {
            EXPECT_TRUE(C.Refused);
            EXPECT_EQ(E.Message(), "JPEG image has too many scans");
        }
        // Only refusals must stay small; an accepted 16 x 16 image may allocate normally.
        if (Peak.Counts() && C.Refused) {
            EXPECT_LT(Peak.Bytes(), size_t(1) << 20);
        }
    }
}

TEST(JpegFiles, AGrayFileGivesEqualChannels)
{
    // One 8 x 8 block with one component, so its first value, 90, must appear in all three
    // channels.
    const bmpfile::TDib Dib = jpegfile::Decode(testjpeg::Encode({1, 1, {90, 0, 0}}, testjpeg::Gray));
    ExpectNear(Bgr(Dib, 4, 4), {90, 90, 90});
}

TEST(JpegFiles, CorruptTruncatedAndOversizedFilesRaiseTheGraphicError)
{
    const std::vector<uint8_t> Good = testjpeg::Encode(testjpeg::FourBlocks());
    std::vector<uint8_t> Damaged = Good;
    // Only the first byte changes, so the error reports the start bytes as 0x00 0xd8.
    Damaged[0] = 0;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        uint64_t Limit;
        std::string Message;
    };
    // Errors from the decoder carry its text after 'JPEG error: ', while the pixel limit has its
    // own message.
    const TCase Cases[] = {
        {"truncated", std::vector<uint8_t>(Good.begin(), Good.begin() + long(Good.size() / 2)), jpegfile::MaxPixels,
         "JPEG error: Premature end of JPEG file"},
        {"no start of image", Damaged, jpegfile::MaxPixels, "JPEG error: Not a JPEG file: starts with 0x00 0xd8"},
        {"empty", {}, jpegfile::MaxPixels, "JPEG error: Empty input file"},
        {"more pixels than allowed", Good, 255, "JPEG image is too large"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            jpegfile::Decode(C.File, C.Limit);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
    // 16 x 16 is 256 pixels: refused at a limit of 255 and decoded at 256, so the limit is
    // inclusive.
    EXPECT_EQ(jpegfile::Decode(Good, 256).Width, 16);
}

TEST(JpegFiles, AFileThatDeclaresMoreThanItHoldsEndsBeforeItsImageIsMade)
{
    // The coded data of 16 x 16 pixels under a header of 16384 x 16384.
    const auto Enlarged = [](bool Progressive) {
        return testjpeg::Declaring(testjpeg::Encode(testjpeg::FourBlocks(),
                                                    Progressive ? testjpeg::Progressive : testjpeg::Baseline),
                                   16384, 16384);
    };
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
    } Cases[] = {
        {"baseline, enlarged", Enlarged(false)},
        {"progressive, enlarged", Enlarged(true)},
        {"16384 x 16384, three components never coded", testjpeg::MostComponentsNeverCoded(16384)},
        {"5632 x 5632, three components never coded", testjpeg::MostComponentsNeverCoded(5632)},
        {"16384 x 16384, arithmetic, three components never coded",
         testjpeg::MostComponentsNeverCoded(16384, testjpeg::Progressive | testjpeg::Arithmetic)},
    };
    // Each file must run out of data and raise the corrupt-data error with a peak under 64 MiB,
    // far less than a whole 16384 x 16384 image; the printf reports the peak for inspection.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPeakHeap Peak;
        try {
            jpegfile::Decode(C.File);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(E.Message(), "JPEG error: Corrupt JPEG data: premature end of data segment");
        }
        if (Peak.Counts()) {
            EXPECT_LT(Peak.Bytes(), size_t(64) << 20);
            std::printf("%s, %zu bytes: peak heap %zu bytes\n", C.Name, C.File.size(), Peak.Bytes());
        }
    }
    // One colour codes its blocks in a few bits each, within what the bytes can hold.
    const std::vector<uint8_t> File = testjpeg::Encode(testjpeg::Flat(128, 128, 90, 90, 90));
    // 128 x 128 blocks give 1024 x 1024 pixels. The file must be under 1 MiB / 50, about 20971
    // bytes, or about 1.28 bytes a block.
    ASSERT_LT(File.size() * 50, size_t(1024) * 1024);
    EXPECT_EQ(jpegfile::Decode(File).Height, 1024);
}
