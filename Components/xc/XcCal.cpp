/*
 * Implements the calendar's settings objects: the alarm description, the look of one kind of cell,
 * the place of a header element, the header, and the special-date groups. Plain setters store
 * through a helper that reports whether the value differed, and announce with Changed only then.
 * Object-valued setters copy into owned sub-objects by Assign, and those sub-objects report back
 * through OnChange handlers: to SubObjectChanged in cells and headers, and to the group's Changed,
 * and so to TXcSpecialDateGroups::Update, in special-date groups. Each destructor clears these
 * handlers before freeing the sub-objects.
 */
#include "Components/xc/XcCal.h"

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcFillObject.h"
#include "platform/Graphics.h"
#include "platform/core/FormValues.h"

namespace {

// Returns false and leaves Field untouched when the values are equal, so callers skip Changed; for
// example, SetOffsetDays(3) called twice announces only the first time.
template <class T>
bool StoreCalendarValue(T& Field, T Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

}  // namespace

// ---- TXcAlarmObject ----

void TXcAlarmObject::Assign(TPersistent* Source)
{
    // A source of any other class goes to the base Assign; the fields are copied directly, not
    // through the setters.
    auto* Other = dynamic_cast<TXcAlarmObject*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FEnabled = Other->FEnabled;
    FRegardHours = Other->FRegardHours;
    FRegardMinutes = Other->FRegardMinutes;
    FAlarm = Other->FAlarm;
    FOffsetDays = Other->FOffsetDays;
    FOffsetMonths = Other->FOffsetMonths;
    FOffsetHours = Other->FOffsetHours;
    FOffsetMinutes = Other->FOffsetMinutes;
}

void TXcAlarmObject::SetEnabled(bool Value)
{
    if (StoreCalendarValue(FEnabled, Value))
        Changed();
}

void TXcAlarmObject::SetRegardHours(bool Value)
{
    if (StoreCalendarValue(FRegardHours, Value))
        Changed();
}

void TXcAlarmObject::SetRegardMinutes(bool Value)
{
    if (StoreCalendarValue(FRegardMinutes, Value))
        Changed();
}

void TXcAlarmObject::SetAlarm(TXcAlarmMode Value)
{
    if (StoreCalendarValue(FAlarm, Value))
        Changed();
}

void TXcAlarmObject::SetOffsetDays(int32_t Value)
{
    if (StoreCalendarValue(FOffsetDays, Value))
        Changed();
}

void TXcAlarmObject::SetOffsetMonths(int32_t Value)
{
    if (StoreCalendarValue(FOffsetMonths, Value))
        Changed();
}

void TXcAlarmObject::SetOffsetHours(int32_t Value)
{
    if (StoreCalendarValue(FOffsetHours, Value))
        Changed();
}

void TXcAlarmObject::SetOffsetMinutes(int32_t Value)
{
    if (StoreCalendarValue(FOffsetMinutes, Value))
        Changed();
}

// ---- TXcCalendarCell ----

TXcCalendarCell::TXcCalendarCell()
    : FFont(New<TFont>()), FFont3D(New<TXc3DCaption>()), FBevel(New<TXcBevel>()), FFillObject(New<TXcFillObject>())
{
    // One handler serves all four sub-objects and passes the sender on, so a change to the font,
    // 3D caption, bevel or fill becomes this cell's change.
    auto Announce = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FFont->OnChange = Announce;
    FFont3D->OnChange = Announce;
    FBevel->OnChange = Announce;
    FFillObject->OnChange = Announce;
}

TXcCalendarCell::~TXcCalendarCell()
{
    // All handlers are cleared before anything is freed, so no sub-object can call back into this
    // cell while it is being taken apart.
    FFillObject->OnChange = nullptr;
    FBevel->OnChange = nullptr;
    FFont3D->OnChange = nullptr;
    FFont->OnChange = nullptr;
    FFillObject.reset();
    FBevel.reset();
    FFont3D.reset();
    FFont.reset();
}

void TXcCalendarCell::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCalendarCell*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // Sub-objects first; each one's Assign reaches SubObjectChanged through its handler, while
    // mask and alignment below change without notice.
    FFont->Assign(Other->FFont.get());
    FFont3D->Assign(Other->FFont3D.get());
    FBevel->Assign(Other->FBevel.get());
    FFillObject->Assign(Other->FFillObject.get());
    FMask = Other->FMask;
    FAlignment = Other->FAlignment;
}

void TXcCalendarCell::SetFont(TFont* Value)
{
    // Copies Value into the owned font instead of taking it, so the caller keeps its object; the
    // change arrives through the font's OnChange.
    FFont->Assign(Value);
}

void TXcCalendarCell::SetFont3D(TXc3DCaption* Value)
{
    FFont3D->Assign(Value);
}

void TXcCalendarCell::SetBevel(TXcBevel* Value)
{
    FBevel->Assign(Value);
}

void TXcCalendarCell::SetFillObject(TXcFillObject* Value)
{
    FFillObject->Assign(Value);
}

void TXcCalendarCell::SetMask(const std::string& Value)
{
    if (StoreCalendarValue(FMask, Value))
        Changed();
}

void TXcCalendarCell::SetAlignment(TXcAlignment Value)
{
    if (StoreCalendarValue(FAlignment, Value))
        Changed();
}

// ---- TXcHeaderObject ----

void TXcHeaderObject::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcHeaderObject*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // Alignment then order, each through its setter, so one Assign can announce twice.
    SetAlignment(Other->FAlignment);
    SetOrder(Other->FOrder);
}

void TXcHeaderObject::SetAlignment(TXcHeaderElementAlignment Value)
{
    if (StoreCalendarValue(FAlignment, Value))
        Changed();
}

void TXcHeaderObject::SetOrder(int32_t Value)
{
    if (StoreCalendarValue(FOrder, Value))
        Changed();
}

// ---- TXcCalendarHeader ----

namespace {
// One entry per TXcHeaderPlace index; for example hpMonthUp (index 2) starts right-justified at
// order 15, and hpMonthDn (index 3) left-justified at -15.
struct THeaderPlaceDefault {
    TXcHeaderElementAlignment Alignment;
    int32_t Order;
};
// By TXcHeaderPlace.
constexpr THeaderPlaceDefault HeaderPlaceDefaults[XcHeaderPlaceCount] = {
    {taCenter, 0},       {taCenter, 0},      {taRightJustify, 15}, {taLeftJustify, -15}, {taRightJustify, 20},
    {taLeftJustify, -20}, {taLeftJustify, 0}, {taLeftJustify, 0},   {taLeftJustify, 0},
};
}  // namespace

TXcCalendarHeader::TXcCalendarHeader()
    : FStyle(New<TXcCalendarCell>()), FButtonFont(New<TFont>()), FButtonFontFX(New<TXcFxCaption>())
{
    auto Announce = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FStyle->OnChange = Announce;
    FButtonFont->OnChange = Announce;
    FButtonFontFX->OnChange = Announce;
    // Defaults go in through the setters before OnChange is hooked up, so setting them announces
    // nothing to this header.
    for (int I = 0; I < XcHeaderPlaceCount; ++I) {
        FPlaces[I].reset(New<TXcHeaderObject>());
        FPlaces[I]->SetAlignment(HeaderPlaceDefaults[I].Alignment);
        FPlaces[I]->SetOrder(HeaderPlaceDefaults[I].Order);
        FPlaces[I]->OnChange = Announce;
    }
}

TXcCalendarHeader::~TXcCalendarHeader()
{
    // Each place's handler is cleared before that place is freed, and the other sub-objects follow
    // the same order.
    for (auto& Place : FPlaces) {
        Place->OnChange = nullptr;
        Place.reset();
    }
    FButtonFont->OnChange = nullptr;
    FButtonFont.reset();
    FButtonFontFX->OnChange = nullptr;
    FButtonFontFX.reset();
    FStyle->OnChange = nullptr;
    FStyle.reset();
}

void TXcCalendarHeader::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCalendarHeader*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FElements = Other->FElements;
    FUseLongMonthNames = Other->FUseLongMonthNames;
    FButtonsToText = Other->FButtonsToText;
    FRepeatedBtnClick = Other->FRepeatedBtnClick;
    FButtonStyle = Other->FButtonStyle;
    // The sub-objects come last; their own Assign announces each change through the handlers set
    // in the constructor.
    FStyle->Assign(Other->FStyle.get());
    FButtonFont->Assign(Other->FButtonFont.get());
    FButtonFontFX->Assign(Other->FButtonFontFX.get());
}

// Stores the value and announces it in one step, for the header's plain fields.
template <class T>
void TXcCalendarHeader::StoreHeaderValue(T& Field, T Value)
{
    if (StoreCalendarValue(Field, Value))
        Changed();
}

void TXcCalendarHeader::SetStyle(TXcCalendarCell* Value)
{
    FStyle->Assign(Value);
}

void TXcCalendarHeader::SetElements(TXcHeaderElements Value)
{
    StoreHeaderValue(FElements, Value);
}

void TXcCalendarHeader::SetUseLongMonthNames(bool Value)
{
    StoreHeaderValue(FUseLongMonthNames, Value);
}

void TXcCalendarHeader::SetButtonsToText(bool Value)
{
    StoreHeaderValue(FButtonsToText, Value);
}

void TXcCalendarHeader::SetRepeatedBtnClick(bool Value)
{
    StoreHeaderValue(FRepeatedBtnClick, Value);
}

void TXcCalendarHeader::SetButtonStyle(TXcUserButtonStyle Value)
{
    // The new style is always stored, but Changed runs only when heMonthBtns is among the
    // elements; with only heMonthName shown, a style change stays silent.
    if (StoreCalendarValue(FButtonStyle, Value) && FElements.Contains(heMonthBtns))
        Changed();
}

void TXcCalendarHeader::SetButtonFont(TFont* Value)
{
    FButtonFont->Assign(Value);
}

void TXcCalendarHeader::SetButtonFontFX(TXcFxCaption* Value)
{
    FButtonFontFX->Assign(Value);
}

void TXcCalendarHeader::SetButtonWidth(int32_t Value)
{
    StoreHeaderValue(FButtonWidth, Value);
}

void TXcCalendarHeader::SetMinHeight(int32_t Value)
{
    // For example, SetMinHeight(7) keeps the current height (16 in a new header), while
    // SetMinHeight(8) stores 8 and announces it.
    if (Value >= 8)
        StoreHeaderValue(FMinHeight, Value);
}

void TXcCalendarHeader::SetPlace(TXcHeaderPlace Which, TXcHeaderObject* Value)
{
    // Which indexes the array directly, so it must be one of the nine places.
    FPlaces[Which]->Assign(Value);
}

// ---- TXcSpecialDates ----

TXcSpecialDates::TXcSpecialDates(TXcCollection* Collection)
    : TXcCollectionItem(Collection),
      FStyle(New<TXcCalendarCell>()),
      FDates(New<TXcDateList>()),
      FAlarm(New<TXcAlarmObject>())
{
    // Style and alarm changes go to this group's Changed; the date list gets no handler, so
    // editing dates announces nothing.
    FStyle->OnChange = [this](TObject*) { Changed(); };
    FAlarm->OnChange = [this](TObject*) { Changed(); };
}

TXcSpecialDates::~TXcSpecialDates()
{
    // Handlers are cleared before each sub-object is freed, as in the cell.
    FAlarm->OnChange = nullptr;
    FAlarm.reset();
    FDates.reset();
    FStyle->OnChange = nullptr;
    FStyle.reset();
}

void TXcSpecialDates::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcSpecialDates*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FStyle->Assign(Other->FStyle.get());
}

void TXcSpecialDates::Changed()
{
    // Only a TXcSpecialDateGroups collection hears of the change; in any other collection, or with
    // none (dynamic_cast of null yields null), nothing happens.
    if (auto* Groups = dynamic_cast<TXcSpecialDateGroups*>(Collection()))
        Groups->Update(this);
}

void TXcSpecialDates::SetStyle(TXcCalendarCell* Value)
{
    FStyle->Assign(Value);
}

void TXcSpecialDates::SetDates(const TXcDateList* Value)
{
    // Guards against assigning the group its own list: clearing first would also empty the source.
    if (Value == FDates.get())
        return;
    FDates->Clear();
    // A null Value ends the loop at once and leaves the list empty; entries are copied one at a
    // time through AddDateEntry.
    for (int I = 0; Value && I < Value->Count(); ++I)
        AddDateEntry(FDates.get(), *Value->Entry(I));
}

void TXcSpecialDates::SetVisibleMode(TXcVisibleMode Value)
{
    if (StoreCalendarValue(FVisibleMode, Value))
        Changed();
}

void TXcSpecialDates::WriteDates(TStream* Stream) const
{
    // Each entry is written as a pair, date then description, between list markers; ReadDates
    // expects exactly this order.
    WriteListStart(Stream);
    for (int I = 0; I < FDates->Count(); ++I) {
        const TXcDateEntry* Entry = FDates->Entry(I);
        WriteExtendedValue(Stream, Entry->Date);
        WriteStringValue(Stream, Entry->Description);
    }
    WriteListEnd(Stream);
}

void TXcSpecialDates::ReadDates(TStream* Stream)
{
    ReadListStart(Stream);
    // Reads pairs until the end marker and appends them; entries already in the list stay.
    while (!ReadListEnd(Stream)) {
        TXcDateEntry Entry;
        // The stored float is taken as the date value unchanged.
        Entry.Date = static_cast<TDateTime>(ReadExtendedValue(Stream));
        Entry.Description = ReadStringValue(Stream);
        AddDateEntry(FDates.get(), Entry);
    }
}
