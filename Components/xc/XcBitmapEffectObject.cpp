/*
 * Holds a bitmap's effect settings and applies them. Each setter stores the new value only when it
 * differs and then calls Changed, which drops the cached result. ApplyEffects and
 * ApplyEffectsToRect first copy a valid cached result into the target and stop there. Otherwise
 * they run the flips, greyscale, invert, brightness and alpha blend in a fixed order, and when
 * buffering is on they keep a copy of the result. The alpha settings live in a sub-object whose
 * changes reach the same path.
 */
#include "Components/xc/XcBitmapEffectObject.h"

#include <algorithm>
#include <vector>

#include "Components/xc/XcBitmapEffects.h"
#include "platform/Graphics.h"

TXcBitmapEffectObject::TXcBitmapEffectObject() : FAlphaBlend(New<TXcAlphaObject>())
{
    // Alpha changes go through SubObjectChanged, so they drop the cached result like the object's
    // own settings.
    FAlphaBlend->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

void TXcBitmapEffectObject::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcBitmapEffectObject*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The lock holds back the announcements of the copied fields and of SetBuffered, so
    // UnlockUpdate(true) sends a single one.
    LockUpdate();
    FFlipVertical = Other->FFlipVertical;
    FFlipHorizontal = Other->FFlipHorizontal;
    FGrayScale = Other->FGrayScale;
    FInvert = Other->FInvert;
    FBrightness = Other->FBrightness;
    SetBuffered(Other->FBuffered);
    FAlphaBlend->Assign(Other->FAlphaBlend.get());
    UnlockUpdate(true);
}

void TXcBitmapEffectObject::Changed()
{
    // The cache is dropped before the announcement, so a repaint caused by it recomputes the
    // effects instead of drawing the stale result.
    InvalidateBuffer();
    inherited::Changed();
}

std::string TXcBitmapEffectObject::GetSummaryText() const
{
    std::vector<const char*> Tags;
    if (FAlphaBlend->FillObject()->Style() != sfNone)
        Tags.push_back("alpha");
    if (FFlipVertical)
        Tags.push_back("FV");
    if (FFlipHorizontal)
        Tags.push_back("FH");
    if (FGrayScale)
        Tags.push_back("GS");
    if (FInvert)
        Tags.push_back("INV");
    if (FBrightness != 0)
        Tags.push_back("B");
    if (Tags.empty())
        return "{Disabled}";
    // For example, a vertical flip with greyscale gives "{FV,GS}".
    std::string Text = "{";
    for (size_t I = 0; I < Tags.size(); ++I)
        Text += std::string(I ? "," : "") + Tags[I];
    return Text + "}";
}

void TXcBitmapEffectObject::StoreFlag(bool& Field, bool Value)
{
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

void TXcBitmapEffectObject::SetFlipVertical(bool Value)
{
    StoreFlag(FFlipVertical, Value);
}

void TXcBitmapEffectObject::SetFlipHorizontal(bool Value)
{
    StoreFlag(FFlipHorizontal, Value);
}

void TXcBitmapEffectObject::SetGrayScale(bool Value)
{
    StoreFlag(FGrayScale, Value);
}

void TXcBitmapEffectObject::SetInvert(bool Value)
{
    StoreFlag(FInvert, Value);
}

void TXcBitmapEffectObject::SetMonochrome(bool Value)
{
    StoreFlag(FMonochrome, Value);
}

void TXcBitmapEffectObject::SetBuffered(bool Value)
{
    if (Value == FBuffered)
        return;
    FBuffered = Value;
    // A new buffer is empty, so it is marked invalid until an apply call fills it.
    FBufferValid = false;
    if (Value)
        FBuffer.reset(New<TBitmap>());
    else
        FBuffer.reset();
    Changed();
}

void TXcBitmapEffectObject::SetBrightness(int Value)
{
    // For example, 300 is stored as 255.
    const auto Clamped = static_cast<int16_t>(std::clamp(Value, -255, 255));
    if (Clamped == FBrightness)
        return;
    FBrightness = Clamped;
    Changed();
}

bool TXcBitmapEffectObject::IsActive() const
{
    return FFlipVertical || FFlipHorizontal || FGrayScale || FInvert || FAlphaBlend->IsActive() || FBrightness != 0;
}

namespace {
bool DrawValidBuffer(TXcBitmapEffectObject* Effect, TBitmap* Bitmap)
{
    // Without buffering, or after a change, the effects are recomputed on every call.
    if (!Effect->Buffered() || !Effect->BufferValid())
        return false;
    Bitmap->Canvas()->Draw(0, 0, Effect->Buffer());
    return true;
}

void KeepInBuffer(TXcBitmapEffectObject* Effect, TBitmap* Bitmap)
{
    if (!Effect->Buffered())
        return;
    // The buffer takes the bitmap's size, so the next cached draw covers the same area.
    Effect->Buffer()->SetSize(Bitmap->Width(), Bitmap->Height());
    Effect->Buffer()->Canvas()->Draw(0, 0, Bitmap);
    Effect->MarkBufferValid();
}

// The effects of the whole-bitmap and the part application, in their order, in place.
void ApplyPixelEffects(TXcBitmapEffectObject* Effect, TBitmap* Bitmap, const TRect& R)
{
    // Each effect reads and writes the same bitmap at the rectangle's corner, so each step works
    // on the result of the one before.
    const TPoint P = R.TopLeft();
    if (Effect->FlipVertical())
        FlipBitmapVertical(Bitmap, R, Bitmap, P);
    if (Effect->FlipHorizontal())
        FlipBitmapHorizontal(Bitmap, R, Bitmap, P);
    if (Effect->GrayScale())
        GrayScaleBitmap(Bitmap, R, Bitmap, P);
    if (Effect->Invert())
        InvertBitmap(Bitmap, R, Bitmap, P);
}
}

void ApplyEffects(TXcBitmapEffectObject* Effect, TBitmap* Bitmap)
{
    // A cache hit returns at once, so none of the steps below run.
    if (DrawValidBuffer(Effect, Bitmap))
        return;
    const TRect R = Rect(0, 0, Bitmap->Width(), Bitmap->Height());
    ApplyPixelEffects(Effect, Bitmap, R);
    if (Effect->Monochrome())
        Bitmap->SetMonochrome(true);
    if (Effect->Brightness() != 0)
        BrightenBitmap(Bitmap, R, Bitmap, {0, 0}, Effect->Brightness());
    ApplyAlpha(Effect->AlphaBlend(), Bitmap);
    KeepInBuffer(Effect, Bitmap);
}

void ApplyEffectsToRect(TXcBitmapEffectObject* Effect, TBitmap* Source, const TRect& SourceRect, TBitmap* Target,
                        const TRect& TargetRect)
{
    if (DrawValidBuffer(Effect, Target))
        return;
    const int W = SourceRect.Width();
    const int H = SourceRect.Height();
    // Copies the source's part into the target's top-left corner.
    BitBlt(Target->Canvas()->Handle(), 0, 0, W, H, Source->Canvas()->Handle(), SourceRect.Left, SourceRect.Top,
           SRCCOPY);
    ApplyPixelEffects(Effect, Target, TargetRect);
    if (Effect->Brightness() != 0)
        BrightenBitmap(Target, TargetRect, Target, TargetRect.TopLeft(), Effect->Brightness());
    TXcAlphaObject* Alpha = Effect->AlphaBlend();
    if (Alpha->FillObject()->Style() != sfNone) {
        std::unique_ptr<TBitmap, TObjectDeleter> Layer(New<TBitmap>());
        Layer->SetPixelFormat(pf24bit);
        // The layer is filled over white by the alpha's fill object and blended into TargetRect at
        // the alpha's strength.
        Layer->SetSize(W + 2, H + 2);
        Alpha->FillObject()->FillRect(Layer->Canvas(), Rect(0, 0, W + 2, H + 2), clWhite);
        BlendBitmaps(Target, Layer.get(), TargetRect, TargetRect.TopLeft(), Target, Alpha->Strength(),
                     TargetRect.TopLeft());
    }
    KeepInBuffer(Effect, Target);
}
