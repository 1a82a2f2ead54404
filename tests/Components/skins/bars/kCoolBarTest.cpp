#include "Components/skins/bars/kCoolBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
// A cool bar without edges (its client is its window) with two bands holding skinned
// boxes; the second band shows an image of a 16-pixel list and a text. A mirrored form is
// laid out right to left before the bar is made in it.
struct TCoolBarOnForm {
    explicit TCoolBarOnForm(bool Mirrored = false)
    {
        Form = MakeForm(300, 120);
        if (Mirrored)
            SetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE,
                              GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        Images = New<TImageList>(Form);
        Images->SetSize(16, 16);
        Bar = Place<TkCoolBar>(Form, 0, 0, 300, 40);
        Bar->SetEdgeBorders({});
        Bar->SetImages(Images);
        First = Place<TSkinBox>(Form, 0, 0, 100, 24);
        Second = Place<TSkinBox>(Form, 0, 0, 100, 24);
        Bar->AddBand()->SetControl(First);
        TCoolBand* Band = Bar->AddBand();
        Band->SetBreak(false);
        Band->SetImageIndex(0);
        Band->SetText("Display");
        Band->SetControl(Second);
        Form->Show();
        Pump();
    }
    ~TCoolBarOnForm()
    {
        if (Form)
            Form->Free();
    }
    TForm* Form;
    TImageList* Images;
    TkCoolBar* Bar;
    TSkinBox* First;
    TSkinBox* Second;
};

// A band on a row of its own holding a system push button (no skin paints it), away from the
// bar's corner: the button clips its drawing to its client rectangle taken as device
// coordinates, so only a picture of its own shows it whole.
void AddBandHoldingAPushButton(TkCoolBar* Bar)
{
    auto* Button = Place<TButton>(Bar->Parent(), 0, 0, 90, 24);
    Button->SetCaption("Go");
    TCoolBand* Band = Bar->AddBand();
    Band->SetText("Band");
    Band->SetControl(Button);
    Bar->SetBounds(0, 0, 300, 80);
}

intptr_t Command(TkCoolBar* Bar, uint16_t Command, intptr_t LParam)
{
    return Bar->Perform(SM_SKINCMD, SkinCommandWParam(Command, 0), LParam);
}

// A skinned panel that runs OnSecondRefresh as the second refresh of the skin reaches it (the
// bar tells its children first, then each band's control), before it handles it.
class TRefreshCountingPanel : public TkPanel {
    TARN_CLASS(TRefreshCountingPanel, TkPanel)
public:
    using TkPanel::TkPanel;
    std::function<void()> OnSecondRefresh;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && TSMSkinCmd{Message}.Command() == SMC_REFRESH && ++FRefreshes == 2 &&
            OnSecondRefresh)
            OnSecondRefresh();
        inherited::WndProc(Message);
    }

private:
    int FRefreshes = 0;
};
}

TEST(kCoolBar, HeaderWidthsAddTextImageAndGrip)
{
    struct TCase {
        const char* Name;
        bool ShowText;
        int TextExtent;      // 0: the band has no text
        int ImageIndex;
        int ImageExtent;     // 0: no image list
        int GripWidth;
        int Width;
    };
    const TCase Cases[] = {
        {"image of a 16-pixel list", false, 0, 0, 16, 9, 29},
        {"text 40 wide and image", true, 40, 0, 16, 9, 71},
        {"image index without images", false, 0, 3, 0, 9, 13},
        {"text not shown", false, 40, -1, 16, 9, 9},
        {"text only", true, 40, -1, 16, 12, 56},
        {"nothing, no grip", true, 0, -1, 0, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TkBandHeaderInput In;
        In.ShowText = C.ShowText;
        In.Text = C.TextExtent > 0 ? "Display" : "";
        In.TextExtent = C.TextExtent;
        In.ImageIndex = C.ImageIndex;
        In.HasImages = C.ImageExtent > 0;
        In.ImageExtent = C.ImageExtent;
        In.GripWidth = C.GripWidth;
        EXPECT_EQ(CoolBandHeaderWidth(In), C.Width);
    }
}

TEST(kCoolBar, GripWidthFollowsFixingAndTheCommonControlsVersion)
{
    struct TCase {
        bool BandFixedSize;
        bool FixedOrder;
        int ID;
        uint32_t Version;
        int Width;
    };
    const TCase Cases[] = {
        {true, false, 3, 0x00060000, 0},  {false, true, 0, 0x00060000, 0},
        {false, true, int(0x80000000u), 0x00060000, 0},
        {false, true, 1, 0x00060000, 9},  {false, false, 0, 0x00040047, 9},
        {false, false, 0, 0x00040046, 12},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.BandFixedSize << C.FixedOrder << " " << C.ID << " " << C.Version);
        EXPECT_EQ(CoolBandGripWidth(C.BandFixedSize, C.FixedOrder, C.ID, C.Version), C.Width);
    }
}

TEST(kCoolBar, BandHeadersLieBesideTheirControls)
{
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    EXPECT_EQ(Bar->SkinData()->ControlKind, ckCoolBar);
    EXPECT_EQ(Bar->SkinData()->SkinSection(), "TOOLBAR");
    EXPECT_EQ(Bar->GripIndex(), -1);
    const int Grip = Bar->GripWidth(Bar->Bands(0));
    EXPECT_EQ(Grip, 9);
    EXPECT_EQ(Bar->BandHeaderWidth(Bar->Bands(0)), Grip);
    auto Canvas = std::unique_ptr<TControlCanvas, TObjectDeleter>(New<TControlCanvas>());
    Canvas->SetControl(Bar);
    const int Text = Canvas->TextWidth("Display");
    EXPECT_EQ(Bar->BandHeaderWidth(Bar->Bands(1)), Text + 2 + 16 + 4 + Grip);
    const TRect R = Bar->BandHeaderRect(Bar->Bands(1));
    EXPECT_EQ(R.Right, Fixture.Second->Left());
    EXPECT_EQ(R.Width(), Bar->BandHeaderWidth(Bar->Bands(1)));
    EXPECT_EQ(R.Height(), Bar->Bands(1)->Height());
    EXPECT_LE(R.Top, Fixture.Second->Top());
    Bar->Bands(1)->SetVisible(false);
    EXPECT_EQ(Bar->BandHeaderWidth(Bar->Bands(1)), 0);
    Bar->SetShowText(false);
    Bar->Bands(1)->SetVisible(true);
    EXPECT_EQ(Bar->BandHeaderWidth(Bar->Bands(1)), 16 + 4 + Grip);
    EXPECT_EQ(Bar->TextHeight(), Canvas->TextHeight("Wg"));
}

TEST(kCoolBar, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TCoolBarOnForm Fixture;
        TkCoolBar* Bar = Fixture.Bar;
        int Changes = 0;
        Bar->OnChange = [&Changes](TObject*) { ++Changes; };
        EXPECT_EQ(Command(Bar, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(Command(Bar, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        Fixture.First->Commands.clear();
        Command(Bar, SMC_SETNEWSKIN, C.Param);
        EXPECT_EQ(Heard(Fixture.First, SMC_SETNEWSKIN), C.Own ? 1 : 0);
        Command(Bar, SMC_REMOVESKIN, C.Param);
        EXPECT_EQ(Heard(Fixture.First, SMC_REMOVESKIN), C.Own ? 1 : 0);
        // A refresh reaches each band's control twice: as a child and as the band's control.
        Command(Bar, SMC_REFRESH, C.Param);
        EXPECT_EQ(Changes, C.Own ? 1 : 0);
        EXPECT_EQ(Heard(Fixture.First, SMC_REFRESH), C.Own ? 2 : 0);
        EXPECT_EQ(Heard(Fixture.Second, SMC_REFRESH), C.Own ? 2 : 0);
        EXPECT_FALSE(Bar->SkinData()->Skinned());
        EXPECT_EQ(Bar->GripIndex(), -1);
    }
}

TEST(kCoolBar, BackgroundAnswersCarryTheClientOffset)
{
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    Bar->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
    Pump();
    const TRect Client = GetClientRectInWindow(Bar->Handle());
    ASSERT_GT(Client.Left, 0);
    TskBackgroundInfo Info;
    Info.OffsetX = Info.OffsetY = 50;
    {
        const TkLentRecord Lent(SMC_CHILDPAINTING, &Info);
        EXPECT_EQ(Command(Bar, SMC_CHILDPAINTING, Lent.LParam()), 0);
    }
    EXPECT_EQ(Info.OffsetX, Client.Left);
    EXPECT_EQ(Info.OffsetY, Client.Top);
    // Without a skin the answer is a colour, whose offsets stay as the state gave them.
    TskBackgroundInfo Bg;
    {
        const TkLentRecord Lent(SMC_GETBG, &Bg);
        Command(Bar, SMC_GETBG, Lent.LParam());
    }
    EXPECT_EQ(Bg.BgType, bgColor);
    EXPECT_EQ(Bg.OffsetX, 0);
    // A record that nobody here lent, as another program could name one, is not written.
    for (const uint16_t Asked : {SMC_CHILDPAINTING, SMC_GETBG}) {
        TskBackgroundInfo Foreign;
        Foreign.OffsetX = 50;
        Command(Bar, Asked, reinterpret_cast<intptr_t>(&Foreign));
        EXPECT_EQ(Foreign.OffsetX, 50);
        EXPECT_EQ(Foreign.BgType, bgNotAnswered);
    }
    // Asked with no record at all, the cool bar answers 0 and touches nothing.
    EXPECT_EQ(Command(Bar, SMC_CHILDPAINTING, 0), 0);
}

TEST(kCoolBar, UnskinnedPrintsWhatItPaints)
{
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    TBitmapPtr Painted = ScreenImage(Bar->Handle());
    TBitmapPtr Printed = PrintImage(Bar->Handle());
    EXPECT_EQ(CountColor(Printed.get(), Rect(0, 0, Bar->Width(), Bar->Height()), clFuchsia), 0);
    // The whole bar, the bands' headers and controls included.
    EXPECT_TRUE(SamePixels(Printed.get(), Painted.get()));
}

TEST(kCoolBar, ASkinPaintsTheSectionAndItsRemovalThePlainBar)
{
    auto Skin = std::make_unique<TOneSectionSkin>("TOOLBAR");
    Skin->Section().Color = RGB(20, 140, 60);
    Skin->Manager->SkinData()->Active = true;
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    Command(Bar, SMC_SETNEWSKIN, Skin->Param());
    // The first band's header shows no grip (the skin has no grip section), no image and
    // no text: the section's colour in state 0, the only state a cool bar has.
    const TRect R = Bar->BandHeaderRect(Bar->Bands(0));
    TBitmapPtr Skinned = PrintImage(Bar->Handle());
    EXPECT_EQ(Skinned->Canvas()->Pixels(R.Left + 2, R.Top + 2), RGB(20, 140, 60));
    TBitmapPtr Shown = ScreenImage(Bar->Handle());
    EXPECT_EQ(Shown->Canvas()->Pixels(R.Left + 2, R.Top + 2), RGB(20, 140, 60));

    Command(Bar, SMC_REMOVESKIN, Skin->Param());
    Skin.reset();
    EXPECT_FALSE(Bar->SkinData()->Skinned());
    TBitmapPtr Plain = ScreenImage(Bar->Handle());
    EXPECT_NE(Plain->Canvas()->Pixels(R.Left + 2, R.Top + 2), RGB(20, 140, 60));
}

TEST(kCoolBar, GripsComeFromTheGripSectionOrTheProgressBar)
{
    struct TCase {
        const char* Name;
        bool Vertical;
        std::vector<const char*> Sections;
        const char* Grip;
        bool Found;
    };
    const TCase Cases[] = {
        {"horizontal", false, {"GRIPH", "GRIPV", "PROGRESSV"}, "GRIPH", true},
        {"vertical", true, {"GRIPH", "GRIPV", "PROGRESSV"}, "GRIPV", true},
        {"no grip section", false, {"PROGRESSV"}, "PROGRESSV", true},
        {"neither", false, {}, "PROGRESSV", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOneSectionSkin Skin("TOOLBAR");
        for (const char* Name : C.Sections) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Skin.Manager->Sections().push_back(Data);
        }
        TCoolBarOnForm Fixture;
        TkCoolBar* Bar = Fixture.Bar;
        Bar->SetVertical(C.Vertical);
        Command(Bar, SMC_SETNEWSKIN, Skin.Param());
        EXPECT_EQ(Bar->GripSection(), C.Grip);
        EXPECT_EQ(Bar->GripIndex(), C.Found ? Skin.Manager->GetSkinIndex(C.Grip) : -1);
        // Removing the skin forgets the indexes, the section's name stays.
        Command(Bar, SMC_REMOVESKIN, Skin.Param());
        EXPECT_EQ(Bar->GripIndex(), -1);
        EXPECT_EQ(Bar->GripSection(), C.Grip);
    }
}

TEST(kCoolBar, AVerticalBarPutsItsHeadersAboveTheControls)
{
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    Bar->SetAlign(alLeft);
    Bar->SetVertical(true);
    Pump();
    const TRect R = Bar->BandHeaderRect(Bar->Bands(1));
    EXPECT_EQ(R.Bottom, Fixture.Second->Top());
    EXPECT_EQ(R.Height(), Bar->BandHeaderWidth(Bar->Bands(1)));
    EXPECT_EQ(R.Width(), Bar->Bands(1)->Height());
    // Along a vertical bar the text takes its height and the image its height.
    EXPECT_EQ(Bar->BandHeaderWidth(Bar->Bands(1)), Bar->TextHeight() + 2 + 16 + 4 + Bar->GripWidth(Bar->Bands(1)));
}

// No new-skin command reaches a bar made while a skin is active: it finds its grips when
// its window is made, and again when a change of orientation makes it anew.
TEST(kCoolBar, ABarMadeUnderAnActiveSkinPaintsItsGrips)
{
    struct TCase {
        const char* Name;
        bool Vertical;
        const char* Grip;
        TColor GripColor;
    };
    const TCase Cases[] = {
        {"horizontal", false, "GRIPH", RGB(200, 40, 40)},
        {"vertical", true, "GRIPV", RGB(40, 40, 200)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOneSectionSkin Skin("TOOLBAR");
        Skin.Section().Color = RGB(20, 140, 60);
        for (const TCase& Grip : Cases) {
            TkGeneralData Data;
            Data.ClassName = Grip.Grip;
            Data.Color = Grip.GripColor;
            Skin.Manager->Sections().push_back(Data);
        }
        Skin.Manager->SkinData()->Active = true;
        TCoolBarOnForm Fixture;
        TkCoolBar* Bar = Fixture.Bar;
        if (C.Vertical) {
            Bar->SetAlign(alLeft);
            Bar->SetVertical(true);
            Pump();
        }
        EXPECT_EQ(Bar->GripSection(), C.Grip);
        EXPECT_EQ(Bar->GripIndex(), Skin.Manager->GetSkinIndex(C.Grip));
        // The grip takes the header's first G - 2 pixels; the two after it show the bar's
        // section.
        const int G = Bar->GripWidth(Bar->Bands(0));
        const TRect R = Bar->BandHeaderRect(Bar->Bands(0));
        const TPoint OnGrip = C.Vertical ? TPoint{(R.Left + R.Right) / 2, R.Top + (G - 2) / 2}
                                         : TPoint{R.Left + (G - 2) / 2, (R.Top + R.Bottom) / 2};
        const TPoint PastGrip = C.Vertical ? TPoint{OnGrip.X, R.Top + G - 1} : TPoint{R.Left + G - 1, OnGrip.Y};
        TBitmapPtr Shown = ScreenImage(Bar->Handle());
        EXPECT_EQ(Shown->Canvas()->Pixels(OnGrip.X, OnGrip.Y), C.GripColor);
        EXPECT_EQ(Shown->Canvas()->Pixels(PastGrip.X, PastGrip.Y), RGB(20, 140, 60));
    }
}

// The second band shares the first one's row: its header is as high as that row and shows
// the band's text.
TEST(kCoolBar, EveryBandsHeaderFillsItsRowAndShowsItsText)
{
    TOneSectionSkin Skin("TOOLBAR");
    Skin.Section().Color = RGB(20, 140, 60);
    Skin.Manager->SkinData()->Active = true;
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    const int Row = Bar->Bands(0)->Height();
    EXPECT_GE(Row, Fixture.Second->Height());
    EXPECT_EQ(Bar->Bands(1)->Height(), Row);
    const TRect R = Bar->BandHeaderRect(Bar->Bands(1));
    EXPECT_EQ(R.Height(), Row);
    const TRect Text = Rect(R.Left + Bar->GripWidth(Bar->Bands(1)) + 16 + 2, R.Top, R.Right, R.Bottom);
    ASSERT_GT(Text.Width(), 0);
    const TBitmapPtr Pictures[] = {ScreenImage(Bar->Handle()), PrintImage(Bar->Handle())};
    for (const TBitmapPtr& Picture : Pictures) {
        EXPECT_GT(CountPixels(Picture.get(), Text, [](TColor Color) { return Color != RGB(20, 140, 60); }), 0);
        EXPECT_GT(CountColor(Picture.get(), Text, RGB(20, 140, 60)), 0);
    }
}

// A band's image stands just past the grip, centred across the row (along a vertical bar:
// just below the grip, centred across the column), on the screen and in a print alike.
TEST(kCoolBar, ABandsImageStandsPastTheGripCentredAcrossItsRow)
{
    const TColor Picture = RGB(200, 30, 30);
    for (const bool Vertical : {false, true}) {
        SCOPED_TRACE(Vertical ? "vertical" : "horizontal");
        TOneSectionSkin Skin("TOOLBAR");
        Skin.Section().Color = RGB(20, 140, 60);
        Skin.Manager->SkinData()->Active = true;
        TCoolBarOnForm Fixture;
        TkCoolBar* Bar = Fixture.Bar;
        TBitmapPtr Image(New<TBitmap>());
        Image->SetPixelFormat(pf24bit);
        Image->SetSize(16, 16);
        Image->Canvas()->Brush()->SetColor(Picture);
        Image->Canvas()->FillRect(TRect{0, 0, 16, 16});
        Fixture.Images->Add(Image.get(), nullptr);
        if (Vertical) {
            Bar->SetAlign(alLeft);
            Bar->SetVertical(true);
        }
        Bar->Invalidate();
        Pump();
        const TRect R = Bar->BandHeaderRect(Bar->Bands(1));
        const int G = Bar->GripWidth(Bar->Bands(1));
        const TPoint At = Vertical ? TPoint{R.Left + (R.Width() - 16) / 2, R.Top + G}
                                   : TPoint{R.Left + G, R.Top + (R.Height() - 16) / 2};
        const TRect Place = Rect(At.X, At.Y, At.X + 16, At.Y + 16);
        const TBitmapPtr Pictures[] = {ScreenImage(Bar->Handle()), PrintImage(Bar->Handle())};
        for (const TBitmapPtr& Shown : Pictures) {
            EXPECT_EQ(CountColor(Shown.get(), Place, Picture), 16 * 16);
            EXPECT_EQ(CountColor(Shown.get(), R, Picture), 16 * 16);
        }
    }
}

// Asked for its client only, the skinned bar prints its client as it paints it: the
// section, and the grips and texts of the band headers.
namespace {
// A bar whose skinned paint fails while Fails is set.
class TFailingPaintBar : public TkCoolBar {
    TARN_CLASS(TFailingPaintBar, TkCoolBar)
public:
    using TkCoolBar::TkCoolBar;
    bool Fails = false;

protected:
    bool PaintSkinned(HDC DC, bool RepaintChildren) override
    {
        if (Fails)
            throw Exception("No image");
        return TkCoolBar::PaintSkinned(DC, RepaintChildren);
    }
};
}

// A skinned paint that fails passes its error on and gives the window's DC back, as a paint
// that succeeds does: the platform then hands out the same DC again.
TEST(kCoolBar, ASkinnedPaintThatFailsGivesTheWindowsDCBack)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(340, 120);
    auto* Bar = Place<TFailingPaintBar>(Form, 0, 0, 300, 60);
    Form->Show();
    Pump();
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    const auto PaintThenDC = [Bar] {
        InvalidateRect(Bar->Handle(), nullptr, FALSE);
        Bar->Perform(WM_PAINT, 0, 0);
        HDC DC = GetDC(Bar->Handle());
        ReleaseDC(Bar->Handle(), DC);
        return DC;
    };
    const HDC AfterSuccess = PaintThenDC();
    Bar->Fails = true;
    EXPECT_THROW(PaintThenDC(), Exception);
    Bar->Fails = false;
    HDC AfterFailure = GetDC(Bar->Handle());
    ReleaseDC(Bar->Handle(), AfterFailure);
    EXPECT_EQ(AfterFailure, AfterSuccess);
    Form->Free();
}

TEST(kCoolBar, ASkinnedBarPrintsItsClientAsItPaintsIt)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "on a mirrored form" : "on a left-to-right form");
        TOneSectionSkin Skin("TOOLBAR");
        Skin.Section().Color = RGB(20, 140, 60);
        TkGeneralData Grip;
        Grip.ClassName = "GRIPH";
        Grip.Color = RGB(200, 40, 40);
        Skin.Manager->Sections().push_back(Grip);
        Skin.Manager->SkinData()->Active = true;
        TCoolBarOnForm Fixture(Mirrored);
        TkCoolBar* Bar = Fixture.Bar;
        Bar->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
        Pump();
        const TRect Client = GetClientRectInWindow(Bar->Handle());
        TBitmapPtr Shown = ScreenImage(Bar->Handle());
        TBitmapPtr Printed(CreateBmp24(Client.Width(), Client.Height()));
        Printed->Canvas()->Brush()->SetColor(clFuchsia);
        Printed->Canvas()->FillRect({0, 0, Client.Width(), Client.Height()});
        SendMessageA(Bar->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Printed->Canvas()->Handle()), PRF_CLIENT);
        // The bands' controls are not the bar's client: only the headers and the free area, as
        // the screen shows them (a mirrored bar's counted from the right; its edges are even).
        std::vector<TRect> Areas;
        for (int I = 0; I < Bar->BandCount(); ++I)
            Areas.push_back(Bar->BandHeaderRect(Bar->Bands(I)));
        const TWinControl* Last = Fixture.Second;
        Areas.push_back(Rect(Last->Left() + Last->Width(), 0, Client.Width(), Client.Height()));
        for (TRect R : Areas) {
            if (Mirrored)
                R = Rect(Client.Width() - R.Right, R.Top, Client.Width() - R.Left, R.Bottom);
            SCOPED_TRACE(testing::Message() << R.Left << "," << R.Top << " " << R.Width() << "x" << R.Height());
            ASSERT_GT(R.Width(), 0);
            int Differ = 0;
            for (int Y = R.Top; Y < R.Bottom; ++Y)
                for (int X = R.Left; X < R.Right; ++X)
                    Differ +=
                        Printed->Canvas()->Pixels(X, Y) != Shown->Canvas()->Pixels(Client.Left + X, Client.Top + Y);
            EXPECT_EQ(Differ, 0);
        }
    }
}

// Every print of the skinned bar gives what the screen shows, its band headers and their
// controls included: still, vertical, right to left, on a mirrored form, disabled, with a
// band on a row of its own, and with a band's grip under the real pointer, held by it or
// dragged along.
TEST(kCoolBar, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkCoolBar*)> Enter;
        bool Held = false;
        bool MirroredForm = false;
    };
    // A point of the second band's grip, where the platform's bar takes the pointer as on it.
    const auto OnGrip = [](TkCoolBar* Bar) {
        const TRect R = Bar->BandHeaderRect(Bar->Bands(1));
        RBHITTESTINFO Hit{};
        Hit.pt = {R.Left + 3, (R.Top + R.Bottom) / 2};
        SendMessageA(Bar->Handle(), RB_HITTEST, 0, reinterpret_cast<LPARAM>(&Hit));
        EXPECT_EQ(Hit.flags, UINT(RBHT_GRABBER));
        EXPECT_EQ(Hit.iBand, 1);
        BringToFront(Bar->Handle());
        return Hit.pt;
    };
    // The band moves along with the pointer.
    const auto DragGrip = [&](TkCoolBar* Bar) {
        const POINT At = OnGrip(Bar);
        const int Was = Bar->Bands(1)->Control()->Left();
        PressAt(Bar->Handle(), At);
        Pump();
        MoveTo(Bar->Handle(), {At.x + 30, At.y});
        Pump();
        EXPECT_GT(Bar->Bands(1)->Control()->Left(), Was);
    };
    const TCase Cases[] = {
        {"still", [](TkCoolBar*) {}},
        {"vertical",
         [](TkCoolBar* Bar) {
             Bar->SetVertical(true);
             Bar->SetBounds(0, 0, 40, 120);
         }},
        {"right to left", [](TkCoolBar* Bar) { Bar->SetBiDiMode(bdRightToLeft); }},
        {"on a mirrored form", [](TkCoolBar* Bar) { skinprint::LayOutRightToLeft(Bar); }},
        {"disabled", [](TkCoolBar* Bar) { Bar->SetEnabled(false); }},
        {"a band on its own row", [](TkCoolBar* Bar) { Bar->Bands(1)->SetBreak(true); }},
        {"a push button as a band's control", AddBandHoldingAPushButton},
        {"a band's grip under the pointer",
         [&](TkCoolBar* Bar) {
             MoveTo(Bar->Handle(), OnGrip(Bar));
             Pump();
         }},
        {"a band's grip held by the pointer",
         [&](TkCoolBar* Bar) {
             PressAt(Bar->Handle(), OnGrip(Bar));
             Pump();
         },
         true},
        {"a band's grip dragged by the pointer", DragGrip, true},
        {"a band's grip dragged by the pointer on a mirrored form", DragGrip, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TCoolBarOnForm Fixture(C.MirroredForm);
        ASSERT_TRUE(Fixture.Bar->SkinData()->Skinned());
        C.Enter(Fixture.Bar);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Bar) + skinprint::PrintsThroughOthersDiffer(Fixture.Bar),
                  "");
        if (C.Held) {
            ReleaseButton();
            Pump();
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Bar), "") << "once let go";
        }
    }
}

// A bar with edges on a parent shaded from top to bottom, at the parent's top or further down:
// the cut corners of its frame show the parent's picture there, on the screen as in every print,
// not the parent's plain colour or the bar's own; a band's panel shows the bar's picture in its
// own cut corners alike.
TEST(kCoolBar, TheCutCornersOfItsFrameShowTheParentsPictureBeneath)
{
    struct TCase {
        const char* Name;
        const char* Section;
        bool AtTheTop;
        bool WithBand = false;
    };
    const TCase Cases[] = {
        {"a plain section at the top", "LOOKPANEL", true},
        {"a plain section further down", "LOOKPANEL", false},
        {"a shaded section at the top", "SHADEDPANEL", true},
        {"a shaded section further down", "SHADEDPANEL", false},
        {"a shaded section holding a band", "SHADEDPANEL", false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(skinlook::ShadedPanelSection);
        TForm* Form = MakeForm(260, 180);
        auto* Shade = Place<TkPanel>(Form, 0, 0, Form->ClientWidth(), Form->ClientHeight());
        Shade->SetCaption("");
        Shade->SetBevelOuter(bvNone);
        Shade->SkinData()->SetSkinSection("SHADEDPANEL");
        auto* Bar = Place<TkCoolBar>(Shade, 0, 0, 200, 40);
        if (!C.AtTheTop) {
            Bar->SetAlign(alNone);
            Bar->SetBounds(20, 100, 200, 40);
        }
        Bar->SkinData()->SetSkinSection(C.Section);
        if (C.WithBand) {
            auto* Box = Place<TkPanel>(Shade, 0, 0, 80, 24);
            Box->SetCaption("");
            Bar->AddBand()->SetControl(Box);
        }
        Form->Show();
        BringToFront(Form->Handle());
        Pump();
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Bar), "");
        Form->Free();
    }
}

// The platform's visual style stays off for a skinned bar, also in a window made again: the
// skin paints the bar and its bands' headers.
TEST(kCoolBar, ASkinnedBarKeepsThePlatformsVisualStyleOffInAWindowMadeAgain)
{
    ASSERT_TRUE(ThemesInUse()) << "the system's visual styles are needed to see them switched off";
    TOneSectionSkin Skin("TOOLBAR");
    Skin.Manager->SkinData()->Active = true;
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    ASSERT_TRUE(Bar->SkinData()->Skinned());
    Command(Bar, SMC_SETNEWSKIN, Skin.Param());
    const auto Themed = [Bar] { return VisualStyleOn(Bar->Handle(), "Rebar"); };
    ASSERT_FALSE(Themed()) << "the window the skin came to";
    Bar->RecreateWnd();
    Pump();
    EXPECT_FALSE(Themed()) << "the window made again";
}

// On a mirrored form the skinned bar shows its left-to-right look mirrored: the bands from the
// right, each band's control inside its band with the header beside it, and the header's text
// reading as on a left-to-right form, its letters in their order; its prints show the same.
TEST(kCoolBar, OnAMirroredFormTheBarShowsItsLeftToRightLookMirroredWithItsTextReadable)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    TPixels Shown[2];
    RECT Text[2] = {};
    for (int Rtl = 0; Rtl < 2; ++Rtl) {
        skinlook::TSkinnedLook Skin;
        const int Section = Skin.Manager->GetSkinIndex("TOOLBAR");
        ASSERT_GE(Section, 0);
        Skin.Manager->Sections()[size_t(Section)].FontColor[0] = Letters;
        TCoolBarOnForm Fixture(Rtl != 0);
        TkCoolBar* Bar = Fixture.Bar;
        ASSERT_TRUE(Bar->SkinData()->Skinned());
        ASSERT_EQ((GetWindowLongPtrA(Bar->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
        Shown[Rtl] = ScreenPixels(Bar->Handle(), TPrintArea::Window);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Bar), "") << (Rtl ? "mirrored" : "left to right");
        // The bar has no edges: its client is its window, counted from the right when mirrored.
        const TRect R = Bar->BandHeaderRect(Bar->Bands(1));
        const int Left = R.Left + Bar->GripWidth(Bar->Bands(1)) + 16 + 2;
        const int W = Shown[Rtl].Width;
        Text[Rtl] = Rtl ? RECT{W - R.Right, R.Top, W - Left, R.Bottom} : RECT{Left, R.Top, R.Right, R.Bottom};
    }
    // The text stands at the mirror place of the left-to-right one, beside the band's image.
    EXPECT_EQ(MirroredTextDiffers(Shown[0], Text[0], Shown[1], Text[1], Letters), "");
    // Elsewhere the mirror image: the text's place left out of both.
    for (int Rtl = 0; Rtl < 2; ++Rtl)
        for (int Y = Text[Rtl].top; Y < Text[Rtl].bottom; ++Y)
            for (int X = Text[Rtl].left; X < Text[Rtl].right; ++X)
                Shown[Rtl].Bits[size_t(Y) * Shown[Rtl].Width + X] = 0;
    EXPECT_EQ(PixelsDiffer(MirrorImage(Shown[0]), Shown[1]), "");
}

// A program's OnChange that frees the bar, or its form, while a skin refresh fires it: the
// refresh touches nothing of the bar afterwards, neither with the freed memory spoiled nor
// with it left as it was (the path the program takes).
TEST(kCoolBar, ARefreshWhoseChangeHandlerFreesTheBarTouchesItNoMore)
{
    for (const bool FreeForm : {false, true})
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(FreeForm ? "the form freed" : "the bar freed");
            SCOPED_TRACE(Mode == fmPoison ? "spoiled" : "kept");
            TOneSectionSkin Skin("TOOLBAR");
            Skin.Manager->SkinData()->Active = true;
            TCoolBarOnForm Fixture;
            TkCoolBar* Bar = Fixture.Bar;
            if (FreeForm)
                Bar->OnChange = FreeingHandler(Bar, Fixture.Form);
            else
                Bar->OnChange = FreeingHandler(Bar);
            {
                TFreedMemoryWatch Watch(Mode);
                Command(Bar, SMC_REFRESH, Skin.Param());
            }
            EXPECT_EQ(Bar, nullptr);
        }
}

// A press on a band's grip whose release never reaches the bar as it began (another window
// took the mouse, gave it back or let it go; the press slid off; the focus went elsewhere;
// cancel mode came): the band then stays where the press left it while the pointer moves over
// the bar with no button held, and the next drag moves it at once; skinned or not.
TEST(kCoolBar, AGripPressThatEndsElsewhereLeavesTheBandWhereItWas)
{
    struct TEnd {
        std::string Name;
        std::function<void(TSecondWindow& Other, TkCoolBar* Bar, POINT Grip)> End;
    };
    std::vector<TEnd> Ends;
    for (const TPressEnd How : AllPressEnds)
        Ends.push_back({PressEndName(How), [How](TSecondWindow& Other, TkCoolBar* Bar, POINT Grip) {
                            Other.PressAndEnd(How, Bar->Handle(), Grip, {Grip.x + 40, Grip.y});
                        }});
    Ends.push_back({"cancel mode, the button let go after a move", [](TSecondWindow&, TkCoolBar* Bar, POINT Grip) {
                        PressAt(Bar->Handle(), Grip);
                        Pump();
                        SendMessageA(Bar->Handle(), WM_CANCELMODE, 0, 0);
                        const int Left = Bar->Bands(1)->Control()->Left();
                        MoveTo(Bar->Handle(), {Grip.x + 30, Grip.y});
                        Pump();
                        EXPECT_EQ(Bar->Bands(1)->Control()->Left(), Left) << "dragged after cancel mode";
                        ReleaseButton();
                    }});
    for (const bool Skinned : {false, true})
        for (const TEnd& E : Ends) {
            SCOPED_TRACE(Skinned ? "skinned" : "plain");
            SCOPED_TRACE(E.Name);
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TCoolBarOnForm Fixture;
            TkCoolBar* Bar = Fixture.Bar;
            ASSERT_EQ(Bar->SkinData()->Skinned(), Skinned);
            TSecondWindow Other;
            const TRect Header = Bar->BandHeaderRect(Bar->Bands(1));
            const POINT Grip{Header.Left + 3, (Header.Top + Header.Bottom) / 2};
            E.End(Other, Bar, Grip);
            Pump();
            const int Left = Fixture.Second->Left();
            for (const int Dx : {60, 20}) {
                MoveTo(Bar->Handle(), {Grip.x + Dx, Grip.y});
                Pump();
            }
            EXPECT_EQ(Fixture.Second->Left(), Left) << "moved with no button held";
            const TRect Now = Bar->BandHeaderRect(Bar->Bands(1));
            const POINT From{Now.Left + 3, Grip.y};
            // Not the second half of a double click, where the grip may have been pressed.
            ClickAt(Other.Handle(), {5, 5});
            Pump();
            DragAt(Bar->Handle(), From, {From.x + 20, From.y}, [] { Pump(); });
            Pump();
            EXPECT_GT(Fixture.Second->Left(), Left) << "the next drag";
        }
}

// The program's OnChange that frees the bar, or its form, when the drag of a band whose press
// lost the mouse ends (at the first mouse message the bar hears once the other window lets the
// mouse go): nothing of the bar is touched afterwards, with the freed memory spoiled or left
// as it was.
TEST(kCoolBar, ALostGripPressWhoseEndFreesTheBarTouchesItNoMore)
{
    for (const bool FreeForm : {false, true})
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(FreeForm ? "the form freed" : "the bar freed");
            SCOPED_TRACE(Mode == fmPoison ? "spoiled" : "kept");
            TCoolBarOnForm Fixture;
            TkCoolBar* Bar = Fixture.Bar;
            const HWND Wnd = Bar->Handle();
            TSecondWindow Other;
            const TRect Header = Bar->BandHeaderRect(Bar->Bands(1));
            const POINT Grip{Header.Left + 3, (Header.Top + Header.Bottom) / 2};
            ClickAt(Other.Handle(), {5, 5});
            Pump();
            PressAt(Wnd, Grip);
            Pump();
            MoveTo(Wnd, {Grip.x + 20, Grip.y});
            Pump();
            Other.TakeCapture();
            ReleaseButton();
            Pump();
            if (FreeForm)
                Bar->OnChange = FreeingHandler(Bar, Fixture.Form);
            else
                Bar->OnChange = FreeingHandler(Bar);
            {
                TFreedMemoryWatch Watch(Mode);
                Other.LetCaptureGo();
                Pump();
                MoveTo(Wnd, {Grip.x + 40, Grip.y});
                Pump();
            }
            EXPECT_EQ(Bar, nullptr);
        }
}

// The program's set-up: skinned tool bars in the bands, on one row or two, laid out either
// way; with a skin and without one (where the platform prints the bar with its edges), every
// print shows what the screen shows.
TEST(kCoolBar, WithToolBarsInItsBandsEveryPrintShowsWhatTheScreenShows)
{
    struct TCase {
        const char* Name;
        bool OneRow;
        bool Mirrored;
    };
    const TCase Cases[] = {{"two rows", false, false}, {"one row", true, false}, {"on a mirrored form", false, true}};
    for (const bool Skinned : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(Skinned ? "skinned" : "plain");
            SCOPED_TRACE(C.Name);
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TForm* Form = MakeForm(400, 120);
            auto* Bar = Place<TkCoolBar>(Form, 0, 0, 400, 60);
            auto* Images = New<TImageList>(Form);
            Images->SetSize(16, 16);
            Bar->SetImages(Images);
            for (const char* Text : {"Filter", "Params"}) {
                auto* Tools = Place<TkToolBar>(Form, 0, 0, 150, 24);
                Tools->SetAlign(alNone);
                for (const TToolButtonStyle Style : {tbsButton, tbsSeparator, tbsButton}) {
                    auto* Button = New<TToolButton>(Form);
                    Button->SetStyle(Style);
                    Button->SetParent(Tools);
                }
                TCoolBand* Band = Bar->AddBand();
                Band->SetText(Text);
                Band->SetImageIndex(0);
                Band->SetBreak(!C.OneRow);
                Band->SetControl(Tools);
            }
            if (C.Mirrored)
                skinprint::LayOutRightToLeft(Bar);
            Form->Show();
            Pump();
            ASSERT_EQ(Bar->SkinData()->Skinned(), Skinned);
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Bar), "");
            Form->Free();
        }
}

// OnResize, and the OnPaint of a band's control that a refresh of the skin repaints (at the
// bar's redraw, or at the band's own refresh when the band is skinned: as the bar tells its
// children, or as it passes the refresh on to each band's control), are the caller's code:
// one that frees the skinned bar, or its form, is the last the bar hears of its new size or of
// the refresh, whether the freed memory is spoiled or kept.
TEST(kCoolBar, ASkinnedBarFreedByItsResizeOrABandsPaintHandlerIsNotUsedAfterwards)
{
    enum TTrigger : uint8_t {
        ItsResize,
        ABandsPaintAtTheRedraw,
        ASkinnedBandsRefreshAsAChild,
        ASkinnedBandsRefreshAsABand,
        AGraphicChildsPaintAfterTheParent,
        ASkinnedBandsPaintAfterTheParent
    };
    struct TCase {
        const char* Name;
        TTrigger Trigger;
        bool FreesTheForm;
    };
    const TCase Cases[] = {
        {"its resize", ItsResize, false},
        {"a band's paint at a refresh", ABandsPaintAtTheRedraw, false},
        {"a skinned band's paint at its refresh as a child", ASkinnedBandsRefreshAsAChild, false},
        {"a skinned band's paint at its refresh as a child, the form freed", ASkinnedBandsRefreshAsAChild, true},
        {"a skinned band's paint at its refresh as a band", ASkinnedBandsRefreshAsABand, false},
        {"a skinned band's paint at its refresh as a band, the form freed", ASkinnedBandsRefreshAsABand, true},
        {"a graphic child's paint as the bar repaints after its parent", AGraphicChildsPaintAfterTheParent, false},
        {"a graphic child's paint as the bar repaints after its parent, the form freed",
         AGraphicChildsPaintAfterTheParent, true},
        {"a skinned band's paint held back for the bar", ASkinnedBandsPaintAfterTheParent, false},
        {"a skinned band's paint held back for the bar, the form freed", ASkinnedBandsPaintAfterTheParent, true},
    };
    for (const TCase& C : Cases)
        for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
            SCOPED_TRACE(testing::Message() << C.Name << (Mode == fmPoison ? ", spoiled" : ", kept"));
            skinlook::TSkinnedLook Skin;
            TCoolBarOnForm Fixture;
            TkCoolBar* Bar = Fixture.Bar;
            ASSERT_TRUE(Bar->SkinData()->Skinned());
            TPaintBox* Painted = nullptr;
            TRefreshCountingPanel* Counting = nullptr;
            if (C.Trigger == AGraphicChildsPaintAfterTheParent) {
                Painted = Place<TPaintBox>(Bar, 120, 2, 20, 20);
                Pump();
            } else if (C.Trigger != ItsResize) {
                TWinControl* Holder = nullptr;
                if (C.Trigger == ABandsPaintAtTheRedraw) {
                    Holder = Place<TPanel>(Fixture.Form, 0, 0, 100, 24);
                } else {
                    Counting = Place<TRefreshCountingPanel>(Fixture.Form, 0, 0, 100, 24);
                    Holder = Counting;
                }
                Painted = Place<TPaintBox>(Holder, 2, 2, 40, 20);
                // The first band, so that more bands follow it when the bar passes a refresh on.
                if (Counting)
                    Bar->Bands(0)->SetControl(Holder);
                else
                    Bar->AddBand()->SetControl(Holder);
                Pump();
            }
            const auto FreeAtItsPaint = [&] {
                if (C.FreesTheForm)
                    Painted->OnPaint = FreeingHandler(Bar, Fixture.Form);
                else
                    Painted->OnPaint = FreeingHandler(Bar);
            };
            {
                TFreedMemoryWatch Watch(Mode);
                if (C.Trigger == ItsResize) {
                    Bar->OnResize = FreeingHandler(Bar);
                    Bar->SetWidth(200);
                } else if (C.Trigger == AGraphicChildsPaintAfterTheParent ||
                           C.Trigger == ASkinnedBandsPaintAfterTheParent) {
                    // The band held its painting back while the bar painted.
                    if (Counting)
                        Counting->SkinData()->Updating = true;
                    FreeAtItsPaint();
                    SendSkinCommand(Bar, SMC_PARENTPAINTED, reinterpret_cast<intptr_t>(Skin.Manager));
                } else {
                    if (C.Trigger == ASkinnedBandsRefreshAsABand)
                        Counting->OnSecondRefresh = FreeAtItsPaint;
                    else
                        FreeAtItsPaint();
                    SendSkinCommand(Bar, SMC_REFRESH, reinterpret_cast<intptr_t>(Skin.Manager));
                }
            }
            EXPECT_EQ(Bar, nullptr);
            EXPECT_EQ(Fixture.Form == nullptr, C.FreesTheForm);
        }
}

// Along a vertical bar a header counts its text by the height of the canvas's own font, not
// the bar's: a larger font of the bar changes neither; a bar without a window has none.
TEST(kCoolBar, TheTextHeightIsTheCanvasFontsNotTheBars)
{
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    Bar->SetAlign(alLeft);
    Bar->SetVertical(true);
    Pump();
    const int Height = Bar->TextHeight();
    const int Header = Bar->BandHeaderWidth(Bar->Bands(1));
    EXPECT_GT(Height, 0);
    Bar->Font()->SetSize(30);
    Pump();
    EXPECT_EQ(Bar->TextHeight(), Height);
    EXPECT_EQ(Bar->BandHeaderWidth(Bar->Bands(1)), Header);
    EXPECT_EQ(TkCoolBar(nullptr).TextHeight(), 0);
}

// A band's header changed while the skinned bar is shown (its text, the bar's text shown or
// not, the bar's font, the band's image, its grip, the band hidden, the bar turned upright)
// shows, and prints, as on a bar made so.
TEST(kCoolBar, AHeaderChangedWhileShownShowsAsOnABarMadeSo)
{
    struct TCase {
        const char* Name;
        std::function<void(TkCoolBar*)> Change;
    };
    const TCase Cases[] = {
        {"text", [](TkCoolBar* B) { B->Bands(1)->SetText("Other words"); }},
        {"text not shown", [](TkCoolBar* B) { B->SetShowText(false); }},
        {"font",
         [](TkCoolBar* B) {
             B->Font()->SetColor(clYellow);
             B->Font()->SetSize(12);
         }},
        {"no image", [](TkCoolBar* B) { B->Bands(1)->SetImageIndex(-1); }},
        {"no grip", [](TkCoolBar* B) { B->Bands(1)->SetFixedSize(true); }},
        {"band hidden", [](TkCoolBar* B) { B->Bands(1)->SetVisible(false); }},
        {"vertical",
         [](TkCoolBar* B) {
             B->SetAlign(alLeft);
             B->SetVertical(true);
         }},
    };
    enum TWhen { Before, WhileShown, Never };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOneSectionSkin Skin("TOOLBAR");
        Skin.Section().Color = RGB(20, 140, 60);
        TkGeneralData Grip;
        Grip.ClassName = "GRIPH";
        Grip.Color = RGB(200, 40, 40);
        Skin.Manager->Sections().push_back(Grip);
        Skin.Manager->SkinData()->Active = true;
        auto Shown = [&](TWhen When) {
            TCoolBarOnForm Fixture;
            TBitmapPtr Image(New<TBitmap>());
            Image->SetPixelFormat(pf24bit);
            Image->SetSize(16, 16);
            Image->Canvas()->Brush()->SetColor(RGB(30, 30, 200));
            Image->Canvas()->FillRect(TRect{0, 0, 16, 16});
            Fixture.Images->Add(Image.get(), nullptr);
            if (When == Before)
                C.Change(Fixture.Bar);
            Fixture.Bar->Invalidate();
            Pump();
            ScreenImage(Fixture.Bar->Handle());
            if (When == WhileShown)
                C.Change(Fixture.Bar);
            Pump();
            BringToFront(Fixture.Form->Handle());
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Bar), "");
            TBitmapPtr Picture = ScreenImage(Fixture.Bar->Handle());
            std::vector<TColor> Pixels;
            for (int Y = 0; Y < Picture->Height(); ++Y)
                for (int X = 0; X < Picture->Width(); ++X)
                    Pixels.push_back(Picture->Canvas()->Pixels(X, Y));
            return Pixels;
        };
        const auto Made = Shown(Before);
        EXPECT_NE(Shown(Never), Made);
        EXPECT_TRUE(Shown(WhileShown) == Made);
    }
}

// A skinned paint tells the bands' controls that the bar has painted, so that they repaint
// over it; so does a print of the window, not a print of the client alone.
TEST(kCoolBar, TheBandsControlsHearTheBarPaintedAfterEachPaintAndWindowPrint)
{
    TOneSectionSkin Skin("TOOLBAR");
    Skin.Section().Color = RGB(20, 140, 60);
    Skin.Manager->SkinData()->Active = true;
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    Pump();
    ASSERT_EQ(Fixture.First->Parent(), Bar);
    const int Before = Heard(Fixture.First, SMC_PARENTPAINTED);
    Bar->Repaint();
    EXPECT_EQ(Heard(Fixture.First, SMC_PARENTPAINTED), Before + 1);
    EXPECT_EQ(Heard(Fixture.Second, SMC_PARENTPAINTED), Heard(Fixture.First, SMC_PARENTPAINTED));
    const int Painted = Heard(Fixture.First, SMC_PARENTPAINTED);
    PrintClientImage(Bar->Handle());
    EXPECT_EQ(Heard(Fixture.First, SMC_PARENTPAINTED), Painted);
    PrintImage(Bar->Handle());
    EXPECT_EQ(Heard(Fixture.First, SMC_PARENTPAINTED), Painted + 1);
}

// The focus's coming and going is the platform's alone: a skinned bar that can take the focus
// neither marks itself focused nor makes its image anew.
TEST(kCoolBar, TheFocusLeavesASkinnedBarsStateAlone)
{
    TOneSectionSkin Skin("TOOLBAR");
    Skin.Manager->SkinData()->Active = true;
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    Command(Bar, SMC_SETNEWSKIN, Skin.Param());
    Pump();
    Bar->SetTabStop(true);
    ASSERT_TRUE(Bar->CanFocus());
    TkCommonData* Data = Bar->SkinData();
    for (const bool Focused : {false, true}) {
        SCOPED_TRACE(Focused ? "the focus goes" : "the focus comes");
        Data->Focused = Focused;
        Data->BGChanged = false;
        SendMessageA(Bar->Handle(), Focused ? WM_KILLFOCUS : WM_SETFOCUS, 0, 0);
        EXPECT_EQ(Data->Focused, Focused);
        EXPECT_FALSE(Data->BGChanged);
    }
}

// A paint without a device context makes the image ready and draws nothing.
TEST(kCoolBar, APaintWithoutADeviceContextOnlyMakesTheImageReady)
{
    const TColor Green = RGB(20, 140, 60);
    const TColor Red = RGB(200, 20, 20);
    TOneSectionSkin Skin("TOOLBAR");
    Skin.Section().Color = Green;
    Skin.Manager->SkinData()->Active = true;
    TCoolBarOnForm Fixture;
    TkCoolBar* Bar = Fixture.Bar;
    Command(Bar, SMC_SETNEWSKIN, Skin.Param());
    Pump();
    const TRect R = Bar->BandHeaderRect(Bar->Bands(0));
    const TPoint P{R.Left + 2, R.Top + 2};
    auto ScreenAt = [Bar](TPoint At) {
        HDC DC = GetDC(Bar->Handle());
        const TColor Colour = TColor(GetPixel(DC, At.X, At.Y));
        ReleaseDC(Bar->Handle(), DC);
        return Colour;
    };
    ASSERT_EQ(ScreenAt(P), Green);
    Skin.Section().Color = Red;
    Bar->SkinData()->BGChanged = true;
    HDC DC = GetDC(Bar->Handle());
    FillDC(DC, Rect(0, 0, Bar->Width(), Bar->Height()), clFuchsia);
    ReleaseDC(Bar->Handle(), DC);
    EXPECT_TRUE(Bar->PaintSkinned(nullptr, true));
    EXPECT_FALSE(Bar->SkinData()->BGChanged);
    EXPECT_EQ(Bar->SkinData()->CacheBmp->Canvas()->Pixels(P.X, P.Y), Red);
    EXPECT_EQ(ScreenAt(P), clFuchsia);
}

// A bar read from a stream finds the grip of the orientation it was given while loading,
// before it has a window.
TEST(kCoolBar, ALoadedBarFindsTheGripOfItsLoadedOrientation)
{
    TOneSectionSkin Skin("TOOLBAR");
    for (const char* Name : {"GRIPH", "GRIPV"}) {
        TkGeneralData Data;
        Data.ClassName = Name;
        Skin.Manager->Sections().push_back(Data);
    }
    Skin.Manager->SkinData()->Active = true;
    TForm* Form = MakeForm(300, 120);
    auto* Bar = New<TkCoolBar>(Form);
    Bar->BeginLoading();
    Bar->SetVertical(true);
    Bar->Loaded();
    EXPECT_FALSE(Bar->HandleAllocated());
    EXPECT_EQ(Bar->GripSection(), "GRIPV");
    EXPECT_EQ(Bar->GripIndex(), Skin.Manager->GetSkinIndex("GRIPV"));
    Form->Free();
}

namespace {
// The bar the tables below change, made on a shown form.
TControl* MakeCoolBarForChanges(TWinControl* Form)
{
    auto* Images = New<TImageList>(Form);
    Images->SetSize(16, 16);
    auto* Bar = Place<TkCoolBar>(Form, 0, 0, 260, 40);
    Bar->SetEdgeBorders({});
    Bar->SetImages(Images);
    Bar->AddBand()->SetControl(Place<TkPanel>(Form, 0, 0, 80, 24));
    TCoolBand* Band = Bar->AddBand();
    Band->SetBreak(false);
    Band->SetImageIndex(0);
    Band->SetText("Display");
    Band->SetControl(Place<TkPanel>(Form, 0, 0, 80, 24));
    return Bar;
}
}  // namespace

// A cool bar changed while shown looks as one made so.
TEST(kCoolBar, AChangeWhileShownLooksAsTheBarMadeSo)
{
    using TCase = TShownChangeRow<TkCoolBar, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a band's text with an accelerator",
         [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->Bands(1)->SetText("&Display"); }},
        {"a band broken onto a row of its own",
         [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->Bands(1)->SetBreak(true); }},
        {"a band without its image", [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->Bands(1)->SetImageIndex(-1); }},
        {"its images' list freed", [](TkCoolBar* B, skinlook::TSkinnedLook&) { FreeLinkedWhileShown(B->Images()); }},
        {"a bold font", [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->Font()->SetStyle({fsBold}); }},
        {"no texts", [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->SetShowText(false); }},
        {"a wider band", [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->Bands(0)->SetWidth(150); }},
        {"another section", [](TkCoolBar* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the parent's font", [](TkCoolBar* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkCoolBar* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"a band added", [](TkCoolBar* C, skinlook::TSkinnedLook&) { C->AddBand()->SetText("More"); }},
        {"a band hidden", [](TkCoolBar* C, skinlook::TSkinnedLook&) { C->Bands(0)->SetVisible(false); }},
        {"hidden, then shown again",
         [](TkCoolBar* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkCoolBar*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeCoolBarForChanges);
}

// A cool bar shown while a colour of the system changes looks as one made after the change.
TEST(kCoolBar, ASystemColourChangedWhileShownLooksAsTheBarMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeCoolBarForChanges);
}

// A bar whose band holds a tool bar, on a form that was never shown, printed (its PaintTo, and
// WM_PRINT to its window): the picture is what the screen shows once the form shows.
TEST(kCoolBar, PrintedBeforeItsFormShowedItGivesTheLookItThenShows)
{
    const struct {
        const char* Name;
        std::function<TPixels(TWinControl*)> Print;
    } Routes[] = {
        {"PaintTo",
         [](TWinControl* Control) {
             return DrawnPixels(Control->Handle(), TPrintArea::Window,
                                [Control](HDC DC) { Control->PaintTo(DC, 0, 0); });
         }},
        {"WM_PRINT", [](TWinControl* Control) { return PrintedPixels(Control->Handle(), TPrintRoute::Print); }},
    };
    for (const bool Skinned : {false, true})
        for (const auto& Route : Routes) {
            SCOPED_TRACE(std::string(Skinned ? "skinned, " : "plain, ") + Route.Name);
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TForm* Form = MakeForm(260, 160);
            Form->SetActiveControl(Place<TButton>(Form, 180, 120, 60, 25));
            auto* Bar = Place<TkCoolBar>(Form, 0, 0, 200, 30);
            auto* Tools = Place<TkToolBar>(Form, 0, 0, 120, 22);
            New<TToolButton>(Form)->SetParent(Tools);
            TCoolBand* Band = Bar->AddBand();
            Band->SetText("Band");
            Band->SetControl(Tools);
            Bar->HandleNeeded();
            const TPixels Early = Route.Print(Bar);
            Form->Show();
            Pump();
            ScreenImage(Bar->Handle());
            EXPECT_EQ(PixelsDiffer(ScreenPixels(Bar->Handle(), TPrintArea::Window), Early), "");
            Form->Free();
            Pump();
        }
}

// Wherever the platform's bar lays its bands out, each band's header lies in the bar's client
// area, a row high, ending where its control begins: two bands, a control lower than its row,
// one made lower and the bands laid out again, a vertical bar, a bar with edges. A lone band
// gets no grip from the platform's bar: only its grip's width lies before the client.
TEST(kCoolBar, ABandsHeaderLiesInItsRowBesideItsControlWhereverTheBarLaysItOut)
{
    struct TCase {
        const char* Name;
        int Bands;
        bool Labelled;  // the first band shows an image and a text
        int FirstHeight;
        bool Vertical;
        bool Edges;
        bool MadeLower;  // the second control made 10 pixels high, then the bands laid out again
    };
    const TCase Cases[] = {
        {"two bands", 2, false, 24, false, false, false},
        {"a control lower than its row", 2, false, 10, false, false, false},
        {"a control made lower, the bands laid out again", 2, false, 24, false, false, true},
        {"vertical", 2, false, 24, true, false, false},
        {"with edges", 2, false, 24, false, true, false},
        {"a lone band", 1, false, 24, false, false, false},
        {"a lone band with an image and a text", 1, true, 24, false, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        auto* Images = New<TImageList>(Form);
        Images->SetSize(16, 16);
        auto* Bar = Place<TkCoolBar>(Form, 0, 0, 300, 40);
        if (!C.Edges)
            Bar->SetEdgeBorders({});
        Bar->SetImages(Images);
        TCoolBand* First = Bar->AddBand();
        First->SetControl(Place<TSkinBox>(Form, 0, 0, 100, C.FirstHeight));
        if (C.Labelled) {
            First->SetText("Display");
            First->SetImageIndex(0);
        }
        if (C.Bands == 2) {
            TCoolBand* Second = Bar->AddBand();
            Second->SetBreak(false);
            Second->SetText("Other");
            Second->SetControl(Place<TSkinBox>(Form, 0, 0, 100, 24));
        }
        if (C.Vertical) {
            Bar->SetAlign(alLeft);
            Bar->SetVertical(true);
        }
        Form->Show();
        Pump();
        if (C.MadeLower) {
            Bar->Bands(1)->Control()->SetHeight(10);
            Bar->SetShowText(false);
            Bar->SetShowText(true);
            Pump();
        }
        for (int Index = 0; Index < Bar->BandCount(); ++Index) {
            SCOPED_TRACE("band " + std::to_string(Index));
            TCoolBand* Band = Bar->Bands(Index);
            const TWinControl* Control = Band->Control();
            const TRect R = Bar->BandHeaderRect(Band);
            const int Before = C.Bands == 1 ? Bar->GripWidth(Band) : 0;
            if (C.Vertical) {
                EXPECT_EQ(R.Bottom, Control->Top());
                EXPECT_GE(R.Top + Before, 0);
                EXPECT_GE(R.Left, 0);
                EXPECT_LE(R.Right, Bar->ClientWidth());
            } else {
                EXPECT_EQ(R.Right, Control->Left());
                EXPECT_GE(R.Left + Before, 0);
                EXPECT_GE(R.Top, 0);
                EXPECT_LE(R.Bottom, Bar->ClientHeight());
            }
        }
        Form->Free();
    }
}
