// Figures of the data tree's painting, side by side with the platform's list view in
// owner-data mode showing the same rows and columns: the time of a full repaint of a
// 1000 x 800 client with 40 columns at 100, 10,000 and 1,000,000 rows (at the top and in
// the middle of the rows), and the frames per second of scrolling by the mouse wheel.
// Both controls draw the text "row/column" into every cell.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "BenchSupport.h"
#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "TreeColumns.h"
#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int ClientWidth = 1000;
constexpr int ClientHeight = 800;
constexpr int ColumnCount = 40;
constexpr int ColumnWidth = 80;
constexpr int Repaints = 20;
constexpr int WheelFrames = 200;

int CellText(uint32_t Row, int Column, wchar_t* Buffer, size_t Size)
{
    return std::swprintf(Buffer, Size, L"%u/%d", Row, Column);
}

// A tree that draws each cell's text as the list view does.
class TBenchTree : public TBaseDataTree {
    TARN_CLASS(TBenchTree, TBaseDataTree)
public:
    using TBaseDataTree::TBaseDataTree;

protected:
    int DoGetNodeWidth(PDataNode, TColumnIndex, TCanvas*) override { return ColumnWidth - 8; }

    void DoPaintNode(TDTPaintInfo& PaintInfo) override
    {
        wchar_t Text[32];
        const int Length = CellText(PaintInfo.Node->Index, PaintInfo.Column, Text, 32);
        HDC DC = PaintInfo.Canvas->Handle();
        SetBkMode(DC, TRANSPARENT);
        RECT R{PaintInfo.ContentRect.Left, PaintInfo.ContentRect.Top, PaintInfo.ContentRect.Right,
               PaintInfo.ContentRect.Bottom};
        DrawTextW(DC, Text, Length, &R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
};

// The parent of the list view answers its requests for cell texts.
LRESULT CALLBACK HostProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    const bool Handled = Msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(LParam)->code == LVN_GETDISPINFOW;
    if (!Handled)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    CallGuarded([&] {
        auto* Info = reinterpret_cast<NMLVDISPINFOW*>(LParam);
        if (Info->item.mask & LVIF_TEXT)
            CellText(static_cast<uint32_t>(Info->item.iItem), Info->item.iSubItem, Info->item.pszText,
                     static_cast<size_t>(Info->item.cchTextMax));
    });
    return 0;
}

struct TListView {
    HWND Host = nullptr;
    HWND List = nullptr;
};

TListView MakeListView(int Rows)
{
    WNDCLASSW Class{};
    Class.lpfnWndProc = &HostProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = L"DataTreePaintBenchHost";
    RegisterClassW(&Class);
    TListView View;
    RECT Frame{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRect(&Frame, WS_OVERLAPPEDWINDOW, FALSE);
    View.Host = CreateWindowW(Class.lpszClassName, L"list view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              Frame.right - Frame.left, Frame.bottom - Frame.top, nullptr, nullptr,
                              Class.hInstance, nullptr);
    View.List = CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                              ClientWidth, ClientHeight, View.Host, nullptr, Class.hInstance, nullptr);
    for (int Column = 0; Column < ColumnCount; ++Column) {
        wchar_t Caption[16];
        std::swprintf(Caption, 16, L"Column %d", Column);
        LVCOLUMNW Item{};
        Item.mask = LVCF_TEXT | LVCF_WIDTH;
        Item.cx = ColumnWidth;
        Item.pszText = Caption;
        SendMessageW(View.List, LVM_INSERTCOLUMNW, Column, reinterpret_cast<LPARAM>(&Item));
    }
    SendMessageW(View.List, LVM_SETITEMCOUNT, Rows, LVSICF_NOINVALIDATEALL);
    UpdateWindow(View.Host);
    return View;
}

// Handles messages until the worker has the tree's position cache ready; a tree of a few
// rows has none.
void WaitForCache(TBaseDataTree* Tree)
{
    if (Tree->VisibleCount() <= dtv::CacheThreshold)
        return;
    while (!Tree->HasState(tsUseCache) || Tree->HasState(tsValidating)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Application->ProcessMessages();
    }
}

// Milliseconds per full repaint of the window, frame and children included.
double RepaintMs(HWND Window)
{
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Repaints; ++I)
        RedrawWindow(Window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return SecondsSince(Start) * 1000 / Repaints;
}

// Frames per second of scrolling down by one wheel notch per frame.
template <class Turn>
double WheelFramesPerSecond(HWND Window, Turn TurnWheel)
{
    const auto Start = TBenchClock::now();
    for (int I = 0; I < WheelFrames; ++I) {
        TurnWheel();
        UpdateWindow(Window);
    }
    return WheelFrames / SecondsSince(Start);
}

void BenchRows(int Rows)
{
    auto* Form = New<TForm>(Application);
    Form->SetBorderStyle(bsSingle);
    auto* Tree = New<TBenchTree>(Form);
    Tree->SetBorderStyle(bsNone);
    Tree->SetParent(Form);
    AddColumns(Tree, ColumnCount, ColumnWidth);
    TDTHeader* Header = Tree->Header();
    Tree->SetBounds(0, 0, ClientWidth, ClientHeight + Header->Height());
    Form->SetClientSize(ClientWidth, ClientHeight + Header->Height());
    // The worker reports the finished position cache to the tree's window.
    Tree->HandleNeeded();
    Tree->BeginUpdate();
    Tree->SetRootNodeCount(static_cast<uint32_t>(Rows));
    Tree->EndUpdate();
    Form->Show();
    WaitForCache(Tree);
    Form->Update();

    TListView View = MakeListView(Rows);

    const double TreeTop = RepaintMs(Tree->Handle());
    const double ListTop = RepaintMs(View.List);
    Tree->SetOffsetY(-(Tree->RangeY() / 2));
    SendMessageW(View.List, LVM_ENSUREVISIBLE, Rows - 1, FALSE);
    SendMessageW(View.List, LVM_ENSUREVISIBLE, Rows / 2, FALSE);
    const double TreeMiddle = RepaintMs(Tree->Handle());
    const double ListMiddle = RepaintMs(View.List);

    Tree->SetOffsetY(0);
    SendMessageW(View.List, LVM_ENSUREVISIBLE, 0, FALSE);
    const LPARAM Where = MAKELPARAM(100, 100);
    const double TreeWheel = WheelFramesPerSecond(Tree->Handle(), [&] {
        Tree->Perform(CM_MOUSEWHEEL, MouseWheelWParam({}, -WHEEL_DELTA), Where);
    });
    const double ListWheel = WheelFramesPerSecond(View.List, [&] {
        SendMessageW(View.List, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), Where);
    });

    std::printf("%9d rows, %d columns, %dx%d client:\n", Rows, ColumnCount, ClientWidth, ClientHeight);
    std::printf("  full repaint at the top     tree %8.2f ms   list view %8.2f ms\n", TreeTop, ListTop);
    std::printf("  full repaint in the middle  tree %8.2f ms   list view %8.2f ms\n", TreeMiddle, ListMiddle);
    std::printf("  wheel scrolling             tree %8.1f fps  list view %8.1f fps\n", TreeWheel, ListWheel);
    std::fflush(stdout);

    DestroyWindow(View.Host);
    Form->Free();
}

}

int main()
{
    CreateApplication();
    INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&Controls);
    for (int Rows : {100, 10000, 1000000})
        BenchRows(Rows);
    DestroyApplication();
    return 0;
}
