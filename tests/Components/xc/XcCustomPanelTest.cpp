/*
 * Checks the bevelled panel. The tests cover how bevel settings move aligned children inward and
 * set the frame size, how the Windows mode becomes a client edge or a plain border, how flat mode,
 * design mode and transparency change what the panel paints, and where the size grip sits. The
 * fixture puts a 100x60 panel on a form with one child aligned to its client, so the child's
 * bounds show the space the bevel leaves. TTestPanel paints straight into a bitmap for pixel
 * checks.
 */
#include "Components/xc/XcCustomPanel.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcBevel.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcImageParent.h"

namespace {

class TTestPanel : public TXcCustomBevelPanel {
public:
    using TXcCustomBevelPanel::Paint;
    using TXcCustomBevelPanel::ShowDesignFrame;
    using TXcCustomBevelPanel::TXcCustomBevelPanel;
    // Adds the designing state, so the panel behaves as it does at design time.
    void Design() { IncludeState(csDesigning); }

    // Paints the panel's client area into a 24-bit bitmap of its size.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintToBitmap()
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(ClientWidth(), ClientHeight());
        // The panel's canvas is pointed at the bitmap's device context for the one Paint call, so
        // its output lands in the returned bitmap.
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Canvas()), Bitmap->Canvas()->Handle());
        Paint();
        return Bitmap;
    }
};

class XcCustomPanelTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 300, 300);
        Panel = New<TTestPanel>(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetBounds(10, 10, 100, 60);
        // The child is owned by the form but parented to the panel. With alClient, its bounds
        // equal the area the panel leaves for children.
        Child = New<TWinControl>(Form.get());
        Child->SetParent(Panel);
        Child->SetAlign(alClient);
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TTestPanel* Panel = nullptr;
    TWinControl* Child = nullptr;
};

TEST_F(XcCustomPanelTest, AlignedChildrenStayInsideTheBevel)
{
    struct TCase {
        const char* Name;
        TXcBevelMode Mode;
        TXcBevelStyle Outer;
        int WidthOuter;
        TXcBevelStyle Inner;
        int BorderWidth;
        int Inset;
    };
    // Expected inset per side. A raised width of 2 gives 2. A raised 2 with a 3-pixel band gives
    // 6, so the lowered inner bevel adds 1. The Windows mode gives 0 because the window border
    // frames the client.
    const TCase Cases[] = {
        {"no frame", bmCustom, TXcBevelStyle::bvNone, 1, TXcBevelStyle::bvNone, 0, 0},
        {"raised 2", bmCustom, TXcBevelStyle::bvRaised, 2, TXcBevelStyle::bvNone, 0, 2},
        {"raised 2, lowered 1, band 3", bmCustom, TXcBevelStyle::bvRaised, 2, TXcBevelStyle::bvLowered, 3, 6},
        {"windows border", bmWindows, TXcBevelStyle::bvNone, 1, TXcBevelStyle::bvNone, 0, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TXcBevel* Bevel = Panel->Bevel();
        // Locking batches the five changes so that UnlockUpdate(true) applies them together.
        Bevel->LockUpdate();
        Bevel->SetMode(Case.Mode);
        Bevel->SetStyleOuter(Case.Outer);
        Bevel->SetWidthOuter(Case.WidthOuter);
        Bevel->SetStyleInner(Case.Inner);
        Bevel->SetBorderWidth(Case.BorderWidth);
        Bevel->UnlockUpdate(true);
        const TRect Client = Panel->ClientRect();
        EXPECT_EQ(Child->BoundsRect(),
                  (TRect{Case.Inset, Case.Inset, Client.Right - Case.Inset, Client.Bottom - Case.Inset}));
        // The frame size counts both sides, so it is twice the inset.
        EXPECT_EQ(Panel->GetBevelFrameSize(), 2 * Case.Inset);
        EXPECT_EQ(Panel->GetBevelClientRect(), Child->BoundsRect());
    }
}

TEST_F(XcCustomPanelTest, TheWindowsModeBorderIsAClientEdgeOrWithoutCtl3DAPlainBorder)
{
    Panel->Bevel()->SetMode(bmWindows);
    Panel->HandleNeeded();
    // In Windows mode with Ctl3D, the window gets a client edge and no WS_BORDER, and the bevel
    // adds no inset. The 4-pixel gap between Width and ClientWidth is the edge on both sides.
    EXPECT_TRUE(GetWindowLongA(Panel->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetWindowLongA(Panel->Handle(), GWL_STYLE) & WS_BORDER);
    EXPECT_EQ(Panel->Bevel()->InsetLeftTop(), 0);
    EXPECT_EQ(Child->BoundsRect(), Panel->ClientRect());
    EXPECT_EQ(Panel->Width() - Panel->ClientWidth(), 4);

    // Without Ctl3D the window switches to WS_BORDER, which leaves a 2-pixel gap.
    Panel->SetCtl3D(false);
    EXPECT_FALSE(GetWindowLongA(Panel->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLongA(Panel->Handle(), GWL_STYLE) & WS_BORDER);
    EXPECT_EQ(Panel->Width() - Panel->ClientWidth(), 2);
}

TEST_F(XcCustomPanelTest, AnAssignedBevelLeavesTheWindowBorderTheOnlyFrame)
{
    TXcBevel Source;
    Source.SetMode(bmWindows);
    Source.SetBorderInnerWidth(3);
    ASSERT_FALSE(Source.OwnerDrawsFrame());
    ASSERT_GT(Source.InsetLeftTop(), 0);
    Panel->HandleNeeded();
    // The source alone would inset by its inner border. Assigned to the panel, its bevel draws its
    // own frame with no inset, the client edge stays, and the inner width 3 is still copied.
    Panel->SetBevel(&Source);
    EXPECT_TRUE(Panel->Bevel()->OwnerDrawsFrame());
    EXPECT_EQ(Panel->Bevel()->InsetLeftTop(), 0);
    EXPECT_EQ(Child->BoundsRect(), Panel->ClientRect());
    EXPECT_TRUE(GetWindowLongA(Panel->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(Panel->Bevel()->BorderInnerWidth(), 3);
}

TEST_F(XcCustomPanelTest, AFlatPanelShowsItsFrameOnlyWhenNotFlat)
{
    Panel->SetColor(clWhite);
    TXcBevel* Bevel = Panel->Bevel();
    Bevel->SetStyleOuter(TXcBevelStyle::bvRaised);
    Bevel->SetLightColor(clRed);
    Bevel->SetShadowColor(clBlue);
    struct TCase {
        bool Flat;
        TColor TopLeft;
        TColor BottomRight;
    };
    // Not flat: the raised bevel's light colour is at the top-left and its shadow at (99,59), the
    // last pixel of the 100x60 client. Flat: both corners show the white panel colour. The centre
    // is white in both cases.
    const TCase Cases[] = {{false, clRed, clBlue}, {true, clWhite, clWhite}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Flat);
        Panel->SetFlat(Case.Flat);
        auto Bitmap = Panel->PaintToBitmap();
        EXPECT_EQ(Bitmap->Canvas()->Pixels(0, 0), Case.TopLeft);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(99, 59), Case.BottomRight);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(50, 30), clWhite);
    }
}

TEST_F(XcCustomPanelTest, TheFlatLookOfAPanelWithoutAWindowWaitsForItsPainting)
{
    Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
    // A stack panel with no owner or parent; it cannot get a window.
    TTestPanel Alone(nullptr);
    Alone.Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
    for (TTestPanel* Unmade : {Panel, &Alone}) {
        SCOPED_TRACE(Unmade == Panel ? "on the form" : "without a parent");
        // Flat changes and mouse enter or leave must neither throw nor create a window, both on
        // the form and with no parent.
        EXPECT_NO_THROW(Unmade->SetFlat(true));
        EXPECT_NO_THROW(Unmade->Perform(CM_MOUSEENTER, 0, 0));
        EXPECT_NO_THROW(Unmade->Perform(CM_MOUSELEAVE, 0, 0));
        EXPECT_NO_THROW(Unmade->SetFlat(false));
        EXPECT_FALSE(Unmade->HandleAllocated());
    }
}

TEST_F(XcCustomPanelTest, AFramelessPanelShowsTheDashedOutlineAtDesignTimeOnly)
{
    Panel->SetColor(clWhite);
    // A frameless panel asks for the design outline, but at run time the corner is still the white
    // panel colour. Once designing, the dashed outline puts black at (0,0).
    EXPECT_TRUE(Panel->ShowDesignFrame());
    EXPECT_EQ(Panel->PaintToBitmap()->Canvas()->Pixels(0, 0), clWhite);
    Panel->Design();
    EXPECT_EQ(Panel->PaintToBitmap()->Canvas()->Pixels(0, 0), clBlack);
    Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvLowered);
    // Any outer bevel, or the Windows mode, counts as a frame, so no design outline is shown.
    EXPECT_FALSE(Panel->ShowDesignFrame());
    Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvNone);
    Panel->Bevel()->SetMode(bmWindows);
    EXPECT_FALSE(Panel->ShowDesignFrame());
}

TEST_F(XcCustomPanelTest, TheSizeGripIsTheBottomRightSquareInsideTheBevel)
{
    Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
    TRect Grip;
    Panel->GetSizeGripRect(Grip);
    const TRect Inner = Panel->GetBevelClientRect();
    // The grip is one scroll bar's width by one scroll bar's height, at the bottom-right of the
    // area inside the bevel.
    EXPECT_EQ(Grip, (TRect{Inner.Right - GetSystemMetrics(SM_CXHSCROLL), Inner.Bottom - GetSystemMetrics(SM_CYVSCROLL),
                           Inner.Right, Inner.Bottom}));
}

TEST_F(XcCustomPanelTest, APanelIsAContainerOfTheLibrary)
{
    // Default container traits: the panel accepts child controls, paints opaquely and uses
    // clBtnFace.
    EXPECT_TRUE(Is<TXcCustomPanel>(Panel));
    EXPECT_TRUE(Panel->ControlStyle().Contains(csAcceptsControls));
    EXPECT_TRUE(Panel->ControlStyle().Contains(csOpaque));
    EXPECT_EQ(Panel->Color(), clBtnFace);
}

TEST_F(XcCustomPanelTest, ATransparentPanelCopiesTheImageUnderItsClientArea)
{
    auto* Parent = New<TImageParent>(Form.get());
    Parent->SetParent(Form.get());
    Parent->SetBounds(0, 0, 200, 200);
    Parent->Image.SetPixelFormat(pf24bit);
    Parent->Image.SetSize(200, 200);
    // The panel moves into an image parent at (10,20). Its Windows-mode client edge puts the
    // client origin 2 more pixels inward.
    Panel->SetParent(Parent);
    Panel->SetBounds(10, 20, 100, 60);
    Panel->Bevel()->SetMode(bmWindows);
    Panel->HandleNeeded();
    EXPECT_FALSE(Panel->HasBackgroundImage());
    Panel->SetTransparent(true);
    EXPECT_TRUE(Panel->HasBackgroundImage());

    TPoint Q;
    // Client (1,1) maps to (10+2+1, 20+2+1) = (13,23) in the parent's image.
    Panel->MapToBackground(TPoint{1, 1}, Q);
    EXPECT_EQ(Q, (TPoint{13, 23}));
    Parent->Image.Canvas()->SetPixels(14, 25, clRed);
    TBitmap Target;
    Target.SetPixelFormat(pf24bit);
    Target.SetSize(4, 4);
    // Drawing from client point (2,3) reads the image at (10+2+2, 20+2+3) = (14,25), the red
    // pixel, into target pixel (0,0).
    EXPECT_TRUE(Panel->DrawBackgroundPart(Target.Canvas(), TRect{0, 0, 4, 4}, 0, TPoint{2, 3}));
    EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clRed);
}

}  // namespace
