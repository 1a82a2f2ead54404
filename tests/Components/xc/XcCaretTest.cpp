// The edit caret: its shape per style, when it is made, and the system blink time it
// always gives back.
#include "Components/xc/XcCaret.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "platform/ui/Forms.h"

namespace {

// Records the caret calls; the blink time it answers is what was last set.
class TRecordingCaretService : public TXcCaretService {
public:
    // One caret creation as the service received it: a null bitmap asks for a solid block of the
    // given size.
    struct TMade {
        HBITMAP Bitmap;
        int Width;
        int Height;
    };
    std::vector<std::string> Calls;
    std::vector<TMade> Made;
    // Plays the part of the system blink time read when a caret is built.
    unsigned BlinkTime = 530;

    void CreateCaret(HWND, HBITMAP Bitmap, int Width, int Height) override
    {
        Calls.push_back("create");
        Made.push_back({Bitmap, Width, Height});
    }
    void ShowCaret(HWND) override { Calls.push_back("show"); }
    void HideCaret(HWND) override { Calls.push_back("hide"); }
    void DestroyCaret() override { Calls.push_back("destroy"); }
    // The stored value is what GetCaretBlinkTime answers next, so a restore can be checked through
    // BlinkTime.
    void SetCaretBlinkTime(unsigned Milliseconds) override
    {
        BlinkTime = Milliseconds;
        Calls.push_back("blink " + std::to_string(Milliseconds));
    }
    unsigned GetCaretBlinkTime() override { return BlinkTime; }
};

// Lets a test put the owning form into design state through IncludeState.
class TDesignedForm : public TForm {
    TARN_CLASS(TDesignedForm, TForm)
public:
    using TForm::TForm;
    void StartDesigning() { IncludeState(csDesigning); }
};

using TCalls = std::vector<std::string>;

class XcCaret : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service is installed before the caret is built, as the caret reads the blink time
        // when it is constructed.
        SetXcCaretService(&Service);
        Form.reset(New<TDesignedForm>(nullptr));
        Form->HandleNeeded();
        Caret = std::make_unique<TXcCaret>(Form.get());
    }
    // The caret goes before its form, and the service is removed last because freeing a caret may
    // still call it.
    void TearDown() override
    {
        Caret.reset();
        Form.reset();
        SetXcCaretService(nullptr);
    }

    TRecordingCaretService Service;
    std::unique_ptr<TDesignedForm, TObjectDeleter> Form;
    std::unique_ptr<TXcCaret> Caret;
};

TEST_F(XcCaret, StartsWithTheSystemBlinkTimeAndItsDefaults)
{
    EXPECT_EQ(Caret->SystemBlinkRate(), 530);
    EXPECT_EQ(Caret->BlinkRate(), 530);
    // A new caret is 2 x 10 in the default style, keeps the picture at its own size, and is not
    // shown.
    EXPECT_EQ(Caret->Width(), 2);
    EXPECT_EQ(Caret->Height(), 10);
    EXPECT_EQ(Caret->Style(), csDefault);
    EXPECT_EQ(Caret->CaretBmpMode(), cbBmpSize);
    EXPECT_TRUE(Caret->Bitmap()->Empty());
    EXPECT_FALSE(Caret->Shown());
}

TEST_F(XcCaret, TheShapeFollowsTheStyle)
{
    const struct {
        TXcCaretStyles Style;
        int Width;
        int Height;
    } Cases[] = {
        {csDefault, 1, 14}, {csBlock, 5, 12}, {csUnder, 5, 1}, {csOver, 5, 1}, {csUnderBlock, 5, 12},
    };
    // A line height different from Height shows which styles follow it.
    Caret->SetLineHeight(14);
    Caret->SetWidth(5);
    Caret->SetHeight(12);
    Caret->SetBlinkRate(200);
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        Service.Calls.clear();
        Service.Made.clear();
        Caret->SetStyle(C.Style);
        Caret->CreateShape();
        // Each shape is made as a solid block and then given the caret's own rate of 200.
        EXPECT_EQ(Service.Calls, (TCalls{"create", "blink 200"}));
        ASSERT_EQ(Service.Made.size(), 1u);
        EXPECT_EQ(Service.Made[0].Bitmap, nullptr);
        EXPECT_EQ(Service.Made[0].Width, C.Width);
        EXPECT_EQ(Service.Made[0].Height, C.Height);
    }
}

// A 2 x 2 picture, red at the top left and white elsewhere.
void PaintCornerPicture(TBitmap* Bitmap)
{
    Bitmap->SetSize(2, 2);
    Bitmap->Canvas()->Brush()->SetColor(clWhite);
    Bitmap->Canvas()->FillRect(Rect(0, 0, 2, 2));
    // Only (0, 0) is red, so where red lands in the 4 x 4 result tells tiling from stretching.
    Bitmap->Canvas()->SetPixels(0, 0, clRed);
}

COLORREF CaretPixelOf(HBITMAP Bitmap, int X, int Y)
{
    HDC DC = CreateCompatibleDC(nullptr);
    // The previous object is selected back before the DC is deleted, so the bitmap is left free to
    // use.
    HGDIOBJ Old = SelectObject(DC, Bitmap);
    COLORREF Color = GetPixel(DC, X, Y);
    SelectObject(DC, Old);
    DeleteDC(DC);
    return Color;
}

// At its own size the picture's handle is handed over as it is; tiling and stretching build a
// separate 4 x 4 bitmap.
TEST_F(XcCaret, ABitmapCaretUsesThePictureAtItsSizeOrTiledOrStretched)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    PaintCornerPicture(Picture.get());
    Caret->SetBitmap(Picture.get());
    Caret->SetStyle(csBitmap);
    Caret->SetWidth(4);
    Caret->SetHeight(4);

    Caret->CreateShape();
    ASSERT_EQ(Service.Made.size(), 1u);
    EXPECT_EQ(Service.Made[0].Bitmap, Caret->Bitmap()->Handle());

    const struct {
        TXcCaretBitmap Mode;
        POINT Red;
        POINT White;
    } Cases[] = {{cbTile, {2, 2}, {1, 1}}, {cbStretch, {1, 1}, {2, 2}}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Mode));
        Service.Calls.clear();
        Service.Made.clear();
        Caret->SetCaretBmpMode(C.Mode);
        Caret->CreateShape();
        // Remaking the shape first gives back the blink time and destroys the old caret; the rate
        // is 530 because no other rate was set.
        EXPECT_EQ(Service.Calls, (TCalls{"blink 530", "destroy", "create", "blink 530"}));
        ASSERT_EQ(Service.Made.size(), 1u);
        HBITMAP Made = Service.Made[0].Bitmap;
        ASSERT_NE(Made, nullptr);
        EXPECT_NE(Made, Caret->Bitmap()->Handle());
        BITMAP Info{};
        GetObjectA(Made, sizeof(Info), &Info);
        EXPECT_EQ(Info.bmWidth, 4);
        EXPECT_EQ(Info.bmHeight, 4);
        EXPECT_EQ(CaretPixelOf(Made, C.Red.x, C.Red.y), RGB(255, 0, 0));
        EXPECT_EQ(CaretPixelOf(Made, C.White.x, C.White.y), RGB(255, 255, 255));
        // The caret's own picture stays 2 x 2 and unpainted; only the handed-over copy is resized.
        EXPECT_EQ(Caret->Bitmap()->Width(), 2);
        EXPECT_EQ(Caret->Bitmap()->Height(), 2);
        EXPECT_EQ(Caret->Bitmap()->Canvas()->Pixels(0, 0), clRed);
        EXPECT_EQ(Caret->Bitmap()->Canvas()->Pixels(1, 1), clWhite);
    }
}

TEST_F(XcCaret, ShowMakesTheShapeOnceAndHideGivesTheSystemBlinkTimeBack)
{
    Caret->SetBlinkRate(200);
    Caret->Show();
    EXPECT_TRUE(Caret->Shown());
    Caret->Hide();
    EXPECT_FALSE(Caret->Shown());
    Caret->Show();
    // The first Show creates the shape and sets the rate, then sets it again before showing; Hide
    // hides and restores 530; the second Show sets 200 again without creating anything.
    EXPECT_EQ(Service.Calls, (TCalls{"create", "blink 200", "blink 200", "show", "hide", "blink 530", "blink 200",
                                     "show"}));
}

// DestroyShape puts back the 530 read at construction before it destroys the caret.
TEST_F(XcCaret, LosingTheFocusGivesBackTheBlinkTimeReadAtCreation)
{
    Caret->SetBlinkRate(200);
    Caret->SetLineHeight(13);
    Caret->CreateShape();
    Caret->Show();
    EXPECT_EQ(Service.BlinkTime, 200u);
    Caret->DestroyShape();
    EXPECT_EQ(Service.BlinkTime, 530u);
    EXPECT_EQ(Service.Calls.back(), "destroy");
    EXPECT_FALSE(Caret->Shown());
}

// Setters change only the stored values while the caret is shown; the next CreateShape uses them,
// as the second shape's 7 x 9 shows.
TEST_F(XcCaret, NoPropertyChangeTouchesAShownCaret)
{
    Caret->Show();
    Service.Calls.clear();
    Caret->SetWidth(7);
    Caret->SetHeight(9);
    Caret->SetStyle(csBlock);
    Caret->SetBlinkRate(100);
    Caret->SetLineHeight(20);
    EXPECT_TRUE(Service.Calls.empty());
    Caret->CreateShape();
    ASSERT_EQ(Service.Made.size(), 2u);
    EXPECT_EQ(Service.Made[1].Width, 7);
    EXPECT_EQ(Service.Made[1].Height, 9);
}

// An owner in design state gets no caret: Show reaches no service call.
TEST_F(XcCaret, ADesignedOwnerShowsNoCaret)
{
    Form->StartDesigning();
    Caret->Show();
    EXPECT_FALSE(Caret->Shown());
    EXPECT_TRUE(Service.Calls.empty());
}

// Assign takes blink rate, width, height and style; bitmap mode, image and list indexes and line
// height stay at their defaults.
TEST_F(XcCaret, AssignCopiesBlinkRateSizeAndStyleOnly)
{
    TXcCaret Source(Form.get());
    Source.SetBlinkRate(150);
    Source.SetWidth(6);
    Source.SetHeight(8);
    Source.SetStyle(csUnder);
    Source.SetCaretBmpMode(cbTile);
    Source.SetImageIndex(3);
    Source.SetListIndex(4);
    Source.SetLineHeight(17);
    Caret->Assign(&Source);
    EXPECT_EQ(Caret->BlinkRate(), 150);
    EXPECT_EQ(Caret->Width(), 6);
    EXPECT_EQ(Caret->Height(), 8);
    EXPECT_EQ(Caret->Style(), csUnder);
    EXPECT_EQ(Caret->CaretBmpMode(), cbBmpSize);
    EXPECT_EQ(Caret->ImageIndex(), 0);
    EXPECT_EQ(Caret->ListIndex(), 0);
    EXPECT_EQ(Caret->LineHeight(), 0);

    // Assigning from an object that is not a caret, or from the caret itself, leaves the copied
    // values as they were.
    std::unique_ptr<TBitmap, TObjectDeleter> Other(New<TBitmap>());
    Caret->Assign(Other.get());
    Caret->Assign(Caret.get());
    EXPECT_EQ(Caret->BlinkRate(), 150);
}

TEST_F(XcCaret, ASystemWhoseCaretDoesNotBlinkKeepsItsCaretStill)
{
    // INFINITE is the system's "no blinking": it is kept whole, not cut to 16 bits.
    Service.BlinkTime = INFINITE;
    // Built again so the constructor reads INFINITE as the system blink time.
    Caret = std::make_unique<TXcCaret>(Form.get());
    Caret->SetLineHeight(13);
    Caret->CreateShape();
    Caret->Show();
    EXPECT_EQ(Service.BlinkTime, INFINITE);
    Caret->DestroyShape();
    EXPECT_EQ(Service.BlinkTime, INFINITE);
    // Shown again without a new shape, then freed: the system time still ends as INFINITE.
    Caret->Show();
    Caret.reset();
    EXPECT_EQ(Service.BlinkTime, INFINITE);
}

TEST_F(XcCaret, FreeingTheCaretDestroysItAndRestoresTheBlinkTime)
{
    Caret->SetBlinkRate(200);
    Caret->Show();
    Service.Calls.clear();
    Caret.reset();
    // Freeing a shown caret restores 530, destroys it, and restores 530 once more.
    EXPECT_EQ(Service.Calls, (TCalls{"blink 530", "destroy", "blink 530"}));
}

// The thread has one caret, the focused edit's: a caret object whose shape is not the
// live one (never made, destroyed when its edit lost the focus, or replaced by another
// edit's) leaves it and its blink time alone when it goes.
TEST_F(XcCaret, FreeingACaretWithoutALiveShapeLeavesTheThreadsCaret)
{
    const struct {
        const char* Name;
        bool Made;
        bool Destroyed;
    } Cases[] = {{"never made", false, false},
                 {"destroyed when the focus left", true, true},
                 {"replaced", true, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Other = std::make_unique<TXcCaret>(Form.get());
        Other->SetBlinkRate(100);
        if (C.Made) {
            Other->CreateShape();
            Other->Show();
        }
        if (C.Destroyed)
            Other->DestroyShape();
        // This caret is made after Other in every round, so it holds the live shape when Other is
        // freed.
        Caret->SetBlinkRate(200);
        Caret->CreateShape();
        Caret->Show();
        Service.Calls.clear();
        Other.reset();
        // Freeing Other makes no call at all and leaves the live caret's rate of 200 in place.
        EXPECT_TRUE(Service.Calls.empty());
        EXPECT_EQ(Service.BlinkTime, 200u);
        // Clears the live caret so the next round starts with none.
        Caret->DestroyShape();
    }
}

// A caret made while another edit's caret blinks at its own rate takes the system's blink
// time, not that edit's, as the one to restore and as its own rate.
TEST_F(XcCaret, ACaretMadeWhileAnotherBlinksTakesTheSystemsBlinkTime)
{
    Caret->SetBlinkRate(200);
    Caret->CreateShape();
    Caret->Show();
    // Built while the first caret blinks at 200, when the service itself would answer 200.
    TXcCaret Later(Form.get());
    EXPECT_EQ(Later.SystemBlinkRate(), 530);
    EXPECT_EQ(Later.BlinkRate(), 530);
    Caret->DestroyShape();
    Later.CreateShape();
    Later.Show();
    Later.DestroyShape();
    // After both carets are destroyed the system time is back at 530, not 200.
    EXPECT_EQ(Service.BlinkTime, 530u);
}

// The platform's own caret calls: the system-wide blink time comes back when the caret
// goes, and the test leaves it as it found it.
TEST(XcCaretOnThePlatform, TheSystemBlinkTimeComesBackAfterTheFocus)
{
    const unsigned Before = GetCaretBlinkTime();
    // Its destructor puts the real system time back when the test body ends, even after a failed
    // assertion.
    struct TRestore {
        unsigned Value;
        ~TRestore() { SetCaretBlinkTime(Value); }
    } Restore{Before};
    std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
    Form->HandleNeeded();
    {
        TXcCaret Caret(Form.get());
        // A rate that differs from the current system time, so the change can be seen: 250 if the
        // system uses 200, else 200.
        Caret.SetBlinkRate(static_cast<uint16_t>(Before == 200 ? 250 : 200));
        Caret.SetLineHeight(14);
        Caret.CreateShape();
        Caret.Show();
        EXPECT_EQ(GetCaretBlinkTime(), Caret.BlinkRate());
        Caret.DestroyShape();
        EXPECT_EQ(GetCaretBlinkTime(), Before);
    }
    EXPECT_EQ(GetCaretBlinkTime(), Before);
}

}  // namespace
