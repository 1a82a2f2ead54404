// A form with each of the skinned controls, laid out as the box screens place them, and
// its picture for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kLabel.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "platform/core/FilePaths.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/SkinRemoved.h"

namespace {
// Returns the folder of the running test program, taken from the path of its own module with the
// file name cut off; the picture is saved there.
std::string PictureFolder()
{
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return ExtractFilePath(Path);
}

// Builds the showcase form. The IP row is placed before the mask row, so First ends up as the
// first IP octet. The destructor frees the form, so each test's form lasts as long as its
// TShowcase.
struct TShowcase {
    TShowcase()
    {
        Form = MakeForm(330, 190);
        Form->SetCaption("Tarn Device Browser - skinned controls");
        AddLabel("IP", 8, 20);
        // With the lefts AddOctets gives, the four IP octets stand at 49, 80, 111 and 142 on row
        // 16, to the right of the "IP" label at 8.
        AddOctets(16, {"192", "168", "0", "197"});
        AddLabel("Mask", 8, 52);
        AddOctets(48, {"255", "255", "255", "0"});

        Dhcp = Place<TkCheckBox>(Form, 8, 80, 97, 17);
        Dhcp->SetCaption("Use &DHCP");
        Dhcp->SetAlignment(taLeftJustify);
        Dhcp->SetState(cbChecked);
        // Unlike Dhcp, this box is grayed and read-only, so the picture also shows the third
        // state.
        Locked = Place<TkCheckBox>(Form, 120, 80, 97, 17);
        Locked->SetCaption("Locked");
        Locked->SetState(cbGrayed);
        Locked->SetReadOnly(true);

        Timeout = Place<TkComboBox>(Form, 11, 125, 160, 21);
        // As a drop-down list, the combo shows only a chosen item; no item is chosen until a test
        // sets ItemIndex.
        Timeout->SetStyle(csDropDownList);
        for (const char* Text : {"No DHCP", "2 seconds", "6 seconds (2+4)", "14 seconds (6+8)"})
            Timeout->Items()->Add(Text);
        Timeout->BoundLabel()->SetCaption("DHCP Timeout");
        // sclTopLeft puts the caption above the combo; the first test checks that the caption's
        // bottom is not below the combo's top.
        Timeout->BoundLabel()->SetLayout(sclTopLeft);
        Timeout->BoundLabel()->SetActive(true);

        Name = Place<TkMaskEdit>(Form, 240, 125, 80, 21);
        Name->SetText("Stage left");
        Name->BoundLabel()->SetCaption("Name");
        Name->BoundLabel()->SetActive(true);

        Off = Place<TkLabel>(Form, 240, 160, 10, 10);
        Off->SetCaption("Not alive");
        // The label is disabled, so the picture also shows the disabled look.
        Off->SetEnabled(false);
    }
    ~TShowcase() { Form->Free(); }

    void AddLabel(const char* Caption, int Left, int Top)
    {
        auto* Label = Place<TkLabel>(Form, Left, Top, 10, 10);
        Label->SetCaption(Caption);
    }
    // Places one octet edit per text, 31 pixels apart (25 wide plus a gap of 6). First is set only
    // while it is still null, so later rows leave it on the first octet ever placed.
    void AddOctets(int Top, std::initializer_list<const char*> Texts)
    {
        int Left = 49;
        for (const char* Text : Texts) {
            auto* Octet = Place<TkMaskEdit>(Form, Left, Top, 25, 21);
            // The mask allows up to three digits and shows '_' for blanks; MaxLength keeps the
            // text to three characters as well.
            Octet->SetEditMask("999;1;_");
            Octet->SetMaxLength(3);
            // The inside is set to white on purpose: the first test checks for a white pixel
            // there.
            Octet->SetColor(clWhite);
            Octet->Font()->SetColor(clBlack);
            Octet->SetText(Text);
            First = First ? First : Octet;
            Left += 31;
        }
    }

    TForm* Form;
    TkMaskEdit* First = nullptr;
    TkCheckBox* Dhcp;
    TkCheckBox* Locked;
    TkComboBox* Timeout;
    TkMaskEdit* Name;
    TkLabel* Off;
};
}

TEST(SkinnedControlsForm, ShowsEachControlInItsPlainLook)
{
    TShowcase Showcase;
    Showcase.Form->Show();
    // Index 2 chooses "6 seconds (2+4)", so the combo has text whose pixels can be counted.
    Showcase.Timeout->SetItemIndex(2);
    Showcase.Name->SetFocus();
    // The form is pumped so it has painted before the screen is captured.
    Pump();

    const std::string Path = PictureFolder() + "skinned-controls.bmp";
    TBitmapPtr Picture = ScreenImage(Showcase.Form->Handle());
    Picture->SaveToFile(Path);
    EXPECT_TRUE(FileExists(Path));
    // Client points in the picture.
    RECT Window;
    // The picture covers the whole window, frame included, but BoundsRect is in client
    // coordinates. InPicture moves a rectangle by the client origin's offset from the window
    // corner: for example, a client origin 8 right of and 31 below the corner adds (8, 31).
    GetWindowRect(Showcase.Form->Handle(), &Window);
    const TPoint Client = Showcase.Form->ClientToScreen({0, 0});
    auto InPicture = [&](TRect R) {
        OffsetRect(R, Client.X - Window.left, Client.Y - Window.top);
        return R;
    };

    // The octet edits are white inside, the form around them its face colour.
    const TRect Octet = InPicture(Showcase.First->BoundsRect());
    // This point is 4 pixels in from the bottom-right corner, inside the border, where the white
    // fill shows.
    EXPECT_EQ(Picture->Canvas()->Pixels(Octet.Right - 4, Octet.Bottom - 4), clWhite);
    // This point is 3 pixels left of the first octet, on the form itself, so it should show the
    // face colour.
    EXPECT_EQ(Picture->Canvas()->Pixels(Octet.Left - 3, Octet.Top), ColorToRGB(clBtnFace));
    // The combo box shows its item, its label stands above it.
    const TRect Combo = InPicture(Showcase.Timeout->BoundsRect());
    // The count covers the left 80 pixels of the combo, inset by 3. More than 10 text-coloured
    // pixels there means the item's text is drawn.
    EXPECT_GT(CountColor(Picture.get(), {Combo.Left + 3, Combo.Top + 3, Combo.Left + 80, Combo.Bottom - 3},
                         ColorToRGB(clWindowText)),
              10);
    const TRect Caption = InPicture(Showcase.Timeout->BoundLabel()->TheLabel()->BoundsRect());
    EXPECT_LT(Caption.Bottom, Combo.Top + 1);
    EXPECT_GT(CountColor(Picture.get(), Caption, ColorToRGB(clWindowText)), 10);
    // The check box's box is white inside.
    const TRect Box = InPicture(Showcase.Dhcp->BoundsRect());
    // The caption is left-justified, so the test looks for the box in the rightmost 14 pixels.
    EXPECT_GT(CountColor(Picture.get(), {Box.Right - 14, Box.Top, Box.Right, Box.Bottom}, clWhite), 10);
}

TEST(SkinnedControlsForm, UnderTheTestSkinEachControlIsHotOnlyWhileARealPointerRestsOnIt)
{
    skinlook::TSkinnedLook Skin;
    // The pointer is moved off the form before the form exists, so no control starts out hot.
    RestAway();
    TShowcase Showcase;
    Showcase.Name->SkinData()->SetSkinSection("LOOKEDIT");
    Showcase.Form->Show();
    ASSERT_TRUE(BringToFront(Showcase.Form->Handle()));
    // The focus goes to an octet that is not one of the cases, so none of the tested controls
    // shows a focused look.
    Showcase.First->SetFocus();
    PumpWhatWaits();
    struct TCase {
        const char* Name;
        TWinControl* Control;
    };
    const TCase Cases[] = {{"check box", Showcase.Dhcp}, {"combo box", Showcase.Timeout}, {"edit", Showcase.Name}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // This is the look before the pointer arrives. The hot look must differ from it, and the
        // control must return to it once the pointer leaves.
        const std::vector<uint32_t> Plain = ShownImage(C.Control);
        RestOn(C.Control, {C.Control->Width() / 2, C.Control->Height() / 2});
        // A state change may fade in.
        EXPECT_TRUE(IdleUntil([&] { return ShownImage(C.Control) != Plain && ShowsItsCurrentLook(C.Control); }, 3000));
        RestAway();
        EXPECT_TRUE(IdleUntil([&] { return ShownImage(C.Control) == Plain; }, 3000));
    }
}

TEST(SkinnedControls, EachShowsItsUnskinnedLookWhenTheSkinGoesAndTheSkinnedOneWhenItComesBack)
{
    skinlook::TSkinnedLook Skin;
    // Each case names a maker and the size of the control it places. The callback turns the
    // manager off and on, which removes and restores the skin.
    ExpectEachSkinRemovedThenGivenAgain({{"check box", &PlaceOwnColoured<TkCheckBox>, 120, 24},
                                         {"combo box", &PlaceOwnColoured<TkComboBox>, 120, 24},
                                         {"mask edit", &PlaceOwnColoured<TkMaskEdit>, 120, 24}},
                                        [&](bool On) { Skin.Manager->SetActive(On); });
}
