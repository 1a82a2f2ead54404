// Figures of the string tree's rich-text exports: RTF and HTML of 10,000 rows by 10
// columns, every cell asked for its text "row/column" anew, once in the tree's own font
// and once with every other row bold (each cell then carries its font); the best of a few
// runs per export and the size of what it wrote.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "BenchSupport.h"
#include "Components/DataTreeview/DataStringTree.h"
#include "TreeColumns.h"
#include "platform/Application.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int Rows = 10000;
constexpr int ColumnCount = 10;
constexpr int ColumnWidth = 80;
constexpr int Runs = 3;

TDataStringTree* MakeTree(TForm* Form, bool BoldRows)
{
    auto* Tree = New<TDataStringTree>(Form);
    Tree->SetParent(Form);
    AddColumns(Tree, ColumnCount, ColumnWidth);
    Tree->OnGetText = [](TBaseDataTree*, PDataNode Node, TColumnIndex Column, TDSTTextType, std::wstring& Text) {
        Text = std::to_wstring(Node->Index) + L"/" + std::to_wstring(Column);
    };
    if (BoldRows)
        Tree->OnPaintText = [](TBaseDataTree*, TCanvas* Canvas, PDataNode Node, TColumnIndex, TDSTTextType) {
            if (Node->Index % 2 == 0)
                Canvas->Font()->SetStyle({fsBold});
        };
    Tree->SetRootNodeCount(Rows);
    return Tree;
}

// The best time of a few runs, and the size of the last output.
void Measure(const char* Name, const std::function<std::string()>& Export)
{
    double Best = 0;
    size_t Size = 0;
    for (int Run = 0; Run < Runs; ++Run) {
        const auto Start = TBenchClock::now();
        const std::string Output = Export();
        const double Seconds = SecondsSince(Start);
        if (Run == 0 || Seconds < Best)
            Best = Seconds;
        Size = Output.size();
    }
    std::printf("  %-5s %9.1f ms  %10zu bytes  %6.2f us per cell\n", Name, Best * 1000, Size,
                Best * 1e6 / (Rows * ColumnCount));
    std::fflush(stdout);
}

void Bench(bool BoldRows)
{
    auto* Form = New<TForm>(Application);
    TDataStringTree* Tree = MakeTree(Form, BoldRows);
    std::printf("%d rows, %d columns, %s:\n", Rows, ColumnCount,
                BoldRows ? "every other row bold" : "the tree's own font");
    Measure("RTF", [&] { return Tree->ExportRTF(esAll); });
    Measure("HTML", [&] { return Tree->ExportHTML(esAll); });
    Form->Free();
}

}

int main()
{
    CreateApplication();
    Bench(false);
    Bench(true);
    DestroyApplication();
    return 0;
}
