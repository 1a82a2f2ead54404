#include "Components/skins/controls/kMaskEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kKitUtils.h"
#include "platform/stdctrls/Mask.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// An edit whose cached image cannot be made, and whose painting can be asked for.
class TBrokenCacheEdit : public TkMaskEdit {
    TARN_CLASS(TBrokenCacheEdit, TkMaskEdit)
public:
    using TkMaskEdit::PaintSkinned;
    using TkMaskEdit::TkMaskEdit;

protected:
    bool PrepareCache() override { throw Exception("No image"); }
};

// An IP octet edit as the Set IP dialog places it.
TkMaskEdit* PlaceOctet(TWinControl* Parent, int Left)
{
    auto* Octet = Place<TkMaskEdit>(Parent, Left, 16, 25, 21);
    Octet->SetEditMask("999;1;_");
    Octet->SetMaxLength(3);
    Octet->SetColor(clWhite);
    Octet->Font()->SetColor(clBlack);
    return Octet;
}

// An edit on the form, black letters on white, showing Text, and a button beside it to take
// the focus.
struct TLookEdit {
    TkMaskEdit* Edit;
    TButton* Other;
};

TLookEdit PlacePlainEdit(TForm* Form, const std::string& Text)
{
    auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 120, 24);
    auto* Other = Place<TButton>(Form, 8, 40, 60, 25);
    Edit->SetColor(clWhite);
    Edit->Font()->SetColor(clBlack);
    Edit->SetText(Text);
    return {Edit, Other};
}

// The same edit in the test skin's LOOKEDIT section.
TLookEdit PlaceLookEdit(TForm* Form, const std::string& Text)
{
    const TLookEdit Look = PlacePlainEdit(Form, Text);
    Look.Edit->SkinData()->SetSkinSection("LOOKEDIT");
    return Look;
}

// The text's ink in the edit's field, still and then with the pointer come: the same, for the
// text stands still as the edit goes hot. The hot ink, for what a case asks more of it.
TInkBounds ExpectTheTextStillAsTheEditGoesHot(TkMaskEdit* Edit)
{
    const TRect Inside{3, 3, Edit->Width() - 3, Edit->Height() - 3};
    const TInkBounds Still = InkBoundsOf(ScreenImage(Edit->Handle()).get(), Inside);
    Edit->Perform(CM_MOUSEENTER, 0, 0);
    Pump();
    const TInkBounds Hot = InkBoundsOf(ScreenImage(Edit->Handle()).get(), Inside);
    EXPECT_EQ(Still.Count, Hot.Count);
    EXPECT_EQ(Still.Left, Hot.Left);
    EXPECT_EQ(Still.Right, Hot.Right);
    EXPECT_EQ(Still.Top, Hot.Top);
    return Hot;
}
}

TEST(kMaskEdit, CarriesItsSkinStateAndBoundLabel)
{
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 80, 21);
    TkCommonData* Data = Edit->SkinData();
    EXPECT_EQ(Data->OwnerControl, Edit);
    EXPECT_EQ(Data->ControlKind, 3);
    EXPECT_EQ(Data->SkinSection(), "EDIT");
    EXPECT_NE(Data->CacheBmp, nullptr);
    EXPECT_FALSE(Data->Skinned());
    EXPECT_EQ(Edit->BoundLabel()->CommonData(), Data);
    EXPECT_FALSE(Edit->BoundLabel()->Active());
    EXPECT_EQ(Edit->DisabledKind(), TkDisabledKind{dkBlended});
    EXPECT_EQ(Edit->Align(), alNone);
    // The edit's name is not its text.
    Edit->SetName("MaskEdit1");
    EXPECT_EQ(Edit->Text(), "");
    Form->Free();
}

TEST(kMaskEdit, OctetEditTakesUpToThreeDigits)
{
    TForm* Form = MakeForm(200, 80);
    TkMaskEdit* Octet = PlaceOctet(Form, 49);
    std::vector<std::string> Changes;
    Octet->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Octet);
        Changes.push_back(Octet->Text());
    };
    Form->Show();
    // Empty, it shows three blanks and its text is three spaces.
    EXPECT_EQ(Octet->EditText(), "___");
    EXPECT_EQ(Octet->Text(), "   ");
    Octet->SetFocus();
    Octet->SelectAll();

    TypeText(Octet->Handle(), "1x2");
    EXPECT_EQ(Octet->EditText(), "12_");
    EXPECT_EQ(Octet->Text(), "12 ");
    EXPECT_FALSE(Changes.empty());
    EXPECT_EQ(Changes.back(), "12 ");
    // The letter was refused with a beep.
    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Kind, dkBeep);

    // A fourth digit finds no place.
    TypeText(Octet->Handle(), "34");
    EXPECT_EQ(Octet->Text(), "123");

    // Texts set in code, as the dialog fills it from an address.
    for (const char* Text : {"192", "0", "255"}) {
        Octet->SetText(Text);
        EXPECT_EQ(Octet->Text().substr(0, std::string(Text).size()), Text);
    }
    Form->Free();
}

TEST(kMaskEdit, ChangesWhileBeingBuiltFireNoEvent)
{
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 80, 21);
    int Changes = 0;
    Edit->OnChange = [&](TObject*) { ++Changes; };
    Edit->HandleNeeded();
    Edit->BeginLoading();
    Edit->SetText("7");
    EXPECT_EQ(Changes, 0);
    Edit->Loaded();
    Edit->SetText("8");
    EXPECT_EQ(Changes, 1);
    Form->Free();
}

TEST(kMaskEdit, AnswersTheSkinCommandsOnItsPlainPath)
{
    struct TCase {
        uint16_t Command;
        intptr_t LParam;
        intptr_t Expected;
    };
    const auto App = reinterpret_cast<intptr_t>(Application);
    const TCase Cases[] = {
        {SMC_ISSKINNED, 0, 1},       {SMC_GETAPPLICATION, 0, App}, {SMC_SETNEWSKIN, 0, 0},
        {SMC_REFRESH, 0, 0},         {SMC_PARENTPAINTED, 0, 0},    {SMC_GETSKININDEX, 0, 0},
        {SMC_GETBGCOLOR, 0, 0},      {SMC_GETUPDATING, 0, 0},      {SMC_INVALIDATECACHE, 0, 0},
    };
    for (const TCase& Case : Cases) {
        TForm* Form = MakeForm(200, 80);
        auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 80, 21);
        EXPECT_EQ(SendCommand(Edit, Case.Command, Case.LParam), Case.Expected) << "command " << Case.Command;
        Form->Free();
    }
}

TEST(kMaskEdit, RemovingTheSkinOfItsOwnManagerGivesTheWindowColours)
{
    TForm* Form = MakeForm(200, 80);
    auto* Plain = Place<TkMaskEdit>(Form, 8, 8, 80, 21);
    auto* Custom = Place<TkMaskEdit>(Form, 8, 40, 80, 21);
    Custom->SkinData()->SetCustomColor(true);
    for (TkMaskEdit* Edit : {Plain, Custom}) {
        Edit->SetColor(clYellow);
        Edit->Font()->SetColor(clRed);
    }
    Form->Show();

    // Another manager's command leaves the edits alone.
    const intptr_t OtherManager = 1;
    for (TkMaskEdit* Edit : {Plain, Custom})
        EXPECT_EQ(SendCommand(Edit, SMC_REMOVESKIN, OtherManager), 0);
    EXPECT_EQ(Plain->Color(), clYellow);
    EXPECT_EQ(Plain->Font()->Color(), clRed);

    // Their own manager is none, as in this program.
    for (TkMaskEdit* Edit : {Plain, Custom})
        SendCommand(Edit, SMC_REMOVESKIN, 0);
    EXPECT_EQ(Plain->Color(), clWindow);
    EXPECT_EQ(Plain->Font()->Color(), clWindowText);
    EXPECT_EQ(Custom->Color(), clYellow);
    EXPECT_EQ(Custom->Font()->Color(), clWindowText);
    Form->Free();
}

TEST(kMaskEdit, LooksLikeThePlatformsMaskedEdit)
{
    TForm* Form = MakeForm(200, 80);
    Form->SetColor(clBtnFace);
    auto* Plain = Place<TMaskEdit>(Form, 8, 8, 60, 21);
    TkMaskEdit* Skinned = PlaceOctet(Form, 100);
    Skinned->SetTop(8);
    Skinned->SetWidth(60);
    for (TCustomMaskEdit* Edit : {static_cast<TCustomMaskEdit*>(Plain), static_cast<TCustomMaskEdit*>(Skinned)}) {
        Edit->SetEditMask("999;1;_");
        Edit->SetColor(clWhite);
        Edit->Font()->SetColor(clBlack);
        Edit->SetText("192");
    }
    // Neither edit has the focus, so neither shows a selection.
    auto* Other = Place<TEdit>(Form, 8, 50, 60, 21);
    Form->Show();
    Other->SetFocus();
    Pump();
    TBitmapPtr PlainImage = PrintImage(Plain->Handle());
    TBitmapPtr SkinnedImage = PrintImage(Skinned->Handle());
    EXPECT_TRUE(SamePixels(PlainImage.get(), SkinnedImage.get()));
    // White inside, black text.
    const TRect Inside{4, 4, SkinnedImage->Width() - 4, SkinnedImage->Height() - 4};
    EXPECT_GT(CountColor(SkinnedImage.get(), Inside, clWhite), 0);
    EXPECT_GT(CountColor(SkinnedImage.get(), Inside, clBlack), 10);
    Form->Free();
}

TEST(kMaskEdit, TheTestSkinShowsItsSectionAndItsActiveFrame)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 120, 24);
    auto* Other = Place<TButton>(Form, 8, 40, 60, 25);
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    Form->Show();
    Other->SetFocus();
    Pump();
    ASSERT_TRUE(Edit->SkinData()->Skinned());
    const int Middle = Edit->Height() / 2;
    EXPECT_EQ(skinlook::WindowPixel(Edit, 1, Middle), skinlook::BorderOfState(0));
    EXPECT_EQ(skinlook::WindowPixel(Edit, 60, Middle), TColor(0x111111));
    // Hot or focused, the frame of state 1 around the platform edit's text.
    Edit->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(skinlook::WindowPixel(Edit, 1, Middle), skinlook::BorderOfState(1));
    Edit->Perform(CM_MOUSELEAVE, 0, 0);
    Edit->SetFocus();
    Pump();
    EXPECT_EQ(skinlook::WindowPixel(Edit, 1, Middle), skinlook::BorderOfState(1));

    // A skin without the edit's section, then none: the platform's edit.
    Other->SetFocus();
    Edit->SkinData()->SetSkinSection("NOSUCHSECTION");
    EXPECT_FALSE(Edit->SkinData()->Skinned());
    EXPECT_EQ(skinlook::WindowPixel(Edit, 60, Middle), ColorToRGB(clWindow));
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    EXPECT_EQ(skinlook::WindowPixel(Edit, 60, Middle), TColor(0x111111));
    Skin.Remove();
    EXPECT_FALSE(Edit->SkinData()->Skinned());
    EXPECT_EQ(skinlook::WindowPixel(Edit, 60, Middle), ColorToRGB(clWindow));
    Form->Free();
}

TEST(kMaskEdit, WhileAFormAnimationRunsItPaintsOnlyIntoTheAnimationsPicture)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 120, 24);
    auto* Other = Place<TButton>(Form, 8, 40, 60, 25);
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    Form->Show();
    Other->SetFocus();
    Pump();
    ASSERT_TRUE(Edit->SkinData()->Skinned());
    skinfixture::TBmpHolder Animation(skinfixture::FilledBmp(Edit->Width(), Edit->Height(), clRed));
    skinfixture::TBmpHolder Elsewhere(skinfixture::FilledBmp(Edit->Width(), Edit->Height(), clRed));
    FormAnimationRunning = true;
    FormAnimationDC = Animation->Canvas()->Handle();
    Edit->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Elsewhere->Canvas()->Handle()), 0);
    Edit->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Animation->Canvas()->Handle()), 0);
    FormAnimationRunning = false;
    FormAnimationDC = nullptr;
    const int Middle = Edit->Height() / 2;
    EXPECT_EQ(Elsewhere->Canvas()->Pixels(60, Middle), clRed);
    EXPECT_EQ(Animation->Canvas()->Pixels(60, Middle), TColor(0x111111));
    Form->Free();
}

TEST(kMaskEdit, APaintThatFailsGivesTheWindowsDCBack)
{
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TBrokenCacheEdit>(Form, 8, 8, 120, 24);
    Form->Show();
    Pump();
    HDC Before = GetWindowDC(Edit->Handle());
    ReleaseDC(Edit->Handle(), Before);
    Edit->SkinData()->BGChanged = true;
    EXPECT_THROW(Edit->PaintSkinned(nullptr), Exception);
    // The platform hands out the same DC again only when the failed paint released it.
    HDC After = GetWindowDC(Edit->Handle());
    EXPECT_EQ(After, Before);
    ReleaseDC(Edit->Handle(), After);
    Form->Free();
}

// The image shows the text where the platform's edit shows it while focused or hot, in
// either reading order, so the text does not jump as the state changes.
TEST(kMaskEdit, TheTextStaysInItsPlaceUnfocusedHotAndFocused)
{
    skinlook::TSkinnedLook Skin;
    for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(Mode == bdRightToLeft ? "right to left" : "left to right");
        TForm* Form = MakeForm(200, 80);
        const TLookEdit Look = PlacePlainEdit(Form, "2 seconds");
        auto* Edit = Look.Edit;
        auto* Other = Look.Other;
        Edit->SetBiDiMode(Mode);
        Form->Show();
        Other->SetFocus();
        Pump();
        ASSERT_TRUE(Edit->SkinData()->Skinned());
        const TRect Inside{3, 3, Edit->Width() - 3, Edit->Height() - 3};
        const auto Shown = [&] { return InkBoundsOf(ScreenImage(Edit->Handle()).get(), Inside); };
        const TInkBounds Unfocused = Shown();
        Edit->Perform(CM_MOUSEENTER, 0, 0);
        const TInkBounds Hot = Shown();
        Edit->Perform(CM_MOUSELEAVE, 0, 0);
        Edit->SetFocus();
        Edit->SetSelLength(0);
        HideCaret(Edit->Handle());
        const TInkBounds Focused = Shown();
        ShowCaret(Edit->Handle());
        ASSERT_GT(Focused.Count, 10);
        for (const TInkBounds& Ink : {Unfocused, Hot}) {
            EXPECT_EQ(Ink.Left, Focused.Left);
            EXPECT_EQ(Ink.Right, Focused.Right);
            EXPECT_EQ(Ink.Top, Focused.Top);
        }
        Form->Free();
    }
}

// Every print of the skinned edit gives what the screen shows: its image with the text
// while still, the platform's edit inside its frame while hot or focused (the caret
// hidden), disabled, right to left, with a password, and under the real pointer.
TEST(kMaskEdit, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkMaskEdit*)> Enter;
    };
    const TCase Cases[] = {
        {"still", [](TkMaskEdit*) {}},
        {"hot", [](TkMaskEdit* Edit) { Edit->Perform(CM_MOUSEENTER, 0, 0); }},
        {"focused",
         [](TkMaskEdit* Edit) {
             Edit->SetFocus();
             Edit->SetSelLength(0);
             Pump();
             HideCaret(Edit->Handle());
         }},
        {"disabled", [](TkMaskEdit* Edit) { Edit->SetEnabled(false); }},
        {"right to left",
         [](TkMaskEdit* Edit) {
             Edit->SetBiDiMode(bdRightToLeft);
             Pump();
         }},
        {"on a mirrored form",
         [](TkMaskEdit* Edit) {
             skinprint::LayOutRightToLeft(Edit);
             Pump();
         }},
        {"password", [](TkMaskEdit* Edit) { Edit->SetPasswordChar('*'); }},
        // A flat edit has no frame of its own: the skin's edges lie over its client area.
        {"flat and focused",
         [](TkMaskEdit* Edit) {
             Edit->SetCtl3D(false);
             Edit->SetFocus();
             Edit->SetSelLength(0);
             Pump();
             HideCaret(Edit->Handle());
         }},
        {"flat and hot",
         [](TkMaskEdit* Edit) {
             Edit->SetCtl3D(false);
             Edit->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"hot under the pointer",
         [](TkMaskEdit* Edit) {
             BringToFront(Edit->Handle());
             RestOn(Edit, {30, 8});
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(200, 80);
        const TLookEdit Look = PlaceLookEdit(Form, "2 seconds");
        auto* Edit = Look.Edit;
        auto* Other = Look.Other;
        Form->Show();
        Other->SetFocus();
        Pump();
        ASSERT_TRUE(Edit->SkinData()->Skinned());
        C.Enter(Edit);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Edit) + skinprint::PrintsThroughOthersDiffer(Edit), "");
        RestAway();
        Form->Free();
    }
}

// On a mirrored form the skinned edit, entered with its text selected, whose selection the
// user moves (the focus going on by Tab or a click on a button, a click in its text): the
// screen shows the edit as it stands then, as its prints do.
TEST(kMaskEdit, OnAMirroredFormASelectionTheUserMovesLeavesNothingBehind)
{
    struct TMove {
        const char* Name;
        std::function<void(TkMaskEdit*, TButton*)> Make;
    };
    const TMove Moves[] = {
        {"the focus goes on with Tab", [](TkMaskEdit*, TButton*) { PressKey(VK_TAB); }},
        {"a click on a button",
         [](TkMaskEdit*, TButton* Button) {
             ClickAt(Button->Handle(), {10, 10});
         }},
        {"a click in the text",
         [](TkMaskEdit* Edit, TButton*) {
             ClickAt(Edit->Handle(), {12, 8});
         }},
    };
    for (const TMove& Move : Moves) {
        SCOPED_TRACE(Move.Name);
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(200, 80);
        const TLookEdit Look = PlaceLookEdit(Form, "Ports");
        auto* Edit = Look.Edit;
        auto* Other = Look.Other;
        skinprint::LayOutRightToLeft(Edit);
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Edit->SetFocus();
        Pump();
        ASSERT_EQ(Edit->SelLength(), 5) << "entering the edit selects its text";
        Move.Make(Edit, Other);
        TakeThePointer();
        if (GetFocus() == Edit->Handle())
            HideCaret(Edit->Handle());
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Edit), "");
        Form->Free();
    }
}

// A print taken between a change and its paint leaves the paint to come: the screen still
// shows the change.
TEST(kMaskEdit, APrintLeavesAPendingPaintToTheScreen)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 120, 24);
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    Form->Show();
    Pump();
    ASSERT_TRUE(Edit->SkinData()->Skinned());
    InvalidateRect(Edit->Handle(), nullptr, TRUE);
    PrintedPixels(Edit->Handle(), TPrintRoute::Print);
    EXPECT_TRUE(GetUpdateRect(Edit->Handle(), nullptr, FALSE));
    Form->Free();
}

// On a mirrored form the image of the edit that is not focused shows its text at the mirror
// place of the left-to-right one (where the platform's edit shows it once focused), reading
// as it does there, with a border or without.
TEST(kMaskEdit, OnAMirroredFormItsUnfocusedTextStandsAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TCase {
        const char* Name;
        TBorderStyle Border;
    };
    const TCase Cases[] = {{"with a border", bsSingle}, {"without a border", bsNone}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            skinlook::TSkinnedLook Skin;
            TForm* Form = MakeForm(200, 80);
            auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 120, 24);
            auto* Other = Place<TButton>(Form, 8, 40, 60, 25);
            if (const int Section = Skin.Manager->GetSkinIndex(Edit->SkinData()->SkinSection()); Section >= 0)
                for (TColor& Colour : Skin.Manager->Sections()[size_t(Section)].FontColor)
                    Colour = Letters;
            Edit->Font()->SetColor(Letters);
            Edit->SetBorderStyle(C.Border);
            // Its last letter's ink stays off the text's edge.
            Edit->SetText("Scan.");
            Form->Show();
            Other->SetFocus();
            Pump();
            ASSERT_TRUE(Edit->SkinData()->Skinned());
            if (Rtl)
                skinprint::LayOutRightToLeft(Edit);
            Edit->SkinData()->BGChanged = true;
            Edit->Invalidate();
            Pump();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Shown[Rtl] = ScreenPixels(Edit->Handle(), TPrintArea::Window);
            Form->Free();
        }
        EXPECT_EQ(MirroredTextDiffers(Shown[0], Shown[1], Letters), "");
    }
}

// A skinned edit whose text or password character the program changes while it is shown and
// neither focused nor hot shows what an edit made with the change shows.
TEST(kMaskEdit, AChangeOfItsTextInCodeReachesTheScreen)
{
    struct TCase {
        const char* Name;
        std::function<void(TkMaskEdit*)> Change;
    };
    const TCase Cases[] = {
        {"a new text", [](TkMaskEdit* Edit) { Edit->SetText("Other words"); }},
        {"the text cleared", [](TkMaskEdit* Edit) { Edit->SetText(""); }},
        {"a mask that adds its literals", [](TkMaskEdit* Edit) { Edit->SetEditMask("999.999;1;_"); }},
        {"a password character", [](TkMaskEdit* Edit) { Edit->SetPasswordChar('*'); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TPixels Shown[2];
        for (int Made = 0; Made < 2; ++Made) {
            TForm* Form = MakeForm(200, 80);
            const TLookEdit Look = PlaceLookEdit(Form, "2 seconds");
            auto* Edit = Look.Edit;
            auto* Other = Look.Other;
            if (Made)
                C.Change(Edit);
            Form->Show();
            Other->SetFocus();
            Pump();
            ASSERT_TRUE(Edit->SkinData()->Skinned());
            ASSERT_TRUE(BringToFront(Form->Handle()));
            if (!Made) {
                C.Change(Edit);
                Pump();
            }
            Shown[Made] = ScreenPixels(Edit->Handle(), TPrintArea::Window);
            Form->Free();
        }
        EXPECT_EQ(PixelsDiffer(Shown[0], Shown[1]), "");
    }
}

// A text with control characters (set in code, pasted) shows in the image as the platform's
// one-line edit shows it when the edit is hot: in one line, the characters themselves unseen.
TEST(kMaskEdit, ATextWithControlCharactersShowsAsTheEditShowsIt)
{
    for (const char* Text : {"one\r\ntwo", "one\ntwo", "a\tb\tc", "\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(Text)));
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(200, 80);
        const TLookEdit Look = PlacePlainEdit(Form, Text);
        auto* Edit = Look.Edit;
        auto* Other = Look.Other;
        Form->Show();
        Other->SetFocus();
        Pump();
        ASSERT_TRUE(Edit->SkinData()->Skinned());
        ASSERT_TRUE(BringToFront(Form->Handle()));
        ExpectTheTextStillAsTheEditGoesHot(Edit);
        Form->Free();
    }
}

// A text longer than the edit, which the platform's edit has scrolled along (typed in, or
// entered with all of it selected) and keeps so once the focus left: the image shows it from
// the same character, so the text stands still as the edit becomes hot. On a mirrored form the
// edit shows such a text from its start again, and so does the image.
TEST(kMaskEdit, ALongTextShowsFromWhereTheEditScrolledIt)
{
    const std::string Long = "a long text typed in that does not fit";
    struct TCase {
        const char* Name;
        std::function<void(TkMaskEdit*)> Fill;
    };
    const TCase Cases[] = {
        {"typed in", [&](TkMaskEdit*) { TypeText(Long); }},
        {"set and entered", [&](TkMaskEdit* Edit) { Edit->SetText(Long); }},
        {"typed in as a password",
         [&](TkMaskEdit* Edit) {
             Edit->SetPasswordChar('*');
             TypeText(Long);
         }},
        {"typed in on a mirrored form",
         [&](TkMaskEdit* Edit) {
             skinprint::LayOutRightToLeft(Edit);
             Edit->SetFocus();
             TypeText(Long);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(200, 80);
        const TLookEdit Look = PlacePlainEdit(Form, "");
        auto* Edit = Look.Edit;
        auto* Other = Look.Other;
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Edit->SetFocus();
        Pump();
        C.Fill(Edit);
        Edit->SetFocus();
        Pump();
        Other->SetFocus();
        RestAway();
        Pump();
        ASSERT_TRUE(Edit->SkinData()->Skinned());
        // Enough of the text shows to tell where it starts.
        EXPECT_GT(ExpectTheTextStillAsTheEditGoesHot(Edit).Count, 100);
        Form->Free();
    }
}

// OnEnter is the caller's code: one that frees the edit as the focus comes is the last the edit
// hears of it, plain and skinned.
TEST(kMaskEdit, AnEditFreedByItsFocusEventIsNotUsedAfterwards)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        TForm* Form = MakeForm(200, 100);
        auto* Edit = Place<TkMaskEdit>(Form, 8, 8, 120, 24);
        auto* Other = Place<TButton>(Form, 8, 50, 75, 25);
        Form->Show();
        Other->SetFocus();
        Pump();
        ASSERT_EQ(Edit->SkinData()->Skinned(), Skinned);
        {
            TFreedMemoryWatch Watch;
            Edit->OnEnter = FreeingHandler(Edit);
            SetFocus(Edit->Handle());
        }
        EXPECT_EQ(Edit, nullptr);
        Form->Free();
    }
}

namespace {
// A parent that answers whether it is partly painted as the test sets.
class TPartlyPaintedParent : public TPanel {
    TARN_CLASS(TPartlyPaintedParent, TPanel)
public:
    explicit TPartlyPaintedParent(TComponent* AOwner) : TPanel(AOwner) {}
    bool Partly = false;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && TSMSkinCmd{Message}.Command() == SMC_GETPARTLYPAINTED) {
            Message.Result = Partly ? 1 : 0;
            return;
        }
        inherited::WndProc(Message);
    }
};
}  // namespace

// The edit's image holds its parent's background: while the parent is only partly painted
// the image is made anew at each paint, else the one it has is shown again.
TEST(kMaskEdit, APartlyPaintedParentHasTheEditsImageMadeAnew)
{
    for (const bool Partly : {false, true}) {
        SCOPED_TRACE(Partly ? "partly painted" : "wholly painted");
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(220, 100);
        auto* Parent = Place<TPartlyPaintedParent>(Form, 0, 0, 200, 60);
        auto* Edit = Place<TkMaskEdit>(Parent, 8, 8, 120, 24);
        auto* Other = Place<TButton>(Form, 8, 65, 60, 25);
        Edit->SkinData()->SetSkinSection("LOOKEDIT");
        Form->Show();
        Other->SetFocus();
        Pump();
        ASSERT_TRUE(Edit->SkinData()->Skinned());
        const int Middle = Edit->Height() / 2;
        // Spoil the image to see whether the next paint uses it.
        TCanvas* Cache = Edit->SkinData()->CacheBmp->Canvas();
        Cache->Brush()->SetColor(clRed);
        Cache->FillRect(Rect(0, 0, Edit->Width(), Edit->Height()));
        Edit->SkinData()->BGChanged = false;
        Edit->SkinData()->PartlyPainted = false;
        Parent->Partly = Partly;
        RedrawWindow(Edit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        EXPECT_EQ(skinlook::WindowPixel(Edit, 1, Middle), Partly ? skinlook::BorderOfState(0) : clRed);
        Form->Free();
    }
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeMaskEditForChanges(TWinControl* Form)
{
    auto* Edit = Place<TkMaskEdit>(Form, 10, 10, 120, 24);
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    Edit->SetText("Words");
    return Edit;
}
}  // namespace

// An edit changed while shown looks as one made so.
TEST(kMaskEdit, AChangeWhileShownLooksAsTheEditMadeSo)
{
    using TCase = TShownChangeRow<TkMaskEdit, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a new text", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetText("Other words"); }},
        {"a bold font", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetEnabled(false); }},
        {"disabled, then drawn otherwise",
         [](TkMaskEdit* E, skinlook::TSkinnedLook&) {
             E->SetEnabled(false);
             PumpWhatWaits();
             E->SetDisabledKind({dkGrayed});
         }},
        {"another section", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"wider", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetWidth(E->Width() + 40); }},
        {"taller", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetHeight(E->Height() + 10); }},
        {"a password", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetPasswordChar('*'); }},
        {"the parent's font", [](TkMaskEdit* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkMaskEdit* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkMaskEdit*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[LOOKEDIT]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"no border", [](TkMaskEdit* C, skinlook::TSkinnedLook&) { C->SetBorderStyle(bsNone); }},
        {"right to left", [](TkMaskEdit* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkMaskEdit* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkMaskEdit*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeMaskEditForChanges);
}

// An edit shown while a colour of the system changes looks as one made after the change.
TEST(kMaskEdit, ASystemColourChangedWhileShownLooksAsTheEditMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeMaskEditForChanges, nullptr, true);
}

// A hot edit changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kMaskEdit, AChangeWhileHotLooksAsTheEditMadeSo)
{
    using TCase = THotChangeRow<TkMaskEdit>;
    const TCase Cases[] = {
        {"disabled", [](TkMaskEdit* C) { C->SetEnabled(false); }},
        {"a new text", [](TkMaskEdit* C) { C->SetText("Other words"); }},
        {"another section", [](TkMaskEdit* C) { C->SkinData()->SetSkinSection("LOOKPANEL"); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {20, 10}, MakeMaskEditForChanges);
}

// A focused edit changed while shown, its caret shown, looks as one made so and focused.
TEST(kMaskEdit, AChangeWhileFocusedLooksAsTheEditMadeSo)
{
    using TCase = TShownChangeRow<TkMaskEdit, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        // A text set puts the caret at its start, where the focus's coming selects it all: the
        // row selects the new text as the focus did the old.
        {"a new text, selected",
         [](TkMaskEdit* E, skinlook::TSkinnedLook&) {
             E->SetText("Other words");
             E->SelectAll();
         }},
        {"a bold font", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->Font()->SetStyle({fsBold}); }},
        {"a colour", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetColor(clYellow); }},
        {"disabled", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetEnabled(false); }},
        {"read only", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetReadOnly(true); }},
        {"a password", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetPasswordChar('*'); }},
        {"another section", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the skin's section coloured anew",
         [](TkMaskEdit*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[LOOKEDIT]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"wider", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetWidth(E->Width() + 40); }},
        {"right to left", [](TkMaskEdit* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"the skin removed", [](TkMaskEdit*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakeMaskEditForChanges);
}

// The focus elsewhere, a long text set while shown stands at its start; its caret then moved to
// its end from code, by the program or by another program, scrolls the platform's edit there:
// the edit shows the text from there, as one made so, not from its start.
TEST(kMaskEdit, ALongTextWhoseCaretMovedFromCodeShowsFromWhereTheEditScrolledIt)
{
    using TCase = TShownChangeRow<TkMaskEdit, skinlook::TSkinnedLook>;
    const std::string Long = "a long text typed in that does not fit at all";
    const int End = static_cast<int>(Long.size());
    const auto AtEnd = [&Long, End](TWinControl* Form, skinlook::TSkinnedLook&) {
        auto* Edit = static_cast<TkMaskEdit*>(MakeMaskEditForChanges(Form));
        Edit->SetText(Long);
        Edit->SetSelStart(End);
        return static_cast<TControl*>(Edit);
    };
    const auto Row = [&](const char* Name, std::function<void(TkMaskEdit*)> Move) {
        return TCase{Name,
                     [&Long, Move](TkMaskEdit* E, skinlook::TSkinnedLook&) {
                         E->SetText(Long);
                         PumpWhatWaits();
                         Move(E);
                         EXPECT_GT(SendMessageA(E->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "scrolled";
                     },
                     false, AtEnd};
    };
    const TCase Cases[] = {
        Row("SelStart", [End](TkMaskEdit* E) { E->SetSelStart(End); }),
        Row("SelLength",
            [End](TkMaskEdit* E) {
                E->SetSelStart(0);
                E->SetSelLength(End);
            }),
        Row("SelectAll", [](TkMaskEdit* E) { E->SelectAll(); }),
        Row("EM_SETSEL from another program",
            [End](TkMaskEdit* E) { SendMessageA(E->Handle(), EM_SETSEL, static_cast<WPARAM>(End), End); }),
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeMaskEditForChanges);
}

// A masked edit made read-only by another program's message is read-only as one made so by
// its property: it reports so, and no paste, cut, typed character or Delete key changes its
// text; made writable again the same way, it takes a typed character again.
TEST(kMaskEdit, ReadOnlyByAMessageKeepsItsTextAsByItsProperty)
{
    const std::pair<const char*, std::function<void(TkMaskEdit*, bool)>> Ways[] = {
        {"ReadOnly", [](TkMaskEdit* E, bool On) { E->SetReadOnly(On); }},
        {"EM_SETREADONLY from another program",
         [](TkMaskEdit* E, bool On) { SendMessageA(E->Handle(), EM_SETREADONLY, On ? TRUE : FALSE, 0); }},
    };
    const std::pair<const char*, std::function<void(HWND)>> Tries[] = {
        {"a paste", [](HWND W) { SendMessageA(W, WM_PASTE, 0, 0); }},
        {"a cut", [](HWND W) { SendMessageA(W, WM_CUT, 0, 0); }},
        {"a typed digit", [](HWND W) { SendMessageA(W, WM_CHAR, '9', 1); }},
        {"the Delete key", [](HWND W) { SendMessageA(W, WM_KEYDOWN, VK_DELETE, 1); }},
    };
    for (const bool Skinned : {false, true})
        for (const auto& [Way, MakeReadOnly] : Ways) {
            SCOPED_TRACE(Skinned ? "skinned" : "plain");
            SCOPED_TRACE(Way);
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TForm* Form = MakeForm(200, 60);
            TkMaskEdit* Edit = PlaceOctet(Form, 8);
            Form->Show();
            Edit->SetFocus();
            Edit->SetText("345");
            Edit->SelectAll();
            Edit->CopyToClipboard();
            Edit->SetText("111");
            MakeReadOnly(Edit, true);
            EXPECT_TRUE(Edit->ReadOnly());
            for (const auto& [Try, Change] : Tries) {
                SCOPED_TRACE(Try);
                Edit->SelectAll();
                Change(Edit->Handle());
                EXPECT_EQ(Edit->Text(), "111");
            }
            MakeReadOnly(Edit, false);
            EXPECT_FALSE(Edit->ReadOnly());
            Edit->SetSelStart(0);
            SendMessageA(Edit->Handle(), WM_CHAR, '9', 1);
            EXPECT_EQ(Edit->Text(), "911");
            Form->Free();
        }
}

// The image shows the text where the platform's edit shows it once hot, in either reading
// order, on a mirrored form as well and as a password: the text stands still as the edit goes
// hot. On a mirrored form the edit shows a text's pieces between tabs from the right, in the
// form's reading order; a password's characters stand where the edit places them (a tab
// taking a room of its own there).
TEST(kMaskEdit, ATextStandsStillAsTheEditGoesHotInEitherReadingOrderAndLayout)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TCase {
        const char* Name;
        TBiDiMode BiDiMode;
        bool Mirrored;
        char PasswordChar;
    };
    const TCase Cases[] = {
        {"left to right", bdLeftToRight, false, 0},
        {"right to left", bdRightToLeft, false, 0},
        {"mirrored", bdLeftToRight, true, 0},
        {"mirrored, right to left", bdRightToLeft, true, 0},
        {"password", bdLeftToRight, false, '*'},
        {"password, right to left", bdRightToLeft, false, '*'},
        {"password, mirrored", bdLeftToRight, true, '*'},
        {"password, mirrored, right to left", bdRightToLeft, true, '*'},
    };
    for (const TCase& C : Cases)
        for (const char* Text : {"a\tb\tc", "\tb", "a b c"}) {
            SCOPED_TRACE(std::string(C.Name) + ", " + ::testing::PrintToString(std::string(Text)));
            skinlook::TSkinnedLook Skin;
            TForm* Form = MakeForm(200, 80);
            const TLookEdit Look = PlacePlainEdit(Form, Text);
            auto* Edit = Look.Edit;
            skinlook::LettersAloneIn(Skin, Edit->SkinData()->SkinSection(), Letters);
            Edit->Font()->SetColor(Letters);
            Edit->SetBiDiMode(C.BiDiMode);
            Edit->SetPasswordChar(C.PasswordChar);
            Form->Show();
            Look.Other->SetFocus();
            Pump();
            ASSERT_TRUE(Edit->SkinData()->Skinned());
            if (C.Mirrored)
                skinprint::LayOutRightToLeft(Edit);
            Edit->SkinData()->BGChanged = true;
            Edit->Invalidate();
            Pump();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            EXPECT_EQ(skinlook::LettersMoveAsItGoesHot(Edit, Letters), "");
            Form->Free();
        }
}
