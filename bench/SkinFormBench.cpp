// Figures of a form that carries a skin provider, as the program runs it (no skin): the
// cost of 1,000,000 window messages sent to a hooked, unskinned form beside the same
// number sent to a form without provider. Each form is visible and has one child; the
// message is one the form leaves to the system's default handling, so the figures show
// the provider's share of the road.
#include <windows.h>

#include <cstdio>

#include "BenchSupport.h"
#include "Components/skins/kSkinEngine.h"
#include "Components/skins/kSkinProvider.h"
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace {

using namespace bench;

constexpr int Messages = 1000000;
constexpr UINT BenchMessage = WM_APP + 17;

TForm* MakeBenchForm(bool Hooked)
{
    auto* Form = New<TForm>(Application);
    Form->SetBounds(40, 40, 400, 300);
    auto* Panel = New<TPanel>(Form);
    Panel->SetParent(Form);
    Panel->SetAlign(alClient);
    if (Hooked)
        New<TkSkinProvider>(Form);
    Form->Show();
    Application->ProcessMessages();
    return Form;
}

double SecondsForMessages(TForm* Form)
{
    HWND Wnd = Form->Handle();
    auto Start = TBenchClock::now();
    for (int I = 0; I < Messages; ++I)
        SendMessageA(Wnd, BenchMessage, static_cast<WPARAM>(I), 0);
    return SecondsSince(Start);
}

void BenchMessagePair()
{
    TForm* Plain = MakeBenchForm(false);
    TForm* Hooked = MakeBenchForm(true);
    // One warm-up pass each, so that neither side pays for first touches.
    SecondsForMessages(Plain);
    SecondsForMessages(Hooked);
    const double PlainSeconds = SecondsForMessages(Plain);
    const double HookedSeconds = SecondsForMessages(Hooked);
    std::printf("%d messages, form without provider: %8.1f ms, %6.1f ns/message\n", Messages, PlainSeconds * 1e3,
                PlainSeconds * 1e9 / Messages);
    std::printf("%d messages, hooked unskinned form: %8.1f ms, %6.1f ns/message (%+.1f ns/message)\n", Messages,
                HookedSeconds * 1e3, HookedSeconds * 1e9 / Messages, (HookedSeconds - PlainSeconds) * 1e9 / Messages);
    Hooked->Free();
    Plain->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitializeSkinEngine();
    BenchMessagePair();
    FinalizeSkinEngine();
    DestroyApplication();
    return 0;
}
