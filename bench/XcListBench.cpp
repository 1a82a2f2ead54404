// Figures of the extended control library's list and date controls. The check list: milliseconds to
// fill it, to open it (shown and painted) and to read its Value, for 1,000 and 10,000
// items, each beside the platform's list view with check boxes doing the same in the same
// run (its checked set read from the first 64 items, as Value holds them). The calendar:
// milliseconds per month paged forward (the Page Down key, painted at once) with 1,000
// special dates, beside the platform's month calendar paged by selection with the same
// dates set as bold day states.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Components/xc/XcCalendar.h"
#include "Components/xc/XcCheckListBox.h"
#include "Components/xc/XcUnits.h"
#include "platform/Application.h"
#include "platform/core/DateTime.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

// Each size runs both list benchmarks in turn, the extended check list first, so every printed
// pair of lines covers the same number of items.
constexpr int ItemCounts[] = {1000, 10000};
// Value is read this many times and the time is divided by the count, because a single read is too
// short to time on its own.
constexpr int ValueReads = 100;
// Every other item of the first 64 is ticked before the list is opened.
constexpr int64_t TickedBits = 0x5555555555555555;

// Times are in milliseconds; Value keeps the last bit set read back, so Print can compare it with
// TickedBits.
struct TListFigures {
    double FillMs = 0;
    double OpenMs = 0;
    double ValueMs = 0;
    int64_t Value = 0;
};

// Both benchmarks host their control on a form of this size. The platform list view is created at
// the same 320 by 480, so both lists show the same area.
TForm* MakeForm()
{
    TForm* Form = New<TForm>(nullptr);
    Form->SetBounds(0, 0, 320, 480);
    return Form;
}

TListFigures BenchCheckList(int Items)
{
    TListFigures Figures;
    TForm* Form = MakeForm();
    auto* List = New<TXcCheckListBox>(Form);
    List->SetParent(Form);
    List->SetAlign(alClient);
    // The window handle exists before Start, so its creation is not counted in the fill time.
    List->HandleNeeded();
    auto Start = TBenchClock::now();
    // The adds are bracketed like the WM_SETREDRAW pair in BenchListView, so both fill times cover
    // one batched fill.
    List->Items()->BeginUpdate();
    for (int I = 0; I < Items; ++I)
        List->Items()->Add("Item " + std::to_string(I));
    List->Items()->EndUpdate();
    // Setting the ticks counts toward the fill time, as the list view's check-state loop does.
    List->SetValue(TickedBits);
    Figures.FillMs = MsSince(Start);

    Start = TBenchClock::now();
    // Opening means showing, painting at once through UpdateWindow, and draining the queued
    // messages, the same three steps for both lists.
    Form->Show();
    UpdateWindow(Form->Handle());
    Application->ProcessMessages();
    Figures.OpenMs = MsSince(Start);

    Start = TBenchClock::now();
    for (int I = 0; I < ValueReads; ++I)
        Figures.Value = List->Value();
    // Mean per read: for example, 5 ms for all 100 reads is reported as 0.05 ms.
    Figures.ValueMs = MsSince(Start) / ValueReads;
    FreeObject(Form);
    return Figures;
}

int64_t ListViewValue(HWND View)
{
    const int Count = static_cast<int>(SendMessageA(View, LVM_GETITEMCOUNT, 0, 0));
    uint64_t Bits = 0;
    // The bits are built unsigned so that item 63 can set the top bit without a signed shift.
    for (int I = 0; I < Count && I < 64; ++I)
        if (ListView_GetCheckState(View, I))
            Bits |= uint64_t{1} << I;
    return static_cast<int64_t>(Bits);
}

TListFigures BenchListView(int Items)
{
    TListFigures Figures;
    TForm* Form = MakeForm();
    HWND View = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_LIST, 0, 0, 320, 480,
                                Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // The wParam is the mask and the lParam the value, so only the check box style is switched on.
    SendMessageA(View, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    auto Start = TBenchClock::now();
    // Redraw stays off during the inserts and is switched back on inside the timed span, matching
    // BeginUpdate and EndUpdate on the check list.
    SendMessageA(View, WM_SETREDRAW, FALSE, 0);
    for (int I = 0; I < Items; ++I) {
        // The text is a local string that lasts through the insert message, since pszText points
        // into it.
        std::string Text = "Item " + std::to_string(I);
        LVITEMA Item{};
        Item.mask = LVIF_TEXT;
        Item.iItem = I;
        Item.pszText = Text.data();
        SendMessageA(View, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item));
    }
    for (int I = 0; I < 64 && I < Items; ++I)
        ListView_SetCheckState(View, I, (TickedBits >> I) & 1 ? TRUE : FALSE);
    SendMessageA(View, WM_SETREDRAW, TRUE, 0);
    Figures.FillMs = MsSince(Start);

    Start = TBenchClock::now();
    Form->Show();
    UpdateWindow(Form->Handle());
    Application->ProcessMessages();
    Figures.OpenMs = MsSince(Start);

    Start = TBenchClock::now();
    for (int I = 0; I < ValueReads; ++I)
        Figures.Value = ListViewValue(View);
    Figures.ValueMs = MsSince(Start) / ValueReads;
    // View is a bare window, not a component of the form, so it is destroyed on its own before the
    // form is freed.
    DestroyWindow(View);
    FreeObject(Form);
    return Figures;
}

void Print(const char* Name, int Items, const TListFigures& Figures)
{
    // A last Value that differs from TickedBits prints MISMATCH, so a run that read the wrong bits
    // stands out.
    std::printf("%-36s %6d items: fill %9.3f ms, open %9.3f ms, Value %8.4f ms (%s)\n", Name, Items, Figures.FillMs,
                Figures.OpenMs, Figures.ValueMs, Figures.Value == TickedBits ? "read back" : "MISMATCH");
}

void BenchCheckLists()
{
    for (int Items : ItemCounts) {
        Print("check list", Items, BenchCheckList(Items));
        Print("platform list view, check boxes", Items, BenchListView(Items));
    }
}

// 1,000 consecutive days from FirstSpecialDate cover under three years, so most of the 120 paged
// months have no special dates.
constexpr int SpecialDates = 1000;
constexpr int PagedMonths = 120;
constexpr int FirstYear = 2010;
// One special date a day from the first of January of FirstYear.
const TDateTime FirstSpecialDate = EncodeDate(FirstYear, 1, 1);

// The year and month reached after paging let PrintPaging check that the calendar really moved
// PagedMonths months.
struct TPagingFigures {
    double PageMs = 0;
    int EndYear = 0;
    int EndMonth = 0;
};

TPagingFigures BenchCalendar()
{
    TPagingFigures Figures;
    TForm* Form = MakeForm();
    auto* Calendar = New<TXcCalendar>(Form);
    Calendar->SetParent(Form);
    Calendar->SetBounds(0, 0, 250, 200);
    Calendar->Header()->SetElements({heMonthName, heMonthBtns, heYear, heYearBtns});
    TXcSpecialDates* Group = Calendar->SpecialDates()->Add();
    Group->SetCaption("Special");
    for (int I = 0; I < SpecialDates; ++I) {
        TXcDateEntry Entry;
        Entry.Date = FirstSpecialDate + I;
        Entry.Description = "Date " + std::to_string(I);
        AddDateEntry(Group->Dates(), Entry);
    }
    // Setup, first paint and message draining happen before Start, so only the paging itself is
    // timed.
    Calendar->SetDate(FirstSpecialDate);
    Form->Show();
    UpdateWindow(Form->Handle());
    Application->ProcessMessages();

    const auto Start = TBenchClock::now();
    for (int I = 0; I < PagedMonths; ++I) {
        // VK_NEXT is Page Down. Perform hands it straight to the control, and UpdateWindow paints
        // the new month before the next key.
        Calendar->Perform(WM_KEYDOWN, VK_NEXT, 0);
        UpdateWindow(Calendar->Handle());
    }
    Figures.PageMs = MsSince(Start) / PagedMonths;
    Figures.EndYear = Calendar->Year();
    Figures.EndMonth = Calendar->Month();
    FreeObject(Form);
    return Figures;
}

// Bold states of the months the platform's calendar shows, starting with First's month.
void SetPlatformDayStates(HWND Calendar, const SYSTEMTIME& First)
{
    // MONTHDAYSTATE holds one bit per day, bit D-1 for day D. Count is clamped to the array's 14
    // entries so the writes stay inside it.
    MONTHDAYSTATE States[14]{};
    const int Count = std::min<int>(static_cast<int>(SendMessageA(Calendar, MCM_GETMONTHRANGE, GMR_DAYSTATE, 0)), 14);
    for (int Month = 0; Month < Count; ++Month) {
        // Months are counted from year zero: First in December 2011 with Month 1 gives
        // 2011*12+11+1 = 24144, so Y = 2012 and M = 1.
        const int Months = (First.wYear * 12 + First.wMonth - 1) + Month;
        const int Y = Months / 12;
        const int M = Months % 12 + 1;
        for (int D = 1; D <= DaysInAMonth(Y, M); ++D) {
            // The offset in days from FirstSpecialDate marks the day special when it falls in 0 to
            // 999.
            const double Offset = EncodeDate(Y, M, D) - FirstSpecialDate;
            if (Offset >= 0 && Offset < SpecialDates)
                States[Month] |= MONTHDAYSTATE{1} << (D - 1);
        }
    }
    SendMessageA(Calendar, MCM_SETDAYSTATE, Count, reinterpret_cast<LPARAM>(States));
}

TPagingFigures BenchPlatformCalendar()
{
    TPagingFigures Figures;
    TForm* Form = MakeForm();
    HWND Calendar = CreateWindowExA(0, MONTHCAL_CLASSA, "", WS_CHILD | WS_VISIBLE | MCS_DAYSTATE, 0, 0, 250, 200,
                                    Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // Only year and month change while paging; the day stays 1, which every month has.
    SYSTEMTIME Shown{};
    Shown.wYear = FirstYear;
    Shown.wMonth = 1;
    Shown.wDay = 1;
    SendMessageA(Calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&Shown));
    Form->Show();
    UpdateWindow(Form->Handle());
    Application->ProcessMessages();

    const auto Start = TBenchClock::now();
    for (int I = 0; I < PagedMonths; ++I) {
        // Because wMonth is 1-based, year*12 + wMonth is already the 0-based index of the next
        // month. December 2010 gives 24132, which becomes January 2011.
        const int Months = Shown.wYear * 12 + Shown.wMonth;
        Shown.wYear = static_cast<WORD>(Months / 12);
        Shown.wMonth = static_cast<WORD>(Months % 12 + 1);
        SendMessageA(Calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&Shown));
        // Once the selection moves, the shown range is read again and the bold states are set for
        // it inside the timed loop. This matches the extended calendar marking its own special
        // dates.
        SYSTEMTIME Range[2]{};
        SendMessageA(Calendar, MCM_GETMONTHRANGE, GMR_DAYSTATE, reinterpret_cast<LPARAM>(Range));
        SetPlatformDayStates(Calendar, Range[0]);
        UpdateWindow(Calendar);
    }
    Figures.PageMs = MsSince(Start) / PagedMonths;
    SYSTEMTIME Selected{};
    SendMessageA(Calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&Selected));
    Figures.EndYear = Selected.wYear;
    Figures.EndMonth = Selected.wMonth;
    DestroyWindow(Calendar);
    FreeObject(Form);
    return Figures;
}

void PrintPaging(const char* Name, const TPagingFigures& Figures)
{
    // The expected end is 2010*12 + 120 = 24240, which is January of FirstYear + 10.
    const int Months = FirstYear * 12 + PagedMonths;
    const bool Arrived = Figures.EndYear == Months / 12 && Figures.EndMonth == Months % 12 + 1;
    std::printf("%-36s %6d dates: page %9.3f ms per month over %d months (%s)\n", Name, SpecialDates,
                Figures.PageMs, PagedMonths, Arrived ? "arrived" : "MISMATCH");
}

void BenchCalendars()
{
    // Registers the month calendar class before CreateWindowExA names MONTHCAL_CLASSA.
    INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_DATE_CLASSES};
    InitCommonControlsEx(&Classes);
    PrintPaging("calendar, special dates", BenchCalendar());
    PrintPaging("platform month calendar, day states", BenchPlatformCalendar());
}

}

int main()
{
    // The application and the unit setup come before any form or control, and they are torn down
    // in reverse order.
    CreateApplication();
    InitializeXcUnits();
    // One call per figure, each printing its lines beside its anchor.
    BenchCheckLists();
    BenchCalendars();
    FinalizeXcUnits();
    DestroyApplication();
    return 0;
}
