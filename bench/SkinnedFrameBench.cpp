// Figures of a frame that carries a frame adapter, painted from a skin beside the same
// frame left unskinned, in one run. A form with a skin provider holds two 400 x 300 frames
// with a few panels and a label each; the first frame's adapter follows the skin's
// "GROUPBOX", the second names a section the skin does not have and keeps its plain look.
// For three skins (the section a plain colour, the colour inside a nine-part border, a
// vertical gradient drawn through the cached image) the time per repaint of each frame on
// the screen and per picture of it (PaintTo into a bitmap) is printed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kSkinEngine.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int Repaints = 1000;

struct TSkinLook {
    const char* Name;
    const char* GroupKeys;
};

const TSkinLook Looks[] = {
    {"Plain", ""},
    {"Border", "BORDERSMASK=^0000,0000,0048,0016,0004,0004,0004,0004,3,0,1,0\n"},
    {"Gradient", "GRADIENTPERCENT=100\nGRADIENTDATA=8388608;65280;100;0;0\n"
                 "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=8388608;65280;100;0;0\n"},
};

void WriteFile(const std::string& Name, const std::string& Text)
{
    if (FILE* File = std::fopen(Name.c_str(), "wb")) {
        std::fwrite(Text.data(), 1, Text.size(), File);
        std::fclose(File);
    }
}

// One skin folder per look under the temporary folder, sharing a small master bitmap with
// a three-cell border.
struct TBenchSkins {
    TBenchSkins()
    {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Root = std::string(Temp) + "tarn-bench-frames-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(Root.c_str(), nullptr);
        auto* Master = New<TBitmap>();
        Master->SetPixelFormat(pf24bit);
        Master->SetSize(48, 16);
        Master->Canvas()->Brush()->SetColor(RGB(90, 110, 140));
        Master->Canvas()->FillRect(TRect{0, 0, 48, 16});
        for (const TSkinLook& Look : Looks) {
            const std::string Folder = Root + Look.Name + "\\";
            CreateDirectoryA(Folder.c_str(), nullptr);
            Master->SaveToFile(Folder + "Master.bmp");
            WriteFile(Folder + "Options.dat", std::string("[GLOBALINFO]\nMASTERBITMAP=Master.bmp\n"
                                                          "[FORM]\nCOLOR=13421772\nHOTCOLOR=13421772\n"
                                                          "[GROUPBOX]\nCOLOR=10526880\nHOTCOLOR=10526880\n") +
                                                  Look.GroupKeys);
            Files.push_back(Folder + "Master.bmp");
            Files.push_back(Folder + "Options.dat");
            Folders.push_back(Folder);
        }
        Master->Free();
    }
    ~TBenchSkins()
    {
        for (const std::string& File : Files)
            DeleteFileA(File.c_str());
        for (const std::string& Folder : Folders)
            RemoveDirectoryA(Folder.c_str());
        RemoveDirectoryA(Root.c_str());
    }

    std::string Root;
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
};

TFrame* MakeBenchFrame(TForm* Form, int Left, const char* Section)
{
    auto* Frame = New<TFrame>(Form);
    Frame->SetBounds(Left, 10, 400, 300);
    Frame->SetParent(Form);
    New<TkFrameAdapter>(Frame)->SkinData()->SetSkinSection(Section);
    for (int I = 0; I < 3; ++I) {
        auto* Panel = New<TPanel>(Frame);
        Panel->SetBounds(20 + 120 * I, 40, 100, 60);
        Panel->SetParent(Frame);
    }
    auto* Label = New<TLabel>(Frame);
    Label->SetCaption("Frame");
    Label->SetBounds(20, 150, 80, 16);
    Label->SetParent(Frame);
    return Frame;
}

double MsPerRepaint(TFrame* Frame)
{
    HWND Wnd = Frame->Handle();
    auto Start = TBenchClock::now();
    for (int I = 0; I < Repaints; ++I)
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return MsSince(Start) / Repaints;
}

double MsPerPicture(TFrame* Frame)
{
    auto* Picture = New<TBitmap>();
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Frame->Width(), Frame->Height());
    HDC DC = Picture->Canvas()->Handle();
    auto Start = TBenchClock::now();
    for (int I = 0; I < Repaints; ++I)
        Frame->PaintTo(DC, 0, 0);
    const double Ms = MsSince(Start) / Repaints;
    Picture->Free();
    return Ms;
}

void BenchFramePair()
{
    TBenchSkins Skins;
    auto* Manager = New<TkSkinManager>(nullptr);
    Manager->SetSkinDirectory(Skins.Root);
    auto* Form = New<TForm>(Application);
    New<TkSkinProvider>(Form);
    Form->SetBounds(20, 20, 860, 360);
    TFrame* Skinned = MakeBenchFrame(Form, 10, "GROUPBOX");
    TFrame* Plain = MakeBenchFrame(Form, 430, "NOSUCHSECTION");
    Form->Show();
    Application->ProcessMessages();
    for (const TSkinLook& Look : Looks) {
        Manager->SetSkinName(Look.Name);
        Application->ProcessMessages();
        // One warm-up pass each, so that neither side pays for first touches.
        MsPerRepaint(Skinned);
        MsPerRepaint(Plain);
        const double SkinnedRepaint = MsPerRepaint(Skinned);
        const double PlainRepaint = MsPerRepaint(Plain);
        const double SkinnedPicture = MsPerPicture(Skinned);
        const double PlainPicture = MsPerPicture(Plain);
        std::printf("%-8s skinned frame: %7.3f ms/repaint, %7.3f ms/picture\n", Look.Name, SkinnedRepaint,
                    SkinnedPicture);
        std::printf("%-8s plain frame:   %7.3f ms/repaint, %7.3f ms/picture\n", Look.Name, PlainRepaint, PlainPicture);
    }
    Form->Free();
    Manager->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitializeSkinEngine();
    BenchFramePair();
    FinalizeSkinEngine();
    DestroyApplication();
    return 0;
}
