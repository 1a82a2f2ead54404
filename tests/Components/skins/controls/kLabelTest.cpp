#include "Components/skins/controls/kLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"

namespace {
// A white form with a label in a large font.
struct TLabelOnForm {
    TLabelOnForm()
    {
        Form = MakeForm(160, 60);
        Form->SetColor(clWhite);
        Label = Place<TkLabel>(Form, 8, 8, 10, 10);
        Label->Font()->SetSize(14);
        Label->SetCaption("WWW");
    }
    ~TLabelOnForm() { Form->Free(); }

    TBitmapPtr Picture()
    {
        Form->Show();
        Pump();
        return PrintImage(Form->Handle());
    }
    TRect LabelInPicture() const { return Label->BoundsRect(); }

    TForm* Form;
    TkLabel* Label;
};

// An active skin whose GLOBALINFO gives blue text and whose section "CAPTION" green text.
struct TActiveSkin : TOneSectionSkin {
    TActiveSkin() : TOneSectionSkin("GLOBALINFO")
    {
        Section().FontColor[0] = clBlue;
        TkGeneralData Caption;
        Caption.ClassName = "CAPTION";
        Caption.FontColor[0] = clGreen;
        Manager->Sections().push_back(Caption);
        Manager->SkinData()->Active = true;
    }
};
}

TEST(kLabel, WithoutSkinATransparentLabelPaintsOnlyItsText)
{
    TLabelOnForm Fixture;
    TkLabel* Label = Fixture.Label;
    EXPECT_TRUE(Label->Transparent());
    EXPECT_TRUE(Label->UseSkinColor());
    Label->SetColor(clYellow);
    Label->Font()->SetColor(clRed);
    TBitmapPtr Picture = Fixture.Picture();
    const TRect Box = Fixture.LabelInPicture();
    EXPECT_GT(CountColor(Picture.get(), Box, clRed), 20);
    EXPECT_EQ(CountColor(Picture.get(), Box, clYellow), 0);
    // Every pixel lies between red and the white form (the text's smoothed edges).
    auto RedOnWhite = [](TColor C) { return (C & 0xFF) == 0xFF && ((C >> 8) & 0xFF) == (C >> 16); };
    EXPECT_EQ(CountPixels(Picture.get(), Box, RedOnWhite), Box.Width() * Box.Height());
    // Painting without a skin keeps the label's own colour.
    EXPECT_EQ(Label->Font()->Color(), clRed);
}

TEST(kLabel, FiresItsOwnMouseEnterAndLeaveOncePerPass)
{
    TLabelOnForm Fixture;
    TkLabel* Label = Fixture.Label;
    int Entered = 0;
    int Left = 0;
    Label->OnMouseEnter = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Label);
        ++Entered;
    };
    Label->OnMouseLeave = [&](TObject*) { ++Left; };
    Label->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(Entered, 1);
    EXPECT_EQ(Left, 0);
    Label->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Entered, 1);
    EXPECT_EQ(Left, 1);
}

// The pointer's coming and leaving are the caller's code: either handler may free the label,
// which is then touched no more.
TEST(kLabel, ALabelFreedByAHandlerOfThePointerIsNotUsedAfterwards)
{
    for (const bool Leaving : {false, true}) {
        SCOPED_TRACE(Leaving ? "leaving" : "coming");
        TLabelOnForm Fixture;
        TkLabel* Label = Fixture.Label;
        {
            TFreedMemoryWatch Watch;
            if (Leaving)
                Label->OnMouseLeave = FreeingHandler(Label);
            else
                Label->OnMouseEnter = FreeingHandler(Label);
            Label->Perform(Leaving ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, 0);
        }
        EXPECT_EQ(Label, nullptr);
    }
}

TEST(kLabel, AnActiveSkinGivesItsFontColour)
{
    TLabelOnForm Fixture;
    TkLabel* Label = Fixture.Label;
    auto* Own = Place<TkLabel>(Fixture.Form, 8, 30, 10, 10);
    Own->SetCaption("Own");
    Own->SetSkinSection("CAPTION");
    auto* Keeps = Place<TkLabel>(Fixture.Form, 80, 30, 10, 10);
    Keeps->SetCaption("Keeps");
    Keeps->SetUseSkinColor(false);
    Keeps->Font()->SetColor(clRed);
    TActiveSkin Skin;
    const int Width = Label->Width();
    TBitmapPtr Picture = Fixture.Picture();
    EXPECT_EQ(Label->Font()->Color(), clBlue);
    EXPECT_EQ(Label->Width(), Width);
    EXPECT_GT(CountColor(Picture.get(), Fixture.LabelInPicture(), clBlue), 20);
    EXPECT_EQ(Own->Font()->Color(), clGreen);
    EXPECT_EQ(Keeps->Font()->Color(), clRed);

    // The skin goes: the text goes back to the window text colour.
    SendSkinCommand(Label, SMC_REMOVESKIN, Skin.Param());
    EXPECT_EQ(Label->Font()->Color(), clWindowText);
    SendSkinCommand(Keeps, SMC_REMOVESKIN, Skin.Param());
    EXPECT_EQ(Keeps->Font()->Color(), clRed);
}

TEST(kLabel, AFontChangeWhileTheSkinColourIsCopiedKeepsTheSize)
{
    TLabelOnForm Fixture;
    TkLabel* Label = Fixture.Label;
    const int Width = Label->Width();
    LabelFontUpdating = true;
    Label->Font()->SetSize(28);
    LabelFontUpdating = false;
    EXPECT_EQ(Label->Width(), Width);
    Label->Font()->SetSize(30);
    EXPECT_GT(Label->Width(), Width);
}

TEST(kLabel, ADisabledLabelUnderASkinFadesIntoItsParent)
{
    TLabelOnForm Fixture;
    TkLabel* Label = Fixture.Label;
    Label->SetUseSkinColor(false);
    Label->Font()->SetColor(clBlack);
    Label->SetEnabled(false);
    TActiveSkin Skin;
    TBitmapPtr Picture = Fixture.Picture();
    const TRect Box = Fixture.LabelInPicture();
    // 0.4 of black and 0.6 of white.
    const TColor Faded = 0x999999;
    EXPECT_GT(CountColor(Picture.get(), Box, Faded), 20);
    // Every pixel lies between that grey and the white form.
    EXPECT_EQ(CountPixels(Picture.get(), Box,
                          [](TColor C) {
                              const int R = C & 0xFF;
                              return R >= 0x99 && R == ((C >> 8) & 0xFF) && R == (C >> 16);
                          }),
              Box.Width() * Box.Height());
}

// A disabled label under a skin shortens a text that does not fit as the enabled label does:
// its ink stands in the same columns, only fainter.
TEST(kLabel, ADisabledLabelUnderASkinKeepsItsEllipsis)
{
    for (const TEllipsisPosition Ellipsis : {epEndEllipsis, epPathEllipsis, epWordEllipsis}) {
        SCOPED_TRACE(int(Ellipsis));
        TLabelOnForm Fixture;
        TkLabel* Label = Fixture.Label;
        Label->SetUseSkinColor(false);
        Label->Font()->SetColor(clBlack);
        Label->SetAutoSize(false);
        Label->SetCaption("WWW WWW WWW WWW");
        Label->SetBounds(8, 8, 100, 30);
        Label->SetEllipsisPosition(Ellipsis);
        TActiveSkin Skin;
        const TRect Box = Fixture.LabelInPicture();
        const auto InkedColumns = [&](TBitmap* Picture) {
            std::vector<bool> Columns;
            for (int X = Box.Left; X < Box.Right; ++X) {
                bool Inked = false;
                for (int Y = Box.Top; Y < Box.Bottom && !Inked; ++Y)
                    Inked = Picture->Canvas()->Pixels(X, Y) != ColorToRGB(clWhite);
                Columns.push_back(Inked);
            }
            return Columns;
        };
        TBitmapPtr Enabled = Fixture.Picture();
        Label->SetEnabled(false);
        TBitmapPtr Disabled = Fixture.Picture();
        EXPECT_EQ(InkedColumns(Disabled.get()), InkedColumns(Enabled.get()));
    }
}

TEST(kLabel, ItsSkinSectionIsPaintedBehindIt)
{
    skinlook::TSkinnedLook Skin;
    TLabelOnForm Fixture;
    TkLabel* Label = Fixture.Label;
    Label->SetAutoSize(false);
    Label->SetBounds(8, 8, 80, 30);
    Label->SetCaption("");
    Label->SetSkinSection("LOOKPANEL");
    EXPECT_EQ(skinlook::PaintedPixel(Label, 1, 15), skinlook::BorderOfState(0));
    EXPECT_EQ(skinlook::PaintedPixel(Label, 40, 15), TColor(0x333333));
    // A section the skin lacks paints nothing: the form shows through.
    Label->SetSkinSection("NOSUCHSECTION");
    TBitmapPtr Picture = Fixture.Picture();
    EXPECT_EQ(Picture->Canvas()->Pixels(8 + 40, 8 + 15), ColorToRGB(clWhite));
}

namespace {
// A label as a designer holds it.
class TDesignedLabel : public TkLabel {
    TARN_CLASS(TDesignedLabel, TkLabel)
public:
    explicit TDesignedLabel(TComponent* AOwner) : TkLabel(AOwner) {}
    void Design() { IncludeState(csDesigning); }
};
}  // namespace

// A designer repaints a label when the skin is refreshed; a running program leaves that to
// the repaint the refresh brings.
TEST(kLabel, ARefreshOfTheSkinRepaintsALabelOnlyAtDesignTime)
{
    for (const bool Designed : {false, true}) {
        SCOPED_TRACE(Designed ? "designed" : "run time");
        TForm* Form = MakeForm(160, 60);
        auto* Label = Place<TDesignedLabel>(Form, 8, 8, 40, 20);
        if (Designed)
            Label->Design();
        Form->Show();
        Pump();
        ValidateRect(Form->Handle(), nullptr);
        SendSkinCommand(Label, SMC_REFRESH, 0);
        RECT Update{};
        EXPECT_EQ(GetUpdateRect(Form->Handle(), &Update, FALSE) != 0, Designed);
        if (Designed) {
            EXPECT_EQ((TRect{Update.left, Update.top, Update.right, Update.bottom}), Label->BoundsRect());
        }
        Form->Free();
    }
}

// A frame being designed keeps the font colours its labels were given, while the skin is
// active and when it goes; a designed label elsewhere, and a frame's label at run time,
// follow the skin.
TEST(kLabel, ALabelOfAFrameBeingDesignedKeepsItsColour)
{
    struct TCase {
        const char* Name;
        bool Designed;
        bool InFrame;
        bool Follows;
    };
    const TCase Cases[] = {
        {"designed in a frame", true, true, false},
        {"designed on a form", true, false, true},
        {"in a frame at run time", false, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(160, 60);
        TWinControl* Holder = Form;
        if (C.InFrame)
            Holder = Place<TFrame>(Form, 0, 0, 160, 60);
        auto* Label = Place<TDesignedLabel>(Holder, 8, 8, 40, 20);
        Label->SetCaption("Name");
        Label->Font()->SetColor(clRed);
        if (C.Designed)
            Label->Design();
        TActiveSkin Skin;
        Form->Show();
        Pump();
        Label->Repaint();
        EXPECT_EQ(Label->Font()->Color(), C.Follows ? clBlue : clRed);
        Label->Font()->SetColor(clRed);
        SendSkinCommand(Label, SMC_REMOVESKIN, Skin.Param());
        EXPECT_EQ(Label->Font()->Color(), C.Follows ? clWindowText : clRed);
        Form->Free();
    }
}

// Every print of the skinned label, through the holder it stands in, and its own PaintTo
// give what the screen shows: its text in the skin's colour, disabled, right to left, on a
// mirrored form, opaque, and over its own section.
TEST(kLabel, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkLabel*)> Enter;
    };
    const TCase Cases[] = {
        {"still", [](TkLabel*) {}},
        {"disabled", [](TkLabel* Label) { Label->SetEnabled(false); }},
        {"right to left", [](TkLabel* Label) { Label->SetBiDiMode(bdRightToLeft); }},
        {"on a mirrored form", [](TkLabel* Label) { skinprint::LayOutRightToLeft(Label->Parent()); }},
        {"opaque", [](TkLabel* Label) { Label->SetTransparent(false); }},
        {"over its section", [](TkLabel* Label) { Label->SetSkinSection("LOOKPANEL"); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TLabelOnForm Fixture;
        TkLabel* Label = Fixture.Label;
        Label->SetAutoSize(false);
        Label->SetBounds(8, 8, 80, 30);
        skinprint::PutInHolder(Label);
        Fixture.Form->Show();
        Pump();
        C.Enter(Label);
        Pump();
        EXPECT_EQ(skinprint::WindowlessPrintsDifferFromScreen(Label) +
                      skinprint::PrintsThroughOthersDiffer(Label->Parent()),
                  "");
    }
}

// On a mirrored form the label's text is the platform label's, skinned or not, enabled or
// faded, whatever its lines hold (a line cut, blanks after the text, tabs): its ink stands
// where a platform label's of the same text, alignment and size stands.
TEST(kLabel, OnAMirroredFormItsTextStandsWhereThePlatformLabelsStands)
{
    enum TLook { Plain, Skinned, SkinnedDisabled };
    const std::pair<const char*, TLook> Looks[] = {{"plain", Plain},
                                                   {"skinned", Skinned},
                                                   {"skinned, disabled", SkinnedDisabled}};
    const std::pair<const char*, TAlignment> Aligns[] = {{"left", taLeftJustify},
                                                         {"right", taRightJustify},
                                                         {"centred", taCenter}};
    const std::pair<const char*, std::string> Texts[] = {
        {"lines of their own", "Scan\r\nScan every"},
        {"the line between cut", "Scan Scaneachboxatonce Scan"},
        {"blanks after the text", "Scan.   "},
        {"tabs, the line between cut", "Scan\tScaneachboxatonce\tScan"},
    };
    // Where a picture holds other than the white behind the text.
    const auto Ink = [](const TPixels& Shown) {
        std::vector<bool> Inked;
        for (const uint32_t Pixel : Shown.Bits)
            Inked.push_back(Pixel != PixelOf(RGB(255, 255, 255)));
        return Inked;
    };
    for (const auto& [LookName, Look] : Looks)
        for (const auto& [AlignName, Align] : Aligns)
            for (const auto& [TextName, Text] : Texts) {
                SCOPED_TRACE(std::string(LookName) + ", " + AlignName + ", " + TextName);
                std::unique_ptr<TActiveSkin> Skin;
                if (Look != Plain)
                    Skin = std::make_unique<TActiveSkin>();
                TForm* Form = MakeForm(200, 70);
                Form->SetColor(clWhite);
                const auto Hold = [&](TCustomLabel* Label, int Left) {
                    auto* Holder = New<TPanel>(Form);
                    Holder->SetBevelOuter(bvNone);
                    Holder->SetCaption("");
                    Holder->SetColor(clWhite);
                    Holder->SetBounds(Left, 8, 80, 45);
                    Holder->SetParent(Form);
                    Label->SetParent(Holder);
                    Label->SetAutoSize(false);
                    Label->SetWordWrap(true);
                    Label->SetAlignment(Align);
                    Label->SetCaption(Text);
                    Label->SetBounds(0, 0, 80, 45);
                    Label->Font()->SetColor(clBlack);
                    return Holder;
                };
                auto* Skinned = New<TkLabel>(Form);
                TWinControl* SkinnedHolder = Hold(Skinned, 8);
                Skinned->SetEnabled(Look != SkinnedDisabled);
                TWinControl* PlatformHolder = Hold(New<TLabel>(Form), 100);
                Form->Show();
                Pump();
                skinprint::LayOutRightToLeft(Form);
                Pump();
                const std::vector<bool> Shown = Ink(ScreenPixels(SkinnedHolder->Handle(), TPrintArea::Client));
                EXPECT_NE(std::count(Shown.begin(), Shown.end(), true), 0);
                EXPECT_EQ(Shown, Ink(ScreenPixels(PlatformHolder->Handle(), TPrintArea::Client)));
                Form->Free();
            }
}

// An auto-sized label takes the size its text has in its new font, whatever changed in the
// font, while hidden or shown, with the skin's colour copied into the font or not, on one
// line or wrapped: the size of a label made with that font.
TEST(kLabel, AnAutoSizedLabelTakesTheSizeOfItsNewFont)
{
    const struct {
        const char* Name;
        std::function<void(TFont*)> Change;
    } Changes[] = {
        {"a larger size", [](TFont* F) { F->SetSize(20); }},
        {"another face", [](TFont* F) { F->SetName("Courier New"); }},
        {"bold", [](TFont* F) { F->SetStyle(TFontStyles{fsBold}); }},
    };
    enum TShown { Hidden, Shown, SkinColourCopied };
    for (const TShown State : {Hidden, Shown, SkinColourCopied})
        for (const bool Wrapped : {false, true})
            for (const auto& C : Changes) {
                SCOPED_TRACE(std::string(C.Name) + (State == Hidden ? ", hidden" : ", shown") +
                             (State == SkinColourCopied ? " under a skin" : "") + (Wrapped ? ", wrapped" : ""));
                // The stock face is a raster one, whose sizes 12 to 20 share one strike.
                const auto Prepare = [Wrapped](TkLabel* Label) {
                    Label->Font()->SetName("Arial");
                    Label->SetWordWrap(Wrapped);
                    Label->SetCaption("WWW x");
                };
                TLabelOnForm Made;
                Prepare(Made.Label);
                C.Change(Made.Label->Font());
                TLabelOnForm Fixture;
                TkLabel* Label = Fixture.Label;
                Prepare(Label);
                std::unique_ptr<TActiveSkin> Skin;
                if (State == SkinColourCopied)
                    Skin = std::make_unique<TActiveSkin>();
                if (State != Hidden)
                    Fixture.Picture();
                if (State == SkinColourCopied) {
                    ASSERT_EQ(Label->Font()->Color(), clBlue);
                }
                C.Change(Label->Font());
                Pump();
                EXPECT_EQ(Label->Width(), Made.Label->Width());
                EXPECT_EQ(Label->Height(), Made.Label->Height());
            }
}

namespace {
// The label the table below changes, made on a shown form.
TControl* MakeLabelForChanges(TWinControl* Form)
{
    auto* Label = Place<TkLabel>(Form, 10, 10, 10, 10);
    Label->Font()->SetSize(12);
    Label->SetCaption("Label words");
    return Label;
}

// The twin of a label that stopped following the skin's colour: its font has the colour the
// skin gave the label's font while it followed it.
TControl* MakeLabelWithSkinColour(TWinControl* Form, skinlook::TSkinnedLook& Skin)
{
    auto* Label = static_cast<TkLabel*>(MakeLabelForChanges(Form));
    Label->SetUseSkinColor(false);
    Label->Font()->SetColor(Skin.Manager->Sections()[0].FontColor[0]);
    return Label;
}
}  // namespace

// A label changed while shown under the skin looks as one made so.
TEST(kLabel, AChangeWhileShownLooksAsTheLabelMadeSo)
{
    using TCase = TShownChangeRow<TkLabel, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a caption with an accelerator", [](TkLabel* L, skinlook::TSkinnedLook&) { L->SetCaption("&Open it"); }},
        {"a bold font", [](TkLabel* L, skinlook::TSkinnedLook&) { L->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkLabel* L, skinlook::TSkinnedLook&) { L->SetEnabled(false); }},
        {"a section behind it", [](TkLabel* L, skinlook::TSkinnedLook&) { L->SetSkinSection("LOOKPANEL"); }},
        {"its own colour", [](TkLabel* L, skinlook::TSkinnedLook&) { L->SetUseSkinColor(false); }, false,
         MakeLabelWithSkinColour},
        {"the parent's font", [](TkLabel* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkLabel* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"word wrapped", [](TkLabel* C, skinlook::TSkinnedLook&) { C->SetWordWrap(true); }},
        {"opaque in a colour",
         [](TkLabel* C, skinlook::TSkinnedLook&) {
             C->SetTransparent(false);
             C->SetColor(clYellow);
         }},
        {"accelerators written plain",
         [](TkLabel* C, skinlook::TSkinnedLook&) {
             C->SetCaption("&Open");
             C->SetShowAccelChar(false);
         }},
        {"right to left", [](TkLabel* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkLabel* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkLabel*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    // Each section's font a colour of its own, so the colour the label takes shows.
    ExpectEachChangeLooksMadeSo(Cases, MakeLabelForChanges, [](skinlook::TSkinnedLook& Skin) {
        for (TkGeneralData& Section : Skin.Manager->Sections())
            Section.FontColor[0] = RGB(200, 30, 60);
    });
}

// A label shown while a colour of the system changes looks as one made after the change.
TEST(kLabel, ASystemColourChangedWhileShownLooksAsTheLabelMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeLabelForChanges);
}
