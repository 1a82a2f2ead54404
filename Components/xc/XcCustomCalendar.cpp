/*
 * A month calendar panel that holds a year, month and day, lays the month out as a grid of day
 * cells (weeks as rows or as columns, with optional caption lines of weekday names), and paints
 * each cell in the style its special-date group, marked weekday, OnDraw handler or the normal
 * style gives, with the selected style over the current day. Mouse presses, arrow and page keys,
 * header buttons and the header's popup lists all change the date through SetDay, StepToMonth or
 * SetDate, which check DateInRange, redraw and fire the change events while watching the life
 * flag, since handlers may free the calendar. CalcLayout fills the grid fields that CellRect,
 * DayAt and CellOfDay read, so drawing paths run it before using them. LayoutHeader, run from
 * AlignControls, measures and places the header's speed buttons and labels. Day hints show in a
 * hint window of the calendar's own and are hidden on leaving, hiding and unselecting.
 */
#include "Components/xc/XcCustomCalendar.h"

#include <algorithm>
#include <cmath>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcFillObject.h"
#include "Components/xc/XcSimpleLabel.h"
#include "Components/xc/XcSpeedButton.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/HintWindow.h"

namespace {

// The font colour that the constructor gives the selected cell style.
constexpr TColor CalendarSelectedColor = static_cast<TColor>(0x800000);
// Every cell text is drawn on one line, with tabs expanded and '&' shown as it is rather than as
// an accelerator prefix.
constexpr uint32_t CalendarTextFlags = DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX;

// Answers the DrawText flags for a TXcAlignment, read by its ordinal, so Alignment must be one of
// the table's nine entries.
uint32_t CalendarAlignmentFlags(TXcAlignment Alignment)
{
    // The rows are top, middle and bottom, each left, centre and right; top and left need no flag
    // because DT_TOP and DT_LEFT are zero, and ordinal 4, for example, gives DT_VCENTER |
    // DT_CENTER.
    static constexpr uint32_t Flags[] = {
        0,           DT_CENTER,           DT_RIGHT,           DT_VCENTER, DT_VCENTER | DT_CENTER,
        DT_VCENTER | DT_RIGHT, DT_BOTTOM, DT_BOTTOM | DT_CENTER, DT_BOTTOM | DT_RIGHT,
    };
    return Flags[Alignment];
}

// The number of days of a month in a year, so a leap February answers 29, and it is the bound that
// every day is trimmed or clamped to.
int CalendarMonthLength(int Year, int Month)
{
    return DaysInAMonth(Year, Month);
}

// Pairs a header place with the caption its speed button is created with.
struct TCalendarHeaderButton {
    TXcHeaderPlace Place;
    const char* Caption;
};
// Seven buttons; UpdateHeaderTexts replaces the "#" captions of the two combo buttons with the
// year and the month name.
constexpr TCalendarHeaderButton CalendarHeaderButtons[] = {
    {hpMonthDn, "<"},   {hpMonthUp, ">"},   {hpYearDn, "<<"},   {hpYearUp, ">>"},
    {hpToday, "Today"}, {hpYearCombo, "#"}, {hpMonthCombo, "#"},
};

// The element that shows each place, by TXcHeaderPlace.
constexpr TXcHeaderElement CalendarPlaceElements[XcHeaderPlaceCount] = {
    heMonthName, heYear, heMonthBtns, heMonthBtns, heYearBtns, heYearBtns, heMonthCombo, heYearCombo, heTodayBtn,
};

// The header row's items in their arranging order: equal sort keys keep it.
constexpr TXcHeaderPlace CalendarRowOrder[XcHeaderPlaceCount] = {
    hpYearDn, hpYearUp, hpMonthDn, hpMonthUp, hpToday, hpYearCombo, hpMonthCombo, hpYearValue, hpMonthName,
};

// The four stepping buttons: HeaderButtonWidth gives them the header's ButtonWidth and repeat
// settings, and with ButtonsToText LayoutHeader puts them in the centre group.
bool IsCalendarArrowPlace(TXcHeaderPlace Place)
{
    return Place == hpMonthDn || Place == hpMonthUp || Place == hpYearDn || Place == hpYearUp;
}

// Turns a place's alignment into the group number that LayoutHeader hands ArrangeRowItems, so
// items of one alignment are arranged together; any alignment other than centre or right counts as
// left.
uint8_t CalendarRowGroup(TXcHeaderElementAlignment Alignment)
{
    switch (Alignment) {
    case taCenter: return 1;
    case taRightJustify: return 2;
    default: return 0;
    }
}

}  // namespace

std::string FormatCellText(const std::string& Text, const std::string& Mask)
{
    // An empty mask becomes "d", which also keeps Result non-empty so Last cannot wrap below zero.
    std::string Result = Mask.empty() ? std::string("d") : Mask;
    size_t I = 0;
    const size_t Last = Result.size() - 1;
    while (I < Last) {
        if (Result[I] == '/' && Result[I + 1] == 'd') {
            I += 2;
            continue;
        }
        if (Result[I] == 'd')
            break;
        ++I;
    }
    if (I > Last)
        return Result + Text;
    return Result.substr(0, I) + Text + Result.substr(I + 1);
}

// Every cell style, the grid pen and the header report changes through SubObjectChanged; the day
// captions start with a raised bevel over a button-face brush, and the panel itself with a lowered
// bevel.
TXcCustomCalendar::TXcCustomCalendar(TComponent* AOwner)
    : TXcCustomPanelFill(AOwner), FGridPen(New<TPen>()), FHeader(New<TXcCalendarHeader>()),
      FSpecialDates(New<TXcSpecialDateGroups>(*this))
{
    // The calendar takes no child controls at design time and its caption does not follow its
    // name.
    ExcludeControlStyle(csAcceptsControls);
    ExcludeControlStyle(csSetCaption);
    // Each cell kind gets its own style object, which the calendar keeps and the setters only
    // assign into.
    for (auto& Style : FCellStyles) {
        Style.reset(New<TXcCalendarCell>());
        Style->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    }
    CellStyle(ckSelected)->Font()->SetColor(CalendarSelectedColor);
    TXcCalendarCell* Captions = CellStyle(ckDayCaption);
    Captions->Bevel()->SetMode(bmStandard);
    Captions->Bevel()->SetStandardStyle(lsRaisedspb);
    Captions->FillObject()->SetStyle(sfBrush);
    Captions->FillObject()->Brush()->SetColor(clBtnFace);
    Bevel()->SetMode(bmStandard);
    Bevel()->SetStandardStyle(lsLoweredspb);
    FGridPen->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FHeader->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FHintWindow = As<THintWindow>(HintWindowClass->NewComponent(this));
    CreateHeaderControls();
}

// Creates one hidden speed button for each CalendarHeaderButtons entry and two hidden labels,
// stored in FHeaderControls by place; LayoutHeader later sizes them and shows those whose element
// is chosen, and every button's click goes to HeaderButtonClick, which tells them apart by Sender.
void TXcCustomCalendar::CreateHeaderControls()
{
    for (const TCalendarHeaderButton& Spec : CalendarHeaderButtons) {
        TXcSpeedButton* Button = New<TXcSpeedButton>(this);
        Button->SetVisible(false);
        Button->SetParent(this);
        Button->SetCaption(Spec.Caption);
        Button->OnClick = [this](TObject* Sender) { HeaderButtonClick(Sender); };
        FHeaderControls[Spec.Place] = Button;
    }
    // HeaderButtonWidth later overwrites these intervals with the header's RepeatingInterval for
    // every shown arrow button.
    HeaderButton(hpMonthDn)->SetRepeatingInterval(500);
    HeaderButton(hpMonthUp)->SetRepeatingInterval(500);
    // One popup menu serves both the year list and the month list and is refilled before each
    // showing.
    FHeaderMenu = New<TPopupMenu>(this);
    for (TXcHeaderPlace Place : {hpMonthName, hpYearValue}) {
        TXcSimpleLabel* Label = New<TXcSimpleLabel>(this);
        Label->SetVisible(false);
        Label->SetTransparent(true);
        // The header layout gives the label its bounds.
        Label->SetAutoSize(false);
        Label->SetParent(this);
        FHeaderControls[Place] = Label;
    }
}

// The cast holds only for the places filled with speed buttons: all but hpMonthName and
// hpYearValue.
TXcSpeedButton* TXcCustomCalendar::HeaderButton(TXcHeaderPlace Which) const
{
    return static_cast<TXcSpeedButton*>(FHeaderControls[Which]);
}

// The cast holds only for hpMonthName and hpYearValue, the two places filled with labels.
TXcSimpleLabel* TXcCustomCalendar::HeaderLabel(TXcHeaderPlace Which) const
{
    return static_cast<TXcSimpleLabel*>(FHeaderControls[Which]);
}

// The hint window goes first, and the OnChange handlers, which call back into this calendar, are
// cleared so that members torn down after this body reach no SubObjectChanged.
TXcCustomCalendar::~TXcCustomCalendar()
{
    HideHint();
    FreeAndNil(FHintWindow);
    FGridPen->OnChange = nullptr;
    FHeader->OnChange = nullptr;
    for (auto& Style : FCellStyles)
        Style->OnChange = nullptr;
}

// After streaming, StartWithActualDate replaces the loaded date with today.
void TXcCustomCalendar::Loaded()
{
    TXcCustomPanelFill::Loaded();
    if (FStartWithActualDate)
        SetTodayQuietly();
}

// Writes the fields directly: no range check, no redraw and no change events.
void TXcCustomCalendar::SetTodayQuietly()
{
    DecodeDate(::Date(), FYear, FMonth, FDay);
}

// Value is not stored: the calendar's own style of that kind takes its settings through Assign, as
// the grid pen, header and special dates below do.
void TXcCustomCalendar::SetCellStyle(TXcCalendarCellKind Kind, TXcCalendarCell* Value)
{
    FCellStyles[Kind]->Assign(Value);
}

void TXcCustomCalendar::SetGridPen(TPen* Value)
{
    FGridPen->Assign(Value);
}

void TXcCustomCalendar::SetHeader(TXcCalendarHeader* Value)
{
    FHeader->Assign(Value);
}

void TXcCustomCalendar::SetSpecialDates(TXcSpecialDateGroups* Value)
{
    FSpecialDates->Assign(Value);
}

TDateTime TXcCustomCalendar::Date() const
{
    return EncodeDate(FYear, FMonth, FDay);
}

bool TXcCustomCalendar::DateInRange(TDateTime Value) const
{
    // A MinDate of 0 is no bound, as MaxDate's is: read as a bound it would shut out every
    // day before 30 December 1899, and a date edit opened on one would write that day back.
    return (FMaxDate == 0 || Value <= FMaxDate) && (FMinDate == 0 || Value >= FMinDate);
}

// Even a date equal to the current one redraws and fires all three events, in the order year,
// month, day.
void TXcCustomCalendar::SetDate(TDateTime Value)
{
    if (!DateInRange(Value))
        return;
    uint16_t Y = 0;
    uint16_t M = 0;
    uint16_t D = 0;
    DecodeDate(Value, Y, M, D);
    // A value no year 1..9999 holds decodes to zeros, which no month name or cell could show.
    if (Y == 0)
        return;
    FYear = Y;
    FMonth = M;
    FDay = D;
    // Erasing first clears the day area, since the old month's cells can lie where the new month
    // has none.
    DrawDays(true);
    // Each handler may free the calendar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnYearChange, this, int(FYear));
    if (Alive())
        Fire(OnMonthChange, this, int(FMonth));
    if (Alive())
        Fire(OnDayChange, this, int(FDay));
}

// The equality test runs before clamping, so 13 in month 12 is compared as 13 and then clamped
// back to 12, still redrawing and firing OnMonthChange.
void TXcCustomCalendar::SetMonth(uint16_t Value)
{
    if (Value == FMonth)
        return;
    FMonth = std::clamp<uint16_t>(Value, 1, 12);
    // The day is trimmed to the new month: day 31 moved to a 30-day month becomes 30.
    FDay = std::min<uint16_t>(FDay, CalendarMonthLength(FYear, FMonth));
    DrawDays(true);
    Fire(OnMonthChange, this, int(FMonth));
}

void TXcCustomCalendar::SetYear(uint16_t Value)
{
    if (Value == FYear)
        return;
    // The day is trimmed for the new year first, so 29 February moved to a non-leap year becomes
    // 28, and that date must then be in range.
    const uint16_t D = std::min<uint16_t>(FDay, CalendarMonthLength(Value, FMonth));
    if (!DateInRange(EncodeDate(Value, FMonth, D)))
        return;
    FYear = Value;
    FDay = D;
    DrawDays(true);
    Fire(OnYearChange, this, int(FYear));
}

// Clamps to the month (0 gives 1, 40 gives 31 in a 31-day month) and redraws only two cells rather
// than the whole grid.
void TXcCustomCalendar::SetDay(uint16_t Value)
{
    if (Value == FDay)
        return;
    const uint16_t D = std::clamp<uint16_t>(Value, 1, CalendarMonthLength(FYear, FMonth));
    if (!DateInRange(EncodeDate(FYear, FMonth, D)))
        return;
    const int Old = FDay;
    // FDay changes before UnselectCell, because DrawDayCell puts the selected look only on FDay,
    // so the old cell is redrawn plainly.
    FDay = D;
    UnselectCell(Old);
    int Column = 0;
    int Row = 0;
    CellOfDay(FDay, Column, Row);
    DrawDayCell(FDay, Column, Row);
    Fire(OnDayChange, this, int(FDay));
}

// A new minimum above a non-zero maximum is refused; the current date is not moved into the new
// range, only repainted.
void TXcCustomCalendar::SetMinDate(TDateTime Value)
{
    if (Value == FMinDate || (FMaxDate != 0 && Value > FMaxDate))
        return;
    FMinDate = Value;
    Invalidate();
}

// A maximum of 0 (no bound) is always taken; any other must not lie below a non-zero minimum.
void TXcCustomCalendar::SetMaxDate(TDateTime Value)
{
    if (Value == FMaxDate || (Value != 0 && FMinDate != 0 && Value < FMinDate))
        return;
    FMaxDate = Value;
    Invalidate();
}

// A null sender takes the base class's change path rather than the header's realignment, as in the
// setters below.
void TXcCustomCalendar::SetDayCaptions(TXcDayCaptions Value)
{
    if (Value == FDayCaptions)
        return;
    FDayCaptions = Value;
    SubObjectChanged(nullptr);
}

void TXcCustomCalendar::SetDayDirection(TXcDayDirections Value)
{
    if (Value == FDayDirection)
        return;
    FDayDirection = Value;
    SubObjectChanged(nullptr);
}

void TXcCustomCalendar::SetStartWithActualDate(bool Value)
{
    if (Value == FStartWithActualDate)
        return;
    FStartWithActualDate = Value;
    if (Value)
        SetTodayQuietly();
    SubObjectChanged(nullptr);
}

void TXcCustomCalendar::SetUseLongDayNames(bool Value)
{
    if (Value == FUseLongDayNames)
        return;
    FUseLongDayNames = Value;
    SubObjectChanged(nullptr);
}

void TXcCustomCalendar::SetShowGrid(bool Value)
{
    if (Value == FShowGrid)
        return;
    FShowGrid = Value;
    SubObjectChanged(nullptr);
}

void TXcCustomCalendar::SetFixedDimens(bool Value)
{
    if (Value == FFixedDimens)
        return;
    FFixedDimens = Value;
    SubObjectChanged(nullptr);
}

// Values outside 1..7 fall back to 1; CalcLayout and Paint count the week's columns from this day.
void TXcCustomCalendar::SetStartDay(uint8_t Value)
{
    FStartDay = Value >= 1 && Value <= 7 ? Value : 1;
    SubObjectChanged(nullptr);
}

// Values above 7 fall back to 0; DrawDayCell compares the setting with DayOfWeek for each cell.
void TXcCustomCalendar::SetMarkedDay(uint8_t Value)
{
    FMarkedDay = Value <= 7 ? Value : 0;
    SubObjectChanged(nullptr);
}

void TXcCustomCalendar::SetMarkedDay2(uint8_t Value)
{
    FMarkedDay2 = Value <= 7 ? Value : 0;
    SubObjectChanged(nullptr);
}

// Fills the grid fields from the client area less the bevel and the header; CellRect, DayAt,
// CellOfDay, DrawGrid and DrawDays all read them. Example: the month's first day has DayOfWeek 4
// and StartDay is 2, so C is 2 and FFirstCellDay is -1 (the two blank cells hold days -1 and 0,
// which are never drawn); with 31 days FWeeks is (2+31-1)/7+1 = 5, enough for 33 cells.
void TXcCustomCalendar::CalcLayout()
{
    TRect A = ClientRect();
    const int Inset = GetFaceBevel()->InsetLeftTop();
    InflateRect(A, -Inset, -Inset);
    if (!FHeader->Elements().Empty())
        A.Top += FHeader->HeaderArea().Bottom;
    // C++'s % can answer a negative number, so 7 is added before the second %: DayOfWeek 1 with
    // StartDay 2 gives -1 % 7 = -1, then 6 % 7 = 6.
    const int C = ((DayOfWeek(EncodeDate(FYear, FMonth, 1)) - FStartDay) % 7 + 7) % 7;
    FFirstCellDay = 1 - C;
    const int N = CalendarMonthLength(FYear, FMonth);
    FWeeks = FFixedDimens ? 6 : (C + N - 1) / 7 + 1;
    const int Weeks = FWeeks;
    const int Leading = FDayCaptions == dpFirst || FDayCaptions == dpBoth ? 1 : 0;
    const int Trailing = FDayCaptions == dpSecond || FDayCaptions == dpBoth ? 1 : 0;
    FFirstWeekIndex = Leading ? 2 : 1;
    const bool Rowwise = FDayDirection == ddLeftRight;
    // Weeks run as rows with seven columns left to right, or as columns with seven rows otherwise;
    // caption lines add to the week count.
    FColumns = Rowwise ? 7 : Weeks + Leading + Trailing;
    FRows = Rowwise ? Weeks + Leading + Trailing : 7;
    FGridWidth = FShowGrid ? FGridPen->Width() : 0;
    const int W = A.Right - A.Left;
    const int H = A.Bottom - A.Top;
    // Integer division leaves spare pixels, which the grid splits on both sides: 200 pixels over 7
    // columns gives cells 28 wide and FGridLeft 2 pixels in from A.Left.
    FCellWidth = W / FColumns;
    FCellHeight = H / FRows;
    FGridLeft = A.Left + (W - FColumns * FCellWidth) / 2;
    FGridTop = A.Top + (H - FRows * FCellHeight) / 2;
    const int LeadColumns = Rowwise ? 0 : Leading;
    const int TrailColumns = Rowwise ? 0 : Trailing;
    const int LeadRows = Rowwise ? Leading : 0;
    const int TrailRows = Rowwise ? Trailing : 0;
    // The day cells without the caption lines: what DrawGrid erases.
    FDayArea = TRect{FGridLeft + LeadColumns * FCellWidth, FGridTop + LeadRows * FCellHeight,
                     FGridLeft + (FColumns - TrailColumns) * FCellWidth, FGridTop + (FRows - TrailRows) * FCellHeight};
}

// Shrinks the cell by half the grid pen's width on each side so cell drawing leaves the lines
// alone; an odd width moves the left and top in by one more pixel, so width 3 gives +2 at left and
// top and -1 at right and bottom.
TRect TXcCustomCalendar::CellRect(int Column, int Row) const
{
    const int G = FGridWidth / 2;
    TRect R{FGridLeft + Column * FCellWidth + G, FGridTop + Row * FCellHeight + G,
            FGridLeft + (Column + 1) * FCellWidth - G, FGridTop + (Row + 1) * FCellHeight - G};
    if (FGridWidth % 2 != 0) {
        ++R.Left;
        ++R.Top;
    }
    return R;
}

// Maps a client point to the day under it, or 0. Caption lines and blank cells fall out through
// the day range test: a point in a leading caption line has Week -1 and so a day below 1. Column
// and Row are written only when a day is found. Example: FGridLeft 2 and FCellWidth 28 put X 60 in
// column 2.
int TXcCustomCalendar::DayAt(int X, int Y, int* Column, int* Row) const
{
    if (FCellWidth == 0 || FCellHeight == 0 || X <= 0 || Y <= 0)
        return 0;
    // A point left of or above the grid is no cell, though integer division would
    // round it into the first one.
    if (X < FGridLeft || Y < FGridTop)
        return 0;
    const int Col = (X - FGridLeft) / FCellWidth;
    const int Rw = (Y - FGridTop) / FCellHeight;
    const bool Rowwise = FDayDirection == ddLeftRight;
    const int InWeek = Rowwise ? Col : Rw;
    const int Week = (Rowwise ? Rw : Col) - (FFirstWeekIndex - 1);
    if (InWeek < 0 || InWeek > 6)
        return 0;
    const int D = FFirstCellDay + InWeek + 7 * Week;
    if (D < 1 || D > CalendarMonthLength(FYear, FMonth))
        return 0;
    if (Column)
        *Column = Col;
    if (Row)
        *Row = Rw;
    return D;
}

// The inverse of DayAt for a day of the current month; FFirstCellDay is never above 1, so D -
// FFirstCellDay is not negative. With FFirstCellDay -1, day 10 is 11 cells in: position 4 of week
// 1.
void TXcCustomCalendar::CellOfDay(int D, int& Column, int& Row) const
{
    const int InWeek = (D - FFirstCellDay) % 7;
    const int Week = (D - FFirstCellDay) / 7 + FFirstWeekIndex - 1;
    Column = FDayDirection == ddLeftRight ? InWeek : Week;
    Row = FDayDirection == ddLeftRight ? Week : InWeek;
}

// Selects the clicked day with the same two-cell redraw as SetDay, then calls DaySelected and
// fires OnDateSel, even when the clicked day was already selected; OnDayChange is not fired here.
void TXcCustomCalendar::SelectAt(int X, int Y)
{
    if (FReadOnly)
        return;
    int Column = 0;
    int Row = 0;
    const int D = DayAt(X, Y, &Column, &Row);
    if (D == 0 || !DateInRange(EncodeDate(FYear, FMonth, D)))
        return;
    const int Old = FDay;
    FDay = static_cast<uint16_t>(D);
    UnselectCell(Old);
    DrawDayCell(D, Column, Row);
    DaySelected();
    Fire(OnDateSel, this, Date());
}

// Answers the first group and entry whose date, cut to whole days, equals Date, so earlier groups
// win; an empty Modes takes groups of any visible mode, and {-1, -1} means none. Date is expected
// to be a whole day, as EncodeDate gives.
std::pair<int, int> TXcCustomCalendar::FindSpecialDate(TDateTime Date, TSet<TXcVisibleMode> Modes) const
{
    for (int G = 0; G < FSpecialDates->Count(); ++G) {
        const TXcSpecialDates* Group = FSpecialDates->Items(G);
        const TXcDateList* Dates = Group->Dates();
        if (Dates->Count() == 0 || (!Modes.Empty() && !Modes.Contains(Group->VisibleMode())))
            continue;
        for (int E = 0; E < Dates->Count(); ++E)
            if (std::trunc(Dates->Entry(E)->Date) == Date)
                return {G, E};
    }
    return {-1, -1};
}

// Joins the descriptions of every entry on that day from groups shown in hints. For a single group
// without a caption and one entry "Fair", the text is just "Fair"; with AddTimeToHintText the
// entry's time in the long time format follows in parentheses with no space. A group caption is
// written once, before its first matching entry.
std::string TXcCustomCalendar::SpecialDatesHint(int Year, int Month, int Day) const
{
    const TDateTime On = EncodeDate(Year, Month, Day);
    std::string Text;
    for (int G = 0; G < FSpecialDates->Count(); ++G) {
        const TXcSpecialDates* Group = FSpecialDates->Items(G);
        if (Group->VisibleMode() != vmDefault && Group->VisibleMode() != vmHintOnly)
            continue;
        const TXcDateList* Dates = Group->Dates();
        bool First = true;
        for (int E = 0; E < Dates->Count(); ++E) {
            const TXcDateEntry* Entry = Dates->Entry(E);
            if (std::trunc(Entry->Date) != On)
                continue;
            if (First) {
                First = false;
                if (!Group->Caption().empty())
                    Text = (Text.empty() ? std::string() : Text + "\n\r") + Group->Caption() + ":";
                if (!Text.empty())
                    Text += "\r\n";
            }
            if (!Text.empty()) {
                if (!Entry->Description.empty())
                    Text += "\r\n" + Entry->Description;
            } else {
                Text = Entry->Description;
            }
            if (Group->AddTimeToHintText())
                Text += "(" + FormatDateTime(FormatSettings().LongTimeFormat, Entry->Date) + ")";
        }
    }
    return Text;
}

void TXcCustomCalendar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // The second press of a double click arrives as WM_LBUTTONDBLCLK (the window class
    // always takes double clicks): it selects and reports as every press does, after the
    // double click itself is reported.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus is taken before the press is handled, so the keys that follow reach KeyDown.
        if (Showing() && !Focused() && CanFocus())
            SetFocus();
        // The press's event and the choice of a date may free the calendar.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TXcCustomPanelFill::Dispatch(Message);
        // The coordinates come from Message itself, which the base dispatch leaves in place.
        const int X = TWMMouse{Message}.XPos();
        const int Y = TWMMouse{Message}.YPos();
        if (Alive())
            SelectAt(X, Y);
        if (Alive())
            Fire(OnMouseClick, this, mbLeft, TShiftState{}, X, Y);
        return;
    }
    // Asks the dialog manager to leave arrow keys to the calendar, so KeyDown moves the day
    // instead of the focus.
    case WM_GETDLGCODE:
        TXcCustomPanelFill::Dispatch(Message);
        Message.Result |= DLGC_WANTARROWS;
        return;
    // The hint is a window of its own: it would stay on the screen after the calendar
    // went, as no mouse move or leave comes to a calendar no longer shown.
    case CM_SHOWINGCHANGED:
        TXcCustomPanelFill::Dispatch(Message);
        if (!Showing()) {
            HideHint();
            FLastHintDate.reset();
        }
        return;
    }
    TXcCustomPanelFill::Dispatch(Message);
}

// Moves to a month, trimming the day to it; years outside 1..9999, which EncodeDate cannot hold,
// and dates out of range are refused. Only the parts that changed fire events, and OnDayChange is
// never fired, even when the day was trimmed.
void TXcCustomCalendar::StepToMonth(int Y, int M)
{
    if (Y < 1 || Y > 9999)
        return;
    const uint16_t D = std::min<uint16_t>(FDay, CalendarMonthLength(Y, M));
    if (!DateInRange(EncodeDate(Y, M, D)))
        return;
    const bool YearChanged = Y != FYear;
    const bool MonthChanged = M != FMonth;
    FYear = static_cast<uint16_t>(Y);
    FMonth = static_cast<uint16_t>(M);
    FDay = D;
    DrawDays(true);
    // Either handler may free the calendar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (YearChanged)
        Fire(OnYearChange, this, int(FYear));
    if (MonthChanged && Alive())
        Fire(OnMonthChange, this, int(FMonth));
}

// Counts months from year 0 so the carry comes out of the division: year 5, month 12 and Delta 1
// give 72 months, that is year 6, month 1; year 1, month 1 and Delta -1 give year 0, which
// StepToMonth refuses.
void TXcCustomCalendar::StepMonth(int Delta)
{
    const int Months = FYear * 12 + (FMonth - 1) + Delta;
    StepToMonth(Months / 12, Months % 12 + 1);
}

// Page keys step a month (with Shift a year) and arrow keys a day or a week, as the grid runs;
// other keys only get the base handling.
void TXcCustomCalendar::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The key's event may free the calendar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomPanelFill::KeyDown(Key, Shift);
    if (!Alive())
        return;
    // Taken after the base handling, so OnDateSel reports only what this key changed.
    const TDateTime Before = Date();
    const bool Rowwise = FDayDirection == ddLeftRight;
    const int Length = CalendarMonthLength(FYear, FMonth);
    // A step past the month's end does nothing, while a step before day 1 stops at day 1: day 3
    // with a week back gives day 1.
    const auto StepDay = [&](int Delta) {
        const int D = FDay + Delta;
        if (D > Length)
            return;
        SetDay(static_cast<uint16_t>(std::max(D, 1)));
    };
    switch (Key) {
    case VK_PRIOR:
        if (Shift.Contains(ssShift))
            StepToMonth(FYear - 1, FMonth);
        else
            StepMonth(-1);
        break;
    case VK_NEXT:
        if (Shift.Contains(ssShift))
            StepToMonth(FYear + 1, FMonth);
        else
            StepMonth(1);
        break;
    case VK_LEFT:
        StepDay(Rowwise ? -1 : -7);
        break;
    case VK_UP:
        StepDay(Rowwise ? -7 : -1);
        break;
    case VK_RIGHT:
        StepDay(Rowwise ? 1 : 7);
        break;
    case VK_DOWN:
        StepDay(Rowwise ? 7 : 1);
        break;
    default:
        return;
    }
    // The step's change events may have freed the calendar.
    if (Alive() && Date() != Before)
        Fire(OnDateSel, this, Date());
}

// Shows a hint for the day under the mouse, once per day: FLastHintDate holds the day last
// handled, so moving inside one cell shows nothing new. The hint sits 20 pixels right of and below
// the cursor.
void TXcCustomCalendar::MouseMove(TShiftState Shift, int X, int Y)
{
    TXcCustomPanelFill::MouseMove(Shift, X, Y);
    const int D = DayAt(X, Y);
    if (D == 0) {
        HideHint();
        FLastHintDate.reset();
        return;
    }
    const TDateTime On = EncodeDate(FYear, FMonth, D);
    // An empty special-date text returns after FLastHintDate is set, so that day shows no hint
    // until the mouse leaves it.
    if (FLastHintDate == On)
        return;
    HideHint();
    FLastHintDate = On;
    TPoint P = Mouse->CursorPos();
    P.X += 20;
    P.Y += 20;
    // A special-date hint comes before the plain day hint; its text is measured in a 1000 by 1000
    // box, moved to the hint's corner and widened by 4.
    if (FindSpecialDate(On, {vmDefault, vmHintOnly}).first >= 0 && FShowSpecialDayHint) {
        const std::string Text = SpecialDatesHint(FYear, FMonth, D);
        if (Text.empty())
            return;
        TRect R{0, 0, 1000, 1000};
        MeasureCaptionText(Text, nullptr, R, FHintWindow->Font(), true, false, 0, 0);
        OffsetRect(R, P.X, P.Y);
        R.Right += 4;
        ShowHintText(R, Text);
        return;
    }
    if (!FShowDayHint)
        return;
    // The short day name (DayOfWeek counts from 1, the names from 0), then the day and month
    // numbers, each followed by a dot; the box is the text's width plus 5 and 15 high.
    const std::string Text = FormatSettings().ShortDayNames[DayOfWeek(On) - 1] + ", " + std::to_string(D) + "." +
                             std::to_string(FMonth) + ".";
    FHintWindow->Canvas()->SetFont(FHintWindow->Font());
    const int Width = FHintWindow->Canvas()->TextWidth(Text);
    ShowHintText(TRect{P.X, P.Y, P.X + Width + 5, P.Y + 15}, Text);
}

void TXcCustomCalendar::ShowHintText(const TRect& R, const std::string& Text)
{
    FHintText = Text;
    FHintWindow->ActivateHint(R, Text);
}

// Hides the window rather than freeing it; with no hint window or no handle yet, only the text is
// cleared.
void TXcCustomCalendar::HideHint()
{
    FHintText.clear();
    if (FHintWindow && FHintWindow->HandleAllocated())
        ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

// Clearing FLastHintDate lets the same day show its hint again when the mouse comes back.
void TXcCustomCalendar::DoMouseExit()
{
    HideHint();
    FLastHintDate.reset();
    TXcCustomPanelFill::DoMouseExit();
}

// Changes during loading are ignored; a header change lays the header controls out again before
// the repaint, since sizes and places may have moved.
void TXcCustomCalendar::SubObjectChanged(TObject* Sender)
{
    if (HasState(this, csLoading))
        return;
    if (Sender == FHeader.get()) {
        Realign();
        Repaint();
        return;
    }
    TXcCustomPanelFill::SubObjectChanged(Sender);
}

// Every drawing path checks this: nothing is drawn while loading or before there is a window.
bool TXcCustomCalendar::CanDraw() const
{
    return !HasState(this, csLoading) && HandleAllocated();
}

// FPainting stops a nested Paint, and FAligning stops painting while LayoutHeader moves the header
// controls. The base fill comes first, then the header box, the caption cells and the days; the
// days are not erased, as the base fill already covered them.
void TXcCustomCalendar::Paint()
{
    if (!CanDraw() || FPainting || FAligning)
        return;
    const TFlagGuard Painting(FPainting);
    TXcCustomPanelFill::Paint();
    if (!FHeader->Elements().Empty()) {
        TRect Inner;
        FHeader->Style()->Bevel()->PaintBevel(Canvas(), FHeader->HeaderArea(), Inner, true);
        FHeader->Style()->FillObject()->FillRect(Canvas(), Inner, Color());
    }
    CalcLayout();
    const auto& Names = FUseLongDayNames ? FormatSettings().LongDayNames : FormatSettings().ShortDayNames;
    const bool Rowwise = FDayDirection == ddLeftRight;
    const bool Leading = FDayCaptions == dpFirst || FDayCaptions == dpBoth;
    const bool Trailing = FDayCaptions == dpSecond || FDayCaptions == dpBoth;
    for (int I = 0; I < 7; ++I) {
        // StartDay 1 puts Names[0] in the first line; each next line takes the next name, wrapping
        // after the seventh.
        const std::string& Text = Names[(I + FStartDay - 1) % 7];
        if (Leading)
            DrawCaptionCell(CellStyle(ckDayCaption), Rowwise ? CellRect(I, 0) : CellRect(0, I), Text);
        if (Trailing)
            DrawCaptionCell(CellStyle(ckDayCaption),
                            Rowwise ? CellRect(I, FRows - 1) : CellRect(FColumns - 1, I), Text);
    }
    DrawDays(false);
}

// Draws every day of the month after the grid; D walks all FWeeks × 7 cells from FFirstCellDay,
// and only days 1..N are drawn. While painting no realign is asked for.
void TXcCustomCalendar::DrawDays(bool Erase)
{
    // A new month or year name changes the header's widths: it is laid out again.
    if (UpdateHeaderTexts() && !FPainting)
        Realign();
    if (!CanDraw())
        return;
    CalcLayout();
    DrawGrid(Erase);
    const int N = CalendarMonthLength(FYear, FMonth);
    const bool Rowwise = FDayDirection == ddLeftRight;
    int D = FFirstCellDay;
    for (int Week = 0; Week < FWeeks; ++Week) {
        const int Line = Week + FFirstWeekIndex - 1;
        for (int I = 0; I < 7; ++I, ++D)
            if (D >= 1 && D <= N)
                DrawDayCell(D, Rowwise ? I : Line, Rowwise ? Line : I);
    }
}

// A background shown through IXcBackground comes first; otherwise a solid fill in Color, and a
// transparent calendar with no background image switches to its parent's colour first.
void TXcCustomCalendar::EraseRect(const TRect& R)
{
    if (DrawBackgroundPart(Canvas(), R, 0, TPoint{0, 0}))
        return;
    Canvas()->Brush()->SetStyle(bsSolid);
    if (Transparent() && !HasBackgroundImage())
        SetParentColor(true);
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(R);
}

// Draws FColumns + 1 vertical and FRows + 1 horizontal lines over the whole grid, caption lines
// included, while Erase clears only the day area.
void TXcCustomCalendar::DrawGrid(bool Erase)
{
    if (Erase)
        EraseRect(FDayArea);
    if (!FShowGrid)
        return;
    Canvas()->Pen()->Assign(FGridPen.get());
    for (int K = 0; K <= FColumns; ++K) {
        Canvas()->MoveTo(FGridLeft + K * FCellWidth, FGridTop);
        Canvas()->LineTo(FGridLeft + K * FCellWidth, FGridTop + FRows * FCellHeight);
    }
    for (int K = 0; K <= FRows; ++K) {
        Canvas()->MoveTo(FGridLeft, FGridTop + K * FCellHeight);
        Canvas()->LineTo(FGridLeft + FColumns * FCellWidth, FGridTop + K * FCellHeight);
    }
}

// Picks the cell's look in this order: a special-date group for painting (its OnDraw, else its
// style), the first marked weekday, the second, the calendar's OnDraw, then the normal style.
void TXcCustomCalendar::DrawDayCell(int D, int Column, int Row)
{
    if (!CanDraw())
        return;
    const TRect R = CellRect(Column, Row);
    const TDateTime On = EncodeDate(FYear, FMonth, D);
    const int Group = FindSpecialDate(On, {vmDefault, vmPaintOnly}).first;
    if (Group >= 0) {
        TXcSpecialDates* Dates = FSpecialDates->Items(Group);
        if (Dates->OnDraw)
            Dates->OnDraw(this, Canvas(), R, D);
        else
            PaintCell(Dates->Style(), R, D);
    } else if (DayOfWeek(On) == FMarkedDay) {
        PaintCell(CellStyle(ckMarked), R, D);
    } else if (DayOfWeek(On) == FMarkedDay2) {
        PaintCell(CellStyle(ckMarked2), R, D);
    } else if (OnDraw) {
        OnDraw(this, Canvas(), R, D);
    } else {
        PaintCell(CellStyle(ckNormal), R, D);
    }
    // The selected day records its column and row for UnselectCell, has its cell cleared again,
    // and gets the selected style in place of the look drawn above.
    if (D != FDay)
        return;
    FSelectedColumn = Column;
    FSelectedRow = Row;
    if (!DrawBackgroundPart(Canvas(), R, 0, TPoint{0, 0})) {
        Canvas()->Brush()->SetStyle(bsSolid);
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(R);
    }
    PaintCell(CellStyle(ckSelected), R, D);
}

// With OnGetCellSettings, the handler edits a temporary copy of the style, so the shared style
// stays the same for the next cell; Mask and Alignment go through locals and are written back to
// the copy.
void TXcCustomCalendar::PaintCell(TXcCalendarCell* Style, const TRect& R, int Number)
{
    std::unique_ptr<TXcCalendarCell, TObjectDeleter> Adjusted;
    if (OnGetCellSettings) {
        Adjusted.reset(New<TXcCalendarCell>());
        Adjusted->Assign(Style);
        std::string Mask = Adjusted->Mask();
        TXcAlignment Alignment = Adjusted->Alignment();
        OnGetCellSettings(this, Number, Mask, Alignment, Adjusted->Font(), Adjusted->Font3D(), Adjusted->Bevel(),
                          Adjusted->FillObject());
        Adjusted->SetMask(Mask);
        Adjusted->SetAlignment(Alignment);
        Style = Adjusted.get();
    }
    Style->FillObject()->FillRect(Canvas(), R, Color());
    TRect Inner;
    Style->Bevel()->PaintBevel(Canvas(), R, Inner, true);
    Canvas()->SetFont(Style->Font());
    // Day text is placed in the whole cell, whereas caption text below goes in the bevel's inner
    // rectangle.
    DrawCellText(R, Style->Alignment(), Style->Font3D(), FormatCellText(std::to_string(Number), Style->Mask()));
}

void TXcCustomCalendar::DrawCaptionCell(TXcCalendarCell* Style, const TRect& R, const std::string& Text)
{
    Style->FillObject()->FillRect(Canvas(), R, Color());
    TRect Inner;
    Style->Bevel()->PaintBevel(Canvas(), R, Inner, true);
    Canvas()->SetFont(Style->Font());
    DrawCellText(Inner, Style->Alignment(), Style->Font3D(), FormatCellText(Text, Style->Mask()));
}

void TXcCustomCalendar::DrawCellText(const TRect& R, TXcAlignment Alignment, TXc3DCaption* Font3D,
                                     const std::string& Text)
{
    // A clear brush keeps the text from painting over the fill and bevel already drawn.
    Canvas()->Brush()->SetStyle(bsClear);
    Draw3DText(Canvas(), Text, Font3D, R, CalendarAlignmentFlags(Alignment) | CalendarTextFlags,
               Enabled() ? gtEnabled : 0, nullptr);
}

// Redraws the cell last drawn as selected, at the column and row DrawDayCell recorded; the caller
// has already changed FDay, so Old is drawn without the selected style.
void TXcCustomCalendar::UnselectCell(int Old)
{
    HideHint();
    if (!CanDraw())
        return;
    EraseRect(CellRect(FSelectedColumn, FSelectedRow));
    DrawDayCell(Old, FSelectedColumn, FSelectedRow);
}

// Month runs 1..12 and indexes the zero-based name arrays; the header chooses long or short names.
std::string TXcCustomCalendar::MonthText(int Month) const
{
    const auto& Names = FHeader->UseLongMonthNames() ? FormatSettings().LongMonthNames : FormatSettings().ShortMonthNames;
    return Names[Month - 1];
}

// Answers whether the year or month text changed, as compared with the labels; the combo buttons
// take the same texts. A true answer makes DrawDays realign the header.
bool TXcCustomCalendar::UpdateHeaderTexts()
{
    const std::string Year = std::to_string(FYear);
    const std::string Month = MonthText(FMonth);
    if (HeaderLabel(hpYearValue)->Caption() == Year && HeaderLabel(hpMonthName)->Caption() == Month)
        return false;
    HeaderLabel(hpYearValue)->SetCaption(Year);
    HeaderLabel(hpMonthName)->SetCaption(Month);
    HeaderButton(hpYearCombo)->SetCaption(Year);
    HeaderButton(hpMonthCombo)->SetCaption(Month);
    return true;
}

void TXcCustomCalendar::CreateWnd()
{
    TXcCustomPanelFill::CreateWnd();
    // The header is measured on the window's canvas, so it is laid out once there is one.
    Realign();
}

// Replaces the panel's child alignment: only the header layout runs, and FAligning keeps Paint out
// meanwhile.
void TXcCustomCalendar::AlignControls(TControl*, TRect&)
{
    const TFlagGuard Aligning(FAligning);
    LayoutHeader();
}

// Lays the header out: measures the shown labels, sets the header area, then gives every place a
// group, sort key and width and lets ArrangeRowItems place the row. Measuring needs the window's
// canvas, hence the handle test.
void TXcCustomCalendar::LayoutHeader()
{
    const TXcHeaderElements Elements = FHeader->Elements();
    if (Elements.Empty()) {
        for (TControl* Control : FHeaderControls)
            Control->SetVisible(false);
        return;
    }
    if (!HandleAllocated())
        return;
    UpdateHeaderTexts();
    TRect A = ClientRect();
    const int Inset = Bevel()->InsetLeftTop();
    InflateRect(A, -Inset, -Inset);
    TXcCalendarCell* Style = FHeader->Style();
    const int StyleInset = Style->Bevel()->InsetLeftTop();
    // Labels not shown are not measured and take no room; their rectangles stay empty.
    TRect Measured[XcHeaderPlaceCount] = {};
    bool AnyMeasured = false;
    for (TXcHeaderPlace Place : {hpYearValue, hpMonthName}) {
        if (!Elements.Contains(CalendarPlaceElements[Place]))
            continue;
        TXcSimpleLabel* Label = HeaderLabel(Place);
        Label->SetAlignment(Style->Alignment());
        Label->SetFont(Style->Font());
        Label->SetFont3D(Style->Font3D());
        Measured[Place] = A;
        MeasureCaptionText(Label->Caption(), Style->Font3D(), Measured[Place], Style->Font(), false, false, 0,
                           CalendarAlignmentFlags(Style->Alignment()));
        AnyMeasured = true;
    }
    // The month name's measurement counts when it is shown, else the year's; with neither shown,
    // AnyMeasured is false and MinHeight is used.
    const int LastBottom = Elements.Contains(heMonthName) ? Measured[hpMonthName].Bottom : Measured[hpYearValue].Bottom;
    // Example: a style inset of 2, MinHeight 20 and no labels give T 24, H 24 and a header 28
    // high.
    const int T = 2 * StyleInset + (AnyMeasured ? LastBottom : FHeader->MinHeight());
    const int H = std::max(T, FHeader->MinHeight());
    const TRect Area{A.Left, A.Top, A.Right, A.Top + H + 4};
    FHeader->SetHeaderArea(Area);
    TRect Inner = Area;
    InflateRect(Inner, -StyleInset, -StyleInset);

    TXcRowItem Items[XcHeaderPlaceCount];
    for (int I = 0; I < XcHeaderPlaceCount; ++I) {
        const TXcHeaderPlace Place = CalendarRowOrder[I];
        const bool Shown = Elements.Contains(CalendarPlaceElements[Place]);
        TXcRowItem& Item = Items[I];
        // With ButtonsToText the arrow buttons join the centre group, whatever their own
        // alignment; equal sort keys keep CalendarRowOrder.
        Item.Group = FHeader->ButtonsToText() && IsCalendarArrowPlace(Place)
                         ? 1
                         : CalendarRowGroup(FHeader->Place(Place)->Alignment());
        Item.SortKey = FHeader->Place(Place)->Order();
        // Hidden items get width 0, so they take no room in the row.
        if (Place == hpYearValue || Place == hpMonthName) {
            Item.Bounds = TRect{0, Measured[Place].Top, Shown ? Measured[Place].Right : 0,
                                Measured[Place].Top + Inner.Bottom};
            continue;
        }
        Item.Bounds = TRect{0, Inner.Top, Shown ? HeaderButtonWidth(Place) : 0, Inner.Bottom - 1};
    }
    ArrangeRowItems(Inner, Items);
    // Items follows CalendarRowOrder, so the arranged bounds go back to the control of the same
    // place.
    for (int I = 0; I < XcHeaderPlaceCount; ++I) {
        const TXcHeaderPlace Place = CalendarRowOrder[I];
        const TRect& B = Items[I].Bounds;
        FHeaderControls[Place]->SetBounds(B.Left, B.Top, B.Width(), B.Height());
        FHeaderControls[Place]->SetVisible(Elements.Contains(CalendarPlaceElements[Place]));
    }
}

// Styles a shown header button from the header and answers its width in the row.
int TXcCustomCalendar::HeaderButtonWidth(TXcHeaderPlace Place)
{
    // Runs on every layout, so header setting changes reach the buttons at each realign.
    TXcSpeedButton* Button = HeaderButton(Place);
    Button->SetButtonStyle(FHeader->ButtonStyle());
    Button->SetCtlXP(GetCtlXP());
    Button->SetFontFX(FHeader->ButtonFontFX());
    Button->SetFont(FHeader->ButtonFont());
    if (IsCalendarArrowPlace(Place)) {
        Button->SetRepeatedClick(FHeader->RepeatedBtnClick());
        // The button counts in 16 bits: a longer or negative interval holds at the nearer end
        // rather than wrap to another length.
        Button->SetRepeatingInterval(static_cast<uint16_t>(std::clamp(FHeader->RepeatingInterval(), 0, 65535)));
        return FHeader->ButtonWidth();
    }
    if (Place == hpMonthCombo) {
        Button->ButtonLayout()->SetArrow(true);
        // The month combo's width is fixed at five button widths rather than measured, so it stays
        // the same from one month name to the next.
        return 5 * FHeader->ButtonWidth();
    }
    if (Place == hpYearCombo)
        Button->ButtonLayout()->SetArrow(true);
    // The Today and year-combo buttons are measured in a client-sized box and get 4 pixels more.
    TRect Content{0, 0, ClientWidth(), ClientHeight()};
    Button->MeasureContent(Content);
    return Content.Width() + 4;
}

// Today goes through SetDate, so it fires all three events, and a today outside the range changes
// nothing.
void TXcCustomCalendar::HeaderButtonClick(TObject* Sender)
{
    if (Sender == HeaderButton(hpMonthDn))
        StepMonth(-1);
    else if (Sender == HeaderButton(hpMonthUp))
        StepMonth(1);
    else if (Sender == HeaderButton(hpYearDn))
        StepToMonth(FYear - 1, FMonth);
    else if (Sender == HeaderButton(hpYearUp))
        StepToMonth(FYear + 1, FMonth);
    else if (Sender == HeaderButton(hpToday))
        SetDate(::Date());
    else if (Sender == HeaderButton(hpYearCombo))
        ShowYearList();
    else if (Sender == HeaderButton(hpMonthCombo))
        ShowMonthList();
}

// Each item keeps its year and month; its click goes through StepToMonth, so the range and year
// checks apply.
TMenuItem* TXcCustomCalendar::AddHeaderMenuItem(const std::string& Caption, int Year, int Month)
{
    TMenuItem* Item = New<TMenuItem>(FHeaderMenu);
    Item->SetCaption(Caption);
    Item->OnClick = [this, Year, Month](TObject*) { StepToMonth(Year, Month); };
    FHeaderMenu->Items()->Add(Item);
    return Item;
}

// Lists 2 × Delta + 1 years around FYear; near the low end the list shifts up instead of
// shrinking, so FYear 1905 with Delta 10 lists 1899 to 1919.
void TXcCustomCalendar::ShowYearList()
{
    FHeaderMenu->Items()->Clear();
    const int Delta = FHeader->YearListDelta();
    const int First = std::max(FYear - Delta, 1899);
    // A year past 9999 cannot be chosen (a date cannot hold it), and a wide delta would
    // ask the menu for more items than it can number.
    const int Last = std::min(First + 2 * Delta, 9999);
    for (int Y = First; Y <= Last; ++Y)
        AddHeaderMenuItem(std::to_string(Y), Y, FMonth);
    PopupBelow(HeaderButton(hpYearCombo));
}

void TXcCustomCalendar::ShowMonthList()
{
    FHeaderMenu->Items()->Clear();
    for (int M = 1; M <= 12; ++M)
        AddHeaderMenuItem(MonthText(M), FYear, M)->SetTag(M);
    PopupBelow(HeaderButton(hpMonthCombo));
}

// Shows the header menu at the button's bottom-left corner, in screen coordinates, then lets the
// button up again.
void TXcCustomCalendar::PopupBelow(TXcSpeedButton* Button)
{
    const TPoint P = ClientToScreen(TPoint{Button->Left(), Button->Top() + Button->Height()});
    // The chosen item's change handlers may free the calendar, and the button with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FHeaderMenu->Popup(P.X, P.Y);
    if (Alive())
        Button->SetPressed(false);
}
