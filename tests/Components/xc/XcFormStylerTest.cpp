/*
 * Tests a form styler that draws a form's caption bar and title itself, on real windows from the
 * application fixture. While the styler hooks a form and draws the title, the window text is a
 * single blank, and WM_GETTEXT answers that blank cut to the caller's buffer; fsUseFormCaption
 * keeps the real caption instead, and disabling the styler restores it. In owner-draw mode
 * WM_NCACTIVATE paints through OnPaint and OnCaptionPaint. Further tests check that a paint
 * handler may free the styler or its form, and that the form's latest title survives option
 * changes, renaming and freeing.
 */
#include "Components/xc/XcFormStyler.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"

namespace {

// A form built in code with a styler among its components, as the calendar dialog's.
class TStyledForm : public TForm {
public:
    // The form owns the styler, so freeing the form frees the styler with it.
    TStyledForm(TComponent* AOwner, TXcFormStyleOptions Options) : TForm(AOwner)
    {
        SetBorderStyle(bsDialog);
        SetBounds(60, 60, 240, 160);
        SetCaption("Calendar");
        Styler = New<TXcFormStyler>(this);
        Styler->SetOptions(Options);
    }
    TXcFormStyler* Styler;
};

using TStyledOwned = std::unique_ptr<TStyledForm, TObjectDeleter>;

// The styler draws its own title; the system is never asked to.
const TXcFormStyleOptions OwnTitle{fsAdjustRect, fsUseDefaultFont};

class XcFormStylerTest : public XcApplicationFixture {};

// The options take values 0 to 6 in this order. The default bits 99 = 1+2+32+64 select
// fsAdjustRect, fsUseDefaultFont, fsUseFormCaption and fsCheckSystemGradient.
TEST_F(XcFormStylerTest, TheOptionsAreSevenInTheirOrderAndDefaultToFour)
{
    const TXcFormStyleOption Order[] = {fsAdjustRect,       fsUseDefaultFont, fsUseFontColor,       fsInactiveGradient,
                                        fsDrawCaptionEvent, fsUseFormCaption, fsCheckSystemGradient};
    for (int I = 0; I < 7; ++I)
        EXPECT_EQ(static_cast<int>(Order[I]), I);
    std::unique_ptr<TXcFormStyler, TObjectDeleter> Styler(New<TXcFormStyler>(nullptr));
    EXPECT_EQ(Styler->Options().Bits(), 99u);
    EXPECT_EQ(Styler->Options(),
              (TXcFormStyleOptions{fsAdjustRect, fsUseDefaultFont, fsUseFormCaption, fsCheckSystemGradient}));
    EXPECT_EQ(Styler->Colors(), 32);
    EXPECT_EQ(Styler->Alignment(), taLeftJustify);
    EXPECT_EQ(Styler->PaintMode(), pcControl);
    EXPECT_TRUE(Styler->Enabled());
    // The MDI form itself carries the caption.
    EXPECT_TRUE(Styler->HandleMDI());
}

// A buffer of size N gets at most N-1 characters plus the terminator. Size 1 yields an empty
// string and 0, while sizes 2 and 64 yield the blank and 1. Buffer[Size] keeps '#', so nothing is
// written past the buffer, and size 0 writes nothing at all.
TEST_F(XcFormStylerTest, WhileItDrawsTheTitleTheSystemReadsOneBlankCutToItsBuffer)
{
    struct TCase {
        WPARAM Size;
        LRESULT Result;
        const char* Text;
    };
    const TCase Cases[] = {{1, 0, ""}, {2, 1, " "}, {64, 1, " "}};
    TStyledOwned Form(New<TStyledForm>(Application, OwnTitle));
    ASSERT_TRUE(Form->Styler->IsHooked());
    EXPECT_EQ(Form->Styler->CaptionText(), "Calendar");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Size);
        char Buffer[80];
        std::memset(Buffer, '#', sizeof(Buffer));
        EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXT, Case.Size, reinterpret_cast<LPARAM>(Buffer)), Case.Result);
        EXPECT_STREQ(Buffer, Case.Text);
        EXPECT_EQ(Buffer[Case.Size], '#');
    }
    char Untouched = '#';
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&Untouched)), 0);
    EXPECT_EQ(Untouched, '#');
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXTLENGTH, 0, 0), 1);

    // Switched off, the form shows its own caption again.
    Form->Styler->SetEnabled(false);
    // Once disabled, the styler gives back the real caption, and the window reports its 8
    // characters again.
    EXPECT_EQ(Form->Caption(), "Calendar");
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXTLENGTH, 0, 0), 8);
    char Buffer[80] = {};
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXT, sizeof(Buffer), reinterpret_cast<LPARAM>(Buffer)), 8);
    EXPECT_STREQ(Buffer, "Calendar");
}

// With fsUseFormCaption the window keeps "Calendar", so both text messages report 8 characters.
TEST_F(XcFormStylerTest, WithTheFormsCaptionTheSystemReadsTheCaption)
{
    TStyledOwned Form(New<TStyledForm>(Application, OwnTitle + TXcFormStyleOptions{fsUseFormCaption}));
    ASSERT_TRUE(Form->Styler->IsHooked());
    char Buffer[80] = {};
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXT, sizeof(Buffer), reinterpret_cast<LPARAM>(Buffer)), 8);
    EXPECT_STREQ(Buffer, "Calendar");
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_EQ(Form->Caption(), "Calendar");
}

TEST_F(XcFormStylerTest, OwnerDrawPaintsTheCaptionBarAndTitleThroughItsEvents)
{
    TStyledOwned Form(New<TStyledForm>(Application, OwnTitle));
    std::vector<TRect> Bars;
    std::vector<TRect> Titles;
    Form->Styler->OnPaint = [&](TObject*, TCanvas*, TRect R) { Bars.push_back(R); };
    Form->Styler->OnCaptionPaint = [&](TObject*, TCanvas*, TRect R) { Titles.push_back(R); };
    Form->Show();
    Form->Styler->SetPaintMode(pcOwnerDraw);
    // Paints triggered by showing the form and by the mode switch are dropped, so only the
    // activation message is counted.
    Bars.clear();
    Titles.clear();
    SendMessageA(Form->Handle(), WM_NCACTIVATE, 1, 0);
    EXPECT_TRUE(Form->Styler->Active());
    ASSERT_EQ(Bars.size(), 1u);
    ASSERT_EQ(Titles.size(), 1u);
    EXPECT_GT(Bars[0].Width(), 0);
    EXPECT_GT(Bars[0].Height(), 0);
    EXPECT_GE(Titles[0].Left, Bars[0].Left);
    EXPECT_LE(Titles[0].Right, Bars[0].Right);
    // Painting is false once the message has been handled.
    EXPECT_FALSE(Form->Styler->Painting());

    // Inactive, only fsInactiveGradient paints.
    SendMessageA(Form->Handle(), WM_NCACTIVATE, 0, 0);
    EXPECT_FALSE(Form->Styler->Active());
    // Without fsInactiveGradient, deactivation adds no bar paint; with the option, the same
    // message paints once.
    EXPECT_EQ(Bars.size(), 1u);
    Form->Styler->SetOptions(Form->Styler->Options() + TXcFormStyleOptions{fsInactiveGradient});
    Bars.clear();
    SendMessageA(Form->Handle(), WM_NCACTIVATE, 0, 0);
    EXPECT_EQ(Bars.size(), 1u);
}

// The caption's paint events are the caller's code, which may free the styler or close its
// form; the styler touches neither afterwards, and its window DC still goes back.
TEST_F(XcFormStylerTest, AStylerFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    struct TEvent {
        const char* Name;
        // A pointer to member lets one loop drive both paint events.
        TXcPaintEvent TXcFormStyler::*Handler;
    };
    const TEvent Events[] = {{"the caption bar's paint", &TXcFormStyler::OnPaint},
                             {"the title's paint", &TXcFormStyler::OnCaptionPaint}};
    for (const TEvent& Event : Events) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Event.Name) + (FreesTheForm ? ", frees the form" : ", frees the styler"));
            // The form is held raw because the handler may free it.
            TStyledForm* Form = New<TStyledForm>(Application, OwnTitle);
            Form->Show();
            Form->Styler->SetPaintMode(pcOwnerDraw);
            TXcFormStyler* Styler = Form->Styler;
            // The handle is taken beforehand, because the form may be gone when the message
            // returns.
            const HWND Wnd = Form->Handle();
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                Styler->*Event.Handler = [&Form, &Styler, &Handled, FreesTheForm](TObject*, TCanvas*, TRect) {
                    ++Handled;
                    if (FreesTheForm) {
                        // Styler is cleared first, because freeing the form also frees the styler
                        // it owns.
                        Styler = nullptr;
                        FreeAndNil(Form);
                    } else {
                        FreeAndNil(Styler);
                    }
                };
                SendMessageA(Wnd, WM_NCACTIVATE, 1, 0);
            }
            EXPECT_EQ(Handled, 1);
            EXPECT_EQ(Styler, nullptr);
            EXPECT_EQ(Form == nullptr, FreesTheForm);
            FreeAndNil(Form);
        }
    }
}

// pcNone fires no OnPaint, even on activation, but the hook remains, so the window text is still
// the blank the styler set.
TEST_F(XcFormStylerTest, NoPaintModeLeavesTheCaptionToTheSystem)
{
    TStyledOwned Form(New<TStyledForm>(Application, OwnTitle));
    int Painted = 0;
    Form->Styler->OnPaint = [&](TObject*, TCanvas*, TRect) { ++Painted; };
    Form->Show();
    Form->Styler->SetPaintMode(pcNone);
    SendMessageA(Form->Handle(), WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(Painted, 0);
    // The hook answers nothing itself: the system reads the form's own text, the blank.
    char Buffer[80] = {};
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_GETTEXT, sizeof(Buffer), reinterpret_cast<LPARAM>(Buffer)), 1);
    EXPECT_STREQ(Buffer, " ");
}

// Each case acts while the styler hooks the form, then checks the title the styler draws and the
// caption, which is the blank unless fsUseFormCaption is set. After the styler is disabled or
// freed, it checks that the caption property and the window text both hold the latest title.
TEST_F(XcFormStylerTest, WhateverHappensWhileTheStylerDrawsTheTitleTheFormKeepsItsLatestTitle)
{
    struct TCase {
        const char* Name;
        TXcFormStyleOptions Start;
        std::function<void(TStyledForm&)> Act;
        const char* Drawn;  // the title the styler draws afterwards; nullptr when it is gone
        const char* Title;  // the form's caption once the styler is off or freed
    };
    const TCase Cases[] = {
        {"the form's caption option turned off while active", OwnTitle + TXcFormStyleOptions{fsUseFormCaption},
         [](TStyledForm& F) { F.Styler->SetOptions(OwnTitle); }, "Calendar", "Calendar"},
        {"the form's caption option turned on while active", OwnTitle,
         [](TStyledForm& F) { F.Styler->SetOptions(OwnTitle + TXcFormStyleOptions{fsUseFormCaption}); }, "Calendar",
         "Calendar"},
        {"renamed while active", OwnTitle, [](TStyledForm& F) { F.SetCaption("Renamed"); }, "Renamed", "Renamed"},
        {"freed while active", OwnTitle, [](TStyledForm& F) { F.Styler->Free(); }, nullptr, "Calendar"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TStyledOwned Form(New<TStyledForm>(Application, Case.Start));
        ASSERT_TRUE(Form->Styler->IsHooked());
        Case.Act(*Form);
        // The freed case has no drawn title and skips straight to the title checks.
        if (Case.Drawn) {
            EXPECT_EQ(Form->Styler->CaptionText(), Case.Drawn);
            const bool Hides = !Form->Styler->Options().Contains(fsUseFormCaption);
            EXPECT_EQ(Form->Caption(), Hides ? std::string(" ") : std::string(Case.Drawn));
            Form->Styler->SetEnabled(false);
        }
        EXPECT_EQ(Form->Caption(), Case.Title);
        char Buffer[80] = {};
        GetWindowTextA(Form->Handle(), Buffer, sizeof(Buffer));
        EXPECT_STREQ(Buffer, Case.Title);
    }
}
}
