// The settings objects of the month calendar: the look of a kind of cell, the header with
// its nine placeable elements, and the special-date groups, each with its dates, its own
// cell look, a hint caption and an alarm description that nothing evaluates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/xc/XcBase.h"
#include "Components/xc/XcButtonBase.h"
#include "Components/xc/XcDrawing.h"
#include "Components/xc/core/XcDateL.h"
#include "Components/xc/core/XcObject.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"
#include "platform/ui/UiTypes.h"

class TCanvas;
class TFont;
class TStream;
class TXc3DCaption;
class TXcBevel;
class TXcFillObject;
class TXcFxCaption;

enum TXcAlarmMode : uint8_t { amBefore, amOn, amAfter };

// Stored, copied and announced; no part of the program raises an alarm.
class TXcAlarmObject : public TXcObject {
    TARN_CLASS(TXcAlarmObject, TXcObject)
public:
    // Copies all eight values without announcing.
    void Assign(TPersistent* Source) override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool RegardHours() const { return FRegardHours; }
    void SetRegardHours(bool Value);
    bool RegardMinutes() const { return FRegardMinutes; }
    void SetRegardMinutes(bool Value);
    TXcAlarmMode Alarm() const { return FAlarm; }
    void SetAlarm(TXcAlarmMode Value);
    int32_t OffsetDays() const { return FOffsetDays; }
    void SetOffsetDays(int32_t Value);
    int32_t OffsetMonths() const { return FOffsetMonths; }
    void SetOffsetMonths(int32_t Value);
    int32_t OffsetHours() const { return FOffsetHours; }
    void SetOffsetHours(int32_t Value);
    int32_t OffsetMinutes() const { return FOffsetMinutes; }
    void SetOffsetMinutes(int32_t Value);

private:
    bool FEnabled = false;
    bool FRegardHours = true;
    bool FRegardMinutes = false;
    TXcAlarmMode FAlarm = amOn;
    int32_t FOffsetDays = 0;
    int32_t FOffsetMonths = 0;
    int32_t FOffsetHours = 0;
    int32_t FOffsetMinutes = 0;
};

// The look of one kind of calendar cell; a change of any of its objects is its change.
class TXcCalendarCell : public TXcObject {
    TARN_CLASS(TXcCalendarCell, TXcObject)
public:
    TXcCalendarCell();
    ~TXcCalendarCell() override;

    // Font, 3D caption, bevel and fill by their own Assign (each announcing), then mask
    // and alignment quietly.
    void Assign(TPersistent* Source) override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TXc3DCaption* Font3D() const { return FFont3D.get(); }
    void SetFont3D(TXc3DCaption* Value);
    TXcBevel* Bevel() const { return FBevel.get(); }
    void SetBevel(TXcBevel* Value);
    TXcFillObject* FillObject() const { return FFillObject.get(); }
    void SetFillObject(TXcFillObject* Value);
    // The pattern of the cell's text.
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);
    TXcAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TXcAlignment Value);

private:
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    std::unique_ptr<TXc3DCaption, TObjectDeleter> FFont3D;
    std::unique_ptr<TXcBevel, TObjectDeleter> FBevel;
    std::unique_ptr<TXcFillObject, TObjectDeleter> FFillObject;
    std::string FMask;
    TXcAlignment FAlignment = agCenter;
};

// The group of the header row an element joins.
using TXcHeaderElementAlignment = TAlignment;

// The place of one header element: its group, and its order there (smaller further left).
class TXcHeaderObject : public TXcObject {
    TARN_CLASS(TXcHeaderObject, TXcObject)
public:
    // Through the setters, so a difference is announced.
    void Assign(TPersistent* Source) override;

    TXcHeaderElementAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TXcHeaderElementAlignment Value);
    int32_t Order() const { return FOrder; }
    void SetOrder(int32_t Value);

private:
    TXcHeaderElementAlignment FAlignment = taLeftJustify;
    int32_t FOrder = 0;
};

enum TXcHeaderElement : uint8_t {
    heMonthName,
    heMonthBtns,
    heYear,
    heYearBtns,
    heMonthCombo,
    heYearCombo,
    heTodayBtn,
};
using TXcHeaderElements = TSet<TXcHeaderElement>;

// The nine placeable elements of the header, in the order of their index.
enum TXcHeaderPlace : uint8_t {
    hpMonthName,
    hpYearValue,
    hpMonthUp,
    hpMonthDn,
    hpYearUp,
    hpYearDn,
    hpMonthCombo,
    hpYearCombo,
    hpToday,
};
constexpr int XcHeaderPlaceCount = 9;

class TXcCalendarHeader : public TXcObject {
    TARN_CLASS(TXcCalendarHeader, TXcObject)
public:
    TXcCalendarHeader();
    ~TXcCalendarHeader() override;

    // Elements, the three switches and the button style quietly, the style and both
    // button fonts by their own Assign; widths, heights, intervals and places stay.
    void Assign(TPersistent* Source) override;

    TXcCalendarCell* Style() const { return FStyle.get(); }
    void SetStyle(TXcCalendarCell* Value);
    TXcHeaderElements Elements() const { return FElements; }
    void SetElements(TXcHeaderElements Value);
    bool UseLongMonthNames() const { return FUseLongMonthNames; }
    void SetUseLongMonthNames(bool Value);
    bool ButtonsToText() const { return FButtonsToText; }
    void SetButtonsToText(bool Value);
    bool RepeatedBtnClick() const { return FRepeatedBtnClick; }
    void SetRepeatedBtnClick(bool Value);
    // Milliseconds between repeated clicks; not announced.
    int32_t RepeatingInterval() const { return FRepeatingInterval; }
    void SetRepeatingInterval(int32_t Value) { FRepeatingInterval = Value; }
    // Announced only while the month buttons are shown.
    TXcUserButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TXcUserButtonStyle Value);
    TFont* ButtonFont() const { return FButtonFont.get(); }
    void SetButtonFont(TFont* Value);
    TXcFxCaption* ButtonFontFX() const { return FButtonFontFX.get(); }
    void SetButtonFontFX(TXcFxCaption* Value);
    int32_t ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int32_t Value);
    // Values below 8 are ignored.
    int32_t MinHeight() const { return FMinHeight; }
    void SetMinHeight(int32_t Value);
    // Years listed on each side of the shown one; not announced.
    uint16_t YearListDelta() const { return FYearListDelta; }
    void SetYearListDelta(uint16_t Value) { FYearListDelta = Value; }
    TXcHeaderObject* Place(TXcHeaderPlace Which) const { return FPlaces[Which].get(); }
    // Copies Value into the owned object.
    void SetPlace(TXcHeaderPlace Which, TXcHeaderObject* Value);

    // Where the calendar laid the header out, in its client coordinates.
    const TRect& HeaderArea() const { return FHeaderArea; }
    void SetHeaderArea(const TRect& Value) { FHeaderArea = Value; }

private:
    template <class T>
    void StoreHeaderValue(T& Field, T Value);

    std::unique_ptr<TXcCalendarCell, TObjectDeleter> FStyle;
    TXcHeaderElements FElements{heMonthName};
    bool FUseLongMonthNames = true;
    bool FButtonsToText = false;
    bool FRepeatedBtnClick = true;
    int32_t FRepeatingInterval = 100;
    TXcUserButtonStyle FButtonStyle = ubsWin40;
    std::unique_ptr<TFont, TObjectDeleter> FButtonFont;
    std::unique_ptr<TXcFxCaption, TObjectDeleter> FButtonFontFX;
    int32_t FButtonWidth = 16;
    int32_t FMinHeight = 16;
    uint16_t FYearListDelta = 5;
    std::unique_ptr<TXcHeaderObject, TObjectDeleter> FPlaces[XcHeaderPlaceCount];
    TRect FHeaderArea{};
};

enum TXcVisibleMode : uint8_t { vmDefault, vmHintOnly, vmHidden, vmPaintOnly };

using TXcDrawCellEvent = std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& aRect, int Day)>;

class TXcSpecialDateGroups;

// One group of special dates. A change of its look, alarm or visibility tells its
// collection (TXcSpecialDateGroups::Update); caption and hint switch change quietly.
class TXcSpecialDates : public TXcCollectionItem {
    TARN_CLASS(TXcSpecialDates, TXcCollectionItem)
public:
    explicit TXcSpecialDates(TXcCollection* Collection);
    ~TXcSpecialDates() override;

    // From another group its style only.
    void Assign(TPersistent* Source) override;

    TXcCalendarCell* Style() const { return FStyle.get(); }
    void SetStyle(TXcCalendarCell* Value);
    TXcDateList* Dates() const { return FDates.get(); }
    // Copies Value's entries into the group's own list; nil empties it. The caller keeps
    // its list: taken over, it would be freed with the group under the caller's hands.
    void SetDates(const TXcDateList* Value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool AddTimeToHintText() const { return FAddTimeToHintText; }
    void SetAddTimeToHintText(bool Value) { FAddTimeToHintText = Value; }
    // Where the group shows: painting and hints, hints only, nowhere, painting only.
    TXcVisibleMode VisibleMode() const { return FVisibleMode; }
    void SetVisibleMode(TXcVisibleMode Value);
    TXcAlarmObject* Alarm() const { return FAlarm.get(); }

    // The stored form of the dates ("FDates"), always written: a list of each entry's
    // date as a float and its description as a text. Reading appends the entries, each
    // description cut to 40 characters; a malformed list raises EReadError.
    void WriteDates(TStream* Stream) const;
    void ReadDates(TStream* Stream);

    // When set, the calendar lets it paint this group's days instead of drawing Style.
    TXcDrawCellEvent OnDraw;

private:
    void Changed();

    std::unique_ptr<TXcCalendarCell, TObjectDeleter> FStyle;
    std::unique_ptr<TXcDateList, TObjectDeleter> FDates;
    std::unique_ptr<TXcAlarmObject, TObjectDeleter> FAlarm;
    std::string FCaption;
    bool FAddTimeToHintText = false;
    TXcVisibleMode FVisibleMode = vmDefault;
};

// The groups of a calendar, which owns the collection. Taken by reference: the groups
// always have their calendar, and are no component to be made from an owner.
class TXcSpecialDateGroups : public TXcCollection {
    TARN_CLASS(TXcSpecialDateGroups, TXcCollection)
public:
    explicit TXcSpecialDateGroups(TPersistent& Calendar) : TXcCollection(&Calendar) {}

    TXcSpecialDates* Items(int Index) const { return static_cast<TXcSpecialDates*>(TXcCollection::Items(Index)); }
    TXcSpecialDates* Add() { return TXcCollection::Add<TXcSpecialDates>(); }
    // A change inside a group repaints nothing by itself: it shows at the calendar's
    // next paint.
    virtual void Update(TXcSpecialDates*) {}
};
