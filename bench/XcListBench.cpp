// Figures of the extended control library's list controls. The check list: milliseconds to
// fill it, to open it (shown and painted) and to read its Value, for 1,000 and 10,000
// items, each beside the platform's list view with check boxes doing the same in the same
// run (its checked set read from the first 64 items, as Value holds them).
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Components/xc/XcCheckListBox.h"
#include "Components/xc/XcUnits.h"
#include "platform/Application.h"
#include "platform/Forms.h"

namespace {

using namespace bench;

constexpr int ItemCounts[] = {1000, 10000};
constexpr int ValueReads = 100;
// Every other item of the first 64 is ticked before the list is opened.
constexpr int64_t TickedBits = 0x5555555555555555;

struct TListFigures {
    double FillMs = 0;
    double OpenMs = 0;
    double ValueMs = 0;
    int64_t Value = 0;
};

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
    List->HandleNeeded();
    auto Start = TBenchClock::now();
    List->Items()->BeginUpdate();
    for (int I = 0; I < Items; ++I)
        List->Items()->Add("Item " + std::to_string(I));
    List->Items()->EndUpdate();
    List->SetValue(TickedBits);
    Figures.FillMs = MsSince(Start);

    Start = TBenchClock::now();
    Form->Show();
    UpdateWindow(Form->Handle());
    Application->ProcessMessages();
    Figures.OpenMs = MsSince(Start);

    Start = TBenchClock::now();
    for (int I = 0; I < ValueReads; ++I)
        Figures.Value = List->Value();
    Figures.ValueMs = MsSince(Start) / ValueReads;
    FreeObject(Form);
    return Figures;
}

int64_t ListViewValue(HWND View)
{
    const int Count = static_cast<int>(SendMessageA(View, LVM_GETITEMCOUNT, 0, 0));
    uint64_t Bits = 0;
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
    SendMessageA(View, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    auto Start = TBenchClock::now();
    SendMessageA(View, WM_SETREDRAW, FALSE, 0);
    for (int I = 0; I < Items; ++I) {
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
    DestroyWindow(View);
    FreeObject(Form);
    return Figures;
}

void Print(const char* Name, int Items, const TListFigures& Figures)
{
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

}

int main()
{
    CreateApplication();
    InitializeXcUnits();
    // One call per figure, each printing its lines beside its anchor.
    BenchCheckLists();
    FinalizeXcUnits();
    DestroyApplication();
    return 0;
}
