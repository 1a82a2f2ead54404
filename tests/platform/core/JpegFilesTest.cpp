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
    const uint8_t* P = Dib.Bits.data() + size_t(Dib.Height - 1 - Y) * Dib.Stride() + size_t(X) * 3;
    return {P[0], P[1], P[2]};
}

void ExpectNear(const std::vector<int>& Got, const std::vector<int>& Wanted)
{
    for (size_t K = 0; K < 3; ++K)
        EXPECT_NEAR(Got[K], Wanted[K], 3) << "channel " << K;
}
}  // namespace

TEST(JpegFiles, BaselineAndProgressiveFilesDecodeToTheirColours)
{
    for (bool Progressive : {false, true}) {
        SCOPED_TRACE(Progressive ? "progressive" : "baseline");
        const bmpfile::TDib Dib = jpegfile::Decode(testjpeg::Encode(testjpeg::FourBlocks(), false, Progressive));
        ASSERT_EQ(Dib.Width, 16);
        ASSERT_EQ(Dib.Height, 16);
        EXPECT_EQ(Dib.BitCount, 24);
        EXPECT_EQ(Dib.Bits.size(), Dib.Stride() * 16);
        ExpectNear(Bgr(Dib, 3, 3), {0, 0, 255});
        ExpectNear(Bgr(Dib, 12, 3), {0, 255, 0});
        ExpectNear(Bgr(Dib, 3, 12), {255, 0, 0});
        ExpectNear(Bgr(Dib, 12, 12), {255, 255, 255});
    }
}

TEST(JpegFiles, AGrayFileGivesEqualChannels)
{
    const bmpfile::TDib Dib = jpegfile::Decode(testjpeg::Encode({1, 1, {90, 0, 0}}, true));
    ExpectNear(Bgr(Dib, 4, 4), {90, 90, 90});
}

TEST(JpegFiles, CorruptTruncatedAndOversizedFilesRaiseTheGraphicError)
{
    const std::vector<uint8_t> Good = testjpeg::Encode(testjpeg::FourBlocks());
    std::vector<uint8_t> Damaged = Good;
    Damaged[0] = 0;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        uint64_t Limit;
        std::string Message;
    };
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
    EXPECT_EQ(jpegfile::Decode(Good, 256).Width, 16);
}

TEST(JpegFiles, AFileTooShortForTheImageItDeclaresEndsBeforeItsPixelsAreMade)
{
    for (bool Progressive : {false, true}) {
        SCOPED_TRACE(Progressive ? "progressive" : "baseline");
        // The coded data of 16 x 16 pixels under a header of 16384 x 16384.
        const std::vector<uint8_t> File =
            testjpeg::Declaring(testjpeg::Encode(testjpeg::FourBlocks(), false, Progressive), 16384, 16384);
        const TPeakHeap Peak;
        try {
            jpegfile::Decode(File);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(E.Message(), "JPEG error: Corrupt JPEG data: premature end of data segment");
        }
        if (Peak.Counts()) {
            EXPECT_LT(Peak.Bytes(), size_t(64) << 20);
            std::printf("16384 x 16384 JPEG, %zu bytes: peak heap %zu bytes\n", File.size(), Peak.Bytes());
        }
    }
    // One colour codes its blocks in a few bits each, within what the bytes can hold.
    const testjpeg::TBlocks Flat{128, 128, std::vector<uint8_t>(size_t(128) * 128 * 3, 90)};
    const std::vector<uint8_t> File = testjpeg::Encode(Flat);
    ASSERT_LT(File.size() * 50, size_t(1024) * 1024);
    EXPECT_EQ(jpegfile::Decode(File).Height, 1024);
}
