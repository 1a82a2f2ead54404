// The box settings frame of an eight-port box under 1,000 change notices of its box: the
// time per notice (each refreshes the frame and its eight port frames) and the windows the
// frame holds, beside the same notices with no frame open.
#include <windows.h>

#include <cstdio>

#include "BenchSupport.h"
#include "GdiTiming.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/screens/KelSetup.h"
#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"

namespace {

using namespace bench;

constexpr int Notices = 1000;
constexpr uint8_t EightPortModel = 1;

double MsPerNotice(TKelBox* Box)
{
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Notices; ++I)
        Box->NotifyFieldChanged(FK_Undefined, 0, false);
    return MsSince(Start) / Notices;
}

}  // namespace

int main()
{
    CreateApplication();
    InitTarnObject();
    New<TImagedata>(nullptr);
    OpenNotifyWindow();
    InitKelBoxes();
    auto* Box = New<TKelBox>(EightPortModel, "00:00:31");
    const double Alone = MsPerNotice(Box);

    auto* Form = New<TForm>(Application);
    Form->SetBounds(0, 0, 320, 700);
    auto* Frame = New<TKelFrame>(Form);
    Frame->SetParent(Form);
    Frame->SetBox(Box);
    Form->Show();
    Application->ProcessMessages();
    const double WithFrame = MsPerNotice(Box);
    std::printf("%d change notices of an %d-port box\n", Notices, Box->PortCount());
    std::printf("  with its settings frame %9.4f ms per notice, %lu windows, GDI %lu, USER %lu\n", WithFrame,
                static_cast<unsigned long>(WindowsBelow(Form->Handle())),
                static_cast<unsigned long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)),
                static_cast<unsigned long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)));
    std::printf("  with no frame open      %9.4f ms per notice   ratio %7.1f\n", Alone, WithFrame / Alone);
    Form->Free();
    Box->Free();
    CloseNotifyWindow();
    FreeObject(Imagedata);
    DestroyApplication();
    return 0;
}
