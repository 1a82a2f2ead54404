// TXcBitmapEffectObject: the effects a control applies to the background it shows through
// transparency (mirroring, grey scale, inversion, brightness and an alpha blend), with an
// optional buffer of the last result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcAlphaObject.h"
#include "Components/xc/core/XcObject.h"
#include "platform/core/Types.h"

class TBitmap;

class TXcBitmapEffectObject : public TXcObject {
    TARN_CLASS(TXcBitmapEffectObject, TXcObject)
public:
    TXcBitmapEffectObject();

    // Copies the effects, Buffered and the alpha blend; Monochrome stays.
    void Assign(TPersistent* Source) override;
    // Every change, its own or its alpha blend's, invalidates the buffer, even while
    // updates are locked, so that a stale result is never drawn again.
    void Changed() override;
    // The effects that apply ("alpha", "FV", "FH", "GS", "INV", "B") or "Disabled", in braces.
    std::string GetSummaryText() const override;

    TXcAlphaObject* AlphaBlend() const { return FAlphaBlend.get(); }
    void SetAlphaBlend(TXcAlphaObject* Value) { FAlphaBlend->Assign(Value); }
    bool FlipVertical() const { return FFlipVertical; }
    void SetFlipVertical(bool Value);
    bool FlipHorizontal() const { return FFlipHorizontal; }
    void SetFlipHorizontal(bool Value);
    bool GrayScale() const { return FGrayScale; }
    void SetGrayScale(bool Value);
    bool Invert() const { return FInvert; }
    void SetInvert(bool Value);
    // Whole-bitmap application only; does not make the object active.
    bool Monochrome() const { return FMonochrome; }
    void SetMonochrome(bool Value);
    // A buffer exists only while Buffered.
    bool Buffered() const { return FBuffered; }
    void SetBuffered(bool Value);
    // -255..255, added to every colour byte.
    int Brightness() const { return FBrightness; }
    void SetBrightness(int Value);

    TBitmap* Buffer() const { return FBuffer.get(); }
    bool BufferValid() const { return FBufferValid; }
    void InvalidateBuffer() { FBufferValid = false; }
    // The buffer holds the result of the last application.
    void MarkBufferValid() { FBufferValid = true; }
    bool IsActive() const;

private:
    void StoreFlag(bool& Field, bool Value);

    std::unique_ptr<TXcAlphaObject, TObjectDeleter> FAlphaBlend;
    bool FBufferValid = false;
    bool FInvert = false;
    bool FBuffered = false;
    bool FGrayScale = false;
    bool FFlipVertical = false;
    bool FMonochrome = false;
    bool FFlipHorizontal = false;
    std::unique_ptr<TBitmap, TObjectDeleter> FBuffer;
    int16_t FBrightness = 0;
};

// Applies the effects to the whole bitmap in place (or draws the valid buffer).
void ApplyEffects(TXcBitmapEffectObject* Effect, TBitmap* Bitmap);
// Copies SourceRect of Source to Target's top-left and applies the effects over
// TargetRect (or draws the valid buffer).
void ApplyEffectsToRect(TXcBitmapEffectObject* Effect, TBitmap* Source, const TRect& SourceRect, TBitmap* Target,
                        const TRect& TargetRect);
