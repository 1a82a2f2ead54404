// The scroll box and its bevel.
#include "Components/xc/XcCustomScrollBox.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcCustomControl.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcImageParent.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/StubThemes.h"
#include "tests/support/WindowRecreation.h"

namespace {
TEST(XcScrollBoxBevel, WindowsFrameDrawnByTheBox)
{
    std::unique_ptr<TXcScrollBoxBevel, TObjectDeleter> Bevel(New<TXcScrollBoxBevel>());
    // The scroll box's bevel starts in Windows mode and draws its own frame. An inner border width
    // therefore adds no inset, and PaintBevel leaves the whole 10x10 rect as inner.
    EXPECT_EQ(Bevel->Mode(), bmWindows);
    EXPECT_TRUE(Bevel->OwnerDrawsFrame());
    Bevel->SetBorderInnerWidth(3);
    EXPECT_EQ(Bevel->InsetLeftTop(), 0);
    std::unique_ptr<TBitmap, TObjectDeleter> B(New<TBitmap>());
    B->SetSize(10, 10);
    TRect Inner;
    Bevel->PaintBevel(B->Canvas(), Rect(0, 0, 10, 10), Inner, false);
    EXPECT_EQ(Inner, Rect(0, 0, 10, 10));
    // Once the bevel no longer draws its own frame, leaving and re-entering Windows mode applies
    // the border, and the inset with the 3-pixel inner border becomes 5.
    Bevel->SetOwnerDrawsFrame(false);
    Bevel->SetMode(bmCustom);
    Bevel->SetMode(bmWindows);
    EXPECT_EQ(Bevel->InsetLeftTop(), 5);
}

// A child that counts the scroll notices of its parent.
class TScrollListener : public TWinControl {
public:
    using TWinControl::TWinControl;
    void Dispatch(TMessage& Message) override
    {
        // Counts the notice before the normal handling, so the message still reaches the base
        // control.
        if (Message.Msg == CM_XcPARENTSCROLLED)
            ++Notices;
        TWinControl::Dispatch(Message);
    }
    int Notices = 0;
};

// A theme library that is there, or not, as the test says.
class TThemedLibrary : public TStubThemes {
public:
    // All three answers follow Themed, so the one flag switches the box between the classic and
    // the themed look.
    bool Available() override { return Themed; }
    bool IsThemeActive() override { return Themed; }
    bool IsAppThemed() override { return Themed; }
    // Any class name opens to the same non-null handle, so themed code paths see an open theme.
    HTHEME OpenThemeData(HWND, const std::string&) override { return reinterpret_cast<HTHEME>(1); }
    // Paints the whole rectangle red; the clip makes it a frame.
    bool DrawThemeBackground(HTHEME, HDC DC, int, int, const TRect& R, const TRect*) override
    {
        // Counts each call, so a test can check the border was drawn exactly once per print.
        ++Frames;
        HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(DC, reinterpret_cast<const RECT*>(&R), Red);
        DeleteObject(Red);
        return true;
    }

    // Stays false until XcThemedScrollBoxTest sets it, before SetUp builds the form.
    bool Themed = false;
    int Frames = 0;
};

class XcScrollBoxTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        MakeForm();
    }
    // The form, its backdrop and the box on it.
    void MakeForm()
    {
        Form.reset(New<TForm>(nullptr));
        // The box's parent is the backdrop, whose 400x400 image is the background a transparent
        // box maps into.
        Backdrop = New<TImageParent>(Form.get());
        Backdrop->SetParent(Form.get());
        Backdrop->SetBounds(0, 0, 400, 400);
        Backdrop->Image.SetPixelFormat(pf24bit);
        Backdrop->Image.SetSize(400, 400);
        Box = New<TXcScrollBox>(Form.get());
        Box->SetParent(Backdrop);
        // The box sits at (20,30) in the backdrop; the mapping tests add this origin to their
        // expected points.
        Box->SetBounds(20, 30, 185, 100);
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }
    // Both sides of the frame together: 4 for a client edge, and 2 for WS_BORDER or a themed
    // border, as the tests below expect.
    int Frame() { return Box->Width() - Box->ClientWidth(); }
    // The box with a sunken edge or a line border (Ctl3D or not), left to right or on a form laid
    // out right to left, a child off its corner: empty when the box's print, and the system's
    // print of it, show the frame and the client where the screen shows them.
    std::string PrintsDifferFromTheScreenOfEachFrame()
    {
        struct TCase {
            const char* Name;
            bool Ctl3D;
            bool Mirrored;
        };
        const TCase Cases[] = {
            {"sunken edge", true, false},
            {"sunken edge, mirrored", true, true},
            {"line border", false, false},
            {"line border, mirrored", false, true},
        };
        std::string Differences;
        for (const TCase& C : Cases) {
            // Each case gets its own visible form, so the screen has real pixels to compare
            // against.
            std::unique_ptr<TForm, TObjectDeleter> Shown(New<TForm>(nullptr));
            Shown->SetBounds(40, 40, 300, 200);
            auto* Framed = New<TXcScrollBox>(Shown.get());
            Framed->SetParent(Shown.get());
            Framed->SetBounds(20, 30, 185, 100);
            Framed->SetCtl3D(C.Ctl3D);
            Framed->SetColor(clWhite);
            auto* Child = New<TWinControl>(Shown.get());
            Child->SetParent(Framed);
            // The yellow child sits near the client's corner, so a print shifted by the frame, or
            // mirrored the wrong way, differs from the screen.
            Child->SetBounds(4, 3, 30, 20);
            Child->SetColor(clYellow);
            Shown->Show();
            // The form is brought to the front and focused, so the screen shows the box where it
            // is compared.
            BringToFront(Shown->Handle());
            if (C.Mirrored)
                LayOutWindowRightToLeft(Framed->Handle());
            SetFocus(Shown->Handle());
            // Compares both print routes with the screen; an empty result means they match.
            const std::string Found =
                PrintsDifferFromScreen(Framed->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow});
            if (!Found.empty())
                Differences += std::string(C.Name) + ": " + Found + "\n";
        }
        return Differences;
    }

    // The classic look unless the test's theme library answers.
    TThemedLibrary Themes;
    // TThemesInPlace installs the test's theme library. Being declared before Form, it is
    // destroyed after the form.
    const TThemesInPlace InPlace{&Themes};
    std::unique_ptr<TForm, TObjectDeleter> Form;
    TImageParent* Backdrop = nullptr;
    TXcScrollBox* Box = nullptr;
};

// Holds when a type offers SetBorderStyle. It shows that the scroll box hides the border-style
// setter that the plain TScrollBox has.
template <class T>
concept CanSetBorderStyle = requires(T& Box)
{
    Box.SetBorderStyle(bsSingle);
};

TEST_F(XcScrollBoxTest, ANewBoxShowsItsFrameAsAClientEdge)
{
    // A box without an owner starts at 185x41 with no border style, its own Ctl3D on, and no
    // csOpaque.
    TXcScrollBox Fresh(nullptr);
    EXPECT_EQ(Fresh.Width(), 185);
    EXPECT_EQ(Fresh.Height(), 41);
    EXPECT_EQ(Fresh.BorderStyle(), bsNone);
    static_assert(CanSetBorderStyle<TScrollBox>);
    static_assert(!CanSetBorderStyle<TXcScrollBox>);
    EXPECT_TRUE(Fresh.Ctl3D());
    EXPECT_FALSE(Fresh.ParentCtl3D());
    EXPECT_FALSE(Fresh.ControlStyle().Contains(csOpaque));
    Box->HandleNeeded();
    // The frame comes from a client edge, not the bevel: no inset and a 4-pixel total. Without
    // Ctl3D it is a WS_BORDER of 2.
    EXPECT_TRUE(GetWindowLongA(Box->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(Box->Bevel()->InsetLeftTop(), 0);
    EXPECT_EQ(Frame(), 4);
    Box->SetCtl3D(false);
    EXPECT_TRUE(GetWindowLongA(Box->Handle(), GWL_STYLE) & WS_BORDER);
    EXPECT_EQ(Frame(), 2);
}

TEST_F(XcScrollBoxTest, ABevelOfItsOwnTakesTheNonClientArea)
{
    struct TCase {
        const char* Name;
        TXcBevelMode Mode;
        int WidthOuter;
        int BorderWidth;
        int Frame;
    };
    // Expected frame: twice the outer width plus twice the band, so 2*2 = 4 and 2*(2+3) = 10. The
    // Windows mode gives the client edge's 4.
    const TCase Cases[] = {
        {"raised 2", bmCustom, 2, 0, 4},
        {"raised 2, band 3", bmCustom, 2, 3, 10},
        {"windows", bmWindows, 1, 0, 4},
    };
    Box->HandleNeeded();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        HWND Before = Box->Handle();
        TXcBevel* Bevel = Box->Bevel();
        Bevel->LockUpdate();
        Bevel->SetStyleOuter(TXcBevelStyle::bvRaised);
        Bevel->SetWidthOuter(Case.WidthOuter);
        Bevel->SetBorderWidth(Case.BorderWidth);
        Bevel->SetMode(Case.Mode);
        Bevel->UnlockUpdate(true);
        // Each bevel change made the box take a new window.
        EXPECT_NE(Box->Handle(), Before);
        EXPECT_EQ(Frame(), Case.Frame);
        // The frame is the same vertically as horizontally.
        EXPECT_EQ(Box->Height() - Box->ClientHeight(), Case.Frame);
    }
}

TEST_F(XcScrollBoxTest, APrintedBoxShowsItsBevel)
{
    Box->Bevel()->SetMode(bmCustom);
    Box->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
    Box->Bevel()->SetWidthOuter(2);
    Box->SetColor(clTeal);
    Box->HandleNeeded();
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(Box->Width(), Box->Height());
    // Fuchsia first, so any pixel the print misses stands out.
    Bitmap.Canvas()->Brush()->SetColor(clFuchsia);
    Bitmap.Canvas()->FillRect(TRect{0, 0, Box->Width(), Box->Height()});
    // With non-client, client and erase flags, the raised bevel puts highlight at the top-left
    // corner and shadow at the bottom-right, with teal in the middle.
    Box->Perform(WM_PRINT, reinterpret_cast<WPARAM>(Bitmap.Canvas()->Handle()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Bitmap.Canvas()->Pixels(Box->Width() - 1, Box->Height() - 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Bitmap.Canvas()->Pixels(Box->Width() / 2, Box->Height() / 2), clTeal);
}

TEST_F(XcScrollBoxTest, EachPrintShowsTheFrameAndTheClientWhereTheScreenDoes)
{
    EXPECT_EQ(PrintsDifferFromTheScreenOfEachFrame(), "");
}

TEST_F(XcScrollBoxTest, AnAssignedBevelLeavesTheWindowBorderTheOnlyFrame)
{
    TXcScrollBoxBevel Source;
    Source.SetOwnerDrawsFrame(false);
    Source.SetBorderInnerWidth(3);
    // Changed applies the inner border, so the source's inset is positive before it is assigned.
    Source.Changed();
    ASSERT_GT(Source.InsetLeftTop(), 0);
    Box->HandleNeeded();
    Box->SetBevel(&Source);
    EXPECT_TRUE(Box->Bevel()->OwnerDrawsFrame());
    EXPECT_EQ(Box->Bevel()->InsetLeftTop(), 0);
    EXPECT_EQ(Frame(), 4);
}

TEST_F(XcScrollBoxTest, ATransparentBoxMapsItsChildrenPastItsBorder)
{
    TPoint Q;
    Box->MapToBackground(TPoint{1, 1}, Q);
    // A box that is not transparent maps client points unchanged.
    EXPECT_EQ(Q, (TPoint{1, 1}));
    Box->SetTransparent(true);
    EXPECT_TRUE(Box->ShowsParentBackground());
    Box->MapToBackground(TPoint{1, 1}, Q);
    // Transparent with a client edge: (1,1) plus the box origin (20,30) plus 2 gives (23,33).
    EXPECT_EQ(Q, (TPoint{23, 33}));
    Box->SetCtl3D(false);
    Box->MapToBackground(TPoint{1, 1}, Q);
    // A WS_BORDER is 1 pixel, so the result is (22,32).
    EXPECT_EQ(Q, (TPoint{22, 32}));
    Box->Bevel()->SetMode(bmCustom);
    Box->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
    Box->Bevel()->SetWidthOuter(3);
    Box->MapToBackground(TPoint{1, 1}, Q);
    // A raised bevel of width 3 gives 20+3+1 = 24 and 30+3+1 = 34.
    EXPECT_EQ(Q, (TPoint{24, 34}));

    Backdrop->Image.Canvas()->SetPixels(24, 34, clRed);
    TBitmap Target;
    Target.SetPixelFormat(pf24bit);
    Target.SetSize(4, 4);
    // Client (1,1) reads the backdrop at (24,34), the red pixel, into target pixel (0,0).
    EXPECT_TRUE(Box->DrawBackgroundPart(Target.Canvas(), TRect{0, 0, 4, 4}, 0, TPoint{1, 1}));
    EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clRed);
}

TEST_F(XcScrollBoxTest, ATransparentBoxMapsItsChildrenPastAScrollBarOnTheLeft)
{
    auto* Tall = New<TWinControl>(Form.get());
    Tall->SetParent(Box);
    Tall->SetBounds(0, 0, 50, 400);
    Box->SetTransparent(true);
    // The tall child makes the vertical bar appear, and the right-to-left mode puts it on the
    // left.
    Box->SetBiDiMode(bdRightToLeft);
    Box->HandleNeeded();
    ASSERT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
    RECT Window;
    GetWindowRect(Box->Handle(), &Window);
    POINT Origin{0, 0};
    ClientToScreen(Box->Handle(), &Origin);
    // The client starts past the bar, so its offset from the window's left is more than a 2-pixel
    // edge.
    ASSERT_GT(Origin.x - Window.left, 2);
    TPoint Q;
    Box->MapToBackground(TPoint{1, 1}, Q);
    // The expected point adds the box origin, the client's measured offset from the window and the
    // point's own 1.
    EXPECT_EQ(Q, (TPoint{20 + 1 + int(Origin.x - Window.left), 30 + 1 + int(Origin.y - Window.top)}));
}

// The background under the client starts past the frame on the side where the client starts:
// the screen's left in a box laid out left to right, its right in a mirrored one.
TEST_F(XcScrollBoxTest, ATransparentBoxMapsItsChildrenPastTheFrameOnTheClientsStartSideInEitherLayout)
{
    struct TCase {
        const char* Name;
        bool Mirrored;
        bool BarOnTheLeft;
    };
    const TCase Cases[] = {
        {"left to right", false, false},
        {"mirrored", true, false},
        {"left to right, bar on the left", false, true},
        {"mirrored, bar on the left", true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TForm, TObjectDeleter> Shown(New<TForm>(nullptr));
        auto* Image = New<TImageParent>(Shown.get());
        Image->SetParent(Shown.get());
        Image->SetBounds(0, 0, 400, 400);
        Image->Image.SetPixelFormat(pf24bit);
        Image->Image.SetSize(400, 400);
        // Laid out before the box's window is made, which then inherits the layout.
        Image->HandleNeeded();
        if (C.Mirrored)
            LayOutWindowRightToLeft(Image->Handle());
        auto* Mapped = New<TXcScrollBox>(Shown.get());
        Mapped->SetParent(Image);
        Mapped->SetBounds(20, 30, 185, 100);
        Mapped->SetTransparent(true);
        if (C.BarOnTheLeft) {
            auto* Tall = New<TWinControl>(Shown.get());
            Tall->SetParent(Mapped);
            Tall->SetBounds(0, 0, 50, 400);
            Mapped->SetBiDiMode(bdRightToLeft);
        }
        Mapped->HandleNeeded();
        ASSERT_EQ(Mapped->VertScrollBar()->IsScrollBarVisible(), C.BarOnTheLeft);
        RECT Window;
        GetWindowRect(Mapped->Handle(), &Window);
        const TRect Client = Mapped->ClientToScreenRect(Mapped->ClientRect());
        // In a mirrored window the frame is measured from the right, as window right minus client
        // right; otherwise it is client left minus window left. This offset plus the box origin
        // and 1 gives the expected x.
        const int StartSide = C.Mirrored ? int(Window.right) - Client.Right : Client.Left - int(Window.left);
        // At least the 2-pixel edge lies on the start side in every case.
        ASSERT_GE(StartSide, 2);
        TPoint Q;
        Mapped->MapToBackground(TPoint{1, 1}, Q);
        EXPECT_EQ(Q, (TPoint{20 + 1 + StartSide, 30 + 1 + Client.Top - int(Window.top)}));
    }
}

// OnPaint is the caller's code: one that frees a transparent box, or its form, while the box
// paints its background or prints leaves both, and the box's canvas, untouched afterwards.
TEST_F(XcScrollBoxTest, ABoxFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        bool Printed;
        bool FreesTheForm;
    };
    const TCase Cases[] = {
        {"a paint frees the box", false, false},
        {"a paint frees the form", false, true},
        {"a print frees the box", true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A previous case may have freed the form, the box or both, so whatever is missing is made
        // again.
        if (!Form)
            MakeForm();
        if (!Box) {
            Box = New<TXcScrollBox>(Form.get());
            Box->SetParent(Backdrop);
            Box->SetBounds(20, 30, 185, 100);
        }
        // The test needs the transparent background path active, and the assertion confirms it.
        Box->SetTransparent(true);
        ASSERT_TRUE(Box->ShowsParentBackground());
        Form->Show();
        PumpWhatWaits();
        // The window handle is kept because the handler may free the box before it is used.
        const HWND Wnd = Box->Handle();
        // The form is released into Shown, so the handler can free it without the unique_ptr
        // freeing it again.
        TForm* Shown = Form.release();
        int Handled = 0;
        {
            TFreedMemoryWatch Watch;
            // The handler frees the form or the box through FreeAndNil, so the pointer it frees
            // becomes null.
            Box->OnPaint = [&Handled, &Shown, this, FreesTheForm = C.FreesTheForm](TObject*) {
                ++Handled;
                if (FreesTheForm)
                    FreeAndNil(Shown);
                else
                    FreeAndNil(Box);
            };
            if (C.Printed)
                PrintedPixels(Wnd, TPrintRoute::Print);
            else
                RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            PumpWhatWaits();
        }
        // The handler ran exactly once, so the freed box did not paint again.
        EXPECT_EQ(Handled, 1);
        // Whichever object the handler freed must now be null.
        EXPECT_EQ(C.FreesTheForm ? static_cast<void*>(Shown) : Box, nullptr);
        // Ownership returns to Form. If the form was freed the box went with it, so Box is cleared
        // for the next case.
        Form.reset(Shown);
        if (!Form)
            Box = nullptr;
    }
}

// A new size runs the caller's OnResize, which may free the box: its frame is then not redrawn.
TEST_F(XcScrollBoxTest, ABoxFreedByItsOnResizeIsNotUsedAfterwards)
{
    for (const bool FullRepaint : {false, true}) {
        SCOPED_TRACE(FullRepaint ? "full repaint" : "frame only");
        // The previous pass freed the box, so a new form and box are made.
        if (!Box)
            MakeForm();
        Box->SetFullRepaint(FullRepaint);
        Box->HandleNeeded();
        // The handler frees the box from inside OnResize, in both the frame-only and the
        // full-repaint modes.
        Box->OnResize = FreeingHandler(Box);
        {
            TFreedMemoryWatch Watch(fmKeepContents);
            Box->SetBounds(20, 30, 205, 120);
        }
        EXPECT_EQ(Box, nullptr);
    }
}

TEST_F(XcScrollBoxTest, WithoutInstantUpdateATransparentBoxRepaintsWhenTheDragEnds)
{
    auto* Child = New<TScrollListener>(Form.get());
    Child->SetParent(Box);
    Child->SetBounds(0, 0, 50, 400);
    Box->SetTransparent(true);
    Box->SetInstantUpdate(false);
    Box->HandleNeeded();
    int Scrolls = 0;
    Box->OnScroll = [&](TObject*) { ++Scrolls; };
    // With InstantUpdate off, tracking the thumb neither notifies the child nor fires OnScroll.
    Box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
    EXPECT_EQ(Child->Notices, 0);
    EXPECT_EQ(Scrolls, 0);
    // Reaching the thumb position still sends no notice.
    Box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    EXPECT_EQ(Child->Notices, 0);
    // Only the end of the scroll sends the one notice.
    Box->Perform(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(Child->Notices, 1);

    Box->SetInstantUpdate(true);
    // With InstantUpdate on, a line scroll notifies the child at once and fires OnScroll.
    Box->Perform(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(Child->Notices, 2);
    EXPECT_EQ(Scrolls, 1);
}

TEST_F(XcScrollBoxTest, HiddenChildrenLoseTheirHandlesWithoutRemakingTheBox)
{
    auto* Near = New<TWinControl>(Form.get());
    Near->SetParent(Box);
    Near->SetBounds(0, 0, 40, 20);
    auto* Far = New<TWinControl>(Form.get());
    Far->SetParent(Box);
    Far->SetBounds(0, 300, 40, 20);
    Near->HandleNeeded();
    Far->HandleNeeded();
    HWND BoxWindow = Box->Handle();

    // SaveResources releases the handle of Far, which lies below the 100-pixel-high client at y
    // 300, and keeps Near's.
    Box->SetSaveResources(true);
    EXPECT_TRUE(Near->HandleAllocated());
    EXPECT_FALSE(Far->HandleAllocated());

    // Where a scroll down by 280 pixels puts them.
    Near->SetBounds(0, -280, 40, 20);
    Far->SetBounds(0, 20, 40, 20);
    // After the move, Far is inside and Near is above, so the handles swap. The box keeps its
    // window and its scroll position stays 0.
    Box->ReleaseHiddenHandles();
    EXPECT_TRUE(Far->HandleAllocated());
    EXPECT_FALSE(Near->HandleAllocated());
    EXPECT_EQ(Box->Handle(), BoxWindow);
    EXPECT_EQ(Box->VertScrollBar()->Position(), 0);
}

// A box scrolled while it has no window shows the same place when the window comes as one
// scrolled with its window, and a window made again keeps the place.
TEST_F(XcScrollBoxTest, ScrollingWithoutAWindowShowsWhatScrollingWithOneDoes)
{
    struct TCase {
        const char* Name;
        std::function<void(TXcScrollBox*)> Change;
    };
    const TCase Cases[] = {
        {"down", [](TXcScrollBox* B) { B->VertScrollBar()->SetPosition(120); }},
        {"right", [](TXcScrollBox* B) { B->HorzScrollBar()->SetPosition(90); }},
        {"transparent",
         [](TXcScrollBox* B) {
             B->VertScrollBar()->SetPosition(60);
             B->SetTransparent(true);
         }},
    };
    Form->Show();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The child at (300,300) lies past the 150x100 box, so both bars have room to scroll.
        const auto Make = [this]() -> TWinControl* {
            auto* B = New<TXcScrollBox>(Form.get());
            B->SetParent(Backdrop);
            B->SetBounds(220, 30, 150, 100);
            auto* Far = New<TWinControl>(Form.get());
            Far->SetParent(B);
            Far->SetBounds(300, 300, 40, 20);
            return B;
        };
        // Puts the control's positions, the window's scroll bars and the child's place into one
        // string, so one comparison covers all three.
        const auto Read = [](TWinControl* Control) {
            auto* B = static_cast<TXcScrollBox*>(Control);
            TControl* Far = B->Controls(0);
            return std::to_string(B->HorzScrollBar()->Position()) + ", " +
                   std::to_string(B->VertScrollBar()->Position()) + " bars " +
                   std::to_string(GetScrollPos(B->Handle(), SB_HORZ)) + ", " +
                   std::to_string(GetScrollPos(B->Handle(), SB_VERT)) + " child at " + std::to_string(Far->Left()) +
                   ", " + std::to_string(Far->Top());
        };
        // The box's state after the change made without a window must read the same as after the
        // change made with one.
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            Make, [&](TWinControl* B) { C.Change(static_cast<TXcScrollBox*>(B)); }, Read);
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
        // The reading starts with "0, 0" only if neither position moved.
        EXPECT_NE(Run.WithWindow.substr(0, 4), "0, 0") << "the box was scrolled";
    }
}

class XcThemedScrollBoxTest : public XcScrollBoxTest {
protected:
    // Themes are switched on before the base SetUp makes the form, so the box is themed from the
    // start.
    void SetUp() override
    {
        Themes.Themed = true;
        XcScrollBoxTest::SetUp();
    }
};

TEST_F(XcThemedScrollBoxTest, APrintedThemedBorderIsTheRingOfTheBoxWhereverItIsPrinted)
{
    Box->SetBounds(20, 30, 40, 30);
    Box->HandleNeeded();
    ASSERT_TRUE(Box->IsThemed());
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(60, 50);
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect{0, 0, 60, 50});
    HDC DC = Bitmap.Canvas()->Handle();
    // As its parent prints it: moved to its place, with the parent's clip left in place.
    SetWindowOrgEx(DC, -10, -10, nullptr);
    IntersectClipRect(DC, 0, 0, 40, 30);
    const int Before = Themes.Frames;
    Box->Perform(WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_NONCLIENT);
    // The clip and origin are reset so that reading pixels uses plain bitmap coordinates.
    SelectClipRgn(DC, nullptr);
    SetWindowOrgEx(DC, 0, 0, nullptr);
    // The print drew the themed border exactly once.
    EXPECT_EQ(Themes.Frames, Before + 1);
    // The ring is the one-pixel edge of the 40x30 box at (10,10), so x 10 and 49 and y 10 and 39
    // are red.
    for (TPoint P : {TPoint{10, 20}, TPoint{49, 20}, TPoint{30, 10}, TPoint{30, 39}})
        EXPECT_EQ(Bitmap.Canvas()->Pixels(P.X, P.Y), clRed) << P.X << "," << P.Y;
    // One pixel inside the ring, the centre, and one pixel outside each side stay white.
    for (TPoint P : {TPoint{11, 20}, TPoint{9, 20}, TPoint{50, 20}, TPoint{30, 40}, TPoint{30, 20}})
        EXPECT_EQ(Bitmap.Canvas()->Pixels(P.X, P.Y), clWhite) << P.X << "," << P.Y;
}

// The theme's ring drawn over the frame the system paints, on the screen and in each print.
TEST_F(XcThemedScrollBoxTest, EachPrintShowsTheRingAndTheClientWhereTheScreenDoes)
{
    EXPECT_EQ(PrintsDifferFromTheScreenOfEachFrame(), "");
}

TEST_F(XcThemedScrollBoxTest, AThemedBorderIsOnePixelWide)
{
    Box->HandleNeeded();
    EXPECT_TRUE(Box->IsThemed());
    EXPECT_NE(Box->ThemeHandle(), nullptr);
    // A themed border is one pixel a side, 2 in total. Without CtlXP the box falls back to the
    // client edge's 4.
    EXPECT_EQ(Frame(), 2);
    Box->SetCtlXP(false);
    EXPECT_FALSE(Box->IsThemed());
    EXPECT_EQ(Box->ThemeHandle(), nullptr);
    EXPECT_EQ(Frame(), 4);
    std::string ClassName;
    int Part = 0, State = 0;
    // A disabled box takes its theme part from the EDIT class, with the state the test expects.
    Box->SetEnabled(false);
    Box->GetThemePartState(ClassName, Part, State);
    EXPECT_EQ(ClassName, "EDIT");
    EXPECT_EQ(State, 4);
}
}
