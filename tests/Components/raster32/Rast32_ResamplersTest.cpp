/*
 * Tests the raster resamplers, their kernels and the samplers that wrap them. Each bitmap holds
 * one resampler, which is replaced only by an exact registered class name. The resampler samples
 * its bitmap by a pixel access mode, and ResampleTo draws a source rectangle into a clipped
 * destination rectangle by a draw mode. The kernel resampler weighs source pixels through a kernel
 * object, whose setting changes travel through the resampler to the bitmap's OnChange. Sampling
 * calls sit between BeginSampling and EndSampling, and nested samplers and transformers forward
 * those calls, mapping coordinates back first; tests that change the global StretchFullEdge set it
 * back to true before they end.
 */
#include "Components/raster32/Rast32_Resamplers.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/raster32/Rast32Units.h"
#include "Components/raster32/core/Rast32_Blend.h"

namespace {

using TRasterPtr = std::unique_ptr<TRaster32, TObjectDeleter>;

// A second registered class, so that the bitmap has something to swap to.
class TSwapResampler : public TNearestResampler {
    TARN_CLASS(TSwapResampler, TNearestResampler)
public:
    explicit TSwapResampler(TRaster32* ABitmap = nullptr) : TNearestResampler(ABitmap) {}
};

class Resamplers : public testing::Test {
protected:
    // Runs once for the suite: the units' classes are set up first, and the Find check keeps
    // TSwapResampler from being added a second time if the list already has it.
    static void SetUpTestSuite()
    {
        InitializeRast32Units();
        if (!ResamplerList()->Find("TSwapResampler"))
            AddResamplerClass(TSwapResampler::StaticClass());
    }
};

// A row of W pixels whose value is their column plus 1, opaque.
TRasterPtr Row(int W)
{
    // Distinct nonzero values let a drawn pixel name its source column, e.g. 0xFF000003 came from
    // column 2.
    TRasterPtr B(New<TRaster32>());
    B->SetSize(W, 1);
    for (int X = 0; X < W; ++X)
        B->SetPixelAt(X, 0, 0xFF000000 | static_cast<TColor32>(X + 1));
    return B;
}

TEST_F(Resamplers, ABitmapStartsNearestAndSwapsOnlyToRegisteredNames)
{
    TRasterPtr B(New<TRaster32>());
    // A new bitmap starts with a nearest resampler whose Bitmap points back at it.
    EXPECT_EQ(B->ResamplerClassName(), "TNearestResampler");
    EXPECT_EQ(static_cast<TRaster32Resampler*>(B->Resampler())->Bitmap(), B.get());
    int Changes = 0;
    B->OnChange = [&](TObject*) { ++Changes; };
    TCustomResampler* First = B->Resampler();

    // None of these names swaps the resampler: the empty name, the class already held, a
    // wrong-case name, a kernel class and the bitmap class. The object stays the same and OnChange
    // is not fired.
    for (const char* Unknown : {"", "TNearestResampler", "tswapresampler", "TBoxKernel", "TRaster32"}) {
        SCOPED_TRACE(Unknown);
        B->SetResamplerClassName(Unknown);
        EXPECT_EQ(B->Resampler(), First);
    }
    EXPECT_EQ(Changes, 0);

    // A setting change on the resampler reaches the bitmap's OnChange; the swap below fires it
    // once more.
    static_cast<TRaster32Resampler*>(B->Resampler())->SetPixelAccessMode(pamWrap);
    EXPECT_EQ(Changes, 1);
    B->SetResamplerClassName("TSwapResampler");
    EXPECT_EQ(B->ResamplerClassName(), "TSwapResampler");
    EXPECT_EQ(Changes, 2);
    // Passing nil and passing the resampler already held both leave the count at 2.
    B->SetResampler(nullptr);
    B->SetResampler(B->Resampler());
    EXPECT_EQ(Changes, 2);

    // A copy of the bitmap gets a resampler of the same class with the same settings.
    TRasterPtr Copy(New<TRaster32>());
    Copy->Assign(B.get());
    EXPECT_EQ(Copy->ResamplerClassName(), "TSwapResampler");
    // The copy has pamSafe, not the pamWrap set earlier. That setting belonged to the nearest
    // resampler that the swap replaced, and the new TSwapResampler starts at pamSafe.
    EXPECT_EQ(static_cast<TRaster32Resampler*>(Copy->Resampler())->PixelAccessMode(), pamSafe);
    // After a change on the source, a second Assign carries the new mode over.
    static_cast<TRaster32Resampler*>(B->Resampler())->SetPixelAccessMode(pamUnsafe);
    Copy->Assign(B.get());
    EXPECT_EQ(static_cast<TRaster32Resampler*>(Copy->Resampler())->PixelAccessMode(), pamUnsafe);
    // An unregistered name makes no resampler.
    EXPECT_EQ(CreateResampler("TNoSuchResampler", Copy.get()), nullptr);
}

TEST_F(Resamplers, NearestSamplingReadsByPixelAccessMode)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(3, 2);
    // Pixel (X,Y) holds Y*16+X in its low byte, so 0x11 is (1,1) and 0x12 is (2,1).
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            B->SetPixelAt(X, Y, 0xFF000000 | static_cast<TColor32>(Y * 16 + X));
    B->SetOuterColor(0x0BADBEEF);
    B->SetWrapMode(wmRepeat);
    auto* R = static_cast<TNearestResampler*>(B->Resampler());
    EXPECT_EQ(R->KernelWidth(), 1.0f);
    EXPECT_TRUE(R->HasSampleBounds());
    // The clip narrows sampling to columns 0..1 and rows 0..1, and SampleBounds reports that
    // rectangle.
    B->SetClipRect(TRect{0, 0, 2, 2});
    EXPECT_EQ(R->SampleBounds(), (TRect{0, 0, 2, 2}));

    const struct {
        TPixelAccessMode Mode;
        int X, Y;
        TColor32 Expected;
    } Cases[] = {
        {pamSafe, 1, 1, 0xFF000011},   {pamSafe, 2, 0, 0x0BADBEEF}, {pamSafe, -1, 0, 0x0BADBEEF},
        {pamUnsafe, 2, 1, 0xFF000012}, {pamWrap, 2, 0, 0xFF000000}, {pamWrap, -1, 3, 0xFF000011},
    };
    // pamSafe reads inside the clip or answers the outer colour, so (2,0) and (-1,0) give the
    // outer colour. pamUnsafe ignores the clip and reads (2,1) = 0x12. pamWrap repeats within the
    // 2 by 2 clip, so (2,0) becomes (0,0) and (-1,3) becomes (1,1) = 0x11.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + ": " + std::to_string(C.X) + "," + std::to_string(C.Y));
        R->SetPixelAccessMode(C.Mode);
        R->BeginSampling();
        EXPECT_EQ(R->SampleAtInt(C.X, C.Y), C.Expected);
        // Each case is also asked in 16.16 fixed point and in float, offset by just under half a
        // pixel (0x7FFF of 65536, or 0.4). Both must still round to the same whole pixel.
        EXPECT_EQ(R->SampleAtFixed(C.X * 65536 + 0x7FFF, C.Y * 65536 - 0x7FFF), C.Expected);
        EXPECT_EQ(R->SampleAtFloat(static_cast<float>(C.X) + 0.4f, static_cast<float>(C.Y) - 0.4f), C.Expected);
        R->EndSampling();
    }
    R->SetPixelAccessMode(pamSafe);
    R->BeginSampling();
    // 1.5 rounds to column 2, outside the two-column clip, so the outer colour comes back. In
    // fixed point, exactly 0x8000 stays on column 0, while one unit more (0x8001) reaches column
    // 1.
    EXPECT_EQ(R->SampleAtFloat(0.5f, 0), 0xFF000000u);  // halves to even
    EXPECT_EQ(R->SampleAtFloat(1.5f, 0), 0x0BADBEEFu);
    EXPECT_EQ(R->SampleAtFixed(0x8000, 0), 0xFF000000u);
    EXPECT_EQ(R->SampleAtFixed(0x8001, 0), 0xFF000001u);
}

TEST_F(Resamplers, NearestStretchMapsColumnsByTheEdgeRule)
{
    const struct {
        int SrcW, DstW;
        bool FullEdge;
        std::vector<int> Columns;
    } Cases[] = {
        {2, 4, true, {0, 0, 1, 1}}, {3, 5, true, {0, 0, 1, 1, 2}}, {3, 5, false, {0, 0, 1, 2, 2}},
        {4, 2, true, {0, 2}},       {4, 2, false, {0, 3}},         {5, 1, true, {2}},
        {4, 1, false, {1}},
    };
    // Each list gives the source column read for each destination column. With full edge, the
    // images' outer edges meet; by centres, the end columns' centres meet. So by centres, 3 onto 5
    // moves its fourth column from source 1 to 2, and 4 onto 2 reads columns 0 and 3 instead of 0
    // and 2.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SrcW) + " onto " + std::to_string(C.DstW) + (C.FullEdge ? " full edge" : ""));
        // StretchFullEdge is a global read during ResampleTo, so it is set per case and restored
        // after the loop.
        StretchFullEdge = C.FullEdge;
        TRasterPtr Src = Row(C.SrcW);
        TRasterPtr Dst(New<TRaster32>());
        // Three rows from a one-row source check that every destination row repeats the same
        // column mapping.
        Dst->SetSize(C.DstW, 3);
        Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                     dmOpaque, nullptr);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < C.DstW; ++X)
                EXPECT_EQ(Dst->PixelAt(X, Y), Src->PixelAt(C.Columns[static_cast<size_t>(X)], 0)) << X << "," << Y;
    }
    StretchFullEdge = true;
}

TEST_F(Resamplers, StretchAndBlockTransferDrawByTheDrawMode)
{
    // Back is opaque blue and Half is red at alpha 0x80, so a blend differs visibly from either.
    constexpr TColor32 Back = 0xFF000080;
    constexpr TColor32 Half = 0x80FF0000;
    // Writes F xor M into the destination. The dmCustom case expects Half ^ 7 with a master alpha
    // of 7, so M arrives as the source's master alpha.
    const auto Custom = [](TColor32 F, TColor32& B, TColor32 M) { B = F ^ M; };
    // Width 2 equals the source's width and width 4 stretches it, so each mode goes through both
    // the same-size path and the stretching path.
    for (int DstW : {2, 4}) {
        const struct {
            TDrawMode Mode;
            TColor32 Expected;
            uint32_t MasterAlpha;
        } Cases[] = {
            {dmOpaque, Half, 255},
            {dmBlend, BlendPixels(Half, Back), 255},
            {dmBlend, BlendPixelsMaster(Half, Back, 100), 100},
            {dmTransparent, Half, 255},
            {dmCustom, Half ^ 7, 7},
        };
        for (const auto& C : Cases) {
            SCOPED_TRACE(std::to_string(DstW) + " wide, mode " + std::to_string(C.Mode));
            TRasterPtr Src(New<TRaster32>());
            Src->SetSize(2, 2);
            Src->Clear(Half);
            // A fully transparent 0 at (1,1), matching the source's outer colour, which is left at
            // 0.
            Src->SetPixelAt(1, 1, 0x00000000);
            Src->SetMasterAlpha(C.MasterAlpha);
            TRasterPtr Dst(New<TRaster32>());
            Dst->SetSize(DstW, 2);
            Dst->Clear(Back);
            Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                         C.Mode, Custom);
            // Only pixel (0,0) is checked for every mode; it comes from a Half pixel in both
            // widths.
            EXPECT_EQ(Dst->PixelAt(0, 0), C.Expected);
            // The source's outer colour (0) is left out in transparent mode.
            if (C.Mode == dmTransparent) {
                EXPECT_EQ(Dst->PixelAt(DstW - 1, 1), Back);
            }
        }
    }
}

TEST_F(Resamplers, StretchHonoursTheClipAndRefusesSourcesOutsideTheBitmap)
{
    TRasterPtr Src = Row(4);
    TRasterPtr Dst(New<TRaster32>());
    Dst->SetSize(4, 1);
    // Source columns 2 and 3 stretch over the four-column destination, so destination columns 0
    // and 1 read column 2, and columns 2 and 3 read column 3. The clip {1..3} keeps only columns 1
    // and 2, so 0 and 3 stay at the zero a new bitmap holds.
    Src->Resampler()->ResampleTo(Dst.get(), TRect{0, 0, 4, 1}, TRect{1, 0, 3, 1}, Src.get(), TRect{2, 0, 4, 1},
                                 dmOpaque, nullptr);
    EXPECT_EQ(Dst->PixelAt(0, 0), 0u);
    EXPECT_EQ(Dst->PixelAt(1, 0), Src->PixelAt(2, 0));
    EXPECT_EQ(Dst->PixelAt(2, 0), Src->PixelAt(3, 0));
    EXPECT_EQ(Dst->PixelAt(3, 0), 0u);

    // Each rectangle sticks out of the 4 by 1 source on one side: left of 0, right of 4, or below
    // row 1.
    for (const TRect& Bad : {TRect{-1, 0, 2, 1}, TRect{0, 0, 5, 1}, TRect{0, 0, 2, 2}}) {
        try {
            Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Bad, dmOpaque,
                                         nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "Invalid SrcRect");
        }
    }
    // Nothing of the destination visible: not even the source is looked at.
    Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), TRect{5, 0, 9, 1}, Src.get(), TRect{-1, 0, 2, 1},
                                 dmOpaque, nullptr);
    // A source rectangle of zero width fails an assertion inside the unit instead of raising the
    // Invalid SrcRect exception, and the assertion records where it fired.
    try {
        Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), TRect{2, 0, 2, 1},
                                     dmOpaque, nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Path(), "Rast32_Resamplers");
        EXPECT_EQ(E.Line(), 1237);
    }
}

using TKernelPtr = std::unique_ptr<TCustomKernel, TObjectDeleter>;

// A new kernel of the registered class of that name.
TKernelPtr NewKernel(const std::string& ClassName)
{
    // The lookup is by exact class name; an unknown name gives nil before any object is made.
    const TClass Class = KernelList()->Find(ClassName);
    if (!Class)
        return nullptr;
    return TKernelPtr(As<TCustomKernel>(Class->NewObject()));
}

TEST_F(Resamplers, KernelsAreRegisteredByExactClassNameWithTheirWidthAndClamping)
{
    struct TCase {
        const char* Name;
        float Width;
        bool NeedsClamping;
    };
    const TCase Cases[] = {
        {"TBoxKernel", 1, false},    {"TLinearKernel", 1, false},  {"TCosineKernel", 1, false},
        {"TSplineKernel", 2, true},  {"TCubicKernel", 2, true},    {"TMitchellKernel", 2, true},
        {"TLanczosKernel", 3, true}, {"TGaussianKernel", 3, true}, {"TBlackmanKernel", 3, true},
        {"THannKernel", 3, true},    {"THammingKernel", 3, true},  {"TSinshKernel", 3, true},
        {"THermiteKernel", 2, true},
    };
    // The list holds exactly the thirteen kernels below, in this order, so a new registration
    // changes this count and order.
    ASSERT_EQ(KernelList()->Count(), static_cast<int>(std::size(Cases)));
    for (int I = 0; I < KernelList()->Count(); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        EXPECT_EQ(KernelList()->Items(I)->Name, std::string(Cases[I].Name));
        const TKernelPtr Kernel = NewKernel(Cases[I].Name);
        ASSERT_NE(Kernel, nullptr);
        // The made object reports the same class it was looked up by.
        EXPECT_EQ(Kernel->ClassType()->Name, std::string(Cases[I].Name));
        EXPECT_EQ(Kernel->KernelWidth(), Cases[I].Width);
        EXPECT_EQ(Kernel->NeedsClamping(), Cases[I].NeedsClamping);
    }
    // Wrong case, a short form, two class names that are not registered kernels, and the empty
    // name are all absent: Find matches only whole registered names.
    for (const char* Unknown : {"tboxkernel", "TBox", "TCustomKernel", "TWindowedSincKernel", ""}) {
        SCOPED_TRACE(Unknown);
        EXPECT_EQ(KernelList()->Find(Unknown), nullptr);
    }
}

TEST_F(Resamplers, KernelsEvaluateTheirFormulasInSinglePrecision)
{
    struct TCase {
        const char* Name;
        float X;
        float Expected;
    };
    // The expected values match these worked numbers. Linear at 0.25 gives 1-0.25 = 0.75. Cosine
    // at 0.25 gives (1+cos(pi/4))/2 = 0.8536. Spline at 0.5 gives 2/3-0.25+0.0625 = 0.4792. Cubic
    // at 0.5 gives 1.5*0.125-2.5*0.25+1 = 0.5625. Lanczos at 0.5 gives sinc(0.5)*sinc(0.5/3) =
    // 0.6366*0.9549 = 0.6079. Box keeps 1 up to and including 0.5, and each kernel is 0 at its
    // width.
    const TCase Cases[] = {
        {"TBoxKernel", 0, 1},
        {"TBoxKernel", 0.5f, 1},
        {"TBoxKernel", -0.5f, 1},
        {"TBoxKernel", 0.51f, 0},
        {"TLinearKernel", 0, 1},
        {"TLinearKernel", 0.25f, 0.75f},
        {"TLinearKernel", -0.75f, 0.25f},
        {"TLinearKernel", 1, 0},
        {"TCosineKernel", 0, 1},
        {"TCosineKernel", 0.25f, 0.853553391f},
        {"TCosineKernel", -0.5f, 0.5f},
        {"TCosineKernel", 1, 0},
        {"TSplineKernel", 0, 0.666666667f},
        {"TSplineKernel", 0.5f, 0.479166667f},
        {"TSplineKernel", -1.5f, 0.0208333333f},
        {"TSplineKernel", 2, 0},
        {"TMitchellKernel", 0, 0.888888889f},
        {"TMitchellKernel", 0.5f, 0.534722222f},
        {"TMitchellKernel", -1.5f, -0.0347222222f},
        {"TMitchellKernel", 2, 0},
        {"TCubicKernel", 0, 1},
        {"TCubicKernel", 0.5f, 0.5625f},
        {"TCubicKernel", -1.5f, -0.0625f},
        {"TCubicKernel", 2, 0},
        {"THermiteKernel", 0, 1},
        {"THermiteKernel", 0.25f, 0.8671875f},
        {"THermiteKernel", 1.5f, -0.0625f},
        {"THermiteKernel", -0.5f, 0.5625f},
        {"THermiteKernel", -1.5f, -0.0625f},
        {"THermiteKernel", 2, 0},
        {"TLanczosKernel", 0, 1},
        {"TLanczosKernel", 0.5f, 0.607927102f},
        {"TLanczosKernel", -1.5f, -0.135094912f},
        {"TLanczosKernel", 3, 0},
        {"TGaussianKernel", 0, 1},
        {"TGaussianKernel", 0.5f, 0.558850363f},
        {"TGaussianKernel", -1.5f, -0.0656897482f},
        {"TGaussianKernel", 3, 0},
        {"TBlackmanKernel", 0, 1},
        {"TBlackmanKernel", 0.5f, 0.568509543f},
        {"TBlackmanKernel", -1.5f, -0.0721502409f},
        {"TBlackmanKernel", 3, 0},
        {"THannKernel", 0, 1},
        {"THannKernel", 0.5f, 0.593974334f},
        {"THannKernel", -1.5f, -0.106103295f},
        {"THannKernel", 3, 0},
        {"THammingKernel", 0, 1},
        {"THammingKernel", 0.5f, 0.597385969f},
        {"THammingKernel", -1.5f, -0.114591559f},
        {"THammingKernel", 3, 0},
        {"TSinshKernel", 0, 1},
        {"TSinshKernel", 0.5f, 0.575591935f},
        {"TSinshKernel", -1.5f, -0.0956393812f},
        {"TSinshKernel", 3, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Name) + " at " + std::to_string(Case.X));
        const TKernelPtr Kernel = NewKernel(Case.Name);
        ASSERT_NE(Kernel, nullptr);
        EXPECT_NEAR(Kernel->Evaluate(Case.X), Case.Expected, 1e-6f);
    }
}

TEST_F(Resamplers, KernelSettersReportChangesAndIgnoreZeroDivisors)
{
    std::unique_ptr<TNotifiablePersistent, TObjectDeleter> Observer(New<TNotifiablePersistent>());
    int Reports = 0;
    Observer->OnChange = [&Reports](TObject*) { ++Reports; };

    std::unique_ptr<TGaussianKernel, TObjectDeleter> Gaussian(New<TGaussianKernel>());
    Gaussian->SetObserver(Observer.get());
    // The Gaussian starts at sigma 1.33.
    EXPECT_FLOAT_EQ(Gaussian->Sigma(), 1.33f);
    // Zero is ignored, and 1.33 is the value already held, so neither call reports a change.
    Gaussian->SetSigma(0);
    Gaussian->SetSigma(1.33f);
    EXPECT_FLOAT_EQ(Gaussian->Sigma(), 1.33f);
    EXPECT_EQ(Reports, 0);
    // Each setter that really changes a value reports once, giving 2.
    Gaussian->SetSigma(2);
    Gaussian->SetWidth(4);
    EXPECT_EQ(Reports, 2);
    EXPECT_FLOAT_EQ(Gaussian->KernelWidth(), 4);
    // Widening to 4 moves the cutoff: 3.5 now has weight, and 4, the new width, gives 0.
    EXPECT_NE(Gaussian->Evaluate(3.5f), 0);
    EXPECT_EQ(Gaussian->Evaluate(4), 0);

    std::unique_ptr<TSinshKernel, TObjectDeleter> Sinsh(New<TSinshKernel>());
    Sinsh->SetObserver(Observer.get());
    // A zero coefficient is ignored, so the default 0.5 is kept and nothing is reported; setting 1
    // then reports once.
    Sinsh->SetCoeff(0);
    EXPECT_FLOAT_EQ(Sinsh->Coeff(), 0.5f);
    EXPECT_EQ(Reports, 2);
    Sinsh->SetCoeff(1);
    EXPECT_EQ(Reports, 3);
}

TEST_F(Resamplers, AKernelAssignsItsPublishedPropertiesToAnotherKernel)
{
    std::unique_ptr<THermiteKernel, TObjectDeleter> Source(New<THermiteKernel>());
    Source->SetBias(0.25f);
    Source->SetTension(-0.5f);
    std::unique_ptr<THermiteKernel, TObjectDeleter> Dest(New<THermiteKernel>());
    // Assign copies Bias and Tension, so both kernels evaluate alike at 0.25.
    Dest->Assign(Source.get());
    EXPECT_FLOAT_EQ(Dest->Bias(), 0.25f);
    EXPECT_FLOAT_EQ(Dest->Tension(), -0.5f);
    EXPECT_FLOAT_EQ(Dest->Evaluate(0.25f), Source->Evaluate(0.25f));

    std::unique_ptr<TLanczosKernel, TObjectDeleter> Lanczos(New<TLanczosKernel>());
    Lanczos->SetWidth(2);
    std::unique_ptr<THannKernel, TObjectDeleter> Hann(New<THannKernel>());
    // Assign also works across kernel classes; here the Lanczos width of 2 reaches the Hann
    // kernel.
    Hann->Assign(Lanczos.get());
    EXPECT_FLOAT_EQ(Hann->Width(), 2);

    std::unique_ptr<TNotifiablePersistent, TObjectDeleter> NotAKernel(New<TNotifiablePersistent>());
    // A persistent that is not a kernel cannot take a kernel's properties and throws
    // EConvertError.
    EXPECT_THROW(NotAKernel->Assign(Source.get()), EConvertError);
}

// ---- the other resamplers ----

// A resampler that says when it is freed.
class TWatchedResampler : public TNearestResampler {
    TARN_CLASS(TWatchedResampler, TNearestResampler)
public:
    // AFreed may be nil; only a non-nil flag is set on destruction.
    explicit TWatchedResampler(TRaster32* ABitmap = nullptr, bool* AFreed = nullptr)
        : TNearestResampler(ABitmap), FFreed(AFreed)
    {
    }
    ~TWatchedResampler() override
    {
        if (FFreed)
            *FFreed = true;
    }

private:
    bool* FFreed;
};

TEST_F(Resamplers, EveryRegisteredResamplerReplacesTheOldOneByName)
{
    const struct {
        const char* Name;
        TClass Transformer;
    } Cases[] = {
        {"TNearestResampler", TNearestTransformer::StaticClass()},
        {"TLinearResampler", TTransformer::StaticClass()},
        {"TDraftResampler", TTransformer::StaticClass()},
        {"TKernelResampler", TTransformer::StaticClass()},
    };
    // The first four registered resamplers, in this order. The nearest one pairs with
    // TNearestTransformer and the rest pair with TTransformer.
    for (int I = 0; I < 4; ++I) {
        SCOPED_TRACE(Cases[I].Name);
        EXPECT_EQ(ResamplerList()->Items(I)->Name, std::string(Cases[I].Name));
        TRasterPtr B(New<TRaster32>());
        bool Freed = false;
        // The result is not kept, because constructing a resampler with a bitmap makes it that
        // bitmap's resampler. The swap below must free it, which Freed shows.
        New<TWatchedResampler>(B.get(), &Freed);
        int Changes = 0;
        B->OnChange = [&](TObject*) { ++Changes; };
        B->SetResamplerClassName(Cases[I].Name);
        EXPECT_TRUE(Freed);
        // Each swap fires one change, and the new resampler is bound to B and starts at pamSafe.
        EXPECT_EQ(Changes, 1);
        EXPECT_EQ(B->ResamplerClassName(), Cases[I].Name);
        auto* R = static_cast<TRaster32Resampler*>(B->Resampler());
        EXPECT_EQ(R->Bitmap(), B.get());
        EXPECT_EQ(R->TransformerClass(), Cases[I].Transformer);
        EXPECT_EQ(R->PixelAccessMode(), pamSafe);
    }
    TRasterPtr B(New<TRaster32>());
    B->SetResamplerClassName("TKernelResampler");
    TCustomResampler* Kernel = B->Resampler();
    // These are unregistered or wrong-case names, plus the class already held, so the same kernel
    // resampler stays.
    for (const char* Unknown :
         {"TNestedSampler", "TTransformer", "TBoxKernel", "tkernelresampler", "TKernelResampler"}) {
        SCOPED_TRACE(Unknown);
        B->SetResamplerClassName(Unknown);
        EXPECT_EQ(B->Resampler(), Kernel);
    }
}

TEST_F(Resamplers, AKernelResamplerStartsWithABoxAndKeepsItsSettingsInRange)
{
    TRasterPtr B(New<TRaster32>());
    B->SetResamplerClassName("TKernelResampler");
    auto* R = static_cast<TKernelResampler*>(B->Resampler());
    // Defaults: a box kernel of width 1, a table of 32 entries and dynamic evaluation.
    EXPECT_EQ(R->KernelClassName(), "TBoxKernel");
    EXPECT_EQ(R->KernelWidth(), 1.0f);
    EXPECT_EQ(R->TableSize(), 32);
    EXPECT_EQ(R->KernelMode(), kmDynamic);
    int Changes = 0;
    B->OnChange = [&](TObject*) { ++Changes; };

    const struct {
        int Set;
        int Stored;
        int Changes;
    } Sizes[] = {{1, 2, 1}, {2, 2, 1}, {-7, 2, 1}, {0, 2, 1}, {3, 3, 2}, {3, 3, 2}};
    // Sizes below 2 are raised to 2, and only a stored value that differs fires OnChange. Going
    // from 32 to 2 counts once; 2, -7 and 0 all store 2 again and count nothing; 3 counts, and 3
    // again does not.
    for (const auto& C : Sizes) {
        SCOPED_TRACE(C.Set);
        R->SetTableSize(C.Set);
        EXPECT_EQ(R->TableSize(), C.Stored);
        EXPECT_EQ(Changes, C.Changes);
    }

    // The current class name counts as no change, as do wrong case and non-kernel names. The
    // kernel stays a box and the count stays at 2.
    for (const char* Ignored : {"", "TBoxKernel", "tlanczoskernel", "TNearestResampler", "TWindowedSincKernel"}) {
        SCOPED_TRACE(Ignored);
        R->SetKernelClassName(Ignored);
        EXPECT_EQ(R->KernelClassName(), "TBoxKernel");
    }
    EXPECT_EQ(Changes, 2);
    R->SetKernelClassName("TGaussianKernel");
    EXPECT_EQ(Changes, 3);
    auto* Gaussian = As<TGaussianKernel>(R->Kernel());
    // Replacing the kernel also changes the resampler's width, here to the Gaussian's 3.
    EXPECT_EQ(R->KernelWidth(), 3.0f);
    // The kernel reports its own changes through the resampler to the bitmap.
    Gaussian->SetSigma(0);
    EXPECT_FLOAT_EQ(Gaussian->Sigma(), 1.33f);
    EXPECT_EQ(Changes, 3);
    Gaussian->SetSigma(2);
    EXPECT_EQ(Changes, 4);
    // Neither nil nor the kernel already held changes anything.
    R->SetKernel(nullptr);
    R->SetKernel(Gaussian);
    EXPECT_EQ(R->Kernel(), Gaussian);
    EXPECT_EQ(Changes, 4);
    // A new kernel object replaces the Gaussian and reports once.
    R->SetKernel(New<TCubicKernel>());
    EXPECT_EQ(R->KernelClassName(), "TCubicKernel");
    EXPECT_EQ(Changes, 5);
    // Setting the mode it already has reports nothing, so two calls count as one.
    R->SetKernelMode(kmTableLinear);
    R->SetKernelMode(kmTableLinear);
    EXPECT_EQ(Changes, 6);
}

TEST_F(Resamplers, ACopiedBitmapGetsTheKernelResamplerWithItsKernelAndSettings)
{
    TRasterPtr B(New<TRaster32>());
    B->SetResamplerClassName("TKernelResampler");
    auto* R = static_cast<TKernelResampler*>(B->Resampler());
    R->SetKernelClassName("TSinshKernel");
    static_cast<TSinshKernel*>(R->Kernel())->SetCoeff(0.75f);
    R->SetKernelMode(kmTableNearest);
    R->SetTableSize(9);
    R->SetPixelAccessMode(pamWrap);

    TRasterPtr Copy(New<TRaster32>());
    // The copy gets a resampler of the same class, carrying the kernel class, its Coeff, the
    // kernel mode, the table size and the access mode.
    Copy->Assign(B.get());
    ASSERT_EQ(Copy->ResamplerClassName(), "TKernelResampler");
    auto* C = static_cast<TKernelResampler*>(Copy->Resampler());
    EXPECT_EQ(C->KernelClassName(), "TSinshKernel");
    EXPECT_FLOAT_EQ(static_cast<TSinshKernel*>(C->Kernel())->Coeff(), 0.75f);
    EXPECT_EQ(C->KernelMode(), kmTableNearest);
    EXPECT_EQ(C->TableSize(), 9);
    EXPECT_EQ(C->PixelAccessMode(), pamWrap);
}

// Each cluster's weights and positions, as (position, weight) pairs.
using TPairs = std::vector<std::pair<int, int>>;

// Keeps entry order, so positions and weights must match exactly and in sequence.
TPairs PairsOf(const TCluster& Cluster)
{
    TPairs Result;
    for (const TClusterEntry& E : Cluster)
        Result.emplace_back(E.Pos, E.Weight);
    return Result;
}

TEST_F(Resamplers, ClusterTablesWeighTheSourcePixelsUnderEachDestination)
{
    const TKernelPtr Box = NewKernel("TBoxKernel");
    const TKernelPtr Linear = NewKernel("TLinearKernel");
    const struct {
        const char* Case;
        TCustomKernel* Kernel;
        int SrcLo, SrcHi, DstLo, DstHi, ClipLo, ClipHi;
        bool FullEdge;
        std::vector<TPairs> Clusters;
    } Cases[] = {
        {"box, 2 onto 4", Box.get(), 0, 2, 0, 4, 0, 4, true, {{{0, 256}}, {{0, 256}}, {{1, 256}}, {{1, 256}}}},
        {"box, 4 onto 2", Box.get(), 0, 4, 0, 2, 0, 2, true, {{{0, 128}, {1, 128}}, {{2, 128}, {3, 128}}}},
        {"linear, 2 onto 4, edge clamped", Linear.get(), 0, 2, 0, 4, 0, 4, true,
         {{{0, 64}, {0, 192}}, {{0, 192}, {1, 64}}, {{0, 64}, {1, 192}}, {{1, 192}, {1, 64}}}},
        {"linear, 3 onto 5 by centres, clipped", Linear.get(), 2, 5, 10, 15, 11, 13, false,
         {{{2, 128}, {3, 128}}, {{3, 256}}}},
        {"one source pixel", Linear.get(), 7, 8, 0, 3, 0, 3, true, {{{7, 256}}, {{7, 256}}, {{7, 256}}}},
        {"one destination by centres", Linear.get(), 0, 5, 0, 1, 0, 1, false, {{{2, 256}}}},
        {"no source pixels", Box.get(), 3, 3, 0, 4, 0, 4, true, {}},
    };
    // Weights are in 256ths. Linear 2 onto 4 with full edge puts destination X at source
    // X*0.5-0.25: -0.25 splits 64/192 between -1 and 0, and -1 clamps to 0. By centres, 3 onto 5
    // puts X at 2+0.5X. The clip 11..13 keeps only X = 1 and 2: 2.5 gives 128 each to columns 2
    // and 3, and 3 puts everything on column 3. An empty source gives no clusters.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        StretchFullEdge = C.FullEdge;
        // One cluster per clipped destination pixel, in order.
        const TMappingTable Table = BuildClusterTable(C.SrcLo, C.SrcHi, C.DstLo, C.DstHi, C.ClipLo, C.ClipHi, C.Kernel);
        std::vector<TPairs> Clusters;
        for (const TCluster& Cluster : Table)
            Clusters.push_back(PairsOf(Cluster));
        EXPECT_EQ(Clusters, C.Clusters);
    }
    StretchFullEdge = true;
}

TEST_F(Resamplers, EveryClusterSumsTo256InsideTheSource)
{
    for (bool FullEdge : {true, false}) {
        StretchFullEdge = FullEdge;
        for (int K = 0; K < KernelList()->Count(); ++K) {
            // Covers every registered kernel, both edge rules and many size pairs. The source
            // starts at 5 and the destination and clip start at negative positions, so offsets are
            // checked as well as sizes.
            const TKernelPtr Kernel = NewKernel(KernelList()->Items(K)->Name);
            for (int SrcW : {1, 2, 3, 7, 16, 33}) {
                for (int DstW : {2, 3, 5, 16, 40, 101}) {
                    SCOPED_TRACE(std::string(KernelList()->Items(K)->Name) + " " + std::to_string(SrcW) + " onto " +
                                 std::to_string(DstW) + (FullEdge ? " full edge" : ""));
                    const int SrcLo = 5;
                    const TMappingTable Table = BuildClusterTable(SrcLo, SrcLo + SrcW, -3, DstW - 3, -2, DstW - 4,
                                                                  Kernel.get());
                    // The clip -2..DstW-4 sits inside the destination -3..DstW-3, so one cluster
                    // per clipped pixel gives DstW-2.
                    ASSERT_EQ(Table.size(), static_cast<size_t>(DstW - 2));
                    for (const TCluster& Cluster : Table) {
                        int Sum = 0;
                        for (const TClusterEntry& E : Cluster) {
                            EXPECT_GE(E.Pos, SrcLo);
                            EXPECT_LT(E.Pos, SrcLo + SrcW);
                            Sum += E.Weight;
                        }
                        // Clamping and rounding must still leave each cluster's weights totalling
                        // exactly 256.
                        EXPECT_EQ(Sum, 256);
                    }
                }
            }
        }
    }
    StretchFullEdge = false;
    const TKernelPtr Box = NewKernel("TBoxKernel");
    try {
        // By centres, a clip of 0..2 that reaches past the one-pixel destination 0..1 fails an
        // assertion instead of building a table.
        BuildClusterTable(0, 4, 0, 1, 0, 2, Box.get());
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Path(), "Rast32_Resamplers");
        EXPECT_EQ(E.Line(), 1525);
    }
    StretchFullEdge = true;
}

// A W x H bitmap whose blue channel is given row by row; opaque.
TRasterPtr BlueImage(int W, int H, const std::vector<int>& Blues)
{
    // Blues must hold W*H values; they are written straight into Bits in row-major order.
    TRasterPtr B(New<TRaster32>());
    B->SetSize(W, H);
    for (int I = 0; I < W * H; ++I)
        B->Bits()[I] = 0xFF000000 | static_cast<TColor32>(Blues[static_cast<size_t>(I)]);
    return B;
}

std::vector<int> BluesOf(const TRaster32* B)
{
    std::vector<int> Result;
    // Only the low byte, the blue channel, is kept.
    for (int I = 0; I < B->Width() * B->Height(); ++I)
        Result.push_back(static_cast<int>(B->Bits()[I] & 0xFF));
    return Result;
}

TEST_F(Resamplers, StretchesAndShrinksGiveTheirAlgorithmsValues)
{
    const struct {
        const char* Case;
        const char* Resampler;
        const char* Kernel;
        bool FullEdge;
        int SrcW, SrcH;
        std::vector<int> Src;
        int DstW, DstH;
        std::vector<int> Expected;
    } Cases[] = {
        {"linear stretch", "TLinearResampler", nullptr, true, 2, 2, {0, 255, 0, 255}, 4, 3,
         {0, 63, 191, 255, 0, 63, 191, 255, 0, 63, 191, 255}},
        {"linear stretch by centres", "TLinearResampler", nullptr, false, 2, 2, {0, 255, 0, 255}, 4, 3,
         {0, 84, 170, 255, 0, 84, 170, 255, 0, 84, 170, 255}},
        {"linear, the rows weighted", "TLinearResampler", nullptr, true, 2, 2, {0, 0, 255, 255}, 3, 4,
         {0, 0, 0, 63, 63, 63, 191, 191, 191, 255, 255, 255}},
        {"linear shrink by its kernel", "TLinearResampler", nullptr, true, 4, 1, {0, 255, 100, 50}, 2, 1, {108, 94}},
        {"draft blocks", "TDraftResampler", nullptr, true, 4, 2, {0, 64, 128, 255, 0, 64, 128, 255}, 1, 1, {111}},
        {"draft of three by three", "TDraftResampler", nullptr, true, 3, 3,
         {255, 255, 255, 255, 255, 255, 255, 255, 255}, 1, 1, {254}},
        {"draft enlarging", "TDraftResampler", nullptr, true, 2, 2, {0, 255, 0, 255}, 4, 1, {0, 63, 191, 255}},
        {"draft from one row", "TDraftResampler", nullptr, true, 2, 1, {0, 255}, 4, 2,
         {0, 63, 191, 255, 0, 63, 191, 255}},
        {"kernel box shrink", "TKernelResampler", "TBoxKernel", true, 4, 1, {0, 255, 100, 50}, 2, 1, {127, 75}},
        {"kernel box stretch", "TKernelResampler", "TBoxKernel", true, 2, 1, {10, 20}, 4, 1, {10, 10, 20, 20}},
        {"kernel clamps overshoot", "TKernelResampler", "TCubicKernel", true, 6, 1, {0, 0, 0, 255, 255, 255}, 12, 1,
         {0, 0, 0, 0, 0, 51, 203, 255, 255, 255, 255, 255}},
        {"kernel same size", "TKernelResampler", "TMitchellKernel", true, 3, 1, {0, 255, 0}, 3, 1, {13, 227, 13}},
    };
    // The linear stretch of 2 onto 4 with full edge samples at X*0.5-0.25, clamped, so 0.25 gives
    // 0.25*255 = 63 and 0.75 gives 191, truncated. The draft 4 by 2 block averages 0, 64, 128 and
    // 255 to 447/4 = 111. The box shrink averages pairs: (0+255)/2 = 127 and (100+50)/2 = 75. The
    // draft enlargement gives the same row as the linear stretch, and the cubic step clamps its
    // overshoot to 0 and 255.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        StretchFullEdge = C.FullEdge;
        TRasterPtr Src = BlueImage(C.SrcW, C.SrcH, C.Src);
        Src->SetResamplerClassName(C.Resampler);
        if (C.Kernel)
            static_cast<TKernelResampler*>(Src->Resampler())->SetKernelClassName(C.Kernel);
        TRasterPtr Dst(New<TRaster32>());
        Dst->SetSize(C.DstW, C.DstH);
        Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                     dmOpaque, nullptr);
        // All cases draw opaque, so only blue is compared.
        EXPECT_EQ(BluesOf(Dst.get()), C.Expected);
    }
    StretchFullEdge = true;
}

TEST_F(Resamplers, EveryResampleDrawsByTheDrawMode)
{
    constexpr TColor32 Back = 0xFF000080;
    constexpr TColor32 Half = 0x80FF0000;
    const auto Custom = [](TColor32 F, TColor32& B, TColor32 M) { B = F ^ M; };
    const struct {
        const char* Resampler;
        int DstW, DstH;
    } Paths[] = {
        {"TKernelResampler", 8, 8},  // kernel resample
        {"TLinearResampler", 8, 8},  // linear stretch
        {"TLinearResampler", 2, 2},  // kernel resample with its linear kernel
        {"TDraftResampler", 2, 2},   // block average
        {"TDraftResampler", 8, 1},   // linear stretch
    };
    const struct {
        TDrawMode Mode;
        uint32_t MasterAlpha;
        TColor32 Outer;
        TColor32 Expected;
    } Modes[] = {
        {dmOpaque, 255, 0, Half},
        {dmBlend, 255, 0, BlendPixelsMaster(Half, Back, 255)},
        {dmBlend, 100, 0, BlendPixelsMaster(Half, Back, 100)},
        {dmBlend, 0, 0, Back},
        {dmTransparent, 255, 0, Half},
        {dmTransparent, 255, Half, Back},
        {dmCustom, 7, 0, Half ^ 7},
    };
    // Every path is run with every mode. A uniform source gives one expected value for each pixel,
    // however the path weighs its inputs.
    for (const auto& P : Paths) {
        for (const auto& M : Modes) {
            SCOPED_TRACE(std::string(P.Resampler) + " onto " + std::to_string(P.DstW) + "x" + std::to_string(P.DstH) +
                         ", mode " + std::to_string(M.Mode) + ", master " + std::to_string(M.MasterAlpha));
            TRasterPtr Src(New<TRaster32>());
            Src->SetSize(4, 4);
            Src->Clear(Half);
            Src->SetResamplerClassName(P.Resampler);
            // In blend mode, master alpha 0 leaves Back untouched; an outer colour equal to Half
            // makes transparent mode skip every pixel.
            Src->SetMasterAlpha(M.MasterAlpha);
            Src->SetOuterColor(M.Outer);
            TRasterPtr Dst(New<TRaster32>());
            Dst->SetSize(P.DstW, P.DstH);
            Dst->Clear(Back);
            Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                         M.Mode, Custom);
            for (int Y = 0; Y < P.DstH; ++Y)
                for (int X = 0; X < P.DstW; ++X)
                    ASSERT_EQ(Dst->PixelAt(X, Y), M.Expected) << X << "," << Y;
        }
    }
    // Without a callback the kernel resample draws as opaque.
    TRasterPtr Src(New<TRaster32>());
    Src->SetSize(2, 2);
    Src->Clear(Half);
    Src->SetResamplerClassName("TKernelResampler");
    TRasterPtr Dst(New<TRaster32>());
    Dst->SetSize(3, 3);
    Dst->Clear(Back);
    Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                 dmCustom, nullptr);
    EXPECT_EQ(Dst->PixelAt(1, 1), Half);
}

TEST_F(Resamplers, EveryResampleDrawsOnlyInsideTheClipAndRefusesABadSource)
{
    for (const char* Name : {"TNearestResampler", "TLinearResampler", "TDraftResampler", "TKernelResampler"}) {
        SCOPED_TRACE(Name);
        TRasterPtr Src(New<TRaster32>());
        Src->SetSize(4, 4);
        Src->Clear(0xFF00FF00);
        Src->SetResamplerClassName(Name);
        TRasterPtr Dst(New<TRaster32>());
        Dst->SetSize(6, 6);
        // The destination rectangle {-2,1,8,5} runs past both sides of the 6 by 6 bitmap, and the
        // clip {1,0,3,9} runs past its top and bottom. Only their overlap inside the bitmap,
        // columns 1..2 and rows 1..4, is drawn.
        Src->Resampler()->ResampleTo(Dst.get(), TRect{-2, 1, 8, 5}, TRect{1, 0, 3, 9}, Src.get(), TRect{1, 1, 3, 3},
                                     dmOpaque, nullptr);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 6; ++X)
                EXPECT_EQ(Dst->PixelAt(X, Y), X >= 1 && X < 3 && Y >= 1 && Y < 5 ? 0xFF00FF00u : 0u) << X << "," << Y;

        // Each rectangle leaves the 4 by 4 source by one pixel on one side.
        for (const TRect& Bad : {TRect{-1, 0, 2, 2}, TRect{0, -1, 2, 2}, TRect{0, 0, 5, 2}, TRect{0, 0, 2, 5}}) {
            try {
                Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Bad, dmOpaque,
                                             nullptr);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& E) {
                EXPECT_STREQ(E.what(), "Invalid SrcRect");
            }
        }
        // Nothing visible: the source is not looked at.
        Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), TRect{6, 0, 9, 6}, Src.get(), TRect{-1, 0, 2, 2},
                                     dmOpaque, nullptr);
    }
}

TEST_F(Resamplers, DraftBlocksOfAnyWidthAverageTheirPixels)
{
    const struct {
        int W, H;
        TColor32 Expected;
    } Cases[] = {
        {4, 1, 0xFF00007F},    // 510 / 4, truncated
        {256, 1, 0xFF00007F},  // as wide as the vector code's lanes allowed
        {258, 1, 0xFE00007F},  // wider blocks than those lanes held
        {300, 2, 0xFE00007F},
        {1000, 1, 0xFE00007F},
        // More pixels than $1000000 div the pixel count can scale: divided by the count.
        {4097, 4096, 0xFF00007F},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
        TRasterPtr Src(New<TRaster32>());
        Src->SetSize(C.W, C.H);
        // Even columns are 0 and odd ones are 255, so every block averages 127.5 in blue,
        // truncated to 0x7F. The cases differ only in the alpha they expect.
        for (int Y = 0; Y < C.H; ++Y)
            for (int X = 0; X < C.W; ++X)
                Src->SetPixelAt(X, Y, X % 2 ? 0xFF0000FF : 0xFF000000);
        Src->SetResamplerClassName("TDraftResampler");
        TRasterPtr Dst(New<TRaster32>());
        Dst->SetSize(1, 1);
        Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                     dmOpaque, nullptr);
        // One destination pixel takes the whole source as a single block.
        EXPECT_EQ(Dst->PixelAt(0, 0), C.Expected);
    }
}

TEST_F(Resamplers, WrappedSamplingThroughAnEmptyClipRectangleAnswersTheOuterColor)
{
    for (const char* Class : {"TNearestResampler", "TLinearResampler", "TKernelResampler"})
        for (TWrapMode Mode : {wmClamp, wmRepeat, wmMirror}) {
            SCOPED_TRACE(std::string(Class) + " in wrap mode " + std::to_string(Mode));
            TRasterPtr B = Row(4);
            B->SetOuterColor(0x0BADBEEF);
            B->SetWrapMode(Mode);
            B->SetResamplerClassName(Class);
            // Left and right are both 2, so the clip holds no pixel to wrap into, and every wrap
            // mode answers the outer colour.
            B->SetClipRect(TRect{2, 0, 2, 1});
            auto* R = static_cast<TRaster32Resampler*>(B->Resampler());
            R->SetPixelAccessMode(pamWrap);
            R->BeginSampling();
            // Both a float sample inside the bitmap and an integer one outside the clip give the
            // outer colour.
            EXPECT_EQ(R->SampleAtFloat(2.25f, 0), 0x0BADBEEFu);
            EXPECT_EQ(R->SampleAtInt(1, 0), 0x0BADBEEFu);
            R->EndSampling();
        }
}

TEST_F(Resamplers, LinearSamplingReadsThroughTheBitmapsSixteenDotSixteenSamplers)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(3, 3);
    for (int I = 0; I < 9; ++I)
        B->Bits()[I] = 0xFF000000 | static_cast<TColor32>(I * 20);
    B->SetOuterColor(0x0BADBEEF);
    B->SetWrapMode(wmRepeat);
    B->SetResamplerClassName("TLinearResampler");
    auto* R = static_cast<TLinearResampler*>(B->Resampler());
    EXPECT_EQ(R->KernelWidth(), 1.0f);
    const struct {
        TPixelAccessMode Mode;
        float X, Y;
    } Cases[] = {
        {pamUnsafe, 0.25f, 1.5f}, {pamSafe, 0.25f, 1.5f},  {pamSafe, 2.5f, 0},
        {pamSafe, -0.75f, 0},     {pamWrap, 2.5f, 2.25f},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + ": " + std::to_string(C.X) + "," + std::to_string(C.Y));
        R->SetPixelAccessMode(C.Mode);
        R->BeginSampling();
        // Multiplying by 65536 and truncating gives exact 16.16 values for these coordinates, so
        // the float and fixed paths must reach the same bitmap sample.
        const TFixed FX = static_cast<TFixed>(C.X * 65536);
        const TFixed FY = static_cast<TFixed>(C.Y * 65536);
        const TColor32 Expected = C.Mode == pamUnsafe ? B->SampleFixed16(FX, FY)
                                  : C.Mode == pamSafe ? B->SampleFixed16Safe(FX, FY)
                                                      : B->SampleFixed16Wrapped(FX, FY);
        EXPECT_EQ(R->SampleAtFloat(C.X, C.Y), Expected);
        EXPECT_EQ(R->SampleAtFixed(FX, FY), Expected);
        R->EndSampling();
    }
}

TEST_F(Resamplers, KernelSamplingWeighsByModeAndAccess)
{
    // Blue 0 at column 1, 255 at column 2: a linear kernel at 1.25 gives a quarter of 255.
    TRasterPtr B = BlueImage(4, 1, {0, 0, 255, 255});
    B->SetOuterColor(0x0BADBEEF);
    B->SetWrapMode(wmRepeat);
    B->SetResamplerClassName("TKernelResampler");
    auto* R = static_cast<TKernelResampler*>(B->Resampler());
    R->SetKernelClassName("TLinearKernel");
    const struct {
        TKernelMode Mode;
        TPixelAccessMode Access;
        float X;
        TColor32 Expected;
    } Cases[] = {
        {kmDynamic, pamSafe, 1.25f, 0xFF00003F},
        {kmTableNearest, pamSafe, 1.25f, 0xFF000041},  // the table row of 23/31
        {kmTableLinear, pamSafe, 1.25f, 0xFF00003F},   // rows 23 and 24 mixed
        {kmDynamic, pamUnsafe, 1.25f, 0xFF00003F},
        {kmDynamic, pamSafe, 2, 0xFF0000FF},
        {kmDynamic, pamSafe, -1.5f, 0x0BADBEEF},  // left of the clip
        {kmDynamic, pamSafe, 5.5f, 0x0BADBEEF},   // right of it
        {kmDynamic, pamSafe, 3.5f, 0x7F00007F},   // the right edge cuts its own pixel off
        {kmDynamic, pamWrap, -0.75f, 0xFF0000BF},
    };
    // A linear kernel at 1.25 weighs column 1 by 0.75 and column 2 by 0.25, giving 0.25*255 =
    // 63.75, truncated to 0x3F. At 2 it lands on column 2 alone, giving 255. With wrap and repeat,
    // -0.75 weighs column -1 (which is column 3, 255) by 0.75 and column 0 by 0.25, giving 191 =
    // 0xBF.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + "/" + std::to_string(C.Access) + " at " + std::to_string(C.X));
        R->SetKernelMode(C.Mode);
        R->SetPixelAccessMode(C.Access);
        R->BeginSampling();
        EXPECT_EQ(R->SampleAtFloat(C.X, 0), C.Expected);
        EXPECT_EQ(R->SampleAtFixed(static_cast<TFixed>(C.X * 65536), 0), C.Expected);
        R->EndSampling();
    }
    // Sums beyond 0..255 are clamped for kernels with negative lobes.
    TRasterPtr Step = BlueImage(6, 1, {0, 0, 0, 255, 255, 255});
    Step->SetResamplerClassName("TKernelResampler");
    auto* S = static_cast<TKernelResampler*>(Step->Resampler());
    S->SetKernelClassName("TCubicKernel");
    S->BeginSampling();
    // The cubic's negative lobes would push the step past 255 at 3.25 and below 0 at 1.75; both
    // results are clamped.
    EXPECT_EQ(S->SampleAtFloat(3.25f, 0), 0xFF0000FFu);
    EXPECT_EQ(S->SampleAtFloat(1.75f, 0), 0xFF000000u);
    S->EndSampling();
}

TEST_F(Resamplers, ANegativeKernelWidthBecomesZeroAndSamplesThePixelUnderTheSample)
{
    const struct {
        const char* Kernel;
        float Width;
    } Cases[] = {
        {"TLanczosKernel", -2},
        {"TSinshKernel", -0.5f},
        {"TGaussianKernel", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& C : Cases)
        for (TKernelMode Mode : {kmDynamic, kmTableNearest, kmTableLinear}) {
            SCOPED_TRACE(std::string(C.Kernel) + " width " + std::to_string(C.Width) + " mode " + std::to_string(Mode));
            TRasterPtr B = Row(4);
            B->SetResamplerClassName("TKernelResampler");
            auto* R = static_cast<TKernelResampler*>(B->Resampler());
            R->SetKernelClassName(C.Kernel);
            R->SetKernelMode(Mode);
            if (auto* Sinc = dynamic_cast<TWindowedSincKernel*>(R->Kernel()))
                Sinc->SetWidth(C.Width);
            else
                static_cast<TSinshKernel*>(R->Kernel())->SetWidth(C.Width);
            // A negative or NaN width becomes 0 in the resampler, in every kernel mode.
            EXPECT_EQ(R->KernelWidth(), 0);
            R->BeginSampling();
            // With no width, only the pixel under the sample counts: 1.5 reads column 2, whose
            // value is 3.
            EXPECT_EQ(R->SampleAtFloat(1.5f, 0), 0xFF000003u);
            R->EndSampling();
        }
}

TEST_F(Resamplers, AResamplerMadeWithoutABitmapRefusesToSample)
{
    for (const char* Class : {"TNearestResampler", "TLinearResampler", "TDraftResampler", "TKernelResampler"}) {
        SCOPED_TRACE(Class);
        // CreateResampler accepts a nil bitmap and still makes the object.
        std::unique_ptr<TRaster32Resampler, TObjectDeleter> R(CreateResampler(Class, nullptr));
        ASSERT_TRUE(R);
        // Both calls need the bitmap and throw instead of returning.
        const std::function<void()> Calls[] = {
            [&] { R->BeginSampling(); },
            [&] { R->SampleBounds(); },
        };
        for (const auto& Call : Calls) {
            try {
                Call();
                ADD_FAILURE() << "no exception";
            } catch (const Exception& E) {
                EXPECT_STREQ(E.what(), "Resampler has no bitmap");
            }
        }
    }
}

// Records which of its forms was asked, answering the coordinates it got.
class TProbeSampler : public TCustomSampler {
    TARN_CLASS(TProbeSampler, TCustomSampler)
public:
    // The form and coordinates of the latest sample call, e.g. "int 3,4".
    std::string Last;
    int Begins = 0;
    int Ends = 0;

    TColor32 SampleAtInt(int32_t X, int32_t Y) override { return Answer("int", X, Y); }
    TColor32 SampleAtFixed(TFixed X, TFixed Y) override { return Answer("fixed", X, Y); }
    TColor32 SampleAtFloat(float X, float Y) override
    {
        // Float coordinates are scaled by 1000 and truncated, so 0.5 is recorded as 500.
        return Answer("float", static_cast<int32_t>(X * 1000), static_cast<int32_t>(Y * 1000));
    }
    void BeginSampling() override { ++Begins; }
    void EndSampling() override { ++Ends; }
    bool HasSampleBounds() const override { return true; }
    // A fixed 10 by 20 rectangle, so that forwarded bounds can be recognised.
    TRect SampleBounds() const override { return TRect{0, 0, 10, 20}; }

private:
    TColor32 Answer(const char* Form, int32_t X, int32_t Y)
    {
        Last = std::string(Form) + " " + std::to_string(X) + "," + std::to_string(Y);
        // Returns X+Y so a caller can check that the answer came back unchanged.
        return static_cast<TColor32>(X + Y);
    }
};

// Maps back by adding (1.5, -0.25) and forward by taking it away; its BuildTransform
// marks it ready and counts.
class TShiftTransformation : public TTransformation {
    TARN_CLASS(TShiftTransformation, TTransformation)
public:
    int Builds = 0;

    // Counts each build and marks the transform ready, so a test can see when a transformer
    // rebuilds it.
    void BuildTransform() override
    {
        ++Builds;
        SetTransformReady(true);
    }
    void MapBackFloat(float DstX, float DstY, float& SrcX, float& SrcY) override
    {
        SrcX = DstX + 1.5f;
        SrcY = DstY - 0.25f;
    }
    void MapForwardFloat(float SrcX, float SrcY, float& DstX, float& DstY) override
    {
        DstX = SrcX - 1.5f;
        DstY = SrcY + 0.25f;
    }
    // Shifts the rectangle forward and leaves the rounding to the base class.
    TRect MappedBounds(const TFloatRect& Src) const override
    {
        return TTransformation::MappedBounds(TFloatRect{Src.Left - 1.5f, Src.Top + 0.25f, Src.Right - 1.5f,
                                                        Src.Bottom + 0.25f});
    }
};

TEST_F(Resamplers, TransformersSampleTheNestedSamplerWhereTheTransformationMapsBack)
{
    TProbeSampler Probe;
    TShiftTransformation Shift;
    const struct {
        bool Nearest;
        const char* Form;
        const char* Asked;
    } Cases[] = {
        {false, "int", "fixed 163840,-16384"},  // (1, 0) maps back to (2.5, -0.25)
        {false, "fixed", "fixed 131072,0"},     // (0.5, 0.25) maps back to (2, 0)
        {false, "float", "float 2000,0"},
        {true, "int", "int 2,0"},    // (2.5, -0.25) rounded, halves down
        {true, "fixed", "int 2,0"},  // the whole parts of (2, 0)
        {true, "float", "int 2,0"},
    };
    // The plain transformer turns every form into a fixed-point sample at the mapped-back point:
    // (1,0) becomes (2.5,-0.25), which is 163840 and -16384 in 16.16. The nearest transformer asks
    // for the integer form instead.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Nearest ? "nearest " : "") + C.Form);
        std::unique_ptr<TTransformer, TObjectDeleter> T(C.Nearest ? New<TNearestTransformer>(&Probe, &Shift)
                                                                  : New<TTransformer>(&Probe, &Shift));
        EXPECT_EQ(T->Sampler(), &Probe);
        EXPECT_EQ(T->Transformation(), &Shift);
        if (std::string(C.Form) == "int")
            T->SampleAtInt(1, 0);
        else if (std::string(C.Form) == "fixed")
            T->SampleAtFixed(0x8000, 0x4000);
        else
            T->SampleAtFloat(0.5f, 0.25f);
        EXPECT_EQ(Probe.Last, C.Asked);
    }

    TTransformer T(&Probe, &Shift);
    // Each BeginSampling is passed on to the nested sampler, but the transform is built only while
    // it is not ready, so two calls make one build.
    T.BeginSampling();
    T.BeginSampling();
    EXPECT_EQ(Probe.Begins, 2);
    EXPECT_EQ(Shift.Builds, 1);
    T.EndSampling();
    EXPECT_EQ(Probe.Ends, 1);
    EXPECT_TRUE(T.HasSampleBounds());
    EXPECT_EQ(T.SampleBounds(), (TRect{-2, 0, 8, 20}));  // (-1.5, 0.25, 8.5, 20.25) to even
    // Changed clears the ready flag, so the next BeginSampling builds again.
    Shift.Changed();
    EXPECT_FALSE(Shift.TransformReady());
    T.BeginSampling();
    EXPECT_EQ(Shift.Builds, 2);
}

TEST_F(Resamplers, ANestedSamplerPassesEverythingOnAndNeedsASampler)
{
    TProbeSampler Probe;
    TNestedSampler Nested(&Probe);
    Nested.BeginSampling();
    EXPECT_EQ(Nested.SampleAtInt(3, 4), 7u);
    EXPECT_EQ(Probe.Last, "int 3,4");
    EXPECT_EQ(Nested.SampleAtFixed(5, 6), 11u);
    EXPECT_EQ(Probe.Last, "fixed 5,6");
    // 0.5 and 0.25 are recorded as 500 and 250, and their sum comes back.
    EXPECT_EQ(Nested.SampleAtFloat(0.5f, 0.25f), 750u);
    EXPECT_EQ(Probe.Last, "float 500,250");
    Nested.EndSampling();
    EXPECT_EQ(Probe.Begins, 1);
    EXPECT_EQ(Probe.Ends, 1);
    EXPECT_TRUE(Nested.HasSampleBounds());
    EXPECT_EQ(Nested.SampleBounds(), (TRect{0, 0, 10, 20}));

    // Without a sampler, each forwarding call throws ENestedException.
    TNestedSampler Empty;
    const std::function<void()> Calls[] = {
        [&] { Empty.BeginSampling(); },
        [&] { Empty.EndSampling(); },
        [&] { Empty.HasSampleBounds(); },
        [&] { Empty.SampleBounds(); },
    };
    for (const auto& Call : Calls) {
        try {
            Call();
            ADD_FAILURE() << "no exception";
        } catch (const ENestedException& E) {
            EXPECT_STREQ(E.what(), "Nested sampler is nil");
        }
    }
}

TEST_F(Resamplers, ANestedSamplerAssignsItsSamplersSettings)
{
    TRasterPtr A(New<TRaster32>());
    A->SetResamplerClassName("TKernelResampler");
    auto* From = static_cast<TKernelResampler*>(A->Resampler());
    From->SetTableSize(5);
    From->SetKernelClassName("THannKernel");
    TRasterPtr B(New<TRaster32>());
    B->SetResamplerClassName("TKernelResampler");
    auto* To = static_cast<TKernelResampler*>(B->Resampler());

    TNestedSampler Source(From);
    TTransformer Dest(To);
    // Assign from a nested sampler copies its inner sampler's settings into Dest's own inner
    // sampler; Dest keeps To rather than taking From.
    Dest.Assign(&Source);
    EXPECT_EQ(Dest.Sampler(), To);
    EXPECT_EQ(To->TableSize(), 5);
    EXPECT_EQ(To->KernelClassName(), "THannKernel");
    std::unique_ptr<TNotifiablePersistent, TObjectDeleter> NotASampler(New<TNotifiablePersistent>());
    // A persistent that is not a sampler refuses the assignment with EConvertError.
    EXPECT_THROW(NotASampler->Assign(&Source), EConvertError);
}

}  // namespace
