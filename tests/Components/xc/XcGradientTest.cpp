// The gradient description: its ramp, palette, summary, assignment and stored colour list.
#include "Components/xc/XcGradient.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcSysIn.h"
#include "platform/Graphics.h"
#include "platform/core/Streams.h"

namespace {
using TGradientHolder = std::unique_ptr<TXcGradient, TObjectDeleter>;

// Wraps a new gradient so it is freed through TObjectDeleter; when Changes is given, each OnChange
// call adds one to it.
TGradientHolder NewGradient(int* Changes = nullptr)
{
    TGradientHolder G(New<TXcGradient>());
    if (Changes)
        G->OnChange = [Changes](TObject*) { ++*Changes; };
    return G;
}

// Copies the stream's whole contents, from its start whatever the current position, for comparison
// with expected bytes.
std::vector<uint8_t> BytesOf(TMemoryStream& S)
{
    return {S.Memory(), S.Memory() + S.Size()};
}

TEST(XcGradient, DefaultsGiveASixteenColourBlueToBlackRamp)
{
    auto G = NewGradient();
    EXPECT_EQ(G->Color(), clBlue);
    EXPECT_EQ(G->EndColor(), clBlack);
    EXPECT_EQ(G->Style(), gstVertical);
    EXPECT_EQ(G->ColorCount(), 16);
    EXPECT_FALSE(G->PaletteRealize());
    EXPECT_TRUE(G->TwoColors());
    // With two colours the ramp has ColorCount entries running from Color to EndColor.
    ASSERT_EQ(G->Ramp().size(), 16u);
    EXPECT_EQ(G->Ramp().front(), clBlue);
    EXPECT_EQ(G->Ramp().back(), clBlack);
    EXPECT_EQ(G->Palette(), nullptr);
    EXPECT_FALSE(G->StoresColorList());
}

TEST(XcGradient, MultiColourRampJoinsSegmentsWithoutRepeatingStops)
{
    auto G = NewGradient();
    G->SetColorList({clRed, clLime, clBlue});
    G->SetTwoColors(false);
    // Segment length 16 div 3 = 5: five entries, then four more.
    ASSERT_EQ(G->Ramp().size(), 9u);
    EXPECT_EQ(G->Ramp()[0], clRed);
    EXPECT_EQ(G->Ramp()[4], clLime);
    EXPECT_EQ(G->Ramp()[8], clBlue);
    G->SetColorList({clRed});
    // The test expects an empty ramp once the list holds a single colour.
    EXPECT_TRUE(G->Ramp().empty());
}

TEST(XcGradient, EveryChangeRebuildsAlsoWhileLockedAndNotifiesOnlyUnlocked)
{
    int Changes = 0;
    auto G = NewGradient(&Changes);
    G->SetColorCount(4);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(G->Ramp().size(), 4u);
    G->SetColorCount(4);
    // Setting the count it already has does not notify.
    EXPECT_EQ(Changes, 1);
    G->LockUpdate();
    G->SetEndColor(clWhite);
    // While locked, the ramp is rebuilt at once but no notification goes out; UnlockUpdate(true)
    // then sends one.
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(G->Ramp().back(), clWhite);
    G->UnlockUpdate(true);
    EXPECT_EQ(Changes, 2);
    G->SetColorCount(1);
    // The count is clamped: 1 becomes 2 and 500 becomes 236.
    EXPECT_EQ(G->ColorCount(), 2);
    G->SetColorCount(500);
    EXPECT_EQ(G->ColorCount(), 236);
}

TEST(XcGradient, PaletteFollowsPaletteRealize)
{
    auto G = NewGradient();
    G->SetPaletteRealize(true);
    ASSERT_NE(G->Palette(), nullptr);
    // GetPaletteEntries with a null buffer returns the number of entries, so the palette must
    // track ColorCount.
    EXPECT_EQ(GetPaletteEntries(G->Palette(), 0, 0, nullptr), 16u);
    G->SetColorCount(8);
    EXPECT_EQ(GetPaletteEntries(G->Palette(), 0, 0, nullptr), 8u);
    G->SetPaletteRealize(false);
    EXPECT_EQ(G->Palette(), nullptr);
}

TEST(XcGradient, AssignCopiesEverySettingAndTheListOnce)
{
    auto Source = NewGradient();
    Source->SetColor(clRed);
    Source->SetEndColor(clYellow);
    Source->SetStyle(gstElliptic);
    Source->SetColorCount(30);
    Source->SetPaletteRealize(true);
    Source->SetColorList({clRed, clLime, clBlue});
    Source->SetTwoColors(false);
    int Changes = 0;
    auto Target = NewGradient(&Changes);
    Target->Assign(Source.get());
    // Copying all settings and the list must notify only once.
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Target->Color(), clRed);
    EXPECT_EQ(Target->EndColor(), clYellow);
    EXPECT_EQ(Target->Style(), gstElliptic);
    EXPECT_EQ(Target->ColorCount(), 30);
    EXPECT_TRUE(Target->PaletteRealize());
    EXPECT_FALSE(Target->TwoColors());
    EXPECT_EQ(Target->ColorList(), Source->ColorList());
    EXPECT_EQ(Target->Ramp(), Source->Ramp());
    EXPECT_NE(Target->Palette(), nullptr);
}

TEST(XcGradient, SummaryNamesStyleCountAndMode)
{
    const struct {
        TXcGradientStyle Style;
        bool TwoColors;
        const char* Text;
    } Cases[] = {
        {gstHorizontal, true, "horizontal, Col: 16, 2 col mode"},
        {gstElliptic, false, "elliptic, Col: 16, mult. col mode"},
        {gstBottomRight, true, "bottom right, Col: 16, 2 col mode"},
        {gstTopRightDiagonal, true, "top right diag, Col: 16, 2 col mode"},
    };
    for (const auto& C : Cases) {
        auto G = NewGradient();
        G->SetStyle(C.Style);
        G->SetTwoColors(C.TwoColors);
        // The text names the style, the ColorCount after "Col:" and the colour mode.
        EXPECT_EQ(G->GetSummaryText(), C.Text);
    }
}

TEST(XcGradient, ColorListTravelsAsAListOfIntegers)
{
    auto Source = NewGradient();
    Source->SetColorList({5, 300, clBlue, static_cast<TColor>(-2)});
    // A non-empty list is to be stored even though the gradient stays in two-colour mode.
    ASSERT_TRUE(Source->StoresColorList());
    TMemoryStream Stream;
    Source->WriteColorList(&Stream);
    const std::vector<uint8_t> Golden = {0x01, 0x02, 0x05, 0x03, 0x2C, 0x01, 0x04,
                                         0x00, 0x00, 0xFF, 0x00, 0x02, 0xFE, 0x00};
    EXPECT_EQ(BytesOf(Stream), Golden);

    int Changes = 0;
    auto Target = NewGradient(&Changes);
    Target->SetColorList({clRed});
    // Changes is reset after the earlier SetColorList so that only the read is counted, which must
    // notify once.
    Changes = 0;
    Stream.SetPosition(0);
    Target->ReadColorList(&Stream);
    EXPECT_EQ(Target->ColorList(), Source->ColorList());
    EXPECT_EQ(Changes, 1);
}

TEST(XcGradient, MalformedColorListRaisesAndKeepsTheList)
{
    const std::vector<std::vector<uint8_t>> Bad = {
        {}, {0x02}, {0x01, 0x02}, {0x01, 0x04, 0x00, 0x00}, {0x01, 0x07, 0x00}, {0x01, 0x02, 0x05},
    };
    for (const auto& Bytes : Bad) {
        SCOPED_TRACE(Bytes.size());
        auto G = NewGradient();
        G->SetColorList({clRed, clBlue});
        TMemoryStream Stream;
        if (!Bytes.empty())
            Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        Stream.SetPosition(0);
        EXPECT_THROW(G->ReadColorList(&Stream), EReadError);
        // Each malformed sequence must raise EReadError and leave the earlier list untouched.
        EXPECT_EQ(G->ColorList(), (std::vector<TColor>{clRed, clBlue}));
    }
}
}
