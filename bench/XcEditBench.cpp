// Figures of the library's own-drawn edit beside the platform's edit control (TEdit) in
// the same run: a keystroke at the end of the text, a click into the text, and one tick
// of a drag selection, each in texts of 1,000, 10,000 and 100,000 characters.
#include <windows.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Components/xc/XcCustomEdit.h"
#include "Components/xc/XcUnits.h"
#include "platform/Application.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int Rounds = 50;

std::string Words(size_t Length)
{
    static const std::string Pattern = "Tarn device browser port universe ";
    std::string S;
    while (S.size() < Length)
        S += Pattern;
    S.resize(Length);
    return S;
}

struct TFigures {
    double KeyMs;
    double ClickMs;
    double DragMs;
};

// The same messages for both edits: characters typed at the end, clicks at alternating
// places, and mouse moves with the button held.
TFigures Measure(HWND Window, int Width)
{
    TFigures F{};
    SendMessageA(Window, WM_KEYDOWN, VK_END, 1);
    auto Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I)
        SendMessageA(Window, WM_CHAR, 'x', 1);
    F.KeyMs = MsSince(Start) / Rounds;

    Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I) {
        const LPARAM At = MAKELPARAM(I % 2 ? Width / 3 : Width * 2 / 3, 8);
        SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Window, WM_LBUTTONUP, 0, At);
    }
    F.ClickMs = MsSince(Start) / Rounds;

    SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Width / 4, 8));
    Start = TBenchClock::now();
    for (int I = 0; I < Rounds; ++I)
        SendMessageA(Window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Width / 4 + 1 + I % 40 * 4, 8));
    F.DragMs = MsSince(Start) / Rounds;
    SendMessageA(Window, WM_LBUTTONUP, 0, MAKELPARAM(Width / 2, 8));
    Application->ProcessMessages();
    return F;
}

void Print(const char* Who, size_t Length, const TFigures& F)
{
    std::printf("%-22s %7zu chars: keystroke at the end %8.3f ms, click %8.3f ms, drag tick %8.3f ms\n", Who, Length, F.KeyMs,
                F.ClickMs, F.DragMs);
}

void BenchEdits()
{
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(20, 20, 420, 120);
    auto* Library = New<TXcCustomEdit>(Form);
    Library->SetBounds(10, 10, 380, 23);
    Library->SetParent(Form);
    auto* Platform = New<TEdit>(Form);
    Platform->SetBounds(10, 50, 380, 23);
    Platform->SetParent(Form);
    Form->Show();
    Application->ProcessMessages();
    for (size_t Length : {size_t{1000}, size_t{10000}, size_t{100000}}) {
        const std::string Text = Words(Length);
        Library->SetText(Text);
        Library->SetFocus();
        Print("library edit", Length, Measure(Library->Handle(), Library->Width()));
        Platform->SetText(Text);
        Platform->SetFocus();
        Print("platform edit (TEdit)", Length, Measure(Platform->Handle(), Platform->Width()));
    }
    Form->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitializeXcUnits();
    BenchEdits();
    FinalizeXcUnits();
    DestroyApplication();
    return 0;
}
