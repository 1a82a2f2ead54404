// Figures of the extended control library's controls. The splitter panel: milliseconds per
// mouse-move step of a bar dragged live, with a data tree of 100,000 nodes in the pane
// that follows the bar (its repaint included), beside the same bar dragged as an inverted
// outline in the same run. The check box: milliseconds to repaint 200 of the library's
// check boxes, beside 200 of the platform's own in the same window.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "BenchSupport.h"
#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/xc/XcCheckBox.h"
#include "Components/xc/XcSplt.h"
#include "Components/xc/XcUnits.h"
#include "platform/Application.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int TreeNodes = 100000;
constexpr int DragSteps = 300;
constexpr int StepPixels = 3;

// A tree that writes each node's index.
class TBenchTree : public TBaseDataTree {
    TARN_CLASS(TBenchTree, TBaseDataTree)
public:
    using TBaseDataTree::TBaseDataTree;

protected:
    int DoGetNodeWidth(PDataNode, TColumnIndex, TCanvas*) override { return 120; }

    void DoPaintNode(TDTPaintInfo& PaintInfo) override
    {
        wchar_t Text[32];
        const int Length = std::swprintf(Text, 32, L"Node %u", PaintInfo.Node->Index);
        HDC DC = PaintInfo.Canvas->Handle();
        SetBkMode(DC, TRANSPARENT);
        RECT R{PaintInfo.ContentRect.Left, PaintInfo.ContentRect.Top, PaintInfo.ContentRect.Right,
               PaintInfo.ContentRect.Bottom};
        DrawTextW(DC, Text, Length, &R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
};

// Serves messages until the tree's worker has built its node-position cache.
void WaitForCache(TBaseDataTree* Tree)
{
    if (Tree->VisibleCount() <= dtv::CacheThreshold)
        return;
    while (!Tree->HasState(tsUseCache) || Tree->HasState(tsValidating)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Application->ProcessMessages();
    }
}

// A window split side by side, the right pane holding the tree.
struct TSplitWindow {
    TForm* Form = nullptr;
    TXcSplitterPanel* Splitter = nullptr;
};

TSplitWindow MakeSplitWindow()
{
    TSplitWindow Window;
    Window.Form = New<TForm>(Application);
    Window.Form->SetBorderStyle(bsSingle);
    Window.Form->SetClientSize(900, 600);
    Window.Splitter = New<TXcSplitterPanel>(Window.Form);
    Window.Splitter->SetParent(Window.Form);
    Window.Splitter->SetAlign(alClient);
    New<TXcSplitterPane>(Window.Form)->SetSplitterPanel(Window.Splitter);
    auto* TreePane = New<TXcSplitterPane>(Window.Form);
    TreePane->SetSplitterPanel(Window.Splitter);
    auto* Tree = New<TBenchTree>(Window.Form);
    Tree->SetParent(TreePane);
    Tree->SetAlign(alClient);
    Tree->HandleNeeded();
    Tree->BeginUpdate();
    Tree->SetRootNodeCount(TreeNodes);
    Tree->EndUpdate();
    Window.Form->Show();
    WaitForCache(Tree);
    Window.Form->Update();
    return Window;
}

// Presses on the bar and moves the mouse in steps, right and back, painting what each
// step leaves invalid before the next one.
double MsPerDragStep(const TSplitWindow& Window, bool Live)
{
    TXcSplitterPanel* Splitter = Window.Splitter;
    Splitter->SetInstantUpdate(Live);
    const TRect Bar = Splitter->GetBarRect(0);
    int X = Bar.Left + 1;
    const int Y = Bar.Top + Bar.Height() / 2;
    Splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    const auto Start = TBenchClock::now();
    for (int Step = 0; Step < DragSteps; ++Step) {
        X += Step / 50 % 2 == 0 ? StepPixels : -StepPixels;
        Splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X, Y));
        RedrawWindow(Window.Form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
    }
    const double Ms = MsSince(Start) / DragSteps;
    Splitter->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    Application->ProcessMessages();
    return Ms;
}

void BenchSplitterDrag()
{
    TSplitWindow Window = MakeSplitWindow();
    const double Live = MsPerDragStep(Window, true);
    const double Outline = MsPerDragStep(Window, false);
    std::printf("splitter drag, %d-node tree in the moving pane: live %8.3f ms per step, outline (anchor) %8.3f ms "
                "per step\n",
                TreeNodes, Live, Outline);
    Window.Form->Free();
}

constexpr int CheckBoxCount = 200;
constexpr int CheckBoxColumns = 5;
constexpr int PaintRounds = 20;

// One half of the window: 200 check boxes in five columns on a panel.
template <class Box>
TPanel* MakeCheckBoxHalf(TForm* Form, TAlign Align)
{
    auto* Half = New<TPanel>(Form);
    Half->SetParent(Form);
    Half->SetWidth(420);
    Half->SetAlign(Align);
    for (int I = 0; I < CheckBoxCount; ++I) {
        auto* Check = New<Box>(Form);
        Check->SetParent(Half);
        Check->SetBounds(4 + I % CheckBoxColumns * 82, 4 + I / CheckBoxColumns * 15, 80, 15);
        Check->SetCaption("Box " + std::to_string(I + 1));
        Check->SetChecked(I % 2 == 0);
    }
    return Half;
}

// Milliseconds to repaint every check box of a half, erased and painted at once.
double MsPerRepaint(TPanel* Half)
{
    const auto Start = TBenchClock::now();
    for (int Round = 0; Round < PaintRounds; ++Round) {
        RedrawWindow(Half->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
    }
    return MsSince(Start) / PaintRounds;
}

void BenchCheckBoxPainting()
{
    TForm* Form = New<TForm>(Application);
    Form->SetBorderStyle(bsSingle);
    Form->SetClientSize(840, 620);
    TPanel* Library = MakeCheckBoxHalf<TXcCheckBox>(Form, alLeft);
    TPanel* Platform = MakeCheckBoxHalf<TCheckBox>(Form, alClient);
    Form->Show();
    Form->Update();
    const double LibraryMs = MsPerRepaint(Library);
    const double PlatformMs = MsPerRepaint(Platform);
    std::printf("painting %d check boxes in one window: library %8.3f ms per repaint, platform's own (anchor) "
                "%8.3f ms per repaint\n",
                CheckBoxCount, LibraryMs, PlatformMs);
    Form->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitializeXcUnits();
    // One call per figure, each printing its own lines with its anchor.
    BenchSplitterDrag();
    BenchCheckBoxPainting();
    FinalizeXcUnits();
    DestroyApplication();
    return 0;
}
