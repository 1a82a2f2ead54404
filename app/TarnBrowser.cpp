// The program block of Tarn Device Browser.
#include <windows.h>

#include "Components/skins/engine/kSkinEngine.h"
#include "app/ProgramUnits.h"
#include "kelbox/screens/KelAbout.h"
#include "kelbox/screens/KelBoxesMain.h"
#include "platform/Application.h"
#include "tarnobject/TarnImages.h"

namespace {

int ProgramMain()
{
    CreateApplication();
    try {
        InitializeUnits();
        InitializeSkinEngine();
        InstallScreenServices();
        Application->SetTitle("Tarn Device Browser");
        // The data module first: it holds the listener list that the main window's
        // browser joins.
        Application->CreateForm(Imagedata);
        Application->CreateForm(BasicTarnAppForm1);
        Application->CreateForm(KelAboutForm);
        Application->Run();
    } catch (...) {
        Application->HandleException(Application);
    }
    FinalizeUnits();
    DestroyApplication();
    FinalizeSkinEngine();
    return 0;
}

}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return ProgramMain();
}
