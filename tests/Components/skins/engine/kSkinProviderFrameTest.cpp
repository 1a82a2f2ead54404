// The skinned frame of a form: its window image, its window region and its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skSBUtils.h"
#include "platform/ControlMessages.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/TestPngFiles.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"

namespace {
using skinframe::FormColor;
using skinframe::TFrameFixture;
using skinframe::TFrameForm;
using skinframe::TitleColor;

// After Show, the provider must hold one bitmap exactly the size of the whole window, not marked
// stale. The caption must show the title section's colour, and the system buttons must be left to
// the provider rather than to the window style.
TEST(SkinProviderFrame, TheShownFormIsPaintedFromOneWindowImage)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // Asserted first: an unskinned form has no window image to inspect, and every pixel check
    // below would then fail for an unrelated reason.
    ASSERT_TRUE(Provider->SkinData()->Skinned(true));
    TBitmap* Image = Provider->SkinData()->CacheBmp.get();
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Width(), Fixture.Form->Width());
    EXPECT_EQ(Image->Height(), Fixture.Form->Height());
    EXPECT_FALSE(Provider->CacheSizeStale());
    // The caption between the text and the buttons shows the title section's colour.
    const int CaptionY = Provider->FrameThicknessY() + Provider->TitleBarHeight() / 2;
    // A point ten pixels left of the caption buttons' strip and inside the right frame. For a form
    // 320 wide with a strip of 70 and a frame of 4 it is x = 320 - 70 - 4 - 10 = 236, taken on the
    // caption's middle row.
    const int Room = Fixture.Form->Width() - Provider->ButtonStripWidth() - Provider->FrameThicknessX() - 10;
    EXPECT_EQ(Image->Canvas()->Pixels(Room, CaptionY), TitleColor);
    // The system's buttons are the provider's to draw.
    EXPECT_TRUE(Provider->HasSysMenu());
    // WS_SYSMENU cleared from the real window style keeps the system from drawing a system menu or
    // caption buttons of its own. HasSysMenu still reports that the form has them, for the
    // provider to draw.
    EXPECT_EQ(GetWindowLongA(Fixture.Form->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
    // The client fill is the form section's COLOR, the FormColor the skin sections in this file
    // give.
    EXPECT_EQ(Provider->ClientFillColor(), FormColor);
}

// The folder of the test program, where pictures for people are left.
std::string PictureFolder()
{
    // A zero-filled buffer of MAX_PATH characters. A null module handle asks for the running
    // program's own file, and a longer path is cut to the buffer by GetModuleFileNameA.
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    const std::string Program(Path);
    // Keeps everything up to and including the last backslash, so "C:\dir\tests.exe" gives
    // "C:\dir\". With no backslash, find_last_of gives npos, npos + 1 wraps to 0 and the result is
    // empty, so the picture lands in the current directory.
    return Program.substr(0, Program.find_last_of('\\') + 1);
}

// Saves the window image next to the program for a person to look at. It then checks that one
// caption pixel read from the screen equals the same pixel of the image, so what was saved is what
// the screen shows.
TEST(SkinProviderFrame, APictureOfTheSkinnedFormIsLeftForAPerson)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TBitmap* Image = Fixture.Form->Provider->SkinData()->CacheBmp.get();
    ASSERT_NE(Image, nullptr);
    const std::string Path = PictureFolder() + "skinned-form.bmp";
    Image->SaveToFile(Path);
    // GetFileAttributesA answers INVALID_FILE_ATTRIBUTES when nothing exists at the path, so this
    // only proves that SaveToFile left a file there.
    EXPECT_NE(GetFileAttributesA(Path.c_str()), INVALID_FILE_ATTRIBUTES);
    // What the screen shows of the caption is the window image's.
    RECT Window;
    GetWindowRect(Fixture.Form->Handle(), &Window);
    // The whole screen's device context: GetPixel reads what the display shows, so the form has to
    // be uncovered at that point. The context is released after the one read.
    HDC Screen = GetDC(nullptr);
    const int X = Fixture.Form->Width() / 2;
    const int Y = Fixture.Form->Provider->FrameThicknessY() + 2;
    // Window coordinates become screen ones by adding the window rectangle's top-left. GetPixel's
    // COLORREF is cast to TColor so both sides compare as the same type.
    EXPECT_EQ(static_cast<TColor>(GetPixel(Screen, Window.left + X, Window.top + Y)), Image->Canvas()->Pixels(X, Y));
    ReleaseDC(nullptr, Screen);
}

// A title-icon glyph given a width of 10 and no height must be drawn 10 pixels wide and as tall as
// IconSideFor makes it from the header height less 2. The 16 x 16 red glyph must fill exactly that
// box.
TEST(SkinProviderFrame, ATitleIconGlyphWithOnlyAWidthTakesItsHeightFromTheHeader)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    skinfixture::TBmpHolder Glyph(skinfixture::FilledBmp(16, 16, clRed));
    Provider->TitleIcon()->SetGlyph(Glyph.get());
    Provider->TitleIcon()->SetWidth(10);
    Fixture.Show();
    // BGChanged makes RenderNonClient build the image here and now, so the pixels read below come
    // from a render with the glyph and width in place.
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
    const TRect Icon = Provider->CaptionIconRect();
    // For a header of 30 pixels this asks IconSideFor(28). Whatever side comes back is used below
    // as the icon's height, and a side of 0 would leave nothing to check.
    const int Side = IconSideFor(Provider->HeaderHeight() - 2);
    ASSERT_GT(Side, 0);
    EXPECT_EQ(Image->Pixels(Icon.Left, Icon.Top), clRed);
    // Pixel (9, Side - 1) from the icon's corner is the last column and last row inside a 10 x
    // Side box, so it must still be red.
    EXPECT_EQ(Image->Pixels(Icon.Left + 9, Icon.Top + Side - 1), clRed);
    // Column 10 is the first one past the width that was set: the glyph may not spill beyond it.
    EXPECT_NE(Image->Pixels(Icon.Left + 10, Icon.Top + 1), clRed);
    // Row Side is the first row below the box the header gives, so the glyph must end above it.
    EXPECT_NE(Image->Pixels(Icon.Left + 2, Icon.Top + Side), clRed);
}

// After Show the window carries a region that cuts away the skin's corner pixels at all four
// corners, but nothing along the edges or in the middle.
TEST(SkinProviderFrame, TheRegionLeavesOutTheSkinsCornerPixels)
{
    TFrameFixture Fixture;
    Fixture.Show();
    ASSERT_TRUE(Fixture.HasRegion());
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // FrameAreas lists the rectangles the skin cuts away. A non-empty list shows the skin names
    // something to cut, so the region checks below test a real cut.
    EXPECT_FALSE(Provider->FrameAreas().empty());
    const int Right = Fixture.Form->Width() - 1;
    const int Bottom = Fixture.Form->Height() - 1;
    // The four outermost corner pixels. Width() - 1 and Height() - 1 are the last column and row,
    // so each point sits exactly on the window's edge.
    for (TPoint Out : {TPoint{0, 0}, TPoint{Right, 0}, TPoint{0, Bottom}, TPoint{Right, Bottom}})
        EXPECT_FALSE(Fixture.InRegion(Out.X, Out.Y)) << Out.X << "," << Out.Y;
    // The middle of the top edge, the middle of the left edge and the centre: the cut must stop at
    // the corners.
    for (TPoint In : {TPoint{Right / 2, 0}, TPoint{0, Bottom / 2}, TPoint{Right / 2, Bottom / 2}})
        EXPECT_TRUE(Fixture.InRegion(In.X, In.Y)) << In.X << "," << In.Y;
}

// A form whose border is a PNG: three 12 x 12 cells with margins of 4. With alpha, the
// cells are opaque but for some pixels of the top and left edges: each cell's corner
// pixels are clear, the top-left one white (a PNG's clear white is loaded as clear black);
// right of and under it a clear pixel of another colour; then along the top a half clear
// pixel, an opaque one of the key colour and, past the corner, a clear one in the edge.
// Without alpha, as in any skin bitmap, the corner pixels are the key colour; the one
// right of the top-left corner is white.
constexpr TColor PngBorderColor = RGB(120, 130, 140);

// Builds the PNG in memory: 36 x 12 pixels at 8 bits per sample, colour type 6 (RGBA) with alpha
// or 2 (RGB) without, with the three 12 x 12 cells side by side. Samples are appended row by row,
// three or four per pixel, in the order the PNG format stores them.
testpng::TBytes PngBorder(bool WithAlpha)
{
    testpng::TImage Png{36, 12, 8, uint8_t(WithAlpha ? 6 : 2), {}, {}};
    for (int Y = 0; Y < 12; ++Y)
        for (int X = 0; X < 36; ++X) {
            // CX is the column inside the current cell: X = 13 gives CX = 1 in the second cell, so
            // every cell gets the same pattern.
            const int CX = X % 12;
            // The corner pixels of each cell are (0,0), (11,0), (0,11) and (11,11).
            const bool Corner = (CX == 0 || CX == 11) && (Y == 0 || Y == 11);
            // Beside marks the pixel right of the top-left corner, (1,0), and the one under it,
            // (0,1).
            const bool Beside = (CX == 1 && Y == 0) || (CX == 0 && Y == 1);
            TColor Color = PngBorderColor;
            uint16_t Alpha = 255;
            if (!WithAlpha) {
                // Without alpha only the corners and one more pixel differ from the border colour.
                // The four corners take the key colour TransparentColor, (1,0) is white, and (0,1)
                // keeps the border colour.
                Color = Corner ? TransparentColor : CX == 1 && Y == 0 ? clWhite : Color;
                Png.Samples.insert(Png.Samples.end(), {GetRValue(Color), GetGValue(Color), GetBValue(Color)});
                continue;
            }
            // Fully clear pixels: the four corners, the two beside the top-left corner, and (4,0)
            // on the top edge.
            if (Corner || Beside || (CX == 4 && Y == 0))
                Alpha = 0;
            if (Beside)
                Color = RGB(10, 20, 30);
            // Applied after the Beside colour, so the top-left corner ends white and clear. (1,0)
            // and (0,1) stay RGB(10,20,30) and clear.
            if (CX == 0 && Y == 0)
                Color = clWhite;
            // (2,0) is half clear, with an alpha of 128 out of 255.
            if (CX == 2 && Y == 0)
                Alpha = 128;
            // (3,0) is opaque but has the key colour, so only its alpha, not its colour, decides
            // whether it is kept.
            if (CX == 3 && Y == 0)
                Color = TransparentColor;
            Png.Samples.insert(Png.Samples.end(), {GetRValue(Color), GetGValue(Color), GetBValue(Color), Alpha});
        }
    return testpng::File(Png, false);
}

// The window leaves out where the border shows nothing, and shows the border elsewhere.
TEST(SkinProviderFrame, TheRegionLeavesOutTheClearCornerPixelsOfAPngBorder)
{
    // One pixel near the window's top-left corner, and whether the region must leave it out.
    struct TPixel {
        int X, Y;
        bool Cut;
    };
    struct TCase {
        bool WithAlpha;
        std::vector<TPixel> TopLeft;  // pixels of the window's top-left corner
    };
    // With alpha, only the three fully clear pixels at the very corner are cut. The half clear
    // (2,0), the opaque key-coloured (3,0), the clear (4,0) past the 4-pixel corner margin and the
    // opaque (1,1) all stay. Without alpha, only the key-coloured (0,0) is cut; the white (1,0)
    // and the plain (0,1) stay.
    const TCase Cases[] = {
        {true, {{0, 0, true}, {1, 0, true}, {0, 1, true}, {2, 0, false}, {3, 0, false}, {4, 0, false}, {1, 1, false}}},
        {false, {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}}},
    };
    // The section's BORDERSMASK names the PNG file. Its COLOR is FormColor, so the client looks as
    // it does in the other tests.
    const std::string Section =
        "[PNGFORM]\nCOLOR=" + std::to_string(FormColor) + "\nBORDERSMASK=!Border.png!3!0!0!4!4!4!4\n";
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.WithAlpha ? "with alpha" : "without alpha");
        // A fixture of three border cells whose skin adds this section and the PNG. It is built
        // fresh for each case, so neither case sees the other's image.
        TFrameFixture Fixture(3, {}, Section, {{"Border.png", PngBorder(Case.WithAlpha)}});
        // Set before Show, so the first image and region already come from the PNG border.
        Fixture.Form->Provider->SkinData()->SetSkinSection("PNGFORM");
        Fixture.Show();
        ASSERT_TRUE(Fixture.HasRegion());
        for (const TPixel& Pixel : Case.TopLeft)
            EXPECT_EQ(Fixture.InRegion(Pixel.X, Pixel.Y), !Pixel.Cut) << Pixel.X << "," << Pixel.Y;
        const int Right = Fixture.Form->Width() - 1;
        const int Bottom = Fixture.Form->Height() - 1;
        // The other three corners of the window, whose cells carry the same corner pixels, are cut
        // in both cases.
        for (TPoint Out : {TPoint{Right, 0}, TPoint{0, Bottom}, TPoint{Right, Bottom}})
            EXPECT_FALSE(Fixture.InRegion(Out.X, Out.Y)) << Out.X << "," << Out.Y;
        // (Right - 1, 0) falls on the top-right cell's pixel (10,0), which is opaque border colour
        // in both PNGs, so it stays; the centre is client area.
        for (TPoint In : {TPoint{Right - 1, 0}, TPoint{Right / 2, Bottom / 2}})
            EXPECT_TRUE(Fixture.InRegion(In.X, In.Y)) << In.X << "," << In.Y;
        // (1, Bottom - 1) is expected to show the bottom-left cell's pixel (1,10). That pixel is
        // opaque PngBorderColor in both PNGs, so the image must have exactly that colour there.
        EXPECT_EQ(Fixture.Form->Provider->SkinData()->CacheBmp->Canvas()->Pixels(1, Bottom - 1), PngBorderColor);
    }
}

// A maximised form hides its frame beyond the screen's edge; one kept smaller by its
// constraints still shows the skin's corners.
TEST(SkinProviderFrame, AMaximisedFormsRegionIsItsWindowInsetByTheFrameUnlessItsSizeIsLimited)
{
    // Run twice: once free, and once with a MaxWidth of 400 that keeps the maximised window
    // narrower than the screen.
    for (const bool Limited : {false, true}) {
        SCOPED_TRACE(Limited ? "size limited" : "free");
        TFrameFixture Fixture;
        if (Limited)
            Fixture.Form->Constraints()->SetMaxWidth(400);
        Fixture.Show();
        ShowWindow(Fixture.Form->Handle(), SW_MAXIMIZE);
        Application->ProcessMessages();
        // A wParam of 1 asks for the whole frame to be painted, which builds the maximised
        // window's image and region before the checks.
        SendMessageA(Fixture.Form->Handle(), WM_NCPAINT, 1, 0);
        TkSkinProvider* Provider = Fixture.Form->Provider;
        ASSERT_TRUE(IsZoomed(Fixture.Form->Handle()));
        ASSERT_TRUE(Fixture.HasRegion());
        const int X = Provider->FrameThicknessX();
        const int Y = Provider->FrameThicknessY();
        const int Right = Fixture.Form->Width() - 1;
        const int Bottom = Fixture.Form->Height() - 1;
        // The three edge midpoints are in the region only for the limited window. The free one is
        // cut back by the frame thickness on every side.
        EXPECT_EQ(Fixture.InRegion(Right / 2, 0), Limited);
        EXPECT_EQ(Fixture.InRegion(0, Bottom / 2), Limited);
        EXPECT_EQ(Fixture.InRegion(Right / 2, Bottom), Limited);
        // Points one frame thickness in stay inside in both cases: with a frame of 4, (4, 4) and
        // (Right - 4, Bottom - 4) are kept.
        EXPECT_TRUE(Fixture.InRegion(Right / 2, Y));
        EXPECT_TRUE(Fixture.InRegion(X, Y));
        EXPECT_TRUE(Fixture.InRegion(Right - X, Bottom - Y));
        // The outermost corner is out either way: inset away for the free window, cut by the
        // skin's corner for the limited one.
        EXPECT_FALSE(Fixture.InRegion(0, 0));
    }
}

// The corners of the fade-in's output window as its region leaves them when it goes.
struct TOutputRegionSpy {
    // Installs a WH_CALLWNDPROC hook for this thread only, so it sees each message sent to this
    // thread's windows as it is delivered. The destructor removes it, so the hook lives exactly as
    // long as the spy.
    TOutputRegionSpy() { Hook = SetWindowsHookExA(WH_CALLWNDPROC, &Record, nullptr, GetCurrentThreadId()); }
    ~TOutputRegionSpy() { UnhookWindowsHookEx(Hook); }
    // Runs before each such message. It acts only on WM_DESTROY of a window titled
    // "skOutputWindow", and reads that window's region while the window still exists.
    static LRESULT CALLBACK Record(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        // A zeroed 32-byte buffer. A longer title is cut by GetWindowTextA and so never equals the
        // name; a window without text returns 0 and is skipped.
        char Text[32] = {};
        if (Code == HC_ACTION && Sent->message == WM_DESTROY && GetWindowTextA(Sent->hwnd, Text, sizeof Text) &&
            std::string(Text) == "skOutputWindow") {
            RECT R{};
            GetWindowRect(Sent->hwnd, &R);
            // GetWindowRgn copies into an existing region, so an empty one is made first and
            // deleted after the two point tests.
            HRGN Region = CreateRectRgn(0, 0, 0, 0);
            // The corner (0,0) and the top middle are given in window coordinates, as a window
            // region is.
            Seen() = {GetWindowRgn(Sent->hwnd, Region) != ERROR, PtInRegion(Region, 0, 0) != FALSE,
                      PtInRegion(Region, (R.right - R.left) / 2, 0) != FALSE};
            DeleteObject(Region);
        }
        // Every message is passed on, so other hooks and the window's own procedure still receive
        // it.
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    struct TSeen {
        bool HasRegion = false;
        bool CornerIn = false;
        bool TopMiddleIn = false;
    };
    // A function-local static, shared by every spy, so the static hook procedure can write it.
    // Tests reset it before acting, so an earlier window's record is never read.
    static TSeen& Seen()
    {
        static TSeen Corners;
        return Corners;
    }
    // The hook handle that the destructor releases.
    HHOOK Hook;
};

// A fade-in draws the shown form on a separate output window. The spy checks, as that window is
// destroyed, that it had a region cutting the top-left corner and keeping the top middle, as the
// form's region does.
TEST(SkinProviderFrame, AFadeInShowsTheFormOnAnOutputWindowCutLikeTheForm)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TOutputRegionSpy Spy;
    // Cleared after the spy is in place, so only a window destroyed from here on is recorded.
    TOutputRegionSpy::Seen() = {};
    // The checks follow at once, so the output window must already be destroyed when FadeInForm
    // returns.
    FadeInForm(Fixture.Form, 0);
    EXPECT_TRUE(TOutputRegionSpy::Seen().HasRegion);
    EXPECT_FALSE(TOutputRegionSpy::Seen().CornerIn);
    EXPECT_TRUE(TOutputRegionSpy::Seen().TopMiddleIn);
}

// The provider cuts the window only while its region is stale. A region set by someone else
// survives frame repaints, but a size change or a new skin replaces it with the skin's.
TEST(SkinProviderFrame, TheRegionIsAppliedAgainOnlyAfterASizeOrSkinChange)
{
    TFrameFixture Fixture;
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // Fresh after Show, so the repaints below have no reason to cut the window again.
    EXPECT_FALSE(Provider->RegionStale());
    // A region of the test's own stays through repaints of the frame.
    SetWindowRgn(Wnd, CreateRectRgn(0, 0, 50, 50), FALSE);
    SendMessageA(Wnd, WM_NCPAINT, 1, 0);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // (60, 10) lies outside the test's region, so its absence shows that neither repaint put the
    // skin's region back.
    EXPECT_FALSE(Fixture.InRegion(60, 10));

    struct TChange {
        const char* Name;
        std::function<void()> Apply;
    } Changes[] = {
        {"size", [&] { Fixture.Form->SetBounds(Fixture.Form->Left(), Fixture.Form->Top(), 340, 210); }},
        {"skin", [&] { Fixture.Manager->SetSkinName("Frame"); }},
    };
    for (const TChange& Change : Changes) {
        SCOPED_TRACE(Change.Name);
        // Set again before each change, so the check afterwards shows whether that change alone
        // made the provider cut the window again.
        SetWindowRgn(Wnd, CreateRectRgn(0, 0, 50, 50), FALSE);
        Change.Apply();
        SendMessageA(Wnd, WM_NCPAINT, 1, 0);
        // (60, 10) back in and the top-right corner out show that the skin's region replaced the
        // test's one.
        EXPECT_TRUE(Fixture.InRegion(60, 10));
        EXPECT_FALSE(Fixture.InRegion(Fixture.Form->Width() - 1, 0));
        EXPECT_FALSE(Provider->RegionStale());
    }
}

// Whatever changes the shape the skin gives the window is cut again at the next frame
// paint: the frame drawn again after the system drew it, a new section of the form (its
// border) or of the title (its BORDERSMASK).
TEST(SkinProviderFrame, TheRegionFollowsEveryChangeOfItsShape)
{
    // FORM2's border lies in a white part of the master bitmap (no key-coloured corner);
    // TITLE2's BORDERSMASK is the masked cell, whose corners are key-coloured.
    const std::string Sections = "[FORM2]\nCOLOR=" + std::to_string(FormColor) +
                                 "\nBORDERSMASK=^0040,0020,0052,0032,0004,0004,0004,0004,1,0,1,0\n"
                                 "[TITLE2]\nCOLOR=" +
                                 std::to_string(TitleColor) +
                                 "\nBORDERSMASK=^0000,0000,0036,0024,0004,0004,0004,0004,3,1,1,0\n";
    // Each case has an optional step before Show, a change after it, and whether the window's
    // top-left pixel is cut once the change is painted.
    struct TCase {
        const char* Name;
        std::function<void(TFrameFixture&)> Before;  // before the form is shown
        std::function<void(TFrameFixture&)> Change;
        bool CornerCut;  // after the change
    };
    // Switching frame drawing off and on keeps the first section, whose corner is cut. FORM2 has
    // no key-coloured corner, so (0,0) is not cut. With FORM2 as the form and TITLE2 as the title,
    // the title's masked cell cuts the corner again.
    const TCase Cases[] = {
        {"frame drawn again",
         {},
         [](TFrameFixture& F) {
             F.Form->Provider->SetDrawNonClientArea(false);
             F.Form->Provider->SetDrawNonClientArea(true);
         },
         true},
        {"new section", {}, [](TFrameFixture& F) { F.Form->Provider->SkinData()->SetSkinSection("FORM2"); }, false},
        {"new title section", [](TFrameFixture& F) { F.Form->Provider->SkinData()->SetSkinSection("FORM2"); },
         [](TFrameFixture& F) { F.Form->Provider->SetTitleSkin("TITLE2"); }, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A fresh fixture for every case, with FORM2 and TITLE2 added to its skin text.
        TFrameFixture Fixture(3, {}, Sections);
        if (Case.Before)
            Case.Before(Fixture);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Case.Change(Fixture);
        // The frame paint is where a change of shape must reach the region. RedrawWindow then
        // repeats it through the system's own paint path, and the region must survive that.
        SendMessageA(Wnd, WM_NCPAINT, 1, 0);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        // What the skin now cuts away.
        Provider->UpdateFrameAreas();
        const std::vector<TRect> Cut = Provider->FrameAreas();
        // A point is cut when it lies in any area, with Left and Top inclusive and Right and
        // Bottom exclusive: (0,0) is in {0,0,2,2} but (2,0) is not.
        const auto IsCut = [&Cut](int X, int Y) {
            return std::any_of(Cut.begin(), Cut.end(), [X, Y](const TRect& R) {
                return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
            });
        };
        // Stops the case if the skin's own areas disagree with the expected cut; the region checks
        // would then prove nothing about the change.
        ASSERT_EQ(IsCut(0, 0), Case.CornerCut);
        EXPECT_TRUE(Fixture.HasRegion());
        const int Right = Fixture.Form->Width() - 1;
        // The region must agree with the areas pixel by pixel at both top corners and at the two
        // pixels beside the top-left one.
        for (TPoint Corner : {TPoint{0, 0}, TPoint{Right, 0}, TPoint{1, 0}, TPoint{0, 1}})
            EXPECT_EQ(Fixture.InRegion(Corner.X, Corner.Y), !IsCut(Corner.X, Corner.Y)) << Corner.X << "," << Corner.Y;
        // The top middle is never cut, whichever section draws the border.
        EXPECT_TRUE(Fixture.InRegion(Fixture.Form->Width() / 2, 0));
        EXPECT_FALSE(Provider->RegionStale());
    }
}

// Counts the WM_NCPAINT messages the form hears. Show may produce 1 to 4 of them, and each of
// three resizes at most 4, while the image keeps up with the new width.
TEST(SkinProviderFrame, NonClientPaintsAfterShowAndResizeStayBounded)
{
    TFrameFixture Fixture;
    Fixture.Form->NcPaints = 0;
    Fixture.Show();
    EXPECT_GE(Fixture.Form->NcPaints, 1);
    EXPECT_LE(Fixture.Form->NcPaints, 4);
    for (int Step = 1; Step <= 3; ++Step) {
        SCOPED_TRACE(Step);
        Fixture.Form->NcPaints = 0;
        // Steps 1, 2 and 3 give 335 x 210, 350 x 220 and 365 x 230. Each is a new size, so each
        // calls for a new image.
        Fixture.Form->SetBounds(Fixture.Form->Left(), Fixture.Form->Top(), 320 + 15 * Step, 200 + 10 * Step);
        Application->ProcessMessages();
        EXPECT_LE(Fixture.Form->NcPaints, 4);
        // The window image's width is the width just set, 320 + 15 * Step.
        EXPECT_EQ(Fixture.Form->Provider->SkinData()->CacheBmp->Width(), 320 + 15 * Step);
    }
}

TEST(SkinProviderFrame, ACaptionChangeRepaintsTheTitleOverTheSavedTitleArea)
{
    // Only a border of one state can be drawn again from the saved title area.
    TFrameFixture Fixture(1);
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    TBitmap* Image = Provider->SkinData()->CacheBmp.get();
    // A mark in the frame below the caption survives a caption-only repaint.
    const int MarkY = Fixture.Form->Height() - 2;
    // A lime mark drawn straight into the image near the bottom frame; only a full rebuild would
    // paint over it.
    Image->Canvas()->SetPixels(Fixture.Form->Width() / 2, MarkY, clLime);
    Fixture.Form->SetCaption("Another caption");
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    // The mark's survival shows that the caption change redrew only the title over the saved title
    // area.
    EXPECT_EQ(Image->Canvas()->Pixels(Fixture.Form->Width() / 2, MarkY), clLime);
    // A size change rebuilds the whole image.
    Fixture.Form->SetBounds(Fixture.Form->Left(), Fixture.Form->Top(), 330, 200);
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    EXPECT_NE(Provider->SkinData()->CacheBmp->Canvas()->Pixels(Fixture.Form->Width() / 2, MarkY), clLime);
}

// A new skin, whose border has one state too, is drawn whole; the title area saved behind
// the caption is then the new skin's, as a caption change shows through a see-through
// title.
TEST(SkinProviderFrame, ANewSkinIsDrawnWholeAndItsTitleAreaIsTheOneACaptionChangeReuses)
{
    // Inserts TRANSPARENCY=100 and HOTTRANSPARENCY=100 right after the [FORMTITLE] header, so the
    // caption lets the saved title area show through. If the header were missing, find would give
    // npos and replace would throw std::out_of_range.
    const auto SeeThroughTitle = [](std::string Text) {
        const std::string Title = "[FORMTITLE]\n";
        return Text.replace(Text.find(Title), Title.size(), Title + "TRANSPARENCY=100\nHOTTRANSPARENCY=100\n");
    };
    TFrameFixture Fixture(1);
    skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
    // Starts from the fixture's one-state skin text, with the see-through title.
    std::string Plain = SeeThroughTitle(skinframe::FrameSkinText(1, ""));
    const std::string Masked = "BORDERSMASK=^0000,0000,0036,0024,0004,0004,0004,0004,1,1,1,0\n";
    // Swaps the form's BORDERSMASK for another one, so the new skin's frame differs from the old.
    // The same std::out_of_range would be thrown if the line were not found.
    Plain.replace(Plain.find(Masked), Masked.size(), "BORDERSMASK=^0000,0024,0036,0036,0004,0004,0004,0004,1,0,1,0\n");
    // A second skin folder, "Plain", holds the changed text and a master bitmap written through
    // the fixture's scratch area.
    Fixture.Skins.AddFolder("Plain", {{"Options.dat", testskin::TBytes(Plain.begin(), Plain.end())},
                                      {"Master.bmp", testskin::BitmapFile(Master.get(), Fixture.Skins.Scratch())}});
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    const auto Image = [&] { return Provider->SkinData()->CacheBmp->Canvas(); };
    // Half the width across and two rows up from the bottom: a frame pixel that the title never
    // covers.
    const TPoint Mark{Fixture.Form->Width() / 2, Fixture.Form->Height() - 2};
    Image()->SetPixels(Mark.X, Mark.Y, clLime);

    Fixture.Manager->SetSkinName("Plain");
    Application->ProcessMessages();
    Provider->RenderNonClient();
    // A new skin must rebuild the whole image, so the mark is painted over.
    EXPECT_NE(Image()->Pixels(Mark.X, Mark.Y), clLime) << "the frame is the new skin's";

    const TPoint TopFrame{Fixture.Form->Width() / 2, 1};
    Fixture.Form->SetCaption("Another caption");
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    // The top frame pixel after a caption-only repaint, which shows through the see-through title
    // from the saved title area.
    const TColor FromSavedTitle = Image()->Pixels(TopFrame.X, TopFrame.Y);
    Provider->InvalidateNonClient();
    Provider->RenderNonClient();
    // A full rebuild must give the same pixel, so the saved title area is the new skin's and not
    // the old one's.
    EXPECT_EQ(FromSavedTitle, Image()->Pixels(TopFrame.X, TopFrame.Y));
}

// RecreateWnd replaces the window handle. The form must be told exactly once, and the provider
// must skin the new handle: WS_SYSMENU cleared, a region set, the corner cut.
TEST(SkinProviderFrame, RecreatingTheWindowReachesTheFormAndTheProviderRefreshes)
{
    TFrameFixture Fixture;
    Fixture.Show();
    Fixture.Form->RecreateWnd();
    Application->ProcessMessages();
    EXPECT_EQ(Fixture.Form->RecreatesHeard, 1);
    // Read again after the recreation, since the old handle is gone.
    HWND Wnd = Fixture.Form->Handle();
    EXPECT_EQ(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(Fixture.HasRegion());
    EXPECT_FALSE(Fixture.InRegion(0, 0));
}

// While skinned, the form answers both WM_ENTERIDLE and message 0x0093 with 0.
TEST(SkinProviderFrame, WhileSkinnedIdleAndClientPrintMessagesAreSwallowed)
{
    TFrameFixture Fixture;
    Fixture.Show();
    for (uint32_t Msg : {static_cast<uint32_t>(WM_ENTERIDLE), static_cast<uint32_t>(0x0093)})
        EXPECT_EQ(SendMessageA(Fixture.Form->Handle(), Msg, 0, 0), 0) << Msg;
}

// Hit tests at the centres of the drawn buttons give their own codes. A disabled title button
// answers HTCAPTION like the bare caption, the icon answers HTSYSMENU and the client HTCLIENT.
TEST(SkinProviderFrame, HitTestsFindTheDrawnButtonsTheIconAndTheCaption)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // Two title buttons, looked up below as codes 1000 and 1001 in the order they were added; the
    // second one is disabled.
    Provider->TitleButtons()->Add();
    Provider->TitleButtons()->Add()->SetEnabled(false);
    Fixture.Show();
    // Rendered again, so every button's Bounds are laid out before their centres are taken.
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    const TRect Icon = Provider->CaptionIconRect();
    const struct {
        const char* Where;
        TPoint P;
        intptr_t Code;
    } Cases[] = {
        {"close", Fixture.Centre(Provider->CaptionButton(HTCLOSE)->Bounds), HTCLOSE},
        {"maximise", Fixture.Centre(Provider->CaptionButton(HTMAXBUTTON)->Bounds), HTMAXBUTTON},
        {"minimise", Fixture.Centre(Provider->CaptionButton(HTMINBUTTON)->Bounds), HTMINBUTTON},
        {"enabled title button", Fixture.Centre(Provider->CaptionButton(1000)->Bounds), 1000},
        {"disabled title button", Fixture.Centre(Provider->CaptionButton(1001)->Bounds), HTCAPTION},
        {"icon", TPoint{Icon.Left + 1, Provider->CaptionButton(HTCLOSE)->Bounds.Top + 2}, HTSYSMENU},
        {"caption", TPoint{Fixture.Form->Width() / 3, Provider->CaptionButton(HTCLOSE)->Bounds.Top + 2}, HTCAPTION},
        {"client", TPoint{Fixture.Form->Width() / 2, Fixture.Form->Height() / 2}, HTCLIENT},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Where);
        EXPECT_EQ(Fixture.HitTest(Case.P.X, Case.P.Y), Case.Code);
    }
    // A point off the caption takes the hot look off the buttons.
    EXPECT_EQ(Provider->HotButton(), 0);
}

// Whichever caption buttons the border icons show, each drawn button answers the hit test
// with its own code.
TEST(SkinProviderFrame, EachDrawnCaptionButtonAnswersTheHitTestWithItsOwnCode)
{
    // Every combination of minimise, maximise and help next to the system menu; close is drawn in
    // each.
    const struct {
        TBorderIcons Icons;
        std::vector<int> Drawn;
    } Cases[] = {
        {{biSystemMenu}, {HTCLOSE}},
        {{biSystemMenu, biMaximize}, {HTCLOSE, HTMAXBUTTON}},
        {{biSystemMenu, biMinimize}, {HTCLOSE, HTMINBUTTON}},
        {{biSystemMenu, biMinimize, biMaximize}, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
        {{biSystemMenu, biHelp}, {HTCLOSE, HTHELP}},
        {{biSystemMenu, biMaximize, biHelp}, {HTCLOSE, HTMAXBUTTON, HTHELP}},
        {{biSystemMenu, biMinimize, biHelp}, {HTCLOSE, HTMINBUTTON, HTHELP}},
        {{biSystemMenu, biMinimize, biMaximize, biHelp}, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}},
    };
    for (const auto& Case : Cases) {
        // The drawn codes, joined into the trace, so a failure names its combination.
        testing::Message Drawn;
        for (const int HT : Case.Drawn)
            Drawn << HT << " ";
        SCOPED_TRACE(Drawn);
        // A fresh fixture per combination, because the border icons are set before Show.
        TFrameFixture Fixture;
        Fixture.Form->SetBorderIcons(Case.Icons);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // Rendered, so the button Bounds follow the new border icons.
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        for (const int HT : Case.Drawn) {
            const TPoint At = Fixture.Centre(Provider->CaptionButton(HT)->Bounds);
            EXPECT_EQ(Fixture.HitTest(At.X, At.Y), HT);
        }
    }
}

// A release on close with no press before it sends nothing. A press gives close the pressed look 2
// and makes it hot, and the release after it sends SC_CLOSE once and brings back the plain look 0.
TEST(SkinProviderFrame, APressOnCloseActsOnlyWhenItsReleaseFollows)
{
    TFrameFixture Fixture;
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // Two pixels in from the close button's left and 5 rows below the window's top, in the screen
    // coordinates that non-client messages carry.
    const LPARAM At = Fixture.ScreenAt(Provider->CaptionButton(HTCLOSE)->Bounds.Left + 2, 5);

    SendMessageA(Wnd, WM_NCLBUTTONUP, HTCLOSE, At);
    EXPECT_TRUE(Fixture.Form->SysCommands.empty()) << "a release without press";

    SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCLOSE, At);
    // The provider keeps the press: the form's own handling never hears it.
    EXPECT_EQ(Fixture.Form->NcPressesHeard, 0) << "the press stays with the provider";
    EXPECT_EQ(Provider->CaptionButton(HTCLOSE)->Look, 2);
    EXPECT_EQ(Provider->HotButton(), HTCLOSE);
    SendMessageA(Wnd, WM_NCLBUTTONUP, HTCLOSE, At);
    // The form records system commands rather than acting on them, so the form stays open for the
    // next check.
    EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{SC_CLOSE});
    EXPECT_EQ(Provider->CaptionButton(HTCLOSE)->Look, 0);
}

namespace {

// Shows the fixture's form; gives the centre of its skinned close button as a point of its client.
POINT ShownWithItsCloseButtonAt(TFrameFixture& Fixture)
{
    Fixture.Show();
    const TPoint Centre = Fixture.Centre(Fixture.Form->Provider->CaptionButton(HTCLOSE)->Bounds);
    // Turned into the client coordinates that the real-pointer helpers such as ClickAt take.
    return FramePointToClient(Fixture.Form->Handle(), {Centre.X, Centre.Y});
}

}  // namespace

// With the real pointer: a press on the skinned close button that another window's capture,
// a slide off the button or a focus change ended sends no command and leaves the button
// unpressed; the next click closes.
TEST(SkinProviderFrame, ACloseButtonPressEndedWithoutItsReleaseByTheRealPointerSendsNothing)
{
    TFrameFixture Fixture;
    const POINT OnClose = ShownWithItsCloseButtonAt(Fixture);
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    TSecondWindow Second;
    // Each way a press can end other than by its own release, taken from AllPressEnds.
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        // Brought to the front before each case, since the second window or the previous case may
        // have covered it.
        ASSERT_TRUE(BringToFront(Wnd));
        Fixture.Form->SysCommands.clear();
        // The second window serves the endings that need another window. The off point is 80 left
        // of and 80 below the button, inside the client area.
        Second.PressAndEnd(How, Wnd, OnClose, {OnClose.x - 80, OnClose.y + 80});
        EXPECT_TRUE(Fixture.Form->SysCommands.empty());
        EXPECT_NE(Provider->CaptionButton(HTCLOSE)->Look, 2);
        // A plain click afterwards must still close: the ended press leaves nothing behind that
        // would swallow it.
        ClickAt(Wnd, OnClose);
        EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{SC_CLOSE});
    }
}

// With the real pointer: a press on the skinned close button slid off it (into the client
// area, or off the form) shows unpressed, and brought back before its release shows pressed
// again and closes at the release, as the system's caption button does.
TEST(SkinProviderFrame, ACloseButtonPressSlidOffAndBackClosesAtTheRelease)
{
    TFrameFixture Fixture;
    const POINT OnClose = ShownWithItsCloseButtonAt(Fixture);
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    const std::pair<const char*, POINT> Offs[] = {{"into the client area", {OnClose.x - 80, OnClose.y + 80}},
                                                  {"off the form", {OnClose.x + 200, OnClose.y}}};
    TSecondWindow Second;
    for (const auto& [Name, Off] : Offs) {
        SCOPED_TRACE(Name);
        Fixture.Form->SysCommands.clear();
        // A real first press on close; the second window's handle is passed on to FirstPressAt.
        ASSERT_TRUE(FirstPressAt(Wnd, OnClose, Second.Handle()));
        ASSERT_EQ(Provider->CaptionButton(HTCLOSE)->Look, 2);
        MoveTo(Wnd, Off);
        TakeThePointer();
        // Off the button, the pressed look goes while the button is still held down.
        EXPECT_NE(Provider->CaptionButton(HTCLOSE)->Look, 2);
        MoveTo(Wnd, OnClose);
        TakeThePointer();
        // Back on the button before the release, the pressed look returns.
        EXPECT_EQ(Provider->CaptionButton(HTCLOSE)->Look, 2);
        ReleaseButton();
        TakeThePointer();
        Pump();
        // The release on the button then sends SC_CLOSE exactly once.
        EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{SC_CLOSE});
        // Moves the pointer off the form, so the next case does not start over a hot button.
        RestAway();
    }
}

// With the real pointer: a quick move from a hot caption button straight onto the caption
// icon, with no stop on the caption between them, leaves no button looking hot.
TEST(SkinProviderFrame, ThePointerMovedFromACaptionButtonOntoTheIconTakesItsHotLookOff)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // One title button, so TitleButtonHitBase names a drawn button next to close, maximise and
    // minimise.
    Provider->TitleButtons()->Add();
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    const TRect Icon = Provider->CaptionIconRect();
    // A point on the icon, in the close button's row, turned into client coordinates for the
    // pointer helpers.
    const POINT OnIcon = FramePointToClient(Wnd, {Icon.Left + 1, Provider->CaptionButton(HTCLOSE)->Bounds.Top + 2});
    for (const int HT : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, TitleButtonHitBase}) {
        SCOPED_TRACE(HT);
        ASSERT_TRUE(BringToFront(Wnd));
        const TPoint Centre = Fixture.Centre(Provider->CaptionButton(HT)->Bounds);
        // Rests on each button's centre until it is hot, then moves straight onto the icon.
        RestAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
        ASSERT_EQ(Provider->HotButton(), HT);
        RestAt(Wnd, OnIcon);
        EXPECT_NE(Provider->HotButton(), HT);
        // The look must be plain again, 0, even though the pointer never stopped on the caption in
        // between.
        EXPECT_EQ(Provider->CaptionButton(HT)->Look, 0);
    }
    RestAway();
}

// Without biMaximize the maximise button cannot act, so a press on it must make nothing hot and
// show no pressed look.
TEST(SkinProviderFrame, PressingMaximiseThatCannotActShowsNoPressedLook)
{
    TFrameFixture Fixture;
    Fixture.Form->SetBorderIcons({biSystemMenu, biMinimize});
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    Provider->SetPressedButton(HTMAXBUTTON);
    EXPECT_EQ(Provider->HotButton(), 0);
    EXPECT_NE(Provider->CaptionButton(HTMAXBUTTON)->Look, 2);
}

TEST(SkinProviderFrame, LeaveIfOutsideUsesTheWindowInsetByTwoPixels)
{
    TFrameFixture Fixture;
    Fixture.Show();
    const int W = Fixture.Form->Width();
    const int H = Fixture.Form->Height();
    const struct {
        int X;
        int Y;
        bool Outside;
    } Cases[] = {{1, 50, true}, {2, 50, false}, {W - 5, 50, false}, {W - 4, 50, true},
                 {50, 1, true}, {50, 2, false}, {50, H - 5, false}, {50, H - 4, true}};
    for (const auto& Case : Cases) {
        // ScreenAt gives a packed screen point. Its halves are read back as signed 16-bit values,
        // so points left of or above the primary screen stay negative.
        const LPARAM At = Fixture.ScreenAt(Case.X, Case.Y);
        EXPECT_EQ(Fixture.Form->Provider->LeaveIfOutside(
                      TPoint{static_cast<int16_t>(LOWORD(At)), static_cast<int16_t>(HIWORD(At))}),
                  Case.Outside)
            << Case.X << "," << Case.Y;
    }
}

TEST(SkinProviderFrame, AMaximisedFormIsTransparentToHitsAtItsEdge)
{
    TFrameFixture Fixture;
    Fixture.Show();
    Fixture.Form->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    // Maximised, a point one pixel in from the left edge answers HTTRANSPARENT, while the centre
    // is still client area.
    EXPECT_EQ(Fixture.HitTest(1, Fixture.Form->Height() / 2), HTTRANSPARENT);
    EXPECT_EQ(Fixture.HitTest(Fixture.Form->Width() / 2, Fixture.Form->Height() / 2), HTCLIENT);
}

// The provider's header height and client offsets must equal the real distance from the window's
// top-left to the client's top-left, for each border style, with and without a menu, and
// maximised.
TEST(SkinProviderFrame, TheHeaderIsEverythingAboveTheClientArea)
{
    // Menu support is set up once, before any TMainMenu is made below.
    InstallMenuSupport();
    const struct {
        TFormBorderStyle Border;
        bool Menu;
        bool Maximised;
    } Cases[] = {
        {bsSizeable, false, false}, {bsSizeable, true, false},   {bsSizeable, true, true}, {bsSingle, true, false},
        {bsDialog, false, false},   {bsToolWindow, true, false}, {bsNone, false, false},   {bsNone, true, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "border " << int(Case.Border) << " menu " << Case.Menu << " maximised "
                                        << Case.Maximised);
        TFrameFixture Fixture;
        TFrameForm* Form = Fixture.Form;
        Form->SetBorderStyle(Case.Border);
        if (Case.Menu) {
            auto* Menu = New<TMainMenu>(Form);
            auto* File = New<TMenuItem>(Form);
            File->SetCaption("File");
            Menu->Items()->Add(File);
            Form->SetMenu(Menu);
        }
        Fixture.Show();
        if (Case.Maximised)
            Form->SetWindowState(wsMaximized);
        Application->ProcessMessages();
        TkSkinProvider* Provider = Form->Provider;
        RECT Window;
        GetWindowRect(Form->Handle(), &Window);
        POINT Client{0, 0};
        ClientToScreen(Form->Handle(), &Client);
        // Client.y - Window.top is the true header: top frame, caption and menu bar together, e.g.
        // 4 + 22 + 19 = 45.
        EXPECT_EQ(Provider->HeaderHeight(), Client.y - Window.top);
        EXPECT_EQ(Provider->ClientOffsetY(), Client.y - Window.top);
        EXPECT_EQ(Provider->ClientOffsetX(), Client.x - Window.left);
        EXPECT_EQ(Provider->HasMenuBar(), Case.Menu && Case.Border != bsDialog);
        // With a menu, the menu bar height is one less than the system's SM_CYMENU, e.g. 19 for
        // 20; without one it is 0.
        EXPECT_EQ(Provider->MenuBarHeight(), Case.Menu ? GetSystemMetrics(SM_CYMENU) - 1 : 0);
        // Only the frameless style has no title bar.
        EXPECT_EQ(Provider->TitleBarHeight() > 0, Case.Border != bsNone);
    }
}

TEST(SkinProviderFrame, TheSkinnedSystemMenuOpensFromTheCaptionTheIconAndTheSystemsRequest)
{
    TFrameFixture Fixture;
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    std::vector<TPoint> ShownAt;
    // Popup tracking is replaced by a recorder that returns nullptr, so no menu runs modally or
    // picks an item; each call must be for the provider's own system menu.
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint At) -> TMenuItem* {
        EXPECT_EQ(Menu, Fixture.Form->Provider->SystemMenu());
        ShownAt.push_back(At);
        return nullptr;
    });
    RECT Window;
    GetWindowRect(Wnd, &Window);
    const LPARAM Caption = MAKELPARAM(Window.left + 70, Window.top + 8);
    // The right press on the caption is taken and answered 0.
    EXPECT_EQ(SendMessageA(Wnd, WM_NCRBUTTONDOWN, HTCAPTION, Caption), 0);
    SendMessageA(Wnd, WM_NCRBUTTONUP, HTCAPTION, Caption);
    // Message 0x0313 carries its own screen point, (90, 9) from the window's corner, and the menu
    // must appear there.
    SendMessageA(Wnd, 0x0313, 0, MAKELPARAM(Window.left + 90, Window.top + 9));
    // A left press on the icon and Alt+Space (SC_KEYMENU with a space) both open the menu below
    // the icon.
    SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTSYSMENU, Caption);
    SendMessageA(Wnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    // Tracking is restored, so later tests get real popup menus.
    SetPopupMenuTracker({});
    EXPECT_TRUE(Fixture.Form->SysCommands.empty()) << "Alt+Space stays with the provider";
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // Below the icon means the left frame thickness across, and the full frame height plus the
    // icon's height down, from the window's corner.
    const TPoint BelowIcon{Window.left + Provider->FrameThicknessX(),
                           Window.top + Provider->FullFrameY() + Provider->CaptionIconRect().Height()};
    // Five messages give four menus, in order: one at the caption point from the right-button
    // pair, one at the point of 0x0313, and two below the icon.
    const std::vector<TPoint> Expected{{Window.left + 70, Window.top + 8},
                                       {Window.left + 90, Window.top + 9},
                                       BelowIcon,
                                       BelowIcon};
    EXPECT_EQ(ShownAt, Expected);
}

// With the system drawing the frame, a press on its icon still opens the skinned system
// menu below the icon, as Alt+Space does, and never the system's own; every other press is
// the system's.
TEST(SkinProviderFrame, APressOnTheIconOfAFrameTheSystemDrawsOpensTheSkinnedSystemMenu)
{
    const struct {
        WPARAM HT;
        bool MenuShown;
        bool ReachesForm;
    } Cases[] = {{HTSYSMENU, true, false}, {HTCAPTION, false, true}, {HTCLOSE, false, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.HT);
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // The provider stops drawing the frame, so the system draws it.
        Provider->SetDrawNonClientArea(false);
        HWND Wnd = Fixture.Form->Handle();
        std::vector<TPoint> ShownAt;
        SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint At) -> TMenuItem* {
            EXPECT_EQ(Menu, Provider->SystemMenu());
            ShownAt.push_back(At);
            return nullptr;
        });
        bool Reached = false;
        // Set once the form's own handling receives WM_NCLBUTTONDOWN.
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            Reached = Reached || Message.Msg == WM_NCLBUTTONDOWN;
        };
        // The system's own handling of a press would start its modal loops.
        Fixture.Form->Dropped = {WM_NCLBUTTONDOWN};
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, Case.HT, Fixture.ScreenAt(8, 8));
        // Alt+Space in every case, so each case shows the menu at least once below the icon.
        SendMessageA(Wnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        Fixture.Form->OnOwnMessage = nullptr;
        SetPopupMenuTracker({});
        EXPECT_EQ(Reached, Case.ReachesForm);
        EXPECT_TRUE(Fixture.Form->SysCommands.empty()) << "the system's own menu is never asked for";
        RECT Window;
        GetWindowRect(Wnd, &Window);
        const TPoint BelowIcon{Window.left + Provider->FrameThicknessX(),
                               Window.top + Provider->FullFrameY() + Provider->CaptionIconRect().Height()};
        // Two menus below the icon when the press opened one, otherwise only the one from
        // Alt+Space.
        std::vector<TPoint> Expected(Case.MenuShown ? 2 : 1, BelowIcon);
        EXPECT_EQ(ShownAt, Expected);
    }
}

// Minimising is passed on to the form as SC_MINIMIZE and leaves the window image at 0 x 0.
TEST(SkinProviderFrame, MinimisingLetsTheWindowImageGo)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TBitmap* Image = Fixture.Form->Provider->SkinData()->CacheBmp.get();
    ASSERT_GT(Image->Width(), 0);
    SendMessageA(Fixture.Form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{SC_MINIMIZE});
    EXPECT_EQ(Image->Width(), 0);
    EXPECT_EQ(Image->Height(), 0);
}

TEST(SkinProviderFrame, ADoubleClickOnTheCaptionMaximisesAndRestores)
{
    TFrameFixture Fixture;
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    // Two double clicks on the caption: the first zooms the window, the second restores it.
    SendMessageA(Wnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_TRUE(IsZoomed(Wnd));
    SendMessageA(Wnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_FALSE(IsZoomed(Wnd));
}

// A double click on the skinned frame never reaches the form: on the icon it closes the
// form, elsewhere off the caption it does nothing; an outline still being dragged ends first.
TEST(SkinProviderFrame, ADoubleClickOnTheIconClosesTheFormAndAnywhereEndsTheOutline)
{
    const struct {
        WPARAM HT;
        bool Closes;
    } Cases[] = {{HTSYSMENU, true}, {HTLEFT, false}, {HTCLOSE, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.HT);
        TFrameFixture Fixture;
        // The skin's outline resize mode, so that BeginOutlineDrag can start one.
        Fixture.Form->Provider->SetResizeMode(rmBorder);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        int Closes = 0;
        // OnClose counts each close and cancels it with caNone, so the form stays for the checks
        // after it.
        Fixture.Form->OnClose = [&](TObject*, TCloseAction& Action) {
            ++Closes;
            Action = caNone;
        };
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            Reached = Reached || Message.Msg == WM_NCLBUTTONDBLCLK;
        };
        const LPARAM At = Fixture.ScreenAt(40, 40);
        // Starts an outline on the caption by hand, as though a drag were under way when the
        // double click arrived.
        Fixture.Form->Provider->BeginOutlineDrag(LOWORD(At), HIWORD(At), true, HTCAPTION);
        SendMessageA(Wnd, WM_NCLBUTTONDBLCLK, Case.HT, At);
        Fixture.Form->OnOwnMessage = nullptr;
        EXPECT_EQ(Closes, Case.Closes ? 1 : 0);
        EXPECT_FALSE(Reached);
        EXPECT_FALSE(Fixture.Form->Provider->OutlineActive());
        // Not maximised either: a double click off the caption does not zoom.
        EXPECT_FALSE(IsZoomed(Wnd));
        Fixture.Form->OnClose = nullptr;
    }
}

TEST(SkinProviderFrame, AnOutlineDragMovesTheWindowOnlyAtItsEnd)
{
    TFrameFixture Fixture;
    // With rmBorder the provider drags an outline itself instead of entering the system's move
    // loop.
    Fixture.Form->Provider->SetResizeMode(rmBorder);
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    RECT Before;
    GetWindowRect(Wnd, &Before);
    const int W = Before.right - Before.left;
    const int H = Before.bottom - Before.top;

    // A press on the caption starts the outline; the form's own procedure never sees it.
    SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(Before.left + 60, Before.top + 5));
    EXPECT_TRUE(Provider->OutlineActive());
    EXPECT_EQ(Fixture.Form->NcPressesHeard, 0);
    // The move goes to (90, 25) from the window's corner, 30 right of and 20 below the press. It
    // is sent as a client point, since the capture makes the form get client mouse messages.
    POINT Client{Before.left + 90, Before.top + 25};
    ScreenToClient(Wnd, &Client);
    SendMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(Client.x, Client.y));
    // The outline is the window rectangle shifted by 30 and 20.
    EXPECT_EQ(Provider->OutlineRect(),
              (TRect{Before.left + 30, Before.top + 20, Before.right + 30, Before.bottom + 20}));
    RECT During;
    GetWindowRect(Wnd, &During);
    EXPECT_EQ(During.left, Before.left) << "only the outline moves while dragging";

    // The release ends the outline and moves the window by the same 30 and 20, keeping its width
    // and height.
    SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(Client.x, Client.y));
    EXPECT_FALSE(Provider->OutlineActive());
    RECT After;
    GetWindowRect(Wnd, &After);
    EXPECT_EQ(After.left, Before.left + 30);
    EXPECT_EQ(After.top, Before.top + 20);
    EXPECT_EQ(After.right - After.left, W);
    EXPECT_EQ(After.bottom - After.top, H);
}

// The capture lost before the release (another window took it, or the system cancelled the
// mode) cancels the outline: the window stays, and later moves and releases over the form
// drag nothing.
TEST(SkinProviderFrame, AnOutlineWhoseCaptureIsLostIsCancelledAndMovesNothing)
{
    const struct {
        const char* Name;
        bool OtherWindow;
    } Cases[] = {{"capture taken by another window", true}, {"mode cancelled", false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Form->Provider->SetResizeMode(rmBorder);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        RECT Before;
        GetWindowRect(Wnd, &Before);
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(Before.left + 60, Before.top + 5));
        ASSERT_TRUE(Provider->OutlineActive());
        ASSERT_EQ(GetCapture(), Wnd);
        // A child box to take the capture; TObjectDeleter frees it at the end of each case.
        std::unique_ptr<TPlainBox, TObjectDeleter> Other(Place<TPlainBox>(Fixture.Form, 10, 10, 20, 20));
        if (Case.OtherWindow)
            SetCapture(Other->Handle());
        else
            SendMessageA(Wnd, WM_CANCELMODE, 0, 0);
        EXPECT_FALSE(Provider->OutlineActive());

        POINT Client{Before.left + 90, Before.top + 25};
        ScreenToClient(Wnd, &Client);
        // A move and a release that would have moved the window by 30 and 20 had the outline still
        // been running.
        SendMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(Client.x, Client.y));
        SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(Client.x, Client.y));
        RECT After;
        GetWindowRect(Wnd, &After);
        EXPECT_EQ(After.left, Before.left);
        EXPECT_EQ(After.top, Before.top);
        // Leaves no capture behind for the next case.
        ReleaseCapture();
    }
}

// With the real pointer: an outline drag that another window's capture or a focus change
// ended moves nothing, at its release or later; one slid and let go moves the window there.
TEST(SkinProviderFrame, AnOutlineDragEndedWithoutItsReleaseByTheRealPointerMovesNothing)
{
    TFrameFixture Fixture;
    Fixture.Form->Provider->SetResizeMode(rmBorder);
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    const TPoint Close = Fixture.Centre(Provider->CaptionButton(HTCLOSE)->Bounds);
    // The press point: 60 across in the close button's row, in client coordinates.
    const POINT OnCaption = FramePointToClient(Wnd, {60, Close.Y});
    // Off is 30 right of and 20 below the press, so a drag that lands moves the window by exactly
    // that much.
    const POINT Off{OnCaption.x + 30, OnCaption.y + 20};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Wnd));
        RECT Before{};
        GetWindowRect(Wnd, &Before);
        Second.PressAndEnd(How, Wnd, OnCaption, Off);
        EXPECT_FALSE(Provider->OutlineActive());
        EXPECT_NE(GetCapture(), Wnd);
        // Only a slide-off ends with its own release, so only that case moves the window.
        const bool Moved = How == TPressEnd::SlidOff;
        RECT After{};
        GetWindowRect(Wnd, &After);
        EXPECT_EQ(After.left, Before.left + (Moved ? 30 : 0));
        EXPECT_EQ(After.top, Before.top + (Moved ? 20 : 0));
        if (Moved)
            MoveWindow(Wnd, Before.left, Before.top, Before.right - Before.left, Before.bottom - Before.top, TRUE);
    }
}

TEST(SkinProviderFrame, AnOutlineWhoseFormLeavesTheOutlineModeIsCancelledAndLetsTheCaptureGo)
{
    // Four ways the form can leave outline mode mid-drag. In each the capture is let go, and the
    // move and release that follow move nothing.
    enum TChange { NewSection, SkinOff, ProviderFreed, StandardMode };
    const struct {
        const char* Name;
        TChange Change;
    } Cases[] = {
        {"section the skin lacks", NewSection},
        {"skin switched off", SkinOff},
        {"provider freed", ProviderFreed},
        {"resize mode standard", StandardMode},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Form->Provider->SetResizeMode(rmBorder);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        RECT Before;
        GetWindowRect(Wnd, &Before);
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(Before.left + 60, Before.top + 5));
        ASSERT_TRUE(Provider->OutlineActive());
        switch (Case.Change) {
        // A section the skin has no entry for leaves the form unskinned.
        case NewSection: Provider->SkinData()->SetSkinSection("NOSUCHFORM"); break;
        case SkinOff: Fixture.Manager->SetActive(false); break;
        case ProviderFreed:
            // The provider is freed and the fixture's pointer cleared so teardown does not free it
            // again; Provider is not used again in this case.
            Provider->Free();
            Fixture.Form->Provider = nullptr;
            break;
        case StandardMode: Provider->SetResizeMode(rmStandard); break;
        }
        EXPECT_NE(GetCapture(), Wnd);
        // A freed provider can no longer be asked whether its outline is active.
        if (Case.Change != ProviderFreed) {
            EXPECT_FALSE(Provider->OutlineActive());
        }

        POINT Client{Before.left + 90, Before.top + 25};
        ScreenToClient(Wnd, &Client);
        SendMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(Client.x, Client.y));
        SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(Client.x, Client.y));
        RECT After;
        GetWindowRect(Wnd, &After);
        EXPECT_EQ(After.left, Before.left);
        EXPECT_EQ(After.top, Before.top);
        ReleaseCapture();
    }
    // No outline is left behind for the next form to drag.
    TFrameFixture Next;
    EXPECT_FALSE(Next.Form->Provider->OutlineActive());
}

TEST(SkinProviderFrame, ASizingOutlineKeepsTheFormsMinimumSize)
{
    TFrameFixture Fixture;
    Fixture.Form->Provider->SetResizeMode(rmBorder);
    // A minimum of 200 x 150: the outline may not get smaller than that, however far an edge is
    // dragged.
    Fixture.Form->Constraints()->SetMinWidth(200);
    Fixture.Form->Constraints()->SetMinHeight(150);
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    RECT B;
    GetWindowRect(Wnd, &B);
    // HTLEFT dragged 250 right would leave a 320-wide form only 70 wide, so the left edge stops at
    // B.right - 200; dragged 40 left, it simply grows. HTTOP dragged 500 down stops at B.bottom -
    // 150. HTRIGHT and HTTOP ignore the other axis of their move.
    const struct {
        int HT;
        TPoint Move;  // from the press point
        TRect Expected;
    } Cases[] = {
        {HTLEFT, {250, 0}, {B.right - 200, B.top, B.right, B.bottom}},
        {HTLEFT, {-40, 0}, {B.left - 40, B.top, B.right, B.bottom}},
        {HTBOTTOMRIGHT, {25, 15}, {B.left, B.top, B.right + 25, B.bottom + 15}},
        {HTTOP, {0, 500}, {B.left, B.bottom - 150, B.right, B.bottom}},
        {HTBOTTOM, {0, -500}, {B.left, B.top, B.right, B.top + 150}},
        {HTRIGHT, {30, 40}, {B.left, B.top, B.right + 30, B.bottom}},
        {HTTOP, {30, -20}, {B.left, B.top - 20, B.right, B.bottom}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.HT << " by " << Case.Move.X << "," << Case.Move.Y);
        // The same press point for every case; only the move from it matters.
        const TPoint Press{B.left + 100, B.top + 100};
        Provider->BeginOutlineDrag(Press.X, Press.Y, false, Case.HT);
        Provider->DragOutlineTo(Press.X + Case.Move.X, Press.Y + Case.Move.Y);
        EXPECT_EQ(Provider->OutlineRect(), Case.Expected);
        // A second outline ended without a move leaves that size alone.
        Provider->EndOutlineDrag();
        // A second outline, begun and ended without a move, must leave that size alone.
        Provider->BeginOutlineDrag(Press.X, Press.Y, false, Case.HT);
        Provider->EndOutlineDrag();
        RECT Now;
        GetWindowRect(Wnd, &Now);
        EXPECT_EQ(Now.left, Case.Expected.Left);
        EXPECT_EQ(Now.right, Case.Expected.Right);
        // Put back to the first size for the next case.
        MoveWindow(Wnd, B.left, B.top, B.right - B.left, B.bottom - B.top, TRUE);
    }
}

TEST(SkinProviderFrame, SnapEdgeSnapsOnlyWithinTheBuffer)
{
    // SnapEdge with a buffer of 10. Pos snaps to Edge when it lies less than 10 from it, so 9 and
    // -9 become 0 while 10 and -10 stay. With a Size, Pos + Size snaps instead: 791 + 200 = 991 is
    // 9 short of 1000 and 809 + 200 = 1009 is 9 past, both giving 800, while 790 + 200 = 990 is 10
    // short and stays.
    const struct {
        int Pos;
        int Edge;
        int Size;
        int Snapped;
    } Cases[] = {
        {9, 0, 0, 0},
        {10, 0, 0, 10},
        {-9, 0, 0, 0},
        {-10, 0, 0, -10},
        {1000 - 200 - 9, 1000, 200, 800},
        {1000 - 200 + 9, 1000, 200, 800},
        {1000 - 200 - 10, 1000, 200, 790},
    };
    for (const auto& Case : Cases) {
        int Pos = Case.Pos;
        SnapEdge(Pos, Case.Edge, 10, Case.Size);
        EXPECT_EQ(Pos, Case.Snapped) << Case.Pos << " to " << Case.Edge;
    }
}

TEST(SkinProviderFrame, AMoveNearTheWorkAreaSnapsWithScreenSnap)
{
    TFrameFixture Fixture;
    Fixture.Show();
    RECT Work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &Work, 0);
    for (bool Snap : {false, true}) {
        SCOPED_TRACE(Snap);
        Fixture.Form->Provider->SetScreenSnap(Snap);
        // A WINDOWPOS for a move to 9 right of the work area's left edge and 40 below its top,
        // sent straight to the form as the system sends one before moving a window.
        WINDOWPOS Pos{Fixture.Form->Handle(), nullptr, int(Work.left) + 9, int(Work.top) + 40, 320, 200, SWP_NOZORDER};
        SendMessageA(Fixture.Form->Handle(), WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&Pos));
        // With ScreenSnap, x is pulled onto the work area's edge, being 9 from it; y, 40 away, is
        // left as it was.
        EXPECT_EQ(Pos.x, Snap ? Work.left : Work.left + 9);
        EXPECT_EQ(Pos.y, Work.top + 40);
    }
}

TEST(SkinProviderFrame, ANewWindowImageTellsTheChildrenToReadTheirFlagsUnlessTheFormIsBuilt)
{
    // Run twice: on a built form, and on one that is still loading.
    for (const bool Building : {false, true}) {
        SCOPED_TRACE(Building ? "being built" : "built");
        TFrameFixture Fixture;
        auto* Child = Place<TSkinBox>(Fixture.Form, 10, 10, 40, 20);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // Cleared after Show, so only messages from the next render are counted.
        Child->Commands.clear();
        // Dropping the image makes RenderNonClient create a new one.
        Provider->SkinData()->CacheBmp.reset();
        if (Building)
            Fixture.Form->BeginLoading();
        Provider->RenderNonClient();
        // Loading ends only after the render, so the render happens while the form is being built.
        if (Building)
            FinishBuilding(Fixture.Form);
        ASSERT_NE(Provider->SkinData()->CacheBmp, nullptr);
        const THeardCommand Flags{SMC_FLAGS, 0, 1};
        // On a built form the child hears exactly one SMC_FLAGS with parameters 0 and 1; on a form
        // being built, none.
        EXPECT_EQ(std::count(Child->Commands.begin(), Child->Commands.end(), Flags), Building ? 0 : 1);
    }
}

TEST(SkinProviderFrame, TheSkinsTitleBarImageLiesBehindTheSystemButtons)
{
    // A plain nine-part image; its left edge shows in the gap before the buttons.
    const std::string TitleBar = "TITLEBAR=^0000,0024,0036,0036,0004,0004,0004,0004,3,0,4,0\n";
    // The colour RegionColor gives for the part of the fixture's master bitmap that the TITLEBAR
    // key names.
    const TColor LeftEdge = skinfixture::RegionColor(1, 3, false);
    const struct {
        const char* Name;
        std::string FormKeys;
        TBorderIcons Icons;
        bool Shown;
    } Cases[] = {
        {"with system buttons", TitleBar, {biSystemMenu, biMinimize, biMaximize}, true},
        {"a skin without the image", "", {biSystemMenu, biMinimize, biMaximize}, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The first case adds the TITLEBAR key to the form section; the second leaves it out, for
        // comparison.
        TFrameFixture Fixture(3, Case.FormKeys);
        Fixture.Form->SetBorderIcons(Case.Icons);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
        // Anywhere along the caption's middle row.
        const int Y = Provider->FrameThicknessY() + Provider->TitleBarHeight() / 2;
        bool Found = false;
        // Scans the whole middle caption row: the colour turns up only if the title-bar image was
        // drawn.
        for (int X = 0; X < Fixture.Form->Width() && !Found; ++X)
            Found = Image->Pixels(X, Y) == LeftEdge;
        EXPECT_EQ(Found, Case.Shown);
    }
}

TEST(SkinProviderFrame, TheFrameIsPaintedOnlyWhenTheFormCanShowIt)
{
    const struct {
        const char* Name;
        std::function<void(TkSkinProvider*)> Set;
        std::function<void(TkSkinProvider*)> Reset;
        // Painted tells whether a frame paint builds the image, which shows as BGChanged being
        // cleared.
        bool Painted;
    } Cases[] = {
        {"shown", nullptr, nullptr, true},
        {"a new MDI child waits to be maximised", [](TkSkinProvider*) { MDIChildMaxPending = true; },
         [](TkSkinProvider*) { MDIChildMaxPending = false; }, false},
        {"the provider is still being built", [](TkSkinProvider* P) { P->BeginLoading(); },
         [](TkSkinProvider* P) { P->TComponent::Loaded(); }, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // Marked stale before the paint; a frame that is painted clears it.
        Provider->SkinData()->BGChanged = true;
        if (Case.Set)
            Case.Set(Provider);
        SendMessageA(Fixture.Form->Handle(), WM_NCPAINT, 1, 0);
        if (Case.Reset)
            Case.Reset(Provider);
        EXPECT_EQ(Provider->SkinData()->BGChanged, !Case.Painted) << "the window image is built only to be painted";
    }
}

TEST(SkinProviderFrame, AFormWithoutFrameOrDockedIntoAnotherHasNoWindowRegion)
{
    {
        SCOPED_TRACE("no frame, a sizing border of its own");
        TFrameFixture Fixture;
        Fixture.Form->SetBorderStyle(bsNone);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        // WS_THICKFRAME is added after Show, and SWP_FRAMECHANGED makes the system recompute the
        // frame for the new style.
        SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | WS_THICKFRAME);
        SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        Fixture.Form->SetBounds(Fixture.Form->Left(), Fixture.Form->Top(), 330, 210);
        // Painting the frame must not cut the window.
        SendMessageA(Wnd, WM_NCPAINT, 1, 0);
        EXPECT_FALSE(Fixture.HasRegion());
        // The sizing border shows the window image's outer strips.
        Application->ProcessMessages();
        TBitmap* Image = Fixture.Form->Provider->SkinData()->CacheBmp.get();
        ASSERT_NE(Image, nullptr);
        RECT Window;
        GetWindowRect(Wnd, &Window);
        HDC Screen = GetDC(nullptr);
        // One pixel in from each edge of the 330 x 210 window: left (1,100), top (160,1), right
        // (328,100) and bottom (160,208).
        for (TPoint At : {TPoint{1, 100}, TPoint{160, 1}, TPoint{328, 100}, TPoint{160, 208}})
            EXPECT_EQ(static_cast<TColor>(GetPixel(Screen, Window.left + At.X, Window.top + At.Y)),
                      Image->Canvas()->Pixels(At.X, At.Y))
                << At.X << "," << At.Y;
        ReleaseDC(nullptr, Screen);
    }
    {
        SCOPED_TRACE("docked into another form");
        auto* Host = MakeForm<TForm>(500, 400);
        Host->Show();
        TFrameFixture Fixture;
        Fixture.Show();
        ASSERT_TRUE(Fixture.HasRegion());
        // dkDock and a parent make it a docked child, which must lose its region.
        Fixture.Form->SetDragKind(dkDock);
        Fixture.Form->SetParent(Host);
        Fixture.Form->SetBounds(5, 5, 330, 210);
        SendMessageA(Fixture.Form->Handle(), WM_NCPAINT, 1, 0);
        EXPECT_FALSE(Fixture.HasRegion());
        // Taken out of the host before the host is freed.
        Fixture.Form->SetParent(nullptr);
        Host->Free();
    }
}

// A frameless form whose border the system keeps (a BorderWidth, a sizing border) prints its
// border as the screen shows it, and its client, its children and what its OnPaint draws
// where its window has them.
TEST(SkinProviderFrame, AFramelessFormWithABorderPrintsItAndItsClientWhereTheScreenShowsThem)
{
    const struct {
        int BorderWidth;
        bool SizingBorder, Painted;
    } Cases[] = {{0, true, false}, {3, true, false}, {3, false, false}, {3, true, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "border width " << Case.BorderWidth
                                        << (Case.SizingBorder ? ", sizing border" : "")
                                        << (Case.Painted ? ", OnPaint" : ""));
        // A shaded client shows a client printed at another place.
        TFrameFixture Fixture(3, "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;0;0\n");
        Fixture.Form->SetBorderStyle(bsNone);
        Fixture.Form->SetBorderWidth(Case.BorderWidth);
        Place<TPlainBox>(Fixture.Form, 20, 20, 60, 30)->SetColor(clLime);
        if (Case.Painted)
            Fixture.Form->OnPaint = [&Fixture](TObject*) {
                Fixture.Form->Canvas()->Brush()->SetColor(clBlue);
                Fixture.Form->Canvas()->FillRect(Rect(100, 40, 140, 70));
            };
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        if (Case.SizingBorder) {
            SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | WS_THICKFRAME);
            SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
        Fixture.Form->SetBounds(Fixture.Form->Left(), Fixture.Form->Top(), 330, 210);
        Application->ProcessMessages();
        ASSERT_TRUE(BringToFront(Wnd));
        // An empty string means every print of the window matched the screen.
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
    }
}

// A skinned form that leaves its frame to the system prints that frame as the screen shows it,
// also a frameless one with a sizing border: the system's sizing frame without a caption.
TEST(SkinProviderFrame, AFormLeavingItsFrameToTheSystemPrintsTheFrameTheScreenShows)
{
    const struct {
        const char* Name;
        TFormBorderStyle Border;
        bool SizingBorder;
    } Cases[] = {{"sizeable", bsSizeable, false},
                 {"single", bsSingle, false},
                 {"dialog", bsDialog, false},
                 {"tool window", bsToolWindow, false},
                 {"frameless with a sizing border", bsNone, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Form->SetBorderStyle(Case.Border);
        // The provider stops drawing the frame before Show, so the system's frame is printed.
        Fixture.Form->Provider->SetDrawNonClientArea(false);
        Place<TPlainBox>(Fixture.Form, 20, 20, 60, 30)->SetColor(clLime);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        if (Case.SizingBorder) {
            SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | WS_THICKFRAME);
            SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
        ASSERT_TRUE(BringToFront(Wnd));
        Application->ProcessMessages();
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
    }
}

TEST(SkinProviderFrame, AComponentKeepingTheRegionIsAskedOnlyBeforeTheFirstWindowImage)
{
    // The query the form hears once before its first window image, and the answer that keeps the
    // region; the wrapped procedure below matches both.
    constexpr UINT RegionOwnerQuery = 0xBC4D;
    constexpr int KeepsRegion = 0x41A2;
    for (bool Keeps : {false, true}) {
        SCOPED_TRACE(Keeps);
        TFrameFixture Fixture;
        // No show animation, so the first frame paint is the one that builds the image.
        Fixture.Manager->AnimEffects().FormShow = TskFormAnimation{false, 0};
        TFrameForm* Form = Fixture.Form;
        // Another component of the form, ahead of the provider in its procedure.
        int Asked = 0;
        int NcPaints = 0;
        bool RegionAfterFirstPaint = false;
        auto Hooked = Form->WindowProc;
        // Wraps the form's procedure. It answers the query as another component would, and records
        // after the first WM_NCPAINT whether the window has a region.
        Form->WindowProc = [&, Hooked](TMessage& Message) {
            if (Message.Msg == RegionOwnerQuery && Message.WParam == KeepsRegion) {
                ++Asked;
                Message.Result = Keeps ? KeepsRegion : 0;
                return;
            }
            Hooked(Message);
            // The region is read only after the wrapped procedure has handled the first frame
            // paint.
            if (Message.Msg == WM_NCPAINT && ++NcPaints == 1)
                RegionAfterFirstPaint = Fixture.HasRegion();
        };
        Fixture.Show();
        EXPECT_GE(NcPaints, 1);
        EXPECT_EQ(Asked, 1);
        // The region is left off only when the component keeps it.
        EXPECT_EQ(RegionAfterFirstPaint, !Keeps);
        // Once the image was built, the region is the provider's again.
        SendMessageA(Form->Handle(), WM_NCPAINT, 1, 0);
        // Still asked only once: with the image built, later paints do not ask again and the
        // provider sets its region.
        EXPECT_EQ(Asked, 1);
        EXPECT_TRUE(Fixture.HasRegion());
        // The original procedure is put back, so the form no longer calls a lambda that holds this
        // iteration's locals.
        Form->WindowProc = Hooked;
    }
}

TEST(SkinProviderFrame, TheCaptionIconIsTheFormsTheApplicationsOrTheProgramFilesOwn)
{
    using skinframe::SolidIcon;
    std::unique_ptr<TIcon, TObjectDeleter> FormIcon(SolidIcon(clRed));
    std::unique_ptr<TIcon, TObjectDeleter> AppIcon(SolidIcon(clLime));
    std::unique_ptr<TIcon, TObjectDeleter> FileIcon(SolidIcon(clBlue));
    // The application's and the program file's icons are put back afterwards.
    std::unique_ptr<TIcon, TObjectDeleter> KeptAppIcon(New<TIcon>());
    // A copy of the application icon, kept so it can be put back afterwards.
    KeptAppIcon->Assign(Application->Icon());
    // Swaps the program file's small icon for a blue one; the second swap at the end puts the
    // original back.
    AppIconSmall.swap(FileIcon);
    const struct {
        const char* Name;
        bool FormHas;
        bool ApplicationHas;
        TColor Expected;
    } Cases[] = {
        {"the form's", true, true, clRed},
        {"the application's", false, true, clLime},
        {"the program file's", false, false, clBlue},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        if (Case.FormHas)
            Fixture.Form->Icon()->Assign(FormIcon.get());
        if (Case.ApplicationHas)
            Application->Icon()->Assign(AppIcon.get());
        else
            Application->Icon()->SetHandle(nullptr);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        const TRect Icon = Provider->CaptionIconRect();
        ASSERT_GT(Icon.Width(), 0);
        // A pixel 4 in from the icon box's corner shows which of the three icons was drawn.
        EXPECT_EQ(Provider->SkinData()->CacheBmp->Canvas()->Pixels(Icon.Left + 4, Icon.Top + 4), Case.Expected);
    }
    AppIconSmall.swap(FileIcon);
    Application->Icon()->Assign(KeptAppIcon.get());
}

TEST(SkinProviderFrame, A32BitTitleIconIsBlendedAtItsOwnSize)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    skinfixture::TBmpHolder Glyph(CreateBmp32(6, 6));
    for (int Y = 0; Y < 6; ++Y) {
        auto* Row = static_cast<uint8_t*>(Glyph->ScanLine(Y));
        for (int X = 0; X < 6; ++X) {
            // Each pixel's bytes are blue, green, red, alpha, so this writes opaque red.
            Row[4 * X] = 0, Row[4 * X + 1] = 0, Row[4 * X + 2] = 255, Row[4 * X + 3] = 255;
        }
    }
    Provider->TitleIcon()->SetGlyph(Glyph.get());
    // Still 32-bit after SetGlyph, so the icon is drawn blended.
    ASSERT_EQ(Provider->TitleIcon()->Glyph()->PixelFormat(), pf32bit);
    Fixture.Show();
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
    const TRect Icon = Provider->CaptionIconRect();
    // Taller than 8, so (7,7) lies inside the icon box but outside the 6 x 6 glyph.
    ASSERT_GT(Icon.Height(), 8);
    // At least 250 of red rather than exactly 255, allowing for rounding in the blend.
    EXPECT_GE(GetRValue(Image->Pixels(Icon.Left + 5, Icon.Top + 5)), 250);
    // (7,7) shows the caption's colour, which proves the glyph stayed 6 x 6.
    EXPECT_EQ(Image->Pixels(Icon.Left + 7, Icon.Top + 7), TitleColor) << "not stretched to the caption's icon size";
    // Its key colour is set as any title icon's.
    EXPECT_TRUE(Provider->TitleIcon()->Glyph()->Transparent());
    EXPECT_EQ(Provider->TitleIcon()->Glyph()->TransparentColor(), clFuchsia);
}

TEST(SkinProviderFrame, AHotSystemButtonGlowsOnlyOnATopLevelFormThatAllowsIt)
{
    // A glow image for the close button, with a glow margin of 2.
    const std::string Glow = "BICONCLOSEGLOW=1\nBICONCLOSEGLOWMARGIN=2\n"
                             "BICONCLOSEGLOW0=^0000,0024,0036,0036,0004,0004,0004,0004,1,0,0,0\n";
    const struct {
        const char* Name;
        bool Allowed;
        bool Inside;
        bool Glows;
    } Cases[] = {
        {"top-level form", true, false, true},
        {"glowing not allowed", false, false, false},
        {"inside another form", true, true, false},
    };
    // Layered window support is looked up before any glow and released at the end.
    LookUpLayeredWindows();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Host = MakeForm<TForm>(500, 400);
        Host->Show();
        TFrameFixture Fixture(3, "", Glow);
        Fixture.Manager->SetAllowGlowing(Case.Allowed);
        if (Case.Inside)
            Fixture.Form->SetParent(Host);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        Provider->SetHotButton(HTCLOSE, true);
        // GlowSlot is an index into GlowList, or negative when the button shows no glow.
        const int Slot = Provider->CaptionButton(HTCLOSE)->GlowSlot;
        EXPECT_EQ(Slot >= 0, Case.Glows);
        Provider->SetHotButton(0, true);
        // Taking the hot look off frees the slot again.
        EXPECT_EQ(Provider->CaptionButton(HTCLOSE)->GlowSlot, -1) << "the glow goes with the hot look";
        if (Slot >= 0) {
            // The slot the glow used is emptied in the shared list.
            EXPECT_EQ(GlowList()[static_cast<size_t>(Slot)], nullptr);
        }
        // Taken out of the host before the host is freed.
        Fixture.Form->SetParent(nullptr);
        Host->Free();
    }
    HideAllGlows();
    ReleaseLayeredWindows();
}

TEST(SkinProviderFrame, ATitleButtonSendsItsOwnPressAndReleaseAndItsGlyphSinksWhilePressed)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    TkTitleButton* Button = Provider->TitleButtons()->Add();
    // With skin data off, the button is drawn from its glyph alone.
    Button->SetUseSkinData(false);
    // A 4 x 4 red glyph on a white ground: white is its bottom-left pixel, left out.
    skinfixture::TBmpHolder Glyph(skinfixture::FilledBmp(6, 6, clWhite));
    skinfixture::FillPixels(Glyph.get(), Rect(1, 1, 5, 5), clRed);
    Button->SetGlyph(Glyph.get());
    std::vector<std::pair<std::string, TObject*>> Heard;
    Button->OnMouseDown = [&](TObject* Sender, TMouseButton, TShiftState, int, int) {
        Heard.emplace_back("down", Sender);
    };
    Button->OnMouseUp = [&](TObject* Sender, TMouseButton, TShiftState, int, int) { Heard.emplace_back("up", Sender); };
    Fixture.Show();
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    const TRect B = Button->Info.Bounds;
    // The 6 x 6 glyph centred in the button: for a button 22 x 18 it starts at (Left + 8, Top +
    // 6).
    const TPoint GlyphAt{B.Left + (B.Width() - 6) / 2, B.Top + (B.Height() - 6) / 2};
    TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
    // Glyph pixel (1,1) is red, while (5,5) is the white ground that is left out.
    ASSERT_EQ(Image->Pixels(GlyphAt.X + 1, GlyphAt.Y + 1), clRed);
    ASSERT_NE(Image->Pixels(GlyphAt.X + 5, GlyphAt.Y + 5), clRed);
    HWND Wnd = Fixture.Form->Handle();
    const LPARAM At = Fixture.ScreenAt(B.Left + 2, B.Top + 2);

    SendMessageA(Wnd, WM_NCLBUTTONDOWN, TitleButtonHitBase, At);
    // Pressed, the glyph sinks by one pixel: its red now covers (2,2) to (5,5), so (5,5) is red
    // and (1,1) is not.
    EXPECT_EQ(Image->Pixels(GlyphAt.X + 5, GlyphAt.Y + 5), clRed) << "one pixel down and right";
    EXPECT_NE(Image->Pixels(GlyphAt.X + 1, GlyphAt.Y + 1), clRed);
    SendMessageA(Wnd, WM_NCLBUTTONUP, TitleButtonHitBase, At);
    const std::vector<std::pair<std::string, TObject*>> Expected{{"down", Button}, {"up", Button}};
    // Each handler is told once, press before release, with the button as Sender.
    EXPECT_EQ(Heard, Expected);
}

// A title button's handlers are told the pointer's screen point at the press and at the
// release, whether the release comes to the caption or, the press holding the mouse, to
// the client area, as it does from the real pointer.
TEST(SkinProviderFrame, ATitleButtonsPressAndReleaseTellTheScreenPoint)
{
    for (const bool RealPointer : {true, false}) {
        SCOPED_TRACE(RealPointer ? "the real pointer" : "non-client messages");
        TFrameFixture Fixture;
        TkSkinProvider* Provider = Fixture.Form->Provider;
        TkTitleButton* Button = Provider->TitleButtons()->Add();
        std::vector<std::pair<std::string, TPoint>> Heard;
        Button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
            Heard.emplace_back("down", TPoint{X, Y});
        };
        Button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
            Heard.emplace_back("up", TPoint{X, Y});
        };
        Fixture.Show();
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        HWND Wnd = Fixture.Form->Handle();
        const TPoint Centre = Fixture.Centre(Button->Info.Bounds);
        const LPARAM At = Fixture.ScreenAt(Centre.X, Centre.Y);
        // Split into signed 16-bit halves, so negative screen coordinates stay negative.
        const TPoint Screen{static_cast<int16_t>(LOWORD(At)), static_cast<int16_t>(HIWORD(At))};
        if (RealPointer) {
            ASSERT_TRUE(BringToFront(Wnd));
            // A real click: the release lands in the client area, because the press captured the
            // mouse.
            ClickAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
            // The next form, at the same place, must not find the pointer on its caption.
            RestAway();
        } else {
            // Non-client messages carrying the title button's hit code, at the same screen point.
            SendMessageA(Wnd, WM_NCLBUTTONDOWN, TitleButtonHitBase, At);
            SendMessageA(Wnd, WM_NCLBUTTONUP, TitleButtonHitBase, At);
        }
        // Both the press and the release report the screen point of the button's centre.
        const std::vector<std::pair<std::string, TPoint>> Expected{{"down", Screen}, {"up", Screen}};
        EXPECT_EQ(Heard, Expected);
    }
}

// A quick second click on a title button is a click of its own: the button hears both
// presses and both releases, and its look is plain again after them.
TEST(SkinProviderFrame, ATitleButtonHearsBothClicksOfAQuickPair)
{
    for (const bool RealPointer : {true, false}) {
        SCOPED_TRACE(RealPointer ? "the real pointer" : "non-client messages");
        TFrameFixture Fixture;
        TkSkinProvider* Provider = Fixture.Form->Provider;
        TkTitleButton* Button = Provider->TitleButtons()->Add();
        std::vector<std::string> Heard;
        Button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { Heard.emplace_back("down"); };
        Button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { Heard.emplace_back("up"); };
        Fixture.Show();
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        HWND Wnd = Fixture.Form->Handle();
        const TPoint Centre = Fixture.Centre(Button->Info.Bounds);
        if (RealPointer) {
            ASSERT_TRUE(BringToFront(Wnd));
            DoubleClickAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
            // The next form, at the same place, must not find the pointer on its caption.
            RestAway();
        } else {
            const LPARAM At = Fixture.ScreenAt(Centre.X, Centre.Y);
            // The second press of a quick pair arrives as WM_NCLBUTTONDBLCLK, and that must count
            // as a press too.
            for (const UINT Msg : {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONUP})
                SendMessageA(Wnd, Msg, TitleButtonHitBase, At);
        }
        EXPECT_EQ(Heard, (std::vector<std::string>{"down", "up", "down", "up"}));
        // After the last release the button is not left showing the pressed look.
        EXPECT_NE(Button->Info.Look, 2);
    }
}

// With the real pointer: a title button's OnMouseDown may disable the button, or disable or
// hide its form. The press ends there: the mouse is let go, the release tells the button
// nothing, the button back again shows no press, and the form's next click reaches a button
// on it.
TEST(SkinProviderFrame, ATitleButtonsPressThatDisablesOrHidesEndsThere)
{
    enum TCut : uint8_t { ButtonDisabled, FormDisabled, FormHidden };
    const std::pair<const char*, TCut> Cases[] = {{"the button disabled", ButtonDisabled},
                                                  {"the form disabled", FormDisabled},
                                                  {"the form hidden", FormHidden}};
    for (const auto& [Name, Cut] : Cases) {
        SCOPED_TRACE(Name);
        TFrameFixture Fixture;
        auto* Form = Fixture.Form;
        TkSkinProvider* Provider = Form->Provider;
        TkTitleButton* Button = Provider->TitleButtons()->Add();
        TNextButton Next(Form, 20, 20);
        std::vector<std::string> Heard;
        // Cut is copied into the capture list because a structured binding cannot be captured by
        // name in C++17.
        Button->OnMouseDown = [&, Cut = Cut](TObject*, TMouseButton, TShiftState, int, int) {
            Heard.emplace_back("down");
            switch (Cut) {
            case ButtonDisabled: Button->SetEnabled(false); break;
            case FormDisabled: Form->SetEnabled(false); break;
            case FormHidden: Form->Hide(); break;
            }
        };
        Button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { Heard.emplace_back("up"); };
        Fixture.Show();
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        HWND Wnd = Form->Handle();
        const TPoint Centre = Fixture.Centre(Button->Info.Bounds);
        ASSERT_TRUE(BringToFront(Wnd));
        PressAt(Wnd, FramePointToClient(Wnd, {Centre.X, Centre.Y}));
        // The press has already ended while the button is still held down: the form holds no
        // capture and the button shows no pressed look.
        EXPECT_NE(GetCapture(), Wnd) << "held";
        EXPECT_NE(Button->Info.Look, 2) << "held";
        ReleaseButton();
        // The release that follows tells the button nothing.
        EXPECT_EQ(Heard, std::vector<std::string>{"down"});
        // The handler is removed, so the form's next click cannot disable or hide anything.
        Button->OnMouseDown = nullptr;
        RestAway();
        // Button and form are put back enabled and shown before the next click.
        Button->SetEnabled(true);
        Form->SetEnabled(true);
        Form->Show();
        Pump();
        EXPECT_NE(Button->Info.Look, 2);
        ASSERT_TRUE(BringToFront(Wnd));
        // The form's next real click reaches the other button on it, and the title button still
        // hears nothing more.
        EXPECT_TRUE(Next.ClickedByThePointer());
        EXPECT_EQ(Heard, std::vector<std::string>{"down"});
        RestAway();
    }
}

// A title button whose look is -1 is not drawn: neither the skin's image nor its glyph.
TEST(SkinProviderFrame, ATitleButtonThatIsNotDrawnShowsNeitherImageNorGlyph)
{
    for (const int Look : {0, -1}) {
        SCOPED_TRACE(Look);
        // A TITLEBUTTON image in the skin's title section, which the button draws unless its look
        // is -1.
        TFrameFixture Fixture(3, "", "TITLEBUTTON=@0000,0000,0033,0010,3,0\n");
        TkSkinProvider* Provider = Fixture.Form->Provider;
        TkTitleButton* Button = Provider->TitleButtons()->Add();
        skinfixture::TBmpHolder Glyph(skinfixture::FilledBmp(6, 6, clWhite));
        skinfixture::FillPixels(Glyph.get(), Rect(1, 1, 5, 5), clRed);
        Button->SetGlyph(Glyph.get());
        // The look is set before Show; -1 means the button is not drawn at all.
        Button->Info.Look = Look;
        Fixture.Show();
        Provider->SkinData()->BGChanged = true;
        Provider->RenderNonClient();
        const TRect B = Button->Info.Bounds;
        ASSERT_GT(B.Width(), 0);
        TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
        const TPoint Centre = TFrameFixture::Centre(B);
        // The centre is red only when the glyph is drawn.
        EXPECT_EQ(Image->Pixels(Centre.X, Centre.Y) == clRed, Look == 0) << "the glyph";
        // (1,1) shows the caption's own colour only when the skin's button image is left out.
        EXPECT_EQ(Image->Pixels(B.Left + 1, B.Top + 1) == TitleColor, Look == -1) << "the skin's image";
    }
}

// A button repainted alone over the saved title shows what the whole window image shows
// for it in the same state: the same image, faded alike.
TEST(SkinProviderFrame, AButtonRedrawnAloneLooksAsTheWholeImageDrawsIt)
{
    const std::string Images = "BICONMAX=@0000,0000,0054,0018,3,0\nBICONNORM=@0020,0000,0071,0018,3,0\n"
                               "BICONMIN=@0000,0000,0048,0018,3,0\nTITLEBUTTON=@0000,0000,0033,0010,3,0\n";
    const struct {
        const char* Name;
        int HT;
        bool Inactive;
        bool Maximised;
        // Act puts the button into the case's state, repainting it alone.
        std::function<void(TkSkinProvider*)> Act;
    } Cases[] = {
        {"hot close", HTCLOSE, false, false, [](TkSkinProvider* P) { P->SetHotButton(HTCLOSE, true); }},
        {"hot close of an inactive form", HTCLOSE, true, false,
         [](TkSkinProvider* P) { P->SetHotButton(HTCLOSE, true); }},
        {"pressed close of an inactive form", HTCLOSE, true, false,
         [](TkSkinProvider* P) { P->SetPressedButton(HTCLOSE); }},
        {"close no longer hot on an inactive form", HTCLOSE, true, false,
         [](TkSkinProvider* P) {
             P->SetHotButton(HTCLOSE, true);
             P->SetHotButton(0, true);
         }},
        {"hot restore of a maximised form", HTMAXBUTTON, false, true,
         [](TkSkinProvider* P) { P->SetHotButton(HTMAXBUTTON, true); }},
        {"title button disabled while hot", TitleButtonHitBase, false, false,
         [](TkSkinProvider* P) {
             P->SetHotButton(TitleButtonHitBase, true);
             P->TitleButtons()->Items(0)->SetEnabled(false);
             P->SetHotButton(0, true);
         }},
        {"pressed title button", TitleButtonHitBase, false, false,
         [](TkSkinProvider* P) { P->SetPressedButton(TitleButtonHitBase); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture(3, "", Images);
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // A red glyph on a white ground, which is left out.
        skinfixture::TBmpHolder Glyph(skinfixture::FilledBmp(6, 6, clWhite));
        skinfixture::FillPixels(Glyph.get(), Rect(1, 1, 5, 5), clRed);
        Provider->TitleButtons()->Add()->SetGlyph(Glyph.get());
        Fixture.Show();
        if (Case.Maximised)
            Fixture.Form->SetWindowState(wsMaximized);
        // WM_NCACTIVATE with 0 makes the form show itself inactive.
        if (Case.Inactive)
            SendMessageA(Fixture.Form->Handle(), WM_NCACTIVATE, 0, 0);
        Application->ProcessMessages();
        Provider->InvalidateNonClient();
        Case.Act(Provider);
        const TRect B = Provider->CaptionButton(Case.HT)->Bounds;
        ASSERT_GT(B.Width(), 0);
        // Copies the button's rectangle of the image row by row, so two renders can be compared
        // pixel for pixel.
        const auto Pixels = [&] {
            std::vector<TColor> Seen;
            TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
            for (int Y = B.Top; Y < B.Bottom; ++Y)
                for (int X = B.Left; X < B.Right; ++X)
                    Seen.push_back(Image->Pixels(X, Y));
            return Seen;
        };
        const std::vector<TColor> Alone = Pixels();
        Provider->InvalidateNonClient();
        Provider->RenderNonClient();
        // A full render must give the very same pixels as the button repainted alone.
        EXPECT_EQ(Alone, Pixels());
    }
}

// Shows the fixture's form with every caption button and its frame drawn once.
TkSkinProvider* ShowWithEveryCaptionButton(TFrameFixture& Fixture)
{
    Fixture.Form->SetBorderIcons({biSystemMenu, biMinimize, biMaximize, biHelp});
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // Rendered, so every button's Bounds are known before a test aims at them.
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    return Provider;
}

TEST(SkinProviderFrame, ReleasesOfMinimiseAndHelpActOnlyAsTheirPressesMeant)
{
    const struct {
        const char* Name;
        int HT;
        bool AwayFromButton;
        std::vector<uintptr_t> Commands;
        bool ReachesForm;
        bool FramePainted;
    } Cases[] = {
        {"minimise released on it", HTMINBUTTON, false, {SC_MINIMIZE}, false, false},
        {"minimise released away from it", HTMINBUTTON, true, {}, true, false},
        {"help", HTHELP, false, {SC_CONTEXTHELP}, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        TkSkinProvider* Provider = ShowWithEveryCaptionButton(Fixture);
        HWND Wnd = Fixture.Form->Handle();
        const TRect B = Provider->CaptionButton(Case.HT)->Bounds;
        const LPARAM On = Fixture.ScreenAt(B.Left + 2, B.Top + 2);
        const LPARAM Away = Fixture.ScreenAt(Fixture.Form->Width() / 3, B.Top + 2);
        // The press comes before the handler is set, so only the release is watched.
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(Case.HT), On);
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            Reached = Reached || Message.Msg == WM_NCLBUTTONUP;
        };
        // Counted from zero, so only paints caused by the release show.
        Fixture.Form->NcPaints = 0;
        SendMessageA(Wnd, WM_NCLBUTTONUP, static_cast<WPARAM>(Case.HT), Case.AwayFromButton ? Away : On);
        Fixture.Form->OnOwnMessage = nullptr;
        // Released on minimise, the press sends SC_MINIMIZE. Released away from it, it sends
        // nothing and the release goes on to the form. Help sends SC_CONTEXTHELP and repaints the
        // frame.
        EXPECT_EQ(Fixture.Form->SysCommands, Case.Commands);
        EXPECT_EQ(Reached, Case.ReachesForm);
        EXPECT_EQ(Fixture.Form->NcPaints > 0, Case.FramePainted);
    }
}

// With the real pointer: a press on minimise let go away from its image (the last row of the
// strip the hit test gives the button among them) minimises nothing and leaves the button
// neither pressed nor hot: brought back, it shows its hot look, and losing the pointer, loses it.
TEST(SkinProviderFrame, AMinimisePressLetGoAwayFromTheButtonLeavesItLitOnlyUnderThePointer)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = ShowWithEveryCaptionButton(Fixture);
    HWND Wnd = Fixture.Form->Handle();
    const TRect B = Provider->CaptionButton(HTMINBUTTON)->Bounds;
    const TPoint M = Fixture.Centre(B);
    // The row at B.Bottom lies below the button's image, yet still hit-tests as minimise.
    ASSERT_EQ(Fixture.HitTest(M.X, B.Bottom), HTMINBUTTON);
    const POINT OnMin = FramePointToClient(Wnd, {M.X, M.Y});
    // Three places to let go: the caption left of the buttons, the strip row under the image, and
    // well off the form.
    const std::pair<const char*, TPoint> Offs[] = {{"on the caption", {B.Left - 30, M.Y}},
                                                   {"below the image, in the buttons' strip", {M.X, B.Bottom}},
                                                   {"off the form", {M.X + 400, M.Y}}};
    TSecondWindow Second;
    for (const auto& [Name, Off] : Offs) {
        SCOPED_TRACE(Name);
        Fixture.Form->SysCommands.clear();
        ASSERT_TRUE(FirstPressAt(Wnd, OnMin, Second.Handle()));
        ASSERT_EQ(Provider->CaptionButton(HTMINBUTTON)->Look, 2);
        MoveTo(Wnd, FramePointToClient(Wnd, {Off.X, Off.Y}));
        TakeThePointer();
        ReleaseButton();
        TakeThePointer();
        Pump();
        EXPECT_TRUE(Fixture.Form->SysCommands.empty());
        EXPECT_NE(Provider->CaptionButton(HTMINBUTTON)->Look, 2);
        MoveTo(Wnd, OnMin);
        TakeThePointer();
        // Look 1 is the hot look: the button is under the pointer again after the cancelled press.
        EXPECT_EQ(Provider->CaptionButton(HTMINBUTTON)->Look, 1);
        RestAway();
        // Waits, idling, up to 3 seconds for the look to fall back to 0 once the pointer has left.
        EXPECT_TRUE(IdleUntil([&] { return Provider->CaptionButton(HTMINBUTTON)->Look == 0; }, 3000));
    }
}

// A real click on minimise minimises, also on a form laid out right to left, whose client
// points count from the right while the caption buttons keep their places.
TEST(SkinProviderFrame, ARealClickOnMinimiseMinimisesInEitherLayout)
{
    for (const bool RightToLeft : {false, true}) {
        SCOPED_TRACE(RightToLeft ? "right to left" : "left to right");
        TFrameFixture Fixture;
        TkSkinProvider* Provider = ShowWithEveryCaptionButton(Fixture);
        HWND Wnd = Fixture.Form->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        if (RightToLeft)
            LayOutWindowRightToLeft(Wnd);
        Provider->SkinData()->BGChanged = true;
        // Rendered again, so Bounds follow the layout the window now has.
        Provider->RenderNonClient();
        const TPoint Centre = Fixture.Centre(Provider->CaptionButton(HTMINBUTTON)->Bounds);
        const LPARAM At = Fixture.ScreenAt(Centre.X, Centre.Y);
        ASSERT_EQ(Fixture.HitTest(Centre.X, Centre.Y), HTMINBUTTON);
        // The screen point as signed halves. ScreenToClient then gives the client point, which in
        // a mirrored window counts from the right.
        POINT Client{static_cast<int16_t>(LOWORD(At)), static_cast<int16_t>(HIWORD(At))};
        ScreenToClient(Wnd, &Client);
        ClickAt(Wnd, Client);
        // The next form, at the same place, must not find the pointer on its caption.
        RestAway();
        EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{SC_MINIMIZE});
    }
}

// A skinned form laid out right to left that grows shows its whole client painted, as its
// print does: nothing of the old client is left black.
TEST(SkinProviderFrame, AMirroredFormThatGrowsIsPaintedWhole)
{
    const std::pair<const char*, std::function<void(TForm*)>> Cases[] = {
        {"made bigger", [](TForm* Form) { Form->SetBounds(Form->Left(), Form->Top(), 600, 450); }},
        {"maximized", [](TForm* Form) { Form->SetWindowState(wsMaximized); }},
    };
    for (const auto& [Name, Grow] : Cases) {
        SCOPED_TRACE(Name);
        TFrameFixture Fixture;
        Fixture.Form->SetBorderStyle(bsSizeable);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        ASSERT_TRUE(BringToFront(Wnd));
        LayOutWindowRightToLeft(Wnd);
        Pump();
        Grow(Fixture.Form);
        Pump();
        // The client area's pixels as the screen shows them after the growth.
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Client);
        ASSERT_GT(Shown.Bits.size(), size_t{0});
        // Counts pixels whose value is 0, which the test reads as black left over from the old
        // client.
        EXPECT_EQ(std::count(Shown.Bits.begin(), Shown.Bits.end(), 0u), 0) << "black pixels";
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

// A double click on a caption button acts once: its second press comes as a double click,
// which the skinned frame does not take as a press, so the release after it finds none.
TEST(SkinProviderFrame, ADoubleClickOnACaptionButtonActsOnce)
{
    const struct {
        int HT;
        uintptr_t Command;
    } Cases[] = {{HTCLOSE, SC_CLOSE}, {HTMINBUTTON, SC_MINIMIZE}, {HTHELP, SC_CONTEXTHELP}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.HT);
        TFrameFixture Fixture;
        TkSkinProvider* Provider = ShowWithEveryCaptionButton(Fixture);
        HWND Wnd = Fixture.Form->Handle();
        const TPoint At = Fixture.Centre(Provider->CaptionButton(Case.HT)->Bounds);
        const LPARAM Screen = Fixture.ScreenAt(At.X, At.Y);
        for (UINT Msg : {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONUP}) {
            // The hit test is asked before each message, as the system asks it, so the button
            // stays the one aimed at.
            ASSERT_EQ(Fixture.HitTest(At.X, At.Y), Case.HT);
            SendMessageA(Wnd, Msg, static_cast<WPARAM>(Case.HT), Screen);
        }
        // Exactly one command for the four messages.
        EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{Case.Command});
    }
}

// A release acts only on the button its press was on. On the way from one button to another
// the system asks the hit test, which takes the press off the button left; a release that
// comes without that question acts no more.
TEST(SkinProviderFrame, AReleaseActsOnlyOnTheButtonItsPressWasOn)
{
    const struct {
        const char* Name;
        int Pressed;
        int Released;
        bool HitTestedOnTheWay;
        std::vector<uintptr_t> Commands;
    } Cases[] = {
        {"close pressed and released", HTCLOSE, HTCLOSE, true, {SC_CLOSE}},
        {"minimise slid over close", HTMINBUTTON, HTCLOSE, true, {}},
        {"minimise, released over close unasked", HTMINBUTTON, HTCLOSE, false, {}},
        {"help, released over minimise unasked", HTHELP, HTMINBUTTON, false, {}},
        {"close, released over help unasked", HTCLOSE, HTHELP, false, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        TkSkinProvider* Provider = ShowWithEveryCaptionButton(Fixture);
        HWND Wnd = Fixture.Form->Handle();
        const TPoint From = Fixture.Centre(Provider->CaptionButton(Case.Pressed)->Bounds);
        const TPoint To = Fixture.Centre(Provider->CaptionButton(Case.Released)->Bounds);
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(Case.Pressed), Fixture.ScreenAt(From.X, From.Y));
        if (Case.HitTestedOnTheWay) {
            // The hit test on the way, which takes the press off the button that was left.
            EXPECT_EQ(Fixture.HitTest(To.X, To.Y), Case.Released);
        }
        SendMessageA(Wnd, WM_NCLBUTTONUP, static_cast<WPARAM>(Case.Released), Fixture.ScreenAt(To.X, To.Y));
        // Only the first case sends a command: close, pressed and released on close.
        EXPECT_EQ(Fixture.Form->SysCommands, Case.Commands);
    }
}

TEST(SkinProviderFrame, AClientReleaseReachesTheFormWhateverKeysAreHeldAndWhateverButtonWasPressed)
{
    // Key flags that read as the close and the MDI restore hit codes; a caption button
    // pressed before, or none.
    for (const int Pressed : {HTNOWHERE, HTMINBUTTON})
        for (const WPARAM Keys :
             {WPARAM(MK_MBUTTON | MK_SHIFT), WPARAM(MK_XBUTTON2 | MK_XBUTTON1 | MK_SHIFT | MK_RBUTTON)}) {
            SCOPED_TRACE(testing::Message() << "pressed " << Pressed << ", keys " << Keys);
            TFrameFixture Fixture;
            Fixture.Form->SetBorderIcons({biSystemMenu, biMinimize, biMaximize});
            Fixture.Show();
            if (Pressed != HTNOWHERE) {
                const TRect B = Fixture.Form->Provider->CaptionButton(Pressed)->Bounds;
                SendMessageA(Fixture.Form->Handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(Pressed),
                             Fixture.ScreenAt(B.Left + 2, B.Top + 2));
            }
            int Releases = 0;
            // Counts the WM_LBUTTONUP messages the form's own handling hears.
            Fixture.Form->OnOwnMessage = [&](const TMessage& Message) { Releases += Message.Msg == WM_LBUTTONUP; };
            SendMessageA(Fixture.Form->Handle(), WM_LBUTTONUP, Keys, MAKELPARAM(20, 20));
            Fixture.Form->OnOwnMessage = nullptr;
            // The release reaches the form exactly once and sends no command.
            EXPECT_EQ(Releases, 1);
            EXPECT_TRUE(Fixture.Form->SysCommands.empty());
        }
}

TEST(SkinProviderFrame, AFrameTheSystemDrawsKeepsItsOwnRightClicksAndDoubleClicks)
{
    const struct {
        UINT Msg;
        WPARAM HT;
    } Cases[] = {{WM_NCRBUTTONDOWN, HTCAPTION},
                 {WM_NCRBUTTONUP, HTCAPTION},
                 {WM_NCRBUTTONUP, HTSYSMENU},
                 {WM_NCLBUTTONDBLCLK, HTLEFT},
                 {WM_NCLBUTTONDBLCLK, HTSYSMENU}};
    TFrameFixture Fixture;
    Fixture.Show();
    Fixture.Form->Provider->SetDrawNonClientArea(false);
    // Dropped keeps these messages from the system's default handling, which would open its menu
    // or start its loops.
    Fixture.Form->Dropped = {WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCLBUTTONDBLCLK};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Msg << " on " << Case.HT);
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) { Reached = Reached || Message.Msg == Case.Msg; };
        SendMessageA(Fixture.Form->Handle(), Case.Msg, Case.HT, Fixture.ScreenAt(30, 5));
        Fixture.Form->OnOwnMessage = nullptr;
        // With the frame left to the system, each message reaches the form.
        EXPECT_TRUE(Reached);
    }
    // The skinned frame keeps them from the form.
    Fixture.Form->Provider->SetDrawNonClientArea(true);
    // With the frame skinned again, a right press on the caption and a double click on the left
    // edge stay with the provider.
    for (const UINT Msg : {UINT(WM_NCRBUTTONDOWN), UINT(WM_NCLBUTTONDBLCLK)}) {
        bool Reached = false;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) { Reached = Reached || Message.Msg == Msg; };
        SendMessageA(Fixture.Form->Handle(), Msg, Msg == WM_NCRBUTTONDOWN ? HTCAPTION : HTLEFT,
                     Fixture.ScreenAt(30, 5));
        Fixture.Form->OnOwnMessage = nullptr;
        EXPECT_FALSE(Reached) << Msg;
    }
}

TEST(SkinProviderFrame, APressOnTheCaptionDragsAMinimisedFormAndOnlyBringsAMaximisedOneForward)
{
    {
        SCOPED_TRACE("minimised");
        TFrameFixture Fixture;
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        ShowWindow(Wnd, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(Wnd));
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, HTCAPTION, Fixture.ScreenAt(20, 5));
        // SC_MOVE combined with HTCAPTION: the move command for a caption drag, which the form
        // records.
        EXPECT_EQ(Fixture.Form->SysCommands, std::vector<uintptr_t>{SC_MOVE | HTCAPTION});
        EXPECT_EQ(Fixture.Form->NcPressesHeard, 0);
        ShowWindow(Wnd, SW_RESTORE);
    }
    {
        SCOPED_TRACE("maximised");
        TFrameFixture Fixture;
        Fixture.Show();
        Fixture.Form->SetWindowState(wsMaximized);
        Application->ProcessMessages();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // A third of the way across and three rows below the frame: a point on the caption.
        SendMessageA(Fixture.Form->Handle(), WM_NCLBUTTONDOWN, HTCAPTION,
                     Fixture.ScreenAt(Fixture.Form->Width() / 3, Provider->FrameThicknessY() + 3));
        // Maximised, the press sends no command and reaches the form in no way.
        EXPECT_EQ(Fixture.Form->NcPressesHeard, 0);
        EXPECT_TRUE(Fixture.Form->SysCommands.empty());
    }
}

TEST(SkinProviderFrame, TheCornerBetweenTwoSkinnedScrollBarsSizesTheForm)
{
    const struct {
        const char* Name;
        bool BothBars;
        TkGripMode Grip;
        bool Sizes;
    } Cases[] = {
        {"two bars, no grip", true, gmNone, true},
        {"no bars, no grip", false, gmNone, false},
        {"no bars, a grip", false, gmRightBottom, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        if (Case.BothBars)
            Fixture.ScrollBothWays();
        Fixture.Form->Provider->SetGripMode(Case.Grip);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // The scroll subclass exists only when both scroll bars are shown.
        ASSERT_EQ(Provider->ScrollSubclass() != nullptr, Case.BothBars);
        // Two pixels inside the window's bottom-right corner, within both frame thicknesses.
        const int X = Fixture.Form->Width() - Provider->FrameThicknessX() - 2;
        const int Y = Fixture.Form->Height() - Provider->FrameThicknessY() - 2;
        // The corner sizes the form when both bars are there or a grip is set; without either, it
        // does not answer HTBOTTOMRIGHT.
        EXPECT_EQ(Fixture.HitTest(X, Y) == HTBOTTOMRIGHT, Case.Sizes);
    }
}

TEST(SkinProviderFrame, ThePointerOverTheFormTellsTheControlItLeftThatItLeft)
{
    TFrameFixture Fixture;
    auto* Child = Place<TSkinBox>(Fixture.Form, 10, 10, 40, 20);
    Fixture.Show();
    // The child is made the active control, so a move elsewhere over the form has to tell it that
    // the pointer left.
    Fixture.Manager->SetActiveControl(Child->Handle());
    Child->Commands.clear();
    SendMessageA(Fixture.Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    // Exactly one SMC_MOUSELEAVE for the move to (150, 100).
    EXPECT_EQ(Heard(Child, SMC_MOUSELEAVE), 1);
    // Cleared, so no later test sees this child as active.
    Fixture.Manager->SetActiveControl(nullptr);
}

// A skinned form that lives on without its provider, or whose provider stops drawing its
// frame, is drawn by the system again: with its system menu and caption buttons, and uncut
// by the skin's corners, also when it is hidden at that moment and shown later.
TEST(SkinProviderFrame, AFormWhoseFrameGoesBackToTheSystemGetsItsSystemMenuAndLosesTheRegion)
{
    struct TCase {
        const char* Name;
        bool FreeProvider;
        bool Hidden;
    } Cases[] = {
        {"provider freed", true, false},
        {"provider freed while hidden", true, true},
        {"frame drawing off", false, false},
        {"frame drawing off while hidden", false, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        // Before the change: no system menu style, and a region set.
        ASSERT_EQ(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
        ASSERT_TRUE(Fixture.HasRegion());
        if (Case.Hidden)
            Fixture.Form->Hide();
        if (Case.FreeProvider) {
            Fixture.Form->Provider->Free();
            Fixture.Form->Provider = nullptr;
        } else {
            Fixture.Form->Provider->SetDrawNonClientArea(false);
        }
        // After it, WS_SYSMENU is back and the region is gone, even if the form was hidden at the
        // time.
        EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
        EXPECT_FALSE(Fixture.HasRegion());
    }
}

// A skinned form that can be marked as going while it still stands.
class TGoingForm : public TFrameForm {
    TARN_CLASS(TGoingForm, TFrameForm)
public:
    using TComponent::Destroying;
    using TFrameForm::TFrameForm;
};

// A form that is being destroyed handles every window message itself, though its provider
// drew it skinned a moment before.
TEST(SkinProviderFrame, AFormBeingDestroyedHandlesEveryWindowMessageItself)
{
    TFrameFixture Fixture;
    auto* Form = MakeForm<TGoingForm>(320, 200);
    Form->HandleNeeded();
    // Skin attached after the handle exists, so the provider works on the real window.
    Form->Provider->AttachSkin();
    Form->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(Form->Provider->SkinData()->Skinned(true));
    std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(8, 8));
    // The device context of an 8 x 8 bitmap, carried as WM_PRINTCLIENT's wParam.
    const auto DC = reinterpret_cast<WPARAM>(Target->Canvas()->Handle());
    const std::vector<std::pair<UINT, WPARAM>> Messages = {{WM_NCPAINT, 1}, {WM_PRINTCLIENT, DC}, {0x0093, 0}};
    std::vector<UINT> Own;
    Form->OnOwnMessage = [&](const TMessage& Message) { Own.push_back(Message.Msg); };
    // Sends the three messages and returns those the form's own handling heard, in the list's
    // order.
    const auto HeardOwn = [&] {
        Own.clear();
        for (const auto& [Msg, WParam] : Messages)
            SendMessageA(Form->Handle(), Msg, WParam, 0);
        std::vector<UINT> Heard;
        for (const auto& Entry : Messages)
            if (std::find(Own.begin(), Own.end(), Entry.first) != Own.end())
                Heard.push_back(Entry.first);
        return Heard;
    };
    // Skinned, the provider answers all three, so none reaches the form.
    EXPECT_EQ(HeardOwn(), std::vector<UINT>{}) << "skinned, the provider answers them";
    // Marked as being destroyed while its window still stands.
    Form->Destroying();
    EXPECT_EQ(HeardOwn(), (std::vector<UINT>{WM_NCPAINT, WM_PRINTCLIENT, 0x0093}));
    Form->OnOwnMessage = nullptr;
    Form->Free();
}

TEST(SkinProviderFrame, TheFramesActivationMakesTheAdapterWhenItIsMissing)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    // With the adapter dropped, a WM_NCACTIVATE of 1 must create it again.
    Provider->DropControlAdapter();
    ASSERT_EQ(Provider->ControlAdapter(), nullptr);
    SendMessageA(Fixture.Form->Handle(), WM_NCACTIVATE, 1, 0);
    EXPECT_NE(Provider->ControlAdapter(), nullptr);
}

// A form whose skin data stops or starts naming a section of the active skin while it is
// shown, by a new section or by a manager whose skin lacks the form's, is drawn by the
// system (its system menu back, uncut, its own scroll bars, its foreign controls plain) or
// by the skin again.
TEST(SkinProviderFrame, AFormWhoseSectionTheSkinLacksIsDrawnByTheSystemUntilItNamesOneAgain)
{
    struct TCase {
        const char* Name;
        bool Hidden;
        bool OtherManager;
    } Cases[] = {
        {"new section", false, false},
        {"new section while hidden", true, false},
        {"manager whose skin lacks the section", false, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        // A skin holding only a GLOBALINFO and a BUTTON section, so it has no section for the
        // form.
        const std::string Bare = "[GLOBALINFO]\n[BUTTON]\nCOLOR=255\n";
        Fixture.Skins.AddFolder("Bare", {{"Options.dat", testskin::TBytes(Bare.begin(), Bare.end())}});
        std::unique_ptr<TkSkinManager, TObjectDeleter> Other(New<TkSkinManager>(nullptr));
        Other->SetSkinDirectory(Fixture.Skins.Root);
        Other->SetSkinName("Bare");
        // TPlainBox is named as a third-party class, so such controls are subclassed while the
        // skin runs.
        Fixture.Manager->ThirdPartyNames(0)->Add("TPlainBox");
        Fixture.ScrollBothWays();
        auto* Foreign = Place<TPlainBox>(Fixture.Form, 10, 10, 60, 24);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        TkCommonData* Data = Provider->SkinData();
        ASSERT_NE(GetWndSubclass(Foreign->Handle()), nullptr);
        HWND Wnd = Fixture.Form->Handle();
        ASSERT_TRUE(Fixture.HasRegion());
        ASSERT_NE(Provider->ScrollSubclass(), nullptr);
        if (Case.Hidden)
            Fixture.Form->Hide();
        if (Case.OtherManager)
            Data->SetSkinManager(Other.get());
        else
            Data->SetSkinSection("NOSUCHFORM");
        // Stops the case unless the change left the form unskinned.
        ASSERT_FALSE(Data->Skinned(true));
        EXPECT_NE(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
        EXPECT_FALSE(Provider->HasSysMenu());
        EXPECT_FALSE(Fixture.HasRegion());
        EXPECT_EQ(Provider->ScrollSubclass(), nullptr);
        EXPECT_EQ(Provider->ControlAdapter(), nullptr);
        // The foreign control is left plain once the form is no longer skinned.
        EXPECT_EQ(GetWndSubclass(Foreign->Handle()), nullptr);

        if (Case.OtherManager)
            Data->SetSkinManager(Fixture.Manager);
        else
            Data->SetSkinSection("FORM");
        ASSERT_TRUE(Data->Skinned(true));
        // Shown again, for the case that hid it, before the frame paint.
        Fixture.Show();
        SendMessageA(Wnd, WM_NCPAINT, 1, 0);
        EXPECT_EQ(GetWindowLongA(Wnd, GWL_STYLE) & WS_SYSMENU, 0);
        EXPECT_TRUE(Fixture.HasRegion());
        EXPECT_FALSE(Fixture.InRegion(0, 0));
        // The scroll subclass and the foreign control's subclass return once the form is skinned
        // again.
        EXPECT_NE(Provider->ScrollSubclass(), nullptr);
        EXPECT_NE(GetWndSubclass(Foreign->Handle()), nullptr);
    }
}
}  // namespace

// A skinned form prints its skinned frame, caption and client as the screen shows them, in
// each of its states.
TEST(SkinProviderFrame, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    enum TState { Active, Inactive, Scrolled, Painting, WithChild, RightToLeft, Grip, HotClose, HeldClose, Disabled };
    const std::pair<TState, const char*> States[] = {{Active, "active"},
                                                     {Inactive, "inactive"},
                                                     {Scrolled, "scrolled, bars shown"},
                                                     {Painting, "drawn by its paint handler"},
                                                     {WithChild, "with a child control"},
                                                     {RightToLeft, "right to left"},
                                                     {Grip, "with its size grip"},
                                                     {HotClose, "its close button under the pointer"},
                                                     {HeldClose, "its close button held down by the pointer"},
                                                     {Disabled, "disabled"}};
    for (const auto& [State, Name] : States) {
        SCOPED_TRACE(Name);
        skinframe::TFrameFixture F;
        // WS_EX_LAYOUTRTL is set on the handle before Show, so the form is mirrored from its first
        // paint.
        if (State == RightToLeft)
            SetWindowLongPtrA(F.Form->Handle(), GWL_EXSTYLE,
                              GetWindowLongPtrA(F.Form->Handle(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        if (State == Scrolled)
            F.ScrollBothWays();
        if (State == Painting)
            F.Form->OnPaint = [Form = F.Form](TObject*) {
                Form->Canvas()->Brush()->SetColor(RGB(10, 120, 200));
                Form->Canvas()->FillRect(Rect(20, 20, 90, 60));
            };
        if (State == WithChild)
            Place<TPlainBox>(F.Form, 30, 40, 60, 30)->SetColor(RGB(200, 40, 40));
        if (State == Grip) {
            F.Form->SetBorderStyle(bsSizeable);
            F.Form->Provider->SetGripMode(gmRightBottom);
        }
        F.Show();
        BringToFront(F.Form->Handle());
        if (State == Scrolled)
            SendMessageA(F.Form->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
        if (State == Inactive)
            SendMessageA(F.Form->Handle(), WM_NCACTIVATE, FALSE, 0);
        if (State == Disabled)
            F.Form->SetEnabled(false);
        if (State == HotClose || State == HeldClose) {
            // The close button's centre, in client coordinates, for the hot and held states.
            const TPoint Close = F.Centre(F.Form->Provider->CaptionButton(HTCLOSE)->Bounds);
            const POINT At = FramePointToClient(F.Form->Handle(), {Close.X, Close.Y});
            if (State == HotClose)
                MoveTo(F.Form->Handle(), At);
            else
                PressAt(F.Form->Handle(), At);
        }
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(F.Form->Handle()), "");
        // The form records the close its button asks for rather than closing.
        if (State == HeldClose)
            ReleaseButton();
        if (State == HotClose || State == HeldClose)
            RestAway();
    }
}

// A form whose skin is not running (its manager switched off, or none) shows the system's frame:
// every print of it, and its PaintTo, show what the screen shows, frame and child window
// included; a form with a running skin alike. Each with and without a provider, sizeable and
// as a dialog, active and behind another form.
TEST(SkinProviderFrame, AFormPrintsWhatTheScreenShowsWhetherItsSkinRunsOrNot)
{
    enum TManager { NoManager, Off, On };
    const std::pair<TManager, const char*> Managers[] = {{NoManager, "no manager"},
                                                         {Off, "manager switched off"},
                                                         {On, "manager running"}};
    const std::pair<TFormBorderStyle, const char*> Borders[] = {{bsSizeable, "sizeable"}, {bsDialog, "dialog"}};
    for (const auto& [Manager, ManagerName] : Managers)
        for (const bool WithProvider : {false, true})
            for (const auto& [Border, BorderName] : Borders)
                for (const bool Behind : {false, true}) {
                    // Without a manager there is no fixture, and so no form with a provider.
                    if (Manager == NoManager && WithProvider)
                        continue;
                    SCOPED_TRACE(std::string(ManagerName) + (WithProvider ? ", provider's form, " : ", plain form, ") +
                                 BorderName + (Behind ? ", behind another form" : ", active"));
                    // Optional, so a fixture exists only when a manager is wanted.
                    std::optional<TFrameFixture> Fixture;
                    if (Manager != NoManager)
                        Fixture.emplace();
                    if (Manager == Off)
                        Fixture->Manager->SetActive(false);
                    // A plain form made here for each run without a provider, and freed at its
                    // end.
                    TForm* Plain = WithProvider ? nullptr : MakeForm(320, 200);
                    TForm* Form = WithProvider ? Fixture->Form : Plain;
                    Form->SetBorderStyle(Border);
                    Form->SetCaption("Ports");
                    Place<TPlainBox>(Form, 30, 40, 60, 30)->SetColor(RGB(200, 40, 40));
                    Form->Show();
                    BringToFront(Form->Handle());
                    TForm* Other = nullptr;
                    if (Behind) {
                        // Away from the form, which stays uncovered.
                        Other = MakeForm(80, 60, 500, 400);
                        Other->Show();
                        BringToFront(Other->Handle());
                    }
                    Pump();
                    EXPECT_EQ(skinprint::PrintsDifferFromScreen(Form), "");
                    FreeObject(Other);
                    FreeObject(Plain);
                }
}

// The frame's pixels on the screen that differ from the window image's, inside the region
// and outside the client area.
int FramePixelsOffTheImage(const TFrameFixture& F)
{
    const TPixels Shown = ScreenPixels(F.Form->Handle(), TPrintArea::Window);
    TCanvas* Image = F.Form->Provider->SkinData()->CacheBmp->Canvas();
    TkSkinProvider* Provider = F.Form->Provider;
    // The client area in window coordinates, from the provider's offsets and the client size.
    const TRect Client{Provider->ClientOffsetX(), Provider->ClientOffsetY(),
                       Provider->ClientOffsetX() + F.Form->ClientWidth(),
                       Provider->ClientOffsetY() + F.Form->ClientHeight()};
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    // Without a region the whole window counts; with one, only pixels inside it.
    const bool Cut = GetWindowRgn(F.Form->Handle(), Region) != ERROR;
    int Off = 0;
    for (int Y = 0; Y < Shown.Height; ++Y)
        for (int X = 0; X < Shown.Width; ++X)
            if ((!Cut || PtInRegion(Region, X, Y)) && !PtInRect(Client, TPoint{X, Y}) &&
                Shown.At(X, Y) != PixelOf(static_cast<COLORREF>(Image->Pixels(X, Y))))
                ++Off;
    DeleteObject(Region);
    return Off;
}

// A new caption or icon is the system's to store, and the system draws its own frame as it
// does; the skinned frame, with the new caption and icon, is what stays on the screen.
TEST(SkinProviderFrame, ANewCaptionOrIconLeavesTheSkinnedFrameOnTheScreen)
{
    std::unique_ptr<TIcon, TObjectDeleter> Lime(skinframe::SolidIcon(clLime));
    const std::pair<const char*, std::function<void(TFrameForm*)>> Changes[] = {
        {"caption", [](TFrameForm* Form) { Form->SetCaption("Another caption"); }},
        {"icon", [&Lime](TFrameForm* Form) { Form->Icon()->Assign(Lime.get()); }}};
    for (const int BorderCells : {1, 3})
        for (const auto& [Name, Change] : Changes) {
            SCOPED_TRACE(std::string(Name) + ", border cells " + std::to_string(BorderCells));
            TFrameFixture Fixture(BorderCells);
            Fixture.Show();
            BringToFront(Fixture.Form->Handle());
            Pump();
            // The change comes after the frame is on screen, so what follows it is what the screen
            // keeps.
            Change(Fixture.Form);
            Pump();
            // Every frame pixel on the screen must match the window image.
            EXPECT_EQ(FramePixelsOffTheImage(Fixture), 0);
            const TRect Icon = Fixture.Form->Provider->CaptionIconRect();
            // For the icon change, the image's icon box shows the lime icon 4 pixels in from its
            // corner.
            if (std::string(Name) == "icon") {
                EXPECT_EQ(Fixture.Form->Provider->SkinData()->CacheBmp->Canvas()->Pixels(Icon.Left + 4, Icon.Top + 4),
                          clLime);
            }
        }
}

// While the system makes the window smaller it paints the new frame before the form hears
// of its new size; the client area and its children keep what they showed.
TEST(SkinProviderFrame, AFormMadeSmallerKeepsItsClientAreaOnTheScreen)
{
    const struct {
        const char* Name;
        int Width;
        int Height;
    } Sizes[] = {{"shorter", 326, 180}, {"shorter and narrower", 250, 170}};
    for (const auto& Size : Sizes) {
        SCOPED_TRACE(Size.Name);
        TFrameFixture Fixture;
        Place<TPlainBox>(Fixture.Form, 10, 5, 100, 60)->SetColor(RGB(200, 40, 40));
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        BringToFront(Wnd);
        Pump();
        // The system shrinks the window itself, without moving it or changing its place in the
        // z-order.
        SetWindowPos(Wnd, nullptr, 0, 0, Size.Width, Size.Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        // The client as the screen shows it after the shrink.
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Client);
        // A full repaint of frame, client and children, to compare with.
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        const TPixels Repainted = ScreenPixels(Wnd, TPrintArea::Client);
        ASSERT_EQ(Shown.Bits.size(), Repainted.Bits.size());
        size_t Lost = 0;
        // Counts the client pixels that the repaint changed; none may differ.
        for (size_t I = 0; I < Shown.Bits.size(); ++I)
            Lost += Shown.Bits[I] != Repainted.Bits[I];
        EXPECT_EQ(Lost, 0u);
    }
}

// A new BorderWidth moves the client area while the window keeps its size; the ring it
// adds or gives back is the skinned frame's on the screen at once, as its print shows it.
TEST(SkinProviderFrame, ANewBorderWidthIsOnTheScreenAtOnce)
{
    const struct {
        const char* Name;
        int From;
        int To;
    } Changes[] = {{"wider", 0, 6}, {"narrower", 6, 2}};
    for (const int BorderCells : {1, 3})
        for (const auto& Change : Changes) {
            SCOPED_TRACE(std::string(Change.Name) + ", border cells " + std::to_string(BorderCells));
            TFrameFixture Fixture(BorderCells);
            Place<TPlainBox>(Fixture.Form, 10, 5, 100, 60)->SetColor(RGB(200, 40, 40));
            Fixture.Form->SetBorderWidth(Change.From);
            Fixture.Show();
            HWND Wnd = Fixture.Form->Handle();
            BringToFront(Wnd);
            Pump();
            Fixture.Form->SetBorderWidth(Change.To);
            Pump();
            // The window as the screen shows it right after the new BorderWidth.
            const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
            // Every print must match the screen.
            EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
            Fixture.Form->Provider->SkinData()->BGChanged = true;
            RedrawWindow(Wnd, nullptr, nullptr,
                         RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Pump();
            // A full repaint with a stale image must give the same pixels as those already shown.
            EXPECT_EQ(PixelsDiffer(Shown, ScreenPixels(Wnd, TPrintArea::Window)), "") << "against a full repaint";
        }
}

// The caption is written in the form's font: a new face, size or style while the form
// shows is on its caption at once, as a full repaint shows it.
TEST(SkinProviderFrame, ANewFontIsOnTheCaptionAtOnce)
{
    const std::pair<const char*, std::function<void(TFont*)>> Changes[] = {
        {"face", [](TFont* Font) { Font->SetName("Courier New"); }},
        {"style", [](TFont* Font) { Font->SetStyle(TFontStyles{fsItalic}); }}};
    for (const int BorderCells : {1, 3})
        for (const auto& [Name, Change] : Changes) {
            SCOPED_TRACE(std::string(Name) + ", border cells " + std::to_string(BorderCells));
            TFrameFixture Fixture(BorderCells);
            // A caption of wide letters, so a new face or style changes many of its pixels.
            Fixture.Form->SetCaption("WWWWWWWWWW");
            Fixture.Show();
            HWND Wnd = Fixture.Form->Handle();
            BringToFront(Wnd);
            Pump();
            const TPixels Before = ScreenPixels(Wnd, TPrintArea::Window);
            Change(Fixture.Form->Font());
            Pump();
            const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
            // The screen must differ from before the change, since the caption now uses the new
            // font.
            EXPECT_NE(PixelsDiffer(Before, Shown), "") << "the caption shows the new font";
            Fixture.Form->Provider->SkinData()->BGChanged = true;
            RedrawWindow(Wnd, nullptr, nullptr,
                         RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Pump();
            // A full repaint must show exactly what the screen already showed.
            EXPECT_EQ(PixelsDiffer(Shown, ScreenPixels(Wnd, TPrintArea::Window)), "") << "against a full repaint";
        }
}

// A minimised form's image is its caption and frame and one row more, or its whole window
// where the system makes that taller; its print shows what the screen shows.
TEST(SkinProviderFrame, AMinimisedFormIsItsCaptionOnTheScreenAndInItsPrint)
{
    TFrameFixture Fixture;
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    ShowWindow(Wnd, SW_MINIMIZE);
    Pump();
    // A paint of the whole frame while minimised builds the image from which the checks read.
    SendMessageA(Wnd, WM_NCPAINT, 1, 0);
    Pump();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    TBitmap* Image = Provider->SkinData()->CacheBmp.get();
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Width(), WindowWidthOf(Wnd));
    // With a frame of 4 and a title of 22 the image is 27 tall, unless the window itself is
    // taller.
    EXPECT_EQ(Image->Height(),
              std::max(Provider->FrameThicknessY() + Provider->TitleBarHeight() + 1, WindowHeightOf(Wnd)));
    EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
}

namespace {
// The pointer at a point of the screen, with the button change of Flags.
INPUT PointerInput(DWORD Flags, POINT Screen)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    // Absolute coordinates that are also a move, so the pointer goes to the point before any
    // button change.
    In.mi.dwFlags = Flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    // Absolute input is normalised to 0..65535 across the screen. On a screen 1920 wide, x = 100
    // gives 3413, which maps back to 99.99, one pixel short; the added 1 gives 3414, which maps
    // back to 100.
    In.mi.dx = MulDiv(Screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    In.mi.dy = MulDiv(Screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    return In;
}
// A drag that the system's own move and size loop runs: the press is given here, the moves
// and the release from a second thread once this one sits in the loop, which takes them in
// their order.
void SystemDrag(HWND Wnd, POINT FromClient, POINT ToClient)
{
    POINT From = FromClient;
    POINT To = ToClient;
    ClientToScreen(Wnd, &From);
    ClientToScreen(Wnd, &To);
    // The thread that runs the loop, so the helper thread can wait for that thread to be in move
    // or size mode.
    const DWORD Looping = GetCurrentThreadId();
    std::atomic<bool> Released{false};
    std::thread Hand([&] {
        GUITHREADINFO Info{};
        Info.cbSize = sizeof(Info);
        const DWORD Limit = GetTickCount() + 5000;
        // Waits up to 5 seconds for GUI_INMOVESIZE on the looping thread, yielding its time slice
        // between tries.
        while (!(GetGUIThreadInfo(Looping, &Info) && (Info.flags & GUI_INMOVESIZE)) && GetTickCount() < Limit)
            SwitchToThread();
        // Each step once the loop has moved or sized the window by the one before.
        for (int I = 1; I <= 4; ++I) {
            RECT Was{};
            GetWindowRect(Wnd, &Was);
            // Four equal steps from From to To: for x from 100 to 140 these are 110, 120, 130 and
            // 140.
            INPUT Step = PointerInput(0, {From.x + (To.x - From.x) * I / 4, From.y + (To.y - From.y) * I / 4});
            SendInput(1, &Step, sizeof(INPUT));
            const DWORD StepLimit = GetTickCount() + 2000;
            RECT Now = Was;
            // Waits up to 2 seconds for the window rectangle to change, so each step is taken only
            // after the loop acted on the one before.
            while (EqualRect(&Now, &Was) && GetTickCount() < StepLimit && GetWindowRect(Wnd, &Now))
                SwitchToThread();
        }
        INPUT Release = PointerInput(MOUSEEVENTF_LEFTUP, To);
        // The release at To ends the system's loop.
        SendInput(1, &Release, sizeof(INPUT));
        Released = true;
    });
    // A move to From and then the press, both in one SendInput call.
    INPUT Press[] = {PointerInput(0, From), PointerInput(MOUSEEVENTF_LEFTDOWN, From)};
    SendInput(2, Press, sizeof(INPUT));
    // Pumps for up to 10 seconds until the helper thread has sent the release.
    PumpUntil([&] { return Released.load(); }, 10000);
    // Joined before returning, since the thread captures this function's locals by reference.
    Hand.join();
    // Handles what the drag left queued.
    PumpWhatWaits();
}

// A skinned form that, unlike the fixture's, the system may move and size.
class TMovableForm : public TForm {
    TARN_CLASS(TMovableForm, TForm)
public:
    // The provider is created with the form as its owner.
    explicit TMovableForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}
    TkSkinProvider* Provider;
};
}  // namespace

// A skinned form made see-through (a layered window) is moved by its caption and sized by its
// border in the system's own loop with the real pointer, in either layout, also after its show
// animation and once it is no longer layered; every print shows what the screen shows, active
// and inactive.
TEST(SkinProviderFrame, ALayeredFormMovedAndSizedWithThePointerPrintsAsTheScreenShowsIt)
{
    const struct {
        const char* Name;
        bool Layered;
        bool Mirrored;
        bool Fades;
        bool LayeredAfter;
        // False unless a case sets it, so only the last two cases drag by the skin's outline.
        bool Outline = false;
    } Cases[] = {{"not layered", false, false, false, false},
                 {"layered", true, false, false, true},
                 {"layered, right to left", true, true, false, true},
                 {"layered, faded in", true, false, true, true},
                 {"layered, then not", true, false, false, false},
                 {"layered, by the skin's outline", true, false, false, true, true},
                 {"layered, right to left, by the skin's outline", true, true, false, true, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture F;
        // A show animation of 40 for the faded case, none otherwise.
        F.Manager->AnimEffects().FormShow = TskFormAnimation{Case.Fades, 40};
        auto* Form = MakeForm<TMovableForm>(320, 200);
        Form->SetCaption("Skinned");
        Form->SetBorderStyle(bsSizeable);
        // AlphaBlend makes the form a layered window before its handle is made.
        Form->SetAlphaBlend(Case.Layered);
        Form->HandleNeeded();
        if (Case.Mirrored)
            SetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE,
                              GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        Place<TPlainBox>(Form, 30, 40, 60, 30)->SetColor(RGB(200, 40, 40));
        if (Case.Outline)
            Form->Provider->SetResizeMode(rmBorder);
        Form->Show();
        const HWND Wnd = Form->Handle();
        // The skin's outline follows the pointer with the form's capture, no loop of the system's.
        const auto Drag = [&](POINT From, POINT To) {
            if (Case.Outline)
                DragAt(Wnd, From, To, [] {});
            else
                SystemDrag(Wnd, From, To);
        };
        ASSERT_TRUE(BringToFront(Wnd));
        // Changed after the show, so the "then not" case leaves the layered style.
        Form->SetAlphaBlend(Case.LayeredAfter);
        Pump();
        EXPECT_EQ((GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, Case.LayeredAfter);
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "") << "shown";
        // The pointer's moves to the right go left in a mirrored window's coordinates.
        const int Right = Case.Mirrored ? -1 : 1;
        RECT Before{};
        GetWindowRect(Wnd, &Before);
        const POINT OnCaption = FramePointToClient(Wnd, {(Before.right - Before.left) / 2, 10});
        Drag(OnCaption, {OnCaption.x + 40 * Right, OnCaption.y + 30});
        RECT Moved{};
        GetWindowRect(Wnd, &Moved);
        // The window moves 40 right and 30 down on the screen, even when mirrored.
        EXPECT_EQ(Moved.left, Before.left + 40);
        EXPECT_EQ(Moved.top, Before.top + 30);
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "") << "moved";
        const int Width = Moved.right - Moved.left;
        const int Height = Moved.bottom - Moved.top;
        // Two pixels inside the right edge, halfway down: on the sizing border.
        const POINT OnRightEdge = FramePointToClient(Wnd, {Width - 2, Height / 2});
        Drag(OnRightEdge, {OnRightEdge.x + 30 * Right, OnRightEdge.y});
        RECT Sized{};
        GetWindowRect(Wnd, &Sized);
        EXPECT_EQ(Sized.left, Moved.left);
        // Dragged 30 outward, the right edge makes the window 30 wider while its left edge stays.
        EXPECT_EQ(Sized.right - Sized.left, Width + 30);
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "") << "sized";
        SendMessageA(Wnd, WM_NCACTIVATE, FALSE, 0);
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "") << "inactive";
        Form->Free();
    }
}

// A skinned form with ScreenSnap dragged by its caption with the real pointer lands on the
// work area's edge when let go less than SnapBuffer pixels from it, and where the pointer
// left it otherwise; whether the system's move loop or the skin's outline moves it.
TEST(SkinProviderFrame, AFormDraggedByItsCaptionSnapsToTheWorkAreasEdges)
{
    RECT Work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &Work, 0);
    struct TCase {
        const char* Name;
        // Where the drag leaves the form's top-left corner, from its width and height.
        std::function<POINT(int W, int H)> Dropped;
        std::function<POINT(int W, int H)> Landed;
    };
    // Each case pairs where the drag leaves the form's top-left corner with where it must land. 9
    // from an edge snaps onto it: "9 from the right" drops at Work.right - W - 9 and lands at
    // Work.right - W. 10 from an edge stays where it was dropped.
    const TCase Cases[] = {
        {"9 from the left",
         [&](int, int) {
             return POINT{Work.left + 9, Work.top + 100};
         },
         [&](int, int) {
             return POINT{Work.left, Work.top + 100};
         }},
        {"10 from the left",
         [&](int, int) {
             return POINT{Work.left + 10, Work.top + 100};
         },
         [&](int, int) {
             return POINT{Work.left + 10, Work.top + 100};
         }},
        {"9 from the top",
         [&](int, int) {
             return POINT{Work.left + 100, Work.top + 9};
         },
         [&](int, int) {
             return POINT{Work.left + 100, Work.top};
         }},
        {"9 from the right",
         [&](int W, int) {
             return POINT{Work.right - W - 9, Work.top + 100};
         },
         [&](int W, int) {
             return POINT{Work.right - W, Work.top + 100};
         }},
        {"9 from the bottom",
         [&](int, int H) {
             return POINT{Work.left + 100, Work.bottom - H - 9};
         },
         [&](int, int H) {
             return POINT{Work.left + 100, Work.bottom - H};
         }},
    };
    for (const TkResizeMode Mode : {rmStandard, rmBorder})
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Mode == rmBorder ? ", outline" : ", system's move"));
            TFrameFixture Fixture;
            // A form of the toolkit's own that carries out the system's move command.
            auto* Form = MakeForm<TForm>(320, 200, 200, 150);
            // The provider is created on a plain TForm with the form as its owner, so the form
            // carries out the system's move command itself.
            auto* Provider = New<TkSkinProvider>(Form);
            Provider->SetScreenSnap(true);
            Provider->SetResizeMode(Mode);
            Form->SetCaption("Snapping");
            Form->Show();
            HWND Wnd = Form->Handle();
            ASSERT_TRUE(BringToFront(Wnd));
            Pump();
            ASSERT_TRUE(Provider->SkinData()->Skinned());
            const POINT Dropped = Case.Dropped(Form->Width(), Form->Height());
            // A point a third of the way across and 6 rows below the frame: on the caption.
            const POINT Grip = FramePointToClient(Wnd, {Form->Width() / 3, Provider->FrameThicknessY() + 6});
            // How far the form's top-left has to go to reach the drop point; the grip moves by the
            // same amount.
            const POINT Delta{Dropped.x - Form->Left(), Dropped.y - Form->Top()};
            if (Mode == rmBorder)
                DragAt(Wnd, Grip, {Grip.x + Delta.x, Grip.y + Delta.y}, [] {});
            else
                SystemDrag(Wnd, Grip, {Grip.x + Delta.x, Grip.y + Delta.y});
            RECT After{};
            GetWindowRect(Wnd, &After);
            const POINT Landed = Case.Landed(Form->Width(), Form->Height());
            EXPECT_EQ(After.left, Landed.x);
            EXPECT_EQ(After.top, Landed.y);
            // Moves the pointer off the form, so the next case does not start over its caption.
            RestAway();
            Form->Free();
        }
}

namespace {
// Runs a modal form's own loop, as the platform does, after Before had its turn with the
// shown form (the input it queues waits for the loop).
class TOwnModalLoop : public TScriptedDialogs {
public:
    std::function<void(TCustomForm*)> Before;
    // Gives Before its turn with the shown form, then runs the form's own modal loop, which
    // handles the input Before queued.
    int ShowModal(TObject* Form, const std::function<int()>& RunModalLoop) override
    {
        if (Before)
            Before(static_cast<TCustomForm*>(Form));
        return RunModalLoop();
    }
};

void QueueKey(WORD Vk)
{
    INPUT Keys[2]{};
    for (int I = 0; I < 2; ++I) {
        Keys[I].type = INPUT_KEYBOARD;
        Keys[I].ki.wVk = Vk;
        // The scan code is given with the virtual key, since some handlers read it.
        Keys[I].ki.wScan = static_cast<WORD>(MapVirtualKeyA(Vk, MAPVK_VK_TO_VSC));
        // The first event presses the key and the second releases it.
        Keys[I].ki.dwFlags = I == 1 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, Keys, sizeof(INPUT));
}
}  // namespace

// A skinned form shown modally answers the real keyboard and pointer in its own loop: Esc
// its cancel button, Enter its default one, a click on the drawn close button Cancel; it
// moves where its caption is dragged, and prints as the screen shows it.
TEST(SkinProviderFrame, AModalSkinnedFormAnswersRealKeysItsCloseButtonAndACaptionDrag)
{
    const struct {
        const char* Name;
        WORD Key;  // 0: a click on the drawn close button
        bool Dragged;
        int Answer;
    } Cases[] = {{"Esc", VK_ESCAPE, false, mrCancel},
                 {"Enter", VK_RETURN, false, mrOk},
                 {"close button", 0, false, mrCancel},
                 {"caption dragged, then Esc", VK_ESCAPE, true, mrCancel}};
    TOwnModalLoop Dialogs;
    SetDialogService(&Dialogs);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        auto* Form = MakeForm<TForm>(300, 160, 200, 150);
        auto* Provider = New<TkSkinProvider>(Form);
        Form->SetCaption("Modal");
        auto* Ok = Place<TButton>(Form, 20, 110, 80, 26);
        Ok->SetCaption("OK");
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        auto* Cancel = Place<TButton>(Form, 120, 110, 80, 26);
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        std::string Printed = "not shown";
        POINT MovedBy{-1, -1};
        // Runs inside ShowModal before the loop: it prints, optionally drags, then queues the key
        // or the click on the close button.
        Dialogs.Before = [&](TCustomForm* Shown) {
            HWND Wnd = Shown->Handle();
            BringToFront(Wnd);
            Pump();
            Printed = PrintDiffersFromScreen(Wnd, TPrintRoute::Print);
            if (Case.Dragged) {
                RECT Before{};
                GetWindowRect(Wnd, &Before);
                const POINT Grip = FramePointToClient(Wnd, {Shown->Width() / 3, Provider->FrameThicknessY() + 6});
                SystemDrag(Wnd, Grip, {Grip.x + 40, Grip.y + 30});
                RECT After{};
                GetWindowRect(Wnd, &After);
                MovedBy = {After.left - Before.left, After.top - Before.top};
            }
            if (Case.Key) {
                QueueKey(Case.Key);
                // A key is queued and the loop answers it, so no click is needed.
                return;
            }
            RECT W{};
            GetWindowRect(Wnd, &W);
            const TRect& B = Provider->CaptionButton(HTCLOSE)->Bounds;
            // The close button's centre on the screen, from the window's corner and the button's
            // Bounds.
            const POINT Close{W.left + (B.Left + B.Right) / 2, W.top + (B.Top + B.Bottom) / 2};
            INPUT Click[] = {PointerInput(0, Close), PointerInput(MOUSEEVENTF_LEFTDOWN, Close),
                             PointerInput(MOUSEEVENTF_LEFTUP, Close)};
            SendInput(3, Click, sizeof(INPUT));
        };
        // ShowModal's answer is the modal result that the key or the click brings about.
        EXPECT_EQ(Form->ShowModal(), Case.Answer);
        EXPECT_EQ(Printed, "");
        if (Case.Dragged) {
            EXPECT_EQ(MovedBy.x, 40);
            EXPECT_EQ(MovedBy.y, 30);
        }
        RestAway();
        Form->Free();
    }
    // The scripted dialog service is put back for the tests that follow.
    Dialogs.Before = nullptr;
    SetDialogService(&ScriptedDialogs());
}

// A press on the drawn frame that is no button, no title button and no border or caption the
// provider moves or sizes itself goes to the form's own handling.
TEST(SkinProviderFrame, APressOnAnyOtherPartOfTheDrawnFrameReachesTheForm)
{
    struct TCase {
        WPARAM HT;
        bool ReachesForm;
    };
    // Presses on nowhere, the client, the menu, the horizontal scroll bar and the border reach the
    // form; a press on close stays with the provider.
    const TCase Cases[] = {{HTNOWHERE, true}, {HTCLIENT, true}, {HTMENU, true},
                           {HTHSCROLL, true}, {HTBORDER, true}, {HTCLOSE, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.HT);
        TFrameFixture Fixture;
        Fixture.Show();
        ASSERT_TRUE(Fixture.Form->Provider->DrawNonClientArea());
        HWND Wnd = Fixture.Form->Handle();
        int Reached = 0;
        Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
            Reached += Message.Msg == WM_NCLBUTTONDOWN ? 1 : 0;
        };
        // The system's own handling of a press would start its modal loops.
        Fixture.Form->Dropped = {WM_NCLBUTTONDOWN};
        SendMessageA(Wnd, WM_NCLBUTTONDOWN, Case.HT, Fixture.ScreenAt(8, 8));
        Fixture.Form->OnOwnMessage = nullptr;
        EXPECT_EQ(Reached, Case.ReachesForm ? 1 : 0);
        // A press may leave the form holding the capture, which would disturb the next case.
        if (GetCapture() == Wnd)
            ReleaseCapture();
    }
}

// A frame paint of a minimised form builds its image anew; a hidden form paints nothing.
TEST(SkinProviderFrame, ANonClientPaintOfAMinimisedFormBuildsItsImageAnew)
{
    TFrameFixture Fixture;
    Fixture.Show();
    HWND Wnd = Fixture.Form->Handle();
    TkCommonData* Data = Fixture.Form->Provider->SkinData();
    ShowWindow(Wnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Wnd));
    // The image emptied, and BGChanged cleared, so only the paint itself can make a new image.
    Data->CacheBmp->SetSize(0, 0);
    Data->BGChanged = false;
    EXPECT_EQ(SendMessageA(Wnd, WM_NCPAINT, 1, 0), 0);
    // BGChanged stays false while the paint rebuilds the image, which comes back wider than 0.
    EXPECT_FALSE(Data->BGChanged);
    EXPECT_GT(Data->CacheBmp->Width(), 0);
    ShowWindow(Wnd, SW_RESTORE);
    Fixture.Form->Hide();
    // Hidden, a frame paint answers 0 and builds nothing, so the image stays marked stale.
    Data->BGChanged = true;
    EXPECT_EQ(SendMessageA(Wnd, WM_NCPAINT, 1, 0), 0);
    EXPECT_TRUE(Data->BGChanged);
}
