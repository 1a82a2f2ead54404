/*
 * Checks the program's unit start-up and shut-down from outside. After InitializeUnits, the
 * picture format registry knows PNG files and the edit glyph list holds five drawn images. Every
 * utility unit has also recorded its version, and the component, raster and control libraries have
 * built their global objects. After FinalizeUnits each of these globals is gone again. Every test
 * calls InitializeUnits before reading any global, so none depends on another having run first,
 * and only the last test calls FinalizeUnits.
 */
#include "app/ProgramUnits.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/png/PngPicture.h"
#include "Components/raster32/Rast32.h"
#include "Components/raster32/Rast32_Resamplers.h"
#include "Components/raster32/core/Rast32_Blend.h"
#include "Components/raster32/core/Rast32_System.h"
#include "Components/serialport/SerPortCtl.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/tools/kGlyphUtils.h"
#include "Components/ucl/UclBase.h"
#include "Components/ucl/UclRTTI.h"
#include "Components/ucl/system/UclAnsiStrings.h"
#include "Components/ucl/system/UclSysInfo.h"
#include "Components/ucl/system/UclUnicode.h"
#include "Components/ucl/system/UclUnitVersioning.h"
#include "Components/ucl/system/UclUnits.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcXPThemeManager.h"
#include "platform/Graphics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

TEST(ProgramUnits, PicturesLoadPngFiles)
{
    InitializeUnits();
    EXPECT_EQ(TPicture::FileFormatClass("png"), TPngPicture::StaticClass());
}

namespace {
// The 32-bit pixels of one 16 x 16 cell of an edit glyph.
std::vector<uint32_t> GlyphCell(int Image, int Cell)
{
    // The image list is 48 wide and 16 high, so one image is three 16 x 16 cells side by side. The
    // test reads cell 0 as the normal picture, 1 as the hot one and 2 as the pressed one.
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp32(48, 16));
    // A failed copy is reported, but the pixels are still read so the caller's comparisons run.
    EXPECT_TRUE(DefaultEditGlyphs()->GetRaster32(Image, Bmp.get()));
    std::vector<uint32_t> Pixels;
    // Pixel X of row Y in cell Cell sits at column Cell * 16 + X of the 32-bit scan line; cell 2,
    // X 3 reads column 35.
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            Pixels.push_back(static_cast<uint32_t*>(Bmp->ScanLine(Y))[Cell * 16 + X]);
    return Pixels;
}
}

TEST(ProgramUnits, TheEditGlyphsAreDrawnAtStart)
{
    InitializeUnits();
    TkAlphaImageList* Glyphs = DefaultEditGlyphs();
    ASSERT_NE(Glyphs, nullptr);
    EXPECT_EQ(Glyphs->Width(), 48);
    EXPECT_EQ(Glyphs->Height(), 16);
    // ASSERT here, because the loops below index five images and five names.
    ASSERT_EQ(Glyphs->Count(), 5);
    for (int Image = 0; Image < 5; ++Image) {
        SCOPED_TRACE(DefaultEditGlyphNames[Image]);
        const std::vector<uint32_t> Normal = GlyphCell(Image, 0);
        // Every picture has see-through and opaque pixels and differs from the others.
        EXPECT_TRUE(std::any_of(Normal.begin(), Normal.end(), [](uint32_t P) { return (P >> 24) == 0; }));
        // The alpha is the top byte, P >> 24: 0 is fully transparent and 255 fully opaque, so a
        // picture needs at least one pixel of each.
        EXPECT_TRUE(std::any_of(Normal.begin(), Normal.end(), [](uint32_t P) { return (P >> 24) == 255; }));
        // Each image is compared only with those before it, so each of the ten pairs among five
        // images is checked once.
        for (int Other = 0; Other < Image; ++Other)
            EXPECT_NE(Normal, GlyphCell(Other, 0)) << DefaultEditGlyphNames[Other];
        // The pressed cell sits one pixel lower and right of the hot one.
        EXPECT_NE(GlyphCell(Image, 2), GlyphCell(Image, 1));
    }
    // The document and the folder change when hot; the others do not.
    const bool HotExtra[] = {true, true, false, false, false};
    // Cell 1 must differ from cell 0 exactly for the images marked true; the others draw the same
    // picture when hot.
    for (int Image = 0; Image < 5; ++Image)
        EXPECT_EQ(GlyphCell(Image, 1) != GlyphCell(Image, 0), HotExtra[Image]) << DefaultEditGlyphNames[Image];
}

TEST(ProgramUnits, UtilityUnitsRecordTheirVersionsWhileTheProgramRunsAndNoneAfter)
{
    InitializeUnits();
    TUnitVersioning* Registry = UnitVersionRegistry();
    ASSERT_NE(Registry, nullptr);
    // The program's own module entry is found by the handle of its executable.
    const TUnitVersioningModule* Module =
        Registry->FindModule(reinterpret_cast<TModuleInstance>(GetModuleHandleA(nullptr)));
    ASSERT_NE(Module, nullptr);
    ASSERT_EQ(Module->Count(), static_cast<int>(UclUnits.size()));
    for (int I = 0; I < Module->Count(); ++I)
        EXPECT_EQ(Module->Items(I), &UclUnits[static_cast<size_t>(I)].Version) << UclUnits[static_cast<size_t>(I)].Name;
    EXPECT_EQ(std::string(UclUnits.front().Name), "UclResources");

    // What the units' start-up gathered. The tests pin ANSI code page 1252.
    EXPECT_EQ(AnsiDefaultChar, '?');
    // The stored version must equal what the same helper computes now from the platform's inputs,
    // and the flags must be those derived from it.
    EXPECT_EQ(UclSysInfo.Version, OsVersion(PlatformOsVersionInputs()));
    EXPECT_EQ(UclSysInfo.Flags.Bits(), OsFlagsOf(UclSysInfo.Version).Bits());
    EXPECT_GT(UclSysInfo.PageSize, 0u);
    EXPECT_TRUE(AnsiCharTables.Loaded);
    EXPECT_TRUE(StringCharTables.Loaded);
    EXPECT_NE(UclUnicodeLock(), nullptr);
    ASSERT_NE(UclRttiList(), nullptr);
    ASSERT_NE(SerPortCtlFont(), nullptr);
    EXPECT_EQ(SerPortCtlFont()->Name(), "Fixedsys");
    EXPECT_EQ(SerPortCtlFont()->Color(), clWhite);
    EXPECT_EQ(SerPortCtlFont()->Size(), 9);
    // The list must exist and still be empty.
    EXPECT_EQ(UclRttiList()->Count(), 0u);
    // The component library's drag cursor ids.
    EXPECT_EQ(Screen->Cursors(368), Screen->Cursors(crMultiDrag));
    EXPECT_EQ(Screen->Cursors(369), Screen->Cursors(crDrag));
    EXPECT_EQ(Screen->Cursors(371), Screen->Cursors(crMultiDrag));
    // The raster library's timer, blend tables, resampler registry and gamma table.
    EXPECT_NE(GlobalPerfTimer, nullptr);
    // The index 255 + 256 * 255 = 65535 pairs the two largest byte values; their entry must be
    // 255.
    EXPECT_EQ(ProductTable[255 + 256 * 255], 255);
    ASSERT_NE(ResamplerList(), nullptr);
    EXPECT_EQ(ResamplerList()->Find("TNearestResampler"), TNearestResampler::StaticClass());
    EXPECT_EQ(GammaTable[255], 255);
    EXPECT_EQ(GammaTable[128], 157);
    // The extended control library's application object with its timer pool, and the
    // global container.
    ASSERT_NE(xc::LibraryApplication, nullptr);
    EXPECT_EQ(xc::LibraryApplication->TimerPool()->MinInterval(), 50);
    ASSERT_NE(xc::GlobalContainer, nullptr);
    EXPECT_NE(xc::GlobalContainer->BitmapList(), nullptr);
    // Its theme manager, made without an owner, so that it hooks no window.
    ASSERT_NE(xc::XPThemeManager, nullptr);
    EXPECT_EQ(xc::XPThemeManager->Owner(), nullptr);
    EXPECT_FALSE(xc::XPThemeManager->IsHooked());

    // After FinalizeUnits the PNG format must be unregistered and each global built above must be
    // null again.
    FinalizeUnits();
    EXPECT_EQ(TPicture::FileFormatClass("png"), nullptr);
    EXPECT_EQ(DefaultEditGlyphs(), nullptr);
    EXPECT_EQ(xc::XPThemeManager, nullptr);
    EXPECT_EQ(xc::LibraryApplication, nullptr);
    EXPECT_EQ(xc::GlobalContainer, nullptr);
    EXPECT_EQ(GlobalPerfTimer, nullptr);
    EXPECT_EQ(ResamplerList(), nullptr);
    EXPECT_EQ(UnitVersionRegistry(), nullptr);
    EXPECT_EQ(UclUnicodeLock(), nullptr);
    EXPECT_EQ(UclRttiList(), nullptr);
    EXPECT_EQ(SerPortCtlFont(), nullptr);
    // The registry's shared block is named after the process: process 1234 gives
    // "ShmUCL_UnitVersions_1234". OpenFileMappingA returns null when no mapping of that name
    // exists, so the block must have been released.
    const std::string BlockName = "ShmUCL_UnitVersions_" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, BlockName.c_str()), nullptr);
}
