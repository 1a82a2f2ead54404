// The alpha object: strength, the picture taken from an image list, assignment and the
// blend of a bitmap with the fill.
#include "Components/xc/XcAlphaObject.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcImageList.h"
#include "platform/Graphics.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {
// Owning pointer that frees the library objects with their own deleter.
template <class T>
using TAlphaOwned = std::unique_ptr<T, TObjectDeleter>;

TEST(XcAlphaObject, StrengthIsClampedAndStoredUnlessDefault)
{
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    // The default strength is 0.6, and the default is not written out.
    EXPECT_FLOAT_EQ(Alpha->Strength(), 0.6);
    EXPECT_FALSE(Alpha->StoresStrength());
    int Changes = 0;
    Alpha->OnChange = [&](TObject*) { ++Changes; };
    // 0.61 differs from the default, so it raises a change and is stored. Then 3.0 clamps to 1.0
    // and -2.0 clamps to 0.0, three changes so far.
    Alpha->SetStrength(0.61);
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Alpha->StoresStrength());
    Alpha->SetStrength(3.0);
    EXPECT_EQ(Alpha->Strength(), 1.0);
    Alpha->SetStrength(-2.0);
    EXPECT_EQ(Alpha->Strength(), 0.0);
    // -1.0 clamps to 0.0 again, the value already held, so no fourth change is raised.
    Alpha->SetStrength(-1.0);
    EXPECT_EQ(Changes, 3);
}

TEST(XcAlphaObject, AStrengthThatIsNoNumberIsIgnored)
{
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    Alpha->SetStrength(0.25);
    int Changes = 0;
    Alpha->OnChange = [&](TObject*) { ++Changes; };
    // A NaN leaves the strength at 0.25 and raises no change.
    Alpha->SetStrength(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Alpha->Strength(), 0.25f);
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(Alpha->StoresStrength());
    Alpha->FillObject()->SetStyle(sfBrush);
    TAlphaOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(2, 2);
    // With a brush fill set, applying the alpha after the rejected NaN must not throw.
    EXPECT_NO_THROW(ApplyAlpha(Alpha.get(), B.get()));
}

TEST(XcAlphaObject, ActiveWithAFillBelowFullStrength)
{
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    // With no fill the alpha is inactive and the summary reads "{Disabled}".
    EXPECT_FALSE(Alpha->IsActive());
    EXPECT_EQ(Alpha->GetSummaryText(), "{Disabled}");
    Alpha->FillObject()->SetStyle(sfBrush);
    EXPECT_TRUE(Alpha->IsActive());
    EXPECT_EQ(Alpha->GetSummaryText(), "{Enabled (brush), strength: 0.600}");
    Alpha->SetStrength(1.0);
    // At full strength a fill no longer makes the alpha active.
    EXPECT_FALSE(Alpha->IsActive());
    const struct {
        TXcFillStyle Style;
        const char* Text;
    } Cases[] = {{sfBrushBitmap, "{Enabled (), strength: 1.000}"},
                 {sfBitmap, "{Enabled (bmp), strength: 1.000}"},
                 {sfBitmapList, "{Enabled (bmp), strength: 1.000}"},
                 {sfGradient, "{Enabled (grad), strength: 1.000}"}};
    // The summary still names the fill kind at strength 1.000, because it follows the fill style
    // and not IsActive.
    for (const auto& C : Cases) {
        Alpha->FillObject()->SetStyle(C.Style);
        EXPECT_EQ(Alpha->GetSummaryText(), C.Text);
    }
}

TEST(XcAlphaObject, TheSummaryWritesTheStrengthWithTheLocalesSeparator)
{
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    Alpha->FillObject()->SetStyle(sfGradient);
    const char Separator = DecimalSeparator();
    SetDecimalSeparator(',');
    const std::string Summary = Alpha->GetSummaryText();
    // The separator is restored right after the one call so later tests see the original. 0.6 is
    // then written as "0,600".
    SetDecimalSeparator(Separator);
    EXPECT_EQ(Summary, "{Enabled (grad), strength: 0,600}");
}

TEST(XcAlphaObject, PictureComesFromTheImageListAndFollowsItsChanges)
{
    TAlphaOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    // A one-strip list with a single 16×16 red image gives the alpha its picture at index 0.
    List->AddItem(nullptr);
    TAlphaOwned<TBitmap> Image(New<TBitmap>());
    Image->SetSize(16, 16);
    Image->Canvas()->Brush()->SetColor(clRed);
    Image->Canvas()->FillRect(Rect(0, 0, 16, 16));
    List->Strips(0)->AddImage(Image.get(), nullptr);

    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    int Changes = 0;
    Alpha->OnChange = [&](TObject*) { ++Changes; };
    Alpha->SetImageList(List.get());
    EXPECT_EQ(Changes, 1);
    // Linking the list raises one change and copies the strip's first image into the fill's list
    // bitmap.
    EXPECT_EQ(Alpha->FillObject()->ListBitmap()->Width(), 16);
    EXPECT_EQ(Alpha->FillObject()->ListBitmap()->Canvas()->Pixels(3, 3), clRed);
    // Index 1 has no image in the strip, so the list bitmap becomes empty.
    Alpha->SetImageIndex(1);
    EXPECT_TRUE(Alpha->FillObject()->ListBitmap()->Empty());
    Alpha->SetImageIndex(0);
    Image->Canvas()->FillRect(Rect(0, 0, 16, 16));
    Image->Canvas()->Brush()->SetColor(clBlue);
    Image->Canvas()->FillRect(Rect(0, 0, 16, 16));
    List->Strips(0)->ReplaceImage(0, Image.get(), nullptr);
    // The image is repainted blue and replaced in the strip, and the list announces the change.
    // The alpha picks up the blue picture without being set again.
    List->Changed();
    EXPECT_EQ(Alpha->FillObject()->ListBitmap()->Canvas()->Pixels(3, 3), clBlue);
    Alpha->SetImageList(nullptr);
    // Unlinking removes the alpha from the list's clients and empties its list bitmap.
    EXPECT_EQ(List->ClientCount(), 0);
    EXPECT_TRUE(Alpha->FillObject()->ListBitmap()->Empty());
}

TEST(XcAlphaObject, AssignCopiesQuietlyWithoutMovingTheLink)
{
    TAlphaOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    TAlphaOwned<TXcAlphaObject> Source(New<TXcAlphaObject>());
    Source->SetImageList(List.get());
    Source->SetStrength(0.25);
    Source->SetListIndex(2);
    Source->SetImageIndex(3);
    Source->FillObject()->SetStyle(sfGradient);
    TAlphaOwned<TXcAlphaObject> Target(New<TXcAlphaObject>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    // Assign copies the list, strength, indices and fill style without raising OnChange.
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Target->ImageList(), List.get());
    // The target is not added as a client, so the count stays at the source's one.
    EXPECT_EQ(List->ClientCount(), 1);
    EXPECT_EQ(Target->Strength(), 0.25f);
    EXPECT_EQ(Target->ListIndex(), 2);
    EXPECT_EQ(Target->ImageIndex(), 3);
    EXPECT_EQ(Target->FillObject()->Style(), sfGradient);
    Source->SetImageList(nullptr);
}

TEST(XcAlphaObject, AFreedImageListIsForgotten)
{
    // Given directly and taken over by assignment: neither keeps the freed list.
    TAlphaOwned<TXcImageList> List(New<TXcImageList>(nullptr));
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    Alpha->SetImageList(List.get());
    TAlphaOwned<TXcAlphaObject> Copy(New<TXcAlphaObject>());
    Copy->Assign(Alpha.get());
    int Changes = 0;
    Alpha->OnChange = [&](TObject*) { ++Changes; };
    // Freeing the list clears both the direct link and the link copied by assignment. It raises
    // one change on the object that linked it.
    List.reset();
    ASSERT_EQ(Alpha->ImageList(), nullptr);
    ASSERT_EQ(Copy->ImageList(), nullptr);
    EXPECT_EQ(Changes, 1);
    // After the list is freed, neither object may reach it: changing the index and unlinking run
    // without it.
    Alpha->SetImageIndex(1);
    Copy->SetImageList(nullptr);
    EXPECT_TRUE(Alpha->FillObject()->ListBitmap()->Empty());
}

// Stream tests need the application fixture, which sets up the library's global container.
class XcAlphaObjectStreams : public XcApplicationFixture {};

TEST_F(XcAlphaObjectStreams, AGlobalListIsStoredByItsNameAndAnyOtherListItself)
{
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    EXPECT_FALSE(Alpha->StoresInternal());
    EXPECT_FALSE(Alpha->StoresImageList());
    TAlphaOwned<TXcImageList> Own(New<TXcImageList>(nullptr));
    Alpha->SetImageList(Own.get());
    // A list owned outside the container is stored as the list itself, not in the internal form.
    EXPECT_FALSE(Alpha->StoresInternal());
    EXPECT_TRUE(Alpha->StoresImageList());

    Alpha->SetImageList(xc::GlobalContainer->BitmapList());
    // The global container's bitmap list switches storage to the internal form, which holds only
    // its name.
    EXPECT_TRUE(Alpha->StoresInternal());
    EXPECT_FALSE(Alpha->StoresImageList());
    TMemoryStream Stream;
    Alpha->WriteInternal(&Stream);
    // The bytes are a length of 7 followed by the seven characters of the name.
    EXPECT_EQ(StreamBytes(Stream), (TBytes{7, 'X', 'c', 'B', 'M', 'L', '3', '0'}));
    Stream.SetPosition(0);
    TAlphaOwned<TXcAlphaObject> Back(New<TXcAlphaObject>());
    // Reading the name back resolves it to the same global list.
    Back->ReadInternal(&Stream);
    EXPECT_EQ(Back->ImageList(), xc::GlobalContainer->BitmapList());
}

TEST(XcAlphaObject, ApplyAlphaBlendsWithTheFill)
{
    TAlphaOwned<TXcAlphaObject> Alpha(New<TXcAlphaObject>());
    TAlphaOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(2, 2);
    B->Canvas()->Brush()->SetColor(0x00C8C8C8);
    B->Canvas()->FillRect(Rect(0, 0, 2, 2));
    ApplyAlpha(Alpha.get(), B.get());
    // Without a fill, applying the alpha leaves the bitmap as it was, still 32 bits per pixel.
    EXPECT_EQ(B->PixelFormat(), pf32bit);
    Alpha->FillObject()->SetStyle(sfBrush);
    Alpha->FillObject()->Brush()->SetColor(0x00646464);
    ApplyAlpha(Alpha.get(), B.get());
    EXPECT_EQ(B->PixelFormat(), pf24bit);
    // With a brush fill the bitmap is converted to 24 bits and blended. 0xA0 (160) matches each
    // channel as 200 × 0.6 + 100 × 0.4 at the default strength.
    EXPECT_EQ(B->Canvas()->Pixels(1, 1), 0x00A0A0A0);
}
}
