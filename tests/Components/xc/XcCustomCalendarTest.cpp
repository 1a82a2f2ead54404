/*
 * Tests the custom calendar control through a derived class that exposes its protected key and
 * mouse handlers and records, in one ordered log, every event it raises. The fixture builds a form
 * holding a calendar with an empty header and routes the change, selection and click events into
 * that log. Start puts the calendar on a date and then clears the log, so each case sees only the
 * events of its own step. Cases drive the calendar through setters, sent window messages and key
 * presses, then compare the shown date and the log with an expected list. Derived fixtures add
 * special-date hints and a header whose text measures seven by thirteen pixels per character, and
 * several cases free the calendar inside a handler and check that nothing touches it afterwards.
 */
#include "Components/xc/XcCustomCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcFillObject.h"
#include "Components/xc/XcSpeedButton.h"
#include "Components/xc/core/XcDateL.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"
#include "platform/ui/HintWindow.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcControlTestSupport.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"

namespace {

// Makes KeyDown and MouseMove callable from the tests and takes the base constructors as they are;
// the fixture's event handlers write into the same Log, so one vector shows the whole sequence
// that a step produces.
class TTestCalendar : public TXcCustomCalendar {
public:
    using TXcCustomCalendar::KeyDown;
    using TXcCustomCalendar::MouseMove;
    using TXcCustomCalendar::TXcCustomCalendar;

    // Records the virtual selection hook; in the click cases it comes before the "sel" entry that
    // OnDateSel adds, so the expected lists fix that order.
    void DaySelected() override { Log.push_back("selected"); }

    // Start clears it, and so do tests between steps; each case compares it whole with an expected
    // list, so an extra event or a change in order fails the case.
    std::vector<std::string> Log;
};

// Each test gets a fresh 400 by 400 form holding a 220 by 160 calendar at (10, 10); the header and
// layout expectations below are derived from these sizes.
class XcCustomCalendarTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // The form is the owner of the calendar, and the calendar is never freed on its own, so
        // freeing the form in TearDown is the only cleanup.
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 400, 400);
        Calendar = New<TTestCalendar>(Form.get());
        Calendar->SetParent(Form.get());
        Calendar->SetBounds(10, 10, 220, 160);
        // With no header elements the grid takes the whole client area inside the bevel, which the
        // layout tests below rely on.
        Calendar->Header()->SetElements({});
        // Makes the window exist before any case sends messages to Calendar->Handle().
        Calendar->HandleNeeded();
        // Each handler logs "year N", "month N", "day N", "sel yyyy-mm-dd" or "click"; the
        // expected lists in the tests are built from exactly these strings.
        Calendar->OnYearChange = [this](TObject*, int V) { Calendar->Log.push_back("year " + std::to_string(V)); };
        Calendar->OnMonthChange = [this](TObject*, int V) { Calendar->Log.push_back("month " + std::to_string(V)); };
        Calendar->OnDayChange = [this](TObject*, int V) { Calendar->Log.push_back("day " + std::to_string(V)); };
        Calendar->OnDateSel = [this](TObject*, TDateTime D) { Calendar->Log.push_back("sel " + FormatDate(D)); };
        Calendar->OnMouseClick = [this](TObject*, TMouseButton, TShiftState, int, int) {
            Calendar->Log.push_back("click");
        };
    }
    void TearDown() override
    {
        // The form goes first, while the application set up by the base fixture is still in place.
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // Four-digit years keep dates far from the present readable, so year 1 shows as "0001-06-15".
    static std::string FormatDate(TDateTime D) { return FormatDateTime("yyyy-mm-dd", D); }
    std::string Shown() const { return FormatDate(Calendar->Date()); }
    // Puts the calendar on a date without events.
    void Start(int Y, int M, int D)
    {
        // SetDate reports the year, month and day even when they do not change (see the setter
        // test below), so the log must be cleared after it for a quiet start.
        Calendar->SetDate(EncodeDate(Y, M, D));
        // Recomputes the cell geometry for the new month before any case converts cells into
        // points.
        Calendar->CalcLayout();
        Calendar->Log.clear();
    }
    // Returns the pixel centre of a grid cell. Example: origin (3, 3), cells 30 by 22, column 2
    // row 3 gives (3 + 60 + 15, 3 + 66 + 11) = (78, 80).
    TPoint CellCentre(int Column, int Row) const
    {
        const TPoint O = Calendar->GridOrigin();
        return {O.X + Column * Calendar->CellWidth() + Calendar->CellWidth() / 2,
                O.Y + Row * Calendar->CellHeight() + Calendar->CellHeight() / 2};
    }
    // Sends only the button press; cases that need the release send it themselves, so a plain
    // Click shows what the press alone does.
    void Click(TPoint P) { SendMessageA(Calendar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y)); }

    // Day and month names of the fixed start settings, whatever the user's locale.
    TFormatSettingsScope Pinned;
    std::unique_ptr<TForm, TObjectDeleter> Form;
    // Owned by Form; cases that free a calendar create their own instead of freeing this one.
    TTestCalendar* Calendar = nullptr;
};

using TLog = std::vector<std::string>;

// Builds a second calendar that is never given a date, so the values read here are the
// construction defaults.
TEST_F(XcCustomCalendarTest, StartsOnTheZeroDateWithItsLooks)
{
    TTestCalendar* Fresh = New<TTestCalendar>(Form.get());
    // A calendar that has never been set shows the date whose value is 0.
    EXPECT_EQ(FormatDate(Fresh->Date()), "1899-12-30");
    EXPECT_EQ(Fresh->CellStyle(ckSelected)->Font()->Color(), static_cast<TColor>(0x800000));
    EXPECT_EQ(Fresh->CellStyle(ckDayCaption)->Bevel()->StandardStyle(), lsRaisedspb);
    EXPECT_EQ(Fresh->Bevel()->StandardStyle(), lsLoweredspb);
    EXPECT_TRUE(Fresh->Header()->Elements().Contains(heMonthName));
    EXPECT_FALSE(Fresh->ControlStyle().Contains(csAcceptsControls));
    EXPECT_TRUE(Fresh->FixedDimens());
    EXPECT_TRUE(Fresh->ShowSpecialDayHint());
    EXPECT_EQ(Fresh->StartDay(), 1);
}

// The setters clamp an out-of-range value to the nearest valid one and move the day to the end of
// a shorter month. Only the field that was set is reported: from 2000-02-29, SetYear(2001) also
// turns the day into the 28th but logs only "year 2001". Setting the day it already has logs
// nothing.
TEST_F(XcCustomCalendarTest, DayMonthAndYearSettersCorrectToTheMonth)
{
    struct Case {
        int Y, M, D;
        char Field;
        int Value;
        const char* Expected;
        TLog Events;
    };
    const Case Cases[] = {
        {2010, 5, 10, 'm', 0, "2010-01-10", {"month 1"}},
        {2010, 5, 10, 'm', 13, "2010-12-10", {"month 12"}},
        {2000, 1, 31, 'm', 2, "2000-02-29", {"month 2"}},
        {2001, 1, 31, 'm', 2, "2001-02-28", {"month 2"}},
        {2000, 2, 29, 'y', 2001, "2001-02-28", {"year 2001"}},
        {2010, 4, 10, 'd', 0, "2010-04-01", {"day 1"}},
        {2010, 4, 10, 'd', 40, "2010-04-30", {"day 30"}},
        {2010, 4, 10, 'd', 10, "2010-04-10", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(1, C.Field) + " " + std::to_string(C.Value));
        // Each case starts from its own date with an empty log, so the cases do not depend on one
        // another.
        Start(C.Y, C.M, C.D);
        if (C.Field == 'm')
            Calendar->SetMonth(C.Value);
        else if (C.Field == 'y')
            Calendar->SetYear(C.Value);
        else
            Calendar->SetDay(C.Value);
        EXPECT_EQ(Shown(), C.Expected);
        EXPECT_EQ(Calendar->Log, C.Events);
    }
}

// SetDate reports all three parts even when the new date equals the old one. Once a bound is set,
// every setter silently drops a result that falls outside it.
TEST_F(XcCustomCalendarTest, DateSetterFiresAllThreeInRangeAndNothingOutside)
{
    Start(2010, 5, 10);
    Calendar->SetDate(EncodeDate(2010, 5, 10));
    EXPECT_EQ(Calendar->Log, (TLog{"year 2010", "month 5", "day 10"}));
    Calendar->Log.clear();
    Calendar->SetMaxDate(EncodeDate(2010, 5, 20));
    Calendar->SetDate(EncodeDate(2010, 5, 21));
    // These would give 2011-05-10 and 2010-05-25, both past the upper bound of 2010-05-20, so the
    // date and the log stay as they were.
    Calendar->SetYear(2011);
    Calendar->SetDay(25);
    EXPECT_EQ(Shown(), "2010-05-10");
    EXPECT_TRUE(Calendar->Log.empty());
    // The bound itself is inside the range.
    Calendar->SetDate(EncodeDate(2010, 5, 20));
    EXPECT_EQ(Shown(), "2010-05-20");
}

TEST_F(XcCustomCalendarTest, ADateBeyondTheLastYearIsDroppedLikeOneOutOfRange)
{
    Start(2010, 5, 10);
    // One day past the last date the encoder accepts is treated like a date outside the bounds: no
    // change and no event.
    Calendar->SetDate(EncodeDate(9999, 12, 31) + 1);
    EXPECT_EQ(Shown(), "2010-05-10");
    EXPECT_TRUE(Calendar->Log.empty());
}

TEST_F(XcCustomCalendarTest, AYearTheDateCannotHoldRaisesTheEncodingErrorAndChangesNothing)
{
    for (int Year : {0, 10000}) {
        SCOPED_TRACE(Year);
        Start(2010, 5, 10);
        try {
            // SetYear takes a 16-bit value; years 0 and 10000 reach date encoding and are expected
            // to raise its EConvertError before any part of the date changes.
            Calendar->SetYear(static_cast<uint16_t>(Year));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid argument to date encode");
        }
        EXPECT_EQ(Shown(), "2010-05-10");
        EXPECT_TRUE(Calendar->Log.empty());
    }
}

// A minimum above the maximum and a maximum below the minimum are both refused and keep the old
// value, while 0 clears a bound.
TEST_F(XcCustomCalendarTest, BoundsThatCrossEachOtherAreRefused)
{
    const TDateTime Low = EncodeDate(2010, 1, 1);
    const TDateTime High = EncodeDate(2010, 12, 31);
    Calendar->SetMaxDate(High);
    // High + 1 lies above the current maximum, so the minimum stays 0, which means no lower bound.
    Calendar->SetMinDate(High + 1);
    EXPECT_EQ(Calendar->MinDate(), 0);
    Calendar->SetMinDate(Low);
    Calendar->SetMaxDate(Low - 1);
    EXPECT_EQ(Calendar->MaxDate(), High);
    // Clearing the maximum is accepted even though 0 is below Low, because 0 means no bound rather
    // than a date.
    Calendar->SetMaxDate(0);
    EXPECT_EQ(Calendar->MaxDate(), 0);
    // With no upper bound, a date as late as 3000 is in range; the lower bound is inclusive.
    EXPECT_TRUE(Calendar->DateInRange(EncodeDate(3000, 1, 1)));
    EXPECT_FALSE(Calendar->DateInRange(Low - 1));
    EXPECT_TRUE(Calendar->DateInRange(Low));
}

// 0 is no bound at either end: days before 30 December 1899 are dates like any other.
TEST_F(XcCustomCalendarTest, WithoutALowerBoundDaysBeforeTheZeroDateCanBeShownAndChosen)
{
    // 1850 lies before the zero date, so its value is negative; it is still a plain date for both
    // SetDate and SetMaxDate.
    Start(2010, 5, 10);
    Calendar->SetDate(EncodeDate(1850, 6, 15));
    EXPECT_EQ(Shown(), "1850-06-15");
    EXPECT_EQ(Calendar->Log, (TLog{"year 1850", "month 6", "day 15"}));
    Calendar->SetMaxDate(EncodeDate(1850, 12, 31));
    EXPECT_EQ(Calendar->MaxDate(), EncodeDate(1850, 12, 31));
    // SetYear(1851) would give 1851-06-15, which is past the 1850 maximum, so it is dropped.
    Calendar->SetYear(1851);
    EXPECT_EQ(Shown(), "1850-06-15");
    Calendar->SetMaxDate(0);
    // With the bound cleared, the year can go as far back as 1.
    Calendar->SetYear(1);
    EXPECT_EQ(Shown(), "0001-06-15");
}

TEST_F(XcCustomCalendarTest, BoundSetterRedraws)
{
    Form->Show();
    Calendar->Repaint();
    // Marks the whole client area valid, so any update region found afterwards can only come from
    // SetMinDate.
    ValidateRect(Calendar->Handle(), nullptr);
    Calendar->SetMinDate(EncodeDate(2010, 1, 1));
    RECT Dirty{};
    // GetUpdateRect returns nonzero when the update region is not empty.
    EXPECT_TRUE(GetUpdateRect(Calendar->Handle(), &Dirty, FALSE));
}

// StartDay keeps 1 to 7 and resets anything else to 1; MarkedDay is reset to 0 when given 8, and
// MarkedDay2 keeps 7.
TEST_F(XcCustomCalendarTest, OutOfRangeValuesOfTheWeekdaySettersAreReset)
{
    Calendar->SetStartDay(0);
    EXPECT_EQ(Calendar->StartDay(), 1);
    Calendar->SetStartDay(7);
    EXPECT_EQ(Calendar->StartDay(), 7);
    Calendar->SetStartDay(8);
    EXPECT_EQ(Calendar->StartDay(), 1);
    Calendar->SetMarkedDay(8);
    EXPECT_EQ(Calendar->MarkedDay(), 0);
    Calendar->SetMarkedDay2(7);
    EXPECT_EQ(Calendar->MarkedDay2(), 7);
}

// Columns and Rows are the expected grid size. FirstCellDay is the day number of the first cell of
// the first week, so 0 or less means a day of the previous month. FirstWeekIndex minus 1 is the
// number of caption lines in front of the weeks: 1 for dpFirst or dpBoth, 0 for dpNone or
// dpSecond.
struct TLayoutCase {
    int Y, M;
    uint8_t StartDay;
    TXcDayDirections Direction;
    bool Fixed;
    TXcDayCaptions Captions;
    int Columns, Rows, FirstCellDay, FirstWeekIndex;
};

// The date is set to the 1st before the other settings, and CalcLayout runs last so that the
// geometry reflects all of them.
void ApplyLayout(TXcCustomCalendar* Calendar, const TLayoutCase& C)
{
    Calendar->SetDate(EncodeDate(C.Y, C.M, 1));
    Calendar->SetStartDay(C.StartDay);
    Calendar->SetDayDirection(C.Direction);
    Calendar->SetFixedDimens(C.Fixed);
    Calendar->SetDayCaptions(C.Captions);
    Calendar->CalcLayout();
}

// February 2015 starts on a Sunday and has 28 days; March 2015 starts on a Sunday, 31
// days; August 2015 starts on a Saturday, 31 days.
const TLayoutCase LayoutCases[] = {
    {2015, 2, 1, ddLeftRight, false, dpFirst, 7, 5, 1, 2},
    {2015, 2, 1, ddLeftRight, true, dpFirst, 7, 7, 1, 2},
    {2015, 2, 1, ddLeftRight, false, dpNone, 7, 4, 1, 1},
    {2015, 2, 2, ddLeftRight, false, dpNone, 7, 5, -5, 1},
    {2015, 2, 3, ddLeftRight, false, dpSecond, 7, 6, -4, 1},
    {2015, 2, 4, ddLeftRight, false, dpBoth, 7, 7, -3, 2},
    {2015, 2, 5, ddLeftRight, false, dpFirst, 7, 6, -2, 2},
    {2015, 2, 6, ddLeftRight, false, dpFirst, 7, 6, -1, 2},
    {2015, 2, 7, ddLeftRight, false, dpFirst, 7, 6, 0, 2},
    {2015, 8, 1, ddLeftRight, false, dpFirst, 7, 7, -5, 2},
    {2015, 8, 7, ddLeftRight, false, dpNone, 7, 5, 1, 1},
    {2015, 3, 1, ddTopBottom, false, dpFirst, 6, 7, 1, 2},
    {2015, 3, 1, ddTopBottom, true, dpBoth, 8, 7, 1, 2},
    {2015, 8, 2, ddTopBottom, false, dpSecond, 7, 7, -4, 1},
};

// Cells get the inner width and height divided by their count, rounded down, and the origin
// centres what is left. Example: an inner width of 216 with 7 columns gives 30-pixel cells and 6
// spare pixels, so the grid starts 3 pixels past the inset.
TEST_F(XcCustomCalendarTest, LayoutFollowsMonthStartDayDirectionAndFixedDimens)
{
    const int Inset = Calendar->Bevel()->InsetLeftTop();
    for (const TLayoutCase& C : LayoutCases) {
        // The layout cases themselves trace as follows. February 2015 with StartDay 2 (so a week
        // begins one day after Sunday) starts on 26 January, which is day -5, and the weeks -5..1
        // through 23..29 fill 5 rows with no caption. August with StartDay 1 starts at -5 and
        // needs 6 weeks plus a caption, so 7 rows. Fixed dimensions always give 6 weeks.
        SCOPED_TRACE(std::to_string(C.M) + "/" + std::to_string(C.StartDay) + " dir " + std::to_string(C.Direction) +
                     " fixed " + std::to_string(C.Fixed) + " captions " + std::to_string(C.Captions));
        ApplyLayout(Calendar, C);
        EXPECT_EQ(Calendar->Columns(), C.Columns);
        EXPECT_EQ(Calendar->Rows(), C.Rows);
        EXPECT_EQ(Calendar->FirstCellDay(), C.FirstCellDay);
        EXPECT_EQ(Calendar->FirstWeekIndex(), C.FirstWeekIndex);
        const int W = Calendar->ClientWidth() - 2 * Inset;
        const int H = Calendar->ClientHeight() - 2 * Inset;
        EXPECT_EQ(Calendar->CellWidth(), W / C.Columns);
        EXPECT_EQ(Calendar->CellHeight(), H / C.Rows);
        EXPECT_EQ(Calendar->GridOrigin().X, Inset + (W - C.Columns * Calendar->CellWidth()) / 2);
        EXPECT_EQ(Calendar->GridOrigin().Y, Inset + (H - C.Rows * Calendar->CellHeight()) / 2);
    }
}

// Predicts the day in each cell from the case alone and compares it with DayAt, which must also
// return the cell's column and row for a real day and 0 for caption cells and days of other
// months.
TEST_F(XcCustomCalendarTest, DayAtGivesTheDayOfEveryCellAndNoneElsewhere)
{
    for (const TLayoutCase& C : LayoutCases) {
        SCOPED_TRACE(std::to_string(C.M) + "/" + std::to_string(C.StartDay) + " dir " + std::to_string(C.Direction) +
                     " captions " + std::to_string(C.Captions));
        ApplyLayout(Calendar, C);
        const int N = DaysInAMonth(C.Y, C.M);
        for (int Column = 0; Column < Calendar->Columns(); ++Column)
            for (int Row = 0; Row < Calendar->Rows(); ++Row) {
                const bool Rowwise = C.Direction == ddLeftRight;
                // Counts weeks along rows for ddLeftRight and along columns for ddTopBottom, after
                // the leading caption lines.
                const int Week = (Rowwise ? Row : Column) - (C.FirstWeekIndex - 1);
                const int InWeek = Rowwise ? Column : Row;
                // Example: in the first February case, column 2 of row 3 is week 2, so the day is
                // 1 + 2 + 14 = 17.
                const int Expected = C.FirstCellDay + InWeek + 7 * Week;
                // Cells before the 1st or after the month's last day count as no day, just like
                // caption cells.
                const bool IsDay = Week >= 0 && Week < (Rowwise ? C.Rows : C.Columns) && Expected >= 1 && Expected <= N;
                const TPoint P = CellCentre(Column, Row);
                int GotColumn = -1;
                int GotRow = -1;
                EXPECT_EQ(Calendar->DayAt(P.X, P.Y, &GotColumn, &GotRow), IsDay ? Expected : 0)
                    << Column << "," << Row;
                if (IsDay) {
                    EXPECT_EQ(GotColumn, Column);
                    EXPECT_EQ(GotRow, Row);
                }
            }
    }
}

TEST_F(XcCustomCalendarTest, PointsLeftOfOrAboveTheGridAreNoDay)
{
    // Width and height that leave a margin before the grid.
    Calendar->SetBounds(10, 10, 7 * 20 + 6 + 2 * Calendar->Bevel()->InsetLeftTop(), 160);
    Calendar->SetDayCaptions(dpNone);
    ApplyLayout(Calendar, {2015, 2, 1, ddLeftRight, true, dpNone, 7, 6, 1, 1});
    const TPoint O = Calendar->GridOrigin();
    ASSERT_GE(O.X, 2);
    const TPoint Centre = CellCentre(0, 0);
    EXPECT_EQ(Calendar->DayAt(Centre.X, Centre.Y), 1);
    // One pixel left of the grid is no day, even though it lies on the first row's height.
    EXPECT_EQ(Calendar->DayAt(O.X - 1, Centre.Y), 0);
    Start(2015, 2, 10);
    // A press in that margin still raises the click event, but it selects nothing.
    Click({O.X - 1, Centre.Y});
    EXPECT_EQ(Shown(), "2015-02-10");
    EXPECT_EQ(Calendar->Log, (TLog{"click"}));
}

// Uses the default layout: StartDay 1, a caption row 0 and fixed dimensions, so weeks run from row
// 1 with Sunday in column 0.
TEST_F(XcCustomCalendarTest, ClickSelectsTheDayQuietlyAndReportsIt)
{
    Start(2015, 2, 10);
    Click(CellCentre(2, 3));  // Tuesday of the third week: the 17th
    EXPECT_EQ(Shown(), "2015-02-17");
    // A click reports the selection through DaySelected and OnDateSel but raises no year, month or
    // day change events.
    EXPECT_EQ(Calendar->Log, (TLog{"selected", "sel 2015-02-17", "click"}));

    Calendar->Log.clear();
    Click(CellCentre(2, 0));  // a caption cell
    // Row 6 is the sixth week line; its Sunday would be day 36, which is past the 28 days of
    // February 2015.
    Click(CellCentre(0, 6));  // past the month's end
    EXPECT_EQ(Shown(), "2015-02-17");
    EXPECT_EQ(Calendar->Log, (TLog{"click", "click"}));

    Calendar->Log.clear();
    // Read-only blocks selection by mouse, but the click event is still raised.
    Calendar->SetReadOnly(true);
    Click(CellCentre(3, 3));
    EXPECT_EQ(Shown(), "2015-02-17");
    EXPECT_EQ(Calendar->Log, (TLog{"click"}));
}

// The second press of a quick double click is a press as well: it selects and reports as
// the first did, and the double click is reported too.
TEST_F(XcCustomCalendarTest, TheSecondPressOfADoubleClickSelectsAndReportsAgain)
{
    // Each case lists the full expected sequence across press, release, double-click press and
    // release.
    const struct {
        const char* Name;
        int Column;
        int Row;
        bool ReadOnly;
        TLog Events;
    } Cases[]{
        {"a day",
         2,
         3,
         false,
         {"selected", "sel 2015-02-17", "click", "double", "selected", "sel 2015-02-17", "click"}},
        {"a caption cell", 2, 0, false, {"click", "double", "click"}},
        {"a day of a read-only calendar", 2, 3, true, {"click", "double", "click"}},
    };
    // Logs "double" so its place between the two presses shows in the log.
    Calendar->OnDblClick = [this](TObject*) { Calendar->Log.push_back("double"); };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Calendar->SetReadOnly(C.ReadOnly);
        Start(2015, 2, 10);
        const TPoint P = CellCentre(C.Column, C.Row);
        Click(P);
        SendMessageA(Calendar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
        // The double-click message stands in for the second press, and the expected lists show
        // that it selects again just as the first press did.
        SendMessageA(Calendar->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
        SendMessageA(Calendar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
        EXPECT_EQ(Calendar->Log, C.Events);
    }
}

// The press's and the key's events and the choice of a date are the caller's code: a handler
// may free the calendar (a drop-down calendar closes on a choice), which is then touched no
// more.
TEST_F(XcCustomCalendarTest, ACalendarFreedByAHandlerOfAPressAKeyOrAChoiceIsNotUsedAfterwards)
{
    // Four ways a handler can free the calendar: in the press event, in the key event, or in
    // OnDateSel reached either by a click or by a key.
    enum TFreedBy : uint8_t { ByPress, ByClickedChoice, ByKey, ByKeyedChoice };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the press's event", ByPress},
                                                      {"a date chosen by a click", ByClickedChoice},
                                                      {"the key's event", ByKey},
                                                      {"a date chosen by a key", ByKeyedChoice}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        auto* Doomed = New<TTestCalendar>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetBounds(10, 10, 220, 160);
        Doomed->Header()->SetElements({});
        Doomed->SetDate(EncodeDate(2015, 2, 10));
        Doomed->CalcLayout();
        const TPoint O = Doomed->GridOrigin();
        // Points two pixels inside cell (2, 3), which with this layout is the 17th, so a click
        // there chooses a date.
        const LPARAM At = MAKELPARAM(O.X + 2 * Doomed->CellWidth() + 2, O.Y + 3 * Doomed->CellHeight() + 2);
        // Read before any freeing, so the message can still be addressed after the calendar's
        // object is gone.
        HWND Wnd = Doomed->Handle();
        {
            // The message is sent inside the watch's scope, and the scope ends before Doomed is
            // checked.
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByPress: Doomed->OnMouseDown = FreeingHandler(Doomed); break;
            case ByKey: Doomed->OnKeyDown = FreeingHandler(Doomed); break;
            // Both choice cases hook OnDateSel: a click on the 17th and Left from the 10th each
            // choose a date.
            default: Doomed->OnDateSel = FreeingHandler(Doomed); break;
            }
            if (FreedBy == ByKey || FreedBy == ByKeyedChoice)
                SendMessageA(Wnd, WM_KEYDOWN, VK_LEFT, 1);
            else
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, At);
        }
        // The check expects the handler to have cleared the test's pointer to the calendar.
        EXPECT_EQ(Doomed, nullptr);
    }
}

// A date set, or stepped by a key, reports its year, month and day one after another, and a
// key's step then reports the date chosen: a handler of any of them that frees the calendar,
// or its form with it, is called once, and the calendar is touched no more (no later change
// reported).
TEST_F(XcCustomCalendarTest, ACalendarFreedByTheReportOfItsChangedDateIsNotUsedAfterwards)
{
    // Each case chooses which change event frees the calendar and which action causes the change;
    // the key cases press real keys, so the calendar must have the focus.
    enum TFreedBy : uint8_t { ByYear, ByMonth, ByDay };
    struct TCase {
        const char* Name;
        TFreedBy FreedBy;
        std::function<void(TTestCalendar*)> Change;
    };
    const TCase Cases[] = {
        {"OnYearChange as a date is set", ByYear, [](TTestCalendar* C) { C->SetDate(EncodeDate(2016, 3, 11)); }},
        {"OnMonthChange as a date is set", ByMonth, [](TTestCalendar* C) { C->SetDate(EncodeDate(2016, 3, 11)); }},
        {"OnDayChange as Left steps the day", ByDay, [](TTestCalendar*) { PressKey(VK_LEFT); }},
        {"OnMonthChange as Page Down steps the month", ByMonth, [](TTestCalendar*) { PressKey(VK_NEXT); }},
        {"OnYearChange as Shift+Page Down steps the year", ByYear,
         [](TTestCalendar*) { PressKey(VK_NEXT, {VK_SHIFT}); }},
    };
    for (const TCase& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            // A separate form owned by the application, so a handler can free it along with the
            // calendar without touching the fixture's form.
            auto* Owner = New<TForm>(Application);
            Owner->SetBounds(40, 40, 300, 240);
            auto* Doomed = New<TTestCalendar>(Owner);
            Doomed->SetParent(Owner);
            Doomed->SetBounds(10, 10, 220, 160);
            Doomed->Header()->SetElements({});
            Doomed->SetDate(EncodeDate(2015, 2, 10));
            Owner->Show();
            // Real key presses go to the foreground window, so the form must be in front and the
            // calendar focused before any key is sent.
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Application->ProcessMessages();
            int Calls = 0;
            // Calls counts the handler's runs; the checks expect exactly one, meaning no later
            // part of the change is reported once the calendar is gone.
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                switch (C.FreedBy) {
                case ByYear: Doomed->OnYearChange = Handler; break;
                case ByMonth: Doomed->OnMonthChange = Handler; break;
                case ByDay: Doomed->OnDayChange = Handler; break;
                }
                C.Change(Doomed);
                // Lets the queued key messages reach the calendar while the watch is still active.
                Application->ProcessMessages();
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

// The 17th is past the maximum of the 16th, so the click selects nothing and only the click event
// is logged.
TEST_F(XcCustomCalendarTest, ClickOutsideTheRangeSelectsNothing)
{
    Start(2015, 2, 10);
    Calendar->SetMaxDate(EncodeDate(2015, 2, 16));
    Click(CellCentre(2, 3));
    EXPECT_EQ(Shown(), "2015-02-10");
    EXPECT_EQ(Calendar->Log, (TLog{"click"}));
}

// Page Up and Page Down step the month, and with Shift the year; the arrows step a day or a week,
// depending on the direction of the grid. A backward step that would pass the 1st stops there (3 -
// 7 gives the 1st), while a forward step past the month's end leaves the date unchanged (28 + 7 =
// 35, which is more than 31). Key steps end with "sel", and Home does nothing.
TEST_F(XcCustomCalendarTest, KeysStepTheDateThroughTheSetters)
{
    struct Case {
        int Y, M, D;
        uint16_t Key;
        bool Shift;
        TXcDayDirections Direction;
        const char* Expected;
        TLog Events;
    };
    const Case Cases[] = {
        {2010, 1, 15, VK_PRIOR, false, ddLeftRight, "2009-12-15", {"year 2009", "month 12", "sel 2009-12-15"}},
        {2010, 12, 15, VK_NEXT, false, ddLeftRight, "2011-01-15", {"year 2011", "month 1", "sel 2011-01-15"}},
        {2010, 3, 31, VK_PRIOR, false, ddLeftRight, "2010-02-28", {"month 2", "sel 2010-02-28"}},
        {2012, 2, 29, VK_PRIOR, true, ddLeftRight, "2011-02-28", {"year 2011", "sel 2011-02-28"}},
        {2010, 5, 15, VK_NEXT, true, ddLeftRight, "2011-05-15", {"year 2011", "sel 2011-05-15"}},
        {2010, 5, 15, VK_LEFT, false, ddLeftRight, "2010-05-14", {"day 14", "sel 2010-05-14"}},
        {2010, 5, 15, VK_UP, false, ddLeftRight, "2010-05-08", {"day 8", "sel 2010-05-08"}},
        {2010, 5, 15, VK_DOWN, false, ddLeftRight, "2010-05-22", {"day 22", "sel 2010-05-22"}},
        {2010, 5, 15, VK_RIGHT, false, ddTopBottom, "2010-05-22", {"day 22", "sel 2010-05-22"}},
        {2010, 5, 15, VK_UP, false, ddTopBottom, "2010-05-14", {"day 14", "sel 2010-05-14"}},
        {2010, 5, 3, VK_LEFT, false, ddTopBottom, "2010-05-01", {"day 1", "sel 2010-05-01"}},
        {2010, 5, 3, VK_UP, false, ddLeftRight, "2010-05-01", {"day 1", "sel 2010-05-01"}},
        {2010, 5, 31, VK_RIGHT, false, ddLeftRight, "2010-05-31", {}},
        {2010, 5, 1, VK_LEFT, false, ddLeftRight, "2010-05-01", {}},
        {2010, 5, 28, VK_DOWN, false, ddLeftRight, "2010-05-28", {}},
        {9999, 12, 15, VK_NEXT, false, ddLeftRight, "9999-12-15", {}},
        {9999, 5, 15, VK_NEXT, true, ddLeftRight, "9999-05-15", {}},
        {2010, 5, 15, VK_HOME, false, ddLeftRight, "2010-05-15", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Key) + " from " + std::to_string(C.Y) + "-" + std::to_string(C.M) + "-" +
                     std::to_string(C.D));
        // Set before Start, so the CalcLayout inside Start already uses the direction.
        Calendar->SetDayDirection(C.Direction);
        Start(C.Y, C.M, C.D);
        // KeyDown takes the key by reference, so it needs a variable.
        uint16_t Key = C.Key;
        Calendar->KeyDown(Key, C.Shift ? TShiftState{ssShift} : TShiftState{});
        EXPECT_EQ(Shown(), C.Expected);
        EXPECT_EQ(Calendar->Log, C.Events);
    }
}

// A month or year step is checked against the bounds as a whole target date: a step back from year
// 1, or a step to a date beyond either bound, is dropped with no partial report.
TEST_F(XcCustomCalendarTest, MonthStepsTestTheTargetAgainstTheBoundsOnce)
{
    Calendar->SetMinDate(EncodeDate(1, 1, 1));
    Start(1, 1, 15);
    uint16_t Key = VK_PRIOR;
    Calendar->KeyDown(Key, {});
    // KeyDown may change the key through its reference, so the key is set again before each call.
    Key = VK_PRIOR;
    Calendar->KeyDown(Key, {ssShift});
    EXPECT_EQ(Shown(), "0001-01-15");
    EXPECT_TRUE(Calendar->Log.empty());

    Calendar->SetMinDate(EncodeDate(2010, 3, 10));
    Calendar->SetMaxDate(EncodeDate(2010, 4, 10));
    Start(2010, 3, 20);
    // From 2010-03-20, Page Up gives 02-20, which is below the minimum, and Page Down gives 04-20,
    // which is above the maximum.
    for (uint16_t K : {uint16_t(VK_PRIOR), uint16_t(VK_NEXT)}) {
        Key = K;
        Calendar->KeyDown(Key, {});
    }
    EXPECT_EQ(Shown(), "2010-03-20");
    EXPECT_TRUE(Calendar->Log.empty());
    // From the 10th the step lands exactly on the maximum, 2010-04-10, which is inclusive, so it
    // is accepted.
    Start(2010, 3, 10);
    Key = VK_NEXT;
    Calendar->KeyDown(Key, {});
    EXPECT_EQ(Shown(), "2010-04-10");
    EXPECT_EQ(Calendar->Log, (TLog{"month 4", "sel 2010-04-10"}));
}

// Unlike clicks, key steps still change the date of a read-only calendar.
TEST_F(XcCustomCalendarTest, ReadOnlyLeavesKeysWorking)
{
    Start(2010, 5, 15);
    Calendar->SetReadOnly(true);
    uint16_t Key = VK_RIGHT;
    Calendar->KeyDown(Key, {});
    EXPECT_EQ(Shown(), "2010-05-16");
}

TEST_F(XcCustomCalendarTest, WantsArrowKeysFromDialogs)
{
    // Arrow keys reach the calendar inside dialogs only if this bit is set in the answer to
    // WM_GETDLGCODE.
    EXPECT_TRUE(SendMessageA(Calendar->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
}

// A bare d in the mask is replaced by the day's number, while "/d" stays as written, so "/d d"
// keeps the first d and fills the second.
TEST_F(XcCustomCalendarTest, FormatCellTextPutsTheNumberAtTheDayPosition)
{
    const struct {
        const char* Mask;
        const char* Expected;
    } Cases[] = {
        {"<d>", "<15>"}, {"", "15"}, {"/d d", "/d 15"}, {"ab", "a15"}, {"x/d", "x/d15"},
        {"d.", "15."},   {"/d", "/d15"}, {"d", "15"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Mask);
        EXPECT_EQ(FormatCellText("15", C.Mask), C.Expected);
    }
}

// Adds helpers that register special-date groups and move the mouse over a given day.
class XcCalendarHintTest : public XcCustomCalendarTest {
protected:
    TXcSpecialDates* AddGroup(const std::string& Caption, TXcVisibleMode Mode, TDateTime On,
                              const std::string& Description)
    {
        TXcSpecialDates* Group = Calendar->SpecialDates()->Add();
        Group->SetCaption(Caption);
        Group->SetVisibleMode(Mode);
        TXcDateEntry Entry;
        // The entry lies at midday of On, and the cases below find it on that day, so the time of
        // day does not stop a match.
        Entry.Date = On + 0.5;
        Entry.Description = Description;
        AddDateEntry(Group->Dates(), Entry);
        return Group;
    }
    // Searches rows from 1, skipping the caption row, for the cell whose DayAt equals Day and
    // moves the mouse there; if no cell has that day, it fails the test.
    void Hover(int Day)
    {
        int Column = 0;
        int Row = 0;
        for (Column = 0; Column < 7; ++Column)
            for (Row = 1; Row < Calendar->Rows(); ++Row) {
                const TPoint P = CellCentre(Column, Row);
                if (Calendar->DayAt(P.X, P.Y) == Day) {
                    Calendar->MouseMove({}, P.X, P.Y);
                    return;
                }
            }
        FAIL() << "no cell for day " << Day;
    }
};

// Groups whose mode allows a hint (vmDefault, vmHintOnly) are joined into one text, while the
// paint-only group C is left out. Each part is its caption, a blank line and the description, and
// the parts are separated by "\n\r". A group with no caption gives its description alone.
TEST_F(XcCalendarHintTest, GroupsOfTheDayMakeOneHintText)
{
    const TDateTime On = EncodeDate(2015, 2, 10);
    AddGroup("A", vmDefault, On, "x");
    AddGroup("B", vmHintOnly, On, "x");
    AddGroup("C", vmPaintOnly, On, "y");
    AddGroup("", vmDefault, On + 1, "plain");
    EXPECT_EQ(Calendar->SpecialDatesHint(2015, 2, 10), "A:\r\n\r\nx\n\rB:\r\n\r\nx");
    EXPECT_EQ(Calendar->SpecialDatesHint(2015, 2, 11), "plain");
    EXPECT_EQ(Calendar->SpecialDatesHint(2015, 2, 12), "");
    // With the mode set {vmPaintOnly}, the only match is group 2, entry 0; the empty set returns
    // the first group, and (-1, -1) means no group has that day.
    EXPECT_EQ(Calendar->FindSpecialDate(On, {vmPaintOnly}), std::make_pair(2, 0));
    EXPECT_EQ(Calendar->FindSpecialDate(On, {}), std::make_pair(0, 0));
    EXPECT_EQ(Calendar->FindSpecialDate(On + 2, {}), std::make_pair(-1, -1));
}

// A day without a hintable group shows its short weekday and day.month, in the format of the
// pinned settings; a paint-only group never provides the hint.
TEST_F(XcCalendarHintTest, HoverShowsSpecialDatesOrThePlainDay)
{
    const TDateTime On = EncodeDate(2015, 2, 10);
    AddGroup("A", vmHintOnly, On, "x");
    AddGroup("P", vmPaintOnly, On + 1, "never hinted");
    Calendar->SetShowDayHint(true);
    Start(2015, 2, 1);
    Hover(10);
    EXPECT_EQ(Calendar->HintText(), "A:\r\n\r\nx");
    Hover(11);
    EXPECT_EQ(Calendar->HintText(), "Wed, 11.2.");
    // With special hints off, even a special day shows the plain text, and with day hints off as
    // well no text is shown at all.
    Calendar->SetShowSpecialDayHint(false);
    Hover(10);
    EXPECT_EQ(Calendar->HintText(), "Tue, 10.2.");
    Calendar->SetShowDayHint(false);
    Hover(12);
    EXPECT_EQ(Calendar->HintText(), "");
}

TEST_F(XcCalendarHintTest, AHintComesBackAfterTheMouseLeftTheDaysAndFollowsTheShownMonth)
{
    Calendar->SetShowDayHint(true);
    Start(2015, 2, 1);
    Hover(10);
    EXPECT_EQ(Calendar->HintText(), "Tue, 10.2.");
    // (1, 1) lies on the bevel, not on a day, so the hint text is cleared; hovering the same day
    // again must bring it back.
    Calendar->MouseMove({}, 1, 1);
    EXPECT_EQ(Calendar->HintText(), "");
    Hover(10);
    EXPECT_EQ(Calendar->HintText(), "Tue, 10.2.");
    // After a month change, the same day number gives the new month's text.
    Calendar->SetMonth(3);
    Calendar->Log.clear();
    Hover(10);
    EXPECT_EQ(Calendar->HintText(), "Tue, 10.3.");
}

TEST_F(XcCalendarHintTest, ARealPointerRestingOnADayShowsItsHintUntilItLeavesTheCalendar)
{
    Calendar->SetShowDayHint(true);
    Start(2015, 2, 1);
    // Moving the pointer away first makes the rest on the tenth a fresh entry into the calendar.
    RestAway();
    Form->SetBounds(40, 40, 400, 400);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    TPoint OnTheTenth{};
    // Finds the centre of the tenth by the same search as Hover, but uses it for the real pointer.
    for (int Column = 0; Column < 7; ++Column)
        for (int Row = 1; Row < Calendar->Rows(); ++Row)
            if (const TPoint P = CellCentre(Column, Row); Calendar->DayAt(P.X, P.Y) == 10)
                OnTheTenth = P;
    // The hint counts as showing only if the hint window exists, has a handle and is visible.
    auto Showing = [this] {
        return Calendar->HintWindow() && Calendar->HintWindow()->HandleAllocated() &&
               IsWindowVisible(Calendar->HintWindow()->Handle());
    };
    RestOn(Calendar, OnTheTenth);
    EXPECT_EQ(Calendar->HintText(), "Tue, 10.2.");
    EXPECT_TRUE(Showing());
    RestAway();
    EXPECT_EQ(Calendar->HintText(), "");
    EXPECT_FALSE(Showing());
}

// A shown hint goes when the calendar is hidden, and comes again once it is back.
TEST_F(XcCalendarHintTest, AHintGoesWhenTheCalendarIsHidden)
{
    Form->Show();
    Calendar->SetShowDayHint(true);
    Start(2015, 2, 1);
    Hover(10);
    ASSERT_TRUE(IsWindowVisible(Calendar->HintWindow()->Handle()));
    // Hiding the calendar must hide the hint window and clear the text.
    Calendar->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(Calendar->HintWindow()->Handle()));
    EXPECT_EQ(Calendar->HintText(), "");
    Calendar->SetVisible(true);
    Hover(10);
    EXPECT_EQ(Calendar->HintText(), "Tue, 10.2.");
}

TEST_F(XcCustomCalendarTest, PaintsTheSelectedDayInItsStyle)
{
    Form->Show();
    Start(2015, 2, 17);
    // A lime brush fill makes the selected cell easy to tell apart by its pixels.
    Calendar->CellStyle(ckSelected)->FillObject()->SetStyle(sfBrush);
    Calendar->CellStyle(ckSelected)->FillObject()->Brush()->SetColor(clLime);
    Calendar->Repaint();
    const TPoint P = CellCentre(2, 3);
    const TRect R = Calendar->CellRect(2, 3);
    HDC DC = GetDC(Calendar->Handle());
    // One pixel inside the 17th's top-left corner has the selected fill.
    EXPECT_EQ(GetPixel(DC, R.Left + 1, R.Top + 1), COLORREF(clLime));
    // This point lies two pixels below the top of the next column's cell (the 18th), which must
    // not share the fill.
    EXPECT_NE(GetPixel(DC, P.X + Calendar->CellWidth(), P.Y - Calendar->CellHeight() / 2 + 2), COLORREF(clLime));
    ReleaseDC(Calendar->Handle(), DC);
}

}  // namespace

namespace {

TEST_F(XcCustomCalendarTest, StartWithActualDateMovesToTodayQuietly)
{
    Start(2010, 5, 10);
    Calendar->SetStartWithActualDate(true);
    // Moves to today's date with the time cut off, without raising any change events.
    EXPECT_EQ(Calendar->Date(), std::trunc(Now()));
    EXPECT_TRUE(Calendar->Log.empty());
}

TEST_F(XcCustomCalendarTest, CellSettingsEventAdjustsACopyOfEachDaysStyle)
{
    Form->Show();
    Start(2015, 2, 17);
    std::vector<int> Days;
    // The handler receives per-day values that it may change; it sets a mask, an alignment and a
    // red font for every day.
    Calendar->OnGetCellSettings = [&](TObject*, int Day, std::string& Mask, TXcAlignment& Alignment, TFont* Font,
                                      TXc3DCaption*, TXcBevel*, TXcFillObject*) {
        Days.push_back(Day);
        Mask = "(d)";
        Alignment = agTopLeft;
        Font->SetColor(clRed);
    };
    Calendar->Repaint();
    ASSERT_FALSE(Days.empty());
    // Every day once, and the selected one again over it.
    EXPECT_EQ(Days.size(), 29u);
    EXPECT_EQ(std::count(Days.begin(), Days.end(), 17), 2);
    // The shared normal style keeps its mask, alignment and font colour, which shows that the
    // handler changed copies.
    EXPECT_EQ(Calendar->CellStyle(ckNormal)->Mask(), "");
    EXPECT_EQ(Calendar->CellStyle(ckNormal)->Alignment(), agCenter);
    EXPECT_NE(Calendar->CellStyle(ckNormal)->Font()->Color(), clRed);
}

}  // namespace

namespace {

// Every character measures 7 x 13 pixels, whatever the machine's fonts.
class XcCalendarHeaderTest : public XcCustomCalendarTest {
protected:
    void SetUp() override
    {
        // The fake measurement is installed before the base SetUp builds the calendar, so the
        // header is laid out with it from the start; a text of n characters is 7n by 13 pixels.
        SavedMeasure = CaptionTextMeasure;
        CaptionTextMeasure = [](TFont*, const std::string& Text, TRect& R, uint32_t, int) {
            R = TRect{R.Left, R.Top, R.Left + 7 * static_cast<int>(Text.size()), R.Top + 13};
        };
        XcCustomCalendarTest::SetUp();
        // A new CtlXP makes the window anew; the header is laid out once it is there.
        Calendar->SetCtlXP(false);
        Calendar->HandleNeeded();
    }
    void TearDown() override
    {
        // Removes any popup tracker set by a list test, so it cannot carry over into later tests.
        SetPopupMenuTracker({});
        XcCustomCalendarTest::TearDown();
        // Restored only after the form and calendar are gone, since their teardown may still
        // measure text.
        CaptionTextMeasure = SavedMeasure;
    }

    TControl* Control(TXcHeaderPlace Place) const { return Calendar->HeaderControl(Place); }
    // Sends the press and the release straight to the header control at a point two pixels inside
    // it.
    void Press(TXcHeaderPlace Place)
    {
        Control(Place)->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        Control(Place)->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // Shows every element, so each button can be pressed.
    void ShowAllElements()
    {
        Calendar->Header()->SetElements(
            {heMonthName, heMonthBtns, heYear, heYearBtns, heMonthCombo, heYearCombo, heTodayBtn});
    }

    decltype(CaptionTextMeasure) SavedMeasure;
};

// All nine header places, so a case can check that every place not listed is hidden.
constexpr TXcHeaderPlace AllPlaces[] = {hpMonthName, hpYearValue, hpMonthUp,   hpMonthDn, hpYearUp,
                                        hpYearDn,    hpMonthCombo, hpYearCombo, hpToday};

TEST_F(XcCalendarHeaderTest, HeaderLaysItsElementsOutInTheirGroups)
{
    struct TPlaced {
        TXcHeaderPlace Place;
        int Left, Width;
    };
    struct TCase {
        const char* Name;
        int Width;
        TXcHeaderElements Elements;
        bool ButtonsToText;
        int MinHeight;
        TXcDayDirections Direction;
        int AreaBottom;
        std::vector<TPlaced> Shown;
    };
    // Inside a two-pixel bevel: "2015" measures 30 wide and "February" 58, both from the
    // header's left edge; the labels' widths are their right edges.
    const TCase Cases[] = {
        {"dialog's header",
         220,
         {heMonthName, heMonthBtns, heYear, heYearBtns},
         false,
         16,
         ddLeftRight,
         23,
         {{hpYearDn, 2, 16},
          {hpMonthDn, 18, 16},
          {hpYearValue, 64, 32},
          {hpMonthName, 96, 60},
          {hpMonthUp, 186, 16},
          {hpYearUp, 202, 16}}},
        {"buttons beside the text",
         301,
         {heMonthName, heMonthBtns, heYear, heYearBtns},
         true,
         16,
         ddTopBottom,
         23,
         {{hpYearDn, 72, 16},
          {hpMonthDn, 88, 16},
          {hpYearValue, 104, 32},
          {hpMonthName, 136, 60},
          {hpMonthUp, 196, 16},
          {hpYearUp, 212, 16}}},
        {"month name alone, tall", 220, {heMonthName}, false, 30, ddLeftRight, 36, {{hpMonthName, 80, 60}}},
        {"no labels", 220, {heMonthBtns, heMonthCombo}, false, 16, ddTopBottom, 22,
         {{hpMonthDn, 2, 16}, {hpMonthCombo, 18, 80}, {hpMonthUp, 202, 16}}},
    };
    // The positions in the cases assume a two-pixel calendar bevel and a header style with no
    // bevel inset.
    ASSERT_EQ(Calendar->Bevel()->InsetLeftTop(), 2);
    ASSERT_EQ(Calendar->Header()->Style()->Bevel()->InsetLeftTop(), 0);
    // The label widths in the cases come from "2015" and "February" at this date.
    Start(2015, 2, 10);
    // In "dialog's header" the labels, 32 + 60 = 92 wide, are centred in the 216 pixels between
    // the bevels: 2 + (216 - 92) / 2 = 64. With the buttons beside the text, the 156-pixel block
    // centres in 297: 2 + 141 / 2 = 72. A month name alone gives 2 + (216 - 60) / 2 = 80.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Calendar->SetBounds(10, 10, C.Width, 160);
        Calendar->SetDayDirection(C.Direction);
        Calendar->Header()->SetButtonsToText(C.ButtonsToText);
        Calendar->Header()->SetMinHeight(C.MinHeight);
        Calendar->Header()->SetElements(C.Elements);
        const TRect Area = Calendar->Header()->HeaderArea();
        // The header spans the width inside the bevel, from its top inset down to the expected
        // bottom.
        EXPECT_EQ(Area, (TRect{2, 2, C.Width - 2, C.AreaBottom}));
        for (TXcHeaderPlace Place : AllPlaces) {
            const auto Found = std::find_if(C.Shown.begin(), C.Shown.end(),
                                            [Place](const TPlaced& P) { return P.Place == Place; });
            SCOPED_TRACE(int(Place));
            // Every place not listed in the case must be hidden.
            EXPECT_EQ(Control(Place)->Visible(), Found != C.Shown.end());
            if (Found == C.Shown.end())
                continue;
            const bool IsLabel = Place == hpMonthName || Place == hpYearValue;
            EXPECT_EQ(Control(Place)->Left(), Found->Left);
            EXPECT_EQ(Control(Place)->Width(), Found->Width);
            EXPECT_EQ(Control(Place)->Top(), 2);
            // Buttons span the header less one pixel; labels reach its bottom coordinate.
            EXPECT_EQ(Control(Place)->Height(), IsLabel ? C.AreaBottom : C.AreaBottom - 3);
        }
        // The grid starts one inset below the header.
        Calendar->CalcLayout();
        // CalcLayout runs again because the header's height changes the space left for the grid.
        const int GridTop = 2 + C.AreaBottom;
        EXPECT_EQ(Calendar->CellHeight(), (158 - GridTop) / Calendar->Rows());
        EXPECT_GE(Calendar->GridOrigin().Y, GridTop);
        EXPECT_LT(Calendar->GridOrigin().Y, GridTop + Calendar->Rows());
    }
}

// The Today button and the year list fit their content plus 4 pixels, while the month list is
// fixed at five 16-pixel units.
TEST_F(XcCalendarHeaderTest, ListAndTodayButtonsAreAsWideAsTheirContent)
{
    Start(2015, 2, 10);
    ShowAllElements();
    EXPECT_EQ(Control(hpYearCombo)->Caption(), "2015");
    EXPECT_EQ(Control(hpMonthCombo)->Caption(), "February");
    for (TXcHeaderPlace Place : {hpToday, hpYearCombo}) {
        SCOPED_TRACE(int(Place));
        auto* Button = static_cast<TXcSpeedButton*>(Control(Place));
        EXPECT_EQ(Button->ButtonLayout()->Arrow(), Place == hpYearCombo);
        TRect Content{0, 0, Calendar->ClientWidth(), Calendar->ClientHeight()};
        Button->MeasureContent(Content);
        EXPECT_EQ(Button->Width(), Content.Width() + 4);
    }
    auto* MonthList = static_cast<TXcSpeedButton*>(Control(hpMonthCombo));
    EXPECT_TRUE(MonthList->ButtonLayout()->Arrow());
    EXPECT_EQ(MonthList->Width(), 5 * 16);
    // Left group: "<<", "<", then Today, the year list and the month list in that order.
    EXPECT_EQ(Control(hpToday)->Left(), 34);
    EXPECT_EQ(Control(hpYearCombo)->Left(), 34 + Control(hpToday)->Width());
    EXPECT_EQ(Control(hpMonthCombo)->Left(), Control(hpYearCombo)->Left() + Control(hpYearCombo)->Width());
}

// The header's button style, repeat interval, repeat flag and button font carry over to all four
// arrow buttons; the Today button takes the button style.
TEST_F(XcCalendarHeaderTest, ArrowButtonsTakeTheHeadersLookAndRepeat)
{
    Calendar->Header()->SetButtonStyle(ubsFlat);
    Calendar->Header()->SetRepeatingInterval(250);
    Calendar->Header()->SetRepeatedBtnClick(false);
    Calendar->Header()->ButtonFont()->SetColor(clRed);
    ShowAllElements();
    for (TXcHeaderPlace Place : {hpMonthDn, hpMonthUp, hpYearDn, hpYearUp}) {
        SCOPED_TRACE(int(Place));
        auto* Button = static_cast<TXcSpeedButton*>(Control(Place));
        EXPECT_EQ(Button->ButtonStyle(), ubsFlat);
        EXPECT_EQ(Button->RepeatingInterval(), 250);
        EXPECT_FALSE(Button->RepeatedClick());
        EXPECT_EQ(Button->Font()->Color(), clRed);
    }
    EXPECT_EQ(static_cast<TXcSpeedButton*>(Control(hpToday))->ButtonStyle(), ubsFlat);
}

// The buttons count their interval in 16 bits: a header interval outside that range holds
// at its nearer end instead of wrapping to another length.
TEST_F(XcCalendarHeaderTest, ARepeatingIntervalBeyondTheButtonsRangeHoldsAtItsEnd)
{
    // Values above 65535 become 65535 and negative values become 0; values already in range pass
    // through unchanged.
    const struct {
        int32_t Header;
        uint16_t Button;
    } Cases[] = {{70000, 65535}, {-5, 0}, {65535, 65535}, {0, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Header);
        Calendar->Header()->SetRepeatingInterval(C.Header);
        ShowAllElements();
        // Realign makes the header pass its interval on to the buttons again.
        Calendar->Realign();
        EXPECT_EQ(static_cast<TXcSpeedButton*>(Control(hpMonthUp))->RepeatingInterval(), C.Button);
    }
}

// A held "<" whose release never comes (the mode cancelled, the capture taken by another
// window) stops stepping at the next tick, and the next press steps again.
TEST_F(XcCalendarHeaderTest, AHeldArrowWhoseReleaseIsLostStopsStepping)
{
    ShowAllElements();
    Form->Show();
    const HWND Window = Calendar->Handle();
    auto* Back = static_cast<TXcSpeedButton*>(Control(hpMonthDn));
    const LPARAM At = MAKELPARAM(Back->Left() + 2, Back->Top() + 2);
    const struct {
        const char* Name;
        std::function<void()> LoseRelease;
    } Cases[] = {
        {"the mode cancelled", [&] { SendMessageA(Window, WM_CANCELMODE, 0, 0); }},
        {"the capture taken by another window",
         [] {
             // A throwaway popup window takes the mouse capture from the calendar, then releases
             // it and is destroyed.
             const HWND Other =
                 CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
             SetCapture(Other);
             ReleaseCapture();
             DestroyWindow(Other);
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Start(2010, 5, 15);
        SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At);
        ASSERT_EQ(Shown(), "2010-04-15");
        Case.LoseRelease();
        // A repeat timer may not exist after the loss, so it is ticked only if it is there.
        if (TXcTimer* Repeat = Back->RepeatTimer())
            TickTimer(Repeat);
        EXPECT_EQ(Shown(), "2010-04-15");
        // The button must not stay shown as pressed, or the next press could not step.
        EXPECT_NE(Back->State(), gbPressed);
        SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Window, WM_LBUTTONUP, 0, At);
        // A full press and release after the loss steps once more, from April to March.
        EXPECT_EQ(Shown(), "2010-03-15");
    }
}

// Header buttons step like the keys but report only year and month changes, with no "sel" entry; a
// step past year 1, past 9999 or outside the bounds does nothing. Today sets the current date and
// reports all three parts, unless a bound keeps it out.
TEST_F(XcCalendarHeaderTest, ButtonsStepThroughTheBoundedSetters)
{
    const TDateTime Today = std::trunc(Now());
    struct TCase {
        TXcHeaderPlace Place;
        int Y, M, D;
        TDateTime Min, Max;
        const char* Expected;
        TLog Events;
    };
    const TDateTime YearOne = EncodeDate(1, 1, 1);
    const TCase Cases[] = {
        {hpMonthDn, 2010, 1, 15, 0, 0, "2009-12-15", {"year 2009", "month 12"}},
        {hpMonthUp, 2010, 12, 31, 0, 0, "2011-01-31", {"year 2011", "month 1"}},
        {hpMonthUp, 2010, 1, 31, 0, 0, "2010-02-28", {"month 2"}},
        {hpMonthDn, 2010, 5, 15, 0, 0, "2010-04-15", {"month 4"}},
        {hpYearDn, 2012, 2, 29, 0, 0, "2011-02-28", {"year 2011"}},
        {hpYearUp, 2010, 5, 15, 0, 0, "2011-05-15", {"year 2011"}},
        {hpMonthDn, 1, 1, 15, YearOne, 0, "0001-01-15", {}},
        {hpYearDn, 1, 5, 15, YearOne, 0, "0001-05-15", {}},
        {hpMonthUp, 9999, 12, 15, 0, 0, "9999-12-15", {}},
        {hpYearUp, 9999, 5, 15, 0, 0, "9999-05-15", {}},
        {hpMonthUp, 2010, 3, 20, 0, EncodeDate(2010, 4, 10), "2010-03-20", {}},
        {hpMonthDn, 2010, 4, 5, EncodeDate(2010, 3, 10), 0, "2010-04-05", {}},
        {hpYearUp, 2010, 3, 20, 0, EncodeDate(2011, 3, 20), "2011-03-20", {"year 2011"}},
        {hpToday, 2010, 5, 15, 0, 0, "today", {}},
        {hpToday, 2010, 5, 15, 0, EncodeDate(2010, 12, 31), "2010-05-15", {}},
    };
    // The case for the Today button with a bound of 2010-12-31 expects today to fall outside that
    // bound and the date to stay put.
    ShowAllElements();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Place) + " from " + std::to_string(C.Y) + "-" + std::to_string(C.M) + "-" +
                     std::to_string(C.D));
        // Clearing the maximum first keeps the new minimum from being refused against the previous
        // case's maximum.
        Calendar->SetMaxDate(0);
        Calendar->SetMinDate(C.Min);
        Calendar->SetMaxDate(C.Max);
        Start(C.Y, C.M, C.D);
        Press(C.Place);
        // "today" marks the cases whose result depends on the clock, so they are checked against
        // Today instead of a fixed string.
        if (std::string(C.Expected) == "today") {
            EXPECT_EQ(Calendar->Date(), Today);
            EXPECT_EQ(Calendar->Log, (TLog{"year " + std::to_string(Calendar->Year()),
                                           "month " + std::to_string(Calendar->Month()),
                                           "day " + std::to_string(Calendar->Day())}));
            continue;
        }
        EXPECT_EQ(Shown(), C.Expected);
        EXPECT_EQ(Calendar->Log, C.Events);
    }
}

TEST_F(XcCalendarHeaderTest, LabelsFollowTheDateAndStayCentred)
{
    Start(2015, 2, 10);
    Calendar->Header()->SetElements({heMonthName});
    ASSERT_EQ(Control(hpMonthName)->Caption(), "February");
    Calendar->SetMonth(5);
    EXPECT_EQ(Control(hpMonthName)->Caption(), "May");
    // "May" is 7 * 3 + 2 wide, from the header's left edge, centred in 216 pixels after
    // the two-pixel bevel.
    EXPECT_EQ(Control(hpMonthName)->Width(), 2 + 23);
    EXPECT_EQ(Control(hpMonthName)->Left(), 2 + (216 - 25) / 2);
    // Short month names change the month name label, so "Sep" for September; the year label and
    // year list caption still follow SetYear.
    Calendar->Header()->SetUseLongMonthNames(false);
    Calendar->SetYear(2016);
    EXPECT_EQ(Control(hpYearValue)->Caption(), "2016");
    EXPECT_EQ(Control(hpYearCombo)->Caption(), "2016");
    EXPECT_EQ(Control(hpMonthCombo)->Caption(), "May");
    Calendar->SetMonth(9);
    EXPECT_EQ(Control(hpMonthName)->Caption(), "Sep");
}

TEST_F(XcCalendarHeaderTest, ListsPopUpBelowTheirButtonAndChooseThroughTheSteps)
{
    // The year list shows eleven years from five before to five after the current year, cut off at
    // 9999, and a choice adjusts the day as SetYear does (2000-02-29 with choice 8 gives
    // 2003-02-28). The month list holds the twelve long names. A choice outside the maximum is
    // dropped. The 1900 list begins at 1899, since earlier years are valid dates.
    struct TCase {
        TXcHeaderPlace List;
        int Y, M, D;
        TDateTime Max;
        int Choice;
        std::vector<std::string> Items;
        const char* Expected;
        TLog Events;
    };
    const std::vector<std::string> Months{"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const TCase Cases[] = {
        {hpYearCombo,
         2000,
         2,
         29,
         0,
         8,
         {"1995", "1996", "1997", "1998", "1999", "2000", "2001", "2002", "2003", "2004", "2005"},
         "2003-02-28",
         {"year 2003"}},
        {hpYearCombo,
         1900,
         3,
         1,
         0,
         10,
         {"1899", "1900", "1901", "1902", "1903", "1904", "1905", "1906", "1907", "1908", "1909"},
         "1909-03-01",
         {"year 1909"}},
        {hpYearCombo, 9999, 3, 1, 0, 3, {"9994", "9995", "9996", "9997", "9998", "9999"}, "9997-03-01", {"year 9997"}},
        {hpYearCombo,
         2010,
         3,
         1,
         EncodeDate(2012, 12, 31),
         9,
         {"2005", "2006", "2007", "2008", "2009", "2010", "2011", "2012", "2013", "2014", "2015"},
         "2010-03-01",
         {}},
        {hpMonthCombo, 2010, 1, 31, 0, 2, Months, "2010-03-31", {"month 3"}},
        {hpMonthCombo, 2010, 3, 31, 0, 1, Months, "2010-02-28", {"month 2"}},
        {hpMonthCombo, 2010, 1, 31, EncodeDate(2010, 2, 15), 2, Months, "2010-01-31", {}},
    };
    ShowAllElements();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.List) + " choice " + std::to_string(C.Choice));
        Calendar->SetMaxDate(C.Max);
        Start(C.Y, C.M, C.D);
        TControl* Button = Control(C.List);
        std::vector<std::string> Items;
        TPoint At{};
        // The tracker stands in for the popup menu: it records where the menu opens and what it
        // lists, then returns the chosen item.
        SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint Pos) -> TMenuItem* {
            At = Pos;
            for (int I = 0; I < Menu->Items()->Count(); ++I)
                Items.push_back(Menu->Items()->Items(I)->Caption());
            return Menu->Items()->Items(C.Choice);
        });
        Press(C.List);
        EXPECT_EQ(Items, C.Items);
        // The list opens at the screen point of the button's bottom-left corner.
        EXPECT_EQ(At, Calendar->ClientToScreen(TPoint{Button->Left(), Button->Top() + Button->Height()}));
        // After the choice, the button must not stay shown as pressed.
        EXPECT_FALSE(static_cast<TXcSpeedButton*>(Button)->Pressed());
        EXPECT_EQ(Shown(), C.Expected);
        EXPECT_EQ(Calendar->Log, C.Events);
    }
    // The menu last used was the month list; its final item, December, carries the tag 12.
    EXPECT_EQ(Calendar->HeaderMenu()->Items()->Items(11)->Tag(), 12);
}

// The changes of year and month chosen through the header are the caller's code: a handler
// may free the calendar, and its header buttons and list with it, which are then touched no
// more; a step over the year's end reports the month after the year only while it lives.
TEST_F(XcCalendarHeaderTest, ACalendarFreedByAChangeChosenInItsHeaderIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        TXcHeaderPlace Place;
        bool ByYear;
    };
    const TCase Cases[] = {{"a year from the list", hpYearCombo, true},
                           {"a month from the list", hpMonthCombo, false},
                           {"the next month over the year's end", hpMonthUp, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A second calendar placed below the fixture's one, with all header elements visible and a
        // date in December, so the next month crosses the year's end.
        auto* Doomed = New<TTestCalendar>(Form.get());
        Doomed->SetParent(Form.get());
        Doomed->SetBounds(10, 180, 220, 160);
        Doomed->SetCtlXP(false);
        Doomed->Header()->SetElements(
            {heMonthName, heMonthBtns, heYear, heYearBtns, heMonthCombo, heYearCombo, heTodayBtn});
        Doomed->SetDate(EncodeDate(2010, 12, 15));
        Doomed->HandleNeeded();
        Doomed->CalcLayout();
        // The first item is always chosen: 2005 from the year list, or January from the month
        // list, and either one is a change from 2010-12.
        SetPopupMenuTracker([](TPopupMenu* Menu, TPoint) { return Menu->Items()->Items(0); });
        TControl* Button = Doomed->HeaderControl(C.Place);
        {
            TFreedMemoryWatch Watch;
            if (C.ByYear)
                Doomed->OnYearChange = FreeingHandler(Doomed);
            else
                Doomed->OnMonthChange = FreeingHandler(Doomed);
            // A list opens at the press, a step at the release.
            Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            // In the list cases the press may already have freed the calendar, so the release is
            // sent only while it still lives.
            if (Doomed)
                Button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        }
        EXPECT_EQ(Doomed, nullptr);
    }
}

TEST_F(XcCalendarHeaderTest, EmptyElementsHideTheWholeHeader)
{
    // Makes the Today button visible first, so the empty set is seen to hide places that were
    // showing.
    ShowAllElements();
    EXPECT_TRUE(Control(hpToday)->Visible());
    Calendar->Header()->SetElements({});
    for (TXcHeaderPlace Place : AllPlaces)
        EXPECT_FALSE(Control(Place)->Visible()) << int(Place);
    Calendar->CalcLayout();
    // With no header, the grid is centred vertically in the whole height inside the bevel.
    EXPECT_EQ(Calendar->GridOrigin().Y, 2 + (156 - Calendar->Rows() * Calendar->CellHeight()) / 2);
}

}  // namespace
