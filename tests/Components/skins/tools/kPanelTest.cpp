#include "Components/skins/tools/kPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {
struct TPanelOnForm {
    TPanelOnForm()
    {
        Form = MakeForm(240, 120);
        Panel = Place<TkPanel>(Form, 10, 10, 120, 60);
        Panel->SetCaption("Panel");
        Panel->SetColor(clYellow);
        Child = Place<TSkinBox>(Panel, 70, 10, 30, 30);
        Form->Show();
        Pump();
    }
    // A handler that frees the form leaves nil here.
    ~TPanelOnForm() { FreeAndNil(Form); }
    TForm* Form;
    TkPanel* Panel;
    TSkinBox* Child;
};
}

TEST(kPanel, ACodeMadePanelCarriesItsSkinState)
{
    TPanelOnForm Fixture;
    EXPECT_EQ(Fixture.Panel->SkinData()->ControlKind, ckPanel);
    EXPECT_EQ(Fixture.Panel->SkinData()->SkinSection(), "PANEL");
}

TEST(kPanel, PrintsWhatItPaints)
{
    for (const bool OwnPainting : {false, true}) {
        SCOPED_TRACE(OwnPainting);
        TPanelOnForm Fixture;
        TkPanel* Panel = Fixture.Panel;
        if (OwnPainting)
            Panel->OnPaint = [](TObject*, TCanvas* Canvas) {
                Canvas->Brush()->SetColor(clTeal);
                Canvas->FillRect({0, 0, 120, 60});
                Canvas->Brush()->SetColor(clRed);
                Canvas->FillRect({4, 4, 20, 20});
            };
        TBitmapPtr Painted = ScreenImage(Panel->Handle());
        TBitmapPtr Printed = PrintImage(Panel->Handle());
        // The child prints itself only when asked to; compare the panel's own part.
        const TRect Own{0, 0, 60, 60};
        EXPECT_EQ(CountColor(Printed.get(), Own, clFuchsia), 0);
        for (int Y = 0; Y < 60; Y += 3)
            for (int X = 0; X < 60; X += 3)
                ASSERT_EQ(Printed->Canvas()->Pixels(X, Y), Painted->Canvas()->Pixels(X, Y)) << X << "," << Y;
        if (OwnPainting) {
            EXPECT_EQ(Printed->Canvas()->Pixels(10, 10), clRed);
            EXPECT_EQ(Printed->Canvas()->Pixels(40, 40), clTeal);
        } else {
            EXPECT_EQ(Printed->Canvas()->Pixels(10, 10), clYellow);
        }
    }
}

TEST(kPanel, WithOnPaintItDoesNotEraseItsBackground)
{
    TPanelOnForm Fixture;
    Fixture.Panel->OnPaint = [](TObject*, TCanvas*) {};
    EXPECT_EQ(Fixture.Panel->Perform(WM_ERASEBKGND, 0, 0), 1);
}

TEST(kPanel, FiresMouseEnterAndLeave)
{
    TPanelOnForm Fixture;
    int Entered = 0;
    int Left = 0;
    Fixture.Panel->OnMouseEnter = [&Entered](TObject*) { ++Entered; };
    Fixture.Panel->OnMouseLeave = [&Left](TObject*) { ++Left; };
    Fixture.Panel->Perform(CM_MOUSEENTER, 0, 0);
    Fixture.Panel->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Entered, 1);
    EXPECT_EQ(Left, 1);
}

TEST(kPanel, AnswersTheSkinCommandsAndPassesThemOn)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TPanelOnForm Fixture;
        EXPECT_EQ(SendCommand(Fixture.Panel, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(SendCommand(Fixture.Panel, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        // Every broadcast goes on to the children, whichever manager sent it.
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            SendCommand(Fixture.Panel, Command, C.Param);
            EXPECT_EQ(Heard(Fixture.Child, Command), 1) << Command;
        }
        EXPECT_FALSE(Fixture.Panel->SkinData()->Skinned());
    }
}

TEST(kPanel, TheTestSkinPaintsItsSectionAndItsRemovalThePlainPanel)
{
    skinlook::TSkinnedLook Skin;
    TPanelOnForm Fixture;
    TkPanel* Panel = Fixture.Panel;
    Panel->SetCaption("");
    Panel->SkinData()->SetSkinSection("LOOKPANEL");
    ASSERT_TRUE(Panel->SkinData()->Skinned());
    const int Middle = Panel->Height() / 2;
    EXPECT_EQ(skinlook::WindowPixel(Panel, 1, Middle), skinlook::BorderOfState(0));
    EXPECT_EQ(skinlook::WindowPixel(Panel, 30, Middle), TColor(0x333333));
    // It prints the same look.
    TBitmapPtr Printed = PrintImage(Panel->Handle());
    EXPECT_EQ(Printed->Canvas()->Pixels(1, Middle), skinlook::BorderOfState(0));
    EXPECT_EQ(Printed->Canvas()->Pixels(30, Middle), TColor(0x333333));

    Skin.Remove();
    EXPECT_FALSE(Panel->SkinData()->Skinned());
    EXPECT_EQ(skinlook::WindowPixel(Panel, 30, Middle), ColorToRGB(clYellow));
}

TEST(kPanel, ItsImageAsBackgroundIsFreshAndStartsWhereItsClientAreaDoes)
{
    skinlook::TSkinnedLook Skin;
    Skin.SetSections(skinlook::ShadedPanelSection);
    for (const TBorderStyle Border : {bsNone, bsSingle}) {
        SCOPED_TRACE(Border == bsNone ? "no border" : "a single border");
        TPanelOnForm Fixture;
        TkPanel* Panel = Fixture.Panel;
        Panel->SetBorderStyle(Border);
        Panel->SetBorderWidth(4);
        Panel->SkinData()->SetSkinSection("SHADEDPANEL");
        Pump();
        ASSERT_TRUE(Panel->SkinData()->Skinned());
        const TRect Client = GetClientRectInWindow(Panel->Handle());
        ASSERT_EQ(Client.Left > 0, Border == bsSingle);
        Panel->SkinData()->BGChanged = true;
        TskBackgroundInfo Info;
        {
            const TkLentRecord Lent(SMC_GETBG, &Info);
            SendCommand(Panel, SMC_GETBG, Lent.LParam());
        }
        EXPECT_FALSE(Panel->SkinData()->BGChanged) << "the image is made before it is lent";
        EXPECT_EQ(Info.BgType, bgCachedImage);
        EXPECT_EQ(Info.Bmp, Panel->SkinData()->CacheBmp.get());
        EXPECT_EQ(Info.OffsetX, Client.Left);
        EXPECT_EQ(Info.OffsetY, Client.Top);
    }
}

// A panel drawn from its cached image (a shaded section) shows what its OnPaint draws each
// time the image is made again: after a print, and after a change of its background.
TEST(kPanel, ACachedPanelShowsItsOwnPaintingEachTimeItsImageIsMade)
{
    skinlook::TSkinnedLook Skin;
    Skin.SetSections(skinlook::ShadedPanelSection);
    TPanelOnForm Fixture;
    TkPanel* Panel = Fixture.Panel;
    Panel->SkinData()->SetSkinSection("SHADEDPANEL");
    int Painted = 0;
    Panel->OnPaint = [&Painted](TObject*, TCanvas* Canvas) {
        ++Painted;
        Canvas->Brush()->SetColor(clRed);
        Canvas->FillRect({4, 4, 20, 20});
    };
    Pump();
    ASSERT_TRUE(Panel->SkinData()->Skinned());
    ASSERT_TRUE(Panel->SkinData()->ParentDependent());
    EXPECT_EQ(skinlook::WindowPixel(Panel, 10, 10), clRed) << "first paint";
    EXPECT_EQ(PrintImage(Panel->Handle())->Canvas()->Pixels(10, 10), clRed) << "print";
    Panel->SkinData()->BGChanged = true;
    EXPECT_EQ(skinlook::WindowPixel(Panel, 10, 10), clRed) << "after a change of its background";
    EXPECT_GE(Painted, 3);
}

// OnPaint is the caller's code: one that frees the skinned panel, or its form, while the
// panel paints (directly, or into its cached image; also as a refresh of the skin or its
// parent's paint redraws it) or prints is the last the panel hears of that paint, and neither
// is touched afterwards.
TEST(kPanel, ASkinnedPanelFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    enum TStep : uint8_t { Paint, Print, Refresh, ParentPainted };
    struct TCase {
        const char* Name;
        bool Cached;
        TStep Step;
        bool FreesTheForm;
    };
    const TCase Cases[] = {
        {"a direct paint frees the panel", false, Paint, false},
        {"a direct paint frees the form", false, Paint, true},
        {"a cached paint frees the panel", true, Paint, false},
        {"a print frees the panel", false, Print, false},
        {"a refresh's redraw frees the panel", false, Refresh, false},
        {"a cached refresh's redraw frees the form", true, Refresh, true},
        {"the redraw after the parent's paint frees the panel", false, ParentPainted, false},
    };
    skinlook::TSkinnedLook Skin;
    Skin.SetSections(skinlook::ShadedPanelSection);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPanelOnForm Fixture;
        TkPanel*& Panel = Fixture.Panel;
        if (C.Cached)
            Panel->SkinData()->SetSkinSection("SHADEDPANEL");
        Panel->OnPaint = [](TObject*, TCanvas*) {};
        Pump();
        ASSERT_TRUE(Panel->SkinData()->Skinned());
        const HWND Wnd = Panel->Handle();
        Panel->SkinData()->BGChanged = true;
        int Handled = 0;
        {
            TFreedMemoryWatch Watch;
            if (C.FreesTheForm)
                Panel->OnPaint = [&Handled, &Fixture](TObject*, TCanvas*) {
                    ++Handled;
                    Fixture.Panel = nullptr;
                    FreeAndNil(Fixture.Form);
                };
            else
                Panel->OnPaint = [&Handled, &Panel](TObject*, TCanvas*) {
                    ++Handled;
                    FreeAndNil(Panel);
                };
            if (C.Step == Print) {
                PrintImage(Wnd);
            } else if (C.Step == Refresh) {
                SendSkinCommand(Panel, SMC_REFRESH, reinterpret_cast<intptr_t>(Skin.Manager));
            } else if (C.Step == ParentPainted) {
                Panel->SkinData()->Updating = true;
                SendSkinCommand(Panel, SMC_PARENTPAINTED);
            } else {
                RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
            }
            Pump();
        }
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(Panel, nullptr);
        EXPECT_EQ(Fixture.Form == nullptr, C.FreesTheForm);
    }
}

// A panel painted directly keeps no image between its paints: the work bitmap of its
// border goes once the border is drawn.
TEST(kPanel, ADirectlyPaintedPanelKeepsNoImageOfItsBorder)
{
    skinlook::TSkinnedLook Skin;
    TPanelOnForm Fixture;
    TkPanel* Panel = Fixture.Panel;
    Panel->SkinData()->SetSkinSection("LOOKPANEL");
    Pump();
    ASSERT_TRUE(Panel->SkinData()->Skinned());
    ASSERT_FALSE(Panel->SkinData()->ParentDependent());
    ASSERT_GT(Panel->SkinData()->MaxBorderWidth(), 0);
    EXPECT_EQ(skinlook::WindowPixel(Panel, 1, Panel->Height() / 2), skinlook::BorderOfState(0));
    const TBitmap* Image = Panel->SkinData()->CacheBmp.get();
    EXPECT_TRUE(!Image || Image->Empty());
}

// Every print of the skinned panel gives what the screen shows, with its children (a box of the
// skin and a system push button): in its own section and in a bordered one, hot (also under
// the real pointer), disabled,
// right to left, with a bevel, painted by a handler (directly and into its cached image), and
// standing on a parent whose look it shows.
TEST(kPanel, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkPanel*)> Enter;
    };
    const TCase Cases[] = {
        {"still", [](TkPanel*) {}},
        {"bordered", [](TkPanel* Panel) { Panel->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"hot",
         [](TkPanel* Panel) {
             Panel->SkinData()->SetSkinSection("LOOKPANEL");
             Panel->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"disabled", [](TkPanel* Panel) { Panel->SetEnabled(false); }},
        {"right to left", [](TkPanel* Panel) { Panel->SetBiDiMode(bdRightToLeft); }},
        {"on a mirrored form", [](TkPanel* Panel) { skinprint::LayOutRightToLeft(Panel); }},
        {"bevelled", [](TkPanel* Panel) { Panel->SetBevelOuter(bvRaised); }},
        {"parent dependent", [](TkPanel* Panel) { Panel->SkinData()->SetSkinSection("SHADEDPANEL"); }},
        {"painted by a handler",
         [](TkPanel* Panel) {
             Panel->OnPaint = [](TObject*, TCanvas* Canvas) {
                 Canvas->Brush()->SetColor(clRed);
                 Canvas->FillRect({4, 4, 20, 20});
             };
             Panel->Invalidate();
         }},
        {"hot under the pointer",
         [](TkPanel* Panel) {
             Panel->SkinData()->SetSkinSection("LOOKPANEL");
             BringToFront(Panel->Handle());
             RestOn(Panel, {30, 5});
         }},
        {"painted by a handler into its cached image",
         [](TkPanel* Panel) {
             Panel->SkinData()->SetSkinSection("SHADEDPANEL");
             Panel->OnPaint = [](TObject*, TCanvas* Canvas) {
                 Canvas->Brush()->SetColor(clRed);
                 Canvas->FillRect({4, 4, 20, 20});
             };
             Panel->Invalidate();
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(skinlook::ShadedPanelSection);
        TPanelOnForm Fixture;
        Place<TButton>(Fixture.Panel, 5, 20, 60, 25)->SetCaption("Push");
        ASSERT_TRUE(Fixture.Panel->SkinData()->Skinned());
        C.Enter(Fixture.Panel);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Panel) +
                      skinprint::PrintsThroughOthersDiffer(Fixture.Panel),
                  "");
        RestAway();
    }
}

// A panel given a single border shows its section's whole image, as one without a border
// shows it: the frame shows the image's edge, the client the rest; its print shows the same,
// and a whole repaint leaves its image made whole.
TEST(kPanel, WithASingleBorderItShowsItsWholeImageAsAPanelWithoutOne)
{
    struct TCase {
        const char* Name;
        const char* Section;
        bool Mirrored;
    };
    const TCase Cases[] = {
        {"a bordered section", "LOOKPANEL", false},
        {"a shaded section, from its image", "SHADEDPANEL", false},
        {"a see-through section, from its image", "SEETHROUGHBOX", false},
        {"a bordered section on a mirrored form", "LOOKPANEL", true},
        {"a shaded section on a mirrored form", "SHADEDPANEL", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(skinlook::ShadedPanelSection + skinlook::SeeThroughBoxSection);
        TForm* Form = MakeForm(320, 120);
        TkPanel* Panels[2] = {};
        for (int I = 0; I < 2; ++I) {
            Panels[I] = Place<TkPanel>(Form, 10 + 150 * I, 10, 140, 80);
            Panels[I]->SetCaption("Panel");
            Panels[I]->SkinData()->SetSkinSection(C.Section);
        }
        TkPanel* Framed = Panels[1];
        Framed->SetBorderStyle(bsSingle);
        Form->Show();
        if (C.Mirrored)
            skinprint::LayOutRightToLeft(Form);
        Pump();
        ASSERT_TRUE(Framed->SkinData()->Skinned());
        ASSERT_GT(GetClientRectInWindow(Framed->Handle()).Left, 0);
        EXPECT_TRUE(ShownImage(Framed) == ShownImage(Panels[0])) << "the framed panel shows another picture";
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Framed), "");
        Form->Free();
    }
    // Over a shaded panel a see-through one depends on its place: a part of it painted again
    // marks its image as made in part, a whole repaint as whole again.
    skinlook::TSkinnedLook Skin;
    Skin.SetSections(skinlook::ShadedPanelSection + skinlook::SeeThroughBoxSection);
    TForm* Form = MakeForm(300, 200);
    auto* Shade = Place<TkPanel>(Form, 0, 0, 300, 200);
    Shade->SkinData()->SetSkinSection("SHADEDPANEL");
    auto* Box = Place<TkPanel>(Shade, 10, 10, 185, 100);
    Box->SetCaption("Inner");
    Box->SetBorderStyle(bsSingle);
    Box->SkinData()->SetSkinSection("SEETHROUGHBOX");
    Form->Show();
    Pump();
    ASSERT_TRUE(Box->SkinData()->PositionDependent());
    const RECT Part{0, 0, 20, 20};
    RedrawWindow(Box->Handle(), &Part, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(Box->SkinData()->PartlyPainted);
    RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_FALSE(Box->SkinData()->PartlyPainted);
    EXPECT_EQ(skinprint::PrintsDifferFromScreen(Box), "");
    Form->Free();
}

// A panel drawn from its cached image shows, on a mirrored form, the mirror image of its
// left-to-right look with its caption at the mirror place and reading as it does there,
// however the caption is aligned; a caption wider than the panel shows the same part of it
// there.
TEST(kPanel, OnAMirroredFormItsCachedCaptionReadsLeftToRightAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    // Its last letter's ink stays off the caption's edge.
    const std::string Fits = "Scan.";
    // No blank and no bearing to speak of at its end: wherever it is cut, its ink meets the
    // edge, and the part shown stands where that ink mirrored does.
    const std::string Wider = "ScanEveryPortOfEveryBoxOnTheNetwork";
    struct TCase {
        const char* Name;
        TAlignment CaptionAlignment;
        std::string Caption;
    };
    const TCase Cases[] = {{"centred", taCenter, Fits},
                           {"at the left", taLeftJustify, Fits},
                           {"at the right", taRightJustify, Fits},
                           {"centred, wider than the panel", taCenter, Wider},
                           {"at the left, wider than the panel", taLeftJustify, Wider},
                           {"at the right, wider than the panel", taRightJustify, Wider}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            skinlook::TSkinnedLook Skin;
            Skin.SetSections("[SHADEDPANEL]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3355443\nHOTCOLOR=4473924\n"
                             "GRADIENTPERCENT=100\nGRADIENTDATA=255;65280;100;0;0\nFONTCOLOR=" +
                             std::to_string(Letters) + "\nHOTFONTCOLOR=" + std::to_string(Letters) + "\n");
            TForm* Form = MakeForm(240, 120);
            auto* Panel = Place<TkPanel>(Form, 10, 10, 160, 60);
            Panel->SkinData()->SetSkinSection("SHADEDPANEL");
            Panel->Font()->SetColor(Letters);
            Panel->SetAlignment(C.CaptionAlignment);
            Panel->SetCaption(C.Caption);
            Form->Show();
            Pump();
            ASSERT_TRUE(Panel->SkinData()->Skinned());
            ASSERT_TRUE(Panel->SkinData()->ParentDependent());
            if (Rtl)
                skinprint::LayOutRightToLeft(Panel);
            Pump();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Shown[Rtl] = ScreenPixels(Panel->Handle(), TPrintArea::Window);
            Form->Free();
        }
        EXPECT_EQ(MirroredTextDiffers(Shown[0], Shown[1], Letters), "");
    }
}

// A child takes the background its panel shows beneath it: over a panel shaded left to
// right, a transparent panel shows the shade beneath it whole, and the corners an edit's
// frame leaves open show it there, on a left-to-right form and on a mirrored one, where the
// panel shows its shade mirrored.
TEST(kPanel, AChildShowsThePanelsShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        skinlook::TSkinnedLook Skin;
        Skin.SetSections("[SHADEDPANEL]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3355443\nHOTCOLOR=4473924\n"
                         "GRADIENTPERCENT=100\nGRADIENTDATA=255;65280;100;1;0\n"
                         "[CLEARPANEL]\nTRANSPARENCY=100\nCOLOR=0\n");
        TForm* Form = MakeForm(300, 160);
        auto* Panel = Place<TkPanel>(Form, 10, 10, 260, 120);
        Panel->SkinData()->SetSkinSection("SHADEDPANEL");
        Panel->SetCaption("");
        auto* Clear = Place<TkPanel>(Panel, 20, 10, 100, 40);
        Clear->SkinData()->SetSkinSection("CLEARPANEL");
        Clear->SetCaption("");
        Clear->SetBevelOuter(bvNone);
        auto* Edit = Place<TkMaskEdit>(Panel, 20, 70, 100, 21);
        Edit->SkinData()->SetSkinSection("LOOKEDIT");
        Form->Show();
        Pump();
        ASSERT_TRUE(Clear->SkinData()->Skinned());
        ASSERT_TRUE(Edit->SkinData()->Skinned());
        if (Mirrored)
            skinprint::LayOutRightToLeft(Panel);
        Pump();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const TPixels With = ScreenPixels(Panel->Handle(), TPrintArea::Window);
        Clear->SetVisible(false);
        Edit->SetVisible(false);
        Pump();
        const TPixels Beneath = ScreenPixels(Panel->Handle(), TPrintArea::Window);
        RECT Outer{};
        GetWindowRect(Panel->Handle(), &Outer);
        const auto Place = [&](TWinControl* Child) {
            RECT R{};
            GetWindowRect(Child->Handle(), &R);
            OffsetRect(&R, -Outer.left, -Outer.top);
            return R;
        };
        // The shade differs from one side to the other.
        const RECT Shaded = Place(Clear);
        ASSERT_NE(Beneath.At(Shaded.left, Shaded.top), Beneath.At(Shaded.right - 1, Shaded.top));
        int Differ = 0;
        for (int Y = Shaded.top; Y < Shaded.bottom; ++Y)
            for (int X = Shaded.left; X < Shaded.right; ++X)
                Differ += With.At(X, Y) != Beneath.At(X, Y);
        EXPECT_EQ(Differ, 0) << "of the transparent panel's pixels";
        const RECT Framed = Place(Edit);
        for (const POINT Corner : {POINT{Framed.left, Framed.top}, POINT{Framed.right - 1, Framed.top},
                                   POINT{Framed.left, Framed.bottom - 1}, POINT{Framed.right - 1, Framed.bottom - 1}}) {
            SCOPED_TRACE("the edit's corner at " + std::to_string(Corner.x) + ", " + std::to_string(Corner.y));
            EXPECT_EQ(With.At(Corner.x, Corner.y), Beneath.At(Corner.x, Corner.y));
        }
        Form->Free();
    }
}

// A transparent panel directly on a skinned form shows the form's shaded client beneath it,
// on a left-to-right form and on a mirrored one, whose picture is kept left to right.
TEST(kPanel, APanelOnASkinnedFormShowsTheFormsShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        skinlook::TSkinnedLook Skin;
        Skin.SetSections("[FORM]\nCOLOR=3355443\nHOTCOLOR=3355443\nGRADIENTPERCENT=100\n"
                         "GRADIENTDATA=255;16711680;100;1;0\nHOTGRADIENTPERCENT=100\n"
                         "HOTGRADIENTDATA=255;16711680;100;1;0\n"
                         "[CLEARPANEL]\nTRANSPARENCY=100\nCOLOR=0\n");
        TForm* Form = MakeForm(300, 160);
        New<TkSkinProvider>(Form);
        auto* Clear = Place<TkPanel>(Form, 20, 30, 120, 50);
        Clear->SkinData()->SetSkinSection("CLEARPANEL");
        Clear->SetCaption("");
        Clear->SetBevelOuter(bvNone);
        Form->Show();
        Pump();
        ASSERT_TRUE(Clear->SkinData()->Skinned());
        if (Mirrored)
            skinprint::LayOutRightToLeft(Form);
        Pump();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const TPixels With = ScreenPixels(Form->Handle(), TPrintArea::Window);
        EXPECT_EQ(PrintsDifferFromScreen(Clear->Handle()), "");
        Clear->SetVisible(false);
        Pump();
        const TPixels Beneath = ScreenPixels(Form->Handle(), TPrintArea::Window);
        EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Form->Handle(), Clear->Handle(), With, Beneath), "");
        Form->Free();
    }
}

// A panel holding a window the system made (no control of the toolkit) beside a control of
// the toolkit: a fade's picture paints that control once and shows what the screen shows,
// the panel skinned or without a section of the skin (its print is then the platform's,
// children included), on a form laid out either way.
TEST(kPanel, AFadePaintsAChildOnceBesideAWindowTheSystemMadeInThePanel)
{
    for (const bool Sectioned : {true, false})
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Sectioned ? "skinned" : "without a section") + (Mirrored ? ", mirrored" : ""));
            skinlook::TSkinnedLook Skin;
            TPanelOnForm Fixture;
            if (!Sectioned)
                Fixture.Panel->SkinData()->SetSkinSection("NOSECTIONOFTHISNAME");
            const HWND System = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 5, 40, 20, 15,
                                                Fixture.Panel->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            ASSERT_TRUE(System);
            skinprint::TCountedPanel Counted(Fixture.Panel, Rect(30, 5, 70, 35), RGB(30, 120, 200));
            if (Mirrored)
                skinprint::LayOutRightToLeft(Fixture.Panel);
            Pump();
            ASSERT_EQ(Fixture.Panel->SkinData()->Skinned(), Sectioned);
            *Counted.Paints = 0;
            skinprint::PrintedAsAFade(Fixture.Panel);
            EXPECT_EQ(*Counted.Paints, 1);
            EXPECT_EQ(skinprint::FadePrintDiffers(Fixture.Panel), "");
            DestroyWindow(System);
        }
}

// A panel whose section cuts its corners (the parent shows through them there), moved down
// over a shaded parent while shown, shows the shade of its new place in its corners, on the
// screen and in its prints, as a panel made there does.
TEST(kPanel, MovedOverAShadeItsCutCornersShowTheShadeOfItsNewPlace)
{
    struct TCase {
        const char* Name;
        const char* Section;
        TBorderStyle Border;
    };
    const TCase Cases[] = {
        {"a plain section, painted directly", "LOOKPANEL", bsNone},
        {"a plain section inside a single border", "LOOKPANEL", bsSingle},
        {"a shaded section, painted from its image", "SHADEDPANEL", bsNone},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(skinlook::MovedDownOverAShadeDiffers([&C](TWinControl* Shade) {
                      auto* Panel = Place<TkPanel>(Shade, 20, 10, 120, 50);
                      Panel->SetCaption("");
                      Panel->SetBorderStyle(C.Border);
                      Panel->SkinData()->SetSkinSection(C.Section);
                      return Panel;
                  }),
                  "");
    }
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakePanelForChanges(TWinControl* Form)
{
    auto* Panel = Place<TkPanel>(Form, 10, 10, 150, 80);
    Panel->SkinData()->SetSkinSection("PANEL_LOW");
    Panel->SetCaption("Panel");
    return Panel;
}
}  // namespace

// A panel changed while shown looks as one made so.
TEST(kPanel, AChangeWhileShownLooksAsThePanelMadeSo)
{
    using TCase = TShownChangeRow<TkPanel, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a caption with an accelerator", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SetCaption("&Ports"); }},
        {"a bold font", [](TkPanel* P, skinlook::TSkinnedLook&) { P->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SetEnabled(false); }},
        {"lowered", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SetBevelOuter(bvLowered); }},
        {"left aligned", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SetAlignment(taLeftJustify); }},
        {"a colour", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SetColor(clTeal); }},
        {"smaller", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SetBounds(10, 10, 90, 50); }},
        {"another section", [](TkPanel* P, skinlook::TSkinnedLook&) { P->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the parent's font", [](TkPanel* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkPanel* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkPanel*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[PANEL_LOW]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"an inner bevel", [](TkPanel* C, skinlook::TSkinnedLook&) { C->SetBevelInner(bvLowered); }},
        {"a border width", [](TkPanel* C, skinlook::TSkinnedLook&) { C->SetBorderWidth(4); }},
        {"right to left", [](TkPanel* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkPanel* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkPanel*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakePanelForChanges);
}

// A panel shown while a colour of the system changes looks as one made after the change.
TEST(kPanel, ASystemColourChangedWhileShownLooksAsThePanelMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakePanelForChanges);
}

// A hot panel changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kPanel, AChangeWhileHotLooksAsThePanelMadeSo)
{
    using TCase = THotChangeRow<TkPanel>;
    const TCase Cases[] = {
        {"disabled", [](TkPanel* C) { C->SetEnabled(false); }},
        {"captioned anew", [](TkPanel* C) { C->SetCaption("&Ports"); }},
        {"another section", [](TkPanel* C) { C->SkinData()->SetSkinSection("LOOKPANEL"); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {20, 20}, MakePanelForChanges);
}
