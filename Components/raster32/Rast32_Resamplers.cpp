/*
 * Resamplers and kernels that read a TRaster32 at arbitrary positions, or copy a stretched
 * rectangle of one bitmap onto another. Each ResampleTo first cuts the destination with DrawnPart.
 * It then builds per-column and per-row source mappings: nearest indices, linear pairs with 0..256
 * weights, draft blocks or kernel clusters. Each computed colour goes to DrawResampledSpan or
 * DrawResampledPixel, which apply the draw mode. Point sampling relies on state captured in
 * BeginSampling (access mode, clip, weight tables), so sampling calls belong between BeginSampling
 * and EndSampling. Kernels report property changes to their observing resampler, which forwards
 * them to its bitmap; two class registries, filled by InitRast32Resamplers, build resamplers and
 * kernels by class name.
 */
#include "Components/raster32/Rast32_Resamplers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "Components/raster32/core/Rast32_Blend.h"
#include "Components/raster32/core/Rast32_LowLevel.h"
#include "Components/raster32/core/Rast32_Math.h"

namespace {

constexpr const char* ResamplersPath = "Rast32_Resamplers";

// Each list is created by the first Add*Class call and stays null until then, so every lookup
// checks for null first.
TClassList* ResamplerRegistry = nullptr;
TClassList* KernelRegistry = nullptr;

constexpr float Pi = 3.1415926535897932385f;

// A kernel reaches no less than 0 pixels from its centre: the sampling window is built
// 2 * Ceil(width) + 1 pixels wide.
float KernelReach(float Width)
{
    // Negative widths count as 0, so the window is at least one pixel wide.
    return Width > 0 ? Width : 0;
}

float SinC(float Value)
{
    if (Value == 0)
        return 1;
    // Normalised sinc: 1 at 0, and close to 0 at every other integer, where sin(pi n) vanishes.
    return std::sin(Pi * Value) / (Pi * Value);
}

// A published Single property of a kernel, read and written through its accessors.
template <class K, float (K::*Get)() const, void (K::*Set)(float)>
TPublishedProperty FloatProperty(const char* Name)
{
    // The getter widens the float to a double. The setter narrows it back and expects the variant
    // to hold a double, since std::get throws bad_variant_access otherwise.
    return {Name, tkFloat,
            [](const TObject* Kernel) -> TPropertyValue {
                return static_cast<double>((static_cast<const K*>(Kernel)->*Get)());
            },
            [](TObject* Kernel, const TPropertyValue& Value) {
                (static_cast<K*>(Kernel)->*Set)(static_cast<float>(std::get<double>(Value)));
            },
            nullptr};
}

// Draws Count gathered source pixels onto a destination row by the draw mode, with the
// source bitmap's master alpha, combine mode and outer colour.
void DrawResampledSpan(const TColor32* Src, TColor32* Dst, int Count, const TRaster32* Source, TDrawMode Mode,
                       const TPixelCombineEvent& Callback)
{
    // Both blend tables are indexed by the source bitmap's CombineMode; only a MasterAlpha below
    // 255 selects the master-alpha variant, which gets MasterAlpha as its extra argument.
    switch (Mode) {
    case dmOpaque: MoveWords(Src, Dst, Count); break;
    case dmBlend:
        if (Source->MasterAlpha() >= 255)
            ModeBlendSpan[Source->CombineMode()](Src, Dst, Count);
        else
            ModeBlendSpanMaster[Source->CombineMode()](Src, Dst, Count, Source->MasterAlpha());
        break;
    // Colour key: a source pixel equal to the source bitmap's OuterColor leaves its destination
    // pixel unchanged.
    case dmTransparent:
        for (int I = 0; I < Count; ++I)
            if (Src[I] != Source->OuterColor())
                Dst[I] = Src[I];
        break;
    // Without a callback, dmCustom draws nothing here; KernelResample turns that case into
    // dmOpaque instead.
    case dmCustom:
        if (Callback)
            for (int I = 0; I < Count; ++I)
                Callback(Src[I], Dst[I], Source->MasterAlpha());
        break;
    }
}

// The source column (or row) of each destination one in ClipLo..ClipHi - 1.
std::vector<int> NearestMap(int SrcLo, int SrcHi, int DstLo, int DstHi, int ClipLo, int ClipHi)
{
    const int SrcW = SrcHi - SrcLo;
    const int DstW = DstHi - DstLo;
    std::vector<int> Map;
    Map.reserve(static_cast<size_t>(ClipHi - ClipLo));
    // A one-pixel destination takes the middle source pixel, so SrcLo 0 and SrcHi 5 give 2. With
    // StretchFullEdge the index is I * SrcW / DstW truncated, so 3 source pixels over 6 give 0, 0,
    // 1, 1, 2, 2. Without it, the end pixels of both ranges line up and I * (SrcW - 1) / (DstW -
    // 1) is rounded, so 3 over 4 give 0, 1, 1, 2.
    for (int X = ClipLo; X < ClipHi; ++X) {
        const int I = X - DstLo;
        if (DstW == 1)
            Map.push_back((SrcLo + SrcHi - 1) / 2);
        else if (StretchFullEdge)
            Map.push_back(static_cast<int>(std::trunc(I * (static_cast<double>(SrcW) / DstW) + SrcLo)));
        else
            Map.push_back(static_cast<int>(std::nearbyint(I * (static_cast<double>(SrcW - 1) / (DstW - 1)) + SrcLo)));
    }
    return Map;
}

void CheckNearestMap(const std::vector<int>& Map, int SrcLo, int SrcHi)
{
    // An empty clip gives an empty map with nothing to check; the map never decreases, so its
    // first and last entries bound all the others.
    if (Map.empty())
        return;
    Assert(Map.front() >= SrcLo, "", ResamplersPath, 1236);
    Assert(Map.back() < SrcHi, "", ResamplersPath, 1237);
}

// The part of the destination that is drawn: DstClip cut to the destination's bounds and
// to DstRect. The source rectangle is checked only when something is to be drawn.
bool DrawnPart(TRect& Clip, const TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, const TRaster32* Src,
               const TRect& SrcRect)
{
    // DstClip is cut to the destination bitmap first and then to DstRect, so no destination row
    // pointer is formed outside the bitmap.
    IntersectRect(Clip, DstClip, Dst->BoundsRect());
    IntersectRect(Clip, Clip, DstRect);
    if (IsRectEmpty(Clip))
        return false;
    // SrcRect must lie inside the source bitmap, but it is checked only when some destination
    // pixel would be drawn; a fully clipped call just returns false.
    if (SrcRect.Left < 0 || SrcRect.Top < 0 || SrcRect.Right > Src->Width() || SrcRect.Bottom > Src->Height())
        throw Exception("Invalid SrcRect");
    return true;
}

// One computed colour onto one destination pixel, by the draw mode.
void DrawResampledPixel(TColor32 F, TColor32& B, const TRaster32* Source, TDrawMode Mode,
                        const TPixelCombineEvent& Callback)
{
    // Unlike the span form, dmBlend here always goes through the master-alpha blender, even at
    // MasterAlpha 255.
    switch (Mode) {
    case dmOpaque: B = F; break;
    case dmBlend: ModeBlendPixelInPlaceMaster[Source->CombineMode()](F, B, Source->MasterAlpha()); break;
    case dmTransparent:
        if (F != Source->OuterColor())
            B = F;
        break;
    case dmCustom:
        if (Callback)
            Callback(F, B, Source->MasterAlpha());
        break;
    }
}

// Bits 16-23 of a weighted channel sum (weights scaled by 65536 in all); a kernel with
// negative lobes can leave 0..255, so its sums are first cut to 0..$FF0000.
TColor32 ChannelOfSum(int32_t Sum, bool Clamp)
{
    // A full-weight white channel sums to 255 * 65536 = 0xFF0000 and yields 0xFF; with Clamp, a
    // negative sum gives 0 and anything above 0xFF0000 gives 0xFF.
    if (Clamp && Sum < 0)
        return 0;
    if (Clamp && Sum > 0xFF0000)
        return 0xFF;
    return (static_cast<uint32_t>(Sum) >> 16) & 0xFF;
}

TColor32 ColorOfSums(const int32_t* Sums, bool Clamp)
{
    // Packed with alpha in bits 24-31, then red, green and blue, the order in which AddWeighted
    // fills Sums.
    return ChannelOfSum(Sums[0], Clamp) << 24 | ChannelOfSum(Sums[1], Clamp) << 16 | ChannelOfSum(Sums[2], Clamp) << 8 |
           ChannelOfSum(Sums[3], Clamp);
}

// Adds Weight times each channel (alpha, red, green, blue) of C to Sums.
void AddWeighted(int32_t* Sums, TColor32 C, int32_t Weight)
{
    Sums[0] += Weight * static_cast<int32_t>(C >> 24);
    Sums[1] += Weight * static_cast<int32_t>((C >> 16) & 0xFF);
    Sums[2] += Weight * static_cast<int32_t>((C >> 8) & 0xFF);
    Sums[3] += Weight * static_cast<int32_t>(C & 0xFF);
}

// The kernel resample hands the vector registers back on every way out, a raising
// callback included.
struct TEndMMXOnExit {
    ~TEndMMXOnExit() { EndMMX(); }
};

void KernelResample(TRaster32* Dst, const TRect& DstRect, const TRect& Clip, TRaster32* Src, const TRect& SrcRect,
                    TCustomKernel* Kernel, TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    const TEndMMXOnExit EndOnExit;
    // A custom mode without a callback becomes a plain copy. A blend at MasterAlpha 0 cannot
    // change the destination, so the function returns before any table is built.
    if (Mode == dmCustom && !Callback)
        Mode = dmOpaque;
    if (Mode == dmBlend && Src->MasterAlpha() == 0)
        return;
    // Separable filtering: one cluster of weighted source columns per clipped destination column,
    // and one cluster of source rows per destination row.
    const TMappingTable Columns =
        BuildClusterTable(SrcRect.Left, SrcRect.Right, DstRect.Left, DstRect.Right, Clip.Left, Clip.Right, Kernel);
    const TMappingTable Rows =
        BuildClusterTable(SrcRect.Top, SrcRect.Bottom, DstRect.Top, DstRect.Bottom, Clip.Top, Clip.Bottom, Kernel);
    // Empty when the source span or the clip is empty; nothing is drawn then.
    if (Columns.empty() || Rows.empty())
        return;
    // MinX..MaxX is the band of source columns that any column cluster reads, so the vertical pass
    // computes only those. Entries were clamped to the source range, so the band stays inside it.
    int MinX = INT_MAX;
    int MaxX = INT_MIN;
    for (const TCluster& Cluster : Columns)
        for (const TClusterEntry& E : Cluster) {
            MinX = std::min(MinX, E.Pos);
            MaxX = std::max(MaxX, E.Pos);
        }
    const bool Clamp = Kernel->NeedsClamping();
    // Per needed source column, the row cluster's weighted sums of its four channels.
    std::vector<int32_t> Vertical(static_cast<size_t>(MaxX - MinX + 1) * 4);
    // Each destination row first collapses its row cluster into Vertical, giving per source column
    // the four channel sums at weight scale 256; the horizontal pass multiplies by column weights,
    // reaching the 65536 scale ChannelOfSum reads. Example: white under row weights 192 and 64
    // gives 65280 per column, and a column weight of 256 makes 0xFF0000, channel 0xFF.
    for (int Y = Clip.Top; Y < Clip.Bottom; ++Y) {
        const TCluster& RowCluster = Rows[static_cast<size_t>(Y - Clip.Top)];
        // Vertical is reused for every row, so it is cleared first.
        std::fill(Vertical.begin(), Vertical.end(), 0);
        for (const TClusterEntry& R : RowCluster) {
            const TColor32* Line = Src->RowPointer(R.Pos);
            for (int X = MinX; X <= MaxX; ++X)
                AddWeighted(&Vertical[static_cast<size_t>(X - MinX) * 4], Line[X], R.Weight);
        }
        // Target[I] is destination column Clip.Left + I, the same column as Columns[I].
        TColor32* Target = Dst->PixelPtr(Clip.Left, Y);
        for (size_t I = 0; I < Columns.size(); ++I) {
            int32_t Sums[4] = {};
            for (const TClusterEntry& C : Columns[I]) {
                const int32_t* V = &Vertical[static_cast<size_t>(C.Pos - MinX) * 4];
                for (int K = 0; K < 4; ++K)
                    Sums[K] += C.Weight * V[K];
            }
            DrawResampledPixel(ColorOfSums(Sums, Clamp), Target[I], Src, Mode, Callback);
        }
    }
}

// A column (or row) of the linear stretch: the left (upper) source pixel and its weight
// 0..256 against the one after it.
struct TLinearEntry {
    int32_t Pos;
    uint32_t Weight;
};

std::vector<TLinearEntry> LinearEntries(int SrcLo, int SrcHi, int SrcSize, int DstLo, int DstHi, int ClipLo, int ClipHi)
{
    const int SrcW = SrcHi - SrcLo;
    const int DstW = DstHi - DstLo;
    // A destination one pixel wide takes the first source pixel when the centres line up.
    float Scale = 0;
    if (StretchFullEdge)
        Scale = static_cast<float>(static_cast<double>(SrcW) / DstW);
    else if (DstW > 1)
        Scale = static_cast<float>(static_cast<double>(SrcW - 1) / (DstW - 1));
    std::vector<TLinearEntry> Map;
    Map.reserve(static_cast<size_t>(ClipHi - ClipLo));
    for (int D = ClipLo; D < ClipHi; ++D) {
        const int I = D - DstLo;
        float X = StretchFullEdge ? static_cast<float>(Scale * (I + 0.5) + SrcLo - 0.5)
                                  : static_cast<float>(static_cast<double>(Scale) * I + SrcLo);
        // Clamped to the whole source bitmap, 0..SrcSize - 1, not to SrcRect.
        X = std::clamp(X, 0.0f, static_cast<float>(SrcSize - 1));
        const float Floor = std::floor(X);
        // Weight is the left pixel's share out of 256: a fraction of 0.25 gives 256 - 64 = 192.
        Map.push_back({static_cast<int32_t>(Floor), 256 - static_cast<uint32_t>(std::nearbyint((X - Floor) * 256))});
    }
    // The last source pixel has no right neighbour: the one before it takes no weight.
    for (auto It = Map.rbegin(); It != Map.rend() && It->Pos == SrcHi - 1; ++It) {
        // Weight 0 makes the two-pixel mix return the right pixel alone, the original SrcHi - 1,
        // while Pos + 1 stays inside the source. Entries never decrease, so the ones at SrcHi - 1
        // form the trailing run this loop walks.
        --It->Pos;
        It->Weight = 0;
    }
    return Map;
}

// One channel of the stretch's two-pixel mix: ((A - B) W + 256 B) shr 8, without rounding.
uint32_t InterpolateChannel(uint32_t A, uint32_t B, uint32_t W)
{
    // Example: A 200, B 100 and W 192 give (100 * 192 + 25600) >> 8 = 175; W 256 gives A, and W 0
    // gives B.
    const int32_t Mix = ((static_cast<int32_t>(A) - static_cast<int32_t>(B)) * static_cast<int32_t>(W) +
                         static_cast<int32_t>(B) * 256) >>
                        8;
    return static_cast<uint32_t>(std::clamp(Mix, 0, 255));
}

// Upper[0], Upper[1] and the two pixels below them; WX weighs the left pixels, WY the upper row.
TColor32 InterpolatePixels(uint32_t WX, uint32_t WY, const TColor32* Upper, const TColor32* Lower)
{
    TColor32 Result = 0;
    // Each 8-bit channel is mixed on its own: horizontally in both rows first, then the two
    // results vertically.
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const uint32_t U = InterpolateChannel((Upper[0] >> Shift) & 0xFF, (Upper[1] >> Shift) & 0xFF, WX);
        const uint32_t L = InterpolateChannel((Lower[0] >> Shift) & 0xFF, (Lower[1] >> Shift) & 0xFF, WX);
        Result |= InterpolateChannel(U, L, WY) << Shift;
    }
    return Result;
}

void LinearStretch(TRaster32* Dst, const TRect& DstRect, const TRect& Clip, TRaster32* Src, const TRect& SrcRect,
                   TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    const std::vector<TLinearEntry> Columns =
        LinearEntries(SrcRect.Left, SrcRect.Right, Src->Width(), DstRect.Left, DstRect.Right, Clip.Left, Clip.Right);
    const std::vector<TLinearEntry> Rows =
        LinearEntries(SrcRect.Top, SrcRect.Bottom, Src->Height(), DstRect.Top, DstRect.Bottom, Clip.Top, Clip.Bottom);
    for (int Y = Clip.Top; Y < Clip.Bottom; ++Y) {
        const TLinearEntry& Row = Rows[static_cast<size_t>(Y - Clip.Top)];
        // Both resamplers call this only for sources at least 2 pixels wide and tall. Because
        // entries at the last source row or column were moved back one, Lower and Column.Pos + 1
        // stay before the source's end.
        const TColor32* Upper = Src->RowPointer(Row.Pos);
        const TColor32* Lower = Src->RowPointer(Row.Pos + 1);
        TColor32* Target = Dst->PixelPtr(Clip.Left, Y);
        for (size_t I = 0; I < Columns.size(); ++I) {
            const TLinearEntry& Column = Columns[I];
            const TColor32 F = InterpolatePixels(Column.Weight, Row.Weight, Upper + Column.Pos, Lower + Column.Pos);
            DrawResampledPixel(F, Target[I], Src, Mode, Callback);
        }
    }
}

// Each channel summed over the block, then scaled by $1000000 div the pixel count and cut
// to bits 24-31, so blocks of any width average alike. A block of more than $1000000
// pixels would be scaled by 0 and turn black: its sums are divided by the count instead.
TColor32 AverageBlock(const TRaster32* Src, int X0, int Y0, int W, int H)
{
    // 64-bit sums, so even very large blocks of 255s cannot overflow.
    uint64_t Sums[4] = {};
    for (int Y = Y0; Y < Y0 + H; ++Y) {
        const TColor32* Line = Src->RowPointer(Y);
        for (int X = X0; X < X0 + W; ++X) {
            Sums[0] += Line[X] >> 24;
            Sums[1] += (Line[X] >> 16) & 0xFF;
            Sums[2] += (Line[X] >> 8) & 0xFF;
            Sums[3] += Line[X] & 0xFF;
        }
    }
    const uint64_t Count = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
    // Example: a 2 x 2 block of 255s sums to 1020; 0x1000000 div 4 is 0x400000, and 1020 *
    // 0x400000 >> 24 = 255.
    const auto Average = [Count](uint64_t Sum) {
        if (Count > 0x1000000)
            return static_cast<TColor32>(Sum / Count);
        return static_cast<TColor32>((Sum * (0x1000000 / Count)) >> 24);
    };
    return Average(Sums[0]) << 24 | Average(Sums[1]) << 16 | Average(Sums[2]) << 8 | Average(Sums[3]);
}

// The source block under destination I, stepped in 16.16 from the scale truncated.
struct TBlockSpan {
    int32_t First;
    int32_t Count;
};

TBlockSpan BlockSpan(int64_t Step, int SrcLo, int I)
{
    // Example: 10 source pixels over 4 give Step 2.5 * 65536 = 163840, and blocks start at 0, 2,
    // 5, 7 with 2, 3, 2, 3 pixels. Each block begins where the previous one ended, so none
    // overlap.
    const int32_t First = SrcLo + static_cast<int32_t>((Step * I) >> 16);
    const int32_t Next = SrcLo + static_cast<int32_t>((Step * (I + 1)) >> 16);
    return {First, Next - First};
}

void DraftResample(TRaster32* Dst, const TRect& DstRect, const TRect& Clip, TRaster32* Src, const TRect& SrcRect,
                   TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    // Entered only when the source is at least as large as the destination both ways, so each step
    // is at least 65536 and every block holds a pixel, which keeps AverageBlock's count above 0.
    const auto StepX = static_cast<int64_t>(static_cast<double>(SrcRect.Width()) / DstRect.Width() * 65536);
    const auto StepY = static_cast<int64_t>(static_cast<double>(SrcRect.Height()) / DstRect.Height() * 65536);
    for (int Y = Clip.Top; Y < Clip.Bottom; ++Y) {
        const TBlockSpan Rows = BlockSpan(StepY, SrcRect.Top, Y - DstRect.Top);
        TColor32* Target = Dst->PixelPtr(Clip.Left, Y);
        for (int X = Clip.Left; X < Clip.Right; ++X) {
            const TBlockSpan Columns = BlockSpan(StepX, SrcRect.Left, X - DstRect.Left);
            const TColor32 F = AverageBlock(Src, Columns.First, Rows.First, Columns.Count, Rows.Count);
            DrawResampledPixel(F, Target[X - Clip.Left], Src, Mode, Callback);
        }
    }
}

}  // namespace

// Chooses between the two coordinate mappings every stretch here uses: pixel centres aligned
// (true), or first and last pixels aligned (false).
bool StretchFullEdge = true;

// ---- the bitmap's resampler base ----

TRaster32Resampler::TRaster32Resampler(TRaster32* ABitmap) : FTransformerClass(TTransformer::StaticClass())
{
    // Attach also makes this the bitmap's resampler, and TRaster32::SetResampler frees the one it
    // held before.
    Attach(ABitmap);
}

void TRaster32Resampler::Attach(TRaster32* ABitmap)
{
    // A null bitmap leaves the resampler detached; BeginSampling then raises through
    // SampledBitmap.
    FBitmap = ABitmap;
    if (FBitmap)
        FBitmap->SetResampler(this);
}

void TRaster32Resampler::Changed()
{
    // Changes to the resampler or its kernel reach the bitmap's Changed through this method; a
    // detached resampler reports nothing.
    if (FBitmap)
        FBitmap->Changed();
}

void TRaster32Resampler::BeginSampling()
{
    // The clip is captured once, so a later change to the bitmap's ClipRect is seen only at the
    // next BeginSampling.
    FClipRect = SampledBitmap()->ClipRect();
}

TRect TRaster32Resampler::SampleBounds() const
{
    return SampledBitmap()->ClipRect();
}

TRaster32* TRaster32Resampler::SampledBitmap() const
{
    if (!FBitmap)
        throw Exception("Resampler has no bitmap");
    return FBitmap;
}

void TRaster32Resampler::SetPixelAccessMode(TPixelAccessMode Value)
{
    // Setting the current mode again reports nothing.
    if (Value == FPixelAccessMode)
        return;
    FPixelAccessMode = Value;
    Changed();
}

void TRaster32Resampler::AssignTo(TPersistent* Dest)
{
    // Copies the published properties that InitRast32Resamplers registers; any other target is
    // handled by the base class.
    if (Is<TRaster32Resampler>(Dest))
        CopyPublishedProperties(this, Dest, TTypeKinds{tkInteger, tkEnumeration, tkFloat, tkString, tkSet, tkClass});
    else
        inherited::AssignTo(Dest);
}

// ---- nearest neighbour ----

TNearestResampler::TNearestResampler(TRaster32* ABitmap) : TRaster32Resampler(ABitmap)
{
    // Paired with TNearestTransformer, whose lookups all end in SampleAtInt.
    FTransformerClass = TNearestTransformer::StaticClass();
}

void TNearestResampler::BeginSampling()
{
    inherited::BeginSampling();
    // The access mode is read once here; SampleAtInt switches on this copy, not on the live
    // property.
    FGetterMode = PixelAccessMode();
}

TColor32 TNearestResampler::SampleAtInt(int32_t X, int32_t Y)
{
    switch (FGetterMode) {
    // pamUnsafe reads without any bounds check, so coordinates outside the bitmap are the caller's
    // to avoid.
    case pamUnsafe: return Bitmap()->PixelAt(X, Y);
    case pamWrap: return Bitmap()->PixelWrapped(X, Y);
    case pamSafe: break;
    }
    // pamSafe, and any value not matched above, answers OuterColor outside the clip.
    return Bitmap()->PixelAtClipped(X, Y);
}

TColor32 TNearestResampler::SampleAtFixed(TFixed X, TFixed Y)
{
    return SampleAtInt(FixedRound(X), FixedRound(Y));
}

TColor32 TNearestResampler::SampleAtFloat(float X, float Y)
{
    return SampleAtInt(static_cast<int32_t>(std::nearbyint(X)), static_cast<int32_t>(std::nearbyint(Y)));
}

void TNearestResampler::ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src,
                                   const TRect& SrcRect, TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    TRect Clip;
    if (!DrawnPart(Clip, Dst, DstRect, DstClip, Src, SrcRect))
        return;
    const int Count = Clip.Right - Clip.Left;
    // Equal sizes need no mapping, since each destination row is the source row at a fixed offset.
    // Example: DstRect left 10, clip left 12 and SrcRect left 0 start copying at source column 2.
    if (SrcRect.Width() == DstRect.Width() && SrcRect.Height() == DstRect.Height()) {
        const int SrcX = SrcRect.Left + Clip.Left - DstRect.Left;
        const int SrcY = SrcRect.Top + Clip.Top - DstRect.Top;
        for (int Y = Clip.Top; Y < Clip.Bottom; ++Y)
            DrawResampledSpan(Src->PixelPtr(SrcX, SrcY + Y - Clip.Top), Dst->PixelPtr(Clip.Left, Y), Count, Src, Mode,
                              Callback);
        return;
    }
    const std::vector<int> Columns =
        NearestMap(SrcRect.Left, SrcRect.Right, DstRect.Left, DstRect.Right, Clip.Left, Clip.Right);
    CheckNearestMap(Columns, SrcRect.Left, SrcRect.Right);
    const std::vector<int> Rows =
        NearestMap(SrcRect.Top, SrcRect.Bottom, DstRect.Top, DstRect.Bottom, Clip.Top, Clip.Bottom);
    CheckNearestMap(Rows, SrcRect.Top, SrcRect.Bottom);
    std::vector<TColor32> Gathered(static_cast<size_t>(Count));
    int PreviousRow = -1;
    for (int Y = Clip.Top; Y < Clip.Bottom; ++Y) {
        const int SrcY = Rows[static_cast<size_t>(Y - Clip.Top)];
        TColor32* Target = Dst->PixelPtr(Clip.Left, Y);
        // In opaque mode, a source row that repeats the previous one is copied from the
        // destination row just written above. Other modes depend on the destination pixels, so
        // they gather again; PreviousRow starts at -1, which no source row equals.
        if (SrcY == PreviousRow && Mode == dmOpaque) {
            MoveWords(Target - Dst->Width(), Target, Count);
            continue;
        }
        for (int I = 0; I < Count; ++I)
            Gathered[static_cast<size_t>(I)] = Src->PixelAt(Columns[static_cast<size_t>(I)], SrcY);
        DrawResampledSpan(Gathered.data(), Target, Count, Src, Mode, Callback);
        PreviousRow = SrcY;
    }
}

// ---- linear and draft ----

TLinearResampler::TLinearResampler(TRaster32* ABitmap)
    : TRaster32Resampler(ABitmap), FLinearKernel(New<TLinearKernel>())
{
}

void TLinearResampler::BeginSampling()
{
    inherited::BeginSampling();
    FGetterMode = PixelAccessMode();
}

TColor32 TLinearResampler::SampleAtFixed(TFixed X, TFixed Y)
{
    switch (FGetterMode) {
    // Coordinates are 16.16, and each access mode uses the matching bitmap sampler.
    case pamUnsafe: return Bitmap()->SampleFixed16(X, Y);
    case pamWrap: return Bitmap()->SampleFixed16Wrapped(X, Y);
    case pamSafe: break;
    }
    return Bitmap()->SampleFixed16Safe(X, Y);
}

TColor32 TLinearResampler::SampleAtFloat(float X, float Y)
{
    // Float coordinates are converted to 16.16 first, so they get the same precision as the fixed
    // path.
    return SampleAtFixed(FloatToFixed(X), FloatToFixed(Y));
}

void TLinearResampler::ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src,
                                  const TRect& SrcRect, TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    TRect Clip;
    if (!DrawnPart(Clip, Dst, DstRect, DstClip, Src, SrcRect))
        return;
    // The bilinear stretch runs only when enlarging both ways from a source at least 2 pixels each
    // way. Shrinking, mixed scaling or a one-pixel source use the linear kernel's clusters, which
    // widen when shrinking.
    if (DstRect.Width() > SrcRect.Width() && DstRect.Height() > SrcRect.Height() && SrcRect.Width() > 1 &&
        SrcRect.Height() > 1)
        LinearStretch(Dst, DstRect, Clip, Src, SrcRect, Mode, Callback);
    else
        KernelResample(Dst, DstRect, Clip, Src, SrcRect, FLinearKernel.get(), Mode, Callback);
}

void TDraftResampler::ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src,
                                 const TRect& SrcRect, TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    TRect Clip;
    if (!DrawnPart(Clip, Dst, DstRect, DstClip, Src, SrcRect))
        return;
    // Shrinking in both directions averages whole blocks. Otherwise a source under 2 pixels either
    // way uses the linear kernel, and the rest uses the bilinear stretch.
    if (SrcRect.Width() >= DstRect.Width() && SrcRect.Height() >= DstRect.Height())
        DraftResample(Dst, DstRect, Clip, Src, SrcRect, Mode, Callback);
    else if (SrcRect.Width() < 2 || SrcRect.Height() < 2)
        KernelResample(Dst, DstRect, Clip, Src, SrcRect, LinearKernel(), Mode, Callback);
    else
        LinearStretch(Dst, DstRect, Clip, Src, SrcRect, Mode, Callback);
}

// ---- kernel resampler ----

TKernelResampler::TKernelResampler(TRaster32* ABitmap) : TRaster32Resampler(ABitmap), FKernel(New<TBoxKernel>())
{
    // The kernel reports its property changes to this resampler, which passes them on to the
    // bitmap.
    FKernel->SetObserver(this);
}

void TKernelResampler::SetKernel(TCustomKernel* Value)
{
    // Takes ownership of Value and frees the previous kernel; null or the current kernel is
    // ignored.
    if (!Value || Value == FKernel.get())
        return;
    FKernel.reset(Value);
    FKernel->SetObserver(this);
    Changed();
}

std::string TKernelResampler::KernelClassName() const
{
    return FKernel->ClassName();
}

void TKernelResampler::SetKernelClassName(const std::string& Value)
{
    // Empty, unchanged or unknown names, or a missing kernel registry, leave the current kernel in
    // place.
    if (Value.empty() || Value == KernelClassName() || !KernelRegistry)
        return;
    const TClass Class = KernelRegistry->Find(Value);
    if (!Class || !Class->NewObject)
        return;
    // The old kernel is freed before the new one is built.
    FKernel.reset();
    FKernel.reset(As<TCustomKernel>(Class->NewObject()));
    FKernel->SetObserver(this);
    Changed();
}

void TKernelResampler::SetKernelMode(TKernelMode Value)
{
    if (Value == FKernelMode)
        return;
    FKernelMode = Value;
    Changed();
}

void TKernelResampler::SetTableSize(int Value)
{
    // At least 2, because BeginSampling and WeightsAt divide by TableSize - 1.
    Value = std::max(Value, 2);
    if (Value == FTableSize)
        return;
    FTableSize = Value;
    Changed();
}

void TKernelResampler::BeginSampling()
{
    inherited::BeginSampling();
    FOuterColor = Bitmap()->OuterColor();
    // Windows span 2R + 1 pixels, where R is the kernel width rounded up: a width of 2 gives 5.
    const int R = static_cast<int>(std::ceil(FKernel->KernelWidth()));
    const int N = 2 * R + 1;
    if (PixelAccessMode() == pamWrap)
        FWrapColumns.assign(static_cast<size_t>(N), 0);
    if (FKernelMode == kmTableNearest || FKernelMode == kmTableLinear) {
        FWeightTable.reset(New<TIntegerMap>());
        FWeightTable->SetSize(N, FTableSize + 1);
        for (int I = 0; I <= FTableSize; ++I) {
            int32_t* Row = FWeightTable->ValPtr(0, I);
            const float Frac = static_cast<float>(I) / static_cast<float>(FTableSize - 1);
            int32_t Sum = 0;
            for (int J = -R; J <= R; ++J) {
                Row[J + R] =
                    static_cast<int32_t>(std::nearbyint(FKernel->Evaluate(static_cast<float>(J) + Frac) * 256));
                Sum += Row[J + R];
            }
            Row[R] += 256 - Sum;
        }
    }
    // Scratch rows that WeightsAt fills on every sample in the modes that compute weights per
    // call.
    if (FKernelMode == kmDynamic || FKernelMode == kmTableLinear) {
        FVertWeights.assign(static_cast<size_t>(N), 0);
        FHorzWeights.assign(static_cast<size_t>(N), 0);
    }
}

void TKernelResampler::EndSampling()
{
    // Frees every per-sampling table; the next BeginSampling builds them again.
    FWeightTable.reset();
    FWrapColumns = {};
    FVertWeights = {};
    FHorzWeights = {};
}

const int32_t* TKernelResampler::WeightsAt(float Frac, TArrayOfInteger& Scratch)
{
    const int R = static_cast<int>(std::ceil(FKernel->KernelWidth()));
    const int N = 2 * R + 1;
    // Returns the stored row for the nearest tabulated fraction, which already sums to 256.
    if (FKernelMode == kmTableNearest)
        return FWeightTable->ValPtr(0, static_cast<int>(std::nearbyint(Frac * static_cast<float>(FTableSize - 1))));
    if (FKernelMode == kmTableLinear) {
        // F is the table position in 16.16. The row at F >> 16 and the next one are mixed by the
        // low 16 bits with rounding, and the top 16 bits are read as signed so a falling weight
        // gets a negative step. Example: TableSize 5 and Frac 0.3 give F 78643, row 1 and fraction
        // 13107; a difference of 50 adds 10, and one of -50 adds -10.
        const auto F = static_cast<int32_t>(std::nearbyint(static_cast<double>(Frac) * (FTableSize - 1) * 65536));
        const int32_t* Row = FWeightTable->ValPtr(0, F >> 16);
        const int32_t* Next = Row + N;
        for (int J = 0; J < N; ++J) {
            const int32_t Mixed = (Next[J] - Row[J]) * (F & 0xFFFF) + 0x7FFF;
            Scratch[static_cast<size_t>(J)] = Row[J] + static_cast<int16_t>(static_cast<uint32_t>(Mixed) >> 16);
        }
    } else {
        for (int J = 0; J < N; ++J)
            Scratch[static_cast<size_t>(J)] =
                static_cast<int32_t>(std::nearbyint(FKernel->Evaluate(static_cast<float>(J - R) + Frac) * 256));
    }
    // Rounding can leave the weights a few units off 256; the centre entry takes the difference,
    // so a flat area keeps its colour.
    int32_t Sum = 0;
    for (int J = 0; J < N; ++J)
        Sum += Scratch[static_cast<size_t>(J)];
    Scratch[static_cast<size_t>(R)] += 256 - Sum;
    return Scratch.data();
}

TColor32 TKernelResampler::SampleAtFloat(float X, float Y)
{
    const int R = static_cast<int>(std::ceil(FKernel->KernelWidth()));
    // CX and CY are the coordinates rounded up, and CX - X and CY - Y, each in 0..1, select the
    // weights.
    const int CX = static_cast<int>(std::ceil(X));
    const int CY = static_cast<int>(std::ceil(Y));
    int Left = -R;
    int Right = R;
    int Top = -R;
    int Bottom = R;
    // An empty clip has no pixel to fold into, as for the bitmap's own wrapped reads.
    if (PixelAccessMode() == pamWrap && IsRectEmpty(FClipRect))
        return FOuterColor;
    // pamSafe cuts the window to the clip's pixels. It answers OuterColor when the centre pixel
    // lies left of or above the clip, or more than one pixel past its last column or row. Example:
    // clip left 0, R 2 and CX 1 give Left -1, reading columns 0 to 3.
    if (PixelAccessMode() == pamSafe) {
        const TRect& C = FClipRect;
        if (CX - R < C.Left) {
            if (CX < C.Left)
                return FOuterColor;
            Left = C.Left - CX;
        }
        if (CX + R >= C.Right) {
            if (CX > C.Right)
                return FOuterColor;
            Right = C.Right - CX - 1;
        }
        if (CY - R < C.Top) {
            if (CY < C.Top)
                return FOuterColor;
            Top = C.Top - CY;
        }
        if (CY + R >= C.Bottom) {
            if (CY > C.Bottom)
                return FOuterColor;
            Bottom = C.Bottom - CY - 1;
        }
    }
    // Adding R lets both weight pointers be indexed by offsets -R..R.
    const int32_t* HorzWeights = WeightsAt(static_cast<float>(CX) - X, FHorzWeights) + R;
    const int32_t* VertWeights = WeightsAt(static_cast<float>(CY) - Y, FVertWeights) + R;
    int32_t Sums[4] = {};
    const bool Wrap = PixelAccessMode() == pamWrap;
    // With pamWrap, each column is folded into the clip by the bitmap's WrapMode once per sample
    // and kept in FWrapColumns; rows are folded as they are read.
    const TCoordFunction Fold = CoordFunctions[Bitmap()->WrapMode()];
    if (Wrap)
        for (int I = -R; I <= R; ++I)
            FWrapColumns[static_cast<size_t>(I + R)] = Fold(CX + I, FClipRect.Left, FClipRect.Right - 1);
    for (int J = Top; J <= Bottom; ++J) {
        const int32_t VW = VertWeights[J];
        // A row with zero weight adds nothing and is skipped.
        if (VW == 0)
            continue;
        const TColor32* Line = Bitmap()->RowPointer(Wrap ? Fold(CY + J, FClipRect.Top, FClipRect.Bottom - 1) : CY + J);
        int32_t RowSums[4] = {};
        for (int I = Left; I <= Right; ++I)
            AddWeighted(RowSums, Line[Wrap ? FWrapColumns[static_cast<size_t>(I + R)] : CX + I], HorzWeights[I]);
        // Row sums are at scale 256, and the vertical weight adds another 256, giving the 65536
        // scale ColorOfSums reads.
        for (int K = 0; K < 4; ++K)
            Sums[K] += RowSums[K] * VW;
    }
    return ColorOfSums(Sums, FKernel->NeedsClamping());
}

void TKernelResampler::ResampleTo(TRaster32* Dst, const TRect& DstRect, const TRect& DstClip, TRaster32* Src,
                                  const TRect& SrcRect, TDrawMode Mode, const TPixelCombineEvent& Callback)
{
    TRect Clip;
    if (DrawnPart(Clip, Dst, DstRect, DstClip, Src, SrcRect))
        KernelResample(Dst, DstRect, Clip, Src, SrcRect, FKernel.get(), Mode, Callback);
}

// ---- mapping tables ----

TMappingTable BuildClusterTable(int SrcLo, int SrcHi, int DstLo, int DstHi, int ClipLo, int ClipHi,
                                TCustomKernel* Kernel)
{
    const int SrcW = SrcHi - SrcLo;
    const int DstW = DstHi - DstLo;
    TMappingTable Table;
    // An empty source or clip gives an empty table, which makes KernelResample return without
    // drawing.
    if (SrcW <= 0 || ClipHi <= ClipLo)
        return Table;
    Table.resize(static_cast<size_t>(ClipHi - ClipLo));
    // A one-pixel source fills every cluster with that pixel at full weight.
    if (SrcW == 1) {
        for (TCluster& Cluster : Table)
            Cluster = {{SrcLo, 256}};
        return Table;
    }
    const float Scale = StretchFullEdge ? static_cast<float>(static_cast<double>(DstW) / SrcW)
                                        : static_cast<float>(static_cast<double>(DstW - 1) / (SrcW - 1));
    // Scale is 0 only for a one-pixel destination without StretchFullEdge; an empty destination
    // has an empty clip and returned above.
    if (Scale == 0) {
        Assert(Table.size() == 1, "", ResamplersPath, 1525);
        Table[0] = {{(SrcLo + SrcHi - 1) / 2, 256}};
        return Table;
    }
    const double InvScale = 1.0 / Scale;
    const float Width = Kernel->KernelWidth();
    // Shrinking widens the kernel by 1 / Scale and flattens it by Scale.
    const float Reach = Scale >= 1 ? Width : Width / Scale;
    const float Flatten = Scale >= 1 ? 1.0f : Scale;
    // Example: full edge, 2 source pixels over 4, and a tent kernel reaching 1. Destination 1 is
    // centred at source 0.25 and its window runs -1..2, so the tent gives (0, 192) and (1, 64),
    // summing to 256. Shrinking by 2 doubles the reach and halves each weight, spreading the same
    // 256 over about twice as many pixels.
    for (int D = ClipLo; D < ClipHi; ++D) {
        const float Centre = StretchFullEdge ? static_cast<float>(InvScale * (D - DstLo + 0.5) + SrcLo - 0.5)
                                             : static_cast<float>(InvScale * (D - DstLo) + SrcLo);
        TCluster& Cluster = Table[static_cast<size_t>(D - ClipLo)];
        const int First = static_cast<int>(std::floor(Centre - Reach));
        const int Last = static_cast<int>(std::ceil(Centre + Reach));
        int32_t Sum = 0;
        for (int J = First; J <= Last; ++J) {
            const float Distance = (Centre - static_cast<float>(J)) * Flatten;
            const auto Weight = static_cast<int32_t>(std::nearbyint(Flatten * Kernel->Evaluate(Distance) * 256));
            // Weights that round to 0 are dropped, so a cluster holds only pixels that count.
            if (Weight == 0)
                continue;
            // Positions past either end of the source are clamped onto the edge pixel, which then
            // collects their weight, possibly across several entries.
            Cluster.push_back({std::clamp(J, SrcLo, SrcHi - 1), Weight});
            Sum += Weight;
        }
        // Kept inside the source, like every other entry, so the resample reads no pixel
        // outside the bitmap.
        if (Cluster.empty())
            Cluster.push_back({std::clamp(static_cast<int>(std::floor(Centre)), SrcLo, SrcHi - 1), 256});
        else
            Cluster[(Cluster.size() - 1) / 2].Weight += 256 - Sum;
    }
    return Table;
}

// ---- nested samplers ----

void TNestedSampler::BeginSampling()
{
    // Each call is passed on to the nested sampler, which must be set or NestedSampler raises
    // ENestedException.
    NestedSampler()->BeginSampling();
}

void TNestedSampler::EndSampling()
{
    NestedSampler()->EndSampling();
}

bool TNestedSampler::HasSampleBounds() const
{
    return NestedSampler()->HasSampleBounds();
}

TRect TNestedSampler::SampleBounds() const
{
    return NestedSampler()->SampleBounds();
}

TCustomSampler* TNestedSampler::NestedSampler() const
{
    if (!FSampler)
        throw ENestedException("Nested sampler is nil");
    return FSampler;
}

void TNestedSampler::AssignTo(TPersistent* Dest)
{
    if (Is<TNestedSampler>(Dest))
        CopyPublishedProperties(this, Dest, TTypeKinds{tkInteger, tkEnumeration, tkFloat, tkString, tkSet, tkClass});
    else
        inherited::AssignTo(Dest);
}

TColor32 TTransformer::SampleAtInt(int32_t X, int32_t Y)
{
    TFixed U = 0;
    TFixed V = 0;
    // Whole pixels become 16.16 by shifting as unsigned, which keeps negative coordinates defined:
    // -1 becomes 0xFFFF0000, that is -65536.
    FTransformation->MapBackFixed(static_cast<TFixed>(static_cast<uint32_t>(X) << 16),
                                  static_cast<TFixed>(static_cast<uint32_t>(Y) << 16), U, V);
    return Sampler()->SampleAtFixed(U, V);
}

TColor32 TTransformer::SampleAtFixed(TFixed X, TFixed Y)
{
    TFixed U = 0;
    TFixed V = 0;
    FTransformation->MapBackFixed(X, Y, U, V);
    return Sampler()->SampleAtFixed(U, V);
}

TColor32 TTransformer::SampleAtFloat(float X, float Y)
{
    float U = 0;
    float V = 0;
    FTransformation->MapBackFloat(X, Y, U, V);
    return Sampler()->SampleAtFloat(U, V);
}

void TTransformer::BeginSampling()
{
    inherited::BeginSampling();
    // The transformation is built here only when it is not ready yet.
    if (!FTransformation->TransformReady())
        FTransformation->BuildTransform();
}

bool TTransformer::HasSampleBounds() const
{
    // Bounds exist only when the transformation can map them and the nested sampler has some.
    return FTransformation->HasMappedBounds() && inherited::HasSampleBounds();
}

TRect TTransformer::SampleBounds() const
{
    // The nested sampler's bounds, taken as a float rectangle and mapped through the
    // transformation.
    return FTransformation->MappedBounds(RectToFloatRect(inherited::SampleBounds()));
}

TColor32 TNearestTransformer::SampleAtInt(int32_t X, int32_t Y)
{
    int32_t U = 0;
    int32_t V = 0;
    Transformation()->MapBackInt(X, Y, U, V);
    return Sampler()->SampleAtInt(U, V);
}

TColor32 TNearestTransformer::SampleAtFixed(TFixed X, TFixed Y)
{
    TFixed U = 0;
    TFixed V = 0;
    Transformation()->MapBackFixed(X, Y, U, V);
    // The shift drops the 16.16 fraction and rounds down, so -0.5 (-32768) becomes -1; the float
    // form below rounds to nearest instead.
    return Sampler()->SampleAtInt(U >> 16, V >> 16);
}

TColor32 TNearestTransformer::SampleAtFloat(float X, float Y)
{
    float U = 0;
    float V = 0;
    Transformation()->MapBackFloat(X, Y, U, V);
    return Sampler()->SampleAtInt(static_cast<int32_t>(std::nearbyint(U)), static_cast<int32_t>(std::nearbyint(V)));
}

// ---- kernels ----

void TCustomKernel::Changed()
{
    // A kernel without an observer reports nothing; a kernel resampler makes itself the observer
    // of its kernel.
    if (FObserver)
        FObserver->Changed();
}

void TCustomKernel::AssignTo(TPersistent* Dest)
{
    if (Is<TCustomKernel>(Dest))
        CopyPublishedProperties(this, Dest, TTypeKinds{tkInteger, tkEnumeration, tkFloat, tkString, tkSet, tkClass});
    else
        inherited::AssignTo(Dest);
}

float TBoxKernel::Evaluate(float Value)
{
    // 1 on [-0.5, 0.5], both ends included, and 0 elsewhere.
    return Value >= -0.5f && Value <= 0.5f ? 1.0f : 0.0f;
}

float TLinearKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    // A tent: 1 at 0, falling to 0 at plus or minus 1, so 0.25 gives 0.75.
    return A < 1 ? 1 - A : 0.0f;
}

float TCosineKernel::Evaluate(float Value)
{
    // A raised cosine: 1 at 0, 0.5 at plus or minus 0.5, and 0 from plus or minus 1 on.
    return std::fabs(Value) < 1 ? (std::cos(Pi * Value) + 1) / 2 : 0.0f;
}

float TSplineKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    // 2/3 at 0, 1/6 at plus or minus 1 and 0 from plus or minus 2. It is positive throughout, so
    // neighbouring pixels still weigh in at integral positions.
    if (A < 1)
        return A * A * A / 2 - Value * Value + 2.0f / 3;
    if (A < 2) {
        const float B = 2 - A;
        return B * B * B / 6;
    }
    return 0;
}

float TMitchellKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    const float X2 = Value * Value;
    // 16/3 / 6 = 8/9 at 0, and (7 - 12 + 16/3) / 6 = 1/18 at plus or minus 1.
    if (A < 1)
        return (7 * A * X2 - 12 * X2 + 16.0f / 3) / 6;
    if (A < 2)
        return (-(7.0f / 3) * A * X2 + 12 * X2 - 20 * A + 32.0f / 3) / 6;
    return 0;
}

float TCubicKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    const float X2 = Value * Value;
    // 1 at 0 and 0 at plus or minus 1 and 2 for any Coeff, so integral positions reproduce the
    // source. Between 1 and 2, Coeff scales the lobe: at 1.5 it is Coeff / 8.
    if (A < 1)
        return (FCoeff + 2) * A * X2 - (FCoeff + 3) * X2 + 1;
    if (A < 2)
        return FCoeff * (A * X2 - 5 * X2 + 8 * A - 4);
    return 0;
}

void TCubicKernel::SetCoeff(float Value)
{
    // Only a real change is reported through the observer; the other setters below follow the same
    // rule.
    if (Value == FCoeff)
        return;
    FCoeff = Value;
    Changed();
}

float THermiteKernel::Evaluate(float Value)
{
    // A is the value rounded down, so only the four unit intervals from -2 to 2 carry weight, and
    // T is the distance into the interval. With Bias and Tension both 0, F, G and FB are all 0.5.
    const float A = std::floor(Value);
    const float T = std::fabs(A - Value);
    const float T2 = T * T;
    const float T3 = T2 * T;
    const float H = 3 * T2 - 2 * T3;
    const float F = (1 - FTension) / 2;
    const float G = F * (1 - FBias);
    const float FB = F * (1 + FBias);
    const float P = T + T3 - 2 * T2;
    const float D = T3 - T2;
    if (A == 0)
        return P * (FB - G) + (1 - H) - D * FB;
    if (A == 1)
        return -P * FB;
    if (A == -2)
        return G * D;
    if (A == -1)
        return H + G * P + D * (FB - G);
    return 0;
}

void THermiteKernel::SetBias(float Value)
{
    if (Value == FBias)
        return;
    FBias = Value;
    Changed();
}

void THermiteKernel::SetTension(float Value)
{
    if (Value == FTension)
        return;
    FTension = Value;
    Changed();
}

float TWindowedSincKernel::Evaluate(float Value)
{
    const float A = std::fabs(Value);
    // 0 at and beyond Width; inside it, the sinc is multiplied by the subclass's window.
    if (A >= FWidth)
        return 0;
    return SinC(A) * WindowAt(A);
}

void TWindowedSincKernel::SetWidth(float Value)
{
    // Negative widths become 0.
    Value = KernelReach(Value);
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

float TLanczosKernel::WindowAt(float Value)
{
    // The sinc stretched over Width: 1 at 0 and close to 0 at Width.
    return SinC(Value / Width());
}

float TGaussianKernel::WindowAt(float Value)
{
    // In base 2, so the window is 0.5 where Value squared equals Sigma.
    return std::exp2(-Value * Value / FSigma);
}

void TGaussianKernel::SetSigma(float Value)
{
    // Sigma 0 is refused, because WindowAt divides by it.
    if (Value == FSigma || Value == 0)
        return;
    FSigma = Value;
    Changed();
}

float TBlackmanKernel::WindowAt(float Value)
{
    // 1 at 0 (0.42 + 0.5 + 0.08) and 0 at Width (0.42 - 0.5 + 0.08).
    return 0.42f + 0.5f * std::cos(Pi * Value / Width()) + 0.08f * std::cos(2 * Pi * Value / Width());
}

float THannKernel::WindowAt(float Value)
{
    // 1 at 0, falling to 0 at Width.
    return 0.5f + 0.5f * std::cos(Pi * Value / Width());
}

float THammingKernel::WindowAt(float Value)
{
    // 1 at 0, and 0.08 at Width.
    return 0.54f + 0.46f * std::cos(Pi * Value / Width());
}

float TSinshKernel::Evaluate(float Value)
{
    if (Value == 0)
        return 1;
    // No cut-off of its own; the case at 0 answers 1, where the quotient would be 0 / 0.
    return std::sin(Pi * Value) * FCoeff / std::sinh(Pi * FCoeff * Value);
}

void TSinshKernel::SetWidth(float Value)
{
    Value = KernelReach(Value);
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

void TSinshKernel::SetCoeff(float Value)
{
    // Coeff 0 is refused, since the quotient would then be 0 / 0 everywhere.
    if (Value == FCoeff || Value == 0)
        return;
    FCoeff = Value;
    Changed();
}

// ---- registry ----

void AddResamplerClass(TClass ResamplerClass)
{
    // The list is created on the first registration.
    if (!ResamplerRegistry)
        ResamplerRegistry = New<TClassList>();
    ResamplerRegistry->Add(ResamplerClass);
}

TClassList* ResamplerList()
{
    // Null before the first registration and after DoneRast32Resamplers.
    return ResamplerRegistry;
}

TRaster32Resampler* CreateResampler(const std::string& ClassName, TRaster32* ABitmap)
{
    const TClass Class = ResamplerRegistry ? ResamplerRegistry->Find(ClassName) : nullptr;
    // An unknown name, a missing registry or a class without a factory gives nullptr.
    if (!Class || !Class->NewObject)
        return nullptr;
    auto* Resampler = As<TRaster32Resampler>(Class->NewObject());
    // Attaching a bitmap hands the new resampler to it through SetResampler, which frees the
    // bitmap's previous resampler; with a null bitmap it stays unattached.
    Resampler->Attach(ABitmap);
    return Resampler;
}

void AddKernelClass(TClass KernelClass)
{
    if (!KernelRegistry)
        KernelRegistry = New<TClassList>();
    KernelRegistry->Add(KernelClass);
}

TClassList* KernelList()
{
    return KernelRegistry;
}

void InitRast32Resamplers()
{
    // These published properties are the ones the AssignTo methods above copy between resamplers,
    // kernels and nested samplers.
    RegisterPublishedProperties(TRaster32Resampler::StaticClass(),
                                {{"PixelAccessMode", tkEnumeration,
                                  [](const TObject* R) -> TPropertyValue {
                                      return static_cast<int64_t>(
                                          static_cast<const TRaster32Resampler*>(R)->PixelAccessMode());
                                  },
                                  [](TObject* R, const TPropertyValue& V) {
                                      static_cast<TRaster32Resampler*>(R)->SetPixelAccessMode(
                                          static_cast<TPixelAccessMode>(std::get<int64_t>(V)));
                                  },
                                  nullptr}});
    RegisterPublishedProperties(TCubicKernel::StaticClass(),
                                {FloatProperty<TCubicKernel, &TCubicKernel::Coeff, &TCubicKernel::SetCoeff>("Coeff")});
    RegisterPublishedProperties(THermiteKernel::StaticClass(),
                                {FloatProperty<THermiteKernel, &THermiteKernel::Bias, &THermiteKernel::SetBias>("Bias"),
                                 FloatProperty<THermiteKernel, &THermiteKernel::Tension, &THermiteKernel::SetTension>(
                                     "Tension")});
    RegisterPublishedProperties(
        TWindowedSincKernel::StaticClass(),
        {FloatProperty<TWindowedSincKernel, &TWindowedSincKernel::Width, &TWindowedSincKernel::SetWidth>("Width")});
    RegisterPublishedProperties(TGaussianKernel::StaticClass(),
                                {FloatProperty<TGaussianKernel, &TGaussianKernel::Sigma, &TGaussianKernel::SetSigma>(
                                    "Sigma")});
    RegisterPublishedProperties(TSinshKernel::StaticClass(),
                                {FloatProperty<TSinshKernel, &TSinshKernel::Width, &TSinshKernel::SetWidth>("Width"),
                                 FloatProperty<TSinshKernel, &TSinshKernel::Coeff, &TSinshKernel::SetCoeff>("Coeff")});
    RegisterPublishedProperties(
        TKernelResampler::StaticClass(),
        {{"KernelClassName", tkString,
          [](const TObject* R) -> TPropertyValue { return static_cast<const TKernelResampler*>(R)->KernelClassName(); },
          [](TObject* R, const TPropertyValue& V) {
              static_cast<TKernelResampler*>(R)->SetKernelClassName(std::get<std::string>(V));
          },
          nullptr},
         {"Kernel", tkClass, nullptr, nullptr,
          [](const TObject* R) -> TPersistent* { return static_cast<const TKernelResampler*>(R)->Kernel(); }},
         {"KernelMode", tkEnumeration,
          [](const TObject* R) -> TPropertyValue {
              return static_cast<int64_t>(static_cast<const TKernelResampler*>(R)->KernelMode());
          },
          [](TObject* R, const TPropertyValue& V) {
              static_cast<TKernelResampler*>(R)->SetKernelMode(static_cast<TKernelMode>(std::get<int64_t>(V)));
          },
          nullptr},
         {"TableSize", tkInteger,
          [](const TObject* R) -> TPropertyValue {
              return static_cast<int64_t>(static_cast<const TKernelResampler*>(R)->TableSize());
          },
          [](TObject* R, const TPropertyValue& V) {
              static_cast<TKernelResampler*>(R)->SetTableSize(static_cast<int>(std::get<int64_t>(V)));
          },
          nullptr}});
    RegisterPublishedProperties(TNestedSampler::StaticClass(),
                                {{"Sampler", tkClass, nullptr, nullptr, [](const TObject* S) -> TPersistent* {
                                      return static_cast<const TNestedSampler*>(S)->Sampler();
                                  }}});
    RegisterPublishedProperties(TTransformer::StaticClass(),
                                {{"Transformation", tkClass, nullptr, nullptr, [](const TObject* S) -> TPersistent* {
                                      return static_cast<const TTransformer*>(S)->Transformation();
                                  }}});
    // The built-in classes are added only while a list does not exist yet, so a second call adds
    // no duplicates.
    if (!ResamplerRegistry)
        for (TClass Resampler : {TNearestResampler::StaticClass(), TLinearResampler::StaticClass(),
                                 TDraftResampler::StaticClass(), TKernelResampler::StaticClass()})
            AddResamplerClass(Resampler);
    if (!KernelRegistry)
        for (TClass Kernel : {TBoxKernel::StaticClass(), TLinearKernel::StaticClass(), TCosineKernel::StaticClass(),
                              TSplineKernel::StaticClass(), TCubicKernel::StaticClass(), TMitchellKernel::StaticClass(),
                              TLanczosKernel::StaticClass(), TGaussianKernel::StaticClass(),
                              TBlackmanKernel::StaticClass(), THannKernel::StaticClass(), THammingKernel::StaticClass(),
                              TSinshKernel::StaticClass(), THermiteKernel::StaticClass()})
            AddKernelClass(Kernel);
}

void DoneRast32Resamplers()
{
    // Both lists are freed and their pointers left null, so later name lookups find no class.
    FreeAndNil(ResamplerRegistry);
    FreeAndNil(KernelRegistry);
}
