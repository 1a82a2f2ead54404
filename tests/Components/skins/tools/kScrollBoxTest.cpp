#include "Components/skins/tools/kScrollBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skSBUtils.h"
#include "Components/skins/engine/skScrollBars.h"
#include "Components/skins/tools/kPanel.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {
// A box on Form over a panel taller than it, shown: its vertical bar shows.
TkScrollBox* ShowBoxOverATallerPanel(TForm* Form)
{
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
    Place<TPanel>(Box, 0, 0, 100, 400);
    Form->Show();
    Pump();
    return Box;
}
}  // namespace

TEST(kScrollBox, ACodeMadeBoxScrollsAutomaticallyInASunkenEdge)
{
    TForm* Form = MakeForm(300, 200);
    auto* Box = New<TkScrollBox>(Form);
    Box->SetParent(Form);
    EXPECT_EQ(Box->Width(), 185);
    EXPECT_EQ(Box->Height(), 41);
    EXPECT_TRUE(Box->AutoScroll());
    EXPECT_EQ(Box->BorderStyle(), bsSingle);
    EXPECT_EQ(Box->FrameWidth(), 2);
    EXPECT_EQ(Box->SkinData()->ControlKind, ckScrollBox);
    EXPECT_EQ(Box->SkinData()->SkinSection(), "PANEL_LOW");
    EXPECT_TRUE(GetWindowLongPtrA(Box->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    Form->Free();
}

TEST(kScrollBox, ScrollCommandsFireTheirEvents)
{
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 41);
    std::string Heard;
    Box->OnBeforeScroll = [&Heard](TObject*) { Heard += "before "; };
    Box->OnAfterScroll = [&Heard](TObject*) { Heard += "after "; };
    for (const uint16_t Bar : {uint16_t(WM_VSCROLL), uint16_t(WM_HSCROLL)}) {
        SendCommand(Box, SMC_BEFORESCROLL, 0, Bar);
        SendCommand(Box, SMC_AFTERSCROLL, 0, Bar);
    }
    EXPECT_EQ(Heard, "before after before after ");
    Form->Free();
}

TEST(kScrollBox, AnswersTheSkinCommandsAndPassesThemOn)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 80);
        auto* Child = Place<TSkinBox>(Box, 4, 4, 40, 40);
        EXPECT_EQ(SendCommand(Box, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(SendCommand(Box, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        // Every broadcast goes on to the children, whichever manager sent it.
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            SendCommand(Box, Command, C.Param);
            EXPECT_EQ(Heard(Child, Command), 1) << Command;
        }
        Form->Free();
    }
}

TEST(kScrollBox, TheTestSkinPaintsItsFrameAndClientFromItsSection)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 41);
    Form->Show();
    Pump();
    ASSERT_TRUE(Box->SkinData()->Skinned());
    EXPECT_EQ(skinlook::WindowPixel(Box, 1, 20), skinlook::BorderOfState(0));
    EXPECT_EQ(skinlook::WindowPixel(Box, 90, 20), TColor(0xBBBBBB));

    Skin.Remove();
    EXPECT_FALSE(Box->SkinData()->Skinned());
    EXPECT_NE(skinlook::WindowPixel(Box, 90, 20), TColor(0xBBBBBB));
    Form->Free();
}

// A form without a provider of its own is not held while a skin comes or goes, and its
// controls are asked to paint while the change's animation runs: they show the new skin, and
// the plain look after it, at once all the same, frames included; the edits beside the box
// too.
TEST(kScrollBox, OnAFormTheSkinChangeDoesNotHoldItShowsEachLookAtOnce)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
    };
    const TCase Cases[] = {
        {"scroll box", [](TForm* Form) { return Place<TkScrollBox>(Form, 10, 10, 90, 60); }},
        {"scroll box with its bar",
         [](TForm* Form) {
             auto* Box = Place<TkScrollBox>(Form, 10, 10, 90, 60);
             Place<TPanel>(Box, 0, 0, 40, 200);
             return Box;
         }},
        {"edit",
         [](TForm* Form) {
             auto* Edit = Place<TkMaskEdit>(Form, 10, 10, 120, 24);
             Edit->SetText("abc");
             return Edit;
         }},
        {"combo box",
         [](TForm* Form) {
             auto* Combo = Place<TkComboBox>(Form, 10, 10, 120, 24);
             Combo->SetStyle(csDropDownList);
             return Combo;
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        TWinControl* Control = C.Make(Form);
        auto* Other = Place<TButton>(Form, 10, 150, 60, 25);
        Form->Show();
        Other->SetFocus();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        PumpWhatWaits();
        std::optional<skinlook::TSkinnedLook> Skin;
        Skin.emplace();
        PumpWhatWaits();
        EXPECT_TRUE(ShowsItsCurrentLook(Control)) << "the new skin";
        Skin->Remove();
        PumpWhatWaits();
        EXPECT_TRUE(ShowsItsCurrentLook(Control)) << "the plain look";
        Skin.reset();
        Form->Free();
    }
}

// Drawn again after a change that held another form (one with its own provider), such a form
// runs its paint handler, which may free it or the next such form to be drawn: nothing freed
// is touched.
TEST(kScrollBox, AFormTheSkinChangeDoesNotHoldFreedByAPaintAfterItIsNotTouchedAgain)
{
    for (const bool ItsOwn : {true, false}) {
        SCOPED_TRACE(ItsOwn ? "its own form" : "the next form");
        TForm* Held = MakeForm(200, 100);
        New<TkSkinProvider>(Held);
        TForm* First = MakeForm(200, 100);
        TForm* Second = MakeForm(200, 100);
        Place<TkScrollBox>(First, 10, 10, 90, 60);
        Place<TkScrollBox>(Second, 10, 10, 90, 60);
        Held->Show();
        First->Show();
        Second->Show();
        PumpWhatWaits();
        TForm*& Doomed = ItsOwn ? First : Second;
        First->OnPaint = [&Doomed](TObject*) { FreeAndNil(Doomed); };
        std::optional<skinlook::TSkinnedLook> Skin;
        {
            TFreedMemoryWatch Watch;
            Skin.emplace();
            PumpWhatWaits();
        }
        EXPECT_EQ(Doomed, nullptr);
        Skin.reset();
        if (First)
            First->Free();
        if (Second)
            Second->Free();
        Held->Free();
    }
}

TEST(kScrollBox, ItsScrollBarsAreSkinnedWhileTheSkinLasts)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
    Place<TPanel>(Box, 0, 0, 400, 300);
    Form->Show();
    Pump();
    ASSERT_TRUE(Box->SkinData()->Skinned());
    TskScrollWnd* Bars = Box->ScrollWnd();
    ASSERT_NE(Bars, nullptr);
    EXPECT_EQ(GetWndSubclass(Box->Handle()), Bars);
    for (int Kind : {0, 1}) {
        SCOPED_TRACE(Kind ? "vertical" : "horizontal");
        ASSERT_NE(GetWndScrollBar(Box->Handle(), Kind), nullptr);
        EXPECT_TRUE(GetWndScrollBar(Box->Handle(), Kind)->Visible);
    }

    Skin.Remove();
    Pump();
    EXPECT_EQ(Box->ScrollWnd(), nullptr);
    EXPECT_EQ(GetWndSubclass(Box->Handle()), nullptr);
    EXPECT_EQ(GetWndScrollBar(Box->Handle(), 1), nullptr);
    Form->Free();
}

TEST(kScrollBox, APlainBoxKeepsThePlatformsScrollBars)
{
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
    Place<TPanel>(Box, 0, 0, 400, 300);
    Form->Show();
    Pump();
    EXPECT_EQ(Box->ScrollWnd(), nullptr);
    EXPECT_EQ(GetWndSubclass(Box->Handle()), nullptr);
    Form->Free();
}

TEST(kScrollBox, NothingIsDrawnBetweenTheStartAndTheEndOfAScroll)
{
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 41);
    Form->Show();
    Pump();
    bool DrawingDuring = true;
    Box->OnAfterScroll = [&](TObject*) { DrawingDuring = IsWindowVisible(Box->Handle()); };
    SendCommand(Box, SMC_BEFORESCROLL, MAKELPARAM(SB_LINEDOWN, WM_VSCROLL));
    EXPECT_FALSE(IsWindowVisible(Box->Handle())) << "redrawing is off";
    SendCommand(Box, SMC_AFTERSCROLL, MAKELPARAM(SB_LINEDOWN, WM_VSCROLL));
    EXPECT_TRUE(DrawingDuring) << "it is on again before OnAfterScroll";
    EXPECT_TRUE(IsWindowVisible(Box->Handle()));
    Form->Free();
}

TEST(kScrollBox, SkinnedItLendsItsImageInsideItsFrameAndPaintsWhenItsParentHasPainted)
{
    skinlook::TSkinnedLook Skin;
    Skin.SetSections("[SHADEDBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=12303291\nHOTCOLOR=13421772\n"
                     "GRADIENTPERCENT=100\nGRADIENTDATA=255;65280;100;0;0\n");
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 41);
    Box->SkinData()->SetSkinSection("SHADEDBOX");
    Form->Show();
    Pump();
    ASSERT_TRUE(Box->SkinData()->Skinned());
    auto Background = [Box] {
        TskBackgroundInfo Info;
        const TkLentRecord Lent(SMC_GETBG, &Info);
        SendCommand(Box, SMC_GETBG, Lent.LParam());
        return Info;
    };
    const TskBackgroundInfo Info = Background();
    EXPECT_EQ(Info.BgType, bgCachedImage);
    EXPECT_EQ(Info.Bmp, Box->SkinData()->CacheBmp.get());
    EXPECT_EQ(Info.OffsetX, Box->FrameWidth());
    EXPECT_EQ(Info.OffsetY, Box->FrameWidth());

    // A box that held its painting back while its parent painted paints now.
    Box->SkinData()->Updating = true;
    SendCommand(Box, SMC_PARENTPAINTED);
    EXPECT_FALSE(Box->SkinData()->Updating);
    Form->Free();
}

// Every print of the skinned box gives what the screen shows: its frame, its client area
// with the children, and its scroll bars, also scrolled, parent dependent, with a handler
// that draws on its image, disabled, right to left (its vertical bar on the left), and with
// the real pointer resting on an arrow or holding the thumb.
TEST(kScrollBox, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        bool WithBars;
        std::function<void(TkScrollBox*)> Enter;
        bool UsesPointer = false;
        // A skin without scroll-bar sections leaves the bars to the system.
        bool SystemBars = false;
    };
    const auto None = [](TkScrollBox*) {};
    // A point of the form's client area on the vertical bar: its lower arrow, or its thumb.
    const auto OnVertBar = [](TkScrollBox* Box, bool Thumb) {
        TskScrollBar* Bar = Box->ScrollWnd()->VertBar.get();
        TRect V;
        Box->ScrollWnd()->GetBarRect(SB_VERT, Box->Handle(), V);
        int Size = 0;
        int Start = 0;
        CalcThumb(Bar, InsideMargins(Bar, V), Size, Start);
        POINT At{(V.Left + V.Right) / 2, Thumb ? Start + Size / 2 : V.Bottom - GetScrollBarMetric(Bar, 0, true) / 2};
        ScreenToClient(Box->Parent()->Handle(), &At);
        return At;
    };
    // A press on the vertical bar's track below its thumb, then the release.
    const auto ScrollDown = [](TkScrollBox* Box) {
        TRect V;
        ASSERT_TRUE(Box->ScrollWnd()->GetBarRect(SB_VERT, Box->Handle(), V));
        const LPARAM At = MAKELPARAM((V.Left + V.Right) / 2, V.Bottom - GetSystemMetrics(SM_CYHSCROLL) - 24);
        SendMessageA(Box->Handle(), WM_NCLBUTTONDOWN, HTVSCROLL, At);
        SendMessageA(Box->Handle(), WM_LBUTTONUP, 0, 0);
        EXPECT_GT(Box->VertScrollBar()->Position(), 0);
    };
    const TCase Cases[] = {
        {"still", false, None},
        {"with bars", true, None},
        {"scrolled", true, ScrollDown},
        {"parent dependent", true, [](TkScrollBox* Box) { Box->SkinData()->SetSkinSection("SHADEDBOX"); }},
        {"drawn on its image", true,
         [](TkScrollBox* Box) {
             Box->OnPaint = [](TObject*, TBitmap* Bmp) {
                 Bmp->Canvas()->Brush()->SetColor(clRed);
                 Bmp->Canvas()->FillRect(Rect(10, 10, 30, 30));
             };
             Box->SkinData()->Invalidate();
         }},
        {"disabled", true, [](TkScrollBox* Box) { Box->SetEnabled(false); }},
        {"right to left", true, [](TkScrollBox* Box) { Box->SetBiDiMode(bdRightToLeft); }},
        {"with a child window", true,
         [](TkScrollBox* Box) {
             auto* Child = Place<TPlainBox>(Box, 20, 20, 60, 40);
             Child->SetColor(clYellow);
         }},
        {"scrolled, with a child window", true,
         [&](TkScrollBox* Box) {
             auto* Child = Place<TPlainBox>(Box, 20, 20, 60, 40);
             Child->SetColor(clYellow);
             Pump();
             ScrollDown(Box);
         }},
        {"on a mirrored form", true, [](TkScrollBox* Box) { skinprint::LayOutRightToLeft(Box); }},
        {"on a mirrored form, scrolled, with a child window", true,
         [&](TkScrollBox* Box) {
             auto* Child = Place<TPlainBox>(Box, 20, 20, 60, 40);
             Child->SetColor(clYellow);
             skinprint::LayOutRightToLeft(Box);
             Pump();
             ScrollDown(Box);
         }},
        {"an arrow hot under the pointer", true,
         [&](TkScrollBox* Box) {
             BringToFront(Box->Handle());
             MoveTo(Box->Parent()->Handle(), OnVertBar(Box, false));
             Pump();
         },
         true},
        {"its thumb held by the pointer", true,
         [&](TkScrollBox* Box) {
             BringToFront(Box->Handle());
             PressAt(Box->Parent()->Handle(), OnVertBar(Box, true));
             Pump();
         },
         true},
        {"with the system's bars", true, None, false, true},
        {"with the system's bars, scrolled", true,
         [](TkScrollBox* Box) {
             Box->VertScrollBar()->SetPosition(60);
             // Under Wine the system's redraw of a moved bar reaches one row into the box between
             // the bars, which its whole frame paint leaves to that box: the frame is painted whole.
             RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
         },
         false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections((C.SystemBars ? std::string() : skinprint::ScrollBarSections()) +
                         "[SHADEDBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=12303291\n"
                         "HOTCOLOR=13421772\nGRADIENTPERCENT=100\nGRADIENTDATA=255;65280;100;0;0\n");
        TForm* Form = MakeForm(300, 200);
        auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
        // Content larger than the box, drawn in its client area.
        if (C.WithBars)
            Place<TBevel>(Box, 0, 0, 400, 300);
        Form->Show();
        Pump();
        ASSERT_TRUE(Box->SkinData()->Skinned());
        C.Enter(Box);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Box) + skinprint::ParentPrintsDiffer(Box) +
                      skinprint::FadePrintDiffers(Box),
                  "");
        if (C.UsesPointer) {
            ReleaseButton();
            RestAway();
        }
        Form->Free();
    }
}

// The pointer's coming and leaving and the focus's are the caller's code: any of their
// handlers may free the box, which is then touched no more; plain and skinned.
TEST(kScrollBox, ABoxFreedByAHandlerOfThePointerOrTheFocusIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        uint32_t Msg;
        TNotifyEvent TkScrollBox::*Event;
    };
    const TCase Cases[] = {
        {"the pointer coming", CM_MOUSEENTER, &TkScrollBox::OnMouseEnter},
        {"the pointer leaving", CM_MOUSELEAVE, &TkScrollBox::OnMouseLeave},
        {"the focus coming", CM_ENTER, &TkScrollBox::OnEnter},
        {"the focus leaving", CM_EXIT, &TkScrollBox::OnExit},
    };
    for (const bool Skinned : {false, true}) {
        for (const TCase& C : Cases) {
            SCOPED_TRACE(testing::Message() << C.Name << (Skinned ? ", skinned" : ", plain"));
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TForm* Form = MakeForm(300, 200);
            auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 41);
            Form->Show();
            Pump();
            ASSERT_EQ(Box->SkinData()->Skinned(), Skinned);
            {
                TFreedMemoryWatch Watch;
                Box->*C.Event = FreeingHandler(Box);
                Box->Perform(C.Msg, 0, 0);
            }
            EXPECT_EQ(Box, nullptr);
            Form->Free();
        }
    }
}

// OnPaint is the caller's code: one that frees the skinned box, or its form, as the box's
// image is made for a paint or a print (with its bars shown, through the subclass that draws
// them) is the last the box hears of that paint, and neither is touched afterwards.
TEST(kScrollBox, ASkinnedBoxFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        bool Printed;
        bool Bars;
        bool FreesTheForm;
    };
    const TCase Cases[] = {
        {"a paint frees the box", false, false, false},         {"a paint frees the form", false, false, true},
        {"a print frees the box", true, false, false},          {"a print with bars frees the box", true, true, false},
        {"a print with bars frees the form", true, true, true},
    };
    skinlook::TSkinnedLook Skin;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
        if (C.Bars)
            Place<TPanel>(Box, 0, 0, 100, 400);
        Box->OnPaint = [](auto&&...) {};
        Form->Show();
        Pump();
        ASSERT_TRUE(Box->SkinData()->Skinned());
        ASSERT_EQ(Box->ScrollWnd() && Box->VertScrollBar()->IsScrollBarVisible(), C.Bars);
        const HWND Wnd = Box->Handle();
        Box->SkinData()->BGChanged = true;
        int Handled = 0;
        {
            TFreedMemoryWatch Watch;
            if (C.FreesTheForm)
                Box->OnPaint = [&Handled, &Form](auto&&...) {
                    ++Handled;
                    FreeAndNil(Form);
                };
            else
                Box->OnPaint = [&Handled, &Box](auto&&...) {
                    ++Handled;
                    FreeAndNil(Box);
                };
            if (C.Printed)
                PrintedPixels(Wnd, TPrintRoute::Print);
            else
                RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            Pump();
        }
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(C.FreesTheForm ? static_cast<void*>(Form) : Box, nullptr);
        if (Form)
            Form->Free();
    }
}

// OnBeforeScroll is the caller's code: one that frees the skinned box (its form's doing,
// say) as a scroll through its bars begins leaves it untouched afterwards.
TEST(kScrollBox, ASkinnedBoxFreedAsItsScrollBeginsIsNotUsedAfterwards)
{
    skinlook::TSkinnedLook Skin;
    TForm* Form = MakeForm(300, 200);
    auto* Box = ShowBoxOverATallerPanel(Form);
    ASSERT_NE(Box->ScrollWnd(), nullptr);
    const HWND Wnd = Box->Handle();
    {
        TFreedMemoryWatch Watch;
        Box->OnBeforeScroll = FreeingHandler(Box);
        SendScrollMessage(Wnd, WM_VSCROLL, SB_LINEDOWN, 0);
        Pump();
    }
    EXPECT_EQ(Box, nullptr);
    Form->Free();
}

// A scroll through the skinned bars fires both events and leaves the box as it was: shown,
// or hidden (its scroll subclass stays while it is hidden).
TEST(kScrollBox, ASkinnedScrollLeavesAHiddenBoxHidden)
{
    for (const bool Hidden : {false, true}) {
        SCOPED_TRACE(Hidden ? "hidden" : "shown");
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(300, 200);
        auto* Box = ShowBoxOverATallerPanel(Form);
        ASSERT_NE(Box->ScrollWnd(), nullptr);
        std::string Heard;
        Box->OnBeforeScroll = [&Heard](TObject*) { Heard += "before "; };
        Box->OnAfterScroll = [&Heard](TObject*) { Heard += "after "; };
        if (Hidden) {
            Box->SetVisible(false);
            Pump();
        }
        SendScrollMessage(Box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
        Pump();
        EXPECT_EQ(Heard, "before after ");
        EXPECT_EQ(Box->Visible(), !Hidden);
        EXPECT_EQ((GetWindowLongPtrA(Box->Handle(), GWL_STYLE) & WS_VISIBLE) != 0, !Hidden);
        Form->Free();
    }
}

// A caller draws on the box through its own canvas, on the box's window.
TEST(kScrollBox, ACallerDrawsOnTheBoxThroughItsOwnCanvas)
{
    TForm* Form = MakeForm(300, 200);
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
    Form->Show();
    Pump();
    ASSERT_NE(Box->Canvas(), nullptr);
    Box->Canvas()->Brush()->SetColor(clRed);
    Box->Canvas()->FillRect({0, 0, 20, 20});
    HDC DC = GetDC(Box->Handle());
    EXPECT_EQ(GetPixel(DC, 10, 10), COLORREF(clRed));
    ReleaseDC(Box->Handle(), DC);
    Form->Free();
}

// A box whose look depends on where it stands makes its image anew after a paint that
// reached only part of it, as the panel does.
TEST(kScrollBox, APartlyPaintedBoxMakesItsImageAnewAtItsNextPaint)
{
    skinlook::TSkinnedLook Skin;
    Skin.SetSections(skinlook::ShadedPanelSection + skinlook::SeeThroughBoxSection);
    TForm* Form = MakeForm(300, 200);
    auto* Panel = Place<TkPanel>(Form, 0, 0, 300, 200);
    Panel->SetCaption("");
    Panel->SkinData()->SetSkinSection("SHADEDPANEL");
    auto* Box = Place<TkScrollBox>(Panel, 10, 10, 185, 100);
    Box->SkinData()->SetSkinSection("SEETHROUGHBOX");
    int Made = 0;
    Box->OnPaint = [&Made](TObject*, TBitmap*) { ++Made; };
    Form->Show();
    Pump();
    ASSERT_TRUE(Box->SkinData()->Skinned());
    ASSERT_TRUE(Box->SkinData()->PositionDependent());
    const RECT Part{0, 0, 20, 20};
    RedrawWindow(Box->Handle(), &Part, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(Box->SkinData()->PartlyPainted);
    const int Before = Made;
    RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_GT(Made, Before);
    EXPECT_FALSE(Box->SkinData()->PartlyPainted);
    Form->Free();
}

// Left to right and on a mirrored form, scrolled, with a child window and a graphic control
// larger than the box: the screen shows the skinned vertical bar once, where the frame
// reserves it, and the real pointer's click on its shown arrow scrolls the box down, its
// child windows with it.
TEST(kScrollBox, ItsBarsShowOnceWhereThePointerActsOnThem)
{
    // A test skin section's plain colour as the screen's pixels give it.
    const auto Shown = [](const char* Section) {
        const std::string Sections = skinprint::ScrollBarSections();
        const size_t At = Sections.find("COLOR=", Sections.find(std::string("[") + Section + "]"));
        const uint32_t C = static_cast<uint32_t>(std::stoul(Sections.substr(At + 6)));
        return (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF);
    };
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "on a mirrored form" : "left to right");
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(skinprint::ScrollBarSections());
        TForm* Form = MakeForm(300, 200);
        auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
        auto* Content = Place<TBevel>(Box, 0, 0, 400, 300);
        auto* Child = Place<TPlainBox>(Box, 20, 20, 60, 40);
        Child->SetColor(clYellow);
        Form->Show();
        Pump();
        if (Mirrored)
            skinprint::LayOutRightToLeft(Box);
        ASSERT_TRUE(BringToFront(Form->Handle()));
        MoveTo(Form->Handle(), {Form->ClientWidth() - 3, Form->ClientHeight() - 3});
        Pump();
        TskScrollWnd* Bars = Box->ScrollWnd();
        ASSERT_NE(Bars, nullptr);
        ASSERT_TRUE(Bars->VertBar->Visible && Bars->HorzBar->Visible);

        RECT W{};
        GetWindowRect(Box->Handle(), &W);
        TRect V;
        TRect H;
        Bars->GetBarRect(SB_VERT, Box->Handle(), V);
        Bars->GetBarRect(SB_HORZ, Box->Handle(), H);
        const int A = GetScrollBarMetric(Bars->VertBar.get(), 0, true);
        const int VX = (V.Left + V.Right) / 2;
        const TPixels Screen = ScreenPixels(Box->Handle(), TPrintArea::Window);
        EXPECT_EQ(Screen.At(VX - W.left, V.Top + A / 2 - W.top), Shown("SCROLLBTNTOP")) << "the up arrow at the top";
        int Outside = 0;
        for (int Y = 0; Y < Screen.Height; ++Y)
            for (int X = 0; X < Screen.Width; ++X) {
                const uint32_t P = Screen.At(X, Y);
                const bool OfVertBar = P == Shown("SCROLLBTNTOP") || P == Shown("SCROLLSLIDERV");
                if (OfVertBar && !PtInRect(V, TPoint{X + W.left, Y + W.top}))
                    ++Outside;
            }
        EXPECT_EQ(Outside, 0) << "pixels of the vertical bar shown outside its place";
        // The graphic content laid out as the box: the bevel's shaded left edge at the client's
        // right edge when mirrored.
        const uint32_t Shade = PixelOf(GetSysColor(COLOR_BTNSHADOW));
        const TRect ClientPlace = ClientPlaceInWindow(Box->Handle());
        const int Row = ClientPlace.Top + 40;
        EXPECT_EQ(Screen.At(Mirrored ? ClientPlace.Right - 1 : ClientPlace.Left, Row), Shade);
        EXPECT_NE(Screen.At(Mirrored ? ClientPlace.Left : ClientPlace.Right - 1, Row), Shade);

        RECT Before{};
        GetWindowRect(Child->Handle(), &Before);
        const int Down = Box->VertScrollBar()->Position();
        POINT Arrow{VX, V.Bottom - A / 2};
        ScreenToClient(Form->Handle(), &Arrow);
        ClickAt(Form->Handle(), Arrow);
        PumpUntil([&] { return Box->VertScrollBar()->Position() != Down; }, 2000);
        const int Moved = Box->VertScrollBar()->Position() - Down;
        EXPECT_GT(Moved, 0) << "the shown down arrow scrolls down";
        RECT After{};
        GetWindowRect(Child->Handle(), &After);
        EXPECT_EQ(Before.top - After.top, Moved) << "the child window moves with the scroll";
        EXPECT_EQ(Child->Top(), 20 - Moved);

        // Across the bar, the child window keeps its place beside the graphic content, and
        // stands where the box says it is.
        const int Across = Box->HorzScrollBar()->Position();
        const int Beside = Child->Left() - Content->Left();
        POINT End{H.Right - A / 2, (H.Top + H.Bottom) / 2};
        ScreenToClient(Form->Handle(), &End);
        ClickAt(Form->Handle(), End);
        PumpUntil([&] { return Box->HorzScrollBar()->Position() != Across; }, 2000);
        EXPECT_NE(Box->HorzScrollBar()->Position(), Across);
        EXPECT_EQ(Child->Left() - Content->Left(), Beside);
        RECT Now{};
        GetWindowRect(Child->Handle(), &Now);
        MapWindowPoints(nullptr, Box->Handle(), reinterpret_cast<POINT*>(&Now), 2);
        EXPECT_EQ(Now.left, Child->Left());
        Form->Free();
    }
}

// Under Wine the system scrolls nothing of a window whose redrawing is off, not even its
// child windows (a plain window and child, no skin).
TEST(kScrollBox, UnderWineAWindowWhoseRedrawingIsOffScrollsNotEvenItsChildWindows)
{
    for (const bool RedrawOff : {false, true}) {
        SCOPED_TRACE(RedrawOff ? "redrawing off" : "redrawing on");
        TForm* Form = MakeForm(300, 200);
        Form->Show();
        Pump();
        HINSTANCE Instance = GetModuleHandleA(nullptr);
        HWND Wnd = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 150, 100, Form->Handle(), nullptr,
                                   Instance, nullptr);
        HWND Child =
            CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, 50, 30, Wnd, nullptr, Instance, nullptr);
        if (RedrawOff)
            SendMessageA(Wnd, WM_SETREDRAW, 0, 0);
        ScrollWindowEx(Wnd, 0, -10, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
        SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
        RECT Place{};
        GetWindowRect(Child, &Place);
        MapWindowPoints(nullptr, Wnd, reinterpret_cast<POINT*>(&Place), 2);
        EXPECT_EQ(Place.top, RedrawOff ? 20 : 10);
        Form->Free();
    }
}

// A caller's OnBeforeScroll or OnAfterScroll may free the box, or its form, in a scroll of
// its skinned bars (sent, or a click of the real pointer on an arrow): it is touched no more.
TEST(kScrollBox, AScrollHandlerThatFreesTheBoxOrItsFormIsTheLastToTouchIt)
{
    for (const bool After : {false, true})
        for (const bool WithForm : {false, true})
            for (const bool Clicked : {false, true}) {
                SCOPED_TRACE(testing::Message() << (After ? "after" : "before") << (WithForm ? ", form" : "")
                                                << (Clicked ? ", clicked" : ", sent"));
                skinlook::TSkinnedLook Skin;
                Skin.SetSections(skinprint::ScrollBarSections());
                TForm* Form = MakeForm(300, 200);
                auto* Box = ShowBoxOverATallerPanel(Form);
                ASSERT_NE(Box->ScrollWnd(), nullptr);
                (After ? Box->OnAfterScroll : Box->OnBeforeScroll) =
                    WithForm ? TNotifyEvent(FreeingHandler(Box, Form)) : TNotifyEvent(FreeingHandler(Box));
                const HWND Wnd = Box->Handle();
                if (Clicked) {
                    ASSERT_TRUE(BringToFront(Form->Handle()));
                }
                {
                    TFreedMemoryWatch Watch;
                    if (Clicked) {
                        // The lower arrow of the vertical bar, at the box's lower right corner.
                        RECT W{};
                        GetWindowRect(Wnd, &W);
                        POINT P{W.right - 8, W.bottom - 8};
                        ScreenToClient(Form->Handle(), &P);
                        ClickAt(Form->Handle(), P);
                    } else {
                        SendScrollMessage(Wnd, WM_VSCROLL, SB_LINEDOWN, 0);
                    }
                    Pump();
                }
                EXPECT_EQ(Box, nullptr);
                if (Form)
                    Form->Free();
                RestAway();
            }
}

// OnResize and OnMouseWheel are the caller's code: one that frees the skinned box is the last
// the box hears of its new size or its wheel, whether the freed box's memory is spoiled or kept.
TEST(kScrollBox, ASkinnedBoxFreedByItsResizeOrWheelHandlerIsNotUsedAfterwards)
{
    for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents})
        for (const bool Wheel : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (Wheel ? "wheel" : "resize") << (Mode == fmPoison ? ", spoiled" : ", kept"));
            skinlook::TSkinnedLook Skin;
            TForm* Form = MakeForm(300, 200);
            auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 41);
            Form->Show();
            Pump();
            ASSERT_TRUE(Box->SkinData()->Skinned());
            if (Wheel) {
                Box->SetFocus();
                Pump();
                Box->OnMouseWheel = [&Box](auto&&...) { FreeAndNil(Box); };
            } else
                Box->OnResize = FreeingHandler(Box);
            {
                TFreedMemoryWatch Watch(Mode);
                if (Wheel)
                    Box->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 50));
                else
                    Box->SetWidth(150);
            }
            EXPECT_EQ(Box, nullptr);
            Form->Free();
        }
}

// The redraws at a skinned scroll's end and at a refresh of the skin run the caller's
// OnPaint: one that frees the box is the last the box hears of either, and OnAfterScroll is
// not fired for a freed box.
TEST(kScrollBox, ASkinnedBoxFreedByItsPaintAtAScrollsEndOrARefreshHearsNoMoreOfIt)
{
    for (const bool Refresh : {false, true}) {
        SCOPED_TRACE(Refresh ? "a refresh" : "a scroll's end");
        skinlook::TSkinnedLook Skin;
        TForm* Form = MakeForm(300, 200);
        auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
        Box->OnPaint = [](auto&&...) {};
        int Afters = 0;
        Box->OnAfterScroll = [&Afters](TObject*) { ++Afters; };
        Form->Show();
        Pump();
        ASSERT_TRUE(Box->SkinData()->Skinned());
        Box->SkinData()->BGChanged = true;
        Box->OnPaint = [&Box](auto&&...) { FreeAndNil(Box); };
        {
            TFreedMemoryWatch Watch;
            if (Refresh)
                SendSkinCommand(Box, SMC_REFRESH, reinterpret_cast<intptr_t>(Skin.Manager));
            else
                SendSkinCommand(Box, SMC_AFTERSCROLL, 0);
            Pump();
        }
        EXPECT_EQ(Box, nullptr);
        EXPECT_EQ(Afters, 0);
        Form->Free();
    }
}

// A scroll box whose section cuts its corners (the parent shows through them there), moved
// down over a shaded parent while shown, shows the shade of its new place in its corners, on
// the screen and in its prints, as a box made there does, also one painted from its image
// (it has an OnPaint).
TEST(kScrollBox, MovedOverAShadeItsCutCornersShowTheShadeOfItsNewPlace)
{
    struct TCase {
        const char* Name;
        TBorderStyle Border;
        bool OwnPainting;
    };
    const TCase Cases[] = {
        {"in its single border", bsSingle, false},
        {"without a border", bsNone, false},
        {"painted from its image", bsSingle, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(skinlook::MovedDownOverAShadeDiffers([&C](TWinControl* Shade) {
                      auto* Box = Place<TkScrollBox>(Shade, 20, 10, 150, 60);
                      Box->SetBorderStyle(C.Border);
                      if (C.OwnPainting)
                          Box->OnPaint = [](TObject*, TBitmap*) {};
                      return Box;
                  }),
                  "");
    }
}

namespace {
// The box the tables below change, made on a shown form.
TControl* MakeScrollBoxForChanges(TWinControl* Form)
{
    auto* Box = Place<TkScrollBox>(Form, 10, 10, 185, 100);
    Place<TPanel>(Box, 10, 10, 60, 40)->SetCaption("Inside");
    return Box;
}
}  // namespace

// A scroll box changed while shown looks as one made so.
TEST(kScrollBox, AChangeWhileShownLooksAsTheBoxMadeSo)
{
    using TCase = TShownChangeRow<TkScrollBox, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a taller child", [](TkScrollBox* B, skinlook::TSkinnedLook&) { Place<TPanel>(B, 0, 0, 100, 400); }},
        {"scrolled",
         [](TkScrollBox* B, skinlook::TSkinnedLook&) {
             Place<TPanel>(B, 0, 0, 100, 400);
             B->VertScrollBar()->SetPosition(60);
         }},
        {"no border", [](TkScrollBox* B, skinlook::TSkinnedLook&) { B->SetBorderStyle(bsNone); }},
        {"another section",
         [](TkScrollBox* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"smaller", [](TkScrollBox* B, skinlook::TSkinnedLook&) { B->SetBounds(10, 10, 120, 70); }},
        {"the parent's font", [](TkScrollBox* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkScrollBox* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkScrollBox*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[PANEL_LOW]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" +
                                   skinprint::ScrollBarSections());
         }},
        {"right to left", [](TkScrollBox* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkScrollBox* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkScrollBox*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeScrollBoxForChanges,
                                [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); });
}

// A scroll box shown while a colour of the system changes looks as one made after the change.
TEST(kScrollBox, ASystemColourChangedWhileShownLooksAsTheBoxMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeScrollBoxForChanges,
                                                                 [](skinlook::TSkinnedLook& Skin) {
                                                                     Skin.SetSections(skinprint::ScrollBarSections());
                                                                 });
}
