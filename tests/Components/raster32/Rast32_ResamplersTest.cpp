#include "Components/raster32/Rast32_Resamplers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/raster32/Rast32Units.h"
#include "Components/raster32/Rast32_Blend.h"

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
    TRasterPtr B(New<TRaster32>());
    B->SetSize(W, 1);
    for (int X = 0; X < W; ++X)
        B->SetPixelAt(X, 0, 0xFF000000 | static_cast<TColor32>(X + 1));
    return B;
}

TEST_F(Resamplers, ABitmapStartsNearestAndSwapsOnlyToRegisteredNames)
{
    TRasterPtr B(New<TRaster32>());
    EXPECT_EQ(B->ResamplerClassName(), "TNearestResampler");
    EXPECT_EQ(static_cast<TRaster32Resampler*>(B->Resampler())->Bitmap(), B.get());
    int Changes = 0;
    B->OnChange = [&](TObject*) { ++Changes; };
    TCustomResampler* First = B->Resampler();

    for (const char* Unknown : {"", "TNearestResampler", "tswapresampler", "TBoxKernel", "TRaster32"}) {
        SCOPED_TRACE(Unknown);
        B->SetResamplerClassName(Unknown);
        EXPECT_EQ(B->Resampler(), First);
    }
    EXPECT_EQ(Changes, 0);

    static_cast<TRaster32Resampler*>(B->Resampler())->SetPixelAccessMode(pamWrap);
    EXPECT_EQ(Changes, 1);
    B->SetResamplerClassName("TSwapResampler");
    EXPECT_EQ(B->ResamplerClassName(), "TSwapResampler");
    EXPECT_EQ(Changes, 2);
    B->SetResampler(nullptr);
    B->SetResampler(B->Resampler());
    EXPECT_EQ(Changes, 2);

    // A copy of the bitmap gets a resampler of the same class with the same settings.
    TRasterPtr Copy(New<TRaster32>());
    Copy->Assign(B.get());
    EXPECT_EQ(Copy->ResamplerClassName(), "TSwapResampler");
    EXPECT_EQ(static_cast<TRaster32Resampler*>(Copy->Resampler())->PixelAccessMode(), pamSafe);
    static_cast<TRaster32Resampler*>(B->Resampler())->SetPixelAccessMode(pamUnsafe);
    Copy->Assign(B.get());
    EXPECT_EQ(static_cast<TRaster32Resampler*>(Copy->Resampler())->PixelAccessMode(), pamUnsafe);
    EXPECT_EQ(CreateResampler("TNoSuchResampler", Copy.get()), nullptr);
}

TEST_F(Resamplers, NearestSamplingReadsByPixelAccessMode)
{
    TRasterPtr B(New<TRaster32>());
    B->SetSize(3, 2);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            B->SetPixelAt(X, Y, 0xFF000000 | static_cast<TColor32>(Y * 16 + X));
    B->SetOuterColor(0x0BADBEEF);
    B->SetWrapMode(wmRepeat);
    auto* R = static_cast<TNearestResampler*>(B->Resampler());
    EXPECT_EQ(R->KernelWidth(), 1.0f);
    EXPECT_TRUE(R->HasSampleBounds());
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
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + ": " + std::to_string(C.X) + "," + std::to_string(C.Y));
        R->SetPixelAccessMode(C.Mode);
        R->BeginSampling();
        EXPECT_EQ(R->SampleAtInt(C.X, C.Y), C.Expected);
        EXPECT_EQ(R->SampleAtFixed(C.X * 65536 + 0x7FFF, C.Y * 65536 - 0x7FFF), C.Expected);
        EXPECT_EQ(R->SampleAtFloat(static_cast<float>(C.X) + 0.4f, static_cast<float>(C.Y) - 0.4f), C.Expected);
        R->EndSampling();
    }
    R->SetPixelAccessMode(pamSafe);
    R->BeginSampling();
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
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SrcW) + " onto " + std::to_string(C.DstW) + (C.FullEdge ? " full edge" : ""));
        StretchFullEdge = C.FullEdge;
        TRasterPtr Src = Row(C.SrcW);
        TRasterPtr Dst(New<TRaster32>());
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
    constexpr TColor32 Back = 0xFF000080;
    constexpr TColor32 Half = 0x80FF0000;
    const auto Custom = [](TColor32 F, TColor32& B, TColor32 M) { B = F ^ M; };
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
            Src->SetPixelAt(1, 1, 0x00000000);
            Src->SetMasterAlpha(C.MasterAlpha);
            TRasterPtr Dst(New<TRaster32>());
            Dst->SetSize(DstW, 2);
            Dst->Clear(Back);
            Src->Resampler()->ResampleTo(Dst.get(), Dst->BoundsRect(), Dst->BoundsRect(), Src.get(), Src->BoundsRect(),
                                         C.Mode, Custom);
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
    Src->Resampler()->ResampleTo(Dst.get(), TRect{0, 0, 4, 1}, TRect{1, 0, 3, 1}, Src.get(), TRect{2, 0, 4, 1},
                                 dmOpaque, nullptr);
    EXPECT_EQ(Dst->PixelAt(0, 0), 0u);
    EXPECT_EQ(Dst->PixelAt(1, 0), Src->PixelAt(2, 0));
    EXPECT_EQ(Dst->PixelAt(2, 0), Src->PixelAt(3, 0));
    EXPECT_EQ(Dst->PixelAt(3, 0), 0u);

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
    ASSERT_EQ(KernelList()->Count(), static_cast<int>(std::size(Cases)));
    for (int I = 0; I < KernelList()->Count(); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        EXPECT_EQ(KernelList()->Items(I)->Name, std::string(Cases[I].Name));
        const TKernelPtr Kernel = NewKernel(Cases[I].Name);
        ASSERT_NE(Kernel, nullptr);
        EXPECT_EQ(Kernel->ClassType()->Name, std::string(Cases[I].Name));
        EXPECT_EQ(Kernel->KernelWidth(), Cases[I].Width);
        EXPECT_EQ(Kernel->NeedsClamping(), Cases[I].NeedsClamping);
    }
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
    EXPECT_FLOAT_EQ(Gaussian->Sigma(), 1.33f);
    Gaussian->SetSigma(0);
    Gaussian->SetSigma(1.33f);
    EXPECT_FLOAT_EQ(Gaussian->Sigma(), 1.33f);
    EXPECT_EQ(Reports, 0);
    Gaussian->SetSigma(2);
    Gaussian->SetWidth(4);
    EXPECT_EQ(Reports, 2);
    EXPECT_FLOAT_EQ(Gaussian->KernelWidth(), 4);
    EXPECT_NE(Gaussian->Evaluate(3.5f), 0);
    EXPECT_EQ(Gaussian->Evaluate(4), 0);

    std::unique_ptr<TSinshKernel, TObjectDeleter> Sinsh(New<TSinshKernel>());
    Sinsh->SetObserver(Observer.get());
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
    Dest->Assign(Source.get());
    EXPECT_FLOAT_EQ(Dest->Bias(), 0.25f);
    EXPECT_FLOAT_EQ(Dest->Tension(), -0.5f);
    EXPECT_FLOAT_EQ(Dest->Evaluate(0.25f), Source->Evaluate(0.25f));

    std::unique_ptr<TLanczosKernel, TObjectDeleter> Lanczos(New<TLanczosKernel>());
    Lanczos->SetWidth(2);
    std::unique_ptr<THannKernel, TObjectDeleter> Hann(New<THannKernel>());
    Hann->Assign(Lanczos.get());
    EXPECT_FLOAT_EQ(Hann->Width(), 2);

    std::unique_ptr<TNotifiablePersistent, TObjectDeleter> NotAKernel(New<TNotifiablePersistent>());
    EXPECT_THROW(NotAKernel->Assign(Source.get()), EConvertError);
}

}  // namespace
