/*
 * Checks the background helpers against two test providers of IXcBackground. TBackgroundBox is a
 * windowed control with a settable image, a see-through flag and a refresh counter.
 * TFormBackground is a non-visual form component that always has an image. The fixture nests Child
 * in Inner in Outer. The tests cover offset mapping, image and palette lookup through parents,
 * refresh notification of children and the form-level provider. Every box is owned by Outer, so
 * freeing Outer frees the tree.
 */
#include "Components/xc/XcBackground.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

namespace {

// A windowed container or child that offers a background with a fixed offset.
class TBackgroundBox : public TWinControl, public TXcUncountedInterfaces, public IXcBackground {
public:
    explicit TBackgroundBox(TComponent* AOwner) : TWinControl(AOwner) {}
    int32_t QueryInterface(const TGUID& IID, void** Obj) override
    {
        // Exposes only IXcBackground, so the helpers can reach the background through the control
        // itself.
        return QueryInterfaces<IXcBackground>(this, IID, Obj);
    }

    TBitmap* GetBackgroundImage() override { return Image; }
    bool HasBackgroundImage() override { return Image != nullptr; }
    bool DrawBackgroundPart(TCanvas*, const TRect&, uint16_t, TPoint) override { return false; }
    bool IsSeeThrough() override { return SeeThrough; }
    // Uses the same walk the tests check, so a nested box's offset is the sum of its parents'
    // offsets.
    void MapToBackground(TPoint P, TPoint& Q) override { MapControlToBackground(this, P, Q); }
    HPALETTE GetBackgroundPalette() override { return nullptr; }
    // Counted so that the notification test can see which children were told.
    void RefreshBackground() override { ++Refreshes; }
    TControl* GetChildAt(int Index) override { return Controls(Index); }
    int GetChildCount() override { return ControlCount(); }

    // Null makes HasBackgroundImage false, which the image test uses to hide Inner's image.
    TBitmap* Image = nullptr;
    // True by default, so a child shows its parent's image until a test makes it opaque.
    bool SeeThrough = true;
    int Refreshes = 0;
};

// A non-visual component of a form that offers the form's background.
class TFormBackground : public TComponent, public TXcUncountedInterfaces, public IXcBackground {
public:
    explicit TFormBackground(TComponent* AOwner) : TComponent(AOwner) {}
    int32_t QueryInterface(const TGUID& IID, void** Obj) override
    {
        return QueryInterfaces<IXcBackground>(this, IID, Obj);
    }

    TBitmap* GetBackgroundImage() override { return &Image; }
    bool HasBackgroundImage() override { return true; }
    bool DrawBackgroundPart(TCanvas*, const TRect&, uint16_t, TPoint) override { return false; }
    bool IsSeeThrough() override { return false; }
    // The form's background starts at the form's origin, so a point maps to itself here.
    void MapToBackground(TPoint P, TPoint& Q) override { Q = P; }
    HPALETTE GetBackgroundPalette() override { return nullptr; }
    void RefreshBackground() override {}
    TControl* GetChildAt(int) override { return nullptr; }
    int GetChildCount() override { return 0; }

    TBitmap Image;
};

class XcBackgroundTest : public ::testing::Test {
protected:
    // Outer is 200 x 200 at (0, 0), Inner is at (10, 20) in Outer, and Child is at (3, 4) in
    // Inner. Outer and Inner share one image.
    XcBackgroundTest()
    {
        Outer->SetBounds(0, 0, 200, 200);
        Inner->SetParent(Outer.get());
        Inner->SetBounds(10, 20, 100, 100);
        Child->SetParent(Inner);
        Child->SetBounds(3, 4, 20, 20);
        Outer->Image = &Image;
        Inner->Image = &Image;
    }

    // Declared before Outer, so it is destroyed after the boxes that point at it.
    TBitmap Image;
    std::unique_ptr<TBackgroundBox, TObjectDeleter> Outer{New<TBackgroundBox>(nullptr)};
    TBackgroundBox* Inner = New<TBackgroundBox>(Outer.get());
    TBackgroundBox* Child = New<TBackgroundBox>(Outer.get());
};

TEST_F(XcBackgroundTest, NestedContainersAddUpTheirOffsets)
{
    TPoint Q;
    // (1, 1) in Child becomes (1 + 3 + 10, 1 + 4 + 20) = (14, 25). The top box Outer adds nothing.
    MapControlToBackground(Child, TPoint{1, 1}, Q);
    EXPECT_EQ(Q, (TPoint{14, 25}));
    MapControlToBackground(Outer.get(), TPoint{1, 1}, Q);
    EXPECT_EQ(Q, (TPoint{1, 1}));
}

TEST_F(XcBackgroundTest, AChildSeesTheParentImageOnlyWhenSeeThrough)
{
    EXPECT_TRUE(HasParentBackgroundImage(Child));
    EXPECT_EQ(GetParentBackgroundImage(Child), &Image);
    Child->SeeThrough = false;
    EXPECT_FALSE(HasParentBackgroundImage(Child));
    Child->SeeThrough = true;
    Inner->Image = nullptr;
    // With Inner's image gone the answer is false, even though Outer still has one: the nearest
    // parent decides.
    EXPECT_FALSE(HasParentBackgroundImage(Child));
    EXPECT_EQ(GetParentBackgroundPalette(Child), nullptr);

    // A control without IXcBackground counts as not see-through, yet the image lookup still finds
    // Outer's image.
    auto* Plain = New<TWinControl>(Outer.get());
    Plain->SetParent(Outer.get());
    EXPECT_FALSE(HasParentBackgroundImage(Plain));
    EXPECT_EQ(GetParentBackgroundImage(Plain), &Image);
    EXPECT_FALSE(HasParentBackgroundImage(nullptr));
}

TEST_F(XcBackgroundTest, AChildTakesThePaletteOfTheParentImageItShows)
{
    // An 8-bit bitmap carries a palette, which a see-through child takes. A 24-bit format yields
    // none.
    Image.SetPixelFormat(pf8bit);
    Image.SetSize(4, 4);
    ASSERT_NE(Image.Palette(), nullptr);
    EXPECT_EQ(GetParentBackgroundPalette(Child), Image.Palette());
    Child->SeeThrough = false;
    EXPECT_EQ(GetParentBackgroundPalette(Child), nullptr);
    Child->SeeThrough = true;
    Image.SetPixelFormat(pf24bit);
    EXPECT_EQ(GetParentBackgroundPalette(Child), nullptr);
}

TEST_F(XcBackgroundTest, ChildrenHearTheBackgroundMovedExceptTheSender)
{
    auto* Second = New<TBackgroundBox>(Outer.get());
    Second->SetParent(Inner);
    auto* Plain = New<TWinControl>(Outer.get());
    Plain->SetParent(Inner);
    // Each IXcBackground child of Inner refreshes once. Plain has no interface and is passed over.
    NotifyBackgroundChildren(Inner);
    EXPECT_EQ(Child->Refreshes, 1);
    EXPECT_EQ(Second->Refreshes, 1);
    // Named as sender, Child is skipped, and the parent Inner itself is never refreshed.
    NotifyBackgroundChildren(Child, Inner);
    EXPECT_EQ(Child->Refreshes, 1);
    EXPECT_EQ(Second->Refreshes, 2);
    EXPECT_EQ(Inner->Refreshes, 0);
}

TEST(XcBackground, OnAFormTheFormsBackgroundComponentAnswers)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
    auto* Box = New<TBackgroundBox>(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(7, 9, 50, 50);
    Box->SeeThrough = false;
    TPoint Q;
    MapControlToBackground(Box, TPoint{1, 2}, Q);
    // Without a provider on the form, an opaque box maps to itself and finds no image.
    EXPECT_EQ(Q, (TPoint{1, 2}));
    EXPECT_FALSE(HasParentBackgroundImage(Box));
    EXPECT_EQ(GetParentBackgroundImage(Box), nullptr);

    auto* Provider = New<TFormBackground>(Form.get());
    EXPECT_EQ(FindFormBackgroundProvider(Form.get()).Get(), static_cast<IXcBackground*>(Provider));
    EXPECT_TRUE(HasParentBackgroundImage(Box));
    EXPECT_EQ(GetParentBackgroundImage(Box), &Provider->Image);
    MapControlToBackground(Box, TPoint{1, 2}, Q);
    // Once the provider exists the box maps into form coordinates, (1 + 7, 2 + 9) = (8, 11), and
    // sees the provider's image even though it is opaque.
    EXPECT_EQ(Q, (TPoint{8, 11}));
}

}  // namespace
