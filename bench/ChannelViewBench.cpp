// Figures of the channel view at 512, 8192 and 32768 channels, each beside a Windows list
// view in small-icon mode holding as many items in the same run: building the cells (and
// the memory each takes), the relayout after a resize, a full repaint, and a monitor
// refresh with every level changed. Then release, select-all and invert of 32768 channels
// through a DMX area's level writer, beside one 16 ms frame.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Components/raster32/Rast32Units.h"
#include "GdiTiming.h"
#include "browser/channels/ChanColl.h"
#include "browser/channels/ChannelView.h"
#include "platform/Application.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tarnnet/DmxAreas.h"

namespace {

using namespace bench;

// The client size of both the view's form and the list view; the relayout figures alternate
// between this width and 100 pixels less.
constexpr int ClientWidth = 800;
constexpr int ClientHeight = 600;
// One display frame, the unit in which the command times are expressed.
constexpr double FrameMs = 16;

// Bytes in use in every heap of the process: the view's cells and the list view's items
// alike.
double HeapBytes()
{
    // Sixteen spare slots cover heaps created between the two calls; the second call's result
    // trims the vector to the heaps actually listed.
    std::vector<HANDLE> Heaps(GetProcessHeaps(0, nullptr) + 16);
    Heaps.resize(GetProcessHeaps(static_cast<DWORD>(Heaps.size()), Heaps.data()));
    double Used = 0;
    for (HANDLE Heap : Heaps) {
        PROCESS_HEAP_ENTRY Entry{};
        // Locked so that no other thread changes the heap during the walk.
        HeapLock(Heap);
        while (HeapWalk(Heap, &Entry)) {
            // Only allocated blocks count, and cbData is the size handed out, without heap
            // overhead.
            if (Entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                Used += Entry.cbData;
        }
        HeapUnlock(Heap);
    }
    return Used;
}

void PrintPair(const char* What, double ViewMs, double ListMs)
{
    // A ratio above 1 means the view is slower than the list view.
    std::printf("  %-34s view %9.3f ms   list view %9.3f ms   ratio %6.2f\n", What, ViewMs, ListMs, ViewMs / ListMs);
}

struct TListFigures {
    double BuildMs = 0;
    double BytesPerItem = 0;
    double ArrangeMs = 0;
    double RepaintMs = 0;
    double RefreshMs = 0;
};

TListFigures BenchListView(int Items)
{
    TListFigures F;
    const double Before = HeapBytes();
    // The build time covers creating the window, the inserts and the first paint.
    const auto Start = TBenchClock::now();
    // Filled hidden and without redrawing, as a program fills a large list.
    const HWND List = CreateWindowW(WC_LISTVIEWW, L"list view", WS_OVERLAPPEDWINDOW | LVS_SMALLICON, 0, 0,
                                    ClientWidth, ClientHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Reserves room for all items before the inserts.
    SendMessageW(List, LVM_SETITEMCOUNT, Items, 0);
    SendMessageW(List, WM_SETREDRAW, FALSE, 0);
    for (int I = 0; I < Items; ++I) {
        wchar_t Text[16];
        std::swprintf(Text, 16, L"%d", I + 1);
        LVITEMW Item{};
        Item.mask = LVIF_TEXT;
        Item.iItem = I;
        Item.pszText = Text;
        SendMessageW(List, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&Item));
    }
    SendMessageW(List, WM_SETREDRAW, TRUE, 0);
    ShowWindow(List, SW_SHOWNOACTIVATE);
    UpdateWindow(List);
    F.BuildMs = MsSince(Start);
    // The heap growth around the build divided among the items; any other allocation made during
    // the build counts too.
    F.BytesPerItem = (HeapBytes() - Before) / Items;

    bool Narrow = false;
    F.ArrangeMs = MsPerCall([&] {
        // Toggled on each call, so every call is a real size change rather than a resize to the
        // same width.
        Narrow = !Narrow;
        SetWindowPos(List, nullptr, 0, 0, Narrow ? ClientWidth - 100 : ClientWidth, ClientHeight,
                     SWP_NOMOVE | SWP_NOZORDER);
        SendMessageW(List, LVM_ARRANGE, LVA_DEFAULT, 0);
        UpdateWindow(List);
    });
    F.RepaintMs = MsPerCall([&] { RedrawWindow(List, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); });
    int Round = 0;
    F.RefreshMs = MsPerCall([&] {
        ++Round;
        for (int I = 0; I < Items; ++I) {
            wchar_t Text[16];
            // Round shifts every item's text, so each call changes every item.
            std::swprintf(Text, 16, L"%d", (I + Round) % 256);
            LVITEMW Item{};
            Item.iSubItem = 0;
            Item.pszText = Text;
            SendMessageW(List, LVM_SETITEMTEXTW, I, reinterpret_cast<LPARAM>(&Item));
        }
        UpdateWindow(List);
    });
    // Destroyed before the view is built, so its heap use does not count toward the view's.
    DestroyWindow(List);
    return F;
}

void BenchView(int Channels)
{
    // The list view runs first, with as many items as the view has channels.
    const TListFigures List = BenchListView(Channels);

    auto* Form = New<TForm>(Application);
    Form->SetClientSize(ClientWidth, ClientHeight);
    auto* VBar = New<TScrollBar>(Form);
    VBar->SetKind(sbVertical);
    // One level byte per channel, all 0 at first.
    std::vector<uint8_t> Levels(static_cast<size_t>(Channels));
    Form->Show();

    const double Before = HeapBytes();
    const auto Start = TBenchClock::now();
    // Channels fits uint16_t for all three sizes used, 32768 at most.
    auto* View = new TChannelview(nullptr, static_cast<uint16_t>(Channels), nullptr, VBar, nullptr,
                                  TRect{0, 0, ClientWidth, ClientHeight}, Form);
    View->SetParent(Form);
    View->SetLevelData(Levels);
    View->Update();
    const double BuildMs = MsSince(Start);
    const double BytesPerCell = (HeapBytes() - Before) / Channels;

    bool Narrow = false;
    const double RelayoutMs = MsPerCall([&] {
        Narrow = !Narrow;
        // As with the list view, each call alternates between the full width and 100 pixels less.
        Form->SetClientSize(Narrow ? ClientWidth - 100 : ClientWidth, ClientHeight);
        View->ResizeBitmap();
        View->Relayout(false, true);
        View->Update();
    });
    const double RepaintMs = MsPerCall([&] {
        View->FullRepaint();
        View->Update();
    });
    int Round = 0;
    const double RefreshMs = MsPerCall([&] {
        ++Round;
        // The cast to a byte makes each level (I + Round) mod 256, so it differs from the previous
        // round's value.
        for (size_t I = 0; I < Levels.size(); ++I)
            Levels[I] = static_cast<uint8_t>(I + Round);
        View->RefreshLevels();
        View->Invalidate();
        View->Update();
    });

    std::printf("%6d channels, %dx%d client:\n", Channels, ClientWidth, ClientHeight);
    PrintPair("building the cells", BuildMs, List.BuildMs);
    std::printf("  %-34s view %9.0f B    list view %9.0f B\n", "memory per cell", BytesPerCell, List.BytesPerItem);
    PrintPair("relayout after a resize", RelayoutMs, List.ArrangeMs);
    PrintPair("full repaint", RepaintMs, List.RepaintMs);
    PrintPair("monitor refresh, all levels new", RefreshMs, List.RefreshMs);
    std::fflush(stdout);
    Form->Free();
}

void BenchCommands()
{
    constexpr int Blocks = 64;
    // The channel count comes from the area itself, not from the block count.
    TDmxArea* Area = TDmxArea::Create(AK_Output, Blocks);
    const auto Channels = static_cast<uint16_t>(Area->GetChannelCount());
    auto* Coll = New<TActiveColl>(Channels);
    Coll->SetLevelReader([Area](uint16_t C) { return Area->GetChannelValue(C); });
    Coll->SetLevelWriter([Area](uint16_t C, uint8_t L) { Area->SetChannelValue(C, L); });
    // Every other channel, starting at 1, is set to 100, so the commands start from a mixed state.
    auto LightHalf = [&] {
        for (uint16_t C = 1; C <= Channels; C += 2)
            Area->SetChannelValue(C, 100);
    };
    auto Timed = [&](uint16_t Code) {
        TCmdMessage Msg;
        const auto Start = TBenchClock::now();
        // Only the single command message is timed.
        SendCmdMessage(Msg, Coll, OM_Command, 1, Code, 0);
        return MsSince(Start);
    };
    LightHalf();
    const double AllMs = Timed(CMD_All);
    const double InvertMs = Timed(CMD_Invert);
    // A second invert runs untimed before release is measured.
    Timed(CMD_Invert);
    const double ReleaseMs = Timed(CMD_Release);
    std::printf("%d channels of an area of %d blocks, through its level writer (one frame: %.0f ms):\n", Channels,
                Blocks, FrameMs);
    // Ms / FrameMs gives each command's cost in 16 ms frames: 8 ms, for example, is 0.50.
    for (const auto& [What, Ms] : {std::pair{"select all", AllMs}, {"invert", InvertMs}, {"release", ReleaseMs}})
        std::printf("  %-34s %9.3f ms   %5.2f frames\n", What, Ms, Ms / FrameMs);
    Coll->Free();
    Area->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    // Registers the list view's window class, which BenchListView needs.
    INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&Controls);
    InitializeRast32Units();
    // DMX areas and view subscriptions are set up before any area or view is made.
    InitDmx();
    InitViewSubscriptions();
    for (int Channels : {512, 8192, 32768})
        BenchView(Channels);
    BenchCommands();
    FinalizeRast32Units();
    DestroyApplication();
    return 0;
}
