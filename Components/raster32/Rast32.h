// The raster library's bitmap: TRaster32, a top-down 32-bit DIB section with its own memory
// device context, so the same pixels are written through Bits and drawn on by the
// platform's text functions. Drawing operations report what they changed through
// OnAreaChanged and OnChange, both held back between BeginUpdate and EndUpdate. Also the
// conversions between the platform's colour values and pixels; the window-free types and
// helpers are in Rast32_Types.h.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/raster32/core/Rast32_Types.h"
#include "platform/SyncObjects.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TFont;
class TStream;
class TBitmap;
class TClipboard;
class TRaster32;
class TCustomResampler;

// A system colour is first resolved to the platform's current value; the pixel is opaque.
TColor32 ColorToColor32(TColor Color);
// The alpha is dropped.
TColor Color32ToColor(TColor32 Color32);

enum TDrawMode : uint8_t { dmOpaque = 0, dmBlend, dmCustom, dmTransparent };

using TAreaChangedEvent = std::function<void(TObject* Sender, const TRect& Area, uint32_t Info)>;
using TPixelCombineEvent = std::function<void(TColor32 F, TColor32& B, TColor32 M)>;

// The Info every drawing operation reports with its rectangle.
constexpr uint32_t AREAINFO_RECT = 0x80000000;

// Entry i is Round(255 (i / 255)^Gamma); the sub-pixel samplers weigh with it.
extern std::array<uint8_t, 256> GammaTable;
void BuildGammaTable(double Gamma);

class TNotifiablePersistent : public TPersistent {
    TARN_CLASS(TNotifiablePersistent, TPersistent)
public:
    virtual void BeginUpdate();
    // Reports nothing: a caller that wants one notification after a batch calls Changed.
    virtual void EndUpdate();
    virtual void Changed();
    int UpdateCount() const { return FUpdateCount; }

    TNotifyEvent OnChange;

private:
    int FUpdateCount = 0;
};

// Lock and Unlock guard the object against other threads that keep the same protocol.
class TThreadPersistent : public TNotifiablePersistent {
    TARN_CLASS(TThreadPersistent, TNotifiablePersistent)
public:
    void Lock();
    void Unlock();
    int LockCount() const { return FLockCount; }

private:
    std::unique_ptr<TCriticalSection, TObjectDeleter> FLock{New<TCriticalSection>()};
    std::atomic<int> FLockCount = 0;
};

class TCustomMap : public TThreadPersistent {
    TARN_CLASS(TCustomMap, TThreadPersistent)
public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Negative values count as 0. An unchanged size does nothing and answers False;
    // otherwise ChangeSize, Changed and OnResize follow.
    bool SetSize(int NewWidth, int NewHeight);
    void Delete() { SetSize(0, 0); }
    virtual bool Empty() const { return FWidth == 0 || FHeight == 0; }

    TNotifyEvent OnResize;

protected:
    virtual void ChangeSize(int& AWidth, int& AHeight, int NewWidth, int NewHeight);
    virtual void Resized();

private:
    int FWidth = 0;
    int FHeight = 0;
};

// Reads pixels at arbitrary positions; a subclass overrides at least one of SampleAtFixed
// and SampleAtFloat, since the base pair calls each other.
class TCustomSampler : public TNotifiablePersistent {
    TARN_CLASS(TCustomSampler, TNotifiablePersistent)
public:
    virtual TColor32 SampleAtInt(int32_t X, int32_t Y);
    virtual TColor32 SampleAtFixed(TFixed X, TFixed Y);
    virtual TColor32 SampleAtFloat(float X, float Y);
    virtual void BeginSampling() {}
    virtual void EndSampling() {}
    virtual bool HasSampleBounds() const { return false; }
    virtual TRect SampleBounds() const;
};

// A sampler that also copies a rectangle of one bitmap, stretched, onto another.
class TCustomResampler : public TCustomSampler {
    TARN_CLASS(TCustomResampler, TCustomSampler)
public:
    virtual float KernelWidth() const = 0;
    virtual void ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src,
                            const TRect& SrcRect, TDrawMode Mode, const TPixelCombineEvent& Callback) = 0;
};

class TRaster32 : public TCustomMap {
    TARN_CLASS(TRaster32, TCustomMap)
public:
    TRaster32();
    ~TRaster32() override;

    void Assign(TPersistent* Source) override;
    void Changed() override;
    void ChangedArea(const TRect& Area, uint32_t Info = AREAINFO_RECT);
    bool Empty() const override;

    TColor32* Bits() const { return FBits; }
    HBITMAP BitmapHandle() const { return FBitmapHandle; }
    HDC Handle() const { return FHandle; }
    TRect BoundsRect() const { return TRect{0, 0, Width(), Height()}; }

    const TRect& ClipRect() const { return FClipRect; }
    // Cut to the bounds; an empty intersection gives (0, 0, 0, 0). Reports nothing.
    void SetClipRect(const TRect& Value);
    void ResetClipRect() { SetClipRect(BoundsRect()); }
    bool Clipping() const { return FClipping; }
    // The clip rectangle's edges in 16.16 and 24.8 fixed point.
    const TRect& FixedClipRect() const { return FFixedClipRect; }
    const TRect& Fixed8ClipRect() const { return FFixed8ClipRect; }

    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode Value);
    TCombineMode CombineMode() const { return FCombineMode; }
    void SetCombineMode(TCombineMode Value);
    TWrapMode WrapMode() const { return FWrapMode; }
    void SetWrapMode(TWrapMode Value);
    uint32_t MasterAlpha() const { return FMasterAlpha; }
    void SetMasterAlpha(uint32_t Value);
    TColor32 OuterColor() const { return FOuterColor; }
    void SetOuterColor(TColor32 Value) { FOuterColor = Value; }

    TCustomResampler* Resampler() const { return FResampler; }
    // Frees the old resampler; nil or the current one is ignored.
    void SetResampler(TCustomResampler* Value);
    std::string ResamplerClassName() const;
    // Builds a registered resampler of that class for this bitmap; unknown names are ignored.
    void SetResamplerClassName(const std::string& Value);

    // Unchecked: callers keep the coordinates inside the bitmap.
    TColor32* RowPointer(int Y) const { return FBits + static_cast<ptrdiff_t>(Y) * Width(); }
    TColor32* PixelPtr(int X, int Y) const { return RowPointer(Y) + X; }
    TColor32 PixelAt(int X, int Y) const { return *PixelPtr(X, Y); }
    void SetPixelAt(int X, int Y, TColor32 Value) { *PixelPtr(X, Y) = Value; }
    // OuterColor outside ClipRect.
    TColor32 PixelAtClipped(int X, int Y) const;
    // The coordinates folded into ClipRect by WrapMode.
    TColor32 PixelWrapped(int X, int Y) const;

    // 24.8 and 16.16 coordinates, bilinear with the gamma-weighted fractions; the safe forms
    // answer OuterColor outside the bitmap, Wrapped folds into ClipRect without gamma.
    TColor32 SampleFixed8(int32_t X, int32_t Y) const;
    TColor32 SampleFixed8Safe(int32_t X, int32_t Y) const;
    TColor32 SampleFixed16(TFixed X, TFixed Y) const;
    TColor32 SampleFixed16Safe(TFixed X, TFixed Y) const;
    TColor32 SampleFixed16Wrapped(TFixed X, TFixed Y) const;

    void Clear(TColor32 FillColor);
    void SetAlphaAll(uint8_t Alpha = 255);
    // Right and bottom exclusive, unclipped.
    void FillRect(int X1, int Y1, int X2, int Y2, TColor32 Value);
    // Reports the drawn rectangle twice (once from FillRect), or the rectangle as given
    // when nothing of it is visible.
    void FillRectClipped(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FillRectClippedRect(const TRect& R, TColor32 Value)
    {
        FillRectClipped(R.Left, R.Top, R.Right, R.Bottom, Value);
    }
    // Both ends inclusive, unclipped, nothing reported.
    void HorzLine(int X1, int Y, int X2, TColor32 Value);
    void VertLine(int X, int Y1, int Y2, TColor32 Value);
    // Report every pixel drawn: (X1, Y, X2 + 1, Y + 1) with the clipped ends.
    void HorzLineClipped(int X1, int Y, int X2, TColor32 Value);
    void VertLineClipped(int X, int Y1, int Y2, TColor32 Value);
    void FrameRectClipped(int X1, int Y1, int X2, int Y2, TColor32 Value);
    void FrameRectClippedRect(const TRect& R, TColor32 Value)
    {
        FrameRectClipped(R.Left, R.Top, R.Right, R.Bottom, Value);
    }

    // The pattern is copied and the counter starts again at 0.
    void SetStipple(const TArrayOfColor32& Colors);
    const TArrayOfColor32& StipplePattern() const { return FStipplePattern; }
    float StippleCounter() const { return FStippleCounter; }
    void SetStippleCounter(float Value) { FStippleCounter = Value; }
    float StippleStep() const { return FStippleStep; }
    void SetStippleStep(float Value) { FStippleStep = Value; }
    void AdvanceStipple(float Length);
    // Opaque black for an empty pattern; otherwise the pattern at the counter, neighbours
    // mixed for a fractional counter, and the counter moves on by StippleStep.
    TColor32 NextStippleColor();
    // Blends or merges by CombineMode; unchecked.
    void BlendPixelAt(int X, int Y, TColor32 Value);
    // From the first end towards the second; clipped pixels still use up their colours.
    // The reported area holds every pixel drawn, whichever way the line runs.
    void HorzLineStippled(int X1, int Y, int X2);
    void VertLineStippled(int X, int Y1, int Y2);
    // Clockwise from the top-left corner, the pattern running on around the corners.
    void FrameRectStippled(int X1, int Y1, int X2, int Y2);

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TSize TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
    // In the font's colour on a transparent background, cut to ClipRect while Clipping.
    void TextOut(int X, int Y, const std::string& Text);

    void DrawTo(HDC DC, int X, int Y) const;
    void CopyMapTo(TRaster32* Dst) const;
    void CopyPropertiesTo(TRaster32* Dst) const;

    // The "Data" form: width and height as 32-bit little-endian integers, then the pixels
    // top row first, each as in memory. Broken data raises EReadError and leaves the
    // bitmap; Changed is reported in every case.
    void ReadPixelData(TStream* Stream);
    void WritePixelData(TStream* Stream) const;
    // Whether "Data" is written: against an ancestor when it is not a TRaster32 of the same
    // image, without one when this bitmap is not empty.
    bool HasPixelData(TPersistent* Ancestor) const;
    bool SameImage(const TRaster32* Other) const;

    TNotifyEvent OnHandleChanged;
    TPixelCombineEvent OnPixelCombine;
    TAreaChangedEvent OnAreaChanged;

protected:
    void AssignTo(TPersistent* Dest) override;
    void ChangeSize(int& AWidth, int& AHeight, int NewWidth, int NewHeight) override;
    virtual void HandleChanged();

private:
    void FontChanged();
    void SelectFont();
    void ReleaseSection();
    void AssignFromBitmap(TBitmap* Source);
    void AssignFromGraphic(TPersistent* Graphic);
    void AssignWithMask(TPersistent* Graphic);
    void AssignFromClipboard(TClipboard* Source);
    void FillBitmap(TBitmap* Dest) const;
    void CopyToClipboard(TClipboard* Dest) const;

    TColor32* FBits = nullptr;
    HBITMAP FBitmapHandle = nullptr;
    HDC FHandle = nullptr;
    BITMAPINFO FBitmapInfo{};
    TRect FClipRect;
    TRect FFixedClipRect;
    TRect FFixed8ClipRect;
    bool FClipping = false;
    TDrawMode FDrawMode = dmOpaque;
    TCombineMode FCombineMode = cmBlend;
    TWrapMode FWrapMode = wmClamp;
    uint32_t FMasterAlpha = 255;
    TColor32 FOuterColor = 0;
    float FStippleCounter = 0;
    TArrayOfColor32 FStipplePattern;
    float FStippleStep = 1.0f;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    // A copy of the font's description made for the context, owned here, so a change of
    // the font never deletes a font the context still has selected.
    HFONT FFontHandle = nullptr;
    TCustomResampler* FResampler = nullptr;
};

// Unit start-up: the gamma table (0.7) and the shared 8x8 bitmap that measures text for
// bitmaps without a context; the shut-down frees the bitmap.
void InitRast32();
void DoneRast32();
