// The calendar's settings objects: defaults, which changes are announced and to whom,
// what Assign copies, and the stored form of a group's dates.
#include "Components/xc/XcCal.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcFillObject.h"
#include "XcTestBytes.h"
#include "platform/Graphics.h"

namespace {

// Objects made with New<T> are released through TObjectDeleter rather than plain delete, and every
// test here owns its settings objects this way.
template <class T>
using TCalOwned = std::unique_ptr<T, TObjectDeleter>;

// Counts the announcements of a settings object.
template <class T>
struct TCalCounted {
    TCalOwned<T> Object{New<T>()};
    int Count = 0;
    TCalCounted()
    {
        // The handler checks that the sender is the object itself, so a change made inside an
        // owned sub-object such as the font, bevel or fill must be reported with the outer object
        // as sender. The lambda captures this, so a copy of the struct would still count into the
        // original's Count.
        Object->OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, Object.get());
            ++Count;
        };
    }
};

TEST(XcAlarmObject, SettersAnnounceChangesAndAssignCopiesQuietly)
{
    TCalCounted<TXcAlarmObject> Alarm;
    EXPECT_FALSE(Alarm.Object->Enabled());
    EXPECT_TRUE(Alarm.Object->RegardHours());
    EXPECT_FALSE(Alarm.Object->RegardMinutes());
    EXPECT_EQ(Alarm.Object->Alarm(), amOn);
    // Both values equal the defaults, so neither setter announces anything: a setter fires
    // OnChange only when the value actually changes.
    Alarm.Object->SetEnabled(false);
    Alarm.Object->SetOffsetDays(0);
    EXPECT_EQ(Alarm.Count, 0);
    // Eight setters, each moving its field away from the default, give exactly eight
    // announcements.
    Alarm.Object->SetEnabled(true);
    Alarm.Object->SetRegardHours(false);
    Alarm.Object->SetRegardMinutes(true);
    Alarm.Object->SetAlarm(amAfter);
    Alarm.Object->SetOffsetDays(1);
    Alarm.Object->SetOffsetMonths(2);
    Alarm.Object->SetOffsetHours(3);
    Alarm.Object->SetOffsetMinutes(4);
    EXPECT_EQ(Alarm.Count, 8);

    TCalCounted<TXcAlarmObject> Copy;
    // Assign copies all eight fields, yet the copy's counter stays at zero, so Assign writes the
    // fields without firing OnChange.
    Copy.Object->Assign(Alarm.Object.get());
    EXPECT_EQ(Copy.Count, 0);
    EXPECT_TRUE(Copy.Object->Enabled());
    EXPECT_FALSE(Copy.Object->RegardHours());
    EXPECT_TRUE(Copy.Object->RegardMinutes());
    EXPECT_EQ(Copy.Object->Alarm(), amAfter);
    EXPECT_EQ(Copy.Object->OffsetDays(), 1);
    EXPECT_EQ(Copy.Object->OffsetMonths(), 2);
    EXPECT_EQ(Copy.Object->OffsetHours(), 3);
    EXPECT_EQ(Copy.Object->OffsetMinutes(), 4);

    TCalOwned<TXcHeaderObject> Other(New<TXcHeaderObject>());
    // Assign accepts only another alarm object; a header object is refused with EConvertError.
    EXPECT_THROW(Copy.Object->Assign(Other.get()), EConvertError);
}

TEST(XcCalendarCell, EveryOwnedObjectsChangeIsTheCellsChange)
{
    TCalCounted<TXcCalendarCell> Cell;
    EXPECT_EQ(Cell.Object->Alignment(), agCenter);
    EXPECT_EQ(Cell.Object->Mask(), "");
    EXPECT_EQ(Cell.Object->FillObject()->Style(), sfNone);
    // Four changes inside owned objects count as four cell changes. The first "d" mask is the
    // fifth, the repeated "d" is equal and silent, and the alignment is the sixth.
    Cell.Object->Font()->SetSize(14);
    Cell.Object->Font3D()->SetStyle(tdRaised);
    Cell.Object->Bevel()->SetWidthInner(3);
    Cell.Object->FillObject()->SetStyle(sfBrush);
    Cell.Object->SetMask("d");
    Cell.Object->SetMask("d");
    Cell.Object->SetAlignment(agTopLeft);
    EXPECT_EQ(Cell.Count, 6);

    TCalOwned<TFont> Font(New<TFont>());
    Font->SetSize(20);
    // SetFont copies the given font's settings into the cell's own font instead of adopting the
    // pointer, and this copy is announced once, taking the count from 6 to 7.
    Cell.Object->SetFont(Font.get());
    EXPECT_EQ(Cell.Object->Font()->Size(), 20);
    EXPECT_NE(Cell.Object->Font(), Font.get());
    EXPECT_EQ(Cell.Count, 7);
}

TEST(XcCalendarCell, AssignAnnouncesTheObjectsAndCopiesMaskAndAlignmentQuietly)
{
    TCalCounted<TXcCalendarCell> Source;
    Source.Object->Font()->SetSize(14);
    Source.Object->Font3D()->SetStyle(tdRaised);
    Source.Object->Bevel()->SetWidthInner(3);
    Source.Object->FillObject()->SetStyle(sfBrush);
    Source.Object->SetMask("dd");
    Source.Object->SetAlignment(agBottomRight);

    TCalCounted<TXcCalendarCell> Copy;
    Copy.Object->Assign(Source.Object.get());
    EXPECT_EQ(Copy.Object->Font()->Size(), 14);
    EXPECT_EQ(Copy.Object->Font3D()->Style(), tdRaised);
    EXPECT_EQ(Copy.Object->Bevel()->WidthInner(), 3);
    EXPECT_EQ(Copy.Object->FillObject()->Style(), sfBrush);
    EXPECT_EQ(Copy.Object->Mask(), "dd");
    EXPECT_EQ(Copy.Object->Alignment(), agBottomRight);
    // Font, 3D caption, bevel and fill announce once each; mask and alignment do not.
    EXPECT_EQ(Copy.Count, 4);
    // On the second Assign the mask and alignment differ yet stay silent, while the four owned
    // objects announce again although their values already match, so the count goes from 4 to 8.
    Source.Object->SetMask("d");
    Source.Object->SetAlignment(agTopLeft);
    Copy.Object->Assign(Source.Object.get());
    EXPECT_EQ(Copy.Object->Mask(), "d");
    EXPECT_EQ(Copy.Object->Alignment(), agTopLeft);
    EXPECT_EQ(Copy.Count, 8);
}

TEST(XcCalendarHeader, TheNineElementsStartInTheirPlaces)
{
    TCalOwned<TXcCalendarHeader> Header(New<TXcCalendarHeader>());
    const struct {
        TXcHeaderPlace Place;
        TXcHeaderElementAlignment Alignment;
        int Order;
    } Cases[] = {
        {hpToday, taLeftJustify, 0},     {hpMonthCombo, taLeftJustify, 0}, {hpYearCombo, taLeftJustify, 0},
        {hpMonthName, taCenter, 0},      {hpYearValue, taCenter, 0},       {hpYearUp, taRightJustify, 20},
        {hpYearDn, taLeftJustify, -20},  {hpMonthUp, taRightJustify, 15},  {hpMonthDn, taLeftJustify, -15},
    };
    // SCOPED_TRACE tags each failure with the place's number. Up buttons start with positive
    // orders and down buttons with the matching negative ones (20 for years, 15 for months); every
    // other place starts at 0.
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Place));
        EXPECT_EQ(Header->Place(C.Place)->Alignment(), C.Alignment);
        EXPECT_EQ(Header->Place(C.Place)->Order(), C.Order);
    }
    EXPECT_EQ(Header->Elements(), TXcHeaderElements{heMonthName});
    EXPECT_TRUE(Header->UseLongMonthNames());
    EXPECT_FALSE(Header->ButtonsToText());
    EXPECT_TRUE(Header->RepeatedBtnClick());
    EXPECT_EQ(Header->RepeatingInterval(), 100);
    EXPECT_EQ(Header->ButtonStyle(), ubsWin40);
    EXPECT_EQ(Header->ButtonWidth(), 16);
    EXPECT_EQ(Header->MinHeight(), 16);
    EXPECT_EQ(Header->YearListDelta(), 5);
}

TEST(XcCalendarHeader, WhichChangesAreAnnounced)
{
    TCalCounted<TXcCalendarHeader> Header;
    // A minimum height of 7 is refused outright: the value stays 16 and nothing is announced,
    // whereas 8 is taken and announced.
    Header.Object->SetMinHeight(7);
    EXPECT_EQ(Header.Object->MinHeight(), 16);
    EXPECT_EQ(Header.Count, 0);
    Header.Object->SetMinHeight(8);
    EXPECT_EQ(Header.Object->MinHeight(), 8);
    EXPECT_EQ(Header.Count, 1);

    // With only the month name shown, the button style changes silently; once the elements include
    // the month buttons, a style change is announced.
    Header.Object->SetButtonStyle(ubsFlat);
    EXPECT_EQ(Header.Object->ButtonStyle(), ubsFlat);
    EXPECT_EQ(Header.Count, 1);
    Header.Object->SetElements({heMonthName, heMonthBtns});
    EXPECT_EQ(Header.Count, 2);
    Header.Object->SetButtonStyle(ubsOffice);
    EXPECT_EQ(Header.Count, 3);

    // The repeating interval and the year list delta change without any announcement.
    Header.Object->SetRepeatingInterval(250);
    Header.Object->SetYearListDelta(9);
    EXPECT_EQ(Header.Count, 3);

    // Eight more changes, including ones made through a place, the style and the two button fonts,
    // take the count from 3 to 11.
    Header.Object->SetUseLongMonthNames(false);
    Header.Object->SetButtonsToText(true);
    Header.Object->SetRepeatedBtnClick(false);
    Header.Object->SetButtonWidth(20);
    Header.Object->Place(hpToday)->SetOrder(3);
    Header.Object->Style()->SetMask("x");
    Header.Object->ButtonFont()->SetSize(15);
    Header.Object->ButtonFontFX()->SetAngle(90);
    EXPECT_EQ(Header.Count, 11);

    TCalOwned<TXcHeaderObject> Place(New<TXcHeaderObject>());
    Place->SetAlignment(taCenter);
    Place->SetOrder(7);
    // SetPlace copies alignment and order into the header's own place object; with both values
    // differing from that place's defaults, the count rises by two.
    Header.Object->SetPlace(hpMonthUp, Place.get());
    EXPECT_NE(Header.Object->Place(hpMonthUp), Place.get());
    EXPECT_EQ(Header.Object->Place(hpMonthUp)->Alignment(), taCenter);
    EXPECT_EQ(Header.Object->Place(hpMonthUp)->Order(), 7);
    EXPECT_EQ(Header.Count, 13);
}

TEST(XcCalendarHeader, AssignLeavesSizesIntervalsAndPlacesAlone)
{
    TCalOwned<TXcCalendarHeader> Source(New<TXcCalendarHeader>());
    Source->SetElements({heYear, heTodayBtn});
    Source->SetUseLongMonthNames(false);
    Source->SetButtonsToText(true);
    Source->SetRepeatedBtnClick(false);
    Source->SetButtonStyle(ubsOffice);
    Source->Style()->SetMask("m");
    Source->ButtonFont()->SetSize(17);
    Source->ButtonFontFX()->SetAngle(45);
    Source->SetButtonWidth(30);
    Source->SetMinHeight(25);
    Source->SetRepeatingInterval(300);
    Source->SetYearListDelta(2);
    Source->Place(hpToday)->SetOrder(9);

    TCalOwned<TXcCalendarHeader> Copy(New<TXcCalendarHeader>());
    // Assign copies the elements, flags, button style, style and fonts, but the copy keeps its
    // defaults for button width (16), minimum height (16), repeating interval (100), year list
    // delta (5) and each place's order.
    Copy->Assign(Source.get());
    EXPECT_EQ(Copy->Elements(), (TXcHeaderElements{heYear, heTodayBtn}));
    EXPECT_FALSE(Copy->UseLongMonthNames());
    EXPECT_TRUE(Copy->ButtonsToText());
    EXPECT_FALSE(Copy->RepeatedBtnClick());
    EXPECT_EQ(Copy->ButtonStyle(), ubsOffice);
    EXPECT_EQ(Copy->Style()->Mask(), "m");
    EXPECT_EQ(Copy->ButtonFont()->Size(), 17);
    EXPECT_EQ(Copy->ButtonFontFX()->Angle(), 45);
    EXPECT_EQ(Copy->ButtonWidth(), 16);
    EXPECT_EQ(Copy->MinHeight(), 16);
    EXPECT_EQ(Copy->RepeatingInterval(), 100);
    EXPECT_EQ(Copy->YearListDelta(), 5);
    EXPECT_EQ(Copy->Place(hpToday)->Order(), 0);
}

// Groups whose collection records the groups that told it of a change.
class TRecordingGroups : public TXcSpecialDateGroups {
public:
    using TXcSpecialDateGroups::TXcSpecialDateGroups;
    // Each call to Update is recorded instead of being passed to the base class, so tests see
    // which group reported a change and how often.
    std::vector<TXcSpecialDates*> Updates;
    void Update(TXcSpecialDates* Group) override { Updates.push_back(Group); }
};

class XcSpecialDates : public ::testing::Test {
protected:
    TPersistent Calendar;
    // Members are built in declaration order: Calendar before Groups, which it owns, and Groups
    // before the first group added to it.
    TRecordingGroups Groups{Calendar};
    TXcSpecialDates* Group = Groups.Add();
};

TEST_F(XcSpecialDates, LookAlarmAndVisibilityTellTheCollectionCaptionAndHintTextDoNot)
{
    EXPECT_EQ(Groups.Owner(), &Calendar);
    EXPECT_EQ(Groups.Items(0), Group);
    EXPECT_EQ(Group->VisibleMode(), vmDefault);
    // Caption, the hint-text flag and an unchanged visible mode do not reach the collection.
    Group->SetCaption("Holidays");
    Group->SetAddTimeToHintText(true);
    Group->SetVisibleMode(vmDefault);
    EXPECT_TRUE(Groups.Updates.empty());
    EXPECT_EQ(Group->Caption(), "Holidays");
    EXPECT_TRUE(Group->AddTimeToHintText());

    // A new visible mode, a style change and an alarm change each call Update once, passing the
    // group itself.
    Group->SetVisibleMode(vmHintOnly);
    Group->Style()->SetMask("d!");
    Group->Alarm()->SetEnabled(true);
    EXPECT_EQ(Groups.Updates, (std::vector<TXcSpecialDates*>{Group, Group, Group}));
}

TEST_F(XcSpecialDates, AssignCopiesTheStyleOnly)
{
    // Source is a second group in the same collection, given a style, caption, visible mode and
    // one date; only the style reaches Group.
    TXcSpecialDates* Source = Groups.Add();
    Source->Style()->SetMask("dd");
    Source->SetCaption("Other");
    Source->SetVisibleMode(vmHidden);
    TXcDateEntry Entry;
    Entry.Date = 3;
    AddDateEntry(Source->Dates(), Entry);
    Group->Assign(Source);
    EXPECT_EQ(Group->Style()->Mask(), "dd");
    EXPECT_EQ(Group->Caption(), "");
    EXPECT_EQ(Group->VisibleMode(), vmDefault);
    EXPECT_EQ(Group->Dates()->Count(), 0);
}

TEST_F(XcSpecialDates, TheDatesSetterCopiesIntoTheGroupsOwnList)
{
    TXcDateList Given;
    TXcDateEntry Entry;
    Entry.Date = 45658;
    Entry.Description = "New year";
    AddDateEntry(&Given, Entry);
    AddDateEntry(Group->Dates(), Entry);
    AddDateEntry(Group->Dates(), Entry);
    // SetDates replaces the two entries already present with copies of Given's one entry; clearing
    // Given afterwards leaves the group's entry intact, so the group keeps no reference into
    // Given.
    Group->SetDates(&Given);
    ASSERT_EQ(Group->Dates()->Count(), 1);
    EXPECT_NE(Group->Dates(), &Given);
    Given.Clear();
    EXPECT_EQ(Group->Dates()->Entry(0)->Description, "New year");
}

// Concatenates the parts in the order given.
TBytes CalBytes(std::initializer_list<TBytes> Parts)
{
    TBytes Bytes;
    for (const TBytes& Part : Parts)
        Bytes.insert(Bytes.end(), Part.begin(), Part.end());
    return Bytes;
}

// One stored entry: the byte 0x05, the float's bytes, the byte 0x06, a one-byte length and the
// text. The cast keeps only the low byte of the length, so texts must stay under 256 bytes; the
// tests that need other text forms build their entries by hand.
TBytes StoredEntry(const TBytes& Float, const std::string& Text)
{
    TBytes Bytes{0x05};
    Bytes.insert(Bytes.end(), Float.begin(), Float.end());
    Bytes.push_back(0x06);
    Bytes.push_back(static_cast<uint8_t>(Text.size()));
    Bytes.insert(Bytes.end(), Text.begin(), Text.end());
    return Bytes;
}

// Wraps the entries between an opening 0x01 and a closing 0x00.
TBytes StoredList(std::initializer_list<TBytes> Entries)
{
    TBytes Bytes{0x01};
    for (const TBytes& E : Entries)
        Bytes.insert(Bytes.end(), E.begin(), E.end());
    Bytes.push_back(0x00);
    return Bytes;
}

// 45658.5 and 2.25 as 80-bit extended values.
const TBytes NewYearNoon = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x5A, 0xB2, 0x0E, 0x40};
const TBytes TwoAndAQuarter = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x00, 0x40};

TEST_F(XcSpecialDates, TheStoredDatesAreAListOfFloatsAndTexts)
{
    TMemoryStream S;
    // An empty group writes just the opening and closing bytes, and reading those back adds
    // nothing.
    Group->WriteDates(&S);
    EXPECT_EQ(StreamBytes(S), (TBytes{0x01, 0x00}));
    S.SetPosition(0);
    Group->ReadDates(&S);
    EXPECT_EQ(Group->Dates()->Count(), 0);

    TXcDateEntry Entry;
    Entry.Date = 45658.5;
    Entry.Description = "New year";
    AddDateEntry(Group->Dates(), Entry);
    Entry.Date = 2.25;
    Entry.Description = "";
    AddDateEntry(Group->Dates(), Entry);
    // The stream is emptied first so the comparison sees only the second write; entries appear in
    // list order, and an empty description is stored with length zero.
    S.Clear();
    Group->WriteDates(&S);
    EXPECT_EQ(StreamBytes(S), StoredList({StoredEntry(NewYearNoon, "New year"), StoredEntry(TwoAndAQuarter, "")}));
}

TEST_F(XcSpecialDates, ReadDatesAppendsAndCutsDescriptionsTo40)
{
    TXcDateEntry Kept;
    Kept.Date = 1;
    Kept.Description = "kept";
    // An entry present before reading must survive, because ReadDates appends instead of
    // replacing.
    AddDateEntry(Group->Dates(), Kept);

    const std::string Text(55, 'x');
    // This entry's text uses the 0x0C form with a four-byte length of 55, low byte first, so both
    // text forms are checked against the cut to 40 characters.
    const TBytes Long = CalBytes({{0x05}, TwoAndAQuarter, {0x0C, 55, 0, 0, 0}, TBytes(Text.begin(), Text.end())});
    TMemoryStream S;
    FillStream(S, StoredList({StoredEntry(NewYearNoon, std::string(55, 'a')), Long}));
    Group->ReadDates(&S);

    ASSERT_EQ(Group->Dates()->Count(), 3);
    EXPECT_EQ(Group->Dates()->Entry(0)->Description, "kept");
    EXPECT_EQ(Group->Dates()->Entry(1)->Date, 45658.5);
    EXPECT_EQ(Group->Dates()->Entry(1)->Description, std::string(40, 'a'));
    // An entry that has just been read has 0 as its first flag.
    EXPECT_EQ(Group->Dates()->Entry(1)->Flags[0], 0);
    EXPECT_EQ(Group->Dates()->Entry(2)->Date, 2.25);
    EXPECT_EQ(Group->Dates()->Entry(2)->Description, std::string(40, 'x'));
}

TEST_F(XcSpecialDates, MalformedStoredDatesRaiseTheReadErrorKeepingWhatWasRead)
{
    const TBytes Good = StoredEntry(NewYearNoon, "ok");
    // Builds the list opening and one good entry, then the tail, with no closing 0x00 unless the
    // tail supplies one.
    auto WithTail = [&](TBytes Tail) {
        TBytes Bytes{0x01};
        Bytes.insert(Bytes.end(), Good.begin(), Good.end());
        Bytes.insert(Bytes.end(), Tail.begin(), Tail.end());
        return Bytes;
    };
    // The faults are a first byte other than 0x01, no bytes at all, a list with no closing byte, a
    // date tagged 0x02 instead of 0x05, a float cut short, text in the 0x07 form, a length of 9
    // with one byte after it, and a four-byte length of all 0xFF.
    const struct {
        const char* Name;
        TBytes Bytes;
        int Read;
    } Cases[] = {
        {"no list", {0x02, 0x00}, 0},
        {"empty stream", {}, 0},
        {"no end", WithTail({}), 1},
        {"integer date", WithTail({0x02, 0x01}), 1},
        {"short float", WithTail({0x05, 0x00, 0x00}), 1},
        {"identifier text", WithTail(CalBytes({{0x05}, TwoAndAQuarter, {0x07, 0x01, 'a'}})), 1},
        {"text beyond the bytes", WithTail(CalBytes({{0x05}, TwoAndAQuarter, {0x06, 0x09, 'a'}})), 1},
        {"negative long text", WithTail(CalBytes({{0x05}, TwoAndAQuarter, {0x0C, 0xFF, 0xFF, 0xFF, 0xFF}})), 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The list is cleared so the count reflects only this read; Read is how many entries
        // survive the error, which is 1 whenever the good entry came before the fault.
        Group->Dates()->Clear();
        TMemoryStream S;
        FillStream(S, C.Bytes);
        EXPECT_THROW(Group->ReadDates(&S), EReadError);
        EXPECT_EQ(Group->Dates()->Count(), C.Read);
    }
}

}  // namespace
