/*
 * Checks the calendar edit, a date edit whose one side button opens the calendar dialog and writes
 * the chosen day back as text. The fixture places an edit on its own form, creates its window and
 * logs the dialog's show, change and close events in order. Answer scripts the modal dialog to
 * check the day it opened on and to pick a day. Tests cover the built-in settings and glyph,
 * accepting, cancelling, read-only and unreadable text, failures while the day is written, options
 * passed to the dialog, and an edit whose form is freed while the dialog runs.
 */
#include "Components/xc/XcCalendarEdit.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcButtonBase.h"
#include "Components/xc/XcCalendar.h"
#include "Components/xc/XcCalendarDlg.h"
#include "Components/xc/XcSBtn.h"
#include "Components/xc/XcSpeedButton.h"
#include "Components/xc/core/XcDateFormat.h"
#include "platform/Graphics.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class XcCalendarEditTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 300, 200);
        // The form owns the edit, so freeing the form in TearDown frees the edit too; for that
        // reason Edit is a plain pointer.
        Edit = New<TXcCalendarEdit>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 150, 22);
        // The window is created here so that tests which send mouse messages or read pixels have a
        // handle.
        Edit->HandleNeeded();
        Edit->OnDlgShow = [this](TObject* Sender) {
            Log.push_back("show");
            // The show event is sent by the dialog, and the change event by the edit itself.
            EXPECT_NE(dynamic_cast<TXcCalendarDlg*>(Sender), nullptr);
        };
        Edit->OnDlgChange = [this](TObject* Sender) {
            Log.push_back("change");
            EXPECT_EQ(Sender, Edit);
        };
        Edit->OnDlgClose = [this](TObject*) { Log.push_back("close"); };
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    static TXcCalendar* CalendarOf(TObject* Shown)
    {
        TForm* F = As<TForm>(Shown);
        for (int I = 0; I < F->ControlCount(); ++I)
            if (auto* Calendar = dynamic_cast<TXcCalendar*>(F->Controls(I)))
                return Calendar;
        return nullptr;
    }
    // Answers the dialog: checks the day it opened on, then picks Day of that month.
    void Answer(TDateTime OpensOn, int Day, int Result)
    {
        // Captures by value because the script runs later, during the modal call, after Answer has
        // returned.
        ScriptedDialogs().AnswerShowModal([=](TObject* Shown) {
            TXcCalendar* Calendar = CalendarOf(Shown);
            EXPECT_EQ(Calendar->Date(), OpensOn);
            Calendar->SetDay(Day);
            return Result;
        });
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TXcCalendarEdit* Edit = nullptr;
    std::vector<std::string> Log;
};

TEST_F(XcCalendarEditTest, BuiltInCodeItIsADateEditWithOneButton)
{
    EXPECT_EQ(Edit->MaskType(), 6);
    // One side button, 18 wide and drawn without CtlXP; there is no Today button and no closing on
    // double click unless asked.
    EXPECT_EQ(Edit->CustomButtons()->Count(), 1);
    EXPECT_FALSE(Edit->CustomButtons()->Items(0)->CtlXP());
    EXPECT_EQ(Edit->CustomButtonWidth(), 18);
    EXPECT_FALSE(Edit->AddActualDateButton());
    EXPECT_FALSE(Edit->CloseDlgOnDblClick());
}

TEST_F(XcCalendarEditTest, TheSideButtonShowsTheFifthCellOfTheGlyphStrip)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    DrawCheckGlyphStrip(Strip.get());
    // The button's glyph is the 13×14 cell at index 4 of the strip, starting at x = 4 × 13 = 52.
    TBitmap* Glyph = Edit->CustomButtons()->Items(0)->Glyph();
    ASSERT_EQ(Glyph->Width(), 13);
    ASSERT_EQ(Glyph->Height(), 14);
    for (int Y = 0; Y < 14; ++Y)
        for (int X = 0; X < 13; ++X)
            ASSERT_EQ(Glyph->Canvas()->Pixels(X, Y), Strip->Canvas()->Pixels(4 * 13 + X, Y)) << X << "," << Y;

    // On the screen the cell's box and mark show inside the button, its magenta corner does not.
    Form->Show();
    // The shown form is painted before its pixels are read.
    Edit->Repaint();
    TXcSpeedButton* Button = Edit->CustomButtons()->Items(0)->Button();
    ASSERT_TRUE(Button->Visible());
    HDC DC = GetDC(Edit->Handle());
    bool Drawn = false;
    // Slides a 13×14 window over the button's area. A match needs the glyph's top 13 rows to equal
    // the screen exactly and the pixel at the left end of row 13 not to be 0xFF00FF.
    for (int Top = Button->Top(); Top + 14 <= Button->Top() + Button->Height() && !Drawn; ++Top)
        for (int Left = Button->Left(); Left + 13 <= Button->Left() + Button->Width() && !Drawn; ++Left) {
            bool Same = true;
            for (int Y = 0; Y < 13 && Same; ++Y)
                for (int X = 0; X < 13 && Same; ++X)
                    Same = GetPixel(DC, Left + X, Top + Y) == COLORREF(Glyph->Canvas()->Pixels(X, Y));
            Drawn = Same && GetPixel(DC, Left, Top + 13) != COLORREF(0xFF00FF);
        }
    ReleaseDC(Edit->Handle(), DC);
    EXPECT_TRUE(Drawn);
}

TEST_F(XcCalendarEditTest, SetDateReadsBackAsTheSameDay)
{
    const TDateTime Day = EncodeDate(2015, 2, 17);
    Edit->SetDate(Day);
    // The date kind shows each field at its fixed width.
    EXPECT_EQ(Edit->Text(), Edit->DateSettings()->FormatEditDate(Day));
    EXPECT_EQ(Edit->GetDate(), Day);
}

TEST_F(XcCalendarEditTest, AcceptWritesTheChosenDayInTheEditsFormat)
{
    Edit->SetDate(EncodeDate(2015, 2, 10));
    Answer(EncodeDate(2015, 2, 10), 17, mrOk);
    // Calls the button's click handler directly, the same path a click takes.
    Edit->CustomButtons()->Items(0)->OnClick(Edit, 0);
    EXPECT_EQ(Edit->Text(), Edit->DateSettings()->FormatEditDate(EncodeDate(2015, 2, 17)));
    // An accepted answer logs show, change and close, in that order.
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "change", "close"}));
}

// Accepted untouched, the dialog gives back the day it opened on, early or late.
TEST_F(XcCalendarEditTest, AcceptingUntouchedKeepsTheDayOfAnyYear)
{
    struct TCase {
        uint16_t Y, M, D;
    };
    for (const TCase& C : {TCase{1850, 6, 15}, TCase{1899, 12, 29}, TCase{9999, 12, 31}}) {
        const TDateTime Day = EncodeDate(C.Y, C.M, C.D);
        SCOPED_TRACE(C.Y);
        Edit->SetDate(Day);
        const std::string Before = Edit->Text();
        // Answer picks the same day the dialog opened on, so accepting must leave the text exactly
        // as it was.
        Answer(Day, C.D, mrOk);
        Edit->ShowCalendarDialog();
        EXPECT_EQ(Edit->Text(), Before);
    }
}

// Read-only holds for the side button as for the keys: the dialog shows the date, its
// answer is not written.
TEST_F(XcCalendarEditTest, AReadOnlyEditShowsTheDialogButKeepsItsText)
{
    Edit->SetDate(EncodeDate(2015, 2, 10));
    Edit->SetReadOnly(true);
    const std::string Before = Edit->Text();
    Answer(EncodeDate(2015, 2, 10), 17, mrOk);
    Form->Show();
    TXcSpeedButton* Button = Edit->CustomButtons()->Items(0)->Button();
    // Mouse down and up at the button's centre, in the edit's client coordinates, take the same
    // path as a user's click.
    const LPARAM At = MAKELPARAM(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2);
    SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
    SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, At);
    EXPECT_EQ(Edit->Text(), Before);
    // The dialog shows and closes, but no change is logged because the answer is not written.
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "close"}));
}

TEST_F(XcCalendarEditTest, CancelKeepsTheTextAndStillReportsTheClose)
{
    Edit->SetDate(EncodeDate(2015, 2, 10));
    const std::string Before = Edit->Text();
    Answer(EncodeDate(2015, 2, 10), 17, mrCancel);
    Edit->ShowCalendarDialog();
    EXPECT_EQ(Edit->Text(), Before);
    // Cancel logs no change.
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "close"}));
}

TEST_F(XcCalendarEditTest, AFailureWhileTheChosenDayIsWrittenIsDroppedAndTheCloseStillReported)
{
    struct TCase {
        const char* Name;
        bool TextRefused;
        std::vector<std::string> Expected;
    };
    const TCase Cases[] = {
        {"the text's change handler raises", true, {"show", "close"}},
        {"the change event raises", false, {"show", "change", "close"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Log.clear();
        // The previous round's raising handler is removed before the start date is set, so SetDate
        // itself cannot raise.
        Edit->OnChange = nullptr;
        Edit->SetDate(EncodeDate(2015, 2, 10));
        if (Case.TextRefused)
            Edit->OnChange = [](TObject*) { throw Exception("refused"); };
        else
            Edit->OnDlgChange = [this](TObject*) {
                Log.push_back("change");
                throw Exception("refused");
            };
        Answer(EncodeDate(2015, 2, 10), 17, mrOk);
        EXPECT_NO_THROW(Edit->ShowCalendarDialog());
        // In the first case the fixture's change logger is still set, yet "change" is missing: the
        // text is written before the dialog's change event, and the failure stops that event. In
        // both cases ShowCalendarDialog lets no exception out.
        EXPECT_EQ(Log, Case.Expected);
    }
}

TEST_F(XcCalendarEditTest, UnreadableTextOpensOnToday)
{
    for (const char* Text : {"31.31.31", "99/99/2020"}) {
        SCOPED_TRACE(Text);
        Edit->SetText(Text);
        // The second trace shows how the edit holds the unreadable text.
        SCOPED_TRACE("shown as \"" + Edit->Text() + "\"");
        // The dialog opens on today with no time part, and picking day 1 writes the first of
        // today's month.
        const TDateTime Today = std::trunc(Now());
        Answer(Today, 1, mrOk);
        Edit->ShowCalendarDialog();
        uint16_t Y = 0;
        uint16_t M = 0;
        uint16_t D = 0;
        DecodeDate(Today, Y, M, D);
        EXPECT_EQ(Edit->Text(), Edit->DateSettings()->FormatEditDate(EncodeDate(Y, M, 1)));
    }
}

TEST_F(XcCalendarEditTest, TheTodayButtonIsPassedOn)
{
    Edit->SetAddActualDateButton(true);
    Edit->SetCloseDlgOnDblClick(true);
    Edit->OnDlgShow = [](TObject* Sender) {
        auto* Dialog = As<TXcCalendarDlg>(Sender);
        // Both of the edit's options reach the dialog before it is shown.
        EXPECT_TRUE(Dialog->ActualDateButton());
        EXPECT_TRUE(Dialog->CloseOnDblClick());
    };
    ScriptedDialogs().AnswerShowModal(mrCancel);
    Edit->ShowCalendarDialog();
    // No answer is left over, so the dialog really was shown.
    EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);
}

// The dialog's events, the text's change and the dialog's own loop (where a posted release
// of the edit's form is carried out) run the caller's code: the edit, clicked through its
// side button, is touched no more once its form is gone.
TEST_F(XcCalendarEditTest, AnEditWhoseFormGoesWhileItsDialogRunsIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByShow, ByAcceptedLoop, ByCancelledLoop, ByTextChange, ByDialogChange };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the show event", ByShow},
                                                      {"the loop of a dialog then accepted", ByAcceptedLoop},
                                                      {"the loop of a dialog then cancelled", ByCancelledLoop},
                                                      {"the text's change", ByTextChange},
                                                      {"the dialog's change event", ByDialogChange}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        // Doomed owns Dated, so freeing Doomed frees the edit too.
        TForm* Doomed = New<TForm>(nullptr);
        Doomed->SetBounds(0, 0, 300, 200);
        auto* Dated = New<TXcCalendarEdit>(Doomed);
        Dated->SetParent(Doomed);
        Dated->SetBounds(10, 10, 150, 22);
        Dated->SetDate(EncodeDate(2015, 2, 10));
        Doomed->Show();
        TXcSpeedButton* Button = Dated->CustomButtons()->Items(0)->Button();
        const LPARAM At = MAKELPARAM(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2);
        // The window handle is kept because Dated may be gone by the time it is needed.
        HWND EditWindow = Dated->Handle();
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByShow: Dated->OnDlgShow = FreeingHandler(Doomed); break;
            case ByAcceptedLoop:
            case ByCancelledLoop:
                // Doomed is captured by reference so that FreeAndNil clears the test's own
                // variable; FreedBy is captured by value.
                ScriptedDialogs().AnswerShowModal([&, FreedBy](TObject*) {
                    FreeAndNil(Doomed);
                    return FreedBy == ByAcceptedLoop ? mrOk : mrCancel;
                });
                break;
            case ByTextChange: Dated->OnChange = FreeingHandler(Doomed); break;
            case ByDialogChange: Dated->OnDlgChange = FreeingHandler(Doomed); break;
            }
            // The two change cases need an accepted answer with a new day so that the text change
            // and the dialog's change event actually run.
            if (FreedBy == ByTextChange || FreedBy == ByDialogChange)
                Answer(EncodeDate(2015, 2, 10), 17, mrOk);
            SendMessageA(EditWindow, WM_LBUTTONDOWN, MK_LBUTTON, At);
            // Mouse up is sent only if the edit's window still exists after the mouse down.
            if (IsWindow(EditWindow))
                SendMessageA(EditWindow, WM_LBUTTONUP, 0, At);
        }
        // Every case must leave the form freed and every scripted answer used.
        EXPECT_EQ(Doomed, nullptr);
        EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);
    }
}

}  // namespace
