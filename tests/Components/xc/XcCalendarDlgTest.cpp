/*
 * Checks the calendar dialog from the outside: Execute builds a form holding a calendar and
 * buttons and shows it modally, and ScriptedDialogs answers that modal call with a script that
 * receives the form and returns a modal result. The fixture gives each test a fresh ownerless
 * dialog set to a fixed day, and the lookup helpers find the calendar and the buttons among the
 * form's direct controls. Tests follow the date from dialog to calendar and back, check the layout
 * and hints of the built form, and check what Execute returns when the dialog or its owner is
 * freed while it runs.
 */
#include "Components/xc/XcCalendarDlg.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcButton.h"
#include "Components/xc/XcCalendar.h"
#include "Components/xc/XcFillObject.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class XcCalendarDlgTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // Created without an owner so that only the fixture frees it.
        Dialog.reset(New<TXcCalendarDlg>(nullptr));
        Dialog->SetDateValue(EncodeDate(2015, 2, 10));
    }
    void TearDown() override
    {
        // The dialog is freed before the application fixture is torn down, in the reverse order of
        // SetUp.
        Dialog.reset();
        XcApplicationFixture::TearDown();
    }

    // Returns the first calendar among the form's direct controls, or null if there is none;
    // nested controls are not searched. ButtonOf works the same way, matching the caption exactly.
    static TXcCalendar* CalendarOf(TObject* Form)
    {
        TForm* F = As<TForm>(Form);
        for (int I = 0; I < F->ControlCount(); ++I)
            if (auto* Calendar = dynamic_cast<TXcCalendar*>(F->Controls(I)))
                return Calendar;
        return nullptr;
    }
    static TXcButton* ButtonOf(TObject* Form, const std::string& Caption)
    {
        TForm* F = As<TForm>(Form);
        for (int I = 0; I < F->ControlCount(); ++I)
            if (auto* Button = dynamic_cast<TXcButton*>(F->Controls(I)); Button && Button->Caption() == Caption)
                return Button;
        return nullptr;
    }

    std::unique_ptr<TXcCalendarDlg, TObjectDeleter> Dialog;
};

TEST_F(XcCalendarDlgTest, AcceptHandsBackTheCalendarsDayAndCancelKeepsTheDate)
{
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        TXcCalendar* Calendar = CalendarOf(Form);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd", Calendar->Date()), "2015-02-10");
        // The calendar opens on the dialog's day; after it is moved to the 17th, OK makes
        // DateValue take the calendar's date.
        Calendar->SetDay(17);
        return mrOk;
    });
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Dialog->DateValue(), EncodeDate(2015, 2, 17));

    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        // A cancelled dialog leaves DateValue at the 17th even though the calendar was moved to
        // the 20th.
        CalendarOf(Form)->SetDay(20);
        return mrCancel;
    });
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(Dialog->DateValue(), EncodeDate(2015, 2, 17));
}

TEST_F(XcCalendarDlgTest, DateTextReadsBackAndAnUnreadableOneGivesNow)
{
    Dialog->SetDate(DateToStr(EncodeDate(2020, 7, 4)));
    EXPECT_EQ(Dialog->DateValue(), EncodeDate(2020, 7, 4));
    EXPECT_EQ(Dialog->Date(), DateToStr(EncodeDate(2020, 7, 4)));
    for (const char* Text : {"", "not a date"}) {
        SCOPED_TRACE(Text);
        // The result must lie between Now before and after the call; a value cut to midnight would
        // fall below Before, so the time of day is kept.
        const TDateTime Before = Now();
        Dialog->SetDate(Text);
        EXPECT_GE(Dialog->DateValue(), Before);
        EXPECT_LE(Dialog->DateValue(), Now());
    }
}

TEST_F(XcCalendarDlgTest, OnExecuteSeesTheConfiguredCalendar)
{
    Dialog->SetHeaderRepeatingInterval(250);
    int Seen = 0;
    // OnExecute runs once, before the form is shown, with the calendar already set up. The rect is
    // built from left, top, width and height, so its last two numbers are sizes here.
    Dialog->OnExecute = [&](TObject* Sender, TXcCalendar* Calendar) {
        ++Seen;
        EXPECT_EQ(Sender, Dialog.get());
        EXPECT_EQ(TRect(Calendar->Left(), Calendar->Top(), Calendar->Width(), Calendar->Height()),
                  TRect(10, 10, 250, 200));
        EXPECT_EQ(Calendar->Header()->Elements(), (TXcHeaderElements{heMonthName, heMonthBtns, heYear, heYearBtns}));
        EXPECT_EQ(Calendar->Header()->RepeatingInterval(), 250);
        EXPECT_EQ(Calendar->Header()->ButtonStyle(), ubsIntegrated);
        EXPECT_EQ(Calendar->Header()->Style()->FillObject()->Brush()->Color(), static_cast<TColor>(0x800000));
        EXPECT_EQ(Calendar->CellStyle(ckSelected)->Mask(), "<d>");
        EXPECT_EQ(Calendar->Date(), EncodeDate(2015, 2, 10));
        EXPECT_EQ(GetParentForm(Calendar)->Width(), 380);
        EXPECT_EQ(GetParentForm(Calendar)->Height(), 245);
    };
    // Cancel is scripted so that only the event's checks matter.
    ScriptedDialogs().AnswerShowModal(mrCancel);
    Dialog->Execute();
    EXPECT_EQ(Seen, 1);
}

TEST_F(XcCalendarDlgTest, ButtonsStandBesideTheCalendarInTabOrder)
{
    for (bool WithToday : {false, true}) {
        SCOPED_TRACE(WithToday);
        // The same dialog is used for both rounds, and the custom button is set again each time.
        Dialog->SetActualDateButton(WithToday);
        Dialog->SetCustomButton("More");
        ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
            TXcButton* Ok = ButtonOf(Form, "OK");
            TXcButton* Cancel = ButtonOf(Form, "Cancel");
            TXcButton* Custom = ButtonOf(Form, "More");
            TXcButton* Today = ButtonOf(Form, "Today");
            EXPECT_EQ(TRect(Cancel->Left(), Cancel->Top(), Cancel->Width(), Cancel->Height()), TRect(280, 186, 80, 24));
            EXPECT_EQ(Ok->Top(), 157);
            // Without Today the custom button sits 34 pixels above OK (157 − 34 = 123); with Today
            // it moves another 34 up, to 89.
            EXPECT_EQ(Custom->Top(), WithToday ? 89 : 123);
            EXPECT_EQ(Today != nullptr, WithToday);
            EXPECT_TRUE(Ok->Default());
            EXPECT_TRUE(Cancel->Cancel());
            std::vector<TWinControl*> Order;
            // The tab order runs custom, Today when present, OK, calendar, Cancel.
            As<TForm>(Form)->GetTabOrderList(Order);
            std::vector<TWinControl*> Expected{Custom};
            if (Today)
                Expected.push_back(Today);
            Expected.insert(Expected.end(), {Ok, CalendarOf(Form), Cancel});
            EXPECT_EQ(Order, Expected);
            if (Today) {
                // Clicking Today moves the calendar to today's date with no time part, hence the
                // comparison with trunc(Now()).
                CalendarOf(Form)->SetDate(EncodeDate(2000, 1, 1));
                Today->Click();
                EXPECT_EQ(CalendarOf(Form)->Date(), std::trunc(Now()));
            }
            return mrCancel;
        });
        EXPECT_FALSE(Dialog->Execute());
    }
}

TEST_F(XcCalendarDlgTest, HintLinesGoToOkCancelAndTheFourthButtonInTurn)
{
    const struct {
        bool ShowHints;
        std::vector<std::string> Lines;
        bool FormShows;
        const char *Ok, *Cancel, *Custom;
    } Cases[]{
        {true, {}, false, "", "", ""},
        {true, {"ok"}, true, "ok", "", ""},
        {true, {"ok", "cancel"}, true, "ok", "cancel", ""},
        {true, {"ok", "cancel", "more"}, true, "ok", "cancel", "more"},
        {false, {"ok", "cancel", "more"}, false, "", "", ""},
    };
    Dialog->SetCustomButton("More");
    // Lines go to OK, Cancel and the custom button in turn, and missing lines leave empty hints.
    // The form shows hints only when ShowHints is on and at least one line exists. Hints are
    // cleared each round because the dialog is reused.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Lines.size());
        Dialog->SetShowHints(C.ShowHints);
        Dialog->Hints()->Clear();
        for (const std::string& Line : C.Lines)
            Dialog->Hints()->Add(Line);
        ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
            EXPECT_EQ(As<TForm>(Form)->ShowHint(), C.FormShows);
            EXPECT_EQ(ButtonOf(Form, "OK")->Hint(), C.Ok);
            EXPECT_EQ(ButtonOf(Form, "Cancel")->Hint(), C.Cancel);
            EXPECT_EQ(ButtonOf(Form, "More")->Hint(), C.Custom);
            return mrCancel;
        });
        Dialog->Execute();
    }
}

// A dialog placed on a form goes with it; the modal loop carries out a posted release of the
// form. The dialog freed meanwhile answers that nothing was accepted and is touched no more.
TEST_F(XcCalendarDlgTest, ADialogFreedWithItsFormWhileShownAcceptsNothing)
{
    TForm* Host = New<TForm>(nullptr);
    // Host owns Placed, so freeing Host inside the modal script also frees the dialog, and no
    // separate free follows.
    auto* Placed = New<TXcCalendarDlg>(Host);
    TFreedMemoryWatch Watch;
    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        // FreeAndNil sets Host to null, which the last check relies on.
        FreeAndNil(Host);
        return mrOk;
    });
    EXPECT_FALSE(Placed->Execute());
    EXPECT_EQ(Host, nullptr);
}

// OnExecute is the caller's code: one that frees the dialog, or the form it is placed on with
// it, is called once; the dialog then shows nothing, answers that nothing was accepted and is
// touched no more.
TEST_F(XcCalendarDlgTest, ADialogFreedByItsExecuteEventShowsAndAcceptsNothing)
{
    for (const bool WithForm : {false, true}) {
        SCOPED_TRACE(WithForm ? "with its form" : "alone");
        TForm* Host = New<TForm>(nullptr);
        auto* Placed = New<TXcCalendarDlg>(Host);
        int Calls = 0;
        // The test then expects Placed itself to be null, so the handler clears the variable it is
        // given as well as freeing.
        Placed->OnExecute = CountedFreeingHandler(Calls, Placed, Host, WithForm);
        {
            TFreedMemoryWatch Watch;
            EXPECT_FALSE(Placed->Execute());
        }
        EXPECT_EQ(Calls, 1);
        EXPECT_EQ(Placed, nullptr);
        // No modal form was shown, so ScriptedDialogs recorded no call.
        EXPECT_TRUE(ScriptedDialogs().Calls().empty());
        // Frees the host for the next round when the handler left it alive.
        FreeAndNil(Host);
    }
}

TEST_F(XcCalendarDlgTest, DoubleClickOnTheCalendarAccepts)
{
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        TXcCalendar* Calendar = CalendarOf(Form);
        Calendar->SetDay(12);
        // Firing OnDblClick sets the form's modal result, and the script returns that result
        // unchanged, so acceptance comes from the double click alone, without CloseOnDblClick
        // being set in this test.
        Fire(Calendar->OnDblClick, Calendar);
        return As<TForm>(Form)->ModalResult();
    });
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Dialog->DateValue(), EncodeDate(2015, 2, 12));
}

}  // namespace
