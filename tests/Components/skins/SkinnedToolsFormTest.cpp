// A form with every skinned control, laid out as the browser's screens place them, and its
// pictures for a person to look at: once plain, once with the team's test skin.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kLabel.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/tools/kComboEdit.h"
#include "Components/skins/tools/kGlyphUtils.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kScrollBox.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "Components/skins/tools/kSplitter.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/core/FilePaths.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/SkinRemoved.h"

namespace {
// Returns the folder of the running test program, where the pictures are saved.
std::string ProgramFolderPath()
{
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return ExtractFilePath(Path);
}

// Builds the form with every control. The edit glyphs are created before the form and freed only
// after it, so the combo edit never outlives them. Check and State keep explicit sizes, and State
// uses the LOOKPANEL section.
struct TEveryControlForm {
    TEveryControlForm()
    {
        CreateDefaultEditGlyphs();
        Form = MakeForm(460, 250);
        Form->SetCaption("Tarn Device Browser - every skinned control");
        Header = Place<TkPanel>(Form, 0, 0, 460, 34);
        // The header is aligned to the top, so it holds the first 34 pixels. The back button and
        // the path combo edit sit inside it.
        Header->SetAlign(alTop);
        Header->SetCaption("");
        Back = Place<TkSpeedButton>(Header, 4, 4, 56, 26);
        Back->SetFlat(true);
        Back->SetCaption("Back");
        Back->SetButtonStyle(tbsDropDown);
        auto* Path = Place<TkComboEdit>(Header, 84, 6, 220, 21);
        Path->SetText("Ethernet Tarnboxes");

        // The bar is placed at 34 and aligned to the top, so it stands directly under the header.
        Bar = Place<TkToolBar>(Form, 0, 34, 460, 29);
        Bar->SetAlign(alTop);
        Bar->SetShowCaptions(true);
        for (const char* Caption : {"Poll", "Identify", "", "Locked"}) {
            auto* Button = New<TToolButton>(Form);
            Button->SetCaption(Caption);
            // An empty caption makes a separator and the others become check buttons. Buttons 0 to
            // 3 are therefore Poll, Identify, the separator and Locked.
            Button->SetStyle(*Caption ? tbsCheck : tbsSeparator);
            Button->SetParent(Bar);
        }
        // Locked is shown pressed down, so the pictures show a down tool button.
        Bar->Buttons(3)->SetDown(true);

        Box = Place<TkScrollBox>(Form, 8, 72, 150, 150);
        auto* Channels = Place<TkLabel>(Box, 6, 6, 10, 10);
        Channels->SetCaption("Channels");
        // The splitter sits in the gap between the scroll box (8 to 158) and the controls to its
        // right.
        Splitter = Place<TkSplitter>(Form, 162, 72, 6, 150);

        Address = Place<TkMaskEdit>(Form, 180, 80, 120, 21);
        Address->SetText("192.168.0.197");
        auto* Timeout = Place<TkComboBox>(Form, 180, 112, 160, 21);
        Timeout->SetStyle(csDropDownList);
        for (const char* Text : {"No DHCP", "2 seconds", "6 seconds (2+4)"})
            Timeout->Items()->Add(Text);
        Timeout->SetItemIndex(1);
        Check = Place<TkCheckBox>(Form, 180, 144, 120, 17);
        Check->SetCaption("Use DHCP");
        // AutoSize is turned off before SetBounds, so the 20-pixel height is kept.
        Check->SetAutoSize(false);
        Check->SetBounds(180, 144, 120, 20);
        Check->SetChecked(true);
        auto* State = Place<TkLabel>(Form, 180, 176, 120, 24);
        // As with the check box, AutoSize is turned off first, so the label keeps its 120 by 24
        // bounds.
        State->SetAutoSize(false);
        State->SetBounds(180, 176, 120, 24);
        State->SetCaption("Not alive");
        State->SetSkinSection("LOOKPANEL");
    }
    ~TEveryControlForm()
    {
        Form->Free();
        FreeDefaultEditGlyphs();
    }

    // The form as the screen shows it, saved under Name in the test program's folder.
    TBitmapPtr Picture(const char* Name)
    {
        Form->Show();
        // The form is pumped so it has painted before it is captured. EXPECT rather than ASSERT
        // lets the colour checks run even if saving fails.
        Pump();
        TBitmapPtr Shown = ScreenImage(Form->Handle());
        const std::string Path = ProgramFolderPath() + Name;
        Shown->SaveToFile(Path);
        EXPECT_TRUE(FileExists(Path));
        return Shown;
    }
    // A client point of Control as a point of the picture.
    TPoint InPicture(TControl* Control, int X, int Y) const
    {
        RECT Window;
        GetWindowRect(Form->Handle(), &Window);
        const TPoint Screen = Control->ClientToScreen({X, Y});
        return {Screen.X - Window.left, Screen.Y - Window.top};
    }
    TColor At(TBitmap* Picture, TControl* Control, int X, int Y) const
    {
        const TPoint P = InPicture(Control, X, Y);
        return Picture->Canvas()->Pixels(P.X, P.Y);
    }

    TForm* Form;
    TkPanel* Header;
    TkSpeedButton* Back;
    TkToolBar* Bar;
    TkSplitter* Splitter;
    TkMaskEdit* Address;
    TkScrollBox* Box;
    TkCheckBox* Check;
};
}

TEST(SkinnedToolsForm, PicturesOfEveryControlPlainAndSkinned)
{
    {
        TEveryControlForm Plain;
        TBitmapPtr Picture = Plain.Picture("skinned-tools-plain.bmp");
        // The point (120, 120) lies inside the scroll box, clear of its label at (6, 6).
        EXPECT_EQ(Plain.At(Picture.get(), Plain.Box, 120, 120), ColorToRGB(Plain.Box->Color()));
        // Without the skin, the bar's free end must not already show the colour that the skinned
        // check below expects.
        EXPECT_NE(Plain.At(Picture.get(), Plain.Bar, 440, 14), TColor(0x664444));
    }
    skinlook::TSkinnedLook Skin;
    // The colour checks that follow mean something only if the Tarn skin actually loaded.
    ASSERT_TRUE(Skin.Active());
    TEveryControlForm Skinned;
    TBitmapPtr Picture = Skinned.Picture("skinned-tools-skinned.bmp");
    // The sections of the controls' own: the scroll box's inside, the tool bar's free end,
    // the check box beside its caption.
    EXPECT_EQ(Skinned.At(Picture.get(), Skinned.Box, 120, 120), TColor(0xBBBBBB));
    // The point (440, 14) lies to the right of the last tool button, in the bar's free end.
    EXPECT_EQ(Skinned.At(Picture.get(), Skinned.Bar, 440, 14), TColor(0x664444));
    // The point (110, 10) lies near the right edge of the 120-wide check box, beside its caption.
    EXPECT_EQ(Skinned.At(Picture.get(), Skinned.Check, 110, 10), TColor(0x777777));
}

TEST(SkinnedToolsForm, UnderTheTestSkinEachControlIsHotOnlyWhileARealPointerRestsOnIt)
{
    skinlook::TSkinnedLook Skin;
    RestAway();
    TEveryControlForm Every;
    Every.Address->SkinData()->SetSkinSection("LOOKEDIT");
    Every.Form->Show();
    ASSERT_TRUE(BringToFront(Every.Form->Handle()));
    Every.Check->SetFocus();
    PumpWhatWaits();
    RECT Poll{};
    // This asks the bar for the rectangle of button 0 (Poll) in the bar's client coordinates. The
    // case rests the pointer at the rectangle's centre.
    SendMessageA(Every.Bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&Poll));
    struct TCase {
        const char* Name;
        TControl* Shown;
        TControl* Under;
        TPoint At;
    };
    // Here each case's shown control is also the one the pointer rests on.
    const TCase Cases[] = {
        {"tool button", Every.Bar, Every.Bar, {(Poll.left + Poll.right) / 2, (Poll.top + Poll.bottom) / 2}},
        {"splitter", Every.Splitter, Every.Splitter, {3, 70}},
        {"edit", Every.Address, Every.Address, {60, 10}},
        {"speed button", Every.Back, Every.Back, {20, 13}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<uint32_t> Plain = ShownImage(C.Shown);
        RestOn(C.Under, C.At);
        // A state change may fade in.
        EXPECT_TRUE(IdleUntil([&] { return ShownImage(C.Shown) != Plain && ShowsItsCurrentLook(C.Shown); }, 3000));
        RestAway();
        EXPECT_TRUE(IdleUntil([&] { return ShownImage(C.Shown) == Plain; }, 3000));
    }
}

// A container's events tell of the container itself: the pointer on one of its controls is
// not on it, also when the pointer came to that control from outside or left from it.
TEST(SkinnedToolsForm, AContainersMouseEventsFollowARealPointerOnItselfAndNotOnItsControls)
{
    // The same checks run plain and skinned. The optional holds a skin manager only in the skinned
    // round. Every is declared after it, so the form is freed first.
    for (const bool Skinned : {false, true}) {
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        RestAway();
        TEveryControlForm Every;
        Every.Form->Show();
        ASSERT_TRUE(BringToFront(Every.Form->Handle()));
        std::string Heard;
        // Listen replaces the container's enter and leave handlers with ones that append, for
        // example, "H+ " and "H- " to Heard.
        const auto Listen = [&Heard](auto* Container, char Name) {
            Container->OnMouseEnter = [&Heard, Name](TObject*) { Heard += std::string(1, Name) + "+ "; };
            Container->OnMouseLeave = [&Heard, Name](TObject*) { Heard += std::string(1, Name) + "- "; };
        };
        Listen(Every.Header, 'H');
        Listen(Every.Box, 'B');
        struct TCase {
            TControl* Container;
            TControl* Child;
            TPoint Free;
            const char* Expected;
        };
        // Trace of a case: the pointer starts on the child, so nothing is heard. Moving to the
        // free point gives "H+ ", moving back onto the child gives "H- ", and leaving the form
        // adds nothing. The free points (400, 17) and (100, 100) lie clear of the path edit and of
        // the Channels label.
        const TCase Cases[] = {
            {Every.Header, Every.Back, {400, 17}, "H+ H- "},
            {Every.Box, Every.Box->Controls(0), {100, 100}, "B+ B- "},
        };
        for (const TCase& C : Cases) {
            // The class name tells the header case from the scroll box case in the failure trace.
            SCOPED_TRACE(std::string(Skinned ? "skinned " : "plain ") + C.Container->ClassName());
            Heard.clear();
            RestOn(C.Child, {3, 3});
            RestOn(C.Container, C.Free);
            RestOn(C.Child, {3, 3});
            RestAway();
            EXPECT_EQ(Heard, C.Expected);
        }
    }
}

// Each skinned control of a form that was never shown, printed (its PaintTo, and WM_PRINT to
// its window): the picture is what the screen shows once the form shows. The focus rests on
// a button of its own, so that no control shows itself focused on the screen alone.
TEST(SkinnedToolsForm, UnderTheTestSkinAControlPrintedBeforeItsFormShowedGivesTheLookItThenShows)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
    };
    const TCase Cases[] = {
        {"edit",
         [](TForm* Form) -> TWinControl* {
             auto* Edit = Place<TkMaskEdit>(Form, 20, 20, 120, 24);
             Edit->SkinData()->SetSkinSection("LOOKEDIT");
             Edit->SetText("Stage left");
             return Edit;
         }},
        {"check box",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TkCheckBox>(Form, 20, 20, 120, 24);
             Box->SetCaption("Use DHCP");
             Box->SetState(cbChecked);
             return Box;
         }},
        {"combo box",
         [](TForm* Form) -> TWinControl* {
             auto* Combo = Place<TkComboBox>(Form, 20, 20, 120, 24);
             Combo->SetStyle(csDropDownList);
             Combo->Items()->Add("2 seconds");
             Combo->SetItemIndex(0);
             return Combo;
         }},
        {"combo edit",
         [](TForm* Form) -> TWinControl* {
             auto* Combo = Place<TkComboEdit>(Form, 20, 20, 120, 24);
             Combo->SetText("Stage left");
             return Combo;
         }},
        {"panel",
         [](TForm* Form) -> TWinControl* {
             auto* Panel = Place<TkPanel>(Form, 20, 20, 120, 60);
             Panel->SkinData()->SetSkinSection("PANEL_LOW");
             Panel->SetCaption("Ports");
             return Panel;
         }},
        {"scroll box", [](TForm* Form) -> TWinControl* { return Place<TkScrollBox>(Form, 20, 20, 120, 60); }},
        {"scroll box that has to scroll",
         [](TForm* Form) -> TWinControl* {
             // The button starts at 100, below the 60-high box, so the box has to scroll.
             auto* Box = Place<TkScrollBox>(Form, 20, 20, 120, 60);
             Place<TButton>(Box, 0, 100, 30, 20);
             return Box;
         }},
    };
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
    skinlook::TSkinnedLook Look;
    for (const TCase& Case : Cases) {
        for (const auto& Route : Routes) {
            SCOPED_TRACE(std::string(Case.Name) + ", " + Route.Name);
            TForm* Form = MakeForm(260, 160);
            Form->SetActiveControl(Place<TButton>(Form, 180, 120, 60, 25));
            TWinControl* Control = Case.Make(Form);
            // The window is created here although the form is hidden, so both routes have a handle
            // to print through.
            Control->HandleNeeded();
            const TPixels Early = Route.Print(Control);
            Form->Show();
            Pump();
            ScreenImage(Control->Handle());
            // PixelsDiffer gives "" when the two pictures are equal, so a failure reports what
            // differs.
            EXPECT_EQ(PixelsDiffer(ScreenPixels(Control->Handle(), TPrintArea::Window), Early), "");
            // Each case and route gets a fresh form, freed and pumped before the next one.
            Form->Free();
            Pump();
        }
    }
}

namespace {
// A scroll box whose child lies beyond it both ways, so that it shows both bars.
TWinControl* PlaceScrolledBox(TForm* Form, int Left, bool Own, int Width, int Height)
{
    auto* Box = static_cast<TkScrollBox*>(PlaceOwnColoured<TkScrollBox>(Form, Left, Own, Width, Height));
    Place<TkPanel>(Box, 200, 150, 40, 20);
    return Box;
}
}

TEST(SkinnedTools, EachShowsItsUnskinnedLookWhenTheSkinGoesAndTheSkinnedOneWhenItComesBack)
{
    skinlook::TSkinnedLook Skin;
    // The tool bar case is 30 high rather than 60, and the scrolled box is made by
    // PlaceScrolledBox so that both of its bars are shown.
    ExpectEachSkinRemovedThenGivenAgain({{"panel", &PlaceOwnColoured<TkPanel>, 120, 60},
                                         {"scroll box", &PlaceOwnColoured<TkScrollBox>, 120, 60},
                                         {"scroll box with both bars", &PlaceScrolledBox, 120, 60},
                                         {"tool bar", &PlaceOwnColoured<TkToolBar>, 120, 30}},
                                        [&](bool On) { Skin.Manager->SetActive(On); });
}
