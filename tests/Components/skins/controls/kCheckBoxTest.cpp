#include "Components/skins/controls/kCheckBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kKitUtils.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ActnList.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/InputEvents.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {
// A shown form with the check box "Use DHCP" and an edit that holds the focus.
struct TBoxOnForm {
    TBoxOnForm()
    {
        Form = MakeForm(240, 100);
        Box = Place<TStoredSize<TkCheckBox>>(Form, 8, 8, 97, 17);
        Box->SetCaption("&Use DHCP");
        Box->OnClick = [this](TObject*) { Clicks.push_back(Box->State()); };
        Other = Place<TEdit>(Form, 8, 60, 100, 21);
        Form->Show();
        Other->SetFocus();
        Pump();
    }
    ~TBoxOnForm() { Form->Free(); }

    void ClickBox() { Click(Box->Handle(), 6, Box->Height() / 2); }
    // A checked box of 60 x 20 without caption: a skin's BOXCHECKED cells show at GlyphRect.
    void CheckedGlyphOnly()
    {
        Box->SetCaption("");
        Box->SetAutoSize(false);
        Box->SetBounds(8, 8, 60, 20);
        Box->SetChecked(true);
    }
    int WindowCheck() const { return static_cast<int>(SendMessageA(Box->Handle(), BM_GETCHECK, 0, 0)); }

    TForm* Form;
    TStoredSize<TkCheckBox>* Box;
    TEdit* Other;
    std::vector<TCheckBoxState> Clicks;
};

// The colours of a custom glyph's three cells: normal, hot, pressed.
constexpr TColor GlyphCells[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};

// A custom glyph of three 8 x 8 cells in GlyphCells over their opaque mask rows.
TBitmapPtr ThreeCellGlyph()
{
    TBitmapPtr Glyph(New<TBitmap>());
    Glyph->SetPixelFormat(pf24bit);
    Glyph->SetSize(24, 16);
    for (int Cell = 0; Cell < 3; ++Cell)
        skinfixture::FillPixels(Glyph.get(), Rect(8 * Cell, 0, 8 * Cell + 8, 8), GlyphCells[Cell]);
    skinfixture::FillPixels(Glyph.get(), Rect(0, 8, 24, 16), clBlack);
    return Glyph;
}

TSize TextSize(TFont* Font, const std::string& Text)
{
    TBitmapPtr Measure(New<TBitmap>());
    Measure->Canvas()->SetFont(Font);
    return Measure->Canvas()->TextExtent(Text);
}
}

TEST(kCheckBox, ACodeMadeBoxCarriesItsSkinState)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TkCheckBox>(Form, 8, 8, 97, 17);
    TkCommonData* Data = Box->SkinData();
    EXPECT_EQ(Data->OwnerControl, Box);
    EXPECT_EQ(Data->ControlKind, 32);
    EXPECT_EQ(Data->SkinSection(), "CHECKBOX");
    EXPECT_EQ(Data->CacheBmp, nullptr);
    EXPECT_TRUE(Box->AutoSize());
    EXPECT_FALSE(Box->WordWrap());
    EXPECT_FALSE(Box->ReadOnly());
    EXPECT_EQ(Box->Margin(), 2);
    EXPECT_EQ(Box->TextIndent(), 0);
    EXPECT_TRUE(Box->ShowFocus());
    EXPECT_EQ(Box->Alignment(), taRightJustify);
    EXPECT_EQ(Box->State(), cbUnchecked);
    Form->Free();
}

TEST(kCheckBox, ItsSizeFollowsItsCaption)
{
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->Font()->SetSize(8);
    for (const std::string Caption : {"Use DHCP", "Use DHCP for the address of the box", "On"}) {
        Box->SetCaption(Caption);
        const TSize Text = TextSize(Box->Font(), Caption);
        EXPECT_EQ(Box->Width(), Text.cx + 20) << Caption;
        EXPECT_EQ(Box->Height(), std::max(Text.cy + 4, 20)) << Caption;
    }
    // Without AutoSize the bounds are the caller's.
    Box->SetAutoSize(false);
    Box->SetBounds(8, 8, 150, 17);
    Box->SetCaption("Use DHCP");
    EXPECT_EQ(Box->Width(), 150);
}

TEST(kCheckBox, ClicksAndTheSpaceBarStepThroughTheStates)
{
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Fixture.ClickBox();
    EXPECT_EQ(Box->State(), cbChecked);
    EXPECT_EQ(Fixture.WindowCheck(), BST_CHECKED);
    Box->SetFocus();
    PressKey(Box->Handle(), VK_SPACE);
    EXPECT_EQ(Box->State(), cbUnchecked);
    Box->SetAllowGrayed(true);
    Fixture.ClickBox();
    EXPECT_EQ(Box->State(), cbGrayed);
    EXPECT_EQ(Fixture.WindowCheck(), BST_INDETERMINATE);
    Fixture.ClickBox();
    EXPECT_EQ(Fixture.Clicks, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbGrayed, cbChecked}));
    EXPECT_FALSE(Box->Pressed());

    // A press is under way between button down and up.
    PostMessageA(Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
    Pump();
    EXPECT_TRUE(Box->Pressed());
    PostMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
    Pump();
    EXPECT_FALSE(Box->Pressed());
}

// The click (by the mouse or the space bar), the focus's coming and going and the resize
// of a box that fits a new caption, or its skin again at a refresh, are the caller's code: a
// handler may free the box, which is then touched no more; plain and skinned.
TEST(kCheckBox, ABoxFreedByItsClickItsFocusOrItsResizeIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByClick, BySpace, ByEnter, ByExit, ByResize, ByRefresh };
    const std::pair<const char*, TFreedBy> Events[] = {{"a click", ByClick},
                                                       {"a click by the space bar", BySpace},
                                                       {"the focus coming with a press", ByEnter},
                                                       {"the focus leaving", ByExit},
                                                       {"a longer caption", ByResize},
                                                       {"a refresh of the skin", ByRefresh}};
    for (const bool Skinned : {false, true}) {
        for (const auto& [Name, FreedBy] : Events) {
            SCOPED_TRACE(testing::Message() << Name << (Skinned ? ", skinned" : ", plain"));
            // Only a skin is refreshed.
            if (FreedBy == ByRefresh && !Skinned)
                continue;
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TBoxOnForm Fixture;
            TkCheckBox* Box = Fixture.Box;
            ASSERT_EQ(Box->SkinData()->Skinned(), Skinned);
            HWND Wnd = Box->Handle();
            if (FreedBy == ByRefresh) {
                // Stored with a size that does not fit the caption: the refresh fits it anew.
                Fixture.Box->SetStoredBounds(Box->Left(), Box->Top(), 200, 40);
                ASSERT_EQ(Box->Width(), 200) << "the stored size kept until the refresh";
            }
            if (FreedBy == BySpace || FreedBy == ByExit)
                Box->SetFocus();
            {
                TFreedMemoryWatch Watch;
                switch (FreedBy) {
                case ByClick:
                case BySpace: Box->OnClick = FreeingHandler(Box); break;
                case ByEnter: Box->OnEnter = FreeingHandler(Box); break;
                case ByExit: Box->OnExit = FreeingHandler(Box); break;
                case ByResize:
                case ByRefresh: Box->OnResize = FreeingHandler(Box); break;
                }
                switch (FreedBy) {
                case BySpace:
                    SendMessageA(Wnd, WM_KEYDOWN, VK_SPACE, 1);
                    SendMessageA(Wnd, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001));
                    break;
                case ByExit: Fixture.Other->SetFocus(); break;
                case ByResize: Box->SetCaption("&Use DHCP for every address"); break;
                case ByRefresh: SendSkinCommand(Box, SMC_REFRESH, reinterpret_cast<intptr_t>(Skin->Manager)); break;
                default: Click(Wnd, 6, 6);
                }
            }
            EXPECT_EQ(Box, nullptr);
        }
    }
}

TEST(kCheckBox, AReadOnlyBoxCannotBeToggledByTheUser)
{
    struct TGesture {
        const char* Name;
        std::function<void(TBoxOnForm&)> Run;
    };
    const TGesture Gestures[] = {
        {"click", [](TBoxOnForm& F) { F.ClickBox(); }},
        {"double click", [](TBoxOnForm& F) { DoubleClick(F.Box->Handle(), 6, F.Box->Height() / 2); }},
        {"space",
         [](TBoxOnForm& F) {
             F.Box->SetFocus();
             PressKey(F.Box->Handle(), VK_SPACE);
         }},
        {"accelerator", [](TBoxOnForm& F) { PressAltKey(F.Other->Handle(), 'U'); }},
    };
    for (const TGesture& Gesture : Gestures) {
        for (bool ReadOnly : {false, true}) {
            TBoxOnForm Fixture;
            Fixture.Box->SetReadOnly(ReadOnly);
            Gesture.Run(Fixture);
            const std::string Case = std::string(Gesture.Name) + (ReadOnly ? " read-only" : "");
            if (ReadOnly) {
                EXPECT_EQ(Fixture.Box->State(), cbUnchecked) << Case;
                EXPECT_EQ(Fixture.WindowCheck(), BST_UNCHECKED) << Case;
                EXPECT_TRUE(Fixture.Clicks.empty()) << Case;
            } else {
                // A double click toggles twice.
                EXPECT_FALSE(Fixture.Clicks.empty()) << Case;
                EXPECT_EQ(Fixture.Box->State(), Fixture.Clicks.back()) << Case;
            }
        }
    }
    // The program still sets a read-only box.
    TBoxOnForm Fixture;
    Fixture.Box->SetReadOnly(true);
    Fixture.Box->SetChecked(true);
    EXPECT_EQ(Fixture.WindowCheck(), BST_CHECKED);
    EXPECT_EQ(Fixture.Clicks, (std::vector<TCheckBoxState>{cbChecked}));
}

TEST(kCheckBox, CheckedIsIgnoredWhileTheBoxIsBuilt)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TkCheckBox>(Form, 8, 8, 97, 17);
    Box->BeginLoading();
    Box->SetChecked(true);
    EXPECT_EQ(Box->State(), cbUnchecked);
    Box->SetState(cbGrayed);
    Box->Loaded();
    EXPECT_EQ(Box->State(), cbGrayed);
    Box->SetChecked(true);
    EXPECT_TRUE(Box->Checked());
    Form->Free();
}

TEST(kCheckBox, AnActionSetsItsState)
{
    TBoxOnForm Fixture;
    auto* Action = New<TAction>(Fixture.Form);
    Action->SetCaption("Use DHCP");
    Action->SetChecked(true);
    Fixture.Box->SetAction(Action);
    EXPECT_TRUE(Fixture.Box->Checked());
    EXPECT_EQ(Fixture.Box->Caption(), "Use DHCP");
}

// An action's later changes reach a skinned box linked to it: the screen shows each step as a
// box made so.
TEST(kCheckBox, ALinkedActionsLaterChangesReachTheScreen)
{
    struct TStep {
        const char* Name;
        std::function<void(TAction*)> Make;
        const char* Caption;
        bool Checked;
        bool Enabled;
    };
    const TStep Steps[] = {
        {"linked", [](TAction*) {}, "Use DHCP", true, true},
        {"the action's caption changed", [](TAction* A) { A->SetCaption("Use DNS"); }, "Use DNS", true, true},
        {"the action unchecked", [](TAction* A) { A->SetChecked(false); }, "Use DNS", false, true},
        {"the action disabled", [](TAction* A) { A->SetEnabled(false); }, "Use DNS", false, false},
        {"the action enabled again", [](TAction* A) { A->SetEnabled(true); }, "Use DNS", false, true},
    };
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Linked = Fixture.Box;
    Linked->SkinData()->SetSkinSection("LOOKBUTTON");
    Linked->SetAnimatEvents({});
    auto* Action = New<TAction>(Fixture.Form);
    Action->SetCaption("Use DHCP");
    Action->SetChecked(true);
    Linked->SetAction(Action);
    ASSERT_TRUE(Linked->SkinData()->Skinned());
    ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        Step.Make(Action);
        auto* Made = Place<TkCheckBox>(Fixture.Form, 120, 8, Linked->Width(), Linked->Height());
        Made->SkinData()->SetSkinSection("LOOKBUTTON");
        Made->SetAnimatEvents({});
        Made->SetCaption(Step.Caption);
        Made->SetChecked(Step.Checked);
        Made->SetEnabled(Step.Enabled);
        Made->SetBounds(120, 8, Linked->Width(), Linked->Height());
        PumpWhatWaits();
        EXPECT_EQ(Linked->Caption(), Step.Caption);
        EXPECT_EQ(Linked->Checked(), Step.Checked);
        EXPECT_EQ(Linked->Enabled(), Step.Enabled);
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Made->Handle(), TPrintArea::Window),
                               ScreenPixels(Linked->Handle(), TPrintArea::Window)),
                  "");
        Made->Free();
    }
}

TEST(kCheckBox, AnswersTheSkinCommandsOnItsPlainPath)
{
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Fixture.Form->SetColor(clYellow);
    EXPECT_EQ(SendCommand(Box, SMC_ISSKINNED), 1);
    EXPECT_EQ(SendCommand(Box, SMC_GETAPPLICATION), reinterpret_cast<intptr_t>(Application));
    EXPECT_EQ(SendCommand(Box, SMC_GETBGCOLOR), clYellow);
    EXPECT_EQ(SendCommand(Box, SMC_GETSKININDEX), 0);

    // Removing the skin shows the box's state again; a refresh fits it to its caption.
    Box->SetChecked(true);
    SendMessageA(Box->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    SendCommand(Box, SMC_REMOVESKIN, 1);
    EXPECT_EQ(Fixture.WindowCheck(), BST_UNCHECKED);
    SendCommand(Box, SMC_REMOVESKIN, 0);
    EXPECT_EQ(Fixture.WindowCheck(), BST_CHECKED);
    const int Width = Box->Width();
    Box->SetWidth(200);
    SendCommand(Box, SMC_REFRESH, 0);
    EXPECT_EQ(Box->Width(), Width);
}

TEST(kCheckBox, LooksLikeThePlatformsCheckBox)
{
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetState(cbChecked);
    auto* Plain = Place<TCheckBox>(Fixture.Form, 120, 8, Box->Width(), Box->Height());
    Plain->SetCaption(Box->Caption());
    Plain->SetState(cbChecked);
    Pump();
    TBitmapPtr PlainImage = PrintImage(Plain->Handle());
    TBitmapPtr SkinnedImage = PrintImage(Box->Handle());
    EXPECT_TRUE(SamePixels(PlainImage.get(), SkinnedImage.get()));
    // The box's inside is white, its caption in the window text colour.
    const TRect Caption{16, 0, SkinnedImage->Width(), SkinnedImage->Height()};
    EXPECT_GT(CountColor(SkinnedImage.get(), {0, 0, 16, SkinnedImage->Height()}, clWhite), 10);
    EXPECT_GT(CountColor(SkinnedImage.get(), Caption, ColorToRGB(clWindowText)), 10);
}

TEST(kCheckBox, TheTestSkinShowsItsSectionAndItsGlyphInEachState)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetCaption("");
    Box->SetAutoSize(false);
    Box->SetBounds(8, 8, 60, 20);
    ASSERT_TRUE(Box->SkinData()->Skinned());
    Box->SetChecked(true);
    // The skin's BOXCHECKED: 8 x 8 cells at the margin, centred in the height.
    const TRect Glyph = Box->GlyphRect();
    EXPECT_EQ(Glyph, Rect(2, 6, 10, 14));
    struct TCase {
        const char* Name;
        std::function<void(TBoxOnForm&)> Enter;
        int ItemState;
        int GlyphCell;
    };
    const TCase Cases[] = {
        {"normal", [](TBoxOnForm&) {}, 0, 0},
        {"hot", [](TBoxOnForm& F) { F.Box->Perform(CM_MOUSEENTER, 0, 0); }, 1, 1},
        {"pressed",
         [](TBoxOnForm& F) {
             PostMessageA(F.Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             Pump();
         },
         1, 2},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Enter(Fixture);
        EXPECT_EQ(skinlook::WindowPixel(Box, 1, 10), skinlook::BorderOfState(C.ItemState));
        EXPECT_EQ(skinlook::WindowPixel(Box, 40, 10), C.ItemState ? TColor(0x888888) : TColor(0x777777));
        EXPECT_EQ(skinlook::WindowPixel(Box, Glyph.Left + 3, Glyph.Top + 4),
                  skinfixture::GlyphPixel(C.GlyphCell, 3, 4));
    }
    // Its own release toggles the box.
    PostMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_FALSE(Box->Checked());
    EXPECT_FALSE(Box->Pressed());

    // Its caption is written over the section in the section's font colour, in no box.
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    Fixture.Other->SetFocus();
    Box->SetCaption("WWWW");
    TBitmapPtr Shown = ScreenImage(Box->Handle());
    EXPECT_EQ(CountColor(Shown.get(), {0, 0, Box->Width(), Box->Height()}, clWhite), 0);
    EXPECT_GT(CountColor(Shown.get(), {0, 0, Box->Width(), Box->Height()}, clBlack), 10);

    Skin.Remove();
    EXPECT_FALSE(Box->SkinData()->Skinned());
    EXPECT_NE(skinlook::WindowPixel(Box, 40, 10), TColor(0x888888));
}

// A skin's check glyph of its own image is placed by the cells that image names, as the glyph
// painter draws it: one without mask rows or of other counts stands centred too.
TEST(kCheckBox, ASkinsOwnImageGlyphIsCentredByTheCellsItNames)
{
    const TColor Mark = RGB(250, 20, 250);
    const int Side = 8;
    for (const skinfixture::TOwnImageCounts& C : skinfixture::OwnImageCounts) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBoxOnForm Fixture;
        TkCheckBox* Box = Fixture.Box;
        Fixture.CheckedGlyphOnly();
        // The manager frees the bitmap with its image.
        TBitmap* Glyph = skinfixture::OwnImageGlyph(C, Side, Mark);
        TkMaskData& Image = Skin.Manager->Images()[size_t(Skin.Manager->CommonIndexes().CheckBoxes[0])];
        Image.Bmp = Glyph;
        Image.R = Rect(0, 0, Glyph->Width(), Glyph->Height());
        Image.ImageCount = C.Cells;
        Image.MaskType = C.MaskType;
        Box->SkinData()->BGChanged = true;
        const TRect Centred = Rect(2, (20 - Side) / 2, 2 + Side, (20 + Side) / 2);
        EXPECT_EQ(Box->GlyphRect(), Centred);
        for (const TBitmapPtr& Picture : {ScreenImage(Box->Handle()), PrintImage(Box->Handle())})
            EXPECT_EQ(CountColor(Picture.get(), Centred, Mark), Side * Side);
    }
}

// A handler of the press may disable the box: the disabled box hears no release, and the
// press ends with it. Enabled again, the box shows no pressed look and toggles at no key.
TEST(kCheckBox, ASkinnedBoxItsPressDisablesShowsNoPressWhenEnabledAgain)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Handler;
        UINT Press;
    };
    const TCase Cases[] = {{"OnEnter", WM_LBUTTONDOWN},
                           {"OnMouseDown", WM_LBUTTONDOWN},
                           {"OnDblClick", WM_LBUTTONDBLCLK}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Handler);
        TBoxOnForm Fixture;
        TkCheckBox* Box = Fixture.Box;
        Fixture.CheckedGlyphOnly();
        Fixture.Clicks.clear();
        const auto Disable = [Box] { Box->SetEnabled(false); };
        if (std::string(C.Handler) == "OnEnter")
            Box->OnEnter = [Disable](TObject*) { Disable(); };
        else if (std::string(C.Handler) == "OnMouseDown")
            Box->OnMouseDown = [Disable](TObject*, TMouseButton, TShiftState, int, int) { Disable(); };
        else
            Box->OnDblClick = [Disable](TObject*) { Disable(); };
        PostMessageA(Box->Handle(), C.Press, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Pump();
        ASSERT_FALSE(Box->Enabled());
        Box->OnEnter = nullptr;
        Box->OnMouseDown = nullptr;
        Box->OnDblClick = nullptr;
        Box->SetEnabled(true);
        Pump();
        EXPECT_FALSE(Box->Pressed());
        const TRect Glyph = Box->GlyphRect();
        EXPECT_EQ(skinlook::WindowPixel(Box, Glyph.Left + 3, Glyph.Top + 4), skinfixture::GlyphPixel(0, 3, 4));
        // A key released in the box toggles nothing.
        Box->SetFocus();
        PostMessageA(Box->Handle(), WM_KEYUP, VK_TAB, 0);
        Pump();
        EXPECT_TRUE(Box->Checked());
        EXPECT_TRUE(Fixture.Clicks.empty());
    }
}

// With the real pointer: a handler of the press (the focus's coming, the press itself) that
// disables or hides the box ends the press there. The mouse is let go at once, the release
// toggles nothing, the box back again shows no press, and the form's next click reaches
// another button.
TEST(kCheckBox, ASkinnedBoxItsPressDisablesOrHidesLetsTheMouseGoAndTogglesNothing)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Name;
        bool OnEnter;
        bool Hides;
    };
    const TCase Cases[] = {{"OnEnter disables", true, false},
                           {"OnEnter hides", true, true},
                           {"OnMouseDown disables", false, false},
                           {"OnMouseDown hides", false, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBoxOnForm Fixture;
        TkCheckBox* Box = Fixture.Box;
        Fixture.CheckedGlyphOnly();
        TNextButton Next(Fixture.Form, 120, 8);
        Pump();
        Fixture.Clicks.clear();
        const auto Cut = [Box, Hides = C.Hides] { DisableOrHide(Box, Hides); };
        if (C.OnEnter)
            Box->OnEnter = [Cut](TObject*) { Cut(); };
        else
            Box->OnMouseDown = [Cut](TObject*, TMouseButton, TShiftState, int, int) { Cut(); };
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        PressAt(Box->Handle(), {5, 5});
        ASSERT_TRUE(C.Hides ? !Box->Visible() : !Box->Enabled());
        EXPECT_NE(GetCapture(), Box->Handle()) << "held";
        EXPECT_FALSE(Box->Pressed()) << "held";
        ReleaseButton();
        EXPECT_TRUE(Box->Checked());
        EXPECT_TRUE(Fixture.Clicks.empty());
        Box->OnEnter = nullptr;
        Box->OnMouseDown = nullptr;
        BackAgainWithThePointerAway(Box);
        EXPECT_FALSE(Box->Pressed());
        const TRect Glyph = Box->GlyphRect();
        EXPECT_EQ(skinlook::WindowPixel(Box, Glyph.Left + 3, Glyph.Top + 4), skinfixture::GlyphPixel(0, 3, 4));
        EXPECT_TRUE(Next.ClickedByThePointer());
        EXPECT_TRUE(Box->Checked());
    }
    RestAway();
}

// A press on another control takes the focus from the box, whose OnExit may hide it: the box
// stays hidden, and shown again it looks as it prints.
TEST(kCheckBox, ASkinnedBoxHiddenByItsOnExitAtAnotherControlsPressStaysHidden)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetFocus();
    Pump();
    ASSERT_TRUE(Box->Focused());
    Box->OnExit = [Box](TObject*) { Box->SetVisible(false); };
    ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
    ClickAt(Fixture.Other->Handle(), {10, 10});
    ASSERT_FALSE(Box->Visible());
    EXPECT_FALSE(IsWindowVisible(Box->Handle()));
    Box->OnExit = nullptr;
    RestAway();
    Box->SetVisible(true);
    Pump();
    EXPECT_TRUE(IsWindowVisible(Box->Handle()));
    EXPECT_TRUE(ShowsItsCurrentLook(Box));
}

// Switched off and on while the focused box is shown, the dotted frame goes and comes at once.
TEST(kCheckBox, TheFocusFrameFollowsShowFocusWhileShown)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    ASSERT_TRUE(Box->SkinData()->Skinned());
    ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
    Box->SetFocus();
    Pump();
    const TBitmapPtr Framed = ScreenImage(Box->Handle());
    Box->SetShowFocus(false);
    Pump();
    const TBitmapPtr Unframed = ScreenImage(Box->Handle());
    EXPECT_FALSE(SamePixels(Framed.get(), Unframed.get()));
    // The same as an image made anew without the frame.
    Box->SkinData()->BGChanged = true;
    Box->Invalidate();
    Pump();
    EXPECT_TRUE(SamePixels(ScreenImage(Box->Handle()).get(), Unframed.get()));
    Box->SetShowFocus(true);
    Pump();
    EXPECT_TRUE(SamePixels(ScreenImage(Box->Handle()).get(), Framed.get()));
}

TEST(kCheckBox, ASkinnedReadOnlyBoxIgnoresTheUser)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetReadOnly(true);
    int Events = 0;
    Box->OnMouseDown = [&Events](TObject*, TMouseButton, TShiftState, int, int) { ++Events; };
    Box->OnKeyUp = [&Events](TObject*, uint16_t&, TShiftState) { ++Events; };
    Fixture.ClickBox();
    DoubleClick(Box->Handle(), 6, 5);
    PressKey(Box->Handle(), VK_SPACE);
    EXPECT_FALSE(Box->Checked());
    EXPECT_EQ(Events, 0);
    // Writable again, a space press and any key's release toggle once.
    Box->SetReadOnly(false);
    PostMessageA(Box->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    PostMessageA(Box->Handle(), WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001));
    Pump();
    EXPECT_TRUE(Box->Checked());
}

TEST(kCheckBox, ACustomGlyphShowsItsStateCellAndNothingWithoutAnUncheckedOne)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetCaption("");
    Box->SetAutoSize(false);
    Box->SetBounds(8, 8, 60, 20);
    TBitmapPtr Glyph = ThreeCellGlyph();
    Box->SetGlyphChecked(Glyph.get());
    EXPECT_EQ(Box->GlyphRect(), Rect(2, 6, 10, 14));
    EXPECT_EQ(skinlook::WindowPixel(Box, 5, 10), TColor(0x777777));
    Box->SetChecked(true);
    EXPECT_EQ(skinlook::WindowPixel(Box, 5, 10), GlyphCells[0]);
    Box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(skinlook::WindowPixel(Box, 5, 10), GlyphCells[1]);
    // With the caption on the left the glyph goes to the right edge.
    Box->SetAlignment(taLeftJustify);
    EXPECT_EQ(Box->GlyphRect(), Rect(60 - 8 - 2, 6, 60 - 2, 14));
}

TEST(kCheckBox, AnImageListGlyphShowsTheCellOfItsState)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetCaption("");
    Box->SetAutoSize(false);
    Box->SetBounds(8, 8, 60, 20);
    TBitmapPtr Glyph = ThreeCellGlyph();
    auto* Images = New<TImageList>(Fixture.Form);
    Images->SetSize(24, 16);
    Images->Add(Glyph.get(), nullptr);
    Box->SetImages(Images);
    Box->SetChecked(true);
    EXPECT_EQ(Box->GlyphRect(), Rect(2, 6, 10, 14));
    EXPECT_EQ(skinlook::WindowPixel(Box, 5, 10), GlyphCells[0]);
    // The hot and pressed cells come from the same image.
    Box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(skinlook::WindowPixel(Box, 5, 10), GlyphCells[1]);
}

TEST(kCheckBox, TheSkinnedGlyphTakesItsSideFromAlignmentAndReadingOrderAndPrintsAsShown)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        bool RightToLeft;
        bool Enabled;
        bool GlyphAtLeft;
    };
    const TCase Cases[] = {
        {"glyph left", taRightJustify, false, true, true},
        {"glyph right", taLeftJustify, false, true, false},
        {"right to left turns it right", taRightJustify, true, true, false},
        {"right to left turns it left", taLeftJustify, true, true, true},
        {"disabled", taRightJustify, false, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBoxOnForm Fixture;
        TkCheckBox* Box = Fixture.Box;
        Fixture.CheckedGlyphOnly();
        Box->SetAlignment(C.Alignment);
        if (C.RightToLeft)
            Box->SetBiDiMode(bdRightToLeft);
        Box->SetEnabled(C.Enabled);
        Pump();
        ASSERT_TRUE(Box->SkinData()->Skinned());
        const TRect Glyph = Box->GlyphRect();
        EXPECT_EQ(Glyph.Left, C.GlyphAtLeft ? 2 : Box->Width() - 8 - 2);
        TBitmapPtr Shown = ScreenImage(Box->Handle());
        const TColor AtGlyph = Shown->Canvas()->Pixels(Glyph.Left + 3, Glyph.Top + 4);
        if (C.Enabled) {
            EXPECT_EQ(AtGlyph, skinfixture::GlyphPixel(0, 3, 4));
        } else {
            // Blended into the white form.
            EXPECT_NE(AtGlyph, skinfixture::GlyphPixel(0, 3, 4));
            EXPECT_GT(Shown->Canvas()->Pixels(30, 10) & 0xFF, TColor(0x777777) & 0xFF);
        }
        TBitmapPtr Printed = PrintImage(Box->Handle());
        EXPECT_EQ(Printed->Canvas()->Pixels(Glyph.Left + 3, Glyph.Top + 4), AtGlyph);
        EXPECT_EQ(Printed->Canvas()->Pixels(30, 10), Shown->Canvas()->Pixels(30, 10));
    }
}

// Without a skin the platform's box shows the glyph on the same side as the skinned one: at
// the left for taRightJustify, at the right for taLeftJustify, the other way round when the
// box reads right to left.
TEST(kCheckBox, APlainBoxShowsItsGlyphOnTheSideItsAlignmentAndReadingOrderGive)
{
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        bool RightToLeft;
        bool GlyphAtLeft;
    };
    const TCase Cases[] = {
        {"glyph left", taRightJustify, false, true},
        {"glyph right", taLeftJustify, false, false},
        {"right to left turns it right", taRightJustify, true, false},
        {"right to left turns it left", taLeftJustify, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBoxOnForm Fixture;
        TkCheckBox* Box = Fixture.Box;
        Box->SetCaption("");
        Box->SetAutoSize(false);
        Box->SetBounds(8, 8, 80, 20);
        Box->SetChecked(true);
        Box->SetAlignment(C.Alignment);
        if (C.RightToLeft)
            Box->SetBiDiMode(bdRightToLeft);
        Pump();
        ASSERT_FALSE(Box->SkinData()->Skinned());
        // The box's dark frame shows in one end of the empty box only.
        TBitmapPtr Shown = ScreenImage(Box->Handle());
        const auto Dark = [&Shown](int From, int To) {
            return CountPixels(Shown.get(), Rect(From, 0, To, 20), [](TColor P) { return (P & 0xFF) < 0x90; });
        };
        EXPECT_EQ(Dark(0, 20) > 10, C.GlyphAtLeft);
        EXPECT_EQ(Dark(60, 80) > 10, !C.GlyphAtLeft);
    }
}

// A press that ends without its release (the system cancels it, or the focus moves on)
// toggles nothing, plain or skinned, also when a release reaches the box later.
TEST(kCheckBox, APressThatEndsWithoutItsReleaseTogglesNothing)
{
    struct TEnd {
        const char* Name;
        std::function<void(TBoxOnForm&)> Run;
    };
    const auto MousePress = [](TBoxOnForm& F) {
        PostMessageA(F.Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, F.Box->Height() / 2));
        Pump();
    };
    const auto MouseRelease = [](TBoxOnForm& F) {
        PostMessageA(F.Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(6, F.Box->Height() / 2));
        Pump();
    };
    const TEnd Ends[] = {
        {"cancelled",
         [&](TBoxOnForm& F) {
             MousePress(F);
             SendMessageA(F.Box->Handle(), WM_CANCELMODE, 0, 0);
             MouseRelease(F);
         }},
        {"focus moved",
         [&](TBoxOnForm& F) {
             MousePress(F);
             F.Other->SetFocus();
             MouseRelease(F);
         }},
        // The space bar let go in another control; a key released after the focus came back.
        {"space, focus moved",
         [](TBoxOnForm& F) {
             F.Box->SetFocus();
             PostMessageA(F.Box->Handle(), WM_KEYDOWN, VK_SPACE, 1);
             Pump();
             F.Other->SetFocus();
             F.Box->SetFocus();
             PostMessageA(F.Box->Handle(), WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001));
             Pump();
         }},
    };
    for (const bool Skinned : {false, true}) {
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        for (const TEnd& End : Ends) {
            SCOPED_TRACE(std::string(End.Name) + (Skinned ? " skinned" : ""));
            TBoxOnForm Fixture;
            ASSERT_EQ(Fixture.Box->SkinData()->Skinned(), Skinned);
            End.Run(Fixture);
            EXPECT_EQ(Fixture.Box->State(), cbUnchecked);
            EXPECT_TRUE(Fixture.Clicks.empty());
        }
    }
}

// Every print of the box, plain or skinned, gives what the screen shows in each of its
// states, also while a fade between two of them runs and under the real pointer.
TEST(kCheckBox, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        std::function<void(TBoxOnForm&)> Enter;
        bool UsesPointer = false;
    };
    const auto Fade = [](TBoxOnForm& F) {
        F.Box->SkinData()->SetSkinSection("LOOKBUTTON");
        F.Box->SetAnimatEvents({aeMouseEnter});
        Pump();
        F.Box->Perform(CM_MOUSEENTER, 0, 0);
        ASSERT_NE(F.Box->FadeTimer(), nullptr);
        // Two of its four frames on the screen, by hand rather than by its timer.
        F.Box->FadeTimer()->StepFade();
        F.Box->FadeTimer()->StepFade();
    };
    const TCase Cases[] = {
        {"plain", false, [](TBoxOnForm&) {}},
        {"plain checked", false, [](TBoxOnForm& F) { F.Box->SetChecked(true); }},
        {"plain disabled", false, [](TBoxOnForm& F) { F.Box->SetEnabled(false); }},
        {"still", true, [](TBoxOnForm&) {}},
        {"checked", true, [](TBoxOnForm& F) { F.Box->SetChecked(true); }},
        {"hot", true, [](TBoxOnForm& F) { F.Box->Perform(CM_MOUSEENTER, 0, 0); }},
        {"pressed", true,
         [](TBoxOnForm& F) {
             PostMessageA(F.Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             Pump();
         }},
        {"focused", true, [](TBoxOnForm& F) { F.Box->SetFocus(); }},
        {"disabled", true, [](TBoxOnForm& F) { F.Box->SetEnabled(false); }},
        {"right to left", true,
         [](TBoxOnForm& F) {
             // Its window is made again and shows on the next turn of the loop.
             F.Box->SetBiDiMode(bdRightToLeft);
             Pump();
         }},
        {"on a mirrored form", true,
         [](TBoxOnForm& F) {
             skinprint::LayOutRightToLeft(F.Box);
             Pump();
         }},
        {"during a fade", true, Fade},
        {"during a fade on a mirrored form", true,
         [Fade](TBoxOnForm& F) {
             skinprint::LayOutRightToLeft(F.Box);
             Pump();
             Fade(F);
         }},
        {"hot under the pointer", true,
         [](TBoxOnForm& F) {
             BringToFront(F.Box->Handle());
             RestOn(F.Box, {5, 5});
         },
         true},
        {"held down by the pointer", true,
         [](TBoxOnForm& F) {
             BringToFront(F.Box->Handle());
             PressAt(F.Box->Handle(), {5, 5});
             Pump();
         },
         true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<skinlook::TSkinnedLook> Skin;
        if (C.Skinned)
            Skin.emplace();
        TBoxOnForm Fixture;
        ASSERT_EQ(Fixture.Box->SkinData()->Skinned(), C.Skinned);
        Fixture.Box->SetAutoSize(false);
        Fixture.Box->SetBounds(8, 8, 90, 20);
        Pump();
        C.Enter(Fixture);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Box) + skinprint::PrintsThroughOthersDiffer(Fixture.Box),
                  "");
        if (C.UsesPointer) {
            if (GetKeyState(VK_LBUTTON) < 0)
                ReleaseButton();
            RestAway();
        }
    }
}

// With the real pointer: a press that another window's capture, a slide off the box or a
// focus change ended toggles nothing, plain or skinned; the next click toggles at once.
TEST(kCheckBox, APressEndedWithoutItsReleaseByTheRealPointerTogglesNothing)
{
    TSecondWindow Second;
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        TBoxOnForm Fixture;
        ASSERT_EQ(Fixture.Box->SkinData()->Skinned(), Skinned);
        const POINT Press{6, Fixture.Box->Height() / 2};
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            Fixture.Box->SetState(cbUnchecked);
            Fixture.Clicks.clear();
            Second.PressAndEnd(How, Fixture.Box->Handle(), Press, {Press.x, 40});
            EXPECT_EQ(Fixture.Box->State(), cbUnchecked);
            EXPECT_TRUE(Fixture.Clicks.empty());
            ClickAt(Fixture.Box->Handle(), Press);
            EXPECT_EQ(Fixture.Box->State(), cbChecked);
        }
    }
}

// With the real pointer: a press slid off the box and back before its release is pressed
// again and toggles the box at the release, as on the platform's box, skinned or not; slid off
// and released there, or taken by another window's capture while off (even given back), it
// toggles nothing. Off the box the skinned one shows unpressed.
TEST(kCheckBox, APressSlidOffAndBackBeforeItsReleaseTogglesTheBox)
{
    enum TOff { Released, Back, TakenAndGivenBack };
    const struct {
        const char* Name;
        TOff Off;
        bool Toggles;
    } Cases[] = {
        {"released off", Released, false},
        {"slid back", Back, true},
        {"capture taken and given back while off, slid back", TakenAndGivenBack, false},
    };
    TSecondWindow Second;
    for (const bool Skinned : {false, true})
        for (const auto& C : Cases) {
            SCOPED_TRACE(std::string(Skinned ? "skinned, " : "plain, ") + C.Name);
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TBoxOnForm F;
            ASSERT_EQ(F.Box->SkinData()->Skinned(), Skinned);
            F.Box->SetAnimatEvents({});
            ASSERT_TRUE(BringToFront(F.Form->Handle()));
            const POINT On{6, F.Box->Height() / 2};
            MoveTo(F.Box->Handle(), On);
            TakeThePointer();
            PressAt(F.Box->Handle(), On);
            TakeThePointer();
            ASSERT_TRUE(F.Box->Pressed());
            const TPixels PressedLook = ScreenPixels(F.Box->Handle(), TPrintArea::Window);
            MoveTo(F.Box->Handle(), {On.x, 60});
            TakeThePointer();
            if (Skinned) {
                EXPECT_FALSE(F.Box->Pressed());
            }
            if (C.Off == TakenAndGivenBack) {
                Second.TakeCapture();
                Second.GiveCaptureBack();
                TakeThePointer();
            }
            if (C.Off != Released) {
                MoveTo(F.Box->Handle(), On);
                TakeThePointer();
                EXPECT_EQ(F.Box->Pressed(), C.Toggles);
                if (C.Toggles) {
                    EXPECT_EQ(PixelsDiffer(ScreenPixels(F.Box->Handle(), TPrintArea::Window), PressedLook), "");
                }
            }
            ReleaseButton();
            TakeThePointer();
            Pump();
            if (GetCapture() == F.Box->Handle())
                ReleaseCapture();
            EXPECT_FALSE(F.Box->Pressed());
            EXPECT_EQ(F.Box->State(), C.Toggles ? cbChecked : cbUnchecked);
            EXPECT_EQ(F.Clicks.size(), C.Toggles ? 1u : 0u);
            RestAway();
        }
}

// The skinned box's key and mouse events carry the modifier keys and buttons of their
// messages, as the plain box's do.
TEST(kCheckBox, ItsKeyAndMouseEventsCarryTheModifiersOfTheirMessagesSkinnedOrNot)
{
    struct TStep {
        const char* Name;
        std::function<void(TkCheckBox*, TShiftState)> Run;
        std::vector<TModifierCase> Cases;
    };
    const TStep Steps[] = {
        {"space", [](TkCheckBox* Box, TShiftState Held) { PostKeyStroke(Box->Handle(), VK_SPACE, Held); },
         CasesWithoutAltAlone()},
        {"click",
         [](TkCheckBox* Box, TShiftState Held) {
             PostClick(Box->Handle(), mbLeft, {6, 6}, Held);
         },
         ModifierCases()},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        auto Events = [&](bool Skinned) {
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TBoxOnForm Fixture;
            EXPECT_EQ(Fixture.Box->SkinData()->Skinned(), Skinned);
            Fixture.Box->SetFocus();
            return EventsUnderEveryModifier(
                Fixture.Box, [&](TShiftState Held) { Step.Run(Fixture.Box, Held); }, Step.Cases);
        };
        EXPECT_EQ(Events(true), Events(false));
    }
}

// The custom glyphs are the box's own bitmaps, there and empty from the start: a caller can
// load a glyph straight into them, and the box shows it at its next paint.
TEST(kCheckBox, ItsCustomGlyphsAreOwnedBitmapsThatAGlyphCanBeLoadedInto)
{
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    Box->SetCaption("");
    Box->SetAutoSize(false);
    Box->SetBounds(8, 8, 60, 20);
    ASSERT_NE(Box->GlyphChecked(), nullptr);
    ASSERT_NE(Box->GlyphUnChecked(), nullptr);
    EXPECT_TRUE(Box->GlyphChecked()->Empty());
    EXPECT_TRUE(Box->GlyphUnChecked()->Empty());
    TBitmapPtr Glyph = ThreeCellGlyph();
    Box->GlyphChecked()->Assign(Glyph.get());
    Box->SetChecked(true);
    EXPECT_EQ(Box->GlyphRect(), Rect(2, 6, 10, 14));
    EXPECT_EQ(skinlook::WindowPixel(Box, 5, 10), GlyphCells[0]);
}

namespace {
// Counts the changes of its window's visual style.
class TThemeWatchedBox : public TkCheckBox {
    TARN_CLASS(TThemeWatchedBox, TkCheckBox)
public:
    using TkCheckBox::TkCheckBox;
    int ThemeChanges = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_THEMECHANGED)
            ++ThemeChanges;
        inherited::WndProc(Message);
    }
};
}  // namespace

// A skinned box switches the visual style of its window off when the window's look of
// focus and accelerators changes, so the platform's themed box never shows under the skin.
TEST(kCheckBox, ASkinnedBoxSwitchesItsVisualStyleOffAtAChangeOfItsUIState)
{
    ASSERT_TRUE(ThemesInUse()) << "the system's visual styles are needed to see them switched off";
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(240, 100);
    auto* Box = Place<TThemeWatchedBox>(Form, 8, 8, 97, 17);
    Box->SetCaption("Use DHCP");
    Form->Show();
    Pump();
    ASSERT_TRUE(Box->SkinData()->Skinned());
    const int Before = Box->ThemeChanges;
    SendMessageA(Box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    Pump();
    EXPECT_GT(Box->ThemeChanges, Before);
    Form->Free();
}

// A skinned box keeps the platform's visual style off in a window made again, and its state.
TEST(kCheckBox, ASkinnedBoxKeepsThePlatformsVisualStyleOffInAWindowMadeAgain)
{
    ASSERT_TRUE(ThemesInUse()) << "the system's visual styles are needed to see them switched off";
    skinlook::TSkinnedLook Skin;
    TBoxOnForm Fixture;
    TkCheckBox* Box = Fixture.Box;
    ASSERT_TRUE(Box->SkinData()->Skinned());
    Box->SetChecked(true);
    SendMessageA(Box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    Pump();
    const auto Themed = [Box] { return VisualStyleOn(Box->Handle(), "Button"); };
    ASSERT_FALSE(Themed()) << "the first window";
    Box->RecreateWnd();
    Pump();
    EXPECT_FALSE(Themed()) << "the window made again";
    EXPECT_TRUE(Box->Checked());
}

namespace {
// A box as a designer holds it.
class TDesignedBox : public TkCheckBox {
    TARN_CLASS(TDesignedBox, TkCheckBox)
public:
    using TkCheckBox::TkCheckBox;
    void Design() { IncludeState(csDesigning); }
};
}

// The skin's removal gives the window its state and, at run time, the platform's visual
// style back; a designer's window, whose style the skin never switched off, keeps the style
// it has.
TEST(kCheckBox, TheSkinsRemovalGivesTheVisualStyleBackOutsideDesignTime)
{
    ASSERT_TRUE(ThemesInUse()) << "the system's visual styles are needed to see them given back";
    for (const bool Designing : {false, true}) {
        SCOPED_TRACE(Designing ? "design time" : "run time");
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(240, 100);
        auto* Box = Place<TDesignedBox>(Form, 8, 8, 97, 17);
        Box->SetCaption("Use DHCP");
        Form->Show();
        Pump();
        ASSERT_TRUE(Box->SkinData()->Skinned());
        Box->SetChecked(true);
        if (Designing) {
            Box->Design();
            VisualStyleOff(Box->Handle());
        }
        ASSERT_FALSE(VisualStyleOn(Box->Handle(), "Button"));
        Skin.Remove();
        EXPECT_EQ(SendMessageA(Box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(VisualStyleOn(Box->Handle(), "Button"), !Designing);
        Form->Free();
    }
}

// A plain read-only box whose press ended without its release (the pointer's capture or
// the focus taken away, the space bar let go in another window) still shows each state
// the program sets, and no pressed look.
TEST(kCheckBox, AReadOnlyBoxWhosePressEndedWithoutItsReleaseShowsWhatTheProgramSets)
{
    const auto ProgramSetsEachState = [](TBoxOnForm& F) {
        for (const bool Checked : {true, false}) {
            F.Box->SetChecked(Checked);
            EXPECT_EQ(F.WindowCheck(), Checked ? BST_CHECKED : BST_UNCHECKED);
        }
        EXPECT_EQ(SendMessageA(F.Box->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    };
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        TBoxOnForm Fixture;
        Fixture.Box->SetReadOnly(true);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const POINT Press{6, Fixture.Box->Height() / 2};
        Second.PressAndEnd(How, Fixture.Box->Handle(), Press, {Press.x, 40});
        ProgramSetsEachState(Fixture);
    }
    SCOPED_TRACE("space, focus moved");
    TBoxOnForm Fixture;
    Fixture.Box->SetReadOnly(true);
    Fixture.Box->SetFocus();
    PostMessageA(Fixture.Box->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    Pump();
    Fixture.Other->SetFocus();
    Pump();
    ProgramSetsEachState(Fixture);
}

// An auto-sized box keeps fitting its caption when its font changes while it is shown, its
// own or the form's it follows: it takes the size a box made with that font has.
TEST(kCheckBox, AnAutoSizedBoxFollowsAChangeOfItsFont)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        bool FormsFont;
    };
    const TCase Cases[] = {{"plain, own font", false, false},
                           {"plain, the form's font", false, true},
                           {"skinned, own font", true, false},
                           {"skinned, the form's font", true, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<skinlook::TSkinnedLook> Skin;
        if (C.Skinned)
            Skin.emplace();
        TBoxOnForm Changed;
        ASSERT_EQ(Changed.Box->SkinData()->Skinned(), C.Skinned);
        const int Before = Changed.Box->Width();
        if (C.FormsFont)
            Changed.Form->Font()->SetSize(20);
        else
            Changed.Box->Font()->SetSize(20);
        Pump();
        TBoxOnForm Made;
        Made.Box->Free();
        Made.Box = New<TStoredSize<TkCheckBox>>(Made.Form);
        Made.Box->Font()->SetSize(20);
        Made.Box->SetCaption(Changed.Box->Caption());
        Made.Box->SetParent(Made.Form);
        Pump();
        EXPECT_GT(Changed.Box->Width(), Before);
        EXPECT_EQ(Changed.Box->Width(), Made.Box->Width());
        EXPECT_EQ(Changed.Box->Height(), Made.Box->Height());
    }
}

// On a mirrored form the box shows the mirror image of its left-to-right look, its caption
// at the mirror place and reading as it does there, skinned or plain, wrapped or not; a
// caption wider than its place shows the same part of it there, each line of a caption of
// several lines alike, blanks at a line's end showing nothing there.
TEST(kCheckBox, OnAMirroredFormItsCaptionReadsLeftToRightAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TCase {
        const char* Name;
        bool Skinned;
        bool WordWrap;
        bool Wider = false;
        // A caption of its own, in a box 40 high that does not size itself.
        const char* Caption = nullptr;
    };
    const TCase Cases[] = {{"plain", false, false},
                           {"skinned", true, false},
                           {"skinned, wrapped", true, true},
                           {"skinned, wider than its place", true, false, true},
                           {"skinned, wrapped, several lines", true, true, false, "Scan\r\nScan every"},
                           {"skinned, wrapped, a wider line between", true, true, false, "Scan Scaneachboxatonce Scan"},
                           {"skinned, blanks after the caption", true, false, false, "Scan.   "}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            std::optional<skinlook::TSkinnedLook> Skin;
            if (C.Skinned) {
                Skin.emplace();
                if (const int Section = Skin->Manager->GetSkinIndex("CHECKBOX"); Section >= 0)
                    for (TColor& Colour : Skin->Manager->Sections()[size_t(Section)].FontColor)
                        Colour = Letters;
            }
            TBoxOnForm F;
            ASSERT_EQ(F.Box->SkinData()->Skinned(), C.Skinned);
            F.Box->Font()->SetColor(Letters);
            F.Box->SetWordWrap(C.WordWrap);
            // Its last letter's ink stays off the caption's edge.
            F.Box->SetCaption("Scan.");
            if (C.Wider) {
                F.Box->SetAutoSize(false);
                F.Box->SetCaption("Scan every port of every box.");
            }
            if (C.Caption) {
                F.Box->SetAutoSize(false);
                F.Box->SetBounds(8, 8, 97, 40);
                F.Box->SetCaption(C.Caption);
            }
            if (Rtl)
                skinprint::LayOutRightToLeft(F.Box);
            Pump();
            ASSERT_TRUE(BringToFront(F.Form->Handle()));
            Shown[Rtl] = ScreenPixels(F.Box->Handle(), TPrintArea::Window);
            if (Rtl) {
                EXPECT_EQ(MirroredLinesDiffer(Shown[0], Shown[1], Letters, F.Box->Font()->Handle()), "");
            }
        }
    }
}

// A press with the real pointer on a box that is not focused fades to the pressed look while
// the focus arrives: the fade ends on the look the box has then, its focus frame included,
// and so does each later step.
TEST(kCheckBox, AFadeTheFocusArrivesDuringEndsOnTheLookWithTheFocus)
{
    RestAway();
    skinlook::TSkinnedLook Skin;
    TBoxOnForm F;
    F.Box->SkinData()->SetSkinSection("LOOKBUTTON");
    F.Box->SetAnimatEvents({aeMouseEnter, aeMouseLeave, aeMouseDown, aeMouseUp});
    ASSERT_TRUE(BringToFront(F.Form->Handle()));
    const auto FadeEnded = [&F] {
        EXPECT_TRUE(IdleUntil([&F] { return F.Box->FadeTimer() == nullptr; }));
        PumpWhatWaits();
    };
    RestOn(F.Box, {5, 5});
    FadeEnded();
    ASSERT_FALSE(F.Box->Focused());
    PressAt(F.Box->Handle(), {5, 5});
    FadeEnded();
    EXPECT_TRUE(F.Box->Focused());
    EXPECT_TRUE(F.Box->Pressed());
    EXPECT_TRUE(ShowsItsCurrentLook(F.Box)) << "pressed";
    ReleaseButton();
    FadeEnded();
    EXPECT_EQ(F.Box->State(), cbChecked);
    EXPECT_TRUE(ShowsItsCurrentLook(F.Box)) << "released";
    RestAway();
    FadeEnded();
    EXPECT_TRUE(ShowsItsCurrentLook(F.Box)) << "left";
}

// A change made while a fade runs (the fade's frames blend towards the image it began with)
// shows once the fade ends; a fade stopped half-way, or by disabling the box, leaves the
// current look, not a blend; so do a fade the pointer's leaving turned back, a box hidden
// meanwhile and shown again, and a skin that went or was loaded again.
TEST(kCheckBox, AFadeEndsOnTheLookTheBoxHasThen)
{
    struct TCase {
        const char* Name;
        std::function<void(TkCheckBox*, skinlook::TSkinnedLook&)> During;
    };
    const TCase Cases[] = {
        {"caption changed", [](TkCheckBox* Box, skinlook::TSkinnedLook&) { Box->SetCaption("Use DNS"); }},
        {"margin changed", [](TkCheckBox* Box, skinlook::TSkinnedLook&) { Box->SetMargin(5); }},
        {"stopped half-way",
         [](TkCheckBox* Box, skinlook::TSkinnedLook&) {
             Box->Perform(SM_SKINCMD, SkinCommandWParam(SMC_STOPFADING), 0);
         }},
        {"disabled", [](TkCheckBox* Box, skinlook::TSkinnedLook&) { Box->SetEnabled(false); }},
        {"turned back", [](TkCheckBox* Box, skinlook::TSkinnedLook&) { Box->Perform(CM_MOUSELEAVE, 0, 0); }},
        {"hidden", [](TkCheckBox* Box, skinlook::TSkinnedLook&) { Box->Hide(); }},
        {"skin removed", [](TkCheckBox*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }},
        {"skin loaded again",
         [](TkCheckBox*, skinlook::TSkinnedLook& Skin) { Skin.SetSections("[SPARE]\nCOLOR=255\n"); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBoxOnForm F;
        F.Box->SkinData()->SetSkinSection("LOOKBUTTON");
        F.Box->SetAnimatEvents({aeMouseEnter, aeMouseLeave});
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        PumpWhatWaits();
        F.Box->Perform(CM_MOUSEENTER, 0, 0);
        ASSERT_NE(F.Box->FadeTimer(), nullptr);
        F.Box->FadeTimer()->StepFade();
        C.During(F.Box, Skin);
        EXPECT_TRUE(IdleUntil([&F] { return F.Box->FadeTimer() == nullptr; }));
        F.Box->Show();
        PumpWhatWaits();
        EXPECT_TRUE(ShowsItsCurrentLook(F.Box));
    }
}

// The glow of a hot box stands around its window on the screen, cut where the window leaves
// the form's client, on a mirrored form too.
TEST(kCheckBox, TheGlowStandsAroundTheHotBoxInEitherLayout)
{
    struct TCase {
        const char* Name;
        bool Rtl;
        int Left;
    };
    const TCase Cases[] = {
        {"left to right", false, 8},
        {"left to right, past the client's end", false, 180},
        {"mirrored", true, 8},
        {"mirrored, past the client's end", true, 180},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TBoxOnForm Fixture;
        TForm* Form = Fixture.Form;
        TkCheckBox* Box = Fixture.Box;
        // Placed once the form is laid out, as on a form made so.
        Box->SetLeft(0);
        if (C.Rtl)
            skinprint::LayOutRightToLeft(Form);
        Box->SetLeft(C.Left);
        Pump();
        const skinlook::TGlowsShown Glows;
        TkCommonData* Data = Box->SkinData();
        ASSERT_TRUE(Data->Skinned());
        skinlook::GiveSectionAGlow(Skin.Manager, Data->SkinIndex);
        RECT Client{};
        GetClientRect(Form->Handle(), &Client);
        MapWindowPoints(Form->Handle(), nullptr, reinterpret_cast<POINT*>(&Client), 2);
        const int ClientLeft = std::min(Client.left, Client.right);
        const int ClientRight = std::max(Client.left, Client.right);
        RECT Window{};
        GetWindowRect(Box->Handle(), &Window);
        const RECT Expected{Window.left < ClientLeft ? ClientLeft : Window.left - 8, Window.top - 8,
                            Window.right > ClientRight ? ClientRight : Window.right + 8, Window.bottom + 8};
        ASSERT_TRUE(BringToFront(Form->Handle()));
        RestOn(Box, {4, 4});
        ASSERT_GE(Data->GlowIndex, 0);
        skinlook::ExpectGlowAt(Data->GlowIndex, Expected);
        RestAway();
        EXPECT_EQ(Data->GlowIndex, -1);
    }
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeCheckBoxForChanges(TWinControl* Form)
{
    auto* Box = Place<TkCheckBox>(Form, 10, 10, 140, 24);
    Box->SetAnimatEvents({});
    Box->SetCaption("Use DHCP");
    return Box;
}
}  // namespace

// A check box changed while shown looks as one made so.
TEST(kCheckBox, AChangeWhileShownLooksAsTheBoxMadeSo)
{
    using TCase = TShownChangeRow<TkCheckBox, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a caption with an accelerator", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetCaption("&Use it"); }},
        {"checked", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetChecked(true); }},
        {"a bold font", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetEnabled(false); }},
        {"disabled, then drawn otherwise",
         [](TkCheckBox* B, skinlook::TSkinnedLook&) {
             B->SetEnabled(false);
             PumpWhatWaits();
             B->SetDisabledKind({dkGrayed});
         }},
        {"another section",
         [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKBUTTON"); }},
        {"text set in", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetTextIndent(8); }},
        {"a margin", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetMargin(6); }},
        {"the text on the left", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetAlignment(taLeftJustify); }},
        {"wider", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetWidth(B->Width() + 40); }},
        {"the parent's font", [](TkCheckBox* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkCheckBox* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkCheckBox*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[CHECKBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"images",
         [](TkCheckBox* C, skinlook::TSkinnedLook&) {
             C->SetImages(ColouredImages(C, 24, 16, {clRed, clBlue}));
         }},
        {"its images' list freed",
         [](TkCheckBox* C, skinlook::TSkinnedLook&) {
             TImageList* Images = ColouredImages(C, 24, 16, {clRed, clBlue});
             C->SetImages(Images);
             PumpWhatWaits();
             FreeLinkedWhileShown(Images);
         }},
        {"right to left", [](TkCheckBox* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkCheckBox* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkCheckBox*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeCheckBoxForChanges);
}

// A check box shown while a colour of the system changes looks as one made after the change.
TEST(kCheckBox, ASystemColourChangedWhileShownLooksAsTheBoxMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeCheckBoxForChanges, nullptr, true);
}

// A hot check box changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kCheckBox, AChangeWhileHotLooksAsTheBoxMadeSo)
{
    using TCase = THotChangeRow<TkCheckBox>;
    const TCase Cases[] = {
        {"checked", [](TkCheckBox* C) { C->SetChecked(true); }},
        {"disabled", [](TkCheckBox* C) { C->SetEnabled(false); }},
        {"captioned anew", [](TkCheckBox* C) { C->SetCaption("&Use it"); }},
        {"another section", [](TkCheckBox* C) { C->SkinData()->SetSkinSection("LOOKBUTTON"); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {8, 8}, MakeCheckBoxForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

// A focused check box changed while shown, its focus frame shown, looks as one made so and
// focused.
TEST(kCheckBox, AChangeWhileFocusedLooksAsTheBoxMadeSo)
{
    using TCase = TShownChangeRow<TkCheckBox, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"checked", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetChecked(true); }},
        {"a caption with an accelerator", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetCaption("&Use it"); }},
        {"a bold font", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetEnabled(false); }},
        {"another section",
         [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKBUTTON"); }},
        {"the skin's section coloured anew",
         [](TkCheckBox*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[CHECKBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"the text on the left", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetAlignment(taLeftJustify); }},
        {"wider", [](TkCheckBox* B, skinlook::TSkinnedLook&) { B->SetWidth(B->Width() + 40); }},
        {"right to left", [](TkCheckBox* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"the skin removed", [](TkCheckBox*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakeCheckBoxForChanges);
}
