// A form with each of the bars and pages (cool bar with tool bars, scroll bar, up-down,
// page control), its pictures for a person to look at, and its look under the team's
// test skin, which holds none of their sections: every one keeps its plain look.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Components/skins/bars/kCoolBar.h"
#include "Components/skins/bars/kPageControl.h"
#include "Components/skins/bars/kScrollBar.h"
#include "Components/skins/bars/kUpDown.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/core/FilePaths.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/TestSkinFolder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/SkinRemoved.h"

namespace {
// GetModuleFileNameA with a null module gives the running program's path, and ExtractFilePath
// keeps its folder, so the saved pictures land beside the test binary.
std::string PictureFolder()
{
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return ExtractFilePath(Path);
}

// The constructor builds the whole form. The destructor frees only the form, which owns the tool
// buttons and sheets it was given as owner.
struct TBarsShowcase {
    TBarsShowcase()
    {
        Form = MakeForm(360, 240);
        Form->SetCaption("Tarn Device Browser - bars and pages");
        Cool = Place<TkCoolBar>(Form, 0, 0, 360, 30);
        // There are two tool bars, the first band with empty text and the second with text. Each
        // bar gets three check-style buttons and is put into its own cool-bar band with no break.
        // The button test asserts that count of three.
        for (const char* Text : {"", "Display"}) {
            auto* Bar = Place<TkToolBar>(Form, 0, 0, 120, 22);
            Bars.push_back(Bar);
            for (int I = 0; I < 3; ++I) {
                auto* Button = New<TToolButton>(Form);
                Button->SetStyle(tbsCheck);
                Button->SetParent(Bar);
            }
            TCoolBand* Band = Cool->AddBand();
            Band->SetBreak(false);
            Band->SetText(Text);
            Band->SetControl(Bar);
        }
        // The bounds are given again after the kind changes, which fixes the bar at 20 x 190
        // whatever SetKind did to them.
        Scroll = Place<TkScrollBar>(Form, 330, 40, 20, 190);
        Scroll->SetKind(sbVertical);
        Scroll->SetBounds(330, 40, 20, 190);
        // The first test checks this position again under the test skin, to show that skinning
        // left it alone.
        Scroll->SetPosition(30);
        UpDown = Place<TkUpDown>(Form, 300, 40, 20, 40);
        Pages = Place<TkPageControl>(Form, 10, 40, 280, 190);
        for (const char* Caption : {"Output", "Input"}) {
            auto* Sheet = New<TkTabSheet>(Form);
            Sheet->SetCaption(Caption);
            Sheet->SetPageControl(Pages);
        }
        Pages->SetShowCloseBtns(true);
    }
    ~TBarsShowcase() { Form->Free(); }

    // The pump lets the paints asked for by Show finish before the screen is copied. The picture
    // includes the frame, with pixel (x, y) at window point (x, y).
    TBitmapPtr Picture()
    {
        Form->Show();
        Pump();
        return ScreenImage(Form->Handle());
    }
    // A control's rectangle in the form's picture.
    TRect InPicture(TControl* Control) const
    {
        RECT Window;
        GetWindowRect(Form->Handle(), &Window);
        const TPoint Client = Form->ClientToScreen({0, 0});
        TRect R = Control->BoundsRect();
        OffsetRect(R, Client.X - Window.left, Client.Y - Window.top);
        return R;
    }

    TForm* Form;
    TkCoolBar* Cool;
    std::vector<TkToolBar*> Bars;
    TkScrollBar* Scroll;
    TkUpDown* UpDown;
    TkPageControl* Pages;
};

// Only the pixels inside R are compared, and R must lie inside both pictures. The first differing
// pixel returns false.
bool SameRegion(TBitmap* A, TBitmap* B, const TRect& R)
{
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y))
                return false;
    return true;
}

// The default manager while it lives, active, a colour pair for each section; the first,
// TOOLBAR, is BarColor. It has no TOOLBUTTON section.
constexpr TColor BarColor = RGB(40, 200, 90);
// There are nine sections, with Hue running from 0 to 8. Hue 0 gives the TOOLBAR colour
// RGB(40,200,90), which is BarColor, and Hue 1 gives RGB(60,185,100). Activity is set directly on
// the skin data rather than through loading a skin.
TkSkinManager* MakeBarsSkin()
{
    auto* Manager = New<TkSkinManager>(nullptr);
    int Hue = 0;
    for (const char* Name : {"TOOLBAR", "GRIPH", "SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLSLIDERV", "SCROLLBAR1V",
                             "SCROLLBAR2V", "PAGECONTROL", "TABTOP"}) {
        TkGeneralData Data;
        Data.ClassName = Name;
        Data.Color = RGB(40 + 20 * Hue, 200 - 15 * Hue, 90 + 10 * Hue);
        Data.HotColor = RGB(200 - 10 * Hue, 60 + 15 * Hue, 120);
        Data.FontColor[0] = clWhite;
        Manager->Sections().push_back(Data);
        ++Hue;
    }
    Manager->UpdateCommonIndexes();
    Manager->SkinData()->Active = true;
    return Manager;
}
}

// The plain picture is taken before any manager exists. The showcase is then rebuilt after the
// skin loads, so its controls are created under the manager.
TEST(SkinnedBarsForm, ATestSkinWithoutTheirSectionsLeavesThePlainLook)
{
    TBitmapPtr Plain;
    {
        TBarsShowcase Showcase;
        Plain = Showcase.Picture();
        Plain->SaveToFile(PictureFolder() + "skinned-bars.bmp");
    }
    testskin::TSkinFolder Skins;
    Skins.AddFolder("Tarn", testskin::TarnItems(Skins.Scratch()));
    auto* Manager = New<TkSkinManager>(nullptr);
    Manager->SetSkinDirectory(Skins.Root);
    // The showcase form stays plain when the dialog hook sees it activated.
    Manager->SetSkinningRules({srStdDialogs, srThirdParty});
    Manager->SetSkinName("Tarn");
    // The skin must have loaded and turned the manager on, or "no change" would only mean "no
    // skin".
    ASSERT_TRUE(Manager->SkinData()->Active);
    {
        TBarsShowcase Showcase;
        TBitmapPtr Skinned = Showcase.Picture();
        Skinned->SaveToFile(PictureFolder() + "skinned-bars-testskin.bmp");
        EXPECT_FALSE(Showcase.Cool->SkinData()->Skinned());
        EXPECT_FALSE(Showcase.Scroll->IsSkinActive());
        EXPECT_FALSE(Showcase.Pages->SkinData()->Skinned());
        // Each control's rectangle must match the plain picture pixel for pixel.
        for (TControl* Control : std::initializer_list<TControl*>{Showcase.Cool, Showcase.Scroll, Showcase.UpDown,
                                                                  Showcase.Pages}) {
            SCOPED_TRACE(Control->ClassName());
            EXPECT_TRUE(SameRegion(Plain.get(), Skinned.get(), Showcase.InPicture(Control)));
        }
        EXPECT_EQ(Showcase.Scroll->Position(), 30);
    }
    Manager->Free();
}

TEST(SkinnedBarsForm, ASkinWithTheirSectionsPaintsEveryOne)
{
    TBitmapPtr Plain;
    {
        TBarsShowcase Showcase;
        Plain = Showcase.Picture();
    }
    // The manager is made between the two showcases, so only the second one is created under it.
    TkSkinManager* Manager = MakeBarsSkin();
    {
        TBarsShowcase Showcase;
        TBitmapPtr Skinned = Showcase.Picture();
        Skinned->SaveToFile(PictureFolder() + "skinned-bars-skinned.bmp");
        EXPECT_TRUE(Showcase.Cool->SkinData()->Skinned());
        // The cool bar is expected to have resolved its grip to the manager's GRIPH section.
        EXPECT_EQ(Showcase.Cool->GripIndex(), Manager->GetSkinIndex("GRIPH"));
        // Band 1 is the band with text, and its header must take up some height.
        EXPECT_GT(Showcase.Cool->BandHeaderRect(Showcase.Cool->Bands(1)).Height(), 0);
        EXPECT_TRUE(Showcase.Scroll->IsSkinActive());
        EXPECT_TRUE(Showcase.Pages->SkinData()->Skinned(true));
        for (TControl* Control : std::initializer_list<TControl*>{Showcase.Cool, Showcase.Scroll, Showcase.UpDown,
                                                                  Showcase.Pages}) {
            SCOPED_TRACE(Control->ClassName());
            // Each control's rectangle must differ somewhere from the plain picture.
            EXPECT_FALSE(SameRegion(Plain.get(), Skinned.get(), Showcase.InPicture(Control)));
        }
    }
    Manager->Free();
}

// The skin has no TOOLBUTTON section: each button of the tool bars in the cool bar's bands
// shows what lies under it, the cool bar's band background.
TEST(SkinnedBarsForm, ToolButtonsWithoutTheirSectionShowTheBandBackground)
{
    TkSkinManager* Manager = MakeBarsSkin();
    {
        TBarsShowcase Showcase;
        Showcase.Picture();
        TkCoolBar* Cool = Showcase.Cool;
        // The sample point is mapped into the cool bar's cache by adding the cool bar's client
        // offset, the bar's position within it, the bar's own client offset and the point. For
        // example, 2 + 10 + 0 + 5 gives cache column 17.
        const TRect CoolClient = GetClientRectInWindow(Cool->Handle());
        for (TkToolBar* Bar : Showcase.Bars) {
            TBitmapPtr Shown = ScreenImage(Bar->Handle());
            // The cache is read after ScreenImage has redrawn the bar, so both views come from the
            // same paint.
            TBitmap* Band = Cool->SkinData()->CacheBmp.get();
            const TRect BarClient = GetClientRectInWindow(Bar->Handle());
            ASSERT_EQ(Bar->ButtonCount(), 3);
            for (int I = 0; I < Bar->ButtonCount(); ++I) {
                SCOPED_TRACE(testing::Message() << Bar->Left() << " button " << I);
                const TRect B = Bar->GetButtonRect(I);
                // Three samples per button: just inside the top-left corner, the centre, and near
                // the right edge at mid height.
                const int Middle = (B.Top + B.Bottom) / 2;
                for (const TPoint P : {TPoint{B.Left + 1, B.Top + 1}, TPoint{(B.Left + B.Right) / 2, Middle},
                                       TPoint{B.Right - 2, Middle}}) {
                    const TColor Under = Band->Canvas()->Pixels(CoolClient.Left + Bar->Left() + BarClient.Left + P.X,
                                                                CoolClient.Top + Bar->Top() + BarClient.Top + P.Y);
                    // The band underneath carries the TOOLBAR colour, and the bar shows that same
                    // pixel where its button is.
                    EXPECT_EQ(Under, BarColor);
                    EXPECT_EQ(Shown->Canvas()->Pixels(BarClient.Left + P.X, BarClient.Top + P.Y), Under);
                }
            }
        }
    }
    Manager->Free();
}

TEST(SkinnedBarsForm, UnderTheirSkinEachBarShowsWhereARealPointerRestsAndIsPlainOnceItLeaves)
{
    TkSkinManager* Manager = MakeBarsSkin();
    {
        // The pointer is moved away before the form is built, so no control starts out hot.
        RestAway();
        TBarsShowcase Showcase;
        // Hot tracking is turned on so that a tab can show a hot look.
        Showcase.Pages->SetHotTrack(true);
        Showcase.Picture();
        // The real pointer's moves are only checked once the form is in front. If it cannot be
        // brought to the front, the test ends here.
        ASSERT_TRUE(BringToFront(Showcase.Form->Handle()));
        PumpWhatWaits();
        const TRect Tab = Showcase.Pages->TabRect(1);
        // The skin gives the scroll bar's tracks no look of their own under the pointer.
        struct TCase {
            const char* Name;
            TWinControl* Control;
            TPoint At;
            bool LooksHot;
        };
        const TCase Cases[] = {
            {"up-down", Showcase.UpDown, {10, 8}, true},
            {"scroll bar", Showcase.Scroll, {10, 100}, false},
            {"page control's tab", Showcase.Pages, {(Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2}, true},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            // This is each control's look before the pointer rests on it, and it must come back
            // once the pointer leaves.
            const std::vector<uint32_t> Plain = ShownImage(C.Control);
            RestOn(C.Control, C.At);
            EXPECT_TRUE(ShowsItsCurrentLook(C.Control));
            // The image changes under the pointer exactly when the case expects a hot look, which
            // the scroll bar does not have.
            EXPECT_EQ(ShownImage(C.Control) != Plain, C.LooksHot);
            RestAway();
            EXPECT_EQ(ShownImage(C.Control), Plain);
            EXPECT_TRUE(ShowsItsCurrentLook(C.Control));
        }
    }
    Manager->Free();
}

TEST(SkinnedBars, EachShowsItsUnskinnedLookWhenTheSkinGoesAndTheSkinnedOneWhenItComesBack)
{
    skinlook::TSkinnedLook Skin;
    // Each row gives a name, a factory and a width and height. The lambda turns the manager off
    // and on again for the removal and the return.
    ExpectEachSkinRemovedThenGivenAgain({{"cool bar", &PlaceOwnColoured<TkCoolBar>, 120, 30},
                                         {"page control", &PlaceOwnColoured<TkPageControl>, 120, 60},
                                         {"scroll bar", &PlaceOwnColoured<TkScrollBar>, 120, 17},
                                         {"up-down", &PlaceOwnColoured<TkUpDown>, 17, 24}},
                                        [&](bool On) { Skin.Manager->SetActive(On); });
}
