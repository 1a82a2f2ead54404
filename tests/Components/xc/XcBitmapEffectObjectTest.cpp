// The effect object: its flags, activity, summary, buffer and the effects it applies.
#include "Components/xc/XcBitmapEffectObject.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {
// Objects come from New and are freed through TObjectDeleter.
template <class T>
using TEffectOwned = std::unique_ptr<T, TObjectDeleter>;

// Makes a 24-bit bitmap of one colour, so Pixels reads back exact values.
TEffectOwned<TBitmap> EffectArea(int Width, int Height, TColor Color)
{
    TEffectOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(Width, Height);
    B->Canvas()->Brush()->SetColor(Color);
    B->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return B;
}

TEST(XcBitmapEffectObject, ActivityAndSummaryByEffect)
{
    struct TCase {
        const char* Name;
        void (*Setup)(TXcBitmapEffectObject*);
        bool Active;
        const char* Summary;
    };
    // Each case gives the settings, whether the object then counts as active, and its summary;
    // monochrome alone neither activates it nor shows in the summary, and the alpha part counts
    // once its fill uses a brush.
    const TCase Cases[] = {
        {"nothing", [](TXcBitmapEffectObject*) {}, false, "{Disabled}"},
        {"monochrome only", [](TXcBitmapEffectObject* E) { E->SetMonochrome(true); }, false, "{Disabled}"},
        {"flips",
         [](TXcBitmapEffectObject* E) {
             E->SetFlipVertical(true);
             E->SetFlipHorizontal(true);
         },
         true, "{FV,FH}"},
        {"grey and inverse",
         [](TXcBitmapEffectObject* E) {
             E->SetGrayScale(true);
             E->SetInvert(true);
         },
         true, "{GS,INV}"},
        {"brightness", [](TXcBitmapEffectObject* E) { E->SetBrightness(-300); }, true, "{B}"},
        {"alpha", [](TXcBitmapEffectObject* E) { E->AlphaBlend()->FillObject()->SetStyle(sfBrush); }, true, "{alpha}"},
        {"alpha at full strength",
         [](TXcBitmapEffectObject* E) {
             E->AlphaBlend()->FillObject()->SetStyle(sfBrush);
             E->AlphaBlend()->SetStrength(1.0);
             E->SetInvert(true);
         },
         true, "{alpha,INV}"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEffectOwned<TXcBitmapEffectObject> Effect(New<TXcBitmapEffectObject>());
        C.Setup(Effect.get());
        EXPECT_EQ(Effect->IsActive(), C.Active);
        EXPECT_EQ(Effect->GetSummaryText(), C.Summary);
    }
    TEffectOwned<TXcBitmapEffectObject> Effect(New<TXcBitmapEffectObject>());
    // Brightness is clamped: -300 is stored as -255.
    Effect->SetBrightness(-300);
    EXPECT_EQ(Effect->Brightness(), -255);
}

TEST(XcBitmapEffectObject, BufferLivesWhileBufferedAndChangesInvalidateIt)
{
    TEffectOwned<TXcBitmapEffectObject> Effect(New<TXcBitmapEffectObject>());
    int Changes = 0;
    Effect->OnChange = [&](TObject*) { ++Changes; };
    EXPECT_EQ(Effect->Buffer(), nullptr);
    // Turning buffering on creates the buffer and fires one OnChange.
    Effect->SetBuffered(true);
    EXPECT_EQ(Changes, 1);
    ASSERT_NE(Effect->Buffer(), nullptr);
    Effect->SetInvert(true);
    auto B = EffectArea(2, 2, clBlack);
    // Inverting the black area gives white and leaves the buffer valid.
    ApplyEffects(Effect.get(), B.get());
    EXPECT_TRUE(Effect->BufferValid());
    EXPECT_EQ(B->Canvas()->Pixels(0, 0), clWhite);

    // A valid buffer is drawn instead of working again.
    auto Again = EffectArea(2, 2, clBlack);
    ApplyEffects(Effect.get(), Again.get());
    EXPECT_EQ(Again->Canvas()->Pixels(1, 1), clWhite);

    // This is the third change (buffering, invert, strength), and changing the alpha part also
    // invalidates the buffer.
    Effect->AlphaBlend()->SetStrength(0.5);
    EXPECT_FALSE(Effect->BufferValid());
    EXPECT_EQ(Changes, 3);
    // Turning buffering off drops the buffer.
    Effect->SetBuffered(false);
    EXPECT_EQ(Effect->Buffer(), nullptr);
}

TEST(XcBitmapEffectObject, AnyChangeOfTheEffectsInvalidatesTheBuffer)
{
    // A buffered grey-scale effect to assign from; it differs from each case's inverted effect.
    TEffectOwned<TXcBitmapEffectObject> Other(New<TXcBitmapEffectObject>());
    Other->SetBuffered(true);
    Other->SetGrayScale(true);
    struct TCase {
        const char* Name;
        std::function<void(TXcBitmapEffectObject*)> Change;
    };
    const TCase Cases[] = {
        {"flip vertical", [](TXcBitmapEffectObject* E) { E->SetFlipVertical(true); }},
        {"flip horizontal", [](TXcBitmapEffectObject* E) { E->SetFlipHorizontal(true); }},
        {"grey scale", [](TXcBitmapEffectObject* E) { E->SetGrayScale(true); }},
        {"invert", [](TXcBitmapEffectObject* E) { E->SetInvert(false); }},
        {"monochrome", [](TXcBitmapEffectObject* E) { E->SetMonochrome(true); }},
        {"brightness", [](TXcBitmapEffectObject* E) { E->SetBrightness(40); }},
        {"assign", [&](TXcBitmapEffectObject* E) { E->Assign(Other.get()); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TEffectOwned<TXcBitmapEffectObject> Effect(New<TXcBitmapEffectObject>());
        Effect->SetBuffered(true);
        // Invert starts on, so the invert case, which sets it false, is a real change.
        Effect->SetInvert(true);
        auto B = EffectArea(2, 2, clBlack);
        ApplyEffects(Effect.get(), B.get());
        ASSERT_TRUE(Effect->BufferValid());
        // Each change must invalidate a buffer that was valid just before.
        Case.Change(Effect.get());
        EXPECT_FALSE(Effect->BufferValid());
    }
}

TEST(XcBitmapEffectObject, AssignCopiesAllButMonochrome)
{
    TEffectOwned<TXcBitmapEffectObject> Source(New<TXcBitmapEffectObject>());
    Source->SetFlipVertical(true);
    Source->SetFlipHorizontal(true);
    Source->SetGrayScale(true);
    Source->SetInvert(true);
    Source->SetBrightness(12);
    Source->SetBuffered(true);
    Source->SetMonochrome(true);
    Source->AlphaBlend()->SetStrength(0.3);
    TEffectOwned<TXcBitmapEffectObject> Target(New<TXcBitmapEffectObject>());
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    // All settings arrive in one OnChange; Buffered is copied and so creates the target's buffer,
    // while Monochrome stays off.
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Target->FlipVertical());
    EXPECT_TRUE(Target->FlipHorizontal());
    EXPECT_TRUE(Target->GrayScale());
    EXPECT_TRUE(Target->Invert());
    EXPECT_EQ(Target->Brightness(), 12);
    EXPECT_TRUE(Target->Buffered());
    EXPECT_NE(Target->Buffer(), nullptr);
    EXPECT_FALSE(Target->Monochrome());
    EXPECT_FLOAT_EQ(Target->AlphaBlend()->Strength(), 0.3);
}

TEST(XcBitmapEffectObject, WholeBitmapEffectsInTheirOrder)
{
    TEffectOwned<TXcBitmapEffectObject> Effect(New<TXcBitmapEffectObject>());
    Effect->SetFlipHorizontal(true);
    Effect->SetGrayScale(true);
    Effect->SetBrightness(10);
    auto B = EffectArea(2, 1, clRed);
    B->Canvas()->SetPixels(1, 0, clBlue);
    ApplyEffects(Effect.get(), B.get());
    // Blue moves left, then grey 28 and 76, then 10 brighter.
    EXPECT_EQ(B->Canvas()->Pixels(0, 0), 0x00262626);
    // In hex, 38 is 0x26 and 86 is 0x56.
    EXPECT_EQ(B->Canvas()->Pixels(1, 0), 0x00565656);

    // With monochrome on, applying the effects also turns the target bitmap itself monochrome.
    Effect->SetMonochrome(true);
    auto M = EffectArea(2, 1, clWhite);
    ApplyEffects(Effect.get(), M.get());
    EXPECT_TRUE(M->Monochrome());
}

TEST(XcBitmapEffectObject, PartOfABackgroundIsCopiedThenChanged)
{
    TEffectOwned<TXcBitmapEffectObject> Effect(New<TXcBitmapEffectObject>());
    auto Source = EffectArea(6, 6, clBlack);
    Source->Canvas()->SetPixels(2, 2, clRed);
    auto Target = EffectArea(3, 3, clLime);
    // With no effects set, the source rectangle is copied as is: source pixel 2,2 lands at target
    // 0,0.
    ApplyEffectsToRect(Effect.get(), Source.get(), Rect(2, 2, 5, 5), Target.get(), Rect(0, 0, 3, 3));
    EXPECT_EQ(Target->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(Target->Canvas()->Pixels(1, 1), clBlack);

    Effect->SetFlipVertical(true);
    Effect->SetInvert(true);
    Effect->AlphaBlend()->FillObject()->SetStyle(sfBrush);
    Effect->AlphaBlend()->FillObject()->Brush()->SetColor(clBlack);
    Effect->AlphaBlend()->SetStrength(0.6);
    // The target rectangle is only 2 rows high, so target row 2 keeps the black it got from the
    // first copy.
    ApplyEffectsToRect(Effect.get(), Source.get(), Rect(2, 2, 5, 5), Target.get(), Rect(0, 0, 3, 2));
    // Rows 0 and 1 swap and invert (red becomes aqua at row 1), then 60 % of them over black.
    EXPECT_EQ(Target->Canvas()->Pixels(0, 1), 0x00999900);
    EXPECT_EQ(Target->Canvas()->Pixels(0, 0), 0x00999999);
    EXPECT_EQ(Target->Canvas()->Pixels(0, 2), clBlack);
}
}
