// TXcCustomCalendar: a month calendar drawn on the fill panel. Weeks run as rows or as
// columns of day cells, with optional weekday caption lines; each cell is painted with a
// cell style (normal, marked weekdays, a special-date group, the selected day over it).
// Hovering a day shows its special dates or the plain date as a hint. A header row above
// the grid holds the month and year labels and the buttons that step or pick them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Components/xc/XcCal.h"
#include "Components/xc/XcCustomPanelFill.h"
#include "platform/core/Clock.h"

class TFont;
class TPen;
class THintWindow;
class TMenuItem;
class TPopupMenu;
class TXcSimpleLabel;
class TXcSpeedButton;
class TXc3DCaption;
class TXcBevel;
class TXcFillObject;

enum TXcDayCaptions : uint8_t { dpFirst, dpSecond, dpNone, dpBoth };
enum TXcDayDirections : uint8_t { ddLeftRight, ddTopBottom };

using TXcOnDateSelEvent = std::function<void(TObject* Sender, TDateTime Date)>;
// Day, month and year changes carry the new value.
using TXcOnDateFieldChange = std::function<void(TObject* Sender, int Value)>;
using TXcOnGetCellSettings = std::function<void(TObject* Sender, int Day, std::string& Mask, TXcAlignment& Alignment,
                                                TFont* Font, TXc3DCaption* Font3D, TXcBevel* Bevel,
                                                TXcFillObject* FillObject)>;

// Text put in place of the mask's day position: an empty mask counts as "d"; the first
// "d" not directly after a "/" is replaced, else the mask's last character, except that
// a mask ending in its only "/d" gets Text appended.
std::string FormatCellText(const std::string& Text, const std::string& Mask);

// Cells of the style kinds, in the order of their index.
enum TXcCalendarCellKind : uint8_t { ckNormal, ckSelected, ckMarked, ckDayCaption, ckMarked2 };

class TXcCustomCalendar : public TXcCustomPanelFill {
    TARN_CLASS(TXcCustomCalendar, TXcCustomPanelFill)
public:
    explicit TXcCustomCalendar(TComponent* AOwner);
    ~TXcCustomCalendar() override;

    void Loaded() override;

    TXcCalendarCell* CellStyle(TXcCalendarCellKind Kind) const { return FCellStyles[Kind].get(); }
    void SetCellStyle(TXcCalendarCellKind Kind, TXcCalendarCell* Value);
    TPen* GridPen() const { return FGridPen.get(); }
    void SetGridPen(TPen* Value);
    TXcCalendarHeader* Header() const { return FHeader.get(); }
    void SetHeader(TXcCalendarHeader* Value);
    TXcSpecialDateGroups* SpecialDates() const { return FSpecialDates.get(); }
    void SetSpecialDates(TXcSpecialDateGroups* Value);

    TDateTime Date() const;
    // Out of MinDate..MaxDate nothing happens; else all three change events fire.
    void SetDate(TDateTime Value);
    uint16_t Day() const { return FDay; }
    void SetDay(uint16_t Value);
    uint16_t Month() const { return FMonth; }
    void SetMonth(uint16_t Value);
    uint16_t Year() const { return FYear; }
    void SetYear(uint16_t Value);
    // 0 is no bound. A bound that would cross the other one is refused.
    TDateTime MinDate() const { return FMinDate; }
    void SetMinDate(TDateTime Value);
    TDateTime MaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime Value);
    bool DateInRange(TDateTime Value) const;

    TXcDayCaptions DayCaptions() const { return FDayCaptions; }
    void SetDayCaptions(TXcDayCaptions Value);
    TXcDayDirections DayDirection() const { return FDayDirection; }
    void SetDayDirection(TXcDayDirections Value);
    bool StartWithActualDate() const { return FStartWithActualDate; }
    void SetStartWithActualDate(bool Value);
    bool ShowDayHint() const { return FShowDayHint; }
    void SetShowDayHint(bool Value) { FShowDayHint = Value; }
    bool UseLongDayNames() const { return FUseLongDayNames; }
    void SetUseLongDayNames(bool Value);
    bool ShowSpecialDayHint() const { return FShowSpecialDayHint; }
    void SetShowSpecialDayHint(bool Value) { FShowSpecialDayHint = Value; }
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    // Six week lines whatever the month touches.
    bool FixedDimens() const { return FFixedDimens; }
    void SetFixedDimens(bool Value);
    // Blocks selection by mouse, not by keys.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // 1 = Sunday .. 7 = Saturday; other values become 1.
    uint8_t StartDay() const { return FStartDay; }
    void SetStartDay(uint8_t Value);
    // 0 = none; values above 7 become 0.
    uint8_t MarkedDay() const { return FMarkedDay; }
    void SetMarkedDay(uint8_t Value);
    uint8_t MarkedDay2() const { return FMarkedDay2; }
    void SetMarkedDay2(uint8_t Value);

    // The layout of the grid for the current month and size.
    void CalcLayout();
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    // Week lines shown: six, or those the month touches.
    int Weeks() const { return FWeeks; }
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }
    TPoint GridOrigin() const { return {FGridLeft, FGridTop}; }
    int FirstCellDay() const { return FFirstCellDay; }
    int FirstWeekIndex() const { return FFirstWeekIndex; }
    const TRect& DayArea() const { return FDayArea; }
    // Column and row over the whole grid, captions included.
    TRect CellRect(int Column, int Row) const;
    // The day of the month under (X, Y), 0 for none; Column and Row get its cell.
    int DayAt(int X, int Y, int* Column = nullptr, int* Row = nullptr) const;
    void SelectAt(int X, int Y);
    // (group, entry) of the first special date on Date among groups shown in Modes (an
    // empty set admits every group); (-1, -1) when none.
    std::pair<int, int> FindSpecialDate(TDateTime Date, TSet<TXcVisibleMode> Modes) const;
    std::string SpecialDatesHint(int Year, int Month, int Day) const;
    THintWindow* HintWindow() const { return FHintWindow; }
    // The hint text shown last, empty when the hint window is hidden.
    const std::string& HintText() const { return FHintText; }
    // The control of a header element: a label for the month name and the year, else a
    // speed button. Shown and placed by the header layout.
    TControl* HeaderControl(TXcHeaderPlace Which) const { return FHeaderControls[Which]; }
    // The menu the year and month list buttons fill and pop up.
    TPopupMenu* HeaderMenu() const { return FHeaderMenu; }

    TXcOnDateSelEvent OnDateSel;
    TXcOnDateFieldChange OnDayChange;
    TXcOnDateFieldChange OnMonthChange;
    TXcOnDateFieldChange OnYearChange;
    TXcDrawCellEvent OnDraw;
    TXcOnGetCellSettings OnGetCellSettings;
    TMouseEvent OnMouseClick;
    // Stored for forms; the calendar never fires it.
    TNotifyEvent OnKeyPressed;

protected:
    void Dispatch(TMessage& Message) override;
    void CreateWnd() override;
    // Lays the header out instead of aligning children.
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Paint() override;
    void SubObjectChanged(TObject* Sender) override;
    bool ShowDesignFrame() override { return false; }
    void DoMouseExit() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    // Called after a click selected a day.
    virtual void DaySelected() {}

private:
    bool CanDraw() const;
    void DrawDays(bool Erase);
    void DrawGrid(bool Erase);
    void EraseRect(const TRect& R);
    void DrawDayCell(int D, int Column, int Row);
    void PaintCell(TXcCalendarCell* Style, const TRect& R, int Number);
    void DrawCaptionCell(TXcCalendarCell* Style, const TRect& R, const std::string& Text);
    void DrawCellText(const TRect& R, TXcAlignment Alignment, TXc3DCaption* Font3D, const std::string& Text);
    void UnselectCell(int Old);
    void CellOfDay(int D, int& Column, int& Row) const;
    // A step of whole months to (Y, M), the day lowered to fit; applied at once when the
    // year lies in 1..9999 and the date in range, else nothing happens. Not the year and
    // month setters one after the other: the year's range test would see a date on the
    // way, and a refused year with an applied month lands eleven months off.
    void StepToMonth(int Y, int M);
    void ShowHintText(const TRect& R, const std::string& Text);
    void CreateHeaderControls();
    void LayoutHeader();
    int HeaderButtonWidth(TXcHeaderPlace Place);
    // Long or short, as the header says.
    std::string MonthText(int Month) const;
    // Puts the year and month into the labels and list buttons; true when they changed.
    bool UpdateHeaderTexts();
    // "<" and ">" and the keys: one month back or forward, through StepToMonth.
    void StepMonth(int Delta);
    void HeaderButtonClick(TObject* Sender);
    // The lists choose through StepToMonth, so they keep to the years and the bounds.
    void ShowYearList();
    void ShowMonthList();
    TMenuItem* AddHeaderMenuItem(const std::string& Caption, int Year, int Month);
    void PopupBelow(TXcSpeedButton* Button);
    TXcSpeedButton* HeaderButton(TXcHeaderPlace Which) const;
    TXcSimpleLabel* HeaderLabel(TXcHeaderPlace Which) const;
    void HideHint();
    void SetTodayQuietly();

    uint16_t FDay = 30;
    uint16_t FMonth = 12;
    uint16_t FYear = 1899;
    TDateTime FMinDate = 0;
    TDateTime FMaxDate = 0;
    std::unique_ptr<TXcCalendarCell, TObjectDeleter> FCellStyles[5];
    std::unique_ptr<TPen, TObjectDeleter> FGridPen;
    std::unique_ptr<TXcCalendarHeader, TObjectDeleter> FHeader;
    std::unique_ptr<TXcSpecialDateGroups, TObjectDeleter> FSpecialDates;
    bool FStartWithActualDate = false;
    bool FShowDayHint = false;
    bool FUseLongDayNames = false;
    bool FShowSpecialDayHint = true;
    bool FShowGrid = true;
    bool FFixedDimens = true;
    bool FReadOnly = false;
    TXcDayCaptions FDayCaptions = dpFirst;
    TXcDayDirections FDayDirection = ddLeftRight;
    uint8_t FStartDay = 1;
    uint8_t FMarkedDay = 0;
    uint8_t FMarkedDay2 = 0;
    int FGridWidth = 0;
    int FCellWidth = 0;
    int FCellHeight = 0;
    int FGridLeft = 0;
    int FGridTop = 0;
    int FColumns = 0;
    int FRows = 0;
    int FWeeks = 6;
    int FFirstCellDay = 1;
    int FFirstWeekIndex = 2;
    TRect FDayArea{};
    int FSelectedColumn = 0;
    int FSelectedRow = 0;
    // The date hinted last: a day of another month, or one the mouse comes back to after
    // leaving the days, is hinted anew.
    std::optional<TDateTime> FLastHintDate;
    bool FPainting = false;
    bool FAligning = false;
    THintWindow* FHintWindow = nullptr;
    // Owned as components of the calendar.
    TControl* FHeaderControls[XcHeaderPlaceCount] = {};
    TPopupMenu* FHeaderMenu = nullptr;
    std::string FHintText;
};
